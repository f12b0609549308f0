// The SDL backend's audio: Ogg Vorbis files decoded to the mixer's format, and voices playing
// them on SDL2_mixer channels. What a playback means (buffers per handle, play types, how long a
// sound counts as playing) is the kit's; this only starts, stops and watches voices.
//
// A short sound is decoded while it is made; a long one (music) is decoded by a worker thread so
// that a scene's loads fit in one pass. A voice started before the decode is done starts as soon
// as it is done, and is active from the start on. Without an audio device every voice is kept
// silently on the clock: it ends after the sound's length, loops and stops.
#pragma once

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::sdl {

class Mixer {
public:
    // Sounds at most this long (in seconds) are decoded when they are made.
    static constexpr double kDecodeAtLoadSeconds = 3.0;

    Mixer() = default;
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Opens the audio device (SDL's audio subsystem must be up); false leaves the silent mode.
    bool Open();
    void Close();
    bool HasDevice() const { return open_; }

    // A sound from a whole Ogg Vorbis file, `seconds` long; -1 when its headers do not decode.
    // It decodes to at most a second more than `seconds`; `path` names it in messages.
    int MakeSound(const std::string& path, std::shared_ptr<const std::vector<unsigned char>> ogg, double seconds);
    void FreeSound(int sound);
    void FreeAll();
    void SetVolume(int volume, int sound);  // 0..255, in the kit's order (ChangeVolumeSoundMem)
    int StartVoice(int sound, bool loop);
    void StopVoice(int voice);
    bool VoiceActive(int voice);

    // Holds every voice where it is (the silent clock too), or lets them go on from there.
    void SetPaused(bool paused);
    bool Paused() const { return paused_; }

    // Starts the voices that waited for their decode and forgets those that ended. Cheap;
    // called once a pass.
    void Poll();
    // Blocks until every decode queued so far is done (tests, benchmarks).
    void WaitForDecodes();

    std::size_t LiveSounds() const { return sounds_.size(); }
    std::size_t LiveVoices() const { return voices_.size(); }
    // Bytes of PCM the sound decoded to (0 while it decodes, without a device, or for a bad id).
    std::size_t DecodedBytes(int sound) const;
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
        std::shared_ptr<const std::vector<unsigned char>> file;
        std::shared_ptr<Pcm> pcm;
        std::size_t maxBytes = 0;  // the decode stops here: the stated length and a second more
    };
    struct Sound {
        std::shared_ptr<Pcm> pcm;
        Mix_Chunk* chunk = nullptr;
        int volume = 255;
        double seconds = 0.0;
    };
    struct Voice {
        int sound = -1;
        bool loop = false;
        bool waiting = false;     // for its sound's decode
        int channel = -1;         // mixer channel, or -1
        std::uint64_t start = 0;  // silent mode: start tick
    };

    // Never throws: a decode that fails leaves an empty, silent sound.
    void Decode(const Job& job) const noexcept;
    void DecodeInto(const Job& job) const;
    void Worker();
    bool Ready(Sound& s);
    // Puts a voice on a channel once its sound is decoded; false when it cannot sound.
    bool Begin(int id, Voice& v);
    bool Active(int id, Voice& v);
    int FreeChannel();

    bool open_ = false;
    bool paused_ = false;
    std::uint64_t pausedAt_ = 0;
    int rate_ = 44100;
    Uint16 format_ = AUDIO_S16SYS;
    int channels_ = 2;
    int mixerChannels_ = 0;
    std::map<int, Sound> sounds_;
    std::map<int, Voice> voices_;
    std::vector<int> channelVoice_;  // the voice each channel was last given
    int nextId_ = 1;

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
