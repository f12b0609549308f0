// The player's hero: glides between the three lanes on Up and Down and swings on Decide. Embedded
// in the battle scene, which sets moveFrames and reach when it is made and resets the rest in its
// Initialize.
#pragma once

#include <cstdint>

struct Hero {
    double x = 0.0;                // horizontal centre; 160 during a battle
    std::int32_t lane = 0;         // 0..2; already the destination while a lane change runs
    std::int32_t moveFrames = 0;   // length of one lane change in frames
    std::int32_t moveTimer = 0;    // -1 idle, else frames into the lane change (0..moveFrames)
    bool movingDown = false;       // direction of the running or last lane change
    std::int32_t attackTimer = 0;  // -1 no swing animation, else its frame (0..12)
    std::int32_t images[4] = {};   // standing, then the three swing images
    std::int32_t reach = 0;        // how far right of x the swing reaches

    // Lane changes and swings from the input counters; plays the swing sound.
    void Update();
    // Shadow and body; advances the swing animation while idle.
    void Draw();
};
