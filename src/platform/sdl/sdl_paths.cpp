/*
 * Copies SDL's base path into a string and frees SDL's buffer.
 */
#include "platform/sdl/sdl_paths.h"

#include <SDL.h>

namespace platform::sdl {

std::string ExecutableFolder() {
    char* base = SDL_GetBasePath();
    if (base == nullptr) return {};
    std::string folder = base;
    SDL_free(base);
    return folder;
}

}  // namespace platform::sdl
