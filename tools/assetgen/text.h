// Story tables and the speech-balloon sheet.
#pragma once

#include <string>
#include <vector>

#include "font.h"
#include "image.h"

namespace assetgen {

// UTF-8 to CP932 (Shift-JIS) with iconv; throws when a character has no CP932 form.
std::string Utf8ToCp932(const std::string& utf8);

// The lines of a story source: one per non-comment line; a line "_" stands for a line that
// shows nothing (written as a single space). Leading and trailing blanks are dropped.
std::vector<std::string> ReadStoryLines(const std::string& path);

struct StoryOptions {
    int rows = 0;      // rows the table must have
    int cells = 0;     // cells per row
    int maxWidth = 0;  // widest line allowed, in pixels at the font size
    int fontSize = 20;
    // Faces the lines are measured in (the widest counts); the first must have every character.
    std::vector<std::string> families = kStoryFamilies;
};

// Builds the CSV bytes (CP932, CR LF). One source: its lines fill the rows, `cells` at a time.
// Several sources: source k is column k, its line i row i. Checks the counts, commas, glyphs and
// widths and throws with the offending line on any failure.
std::string BuildStoryTable(const std::vector<std::string>& sources, const StoryOptions& options);

// Words lettered into a picture: the face and its pixel size.
struct Lettering {
    std::string family = kLetteringFamily;
    int size = 18;
};

// The balloon sheet: 3 columns x 5 rows of 250 x 50 cells. Source lines: "PERSONA SLOT "words"".
// Every balloon is lettered at the same size; words too wide for it are an error. Everything
// visible stays in the top 40 rows of its cell, since the bottom lane's balloon is drawn with
// its top 40 pixels above the screen's lower edge.
Image PaintBalloons(const std::string& sourcePath, const Lettering& lettering = {});
inline constexpr int kBalloonVisibleHeight = 40;

// Where a persona's slot sits in the sheet (column, row).
struct Cell {
    int column;
    int row;
};
Cell BalloonCell(int persona, int slot);

// A contact sheet for choosing a face: every family draws the same lines at one size, white on
// the story window's dark blue and black on the endings' paper.
Image PaintFaceSheet(const std::vector<std::string>& families, const std::vector<std::string>& lines, int size);

}  // namespace assetgen
