// Text of the real backend: CP932 conversion with its replacement mark, the font fallback chain,
// glyphs from the next font, and the bounded line cache.
#include <SDL_ttf.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/sdl/text.h"
#include "sdl_test_support.h"

namespace sdltest {
namespace {

using platform::sdl::Cp932ToUtf8;
using platform::sdl::FindInstalledFamily;
using platform::sdl::FontChain;

const std::string kMark = "\xEF\xBF\xBD";

TEST(Cp932, ConvertsAndMarksWhatItCannot) {
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"abc 123", "abc 123"},
        {"\x83\x58\x83\x5e\x81\x5b\x83\x67\x89\xe6\x96\xca", "スタート画面"},
        {"HGP\x8d\x73\x8f\x91\x91\xcc", "HGP行書体"},
        {"\xb1\xb2", "ｱｲ"},  // half-width katakana
        {"\x87\x40", "①"},   // an NEC extension of CP932
        {"A\x85\x40"
         "B",
         "A" + kMark + "B"},  // an unassigned pair: one mark
        {"A\xff"
         "B",
         "A" + kMark + "B"},       // a byte that starts nothing
        {"AB\x83", "AB" + kMark},  // a lead byte at the very end
        {"\x83\x58%s\x81", "ス%s" + kMark},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Cp932ToUtf8(c.in, kMark), c.out) << c.out;
}

TEST(FontChain, AMissingFaceFallsBackToTheHandwrittenFaceThenTheBrushFontsThenAPlainOne) {
    // fontconfig always answers with something; a family that is not installed must not count.
    EXPECT_FALSE(FindInstalledFamily("No Such Family 7f3a", nullptr));
    const auto chain = FontChain("HGP行書体");
    ASSERT_FALSE(chain.empty());
    if (FindInstalledFamily("HGP行書体", nullptr)) GTEST_SKIP() << "the wanted face is installed";
    // The faces of the chain that are installed here, in the order they must come.
    std::vector<std::string> expected;
    for (const char* family : {"Klee One SemiBold", "KouzanBrushFontGyousyo", "AoyagiKouzanFontT"}) {
        platform::sdl::FontFace face;
        if (FindInstalledFamily(family, &face)) expected.push_back(face.family);
    }
    ASSERT_GE(chain.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(chain[i].family, expected[i]) << i;
    // An installed face asked for by name comes first.
    if (FindInstalledFamily("IPAGothic", nullptr)) {
        EXPECT_EQ(FontChain("IPAGothic")[0].family, "IPAGothic");
    }
}

class TextTest : public WindowTest {};

TEST_F(TextTest, GlyphsMissingFromTheFirstFaceComeFromTheNext) {
    auto& text = backend_->Text();
    text.SetFace("HGP行書体");
    text.SetSize(24);
    const auto& chain = text.Chain();
    if (chain.size() < 2) GTEST_SKIP() << "one font installed: nothing to fall back to";
    // Characters the first face lacks and a later face has (the brush fonts have every CP932
    // character, so these come as UTF-8).
    TTF_Font* first = TTF_OpenFontIndex(chain[0].file.c_str(), 24, chain[0].index);
    ASSERT_NE(first, nullptr);
    int tried = 0;
    for (char32_t c : {U'\u20AC', U'\u0193', U'\u2047', U'\u1E3E', U'\u2305'}) {
        if (TTF_GlyphIsProvided32(first, static_cast<Uint32>(c))) continue;
        const std::size_t face = text.FaceFor(c, 24);
        if (face == 0) continue;  // no face of the chain has it either
        ++tried;
        TTF_Font* f = TTF_OpenFontIndex(chain[face].file.c_str(), 24, chain[face].index);
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(TTF_GlyphIsProvided32(f, static_cast<Uint32>(c)));
        TTF_CloseFont(f);
        // Within a line, between characters of the first face.
        std::string utf8 = "AA";
        char32_t one[2] = {c, 0};
        for (char32_t* p = one; *p != 0; ++p) {
            if (*p < 0x800) utf8 += {static_cast<char>(0xC0 | (*p >> 6)), static_cast<char>(0x80 | (*p & 0x3F))};
            else
                utf8 += {static_cast<char>(0xE0 | (*p >> 12)), static_cast<char>(0x80 | ((*p >> 6) & 0x3F)),
                         static_cast<char>(0x80 | (*p & 0x3F))};
        }
        utf8 += "AA";
        ClearDrawScreen(nullptr);
        ASSERT_EQ(
            text.DrawUtf8(backend_->Renderer(), 50, 50, 1.0f, SDL_Color{255, 255, 255, 255}, SDL_BLENDMODE_BLEND, utf8),
            0);
        Grab();
        int right = 0;
        for (int y = 40; y < 100; ++y)
            for (int x = 40; x < 300; ++x)
                if (At(x, y).r > 128) right = std::max(right, x);
        EXPECT_GT(right, 50 + 4 * 10) << "the line goes on after the borrowed glyph";
    }
    TTF_CloseFont(first);
    EXPECT_GT(tried, 0) << "no test character is missing from the first face but present in another";
    EXPECT_EQ(text.FaceFor(U'A', 24), 0u);
}

TEST_F(TextTest, TheLineCacheStaysBounded) {
    SetFontSize(20);
    for (int i = 0; i < 600; ++i) {
        const std::string line = "line " + std::to_string(i) + " \x83\x58\x83\x5e\x81\x5b\x83\x67";
        ASSERT_EQ(platform::ActiveKit().DrawText(0, (i % 20) * 24, 0xFFFFFF, line.c_str()), 0);
    }
    EXPECT_LE(backend_->Text().CachedLines(), platform::sdl::TextRenderer::kMaxCachedLines);
    EXPECT_LE(backend_->Text().CachedPixels(), platform::sdl::TextRenderer::kMaxCachedPixels);
    // A line drawn every frame stays cached: no new entry for the same line.
    platform::ActiveKit().DrawText(0, 0, 0xFFFFFF, "same line");
    const std::size_t n = backend_->Text().CachedLines();
    platform::ActiveKit().DrawText(0, 0, 0x000000, "same line");
    EXPECT_EQ(backend_->Text().CachedLines(), n);
    // Bytes that do not convert do not stop the line: the text after them is drawn.
    ClearDrawScreen(nullptr);
    ASSERT_EQ(platform::ActiveKit().DrawText(10, 10, 0xFFFFFF, "\xff\xff\xff\xff\xff\xff\xff\xff\xff\xff MMMM"), 0);
    Grab();
    int lit = 0;
    for (int y = 8; y < 40; ++y)
        for (int x = 120; x < 300; ++x) lit += At(x, y).r > 128 ? 1 : 0;
    EXPECT_GT(lit, 20);
}

// Open file descriptors of this process.
int OpenFiles() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

TEST_F(TextTest, AWindowResizedThroughManySizesKeepsFewFontsOpen) {
    auto& text = backend_->Text();
    text.SetFace("HGP行書体");
    const std::size_t faces = text.Chain().size();
    ASSERT_GT(faces, 0u);
    const int before = OpenFiles();
    // As a window resized through 27 scales would draw: one pixel size after another.
    for (int i = 0; i < 27; ++i) {
        text.SetSize(16);
        ASSERT_EQ(text.Draw(backend_->Renderer(), 0, 0, 1.0f + 0.25f * static_cast<float>(i),
                            SDL_Color{255, 255, 255, 255}, SDL_BLENDMODE_BLEND, "\x83\x58\x83\x5e\x81\x5b\x83\x67"),
                  0);
        EXPECT_LE(text.OpenFontSizes(), platform::sdl::TextRenderer::kMaxFontSizes);
    }
    EXPECT_LE(OpenFiles() - before, static_cast<int>(platform::sdl::TextRenderer::kMaxFontSizes * faces));
}

TEST_F(TextTest, NoFontWithTheGlyphsIsToldOnce) {
    platform::sdl::FontFace latin;
    if (!FindInstalledFamily("DejaVu Sans", &latin)) GTEST_SKIP() << "DejaVu Sans is not installed";
    platform::sdl::TextRenderer text;
    ASSERT_TRUE(text.Start());
    text.SetChain({latin});
    const SDL_Color white{255, 255, 255, 255};
    testing::internal::CaptureStderr();
    EXPECT_EQ(text.DrawUtf8(backend_->Renderer(), 0, 0, 1.0f, white, SDL_BLENDMODE_BLEND, "Latin only"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "every glyph is there";
    testing::internal::CaptureStderr();
    EXPECT_EQ(text.DrawUtf8(backend_->Renderer(), 0, 0, 1.0f, white, SDL_BLENDMODE_BLEND, "スタート"), 0);
    EXPECT_EQ(text.DrawUtf8(backend_->Renderer(), 0, 20, 1.0f, white, SDL_BLENDMODE_BLEND, "画面"), 0);
    text.SetSize(30);
    EXPECT_EQ(text.DrawUtf8(backend_->Renderer(), 0, 40, 1.0f, white, SDL_BLENDMODE_BLEND, "行書体"), 0);
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), 1) << told;
    EXPECT_NE(told.find("no installed font has the character U+30B9"), std::string::npos) << told;
    EXPECT_NE(told.find(latin.file), std::string::npos) << told;
    text.Stop();
}

}  // namespace
}  // namespace sdltest
