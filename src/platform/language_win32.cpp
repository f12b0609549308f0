// The system's language on Windows: the user's UI language, as its ISO 639 code.
#include "platform/language.h"

#ifdef _WIN32
#include <windows.h>

namespace platform {

std::string SystemLanguage() {
    char code[9] = {};
    const LCID locale = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
    if (GetLocaleInfoA(locale, LOCALE_SISO639LANGNAME, code, sizeof code) <= 0) return {};
    return LanguageOfLocale(code);
}

}  // namespace platform
#endif
