// Pixel probes of the real backend's drawing, in a window of a private X server.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "sdl_test_support.h"

namespace sdltest {
namespace {

// Colours for DrawBox and DrawOval are plain 0xRRGGBB values with no alpha byte, unlike the
// 0xAARRGGBB pixels that the WritePng callbacks return.
constexpr unsigned int kWhite = 0xFFFFFF;
constexpr unsigned int kBlack = 0x000000;

// These are loose thresholds: a strong channel is above 190 and a weak one below 60, so filtered
// or blended pixels near a colour still match. IsBlack allows at most 7 per channel.
bool IsRed(const Rgb& c) { return c.r > 190 && c.g < 60 && c.b < 60; }
bool IsBlue(const Rgb& c) { return c.b > 190 && c.r < 60 && c.g < 60; }
bool IsBlack(const Rgb& c) { return c.r < 8 && c.g < 8 && c.b < 8; }

// Each test runs in WindowTest's window and uses its helpers. Grab must come after the drawing and
// before At reads any pixel.
class DrawTest : public WindowTest {};

TEST_F(DrawTest, RotaGraphCoversItsScaledRectangleAndMirrors) {
    // Left half red, right half blue: the mirror shows as swapped halves.
    WritePng(Path("halves.png"), 200, 100, [](int x, int) { return x < 100 ? 0xFFFF0000u : 0xFF0000FFu; });
    const int h = LoadGraph(Path("halves.png").c_str());
    ASSERT_GE(h, 0);
    // Scale 0.45 makes the image 90 x 45, so its vertical edges fall on half pixels. For that case
    // top is static_cast<int>(217.5) = 217 and bottom is 262.
    for (double scale : {0.5, 0.25, 0.45}) {
        for (int mirror : {FALSE, TRUE}) {
            SCOPED_TRACE("scale " + std::to_string(scale) + (mirror ? " mirrored" : ""));
            // Each pass clears first. Otherwise the larger 0.5 drawing would still cover the
            // outside probes of the 0.25 pass.
            ClearDrawScreen(nullptr);
            ASSERT_EQ(DrawRotaGraph(320, 240, scale, 0.0, h, TRUE, mirror), 0);
            Grab();
            // Example at scale 0.5: w = 100 and ht = 50, so left = 270, right = 370, top = 215 and
            // bottom = 265. Right and bottom lie one past the last covered pixel.
            const double w = 200 * scale;
            const double ht = 100 * scale;
            const int left = static_cast<int>(320 - w / 2);
            const int right = static_cast<int>(320 + w / 2);
            const int top = static_cast<int>(240 - ht / 2);
            const int bottom = static_cast<int>(240 + ht / 2);
            // The probes sit a few pixels inside the edges, away from any filtering at the border.
            // On the right side the inset is one larger because right is already exclusive.
            const Rgb leftIn = At(left + 2, 240);
            const Rgb rightIn = At(right - 3, 240);
            EXPECT_TRUE(mirror ? IsBlue(leftIn) : IsRed(leftIn)) << leftIn;
            EXPECT_TRUE(mirror ? IsRed(rightIn) : IsBlue(rightIn)) << rightIn;
            // Opposite corners are probed as well as the middle row, so the whole scaled rectangle
            // must be covered.
            EXPECT_FALSE(IsBlack(At(left + 2, top + 2))) << At(left + 2, top + 2);
            EXPECT_FALSE(IsBlack(At(right - 3, bottom - 3))) << At(right - 3, bottom - 3);
            // The outside probes are asymmetric, 3 before left and top but 2 after right and
            // bottom, for the same exclusive-edge reason.
            for (auto [x, y] : {std::pair{left - 3, 240}, {right + 2, 240}, {320, top - 3}, {320, bottom + 2}})
                EXPECT_TRUE(IsBlack(At(x, y))) << "outside at " << x << "," << y << ": " << At(x, y);
        }
    }
}

TEST_F(DrawTest, DrawGraphWithoutTransparencyPaintsTransparentPixels) {
    // A white square in a frame of fully transparent green.
    WritePng(Path("framed.png"), 40, 40,
             [](int x, int y) { return (x >= 10 && x < 30 && y >= 10 && y < 30) ? 0xFFFFFFFFu : 0x0000FF00u; });
    const int h = LoadGraph(Path("framed.png").c_str());
    ASSERT_GE(h, 0);
    ASSERT_EQ(DrawGraph(100, 100, h, FALSE), 0);
    ASSERT_EQ(DrawGraph(300, 100, h, TRUE), 0);
    Grab();
    // (103, 103) is image pixel (3, 3), in the frame. (120, 120) and (320, 120) are image pixel
    // (20, 20) of the two copies, inside the white square.
    const Rgb opaqueFrame = At(103, 103);
    EXPECT_TRUE(opaqueFrame.g > 200 && opaqueFrame.r < 40 && opaqueFrame.b < 40) << opaqueFrame;
    EXPECT_TRUE(IsBlack(At(303, 103))) << At(303, 103);
    EXPECT_EQ(At(120, 120).r, 255);
    EXPECT_EQ(At(320, 120).r, 255);
    // The top-left corner is at (x, y).
    EXPECT_TRUE(IsBlack(At(99, 99)));
    // (100, 100) is the first image pixel, the green frame of the opaque copy, so it must not be
    // black.
    EXPECT_FALSE(IsBlack(At(100, 100)));
}

TEST_F(DrawTest, FilledOvalAtAlpha130BlendsOverTheScreen) {
    ASSERT_EQ(DrawBox(0, 0, 640, 480, kWhite, TRUE), 0);
    // The blend mode stays in force for every later draw, so it is put back to no blending
    // straight after the oval.
    SetDrawBlendMode(DX_BLENDMODE_ALPHA, 130);
    // The radii are 50 across and 15 down, so the filled oval spans x 270..370 and y 225..255.
    ASSERT_EQ(DrawOval(320, 240, 50, 15, kBlack, TRUE), 0);
    SetDrawBlendMode(DX_BLENDMODE_NOBLEND, 255);
    Grab();
    // With a black source only the screen term remains: 255 * (255 - 130) / 255 = 125 per channel,
    // with a tolerance of 2 for rounding.
    const int expected = 255 * (255 - 130) / 255;  // 125
    for (auto [x, y] : {std::pair{320, 240}, {365, 240}, {276, 240}, {320, 252}, {320, 228}}) {
        const Rgb c = At(x, y);
        EXPECT_NEAR(c.r, expected, 2) << x << "," << y;
        EXPECT_NEAR(c.g, expected, 2) << x << "," << y;
        EXPECT_NEAR(c.b, expected, 2) << x << "," << y;
    }
    // (365, 252) lies inside the bounding box but outside the ellipse, since (45/50)^2 + (12/15)^2
    // = 0.81 + 0.64 = 1.45 > 1. The other points are 53 or 18 from the centre, beyond the radii.
    for (auto [x, y] : {std::pair{373, 240}, {267, 240}, {320, 258}, {320, 222}, {365, 252}})
        EXPECT_EQ(At(x, y).r, 255) << "outside at " << x << "," << y;
}

TEST_F(DrawTest, OutlinedOvalLeavesItsInsideAlone) {
    // A 60 x 30 outline touches (320, 210), (320, 270), (260, 240) and (380, 240). Those are the
    // four extremes probed below, while the centre and (300, 250) must stay black.
    ASSERT_EQ(DrawOval(320, 240, 60, 30, kWhite, FALSE), 0);
    Grab();
    EXPECT_TRUE(IsBlack(At(320, 240)));
    EXPECT_TRUE(IsBlack(At(300, 250)));
    EXPECT_EQ(At(320, 210).r, 255) << "top";
    EXPECT_EQ(At(320, 270).r, 255) << "bottom";
    EXPECT_EQ(At(260, 240).r, 255) << "left";
    EXPECT_EQ(At(380, 240).r, 255) << "right";
    // These points are 3 above the top of the outline and 4 beyond its right edge, checking that
    // the outline is thin.
    EXPECT_TRUE(IsBlack(At(320, 207)));
    EXPECT_TRUE(IsBlack(At(384, 240)));
}

TEST_F(DrawTest, DrawBrightDarkensWhatFollowsUntilReset) {
    WritePng(Path("white.png"), 50, 50, [](int, int) { return 0xFFFFFFFFu; });
    const int h = LoadGraph(Path("white.png").c_str());
    ASSERT_GE(h, 0);
    // A brightness of 100 scales the white channels from 255 down to about 100. It applies to an
    // image and to a filled shape alike, and lasts until it is set back to 255.
    SetDrawBright(100, 100, 100);
    DrawGraph(0, 0, h, FALSE);
    DrawOval(200, 25, 20, 20, kWhite, TRUE);
    SetDrawBright(255, 255, 255);
    DrawGraph(100, 0, h, FALSE);
    Grab();
    for (auto [x, y] : {std::pair{25, 25}, {200, 25}}) {
        const Rgb c = At(x, y);
        EXPECT_NEAR(c.r, 100, 2) << x;
        EXPECT_NEAR(c.g, 100, 2) << x;
        EXPECT_NEAR(c.b, 100, 2) << x;
    }
    // (125, 25) is inside the copy drawn after the reset, so it must be full white.
    EXPECT_EQ(At(125, 25).r, 255);
}

TEST_F(DrawTest, TextAppearsInItsRectangleInItsColour) {
    ChangeFontType(DX_FONTTYPE_ANTIALIASING);
    // The font name is raw multibyte bytes. The test never checks which font was chosen, only
    // where the lit pixels land and what colour they are.
    ChangeFont("HGP\x8d\x73\x8f\x91\x91\xcc", -1);
    SetFontSize(20);
    ASSERT_EQ(platform::ActiveKit().DrawText(100, 100, 0xFF0000, "ABC \x83\x58\x83\x5e\x81\x5b\x83\x67"),
              0);  // "ABC スタート"
    Grab();
    // The bounds start inverted, so the first lit pixel sets all four.
    int count = 0, minX = 640, maxX = -1, minY = 480, maxY = -1, brightest = 0;
    Rgb strongest;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const Rgb c = At(x, y);
            // Any pixel brighter than near-black counts, including the partly lit antialiased
            // edges.
            if (IsBlack(c)) continue;
            ++count;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
            if (c.r + c.g + c.b > brightest) {
                brightest = c.r + c.g + c.b;
                strongest = c;
            }
            // Every lit pixel must be red-dominant. For example, a red value of 200 allows green
            // up to 58.
            EXPECT_LE(c.g, c.r / 4 + 8) << "not red at " << x << "," << y << ": " << c;
        }
    EXPECT_GT(count, 100);
    EXPECT_GE(minX, 100);
    EXPECT_GE(minY, 100);
    // The string has 8 characters including the space. The box allows 8 cells of 22 px across and
    // 28 px down from the drawing point.
    EXPECT_LE(maxX, 100 + 8 * 22);
    EXPECT_LE(maxY, 100 + 28);
    EXPECT_GT(maxX - minX, 60) << "the Japanese part is drawn too";
    // The brightest pixel must be close to full red. This shows that some glyph pixels are fully
    // covered, not only blended edges.
    EXPECT_GE(strongest.r, 230) << strongest;
}

TEST_F(DrawTest, ClearDrawScreenClearsToBlack) {
    DrawBox(0, 0, 640, 480, kWhite, TRUE);
    Grab();
    // Checking the white fill first makes sure the clear has something to remove.
    ASSERT_EQ(At(10, 10).r, 255);
    ASSERT_EQ(ClearDrawScreen(nullptr), 0);
    Grab();
    // The sampling steps give 13 rows (0..444) by 16 columns (0..615) of probes.
    for (int y = 0; y < 480; y += 37)
        for (int x = 0; x < 640; x += 41) ASSERT_TRUE(IsBlack(At(x, y))) << x << "," << y;
}

TEST_F(DrawTest, DivGraphCellsAreCutFromTheTopLeftRowByRow) {
    // A 3 x 2 grid of 20 x 10 cells, each a different grey, and a spare margin on the right.
    WritePng(Path("grid.png"), 70, 25, [](int x, int y) {
        // The area outside the 60 x 20 grid is red, both to the right and below. A cell cut from
        // the wrong place would show red.
        if (x >= 60 || y >= 20) return 0xFFFF0000u;
        // The grey is 40 times one plus the row-major cell index. For example, x = 45 and y = 15
        // is row 1, column 2, giving 40 * 6 = 240.
        const unsigned v = static_cast<unsigned>(40 * (1 + (y / 10) * 3 + x / 20));
        return 0xFF000000u | (v << 16) | (v << 8) | v;
    });
    int cells[6];
    // The arguments are 6 cells in total, 3 across, 2 down, each 20 x 10, with the handles written
    // to cells.
    ASSERT_EQ(LoadDivGraph(Path("grid.png").c_str(), 6, 3, 2, 20, 10, cells), 0);
    for (int i = 0; i < 6; ++i) {
        ASSERT_GE(cells[i], 0);
        // Cells are placed 30 px apart, leaving a 10 px black gap after each 20 px cell.
        DrawGraph(i * 30, 0, cells[i], FALSE);
    }
    Grab();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(At(i * 30 + 10, 5).r, 40 * (i + 1)) << "cell " << i;
        // i * 30 + 22 falls in the gap, because cell i covers i * 30 .. i * 30 + 19.
        EXPECT_TRUE(IsBlack(At(i * 30 + 22, 5))) << "cell " << i << " is 20 wide";
    }
    int w = 0, h = 0;
    // A cell reports its own size, not the 70 x 25 size of the sheet.
    EXPECT_EQ(GetGraphSize(cells[4], &w, &h), 0);
    EXPECT_EQ(w, 20);
    EXPECT_EQ(h, 10);
    // Released cells draw nothing and say so; the other cells of the sheet still draw.
    EXPECT_EQ(DeleteGraph(cells[0]), 0);
    EXPECT_EQ(DrawGraph(0, 100, cells[0], FALSE), -1);
    EXPECT_EQ(DrawGraph(0, 100, cells[1], FALSE), 0);
    // InitGraph releases every remaining cell. After it, a cell that still drew before now fails,
    // and no images are left alive.
    EXPECT_EQ(InitGraph(), 0);
    EXPECT_EQ(DrawGraph(0, 100, cells[1], FALSE), -1);
    EXPECT_EQ(platform::ActiveKit().LiveImages(), 0u);
}

TEST_F(DrawTest, ScreenshotSavesWhatAPassDrewAt640x480) {
    const std::string shot = Path("pass1.png");
    backend_->ScheduleScreenshot(1, shot);
    ASSERT_EQ(ScreenFlip(), 0);  // pass 1 begins
    ClearDrawScreen(nullptr);
    // The green box fills the bottom-right 40 x 40 corner, so the probe at (620, 460) lies inside
    // it.
    DrawBox(600, 440, 640, 480, 0x00FF00, TRUE);
    ASSERT_EQ(ScreenFlip(), 0);  // pass 2 begins: pass 1 is saved as it is shown
    SDL_Surface* s = IMG_Load(shot.c_str());
    ASSERT_NE(s, nullptr) << SDL_GetError();
    // Converting to ARGB8888 lets px read one 32-bit word per pixel, whatever format IMG_Load
    // returned.
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    ASSERT_NE(rgb, nullptr);
    EXPECT_EQ(rgb->w, 640);
    EXPECT_EQ(rgb->h, 480);
    // Rows are found through pitch, which can be larger than w * 4. The alpha byte is masked off
    // before comparing.
    auto px = [&](int x, int y) {
        return reinterpret_cast<const std::uint32_t*>(static_cast<const unsigned char*>(rgb->pixels) +
                                                      y * rgb->pitch)[x] &
               0xFFFFFFu;
    };
    EXPECT_EQ(px(620, 460), 0x00FF00u);
    EXPECT_EQ(px(100, 100), 0u);
    SDL_FreeSurface(rgb);
}

TEST_F(DrawTest, ScaledWindowKeepsLogicalCoordinatesForDrawingAndMouse) {
    SDL_Window* w = backend_->Window();
    ASSERT_NE(w, nullptr);
    struct Case {
        int w, h;
        int mouseX, mouseY;  // window position of logical (320, 240)
    };
    // Twice the size: a whole multiple. A smaller window: shrunk, keeping the aspect.
    for (const Case c : {Case{1280, 960, 640, 480}, Case{480, 480, 240, 240}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        SDL_SetWindowSize(w, c.w, c.h);
        int ow = 0, oh = 0;
        // The resize takes effect only through events, so messages are pumped for up to about 2 s
        // until the renderer reports the new size.
        for (int i = 0; i < 200; ++i) {
            ProcessMessage();
            SDL_GetRendererOutputSize(backend_->Renderer(), &ow, &oh);
            if (ow == c.w && oh == c.h) break;
            SDL_Delay(10);
        }
        ASSERT_EQ(ow, c.w);
        ASSERT_EQ(oh, c.h);
        ClearDrawScreen(nullptr);
        DrawBox(300, 220, 340, 260, kWhite, TRUE);
        // Drawing and At still use logical coordinates after the resize, which is what the two
        // probes check.
        Grab();
        EXPECT_EQ(At(320, 240).r, 255);
        EXPECT_TRUE(IsBlack(At(290, 240)));

        // This motion event is pushed onto SDL's queue, so ProcessMessage sees it the way it sees
        // a real one. It is given in window pixels.
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(w);
        e.motion.x = c.mouseX;
        e.motion.y = c.mouseY;
        SDL_PushEvent(&e);
        ProcessMessage();
        int mx = -1, my = -1;
        GetMousePoint(&mx, &my);
        EXPECT_NEAR(mx, 320, 1);
        EXPECT_NEAR(my, 240, 1);
    }
}

TEST_F(DrawTest, BadImageFilesGiveMinusOneAndDrawNothing) {
    WritePng(Path("good.png"), 64, 64, [](int x, int y) { return 0xFF000000u | static_cast<unsigned>(x * 4 + y); });
    std::ifstream in(Path("good.png"), std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The good file must be large enough for half of it to be a meaningful truncated copy.
    ASSERT_GT(good.size(), 100u);
    struct Bad {
        const char* name;
        std::string bytes;
    };
    // Every case has a .png name, so only the contents differ from a good file. They are: half a
    // real PNG, a valid PNG signature followed by junk, text, an empty file, and an Ogg header.
    const Bad cases[] = {
        {"truncated.png", good.substr(0, good.size() / 2)},
        {"claims.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, 'x')},
        {"text.png", "this is not a picture\r\n"},
        {"empty.png", ""},
        {"ogg.png", "OggS" + std::string(100, '\0')},
    };
    for (const Bad& b : cases) {
        SCOPED_TRACE(b.name);
        std::ofstream(Path(b.name), std::ios::binary) << b.bytes;
        EXPECT_EQ(LoadGraph(Path(b.name).c_str()), -1);
        // The handles are prefilled with 7, so the check below proves LoadDivGraph writes -1 into
        // every slot when it fails.
        int cells[4] = {7, 7, 7, 7};
        EXPECT_EQ(LoadDivGraph(Path(b.name).c_str(), 4, 2, 2, 8, 8, cells), -1);
        for (int c : cells) EXPECT_EQ(c, -1);
    }
    EXPECT_EQ(LoadGraph(Path("missing.png").c_str()), -1);
    EXPECT_EQ(LoadGraph(dir_.c_str()), -1) << "a directory";
    EXPECT_EQ(DrawGraph(0, 0, -1, TRUE), -1);
    // 12345 was never issued as a handle.
    EXPECT_EQ(DrawRotaGraph(0, 0, 0.5, 0.0, 12345, TRUE, FALSE), -1);
    EXPECT_EQ(DeleteGraph(-1), -1);
    // Failed loads must leave no image behind.
    EXPECT_EQ(platform::ActiveKit().LiveImages(), 0u);
}

}  // namespace
}  // namespace sdltest
