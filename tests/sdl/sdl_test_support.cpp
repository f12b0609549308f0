/*
 * Helpers for tests against the real SDL backend. WindowTest::SetUp starts the private X server,
 * makes a temporary folder and installs an SdlBackend as the platform backend, then initializes
 * the kit; TearDown undoes these steps in reverse order. Grab copies the current screen into a
 * surface the fixture owns, and At reads pixels from that copy, so At sees only what was drawn
 * before the last Grab. WritePng fills an ARGB surface through a callback and saves it as a PNG
 * file for tests that load images.
 */
#include "sdl_test_support.h"

#include <SDL_image.h>

#include <filesystem>
#include <ostream>

#include "support/fake_data.h"
#include "xvfb.h"

namespace sdltest {

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

void WritePng(const std::string& path, int w, int h, const std::function<std::uint32_t(int, int)>& pixel) {
    // ARGB8888 stores each pixel as one 32-bit word laid out as 0xAARRGGBB, so the callback's
    // value can be stored without conversion.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(s, nullptr);
    for (int y = 0; y < h; ++y) {
        // Rows are pitch bytes apart, and pitch may be larger than w * 4, so each row is addressed
        // through pitch.
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < w; ++x) row[x] = pixel(x, y);
    }
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_EQ(IMG_SavePNG(s, path.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(s);
}

void WindowTest::SetUp() {
    ASSERT_TRUE(StartXvfb()) << XvfbError();
    dir_ = testsupport::MakeTempDir("sdl");
    auto backend = std::make_unique<platform::SdlBackend>();
    // The raw pointer is taken before ownership moves into SetBackend and is used only while that
    // backend stays installed.
    backend_ = backend.get();
    platform::SetBackend(std::move(backend));
    backend_->SetFramePacing(false);
    ASSERT_EQ(DxLib_Init(), 0);
    ASSERT_TRUE(backend_->Started());
    ASSERT_EQ(ClearDrawScreen(nullptr), 0);
}

void WindowTest::TearDown() {
    if (screen_ != nullptr) SDL_FreeSurface(screen_);
    screen_ = nullptr;
    // DxLib_End runs only when SetUp got far enough to install a backend.
    if (backend_ != nullptr) DxLib_End();
    platform::SetBackend(nullptr);
    backend_ = nullptr;
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing during TearDown.
    std::filesystem::remove_all(dir_, ec);
}

void WindowTest::Grab() {
    // Frees the previous grab so that repeated calls do not pile up surfaces.
    if (screen_ != nullptr) SDL_FreeSurface(screen_);
    screen_ = backend_->ReadScreen();
    ASSERT_NE(screen_, nullptr);
    ASSERT_EQ(screen_->w, 640);
    ASSERT_EQ(screen_->h, 480);
}

Rgb WindowTest::At(int x, int y) const {
    // Outside the screen, or before any Grab, the result is {-1, -1, -1}, which no real 0..255
    // channel can equal.
    if (screen_ == nullptr || x < 0 || y < 0 || x >= screen_->w || y >= screen_->h) return Rgb{-1, -1, -1};
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(screen_->pixels) + y * screen_->pitch);
    const std::uint32_t p = row[x];
    // Alpha is dropped. For example, p = 0xFF336699 gives (51, 102, 153).
    return Rgb{static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>(p & 0xFF)};
}

}  // namespace sdltest
