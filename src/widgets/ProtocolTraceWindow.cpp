/*
 * Shows the shared protocol trace in a table and saves it. TFrmProtocolTrace polls the trace on a
 * timer that runs only while the dialog is shown. Each time, it asks the trace for the entries
 * added since its counter seen_ and hands them to TProtocolTraceModel, which keeps them in a deque
 * and drops the oldest once the limit is passed. Saving writes the model's rows, not the trace, so
 * cleared lines stay out of the file. ApplyTexts sets captions and column widths in the current
 * language and can be called again when the language changes.
 */
#include "widgets/ProtocolTraceWindow.h"

#include <QApplication>
#include <QBrush>
#include <QDateTime>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <array>
#include <utility>

#include "Version.h"
#include "settings/AppConfig.h"
#include "settings/AtomicFile.h"
#include "settings/LangText.h"
#include "widgets/Dialogs.h"

namespace {

// Wraps lang::Text for Qt strings; every caption in this file goes through it.
QString Lang(const char* key, const char* builtIn) {
    return QString::fromStdString(lang::Text(key, builtIn));
}

struct THeaderText {
    const char* Key;
    const char* BuiltIn;
};

// Indexed by TProtocolTraceModel::EColumn.
// clang-format off
constexpr std::array<THeaderText, TProtocolTraceModel::ColumnCount> kHeaders{{
    {"strTraceTime",      "Czas"},
    {"strTraceDirection", "Kierunek"},
    {"strTraceCommand",   "Polecenie"},
    {"strTraceVerdict",   "Wynik"},
    {"strTraceBytes",     "Bajty (hex)"},
}};
// clang-format on

// The widest text each column shows, and the room around it.
// clang-format off
constexpr std::pair<int, const char*> kColumnSamples[] = {
    {TProtocolTraceModel::ColTime,      "00:00:00.000"},
    {TProtocolTraceModel::ColDirection, "<->"},
    {TProtocolTraceModel::ColCommand,   "LockStateParam1"},
    {TProtocolTraceModel::ColVerdict,   "bad sync"},
};
// clang-format on
constexpr int kColumnMargin = 16;
// Replies that failed show in red.
const QColor kBadReply(0xC0, 0x00, 0x00);
constexpr int kWindowWidth = 860;
constexpr int kWindowHeight = 480;

}  // namespace

TProtocolTraceModel::TProtocolTraceModel(size_t limit, QObject* parent)
    : QAbstractTableModel(parent), limit_(limit) {}

void TProtocolTraceModel::Append(const std::vector<protocol::TTraceEntry>& entries) {
    if (entries.empty()) return;
    // More new entries than the window keeps: only the newest count.
    const size_t take = std::min(entries.size(), limit_);
    // overflow is how many old rows must go so that the kept rows plus take stay within limit_.
    // With limit 10,000, 9,990 rows kept and 30 new: take is 30 and overflow is 20, so rows 0 to
    // 19 are removed and the new ones land at rows 9,970 to 9,999. With 12,000 new: take is 10,000
    // and overflow is 9,990, so every old row goes.
    const size_t overflow = entries_.size() + take > limit_ ? entries_.size() + take - limit_ : 0;
    if (overflow > 0) {
        // Each change sits between its begin and end call, as QAbstractItemModel requires, so
        // attached views keep their row indices in step.
        beginRemoveRows({}, 0, static_cast<int>(overflow) - 1);
        entries_.erase(entries_.begin(), entries_.begin() + static_cast<std::ptrdiff_t>(overflow));
        endRemoveRows();
    }
    const int first = static_cast<int>(entries_.size());
    beginInsertRows({}, first, first + static_cast<int>(take) - 1);
    // Copies only the last take entries of the input, so when more arrive than fit, the oldest of
    // the batch are skipped.
    entries_.insert(entries_.end(), entries.end() - static_cast<std::ptrdiff_t>(take), entries.end());
    endInsertRows();
}

void TProtocolTraceModel::Clear() {
    beginResetModel();
    entries_.clear();
    endResetModel();
}

void TProtocolTraceModel::RefreshHeaders() { emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1); }

int TProtocolTraceModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

int TProtocolTraceModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TProtocolTraceModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(entries_.size())) return {};
    const protocol::TTraceEntry& e = entries_[static_cast<size_t>(index.row())];
    // Only received replies with a verdict other than Ok count as bad; sent frames never turn red.
    const bool bad =
        e.Direction == protocol::ETraceDirection::Received && e.Verdict != protocol::ETraceVerdict::Ok;
    if (role == Qt::ForegroundRole && bad) return QBrush(kBadReply);
    if (role == Qt::TextAlignmentRole && index.column() == ColDirection) return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case ColTime:
            return QString::fromStdString(protocol::TraceTime(e)).mid(11);  // the date is in the file
        case ColDirection:
            return e.Direction == protocol::ETraceDirection::Sent ? QStringLiteral("→") : QStringLiteral("←");
        case ColCommand: return QString::fromLatin1(e.Command);
        case ColVerdict: return QString::fromLatin1(protocol::VerdictText(e.Verdict));
        case ColBytes: return QString::fromStdString(protocol::TraceHex(e));
        default: return {};
    }
}

QVariant TProtocolTraceModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only horizontal display titles are given; the hidden vertical header and all other roles get
    // nothing.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount)
        return {};
    return Lang(kHeaders[static_cast<size_t>(section)].Key, kHeaders[static_cast<size_t>(section)].BuiltIn);
}

TFrmProtocolTrace::TFrmProtocolTrace(protocol::TProtocolTrace& trace, QWidget* parent)
    : QDialog(parent), trace_(trace) {
    setObjectName("FrmProtocolTrace");
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The model keeps as many lines as the trace's default capacity.
    model_ = new TProtocolTraceModel(protocol::TProtocolTrace::DefaultCapacity, this);
    table_ = new QTableView(this);
    table_->setObjectName("GrdProtocolTrace");
    table_->setModel(model_);
    table_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setWordWrap(false);
    // The bytes column has no sample width, so it stretches to fill what is left.
    table_->horizontalHeader()->setStretchLastSection(true);
    lblCount_ = new QLabel(this);
    lblCount_->setObjectName("LblTraceCount");
    btnSave_ = new QPushButton(this);
    btnSave_->setObjectName("BtnTraceSave");
    btnClear_ = new QPushButton(this);
    btnClear_->setObjectName("BtnTraceClear");
    btnClose_ = new QPushButton(this);
    btnClose_->setObjectName("BtnTraceClose");
    connect(btnSave_, &QPushButton::clicked, this, &TFrmProtocolTrace::SaveClicked);
    connect(btnClear_, &QPushButton::clicked, this, &TFrmProtocolTrace::ClearClicked);
    connect(btnClose_, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblCount_, 1);
    buttons->addWidget(btnSave_);
    buttons->addWidget(btnClear_);
    buttons->addWidget(btnClose_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(buttons);
    resize(kWindowWidth, kWindowHeight);

    // The timer is only started in showEvent, so a window that was never shown does not poll.
    timer_ = new QTimer(this);
    timer_->setInterval(RefreshMs);
    connect(timer_, &QTimer::timeout, this, &TFrmProtocolTrace::Refresh);

    AskFileName = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, Lang("strTraceSaveTitle", "Zapisz zapis protokołu"),
                                            suggested, Lang("strTraceFileFilter", "Pliki tekstowe (*.txt)"));
    };
    // ApplyTexts runs first, so the headers and widths exist before Refresh fills the first rows.
    ApplyTexts();
    Refresh();
}

void TFrmProtocolTrace::ApplyTexts() {
    setWindowTitle(Lang("strTraceTitle", "Zapis protokołu"));
    btnSave_->setText(Lang("strTraceSave", "Zapisz..."));
    btnClear_->setText(Lang("strTraceClear", "Wyczyść"));
    btnClose_->setText(Lang("strTraceClose", "Zamknij"));
    // Makes the view ask again for the titles, whose language may have changed, before they are
    // measured below.
    model_->RefreshHeaders();
    // Widths from the longest text of each column or its title (measuring 10,000 rows would cost
    // more).
    const QFontMetrics cells(table_->font());
    const QFontMetrics titles(table_->horizontalHeader()->font());
    for (const auto& [column, sample] : kColumnSamples) {
        const QString title = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        // Each width is the larger of the sample cell text and the title, plus kColumnMargin, so a
        // title longer than its sample widens the column.
        table_->setColumnWidth(column, std::max(cells.horizontalAdvance(QString::fromLatin1(sample)),
                                                titles.horizontalAdvance(title)) +
                                           kColumnMargin);
    }
    lblCount_->setText(Lang("strTraceLines", "Wierszy: %1").arg(model_->rowCount()));
}

void TFrmProtocolTrace::Refresh() {
    const uint64_t added = trace_.Added();
    // The trace was cleared meanwhile: start over.
    if (added < seen_) seen_ = 0;
    // Nothing new since the last look: the rows and the scroll position stay untouched.
    if (added == seen_) return;
    // The view follows the newest lines unless the user scrolled up to read.
    const QScrollBar* bar = table_->verticalScrollBar();
    // Read before Append, because new rows raise the maximum and the bar would no longer be at the
    // end.
    const bool following = bar->value() == bar->maximum();
    // EntriesSince(seen_) gives what was added after the last look; the model keeps only the
    // newest that fit.
    model_->Append(trace_.EntriesSince(seen_));
    seen_ = added;
    if (following) table_->scrollToBottom();
    lblCount_->setText(Lang("strTraceLines", "Wierszy: %1").arg(model_->rowCount()));
}

bool TFrmProtocolTrace::SaveTo(const QString& path) {
    // A copy of the rows shown, as a vector for TraceText.
    const std::vector<protocol::TTraceEntry> entries(model_->Entries().begin(), model_->Entries().end());
    // The header passed to TraceText names the program, its version and the local time of saving
    // in ISO form.
    const std::string header = QApplication::applicationName().toStdString() + " " + zefro::FileVersion +
                               ", " + QDateTime::currentDateTime().toString(Qt::ISODate).toStdString();
    std::string error;
    // On failure, error holds the reason, which is shown below with the path; the caller also gets
    // false.
    if (settings::WriteFileAtomically(path.toStdString(), protocol::TraceText(entries, header), &error))
        return true;
    dialogs::ShowError(Lang("strTraceSaveError", "Nie można zapisać pliku %1:").arg(path) + "\n" +
                       QString::fromStdString(error));
    return false;
}

void TFrmProtocolTrace::SaveClicked() {
    // Pulls the latest entries first so the file holds everything up to the click.
    Refresh();
    // The suggested name carries a time stamp down to the second, so names from separate saves
    // differ.
    const QString suggested = QString::fromStdString(AppConfig().DataFolder) + "protocol-trace-" +
                              QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss") + ".txt";
    const QString path = AskFileName ? AskFileName(suggested) : QString();
    // An empty answer saves nothing; this covers a cancelled dialog and a missing AskFileName.
    if (!path.isEmpty()) SaveTo(path);
}

void TFrmProtocolTrace::ClearClicked() {
    model_->Clear();
    // Only the window forgets: the trace keeps its entries, and seen_ moves to its current count
    // so the next Refresh does not bring them back.
    seen_ = trace_.Added();
    lblCount_->setText(Lang("strTraceLines", "Wierszy: %1").arg(0));
}

void TFrmProtocolTrace::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Catches up at once rather than waiting RefreshMs for the first tick.
    Refresh();
    timer_->start();
}

void TFrmProtocolTrace::hideEvent(QHideEvent* event) {
    // Stopping before the base handler ends polling as soon as the window hides; showEvent resumes
    // it.
    timer_->stop();
    QDialog::hideEvent(event);
}
