/*
 * Maps SDL scancodes to the kit's key codes through a table built once from kit_keys.def, with -1
 * for unmapped positions. KitKeyFromKey first checks three layout-dependent symbols, then falls
 * back to that position table.
 */
#include "platform/sdl/keymap.h"

#include <SDL.h>

#include <array>

#include "platform/dxlib.h"

namespace platform::sdl {
namespace {

struct Pair {
    SDL_Scancode scancode;
    int code;
};

// Positions, not symbols: a key reads the same on every layout, as DirectInput's codes do.
constexpr Pair kPairs[] = {
#define KIT_KEY(name, code, scancode) {SDL_SCANCODE_##scancode, code},
#define KIT_KEY_ALSO(code, scancode) {SDL_SCANCODE_##scancode, code},
#include "platform/kit_keys.def"
#undef KIT_KEY
#undef KIT_KEY_ALSO
};

const std::array<short, SDL_NUM_SCANCODES>& Table() {
    // Built on the first call. Every entry starts at -1, so a scancode that no pair lists reports
    // no key; when two pairs share a scancode, the later one wins.
    static const auto table = [] {
        std::array<short, SDL_NUM_SCANCODES> t{};
        t.fill(-1);
        for (const Pair& p : kPairs)
            if (p.scancode != SDL_SCANCODE_UNKNOWN)
                t[static_cast<std::size_t>(p.scancode)] = static_cast<short>(p.code);
        return t;
    }();
    return table;
}

}  // namespace

int KitKeyFromScancode(int scancode) {
    // Keeps out-of-range scancodes from indexing the table.
    if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return -1;
    return Table()[static_cast<std::size_t>(scancode)];
}

int KitKeyFromKey(int scancode, int keycode) {
    if (scancode == SDL_SCANCODE_LEFTBRACKET && keycode == SDLK_AT) return KEY_INPUT_AT;
    if (scancode == SDL_SCANCODE_APOSTROPHE && keycode == SDLK_COLON) return KEY_INPUT_COLON;
    if (scancode == SDL_SCANCODE_EQUALS && keycode == SDLK_CARET) return KEY_INPUT_PREVTRACK;  // the circumflex key
    return KitKeyFromScancode(scancode);
}

}  // namespace platform::sdl
