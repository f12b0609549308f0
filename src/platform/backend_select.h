// Chooses the backend for play: the SDL one when the build has it, otherwise the headless one.
#pragma once

#include <memory>
#include <string>

#include "platform/backend.h"

namespace platform {

std::unique_ptr<Backend> CreatePlayBackend();

// The folder of the running executable as the play backend's platform finds it; empty when it
// cannot tell (the game then reads its data from the working directory).
std::string ExecutableFolder();

}  // namespace platform
