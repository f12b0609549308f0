/*
 * Writes the input script as the kit reports each read. The constructor writes a comment line and
 * the seed, and BeginPass advances the pass number on each ScreenFlip. Keys and Pad compare each
 * read against keys_ and pad_ and write a down or up line only for changes. A pass in which the
 * pad was never read counts as all pad buttons released. Closed and Finish write the single close
 * line, and any write failure clears ok_, which Finish returns.
 */
#include "platform/input_log.h"

#include <cstring>

#include "platform/dxlib.h"

namespace platform {
namespace {

// The attached log, or nullptr. There is one for the process, and it is not owned.
InputLog* gLog = nullptr;

struct PadButtonName {
    const char* name;
    int bit;
};
// Only these three buttons are ever compared or written; other pad bits never produce a line.
constexpr PadButtonName kPadNames[] = {
    {"PAD_UP", PAD_INPUT_UP},
    {"PAD_DOWN", PAD_INPUT_DOWN},
    {"PAD_1", PAD_INPUT_1},
};

}  // namespace

void SetInputLog(InputLog* log) { gLog = log; }
InputLog* ActiveInputLog() { return gLog; }

const char* PadName(int bit) {
    for (const auto& p : kPadNames)
        if (p.bit == bit) return p.name;
    return nullptr;
}

int PadBitFromName(const char* name) {
    if (name == nullptr) return 0;
    for (const auto& p : kPadNames)
        if (std::strcmp(p.name, name) == 0) return p.bit;
    return 0;
}

InputLog::InputLog(std::FILE* out, std::uint64_t seed) : out_(out) {
    Line("# a game of laneguard, recorded: replay it with laneguard-demo --input FILE");
    Line("seed " + std::to_string(seed));
}

void InputLog::Line(const std::string& text) {
    if (out_ == nullptr) return;
    // A failed write marks the log as failed but does not stop later writes.
    if (std::fputs(text.c_str(), out_) < 0 || std::fputc('\n', out_) == EOF) ok_ = false;
}

void InputLog::BeginPass() {
    // A pass in which the pad was not read saw no pad button held.
    if (pass_ > 0 && !padRead_) PadChanges(0);
    ++pass_;
    padRead_ = false;
}

void InputLog::Keys(const char* keys256) {
    if (keys256 == nullptr || closed_) return;
    for (int k = 0; k < 256; ++k) {
        const char held = keys256[k] != 0 ? 1 : 0;
        if (held == keys_[static_cast<std::size_t>(k)]) continue;
        keys_[static_cast<std::size_t>(k)] = held;
        const char* name = KeyNameFromCode(k);
        // Every code the backends produce has a name; one that had none could not be replayed.
        if (name == nullptr) continue;
        // For example, in pass 12 a key that has just become held writes "12 down" followed by its
        // name.
        Line(std::to_string(pass_) + (held ? " down " : " up ") + name);
    }
}

void InputLog::Pad(int bits) {
    if (closed_) return;
    padRead_ = true;
    PadChanges(bits);
}

void InputLog::PadChanges(int bits) {
    for (const auto& p : kPadNames) {
        const bool held = (bits & p.bit) != 0;
        if (held == ((pad_ & p.bit) != 0)) continue;
        Line(std::to_string(pass_) + (held ? " down " : " up ") + p.name);
    }
    pad_ = bits;
}

void InputLog::Closed() {
    if (closed_) return;
    closed_ = true;
    // A close that comes before any ScreenFlip is dated pass 1, since passes count from 1.
    Line(std::to_string(pass_ < 1 ? 1 : pass_) + " close");
}

bool InputLog::Finish() {
    Closed();
    if (out_ != nullptr && std::fflush(out_) != 0) ok_ = false;
    return ok_;
}

}  // namespace platform
