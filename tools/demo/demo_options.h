// The demo tool's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace demo {

enum class Video { None, Sdl };

// --shot N:FILE: save what pass N drew.
struct Shot {
    int pass = 0;
    std::string path;
};

struct Options {
    std::optional<std::string> dataDir;  // --data; unset: the pack the build generates
    std::optional<std::string> inputPath;
    std::optional<int> frames;  // --frames N: the window closes in pass N + 1
    unsigned long long seed = 1;
    bool seedGiven = false;  // --seed was given: it overrides the script's seed line
    std::optional<int> randConst;
    std::optional<std::string> tracePath;  // "-" for standard output
    std::string lang = "ja";               // --lang: the edition played (Japanese unless asked)
    Video video = Video::None;
    std::vector<Shot> shots;
    bool fast = false;
    bool stats = false;
    bool help = false;
};

// Reads the arguments that follow the program name. On a bad option returns false and puts a
// one-line message naming it into *error.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error);

// The usage text printed by --help.
const char* UsageText();

}  // namespace demo
