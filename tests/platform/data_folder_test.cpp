// Finding the data folder from the executable's folder, and moving into it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/data_folder.h"
#include "support/fake_data.h"

namespace {

namespace fs = std::filesystem;
using platform::EnterDataFolder;
using platform::FindDataFolder;

// Makes every listed folder under dir; the default four make a complete pack, and a shorter list
// makes one that FindDataFolder must skip.
void MakePack(const fs::path& dir, std::vector<std::string> folders = {"pic", "sound", "music", "text"}) {
    for (const auto& f : folders) fs::create_directories(dir / f);
}

// Tried in this order, relative to the executable's folder: from root/bin the first reaches
// root/share/laneguard and the second root/bin/data, so an installed pack wins when both exist.
const std::vector<std::string> kCandidates = {"../share/laneguard", "data"};

TEST(DataFolder, TheInstalledPackComesFirstThenTheBuildTree) {
    struct Case {
        const char* what;
        std::vector<std::string> packs;  // folders under the root made into packs
        std::string partial;             // a folder with a pack that lacks music/
        std::string expected;            // relative to the root; "" = none
    };
    const Case cases[] = {
        {"installed", {"share/laneguard"}, "", "share/laneguard"},
        {"build tree", {"bin/data"}, "", "bin/data"},
        {"both", {"share/laneguard", "bin/data"}, "", "share/laneguard"},
        {"neither", {}, "", ""},
        {"an incomplete pack does not count", {"bin/data"}, "share/laneguard", "bin/data"},
        {"only an incomplete pack", {}, "bin/data", ""},
    };
    for (const Case& c : cases) {
        // A fresh root for each case, removed at its end, so one case's packs never reach the
        // next.
        const fs::path root = testsupport::MakeTempDir("datafolder");
        fs::create_directories(root / "bin");
        for (const auto& p : c.packs) MakePack(root / p);
        // Only pic, sound and text: without music/ the folder must not be found.
        if (!c.partial.empty()) MakePack(root / c.partial, {"pic", "sound", "text"});
        const fs::path found = FindDataFolder(root / "bin", kCandidates);
        // The candidate joined to root/bin is normalized, so root/bin/../share/laneguard is
        // expected as root/share/laneguard; an empty path means nothing was found.
        EXPECT_EQ(found, c.expected.empty() ? fs::path{} : (root / c.expected).lexically_normal()) << c.what;
        // SDL gives the folder with a trailing slash.
        EXPECT_EQ(FindDataFolder((root / "bin").string() + "/", kCandidates), found) << c.what;
        fs::remove_all(root);
    }
    EXPECT_EQ(FindDataFolder(fs::path{}, kCandidates), fs::path{}) << "no executable folder known";
}

TEST(DataFolder, EnteringMovesOnlyWhenThereIsAPack) {
    const fs::path before = fs::current_path();
    const fs::path root = testsupport::MakeTempDir("datafolder");
    const fs::path elsewhere = root / "home";
    fs::create_directories(elsewhere);
    fs::create_directories(root / "bin");

    // Starting from an unrelated folder shows whether EnterDataFolder moved at all.
    fs::current_path(elsewhere);
    EXPECT_EQ(EnterDataFolder(root / "bin", kCandidates), fs::path{});
    // current_path reports the resolved folder, so the expected one is canonicalized too.
    EXPECT_EQ(fs::current_path(), fs::canonical(elsewhere)) << "no pack: stays";

    MakePack(root / "share/laneguard");
    const fs::path entered = EnterDataFolder(root / "bin", kCandidates);
    EXPECT_EQ(entered, (root / "share/laneguard").lexically_normal());
    EXPECT_EQ(fs::current_path(), fs::canonical(root / "share/laneguard"));
    EXPECT_TRUE(fs::exists("pic")) << "relative paths now reach the pack";

    // Back to the starting folder before the root it sits in is deleted.
    fs::current_path(before);
    fs::remove_all(root);
}

}  // namespace
