// Text on Windows: CP932 through the system's own code-page conversion, fonts looked up by family
// name among the installed fonts and the fonts shipped in the "fonts" folder beside the game.
//
// A family is found by the names in the fonts' own name tables (every language: "HGP行書体" is
// the Japanese name of a face whose English name is another), read with FreeType. The shipped
// folder is read first, so the game draws with the faces it ships wherever they serve; the
// system's folders are read only for a family that GDI says is installed.
#include <windows.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sdl/sdl_paths.h"
#include "platform/sdl/text.h"
#include "platform/sdl/text_system.h"

namespace platform::sdl {
namespace {

// Plain faces for Japanese text that Windows installs, tried when no family of the chain is found.
constexpr const char* kPlainJapaneseFamilies[] = {
    "Yu Gothic UI", "Meiryo UI", "MS UI Gothic", "Yu Gothic", "Meiryo", "MS Gothic",
};

// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* s, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

std::wstring Utf8ToWide(const std::string& s) {
    if (s.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

std::string WideToUtf8(const std::wstring& s) {
    return Utf16ToUtf8(reinterpret_cast<const char16_t*>(s.data()), s.size());
}

struct ScannedFace {
    std::string file;  // UTF-8, as SDL opens files
    int index = 0;
    std::vector<std::string> families;  // UTF-8, every language's
};

// FreeType reads a font through the C library with a wide path, so that a folder of any name
// opens.
unsigned long ReadFile(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
    auto* f = static_cast<FILE*>(stream->descriptor.pointer);
    if (_fseeki64(f, static_cast<long long>(offset), SEEK_SET) != 0) return count == 0 ? 1 : 0;
    return count == 0 ? 0 : static_cast<unsigned long>(std::fread(buffer, 1, count, f));
}

void CloseFile(FT_Stream stream) {
    if (stream->descriptor.pointer != nullptr) std::fclose(static_cast<FILE*>(stream->descriptor.pointer));
    stream->descriptor.pointer = nullptr;
}

// The family names (name IDs 1 and 16) of a face's name table that are Unicode text.
std::vector<std::string> FamilyNames(FT_Face face) {
    std::vector<std::string> names;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) != 0) continue;
        if (name.name_id != TT_NAME_ID_FONT_FAMILY && name.name_id != TT_NAME_ID_TYPOGRAPHIC_FAMILY) continue;
        const bool utf16 = name.platform_id == TT_PLATFORM_APPLE_UNICODE ||
                           (name.platform_id == TT_PLATFORM_MICROSOFT &&
                            (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_UCS_4));
        const bool roman = name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN;
        std::string text;
        if (utf16) {
            std::u16string units;
            for (FT_UInt k = 0; k + 1 < name.string_len; k += 2)
                units += static_cast<char16_t>((name.string[k] << 8) | name.string[k + 1]);
            text = Utf16ToUtf8(units.data(), units.size());
        } else if (roman) {
            for (FT_UInt k = 0; k < name.string_len; ++k)
                if (name.string[k] < 0x80) text += static_cast<char>(name.string[k]);
        }
        if (!text.empty()) names.push_back(text);
    }
    if (names.empty() && face->family_name != nullptr) names.emplace_back(face->family_name);
    return names;
}

// Every face of one font file; none when it cannot be read as a font.
std::vector<ScannedFace> ScanFile(FT_Library library, const std::wstring& path) {
    std::vector<ScannedFace> faces;
    long count = 1;
    for (long index = 0; index < count; ++index) {
        FILE* f = _wfopen(path.c_str(), L"rb");
        if (f == nullptr) break;
        FT_StreamRec stream{};
        _fseeki64(f, 0, SEEK_END);
        stream.size = static_cast<unsigned long>(_ftelli64(f));
        stream.descriptor.pointer = f;
        stream.read = ReadFile;
        stream.close = CloseFile;
        FT_Open_Args args{};
        args.flags = FT_OPEN_STREAM;
        args.stream = &stream;
        FT_Face face = nullptr;
        if (FT_Open_Face(library, &args, index, &face) != 0) {
            CloseFile(&stream);
            break;
        }
        count = face->num_faces;
        faces.push_back(ScannedFace{WideToUtf8(path), static_cast<int>(index), FamilyNames(face)});
        FT_Done_Face(face);  // closes the stream
    }
    return faces;
}

bool IsFontFile(const std::wstring& name) {
    const std::size_t dot = name.rfind(L'.');
    if (dot == std::wstring::npos) return false;
    std::wstring ext = name.substr(dot);
    for (wchar_t& c : ext) c = static_cast<wchar_t>(c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c);
    return ext == L".ttf" || ext == L".ttc" || ext == L".otf" || ext == L".otc";
}

// The font files of a folder with their sizes in bytes.
std::vector<std::pair<std::wstring, unsigned long long>> FontFiles(const std::wstring& dir) {
    std::vector<std::pair<std::wstring, unsigned long long>> files;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return files;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || !IsFontFile(found.cFileName)) continue;
        const unsigned long long size =
            (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
        files.emplace_back(dir + L"\\" + found.cFileName, size);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return files;
}

// Font folders read once per process: the faces of each file, by path.
class FontIndex {
public:
    ~FontIndex() {
        if (library_ != nullptr) FT_Done_FreeType(library_);
    }

    // The first face in `dir` with this family name. Files whose size is `preferredSize` are read
    // first; the rest only when none of those has it.
    bool Find(const std::wstring& dir, const std::string& family, unsigned long long preferredSize, FontFace* out) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (library_ == nullptr && FT_Init_FreeType(&library_) != 0) {
            library_ = nullptr;
            return false;
        }
        auto files = FontFiles(dir);
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto& [path, size] : files) {
                if ((size == preferredSize) != (pass == 0)) continue;
                auto it = scanned_.find(path);
                if (it == scanned_.end()) it = scanned_.emplace(path, ScanFile(library_, path)).first;
                for (const ScannedFace& face : it->second) {
                    for (const std::string& name : face.families) {
                        if (!SameFamilyName(name, family)) continue;
                        *out = FontFace{family, face.file, face.index};
                        return true;
                    }
                }
            }
        }
        return false;
    }

private:
    std::mutex mutex_;
    FT_Library library_ = nullptr;
    std::map<std::wstring, std::vector<ScannedFace>> scanned_;
};

FontIndex& Index() {
    static FontIndex index;
    return index;
}

int CALLBACK NoteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

// Whether GDI knows this family, and then the size of its font file (0 when it cannot tell).
bool SystemHasFamily(const std::wstring& family, unsigned long long* fileSize) {
    *fileSize = 0;
    if (family.empty() || family.size() >= LF_FACESIZE) return !family.empty();
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc == nullptr) return false;
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    family.copy(lf.lfFaceName, LF_FACESIZE - 1);
    bool found = false;
    EnumFontFamiliesExW(dc, &lf, NoteFamily, reinterpret_cast<LPARAM>(&found), 0);
    if (found) {
        HFONT font = CreateFontIndirectW(&lf);
        if (font != nullptr) {
            HGDIOBJ old = SelectObject(dc, font);
            constexpr DWORD kCollection = 0x66637474;  // 'ttcf': the whole collection file
            DWORD size = GetFontData(dc, kCollection, 0, nullptr, 0);
            if (size == GDI_ERROR) size = GetFontData(dc, 0, 0, nullptr, 0);
            if (size != GDI_ERROR) *fileSize = size;
            SelectObject(dc, old);
            DeleteObject(font);
        }
    }
    DeleteDC(dc);
    return found;
}

std::vector<std::wstring> SystemFontFolders() {
    std::vector<std::wstring> dirs;
    wchar_t buf[MAX_PATH];
    const UINT n = GetWindowsDirectoryW(buf, MAX_PATH);
    if (n > 0 && n < MAX_PATH) dirs.push_back(std::wstring(buf, n) + L"\\Fonts");
    // Fonts installed for one user only.
    const DWORD m = GetEnvironmentVariableW(L"LOCALAPPDATA", buf, MAX_PATH);
    if (m > 0 && m < MAX_PATH) dirs.push_back(std::wstring(buf, m) + L"\\Microsoft\\Windows\\Fonts");
    return dirs;
}

bool FindSystemFamily(const std::string& family, FontFace* face) {
    unsigned long long size = 0;
    if (!SystemHasFamily(Utf8ToWide(family), &size)) return false;
    for (const std::wstring& dir : SystemFontFolders())
        if (Index().Find(dir, family, size, face)) return true;
    return false;
}

}  // namespace

std::string Cp932ToUtf8(const std::string& bytes, const std::string& replacement) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    for (std::size_t i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        // A lead byte takes its trail byte with it, so the trail is not read as a character of
        // its own; the single bytes of code page 932 are the half-width katakana.
        const bool pair =
            IsCp932LeadByte(c) && i + 1 < bytes.size() && IsCp932TrailByte(static_cast<unsigned char>(bytes[i + 1]));
        const std::size_t len = pair ? 2 : 1;
        wchar_t wide[2];
        int n = 0;
        if (pair || (c >= 0xA1 && c <= 0xDF))
            n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data() + i, static_cast<int>(len), wide, 2);
        if (n > 0) out += Utf16ToUtf8(reinterpret_cast<const char16_t*>(wide), static_cast<std::size_t>(n));
        else out += replacement;
        i += len;
    }
    return out;
}

bool FindInstalledFamily(const std::string& family, FontFace* face) {
    if (family.empty()) return false;
    FontFace found;
    const std::string exeDir = ExecutableFolder();
    const bool ok = (!exeDir.empty() && Index().Find(Utf8ToWide(exeDir + "fonts"), family, 0, &found)) ||
                    FindSystemFamily(family, &found);
    if (ok && face != nullptr) *face = found;
    return ok;
}

bool FindPlainJapaneseFace(FontFace* face) {
    for (const char* family : kPlainJapaneseFamilies)
        if (FindSystemFamily(family, face)) return true;
    return false;
}

}  // namespace platform::sdl
