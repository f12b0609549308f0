/*
 * Implements the kit over whatever Backend is attached. It keeps the window settings, the draw and
 * font state, the input state, and handle tables for images, sounds and files, and turns each API
 * call into backend calls. ProcessMessage drains backend events into the key, mouse and pad
 * fields, unless a script has taken over the keyboard and pads. Images loaded from one file share
 * one backend surface. Sounds track their playbacks against the backend's tick clock and drop
 * ended ones on each query.
 */
#include "platform/kit.h"

#include <algorithm>
#include <cmath>

#include "platform/common/media_probe.h"
#include "platform/input_log.h"

namespace platform {
namespace {

int Clamp255(int v) { return std::clamp(v, 0, 255); }

}  // namespace

// Assumes a backend is attached.
Backend& Kit::B() { return *backend_; }

void Kit::Attach(Backend* backend) {
    // Sounds and images are released through the previous backend before the switch, because their
    // ids belong to it. Files and the random generator are left alone; ResetShared handles those.
    ReleaseAll();
    backend_ = backend;
    window_ = WindowSettings{};
    state_ = DrawState{};
    font_ = FontState{};
    keys_.fill(0);
    pressed_.fill(0);
    scripted_ = false;
    scriptPad_ = pads_ = 0;
    mouseX_ = mouseY_ = mouseButtons_ = wheel_ = 0;
    closed_ = false;
}

void Kit::ReleaseAll() {
    // Before the first Attach there is nothing to release.
    if (backend_ == nullptr) return;
    InitSoundMem();
    InitGraph();
}

void Kit::ResetShared() {
    files_.CloseAll();
    // Returns to the default seed with no constant, so a new run repeats the same sequence.
    random_.Seed(1);
    randomConstant_ = -1;
}

// --- Set-up and shut-down ---------------------------------------------------------------------

int Kit::SetMainWindowText(const char* windowText) {
    // A null title becomes empty.
    window_.title = windowText == nullptr ? "" : windowText;
    B().SetTitle(window_.title);
    return 0;
}

int Kit::SetGraphMode(int screenSizeX, int screenSizeY, int, int) {
    // A size outside 1..16384 is refused and the previous size stays.
    if (screenSizeX <= 0 || screenSizeY <= 0 || screenSizeX > 16384 || screenSizeY > 16384) return -1;
    window_.width = screenSizeX;
    window_.height = screenSizeY;
    B().SetScreenSize(screenSizeX, screenSizeY);
    return 0;
}

int Kit::ChangeWindowMode(int flag) {
    window_.windowed = flag != 0;
    B().SetWindowed(window_.windowed);
    return 0;
}

int Kit::DxLib_Init() { return B().Open(window_); }

int Kit::DxLib_End() {
    ReleaseAll();
    B().Close();
    return 0;
}

// Accepts the back and front screens and stores nothing. Any other target fails.
int Kit::SetDrawScreen(int drawScreen) {
    return drawScreen == DX_SCREEN_BACK || drawScreen == DX_SCREEN_FRONT ? 0 : -1;
}

// --- The loop ---------------------------------------------------------------------------------

int Kit::ScreenFlip() {
    // The input log's pass advances before presenting, so reads after this flip belong to the new
    // pass.
    if (InputLog* log = ActiveInputLog()) log->BeginPass();
    return B().Present();
}

int Kit::ProcessMessage() {
    // pressed_ holds only keys that went down during this poll. A press and release between two
    // polls is therefore still seen by the next GetHitKeyStateAll.
    pressed_.fill(0);
    events_.clear();
    const int polled = B().PollEvents(events_);
    for (const InputEvent& e : events_) {
        const bool keyboard = e.kind == InputEvent::Kind::KeyDown || e.kind == InputEvent::Kind::KeyUp;
        // Once a script is active, backend keyboard and pad events are dropped. Mouse, wheel,
        // close and focus events still pass through.
        if (scripted_ && (keyboard || e.kind == InputEvent::Kind::Pads)) continue;
        // Negative values become huge sizes, so the key < 256 checks below ignore them along with
        // codes of 256 and above.
        const auto key = static_cast<std::size_t>(e.value);
        switch (e.kind) {
            case InputEvent::Kind::KeyDown:
                if (key < 256) keys_[key] = pressed_[key] = 1;
                break;
            case InputEvent::Kind::KeyUp:
                if (key < 256) keys_[key] = 0;
                break;
            case InputEvent::Kind::MouseMove:
                mouseX_ = e.x;
                mouseY_ = e.y;
                break;
            case InputEvent::Kind::MouseButtonDown:
            case InputEvent::Kind::MouseButtonUp:
                if (e.kind == InputEvent::Kind::MouseButtonDown) mouseButtons_ |= e.value;
                else mouseButtons_ &= ~e.value;
                mouseX_ = e.x;
                mouseY_ = e.y;
                break;
            case InputEvent::Kind::Wheel: wheel_ += e.value; break;
            case InputEvent::Kind::Pads: pads_ = e.value; break;
            case InputEvent::Kind::Close: closed_ = true; break;
            case InputEvent::Kind::FocusLost: ClearHeldInput(); break;
        }
    }
    // Returns -1 when polling failed or a close has been seen. The log then writes its close line,
    // which it does only once.
    const int result = polled != 0 || closed_ ? -1 : 0;
    if (InputLog* log = ActiveInputLog(); log != nullptr && result != 0) log->Closed();
    return result;
}

void Kit::ClearHeldInput() {
    // Keys let go while another window had the focus would otherwise stay held.
    if (!scripted_) {
        keys_.fill(0);
        pressed_.fill(0);
    }
    // Mouse buttons are cleared even while a script holds the keyboard.
    mouseButtons_ = 0;
}

int Kit::ClearDrawScreen(const RECT* clearRect) { return B().Clear(clearRect); }

// --- Input ------------------------------------------------------------------------------------

int Kit::GetHitKeyStateAll(char* keyStateBuf) {
    if (keyStateBuf == nullptr) return -1;
    // Each entry is 1 if the key is held now or was pressed since the last poll, and 0 otherwise.
    for (std::size_t i = 0; i < 256; ++i) keyStateBuf[i] = static_cast<char>(keys_[i] != 0 || pressed_[i] != 0);
    // The log sees exactly the buffer handed to the game.
    if (InputLog* log = ActiveInputLog()) log->Keys(keyStateBuf);
    return 0;
}

int Kit::GetMousePoint(int* xBuf, int* yBuf) {
    if (xBuf != nullptr) *xBuf = mouseX_;
    if (yBuf != nullptr) *yBuf = mouseY_;
    return 0;
}

int Kit::GetMouseInput() { return mouseButtons_; }

int Kit::GetMouseWheelRotVol(int clearFlag) {
    const int v = wheel_;
    if (clearFlag) wheel_ = 0;
    return v;
}

// Every pad counts as the one the game asks for; the keyboard is the game's own source.
int Kit::GetJoypadInputState(int inputType) {
    // The low 12 bits select the pad, so DX_INPUT_KEY_PAD1 (0x1001) reads as pad 1 and
    // DX_INPUT_KEY alone reads no pad.
    const int pads = inputType & 0x0FFF;
    const int bits = pads >= DX_INPUT_PAD1 && pads <= DX_INPUT_PAD4 ? PadButtons() : 0;
    // A recording replays the first pad, the one the game reads.
    if (InputLog* log = ActiveInputLog(); log != nullptr && pads == DX_INPUT_PAD1) log->Pad(bits);
    return bits;
}

bool Kit::KeyHeld(int code) const {
    if (code < 0 || code >= 256) return false;
    const auto i = static_cast<std::size_t>(code);
    return keys_[i] != 0 || pressed_[i] != 0;
}

void Kit::ScriptKey(int code, bool held) {
    // The first scripted key clears every key the backend had reported, so real and scripted keys
    // never mix.
    if (!scripted_) ScriptReleaseAllKeys();
    scripted_ = true;
    if (code >= 0 && code < 256) keys_[static_cast<std::size_t>(code)] = held ? 1 : 0;
}

void Kit::ScriptReleaseAllKeys() {
    keys_.fill(0);
    pressed_.fill(0);
}

void Kit::ScriptPad(int padBits) {
    if (!scripted_) ScriptReleaseAllKeys();
    scripted_ = true;
    scriptPad_ = padBits;
}

void Kit::ScriptMouse(int x, int y, int buttons) {
    mouseX_ = x;
    mouseY_ = y;
    mouseButtons_ = buttons;
}

// Adds to the wheel total, which GetMouseWheelRotVol reads and may clear.
void Kit::ScriptWheel(int notches) { wheel_ += notches; }

// --- Images -----------------------------------------------------------------------------------

// Reads the file once, checks it and hands the same bytes to the backend. A refused file is told
// once on standard error.
std::shared_ptr<Kit::Surface> Kit::LoadSurface(const char* path, int* w, int* h) {
    std::vector<unsigned char> bytes;
    PngInfo info;
    // A failed LoadPngFile returns null here without calling ReportRefusal; only a refusal by the
    // backend is reported below.
    if (path == nullptr || !LoadPngFile(path, &info, &bytes)) return nullptr;
    const int id = B().MakeImage(bytes, info.width, info.height);
    if (id < 0) {
        ReportRefusal(path, "the PNG does not decode");
        return nullptr;
    }
    *w = info.width;
    *h = info.height;
    // The Surface pairs the backend with the image id, so every cell cut from one file shares one
    // backend image.
    return std::shared_ptr<Surface>(new Surface{backend_, id});
}

int Kit::LoadGraph(const char* fileName, int) {
    int w = 0, h = 0;
    auto surface = LoadSurface(fileName, &w, &h);
    if (!surface) return -1;
    return images_.Add(Image{std::move(surface), 0, 0, w, h});
}

int Kit::LoadDivGraph(const char* fileName, int allNum, int xNum, int yNum, int xSize, int ySize, int* handleBuf, int) {
    if (handleBuf == nullptr || allNum <= 0) return -1;
    // Handles are set to -1 first, so a failure below leaves no stale values in the caller's
    // buffer.
    std::fill(handleBuf, handleBuf + allNum, -1);
    // For example, allNum 10 with a 3 by 3 grid is refused.
    if (xNum <= 0 || yNum <= 0 || xSize <= 0 || ySize <= 0 || allNum > xNum * yNum) return -1;
    int w = 0, h = 0;
    auto surface = LoadSurface(fileName, &w, &h);
    if (!surface) return -1;
    // The grid must fit inside the picture, and the products are taken in long long. With xNum 4
    // and xSize 16, cell 5 starts at (16, ySize).
    if (static_cast<long long>(xNum) * xSize > w || static_cast<long long>(yNum) * ySize > h) return -1;
    // Cells are cut from the top-left corner, row by row.
    for (int i = 0; i < allNum; ++i)
        handleBuf[i] = images_.Add(Image{surface, (i % xNum) * xSize, (i / xNum) * ySize, xSize, ySize});
    return 0;
}

int Kit::DeleteGraph(int grHandle, int) { return images_.Remove(grHandle) ? 0 : -1; }

int Kit::InitGraph() {
    images_.Clear();
    return 0;
}

int Kit::GetGraphSize(int grHandle, int* sizeXBuf, int* sizeYBuf) {
    const Image* img = images_.Find(grHandle);
    if (img == nullptr) return -1;
    if (sizeXBuf != nullptr) *sizeXBuf = img->w;
    if (sizeYBuf != nullptr) *sizeYBuf = img->h;
    return 0;
}

std::pair<int, int> Kit::ImageSize(int handle) const {
    const Image* img = images_.Find(handle);
    return img == nullptr ? std::pair{0, 0} : std::pair{img->w, img->h};
}

// --- Drawing ----------------------------------------------------------------------------------

bool Kit::Visible() const {
    // Only alpha and additive blending fade with the parameter. At parameter 0 they are invisible,
    // and the backend is not called. Other modes draw at any parameter.
    const bool faded = state_.blendMode == DX_BLENDMODE_ALPHA || state_.blendMode == DX_BLENDMODE_ADD;
    return !faded || state_.blendParam > 0;
}

int Kit::DrawImage(const Image& image, double dx, double dy, double dw, double dh, double angle, bool mirror,
                   bool trans) {
    if (!Visible()) return 0;
    ImageDraw d;
    d.image = image.surface->id;
    d.sx = image.x;
    d.sy = image.y;
    d.sw = image.w;
    d.sh = image.h;
    d.dx = dx;
    d.dy = dy;
    d.dw = dw;
    d.dh = dh;
    d.angle = angle;
    d.mirror = mirror;
    d.trans = trans;
    d.state = state_;
    return B().DrawImage(d);
}

int Kit::DrawGraph(int x, int y, int grHandle, int transFlag) {
    const Image* img = images_.Find(grHandle);
    if (img == nullptr) return -1;
    return DrawImage(*img, x, y, img->w, img->h, 0.0, false, transFlag != 0);
}

int Kit::DrawRotaGraph(int x, int y, double extRate, double angle, int grHandle, int transFlag, int reverseXFlag) {
    const Image* img = images_.Find(grHandle);
    if (img == nullptr) return -1;
    // Non-finite values and scales larger than 1e4 in size are refused before any arithmetic.
    if (!std::isfinite(extRate) || !std::isfinite(angle) || std::fabs(extRate) > 1e4) return -1;
    // Centred on (x, y).
    const double w = img->w * extRate;
    const double h = img->h * extRate;
    // For example, a 32 by 16 image at (100, 100) with rate 2 draws 64 by 32 starting at (68, 84).
    return DrawImage(*img, x - w / 2, y - h / 2, w, h, angle, reverseXFlag != 0, transFlag != 0);
}

int Kit::DrawOval(int x, int y, int rx, int ry, unsigned int color, int fillFlag) {
    // Radii outside 0..100000 are refused even when nothing would be visible.
    if (rx < 0 || ry < 0 || rx > 100000 || ry > 100000) return -1;
    if (!Visible()) return 0;
    return B().DrawEllipse(x, y, rx, ry, color, fillFlag != 0, state_);
}

int Kit::DrawBox(int x1, int y1, int x2, int y2, unsigned int color, int fillFlag) {
    if (!Visible()) return 0;
    return B().DrawRect(x1, y1, x2, y2, color, fillFlag != 0, state_);
}

int Kit::SetDrawBlendMode(int blendMode, int blendParam) {
    state_.blendMode = blendMode;
    // The parameter is clamped to 0..255; the mode is stored without checks.
    state_.blendParam = Clamp255(blendParam);
    return 0;
}

int Kit::SetDrawBright(int redBright, int greenBright, int blueBright) {
    state_.bright = {Clamp255(redBright), Clamp255(greenBright), Clamp255(blueBright)};
    return 0;
}

unsigned int Kit::GetColor(int red, int green, int blue) {
    auto c = [](int v) { return static_cast<unsigned int>(Clamp255(v)); };
    // Packs the colour as 0xRRGGBB with each channel clamped. For example, (300, 128, -5) gives
    // 0xFF8000.
    return (c(red) << 16) | (c(green) << 8) | c(blue);
}

// --- Text -------------------------------------------------------------------------------------

int Kit::ChangeFont(const char* fontName, int) {
    if (fontName == nullptr) return -1;
    font_.face = fontName;
    return 0;
}

int Kit::ChangeFontType(int fontType) {
    // Only the two antialiasing types set the flag; no edge style is kept.
    font_.antialias = fontType == DX_FONTTYPE_ANTIALIASING || fontType == DX_FONTTYPE_ANTIALIASING_EDGE;
    return 0;
}

int Kit::SetFontSize(int fontSize) {
    // A zero or negative size is refused and the previous size stays.
    if (fontSize <= 0) return -1;
    font_.size = fontSize;
    return 0;
}

int Kit::DrawText(int x, int y, unsigned int color, const char* text) {
    if (text == nullptr) return -1;
    if (!Visible()) return 0;
    return B().DrawTextRun(x, y, color, text, font_, state_);
}

// The argument order differs from DrawText: the string comes before the colour.
int Kit::DrawString(int x, int y, const char* string, unsigned int color) { return DrawText(x, y, color, string); }

// --- Sounds -----------------------------------------------------------------------------------

int Kit::LoadSoundMem(const char* fileName, int bufferNum, int) {
    auto bytes = std::make_shared<std::vector<unsigned char>>();
    OggInfo info;
    if (fileName == nullptr || !LoadOggVorbisFile(fileName, &info, bytes.get())) return -1;
    const int id = B().MakeSound(fileName, std::move(bytes), info.Seconds());
    if (id < 0) {
        ReportRefusal(fileName, "the Ogg Vorbis headers do not decode");
        return -1;
    }
    Sound s;
    s.id = id;
    // The buffer count caps how many playbacks can sound at once. It is clamped to
    // 1..kMostBuffers.
    s.buffers = std::clamp(bufferNum, 1, kMostBuffers);
    // The length is in backend ticks, rounded up. A 1.01 s sound at 60 ticks a second lasts 61
    // ticks.
    s.length = static_cast<std::uint64_t>(std::ceil(info.Seconds() * static_cast<double>(B().TicksPerSecond())));
    return sounds_.Add(std::move(s));
}

bool Kit::Playing(const Sound& s, const Playback& p) {
    if (!B().VoiceActive(p.voice)) return false;
    // A voice the backend still reports active counts only until its length in ticks has passed,
    // unless it loops. This is how sounds end under the headless backend, whose voices never stop
    // on their own.
    return p.loop || B().Ticks() < p.start + s.length;
}

// Forgets the playbacks that have ended; a voice whose time is up ends on its own.
void Kit::Prune(Sound& s) {
    std::erase_if(s.playbacks, [&](const Playback& p) { return !Playing(s, p); });
}

void Kit::StopAll(Sound& s) {
    for (const Playback& p : s.playbacks) B().StopVoice(p.voice);
    s.playbacks.clear();
}

bool Kit::SoundPlaying(int handle) {
    Sound* s = sounds_.Find(handle);
    if (s == nullptr) return false;
    Prune(*s);
    return !s->playbacks.empty();
}

// DX_PLAYTYPE_BACK plays once and DX_PLAYTYPE_LOOP until stopped, both returning at once.
// DX_PLAYTYPE_NORMAL, which would hold the game's one thread until the sound ends (no drawing,
// no window messages), plays once in the background as DX_PLAYTYPE_BACK does.
int Kit::PlaySoundMem(int soundHandle, int playType, int topPositionFlag) {
    Sound* s = sounds_.Find(soundHandle);
    if (s == nullptr) return -1;
    Prune(*s);
    // Without topPositionFlag, a sound that is already playing keeps going and no new playback
    // starts.
    if (!topPositionFlag && !s->playbacks.empty()) return 0;  // already sounding: go on where it is
    const bool loop = (playType & DX_PLAYTYPE_LOOPBIT) != 0;
    // A zero-length sound played once would end at once, so no voice is started.
    if (!loop && s->length == 0) return 0;  // nothing to hear
    // Every buffer busy: the oldest playback gives its buffer to the new one.
    while (static_cast<int>(s->playbacks.size()) >= s->buffers) {
        // For example, with 2 buffers and 2 playbacks, the older one is stopped and erased before
        // the new voice starts.
        B().StopVoice(s->playbacks.front().voice);
        s->playbacks.erase(s->playbacks.begin());
    }
    const int voice = B().StartVoice(s->id, loop);
    // A failed start still returns 0 but records no playback.
    if (voice >= 0) s->playbacks.push_back(Playback{voice, B().Ticks(), loop});
    return 0;
}

int Kit::StopSoundMem(int soundHandle) {
    Sound* s = sounds_.Find(soundHandle);
    if (s == nullptr) return -1;
    StopAll(*s);
    return 0;
}

int Kit::CheckSoundMem(int soundHandle) {
    if (sounds_.Find(soundHandle) == nullptr) return -1;
    // Returns -1 for an unknown handle; otherwise 1 or 0, after ended playbacks are pruned.
    return SoundPlaying(soundHandle) ? 1 : 0;
}

int Kit::DeleteSoundMem(int soundHandle, int) {
    Sound* s = sounds_.Find(soundHandle);
    if (s == nullptr) return -1;
    StopAll(*s);
    B().FreeSound(s->id);
    sounds_.Remove(soundHandle);
    return 0;
}

// Every playback stops before its sound goes.
int Kit::InitSoundMem() {
    sounds_.ForEach([this](int, Sound& s) {
        StopAll(s);
        B().FreeSound(s.id);
    });
    sounds_.Clear();
    return 0;
}

int Kit::ChangeVolumeSoundMem(int volumePal, int soundHandle) {
    Sound* s = sounds_.Find(soundHandle);
    if (s == nullptr) return -1;
    // The volume is clamped to 0..255 before it reaches the backend.
    B().SetSoundVolume(Clamp255(volumePal), s->id);
    return 0;
}

// A loop always runs from the start of the sound, which is what clearing the position asks for.
int Kit::SetLoopPosSoundMem(int, int soundHandle) { return sounds_.Find(soundHandle) != nullptr ? 0 : -1; }

// --- Random numbers and files -----------------------------------------------------------------

int Kit::GetRand(int randMax) {
    // A constant of 0 or more replaces the generator, which is then not advanced. It is returned
    // within 0..randMax and capped otherwise. For example, constant 5 with randMax 3 gives 3, and
    // with a negative randMax gives 0.
    if (randomConstant_ >= 0) return randMax < randomConstant_ ? std::max(randMax, 0) : randomConstant_;
    // Rejection may draw several numbers, so how far the sequence advances depends on randMax.
    return random_.Uniform(randMax);
}

// File handles outlive Attach; only ResetShared closes them all.
int Kit::FileRead_open(const char* filePath, int) { return files_.Open(filePath); }
int Kit::FileRead_eof(int fileHandle) { return files_.Eof(fileHandle); }
int Kit::FileRead_gets(char* buffer, int bufferSize, int fileHandle) {
    return files_.Gets(buffer, bufferSize, fileHandle);
}
int Kit::FileRead_close(int fileHandle) { return files_.Close(fileHandle); }

}  // namespace platform
