// The pad as the input layer sees it: the buttons held now on the active backend.
#pragma once

#include <cstdint>

namespace platform {

// PAD_INPUT_* bits of every pad button held now; 0 when there is no pad. Not recorded: the input
// layer asks it only whether there is anything to read through GetJoypadInputState.
std::int32_t HeldPadButtons();

}  // namespace platform
