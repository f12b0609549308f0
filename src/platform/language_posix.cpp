// The system's language on Linux and other POSIX systems: the locale variables.
#include "platform/language.h"

#ifndef _WIN32
#include <cstdlib>

namespace platform {

std::string SystemLanguage() {
    auto get = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr ? std::string(v) : std::string();
    };
    return LocaleLanguage({get("LANGUAGE"), get("LC_ALL"), get("LC_MESSAGES"), get("LANG")});
}

}  // namespace platform
#endif
