#include "scenes/s_start.h"

#include "app/input.h"
#include "game/party.h"
#include "game/party_display.h"
#include "game/text_table.h"
#include "platform/dxlib.h"

namespace {

// Frames of the leave wait before the battle is asked for: it is asked for in the 32nd frame.
constexpr std::int32_t kLeaveAfter = 30;

}  // namespace

void S_Start::Initialize() {
    ShuffleParty();
    LoadPartyImages();

    cityImage = LoadGraph("pic/city.png", FALSE);
    windowImage = LoadGraph("pic/window0.png", FALSE);
    heroImage = LoadGraph("pic/chara/yusha000.png", FALSE);
    logoImage = LoadGraph("pic/Titlelogo.png", FALSE);

    titleMusic = LoadSoundMem("sound/netoge1 title.ogg", 3, -1);
    narrationMusic = LoadSoundMem("sound/netoge2 katari.ogg", 3, -1);
    characterMusic = LoadSoundMem("sound/netoge3 chara.ogg", 3, -1);

    onTitle = true;
    page = 0;

    // Row p of the file is page p; a missing file or cell leaves that line empty.
    TextTable table;
    table.Load("text/Opening.csv");
    for (std::int32_t p = 0; p < kPages; ++p)
        for (std::int32_t k = 0; k < kLinesPerPage; ++k) lines[kLinesPerPage * p + k] = table.Cell(p, k);

    PlaySoundMem(titleMusic, DX_PLAYTYPE_LOOP, TRUE);
}

void S_Start::Finalize() { InitSoundMem(); }

void S_Start::Update() {
    if (onTitle) {
        // The press that leaves the title turns no page.
        if (DecideFrames == 1) {
            onTitle = false;
            StopSoundMem(titleMusic);
            PlaySoundMem(narrationMusic, DX_PLAYTYPE_BACK, TRUE);
        }
        return;
    }

    if (DecideFrames == 1) {
        page += 1;
        if (page == 2) {
            StopSoundMem(narrationMusic);
            PlaySoundMem(characterMusic, DX_PLAYTYPE_LOOP, TRUE);
        }
        if (page >= kPages) StopSoundMem(characterMusic);
    }
    if (page >= kPages) {
        if (leaveFrames > kLeaveAfter) sceneChanger->ChangeScene(SceneId::Game);
        leaveFrames += 1;
    }
}

void S_Start::Draw() {
    if (onTitle) {
        // "スタート画面" in Shift-JIS, drawn as the format itself; the opaque logo then covers it.
        DrawFormatString(0, 0, GetColor(255, 255, 255), "\x83\x58\x83\x5e\x81\x5b\x83\x67\x89\xe6\x96\xca");
        DrawGraph(0, 0, logoImage, FALSE);
        return;
    }

    DrawGraph(0, 0, cityImage, FALSE);
    DrawRotaGraph(540, 360, 0.5, 0.0, heroImage, TRUE, TRUE);
    switch (page) {
        case 2: DrawLineupFocus(0); break;  // the priest
        case 3: DrawLineupFocus(1); break;  // the archer
        case 4: DrawLineupFocus(2); break;  // the mage
        default: DrawLineupDimmed(); break;
    }
    DrawGraph(10, 10, windowImage, TRUE);

    if (page < kPages) {
        const unsigned int white = GetColor(255, 255, 255);
        for (std::int32_t k = 0; k < kLinesPerPage; ++k)
            DrawFormatString(30, 28 + 45 * k, white, "%s", lines[kLinesPerPage * page + k].c_str());
    }
}
