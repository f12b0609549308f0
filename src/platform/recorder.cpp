/*
 * Formats trace lines: TraceCall builds the "Op(args)" text with comma separators, quoted strings
 * and shortest doubles, and Recorder::Record prefixes the pass number, appends the result, and
 * passes the line to the sink, the listener and the kept list.
 */
#include "platform/recorder.h"

#include <charconv>

namespace platform {

void Recorder::Record(std::string_view callWithArgs, long long result) {
    std::string line = std::to_string(pass_);
    line += ' ';
    line += callWithArgs;
    line += " -> ";
    line += std::to_string(result);
    // The newline is written only to the sink; the listener and the kept lines get the text
    // without it.
    if (sink_ != nullptr) {
        std::fwrite(line.data(), 1, line.size(), sink_);
        std::fputc('\n', sink_);
    }
    if (listener_) listener_(line);
    // Moved last, after the sink and the listener have read it.
    if (keep_) lines_.push_back(std::move(line));
}

TraceCall::TraceCall(std::string_view op) : text_(op) { text_ += '('; }

void TraceCall::Sep() {
    // The first argument gets no separator; every later one is preceded by ", ".
    if (!first_) text_ += ", ";
    first_ = false;
}

TraceCall& TraceCall::Int(long long v) {
    Sep();
    text_ += std::to_string(v);
    return *this;
}

TraceCall& TraceCall::IntAt(const int* v) {
    if (v == nullptr) return Raw("null");
    return Int(*v);
}

TraceCall& TraceCall::Dbl(double v) {
    Sep();
    text_ += ShortestDouble(v);
    return *this;
}

TraceCall& TraceCall::Str(const char* s) {
    Sep();
    text_ += s == nullptr ? std::string("null") : QuoteBytes(s);
    return *this;
}

TraceCall& TraceCall::Str(std::string_view s) {
    Sep();
    text_ += QuoteBytes(s);
    return *this;
}

TraceCall& TraceCall::Raw(std::string_view s) {
    Sep();
    text_ += s;
    return *this;
}

std::string QuoteBytes(std::string_view bytes) {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "\"";
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c <= 0x7e) {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            // High nibble, then low nibble: a newline (byte 10) becomes \x0a.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    out += '"';
    return out;
}

std::string ShortestDouble(double v) {
    char buf[64];
    // With no format given, to_chars writes the shortest text that reads back as exactly the same
    // double.
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

}  // namespace platform
