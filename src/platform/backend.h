// The seam between the kit API (dxlib.h) and the machinery behind it. One backend is active at a
// time: the headless one for tests and demos, the SDL one for play. Random numbers, colours and
// file reading are the same for every backend and live in the API layer itself.
#pragma once

#include <memory>

#include "platform/dxlib.h"

namespace platform {

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    // True when Init could not bring the backend up (no display, say): the game then ends at its
    // first pass, and the program reports the failure in its exit status.
    virtual bool InitFailed() const { return false; }

    // Set-up and shut-down
    virtual int SetMainWindowText(const char* text) = 0;
    virtual int SetGraphMode(int w, int h, int bits, int refreshRate) = 0;
    virtual int ChangeWindowMode(int windowed) = 0;
    virtual int Init() = 0;
    virtual int End() = 0;
    virtual int SetDrawScreen(int screen) = 0;

    // The loop
    virtual int ScreenFlip() = 0;
    virtual int ProcessMessage() = 0;
    virtual int ClearDrawScreen(const RECT* rect) = 0;

    // Input
    virtual int GetHitKeyStateAll(char* keys256) = 0;
    virtual int GetMousePoint(int* x, int* y) = 0;
    virtual int GetMouseInput() = 0;
    virtual int GetMouseWheelRotVol(int clear) = 0;
    virtual int GetJoypadInputState(int inputType) = 0;
    // The pad buttons held now, as PAD_INPUT_* bits (0 without a pad). Not a kit call and not
    // recorded: the input layer asks it once a frame whether to read the pad through
    // GetJoypadInputState, which must report the same bits.
    virtual int PadButtons() { return 0; }

    // Images
    virtual int LoadGraph(const char* path) = 0;
    // Fills cells[0..allNum-1] (cell n is column n % xNum, row n / xNum); on failure every cell
    // is -1 and the result is -1.
    virtual int LoadDivGraph(const char* path, int allNum, int xNum, int yNum, int xSize, int ySize,
                             int* cells) = 0;
    virtual int DeleteGraph(int handle) = 0;
    virtual int InitGraph() = 0;
    virtual int GetGraphSize(int handle, int* w, int* h) = 0;

    // Drawing
    virtual int DrawGraph(int x, int y, int handle, int trans) = 0;
    virtual int DrawRotaGraph(int x, int y, double scale, double angle, int handle, int trans,
                              int reverseX) = 0;
    virtual int DrawOval(int x, int y, int rx, int ry, unsigned int color, int fill) = 0;
    virtual int DrawBox(int x1, int y1, int x2, int y2, unsigned int color, int fill) = 0;
    virtual int SetDrawBlendMode(int mode, int param) = 0;
    virtual int SetDrawBright(int r, int g, int b) = 0;

    // Text: `text` is already formatted, Shift-JIS bytes.
    virtual int ChangeFont(const char* name, int charSet) = 0;
    virtual int ChangeFontType(int type) = 0;
    virtual int SetFontSize(int size) = 0;
    virtual int DrawText(int x, int y, unsigned int color, const char* text) = 0;

    // Sounds
    virtual int LoadSoundMem(const char* path, int bufferNum) = 0;
    virtual int PlaySoundMem(int handle, int playType, int topPosition) = 0;
    virtual int StopSoundMem(int handle) = 0;
    virtual int CheckSoundMem(int handle) = 0;
    virtual int DeleteSoundMem(int handle) = 0;
    virtual int InitSoundMem() = 0;
    virtual int ChangeVolumeSoundMem(int volume, int handle) = 0;
    virtual int SetLoopPosSoundMem(int loopTime, int handle) = 0;
};

class Recorder;

// Installs the backend that the API functions call; returns the previous one.
std::unique_ptr<Backend> SetBackend(std::unique_ptr<Backend> backend);
// The active backend (a headless one is made on first use when none was installed).
Backend& ActiveBackend();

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
