// Story tables and the speech-balloon sheet.
#pragma once

#include <string>
#include <vector>

#include "image.h"

namespace assetgen {

// UTF-8 to CP932 (Shift-JIS) with iconv; throws when a character has no CP932 form.
std::string Utf8ToCp932(const std::string& utf8);

// The lines of a story source: one per non-comment line; a line "_" stands for a line that
// shows nothing (written as a single space). Leading and trailing blanks are dropped.
std::vector<std::string> ReadStoryLines(const std::string& path);

struct StoryOptions {
    int rows = 0;       // rows the table must have
    int cells = 0;      // cells per row
    int maxWidth = 0;   // widest line allowed, in pixels at the font size
    int fontSize = 20;
};

// Builds the CSV bytes (CP932, CR LF). One source: its lines fill the rows, `cells` at a time.
// Several sources: source k is column k, its line i row i. Checks the counts, commas, glyphs and
// widths and throws with the offending line on any failure.
std::string BuildStoryTable(const std::vector<std::string>& sources, const StoryOptions& options);

// The balloon sheet: 3 columns x 5 rows of 250 x 50 cells. Source lines: "PERSONA SLOT "words"".
Image PaintBalloons(const std::string& sourcePath);

// Where a persona's slot sits in the sheet (column, row).
struct Cell {
    int column;
    int row;
};
Cell BalloonCell(int persona, int slot);

// A contact sheet for choosing a face: every family draws the same lines at one size, white on
// the story window's dark blue and black on the endings' paper.
Image PaintSpecimen(const std::vector<std::string>& families, const std::vector<std::string>& lines, int size);

}  // namespace assetgen
