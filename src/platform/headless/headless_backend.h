// A backend with no window and no sound device: deterministic and fast, for tests and demos.
// Time advances by one pass per ScreenFlip (1/60 s); input is set from outside before each pass.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/backend.h"
#include "platform/common/handle_table.h"

namespace platform {

class HeadlessBackend : public Backend {
public:
    static constexpr int kPassesPerSecond = 60;

    const char* Name() const override { return "headless"; }

    // --- Control from tests and the demo tool ---------------------------------------------
    // Called at the start of every ScreenFlip with the number of the pass that begins (1, 2, ...),
    // before anything else of that pass; the place to change keys or ask for a close.
    std::function<void(HeadlessBackend&, int pass)> onPass;
    void SetKey(int code, bool held);
    void ReleaseAllKeys() { keys_.fill(0); }
    bool KeyHeld(int code) const { return code >= 0 && code < 256 && keys_[static_cast<std::size_t>(code)] != 0; }
    void SetMouse(int x, int y, int buttons) { mouseX_ = x; mouseY_ = y; mouseButtons_ = buttons; }
    void AddWheel(int notches) { wheel_ += notches; }
    // Pad buttons held from now on (PAD_INPUT_* bits), for PadButtons and GetJoypadInputState.
    void SetPad(int bits) { padBits_ = bits; }
    // From now on ProcessMessage reports the window closed.
    void RequestClose() { closeRequested_ = true; }
    // Make the named loop call fail in the given pass (0: never).
    int failScreenFlipAtPass = 0;
    int failProcessMessageAtPass = 0;
    int failClearDrawScreenAtPass = 0;

    int Pass() const { return pass_; }
    std::size_t LiveImages() const { return images_.Size(); }
    std::size_t LiveSounds() const { return sounds_.Size(); }
    // Whether a sound handle is playing now (false for an invalid one).
    bool SoundPlaying(int handle) const;
    int BlendMode() const { return blendMode_; }
    std::array<int, 3> Bright() const { return bright_; }
    const std::string& WindowText() const { return windowText_; }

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
    int PadButtons() override { return padBits_; }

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
    struct Image {
        int width = 0;
        int height = 0;
    };
    struct Sound {
        long long lengthPasses = 0;
        bool playing = false;
        bool looping = false;
        long long startPass = 0;
        int volume = 255;
    };

    std::array<char, 256> keys_{};
    int mouseX_ = 0, mouseY_ = 0, mouseButtons_ = 0, wheel_ = 0, padBits_ = 0;
    bool closeRequested_ = false;
    int pass_ = 0;
    int blendMode_ = DX_BLENDMODE_NOBLEND;
    std::array<int, 3> bright_{255, 255, 255};
    std::string windowText_;
    HandleTable<Image> images_;
    HandleTable<Sound> sounds_;
};

}  // namespace platform
