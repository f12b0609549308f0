// Chooses the backend for play: the SDL one when the build has it, otherwise the headless one.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/backend.h"

namespace platform {

// How the player asked the game to start.
struct PlayOptions {
    std::optional<bool> fullscreen;  // unset: as the game asks (windowed)
};

// The backend for play: it pauses while its window is not the active one.
std::unique_ptr<Backend> CreatePlayBackend(const PlayOptions& options = {});

// A seed for GetRand from the system's entropy source, different at every launch.
unsigned long long EntropySeed();

// The folder of the running executable as the play backend's platform finds it; empty when it
// cannot tell (the game then reads its data from the working directory).
std::string ExecutableFolder();

}  // namespace platform
