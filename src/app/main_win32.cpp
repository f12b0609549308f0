// The game's entry point on Windows: a desktop program (no console window opens), started by
// the system at WinMain. Its arguments are not used; the start is the same as on Linux.
int RunGame();

struct HINSTANCE__;
extern "C" int __stdcall WinMain(HINSTANCE__* /*instance*/, HINSTANCE__* /*previous*/, char* /*commandLine*/,
                                 int /*show*/) {
    return RunGame();
}
