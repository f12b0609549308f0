// Sounds for the SDL backend: Ogg Vorbis files decoded to the mixer's format and played on
// SDL2_mixer channels, up to the handle's number of simultaneous playbacks.
//
// A short sound is decoded while it loads; a long one (music) is decoded by a worker thread so
// that a scene's loads fit in one pass. A play asked for before the decode is done starts as soon
// as it is done, and the sound counts as playing from the call on, so play, stop and check keep
// their meaning. Without an audio device every sound is kept silently on the clock: its playbacks
// still start, end after the sound's length, loop and stop.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/handle_table.h"

namespace platform::sdl {

class SoundSystem {
public:
    // Sounds at most this long (in seconds) are decoded at load time.
    static constexpr double kDecodeAtLoadSeconds = 3.0;

    SoundSystem() = default;
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // Opens the audio device (SDL's audio subsystem must be up); false leaves the silent mode.
    bool Open();
    void Close();
    bool HasDevice() const { return open_; }

    int Load(const char* path, int buffers);
    int Play(int handle, bool loop, bool fromTop);
    int Stop(int handle);
    int Check(int handle);
    int Delete(int handle);
    void DeleteAll();
    int SetVolume(int handle, int volume);
    int Exists(int handle) const { return sounds_.Find(handle) != nullptr ? 0 : -1; }

    // Holds every playback where it is (the silent clock too), or lets them go on from there.
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }

    // Starts the plays that waited for their decode. Cheap; called once a pass and by Check.
    void Poll();
    // Blocks until every decode queued so far is done (tests, benchmarks).
    void WaitForDecodes();

    std::size_t LiveSounds() const { return sounds_.Size(); }
    // Bytes of PCM the sound decoded to (0 while it decodes, without a device, or for a bad handle).
    std::size_t DecodedBytes(int handle) const;
    // Mixer channels playing now (0 without a device).
    int PlayingChannels() const;

private:
    // Decoded PCM in the mixer's format, written by the worker and read once `done` is set.
    struct Pcm {
        std::vector<Uint8> bytes;
        std::atomic<bool> done{false};
        std::atomic<bool> cancelled{false};
    };
    struct Job {
        std::string path;
        std::shared_ptr<std::vector<unsigned char>> file;
        std::shared_ptr<Pcm> pcm;
        std::size_t maxBytes = 0;  // the decode stops here: the stated length and a second more
    };
    struct Playback {
        int channel = -1;           // mixer channel, or -1 on the silent clock
        std::uint64_t start = 0;    // silent clock: start tick
        bool loop = false;
    };
    struct Sound {
        std::shared_ptr<Pcm> pcm;
        Mix_Chunk* chunk = nullptr;
        int buffers = 1;
        int volume = 255;
        double seconds = 0.0;
        std::vector<Playback> playbacks;  // oldest first
        bool waiting = false;             // a play waits for the decode
        bool waitingLoop = false;
    };

    // Never throws: a decode that fails leaves an empty, silent sound.
    void Decode(const Job& job) const noexcept;
    void DecodeInto(const Job& job) const;
    void Worker();
    bool Ready(Sound& s);
    bool Playing(Sound& s, const Playback& p) const;
    void Prune(Sound& s);
    void StartPlayback(Sound& s, bool loop);
    void HaltAll(Sound& s);
    void Release(Sound& s);
    int FreeChannel();

    bool open_ = false;
    bool paused_ = false;
    std::uint64_t pausedAt_ = 0;
    int rate_ = 44100;
    Uint16 format_ = AUDIO_S16SYS;
    int channels_ = 2;
    int mixerChannels_ = 0;
    HandleTable<Sound> sounds_;

    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    std::shared_ptr<Pcm> current_;  // the decode in progress, so that Close can cancel it
    bool busy_ = false;
    bool quit_ = false;
    std::thread worker_;
};

}  // namespace platform::sdl
