// A private X server for the window tests: Xvfb on a free display, found with -displayfd, started
// once for the test program and stopped at its end.
#pragma once

#include <string>

namespace sdltest {

// Starts Xvfb (once) and points DISPLAY at it. False when no Xvfb could be started.
bool StartXvfb();
void StopXvfb();
std::string XvfbError();

}  // namespace sdltest
