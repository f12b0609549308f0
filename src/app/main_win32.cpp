// The game's entry point on Windows: a desktop program (no console window opens) that the system
// starts at wWinMain, the Unicode form of the desktop entry point. The game's own WinMain, which
// the compiler gives the system's WinMain linkage, is then called by RunGame just as on Linux,
// after the same start-up. The entry point's arguments are not used.
int RunGame();

struct HINSTANCE__;
extern "C" int __stdcall wWinMain(HINSTANCE__* /*instance*/, HINSTANCE__* /*previous*/, wchar_t* /*commandLine*/,
                                  int /*show*/) {
    return RunGame();
}
