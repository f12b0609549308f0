// Reading the data folder's files, and cheap structural checks of the two media formats the game
// loads without decoding them: a PNG's chunks and their checksums, an Ogg Vorbis stream's pages and
// its length. Every loader reads a file once through ReadDataFile and checks and decodes those same
// bytes; a file refused here is a failed load, told once on standard error.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// What a file is read as; each kind has its own size limit.
enum class FileKind { Image, Sound, Text };

// Largest file of each kind that is read at all (bytes). Real assets are far smaller.
constexpr std::size_t kMaxImageFileBytes = std::size_t{32} << 20;
constexpr std::size_t kMaxSoundFileBytes = std::size_t{64} << 20;
constexpr std::size_t kMaxTextFileBytes = std::size_t{4} << 20;
std::size_t MaxFileBytes(FileKind kind);

// Largest picture: a side and the decoded 32-bit pixels.
constexpr int kMaxImageSide = 8192;
constexpr std::size_t kMaxImageDecodedBytes = std::size_t{64} << 20;
// Sounds: sample rates, channel counts and stated lengths outside these are refused, and no sound
// decodes to more than kMaxSoundDecodedBytes of PCM in the mixer's format.
constexpr int kMinSoundRate = 8000;
constexpr int kMaxSoundRate = 192000;
constexpr int kMaxSoundChannels = 8;
constexpr double kMaxSoundSeconds = 20 * 60;
constexpr std::size_t kMaxSoundDecodedBytes = std::size_t{256} << 20;

// The whole file's bytes, for a regular file no bigger than its kind's limit; `path` is a path of
// the game's, which the current edition may lay over (ResolveDataPath). Never blocks on a
// FIFO or a device: those are refused before any read. On failure `why` (when given) says why, in
// a few words; a file that does not exist gives an empty `why`.
bool ReadDataFile(const std::string& path, FileKind kind, std::vector<unsigned char>* out, std::string* why = nullptr);

// One line on standard error, "laneguard: PATH: not loaded (WHY)", the first time a file is
// refused for that reason; an empty `why` (a missing file) says nothing.
void ReportRefusal(const std::string& path, const std::string& why);
// Forgets the refusals already told (tests).
void ResetRefusalReports();

struct PngInfo {
    int width = 0;
    int height = 0;
};
// True when the bytes are a complete PNG (signature, IHDR first, every chunk's CRC right, IEND)
// whose declared size a screen of this game can use (kMaxImageSide, kMaxImageDecodedBytes).
bool CheckPng(const unsigned char* data, std::size_t size, PngInfo* info, std::string* why = nullptr);

struct OggInfo {
    int sampleRate = 0;
    int channels = 0;
    long long samples = 0;  // granule position of the last complete page
    double Seconds() const { return sampleRate > 0 ? static_cast<double>(samples) / sampleRate : 0.0; }
};
// True when the bytes start an Ogg Vorbis stream with a usable rate, channel count and stated
// length; a stream cut short keeps the length of its complete pages.
bool CheckOggVorbis(const unsigned char* data, std::size_t size, OggInfo* info, std::string* why = nullptr);

// Reads the file once and checks it; a refusal is reported. `bytes` (when given) gets the file.
bool LoadPngFile(const std::string& path, PngInfo* info, std::vector<unsigned char>* bytes = nullptr);
bool LoadOggVorbisFile(const std::string& path, OggInfo* info, std::vector<unsigned char>* bytes = nullptr);

}  // namespace platform
