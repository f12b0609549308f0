// laneguard --record: a game played on the real backend, driven by SDL events as a player makes
// them (keys, a game controller, the window losing and regaining the focus), recorded as an input
// script, then replayed by the demo tool: both runs make the same calls, line for line.
#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/winmain.h"
#include "demo_run.h"
#include "demo_script.h"
#include "ogg_writer.h"
#include "platform/backend.h"
#include "platform/backend_select.h"
#include "platform/input_log.h"
#include "platform/recorder.h"
#include "platform/sdl/sdl_backend.h"
#include "process.h"
#include "support/fake_data.h"
#include "virtual_pad.h"

namespace {

namespace fs = std::filesystem;

using sdltest::VirtualPad;

void PushKey(SDL_Window* window, SDL_Scancode sc, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = sc;
    e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
    SDL_PushEvent(&e);
}

void PushWindowEvent(SDL_Window* window, SDL_WindowEventID what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window);
    e.window.event = static_cast<Uint8>(what);
    SDL_PushEvent(&e);
}

class Record : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        // The dummy driver's window never has the focus: let the controller through anyway.
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        dir_ = testsupport::MakeTempDir("record");
        testsupport::MakeFakeDataDir(dir_ + "/data");
        for (const auto& entry : fs::recursive_directory_iterator(dir_ + "/data"))
            if (entry.path().extension() == ".ogg") {
                ASSERT_TRUE(sdltest::WriteToneOgg(entry.path().string(), 0.3));
            }
        start_ = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(start_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string dir_;
    fs::path start_;
};

TEST_F(Record, APlayedGameReplaysToTheSameTrace) {
    const std::string scriptPath = dir_ + "/played.txt";
    std::FILE* out = std::fopen(scriptPath.c_str(), "wb");
    ASSERT_NE(out, nullptr);

    // The game as laneguard plays it: a seed from the system, the backend that pauses.
    fs::current_path(dir_ + "/data");
    platform::ResetSharedState();
    ResetGameState();
    const unsigned long long seed = platform::EntropySeed();
    platform::SeedRandom(seed);
    platform::InputLog log(out, seed);
    platform::SetInputLog(&log);
    platform::Recorder played;
    platform::SetRecorder(&played);

    auto owned = platform::CreatePlayBackend();
    auto* backend = dynamic_cast<platform::SdlBackend*>(owned.get());
    ASSERT_NE(backend, nullptr);
    backend->SetFramePacing(false);
    std::unique_ptr<VirtualPad> pad;
    int pausedAt = 0;
    int pausedPolls = 0;
    bool soundHeld = false;
    backend->onPass = [&](platform::SdlBackend& b, int pass) {
        SDL_Window* w = b.Window();
        if (pass == 2) pad = std::make_unique<VirtualPad>();
        switch (pass) {
            case 10: PushKey(w, SDL_SCANCODE_Z, true); break;  // leave the title
            case 12: PushKey(w, SDL_SCANCODE_Z, false); break;
            case 20: pad->Button(SDL_CONTROLLER_BUTTON_A, true); break;  // a page on the pad
            case 23: pad->Button(SDL_CONTROLLER_BUTTON_A, false); break;
            case 30:  // a tap between two passes
                PushKey(w, SDL_SCANCODE_SPACE, true);
                PushKey(w, SDL_SCANCODE_SPACE, false);
                break;
            case 40:
                PushKey(w, SDL_SCANCODE_DOWN, true);
                pad->Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
                break;
            case 45:
                // The player turns to another window with Down and the pad still held.
                PushWindowEvent(w, SDL_WINDOWEVENT_FOCUS_LOST);
                pausedAt = pass;
                break;
            case 50: pad->Button(SDL_CONTROLLER_BUTTON_DPAD_UP, false); break;
            case 55: PushKey(w, SDL_SCANCODE_Z, true); break;
            case 56: PushKey(w, SDL_SCANCODE_Z, false); break;
            case 70: {
                SDL_Event quit{};
                quit.type = SDL_QUIT;
                SDL_PushEvent(&quit);
                break;
            }
            default: break;
        }
    };
    backend->whilePaused = [&](platform::SdlBackend& b) {
        EXPECT_EQ(b.Pass(), pausedAt) << "no pass runs while paused";
        soundHeld = b.Mixer().Paused();
        if (++pausedPolls == 2) PushWindowEvent(b.Window(), SDL_WINDOWEVENT_FOCUS_GAINED);
    };
    platform::SetBackend(std::move(owned));
    ASSERT_GE(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0);
    char noCommandLine[] = "";
    EXPECT_EQ(WinMain(nullptr, nullptr, noCommandLine, 1), 0);
    EXPECT_FALSE(platform::ActiveBackend().InitFailed());
    pad.reset();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    platform::SetBackend(nullptr);
    platform::SetRecorder(nullptr);
    platform::SetInputLog(nullptr);
    EXPECT_TRUE(log.Finish());
    ASSERT_EQ(std::fclose(out), 0);
    fs::current_path(start_);
    EXPECT_EQ(pausedPolls, 2) << "the game waited while the window was not active";
    EXPECT_TRUE(soundHeld) << "the sound paused with the game";

    // The script: the seed, keys and pad buttons with their passes, the close.
    std::string text;
    {
        std::FILE* in = std::fopen(scriptPath.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        char buf[4096];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, in)) > 0;) text.append(buf, n);
        std::fclose(in);
    }
    for (const char* line : {"10 down Z", "12 up Z", "20 down PAD_1", "23 up PAD_1", "30 down SPACE", "31 up SPACE",
                             "40 down DOWN", "40 down PAD_UP", "45 up DOWN", "50 up PAD_UP", "70 close"})
        EXPECT_NE(text.find(std::string("\n") + line + "\n"), std::string::npos) << line << " in\n" << text;
    std::vector<demo::Event> events;
    std::string error;
    std::optional<unsigned long long> scriptSeed;
    ASSERT_TRUE(demo::ParseScript(text, "played.txt", &events, &error, &scriptSeed)) << error;
    ASSERT_TRUE(scriptSeed.has_value());
    EXPECT_EQ(*scriptSeed, seed);

    // Replayed by the demo tool on the headless backend, in a process of its own as a player
    // would run it; the seed comes from the script.
    const auto replay = demotest::RunDemo({"--data", "data", "--input", "played.txt", "--trace", "replayed.txt"}, dir_);
    ASSERT_EQ(replay.status, 0) << replay.err;
    const auto replayed = demotest::SplitLines(demotest::ReadFile(dir_ + "/replayed.txt"));

    const auto& original = played.Lines();
    ASSERT_FALSE(original.empty());
    bool readPad = false;
    for (const auto& line : original)
        readPad = readPad || line.find(" GetJoypadInputState(1) -> 16") != std::string::npos;
    EXPECT_TRUE(readPad) << "the pad went through the kit's joypad read";
    ASSERT_EQ(original.size(), replayed.size());
    for (std::size_t i = 0; i < original.size(); ++i) ASSERT_EQ(original[i], replayed[i]) << "call " << i;
}

}  // namespace
