/*
 * Turns a sprite source into named frame images. RenderSprites reads every line first: settings
 * (grid, scale, canvas, lift, outline, palette) fill one Sheet, and frames are stored as grids of
 * palette characters, either written out row by row or derived from an earlier frame by patch,
 * shift and flip changes. Only after the last line does RenderFrame draw the frames, so each
 * setting applies to every frame wherever it appears in the file. A frame becomes palette colours
 * per cell, an optional outline, a whole-number scale-up and a placement on the canvas.
 */
#include "sprite.h"

#include <stdexcept>
#include <vector>

#include "script.h"

namespace assetgen {

namespace {

using Grid = std::vector<std::string>;

// Settings shared by all frames; canvasW of 0 means no canvas line, and it is then replaced by the
// scaled grid size.
struct Sheet {
    int gridW = 0, gridH = 0, scale = 1, canvasW = 0, canvasH = 0, lift = 0;
    bool outline = false;
    Rgba outlineColor;
    std::map<char, Rgba> palette;
};

// Expects gridH rows of gridW characters, which RenderSprites checks before calling; '.' cells
// stay transparent.
Image RenderFrame(const Sheet& s, const Grid& grid, const std::string& where) {
    // Cells: palette colours; the outline fills empty cells next to a filled one (8 neighbours).
    Image cells(s.gridW, s.gridH);
    for (int y = 0; y < s.gridH; ++y)
        for (int x = 0; x < s.gridW; ++x) {
            const char c = grid[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            if (c == '.') continue;
            const auto it = s.palette.find(c);
            if (it == s.palette.end())
                throw std::runtime_error(where + ": colour '" + std::string(1, c) + "' is not in the palette");
            cells.at(x, y) = it->second;
        }
    if (s.outline) {
        // Outline cells are written into a copy, so a newly outlined cell never counts as filled
        // for its neighbours.
        Image lined = cells;
        for (int y = 0; y < s.gridH; ++y)
            for (int x = 0; x < s.gridW; ++x) {
                if (cells.at(x, y).a != 0) continue;
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if ((dx || dy) && cells.inside(x + dx, y + dy) && cells.at(x + dx, y + dy).a == 255 &&
                            (dx == 0 || dy == 0)) {
                            near = true;
                            break;
                        }
                if (near) lined.at(x, y) = s.outlineColor;
            }
        cells = lined;
    }
    const Image big = cells.ScaledUp(s.scale);
    Image out(s.canvasW, s.canvasH);
    // Centred horizontally and standing lift pixels above the bottom: a 64x64 canvas with a
    // 16-cell grid at scale 3 gets a 48-pixel image at x 8, y 16 when lift is 0.
    out.Draw(big, (s.canvasW - big.width()) / 2, s.canvasH - s.lift - big.height());
    return out;
}

}  // namespace

std::map<std::string, Image> RenderSprites(const std::string& sourcePath) {
    const std::vector<SourceLine> lines = ReadSource(sourcePath);
    Sheet sheet;
    std::map<std::string, Grid> grids;
    std::vector<std::string> order;
    auto where = [&](const SourceLine& l) { return sourcePath + ":" + std::to_string(l.number); };

    // One index shared by the main loop and readRows, so lines consumed as rows are never read
    // again as commands.
    std::size_t i = 0;
    auto readRows = [&](int count, const SourceLine& head) {
        Grid rows;
        // Blank lines between rows are skipped; each row must be a single word.
        while (static_cast<int>(rows.size()) < count) {
            if (++i >= lines.size()) throw std::runtime_error(where(head) + ": the grid ends early");
            const SourceLine& l = lines[i];
            if (l.words.empty()) continue;
            if (l.words.size() != 1) throw std::runtime_error(where(l) + ": a grid row is one word");
            rows.push_back(l.words[0]);
        }
        // The line right after the last row must be exactly "end"; a blank line there is an error.
        if (++i >= lines.size() || lines[i].words != std::vector<std::string>{"end"})
            throw std::runtime_error(where(head) + ": 'end' expected after " + std::to_string(count) + " rows");
        return rows;
    };

    for (; i < lines.size(); ++i) {
        const SourceLine& l = lines[i];
        if (l.words.empty()) continue;
        const std::vector<std::string>& w = l.words;
        const std::string at = where(l);
        // A keyword with the wrong number of words falls through to the unknown-line error.
        if (w[0] == "grid" && w.size() == 3) {
            sheet.gridW = ToInt(w[1], at);
            sheet.gridH = ToInt(w[2], at);
        } else if (w[0] == "scale" && w.size() == 2) {
            sheet.scale = ToInt(w[1], at);
        } else if (w[0] == "canvas" && w.size() == 3) {
            sheet.canvasW = ToInt(w[1], at);
            sheet.canvasH = ToInt(w[2], at);
        } else if (w[0] == "lift" && w.size() == 2) {
            sheet.lift = ToInt(w[1], at);
        } else if (w[0] == "outline" && w.size() == 2) {
            sheet.outline = true;
            sheet.outlineColor = ParseColor(w[1]);
        } else if (w[0] == "palette" && w.size() == 1) {
            // '.' is the empty cell and '_' the keep-cell of patches, so neither can name a
            // colour; a later line for the same character replaces the earlier colour.
            while (++i < lines.size() && lines[i].words != std::vector<std::string>{"end"}) {
                const SourceLine& p = lines[i];
                if (p.words.empty()) continue;
                if (p.words.size() != 2 || p.words[0].size() != 1 || p.words[0] == "." || p.words[0] == "_")
                    throw std::runtime_error(where(p) + ": palette lines are 'C #rrggbb'");
                sheet.palette[p.words[0][0]] = ParseColor(p.words[1]);
            }
            if (i >= lines.size()) throw std::runtime_error(at + ": palette without 'end'");
        } else if (w[0] == "frame" && (w.size() == 2 || (w.size() == 4 && w[2] == "from"))) {
            // The grid size must be known before the first frame.
            if (sheet.gridW <= 0 || sheet.gridH <= 0) throw std::runtime_error(at + ": 'grid W H' must come first");
            if (grids.count(w[1])) throw std::runtime_error(at + ": frame " + w[1] + " is defined twice");
            Grid g;
            if (w.size() == 2) {
                g = readRows(sheet.gridH, l);
            } else {
                const auto base = grids.find(w[3]);
                if (base == grids.end()) throw std::runtime_error(at + ": no frame " + w[3] + " before this one");
                // The base frame's grid is copied, and the changes below apply to the copy in
                // order.
                g = base->second;
                while (++i < lines.size() && lines[i].words != std::vector<std::string>{"end"}) {
                    const SourceLine& c = lines[i];
                    if (c.words.empty()) continue;
                    const std::string cat = where(c);
                    if (c.words[0] == "patch" && c.words.size() == 3) {
                        const int px = ToInt(c.words[1], cat), py = ToInt(c.words[2], cat);
                        Grid rows;
                        while (++i < lines.size() && lines[i].words != std::vector<std::string>{"end"}) {
                            if (lines[i].words.empty()) continue;
                            if (lines[i].words.size() != 1)
                                throw std::runtime_error(where(lines[i]) + ": a grid row is one word");
                            rows.push_back(lines[i].words[0]);
                        }
                        if (i >= lines.size()) throw std::runtime_error(cat + ": patch without 'end'");
                        // Patch rows are laid with their first character at (px, py); '_' keeps
                        // the cell beneath, and any character outside the grid, even '_', fails
                        // the whole patch.
                        for (std::size_t r = 0; r < rows.size(); ++r)
                            for (std::size_t k = 0; k < rows[r].size(); ++k) {
                                const int gx = px + static_cast<int>(k), gy = py + static_cast<int>(r);
                                if (gx < 0 || gy < 0 || gx >= sheet.gridW || gy >= sheet.gridH)
                                    throw std::runtime_error(cat + ": the patch leaves the grid");
                                if (rows[r][k] != '_')
                                    g[static_cast<std::size_t>(gy)][static_cast<std::size_t>(gx)] = rows[r][k];
                            }
                    } else if (c.words[0] == "shift" && c.words.size() == 3) {
                        const int dx = ToInt(c.words[1], cat), dy = ToInt(c.words[2], cat);
                        Grid moved(static_cast<std::size_t>(sheet.gridH),
                                   std::string(static_cast<std::size_t>(sheet.gridW), '.'));
                        for (int y = 0; y < sheet.gridH; ++y)
                            for (int x = 0; x < sheet.gridW; ++x) {
                                // Content moves by (dx, dy): shift 1 0 copies each cell from its
                                // left neighbour, column 0 becomes '.', and cells pushed past the
                                // edge are lost.
                                const int sx = x - dx, sy = y - dy;
                                if (sx >= 0 && sy >= 0 && sx < sheet.gridW && sy < sheet.gridH)
                                    moved[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] =
                                        g[static_cast<std::size_t>(sy)][static_cast<std::size_t>(sx)];
                            }
                        g = moved;
                    } else if (c.words[0] == "flip" && c.words.size() == 1) {
                        // Reversing each row mirrors the frame left to right.
                        for (std::string& row : g) row = std::string(row.rbegin(), row.rend());
                    } else {
                        throw std::runtime_error(cat + ": unknown change '" + c.text + "'");
                    }
                }
                if (i >= lines.size()) throw std::runtime_error(at + ": frame without 'end'");
            }
            // Rows written out directly get their width checked here; a frame built with from
            // keeps its base's width.
            for (const std::string& row : g)
                if (static_cast<int>(row.size()) != sheet.gridW)
                    throw std::runtime_error(at + ": frame " + w[1] + " has a row of " + std::to_string(row.size()) +
                                             " cells, not " + std::to_string(sheet.gridW));
            grids[w[1]] = g;
            order.push_back(w[1]);
        } else {
            throw std::runtime_error(at + ": unknown line '" + l.text + "'");
        }
    }
    if (order.empty()) throw std::runtime_error(sourcePath + ": no frames");
    // Only canvasW is tested: a canvas line sets both sizes, otherwise both follow the grid times
    // the scale.
    if (sheet.canvasW == 0) {
        sheet.canvasW = sheet.gridW * sheet.scale;
        sheet.canvasH = sheet.gridH * sheet.scale;
    }
    std::map<std::string, Image> out;
    // Frames render in definition order; the returned map is keyed by frame name.
    for (const std::string& name : order) out[name] = RenderFrame(sheet, grids[name], sourcePath + " frame " + name);
    return out;
}

}  // namespace assetgen
