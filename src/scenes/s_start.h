#pragma once

#include "scene/task.h"

class S_Start : public BaseScene {
public:
    explicit S_Start(ISceneChanger* changer) : BaseScene(changer) {}
    ~S_Start() override = default;

    void Initialize() override;
    void Finalize() override;
    void Update() override;
    void Draw() override;
};
