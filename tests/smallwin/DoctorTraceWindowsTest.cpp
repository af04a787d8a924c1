// The connection doctor's findings in the port window, and the protocol trace window: its lines,
// its limit, its colours and its file.

#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QLabel>
#include <QTableView>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "TestApp.h"
#include "protocol/ProtocolTrace.h"
#include "settings/LangText.h"
#include "widgets/Dialogs.h"
#include "widgets/DoctorText.h"
#include "widgets/ProtocolTraceWindow.h"
#include "widgets/SelectComPort.h"

using platform::EDoctorFinding;
using platform::TDoctorFinding;

namespace {

// The port defaults to the first USB serial device, which most cases use.
TDoctorFinding Finding(EDoctorFinding kind, std::string port = "/dev/ttyUSB0") {
    TDoctorFinding f;
    f.Kind = kind;
    f.Port = std::move(port);
    return f;
}

class DoctorTraceWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::App("smallwin_doctor_tests"); }
    // Resets the dialog answerer and the language provider so that one test's answers and texts do
    // not reach the next.
    void TearDown() override {
        dialogs::SetDialogAnswerer({});
        lang::SetProvider({});
    }
};

}  // namespace

TEST_F(DoctorTraceWindows, EachFindingIsToldWithWhatToDo) {
    TDoctorFinding permission = Finding(EDoctorFinding::NoPermission);
    permission.Group = "uucp";
    TDoctorFinding relogin = permission;
    relogin.GroupNeedsNewLogin = true;
    TDoctorFinding busy = Finding(EDoctorFinding::PortBusy);
    busy.Holders = {{4321, "minicom"}};
    busy.Grabbers = {{77, "ModemManager"}};
    TDoctorFinding failed = Finding(EDoctorFinding::OpenFailed);
    failed.Code = 5;
    failed.Text = "Input/output error";
    TDoctorFinding other = Finding(EDoctorFinding::OtherGeneration);
    other.Text = "13";
    const struct {
        const char* Name;
        TDoctorFinding Finding;
        std::vector<std::string> Says;  // each within the finding's lines
        // How many lines DoctorLines must give for the finding.
        size_t Lines;
        // clang-format off
    } cases[] = {
        {"no adapter",      Finding(EDoctorFinding::NoAdapter, ""), {"adaptera", "USB"}, 1},
        {"no permission",   permission,  {"/dev/ttyUSB0", "uucp", "usermod -aG uucp", "zaloguj"}, 1},
        {"new login due",   relogin,     {"jesteś już w grupie uucp", "zaloguj"}, 1},
        {"unknown group",   Finding(EDoctorFinding::NoPermission), {"dialout"}, 1},
        {"busy",            busy,        {"zajęty", "minicom (proces 4321)", "ModemManager (proces 77)",
                                          "systemctl disable --now ModemManager"}, 3},
        {"busy, holder unseen", Finding(EDoctorFinding::PortBusy), {"zajęty", "nie udało się ustalić"}, 2},
        {"missing",         Finding(EDoctorFinding::PortMissing), {"nie istnieje"}, 1},
        {"open failed",     failed,      {"błąd 5: Input/output error"}, 1},
        {"silent",          Finding(EDoctorFinding::NoAnswer), {"nic nie odpowiada", "zapłon", "zasilanie"}, 1},
        {"bootloader",      Finding(EDoctorFinding::Bootloader), {"bootloadera"}, 1},
        {"other generation", other,      {"innej generacji", "wersja 13"}, 1},
    };
    // clang-format on
    for (const auto& c : cases) {
        // No language provider is set here, so the lines come in the built-in texts that the cases
        // quote.
        const std::vector<std::string> lines = DoctorLines(c.Finding);
        EXPECT_EQ(lines.size(), c.Lines) << c.Name;
        std::string all;
        // The lines are joined with newlines so each phrase is looked for across all of the
        // finding's lines at once.
        for (const auto& line : lines) all += line + "\n";
        for (const std::string& s : c.Says) {
            // Compared without case: the sentence may start with the word.
            auto lower = [](std::string t) {
                // The cast to unsigned char keeps the bytes of non-ASCII letters from reaching
                // tolower as negative values.
                for (char& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                return t;
            };
            EXPECT_NE(lower(all).find(lower(s)), std::string::npos) << c.Name << ": " << s << "\n" << all;
        }
    }
}

TEST_F(DoctorTraceWindows, PortWindowShowsFindingsInTheCurrentLanguageOnlyWhenThereAreAny) {
    // Only these two keys are given; every other key returns nullopt. %1 is replaced by the
    // finding's port.
    lang::SetProvider([](const std::string& key) -> std::optional<std::string> {
        if (key == "strDoctorMissing") return "%1: the port does not exist <any more>.";
        if (key == "strDoctorTitle") return "Why there is no connection";
        return std::nullopt;
    });
    TFrmSelectComPort window;
    window.ListPorts = [] { return std::vector<platform::PortInfo>{}; };
    // With no findings yet, the label stays hidden.
    window.Fill({});
    window.show();
    EXPECT_FALSE(window.FindingsLabel()->isVisible());

    window.ShowFindings({Finding(EDoctorFinding::PortMissing, "/dev/ttyACM0")});
    EXPECT_TRUE(window.FindingsLabel()->isVisible());
    const QString text = window.FindingsLabel()->text();
    EXPECT_TRUE(text.contains("Why there is no connection"));
    // Shown as text, not read as markup.
    EXPECT_TRUE(text.contains("/dev/ttyACM0: the port does not exist &lt;any more&gt;."))
        << text.toStdString();
    // A refill (a language switch) keeps them.
    window.Fill({});
    EXPECT_TRUE(window.FindingsLabel()->isVisible());
    // An empty list hides the label again.
    window.ShowFindings({});
    EXPECT_FALSE(window.FindingsLabel()->isVisible());
}

TEST_F(DoctorTraceWindows, TraceWindowTakesNewLinesKeepsTheLimitAndMarksBadReplies) {
    protocol::TProtocolTrace trace;
    const std::vector<uint8_t> request{0xC0, 0x05, 0x05, 0xCA};
    trace.AddRequest(request, "MainReadings");
    // A two-byte reply marked short.
    trace.AddReply(std::vector<uint8_t>{0xD0, 0x05}, "MainReadings", protocol::ETraceVerdict::Short);
    TFrmProtocolTrace window(trace);
    window.show();
    const auto& model = window.Model();
    // One row for the request and one for the reply.
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.index(0, TProtocolTraceModel::ColBytes).data().toString(), "C0 05 05 CA");
    EXPECT_EQ(model.index(1, TProtocolTraceModel::ColVerdict).data().toString(), "short");
    EXPECT_EQ(model.index(1, TProtocolTraceModel::ColCommand).data().toString(), "MainReadings");
    // The failed reply is red, the request is not.
    EXPECT_TRUE(model.index(1, 0).data(Qt::ForegroundRole).isValid());
    EXPECT_FALSE(model.index(0, 0).data(Qt::ForegroundRole).isValid());

    // Only what is new is taken; past 10,000 lines the oldest go.
    for (int i = 0; i < 10'005; ++i) trace.AddRequest(request, "MainReadings");
    window.Refresh();
    // 2 + 10,005 = 10,007 rows are cut to 10,000. The seven oldest go, both first rows among them,
    // so row 0 is now a request with no verdict.
    EXPECT_EQ(model.rowCount(), 10'000);
    EXPECT_EQ(model.index(0, TProtocolTraceModel::ColVerdict).data().toString(), "");
    // Clearing empties the window. The refresh after it takes only the one reply added since, not
    // the entries that were cleared.
    window.ClearClicked();
    EXPECT_EQ(model.rowCount(), 0);
    trace.AddReply(std::vector<uint8_t>{}, "Version", protocol::ETraceVerdict::TimeOut);
    window.Refresh();
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.index(0, TProtocolTraceModel::ColVerdict).data().toString(), "time-out");
}

TEST_F(DoctorTraceWindows, TraceIsSavedAsTextOrTheFailureIsSaid) {
    protocol::TProtocolTrace trace;
    trace.AddRequest(std::vector<uint8_t>{0xC0, 0x3E, 0x01, 0x02, 0x03, 0x04, 0x08}, "Unlock");
    trace.AddReply(std::vector<uint8_t>{0xD0, 0x00, 0x00, 0xD0}, "Unlock", protocol::ETraceVerdict::Ok);
    TFrmProtocolTrace window(trace);
    std::vector<dialogs::TDialogRequest> shown;
    dialogs::SetDialogAnswerer([&](const dialogs::TDialogRequest& r) {
        shown.push_back(r);
        return dialogs::EModalResult::Ok;
    });

    // A random folder name keeps separate runs from colliding.
    const auto folder =
        std::filesystem::temp_directory_path() / ("trace-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    const QString path = QString::fromStdString((folder / "trace.txt").string());
    // The file question is replaced, so SaveClicked gets the path with no box shown; the suggested
    // name must end in .txt.
    window.AskFileName = [&](const QString& suggested) {
        EXPECT_TRUE(suggested.endsWith(".txt"));
        return path;
    };
    window.SaveClicked();
    // A successful save shows no message.
    EXPECT_TRUE(shown.empty());
    std::stringstream text;
    text << std::ifstream(folder / "trace.txt").rdbuf();
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    // Three lines: one before the entries, then one per entry.
    ASSERT_EQ(lines.size(), 3u) << text.str();
    // The Unlock request is written as C0 3E followed by ****, with its remaining bytes not shown.
    EXPECT_NE(lines[1].find("->  Unlock  C0 3E ****"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("<-  Unlock [ok]  D0 00 00 D0"), std::string::npos) << lines[2];

    // The folder in the path does not exist, so the write fails, SaveTo returns false and one
    // error box names the path.
    const QString unwritable = QString::fromStdString((folder / "no-such-folder" / "trace.txt").string());
    EXPECT_FALSE(window.SaveTo(unwritable));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Kind, dialogs::EDialogKind::Error);
    EXPECT_TRUE(shown[0].Text.contains(unwritable)) << shown[0].Text.toStdString();
    std::filesystem::remove_all(folder);
}
