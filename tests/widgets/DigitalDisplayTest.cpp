/*
 * Tests for TDigitalDisplay: its defaults and named properties, the range checks reported through
 * a static error reporter, the rounded plate that replaces the frame, and rendered pixels.
 * DisplayRenderTest puts the display into a parent of a known colour and renders the parent into
 * an image. SegmentPixel uses the sevenseg geometry functions to find where a segment should be
 * drawn, so each expected colour follows from the same points the widget is meant to use. The last
 * test compares what a caption change leaves on the real screen with a whole render of the same
 * state.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "TestApp.h"
#include "widgets/DigitalDisplay.h"
#include "widgets/PaintShape.h"

namespace {

using sevenseg::Segment;

// Every test calls this so that a QApplication exists before any widget is made.
QApplication& App() { return testsupport::App("widgets_display_tests"); }

class DigitalDisplayTest : public ::testing::Test {
protected:
    // Base constructors run before derived members are built, so the parent_ widget of
    // DisplayRenderTest is created only after the application exists; SetUp would run too late for
    // that.
    DigitalDisplayTest() { App(); }  // before the widgets of derived fixtures

    void SetUp() override {
        // The reporter belongs to the class, not to one display, so each test installs its own,
        // which records "title: text" into errors_. The lambda captures this, so it has to be
        // replaced before the fixture is destroyed.
        TDigitalDisplay::SetRangeErrorReporter([this](const QString& text, const QString& title) {
            errors_.push_back(title.toStdString() + ": " + text.toStdString());
        });
    }
    // Replaces the reporter that holds this with an empty function, so no later display calls into
    // a fixture that is gone.
    void TearDown() override { TDigitalDisplay::SetRangeErrorReporter({}); }

    // One entry per reported error, in the order reported.
    std::vector<std::string> errors_;
};

TEST_F(DigitalDisplayTest, NewDisplayHasItsDefaults) {
    TDigitalDisplay display;
    EXPECT_EQ(display.size(), QSize(137, 42));
    EXPECT_EQ(display.Caption(), "123");
    EXPECT_EQ(display.ColorFill(), QColor(220, 216, 0));
    // The default border colour comes from the palette's Shadow role, not from a fixed value.
    EXPECT_EQ(display.ColorBorder(), display.palette().color(QPalette::Shadow));
    EXPECT_EQ(display.DigitsColor(), QColor(0, 64, 0));
    EXPECT_EQ(display.DigitsBorder(), QColor(0, 96, 0));
    EXPECT_EQ(display.PenWidth(), 1);
    EXPECT_EQ(display.Italic(), 0);
    EXPECT_EQ(display.Weight(), 80);
    EXPECT_FALSE(display.Rounded());
    // A display that is not rounded has a frame, and it has no plate yet.
    EXPECT_GT(display.frameWidth(), 0);
    EXPECT_EQ(display.PlateShape(), nullptr);
    // The properties are reachable by name, as the forms store them.
    EXPECT_EQ(display.property("Weight").toInt(), 80);
    // setProperty returns true only for a declared property, so this also checks that Italic is
    // declared under that name.
    EXPECT_TRUE(display.setProperty("Italic", 1));
    EXPECT_EQ(display.Italic(), 1);
}

// property is a Qt property name; bad lies outside the range, and message is the exact text the
// reporter should receive.
struct RangeCase {
    const char* property;
    int bad;
    int good;  // the top of the range, accepted
    const char* message;
};

// For each case, the bad value must leave the property unchanged and report exactly one message;
// then the top of the range and 0, the bottom, must both be accepted silently. For example,
// PenWidth 51 keeps the default of 1 and reports the [0..50] message.
TEST_F(DigitalDisplayTest, OutOfRangeValuesAreRefusedWithAnErrorBox) {
    // clang-format off
    const RangeCase cases[] = {
        {"PenWidth", 51, 50, "Error: Only values within range [0..50] are allowed"},
        {"PenWidth", -1, 50, "Error: Only values within range [0..50] are allowed"},
        {"Italic", 101, 100, "Error: Only values within range [0..100] are allowed"},
        {"Weight", 201, 200, "Error: Only values within range [0..200] are allowed"},
        {"Weight", -5, 200, "Error: Only values within range [0..200] are allowed"},
    };
    // clang-format on
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + std::to_string(c.bad));
        TDigitalDisplay display;
        // The value before the refused set, e.g. 1 for PenWidth or 80 for Weight.
        const int before = display.property(c.property).toInt();
        // Cleared so that only errors caused by the bad value are counted.
        errors_.clear();
        display.setProperty(c.property, c.bad);
        EXPECT_EQ(display.property(c.property).toInt(), before);
        EXPECT_EQ(errors_, std::vector<std::string>{c.message});
        errors_.clear();
        // Only the final 0 is read back, but neither set may add an error.
        display.setProperty(c.property, c.good);
        display.setProperty(c.property, 0);
        EXPECT_EQ(display.property(c.property).toInt(), 0);
        EXPECT_TRUE(errors_.empty());
    }
}

// Rounded mode creates a plate shape that covers the whole widget and takes its brush from the
// fill colour and its pen from the border colour; the frame drops to zero width.
TEST_F(DigitalDisplayTest, RoundedPutsAPlateInPlaceOfTheBorderAndTakesItBackOff) {
    TDigitalDisplay display;
    display.SetRounded(true);
    ASSERT_NE(display.PlateShape(), nullptr);
    EXPECT_EQ(display.frameWidth(), 0);
    EXPECT_EQ(display.PlateShape()->geometry(), display.rect());
    EXPECT_EQ(display.PlateShape()->Shape(), TPaintShape::TShapeType::stRoundRect);
    EXPECT_EQ(display.PlateShape()->Brush().color(), display.ColorFill());
    EXPECT_EQ(display.PlateShape()->Pen().color(), display.ColorBorder());

    // Colour changes made after the plate exists must reach its brush and pen as well.
    display.SetColorFill(Qt::red);
    display.SetColorBorder(Qt::blue);
    EXPECT_EQ(display.PlateShape()->Brush().color(), QColor(Qt::red));
    EXPECT_EQ(display.PlateShape()->Pen().color(), QColor(Qt::blue));
    display.show();  // a hidden widget gets its resize event when shown
    display.resize(200, 60);
    // The plate follows the widget's new size.
    EXPECT_EQ(display.PlateShape()->geometry(), QRect(0, 0, 200, 60));

    // Turning rounding off deletes the plate and brings the frame back.
    display.SetRounded(false);
    EXPECT_EQ(display.PlateShape(), nullptr);
    EXPECT_GT(display.frameWidth(), 0);
}

// Renders displays inside a parent of a known colour and reads pixels in the middle of segments,
// whose polygons come from the geometry functions.
class DisplayRenderTest : public DigitalDisplayTest {
protected:
    // Differs from both the plate and the digit colours, so a pixel with this value can only be
    // the parent showing through.
    static constexpr QRgb kParent = qRgb(40, 80, 160);

    // The base SetUp comes first so that the error reporter is installed. The display at (10, 10),
    // 300 x 100, leaves a 10-pixel margin of parent on every side of the 320 x 120 parent.
    void SetUp() override {
        DigitalDisplayTest::SetUp();
        parent_.resize(320, 120);
        QPalette palette = parent_.palette();
        palette.setColor(QPalette::Window, QColor(kParent));
        parent_.setPalette(palette);
        parent_.setAutoFillBackground(true);
        display_ = new TDigitalDisplay(&parent_);
        display_->setGeometry(10, 10, 300, 100);
    }

    // Renders the whole parent, including its auto-filled background, into an RGB32 image the size
    // of the parent, so pixel positions are parent coordinates.
    QImage Render() {
        QImage image(parent_.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        parent_.render(&image);
        return image;
    }

    // Pixel in the middle of a segment of the cell offsetCells pitches left of the rightmost one;
    // none when it falls outside the client area.
    std::optional<QRgb> SegmentPixel(const QImage& image, Segment segment, int offsetCells) const {
        // The display's client area moved into parent coordinates, because the rendered image is
        // the parent's.
        const QRect client = display_->contentsRect().translated(display_->pos());
        // The area is built from the display's current client size, rounding and italic, so the
        // points follow whatever the test has just set.
        const sevenseg::CellArea area{client.width(), client.height(), display_->Rounded(),
                                      display_->Italic()};
        const sevenseg::PixelPoints points =
            sevenseg::ToPixels(sevenseg::UnitCellPoints(display_->Weight()), area);
        // Cell 0 is the rightmost one; each further cell is one character pitch to the left.
        const int offset = sevenseg::CharacterPitch(area) * offsetCells;
        // The mean of the segment's vertices serves as a point inside it, rounded to the nearest
        // pixel.
        double x = 0, y = 0;
        const auto vertices = sevenseg::SegmentVertices(segment);
        for (uint8_t index : vertices) {
            x += points[index].x - offset;
            y += points[index].y;
        }
        const int n = static_cast<int>(vertices.size());
        const QPoint middle = client.topLeft() + QPoint(static_cast<int>(std::lround(x / n)),
                                                        static_cast<int>(std::lround(y / n)));
        // For example the dot H of the rightmost cell can lie right of the client area.
        if (!client.contains(middle)) return std::nullopt;
        return image.pixel(middle);
    }

    QWidget parent_;
    TDigitalDisplay* display_ = nullptr;
};

struct RenderCase {
    const char* caption;
    bool rounded;
    int italic;
    // Segments lit per cell, rightmost cell first; segments A to H of these cells are checked
    // (a point right of the rightmost cell may fall outside the client area: not checked).
    std::vector<std::string_view> lit;
};

// For each caption, every segment A to H of the listed cells must show the digit colour if lit and
// the plate colour if not. For "12.5", cell 0 is "5" (ABDFG), cell 1 is "2" with the point's H
// (ACDEGH), and cell 2 is "1" (CF). For "7 4", the blank keeps an empty middle cell.
TEST_F(DisplayRenderTest, LitSegmentsAreFilledAndUnlitOnesShowThePlate) {
    // clang-format off
    const RenderCase cases[] = {
        {"8.", true, 0, {"ABCDEFGH"}},
        {"1", false, 0, {"CF"}},
        {"-", true, 0, {"D"}},
        {"12.5", false, 0, {"ABDFG", "ACDEGH", "CF"}},
        {"7 4", true, 10, {"BCDF", "", "ACF"}},
    };
    // clang-format on
    const QRgb digits = qRgb(0, 64, 0);
    // The default fill colour, which is also the plate colour in rounded mode.
    const QRgb plate = qRgb(220, 216, 0);
    const Segment checked[] = {Segment::A, Segment::B, Segment::C, Segment::D,
                               Segment::E, Segment::F, Segment::G, Segment::H};
    for (const RenderCase& c : cases) {
        SCOPED_TRACE(c.caption);
        display_->SetRounded(c.rounded);
        display_->SetItalic(c.italic);
        display_->SetCaption(QString::fromLatin1(c.caption));
        const QImage image = Render();
        for (size_t cell = 0; cell < c.lit.size(); ++cell) {
            for (Segment segment : checked) {
                // The segment's enum value is used as the index, so A to H give the letters 'A' to
                // 'H'.
                const char name = "ABCDEFGH"[static_cast<int>(segment)];
                SCOPED_TRACE(std::string("cell ") + std::to_string(cell) + " segment " + name);
                const bool lit = c.lit[cell].find(name) != std::string_view::npos;
                const std::optional<QRgb> pixel = SegmentPixel(image, segment, static_cast<int>(cell));
                // Only the dot H is allowed to fall outside the client area.
                if (pixel)
                    EXPECT_EQ(*pixel, lit ? digits : plate);
                else
                    EXPECT_EQ(segment, Segment::H);
            }
        }
        // Left of the characters nothing but the plate.
        EXPECT_EQ(image.pixel(30, 60), plate);
    }
}

// With pen width 5 the outline in the digits border colour reaches the tip of the middle bar while
// the middle of the bar keeps the digit colour; with pen width 0 the outline is drawn in the fill
// colour.
TEST_F(DisplayRenderTest, SegmentOutlineUsesDigitsBorderFromPenWidthOne) {
    display_->SetCaption("-");
    display_->SetDigitsBorder(QColor(255, 0, 0));
    display_->SetPenWidth(5);
    const QImage wide = Render();
    // The middle bar's right tip (P1) lies on the outline.
    const QRect client = display_->contentsRect().translated(display_->pos());
    // Weight 80, not rounded and italic 0 are the display defaults, so these points match the
    // display as it is drawn here.
    const sevenseg::PixelPoints points =
        sevenseg::ToPixels(sevenseg::UnitCellPoints(80), {client.width(), client.height(), false, 0});
    const QPoint tip = client.topLeft() + QPoint(points[1].x, points[1].y);
    EXPECT_EQ(wide.pixel(tip), qRgb(255, 0, 0));
    EXPECT_EQ(SegmentPixel(wide, Segment::D, 0), qRgb(0, 64, 0));

    display_->SetPenWidth(0);  // outline in the fill colour
    EXPECT_EQ(Render().pixel(tip), qRgb(0, 64, 0));
}

// "a" and "?" are ignored characters, so "1a2?" must draw exactly the same pixels as "12".
TEST_F(DisplayRenderTest, UnknownCharactersTakeNoRoom) {
    display_->SetCaption("12");
    const QImage plain = Render();
    display_->SetCaption("1a2?");
    EXPECT_EQ(Render(), plain);
}

// (10, 10) is the display's top-left pixel: in rounded mode it lies outside the plate's corner and
// shows the parent, while (160, 10), on the top edge, shows the plate outline. Once rounding is
// off, the square frame covers that corner.
TEST_F(DisplayRenderTest, RoundedPlateShowsTheParentInItsCornersAndHasAnOutline) {
    display_->SetRounded(true);
    display_->SetColorBorder(QColor(255, 0, 255));
    display_->SetCaption("");
    const QImage image = Render();
    EXPECT_EQ(image.pixel(10, 10), kParent);             // outside the rounded corner
    EXPECT_EQ(image.pixel(160, 10), qRgb(255, 0, 255));  // top edge of the plate
    EXPECT_EQ(image.pixel(160, 60), qRgb(220, 216, 0));  // inside the plate

    display_->SetRounded(false);
    const QImage bordered = Render();
    EXPECT_NE(bordered.pixel(10, 10), kParent);  // the border, square
    EXPECT_NE(bordered.pixel(10, 10), qRgb(220, 216, 0));
    EXPECT_EQ(bordered.pixel(160, 60), qRgb(220, 216, 0));
}

// Twenty eights do not fit; cells 0 and 3 from the right are still drawn, and (5, 60), in the
// parent's left margin, stays the parent colour.
TEST_F(DisplayRenderTest, ACaptionTooLongIsCutAtTheLeft) {
    display_->SetCaption("88888888888888888888");
    const QImage image = Render();
    EXPECT_EQ(SegmentPixel(image, Segment::D, 0), qRgb(0, 64, 0));
    EXPECT_EQ(SegmentPixel(image, Segment::D, 3), qRgb(0, 64, 0));
    EXPECT_EQ(image.pixel(5, 60), kParent);  // nothing drawn outside the display
}

// At weight 200 a point just inside the upper hole of an "8" drawn at weight 80 is covered by the
// bars; at weight 80 it shows the plate again.
TEST_F(DisplayRenderTest, WeightChangesTheStrokes) {
    display_->SetCaption("8");
    display_->SetWeight(200);
    const QImage heavy = Render();
    // The inner corner of the upper hole at weight 80 is inside the bars at weight 200.
    const QRect client = display_->contentsRect().translated(display_->pos());
    const sevenseg::PixelPoints light =
        sevenseg::ToPixels(sevenseg::UnitCellPoints(80), {client.width(), client.height(), false, 0});
    const QPoint corner = client.topLeft() + QPoint(light[6].x - 2, light[6].y + 8);
    EXPECT_EQ(heavy.pixel(corner), qRgb(0, 64, 0));
    display_->SetWeight(80);
    EXPECT_EQ(Render().pixel(corner), qRgb(220, 216, 0));
}

// A new caption repaints only the cells that change: what is then on screen must be exactly what a
// whole repaint draws, slanted strokes, pen and decimal points included.
TEST_F(DisplayRenderTest, ACaptionChangeLeavesTheScreenAsAWholeRepaintWould) {
    // Slant, a wide pen and a distinct border colour make any stale pixels left by a partial
    // repaint show up.
    display_->SetItalic(15);
    display_->SetPenWidth(3);
    display_->SetDigitsBorder(QColor(255, 0, 0));
    // grabWindow reads real window pixels, so the window has to be shown and exposed first.
    parent_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent_));
    // The captions change one digit, add a point, add a cell on the left, shorten, become a single
    // dash, become empty, overflow and shrink back.
    const char* captions[] = {"810", "820", "8.20", "18.20", "8.2", "-", "", "88888888888", "7"};
    for (const char* caption : captions) {
        SCOPED_TRACE(caption);
        display_->SetCaption(QString::fromLatin1(caption));
        QApplication::processEvents();
        // The grab is converted to RGB32 to match Render's format, and only the display's
        // rectangle is compared.
        const QImage onScreen =
            parent_.screen()->grabWindow(parent_.winId()).toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(onScreen.copy(display_->geometry()), Render().copy(display_->geometry()));
    }
    parent_.hide();
}

}  // namespace
