// Soak: many whole games of seeded random input through the demo tool's run. Handles stay
// bounded from one game to the next, and the sanitizer build finds nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "demo_run.h"
#include "platform/dxlib.h"
#include "platform/headless/headless_backend.h"
#include "support/fake_data.h"

namespace {

namespace fs = std::filesystem;
using demo::Event;
using demo::EventKind;

// Random taps and holds of the game's four keys (and one key the game ignores), roughly one
// event every eight passes, holds of 1 to 40 passes, sorted by pass as a script must be.
std::vector<Event> RandomInput(unsigned seed, int passes) {
    std::mt19937 rng(seed);
    const int keys[] = {KEY_INPUT_UP, KEY_INPUT_DOWN, KEY_INPUT_Z, KEY_INPUT_SPACE, KEY_INPUT_X};
    std::uniform_int_distribution<int> key(0, 4), gap(1, 15), hold(1, 40), kind(0, 2);
    std::vector<Event> events;
    for (int pass = gap(rng); pass < passes; pass += gap(rng)) {
        const int k = keys[key(rng)];
        if (kind(rng) == 0) {
            events.push_back({pass, EventKind::Down, k});
            events.push_back({pass + hold(rng), EventKind::Up, k});
        } else {
            events.push_back({pass, EventKind::Tap, k});
        }
    }
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.pass < b.pass; });
    return events;
}

TEST(Soak, TwentyGamesOfRandomInputKeepHandlesBounded) {
    constexpr int kGames = 20;
    // A game with steady random input takes some 3,300 passes (the battle alone at least 2,803);
    // far more than 20 games' worth is scripted, and the run is closed once 20 are over.
    constexpr int kScriptPasses = 200000;

    const std::string dir = testsupport::MakeTempDir("soak");
    testsupport::MakeFakeDataDir(dir);
    demo::Options options;
    options.dataDir = dir;
    options.seed = 777;

    std::vector<int> titleStarts;
    std::vector<int> endingKinds;
    struct Counts {
        std::size_t images, sounds;
    };
    std::vector<Counts> atTitleStart;
    Counts most{0, 0};

    demo::Hooks hooks;
    hooks.onTraceLine = [&](std::string_view line) {
        const auto call = line.substr(line.find(' ') + 1);
        if (call.rfind("FileRead_open(\"text/Opening.csv\"", 0) == 0)
            titleStarts.push_back(std::stoi(std::string(line.substr(0, line.find(' ')))));
        if (call.rfind("LoadSoundMem(\"music/netoge", 0) == 0)
            endingKinds.push_back(call[26] == '8' ? -1 : call[26] - '5');
    };
    hooks.onPass = [&](platform::HeadlessBackend& b, int pass) {
        // What the previous pass left loaded.
        const Counts now{platform::ActiveKit().LiveImages(), platform::ActiveKit().LiveSounds()};
        most.images = std::max(most.images, now.images);
        most.sounds = std::max(most.sounds, now.sounds);
        if (!titleStarts.empty() && titleStarts.back() == pass - 1) atTitleStart.push_back(now);
        if (static_cast<int>(titleStarts.size()) > kGames) b.RequestClose();
    };
    const int status = demo::Run(options, RandomInput(4242, kScriptPasses), hooks);
    std::error_code ec;
    fs::remove_all(dir, ec);

    EXPECT_EQ(status, 0);
    if (!titleStarts.empty()) RecordProperty("passes", titleStarts.back());
    for (int kind = -1; kind <= 2; ++kind)
        RecordProperty("ending" + std::to_string(kind),
                       static_cast<int>(std::count(endingKinds.begin(), endingKinds.end(), kind)));
    ASSERT_EQ(static_cast<int>(titleStarts.size()), kGames + 1) << "the games did not all come round";
    ASSERT_EQ(atTitleStart.size(), titleStarts.size());
    EXPECT_GE(static_cast<int>(endingKinds.size()), kGames);

    // What the rules keep, whichever game it is. After a title has started: the party images of
    // the previous LoadPartyImages (9 kind images + 15 balloons, copied into the party by the
    // shuffle), those of the title's own LoadPartyImages, the title's four pictures, and its three
    // pieces of music; the ending before it released everything else.
    for (std::size_t g = 0; g < atTitleStart.size(); ++g) {
        EXPECT_EQ(atTitleStart[g].images, 2u * (9u + 15u) + 4u) << "game " << g;
        EXPECT_EQ(atTitleStart[g].sounds, 3u) << "game " << g;
    }
    // The most ever loaded: the battle adds the hero (4), the monsters (3) and its background,
    // releasing the background when it ends; an ending adds the city, its window and a picture:
    // 52 + 8 - 1 + 3. Sounds: never more than the title's three pieces or the battle's music and
    // two effects.
    EXPECT_LE(most.images, 62u);
    EXPECT_EQ(most.sounds, 3u);
}

}  // namespace
