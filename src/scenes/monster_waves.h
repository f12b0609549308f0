// The opposition of the battle: a spawn schedule per lane, monsters walking left at three speeds,
// the hero's swing removing them and a monster past the party line hitting the member of its lane.
#pragma once

#include <cstdint>
#include <vector>

struct Hero;

struct Monster {
    double x = 0.0;          // horizontal centre; 640 at spawn, decreasing
    std::int32_t lane = 0;   // fixed for life
    std::int32_t image = 0;  // image handle of its kind
    std::int32_t speed = 0;  // tenths of a pixel per frame: 20, 40 or 60

    // Shadow and body, at x truncated toward zero; a fast monster at a quarter size.
    void Draw() const;
};

struct MonsterWaves {
    static constexpr std::int32_t kSlots = 16;

    MonsterWaves();

    Hero* hero = nullptr;                // the hero whose swings are resolved
    std::int32_t monsterImages[3] = {};  // one image per kind
    std::int32_t spawnSlots[3][kSlots];  // per lane: -1 free, else the clock to spawn at
    std::int32_t spawnInterval = 100;    // spacing of scheduling passes, chosen by Spawn
    std::int32_t clock = 0;              // advanced by the battle scene's Draw
    std::vector<Monster> monsters;       // oldest first

    // Every monster walks.
    void MoveMonsters();
    // Chooses the interval, schedules spawn frames and creates the monsters whose frame has come.
    void Spawn();
    // Removes the first monster the hero's swing takes, for a swing begun this frame while idle.
    void ResolveAttack();
    // Lets the first monster past the party line hit the member of its lane.
    void ResolveContact();
};
