/*
 * Runs the battle's monsters. Spawn books spawn frames into per-lane slots and turns the due ones
 * into monsters at the right edge, MoveMonsters walks them left, ResolveAttack lets a fresh swing
 * remove one, and ResolveContact lets one past the party line hit its lane's member. All of them
 * share clock, which only the battle scene's Draw advances, and hero must be set before
 * ResolveAttack runs.
 */
#include "scenes/monster_waves.h"

#include "app/input.h"
#include "game/lanes.h"
#include "game/party.h"
#include "platform/dxlib.h"
#include "scenes/hero.h"

namespace {

// Scheduling stops after this clock; a spawn frame is at most kMaxDelay later.
constexpr std::int32_t kLastScheduling = 2400;
constexpr int kMaxDelay = 180;
constexpr double kSpawnX = 640.0;

// From 2200 on the current interval is kept, which the 1500..2199 range made 20. A pass needs the
// clock to be a multiple of its interval: in 200..399 (interval 170) only clock 340 schedules.
std::int32_t IntervalFor(std::int32_t clock, std::int32_t current) {
    if (clock < 200) return 200;
    if (clock < 400) return 170;
    if (clock < 600) return 150;
    if (clock < 900) return 130;
    if (clock < 1200) return 110;
    if (clock < 1500) return 100;
    if (clock < 2200) return 20;
    return current;
}

// Walking speed of each kind, in tenths of a pixel per frame.
constexpr std::int32_t kSpeeds[3] = {20, 40, 60};

}  // namespace

void Monster::Draw() const {
    const int cx = static_cast<int>(x);
    const int cy = LaneCentre(lane);
    SetDrawBlendMode(DX_BLENDMODE_ALPHA, 130);
    DrawOval(cx, cy + 50, 50, 15, GetColor(0, 0, 0), TRUE);
    SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
    DrawRotaGraph(cx, cy, speed == 60 ? 0.25 : 0.5, 0.0, image, TRUE, FALSE);
}

// spawnSlots has no initialiser, so every slot is marked free here.
MonsterWaves::MonsterWaves() {
    for (auto& lane : spawnSlots)
        for (auto& slot : lane) slot = -1;
}

void MonsterWaves::MoveMonsters() {
    for (Monster& m : monsters) m.x = m.x - static_cast<double>(m.speed) / 10.0;
}

void MonsterWaves::Spawn() {
    spawnInterval = IntervalFor(clock, spawnInterval);

    if (clock % spawnInterval == 0 && clock <= kLastScheduling) {
        for (auto& lane : spawnSlots) {
            for (auto& slot : lane) {
                if (slot == -1) {
                    // GetRand(180) gives 0..180. A delay of 0 spawns in this same call, and a lane
                    // whose 16 slots are all booked gets nothing in this pass.
                    slot = clock + GetRand(kMaxDelay);
                    break;
                }
            }
        }
    }

    for (std::int32_t lane = 0; lane < 3; ++lane) {
        for (auto& slot : spawnSlots[lane]) {
            if (slot != clock) continue;
            const int r = GetRand(2);
            Monster m;
            m.x = kSpawnX;
            m.lane = lane;
            m.image = monsterImages[r];
            m.speed = kSpeeds[r];
            monsters.push_back(m);
            slot = -1;
        }
    }
}

void MonsterWaves::ResolveAttack() {
    // hero.Update runs earlier in the same frame, so a swing pressed while a lane change starts
    // hits nothing.
    if (hero->moveTimer != -1 || DecideFrames != 1) return;
    const double right = static_cast<double>(hero->reach) + hero->x;
    for (auto it = monsters.begin(); it != monsters.end(); ++it) {
        if (it->x > static_cast<double>(PartyLine) && it->x < right && it->lane == hero->lane) {
            // Only the earliest-spawned match is removed, then the loop ends.
            monsters.erase(it);
            return;
        }
    }
}

void MonsterWaves::ResolveContact() {
    for (auto it = monsters.begin(); it != monsters.end(); ++it) {
        if (it->x < static_cast<double>(PartyLine)) {
            PartyMember& member = Party[it->lane];
            ++member.hits;
            member.frameCount = 0;
            member.balloon = 1;
            member.pose = PoseReacting;
            member.poseTimer = 0;
            PlaySoundMem(SeList[1], DX_PLAYTYPE_BACK, TRUE);
            // There is one contact per frame; other monsters past the line wait for later frames.
            monsters.erase(it);
            return;
        }
    }
}
