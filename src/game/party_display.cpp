#include "game/party_display.h"

#include "game/lanes.h"
#include "game/party.h"
#include "platform/dxlib.h"

namespace {

// Line-up place of a member: by persona, whatever its lane or kind.
int LineupX(const PartyMember& m) { return 80 + 90 * m.persona; }

constexpr int kLineupY = 360;
constexpr int kFocusY = 375;  // the member in focus stands a little lower
constexpr int kDim = 100;

void DrawDimmedStanding(const PartyMember& m) {
    SetDrawBright(kDim, kDim, kDim);
    DrawRotaGraph(LineupX(m), kLineupY, 0.5, 0.0, m.poseImages[PoseStanding], TRUE, FALSE);
    SetDrawBright(255, 255, 255);
}

}  // namespace

void DrawPartyInLanes() {
    for (PartyMember& m : Party) {
        StepPoseTimer(m);
        const int centre = m.lane * LaneHeight + LaneHeight / 2;
        SetDrawBlendMode(DX_BLENDMODE_ALPHA, 130);
        DrawOval(60, centre + 50, 50, 15, GetColor(0, 0, 0), TRUE);
        SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
        DrawRotaGraph(60, centre, 0.5, 0.0, m.poseImages[m.pose], TRUE, FALSE);
        if (m.balloon != -1) DrawGraph(100, m.lane * LaneHeight + 120, m.balloonImages[m.balloon], TRUE);
        ++m.frameCount;
    }
}

void DrawLineupFocus(std::int32_t kind) {
    for (const PartyMember& m : Party) {
        if (m.kind == kind) DrawRotaGraph(LineupX(m), kFocusY, 0.5, 0.0, m.poseImages[PoseSpeaking], TRUE, FALSE);
        else DrawDimmedStanding(m);
    }
}

void DrawLineupDimmed() {
    for (const PartyMember& m : Party) DrawDimmedStanding(m);
}
