#include "platform/sdl/pacer.h"

namespace platform::sdl {

FramePacer::FramePacer(std::uint64_t ticksPerSecond, int hz)
    : freq_(ticksPerSecond == 0 ? 1 : ticksPerSecond),
      hz_(hz <= 0 ? 60 : hz),
      period_(freq_ / static_cast<std::uint64_t>(hz_)),
      sleepMargin_(freq_ / 500),      // 2 ms: the usual oversleep of a loaded machine
      stallLimit_(period_ * 2) {}    // two whole frames late

}  // namespace platform::sdl
