// Fuzzing the checks every picture and sound passes before it is decoded: any input is a file's
// whole contents, read through the data-folder reader and checked as a PNG and as an Ogg Vorbis
// stream. Checks, beyond the sanitizers: the reader gives back the bytes written; an accepted
// picture has a size a screen can use; an accepted sound has a rate, channel count and length
// that are played; a refusal always says why and an acceptance never does.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/common/media_probe.h"

namespace {

void Check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "media check fuzz: %s\n", what);
        std::abort();
    }
}

struct FuzzFile {
    std::string path =
        (std::filesystem::temp_directory_path() / ("laneguard-fuzz-media-" + std::to_string(getpid()))).string();
    ~FuzzFile() { std::remove(path.c_str()); }
};
FuzzFile g_file;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(g_file.path.c_str(), "wb");
    Check(f != nullptr, "cannot write the input file");
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);

    std::vector<unsigned char> bytes;
    std::string why = "unset";
    Check(platform::ReadDataFile(g_file.path, platform::FileKind::Image, &bytes, &why), "a small file does not read");
    Check(why.empty(), "a read that worked says why it failed");
    Check(bytes.size() == size && (size == 0 || std::memcmp(bytes.data(), data, size) == 0), "the bytes read differ");

    platform::PngInfo png;
    if (platform::CheckPng(bytes.data(), bytes.size(), &png, &why)) {
        Check(why.empty(), "an accepted PNG says why it was refused");
        Check(png.width >= 1 && png.height >= 1 && png.width <= platform::kMaxImageSide &&
                  png.height <= platform::kMaxImageSide,
              "an accepted PNG has a side out of bounds");
        Check(static_cast<std::uint64_t>(png.width) * static_cast<std::uint64_t>(png.height) * 4 <=
                  platform::kMaxImageDecodedBytes,
              "an accepted PNG decodes too big");
    } else {
        Check(!why.empty(), "a refused PNG does not say why");
    }

    platform::OggInfo ogg;
    if (platform::CheckOggVorbis(bytes.data(), bytes.size(), &ogg, &why)) {
        Check(why.empty(), "an accepted sound says why it was refused");
        Check(ogg.sampleRate >= platform::kMinSoundRate && ogg.sampleRate <= platform::kMaxSoundRate,
              "an accepted sound has a rate out of bounds");
        Check(ogg.channels >= 1 && ogg.channels <= platform::kMaxSoundChannels,
              "an accepted sound has a channel count out of bounds");
        Check(ogg.samples >= 0 && ogg.Seconds() <= platform::kMaxSoundSeconds, "an accepted sound is too long");
    } else {
        Check(!why.empty(), "a refused sound does not say why");
    }
    return 0;
}
