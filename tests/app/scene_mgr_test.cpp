// The scene manager's change order and its edge cases, with scenes that log what happens to them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/scene_mgr.h"
#include "scenes/s_start.h"

namespace {

// Each scene lifecycle call is appended here as "event id". SetUp clears the log, and each test
// clears it again right before the steps it checks.
std::vector<std::string> g_log;

// The static request fields let a test make a scene call ChangeScene from its constructor or from
// Initialize. This exposes how the manager handles requests that arrive while a change is already
// running.
class LogScene : public BaseScene {
public:
    LogScene(ISceneChanger* changer, SceneId id) : BaseScene(changer), id_(id) {
        g_log.push_back("ctor " + Name());
        if (requestInConstructor != SceneId::None) changer->ChangeScene(requestInConstructor);
    }
    ~LogScene() override { g_log.push_back("dtor " + Name()); }
    void Initialize() override {
        g_log.push_back("init " + Name());
        if (requestInInitialize != SceneId::None) sceneChanger->ChangeScene(requestInInitialize);
    }
    void Finalize() override { g_log.push_back("final " + Name()); }
    void Update() override {
        // The counter is logged before it is incremented. So "update 1 0" marks the first update
        // of a freshly built object, and "update 2 1" marks the second.
        g_log.push_back("update " + Name() + " " + std::to_string(counter));
        ++counter;
    }
    void Draw() override { g_log.push_back("draw " + Name()); }

    // The expected logs show Start as 0, Game as 1 and Result as 2.
    std::string Name() const { return std::to_string(static_cast<int>(id_)); }

    // These fields are static, so they must be set before the manager constructs the scene. SetUp
    // resets them so a request cannot leak into the next test.
    static SceneId requestInConstructor;
    static SceneId requestInInitialize;
    int counter = 0;  // starts at 0 in every new object

private:
    SceneId id_;
};
SceneId LogScene::requestInConstructor = SceneId::None;
SceneId LogScene::requestInInitialize = SceneId::None;

class TestMgr : public SceneMgr {
protected:
    // Any id other than None gets a LogScene here. So the missing "ctor 7" in
    // UnknownSceneIdIsNoChange shows the manager drops unknown ids without calling MakeScene.
    std::unique_ptr<BaseScene> MakeScene(SceneId id) override {
        if (id == SceneId::None) return nullptr;
        return std::make_unique<LogScene>(this, id);
    }
};

class SceneMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        LogScene::requestInConstructor = SceneId::None;
        LogScene::requestInInitialize = SceneId::None;
    }
    // One pass of the frame loop's scene part.
    void Pass(TestMgr& mgr) {
        // The pending change is applied inside Update, so the new scene is updated and then drawn
        // in the same pass.
        mgr.Update();
        mgr.Draw();
    }
};

TEST_F(SceneMgrTest, ChangeRunsAtNextUpdateInFixedOrder) {
    TestMgr mgr;
    // The scene is assigned directly, with no Initialize call. Its construction entry is cleared
    // from the log right after.
    mgr.currentScene = std::make_unique<LogScene>(&mgr, SceneId::Start);
    g_log.clear();
    mgr.ChangeScene(SceneId::Game);
    EXPECT_TRUE(g_log.empty()) << "ChangeScene must not act at once";
    Pass(mgr);
    // The old scene is finalised and destroyed before the new one is built, initialised and given
    // its first update.
    EXPECT_EQ(g_log, (std::vector<std::string>{"final 0", "dtor 0", "ctor 1", "init 1", "update 1 0", "draw 1"}));
    EXPECT_EQ(mgr.pendingScene, SceneId::None);
}

TEST_F(SceneMgrTest, LastRequestWinsAndNoneCancels) {
    TestMgr mgr;
    mgr.currentScene = std::make_unique<LogScene>(&mgr, SceneId::Start);
    mgr.ChangeScene(SceneId::Game);
    // Only the last request takes effect. Entry 2, right after "final 0" and "dtor 0", is the
    // Result scene's constructor.
    mgr.ChangeScene(SceneId::Result);
    g_log.clear();
    Pass(mgr);
    EXPECT_EQ(g_log[2], "ctor 2");

    mgr.ChangeScene(SceneId::Start);
    // Requesting None cancels the pending Start request. The Result scene keeps running, and its
    // counter reaches 1.
    mgr.ChangeScene(SceneId::None);
    g_log.clear();
    Pass(mgr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"update 2 1", "draw 2"}));
}

TEST_F(SceneMgrTest, RequestInInitializeSurvivesButInConstructorIsLost) {
    TestMgr mgr;
    mgr.currentScene = std::make_unique<LogScene>(&mgr, SceneId::Start);
    // This request is made from the Game scene's Initialize, during the change to Game. It is
    // still pending after that pass and is carried out on the next one.
    LogScene::requestInInitialize = SceneId::Result;
    mgr.ChangeScene(SceneId::Game);
    Pass(mgr);
    EXPECT_EQ(mgr.pendingScene, SceneId::Result);
    LogScene::requestInInitialize = SceneId::None;
    g_log.clear();
    Pass(mgr);
    EXPECT_EQ(g_log[0], "final 1");
    EXPECT_EQ(g_log[2], "ctor 2");

    LogScene::requestInConstructor = SceneId::Start;
    mgr.ChangeScene(SceneId::Game);
    Pass(mgr);
    EXPECT_EQ(mgr.pendingScene, SceneId::None) << "a request made in a constructor during a change is lost";
}

TEST_F(SceneMgrTest, RequestForRunningSceneMakesAFreshObject) {
    TestMgr mgr;
    mgr.currentScene = std::make_unique<LogScene>(&mgr, SceneId::Game);
    // Two passes bring the counter to 2. The later "update 1 0" therefore proves that a brand-new
    // Game object replaced the running one.
    Pass(mgr);
    Pass(mgr);
    mgr.ChangeScene(SceneId::Game);
    g_log.clear();
    Pass(mgr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"final 1", "dtor 1", "ctor 1", "init 1", "update 1 0", "draw 1"}));
}

TEST_F(SceneMgrTest, UnknownSceneIdIsNoChange) {
    TestMgr mgr;
    mgr.currentScene = std::make_unique<LogScene>(&mgr, SceneId::Start);
    // 7 matches no scene. The request is dropped without a change, and the pending id reads None
    // again.
    mgr.ChangeScene(static_cast<SceneId>(7));
    g_log.clear();
    Pass(mgr);
    EXPECT_EQ(g_log, (std::vector<std::string>{"update 0 0", "draw 0"}));
    EXPECT_EQ(mgr.pendingScene, SceneId::None);
    ASSERT_NE(mgr.currentScene, nullptr);
}

TEST_F(SceneMgrTest, ConstructorMakesTitleSceneWithoutInitialising) {
    // A plain SceneMgr, without the logging override, is used to check the real title scene it
    // creates.
    SceneMgr mgr;
    ASSERT_NE(mgr.currentScene, nullptr);
    EXPECT_EQ(mgr.pendingScene, SceneId::None);
    EXPECT_NE(dynamic_cast<S_Start*>(mgr.currentScene.get()), nullptr);
}

TEST_F(SceneMgrTest, DestructorFinalisesNothing) {
    {
        TestMgr mgr;
        mgr.currentScene = std::make_unique<LogScene>(&mgr, SceneId::Result);
        g_log.clear();
    }
    // Destroying the manager destroys the current scene, but it logs no "final 2", so Finalize is
    // never called.
    EXPECT_EQ(g_log, (std::vector<std::string>{"dtor 2"}));
}

}  // namespace
