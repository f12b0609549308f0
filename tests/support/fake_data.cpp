/*
 * Builds small but well-formed files for tests. PNGs get real chunks with CRCs and zlib-compressed
 * grey pixels. Oggs hold only a Vorbis identification page and a final page whose granule position
 * states the length. MakeFakeDataDir writes every picture, sound and text at fixed relative paths,
 * and options override sound lengths and text contents. MakeTempDir makes a new, unused folder
 * under the system temp directory.
 */
#include "support/fake_data.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <vector>

#include <zlib.h>

namespace testsupport {
namespace fs = std::filesystem;
namespace {

// Big-endian, as PNG lengths and sizes are stored.
void Be32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}
// Little-endian, as Ogg page fields are stored.
void Le32(std::vector<unsigned char>& out, std::uint32_t v) {
    for (int s = 0; s < 32; s += 8) out.push_back(static_cast<unsigned char>(v >> s));
}

// The reflected CRC-32 with all-ones initial value and final xor, as PNG chunks use.
std::uint32_t Crc32(const unsigned char* p, std::size_t n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// Ogg's page checksum: polynomial 0x04C11DB7 processed most significant bit first, zero initial
// value, no final xor.
std::uint32_t OggCrc(const std::vector<unsigned char>& p) {
    std::uint32_t c = 0;
    for (unsigned char b : p) {
        c ^= std::uint32_t{b} << 24;
        for (int k = 0; k < 8; ++k) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    }
    return c;
}

// The length counts only the body, while the CRC covers the type and the body but not the length.
void Chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& body) {
    Be32(out, static_cast<std::uint32_t>(body.size()));
    std::vector<unsigned char> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    Be32(out, Crc32(typed.data(), typed.size()));
}

std::vector<unsigned char> OggPage(int headerType, std::uint64_t granule, std::uint32_t seq,
                                   const std::vector<unsigned char>& body) {
    std::vector<unsigned char> p = {'O', 'g', 'g', 'S', 0, static_cast<unsigned char>(headerType)};
    // The granule position is 8 bytes, little-endian.
    for (int i = 0; i < 8; ++i) p.push_back(static_cast<unsigned char>(granule >> (8 * i)));
    Le32(p, 0x1234);  // serial
    Le32(p, seq);
    Le32(p, 0);  // checksum, filled below
    std::size_t left = body.size();
    std::vector<unsigned char> lacing;
    // Lacing splits the single packet into 255-byte segments and ends it with a value below 255. A
    // 300-byte body gives {255, 45}, and a 255-byte body gives {255, 0}.
    while (left >= 255) {
        lacing.push_back(255);
        left -= 255;
    }
    lacing.push_back(static_cast<unsigned char>(left));
    p.push_back(static_cast<unsigned char>(lacing.size()));
    p.insert(p.end(), lacing.begin(), lacing.end());
    p.insert(p.end(), body.begin(), body.end());
    const std::uint32_t crc = OggCrc(p);
    // The checksum is computed with its field zeroed, then stored at offset 22 (4 + 1 + 1 + 8 + 4
    // + 4), little-endian.
    for (int i = 0; i < 4; ++i) p[22 + static_cast<std::size_t>(i)] = static_cast<unsigned char>(crc >> (8 * i));
    return p;
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    const fs::path parent = fs::path(path).parent_path();
    // A bare file name has no parent folder to create.
    if (!parent.empty()) fs::create_directories(parent);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot write " + path);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace

void WriteFile(const std::string& path, const std::string& bytes) {
    WriteBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

void WriteFakePng(const std::string& path, int width, int height) {
    std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> ihdr;
    Be32(ihdr, static_cast<std::uint32_t>(width));
    Be32(ihdr, static_cast<std::uint32_t>(height));
    // Bit depth 8, color type 6 (RGBA), then zero for compression, filter and interlace.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    Chunk(png, "IHDR", ihdr);
    // Raw scanlines: filter byte 0, then opaque mid-grey pixels.
    std::vector<unsigned char> raw;
    // Each row is a filter byte followed by width * 4 bytes. For example, 200x200 gives 200 * 801
    // = 160200 raw bytes.
    for (int y = 0; y < height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < width; ++x) raw.insert(raw.end(), {128, 128, 128, 255});
    }
    // compressBound is the largest possible output size. compress2 lowers zlen to the real size,
    // and the buffer is trimmed to it.
    uLongf zlen = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> z(zlen);
    compress2(z.data(), &zlen, raw.data(), static_cast<uLong>(raw.size()), 9);
    z.resize(zlen);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    WriteBytes(path, png);
}

void WriteFakeOgg(const std::string& path, double seconds) {
    const std::uint32_t rate = 44100;
    std::vector<unsigned char> id = {1, 'v', 'o', 'r', 'b', 'i', 's'};
    Le32(id, 0);      // version
    id.push_back(2);  // channels
    Le32(id, rate);
    Le32(id, 0);
    Le32(id, 128000);
    Le32(id, 0);
    id.push_back(0xB8);  // block sizes
    id.push_back(1);     // framing
    // Header type 2 opens the stream, with granule 0.
    std::vector<unsigned char> ogg = OggPage(2, 0, 0, id);
    // Header type 4 ends the stream. Its granule is the sample count, for example 30 s * 44100 =
    // 1323000.
    const auto last = OggPage(4, static_cast<std::uint64_t>(seconds * rate), 1, std::vector<unsigned char>(16, 0));
    ogg.insert(ogg.end(), last.begin(), last.end());
    WriteBytes(path, ogg);
}

void MakeFakeDataDir(const std::string& dir, const FakeDataOptions& options) {
    const std::string d = dir + "/";
    for (const char* kind : {"priest", "archer", "mage"})
        for (int pose = 0; pose < 3; ++pose)
            WriteFakePng(d + "pic/chara/" + kind + "00" + std::to_string(pose) + ".png", 200, 200);
    for (int i = 0; i < 4; ++i) WriteFakePng(d + "pic/chara/yusha00" + std::to_string(i) + ".png", 200, 200);
    for (int i = 0; i < 3; ++i) WriteFakePng(d + "pic/chara/monster00" + std::to_string(i) + ".png", 200, 200);
    WriteFakePng(d + "pic/serihu.png", 750, 250);
    WriteFakePng(d + "pic/chara/BGA.png", 640, 480);
    WriteFakePng(d + "pic/city.png", 640, 480);
    WriteFakePng(d + "pic/Titlelogo.png", 640, 480);
    WriteFakePng(d + "pic/window0.png", 620, 160);
    WriteFakePng(d + "pic/window1.png", 620, 170);
    for (const char* e : {"bijo", "otaku", "ossan"}) WriteFakePng(d + "pic/ending/" + e + ".png", 600, 600);

    // Returns the length set in options for this relative path, or else the default.
    auto seconds = [&](const std::string& rel, double fallback) {
        auto it = options.soundSeconds.find(rel);
        return it == options.soundSeconds.end() ? fallback : it->second;
    };
    for (const char* s : {"sound/netoge1 title.ogg", "sound/netoge2 katari.ogg", "sound/netoge3 chara.ogg"})
        WriteFakeOgg(d + s, seconds(s, 30.0));
    WriteFakeOgg(d + "sound/netoge4.ogg", seconds("sound/netoge4.ogg", 60.0));
    for (const char* s : {"sound/damedge.ogg", "sound/sword.ogg"}) WriteFakeOgg(d + s, seconds(s, 0.5));
    for (const char* s : {"music/netoge5 true end.ogg", "music/netoge6 otaku end.ogg", "music/netoge7 nekama end.ogg",
                          "music/netoge8 hitori end.ogg"})
        WriteFakeOgg(d + s, seconds(s, 60.0));

    std::string opening;
    for (int p = 0; p < 5; ++p)
        opening += "page" + std::to_string(p) + " line0,page" + std::to_string(p) + " line1,page" + std::to_string(p) +
                   " line2\r\n";
    std::string ending;
    for (int i = 0; i < 16; ++i)
        ending += "e0 l" + std::to_string(i) + ",e1 l" + std::to_string(i) + ",e2 l" + std::to_string(i) + ",alone l" +
                  std::to_string(i) + "\r\n";
    std::map<std::string, std::string> texts = {{"text/Opening.csv", opening}, {"text/Ending.csv", ending}};
    // Entries from options replace the default texts or add new ones.
    for (const auto& [k, v] : options.texts) texts[k] = v;
    for (const auto& [k, v] : texts) WriteFile(d + k, v);
}

std::string MakeTempDir(const std::string& tag) {
    static std::mt19937_64 gen{std::random_device{}()};
    for (;;) {
        fs::path p = fs::temp_directory_path() / ("laneguard-" + tag + "-" + std::to_string(gen() % 1000000000));
        // create_directories returns false when the folder already exists, so the loop tries
        // another random number.
        if (fs::create_directories(p)) return p.string();
    }
}

}  // namespace testsupport
