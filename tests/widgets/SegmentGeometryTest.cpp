/*
 * Tests for the sevenseg geometry: ShapeOf maps a character to a role and a set of segments,
 * CellCount and LayoutCaption place a caption's glyphs in cells counted from the right,
 * UnitCellPoints gives the unit-cell vertices for a stroke weight, and ToPixels turns them into
 * pixel points for a CellArea. Segs and Names convert between segment bit sets and letter strings,
 * so the expected values can be written as letters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "widgets/SegmentGeometry.h"

namespace {

using sevenseg::CharRole;
using sevenseg::PlacedGlyph;
using sevenseg::Segment;
using sevenseg::SegmentSet;

// Bit i of a SegmentSet stands for the i-th letter of this string.
constexpr std::string_view kSegmentNames = "ABCDEFGHIJMNOPQRST";

// Sets the bit for each letter's position, e.g. "CF" gives bits 2 and 5.
SegmentSet Segs(std::string_view letters) {
    SegmentSet set = 0;
    for (char letter : letters) set |= SegmentSet{1} << kSegmentNames.find(letter);
    return set;
}

// Lists the letters in string order, so the expected strings in the tables must be written in that
// order.
std::string Names(SegmentSet set) {
    std::string names;
    for (size_t i = 0; i < kSegmentNames.size(); ++i)
        if (set & (SegmentSet{1} << i)) names += kSegmentNames[i];
    return names;
}

struct CharCase {
    char16_t ch;
    CharRole role;
    std::string_view segments;
};

// Lower-case letters, punctuation other than '-', '.', ',' and ':', and capitals outside A-Z are
// Ignored and light nothing; a space is Blank.
TEST(SegmentGeometry, CharactersLightTheirSegments) {
    // clang-format off
    const CharCase cases[] = {
        {u'0', CharRole::Glyph, "ABCEFG"},  {u'1', CharRole::Glyph, "CF"},
        {u'4', CharRole::Glyph, "BCDF"},    {u'7', CharRole::Glyph, "ACF"},
        {u'8', CharRole::Glyph, "ABCDEFG"}, {u'9', CharRole::Glyph, "ABCDFG"},
        {u'-', CharRole::Glyph, "D"},       {u'.', CharRole::Mark, "H"},
        {u',', CharRole::Mark, "H"},        {u':', CharRole::Mark, "ST"},
        {u' ', CharRole::Blank, ""},        {u'K', CharRole::Glyph, "BENO"},
        {u'V', CharRole::Glyph, "IJ"},      {u'X', CharRole::Glyph, "QR"},
        {u'Z', CharRole::Glyph, "AGR"},     {u'a', CharRole::Ignored, ""},
        {u'?', CharRole::Ignored, ""},      {u'+', CharRole::Ignored, ""},
        {u'\u0141', CharRole::Ignored, ""},  // a capital letter outside A-Z
    };
    // clang-format on
    for (const CharCase& c : cases) {
        const sevenseg::CharShape shape = sevenseg::ShapeOf(c.ch);
        SCOPED_TRACE(static_cast<int>(c.ch));
        EXPECT_EQ(shape.role, c.role);
        EXPECT_EQ(Names(shape.segments), c.segments);
    }
}

// All 36 digits and capitals must light at least one segment and none of the dots H, S or T.
TEST(SegmentGeometry, EveryDigitAndCapitalIsAGlyphWithoutDots) {
    std::u16string all;
    for (char16_t ch = u'0'; ch <= u'9'; ++ch) all += ch;
    for (char16_t ch = u'A'; ch <= u'Z'; ++ch) all += ch;
    for (char16_t ch : all) {
        const sevenseg::CharShape shape = sevenseg::ShapeOf(ch);
        SCOPED_TRACE(static_cast<int>(ch));
        EXPECT_EQ(shape.role, CharRole::Glyph);
        EXPECT_NE(shape.segments, 0u);
        EXPECT_EQ(shape.segments & Segs("HST"), 0u);
    }
}

// cells is what CellCount must return; each glyph pairs its segments with a cell number, 0 being
// the rightmost cell.
struct LayoutCase {
    std::u16string_view text;
    int cells;
    std::vector<PlacedGlyph> glyphs;
};

// In "12.5" the '5' takes cell 0, the '.' attaches its H to cell 1, the cell of the '2', and the
// '1' takes cell 2. Marks take no cell of their own, ignored characters such as 'a' take none
// either, and a blank takes a cell but yields no glyph. In ".5" the point falls in cell 1 even
// though CellCount is 1.
TEST(SegmentGeometry, CaptionIsRightAlignedWithMarksInTheGaps) {
    // clang-format off
    const LayoutCase cases[] = {
        {u"12.5", 3, {{Segs("CF"), 2}, {Segs("ACDEG"), 1}, {Segs("H"), 1}, {Segs("ABDFG"), 0}}},
        {u"-", 1, {{Segs("D"), 0}}},
        {u"1a2", 2, {{Segs("CF"), 1}, {Segs("ACDEG"), 0}}},
        {u"8.", 1, {{Segs("ABCDEFG"), 0}, {Segs("H"), 0}}},
        {u" 1", 2, {{Segs("CF"), 0}}},
        {u"1 ", 2, {{Segs("CF"), 1}}},
        {u"12:30",
         4,
         {{Segs("CF"), 3}, {Segs("ACDEG"), 2}, {Segs("ST"), 2}, {Segs("ACDFG"), 1}, {Segs("ABCEFG"), 0}}},
        {u".5", 1, {{Segs("H"), 1}, {Segs("ABDFG"), 0}}},
        {u"", 0, {}},
    };
    // clang-format on
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        EXPECT_EQ(sevenseg::CellCount(c.text), c.cells);
        EXPECT_EQ(sevenseg::LayoutCaption(c.text), c.glyphs);
    }
}

// Shoelace formula over the segment's vertices; the modulo wraps back to the first vertex to close
// the polygon, and the absolute value makes the winding direction irrelevant.
double PolygonArea(const sevenseg::UnitPoints& points, Segment segment) {
    double twice = 0;
    const auto vertices = sevenseg::SegmentVertices(segment);
    for (size_t i = 0; i < vertices.size(); ++i) {
        const sevenseg::UnitPoint& a = points[vertices[i]];
        const sevenseg::UnitPoint& b = points[vertices[(i + 1) % vertices.size()]];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2;
}

// The seven bars of an "8" tile the outer frame around the two holes exactly: no overlap, no gap,
// no twisted polygon, at any stroke width.
TEST(SegmentGeometry, SevenBarsTileTheFrameAroundTheTwoHoles) {
    const Segment bars[] = {Segment::A, Segment::B, Segment::C, Segment::D,
                            Segment::E, Segment::F, Segment::G};
    // c is the stroke width in unit coordinates. The frame spans 0.5 x 0.8, and each hole is (0.5
    // - 2c) wide and (0.8 - 3c) / 2 high. At weight 80 this gives c = 0.08 and a hole of 0.34 x
    // 0.28 = 0.0952, so the bars must cover 0.4 - 0.1904 = 0.2096. Each vertex must also lie
    // within the frame.
    for (int weight : {0, 40, 70, 80, 120, 200}) {
        SCOPED_TRACE(weight);
        const double c = weight / 1000.0;
        const sevenseg::UnitPoints points = sevenseg::UnitCellPoints(weight);
        double sum = 0;
        for (Segment bar : bars) {
            for (uint8_t index : sevenseg::SegmentVertices(bar)) {
                EXPECT_GE(points[index].x, 0.1 - 1e-9);
                EXPECT_LE(points[index].x, 0.6 + 1e-9);
                EXPECT_GE(points[index].y, 0.1 - 1e-9);
                EXPECT_LE(points[index].y, 0.9 + 1e-9);
            }
            sum += PolygonArea(points, bar);
        }
        const double hole = (0.5 - 2 * c) * (0.4 - 1.5 * c);
        EXPECT_NEAR(sum, 0.5 * 0.8 - 2 * hole, 1e-9);
    }
}

// The decimal point and the colon dots sit in the gap between two cells (cells are 0.7 wide, the
// frame spans 0.1 to 0.6), the lower dot right above the point; all three are c high.
TEST(SegmentGeometry, DotsSitInTheGapRightOfTheCell) {
    // Each dot must be a square with side c = 0.08 at weight 80.
    const sevenseg::UnitPoints points = sevenseg::UnitCellPoints(80);
    for (Segment dot : {Segment::H, Segment::S, Segment::T}) {
        for (uint8_t index : sevenseg::SegmentVertices(dot)) {
            EXPECT_LT(points[index].x, 0.1);
            EXPECT_GT(points[index].x, -0.1);
        }
        EXPECT_NEAR(PolygonArea(points, dot), 0.08 * 0.08, 1e-12);
    }
    EXPECT_NEAR(points[sevenseg::SegmentVertices(Segment::T)[0]].y,
                points[sevenseg::SegmentVertices(Segment::H)[1]].y, 1e-12);
}

TEST(SegmentGeometry, PixelsOfPlainAndRoundedCells) {
    const sevenseg::UnitPoints points = sevenseg::UnitCellPoints(80);
    // Rounded 137 x 42: h = 36, right edge at W - 4, top margin 3.
    const sevenseg::CellArea rounded{137, 42, true, 0};
    EXPECT_EQ(sevenseg::DigitHeight(rounded), 36);
    EXPECT_EQ(sevenseg::CharacterPitch(rounded), 25);
    const sevenseg::PixelPoints r = sevenseg::ToPixels(points, rounded);
    EXPECT_EQ(r[0], (sevenseg::PixelPoint{133 - 4, 4 + 3}));    // (0.1, 0.1)
    EXPECT_EQ(r[3], (sevenseg::PixelPoint{133 - 22, 32 + 3}));  // (0.6, 0.9)
    // Plain 133 x 38 (the client of a bordered 137 x 42): h = 38, right edge at W - 1.
    const sevenseg::CellArea plain{133, 38, false, 0};
    EXPECT_EQ(sevenseg::CharacterPitch(plain), 27);
    const sevenseg::PixelPoints p = sevenseg::ToPixels(points, plain);
    EXPECT_EQ(p[0], (sevenseg::PixelPoint{132 - 4, 4}));
    EXPECT_EQ(p[16], (sevenseg::PixelPoint{132 + 2, 31}));  // (-0.046, 0.82): right of the cell
}

// The expected values match a shift to the left by italic / 100 of each point's distance below the
// top. At italic 10 and h = 100, P0 at 10 px moves 1 px and P2 at 90 px moves 9 px, which makes
// the difference 8 px; y values do not change.
TEST(SegmentGeometry, ItalicLeansTheCharactersRight) {
    const sevenseg::UnitPoints points = sevenseg::UnitCellPoints(80);
    const sevenseg::PixelPoints upright = sevenseg::ToPixels(points, {400, 100, false, 0});
    const sevenseg::PixelPoints slanted = sevenseg::ToPixels(points, {400, 100, false, 10});
    // P0 is at the top of the frame (y = 0.1), P2 at its bottom (y = 0.9).
    EXPECT_EQ(upright[2].x - upright[0].x, 0);
    EXPECT_EQ(slanted[2].x - slanted[0].x, -8);  // 0.08 h further left at the bottom
    EXPECT_EQ(slanted[0].x, upright[0].x - 1);
    for (int i = 0; i < sevenseg::PointCount; ++i) EXPECT_EQ(slanted[i].y, upright[i].y);
}

}  // namespace
