/*
 * Paints a picture by running a drawing script one line at a time. RunScript reads every line of a
 * script, dispatches on its first word and paints into one SceneState shared with any included
 * scripts, so the canvas, block size, current font and already rendered sprite sources carry over
 * between them. Most shape commands reduce to a bounding box and an inside test handed to
 * Painter::Blocks, which fills whole blocks by their centres; vgrad and speckle write their blocks
 * directly, while sprite and text draw at full resolution. PaintScene starts at depth 0 and
 * returns the image once some script has set a canvas.
 */
#include "scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

#include "font.h"
#include "script.h"
#include "sprite.h"

namespace assetgen {

namespace {

// The picture being painted and the current block size; pixel starts at 1, so shapes fill single
// pixels until a pixel line changes it.
struct Painter {
    Image image;
    int pixel = 1;

    // Fills every block whose centre is inside.
    void Blocks(int x0, int y0, int x1, int y1, const std::function<bool(double, double)>& inside, Rgba c) {
        // Snapping the start down to a multiple of pixel keeps every shape on one shared block
        // grid: with pixel 4, x0 = 10 becomes 8, so blocks start at 8, 12, ... and are tested at
        // centres 10, 14. Integer division truncates towards zero and max then lifts any negative
        // start to 0.
        x0 = std::max(0, x0 / pixel * pixel);
        y0 = std::max(0, y0 / pixel * pixel);
        x1 = std::min(image.width(), x1);
        y1 = std::min(image.height(), y1);
        // The last block of a row or column may overhang the image; its centre is still tested,
        // and only its pixels that lie inside the image are blended.
        for (int by = y0; by < y1; by += pixel)
            for (int bx = x0; bx < x1; bx += pixel) {
                const double cx = bx + pixel / 2.0, cy = by + pixel / 2.0;
                if (!inside(cx, cy)) continue;
                for (int y = by; y < std::min(by + pixel, image.height()); ++y)
                    for (int x = bx; x < std::min(bx + pixel, image.width()); ++x) image.Blend(x, y, c);
            }
    }
};

// Half-open box test first, then the distance from the point to the box shrunk by r on each side:
// for a 10x10 box at 0,0 with r 3, point (0.5, 0.5) clamps to (3, 3), squared distance 12.5 > 9,
// so that corner is cut. With r 0 the clamp returns the point itself, so the whole box is inside.
bool InRoundRect(double px, double py, double x, double y, double w, double h, double r) {
    if (px < x || py < y || px >= x + w || py >= y + h) return false;
    const double cx = std::clamp(px, x + r, x + w - r);
    const double cy = std::clamp(py, y + r, y + h - r);
    return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r;
}

// Even-odd ray casting over x,y pairs: each edge from point j to point i that straddles the
// horizontal through py, crossing it to the right of px, toggles the result. j starts at the last
// point, so the closing edge is included.
bool InPolygon(double px, double py, const std::vector<double>& pts) {
    bool in = false;
    const std::size_t n = pts.size() / 2;
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const double xi = pts[2 * i], yi = pts[2 * i + 1], xj = pts[2 * j], yj = pts[2 * j + 1];
        // The division runs only when yi and yj lie on opposite sides of py, so yj - yi is never
        // zero there.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
}

// 4 x 4 ordered dither thresholds.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Directory for resolving names relative to a script; a path with no '/' gives ".", the current
// directory.
std::string Directory(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

namespace {

// What a script and the scripts it includes paint on.
struct SceneState {
    Painter p;
    std::unique_ptr<Font> font;  // the face of `text`: the brush font until a `font` line
    std::string fontFamily = kBrushFamily;
    // Rendered frames of each sprite source, keyed by resolved file path and then frame name, so a
    // source used many times, even from included scripts, is parsed once per scene.
    std::map<std::string, std::map<std::string, Image>> spriteCache;
    // Set by a canvas line; any drawing command seen while it is false is an error.
    bool started = false;
};

// Scripts included within scripts: deep enough for any real use, and an include loop stops.
constexpr int kMaxIncludeDepth = 8;

void RunScript(const std::string& scriptPath, SceneState& s, int depth) {
    const std::vector<SourceLine> lines = ReadSource(scriptPath);
    // References into s, so what an included script changes (canvas, block size, font) is in
    // effect here once it returns.
    Painter& p = s.p;
    std::unique_ptr<Font>& font = s.font;
    std::string& fontFamily = s.fontFamily;
    auto& spriteCache = s.spriteCache;
    bool& started = s.started;
    for (const SourceLine& l : lines) {
        if (l.words.empty()) continue;
        const std::vector<std::string>& w = l.words;
        // Location prefix such as "title.txt:12" carried by every error of this line.
        const std::string at = scriptPath + ":" + std::to_string(l.number);
        auto num = [&](std::size_t k) { return ToNumber(w.at(k), at); };
        auto integer = [&](std::size_t k) { return ToInt(w.at(k), at); };
        // The count includes the command word: need(3) means the command and two values.
        auto need = [&](std::size_t n) {
            if (w.size() != n)
                throw std::runtime_error(at + ": '" + w[0] + "' takes " + std::to_string(n - 1) + " values");
        };
        const std::string& op = w[0];
        // include is handled before the canvas check, so an included script may itself hold the
        // canvas line.
        if (op == "include") {
            need(2);
            // Depth 0 is the top script, so at most eight nested includes run; the next one fails,
            // which also ends a script that includes itself.
            if (depth >= kMaxIncludeDepth) throw std::runtime_error(at + ": includes nested too deep (a loop?)");
            RunScript(Directory(scriptPath) + "/" + w[1], s, depth + 1);
            continue;
        }
        if (op == "canvas") {
            need(3);
            // A second canvas line replaces the picture and discards everything painted so far.
            p.image = Image(integer(1), integer(2));
            started = true;
            continue;
        }
        if (!started) throw std::runtime_error(at + ": 'canvas W H' must come first");
        if (op == "pixel") {
            need(2);
            // Block sizes below 1 become 1.
            p.pixel = std::max(1, integer(1));
        } else if (op == "fill") {
            need(2);
            const Rgba c = ParseColor(w[1]);
            p.Blocks(
                0, 0, p.image.width(), p.image.height(), [](double, double) { return true; }, c);
        } else if (op == "vgrad") {
            need(5);
            const double y0 = num(1), y1 = num(2);
            const Rgba c0 = ParseColor(w[3]), c1 = ParseColor(w[4]);
            const int P = p.pixel;
            // The gradient fills its blocks itself instead of using Blocks, because the colour
            // changes from block to block; rows run from Y0 snapped down to the block grid up to
            // Y1 or the image bottom, across the full width.
            for (int by = std::max(0, static_cast<int>(y0) / P * P);
                 by < std::min(static_cast<double>(p.image.height()), y1); by += P)
                for (int bx = 0; bx < p.image.width(); bx += P) {
                    // t is where the block centre falls within Y0..Y1, clamped to 0..1; the max
                    // with 1 keeps a zero or reversed span from dividing by zero.
                    const double t = std::clamp((by + P / 2.0 - y0) / std::max(1.0, y1 - y0), 0.0, 1.0);
                    // Four colour steps between the ends, dithered between neighbouring steps.
                    const double steps = 5.0;
                    const double s = t * steps;
                    double k = std::floor(s);
                    // The fractional step, scaled to 0..16, is compared with the block's dither
                    // threshold: for Y0 0, Y1 100, P 1 and row 30, t is 0.305, s is 1.525 and 8.4
                    // exceeds thresholds 0 to 7, so 8 blocks in every 16 take f 0.4 and the rest f
                    // 0.2.
                    if ((s - k) * 16.0 > kBayer[(by / P) % 4][(bx / P) % 4] + 0.5) k += 1.0;
                    const double f = std::min(k / steps, 1.0);
                    auto mix = [&](std::uint8_t a, std::uint8_t b) {
                        // Every channel, alpha included, moves from c0 towards c1 by f and is
                        // rounded to the nearest value.
                        return static_cast<std::uint8_t>(std::lround(a + (b - a) * f));
                    };
                    const Rgba c{mix(c0.r, c1.r), mix(c0.g, c1.g), mix(c0.b, c1.b), mix(c0.a, c1.a)};
                    for (int y = by; y < std::min(by + P, p.image.height()); ++y)
                        for (int x = bx; x < std::min(bx + P, p.image.width()); ++x) p.image.Blend(x, y, c);
                }
        } else if (op == "rect") {
            need(6);
            const double x = num(1), y = num(2), rw = num(3), rh = num(4);
            // The end coordinate gets +1 so a block holding the far edge is still tested; the
            // inside test itself stays half-open.
            p.Blocks(
                static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + rw) + 1, static_cast<int>(y + rh) + 1,
                [&](double px, double py) { return px >= x && py >= y && px < x + rw && py < y + rh; },
                ParseColor(w[5]));
        } else if (op == "roundrect") {
            need(7);
            const double x = num(1), y = num(2), rw = num(3), rh = num(4), r = num(5);
            p.Blocks(
                static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + rw) + 1, static_cast<int>(y + rh) + 1,
                [&](double px, double py) { return InRoundRect(px, py, x, y, rw, rh, r); }, ParseColor(w[6]));
        } else if (op == "border") {
            need(8);
            const double x = num(1), y = num(2), rw = num(3), rh = num(4), t = num(5), r = num(6);
            p.Blocks(
                static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + rw) + 1, static_cast<int>(y + rh) + 1,
                [&](double px, double py) {
                    // The ring is the outer rounded rectangle minus one inset by T on every side
                    // with radius R - T (never below 0): x 0, width 20, T 2 leaves the inner box
                    // at 2..18.
                    return InRoundRect(px, py, x, y, rw, rh, r) &&
                           !InRoundRect(px, py, x + t, y + t, rw - 2 * t, rh - 2 * t, std::max(0.0, r - t));
                },
                ParseColor(w[7]));
        } else if (op == "ellipse") {
            need(6);
            const double cx = num(1), cy = num(2), rx = num(3), ry = num(4);
            p.Blocks(
                static_cast<int>(cx - rx), static_cast<int>(cy - ry), static_cast<int>(cx + rx) + 1,
                static_cast<int>(cy + ry) + 1,
                [&](double px, double py) {
                    // Distance from the centre normalised by the radii; a block centre at most 1
                    // away is inside.
                    const double dx = (px - cx) / rx, dy = (py - cy) / ry;
                    return dx * dx + dy * dy <= 1.0;
                },
                ParseColor(w[5]));
        } else if (op == "poly") {
            // Command word, colour and at least three x,y pairs make at least eight words, and an
            // even count leaves no half point.
            if (w.size() < 8 || w.size() % 2 != 0)
                throw std::runtime_error(at + ": 'poly #c' takes at least three points");
            std::vector<double> pts;
            for (std::size_t k = 2; k < w.size(); ++k) pts.push_back(num(k));
            // Bounding box of the points, starting from far sentinels that the first point
            // replaces.
            double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
            for (std::size_t k = 0; k < pts.size(); k += 2) {
                x0 = std::min(x0, pts[k]);
                x1 = std::max(x1, pts[k]);
                y0 = std::min(y0, pts[k + 1]);
                y1 = std::max(y1, pts[k + 1]);
            }
            p.Blocks(
                static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1) + 1, static_cast<int>(y1) + 1,
                [&](double px, double py) { return InPolygon(px, py, pts); }, ParseColor(w[1]));
        } else if (op == "line") {
            need(7);
            const double ax = num(1), ay = num(2), bx = num(3), by = num(4), half = num(5) / 2.0;
            p.Blocks(
                static_cast<int>(std::min(ax, bx) - half), static_cast<int>(std::min(ay, by) - half),
                static_cast<int>(std::max(ax, bx) + half) + 1, static_cast<int>(std::max(ay, by) + half) + 1,
                [&](double px, double py) {
                    const double dx = bx - ax, dy = by - ay;
                    const double len2 = dx * dx + dy * dy;
                    // t projects the block centre onto the segment, clamped to its ends, so the
                    // shape is a capsule with round caps; a zero-length segment gives a disc of
                    // radius W/2 around (X0, Y0).
                    const double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
                    const double qx = ax + t * dx - px, qy = ay + t * dy - py;
                    return qx * qx + qy * qy <= half * half;
                },
                ParseColor(w[6]));
        } else if (op == "speckle") {
            need(8);
            const int x = integer(1), y = integer(2), rw = integer(3), rh = integer(4), n = integer(5);
            // The series depends only on the seed, so the same seed gives the same scatter on
            // every run.
            std::uint32_t seed = static_cast<std::uint32_t>(integer(6));
            const Rgba c = ParseColor(w[7]);
            auto next = [&]() {
                // A 32-bit linear congruential step that wraps modulo 2^32; returning seed >> 8
                // drops the low bits, which repeat with short periods in this kind of generator.
                seed = seed * 1664525u + 1013904223u;
                return seed >> 8;
            };
            for (int k = 0; k < n; ++k) {
                // Widths or heights below 1 count as 1, so every point then falls on X (or Y).
                const int px = x + static_cast<int>(next() % static_cast<std::uint32_t>(std::max(1, rw)));
                const int py = y + static_cast<int>(next() % static_cast<std::uint32_t>(std::max(1, rh)));
                // Each point is snapped to its block, and the whole block is blended.
                const int bx = px / p.pixel * p.pixel, by = py / p.pixel * p.pixel;
                for (int yy = by; yy < by + p.pixel; ++yy)
                    for (int xx = bx; xx < bx + p.pixel; ++xx) p.image.Blend(xx, yy, c);
            }
        } else if (op == "sprite") {
            // Six words, or seven when the last one is exactly "mirror".
            if (w.size() != 6 && !(w.size() == 7 && w[6] == "mirror"))
                throw std::runtime_error(at + ": 'sprite FILE FRAME CX CY SCALE [mirror]'");
            const std::string file = Directory(scriptPath) + "/" + w[1];
            // The path is resolved against the script's directory before it becomes the cache key.
            if (!spriteCache.count(file)) spriteCache[file] = RenderSprites(file);
            const auto it = spriteCache[file].find(w[2]);
            if (it == spriteCache[file].end()) throw std::runtime_error(at + ": no frame " + w[2] + " in " + file);
            // A copy, so mirroring and scaling leave the cached frame untouched.
            Image img = it->second;
            if (w.size() == 7) img = img.Mirrored();
            const int scale = integer(5);
            // A scale of 1 or below draws the frame at its own size.
            if (scale > 1) img = img.ScaledUp(scale);
            // Integer halves place the centre: a frame 15 pixels wide at CX 100 starts at x 93.
            p.image.Draw(img, integer(3) - img.width() / 2, integer(4) - img.height() / 2);
        } else if (op == "font") {
            if (w.size() != 2) throw std::runtime_error(at + ": 'font \"FAMILY\"'");
            font = Font::Family(w[1]);
            fontFamily = w[1];
        } else if (op == "text") {
            if (w.size() < 6)
                throw std::runtime_error(at + ": 'text SIZE X Y #c \"words\" [outline N #c] [center|right]'");
            // With no font line so far, the brush font is loaded on the first text line and kept
            // for the later ones.
            if (!font) font = Font::Brush();
            const int size = integer(1);
            int x = integer(2);
            const int y = integer(3);
            const Rgba c = ParseColor(w[4]);
            int outline = 0;
            Rgba outlineColor;
            bool center = false, right = false;
            // Options follow the quoted words; outline consumes its width and colour, so an
            // "outline" lacking both values ends in the unknown-option error.
            for (std::size_t k = 6; k < w.size(); ++k) {
                if (w[k] == "outline" && k + 2 < w.size()) {
                    outline = ToInt(w[k + 1], at);
                    outlineColor = ParseColor(w[k + 2]);
                    k += 2;
                } else if (w[k] == "center") {
                    center = true;
                } else if (w[k] == "right") {
                    right = true;
                } else {
                    throw std::runtime_error(at + ": unknown text option '" + w[k] + "'");
                }
            }
            // Checking glyphs first turns an unsupported character into an error naming the script
            // line and family, before anything is drawn.
            const std::vector<char32_t> missing = font->MissingGlyphs(w[5]);
            if (!missing.empty())
                throw std::runtime_error(at + ": " + fontFamily + " has no glyph for a character of '" + w[5] + "'");
            // Measure gives the drawn width at this size: centring moves x left by half of it,
            // right alignment by all of it.
            if (center) x -= font->Measure(w[5], size) / 2;
            if (right) x -= font->Measure(w[5], size);
            font->Draw(p.image, w[5], size, x, y, c, outline, outlineColor);
        } else {
            throw std::runtime_error(at + ": unknown command '" + op + "'");
        }
    }
}

}  // namespace

Image PaintScene(const std::string& scriptPath) {
    SceneState s;
    RunScript(scriptPath, s, 0);
    // A script that never reached a canvas line, not even through an include, has no picture to
    // return.
    if (!s.started) throw std::runtime_error(scriptPath + ": no canvas");
    return s.p.image;
}

}  // namespace assetgen
