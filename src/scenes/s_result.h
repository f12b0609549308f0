// The ending: the one that EndingKind selects, told on six pages over the street with its picture
// and music; then a fixed wait and the title. Its Finalize releases every image and sound.
#pragma once

#include <cstdint>
#include <string>

#include "scene/task.h"

class S_Result : public BaseScene {
public:
    static constexpr std::int32_t kLines = 16;
    static constexpr std::int32_t kPages = 6;

    explicit S_Result(ISceneChanger* changer) : BaseScene(changer) {}
    ~S_Result() override = default;

    void Initialize() override;
    void Finalize() override;
    void Update() override;
    void Draw() override;

    std::int32_t leaveFrames = 0;  // frames since page first reached 6; never reset
    std::int32_t page = 0;         // 0..5 text pages, 6 and beyond the closing wait
    std::string lines[kLines];     // lines 0..15 of the chosen ending
    std::int32_t cityImage = 0;
    std::int32_t endingImage = 0;  // not loaded for the ending in which nobody survived
    std::int32_t windowImage = 0;
    std::int32_t endingMusic = 0;
};
