// Points, rectangles, colours and pens of the drawing layer.
#pragma once

#include <cstdint>

namespace veltrin {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Right and bottom are outside: a point is inside when left <= x < right and
// top <= y < bottom, and every drawing operation stops short of them.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(Point p) const { return left <= p.x && p.x < right && top <= p.y && p.y < bottom; }
    Rect Shrunk(int by) const { return {left + by, top + by, right - by, bottom - by}; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// A 24-bit RGB colour.
struct Color {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;

    // 0xffRRGGBB, the pixel value of an opaque colour in a 32-bit image.
    constexpr std::uint32_t Argb() const { return 0xff000000u | std::uint32_t{r} << 16 | std::uint32_t{g} << 8 | b; }
    friend bool operator==(const Color&, const Color&) = default;
};

constexpr Color Rgb(int r, int g, int b) {
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b)};
}

constexpr Color kBlack = Rgb(0, 0, 0);
constexpr Color kWhite = Rgb(255, 255, 255);

// Every pen of the program is solid and one pixel wide.
struct Pen {
    Color color;
    friend bool operator==(const Pen&, const Pen&) = default;
};

}  // namespace veltrin
