// The demo tool's command line, input scripts, script playback and timing summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "demo_options.h"
#include "demo_script.h"
#include "demo_stats.h"
#include "platform/dxlib.h"

namespace {

using demo::Event;
using demo::EventKind;

// Gives every option once and checks each lands in its field; the seed is the largest unsigned
// long long, so the full 64-bit range must parse without overflow, and "--shot=40:..." shows the
// "=" form is read as well as a separate value.
TEST(DemoOptions, EveryOptionIsRead) {
    demo::Options o;
    std::string error;
    ASSERT_TRUE(demo::ParseOptions({"--data",
                                    "pack",
                                    "--input",
                                    "in.txt",
                                    "--frames",
                                    "300",
                                    "--seed",
                                    "18446744073709551615",
                                    "--rand-const",
                                    "0",
                                    "--trace",
                                    "-",
                                    "--video",
                                    "sdl",
                                    "--shot",
                                    "12:a.png",
                                    "--shot=40:dir/b:c.png",
                                    "--fast",
                                    "--stats",
                                    "--lang",
                                    "en"},
                                   &o, &error))
        << error;
    EXPECT_EQ(o.dataDir, "pack");
    EXPECT_EQ(o.inputPath, "in.txt");
    EXPECT_EQ(o.frames, 300);
    EXPECT_EQ(o.seed, 18446744073709551615ULL);
    EXPECT_EQ(o.randConst, 0);
    EXPECT_EQ(o.tracePath, "-");
    EXPECT_EQ(o.video, demo::Video::Sdl);
    ASSERT_EQ(o.shots.size(), 2u);
    EXPECT_EQ(o.shots[0].pass, 12);
    EXPECT_EQ(o.shots[0].path, "a.png");
    EXPECT_EQ(o.shots[1].pass, 40);
    EXPECT_EQ(o.shots[1].path, "dir/b:c.png");  // only the first colon separates
    EXPECT_TRUE(o.fast);
    EXPECT_TRUE(o.stats);
    EXPECT_EQ(o.lang, "en");
}

// With no arguments nothing is set: the seed falls back to 1, no video backend is chosen and the
// language is "ja".
TEST(DemoOptions, DefaultsWithoutArguments) {
    demo::Options o;
    std::string error;
    ASSERT_TRUE(demo::ParseOptions({}, &o, &error));
    // These fields test false when unset, so they are checked for having no value rather than for
    // a zero or empty one.
    EXPECT_FALSE(o.dataDir);
    EXPECT_FALSE(o.inputPath);
    EXPECT_FALSE(o.frames);
    EXPECT_EQ(o.seed, 1u);
    EXPECT_FALSE(o.randConst);
    EXPECT_FALSE(o.tracePath);
    EXPECT_EQ(o.video, demo::Video::None);
    EXPECT_FALSE(o.stats);
    EXPECT_EQ(o.lang, "ja") << "every script and trace made before editions stays as it was";
}

// Each bad argument list must fail, and its error must name the offending option or word and hold
// no newline, so the tool can print it as a single line.
TEST(DemoOptions, BadOptionsAreOneLineErrorsNamingThem) {
    struct Case {
        std::vector<std::string> args;
        std::string named;  // must appear in the message
    };
    // Covers missing values, signs, leading or trailing junk, a frame count too large, shots with
    // pass 0, no path or no window, an empty data folder, a language given as a long name or a
    // path, "=" on a plain flag, and unknown options or stray words.
    const std::vector<Case> cases = {
        {{"--frames"}, "--frames"},
        {{"--frames", "-1"}, "--frames"},
        {{"--frames", "12x"}, "--frames"},
        {{"--frames", " 12"}, "--frames"},
        {{"--frames", "2147483647"}, "--frames"},  // pass N + 1 would not fit
        {{"--seed", "-3"}, "--seed"},
        {{"--seed", "18446744073709551616"}, "--seed"},
        {{"--rand-const", "abc"}, "--rand-const"},
        {{"--rand-const", "-1"}, "--rand-const"},
        {{"--video", "gl"}, "--video"},
        {{"--video", "sdl", "--shot", "0:a.png"}, "--shot"},
        {{"--video", "sdl", "--shot", "5"}, "--shot"},
        {{"--video", "sdl", "--shot", "5:"}, "--shot"},
        {{"--shot", "5:a.png"}, "--shot"},  // no window to take it from
        {{"--data", ""}, "--data"},
        {{"--lang"}, "--lang"},
        {{"--lang", "English"}, "--lang"},
        {{"--lang", "../en"}, "--lang"},
        {{"--trace"}, "--trace"},
        {{"--fast=1"}, "--fast"},
        {{"--bogus"}, "--bogus"},
        {{"-x"}, "-x"},
        {{"stray"}, "stray"},
    };
    // A fresh Options and error string per case keeps one case's leftovers from satisfying
    // another's checks.
    for (const auto& c : cases) {
        demo::Options o;
        std::string error;
        EXPECT_FALSE(demo::ParseOptions(c.args, &o, &error)) << c.args[0];
        EXPECT_NE(error.find(c.named), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

// Comments after '#', blank lines, a CRLF ending, leading spaces, a tab between fields and a
// missing final newline are all accepted; the key name "z" reads as KEY_INPUT_Z, and events in one
// pass keep their written order.
TEST(DemoScript, ReadsEventsCommentsAndBlankLines) {
    const std::string text =
        "# a demo\n"
        "\n"
        "1 down UP   # held from the first pass\r\n"
        "  3\ttap z\n"
        "3 up UP\n"
        "10 close\n"
        "12 tap SPACE";
    std::vector<Event> events;
    std::string error;
    ASSERT_TRUE(demo::ParseScript(text, "s", &events, &error)) << error;
    // A close event has no key, so its key is -1.
    const std::vector<Event> want = {
        {1, EventKind::Down, KEY_INPUT_UP}, {3, EventKind::Tap, KEY_INPUT_Z},      {3, EventKind::Up, KEY_INPUT_UP},
        {10, EventKind::Close, -1},         {12, EventKind::Tap, KEY_INPUT_SPACE},
    };
    EXPECT_EQ(events, want);
}

TEST(DemoScript, MalformedLinesNameTheFileAndLine) {
    // Event words are case-sensitive while key names take the short form without the KEY_INPUT_
    // prefix; pass 0, signs and the largest int are refused as passes, and a seed line after an
    // event is refused.
    const std::map<std::string, std::string> cases = {
        {"0 tap Z", "bad pass '0'"},
        {"-1 tap Z", "bad pass '-1'"},
        {"x tap Z", "bad pass 'x'"},
        {"3x tap Z", "bad pass '3x'"},
        {"2147483647 tap Z", "bad pass"},
        {"99999999999 tap Z", "bad pass"},
        {"3", "missing event"},
        {"3 tap", "needs a key"},
        {"3 tap NOKEY", "unknown key 'NOKEY'"},
        {"3 tap KEY_INPUT_Z", "unknown key"},
        {"3 tap Z X", "unexpected 'X'"},
        {"3 jump Z", "unknown event 'jump'"},
        {"3 close Z", "'close' takes no key"},
        {"3 Tap Z", "unknown event 'Tap'"},
        {"seed 5", "'seed' must come before the first event"},
        {"3 tap PAD_LEFT", "unknown key 'PAD_LEFT'"},
    };
    for (const auto& [line, what] : cases) {
        std::vector<Event> events = {{1, EventKind::Close, -1}};
        std::string error;
        EXPECT_FALSE(demo::ParseScript("# header\n2 tap Z\n" + line + "\n", "demo.txt", &events, &error)) << line;
        EXPECT_EQ(error.rfind("demo.txt:3: ", 0), 0u) << error;
        EXPECT_NE(error.find(what), std::string::npos) << error;
        EXPECT_EQ(events.size(), 1u) << "events kept on failure";
    }
}

// The same pass may repeat, but a smaller pass after a larger one fails, and the message names
// both the line's pass and the pass it follows.
TEST(DemoScript, EventsMustNotGoBackInTime) {
    std::vector<Event> events;
    std::string error;
    EXPECT_TRUE(demo::ParseScript("5 tap Z\n5 close\n", "s", &events, &error)) << "same pass is fine";
    EXPECT_FALSE(demo::ParseScript("5 tap Z\n6 down UP\n4 up UP\n", "s", &events, &error));
    EXPECT_EQ(error, "s:3: pass 4 goes back in time (after pass 6)");
}

// ClosePass takes the earliest of the first close line and frames + 1; with neither it is the pass
// after the last event, and with no events either it is pass 1.
TEST(DemoScript, ClosePassFromCloseLinesFramesOrTheLastEvent) {
    auto parse = [](const std::string& text) {
        std::vector<Event> events;
        std::string error;
        EXPECT_TRUE(demo::ParseScript(text, "s", &events, &error)) << error;
        return events;
    };
    EXPECT_EQ(demo::ClosePass({}, std::nullopt), 1);
    EXPECT_EQ(demo::ClosePass({}, 0), 1);
    EXPECT_EQ(demo::ClosePass({}, 300), 301);
    EXPECT_EQ(demo::ClosePass(parse("4 tap Z\n9 up Z\n"), std::nullopt), 10);
    EXPECT_EQ(demo::ClosePass(parse("4 tap Z\n9 up Z\n"), 5), 6);  // frames cut the script short
    EXPECT_EQ(demo::ClosePass(parse("4 close\n9 close\n"), std::nullopt), 4);
    EXPECT_EQ(demo::ClosePass(parse("4 tap Z\n7 close\n20 tap Z\n"), 100), 7);
    // Close at 70 and frames 10: the earlier is 10 + 1 = 11.
    EXPECT_EQ(demo::ClosePass(parse("4 tap Z\n70 close\n"), 10), 11);
}

// Stands in for a backend: keeps the keys and the close request, and logs every call.
struct FakeKeys {
    // Indexed by key code, which SetKey casts to size_t, so codes must lie in 0..255.
    std::array<bool, 256> keys{};
    bool closed = false;
    // Counts ReleaseAllKeys calls so the test can check the player cleared the keys exactly once.
    int releases = 0;
    // Holds the whole pad bitmask, replaced by each SetPad.
    int pad = 0;
    void SetKey(int code, bool held) { keys[static_cast<std::size_t>(code)] = held; }
    void SetPad(int bits) { pad = bits; }
    void ReleaseAllKeys() {
        keys.fill(false);
        ++releases;
    }
    void RequestClose() { closed = true; }
};

// A tap holds a key for its own pass only, unless the key was already down or is pressed down in
// the same pass; a tap also wins over an up in its pass.
TEST(ScriptPlayer, DownUpAndTapOverPasses) {
    std::vector<Event> events;
    std::string error;
    ASSERT_TRUE(
        demo::ParseScript("2 down UP\n"
                          "3 tap Z\n"
                          "4 tap UP\n"  // already held: stays held after the tap
                          "5 up UP\n"
                          "6 tap SPACE\n"
                          "6 up SPACE\n"  // a tap wins over a release in its own pass
                          "7 tap Z\n"
                          "7 down Z\n"  // tapped and then held on
                          "9 up Z\n",
                          "s", &events, &error))
        << error;
    // The last event is in pass 9 and there is no close or frame limit, so the close pass is 10.
    demo::ScriptPlayer player(events, demo::ClosePass(events, std::nullopt));
    EXPECT_EQ(player.closePass(), 10);

    FakeKeys keys;
    // X is held before the first step; the player's single ReleaseAllKeys must clear it, and it
    // stays up in every pass.
    keys.keys[KEY_INPUT_X] = true;  // whatever was held before the script starts is released
    // Pass -> expected held Up, Z, Space.
    const std::vector<std::array<bool, 3>> want = {
        {false, false, false},  // 1
        {true, false, false},   // 2
        {true, true, false},    // 3
        {true, false, false},   // 4
        {false, false, false},  // 5
        {false, false, true},   // 6
        {false, true, false},   // 7
        {false, true, false},   // 8
        {false, false, false},  // 9
        {false, false, false},  // 10
    };
    // The same FakeKeys carries over between steps, so each row of want is the state after all
    // steps so far.
    for (int pass = 1; pass <= 10; ++pass) {
        player.Step(keys, pass);
        const auto& w = want[static_cast<std::size_t>(pass - 1)];
        EXPECT_EQ(keys.keys[KEY_INPUT_UP], w[0]) << "pass " << pass;
        EXPECT_EQ(keys.keys[KEY_INPUT_Z], w[1]) << "pass " << pass;
        EXPECT_EQ(keys.keys[KEY_INPUT_SPACE], w[2]) << "pass " << pass;
        EXPECT_FALSE(keys.keys[KEY_INPUT_X]);
        // The close request appears in pass 10 and not before.
        EXPECT_EQ(keys.closed, pass >= 10) << "pass " << pass;
    }
    EXPECT_EQ(keys.releases, 1);
}

// A "seed" line before the first event sets the seed, here the largest unsigned long long; a pad
// name fills pad and leaves key at -1; a later parse without a seed line leaves seed empty instead
// of keeping the earlier value.
TEST(DemoScript, ASeedLineBeforeTheEvents) {
    std::vector<Event> events;
    std::string error;
    std::optional<unsigned long long> seed;
    ASSERT_TRUE(
        demo::ParseScript("# recorded\nseed 18446744073709551615\n2 down PAD_UP\n", "s", &events, &error, &seed))
        << error;
    EXPECT_EQ(seed, 18446744073709551615ull);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].pad, PAD_INPUT_UP);
    EXPECT_EQ(events[0].key, -1);
    ASSERT_TRUE(demo::ParseScript("2 tap Z\n", "s", &events, &error, &seed));
    EXPECT_FALSE(seed.has_value()) << "no seed line: the tool's own seed";
    // Missing or non-numeric value, negative, an extra word, a second seed line and a value past
    // 64 bits each fail, and each message mentions "seed".
    for (const char* bad :
         {"seed\n", "seed x\n", "seed -1\n", "seed 1 2\n", "seed 1\nseed 2\n", "seed 99999999999999999999\n"}) {
        EXPECT_FALSE(demo::ParseScript(bad, "s", &events, &error, &seed)) << bad;
        EXPECT_NE(error.find("seed"), std::string::npos) << error;
    }
}

// Pad buttons combine as a bitmask beside the keyboard, and "pad_up" in lowercase is accepted;
// pass 3 holds PAD_DOWN plus the tapped PAD_1, then pass 4 drops PAD_1 and adds PAD_UP.
TEST(ScriptPlayer, PadButtonsDownUpAndTap) {
    std::vector<Event> events;
    std::string error;
    ASSERT_TRUE(demo::ParseScript("2 down PAD_DOWN\n3 tap PAD_1\n3 down Z\n4 down pad_up\n5 up PAD_DOWN\n6 up PAD_UP\n",
                                  "s", &events, &error))
        << error;
    demo::ScriptPlayer player(events, demo::ClosePass(events, std::nullopt));
    FakeKeys keys;
    const int want[] = {0, PAD_INPUT_DOWN, PAD_INPUT_DOWN | PAD_INPUT_1, PAD_INPUT_DOWN | PAD_INPUT_UP, PAD_INPUT_UP,
                        0};
    for (int pass = 1; pass <= 6; ++pass) {
        player.Step(keys, pass);
        EXPECT_EQ(keys.pad, want[pass - 1]) << "pass " << pass;
        EXPECT_EQ(keys.keys[KEY_INPUT_Z], pass >= 3) << "keys and pad side by side, pass " << pass;
    }
}

// A close line requests the close in its own pass, not earlier, even with events still scheduled
// after it.
TEST(ScriptPlayer, CloseLineClosesInItsPass) {
    std::vector<Event> events;
    std::string error;
    ASSERT_TRUE(demo::ParseScript("2 tap Z\n3 close\n8 tap Z\n", "s", &events, &error));
    demo::ScriptPlayer player(events, demo::ClosePass(events, std::nullopt));
    FakeKeys keys;
    player.Step(keys, 1);
    player.Step(keys, 2);
    EXPECT_FALSE(keys.closed);
    player.Step(keys, 3);
    EXPECT_TRUE(keys.closed);
}

// Nearest rank on the sorted times: for five values the median is rank ceil(0.5 × 5) = 3, value 3,
// and p99 is rank ceil(0.99 × 5) = 5, value 5.
TEST(PassStats, NearestRankSummary) {
    const auto t = demo::Summarize({5, 1, 3, 2, 4});
    EXPECT_EQ(t.passes, 5u);
    EXPECT_EQ(t.min, 1);
    EXPECT_EQ(t.median, 3);
    EXPECT_EQ(t.p99, 5);
    EXPECT_EQ(t.max, 5);

    std::vector<double> hundred;
    // Values arrive in descending order, so Summarize must sort before ranking.
    for (int i = 100; i >= 1; --i) hundred.push_back(i);
    const auto h = demo::Summarize(hundred);
    EXPECT_EQ(h.median, 50);  // lower middle of an even count
    EXPECT_EQ(h.p99, 99);
    EXPECT_EQ(h.max, 100);

    // A long soak in fixed memory: quantiles exact to the microsecond below 131 ms, within 0.1 %
    // above.
    demo::PassHistogram soak;
    std::vector<double> all;
    for (int i = 0; i < 200000; ++i) {
        // Two of every hundred passes take 400 ms and the rest 16 ms, each plus up to 999 × 0.013
        // = 12.987 ms of drift, so 2 % of the samples lie above 400 ms.
        const double ms = (i % 100 < 2 ? 400.0 : 16.0) + (i % 1000) * 0.013;
        soak.Add(ms);
        all.push_back(ms);
    }
    std::sort(all.begin(), all.end());
    const auto approx = soak.Summary();
    EXPECT_EQ(approx.passes, all.size());
    EXPECT_EQ(approx.min, all.front());
    EXPECT_EQ(approx.max, all.back());
    // Index n/2 − 1 = 99999 is the lower middle, matching nearest rank for an even count.
    EXPECT_NEAR(approx.median, all[all.size() / 2 - 1], 0.0005);
    // ceil(0.99 × 200000) − 1 = 197999 lies within the top 4000 samples, all above 400 ms.
    const double p99 = all[static_cast<std::size_t>(std::ceil(0.99 * static_cast<double>(all.size()))) - 1];
    EXPECT_GT(p99, 400.0);
    EXPECT_NEAR(approx.p99, p99, p99 * 1e-3);

    // An empty list gives zero passes, and FormatStats then prints "no pass ran" instead of times.
    const auto none = demo::Summarize({});
    EXPECT_EQ(none.passes, 0u);
    EXPECT_NE(demo::FormatStats(none, 0.5).find("no pass ran"), std::string::npos);
    // Wall time prints in seconds with four decimals and pass times in milliseconds with three,
    // each line ending in a newline.
    EXPECT_EQ(demo::FormatStats(t, 1.25),
              "passes run: 5\nwall time: 1.2500 s\n"
              "time per pass: min 1.000 ms, median 3.000 ms, p99 5.000 ms, max 5.000 ms\n");
}

}  // namespace
