/*
 * Finds the game's data folder relative to the executable. Each candidate is joined to exeDir and
 * normalised, and the first one in which all four subfolders exist wins. EnterDataFolder then
 * makes that folder the working directory. Failures come back as empty paths rather than
 * exceptions, because the calls that touch the disk take an error_code.
 */
#include "platform/data_folder.h"

#include <system_error>

namespace platform {

namespace fs = std::filesystem;

fs::path PathFromUtf8(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

bool HoldsGameData(const fs::path& dir) {
    std::error_code ec;
    for (const char* sub : {"pic", "sound", "music", "text"})
        if (!fs::is_directory(dir / sub, ec)) return false;
    return true;
}

fs::path FindDataFolder(const fs::path& exeDir, const std::vector<std::string>& candidates) {
    if (exeDir.empty()) return {};
    for (const std::string& c : candidates) {
        const fs::path dir = (exeDir / c).lexically_normal();
        if (HoldsGameData(dir)) return dir;
    }
    return {};
}

fs::path EnterDataFolder(const fs::path& exeDir, const std::vector<std::string>& candidates) {
    const fs::path dir = FindDataFolder(exeDir, candidates);
    if (dir.empty()) return {};
    std::error_code ec;
    fs::current_path(dir, ec);
    return ec ? fs::path{} : dir;
}

}  // namespace platform
