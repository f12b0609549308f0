// Keyboard and window events of the real backend: the key table, focus loss, Alt+Enter, short taps.
#include <SDL.h>

#include "platform/sdl/keymap.h"
#include "sdl_test_support.h"

namespace sdltest {
namespace {

using platform::sdl::KitKeyFromKey;
using platform::sdl::KitKeyFromScancode;

// Scancodes are physical key positions. Unknown, negative and out-of-range values all give -1
// instead of indexing past the table.
TEST(KeyMap, ScancodesGiveTheKitsKeyCodes) {
    const std::pair<SDL_Scancode, int> cases[] = {
        {SDL_SCANCODE_UP, KEY_INPUT_UP},
        {SDL_SCANCODE_DOWN, KEY_INPUT_DOWN},
        {SDL_SCANCODE_LEFT, KEY_INPUT_LEFT},
        {SDL_SCANCODE_RIGHT, KEY_INPUT_RIGHT},
        {SDL_SCANCODE_Z, KEY_INPUT_Z},
        {SDL_SCANCODE_SPACE, KEY_INPUT_SPACE},
        {SDL_SCANCODE_A, KEY_INPUT_A},
        {SDL_SCANCODE_Q, KEY_INPUT_Q},
        {SDL_SCANCODE_M, KEY_INPUT_M},
        {SDL_SCANCODE_X, KEY_INPUT_X},
        {SDL_SCANCODE_1, KEY_INPUT_1},
        {SDL_SCANCODE_0, KEY_INPUT_0},
        {SDL_SCANCODE_9, KEY_INPUT_9},
        {SDL_SCANCODE_RETURN, KEY_INPUT_RETURN},
        {SDL_SCANCODE_ESCAPE, KEY_INPUT_ESCAPE},
        {SDL_SCANCODE_KP_ENTER, KEY_INPUT_NUMPADENTER},
        {SDL_SCANCODE_RCTRL, KEY_INPUT_RCONTROL},
        {SDL_SCANCODE_F12, KEY_INPUT_F12},
        {SDL_SCANCODE_KP_0, KEY_INPUT_NUMPAD0},
        {SDL_SCANCODE_DELETE, KEY_INPUT_DELETE},
    };
    for (auto [sc, code] : cases) EXPECT_EQ(KitKeyFromScancode(sc), code) << SDL_GetScancodeName(sc);
    EXPECT_EQ(KitKeyFromScancode(SDL_SCANCODE_UNKNOWN), -1);
    EXPECT_EQ(KitKeyFromScancode(-5), -1);
    EXPECT_EQ(KitKeyFromScancode(SDL_NUM_SCANCODES), -1);
}

TEST(KeyMap, EveryNamedKeyIsReachableAndNoTwoKeysCollide) {
    // Every key code the API names comes from some scancode, and different positions do not
    // share a code (except the two backslash positions, which are one key on any keyboard).
    std::map<int, int> byCode;
    // This walks every scancode and records each code's last scancode in byCode.
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
        const int code = KitKeyFromScancode(sc);
        if (code < 0) continue;
        // Codes must fit the 256-entry array that GetHitKeyStateAll fills, as read by Held.
        EXPECT_LT(code, 256);
        // The exemption depends on order. SDL_SCANCODE_BACKSLASH comes before
        // SDL_SCANCODE_NONUSHASH, so only the later of the two may reuse a code.
        if (sc != SDL_SCANCODE_NONUSHASH) {
            EXPECT_EQ(byCode.count(code), 0u) << "code " << code;
        }
        byCode[code] = sc;
    }
    // The Japanese layout's own keys, told apart by their symbols.
    for (auto [sc, sym] : {std::pair{SDL_SCANCODE_LEFTBRACKET, SDLK_AT},
                           {SDL_SCANCODE_APOSTROPHE, SDLK_COLON},
                           {SDL_SCANCODE_EQUALS, SDLK_CARET}})
        byCode[KitKeyFromKey(sc, sym)] = sc;
    EXPECT_EQ(KitKeyFromKey(SDL_SCANCODE_LEFTBRACKET, SDLK_AT), KEY_INPUT_AT);
    EXPECT_EQ(KitKeyFromKey(SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET), KEY_INPUT_LBRACKET);
    // A Z position that produces a y symbol, as on a German layout, is still KEY_INPUT_Z.
    EXPECT_EQ(KitKeyFromKey(SDL_SCANCODE_Z, SDLK_y), KEY_INPUT_Z) << "positions, not letters";
    // Each code named in kKeyNames must come from some scancode or from one of the symbol-resolved
    // keys above.
    for (int i = 0; i < kKeyNameCount; ++i) EXPECT_EQ(byCode.count(kKeyNames[i].code), 1u) << kKeyNames[i].name;
}

// Events reach the kit at the next ProcessMessage, as the window's own do.
class InputTest : public WindowTest {
protected:
    // The event goes straight to HandleEvent, bypassing SDL's queue. It has no effect on Held
    // until the next ProcessMessage.
    void Key(SDL_EventType type, SDL_Scancode sc, Uint16 mod = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(backend_->Window());
        e.key.keysym.scancode = sc;
        e.key.keysym.mod = mod;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        backend_->HandleEvent(e);
    }
    // Held takes a fresh 256-entry snapshot each time and tests one code.
    bool Held(int code) {
        char keys[256] = {};
        GetHitKeyStateAll(keys);
        return keys[code] != 0;
    }
};

TEST_F(InputTest, KeysAreReleasedWhenTheWindowLosesFocus) {
    Key(SDL_KEYDOWN, SDL_SCANCODE_Z);
    Key(SDL_KEYDOWN, SDL_SCANCODE_UP);
    ProcessMessage();
    EXPECT_TRUE(Held(KEY_INPUT_Z));
    EXPECT_TRUE(Held(KEY_INPUT_UP));
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    // The focus event is left with a zero windowID and is still honoured.
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    backend_->HandleEvent(e);
    ProcessMessage();
    EXPECT_FALSE(Held(KEY_INPUT_Z));
    EXPECT_FALSE(Held(KEY_INPUT_UP));
}

TEST_F(InputTest, ATapBetweenTwoPassesIsSeenForOnePass) {
    ProcessMessage();
    Key(SDL_KEYDOWN, SDL_SCANCODE_SPACE);
    Key(SDL_KEYUP, SDL_SCANCODE_SPACE);
    // A press and release between two passes is latched, so it shows as held for this pass and is
    // gone at the next.
    ProcessMessage();
    EXPECT_TRUE(Held(KEY_INPUT_SPACE));
    ProcessMessage();
    EXPECT_FALSE(Held(KEY_INPUT_SPACE));
}

TEST_F(InputTest, AltEnterAndF11ToggleFullscreenAndNeverReachTheKeys) {
    ASSERT_FALSE(backend_->Fullscreen());
    Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT);
    ProcessMessage();
    EXPECT_FALSE(Held(KEY_INPUT_RETURN));
    EXPECT_TRUE(backend_->Fullscreen());
    // Enter is released with Alt still down, so the key-up that follows the toggle does not
    // register either.
    Key(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT);
    Key(SDL_KEYDOWN, SDL_SCANCODE_F11);
    ProcessMessage();
    EXPECT_FALSE(backend_->Fullscreen());
    EXPECT_FALSE(Held(KEY_INPUT_F11)) << "F11 belongs to the window";
    Key(SDL_KEYUP, SDL_SCANCODE_F11);
    ProcessMessage();
    EXPECT_FALSE(Held(KEY_INPUT_F11));
    // Without a modifier the same Enter reaches the key state.
    Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN);
    ProcessMessage();
    EXPECT_TRUE(Held(KEY_INPUT_RETURN)) << "a plain Enter is a key";
}

TEST_F(InputTest, ScriptedKeysReplaceTheKeyboard) {
    platform::ActiveKit().ScriptKey(KEY_INPUT_DOWN, true);
    Key(SDL_KEYDOWN, SDL_SCANCODE_Z);
    ProcessMessage();
    EXPECT_TRUE(Held(KEY_INPUT_DOWN));
    EXPECT_FALSE(Held(KEY_INPUT_Z));
    // Releasing scripted keys takes effect at once, without a ProcessMessage, as the next check
    // shows.
    platform::ActiveKit().ScriptReleaseAllKeys();
    EXPECT_FALSE(Held(KEY_INPUT_DOWN));
}

TEST_F(InputTest, ClosingTheWindowEndsTheLoop) {
    EXPECT_EQ(ProcessMessage(), 0);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(backend_->Window());
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&e);
    EXPECT_EQ(ProcessMessage(), -1);
    // Once the window is closed, ProcessMessage keeps returning -1 on every later call.
    EXPECT_EQ(ProcessMessage(), -1);
}

TEST_F(InputTest, MouseButtonsAndWheelNotches) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    backend_->HandleEvent(e);
    // The event is cleared before reuse, so no button fields carry into the wheel event.
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = 2;
    backend_->HandleEvent(e);
    backend_->HandleEvent(e);
    ProcessMessage();
    EXPECT_EQ(GetMouseInput(), MOUSE_INPUT_RIGHT);
    // Two wheel events of 2 each add up to 4. FALSE reads without clearing, and TRUE reads and
    // clears, so the second TRUE call gives 0.
    EXPECT_EQ(GetMouseWheelRotVol(FALSE), 4);
    EXPECT_EQ(GetMouseWheelRotVol(TRUE), 4);
    EXPECT_EQ(GetMouseWheelRotVol(TRUE), 0);
}

TEST(NoDisplay, OffscreenAndDummyDriversOnlyWhenAskedFor) {
    struct Case {
        const char* current;
        const char* requested;
        bool allowed;
    };
    // Ordinary drivers pass whatever is requested. Offscreen and dummy pass only when the request
    // names them: case-insensitively, as a whole name, and within a comma list with spaces. An
    // empty request or a null current driver is refused.
    const Case cases[] = {
        {"x11", nullptr, true},        {"wayland", "x11", true},
        {"offscreen", nullptr, false}, {"dummy", nullptr, false},
        {"offscreen", "x11", false},   {"offscreen", "offscreen", true},
        {"dummy", "DUMMY", true},      {"offscreen", "wayland, offscreen", true},
        {"dummy", "dummyx", false},    {"dummy", "", false},
        {nullptr, nullptr, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::sdl::VideoDriverAllowed(c.current, c.requested), c.allowed)
            << (c.current ? c.current : "null") << " / " << (c.requested ? c.requested : "unset");
}

TEST(NoDisplay, InitFailsWithOneLineAndTheLoopEnds) {
    const char* old = getenv("DISPLAY");
    // The value is copied because a later setenv can change the string that getenv pointed to.
    const std::string saved = old != nullptr ? old : "";
    // An unused display plus a forced x11 driver make initialisation fail.
    setenv("DISPLAY", ":9999", 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    auto owned = std::make_unique<platform::SdlBackend>();
    // SetBackend takes ownership, so a reference is kept to query InitFailed afterwards.
    platform::SdlBackend& b = *owned;
    platform::SetBackend(std::move(owned));
    testing::internal::CaptureStderr();
    EXPECT_EQ(DxLib_Init(), -1);
    const std::string err = testing::internal::GetCapturedStderr();
    if (old != nullptr) setenv("DISPLAY", saved.c_str(), 1);
    EXPECT_TRUE(b.InitFailed());
    // The failure must be reported as exactly one stderr line carrying the prefix checked below.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("laneguard:"), std::string::npos) << err;
    // After a failed init the loop ends at once, loads fail, and DxLib_End still returns 0.
    EXPECT_EQ(ProcessMessage(), -1);
    EXPECT_EQ(LoadGraph("anything.png"), -1);
    EXPECT_EQ(DxLib_End(), 0);
    platform::SetBackend(nullptr);
}

}  // namespace
}  // namespace sdltest
