/*
 * Writes files that pass format checks yet declare absurd sizes, rates or lengths, plus things
 * that are not regular files. PNGs are assembled chunk by chunk, with zlib's crc32 on each chunk
 * and deflate for the image data. Ogg streams are patched in place page by page, and each page's
 * checksum is recomputed after the edit. The Hostile lists pair a readable name with a maker that
 * builds the thing at a given path, and PeakResidentMb lets a test check the memory a loader used.
 */
#include "support/hostile_files.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "support/fake_data.h"

namespace testsupport {
namespace {

// Most significant byte first, as PNG stores integers: 0x01020304 gives the bytes 01 02 03 04.
void Be32(std::string& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out += static_cast<char>((v >> s) & 0xFF);
}

// The length field counts the body alone; the CRC covers the four type bytes and the body, not the
// length.
std::string Chunk(const char* type, const std::string& body) {
    std::string out;
    Be32(out, static_cast<std::uint32_t>(body.size()));
    const std::string typed = std::string(type, 4) + body;
    out += typed;
    Be32(out, static_cast<std::uint32_t>(
                  crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()))));
    return out;
}

std::string Ihdr(int width, int height) {
    std::string body;
    Be32(body, static_cast<std::uint32_t>(width));
    Be32(body, static_cast<std::uint32_t>(height));
    body += std::string("\x01\x00\x00\x00\x00", 5);  // 1-bit grey, deflate, adaptive filters, no interlace
    return Chunk("IHDR", body);
}

const std::string kPngSignature("\x89PNG\r\n\x1a\n", 8);

// Bits are processed most significant first with polynomial 0x04C11DB7, a zero start value and no
// final inversion.
std::uint32_t OggCrc(const unsigned char* p, std::size_t n) {
    std::uint32_t c = 0;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= std::uint32_t{p[i]} << 24;
        for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    }
    return c;
}

// Calls `edit` on each page (header at `page`, total length `len`) and rewrites its checksum.
void ForEachOggPage(std::string& ogg, const std::function<void(unsigned char* page, std::size_t len)>& edit) {
    std::size_t pos = 0;
    // A page is a 27-byte fixed header, a lacing table of h[26] bytes, then the sum of the lacing
    // values: two segments of 255 and 30 give 27 + 2 + 285 = 314. The walk stops at the first spot
    // without "OggS" or at a page cut short.
    while (pos + 27 <= ogg.size() && ogg.compare(pos, 4, "OggS") == 0) {
        auto* h = reinterpret_cast<unsigned char*>(&ogg[pos]);
        const std::size_t segments = h[26];
        std::size_t len = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i) len += h[27 + i];
        if (pos + len > ogg.size()) break;
        edit(h, len);
        // The checksum field, bytes 22 to 25, must be zero while the CRC is computed; the result
        // is then stored low byte first.
        for (int i = 0; i < 4; ++i) h[22 + i] = 0;
        const std::uint32_t crc = OggCrc(h, len);
        for (int i = 0; i < 4; ++i) h[22 + i] = static_cast<unsigned char>(crc >> (8 * i));
        pos += len;
    }
}

}  // namespace

void WriteHugePng(const std::string& path, int width, int height) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot write " + path);
    std::string head = kPngSignature + Ihdr(width, height);
    std::fwrite(head.data(), 1, head.size(), f);
    // The rows go through deflate one at a time; the output becomes IDAT chunks as it comes.
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    // One filter byte of 0 plus one bit per pixel, rounded up to whole bytes: width 30000 gives 1
    // + 3750 = 3751 bytes, width 4097 gives 1 + 513 = 514. The same all-zero row is fed for every
    // line.
    std::string row(1 + (static_cast<std::size_t>(width) + 7) / 8, '\0');
    std::string out(1 << 16, '\0');
    // Deflate runs again while it fills the 64 KiB buffer completely, since more output may be
    // waiting; each non-empty piece becomes its own IDAT chunk.
    auto flush = [&](int mode) {
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, mode);
            const std::size_t n = out.size() - z.avail_out;
            if (n > 0) {
                const std::string chunk = Chunk("IDAT", out.substr(0, n));
                std::fwrite(chunk.data(), 1, chunk.size(), f);
            }
        } while (z.avail_out == 0);
    };
    for (int y = 0; y < height; ++y) {
        z.next_in = reinterpret_cast<Bytef*>(row.data());
        z.avail_in = static_cast<uInt>(row.size());
        while (z.avail_in > 0) flush(Z_NO_FLUSH);
    }
    // Z_FINISH drains what deflate still holds and ends the zlib stream with its trailer.
    flush(Z_FINISH);
    deflateEnd(&z);
    const std::string end = Chunk("IEND", "");
    std::fwrite(end.data(), 1, end.size(), f);
    if (std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
}

void WriteDeclaringPng(const std::string& path, int width, int height) {
    const std::string emptyStream("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);  // zlib: nothing at all
    // 8 signature bytes, a 25-byte IHDR, a 20-byte IDAT and a 12-byte IEND make the 65 bytes.
    WriteFile(path, kPngSignature + Ihdr(width, height) + Chunk("IDAT", emptyStream) + Chunk("IEND", ""));
}

std::string WithVorbisHeader(std::string ogg, unsigned rate, int channels) {
    bool first = true;
    // Only the first page, which carries the identification header, is edited. In that packet the
    // channel count sits at byte 11 and the rate at bytes 12 to 15, low byte first.
    ForEachOggPage(ogg, [&](unsigned char* h, std::size_t) {
        if (!first) return;
        first = false;
        unsigned char* body = h + 27 + h[26];
        body[11] = static_cast<unsigned char>(channels);
        for (int i = 0; i < 4; ++i) body[12 + i] = static_cast<unsigned char>(rate >> (8 * i));
    });
    return ogg;
}

std::string WithScaledGranules(std::string ogg, double factor) {
    ForEachOggPage(ogg, [&](unsigned char* h, std::size_t) {
        std::uint64_t g = 0;
        // The granule position is 64 bits, low byte first, at header bytes 6 to 13. Pages holding
        // all ones or zero are left as they are.
        for (int i = 7; i >= 0; --i) g = (g << 8) | h[6 + i];
        if (g == ~std::uint64_t{0} || g == 0) return;
        // A granule of 44100 scaled by 1e5 becomes 4,410,000,000.
        g = static_cast<std::uint64_t>(static_cast<double>(g) * factor);
        for (int i = 0; i < 8; ++i) h[6 + i] = static_cast<unsigned char>(g >> (8 * i));
    });
    return ogg;
}

void MakeSparseFile(const std::string& path, long long bytes) {
    std::filesystem::remove(path);
    // The empty file is stretched by truncate, so no data is written and it reads as zeros; 2LL <<
    // 30 is 2 GiB.
    WriteFile(path, "");
    if (::truncate(path.c_str(), static_cast<off_t>(bytes)) != 0) throw std::runtime_error("cannot grow " + path);
}

void MakeFifo(const std::string& path) {
    // Any old file is removed first, because mkfifo and create_symlink fail when the path already
    // exists.
    std::filesystem::remove(path);
    if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("cannot make the FIFO " + path);
}

void MakeSymlink(const std::string& target, const std::string& path) {
    std::filesystem::remove(path);
    std::filesystem::create_symlink(target, path);
}

std::vector<HostileFile> HostileForAnyKind() {
    return {
        {"a FIFO", [](const std::string& p) { MakeFifo(p); }},
        {"a link to /dev/zero", [](const std::string& p) { MakeSymlink("/dev/zero", p); }},
        {"a 2 GB sparse file", [](const std::string& p) { MakeSparseFile(p, 2LL << 30); }},
        {"a folder",
         [](const std::string& p) {
             std::filesystem::remove(p);
             std::filesystem::create_directory(p);
         }},
    };
}

std::vector<HostileFile> HostilePictures() {
    return {
        {"a well-formed PNG of 30000 x 30000", [](const std::string& p) { WriteHugePng(p, 30000, 30000); }},
        {"a PNG declaring 30000 x 30000", [](const std::string& p) { WriteDeclaringPng(p, 30000, 30000); }},
        {"a PNG declaring 8193 x 1", [](const std::string& p) { WriteDeclaringPng(p, 8193, 1); }},
        {"a well-formed PNG of 4097 x 4096 (over 64 MB decoded)",
         [](const std::string& p) { WriteHugePng(p, 4097, 4096); }},
    };
}

std::vector<HostileFile> HostileSounds(const std::string& ogg) {
    return {
        {"an Ogg Vorbis at 1 Hz", [ogg](const std::string& p) { WriteFile(p, WithVorbisHeader(ogg, 1, 2)); }},
        {"an Ogg Vorbis at 7999 Hz", [ogg](const std::string& p) { WriteFile(p, WithVorbisHeader(ogg, 7999, 2)); }},
        {"an Ogg Vorbis at 4 GHz",
         [ogg](const std::string& p) { WriteFile(p, WithVorbisHeader(ogg, 0xFFFFFFFFu, 2)); }},
        {"an Ogg Vorbis of 9 channels", [ogg](const std::string& p) { WriteFile(p, WithVorbisHeader(ogg, 44100, 9)); }},
        {"an Ogg Vorbis stating 100000 times its length",
         [ogg](const std::string& p) { WriteFile(p, WithScaledGranules(ogg, 1e5)); }},
    };
}

long PeakResidentMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // On Linux ru_maxrss is counted in kilobytes, so dividing by 1024 gives megabytes.
    return u.ru_maxrss / 1024;
}

}  // namespace testsupport
