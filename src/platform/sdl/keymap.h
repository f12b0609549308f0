// SDL scancodes (key positions) to the kit's key codes (DirectInput's), for the whole keyboard.
#pragma once

namespace platform::sdl {

// The kit's key code for an SDL scancode, or -1 for a key the kit has no code for.
int KitKeyFromScancode(int scancode);

// The same, knowing the symbol the layout gives the key: on a Japanese layout the keys right of
// P, L and 0 carry '@', ':' and '^', which have codes of their own.
int KitKeyFromKey(int scancode, int keycode);

}  // namespace platform::sdl
