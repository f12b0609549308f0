// What drawing text needs from the system it runs on. Each system has one source file with these
// and the two of text.h (Cp932ToUtf8, FindInstalledFamily):
//   text_linux.cpp   iconv for the conversion, fontconfig for the fonts
//   text_win32.cpp   the system's code page 932, the installed fonts and those beside the game
// The fallback chain itself (FontChain in text.cpp) is the same on every system.
#pragma once

#include <string>

#include "platform/sdl/text.h"

namespace platform::sdl {

// A plain face the system offers for Japanese text, for when no family of the chain is
// installed; false when there is none.
bool FindPlainJapaneseFace(FontFace* face);

// Family names compared as font lists compare them: ASCII case and blanks do not count.
bool SameFamilyName(const std::string& a, const std::string& b);

// Shift-JIS (CP932) byte classes: a lead byte starts a two-byte character, whose second byte is a
// trail byte.
inline bool IsCp932LeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
inline bool IsCp932TrailByte(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

}  // namespace platform::sdl
