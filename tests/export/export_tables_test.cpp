// The waveform and event tables: goldens of each table's header and lines,
// and the records they refuse (an index of another kind, a time base out of
// range), through the whole job.
#include "app/export/export_tables.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/export/cell_format.h"
#include "app/export/text_export.h"
#include "app/model/configuration.h"
#include "tests/export/export_fixture.h"

namespace ks::exporting {
namespace {

using test::At;

class ExportTables : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RequireDbLibrary();
    items = test::MemoryContainer();
  }
  ExportSnapshot Job() {
    ExportSnapshot s = test::Snapshot(items.get());
    s.options = {false, false, false, false, false};
    return s;
  }
  std::string Run(ExportSnapshot s) {
    const std::string path = test::TempFolder("tables") + "/out.txt";
    std::filesystem::remove(path);
    s.path = path;
    TextExportJob job(s, ProgramWriters());
    JobControl control;
    EXPECT_EQ(job.Run(control), kJobWritten);
    return test::ReadFile(path);
  }
  std::string T(double t) { return TimeText(t, charts::LabelLocale()); }
  std::unique_ptr<ks::vector> items;
};

TEST_F(ExportTables, InrushTimesAndCurves) {
  auto* r = new InrushCurrent();
  r->timeStamp = At(9);
  r->timeBase = 2;
  r->hasMinCurve = 1;
  r->hasMaxCurve = 1;
  r->minCurve.resize(3);
  r->maxCurve.resize(2);
  for (int i = 0; i < 3; ++i) r->minCurve[static_cast<size_t>(i)] = 1.5f + i;
  for (int i = 0; i < 2; ++i) r->maxCurve[static_cast<size_t>(i)] = 10.0f + i;
  items->Append(OwnedRecord(r));
  ExportSnapshot s = Job();
  s.counts.all[code::InrushCurrent] = 1;
  s.tables.currentInrush = 0;
  EXPECT_EQ(Run(s),
            "Time\tMin\tMax\r\n"
            "\t1.5000\t10.0000\r\n"
            ".042\t2.5000\t11.0000\r\n"
            ".084\t3.5000\t\r\n");
  // A time base outside 0-5, or an index that is no inrush record: the header alone.
  r->timeBase = 6;
  EXPECT_EQ(Run(s), "Time\tMin\tMax\r\n");
  r->timeBase = 2;
  s.tables.currentInrush = 1;
  EXPECT_EQ(Run(s), "Time\tMin\tMax\r\n");
}

TEST_F(ExportTables, TransientRowsFollowTheLongestChannel) {
  auto* r = new Transitorio();
  r->timeStamp = At(9);
  r->mask = 0x05;
  r->samples[0].resize(2);
  r->samples[2].resize(1);
  r->samples[0][0] = 100;
  r->samples[0][1] = 200;
  r->samples[2][0] = -100;
  items->Append(OwnedRecord(r));
  ExportSnapshot s = Job();
  s.waveformMode = true;
  s.activePage = page::Transients;
  s.tables.currentTransient = 0;
  s.tables.transientChannels.fill(true);
  EXPECT_EQ(Run(s),
            "Time\tChannel 1\tChannel 3\r\n"
            ".0000\t2.2097\t-2.2097\r\n"
            ".0002\t4.4194\t\r\n");
  s.tables.currentTransient = 5;
  EXPECT_EQ(Run(s), "Time\r\n");
}

TEST_F(ExportTables, WaveAndRmsEventsEndEveryLine) {
  auto owned = std::make_unique<EventoVessor>();
  EventoVessor& e = *owned;
  e.timeStamp = At(9);
  e.sampleCount = 2;
  e.halfCycleCount = 1;
  e.sampleTimes[0] = At(9, 0, 0, 0);
  e.sampleTimes[1] = At(9, 0, 0, 1);
  e.waveforms[0].samples[0] = 1.25;
  e.waveforms[0].samples[1] = -1.25;
  e.halfCycleTimes[0] = At(9, 0, 1);
  e.halfCycles[0].channels[0] = {1.0f, 3.0f, 2.0f, 0};
  items->Append(OwnedRecord(owned.release()));
  ExportSnapshot s = Job();
  s.waveformMode = true;
  s.tables.currentWaveEvent = 0;
  s.tables.waveEventChannels = {true, false, false, false, false, false, false, false};
  s.tables.rmsEventChannels = {true, false, false, false, false, false, false, false};
  s.activePage = page::WaveEvent;
  EXPECT_EQ(Run(s), "Date\tTime\tL1(V)\r\n" + T(At(9)) + "\t1.2500\r\n" + T(At(9, 0, 0, 1)) + "\t-1.2500\r\n");
  s.activePage = page::RmsEvent;
  // No series ticked: the date and time alone.
  EXPECT_EQ(Run(s), "Date\tTime\r\n" + T(At(9, 0, 1)) + "\r\n");
  s.options = {true, true, true, false, false};
  EXPECT_EQ(Run(s),
            "Date\tTime\tL1(V) Min\tL1(V) Avg\tL1(V) Max\r\n" + T(At(9, 0, 1)) + "\t1.0000\t2.0000\t3.0000\r\n");
}

TEST_F(ExportTables, WaveformRowsReadEachRecordsOwnSlots) {
  auto wave = [&](double t, uint8_t mask, std::initializer_list<float> avg) {
    auto* w = new Waveform('5', 0, true, true);
    w->timeStamp = t;
    w->mask = mask;
    w->SetArrayCounts(static_cast<uint32_t>(avg.size()));
    size_t i = 0;
    for (float v : avg) w->avgValues[i++] = v;
    items->Append(OwnedRecord(w));
  };
  wave(At(9), 0x11, {1, 2});
  test::AddMedida(*items, code::RMSVoltPhN, At(9, 0, 1), 1, {5});
  wave(At(9, 0, 2), 0x10, {3});  // lacks channel 0: an empty cell
  ExportSnapshot s = Job();
  s.appMode = ks::kAppPowerWave;
  s.waveformMode = true;
  s.activePage = page::PowerWave;
  s.tables.powerWaveChannels = {true, false, false, false, true, false, false, false};
  EXPECT_EQ(Run(s), "Date\tTime\tL1N(V)\tL1(A)\r\n" + T(At(9)) + "\t1.0000\t2.0000\r\n\r\n" + T(At(9, 0, 2)) +
                        "\t\t3.0000\r\n");
}

// A waveform run of another mode than the power wave wrote the transient
// table's header alone (it has no transient) from any page but the wave and
// RMS event pages; its table is the waveform one, columns from its first record.
TEST_F(ExportTables, WaveformRunOutsideThePowerWaveWroteAHeaderAlone) {
  auto* w = new Waveform('5', 0, true, true);
  w->timeStamp = At(9);
  w->mask = 0x11;
  w->SetArrayCounts(2);
  w->avgValues[0] = 1;
  w->avgValues[1] = 2;
  items->Append(OwnedRecord(w));
  ExportSnapshot s = Job();
  s.appMode = 1;
  s.waveformMode = true;
  for (int p : {16, page::PowerWave}) {  // the Waveform page, the second one
    s.activePage = p;
    EXPECT_EQ(Run(s), "Date\tTime\tL1N(V)\tL1(A)\r\n" + T(At(9)) + "\t1.0000\t2.0000\r\n") << p;
  }
  s.activePage = page::Transients;
  EXPECT_EQ(Run(s), "Time\r\n");
}

}  // namespace
}  // namespace ks::exporting
