/*
 * Text rendering for the asset generator: a font file is found by exact family name through
 * fontconfig, opened with FreeType, then used to check, measure and draw UTF-8 strings into an
 * Image. Each Font owns its own FreeType library and face through Impl, and the destructor
 * releases both. Measure, LineCenter and Draw each set the pixel size on the face before using it,
 * so calls at different sizes can follow one another. All text goes through DecodeUtf8, which
 * throws on malformed or truncated input rather than skipping it.
 */
#include "font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <stdexcept>

namespace assetgen {

std::vector<char32_t> DecodeUtf8(const std::string& text) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        int extra = 0;
        char32_t c = 0;
        // The lead byte gives the sequence length and its payload bits; each continuation byte
        // adds six more. For "é", C3 A9: c = 0x03, then (0x03 << 6) | 0x29 = 0xE9.
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            extra = 3;
        } else {
            throw std::runtime_error("malformed UTF-8 in '" + text + "'");
        }
        // The last continuation byte is at i + extra, so it must lie before text.size().
        if (i + static_cast<std::size_t>(extra) >= text.size() && extra > 0)
            throw std::runtime_error("truncated UTF-8 in '" + text + "'");
        for (int k = 1; k <= extra; ++k) {
            const auto n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80) throw std::runtime_error("malformed UTF-8 in '" + text + "'");
            c = (c << 6) | (n & 0x3F);
        }
        out.push_back(c);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::string FindFontFile(const std::string& family) {
    if (!FcInit()) throw std::runtime_error("fontconfig does not start");
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!pattern) throw std::runtime_error("fontconfig: bad family name " + family);
    // After config and default substitution FcFontMatch returns the closest font, which may belong
    // to another family; hence the exact family check below.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    std::string file;
    bool familyFound = false;
    if (match) {
        FcChar8* value = nullptr;
        // A matched font can list several family names, so each one is compared exactly and
        // case-sensitively.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i)
            if (family == reinterpret_cast<const char*>(value)) familyFound = true;
        if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch) file = reinterpret_cast<const char*>(value);
        FcPatternDestroy(match);
    }
    FcFini();  // only the file name is kept; let fontconfig release its caches
    if (!familyFound || file.empty())
        throw std::runtime_error("font family " + family +
                                 " is not installed (scripts/packages.txt lists the font packages)");
    return file;
}

struct Font::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
};

Font::Font(const std::string& file) : impl_(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&impl_->library)) throw std::runtime_error("FreeType does not start");
    // The library is released here because the destructor does not run when the constructor
    // throws.
    if (FT_New_Face(impl_->library, file.c_str(), 0, &impl_->face)) {
        FT_Done_FreeType(impl_->library);
        throw std::runtime_error("cannot open font " + file);
    }
}

Font::~Font() {
    FT_Done_Face(impl_->face);
    FT_Done_FreeType(impl_->library);
}

std::unique_ptr<Font> Font::Brush() { return Family(kBrushFamily); }

std::unique_ptr<Font> Font::Family(const std::string& family) { return std::make_unique<Font>(FindFontFile(family)); }

// FreeType returns glyph index 0 for a character the face lacks.
bool Font::HasGlyph(char32_t c) const { return FT_Get_Char_Index(impl_->face, c) != 0; }

std::vector<char32_t> Font::MissingGlyphs(const std::string& utf8) const {
    std::vector<char32_t> missing;
    for (char32_t c : DecodeUtf8(utf8))
        if (c >= 0x20 && !HasGlyph(c)) missing.push_back(c);
    return missing;
}

int Font::Measure(const std::string& utf8, int pixelSize) const {
    FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixelSize));
    long width = 0;
    for (char32_t c : DecodeUtf8(utf8)) {
        if (FT_Load_Char(impl_->face, c, FT_LOAD_DEFAULT)) continue;
        // Advances are in 26.6 fixed point (64ths of a pixel) and are rounded up at the end: 641
        // units give (641 + 63) / 64 = 11 px. Characters that fail to load add nothing.
        width += impl_->face->glyph->advance.x;
    }
    return static_cast<int>((width + 63) / 64);
}

int Font::LineCenter(int pixelSize) const {
    FT_Face face = impl_->face;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    // The ascender is in 26.6 units and is truncated to whole pixels.
    const int ascender = static_cast<int>(face->size->metrics.ascender / 64);
    // The ideographic em box sits on the baseline less about an eighth of the em.
    return ascender - pixelSize * 3 / 8;
}

void Font::Draw(Image& image, const std::string& utf8, int pixelSize, int x, int y, Rgba color, int outline,
                Rgba outlineColor) const {
    FT_Face face = impl_->face;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));
    // y is the top of the line; the baseline lies one ascender below it.
    const int baseline = y + static_cast<int>(face->size->metrics.ascender / 64);
    const std::vector<char32_t> text = DecodeUtf8(utf8);
    // One pass draws the whole string in one colour; the pen is kept in 26.6 units, starting at x
    // × 64.
    auto pass = [&](Rgba c, int radius) {
        long pen = static_cast<long>(x) * 64;
        for (char32_t ch : text) {
            if (FT_Load_Char(face, ch, FT_LOAD_RENDER)) continue;
            const FT_GlyphSlot g = face->glyph;
            // bitmap_left shifts the glyph from the pen, and bitmap_top is its height above the
            // baseline.
            const int gx = static_cast<int>(pen / 64) + g->bitmap_left;
            const int gy = baseline - g->bitmap_top;
            for (unsigned row = 0; row < g->bitmap.rows; ++row)
                for (unsigned col = 0; col < g->bitmap.width; ++col) {
                    // Rows are pitch bytes apart; coverage from 0 to 255 becomes a blend weight
                    // from 0 to 1.
                    const double cover = g->bitmap.buffer[row * static_cast<unsigned>(g->bitmap.pitch) + col] / 255.0;
                    if (cover <= 0.0) continue;
                    const int px = gx + static_cast<int>(col);
                    const int py = gy + static_cast<int>(row);
                    if (radius == 0) {
                        image.Blend(px, py, c, cover);
                    } else {
                        // Each covered pixel is stamped over a disc at half its coverage. The test
                        // dx² + dy² ≤ r² + r takes the whole 3 × 3 square for r = 1, and for r = 2
                        // it keeps (2, 1) but drops the corners (2, 2).
                        for (int dy = -radius; dy <= radius; ++dy)
                            for (int dx = -radius; dx <= radius; ++dx)
                                if (dx * dx + dy * dy <= radius * radius + radius)
                                    image.Blend(px + dx, py + dy, c, cover * 0.5);
                    }
                }
            pen += g->advance.x;
        }
    };
    // The outline is drawn first so that the text's own pass lands on top of it.
    if (outline > 0) pass(outlineColor, outline);
    pass(color, 0);
}

}  // namespace assetgen
