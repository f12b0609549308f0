/*
 * Runs the whole game headless inside a fresh fake data folder and filters the trace it records.
 * The constructor builds the folder, makes it the working directory, installs a headless backend
 * with the harness's recorder, and resets shared and game state; the destructor takes these back
 * down and deletes the folder. RunGame hooks the backend's per-pass callback to feed input and to
 * ask for the window to close, then enters WinMain. Each trace line starts with its pass number
 * and a space; the helpers below match that number or strip it.
 */
#include "support/harness.h"

#include <unistd.h>

#include <filesystem>

#include "app/winmain.h"

namespace testsupport {
namespace fs = std::filesystem;

KitHarness::KitHarness(const FakeDataOptions& options) {
    previousDir_ = fs::current_path().string();
    dataDir_ = MakeTempDir("data");
    MakeFakeDataDir(dataDir_, options);
    // Moving into the folder lets the game's relative paths, such as text/Opening.csv, find the
    // fake files.
    fs::current_path(dataDir_);
    auto backend = std::make_unique<platform::HeadlessBackend>();
    // The raw pointer is taken before ownership moves to SetBackend; it is used only while that
    // backend stays installed.
    backend_ = backend.get();
    platform::SetBackend(std::move(backend));
    platform::ResetSharedState();
    platform::SetRecorder(&recorder_);
    ResetGameState();
}

KitHarness::~KitHarness() {
    platform::SetRecorder(nullptr);
    platform::SetBackend(nullptr);
    platform::ResetSharedState();
    ResetGameState();
    // The error_code overloads keep the destructor from throwing when the old directory or the
    // data folder is gone.
    std::error_code ec;
    fs::current_path(previousDir_, ec);
    fs::remove_all(dataDir_, ec);
}

int KitHarness::RunGame(int passes, std::function<void(platform::HeadlessBackend&, int)> input) {
    backend_->onPass = [passes, input](platform::HeadlessBackend& b, int pass) {
        if (input) input(b, pass);
        if (pass > passes) b.RequestClose();
    };
    // WinMain takes a non-const char*, so a writable empty array is passed instead of a literal.
    char noCommandLine[] = "";
    return WinMain(nullptr, nullptr, noCommandLine, 1);
}

static std::string WithoutPass(const std::string& line) {
    const auto space = line.find(' ');
    return space == std::string::npos ? line : line.substr(space + 1);
}

std::vector<std::string> CallsIn(const std::vector<std::string>& trace, int pass, const std::string& prefix) {
    std::vector<std::string> out;
    const std::string head = std::to_string(pass) + " ";
    for (const auto& l : trace) {
        // The trailing space in head keeps pass 7 from matching lines of pass 70; a negative pass
        // skips this test and keeps every line.
        if (pass >= 0 && l.compare(0, head.size(), head) != 0) continue;
        std::string call = WithoutPass(l);
        if (call.compare(0, prefix.size(), prefix) == 0) out.push_back(std::move(call));
    }
    return out;
}

std::vector<std::pair<int, std::string>> SceneStarts(const std::vector<std::string>& trace) {
    std::vector<std::pair<int, std::string>> starts;
    for (const auto& line : trace) {
        const std::string call = WithoutPass(line);
        const char* scene = nullptr;
        if (call.rfind("FileRead_open(\"text/Opening.csv\"", 0) == 0) scene = "title";
        if (call.rfind("LoadGraph(\"pic/chara/BGA.png\"", 0) == 0) scene = "battle";
        if (call.rfind("FileRead_open(\"text/Ending.csv\"", 0) == 0) scene = "ending";
        // std::stoi reads the leading pass number and stops at the space after it.
        if (scene != nullptr) starts.emplace_back(std::stoi(line), scene);
    }
    return starts;
}

std::vector<std::string> KitHarness::CallsOf(const std::string& op, int pass) const {
    return CallsIn(lines(), pass, op + "(");
}

void KitHarness::ClearLines() {
    // Clear also drops the pass count, so BeginPass is replayed that many times and later lines
    // keep their pass numbers.
    const int pass = recorder_.Pass();
    recorder_.Clear();
    for (int i = 0; i < pass; ++i) recorder_.BeginPass();
}

// With no " -> " in the line, rfind gives npos and substr keeps the whole line.
std::string Call(const std::string& line) { return line.substr(0, line.rfind(" -> ")); }

std::vector<std::string> CallsOnly(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    for (const auto& l : lines) out.push_back(Call(l));
    return out;
}

std::function<void(platform::HeadlessBackend&, int)> HoldKeys(std::vector<KeyHold> holds) {
    return [holds](platform::HeadlessBackend& b, int pass) {
        // Every key is released each pass, so only holds whose range covers this pass leave a key
        // down.
        b.ReleaseAllKeys();
        for (const auto& h : holds)
            if (pass >= h.from && pass <= h.to) b.SetKey(h.code, true);
    };
}

}  // namespace testsupport
