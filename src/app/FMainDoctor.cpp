// The main window's connection doctor and protocol trace: why no controller was reached, told in
// the port window, and the window with the last frames exchanged.

#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <memory>

#include "app/FMain.h"
#include "app/PortDoctor.h"
#include "protocol/ProtocolTrace.h"
#include "widgets/ProtocolTraceWindow.h"
#include "widgets/SelectComPort.h"

void TFormMain::RunDoctor(const std::vector<std::string>& paths, bool scan) {
    if (link_->Offline() || (!scan && paths.empty())) return;
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    auto findings = std::make_shared<std::vector<platform::TDoctorFinding>>();
    link_->Post(
        [paths, scan, roots = DoctorRoots, findings](session::TJobContext& c) {
            *findings = scan ? app::ExamineScan(c.Manager(), paths, roots)
                             : app::ExaminePort(c.Manager(), paths.front(), roots);
        },
        [this, findings] {
            QApplication::restoreOverrideCursor();
            doctorFindings_ = *findings;
            if (doctorFindings_.empty() || closing_) return;
            if (ShowDoctorFindings) return ShowDoctorFindings(doctorFindings_);
            // Out of the job's result handler: the port window is modal.
            QTimer::singleShot(0, this, [this] { ChoosePort(doctorFindings_); });
        });
}

void TFormMain::ChoosePort(const std::vector<platform::TDoctorFinding>& findings) {
    TFrmSelectComPort window(this);
    window.ShowFindings(findings);
    const std::optional<std::string> path = window.Choose(link_->Snapshot().PortPath);
    if (!path || path->empty()) return;
    // A port that gives no controller either: the doctor says why, and the window shows again.
    if (!ConnectOnPath(*path) && !link_->Snapshot().Link.LinkOk) RunDoctor({*path}, false);
}

void TFormMain::MnIHelpProtocolTraceClick() {
    if (!traceWindow_) traceWindow_ = new TFrmProtocolTrace(protocol::ProtocolTrace(), this);
    traceWindow_->ApplyTexts();
    traceWindow_->show();
    traceWindow_->raise();
    traceWindow_->activateWindow();
}
