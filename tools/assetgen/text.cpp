/*
 * Converts and checks the text assets. Story sources are read line by line, laid into a
 * rows-by-cells table, checked against the fonts and written as CP932 CSV. A balloon source is
 * lettered onto one shared balloon shape per cell of a 3 x 5 sheet, placed through BalloonCell. A
 * face sheet draws the same sample lines in several families. Every check throws
 * std::runtime_error naming the source and the offending line, so a bad asset stops the build
 * instead of yielding a partial file.
 */
#include "text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <stdexcept>

#include "font.h"
#include "script.h"

namespace assetgen {

std::string Utf8ToCp932(const std::string& utf8) {
    // A fresh converter per call, closed before any throw below, so no conversion state carries
    // from one string to the next.
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert UTF-8 to CP932");
    // A CP932 character takes at most two bytes and a UTF-8 character at least one, so twice the
    // input plus slack holds the whole conversion in one call.
    std::string out(utf8.size() * 2 + 16, '\0');
    std::string in = utf8;
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    const std::size_t r = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // Any error, or input left unconverted, rejects the whole string; nothing partial is returned.
    if (r == static_cast<std::size_t>(-1) || inLeft != 0)
        throw std::runtime_error("'" + utf8 + "' has a character without a Shift-JIS (CP932) form");
    // outLeft is the unused tail of the buffer, so cutting it leaves exactly the converted bytes.
    out.resize(out.size() - outLeft);
    return out;
}

std::vector<std::string> ReadStoryLines(const std::string& path) {
    const std::string all = ReadFileBytes(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The <= lets a last line without a final newline be read; the breaks below stop after the
    // piece that runs to the end, so a trailing newline only adds one empty piece, which is
    // skipped. Example: "a\r\n  # note\n  b \n" gives "a" and "b".
    while (start <= all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto first = line.find_first_not_of(" \t");
        // Blank lines and lines whose first non-blank is '#' give no entry.
        if (first == std::string::npos || line[first] == '#') {
            if (end == all.size()) break;
            continue;
        }
        // first is not npos here, so a non-blank exists and the trimmed length is at least one.
        line = line.substr(first, line.find_last_not_of(" \t") - first + 1);
        // "_" keeps a slot that shows nothing; a blank line could not, since it is skipped.
        lines.push_back(line == "_" ? std::string(" ") : line);
        if (end == all.size()) break;
    }
    return lines;
}

std::string BuildStoryTable(const std::vector<std::string>& sources, const StoryOptions& o) {
    if (sources.empty()) throw std::runtime_error("no story sources");
    // table[r][c] holds the line and origin[r][c] the file it came from, used only in error
    // messages.
    std::vector<std::vector<std::string>> table(static_cast<std::size_t>(o.rows));
    std::vector<std::vector<std::string>> origin(static_cast<std::size_t>(o.rows));
    if (sources.size() == 1) {
        const std::vector<std::string> lines = ReadStoryLines(sources[0]);
        // Example: rows 3 and cells 2 need exactly 6 lines; line index 4 goes to row 4 / 2 = 2 as
        // its first cell.
        if (static_cast<int>(lines.size()) != o.rows * o.cells)
            throw std::runtime_error(sources[0] + ": " + std::to_string(lines.size()) + " lines, " +
                                     std::to_string(o.rows * o.cells) + " expected");
        for (std::size_t i = 0; i < lines.size(); ++i) {
            table[i / static_cast<std::size_t>(o.cells)].push_back(lines[i]);
            origin[i / static_cast<std::size_t>(o.cells)].push_back(sources[0]);
        }
    } else {
        // With several sources each one is a column, so there must be one per cell, each with
        // exactly rows lines.
        if (static_cast<int>(sources.size()) != o.cells)
            throw std::runtime_error(std::to_string(sources.size()) + " sources for " + std::to_string(o.cells) +
                                     " columns");
        for (const std::string& src : sources) {
            const std::vector<std::string> lines = ReadStoryLines(src);
            if (static_cast<int>(lines.size()) != o.rows)
                throw std::runtime_error(src + ": " + std::to_string(lines.size()) + " lines, " +
                                         std::to_string(o.rows) + " expected");
            for (std::size_t i = 0; i < lines.size(); ++i) {
                table[i].push_back(lines[i]);
                origin[i].push_back(src);
            }
        }
    }
    if (o.families.empty()) throw std::runtime_error("no face to measure the story lines in");
    std::vector<std::unique_ptr<Font>> fonts;
    for (const std::string& family : o.families) fonts.push_back(Font::Family(family));
    std::string csv;
    for (std::size_t r = 0; r < table.size(); ++r) {
        for (std::size_t c = 0; c < table[r].size(); ++c) {
            const std::string& line = table[r][c];
            const std::string where = origin[r][c] + ": '" + line + "'";
            // A comma would split the cell, since the CSV has no quoting.
            if (line.find(',') != std::string::npos) throw std::runtime_error(where + " holds a comma");
            // Only the first face must cover every character; the others are only measured.
            if (!fonts.front()->MissingGlyphs(line).empty())
                throw std::runtime_error(where + " uses a character that " + o.families.front() + " lacks");
            for (std::size_t f = 0; f < fonts.size(); ++f) {
                // Width is measured on the UTF-8 text, before conversion.
                const int width = fonts[f]->Measure(line, o.fontSize);
                if (width > o.maxWidth)
                    throw std::runtime_error(where + " is " + std::to_string(width) + " pixels wide in " +
                                             o.families[f] + ", the window holds " + std::to_string(o.maxWidth));
            }
            // Cells are joined by commas and every row, the last included, ends in CR LF.
            if (c) csv += ',';
            csv += Utf8ToCp932(line);
        }
        csv += "\r\n";
    }
    return csv;
}

// Column is 2 - persona and row is 4 - slot, except for persona 0, whose slots 2 and 3 trade rows.
// Example: persona 0 slot 2 goes to column 2, row 1; persona 1 slot 0 to column 1, row 4. Each
// persona's five slots land on five distinct rows.
Cell BalloonCell(int persona, int slot) {
    int row = 4 - slot;
    if (persona == 0 && slot == 2) row = 1;
    if (persona == 0 && slot == 3) row = 2;
    return Cell{2 - persona, row};
}

Image PaintBalloons(const std::string& sourcePath, const Lettering& lettering) {
    constexpr int kCellW = 250, kCellH = 50;
    // The body from x 14 to 247 and y 1 to 38; the tail on the left points at the member.
    constexpr double kX0 = 14, kY0 = 1, kX1 = 247, kY1 = kBalloonVisibleHeight - 2, kRadius = 11;
    constexpr int kTextLeft = 22, kTextRight = 240;
    // Three cells across and five down: 750 x 250 pixels.
    Image sheet(kCellW * 3, kCellH * 5);
    const std::unique_ptr<Font> font = Font::Family(lettering.family);
    bool filled[3][5] = {};
    const Rgba ink{0x2a, 0x1c, 0x14, 255};
    const Rgba paper{0xff, 0xfb, 0xef, 255};
    const Rgba shade{0xec, 0xe2, 0xcc, 255};
    // A rounded rectangle: the point is clamped into the rectangle shrunk by the radius and lies
    // inside when within the radius of that clamped point; away from the corners the clamp returns
    // the point itself.
    auto inBody = [](double x, double y) {
        if (x < kX0 || y < kY0 || x >= kX1 || y >= kY1) return false;
        const double cx = std::clamp(x, kX0 + kRadius, kX1 - kRadius), cy = std::clamp(y, kY0 + kRadius, kY1 - kRadius);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= kRadius * kRadius;
    };
    auto inTail = [](double x, double y) {
        // Triangle (1, 24), (18, 15), (18, 30).
        if (x < 1 || x > 18) return false;
        // t runs 0..1 from the tip at x 1 to the base at x 18, so the band widens from y 24 alone
        // to y 15..30.
        const double t = (x - 1) / 17.0;
        return y >= 24 - 9 * t && y <= 24 + 6 * t;
    };
    auto inside = [&](double x, double y) { return inBody(x, y) || inTail(x, y); };
    // The shape is drawn once and copied under each balloon's words.
    Image body(kCellW, kCellH);
    for (int y = 0; y < kCellH; ++y)
        for (int x = 0; x < kCellW; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            if (!inside(cx, cy)) continue;
            bool edge = false;
            // A pixel is outline when a point 1 or 2 pixels away along either axis falls outside,
            // giving an ink border about two pixels thick.
            for (int d = 1; d <= 2 && !edge; ++d)
                edge = !inside(cx - d, cy) || !inside(cx + d, cy) || !inside(cx, cy - d) || !inside(cx, cy + d);
            // Inside, the bottom 8 rows of the body (centres below y 30) take the shade colour.
            body.at(x, y) = edge ? ink : (cy > kY1 - 8 ? shade : paper);
        }
    // Centres the text line on the body's middle row, 19, using the font's own line centre at this
    // size.
    const int textTop = static_cast<int>((kY0 + kY1) / 2) - font->LineCenter(lettering.size);
    for (const SourceLine& l : ReadSource(sourcePath)) {
        if (l.words.empty()) continue;
        const std::string at = sourcePath + ":" + std::to_string(l.number);
        if (l.words.size() != 3) throw std::runtime_error(at + ": balloon lines are 'PERSONA SLOT \"words\"'");
        const int persona = ToInt(l.words[0], at), slot = ToInt(l.words[1], at);
        if (persona < 0 || persona > 2 || slot < 0 || slot > 4)
            throw std::runtime_error(at + ": persona 0..2, slot 0..4");
        const Cell cell = BalloonCell(persona, slot);
        // A second line for the same persona and slot is an error.
        if (filled[cell.column][cell.row]) throw std::runtime_error(at + ": this balloon is given twice");
        filled[cell.column][cell.row] = true;
        const std::string& words = l.words[2];
        if (!font->MissingGlyphs(words).empty())
            throw std::runtime_error(at + ": " + lettering.family + " lacks a character of '" + words + "'");
        const int width = font->Measure(words, lettering.size);
        // The text area is 218 pixels wide.
        if (width > kTextRight - kTextLeft)
            throw std::runtime_error(at + ": '" + words + "' is " + std::to_string(width) + " pixels wide at " +
                                     std::to_string(lettering.size) + " px, its balloon holds " +
                                     std::to_string(kTextRight - kTextLeft));
        Image b = body;
        // Centred across the text area: a 118-pixel line starts at 22 + (218 - 118) / 2 = 72.
        font->Draw(b, words, lettering.size, kTextLeft + (kTextRight - kTextLeft - width) / 2, textTop, ink);
        sheet.Draw(b, cell.column * kCellW, cell.row * kCellH);
    }
    // Only after all lines are read, every one of the 15 cells must have been filled.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 5; ++r)
            if (!filled[c][r])
                throw std::runtime_error(sourcePath + ": balloon at column " + std::to_string(c) + ", row " +
                                         std::to_string(r) + " is missing");
    return sheet;
}

}  // namespace assetgen

namespace assetgen {

Image PaintFaceSheet(const std::vector<std::string>& families, const std::vector<std::string>& lines, int size) {
    constexpr int kColumn = 620, kLabel = 22;
    // Line spacing is 1.5 times the size: at 20 px it is 30, and four lines make a block of 22 +
    // 120 + 10 = 152.
    const int lineStep = size + size / 2;
    const int block = kLabel + static_cast<int>(lines.size()) * lineStep + 10;
    // Unpainted pixels keep this grey, which shows as the gaps between blocks and columns.
    Image sheet(2 * kColumn, block * static_cast<int>(families.size()), Rgba{0x40, 0x40, 0x40, 255});
    const std::unique_ptr<Font> label = Font::Family("IPAGothic");
    int top = 0;
    for (const std::string& family : families) {
        const std::unique_ptr<Font> font = Font::Family(family);
        label->Draw(sheet, family, 14, 6, top + 3, Rgba{0xff, 0xe0, 0x80, 255});
        for (int side = 0; side < 2; ++side) {
            const Rgba back = side == 0 ? Rgba{0x10, 0x18, 0x38, 255} : Rgba{0xff, 0xf8, 0xe6, 255};
            const Rgba ink = side == 0 ? Rgba{0xff, 0xff, 0xff, 255} : Rgba{0, 0, 0, 255};
            // Each panel leaves 4 pixels of grey at its right and bottom edges.
            for (int y = top + kLabel; y < top + block - 4; ++y)
                for (int x = side * kColumn; x < (side + 1) * kColumn - 4; ++x) sheet.at(x, y) = back;
            int y = top + kLabel + 4;
            for (const std::string& line : lines) {
                font->Draw(sheet, line, size, side * kColumn + 10, y, ink);
                y += lineStep;
            }
        }
        top += block;
    }
    return sheet;
}

}  // namespace assetgen
