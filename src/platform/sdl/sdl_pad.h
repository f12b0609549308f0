// Game controllers through SDL's game controller API: every pad plugged in, opened as it
// arrives and closed as it leaves, read as the kit's pad bits.
#pragma once

#include <map>

struct _SDL_GameController;
union SDL_Event;

namespace platform::sdl {

class PadSet {
public:
    // A stick counts as pushed past this much of its travel (of 32767).
    static constexpr int kStickDeadZone = 12000;

    PadSet() = default;
    ~PadSet() { Stop(); }
    PadSet(const PadSet&) = delete;
    PadSet& operator=(const PadSet&) = delete;

    // Brings up SDL's game controller subsystem; the pads already plugged in then arrive as
    // device-added events. False when it cannot (the game then runs without pads).
    bool Start();
    // Closes every pad and takes the subsystem down.
    void Stop();
    // Opens or closes a pad on SDL_CONTROLLERDEVICEADDED / REMOVED; true when the event was one.
    bool HandleEvent(const SDL_Event& event);

    // The held buttons of all pads together: PAD_INPUT_UP (d-pad up, left stick up),
    // PAD_INPUT_DOWN (d-pad down, left stick down), PAD_INPUT_1 (the south face button).
    int Buttons() const;
    int Count() const { return static_cast<int>(pads_.size()); }

private:
    bool up_ = false;
    std::map<int, _SDL_GameController*> pads_;  // by joystick instance id
};

}  // namespace platform::sdl
