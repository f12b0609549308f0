// The game kit API: the window, the loop, drawing, text, sound, input, random numbers and file
// reading, as free functions with the kit's own names and argument lists. Every call goes to the
// kit (platform/kit.h), whose behaviour is the same over every backend, and, when a recorder is
// attached, is written to the call trace. Operations and keys are listed in kit_ops.def and
// kit_keys.def.
#pragma once

#include <cstdint>

// ---------------------------------------------------------------------------------------------
// Basic values
// ---------------------------------------------------------------------------------------------
constexpr int TRUE = 1;
constexpr int FALSE = 0;

struct RECT {
    int left;
    int top;
    int right;
    int bottom;
};

// Drawing targets
constexpr int DX_SCREEN_FRONT = -4;
constexpr int DX_SCREEN_BACK = -2;

// Font types
constexpr int DX_FONTTYPE_NORMAL = 0;
constexpr int DX_FONTTYPE_EDGE = 1;
constexpr int DX_FONTTYPE_ANTIALIASING = 2;
constexpr int DX_FONTTYPE_ANTIALIASING_EDGE = 3;

// Blend modes
constexpr int DX_BLENDMODE_NOBLEND = 0;
constexpr int DX_BLENDMODE_ALPHA = 1;
constexpr int DX_BLENDMODE_ADD = 2;
constexpr int DX_BLENDMODE_SUB = 3;
constexpr int DX_BLENDMODE_MULA = 4;
constexpr int DX_BLENDMODE_INVSRC = 5;

// Play types
constexpr int DX_PLAYTYPE_NORMAL = 0;
constexpr int DX_PLAYTYPE_BACK = 1;
constexpr int DX_PLAYTYPE_LOOPBIT = 2;
constexpr int DX_PLAYTYPE_LOOP = DX_PLAYTYPE_LOOPBIT | DX_PLAYTYPE_BACK;

// Mouse buttons
constexpr int MOUSE_INPUT_LEFT = 0x0001;
constexpr int MOUSE_INPUT_RIGHT = 0x0002;
constexpr int MOUSE_INPUT_MIDDLE = 0x0004;

// Pads and their button masks
constexpr int DX_INPUT_KEY_PAD1 = 0x1001;
constexpr int DX_INPUT_PAD1 = 0x0001;
constexpr int DX_INPUT_PAD2 = 0x0002;
constexpr int DX_INPUT_PAD3 = 0x0003;
constexpr int DX_INPUT_PAD4 = 0x0004;
constexpr int DX_INPUT_KEY = 0x1000;

constexpr int PAD_INPUT_DOWN = 0x00000001;
constexpr int PAD_INPUT_LEFT = 0x00000002;
constexpr int PAD_INPUT_RIGHT = 0x00000004;
constexpr int PAD_INPUT_UP = 0x00000008;
constexpr int PAD_INPUT_1 = 0x00000010;
constexpr int PAD_INPUT_2 = 0x00000020;
constexpr int PAD_INPUT_3 = 0x00000040;
constexpr int PAD_INPUT_4 = 0x00000080;
constexpr int PAD_INPUT_5 = 0x00000100;
constexpr int PAD_INPUT_6 = 0x00000200;
constexpr int PAD_INPUT_7 = 0x00000400;
constexpr int PAD_INPUT_8 = 0x00000800;
constexpr int PAD_INPUT_9 = 0x00001000;
constexpr int PAD_INPUT_10 = 0x00002000;

// Key codes: the DirectInput scan codes, the whole standard keyboard (platform/kit_keys.def).
#define KIT_KEY(name, code, scancode) constexpr int KEY_INPUT_##name = code;
#define KIT_KEY_ALSO(code, scancode)
#include "platform/kit_keys.def"
#undef KIT_KEY
#undef KIT_KEY_ALSO

// Key names without the KEY_INPUT_ prefix ("UP", "Z", "NUMPAD0", ...), for scripts and tools.
struct KeyName {
    const char* name;
    int code;
};
extern const KeyName kKeyNames[];
extern const int kKeyNameCount;
// The code of a key name, or -1 when there is none.
int KeyCodeFromName(const char* name);
// The name of a key code, or nullptr.
const char* KeyNameFromCode(int code);

// ---------------------------------------------------------------------------------------------
// Operations (platform/kit_ops.def)
// ---------------------------------------------------------------------------------------------
#define KIT_DEFAULT(value) = value
#define KIT_OP(result, name, parameters, arguments, trace) result name parameters;
#if defined(__GNUC__)
#define KIT_OP_FORMAT(result, name, parameters) __attribute__((format(printf, 4, 5))) result name parameters;
#else
#define KIT_OP_FORMAT(result, name, parameters) result name parameters;
#endif
#include "platform/kit_ops.def"
#undef KIT_OP
#undef KIT_OP_FORMAT
#undef KIT_DEFAULT
