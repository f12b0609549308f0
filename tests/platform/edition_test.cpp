// Editions: the language the player's locale asks for, and how an edition's folder stands in for
// the base files of the same paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/text_table.h"
#include "platform/common/edition.h"
#include "platform/dxlib.h"
#include "platform/language.h"
#include "support/harness.h"

namespace {

namespace fs = std::filesystem;
using testsupport::KitHarness;
using testsupport::WriteFile;

TEST(Language, ChosenFromTheLocaleVariablesInTheirOrder) {
    struct Case {
        platform::LocaleVariables vars;  // LANGUAGE, LC_ALL, LC_MESSAGES, LANG
        const char* language;
        const char* edition;
    };
    const std::vector<std::string> available = {"ja", "en"};
    const Case cases[] = {
        {{"", "", "", ""}, "", "en"},               // nothing set
        {{"", "", "", "ja_JP.UTF-8"}, "ja", "ja"},  // LANG alone
        {{"", "", "", "en_GB.UTF-8"}, "en", "en"},
        {{"", "", "", "C"}, "", "en"},  // C and POSIX name no language
        {{"", "", "", "POSIX"}, "", "en"},
        {{"", "", "", "C.UTF-8"}, "", "en"},
        {{"", "", "", "de_DE.UTF-8"}, "de", "en"},                  // no German edition: English
        {{"", "", "ja_JP.UTF-8", "en_US.UTF-8"}, "ja", "ja"},       // LC_MESSAGES before LANG
        {{"", "en_US.UTF-8", "ja_JP.UTF-8", "ja_JP"}, "en", "en"},  // LC_ALL before both
        {{"", "ja_JP.eucJP", "", "en_US"}, "ja", "ja"},
        {{"ja", "C", "C", "C"}, "ja", "ja"},                // LANGUAGE first of all
        {{"en_US:ja", "ja_JP.UTF-8", "", ""}, "en", "en"},  // its first entry counts
        {{"ja_JP:en_US", "", "", "en_US.UTF-8"}, "ja", "ja"},
        {{"", "", "", "ja_JP@modifier"}, "ja", "ja"},
        {{"", "", "", "japanese"}, "", "en"},   // not a language code
        {{"", "", "", "../../etc"}, "", "en"},  // nor this
        {{"", "", "", "JA_JP"}, "", "en"},
    };
    for (const Case& c : cases) {
        const std::string where = c.vars.language + "|" + c.vars.lcAll + "|" + c.vars.lcMessages + "|" + c.vars.lang;
        EXPECT_EQ(platform::LocaleLanguage(c.vars), c.language) << where;
        EXPECT_EQ(platform::ChooseEdition(platform::LocaleLanguage(c.vars), available), c.edition) << where;
    }
    // A further edition is chosen for its own language once the pack has it.
    EXPECT_EQ(platform::ChooseEdition("de", {"ja", "de", "en"}), "de");
    EXPECT_EQ(platform::ChooseEdition("ja", {"ja"}), "ja");
}

TEST(Language, CodesAreShortLowerCaseWords) {
    for (const char* good : {"ja", "en", "fil"}) EXPECT_TRUE(platform::IsLanguageCode(good)) << good;
    for (const char* bad : {"", "j", "JA", "english", "e1", "..", "en/", "a b", "ja_JP"})
        EXPECT_FALSE(platform::IsLanguageCode(bad)) << bad;
}

// A data folder whose English edition has its own story file and picture but no sound.
class EditionOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories("lang/en/text");
        fs::create_directories("lang/en/pic");
        fs::create_directories("lang/xx");   // named like a language: an edition
        fs::create_directories("lang/Bad");  // not: never one
        WriteFile("lang/en/text/Opening.csv", "page zero,line one,line two\r\n");
        testsupport::WriteFakePng("lang/en/pic/city.png", 32, 16);
        WriteFile("lang/en/faces.txt", "# faces\nstory Kaushan Script\r\nlettering Kaushan Script\nstory  Klee One \n");
    }
    void TearDown() override { platform::SetEdition(platform::kBaseEdition); }
    KitHarness h;
};

TEST_F(EditionOverlay, TheEditionsFilesStandInForTheBaseFilesOfTheSamePaths) {
    EXPECT_EQ(platform::AvailableEditions(), (std::vector<std::string>{"ja", "en", "xx"}));

    platform::SetEdition("en");
    EXPECT_EQ(platform::Edition(), "en");
    EXPECT_EQ(platform::ResolveDataPath("text/Opening.csv"), "lang/en/text/Opening.csv");
    EXPECT_EQ(platform::ResolveDataPath("text/Ending.csv"), "text/Ending.csv") << "a file the edition lacks";
    EXPECT_EQ(platform::EditionFaces(), (std::vector<std::string>{"Kaushan Script", "Klee One"}));

    // Through the kit: the game's own path, the edition's bytes.
    TextTable table;
    table.Load("text/Opening.csv");
    EXPECT_EQ(table.Cell(0, 0), "page zero");
    EXPECT_EQ(table.Cell(0, 2), "line two");
    int w = 0, ht = 0;
    const int city = LoadGraph("pic/city.png", FALSE);
    ASSERT_NE(city, -1);
    GetGraphSize(city, &w, &ht);
    EXPECT_EQ(w, 32) << "the edition's picture, not the base one";
    EXPECT_NE(LoadSoundMem("sound/netoge4.ogg", 3, -1), -1) << "the base sound still plays";
    // The trace names the path the game gave.
    EXPECT_EQ(h.CallsOf("FileRead_open").at(0).rfind("FileRead_open(\"text/Opening.csv\"", 0), 0u);

    platform::SetEdition(platform::kBaseEdition);
    EXPECT_EQ(platform::ResolveDataPath("text/Opening.csv"), "text/Opening.csv");
    EXPECT_TRUE(platform::EditionFaces().empty());
    TextTable base;
    base.Load("text/Opening.csv");
    EXPECT_NE(base.Cell(0, 0), "page zero");
}

TEST_F(EditionOverlay, OnlyALanguageCodeNamesAFolder) {
    WriteFile("../escape.csv", "outside\r\n");
    for (const char* bad : {"..", "../..", "/", "en/../..", "EN", ""}) {
        platform::SetEdition(bad);
        EXPECT_EQ(platform::Edition(), platform::kBaseEdition) << bad;
        EXPECT_EQ(platform::ResolveDataPath("escape.csv"), "escape.csv") << bad;
    }
    platform::SetEdition("en");
    EXPECT_EQ(platform::ResolveDataPath("/etc/hostname"), "/etc/hostname") << "absolute paths are left alone";
    fs::remove("../escape.csv");
}

TEST_F(EditionOverlay, ABrokenFileOfTheEditionIsAFailedLoadNotTheBaseFile) {
    // The edition has the name: its file is what the path reaches, even when it is no picture.
    WriteFile("lang/en/pic/Titlelogo.png", "not a png");
    fs::create_directories("lang/en/pic/window0.png");
    platform::SetEdition("en");
    EXPECT_EQ(LoadGraph("pic/Titlelogo.png", FALSE), -1);
    EXPECT_EQ(LoadGraph("pic/window0.png", FALSE), -1);
    EXPECT_NE(LoadGraph("pic/window1.png", FALSE), -1);
    // An edition with no faces file draws with the common chain.
    fs::remove("lang/en/faces.txt");
    platform::SetEdition("en");
    EXPECT_TRUE(platform::EditionFaces().empty());
}

}  // namespace
