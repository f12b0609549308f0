// The game binary: the real backend, then the game's own entry point.
#include "app/winmain.h"
#include "platform/backend.h"
#include "platform/backend_select.h"

int main() {
    platform::SetBackend(platform::CreatePlayBackend());
    char noCommandLine[] = "";
    return WinMain(nullptr, nullptr, noCommandLine, 1);
}
