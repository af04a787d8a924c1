#pragma once
// Oxel's configuration page "Konfiguracja (F3)" with its basic and advanced sheets: the lists of
// the controller's configuration, read and written as jobs on the link, the factory configuration
// and the level sensor window.

#include <QWidget>
#include <functional>

#include "legacy/calc/OxelConfig.h"
#include "legacy/pages/OxelPage.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class TPageControl;

namespace oxel::ui {

class TConfigPage : public QWidget, public TOxelPage {
public:
    explicit TConfigPage(TLink& link, QWidget* parent = nullptr);

    // The page's two sheets.
    TPageControl* PgCKnf() const { return pgCKnf_; }

    // The choices as the controls show them, and the controls set from choices.
    TConfigChoices Choices() const;
    void ShowChoices(const TConfigChoices& c);
    // The injector counts offered for the channel count (the list's first items).
    void OfferInjectorCounts(uint8_t channels);

    // "Odczytaj ustawienia": 0x03; a failed read empties the choices and selects "LPG".
    void BtnKnfReadClick();
    // "Zapisz ustawienia": the write sequence from the choices; true when it went through. A failure
    // is told with the step it stopped at and the choices stay as the user left them.
    bool BtnKnfWriteClick();
    // "Zapisz konfigurację fabryczną" after its question.
    void BtnKnfFactoryClick();
    // "Konfiguracja": the level sensor window for the record's sensor type.
    void BtnKnfLevelSensorClick();

    // A connection: the record's configuration.
    void Fill() override;
    void Clear() override;
    void LanguageChanged() override;
    bool Write() override { return BtnKnfWriteClick(); }

    // The injector count changed by a write: the readings page rebuilds.
    std::function<void(int injectorCount)> OnInjectorCount;

private:
    void FillLists();
    // Shows what the record holds: the choices, the counts offered, the sensor button.
    void ShowRecord(const TZefroData& d);
    void ShowLevelSensorButton(uint8_t sensorType);
    void ShowLambda();

    TLink& link_;
    TPageControl* pgCKnf_;
    QComboBox* rpm_;
    QComboBox* temperature_;
    QComboBox* injCount_;
    QComboBox* rpmSource_;
    QComboBox* levelSensor_;
    QPushButton* levelSensorButton_;
    QRadioButton* lpg_;
    QRadioButton* cng_;
    QComboBox* injType_;
    QCheckBox* lambdaConnected_;
    QComboBox* lambdaType_;
    QComboBox* lowPressDelay_;
    QComboBox* lowPressThreshold_;
    QCheckBox* nonSequential_;
    QCheckBox* preinjectionOff_;
    QComboBox* preinjectionLevel_;
};

}  // namespace oxel::ui
