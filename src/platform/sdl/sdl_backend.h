// The real backend: a window with SDL2's renderer, SDL2_image for PNG, SDL2_mixer for sound,
// SDL2_ttf with fontconfig for text. One thread, the game's; only the decoding of long sounds
// runs beside it.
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
#include "platform/common/handle_table.h"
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
    // Scripted input: once used, the keyboard state comes from the script, not from events.
    void SetKey(int code, bool held);
    void ReleaseAllKeys();
    // Scripted pad buttons (PAD_INPUT_* bits) held from now on; scripts the input like SetKey.
    void SetPad(int bits);
    // From now on ProcessMessage reports the window closed.
    void RequestClose() { closeRequested_ = true; }
    // false: no pacing at all (a timedemo).
    void SetFramePacing(bool on);
    // true: while the window is not the active one (focus lost, minimised), ProcessMessage holds
    // the game, sound included, until it is active again or closed. Off by default (tools, tests).
    void SetPauseWhenInactive(bool on) { pauseWhenInactive_ = on; }
    // The player's choice of full screen or window, which the game's own ChangeWindowMode before
    // DxLib_Init does not override. Call before Init.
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
        double workMs = 0;     // the pass's own work: everything from the previous flip's return
                               // to this flip's wait, plus the present
        double waitMs = 0;     // the pacing wait
        double periodMs = 0;   // from the previous flip's return to this one's
    };
    const PassTiming& LastPassTiming() const { return timing_; }
    int Pass() const { return pass_; }
    bool Started() const { return renderer_ != nullptr; }
    bool InitFailed() const override { return initFailed_; }
    bool HasAudioDevice() const { return sound_.HasDevice(); }
    bool KeyHeld(int code) const;
    SDL_Window* Window() const { return window_; }
    SDL_Renderer* Renderer() const { return renderer_; }
    std::size_t LiveImages() const { return images_.Size(); }
    std::size_t LiveSounds() const { return sound_.LiveSounds(); }
    sdl::SoundSystem& Sound() { return sound_; }
    sdl::TextRenderer& Text() { return text_; }
    // Reads the logical screen as drawn so far in this pass (640 x 480 RGB, scaled down from a
    // larger output); nullptr when there is no window. The caller frees it.
    SDL_Surface* ReadScreen();
    // Feeds one SDL event through the same handling ProcessMessage gives it.
    void HandleEvent(const SDL_Event& event);
    bool Fullscreen() const { return fullscreen_; }

    // --- Backend ---------------------------------------------------------------------------
    int SetMainWindowText(const char* text) override;
    int SetGraphMode(int w, int h, int bits, int refreshRate) override;
    int ChangeWindowMode(int windowed) override;
    int Init() override;
    int End() override;
    int SetDrawScreen(int screen) override;

    int ScreenFlip() override;
    int ProcessMessage() override;
    int ClearDrawScreen(const RECT* rect) override;

    int GetHitKeyStateAll(char* keys256) override;
    int GetMousePoint(int* x, int* y) override;
    int GetMouseInput() override;
    int GetMouseWheelRotVol(int clear) override;
    int GetJoypadInputState(int inputType) override;
    // Game controllers; 0 once the keyboard is scripted, so that a script alone drives the game.
    int PadButtons() override;
    sdl::PadSet& Pads() { return pads_; }

    int LoadGraph(const char* path) override;
    int LoadDivGraph(const char* path, int allNum, int xNum, int yNum, int xSize, int ySize, int* cells) override;
    int DeleteGraph(int handle) override;
    int InitGraph() override;
    int GetGraphSize(int handle, int* w, int* h) override;

    int DrawGraph(int x, int y, int handle, int trans) override;
    int DrawRotaGraph(int x, int y, double scale, double angle, int handle, int trans, int reverseX) override;
    int DrawOval(int x, int y, int rx, int ry, unsigned int color, int fill) override;
    int DrawBox(int x1, int y1, int x2, int y2, unsigned int color, int fill) override;
    int SetDrawBlendMode(int mode, int param) override;
    int SetDrawBright(int r, int g, int b) override;

    int ChangeFont(const char* name, int charSet) override;
    int ChangeFontType(int type) override;
    int SetFontSize(int size) override;
    int DrawText(int x, int y, unsigned int color, const char* text) override;

    int LoadSoundMem(const char* path, int bufferNum) override;
    int PlaySoundMem(int handle, int playType, int topPosition) override;
    int StopSoundMem(int handle) override;
    int CheckSoundMem(int handle) override;
    int DeleteSoundMem(int handle) override;
    int InitSoundMem() override;
    int ChangeVolumeSoundMem(int volume, int handle) override;
    int SetLoopPosSoundMem(int loopTime, int handle) override;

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
    struct Image {
        std::shared_ptr<Texture> texture;  // shared by the cells of one LoadDivGraph
        int x = 0, y = 0, w = 0, h = 0;    // the image's rectangle in the texture
    };

    std::shared_ptr<Texture> LoadTexture(const char* path);
    // Sets the texture's blend, alpha and colour for a draw; false when nothing would show.
    bool PrepareTexture(SDL_Texture* texture, bool trans);
    void PrepareShape(unsigned int color);
    void UpdateScaling();
    void ToggleFullscreen();
    void TakeScreenshot(const std::string& path);
    void PumpEvents();
    void WaitWhilePaused();
    void ProbeVsync();
    void SetVsync(bool on);
    void ClearHeldInput();
    float PixelScale() const;

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    bool sdlUp_ = false;
    bool initFailed_ = false;
    bool closeRequested_ = false;
    bool closed_ = false;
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

    int blendMode_ = DX_BLENDMODE_NOBLEND;
    int blendParam_ = 255;
    std::array<int, 3> bright_{255, 255, 255};

    std::array<char, 256> keys_{};     // held now
    std::array<char, 256> pressed_{};  // went down since the last ProcessMessage
    bool scripted_ = false;
    int scriptedPad_ = 0;
    bool pauseWhenInactive_ = false;
    std::optional<bool> startFullscreen_;
    bool focused_ = true;
    bool minimized_ = false;
    int mouseX_ = 0, mouseY_ = 0, mouseButtons_ = 0, wheel_ = 0;

    HandleTable<Image> images_;
    sdl::TextRenderer text_;
    sdl::SoundSystem sound_;
    sdl::PadSet pads_;
};

}  // namespace platform
