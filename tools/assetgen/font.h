// The brush font through FreeType: finding it, measuring and drawing UTF-8 text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "image.h"

namespace assetgen {

// The brush family of the title's name.
inline constexpr const char* kBrushFamily = "KouzanBrushFontGyousyo";

// The faces the game may draw its story text in, in the order it looks for them after the face
// it asks for (the SDL backend's fallback chain): every story line must fit its window in each.
inline const std::vector<std::string> kStoryFamilies = {"Klee One SemiBold", "KouzanBrushFontGyousyo"};

// The face lettered into pictures: speech balloons, the title's hint, the windows' page marks.
inline constexpr const char* kLetteringFamily = "Yusei Magic";

// Decodes UTF-8 into code points; throws std::runtime_error on malformed input.
std::vector<char32_t> DecodeUtf8(const std::string& text);

// The file of an installed font family, looked up with fontconfig; throws when fontconfig
// only offers a substitute of another family.
std::string FindFontFile(const std::string& family);

class Font {
public:
    explicit Font(const std::string& file);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The brush font, found with fontconfig.
    static std::unique_ptr<Font> Brush();
    // Any installed family, found with fontconfig (throws when it is not installed).
    static std::unique_ptr<Font> Family(const std::string& family);

    bool HasGlyph(char32_t c) const;
    // Characters of the text that the font has no glyph for (controls excepted).
    std::vector<char32_t> MissingGlyphs(const std::string& utf8) const;
    // Width in pixels of the text drawn at this pixel size: the sum of the glyph advances.
    int Measure(const std::string& utf8, int pixelSize) const;
    // How far below the top of the line box (as Draw takes it) the middle of the ideographs
    // lies, so that text can be centred on a height.
    int LineCenter(int pixelSize) const;
    // Draws the text with the top of its line box at y (the baseline one ascender lower).
    // A positive `outline` first draws the text in `outlineColor` that many pixels around.
    void Draw(Image& image, const std::string& utf8, int pixelSize, int x, int y, Rgba color, int outline = 0,
              Rgba outlineColor = {}) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace assetgen
