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

constexpr int kFirstChannels = 32;
constexpr int kMostChannels = 256;

// vorbisfile reading from bytes in memory.
struct Memory {
    const unsigned char* data;
    std::size_t size;
    std::size_t pos;
};

std::size_t MemRead(void* out, std::size_t size, std::size_t count, void* source) {
    auto* m = static_cast<Memory*>(source);
    if (size == 0) return 0;
    const std::size_t n = std::min(count, (m->size - m->pos) / size);
    std::memcpy(out, m->data + m->pos, n * size);
    m->pos += n * size;
    return n;
}
int MemSeek(void* source, ogg_int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(source);
    long long base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? static_cast<long long>(m->pos)
                                                                  : static_cast<long long>(m->size);
    const long long to = base + offset;
    if (to < 0 || to > static_cast<long long>(m->size)) return -1;
    m->pos = static_cast<std::size_t>(to);
    return 0;
}
long MemTell(void* source) { return static_cast<long>(static_cast<Memory*>(source)->pos); }
const ov_callbacks kMemoryCallbacks = {MemRead, MemSeek, nullptr, MemTell};

// Whether vorbisfile accepts the stream's headers.
bool HeadersDecode(const std::vector<unsigned char>& file) {
    Memory m{file.data(), file.size(), 0};
    OggVorbis_File vf;
    if (ov_test_callbacks(&m, &vf, nullptr, 0, kMemoryCallbacks) != 0) return false;
    const bool ok = ov_test_open(&vf) == 0;
    ov_clear(&vf);
    return ok;
}

std::uint64_t Now() { return SDL_GetPerformanceCounter(); }

}  // namespace

SoundSystem::~SoundSystem() { Close(); }

bool SoundSystem::Open() {
    if (open_) return true;
    // About 46 ms of output buffer at 44.1 kHz: no crackle, and an effect sounds soon enough.
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 2048) != 0) return false;
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    if (Mix_QuerySpec(&rate, &format, &channels) == 0) {
        Mix_CloseAudio();
        return false;
    }
    rate_ = rate;
    format_ = format;
    channels_ = channels;
    mixerChannels_ = Mix_AllocateChannels(kFirstChannels);
    // Builds SDL's resampling tables here, on this thread, before the worker converts anything.
    if (SDL_AudioStream* warm = SDL_NewAudioStream(AUDIO_S16SYS, 2, 22050, format_, channels_, rate_))
        SDL_FreeAudioStream(warm);
    open_ = true;
    quit_ = false;
    worker_ = std::thread([this] { Worker(); });
    return true;
}

void SoundSystem::Close() {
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
    DeleteAll();
    if (open_) {
        Mix_HaltChannel(-1);
        Mix_CloseAudio();
        open_ = false;
    }
}

void SoundSystem::Decode(const Job& job) const noexcept {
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
    pcm.done.store(true, std::memory_order_release);
}

void SoundSystem::DecodeInto(const Job& job) const {
    Pcm& pcm = *job.pcm;
    const std::vector<unsigned char>& file = *job.file;
    Memory m{file.data(), file.size(), 0};
    OggVorbis_File vf;
    if (ov_open_callbacks(&m, &vf, nullptr, 0, kMemoryCallbacks) != 0) return;
    struct Clear {
        OggVorbis_File* vf;
        ~Clear() { ov_clear(vf); }
    } clear{&vf};
    const vorbis_info* info = ov_info(&vf, -1);
    const int srcChannels = info != nullptr ? info->channels : 0;
    const long srcRate = info != nullptr ? info->rate : 0;
    // The same bounds the load checked, in case the decoder reads the header otherwise.
    if (srcChannels <= 0 || srcChannels > kMaxSoundChannels || srcRate < kMinSoundRate || srcRate > kMaxSoundRate) return;
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, static_cast<Uint8>(srcChannels), static_cast<int>(srcRate),
                                                 format_, static_cast<Uint8>(channels_), rate_);
    if (stream == nullptr) return;
    struct Free {
        SDL_AudioStream* s;
        ~Free() { SDL_FreeAudioStream(s); }
    } free{stream};
    const std::size_t frameBytes = static_cast<std::size_t>(channels_) * (SDL_AUDIO_BITSIZE(format_) / 8);
    const std::size_t maxBytes = std::min(job.maxBytes, kMaxSoundDecodedBytes) / frameBytes * frameBytes;
    const double seconds = ov_time_total(&vf, -1);
    if (seconds > 0 && seconds < kMaxSoundSeconds)
        pcm.bytes.reserve(std::min(maxBytes, static_cast<std::size_t>(seconds * rate_ + 1) * frameBytes));
    bool full = false;
    auto drain = [&] {
        for (int avail = SDL_AudioStreamAvailable(stream); avail > 0 && !full; avail = SDL_AudioStreamAvailable(stream)) {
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
    const int bigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
    while (!full && !pcm.cancelled.load(std::memory_order_relaxed)) {
        const long n = ov_read(&vf, buf, sizeof buf, bigEndian, 2, 1, &section);
        if (n == OV_HOLE && ++holes < 1000) continue;  // a gap in a damaged stream
        if (n <= 0) break;                              // the end, or damage it cannot pass
        const vorbis_info* now = ov_info(&vf, section);
        if (now == nullptr || now->channels != srcChannels || now->rate != srcRate) break;
        if (SDL_AudioStreamPut(stream, buf, static_cast<int>(n)) != 0) break;
        drain();
    }
    if (!full) {
        SDL_AudioStreamFlush(stream);
        drain();
    }
    pcm.bytes.resize(pcm.bytes.size() / frameBytes * frameBytes);
    pcm.bytes.shrink_to_fit();
}

void SoundSystem::Worker() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
            if (quit_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            current_ = job.pcm;
            busy_ = true;
        }
        Decode(job);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            current_.reset();
            busy_ = false;
        }
        idle_.notify_all();
    }
}

void SoundSystem::WaitForDecodes() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

int SoundSystem::Load(const char* path, int buffers) {
    if (path == nullptr) return -1;
    // Read once: the bytes checked here are the bytes decoded.
    OggInfo info;
    auto file = std::make_shared<std::vector<unsigned char>>();
    if (!LoadOggVorbisFile(path, &info, file.get())) return -1;
    if (!HeadersDecode(*file)) {
        ReportRefusal(path, "the Ogg Vorbis headers do not decode");
        return -1;
    }
    Sound s;
    s.buffers = std::clamp(buffers, 1, 16);
    s.seconds = info.Seconds();
    if (open_) {
        s.pcm = std::make_shared<Pcm>();
        const std::size_t frameBytes = static_cast<std::size_t>(channels_) * (SDL_AUDIO_BITSIZE(format_) / 8);
        const double frames = (s.seconds + 1.0) * rate_;
        const std::size_t maxBytes = frames * static_cast<double>(frameBytes) < static_cast<double>(kMaxSoundDecodedBytes)
                                         ? static_cast<std::size_t>(frames) * frameBytes
                                         : kMaxSoundDecodedBytes;
        Job job{path, file, s.pcm, maxBytes};
        if (s.seconds <= kDecodeAtLoadSeconds) {
            Decode(job);
        } else {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                jobs_.push_back(std::move(job));
            }
            wake_.notify_one();
        }
    }
    return sounds_.Add(std::move(s));
}

bool SoundSystem::Ready(Sound& s) {
    if (!open_ || s.chunk != nullptr) return true;
    if (!s.pcm || !s.pcm->done.load(std::memory_order_acquire)) return false;
    if (!s.pcm->bytes.empty()) {
        s.chunk = Mix_QuickLoad_RAW(s.pcm->bytes.data(), static_cast<Uint32>(s.pcm->bytes.size()));
        if (s.chunk != nullptr) Mix_VolumeChunk(s.chunk, (s.volume * MIX_MAX_VOLUME + 127) / 255);
    }
    return true;
}

bool SoundSystem::Playing(Sound& s, const Playback& p) const {
    if (p.channel >= 0) return Mix_Playing(p.channel) != 0 && Mix_GetChunk(p.channel) == s.chunk;
    if (p.loop) return true;
    const double elapsed = static_cast<double>(Now() - p.start) / static_cast<double>(SDL_GetPerformanceFrequency());
    return elapsed < s.seconds;
}

void SoundSystem::Prune(Sound& s) {
    s.playbacks.erase(std::remove_if(s.playbacks.begin(), s.playbacks.end(),
                                     [&](const Playback& p) { return !Playing(s, p); }),
                      s.playbacks.end());
}

int SoundSystem::FreeChannel() {
    for (int ch = 0; ch < mixerChannels_; ++ch)
        if (Mix_Playing(ch) == 0) return ch;
    if (mixerChannels_ >= kMostChannels) return -1;
    const int first = mixerChannels_;
    mixerChannels_ = Mix_AllocateChannels(std::min(kMostChannels, mixerChannels_ * 2));
    return mixerChannels_ > first ? first : -1;
}

void SoundSystem::StartPlayback(Sound& s, bool loop) {
    Prune(s);
    if (open_ && s.chunk == nullptr) return;  // nothing decoded: a silent, empty sound
    // Every buffer busy: the oldest playback gives its buffer to the new one.
    while (static_cast<int>(s.playbacks.size()) >= s.buffers) {
        const Playback& oldest = s.playbacks.front();
        if (oldest.channel >= 0 && Playing(s, oldest)) Mix_HaltChannel(oldest.channel);
        s.playbacks.erase(s.playbacks.begin());
    }
    Playback p;
    p.loop = loop;
    if (open_) {
        const int ch = FreeChannel();
        if (ch < 0 || Mix_PlayChannel(ch, s.chunk, loop ? -1 : 0) < 0) return;
        p.channel = ch;
    } else {
        p.start = Now();
        if (!loop && s.seconds <= 0) return;
    }
    s.playbacks.push_back(p);
}

int SoundSystem::Play(int handle, bool loop, bool fromTop) {
    Sound* s = sounds_.Find(handle);
    if (s == nullptr) return -1;
    Prune(*s);
    const bool playing = s->waiting || !s->playbacks.empty();
    if (!fromTop && playing) return 0;  // already sounding: go on where it is
    if (!Ready(*s)) {
        s->waiting = true;
        s->waitingLoop = loop;
        return 0;
    }
    StartPlayback(*s, loop);
    return 0;
}

void SoundSystem::HaltAll(Sound& s) {
    s.waiting = false;
    for (const Playback& p : s.playbacks)
        if (p.channel >= 0 && Playing(s, p)) Mix_HaltChannel(p.channel);
    s.playbacks.clear();
}

int SoundSystem::Stop(int handle) {
    Sound* s = sounds_.Find(handle);
    if (s == nullptr) return -1;
    HaltAll(*s);
    return 0;
}

int SoundSystem::Check(int handle) {
    Sound* s = sounds_.Find(handle);
    if (s == nullptr) return -1;
    if (s->waiting && Ready(*s)) {
        s->waiting = false;
        StartPlayback(*s, s->waitingLoop);
    }
    Prune(*s);
    return s->waiting || !s->playbacks.empty() ? 1 : 0;
}

void SoundSystem::SetPaused(bool paused) {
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
    sounds_.ForEach([held](int, Sound& s) {
        for (Playback& p : s.playbacks)
            if (p.channel < 0) p.start += held;
    });
}

void SoundSystem::Poll() {
    sounds_.ForEach([this](int, Sound& s) {
        if (s.waiting && Ready(s)) {
            s.waiting = false;
            StartPlayback(s, s.waitingLoop);
        }
    });
}

void SoundSystem::Release(Sound& s) {
    HaltAll(s);
    if (s.pcm) s.pcm->cancelled = true;
    if (s.chunk != nullptr) {
        Mix_FreeChunk(s.chunk);  // stops any channel still on it; the bytes stay ours
        s.chunk = nullptr;
    }
}

int SoundSystem::Delete(int handle) {
    Sound* s = sounds_.Find(handle);
    if (s == nullptr) return -1;
    Release(*s);
    sounds_.Remove(handle);
    return 0;
}

void SoundSystem::DeleteAll() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Job& j : jobs_) j.pcm->cancelled = true;
        jobs_.clear();
    }
    sounds_.ForEach([this](int, Sound& s) { Release(s); });
    sounds_.Clear();
}

int SoundSystem::SetVolume(int handle, int volume) {
    Sound* s = sounds_.Find(handle);
    if (s == nullptr) return -1;
    s->volume = std::clamp(volume, 0, 255);
    if (s->chunk != nullptr) Mix_VolumeChunk(s->chunk, (s->volume * MIX_MAX_VOLUME + 127) / 255);
    return 0;
}

std::size_t SoundSystem::DecodedBytes(int handle) const {
    const Sound* s = sounds_.Find(handle);
    if (s == nullptr || !s->pcm || !s->pcm->done.load(std::memory_order_acquire)) return 0;
    return s->pcm->bytes.size();
}

int SoundSystem::PlayingChannels() const { return open_ ? Mix_Playing(-1) : 0; }

}  // namespace platform::sdl
