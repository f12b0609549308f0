/*
 * Starts one Xvfb process per test program and points DISPLAY at it. The child gets a pipe's write
 * end through -displayfd and writes its display number there once it accepts connections. The
 * outcome is cached in file-scope globals, so later calls return the first result. StopXvfb
 * terminates and reaps the child.
 */
#include "xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace sdltest {
namespace {

pid_t g_pid = -1;
bool g_tried = false;
bool g_ok = false;
std::string g_error;

}  // namespace

bool StartXvfb() {
    // Only the first call tries to start the server.
    if (g_tried) return g_ok;
    g_tried = true;
    int fds[2];
    if (pipe(fds) != 0) {
        g_error = "pipe failed";
        return false;
    }
    // The write end is not closed in the spawn actions, so the child inherits it under this
    // number.
    const std::string fdArg = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb",        "-displayfd", fdArg, "-screen", "0",
                                     "1024x768x24", "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child does not keep the read end.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int rc = posix_spawnp(&g_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that reads see end-of-file if the child exits without
    // reporting.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        g_pid = -1;
        g_error = "Xvfb is not installed";
        return false;
    }
    // Xvfb writes the display number once it accepts connections (10 s at most on a busy machine).
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // Reads one byte at a time until a newline, end of file, an error or 10 s without data.
    while (poll(&p, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        g_error = "Xvfb did not report a display";
        StopXvfb();
        return false;
    }
    // For example, "1" becomes ":1".
    setenv("DISPLAY", (":" + number).c_str(), 1);
    g_ok = true;
    return true;
}

void StopXvfb() {
    if (g_pid > 0) {
        kill(g_pid, SIGTERM);
        int status = 0;
        waitpid(g_pid, &status, 0);
        g_pid = -1;
    }
}

std::string XvfbError() { return g_error; }

}  // namespace sdltest
