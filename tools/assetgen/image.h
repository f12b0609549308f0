// RGBA images for the asset generator: drawing, scaling, PNG reading and writing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace assetgen {

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

// Parses "#rrggbb" or "#rrggbbaa"; throws std::runtime_error on anything else.
Rgba ParseColor(const std::string& text);

class Image {
public:
    Image() = default;
    Image(int width, int height, Rgba fill = {});

    int width() const { return width_; }
    int height() const { return height_; }
    Rgba& at(int x, int y) { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    const Rgba& at(int x, int y) const { return pixels_[static_cast<std::size_t>(y) * width_ + x]; }
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    // Source-over compositing of one colour, with an extra coverage factor 0..1.
    void Blend(int x, int y, Rgba c, double coverage = 1.0);
    // Draws another image with its top-left corner at (x, y), source over.
    void Draw(const Image& src, int x, int y);

    // Nearest-neighbour scaling by a whole factor (pixel art stays sharp).
    Image ScaledUp(int factor) const;
    // Nearest-neighbour scaling to any size.
    Image ScaledTo(int w, int h) const;
    Image Mirrored() const;
    // Each F x F block becomes the mean of its pixels (a partial block at the edge is dropped).
    Image ShrunkBy(int factor) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<Rgba> pixels_;
};

// Pictures side by side, `columns` to a row, each in a cell as large as the largest, with a
// 4-pixel dark gap between cells.
Image ContactSheet(const std::vector<Image>& pictures, int columns);

// Writes an 8-bit RGBA PNG (or RGB when every pixel is opaque) without time stamps, so the same
// image always gives the same bytes. Throws std::runtime_error on failure.
void WritePng(const Image& image, const std::string& path);
// Reads any PNG into RGBA. Throws std::runtime_error on failure.
Image ReadPng(const std::string& path);

}  // namespace assetgen
