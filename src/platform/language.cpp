/*
 * Derives a language code from locale names and picks an edition from it: LocaleLanguage takes the
 * first set locale variable, LanguageOfLocale keeps its language part, and ChooseEdition checks
 * that code against the editions available.
 */
#include "platform/language.h"

#include <algorithm>

#include "platform/common/edition.h"

namespace platform {

bool IsLanguageCode(const std::string& text) {
    return (text.size() == 2 || text.size() == 3) &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string LanguageOfLocale(const std::string& locale) {
    // language[_territory][.codeset][@modifier]
    const std::string code = locale.substr(0, locale.find_first_of("_.@-"));
    return IsLanguageCode(code) ? code : std::string();
}

std::string LocaleLanguage(const LocaleVariables& vars) {
    for (const std::string* v : {&vars.language, &vars.lcAll, &vars.lcMessages, &vars.lang}) {
        if (v->empty()) continue;
        // Only LANGUAGE is a colon list, so "fr:en" gives "fr". A set variable that names no
        // language, such as "C", returns empty without trying the next one.
        return LanguageOfLocale(v == &vars.language ? v->substr(0, v->find(':')) : *v);
    }
    return {};
}

std::string ChooseEdition(const std::string& systemLanguage, const std::vector<std::string>& available) {
    if (systemLanguage == kBaseEdition) return kBaseEdition;
    if (IsLanguageCode(systemLanguage) &&
        std::find(available.begin(), available.end(), systemLanguage) != available.end())
        return systemLanguage;
    return "en";
}

}  // namespace platform
