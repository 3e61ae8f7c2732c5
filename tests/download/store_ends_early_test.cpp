// A card whose store ends early, through the real instrument library and the
// download dialog's chain headless: the download asks whether to keep what is
// whole, says how much that is, and either hands the whole part over to a
// view window or stops without one. What it keeps is what the card measured,
// each record at its own time, also once saved and opened again.
#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "app/charts/series_helpers.h"
#include "app/download/download_chain.h"
#include "app/download/download_texts.h"
#include "app/download/instrument_library.h"
#include "app/download/measurement_import.h"
#include "app/download/store_list_decoder.h"
#include "app/file/measurement_file.h"
#include "app/model/event_records.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/medida.h"
#include "app/model/records.h"
#include "app/model/util_time.h"
#include "app/model/work_folder.h"
#include "app/platform/shown_text.h"
#include "app/view/tven.h"
#include "app/view/volts_amps_services.h"
#include "tests/download/fake_chain_ui.h"
#include "tests/download/real_library_card.h"
#include "tests/download/view_hand_over.h"
#include "tests/shell/fake_seam.h"

namespace dl = ks::download;
namespace zt = ks::zelvotavik;
namespace fs = std::filesystem;

namespace {

int32_t CountOf(const ks::vector& records, uint8_t code) {
  int32_t n = 0;
  for (int32_t i = 0; i < records.ItemCount(); ++i) n += records.ItemAt(i)->type == code;
  return n;
}

class QuietDialogs : public ks::file::FileDialogs {
 public:
  Answer Ask(const std::string&, const std::string&) override { return Answer::No; }
  void Notice(const std::string&) override {}
};

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

template <typename T>
T At(const std::string& b, size_t off) {
  T v{};
  std::memcpy(&v, b.data() + off, sizeof v);
  return v;
}

class StoreEndsEarly : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "store_ends_early_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  void SetUp() override {
    ASSERT_TRUE(ks::RecreateWorkFolder());
    ks::view::TVen::LoadingWaitMs = 0;
    dl::SetDecoderWaitMilliseconds(0);
  }
  void TearDown() override { rig_.reset(); }

  // A fresh events card; `damage` changes its store files before the download.
  void MakeCard(const std::function<void(const std::string& data)>& damage) {
    ASSERT_TRUE(ks::RecreateWorkFolder());
    rig_.reset();  // the card made afresh, by the same name
    rig_ = std::make_unique<ks::testing::RealLibraryCard>("earlyendcard", "events");
    damage(rig_->path() + "/ZELVO/DATA/");
  }

  // Downloads store `id` of the card, its whole measurement with its events
  // and detailed events, answering the question with `keep`.
  void Download(int16_t id, bool keep, bool quietSelection = true) {
    const auto dates = ui_.dateText;  // a test's own date texts
    ui_ = fake::ChainUiLog();
    ui_.dateText = dates;
    ui_.keep = keep;
    session_ = dl::DownloadSession();
    state_ = dl::DecoderState();
    chain_ = std::make_unique<dl::DownloadChain>(session_, ui_, state_, runner_);
    handOver_ = fake::ViewHandOver();
    chain_->SetHandOver(&handOver_);
    ui_.checkBoxes[dl::CheckBox::CBEvents] = {true, true};
    ui_.checkBoxes[dl::CheckBox::CBDetailedEvents] = {true, true};
    ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
    ASSERT_EQ(zt::OpenFolder(rig_->path() + "/ZELVO/DATA/"), 0);
    session_.CardMode = true;
    session_.StoreListDataFile = dl::NewResultFileName("StoreListData", "dat");
    uint32_t found = 0;
    ASSERT_EQ(zt::QueryStoreList(dl::kStoreData, 0, 0, &found, ks::WorkFolder(), session_.StoreListDataFile), 0);
    dl::QueryStoreList(dl::kStoreData, chain_->context());
    for (size_t i = 0; i < session_.Measurements.size(); ++i)
      if (session_.Measurements[i].StoreId == id) session_.SelectedMeasurement = static_cast<int32_t>(i);
    ASSERT_NE(session_.Selected(), nullptr);
    chain_->MakeResultFileNames();
    chain_->QueryDeviceAndPixelInfo();
    if (quietSelection) {
      ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().caption << ": " << seam_.messages.front().text;
    }
    session_.WindowStart = session_.MeasurementStart;
    session_.WindowEnd = session_.MeasurementEnd;
    chain_->Download();
  }

  // The measurement handed over, saved and opened again.
  std::unique_ptr<ks::view::TVen> SavedAndOpened(const std::string& name) {
    const std::string path = ks::PrivateTempFolder() + name + ".hxqo";
    QuietDialogs dialogs;
    EXPECT_TRUE(ks::file::SaveMeasurementFile(path, handOver_.view->measurement(), dialogs));
    auto reopened = std::make_unique<ks::view::TVen>();
    bool renamed = false;
    EXPECT_TRUE(ks::file::OpenMeasurementFile(path, reopened->measurement(), dialogs, {}, renamed));
    fs::remove(path);
    return reopened;
  }

  RecordingSeam seam_;
  fake::ChainUiLog ui_;
  dl::DownloadSession session_;
  dl::DecoderState state_;
  dl::InlineJobRunner runner_;
  std::unique_ptr<dl::DownloadChain> chain_;
  fake::ViewHandOver handOver_;
  std::unique_ptr<ks::testing::RealLibraryCard> rig_;
};

// Store 1 of the events card (15 events, 120 one-minute records in two trend
// files) with one of its files cut in half, as a power loss leaves it. The
// download went on without a word and saved a measurement with half its
// waveforms (or a quarter of its trend) missing; then it asked, but kept the
// events whose waveforms were lost as empty charts.
TEST_F(StoreEndsEarly, DownloadAsksToKeepWhatIsWholeAndSaysHowMuch) {
  struct Case {
    const char* file;
    bool keep;
    const char* question;
  } cases[] = {
      {"EVENTS/EVT00000.WAV", true,
       "The store ends early: 7 of 15 events are whole.\n\nKeep the whole events and go on with the download?"},
      {"EVENTS/EVT00000.WAV", false,
       "The store ends early: 7 of 15 events are whole.\n\nKeep the whole events and go on with the download?"},
      {"TREND/TRD00001.DAT", true,
       "The store ends early: 89 of 120 trend records are whole.\n\nKeep the whole records, each at its own time, "
       "and go on with the download?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.keep ? " kept" : " stopped"));
    MakeCard([&](const std::string& data) {
      const std::string path = data + "DAT00001/" + c.file;
      fs::resize_file(path, fs::file_size(path) / 2);
    });
    Download(1, c.keep);
    ASSERT_EQ(ui_.keepQuestions.size(), 1u);
    // Titled with what the user does, not with the library function that
    // warned ("Kestrum - Warning - QueryMeasurementTrend").
    EXPECT_EQ(ui_.keepQuestions[0], "Kestrum - Warning - Download: " + std::string(c.question));
    EXPECT_TRUE(seam_.messages.empty()) << seam_.messages.front().caption << ": " << seam_.messages.front().text;
    if (!c.keep) {
      EXPECT_FALSE(handOver_.view) << "a download the user stopped was handed over";
      EXPECT_EQ(ui_.closeRequests, 0);
      zt::CancelDLL();
      continue;
    }
    ASSERT_TRUE(handOver_.view) << "what is whole was handed over";
    const ks::vector& records = handOver_.view->measurement().records;
    if (std::string(c.file).find("EVENTS") != std::string::npos) {
      // The whole events with their waveforms and half cycles; the others
      // (their waveforms lost) left out.
      EXPECT_EQ(CountOf(records, ks::code::EventoVessor), 7);
      for (int32_t i = 0; i < records.ItemCount(); ++i)
        if (records.ItemAt(i)->type == ks::code::EventoVessor) {
          const ks::OwnedRecord copy = records.CopyItemAt(i);
          const auto& e = static_cast<const ks::EventoVessor&>(*copy);
          EXPECT_EQ(e.sampleCount, 5u * 750u);
          EXPECT_EQ(e.halfCycleCount, 300u);
        }
    }
    zt::CancelDLL();
  }
}

// An overview cut after its sixth of twelve pixels gave the preview its half
// with code 0. The selection now tells it once (the pixel information says
// it, the overview that follows does not say it again), asks nothing, and the
// download goes on with the whole trend.
TEST_F(StoreEndsEarly, OverviewThatEndsEarlyIsToldOnceAndTheDownloadGoesOn) {
  MakeCard([](const std::string& data) {
    fs::resize_file(data + "DAT00001/TREND/TRD.OVR", 4 + 6 * 9 * 8);  // nine values a pixel
  });
  Download(1, true, false);
  ASSERT_EQ(seam_.messages.size(), 1u);
  EXPECT_EQ(seam_.messages[0].text, "The store's overview ends early: the preview shows its 6 whole pixels of 12.");
  EXPECT_TRUE(ui_.keepQuestions.empty());
  ASSERT_TRUE(handOver_.view);
  EXPECT_EQ(CountOf(handOver_.view->measurement().records, ks::code::RMSVoltPhN), 120);
  zt::CancelDLL();
}

// The card's trend records as its files hold them: the time of each (from
// its file's TRD.IDX entry, one minute apart) and its first value's average
// word, of the trend files of store 1 before any damage.
struct CardRecord {
  uint64_t ms = 0;
  int16_t average = 0;
};
std::vector<CardRecord> CardTrend(const std::string& trend, size_t recordBytes) {
  std::vector<CardRecord> out;
  const std::string index = Read(trend + "TRD.IDX");
  for (size_t at = 4; at + 20 <= index.size() && At<uint16_t>(index, at) != 0xFFFF; at += 20) {
    const uint16_t file = At<uint16_t>(index, at), rows = At<uint16_t>(index, at + 2);
    const uint64_t start = uint64_t{At<uint32_t>(index, at + 4)} * 1000 + At<uint16_t>(index, at + 8);
    char name[16];
    std::snprintf(name, sizeof name, "TRD%05u.DAT", file);
    const std::string bytes = Read(trend + name);
    for (uint16_t k = 0; k < rows; ++k)
      out.push_back({start + k * 60000ull, At<int16_t>(bytes, 4 + k * recordBytes + 4)});
  }
  return out;
}

// The voltage records of a measurement are `whole` of the card's, in the
// order measured, none of `lost` among them, each at its record's time with
// its value (factor 0.1, offset 220 V).
void ExpectCardRecordsAtTheirTimes(const ks::vector& records, const std::vector<CardRecord>& card, uint32_t whole,
                                   const std::set<uint32_t>& lost) {
  std::vector<uint32_t> kept;
  for (int32_t i = 0; i < records.ItemCount(); ++i) {
    if (records.ItemAt(i)->type != ks::code::RMSVoltPhN) continue;
    const ks::OwnedRecord copy = records.CopyItemAt(i);
    const auto& v = static_cast<const ks::Medida&>(*copy);
    const auto at = std::find_if(card.begin(), card.end(), [&](const CardRecord& r) {
      return std::fabs(ks::InstrumentTimeToDateTime(r.ms) - v.timeStamp) * 86400000.0 < 1.0;
    });
    ASSERT_NE(at, card.end()) << "a record at a time the card has none: " << v.timeStamp;
    kept.push_back(static_cast<uint32_t>(at - card.begin()));
    EXPECT_FLOAT_EQ(v.avgValues[0], static_cast<float>(at->average * double{0.1f} + 220.0)) << kept.back();
  }
  ASSERT_EQ(kept.size(), whole);
  for (uint32_t r = 0, k = 0; r < card.size(); ++r) {
    if (lost.count(r)) continue;
    ASSERT_LT(k, kept.size());
    EXPECT_EQ(kept[k++], r) << "the records in the order measured, none in the lost stretch";
  }
}

// TRD00001.DAT cut in half (29 of its 60 records whole), or its records 31
// to 60 zeroed with its size kept: "keep what is whole" saved TRD00002.DAT's
// 60 records at the times of the records lost (values shown at 10:15:40
// belonged to 10:46:40, the last record 31 minutes early), and the zeros as
// 30 minutes of 0 V. Every record kept now sits at its own time with the
// card's value, the lost stretch is a gap, also in the saved file.
TEST_F(StoreEndsEarly, TrendRecordsAfterALostStretchKeepTheirOwnTimeInTheSavedMeasurement) {
  constexpr size_t kRecordBytes = 9 * 8;  // RMS voltage and current on four channels, the frequency
  struct Case {
    const char* what;
    bool zeros;
    uint32_t whole;
    std::set<uint32_t> lost;
  } cases[] = {
      {"cut in half", false, 89, {}},
      {"zero-filled from record 31", true, 90, {}},
  };
  for (uint32_t r = 29; r < 60; ++r) cases[0].lost.insert(r);
  for (uint32_t r = 30; r < 60; ++r) cases[1].lost.insert(r);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CardRecord> card;
    MakeCard([&](const std::string& data) {
      card = CardTrend(data + "DAT00001/TREND/", kRecordBytes);
      const std::string path = data + "DAT00001/TREND/TRD00001.DAT";
      std::string bytes = Read(path);
      if (c.zeros)
        std::fill(bytes.begin() + 4 + 30 * kRecordBytes, bytes.end(), '\0');
      else
        bytes.resize(bytes.size() / 2);
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    });
    ASSERT_EQ(card.size(), 120u);
    Download(1, true);
    ASSERT_EQ(ui_.keepQuestions.size(), 1u);
    EXPECT_NE(ui_.keepQuestions[0].find(std::to_string(c.whole) + " of 120 trend records"), std::string::npos)
        << ui_.keepQuestions[0];
    ASSERT_TRUE(handOver_.view);
    const std::unique_ptr<ks::view::TVen> saved = SavedAndOpened("earlyend");
    for (const ks::vector* records : {&handOver_.view->measurement().records, &saved->measurement().records})
      ExpectCardRecordsAtTheirTimes(*records, card, c.whole, c.lost);
    zt::CancelDLL();
  }
}

// TRD00001.DAT of store 1 erased (0xFF, as erased flash reads) from its
// middle or from record 31, its size kept: the download asked nothing and
// the chart showed half an hour of a flat 220 V on every phase, 0 V N-G and
// 0 A on every current, which Save as kept. A block of 720 bytes erased or
// zeroed inside the file, at bytes 400, 1000 or 2000, gave 11 such records
// among the card's. The download now asks as for a zero-filled tail, and
// keeps the card's records alone, each at its own time with its own value,
// also once saved and opened again.
TEST_F(StoreEndsEarly, RegressionErasedFlashInATrendFileBecameRecordsOfTheMeasurement) {
  constexpr size_t kRecordBytes = 9 * 8;
  auto records = [](uint32_t first, uint32_t last) {
    std::set<uint32_t> r;
    for (uint32_t k = first; k <= last; ++k) r.insert(k);
    return r;
  };
  struct Case {
    const char* what;
    size_t from, length;  // length 0: to the file's end
    char blank;
    uint32_t whole;
    std::set<uint32_t> lost;
  } cases[] = {
      // Record 30 ends in the middle's status word: erased, it is lost too.
      {"erased from its middle", (4 + 60 * kRecordBytes) / 2, 0, '\xff', 89, records(29, 59)},
      {"erased from record 31", 4 + 30 * kRecordBytes, 0, '\xff', 90, records(30, 59)},
      {"720 bytes erased at byte 400", 400, 720, '\xff', 109, records(5, 15)},
      {"720 bytes erased at byte 2000", 2000, 720, '\xff', 109, records(27, 37)},
      {"720 bytes of zeros at byte 1000", 1000, 720, '\0', 109, records(13, 23)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CardRecord> card;
    MakeCard([&](const std::string& data) {
      card = CardTrend(data + "DAT00001/TREND/", kRecordBytes);
      const std::string path = data + "DAT00001/TREND/TRD00001.DAT";
      std::string bytes = Read(path);
      ASSERT_EQ(bytes.size(), 4 + 60 * kRecordBytes);
      const size_t to = c.length ? c.from + c.length : bytes.size();
      std::fill(bytes.begin() + static_cast<long>(c.from), bytes.begin() + static_cast<long>(to), c.blank);
      std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    });
    ASSERT_EQ(card.size(), 120u);
    Download(1, true);
    ASSERT_EQ(ui_.keepQuestions.size(), 1u);
    EXPECT_EQ(ui_.keepQuestions[0], "Kestrum - Warning - Download: The store ends early: " + std::to_string(c.whole) +
                                        " of 120 trend records are whole.\n\nKeep the whole records, each at its "
                                        "own time, and go on with the download?");
    ASSERT_TRUE(handOver_.view);
    const std::unique_ptr<ks::view::TVen> saved = SavedAndOpened("erasedtrend");
    for (const ks::vector* kept : {&handOver_.view->measurement().records, &saved->measurement().records})
      ExpectCardRecordsAtTheirTimes(*kept, card, c.whole, c.lost);
    zt::CancelDLL();
  }
}

// The kept download of that store drew its first record after the lost
// stretch back over the whole stretch on the Voltage and Current chart (AN
// at 236.4 V from 10:14:40 on, a record of 10:46:40): the view's trend
// series break where its records lie more than one recording interval
// apart, and only there.
TEST_F(StoreEndsEarly, TheKeptStoresTrendLineWasDrawnAcrossTheLostStretch) {
  MakeCard([](const std::string& data) {
    const std::string path = data + "DAT00001/TREND/TRD00001.DAT";
    std::string bytes = Read(path);
    bytes.resize(bytes.size() / 2);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  });
  Download(1, true);
  ASSERT_TRUE(handOver_.view);
  ks::view::TVen& view = *handOver_.view;
  ASSERT_NE(view.CurrentCache(), nullptr);
  const std::vector<ks::Medida*> records = view.CurrentCache()->GetMedida(ks::code::RMSVoltPhN);
  ASSERT_EQ(records.size(), 89u);
  // The one stretch without records: the largest step between two of them.
  size_t after = 1;
  for (size_t i = 1; i < records.size(); ++i)
    if (records[i]->timeStamp - records[i - 1]->timeStamp > records[after]->timeStamp - records[after - 1]->timeStamp)
      after = i;
  ASSERT_GT((records[after]->timeStamp - records[after - 1]->timeStamp) * 1440.0, 30.0);
  const ks::charts::SeriesEnv env = ks::view::SeriesEnvOf(view);
  ks::charts::TChart chart;
  const ks::charts::TColor colours[3] = {ks::charts::clRed, ks::charts::clBlack, ks::charts::clGreen};
  ks::charts::AddRMSVoltPhNSeries(env, chart, colours, records, 0, ks::charts::aLeftAxis, "AN");
  ASSERT_EQ(chart.SeriesCount(), 3);
  for (int k = 0; k < 3; ++k) {
    const ks::charts::ChartSeries& s = *chart.Series(k);
    ASSERT_EQ(s.NullIndices().size(), 1u) << s.Title;
    const int n = s.NullIndices()[0];
    EXPECT_EQ(s.XValue(n - 1), records[after - 1]->timeStamp) << s.Title;
    EXPECT_EQ(s.XValue(n + 1), records[after]->timeStamp) << s.Title;
  }
  zt::CancelDLL();
}

// A power wave whose waveform records 6 to 10 are zeroed (the file's size
// kept) gave 0 and 0.5 s of zero samples: it now asks, and keeps the five
// whole records at their own times.
TEST_F(StoreEndsEarly, PowerWaveOfZeroedRecordsKeepsTheWholeOnesOnly) {
  std::vector<uint64_t> times;
  MakeCard([&](const std::string& data) {
    const std::string path = data + "DAT00005/EVENTS/EVT00000.WAV";
    std::string bytes = Read(path);
    constexpr size_t kRecord = 14428;
    for (size_t k = 0; 4 + (k + 1) * kRecord <= bytes.size(); ++k)
      times.push_back(uint64_t{At<uint32_t>(bytes, 4 + k * kRecord + 4)} * 1000 +
                      At<uint16_t>(bytes, 4 + k * kRecord + 8));
    std::fill(bytes.begin() + 4 + 5 * kRecord, bytes.end(), '\0');
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  });
  ASSERT_EQ(times.size(), 10u);
  Download(5, true);
  ASSERT_EQ(ui_.keepQuestions.size(), 1u);
  EXPECT_NE(ui_.keepQuestions[0].find("5 of 10 waveform records are whole"), std::string::npos) << ui_.keepQuestions[0];
  ASSERT_TRUE(handOver_.view);
  const ks::vector& records = handOver_.view->measurement().records;
  ASSERT_EQ(CountOf(records, ks::code::Waveform), 5 * 750);
  double first = -1, last = -1;
  for (int32_t i = 0; i < records.ItemCount(); ++i)
    if (records.ItemAt(i)->type == ks::code::Waveform) {
      if (first < 0) first = records.ItemAt(i)->timeStamp;
      last = records.ItemAt(i)->timeStamp;
    }
  EXPECT_NEAR((first - ks::InstrumentTimeToDateTime(times[0])) * 86400000.0, 0.0, 1.0);
  // The last sample of the fifth record, 200 ms after its start less one sample.
  EXPECT_NEAR((last - ks::InstrumentTimeToDateTime(times[4])) * 86400000.0, 200.0 - 200.0 / 750, 1.0);
  zt::CancelDLL();
}

// Store 1's TRD.IDX with TRD00002.DAT starting 30 minutes before
// TRD00001.DAT ends (a clock set back during the recording) downloaded
// without a word: the chart drew two stair lines over each other and the
// saved file held 30 pairs of records at one time. With the entry two hours
// before the first record the dialog showed the duration "0d -1h 0m 0s 0ms"
// and the store could not be downloaded at all. The dialog spans the
// records' earliest to latest, the trend job asks whether to keep what is
// whole and names the file and the times where the trend goes back, and the
// measurement holds each record once, at its own time, in time order, also
// once saved and opened again. An entry before the store's start gives its
// records no time of the store: the question names the file, and they are
// left out.
TEST_F(StoreEndsEarly, RegressionATrendIndexThatGoesBackWasCarriedIntoTheMeasurement) {
  constexpr uint32_t kMinute = 60;
  struct Case {
    const char* what;
    int32_t secondStartMinute;  // TRD00002.DAT's entry's start after the first record
    bool startIsEnd;            // its end the same as its start
    const char* duration;
    const char* question;
    uint32_t records;
    int32_t firstMinute;  // of the first record kept, after the store's first
  } cases[] = {
      {"30 minutes back", 30, false, "0d 1h 30m 0s 0ms",
       "The store's trend goes back in time: TRD00002.DAT starts at 0 30, before 0 59, the time of the record before "
       "it. 90 of 120 trend records are whole at times of their own.\n\nKeep the whole records, each at its own time, "
       "and go on with the download?",
       90, 0},
      {"two hours before the first record", -120, false, "0d 1h 0m 0s 0ms",
       "The store's trend index is damaged: its entry of TRD00002.DAT gives the file's records times outside the "
       "store's recording. 60 of 120 trend records are whole.\n\nKeep the whole records, each at its own time, and "
       "go on with the download?",
       60, 0},
      {"the second file's start its end", 60, true, "0d 1h 0m 0s 0ms",
       "The store's trend index is damaged: its entry of TRD00002.DAT gives the file's records no time. 60 of 120 "
       "trend records are whole.\n\nKeep the whole records, each at its own time, and go on with the download?",
       60, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t firstMs = 0;
    MakeCard([&](const std::string& data) {
      const std::string path = data + "DAT00001/TREND/TRD.IDX";
      std::string index = Read(path);
      firstMs = uint64_t{At<uint32_t>(index, 4 + 4)} * 1000;
      const int64_t start = static_cast<int64_t>(At<uint32_t>(index, 4 + 4)) + c.secondStartMinute * int64_t{kMinute};
      const uint32_t at[2] = {static_cast<uint32_t>(start),
                              static_cast<uint32_t>(c.startIsEnd ? start : start + 59 * kMinute)};
      std::memcpy(&index[24 + 4], &at[0], 4);
      std::memcpy(&index[24 + 12], &at[1], 4);
      std::ofstream(path, std::ios::binary | std::ios::trunc) << index;
    });
    // A time as the question gives it: its minutes after the first record (a
    // whole hour and the minutes, or the minutes before it).
    ui_.dateText = [firstMs](ks::DateTime t) {
      const int64_t minutes = std::llround((t - ks::InstrumentTimeToDateTime(firstMs)) * 1440.0);
      return minutes < 0 ? "0 " + std::to_string(minutes)
                         : std::to_string(minutes / 60) + " " + std::to_string(minutes % 60);
    };
    Download(1, true);
    EXPECT_EQ(ui_.edits[dl::InfoEdit::EditDuration], c.duration);
    EXPECT_LT(session_.MeasurementStart, session_.MeasurementEnd);
    ASSERT_EQ(ui_.keepQuestions.size(), 1u);
    EXPECT_EQ(ui_.keepQuestions[0], "Kestrum - Warning - Download: " + std::string(c.question));
    EXPECT_TRUE(seam_.messages.empty()) << seam_.messages.front().caption << ": " << seam_.messages.front().text;
    ASSERT_TRUE(handOver_.view);
    const std::unique_ptr<ks::view::TVen> saved = SavedAndOpened("goesback");
    for (const ks::vector* records : {&handOver_.view->measurement().records, &saved->measurement().records}) {
      std::vector<double> times;
      for (int32_t i = 0; i < records->ItemCount(); ++i)
        if (records->ItemAt(i)->type == ks::code::RMSVoltPhN) times.push_back(records->ItemAt(i)->timeStamp);
      ASSERT_EQ(times.size(), c.records);
      for (size_t i = 1; i < times.size(); ++i)
        EXPECT_GT(times[i], times[i - 1]) << "record " << i << " goes back or repeats a time";
      EXPECT_NEAR((times.front() - ks::InstrumentTimeToDateTime(
                                       firstMs + static_cast<uint64_t>(c.firstMinute * int64_t{kMinute} * 1000))) *
                      86400000.0,
                  0.0, 1.0);
    }
    zt::CancelDLL();
  }
}

// Store 1's trend written anew over five files of 24 records. Files in time
// order whose numbers are swapped made the download ask "The store's trend
// goes back in time ... 120 of 120 trend records are whole ...?" about a loss
// of none; a second file 30 s after the first's start lost its records to
// times the first did not hold. An erased entry beside an entry equal to the one before it was
// asked about as the step alone, "72 of 96": the erased file's 24 records
// were missing from the question. A store that lost nothing asks nothing; a
// step and an erased entry are both said, with the counts of the whole store.
TEST_F(StoreEndsEarly, RegressionTheDownloadAskedAboutATrendThatLostNothingAndHidAnErasedEntryBesideAStep) {
  constexpr uint32_t kMinute = 60;
  struct Entry {
    int32_t file;        // 0: erased
    int32_t fromMinute;  // after the first record
    int32_t records;     // of the store's, from its record fromRecord
    int32_t fromRecord;
    int32_t laterSeconds = 0;  // its start that many seconds after fromMinute
  };
  const struct {
    const char* what;
    std::vector<Entry> entries;
    const char* question;  // nullptr: none asked
    uint32_t records;      // the measurement's
  } cases[] = {
      {"two file numbers swapped, the files in time order",
       {{2, 0, 24, 0}, {1, 24, 24, 24}, {3, 48, 24, 48}, {4, 72, 24, 72}, {5, 96, 24, 96}},
       nullptr,
       120},
      // Records 30 s apart hold times of their own: both files are kept.
      {"the second of two files 30 s after the first's start", {{1, 0, 60, 0}, {2, 0, 60, 60, 30}}, nullptr, 120},
      {"an entry equal to the one before, and one erased",
       {{1, 0, 24, 0}, {2, 24, 24, 24}, {3, 24, 24, 48}, {0, 0, 24, 72}, {5, 96, 24, 96}},
       "The store's trend index is damaged: one of its entries is erased, so the records of TRD00004.DAT have no "
       "time. The store's trend goes back in time: TRD00003.DAT starts at 0 24, before 0 47, the time of the record "
       "before it. 72 of 120 trend records are whole at times of their own.\n\nKeep the whole records, each at its "
       "own time, and go on with the download?",
       72},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    uint64_t firstMs = 0;
    MakeCard([&](const std::string& data) {
      const std::string trend = data + "DAT00001/TREND/";
      const std::string index = Read(trend + "TRD.IDX");
      const uint32_t t0 = At<uint32_t>(index, 4 + 4);
      firstMs = uint64_t{t0} * 1000;
      // The store's 120 records, each of the same size.
      std::string records;
      for (const char* name : {"TRD00001.DAT", "TRD00002.DAT"}) records += Read(trend + name).substr(4);
      const size_t size = records.size() / 120;
      std::string written = index.substr(0, 4);
      for (const Entry& e : c.entries) {
        std::string entry(20, e.file ? '\0' : '\xff');
        if (e.file) {
          const uint32_t from =
              t0 + static_cast<uint32_t>(e.fromMinute) * kMinute + static_cast<uint32_t>(e.laterSeconds);
          const uint32_t to = from + static_cast<uint32_t>(e.records - 1) * kMinute;
          const uint16_t file = static_cast<uint16_t>(e.file), rows = static_cast<uint16_t>(e.records);
          std::memcpy(&entry[0], &file, 2);
          std::memcpy(&entry[2], &rows, 2);
          std::memcpy(&entry[4], &from, 4);
          std::memcpy(&entry[12], &to, 4);
        }
        written += entry;
      }
      written += std::string("\xff\xff", 2) + std::string(18, '\0');
      std::ofstream(trend + "TRD.IDX", std::ios::binary | std::ios::trunc) << written;
      // Each file holds its entry's records (the erased entry's: the fourth).
      for (size_t k = 0; k < c.entries.size(); ++k) {
        const Entry& e = c.entries[k];
        const int32_t file = e.file ? e.file : static_cast<int32_t>(k + 1);
        char name[16];
        std::snprintf(name, sizeof name, "TRD%05d.DAT", file);
        std::ofstream(trend + name, std::ios::binary | std::ios::trunc)
            << index.substr(0, 4) +
                   records.substr(static_cast<size_t>(e.fromRecord) * size, static_cast<size_t>(e.records) * size);
      }
    });
    ui_.dateText = [firstMs](ks::DateTime t) {
      const int64_t minutes = std::llround((t - ks::InstrumentTimeToDateTime(firstMs)) * 1440.0);
      return std::to_string(minutes / 60) + " " + std::to_string(minutes % 60);
    };
    Download(1, true);
    if (c.question) {
      ASSERT_EQ(ui_.keepQuestions.size(), 1u);
      EXPECT_EQ(ui_.keepQuestions[0], "Kestrum - Warning - Download: " + std::string(c.question));
    } else {
      EXPECT_TRUE(ui_.keepQuestions.empty()) << ui_.keepQuestions.front();
    }
    EXPECT_TRUE(seam_.messages.empty()) << seam_.messages.front().caption << ": " << seam_.messages.front().text;
    ASSERT_TRUE(handOver_.view);
    const ks::vector& records = handOver_.view->measurement().records;
    std::vector<double> times;
    for (int32_t i = 0; i < records.ItemCount(); ++i)
      if (records.ItemAt(i)->type == ks::code::RMSVoltPhN) times.push_back(records.ItemAt(i)->timeStamp);
    EXPECT_EQ(times.size(), c.records);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]) << "record " << i;
    zt::CancelDLL();
  }
}

}  // namespace
