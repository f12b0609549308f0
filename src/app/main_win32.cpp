// The game's entry point on Windows: a desktop program (no console window opens) that the system
// starts at wWinMain, the Unicode form of the desktop entry point. The game's own WinMain, which
// the compiler gives the system's WinMain linkage, is then called by RunGame just as on Linux,
// after the same start-up and with the same options, taken from the C runtime's wide arguments.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int RunGame(const std::vector<std::string>& args);

struct HINSTANCE__;
extern "C" int __stdcall wWinMain(HINSTANCE__* /*instance*/, HINSTANCE__* /*previous*/, wchar_t* /*commandLine*/,
                                  int /*show*/) {
    std::vector<std::string> args;
    for (int i = 1; __wargv != nullptr && i < __argc; ++i) {
        const auto utf8 = std::filesystem::path(__wargv[i]).u8string();
        args.emplace_back(utf8.begin(), utf8.end());
    }
    return RunGame(args);
}
