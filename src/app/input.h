// The game's whole input layer: hold counters refreshed once per frame by the frame loop, before
// any scene runs. A counter is the number of consecutive frames its input has been held: 0 up,
// 1 pressed this frame, above 0 held.
#pragma once

#include <cstdint>

extern std::int32_t KeyFrames[256];
extern std::int32_t UpFrames;
extern std::int32_t DownFrames;
extern std::int32_t DecideFrames;
extern std::int32_t MouseX;
extern std::int32_t MouseY;
extern std::int32_t MouseLeftFrames;
extern std::int32_t MouseRightFrames;
extern std::int32_t MouseMiddleFrames;
extern std::int32_t WheelTotal;
extern std::int32_t WheelLast;

// Joypad source of the actions: entry i of PadButtonBits is the mask 1 << i, and PadFrames[i]
// counts the frames that button has been held. UpdateActionFrames first advances PadFrames from
// GetJoypadInputState(DX_INPUT_PAD1), called in every pass in which a pad button is held or was
// held in the pass before (so never without a pad), then counts a pad button with the keys of
// its action.
extern std::int32_t PadButtonBits[32];
extern std::int32_t PadFrames[32];

// The frame loop's three input steps, in this order.
void UpdateKeyFrames();
int UpdateMouse();
void UpdateActionFrames();

// Advances PadFrames from a mask of held pad buttons (PAD_INPUT_* bits). Called by
// UpdateActionFrames with what the kit's joypad read returned.
void UpdatePadFrames(std::int32_t heldBits);

// Every counter back to 0, as at program start.
void ResetInputState();
