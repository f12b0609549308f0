#include "game/party.h"

#include <utility>

#include "platform/dxlib.h"

PartyMember Party[3];
std::int32_t KindImages[3][3];
std::int32_t BalloonSets[3][5];
std::int32_t EndingKind;
std::vector<std::int32_t> BgmList;
std::vector<std::int32_t> SeList;

namespace {

const char* const kKindImageFiles[3][3] = {
    {"pic/chara/priest000.png", "pic/chara/priest001.png", "pic/chara/priest002.png"},
    {"pic/chara/archer000.png", "pic/chara/archer001.png", "pic/chara/archer002.png"},
    {"pic/chara/mage000.png", "pic/chara/mage001.png", "pic/chara/mage002.png"},
};

}  // namespace

void InitParty() {
    EndingKind = -1;
    LoadPartyImages();
    ShuffleParty();
}

void LoadPartyImages() {
    for (int kind = 0; kind < 3; ++kind)
        for (int pose = 0; pose < 3; ++pose) KindImages[kind][pose] = LoadGraph(kKindImageFiles[kind][pose], FALSE);

    // The balloon sheet: 3 columns (persona p in column 2 - p) by 5 rows (slot s in row 4 - s).
    int cells[15];
    LoadDivGraph("pic/serihu.png", 15, 3, 5, 250, 50, cells, FALSE);
    for (int p = 0; p < 3; ++p)
        for (int s = 0; s < 5; ++s) BalloonSets[p][s] = cells[(4 - s) * 3 + (2 - p)];
    std::swap(BalloonSets[0][2], BalloonSets[0][3]);
}

void ShuffleParty() {
    for (int i = 0; i < 3; ++i) {
        PartyMember& m = Party[i];
        m.hits = 0;
        m.pose = PoseStanding;
        m.poseTimer = -1;
        m.balloon = -1;
        m.frameCount = 0;
        m.lane = i;
        m.persona = i;
        m.kind = i;
    }
    for (int i = 2; i >= 1; --i) {
        const int a = GetRand(i);
        std::swap(Party[i].persona, Party[a].persona);
        const int b = GetRand(i);
        std::swap(Party[i].kind, Party[b].kind);
    }
    for (PartyMember& m : Party) {
        for (int k = 0; k < 3; ++k) m.poseImages[k] = KindImages[m.kind][k];
        for (int s = 0; s < 5; ++s) m.balloonImages[s] = BalloonSets[m.persona][s];
    }
}

void StepPoseTimer(PartyMember& member) {
    if (member.poseTimer == -1 || member.poseTimer == -2) return;
    if (member.poseTimer < PoseTimerEnd) {
        ++member.poseTimer;
        return;
    }
    member.poseTimer = -1;
    member.pose = PoseStanding;
    member.balloon = -1;
}

std::int32_t EndingKindRule() {
    std::int32_t result = -1;
    for (const PartyMember& m : Party)
        if (m.hits < FallenHits && m.persona > result) result = m.persona;
    return result;
}

void LoadBattleBgm() {
    const int h = LoadSoundMem("sound/netoge4.ogg", 3, -1);
    BgmList.push_back(h);
    ChangeVolumeSoundMem(255, h);
    SetLoopPosSoundMem(-1, h);
}

void LoadSe(const char* path) {
    const int h = LoadSoundMem(path, 3, -1);
    SeList.push_back(h);
    ChangeVolumeSoundMem(255, h);
}

void ResetPartyState() {
    for (PartyMember& m : Party) m = PartyMember{};
    for (auto& row : KindImages)
        for (auto& h : row) h = 0;
    for (auto& row : BalloonSets)
        for (auto& h : row) h = 0;
    EndingKind = 0;
    BgmList.clear();
    SeList.clear();
}
