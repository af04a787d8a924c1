#pragma once
// Geometry of the seven-segment display, free of painting: the 50 points of the unit character
// cell, their conversion to pixels, the polygon of each segment, the segments each character
// lights and where each character of a caption goes. TDigitalDisplay paints what this computes.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace sevenseg {

// The strokes of one character cell. A to G are the classic seven, H the decimal point, I to R the
// diagonals of the letters, S and T the colon dots.
enum class Segment : uint8_t { A, B, C, D, E, F, G, H, I, J, M, N, O, P, Q, R, S, T };
inline constexpr int SegmentCount = 18;

using SegmentSet = uint32_t;  // one bit per Segment
constexpr SegmentSet Bit(Segment s) { return SegmentSet{1} << static_cast<unsigned>(s); }
constexpr bool Has(SegmentSet set, Segment s) { return (set & Bit(s)) != 0; }

inline constexpr int PointCount = 50;

// x measured leftwards from the right edge of the cell, y downwards from the top, both in units of
// the digit height.
struct UnitPoint {
    double x;
    double y;
};
struct PixelPoint {
    int x;
    int y;
    friend bool operator==(const PixelPoint&, const PixelPoint&) = default;
};
using UnitPoints = std::array<UnitPoint, PointCount>;
using PixelPoints = std::array<PixelPoint, PointCount>;

// The unit-cell point table for a stroke width of weight / 1000 of the height.
UnitPoints UnitCellPoints(int weight);

// The client area the characters are drawn into.
struct CellArea {
    int width;
    int height;
    bool rounded;  // drawn on the rounded plate, which keeps a margin
    int italic;    // slant in percent of the height
};

// Digit height h in pixels and the character pitch round(0.7 h).
int DigitHeight(const CellArea& area);
int CharacterPitch(const CellArea& area);

// The points in pixels of the rightmost cell of the area (the cell that touches the right edge).
PixelPoints ToPixels(const UnitPoints& points, const CellArea& area);

// Indices into the point table of the segment's polygon, in drawing order.
std::span<const uint8_t> SegmentVertices(Segment segment);

// What a caption character does: Glyph takes a cell and draws its segments, Blank takes a cell
// and draws nothing, Mark draws into the gap right of the preceding cell and takes no cell,
// Ignored neither draws nor takes room.
enum class CharRole { Ignored, Glyph, Blank, Mark };
struct CharShape {
    CharRole role;
    SegmentSet segments;
};
CharShape ShapeOf(char16_t ch);

// Number of cells a caption takes.
int CellCount(std::u16string_view text);

// One drawn character: its segments and its horizontal offset, in pitches to the left of the
// rightmost cell.
struct PlacedGlyph {
    SegmentSet segments;
    int offsetCells;
    friend bool operator==(const PlacedGlyph&, const PlacedGlyph&) = default;
};

// The characters of a caption right-aligned, left to right; blanks and ignored characters are not
// listed.
std::vector<PlacedGlyph> LayoutCaption(std::u16string_view text);

}  // namespace sevenseg
