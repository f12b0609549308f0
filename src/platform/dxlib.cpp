// The kit API: each operation of kit_ops.def calls the kit's member of the same name and, when a
// recorder is attached, writes one trace line with its arguments and result.
#include "platform/dxlib.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/headless_backend.h"
#include "platform/kit.h"
#include "platform/recorder.h"

namespace platform {
namespace {

// The backend, the kit over it and the recorder: one of each for the process.
struct Shared {
    // Owns the backend. The kit holds only a raw pointer to it, set by Attach.
    std::unique_ptr<Backend> backend;
    Kit kit;
    // Not owned. When it is nullptr, calls run without being traced.
    Recorder* recorder = nullptr;
};

// A function-local static built on first use, so the state exists even when another static
// initialiser calls the API first.
Shared& S() {
    static Shared s;
    return s;
}

// The arguments that follow a printf format, for the trace. Walks the conversions the way printf
// does and pulls each argument with the matching type.
std::vector<std::string> FormatArguments(const char* format, va_list args) {
    std::vector<std::string> out;
    if (format == nullptr) return out;
    for (const char* p = format; *p != '\0'; ++p) {
        if (*p != '%') continue;
        // Steps past the '%'. A "%%" takes no argument, and a lone '%' at the end of the format
        // stops the walk.
        ++p;
        if (*p == '%') continue;
        if (*p == '\0') break;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') ++p;
        // Handles width and precision. A '*' pulls an int argument, which is traced in its place;
        // digits pull nothing.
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
        // Reads the length modifiers. 'l' is counted toward long or long long. 'z', 'j' and 't'
        // are pulled as long long. 'h' changes nothing, because short arguments arrive promoted to
        // int.
        int longs = 0;
        bool size = false;
        for (;; ++p) {
            if (*p == 'l') ++longs;
            else if (*p == 'h') {
            } else if (*p == 'z' || *p == 'j' || *p == 't') size = true;
            else if (*p == 'L') {
            } else break;
        }
        // '%c' is pulled as the promoted int, so the trace shows its number, not the character.
        switch (*p) {
            case 'd':
            case 'i':
            case 'c':
                if (size || longs >= 2) out.push_back(std::to_string(va_arg(args, long long)));
                else if (longs == 1) out.push_back(std::to_string(va_arg(args, long)));
                else out.push_back(std::to_string(va_arg(args, int)));
                break;
            case 'u':
            case 'x':
            case 'X':
            case 'o':
                if (size || longs >= 2) out.push_back(std::to_string(va_arg(args, unsigned long long)));
                else if (longs == 1) out.push_back(std::to_string(va_arg(args, unsigned long)));
                else out.push_back(std::to_string(va_arg(args, unsigned int)));
                break;
            case 'f':
            case 'F':
            case 'e':
            case 'E':
            case 'g':
            case 'G':
            case 'a':
            // Every floating conversion pulls a double, because float arguments are promoted to
            // double.
            case 'A': out.push_back(ShortestDouble(va_arg(args, double))); break;
            case 's': {
                const char* s = va_arg(args, const char*);
                out.push_back(s == nullptr ? std::string("null") : QuoteBytes(s));
                break;
            }
            // Pointers are traced only as null or ptr, so the trace never depends on addresses.
            case 'p': {
                const void* ptr = va_arg(args, const void*);
                out.push_back(ptr == nullptr ? std::string("null") : std::string("ptr"));
                break;
            }
            // A format that ends inside a conversion stops here; otherwise the loop's ++p would
            // step past the terminator.
            case '\0': return out;
            default: break;
        }
    }
    return out;
}

}  // namespace

// The kit is attached first, and Attach releases every image and sound through the old backend.
// Only then is ownership swapped. The old backend is returned, so the caller decides when it is
// destroyed.
std::unique_ptr<Backend> SetBackend(std::unique_ptr<Backend> backend) {
    S().kit.Attach(backend.get());
    std::swap(S().backend, backend);
    return backend;
}

Backend& ActiveBackend() {
    // The first call with no backend set falls back to a HeadlessBackend, so the API works without
    // any set-up.
    if (!S().backend) SetBackend(std::make_unique<HeadlessBackend>());
    return *S().backend;
}

Kit& ActiveKit() {
    // Called only for its side effect: it guarantees a backend is attached before the kit is used.
    ActiveBackend();
    return S().kit;
}

void SetRecorder(Recorder* recorder) { S().recorder = recorder; }
Recorder* ActiveRecorder() { return S().recorder; }

void SeedRandom(unsigned long long seed) { ActiveKit().SeedRandom(seed); }
void SetRandomConstant(int value) { ActiveKit().SetRandomConstant(value); }
void ResetSharedState() { ActiveKit().ResetShared(); }

// --- How the trace writes arguments that are not plain numbers or strings --------------------

std::string RectText(const RECT* rect) {
    // Null prints as null; otherwise the four edges, e.g. {0 0 640 480}.
    if (rect == nullptr) return "null";
    return "{" + std::to_string(rect->left) + " " + std::to_string(rect->top) + " " + std::to_string(rect->right) +
           " " + std::to_string(rect->bottom) + "}";
}

// Lists the codes of held keys; for example, keys 1 and 44 held gives [1 44]. A null buffer gives
// []. Exactly 256 entries are read.
std::string HeldKeyList(const char* keys) {
    std::string list = "[";
    for (int k = 0; keys != nullptr && k < 256; ++k) {
        if (keys[k] == 0) continue;
        if (list.size() > 1) list += ' ';
        list += std::to_string(k);
    }
    return list + "]";
}

// Null prints as null; otherwise the first count handles, separated by spaces.
std::string HandleList(const int* handles, int count) {
    if (handles == nullptr) return "null";
    std::string s = "[";
    for (int i = 0; i < count; ++i) {
        if (i > 0) s += ' ';
        s += std::to_string(handles[i]);
    }
    return s + "]";
}

std::string GraphSizeText(int handle) {
    // Reads the kit's image table directly, not the traced GetGraphSize, so the lookup adds no
    // trace line. An unknown handle shows 0, 0.
    const auto [w, h] = S().kit.ImageSize(handle);
    return std::to_string(w) + ", " + std::to_string(h);
}

// Covers only the bytes the call reported storing. A negative count, meaning failure, or a null
// buffer gives an empty view.
std::string_view LineRead(const char* buffer, int stored) {
    return stored >= 0 && buffer != nullptr ? std::string_view(buffer, static_cast<std::size_t>(stored))
                                            : std::string_view();
}

}  // namespace platform

// --- The operations -----------------------------------------------------------------------------

#define KIT_DEFAULT(value)
// Each KIT_OP entry becomes a function here. For ScreenFlip, the recorder's pass begins before the
// kit call and before its own trace line. The trace expression fills t with the arguments, and the
// result is recorded widened to long long.
#define KIT_OP(Result, name, parameters, arguments, trace)                                         \
    Result name parameters {                                                                       \
        platform::Recorder* recorder = platform::ActiveRecorder();                                 \
        if (recorder != nullptr && std::string_view(#name) == "ScreenFlip") recorder->BeginPass(); \
        const Result result = platform::ActiveKit().name arguments;                                \
        if (recorder != nullptr) {                                                                 \
            platform::TraceCall t(#name);                                                          \
            trace;                                                                                 \
            recorder->Record(t.Done(), static_cast<long long>(result));                            \
        }                                                                                          \
        return result;                                                                             \
    }
// Formatting operations expand to nothing here. DrawFormatString is written out by hand below,
// because it must format its variadic arguments itself.
#define KIT_OP_FORMAT(result, name, parameters)
#include "platform/kit_ops.def"
#undef KIT_OP
#undef KIT_OP_FORMAT
#undef KIT_DEFAULT

// Measures first with a null buffer, then writes into n + 1 bytes and trims the terminator. The
// measuring call uses up args, so the copy named again does the writing.
int DrawFormatString(int x, int y, unsigned int color, const char* formatString, ...) {
    std::string text;
    if (formatString != nullptr) {
        va_list args;
        va_start(args, formatString);
        va_list again;
        va_copy(again, args);
        const int n = std::vsnprintf(nullptr, 0, formatString, args);
        if (n > 0) {
            text.resize(static_cast<std::size_t>(n) + 1);
            std::vsnprintf(text.data(), text.size(), formatString, again);
            text.resize(static_cast<std::size_t>(n));
        }
        va_end(again);
        va_end(args);
    }
    // A null format returns -1 without drawing. An empty format, or one that fails, draws empty
    // text.
    const int result = formatString == nullptr ? -1 : platform::ActiveKit().DrawText(x, y, color, text.c_str());
    if (platform::Recorder* recorder = platform::ActiveRecorder()) {
        // The arguments are walked a second time with a fresh va_start, because the first pair was
        // already ended.
        va_list args;
        va_start(args, formatString);
        const auto extra = platform::FormatArguments(formatString, args);
        va_end(args);
        platform::TraceCall t("DrawFormatString");
        t.Int(x).Int(y).Int(color).Str(formatString);
        for (const auto& a : extra) t.Raw(a);
        recorder->Record(t.Done(), result);
    }
    return result;
}

// --- Key names ----------------------------------------------------------------------------------

const KeyName kKeyNames[] = {
#define KIT_KEY(name, code, scancode) {#name, code},
#define KIT_KEY_ALSO(code, scancode)
#include "platform/kit_keys.def"
#undef KIT_KEY
#undef KIT_KEY_ALSO
};
// One entry per KIT_KEY line; KIT_KEY_ALSO lines add none.
const int kKeyNameCount = static_cast<int>(sizeof kKeyNames / sizeof kKeyNames[0]);

// A linear search for an exact, case-sensitive match; the first match wins.
int KeyCodeFromName(const char* name) {
    if (name == nullptr) return -1;
    for (const KeyName& k : kKeyNames)
        if (std::strcmp(k.name, name) == 0) return k.code;
    return -1;
}

// When a code has several names, the one listed first in kit_keys.def is returned.
const char* KeyNameFromCode(int code) {
    for (const KeyName& k : kKeyNames)
        if (k.code == code) return k.name;
    return nullptr;
}
