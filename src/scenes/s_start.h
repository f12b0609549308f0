// The title screen and the opening story: five pages of three lines over the street, with the
// party line-up; then a short wait and the battle. Its Initialize starts every new game.
#pragma once

#include <cstdint>
#include <string>

#include "scene/task.h"

class S_Start : public BaseScene {
public:
    static constexpr std::int32_t kPages = 5;
    static constexpr std::int32_t kLinesPerPage = 3;

    explicit S_Start(ISceneChanger* changer) : BaseScene(changer) {}
    ~S_Start() override = default;

    void Initialize() override;
    void Finalize() override;
    void Update() override;
    void Draw() override;

    std::int32_t leaveFrames = 0;               // frames since page first reached 5; never reset
    bool onTitle = false;                       // the title screen is shown
    std::int32_t page = 0;                      // 0..4 story pages, 5 and beyond the leave wait
    std::string lines[kPages * kLinesPerPage];  // line k of page p at 3 * p + k
    std::int32_t cityImage = 0;
    std::int32_t heroImage = 0;
    std::int32_t logoImage = 0;
    std::int32_t windowImage = 0;
    std::int32_t titleMusic = 0;
    std::int32_t narrationMusic = 0;
    std::int32_t characterMusic = 0;
};
