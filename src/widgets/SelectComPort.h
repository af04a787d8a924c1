#pragma once
// TFrmSelectComPort: the serial-port selection window. It lists the machine's serial ports by
// device path, with the USB product name where the system knows it, and the port in use when the
// list does not have it (a path given with --port); OK sets the chosen path on the port. When no
// controller could be reached, the window also says why (the connection doctor's findings).

#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ConnectionDoctor.h"
#include "platform/PortList.h"

class QComboBox;
class QLabel;
class QPushButton;

// One entry of the list: the path it selects and the text it shows.
struct TPortEntry {
    std::string Path;
    std::string Text;  // the path, then " (" + the product name + ")" when known
};

// The entries for ports, in their order, followed by current when no port has that path
// (nothing is added for an empty current).
std::vector<TPortEntry> PortEntries(const std::vector<platform::PortInfo>& ports, const std::string& current);
// The entry whose path is current; else 0; -1 without entries.
int PortEntryIndex(const std::vector<TPortEntry>& entries, const std::string& current);

class TFrmSelectComPort : public QDialog {
public:
    explicit TFrmSelectComPort(QWidget* mainWindow = nullptr);

    // The machine's ports; by default platform::ListSerialPorts.
    std::function<std::vector<platform::PortInfo>()> ListPorts;

    // Lists the ports with current selected and sets the captions in the current language.
    void Fill(const std::string& current);
    // The path of the selected entry; none when the list is empty.
    std::optional<std::string> SelectedPath() const;
    // Shows the window modally with the current path selected; on OK with an entry selected
    // returns that path (the caller sets it on the port). Nothing on Cancel.
    std::optional<std::string> Choose(const std::string& current);

    // Shows what the connection doctor found above the list (nothing: the area is hidden).
    void ShowFindings(const std::vector<platform::TDoctorFinding>& findings);
    const QLabel* FindingsLabel() const { return lblPortDoctor_; }

private:
    std::vector<platform::TDoctorFinding> findings_;
    QLabel* lblPortDoctor_;
    std::vector<TPortEntry> entries_;
    QLabel* lblCom_;
    QComboBox* cmbComPort_;
    QPushButton* btnOK_;
    QPushButton* btnCancel_;
};
