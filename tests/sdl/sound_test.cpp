// Sounds of the real backend with SDL's dummy audio device (and with none at all): overlapping
// playbacks, check, stop, delete while playing, loops, music decoded in the background, bad files.
#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "ogg_writer.h"
#include "platform/sdl/sound.h"
#include "support/fake_data.h"
#include "support/hostile_files.h"

namespace sdltest {
namespace {

using platform::sdl::SoundSystem;

// Waits up to `ms` for the check to reach `want`.
bool CheckBecomes(SoundSystem& s, int h, int want, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        if (s.Check(h) == want) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return s.Check(h) == want;
}

class SoundTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = testsupport::MakeTempDir("sound");
        ASSERT_TRUE(WriteToneOgg(dir_ + "/short.ogg", 0.3));
        ASSERT_TRUE(WriteToneOgg(dir_ + "/second.ogg", 1.5, 22050, 1));
        ASSERT_TRUE(WriteToneOgg(dir_ + "/music.ogg", 8.0));
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void SetUp() override {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_TRUE(sound_.Open()) << SDL_GetError();
    }
    void TearDown() override {
        sound_.Close();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    static std::string Path(const std::string& name) { return dir_ + "/" + name; }

    static std::string dir_;
    SoundSystem sound_;
};
std::string SoundTest::dir_;

TEST_F(SoundTest, PlaysOverlapUpToTheBufferCount) {
    const int h = sound_.Load(Path("second.ogg").c_str(), 3);
    ASSERT_GE(h, 0);
    EXPECT_EQ(sound_.Check(h), 0);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(sound_.Play(h, false, true), 0);
    EXPECT_EQ(sound_.Check(h), 1);
    EXPECT_EQ(sound_.PlayingChannels(), 3) << "a fourth play takes over the oldest buffer";
    // Without the top flag a playing sound goes on; nothing new starts.
    EXPECT_EQ(sound_.Play(h, false, false), 0);
    EXPECT_EQ(sound_.PlayingChannels(), 3);
    EXPECT_EQ(sound_.Stop(h), 0);
    EXPECT_EQ(sound_.Check(h), 0);
    EXPECT_EQ(sound_.PlayingChannels(), 0);
}

TEST_F(SoundTest, APlayOnceEndsAndALoopGoesOnUntilStopped) {
    const int once = sound_.Load(Path("short.ogg").c_str(), 3);
    const int loop = sound_.Load(Path("short.ogg").c_str(), 3);
    ASSERT_GE(once, 0);
    ASSERT_GE(loop, 0);
    ASSERT_NE(once, loop);
    sound_.Play(once, false, true);
    sound_.Play(loop, true, true);
    EXPECT_EQ(sound_.Check(once), 1);
    EXPECT_TRUE(CheckBecomes(sound_, once, 0, 3000)) << "a 0.3 s sound played once ends";
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(sound_.Check(loop), 1) << "a loop outlives its length";
    EXPECT_EQ(sound_.Stop(loop), 0);
    EXPECT_EQ(sound_.Check(loop), 0);
}

TEST_F(SoundTest, DeletingAPlayingSoundStopsItAndRetiresTheHandle) {
    const int h = sound_.Load(Path("second.ogg").c_str(), 3);
    ASSERT_GE(h, 0);
    sound_.Play(h, true, true);
    sound_.Play(h, false, true);
    ASSERT_EQ(sound_.PlayingChannels(), 2);
    EXPECT_EQ(sound_.Delete(h), 0);
    EXPECT_EQ(sound_.PlayingChannels(), 0);
    EXPECT_EQ(sound_.Check(h), -1);
    EXPECT_EQ(sound_.Play(h, false, true), -1);
    EXPECT_EQ(sound_.Stop(h), -1);
    EXPECT_EQ(sound_.Delete(h), -1);
    EXPECT_EQ(sound_.SetVolume(255, h), -1);
    EXPECT_EQ(sound_.Check(-1), -1);
}

TEST_F(SoundTest, MusicDecodedInTheBackgroundCountsAsPlayingFromTheCall) {
    const int h = sound_.Load(Path("music.ogg").c_str(), 3);
    ASSERT_GE(h, 0);
    ASSERT_EQ(sound_.Play(h, true, true), 0);
    EXPECT_EQ(sound_.Check(h), 1);
    sound_.WaitForDecodes();
    sound_.Poll();
    EXPECT_EQ(sound_.Check(h), 1);
    EXPECT_EQ(sound_.PlayingChannels(), 1);
    // Stopped while still decoding: it never starts.
    const int h2 = sound_.Load(Path("music.ogg").c_str(), 3);
    sound_.Play(h2, false, true);
    sound_.Stop(h2);
    sound_.WaitForDecodes();
    sound_.Poll();
    EXPECT_EQ(sound_.Check(h2), 0);
    EXPECT_EQ(sound_.PlayingChannels(), 1);
    // Everything released at once, a decode still running or not.
    sound_.Load(Path("music.ogg").c_str(), 3);
    sound_.DeleteAll();
    EXPECT_EQ(sound_.Check(h), -1);
    EXPECT_EQ(sound_.PlayingChannels(), 0);
    EXPECT_EQ(sound_.LiveSounds(), 0u);
}

TEST_F(SoundTest, BadFilesGiveMinusOneOrAPlayableRemainder) {
    std::ifstream in(Path("music.ogg"), std::ios::binary);
    const std::string music((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(music.size(), 4000u);
    testsupport::WriteFile(Path("empty.ogg"), "");
    testsupport::WriteFile(Path("half.ogg"), music.substr(0, music.size() / 2));
    testsupport::WriteFile(Path("head.ogg"), music.substr(0, 200));
    testsupport::WriteFile(Path("text.ogg"), "not a sound at all\r\n");
    testsupport::WriteFile(Path("png.ogg"), std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, 'x'));
    testsupport::WriteFile(Path("noise.ogg"), "OggS" + std::string(5000, '\x5a'));
    for (const char* name : {"empty.ogg", "head.ogg", "text.ogg", "png.ogg", "noise.ogg", "missing.ogg"}) {
        EXPECT_EQ(sound_.Load(Path(name).c_str(), 3), -1) << name;
    }
    EXPECT_EQ(sound_.Load(dir_.c_str(), 3), -1) << "a directory";
    EXPECT_EQ(sound_.Load(nullptr, 3), -1);
    const int half = sound_.Load(Path("half.ogg").c_str(), 3);
    ASSERT_GE(half, 0);
    sound_.Play(half, false, true);
    sound_.WaitForDecodes();
    EXPECT_TRUE(CheckBecomes(sound_, half, 1, 1000)) << "the remainder plays";
    sound_.Stop(half);
    EXPECT_EQ(sound_.Check(half), 0);
}

TEST(SilentSound, WithoutADeviceSoundsKeepTime) {
    const std::string dir = testsupport::MakeTempDir("silent");
    ASSERT_TRUE(WriteToneOgg(dir + "/short.ogg", 0.2));
    SoundSystem s;  // never opened: no device
    EXPECT_FALSE(s.HasDevice());
    const int h = s.Load((dir + "/short.ogg").c_str(), 3);
    ASSERT_GE(h, 0);
    EXPECT_EQ(s.Load((dir + "/none.ogg").c_str(), 3), -1);
    EXPECT_EQ(s.Check(h), 0);
    s.Play(h, false, true);
    EXPECT_EQ(s.Check(h), 1);
    EXPECT_TRUE(CheckBecomes(s, h, 0, 2000));
    s.Play(h, true, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(s.Check(h), 1);
    s.Stop(h);
    EXPECT_EQ(s.Check(h), 0);
    EXPECT_EQ(s.Delete(h), 0);
    EXPECT_EQ(s.Check(h), -1);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// A stream that states a shorter length than it holds is cut a second after the stated length,
// and one that states a sample rate or channel count outside what is played is refused.
TEST_F(SoundTest, DecodesNoMoreThanTheStatedLength) {
    std::ifstream in(Path("music.ogg"), std::ios::binary);
    const std::string music((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
    const std::size_t perSecond = static_cast<std::size_t>(rate) * static_cast<std::size_t>(channels) * (SDL_AUDIO_BITSIZE(format) / 8);

    testsupport::WriteFile(Path("whole.ogg"), music);
    const int whole = sound_.Load(Path("whole.ogg").c_str(), 1);
    testsupport::WriteFile(Path("stated1s.ogg"), testsupport::WithScaledGranules(music, 1.0 / 8));
    const int cut = sound_.Load(Path("stated1s.ogg").c_str(), 1);
    ASSERT_GE(whole, 0);
    ASSERT_GE(cut, 0);
    sound_.WaitForDecodes();
    EXPECT_NEAR(static_cast<double>(sound_.DecodedBytes(whole)) / static_cast<double>(perSecond), 8.0, 0.05);
    EXPECT_NEAR(static_cast<double>(sound_.DecodedBytes(cut)) / static_cast<double>(perSecond), 2.0, 0.05);

    testsupport::WriteFile(Path("1hz.ogg"), testsupport::WithVorbisHeader(music, 1, 2));
    EXPECT_EQ(sound_.Load(Path("1hz.ogg").c_str(), 1), -1);
}

}  // namespace
}  // namespace sdltest
