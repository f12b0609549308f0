/*
 * Keeps one SDL game controller open for each connected device, keyed by joystick instance id, and
 * merges their held buttons into the kit's pad bits. Start has to come first, because device-added
 * events open nothing while the subsystem is down; Stop closes every pad.
 */
#include "platform/sdl/sdl_pad.h"

#include <SDL.h>

#include "platform/dxlib.h"

namespace platform::sdl {

bool PadSet::Start() {
    // A second call returns true without initialising the subsystem again.
    if (up_) return true;
    up_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return up_;
}

void PadSet::Stop() {
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
    pads_.clear();
    if (up_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    up_ = false;
}

bool PadSet::HandleEvent(const SDL_Event& e) {
    if (e.type == SDL_CONTROLLERDEVICEADDED) {
        // Here `which` is the device index; the pad is kept by its instance id, which the
        // removal names.
        if (!up_) return true;
        SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which);
        if (pad == nullptr) return true;
        const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
        // A second added event for the same device closes the extra handle, so each instance id
        // keeps one open controller.
        if (!pads_.emplace(id, pad).second) SDL_GameControllerClose(pad);  // already open
        return true;
    }
    if (e.type == SDL_CONTROLLERDEVICEREMOVED) {
        // For a removal `which` is already the instance id, so it matches the map key directly.
        auto it = pads_.find(e.cdevice.which);
        if (it != pads_.end()) {
            SDL_GameControllerClose(it->second);
            pads_.erase(it);
        }
        return true;
    }
    return false;
}

int PadSet::Buttons() const {
    int bits = 0;
    for (const auto& [id, pad] : pads_) {
        const int stickY = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY);  // negative: up
        // Every pad's bits are ORed together. A stick at -20000 is past -12000, so it counts as
        // up.
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP) != 0 || stickY < -kStickDeadZone)
            bits |= PAD_INPUT_UP;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN) != 0 || stickY > kStickDeadZone)
            bits |= PAD_INPUT_DOWN;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_A) != 0) bits |= PAD_INPUT_1;
    }
    return bits;
}

}  // namespace platform::sdl
