#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/common/media_probe.h"
#include "platform/sdl/keymap.h"

namespace platform {
namespace {

std::uint64_t Now() { return SDL_GetPerformanceCounter(); }
double Ms(std::uint64_t ticks) {
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
}
Uint8 Clamp255(int v) { return static_cast<Uint8>(std::clamp(v, 0, 255)); }

}  // namespace

namespace sdl {

bool VideoDriverAllowed(const char* current, const char* requested) {
    if (current == nullptr) return false;
    const std::string_view cur(current);
    if (SDL_strcasecmp(current, "offscreen") != 0 && SDL_strcasecmp(current, "dummy") != 0) return true;
    if (requested == nullptr) return false;
    std::string_view list(requested);
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string_view name = list.substr(0, comma);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (name.size() == cur.size() && SDL_strncasecmp(name.data(), current, name.size()) == 0) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace sdl

SdlBackend::Texture::~Texture() {
    for (Variant& v : variants) SDL_DestroyTexture(v.texture);
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (pixels != nullptr) SDL_FreeSurface(pixels);
}

namespace {

// Shrinks or stretches the w x h part at (sx, sy) of an ARGB8888 surface to dw x dh by averaging
// the source area under each target pixel, weighted by alpha so transparent pixels lend no colour.
SDL_Surface* Resample(SDL_Surface* src, int sx, int sy, int w, int h, int dw, int dh, bool mirror) {
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, dw, dh, 32, SDL_PIXELFORMAT_ARGB8888);
    if (dst == nullptr) return nullptr;
    const double fx = static_cast<double>(w) / dw;
    const double fy = static_cast<double>(h) / dh;
    auto px = [&](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(src->pixels) + (sy + y) * src->pitch)[sx + x];
    };
    for (int y = 0; y < dh; ++y) {
        const double y0 = y * fy;
        const double y1 = (y + 1) * fy;
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(dst->pixels) + y * dst->pitch);
        for (int x = 0; x < dw; ++x) {
            const double x0 = x * fx;
            const double x1 = (x + 1) * fx;
            double a = 0, r = 0, g = 0, b = 0, area = 0;
            for (int yy = static_cast<int>(y0); yy < h && yy < y1; ++yy) {
                const double wy = std::min(y1, yy + 1.0) - std::max(y0, static_cast<double>(yy));
                if (wy <= 0) continue;
                for (int xx = static_cast<int>(x0); xx < w && xx < x1; ++xx) {
                    const double wx = std::min(x1, xx + 1.0) - std::max(x0, static_cast<double>(xx));
                    if (wx <= 0) continue;
                    const double wt = wx * wy;
                    const std::uint32_t p = px(xx, yy);
                    const double pa = ((p >> 24) & 0xFF) * wt;
                    a += pa;
                    r += ((p >> 16) & 0xFF) * pa;
                    g += ((p >> 8) & 0xFF) * pa;
                    b += (p & 0xFF) * pa;
                    area += wt;
                }
            }
            std::uint32_t out = 0;
            if (a > 0 && area > 0) {
                auto c = [](double v) { return static_cast<std::uint32_t>(std::clamp(std::lround(v), 0L, 255L)); };
                out = (c(a / area) << 24) | (c(r / a) << 16) | (c(g / a) << 8) | c(b / a);
            }
            row[mirror ? dw - 1 - x : x] = out;
        }
    }
    return dst;
}

}  // namespace

SDL_Texture* SdlBackend::VariantOf(Texture& t, int x, int y, int w, int h, int dw, int dh, bool mirror) {
    for (std::size_t i = 0; i < t.variants.size(); ++i) {
        const Variant v = t.variants[i];
        if (v.x == x && v.y == y && v.w == w && v.h == h && v.dw == dw && v.dh == dh && v.mirror == mirror) {
            t.variants.erase(t.variants.begin() + static_cast<std::ptrdiff_t>(i));
            t.variants.push_back(v);
            return v.texture;
        }
    }
    if (t.pixels == nullptr) return nullptr;
    SDL_Surface* s = Resample(t.pixels, x, y, w, h, dw, dh, mirror);
    if (s == nullptr) return nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, s);
    SDL_FreeSurface(s);
    if (tex == nullptr) return nullptr;
    if (t.variants.size() >= kMaxVariants) {
        SDL_DestroyTexture(t.variants.front().texture);
        t.variants.erase(t.variants.begin());
    }
    t.variants.push_back(Variant{x, y, w, h, dw, dh, mirror, tex});
    return tex;
}

SdlBackend::SdlBackend()
    : pacer_(SDL_GetPerformanceFrequency(), 60),
      judge_(SDL_GetPerformanceFrequency(), 60),
      debug_(SDL_getenv("LANEGUARD_DEBUG") != nullptr) {}

SdlBackend::~SdlBackend() { End(); }

// --- Control -------------------------------------------------------------------------------

void SdlBackend::SetKey(int code, bool held) {
    if (!scripted_) {
        keys_.fill(0);
        pressed_.fill(0);
    }
    scripted_ = true;
    if (code >= 0 && code < 256) keys_[static_cast<std::size_t>(code)] = held ? 1 : 0;
}

void SdlBackend::ReleaseAllKeys() {
    keys_.fill(0);
    pressed_.fill(0);
    scriptedPad_ = 0;
}

void SdlBackend::SetPad(int bits) {
    if (!scripted_) {
        keys_.fill(0);
        pressed_.fill(0);
    }
    scripted_ = true;
    scriptedPad_ = bits;
}

bool SdlBackend::KeyHeld(int code) const {
    if (code < 0 || code >= 256) return false;
    const auto i = static_cast<std::size_t>(code);
    return keys_[i] != 0 || pressed_[i] != 0;
}

void SdlBackend::SetFramePacing(bool on) {
    pacing_ = on;
    pacer_.Reset();
    SetVsync(on && judge_.Mode() != sdl::PaceMode::Deadline && judge_.Decided());
}

void SdlBackend::SetVsync(bool on) {
    if (renderer_ == nullptr || on == vsync_) return;
    if (SDL_RenderSetVSync(renderer_, on ? 1 : 0) == 0) vsync_ = on;
}

void SdlBackend::ScheduleScreenshot(int pass, const std::string& pngPath) { screenshots_[pass] = pngPath; }

// --- Set-up and shut-down -------------------------------------------------------------------

int SdlBackend::SetMainWindowText(const char* text) {
    windowText_ = text == nullptr ? "" : text;
    if (window_ != nullptr) {
        const std::string title = windowText_.empty() ? "laneguard" : sdl::Cp932ToUtf8(windowText_, "?");
        SDL_SetWindowTitle(window_, title.c_str());
    }
    return 0;
}

int SdlBackend::SetGraphMode(int w, int h, int, int) {
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) return -1;
    screenW_ = w;
    screenH_ = h;
    if (renderer_ != nullptr) {
        SDL_RenderSetLogicalSize(renderer_, screenW_, screenH_);
        UpdateScaling();
    }
    return 0;
}

int SdlBackend::ChangeWindowMode(int windowed) {
    windowed_ = windowed != 0;
    if (window_ != nullptr && fullscreen_ == windowed_) ToggleFullscreen();
    return 0;
}

int SdlBackend::Init() {
    if (renderer_ != nullptr) return 0;
    if (initFailed_) return -1;
    auto fail = [this](const char* what) {
        std::fprintf(stderr, "laneguard: cannot open a window (%s: %s)\n", what, SDL_GetError());
        initFailed_ = true;
        closed_ = true;  // ProcessMessage reports a close: the game ends at its first pass
        if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
        if (window_ != nullptr) SDL_DestroyWindow(window_);
        renderer_ = nullptr;
        window_ = nullptr;
        if (sdlUp_) SDL_Quit();
        sdlUp_ = false;
        return -1;
    };
    // With no display SDL falls back to a driver that shows nothing: a game nobody can see would
    // run until killed. Those drivers only when SDL_VIDEODRIVER asks for them.
    auto noDisplay = [this] {
        std::fprintf(stderr, "laneguard: no display found (neither DISPLAY nor WAYLAND_DISPLAY leads to one)\n");
        initFailed_ = true;
        closed_ = true;
        if (sdlUp_) SDL_Quit();
        sdlUp_ = false;
        return -1;
    };
#if !defined(_WIN32) && !defined(__APPLE__)
    auto unset = [](const char* name) {
        const char* v = SDL_getenv(name);
        return v == nullptr || *v == '\0';
    };
    // Said before SDL tries the display libraries, which have their own complaints.
    if (unset("SDL_VIDEODRIVER") && unset("DISPLAY") && unset("WAYLAND_DISPLAY")) return noDisplay();
#endif
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("SDL_Init");
    sdlUp_ = true;
    if (!sdl::VideoDriverAllowed(SDL_GetCurrentVideoDriver(), SDL_getenv("SDL_VIDEODRIVER"))) return noDisplay();
    const std::string title = windowText_.empty() ? "laneguard" : sdl::Cp932ToUtf8(windowText_, "?");
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    fullscreen_ = startFullscreen_.value_or(!windowed_);
    windowed_ = !fullscreen_;
    if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screenW_, screenH_, flags);
    if (window_ == nullptr) return fail("SDL_CreateWindow");
    // No vsync yet: its flag is not evidence of a real one (a virtual display fakes it at 16 ms).
    // The first paced ScreenFlip measures what the display does with it (ProbeVsync).
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) return fail("SDL_CreateRenderer");
    SDL_RenderSetLogicalSize(renderer_, screenW_, screenH_);
    UpdateScaling();
    IMG_Init(IMG_INIT_PNG);

    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || !sound_.Open()) {
        std::fprintf(stderr, "laneguard: no sound device, playing silently (%s)\n", SDL_GetError());
    }
    text_.Start();
    if (!pads_.Start()) std::fprintf(stderr, "laneguard: no game controllers (%s)\n", SDL_GetError());
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    pacer_.Reset();
    vsync_ = false;
    lastFlipEnd_ = Now();
    return 0;
}

int SdlBackend::End() {
    images_.Clear();
    text_.Stop();
    sound_.Close();
    pads_.Stop();
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    if (sdlUp_) {
        IMG_Quit();
        SDL_Quit();
        sdlUp_ = false;
    }
    return 0;
}

int SdlBackend::SetDrawScreen(int screen) { return screen == DX_SCREEN_BACK || screen == DX_SCREEN_FRONT ? 0 : -1; }

// --- The loop -------------------------------------------------------------------------------

int SdlBackend::ScreenFlip() {
    const std::uint64_t enter = Now();
    ++pass_;
    if (onPass) onPass(*this, pass_);
    sound_.Poll();
    if (renderer_ == nullptr) return initFailed_ ? -1 : 0;

    auto shot = screenshots_.find(pass_ - 1);
    if (shot != screenshots_.end()) {
        TakeScreenshot(shot->second);
        screenshots_.erase(shot);
    }
    if (pacing_ && !judge_.Decided()) ProbeVsync();
    const std::uint64_t waitStart = Now();
    std::uint64_t waitEnd = waitStart;
    if (pacing_ && judge_.Mode() == sdl::PaceMode::Vsync) {
        // The display's own 60 Hz paces the loop: the present waits for the blank.
        SDL_RenderPresent(renderer_);
        const std::uint64_t end = Now();
        if (judge_.Watch(waitStart, end)) {
            SetVsync(false);
            pacer_.Reset();
            if (debug_) std::fprintf(stderr, "laneguard: %s\n", judge_.Describe().c_str());
        }
        timing_.workMs = Ms(enter - lastFlipEnd_);
        timing_.waitMs = Ms(end - waitStart);
        timing_.periodMs = Ms(end - lastFlipEnd_);
        lastFlipEnd_ = end;
        return 0;
    }
    if (pacing_) {
        const double nsPerTick = 1e9 / static_cast<double>(SDL_GetPerformanceFrequency());
        waitEnd = pacer_.Wait(
            [] { return Now(); },
            [nsPerTick](std::uint64_t ticks) {
                std::this_thread::sleep_for(std::chrono::nanoseconds(static_cast<long long>(static_cast<double>(ticks) * nsPerTick)));
            },
            [] { std::this_thread::yield(); });
    }
    SDL_RenderPresent(renderer_);
    const std::uint64_t end = Now();
    timing_.workMs = Ms(enter - lastFlipEnd_) + Ms(end - waitEnd);
    timing_.waitMs = Ms(waitEnd - waitStart);
    timing_.periodMs = Ms(end - lastFlipEnd_);
    lastFlipEnd_ = end;
    return 0;
}

void SdlBackend::ProbeVsync() {
    // Runs before the first pass draws: a few blank frames, presented with vsync and nothing
    // else to wait for, timed. At most a second, should the presents crawl.
    if (SDL_RenderSetVSync(renderer_, 1) != 0) {
        judge_.Abandon("vsync cannot be turned on");
    } else {
        vsync_ = true;
        const std::uint64_t limit = Now() + SDL_GetPerformanceFrequency();
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        while (!judge_.Decided()) {
            SDL_RenderClear(renderer_);
            SDL_RenderPresent(renderer_);
            const std::uint64_t t = Now();
            if (judge_.Probe(t)) break;
            if (t > limit) judge_.Abandon("the display took over a second to show a few frames");
        }
        SDL_RenderClear(renderer_);
    }
    SetVsync(judge_.Mode() != sdl::PaceMode::Deadline);
    pacer_.Reset();
    if (debug_) std::fprintf(stderr, "laneguard: %s\n", judge_.Describe().c_str());
}

int SdlBackend::ProcessMessage() {
    pressed_.fill(0);
    if (sdlUp_) PumpEvents();
    if (closeRequested_) closed_ = true;
    if (!closed_ && sdlUp_ && Paused()) WaitWhilePaused();
    return closed_ ? -1 : 0;
}

void SdlBackend::WaitWhilePaused() {
    // No passes while the window is not the active one: the game, its clock and its sound stand
    // still until it is active again. Closing the window still ends the game at once.
    sound_.SetPaused(true);
    while (Paused() && !closed_ && !closeRequested_) {
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 100) != 0) {
            HandleEvent(e);
            while (SDL_PollEvent(&e) != 0) HandleEvent(e);
        }
        if (whilePaused && Paused()) whilePaused(*this);
    }
    if (closeRequested_) closed_ = true;
    sound_.SetPaused(false);
    // The pause is no late frame: pacing starts afresh from here.
    pacer_.Reset();
    judge_.Rebase();
    lastFlipEnd_ = Now();
}

void SdlBackend::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) HandleEvent(e);
}

void SdlBackend::ClearHeldInput() {
    if (!scripted_) {
        keys_.fill(0);
        pressed_.fill(0);
    }
    mouseButtons_ = 0;
}

void SdlBackend::HandleEvent(const SDL_Event& e) {
    if (pads_.HandleEvent(e)) return;
    switch (e.type) {
        case SDL_QUIT:
            closed_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: closed_ = true; break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    ClearHeldInput();
                    focused_ = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
                case SDL_WINDOWEVENT_MINIMIZED: minimized_ = true; break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED: minimized_ = false; break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED: UpdateScaling(); break;
                default: break;
            }
            break;
        case SDL_KEYDOWN: {
            const SDL_Scancode sc = e.key.keysym.scancode;
            if ((sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT) != 0) {
                // Alt+Enter belongs to the window: the game never sees this Enter.
                if (e.key.repeat == 0) ToggleFullscreen();
                break;
            }
            if (sc == SDL_SCANCODE_F11) {
                // F11 belongs to the window as well.
                if (e.key.repeat == 0) ToggleFullscreen();
                break;
            }
            if (scripted_ || e.key.repeat != 0) break;
            const int code = sdl::KitKeyFromKey(sc, e.key.keysym.sym);
            if (code >= 0) {
                keys_[static_cast<std::size_t>(code)] = 1;
                pressed_[static_cast<std::size_t>(code)] = 1;
            }
            break;
        }
        case SDL_KEYUP: {
            if (scripted_) break;
            // Released under both names, in case the layout changed while it was held.
            for (int code : {sdl::KitKeyFromKey(e.key.keysym.scancode, e.key.keysym.sym),
                             sdl::KitKeyFromScancode(e.key.keysym.scancode)})
                if (code >= 0) keys_[static_cast<std::size_t>(code)] = 0;
            break;
        }
        case SDL_MOUSEMOTION:
            // With a logical size set, SDL gives these in logical coordinates already.
            mouseX_ = e.motion.x;
            mouseY_ = e.motion.y;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int bit = 0;
            if (e.button.button == SDL_BUTTON_LEFT) bit = MOUSE_INPUT_LEFT;
            if (e.button.button == SDL_BUTTON_RIGHT) bit = MOUSE_INPUT_RIGHT;
            if (e.button.button == SDL_BUTTON_MIDDLE) bit = MOUSE_INPUT_MIDDLE;
            if (e.type == SDL_MOUSEBUTTONDOWN) mouseButtons_ |= bit;
            else mouseButtons_ &= ~bit;
            mouseX_ = e.button.x;
            mouseY_ = e.button.y;
            break;
        }
        case SDL_MOUSEWHEEL:
            wheel_ += e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            break;
        default:
            break;
    }
}

void SdlBackend::UpdateScaling() {
    if (renderer_ == nullptr) return;
    int ow = 0;
    int oh = 0;
    if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0) return;
    // A whole multiple of the screen where one fits (crisp pixels), letterboxed; a window smaller
    // than the screen shrinks it, keeping the aspect.
    const bool fits = ow >= screenW_ && oh >= screenH_;
    SDL_RenderSetIntegerScale(renderer_, fits ? SDL_TRUE : SDL_FALSE);
}

void SdlBackend::ToggleFullscreen() {
    if (window_ == nullptr) return;
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    UpdateScaling();
}

float SdlBackend::PixelScale() const {
    float sx = 1.0f;
    float sy = 1.0f;
    if (renderer_ != nullptr) SDL_RenderGetScale(renderer_, &sx, &sy);
    return sx > 0.0f ? sx : 1.0f;
}

int SdlBackend::ClearDrawScreen(const RECT* rect) {
    if (renderer_ == nullptr) return -1;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (rect == nullptr) return SDL_RenderClear(renderer_) == 0 ? 0 : -1;
    const SDL_Rect r{rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top};
    if (r.w <= 0 || r.h <= 0) return 0;
    return SDL_RenderFillRect(renderer_, &r) == 0 ? 0 : -1;
}

SDL_Surface* SdlBackend::ReadScreen() {
    if (renderer_ == nullptr) return nullptr;
    float sx = 1.0f;
    float sy = 1.0f;
    SDL_RenderGetScale(renderer_, &sx, &sy);
    SDL_Rect vp;
    SDL_RenderGetViewport(renderer_, &vp);
    const int w = static_cast<int>(std::floor(static_cast<float>(vp.w) * sx + 0.01f));
    const int h = static_cast<int>(std::floor(static_cast<float>(vp.h) * sy + 0.01f));
    if (w <= 0 || h <= 0) return nullptr;
    SDL_Surface* raw = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (raw == nullptr) return nullptr;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, raw->pixels, raw->pitch) != 0) {
        SDL_FreeSurface(raw);
        return nullptr;
    }
    if (w == screenW_ && h == screenH_) return raw;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, screenW_, screenH_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (out != nullptr) {
        SDL_SetSurfaceBlendMode(raw, SDL_BLENDMODE_NONE);
        SDL_BlitScaled(raw, nullptr, out, nullptr);
    }
    SDL_FreeSurface(raw);
    return out;
}

void SdlBackend::TakeScreenshot(const std::string& path) {
    SDL_Surface* s = ReadScreen();
    if (s == nullptr || IMG_SavePNG(s, path.c_str()) != 0)
        std::fprintf(stderr, "laneguard: cannot save the screenshot %s (%s)\n", path.c_str(), SDL_GetError());
    if (s != nullptr) SDL_FreeSurface(s);
}

// --- Input ----------------------------------------------------------------------------------

int SdlBackend::GetHitKeyStateAll(char* keys256) {
    if (keys256 == nullptr) return -1;
    for (std::size_t i = 0; i < 256; ++i) keys256[i] = static_cast<char>(keys_[i] != 0 || pressed_[i] != 0 ? 1 : 0);
    return 0;
}

int SdlBackend::GetMousePoint(int* x, int* y) {
    if (x != nullptr) *x = mouseX_;
    if (y != nullptr) *y = mouseY_;
    return 0;
}

int SdlBackend::GetMouseInput() { return mouseButtons_; }

int SdlBackend::GetMouseWheelRotVol(int clear) {
    const int v = wheel_;
    if (clear) wheel_ = 0;
    return v;
}

int SdlBackend::GetJoypadInputState(int inputType) {
    // One pad: every controller counts as the first.
    return (inputType & 0xFFF) == DX_INPUT_PAD1 ? PadButtons() : 0;
}

int SdlBackend::PadButtons() { return scripted_ ? scriptedPad_ : pads_.Buttons(); }

// --- Images ---------------------------------------------------------------------------------

std::shared_ptr<SdlBackend::Texture> SdlBackend::LoadTexture(const char* path) {
    if (renderer_ == nullptr || path == nullptr) return nullptr;
    // The file is read once; bytes that are not a whole PNG of a usable size never reach the
    // decoder, which decodes the same bytes that were checked.
    std::vector<unsigned char> bytes;
    if (!LoadPngFile(path, nullptr, &bytes)) return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* loaded = rw != nullptr ? IMG_LoadTyped_RW(rw, 1, "PNG") : nullptr;
    if (loaded == nullptr) {
        ReportRefusal(path, std::string("the PNG does not decode: ") + SDL_GetError());
        return nullptr;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (s == nullptr) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    if (t == nullptr) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return std::make_shared<Texture>(t, s, s->w, s->h);
}

int SdlBackend::LoadGraph(const char* path) {
    auto tex = LoadTexture(path);
    if (!tex) return -1;
    const int w = tex->w;
    const int h = tex->h;
    return images_.Add(Image{std::move(tex), 0, 0, w, h});
}

int SdlBackend::LoadDivGraph(const char* path, int allNum, int xNum, int yNum, int xSize, int ySize, int* cells) {
    if (cells == nullptr || allNum <= 0) return -1;
    for (int i = 0; i < allNum; ++i) cells[i] = -1;
    if (xNum <= 0 || yNum <= 0 || xSize <= 0 || ySize <= 0 || allNum > xNum * yNum) return -1;
    auto tex = LoadTexture(path);
    if (!tex) return -1;
    if (static_cast<long long>(xNum) * xSize > tex->w || static_cast<long long>(yNum) * ySize > tex->h) return -1;
    // Cells are cut from the top-left corner, row by row.
    for (int i = 0; i < allNum; ++i) cells[i] = images_.Add(Image{tex, (i % xNum) * xSize, (i / xNum) * ySize, xSize, ySize});
    return 0;
}

int SdlBackend::DeleteGraph(int handle) { return images_.Remove(handle) ? 0 : -1; }

int SdlBackend::InitGraph() {
    images_.Clear();
    return 0;
}

int SdlBackend::GetGraphSize(int handle, int* w, int* h) {
    const Image* img = images_.Find(handle);
    if (img == nullptr) return -1;
    if (w != nullptr) *w = img->w;
    if (h != nullptr) *h = img->h;
    return 0;
}

// --- Drawing --------------------------------------------------------------------------------

bool SdlBackend::PrepareTexture(SDL_Texture* texture, bool trans) {
    SDL_BlendMode mode = trans ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
    Uint8 alpha = 255;
    switch (blendMode_) {
        case DX_BLENDMODE_ALPHA:
            mode = SDL_BLENDMODE_BLEND;
            alpha = Clamp255(blendParam_);
            break;
        case DX_BLENDMODE_ADD:
            mode = SDL_BLENDMODE_ADD;
            alpha = Clamp255(blendParam_);
            break;
        case DX_BLENDMODE_MULA:
            mode = SDL_BLENDMODE_MOD;
            break;
        default:
            break;
    }
    if (alpha == 0) return false;
    SDL_SetTextureBlendMode(texture, mode);
    SDL_SetTextureAlphaMod(texture, alpha);
    SDL_SetTextureColorMod(texture, Clamp255(bright_[0]), Clamp255(bright_[1]), Clamp255(bright_[2]));
    return true;
}

void SdlBackend::PrepareShape(unsigned int color) {
    const int r = static_cast<int>((color >> 16) & 0xFF) * bright_[0] / 255;
    const int g = static_cast<int>((color >> 8) & 0xFF) * bright_[1] / 255;
    const int b = static_cast<int>(color & 0xFF) * bright_[2] / 255;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    int a = 255;
    if (blendMode_ == DX_BLENDMODE_ALPHA) {
        mode = SDL_BLENDMODE_BLEND;
        a = blendParam_;
    } else if (blendMode_ == DX_BLENDMODE_ADD) {
        mode = SDL_BLENDMODE_ADD;
        a = blendParam_;
    }
    SDL_SetRenderDrawBlendMode(renderer_, mode);
    SDL_SetRenderDrawColor(renderer_, Clamp255(r), Clamp255(g), Clamp255(b), Clamp255(a));
}

int SdlBackend::DrawGraph(int x, int y, int handle, int trans) {
    const Image* img = images_.Find(handle);
    if (img == nullptr || renderer_ == nullptr) return -1;
    SDL_Texture* t = img->texture->texture;
    if (!PrepareTexture(t, trans != 0)) return 0;
    SDL_SetTextureScaleMode(t, PixelScale() < 0.999f ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    const SDL_Rect src{img->x, img->y, img->w, img->h};
    const SDL_FRect dst{static_cast<float>(x), static_cast<float>(y), static_cast<float>(img->w), static_cast<float>(img->h)};
    return SDL_RenderCopyF(renderer_, t, &src, &dst) == 0 ? 0 : -1;
}

int SdlBackend::DrawRotaGraph(int x, int y, double scale, double angle, int handle, int trans, int reverseX) {
    const Image* img = images_.Find(handle);
    if (img == nullptr || renderer_ == nullptr) return -1;
    if (!std::isfinite(scale) || !std::isfinite(angle) || std::fabs(scale) > 1e4) return -1;
    const double w = img->w * scale;
    const double h = img->h * scale;
    const SDL_FRect dst{static_cast<float>(x - w / 2), static_cast<float>(y - h / 2), static_cast<float>(w), static_cast<float>(h)};
    const float ps = PixelScale();
    const double outW = std::fabs(w) * ps;
    const double outH = std::fabs(h) * ps;
    // Not turned, and shrunk or mirrored: a ready-made copy at the size it shows.
    if (angle == 0.0 && scale > 0 && (scale * ps < 0.999 || reverseX) && outW >= 1 && outH >= 1 && outW <= 4096 &&
        outH <= 4096) {
        SDL_Texture* v = VariantOf(*img->texture, img->x, img->y, img->w, img->h, static_cast<int>(std::lround(outW)),
                                   static_cast<int>(std::lround(outH)), reverseX != 0);
        if (v != nullptr) {
            if (!PrepareTexture(v, trans != 0)) return 0;
            const SDL_FRect exact{dst.x, dst.y, static_cast<float>(std::lround(outW)) / ps, static_cast<float>(std::lround(outH)) / ps};
            return SDL_RenderCopyF(renderer_, v, nullptr, &exact) == 0 ? 0 : -1;
        }
    }
    SDL_Texture* t = img->texture->texture;
    if (!PrepareTexture(t, trans != 0)) return 0;
    // Smooth when the image ends up smaller than its pixels, crisp when larger.
    SDL_SetTextureScaleMode(t, scale * ps < 0.999 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    const SDL_Rect src{img->x, img->y, img->w, img->h};
    const double degrees = angle * 180.0 / M_PI;
    const SDL_RendererFlip flip = reverseX ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
    return SDL_RenderCopyExF(renderer_, t, &src, &dst, degrees, nullptr, flip) == 0 ? 0 : -1;
}

int SdlBackend::DrawOval(int x, int y, int rx, int ry, unsigned int color, int fill) {
    if (renderer_ == nullptr) return -1;
    if (rx < 0 || ry < 0 || rx > 100000 || ry > 100000) return -1;
    if (blendMode_ != DX_BLENDMODE_NOBLEND && blendParam_ <= 0) return 0;
    PrepareShape(color);
    // Rows of output pixels, so that the ellipse is smooth at any window size. The ellipse runs
    // through the outer edges of the pixels rx and ry away from the centre pixel.
    const float s = PixelScale();
    const double step = 1.0 / s;
    const double cx = x + 0.5;
    const double cy = y + 0.5;
    const double ax = rx + 0.5;
    const double ay = ry + 0.5;
    const int rows = static_cast<int>(std::ceil(2 * ay * s));
    const double top = std::floor((cy - ay) * s) / s;
    auto span = [&](int row, double* left, double* right) {
        if (row < 0 || row >= rows) return false;
        const double yc = top + (row + 0.5) * step - cy;
        const double t = 1.0 - (yc * yc) / (ay * ay);
        if (t < 0) return false;
        const double half = ax * std::sqrt(t);
        *left = std::round((cx - half) * s) / s;
        *right = std::round((cx + half) * s) / s;
        return *right > *left;
    };
    std::vector<SDL_FRect> rects;
    rects.reserve(static_cast<std::size_t>(rows) * (fill ? 1 : 2));
    for (int row = 0; row < rows; ++row) {
        double l = 0, r = 0;
        if (!span(row, &l, &r)) continue;
        const float yTop = static_cast<float>(top + row * step);
        const float hRow = static_cast<float>(step);
        if (fill) {
            rects.push_back(SDL_FRect{static_cast<float>(l), yTop, static_cast<float>(r - l), hRow});
            continue;
        }
        // The outline: the pixels of this row whose neighbour above or below is outside.
        double la = 0, ra = 0, lb = 0, rb = 0;
        double innerL = l + step;
        double innerR = r - step;
        if (span(row - 1, &la, &ra) && span(row + 1, &lb, &rb)) {
            innerL = std::max({innerL, la, lb});
            innerR = std::min({innerR, ra, rb});
        } else {
            innerL = innerR = r;  // the top and bottom rows are all outline
        }
        if (innerR > innerL) {
            rects.push_back(SDL_FRect{static_cast<float>(l), yTop, static_cast<float>(innerL - l), hRow});
            rects.push_back(SDL_FRect{static_cast<float>(innerR), yTop, static_cast<float>(r - innerR), hRow});
        } else {
            rects.push_back(SDL_FRect{static_cast<float>(l), yTop, static_cast<float>(r - l), hRow});
        }
    }
    if (rects.empty()) return 0;
    return SDL_RenderFillRectsF(renderer_, rects.data(), static_cast<int>(rects.size())) == 0 ? 0 : -1;
}

int SdlBackend::DrawBox(int x1, int y1, int x2, int y2, unsigned int color, int fill) {
    if (renderer_ == nullptr) return -1;
    if (blendMode_ != DX_BLENDMODE_NOBLEND && blendParam_ <= 0) return 0;
    PrepareShape(color);
    const SDL_Rect r{std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)};
    if (r.w == 0 || r.h == 0) return 0;
    return (fill ? SDL_RenderFillRect(renderer_, &r) : SDL_RenderDrawRect(renderer_, &r)) == 0 ? 0 : -1;
}

int SdlBackend::SetDrawBlendMode(int mode, int param) {
    blendMode_ = mode;
    blendParam_ = std::clamp(param, 0, 255);
    return 0;
}

int SdlBackend::SetDrawBright(int r, int g, int b) {
    bright_ = {std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)};
    return 0;
}

// --- Text -----------------------------------------------------------------------------------

int SdlBackend::ChangeFont(const char* name, int) {
    if (name == nullptr) return -1;
    text_.SetFace(sdl::Cp932ToUtf8(name, "?"));
    return 0;
}

int SdlBackend::ChangeFontType(int type) {
    text_.SetAntialias(type == DX_FONTTYPE_ANTIALIASING || type == DX_FONTTYPE_ANTIALIASING_EDGE);
    return 0;
}

int SdlBackend::SetFontSize(int size) {
    if (size <= 0) return -1;
    text_.SetSize(size);
    return 0;
}

int SdlBackend::DrawText(int x, int y, unsigned int color, const char* text) {
    if (text == nullptr || renderer_ == nullptr) return -1;
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    int a = 255;
    if (blendMode_ == DX_BLENDMODE_ALPHA) a = blendParam_;
    if (blendMode_ == DX_BLENDMODE_ADD) {
        mode = SDL_BLENDMODE_ADD;
        a = blendParam_;
    }
    if (a <= 0) return 0;
    const SDL_Color c{Clamp255(static_cast<int>((color >> 16) & 0xFF) * bright_[0] / 255),
                      Clamp255(static_cast<int>((color >> 8) & 0xFF) * bright_[1] / 255),
                      Clamp255(static_cast<int>(color & 0xFF) * bright_[2] / 255), Clamp255(a)};
    return text_.Draw(renderer_, x, y, PixelScale(), c, mode, text);
}

// --- Sounds ---------------------------------------------------------------------------------

int SdlBackend::LoadSoundMem(const char* path, int bufferNum) { return sound_.Load(path, bufferNum); }

int SdlBackend::PlaySoundMem(int handle, int playType, int topPosition) {
    // DX_PLAYTYPE_NORMAL would stop the whole game until the sound ends: it plays in the
    // background like DX_PLAYTYPE_BACK.
    return sound_.Play(handle, (playType & DX_PLAYTYPE_LOOPBIT) != 0, topPosition != 0);
}

int SdlBackend::StopSoundMem(int handle) { return sound_.Stop(handle); }
int SdlBackend::CheckSoundMem(int handle) { return sound_.Check(handle); }
int SdlBackend::DeleteSoundMem(int handle) { return sound_.Delete(handle); }

int SdlBackend::InitSoundMem() {
    sound_.DeleteAll();
    return 0;
}

int SdlBackend::ChangeVolumeSoundMem(int volume, int handle) { return sound_.SetVolume(handle, volume); }

int SdlBackend::SetLoopPosSoundMem(int, int handle) {
    // A loop always runs from the start of the sound, which is what clearing the position asks for.
    return sound_.Exists(handle);
}

}  // namespace platform
