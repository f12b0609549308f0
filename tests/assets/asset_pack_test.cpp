// The generated asset pack, checked the way the game uses it.
#include <gtest/gtest.h>
#include <iconv.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "font.h"
#include "game/text_table.h"
#include "image.h"
#include "loudness.h"
#include "platform/common/edition.h"
#include "script.h"
#include "sprite.h"
#include "support/harness.h"
#include "synth.h"
#include "text.h"

namespace {

namespace fs = std::filesystem;
using assetgen::Image;

const std::string kData = LANEGUARD_DATA_DIR;
const std::string kSources = LANEGUARD_ASSET_SOURCES;

std::string Data(const std::string& relative) { return kData + "/" + relative; }

// ---------------------------------------------------------------- pictures

struct PictureUse {
    const char* path;
    int width;
    int height;
    bool opaque;  // drawn without transparency: every pixel must be opaque
};

const PictureUse kPictures[] = {
    {"pic/chara/priest000.png", 200, 200, false},  {"pic/chara/priest001.png", 200, 200, false},
    {"pic/chara/priest002.png", 200, 200, false},  {"pic/chara/archer000.png", 200, 200, false},
    {"pic/chara/archer001.png", 200, 200, false},  {"pic/chara/archer002.png", 200, 200, false},
    {"pic/chara/mage000.png", 200, 200, false},    {"pic/chara/mage001.png", 200, 200, false},
    {"pic/chara/mage002.png", 200, 200, false},    {"pic/chara/yusha000.png", 200, 200, false},
    {"pic/chara/yusha001.png", 200, 200, false},   {"pic/chara/yusha002.png", 200, 200, false},
    {"pic/chara/yusha003.png", 200, 200, false},   {"pic/chara/monster000.png", 200, 200, false},
    {"pic/chara/monster001.png", 200, 200, false}, {"pic/chara/monster002.png", 200, 200, false},
    {"pic/chara/BGA.png", 640, 480, true},         {"pic/city.png", 640, 480, true},
    {"pic/Titlelogo.png", 640, 480, true},         {"pic/window0.png", 620, 172, false},
    {"pic/window1.png", 620, 165, false},          {"pic/ending/bijo.png", 600, 600, false},
    {"pic/ending/otaku.png", 600, 600, false},     {"pic/ending/ossan.png", 600, 600, false},
    {"pic/serihu.png", 750, 250, false},
};

int Opaque(const Image& img, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += img.at(x, y).a > 0;
    return n;
}

TEST(AssetPictures, EveryPictureDecodesWithTheSizeItsUseNeeds) {
    for (const PictureUse& use : kPictures) {
        SCOPED_TRACE(use.path);
        Image img;
        ASSERT_NO_THROW(img = assetgen::ReadPng(Data(use.path)));
        EXPECT_EQ(img.width(), use.width);
        EXPECT_EQ(img.height(), use.height);
        if (use.opaque) {
            EXPECT_EQ(Opaque(img, 0, 0, img.width(), img.height()), img.width() * img.height());
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) ASSERT_EQ(img.at(x, y).a, 255) << x << "," << y;
        } else {
            // Drawn with transparency: the corners stay clear and something is drawn.
            EXPECT_EQ(img.at(0, 0).a, 0);
            EXPECT_EQ(img.at(img.width() - 1, 0).a, 0);
            EXPECT_GT(Opaque(img, 0, 0, img.width(), img.height()), img.width() * img.height() / 10);
        }
    }
}

TEST(AssetPictures, FiguresStandOnTheirShadowAndFitALane) {
    // Drawn at half size centred on the lane's centre line with the shadow 50 pixels lower: the
    // feet of a walking figure reach the bottom rows; nothing is drawn beyond the 200 x 200 frame.
    const char* walkers[] = {"priest000", "priest001", "priest002", "archer000", "archer002",  "mage000",   "mage002",
                             "yusha000",  "yusha001",  "yusha002",  "yusha003",  "monster000", "monster001"};
    for (const char* name : walkers) {
        SCOPED_TRACE(name);
        const Image img = assetgen::ReadPng(Data(std::string("pic/chara/") + name + ".png"));
        EXPECT_GT(Opaque(img, 0, 185, 200, 200), 0);
        EXPECT_GT(Opaque(img, 0, 0, 200, 100), 0);
    }
    // The fast monster is drawn at a quarter: its body must be large in its frame to read at 50 px.
    const Image bat = assetgen::ReadPng(Data("pic/chara/monster002.png"));
    EXPECT_GT(Opaque(bat, 0, 0, 200, 200), 200 * 200 / 4);
}

TEST(AssetPictures, WindowsAreTranslucentWithAnOpaqueBorder) {
    for (const char* path : {"pic/window0.png", "pic/window1.png"}) {
        SCOPED_TRACE(path);
        const Image img = assetgen::ReadPng(Data(path));
        const auto middle = img.at(img.width() / 2, img.height() / 2);
        EXPECT_GT(middle.a, 100);
        EXPECT_LT(middle.a, 250);
        EXPECT_GE(img.at(img.width() / 2, 1).a, 230);                 // top border
        EXPECT_GE(img.at(1, img.height() / 2).a, 230);                // left border
        EXPECT_GE(img.at(img.width() / 2, img.height() - 2).a, 230);  // bottom border
    }
}

TEST(AssetPictures, BalloonSheetHasFifteenBalloonsWithTailsPointingLeft) {
    const Image sheet = assetgen::ReadPng(Data("pic/serihu.png"));
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 5; ++row) {
            SCOPED_TRACE("column " + std::to_string(column) + " row " + std::to_string(row));
            const int x0 = column * 250, y0 = row * 50;
            // The leftmost drawn pixel is the tip of the tail, near the middle of the height...
            int tipX = 250, tipY = -1;
            for (int x = 0; x < 250 && tipY < 0; ++x)
                for (int y = 0; y < 50; ++y)
                    if (sheet.at(x0 + x, y0 + y).a > 0) {
                        tipX = x;
                        tipY = y;
                        break;
                    }
            EXPECT_LT(tipX, 6);
            EXPECT_GT(tipY, 15);
            EXPECT_LT(tipY, 35);
            // ...the top and bottom rows start further right, where the body begins...
            EXPECT_EQ(Opaque(sheet, x0, y0 + 5, x0 + 12, y0 + 6), 0);
            EXPECT_EQ(Opaque(sheet, x0, y0 + 44, x0 + 12, y0 + 45), 0);
            // ...and the words are dark ink on the light body.
            int ink = 0, top = 50, bottom = -1;
            for (int y = y0 + 4; y < y0 + 36; ++y)
                for (int x = x0 + 22; x < x0 + 240; ++x) {
                    const auto c = sheet.at(x, y);
                    if (c.a == 255 && c.r < 120) {
                        ++ink;
                        top = std::min(top, y - y0);
                        bottom = std::max(bottom, y - y0);
                    }
                }
            EXPECT_GT(ink, 40);
            // Lettered at full size, none shrunk to fit: the words stand 14 pixels or more tall.
            EXPECT_GE(bottom - top + 1, 14);
            // The bottom lane's balloon is drawn from y 440 on a 480-high screen: nothing below
            // its top 40 rows.
            EXPECT_EQ(Opaque(sheet, x0, y0 + assetgen::kBalloonVisibleHeight, x0 + 250, y0 + 50), 0);
        }
}

TEST(AssetPictures, StoryWindowsShowAPageTurnMarkBelowTheLines) {
    // The window, where it is drawn, and the top of the screen's last text line.
    struct Use {
        const char* path;
        int windowY;
        int lastLineY;
    };
    for (const Use& use : {Use{"pic/window0.png", 10, 118}, Use{"pic/window1.png", 300, 405}}) {
        SCOPED_TRACE(use.path);
        const Image img = assetgen::ReadPng(Data(use.path));
        // The rows below the last line's box (26 pixels at size 20), right of the middle, hold the
        // mark's strokes: pixels far from the window's own colour at the middle.
        const auto ground = img.at(img.width() / 2, img.height() / 2);
        const int below = use.lastLineY + 26 - use.windowY;
        int mark = 0;
        for (int y = below; y < img.height() - 12; ++y)
            for (int x = img.width() / 2; x < img.width() - 14; ++x) {
                const auto c = img.at(x, y);
                mark += std::abs(c.r - ground.r) + std::abs(c.g - ground.g) + std::abs(c.b - ground.b) > 150;
            }
        EXPECT_GT(mark, 100);
        // The rows of the lines themselves stay clear of it.
        int inLines = 0;
        for (int y = 14; y < below; ++y)
            for (int x = 12; x < img.width() - 12; ++x) {
                const auto c = img.at(x, y);
                inLines += std::abs(c.r - ground.r) + std::abs(c.g - ground.g) + std::abs(c.b - ground.b) > 150;
            }
        EXPECT_EQ(inLines, 0);
    }
}

// ---------------------------------------------------------------- sounds

struct Decoded {
    long rate = 0;
    int channels = 0;
    std::vector<float> first, last;  // first and last frame, one value per channel
    float edgeStep = 0;              // largest step between neighbouring samples near either end
    double seconds = 0;
    float peak = 0;
};

bool Decode(const std::string& path, Decoded& out) {
    OggVorbis_File vf;
    if (ov_fopen(path.c_str(), &vf) != 0) return false;
    const vorbis_info* vi = ov_info(&vf, -1);
    out.rate = vi->rate;
    out.channels = vi->channels;
    long long frames = 0;
    int section = 0;
    float lastStep = 0;
    for (;;) {
        float** pcm = nullptr;
        const long n = ov_read_float(&vf, &pcm, 4096, &section);
        if (n < 0) {
            ov_clear(&vf);
            return false;
        }
        if (n == 0) break;
        if (frames == 0)
            for (int c = 0; c < out.channels; ++c) out.first.push_back(pcm[c][0]);
        out.last.assign(static_cast<std::size_t>(out.channels), 0.0f);
        float tailStep = 0;
        for (int c = 0; c < out.channels; ++c) {
            out.last[static_cast<std::size_t>(c)] = pcm[c][n - 1];
            for (long i = 0; i < n; ++i) {
                out.peak = std::max(out.peak, std::abs(pcm[c][i]));
                if (i == 0) continue;
                const float step = std::abs(pcm[c][i] - pcm[c][i - 1]);
                if (frames == 0 && i < 64) out.edgeStep = std::max(out.edgeStep, step);
                if (i >= n - 64) tailStep = std::max(tailStep, step);
            }
        }
        lastStep = tailStep;
        frames += n;
    }
    ov_clear(&vf);
    out.edgeStep = std::max(out.edgeStep, lastStep);
    out.seconds = static_cast<double>(frames) / static_cast<double>(out.rate);
    return frames > 0;
}

struct SoundUse {
    const char* path;
    double minSeconds;
    double maxSeconds;
    bool loops;
};

const SoundUse kSounds[] = {
    {"sound/netoge1 title.ogg", 8, 120, true},
    {"sound/netoge2 katari.ogg", 30, 120, false},
    {"sound/netoge3 chara.ogg", 8, 120, true},
    {"sound/netoge4.ogg", 50, 180, false},  // outlasts a battle without a swing (about 47 s)
    {"sound/damedge.ogg", 0.05, 0.999, false},
    {"sound/sword.ogg", 0.05, 0.999, false},
    {"music/netoge5 true end.ogg", 40, 90, false},
    {"music/netoge6 otaku end.ogg", 40, 90, false},
    {"music/netoge7 nekama end.ogg", 40, 90, false},
    {"music/netoge8 hitori end.ogg", 40, 90, false},
};

TEST(AssetSounds, EverySoundDecodesWithItsLengthAndWithoutClicks) {
    for (const SoundUse& use : kSounds) {
        SCOPED_TRACE(use.path);
        Decoded d;
        ASSERT_TRUE(Decode(Data(use.path), d));
        EXPECT_EQ(d.rate, 44100);
        EXPECT_EQ(d.channels, 2);
        EXPECT_GE(d.seconds, use.minSeconds);
        EXPECT_LE(d.seconds, use.maxSeconds);
        EXPECT_GT(d.peak, 0.2f);  // audible
        EXPECT_LE(d.peak, 1.0f);  // not clipped
        for (int c = 0; c < d.channels; ++c) {
            const float first = d.first[static_cast<std::size_t>(c)], last = d.last[static_cast<std::size_t>(c)];
            if (use.loops) {
                // The end runs into the beginning: the seam steps no more than the music
                // itself does from one sample to the next around it (a click would).
                EXPECT_LE(std::abs(last - first), std::max(0.02f, 1.5f * d.edgeStep)) << "channel " << c;
            } else {
                // Played once: starts and ends at rest.
                EXPECT_LT(std::abs(first), 0.01f) << "channel " << c;
                EXPECT_LT(std::abs(last), 0.01f) << "channel " << c;
            }
        }
    }
}

// The pack's mix, measured on the decoded files as a player's device gets them.
struct MixUse {
    const char* path;
    bool effect;
    bool hasBass;  // a part below 200 Hz in the score
};

const MixUse kMix[] = {
    {"sound/netoge1 title.ogg", false, true},
    {"sound/netoge2 katari.ogg", false, true},
    {"sound/netoge3 chara.ogg", false, true},
    {"sound/netoge4.ogg", false, true},
    {"music/netoge5 true end.ogg", false, true},
    {"music/netoge6 otaku end.ogg", false, true},
    {"music/netoge7 nekama end.ogg", false, true},
    {"music/netoge8 hitori end.ogg", false, false},
    {"sound/damedge.ogg", true, false},
    {"sound/sword.ogg", true, false},
};

TEST(AssetSounds, EveryPieceMeetsTheLoudnessMarks) {
    std::map<std::string, assetgen::LoudnessReport> reports;
    for (const MixUse& use : kMix)
        reports[use.path] = assetgen::MeasureLoudness(assetgen::ReadOggVorbis(Data(use.path)));
    const double battle = reports["sound/netoge4.ogg"].integrated;
    double quietest = 0, loudest = -100;
    for (const MixUse& use : kMix) {
        SCOPED_TRACE(use.path);
        const assetgen::LoudnessReport& r = reports[use.path];
        EXPECT_LE(r.truePeak, -1.0);
        if (use.effect) {
            // Heard over the battle music.
            EXPECT_GE(r.momentaryMax, battle + 3.0);
            continue;
        }
        EXPECT_GE(r.integrated, -18.0);
        EXPECT_LE(r.integrated, -14.0);
        quietest = std::min(quietest, r.integrated);
        loudest = std::max(loudest, r.integrated);
        // Laptop speakers play little below 200 Hz: most of the energy sits above it, and a
        // piece with a bass part keeps it audible.
        EXPECT_LE(r.lowShare, 0.45);
        if (use.hasBass) {
            EXPECT_GE(r.lowShare, 0.2);
        }
    }
    EXPECT_LE(loudest - quietest, 1.0);  // one target for every piece of music
}

// ---------------------------------------------------------------- story text

std::string Cp932ToUtf8(const std::string& bytes) {
    // The generator's own converter runs the other way; here iconv is asked directly.
    std::string out;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    std::string in = bytes;
    out.assign(bytes.size() * 3 + 4, '\0');
    char* ip = in.data();
    char* op = out.data();
    std::size_t il = in.size(), ol = out.size();
    const std::size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == static_cast<std::size_t>(-1)) return "\x01invalid";
    out.resize(out.size() - ol);
    return out;
}

struct TableUse {
    const char* path;
    int rows;
    int cells;
    int textX;    // where the scene starts each line
    int windowX;  // the window's left edge on screen
    int windowW;  // and its width
};

const TableUse kTables[] = {
    {"text/Opening.csv", 5, 3, 30, 10, 620},
    {"text/Ending.csv", 16, 4, 35, 10, 620},
};

// The editions of the pack: the base one (Japanese) and each folder lang/CODE beside it, with
// the faces its text is drawn in first and the face of its lettering (from its faces.txt).
struct EditionUse {
    std::string folder;   // "" for the base edition, else "lang/CODE/"
    std::string sources;  // its sources under assets/
    std::vector<std::string> storyFaces;
    std::string lettering;
};

std::vector<EditionUse> Editions() {
    std::vector<EditionUse> editions = {{"", kSources, assetgen::kStoryFamilies, assetgen::kLetteringFamily}};
    for (const std::string& code : platform::AvailableEditions(kData)) {
        if (code == platform::kBaseEdition) continue;
        EditionUse e{"lang/" + code + "/", kSources + "/lang/" + code, {}, ""};
        const std::string faces = assetgen::ReadFileBytes(Data(e.folder + "faces.txt"));
        e.storyFaces = platform::ParseFaces(faces);
        for (const assetgen::SourceLine& line : assetgen::ReadSource(e.sources + "/faces.txt"))
            if (line.words.size() >= 2 && line.words[0] == "lettering")
                e.lettering = line.text.substr(line.text.find(line.words[1]));
        editions.push_back(e);
    }
    return editions;
}

TEST(AssetStory, TheEnglishEditionIsInThePack) {
    const std::vector<EditionUse> editions = Editions();
    ASSERT_EQ(editions.size(), 2u);
    EXPECT_EQ(editions[1].folder, "lang/en/");
    EXPECT_EQ(editions[1].storyFaces.front(), "Kaushan Script");
    EXPECT_EQ(editions[1].lettering, "Kaushan Script");
}

TEST(AssetStory, TablesAreShiftJisWithCrLfAndLoadToTheCellsTheScenesRead) {
    testsupport::KitHarness harness;
    for (const EditionUse& edition : Editions()) {
        SCOPED_TRACE("edition " + edition.folder);
        std::vector<std::unique_ptr<assetgen::Font>> faces;
        for (const std::string& family : edition.storyFaces) faces.push_back(assetgen::Font::Family(family));
        ASSERT_FALSE(faces.empty());
        for (const TableUse& use : kTables) {
            SCOPED_TRACE(use.path);
            const std::string path = Data(edition.folder + use.path);
            const std::string bytes = assetgen::ReadFileBytes(path);
            // Every line ends with CR LF; no CR or LF stands alone.
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                if (bytes[i] == '\n') {
                    EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "byte " << i;
                }
                if (bytes[i] == '\r') {
                    EXPECT_TRUE(i + 1 < bytes.size() && bytes[i + 1] == '\n') << "byte " << i;
                }
                // A further edition is plain ASCII, which Shift-JIS carries as it is.
                if (!edition.folder.empty() && bytes[i] != '\r' && bytes[i] != '\n') {
                    ASSERT_TRUE(bytes[i] >= 0x20 && bytes[i] < 0x7f) << "byte " << i;
                }
            }
            ASSERT_GE(bytes.size(), 2u);
            EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");

            TextTable table;
            table.Load(path.c_str());
            ASSERT_EQ(static_cast<int>(table.rows.size()), use.rows);
            const int textWidth = use.windowX + use.windowW - 20 - use.textX;  // the border keeps 20 px
            for (int r = 0; r < use.rows; ++r) {
                ASSERT_EQ(static_cast<int>(table.rows[static_cast<std::size_t>(r)].size()), use.cells) << "row " << r;
                for (int c = 0; c < use.cells; ++c) {
                    const std::string cell = table.Cell(r, c);
                    ASSERT_FALSE(cell.empty());
                    const std::string utf8 = Cp932ToUtf8(cell);
                    ASSERT_NE(utf8, "\x01invalid") << "row " << r << " cell " << c;
                    EXPECT_TRUE(faces.front()->MissingGlyphs(utf8).empty()) << utf8;
                    for (const auto& face : faces) EXPECT_LE(face->Measure(utf8, 20), textWidth) << utf8;
                }
            }
        }
    }
}

TEST(AssetStory, TheLetteringFaceHasEveryCharacterOfTheBalloonsAndTheMarks) {
    for (const EditionUse& edition : Editions()) {
        SCOPED_TRACE("edition " + edition.folder);
        const auto font = assetgen::Font::Family(edition.lettering);
        std::set<char32_t> used;
        for (const char* source :
             {"/text/balloons.txt", "/pictures/window0.txt", "/pictures/window1.txt", "/pictures/title.txt"})
            for (const assetgen::SourceLine& line : assetgen::ReadSource(edition.sources + source))
                if (!line.words.empty() && line.words[0] != "include" && line.words[0] != "font")
                    for (char32_t ch : assetgen::DecodeUtf8(line.text)) used.insert(ch);
        ASSERT_GT(used.size(), 40u);
        for (char32_t ch : used) {
            if (ch >= 0x20) {
                EXPECT_TRUE(font->HasGlyph(ch)) << "U+" << std::hex << static_cast<unsigned>(ch);
            }
        }
    }
}

TEST(AssetStory, BalloonCellsFollowTheSheetLayout) {
    // Persona p in column 2 - p, slot s in row 4 - s, persona 0's slots 2 and 3 exchanged.
    const int expected[3][5] = {{14, 11, 5, 8, 2}, {13, 10, 7, 4, 1}, {12, 9, 6, 3, 0}};
    for (int p = 0; p < 3; ++p)
        for (int s = 0; s < 5; ++s) {
            const assetgen::Cell cell = assetgen::BalloonCell(p, s);
            EXPECT_EQ(cell.row * 3 + cell.column, expected[p][s]) << "persona " << p << " slot " << s;
        }
}

// ---------------------------------------------------------------- the generator

int RunGenerator(const std::string& args) {
    const std::string cmd = std::string("\"") + LANEGUARD_ASSETGEN + "\" " + args + " 2>/dev/null";
    return std::system(cmd.c_str());
}

TEST(AssetGenerator, SameSourcesGiveTheSameBytes) {
    const fs::path dir = fs::temp_directory_path() / ("laneguard-assetgen-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string out = dir.string();
    ASSERT_EQ(RunGenerator("sprite \"" + kSources + "/sprites/hero.txt\" \"" + out + "\""), 0);
    ASSERT_EQ(RunGenerator("music \"" + kSources + "/music/hit.mml\" \"" + out + "/sword.ogg\""), 0);
    ASSERT_EQ(RunGenerator("balloons \"" + kSources + "/text/balloons.txt\" \"" + out + "/serihu.png\""), 0);
    const std::pair<std::string, std::string> same[] = {
        {out + "/yusha002.png", Data("pic/chara/yusha002.png")},
        {out + "/sword.ogg", Data("sound/sword.ogg")},
        {out + "/serihu.png", Data("pic/serihu.png")},
    };
    for (const auto& [fresh, built] : same)
        EXPECT_EQ(assetgen::ReadFileBytes(fresh), assetgen::ReadFileBytes(built)) << built;
    fs::remove_all(dir);
}

TEST(AssetGenerator, BadSourcesAndOptionsFailWithAnError) {
    const fs::path dir = fs::temp_directory_path() / ("laneguard-assetgen-bad-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string d = dir.string();
    auto write = [&](const std::string& name, const std::string& text) {
        assetgen::WriteFileBytes(d + "/" + name, text);
        return d + "/" + name;
    };
    const std::string comma = write("comma.txt", "one,two\nthree\n");
    const std::string wide = write("wide.txt", std::string(80, 'W') + "\n_\n_\n");
    const std::string ok = write("ok.txt", "a\n_\nc\n");
    const std::string badGrid = write("grid.txt", "grid 2 2\npalette\n  x #ff0000\nend\nframe f\nxx\nx\nend\n");
    const std::string badScore = write("score.mml", "tempo 120\ninstrument a wave=sine\na: c4 z4\n");
    const std::string ragged =
        write("ragged.mml", "tempo 120\ninstrument a wave=sine\ninstrument b wave=saw\na: c4 d4\nb: c4\n");
    EXPECT_NE(RunGenerator("story \"" + d + "/o.csv\" --rows 1 --cells 3 --width 500 \"" + comma + "\""), 0);
    EXPECT_NE(RunGenerator("story \"" + d + "/o.csv\" --rows 1 --cells 3 --width 500 \"" + wide + "\""), 0);
    EXPECT_NE(RunGenerator("story \"" + d + "/o.csv\" --rows 2 --cells 3 --width 500 \"" + ok + "\""), 0);
    EXPECT_NE(RunGenerator("story \"" + d + "/o.csv\" --rows x --cells 3 --width 500 \"" + ok + "\""), 0);
    EXPECT_NE(RunGenerator("sprite \"" + badGrid + "\" \"" + d + "\""), 0);
    EXPECT_NE(RunGenerator("music \"" + badScore + "\" \"" + d + "/s.ogg\""), 0);
    EXPECT_NE(RunGenerator("music \"" + ragged + "\" \"" + d + "/s.ogg\""), 0);  // parts of unequal length
    EXPECT_NE(RunGenerator("paint"), 0);
    // Balloon words are never shrunk to fit: at a size too large for them the sheet is refused.
    const std::string balloons = "balloons \"" + kSources + "/text/balloons.txt\" \"" + d + "/f.png\"";
    EXPECT_NE(RunGenerator(balloons + " --size 40"), 0);
    EXPECT_NE(RunGenerator(balloons + " --font \"No Such Family 7f3a\""), 0);
    EXPECT_NE(RunGenerator(balloons + " --shrink 2"), 0);
    EXPECT_NE(RunGenerator("story \"" + d +
                           "/o.csv\" --rows 1 --cells 3 --width 500 --font \"No Such Family 7f3a\" \"" + ok + "\""),
              0);
    EXPECT_NE(RunGenerator("sheet \"" + d + "/f.png\" --columns 2 --shrink 2 \"" + d + "/none.png\""), 0);
    EXPECT_FALSE(fs::exists(d + "/s.ogg"));
    EXPECT_FALSE(fs::exists(d + "/f.png"));
    // The good story is written, its blank line as a space, CR LF at the end.
    ASSERT_EQ(RunGenerator("story \"" + d + "/o.csv\" --rows 1 --cells 3 --width 500 \"" + ok + "\""), 0);
    EXPECT_EQ(assetgen::ReadFileBytes(d + "/o.csv"), "a, ,c\r\n");
    fs::remove_all(dir);
}

// A scratch folder for hand-made sources.
class ScratchDir {
public:
    ScratchDir() : dir_(fs::temp_directory_path() / ("laneguard-assetgen-unit-" + std::to_string(::getpid()))) {
        fs::create_directories(dir_);
    }
    ~ScratchDir() { fs::remove_all(dir_); }
    std::string Write(const std::string& name, const std::string& text) const {
        const std::string path = (dir_ / name).string();
        assetgen::WriteFileBytes(path, text);
        return path;
    }

private:
    fs::path dir_;
};

int ZeroCrossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0.0f) != (s[i] < 0.0f);
    return n;
}

TEST(AssetSynth, NotesSoundAtTheirPitchAndTime) {
    ScratchDir dir;
    // At 60 beats a minute a quarter note lasts one second: A4 (440 Hz), a rest, then A5.
    const assetgen::Audio a = assetgen::RenderScore(
        dir.Write("a.mml",
                  "tempo 60\nonce\ntail 0.5\n"
                  "instrument s wave=sine attack=0.005 decay=0.1 sustain=1 release=0.01 volume=0.5\n"
                  "s: q8 o4 a4 r4 > a4\n"));
    ASSERT_EQ(a.left.size(), 44100u * 7 / 2);
    EXPECT_NEAR(ZeroCrossings(a.left, 4410, 39690), 2 * 440 * 0.8, 4);    // inside the first note
    EXPECT_EQ(ZeroCrossings(a.left, 46000, 86000), 0);                    // the rest is silent
    EXPECT_NEAR(ZeroCrossings(a.left, 92610, 127890), 2 * 880 * 0.8, 6);  // one octave up
    // Levelled as music: at the pack's loudness, not at a fixed peak.
    EXPECT_NEAR(assetgen::MeasureLoudness(a).integrated, assetgen::kMusicLoudness, 0.2);
}

// A sine of `amplitude` (peak, 1 = full scale) in both channels.
std::vector<std::vector<float>> Sine(double hz, double amplitude, double seconds, double phase = 0) {
    std::vector<float> s(static_cast<std::size_t>(seconds * 48000));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<float>(amplitude *
                                  std::sin(2 * 3.14159265358979323846 * hz * static_cast<double>(i) / 48000 + phase));
    return {s, s};
}

double Db(double v) { return std::pow(10.0, v / 20.0); }

TEST(AssetLoudness, TheMeterReadsTheReferenceSignals) {
    // A 1 kHz sine at -23 dBFS in both channels is -23 LUFS; at 0 dBFS it is 0 LUFS.
    for (double level : {-23.0, -10.0, 0.0}) {
        const assetgen::LoudnessReport r = assetgen::MeasureLoudness(Sine(1000, Db(level), 5), 48000);
        EXPECT_NEAR(r.integrated, level, 0.1) << level;
        EXPECT_NEAR(r.momentaryMax, level, 0.1) << level;
        EXPECT_NEAR(r.shortTermMax, level, 0.1) << level;
        EXPECT_NEAR(r.truePeak, level, 0.1) << level;
    }
    // The gates: 2 s at -36, 12 s at -23, 2 s at -36 dBFS reads -23 (the quiet parts fall
    // below the relative gate); silence reads as the absolute gate's floor.
    std::vector<std::vector<float>> gated(2);
    for (const auto& [level, seconds] : {std::pair{-36.0, 2.0}, std::pair{-23.0, 12.0}, std::pair{-36.0, 2.0}}) {
        const auto part = Sine(1000, Db(level), seconds);
        for (int c = 0; c < 2; ++c) gated[c].insert(gated[c].end(), part[c].begin(), part[c].end());
    }
    EXPECT_NEAR(assetgen::MeasureLoudness(gated, 48000).integrated, -23.0, 0.1);
    EXPECT_EQ(assetgen::MeasureLoudness({std::vector<float>(48000, 0.0f)}, 48000).integrated, -70.0);
    // K-weighting: a 100 Hz tone reads quieter than 1 kHz, a 4 kHz tone louder.
    EXPECT_LT(assetgen::MeasureLoudness(Sine(100, Db(-20), 5), 48000).integrated, -20.5);
    EXPECT_GT(assetgen::MeasureLoudness(Sine(4000, Db(-20), 5), 48000).integrated, -17.0);
}

TEST(AssetLoudness, TruePeakFindsPeaksBetweenSamples) {
    // A quarter of the sample rate, 45 degrees off: every sample sits at 0.707 of the peak, so the
    // sample peak reads -3 dB and the true peak 0 dB.
    const auto x = Sine(12000, 1.0, 1, 3.14159265358979323846 / 4);
    float samplePeak = 0;
    for (float v : x[0]) samplePeak = std::max(samplePeak, std::abs(v));
    EXPECT_NEAR(20 * std::log10(samplePeak), -3.01, 0.05);
    EXPECT_NEAR(assetgen::MeasureLoudness(x, 48000).truePeak, 0.0, 0.3);
}

TEST(AssetLoudness, LowShareSplitsTheEnergyAt200Hz) {
    auto mix = [](double lowAmp, double highAmp) {
        auto low = Sine(80, lowAmp, 4), high = Sine(1000, highAmp, 4);
        for (int c = 0; c < 2; ++c)
            for (std::size_t i = 0; i < low[c].size(); ++i) low[c][i] += high[c][i];
        return low;
    };
    EXPECT_NEAR(assetgen::MeasureLoudness(mix(0.3, 0.3), 48000).lowShare, 0.5, 0.02);
    EXPECT_NEAR(assetgen::MeasureLoudness(mix(0.6, 0.2), 48000).lowShare, 0.9, 0.02);
    EXPECT_NEAR(assetgen::MeasureLoudness(mix(0.0, 0.2), 48000).lowShare, 0.0, 0.01);
}

TEST(AssetLoudness, TheGainStageBalancesABoomySpikyLoop) {
    // A loud bass drone with a sharp click: too much low energy, a peak far above the loudness.
    const int rate = 44100;
    std::vector<double> left(static_cast<std::size_t>(rate) * 4), right;
    for (std::size_t i = 0; i < left.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        left[i] =
            0.3 * std::sin(2 * 3.14159265358979323846 * 55 * t) + 0.1 * std::sin(2 * 3.14159265358979323846 * 660 * t);
    }
    left[50000] = 3.0;
    right = left;
    assetgen::BalanceLevels(left, right, rate, true, assetgen::LevelKind::Music);
    std::vector<float> l(left.begin(), left.end()), r(right.begin(), right.end());
    const assetgen::LoudnessReport m = assetgen::MeasureLoudness({l, r}, rate);
    EXPECT_NEAR(m.integrated, assetgen::kMusicLoudness, 0.2);
    EXPECT_LE(m.truePeak, assetgen::kTruePeakCeiling + 0.05);
    EXPECT_LE(m.lowShare, assetgen::kLowShareCeiling + 0.01);
    EXPECT_GE(m.lowShare, 0.3);  // cut, not removed
    // Still a loop: the end runs into the start without a step larger than the drone's own.
    EXPECT_LT(std::abs(l.back() - l.front()), 0.02f);
}

TEST(AssetSynth, ALoopWrapsItsTailRoundToTheStart) {
    ScratchDir dir;
    // One held note with a long release, in a one-second loop: the release sounds again at the
    // start, and the end runs into the beginning without a step.
    const assetgen::Audio a =
        assetgen::RenderScore(dir.Write("loop.mml",
                                        "tempo 60\nloop\n"
                                        "instrument s wave=triangle attack=0.01 sustain=1 release=0.6 volume=0.5\n"
                                        "s: q4 o4 a4\n"));
    ASSERT_EQ(a.left.size(), 44100u);
    float early = 0;
    for (std::size_t i = 0; i < 400; ++i) early = std::max(early, std::abs(a.left[i]));
    EXPECT_GT(early, 0.05f);  // the wrapped release, not silence
    EXPECT_LT(std::abs(a.left.back() - a.left.front()), 0.05f);
}

TEST(AssetSprites, GridsScaleUpWithAnOutlineAndPatchedFrames) {
    ScratchDir dir;
    const auto frames = assetgen::RenderSprites(dir.Write("s.txt",
                                                          "grid 4 3\nscale 2\ncanvas 10 8\noutline #000000\n"
                                                          "palette\n  r #ff0000\n  b #0000ff\nend\n"
                                                          "frame one\n....\n.rr.\n....\nend\n"
                                                          "frame two from one\n  patch 1 1\n  _b\n  end\nend\n"));
    ASSERT_EQ(frames.size(), 2u);
    const Image& one = frames.at("one");
    ASSERT_EQ(one.width(), 10);
    ASSERT_EQ(one.height(), 8);
    // The 8 x 6 grid picture stands centred on the bottom edge: x 1..8, y 2..7.
    const assetgen::Rgba red{255, 0, 0, 255}, black{0, 0, 0, 255}, blue{0, 0, 255, 255}, clear{};
    EXPECT_EQ(one.at(3, 4), red);    // cell (1, 1), scaled by 2
    EXPECT_EQ(one.at(6, 5), red);    // cell (2, 1)
    EXPECT_EQ(one.at(1, 4), black);  // outline left of it
    EXPECT_EQ(one.at(3, 2), black);  // outline above
    EXPECT_EQ(one.at(1, 2), clear);  // corners stay clear: the outline follows edges only
    EXPECT_EQ(one.at(0, 0), clear);
    EXPECT_EQ(frames.at("two").at(5, 4), blue);
    EXPECT_EQ(frames.at("two").at(3, 4), red);
}

}  // namespace
