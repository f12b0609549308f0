/*
 * Advances the pass clock, runs the onPass hook with the new pass number, then reports a planned
 * ScreenFlip failure if one is set for that pass.
 */
#include "platform/headless/headless_backend.h"

namespace platform {

int HeadlessBackend::Present() {
    ++pass_;
    if (onPass) onPass(*this, pass_);
    return pass_ == failScreenFlipAtPass ? -1 : 0;
}

}  // namespace platform
