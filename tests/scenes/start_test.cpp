// The title and the opening story, driven frame by frame with the Decide counter set the way the
// frame loop counts it, and checked through the recorded calls.
#include <gtest/gtest.h>

#include <iconv.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/input.h"
#include "game/party.h"
#include "platform/dxlib.h"
#include "platform/recorder.h"
#include "scenes/s_start.h"
#include "support/harness.h"

namespace {

using testsupport::Call;
using testsupport::CallsOnly;
using testsupport::HoldKeys;
using testsupport::KitHarness;
using testsupport::WriteFile;
using Lines = std::vector<std::string>;

std::string S(long long v) { return std::to_string(v); }
std::string Q(const std::string& bytes) { return platform::QuoteBytes(bytes); }

// UTF-8 to Shift-JIS (CP932) through the C library, to check the bytes the game keeps.
std::string ToCp932(const std::string& utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "iconv has no CP932";
    std::string in = utf8;
    std::string out(in.size() * 2, '\0');
    char* ip = in.data();
    char* op = out.data();
    std::size_t il = in.size();
    std::size_t ol = out.size();
    const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) return "not convertible";
    out.resize(out.size() - ol);
    return out;
}

class ChangerSpy : public ISceneChanger {
public:
    void ChangeScene(SceneId next) override { requests.push_back(next); }
    std::vector<SceneId> requests;
};

constexpr unsigned int kWhite = 0xFFFFFF;

class StartScene : public ::testing::Test {
protected:
    // Initialize, returning its calls.
    Lines Init() {
        DecideFrames = 0;
        h.ClearLines();
        scene.Initialize();
        return h.Calls();
    }
    // One frame: Decide held or not, counted as the frame loop counts it; then Update and Draw.
    Lines Frame(bool decide) {
        DecideFrames = decide ? DecideFrames + 1 : 0;
        h.ClearLines();
        scene.Update();
        scene.Draw();
        return CallsOnly(h.Calls());
    }
    // A press and a release: two frames; returns the calls of the press.
    Lines Press() {
        Lines calls = Frame(true);
        Frame(false);
        return calls;
    }

    // The line-up as DrawLineupFocus(kind) draws it; kind -1 for all dimmed.
    static Lines Lineup(int kind) {
        Lines out;
        for (const PartyMember& m : Party) {
            const std::string x = S(80 + 90 * m.persona);
            if (m.kind == kind) {
                out.push_back("DrawRotaGraph(" + x + ", 375, 0.5, 0, " + S(m.poseImages[1]) + ", 1, 0)");
            } else {
                out.push_back("SetDrawBright(100, 100, 100)");
                out.push_back("DrawRotaGraph(" + x + ", 360, 0.5, 0, " + S(m.poseImages[0]) + ", 1, 0)");
                out.push_back("SetDrawBright(255, 255, 255)");
            }
        }
        return out;
    }
    // A whole story frame's drawing for a page: street, hero, line-up, window, lines.
    Lines StoryDraw(int page, int focusKind) const {
        Lines out = {"DrawGraph(0, 0, " + S(scene.cityImage) + ", 0)",
                     "DrawRotaGraph(540, 360, 0.5, 0, " + S(scene.heroImage) + ", 1, 1)"};
        for (const auto& l : Lineup(focusKind)) out.push_back(l);
        out.push_back("DrawGraph(10, 10, " + S(scene.windowImage) + ", 1)");
        if (page < 5) {
            out.push_back("GetColor(255, 255, 255)");
            for (int k = 0; k < 3; ++k)
                out.push_back("DrawFormatString(30, " + S(28 + 45 * k) + ", " + S(kWhite) + ", \"%s\", " +
                              Q(scene.lines[3 * page + k]) + ")");
        }
        return out;
    }
    static Lines Only(const Lines& calls, const std::string& op) {
        Lines out;
        for (const auto& c : calls)
            if (c.rfind(op + "(", 0) == 0) out.push_back(c);
        return out;
    }

    KitHarness h;
    ChangerSpy spy;
    S_Start scene{&spy};
};

TEST_F(StartScene, InitializeShufflesLoadsReadsTheStoryAndLoopsTheTitleMusic) {
    const Lines calls = CallsOnly(Init());
    // The shuffle's four draws, the party images, then the scene's own files in their order.
    Lines loads;
    for (const auto& c : calls)
        if (c.rfind("GetRand(", 0) == 0 || c.rfind("Load", 0) == 0 || c.rfind("FileRead_open(", 0) == 0 ||
            c.rfind("PlaySoundMem(", 0) == 0)
            loads.push_back(c.substr(0, c.find(',') == std::string::npos ? c.size() : c.find(',')));
    const Lines expected = {
        "GetRand(2)",
        "GetRand(2)",
        "GetRand(1)",
        "GetRand(1)",
        "LoadGraph(\"pic/chara/priest000.png\"",
        "LoadGraph(\"pic/chara/priest001.png\"",
        "LoadGraph(\"pic/chara/priest002.png\"",
        "LoadGraph(\"pic/chara/archer000.png\"",
        "LoadGraph(\"pic/chara/archer001.png\"",
        "LoadGraph(\"pic/chara/archer002.png\"",
        "LoadGraph(\"pic/chara/mage000.png\"",
        "LoadGraph(\"pic/chara/mage001.png\"",
        "LoadGraph(\"pic/chara/mage002.png\"",
        "LoadDivGraph(\"pic/serihu.png\"",
        "LoadGraph(\"pic/city.png\"",
        "LoadGraph(\"pic/window0.png\"",
        "LoadGraph(\"pic/chara/yusha000.png\"",
        "LoadGraph(\"pic/Titlelogo.png\"",
        "LoadSoundMem(\"sound/netoge1 title.ogg\"",
        "LoadSoundMem(\"sound/netoge2 katari.ogg\"",
        "LoadSoundMem(\"sound/netoge3 chara.ogg\"",
        "FileRead_open(\"text/Opening.csv\"",
        "PlaySoundMem(" + S(scene.titleMusic),
    };
    EXPECT_EQ(loads, expected);
    EXPECT_EQ(Only(calls, "LoadGraph").back(), "LoadGraph(\"pic/Titlelogo.png\", 0)");
    EXPECT_EQ(Only(calls, "LoadSoundMem").front(), "LoadSoundMem(\"sound/netoge1 title.ogg\", 3, -1)");
    EXPECT_EQ(calls.back(), "PlaySoundMem(" + S(scene.titleMusic) + ", 3, 1)");  // looping, from the top

    EXPECT_TRUE(scene.onTitle);
    EXPECT_EQ(scene.page, 0);
    EXPECT_EQ(scene.leaveFrames, 0);
    for (int p = 0; p < 5; ++p)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(scene.lines[3 * p + k], "page" + S(p) + " line" + S(k));
    EXPECT_TRUE(h.kit().SoundPlaying(scene.titleMusic));
}

TEST_F(StartScene, TitleDrawsTheWordsAsTheFormatThenTheOpaqueLogoOverThem) {
    Init();
    const Lines calls = Frame(false);
    const std::string words = ToCp932("スタート画面");
    ASSERT_EQ(words.size(), 12u);
    EXPECT_EQ(calls, (Lines{"GetColor(255, 255, 255)", "DrawFormatString(0, 0, " + S(kWhite) + ", " + Q(words) + ")",
                            "DrawGraph(0, 0, " + S(scene.logoImage) + ", 0)"}));
    EXPECT_TRUE(scene.onTitle);
}

TEST_F(StartScene, ThePressThatLeavesTheTitleTurnsNoPageAndStartsTheNarration) {
    Init();
    Frame(false);
    const Lines calls = Frame(true);
    EXPECT_FALSE(scene.onTitle);
    EXPECT_EQ(scene.page, 0);
    Lines expected = {"StopSoundMem(" + S(scene.titleMusic) + ")",
                      "PlaySoundMem(" + S(scene.narrationMusic) + ", 1, 1)"};
    for (const auto& l : StoryDraw(0, -1)) expected.push_back(l);  // page 0 shows in that same frame
    EXPECT_EQ(calls, expected);
    EXPECT_FALSE(h.kit().SoundPlaying(scene.titleMusic));
    EXPECT_TRUE(h.kit().SoundPlaying(scene.narrationMusic));
}

TEST_F(StartScene, HoldingDecideTurnsOnePage) {
    Init();
    for (int i = 0; i < 10; ++i) Frame(true);  // leaves the title; the hold turns nothing
    EXPECT_FALSE(scene.onTitle);
    EXPECT_EQ(scene.page, 0);
    Frame(false);
    for (int i = 0; i < 10; ++i) Frame(true);
    EXPECT_EQ(scene.page, 1);
    Frame(false);
    Frame(true);
    EXPECT_EQ(scene.page, 2);
}

TEST_F(StartScene, PagesBringTheKindsForwardAndChangeTheMusic) {
    Init();
    Press();  // leaves the title
    struct PageCase {
        int page;
        int focusKind;  // -1: all dimmed
    };
    const PageCase pages[] = {{1, -1}, {2, 0}, {3, 1}, {4, 2}};
    for (const PageCase& p : pages) {
        // The narration still plays when page 2 is turned to: it is stopped all the same.
        if (p.page == 2) {
            ASSERT_TRUE(h.kit().SoundPlaying(scene.narrationMusic));
        }
        const Lines calls = Press();
        ASSERT_EQ(scene.page, p.page);
        Lines expected;
        if (p.page == 2) {
            expected = {"StopSoundMem(" + S(scene.narrationMusic) + ")",
                        "PlaySoundMem(" + S(scene.characterMusic) + ", 3, 1)"};
        }
        for (const auto& l : StoryDraw(p.page, p.focusKind)) expected.push_back(l);
        EXPECT_EQ(calls, expected) << "page " << p.page;
    }
    EXPECT_FALSE(h.kit().SoundPlaying(scene.narrationMusic));
    EXPECT_TRUE(h.kit().SoundPlaying(scene.characterMusic));
}

// The wait begins in the frame in which page reaches 5, with leaveFrames 0. In the n-th frame of
// the wait leaveFrames is n - 1 when it is tested against 30, so the battle is asked for first in
// frame 32, and presses during the wait change none of that.
TEST_F(StartScene, LeaveWaitIsThirtyTwoFramesWhateverThePresses) {
    Init();
    for (int i = 0; i < 5; ++i) Press();  // title, then pages 1..4
    ASSERT_EQ(scene.page, 4);
    ASSERT_TRUE(h.kit().SoundPlaying(scene.characterMusic));

    int stops = 0;
    for (int n = 1; n <= 34; ++n) {
        const bool press = n % 2 == 1;  // a press in every other frame of the wait
        const Lines calls = Frame(press);
        if (n == 1) {
            EXPECT_EQ(scene.page, 5);
        }
        const Lines stop = Only(calls, "StopSoundMem");
        if (press) {
            EXPECT_EQ(stop, (Lines{"StopSoundMem(" + S(scene.characterMusic) + ")"})) << "frame " << n;
            ++stops;
        } else {
            EXPECT_TRUE(stop.empty()) << "frame " << n;
        }
        // The line-up dimmed, the window empty.
        Lines expectedDraw = StoryDraw(5, -1);
        Lines draw(calls.end() - static_cast<long>(expectedDraw.size()), calls.end());
        EXPECT_EQ(draw, expectedDraw) << "frame " << n;
        EXPECT_TRUE(Only(calls, "DrawFormatString").empty()) << "frame " << n;

        EXPECT_EQ(spy.requests.size(), n < 32 ? 0u : static_cast<std::size_t>(n - 31)) << "frame " << n;
    }
    for (SceneId r : spy.requests) EXPECT_EQ(r, SceneId::Game);
    EXPECT_EQ(stops, 17);
    EXPECT_EQ(scene.page, 4 + 17);
    EXPECT_FALSE(h.kit().SoundPlaying(scene.characterMusic));
}

TEST_F(StartScene, FinalizeReleasesEverySoundAndNoImage) {
    Init();
    const std::size_t images = h.kit().LiveImages();
    ASSERT_GT(h.kit().LiveSounds(), 0u);
    h.ClearLines();
    scene.Finalize();
    EXPECT_EQ(CallsOnly(h.Calls()), (Lines{"InitSoundMem()"}));
    EXPECT_EQ(h.kit().LiveSounds(), 0u);
    EXPECT_EQ(h.kit().LiveImages(), images);
}

// Story files as they may come: short, missing, or with percent signs that must not be read as
// formats. Every line the scene lacks is empty, and the story still runs to the battle.
TEST_F(StartScene, StoryLinesAreDrawnVerbatimAndMissingOnesEmpty) {
    struct Case {
        const char* name;
        const char* file;                // nullptr: no file at all
        std::vector<std::string> lines;  // the 15 lines, missing ones given as ""
    };
    std::vector<std::string> none(15);
    std::vector<std::string> shortFile(15);
    shortFile[0] = "a";
    shortFile[1] = "b";
    shortFile[3] = "c";
    std::vector<std::string> percent(15, "x");
    percent[0] = "100% %s %d %n";
    const Case cases[] = {
        {"missing", nullptr, none},
        {"short", "a,b\r\nc\r\n", shortFile},
        {"percent", "100% %s %d %n,x,x\r\nx,x,x\r\nx,x,x\r\nx,x,x\r\nx,x,x\r\n", percent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.file == nullptr) std::remove("text/Opening.csv");
        else WriteFile("text/Opening.csv", c.file);
        S_Start s(&spy);
        DecideFrames = 0;
        s.Initialize();
        for (int i = 0; i < 15; ++i) EXPECT_EQ(s.lines[i], c.lines[static_cast<std::size_t>(i)]) << i;

        spy.requests.clear();
        std::vector<Lines> text;  // the text of pages 0..4
        for (int frame = 0; frame < 80 && spy.requests.empty(); ++frame) {
            DecideFrames = frame % 2 == 0 ? 1 : 0;
            h.ClearLines();
            s.Update();
            s.Draw();
            if (!s.onTitle && s.page < 5 && DecideFrames == 1) text.push_back(CallsOnly(h.CallsOf("DrawFormatString")));
        }
        EXPECT_EQ(spy.requests, (std::vector<SceneId>{SceneId::Game}));
        ASSERT_EQ(text.size(), 5u);
        for (int p = 0; p < 5; ++p)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(text[static_cast<std::size_t>(p)][static_cast<std::size_t>(k)],
                          "DrawFormatString(30, " + S(28 + 45 * k) + ", " + S(kWhite) + ", \"%s\", " +
                              Q(c.lines[static_cast<std::size_t>(3 * p + k)]) + ")");
    }
}

// Through the frame loop: Decide held from the very first frame leaves the title in that frame;
// a short narration that ends on page 1 is not started again, and page 2 still brings in the
// character music.
TEST(StartSceneInTheLoop, FirstFramePressAndANarrationThatEndsEarly) {
    testsupport::FakeDataOptions options;
    options.soundSeconds["sound/netoge2 katari.ogg"] = 0.2;  // 12 frames
    KitHarness h(options);
    auto narrationHandle = [&] {
        const std::string load = h.CallsOf("LoadSoundMem", 0).at(1);  // title, narration, character
        return load.substr(load.rfind(' ') + 1);
    };
    // Pass 1: press (leaves the title). Pass 3: page 1. Pass 40: page 2.
    const auto keys = HoldKeys({{KEY_INPUT_Z, 1, 1}, {KEY_INPUT_SPACE, 3, 3}, {KEY_INPUT_Z, 40, 40}});
    bool playingAt10 = false;
    bool playingAt30 = true;
    h.RunGame(41, [&](platform::HeadlessBackend& b, int pass) {
        keys(b, pass);
        if (pass == 10) playingAt10 = platform::ActiveKit().SoundPlaying(std::stoi(narrationHandle()));
        if (pass == 30) playingAt30 = platform::ActiveKit().SoundPlaying(std::stoi(narrationHandle()));
    });

    auto has = [&](int pass, const std::string& call) {
        for (const auto& c : h.Calls(pass))
            if (c.rfind(call, 0) == 0) return true;
        return false;
    };
    const auto plays = h.CallsOf("PlaySoundMem");
    ASSERT_EQ(plays.size(), 3u);  // title, narration once, character
    EXPECT_EQ(h.CallsOf("PlaySoundMem", 1), (Lines{"PlaySoundMem(" + narrationHandle() + ", 1, 1) -> 0"}));
    EXPECT_TRUE(has(1, "DrawFormatString(30, 28, " + S(kWhite) + ", \"%s\", \"page0 line0\")"));
    EXPECT_TRUE(has(3, "DrawFormatString(30, 28, " + S(kWhite) + ", \"%s\", \"page1 line0\")"));
    EXPECT_TRUE(playingAt10);
    EXPECT_FALSE(playingAt30);  // ended by itself on page 1, and left so
    EXPECT_TRUE(has(40, "StopSoundMem(" + narrationHandle() + ")"));
    EXPECT_TRUE(has(40, "DrawFormatString(30, 28, " + S(kWhite) + ", \"%s\", \"page2 line0\")"));
}

}  // namespace
