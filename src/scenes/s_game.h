#pragma once

#include "scene/task.h"

class S_Game : public BaseScene {
public:
    explicit S_Game(ISceneChanger* changer) : BaseScene(changer) {}
    ~S_Game() override = default;

    void Initialize() override;
    void Finalize() override;
    void Update() override;
    void Draw() override;
};
