// laneguard-demo: plays a scripted demo through the game's own start-up and frame loop, writes
// the call trace and times the passes. See demo_options.h for the command line.
#include <string>
#include <vector>

#include "demo_run.h"

int main(int argc, char** argv) { return demo::Main(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc)); }
