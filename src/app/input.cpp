#include "app/input.h"

#include "platform/dxlib.h"
#include "platform/pad.h"

std::int32_t KeyFrames[256];
std::int32_t UpFrames;
std::int32_t DownFrames;
std::int32_t DecideFrames;
std::int32_t MouseX;
std::int32_t MouseY;
std::int32_t MouseLeftFrames;
std::int32_t MouseRightFrames;
std::int32_t MouseMiddleFrames;
std::int32_t WheelTotal;
std::int32_t WheelLast;

std::int32_t PadButtonBits[32] = {
    1 << 0,  1 << 1,  1 << 2,  1 << 3,  1 << 4,  1 << 5,  1 << 6,  1 << 7,
    1 << 8,  1 << 9,  1 << 10, 1 << 11, 1 << 12, 1 << 13, 1 << 14, 1 << 15,
    1 << 16, 1 << 17, 1 << 18, 1 << 19, 1 << 20, 1 << 21, 1 << 22, 1 << 23,
    1 << 24, 1 << 25, 1 << 26, 1 << 27, 1 << 28, 1 << 29, 1 << 30, static_cast<std::int32_t>(1u << 31),
};
std::int32_t PadFrames[32];

namespace {

// Counts on while held, drops to 0 when released.
void Count(std::int32_t& counter, bool held) { counter = held ? counter + 1 : 0; }

// Whether the pad button carrying this mask is held; false when no entry carries it.
bool PadHeld(std::int32_t mask) {
    for (int i = 0; i < 32; ++i)
        if (PadButtonBits[i] == mask) return PadFrames[i] > 0;
    return false;
}

// Whether any pad button counted as held in the last refresh.
bool AnyPadHeld() {
    for (std::int32_t frames : PadFrames)
        if (frames > 0) return true;
    return false;
}

}  // namespace

void UpdateKeyFrames() {
    char keys[256] = {};
    GetHitKeyStateAll(keys);
    for (int k = 0; k < 256; ++k) Count(KeyFrames[k], keys[k] != 0);
}

int UpdateMouse() {
    GetMousePoint(&MouseX, &MouseY);
    Count(MouseLeftFrames, (GetMouseInput() & MOUSE_INPUT_LEFT) != 0);
    Count(MouseRightFrames, (GetMouseInput() & MOUSE_INPUT_RIGHT) != 0);
    Count(MouseMiddleFrames, (GetMouseInput() & MOUSE_INPUT_MIDDLE) != 0);
    const int notches = GetMouseWheelRotVol(1);
    WheelTotal += notches;
    WheelLast = notches;
    return 0;
}

void UpdateActionFrames() {
    // The pad is read through the kit while something on it is held, and once more to see it let
    // go: a game played without a pad makes no pad call at all.
    std::int32_t padBits = 0;
    if (platform::HeldPadButtons() != 0 || AnyPadHeld()) padBits = GetJoypadInputState(DX_INPUT_PAD1);
    UpdatePadFrames(padBits);
    Count(UpFrames, KeyFrames[KEY_INPUT_UP] > 0 || PadHeld(PAD_INPUT_UP));
    Count(DownFrames, KeyFrames[KEY_INPUT_DOWN] > 0 || PadHeld(PAD_INPUT_DOWN));
    Count(DecideFrames, KeyFrames[KEY_INPUT_Z] > 0 || KeyFrames[KEY_INPUT_SPACE] > 0 || PadHeld(PAD_INPUT_1));
}

void UpdatePadFrames(std::int32_t heldBits) {
    for (int i = 0; i < 32; ++i) Count(PadFrames[i], (heldBits & PadButtonBits[i]) != 0);
}

void ResetInputState() {
    for (auto& k : KeyFrames) k = 0;
    for (auto& p : PadFrames) p = 0;
    UpFrames = DownFrames = DecideFrames = 0;
    MouseX = MouseY = 0;
    MouseLeftFrames = MouseRightFrames = MouseMiddleFrames = 0;
    WheelTotal = WheelLast = 0;
}
