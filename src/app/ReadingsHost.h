#pragma once
// The readings page and the status-bar fuel lamp as the main window sees them. The window talks
// to them only through this host, which also stands in with an empty page while the readings
// page library is not part of the build.

#include <functional>
#include <memory>

class QString;

namespace session {
struct TPageValues;
}

class QWidget;
namespace session {
class TLink;
}

namespace app {

class TReadingsHost {
public:
    // sheet: the Readings sheet that hosts the page; lampParent: the status bar's owner.
    TReadingsHost(session::TLink& link, QWidget* sheet, QWidget* lampParent);
    ~TReadingsHost();
    TReadingsHost(const TReadingsHost&) = delete;
    TReadingsHost& operator=(const TReadingsHost&) = delete;

    QWidget* Page() const;
    QWidget* Lamp() const;  // nullptr without the readings page library

    void Refresh(const session::TPageValues& values);
    void RebuildLayout(bool resetSelector);
    void RefreshPressureSensorLayout();
    void SetPressureSensorInfo(const QString& text);
    void RefreshSwitchPanel();
    void SetLocked(bool locked);
    void UpdateLamp();
    // Clicks on the fuel lamp are ignored while it returns true.
    void SetAutocalBusy(std::function<bool()> busy);

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

}  // namespace app
