/*
 * Decodes Ogg Vorbis bytes held in memory into PCM in the opened device's format and plays them as
 * voices on SDL2_mixer channels. MakeSound checks the headers, then decodes a short sound at once
 * or queues a long one for the worker thread; either way a shared Pcm is filled and its done flag
 * set. Ready turns finished PCM into a chunk, Begin puts a voice on a free channel, and Active,
 * reached from VoiceActive and Poll, starts waiting voices and drops ended ones. Without a device,
 * voices only run on the performance counter. The mutex guards jobs_, current_, busy_ and quit_.
 */
#include "platform/sdl/sound.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "platform/common/media_probe.h"

namespace platform::sdl {
namespace {

// The mixer starts with 32 channels, and FreeChannel doubles them when all are busy, up to 256.
constexpr int kFirstChannels = 32;
constexpr int kMostChannels = 256;

// vorbisfile reading from bytes in memory.
struct Memory {
    const unsigned char* data;
    std::size_t size;
    std::size_t pos;
};

// Only whole items are returned. With size 4, count 10 and 6 bytes left, one item of 4 bytes is
// copied and pos moves by 4.
std::size_t MemRead(void* out, std::size_t size, std::size_t count, void* source) {
    auto* m = static_cast<Memory*>(source);
    if (size == 0) return 0;
    const std::size_t n = std::min(count, (m->size - m->pos) / size);
    if (n > 0) std::memcpy(out, m->data + m->pos, n * size);  // an empty file has no data pointer
    m->pos += n * size;
    return n;
}
// A target before 0 or past the end is refused with -1 and leaves pos where it was.
int MemSeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(source);
    long long base = whence == SEEK_SET   ? 0
                     : whence == SEEK_CUR ? static_cast<long long>(m->pos)
                                          : static_cast<long long>(m->size);
    const long long to = base + offset;
    if (to < 0 || to > static_cast<long long>(m->size)) return -1;
    m->pos = static_cast<std::size_t>(to);
    return 0;
}
long MemTell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->pos); }
// There is no close callback because the bytes belong to the caller's vector.
const ov_callbacks kMemoryCallbacks = {MemRead, MemSeek, nullptr, MemTell};

// Whether vorbisfile accepts the stream's headers.
bool HeadersDecode(const std::vector<unsigned char>& file) {
    Memory m{file.data(), file.size(), 0};
    OggVorbis_File vf;
    // ov_test_callbacks only identifies the stream; ov_test_open then completes the header read,
    // and both must succeed.
    if (ov_test_callbacks(&m, &vf, nullptr, 0, kMemoryCallbacks) != 0) return false;
    const bool ok = ov_test_open(&vf) == 0;
    ov_clear(&vf);
    return ok;
}

std::uint64_t Now() { return SDL_GetPerformanceCounter(); }

}  // namespace

Mixer::~Mixer() { Close(); }

bool Mixer::Open() {
    if (open_) return true;
    // About 46 ms of output buffer at 44.1 kHz: no crackle, and an effect sounds soon enough.
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 2048) != 0) return false;
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    // Mix_QuerySpec returns 0 on failure; the device is closed again and open_ stays false.
    if (Mix_QuerySpec(&rate, &format, &channels) == 0) {
        Mix_CloseAudio();
        return false;
    }
    // The device may differ from what was asked for, so decoding converts to these queried values.
    rate_ = rate;
    format_ = format;
    channels_ = channels;
    mixerChannels_ = Mix_AllocateChannels(kFirstChannels);
    // Builds SDL's resampling tables here, on this thread, before the worker converts anything.
    if (SDL_AudioStream* warm = SDL_NewAudioStream(AUDIO_S16SYS, 2, 22050, format_, channels_, rate_))
        SDL_FreeAudioStream(warm);
    open_ = true;
    quit_ = false;
    // The worker is started last, after the format fields are set, so it reads them as set.
    worker_ = std::thread([this] { Worker(); });
    return true;
}

void Mixer::Close() {
    // The worker is stopped before anything is freed. Queued jobs are cancelled and dropped, and
    // quit_ makes the worker return at its next wait.
    if (worker_.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            quit_ = true;
            for (Job& j : jobs_) j.pcm->cancelled = true;
            jobs_.clear();
            // A long piece may be half decoded: stop it too, so that closing does not wait for it.
            if (current_) current_->cancelled = true;
        }
        wake_.notify_all();
        worker_.join();
    }
    // Sounds are freed while the device is still open; after that every channel is halted and the
    // device closed.
    FreeAll();
    if (open_) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        open_ = false;
    }
}

void Mixer::Decode(const Job& job) const noexcept {
    Pcm& pcm = *job.pcm;
    try {
        DecodeInto(job);
    } catch (const std::exception& e) {
        // Out of memory, most likely: the sound stays silent and the game goes on.
        pcm.bytes.clear();
        pcm.bytes.shrink_to_fit();
        ReportRefusal(job.path, std::string("decoding failed: ") + e.what());
    } catch (...) {
        pcm.bytes.clear();
        pcm.bytes.shrink_to_fit();
        ReportRefusal(job.path, "decoding failed");
    }
    // This is set on every path, including an early return or a caught failure, so Ready never
    // waits forever. The release pairs with the acquire loads in Ready and DecodedBytes.
    pcm.done.store(true, std::memory_order_release);
}

void Mixer::DecodeInto(const Job& job) const {
    Pcm& pcm = *job.pcm;
    const std::vector<unsigned char>& file = *job.file;
    Memory m{file.data(), file.size(), 0};
    OggVorbis_File vf;
    // Every early return leaves bytes empty, and the sound then stays silent.
    if (ov_open_callbacks(&m, &vf, nullptr, 0, kMemoryCallbacks) != 0) return;
    struct Clear {
        OggVorbis_File* vf;
        ~Clear() { ov_clear(vf); }
    } clear{&vf};
    const vorbis_info* info = ov_info(&vf, -1);
    const int srcChannels = info != nullptr ? info->channels : 0;
    const long srcRate = info != nullptr ? info->rate : 0;
    // The same bounds the load checked, in case the decoder reads the header otherwise.
    if (srcChannels <= 0 || srcChannels > kMaxSoundChannels || srcRate < kMinSoundRate || srcRate > kMaxSoundRate)
        return;
    // Converts the file's 16-bit signed native-order PCM to the device's format, channel count and
    // rate.
    SDL_AudioStream* stream =
        SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(srcChannels), static_cast<int>(srcRate), format_,
                           static_cast<Uint8>(channels_), rate_);
    if (stream == nullptr) return;
    struct Free {
        SDL_AudioStream* s;
        ~Free() { SDL_FreeAudioStream(s); }
    } free{stream};
    // For stereo 16-bit output a frame is 2 * 2 = 4 bytes.
    const std::size_t frameBytes = static_cast<std::size_t>(channels_) * (SDL_AUDIO_BITSIZE(format_) / 8);
    // The limit is rounded down to whole frames, so 1940402 becomes 1940400.
    const std::size_t maxBytes = std::min(job.maxBytes, kMaxSoundDecodedBytes) / frameBytes * frameBytes;
    const double seconds = ov_time_total(&vf, -1);
    // Space is reserved for the stated length only when the decoder reports a plausible one, and
    // never beyond maxBytes.
    if (seconds > 0 && seconds < kMaxSoundSeconds)
        pcm.bytes.reserve(std::min(maxBytes, static_cast<std::size_t>(seconds * rate_ + 1) * frameBytes));
    bool full = false;
    // Moves all converted bytes the stream holds into pcm.bytes and stops at maxBytes. With 100
    // bytes left before the limit and 400 available, 100 are taken and full is set.
    auto drain = [&] {
        for (int avail = SDL_AudioStreamAvailable(stream); avail > 0 && !full;
             avail = SDL_AudioStreamAvailable(stream)) {
            const std::size_t at = pcm.bytes.size();
            std::size_t want = static_cast<std::size_t>(avail);
            if (at + want >= maxBytes) {
                want = maxBytes - at;
                full = true;  // the stated length is reached: what follows is cut
            }
            if (want == 0) break;
            pcm.bytes.resize(at + want);
            const int got = SDL_AudioStreamGet(stream, pcm.bytes.data() + at, static_cast<int>(want));
            pcm.bytes.resize(at + static_cast<std::size_t>(got > 0 ? got : 0));
            if (got <= 0) break;
        }
    };
    char buf[16384];
    int section = 0;
    int holes = 0;
    // ov_read below is asked for 16-bit signed words in this byte order, which is the source
    // format the stream was built for.
    const int bigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
    // Cancellation is checked once per block, so FreeSound or Close ends a long decode soon.
    while (!full && !pcm.cancelled.load(std::memory_order_relaxed)) {
        const long n = ov_read(&vf, buf, sizeof buf, bigEndian, 2, 1, &section);
        // Up to 999 holes are skipped before a hole ends the decode like any other error.
        if (n == OV_HOLE && ++holes < 1000) continue;  // a gap in a damaged stream
        if (n <= 0) break;                             // the end, or damage it cannot pass
        const vorbis_info* now = ov_info(&vf, section);
        // A chained section with another channel count or rate would not fit the converter, so the
        // decode ends there.
        if (now == nullptr || now->channels != srcChannels || now->rate != srcRate) break;
        if (SDL_AudioStreamPut(stream, buf, static_cast<int>(n)) != 0) break;
        drain();
    }
    // Flushing pushes out what the resampler still holds; this is skipped when the output was cut
    // at the limit.
    if (!full) {
        SDL_AudioStreamFlush(stream);
        drain();
    }
    // Drops any partial frame left at the end.
    pcm.bytes.resize(pcm.bytes.size() / frameBytes * frameBytes);
    pcm.bytes.shrink_to_fit();
}

void Mixer::Worker() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
            // quit_ takes precedence over pending jobs, so the worker returns without decoding
            // them.
            if (quit_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // current_ and busy_ are set under the lock. That lets Close cancel this decode, and
            // keeps WaitForDecodes from returning between the pop and the end of the decode.
            current_ = job.pcm;
            busy_ = true;
        }
        // The decode runs unlocked, so MakeSound can queue more jobs meanwhile.
        Decode(job);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            current_.reset();
            busy_ = false;
        }
        idle_.notify_all();
    }
}

void Mixer::WaitForDecodes() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

int Mixer::MakeSound(const std::string& path, std::shared_ptr<const std::vector<unsigned char>> ogg, double seconds) {
    // The headers are checked before anything is kept; a null or unreadable file gives -1 and uses
    // no id.
    if (!ogg || !HeadersDecode(*ogg)) return -1;
    Sound s;
    s.seconds = seconds;
    // Without a device no PCM is made, and the sound exists only for the silent clock.
    if (open_) {
        s.pcm = std::make_shared<Pcm>();
        const std::size_t frameBytes = static_cast<std::size_t>(channels_) * (SDL_AUDIO_BITSIZE(format_) / 8);
        // The limit is one second beyond the stated length: 10 s at 44100 Hz stereo 16-bit gives
        // 11 * 44100 * 4 = 1940400 bytes. The comparison is done in double first, so a huge length
        // is capped at kMaxSoundDecodedBytes.
        const double frames = (seconds + 1.0) * rate_;
        const std::size_t maxBytes =
            frames * static_cast<double>(frameBytes) < static_cast<double>(kMaxSoundDecodedBytes)
                ? static_cast<std::size_t>(frames) * frameBytes
                : kMaxSoundDecodedBytes;
        Job job{path, std::move(ogg), s.pcm, maxBytes};
        // Short sounds decode here, on the calling thread; longer ones go to the worker.
        if (seconds <= kDecodeAtLoadSeconds) {
            Decode(job);
        } else {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                jobs_.push_back(std::move(job));
            }
            wake_.notify_one();
        }
    }
    // Sounds and voices draw ids from the same counter, so no sound id equals a voice id.
    const int id = nextId_++;
    sounds_.emplace(id, std::move(s));
    return id;
}

bool Mixer::Ready(Sound& s) {
    // True lets a voice try to begin; false only while a decode is still running.
    if (!open_ || s.chunk != nullptr) return true;
    if (!s.pcm || !s.pcm->done.load(std::memory_order_acquire)) return false;
    if (!s.pcm->bytes.empty()) {
        // The chunk uses pcm->bytes in place, and the Sound keeps that Pcm alive through its
        // shared_ptr.
        s.chunk = Mix_QuickLoad_RAW(s.pcm->bytes.data(), static_cast<Uint32>(s.pcm->bytes.size()));
        // Applies the stored volume, which SetVolume may have changed before the decode finished.
        // 255 maps to (255 * 128 + 127) / 255 = 128.
        if (s.chunk != nullptr) Mix_VolumeChunk(s.chunk, (s.volume * MIX_MAX_VOLUME + 127) / 255);
    }
    return true;
}

int Mixer::FreeChannel() {
    for (int ch = 0; ch < mixerChannels_; ++ch)
        if (Mix_Playing(ch) == 0) return ch;
    // When all 32 channels are busy, 64 are allocated and channel 32 is returned. With 256 busy
    // channels the voice cannot sound.
    if (mixerChannels_ >= kMostChannels) return -1;
    const int first = mixerChannels_;
    mixerChannels_ = Mix_AllocateChannels(std::min(kMostChannels, mixerChannels_ * 2));
    return mixerChannels_ > first ? first : -1;
}

bool Mixer::Begin(int id, Voice& v) {
    auto it = sounds_.find(v.sound);
    if (it == sounds_.end()) return false;
    Sound& s = it->second;
    v.waiting = false;
    if (!open_) {
        v.start = Now();
        // In silent mode a voice is active only if it loops or its sound has a positive length.
        return v.loop || s.seconds > 0;
    }
    if (s.chunk == nullptr) return false;  // nothing decoded: a silent, empty sound
    const int ch = FreeChannel();
    if (ch < 0 || Mix_PlayChannel(ch, s.chunk, v.loop ? -1 : 0) < 0) return false;
    // channelVoice_ records which voice owns the channel, so an earlier voice whose channel was
    // reused reads as ended.
    if (static_cast<int>(channelVoice_.size()) <= ch) channelVoice_.resize(static_cast<std::size_t>(ch) + 1, 0);
    channelVoice_[static_cast<std::size_t>(ch)] = id;
    v.channel = ch;
    return true;
}

int Mixer::StartVoice(int sound, bool loop) {
    auto it = sounds_.find(sound);
    if (it == sounds_.end()) return -1;
    // The id is used up even when Begin fails and -1 is returned.
    const int id = nextId_++;
    Voice v;
    v.sound = sound;
    v.loop = loop;
    // A voice whose sound is still decoding is kept waiting, and Active starts it later.
    if (!Ready(it->second)) {
        v.waiting = true;
    } else if (!Begin(id, v)) {
        return -1;
    }
    voices_.emplace(id, v);
    return id;
}

bool Mixer::Active(int id, Voice& v) {
    if (v.waiting) {
        auto it = sounds_.find(v.sound);
        if (it == sounds_.end()) return false;
        if (!Ready(it->second)) return true;
        return Begin(id, v);
    }
    // The voice is active only while its channel plays and still belongs to it.
    if (v.channel >= 0) return Mix_Playing(v.channel) != 0 && channelVoice_[static_cast<std::size_t>(v.channel)] == id;
    // A silent looping voice lasts until it is stopped.
    if (v.loop) return true;
    auto it = sounds_.find(v.sound);
    if (it == sounds_.end()) return false;
    // In silent mode, elapsed seconds on the performance counter are compared with the sound's
    // length; SetPaused moves start so pauses are left out.
    const double elapsed = static_cast<double>(Now() - v.start) / static_cast<double>(SDL_GetPerformanceFrequency());
    return elapsed < it->second.seconds;
}

bool Mixer::VoiceActive(int voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return false;
    if (Active(voice, it->second)) return true;
    // Ended voices are forgotten, so later calls with the same id return false.
    voices_.erase(it);
    return false;
}

void Mixer::StopVoice(int voice) {
    auto it = voices_.find(voice);
    if (it == voices_.end()) return;
    const Voice& v = it->second;
    // Halts only if the channel still belongs to this voice, so stopping an ended voice does not
    // cut another voice now on that channel.
    if (v.channel >= 0 && Mix_Playing(v.channel) != 0 && channelVoice_[static_cast<std::size_t>(v.channel)] == voice)
        Mix_HaltChannel(v.channel);
    voices_.erase(it);
}

void Mixer::Poll() {
    for (auto it = voices_.begin(); it != voices_.end();) {
        // Active also starts the waiting voices whose decode has finished.
        if (Active(it->first, it->second)) ++it;
        else it = voices_.erase(it);
    }
}

void Mixer::FreeSound(int sound) {
    auto it = sounds_.find(sound);
    if (it == sounds_.end()) return;
    // The sound's voices are dropped before the sound itself.
    std::erase_if(voices_, [&](const auto& entry) { return entry.second.sound == sound; });
    Sound& s = it->second;
    // Tells a queued or running decode to stop. The job still holds the Pcm through its own
    // shared_ptr.
    if (s.pcm) s.pcm->cancelled = true;
    if (s.chunk != nullptr) Mix_FreeChunk(s.chunk);  // stops any channel still on it; the bytes stay ours
    sounds_.erase(it);
}

void Mixer::FreeAll() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Queued jobs are cancelled under the lock; a decode already running is cancelled by
        // FreeSound through the Pcm it shares.
        for (Job& j : jobs_) j.pcm->cancelled = true;
        jobs_.clear();
    }
    while (!sounds_.empty()) FreeSound(sounds_.begin()->first);
}

void Mixer::SetVolume(int volume, int sound) {
    auto it = sounds_.find(sound);
    if (it == sounds_.end()) return;
    Sound& s = it->second;
    // Out-of-range volumes are clamped, so 300 becomes 255.
    s.volume = std::clamp(volume, 0, 255);
    if (s.chunk != nullptr) Mix_VolumeChunk(s.chunk, (s.volume * MIX_MAX_VOLUME + 127) / 255);
}

void Mixer::SetPaused(bool paused) {
    // A repeated call with the same state does nothing, so pausedAt_ is not moved.
    if (paused == paused_) return;
    paused_ = paused;
    if (paused) {
        pausedAt_ = Now();
        if (open_) Mix_Pause(-1);
        return;
    }
    if (open_) Mix_Resume(-1);
    // The silent clock skips the time spent paused.
    const std::uint64_t held = Now() - pausedAt_;
    // Voices without a channel run on start ticks. Moving start later by the paused span, say 2 s,
    // keeps the pause out of their elapsed time.
    for (auto& entry : voices_)
        if (entry.second.channel < 0) entry.second.start += held;
}

std::size_t Mixer::DecodedBytes(int sound) const {
    auto it = sounds_.find(sound);
    // The bytes are read only after the acquire load sees done, because until then the worker may
    // still be writing them.
    if (it == sounds_.end() || !it->second.pcm || !it->second.pcm->done.load(std::memory_order_acquire)) return 0;
    return it->second.pcm->bytes.size();
}

// Mix_Playing(-1) returns the number of channels playing.
int Mixer::PlayingChannels() const { return open_ ? Mix_Playing(-1) : 0; }

}  // namespace platform::sdl
