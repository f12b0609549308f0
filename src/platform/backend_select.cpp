#include "platform/backend_select.h"

#include <chrono>
#include <exception>
#include <random>

#include "platform/headless/headless_backend.h"
#if LANEGUARD_HAVE_SDL
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_paths.h"
#endif

namespace platform {

std::unique_ptr<Backend> CreatePlayBackend(const PlayOptions& options) {
#if LANEGUARD_HAVE_SDL
    auto backend = std::make_unique<SdlBackend>();
    backend->SetPauseWhenInactive(true);
    if (options.fullscreen) backend->SetStartFullscreen(*options.fullscreen);
    return backend;
#else
    (void)options;
    return std::make_unique<HeadlessBackend>();
#endif
}

unsigned long long EntropySeed() {
    // std::random_device reads the system's entropy source (getrandom or /dev/urandom here,
    // the system's cryptographic generator on Windows).
    try {
        std::random_device device;
        return (static_cast<unsigned long long>(device()) << 32) ^ device();
    } catch (const std::exception&) {
        // No entropy source at all: the clock still differs from launch to launch.
        return static_cast<unsigned long long>(std::chrono::high_resolution_clock::now().time_since_epoch().count());
    }
}

std::string ExecutableFolder() {
#if LANEGUARD_HAVE_SDL
    return sdl::ExecutableFolder();
#else
    return {};
#endif
}

}  // namespace platform
