/*
 * Reads data files whole under a size limit for each kind, and checks PNG and Ogg Vorbis bytes for
 * structure before any decoder sees them. ReadDataFile resolves the path through the current
 * edition. A per-platform reader then refuses anything that is not a regular file or is too large,
 * leaving a short reason in `why`. CheckPng walks chunks and CheckOggVorbis walks pages, each
 * filling its info only on success. LoadCheckedFile runs a read and a check over the same bytes
 * and hands any reason to ReportRefusal, which prints each path and reason pair once.
 */
#include "platform/common/media_probe.h"

#include "platform/common/edition.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <filesystem>
#include <system_error>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

// Big-endian: bytes 00 00 00 0D give 13, as PNG stores its lengths and CRCs.
std::uint32_t Be32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
// Little-endian, as Ogg pages and the Vorbis header store their fields.
std::uint32_t Le32(const unsigned char* p) {
    return (std::uint32_t{p[3]} << 24) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
}

// Table-driven, least significant bit first. The table is built once on the first call; the
// register starts at all ones and is inverted at the end. CheckPng feeds it a chunk's type and
// body.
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

// Most significant bit first with no inversion. It takes the running value, so one page can be fed
// in pieces; CheckOggVorbis starts it at zero and compares the result as is.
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

// Whole megabytes by shift, rounded down: 32 << 20 gives "32 MB", and 1.5 MB gives "1 MB".
std::string Megabytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MB"; }

const char* KindName(FileKind kind) {
    switch (kind) {
        case FileKind::Image: return "a picture";
        case FileKind::Sound: return "a sound";
        case FileKind::Text: return "a text file";
    }
    return "a file";
}

// E.g. a 40000000-byte image gives "40000000 bytes, more than the 32 MB a picture may have".
std::string TooLarge(std::size_t size, FileKind kind) {
    return std::to_string(size) + " bytes, more than the " + Megabytes(MaxFileBytes(kind)) + " " + KindName(kind) +
           " may have";
}

void SetWhy(std::string* why, std::string text) {
    if (why != nullptr) *why = std::move(text);
}

}  // namespace

std::size_t MaxFileBytes(FileKind kind) {
    switch (kind) {
        case FileKind::Image: return kMaxImageFileBytes;
        case FileKind::Sound: return kMaxSoundFileBytes;
        case FileKind::Text: return kMaxTextFileBytes;
    }
    return 0;
}

#ifdef _WIN32
// Checks the status and size before opening, then reads in 64 KiB chunks. A missing path or a
// status error returns false with an empty `why`, which ReportRefusal keeps silent. The status
// follows symbolic links.
static bool ReadFileOfKind(const std::string& path, FileKind kind, std::vector<unsigned char>* out, std::string* why) {
    SetWhy(why, "");
    out->clear();
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(st)) return false;
    if (!std::filesystem::is_regular_file(st)) {
        SetWhy(why, "not a regular file");
        return false;
    }
    const std::size_t limit = MaxFileBytes(kind);
    const auto size = std::filesystem::file_size(path, ec);
    // When the size cannot be read, this check is skipped; the read loop below still stops at the
    // limit.
    if (!ec && size > limit) {
        SetWhy(why, TooLarge(static_cast<std::size_t>(size), kind));
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        SetWhy(why, std::strerror(errno));
        return false;
    }
    unsigned char chunk[65536];
    std::size_t n;
    bool tooLarge = false;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        // Catches a file that grew after its size was checked.
        if (out->size() + n > limit) {
            tooLarge = true;
            break;
        }
        out->insert(out->end(), chunk, chunk + n);
    }
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (tooLarge) SetWhy(why, "grew past the " + Megabytes(limit) + " " + KindName(kind) + " may have");
    else if (failed) SetWhy(why, "a read error");
    if (tooLarge || failed) out->clear();
    return !tooLarge && !failed;
}
#else
static bool ReadFileOfKind(const std::string& path, FileKind kind, std::vector<unsigned char>* out, std::string* why) {
    SetWhy(why, "");
    out->clear();
    // Non-blocking, so that a FIFO opens at once (and is then refused) instead of waiting for a
    // writer; no controlling terminal from a terminal device either.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A missing file, or a missing folder on the way, gives no reason, so the refusal is not
        // reported.
        if (errno != ENOENT && errno != ENOTDIR) SetWhy(why, std::strerror(errno));
        return false;
    }
    // Closes the descriptor on every return below.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // Uses fstat on the opened descriptor, so the type and size checked belong to the very file
    // that is then read.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        SetWhy(why, std::strerror(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        SetWhy(why, S_ISDIR(st.st_mode)                          ? "a folder, not a regular file"
                    : S_ISFIFO(st.st_mode)                       ? "a FIFO, not a regular file"
                    : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device, not a regular file"
                    : S_ISSOCK(st.st_mode)                       ? "a socket, not a regular file"
                                                                 : "not a regular file");
        return false;
    }
    const std::size_t limit = MaxFileBytes(kind);
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > limit) {
        SetWhy(why, TooLarge(static_cast<std::size_t>(st.st_size), kind));
        return false;
    }
    out->reserve(static_cast<std::size_t>(st.st_size));
    // Up to one byte past the limit, in case the file grows while it is read.
    unsigned char chunk[65536];
    for (;;) {
        // The size never exceeds the limit at the top of the loop, so room is at least 1. E.g.
        // once exactly the limit has been read, the next read asks for one byte: a byte means
        // refusal, and end of file means success.
        const std::size_t room = limit + 1 - out->size();
        const ssize_t n = ::read(fd, chunk, room < sizeof chunk ? room : sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            SetWhy(why, std::strerror(errno));
            out->clear();
            return false;
        }
        if (n == 0) break;
        out->insert(out->end(), chunk, chunk + n);
        if (out->size() > limit) {
            SetWhy(why, "grew past the " + Megabytes(limit) + " " + KindName(kind) + " may have");
            out->clear();
            return false;
        }
    }
    return true;
}
#endif

bool ReadDataFile(const std::string& path, FileKind kind, std::vector<unsigned char>* out, std::string* why) {
    // The one place where the edition decides which file a path of the game reaches.
    return ReadFileOfKind(ResolveDataPath(path), kind, out, why);
}

namespace {
std::mutex g_reportMutex;
// Pairs already told, keyed on path and reason together, so the same file refused for another
// reason is told again; touched only under g_reportMutex.
std::set<std::pair<std::string, std::string>> g_reported;
}  // namespace

void ReportRefusal(const std::string& path, const std::string& why) {
    if (why.empty()) return;
    {
        std::lock_guard<std::mutex> lock(g_reportMutex);
        // Only the insert holds the lock; the line is built and written after it is released.
        if (!g_reported.insert({path, why}).second) return;
    }
    // Control bytes from outside (a file name) cannot break the line.
    std::string line = "laneguard: " + path + ": not loaded (" + why + ")";
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    line += '\n';
    std::fputs(line.c_str(), stderr);
}

void ResetRefusalReports() {
    std::lock_guard<std::mutex> lock(g_reportMutex);
    g_reported.clear();
}

// Walks the chunks from byte 8, checking each CRC before looking at the chunk's type. Info is
// written only when IEND is reached after at least one IDAT.
bool CheckPng(const unsigned char* d, std::size_t size, PngInfo* info, std::string* why) {
    SetWhy(why, "");
    static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size == 0) {
        SetWhy(why, "an empty file");
        return false;
    }
    if (size < 8 || std::memcmp(d, kSig, 8) != 0) {
        SetWhy(why, "not a PNG file");
        return false;
    }
    std::size_t pos = 8;
    bool first = true;
    bool sawData = false;
    PngInfo result;
    // A chunk is 4 bytes of length, 4 of type, the body and 4 of CRC, hence 12. Since pos + 12 <=
    // size, the subtraction below cannot wrap, and a body running past the end leaves the loop.
    while (pos + 12 <= size) {
        const std::uint32_t len = Be32(&d[pos]);
        if (len > size - pos - 12) break;
        const unsigned char* type = &d[pos + 4];
        const unsigned char* body = &d[pos + 8];
        if (PngCrc(type, len + 4) != Be32(body + len)) {
            SetWhy(why, "a damaged PNG: a chunk's checksum is wrong");
            return false;
        }
        if (first) {
            if (std::memcmp(type, "IHDR", 4) != 0 || len != 13) {
                SetWhy(why, "a damaged PNG: no header first");
                return false;
            }
            const std::uint32_t w = Be32(body);
            const std::uint32_t h = Be32(body + 4);
            // Sides above 0x7FFFFFFF would not fit the int fields of PngInfo.
            if (w == 0 || h == 0 || w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) {
                SetWhy(why, "a damaged PNG: an impossible size");
                return false;
            }
            // Refused before anything is decoded: no screen of this game uses such a picture.
            const std::string declared = std::to_string(w) + " x " + std::to_string(h) + " pixels";
            if (w > static_cast<std::uint32_t>(kMaxImageSide) || h > static_cast<std::uint32_t>(kMaxImageSide)) {
                SetWhy(why, "declares " + declared + ", more than " + std::to_string(kMaxImageSide) + " on a side");
                return false;
            }
            // Computed in 64 bits: 4096 x 4096 x 4 is exactly 64 MB and passes, since only more is
            // refused; 4096 x 4097 x 4 is refused.
            if (std::uint64_t{w} * h * 4 > kMaxImageDecodedBytes) {
                SetWhy(why, "declares " + declared + ", more than " + Megabytes(kMaxImageDecodedBytes) + " decoded");
                return false;
            }
            result.width = static_cast<int>(w);
            result.height = static_cast<int>(h);
            first = false;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            sawData = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            if (!sawData) {
                SetWhy(why, "a damaged PNG: no image data");
                return false;
            }
            // Bytes after IEND are not examined.
            if (info != nullptr) *info = result;
            return true;
        }
        pos += 12 + len;
    }
    // Reached when the bytes end before IEND, or when a chunk overruns them.
    SetWhy(why, "a PNG cut short");
    return false;
}

// Walks pages from offset 0. A page with a wrong pattern, version, size or checksum ends the walk
// instead of failing it, so what the earlier pages established still stands.
bool CheckOggVorbis(const unsigned char* d, std::size_t size, OggInfo* info, std::string* why) {
    SetWhy(why, "");
    std::size_t pos = 0;
    OggInfo result;
    bool haveHeader = false;
    while (pos + 27 <= size) {
        const unsigned char* h = &d[pos];
        if (std::memcmp(h, "OggS", 4) != 0 || h[4] != 0) break;
        // The segment count sits at byte 26 and the lacing values follow it; their sum is the
        // body. E.g. 255, 255 and 10 give 520 bytes and a page of 27 + 3 + 520 = 550.
        const int segments = h[26];
        if (pos + 27 + static_cast<std::size_t>(segments) > size) break;
        std::size_t bodyLen = 0;
        for (int i = 0; i < segments; ++i) bodyLen += h[27 + i];
        const std::size_t pageLen = 27 + static_cast<std::size_t>(segments) + bodyLen;
        if (pos + pageLen > size) break;
        // The checksum covers the page with its own checksum field taken as zero.
        static const unsigned char kZero[4] = {0, 0, 0, 0};
        // Covers the header bytes up to the checksum field, then four zeros in its place, then the
        // rest of the page.
        std::uint32_t crc = OggCrc(0, h, 22);
        crc = OggCrc(crc, kZero, 4);
        crc = OggCrc(crc, h + 26, pageLen - 26);
        if (crc != Le32(h + 22)) break;
        const unsigned char* body = h + 27 + segments;
        if (!haveHeader) {
            // The first page carries the identification header alone.
            if (bodyLen < 30 || body[0] != 1 || std::memcmp(body + 1, "vorbis", 6) != 0) break;
            // Packet type 1 and "vorbis" start the header; the channel count is byte 11, and the
            // rate is bytes 12 to 15, little-endian.
            const unsigned channels = body[11];
            const std::uint32_t rate = Le32(body + 12);
            if (channels == 0 || channels > static_cast<unsigned>(kMaxSoundChannels)) {
                SetWhy(why, std::to_string(channels) + " channels, more than " + std::to_string(kMaxSoundChannels));
                // Zero channels replaces the first message with its own.
                if (channels == 0) SetWhy(why, "no channels");
                return false;
            }
            if (rate < static_cast<std::uint32_t>(kMinSoundRate) || rate > static_cast<std::uint32_t>(kMaxSoundRate)) {
                SetWhy(why, "a sample rate of " + std::to_string(rate) + " Hz, outside " +
                                std::to_string(kMinSoundRate) + " to " + std::to_string(kMaxSoundRate) + " Hz");
                return false;
            }
            result.channels = static_cast<int>(channels);
            result.sampleRate = static_cast<int>(rate);
            haveHeader = true;
        } else {
            std::uint64_t granule = 0;
            // The granule position is bytes 6 to 13, little-endian. All ones, which marks a page
            // where no packet ends, is passed over, as is any value of 2^48 or more, so samples
            // keeps the last plausible value.
            for (int i = 7; i >= 0; --i) granule = (granule << 8) | h[6 + i];
            if (granule != ~std::uint64_t{0} && granule < (std::uint64_t{1} << 48))
                result.samples = static_cast<long long>(granule);
        }
        pos += pageLen;
    }
    if (!haveHeader) {
        // An empty input and a walk that never found the header get different reasons.
        SetWhy(why, size == 0 ? "an empty file" : "not an Ogg Vorbis file");
        return false;
    }
    // E.g. 48000 Hz and a granule of 60000000 give 1250 s, past the 1200 s allowed.
    if (result.Seconds() > kMaxSoundSeconds) {
        SetWhy(why, "states a length of " + std::to_string(static_cast<long long>(result.Seconds())) +
                        " s, more than " + std::to_string(static_cast<int>(kMaxSoundSeconds)) + " s");
        return false;
    }
    if (info != nullptr) *info = result;
    return true;
}

namespace {

// Reads a data file of the given kind and checks its bytes; a refusal is told once and leaves no
// bytes behind. `bytes` may be nullptr when only the check's findings are wanted.
template <typename Info, typename Check>
bool LoadCheckedFile(const std::string& path, FileKind kind, Check check, Info* info,
                     std::vector<unsigned char>* bytes) {
    std::vector<unsigned char> own;
    // Reads into the caller's vector when given, else into a local one dropped on return.
    std::vector<unsigned char>& d = bytes != nullptr ? *bytes : own;
    std::string why;
    // Short-circuits, so a failed read is never checked; `why` holds the reason from whichever
    // step failed, and is empty for a missing file.
    if (!ReadDataFile(path, kind, &d, &why) || !check(d.data(), d.size(), info, &why)) {
        ReportRefusal(path, why);
        // The caller's vector is left empty on refusal.
        d.clear();
        return false;
    }
    return true;
}

}  // namespace

bool LoadPngFile(const std::string& path, PngInfo* info, std::vector<unsigned char>* bytes) {
    return LoadCheckedFile(path, FileKind::Image, CheckPng, info, bytes);
}

bool LoadOggVorbisFile(const std::string& path, OggInfo* info, std::vector<unsigned char>* bytes) {
    return LoadCheckedFile(path, FileKind::Sound, CheckOggVorbis, info, bytes);
}

}  // namespace platform
