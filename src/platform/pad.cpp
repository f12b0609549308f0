#include "platform/pad.h"

#include "platform/backend.h"

namespace platform {

std::int32_t HeldPadButtons() { return static_cast<std::int32_t>(ActiveBackend().PadButtons()); }

}  // namespace platform
