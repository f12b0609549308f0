/*
 * Reads the generator's text sources and turns their words into numbers. ReadSource splits each
 * line into words, keeping quoted runs whole and cutting off comments, and ToNumber and ToInt
 * convert a word or throw with the file and line. ReadFileBytes and WriteFileBytes move whole
 * files as raw bytes.
 */
#include "script.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace assetgen {

namespace {
// at is the index of the '#'; the word is a colour when 6 or 8 hex digits follow and then the line
// ends or whitespace comes: "#a0b0c0" is a colour, while "#abc" and "# note" start comments.
bool IsColourWord(const std::string& s, std::size_t at) {
    std::size_t n = 0;
    while (at + 1 + n < s.size() && std::isxdigit(static_cast<unsigned char>(s[at + 1 + n]))) ++n;
    const bool ends = at + 1 + n == s.size() || std::isspace(static_cast<unsigned char>(s[at + 1 + n]));
    return ends && (n == 6 || n == 8);
}
}  // namespace

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<SourceLine> ReadSource(const std::string& path) {
    const std::string all = ReadFileBytes(path);
    std::vector<SourceLine> lines;
    std::istringstream in(all);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        // Removes the carriage return of CRLF line ends.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        SourceLine line;
        line.number = number;
        std::string word;
        bool inQuote = false;
        bool haveWord = false;
        std::size_t end = raw.size();
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            // Inside quotes every character, spaces and '#' included, joins the word; a quote in
            // mid-word joins both parts, so ab"c d" gives one word "abc d", and "" gives an empty
            // word.
            if (inQuote) {
                if (c == '"') inQuote = false;
                else word += c;
                continue;
            }
            if (c == '"') {
                inQuote = true;
                haveWord = true;
            } else if (c == '#' && !haveWord && !IsColourWord(raw, i)) {
                end = i;
                break;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                if (haveWord) line.words.push_back(word);
                word.clear();
                haveWord = false;
            } else {
                word += c;
                haveWord = true;
            }
        }
        if (inQuote) throw std::runtime_error(path + ":" + std::to_string(number) + ": unclosed quote");
        if (haveWord) line.words.push_back(word);
        line.text = raw.substr(0, end);
        lines.push_back(line);
    }
    return lines;
}

double ToNumber(const std::string& word, const std::string& where) {
    std::size_t used = 0;
    double v = 0;
    try {
        v = std::stod(word, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    // The whole word must be consumed: "3px" fails even though stod reads the 3.
    if (used != word.size() || word.empty()) throw std::runtime_error(where + ": '" + word + "' is not a number");
    return v;
}

int ToInt(const std::string& word, const std::string& where) {
    const double v = ToNumber(word, where);
    // "3.0" passes as 3; "2.5" is rejected.
    if (v != static_cast<double>(static_cast<int>(v)))
        throw std::runtime_error(where + ": '" + word + "' is not a whole number");
    return static_cast<int>(v);
}

}  // namespace assetgen
