/*
 * Turns CP932 or UTF-8 strings into textures and draws them on an SDL renderer, rendering each
 * distinct line once and reusing it. DrawKeyed is the single drawing path. On a cache miss it asks
 * FontsAt for the open fonts of the pixel size, which also settles the replacement mark handed to
 * Cp932ToUtf8. RenderLine then splits the text into runs, each drawn by the first face that has
 * the glyph, and joins the runs on one baseline. Open fonts (per pixel size) and rendered lines
 * (in lru_ and index_) are both bounded caches, and replacing the chain drops both because each
 * was built from the old faces. Start must succeed before anything is drawn, and the destructor
 * runs Stop.
 */
#include "platform/sdl/text.h"

#include "platform/sdl/text_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "platform/common/edition.h"

namespace platform::sdl {
namespace {

// The families tried after the wanted one: a handwritten face with brush-like stroke ends that
// keeps る/つ, っ/ー, ぬ/め and わ/れ apart at 20 px (fonts-klee), the two brush fonts, then plain
// CJK fonts.
constexpr const char* kFallbackFamilies[] = {
    "Klee One SemiBold", "KouzanBrushFontGyousyo", "AoyagiKouzanFontT", "IPAPGothic", "IPAGothic", "Noto Sans CJK JP",
};

}  // namespace

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // Example: U+00E9 gives 0xC0|0x03 = C3, then 0x80|0x29 = A9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Example: U+3042 gives 0xE0|3 = E3, then 0x80|((0x3042>>6)&0x3F) = 81, then 0x80|0x02 =
        // 82.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool SameFamilyName(const std::string& a, const std::string& b) {
    // Only spaces are dropped and only A–Z folded, so "IPA Gothic" matches "ipagothic", while
    // bytes of 0x80 and above, such as UTF-8 family names, must match exactly.
    auto squeeze = [](const std::string& s) {
        std::string out;
        for (const char ch : s) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == ' ') continue;
            out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        return out;
    };
    return squeeze(a) == squeeze(b);
}

std::u32string Utf8ToCodepoints(const std::string& s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte alone sets the length: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3, 11110xxx
        // 4; a continuation byte or 0xF8 and above gives 0.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A bad lead byte, or a sequence cut off by the end of the string, becomes one U+FFFD and
        // moves on by a single byte, so the next byte is read as a fresh start.
        if (len == 0 || i + static_cast<std::size_t>(len) > s.size()) {
            out += U'\uFFFD';
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < len; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3F);
        out += cp;
        i += static_cast<std::size_t>(len);
    }
    return out;
}

std::vector<FontFace> FontChain(const std::string& wantedFamily) {
    std::vector<FontFace> chain;
    // Keyed by file and face index, so two families that resolve to the same face keep only its
    // first, highest-priority place in the chain.
    std::set<std::pair<std::string, int>> seen;
    auto add = [&](const FontFace& f) {
        // Order of insertion is the priority FirstWithGlyph later follows.
        if (seen.insert({f.file, f.index}).second) chain.push_back(f);
    };
    FontFace face;
    // The edition's own faces lead (Latin lettering for English, say), then the wanted one.
    for (const std::string& family : EditionFaces())
        if (FindInstalledFamily(family, &face)) add(face);
    if (FindInstalledFamily(wantedFamily, &face)) add(face);
    for (const char* family : kFallbackFamilies)
        if (FindInstalledFamily(family, &face)) add(face);
    // None of ours: a plain face the system offers for Japanese text.
    if (chain.empty() && FindPlainJapaneseFace(&face)) add(face);
    return chain;
}

TextRenderer::~TextRenderer() { Stop(); }

bool TextRenderer::Start() {
    // Calling Start twice initialises SDL_ttf only once.
    if (started_) return true;
    if (TTF_Init() != 0) return false;
    started_ = true;
    return true;
}

void TextRenderer::Stop() {
    ClearCache();
    CloseFonts();
    // The caches are emptied even when Start never succeeded, while TTF_Quit is called only after
    // a successful Start.
    if (started_) {
        TTF_Quit();
        started_ = false;
    }
}

void TextRenderer::CloseFonts() {
    for (auto& [size, fonts] : fonts_)
        for (TTF_Font* f : fonts)
            if (f != nullptr) TTF_CloseFont(f);
    // fonts_ and fontSizesUsed_ are cleared together so the recency list never names a closed
    // size.
    fonts_.clear();
    fontSizesUsed_.clear();
}

void TextRenderer::SetChain(std::vector<FontFace> chain) {
    chain_ = std::move(chain);
    // With family_ empty, a later SetFace("") keeps this chain, while any other family replaces
    // it.
    family_.clear();
    CloseFonts();
    ClearCache();
}

void TextRenderer::ReportMissing(const char* what, char32_t c) {
    // Only the first problem in the renderer's lifetime is printed, since nothing shown resets
    // toldMissing_.
    if (toldMissing_) return;
    toldMissing_ = true;
    std::string faces;
    for (const FontFace& f : chain_) faces += (faces.empty() ? "" : ", ") + f.file;
    if (faces.empty()) faces = "none found";
    char code[16];
    // With c = 0x3042 this gives "U+3042"; c = 0 prints no code at all.
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    std::fprintf(stderr,
                 "laneguard: %s%s: text shows as boxes or not at all; install a Japanese font "
                 "(Debian: fonts-ipafont-gothic). Fonts tried: %s\n",
                 what, c != 0 ? code : "", faces.c_str());
}

void TextRenderer::SetFace(const std::string& family) {
    // An empty chain is rebuilt on every call, even for the same family.
    if (family == family_ && !chain_.empty()) return;
    family_ = family;
    chain_ = FontChain(family);
    CloseFonts();
    ClearCache();
}

std::vector<TTF_Font*>& TextRenderer::FontsAt(int pixelSize) {
    auto it = fonts_.find(pixelSize);
    if (it != fonts_.end()) {
        // A hit moves the size to the front of the recency list.
        auto used = std::find(fontSizesUsed_.begin(), fontSizesUsed_.end(), pixelSize);
        if (used != fontSizesUsed_.begin()) fontSizesUsed_.splice(fontSizesUsed_.begin(), fontSizesUsed_, used);
        return it->second;
    }
    // A window resized through many sizes keeps only the last few sizes' fonts open.
    while (fonts_.size() >= kMaxFontSizes && !fontSizesUsed_.empty()) {
        auto old = fonts_.find(fontSizesUsed_.back());
        fontSizesUsed_.pop_back();
        // A size in the list but not in fonts_ is dropped and the loop goes on.
        if (old == fonts_.end()) continue;
        for (TTF_Font* f : old->second)
            if (f != nullptr) TTF_CloseFont(f);
        fonts_.erase(old);
    }
    // Builds the chain lazily when no face was set or none was found.
    if (chain_.empty()) chain_ = FontChain(family_);
    std::vector<TTF_Font*> fonts;
    for (const FontFace& face : chain_) {
        TTF_Font* f = TTF_OpenFontIndex(face.file.c_str(), pixelSize, face.index);
        // Faces that fail to open are left out, so indices here follow Chain() only when every
        // face opened.
        if (f != nullptr) fonts.push_back(f);
    }
    if (fonts.empty()) ReportMissing("no font opens", 0);
    // The replacement mark: U+FFFD where a face has it, else the geta mark every Japanese font has.
    bool haveFffd = false;
    for (TTF_Font* f : fonts) haveFffd = haveFffd || TTF_GlyphIsProvided32(f, 0xFFFD) != 0;
    // replacement_ reflects the size opened last, which is why DrawKeyed calls FontsAt before
    // converting.
    replacement_ = haveFffd || fonts.empty() ? "\xEF\xBF\xBD" : "\xE3\x80\x93";
    fontSizesUsed_.push_front(pixelSize);
    // The reference stays valid until this size is evicted or the fonts are closed.
    return fonts_.emplace(pixelSize, std::move(fonts)).first->second;
}

std::size_t TextRenderer::FirstWithGlyph(const std::vector<TTF_Font*>& fonts, char32_t c) {
    for (std::size_t i = 0; i < fonts.size(); ++i)
        if (TTF_GlyphIsProvided32(fonts[i], static_cast<Uint32>(c))) return i;
    return fonts.size();
}

SDL_Surface* TextRenderer::RenderLine(int pixelSize, const std::u32string& text) {
    std::vector<TTF_Font*>& fonts = FontsAt(pixelSize);
    if (fonts.empty()) return nullptr;
    // Runs of characters drawn by the same face: the first face of the chain that has the glyph.
    struct Run {
        std::size_t font;
        std::string utf8;
    };
    std::vector<Run> runs;
    for (char32_t c : text) {
        // Control characters and DEL are dropped rather than drawn as boxes.
        if (c < 0x20 || c == 0x7F) continue;
        std::size_t f = FirstWithGlyph(fonts, c);
        if (f == fonts.size()) {
            // No face of the chain has it: the first face draws its missing-glyph box.
            if (c != U'\uFFFD' && c != U'\u3013') ReportMissing("no installed font has the character ", c);
            f = 0;
        }
        // Neighbouring characters drawn by the same face share one run, so a whole-Latin line
        // needs a single render call.
        if (runs.empty() || runs.back().font != f) runs.push_back(Run{f, {}});
        AppendUtf8(runs.back().utf8, c);
    }
    if (runs.empty()) return nullptr;
    const SDL_Color white{255, 255, 255, 255};
    auto render = [&](const Run& r) {
        return antialias_ ? TTF_RenderUTF8_Blended(fonts[r.font], r.utf8.c_str(), white)
                          : TTF_RenderUTF8_Solid(fonts[r.font], r.utf8.c_str(), white);
    };
    // One run needs no compositing, so its surface is returned as is.
    if (runs.size() == 1) return render(runs[0]);

    std::vector<SDL_Surface*> parts;
    int baseline = 0;
    // Runs are aligned on the largest ascent: with ascents 18 and 14, the second run sits 4 px
    // lower and the height is the larger of h1 and 4 + h2.
    for (const Run& r : runs) baseline = std::max(baseline, TTF_FontAscent(fonts[r.font]));
    int width = 0;
    int height = 0;
    for (const Run& r : runs) {
        SDL_Surface* s = render(r);
        parts.push_back(s);
        // A run that failed to render adds no width and is skipped when copying.
        if (s == nullptr) continue;
        width += s->w;
        height = std::max(height, baseline - TTF_FontAscent(fonts[r.font]) + s->h);
    }
    SDL_Surface* line = nullptr;
    // A zero-filled ARGB8888 surface starts fully transparent.
    if (width > 0 && height > 0) line = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (line != nullptr) {
        SDL_FillRect(line, nullptr, 0);
        int x = 0;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            SDL_Surface* s = parts[i];
            if (s == nullptr) continue;
            SDL_Rect dst{x, baseline - TTF_FontAscent(fonts[runs[i].font]), s->w, s->h};
            // With blending off, each run's alpha is copied as it is; runs never overlap because x
            // moves past each one.
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
            SDL_BlitSurface(s, nullptr, line, &dst);
            x += s->w;
        }
    }
    for (SDL_Surface* s : parts)
        if (s != nullptr) SDL_FreeSurface(s);
    // The caller owns the surface, which is null when every run failed.
    return line;
}

std::size_t TextRenderer::FaceFor(char32_t c, int pixelSize) {
    const std::vector<TTF_Font*>& fonts = FontsAt(pixelSize);
    const std::size_t f = FirstWithGlyph(fonts, c);
    // Asking opens the fonts of that size if they are not open yet.
    return f < fonts.size() ? f : 0;
}

int TextRenderer::Draw(SDL_Renderer* renderer, int x, int y, float pixelScale, SDL_Color color, SDL_BlendMode blend,
                       const std::string& cp932) {
    return DrawKeyed(renderer, x, y, pixelScale, color, blend, cp932, false);
}

int TextRenderer::DrawUtf8(SDL_Renderer* renderer, int x, int y, float pixelScale, SDL_Color color, SDL_BlendMode blend,
                           const std::string& utf8) {
    return DrawKeyed(renderer, x, y, pixelScale, color, blend, utf8, true);
}

int TextRenderer::DrawKeyed(SDL_Renderer* renderer, int x, int y, float pixelScale, SDL_Color color,
                            SDL_BlendMode blend, const std::string& bytes, bool isUtf8) {
    // Not started or no renderer is the only -1 before rendering; an empty line later returns 0.
    if (!started_ || renderer == nullptr) return -1;
    // Catches zero, negative and NaN scales alike.
    if (!(pixelScale > 0.0f)) pixelScale = 1.0f;
    // size_ 16 at scale 1.5 renders at 24 px.
    const int pixelSize = std::max(1, static_cast<int>(std::lround(static_cast<float>(size_) * pixelScale)));
    std::string key = std::to_string(pixelSize);
    key += antialias_ ? 'a' : 's';
    // The encoding letter keeps identical bytes read as CP932 and as UTF-8 from sharing an entry,
    // e.g. "24au…" and "24aj…".
    key += isUtf8 ? 'u' : 'j';
    key += bytes;

    Line line;
    auto it = index_.find(key);
    if (it != index_.end()) {
        // A hit moves the entry to the front; the copied Line shares its texture with the cache.
        lru_.splice(lru_.begin(), lru_, it->second);
        line = it->second->second;
    } else {
        // Must come before Cp932ToUtf8 so bytes that fail to convert get the mark these fonts can
        // draw.
        FontsAt(pixelSize);  // settles the replacement mark
        SDL_Surface* s = RenderLine(pixelSize, Utf8ToCodepoints(isUtf8 ? bytes : Cp932ToUtf8(bytes, replacement_)));
        if (s != nullptr) {
            line.texture = SDL_CreateTextureFromSurface(renderer, s);
            line.w = s->w;
            line.h = s->h;
            SDL_FreeSurface(s);
        }
        // Empty and failed lines are cached too, so they cost nothing the next frame.
        lru_.emplace_front(key, line);
        index_[key] = lru_.begin();
        cachedPixels_ += static_cast<std::size_t>(line.w) * static_cast<std::size_t>(line.h);
        // Evicts from the back while over 256 lines or 8 MiB of pixels, but never the entry just
        // added, so one oversized line is still kept and drawn.
        while (lru_.size() > 1 && (lru_.size() > kMaxCachedLines || cachedPixels_ > kMaxCachedPixels)) {
            auto& old = lru_.back();
            cachedPixels_ -= static_cast<std::size_t>(old.second.w) * static_cast<std::size_t>(old.second.h);
            if (old.second.texture != nullptr) SDL_DestroyTexture(old.second.texture);
            index_.erase(old.first);
            lru_.pop_back();
        }
    }
    if (line.texture == nullptr) return 0;
    SDL_SetTextureColorMod(line.texture, color.r, color.g, color.b);
    SDL_SetTextureAlphaMod(line.texture, color.a);
    SDL_SetTextureBlendMode(line.texture, blend);
    // The texture is scaled back to logical size: 48 output pixels at scale 2 cover 24 logical
    // pixels.
    const SDL_FRect dst{static_cast<float>(x), static_cast<float>(y), static_cast<float>(line.w) / pixelScale,
                        static_cast<float>(line.h) / pixelScale};
    return SDL_RenderCopyF(renderer, line.texture, nullptr, &dst) == 0 ? 0 : -1;
}

void TextRenderer::ClearCache() {
    for (auto& [key, line] : lru_)
        if (line.texture != nullptr) SDL_DestroyTexture(line.texture);
    lru_.clear();
    index_.clear();
    // The pixel count restarts at zero with the emptied cache, matching the sum of the lines it
    // holds.
    cachedPixels_ = 0;
}

}  // namespace platform::sdl
