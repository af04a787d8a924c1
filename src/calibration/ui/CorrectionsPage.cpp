/*
 * Builds the corrections sheet from the kPanels rows and moves its four tables between the fields
 * and the controller record held by the link. Read runs a read job, then Fill copies the record's
 * tables and active flags into the controls. Write first checks every field through Collect, then
 * a job puts the tables and flags into the record and sends them. Button edits go through Load,
 * which draws a table and raises the change marker; Read and a successful Write clear the marker.
 * panels_, kPanels rows and the collected tables are all indexed by table minus one.
 */
#include "calibration/ui/CorrectionsPage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <charconv>
#include <limits>
#include <string>
#include <string_view>

#include "calibration/ModelTransfers.h"
#include "session/link/Link.h"
#include "settings/LangText.h"
#include "widgets/Common.h"
#include "widgets/Dialogs.h"

namespace cal = calibration;

namespace {

// Converts the language text for a key, with builtIn passed along to lang::Text, into a QString.
QString Text(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}

// What a table is called in the names of its controls, and its caption.
// clang-format off
constexpr struct { cal::ECorrectionTable Table; const char* Name; const char* Caption; } kPanels[] = {
    {cal::GasPressureTable, "Press", "Ciśnienie"},
    {cal::ManifoldTable,    "Pcol",  "Podciśnienie"},
    {cal::GasTempTable,     "Tgas",  "Temp. gazu"},
    {cal::RpmTable,         "Rpm",   "RPM"},
};
// The speed table's labels, one under every other column from the first.
constexpr const char* kRpmLabels[] = {"<1000", "1500", "2000", "2500", "3000",
                                      "3500",  "4000", "4500", "5000", "6000"};
// clang-format on

constexpr int kFieldMinWidth = 36;
// Each field's width is held between kFieldMinWidth and this, so a row of fields stretches only so
// far and the spare width goes to the stretch column.
constexpr int kFieldMaxWidth = 64;

// Joins the parts of a control's object name, e.g. Name("LblCor", "Press", "Correct") gives
// "LblCorPressCorrect"; BuildPanel appends the 1-based column to field and label names.
QString Name(const char* prefix, const char* table, const char* suffix = "") {
    return QString::fromLatin1(prefix) + QString::fromLatin1(table) + QString::fromLatin1(suffix);
}

// A correction field's value: a whole number in -128 ... 127, 0 for a text that is no number,
// nullopt for a number outside that range.
std::optional<int8_t> FieldValue(const QString& text) {
    // Only spaces and tabs are trimmed and one leading '+' is dropped, since from_chars takes
    // neither blanks nor a plus sign. For example " +42 " gives 42; "", "1.5" or "12a" give 0;
    // "-129" gives nullopt.
    const std::string s = text.toStdString();
    std::string_view v = s;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!v.empty() && blank(v.front())) v.remove_prefix(1);
    while (!v.empty() && blank(v.back())) v.remove_suffix(1);
    if (!v.empty() && v.front() == '+') v.remove_prefix(1);
    long long value = 0;
    const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), value);
    // An empty or non-numeric text fails with invalid_argument, and a partly numeric one leaves
    // end short; both become 0, the same as an empty field.
    if (error == std::errc::invalid_argument || end != v.data() + v.size()) return int8_t{0};
    // This is checked only after the text is known to be a whole number, so an over-long number
    // followed by letters still counts as 0, not as out of range.
    if (error == std::errc::result_out_of_range || value < std::numeric_limits<int8_t>::min() ||
        value > std::numeric_limits<int8_t>::max())
        return std::nullopt;
    return static_cast<int8_t>(value);
}

// What a job brings back; a job that never ran (offline) or threw gives the defaults: not done.
struct TJobOutcome {
    bool Done = false;
    // The name of what failed, handed to ShowWriteFailed.
    std::string Failed;
};

// The record's table; D is TZefroData, const or not.
template <class D>
auto& RecordTable(D& d, cal::ECorrectionTable table) {
    // Returns a reference, so the write job stores into the record itself; with a const record the
    // reference is const. RpmTable, and any value outside the four cases, ends at CRPM after the
    // switch.
    switch (table) {
        case cal::GasPressureTable: return d.CPS;
        case cal::ManifoldTable: return d.CPCOL;
        case cal::GasTempTable: return d.CTG;
        case cal::RpmTable: break;
    }
    return d.CRPM;
}

}  // namespace

// Clear runs after Build because it touches every panel's fields, box and check box, which exist
// only once built.
TCorrectionsPage::TCorrectionsPage(session::TLink& link, QWidget* parent) : QWidget(parent), link_(link) {
    setObjectName(QStringLiteral("TbSCorrectionsPage"));
    Build();
    Clear();
}

void TCorrectionsPage::Build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);

    // Everything the user edits sits in one panel: the main window's change tracker watches it.
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("PnlCalCorrections"));
    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    // Panels are built in kPanels order, which is also their order on screen.
    for (const auto& row : kPanels) panelLayout->addWidget(BuildPanel(row.Table, panel));
    outer->addWidget(panel);

    auto* buttons = new QHBoxLayout;
    readButton_ = new QPushButton(QStringLiteral("Odczytaj"), this);
    readButton_->setObjectName(QStringLiteral("BtnCorReadCorrections"));
    writeButton_ = new QPushButton(QStringLiteral("Zapisz"), this);
    writeButton_->setObjectName(QStringLiteral("BtnCorWriteCorrections"));
    buttons->addWidget(readButton_);
    buttons->addWidget(writeButton_);
    buttons->addStretch(1);
    outer->addLayout(buttons);
    outer->addStretch(1);

    connect(readButton_, &QPushButton::clicked, this, [this] { Read(); });
    connect(writeButton_, &QPushButton::clicked, this, [this] { Write(); });
    // The labels are set only here, after every panel exists, since ShowColumnLabels walks all of
    // them.
    ShowColumnLabels();
}

QGroupBox* TCorrectionsPage::BuildPanel(cal::ECorrectionTable table, QWidget* parent) {
    // kPanels is indexed by table minus one, as PanelOf is, so its rows must keep the enum's order
    // starting at 1.
    const auto& row = kPanels[table - 1];
    TPanel& p = PanelOf(table);
    p.Box = new QGroupBox(QString::fromUtf8(row.Caption), parent);
    p.Box->setObjectName(Name("GrBCor", row.Name));
    auto* grid = new QGridLayout(p.Box);
    grid->setHorizontalSpacing(3);

    // Row 0 holds the column labels, row 1 the caption in column 0 and the fields in columns 1 to
    // CorrectionCount, and row 2 the tools.
    auto* caption = new QLabel(QStringLiteral("Correct %"), p.Box);
    caption->setObjectName(Name("LblCor", row.Name, "Correct"));
    grid->addWidget(caption, 1, 0);
    for (int i = 0; i < CorrectionCount; ++i) {
        const auto at = static_cast<size_t>(i);
        // The speed table labels every other column; its labels are wider than one field.
        if (table != cal::RpmTable || i % 2 == 0) {
            p.Columns[at] = new QLabel(p.Box);
            p.Columns[at]->setObjectName(Name("LblCor", row.Name, "Col") + QString::number(i + 1));
            // A speed label spans its own and the next field's column and starts at the left, so
            // "<1000" sits over fields 1 and 2.
            grid->addWidget(p.Columns[at], 0, i + 1, 1, table == cal::RpmTable ? 2 : 1,
                            table == cal::RpmTable ? Qt::AlignLeft : Qt::AlignHCenter);
        }
        auto* field = new QLineEdit(p.Box);
        field->setObjectName(Name("EdCor", row.Name) + QString::number(i + 1));
        field->setAlignment(Qt::AlignCenter);
        field->setMinimumWidth(kFieldMinWidth);
        field->setMaximumWidth(kFieldMaxWidth);
        // textEdited fires only for the user's typing, not for setText, so filling the fields from
        // the record raises no change marker.
        connect(field, &QLineEdit::textEdited, this, [this] { Mark(); });
        p.Fields[at] = field;
        grid->addWidget(field, 1, i + 1);
    }
    // The column after the last field takes the spare width, which keeps the fields packed to the
    // left.
    grid->setColumnStretch(CorrectionCount + 1, 1);

    // The box and the buttons under the fields.
    auto* tools = new QHBoxLayout;
    tools->setSpacing(6);
    p.Active = new QCheckBox(QStringLiteral("Active"), p.Box);
    p.Active->setObjectName(Name("ChBCor", row.Name, "Active"));
    // clicked is not emitted by setChecked, so Fill and Clear leave the marker alone.
    connect(p.Active, &QCheckBox::clicked, this, [this] { Mark(); });
    tools->addWidget(p.Active);
    // The helper captures by reference and is used only while this call runs; each button gets a
    // name such as "BtnCorTgasZero".
    const auto button = [&p, &row, tools](const char* suffix, const QString& text) {
        auto* b = new QPushButton(text, p.Box);
        b->setObjectName(Name("BtnCor", row.Name, suffix));
        tools->addWidget(b);
        return b;
    };
    connect(button("Zero", QStringLiteral("0%")), &QPushButton::clicked, this,
            [this, table] { Zero(table); });
    connect(button("Standard", QStringLiteral("Ustawienia standardowe")), &QPushButton::clicked, this,
            [this, table] { LoadStandard(table); });
    // Tables 2 ... 4 of the gas temperature; the speed table shows the same buttons without tables.
    if (table == cal::GasTempTable || table == cal::RpmTable)
        for (int n = 2; n <= 4; ++n) {
            const std::string suffix = std::to_string(n);
            QPushButton* b = button(suffix.c_str(), QString::number(n));
            // The width follows the button's height, giving a nearly square button for a single
            // digit.
            b->setFixedWidth(b->sizeHint().height() + 8);
            // The speed panel's buttons 2 to 4 are shown disabled and connected to nothing.
            if (table == cal::RpmTable)
                b->setEnabled(false);
            else
                connect(b, &QPushButton::clicked, this, [this, n] { LoadGasTempTable(n); });
        }
    tools->addStretch(1);
    // The tools span the caption column, every field column and the stretch column.
    grid->addLayout(tools, 2, 0, 1, CorrectionCount + 2);
    return p.Box;
}

void TCorrectionsPage::ShowColumnLabels() {
    for (const auto& row : kPanels) {
        TPanel& p = PanelOf(row.Table);
        for (int i = 0; i < CorrectionCount; ++i) {
            QLabel* label = p.Columns[static_cast<size_t>(i)];
            // Odd speed columns have no label, so skipping null entries lets one loop serve all
            // panels.
            if (!label) continue;
            QString text;
            // The last column of every table but speed reads ">". For example, pressure column i=0
            // gives 0.2 with the language's separator and i=18 gives 2.0; gas temperature i=18
            // gives 80; speed i=18 gives kRpmLabels[9], "6000".
            if (i == CorrectionCount - 1 && row.Table != cal::RpmTable)
                text = QStringLiteral(">");
            else if (row.Table == cal::GasPressureTable || row.Table == cal::ManifoldTable)
                text = common::DecimalText(QString::number((i + 2) / 10.0, 'f', 1));  // 0,2 ... 2,0 bar
            else if (row.Table == cal::GasTempTable)
                text = QString::number(-10 + 5 * i);  // -10 ... 80 °C
            else
                text = QString::fromLatin1(kRpmLabels[i / 2]);
            label->setText(text);
        }
    }
}

// Only the column labels are rebuilt here.
void TCorrectionsPage::LanguageChanged() { ShowColumnLabels(); }

void TCorrectionsPage::ShowTable(cal::ECorrectionTable table, const cal::TCorrectionTable& values) {
    TPanel& p = PanelOf(table);
    // The loop runs over the values' size and relies on it matching the panel's field count;
    // setText raises no marker.
    for (size_t i = 0; i < values.size(); ++i) p.Fields[i]->setText(QString::number(values[i]));
}

void TCorrectionsPage::Load(cal::ECorrectionTable table, const cal::TCorrectionTable& values) {
    // A locked page or a disabled panel, such as the manifold one without manifold corrections,
    // takes no button edit.
    if (locked_ || !PanelOf(table).Box->isEnabled()) return;
    ShowTable(table, values);
    // The marker is raised by hand because setText emits no textEdited.
    Mark();
}

void TCorrectionsPage::Mark() {
    if (SetModified) SetModified(true);
}

void TCorrectionsPage::UpdateManifoldPanel() {
    // Enablement rests on the record in the link, so after Fill or Clear the manifold panel
    // follows what that record holds.
    PanelOf(cal::ManifoldTable).Box->setEnabled(cal::HasManifoldCorrections(link_.Record()));
}

void TCorrectionsPage::Fill() {
    const TZefroData& d = link_.Record();
    // The record's single CMActive byte is split into the four boxes; Collect packs them back with
    // CMActiveOf.
    const cal::TCorrectionBoxes boxes = cal::BoxesOf(d.CMActive);
    PanelOf(cal::GasPressureTable).Active->setChecked(boxes.GasPressure);
    PanelOf(cal::ManifoldTable).Active->setChecked(boxes.Manifold);
    PanelOf(cal::GasTempTable).Active->setChecked(boxes.GasTemp);
    PanelOf(cal::RpmTable).Active->setChecked(boxes.Rpm);
    // A disabled manifold panel still shows what the record holds.
    for (const auto& row : kPanels) ShowTable(row.Table, cal::TableOf(RecordTable(d, row.Table)));
    UpdateManifoldPanel();
}

void TCorrectionsPage::Clear() {
    for (TPanel& p : panels_) {
        for (QLineEdit* field : p.Fields) field->clear();
        p.Active->setChecked(false);
    }
    // Clear still asks the record about manifold support, so the panel's enablement is not reset
    // along with the fields.
    UpdateManifoldPanel();
}

// Every entry re-reads the controller, which discards edits left on the page.
void TCorrectionsPage::Enter() { Read(); }

bool TCorrectionsPage::CanLeave(bool modified) { return LeaveAfterAsking(*this, modified); }

bool TCorrectionsPage::Read() {
    if (locked_) return false;
    bool ok = false;
    {
        // The block limits the TPollPause to the job, so Fill and the marker change run after it
        // ends.
        const TPollPause pause(PollTimerActive, SetPollTimerActive);
        ok = link_.Run([](session::TJobContext& c) { return cal::ReadCorrections(c.Manager()).Ok; });
    }
    // On a failed or offline read, the fields, boxes and marker stay as they were.
    if (!ok) return false;
    Fill();
    // The page now matches the record, so the marker is cleared.
    if (SetModified) SetModified(false);
    return true;
}

std::optional<TCorrectionsPage::TPageTables> TCorrectionsPage::Collect() {
    TPageTables out;
    for (const auto& row : kPanels) {
        TPanel& p = PanelOf(row.Table);
        // Fields are checked panel by panel and column by column; the first out-of-range one stops
        // the collection. For example, "200" in the third pressure field names the pressure box
        // and field 3.
        for (size_t i = 0; i < p.Fields.size(); ++i) {
            QLineEdit* field = p.Fields[i];
            const std::optional<int8_t> value = FieldValue(field->text());
            if (!value) {
                dialogs::ShowError(Text("strCorrOutOfRange", "Korekta musi być liczbą od -128 do 127:") +
                                   " " + p.Box->title() + ", " + QString::number(i + 1) + ": " +
                                   field->text());
                field->setFocus();
                field->selectAll();
                return std::nullopt;
            }
            // A text that is no number has already become 0 here.
            out.Tables[row.Table - 1][i] = *value;
        }
    }
    // The flags are passed as gas pressure, gas temperature, speed, manifold, which differs from
    // the panels' order.
    out.CMActive = cal::CMActiveOf(
        {PanelOf(cal::GasPressureTable).Active->isChecked(), PanelOf(cal::GasTempTable).Active->isChecked(),
         PanelOf(cal::RpmTable).Active->isChecked(), PanelOf(cal::ManifoldTable).Active->isChecked()});
    return out;
}

bool TCorrectionsPage::Write() {
    if (locked_) return false;
    const std::optional<TPageTables> tables = Collect();
    if (!tables) return false;
    TJobOutcome outcome;
    {
        const TPollPause pause(PollTimerActive, SetPollTimerActive);
        // The job gets its own copy of the checked tables.
        outcome = link_.Run([t = *tables](session::TJobContext& c) {
            TZefroData& d = c.Data();
            // The active flags are stored in full, manifold included, even when the manifold table
            // itself is kept.
            d.CMActive = t.CMActive;
            for (const auto& row : kPanels)
                // Without the manifold table the record keeps what it holds (a settings file's).
                if (row.Table != cal::ManifoldTable || cal::HasManifoldCorrections(d))
                    cal::StoreTable(RecordTable(d, row.Table), t.Tables[row.Table - 1]);
            const cal::TTransferResult result = cal::WriteCorrections(c.Manager());
            return TJobOutcome{result.Ok, result.Failed};
        });
    }
    // A failed or offline write leaves the fields and the marker untouched, so the edits can be
    // sent again.
    if (!outcome.Done) {
        ShowWriteFailed(outcome.Failed);
        return false;
    }
    // The fields show what was sent: a text that was no number as 0.
    for (const auto& row : kPanels) ShowTable(row.Table, tables->Tables[row.Table - 1]);
    if (SetModified) SetModified(false);
    return true;
}

// A value-initialized table, so every entry is 0.
void TCorrectionsPage::Zero(cal::ECorrectionTable table) { Load(table, cal::TCorrectionTable{}); }

void TCorrectionsPage::LoadStandard(cal::ECorrectionTable table) {
    switch (table) {
        // The gas-pressure standard is derived from the record's WorkPress, so it follows the
        // controller's working pressure.
        case cal::GasPressureTable: Load(table, cal::PressureCorrections(link_.Record().WorkPress)); return;
        case cal::ManifoldTable: Load(table, cal::ManifoldStandard); return;
        case cal::GasTempTable: Load(table, cal::GasTempStandard); return;
        case cal::RpmTable: Load(table, cal::RpmStandard); return;
    }
}

void TCorrectionsPage::LoadGasTempTable(int number) {
    // Only 2, 3 and 4 load a table; any other number does nothing.
    switch (number) {
        case 2: Load(cal::GasTempTable, cal::GasTempTable2); return;
        case 3: Load(cal::GasTempTable, cal::GasTempTable3); return;
        case 4: Load(cal::GasTempTable, cal::GasTempTable4); return;
        default: return;
    }
}
