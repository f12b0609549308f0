/*
 * Puts a game's window, input, images, shapes, text, sound start-up and frame timing on top of
 * SDL. Open creates the window and renderer and starts audio, text and controllers; Close tears
 * them down in reverse. Each frame the game draws through Clear, DrawImage, DrawEllipse, DrawRect
 * and DrawTextRun, then calls Present, which counts the pass, takes any scheduled screenshot and
 * paces the flip by vsync or by deadline. PollEvents turns SDL events into queued InputEvents and
 * blocks in WaitWhilePaused while the window is minimized or unfocused. Ticks gives a clock that
 * leaves that paused time out.
 */
#include "platform/sdl/sdl_backend.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include "platform/sdl/keymap.h"

namespace platform {
namespace {

// Raw high-resolution counter ticks, the unit of every time stamp kept here.
std::uint64_t Now() { return SDL_GetPerformanceCounter(); }
// Converts counter ticks to milliseconds using the counter's rate: at 1,000,000,000 ticks a
// second, 16,666,667 ticks give about 16.67 ms.
double Ms(std::uint64_t ticks) {
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
}
// Pins an int colour or alpha to 0..255, so 300 becomes 255 and -4 becomes 0.
Uint8 Clamp255(int v) { return static_cast<Uint8>(std::clamp(v, 0, 255)); }

}  // namespace

namespace sdl {

// True when the current video driver shows a real display, or when it is "offscreen" or "dummy"
// and the comma-separated SDL_VIDEODRIVER list names it. Names are trimmed of spaces and compared
// without case: current "dummy" with requested "x11, Dummy" matches on the second name. A null
// current driver is refused.
bool VideoDriverAllowed(const char* current, const char* requested) {
    if (current == nullptr) return false;
    const std::string_view cur(current);
    // Any driver other than the two that show nothing passes at once.
    if (SDL_strcasecmp(current, "offscreen") != 0 && SDL_strcasecmp(current, "dummy") != 0) return true;
    if (requested == nullptr) return false;
    std::string_view list(requested);
    while (!list.empty()) {
        const std::size_t comma = list.find(',');
        std::string_view name = list.substr(0, comma);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        // Sizes are compared first, so "dummy2" does not match "dummy" by prefix.
        if (name.size() == cur.size() && SDL_strncasecmp(name.data(), current, name.size()) == 0) return true;
        if (comma == std::string_view::npos) break;
        // Steps past the comma; a trailing comma leaves an empty list and ends the loop.
        list.remove_prefix(comma + 1);
    }
    return false;
}

}  // namespace sdl

// Owns every cached variant texture, the main texture and the ARGB surface kept for resampling;
// all are released together here.
SdlBackend::Texture::~Texture() {
    for (Variant& v : variants) SDL_DestroyTexture(v.texture);
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (pixels != nullptr) SDL_FreeSurface(pixels);
}

namespace {

// Shrinks or stretches the w x h part at (sx, sy) of an ARGB8888 surface to dw x dh by averaging
// the source area under each target pixel, weighted by alpha so transparent pixels lend no colour.
SDL_Surface* Resample(SDL_Surface* src, int sx, int sy, int w, int h, int dw, int dh, bool mirror) {
    // Callers pass a source rectangle inside src and a non-zero target size; fx and fy are source
    // pixels per target pixel.
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, dw, dh, 32, SDL_PIXELFORMAT_ARGB8888);
    if (dst == nullptr) return nullptr;
    const double fx = static_cast<double>(w) / dw;
    const double fy = static_cast<double>(h) / dh;
    // Reads one 32-bit pixel of the source rectangle, offset by (sx, sy) and walking rows by the
    // surface pitch.
    auto px = [&](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(src->pixels) +
                                                      (sy + y) * src->pitch)[sx + x];
    };
    for (int y = 0; y < dh; ++y) {
        // The target row covers source rows y0..y1; with h 64 and dh 32 that is 2 source rows per
        // target row, e.g. rows 6 to 8 for y 3.
        const double y0 = y * fy;
        const double y1 = (y + 1) * fy;
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(dst->pixels) + y * dst->pitch);
        for (int x = 0; x < dw; ++x) {
            const double x0 = x * fx;
            const double x1 = (x + 1) * fx;
            double a = 0, r = 0, g = 0, b = 0, area = 0;
            // Visits every source row touching the span; wy is how much of that row lies inside
            // it, so partial rows at the edges count only by their overlap.
            for (int yy = static_cast<int>(y0); yy < h && yy < y1; ++yy) {
                const double wy = std::min(y1, yy + 1.0) - std::max(y0, static_cast<double>(yy));
                if (wy <= 0) continue;
                for (int xx = static_cast<int>(x0); xx < w && xx < x1; ++xx) {
                    const double wx = std::min(x1, xx + 1.0) - std::max(x0, static_cast<double>(xx));
                    if (wx <= 0) continue;
                    const double wt = wx * wy;
                    const std::uint32_t p = px(xx, yy);
                    // Each colour channel is weighted by alpha times area, so a fully transparent
                    // pixel adds to the area but lends no colour.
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
                // Alpha is averaged over the whole area, colour over the alpha: an opaque red
                // pixel next to a transparent one gives alpha 128 and full red, not a darkened
                // red.
                out = (c(a / area) << 24) | (c(r / a) << 16) | (c(g / a) << 8) | c(b / a);
            }
            // Mirroring writes the row right to left, so no separate flip is needed when the
            // variant is drawn.
            row[mirror ? dw - 1 - x : x] = out;
        }
    }
    return dst;
}

}  // namespace

// Returns a cached pre-resampled texture for this source rectangle, output size and mirroring,
// building it from the kept surface on a miss. The list is kept in use order: a hit moves to the
// back, so the front is the least recently used. Returns nullptr when there is no surface or a
// step fails, and the caller then draws the main texture instead.
SDL_Texture* SdlBackend::VariantOf(Texture& t, int x, int y, int w, int h, int dw, int dh, bool mirror) {
    for (std::size_t i = 0; i < t.variants.size(); ++i) {
        const Variant v = t.variants[i];
        if (v.x == x && v.y == y && v.w == w && v.h == h && v.dw == dw && v.dh == dh && v.mirror == mirror) {
            t.variants.erase(t.variants.begin() + static_cast<std::ptrdiff_t>(i));
            t.variants.push_back(v);
            return v.texture;
        }
    }
    // Without the source pixels no new variant can be made.
    if (t.pixels == nullptr) return nullptr;
    SDL_Surface* s = Resample(t.pixels, x, y, w, h, dw, dh, mirror);
    if (s == nullptr) return nullptr;
    SDL_Texture* tex = SDL_CreateTextureFromSurface(renderer_, s);
    // The surface is only needed to fill the texture and is freed either way.
    SDL_FreeSurface(s);
    if (tex == nullptr) return nullptr;
    // At the cap the least recently used variant is destroyed before the new one is added.
    if (t.variants.size() >= kMaxVariants) {
        SDL_DestroyTexture(t.variants.front().texture);
        t.variants.erase(t.variants.begin());
    }
    t.variants.push_back(Variant{x, y, w, h, dw, dh, mirror, tex});
    return tex;
}

// Pacer and judge both work in counter ticks at 60 frames a second; debug output is on when the
// LANEGUARD_DEBUG variable is present at all, whatever its value.
SdlBackend::SdlBackend()
    : pacer_(SDL_GetPerformanceFrequency(), 60),
      judge_(SDL_GetPerformanceFrequency(), 60),
      debug_(SDL_getenv("LANEGUARD_DEBUG") != nullptr) {}

SdlBackend::~SdlBackend() { Close(); }

// --- Control -------------------------------------------------------------------------------

void SdlBackend::SetFramePacing(bool on) {
    // Turning pacing on or off restarts the pacer, so no time owed from before counts as lateness.
    pacing_ = on;
    pacer_.Reset();
    // Vsync stays off until the judge has decided and not chosen deadline pacing; the first paced
    // Present then probes.
    SetVsync(on && judge_.Mode() != sdl::PaceMode::Deadline && judge_.Decided());
}

void SdlBackend::SetVsync(bool on) {
    // Without a renderer nothing changes, and vsync_ only follows a request SDL accepted.
    if (renderer_ == nullptr || on == vsync_) return;
    if (SDL_RenderSetVSync(renderer_, on ? 1 : 0) == 0) vsync_ = on;
}

// One path per pass: a second call for the same pass replaces the first. Present takes it from the
// frame drawn during that pass, read back just before that frame is presented.
void SdlBackend::ScheduleScreenshot(int pass, const std::string& pngPath) { screenshots_[pass] = pngPath; }

// --- Set-up and shut-down -------------------------------------------------------------------

void SdlBackend::SetTitle(std::string_view cp932) {
    // The title is kept in its original encoding so Open can use it; an empty title shows as
    // "laneguard".
    windowText_ = std::string(cp932);
    if (window_ != nullptr) {
        const std::string title = windowText_.empty() ? "laneguard" : sdl::Cp932ToUtf8(windowText_, "?");
        SDL_SetWindowTitle(window_, title.c_str());
    }
}

// Before Open this only records the size; once the renderer exists the logical size and the
// integer-scaling choice are updated at once.
void SdlBackend::SetScreenSize(int w, int h) {
    screenW_ = w;
    screenH_ = h;
    if (renderer_ != nullptr) {
        SDL_RenderSetLogicalSize(renderer_, screenW_, screenH_);
        UpdateScaling();
    }
}

void SdlBackend::SetWindowed(bool windowed) {
    windowed_ = windowed;
    // fullscreen_ equal to windowed_ means the window is not in the asked-for state, so one toggle
    // brings it there.
    if (window_ != nullptr && fullscreen_ == windowed_) ToggleFullscreen();
}

int SdlBackend::Open(const WindowSettings& settings) {
    // A second Open on a running window keeps it and reports success.
    if (renderer_ != nullptr) return 0;
    windowText_ = settings.title;
    screenW_ = settings.width;
    screenH_ = settings.height;
    windowed_ = settings.windowed;
    // After one failed attempt later calls record the settings but do not start SDL again.
    if (initFailed_) return -1;
    // Reports the failing step, destroys whatever was made and shuts SDL down, leaving the object
    // as if never opened but with initFailed_ set.
    auto fail = [this](const char* what) {
        std::fprintf(stderr, "laneguard: cannot open a window (%s: %s)\n", what, SDL_GetError());
        initFailed_ = true;  // ProcessMessage reports a close: the game ends at its first pass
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
    // A fullscreen choice stored in startFullscreen_ wins over the settings; windowed_ is then
    // brought in line with it.
    fullscreen_ = startFullscreen_.value_or(!windowed_);
    windowed_ = !fullscreen_;
    if (fullscreen_) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, screenW_, screenH_, flags);
    if (window_ == nullptr) return fail("SDL_CreateWindow");
    // No vsync yet: its flag is not evidence of a real one (a virtual display fakes it at 16 ms).
    // The first paced present measures what the display does with it (ProbeVsync).
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    // Falls back to the software renderer when no accelerated one can be made.
    if (renderer_ == nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_ == nullptr) return fail("SDL_CreateRenderer");
    // Drawing uses the game's own screen size as logical coordinates; SDL scales it to the window.
    SDL_RenderSetLogicalSize(renderer_, screenW_, screenH_);
    UpdateScaling();
    IMG_Init(IMG_INIT_PNG);

    // Sound and controllers are optional: their failure is reported and Open still succeeds.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 || !mixer_.Open()) {
        std::fprintf(stderr, "laneguard: no sound device, playing silently (%s)\n", SDL_GetError());
    }
    text_.Start();
    if (!pads_.Start()) std::fprintf(stderr, "laneguard: no game controllers (%s)\n", SDL_GetError());
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    pacer_.Reset();
    // Matches the renderer, which was created without the vsync flag.
    vsync_ = false;
    // The first frame's work time is measured from here.
    lastFlipEnd_ = Now();
    return 0;
}

void SdlBackend::Close() {
    // Textures go before the renderer that owns them is destroyed.
    textures_.clear();
    text_.Stop();
    face_.clear();
    mixer_.Close();
    pads_.Stop();
    padBits_ = 0;
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    renderer_ = nullptr;
    window_ = nullptr;
    if (sdlUp_) {
        IMG_Quit();
        SDL_Quit();
        sdlUp_ = false;
    }
}

// --- The loop -------------------------------------------------------------------------------

int SdlBackend::Present() {
    // Work time for this frame runs from the previous flip's end to here.
    const std::uint64_t enter = Now();
    ++pass_;
    // The pass hook runs, and the mixer is polled, even when there is no renderer.
    if (onPass) onPass(*this, pass_);
    mixer_.Poll();
    // Without a renderer nothing is shown; -1 only when opening failed.
    if (renderer_ == nullptr) return initFailed_ ? -1 : 0;

    // pass_ was just raised, so pass_ - 1 is the pass whose drawing is about to be presented.
    auto shot = screenshots_.find(pass_ - 1);
    if (shot != screenshots_.end()) {
        TakeScreenshot(shot->second);
        screenshots_.erase(shot);
    }
    // The vsync probe happens once, on the first paced Present, before this frame is shown.
    if (pacing_ && !judge_.Decided()) ProbeVsync();
    const std::uint64_t waitStart = Now();
    std::uint64_t waitEnd = waitStart;
    if (pacing_ && judge_.Mode() == sdl::PaceMode::Vsync) {
        // The display's own 60 Hz paces the loop: the present waits for the blank.
        SDL_RenderPresent(renderer_);
        const std::uint64_t end = Now();
        // Watch decides from each present's duration whether vsync still paces properly; when it
        // gives up, vsync is turned off and the pacer restarts, so later frames take the deadline
        // path below.
        if (judge_.Watch(waitStart, end)) {
            SetVsync(false);
            pacer_.Reset();
            if (debug_) std::fprintf(stderr, "laneguard: %s\n", judge_.Describe().c_str());
        }
        // Under vsync the wait is inside the present: work is the time before entry, wait is the
        // present itself.
        timing_.workMs = Ms(enter - lastFlipEnd_);
        timing_.waitMs = Ms(end - waitStart);
        timing_.periodMs = Ms(end - lastFlipEnd_);
        lastFlipEnd_ = end;
        return 0;
    }
    if (pacing_) {
        // Counter ticks to nanoseconds for the sleep: at 10,000,000 ticks a second each tick is
        // 100 ns, so 5,000 ticks sleep 0.5 ms.
        const double nsPerTick = 1e9 / static_cast<double>(SDL_GetPerformanceFrequency());
        // The pacer gets three callbacks, for reading the clock, sleeping a number of ticks and
        // yielding, and returns the tick at which its wait ended.
        waitEnd = pacer_.Wait([] { return Now(); },
                              [nsPerTick](std::uint64_t ticks) {
                                  std::this_thread::sleep_for(std::chrono::nanoseconds(
                                      static_cast<long long>(static_cast<double>(ticks) * nsPerTick)));
                              },
                              [] { std::this_thread::yield(); });
    }
    SDL_RenderPresent(renderer_);
    const std::uint64_t end = Now();
    // Here the present comes after the wait, so its own duration counts as work.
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
        // Without vsync the judge is told to give up and deadline pacing is left.
        judge_.Abandon("vsync cannot be turned on");
    } else {
        vsync_ = true;
        // One second of counter ticks from now bounds the probe.
        const std::uint64_t limit = Now() + SDL_GetPerformanceFrequency();
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        while (!judge_.Decided()) {
            SDL_RenderClear(renderer_);
            SDL_RenderPresent(renderer_);
            const std::uint64_t t = Now();
            // Each blank present's end time is handed to the judge; true from Probe ends the
            // probe.
            if (judge_.Probe(t)) break;
            if (t > limit) judge_.Abandon("the display took over a second to show a few frames");
        }
        // Leaves a cleared target, so the first frame does not draw over the probe's blank.
        SDL_RenderClear(renderer_);
    }
    // Vsync stays on only when the judge did not choose deadline pacing.
    SetVsync(judge_.Mode() != sdl::PaceMode::Deadline);
    pacer_.Reset();
    if (debug_) std::fprintf(stderr, "laneguard: %s\n", judge_.Describe().c_str());
}

// Appends to out and does not clear it first; returns 0 always.
int SdlBackend::PollEvents(std::vector<InputEvent>& out) {
    if (sdlUp_) {
        SDL_Event e;
        while (SDL_PollEvent(&e) != 0) HandleEvent(e);
        // Blocks here while the window is minimized or unfocused, unless a close is pending.
        if (!closed_ && !closeRequested_ && Paused()) WaitWhilePaused();
        const int pads = pads_.Buttons();
        // Controller state is reported as one bitmask, and only when it differs from the last one
        // seen.
        if (pads != padBits_) Queue(InputEvent::Kind::Pads, pads);
        padBits_ = pads;
    }
    // A failed Open shows up as a single Close event, since Queue sets closed_.
    if (initFailed_ && !closed_) Queue(InputEvent::Kind::Close, 0);
    out.insert(out.end(), events_.begin(), events_.end());
    events_.clear();
    return 0;
}

void SdlBackend::WaitWhilePaused() {
    // No passes while the window is not the active one: the game, its clock and its sound stand
    // still until it is active again. Closing the window still ends the game at once.
    const std::uint64_t start = Now();
    // Sound is paused with the game and resumed on the way out.
    mixer_.SetPaused(true);
    while (Paused() && !closed_ && !closeRequested_) {
        SDL_Event e;
        // Wakes at least every 100 ms so whilePaused runs even when no events arrive.
        if (SDL_WaitEventTimeout(&e, 100) != 0) {
            HandleEvent(e);
            while (SDL_PollEvent(&e) != 0) HandleEvent(e);
        }
        if (whilePaused && Paused()) whilePaused(*this);
    }
    mixer_.SetPaused(false);
    // Paused time is added up so Ticks can leave it out.
    pausedTicks_ += Now() - start;
    // The pause is no late frame: pacing starts afresh from here.
    pacer_.Reset();
    // The judge and the flip stamp also start afresh, so the long gap is not taken as one slow
    // frame.
    judge_.Rebase();
    lastFlipEnd_ = Now();
}

void SdlBackend::Queue(InputEvent::Kind kind, int value, int x, int y) {
    // closed_ records that a Close has been queued, so no second failure Close is added.
    if (kind == InputEvent::Kind::Close) closed_ = true;
    events_.push_back(InputEvent{kind, value, x, y});
}

void SdlBackend::HandleEvent(const SDL_Event& e) {
    // Controller events go to the controller handler first; those it takes are not seen here.
    if (pads_.HandleEvent(e)) return;
    switch (e.type) {
        case SDL_QUIT: Queue(InputEvent::Kind::Close, 0); break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: Queue(InputEvent::Kind::Close, 0); break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    // Loss of focus is passed on to the game; focus gain only updates the flag
                    // read while pausing.
                    Queue(InputEvent::Kind::FocusLost, 0);
                    focused_ = false;
                    break;
                case SDL_WINDOWEVENT_FOCUS_GAINED: focused_ = true; break;
                case SDL_WINDOWEVENT_MINIMIZED: minimized_ = true; break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED: minimized_ = false; break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                // A size change can switch integer scaling on or off.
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
            // Key repeats are dropped: the game only sees the first press.
            if (e.key.repeat != 0) break;
            // A negative code means the key has no mapping and is ignored.
            const int code = sdl::KitKeyFromKey(sc, e.key.keysym.sym);
            if (code >= 0) Queue(InputEvent::Kind::KeyDown, code);
            break;
        }
        case SDL_KEYUP:
            // Released under both names, in case the layout changed while it was held.
            for (int code : {sdl::KitKeyFromKey(e.key.keysym.scancode, e.key.keysym.sym),
                             sdl::KitKeyFromScancode(e.key.keysym.scancode)})
                if (code >= 0) Queue(InputEvent::Kind::KeyUp, code);
            break;
        case SDL_MOUSEMOTION:
            // With a logical size set, SDL gives these in logical coordinates already.
            Queue(InputEvent::Kind::MouseMove, 0, e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Other buttons are still queued, with bit 0.
            int bit = 0;
            if (e.button.button == SDL_BUTTON_LEFT) bit = MOUSE_INPUT_LEFT;
            if (e.button.button == SDL_BUTTON_RIGHT) bit = MOUSE_INPUT_RIGHT;
            if (e.button.button == SDL_BUTTON_MIDDLE) bit = MOUSE_INPUT_MIDDLE;
            Queue(e.type == SDL_MOUSEBUTTONDOWN ? InputEvent::Kind::MouseButtonDown : InputEvent::Kind::MouseButtonUp,
                  bit, e.button.x, e.button.y);
            break;
        }
        case SDL_MOUSEWHEEL:
            // Flipped wheels are negated so the value always has the same meaning.
            Queue(InputEvent::Kind::Wheel, e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
            break;
        default: break;
    }
}

void SdlBackend::UpdateScaling() {
    if (renderer_ == nullptr) return;
    int ow = 0;
    int oh = 0;
    // Leaves the scaling as it was when the output size cannot be read.
    if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0) return;
    // A whole multiple of the screen where one fits (crisp pixels), letterboxed; a window smaller
    // than the screen shrinks it, keeping the aspect.
    const bool fits = ow >= screenW_ && oh >= screenH_;
    // Integer scaling picks the largest whole scale that fits: a 1920 x 1080 output with a 640 x
    // 480 screen gets scale 2, 1280 x 960, with borders.
    SDL_RenderSetIntegerScale(renderer_, fits ? SDL_TRUE : SDL_FALSE);
}

void SdlBackend::ToggleFullscreen() {
    if (window_ == nullptr) return;
    fullscreen_ = !fullscreen_;
    // Toggles between desktop fullscreen and a window; the result of the call is not checked, so
    // fullscreen_ follows the request.
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    UpdateScaling();
}

// Output pixels per logical pixel along x, 1 when there is no renderer or the scale is not
// positive.
float SdlBackend::PixelScale() const {
    float sx = 1.0f;
    float sy = 1.0f;
    if (renderer_ != nullptr) SDL_RenderGetScale(renderer_, &sx, &sy);
    return sx > 0.0f ? sx : 1.0f;
}

// A rectangle is given as left, top, right, bottom with right and bottom excluded; empty or
// inverted ones draw nothing and succeed.
int SdlBackend::Clear(const RECT* rect) {
    if (renderer_ == nullptr) return -1;
    // Blending is off so the black fill replaces what is there, alpha included.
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
    // The viewport in logical units times the scale gives output pixels; the 0.01 keeps a product
    // like 639.999 from dropping to 639.
    const int w = static_cast<int>(std::floor(static_cast<float>(vp.w) * sx + 0.01f));
    const int h = static_cast<int>(std::floor(static_cast<float>(vp.h) * sy + 0.01f));
    if (w <= 0 || h <= 0) return nullptr;
    SDL_Surface* raw = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (raw == nullptr) return nullptr;
    // Reads the whole viewport at output resolution, before the present that shows it.
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, raw->pixels, raw->pitch) != 0) {
        SDL_FreeSurface(raw);
        return nullptr;
    }
    // When output and screen sizes differ the read-back is scaled to the game's screen size, so
    // screenshots have the same size whatever the window.
    if (w == screenW_ && h == screenH_) return raw;
    SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, screenW_, screenH_, 32, SDL_PIXELFORMAT_ARGB8888);
    if (out != nullptr) {
        // Blending is off so the copy keeps the read-back alpha rather than mixing it.
        SDL_SetSurfaceBlendMode(raw, SDL_BLENDMODE_NONE);
        SDL_BlitScaled(raw, nullptr, out, nullptr);
    }
    SDL_FreeSurface(raw);
    return out;
}

void SdlBackend::TakeScreenshot(const std::string& path) {
    SDL_Surface* s = ReadScreen();
    // Any failure, reading or saving, is only reported; the game goes on.
    if (s == nullptr || IMG_SavePNG(s, path.c_str()) != 0)
        std::fprintf(stderr, "laneguard: cannot save the screenshot %s (%s)\n", path.c_str(), SDL_GetError());
    if (s != nullptr) SDL_FreeSurface(s);
}

// --- Images ---------------------------------------------------------------------------------

int SdlBackend::MakeImage(const std::vector<unsigned char>& png, int, int) {
    if (renderer_ == nullptr) return -1;
    SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
    // IMG_Load_RW is told to close the stream itself, on success or failure.
    SDL_Surface* loaded = rw != nullptr ? IMG_Load_RW(rw, 1) : nullptr;
    if (loaded == nullptr) return -1;
    // The ARGB8888 copy is what Resample reads; it is kept with the texture for later variants.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (s == nullptr) return -1;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer_, s);
    if (t == nullptr) {
        SDL_FreeSurface(s);
        return -1;
    }
    // Ids come from a counter that only rises, so a released id is not given out again here.
    const int id = nextTexture_++;
    textures_.emplace(id, std::make_unique<Texture>(t, s, s->w, s->h));
    return id;
}

// --- Drawing --------------------------------------------------------------------------------

bool SdlBackend::PrepareTexture(SDL_Texture* texture, bool trans, const DrawState& state) {
    // Without a blend mode the trans flag alone chooses between alpha blending and plain copy.
    SDL_BlendMode mode = trans ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
    Uint8 alpha = 255;
    switch (state.blendMode) {
        case DX_BLENDMODE_ALPHA:
            mode = SDL_BLENDMODE_BLEND;
            alpha = Clamp255(state.blendParam);
            break;
        case DX_BLENDMODE_ADD:
            mode = SDL_BLENDMODE_ADD;
            alpha = Clamp255(state.blendParam);
            break;
        // Multiply mode keeps full alpha; the blend parameter is not used.
        case DX_BLENDMODE_MULA: mode = SDL_BLENDMODE_MOD; break;
        default: break;
    }
    // A zero alpha would draw nothing, so the caller skips the draw and reports success.
    if (alpha == 0) return false;
    SDL_SetTextureBlendMode(texture, mode);
    SDL_SetTextureAlphaMod(texture, alpha);
    // The per-channel brightness tints the texture through SDL's colour modulation.
    SDL_SetTextureColorMod(texture, Clamp255(state.bright[0]), Clamp255(state.bright[1]), Clamp255(state.bright[2]));
    return true;
}

void SdlBackend::PrepareShape(unsigned int color, const DrawState& state) {
    // Colour channels are scaled by brightness out of 255: 0xFF8000 with brightness 128 gives red
    // 128 and green 64.
    const int r = static_cast<int>((color >> 16) & 0xFF) * state.bright[0] / 255;
    const int g = static_cast<int>((color >> 8) & 0xFF) * state.bright[1] / 255;
    const int b = static_cast<int>(color & 0xFF) * state.bright[2] / 255;
    SDL_BlendMode mode = SDL_BLENDMODE_NONE;
    int a = 255;
    if (state.blendMode == DX_BLENDMODE_ALPHA) {
        mode = SDL_BLENDMODE_BLEND;
        // The blend parameter becomes the draw alpha and is clamped below.
        a = state.blendParam;
    } else if (state.blendMode == DX_BLENDMODE_ADD) {
        mode = SDL_BLENDMODE_ADD;
        a = state.blendParam;
    }
    SDL_SetRenderDrawBlendMode(renderer_, mode);
    SDL_SetRenderDrawColor(renderer_, Clamp255(r), Clamp255(g), Clamp255(b), Clamp255(a));
}

int SdlBackend::DrawImage(const ImageDraw& d) {
    auto it = textures_.find(d.image);
    if (it == textures_.end() || renderer_ == nullptr) return -1;
    Texture& tex = *it->second;
    const SDL_Rect src{d.sx, d.sy, d.sw, d.sh};
    const SDL_FRect dst{static_cast<float>(d.dx), static_cast<float>(d.dy), static_cast<float>(d.dw),
                        static_cast<float>(d.dh)};
    const float ps = PixelScale();
    // Source pixels per drawn logical pixel; a zero source width is treated as scale 1.
    const double scale = d.sw > 0 ? d.dw / d.sw : 1.0;
    // Drawn size in output pixels: width 100 at pixel scale 1.5 is 150 output pixels.
    const double outW = std::fabs(d.dw) * ps;
    const double outH = std::fabs(d.dh) * ps;
    // Not turned, and shrunk or mirrored: a ready-made copy at the size it shows.
    if (d.angle == 0.0 && scale > 0 && (scale * ps < 0.999 || d.mirror) && outW >= 1 && outH >= 1 && outW <= 4096 &&
        outH <= 4096) {
        SDL_Texture* v = VariantOf(tex, d.sx, d.sy, d.sw, d.sh, static_cast<int>(std::lround(outW)),
                                   static_cast<int>(std::lround(outH)), d.mirror);
        if (v != nullptr) {
            if (!PrepareTexture(v, d.trans, d.state)) return 0;
            // The target size is the rounded output size turned back into logical units, so each
            // variant pixel lands on one output pixel.
            const SDL_FRect exact{dst.x, dst.y, static_cast<float>(std::lround(outW)) / ps,
                                  static_cast<float>(std::lround(outH)) / ps};
            return SDL_RenderCopyF(renderer_, v, nullptr, &exact) == 0 ? 0 : -1;
        }
    }
    SDL_Texture* t = tex.texture;
    if (!PrepareTexture(t, d.trans, d.state)) return 0;
    // Smooth when the image ends up smaller than its pixels, crisp when larger.
    SDL_SetTextureScaleMode(t, scale * ps < 0.999 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    if (d.angle == 0.0 && !d.mirror) return SDL_RenderCopyF(renderer_, t, &src, &dst) == 0 ? 0 : -1;
    // The angle arrives in radians; SDL wants degrees, turning about the target's centre.
    const double degrees = d.angle * 180.0 / M_PI;
    const SDL_RendererFlip flip = d.mirror ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
    return SDL_RenderCopyExF(renderer_, t, &src, &dst, degrees, nullptr, flip) == 0 ? 0 : -1;
}

int SdlBackend::DrawEllipse(int x, int y, int rx, int ry, unsigned int color, bool fill, const DrawState& state) {
    if (renderer_ == nullptr) return -1;
    PrepareShape(color, state);
    // Rows of output pixels, so that the ellipse is smooth at any window size. The ellipse runs
    // through the outer edges of the pixels rx and ry away from the centre pixel.
    const float s = PixelScale();
    // One output pixel in logical units; every row is that tall.
    const double step = 1.0 / s;
    const double cx = x + 0.5;
    const double cy = y + 0.5;
    // The radii reach the outer edge of the last pixel: radius 2 becomes 2.5.
    const double ax = rx + 0.5;
    const double ay = ry + 0.5;
    // With ry 2 at scale 1, ay is 2.5, giving 5 rows starting at y - 2.
    const int rows = static_cast<int>(std::ceil(2 * ay * s));
    const double top = std::floor((cy - ay) * s) / s;
    // Gives the left and right edge of a row, snapped to output pixels, from the ellipse equation
    // at the row's middle; false for rows outside the ellipse or with no width. With rx and ry 2
    // at scale 1, the top row has half-width 1.5 and spans x - 1 to x + 2.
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
        // At least one output pixel at each end is outline.
        double innerL = l + step;
        double innerR = r - step;
        if (span(row - 1, &la, &ra) && span(row + 1, &lb, &rb)) {
            // Where a neighbouring row is narrower, the outline on this row widens to cover up to
            // that neighbour's edge, so the curve has no gaps.
            innerL = std::max({innerL, la, lb});
            innerR = std::min({innerR, ra, rb});
        } else {
            innerL = innerR = r;  // the top and bottom rows are all outline
        }
        if (innerR > innerL) {
            rects.push_back(SDL_FRect{static_cast<float>(l), yTop, static_cast<float>(innerL - l), hRow});
            rects.push_back(SDL_FRect{static_cast<float>(innerR), yTop, static_cast<float>(r - innerR), hRow});
        } else {
            // When the two outline pieces would meet, the whole row is drawn.
            rects.push_back(SDL_FRect{static_cast<float>(l), yTop, static_cast<float>(r - l), hRow});
        }
    }
    if (rects.empty()) return 0;
    // All rows go to SDL in one call.
    return SDL_RenderFillRectsF(renderer_, rects.data(), static_cast<int>(rects.size())) == 0 ? 0 : -1;
}

int SdlBackend::DrawRect(int x1, int y1, int x2, int y2, unsigned int color, bool fill, const DrawState& state) {
    if (renderer_ == nullptr) return -1;
    PrepareShape(color, state);
    // Corners may be given either way round; the larger corner is excluded, and a zero-width or
    // zero-height rectangle draws nothing.
    const SDL_Rect r{std::min(x1, x2), std::min(y1, y2), std::abs(x2 - x1), std::abs(y2 - y1)};
    if (r.w == 0 || r.h == 0) return 0;
    return (fill ? SDL_RenderFillRect(renderer_, &r) : SDL_RenderDrawRect(renderer_, &r)) == 0 ? 0 : -1;
}

// --- Text -----------------------------------------------------------------------------------

int SdlBackend::DrawTextRun(int x, int y, unsigned int color, std::string_view text, const FontState& font,
                            const DrawState& state) {
    if (renderer_ == nullptr) return -1;
    // The face is only handed to the text renderer when it changes; size and antialiasing are set
    // on every call.
    if (font.face != face_) {
        face_ = font.face;
        text_.SetFace(sdl::Cp932ToUtf8(face_, "?"));
    }
    text_.SetSize(font.size);
    text_.SetAntialias(font.antialias);
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    int a = 255;
    // Alpha mode keeps normal blending and only lowers the alpha; add mode also changes the blend.
    if (state.blendMode == DX_BLENDMODE_ALPHA) a = state.blendParam;
    if (state.blendMode == DX_BLENDMODE_ADD) {
        mode = SDL_BLENDMODE_ADD;
        a = state.blendParam;
    }
    // Fully transparent text draws nothing and succeeds.
    if (a <= 0) return 0;
    const SDL_Color c{Clamp255(static_cast<int>((color >> 16) & 0xFF) * state.bright[0] / 255),
                      Clamp255(static_cast<int>((color >> 8) & 0xFF) * state.bright[1] / 255),
                      Clamp255(static_cast<int>(color & 0xFF) * state.bright[2] / 255), Clamp255(a)};
    // The pixel scale lets the text be drawn at output resolution.
    return text_.Draw(renderer_, x, y, PixelScale(), c, mode, std::string(text));
}

// --- The clock ------------------------------------------------------------------------------

// The time spent paused is left out: a sound's playing time stands still with the game.
std::uint64_t SdlBackend::Ticks() { return SDL_GetPerformanceCounter() - pausedTicks_; }
// Counts per second of the same counter Ticks reads.
std::uint64_t SdlBackend::TicksPerSecond() { return SDL_GetPerformanceFrequency(); }

}  // namespace platform
