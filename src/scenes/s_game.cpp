/*
 * Runs one battle. Initialize resets the hero, links the waves to it and loads the assets. Each
 * Update takes the party's regular or closing step, then runs the hero and the waves in a fixed
 * order, and Draw paints and advances both clocks. Finalize sets EndingKind, which the result
 * scene's Initialize reads right after.
 */
#include "scenes/s_game.h"

#include "game/party.h"
#include "game/party_display.h"
#include "platform/dxlib.h"

namespace {

const char* const kHeroImages[4] = {"pic/chara/yusha000.png", "pic/chara/yusha001.png", "pic/chara/yusha002.png",
                                    "pic/chara/yusha003.png"};
const char* const kMonsterImages[3] = {"pic/chara/monster000.png", "pic/chara/monster001.png",
                                       "pic/chara/monster002.png"};

// Balloon slots of the closing sequence.
constexpr std::int32_t kBalloonFallen = 2;
constexpr std::int32_t kBalloonSurvivor = 3;
constexpr std::int32_t kBalloonFarewell = 4;

// A member starts its periodic speech every 300 lane draws.
constexpr std::int32_t kSpeechPeriod = 300;

}  // namespace

void S_Game::Initialize() {
    battleClock = 0;

    hero.x = 160.0;
    hero.lane = 0;
    hero.moveTimer = -1;
    hero.movingDown = true;
    hero.attackTimer = -1;
    for (int i = 0; i < 4; ++i) hero.images[i] = LoadGraph(kHeroImages[i], FALSE);

    waves.hero = &hero;
    for (int i = 0; i < 3; ++i) waves.monsterImages[i] = LoadGraph(kMonsterImages[i], FALSE);

    LoadBattleBgm();
    LoadSe("sound/damedge.ogg");
    LoadSe("sound/sword.ogg");

    background = LoadGraph("pic/chara/BGA.png", FALSE);

    // Once, in the background: when the music ends before the battle, the rest is silent.
    if (CheckSoundMem(BgmList[0]) == 0) PlaySoundMem(BgmList[0], DX_PLAYTYPE_BACK, TRUE);

    closingTimer = -1;
}

void S_Game::Finalize() {
    for (const std::int32_t h : BgmList) DeleteSoundMem(h, FALSE);
    BgmList.clear();
    for (const std::int32_t h : SeList) DeleteSoundMem(h, FALSE);
    SeList.clear();
    EndingKind = EndingKindRule();
    DeleteGraph(background, FALSE);
}

// The test runs every frame, so a monster spawned after the closing began brings RegularStep back
// until the field is empty; closingTimer and leaveFrames keep their counts meanwhile.
void S_Game::Update() {
    // Decided on the field as it stands before this frame's spawning.
    if (battleClock > kBattleFrames && waves.monsters.empty()) ClosingStep();
    else RegularStep();

    // The first Update follows Initialize inside the same SceneMgr::Update, before any Draw, so
    // Spawn first sees clock 0, which is a scheduling pass.
    hero.Update();
    waves.MoveMonsters();
    waves.Spawn();
    waves.ResolveAttack();
    waves.ResolveContact();
}

void S_Game::ClosingStep() {
    // leaveFrames is tested before it grows, so the request comes in the 402nd closing frame. The
    // scene itself changes at the start of the next SceneMgr::Update.
    if (leaveFrames > kLeaveAfter) sceneChanger->ChangeScene(SceneId::Result);
    ++leaveFrames;
    if (closingTimer == -1) closingTimer = 0;

    if (closingTimer == 0) {
        for (PartyMember& m : Party) {
            m.pose = PoseReacting;
            m.poseTimer = -2;
            m.balloon = m.hits < FallenHits ? kBalloonSurvivor : kBalloonFallen;
        }
    }
    // At closingTimer 200, the 201st closing frame, only members below FallenHits get the farewell
    // balloon.
    if (closingTimer == kSecondStage) {
        for (PartyMember& m : Party) {
            if (m.hits >= FallenHits) continue;
            m.balloon = kBalloonFarewell;
            m.pose = PoseReacting;
            m.poseTimer = -2;
        }
    }
    ++closingTimer;
}

void S_Game::RegularStep() {
    for (PartyMember& m : Party) {
        StepPoseTimer(m);
        // ResolveContact sets frameCount to 0 on a hit, which restarts this countdown.
        if (m.frameCount % kSpeechPeriod == kSpeechPeriod - 1) {
            m.frameCount = 0;
            m.pose = PoseSpeaking;
            m.poseTimer = 0;
            m.balloon = 0;
        }
    }
}

void S_Game::Draw() {
    DrawGraph(0, 0, background, FALSE);
    hero.Draw();
    for (const Monster& m : waves.monsters) m.Draw();
    // Both clocks grow once per Draw and stay equal, and the next Update's Spawn sees the new
    // value.
    ++waves.clock;
    DrawPartyInLanes();
    ++battleClock;
}
