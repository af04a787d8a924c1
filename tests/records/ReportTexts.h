/*
 * Two lookup tables from a text key to its caption, one per language, both std::map<std::string,
 * std::string> under the TTexts alias. Every key in kEnglish is also in kTurkish, so a key found
 * in one table is found in the other. The tables are const, so callers read them with find() or
 * at(), and at() throws std::out_of_range for a key neither holds. As inline variables, each table
 * is one object shared by every translation unit that includes the header. Most field captions end
 * in a colon. The two unit texts start with a space so they can be appended straight to a number,
 * as 110 followed by " HP" gives "110 HP".
 */
#pragma once
// The printed reports' texts in English and Turkish, as proposed for the language files: the
// tests lay the card out with them (captions of other lengths than the Polish ones) and
// report_render draws it in them.

#include <map>
#include <string>

namespace reporttexts {

using TTexts = std::map<std::string, std::string>;

// clang-format off
inline const TTexts kEnglish = {
    {"strKrtFirmName", "Company name:"},         {"strKrtAddress", "Address:"},
    {"strKrtPhone", "Phone:"},                   {"strKrtEmail", "E-mail:"},
    {"strKrtTitle", "Sequential gas injection installation card"},
    {"strKrtGeneral", "General information"},    {"strKrtDate", "Installation date:"},
    {"strKrtMake", "Car make:"},                 {"strKrtModel", "Car/engine model:"},
    {"strKrtEngine", "Engine data:"},            {"strKrtYear", "Year of manufacture:"},
    {"strKrtMileage", "Mileage before installation:"}, {"strKrtVin", "VIN:"},
    {"strKrtEngineCode", "Engine code:"},        {"strKrtCapacity", "Engine capacity:"},
    {"strKrtCylinders", "Number of cylinders:"}, {"strKrtPower", "Power:"},
    {"strKrtInjTime", "Average injection time before installation, warm engine [90 °C]:"},
    {"strKrtParts", "System components:"},       {"strKrtReducer", "Reducer:"},
    {"strKrtPressure", "Nominal reducer pressure:"}, {"strKrtFilterFL", "Vapour phase filter:"},
    {"strKrtFilterFC", "Liquid phase filter:"},  {"strKrtSettings", "Gas injection system settings"},
    {"strKrtConfig", "Configuration:"},          {"strKrtSwitchGas", "Switching to gas"},
    {"strKrtTemp", "Temperature:"},              {"strKrtRpm", "Engine speed:"},
    {"strKrtInjectors", "Number of injectors:"}, {"strKrtPulses", "RPM signal source:"},
    {"strKrtInjType", "Injector type:"},         {"strKrtLevel", "Gas level sensor type:"},
    {"strKrtNozzles", "Nozzle size:"},           {"strKrtSwitchPetrol", "Switch to petrol when:"},
    {"strKrtPressBelow", "pressure lower than"}, {"strKrtFor", "for"},
    {"strKrtModelHdr", "Model:"},                {"strKrtMult", "Slope (Mult):"},
    {"strKrtOffset", "Shift (Offset):"},         {"strKrtTimes", "Times:"},
    {"strKrtEnrich", "Enrichments:"},            {"strKrtNotes", "Additional information:"},
    {"strKrtFile", "card"},                      {"strSchemaDoc", "Schema"},
    {"strSchemaFile", "schema"},                 {"strPrintPreview", "Print preview"},
    {"strPrintReport", "Print..."},              {"strExportPdf", "Export to PDF..."},
    {"strExportPdfCaption", "Export to PDF"},    {"strFilterPdf", "PDF document (*.pdf)"},
    {"strNoPrinter", "No printer was found. The report can be viewed in the preview and saved as a PDF file."},
    {"strPrintError", "The report could not be printed:"},
    {"strPdfError", "The PDF file could not be saved:"},
    {"strUnitHP", " HP"},                        {"strUnitSecShort", " s"},
};

// The Turkish table keeps the English keys in the same order, one pair per key, so the two can be
// compared line by line. Its captions differ in length from the English ones, as "Phone:" against
// "Telefon:", and use letters outside ASCII. std::string::size() counts the literal's bytes, so in
// UTF-8 "Güç:" is 6 bytes for 4 letters. The schema file text "sema" has no "Ş", while the schema
// document title "Şema" keeps it. The unit texts " BG" and " sn" keep the leading space of their
// English counterparts.
inline const TTexts kTurkish = {
    {"strKrtFirmName", "Firma adı:"},            {"strKrtAddress", "Adres:"},
    {"strKrtPhone", "Telefon:"},                 {"strKrtEmail", "E-posta:"},
    {"strKrtTitle", "Sıralı gaz enjeksiyon sistemi montaj kartı"},
    {"strKrtGeneral", "Genel bilgiler"},         {"strKrtDate", "Montaj tarihi:"},
    {"strKrtMake", "Araç markası:"},             {"strKrtModel", "Araç/motor modeli:"},
    {"strKrtEngine", "Motor bilgileri:"},        {"strKrtYear", "Üretim yılı:"},
    {"strKrtMileage", "Montaj öncesi kilometre:"}, {"strKrtVin", "Şasi numarası (VIN):"},
    {"strKrtEngineCode", "Motor kodu:"},         {"strKrtCapacity", "Motor hacmi:"},
    {"strKrtCylinders", "Silindir sayısı:"},     {"strKrtPower", "Güç:"},
    {"strKrtInjTime", "Montaj öncesi sıcak motorda [90 °C] ortalama enjeksiyon süresi:"},
    {"strKrtParts", "Sistem parçaları:"},        {"strKrtReducer", "Regülatör:"},
    {"strKrtPressure", "Regülatörün nominal basıncı:"}, {"strKrtFilterFL", "Gaz fazı filtresi:"},
    {"strKrtFilterFC", "Sıvı fazı filtresi:"},   {"strKrtSettings", "Gaz enjeksiyon sistemi ayarları"},
    {"strKrtConfig", "Yapılandırma:"},           {"strKrtSwitchGas", "Gaza geçiş"},
    {"strKrtTemp", "Sıcaklık:"},                 {"strKrtRpm", "Devir:"},
    {"strKrtInjectors", "Enjektör sayısı:"},     {"strKrtPulses", "Devir sinyali kaynağı:"},
    {"strKrtInjType", "Enjektör tipi:"},         {"strKrtLevel", "Gaz seviye sensörü tipi:"},
    {"strKrtNozzles", "Meme çapı:"},             {"strKrtSwitchPetrol", "Benzine geçiş:"},
    {"strKrtPressBelow", "basınç şu değerin altında"}, {"strKrtFor", "süre"},
    {"strKrtModelHdr", "Model:"},                {"strKrtMult", "Eğim (Mult):"},
    {"strKrtOffset", "Kaydırma (Offset):"},      {"strKrtTimes", "Süreler:"},
    {"strKrtEnrich", "Zenginleştirme:"},         {"strKrtNotes", "Ek bilgiler:"},
    {"strKrtFile", "kart"},                      {"strSchemaDoc", "Şema"},
    {"strSchemaFile", "sema"},                   {"strPrintPreview", "Baskı önizleme"},
    {"strPrintReport", "Yazdır..."},             {"strExportPdf", "PDF olarak kaydet..."},
    {"strExportPdfCaption", "PDF olarak kaydet"}, {"strFilterPdf", "PDF belgesi (*.pdf)"},
    {"strNoPrinter", "Yazıcı bulunamadı. Rapor önizlemede görüntülenebilir ve PDF dosyası olarak kaydedilebilir."},
    {"strPrintError", "Rapor yazdırılamadı:"},
    {"strPdfError", "PDF dosyası kaydedilemedi:"},
    {"strUnitHP", " BG"},                        {"strUnitSecShort", " sn"},
};
// clang-format on

}  // namespace reporttexts
