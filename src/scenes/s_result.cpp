#include "scenes/s_result.h"

#include "app/input.h"
#include "game/party.h"
#include "game/text_table.h"
#include "platform/dxlib.h"

namespace {

// Frames of the closing wait before the title is asked for: it is asked for in the 122nd frame.
constexpr std::int32_t kLeaveAfter = 120;

struct Ending {
    const char* picture;  // nullptr: no picture
    const char* music;
    std::int32_t column;  // of "text/Ending.csv"
    std::int32_t pictureX;
    double pictureScale;
};

// Endings 0, 1 and 2 belong to the surviving persona; the last one to nobody surviving.
constexpr Ending kEndings[] = {
    {"pic/ending/bijo.png", "music/netoge5 true end.ogg", 0, 340, 0.45},
    {"pic/ending/otaku.png", "music/netoge6 otaku end.ogg", 1, 320, 0.5},
    {"pic/ending/ossan.png", "music/netoge7 nekama end.ogg", 2, 320, 0.5},
    {nullptr, "music/netoge8 hitori end.ogg", 3, 0, 0.0},
};

// EndingKind -1 (and any value that is not a persona) is the ending in which nobody survived.
const Ending& CurrentEnding() { return EndingKind >= 0 && EndingKind <= 2 ? kEndings[EndingKind] : kEndings[3]; }

// What lies under the text window on one page.
struct Background {
    bool city;
    std::int32_t bright;  // of the city
    bool picture;         // the ending picture over the city
};
constexpr Background None{false, 255, false};
constexpr Background City{true, 255, false};
constexpr Background Picture{true, 255, true};
constexpr Background Dark220{true, 220, false};
constexpr Background Dark170{true, 170, false};

// [ending][page] for pages 0..4; page 5 and beyond show nothing under the window.
constexpr Background kBackgrounds[4][5] = {
    {City, Picture, Picture, Picture, Picture},
    {None, Picture, Picture, Picture, City},
    {None, City, Picture, Picture, None},
    {None, Dark220, Dark170, Dark170, Dark170},
};

}  // namespace

void S_Result::Initialize() {
    page = 0;
    cityImage = LoadGraph("pic/city.png", FALSE);
    windowImage = LoadGraph("pic/window1.png", FALSE);

    const Ending& ending = CurrentEnding();
    if (ending.picture != nullptr) endingImage = LoadGraph(ending.picture, FALSE);
    endingMusic = LoadSoundMem(ending.music, 3, -1);

    // Row i, column k is line i of ending k; a missing file or cell leaves that line empty.
    TextTable table;
    table.Load("text/Ending.csv");
    for (std::int32_t i = 0; i < kLines; ++i) lines[i] = table.Cell(i, ending.column);

    PlaySoundMem(endingMusic, DX_PLAYTYPE_BACK, TRUE);
}

void S_Result::Finalize() {
    StopSoundMem(endingMusic);
    InitSoundMem();
    InitGraph();
    // The party's tables must hold live handles again before the next game copies them.
    LoadPartyImages();
}

void S_Result::Update() {
    if (DecideFrames == 1) page += 1;
    if (page >= kPages) {
        if (leaveFrames > kLeaveAfter) sceneChanger->ChangeScene(SceneId::Start);
        leaveFrames += 1;
    }
}

void S_Result::Draw() {
    const Ending& ending = CurrentEnding();
    if (page < kPages - 1) {
        const Background& bg = kBackgrounds[ending.column][page];
        if (bg.city) {
            if (bg.bright != 255) SetDrawBright(bg.bright, bg.bright, bg.bright);
            DrawGraph(0, 0, cityImage, FALSE);
            if (bg.bright != 255) SetDrawBright(255, 255, 255);
        }
        if (bg.picture) DrawRotaGraph(ending.pictureX, 300, ending.pictureScale, 0.0, endingImage, TRUE, FALSE);
    }

    DrawGraph(10, 300, windowImage, TRUE);

    if (page < kPages - 1) {
        const unsigned int black = GetColor(0, 0, 0);
        for (std::int32_t k = 0; k < 3; ++k)
            DrawFormatString(35, 325 + 40 * k, black, "%s", lines[3 * page + k].c_str());
    } else if (page == kPages - 1) {
        DrawFormatString(35, 370, GetColor(0, 0, 0), "%s", lines[kLines - 1].c_str());
    }
}
