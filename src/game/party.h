// The party roster that outlives the scenes, the ending kind the last battle decided, and the
// battle's two sound lists.
#pragma once

#include <cstdint>
#include <vector>

struct PartyMember {
    std::int32_t persona;           // hidden identity 0..2: balloons, line-up place, ending
    std::int32_t kind;              // visible kind: 0 priest, 1 archer, 2 mage
    std::int32_t balloonImages[5];  // copy of BalloonSets[persona]
    std::int32_t poseImages[3];     // copy of KindImages[kind]
    std::int32_t hits;              // survives while below 7
    std::int32_t pose;              // index into poseImages
    std::int32_t poseTimer;         // -1 none, -2 held, 0..80 frames into a timed pose
    std::int32_t frameCount;        // lane draws since the member last spoke or was hit
    std::int32_t balloon;           // 0..4 into balloonImages, -1 none
    std::int32_t lane;              // equals the member's index in Party
};

constexpr std::int32_t PoseStanding = 0;
constexpr std::int32_t PoseSpeaking = 1;
constexpr std::int32_t PoseReacting = 2;

// A member with this many hits or more has fallen.
constexpr std::int32_t FallenHits = 7;
// A timed pose ends once its timer has reached this.
constexpr std::int32_t PoseTimerEnd = 80;

extern PartyMember Party[3];
extern std::int32_t KindImages[3][3];   // [kind][pose]
extern std::int32_t BalloonSets[3][5];  // [persona][slot]
extern std::int32_t EndingKind;         // -1: nobody survived (or no battle yet); else a persona
extern std::vector<std::int32_t> BgmList;
extern std::vector<std::int32_t> SeList;

void InitParty();
void LoadPartyImages();
void ShuffleParty();
void StepPoseTimer(PartyMember& member);
// -1 when nobody survived, otherwise the largest persona among the survivors.
std::int32_t EndingKindRule();
void LoadBattleBgm();
void LoadSe(const char* path);

// Roster, tables and lists back to their state at program start (for running the game again
// in the same process).
void ResetPartyState();
