// The call trace: one line per call the game makes into the kit, in call order,
//   <pass> <Op>(<arg>, <arg>, ...) -> <result>
// where <pass> is 0 during start-up and n during the n-th pass of the frame loop (a pass begins
// with its ScreenFlip). Tests read the lines; the demo tool streams them to a file.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class Recorder {
public:
    // Keep lines in memory (for tests); on by default.
    void KeepLines(bool keep) { keep_ = keep; }
    // Also write every line to this stream as it comes (not owned; nullptr for none).
    void SetSink(std::FILE* sink) { sink_ = sink; }
    // Also hand every line to this function as it comes (empty for none): for watching a long
    // run without keeping its lines.
    void SetListener(std::function<void(std::string_view line)> listener) { listener_ = std::move(listener); }

    int Pass() const { return pass_; }
    void BeginPass() { ++pass_; }
    void Record(std::string_view callWithArgs, long long result);

    const std::vector<std::string>& Lines() const { return lines_; }
    void Clear() {
        lines_.clear();
        pass_ = 0;
    }

private:
    std::vector<std::string> lines_;
    std::FILE* sink_ = nullptr;
    std::function<void(std::string_view)> listener_;
    bool keep_ = true;
    int pass_ = 0;
};

// Builds "Op(arg, arg, ...)" with the trace's formatting rules.
class TraceCall {
public:
    explicit TraceCall(std::string_view op);
    TraceCall& Int(long long v);
    TraceCall& IntAt(const int* v);  // the value pointed at, or null
    TraceCall& Dbl(double v);
    TraceCall& Str(const char* s);  // quoted and escaped, or null
    TraceCall& Str(std::string_view s);
    TraceCall& Raw(std::string_view s);
    std::string Done() const { return text_ + ")"; }

private:
    void Sep();
    std::string text_;
    bool first_ = true;
};

// Quotes bytes as the trace writes strings: printable ASCII as is (with \" and \\), the rest as \xHH.
std::string QuoteBytes(std::string_view bytes);
// Shortest round-trip form of a double ("0.5", "0", "160").
std::string ShortestDouble(double v);

}  // namespace platform
