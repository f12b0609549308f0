// Shared pieces of the real-backend tests: a started backend in a private X server, pixels read
// back from the screen, PNG files with chosen pixels.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/dxlib.h"
#include "platform/kit.h"
#include "platform/sdl/sdl_backend.h"

namespace sdltest {

struct Rgb {
    int r = 0, g = 0, b = 0;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c);

// A PNG of w x h whose pixel (x, y) is pixel(x, y) = 0xAARRGGBB.
void WritePng(const std::string& path, int w, int h, const std::function<std::uint32_t(int, int)>& pixel);

// A window test: Xvfb, a started SDL backend (no pacing), a temporary folder.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The logical screen as drawn so far.
    void Grab();
    Rgb At(int x, int y) const;
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    platform::SdlBackend* backend_ = nullptr;  // installed under the kit
    std::string dir_;
    SDL_Surface* screen_ = nullptr;
};

}  // namespace sdltest
