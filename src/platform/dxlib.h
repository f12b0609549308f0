// The game kit API: the window, the loop, drawing, text, sound, input, random numbers and file
// reading, as free functions with the kit's own names and argument lists. Every call goes to the
// backend chosen at start-up (see platform/backend.h) and, when a recorder is attached, is written
// to the call trace.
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

// Key codes: the DirectInput scan codes, the whole standard keyboard.
constexpr int KEY_INPUT_ESCAPE = 0x01;
constexpr int KEY_INPUT_1 = 0x02;
constexpr int KEY_INPUT_2 = 0x03;
constexpr int KEY_INPUT_3 = 0x04;
constexpr int KEY_INPUT_4 = 0x05;
constexpr int KEY_INPUT_5 = 0x06;
constexpr int KEY_INPUT_6 = 0x07;
constexpr int KEY_INPUT_7 = 0x08;
constexpr int KEY_INPUT_8 = 0x09;
constexpr int KEY_INPUT_9 = 0x0A;
constexpr int KEY_INPUT_0 = 0x0B;
constexpr int KEY_INPUT_MINUS = 0x0C;
constexpr int KEY_INPUT_EQUALS = 0x0D;
constexpr int KEY_INPUT_BACK = 0x0E;
constexpr int KEY_INPUT_TAB = 0x0F;
constexpr int KEY_INPUT_Q = 0x10;
constexpr int KEY_INPUT_W = 0x11;
constexpr int KEY_INPUT_E = 0x12;
constexpr int KEY_INPUT_R = 0x13;
constexpr int KEY_INPUT_T = 0x14;
constexpr int KEY_INPUT_Y = 0x15;
constexpr int KEY_INPUT_U = 0x16;
constexpr int KEY_INPUT_I = 0x17;
constexpr int KEY_INPUT_O = 0x18;
constexpr int KEY_INPUT_P = 0x19;
constexpr int KEY_INPUT_LBRACKET = 0x1A;
constexpr int KEY_INPUT_RBRACKET = 0x1B;
constexpr int KEY_INPUT_RETURN = 0x1C;
constexpr int KEY_INPUT_LCONTROL = 0x1D;
constexpr int KEY_INPUT_A = 0x1E;
constexpr int KEY_INPUT_S = 0x1F;
constexpr int KEY_INPUT_D = 0x20;
constexpr int KEY_INPUT_F = 0x21;
constexpr int KEY_INPUT_G = 0x22;
constexpr int KEY_INPUT_H = 0x23;
constexpr int KEY_INPUT_J = 0x24;
constexpr int KEY_INPUT_K = 0x25;
constexpr int KEY_INPUT_L = 0x26;
constexpr int KEY_INPUT_SEMICOLON = 0x27;
constexpr int KEY_INPUT_APOSTROPHE = 0x28;
constexpr int KEY_INPUT_GRAVE = 0x29;
constexpr int KEY_INPUT_LSHIFT = 0x2A;
constexpr int KEY_INPUT_BACKSLASH = 0x2B;
constexpr int KEY_INPUT_Z = 0x2C;
constexpr int KEY_INPUT_X = 0x2D;
constexpr int KEY_INPUT_C = 0x2E;
constexpr int KEY_INPUT_V = 0x2F;
constexpr int KEY_INPUT_B = 0x30;
constexpr int KEY_INPUT_N = 0x31;
constexpr int KEY_INPUT_M = 0x32;
constexpr int KEY_INPUT_COMMA = 0x33;
constexpr int KEY_INPUT_PERIOD = 0x34;
constexpr int KEY_INPUT_SLASH = 0x35;
constexpr int KEY_INPUT_RSHIFT = 0x36;
constexpr int KEY_INPUT_MULTIPLY = 0x37;
constexpr int KEY_INPUT_LALT = 0x38;
constexpr int KEY_INPUT_SPACE = 0x39;
constexpr int KEY_INPUT_CAPSLOCK = 0x3A;
constexpr int KEY_INPUT_F1 = 0x3B;
constexpr int KEY_INPUT_F2 = 0x3C;
constexpr int KEY_INPUT_F3 = 0x3D;
constexpr int KEY_INPUT_F4 = 0x3E;
constexpr int KEY_INPUT_F5 = 0x3F;
constexpr int KEY_INPUT_F6 = 0x40;
constexpr int KEY_INPUT_F7 = 0x41;
constexpr int KEY_INPUT_F8 = 0x42;
constexpr int KEY_INPUT_F9 = 0x43;
constexpr int KEY_INPUT_F10 = 0x44;
constexpr int KEY_INPUT_NUMLOCK = 0x45;
constexpr int KEY_INPUT_SCROLL = 0x46;
constexpr int KEY_INPUT_NUMPAD7 = 0x47;
constexpr int KEY_INPUT_NUMPAD8 = 0x48;
constexpr int KEY_INPUT_NUMPAD9 = 0x49;
constexpr int KEY_INPUT_SUBTRACT = 0x4A;
constexpr int KEY_INPUT_NUMPAD4 = 0x4B;
constexpr int KEY_INPUT_NUMPAD5 = 0x4C;
constexpr int KEY_INPUT_NUMPAD6 = 0x4D;
constexpr int KEY_INPUT_ADD = 0x4E;
constexpr int KEY_INPUT_NUMPAD1 = 0x4F;
constexpr int KEY_INPUT_NUMPAD2 = 0x50;
constexpr int KEY_INPUT_NUMPAD3 = 0x51;
constexpr int KEY_INPUT_NUMPAD0 = 0x52;
constexpr int KEY_INPUT_DECIMAL = 0x53;
constexpr int KEY_INPUT_OEM_102 = 0x56;
constexpr int KEY_INPUT_F11 = 0x57;
constexpr int KEY_INPUT_F12 = 0x58;
constexpr int KEY_INPUT_KANA = 0x70;
constexpr int KEY_INPUT_CONVERT = 0x79;
constexpr int KEY_INPUT_NOCONVERT = 0x7B;
constexpr int KEY_INPUT_YEN = 0x7D;
constexpr int KEY_INPUT_PREVTRACK = 0x90;
constexpr int KEY_INPUT_AT = 0x91;
constexpr int KEY_INPUT_COLON = 0x92;
constexpr int KEY_INPUT_KANJI = 0x94;
constexpr int KEY_INPUT_NUMPADENTER = 0x9C;
constexpr int KEY_INPUT_RCONTROL = 0x9D;
constexpr int KEY_INPUT_DIVIDE = 0xB5;
constexpr int KEY_INPUT_SYSRQ = 0xB7;
constexpr int KEY_INPUT_RALT = 0xB8;
constexpr int KEY_INPUT_PAUSE = 0xC5;
constexpr int KEY_INPUT_HOME = 0xC7;
constexpr int KEY_INPUT_UP = 0xC8;
constexpr int KEY_INPUT_PGUP = 0xC9;
constexpr int KEY_INPUT_LEFT = 0xCB;
constexpr int KEY_INPUT_RIGHT = 0xCD;
constexpr int KEY_INPUT_END = 0xCF;
constexpr int KEY_INPUT_DOWN = 0xD0;
constexpr int KEY_INPUT_PGDN = 0xD1;
constexpr int KEY_INPUT_INSERT = 0xD2;
constexpr int KEY_INPUT_DELETE = 0xD3;
constexpr int KEY_INPUT_LWIN = 0xDB;
constexpr int KEY_INPUT_RWIN = 0xDC;
constexpr int KEY_INPUT_APPS = 0xDD;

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
// Operations
// ---------------------------------------------------------------------------------------------

// Set-up and shut-down
int SetMainWindowText(const char* windowText);
int SetGraphMode(int screenSizeX, int screenSizeY, int colorBitDepth, int refreshRate);
int ChangeWindowMode(int flag);
int DxLib_Init();
int DxLib_End();
int SetDrawScreen(int drawScreen);

// The loop
int ScreenFlip();
int ProcessMessage();
int ClearDrawScreen(const RECT* clearRect = nullptr);

// Keyboard, mouse and pad
int GetHitKeyStateAll(char* keyStateBuf);
int GetMousePoint(int* xBuf, int* yBuf);
int GetMouseInput();
int GetMouseWheelRotVol(int clearFlag = TRUE);
int GetJoypadInputState(int inputType);

// Images
int LoadGraph(const char* fileName, int notUse3DFlag = FALSE);
int LoadDivGraph(const char* fileName, int allNum, int xNum, int yNum, int xSize, int ySize,
                 int* handleBuf, int notUse3DFlag = FALSE);
int DeleteGraph(int grHandle, int logOutFlag = FALSE);
int InitGraph();
int GetGraphSize(int grHandle, int* sizeXBuf, int* sizeYBuf);

// Drawing
int DrawGraph(int x, int y, int grHandle, int transFlag);
int DrawRotaGraph(int x, int y, double extRate, double angle, int grHandle, int transFlag,
                  int reverseXFlag = FALSE);
int DrawOval(int x, int y, int rx, int ry, unsigned int color, int fillFlag);
int DrawBox(int x1, int y1, int x2, int y2, unsigned int color, int fillFlag);
int SetDrawBlendMode(int blendMode, int blendParam);
int SetDrawBright(int redBright, int greenBright, int blueBright);
unsigned int GetColor(int red, int green, int blue);

// Text. Strings are Shift-JIS (CP932) bytes.
int ChangeFont(const char* fontName, int charSet = -1);
int ChangeFontType(int fontType);
int SetFontSize(int fontSize);
#if defined(__GNUC__)
__attribute__((format(printf, 4, 5)))
#endif
int DrawFormatString(int x, int y, unsigned int color, const char* formatString, ...);
int DrawString(int x, int y, const char* string, unsigned int color);

// Sounds
int LoadSoundMem(const char* fileName, int bufferNum = 3, int unionHandle = -1);
int PlaySoundMem(int soundHandle, int playType, int topPositionFlag = TRUE);
int StopSoundMem(int soundHandle);
int CheckSoundMem(int soundHandle);
int DeleteSoundMem(int soundHandle, int logOutFlag = FALSE);
int InitSoundMem();
int ChangeVolumeSoundMem(int volumePal, int soundHandle);
int SetLoopPosSoundMem(int loopTime, int soundHandle);

// Random numbers: uniform over 0..randMax, both ends included.
int GetRand(int randMax);

// File reading
int FileRead_open(const char* filePath, int aSync = FALSE);
int FileRead_eof(int fileHandle);
int FileRead_gets(char* buffer, int bufferSize, int fileHandle);
int FileRead_close(int fileHandle);
