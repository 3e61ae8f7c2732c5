// The Summary page's texts: golden grids for a measurement opened from a file
// and a downloaded one, with the locale pinned, and a table per format.
#include "app/view/summary_tables.h"

#include <gtest/gtest.h>

#include "app/charts/kit/label_format.h"
#include "tests/support/german_locale.h"

namespace ks::view {
namespace {

using namespace ks::charts;

// Builds the Summary page's tables from a hand-filled Configuration, a table of record counts and
// a SummaryInputs that points to both, then compares the rows as text. Two large tests pin whole
// grids, one for a measurement read from a file and one for a download. The smaller ones pin
// single formats, codes outside their tables and the effect of the locale. The expected texts
// depend on the installed label locale, so the fixture sets it before each test.
constexpr double kMs = 1.0 / 86400000.0;
// Times are counted in days, so 10 * kMinute is 10/1440 of a day and is shown as "0h 10m 0s
// 0msec".
constexpr double kMinute = 1.0 / 1440.0;

// The label locale is shared by the whole process. It is saved before each test and put back
// afterwards, also when an assertion ends the test early, so a test may install a comma locale
// without disturbing the next one.
class SummaryTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = CurrentLabelLocale();
    LabelLocale pinned;  // dd/mm/yyyy hh:nn:ss, '.' decimals
    InstallLabelLocale(pinned);
  }
  void TearDown() override { InstallLabelLocale(saved_); }

  // Joins caption and value with a bar, so that one comparison covers the order, the captions and
  // the values. "Phase:|" is a caption with an empty value, and "| " is a spacer row whose value
  // is one blank.
  static std::vector<std::string> Lines(const SummaryGrid& g) {
    std::vector<std::string> out;
    for (const auto& r : g.rows) out.push_back(r[0] + "|" + r[1]);
    return out;
  }
  LabelLocale saved_;
};

TEST_F(SummaryTablesTest, GoldenGridsOfAFileOpenedMeasurement) {
  Configuration c;
  c.readFromFile = 1;
  c.KSVer = 5300;
  c.deviceType = "Tavik 5";
  c.ns = "12345";
  c.fw = "V05.01";
  c.Topol = 2;
  c.appMode = kAppMonitor;
  c.recordingInterval = 10 * kMinute;
  c.VNom = 230.0f;
  c.CNom = 5.0f;
  c.FNom = 50.0f;
  c.fileStartTime = 46000.0;
  // The end lies 2 days, 3:04:05 and 120 ms after the start, which has to appear both as the end
  // date 11/12/2025 03:04:05 and as the duration 2d 3h 4m 5s 120msec.
  c.fileEndTime = 46000.0 + 2.0 + (3 * 3600 + 4 * 60 + 5) / 86400.0 + 120 * kMs;
  c.ne = 12;
  // With a detailed count the events row shows both figures; the download below has -1 here and
  // shows the single number 12.
  c.nde = 5;
  c.eventsDownloaded = 1;
  c.np = 3;
  c.pm = 1;
  c.cm = 1;
  c.Armon = 1;
  c.mt = 0;
  c.pd = 1;
  // Both inputs hold 10 in their first field, but the neutral clamp shows it as 10 mV/A while the
  // phase clamp's range reads N/A.
  c.phaseInputs = {10.0f, 1, 0, 10, {1, 1}, {1, 1}};
  c.neutralInputs = {10.0f, 100, 1, 3, {200, 5}, {400, 100}};
  c.curr = u"EUR";
  // A tariff is a start in minutes after midnight and a price. 420 is 07:00, 1440 wraps to 00:00,
  // and 1500 and -5 give N/A for the start while their prices are still shown.
  c.tariffs[0] = {420.0f, 0.1234f};
  c.tariffs[1] = {1440.0f, 1.0f};
  c.tariffs[2] = {1500.0f, 2.0f};
  c.tariffs[3] = {-5.0f, 3.0f};
  RecordCountTable n;
  n[CountRMSVoltPhN] = 7;
  n[CountFrecuencia10s] = 4;
  n[CountPActiva] = 2;
  n[CountWin] = 3;
  n[CountLossLoadActive] = 9;  // below the motor firmware: the old loss rows count
  n[CountLossActive] = 6;
  n[CountDip] = 2;
  n[CountSwell] = 1;
  SummaryInputs in;
  // The inputs keep pointers, so the configuration and the counts must outlive each call to
  // BuildSummaryTables.
  in.config = &c;
  in.counts = &n;
  in.itemCount = 10;
  // Half a day past 46000 is noon on 09/12/2025; the .25 of the last time is 06:00 on the
  // following day.
  in.firstTime = 46000.5 + 120 * kMs;
  in.lastTime = 46001.25;
  in.screens = 3;
  in.profiles = 4;
  in.waveEvents = 5;
  // The events table shows these as 25 waveforms, 300 records to each.
  in.waveformRecords = 7500;
  in.installedLibraryVersion = "9.9.9.9";  // not shown for a file
  const SummaryTables t = BuildSummaryTables(in);

  EXPECT_EQ(Lines(t.instrument),
            (std::vector<std::string>{"Model Number|Tavik 5", "Serial Number|12345", "Firmware Revision|V05.01"}));
  EXPECT_EQ(t.software.rows[0][1], "5.3");
  EXPECT_EQ(t.software.rows[3][1], "1.2.0.12");
  EXPECT_EQ(t.software.rows[1][1], "");
  // The rows are compared as exact text, so the blanks after "Monitor" count.
  EXPECT_EQ(Lines(t.measurement), (std::vector<std::string>{
                                      "Measurement topology|Single phase with neutral mode",
                                      "Application mode|Monitor   ",
                                      "First recording|09/12/2025 12:00:00 120msec",
                                      "Last recording|10/12/2025 06:00:00 0msec",
                                      "Recording interval|0h 10m 0s 0msec",
                                      "Nominal Voltage|230 V",
                                      "Nominal Current|5 A",
                                      "Nominal Frequency|50 Hz",
                                      "| ",
                                      "File start time|09/12/2025 00:00:00 0msec",
                                      "File end time|11/12/2025 03:04:05 120msec",
                                      "Duration|2d 3h 4m 5s 120msec",
                                      "Number of events|Normal: 12   Detailed: 5",
                                      "Events downloaded|Yes",
                                      "Number of screens|3",
                                      "Screens downloaded|No",
                                      "| ",
                                      "Power measurement method|Classic",
                                      "Cable type|Copper",
                                      "Harmonic scale|%RMS",
                                      "THD mode|THD 40",
                                      "CosPhi / DPF mode|DPF",
                                  }));
  // Power recordings adds two counters, 2 of CountPActiva and 3 of CountWin. Counters left unset
  // appear as 0.
  EXPECT_EQ(
      Lines(t.recording),
      (std::vector<std::string>{"RMS recordings|7", "DC recordings|0", "Frequency recordings|4",
                                "Unbalance recordings|0", "Harmonic recordings|0", "Power harmonic recordings|0",
                                "Power recordings|5", "Power unbalance recordings|0", "Energy recordings|0",
                                "Energy losses recordings|6", "Flicker recordings|0", "Mains signaling recordings|0"}));
  EXPECT_EQ(Lines(t.events), (std::vector<std::string>{"Dips|2", "Swells|1", "Transients|0", "Interruptions|0",
                                                       "Voltage profiles|4", "Rapid voltage changes|0", "Screens|3",
                                                       "Waveforms|25", "Intervals without measurements|0",
                                                       "Inrush current graphics|0", "Wave events|5", "RMS events|5"}));
  // Stops the test if the table is not shown, since comparing its rows would then say nothing
  // useful.
  ASSERT_TRUE(t.scalingShown);
  EXPECT_EQ(
      Lines(t.scaling),
      (std::vector<std::string>{"Phase:|", "  Current Clamp type|ZM-1 mini", "  Clamp range|N/A", "  Nominal range|1 A",
                                "  Sensitivity|x1", "  Current ratio|1:1", "  Voltage ratio|1:1", "Neutral:|",
                                "  Current Clamp type|ZC-100", "  Clamp range|10 mV/A", "  Nominal range|100 A",
                                "  Sensitivity|x10 AC only", "  Current ratio|200:5", "  Voltage ratio|400:100"}));
  ASSERT_TRUE(t.tarifShown);
  EXPECT_EQ(Lines(t.tarif),
            (std::vector<std::string>{"Rate 1:|", "  Start time|07:00", "  Tariff|0.1234 EUR", "Rate 2:|",
                                      "  Start time|00:00", "  Tariff|1.0000 EUR", "Rate 3:|", "  Start time|N/A",
                                      "  Tariff|2.0000 EUR", "Rate 4:|", "  Start time|N/A", "  Tariff|3.0000 EUR"}));
  EXPECT_FALSE(t.motorShown);  // not mode 20
  EXPECT_EQ(t.measurement.captionWidth, 160);
  EXPECT_EQ(t.recording.captionWidth, 220);
  EXPECT_EQ(t.events.captionWidth, 230);
  EXPECT_EQ(t.scaling.valueWidth, 140);
}

// The counterpart of the file test: nearly every field is missing, out of range or a placeholder,
// to pin which rows fall back to N/A and which stay empty.
TEST_F(SummaryTablesTest, GoldenGridsOfADownloadedMeasurement) {
  Configuration c;
  c.readFromFile = 0;
  c.KSVer = 5100;  // before the scaling and tariff blocks
  // The model, serial number and firmware rows all come out as N/A although the texts set here are
  // not empty: blanks before the serial number and the literal "(null)" do not count as usable
  // values.
  c.Tipo = '?';
  c.deviceType = "Tavik";
  c.ns = "          abc";
  c.fw = "(null)";
  // A topology without a name leaves the value empty, unlike the power method and the cable type,
  // which show N/A for an unknown code.
  c.Topol = 12;
  c.appMode = kAppMotorAnalyzer;
  c.firmwareNumber = 4056120;
  c.recordingInterval = 1.0 / 86400.0;
  // Negative nominal values and a frequency of zero mean that nothing is known, and the three rows
  // read N/A.
  c.VNom = -1.0f;
  c.CNom = -1.0f;
  c.FNom = 0.0f;
  c.ne = 12;
  c.nde = -1;
  c.pm = 7;
  c.cm = 5;
  c.Armon = 1;  // no file start: N/A
  // The value is in watts despite the field's name: 45000 is shown as 45.0 kW. The horsepower
  // figure below is shown as it stands.
  c.motorRatings.ratedPowerKW = 45000.0f;
  c.motorRatings.ratedPowerHP = 60.3f;
  c.motorRatings.ratedSpeed = 1480.0f;
  c.motorRatings.ratedVoltage = 400.0f;
  c.motorRatings.ratedCurrent = 82.5f;
  // A code and not a number of hertz: 1 is shown as 60 Hz.
  c.motorRatings.ratedFrequency = 1.0f;
  c.motorRatings.ratedCosPhi = 0.86f;
  c.motorRatings.ratedServiceFactor = 1.15f;
  c.motorRatings.designType = 9.0f;  // outside the memo
  RecordCountTable n;
  n[CountLossLoadActive] = 9;  // from the motor firmware on the load-side rows count
  n[CountLossActive] = 6;
  SummaryInputs in;
  in.config = &c;
  in.counts = &n;
  in.itemCount = 3;
  // A first time of zero leaves its row empty, while the last time is still formatted.
  in.firstTime = 0.0;
  in.lastTime = 46000.75;
  in.waveformRecords = 7500;
  in.installedLibraryVersion = "1.2.0.12";
  const SummaryTables t = BuildSummaryTables(in);

  EXPECT_EQ(Lines(t.instrument),
            (std::vector<std::string>{"Model Number|N/A", "Serial Number|N/A", "Firmware Revision|N/A"}));
  EXPECT_EQ(t.software.rows[0][1], "5.1");
  EXPECT_EQ(t.software.rows[3][1], "1.2.0.12");
  const std::vector<std::string> m = Lines(t.measurement);
  const std::vector<std::string> expected{
      "Measurement topology|",
      "Application mode|Motor Analyzer",
      "First recording|",
      "Last recording|09/12/2025 18:00:00 0msec",
      "Recording interval|0h 0m 1s 0msec",
      "Nominal Voltage|N/A",
      "Nominal Current|N/A",
      "Nominal Frequency|N/A",
      "| ",
      "File start time|N/A",
      "File end time|N/A",
      "Duration|N/A",
      "Number of events|12",
      "Events downloaded|No",
      "Number of screens|0",
      "Screens downloaded|No",
      "| ",
      "Power measurement method|N/A",
      "Cable type|N/A",
      "Harmonic scale|N/A",
      "THD mode|N/A",
      "CosPhi / DPF mode|N/A",
  };
  EXPECT_EQ(m, expected);
  // Row 9 is the energy losses: the load-side count 9 is taken here, where the file test with its
  // older firmware shows 6.
  EXPECT_EQ(t.recording.rows[9][1], "9");
  // Row 7 is the waveforms, again 7500 records at 300 each.
  EXPECT_EQ(t.events.rows[7][1], "25");
  // Build 5100 has neither block, so both tables are hidden whatever the configuration holds.
  EXPECT_FALSE(t.scalingShown);
  EXPECT_FALSE(t.tarifShown);
  ASSERT_TRUE(t.motorShown);
  // The horsepower line has an empty caption because it continues the rated power above it.
  EXPECT_EQ(Lines(t.motor),
            (std::vector<std::string>{"Rated power|45.0 kW", "|60.3 hp", "Rated speed|1480 rpm", "Rated Voltage|400 V",
                                      "Rated Current|82.5 A", "Rated Frequency|60 Hz", "Rated cosPhi|0.86",
                                      "Rated service factor|1.15", "Motor design type|N/A"}));

  // A downloaded measurement without the library shows N/A; the power-wave
  // mode counts its waveform records as one waveform.
  in.installedLibraryVersion.clear();
  // The inputs still point to this configuration, so the new mode takes effect at the next build
  // without filling them again. It also hides the motor table, although the firmware is unchanged.
  c.appMode = kAppPowerWave;
  const SummaryTables w = BuildSummaryTables(in);
  EXPECT_EQ(w.software.rows[3][1], "N/A");
  EXPECT_EQ(w.events.rows[7][1], "1");
  EXPECT_FALSE(w.motorShown);
}

// Separates a measurement that holds nothing but device information and screens from one with real
// recordings. Rows 2 to 4 are the first recording, the last recording and the interval.
TEST_F(SummaryTablesTest, NoRecordingsWhenOnlyTheDeviceInformationAndScreens) {
  Configuration c;
  RecordCountTable n;
  SummaryInputs in;
  in.config = &c;
  in.counts = &n;
  in.itemCount = 1;
  in.onlyDeviceInfoItem = true;
  in.screens = 2;
  in.firstTime = in.lastTime = 46000.0;
  SummaryTables t = BuildSummaryTables(in);
  EXPECT_EQ(t.measurement.rows[2][1], "N/A");
  EXPECT_EQ(t.measurement.rows[3][1], "N/A");
  EXPECT_EQ(t.measurement.rows[4][1], "N/A");
  in.screens = 0;  // the device information alone is a recording
  t = BuildSummaryTables(in);
  EXPECT_EQ(t.measurement.rows[2][1], "09/12/2025 00:00:00 0msec");
  // With no items at all the rows return to N/A, even though onlyDeviceInfoItem is still set and
  // there are no screens.
  in.itemCount = 0;
  t = BuildSummaryTables(in);
  EXPECT_EQ(t.measurement.rows[4][1], "N/A");
}

TEST_F(SummaryTablesTest, MotorPowerUnits) {
  // The unit changes above a limit and not at it: 1000 stays "1000.0 W" and 1000000 stays "1000.0
  // kW". Far beyond the megawatt range, at 2e9, the text falls back to plain watts.
  const std::pair<double, const char*> cases[] = {
      {800.0, "800.0 W"},      {45000.0, "45.0 kW"}, {1000000.0, "1000.0 kW"}, {2500000.0, "2.5 MW"},
      {2e9, "2000000000.0 W"}, {0.0, "0.0 W"},       {1000.0, "1000.0 W"},
  };
  for (const auto& [w, text] : cases) EXPECT_EQ(MotorPowerText(w), text) << w;
}

TEST_F(SummaryTablesTest, TariffStartTimes) {
  // Fractions of a minute are dropped, so 420.5 is 07:00. The hour wraps at 24, which makes 1499,
  // or 24:59, read 00:59; from 1500 on, and below zero, there is no valid start.
  const std::pair<float, const char*> cases[] = {
      {0.0f, "00:00"},    {420.5f, "07:00"}, {1439.0f, "23:59"}, {1440.0f, "00:00"},
      {1499.0f, "00:59"}, {1500.0f, "N/A"},  {-1.0f, "N/A"},     {-60.0f, "N/A"},
  };
  for (const auto& [minutes, text] : cases) EXPECT_EQ(TariffStartText(minutes), text) << minutes;
}

TEST_F(SummaryTablesTest, GeneralFloatWithFifteenDigitsAndTheLocaleSeparator) {
  // 0.1f widened to double is not 0.1, and fifteen significant digits make the difference visible.
  // Large values switch to an exponent without a plus sign, and whole numbers carry no separator.
  const std::pair<double, const char*> cases[] = {
      {230.0, "230"}, {230.5, "230.5"}, {static_cast<double>(0.1f), "0.100000001490116"}, {1e20, "1E20"}, {0.0, "0"},
  };
  for (const auto& [v, text] : cases) EXPECT_EQ(FloatToStrText(v), text) << v;
  LabelLocale comma;
  // Only the separator differs from the pinned locale, so the date below keeps its slashes while
  // the fractions take a comma.
  comma.DecimalSeparator = ',';
  InstallLabelLocale(comma);
  EXPECT_EQ(FloatToStrText(230.5), "230,5");
  EXPECT_EQ(SummaryDateTimeText(46000.5 + 7 * kMs), "09/12/2025 12:00:00 7msec");
  EXPECT_EQ(FormatFloatPicture("0.0000", 0.5), "0,5000");
}

// "Letzte Aufzeichnung 08.03.26 0ms": the short date and long time of the
// class library's "c" left the time of midnight out.
TEST_F(SummaryTablesTest, AMidnightTimeStampKeepsItsTime) {
  EXPECT_EQ(SummaryDateTimeText(46000.0), "09/12/2025 00:00:00 0msec");
  EXPECT_EQ(SummaryDateTimeText(46000.0 + 80 * kMs), "09/12/2025 00:00:00 80msec");
}

// Every picture the page formats with, in the pinned locale and with a comma
// as decimal separator.
TEST_F(SummaryTablesTest, PictureFormatsOfThePage) {
  // One row holds the expected text for each of the two separators, so both passes of the loop
  // below run the same values.
  struct Case {
    const char* format;
    double value;
    const char* dot;
    const char* comma;
  };
  // 1:02:03 and 40 ms. The pictures stop at seconds, so the milliseconds must vanish without
  // rounding the 3 up.
  const double interval = (1 * 3600 + 2 * 60 + 3) / 86400.0 + 40 * kMs;
  // "#" drops a digit that is not needed and the separator with it, giving "10" for 10.0, while
  // "0" keeps its place, giving "37.0". Surplus digits are rounded: 1479.6 becomes 1480.
  const Case numbers[] = {
      {"#.##", 10.0, "10", "10"},    {"#.##", 2.345, "2.35", "2,35"}, {"0.0000", 0.1234, "0.1234", "0,1234"},
      {"0.0", 37.0, "37.0", "37,0"}, {"0", 1479.6, "1480", "1480"},   {"0.00", 0.86f, "0.86", "0,86"},
  };
  // Quoted letters are copied as they stand and "nn" means minutes. In the third row the two whole
  // days leave no number behind, just the quoted d, so a count of days has to come from elsewhere.
  // "c" omits the time at midnight, which is why SummaryDateTimeText has a test of its own.
  const Case times[] = {
      {"hh:nn", 7.5 / 24.0, "07:30", "07:30"},
      {"h'h' n'm' s's' ", interval, "1h 2m 3s ", "1h 2m 3s "},
      {"'d' h'h' n'm' s's' ", 2.0 + interval, "d 1h 2m 3s ", "d 1h 2m 3s "},
      {"c", 46000.5, "09/12/2025 12:00:00", "09/12/2025 12:00:00"},
      {"c", 46000.0, "09/12/2025", "09/12/2025"},
  };
  for (bool comma : {false, true}) {
    // A fresh locale for each pass, so the comma does not carry over into the pass with the point.
    LabelLocale l;
    if (comma) l.DecimalSeparator = ',';
    InstallLabelLocale(l);
    for (const Case& c : numbers)
      EXPECT_EQ(FormatFloatPicture(c.format, c.value), comma ? c.comma : c.dot) << c.format << " " << c.value;
    for (const Case& c : times)
      EXPECT_EQ(FormatDateTimePicture(c.format, c.value), comma ? c.comma : c.dot) << c.format;
  }
}

// Codes may come from a file or a device and lie outside the name tables, so each lookup has to
// cope with a value it does not know.
TEST_F(SummaryTablesTest, CodesOutsideTheirMemosShowNotAvailableAndAModeItsNumber) {
  Configuration c;
  c.appMode = 42;
  c.cm = 3;
  c.phaseInputs.clampType = 25;
  c.phaseInputs.sensitivity = 2;
  // Exactly the first firmware with motor data, so the motor table can be built once the mode is
  // changed below.
  c.firmwareNumber = kMotorFirmware;
  RecordCountTable n;
  SummaryInputs in;
  in.config = &c;
  in.counts = &n;
  SummaryTables t = BuildSummaryTables(in);
  // A mode the table does not name is shown by its number, as the download
  // dialog shows it: the measurement has a mode, only its name is unknown.
  EXPECT_EQ(t.measurement.rows[1][1], "42");
  // Row 18 is the cable type; code 3 has no name.
  EXPECT_EQ(t.measurement.rows[18][1], "N/A");
  EXPECT_EQ(t.scaling.rows[1][1], "N/A");  // clamp type
  EXPECT_EQ(t.scaling.rows[4][1], "N/A");  // sensitivity
  c.appMode = kAppMotorAnalyzer;
  // One value below the table, the first one past its end, and one too large for any integer type.
  // The range has to be checked while the value is still a float, because converting 1e30 to an
  // integer is undefined in C++.
  for (float design : {-1.0f, 8.0f, 1e30f}) {
    c.motorRatings.designType = design;
    t = BuildSummaryTables(in);
    EXPECT_EQ(t.motor.rows[8][1], "N/A") << design;
  }
  // The fraction is cut off and not rounded: 7.9 selects entry 7, the last one, where rounding
  // would give 8 and N/A.
  c.motorRatings.designType = 7.9f;
  EXPECT_EQ(BuildSummaryTables(in).motor.rows[8][1], "Other");
}

// Under a German C runtime the page's pictures took their digits from
// snprintf and looked for a point: "Rated cosPhi ,86", "Tarif ,0000 EUR".
// A German user reads the decimal comma and the dates of his locale.
TEST_F(SummaryTablesTest, GermanUsersSummaryReadCommaLessFractions) {
  // Set up after the fixture has pinned its default locale, and the German forms expected below
  // take its place. TearDown restores the saved label locale.
  ks::test::GermanLocale german;
  KS_REQUIRE_GERMAN_LOCALE(german);
  Configuration c;
  c.readFromFile = 1;
  // A build recent enough for the scaling and tariff tables, both of which are read below.
  c.KSVer = 5300;
  c.appMode = kAppMotorAnalyzer;
  c.firmwareNumber = kMotorFirmware;
  c.recordingInterval = 10 * kMinute;
  c.VNom = 230.5f;
  c.fileStartTime = 46000.0;
  c.fileEndTime = 46000.5 + 120 * kMs;
  c.phaseInputs = {10.0f, 1, 0, 10, {1, 1}, {1, 1}};
  c.neutralInputs = {2.5f, 100, 1, 3, {200, 5}, {400, 100}};
  c.curr = u"EUR";
  c.tariffs[0] = {420.0f, 0.1234f};
  c.tariffs[1] = {1440.0f, 1.0f};
  c.motorRatings.ratedPowerKW = 45000.0f;
  c.motorRatings.ratedPowerHP = 60.3f;
  c.motorRatings.ratedCurrent = 82.5f;
  c.motorRatings.ratedCosPhi = 0.86f;
  c.motorRatings.ratedServiceFactor = 1.15f;
  RecordCountTable n;
  n[CountLossLoadActive] = 9;  // the tariffs are shown with the energy losses
  n[CountLossActive] = 6;
  SummaryInputs in;
  in.config = &c;
  in.counts = &n;
  in.itemCount = 3;
  in.firstTime = 46000.5 + 120 * kMs;
  in.lastTime = 46001.25;
  const SummaryTables t = BuildSummaryTables(in);
  const std::vector<std::string> m = Lines(t.measurement);
  // The German short date has points and a two-digit year; the time and the msec suffix stay the
  // same.
  EXPECT_EQ(m[2], "First recording|09.12.25 12:00:00 120msec");
  EXPECT_EQ(m[5], "Nominal Voltage|230,5 V");
  EXPECT_EQ(m[10], "File end time|09.12.25 12:00:00 120msec");
  // Row 9 is the neutral clamp's range. In the tariff table, rows 2 and 5 are the prices of rates
  // 1 and 2.
  EXPECT_EQ(t.scaling.rows[9][1], "2,5 mV/A");
  EXPECT_EQ(t.tarif.rows[2][1], "0,1234 EUR");
  EXPECT_EQ(t.tarif.rows[5][1], "1,0000 EUR");
  EXPECT_EQ(Lines(t.motor)[0], "Rated power|45,0 kW");
  EXPECT_EQ(Lines(t.motor)[1], "|60,3 hp");
  EXPECT_EQ(Lines(t.motor)[4], "Rated Current|82,5 A");
  EXPECT_EQ(Lines(t.motor)[6], "Rated cosPhi|0,86");
  EXPECT_EQ(Lines(t.motor)[7], "Rated service factor|1,15");
}

// Just 0 and 1 have names; the values on either side of them, -1 and 2, pin both ends of the
// range.
TEST_F(SummaryTablesTest, CableTypes) {
  EXPECT_EQ(ConductorMaterialName(0), "Aluminium");
  EXPECT_EQ(ConductorMaterialName(1), "Copper");
  EXPECT_EQ(ConductorMaterialName(2), "N/A");
  EXPECT_EQ(ConductorMaterialName(-1), "N/A");
  EXPECT_EQ(ConductorMaterialName(3), "N/A");
}

}  // namespace
}  // namespace ks::view
