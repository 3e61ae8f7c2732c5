// The text export job: header lines, event lines, the walk with its rows and
// segments (cell writers are fakes here), and its output: a temporary file
// renamed at success, the earlier file kept otherwise.
#include "app/export/text_export.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <vector>

#include "app/export/cell_format.h"
#include "app/export/columns.h"
#include "app/export/row_blocks.h"
#include "app/model/configuration.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/texts/translation.h"
#include "tests/export/export_fixture.h"
#include "tests/support/narrowed_processors.h"

namespace ks::exporting {
namespace {

using test::Add;
using test::AddMedida;
using test::At;
using test::Snapshot;

class TextExport : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RequireDbLibrary();
    records = test::MemoryContainer();
  }
  std::string Header(const ExportSnapshot& s) { return BuildHeaderLine(s).text; }
  // Runs a job into a fresh file and returns the result and the bytes.
  // With threads given, the rows are formatted on that many threads in
  // blocks of that many records, rows allowing.
  int32_t Run(const ExportSnapshot& s, const ExportWriters& writers, std::string& bytes, int threads = 0,
              int32_t blockRecords = 0) {
    const std::string path = test::TempFolder("run") + "/out.txt";
    std::filesystem::remove(path);
    ExportSnapshot job = s;
    job.path = path;
    TextExportJob run(job, writers);
    if (threads > 0) run.SetFormatting(threads, blockRecords);
    JobControl control;
    const int32_t r = run.Run(control);
    bytes = test::ReadFile(path);
    return r;
  }
  std::unique_ptr<ks::vector> records;
};

TEST_F(TextExport, HeaderGoldens) {
  struct Case {
    const char* name;
    Param param;
    int32_t topol;
    char nomFa;
    ExportOptions options;
    const char* cells;  // after "Date\tTime\t"
  };
  const ExportOptions minMax{true, false, true, false, false};
  const ExportOptions all{true, true, true, true, false};
  const Case cases[] = {
      {"delta voltage, no neutral", Param::Voltage, 4, 'E', minMax,
       "Voltage L12 Min (V)\tVoltage L12 Max (V)\tVoltage L23 Min (V)\tVoltage L23 Max (V)\tVoltage L31 Min "
       "(V)\tVoltage L31 Max (V)\r\n"},
      {"wye voltage", Param::Voltage, 0, 'E', minMax,
       "Voltage L1N Min (V)\tVoltage L1N Max (V)\tVoltage L2N Min (V)\tVoltage L2N Max (V)\tVoltage L3N Min "
       "(V)\tVoltage L3N Max (V)\tVoltage NG Min (V)\tVoltage NG Max (V)\r\n"},
      {"single line-to-line keeps the neutral", Param::Voltage, 5, 'E', minMax,
       "Voltage L12 Min (V)\tVoltage L12 Max (V)\tVoltage L23 Min (V)\tVoltage L23 Max (V)\tVoltage L31 Min "
       "(V)\tVoltage L31 Max (V)\tVoltage N Min (V)\tVoltage N Max (V)\r\n"},
      {"overdeviation never has a neutral", Param::Overdeviation, 0, 'U', minMax,
       "Overdeviation AN Min (%)\tOverdeviation AN Max (%)\tOverdeviation BN Min (%)\tOverdeviation BN Max "
       "(%)\tOverdeviation CN Min (%)\tOverdeviation CN Max (%)\r\n"},
      {"US currents", Param::Current, 0, 'U', minMax,
       "Current A Min (A)\tCurrent A Max (A)\tCurrent B Min (A)\tCurrent B Max (A)\tCurrent C Min (A)\tCurrent C "
       "Max (A)\tCurrent N Min (A)\tCurrent N Max (A)\r\n"},
      {"V tol% as it stands",
       Param::VoltTol,
       0,
       'E',
       {false, true, false, false, false},
       "V tol% L1N Avg (%)\tV tol% L2N Avg (%)\tV tol% L3N Avg (%)\tV tol% NG Avg (%)\r\n"},
      {"unbalance Azero, the status without a unit", Param::UnbalAzero, 0, 'E', all,
       "Unbalance Azero Min (A)\tUnbalance Azero Avg (A)\tUnbalance Azero Max (A)\tUnbalance Azero Status\r\n"},
      {"a power factor has no unit",
       Param::PF,
       0,
       'E',
       {false, true, false, false, false},
       "Power Factor L1N Avg\tPower Factor L2N Avg\tPower Factor L3N Avg\tPower Factor Total Avg\r\n"},
  };
  for (const Case& c : cases) {
    ExportSnapshot s = Snapshot(records.get());
    s.selection.Set(c.param);
    s.topol = c.topol;
    s.nomFa = c.nomFa;
    s.options = c.options;
    EXPECT_EQ(Header(s), std::string("Date\tTime\t") + c.cells) << c.name;
  }
}

TEST_F(TextExport, PowerHeaders) {
  ExportSnapshot s = Snapshot(records.get());
  s.options = {true, true, true, true, false};
  s.selection.Set(Param::ActPower);
  s.powerChannelFlags = {false, false, false, true};
  EXPECT_EQ(Header(s),
            "Date\tTime\tActive Power Total Min (W)\tActive Power Total Avg (W)\tActive Power Total Max (W)\t"
            "Active Power Total Status\r\n");
  s.selection.Clear();
  s.selection.Set(Param::WhForward);
  s.panels[static_cast<size_t>(Panel::Energy)] = {true, false, false, false};
  EXPECT_EQ(Header(s), "Date\tTime\tWh Forward L1N Avg (Wh)\tWh Forward L1N Status\r\n");
}

TEST_F(TextExport, ChannelValueHeadersAndCurrentNames) {
  ExportSnapshot s = Snapshot(records.get());
  s.options.status = true;
  s.selection.Set(Param::Pst);
  s.panels[static_cast<size_t>(Panel::Flicker)] = {true, false, false, false};
  EXPECT_EQ(Header(s), "Date\tTime\tPst L1N\tPst L1N Status\r\n");
  // A current group of one value per channel names currents.
  s.selection.Clear();
  s.selection.Set(Param::AmpsHarm);
  auto* spectrum = Add<Espectro>(*records, At(10));
  spectrum->spectra[4][3] = 1.0f;
  s.panels[static_cast<size_t>(Panel::NuevosArmonicos)] = {false, false, false, false, true, false, false, false};
  EXPECT_EQ(Header(s), "Date\tTime\tAmps Harmonics 3 L1 (%)\tAmps Harmonics 3 L1 Status\r\n");
}

TEST_F(TextExport, MonitorModeFrequency10sFirstAndOrders2To25) {
  auto* h = Add<VHarm>(*records, At(10), 1);
  h->harmonics[0].resize(51);
  for (size_t n = 0; n < 51; ++n) h->harmonics[0][n] = ArmMaxMedMin{{1, 0}, {2, 0.5f}, {0.5f, 0}};
  ExportSnapshot s = Snapshot(records.get());
  s.appMode = 1;
  s.options = {false, true, false, false, false};
  s.selection.Set(Param::Frequency10s);
  s.selection.Set(Param::Voltage);
  s.selection.Set(Param::VoltsHarmVessor);
  s.panels[static_cast<size_t>(Panel::VoltsAmps)] = {true, false, false, false};
  s.panels[static_cast<size_t>(Panel::NuevosArmonicos)] = {true, false, false, false};
  std::string expected = "Date\tTime\tFrequency 10s Avg (Hz)\tVoltage L1N Avg (V)";
  for (int n = 2; n <= 25; ++n) expected += "\tVolts Harmonics " + std::to_string(n) + " L1N Avg (%)";
  EXPECT_EQ(Header(s), expected + "\r\n");
  // Outside the monitor mode the frequency follows the voltage and orders run 0-50.
  s.appMode = 0;
  const std::string other = Header(s);
  EXPECT_EQ(other.find("Voltage L1N Avg (V)\t"), std::string("Date\tTime\t").size());
  EXPECT_NE(other.find("\tVolts Harmonics 0 L1N Avg (%)\t"), std::string::npos);
  EXPECT_NE(other.find("\tVolts Harmonics 50 L1N Avg (%)\r\n"), std::string::npos);
}

// A German user's text export read "Halbperiodenspannung V RMS L1N" (the
// English RMS after the German word) and "Spannungsoberschwingungen10 L1N"
// (the order run into the word). The half-cycle headers say RMS in the
// user's language, and a harmonic's order stands apart from its word, in
// either language.
TEST_F(TextExport, RegressionTheGermanHeaderKeptEnglishRmsAndRanTheOrderIntoItsWord) {
  auto* h = Add<VHarm>(*records, At(10), 1);
  h->harmonics[0].resize(51);
  for (size_t n = 0; n < 51; ++n) h->harmonics[0][n] = ArmMaxMedMin{{1, 0}, {2, 0.5f}, {0.5f, 0}};
  struct Case {
    const char* language;
    std::vector<std::string> cells;
  } cases[] = {{"en",
                {"Half Cycle Voltage V RMS L1N Avg (V)", "Half Cycle Current A RMS L1 Avg (A)",
                 "Volts Harmonics 10 L1N Avg (%)"}},
               {"de",
                {"Halbperiodenspannung Veff L1N Mittel (V)", "Halbperiodenstrom Aeff L1 Mittel (A)",
                 "Spannungsoberschwingungen 10 L1N Mittel (%)"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    setenv("KESTRUM_TAVIK_LANG", c.language, 1);
    texts::SetUpTranslation(std::string(std::getenv("KESTRUM_BIN_DIR")) + "/locale");
    ExportSnapshot s = Snapshot(records.get());
    if (std::string(c.language) == "de") s.texts.Translate(texts::Translate);
    s.options = {false, true, false, false, false};
    for (Param p : {Param::HalfCycleV, Param::HalfCycleA, Param::VoltsHarmVessor}) s.selection.Set(p);
    s.panels[static_cast<size_t>(Panel::VoltsAmps)] = {true, false, false, false, true, false, false, false};
    s.panels[static_cast<size_t>(Panel::NuevosArmonicos)] = {true, false, false, false};
    const std::string header = Header(s);
    for (const std::string& cell : c.cells)
      EXPECT_TRUE(header.find("\t" + cell + "\t") != std::string::npos ||
                  header.find("\t" + cell + "\r\n") != std::string::npos)
          << cell << "\n"
          << header;
  }
  setenv("KESTRUM_TAVIK_LANG", "en", 1);
  texts::SetUpTranslation(std::string(std::getenv("KESTRUM_BIN_DIR")) + "/locale");
}

TEST_F(TextExport, EventColumnsOfUsDeltaWiring) {
  ExportSnapshot s = Snapshot(records.get());
  s.topol = 4;
  s.nomFa = 'U';
  s.options.eventsOnly = true;
  s.panels[static_cast<size_t>(Panel::DipsSwells)] = {true, true, true, true, false, false, false, false};
  EXPECT_EQ(Header(s), "Date\tTime\tType\tDuration (s)\tChannel\tUnit\tAB\tBC\tCA\tN\r\n");
  // The currents shown on the dips and swells page add their columns.
  s.panels[static_cast<size_t>(Panel::DipsSwells)] = {true, true, true, true, true, true, true, true};
  EXPECT_EQ(
      Header(s),
      "Date\tTime\tType\tDuration (s)\tChannel\tUnit\tAB\tBC\tCA\tN\tCurrent A\tCurrent B\tCurrent C\tCurrent N\r\n");
}

TEST_F(TextExport, EnergyLossCaptionsHaveOneBlankBetweenParts) {
  AddMedida(*records, code::EnergyLossLoadEffective, At(10), 0x0F, {1, 2, 3, 4});
  ExportSnapshot s = Snapshot(records.get());
  s.options = {false, true, false, false, false};
  s.selection.Set(EnergyLossParam(0));
  s.panels[static_cast<size_t>(Panel::EnergyLosses)] = {true, false, false, true};
  EXPECT_EQ(Header(s),
            "Date\tTime\tEnergy Loss Load Effective L1N Avg (Wh)\tEnergy Loss Load Effective Total Avg (Wh)\r\n");
}

// The events-only export of the Part's cases, byte for byte.
TEST_F(TextExport, OnlyEventsGolden) {
  const double ms = 1.0 / 86400000.0;
  auto* dip = Add<Dip>(*records, At(10));
  dip->duration = (3600 + 120 + 3) * 1000 * ms;
  dip->level = 201.5f;
  dip->phase = 2;
  auto* swell = Add<Swell>(*records, At(10, 30));
  swell->duration = 40 * ms;
  swell->level = 230.0f;
  swell->eventWord = 1u | (1u << 13);
  swell->phase = 1;
  auto* cut = Add<Interrupcion>(*records, At(11));
  cut->duration = 25 * 3600000 * ms;
  auto* rvc = Add<VRT>(*records, At(12));
  rvc->level = 5.25f;
  rvc->phase = 1;
  Add<Transitorio>(*records, At(13), 0x11);
  auto* gap = Add<SinMedidas>(*records, At(14));
  gap->duration = (86400 + 2 * 3600 + 3 * 60) * 1000 * ms;
  AddMedida(*records, code::RMSVoltPhN, At(15), 0x01, {230});

  ExportSnapshot s = Snapshot(records.get());
  s.options.eventsOnly = true;
  s.panels[static_cast<size_t>(Panel::DipsSwells)] = {true, true, false, false, true, false, false, false};
  std::string bytes;
  ASSERT_EQ(Run(s, ExportWriters{}, bytes), kJobWritten);
  const std::string expected =
      "Date\tTime\tType\tDuration (s)\tChannel\tUnit\tL1N\tL2N\tL3N\tNG\tCurrent L1\r\n"
      "2024-01-02\t10:00:00.000\tDip\t3723.000\tL3N\tV\t\t\t201.500\t\t\r\n"
      "2024-01-02\t10:30:00.000\tSwell    ( detail down )\t0.040\tL2N\tV\t\t230.000\t\t\t\r\n"
      "2024-01-02\t11:00:00.000\tInterruption\t90000.000\tL1N\t\t\t\t\t\t\r\n"
      "2024-01-02\t12:00:00.000\tRapid Voltage Change\t\tL2N\tV\t\t5.250\t\t\t\r\n"
      "2024-01-02\t13:00:00.000\tTransient\t0.000\tL1N, Current L1\t\t\t\t\t\t\r\n"
      "2024-01-02\t14:00:00.000\tNo Measurements\t93780.000\tL1N\t\t\t\t\t\t\r\n";
  EXPECT_EQ(bytes, expected);
}

TEST_F(TextExport, EventRecordsWriteNothingWithoutOnlyEvents) {
  Add<Dip>(*records, At(10));
  ExportSnapshot s = Snapshot(records.get());
  s.selection.Set(Param::Voltage);
  std::string bytes;
  ASSERT_EQ(Run(s, ExportWriters{}, bytes), kJobWritten);
  EXPECT_EQ(bytes.find("Dip"), std::string::npos);
}

// A fake writer of one Medida kind: one Min cell of slot 0.
void OneCell(const Base& record, RowBuilder& row) {
  const auto& m = static_cast<const Medida&>(record);
  row.Append(SegmentOf(Param::Voltage), row.Number(m.minValues[0]));
}

// A fake writer through the standard cell group.
void Standard(const Base& record, RowBuilder& row) {
  row.StandardGroup(static_cast<const Medida&>(record), Param::Voltage, SegmentOf(Param::Voltage),
                    row.job().Flags(Panel::VoltsAmps), 0, 3, [](int, int) { return std::string("V (U)"); });
}

void PltCell(const Base& record, RowBuilder& row) {
  row.Append(SegmentOf(Param::Plt), row.Number(static_cast<const Pst&>(record).values[0]));
}

TEST_F(TextExport, ShortSegmentIsPaddedToItsHeader) {
  AddMedida(*records, code::Medida, At(10), 0x07, {230, 231, 232});
  ExportSnapshot s = Snapshot(records.get());
  s.options = {true, false, false, false, false};
  s.selection.Set(Param::Voltage);
  s.panels[static_cast<size_t>(Panel::VoltsAmps)] = {true, true, true, false};
  ExportWriters w;
  w.Register(code::Medida, OneCell);
  std::string bytes;
  ASSERT_EQ(Run(s, w, bytes), kJobWritten);
  EXPECT_EQ(bytes,
            "Date\tTime\tVoltage L1N Min (V)\tVoltage L2N Min (V)\tVoltage L3N Min (V)\r\n"
            "2024-01-02\t10:00:00.000\t229.000\t\t\r\n");
}

TEST_F(TextExport, RowsGroupRecordsOfOneTime) {
  AddMedida(*records, code::Medida, At(10), 0x01, {1});
  Add<Dip>(*records, At(10, 0, 0, 500));  // an event between: the row goes on
  AddMedida(*records, code::Medida, At(10), 0x01, {2});
  AddMedida(*records, code::Medida, At(11), 0x01, {3});
  ExportSnapshot s = Snapshot(records.get());
  s.options = {false, true, false, true, false};
  s.selection.Set(Param::Voltage);
  s.panels[static_cast<size_t>(Panel::VoltsAmps)] = {true, false, false, false};
  ExportWriters w;
  w.Register(code::Medida, Standard);
  std::string bytes;
  ASSERT_EQ(Run(s, w, bytes), kJobWritten);
  EXPECT_EQ(bytes,
            "Date\tTime\tVoltage L1N Avg (V)\tVoltage L1N Status\r\n"
            "2024-01-02\t10:00:00.000\t1.000\t(U)\t2.000\t(U)\r\n"
            "2024-01-02\t11:00:00.000\t3.000\t(U)\r\n");
}

// A waveform passed over in the power-wave mode parts a row from the record
// that gave it its time: the row ends in the next block, which, formatted
// apart from the one before, takes the time text in force at its start.
TEST_F(TextExport, BlockAfterASkippedWaveformKeepsTheTimeOfItsRow) {
  AddMedida(*records, code::Medida, At(10), 0x01, {1});
  AddMedida(*records, code::Waveform, At(10, 30), 0x01, {9});
  Add<Dip>(*records, At(10, 30));  // no cells; its row is the time of 10:00 alone
  AddMedida(*records, code::Medida, At(11), 0x01, {3});
  ExportSnapshot s = Snapshot(records.get());
  s.appMode = ks::kAppPowerWave;
  s.options = {false, true, false, true, false};
  s.selection.Set(Param::Voltage);
  s.panels[static_cast<size_t>(Panel::VoltsAmps)] = {true, false, false, false};
  ExportWriters w;
  w.Register(code::Medida, Standard);
  const std::string expected =
      "Date\tTime\tVoltage L1N Avg (V)\tVoltage L1N Status\r\n"
      "2024-01-02\t10:00:00.000\t1.000\t(U)\r\n"
      "2024-01-02\t10:00:00.000\t\t\r\n"
      "2024-01-02\t11:00:00.000\t3.000\t(U)\r\n";
  for (const auto& [threads, blockRecords] : {std::pair{1, 1}, std::pair{3, 1}, std::pair{2, 1000}}) {
    std::string bytes;
    ASSERT_EQ(Run(s, w, bytes, threads, blockRecords), kJobWritten);
    EXPECT_EQ(bytes, expected) << threads << " threads, blocks of " << blockRecords;
  }
}

TEST_F(TextExport, OnlyFlickerTickedWritesOnlyRowsWithFlickerCells) {
  OwnedRecord plt = test::NewRecord(code::Plt);
  plt->timeStamp = At(10);
  plt->mask = 0x01;
  static_cast<Pst&>(*plt).values[0] = 1.0f;
  records->Append(std::move(plt));
  AddMedida(*records, code::Medida, At(11), 0x01, {2});
  ExportSnapshot s = Snapshot(records.get());
  s.selection.Set(Param::Plt);
  s.panels[static_cast<size_t>(Panel::Flicker)] = {true, false, false, false};
  ExportWriters w;
  w.Register(code::Plt, PltCell);
  std::string bytes;
  ASSERT_EQ(Run(s, w, bytes), kJobWritten);
  EXPECT_EQ(bytes, "Date\tTime\tPlt L1N\r\n2024-01-02\t10:00:00.000\t1.000\r\n");
  // With a non-flicker box ticked as well, every time stamp gives a row.
  s.selection.Set(Param::Voltage);
  ASSERT_EQ(Run(s, w, bytes), kJobWritten);
  EXPECT_NE(bytes.find("\r\n2024-01-02\t11:00:00.000\t"), std::string::npos);
}

// The rows go straight into the block's text while their records come in
// the columns' order; any other order, a column given twice, a replaced cell
// or an older time stamp in the row gives the same row as the records in
// order would.
TEST_F(TextExport, RowsHoldTheirColumnsInWhateverOrderTheRecordsCome) {
  ExportSnapshot s = Snapshot(nullptr);
  s.options = {true, true, true, false, false};
  s.selection.Set(Param::VoltagePhN);
  s.selection.Set(Param::Frequency);
  s.panels[static_cast<size_t>(Panel::VoltsAmps)] = {true, false, false, false};
  auto volts = [](ks::vector& v, double t, float x) { AddMedida(v, code::RMSVoltPhN, t, 0x01, {x}); };
  auto hertz = [](ks::vector& v, double t, float x) {
    auto* f = Add<Frecuencia>(v, t, 0x08);
    f->minValue = x - 1;
    f->avgValue = x;
    f->maxValue = x + 1;
  };
  const std::string both = "2024-01-02\t10:00:00.000\t229.000\t230.000\t231.000\t49.000\t50.000\t51.000\r\n";
  struct Case {
    const char* name;
    std::function<void(ks::vector&)> fill;
    std::string rows;
  };
  const Case cases[] = {
      {"in the columns' order", [&](ks::vector& v) { volts(v, At(10), 230), hertz(v, At(10), 50); }, both},
      {"against it", [&](ks::vector& v) { hertz(v, At(10), 50), volts(v, At(10), 230); }, both},
      {"a column again after a later one: its cells follow its first ones",
       [&](ks::vector& v) { volts(v, At(10), 230), hertz(v, At(10), 50), volts(v, At(10), 1); },
       "2024-01-02\t10:00:00.000\t229.000\t230.000\t231.000\t.000\t1.000\t2.000\t49.000\t50.000\t51.000\r\n"},
      {"a single value again: its Min cell replaces the first",
       [&](ks::vector& v) { volts(v, At(10), 230), hertz(v, At(10), 40), hertz(v, At(10), 50); },
       "2024-01-02\t10:00:00.000\t229.000\t230.000\t231.000\t49.000\t50.000\t51.000\r\n"},
      {"only the later column: the earlier one empty", [&](ks::vector& v) { hertz(v, At(10), 50); },
       "2024-01-02\t10:00:00.000\t\t\t\t49.000\t50.000\t51.000\r\n"},
      {"an older time stamp within the row: the row takes its time",
       [&](ks::vector& v) { volts(v, At(10), 230), hertz(v, At(9), 50); },
       "2024-01-02\t09:00:00.000\t229.000\t230.000\t231.000\t49.000\t50.000\t51.000\r\n"},
  };
  for (const Case& c : cases) {
    auto items = test::MemoryContainer();
    c.fill(*items);
    hertz(*items, At(11), 60);  // the row after starts in the text again
    s.records = items.get();
    const std::string header = Header(s);
    const std::string next = "2024-01-02\t11:00:00.000\t\t\t\t59.000\t60.000\t61.000\r\n";
    for (int threads : {1, 2}) {
      std::string bytes;
      ASSERT_EQ(Run(s, ProgramWriters(), bytes, threads, 1000), kJobWritten) << c.name;
      EXPECT_EQ(bytes, header + c.rows + next) << c.name << ", " << threads << " threads";
    }
  }
}

TEST_F(TextExport, FlushOrderHasTheRowsPositions) {
  // 166 segments after the time cell; positions 2 and 25 and positions 16 and
  // 17 are one segment each for a given view.
  EXPECT_EQ(FlushOrder().size(), 166u);
  ExportSnapshot s = Snapshot(records.get());
  for (char tipo : {'5', '4'}) {
    for (int32_t mode : {1, 0}) {
      s.tipo = tipo;
      s.appMode = mode;
      int standing = 0;
      for (const FlushEntry& e : FlushOrder()) standing += ConditionHolds(e.condition, s);
      EXPECT_EQ(standing, 164);
    }
  }
}

TEST_F(TextExport, UnicodeCaptionsAreWrittenAsUtf8) {
  ExportSnapshot s = Snapshot(records.get());
  s.options = {false, true, false, false, false};
  s.selection.Set(Param::DVV);
  s.panels[static_cast<size_t>(Panel::Flicker)] = {true, false, false, false};
  s.texts.Translate([](const char* id) {
    return std::string(id) == "\xE2\x88\x86V/V" ? std::string("\xCE\x94V/V \xE2\x82\xAC \xE4\xB8\x80")
                                                : std::string(id);
  });
  std::string bytes;
  ASSERT_EQ(Run(s, ExportWriters{}, bytes), kJobWritten);
  // Every character as the caption holds it, in UTF-8; no BOM.
  EXPECT_EQ(bytes, "Date\tTime\t\xCE\x94V/V \xE2\x82\xAC \xE4\xB8\x80 L1N Avg (%)\r\n");
}

// Rows are gathered in the output's own buffer: a row with characters beyond
// ASCII goes out there as a text handed to Write does, byte for byte.
TEST_F(TextExport, RowWrittenInPlaceIsEncodedAsWrittenText) {
  struct Gather : ExportSink {
    bool Write(std::string_view b) override { return bytes.append(b), true; }
    bool Commit(std::string&) override { return true; }
    std::string bytes;
  };
  const std::string rows[] = {"\r\n1.2.2024\t.500\t", "\r\n2.2.2024 \xE2\x82\xAC\t\xCE\x94\t", "\r\n3\t"};
  Gather written, inPlace;
  ExportOutput a(written), b(inPlace);
  for (const std::string& r : rows) {
    a.Write(r);
    b.WriteIn([&](std::string& bytes) { bytes += r; });
  }
  ASSERT_TRUE(a.Finish());
  ASSERT_TRUE(b.Finish());
  EXPECT_EQ(inPlace.bytes, written.bytes);
  EXPECT_EQ(inPlace.bytes, "\r\n1.2.2024\t.500\t\r\n2.2.2024 \xE2\x82\xAC\t\xCE\x94\t\r\n3\t");
}

// While the parameter table holds the container's lock the output gathers
// and writes nothing: the bytes go to the sink only when the walk asks, so no
// reader of the container waits for the disk.
TEST_F(TextExport, OutputLeftToTheCallerWritesOnlyWhenAsked) {
  struct Count : ExportSink {
    bool Write(std::string_view b) override { return bytes.append(b), ++writes, true; }
    bool Commit(std::string&) override { return true; }
    std::string bytes;
    int writes = 0;
  };
  Count sink;
  ExportOutput out(sink);
  out.LetCallerDrain();
  const std::string row(1000, 'r');
  for (int i = 0; i < 200; ++i) out.WriteIn([&](std::string& bytes) { bytes += row; });
  out.Write(row);
  EXPECT_EQ(sink.writes, 0);
  EXPECT_TRUE(out.Full());
  out.DrainWhenFull();
  EXPECT_EQ(sink.writes, 1);
  EXPECT_FALSE(out.Full());
  out.Write("end");
  out.DrainWhenFull();
  EXPECT_EQ(sink.writes, 1);
  ASSERT_TRUE(out.Finish());
  EXPECT_EQ(sink.writes, 2);
  EXPECT_EQ(sink.bytes.size(), 201 * row.size() + 3);
}

class SlowSink : public ExportSink {
 public:
  SlowSink(std::unique_ptr<ExportSink> inner, size_t failAfter) : inner_(std::move(inner)), left_(failAfter) {}
  bool Write(std::string_view bytes) override {
    if (bytes.size() > left_) return false;
    left_ -= bytes.size();
    return inner_->Write(bytes);
  }
  bool Commit(std::string& error) override { return inner_->Commit(error); }

 private:
  std::unique_ptr<ExportSink> inner_;
  size_t left_;
};

class OutputFailures : public TextExport {
 protected:
  void SetUp() override {
    TextExport::SetUp();
    for (int i = 0; i < 20000; ++i) AddMedida(*records, code::Medida, At(0) + i / 86400.0, 0x01, {1});
    folder = test::TempFolder("failures");
    path = folder + "/export.txt";
    test::WriteFile(path, "earlier export");
    chmod(path.c_str(), 0640);
    job = Snapshot(records.get());
    job.path = path;
    job.selection.Set(Param::Voltage);
    writers.Register(code::Medida, Standard);
  }
  bool OnlyTheEarlierFileIsLeft() {
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
    return files == 1 && test::ReadFile(path) == "earlier export";
  }
  std::string folder, path;
  ExportSnapshot job;
  ExportWriters writers;
};

// On two processors the formatters ran on the job's thread alone (one
// formatter means no threads), so a two-processor machine never exported on
// threads. Each count of processors the test may run on, its own affinity
// narrowed to that many.
TEST(FormatThreads, TwoProcessorsOrMoreFormatOnThreads) {
  const std::map<int, int> formatters = {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {8, 4}};
  kstest::WithEachProcessorCount({1, 2, 3, 4, 8}, [&](int processors) {
    EXPECT_EQ(DefaultFormatThreads(), formatters.at(processors)) << processors << " processors";
  });
}

// A sink that asks the job to stop once some bytes went through.
class StoppingSink : public ExportSink {
 public:
  StoppingSink(std::unique_ptr<ExportSink> inner, size_t stopAfter, std::atomic<bool>& stop)
      : inner_(std::move(inner)), left_(stopAfter), stop_(stop) {}
  bool Write(std::string_view bytes) override {
    left_ -= std::min(left_, bytes.size());
    if (left_ == 0) stop_ = true;
    return inner_->Write(bytes);
  }
  bool Commit(std::string& error) override { return inner_->Commit(error); }

 private:
  std::unique_ptr<ExportSink> inner_;
  size_t left_;
  std::atomic<bool>& stop_;
};

// Both on the job's thread and on the formatting threads (blocks of 64
// records, so that the writer fails or the stop comes while blocks are in
// flight).
constexpr int kThreadCounts[] = {1, 3};

TEST_F(OutputFailures, WriterFailingAfterSomeBytesKeepsTheEarlierFile) {
  for (const int threads : kThreadCounts) {
    for (size_t n : {size_t{0}, size_t{10}, size_t{70000}}) {
      TextExportJob run(job, writers, [n](const std::string& p, std::string& error) -> std::unique_ptr<ExportSink> {
        auto inner = OpenTemporaryFileSink(p, error);
        if (!inner) return nullptr;
        return std::make_unique<SlowSink>(std::move(inner), n);
      });
      run.SetFormatting(threads, 64);
      JobControl control;
      EXPECT_EQ(run.Run(control), kJobFailed) << threads << " threads, " << n;
      EXPECT_EQ(run.Message(), "Can not write file. " + path);
      EXPECT_TRUE(OnlyTheEarlierFileIsLeft()) << threads << " threads, " << n;
    }
  }
}

TEST_F(OutputFailures, CancelledExportKeepsTheEarlierFile) {
  for (const int threads : kThreadCounts) {
    // Stopped before the start, and while the rows are written.
    for (size_t n : {size_t{0}, size_t{70000}}) {
      JobControl control;
      control.stop = n == 0;
      TextExportJob run(job, writers,
                        [n, &control](const std::string& p, std::string& error) -> std::unique_ptr<ExportSink> {
                          auto inner = OpenTemporaryFileSink(p, error);
                          if (!inner) return nullptr;
                          return std::make_unique<StoppingSink>(std::move(inner), n, control.stop);
                        });
      run.SetFormatting(threads, 64);
      EXPECT_EQ(run.Run(control), kJobFailed) << threads << " threads, " << n;
      EXPECT_TRUE(OnlyTheEarlierFileIsLeft()) << threads << " threads, " << n;
      EXPECT_LT(control.done, 20000) << threads << " threads, " << n;
    }
  }
}

TEST_F(OutputFailures, OpenFailureSaysCannotOpenFile) {
  job.path = folder + "/missing/export.txt";
  TextExportJob run(job, writers);
  JobControl control;
  EXPECT_EQ(run.Run(control), kJobFailed);
  EXPECT_EQ(run.Message(), "Cannot open file: " + job.path + ": No such file or directory");
  EXPECT_TRUE(OnlyTheEarlierFileIsLeft());
}

// A write that failed on the disk (full, a quota, a file size limit) said
// "Can not write file. <path>" and not why. The reason of the failed write
// follows the path.
TEST_F(OutputFailures, RegressionAFailedWriteDidNotSayWhy) {
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 1 << 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  TextExportJob run(job, writers);
  JobControl control;
  const int32_t result = run.Run(control);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(result, kJobFailed);
  EXPECT_EQ(run.Message(), "Can not write file. " + path + ": " + std::strerror(EFBIG));
  EXPECT_TRUE(OnlyTheEarlierFileIsLeft());
}

TEST_F(OutputFailures, SuccessReplacesTheFileAndKeepsItsMode) {
  TextExportJob run(job, writers);
  JobControl control;
  ASSERT_EQ(run.Run(control), kJobWritten);
  const std::string bytes = test::ReadFile(path);
  EXPECT_EQ(bytes.rfind("Date\tTime\t", 0), 0u);
  EXPECT_EQ(control.done, 20000);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

// The sink starts the disk writes every few megabytes and gives back the
// pages of those already on disk: no byte may be lost or moved by it, at any
// size of write.
TEST(TemporaryFileSink, FileWrittenPastManyGivenBackPagesHasEveryByte) {
  const std::string path = test::TempFolder("sink") + "/large.txt";
  std::filesystem::remove(path);
  std::string error;
  auto sink = OpenTemporaryFileSink(path, error);
  ASSERT_TRUE(sink) << error;
  std::string expected;
  std::string piece;
  for (size_t i = 0; expected.size() < (45u << 20); ++i) {
    piece.assign(1 + (i * 7919) % 300000, static_cast<char>('a' + i % 26));
    piece.back() = static_cast<char>('0' + i % 10);
    expected += piece;
    ASSERT_TRUE(sink->Write(piece)) << i;
  }
  ASSERT_TRUE(sink->Commit(error)) << error;
  EXPECT_TRUE(test::ReadFile(path) == expected);
}

TEST_F(TextExport, ChoiceOfOutputAsksForTheTables) {
  ExportSnapshot s = Snapshot(records.get());
  EXPECT_FALSE(WritesTables(s));
  s.counts.all[code::InrushCurrent] = 1;
  EXPECT_TRUE(WritesTables(s));
  s.counts.all[code::InrushCurrent] = 0;
  s.waveformMode = true;
  for (int p : {page::Transients, page::WaveEvent, page::RmsEvent, page::PowerWave}) {
    s.activePage = p;
    EXPECT_TRUE(WritesTables(s)) << p;
  }
  s.activePage = 2;
  EXPECT_FALSE(WritesTables(s));
  s.waveformMode = false;
  AddMedida(*records, code::Waveform, At(10), 0x01, {1});
  EXPECT_TRUE(WritesTables(s));
  s.appMode = 18;  // the power-wave mode writes the parameter table and passes over them
  EXPECT_FALSE(WritesTables(s));
}

// The library's run copy, counted.
std::atomic<int> gRunCopies{0};
db::CopyItemsFn gLibraryCopyItems = nullptr;
int32_t CountedCopyItems(int32_t handle, int32_t position, int32_t count, void* const* destinations) {
  ++gRunCopies;
  return gLibraryCopyItems(handle, position, count, destinations);
}

// The reader takes the records of a database-mode measurement from the
// library a run at a time, straight into the blocks, and from an older
// library without that export one by one: the bytes are those of the same
// records in memory. The runs cross the reader's runs and its blocks, and
// late events part the library's positions from the container's.
TEST_F(TextExport, DatabaseRecordsGiveTheBytesOfTheMemoryMode) {
  const KestrumDbApi* library = KestrumDb();
  ASSERT_NE(library, nullptr);
  ASSERT_NE(library->CopyItems, nullptr);
  gLibraryCopyItems = library->CopyItems;
  KestrumDbApi counted = *library;
  counted.CopyItems = &CountedCopyItems;
  KestrumDbApi older = *library;
  older.CopyItems = nullptr;
  auto fill = [](ks::vector& v) {
    for (int i = 0; i < 2500; ++i) {
      const double t = At(10) + i / 86400.0;
      AddMedida(v, code::Medida, t, i % 5 == 0 ? 0x01 : 0x07, {230.0f + static_cast<float>(i % 11), 231, 232.5f});
      if (i % 300 == 299) Add<Dip>(v, t - 10.5 / 86400.0);  // older than the last: placed in time order
    }
  };
  auto snapshot = [](ks::vector* v) {
    ExportSnapshot s = Snapshot(v);
    s.options = {true, true, true, true, false};
    s.selection.Set(Param::Voltage);
    s.panels[static_cast<size_t>(Panel::VoltsAmps)] = {true, true, true, false};
    return s;
  };
  ExportWriters w;
  w.Register(code::Medida, Standard);
  fill(*records);
  std::string expected;
  ASSERT_EQ(Run(snapshot(records.get()), w, expected, 1, 1 << 20), kJobWritten);
  ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 2501);
  EXPECT_TRUE(
      expected.ends_with("\r\n2024-01-02\t10:41:39.000\t231.000\t232.000\t233.000\t(U)\t230.000\t"
                         "231.000\t232.000\t(U)\t231.500\t232.500\t233.500\t(U)\r\n"));

  const struct {
    const char* what;
    const KestrumDbApi* api;
    bool runs;  // the library copies runs
  } cases[] = {{"the library", &counted, true}, {"an older library", &older, false}};
  for (const auto& c : cases) {
    ks::vector v(*c.api);
    v.SetOwnerDeviceType('5');
    fill(v);
    ASSERT_TRUE(v.IsDatabaseMode());
    for (const auto& [threads, blockRecords] : {std::pair{1, 7}, std::pair{3, 64}, std::pair{2, 250}}) {
      gRunCopies = 0;
      std::string bytes;
      ASSERT_EQ(Run(snapshot(&v), w, bytes, threads, blockRecords), kJobWritten);
      EXPECT_TRUE(bytes == expected) << c.what << ", " << threads << " threads, blocks of " << blockRecords
                                     << ": the bytes differ from the memory mode's";
      EXPECT_EQ(gRunCopies > 0, c.runs) << c.what << ", " << threads << " threads";
    }
  }
}

TEST_F(TextExport, CopyItemAtCopiesUnderTheLock) {
  AddMedida(*records, code::Medida, At(10), 0x01, {7});
  OwnedRecord copy = records->CopyItemAt(0);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->type, code::Medida);
  EXPECT_FLOAT_EQ(static_cast<const Medida&>(*copy).avgValues[0], 7.0f);
  EXPECT_FALSE(records->CopyItemAt(1));
}

}  // namespace
}  // namespace ks::exporting
