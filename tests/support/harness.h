// Test harness: a headless backend with a recorder attached, working in a fake data folder, with
// every piece of game state reset; and helpers to run the whole game for a number of passes.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/kit.h"
#include "platform/recorder.h"
#include "support/fake_data.h"

namespace testsupport {

// Lines of a trace (without their pass number) of one pass, or of every pass when pass < 0, that
// begin with `prefix`.
std::vector<std::string> CallsIn(const std::vector<std::string>& trace, int pass, const std::string& prefix = "");
// (pass, scene) of every scene start in a trace, scene being "title", "battle" or "ending": each
// scene's Initialize reads or loads a file of its own.
std::vector<std::pair<int, std::string>> SceneStarts(const std::vector<std::string>& trace);

class KitHarness {
public:
    explicit KitHarness(const FakeDataOptions& options = {});
    ~KitHarness();
    KitHarness(const KitHarness&) = delete;
    KitHarness& operator=(const KitHarness&) = delete;

    platform::HeadlessBackend& backend() { return *backend_; }
    platform::Kit& kit() { return platform::ActiveKit(); }
    platform::Recorder& recorder() { return recorder_; }
    const std::vector<std::string>& lines() const { return recorder_.Lines(); }
    const std::string& dataDir() const { return dataDir_; }

    // Runs WinMain; `input` is called at the start of every pass; the window closes at pass
    // `passes` + 1, so exactly `passes` passes run the scenes. Returns WinMain's result.
    int RunGame(int passes, std::function<void(platform::HeadlessBackend&, int pass)> input = {});

    // Trace lines (without their pass number) of one pass, or every line when pass < 0.
    std::vector<std::string> Calls(int pass = -1) const { return CallsIn(lines(), pass); }
    // Trace lines of a pass that begin with the given operation name.
    std::vector<std::string> CallsOf(const std::string& op, int pass = -1) const;
    // Clears the recorded lines (the pass number goes on).
    void ClearLines();

private:
    std::string previousDir_;
    std::string dataDir_;
    platform::HeadlessBackend* backend_ = nullptr;
    platform::Recorder recorder_;
};

// A trace line without its result: "Op(args)".
std::string Call(const std::string& line);
// Every line without its result.
std::vector<std::string> CallsOnly(const std::vector<std::string>& lines);

// A scripted key: held in every pass from `from` through `to` (inclusive).
struct KeyHold {
    int code;
    int from;
    int to;
};
// Input function holding keys over pass ranges.
std::function<void(platform::HeadlessBackend&, int)> HoldKeys(std::vector<KeyHold> holds);

}  // namespace testsupport
