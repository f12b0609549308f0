// laneguard_install_probe: starts an installed game the way a desktop launcher does, in a private
// X server, and tells whether it drew its title screen.
//
//   laneguard_install_probe (--desktop FILE | --binary PATH) --cwd DIR --logo PNG --expect title|no-title
//
// The game is started from the Exec line of the desktop entry (or the binary given) in DIR, with
// HOME pointing there too. Its window is read back from the X server and compared with the title
// logo, which the title screen draws over the whole window. With --expect title the probe waits
// (20 s at most) for the logo to show; with --expect no-title it watches for 3 s after the window
// appears and requires that the logo never shows. Either way the game must then end with status 0
// when asked to stop (SIGTERM, which SDL turns into a window close). Exit status 0 when all held.
#include <SDL.h>
#include <SDL_image.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

int Fail(const std::string& message) {
    std::fprintf(stderr, "install probe: %s\n", message.c_str());
    return 1;
}

// The program named by a desktop entry's Exec line: its first argument, with the format's
// quoting and escapes undone.
std::optional<std::string> ExecProgram(const std::string& desktopFile) {
    std::ifstream in(desktopFile);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("Exec=", 0) != 0) continue;
        // String-value escapes first (\\ -> \), then the Exec quoting.
        std::string value;
        for (std::size_t i = 5; i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '\\') ++i;
            value += line[i];
        }
        std::string arg;
        std::size_t i = 0;
        if (!value.empty() && value[0] == '"') {
            for (i = 1; i < value.size() && value[i] != '"'; ++i) {
                if (value[i] == '\\' && i + 1 < value.size()) ++i;
                arg += value[i];
            }
        } else {
            for (; i < value.size() && value[i] != ' '; ++i) arg += value[i];
        }
        std::string out;  // %% is a literal %
        for (std::size_t k = 0; k < arg.size(); ++k) {
            if (arg[k] == '%' && k + 1 < arg.size() && arg[k + 1] == '%') ++k;
            out += arg[k];
        }
        return out;
    }
    return std::nullopt;
}

pid_t StartGame(const std::string& program, const std::string& cwd) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlives the probe
    if (chdir(cwd.c_str()) != 0) _exit(126);
    setenv("HOME", cwd.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
}

// The game's window: a viewable top-level window of 640 x 480.
Window FindGameWindow(Display* d) {
    Window root = DefaultRootWindow(d), parent = 0, *children = nullptr;
    unsigned int n = 0;
    Window found = 0;
    if (XQueryTree(d, root, &root, &parent, &children, &n) == 0) return 0;
    for (unsigned int i = 0; i < n && found == 0; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(d, children[i], &a) != 0 && a.map_state == IsViewable && a.width == 640 &&
            a.height == 480)
            found = children[i];
    }
    if (children != nullptr) XFree(children);
    return found;
}

// Share of the window's pixels that match the logo's (each channel within 8).
double MatchWithLogo(Display* d, Window w, const SDL_Surface* logo) {
    XImage* img = XGetImage(d, w, 0, 0, 640, 480, AllPlanes, ZPixmap);
    if (img == nullptr) return 0.0;
    long same = 0;
    for (int y = 0; y < 480; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(logo->pixels) + y * logo->pitch);
        for (int x = 0; x < 640; ++x) {
            const unsigned long p = XGetPixel(img, x, y);
            const Uint32 q = row[x];
            auto close = [](unsigned long a, unsigned long b) { return (a > b ? a - b : b - a) <= 8; };
            if (close((p >> 16) & 0xFF, (q >> 16) & 0xFF) && close((p >> 8) & 0xFF, (q >> 8) & 0xFF) &&
                close(p & 0xFF, q & 0xFF))
                ++same;
        }
    }
    XDestroyImage(img);
    return static_cast<double>(same) / (640.0 * 480.0);
}

// Windows may go away between listing and reading them: such errors are not the probe's concern.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// Asks the game to stop and returns its exit status (-1: it did not end normally within 10 s).
int StopGame(pid_t pid) {
    kill(pid, SIGTERM);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    int status = 0;
    while (Clock::now() < deadline) {
        const pid_t r = waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    std::string desktop, binary, cwd, logoPath, expect;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        const std::string val = argv[i + 1];
        if (opt == "--desktop") desktop = val;
        else if (opt == "--binary") binary = val;
        else if (opt == "--cwd") cwd = val;
        else if (opt == "--logo") logoPath = val;
        else if (opt == "--expect") expect = val;
        else return Fail("unknown option " + opt);
    }
    if (argc % 2 == 0 || (desktop.empty() == binary.empty()) || cwd.empty() || logoPath.empty() ||
        (expect != "title" && expect != "no-title"))
        return Fail("usage: (--desktop FILE | --binary PATH) --cwd DIR --logo PNG --expect title|no-title");

    std::string program = binary;
    if (!desktop.empty()) {
        const auto exec = ExecProgram(desktop);
        if (!exec) return Fail("no Exec line in " + desktop);
        program = *exec;
    }
    SDL_Surface* raw = IMG_Load(logoPath.c_str());
    if (raw == nullptr) return Fail("cannot read the logo " + logoPath);
    SDL_Surface* logo = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(raw);
    if (logo == nullptr || logo->w != 640 || logo->h != 480) return Fail("the logo is not a 640 x 480 picture");

    if (!sdltest::StartXvfb()) return Fail(sdltest::XvfbError());
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return Fail("cannot connect to the X server");
    XSetErrorHandler(IgnoreXError);

    std::printf("starting %s in %s\n", program.c_str(), cwd.c_str());
    const pid_t pid = StartGame(program, cwd);
    if (pid < 0) return Fail("fork failed");

    const auto start = Clock::now();
    std::optional<Clock::time_point> windowSeen;
    double best = 0.0;
    bool titleShown = false;
    bool ended = false;
    std::string trouble;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            ended = true;
            trouble = "the game ended by itself (status " +
                      std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
            break;
        }
        const Window w = FindGameWindow(d);
        if (w != 0) {
            if (!windowSeen) windowSeen = Clock::now();
            const double m = MatchWithLogo(d, w, logo);
            best = std::max(best, m);
            if (m >= 0.99) {
                titleShown = true;
                break;
            }
        }
        const auto now = Clock::now();
        if (expect == "no-title" && windowSeen && now - *windowSeen > std::chrono::seconds(3)) break;
        if (now - start > std::chrono::seconds(20)) {
            if (!windowSeen) trouble = "no 640 x 480 window appeared within 20 s";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const int exitStatus = ended ? 0 : StopGame(pid);
    XCloseDisplay(d);
    sdltest::StopXvfb();
    SDL_FreeSurface(logo);

    if (!trouble.empty()) return Fail(trouble);
    std::printf("window pixels matching the title logo: %.1f %% at best; %s after %.1f s\n", best * 100.0,
                titleShown ? "title shown" : "no title", seconds);
    if (expect == "title" && !titleShown) return Fail("the title screen was not drawn");
    if (expect == "no-title" && titleShown) return Fail("the title screen was drawn, though it should not have been");
    if (exitStatus != 0)
        return Fail("the game did not end with status 0 when asked to stop (" + std::to_string(exitStatus) + ")");
    return 0;
}
