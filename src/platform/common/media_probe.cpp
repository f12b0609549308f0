#include "platform/common/media_probe.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {
namespace {

std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t Le32(const unsigned char* p) {
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

std::uint32_t PngCrc(const unsigned char* p, std::size_t n) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint32_t OggCrc(std::uint32_t c, const unsigned char* p, std::size_t n) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    for (std::size_t i = 0; i < n; ++i) c = (c << 8) ^ table[((c >> 24) & 0xFF) ^ p[i]];
    return c;
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<unsigned char>* out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    unsigned char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    return !failed;
}

bool ProbePng(const std::vector<unsigned char>& d, PngInfo* info) {
    static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (d.size() < 8 || std::memcmp(d.data(), kSig, 8) != 0) return false;
    std::size_t pos = 8;
    bool first = true;
    bool sawData = false;
    PngInfo result;
    while (pos + 12 <= d.size()) {
        const std::uint32_t len = Be32(&d[pos]);
        if (len > d.size() - pos - 12) return false;
        const unsigned char* type = &d[pos + 4];
        const unsigned char* body = &d[pos + 8];
        if (PngCrc(type, len + 4) != Be32(body + len)) return false;
        if (first) {
            if (std::memcmp(type, "IHDR", 4) != 0 || len != 13) return false;
            result.width = static_cast<int>(Be32(body));
            result.height = static_cast<int>(Be32(body + 4));
            if (result.width <= 0 || result.height <= 0) return false;
            first = false;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            sawData = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            if (!sawData) return false;
            if (info != nullptr) *info = result;
            return true;
        }
        pos += 12 + len;
    }
    return false;
}

bool ProbeOggVorbis(const std::vector<unsigned char>& d, OggInfo* info) {
    std::size_t pos = 0;
    OggInfo result;
    bool haveHeader = false;
    while (pos + 27 <= d.size()) {
        const unsigned char* h = &d[pos];
        if (std::memcmp(h, "OggS", 4) != 0 || h[4] != 0) break;
        const int segments = h[26];
        if (pos + 27 + static_cast<std::size_t>(segments) > d.size()) break;
        std::size_t bodyLen = 0;
        for (int i = 0; i < segments; ++i) bodyLen += h[27 + i];
        const std::size_t pageLen = 27 + static_cast<std::size_t>(segments) + bodyLen;
        if (pos + pageLen > d.size()) break;
        // The checksum covers the page with its own checksum field taken as zero.
        static const unsigned char kZero[4] = {0, 0, 0, 0};
        std::uint32_t crc = OggCrc(0, h, 22);
        crc = OggCrc(crc, kZero, 4);
        crc = OggCrc(crc, h + 26, pageLen - 26);
        if (crc != Le32(h + 22)) break;
        const unsigned char* body = h + 27 + segments;
        if (!haveHeader) {
            // The first page carries the identification header alone.
            if (bodyLen < 30 || body[0] != 1 || std::memcmp(body + 1, "vorbis", 6) != 0) return false;
            result.channels = body[11];
            result.sampleRate = static_cast<int>(Le32(body + 12));
            if (result.channels <= 0 || result.sampleRate <= 0) return false;
            haveHeader = true;
        } else {
            std::uint64_t granule = 0;
            for (int i = 7; i >= 0; --i) granule = (granule << 8) | h[6 + i];
            if (granule != ~std::uint64_t{0} && granule < (std::uint64_t{1} << 48))
                result.samples = static_cast<long long>(granule);
        }
        pos += pageLen;
    }
    if (!haveHeader) return false;
    if (info != nullptr) *info = result;
    return true;
}

}  // namespace platform
