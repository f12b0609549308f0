// Input scripts: one event per line,
//   <pass> down <KEY>    held from that pass on
//   <pass> up <KEY>      released from that pass on
//   <pass> tap <KEY>     held in that pass only
//   <pass> close         ProcessMessage of that pass reports the window closed
// with '#' starting a comment. Passes count from 1 and never go back.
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
    int key = -1;  // key code; -1 for Close
    bool operator==(const Event&) const = default;
};

// Parses a whole script. `name` names it in messages. On a malformed line returns false and
// puts "<name>:<line>: <what>" into *error.
bool ParseScript(std::string_view text, const std::string& name, std::vector<Event>* events, std::string* error);

// The pass whose ProcessMessage reports the close: the first close line or pass frames + 1,
// whichever comes first; with neither, the pass after the last event (1 for an empty script).
int ClosePass(const std::vector<Event>& events, std::optional<int> frames);

// Plays a script into a backend, one pass at a time. The backend type needs SetKey(int, bool),
// ReleaseAllKeys() and RequestClose().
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
        for (; next_ < events_.size() && events_[next_].pass <= pass; ++next_) {
            const Event& e = events_[next_];
            if (e.kind == EventKind::Close) continue;  // folded into closePass_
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
};

}  // namespace demo
