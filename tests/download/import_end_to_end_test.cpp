// The download chain end to end: store-maker stores (loggers with every event
// kind at 50, 60 and 400 Hz, a monitor store, a power-wave store, screens)
// queried through the real instrument library in the dialog's order, from a
// card folder and through the simulator's serial mirror, imported into a
// view window and loaded. The records by type code are the store's; saved as
// a measurement file and reopened they are the same records. Pictures of the
// views go to the build folder (download_events_*.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>

#include "app/download/event_decoder.h"
#include "app/download/instrument_library.h"
#include "app/download/measurement_import.h"
#include "app/download/overview_decoder.h"
#include "app/download/screen_import.h"
#include "app/download/setup_decoder.h"
#include "app/download/store_list_decoder.h"
#include "app/file/measurement_file.h"
#include "app/model/event_records.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/records.h"
#include "app/model/util_time.h"
#include "app/model/work_folder.h"
#include "app/platform/cp1252.h"
#include "app/view/tven.h"
#include "tests/download/fake_download_ui.h"
#include "tools/simulator/sim_process.h"
#include "tools/store_maker/store_maker.h"

namespace dl = ks::download;
namespace zt = ks::zelvotavik;
namespace ts = tavik::store;

namespace {

std::string BinDir() {
  const char* bin = std::getenv("KESTRUM_BIN_DIR");
  return bin ? bin : "bin";
}

class QuietDialogs : public ks::file::FileDialogs {
 public:
  Answer Ask(const std::string&, const std::string&) override { return Answer::No; }
  void Notice(const std::string& text) override { notices.push_back(text); }
  std::vector<std::string> notices;
};

using Counts = std::map<uint8_t, int32_t>;

Counts CountByType(const ks::vector& records) {
  Counts n;
  for (int32_t i = 0; i < records.ItemCount(); ++i) ++n[records.ItemAt(i)->type];
  return n;
}

// The record the import makes of an event of the store, by its kind.
uint8_t RecordCodeOfKind(uint8_t kind) {
  switch (kind) {
    case ks::kEventKindDip: return ks::code::Dip;
    case ks::kEventKindSwell: return ks::code::Swell;
    case ks::kEventKindInterruption: return ks::code::Interrupcion;
    case ks::kEventKindRapidVoltageChange: return ks::code::VRT;
    case ks::kEventKindTransient: return ks::code::Transitorio;
    default: return 0;
  }
}

class ImportEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "download_import_end_to_end_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) app_ = new QApplication(argc, argv);
  }

  void SetUp() override {
    ASSERT_TRUE(ks::RecreateWorkFolder());
    ks::view::TVen::LoadingWaitMs = 0;
    ks::SetKestrumDbLibraryPath(BinDir() + "/libs/libKestrumDB.so");
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath(BinDir() + "/libs/libZelvo_Tavik.so");
    card_ = (std::filesystem::path(ks::PrivateTempFolder()) / "eventcard").string();
    std::filesystem::remove_all(card_);
    ts::MakeCard(card_, made_);
    for (auto box : {dl::CheckBox::CBEvents, dl::CheckBox::CBDetailedEvents, dl::CheckBox::CBAllScreens})
      rig.ui.checkBoxes[box] = {true, true};
  }
  void TearDown() override {
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath("");
    std::filesystem::remove_all(card_);
  }

  // In card mode, the store folder of a kind opened afresh and listed, as
  // the dialog does when it shows that page.
  void OpenCardFolder(dl::StoreKind kind) {
    if (!cardMode_) return;
    ASSERT_EQ(zt::CancelDLL(), 0);
    ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
    ASSERT_EQ(zt::OpenFolder(card_ + (kind == dl::kStoreScreens ? "/ZELVO/SCREENS/" : "/ZELVO/DATA/")), 0);
    List(kind);
  }

  void List(dl::StoreKind kind) {
    const char* stems[] = {"StoreListScreen", "", "StoreListTask", "StoreListData"};
    const std::string name = dl::NewResultFileName(stems[kind], "dat");
    (kind == dl::kStoreScreens ? rig.session.StoreListScreenFile : rig.session.StoreListDataFile) = name;
    uint32_t found = 0;
    ASSERT_EQ(zt::QueryStoreList(kind, 0, 0, &found, ks::WorkFolder(), name), 0);
    dl::QueryStoreList(kind, rig.context);
  }

  void ListAll() {
    if (cardMode_) {
      OpenCardFolder(dl::kStoreScreens);
      OpenCardFolder(dl::kStoreData);
    } else {
      List(dl::kStoreScreens);
      List(dl::kStoreData);
    }
    ASSERT_EQ(rig.session.Screens.size(), made_.screens.size());
    ASSERT_EQ(rig.session.Measurements.size(), made_.stores.size());
  }

  size_t IndexOf(uint32_t storeId) const {
    for (size_t i = 0; i < rig.session.Measurements.size(); ++i)
      if (rig.session.Measurements[i].StoreId == static_cast<int16_t>(storeId)) return i;
    ADD_FAILURE() << "store " << storeId << " not listed";
    return 0;
  }

  // Selecting the store (device information, pixel information, overview,
  // event list), then the download chain: trend, power wave or events,
  // setup, for a monitor store limits and both reports, all screens; then
  // the import into a new view, which is loaded.
  std::unique_ptr<ks::view::TVen> Download(const ts::DataStore& store) {
    dl::DownloadSession& s = rig.session;
    OpenCardFolder(dl::kStoreData);
    s.SelectedMeasurement = static_cast<int32_t>(IndexOf(store.id));
    dl::InfoMedida& e = *s.Selected();
    const int32_t id = e.StoreId;
    s.DeviceConfiguration = ks::Configuration();
    s.DeviceInfoFile = dl::NewResultFileName("DeviceInfo", "dat");
    EXPECT_EQ(zt::QueryDeviceInformation(id, ks::WorkFolder(), s.DeviceInfoFile), 0);
    EXPECT_EQ(dl::QueryDeviceInformation(s.DeviceConfiguration, rig.context), 0);
    EXPECT_EQ(zt::QueryTrendPixelInfo(id, &e.OverviewPixels, &e.TrendRecords, &e.PixelSeconds), 0);
    s.OverviewFile = dl::NewResultFileName("MeasOver", "dat");
    EXPECT_EQ(zt::QueryMeasurementOverview(id, ks::WorkFolder(), s.OverviewFile), 0);
    EXPECT_EQ(dl::QueryMeasurementOverview(ks::WorkFolder() + s.OverviewFile, rig.context), 0);
    s.EventListFile = dl::NewResultFileName("EventList", "dat");
    EXPECT_EQ(zt::QueryMeasurementEventList(id, ks::WorkFolder(), s.EventListFile), 0);
    dl::QueryMeasurementEventList(rig.context);

    // The whole measurement.
    s.WindowStart = s.MeasurementStart;
    s.WindowEnd = s.MeasurementEnd;
    s.FirstRecordIndex = 0;
    s.RecordCount = e.TrendRecords;
    s.DetailedEvents = rig.ui.Checked(dl::CheckBox::CBDetailedEvents) ? 1 : 0;
    const auto ms = static_cast<int64_t>(std::llround(s.Interval * 86400000.0));
    s.TrendQueryStart = e.FirstPixelMs;
    s.EventQueryStart = e.StartMs;
    s.TrendFile = dl::NewResultFileName("MeasTrend", "dat");
    EXPECT_EQ(zt::QueryMeasurementTrend(id, s.TrendQueryStart, static_cast<uint32_t>(s.RecordCount), ks::WorkFolder(),
                                        s.TrendFile),
              0);
    if (e.AppMode == ks::kAppPowerWave) {
      s.PowerWaveStart = static_cast<int64_t>(e.StartMs);
      s.PowerWaveEnd = s.PowerWaveStart + s.RecordCount * ms;
      s.PowerWaveFile = dl::NewResultFileName("PowerWave", "dat");
      EXPECT_EQ(zt::QueryPowerWave(id, s.PowerWaveStart, s.PowerWaveEnd, ks::WorkFolder(), s.PowerWaveFile), 0);
    } else if (rig.ui.Checked(dl::CheckBox::CBEvents) && !s.EventTimes.empty()) {
      int32_t count = 0;
      for (const dl::EventTime& t : s.EventTimes)
        if (t.StartMs + t.DurationMs <= e.StopMs) ++count;
      if (s.EventTimes.back().StartMs + s.EventTimes.back().DurationMs >= e.StopMs) ++count;
      e.EventCount = count;
      s.EventFile = dl::NewResultFileName("MeasEvent", "dat");
      EXPECT_EQ(zt::QueryMeasurementEvent(id, s.EventQueryStart, static_cast<uint32_t>(s.RecordCount), s.DetailedEvents,
                                          ks::WorkFolder(), s.EventFile),
                0);
    }
    s.SetupBuffer.assign(dl::kSetupBufferBytes, 0);
    EXPECT_EQ(zt::QueryDirectSetup(id, s.SetupBuffer.data()), 0);
    if (e.AppMode == ks::kAppMonitor) {
      s.LimitsBuffer.assign(ks::MonitorLimits::kBytes, 0);
      EXPECT_EQ(zt::QueryDirectLimits(id, s.LimitsBuffer.data()), 0);
      s.Report50160File = dl::NewResultFileName("Report50160", "dat");
      s.Report32145File = dl::NewResultFileName("Report32145", "dat");
      EXPECT_EQ(zt::Query50160Report(id, ks::WorkFolder(), s.Report50160File), 0);
      EXPECT_EQ(zt::Query32145Report(id, ks::WorkFolder(), s.Report32145File), 0);
    }
    // From a card the screens come after opening its screen folder (no new start, no list).
    if (cardMode_) {
      EXPECT_EQ(zt::OpenFolder(card_ + "/ZELVO/SCREENS/"), 0);
    }
    if (rig.ui.Checked(dl::CheckBox::CBAllScreens)) {
      // On a serial port the instrument's mode is asked and the screen list read again first.
      if (!cardMode_) {
        int32_t mode = 0;
        EXPECT_EQ(zt::QueryInstrumentMode(&mode), 0);
        List(dl::kStoreScreens);
      }
      // The files of an earlier download go first.
      for (const dl::InfoPantalla& p : s.Screens)
        std::filesystem::remove(ks::WorkFolder() + dl::ScreenFileStem(p.StoreId) + ".bmp");
      for (const dl::InfoPantalla& p : s.Screens)
        EXPECT_EQ(zt::QueryScreen(p.StoreId, ks::WorkFolder(), dl::ScreenFileStem(p.StoreId) + ".bmp"), 0);
    }

    auto view = std::make_unique<ks::view::TVen>();
    EXPECT_TRUE(dl::ImportMeasurement(*view, rig.context));
    dl::ImportScreens(view->measurement().screens, s, rig.ui);
    EXPECT_TRUE(rig.ui.messages.empty()) << rig.ui.messages.front();
    view->LoadView();
    EXPECT_TRUE(view->ViewLoaded);
    return view;
  }

  // What a logger store gives: its trend records (RMS voltage and current,
  // frequency) and per event a record of its kind and an event with waveform.
  static Counts LoggerCounts(const ts::DataStore& store) {
    Counts n;
    n[ks::code::RMSVoltPhN] = n[ks::code::RMSCurrent] = n[ks::code::Frecuencia] = static_cast<int32_t>(store.records);
    for (const ts::Event& e : store.events) {
      if (const uint8_t code = RecordCodeOfKind(e.kind)) ++n[code];
      ++n[ks::code::EventoVessor];
    }
    return n;
  }

  // Saved as a measurement file and opened again: the same records, byte for
  // byte; but the file keeps no channel mask for the single-value records
  // (their payload is channel 0's value alone), so a downloaded unbalance
  // record's mask is not compared; and it keeps no value count besides the
  // channels' flags, so a record the download made of its voltage part alone
  // (the monitor's THD, without a current THD) reopens with the room of both
  // parts: its values are compared slot by slot.
  static bool SameValuesInMoreRoom(const ks::Base& saved, const ks::Base& reopened) {
    if (ks::KindOf(saved.type).family != ks::Family::Medida) return false;
    const auto& x = static_cast<const ks::Medida&>(saved);
    const auto& y = static_cast<const ks::Medida&>(reopened);
    const uint32_t n = x.avgValues.size();
    if (n >= y.avgValues.size()) return false;
    for (uint32_t k = 0; k < n; ++k) {
      const bool same = std::memcmp(&x.avgValues[k], &y.avgValues[k], sizeof(float)) == 0 &&
                        std::memcmp(&x.minValues[k], &y.minValues[k], sizeof(float)) == 0 &&
                        std::memcmp(&x.maxValues[k], &y.maxValues[k], sizeof(float)) == 0 &&
                        x.statusWords[k] == y.statusWords[k];
      if (!same) return false;
    }
    return true;
  }
  static void ExpectRoundTrip(ks::view::TVen& view, const std::string& name) {
    const std::string path = ks::PrivateTempFolder() + name + ".hxqo";
    QuietDialogs dialogs;
    ASSERT_TRUE(ks::file::SaveMeasurementFile(path, view.measurement(), dialogs));
    ks::view::TVen reopened;
    bool renamed = false;
    ASSERT_TRUE(ks::file::OpenMeasurementFile(path, reopened.measurement(), dialogs, {}, renamed));
    reopened.LoadView();  // numbers the events and transients as the first load did
    const ks::vector& a = view.measurement().records;
    const ks::vector& b = reopened.measurement().records;
    ASSERT_EQ(b.ItemCount(), a.ItemCount());
    for (int32_t i = 0; i < a.ItemCount(); ++i) {
      const ks::OwnedRecord keepX = a.CopyItemAt(i), keepY = b.CopyItemAt(i);
      const ks::Base* x = keepX.get();
      const ks::Base* y = keepY.get();
      ASSERT_EQ(y->type, x->type) << i;
      ASSERT_EQ(y->timeStamp, x->timeStamp) << i;
      const bool maskKept = ks::KindOf(x->type).payload != ks::RecordPayloadLayout::FirstChannelOnly;
      if (maskKept) {
        ASSERT_EQ(y->mask, x->mask) << i;
      }
      if (SameValuesInMoreRoom(*x, *y)) continue;
      const auto* bx = reinterpret_cast<const uint8_t*>(x);
      const auto* by = reinterpret_cast<const uint8_t*>(y);
      const size_t n = ks::KindOf(x->type).bytes;
      const auto maskAt = static_cast<size_t>(reinterpret_cast<const uint8_t*>(&x->mask) - bx);
      size_t at = 0;
      while (at < n && (bx[at] == by[at] || (!maskKept && at == maskAt))) ++at;
      ASSERT_EQ(at, n) << "record " << i << " of type " << int(x->type) << " differs at byte " << at << ": "
                       << int(bx[at]) << " " << int(by[at]) << " mask " << int(x->mask) << " " << int(y->mask);
    }
    EXPECT_EQ(reopened.measurement().screens.size(), view.measurement().screens.size());
    std::filesystem::remove(path);
  }

  static void Picture(ks::view::TVen& view, int page, const std::string& name) {
    view.resize(1100, 760);
    view.show();
    if (view.PageVisible(page)) view.Pages()->setCurrentIndex(page);
    QApplication::processEvents();
    const char* out = std::getenv("KESTRUM_BUILD_DIR");
    EXPECT_TRUE(view.grab().save(QString::fromStdString(std::string(out ? out : ".") + "/" + name)));
  }

  void RunAll(const std::string& tag) {
    ListAll();
    for (size_t i = 0; i < 3; ++i) {
      const ts::DataStore& store = made_.stores[i];
      SCOPED_TRACE(store.title);
      auto view = Download(store);
      ks::Measurement& m = view->measurement();
      EXPECT_TRUE(m.records.IsDatabaseMode());
      EXPECT_EQ(CountByType(m.records), LoggerCounts(store));
      EXPECT_EQ(m.report50160->Events.size(), store.events.size());
      EXPECT_TRUE(view->HasWaveEvents);
      EXPECT_TRUE(view->HasRmsEvents);
      EXPECT_TRUE(view->UnsavedChanges);
      EXPECT_TRUE(m.tddScaled);  // the trend decoding asks the view to scale its TDD values
      EXPECT_EQ(m.screens.size(), rig.ui.Checked(dl::CheckBox::CBAllScreens) ? made_.screens.size() : 0u);
      ExpectEventOrder(m.records, store);
      ExpectRoundTrip(*view, tag + std::to_string(i));
      if (i == 0) Picture(*view, ks::charts::kPageSummary, "download_events_" + tag + ".png");
    }
    {
      const ts::DataStore& store = made_.stores[3];
      SCOPED_TRACE(store.title);
      auto view = Download(store);
      ks::Measurement& m = view->measurement();
      EXPECT_TRUE(m.report50160->Events.empty());
      EXPECT_TRUE(m.report32145->Events.empty());
      ASSERT_TRUE(m.monitorLimits);
      EXPECT_EQ(m.monitorLimits->bytes[0], 1);
      const std::vector<uint8_t> limits = ts::MonitorLimitsRecord(store.limitSet);
      EXPECT_TRUE(std::equal(limits.begin(), limits.end(), m.monitorLimits->bytes + 4));
      EXPECT_TRUE(rig.session.LimitsBuffer.empty());
      // The reports of the library from the store's results and limits.
      EXPECT_EQ(ks::MonitorText(m.report50160->DeviceOwner), store.device.owner);
      EXPECT_EQ(ks::MonitorText(m.report50160->Limits), "GOST32144 LV");
      EXPECT_EQ(m.report50160->Results[0].Parameter, 78u);
      EXPECT_EQ(ks::MonitorText(m.report32145->Limits), "GOST32144 LV");
      EXPECT_EQ(CountByType(m.records)[ks::code::EventoVessor], 0);
      EXPECT_EQ(CountByType(m.records)[ks::code::RMSVoltPhN], 1008);  // a week of ten-minute intervals
      EXPECT_EQ(CountByType(m.records)[ks::code::VHarm], 1008);
      // Saved and reopened, the records stay as they were.
      ExpectRoundTrip(*view, tag + "monitor");
    }
    {
      const ts::DataStore& store = made_.stores[4];
      SCOPED_TRACE(store.title);
      auto view = Download(store);
      ks::Measurement& m = view->measurement();
      Counts n = CountByType(m.records);
      // 750 instants of each 200 ms record at 50 Hz; no events in this mode.
      EXPECT_EQ(n[ks::code::Waveform], static_cast<int32_t>(store.powerWaveRecords * 750));
      EXPECT_EQ(n[ks::code::RMSVoltPhN], static_cast<int32_t>(store.records));
      EXPECT_EQ(n.count(ks::code::EventoVessor), 0u);
      // Its overview pixels span the measurement, no more: the preview's line
      // runs across its chart, not along its frame.
      const dl::InfoMedida& info = *rig.session.Selected();
      EXPECT_EQ(uint64_t(info.OverviewPixels) * uint64_t(info.PixelSeconds) * 1000, info.StopMs - info.StartMs);
      ExpectPowerWaveValues(m.records, store);
      ExpectRoundTrip(*view, tag + "powerwave");
      Picture(*view, ks::charts::kPagePowerWave, "download_powerwave_" + tag + ".png");
    }
  }

  // Events go in by time before the trend record of their time; the Swell
  // made at the sixth trend record's time lies right before it.
  static void ExpectEventOrder(const ks::vector& records, const ts::DataStore& store) {
    const ks::DateTime sixth = ks::InstrumentTimeToDateTime(uint64_t{store.startSeconds} * 1000 + 300000);
    int32_t swell = -1, trend = -1;
    ks::DateTime before = 0;
    for (int32_t i = 0; i < records.ItemCount(); ++i) {
      const ks::Base* r = records.ItemAt(i);
      EXPECT_LE(before, r->timeStamp + 1e-9) << i;
      before = r->timeStamp;
      if (std::abs(r->timeStamp - sixth) > 1e-8) continue;
      if (r->type == ks::code::Swell && swell < 0) swell = i;
      if (r->type == ks::code::RMSVoltPhN && trend < 0) trend = i;
    }
    ASSERT_GE(swell, 0);
    ASSERT_GE(trend, 0);
    EXPECT_LT(swell, trend);
  }

  // The first instants of the power wave: the scaled samples of the store's formula, 200/750 ms apart.
  static void ExpectPowerWaveValues(const ks::vector& records, const ts::DataStore& store) {
    std::vector<ks::OwnedRecord> waves;
    for (int32_t i = 0; i < records.ItemCount() && waves.size() < 752; ++i)
      if (records.ItemAt(i)->type == ks::code::Waveform) waves.push_back(records.CopyItemAt(i));
    ASSERT_EQ(waves.size(), 752u);
    const ks::DateTime start = ks::InstrumentTimeToDateTime(uint64_t{store.startSeconds} * 1000);
    EXPECT_NEAR((waves[0]->timeStamp - start) * 86400000.0, 0.0, 1e-3);
    EXPECT_NEAR((waves[751]->timeStamp - waves[0]->timeStamp) * 86400000.0, 751 * 200.0 / 750, 1e-3);
    // Record 1's first instant comes from record 1's first sample slot.
    auto value = [&](size_t k) { return static_cast<const ks::Waveform&>(*waves[k]).avgValues[0]; };
    EXPECT_FLOAT_EQ(value(0), static_cast<float>(ts::WaveSample(0, 0, 0) * double{0.1f}));
    EXPECT_FLOAT_EQ(value(1), static_cast<float>(ts::WaveSample(0, 0, 1) * double{0.1f}));
    EXPECT_FLOAT_EQ(value(750), static_cast<float>(ts::WaveSample(1, 0, 0) * double{0.1f}));
  }

  static QApplication* app_;
  fake::DecoderRig rig;
  ts::Card made_ = ts::Profile("events");
  std::string card_;
  bool cardMode_ = true;
};

QApplication* ImportEndToEnd::app_ = nullptr;

TEST_F(ImportEndToEnd, CardFolderIntoViews) {
  ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
  RunAll("folder");
}

// A downloaded RMS event's time axis was stretched 2.5 times: the dip the
// Spreadsheet listed at 09:48:10.500 lasting 80 ms was drawn at about
// 09:48:12.7 lasting about 200 ms, its half-cycle entries placed 25 ms
// apart where the card has them 10 ms apart. On the loggers at 50, 60 and
// 400 Hz the entries of each RMS event that lie at the event's level span
// the start and duration the event list gives, a half cycle of the store's
// frequency apart (each drawn over the half cycle that ends at its time, as
// the page draws it: the first ends a half cycle after the start, the last
// at the end). A transient's level is its peak, which no half cycle's RMS
// value holds.
TEST_F(ImportEndToEnd, RmsEventTimeAxisWasStretchedTwoAndAHalfTimes) {
  ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
  ListAll();
  constexpr double kMsPerDay = 86400000.0;
  for (size_t i = 0; i < 3; ++i) {
    const ts::DataStore& store = made_.stores[i];
    SCOPED_TRACE(store.title);
    const double halfCycleMs = store.setup.fDin == 1 ? 1000.0 / 120 : store.setup.fDin == 2 ? 1000.0 / 800 : 10.0;
    auto view = Download(store);
    const ks::vector& records = view->measurement().records;
    int checked = 0;
    for (const ts::Event& e : store.events) {
      const double nominal = store.setup.uDin;
      if (std::abs(e.level - nominal) < 0.02 * nominal) continue;  // nothing to see on the chart
      if (e.kind == ks::kEventKindTransient) continue;
      const uint64_t startMs = uint64_t{store.startSeconds} * 1000 + store.startMs + e.atMs;
      const ks::DateTime start = ks::InstrumentTimeToDateTime(startMs);
      const int channel = e.phase;
      for (int32_t r = 0; r < records.ItemCount(); ++r) {
        if (records.ItemAt(r)->type != ks::code::EventoVessor || records.ItemAt(r)->timeStamp != start) continue;
        const ks::OwnedRecord keep = records.CopyItemAt(r);
        const auto& rms = static_cast<const ks::EventoVessor&>(*keep);
        SCOPED_TRACE("event at " + std::to_string(e.atMs) + " ms, kind " + std::to_string(e.kind));
        ASSERT_GT(rms.halfCycleCount, 1u);
        double first = -1, last = -1;
        for (uint32_t m = 0; m < rms.halfCycleCount; ++m) {
          const double ms = (rms.halfCycleTimes[m] - start) * kMsPerDay;
          if (m > 0) {
            const double step = (rms.halfCycleTimes[m] - rms.halfCycleTimes[m - 1]) * kMsPerDay;
            EXPECT_NEAR(step, halfCycleMs, 1.0) << "entry " << m;
          }
          const double v = rms.halfCycles[m].channels[channel].value3;
          if (std::abs(v - e.level) < std::abs(v - nominal)) {
            if (first < 0) first = ms;
            last = ms;
          }
        }
        EXPECT_NEAR(first - halfCycleMs, 0.0, 0.5) << "the event's first half cycle";
        EXPECT_GT(last + halfCycleMs, e.durationMs) << "its last half cycle";
        EXPECT_LE(last, e.durationMs + 0.5);
        ++checked;
      }
    }
    EXPECT_GE(checked, 5);
  }
}

// A downloaded "Events 50 Hz" showed on its RMS Event page what its event
// list did not hold there: its rapid change, listed on N, moved L1 to L3,
// its transient drew L2 at twice the nominal voltage for 170 ms (a swell
// neither Dips and Swells nor the Spreadsheet has), and every dip began a
// half cycle before the list's start. On the loggers at 50, 60 and 400 Hz
// each stretch of half cycles an RMS event draws (each over the half cycle
// that ends at its time) more than 3 % of the nominal voltage off the
// event's first half cycle is an event of the list on that channel: a dip, a
// swell or an interruption from its start (to the millisecond the card keeps
// times in) to its end (to the half cycle it falls in), a rapid change from
// its start.
TEST_F(ImportEndToEnd, RegressionAnRmsEventShowedAChangeTheEventListDidNotHold) {
  ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
  ListAll();
  constexpr double kMs = 1.0 / 86400000.0;
  for (size_t i = 0; i < 3; ++i) {
    const ts::DataStore& store = made_.stores[i];
    SCOPED_TRACE(store.title);
    auto view = Download(store);
    const ks::vector& records = view->measurement().records;
    struct Listed {
      int channel;
      double start, end;  // end 0: a rapid change, listed without its end
    };
    std::vector<Listed> list;
    std::vector<ks::OwnedRecord> rms;
    for (int32_t r = 0; r < records.ItemCount(); ++r) {
      const uint8_t type = records.ItemAt(r)->type;
      if (type == ks::code::EventoVessor) rms.push_back(records.CopyItemAt(r));
      const ks::OwnedRecord e =
          type == ks::code::Dip || type == ks::code::Swell || type == ks::code::Interrupcion || type == ks::code::VRT
              ? records.CopyItemAt(r)
              : ks::OwnedRecord();
      if (!e) continue;
      if (type == ks::code::VRT) {
        list.push_back({static_cast<const ks::VRT&>(*e).phase, e->timeStamp, 0.0});
      } else if (type == ks::code::Interrupcion) {
        const auto& x = static_cast<const ks::Interrupcion&>(*e);
        list.push_back({x.phase, x.timeStamp, x.timeStamp + x.duration});
      } else {
        const auto& d = static_cast<const ks::Dip&>(*e);
        list.push_back({d.phase, d.timeStamp, d.timeStamp + d.duration});
      }
    }
    ASSERT_FALSE(rms.empty());
    int stretches = 0;
    for (const ks::OwnedRecord& r : rms) {
      const auto& e = static_cast<const ks::EventoVessor&>(*r);
      ASSERT_GT(e.halfCycleCount, 1u);
      const double step = e.halfCycleTimes[1] - e.halfCycleTimes[0];
      for (int c = 0; c < 4; ++c) {
        const float first = e.halfCycles[0].channels[c].value3;
        auto off = [&](uint32_t k) {
          return std::abs(e.halfCycles[k].channels[c].value3 - first) > 0.03 * store.setup.uDin;
        };
        for (uint32_t k = 0; k < e.halfCycleCount; ++k) {
          if (!off(k) || (k > 0 && off(k - 1))) continue;
          uint32_t last = k;
          while (last + 1 < e.halfCycleCount && off(last + 1)) ++last;
          const double start = e.halfCycleTimes[k] - step, end = e.halfCycleTimes[last];
          ++stretches;
          const bool listed = std::any_of(list.begin(), list.end(), [&](const Listed& l) {
            return l.channel == c && std::abs(l.start - start) <= 1.5 * kMs &&
                   (l.end == 0.0 || std::abs(l.end - end) < step + 1.5 * kMs);
          });
          EXPECT_TRUE(listed) << "the RMS event of " << e.timeStamp << ": channel " << c << " from "
                              << (start - e.timeStamp) / kMs << " ms to " << (end - e.timeStamp) / kMs
                              << " ms after its start is in no event of the list";
        }
      }
    }
    EXPECT_GE(stretches, 5);  // the dips, the interruption, the swells and the rapid change
  }
}

TEST_F(ImportEndToEnd, SerialMirrorIntoViews) {
  cardMode_ = false;
  tavikSim::SimProcess sim;
  const std::string dev = sim.Start({"--store", card_});
  ASSERT_EQ(zt::SetPortDevice(5, dev), 0);
  ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
  char id[128] = {};
  ASSERT_EQ(zt::InitCommunication(5, 115200, 0, id), 0);
  ASSERT_EQ(zt::Connect(5, 115200, id), 0);
  RunAll("serial");
  EXPECT_EQ(zt::Disconnect(), 0);
}

// Each store downloaded from the card folder and over the cable, saved as a
// measurement file: the two files are the same, byte for byte (the same
// records, events and screens, in the same order).
TEST_F(ImportEndToEnd, CableAndCardSaveTheSameFiles) {
  const auto saved = [](ks::view::TVen& view, const std::string& name) {
    const std::string path = ks::PrivateTempFolder() + name + ".hxqo";
    QuietDialogs dialogs;
    EXPECT_TRUE(ks::file::SaveMeasurementFile(path, view.measurement(), dialogs));
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
  };
  std::map<uint32_t, std::string> card;
  ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
  ListAll();
  for (const ts::DataStore& store : made_.stores) card[store.id] = saved(*Download(store), "card");

  ASSERT_EQ(zt::CancelDLL(), 0);
  cardMode_ = false;
  tavikSim::SimProcess sim;
  const std::string dev = sim.Start({"--store", card_});
  ASSERT_EQ(zt::SetPortDevice(5, dev), 0);
  ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
  char id[128] = {};
  ASSERT_EQ(zt::InitCommunication(5, 115200, 0, id), 0);
  ASSERT_EQ(zt::Connect(5, 115200, id), 0);
  ListAll();
  for (const ts::DataStore& store : made_.stores) {
    const std::string cable = saved(*Download(store), "cable");
    EXPECT_EQ(cable.size(), card[store.id].size()) << store.title;
    EXPECT_TRUE(cable == card[store.id]) << store.title << ": the cable's file differs from the card's";
  }
  EXPECT_EQ(zt::Disconnect(), 0);
}

// A revision 14 logger keeps its event words in the older layout: the event
// list gives the same kinds, detail marks and times as the store's.
TEST_F(ImportEndToEnd, OlderEventWordsListAlike) {
  ts::DataStore store = ts::EventLogger(1, 0);
  store.revision = 14;
  std::filesystem::remove_all(card_);
  ts::Card card;
  card.stores.push_back(store);
  ts::MakeCard(card_, card);
  made_ = card;
  ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
  ListAll();
  auto view = Download(store);
  const dl::DownloadSession& s = rig.session;
  ASSERT_EQ(s.EventTimes.size(), store.events.size());
  for (size_t i = 0; i < store.events.size(); ++i) {
    const ts::Event& e = store.events[i];
    EXPECT_EQ(s.EventTimes[i].EventType, e.kind) << i;
    EXPECT_EQ(s.EventTimes[i].Detail, e.secondary ? 1 : 0) << i;
    EXPECT_EQ(s.EventTimes[i].StartMs, uint64_t{store.startSeconds} * 1000 + e.atMs) << i;
    EXPECT_EQ(s.EventTimes[i].DurationMs, e.durationMs) << i;
  }
  EXPECT_EQ(CountByType(view->measurement().records), LoggerCounts(store));
}

// Answers every question of a save with yes and keeps the last one.
class SavingDialogs : public ks::file::FileDialogs {
 public:
  int asked = 0;
  std::string question;
  Answer Ask(const std::string& text, const std::string&) override {
    ++asked;
    question = text;
    return Answer::Yes;
  }
  void Notice(const std::string& text) override { ADD_FAILURE() << text; }
};

// A store titled "Maße & Gewichte 50 Hz ÄÖÜ äöü<" on the card was saved,
// once downloaded, with its name cut inside the "ü" (its first byte, 0xC3,
// kept alone) and without a word; the reopened caption read "...äö\uFFFD".
// The save says the name is shortened and keeps it to its last whole
// character, and the reopened name is that start of the title.
TEST_F(ImportEndToEnd, RegressionACardTitleCutInsideACharacterReopenedWithAReplacementCharacter) {
  const std::string title =
      "Ma\xc3\x9f"
      "e & Gewichte 50 Hz \xc3\x84\xc3\x96\xc3\x9c \xc3\xa4\xc3\xb6\xc3\xbc<";
  ts::DataStore store = ts::EventLogger(1, 0);
  store.title = ks::text::Utf8ToCp1252(title);  // the instrument keeps its titles in cp1252
  std::filesystem::remove_all(card_);
  ts::Card card;
  card.stores.push_back(store);
  ts::MakeCard(card_, card);
  made_ = card;
  ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
  ListAll();
  auto view = Download(store);
  // The main window's share of the import: the store's mode, configuration
  // code and name, as the list gives them.
  const dl::InfoMedida& entry = *rig.session.Selected();
  ks::Configuration& config = view->measurement().config;
  config.appMode = static_cast<int32_t>(entry.AppMode);
  config.confMode = entry.TopologyCode;
  config.measName = entry.Description;
  ASSERT_EQ(config.measName, title);

  const std::string saved = ks::PrivateTempFolder() + "title.hxqo";
  SavingDialogs dialogs;
  ASSERT_TRUE(ks::file::SaveMeasurementFile(saved, view->measurement(), dialogs));
  EXPECT_EQ(dialogs.asked, 1) << "the name was shortened without a word";
  EXPECT_NE(dialogs.question.find("Measurement name: 28 of 30 characters are kept, up to \u201C"
                                  "Ma\xc3\x9f"
                                  "e & Gewichte 50 Hz \xc3\x84\xc3\x96\xc3\x9c \xc3\xa4\xc3\xb6\u201D"),
            std::string::npos)
      << dialogs.question;
  ks::view::TVen reopened;
  bool renamed = false;
  ASSERT_TRUE(ks::file::OpenMeasurementFile(saved, reopened.measurement(), dialogs, {}, renamed));
  const std::string name = reopened.measurement().config.measName;
  EXPECT_EQ(name, title.substr(0, title.size() - 3)) << "the title up to its \"\xc3\xb6\"";
  EXPECT_EQ(ks::text::Utf8ToUtf16(name).find(u'\uFFFD'), std::u16string::npos)
      << "the caption reads a character the name does not hold";
  std::filesystem::remove(saved);
}

}  // namespace
