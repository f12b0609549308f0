/*
 * Holds the current edition in one shared state and maps the game's data paths onto it. SetEdition
 * picks the code, falling back to the base edition for anything that is not a language code, and
 * loads its faces. ResolveDataPath and EditionFaces then read that state until the next call.
 */
#include "platform/common/edition.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "platform/common/media_probe.h"
#include "platform/language.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

struct EditionState {
    std::string code = kBaseEdition;
    std::vector<std::string> faces;
};

EditionState& State() {
    static EditionState state;
    return state;
}

std::string Folder(const std::string& code) { return "lang/" + code; }

}  // namespace

void SetEdition(const std::string& code) {
    EditionState& s = State();
    // Only a language code names a folder: nothing from outside can point the reads elsewhere.
    s.code = IsLanguageCode(code) ? code : kBaseEdition;
    // Cleared first, so a new edition without a readable faces.txt has no faces, not the old
    // edition's.
    s.faces.clear();
    if (s.code == kBaseEdition) return;
    std::vector<unsigned char> bytes;
    if (ReadDataFile(Folder(s.code) + "/faces.txt", FileKind::Text, &bytes))
        s.faces = ParseFaces(std::string(bytes.begin(), bytes.end()));
}

const std::string& Edition() { return State().code; }

std::string ResolveDataPath(const std::string& path) {
    const EditionState& s = State();
    // E.g. edition "en" turns "img/a.png" into "lang/en/img/a.png" when that entry exists; the
    // base edition, empty paths and absolute paths pass through unchanged.
    if (s.code == kBaseEdition || path.empty() || fs::path(path).is_absolute()) return path;
    const std::string overlay = Folder(s.code) + "/" + path;
    std::error_code ec;
    // Any entry counts, so a file of the edition that is no regular file is refused, not skipped.
    return fs::exists(fs::symlink_status(overlay, ec)) ? overlay : path;
}

const std::vector<std::string>& EditionFaces() { return State().faces; }

std::vector<std::string> AvailableEditions(const std::string& dataDir) {
    std::vector<std::string> codes;
    std::error_code ec;
    // A missing lang folder or a listing error ends the scan, leaving only the base edition.
    for (fs::directory_iterator it(fs::path(dataDir) / "lang", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code dirError;
        if (name != kBaseEdition && IsLanguageCode(name) && it->is_directory(dirError)) codes.push_back(name);
    }
    std::sort(codes.begin(), codes.end());
    codes.insert(codes.begin(), kBaseEdition);
    return codes;
}

std::vector<std::string> ParseFaces(const std::string& text) {
    std::vector<std::string> faces;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only "story " lines count, so comment lines fall out here. The family is trimmed of
        // spaces, so "story  Noto Sans \r" gives "Noto Sans" and a bare "story " gives nothing.
        if (line.rfind("story ", 0) != 0) continue;
        const std::size_t first = line.find_first_not_of(' ', 6);
        if (first == std::string::npos) continue;
        faces.push_back(line.substr(first, line.find_last_not_of(' ') - first + 1));
    }
    return faces;
}

}  // namespace platform
