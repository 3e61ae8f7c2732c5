// The EN 50160 and GOST 32145 reports: the pairs they fill (merged into a
// template of every key), and the shipped templates merged with a full fixture.
#include "app/reports/standards/compliance_reports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string_view>
#include <utility>

#include "app/charts/kit/label_format.h"
#include "app/model/texts/translated_text_table.h"
#include "app/reports/standards/report_parts.h"
#include "tests/reports/report_fixtures.h"

namespace ks::reports {
namespace {

namespace fs = std::filesystem;
using namespace test;

const double kStart = charts::EncodeDateTime(2012, 3, 1, 9, 5, 7, 250);

template <size_t N>
void FillResults(MonitorResult<N> (&results)[kMonitorResultLines]) {
  size_t i = 0;
  auto add = [&](uint32_t parameter, uint32_t phase) {
    MonitorResult<N>& r = results[i++];
    r.Parameter = parameter;
    r.Phase = phase;
    SetMonitorText(r.Texts[0], "95");
    SetMonitorText(r.Texts[1], std::to_string(parameter) + "." + std::to_string(phase));
    SetMonitorText(r.Texts[2], "v100");
    SetMonitorText(r.Texts[3], phase == 1 ? "0" : "1");
  };
  for (uint32_t p : {78u, 80u, 94u, 95u})
    for (uint32_t ph = 0; ph < 3; ++ph) add(p, ph);
  add(85, 0);
  add(86, 0);
  for (uint32_t h = 300; h <= 324; ++h)
    for (uint32_t ph = 0; ph < 3; ++ph) add(h, ph);
  add(197, 0);  // a parameter without keys
}

void FillDevice(MonitorDeviceTexts& d) {
  SetMonitorText(d.DeviceType, "Tavik 5");
  SetMonitorText(d.DeviceSwVersion, "V05.10");
  SetMonitorText(d.DeviceSwDate, "2012-01-01");
  SetMonitorText(d.DeviceSwSubVersion, "7");
  SetMonitorText(d.DeviceSerial, "SN1234");
  SetMonitorText(d.DeviceOwner, "Owner \xD6");
  SetMonitorText(d.DeviceSite, "Site");
  SetMonitorText(d.DeviceAddress, "Address");
  SetMonitorText(d.DeviceCreationDate, "01/03/2012");
}

struct Full {
  MONITOR_50160_REPORT b50160;
  MONITOR_32145_REPORT b32145;
  std::unique_ptr<MonitorLimits> limits = Limits({{gost_limit::kUnb95, 0.125f}, {gost_limit::kVoltBelow, 10}});
  FakeRecords records;
  ReportInputs in;

  Full() {
    FillDevice(b50160);
    FillDevice(b32145);
    b50160.Frequency = 0;
    b50160.UDin = 230.0f;
    SetMonitorText(b50160.Limits, "EN50160");
    for (int i = 0; i < 21; ++i) SetMonitorText(b50160.LimitTexts[i], "lim" + std::to_string(i));
    for (int i = 0; i < 27; ++i) SetMonitorText(b32145.LimitTexts[i], "glim" + std::to_string(i));
    for (int i = 0; i < 12; ++i) SetMonitorText(b32145.SpecTexts[i], "spec" + std::to_string(i));
    b32145.MinMeasHz = 49.5f;
    b32145.MaxMeasHz = 50.25f;
    b32145.MinMeasVolt = 210.0f;
    b32145.MaxMeasVolt = 240.5f;
    b32145.Frequency = 3;  // no such code
    FillResults(b50160.Results);
    FillResults(b32145.Results);
    const double second = 1.0 / 86400.0;
    MonitorEventList events = {
        Event(0, MET_DIP, 1, kStart, 1.5 * second, 195.5f), Event(1, MET_DIP, 1, kStart + 0.01, second),
        Event(0, MET_CHG, 0, kStart + 0.02, second),        Event(0, MET_CHG, 2, kStart + 0.03, second),
        Event(0, MET_INT, 0, kStart + 0.04, second),        Event(0, MET_SWL, 2, kStart + 0.05, second),
        Event(0, MET_PST, 0, kStart + 0.06, second),        Event(0, MET_UNB_VZERO, 0, kStart + 0.07, second),
        Event(0, MET_MAX, 0, kStart + 0.08, second),        Event(0, 20, 5, kStart + 0.09, second)};
    b50160.Events = events;
    b32145.Events = events;
    in.location = u"Main Street {1}";
    in.client = u"Client \u00C4";
    in.notes = u"a\nb";
    in.wiring = u"3 phase 4 wire";
    in.nomFa = 'E';
    in.vNom = 230.0f;
    in.fNom = 50.0f;
    in.firstTime = kStart;
    in.lastTime = kStart + 7 + (15 * 60 + 2.5) / 86400.0;
    in.today = charts::EncodeDateTime(2024, 5, 6, 13, 0, 0);
    in.block50160 = &b50160;
    in.block32145 = &b32145;
    in.limits = limits.get();
    in.voltageExists = {true, true, true};
    in.harmonicsExists = {true, true, true};
    in.records = &records;
    in.templateFolder = std::string(std::getenv("KESTRUM_BIN_DIR")) + "/templates/";
    records.Add(PerChannel<RMSVoltPhN>(0x07, {225.0f, 230.0f, 235.0f}));
  }
};

// The pairs merged into a template of every key they name: key -> value as the report shows it.
std::map<std::string, std::string> Merged(const str_map& items) {
  std::set<std::string> keys;
  for (const auto& [k, v] : items) keys.insert(k);
  std::string tmpl;
  for (const std::string& k : keys) tmpl += k + "\x01$" + k + "$\x02";
  const std::string merged = MergeRtfTemplate(items, tmpl);
  std::map<std::string, std::string> out;
  size_t pos = 0;
  while (pos < merged.size()) {
    const size_t sep = merged.find('\x01', pos), end = merged.find('\x02', sep);
    out[merged.substr(pos, sep - pos)] = merged.substr(sep + 1, end - sep - 1);
    pos = end + 1;
  }
  return out;
}

TEST(Report50160, Goldens) {
  Full f;
  auto m = Merged(Build50160Items(f.in));
  EXPECT_EQ(m["RecordingLocation"], "Main Street \\{1\\}");
  EXPECT_EQ(m["Client"], "Client \\u196?");
  EXPECT_EQ(m["Notes"], "a\\par b");
  EXPECT_EQ(m["DeviceOwner"], "Owner \\'d6");
  EXPECT_EQ(m["StartDate"], "01/03/2012 09:05:07");
  EXPECT_EQ(m["MonitorDuration"], "7d 0h 15m 2s 500ms");
  EXPECT_EQ(m["ReportGenerationDate"], "06/05/2024");  // the EN 50160 report carried no date of its own
  EXPECT_EQ(m["Frequency"], "50 Hz");
  EXPECT_EQ(m["VNom"], "230.00");
  EXPECT_EQ(m["HertzLimitPercentage"], "lim20");
  EXPECT_EQ(m["Rms-L1-Per"], "95.0");
  EXPECT_EQ(m["Rms-L2-Val"], "78.10");
  EXPECT_EQ(m["Rms-L2-Pass"], "FAIL");
  EXPECT_EQ(m["H1-L3-Pass"], "PASS");
  EXPECT_EQ(m["H25-L1-100Val"], "v100");
  EXPECT_EQ(m["Unb-Val"], "85.0");
  EXPECT_EQ(m["PFreq-Val"], "86.000");
  // A detailed dip is counted with the others; an RVC on phase 0 is counted nowhere.
  EXPECT_EQ(m["NoOfDips"], "2");
  EXPECT_EQ(m["NoOfRVC_L1"], "0");
  EXPECT_EQ(m["NoOfRVC_L2"], "1");
  EXPECT_EQ(m["NoOfRVC_L3"], "0");
  for (const char* k : {"NoOfIntr", "NoOfSwell", "NoOfPst", "NoOfUnbVz", "NoOfMax"}) EXPECT_EQ(m[k], "1") << k;
  const std::string& list = m["EventList"];
  EXPECT_EQ(
      list.find(EventListRowDefinition() + "\n\\pard\\intbl\\fs18 01/03/2012 09:05:07.250\\cell L2(V)\\cell DIP\\cell "
                                           "195.50 V\\cell 00:00:01.500\\cell\\row\n"),
      0u);
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 20);           // two lines a row
  EXPECT_NE(list.find("\\cell DIP\\cell 0.00 V"), std::string::npos);  // the detailed dip
  // Type 20 on channel 5 has no name and no label.
  EXPECT_NE(list.find("\\cell -\\cell -\\cell "), std::string::npos);
}

TEST(Report50160, NoEventsAndUnknownCodes) {
  Full f;
  f.b50160.Events.clear();
  f.b50160.Frequency = 7;
  auto m = Merged(Build50160Items(f.in));
  EXPECT_EQ(m["EventList"], "\\pard\\fs18 No events\\par\n");
  for (const char* k : {"NoOfDips", "NoOfIntr", "NoOfSwell", "NoOfRVC_L1", "NoOfRVC_L2", "NoOfRVC_L3", "NoOfPst",
                        "NoOfUnbVz", "NoOfMax"})
    EXPECT_EQ(m[k], "0") << k;
  EXPECT_EQ(m["Frequency"], "-");
  MONITOR_50160_REPORT empty;
  f.in.block50160 = &empty;
  m = Merged(Build50160Items(f.in));
  EXPECT_EQ(m["DeviceType"], "-");
  EXPECT_EQ(m.count("Rms-L1-Per"), 0u);  // no result lines, no result keys
}

// The instrument lists its events by kind, not by time; the report listed
// them so (14:52, 05:02, 09:36, ...).
TEST(Report50160, RegressionTheEventListWasOutOfTimeOrder) {
  Full f;
  const double second = 1.0 / 86400.0;
  f.b50160.Events = {Event(0, MET_DIP, 1, kStart + 0.4, second, 1), Event(0, MET_SWL, 0, kStart + 0.1, second, 2),
                     Event(0, MET_INT, 2, kStart + 0.3, second, 3), Event(1, MET_DIP, 1, kStart + 0.1, second, 4),
                     Event(0, MET_PLT, 2, kStart + 0.2, second, 5)};
  const std::string list = Merged(Build50160Items(f.in))["EventList"];
  // Levels 2 and 4 start together: the instrument's order between them.
  std::vector<size_t> at;
  for (const char* level : {"\\cell 2.00", "\\cell 4.00", "\\cell 5.00", "\\cell 3.00", "\\cell 1.00"}) {
    at.push_back(list.find(level));
    ASSERT_NE(at.back(), std::string::npos) << level;
  }
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << list;
  // The counters do not depend on the order.
  const auto m = Merged(Build50160Items(f.in));
  EXPECT_EQ(m.at("NoOfDips"), "2");
  EXPECT_EQ(m.at("NoOfSwell"), "1");
}

// The event list wrote the instrument's codes (DIP, SWL, INT) where the
// catalogue has the user's words; a type the catalogue has no word of keeps
// its code.
TEST(Report50160, RegressionEventTypesStayedEnglishCodes) {
  texts::MainTextTable().Translate([](const char* id) -> std::string {
    const std::string_view s(id);
    if (s == "DIP") return "EINBRUCH";
    if (s == "TRANSIENT") return "TRANSIENTE";
    return id;
  });
  const ReportCaptions german = ReportCaptions::FromTextTable();
  texts::MainTextTable().Reset();
  EXPECT_EQ(german.eventTypes[MET_DIP], u"EINBRUCH");
  EXPECT_EQ(german.eventTypes[MET_TRA], u"TRANSIENTE");
  EXPECT_EQ(german.eventTypes[MET_SWL], u"SWL");
  EXPECT_EQ(german.eventTypes[MET_UNB_VZERO], u"UNB_VZERO");  // the table's "Unbalance Vzero" untranslated
  EXPECT_EQ(ReportCaptions::FromTextTable().eventTypes, ReportCaptions::DefaultEventTypes());

  Full f;
  f.in.captions = german;
  f.b50160.Events = {Event(0, MET_DIP, 1, kStart, 0.0), Event(0, MET_SWL, 1, kStart + 0.1, 0.0)};
  const std::string list = Merged(Build50160Items(f.in))["EventList"];
  EXPECT_NE(list.find("\\cell EINBRUCH\\cell "), std::string::npos) << list;
  EXPECT_NE(list.find("\\cell SWL\\cell "), std::string::npos) << list;
  EXPECT_EQ(list.find("DIP"), std::string::npos) << list;
}

shown::Locale CommaLocale() {
  shown::Locale l;
  l.DecimalSeparator = ',';
  l.ThousandSeparator = '.';
  l.DateSeparator = '.';
  return l;
}

// "Beginn 01.03.2026 00:10:00" stood above "Ende 02.03.2026": the end of a
// measurement at midnight lost its time, so start and end read in two forms.
TEST(Report50160, RegressionTheMeasurementEndAtMidnightLostItsTime) {
  Full f;
  f.in.firstTime = charts::EncodeDateTime(2026, 3, 1, 0, 10, 0);
  f.in.lastTime = charts::EncodeDateTime(2026, 3, 2);
  f.in.locale = CommaLocale();
  auto en = Merged(Build50160Items(f.in));
  EXPECT_EQ(en["StartDate"], "01.03.2026 00:10:00");
  EXPECT_EQ(en["EndDate"], "02.03.2026 00:00:00");
  Gost32145Results r;
  ComputeGost32145(f.in, r);
  auto gost = Merged(Build32145Items(f.in, kStandardGost32145, r));
  EXPECT_EQ(gost["StartDateTime"], "01.03.2026 00:10:00");
  EXPECT_EQ(gost["EndDateTime"], "02.03.2026 00:00:00");
  EXPECT_EQ(gost["EndDate"], "02.03.2026");  // the period's dates stay dates
}

// The limit table's third column read "95.0", "95" and "10" side by side: the
// instrument writes a share of time with or without its decimal, and the dips'
// and swells' third text is a number of events. Every share has one decimal in
// the user's form; a number of events stays whole; a text that is no number
// stays as the instrument wrote it.
TEST(Report50160, RegressionTheLimitTableWroteSharesOfTimeInTwoForms) {
  struct Case {
    const char* key;
    const char* instrument;
    const char* shown;
  };
  const Case cases[] = {{"RmsLimitPercentage", " 95.0 ", "95,0"}, {"ThdLimitPercentage", "95", "95,0"},
                        {"HertzLimitPercentage", "100", "100,0"}, {"PltLimitPercentage", "99.5", "99,5"},
                        {"DipLimitPercentage", "10", "10"},       {"SwellLimitPercentage", "4", "4"},
                        {"RmsLimitGt", " 207.0 ", "207,00"},      {"UnbalanceLimitPercentage", "n/a", "n/a"}};
  Full f;
  f.in.locale = CommaLocale();
  for (size_t i = 0; i < kLimitKeys.size(); ++i)
    for (const Case& c : cases)
      if (kLimitKeys[i] == std::string_view(c.key)) {
        SetMonitorText(f.b50160.LimitTexts[i], c.instrument);
        SetMonitorText(f.b32145.LimitTexts[i < 9 ? i : i < 18 ? i + 3 : i + 6], c.instrument);
      }
  auto en = Merged(Build50160Items(f.in));
  Gost32145Results r;
  ComputeGost32145(f.in, r);
  auto gost = Merged(Build32145Items(f.in, kStandardGost32145, r));
  for (const Case& c : cases) {
    EXPECT_EQ(en[c.key], c.shown) << c.key;
    EXPECT_EQ(gost[c.key], c.shown) << c.key;
  }
}

// The EN 50160 report left out what the same download's GOST 32145 report
// tells: the instrument's creation date and year, and the lowest and highest
// frequency and voltage measured. Its own block's creation date first, the
// GOST 32145 block's where its own is empty (a measurement file keeps the
// date with that block only), "-" where the inputs have none.
TEST(Report50160, RegressionTheReportLackedTheCreationDateAndTheMeasuredExtremes) {
  Full f;
  SetMonitorText(f.b50160.DeviceCreationDate, "05/06/2019");
  auto m = Merged(Build50160Items(f.in));
  EXPECT_EQ(m["DeviceCreationDate"], "05/06/2019");
  EXPECT_EQ(m["DevManYear"], "2019");
  EXPECT_EQ(m["min_meas_Hz"], "49.500");
  EXPECT_EQ(m["max_meas_Hz"], "50.250");
  EXPECT_EQ(m["min_meas_volt"], "210.00");
  EXPECT_EQ(m["max_meas_volt"], "240.50");
  SetMonitorText(f.b50160.DeviceCreationDate, "");
  m = Merged(Build50160Items(f.in));
  EXPECT_EQ(m["DeviceCreationDate"], "01/03/2012");
  EXPECT_EQ(m["DevManYear"], "2012");
  f.in.block32145 = nullptr;
  m = Merged(Build50160Items(f.in));
  for (const char* key : {"DeviceCreationDate", "DevManYear", "min_meas_Hz", "max_meas_volt"})
    EXPECT_EQ(m[key], "-") << key;
}

// "Nennfrequenz 50Hz" stood above "Nennspannung 230 V": the nominal
// frequency's unit followed its number without the blank the others have.
TEST(Report50160, RegressionTheNominalFrequencyHadNoBlankBeforeItsUnit) {
  const std::pair<uint32_t, const char*> cases[] = {{0, "50 Hz"}, {1, "60 Hz"}, {2, "400 Hz"}, {3, "-"}};
  for (const auto& [code, text] : cases) EXPECT_EQ(FrequencyText(code), text) << code;
}

// The event counts had no row for the Plt events and the harmonic event the
// report's own list shows (and counted detailed events nowhere). Every event
// of the list is counted with its type, one row per type.
TEST(Report50160, RegressionTheEventCountsLeftOutTypesTheirListShows) {
  Full f;
  f.b50160.Events.clear();
  const double second = 1.0 / 86400.0;
  for (uint32_t type = 0; type < kMonitorEventTypes; ++type)
    for (uint32_t main : {0u, 1u}) f.b50160.Events.push_back(Event(main, type, 1, kStart + type * 0.01, second));
  f.b50160.Events.push_back(Event(1, MET_PLT, 2, kStart + 0.5, 0.0));
  const auto m = Merged(Build50160Items(f.in));
  const std::map<std::string, const char*> counts = {
      {"NoOfRms", "2"},  {"NoOfHarm", "2"},  {"NoOfThd", "2"},    {"NoOfPlt", "3"},    {"NoOfDips", "2"},
      {"NoOfIntr", "2"}, {"NoOfSwell", "2"}, {"NoOfRVC_L1", "2"}, {"NoOfRVC_L2", "0"}, {"NoOfRVC_L3", "0"},
      {"NoOfHz", "2"},   {"NoOfUnb", "2"},   {"NoOfSig1", "2"},   {"NoOfSig2", "2"},   {"NoOfFull", "2"},
      {"NoOfTra", "2"},  {"NoOfISwl", "2"},  {"NoOfPst", "2"},    {"NoOfUnbVz", "2"},  {"NoOfMax", "2"}};
  size_t counted = 0;
  for (const auto& [key, count] : counts) {
    EXPECT_EQ(m.at(key), count) << key;
    counted += static_cast<size_t>(std::stoi(m.at(key)));
  }
  EXPECT_EQ(counted, f.b50160.Events.size());
  // Each counter has its row in every shipped template.
  for (const char* file : {"Template-50160-default.rtf", "Template-50160-de.rtf", "Template-50160-ru.rtf",
                           "Template-32145-default.rtf", "Template-32145-de.rtf"}) {
    const std::string tmpl = [&] {
      std::ifstream in(f.in.templateFolder + file, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    for (const auto& [key, count] : counts) EXPECT_NE(tmpl.find("$" + key + "$"), std::string::npos) << file << key;
  }
}

// The GOST 32145 report named the phases A, B, C where the EN 50160 report
// of the same measurement said L1, L2, L3: both tables name them as the
// measurement's channels do.
TEST(Report32145, RegressionThePhasesWereNamedABCWhereTheMeasurementSaysL1) {
  Full f;
  Gost32145Results r;
  ComputeGost32145(f.in, r);
  for (const auto& [naming, names] : {std::pair<char, std::array<const char*, 3>>{'E', {"L1", "L2", "L3"}},
                                      std::pair<char, std::array<const char*, 3>>{'U', {"A", "B", "C"}}}) {
    f.in.nomFa = naming;
    const auto gost = Merged(Build32145Items(f.in, kStandardGost32145, r));
    const auto en = Merged(Build50160Items(f.in));
    for (int p = 0; p < 3; ++p) {
      const std::string key = "Phase" + std::to_string(p + 1);
      EXPECT_EQ(gost.at(key), names[static_cast<size_t>(p)]) << naming << key;
      EXPECT_EQ(en.at(key), names[static_cast<size_t>(p)]) << naming << key;
    }
  }
  // No template names a phase by a letter of its own.
  for (const char* file : {"Template-32145-default.rtf", "Template-32145-de.rtf"}) {
    std::ifstream in(f.in.templateFolder + file, std::ios::binary);
    const std::string tmpl((std::istreambuf_iterator<char>(in)), {});
    for (const char* fixed : {"\\intbl A\\cell", "\\cell A\\cell", "\\cell B\\cell", "\\cell C\\cell"})
      EXPECT_EQ(tmpl.find(fixed), std::string::npos) << file << " " << fixed;
  }
}

// "Größte, Hz" stood beside "Grenzwert, %" in the frequency table: the
// limits block holds the frequency limits in percent of the nominal
// frequency, the deviations are in hertz. The limits are written in hertz.
TEST(Report32145, RegressionTheFrequencyLimitsWereInPercentBesideDeviationsInHertz) {
  Full f;
  auto limits = Limits({{gost_limit::kFreqBelow95, 1},
                        {gost_limit::kFreqAbove95, 1},
                        {gost_limit::kFreqBelow100, 6},
                        {gost_limit::kFreqAbove100, 4}});
  f.in.limits = limits.get();
  f.in.locale = CommaLocale();
  f.records.Add(Single<Frecuencia10s>(49.98f));
  Gost32145Results r;
  ComputeGost32145(f.in, r);
  const auto m = Merged(Build32145Items(f.in, kStandardGost32145, r));
  EXPECT_EQ(m.at("FREQ_NEG_95_TOL"), "0,500");
  EXPECT_EQ(m.at("FREQ_POS_95_TOL"), "0,500");
  EXPECT_EQ(m.at("FREQ_NEG_100_TOL"), "3,000");
  EXPECT_EQ(m.at("FREQ_POS_100_TOL"), "2,000");
  EXPECT_EQ(m.at("Freq_Neg_95_Val"), "0,020");
  EXPECT_EQ(m.at("FREQ_NEG_95_TOT"), "0,00");
}

TEST(Report32145, Goldens) {
  Full f;
  Gost32145Results r;
  ComputeGost32145(f.in, r);
  auto m = Merged(Build32145Items(f.in, kStandardGost32145, r));
  EXPECT_EQ(m["DevManYear"], "2012");
  EXPECT_EQ(m["DeviceCreationDate"], "01/03/2012");
  EXPECT_EQ(m["md_dd"], "7");
  EXPECT_EQ(m["md_ss"], "2");
  EXPECT_EQ(m["md_ms"], "500");
  EXPECT_EQ(m["StartDate"], "01/03/2012");
  EXPECT_EQ(m["StartDateTime"], "01/03/2012 09:05:07");
  EXPECT_EQ(m["ReportGenerationDate"], "06/05/2024");
  EXPECT_EQ(m["min_meas_Hz"], "49.500");
  EXPECT_EQ(m["max_meas_volt"], "240.50");
  EXPECT_EQ(m["Frequency"], "-");
  EXPECT_EQ(m["PltLimitGt"], "glim6");
  EXPECT_EQ(m["DipLimitGt"], "glim12");  // the PST texts 9-11 have no key
  EXPECT_EQ(m["HertzLimitGt"], "glim24");
  EXPECT_EQ(m["Unb_Perc_Tol"], "0.13");  // a percentage the program gives: two decimals
  EXPECT_EQ(m["LIM_NEG_VOLT_DEV_A_PER"], "10.00");
  EXPECT_EQ(m["spec_freq_tol"], "spec11");
  EXPECT_EQ(m["Dip_Pass"], "PASS.");   // the normal dip lasts 1.5 s
  EXPECT_EQ(m["VRms_Pass"], "FAIL.");  // 235 V is above the band (no upper deviation allowed)
  EXPECT_EQ(m["VOLT_DEV_B_TIME_OUT_PERS"], "0.00");
  EXPECT_EQ(m["Unb_Perc_Tot"], "-");     // no unbalance records: 0 / 0
  EXPECT_EQ(m.count("Rms-L1-Per"), 0u);  // standard 3 writes no result-line key
  EXPECT_NE(m["EventList"].find(":07.250\\cell L2(V)\\cell DIP"), std::string::npos);

  m = Merged(Build32145Items(f.in, kStandardGR54149, Gost32145Results{}));
  EXPECT_EQ(m.count("VRms_Pass"), 0u);  // standard 2 writes no GOST key
  EXPECT_EQ(m.count("H2A95"), 0u);
  EXPECT_EQ(m["Rms-L1-Per"], "95.0");
  EXPECT_EQ(m["md_hh"], "0");
}

// A quantity the measurement has no sample of was not judged: its result
// reads "-", never "PASS.". The fixture holds only RMS voltage records.
TEST(Report32145, ResultWithoutSamplesReadsADashNotPass) {
  Full f;
  Gost32145Results r;
  ComputeGost32145(f.in, r);
  auto m = Merged(Build32145Items(f.in, kStandardGost32145, r));
  for (const char* key : {"Thd_Pass", "Harm_Pass", "Unb_Pass", "Unb_Zer_Pass", "Freq_Pass"}) {
    EXPECT_EQ(m[key], "-") << key;
  }
  EXPECT_EQ(m["VRms_Pass"], "FAIL.");
  // Once a quantity has samples within its limits (0 here) it passes.
  f.records.Add(PerChannel<THD_GF>(0x07, {0.0f, 0.0f, 0.0f}, '5', 0, true, false));
  ComputeGost32145(f.in, r);
  m = Merged(Build32145Items(f.in, kStandardGost32145, r));
  EXPECT_EQ(m["Thd_Pass"], "PASS.");
  EXPECT_EQ(m["Harm_Pass"], "-");
}

// A measurement file keeps no limits block: every limit, share of time and
// verdict reads "-"; the 95 % and largest values of the samples stand.
TEST(Report32145, WithoutLimitsEveryLimitBasedTextIsADash) {
  Full f;
  f.in.limits = nullptr;
  f.b32145.Events = {Event(0, MET_DIP, 1, kStart, 2.0 / 1440.0)};
  Gost32145Results r;
  ComputeGost32145(f.in, r);
  const str_map items = Build32145Items(f.in, kStandardGost32145, r);
  auto m = Merged(items);
  EXPECT_EQ(m["Dip_Pass"], "-");  // a dip of two minutes, judged against no limit
  EXPECT_EQ(m["spec_thd_act"], "spec2");
  // 225 V, 230 V and 235 V: the largest deviations of all samples, in % of 230 V.
  EXPECT_EQ(m["NEG_VOLT_DEV_A_PER"], "2.17");
  EXPECT_EQ(m["POS_VOLT_DEV_C_PER"], "2.17");
  EXPECT_EQ(m["NEG_VOLT_DEV_B_PER"], "0.00");
  for (const auto& [k, v] : items) {
    const bool largest = k.starts_with("NEG_VOLT_DEV") || k.starts_with("POS_VOLT_DEV");
    const bool gost = k.find("_Pass") != std::string::npos || k.starts_with("LIM_") || k.starts_with("VOLT_DEV") ||
                      k.starts_with("THD_") ||
                      (k.starts_with("H") && k != "HertzLimitGt" && k.find("Limit") == std::string::npos) ||
                      k.starts_with("Unb_") || k.starts_with("Freq_") || k.starts_with("FREQ_");
    if (gost && !largest) {
      EXPECT_EQ(v, "-") << k;  // no THD, harmonic, unbalance or frequency record: no largest value either
    }
  }
}

// The harmonics in the THD: the monitor block's count, else the one the
// measurement's setup gives (a THD of no harmonic is none), else "-"; in
// both reports alike.
TEST(Report32145, HarmonicsInTheThdComeFromTheSetupWhereTheMonitorCountsNone) {
  struct Case {
    uint32_t block, setup;
    const char* shown;
  } cases[] = {{40, 0, "40"}, {50, 40, "50"}, {0, 40, "40"}, {0, 50, "50"}, {0, 0, "-"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.block) + " / " + std::to_string(c.setup));
    Full f;
    f.b50160.MonitorNrOfHarmonicForThd = f.b32145.MonitorNrOfHarmonicForThd = c.block;
    f.in.thdHarmonics = c.setup;
    Gost32145Results r;
    ComputeGost32145(f.in, r);
    EXPECT_EQ(Merged(Build50160Items(f.in))["MonitorNrOfHarmonicForThd"], c.shown);
    EXPECT_EQ(Merged(Build32145Items(f.in, kStandardGost32145, r))["MonitorNrOfHarmonicForThd"], c.shown);
  }
}

TEST(Report32145, TemplateOfEachStandard) {
  Full f;
  f.in.templateFolder = "/t/";
  EXPECT_EQ(Template32145For(f.in, kStandardGR54149), "/t/Template-50160-ru.rtf");
  EXPECT_EQ(Template32145For(f.in, kStandardGost32145), "/t/Template-32145-default.rtf");
  EXPECT_EQ(Template32145For(f.in, 9), "/t/Template-50160-default.rtf");
}

// The keys of every "$key$" (key of [A-Za-z0-9_-]) in a text.
std::set<std::string> Placeholders(const std::string& text) {
  auto keyChar = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-'; };
  std::set<std::string> out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '$') continue;
    size_t j = i + 1;
    while (j < text.size() && keyChar(text[j])) ++j;
    if (j < text.size() && text[j] == '$' && j > i + 1) {
      out.insert(text.substr(i + 1, j - i - 1));
      i = j;
    }
  }
  return out;
}

// Braces outside escapes never close more than they opened and end balanced.
bool GroupsBalanced(const std::string& rtf) {
  int depth = 0;
  for (size_t i = 0; i < rtf.size(); ++i) {
    if (rtf[i] == '\\') {
      ++i;
    } else if (rtf[i] == '{') {
      ++depth;
    } else if (rtf[i] == '}' && --depth < 0) {
      return false;
    }
  }
  return depth == 0;
}

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string RunUnrtf(const fs::path& file) {
  std::string out;
  const std::string cmd = "unrtf --text '" + file.string() + "' 2>/dev/null";
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

TEST(ShippedTemplates, HoldEveryKeyOfTheirWriterAndMergeIntoWholeRtf) {
  Full f;
  Gost32145Results r;
  ComputeGost32145(f.in, r);
  struct Case {
    const char* file;
    str_map items;
  } cases[] = {{"Template-50160-default.rtf", Build50160Items(f.in)},
               {"Template-50160-ru.rtf", Build32145Items(f.in, kStandardGR54149, r)},
               {"Template-32145-default.rtf", Build32145Items(f.in, kStandardGost32145, r)},
               {"Template-50160-de.rtf", Build50160Items(f.in)},
               {"Template-32145-de.rtf", Build32145Items(f.in, kStandardGost32145, r)}};
  const bool haveUnrtf = std::system("command -v unrtf >/dev/null 2>&1") == 0;
  const fs::path out = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "merged";
  fs::create_directories(out);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string tmpl = ReadAll(f.in.templateFolder + c.file);
    ASSERT_FALSE(tmpl.empty());
    EXPECT_EQ(tmpl.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u);
    std::set<std::string> keys;
    for (const auto& [k, v] : c.items) keys.insert(k);
    EXPECT_EQ(Placeholders(tmpl), keys);
    const ReportStatus s = WriteRtfReport(c.items, f.in.templateFolder + c.file, (out / c.file).string());
    ASSERT_TRUE(s) << s.reason;
    const std::string merged = ReadAll(out / c.file);
    EXPECT_TRUE(Placeholders(merged).empty());
    EXPECT_TRUE(GroupsBalanced(merged));
    if (!haveUnrtf) continue;
    const std::string text = RunUnrtf(out / c.file);
    for (const char* shown : {"Main Street {1}", "SN1234", "01/03/2012 09:05:07.250", "L2(V)", "195.50 V", "UNB_VZERO"})
      EXPECT_NE(text.find(shown), std::string::npos) << shown;
    EXPECT_EQ(text.find('$'), std::string::npos);
  }
}

TEST(ShippedTemplates, CreateWritesTheChosenTemplate) {
  Full f;
  const fs::path out = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "created";
  fs::create_directories(out);
  EXPECT_TRUE(Create50160Report(f.in, (out / "a.rtf").string()));
  EXPECT_NE(ReadAll(out / "a.rtf").find("7d 0h 15m 2s 500ms"), std::string::npos);
  EXPECT_TRUE(Create32145Report(f.in, (out / "b.rtf").string(), kStandardGost32145));
  EXPECT_NE(ReadAll(out / "b.rtf").find("FAIL."), std::string::npos);
  // A German user's reports: the German templates, filled as the English ones.
  f.in.language = "de_DE";
  EXPECT_TRUE(Create50160Report(f.in, (out / "de-a.rtf").string()));
  EXPECT_NE(ReadAll(out / "de-a.rtf").find("Messort"), std::string::npos);
  EXPECT_NE(ReadAll(out / "de-a.rtf").find("7d 0h 15m 2s 500ms"), std::string::npos);
  EXPECT_TRUE(Create32145Report(f.in, (out / "de-b.rtf").string(), kStandardGost32145));
  EXPECT_NE(ReadAll(out / "de-b.rtf").find("Frequenzabweichung"), std::string::npos);
  EXPECT_NE(ReadAll(out / "de-b.rtf").find("FAIL."), std::string::npos);
  f.in.templateFolder = (out / "none").string() + "/";
  const ReportStatus s = Create32145Report(f.in, (out / "c.rtf").string(), kStandardGR54149);
  EXPECT_FALSE(s);
  EXPECT_FALSE(fs::exists(out / "c.rtf"));
}

}  // namespace
}  // namespace ks::reports
