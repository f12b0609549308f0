/*
 * Runs the demo binary as a child process with posix_spawn, with stdin from /dev/null and stdout
 * and stderr sent to files in a fresh temporary directory. It then waits for the child, reads both
 * files into a ProcessResult and removes them. ReadFile and SplitLines also serve tests that read
 * traces.
 */
#include "process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "support/fake_data.h"

extern char** environ;

namespace demotest {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Lines are split on '\n' by getline: a trailing newline adds no empty last line, and a final line
// without one is still kept.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// When the working directory cannot be changed or the spawn fails, the result keeps status -1 with
// empty out and err.
ProcessResult RunDemo(const std::vector<std::string>& args, const std::string& cwd) {
    const std::string dir = testsupport::MakeTempDir("proc");
    const std::string outPath = dir + "/out", errPath = dir + "/err";

    std::vector<std::string> argv = {LANEGUARD_DEMO_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    // The child starts in `cwd`: change there around the spawn (tests run one at a time).
    char previous[4096];
    ProcessResult result;
    if (getcwd(previous, sizeof previous) == nullptr || chdir(cwd.c_str()) != 0) return result;
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), environ);
    // The directory is restored before rc is checked, so a failed spawn still leaves the test in
    // its own directory.
    if (chdir(previous) != 0) return result;
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return result;

    int wstatus = 0;
    // Retries until waitpid succeeds, for example after a signal interrupts it.
    while (waitpid(pid, &wstatus, 0) < 0) {}
    // A child killed by a signal reports -1, the same as the default.
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    rmdir(dir.c_str());
    return result;
}

}  // namespace demotest
