// The shape of everything the frame loop drives, and of the scenes.
#pragma once

#include <cstdint>

class Task {
public:
    virtual ~Task() {}
    virtual void Initialize() {}
    virtual void Finalize() {}
    virtual void Update() = 0;
    virtual void Draw() = 0;
};

enum class SceneId : std::int32_t {
    Start = 0,
    Game = 1,
    Result = 2,
    None = 3,
};

// The narrow interface through which a scene asks for the next one.
class ISceneChanger {
public:
    virtual ~ISceneChanger() = 0;
    virtual void ChangeScene(SceneId next) = 0;
};

inline ISceneChanger::~ISceneChanger() {}

// Base of the scenes. `sceneChanger` is not owned and never null.
class BaseScene : public Task {
public:
    explicit BaseScene(ISceneChanger* changer) : sceneChanger(changer) {}

    ISceneChanger* sceneChanger = nullptr;
};
