/*
 * Turns script text into a list of Event records and works out the pass at which the close is
 * asked for. ParseScript reads the text line by line, drops '#' comments, splits each line on
 * blanks and checks it, stopping at the first bad line. The events and the seed reach the caller
 * only when the whole text parses. ClosePass then combines those events with an optional frame
 * limit to give the close pass that ScriptPlayer's constructor takes.
 */
#include "demo_script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

#include "platform/dxlib.h"
#include "platform/input_log.h"

namespace demo {
namespace {

// Newline is not a separator here because the text is already split at '\n'; '\r' is, so a CRLF
// script loses its carriage returns.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Views point into `line`, so they live only as long as the script text; leading, trailing or
// repeated blanks give no empty words.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && IsSpace(line[i])) ++i;
        const std::size_t start = i;
        while (i < line.size() && !IsSpace(line[i])) ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A key code from its name without the KEY_INPUT_ prefix, in either case; -1 if unknown.
int KeyFromName(std::string_view name) {
    // The copy gives the lookup an upper-case, NUL-terminated string, which a string_view need not
    // be.
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return KeyCodeFromName(upper.c_str());
}

}  // namespace

// Works on local copies, so a script that fails leaves *events and *seed untouched.
bool ParseScript(std::string_view text, const std::string& name, std::vector<Event>* events, std::string* error,
                 std::optional<unsigned long long>* seed) {
    std::vector<Event> out;
    std::optional<unsigned long long> seedLine;
    int lineNo = 0;
    // Starts at 1, the lowest pass accepted, so the first event needs no special case.
    int lastPass = 1;
    std::size_t pos = 0;
    // Uses <= so a text without a final newline still yields its last line; a trailing newline
    // yields one empty line, which is skipped.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        const auto words = Words(line);
        if (words.empty()) continue;

        // For example, a script named s.txt failing on its third line gives "s.txt:3: ...".
        auto fail = [&](const std::string& what) {
            *error = name + ":" + std::to_string(lineNo) + ": " + what;
            return false;
        };
        if (words[0] == "seed") {
            // Any event before it, even one at pass 1, makes a later seed line an error.
            if (!out.empty()) return fail("'seed' must come before the first event");
            if (seedLine) return fail("a second 'seed' line");
            if (words.size() != 2) return fail("'seed' takes one number");
            unsigned long long n = 0;
            const std::string_view v = words[1];
            // from_chars into an unsigned type takes no sign, so "-1" and "+1" fail, as do
            // out-of-range values and trailing text such as "12x".
            const auto [vend, vec] = std::from_chars(v.data(), v.data() + v.size(), n);
            if (vec != std::errc() || vend != v.data() + v.size())
                return fail("bad seed '" + std::string(v) + "': expected a whole number from 0");
            seedLine = n;
            continue;
        }
        Event e;
        const std::string_view p = words[0];
        // The leading-digit test is needed because from_chars would read "-3" as a negative int.
        const auto [pend, ec] = std::from_chars(p.data(), p.data() + p.size(), e.pass);
        // The pass after the last event must still be a pass number.
        if (p.front() < '0' || p.front() > '9' || ec != std::errc() || pend != p.data() + p.size() || e.pass < 1 ||
            e.pass > INT_MAX - 1)
            return fail("bad pass '" + std::string(p) + "': expected a whole number from 1");
        // Passes only need to not decrease: after "5 up B", "5 down A" is accepted but "4 down A"
        // fails.
        if (e.pass < lastPass)
            return fail("pass " + std::to_string(e.pass) + " goes back in time (after pass " +
                        std::to_string(lastPass) + ")");
        if (words.size() < 2) return fail("missing event after the pass");
        const std::string_view verb = words[1];
        if (verb == "close") {
            if (words.size() != 2) return fail("'close' takes no key");
            e.kind = EventKind::Close;
        } else if (verb == "down" || verb == "up" || verb == "tap") {
            e.kind = verb == "down" ? EventKind::Down : verb == "up" ? EventKind::Up : EventKind::Tap;
            if (words.size() < 3) return fail("'" + std::string(verb) + "' needs a key");
            if (words.size() > 3) return fail("unexpected '" + std::string(words[3]) + "' after the key");
            std::string upper(words[2]);
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // Pad names are tried first, and the word is looked up as a keyboard key only when
            // that gives 0.
            e.pad = platform::PadBitFromName(upper.c_str());
            if (e.pad == 0) {
                e.key = KeyFromName(words[2]);
                // Codes outside 0..255 are refused because ScriptPlayer indexes its 256-entry
                // held_ array with them; an unknown name (-1) also fails here.
                if (e.key < 0 || e.key > 255) return fail("unknown key '" + std::string(words[2]) + "'");
            }
        } else {
            return fail("unknown event '" + std::string(verb) + "': expected down, up, tap or close");
        }
        lastPass = e.pass;
        out.push_back(e);
    }
    *events = std::move(out);
    if (seed != nullptr) *seed = seedLine;
    return true;
}

// Example: a close at pass 10 with frames 5 gives min(10, 6) = 6; with no close and no frames, a
// last event at pass 7 gives 8.
int ClosePass(const std::vector<Event>& events, std::optional<int> frames) {
    std::optional<int> close;
    // In a list from ParseScript passes never decrease, so the first close found is also the
    // earliest.
    for (const Event& e : events)
        if (e.kind == EventKind::Close) {
            close = e.pass;
            break;
        }
    if (frames) close = close ? std::min(*close, *frames + 1) : *frames + 1;
    if (close) return *close;
    return events.empty() ? 1 : events.back().pass + 1;
}

}  // namespace demo
