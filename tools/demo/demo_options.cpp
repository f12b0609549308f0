/*
 * Turns the demo's arguments into an Options record. Each argument is matched against the known
 * names, its value taken after '=' or from the next argument, checked and stored; the caller's
 * record changes only when every argument is good. A repeated scalar option overwrites the earlier
 * one, while each --shot adds another screenshot.
 */
#include "demo_options.h"

#include <charconv>
#include <climits>
#include <string_view>

#include "platform/language.h"

namespace demo {
namespace {

// A whole decimal number within [lo, hi], nothing else (no sign, no spaces, no suffix).
template <typename T>
bool ParseNumber(std::string_view text, T lo, T hi, T* out) {
    // Rejecting a non-digit first byte refuses '-', '+' and leading blanks before from_chars sees
    // them.
    if (text.empty() || text.front() < '0' || text.front() > '9') return false;
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A value too large for T fails with result_out_of_range; a trailing byte, as in "12x", leaves
    // end short of the text.
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    // *out is written only for a number inside the range.
    if (value < lo || value > hi) return false;
    *out = value;
    return true;
}

}  // namespace

const char* UsageText() {
    return "usage: laneguard-demo [options]\n"
           "  --data DIR          data folder holding pic/, sound/, music/, text/\n"
           "  --input FILE        input script (\"<pass> down|up|tap <KEY>\", \"<pass> close\")\n"
           "  --frames N          the window closes after pass N has drawn\n"
           "  --seed N            seed of GetRand (default: the script's seed line, or 1)\n"
           "  --rand-const V      every GetRand(n) returns min(V, n)\n"
           "  --trace FILE        write the call trace to FILE ('-': standard output)\n"
           "  --lang ja|en        the edition: Japanese (default) or English\n"
           "  --video none|sdl    headless (default) or the real backend\n"
           "  --shot N:FILE       with --video sdl: save what pass N drew as a PNG (repeatable)\n"
           "  --fast              with --video sdl: no frame pacing\n"
           "  --stats             print passes run, wall time and time per pass at exit\n";
}

bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* error) {
    // Working on a copy keeps *options untouched when any argument fails.
    Options o;
    // Returns false, so each branch can return fail(...) directly.
    auto fail = [&](const std::string& message) {
        *error = message;
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Only a "--" name can carry "=value"; "-h=1" stays whole and is reported as an unknown
        // option.
        if (name.rfind("--", 0) == 0) {
            const auto eq = name.find('=');
            if (eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
            }
        }
        // A flag given "=value" is an error instead of being ignored.
        auto flag = [&](bool* target) {
            if (inlineValue) return fail("option '" + name + "' takes no value");
            *target = true;
            return true;
        };
        // The option's value: after '=' or the next argument.
        std::string value;
        auto takeValue = [&]() {
            if (inlineValue) {
                value = *inlineValue;
                return true;
            }
            // The next argument is taken whatever it looks like, so "--data --fast" makes "--fast"
            // the folder.
            if (i + 1 >= args.size()) return fail("option '" + name + "' needs a value");
            value = args[++i];
            return true;
        };
        auto badValue = [&](const std::string& expected) {
            return fail("bad value '" + value + "' for option '" + name + "': expected " + expected);
        };

        if (name == "--help" || name == "-h") {
            if (!flag(&o.help)) return false;
        } else if (name == "--fast") {
            if (!flag(&o.fast)) return false;
        } else if (name == "--stats") {
            if (!flag(&o.stats)) return false;
        } else if (name == "--data") {
            if (!takeValue()) return false;
            if (value.empty()) return badValue("a folder");
            o.dataDir = value;
        } else if (name == "--input") {
            if (!takeValue()) return false;
            if (value.empty()) return badValue("a file");
            o.inputPath = value;
        } else if (name == "--trace") {
            if (!takeValue()) return false;
            if (value.empty()) return badValue("a file or '-'");
            o.tracePath = value;
        } else if (name == "--frames") {
            if (!takeValue()) return false;
            int n = 0;
            // N + 1 is the pass that closes, so it must fit too.
            if (!ParseNumber(value, 0, INT_MAX - 1, &n)) return badValue("a whole number of passes");
            o.frames = n;
        } else if (name == "--seed") {
            if (!takeValue()) return false;
            unsigned long long n = 0;
            // The seed may be any unsigned long long.
            if (!ParseNumber(value, 0ULL, ULLONG_MAX, &n)) return badValue("a whole number");
            o.seed = n;
            // Set even when the value equals the default 1, so a script's seed line cannot
            // override it.
            o.seedGiven = true;
        } else if (name == "--rand-const") {
            if (!takeValue()) return false;
            int n = 0;
            if (!ParseNumber(value, 0, INT_MAX, &n)) return badValue("a whole number");
            o.randConst = n;
        } else if (name == "--lang") {
            if (!takeValue()) return false;
            if (!platform::IsLanguageCode(value)) return badValue("a language (ja or en)");
            o.lang = value;
        } else if (name == "--video") {
            if (!takeValue()) return false;
            if (value == "none") o.video = Video::None;
            else if (value == "sdl") o.video = Video::Sdl;
            else return badValue("'none' or 'sdl'");
        } else if (name == "--shot") {
            if (!takeValue()) return false;
            const auto colon = value.find(':');
            Shot shot;
            // The pass is the text before the first colon, so "3:C:\shots\a.png" gives pass 3 and
            // path "C:\shots\a.png"; an empty path or a pass of 0 is refused.
            if (colon == std::string::npos || colon + 1 == value.size() ||
                !ParseNumber(std::string_view(value).substr(0, colon), 1, INT_MAX, &shot.pass))
                return badValue("PASS:FILE with a pass from 1");
            shot.path = value.substr(colon + 1);
            o.shots.push_back(shot);
        } else if (name.rfind("-", 0) == 0) {
            return fail("unknown option '" + name + "'");
        } else {
            return fail("unexpected argument '" + name + "'");
        }
    }
    // Checked after the loop, so --shot may come before --video sdl.
    if (!o.shots.empty() && o.video != Video::Sdl) return fail("option '--shot' needs '--video sdl'");
    *options = std::move(o);
    return true;
}

}  // namespace demo
