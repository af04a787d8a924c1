#pragma once
// TFrmProtocolTrace: the protocol trace window. It shows the frames the protocol manager exchanged
// (time, direction, command, verdict, bytes), takes the new ones from the trace twice a second
// while it is open, keeps the last 10,000 lines and saves them as a text file for support.

#include <QAbstractTableModel>
#include <QDialog>
#include <deque>
#include <functional>
#include <string>

#include "protocol/ProtocolTrace.h"

class QLabel;
class QPushButton;
class QTableView;
class QTimer;

// The lines of the window as a table model: one row per entry, the oldest dropped past the limit.
class TProtocolTraceModel : public QAbstractTableModel {
public:
    enum EColumn { ColTime, ColDirection, ColCommand, ColVerdict, ColBytes, ColumnCount };

    explicit TProtocolTraceModel(size_t limit, QObject* parent = nullptr);
    void Append(const std::vector<protocol::TTraceEntry>& entries);
    void Clear();
    const std::deque<protocol::TTraceEntry>& Entries() const { return entries_; }
    // The column titles in the current language.
    void RefreshHeaders();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    size_t limit_;
    std::deque<protocol::TTraceEntry> entries_;
};

class TFrmProtocolTrace : public QDialog {
public:
    static constexpr int RefreshMs = 500;

    explicit TFrmProtocolTrace(protocol::TProtocolTrace& trace, QWidget* parent = nullptr);

    // Where "Save..." asks the file's name (the user's data folder); tests answer it.
    std::function<QString(const QString& suggested)> AskFileName;

    // Takes the entries added since the last look.
    void Refresh();
    // Writes the lines shown to path (temporary file, then renamed); says so when it cannot.
    bool SaveTo(const QString& path);
    void SaveClicked();
    void ClearClicked();
    // Captions in the current language.
    void ApplyTexts();
    const TProtocolTraceModel& Model() const { return *model_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    protocol::TProtocolTrace& trace_;
    uint64_t seen_ = 0;
    TProtocolTraceModel* model_;
    QTableView* table_;
    QLabel* lblCount_;
    QPushButton* btnSave_;
    QPushButton* btnClear_;
    QPushButton* btnClose_;
    QTimer* timer_;
};
