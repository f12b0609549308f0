// The pad as the input layer sees it: the buttons held now on the active backend.
#pragma once

#include <cstdint>

namespace platform {

// PAD_INPUT_* bits of every pad button held now; 0 when there is no pad. Not recorded.
std::int32_t HeldPadButtons();

}  // namespace platform
