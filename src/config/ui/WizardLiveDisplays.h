#pragma once
// The live displays of the wizard's installation page (lambda, speed) and verification page
// (speed, petrol and gas times, pressures, temperatures, lambda), filled by every poll while their
// page shows and coloured by each display's rule.

#include <QWidget>

#include <vector>

#include "protocol/ZefroData.h"

class QLabel;
class TDigitalDisplay;
namespace session {
struct TPageValues;
}

class TWizardLiveDisplays : public QWidget {
public:
    enum class EKind : uint8_t { Installation, Verification };
    TWizardLiveDisplays(EKind kind, QWidget* parent = nullptr);

    void Refresh(const TZefroData& record, const session::TPageValues& values);

private:
    struct TShown {
        TDigitalDisplay* Display;
        int Value;  // which reading (the table in the .cpp)
    };
    std::vector<TShown> displays_;
    QWidget* lambdaPanel_ = nullptr;
};
