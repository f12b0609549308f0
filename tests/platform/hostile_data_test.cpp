// A data folder with crafted files: each one passes the format checks or is no regular file at
// all, and each one is a failed load, told once on standard error, with memory to spare; the whole
// game plays through such a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "platform/common/media_probe.h"
#include "platform/dxlib.h"
#include "support/harness.h"
#include "support/hostile_files.h"

namespace {

namespace fs = std::filesystem;
using testsupport::KitHarness;

// A file that cannot be opened leaves the stream failed, so this returns an empty vector.
std::vector<unsigned char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::string Text(const std::string& path) {
    const auto b = Bytes(path);
    return {b.begin(), b.end()};
}

// Only text ending in '\n' counts as a line, so any text after the last newline is dropped.
std::vector<std::string> StderrLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl - start));
    return lines;
}

TEST(HostileData, EveryCraftedFileIsAFailedLoadToldOnce) {
    KitHarness h;
    platform::SetRecorder(nullptr);
    // Refusals are reported only once per path. Clearing the record makes each crafted path's
    // first failure print here.
    platform::ResetRefusalReports();
    testsupport::WriteFakeOgg("base.ogg", 2.0);
    // This valid 2-second Ogg is the template that HostileSounds edits into its crafted forms.
    const std::string ogg = Text("base.ogg");

    struct Case {
        std::string name;
        std::string path;
        std::function<void(const std::string&)> make;
    };
    std::vector<Case> cases;
    // The running n gives every case its own file name, so one case's report cannot hide
    // another's.
    int n = 0;
    // Forms that are bad as any kind of file are tried under all three extensions.
    for (const auto& f : testsupport::HostileForAnyKind()) {
        cases.push_back({f.name + " as a picture", "pic/crafted" + std::to_string(n++) + ".png", f.make});
        cases.push_back({f.name + " as a sound", "sound/crafted" + std::to_string(n++) + ".ogg", f.make});
        cases.push_back({f.name + " as a story file", "text/crafted" + std::to_string(n++) + ".csv", f.make});
    }
    for (const auto& f : testsupport::HostilePictures())
        cases.push_back({f.name, "pic/crafted" + std::to_string(n++) + ".png", f.make});
    for (const auto& f : testsupport::HostileSounds(ogg))
        cases.push_back({f.name, "sound/crafted" + std::to_string(n++) + ".ogg", f.make});

    // Peak memory is sampled before the loop, so the final check measures only what these loads
    // add.
    const long peakBefore = testsupport::PeakResidentMb();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(c.path);
        const std::string ext = fs::path(c.path).extension().string();
        // The first attempt must print exactly one line. The second must print nothing, because
        // the path was already reported.
        for (int attempt = 0; attempt < 2; ++attempt) {
            testing::internal::CaptureStderr();
            if (ext == ".png") {
                EXPECT_EQ(LoadGraph(c.path.c_str()), -1);
                // The cells start at 7, so the check below proves LoadDivGraph overwrote every
                // cell with -1.
                int cells[4] = {7, 7, 7, 7};
                EXPECT_EQ(LoadDivGraph(c.path.c_str(), 4, 2, 2, 1, 1, cells), -1);
                for (int cell : cells) EXPECT_EQ(cell, -1);
            } else if (ext == ".ogg") {
                EXPECT_EQ(LoadSoundMem(c.path.c_str()), -1);
            } else {
                // Story files go through FileRead_open.
                EXPECT_EQ(FileRead_open(c.path.c_str(), FALSE), -1);
            }
            const auto lines = StderrLines(testing::internal::GetCapturedStderr());
            if (attempt == 0) {
                ASSERT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
                // Calling rfind with position 0 returns 0 only if the line begins with the prefix.
                EXPECT_EQ(lines[0].rfind("laneguard: " + c.path + ": not loaded (", 0), 0u) << lines[0];
            } else {
                EXPECT_TRUE(lines.empty()) << "told again: " << testing::PrintToString(lines);
            }
        }
        std::error_code ec;
        // Some crafted forms are not regular files, so remove_all is used. The error_code keeps a
        // failed removal from throwing.
        fs::remove_all(c.path, ec);
    }
    // Reading a 2 GB file or decoding 30000 x 30000 pixels would take gigabytes.
    EXPECT_LT(testsupport::PeakResidentMb() - peakBefore, 200);
}

// The PNG cases show each side may reach 8192, with the area capped at 4096 x 4096 = 16777216
// pixels. So 8192 x 2048 passes exactly, while 4097 x 4096 = 16781312 and 8192 x 2049 are refused.
TEST(HostileData, TheChecksDrawTheLineAtTheStatedLimits) {
    KitHarness h;
    platform::SetRecorder(nullptr);
    struct PngCase {
        int w, h;
        bool ok;
    };
    const PngCase pngs[] = {{8192, 1, true},     {8193, 1, false},   {1, 8193, false},    {4096, 4096, true},
                            {4097, 4096, false}, {8192, 2048, true}, {8192, 2049, false}, {1, 1, true}};
    for (const PngCase& c : pngs) {
        testsupport::WriteDeclaringPng("p.png", c.w, c.h);
        const auto b = Bytes("p.png");
        platform::PngInfo info;
        // The info struct is filled only when the check passes, so its size is compared only for
        // the ok cases.
        EXPECT_EQ(platform::CheckPng(b.data(), b.size(), &info, nullptr), c.ok) << c.w << " x " << c.h;
        if (c.ok) {
            EXPECT_EQ(std::make_pair(info.width, info.height), std::make_pair(c.w, c.h));
        }
    }
    testsupport::WriteFakeOgg("base.ogg", 2.0);
    const std::string ogg = Text("base.ogg");
    struct OggCase {
        unsigned rate;
        int channels;
        bool ok;
    };
    // Sample rates from 8000 to 192000 Hz and 1 to 8 channels pass; anything just outside either
    // range, or zero, is refused.
    const OggCase oggs[] = {{8000, 1, true},   {7999, 1, false},  {192000, 8, true}, {192001, 2, false},
                            {44100, 9, false}, {44100, 0, false}, {0, 2, false}};
    for (const OggCase& c : oggs) {
        const std::string patched = testsupport::WithVorbisHeader(ogg, c.rate, c.channels);
        const auto* d = reinterpret_cast<const unsigned char*>(patched.data());
        platform::OggInfo info;
        std::string why;
        EXPECT_EQ(platform::CheckOggVorbis(d, patched.size(), &info, &why), c.ok) << c.rate << " Hz, " << c.channels;
        // The reason string is empty exactly when the file is accepted.
        EXPECT_EQ(why.empty(), c.ok) << why;
        if (c.ok) {
            EXPECT_EQ(info.sampleRate, static_cast<int>(c.rate));
        }
    }
    // A stated length of 20 minutes is played; a little more is refused.
    for (const auto& [seconds, ok] : {std::pair{1200.0, true}, std::pair{1201.0, false}}) {
        testsupport::WriteFakeOgg("long.ogg", seconds);
        const auto b = Bytes("long.ogg");
        // Both out-pointers may be null when only the verdict is wanted.
        EXPECT_EQ(platform::CheckOggVorbis(b.data(), b.size(), nullptr, nullptr), ok) << seconds;
    }
}

TEST(HostileData, TheWholeGamePlaysThroughAFolderOfCraftedFiles) {
    KitHarness h;
    platform::ResetRefusalReports();
    testsupport::WriteFakeOgg("base.ogg", 2.0);
    const std::string ogg = Text("base.ogg");
    fs::remove("base.ogg");
    // Each picture, sound and story file becomes one of the crafted forms in turn. The huge
    // picture is made once and linked, as a copy would only cost disk.
    testsupport::WriteHugePng("huge.png", 30000, 30000);
    // The picture forms are the generic ones plus two more: a hard link to the real 30000 x 30000
    // PNG, and a small file that only claims that size.
    std::vector<testsupport::HostileFile> pictures = testsupport::HostileForAnyKind();
    pictures.push_back({"huge", [](const std::string& p) {
                            // The old file is removed first because create_hard_link fails when
                            // the target path already exists.
                            fs::remove(p);
                            fs::create_hard_link("huge.png", p);
                        }});
    pictures.push_back({"declaring", [](const std::string& p) { testsupport::WriteDeclaringPng(p, 30000, 30000); }});
    std::vector<testsupport::HostileFile> sounds = testsupport::HostileForAnyKind();
    for (auto& s : testsupport::HostileSounds(ogg)) sounds.push_back(s);
    const auto texts = testsupport::HostileForAnyKind();
    std::size_t np = 0, ns = 0, nt = 0;
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(h.dataDir()))
        if (e.is_regular_file() && e.path().filename() != "huge.png") files.push_back(e.path());
    for (const fs::path& p : files) {
        const std::string ext = p.extension().string();
        // Forms are handed out round robin. The n-th file of a kind gets form n modulo the number
        // of forms, and the counters end up equal to the file counts.
        if (ext == ".png") pictures[np++ % pictures.size()].make(p.string());
        else if (ext == ".ogg") sounds[ns++ % sounds.size()].make(p.string());
        else if (ext == ".csv") texts[nt++ % texts.size()].make(p.string());
    }
    ASSERT_GT(np, 20u);
    ASSERT_GT(ns, 8u);
    ASSERT_GE(nt, 2u);

    const long peakBefore = testsupport::PeakResidentMb();
    testing::internal::CaptureStderr();
    // Decide every 30 passes: through the title, the story, the battle and the ending.
    const int status =
        h.RunGame(6000, [](platform::HeadlessBackend& b, int pass) { b.SetKey(KEY_INPUT_Z, pass % 30 == 0); });
    const auto told = StderrLines(testing::internal::GetCapturedStderr());
    EXPECT_EQ(status, 0);
    // A status of 0 and a pass count of 6001 show the game ran all 6000 passes without quitting
    // early.
    EXPECT_EQ(h.backend().Pass(), 6001);
    // Generous for the sanitizer build, which keeps freed memory; a file decoded regardless of its
    // declared size costs gigabytes.
    EXPECT_LT(testsupport::PeakResidentMb() - peakBefore, 1000);

    const auto images = h.CallsOf("LoadGraph");
    const auto divImages = h.CallsOf("LoadDivGraph");
    const auto sounds_ = h.CallsOf("LoadSoundMem");
    const auto stories = h.CallsOf("FileRead_open");
    EXPECT_GT(images.size(), 20u);
    EXPECT_GT(sounds_.size(), 8u);
    EXPECT_GE(stories.size(), 2u);
    int battles = 0;
    for (const auto* calls : {&images, &divImages, &sounds_, &stories})
        for (const std::string& line : *calls) {
            // Every data file was replaced, so every load the game made must have failed.
            EXPECT_TRUE(line.ends_with("-> -1")) << line;
            // BGA.png is the battle background, loaded when the battle initializes, so seeing it
            // proves the run got that far.
            if (line.find("BGA.png") != std::string::npos) ++battles;
        }
    EXPECT_GE(battles, 1) << "the battle was reached";
    // One line for each crafted file the game asked for, however often it asked.
    std::set<std::string> distinct(told.begin(), told.end());
    // A set the same size as the list means no report line was printed twice.
    EXPECT_EQ(distinct.size(), told.size());
    for (const std::string& line : told) EXPECT_EQ(line.rfind("laneguard: ", 0), 0u) << line;
    EXPECT_GE(told.size(), 20u);
}

}  // namespace
