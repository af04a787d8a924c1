// Draws the port window with each of the connection doctor's findings and the protocol trace
// window offscreen into PNG files, in one language, for looking at by eye:
// doctor_render [folder] [PL|EN|TR]  (default /tmp, PL: doctor-PL-<finding>.png, trace-PL.png)

#include <QApplication>
#include <chrono>
#include <string>
#include <vector>

#include "protocol/ProtocolTrace.h"
#include "settings/LangManager.h"
#include "widgets/ProtocolTraceWindow.h"
#include "widgets/SelectComPort.h"

using platform::EDoctorFinding;
using platform::TDoctorFinding;

// Runs offscreen unless a platform is already set in the environment. The first argument sets the
// folder and the second the language, defaulting to /tmp and PL.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    app.setApplicationName("zefrocfg");
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp");
    const std::string code = argc > 2 ? argv[2] : "PL";
    // Language texts come from the folder fixed at build time through ZEFRO_LANG_DIR.
    LM().LangFolder = ZEFRO_LANG_DIR;
    LM().LoadLanguage(code);

    auto finding = [](EDoctorFinding kind, const std::string& port) {
        TDoctorFinding f;
        f.Kind = kind;
        f.Port = port;
        return f;
    };
    // The permission and busy findings carry the extra fields their text uses: the group, and the
    // processes holding or grabbing the port.
    TDoctorFinding permission = finding(EDoctorFinding::NoPermission, "/dev/ttyUSB0");
    permission.Group = "dialout";
    TDoctorFinding busy = finding(EDoctorFinding::PortBusy, "/dev/ttyUSB0");
    busy.Holders = {{2315, "ModemManager"}};
    busy.Grabbers = {{2315, "ModemManager"}, {2871, "brltty"}};
    TDoctorFinding other = finding(EDoctorFinding::OtherGeneration, "/dev/ttyUSB0");
    other.Text = "13";
    // Each shot pairs the file name's last part with the findings shown. The last shot shows two
    // findings at once.
    const std::vector<std::pair<const char*, std::vector<TDoctorFinding>>> shots = {
        {"noadapter", {finding(EDoctorFinding::NoAdapter, "")}},
        {"permission", {permission}},
        {"busy", {busy}},
        {"silent", {finding(EDoctorFinding::NoAnswer, "/dev/ttyUSB0")}},
        {"bootloader", {finding(EDoctorFinding::Bootloader, "/dev/ttyUSB0")}},
        {"othergen", {other}},
        {"scan",
         {finding(EDoctorFinding::PortMissing, "/dev/ttyUSB1"),
          finding(EDoctorFinding::NoAnswer, "/dev/ttyS0")}},
    };
    for (const auto& [name, findings] : shots) {
        // A new window is made for each shot, so no finding is left over from the shot before.
        TFrmSelectComPort ports;
        // A fixed port list, so the pictures do not depend on the machine's own ports.
        ports.ListPorts = [] { return std::vector<platform::PortInfo>{{"/dev/ttyUSB0", "FT232R USB UART"}}; };
        ports.Fill("/dev/ttyUSB0");
        ports.ShowFindings(findings);
        ports.show();
        // Processing events lets the window lay itself out before grab paints it.
        QApplication::processEvents();
        ports.grab().save(folder + "/doctor-" + QString::fromStdString(code) + "-" + name + ".png");
    }

    // One request and reply for each verdict (ok, short, checksum, bad sync and time-out), so
    // every look appears in the one picture.
    protocol::TProtocolTrace trace;
    const std::vector<uint8_t> version{0xC0, 0x01, 0x01, 0xC2};
    trace.AddRequest(version, "Version");
    trace.AddReply(std::vector<uint8_t>{0xD0, 0x01, 0x30, 0x01}, "Version", protocol::ETraceVerdict::Ok);
    trace.AddRequest(std::vector<uint8_t>{0xC0, 0x3E, 0xD2, 0x04, 0x00, 0x00, 0xD4}, "Unlock");
    trace.AddReply(std::vector<uint8_t>{0xD0, 0x3E, 0x00, 0x0E}, "Unlock", protocol::ETraceVerdict::Ok);
    trace.AddRequest(std::vector<uint8_t>{0xC0, 0x05, 0x05, 0xCA}, "MainReadings");
    trace.AddReply(std::vector<uint8_t>{0xD0, 0x05, 0x12}, "MainReadings", protocol::ETraceVerdict::Short);
    trace.AddRequest(std::vector<uint8_t>{0xC0, 0x22, 0x22, 0x04}, "Manifold");
    trace.AddReply(std::vector<uint8_t>{0xD0, 0x22, 0x77, 0x6A}, "Manifold",
                   protocol::ETraceVerdict::Checksum);
    trace.AddRequest(std::vector<uint8_t>{0xC0, 0x22, 0x22, 0x04}, "Manifold");
    trace.AddReply(std::vector<uint8_t>{0x00}, "Manifold", protocol::ETraceVerdict::BadSync);
    trace.AddRequest(version, "Version");
    // The time-out reply carries no bytes.
    trace.AddReply(std::vector<uint8_t>{}, "Version", protocol::ETraceVerdict::TimeOut);
    TFrmProtocolTrace window(trace);
    window.show();
    QApplication::processEvents();
    window.grab().save(folder + "/trace-" + QString::fromStdString(code) + ".png");
    return 0;
}
