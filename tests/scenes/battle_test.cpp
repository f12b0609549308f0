// The battle scene: set-up, frame order, speech and hit timing, the closing sequence, leaving,
// and whole battles driven through the scene manager with the frame loop's steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/input.h"
#include "game/party.h"
#include "platform/backend.h"
#include "platform/dxlib.h"
#include "scene/scene_mgr.h"
#include "scenes/s_game.h"
#include "scenes/s_result.h"
#include "support/harness.h"

namespace {

using testsupport::KitHarness;
using Lines = std::vector<std::string>;

struct RecordingChanger : ISceneChanger {
    std::vector<SceneId> requests;
    void ChangeScene(SceneId next) override { requests.push_back(next); }
};

class BattleTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitParty();
        game = std::make_unique<S_Game>(&changer);
    }
    void Init() {
        game->Initialize();
        h.ClearLines();
    }
    // No monster ever comes: every slot holds a frame the battle never reaches.
    void EmptyField() {
        for (auto& lane : game->waves.spawnSlots)
            for (auto& slot : lane) slot = 1 << 30;
    }
    // One frame of the scene, with the input counters as given.
    void Frame(int up = 0, int down = 0, int decide = 0) {
        UpFrames = up;
        DownFrames = down;
        DecideFrames = decide;
        game->Update();
        game->Draw();
    }
    // Frames until Update is about to run with battleClock equal to `clock`.
    void RunUntil(int clock) {
        while (game->battleClock < clock) Frame();
    }

    KitHarness h;
    RecordingChanger changer;
    std::unique_ptr<S_Game> game;
};

TEST_F(BattleTest, ConstructionAndInitialize) {
    const S_Game& g = *game;
    EXPECT_EQ(g.sceneChanger, &changer);
    EXPECT_EQ(g.leaveFrames, 0);
    EXPECT_EQ(g.hero.x, 0.0);
    EXPECT_EQ(g.hero.lane, 0);
    EXPECT_EQ(g.hero.moveFrames, 20);
    EXPECT_EQ(g.hero.moveTimer, 0);
    EXPECT_FALSE(g.hero.movingDown);
    EXPECT_EQ(g.hero.attackTimer, 0);
    EXPECT_EQ(g.hero.reach, 80);
    for (const int image : g.hero.images) EXPECT_EQ(image, 0);
    EXPECT_EQ(g.waves.hero, nullptr);
    EXPECT_EQ(g.waves.spawnInterval, 100);
    EXPECT_EQ(g.waves.spawnSlots[2][15], -1);
    EXPECT_EQ(g.battleClock, 0);
    EXPECT_EQ(g.closingTimer, 0);
    EXPECT_EQ(g.background, 0);

    h.ClearLines();
    game->Initialize();
    const Lines expected = {
        "LoadGraph(\"pic/chara/yusha000.png\", 0)",
        "LoadGraph(\"pic/chara/yusha001.png\", 0)",
        "LoadGraph(\"pic/chara/yusha002.png\", 0)",
        "LoadGraph(\"pic/chara/yusha003.png\", 0)",
        "LoadGraph(\"pic/chara/monster000.png\", 0)",
        "LoadGraph(\"pic/chara/monster001.png\", 0)",
        "LoadGraph(\"pic/chara/monster002.png\", 0)",
        "LoadSoundMem(\"sound/netoge4.ogg\", 3, -1)",
        "ChangeVolumeSoundMem(255, " + std::to_string(BgmList.at(0)) + ")",
        "SetLoopPosSoundMem(-1, " + std::to_string(BgmList[0]) + ")",
        "LoadSoundMem(\"sound/damedge.ogg\", 3, -1)",
        "ChangeVolumeSoundMem(255, " + std::to_string(SeList.at(0)) + ")",
        "LoadSoundMem(\"sound/sword.ogg\", 3, -1)",
        "ChangeVolumeSoundMem(255, " + std::to_string(SeList.at(1)) + ")",
        "LoadGraph(\"pic/chara/BGA.png\", 0)",
        "CheckSoundMem(" + std::to_string(BgmList[0]) + ")",
        "PlaySoundMem(" + std::to_string(BgmList[0]) + ", 1, 1)",
    };
    EXPECT_EQ(testsupport::CallsOnly(h.Calls()), expected);
    EXPECT_TRUE(h.kit().SoundPlaying(BgmList[0]));
    EXPECT_EQ(g.hero.x, 160.0);
    EXPECT_EQ(g.hero.moveTimer, -1);
    EXPECT_TRUE(g.hero.movingDown);
    EXPECT_EQ(g.hero.attackTimer, -1);
    EXPECT_GT(g.hero.images[3], 0);
    EXPECT_EQ(g.waves.hero, &game->hero);
    EXPECT_GT(g.waves.monsterImages[2], 0);
    EXPECT_GT(g.background, 0);
    EXPECT_EQ(g.closingTimer, -1);
    EXPECT_EQ(SeList.size(), 2u);
}

TEST_F(BattleTest, MissingMusicIsNotPlayed) {
    std::filesystem::remove("sound/netoge4.ogg");
    h.ClearLines();
    game->Initialize();
    EXPECT_EQ(BgmList, std::vector<std::int32_t>{-1});
    EXPECT_EQ(h.CallsOf("CheckSoundMem"), Lines{"CheckSoundMem(-1) -> -1"});
    EXPECT_TRUE(h.CallsOf("PlaySoundMem").empty());
}

TEST_F(BattleTest, DrawOrderBackgroundHeroMonstersParty) {
    Init();
    EmptyField();
    Frame();
    Monster a{.x = 300.9, .lane = 2, .image = 77, .speed = 40};
    Monster b{.x = 500.0, .lane = 0, .image = 78, .speed = 60};
    game->waves.monsters = {a, b};
    h.ClearLines();
    game->Draw();
    const Lines calls = h.Calls();
    Lines ops;
    for (const auto& c : calls) ops.push_back(c.substr(0, c.find('(')));
    Lines expected = {"DrawGraph"};
    for (int figure = 0; figure < 1 + 2 + 3; ++figure)
        for (const char* op : {"SetDrawBlendMode", "GetColor", "DrawOval", "SetDrawBlendMode", "DrawRotaGraph"})
            expected.push_back(op);
    EXPECT_EQ(ops, expected);
    EXPECT_EQ(calls[0], "DrawGraph(0, 0, " + std::to_string(game->background) + ", 0) -> 0");
    EXPECT_EQ(calls[5], "DrawRotaGraph(160, 80, 0.5, 0, " + std::to_string(game->hero.images[0]) + ", 1, 0) -> 0");
    EXPECT_EQ(testsupport::Call(calls[10]), "DrawRotaGraph(300, 400, 0.5, 0, 77, 1, 0)");
    EXPECT_EQ(testsupport::Call(calls[15]), "DrawRotaGraph(500, 80, 0.25, 0, 78, 1, 0)");
    EXPECT_EQ(calls[20], "DrawRotaGraph(60, 80, 0.5, 0, " + std::to_string(Party[0].poseImages[0]) + ", 1, 0) -> 0");
    EXPECT_EQ(game->battleClock, 2);
    EXPECT_EQ(game->waves.clock, 2);
}

// Frames (by battleClock) in which member 0's balloon of the given slot is drawn.
std::vector<int> BalloonFrames(KitHarness& h, S_Game& g, int member, int slot, int from, int to,
                               const std::function<void()>& frame) {
    std::vector<int> out;
    while (g.battleClock < to) {
        const int clock = g.battleClock;
        h.ClearLines();
        frame();
        const std::string balloon = "DrawGraph(100, " + std::to_string(member * 160 + 120) + ", " +
                                    std::to_string(Party[member].balloonImages[slot]) + ", 1)";
        for (const auto& c : h.CallsOf("DrawGraph"))
            if (clock >= from && testsupport::Call(c) == balloon) out.push_back(clock);
    }
    return out;
}

std::vector<int> Range(int first, int last) {
    std::vector<int> out;
    for (int i = first; i <= last; ++i) out.push_back(i);
    return out;
}

TEST_F(BattleTest, PeriodicSpeechShowsForFortyFrames) {
    Init();
    EmptyField();
    std::vector<int> expected = Range(299, 338);
    for (int v : Range(598, 637)) expected.push_back(v);
    for (int member = 0; member < 3; ++member) EXPECT_TRUE(Party[member].pose == PoseStanding);
    const auto frames = BalloonFrames(h, *game, 1, 0, 0, 700, [this] { Frame(); });
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(Party[1].pose, PoseStanding);
    EXPECT_EQ(Party[1].balloon, -1);
}

TEST_F(BattleTest, HitPoseShowsForFortyFrames) {
    Init();
    EmptyField();
    RunUntil(100);
    // A monster about to cross the party line: it hits in this frame's Update.
    game->waves.monsters = {Monster{.x = 80.5, .lane = 1, .image = 0, .speed = 20}};
    UpFrames = DownFrames = DecideFrames = 0;
    h.ClearLines();
    game->Update();
    EXPECT_EQ(Party[1].hits, 1);
    EXPECT_EQ(Party[1].poseTimer, 0);
    EXPECT_EQ(h.CallsOf("PlaySoundMem"), Lines{"PlaySoundMem(" + std::to_string(SeList[1]) + ", 1, 1) -> 0"});
    game->Draw();
    EXPECT_EQ(Party[1].poseTimer, 1);
    game->Update();
    EXPECT_EQ(Party[1].poseTimer, 2);
    game->Draw();
    EXPECT_EQ(Party[1].poseTimer, 3);
    const auto frames = BalloonFrames(h, *game, 1, 1, 0, 200, [this] { Frame(); });
    EXPECT_EQ(frames, Range(102, 139));  // with frames 100 and 101 above: 100 to 139
    EXPECT_EQ(Party[1].pose, PoseStanding);
    // The next speech comes 299 frames after the hit.
    const auto speech = BalloonFrames(h, *game, 1, 0, 0, 500, [this] { Frame(); });
    EXPECT_EQ(speech.front(), 399);
}

TEST_F(BattleTest, SwingAsTheLaneChangeEndsStrikesSilently) {
    Init();
    EmptyField();
    game->hero.lane = 1;
    game->hero.moveTimer = 20;
    game->hero.movingDown = true;
    game->waves.monsters = {Monster{.x = 200.0, .lane = 1, .image = 0, .speed = 20}};
    h.ClearLines();
    Frame(0, 0, 1);
    EXPECT_TRUE(game->waves.monsters.empty());
    EXPECT_TRUE(h.CallsOf("PlaySoundMem").empty());
    EXPECT_EQ(game->hero.attackTimer, -1);
}

TEST_F(BattleTest, ClosingSequenceOnAnEmptyField) {
    Init();
    EmptyField();
    Party[0].hits = 6;
    Party[1].hits = 7;
    RunUntil(2401);
    EXPECT_EQ(game->closingTimer, -1);
    EXPECT_EQ(game->leaveFrames, 0);
    Frame();  // battleClock 2401: the first closing frame
    EXPECT_EQ(game->closingTimer, 1);
    const int firstBalloons[] = {3, 2, 3};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Party[i].pose, PoseReacting);
        EXPECT_EQ(Party[i].poseTimer, -2);
        EXPECT_EQ(Party[i].balloon, firstBalloons[i]) << i;
    }
    RunUntil(2601);
    EXPECT_EQ(Party[0].balloon, 3);
    Frame();  // closing frame 201: the survivors' last balloon
    const int lastBalloons[] = {4, 2, 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Party[i].pose, PoseReacting);
        EXPECT_EQ(Party[i].poseTimer, -2);
        EXPECT_EQ(Party[i].balloon, lastBalloons[i]) << i;
    }
    RunUntil(2802);
    EXPECT_TRUE(changer.requests.empty());
    Frame();  // closing frame 402
    EXPECT_EQ(changer.requests, std::vector<SceneId>{SceneId::Result});
    EXPECT_EQ(game->leaveFrames, 402);
    EXPECT_EQ(Party[2].balloon, 4);
}

TEST_F(BattleTest, LateMonsterSuspendsTheClosingSequence) {
    Init();
    EmptyField();
    Party[1].hits = 7;
    game->waves.spawnSlots[0][0] = 2500;  // a spawn frame scheduled before the end of the schedule
    platform::SetRandomConstant(2);       // a fast monster: it hits at its 94th move
    RunUntil(2500);
    EXPECT_EQ(game->closingTimer, 99);
    Frame();  // closing frame 100; the monster appears in it
    ASSERT_EQ(game->waves.monsters.size(), 1u);
    EXPECT_EQ(game->closingTimer, 100);
    // Regular frames while it is on the field: the closing counters stand still.
    RunUntil(2594);
    EXPECT_EQ(game->closingTimer, 100);
    EXPECT_EQ(game->leaveFrames, 100);
    EXPECT_EQ(Party[0].balloon, 3);
    EXPECT_EQ(Party[0].poseTimer, -2);
    Frame();  // the hit replaces member 0's held pose
    EXPECT_TRUE(game->waves.monsters.empty());
    EXPECT_EQ(Party[0].hits, 1);
    EXPECT_EQ(Party[0].balloon, 1);
    EXPECT_EQ(Party[1].balloon, 2);
    EXPECT_EQ(Party[1].poseTimer, -2);
    // The sequence resumes without its start actions: the hit pose runs out (one step a frame
    // now) and the member stands without a balloon until the second stage.
    Frame();
    EXPECT_EQ(game->closingTimer, 101);
    EXPECT_EQ(Party[0].balloon, 1);
    RunUntil(2690);
    EXPECT_EQ(Party[0].balloon, -1);
    EXPECT_EQ(Party[0].pose, PoseStanding);
    RunUntil(2695);
    EXPECT_EQ(Party[0].balloon, -1);
    EXPECT_EQ(game->closingTimer, 200);
    Frame();
    EXPECT_EQ(Party[0].balloon, 4);
    EXPECT_EQ(Party[0].poseTimer, -2);
    EXPECT_EQ(Party[1].balloon, 2);
    // 402 closing frames in all: 100 before the monster, 302 after.
    RunUntil(2896);
    EXPECT_TRUE(changer.requests.empty());
    Frame();
    EXPECT_EQ(changer.requests, std::vector<SceneId>{SceneId::Result});
}

TEST_F(BattleTest, FinalizeReleasesSoundsAndDecidesTheEnding) {
    Init();
    const int bgm = BgmList[0], se0 = SeList[0], se1 = SeList[1], bg = game->background;
    const int personas[] = {2, 0, 1};
    const int hits[] = {7, 0, 3};
    for (int i = 0; i < 3; ++i) {
        Party[i].persona = personas[i];
        Party[i].hits = hits[i];
    }
    const std::size_t images = h.kit().LiveImages();
    h.ClearLines();
    game->Finalize();
    EXPECT_EQ(testsupport::CallsOnly(h.Calls()),
              (Lines{"DeleteSoundMem(" + std::to_string(bgm) + ", 0)", "DeleteSoundMem(" + std::to_string(se0) + ", 0)",
                     "DeleteSoundMem(" + std::to_string(se1) + ", 0)", "DeleteGraph(" + std::to_string(bg) + ", 0)"}));
    EXPECT_TRUE(BgmList.empty());
    EXPECT_TRUE(SeList.empty());
    EXPECT_EQ(EndingKind, 1);
    EXPECT_EQ(h.kit().LiveSounds(), 0u);
    EXPECT_EQ(h.kit().LiveImages(), images - 1);
}

// The frame loop's steps around a scene manager whose scene is the battle from the first pass.
struct BattleRun {
    int passes = 0;
    int battleFrames = 0;
    bool left = false;
};

BattleRun RunBattle(KitHarness& h, const std::function<void(platform::HeadlessBackend&, int)>& input) {
    SceneMgr mgr;
    mgr.Initialize();
    mgr.ChangeScene(SceneId::Game);
    BattleRun run;
    for (int pass = 1; pass <= 4000; ++pass) {
        h.backend().ReleaseAllKeys();
        if (input) input(h.backend(), pass);
        if (ScreenFlip() != 0 || ProcessMessage() != 0 || ClearDrawScreen(nullptr) != 0) break;
        UpdateKeyFrames();
        if (UpdateMouse() != 0) break;
        UpdateActionFrames();
        mgr.Update();
        mgr.Draw();
        run.passes = pass;
        if (dynamic_cast<S_Result*>(mgr.currentScene.get()) != nullptr) {
            run.left = true;
            break;
        }
        ++run.battleFrames;
    }
    return run;
}

TEST_F(BattleTest, WholeBattleWithoutASwing) {
    game.reset();
    platform::SetRecorder(nullptr);  // thousands of frames; nothing here reads the calls
    platform::SetRandomConstant(0);  // every delay 0, every monster slow
    const BattleRun run = RunBattle(h, {});
    ASSERT_TRUE(run.left);
    for (const PartyMember& m : Party) EXPECT_EQ(m.hits, 56);
    EXPECT_EQ(EndingKind, -1);
    EXPECT_TRUE(BgmList.empty());
    EXPECT_TRUE(SeList.empty());
    // The last monsters appear at 2400 and hit at their 281st move, one a frame: 2681, 2682,
    // 2683; the closing sequence runs 2684 to 3085 and the ending comes the frame after.
    EXPECT_EQ(run.battleFrames, 3086);
}

TEST_F(BattleTest, WholeBattleWithTheTopLaneDefended) {
    game.reset();
    platform::SetRecorder(nullptr);
    platform::SeedRandom(2024);
    // The hero stays in lane 0 and swings every other frame.
    const BattleRun run = RunBattle(h, [](platform::HeadlessBackend& b, int pass) {
        if (pass % 2 == 0) b.SetKey(KEY_INPUT_Z, true);
    });
    ASSERT_TRUE(run.left);
    EXPECT_EQ(Party[0].hits, 0);
    EXPECT_EQ(Party[1].hits, 56);
    EXPECT_EQ(Party[2].hits, 56);
    EXPECT_EQ(EndingKind, Party[0].persona);
}

// The whole way through the real frame loop: the title, the story, the battle, the ending.
TEST(BattleInTheGame, RunsFromTheStoryToTheEnding) {
    KitHarness h;
    platform::SetRandomConstant(0);
    // Z pressed six times: leave the title, then turn the five story pages.
    std::vector<testsupport::KeyHold> presses;
    for (int pass = 2; pass <= 12; pass += 2) presses.push_back({KEY_INPUT_Z, pass, pass});
    ASSERT_EQ(h.RunGame(3200, testsupport::HoldKeys(presses)), 0);

    auto passOf = [&h](const std::string& call) {
        for (const auto& line : h.lines())
            if (line.find(" " + call) != std::string::npos) return std::stoi(line.substr(0, line.find(' ')));
        return -1;
    };
    const int start = passOf("LoadGraph(\"pic/chara/BGA.png\"");
    ASSERT_GT(start, 12);
    const std::string bgm = testsupport::CallsIn(h.lines(), start, "LoadSoundMem(\"sound/netoge4.ogg\"").at(0);
    const std::string bgmHandle = bgm.substr(bgm.rfind(' ') + 1);
    EXPECT_EQ(testsupport::CallsIn(h.lines(), start, "PlaySoundMem(" + bgmHandle + ", 1, 1)").size(), 1u);
    // 3086 battle frames (see WholeBattleWithoutASwing), then Finalize at the start of the next.
    EXPECT_EQ(passOf("DeleteSoundMem(" + bgmHandle + ", 0)"), start + 3086);
    for (const PartyMember& m : Party) EXPECT_EQ(m.hits, 56);
    EXPECT_EQ(EndingKind, -1);
    // 168 monsters in the battle, each with its one kind draw.
    int kindDraws = 0;
    for (const auto& line : h.lines()) {
        const int pass = std::stoi(line.substr(0, line.find(' ')));
        kindDraws += pass >= start && pass < start + 3086 && line.find(" GetRand(2) ") != std::string::npos;
    }
    EXPECT_EQ(kindDraws, 168);
}

}  // namespace
