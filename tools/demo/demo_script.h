// Input scripts: one event per line,
//   <pass> down <KEY>    held from that pass on
//   <pass> up <KEY>      released from that pass on
//   <pass> tap <KEY>     held in that pass only
//   <pass> close         ProcessMessage of that pass reports the window closed
//   seed N               seed of GetRand, before the first event (a recorded game has one)
// with '#' starting a comment. Passes count from 1 and never go back. A key is a KEY_INPUT_ name
// without its prefix, or one of the pad buttons PAD_UP, PAD_DOWN, PAD_1.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace demo {

enum class EventKind { Down, Up, Tap, Close };

struct Event {
    int pass = 0;
    EventKind kind = EventKind::Close;
    int key = -1;  // key code; -1 for Close and for a pad button
    int pad = 0;   // PAD_INPUT_* bit of a pad button; 0 for a key
    bool operator==(const Event&) const = default;
};

// Parses a whole script. `name` names it in messages. On a malformed line returns false and
// puts "<name>:<line>: <what>" into *error. The seed line, if any, goes to *seed (when given).
bool ParseScript(std::string_view text, const std::string& name, std::vector<Event>* events, std::string* error,
                 std::optional<unsigned long long>* seed = nullptr);

// The pass whose ProcessMessage reports the close: the first close line or pass frames + 1,
// whichever comes first; with neither, the pass after the last event (1 for an empty script).
int ClosePass(const std::vector<Event>& events, std::optional<int> frames);

// Plays a script into a backend, one pass at a time. The backend type needs SetKey(int, bool),
// SetPad(int), ReleaseAllKeys() and RequestClose().
class ScriptPlayer {
public:
    ScriptPlayer(std::vector<Event> events, int closePass) : events_(std::move(events)), closePass_(closePass) {}

    int closePass() const { return closePass_; }

    // Sets the keys as they stand in `pass` (called once per pass, in order, before the pass
    // reads input) and asks for the close when its pass has come.
    template <typename Backend>
    void Step(Backend& backend, int pass) {
        if (!started_) {
            // The script owns the keyboard from the first pass on.
            backend.ReleaseAllKeys();
            started_ = true;
        }
        for (int key : tapped_)
            if (!held_[static_cast<std::size_t>(key)]) backend.SetKey(key, false);
        tapped_.clear();
        touched_.clear();
        int padTaps = 0;
        for (; next_ < events_.size() && events_[next_].pass <= pass; ++next_) {
            const Event& e = events_[next_];
            if (e.kind == EventKind::Close) continue;  // folded into closePass_
            if (e.pad != 0) {
                if (e.kind == EventKind::Down) padHeld_ |= e.pad;
                else if (e.kind == EventKind::Up) padHeld_ &= ~e.pad;
                else if (e.pass == pass) padTaps |= e.pad;
                continue;
            }
            const auto k = static_cast<std::size_t>(e.key);
            if (e.kind == EventKind::Down) held_[k] = true;
            else if (e.kind == EventKind::Up) held_[k] = false;
            else if (e.pass == pass) tapped_.push_back(e.key);
            touched_.push_back(e.key);
        }
        for (int key : touched_) {
            bool down = held_[static_cast<std::size_t>(key)];
            for (int t : tapped_) down = down || t == key;
            backend.SetKey(key, down);
        }
        if ((padHeld_ | padTaps) != padNow_) {
            padNow_ = padHeld_ | padTaps;
            backend.SetPad(padNow_);
        }
        if (pass >= closePass_) backend.RequestClose();
    }

private:
    std::vector<Event> events_;
    int closePass_;
    std::size_t next_ = 0;
    bool started_ = false;
    std::array<bool, 256> held_{};
    std::vector<int> tapped_;
    std::vector<int> touched_;
    int padHeld_ = 0;  // pad buttons held by down events
    int padNow_ = 0;   // what the backend was last given: held plus this pass's taps
};

}  // namespace demo
