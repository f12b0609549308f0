// The headless backend's handle tables, sounds and random numbers, and the trace's text form.
#include <gtest/gtest.h>

#include <string>

#include "platform/dxlib.h"
#include "platform/recorder.h"
#include "support/harness.h"

namespace {

using testsupport::KitHarness;
using testsupport::WriteFile;

// Four inputs must each make LoadGraph return -1: a missing file, plain text named .png, a PNG
// missing its last 20 bytes, and a story CSV. After that the test checks the handle rules. Each
// load gets a fresh handle. A deleted handle is refused just like one that was never issued.
// InitGraph drops every live image.
TEST(Images, LoadFailuresAndHandleRules) {
    KitHarness h;
    WriteFile("not.png", "just text");
    testsupport::WriteFakePng("cut.png", 8, 8);
    {
        // This reads the fake PNG one byte at a time, then rewrites it without its last 20 bytes,
        // so the file still opens like a PNG but ends early.
        std::string bytes;
        std::FILE* f = std::fopen("cut.png", "rb");
        char c;
        while (std::fread(&c, 1, 1, f) == 1) bytes += c;
        std::fclose(f);
        WriteFile("cut.png", bytes.substr(0, bytes.size() - 20));
    }
    EXPECT_EQ(LoadGraph("missing.png"), -1);
    EXPECT_EQ(LoadGraph("not.png"), -1);
    EXPECT_EQ(LoadGraph("cut.png"), -1) << "a truncated PNG";
    EXPECT_EQ(LoadGraph("text/Opening.csv"), -1);

    const int a = LoadGraph("pic/city.png");
    const int b = LoadGraph("pic/city.png");
    ASSERT_GT(a, 0);
    // Loading the same file twice gives two separate handles, not one shared handle.
    EXPECT_NE(a, b);
    int w = 0, hh = 0;
    EXPECT_EQ(GetGraphSize(a, &w, &hh), 0);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(hh, 480);
    EXPECT_EQ(DrawGraph(0, 0, a, FALSE), 0);
    EXPECT_EQ(DeleteGraph(a), 0);
    // After DeleteGraph, handle a is treated like -1, 0 and an unissued number: plain draw,
    // rotated draw and delete all return -1.
    for (int bad : {a, -1, 0, 987654}) {
        EXPECT_EQ(DrawGraph(0, 0, bad, FALSE), -1) << bad;
        EXPECT_EQ(DrawRotaGraph(0, 0, 0.5, 0.0, bad, TRUE, FALSE), -1) << bad;
        EXPECT_EQ(DeleteGraph(bad), -1) << bad;
    }
    // The new handle is greater than b even though a was freed, so handle numbers only grow.
    EXPECT_GT(LoadGraph("pic/city.png"), b) << "handles are never reused";
    // InitGraph releases every live image, so the still-undeleted b no longer draws and the live
    // count drops to zero.
    EXPECT_EQ(InitGraph(), 0);
    EXPECT_EQ(DrawGraph(0, 0, b, FALSE), -1);
    EXPECT_EQ(h.kit().LiveImages(), 0u);
}

TEST(Images, DivGraphCellsInRowOrder) {
    KitHarness h;
    int cells[15];
    // This asks for 15 cells, 3 across and 5 down, each 250 x 50, so the sheet must cover 750 x
    // 250. Handles come back consecutive in row order, so cell i is cells[0] + i.
    ASSERT_EQ(LoadDivGraph("pic/serihu.png", 15, 3, 5, 250, 50, cells, FALSE), 0);
    for (int i = 1; i < 15; ++i) EXPECT_EQ(cells[i], cells[0] + i);
    int w = 0, hh = 0;
    GetGraphSize(cells[7], &w, &hh);
    EXPECT_EQ(w, 250);
    EXPECT_EQ(hh, 50);
    // A sheet too small for the grid, or missing, fills every cell with -1.
    EXPECT_EQ(LoadDivGraph("pic/serihu.png", 15, 3, 5, 300, 50, cells, FALSE), -1);
    for (int c : cells) EXPECT_EQ(c, -1);
    EXPECT_EQ(LoadDivGraph("missing.png", 15, 3, 5, 250, 50, cells, FALSE), -1);
    EXPECT_EQ(cells[14], -1);
}

TEST(Sounds, PlayCheckStopLoopAndRelease) {
    testsupport::FakeDataOptions opt;
    opt.soundSeconds["sound/damedge.ogg"] = 0.5;  // 30 passes
    KitHarness h(opt);
    WriteFile("empty.ogg", "");
    WriteFile("text.ogg", "OggS but not really");
    // An empty file, text that begins with the Ogg magic, and a PNG are all refused as sounds.
    EXPECT_EQ(LoadSoundMem("empty.ogg", 3, -1), -1);
    EXPECT_EQ(LoadSoundMem("text.ogg", 3, -1), -1);
    EXPECT_EQ(LoadSoundMem("pic/city.png", 3, -1), -1);

    const int s = LoadSoundMem("sound/damedge.ogg", 3, -1);
    ASSERT_GT(s, 0);
    EXPECT_EQ(CheckSoundMem(s), 0);
    EXPECT_EQ(PlaySoundMem(s, DX_PLAYTYPE_BACK, TRUE), 0);
    auto& b = h.backend();
    // Each Present is one pass, and sound playback time moves forward only with passes.
    auto advance = [&](int passes) {
        for (int i = 0; i < passes; ++i) b.Present();
    };
    // After 29 passes the sound is still playing, and the 30th pass ends it. So playback stops on
    // exactly the pass its length reaches.
    advance(29);
    EXPECT_EQ(CheckSoundMem(s), 1);
    advance(1);
    EXPECT_EQ(CheckSoundMem(s), 0) << "a 0.5 s sound ends after 30 passes";
    // A looping play keeps going through 1000 passes, far past its 30-pass length, until
    // StopSoundMem.
    EXPECT_EQ(PlaySoundMem(s, DX_PLAYTYPE_LOOP, TRUE), 0);
    advance(1000);
    EXPECT_EQ(CheckSoundMem(s), 1);
    EXPECT_EQ(StopSoundMem(s), 0);
    EXPECT_EQ(CheckSoundMem(s), 0);
    EXPECT_EQ(PlaySoundMem(s, DX_PLAYTYPE_BACK, TRUE), 0);
    // Deleting a sound that is still playing succeeds.
    EXPECT_EQ(DeleteSoundMem(s), 0);
    for (int bad : {s, -1, 0, 424242}) {
        EXPECT_EQ(CheckSoundMem(bad), -1) << bad;
        EXPECT_EQ(PlaySoundMem(bad, DX_PLAYTYPE_BACK, TRUE), -1) << bad;
        EXPECT_EQ(StopSoundMem(bad), -1) << bad;
        EXPECT_EQ(DeleteSoundMem(bad), -1) << bad;
        EXPECT_EQ(ChangeVolumeSoundMem(255, bad), -1) << bad;
    }
    // This sound is left live on purpose, so that InitSoundMem has something to release.
    LoadSoundMem("sound/sword.ogg", 3, -1);
    EXPECT_EQ(InitSoundMem(), 0);
    EXPECT_EQ(h.kit().LiveSounds(), 0u);
}

TEST(Sounds, OggCutShortKeepsItsCompletePages) {
    KitHarness h;
    testsupport::WriteFakeOgg("long.ogg", 10.0);
    std::string bytes;
    {
        std::FILE* f = std::fopen("long.ogg", "rb");
        char c;
        while (std::fread(&c, 1, 1, f) == 1) bytes += c;
        std::fclose(f);
    }
    WriteFile("half.ogg", bytes.substr(0, bytes.size() - 8));  // the last page is cut
    // The cut file still gets a valid handle, because the complete pages before the damaged one
    // are kept.
    const int s = LoadSoundMem("half.ogg", 3, -1);
    ASSERT_GT(s, 0);
    PlaySoundMem(s, DX_PLAYTYPE_BACK, TRUE);
    EXPECT_EQ(CheckSoundMem(s), 0) << "nothing left to play, but a valid handle";
}

TEST(Random, UniformSeededAndConstant) {
    KitHarness h;
    // With no recorder, the 30000 GetRand calls below are not traced.
    platform::SetRecorder(nullptr);
    int counts[3] = {};
    platform::SeedRandom(7);
    // GetRand(2) returns 0, 1 or 2. With 30000 draws each value expects about 10000, and the
    // bounds allow 5 percent either way.
    for (int i = 0; i < 30000; ++i) {
        const int v = GetRand(2);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 2);
        ++counts[v];
    }
    for (int c : counts) {
        EXPECT_GT(c, 9500);
        EXPECT_LT(c, 10500);
    }
    // Reseeding with the same value replays the same 20 draws.
    platform::SeedRandom(42);
    std::vector<int> first;
    for (int i = 0; i < 20; ++i) first.push_back(GetRand(180));
    platform::SeedRandom(42);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(GetRand(180), first[static_cast<std::size_t>(i)]);
    // A constant replaces the generator. As the three checks show, 100 stays 100 under a maximum
    // of 180, but becomes 2 under 2 and 0 under 0.
    platform::SetRandomConstant(100);
    EXPECT_EQ(GetRand(180), 100);
    EXPECT_EQ(GetRand(2), 2);
    EXPECT_EQ(GetRand(0), 0);
}

TEST(Trace, FormatsOfArgumentsAndOutParameters) {
    KitHarness h;
    // Whole numbers print without a decimal point: 0.0 is "0" and 160.0 is "160".
    EXPECT_EQ(platform::ShortestDouble(0.5), "0.5");
    EXPECT_EQ(platform::ShortestDouble(0.0), "0");
    EXPECT_EQ(platform::ShortestDouble(160.0), "160");
    EXPECT_EQ(platform::ShortestDouble(0.45), "0.45");
    // The result is wrapped in double quotes. A quote or backslash gets a backslash before it, the
    // control byte 0x01 and the high byte 0x83 become \x escapes, and printable characters such as
    // X and ~ stay as they are.
    EXPECT_EQ(platform::QuoteBytes("a\"b\\c\x01\x83\x58~"), "\"a\\\"b\\\\c\\x01\\x83X~\"");

    const unsigned white = GetColor(255, 255, 255);
    DrawFormatString(30, 28, white, "%s", "100% \x83X");
    // Variadic arguments are traced after the format string. The char 'A' appears as 65 because it
    // is promoted to int, and 2.5 uses the shortest form.
    DrawFormatString(0, 0, white, "%d/%5.2f %c", -3, 2.5, 'A');
    // Drawing handle -1 fails, and the trace records the result as -> -1.
    DrawRotaGraph(60, 400, 0.25, 0.0, -1, TRUE, FALSE);
    int x = 0, y = 0;
    h.backend().SetMouse(12, 34, 0);
    // Out-parameters are traced with the values written into them, here 12 and 34.
    GetMousePoint(&x, &y);
    h.backend().SetKey(KEY_INPUT_SPACE, true);
    h.backend().SetKey(KEY_INPUT_Z, true);
    char keys[256];
    // The key array is traced as the codes of the pressed keys in decimal and ascending order: Z
    // is 0x2C = 44 and SPACE is 0x39 = 57.
    GetHitKeyStateAll(keys);
    EXPECT_EQ(h.Calls(), (std::vector<std::string>{
                             "GetColor(255, 255, 255) -> 16777215",
                             "DrawFormatString(30, 28, 16777215, \"%s\", \"100% \\x83X\") -> 0",
                             "DrawFormatString(0, 0, 16777215, \"%d/%5.2f %c\", -3, 2.5, 65) -> 0",
                             "DrawRotaGraph(60, 400, 0.25, 0, -1, 1, 0) -> -1",
                             "GetMousePoint(12, 34) -> 0",
                             "GetHitKeyStateAll([44 57]) -> 0",
                         }));
    // Each raw trace line starts with the pass number, and it is 0 here because Present has not
    // run yet.
    EXPECT_EQ(h.lines().front().substr(0, 2), "0 ");
}

TEST(KeyNames, WholeKeyboardByName) {
    struct Case {
        const char* name;
        int code;
    };
    for (const Case& c : {Case{"UP", 0xC8}, Case{"DOWN", 0xD0}, Case{"Z", 0x2C}, Case{"SPACE", 0x39},
                          Case{"RETURN", 0x1C}, Case{"ESCAPE", 0x01}, Case{"A", 0x1E}, Case{"0", 0x0B}, Case{"9", 0x0A},
                          Case{"F12", 0x58}, Case{"NUMPAD5", 0x4C}}) {
        // The name must map to its code, and the code must map back to the same name.
        EXPECT_EQ(KeyCodeFromName(c.name), c.code) << c.name;
        EXPECT_STREQ(KeyNameFromCode(c.code), c.name);
    }
    // Names are matched only in their bare upper-case form, so a prefixed or lower-case name gives
    // -1.
    EXPECT_EQ(KeyCodeFromName("KEY_INPUT_UP"), -1);
    EXPECT_EQ(KeyCodeFromName("up"), -1);
    EXPECT_GT(kKeyNameCount, 100);
}

}  // namespace
