// Cheap structural checks of the two media formats the game loads, made on the file's bytes
// before they are decoded: a PNG's chunks and their checksums, an Ogg Vorbis stream's pages and
// its length.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The whole file's bytes; false when it cannot be opened or read (a directory, say).
bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* out);

struct PngInfo {
    int width = 0;
    int height = 0;
};
// True when the file is a complete PNG (signature, IHDR first, every chunk's CRC right, IEND).
bool ProbePng(const std::vector<unsigned char>& bytes, PngInfo* info);

struct OggInfo {
    int sampleRate = 0;
    int channels = 0;
    long long samples = 0;  // granule position of the last complete page
    double Seconds() const { return sampleRate > 0 ? static_cast<double>(samples) / sampleRate : 0.0; }
};
// True when the file starts an Ogg Vorbis stream; a stream cut short keeps the length of its
// complete pages.
bool ProbeOggVorbis(const std::vector<unsigned char>& bytes, OggInfo* info);

}  // namespace platform
