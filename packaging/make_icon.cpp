// laneguard-icon: the application icon, drawn from the hero sprite of the asset pack: the hero on
// a rounded night-blue square, rendered at 256 x 256 and averaged down to the size asked for.
//
//   laneguard-icon SPRITE.png SIZE OUT.png
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "image.h"

namespace {

using assetgen::Image;
using assetgen::Rgba;

constexpr int kCanvas = 256;
constexpr double kCorner = 44.0;  // corner radius of the rounded square
constexpr double kMargin = 8.0;   // transparent border around it

// How much of the pixel at (x, y) lies inside the rounded square (4 x 4 samples).
double SquareCoverage(int x, int y) {
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const double px = x + (sx + 0.5) / 4.0;
            const double py = y + (sy + 0.5) / 4.0;
            const double lo = kMargin + kCorner;
            const double hi = kCanvas - kMargin - kCorner;
            const double dx = px < lo ? lo - px : (px > hi ? px - hi : 0.0);
            const double dy = py < lo ? lo - py : (py > hi ? py - hi : 0.0);
            const bool inSquare = px >= kMargin && px <= kCanvas - kMargin && py >= kMargin && py <= kCanvas - kMargin;
            if (inSquare && dx * dx + dy * dy <= kCorner * kCorner) ++inside;
        }
    return inside / 16.0;
}

// The smallest rectangle holding every pixel that is not fully transparent.
Image Cropped(const Image& src) {
    int x0 = src.width(), y0 = src.height(), x1 = -1, y1 = -1;
    for (int y = 0; y < src.height(); ++y)
        for (int x = 0; x < src.width(); ++x)
            if (src.at(x, y).a != 0) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0) throw std::runtime_error("the sprite is empty");
    Image out(x1 - x0 + 1, y1 - y0 + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) out.at(x - x0, y - y0) = src.at(x, y);
    return out;
}

Image Paint(const Image& sprite) {
    Image icon(kCanvas, kCanvas);
    for (int y = 0; y < kCanvas; ++y) {
        const double t = y / double(kCanvas - 1);
        const Rgba c{static_cast<std::uint8_t>(std::lround(58 - 30 * t)),
                     static_cast<std::uint8_t>(std::lround(78 - 44 * t)),
                     static_cast<std::uint8_t>(std::lround(150 - 78 * t)), 255};
        for (int x = 0; x < kCanvas; ++x) icon.Blend(x, y, c, SquareCoverage(x, y));
    }
    Image hero = Cropped(sprite);
    // A sprite too large for the square shrinks by a whole divisor, so that its pixels stay even.
    const int room = kCanvas - 2 * static_cast<int>(kMargin) - 24;
    const int divisor = (std::max(hero.width(), hero.height()) + room - 1) / room;
    if (divisor > 1) hero = hero.ScaledTo(std::max(1, hero.width() / divisor), std::max(1, hero.height() / divisor));
    const int x = (kCanvas - hero.width()) / 2;
    const int y = (kCanvas - hero.height()) / 2;
    // A soft shadow under the feet.
    const double cx = kCanvas / 2.0;
    const double cy = y + hero.height() - 6.0;
    for (int py = 0; py < kCanvas; ++py)
        for (int px = 0; px < kCanvas; ++px) {
            const double ex = (px + 0.5 - cx) / (hero.width() * 0.42);
            const double ey = (py + 0.5 - cy) / 12.0;
            const double d = ex * ex + ey * ey;
            if (d < 1.0) icon.Blend(px, py, Rgba{0, 0, 0, 255}, 0.45 * (1.0 - d) * SquareCoverage(px, py));
        }
    icon.Draw(hero, x, y);
    return icon;
}

// Averages `src` down to size x size, weighting colours by their alpha.
Image AveragedTo(const Image& src, int size) {
    if (size == src.width()) return src;
    Image out(size, size);
    const double step = src.width() / double(size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            double r = 0, g = 0, b = 0, a = 0, area = 0;
            for (int sy = static_cast<int>(y * step); sy < static_cast<int>(std::ceil((y + 1) * step)); ++sy)
                for (int sx = static_cast<int>(x * step); sx < static_cast<int>(std::ceil((x + 1) * step)); ++sx) {
                    const double wx = std::min<double>(sx + 1, (x + 1) * step) - std::max<double>(sx, x * step);
                    const double wy = std::min<double>(sy + 1, (y + 1) * step) - std::max<double>(sy, y * step);
                    const double w = std::max(0.0, wx) * std::max(0.0, wy);
                    const Rgba& p = src.at(sx, sy);
                    const double pa = p.a / 255.0 * w;
                    r += p.r * pa;
                    g += p.g * pa;
                    b += p.b * pa;
                    a += pa;
                    area += w;
                }
            auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); };
            out.at(x, y) = a > 0 ? Rgba{byte(r / a), byte(g / a), byte(b / a), byte(a / area * 255.0)} : Rgba{};
        }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "laneguard-icon: usage: laneguard-icon SPRITE.png SIZE OUT.png\n");
        return 2;
    }
    const std::string sizeText = argv[2];
    int size = 0;
    try {
        std::size_t used = 0;
        size = std::stoi(sizeText, &used);
        if (used != sizeText.size()) size = 0;
    } catch (const std::exception&) {
        size = 0;
    }
    if (size < 16 || size > kCanvas) {
        std::fprintf(stderr, "laneguard-icon: SIZE must be a whole number from 16 to %d, not '%s'\n", kCanvas, argv[2]);
        return 2;
    }
    try {
        assetgen::WritePng(AveragedTo(Paint(assetgen::ReadPng(argv[1])), size), argv[3]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "laneguard-icon: %s\n", e.what());
        return 1;
    }
    return 0;
}
