// The wizard's configuration summaries from representative records, in Polish and English as the
// shipped language files give them: both fuels, lambda probe on and off, every level sensor, the
// lines that depend on check boxes, and a key the language lacks.

#include <gtest/gtest.h>

#include <string>

#include "config/ProgramLogic.h"
#include "settings/LangManager.h"
#include "settings/LangText.h"

namespace {

using config::RecordView;
using config::TProgramLogic;

// Every case starts from the one record d_ built in SetUp and changes only the fields it checks.
// Load switches the global language manager.
class SummaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A CNG car: 4 cylinders, 1598 cm3, 85 kW, sequential, standard, 2.0 mm nozzles; switching at
        // raw 88 (table entry 167, 40.35 °C).
        d_.FuelType = 1;
        d_.InjSW = 4;
        d_.EngineCubicCapacity = 1598;
        d_.Power = 85;
        d_.InjSystemType = 1;
        d_.EngineType = 0;
        d_.NozzleSize = 20;
        d_.InjTypeName = 0;
        d_.PressureSensorType = 2;
        d_.RedType = 3;
        d_.ReserveType = 1;
        d_.RPMSourceType = 1;
        d_.RPMsource = 0;
        d_.WorkPress = 104;
        d_.IdleHotTb = 374;
        d_.T = 88;
        d_.RPM = 28050;
        d_.EmulatorSwitchDelay = 100;
        d_.LowPT = 47;
        d_.LowPD = 15;
        d_.PostValveDelay = 500;
    }

    static void Load(const char* code) {
        // The folder is set before every load because LM() is global. A failing ASSERT inside this
        // static helper returns from Load only, not from the test.
        LM().LangFolder = ZEFRO_BIN_LANG_DIR;
        ASSERT_TRUE(LM().LoadLanguage(code)) << code;
    }

    // A fresh TProgramLogic on each call sees every field change made after SetUp. RecordView(d_)
    // lets the record itself play the wizard's controls.
    TProgramLogic Logic() const { return TProgramLogic(d_, RecordView(d_)); }

    TZefroData d_;
};

}  // namespace

TEST_F(SummaryTest, EngineInPolishAndEnglish) {
    Load("PL");
    EXPECT_EQ(Logic().EngineSummary(),
              "SILNIK\r\nPaliwo: CNG\r\nIlość cylindrów: 4\r\nPojemność skokowa: 1598 cm³\r\n"
              "Typ układu wtryskowego: SEKWENCYJNY\r\nTyp silnika: STANDARD\r\n"
              "Moc silnika: 85 kW (115.9 KM)\r\nDysze: 2,0 mm\r\n");
    // The same record is summarised in both languages. After the switch, changing FuelType,
    // EngineType and Power moves the Fuel, Engine type and power lines to LPG, TURBO and 110 kW.
    Load("EN");
    d_.FuelType = 0;
    d_.EngineType = 1;
    d_.Power = 110;
    EXPECT_EQ(Logic().EngineSummary(),
              "ENGINE\r\nFuel: LPG\r\nNumber of cylinders: 4\r\nDisplacement: 1598 cm³\r\n"
              "Injection system type: SEKWENCYJNY\r\nEngine type: TURBO\r\n"
              "Engine power: 110 kW (150.0 HP)\r\nNozzles: 2,0 mm\r\n");
}

TEST_F(SummaryTest, InstallationFollowsLambdaRpmWireAndSensorLocation) {
    Load("EN");
    // head, rest and tail are kept apart so the second expectation can show where each optional
    // line goes.
    const std::string head = "GAS SYSTEM\r\nGas injectors: MATRIX (5ohms)\r\nPressure sensor: TX-20\r\n";
    const std::string rest = "Reducer: ZRV LYRA\r\nGas level sensor: ZRV NIVO\r\n";
    const std::string tail =
        "RPM signal: 1 cewka na 1 cylinder\r\nWorking pressure: 1,00 bar\r\n"
        "Injection time at hot idle: 2.0 ms\r\n";
    // No lambda probe: the text ends after the idle time.
    EXPECT_EQ(Logic().InstallationSummary(), head + rest + "RPM taken from: RPM\r\n" + tail);

    // Each of these three fields adds one line. The lambda line is appended after the idle time,
    // and the sensor-in-flow line follows the pressure-sensor line.
    d_.LambdaType = 2;
    d_.GasTempSensorInFlow = 1;
    // With the RPM wire not connected, its line takes the place of the "RPM taken from" line.
    d_.RPMWireNotConnect = 1;
    EXPECT_EQ(Logic().InstallationSummary(), head + "Pressure sensor in the gas flow\r\n" + rest +
                                                 "RPM wire not connected\r\n" + tail +
                                                 "Lambda probe: 0 - 5 V +\r\n");
}

TEST_F(SummaryTest, EveryLevelSensorTypeIsNamed) {
    Load("PL");
    const char* const names[] = {"Rezerwa", "ZRV NIVO", "AEB 1050", "0-90"};
    // type indexes names, from 0 to 3, and each name must appear as a whole line.
    for (uint8_t type = 0; type < 4; ++type) {
        d_.ReserveType = type;
        const std::string line = std::string("\r\nCzujnik poziomu gazu: ") + names[type] + "\r\n";
        EXPECT_NE(Logic().InstallationSummary().find(line), std::string::npos) << names[type];
    }
}

TEST_F(SummaryTest, SwitchingListsOnlyTheTickedReturnConditions) {
    Load("PL");
    const std::string common =
        "PRZEŁĄCZANIE\r\nPrzełączanie na gaz:\r\nTemperatura reduktora: 40.4 °C\r\nObroty: 800 obr/min\r\n"
        "Opóźnienie przełączania emulatorów: 0,2 s\r\n";
    const std::string toPetrol =
        "Przełączanie na benzynę:\r\nciśnienie gazu niższe niż 0,4 bar przez 1,5 s\r\n"
        "Automatyczny powrót na benzynę:\r\n";
    // Even with no return condition ticked, the automatic-return heading still ends the text, with
    // nothing under it.
    EXPECT_EQ(Logic().SwitchingSummary(), common + toPetrol);

    // The heating and fuel-overlap lines land before the petrol part. The six return conditions
    // follow the heading in the order shown.
    d_.GasInjHeating = 1;
    d_.MinTredForGasInjHeating = 169;
    d_.FuelOverlap = 1;
    d_.MaxTimeMixedFuel = 374;
    d_.MaxCyclesMixedFuel = 3;
    // The chained assignment ticks all six return conditions at once.
    d_.RPMlt = d_.RPMgt = d_.LoadPgt = d_.TuningMode = d_.Tgaslt = d_.TredltAndLoad = 1;
    d_.RPMltVal = 1000;
    d_.RPMgtVal = 8000;
    d_.LoadPgtVal = 85;
    d_.TgasltVal = 195;
    d_.TgasltAndLoad_Lval = 60;
    d_.TredltAndLoad_Tredval = 142;
    d_.TredltAndLoad_Lval = 70;
    EXPECT_EQ(Logic().SwitchingSummary(),
              common +
                  "Podgrzewanie wtryskiwaczy gazowych poniżej 10 °C\r\n"
                  "Nakładanie paliw przy przełączaniu: 2 ms, 3 cykli\r\n" +
                  toPetrol +
                  "obroty niższe niż 1000 obr/min\r\nobroty wyższe niż 8000 obr/min\r\n"
                  "obciążenie wyższe niż 85%\r\nSilnik tuningowany lub doładowany\r\n"
                  "temperatura gazu niższa niż 0 °C i obciążenie wyższe niż 60%\r\n"
                  "temperatura reduktora niższa niż 20 °C i obciążenie wyższe niż 70%\r\n");
}

TEST_F(SummaryTest, AdvancedShowsEmulatorOrEarlyOpeningAndTheTickedOptions) {
    Load("EN");
    // In the default record the emulator is off, so the only option line is early valve opening.
    EXPECT_EQ(Logic().AdvancedSummary(), "ADVANCED OPTIONS\r\nEarly valve opening: 1 s\r\n");

    d_.NoSeqential = d_.MicroInjection = d_.HemiEngine = d_.PetrolInjPlusControl = 1;
    // With ExternalEmulator set, the early-opening line is gone and the emulator line appears in
    // its place.
    d_.ExternalEmulator = d_.SemiGasControl = d_.MasterMode = d_.PreinjectionProcessDuringCutOff = 1;
    d_.MicroInjectionTime = 94;
    d_.MinPressDuringCuttOffForPreinjections = 179;
    d_.AlWorkOnGas = 1;  // its box is hidden in the wizard: no line
    const std::string all =
        "ADVANCED OPTIONS\r\nNon-sequential petrol injection\r\nPetrol micro-injections, maximum time 1 "
        "ms\r\n"
        "HEMI engine\r\nPetrol injectors switched on the positive wire\r\nExternal petrol injector "
        "emulator\r\n"
        "Semi-sequential gas control\r\nMASTER MODE\r\nPre-injection after fuel cut-off at pressure below "
        "1,8 bar\r\n";
    EXPECT_EQ(Logic().AdvancedSummary(), all);

    // A wizard that shows the box lists it last.
    config::TWizardView view = RecordView(d_);
    // A view that reports every box as visible makes the always-on-gas line appear, at the end.
    view.Visible = [](std::string_view) { return true; };
    EXPECT_EQ(TProgramLogic(d_, view).AdvancedSummary(), all + "Always start on gas\r\n");
}

TEST_F(SummaryTest, ListTextsComeFromTheView) {
    Load("EN");
    config::TWizardView view = RecordView(d_);
    // Lists other than the engine type return empty text, and every box reads as unchecked. The
    // fuel and injection-system lines keep their labels but lose their values.
    view.ListText = [](std::string_view list) { return list == "CmBConfEngineType" ? "shown text" : ""; };
    view.Checked = [](std::string_view) { return false; };  // no fuel chosen
    const std::string text = TProgramLogic(d_, view).EngineSummary();
    EXPECT_NE(text.find("\r\nFuel: \r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nEngine type: shown text\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nInjection system type: \r\n"), std::string::npos);
}

TEST_F(SummaryTest, MissingKeysShowTheirName) {
    // Without a text provider each key shows as "!_" plus its name.
    lang::SetProvider({});
    const std::string text = Logic().EngineSummary();
    // The search starts at 16, the "\n" that ends "!_strConfEngine\r\n", so it finds the second
    // line break. The substring therefore takes the first two lines.
    EXPECT_EQ(text.substr(0, text.find("\r\n", 16) + 2),
              "!_strConfEngine\r\n!_strConfFuel: !_strConfFuelCNG\r\n");
}
