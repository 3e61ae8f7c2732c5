// The import of a downloaded measurement into a view target (a fake here),
// over result files built apart from the decoders.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "app/download/event_decoder.h"
#include "app/download/measurement_import.h"
#include "app/model/event_records.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/util_time.h"
#include "app/model/work_folder.h"
#include "tests/download/event_file_builder.h"
#include "tests/download/fake_download_ui.h"
#include "tests/download/trend_file_builder.h"
#include "tests/link/support/report_file_builder.h"

namespace dl = ks::download;
using fake::EventWord;

namespace {

// Times in the fixture and the tests are offsets from this base, so moving it shifts window, first
// pixel and events together. An event at kT0 + 60000 falls exactly on the first pixel time that
// SetUp sets.
constexpr uint64_t kT0 = 400000000000ull;

// Falls back to a relative "bin", which resolves against the working directory. The null check has
// to come first, because building a string from a null pointer is undefined.
std::string BinDir() {
  const char* bin = std::getenv("KESTRUM_BIN_DIR");
  return bin ? bin : "bin";
}

class FakeView : public dl::DownloadTarget {
 public:
  ks::Measurement& TargetMeasurement() override { return doc; }
  void SetHasWaveEvents(bool on) override { waveEvents = on; }
  void SetHasRmsEvents(bool on) override { rmsEvents = on; }
  void SetTddNeedsScaling(bool on) override { tddScaling = on; }
  void SetUnsavedData(bool on) override { unsaved = on; }
  ks::Measurement doc;
  bool waveEvents = false, rmsEvents = false, tddScaling = false;
  // An int rather than a bool, so that -1 means the setter was not called, 0 that it got false and
  // 1 that it got true.
  int unsaved = -1;
};

class Import : public ::testing::Test {
 protected:
  Import() { ks::SetKestrumDbLibraryPath(BinDir() + "/libs/libKestrumDB.so"); }
  void SetUp() override {
    ASSERT_TRUE(ks::RecreateWorkFolder());
    view = std::make_unique<FakeView>();
    dl::DownloadSession& s = rig.session;
    s.Measurements.resize(1);
    s.SelectedMeasurement = 0;
    dl::InfoMedida& e = s.Measurements[0];
    e.TopologyCode = 4;
    e.Topology = dl::TopologyFromCode(4);
    e.AppMode = 15;
    e.IntervalCode = 12;
    // Not tied to the length of the event list: tests leave it at 1 with lists of zero or two
    // events. Only the monitor store test sets 0, and its import succeeds with no list file
    // written.
    e.EventCount = 1;
    s.DeviceConfiguration.deviceType = "Quade-II";
    s.DeviceConfiguration.client = "Owner Ltd";
    s.DeviceConfiguration.notes = {"Site A", "Site B"};
    // Bare names, which the tests append to WorkFolder(). SetUp writes the trend file alone, so a
    // test must write whichever other files its import is to read.
    s.TrendFile = "MeasTrend-1.dat";
    s.EventFile = "Event-1.dat";
    s.EventListFile = "EventList-1.dat";
    s.PowerWaveFile = "PowerWave-1.dat";
    s.Report50160File = "R50160-1.dat";
    s.Report32145File = "R32145-1.dat";
    s.WindowStart = ks::InstrumentTimeToDateTime(kT0);
    s.WindowEnd = ks::InstrumentTimeToDateTime(kT0 + 3600000);
    rig.state.FirstPixelTime = ks::InstrumentTimeToDateTime(kT0 + 60000);
    rig.ui.checkBoxes[dl::CheckBox::CBEvents] = {true, true};
    // One trend sample: an RMS voltage record at the first pixel time.
    fake::TrendFile trend;
    trend.Block(1, 0, 10, 30, 20).End();
    trend.f.Write(ks::WorkFolder() + s.TrendFile);
  }
  // An empty vector still writes a list file, which is a different case from having no file at
  // all.
  void WriteEvents(const std::vector<fake::ListedEvent>& events) {
    fake::EventListFile(events).Write(ks::WorkFolder() + rig.session.EventListFile);
  }
  ks::vector& Records() { return view->doc.records; }
  // Returns the type codes in record order, so one comparison checks the number, the kinds and the
  // order of the records.
  std::vector<uint8_t> Types() {
    std::vector<uint8_t> t;
    for (int32_t i = 0; i < Records().ItemCount(); ++i) t.push_back(Records().ItemAt(i)->type);
    return t;
  }
  fake::DecoderRig rig;
  std::unique_ptr<FakeView> view;
};

TEST_F(Import, ConfigurationFromTheDeviceAndTheEntry) {
  WriteEvents({});
  ASSERT_TRUE(dl::ImportMeasurement(*view, rig.context));
  const ks::Configuration& c = view->doc.config;
  EXPECT_EQ(c.deviceType, "Quade-II");
  EXPECT_EQ(c.client, "Owner Ltd");
  EXPECT_EQ(c.notes, (std::vector<std::string>{"Site A", "Site B"}));
  // The expected value comes from the same conversion, so this checks that code 4 is carried over,
  // not what it converts to.
  EXPECT_EQ(c.Topol, dl::TopologyFromCode(4));
  EXPECT_EQ(c.appMode, 15);
  EXPECT_DOUBLE_EQ(c.recordingInterval, dl::IntervalDuration(12));
  EXPECT_EQ(view->unsaved, 1);
  // Compares addresses: the trend's target is the view's own record vector, not a separate one.
  EXPECT_EQ(rig.state.TrendTargetVector, &Records());
}

// Two list events and the trend sample share the time kT0 + 60000, and only the swell has a detail
// record. That gives four records: EventoVessor, Swell, Dip and then RMSVoltPhN.
TEST_F(Import, AnEventAtATrendRecordsTimeGoesBeforeIt) {
  const uint64_t at = kT0 + 60000;
  WriteEvents({{at, 0, 10, EventWord(ks::kEventKindSwell)}, {at, 0, 10, EventWord(ks::kEventKindDip)}});
  fake::EventDetailFile detail(1, 2, 1, 0, fake::ScalingGroups::Uniform(1.0f));
  detail.Event({at, 0, 10, EventWord(ks::kEventKindSwell)}).Waves(at, 16).End();
  detail.f.Write(ks::WorkFolder() + rig.session.EventFile);
  ASSERT_TRUE(dl::ImportMeasurement(*view, rig.context));
  // Equal time stamps keep the order made: the detail record, then the list's.
  EXPECT_EQ(Types(),
            (std::vector<uint8_t>{ks::code::EventoVessor, ks::code::Swell, ks::code::Dip, ks::code::RMSVoltPhN}));
  EXPECT_TRUE(view->waveEvents);
  EXPECT_FALSE(view->rmsEvents);
  // Only the two list entries count here; the detail record adds none.
  EXPECT_EQ(view->doc.report50160->Events.size(), 2u);
}

// EventCount stays 1 and a dip is in the list file, so its absence from the result is due to mode
// 18 and not to missing data.
TEST_F(Import, PowerWaveModeImportsNoEvents) {
  rig.session.Measurements[0].AppMode = 18;
  WriteEvents({{kT0 + 5, 0, 10, EventWord(ks::kEventKindDip)}});
  fake::PowerWaveFile wave(750, 1, fake::ScalingGroups::Uniform(1.0f));
  wave.Record(0, kT0, kT0 + 200).End();
  wave.f.Write(ks::WorkFolder() + rig.session.PowerWaveFile);
  ASSERT_TRUE(dl::ImportMeasurement(*view, rig.context));
  // A single Record call yields 750 records, the same number as was given to the builder.
  EXPECT_EQ(Records().CountOfType(ks::code::Waveform), 750);
  EXPECT_EQ(Records().CountOfType(ks::code::Dip), 0);
  EXPECT_EQ(Records().CountOfType(ks::code::RMSVoltPhN), 1);  // the trend still runs
  EXPECT_TRUE(view->doc.report50160->Events.empty());
}

TEST_F(Import, MonitorStoreWithoutEventsReadsBothReportsAndTakesTheLimits) {
  dl::InfoMedida& e = rig.session.Measurements[0];
  e.AppMode = 1;
  e.EventCount = 0;
  rig.session.LimitsBuffer.assign(ks::MonitorLimits::kBytes, 0);
  rig.session.LimitsBuffer[0] = 1;
  // A nonzero byte far into a zeroed buffer shows that the import keeps positions as well as size.
  rig.session.LimitsBuffer[531] = 0x5A;
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // import opens it.
  std::ofstream(ks::WorkFolder() + rig.session.Report50160File, std::ios::binary)
      << testlink::ReportFileBuilder(false).Build({{1, 0, {"a", "b", "c", "d"}}});
  std::ofstream(ks::WorkFolder() + rig.session.Report32145File, std::ios::binary)
      << testlink::ReportFileBuilder(true).Build({{1, 0, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}}});
  ASSERT_TRUE(dl::ImportMeasurement(*view, rig.context));
  ASSERT_TRUE(view->doc.monitorLimits);
  EXPECT_EQ(view->doc.monitorLimits->bytes[531], 0x5A);
  // The import empties the session's buffer, so a later import would need it filled again.
  EXPECT_TRUE(rig.session.LimitsBuffer.empty());
  EXPECT_EQ(ks::MonitorText(view->doc.report50160->DeviceType), "Quade-II");
  EXPECT_EQ(ks::MonitorText(view->doc.report32145->DeviceOwner), "Owner Ltd");
  EXPECT_EQ(ks::MonitorText(view->doc.report32145->SpecTexts[3]), "spec3");
  EXPECT_TRUE(view->doc.report50160->Events.empty());
  EXPECT_TRUE(view->doc.report32145->Events.empty());
}

TEST_F(Import, MonitorReportsShareTheEventEntries) {
  rig.session.Measurements[0].AppMode = 1;
  WriteEvents({{kT0, 0, 10, EventWord(ks::kEventKindDip)}, {kT0, 0, 10, EventWord(2)}});
  ASSERT_TRUE(dl::ImportMeasurement(*view, rig.context));
  ASSERT_EQ(view->doc.report32145->Events.size(), 2u);
  // Pointer equality: both reports hold the same entry object, so a change made through one is
  // seen through the other.
  EXPECT_EQ(view->doc.report32145->Events[1].get(), view->doc.report50160->Events[1].get());
  EXPECT_FALSE(view->doc.monitorLimits);  // no limits came
}

// The list is built by hand: a leading 2, one whole event, then a second that stops after its tag,
// time and one 16-bit value.
TEST_F(Import, AFileCutInsideAnEventFailsTheImport) {
  fake::ResultFile cut;
  cut.u16(2);
  fake::Event(cut, {kT0, 0, 10, EventWord(ks::kEventKindDip)});
  cut.tag(271).u64(kT0 + 1).u16(7);
  cut.Write(ks::WorkFolder() + rig.session.EventListFile);
  EXPECT_FALSE(dl::ImportMeasurement(*view, rig.context));
  // Must be an ASSERT, since back() on an empty container is undefined.
  ASSERT_FALSE(rig.ui.messages.empty());
  EXPECT_EQ(rig.ui.messages.back(), "Did not read the correct number of fields");
  // 0 and not -1: the import did call the setter, with false.
  EXPECT_EQ(view->unsaved, 0);
  // The first event was complete, yet it does not reach the view either: a failed import leaves no
  // partial records.
  EXPECT_EQ(Records().ItemCount(), 0);
}

// Covers two ways of having nothing to import: no measurement selected, then the Screens page with
// no screen checked. Both return false without a message to the user.
TEST_F(Import, NothingSelected) {
  rig.session.SelectedMeasurement = -1;
  EXPECT_FALSE(dl::ImportMeasurement(*view, rig.context));
  rig.session.ActivePage = dl::DialogPage::Screens;
  rig.session.CheckedScreens = {false, false};
  EXPECT_FALSE(dl::ImportMeasurement(*view, rig.context));
  EXPECT_TRUE(rig.ui.messages.empty());
}

TEST_F(Import, EventsWithoutATrendFileAreFreedAndNeverReachTheView) {
  // SetUp wrote this file, so it has to be removed here. The import still returns true, but the
  // listed dip does not appear in the view.
  std::remove((ks::WorkFolder() + rig.session.TrendFile).c_str());
  WriteEvents({{kT0 + 5, 0, 10, EventWord(ks::kEventKindDip)}});
  EXPECT_TRUE(dl::ImportMeasurement(*view, rig.context));
  EXPECT_EQ(Records().ItemCount(), 0);
}

}  // namespace
