/*
 * Draws the installation schema as a 2480x1754 white image, in the language given by code.
 * TPainter holds one QPainter on the image together with the code, and offers helpers for boxes,
 * wires, hoses, sensors and text. Each helper sets its own pen and clears the brush it fills with,
 * so no helper depends on the state another one left behind. The Draw* functions each draw one
 * area of the picture. They share the controller box and pin positions as constants, so wires
 * drawn from different areas meet the same pins. DrawSchema calls the areas in a fixed order and
 * adds the note last.
 */
#include "SchemaDraw.h"

#include <QPainter>
#include <QPainterPath>

#include <array>
#include <vector>

#include "SchemaLabels.h"

namespace schema {
namespace {

// The canvas size. Every coordinate below is an absolute pixel position on it.
constexpr int kWidth = 2480;
constexpr int kHeight = 1754;

// Wire colours by kind, as the legend explains them.
const QColor kPetrol(0, 90, 200);
const QColor kGas(0, 140, 60);
const QColor kSensor(140, 50, 170);
const QColor kSupply(210, 30, 30);
const QColor kGround(20, 20, 20);
const QColor kHose(235, 150, 0);
const QColor kVacuum(130, 130, 130);
const QColor kBoxFill(245, 247, 250);
const QColor kBoxLine(60, 60, 70);

// The controller box and where its pins sit.
constexpr QRect kEcu(980, 560, 520, 600);
// Pin rows are 50 px apart. Petrol inputs sit at y 640–790 and emulator outputs at 900–1050, both
// on the left edge. Gas injector outputs sit at 620–770 and the gas temperature pin at 1020, both
// on the right edge.
constexpr std::array<int, 4> kPetrolInY{640, 690, 740, 790};
constexpr std::array<int, 4> kEmulatorOutY{900, 950, 1000, 1050};
constexpr std::array<int, 4> kGasInjY{620, 670, 720, 770};
constexpr int kGasTempY = 1020;
// Injector k of the rail (injector 1 furthest right, so no wires cross).
constexpr std::array<int, 4> kRailInjX{2260, 2140, 2020, 1900};
// The rail spans x 1850–2369 and y 1000–1039. The injectors sit above it, at y 930–999.
constexpr QRect kRail(1850, 1000, 520, 40);

// Wraps one QPainter, active on the image for the object's whole lifetime, together with the
// language code that L looks labels up with.
class TPainter {
public:
    TPainter(QImage& image, QString code) : p_(&image), code_(std::move(code)) {
        p_.setRenderHint(QPainter::Antialiasing);
        p_.setRenderHint(QPainter::TextAntialiasing);
    }

    QString L(ELabel label) const { return Label(code_, label); }

    // Sizes are given in pixels, so they hold on the fixed canvas. A fresh QFont is built on each
    // call, so boldness never carries over from the previous call.
    void Font(int pixels, bool bold = false) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(pixels);
        font.setBold(bold);
        p_.setFont(font);
    }

    // Word wrap is always added to the flags, so long labels break inside their rectangle instead
    // of spilling out of it.
    void Text(const QRect& rect, const QString& text, int flags = Qt::AlignCenter,
              const QColor& colour = Qt::black) {
        p_.setPen(colour);
        p_.drawText(rect, flags | Qt::TextWordWrap, text);
    }

    // The brush is cleared after filling, so later polylines and rectangles stay unfilled.
    void Box(const QRect& rect, const QColor& fill = kBoxFill, int radius = 14) {
        p_.setPen(QPen(kBoxLine, 3));
        p_.setBrush(fill);
        p_.drawRoundedRect(rect, radius, radius);
        p_.setBrush(Qt::NoBrush);
    }

    // A wire through the points, with a dot where it meets a pin.
    void Wire(const QColor& colour, std::initializer_list<QPoint> points, bool dotEnd = true) {
        p_.setPen(QPen(colour, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const std::vector<QPoint> list(points);
        p_.drawPolyline(list.data(), static_cast<int>(list.size()));
        p_.setBrush(colour);
        p_.setPen(Qt::NoPen);
        p_.drawEllipse(list.front(), 8, 8);
        if (dotEnd) p_.drawEllipse(list.back(), 8, 8);
        p_.setBrush(Qt::NoBrush);
    }

    // Flat caps make the hose stop exactly at its end points. Hoses get no dots.
    void Hose(const QColor& colour, std::initializer_list<QPoint> points, int width = 16) {
        const std::vector<QPoint> list(points);
        p_.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
        p_.drawPolyline(list.data(), static_cast<int>(list.size()));
    }

    void Dashed(std::initializer_list<QPoint> points) {
        const std::vector<QPoint> list(points);
        p_.setPen(QPen(QColor(150, 150, 150), 4, Qt::DashLine));
        p_.drawPolyline(list.data(), static_cast<int>(list.size()));
    }

    // A red cross where a wire is cut.
    void Cut(QPoint at) {
        p_.setPen(QPen(kSupply, 5));
        p_.drawLine(at + QPoint(-14, -14), at + QPoint(14, 14));
        p_.drawLine(at + QPoint(-14, 14), at + QPoint(14, -14));
    }

    // An injector seen from the side: body, connector, nozzle.
    void Injector(const QRect& body, const QColor& fill, const QString& number) {
        Box(body, fill, 8);
        Font(30, true);
        Text(body, number);
    }

    // The mark is centred in the circle's bounding square, which is 2·radius on each side.
    void Sensor(QPoint centre, int radius, const QString& mark) {
        p_.setPen(QPen(kBoxLine, 3));
        p_.setBrush(QColor(255, 250, 225));
        p_.drawEllipse(centre, radius, radius);
        p_.setBrush(Qt::NoBrush);
        Font(24, true);
        Text(QRect(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), mark);
    }

    // A 30 px stem, then three bars with half-widths 40, 27 and 14, at 30, 42 and 54 px below the
    // top.
    void GroundSymbol(QPoint top) {
        p_.setPen(QPen(kGround, 5));
        p_.drawLine(top, top + QPoint(0, 30));
        for (int i = 0; i < 3; ++i) {
            const int half = 40 - 13 * i;
            p_.drawLine(top + QPoint(-half, 30 + 12 * i), top + QPoint(half, 30 + 12 * i));
        }
    }

    QPainter& P() { return p_; }

private:
    QPainter p_;
    QString code_;
};

// The title occupies y 30–99 and the subtitle y 100–139, inside 60 px side margins. A rule at y
// 150 closes the header.
void DrawTitle(TPainter& t) {
    t.Font(50, true);
    t.Text(QRect(60, 30, kWidth - 120, 70), t.L(ELabel::Title), Qt::AlignLeft | Qt::AlignVCenter);
    t.Font(28);
    t.Text(QRect(60, 100, kWidth - 120, 40), t.L(ELabel::Subtitle), Qt::AlignLeft | Qt::AlignVCenter,
           QColor(80, 80, 80));
    t.P().setPen(QPen(kBoxLine, 3));
    t.P().drawLine(60, 150, kWidth - 60, 150);
}

void DrawController(TPainter& t) {
    t.Box(kEcu, QColor(225, 235, 248), 22);
    t.Font(36, true);
    t.Text(QRect(kEcu.left() + 60, kEcu.top() + 210, kEcu.width() - 120, 160), t.L(ELabel::Controller));
    t.Font(22);
    t.Text(QRect(kEcu.left() + 20, kEcu.top() + 10, kEcu.width() - 40, 30), t.L(ELabel::ControllerNote),
           Qt::AlignHCenter | Qt::AlignTop, QColor(90, 90, 90));
    // Pin numbers beside the pins, inside the box.
    t.Font(24, true);
    // For k = 0 the number rectangles span y 624–655, centred on the pin row at 640. Petrol inputs
    // and emulator outputs are numbered at the left edge; gas outputs at the right.
    for (int k = 0; k < 4; ++k) {
        const QString n = QString::number(k + 1);
        t.Text(QRect(kEcu.left() + 14, kPetrolInY[k] - 16, 40, 32), n, Qt::AlignLeft | Qt::AlignVCenter,
               kPetrol);
        t.Text(QRect(kEcu.left() + 14, kEmulatorOutY[k] - 16, 40, 32), n, Qt::AlignLeft | Qt::AlignVCenter,
               kPetrol);
        t.Text(QRect(kEcu.right() - 54, kGasInjY[k] - 16, 40, 32), n, Qt::AlignRight | Qt::AlignVCenter,
               kGas);
    }
    t.Font(22);
    // Each group label spans its four pins plus 20 px on each side. For petrol inputs that is y
    // 620 to 810, so the text centres at 715, between pins 2 and 3.
    t.Text(QRect(kEcu.left() + 50, kPetrolInY[0] - 20, 210, kPetrolInY[3] - kPetrolInY[0] + 40),
           t.L(ELabel::EmulatorIn), Qt::AlignLeft | Qt::AlignVCenter, kPetrol);
    t.Text(QRect(kEcu.left() + 50, kEmulatorOutY[0] - 20, 210, kEmulatorOutY[3] - kEmulatorOutY[0] + 40),
           t.L(ELabel::EmulatorOut), Qt::AlignLeft | Qt::AlignVCenter, kPetrol);
    t.Text(QRect(kEcu.right() - 260, kGasInjY[0] - 20, 200, kGasInjY[3] - kGasInjY[0] + 40),
           t.L(ELabel::GasInjectors), Qt::AlignRight | Qt::AlignVCenter, kGas);
}

// The petrol ECU box spans x 60–379 and y 600–829. Its right edge spans the petrol input rows
// 640–790, so the new input wires leave it horizontally.
void DrawPetrolSide(TPainter& t) {
    const QRect ecu(60, 600, 320, 230);
    t.Font(30, true);
    t.Text(QRect(60, 540, 500, 50), t.L(ELabel::GroupPetrol), Qt::AlignLeft | Qt::AlignVCenter, kPetrol);
    t.Box(ecu);
    t.Font(28, true);
    t.Text(ecu.adjusted(10, 10, -10, -10), t.L(ELabel::PetrolEcu));
    // Petrol injectors in a column, their original harness cut.
    t.Font(24);
    t.Text(QRect(440, 836, 520, 36), t.L(ELabel::PetrolInjectors), Qt::AlignLeft | Qt::AlignVCenter, kPetrol);
    for (int k = 0; k < 4; ++k) {
        // Each injector sits on its emulator output row, so the wire from the controller to the
        // injector is horizontal.
        const int y = kEmulatorOutY[k];
        const QRect body(440, y - 18, 110, 36);
        t.Injector(body, QColor(225, 235, 250), QString::number(k + 1));
        // What was there before: petrol ECU straight to the injector, now cut.
        const int x = 90 + 60 * k;
        t.Dashed({QPoint(x, ecu.bottom()), QPoint(x, y), QPoint(body.left(), y)});
        t.Cut(QPoint(x, ecu.bottom() + 30 + 12 * k));
        // The new way: ECU side into the controller, the controller's emulator to the injector.
        t.Wire(kPetrol, {QPoint(ecu.right(), kPetrolInY[k]), QPoint(kEcu.left(), kPetrolInY[k])});
        t.Wire(kPetrol, {QPoint(body.right(), y), QPoint(kEcu.left(), y)});
    }
    t.Font(22, true);
    t.Text(QRect(ecu.left() + 250, ecu.bottom() + 10, 120, 40), t.L(ELabel::CutMark),
           Qt::AlignLeft | Qt::AlignVCenter, kSupply);
    t.Font(24);
    t.Text(QRect(60, 1090, 880, 90), t.L(ELabel::CutNote), Qt::AlignLeft | Qt::AlignTop, QColor(60, 60, 60));
}

void DrawGasSide(TPainter& t) {
    t.Font(30, true);
    t.Text(QRect(1850, 870, 520, 40), t.L(ELabel::GroupGas), Qt::AlignRight | Qt::AlignVCenter, kGas);
    // The rail with its injectors on top, outlets below to the manifold.
    t.Box(kRail, QColor(255, 236, 200), 10);
    t.Font(22);
    t.Text(QRect(kRail.left(), kRail.bottom() + 4, kRail.width(), 34), t.L(ELabel::GasRail), Qt::AlignCenter,
           QColor(90, 90, 90));
    // Injector 1 takes the highest pin row (620) and the furthest drop (x 2260), while injector 4
    // takes row 770 and x 1900. The right-angle wires therefore nest without crossing.
    for (int k = 0; k < 4; ++k) {
        const int x = kRailInjX[k];
        t.Injector(QRect(x - 30, 930, 60, 70), QColor(220, 245, 225), QString::number(k + 1));
        t.Wire(kGas, {QPoint(kEcu.right(), kGasInjY[k]), QPoint(x, kGasInjY[k]), QPoint(x, 930)});
        // The outlet hoses start 40 px below the rail's bottom edge (y 1079), below the rail label
        // at y 1043–1076.
        t.Hose(kHose, {QPoint(x, kRail.bottom() + 40), QPoint(x, 1110)}, 8);
    }
    t.Font(22);
    t.Text(QRect(1850, 1115, 520, 34), QStringLiteral("↓ ") + t.L(ELabel::ToManifold), Qt::AlignCenter,
           QColor(90, 90, 90));
    // Gas temperature sensor at the rail's inlet end.
    t.Sensor(QPoint(1800, 1020), 30, QStringLiteral("T2"));
    t.Wire(kSensor, {QPoint(kEcu.right(), kGasTempY), QPoint(1770, kGasTempY)});
}

void DrawTopRow(TPainter& t) {
    t.Font(30, true);
    t.Text(QRect(60, 165, 900, 44), t.L(ELabel::GroupSensors), Qt::AlignLeft | Qt::AlignVCenter, kSensor);
    // Tank with its multivalve (solenoid and level sensor).
    const QRect tank(60, 230, 330, 170);
    t.Box(tank, QColor(235, 235, 235), 80);
    t.Font(28, true);
    t.Text(tank.adjusted(20, 0, -120, 0), t.L(ELabel::Tank));
    t.Sensor(QPoint(340, 270), 34, QStringLiteral("V1"));
    t.Sensor(QPoint(340, 360), 34, QStringLiteral("L"));
    // Reducer with its solenoid valve and temperature sensor.
    const QRect reducer(600, 230, 250, 170);
    t.Box(reducer, QColor(255, 236, 200));
    t.Font(28, true);
    t.Text(reducer.adjusted(0, 0, 0, -60), t.L(ELabel::Reducer));
    t.Sensor(QPoint(660, 370), 30, QStringLiteral("V2"));
    t.Sensor(QPoint(800, 370), 30, QStringLiteral("T1"));
    // Filter.
    const QRect filter(960, 270, 150, 90);
    t.Box(filter, QColor(255, 236, 200), 30);
    t.Font(22);
    t.Text(QRect(900, 200, 270, 66), t.L(ELabel::Filter), Qt::AlignHCenter | Qt::AlignBottom);
    // Gas line: tank, reducer, filter, along the top to the rail.
    t.Hose(kHose, {QPoint(374, 270), QPoint(470, 270), QPoint(470, 300), QPoint(600, 300)});
    t.Hose(kHose, {QPoint(850, 300), QPoint(960, 300)});
    // The main gas line runs from the filter along y 470, down the right side at x 2420, and into
    // the rail's right end at kRail.right().
    t.Hose(kHose, {QPoint(1110, 315), QPoint(1170, 315), QPoint(1170, 470), QPoint(2420, 470),
                   QPoint(2420, 1020), QPoint(kRail.right(), 1020)});
    t.Font(22);
    t.Text(QRect(1900, 425, 480, 40), t.L(ELabel::GasPipe), Qt::AlignRight | Qt::AlignVCenter,
           kHose.darker(130));
    // Coolant hoses of the reducer.
    t.Hose(kVacuum, {QPoint(700, 230), QPoint(700, 190)}, 8);
    t.Hose(kVacuum, {QPoint(760, 230), QPoint(760, 190)}, 8);
    t.Text(QRect(780, 160, 400, 40), t.L(ELabel::Coolant), Qt::AlignLeft | Qt::AlignVCenter,
           QColor(90, 90, 90));
    // The key of the marked parts.
    const struct {
        const char* Mark;
        ELabel Label;
        // clang-format off
    } keys[] = {
        {"V1", ELabel::TankValve},         {"L", ELabel::LevelSensor},    {"V2", ELabel::ReducerValve},
        {"T1", ELabel::ReducerTempSensor}, {"T2", ELabel::GasTempSensor}, {"P", ELabel::PressureSensor},
    };
    // clang-format on
    for (int i = 0; i < 6; ++i) {
        // The key is a grid of two columns by three rows: the column is i/3 and the row is i%3.
        // For example, i = 4 gives column 1 and row 1, so the centre is (1860, 288).
        const QPoint centre(1300 + (i / 3) * 560, 210 + (i % 3) * 78);
        t.Sensor(centre, 30, QString::fromLatin1(keys[i].Mark));
        t.Font(22);
        t.Text(QRect(centre.x() + 45, centre.y() - 36, 500, 72), t.L(keys[i].Label),
               Qt::AlignLeft | Qt::AlignVCenter, kSensor);
    }
    // Pressure sensor between the gas line and the injector wires.
    const QRect map(1560, 500, 260, 90);
    t.Box(map, QColor(255, 250, 225), 10);
    t.Font(26, true);
    t.Text(map, QStringLiteral("P (MAP)"));
    t.Hose(kHose, {QPoint(1640, 470), QPoint(1640, 500)}, 8);
    t.Hose(kVacuum, {QPoint(1820, 545), QPoint(1880, 545)}, 8);
    t.Font(21);
    t.Text(QRect(1890, 520, 500, 50), QStringLiteral("→ ") + t.L(ELabel::ToManifold),
           Qt::AlignLeft | Qt::AlignVCenter, QColor(90, 90, 90));

    // Wires down to the controller's top pins, on tracks that do not cross.
    t.Wire(kSensor, {QPoint(374, 360), QPoint(420, 360), QPoint(420, 540), QPoint(1020, 540),
                     QPoint(1020, kEcu.top())});
    t.Wire(kSupply, {QPoint(340, 304), QPoint(440, 304), QPoint(440, 520), QPoint(1080, 520),
                     QPoint(1080, kEcu.top())});
    t.Wire(kSupply, {QPoint(660, 400), QPoint(660, 500), QPoint(1140, 500), QPoint(1140, kEcu.top())});
    t.Wire(kSensor, {QPoint(800, 400), QPoint(800, 480), QPoint(1200, 480), QPoint(1200, kEcu.top())});
    t.Wire(kSensor, {QPoint(map.left(), 545), QPoint(1440, 545), QPoint(1440, kEcu.top())});
}

// One part in the bottom row, wired from the controller's bottom edge down to its Track height,
// across to its box's centre, then down to the box's top.
struct TBottomPart {
    ELabel Label;
    int Pin;    // x of the controller's pin
    int Track;  // y of the wire's horizontal run
    QRect Box;
    QColor Colour;
};

void DrawBottomRow(TPainter& t) {
    t.Font(30, true);
    t.Text(QRect(60, 1205, 900, 44), t.L(ELabel::GroupSupply), Qt::AlignLeft | Qt::AlignVCenter, kSensor);
    // clang-format off
    const TBottomPart parts[] = {
        {ELabel::SwitchPanel, 1020, 1190, QRect(300, 1300, 270, 150), kSensor},
        {ELabel::Lambda, 1090, 1220, QRect(620, 1300, 230, 150), kSensor},
        {ELabel::Rpm, 1160, 1250, QRect(900, 1300, 250, 150), kSensor},
        {ELabel::Battery, 1230, 1280, QRect(1200, 1300, 240, 150), kSupply},
        {ELabel::Ignition, 1300, 1250, QRect(1490, 1300, 240, 150), kSupply},
        {ELabel::Ground, 1370, 1220, QRect(1780, 1300, 160, 150), kGround},
        {ELabel::Diagnostic, 1440, 1190, QRect(1990, 1300, 260, 150), kSensor},
    };
    // clang-format on
    for (const auto& part : parts) {
        const int x = part.Box.center().x();
        t.Wire(part.Colour, {QPoint(part.Pin, kEcu.bottom()), QPoint(part.Pin, part.Track),
                             QPoint(x, part.Track), QPoint(x, part.Box.top())});
        // Ground is drawn as the symbol, with its label 80 px lower, and gets no box.
        if (part.Label == ELabel::Ground) {
            t.GroundSymbol(QPoint(x, part.Box.top()));
            t.Font(26, true);
            t.Text(part.Box.adjusted(0, 80, 0, 0), t.L(part.Label));
            continue;
        }
        t.Box(part.Box, part.Label == ELabel::SwitchPanel ? QColor(235, 235, 235) : kBoxFill);
        t.Font(24, true);
        t.Text(part.Box.adjusted(8, 8, -8, -8), t.L(part.Label));
    }
    // The fuse on the battery's wire.
    const QRect fuse(1238, 1258, 64, 30);
    t.P().setPen(QPen(kBoxLine, 3));
    t.P().setBrush(Qt::white);
    t.P().drawRect(fuse);
    t.P().setBrush(Qt::NoBrush);
    t.Font(21);
    t.Text(QRect(1200, 1455, 240, 34), t.L(ELabel::Fuse), Qt::AlignCenter, kSupply);
    // Switch panel LEDs.
    const QColor leds[] = {QColor(0, 170, 0), QColor(230, 160, 0), QColor(220, 30, 30), QColor(0, 170, 0)};
    for (int i = 0; i < 4; ++i) {
        t.P().setPen(Qt::NoPen);
        t.P().setBrush(leds[i]);
        t.P().drawEllipse(QPoint(345 + 60 * i, 1425), 10, 10);
    }
    t.P().setBrush(Qt::NoBrush);
}

// The legend spans x 1620–2419 and y 1500–1719. Its entries fill two columns of three rows. For
// example, entry 5 (hose) sits in column 1, row 2, and draws its line from x 2030 at y 1670.
void DrawLegend(TPainter& t) {
    const QRect box(1620, 1500, 800, 220);
    t.Box(box, Qt::white, 10);
    t.Font(24, true);
    t.Text(QRect(box.left() + 20, box.top() + 8, 400, 34), t.L(ELabel::LegendTitle),
           Qt::AlignLeft | Qt::AlignVCenter);
    struct TEntry {
        QColor Colour;
        ELabel Label;
        int Width;
    };
    // clang-format off
    const TEntry entries[] = {
        {kPetrol, ELabel::LegendPetrol, 5}, {kGas, ELabel::LegendGas, 5},     {kSensor, ELabel::LegendSensor, 5},
        {kSupply, ELabel::LegendSupply, 5}, {kGround, ELabel::LegendGround, 5}, {kHose, ELabel::LegendHose, 14},
    };
    // clang-format on
    t.Font(21);
    for (int i = 0; i < 6; ++i) {
        const int col = i / 3;
        const int row = i % 3;
        const int x = box.left() + 20 + col * 390;
        const int y = box.top() + 70 + row * 50;
        // Flat caps keep each sample exactly 60 px long. The hose sample is 14 px wide against 5
        // px for the wires, matching how thick they are drawn in the picture.
        t.P().setPen(QPen(entries[i].Colour, entries[i].Width, Qt::SolidLine, Qt::FlatCap));
        t.P().drawLine(x, y, x + 60, y);
        t.Text(QRect(x + 75, y - 24, 310, 48), t.L(entries[i].Label), Qt::AlignLeft | Qt::AlignVCenter);
    }
}

}  // namespace

// The order matters. The controller is drawn after every wire, so its filled box hides the inner
// half of each pin dot, and its pin numbers land on top. The note goes at the bottom left (x
// 60–1559), beside the legend, which starts at x 1620.
QImage DrawSchema(const QString& code) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    TPainter t(image, code);
    DrawTitle(t);
    DrawTopRow(t);
    DrawBottomRow(t);
    DrawPetrolSide(t);
    DrawGasSide(t);
    DrawController(t);
    DrawLegend(t);
    t.Font(22);
    t.Text(QRect(60, 1560, 1500, 120), t.L(ELabel::Note), Qt::AlignLeft | Qt::AlignTop, QColor(60, 60, 60));
    return image;
}

}  // namespace schema
