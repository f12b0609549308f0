// Text on Linux: CP932 through iconv, fonts through fontconfig.
#include <fontconfig/fontconfig.h>
#include <iconv.h>

#include <cerrno>

#include "platform/sdl/text_system.h"

namespace platform::sdl {

std::string Cp932ToUtf8(const std::string& bytes, const std::string& replacement) {
    std::string out;
    out.reserve(bytes.size() * 3 / 2);
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter: ASCII stays, everything else is marked.
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                out += replacement;
                if (IsCp932LeadByte(c) && i + 1 < bytes.size() &&
                    IsCp932TrailByte(static_cast<unsigned char>(bytes[i + 1])))
                    ++i;
            }
        }
        return out;
    }
    std::string in = bytes;
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    while (inLeft > 0) {
        char buf[512];
        char* outPtr = buf;
        std::size_t outLeft = sizeof buf;
        const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        out.append(buf, static_cast<std::size_t>(outPtr - buf));
        if (r != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // A byte sequence with no character: mark it and go on after it. A lead byte takes its
        // trail byte with it, so the trail is not read as a character of its own.
        out += replacement;
        const auto c = static_cast<unsigned char>(*inPtr);
        std::size_t skip = 1;
        if (IsCp932LeadByte(c) && inLeft >= 2 && IsCp932TrailByte(static_cast<unsigned char>(inPtr[1]))) skip = 2;
        inPtr += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    iconv_close(cd);
    return out;
}

bool FindInstalledFamily(const std::string& family, FontFace* face) {
    if (family.empty()) return false;
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr) return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr) return false;
    // fontconfig always offers something: it counts only when one of its family names is the one
    // asked for.
    bool same = false;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (SameFamilyName(reinterpret_cast<const char*>(name), family)) {
            same = true;
            break;
        }
    }
    FcChar8* file = nullptr;
    int index = 0;
    if (same && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        if (face != nullptr) *face = FontFace{family, reinterpret_cast<const char*>(file), index};
    } else {
        same = false;
    }
    FcPatternDestroy(match);
    return same;
}

bool FindPlainJapaneseFace(FontFace* face) {
    // What fontconfig offers for Japanese text.
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
    if (pattern == nullptr) return false;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    bool found = false;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        int index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        *face = FontFace{"sans-serif", reinterpret_cast<const char*>(file), index};
        found = true;
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return found;
}

}  // namespace platform::sdl
