#pragma once

#include "scene/task.h"

class S_Result : public BaseScene {
public:
    explicit S_Result(ISceneChanger* changer) : BaseScene(changer) {}
    ~S_Result() override = default;

    void Initialize() override;
    void Finalize() override;
    void Update() override;
    void Draw() override;
};
