// Game controllers on the real backend: SDL virtual pads plugged in and out while the backend
// runs, read as pad bits and counted by the input layer as the actions' joypad source.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "app/input.h"
#include "platform/backend.h"
#include "platform/dxlib.h"
#include "platform/sdl/sdl_backend.h"
#include "virtual_pad.h"

namespace {

using platform::SdlBackend;

using sdltest::VirtualPad;

class PadTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No window system and no sound needed. SDL drops pad presses while none of the program's
        // windows has the keyboard focus, and the dummy driver's window never gets it: the hint
        // lets them through.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        auto b = std::make_unique<SdlBackend>();
        b->SetFramePacing(false);
        backend_ = b.get();
        previous_ = platform::SetBackend(std::move(b));
        ASSERT_EQ(DxLib_Init(), 0) << SDL_GetError();
        ResetInputState();
    }
    void TearDown() override {
        pad_.reset();
        DxLib_End();
        platform::SetBackend(std::move(previous_));
        ResetInputState();
    }
    // One frame's worth of events, then the pad as the game reads it.
    int Frame() {
        ProcessMessage();
        return GetJoypadInputState(DX_INPUT_PAD1);
    }
    void Plug() {
        pad_ = std::make_unique<VirtualPad>();
        ASSERT_TRUE(pad_->Ok()) << SDL_GetError();
        Frame();
        ASSERT_EQ(backend_->Pads().Count(), 1);
    }

    SdlBackend* backend_ = nullptr;
    std::unique_ptr<platform::Backend> previous_;
    std::unique_ptr<VirtualPad> pad_;
};

TEST_F(PadTest, DpadStickAndSouthButtonGiveThePadBits) {
    Plug();
    EXPECT_EQ(Frame(), 0) << "a pad at rest";
    struct Case {
        const char* what;
        SDL_GameControllerButton button;  // SDL_CONTROLLER_BUTTON_INVALID: move the axis instead
        SDL_GameControllerAxis axis;
        int value;
        int bits;
    };
    constexpr auto kNoButton = SDL_CONTROLLER_BUTTON_INVALID;
    constexpr auto kNoAxis = SDL_CONTROLLER_AXIS_INVALID;
    const int dead = platform::sdl::PadSet::kStickDeadZone;
    const Case cases[] = {
        {"south button", SDL_CONTROLLER_BUTTON_A, kNoAxis, 0, PAD_INPUT_1},
        {"d-pad up", SDL_CONTROLLER_BUTTON_DPAD_UP, kNoAxis, 0, PAD_INPUT_UP},
        {"d-pad down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, kNoAxis, 0, PAD_INPUT_DOWN},
        {"east button", SDL_CONTROLLER_BUTTON_B, kNoAxis, 0, 0},
        {"d-pad left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, kNoAxis, 0, 0},
        {"start", SDL_CONTROLLER_BUTTON_START, kNoAxis, 0, 0},
        {"stick full up", kNoButton, SDL_CONTROLLER_AXIS_LEFTY, -32768, PAD_INPUT_UP},
        {"stick full down", kNoButton, SDL_CONTROLLER_AXIS_LEFTY, 32767, PAD_INPUT_DOWN},
        {"stick up past the dead zone", kNoButton, SDL_CONTROLLER_AXIS_LEFTY, -dead - 1, PAD_INPUT_UP},
        {"stick up at the dead zone", kNoButton, SDL_CONTROLLER_AXIS_LEFTY, -dead, 0},
        {"stick down at the dead zone", kNoButton, SDL_CONTROLLER_AXIS_LEFTY, dead, 0},
        {"stick down past the dead zone", kNoButton, SDL_CONTROLLER_AXIS_LEFTY, dead + 1, PAD_INPUT_DOWN},
        {"stick sideways", kNoButton, SDL_CONTROLLER_AXIS_LEFTX, -32768, 0},
        {"right stick up", kNoButton, SDL_CONTROLLER_AXIS_RIGHTY, -32768, 0},
    };
    for (const Case& c : cases) {
        if (c.button != kNoButton) pad_->Button(c.button, true);
        else pad_->Axis(c.axis, c.value);
        EXPECT_EQ(Frame(), c.bits) << c.what;
        if (c.button != kNoButton) pad_->Button(c.button, false);
        else pad_->Axis(c.axis, 0);
        EXPECT_EQ(Frame(), 0) << c.what << ", released";
    }
    pad_->Button(SDL_CONTROLLER_BUTTON_A, true);
    pad_->Button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, true);
    EXPECT_EQ(Frame(), PAD_INPUT_1 | PAD_INPUT_DOWN) << "together";
}

TEST_F(PadTest, PadsComeAndGoWhileTheGameRuns) {
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(backend_->Pads().Count(), 0);
    Plug();
    pad_->Button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(Frame(), PAD_INPUT_1);

    // Unplugged with the button held: nothing stays held.
    pad_->Unplug();
    EXPECT_EQ(Frame(), 0);
    EXPECT_EQ(backend_->Pads().Count(), 0);

    // A second pad, then the first again: both count.
    Plug();
    VirtualPad second;
    ASSERT_TRUE(second.Ok());
    Frame();
    EXPECT_EQ(backend_->Pads().Count(), 2);
    second.Button(SDL_CONTROLLER_BUTTON_DPAD_UP, true);
    pad_->Button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(Frame(), PAD_INPUT_UP | PAD_INPUT_1);
    second.Unplug();
    EXPECT_EQ(Frame(), PAD_INPUT_1);
    EXPECT_EQ(backend_->Pads().Count(), 1);
}

TEST_F(PadTest, APadPluggedInBeforeStartIsFound) {
    DxLib_End();
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");  // SDL_Quit cleared it
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
    pad_ = std::make_unique<VirtualPad>();
    ASSERT_TRUE(pad_->Ok());
    pad_->Button(SDL_CONTROLLER_BUTTON_A, true);
    auto restarted = std::make_unique<SdlBackend>();
    backend_ = restarted.get();
    platform::SetBackend(std::move(restarted));
    ASSERT_EQ(DxLib_Init(), 0);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);  // the backend holds its own reference now
    EXPECT_EQ(Frame(), PAD_INPUT_1);
    EXPECT_EQ(backend_->Pads().Count(), 1);
}

TEST_F(PadTest, TheSouthButtonIsDecideInTheFrameLoop) {
    Plug();
    std::vector<int> decide, up;
    auto step = [&] {
        ProcessMessage();
        UpdateKeyFrames();
        UpdateActionFrames();
        decide.push_back(DecideFrames);
        up.push_back(UpFrames);
    };
    pad_->Button(SDL_CONTROLLER_BUTTON_A, true);
    step();
    step();
    pad_->Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
    step();
    pad_->Button(SDL_CONTROLLER_BUTTON_A, false);
    step();
    pad_->Button(SDL_CONTROLLER_BUTTON_A, true);
    step();
    EXPECT_EQ(decide, (std::vector<int>{1, 2, 3, 0, 1}));
    EXPECT_EQ(up, (std::vector<int>{0, 0, 1, 2, 3}));

    // A scripted keyboard (the demo tool's) drives the game alone: the pad no longer counts.
    backend_->SetKey(KEY_INPUT_Z, false);
    step();
    EXPECT_EQ(decide.back(), 0);
    EXPECT_EQ(up.back(), 0);
}

}  // namespace
