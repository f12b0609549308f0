#include "scenes/hero.h"

#include "app/input.h"
#include "game/lanes.h"
#include "game/party.h"
#include "platform/dxlib.h"

namespace {

constexpr std::int32_t kAttackFrames = 13;

void DrawFigure(int cx, int cy, int shadowY, int image) {
    SetDrawBlendMode(DX_BLENDMODE_ALPHA, 130);
    DrawOval(cx, shadowY, 50, 15, GetColor(0, 0, 0), TRUE);
    SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
    DrawRotaGraph(cx, cy, 0.5, 0.0, image, TRUE, FALSE);
}

}  // namespace

void Hero::Update() {
    // While gliding between lanes no input is read at all.
    if (moveTimer != -1) {
        if (moveTimer >= moveFrames) moveTimer = -1;
        else ++moveTimer;
        return;
    }

    if (UpFrames >= 1) {
        --lane;
        if (lane < 0) {
            lane = 0;
        } else {
            movingDown = false;
            moveTimer = 0;
        }
    } else if (DownFrames >= 1) {
        ++lane;
        if (lane > 2) {
            lane = 2;
        } else {
            movingDown = true;
            moveTimer = 0;
        }
    }

    // A swing starts (or restarts) whether or not a lane change began in this frame.
    if (DecideFrames == 1) {
        PlaySoundMem(SeList[0], DX_PLAYTYPE_BACK, TRUE);
        attackTimer = 0;
    }
}

void Hero::Draw() {
    const int cx = static_cast<int>(x);

    if (moveTimer == -1) {
        const int cy = LaneCentre(lane);
        int image = images[0];
        if (attackTimer >= 0 && attackTimer <= 2) image = images[1];
        else if (attackTimer >= 3 && attackTimer <= 8) image = images[2];
        else if (attackTimer >= 9 && attackTimer <= 12) image = images[3];
        DrawFigure(cx, cy, cy + 50, image);
        if (attackTimer != -1) {
            ++attackTimer;
            if (attackTimer >= kAttackFrames) attackTimer = -1;
        }
        return;
    }

    // Gliding: from the centre line of the lane left behind towards the one in `lane`. The swing
    // animation waits until the hero arrives.
    const double f = static_cast<double>(moveTimer) / static_cast<double>(moveFrames);
    const int start = LaneCentre(movingDown ? lane - 1 : lane + 1);
    int cy;
    int shadowY;
    if (movingDown) {
        cy = static_cast<int>(start + LaneHeight * f);
        shadowY = static_cast<int>(LaneHeight * f + start + 50.0);
    } else {
        cy = static_cast<int>(start - LaneHeight * f);
        shadowY = static_cast<int>(start - LaneHeight * f + 50.0);
    }
    DrawFigure(cx, cy, shadowY, images[0]);
}
