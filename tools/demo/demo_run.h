// Runs the game through its own WinMain and frame loop with scripted input, optionally writing
// the call trace and timing the passes.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "demo_options.h"
#include "demo_script.h"

namespace platform {
class HeadlessBackend;
}

namespace demo {

// Exit statuses besides the game's own (0).
constexpr int kExitFailed = 1;    // the run happened but an output could not be delivered
constexpr int kExitBadUsage = 2;  // bad option, script, data folder or output file: nothing ran

// What tests can watch of a run.
struct Hooks {
    // Called in every pass of a headless run, after the script has set that pass's input.
    std::function<void(platform::HeadlessBackend&, int pass)> onPass;
    // Sees every trace line, with or without --trace.
    std::function<void(std::string_view line)> onTraceLine;
};

// One run of the game. The working directory is the data folder while the game runs and is
// restored afterwards; the game's state is reset first, so runs can follow each other in one
// process. Messages go to standard error; the stats to standard output (to standard error when
// the trace takes standard output).
int Run(const Options& options, std::vector<Event> events, const Hooks& hooks = {});

// The whole tool: the arguments after the program name to the exit status.
int Main(const std::vector<std::string>& args);

// Whether this build has the SDL backend.
bool HaveSdl();

}  // namespace demo
