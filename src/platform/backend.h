// What a backend supplies under the kit: a window to draw into and present, images, shapes and
// text runs, audio voices, input events and a clock. Everything the kit means by its operations
// (handles, blend and brightness, play types, input counters' sources) lives in platform/kit.h;
// a backend only carries out these primitives, so every backend behaves the same.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dxlib.h"

namespace platform {

// How a draw blends, as SetDrawBlendMode and SetDrawBright left it (values already in 0..255).
struct DrawState {
    int blendMode = DX_BLENDMODE_NOBLEND;
    int blendParam = 255;
    std::array<int, 3> bright{255, 255, 255};
};

// One image drawn: the part `src` of a backend image, onto the rectangle `dst` of the screen
// (which may be mirrored), turned by `angle` radians about its centre.
struct ImageDraw {
    int image = -1;
    int sx = 0, sy = 0, sw = 0, sh = 0;
    double dx = 0, dy = 0, dw = 0, dh = 0;
    double angle = 0;
    bool mirror = false;
    bool trans = false;  // the image's own transparency counts
    DrawState state;
};

// The default font as ChangeFont, ChangeFontType and SetFontSize left it.
struct FontState {
    std::string face;  // CP932 bytes
    int size = 16;
    bool antialias = true;
};

// A window's settings at DxLib_Init.
struct WindowSettings {
    std::string title;  // CP932 bytes; empty: the game's own name
    int width = 640;
    int height = 480;
    bool windowed = true;
};

// Input as it happens, in order.
struct InputEvent {
    enum class Kind { KeyDown, KeyUp, MouseMove, MouseButtonDown, MouseButtonUp, Wheel, Pads, Close, FocusLost };
    Kind kind;
    int value = 0;     // key code, MOUSE_INPUT_ bit, wheel notches, or the PAD_INPUT_ bits now held
    int x = 0, y = 0;  // the cursor, for mouse events
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    // True when Open could not bring the backend up (no display, say): the game then ends at its
    // first pass, and the program reports the failure in its exit status.
    virtual bool InitFailed() const { return false; }

    // --- The window and the frame ---------------------------------------------------------
    virtual int Open(const WindowSettings& settings) = 0;
    virtual void Close() = 0;
    virtual void SetTitle(std::string_view) {}
    virtual void SetScreenSize(int, int) {}
    virtual void SetWindowed(bool) {}
    // Presents what was drawn and waits for the next frame; non-zero ends the game.
    virtual int Present() = 0;
    // Hands over the input that came since the last poll; non-zero: the window cannot go on.
    virtual int PollEvents(std::vector<InputEvent>& out) = 0;
    // Clears the screen, or the rectangle, to black.
    virtual int Clear(const RECT* rect) = 0;

    // --- Drawing --------------------------------------------------------------------------
    // Makes an image from a whole PNG file already checked (w x h pixels): its id, or -1.
    virtual int MakeImage(const std::vector<unsigned char>& png, int w, int h) = 0;
    virtual void FreeImage(int image) = 0;
    virtual int DrawImage(const ImageDraw& draw) = 0;
    // An ellipse through the outer edges of the pixels rx and ry away from the centre pixel.
    virtual int DrawEllipse(int x, int y, int rx, int ry, unsigned int color, bool fill, const DrawState& state) = 0;
    virtual int DrawRect(int x1, int y1, int x2, int y2, unsigned int color, bool fill, const DrawState& state) = 0;
    // A run of CP932 text in the font, its top-left corner at (x, y).
    virtual int DrawTextRun(int x, int y, unsigned int color, std::string_view text, const FontState& font,
                            const DrawState& state) = 0;

    // --- Audio ----------------------------------------------------------------------------
    // Makes a sound from a whole Ogg Vorbis file already checked, `seconds` long: its id, or -1
    // when the backend cannot decode it. `path` names the file in messages.
    virtual int MakeSound(const std::string& path, std::shared_ptr<const std::vector<unsigned char>> ogg,
                          double seconds) = 0;
    virtual void FreeSound(int sound) = 0;
    virtual void SetSoundVolume(int volume, int sound) = 0;  // 0..255, in the kit's order
    // Starts a playback of the sound: a voice id, or -1 when none could start.
    virtual int StartVoice(int sound, bool loop) = 0;
    virtual void StopVoice(int voice) = 0;
    // False once the voice has stopped or could not sound after all; a voice that waits for its
    // sound's decode is active.
    virtual bool VoiceActive(int voice) = 0;

    // --- The clock ------------------------------------------------------------------------
    virtual std::uint64_t Ticks() = 0;
    virtual std::uint64_t TicksPerSecond() = 0;
};

class Kit;
class Recorder;

// Installs the backend under the kit; returns the previous one, whose images and sounds the kit
// has released.
std::unique_ptr<Backend> SetBackend(std::unique_ptr<Backend> backend);
// The active backend (a headless one is made on first use when none was installed).
Backend& ActiveBackend();
// The kit the API functions call.
Kit& ActiveKit();

// Attaches a recorder that sees every API call (nullptr detaches). Not owned.
void SetRecorder(Recorder* recorder);
Recorder* ActiveRecorder();

// Random numbers behind GetRand.
void SeedRandom(unsigned long long seed);
// From now on GetRand(n) returns min(value, n); a negative value returns to the seeded generator.
void SetRandomConstant(int value);

// Closes every file handle and restores the default random state: a fresh run in the same process.
void ResetSharedState();

}  // namespace platform
