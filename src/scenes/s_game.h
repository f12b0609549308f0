// The battle: the hero, the monster waves, the party's timed poses and periodic speech, and the
// closing sequence with the members' last balloons before the ending.
#pragma once

#include <cstdint>

#include "scene/task.h"
#include "scenes/hero.h"
#include "scenes/monster_waves.h"

class S_Game : public BaseScene {
public:
    explicit S_Game(ISceneChanger* changer) : BaseScene(changer) {}
    ~S_Game() override = default;

    void Initialize() override;
    void Finalize() override;
    void Update() override;
    void Draw() override;

    // Scheduling of the waves stops after this clock; the closing sequence may start once
    // battleClock is above it and the field is empty.
    static constexpr std::int32_t kBattleFrames = 2400;
    // The survivors' second balloon comes at this closing frame.
    static constexpr std::int32_t kSecondStage = 200;
    // The ending is requested once leaveFrames is above this.
    static constexpr std::int32_t kLeaveAfter = 400;

    std::int32_t leaveFrames = 0;  // frames of the closing sequence run so far
    Hero hero{.moveFrames = 20, .reach = 80};
    MonsterWaves waves;
    std::int32_t battleClock = 0;   // frames drawn since Initialize
    std::int32_t closingTimer = 0;  // -1 until the closing sequence starts
    std::int32_t background = 0;    // image handle of the battle background

private:
    void ClosingStep();
    void RegularStep();
};
