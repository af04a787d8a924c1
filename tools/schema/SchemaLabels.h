#pragma once
// The texts of the wiring schema in each language the program ships.

#include <QString>
#include <QStringList>

namespace schema {

enum class ELabel {
    Title,
    Subtitle,
    Controller,
    ControllerNote,
    PetrolEcu,
    PetrolInjectors,
    CutNote,
    CutMark,
    EmulatorIn,
    EmulatorOut,
    GasInjectors,
    GasRail,
    GasTempSensor,
    Tank,
    TankValve,
    LevelSensor,
    Reducer,
    ReducerValve,
    ReducerTempSensor,
    Coolant,
    Filter,
    PressureSensor,
    ToManifold,
    GasPipe,
    Lambda,
    Rpm,
    SwitchPanel,
    Battery,
    Fuse,
    Ignition,
    Ground,
    Diagnostic,
    GroupPetrol,
    GroupGas,
    GroupSensors,
    GroupSupply,
    LegendTitle,
    LegendPetrol,
    LegendGas,
    LegendSensor,
    LegendSupply,
    LegendGround,
    LegendHose,
    Note,
    Count
};

// The codes that have texts ("PL", "EN", "TR").
QStringList Languages();
// The text of a label in a language; Polish for a code without texts.
QString Label(const QString& code, ELabel label);

}  // namespace schema
