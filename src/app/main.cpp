// The game binary: the command line, into the data folder, the real backend, then the game's own
// entry point. On Windows the program starts at the desktop entry point in main_win32.cpp, which
// hands its command line to RunGame as main() does here.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/winmain.h"
#include "platform/backend.h"
#include "platform/backend_select.h"
#include "platform/common/edition.h"
#include "platform/data_folder.h"
#include "platform/input_log.h"
#include "platform/language.h"

#ifndef LANEGUARD_INSTALLED_DATA
#define LANEGUARD_INSTALLED_DATA "../share/laneguard"
#endif
#ifndef LANEGUARD_VERSION
#define LANEGUARD_VERSION "unknown"
#endif

namespace {

// One line on standard error; control bytes from the command line cannot break it.
int Fail(int status, std::string message) {
    for (char& c : message)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    std::fprintf(stderr, "laneguard: %s\n", message.c_str());
    return status;
}

}  // namespace

// The arguments after the program's name, as UTF-8.
int RunGame(const std::vector<std::string>& args) {
    GameOptions options;
    std::string error;
    if (!ParseGameOptions(args, &options, &error)) return Fail(2, error);
    if (options.help) {
        std::fputs(GameUsage(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("laneguard " LANEGUARD_VERSION);
        return 0;
    }

    // The recording is opened where the player started the game, before it moves into its data.
    std::FILE* record = nullptr;
    if (options.recordPath) {
        record = std::fopen(options.recordPath->c_str(), "wb");
        if (record == nullptr) return Fail(2, "cannot write '" + *options.recordPath + "': " + std::strerror(errno));
    }

    // The game reads its files relative to the working directory. Installed, they lie in
    // share/laneguard beside bin/ (on Windows beside the .exe itself); in the build tree, in
    // data/ beside the binary. Where neither holds them, the working directory is left as it is.
    platform::EnterDataFolder(platform::PathFromUtf8(platform::ExecutableFolder()), {LANEGUARD_INSTALLED_DATA, "data"});

    // The edition: the one asked for, else the one for the system's language.
    const std::vector<std::string> editions = platform::AvailableEditions();
    std::string edition = platform::ChooseEdition(platform::SystemLanguage(), editions);
    if (options.lang) {
        edition = *options.lang;
        if (std::find(editions.begin(), editions.end(), edition) == editions.end()) {
            if (record != nullptr) std::fclose(record);
            return Fail(2, "no '" + edition + "' edition in the data folder (try --lang ja or --lang en)");
        }
    }
    platform::SetEdition(edition);

    // Every launch deals a different game.
    const unsigned long long seed = platform::EntropySeed();
    platform::SeedRandom(seed);
    platform::InputLog log(record, seed);
    if (record != nullptr) platform::SetInputLog(&log);

    platform::PlayOptions play;
    play.fullscreen = options.fullscreen;
    platform::SetBackend(platform::CreatePlayBackend(play));
    char noCommandLine[] = "";
    int status = WinMain(nullptr, nullptr, noCommandLine, 1);
    // A window that could not open has been reported on stderr; say so in the exit status too.
    if (platform::ActiveBackend().InitFailed()) status = 1;

    if (record != nullptr) {
        platform::SetInputLog(nullptr);
        const bool written = log.Finish();
        if (std::fclose(record) != 0 || !written)
            return Fail(1, "writing the recording '" + *options.recordPath + "' failed");
    }
    return status;
}

#if !defined(_WIN32)
int main(int argc, char** argv) { return RunGame(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc)); }
#endif
