#include "platform/headless/headless_backend.h"

#include <cmath>

#include "platform/common/media_probe.h"

namespace platform {

void HeadlessBackend::SetKey(int code, bool held) {
    if (code >= 0 && code < 256) keys_[static_cast<std::size_t>(code)] = held ? 1 : 0;
}

int HeadlessBackend::SetMainWindowText(const char* text) {
    windowText_ = text == nullptr ? "" : text;
    return 0;
}
int HeadlessBackend::SetGraphMode(int, int, int, int) { return 0; }
int HeadlessBackend::ChangeWindowMode(int) { return 0; }
int HeadlessBackend::Init() { return 0; }
int HeadlessBackend::End() {
    images_.Clear();
    sounds_.Clear();
    return 0;
}
int HeadlessBackend::SetDrawScreen(int) { return 0; }

int HeadlessBackend::ScreenFlip() {
    ++pass_;
    if (onPass) onPass(*this, pass_);
    return pass_ == failScreenFlipAtPass ? -1 : 0;
}

int HeadlessBackend::ProcessMessage() {
    if (closeRequested_ || pass_ == failProcessMessageAtPass) return -1;
    return 0;
}

int HeadlessBackend::ClearDrawScreen(const RECT*) {
    return pass_ == failClearDrawScreenAtPass ? -1 : 0;
}

int HeadlessBackend::GetHitKeyStateAll(char* keys256) {
    if (keys256 == nullptr) return -1;
    for (std::size_t i = 0; i < 256; ++i) keys256[i] = keys_[i];
    return 0;
}
int HeadlessBackend::GetMousePoint(int* x, int* y) {
    if (x != nullptr) *x = mouseX_;
    if (y != nullptr) *y = mouseY_;
    return 0;
}
int HeadlessBackend::GetMouseInput() { return mouseButtons_; }
int HeadlessBackend::GetMouseWheelRotVol(int clear) {
    const int v = wheel_;
    if (clear) wheel_ = 0;
    return v;
}
int HeadlessBackend::GetJoypadInputState(int) { return padBits_; }

int HeadlessBackend::LoadGraph(const char* path) {
    PngInfo info;
    if (path == nullptr || !LoadPngFile(path, &info)) return -1;
    return images_.Add(Image{info.width, info.height});
}

int HeadlessBackend::LoadDivGraph(const char* path, int allNum, int xNum, int yNum, int xSize, int ySize, int* cells) {
    if (cells == nullptr || allNum <= 0) return -1;
    for (int i = 0; i < allNum; ++i) cells[i] = -1;
    PngInfo info;
    if (path == nullptr || xNum <= 0 || yNum <= 0 || xSize <= 0 || ySize <= 0 || allNum > xNum * yNum) return -1;
    if (!LoadPngFile(path, &info)) return -1;
    if (static_cast<long long>(xNum) * xSize > info.width || static_cast<long long>(yNum) * ySize > info.height) return -1;
    for (int i = 0; i < allNum; ++i) cells[i] = images_.Add(Image{xSize, ySize});
    return 0;
}

int HeadlessBackend::DeleteGraph(int handle) { return images_.Remove(handle) ? 0 : -1; }
int HeadlessBackend::InitGraph() {
    images_.Clear();
    return 0;
}
int HeadlessBackend::GetGraphSize(int handle, int* w, int* h) {
    const Image* img = images_.Find(handle);
    if (img == nullptr) return -1;
    if (w != nullptr) *w = img->width;
    if (h != nullptr) *h = img->height;
    return 0;
}

int HeadlessBackend::DrawGraph(int, int, int handle, int) { return images_.Find(handle) ? 0 : -1; }
int HeadlessBackend::DrawRotaGraph(int, int, double, double, int handle, int, int) {
    return images_.Find(handle) ? 0 : -1;
}
int HeadlessBackend::DrawOval(int, int, int, int, unsigned int, int) { return 0; }
int HeadlessBackend::DrawBox(int, int, int, int, unsigned int, int) { return 0; }
int HeadlessBackend::SetDrawBlendMode(int mode, int) {
    blendMode_ = mode;
    return 0;
}
int HeadlessBackend::SetDrawBright(int r, int g, int b) {
    bright_ = {r, g, b};
    return 0;
}

int HeadlessBackend::ChangeFont(const char*, int) { return 0; }
int HeadlessBackend::ChangeFontType(int) { return 0; }
int HeadlessBackend::SetFontSize(int) { return 0; }
int HeadlessBackend::DrawText(int, int, unsigned int, const char* text) { return text == nullptr ? -1 : 0; }

int HeadlessBackend::LoadSoundMem(const char* path, int) {
    OggInfo info;
    if (path == nullptr || !LoadOggVorbisFile(path, &info)) return -1;
    Sound s;
    s.lengthPasses = static_cast<long long>(std::ceil(info.Seconds() * kPassesPerSecond));
    return sounds_.Add(s);
}

bool HeadlessBackend::SoundPlaying(int handle) const {
    const Sound* s = sounds_.Find(handle);
    if (s == nullptr || !s->playing) return false;
    return s->looping || pass_ < s->startPass + s->lengthPasses;
}

int HeadlessBackend::PlaySoundMem(int handle, int playType, int topPosition) {
    Sound* s = sounds_.Find(handle);
    if (s == nullptr) return -1;
    if (topPosition || !SoundPlaying(handle)) s->startPass = pass_;
    s->playing = true;
    s->looping = (playType & DX_PLAYTYPE_LOOPBIT) != 0;
    if (playType == DX_PLAYTYPE_NORMAL) s->playing = false;  // played through before returning
    return 0;
}
int HeadlessBackend::StopSoundMem(int handle) {
    Sound* s = sounds_.Find(handle);
    if (s == nullptr) return -1;
    s->playing = false;
    return 0;
}
int HeadlessBackend::CheckSoundMem(int handle) {
    if (sounds_.Find(handle) == nullptr) return -1;
    return SoundPlaying(handle) ? 1 : 0;
}
int HeadlessBackend::DeleteSoundMem(int handle) { return sounds_.Remove(handle) ? 0 : -1; }
int HeadlessBackend::InitSoundMem() {
    sounds_.Clear();
    return 0;
}
int HeadlessBackend::ChangeVolumeSoundMem(int volume, int handle) {
    Sound* s = sounds_.Find(handle);
    if (s == nullptr) return -1;
    s->volume = volume < 0 ? 0 : volume > 255 ? 255 : volume;
    return 0;
}
int HeadlessBackend::SetLoopPosSoundMem(int, int handle) { return sounds_.Find(handle) ? 0 : -1; }

}  // namespace platform
