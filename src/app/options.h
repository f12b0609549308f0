// The game's command line:
//   laneguard [--fullscreen | --window] [--lang CODE] [--record FILE] | --help | --version
#pragma once

#include <optional>
#include <string>
#include <vector>

struct GameOptions {
    bool help = false;
    bool version = false;
    std::optional<bool> fullscreen;         // --fullscreen / --window: start that way (the last one counts)
    std::optional<std::string> recordPath;  // --record FILE
    std::optional<std::string> lang;        // --lang CODE: this edition, whatever the system's language
};

// Reads the arguments after the program name. On a bad one returns false and puts a one-line
// message naming it into *error.
bool ParseGameOptions(const std::vector<std::string>& args, GameOptions* options, std::string* error);

// The text --help prints.
const char* GameUsage();
