// Drawing the party: in the three battle lanes (which also steps each member's pose timer and
// frame counter), and side by side in the opening story's line-up.
#pragma once

#include <cstdint>

// For members 0, 1, 2: step the pose timer, draw shadow, pose image and balloon in the member's
// lane, then count one more frame. Leaves the blend mode at no blending.
void DrawPartyInLanes();
// The line-up with the member of `kind` forward (speaking pose, full brightness) and the others
// dimmed and standing. Changes no party field; leaves the brightness at 255.
void DrawLineupFocus(std::int32_t kind);
// The line-up with every member dimmed and standing. Changes no party field.
void DrawLineupDimmed();
