// Records a played game as an input script for laneguard-demo: the seed, then every change of a
// key or a pad button with the pass in which the game first saw it, then the pass whose
// ProcessMessage reported the window closed. It sees what the game read through the kit
// (GetHitKeyStateAll, GetJoypadInputState), so the script replays to the same calls.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

class InputLog {
public:
    // Writes to `out` (not owned) as the game goes; the first line is "seed N".
    InputLog(std::FILE* out, std::uint64_t seed);

    // From the kit calls: a pass begins (ScreenFlip), the keys read, the pad read, the close.
    void BeginPass();
    void Keys(const char* keys256);
    void Pad(int bits);
    void Closed();
    // The game is over: the close line (the last pass, should the loop have ended otherwise).
    // Returns false when a write failed.
    bool Finish();

    int Pass() const { return pass_; }

private:
    void Line(const std::string& text);
    void PadChanges(int bits);

    std::FILE* out_;
    bool ok_ = true;
    bool closed_ = false;
    int pass_ = 0;
    bool padRead_ = false;  // GetJoypadInputState was called in this pass
    std::array<char, 256> keys_{};
    int pad_ = 0;
};

// Attaches a log that sees the kit's input calls (nullptr detaches). Not owned.
void SetInputLog(InputLog* log);
InputLog* ActiveInputLog();

// The script names of the pad buttons a recording writes: PAD_UP, PAD_DOWN, PAD_1. nullptr for
// a bit without a name; PadBitFromName gives 0 for an unknown name.
const char* PadName(int bit);
int PadBitFromName(const char* name);

}  // namespace platform
