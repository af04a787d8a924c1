#include "widgets/SegmentGeometry.h"

#include <algorithm>
#include <cmath>

namespace sevenseg {
namespace {

// Every point of the cell is (ax + bx c, ay + by c) with c the stroke width.
struct PointRow {
    double ax, bx, ay, by;
};

// clang-format off
constexpr std::array<PointRow, PointCount> kPointTable{{
    {0.1, 0, 0.1, 0},       // P0  outer frame: right top
    {0.1, 0, 0.5, 0},       // P1  right middle
    {0.1, 0, 0.9, 0},       // P2  right bottom
    {0.6, 0, 0.9, 0},       // P3  left bottom
    {0.6, 0, 0.5, 0},       // P4  left middle
    {0.6, 0, 0.1, 0},       // P5  left top
    {0.1, 1, 0.1, 1},       // P6  inner corner top right
    {0.1, 1, 0.5, -0.5},    // P7  middle bar inner edges
    {0.1, 1, 0.5, 0.5},     // P8
    {0.1, 1, 0.9, -1},      // P9  inner corner bottom right
    {0.6, -1, 0.9, -1},     // P10 inner corner bottom left
    {0.6, -1, 0.5, 0.5},    // P11
    {0.6, -1, 0.5, -0.5},   // P12
    {0.6, -1, 0.1, 1},      // P13 inner corner top left
    {0.034, 0, 0.9, 0},     // P14 decimal point, in the gap right of the cell
    {0.034, 0, 0.9, -1},    // P15
    {-0.046, 0, 0.9, -1},   // P16
    {-0.046, 0, 0.9, 0},    // P17
    {0.6, 0, 0.1, 1},       // P18 beside the outer top corners
    {0.6, -1, 0.1, 0},      // P19
    {0.1, 1, 0.1, 0},       // P20
    {0.1, 0, 0.1, 1},       // P21
    {0.35, 0, 0.9, 0},      // P22 bottom centre
    {0.35, -0.5, 0.9, 0},   // P23
    {0.35, 0.5, 0.9, 0},    // P24
    {0.35, 0, 0.9, -3.5},   // P25
    {0.1, 2.7, 0.1, 1},     // P26 beside the inner top-right corner
    {0.1, 1, 0.1, 2.7},     // P27
    {0.1, 1, 0.5, -1.5},    // P28 right end of the middle bar, upper side
    {0.1, 2, 0.5, -0.5},    // P29
    {0.6, -2, 0.5, -0.5},   // P30 left end of the middle bar, upper side
    {0.6, -1, 0.5, -1.5},   // P31
    {0.6, -1, 0.1, 2.7},    // P32 beside the inner top-left corner
    {0.6, -2.7, 0.1, 1},    // P33
    {0.1, 2, 0.5, 0.5},     // P34 right end of the middle bar, lower side
    {0.1, 1, 0.5, 1.5},     // P35
    {0.1, 1, 0.9, -2.7},    // P36 beside the inner bottom-right corner
    {0.1, 2.7, 0.9, -1},    // P37
    {0.6, -2.7, 0.9, -1},   // P38 beside the inner bottom-left corner
    {0.6, -1, 0.9, -2.7},   // P39
    {0.6, -1, 0.5, 1.5},    // P40 left end of the middle bar, lower side
    {0.6, -2, 0.5, 0.5},    // P41
    {0.034, 0, 0.4, 0},     // P42 upper colon dot
    {0.034, 0, 0.4, -1},    // P43
    {-0.046, 0, 0.4, -1},   // P44
    {-0.046, 0, 0.4, 0},    // P45
    {0.034, 0, 0.9, -1},    // P46 lower colon dot
    {0.034, 0, 0.9, -2},    // P47
    {-0.046, 0, 0.9, -2},   // P48
    {-0.046, 0, 0.9, -1},   // P49
}};

struct SegmentRow {
    uint8_t count;
    std::array<uint8_t, 6> points;
};

// Indexed by Segment.
constexpr std::array<SegmentRow, SegmentCount> kSegmentTable{{
    {4, {0, 6, 13, 5}},            // A top bar
    {4, {13, 12, 4, 5}},           // B upper left
    {4, {0, 1, 7, 6}},             // C upper right
    {6, {7, 1, 8, 11, 4, 12}},     // D middle bar
    {4, {11, 10, 3, 4}},           // E lower left
    {4, {1, 2, 9, 8}},             // F lower right
    {4, {9, 2, 3, 10}},            // G bottom bar
    {4, {14, 15, 16, 17}},         // H decimal point
    {6, {18, 5, 19, 25, 22, 24}},  // I upper left corner to bottom centre
    {6, {20, 0, 21, 23, 22, 25}},  // J upper right corner to bottom centre
    {6, {28, 7, 29, 32, 13, 33}},  // M upper left corner to right end of middle bar
    {6, {26, 6, 27, 30, 12, 31}},  // N upper right corner to left end of middle bar
    {6, {36, 9, 37, 40, 11, 41}},  // O lower right corner to left end of middle bar
    {6, {34, 8, 35, 38, 10, 39}},  // P right end of middle bar to lower left corner
    {4, {9, 36, 13, 32}},          // Q diagonal upper left to lower right
    {4, {27, 6, 39, 10}},          // R diagonal upper right to lower left
    {4, {42, 43, 44, 45}},         // S upper colon dot
    {4, {46, 47, 48, 49}},         // T lower colon dot
}};
// clang-format on

// Segment set from the segments' letters, as the character table is written.
constexpr SegmentSet Segs(std::string_view letters) {
    constexpr std::string_view kNames = "ABCDEFGHIJMNOPQRST";
    SegmentSet set = 0;
    for (char letter : letters) set |= SegmentSet{1} << kNames.find(letter);
    return set;
}

struct CharRow {
    char16_t ch;
    CharRole role;
    SegmentSet segments;
};

// clang-format off
constexpr CharRow kCharTable[] = {
    {u' ', CharRole::Blank, 0},
    {u'-', CharRole::Glyph, Segs("D")},
    {u'.', CharRole::Mark, Segs("H")},
    {u',', CharRole::Mark, Segs("H")},
    {u':', CharRole::Mark, Segs("ST")},
    {u'0', CharRole::Glyph, Segs("ABCEFG")},
    {u'1', CharRole::Glyph, Segs("CF")},
    {u'2', CharRole::Glyph, Segs("ACDEG")},
    {u'3', CharRole::Glyph, Segs("ACDFG")},
    {u'4', CharRole::Glyph, Segs("BCDF")},
    {u'5', CharRole::Glyph, Segs("ABDFG")},
    {u'6', CharRole::Glyph, Segs("ABDEFG")},
    {u'7', CharRole::Glyph, Segs("ACF")},
    {u'8', CharRole::Glyph, Segs("ABCDEFG")},
    {u'9', CharRole::Glyph, Segs("ABCDFG")},
    {u'A', CharRole::Glyph, Segs("ABCDEF")},
    {u'B', CharRole::Glyph, Segs("BDEFGM")},
    {u'C', CharRole::Glyph, Segs("ABEG")},
    {u'D', CharRole::Glyph, Segs("BEFGM")},
    {u'E', CharRole::Glyph, Segs("ABDEG")},
    {u'F', CharRole::Glyph, Segs("ABDE")},
    {u'G', CharRole::Glyph, Segs("ABEFG")},
    {u'H', CharRole::Glyph, Segs("BCDEF")},
    {u'I', CharRole::Glyph, Segs("CF")},
    {u'J', CharRole::Glyph, Segs("ACP")},
    {u'K', CharRole::Glyph, Segs("BENO")},
    {u'L', CharRole::Glyph, Segs("BEG")},
    {u'M', CharRole::Glyph, Segs("BCEFMN")},
    {u'N', CharRole::Glyph, Segs("BCEFQ")},
    {u'O', CharRole::Glyph, Segs("ABCEFG")},
    {u'P', CharRole::Glyph, Segs("ABCDE")},
    {u'Q', CharRole::Glyph, Segs("ABCEFGO")},
    {u'R', CharRole::Glyph, Segs("ABCDEO")},
    {u'S', CharRole::Glyph, Segs("ABDFG")},
    {u'T', CharRole::Glyph, Segs("ABE")},
    {u'U', CharRole::Glyph, Segs("BCEFG")},
    {u'V', CharRole::Glyph, Segs("IJ")},
    {u'W', CharRole::Glyph, Segs("BCEFOP")},
    {u'X', CharRole::Glyph, Segs("QR")},
    {u'Y', CharRole::Glyph, Segs("BCDP")},
    {u'Z', CharRole::Glyph, Segs("AGR")},
};
// clang-format on

int Round(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

UnitPoints UnitCellPoints(int weight) {
    const double c = weight / 1000.0;
    UnitPoints points{};
    for (size_t i = 0; i < points.size(); ++i) {
        const PointRow& row = kPointTable[i];
        points[i] = {row.ax + row.bx * c, row.ay + row.by * c};
    }
    return points;
}

int DigitHeight(const CellArea& area) { return area.rounded ? area.height - 6 : area.height; }

int CharacterPitch(const CellArea& area) { return Round(0.7 * DigitHeight(area)); }

PixelPoints ToPixels(const UnitPoints& points, const CellArea& area) {
    const int h = DigitHeight(area);
    const int right = area.rounded ? area.width - 4 : area.width - 1;
    const int top = area.rounded ? 3 : 0;
    PixelPoints pixels{};
    for (size_t i = 0; i < points.size(); ++i) {
        const UnitPoint& p = points[i];
        const int slant = Round(static_cast<double>(h) * area.italic * 0.01 * p.y);
        pixels[i] = {right - Round(p.x * h) - slant, Round(p.y * h) + top};
    }
    return pixels;
}

std::span<const uint8_t> SegmentVertices(Segment segment) {
    const SegmentRow& row = kSegmentTable[static_cast<size_t>(segment)];
    return std::span<const uint8_t>(row.points.data(), row.count);
}

CharShape ShapeOf(char16_t ch) {
    const auto* end = std::end(kCharTable);
    const auto* row =
        std::find_if(std::begin(kCharTable), end, [ch](const CharRow& r) { return r.ch == ch; });
    if (row == end) return {CharRole::Ignored, 0};
    return {row->role, row->segments};
}

int CellCount(std::u16string_view text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char16_t ch) {
        const CharRole role = ShapeOf(ch).role;
        return role == CharRole::Glyph || role == CharRole::Blank;
    }));
}

std::vector<PlacedGlyph> LayoutCaption(std::u16string_view text) {
    std::vector<PlacedGlyph> placed;
    int k = CellCount(text);  // cells still to come, including the current one
    for (char16_t ch : text) {
        const CharShape shape = ShapeOf(ch);
        switch (shape.role) {
            case CharRole::Glyph:
                placed.push_back({shape.segments, k - 1});
                --k;
                break;
            case CharRole::Blank: --k; break;
            case CharRole::Mark: placed.push_back({shape.segments, k}); break;
            case CharRole::Ignored: break;
        }
    }
    return placed;
}

}  // namespace sevenseg
