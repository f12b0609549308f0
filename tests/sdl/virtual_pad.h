// A virtual game controller for tests of the real backend, through SDL's virtual joysticks: every
// standard button and axis, pressed and unplugged from the test.
#pragma once

#include <SDL.h>

namespace sdltest {

// Owns one attached virtual joystick. The destructor unplugs it, and copying is deleted so that
// one device is never closed and detached twice.
class VirtualPad {
public:
    VirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        // The controller type with every standard axis and button lets Button and Axis pass the
        // controller enums directly as joystick indices.
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "laneguard test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        // If attaching fails, joystick_ stays null and Ok() reports false.
        if (index >= 0) joystick_ = SDL_JoystickOpen(index);
    }
    ~VirtualPad() { Unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    bool Ok() const { return joystick_ != nullptr; }
    void Button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
    void Axis(SDL_GameControllerAxis a, int value) {
        // The value is narrowed to Sint16, so callers pass -32768..32767.
        SDL_JoystickSetVirtualAxis(joystick_, a, static_cast<Sint16>(value));
    }
    void Unplug() {
        if (joystick_ == nullptr) return;
        // The instance id is read before closing, while the handle is still valid.
        const SDL_JoystickID id = SDL_JoystickInstanceID(joystick_);
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        // Detaching takes a device index, so the index is found by matching the instance id.
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }

private:
    SDL_Joystick* joystick_ = nullptr;
};

}  // namespace sdltest
