// A backend with no window and no sound device: a null renderer and a silent mixer on a pass
// clock (one tick per ScreenFlip, 60 a second), deterministic and fast, for tests and demos.
// Input comes from outside, through the kit's script, before each pass.
#pragma once

#include <functional>

#include "platform/backend.h"
#include "platform/kit.h"

namespace platform {

class HeadlessBackend : public Backend {
public:
    static constexpr int kPassesPerSecond = 60;

    const char* Name() const override { return "headless"; }

    // --- Control from tests and the demo tool ---------------------------------------------
    // Called at the start of every ScreenFlip with the number of the pass that begins (1, 2, ...),
    // before anything else of that pass; the place to change keys or ask for a close.
    std::function<void(HeadlessBackend&, int pass)> onPass;
    // Scripted input, through the kit (see Kit::ScriptKey and its family).
    void SetKey(int code, bool held) { ActiveKit().ScriptKey(code, held); }
    void ReleaseAllKeys() { ActiveKit().ScriptReleaseAllKeys(); }
    void SetMouse(int x, int y, int buttons) { ActiveKit().ScriptMouse(x, y, buttons); }
    void AddWheel(int notches) { ActiveKit().ScriptWheel(notches); }
    void SetPad(int bits) { ActiveKit().ScriptPad(bits); }
    void RequestClose() { ActiveKit().ScriptClose(); }
    // Make the named loop call fail in the given pass (0: never).
    int failScreenFlipAtPass = 0;
    int failProcessMessageAtPass = 0;
    int failClearDrawScreenAtPass = 0;

    int Pass() const { return pass_; }

    // --- Backend ---------------------------------------------------------------------------
    int Open(const WindowSettings&) override { return 0; }
    void Close() override {}
    int Present() override;
    int PollEvents(std::vector<InputEvent>&) override { return pass_ == failProcessMessageAtPass ? -1 : 0; }
    int Clear(const RECT*) override { return pass_ == failClearDrawScreenAtPass ? -1 : 0; }

    int MakeImage(const std::vector<unsigned char>&, int, int) override { return ++made_; }
    void FreeImage(int) override {}
    int DrawImage(const ImageDraw&) override { return 0; }
    int DrawEllipse(int, int, int, int, unsigned int, bool, const DrawState&) override { return 0; }
    int DrawRect(int, int, int, int, unsigned int, bool, const DrawState&) override { return 0; }
    int DrawTextRun(int, int, unsigned int, std::string_view, const FontState&, const DrawState&) override { return 0; }

    int MakeSound(const std::string&, std::shared_ptr<const std::vector<unsigned char>>, double) override {
        return ++made_;
    }
    void FreeSound(int) override {}
    void SetSoundVolume(int, int) override {}
    // Every voice sounds, silently, until the kit stops it or its time is up.
    int StartVoice(int, bool) override { return ++made_; }
    void StopVoice(int) override {}
    bool VoiceActive(int) override { return true; }

    std::uint64_t Ticks() override { return static_cast<std::uint64_t>(pass_); }
    std::uint64_t TicksPerSecond() override { return kPassesPerSecond; }

private:
    int pass_ = 0;
    int made_ = 0;
};

}  // namespace platform
