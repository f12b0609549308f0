// The real backend's audio with SDL's dummy audio device (and with none at all): voices that
// overlap, end, loop and stop, sounds freed while they play, music decoded in the background, bad
// files. What a playback means to the game (buffers, play types) is the kit's and is tested there.
#include <SDL.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#include "ogg_writer.h"
#include "platform/common/media_probe.h"
#include "platform/sdl/sound.h"
#include "support/fake_data.h"
#include "support/hostile_files.h"

namespace sdltest {
namespace {

using platform::sdl::Mixer;
using Bytes = std::shared_ptr<const std::vector<unsigned char>>;

Bytes Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses make this an iterator-pair construction instead of a function
    // declaration. A file that cannot be opened yields an empty buffer.
    return std::make_shared<const std::vector<unsigned char>>((std::istreambuf_iterator<char>(in)),
                                                              std::istreambuf_iterator<char>());
}
// Wraps a string's bytes as sound data, for streams that are cut or built by hand.
Bytes Text(const std::string& s) { return std::make_shared<const std::vector<unsigned char>>(s.begin(), s.end()); }

// Waits up to `ms` for the voice to be active or not.
bool ActiveBecomes(Mixer& m, int voice, bool want, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        // Polls every 5 ms until the deadline.
        if (m.VoiceActive(voice) == want) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last check after the deadline, so a change that lands during the final sleep still
    // counts.
    return m.VoiceActive(voice) == want;
}

class SoundTest : public ::testing::Test {
protected:
    // The tone files are written once for the whole suite and shared by every test. Their lengths
    // (0.3 s, 1.5 s, 8 s) match the lengths the tests later pass to MakeSound.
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
        // The audio subsystem and the mixer are opened fresh for each test, so no voice survives
        // from one test to the next.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        ASSERT_TRUE(mixer_.Open()) << SDL_GetError();
    }
    void TearDown() override {
        // The mixer is closed before the audio subsystem it runs on is shut down.
        mixer_.Close();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    static std::string Path(const std::string& name) { return dir_ + "/" + name; }

    static std::string dir_;
    Mixer mixer_;
};
// Out-of-class definition of the static folder shared by the suite.
std::string SoundTest::dir_;

TEST_F(SoundTest, VoicesOverlapEndLoopAndStop) {
    const int s = mixer_.MakeSound("sound", Read(Path("short.ogg")), 0.3);
    ASSERT_GE(s, 0);
    // One sound can drive several voices at once, each with its own id.
    const int once = mixer_.StartVoice(s, false);
    const int loop = mixer_.StartVoice(s, true);
    ASSERT_GE(once, 0);
    ASSERT_GE(loop, 0);
    ASSERT_NE(once, loop);
    EXPECT_EQ(mixer_.PlayingChannels(), 2);
    EXPECT_TRUE(mixer_.VoiceActive(once));
    EXPECT_TRUE(ActiveBecomes(mixer_, once, false, 3000)) << "a 0.3 s voice played once ends";
    // 400 ms is longer than the 0.3 s sound, so the loop must already have wrapped around at least
    // once.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_TRUE(mixer_.VoiceActive(loop)) << "a loop outlives its length";
    mixer_.StopVoice(loop);
    // StopVoice takes effect at once, without a Poll.
    EXPECT_FALSE(mixer_.VoiceActive(loop));
    EXPECT_EQ(mixer_.PlayingChannels(), 0);
    // Ended voices are dropped from the bookkeeping only once Poll has run.
    mixer_.Poll();
    EXPECT_EQ(mixer_.LiveVoices(), 0u) << "ended voices are forgotten";
}

// The mixer volume (0..128) of the sound on the first playing channel; -1 when none plays.
int PlayingVolume() {
    // An argument of -1 asks for the channel count without changing it.
    const int channels = Mix_AllocateChannels(-1);
    for (int ch = 0; ch < channels; ++ch)
        if (Mix_Playing(ch) != 0 && Mix_GetChunk(ch) != nullptr) return Mix_VolumeChunk(Mix_GetChunk(ch), -1);
    return -1;
}

TEST_F(SoundTest, VolumeTakesTheKitsOrderBeforeAndWhileItPlays) {
    const int s = mixer_.MakeSound("sound", Read(Path("second.ogg")), 1.5);
    const int other = mixer_.MakeSound("sound", Read(Path("short.ogg")), 0.3);
    ASSERT_GE(s, 0);
    ASSERT_GE(other, 0);
    // ChangeVolumeSoundMem's order: the volume first, then the sound.
    mixer_.SetVolume(128, s);
    ASSERT_GE(mixer_.StartVoice(s, true), 0);
    EXPECT_EQ(PlayingVolume(), 64) << "set before the first play";
    mixer_.SetVolume(0, s);
    EXPECT_EQ(PlayingVolume(), 0) << "set while it plays";
    mixer_.SetVolume(255, other);
    // A handle that names no sound is ignored.
    mixer_.SetVolume(255, 987654);  // no such sound: nothing happens
    EXPECT_EQ(PlayingVolume(), 0) << "another sound's volume is its own";
    mixer_.SetVolume(255, s);
    EXPECT_EQ(PlayingVolume(), MIX_MAX_VOLUME);
}

TEST_F(SoundTest, FreeingAPlayingSoundStopsItsVoices) {
    const int s = mixer_.MakeSound("sound", Read(Path("second.ogg")), 1.5);
    ASSERT_GE(s, 0);
    const int a = mixer_.StartVoice(s, true);
    const int b = mixer_.StartVoice(s, false);
    ASSERT_EQ(mixer_.PlayingChannels(), 2);
    // Freeing the sound stops both the looping voice and the one-shot voice.
    mixer_.FreeSound(s);
    EXPECT_EQ(mixer_.PlayingChannels(), 0);
    EXPECT_FALSE(mixer_.VoiceActive(a));
    EXPECT_FALSE(mixer_.VoiceActive(b));
    // A freed handle can no longer start voices.
    EXPECT_EQ(mixer_.StartVoice(s, false), -1);
    // Stopping a voice that is already gone does nothing.
    mixer_.StopVoice(a);  // already gone
    EXPECT_EQ(mixer_.LiveSounds(), 0u);
}

TEST_F(SoundTest, MusicDecodedInTheBackgroundIsActiveFromTheStart) {
    const int m = mixer_.MakeSound("sound", Read(Path("music.ogg")), 8.0);
    ASSERT_GE(m, 0);
    const int v = mixer_.StartVoice(m, true);
    ASSERT_GE(v, 0);
    // The voice counts as active as soon as it is started, even while the decode is still running.
    EXPECT_TRUE(mixer_.VoiceActive(v));
    // Blocks until every background decode has finished.
    mixer_.WaitForDecodes();
    mixer_.Poll();
    EXPECT_TRUE(mixer_.VoiceActive(v));
    EXPECT_EQ(mixer_.PlayingChannels(), 1);
    // Stopped while still decoding: it never starts.
    const int m2 = mixer_.MakeSound("sound", Read(Path("music.ogg")), 8.0);
    const int v2 = mixer_.StartVoice(m2, false);
    // The voice is stopped before its decode is done. It must not begin once the decode completes,
    // so only v stays playing.
    mixer_.StopVoice(v2);
    mixer_.WaitForDecodes();
    mixer_.Poll();
    EXPECT_FALSE(mixer_.VoiceActive(v2));
    EXPECT_EQ(mixer_.PlayingChannels(), 1);
    // Everything released at once, a decode still running or not.
    mixer_.MakeSound("sound", Read(Path("music.ogg")), 8.0);
    mixer_.FreeAll();
    EXPECT_FALSE(mixer_.VoiceActive(v));
    EXPECT_EQ(mixer_.PlayingChannels(), 0);
    EXPECT_EQ(mixer_.LiveSounds(), 0u);
}

TEST_F(SoundTest, BadStreamsGiveMinusOneOrAPlayableRemainder) {
    const Bytes music = Read(Path("music.ogg"));
    // The file has to be large enough that its first 200 bytes and its first half are real
    // truncations.
    ASSERT_GT(music->size(), 4000u);
    const std::string whole(music->begin(), music->end());
    // Rejected inputs: no bytes, a 200-byte prefix, plain text, the PNG signature followed by
    // filler, and an Ogg capture pattern followed by filler.
    for (const std::string& bad :
         {std::string(), whole.substr(0, 200), std::string("not a sound at all\r\n"),
          std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, 'x'), "OggS" + std::string(5000, '\x5a')})
        EXPECT_EQ(mixer_.MakeSound("sound", Text(bad), 1.0), -1) << bad.size() << " bytes";
    // Null data is rejected as well.
    EXPECT_EQ(mixer_.MakeSound("sound", nullptr, 1.0), -1);
    // Half the file, given half of the 8 s length, still loads and plays what decodes.
    const int half = mixer_.MakeSound("sound", Text(whole.substr(0, whole.size() / 2)), 4.0);
    ASSERT_GE(half, 0);
    const int v = mixer_.StartVoice(half, false);
    mixer_.WaitForDecodes();
    EXPECT_TRUE(ActiveBecomes(mixer_, v, true, 1000)) << "the remainder plays";
    EXPECT_EQ(mixer_.PlayingChannels(), 1);
    mixer_.StopVoice(v);
    EXPECT_EQ(mixer_.PlayingChannels(), 0);
}

TEST(SilentSound, WithoutADeviceVoicesKeepTime) {
    const std::string dir = testsupport::MakeTempDir("silent");
    ASSERT_TRUE(WriteToneOgg(dir + "/short.ogg", 0.2));
    // With no device opened, the mixer times voices against their stated lengths.
    Mixer m;  // never opened: no device
    EXPECT_FALSE(m.HasDevice());
    const int s = m.MakeSound("sound", Read(dir + "/short.ogg"), 0.2);
    ASSERT_GE(s, 0);
    const int once = m.StartVoice(s, false);
    EXPECT_TRUE(m.VoiceActive(once));
    EXPECT_TRUE(ActiveBecomes(m, once, false, 2000));
    const int loop = m.StartVoice(s, true);
    // 300 ms is longer than the 0.2 s sound, so this loop has passed its end at least once.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(m.VoiceActive(loop));
    m.StopVoice(loop);
    EXPECT_FALSE(m.VoiceActive(loop));
    m.FreeSound(s);
    EXPECT_EQ(m.StartVoice(s, true), -1);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// A stream that states a shorter length than it holds is cut a second after the stated length,
// and one that states a sample rate outside what is played, should it get past the load's check,
// decodes to nothing.
TEST_F(SoundTest, DecodesNoMoreThanTheStatedLength) {
    std::ifstream in(Path("music.ogg"), std::ios::binary);
    const std::string music((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int rate = 0, channels = 0;
    Uint16 format = 0;
    ASSERT_NE(Mix_QuerySpec(&rate, &format, &channels), 0);
    // Decoded bytes per second of output. For example, 44100 Hz stereo with 16-bit samples gives
    // 44100 * 2 * 2 = 176400.
    const std::size_t perSecond =
        static_cast<std::size_t>(rate) * static_cast<std::size_t>(channels) * (SDL_AUDIO_BITSIZE(format) / 8);
    // As the kit makes a sound: the length the stream states.
    auto make = [&](const std::string& bytes) {
        platform::OggInfo info;
        // -2 marks a stream refused by the load's check, kept apart from MakeSound's own -1.
        if (!platform::CheckOggVorbis(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &info))
            return -2;
        return mixer_.MakeSound("sound", Text(bytes), info.Seconds());
    };

    const int whole = make(music);
    // Scaling the granules by 1/8 states 8 / 8 = 1 s. Decoding is cut one second after that, so
    // about 2 s is expected below.
    const int cut = make(testsupport::WithScaledGranules(music, 1.0 / 8));
    ASSERT_GE(whole, 0);
    ASSERT_GE(cut, 0);
    mixer_.WaitForDecodes();
    EXPECT_NEAR(static_cast<double>(mixer_.DecodedBytes(whole)) / static_cast<double>(perSecond), 8.0, 0.05);
    EXPECT_NEAR(static_cast<double>(mixer_.DecodedBytes(cut)) / static_cast<double>(perSecond), 2.0, 0.05);

    const std::string oneHz = testsupport::WithVorbisHeader(music, 1, 2);
    EXPECT_EQ(make(oneHz), -2) << "the load's check refuses 1 Hz";
    // Passes the 8 s length directly, skipping the check that refused this stream.
    const int slipped = mixer_.MakeSound("sound", Text(oneHz), 8.0);
    mixer_.WaitForDecodes();
    EXPECT_EQ(mixer_.DecodedBytes(slipped), 0u);
}

}  // namespace
}  // namespace sdltest
