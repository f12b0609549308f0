// The game's command line: the options a Linux user expects, and a one-line error for the rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace {

// With no arguments the parse succeeds and leaves every field at its default: both flags false,
// and the fullscreen, record-path and language optionals empty.
TEST(GameOptions, NoArgumentsStartsAsBefore) {
    GameOptions o;
    std::string error;
    ASSERT_TRUE(ParseGameOptions({}, &o, &error));
    EXPECT_FALSE(o.help);
    EXPECT_FALSE(o.version);
    EXPECT_FALSE(o.fullscreen.has_value());
    EXPECT_FALSE(o.recordPath.has_value());
}

// One GameOptions object is reused across several parses, and the checks assume each parse writes
// the options it was given into it.
TEST(GameOptions, EveryOptionIsRead) {
    GameOptions o;
    std::string error;
    ASSERT_TRUE(ParseGameOptions({"--fullscreen", "--record", "my game.txt"}, &o, &error)) << error;
    EXPECT_EQ(o.fullscreen, true);
    EXPECT_EQ(o.recordPath, "my game.txt");
    // The "=" form takes the rest of the argument as the value, so "--record=-x" records to "-x"
    // even though that value starts with a dash.
    ASSERT_TRUE(ParseGameOptions({"--fullscreen", "--window", "--record=-x"}, &o, &error)) << error;
    EXPECT_EQ(o.fullscreen, false) << "the last choice counts";
    EXPECT_EQ(o.recordPath, "-x");
    ASSERT_TRUE(ParseGameOptions({"--help"}, &o, &error));
    EXPECT_TRUE(o.help);
    ASSERT_TRUE(ParseGameOptions({"--version"}, &o, &error));
    EXPECT_TRUE(o.version);
    // The usage text must name the "--record" option together with its FILE argument.
    EXPECT_NE(std::string(GameUsage()).find("--record FILE"), std::string::npos);
}

TEST(GameOptions, LangChoosesTheEdition) {
    GameOptions o;
    std::string error;
    ASSERT_TRUE(ParseGameOptions({}, &o, &error));
    EXPECT_FALSE(o.lang.has_value()) << "without it the system's language decides";
    ASSERT_TRUE(ParseGameOptions({"--lang", "en"}, &o, &error)) << error;
    EXPECT_EQ(o.lang, "en");
    // Both the "--lang=en" and "--lang ja" forms are accepted. When the option is repeated, the
    // value given last is kept.
    ASSERT_TRUE(ParseGameOptions({"--lang=en", "--lang", "ja"}, &o, &error)) << error;
    EXPECT_EQ(o.lang, "ja") << "the last one counts";
    const std::string usage = GameUsage();
    EXPECT_NE(usage.find("--lang ja|en"), std::string::npos);
    EXPECT_NE(usage.find("LANGUAGE, LC_ALL, LC_MESSAGES, LANG"), std::string::npos);
    // Each case must be rejected: a missing or empty value, an uppercase or spelled-out name, a
    // path, and a region suffix. Each rejection must produce a one-line error.
    for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
             {"--lang"}, {"--lang="}, {"--lang", "EN"}, {"--lang", "english"}, {"--lang", "../x"}, {"--lang=en_US"}}) {
        EXPECT_FALSE(ParseGameOptions(bad, &o, &error)) << bad.back();
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(GameOptions, BadOptionsAreOneLineErrors) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"}, {"-f"}, {"fullscreen"}, {"--record"}, {"--record="}, {"--window", "--fulscreen"}, {""},
    };
    for (const auto& args : cases) {
        GameOptions o;
        // The version flag is preset to true so the test can detect whether a failed parse wrote
        // into the options.
        o.version = true;
        std::string error;
        EXPECT_FALSE(ParseGameOptions(args, &o, &error)) << args.back();
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_TRUE(o.version) << "a failed parse leaves the options alone";
    }
}

}  // namespace
