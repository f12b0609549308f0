// Where the running executable lies, as SDL finds it.
#pragma once

#include <string>

namespace platform::sdl {

// The folder of the running executable (symbolic links resolved), ending in '/'; empty when SDL
// cannot tell.
std::string ExecutableFolder();

}  // namespace platform::sdl
