// The kit API: forwards every call to the active backend and, when a recorder is attached,
// writes it to the call trace with its arguments and result.
#include "platform/dxlib.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/common/file_table.h"
#include "platform/common/handle_table.h"
#include "platform/common/random.h"
#include "platform/headless/headless_backend.h"
#include "platform/input_log.h"
#include "platform/recorder.h"

namespace platform {
namespace {

struct Shared {
    std::unique_ptr<Backend> backend;
    Recorder* recorder = nullptr;
    Random random{1};
    int randomConstant = -1;
    FileTable files;
    int nextHandle = 1;
};

Shared& S() {
    static Shared s;
    return s;
}

// Records one call when a recorder is attached; returns the result unchanged.
template <typename Build>
long long Rec(long long result, Build&& build) {
    if (Recorder* r = S().recorder) r->Record(build().Done(), result);
    return result;
}

// The arguments that follow a printf format, for the trace. Walks the conversions the way printf
// does and pulls each argument with the matching type.
std::vector<std::string> FormatArguments(const char* format, va_list args) {
    std::vector<std::string> out;
    if (format == nullptr) return out;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        if (*p == '\0') break;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') ++p;
        auto starOrDigits = [&] {
            if (*p == '*') {
                out.push_back(std::to_string(va_arg(args, int)));
                ++p;
            } else {
                while (*p >= '0' && *p <= '9') ++p;
            }
        };
        starOrDigits();
        if (*p == '.') {
            ++p;
            starOrDigits();
        }
        int longs = 0;
        bool size = false;
        for (;; ++p) {
            if (*p == 'l') ++longs;
            else if (*p == 'h') {}
            else if (*p == 'z' || *p == 'j' || *p == 't') size = true;
            else if (*p == 'L') {}
            else break;
        }
        switch (*p) {
            case 'd': case 'i': case 'c':
                if (size || longs >= 2) out.push_back(std::to_string(va_arg(args, long long)));
                else if (longs == 1) out.push_back(std::to_string(va_arg(args, long)));
                else out.push_back(std::to_string(va_arg(args, int)));
                break;
            case 'u': case 'x': case 'X': case 'o':
                if (size || longs >= 2) out.push_back(std::to_string(va_arg(args, unsigned long long)));
                else if (longs == 1) out.push_back(std::to_string(va_arg(args, unsigned long)));
                else out.push_back(std::to_string(va_arg(args, unsigned int)));
                break;
            case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
                out.push_back(ShortestDouble(va_arg(args, double)));
                break;
            case 's': {
                const char* s = va_arg(args, const char*);
                out.push_back(s == nullptr ? std::string("null") : QuoteBytes(s));
                break;
            }
            case 'p': {
                const void* ptr = va_arg(args, const void*);
                out.push_back(ptr == nullptr ? std::string("null") : std::string("ptr"));
                break;
            }
            case '\0':
                return out;
            default:
                break;
        }
    }
    return out;
}

std::string CellList(const int* cells, int count) {
    std::string s = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0) s += ' ';
        s += std::to_string(cells[i]);
    }
    return s + "]";
}

}  // namespace

int NextHandle() { return S().nextHandle++; }

std::unique_ptr<Backend> SetBackend(std::unique_ptr<Backend> backend) {
    std::swap(S().backend, backend);
    return backend;
}

Backend& ActiveBackend() {
    if (!S().backend) S().backend = std::make_unique<HeadlessBackend>();
    return *S().backend;
}

void SetRecorder(Recorder* recorder) { S().recorder = recorder; }
Recorder* ActiveRecorder() { return S().recorder; }

void SeedRandom(unsigned long long seed) { S().random.Seed(seed); }
void SetRandomConstant(int value) { S().randomConstant = value; }

void ResetSharedState() {
    S().files.CloseAll();
    S().random.Seed(1);
    S().randomConstant = -1;
}

}  // namespace platform

using platform::ActiveBackend;
using platform::Rec;
using platform::TraceCall;
#define B ActiveBackend()

int SetMainWindowText(const char* windowText) {
    return int(Rec(B.SetMainWindowText(windowText), [&] { return TraceCall("SetMainWindowText").Str(windowText); }));
}
int SetGraphMode(int w, int h, int bits, int rate) {
    return int(Rec(B.SetGraphMode(w, h, bits, rate),
                   [&] { return TraceCall("SetGraphMode").Int(w).Int(h).Int(bits).Int(rate); }));
}
int ChangeWindowMode(int flag) {
    return int(Rec(B.ChangeWindowMode(flag), [&] { return TraceCall("ChangeWindowMode").Int(flag); }));
}
int DxLib_Init() { return int(Rec(B.Init(), [&] { return TraceCall("DxLib_Init"); })); }
int DxLib_End() { return int(Rec(B.End(), [&] { return TraceCall("DxLib_End"); })); }
int SetDrawScreen(int screen) {
    return int(Rec(B.SetDrawScreen(screen), [&] { return TraceCall("SetDrawScreen").Int(screen); }));
}

int ScreenFlip() {
    if (platform::Recorder* r = platform::ActiveRecorder()) r->BeginPass();
    if (platform::InputLog* log = platform::ActiveInputLog()) log->BeginPass();
    return int(Rec(B.ScreenFlip(), [&] { return TraceCall("ScreenFlip"); }));
}
int ProcessMessage() {
    const int r = B.ProcessMessage();
    if (platform::InputLog* log = platform::ActiveInputLog(); log != nullptr && r != 0) log->Closed();
    return int(Rec(r, [&] { return TraceCall("ProcessMessage"); }));
}
int ClearDrawScreen(const RECT* rect) {
    return int(Rec(B.ClearDrawScreen(rect), [&] {
        TraceCall c("ClearDrawScreen");
        if (rect == nullptr) return c.Raw("null");
        return c.Raw("{" + std::to_string(rect->left) + " " + std::to_string(rect->top) + " " +
                     std::to_string(rect->right) + " " + std::to_string(rect->bottom) + "}");
    }));
}

int GetHitKeyStateAll(char* keys) {
    const int r = B.GetHitKeyStateAll(keys);
    if (platform::InputLog* log = platform::ActiveInputLog(); log != nullptr && r == 0) log->Keys(keys);
    return int(Rec(r, [&] {
        std::string list = "[";
        bool first = true;
        for (int k = 0; keys != nullptr && k < 256; ++k) {
            if (keys[k] == 0) continue;
            if (!first) list += ' ';
            list += std::to_string(k);
            first = false;
        }
        return TraceCall("GetHitKeyStateAll").Raw(list + "]");
    }));
}
int GetMousePoint(int* x, int* y) {
    const int r = B.GetMousePoint(x, y);
    return int(Rec(r, [&] {
        TraceCall c("GetMousePoint");
        if (x != nullptr) c.Int(*x); else c.Raw("null");
        if (y != nullptr) c.Int(*y); else c.Raw("null");
        return c;
    }));
}
int GetMouseInput() { return int(Rec(B.GetMouseInput(), [&] { return TraceCall("GetMouseInput"); })); }
int GetMouseWheelRotVol(int clear) {
    return int(Rec(B.GetMouseWheelRotVol(clear), [&] { return TraceCall("GetMouseWheelRotVol").Int(clear); }));
}
int GetJoypadInputState(int inputType) {
    const int r = B.GetJoypadInputState(inputType);
    if (platform::InputLog* log = platform::ActiveInputLog(); log != nullptr && (inputType & 0xFFF) == DX_INPUT_PAD1)
        log->Pad(r);
    return int(Rec(r, [&] { return TraceCall("GetJoypadInputState").Int(inputType); }));
}

int LoadGraph(const char* file, int notUse3D) {
    return int(Rec(B.LoadGraph(file), [&] { return TraceCall("LoadGraph").Str(file).Int(notUse3D); }));
}
int LoadDivGraph(const char* file, int allNum, int xNum, int yNum, int xSize, int ySize, int* cells, int notUse3D) {
    int r = -1;
    if (cells != nullptr && allNum > 0) r = B.LoadDivGraph(file, allNum, xNum, yNum, xSize, ySize, cells);
    return int(Rec(r, [&] {
        return TraceCall("LoadDivGraph").Str(file).Int(allNum).Int(xNum).Int(yNum).Int(xSize).Int(ySize)
            .Raw(cells == nullptr ? std::string("null") : platform::CellList(cells, allNum > 0 ? allNum : 0))
            .Int(notUse3D);
    }));
}
int DeleteGraph(int h, int logOut) {
    return int(Rec(B.DeleteGraph(h), [&] { return TraceCall("DeleteGraph").Int(h).Int(logOut); }));
}
int InitGraph() { return int(Rec(B.InitGraph(), [&] { return TraceCall("InitGraph"); })); }
int GetGraphSize(int h, int* w, int* hh) {
    int tw = 0, th = 0;
    const int r = B.GetGraphSize(h, &tw, &th);
    if (r == 0) {
        if (w != nullptr) *w = tw;
        if (hh != nullptr) *hh = th;
    }
    return int(Rec(r, [&] { return TraceCall("GetGraphSize").Int(h).Int(tw).Int(th); }));
}

int DrawGraph(int x, int y, int h, int trans) {
    return int(Rec(B.DrawGraph(x, y, h, trans), [&] { return TraceCall("DrawGraph").Int(x).Int(y).Int(h).Int(trans); }));
}
int DrawRotaGraph(int x, int y, double scale, double angle, int h, int trans, int reverse) {
    return int(Rec(B.DrawRotaGraph(x, y, scale, angle, h, trans, reverse), [&] {
        return TraceCall("DrawRotaGraph").Int(x).Int(y).Dbl(scale).Dbl(angle).Int(h).Int(trans).Int(reverse);
    }));
}
int DrawOval(int x, int y, int rx, int ry, unsigned int color, int fill) {
    return int(Rec(B.DrawOval(x, y, rx, ry, color, fill),
                   [&] { return TraceCall("DrawOval").Int(x).Int(y).Int(rx).Int(ry).Int(color).Int(fill); }));
}
int DrawBox(int x1, int y1, int x2, int y2, unsigned int color, int fill) {
    return int(Rec(B.DrawBox(x1, y1, x2, y2, color, fill),
                   [&] { return TraceCall("DrawBox").Int(x1).Int(y1).Int(x2).Int(y2).Int(color).Int(fill); }));
}
int SetDrawBlendMode(int mode, int param) {
    return int(Rec(B.SetDrawBlendMode(mode, param), [&] { return TraceCall("SetDrawBlendMode").Int(mode).Int(param); }));
}
int SetDrawBright(int r, int g, int b) {
    return int(Rec(B.SetDrawBright(r, g, b), [&] { return TraceCall("SetDrawBright").Int(r).Int(g).Int(b); }));
}
unsigned int GetColor(int r, int g, int b) {
    auto clamp = [](int v) { return static_cast<unsigned int>(v < 0 ? 0 : v > 255 ? 255 : v); };
    const unsigned int c = (clamp(r) << 16) | (clamp(g) << 8) | clamp(b);
    Rec(c, [&] { return TraceCall("GetColor").Int(r).Int(g).Int(b); });
    return c;
}

int ChangeFont(const char* name, int charSet) {
    return int(Rec(B.ChangeFont(name, charSet), [&] { return TraceCall("ChangeFont").Str(name).Int(charSet); }));
}
int ChangeFontType(int type) {
    return int(Rec(B.ChangeFontType(type), [&] { return TraceCall("ChangeFontType").Int(type); }));
}
int SetFontSize(int size) { return int(Rec(B.SetFontSize(size), [&] { return TraceCall("SetFontSize").Int(size); })); }

int DrawFormatString(int x, int y, unsigned int color, const char* format, ...) {
    std::string text;
    if (format != nullptr) {
        va_list args;
        va_start(args, format);
        va_list again;
        va_copy(again, args);
        const int n = std::vsnprintf(nullptr, 0, format, args);
        if (n > 0) {
            text.resize(static_cast<std::size_t>(n) + 1);
            std::vsnprintf(text.data(), text.size(), format, again);
            text.resize(static_cast<std::size_t>(n));
        }
        va_end(again);
        va_end(args);
    }
    const int r = format == nullptr ? -1 : B.DrawText(x, y, color, text.c_str());
    if (platform::ActiveRecorder() != nullptr) {
        va_list args;
        va_start(args, format);
        const auto extra = platform::FormatArguments(format, args);
        va_end(args);
        Rec(r, [&] {
            TraceCall c("DrawFormatString");
            c.Int(x).Int(y).Int(color).Str(format);
            for (const auto& a : extra) c.Raw(a);
            return c;
        });
    }
    return r;
}
int DrawString(int x, int y, const char* string, unsigned int color) {
    const int r = string == nullptr ? -1 : B.DrawText(x, y, color, string);
    return int(Rec(r, [&] { return TraceCall("DrawString").Int(x).Int(y).Str(string).Int(color); }));
}

int LoadSoundMem(const char* file, int bufferNum, int unionHandle) {
    return int(Rec(B.LoadSoundMem(file, bufferNum),
                   [&] { return TraceCall("LoadSoundMem").Str(file).Int(bufferNum).Int(unionHandle); }));
}
int PlaySoundMem(int h, int playType, int top) {
    return int(Rec(B.PlaySoundMem(h, playType, top), [&] { return TraceCall("PlaySoundMem").Int(h).Int(playType).Int(top); }));
}
int StopSoundMem(int h) { return int(Rec(B.StopSoundMem(h), [&] { return TraceCall("StopSoundMem").Int(h); })); }
int CheckSoundMem(int h) { return int(Rec(B.CheckSoundMem(h), [&] { return TraceCall("CheckSoundMem").Int(h); })); }
int DeleteSoundMem(int h, int logOut) {
    return int(Rec(B.DeleteSoundMem(h), [&] { return TraceCall("DeleteSoundMem").Int(h).Int(logOut); }));
}
int InitSoundMem() { return int(Rec(B.InitSoundMem(), [&] { return TraceCall("InitSoundMem"); })); }
int ChangeVolumeSoundMem(int volume, int h) {
    return int(Rec(B.ChangeVolumeSoundMem(volume, h), [&] { return TraceCall("ChangeVolumeSoundMem").Int(volume).Int(h); }));
}
int SetLoopPosSoundMem(int loopTime, int h) {
    return int(Rec(B.SetLoopPosSoundMem(loopTime, h), [&] { return TraceCall("SetLoopPosSoundMem").Int(loopTime).Int(h); }));
}

int GetRand(int randMax) {
    auto& s = platform::S();
    int r;
    if (s.randomConstant >= 0) r = randMax < s.randomConstant ? (randMax < 0 ? 0 : randMax) : s.randomConstant;
    else r = s.random.Uniform(randMax);
    return int(Rec(r, [&] { return TraceCall("GetRand").Int(randMax); }));
}

int FileRead_open(const char* path, int aSync) {
    return int(Rec(platform::S().files.Open(path), [&] { return TraceCall("FileRead_open").Str(path).Int(aSync); }));
}
int FileRead_eof(int h) { return int(Rec(platform::S().files.Eof(h), [&] { return TraceCall("FileRead_eof").Int(h); })); }
int FileRead_gets(char* buffer, int size, int h) {
    const int r = platform::S().files.Gets(buffer, size, h);
    return int(Rec(r, [&] {
        TraceCall c("FileRead_gets");
        if (r >= 0) c.Str(std::string_view(buffer, static_cast<std::size_t>(r)));
        else c.Raw("\"\"");
        return c.Int(size).Int(h);
    }));
}
int FileRead_close(int h) { return int(Rec(platform::S().files.Close(h), [&] { return TraceCall("FileRead_close").Int(h); })); }
