// Runs the demo tool as a child process and collects what it printed.
#pragma once

#include <string>
#include <vector>

namespace demotest {

struct ProcessResult {
    int status = -1;  // exit status, or -1 when the child did not exit normally
    std::string out;
    std::string err;
};

// Runs the laneguard-demo binary with `args` in the working directory `cwd`.
ProcessResult RunDemo(const std::vector<std::string>& args, const std::string& cwd);

std::string ReadFile(const std::string& path);
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace demotest
