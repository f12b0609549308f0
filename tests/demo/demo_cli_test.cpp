// laneguard-demo as a process: what its command line promises.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo_run.h"
#include "process.h"
#include "support/fake_data.h"

namespace {

namespace fs = std::filesystem;
using demotest::ReadFile;
using demotest::RunDemo;
using demotest::SplitLines;

// A working folder for the process with a fake data pack in data/; relative paths given to the
// tool resolve here.
class DemoCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::MakeTempDir("demo-cli");
        testsupport::MakeFakeDataDir(dir_ + "/data");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void Write(const std::string& name, const std::string& text) { testsupport::WriteFile(dir_ + "/" + name, text); }
    std::string Read(const std::string& name) { return ReadFile(dir_ + "/" + name); }
    bool Exists(const std::string& name) { return fs::exists(dir_ + "/" + name); }
    demotest::ProcessResult Run(std::vector<std::string> args) { return RunDemo(args, dir_); }
    // Runs with the fake pack and the trace in a file; returns the trace's lines.
    std::vector<std::string> Trace(std::vector<std::string> args) {
        args.insert(args.end(), {"--data", "data", "--trace", "trace.txt"});
        const auto r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return SplitLines(Read("trace.txt"));
    }

    std::string dir_;
};

// Lines of one pass, without the pass number.
std::vector<std::string> PassLines(const std::vector<std::string>& trace, int pass) {
    std::vector<std::string> out;
    const std::string prefix = std::to_string(pass) + " ";
    for (const auto& l : trace)
        if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
    return out;
}

std::vector<std::string> Matching(const std::vector<std::string>& trace, const std::string& part) {
    std::vector<std::string> out;
    for (const auto& l : trace)
        if (l.find(part) != std::string::npos) out.push_back(l);
    return out;
}

TEST_F(DemoCli, BadUsageIsOneLineExitTwoAndNothingRuns) {
    Write("bad-script.txt", "1 down UP\n2 wiggle Z\n");
    Write("late-script.txt", "5 tap Z\n4 tap Z\n");
    struct Case {
        std::vector<std::string> args;
        std::string named;
    };
    std::vector<Case> cases = {
        {{"--frames", "ten"}, "--frames"},
        {{"--seed"}, "--seed"},
        {{"--bogus"}, "--bogus"},
        {{"--video", "vulkan"}, "--video"},
        {{"--input", "bad-script.txt"}, "bad-script.txt:2"},
        {{"--input", "late-script.txt"}, "late-script.txt:2"},
        {{"--input", "no-such-script.txt"}, "no-such-script.txt"},
        {{"--data", "no-such-folder"}, "no-such-folder"},
        {{"--data", "bad-script.txt"}, "bad-script.txt"},  // a file, not a folder
        {{"--trace", "no-such-folder/t.txt", "--frames", "1"}, "no-such-folder/t.txt"},
    };
    if (!demo::HaveSdl()) cases.push_back({{"--video", "sdl"}, "--video sdl"});
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--data", "data", "--trace", "trace.txt"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto r = Run(args);
        EXPECT_EQ(r.status, 2) << c.named;
        EXPECT_EQ(r.out, "") << c.named;
        const auto lines = SplitLines(r.err);
        ASSERT_EQ(lines.size(), 1u) << r.err;
        EXPECT_EQ(lines[0].rfind("laneguard-demo: ", 0), 0u) << r.err;
        EXPECT_NE(lines[0].find(c.named), std::string::npos) << r.err;
        EXPECT_FALSE(Exists("trace.txt")) << "nothing may run: " << c.named;
    }
}

TEST_F(DemoCli, HelpPrintsUsage) {
    const auto r = Run({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("usage: laneguard-demo [options]"), std::string::npos);
    EXPECT_NE(r.out.find("--rand-const"), std::string::npos);
}

TEST_F(DemoCli, FramesNClosesInPassNPlusOne) {
    const auto trace = Trace({"--frames", "3"});
    ASSERT_GE(trace.size(), 3u);
    // Start-up carries pass 0 and begins with the window set-up.
    EXPECT_EQ(trace.front(), "0 SetMainWindowText(\"\") -> 0");
    // Pass 3 drew; pass 4 flips, then ProcessMessage reports the close and the game ends.
    EXPECT_FALSE(PassLines(trace, 3).empty());
    EXPECT_EQ(PassLines(trace, 4),
              (std::vector<std::string>{"ScreenFlip() -> 0", "ProcessMessage() -> -1", "DxLib_End() -> 0"}));
    EXPECT_TRUE(PassLines(trace, 5).empty());
}

TEST_F(DemoCli, CloseLineFramesAndScriptEndAgree) {
    // "--frames 4" is the same as a line "5 close".
    Write("close.txt", "2 tap Z\n5 close\n9 tap Z\n");
    Write("tap.txt", "2 tap Z\n");
    const auto byFrames = Trace({"--input", "tap.txt", "--frames", "4"});
    const auto byClose = Trace({"--input", "close.txt"});
    EXPECT_EQ(byFrames, byClose);
    EXPECT_EQ(PassLines(byClose, 5).back(), "DxLib_End() -> 0");

    // No close and no frames: the window closes in the pass after the last event.
    const auto byEnd = Trace({"--input", "tap.txt"});
    EXPECT_EQ(PassLines(byEnd, 3),
              (std::vector<std::string>{"ScreenFlip() -> 0", "ProcessMessage() -> -1", "DxLib_End() -> 0"}));
    // The earlier of a close line and --frames wins.
    EXPECT_EQ(PassLines(Trace({"--input", "close.txt", "--frames", "2"}), 3).back(), "DxLib_End() -> 0");
    // No script and no frames: closed in the first pass, before anything is drawn.
    const auto none = Trace({});
    EXPECT_EQ(none.back(), "1 DxLib_End() -> 0");
    EXPECT_TRUE(PassLines(none, 2).empty());
}

TEST_F(DemoCli, ScriptedKeysReachTheKeyboardRead) {
    Write("keys.txt",
          "# held, tapped, released\n"
          "2 down DOWN\n"
          "3 tap Z\n"
          "3 tap SPACE\n"
          "5 up DOWN\n"
          "6 down ESCAPE\n");
    const auto trace = Trace({"--input", "keys.txt", "--frames", "6"});
    const std::vector<std::string> want = {
        "1 GetHitKeyStateAll([]) -> 0",    "2 GetHitKeyStateAll([208]) -> 0", "3 GetHitKeyStateAll([44 57 208]) -> 0",
        "4 GetHitKeyStateAll([208]) -> 0", "5 GetHitKeyStateAll([]) -> 0",    "6 GetHitKeyStateAll([1]) -> 0",
    };
    EXPECT_EQ(Matching(trace, "GetHitKeyStateAll"), want);
}

TEST_F(DemoCli, SeedAndRandConstDriveGetRand) {
    Write("s.txt", "3 tap Z\n4 close\n");
    const std::string a = (Trace({"--input", "s.txt", "--seed", "7"}), Read("trace.txt"));
    const std::string b = (Trace({"--input", "s.txt", "--seed", "7"}), Read("trace.txt"));
    EXPECT_EQ(a, b) << "same seed and script: the same trace, byte for byte";

    // The first shuffle at start-up draws GetRand(2), GetRand(2), GetRand(1), GetRand(1): over a
    // few seeds the draws cannot all agree with seed 7's.
    const auto rands = [&](const std::string& seed) {
        auto r = Matching(Trace({"--seed", seed}), "GetRand(");
        EXPECT_GE(r.size(), 4u);
        r.resize(4);
        return r;
    };
    const auto seven = rands("7");
    bool differs = false;
    for (const char* seed : {"1", "2", "3", "4", "5"}) differs = differs || rands(seed) != seven;
    EXPECT_TRUE(differs);

    // A constant: min(V, n).
    const auto constant = [&](std::vector<std::string> args) {
        auto r = Matching(Trace(std::move(args)), "GetRand(");
        EXPECT_GE(r.size(), 4u);
        r.resize(4);
        return r;
    };
    EXPECT_EQ(constant({"--rand-const", "1"}), (std::vector<std::string>{"0 GetRand(2) -> 1", "0 GetRand(2) -> 1",
                                                                         "0 GetRand(1) -> 1", "0 GetRand(1) -> 1"}));
    EXPECT_EQ(
        constant({"--rand-const", "5", "--seed", "9"}),
        (std::vector<std::string>{"0 GetRand(2) -> 2", "0 GetRand(2) -> 2", "0 GetRand(1) -> 1", "0 GetRand(1) -> 1"}));
}

TEST_F(DemoCli, TraceToStandardOutputWithStatsOnStandardError) {
    Write("s.txt", "2 tap Z\n");
    Trace({"--input", "s.txt", "--frames", "5"});
    const std::string file = Read("trace.txt");

    const auto r = Run({"--data", "data", "--input", "s.txt", "--frames", "5", "--trace", "-", "--stats"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, file);
    const auto stats = SplitLines(r.err);
    ASSERT_EQ(stats.size(), 3u) << r.err;
    EXPECT_EQ(stats[0], "passes run: 5");
    EXPECT_EQ(stats[1].rfind("wall time: ", 0), 0u);
    EXPECT_EQ(stats[2].rfind("time per pass: min ", 0), 0u);
    EXPECT_NE(stats[2].find(", median "), std::string::npos);
    EXPECT_NE(stats[2].find(", p99 "), std::string::npos);
    EXPECT_NE(stats[2].find(", max "), std::string::npos);

    // Without a trace on standard output the stats go there.
    const auto s = Run({"--data", "data", "--frames", "2", "--stats"});
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(SplitLines(s.out).at(0), "passes run: 2");
    EXPECT_EQ(s.err, "");
}

TEST_F(DemoCli, DataFolderMayHoldNothing) {
    // Missing files are failed loads, not errors of the tool.
    fs::create_directories(dir_ + "/empty");
    const auto r = Run({"--data", "empty", "--frames", "3", "--trace", "trace.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    const auto trace = SplitLines(Read("trace.txt"));
    const auto loads = Matching(trace, "LoadGraph(");
    ASSERT_FALSE(loads.empty());
    EXPECT_EQ(loads.front(), "0 LoadGraph(\"pic/chara/priest000.png\", 0) -> -1");
    for (const auto& l : Matching(trace, " Load")) EXPECT_EQ(l.substr(l.size() - 6), " -> -1") << l;
    EXPECT_EQ(trace.back(), "4 DxLib_End() -> 0");
}

TEST_F(DemoCli, ShippedDemoReachesTheTrueEnding) {
    // The script's own comments give its passes: the true ending starts in pass 3427 and the
    // title returns in pass 4629; the window closes in pass 4749.
    const auto trace = Trace({"--rand-const", "0", "--input", LANEGUARD_DEMO_SCRIPTS "/true-ending.txt"});
    ASSERT_FALSE(trace.empty());
    const auto pictures = Matching(trace, "LoadGraph(\"pic/ending/");
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].rfind("3427 LoadGraph(\"pic/ending/bijo.png\", 0) -> ", 0), 0u) << pictures[0];
    const auto titles = Matching(trace, "FileRead_open(\"text/Opening.csv\"");
    ASSERT_EQ(titles.size(), 2u);
    EXPECT_EQ(titles[1].rfind("4629 ", 0), 0u) << titles[1];
    EXPECT_EQ(trace.back(), "4749 DxLib_End() -> 0");
}

}  // namespace
