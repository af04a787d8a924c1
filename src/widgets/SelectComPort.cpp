/*
 * Builds the serial-port dialog's list and reads back the choice. PortEntries and PortEntryIndex
 * turn the ports from ListPorts and the path in use into combo-box entries and a selected row.
 * Fill runs both each time Choose is called, so the list is fresh every time. Choose then runs the
 * dialog modally and maps the selected row back to its path through entries_, which stays in the
 * same order as the combo box. Findings are kept in findings_ and rendered as HTML into a label
 * that is shown only when there are any.
 */
#include "widgets/SelectComPort.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "settings/LangText.h"
#include "widgets/DoctorText.h"

namespace {

// The findings area's width: the sentences wrap inside it.
constexpr int kFindingsWidth = 520;

}  // namespace

std::vector<TPortEntry> PortEntries(const std::vector<platform::PortInfo>& ports,
                                    const std::string& current) {
    std::vector<TPortEntry> entries;
    // Room for one entry per port plus the possible extra current path.
    entries.reserve(ports.size() + 1);
    for (const platform::PortInfo& port : ports) {
        std::string text = port.Path;
        // A port at /dev/ttyUSB0 with product name Adapter shows as "/dev/ttyUSB0 (Adapter)";
        // without a product name it shows just the path.
        if (!port.ProductName.empty()) text += " (" + port.ProductName + ")";
        entries.push_back({port.Path, std::move(text)});
    }
    // The path in use is appended, with itself as its text, when no listed port matches it
    // exactly, so the dialog can still show it selected.
    if (!current.empty() &&
        std::none_of(entries.begin(), entries.end(), [&](const TPortEntry& e) { return e.Path == current; }))
        entries.push_back({current, current});
    return entries;
}

int PortEntryIndex(const std::vector<TPortEntry>& entries, const std::string& current) {
    if (entries.empty()) return -1;
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const TPortEntry& e) { return e.Path == current; });
    // An unmatched current, an empty one included, falls back to the first entry.
    return found == entries.end() ? 0 : static_cast<int>(found - entries.begin());
}

TFrmSelectComPort::TFrmSelectComPort(QWidget* mainWindow) : QDialog(mainWindow) {
    setObjectName("FrmSelectComPort");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    lblPortDoctor_ = new QLabel(this);
    lblPortDoctor_->setObjectName("LblPortDoctor");
    lblPortDoctor_->setWordWrap(true);
    lblPortDoctor_->setTextFormat(Qt::RichText);
    lblPortDoctor_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblPortDoctor_->setFixedWidth(kFindingsWidth);
    // Hidden until ShowFindings gets at least one finding.
    lblPortDoctor_->hide();
    lblCom_ = new QLabel("COM", this);
    lblCom_->setObjectName("LblCom");
    cmbComPort_ = new QComboBox(this);
    cmbComPort_->setObjectName("CmbComPort");
    cmbComPort_->setMinimumContentsLength(28);
    cmbComPort_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lblCom_->setBuddy(cmbComPort_);
    btnOK_ = new QPushButton(this);
    btnOK_->setObjectName("BtnSelectComPortOK");
    btnOK_->setDefault(true);
    btnCancel_ = new QPushButton(this);
    btnCancel_->setObjectName("BtnSelectComPortCancel");
    connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

    auto* row = new QHBoxLayout;
    row->addWidget(lblCom_);
    row->addWidget(cmbComPort_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK_);
    buttons->addWidget(btnCancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblPortDoctor_);
    layout->addLayout(row);
    layout->addLayout(buttons);
    // The fixed size follows the layout, so the dialog grows and shrinks as the findings label
    // shows or hides.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    ListPorts = [] { return platform::ListSerialPorts(); };
    Fill({});
}

void TFrmSelectComPort::Fill(const std::string& current) {
    // Without ListPorts the list holds at most the current path.
    entries_ = PortEntries(ListPorts ? ListPorts() : std::vector<platform::PortInfo>{}, current);
    cmbComPort_->clear();
    for (const TPortEntry& entry : entries_) cmbComPort_->addItem(QString::fromStdString(entry.Text));
    // Index -1 clears the selection when there are no entries.
    cmbComPort_->setCurrentIndex(PortEntryIndex(entries_, current));
    btnOK_->setText(QString::fromStdString(lang::Text("strOK", "OK")));
    btnCancel_->setText(QString::fromStdString(lang::Text("strCancel", "Anuluj")));
    setWindowTitle(QString::fromStdString(lang::Text("strSelectPort", "Wybierz port")));
    // Renders the kept findings again so their title follows the current language.
    ShowFindings(findings_);
}

void TFrmSelectComPort::ShowFindings(const std::vector<platform::TDoctorFinding>& findings) {
    findings_ = findings;
    QString html;
    // The title is added only when there are findings; with none, the label gets empty text and is
    // hidden.
    if (!findings.empty())
        html = "<b>" +
               QString::fromStdString(lang::Text("strDoctorTitle", "Dlaczego nie ma połączenia"))
                   .toHtmlEscaped() +
               "</b>";
    for (const platform::TDoctorFinding& finding : findings) {
        const std::vector<std::string> lines = DoctorLines(finding);
        for (size_t i = 0; i < lines.size(); ++i) {
            // Escaped because the label shows rich text and a line may contain < or &.
            const QString line = QString::fromStdString(lines[i]).toHtmlEscaped();
            // The finding's sentence as a paragraph, the processes it names indented below it.
            html += i == 0 ? "<p>" + line + "</p>" : "<p style=\"margin-left:16px\">" + line + "</p>";
        }
    }
    lblPortDoctor_->setText(html);
    lblPortDoctor_->setVisible(!findings.empty());
}

std::optional<std::string> TFrmSelectComPort::SelectedPath() const {
    const int index = cmbComPort_->currentIndex();
    // An empty combo box reports -1, which gives no path.
    if (index < 0 || index >= static_cast<int>(entries_.size())) return std::nullopt;
    return entries_[static_cast<size_t>(index)].Path;
}

std::optional<std::string> TFrmSelectComPort::Choose(const std::string& current) {
    Fill(current);
    // Cancel, Escape or closing the window yields nothing; OK with an empty list also yields
    // nothing through SelectedPath.
    if (exec() != QDialog::Accepted) return std::nullopt;
    return SelectedPath();
}
