// The kit's behaviour, written once over whichever backend is installed: handle tables, file
// reading, random numbers, blend mode and brightness, the default font, sound playbacks and
// their play types, and the input the counters read. A backend (platform/backend.h) only draws,
// sounds, reports input and tells the time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/common/file_table.h"
#include "platform/common/handle_table.h"
#include "platform/common/random.h"

namespace platform {

class Kit {
public:
    // Playbacks of one sound handle that may sound at once, at most.
    static constexpr int kMostBuffers = 16;

    Kit() = default;
    ~Kit() = default;
    Kit(const Kit&) = delete;
    Kit& operator=(const Kit&) = delete;

    // Puts the kit over a backend (nullptr: none). The images and sounds made by the previous
    // one are released first, and the window, drawing and input state start afresh; files and
    // random numbers carry on.
    void Attach(Backend* backend);

    // The operations of kit_ops.def, each with the meaning the game relies on.
#define KIT_DEFAULT(value)
#define KIT_OP(result, name, parameters, arguments, trace) result name parameters;
#define KIT_OP_FORMAT(result, name, parameters)
#include "platform/kit_ops.def"
#undef KIT_OP
#undef KIT_OP_FORMAT
#undef KIT_DEFAULT
    // Draws text already formatted (DrawFormatString, DrawString).
    int DrawText(int x, int y, unsigned int color, const char* text);

    // --- Random numbers and files, shared by every run in the process ----------------------
    void SeedRandom(std::uint64_t seed) { random_.Seed(seed); }
    void SetRandomConstant(int value) { randomConstant_ = value; }
    // Closes every file and restores the default random state.
    void ResetShared();

    // --- Scripted input (tests and the demo tool) -----------------------------------------
    // Once any of these is used the script alone is the keyboard and the pad: the backend's key
    // and pad events are ignored from then on.
    void ScriptKey(int code, bool held);
    void ScriptReleaseAllKeys();
    void ScriptPad(int padBits);
    // The mouse as the backend would report it: cursor, MOUSE_INPUT_ bits held, wheel notches.
    void ScriptMouse(int x, int y, int buttons);
    void ScriptWheel(int notches);
    // From now on ProcessMessage reports the window closed.
    void ScriptClose() { closed_ = true; }

    // --- Looking inside -------------------------------------------------------------------
    bool KeyHeld(int code) const;
    // PAD_INPUT_ bits of every pad button held now.
    int PadButtons() const { return scripted_ ? scriptPad_ : pads_; }
    std::size_t LiveImages() const { return images_.Size(); }
    std::size_t LiveSounds() const { return sounds_.Size(); }
    std::size_t OpenFiles() const { return files_.OpenCount(); }
    // Whether a sound handle is playing now (false for an invalid one).
    bool SoundPlaying(int handle);
    int BlendMode() const { return state_.blendMode; }
    std::array<int, 3> Bright() const { return state_.bright; }
    const FontState& Font() const { return font_; }
    const std::string& WindowText() const { return window_.title; }
    // The size of an image handle; 0 x 0 for an invalid one.
    std::pair<int, int> ImageSize(int handle) const;

private:
    // One image a backend made, shared by the cells of a LoadDivGraph; freed with its last cell.
    struct Surface {
        Backend* backend;
        int id;
        ~Surface() { backend->FreeImage(id); }
    };
    struct Image {
        std::shared_ptr<Surface> surface;
        int x = 0, y = 0, w = 0, h = 0;  // the image's part of the surface
    };
    struct Playback {
        int voice = -1;
        std::uint64_t start = 0;  // clock ticks
        bool loop = false;
    };
    struct Sound {
        int id = -1;                      // the backend's sound
        int buffers = 1;                  // playbacks that may sound at once
        std::uint64_t length = 0;         // clock ticks
        std::vector<Playback> playbacks;  // oldest first
    };

    Backend& B();
    std::shared_ptr<Surface> LoadSurface(const char* path, int* w, int* h);
    int DrawImage(const Image& image, double dx, double dy, double dw, double dh, double angle, bool mirror,
                  bool trans);
    // Whether anything shows with the blend mode as it is.
    bool Visible() const;
    bool Playing(const Sound& s, const Playback& p);
    void Prune(Sound& s);
    void StopAll(Sound& s);
    void ReleaseAll();
    void ClearHeldInput();

    Backend* backend_ = nullptr;

    Random random_{1};
    int randomConstant_ = -1;
    FileTable files_;

    WindowSettings window_;
    DrawState state_;
    FontState font_;
    HandleTable<Image> images_;
    HandleTable<Sound> sounds_;

    std::array<char, 256> keys_{};     // held now
    std::array<char, 256> pressed_{};  // went down since the last ProcessMessage
    bool scripted_ = false;
    int scriptPad_ = 0;
    int pads_ = 0;
    int mouseX_ = 0, mouseY_ = 0, mouseButtons_ = 0, wheel_ = 0;
    bool closed_ = false;
    std::vector<InputEvent> events_;
};

}  // namespace platform
