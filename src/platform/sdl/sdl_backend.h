// The real backend: a window with SDL2's renderer, SDL2_image for PNG, SDL2_mixer for sound,
// SDL2_ttf with fontconfig for text, SDL's game controllers. One thread, the game's; only the
// decoding of long sounds runs beside it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/kit.h"
#include "platform/sdl/pacer.h"
#include "platform/sdl/sdl_pad.h"
#include "platform/sdl/sound.h"
#include "platform/sdl/text.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
union SDL_Event;

namespace platform {

namespace sdl {
// Whether the video driver SDL chose may run the game: any driver with a display, and SDL's
// offscreen and dummy drivers (no display at all) only when SDL_VIDEODRIVER names them.
// `requested` is SDL_VIDEODRIVER's value (nullptr when unset), possibly a comma-separated list.
bool VideoDriverAllowed(const char* current, const char* requested);
}  // namespace sdl

class SdlBackend : public Backend {
public:
    SdlBackend();
    ~SdlBackend() override;
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    const char* Name() const override { return "sdl"; }

    // --- Control from tests and the demo tool (the same meaning as on HeadlessBackend) ------
    // Called at the start of every ScreenFlip with the number of the pass that begins (1, 2, ...).
    std::function<void(SdlBackend&, int pass)> onPass;
    // Scripted input, through the kit: once used, the keyboard and the pads are the script's.
    void SetKey(int code, bool held) { ActiveKit().ScriptKey(code, held); }
    void ReleaseAllKeys() { ActiveKit().ScriptReleaseAllKeys(); }
    void SetPad(int bits) { ActiveKit().ScriptPad(bits); }
    void RequestClose() {
        closeRequested_ = true;
        ActiveKit().ScriptClose();
    }
    // false: no pacing at all (a timedemo).
    void SetFramePacing(bool on);
    // true: while the window is not the active one (focus lost, minimised), polling holds the
    // game, its clock and its sound until it is active again or closed. Off by default (tools,
    // tests).
    void SetPauseWhenInactive(bool on) { pauseWhenInactive_ = on; }
    // The player's choice of full screen or window, which the game's own ChangeWindowMode before
    // DxLib_Init does not override. Call before Open.
    void SetStartFullscreen(bool on) { startFullscreen_ = on; }
    bool Paused() const { return pauseWhenInactive_ && (!focused_ || minimized_); }
    // Called about every 100 ms while paused (tests).
    std::function<void(SdlBackend&)> whilePaused;
    // How the loop is paced, once the first paced ScreenFlip has measured the display.
    std::string PacingDescription() const { return judge_.Describe(); }
    sdl::PaceMode PaceMode() const { return pacing_ ? judge_.Mode() : sdl::PaceMode::Deadline; }
    // Saves what pass `pass` drew as a 640 x 480 PNG (written when it is presented).
    void ScheduleScreenshot(int pass, const std::string& pngPath);

    // --- Looking inside, for tests and benchmarks -------------------------------------------
    struct PassTiming {
        double workMs = 0;    // the pass's own work: everything from the previous flip's return
                              // to this flip's wait, plus the present
        double waitMs = 0;    // the pacing wait
        double periodMs = 0;  // from the previous flip's return to this one's
    };
    const PassTiming& LastPassTiming() const { return timing_; }
    int Pass() const { return pass_; }
    bool Started() const { return renderer_ != nullptr; }
    bool InitFailed() const override { return initFailed_; }
    bool HasAudioDevice() const { return mixer_.HasDevice(); }
    SDL_Window* Window() const { return window_; }
    SDL_Renderer* Renderer() const { return renderer_; }
    std::size_t LiveTextures() const { return textures_.size(); }
    sdl::Mixer& Mixer() { return mixer_; }
    sdl::TextRenderer& Text() { return text_; }
    sdl::PadSet& Pads() { return pads_; }
    // Reads the logical screen as drawn so far in this pass (640 x 480 RGB, scaled down from a
    // larger output); nullptr when there is no window. The caller frees it.
    SDL_Surface* ReadScreen();
    // Feeds one SDL event through the same handling ProcessMessage gives it; the kit sees it at
    // the next ProcessMessage.
    void HandleEvent(const SDL_Event& event);
    bool Fullscreen() const { return fullscreen_; }

    // --- Backend ---------------------------------------------------------------------------
    int Open(const WindowSettings& settings) override;
    void Close() override;
    void SetTitle(std::string_view cp932) override;
    void SetScreenSize(int w, int h) override;
    void SetWindowed(bool windowed) override;
    int Present() override;
    int PollEvents(std::vector<InputEvent>& out) override;
    int Clear(const RECT* rect) override;

    int MakeImage(const std::vector<unsigned char>& png, int w, int h) override;
    void FreeImage(int image) override { textures_.erase(image); }
    int DrawImage(const ImageDraw& draw) override;
    int DrawEllipse(int x, int y, int rx, int ry, unsigned int color, bool fill, const DrawState& state) override;
    int DrawRect(int x1, int y1, int x2, int y2, unsigned int color, bool fill, const DrawState& state) override;
    int DrawTextRun(int x, int y, unsigned int color, std::string_view text, const FontState& font,
                    const DrawState& state) override;

    int MakeSound(const std::string& path, std::shared_ptr<const std::vector<unsigned char>> ogg,
                  double seconds) override {
        return mixer_.MakeSound(path, std::move(ogg), seconds);
    }
    void FreeSound(int sound) override { mixer_.FreeSound(sound); }
    void SetSoundVolume(int volume, int sound) override { mixer_.SetVolume(volume, sound); }
    int StartVoice(int sound, bool loop) override { return mixer_.StartVoice(sound, loop); }
    void StopVoice(int voice) override { mixer_.StopVoice(voice); }
    bool VoiceActive(int voice) override { return mixer_.VoiceActive(voice); }

    std::uint64_t Ticks() override;
    std::uint64_t TicksPerSecond() override;

private:
    // A scaled or mirrored copy of part of a texture, made once and drawn without scaling: the
    // software renderer then blends it straight, and a box filter shrinks better than sampling.
    struct Variant {
        int x, y, w, h;  // the part of the source
        int dw, dh;      // its size in output pixels
        bool mirror;
        SDL_Texture* texture;
    };
    struct Texture {
        SDL_Texture* texture = nullptr;
        SDL_Surface* pixels = nullptr;  // ARGB8888 copy of the image, for variants
        int w = 0;
        int h = 0;
        std::vector<Variant> variants;  // most recently used last
        Texture(SDL_Texture* t, SDL_Surface* p, int tw, int th) : texture(t), pixels(p), w(tw), h(th) {}
        ~Texture();
        Texture(const Texture&) = delete;
        Texture& operator=(const Texture&) = delete;
    };
    static constexpr std::size_t kMaxVariants = 12;
    SDL_Texture* VariantOf(Texture& t, int x, int y, int w, int h, int dw, int dh, bool mirror);
    // Sets the texture's blend, alpha and colour for a draw; false when nothing would show.
    bool PrepareTexture(SDL_Texture* texture, bool trans, const DrawState& state);
    void PrepareShape(unsigned int color, const DrawState& state);
    void UpdateScaling();
    void ToggleFullscreen();
    void TakeScreenshot(const std::string& path);
    void Queue(InputEvent::Kind kind, int value, int x = 0, int y = 0);
    void WaitWhilePaused();
    void ProbeVsync();
    void SetVsync(bool on);
    float PixelScale() const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool sdlUp_ = false;
    bool initFailed_ = false;
    bool fullscreen_ = false;
    bool windowed_ = true;
    std::string windowText_;
    int screenW_ = 640;
    int screenH_ = 480;

    int pass_ = 0;
    bool pacing_ = true;
    sdl::FramePacer pacer_;
    sdl::VsyncJudge judge_;
    bool vsync_ = false;
    bool debug_ = false;  // LANEGUARD_DEBUG: say on stderr how the loop is paced
    std::uint64_t lastFlipEnd_ = 0;
    PassTiming timing_;
    std::map<int, std::string> screenshots_;

    std::vector<InputEvent> events_;  // since the last poll
    bool closed_ = false;             // a close was handed to the kit
    bool closeRequested_ = false;     // RequestClose: ends a pause too
    int padBits_ = 0;
    bool pauseWhenInactive_ = false;
    std::optional<bool> startFullscreen_;
    bool focused_ = true;
    bool minimized_ = false;
    std::uint64_t pausedTicks_ = 0;  // time spent paused, which the clock leaves out

    std::map<int, std::unique_ptr<Texture>> textures_;
    int nextTexture_ = 1;
    std::string face_;  // the font face the text renderer has, CP932
    sdl::TextRenderer text_;
    sdl::Mixer mixer_;
    sdl::PadSet pads_;
};

}  // namespace platform
