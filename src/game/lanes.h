// Battle geometry shared by the party, the hero and the monsters.
#pragma once

#include <cstdint>

// Height of one battle lane; lane n has its centre line at n * LaneHeight + LaneHeight / 2.
constexpr std::int32_t LaneHeight = 160;
// A monster left of this x has reached the party; the hero's swing only takes monsters right of it.
constexpr std::int32_t PartyLine = LaneHeight / 2;

constexpr std::int32_t LaneCentre(std::int32_t lane) { return lane * LaneHeight + LaneHeight / 2; }
