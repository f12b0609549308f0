// Finding the game's data from where its executable lies, so that it starts from any working
// directory (desktop launchers start programs in the home folder).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// A path from UTF-8 text (what SDL reports), whatever the system's own narrow encoding is.
std::filesystem::path PathFromUtf8(const std::string& utf8);

// True when `dir` holds the game's data: the folders pic, sound, music and text.
bool HoldsGameData(const std::filesystem::path& dir);

// The first of `candidates` (each relative to `exeDir`) that holds the game's data; empty when
// none does or `exeDir` is empty.
std::filesystem::path FindDataFolder(const std::filesystem::path& exeDir, const std::vector<std::string>& candidates);

// Makes the folder FindDataFolder finds the working directory and returns it; returns an empty
// path and stays where it is when there is none (or it cannot be entered).
std::filesystem::path EnterDataFolder(const std::filesystem::path& exeDir, const std::vector<std::string>& candidates);

}  // namespace platform
