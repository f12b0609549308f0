// Text for the SDL backend: Shift-JIS (CP932) bytes converted to UTF-8 with iconv, faces found
// with fontconfig along a fallback chain, glyphs missing from one face taken from the next, lines
// rendered anti-aliased once and kept in a bounded cache of textures.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace platform::sdl {

// CP932 bytes to UTF-8. A byte sequence that does not convert becomes `replacement` and the rest
// of the text goes on.
std::string Cp932ToUtf8(const std::string& bytes, const std::string& replacement);
std::u32string Utf8ToCodepoints(const std::string& utf8);
// Appends one code point to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

struct FontFace {
    std::string family;  // as asked for
    std::string file;
    int index = 0;
};

// The face fontconfig gives for this family, when the family it gives is that one.
bool FindInstalledFamily(const std::string& family, FontFace* face);

// The faces to draw with for a wanted family: the edition's faces (EditionFaces), the family
// itself when installed, then the brush fonts and a plain CJK font; when none of them is
// installed, whatever fontconfig offers for Japanese text.
std::vector<FontFace> FontChain(const std::string& wantedFamily);

class TextRenderer {
public:
    static constexpr std::size_t kMaxCachedLines = 256;
    static constexpr std::size_t kMaxCachedPixels = 8u << 20;
    // Pixel sizes whose fonts stay open; the least recently drawn size is closed first.
    static constexpr std::size_t kMaxFontSizes = 4;

    TextRenderer() = default;
    ~TextRenderer();
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    // Starts SDL_ttf; false when it cannot start (text is then not drawn).
    bool Start();
    void Stop();

    // `family` in UTF-8.
    void SetFace(const std::string& family);
    void SetSize(int size) { size_ = size < 1 ? 1 : size > 512 ? 512 : size; }
    void SetAntialias(bool on) { antialias_ = on; }
    const std::vector<FontFace>& Chain() const { return chain_; }
    // Draws with these faces instead of the family's chain (tests).
    void SetChain(std::vector<FontFace> chain);

    // Draws CP932 text with its top-left corner at logical (x, y). `pixelScale` is output pixels
    // per logical pixel: the line is rendered at that resolution so it stays sharp. Colour and
    // alpha modulate the white rendering; `blend` is the SDL blend mode to draw with.
    int Draw(SDL_Renderer* renderer, int x, int y, float pixelScale, SDL_Color color, SDL_BlendMode blend,
             const std::string& cp932);

    // The same for UTF-8 text.
    int DrawUtf8(SDL_Renderer* renderer, int x, int y, float pixelScale, SDL_Color color, SDL_BlendMode blend,
                 const std::string& utf8);
    // The index in Chain() of the face that draws this character (0 when no face has it).
    std::size_t FaceFor(char32_t c, int pixelSize);

    // Drops every cached line (their textures belong to the renderer).
    void ClearCache();
    std::size_t CachedLines() const { return lru_.size(); }
    std::size_t CachedPixels() const { return cachedPixels_; }
    // Pixel sizes with fonts open now.
    std::size_t OpenFontSizes() const { return fonts_.size(); }

private:
    struct Line {
        SDL_Texture* texture = nullptr;
        int w = 0;
        int h = 0;
    };
    using Lru = std::list<std::pair<std::string, Line>>;

    std::vector<TTF_Font*>& FontsAt(int pixelSize);
    int DrawKeyed(SDL_Renderer* renderer, int x, int y, float pixelScale, SDL_Color color, SDL_BlendMode blend,
                  const std::string& bytes, bool isUtf8);
    SDL_Surface* RenderLine(int pixelSize, const std::u32string& text);
    void CloseFonts();
    // The first font that has the character's glyph, or fonts.size() when none has it.
    static std::size_t FirstWithGlyph(const std::vector<TTF_Font*>& fonts, char32_t c);
    void ReportMissing(const char* what, char32_t c);

    bool started_ = false;
    std::string family_;
    std::vector<FontFace> chain_;
    std::map<int, std::vector<TTF_Font*>> fonts_;  // by pixel size, one per face of the chain
    std::list<int> fontSizesUsed_;                 // the sizes in fonts_, most recently drawn first
    bool toldMissing_ = false;
    std::string replacement_ = "\xEF\xBF\xBD";
    int size_ = 16;
    bool antialias_ = true;

    Lru lru_;
    std::unordered_map<std::string, Lru::iterator> index_;
    std::size_t cachedPixels_ = 0;
};

}  // namespace platform::sdl
