// Chooses the backend for play: the SDL one when the build has it, otherwise the headless one.
#pragma once

#include <memory>

#include "platform/backend.h"

namespace platform {

std::unique_ptr<Backend> CreatePlayBackend();

}  // namespace platform
