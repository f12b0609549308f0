// laneguard-demo --video sdl: the real backend plays the same script as the headless one, saves
// the passes asked for, and runs unpaced with --fast. Run with SDL's dummy video driver and
// dummy sound device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ogg_writer.h"
#include "process.h"
#include "support/fake_data.h"

namespace {

namespace fs = std::filesystem;
using demotest::ReadFile;
using demotest::RunDemo;
using demotest::SplitLines;

// Width and height from a PNG's header; {0, 0} when it is not one.
std::pair<int, int> PngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 || bytes.compare(12, 4, "IHDR") != 0)
        return {0, 0};
    auto be32 = [&](std::size_t at) {
        int v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

class DemoSdl : public ::testing::Test {
protected:
    void SetUp() override {
        // The child inherits these: no display and no sound card needed, and the sanitizer build
        // leaves the leaks of the system's font and window libraries alone.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        setenv("LSAN_OPTIONS", "suppressions=" LANEGUARD_LSAN_SUPPRESSIONS ":print_suppressions=0", 1);
        dir_ = testsupport::MakeTempDir("demo-sdl");
        testsupport::MakeFakeDataDir(dir_ + "/data");
        // The real backend decodes its sounds: real Ogg Vorbis in place of the stand-ins.
        for (const auto& entry : fs::recursive_directory_iterator(dir_ + "/data")) {
            if (entry.path().extension() == ".ogg") {
                ASSERT_TRUE(sdltest::WriteToneOgg(entry.path().string(), 0.3));
            }
        }
        testsupport::WriteFile(dir_ + "/script.txt", "10 tap Z\n20 tap SPACE\n30 tap Z\n");
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string dir_;
};

TEST_F(DemoSdl, SameTraceAsHeadlessAndTheShotsAskedFor) {
    const auto headless =
        RunDemo({"--data", "data", "--input", "script.txt", "--frames", "40", "--trace", "h.txt"}, dir_);
    ASSERT_EQ(headless.status, 0) << headless.err;
    const auto sdl =
        RunDemo({"--data", "data", "--video", "sdl", "--fast", "--input", "script.txt", "--frames", "40", "--trace",
                 "s.txt", "--shot", "5:title.png", "--shot", "35:page.png", "--shot", "35:again.png", "--stats"},
                dir_);
    ASSERT_EQ(sdl.status, 0) << sdl.err;
    const std::string h = ReadFile(dir_ + "/h.txt");
    EXPECT_GT(SplitLines(h).size(), 400u);
    EXPECT_TRUE(h == ReadFile(dir_ + "/s.txt")) << "the two backends traced different calls";
    EXPECT_EQ(SplitLines(sdl.out).at(0), "passes run: 40");

    const std::string title = ReadFile(dir_ + "/title.png");
    const std::string page = ReadFile(dir_ + "/page.png");
    EXPECT_EQ(PngSize(title), std::make_pair(640, 480));
    EXPECT_EQ(PngSize(page), std::make_pair(640, 480));
    EXPECT_NE(title, page) << "the title and a story page look the same";
    EXPECT_EQ(ReadFile(dir_ + "/again.png"), page) << "two files for one pass";
}

TEST_F(DemoSdl, AShotOfAPassNeverDrawnIsAFailure) {
    const auto r =
        RunDemo({"--data", "data", "--video", "sdl", "--fast", "--frames", "10", "--shot", "20:late.png"}, dir_);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("laneguard-demo: no screenshot of pass 20 was saved to '"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("late.png'\n"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir_ + "/late.png"));
}

}  // namespace
