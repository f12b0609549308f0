// The game binary: into the data folder, the real backend, then the game's own entry point.
// On Windows the program starts at the desktop entry point in main_win32.cpp instead of main().
#include "app/winmain.h"
#include "platform/backend.h"
#include "platform/backend_select.h"
#include "platform/data_folder.h"

#ifndef LANEGUARD_INSTALLED_DATA
#define LANEGUARD_INSTALLED_DATA "../share/laneguard"
#endif

int RunGame() {
    // The game reads its files relative to the working directory. Installed, they lie in
    // share/laneguard beside bin/ (on Windows beside the .exe itself); in the build tree, in
    // data/ beside the binary. Where neither holds them, the working directory is left as it is.
    platform::EnterDataFolder(platform::PathFromUtf8(platform::ExecutableFolder()),
                              {LANEGUARD_INSTALLED_DATA, "data"});

    platform::SetBackend(platform::CreatePlayBackend());
    char noCommandLine[] = "";
    const int status = WinMain(nullptr, nullptr, noCommandLine, 1);
    // A window that could not open has been reported on stderr; say so in the exit status too.
    return platform::ActiveBackend().InitFailed() ? 1 : status;
}

#if !defined(_WIN32)
int main() { return RunGame(); }
#endif
