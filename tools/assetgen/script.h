// Reading the generator's source files: lines split into words, "quoted words" kept whole.
#pragma once

#include <string>
#include <vector>

namespace assetgen {

struct SourceLine {
    int number = 0;                  // 1-based line number in the file
    std::string text;                // the line without its comment and end
    std::vector<std::string> words;  // the words of the line
};

// Reads a UTF-8 source file. '#' starts a comment when it begins a word and is not followed by a
// hex colour (so "#a0b0c0" is a word). Empty lines are kept (with no words).
std::vector<SourceLine> ReadSource(const std::string& path);

// Whole file as bytes; throws std::runtime_error when it cannot be read.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Number parsing with a clear error naming the file and line.
double ToNumber(const std::string& word, const std::string& where);
int ToInt(const std::string& word, const std::string& where);

}  // namespace assetgen
