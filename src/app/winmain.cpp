#include "app/winmain.h"

#include "app/input.h"
#include "game/party.h"
#include "platform/dxlib.h"
#include "scene/scene_mgr.h"

namespace {

// "HGP行書体" in Shift-JIS: the game's strings are Shift-JIS bytes end to end.
constexpr const char* kDefaultFont = "HGP\x8d\x73\x8f\x91\x91\xcc";

// Steps 1 to 3 and 5 of a pass: each must succeed for the pass to go on.
bool BeginPass() {
    if (ScreenFlip() != 0) return false;
    if (ProcessMessage() != 0) return false;
    if (ClearDrawScreen(nullptr) != 0) return false;
    UpdateKeyFrames();
    return UpdateMouse() == 0;
}

}  // namespace

int WinMain(void*, void*, char*, int) {
    SetMainWindowText("");
    SetGraphMode(640, 480, 16, 60);
    ChangeWindowMode(1);
    DxLib_Init();
    SetDrawScreen(DX_SCREEN_BACK);
    ChangeFontType(DX_FONTTYPE_ANTIALIASING);
    ChangeFont(kDefaultFont, -1);
    SetFontSize(20);

    InitParty();

    SceneMgr sceneMgr;
    sceneMgr.Initialize();

    while (BeginPass()) {
        UpdateActionFrames();
        sceneMgr.Update();
        sceneMgr.Draw();
    }

    DxLib_End();
    return 0;
}

void ResetGameState() {
    ResetInputState();
    ResetPartyState();
}
