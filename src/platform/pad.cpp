/*
 * Reads the active kit's held pad bits, scripted or reported.
 */
#include "platform/pad.h"

#include "platform/backend.h"
#include "platform/kit.h"

namespace platform {

std::int32_t HeldPadButtons() { return static_cast<std::int32_t>(ActiveKit().PadButtons()); }

}  // namespace platform
