#include "scene/scene_mgr.h"

#include "scenes/s_game.h"
#include "scenes/s_result.h"
#include "scenes/s_start.h"

SceneMgr::SceneMgr() : currentScene(SceneMgr::MakeScene(SceneId::Start)) { pendingScene = SceneId::None; }

// The scene that is running at shutdown is never finalised; its destructor only frees the
// scene's own members, so nothing reaches the kit from here.
SceneMgr::~SceneMgr() = default;

std::unique_ptr<BaseScene> SceneMgr::MakeScene(SceneId id) {
    // Every scene's fields carry initialisers, so a new scene starts with all of them zero.
    switch (id) {
        case SceneId::Start: return std::make_unique<S_Start>(this);
        case SceneId::Game: return std::make_unique<S_Game>(this);
        case SceneId::Result: return std::make_unique<S_Result>(this);
        case SceneId::None: break;
    }
    return nullptr;
}

void SceneMgr::Initialize() { currentScene->Initialize(); }
void SceneMgr::Finalize() { currentScene->Finalize(); }
void SceneMgr::Draw() { currentScene->Draw(); }
void SceneMgr::ChangeScene(SceneId next) { pendingScene = next; }

void SceneMgr::Update() {
    if (pendingScene != SceneId::None) {
        const SceneId next = pendingScene;
        const bool known = next == SceneId::Start || next == SceneId::Game || next == SceneId::Result;
        if (!known) {
            // Not a scene: no change, the running scene goes on.
            pendingScene = SceneId::None;
        } else {
            currentScene->Finalize();
            currentScene.reset();
            currentScene = MakeScene(next);
            pendingScene = SceneId::None;
            currentScene->Initialize();
        }
    }
    currentScene->Update();
}
