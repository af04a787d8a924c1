// The map sheet offscreen against zefrosim: entering shows both maps with their counts (a full one
// in bold), the points of the chosen range apart from the others and the bins still missing; the
// clearing and range questions and what each answer sends; a calculation with too few points says
// so; a bad map file loads nothing and tells the line; after a model write the gas map may go.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include <unistd.h>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "SimProcess.h"
#include "TestApp.h"
#include "calibration/ui/MapChart.h"
#include "calibration/ui/MapPage.h"
#include "comm/SharedPort.h"
#include "protocol/DataManager.h"
#include "session/Connection.h"
#include "session/link/Link.h"
#include "widgets/Dialogs.h"

namespace {

using Requests = std::vector<std::string>;

// A point word: range, pressure code (reading 2c + 10), time in units of 32 ticks.
uint16_t Word(int range, int code, int time) { return static_cast<uint16_t>(range << 13 | code << 7 | time); }

// The state's memory line of the counts and the points: count bytes at 198, petrol points from
// 200, gas points from 456, each word high byte first.
std::string MapMemory(int petrolCountByte, const std::vector<uint16_t>& petrol,
                      const std::vector<uint16_t>& gas) {
    const auto bytes = [](const std::vector<uint16_t>& words) {
        std::string s;
        char text[8];
        for (uint16_t w : words) {
            std::snprintf(text, sizeof text, " %02X %02X", w >> 8, w & 0xFF);
            s += text;
        }
        return s;
    };
    char counts[16];
    std::snprintf(counts, sizeof counts, "%02X %02X", petrolCountByte, static_cast<int>(gas.size()));
    return "[memory]\n198 = " + std::string(counts) + bytes(petrol) + "\n456 =" + bytes(gas) + "\n";
}

// Six petrol points of range 2 at about 0.36, 0.52 and 0.68 bar and two of range 5; five gas points
// of range 2 at the same pressures.
std::vector<uint16_t> PetrolWords() {
    return {Word(2, 5, 20),  Word(2, 5, 22),  Word(2, 10, 40), Word(2, 10, 42),
            Word(2, 15, 60), Word(2, 15, 62), Word(5, 8, 50),  Word(5, 12, 52)};
}
std::vector<uint16_t> GasWords() {
    return {Word(2, 5, 24), Word(2, 10, 44), Word(2, 10, 46), Word(2, 15, 66), Word(2, 15, 64)};
}

class MapPageFixture : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::App("map_page_tests");
        dialogs::SetDialogAnswerer([this](const dialogs::TDialogRequest& r) {
            asked.push_back(r.Text.toStdString());
            return answer;
        });
    }
    void TearDown() override {
        if (link) link->Sync();
        page.reset();
        link.reset();
        sim.Stop();
        for (const auto& f : {logPath, statePath, filePath}) ::unlink(f.c_str());
        dialogs::SetDialogAnswerer({});
    }
    void Start(const std::string& state, const char* firmware = "30", const char* revision = "F") {
        const std::string base = ::testing::TempDir() + "zefrosim-mappage-" + std::to_string(::getpid());
        logPath = base + ".log";
        statePath = base + ".ini";
        filePath = base + ".dmf";
        std::ofstream(statePath) << "[bytes]\n19 = 2\n" << state;
        std::string error;
        ASSERT_TRUE(sim.Start(ZEFROSIM_PATH,
                              {"--fw", firmware, "--rev", revision, "--engine", "off", "--no-pace", "--log",
                               logPath, "--state", statePath},
                              error))
            << error;
        ConfigureSharedPort(port);
        port.SetDevicePath(sim.PortPath());
        ASSERT_TRUE(session::Connect(manager, 1));
        link = std::make_unique<session::TLink>(port, manager);
        page = std::make_unique<TMapPage>(*link);
        page->ShowCalculated = [this](const std::vector<calibration::TPointMs>& points, bool) {
            calculated = points;
        };
        page->ShowMapSheet = [this] { mapShown = true; };
        page->resize(1024, 700);
        page->show();
        QApplication::processEvents();
    }

    Requests Logged() const {
        std::ifstream in(logPath);
        Requests requests;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("> C0 ", 0) == 0) requests.push_back(line.substr(5, line.size() - 8));
        return requests;
    }
    void Mark() { mark = Logged().size(); }
    // The requests since Mark() whose text starts with one of the heads.
    Requests Since(std::initializer_list<const char*> heads) const {
        const Requests all = Logged();
        Requests picked;
        for (size_t i = std::min(mark, all.size()); i < all.size(); ++i)
            for (const char* head : heads)
                if (all[i].rfind(head, 0) == 0) picked.push_back(all[i]);
        return picked;
    }
    template <typename T>
    T* Child(const char* name) {
        auto* child = page->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    sim::SimProcess sim;
    TComMultiPort port;
    TZefroData data;
    TDataManager manager{port, data};
    std::unique_ptr<session::TLink> link;
    std::unique_ptr<TMapPage> page;
    std::string logPath, statePath, filePath;
    size_t mark = 0;
    dialogs::EModalResult answer = dialogs::EModalResult::Yes;
    std::vector<std::string> asked;
    std::vector<calibration::TPointMs> calculated;
    bool mapShown = false;
};

TEST_F(MapPageFixture, EnteringShowsBothMapsByRangeWithTheirCountsAndWhatIsMissing) {
    Start(MapMemory(0x88, PetrolWords(), GasWords()));
    page->Enter();
    // A count byte with its top bit set is a full map: 127, in bold.
    auto* petrol = Child<QLabel>("LblCalMapPetrolCount");
    EXPECT_EQ(petrol->text().toStdString(), "127");
    EXPECT_TRUE(petrol->font().bold());
    auto* gas = Child<QLabel>("LblCalMapLPGCount");
    EXPECT_EQ(gas->text().toStdString(), "5");
    EXPECT_FALSE(gas->font().bold());
    EXPECT_EQ(Child<QComboBox>("CmBCalMapRPMRange")->currentIndex(), 2);
    // Range 2 in front, range 5 behind; the stored map read from revision D.
    const std::vector<int> counts = page->Chart().SeriesCounts();
    EXPECT_EQ(counts[0], 6);
    EXPECT_EQ(counts[1], 5);
    EXPECT_EQ(counts[2], 2);
    EXPECT_EQ(counts[3], 0);
    EXPECT_TRUE(page->LastRead().StoredRead);
    EXPECT_FALSE(page->CoverageText().isEmpty());

    // The axes swap without losing a point.
    Child<QCheckBox>("ChBCalMapChangeAxies")->setChecked(true);
    EXPECT_EQ(page->Chart().SeriesCounts(), counts);
}

TEST_F(MapPageFixture, ClearingAndTheRangeSendWhatTheAnswerAllows) {
    Start(MapMemory(8, PetrolWords(), GasWords()));
    page->Enter();
    // No to the range's question: the range is sent, both maps stay.
    answer = dialogs::EModalResult::No;
    Mark();
    Child<QComboBox>("CmBCalMapRPMRange")->setCurrentIndex(4);
    EXPECT_EQ(Since({"08 ", "DE ", "32 ", "34 "}), (Requests{"08 13 04"}));
    page->ReadMap();
    EXPECT_EQ(page->LastRead().Petrol.Count, 8);
    EXPECT_EQ(page->LastRead().Gas.Count, 5);

    // No to the petrol map's question sends nothing; yes clears it (without the template).
    Mark();
    EXPECT_FALSE(page->ClearPetrolMap());
    answer = dialogs::EModalResult::Yes;
    EXPECT_TRUE(page->ClearPetrolMap());
    EXPECT_EQ(Since({"DE "}), (Requests{"DE 01"}));
    EXPECT_EQ(page->LastRead().Petrol.Count, 0);
    EXPECT_EQ(page->LastRead().Gas.Count, 5);

    // A model written with changes: the gas map may go, and the map sheet comes to the front.
    asked.clear();
    Mark();
    page->OfferGasMapClear();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(Since({"DE "}), (Requests{"DE 02", "DE 04"}));
    EXPECT_EQ(page->LastRead().Gas.Count, 0);
    EXPECT_TRUE(mapShown);
    // With no gas points left nothing is asked.
    asked.clear();
    page->OfferGasMapClear();
    EXPECT_TRUE(asked.empty());
}

TEST_F(MapPageFixture, TooFewPointsCalculateNothingAndSaySo) {
    Start(MapMemory(3, {Word(2, 5, 20), Word(2, 10, 40), Word(2, 15, 60)}, GasWords()));
    page->Enter();
    asked.clear();
    page->Calculate(true);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("4"), std::string::npos) << asked[0];
    EXPECT_TRUE(calculated.empty());
}

TEST_F(MapPageFixture, EnoughPointsGiveCalculatedPointsForTheModelPage) {
    Start(MapMemory(8, PetrolWords(), GasWords()));
    page->Enter();
    asked.clear();
    page->Calculate(false);
    EXPECT_TRUE(asked.empty()) << asked[0];
    EXPECT_EQ(calculated.size(), GasWords().size());
}

TEST_F(MapPageFixture, AMapFileRoundTripsAndABadOneLoadsNothing) {
    Start(MapMemory(8, PetrolWords(), GasWords()), "14", "C");
    page->Enter();
    ASSERT_TRUE(page->SaveMapFile(QString::fromStdString(filePath)));
    const calibration::TMapRead before = page->LastRead();

    // A broken line: nothing reaches the controller, the error names the line.
    {
        std::ostringstream whole;
        whole << std::ifstream(filePath).rdbuf();
        std::string text = whole.str();
        const size_t at = text.find("\n2\t");
        ASSERT_NE(at, std::string::npos);
        text.insert(at + 3, "x");
        std::ofstream(filePath + ".bad") << text;
    }
    asked.clear();
    Mark();
    EXPECT_FALSE(page->LoadMapFile(QString::fromStdString(filePath + ".bad")));
    ::unlink((filePath + ".bad").c_str());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("line 5"), std::string::npos) << asked[0];
    EXPECT_TRUE(Since({"32 ", "34 "}).empty());

    // The good file goes to the controller and reads back the same.
    ASSERT_TRUE(page->LoadMapFile(QString::fromStdString(filePath)));
    page->ReadMap();
    EXPECT_EQ(page->LastRead().Petrol.Points.size(), before.Petrol.Points.size());
    EXPECT_EQ(page->LastRead().Gas.Points.size(), before.Gas.Points.size());
    for (size_t i = 0; i < before.Gas.Points.size(); ++i) {
        EXPECT_NEAR(page->LastRead().Gas.Points[i].Pressure, before.Gas.Points[i].Pressure, 0.01) << i;
        EXPECT_NEAR(page->LastRead().Gas.Points[i].Time, before.Gas.Points[i].Time, 0.01) << i;
    }
}

}  // namespace
