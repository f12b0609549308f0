// The endings, driven frame by frame with the Decide counter set the way the frame loop counts it,
// and checked through the recorded calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/input.h"
#include "game/party.h"
#include "platform/dxlib.h"
#include "platform/recorder.h"
#include "scenes/s_result.h"
#include "support/harness.h"

namespace {

using testsupport::Call;
using testsupport::CallsOnly;
using testsupport::KitHarness;
using testsupport::WriteFile;
using Lines = std::vector<std::string>;

// Q quotes the bytes of a string argument in the same way the recorder writes them, so expected
// lines can be built from the scene's own lines.
std::string S(long long v) { return std::to_string(v); }
std::string Q(const std::string& bytes) { return platform::QuoteBytes(bytes); }

class ChangerSpy : public ISceneChanger {
public:
    void ChangeScene(SceneId next) override { requests.push_back(next); }
    std::vector<SceneId> requests;
};

class ResultScene : public ::testing::Test {
protected:
    // EndingKind must be set before Initialize, which picks the picture, music and column from it.
    // The calls come back without their results.
    Lines Init(int endingKind) {
        EndingKind = endingKind;
        DecideFrames = 0;
        h.ClearLines();
        scene->Initialize();
        return CallsOnly(h.Calls());
    }
    Lines Frame(bool decide) {
        // DecideFrames counts held frames and returns to 0 on release, so a value of 1 marks a
        // fresh press.
        DecideFrames = decide ? DecideFrames + 1 : 0;
        h.ClearLines();
        scene->Update();
        scene->Draw();
        return CallsOnly(h.Calls());
    }
    // What lies under the window, in words: "city", "city@220" (darkened), "ending 340 0.45".
    Lines Background(const Lines& calls) const {
        Lines out;
        int bright = 255;
        const std::string city = "DrawGraph(0, 0, " + S(scene->cityImage) + ", 0)";
        const std::string ending = ", 300, ";
        for (const auto& c : calls) {
            if (c == "DrawGraph(10, 300, " + S(scene->windowImage) + ", 1)") break;
            int r = 0, g = 0, b = 0;
            if (std::sscanf(c.c_str(), "SetDrawBright(%d, %d, %d)", &r, &g, &b) == 3) {
                EXPECT_TRUE(r == g && g == b) << c;
                bright = r;
            } else if (c == city) {
                out.push_back(bright == 255 ? "city" : "city@" + S(bright));
            } else if (c.rfind("DrawRotaGraph(", 0) == 0) {
                const std::string tail = ", 0, " + S(scene->endingImage) + ", 1, 0)";
                EXPECT_EQ(c.substr(c.size() - tail.size()), tail) << c;
                EXPECT_NE(c.find(ending), std::string::npos) << c;
                // The x starts at position 14, right after the fourteen characters of
                // "DrawRotaGraph(".
                const std::string x = c.substr(14, c.find(',') - 14);
                const std::size_t scaleAt = c.find(ending) + ending.size();
                out.push_back("ending " + x + " " + c.substr(scaleAt, c.find(',', scaleAt) - scaleAt));
            } else {
                ADD_FAILURE() << "unexpected before the window: " << c;
            }
        }
        EXPECT_EQ(bright, 255) << "the brightness must be set back";
        return out;
    }

    KitHarness h;
    ChangerSpy spy;
    std::unique_ptr<S_Result> scene = std::make_unique<S_Result>(&spy);
};

TEST_F(ResultScene, EachEndingLoadsItsPictureMusicAndColumn) {
    struct Case {
        int kind;
        const char* picture;  // nullptr: none loaded
        const char* music;
        std::string linePrefix;  // the fake Ending.csv's column k holds "e<k> l<i>", column 3 "alone l<i>"
    };
    const Case cases[] = {
        {0, "pic/ending/bijo.png", "music/netoge5 true end.ogg", "e0 l"},
        {1, "pic/ending/otaku.png", "music/netoge6 otaku end.ogg", "e1 l"},
        {2, "pic/ending/ossan.png", "music/netoge7 nekama end.ogg", "e2 l"},
        {-1, nullptr, "music/netoge8 hitori end.ogg", "alone l"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        S_Result s(&spy);
        EndingKind = c.kind;
        h.ClearLines();
        s.Initialize();
        // Loads are expected in the order city, window, picture, music, then the ending file.
        Lines expected = {"LoadGraph(\"pic/city.png\", 0)", "LoadGraph(\"pic/window1.png\", 0)"};
        if (c.picture != nullptr) expected.push_back("LoadGraph(\"" + std::string(c.picture) + "\", 0)");
        expected.push_back("LoadSoundMem(\"" + std::string(c.music) + "\", 3, -1)");
        expected.push_back("FileRead_open(\"text/Ending.csv\", 0)");
        Lines loads;
        for (const auto& l : CallsOnly(h.Calls()))
            if (l.rfind("Load", 0) == 0 || l.rfind("FileRead_open", 0) == 0) loads.push_back(l);
        EXPECT_EQ(loads, expected);
        // The music's play call is the last call of Initialize, with flag 1, so it plays once.
        EXPECT_EQ(Call(h.Calls().back()), "PlaySoundMem(" + S(s.endingMusic) + ", 1, 1)");  // once, from the top
        EXPECT_EQ(s.page, 0);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(s.lines[i], c.linePrefix + S(i));
    }
}

// The page table: what lies under the window on each page of each ending.
TEST_F(ResultScene, PageTablesOfTheFourEndings) {
    const Lines city = {"city"};
    const Lines none = {};
    const Lines e0 = {"city", "ending 340 0.45"};
    const Lines e12 = {"city", "ending 320 0.5"};
    struct Case {
        int kind;
        std::vector<Lines> pages;  // pages 0..6
    };
    const Case cases[] = {
        {0, {city, e0, e0, e0, e0, none, none}},
        {1, {none, e12, e12, e12, city, none, none}},
        {2, {none, city, e12, e12, none, none, none}},
        {-1, {none, {"city@220"}, {"city@170"}, {"city@170"}, {"city@170"}, none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // A fresh scene is made for each ending, so page and state do not carry over.
        scene = std::make_unique<S_Result>(&spy);
        Init(c.kind);
        for (int page = 0; page <= 6; ++page) {
            // Page 0 is shown without a press; each later one after one.
            const Lines calls = page == 0 ? Frame(false) : Frame(true);
            // The release frame after each press makes the next Frame(true) count as a new press.
            if (page > 0) Frame(false);
            ASSERT_EQ(scene->page, page);
            EXPECT_EQ(Background(calls), c.pages[static_cast<std::size_t>(page)]) << "page " << page;
            if (c.kind == -1) {
                for (const auto& l : calls) EXPECT_EQ(l.find("DrawRotaGraph"), std::string::npos) << l;
            }

            // The window on every page, then the page's lines in black.
            Lines text;
            bool window = false;
            for (const auto& l : calls) {
                if (l == "DrawGraph(10, 300, " + S(scene->windowImage) + ", 1)") window = true;
                else if (window && l.rfind("DrawFormatString", 0) == 0) text.push_back(l);
            }
            EXPECT_TRUE(window) << "page " << page;
            Lines expectedText;
            auto line = [&](int y, int i) {
                return "DrawFormatString(35, " + S(y) + ", 0, \"%s\", " + Q(scene->lines[i]) + ")";
            };
            if (page < 5) {
                for (int k = 0; k < 3; ++k) expectedText.push_back(line(325 + 40 * k, 3 * page + k));
            } else if (page == 5) {
                expectedText.push_back(line(370, 15));
            }
            EXPECT_EQ(text, expectedText) << "page " << page;
        }
    }
}

TEST_F(ResultScene, HoldingDecideTurnsOnePageAndAFirstFramePressTurnsAtOnce) {
    // A press in the very first Update turns the page at once. Holding it for twenty more frames
    // turns nothing.
    Init(1);
    Frame(true);  // in the scene's first frame
    EXPECT_EQ(scene->page, 1);
    for (int i = 0; i < 20; ++i) Frame(true);
    EXPECT_EQ(scene->page, 1);
    Frame(false);
    Frame(true);
    EXPECT_EQ(scene->page, 2);
}

// The wait begins in the frame in which page reaches 6, with leaveFrames 0. In the n-th frame of
// the wait leaveFrames is n - 1 when it is tested against 120, so the title is asked for first in
// frame 122; presses during the wait only raise the page.
TEST_F(ResultScene, ClosingWaitIsOneHundredTwentyTwoFramesWhateverThePresses) {
    // Five press-and-release pairs bring the scene to page 5, so the next press starts the wait.
    Init(2);
    for (int i = 0; i < 5; ++i) {
        Frame(true);
        Frame(false);
    }
    ASSERT_EQ(scene->page, 5);
    for (int n = 1; n <= 124; ++n) {
        Frame(n % 2 == 1);
        if (n == 1) {
            ASSERT_EQ(scene->page, 6);
        }
        EXPECT_EQ(spy.requests.size(), n < 122 ? 0u : static_cast<std::size_t>(n - 121)) << "frame " << n;
    }
    for (SceneId r : spy.requests) EXPECT_EQ(r, SceneId::Start);
    // The odd frames from 1 to 124 make 62 presses, and each of them raised the page.
    EXPECT_EQ(scene->page, 5 + 62);
}

TEST_F(ResultScene, FinalizeStopsReleasesEverythingAndReloadsThePartyImages) {
    // Init(0) loads an ending picture and music, so Finalize has sounds to release.
    Init(0);
    ASSERT_GT(h.kit().LiveSounds(), 0u);
    h.ClearLines();
    scene->Finalize();
    const Lines calls = CallsOnly(h.Calls());
    ASSERT_GE(calls.size(), 13u);
    EXPECT_EQ(Lines(calls.begin(), calls.begin() + 3),
              (Lines{"StopSoundMem(" + S(scene->endingMusic) + ")", "InitSoundMem()", "InitGraph()"}));
    Lines reload(calls.begin() + 3, calls.end());
    // There are nine party LoadGraph calls and one LoadDivGraph for the balloons. The 24 live
    // images match that: 9 single handles plus 15 from the divided sheet.
    EXPECT_EQ(reload.size(), 10u);
    EXPECT_EQ(reload.front(), "LoadGraph(\"pic/chara/priest000.png\", 0)");
    EXPECT_EQ(reload.back().rfind("LoadDivGraph(\"pic/serihu.png\"", 0), 0u) << reload.back();
    EXPECT_EQ(h.kit().LiveSounds(), 0u);
    EXPECT_EQ(h.kit().LiveImages(), 9u + 15u);  // the party's images alone
    // The party's tables hold the reloaded, live handles.
    for (int k = 0; k < 3; ++k) {
        for (int p = 0; p < 3; ++p) {
            int w = 0, hgt = 0;
            // A return of 0 from GetGraphSize is taken to mean the handle in the table is live.
            EXPECT_EQ(GetGraphSize(KindImages[k][p], &w, &hgt), 0) << k << "," << p;
        }
    }
    for (int p = 0; p < 3; ++p) {
        int w = 0, hgt = 0;
        EXPECT_EQ(GetGraphSize(BalloonSets[p][0], &w, &hgt), 0) << p;
    }
}

// Ending files as they may come: short, missing, or with percent signs that must not be read as
// formats. Every line the scene lacks is empty, and the pages still turn to the title.
TEST_F(ResultScene, EndingLinesAreDrawnVerbatimAndMissingOnesEmpty) {
    std::string percent;
    // Each row puts format characters into column 3, the column kind -1 reads.
    for (int i = 0; i < 16; ++i) percent += "a,b,c,%s%d%n 100%" + S(i) + "\r\n";
    struct Case {
        const char* name;
        int kind;
        const char* file;  // nullptr: no file at all
        std::vector<std::string> lines;
    };
    // Kind 1 reads column 1. The third row, "a2", has no such cell, and the absent rows give
    // nothing either.
    std::vector<std::string> shortLines(16);
    shortLines[0] = "b0";
    shortLines[1] = "b1";
    std::vector<std::string> percentLines;
    for (int i = 0; i < 16; ++i) percentLines.push_back("%s%d%n 100%" + S(i));
    const Case cases[] = {
        {"missing", 0, nullptr, std::vector<std::string>(16)},
        {"short", 1, "a0,b0\r\na1,b1\r\na2\r\n", shortLines},
        {"too few cells for the last column", -1, "a,b,c\r\n", std::vector<std::string>(16)},
        {"percent", -1, percent.c_str(), percentLines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The missing case deletes the file; the other cases overwrite it before the scene is
        // made.
        if (c.file == nullptr) std::remove("text/Ending.csv");
        else WriteFile("text/Ending.csv", c.file);
        spy.requests.clear();
        S_Result s(&spy);
        EndingKind = c.kind;
        s.Initialize();
        for (int i = 0; i < 16; ++i) EXPECT_EQ(s.lines[i], c.lines[static_cast<std::size_t>(i)]) << i;
        Lines drawn;
        for (int frame = 0; frame < 200 && spy.requests.empty(); ++frame) {
            // Presses come at frames 1, 3, 5, 7, 9 and 11, which is six presses for pages 1 to 6.
            DecideFrames = frame < 12 && frame % 2 == 1 ? 1 : 0;
            h.ClearLines();
            s.Update();
            s.Draw();
            // Text is collected on frame 0 for page 0 and on each press frame for pages 1 to 5.
            // That is 5 × 3 + 1 = 16 lines, and page 6 adds none.
            if (DecideFrames == 1 || frame == 0)
                for (const auto& l : CallsOnly(h.CallsOf("DrawFormatString"))) drawn.push_back(l);
        }
        EXPECT_EQ(spy.requests, (std::vector<SceneId>{SceneId::Start}));
        ASSERT_EQ(drawn.size(), 16u);
        // Each line is expected as the argument of a "%s" format, so its percent signs are printed
        // as they are.
        for (int i = 0; i < 15; ++i)
            EXPECT_EQ(drawn[static_cast<std::size_t>(i)], "DrawFormatString(35, " + S(325 + 40 * (i % 3)) +
                                                              ", 0, \"%s\", " +
                                                              Q(c.lines[static_cast<std::size_t>(i)]) + ")");
        EXPECT_EQ(drawn[15], "DrawFormatString(35, 370, 0, \"%s\", " + Q(c.lines[15]) + ")");
    }
}

}  // namespace
