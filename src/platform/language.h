// Which edition the player gets: from the language the system is set to, or the one asked for.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The locale variables, as the environment holds them (empty when unset).
struct LocaleVariables {
    std::string language;    // LANGUAGE: a colon-separated list of preferences
    std::string lcAll;       // LC_ALL
    std::string lcMessages;  // LC_MESSAGES
    std::string lang;        // LANG
};

// A language code: two or three lower-case ASCII letters ("ja", "en", "fil").
bool IsLanguageCode(const std::string& text);

// The language a locale name asks for ("ja_JP.UTF-8" -> "ja", "en" -> "en"); empty for C,
// POSIX and anything that names no language.
std::string LanguageOfLocale(const std::string& locale);

// The language the locale variables ask for: the first of LANGUAGE (its first entry), LC_ALL,
// LC_MESSAGES and LANG that is not empty.
std::string LocaleLanguage(const LocaleVariables& vars);

// The edition for the system's language among those available: the base (Japanese) edition
// for "ja", the edition of that language when there is one, else English.
std::string ChooseEdition(const std::string& systemLanguage, const std::vector<std::string>& available);

// The language the player's system is set to (on Linux from the locale variables, on Windows
// the user's UI language); empty when it names none.
std::string SystemLanguage();

}  // namespace platform
