// The game binary: the real backend, then the game's own entry point.
#include "app/winmain.h"
#include "platform/backend.h"
#include "platform/backend_select.h"

int main() {
    platform::SetBackend(platform::CreatePlayBackend());
    char noCommandLine[] = "";
    const int status = WinMain(nullptr, nullptr, noCommandLine, 1);
    // A window that could not open has been reported on stderr; say so in the exit status too.
    return platform::ActiveBackend().InitFailed() ? 1 : status;
}
