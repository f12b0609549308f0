/*
 * Implements the RGBA image operations and PNG input and output declared in image.h. Pixels sit
 * row-major in one vector, and Blend is the single compositing step that Draw and, through it,
 * ContactSheet build on. The scaling, mirroring and shrinking methods each return a new image and
 * leave the source untouched. WritePng drops the alpha channel when nothing is translucent, and
 * ReadPng has libpng's simplified API convert any PNG to 8-bit RGBA.
 */
#include "image.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace assetgen {

Rgba ParseColor(const std::string& text) {
    // Both characters must be consumed: for "1g", stoi stops after one character and the colour is
    // rejected.
    auto hex = [&](std::size_t i) {
        const std::string part = text.substr(i, 2);
        std::size_t used = 0;
        int v = -1;
        try {
            v = std::stoi(part, &used, 16);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != 2) throw std::runtime_error("bad colour '" + text + "'");
        return static_cast<std::uint8_t>(v);
    };
    // The length is checked before any hex call, so every substr stays within the string.
    if (text.size() != 7 && text.size() != 9) throw std::runtime_error("bad colour '" + text + "'");
    if (text[0] != '#') throw std::runtime_error("bad colour '" + text + "'");
    Rgba c{hex(1), hex(3), hex(5), 255};
    if (text.size() == 9) c.a = hex(7);
    return c;
}

Image::Image(int width, int height, Rgba fill)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width) * height, fill) {
    if (width <= 0 || height <= 0) throw std::runtime_error("image size must be positive");
}

void Image::Blend(int x, int y, Rgba c, double coverage) {
    if (!inside(x, y)) return;
    // Source alpha scaled by coverage: alpha 128 at coverage 0.5 gives about 0.25.
    const double sa = c.a / 255.0 * std::clamp(coverage, 0.0, 1.0);
    if (sa <= 0.0) return;
    Rgba& d = at(x, y);
    const double da = d.a / 255.0;
    const double oa = sa + da * (1.0 - sa);
    auto mix = [&](std::uint8_t s, std::uint8_t dst) {
        // Premultiplied sum divided by the output alpha to return to straight colour; oa is
        // positive because sa is. Red at sa 0.25 over opaque black gives (255·0.25 + 0)/1 ≈ 64.
        const double v = (s * sa + dst * da * (1.0 - sa)) / oa;
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
    };
    d = Rgba{mix(c.r, d.r), mix(c.g, d.g), mix(c.b, d.b), static_cast<std::uint8_t>(std::lround(oa * 255.0))};
}

// Pixels falling outside this image are skipped by Blend's inside check, so src may overhang any
// edge.
void Image::Draw(const Image& src, int x, int y) {
    for (int j = 0; j < src.height(); ++j)
        for (int i = 0; i < src.width(); ++i) Blend(x + i, y + j, src.at(i, j));
}

Image Image::ScaledUp(int factor) const { return ScaledTo(width_ * factor, height_ * factor); }

// Source index is x·width_/w rounded down, in 64 bits to avoid overflow; widening 3 to 6 maps x =
// 0..5 to 0,0,1,1,2,2.
Image Image::ScaledTo(int w, int h) const {
    Image out(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.at(x, y) = at(static_cast<int>(static_cast<long long>(x) * width_ / w),
                              static_cast<int>(static_cast<long long>(y) * height_ / h));
    return out;
}

Image Image::Mirrored() const {
    Image out(width_, height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) out.at(width_ - 1 - x, y) = at(x, y);
    return out;
}

void WritePng(const Image& image, const std::string& path) {
    bool opaque = true;
    // The outer test on opaque ends the scan, because break only leaves the inner loop.
    for (int y = 0; y < image.height() && opaque; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.at(x, y).a != 255) {
                opaque = false;
                break;
            }
    // The channel count must agree with pi.format below, or libpng would misread the packed bytes.
    const int channels = opaque ? 3 : 4;
    std::vector<png_byte> bytes(static_cast<std::size_t>(image.width()) * image.height() * channels);
    std::size_t k = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const Rgba c = image.at(x, y);
            bytes[k++] = c.r;
            bytes[k++] = c.g;
            bytes[k++] = c.b;
            if (!opaque) bytes[k++] = c.a;
        }
    png_image pi{};
    pi.version = PNG_IMAGE_VERSION;
    pi.width = static_cast<png_uint_32>(image.width());
    pi.height = static_cast<png_uint_32>(image.height());
    pi.format = opaque ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
    // Row stride 0 means rows are tightly packed at width times channels.
    if (!png_image_write_to_file(&pi, path.c_str(), 0, bytes.data(), 0, nullptr)) {
        const std::string message = pi.message;
        png_image_free(&pi);
        throw std::runtime_error("cannot write PNG " + path + ": " + message);
    }
}

Image ReadPng(const std::string& path) {
    png_image pi{};
    pi.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&pi, path.c_str()))
        throw std::runtime_error("cannot read PNG " + path + ": " + pi.message);
    // The format is set between begin and finish so libpng converts to RGBA, and PNG_IMAGE_SIZE
    // sizes the buffer for that format.
    pi.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> buffer(PNG_IMAGE_SIZE(pi));
    if (!png_image_finish_read(&pi, nullptr, buffer.data(), 0, nullptr)) {
        png_image_free(&pi);
        throw std::runtime_error("cannot decode PNG " + path + ": " + pi.message);
    }
    Image out(static_cast<int>(pi.width), static_cast<int>(pi.height));
    std::size_t k = 0;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x, k += 4)
            out.at(x, y) = Rgba{buffer[k], buffer[k + 1], buffer[k + 2], buffer[k + 3]};
    return out;
}

Image Image::ShrunkBy(int factor) const {
    // A factor of 1 or less returns an unchanged copy.
    if (factor <= 1) return *this;
    // Integer division drops partial blocks: 10×7 by 3 gives 3×2 from the top-left 9×6.
    Image out(width_ / factor, height_ / factor);
    const int n = factor * factor;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            int r = 0, g = 0, b = 0, a = 0;
            for (int dy = 0; dy < factor; ++dy)
                for (int dx = 0; dx < factor; ++dx) {
                    const Rgba& c = at(x * factor + dx, y * factor + dy);
                    // Colour sums are weighted by alpha; a block that is entirely transparent
                    // keeps the constructor's zero fill.
                    r += c.r * c.a;
                    g += c.g * c.a;
                    b += c.b * c.a;
                    a += c.a;
                }
            // Colours weighted by coverage, so transparent pixels do not darken the edges.
            if (a > 0)
                out.at(x, y) = Rgba{static_cast<std::uint8_t>(r / a), static_cast<std::uint8_t>(g / a),
                                    static_cast<std::uint8_t>(b / a), static_cast<std::uint8_t>(a / n)};
        }
    return out;
}

Image ContactSheet(const std::vector<Image>& pictures, int columns) {
    constexpr int kGap = 4;
    int cellW = 0, cellH = 0;
    for (const Image& p : pictures) {
        cellW = std::max(cellW, p.width());
        cellH = std::max(cellH, p.height());
    }
    const int count = static_cast<int>(pictures.size());
    // Columns are clamped to 1..count. For five 16×16 pictures in 3 columns: 2 rows, and a sheet
    // of 4+3·20 = 64 by 4+2·20 = 44.
    const int cols = std::max(1, std::min(columns, count));
    const int rows = (count + cols - 1) / cols;
    Image sheet(kGap + cols * (cellW + kGap), kGap + rows * (cellH + kGap), Rgba{0x20, 0x20, 0x24, 255});
    for (int i = 0; i < count; ++i)
        sheet.Draw(pictures[static_cast<std::size_t>(i)], kGap + (i % cols) * (cellW + kGap),
                   kGap + (i / cols) * (cellH + kGap));
    return sheet;
}

}  // namespace assetgen
