// Runs one scene at a time and carries out a requested change at the start of its next Update:
// the old scene's Finalize, its destruction, the new scene's construction, its Initialize, then
// its first Update, all in that frame.
#pragma once

#include <memory>

#include "scene/task.h"

class SceneMgr : public ISceneChanger, public Task {
public:
    SceneMgr();
    // Does not finalise the running scene; at shutdown nothing is finalised.
    ~SceneMgr() override;

    void Initialize() override;
    void Finalize() override;
    void Update() override;
    void Draw() override;
    void ChangeScene(SceneId next) override;

    std::unique_ptr<BaseScene> currentScene;
    SceneId pendingScene = SceneId::None;

protected:
    // Makes the scene an id names (nullptr for None or an unknown value). The constructor always
    // uses this class's own version; changes go through the override, which lets tests put
    // scenes of their own in.
    virtual std::unique_ptr<BaseScene> MakeScene(SceneId id);
};
