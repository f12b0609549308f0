#include "app/options.h"

#include "platform/language.h"

const char* GameUsage() {
    return "Usage: laneguard [OPTION]...\n"
           "Guard three lanes against the monsters walking in from the right.\n"
           "\n"
           "  --fullscreen     start in full screen\n"
           "  --window         start in a window (the default)\n"
           "  --lang ja|en     play in Japanese or English; without it, the language the system\n"
           "                   is set to (LANGUAGE, LC_ALL, LC_MESSAGES, LANG): Japanese for ja,\n"
           "                   English for anything else\n"
           "  --record FILE    write the game as an input script that laneguard-demo replays\n"
           "  --help           show this help and exit\n"
           "  --version        show the version and exit\n"
           "\n"
           "Keys: arrows up and down move the hero, Z or Space turns a page or swings the sword;\n"
           "Alt+Enter or F11 switches to full screen and back.\n";
}

bool ParseGameOptions(const std::vector<std::string>& args, GameOptions* options, std::string* error) {
    GameOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--window") {
            o.fullscreen = false;
        } else if (a == "--lang" || a.rfind("--lang=", 0) == 0) {
            if (a == "--lang" && i + 1 >= args.size()) {
                *error = "option '--lang' needs a language (ja or en)";
                return false;
            }
            const std::string code = a == "--lang" ? args[++i] : a.substr(7);
            if (!platform::IsLanguageCode(code)) {
                *error = "option '--lang': '" + code + "' is not a language (ja or en)";
                return false;
            }
            o.lang = code;
        } else if (a == "--record" || a.rfind("--record=", 0) == 0) {
            std::string path;
            if (a == "--record") {
                if (i + 1 >= args.size()) {
                    *error = "option '--record' needs a file name";
                    return false;
                }
                path = args[++i];
            } else {
                path = a.substr(9);
            }
            if (path.empty()) {
                *error = "option '--record' needs a file name";
                return false;
            }
            o.recordPath = path;
        } else {
            *error = "unknown option '" + a + "' (try --help)";
            return false;
        }
    }
    *options = std::move(o);
    return true;
}
