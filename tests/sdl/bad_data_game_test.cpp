// The whole game on the real backend with a data folder whose every picture and sound is broken
// (cut short, only claiming its format, empty, text): it still reaches the battle and the ending
// and comes back to the title.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include "app/winmain.h"
#include "ogg_writer.h"
#include "platform/backend.h"
#include "platform/common/media_probe.h"
#include "platform/recorder.h"
#include "sdl_test_support.h"
#include "support/fake_data.h"
#include "support/hostile_files.h"
#include "xvfb.h"

namespace sdltest {
namespace {
namespace fs = std::filesystem;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Notes from the call trace what the game loads and what each load gave.
struct LoadWatch {
    std::map<std::string, int> loads;
    int titles = 0, battles = 0, endings = 0;
    void See(std::string_view line) {
        for (const char* op : {" LoadGraph(\"", " LoadDivGraph(\"", " LoadSoundMem(\""}) {
            const auto at = line.find(op);
            if (at == std::string_view::npos) continue;
            const auto from = at + std::strlen(op);
            const std::string p(line.substr(from, line.find('"', from) - from));
            if (p == "pic/Titlelogo.png") ++titles;
            if (p == "pic/chara/BGA.png") ++battles;
            if (p == "pic/window1.png") ++endings;
            loads[p] = std::stoi(std::string(line.substr(line.rfind("-> ") + 3)));
        }
    }
};

struct GameRun {
    int status = 0;
    int passes = 0;
    int titles = 0, battles = 0, endings = 0;
    std::map<std::string, int> loads;
};

// The whole game in `dir` until it is back at the title for the second time (at most 8000 passes).
GameRun PlayWholeGame(const std::string& dir) {
    const fs::path previous = fs::current_path();
    fs::current_path(dir);
    platform::ResetSharedState();
    ResetGameState();
    LoadWatch watch;
    platform::Recorder recorder;
    recorder.KeepLines(false);
    recorder.SetListener([&watch](std::string_view line) { watch.See(line); });
    platform::SetRecorder(&recorder);
    auto owned = std::make_unique<platform::SdlBackend>();
    platform::SdlBackend* b = owned.get();
    platform::SetBackend(std::move(owned));
    b->SetFramePacing(false);
    // Decide every 30 passes: leaves the title, turns the pages, swings, turns the ending's pages.
    b->onPass = [&watch](platform::SdlBackend& s, int pass) {
        s.SetKey(KEY_INPUT_Z, pass % 30 == 0);
        if (watch.titles >= 2 || pass > 8000) s.RequestClose();
    };
    char noCommandLine[] = "";
    GameRun run;
    run.status = WinMain(nullptr, nullptr, noCommandLine, 1);
    run.passes = b->Pass();
    run.loads = watch.loads;
    run.battles = watch.battles;
    run.endings = watch.endings;
    run.titles = watch.titles;
    platform::SetRecorder(nullptr);
    platform::SetBackend(nullptr);
    platform::ResetSharedState();
    ResetGameState();
    fs::current_path(previous);
    return run;
}

TEST(BadDataGame, EveryAssetBrokenStillReachesTheBattleTheEndingAndTheTitle) {
    ASSERT_TRUE(StartXvfb()) << XvfbError();
    const std::string dir = testsupport::MakeTempDir("baddata");
    testsupport::MakeFakeDataDir(dir);
    ASSERT_TRUE(WriteToneOgg(dir + "/tone.ogg", 2.0));
    const std::string tone = ReadAll(dir + "/tone.ogg");
    fs::remove(dir + "/tone.ogg");
    const std::string png = ReadAll(dir + "/pic/city.png");
    ASSERT_GT(png.size(), 100u);
    // Each file gets one of the broken forms in turn.
    const std::string pngForms[] = {png.substr(0, png.size() / 2), std::string("\x89PNG\r\n\x1a\n", 8) + "not really",
                                    "", "a text file in place of a picture\r\n"};
    const std::string oggForms[] = {"", tone.substr(0, tone.size() / 2), "a text file in place of a sound\r\n",
                                    tone.substr(0, 60)};
    std::set<std::string> halfOggs;
    int np = 0, no = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        const std::string rel = fs::relative(e.path(), dir).string();
        if (e.path().extension() == ".png") {
            testsupport::WriteFile(e.path().string(), pngForms[np++ % 4]);
        } else if (e.path().extension() == ".ogg") {
            if (no % 4 == 1) halfOggs.insert(rel);
            testsupport::WriteFile(e.path().string(), oggForms[no++ % 4]);
        }
    }
    ASSERT_GT(np, 20);
    ASSERT_GT(no, 8);

    const GameRun run = PlayWholeGame(dir);
    std::error_code ec;
    fs::remove_all(dir, ec);
    const auto& loads = run.loads;
    const int status = run.status, passes = run.passes;
    const int battles = run.battles, endings = run.endings, titles = run.titles;

    EXPECT_EQ(status, 0);
    EXPECT_EQ(battles, 1);
    EXPECT_EQ(endings, 1);
    EXPECT_EQ(titles, 2) << "after " << passes << " passes";
    ASSERT_FALSE(loads.empty());
    for (const auto& [path, handle] : loads) {
        if (halfOggs.count(path) != 0) EXPECT_GE(handle, 0) << path << ": the first half of a sound plays";
        else EXPECT_EQ(handle, -1) << path;
    }
}

// Crafted files that pass every checksum: pictures declaring sizes no screen uses, sounds at 1 Hz
// or with too many channels or an absurd length, FIFOs, links to /dev/zero, 2 GB sparse files, in
// place of every picture, sound and story file. Each is a failed load and the game plays on.
TEST(BadDataGame, CraftedFilesAreFailedLoadsAndTheGamePlaysOn) {
    ASSERT_TRUE(StartXvfb()) << XvfbError();
    platform::ResetRefusalReports();
    const std::string dir = testsupport::MakeTempDir("hostile");
    testsupport::MakeFakeDataDir(dir);
    ASSERT_TRUE(WriteToneOgg(dir + "/tone.ogg", 2.0));
    const std::string tone = ReadAll(dir + "/tone.ogg");
    fs::remove(dir + "/tone.ogg");
    const std::string huge = dir + "/huge.png";
    testsupport::WriteHugePng(huge, 30000, 30000);
    std::vector<testsupport::HostileFile> pictures = testsupport::HostilePictures();
    pictures[0] = {"huge", [huge](const std::string& p) {
                       fs::remove(p);
                       fs::create_hard_link(huge, p);
                   }};
    std::vector<testsupport::HostileFile> sounds = testsupport::HostileSounds(tone);
    for (const auto& f : testsupport::HostileForAnyKind()) {
        pictures.push_back(f);
        sounds.push_back(f);
    }
    const auto texts = testsupport::HostileForAnyKind();
    std::vector<fs::path> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path() != huge) files.push_back(e.path());
    std::size_t np = 0, ns = 0, nt = 0;
    for (const fs::path& p : files) {
        if (p.extension() == ".png") pictures[np++ % pictures.size()].make(p.string());
        else if (p.extension() == ".ogg") sounds[ns++ % sounds.size()].make(p.string());
        else if (p.extension() == ".csv") texts[nt++ % texts.size()].make(p.string());
    }
    ASSERT_GT(np, 20u);
    ASSERT_GT(ns, 8u);

    const long peakBefore = testsupport::PeakResidentMb();
    testing::internal::CaptureStderr();
    const GameRun run = PlayWholeGame(dir);
    const std::string told = testing::internal::GetCapturedStderr();
    std::error_code ec;
    fs::remove_all(dir, ec);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.battles, 1);
    EXPECT_EQ(run.endings, 1);
    EXPECT_EQ(run.titles, 2) << "after " << run.passes << " passes";
    EXPECT_LT(testsupport::PeakResidentMb() - peakBefore, 300);
    ASSERT_FALSE(run.loads.empty());
    for (const auto& [path, handle] : run.loads) {
        EXPECT_EQ(handle, -1) << path;
        EXPECT_NE(told.find("laneguard: " + path + ": not loaded ("), std::string::npos) << path << " was not told";
    }
}

}  // namespace
}  // namespace sdltest
