#include "platform/backend_select.h"

#include "platform/headless/headless_backend.h"
#if LANEGUARD_HAVE_SDL
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_paths.h"
#endif

namespace platform {

std::unique_ptr<Backend> CreatePlayBackend() {
#if LANEGUARD_HAVE_SDL
    return std::make_unique<SdlBackend>();
#else
    return std::make_unique<HeadlessBackend>();
#endif
}

std::string ExecutableFolder() {
#if LANEGUARD_HAVE_SDL
    return sdl::ExecutableFolder();
#else
    return {};
#endif
}

}  // namespace platform
