// The download dialog offscreen: a store-maker card and the simulator as the
// instrument's port through the real instrument library (select, preview,
// download into a view window with the store's records), and the selection
// rules on the preview chart's kit model. Pictures of both pages go to the
// build folder (download_dialog_*.png).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "app/charts/kit/chart_widget.h"
#include "app/charts/kit/label_format.h"
#include "app/download/dialog/background_call.h"
#include "app/download/dialog/preview_chart.h"
#include "app/download/dialog/tdescargavessor.h"
#include "app/download/download_texts.h"
#include "app/download/instrument_library.h"
#include "app/download/measurement_import.h"
#include "app/download/memory_estimate.h"
#include "app/download/screen_import.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/record_bits.h"
#include "app/model/records.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/util_time.h"
#include "app/model/work_folder.h"
#include "app/platform/shown_text.h"
#include "app/view/tven.h"
#include "tests/download/fake_chain_ui.h"
#include "tests/download/fake_tavik.h"
#include "tests/shell/fake_seam.h"
#include "tests/support/german_locale.h"
#include "tools/simulator/sim_process.h"
#include "tools/store_maker/store_maker.h"

namespace dl = ks::download;
namespace zt = ks::zelvotavik;
namespace ts = tavik::store;
using namespace ks::charts;

namespace {

std::string BinDir() {
  const char* bin = std::getenv("KESTRUM_BIN_DIR");
  return bin ? bin : "bin";
}

// The main window's share at the end of a download: a view, the import, the load.
class ViewHandOver : public dl::DownloadHandOver {
 public:
  dl::DownloadTarget* NewDownloadView() override {
    views.push_back(std::make_unique<ks::view::TVen>());
    return views.back().get();
  }
  void ImportInto(dl::DownloadTarget& target, dl::DecoderContext& context) override {
    auto& view = static_cast<ks::view::TVen&>(target);
    if (!dl::ImportMeasurement(view, context)) throw std::runtime_error("import failed");
    dl::ImportScreens(view.measurement().screens, context.session, context.ui);
    view.LoadView();
  }
  void CloseDownloadView(dl::DownloadTarget& target) override { ++closed, last = &target; }
  std::vector<std::unique_ptr<ks::view::TVen>> views;
  int closed = 0;
  dl::DownloadTarget* last = nullptr;
};

std::map<uint8_t, int32_t> CountByType(const ks::vector& records) {
  std::map<uint8_t, int32_t> n;
  for (int32_t i = 0; i < records.ItemCount(); ++i) ++n[records.ItemAt(i)->type];
  return n;
}

class DownloadDialog : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "download_dialog_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  void SetUp() override {
    ASSERT_TRUE(ks::RecreateWorkFolder());
    dl::SetDecoderWaitMilliseconds(0);
    ks::view::TVen::LoadingWaitMs = 0;
    ks::SetKestrumDbLibraryPath(BinDir() + "/libs/libKestrumDB.so");
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath(BinDir() + "/libs/libZelvo_Tavik.so");
    card_ = (std::filesystem::path(ks::PrivateTempFolder()) / "dialogcard").string();
    std::filesystem::remove_all(card_);
    ts::MakeCard(card_, made_);
    dialog_ = std::make_unique<dl::TDescargaVessor>(nullptr);
    dialog_->ShowModal = [](dl::TDescargaVessor& d) { d.show(); };
    dialog_->SetHandOver(&handOver_);
  }
  void TearDown() override {
    dialog_.reset();
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath("");
    std::filesystem::remove_all(card_);
  }
  void Picture(const std::string& name) {
    QApplication::processEvents();
    const char* out = std::getenv("KESTRUM_BUILD_DIR");
    EXPECT_TRUE(dialog_->grab().save(QString::fromStdString(std::string(out ? out : ".") + "/" + name)));
  }
  int RowOf(uint32_t storeId) {
    for (size_t i = 0; i < dialog_->session().Measurements.size(); ++i)
      if (dialog_->session().Measurements[i].StoreId == static_cast<int16_t>(storeId)) return static_cast<int>(i);
    ADD_FAILURE() << "store " << storeId << " not listed";
    return 0;
  }
  // Selects a store's line and clicks it (device information, overview, event list, preview).
  void Select(uint32_t storeId) {
    dialog_->ListaMedidas->setCurrentRow(RowOf(storeId));
    dialog_->ListaMedidasClick();
  }
  // Selects, downloads the whole store with its events, and checks the view's records.
  void DownloadLogger(const std::string& picture) {
    const ts::DataStore& store = made_.stores[0];
    Select(store.id);
    ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
    EXPECT_GT(dialog_->ListaParametros->count(), 0);
    EXPECT_EQ(dialog_->previewChart().SeriesCount(), 3) << "the first parameter's preview";
    EXPECT_TRUE(dialog_->BotonDownload->isEnabled());
    dialog_->SetCheckedAndClick(dialog_->CBEvents, true);
    if (!picture.empty()) Picture(picture);
    dialog_->BotonDownloadClick();
    ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
    ASSERT_EQ(handOver_.views.size(), 1u);
    const auto n = CountByType(handOver_.views[0]->measurement().records);
    EXPECT_EQ(n.at(ks::code::RMSVoltPhN), static_cast<int32_t>(store.records));
    EXPECT_EQ(n.at(ks::code::Frecuencia), static_cast<int32_t>(store.records));
    EXPECT_GT(n.at(ks::code::EventoVessor), 0);
    EXPECT_EQ(handOver_.closed, 0);
    EXPECT_FALSE(dialog_->isVisible()) << "closed after the hand-over";
  }

  RecordingSeam seam_;
  ViewHandOver handOver_;
  std::unique_ptr<dl::TDescargaVessor> dialog_;
  ts::Card made_ = ts::Profile("events");
  std::string card_;
};

// The start and end fields: short date and long time, seconds included, in
// the user's locale.
TEST(DownloadDialogTimes, StartAndEndTimesLostTheirSeconds) {
  const double at = EncodeDateTime(2024, 3, 5, 14, 7, 5, 250);
  struct Case {
    QLocale locale;
    double t;
    const char* text;
  } cases[] = {
      {QLocale(QLocale::English, QLocale::UnitedStates), at, "3/5/24 2:07:05 PM"},
      {QLocale(QLocale::German, QLocale::Germany), at, "05.03.24 14:07:05"},
      {QLocale(QLocale::German, QLocale::Germany), EncodeDateTime(2024, 3, 5), "05.03.24"},
  };
  for (const Case& k : cases) {
    // Newer locale data puts a narrow no-break space before "PM".
    const std::string text = QString::fromStdString(dl::ShortDateLongTimeText(k.t, k.locale))
                                 .replace(QChar(0x202F), QLatin1Char(' '))
                                 .toStdString();
    EXPECT_EQ(text, k.text) << k.locale.name().toStdString();
  }
}

TEST_F(DownloadDialog, CardSelectPreviewDownload) {
  dialog_->OpenCardFolder(card_, false);  // the card's root stands for its ZELVO folder
  EXPECT_TRUE(dialog_->CardMode);
  EXPECT_EQ(dialog_->windowTitle().toStdString(), "ZELVO Tavik SD Card");
  ASSERT_EQ(dialog_->ListaMedidas->count(), static_cast<int>(made_.stores.size()));
  EXPECT_EQ(dialog_->CheckListPantallas->count(), static_cast<int>(made_.screens.size()));
  DownloadLogger("download_dialog_measurements.png");
}

// Store 1's TRD.IDX with TRD00002.DAT's entry two hours before the first
// record: the dialog showed the duration "0d -1h 0m 0s 0ms", said "Till time
// must be greater than From time" while From read 08:45:40 and Till 09:45:40,
// and kept Download greyed; with the entry 30 minutes back the download went
// on without a word; with its start its end the dialog said "Please select a
// shorter interval". The dialog spans the records' earliest to latest, lets
// the store be downloaded, and the download asks whether to keep what is
// whole, naming the file and the times (pictures download_dialog_trend_*.png).
// The entry two hours before the first record lies before the store's start:
// its records have no time of the store, and the question names the file.
TEST_F(DownloadDialog, RegressionAStoreWhoseTrendGoesBackCouldNotBeDownloaded) {
  const struct {
    const char* picture;
    int32_t secondStartMinute;  // after the first record
    bool startIsEnd;
    const char* duration;
    const char* question;  // its start
    size_t records;
  } cases[] = {
      {"download_dialog_trend_back_2h.png", -120, false, "0d 1h 0m 0s 0ms",
       "The store's trend index is damaged: "
       "its entry of TRD00002.DAT gives the file's records times outside the store's recording. 60 of 120",
       60},
      {"download_dialog_trend_overlap.png", 30, false, "0d 1h 30m 0s 0ms",
       "The store's trend goes back in time: "
       "TRD00002.DAT starts at ",
       90},
      {"download_dialog_trend_start_is_end.png", 60, true, "0d 1h 0m 0s 0ms",
       "The store's trend index is damaged: "
       "its entry of TRD00002.DAT gives the file's records no time. 60 of 120",
       60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    SetUp();
    const std::string path = card_ + "/ZELVO/DATA/DAT00001/TREND/TRD.IDX";
    std::string index;
    {
      std::ifstream in(path, std::ios::binary);
      index.assign(std::istreambuf_iterator<char>(in), {});
    }
    uint32_t first = 0;
    std::memcpy(&first, &index[4 + 4], 4);
    const uint32_t at[2] = {
        static_cast<uint32_t>(static_cast<int64_t>(first) + c.secondStartMinute * 60),
        static_cast<uint32_t>(static_cast<int64_t>(first) + c.secondStartMinute * 60 + (c.startIsEnd ? 0 : 59 * 60))};
    std::memcpy(&index[24 + 4], &at[0], 4);
    std::memcpy(&index[24 + 12], &at[1], 4);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << index;
    std::vector<std::string> questions;
    dialog_->AskKeepWhatIsWhole = [&](const std::string& text) {
      questions.push_back(text);
      return true;
    };
    dialog_->OpenCardFolder(card_, false);
    Select(1);
    ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
    EXPECT_EQ(dialog_->EditDuration->text().toStdString(), c.duration);
    EXPECT_TRUE(dialog_->LabelSelectInterval->text().isEmpty()) << dialog_->LabelSelectInterval->text().toStdString();
    EXPECT_TRUE(dialog_->BotonDownload->isEnabled());
    Picture(c.picture);
    dialog_->BotonDownloadClick();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].rfind(c.question, 0), 0u) << questions[0];
    ASSERT_EQ(handOver_.views.size(), 1u);
    const ks::vector& records = handOver_.views[0]->measurement().records;
    std::vector<double> times;
    for (int32_t i = 0; i < records.ItemCount(); ++i)
      if (records.ItemAt(i)->type == ks::code::RMSVoltPhN) times.push_back(records.ItemAt(i)->timeStamp);
    EXPECT_EQ(times.size(), c.records);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]) << i;
    std::printf("%s\n  Duration %s, From %s, Till %s\n  %s\n  records %zu, %s .. %s\n", c.picture,
                dialog_->EditDuration->text().toStdString().c_str(),
                dialog_->EditStartTime->text().toStdString().c_str(),
                dialog_->EditEndTime->text().toStdString().c_str(), questions[0].c_str(), times.size(),
                times.empty() ? "" : ks::shown::FormatDateTimeText(times.front()).c_str(),
                times.empty() ? "" : ks::shown::FormatDateTimeText(times.back()).c_str());
    TearDown();
    handOver_.views.clear();
    handOver_.closed = 0;
    seam_.messages.clear();
  }
}

// Store 1's TRD.IDX written anew, entry by entry: its file, its records, the
// seconds of its first and last record after the store's first record (or,
// `absolute`, since the instrument's epoch); `erased` gives the entry as
// erased flash reads, 0xFF throughout. The end mark follows the entries.
struct IndexEntry {
  uint16_t file = 0, rows = 0;
  int64_t from = 0, to = 0;
  bool absolute = false, erased = false;
};
void WriteTrendIndex(const std::string& trend, uint32_t first, const std::vector<IndexEntry>& entries) {
  std::string b("\x10\0\0\0", 4);
  auto put = [&b](uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) b += static_cast<char>(v >> (8 * i));
  };
  for (const IndexEntry& e : entries) {
    if (e.erased) {
      b += std::string(20, '\xff');
      continue;
    }
    const int64_t base = e.absolute ? 0 : first;
    put(e.file, 2), put(e.rows, 2), put(static_cast<uint64_t>(base + e.from), 4), put(0, 4);
    put(static_cast<uint64_t>(base + e.to), 4), put(0, 4);
  }
  put(0xFFFF, 2);
  b += std::string(18, '\0');
  std::ofstream(trend + "TRD.IDX", std::ios::binary | std::ios::trunc) << b;
}

// Store 1 (120 one-minute records from its start) with its TRD.IDX damaged as
// the card's store maker cannot write it: a five-record TRD00003.DAT nested in
// TRD00001.DAT's span and TRD00002.DAT moved to start half-way through it (the
// trend kept 120 records, 30 at times TRD00001.DAT holds, "120 of 125"), an
// erased second entry (60 of 120 records, nothing asked), a second entry in
// 2137 (45,445 days offered, "Please select a shorter interval", Download
// greyed) or at the instrument's epoch (start 292278924, a negative duration,
// "Till time must be greater than From time", Download greyed), or from and
// to 0xFFFFFFFF s (60 of 120, no word); a complete index of one-record files
// shuffled (a question about a loss of none); TRD.OVR and TRD00002.DAT
// deleted (no trend at all). The dialog shows the span of the whole records,
// within the store's, the store can be downloaded, the download asks about
// what is lost (naming the file) and nothing else, and the view holds every
// whole record once, at its own time, in time order (pictures
// download_dialog_index_*.png).
TEST_F(DownloadDialog, RegressionADamagedTrendIndexEntryBlockedTheDownloadOrKeptRecordsTwice) {
  constexpr uint32_t kFile = 4 + 60 * 9 * 8;  // revision, 60 records of nine values' four words
  const IndexEntry f1{1, 60, 0, 59 * 60}, f2{2, 60, 60 * 60, 119 * 60}, f3{3, 5, 10 * 60, 14 * 60},
      f2Back{2, 60, 30 * 60, 89 * 60};
  constexpr int64_t k2137 = 4007750400;  // 2137-01-01 00:00 in the instrument's seconds
  const struct {
    const char* what;
    std::vector<IndexEntry> entries;  // none: 120 one-record files, shuffled
    bool deleteFiles;                 // TRD.OVR and TRD00002.DAT
    const char* duration;
    const char* question;  // its start; none: nothing asked
    size_t records;
    int32_t firstMinute;    // of the first record kept, after the store's first
    const char* selection;  // what selecting the store tells; none: nothing
  } cases[] = {
      {"nested",
       {f1, f3, f2Back},
       false,
       "0d 1h 30m 0s 0ms",
       "The store's trend goes back in time: TRD00002.DAT starts at ",
       90,
       0},
      {"nested_listed_first",
       {f3, f1, f2Back},
       false,
       "0d 1h 30m 0s 0ms",
       "The store's trend goes back in time: TRD00002.DAT starts at ",
       90,
       0},
      {"erased",
       {f1, {.erased = true}},
       false,
       "0d 1h 0m 0s 0ms",
       "The store's trend index is damaged: one of its entries is erased, so the records of TRD00002.DAT have no "
       "time. 60 of 120",
       60,
       0},
      {"2137",
       {f1, {2, 60, k2137, k2137 + 59 * 60, true}},
       false,
       "0d 1h 0m 0s 0ms",
       "The store's trend index is damaged: its entry of TRD00002.DAT gives the file's records times outside the "
       "store's recording. 60 of 120",
       60,
       0},
      {"epoch",
       {f1, {2, 60, 0, 59 * 60, true}},
       false,
       "0d 1h 0m 0s 0ms",
       "The store's trend index is damaged: its entry of TRD00002.DAT gives the file's records times outside the "
       "store's recording. 60 of 120",
       60,
       0},
      {"all_ones",
       {f1, {2, 60, 0xFFFFFFFF, 0xFFFFFFFF, true}},
       false,
       "0d 1h 0m 0s 0ms",
       "The store's trend index is damaged: its entry of TRD00002.DAT gives the file's records no time. 60 of 120",
       60,
       0},
      {"shuffled", {}, false, "0d 2h 0m 0s 0ms", nullptr, 120, 0},
      {"files_deleted",
       {f1, f2},
       true,
       "0d 2h 0m 0s 0ms",
       "The store ends early: 60 of 120 trend records",
       60,
       0,
       "The store's overview ends early: the preview shows its 0 whole pixels of 12."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    made_ = ts::Profile("events");
    if (c.entries.empty()) made_.stores[0].recordsPerFile = 1;
    SetUp();
    const std::string trend = card_ + "/ZELVO/DATA/DAT00001/TREND/";
    const uint32_t first = made_.stores[0].startSeconds;
    if (c.entries.empty()) {
      std::vector<IndexEntry> each;
      for (uint16_t k = 0; k < 120; ++k) each.push_back({static_cast<uint16_t>(k + 1), 1, k * 60, k * 60});
      std::mt19937 gen(89);
      std::shuffle(each.begin(), each.end(), gen);
      WriteTrendIndex(trend, first, each);
    } else {
      WriteTrendIndex(trend, first, c.entries);
    }
    if (std::string(c.what).starts_with("nested")) {
      // TRD00001.DAT's first five records as TRD00003.DAT.
      std::ifstream in(trend + "TRD00001.DAT", std::ios::binary);
      std::string bytes(std::istreambuf_iterator<char>(in), {});
      ASSERT_EQ(bytes.size(), kFile);
      bytes.resize(4 + 5 * 9 * 8);
      std::ofstream(trend + "TRD00003.DAT", std::ios::binary | std::ios::trunc) << bytes;
    }
    if (c.deleteFiles) {
      std::filesystem::remove(trend + "TRD.OVR");
      std::filesystem::remove(trend + "TRD00002.DAT");
    }
    std::vector<std::string> questions;
    dialog_->AskKeepWhatIsWhole = [&](const std::string& text) {
      questions.push_back(text);
      return true;
    };
    dialog_->OpenCardFolder(card_, false);
    Select(1);
    std::printf(
        "%s\n  Duration %s, From %s, Till %s, label \"%s\", Download %s%s\n", c.what,
        dialog_->EditDuration->text().toStdString().c_str(), dialog_->EditStartTime->text().toStdString().c_str(),
        dialog_->EditEndTime->text().toStdString().c_str(), dialog_->LabelSelectInterval->text().toStdString().c_str(),
        dialog_->BotonDownload->isEnabled() ? "enabled" : "greyed",
        seam_.messages.empty() ? "" : ("\n  message: " + seam_.messages[0].text).c_str());
    const ks::DateTime storeFirst = ks::InstrumentTimeToDateTime(uint64_t{first} * 1000);
    const double minute = 1.0 / 1440;
    EXPECT_EQ(dialog_->EditDuration->text().toStdString(), c.duration);
    EXPECT_GE(dialog_->session().MeasurementStart, storeFirst - minute - 1e-9) << "before the store's start";
    EXPECT_LE(dialog_->session().MeasurementEnd, storeFirst + 120 * minute + 1e-9) << "after the store's end";
    EXPECT_TRUE(dialog_->LabelSelectInterval->text().isEmpty()) << dialog_->LabelSelectInterval->text().toStdString();
    EXPECT_TRUE(dialog_->BotonDownload->isEnabled());
    if (c.selection) {
      ASSERT_EQ(seam_.messages.size(), 1u);
      EXPECT_EQ(seam_.messages[0].text, c.selection);
    } else {
      EXPECT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
    }
    Picture(std::string("download_dialog_index_") + c.what + ".png");
    seam_.messages.clear();
    dialog_->BotonDownloadClick();
    EXPECT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
    if (c.question) {
      ASSERT_EQ(questions.size(), 1u);
      EXPECT_EQ(questions[0].rfind(c.question, 0), 0u) << questions[0];
    } else {
      EXPECT_TRUE(questions.empty()) << questions.front();
    }
    ASSERT_EQ(handOver_.views.size(), 1u);
    const ks::vector& records = handOver_.views[0]->measurement().records;
    std::vector<double> times;
    for (int32_t i = 0; i < records.ItemCount(); ++i)
      if (records.ItemAt(i)->type == ks::code::RMSVoltPhN) times.push_back(records.ItemAt(i)->timeStamp);
    std::printf("  %s\n  records %zu\n", questions.empty() ? "nothing asked" : questions[0].c_str(), times.size());
    ASSERT_EQ(times.size(), c.records);
    EXPECT_NEAR((times.front() - storeFirst - c.firstMinute * minute) * 86400000.0, 0.0, 1.0);
    for (size_t i = 1; i < times.size(); ++i)
      EXPECT_NEAR((times[i] - times[i - 1]) * 86400000.0, 60000.0, 1.0) << "record " << i << " not at its own time";
    TearDown();
    handOver_.views.clear();
    handOver_.closed = 0;
    seam_.messages.clear();
  }
}

// Store 1's TRD00001.DAT erased (0xFF, as erased flash reads) from its
// middle, its size kept, or with 720 bytes erased at byte 400: the dialog
// downloaded the store without a word, its chart half an hour of a flat
// 220 V on every phase (or eleven records of the erased bytes). The download
// asks whether to keep what is whole, as for a zero-filled tail, and keeps
// the card's records alone (pictures download_dialog_trend_erased_*.png).
TEST_F(DownloadDialog, RegressionAnErasedTrendFileWasDownloadedWithoutAWord) {
  const struct {
    const char* picture;
    size_t from, length;  // length 0: to the file's end
    uint32_t whole;
  } cases[] = {
      {"download_dialog_trend_erased_half.png", 0, 0, 89},
      {"download_dialog_trend_erased_block.png", 400, 720, 109},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.picture);
    SetUp();
    const std::string path = card_ + "/ZELVO/DATA/DAT00001/TREND/TRD00001.DAT";
    std::string bytes;
    {
      std::ifstream in(path, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t from = c.length ? c.from : bytes.size() / 2, to = c.length ? c.from + c.length : bytes.size();
    std::fill(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to), '\xff');
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    // The question as the user gets it: the dialog's own Yes/No box, answered Yes.
    std::vector<std::string> questions;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible()) continue;
        questions.push_back(box->windowTitle().toStdString() + ": " + box->text().toStdString());
        const char* out = std::getenv("KESTRUM_BUILD_DIR");
        EXPECT_TRUE(box->grab().save(QString::fromStdString(std::string(out ? out : ".") + "/question_" + c.picture)));
        box->button(QMessageBox::Yes)->click();
      }
    });
    answer.start(50);
    dialog_->OpenCardFolder(card_, false);
    Select(1);
    ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
    EXPECT_TRUE(dialog_->BotonDownload->isEnabled());
    Picture(c.picture);
    dialog_->BotonDownloadClick();
    answer.stop();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], "Kestrum - Warning - Download: The store ends early: " + std::to_string(c.whole) +
                                " of 120 trend records are whole.\n\nKeep the whole records, each at its own time, "
                                "and go on with the download?");
    ASSERT_EQ(handOver_.views.size(), 1u);
    const auto n = CountByType(handOver_.views[0]->measurement().records);
    EXPECT_EQ(n.at(ks::code::RMSVoltPhN), static_cast<int32_t>(c.whole));
    std::printf("%s\n  %s\n  voltage records %d\n", c.picture, questions[0].c_str(), n.at(ks::code::RMSVoltPhN));
    TearDown();
    handOver_.views.clear();
    handOver_.closed = 0;
    seam_.messages.clear();
  }
}

// The message boxes with the result code's text as the program's seam gives it.
class ProgramTextsSeam : public RecordingSeam {
 public:
  std::string ResultCodeText(int32_t result) override { return dl::DownloadTexts().ResultCodeText(result); }
};

// A card download into a full temporary folder said only "Can't access
// needed file." in a box titled "Kestrum - DLL Error - QueryStoreList": the
// library could not write its result file there. The box names the full
// folder and what it has left, as an open does, with the error's title.
TEST_F(DownloadDialog, RegressionACardDownloadIntoAFullTemporaryFolderSaidOnlyThatAFileWasNotAccessible) {
  ProgramTextsSeam seam;
  // The work folder on a file system of 1 MB of its own, filled by a file
  // that is already deleted (the library empties the folder when it starts).
  std::string work = ks::WorkFolder();
  work.pop_back();
  if (::mount("tmpfs", work.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0)
    GTEST_SKIP() << "no file system of 1 MB can be mounted here: " << std::strerror(errno);
  struct Unmount {
    std::string path;
    int fill = -1;
    ~Unmount() {
      if (fill >= 0) ::close(fill);
      ::umount2(path.c_str(), MNT_DETACH);
    }
  } unmount{work};
  unmount.fill = ::open((work + "/fill").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(unmount.fill, 0);
  const std::string block(4096, 'x');
  while (::write(unmount.fill, block.data(), block.size()) == static_cast<ssize_t>(block.size())) {
  }
  ASSERT_EQ(::unlink((work + "/fill").c_str()), 0);
  dialog_->OpenCardFolder(card_, false);
  ASSERT_FALSE(seam.messages.empty());
  const std::string full = "The temporary folder " + work + " is full (";
  EXPECT_EQ(seam.messages.front().text.rfind(full, 0), 0u) << seam.messages.front().text;
  EXPECT_NE(seam.messages.front().text.find(" free): the download's files do not fit there."), std::string::npos)
      << seam.messages.front().text;
  EXPECT_EQ(seam.messages.front().caption, ks::texts::Tx(ks::texts::Label::CadenaError));
  for (const auto& m : seam.messages) EXPECT_EQ(m.text.find("needed file"), std::string::npos) << m.text;
}

// Store 1's SETUP.BIN with its second half zero-filled (its size kept, as a
// power loss on a FAT card leaves it) passed as a setup of zeros: its
// channel masks read 0, so the overview held no value, and the dialog said
// "Error decoding time" with Download greyed, nothing naming the file. The
// setup that lost its channels while the trend holds values is damaged:
// selecting the store says so, naming the file, and nothing of it is
// downloaded; the store stays listed (picture download_dialog_setup_zero_tail.png).
TEST_F(DownloadDialog, RegressionASetupWithAZeroFilledSecondHalfSaidErrorDecodingTime) {
  const struct {
    const char* what;
    size_t zerosFromEnd;  // 0: the second half
  } cases[] = {
      {"the second half", 0},
      {"from its channel masks on", 312},  // 150 masks, 2 bytes, 4 carried, 148 user settings, 8 carried
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    ProgramTextsSeam seam;
    const std::string path = card_ + "/ZELVO/DATA/DAT00001/SETUP.BIN";
    std::string setup;
    {
      std::ifstream in(path, std::ios::binary);
      setup.assign(std::istreambuf_iterator<char>(in), {});
    }
    const size_t from = c.zerosFromEnd ? setup.size() - c.zerosFromEnd : setup.size() / 2;
    std::fill(setup.begin() + static_cast<long>(from), setup.end(), '\0');
    std::ofstream(path, std::ios::binary | std::ios::trunc) << setup;
    dialog_->OpenCardFolder(card_, false);
    ASSERT_EQ(dialog_->ListaMedidas->count(), static_cast<int>(made_.stores.size())) << "the store stays listed";
    Select(1);
    if (!c.zerosFromEnd) Picture("download_dialog_setup_zero_tail.png");
    std::printf(
        "%s: %s\n  Download %s, interval label \"%s\"\n", c.what,
        seam.messages.empty() ? "no message" : (seam.messages[0].caption + ": " + seam.messages[0].text).c_str(),
        dialog_->BotonDownload->isEnabled() ? "enabled" : "greyed",
        dialog_->LabelSelectInterval->text().toStdString().c_str());
    EXPECT_NE(dialog_->LabelSelectInterval->text().toStdString(), "Error decoding time");
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_NE(seam.messages[0].text.find("SETUP.BIN"), std::string::npos) << seam.messages[0].text;
    seam.messages.clear();
    if (dialog_->BotonDownload->isEnabled()) {
      dialog_->BotonDownloadClick();
      ASSERT_EQ(seam.messages.size(), 1u);
      EXPECT_NE(seam.messages[0].text.find("SETUP.BIN"), std::string::npos) << seam.messages[0].text;
    }
    EXPECT_TRUE(handOver_.views.empty()) << "nothing of the damaged setup is taken";
    TearDown();
  }
}

TEST_F(DownloadDialog, SimulatorAsTheInstrumentsPort) {
  tavikSim::SimProcess sim;
  const std::string dev = sim.Start({"--store", card_, "--id", "ZELVO RV5 Tavik;V05.10;2024-01-31"});
  ASSERT_EQ(zt::SetPortDevice(5, dev), 0);
  dialog_->ComPortName = "COM5";
  dialog_->SelectedPortText = "ZELVO Tavik (COM5)";  // the instrument's own entry: the rate is set, not kept
  std::string model, firmware;
  dialog_->OnIdentified = [&](const std::string& m, const std::string& f) { model = m, firmware = f; };
  EXPECT_EQ(dialog_->ConnectInstrument(), 0);
  ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().caption << ": " << seam_.messages.front().text;
  EXPECT_EQ(model, "ZELVO RV5 Tavik");
  EXPECT_EQ(firmware, "V05.10");
  EXPECT_EQ(dialog_->ListaMedidas->count(), static_cast<int>(made_.stores.size()));
  DownloadLogger("");
  zt::Disconnect();
}

TEST_F(DownloadDialog, WindowAndScreensRules) {
  dialog_->OpenCardFolder(card_ + "/ZELVO", false);
  Select(made_.stores[0].id);
  ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
  dl::DownloadSession& s = dialog_->session();
  ASSERT_FALSE(s.PreviewRecords.empty());
  // The band's end dragged past the last record snaps to it.
  TColorBandTool& band = dl::PreviewBand(dialog_->previewChart());
  band.DragEdgeTo(2, s.PreviewRecords.back()->timeStamp + 1.0);
  EXPECT_DOUBLE_EQ(band.EndValue, s.PreviewRecords.back()->timeStamp);
  EXPECT_DOUBLE_EQ(s.PreviewEnd, s.PreviewRecords.back()->timeStamp);
  EXPECT_TRUE(dialog_->BotonDownload->isEnabled());
  // Start equal to end.
  dialog_->SelFechaIni2->setCurrentIndex(dialog_->SelFechaIni2->count() - 1);
  dialog_->SelFechaIni2Change();
  dialog_->SelHoraIni2->setCurrentIndex(dialog_->SelHoraIni2->findText(dialog_->SelHoraFin2->currentText()));
  dialog_->SelHoraIni2Change();
  EXPECT_EQ(dialog_->LabelSelectInterval->text().toStdString(), "Till time must be greater than From time");
  EXPECT_FALSE(dialog_->BotonDownload->isEnabled());

  // Screens: checking the last unchecked screen offers to uncheck all.
  dialog_->Pestanyas->setCurrentIndex(1);
  ASSERT_GE(dialog_->CheckListPantallas->count(), 2);
  EXPECT_EQ(dialog_->CheckAll->text().toStdString(), "Check all screens");
  for (int i = 0; i < dialog_->CheckListPantallas->count(); ++i) {
    dialog_->CheckListPantallas->setCurrentRow(i);
    dialog_->CheckListPantallas->item(i)->setCheckState(Qt::Checked);
  }
  EXPECT_EQ(dialog_->CheckAll->text().toStdString(), "Uncheck all screens");
  EXPECT_TRUE(dialog_->DownloadScreen->isEnabled());
  EXPECT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
  EXPECT_FALSE(dialog_->ImageScreen->pixmap().isNull()) << "the checked screen is shown";
  Picture("download_dialog_screens.png");
  dialog_->CheckAllClick();
  EXPECT_EQ(dialog_->CheckAll->text().toStdString(), "Check all screens");
  EXPECT_FALSE(dialog_->DownloadScreen->isEnabled());
}

// Ticking a screen's box shows that screen, also when another line was the
// selected one.
TEST_F(DownloadDialog, TickingAScreenWhileAnotherLineIsSelectedShowedNothing) {
  dialog_->OpenCardFolder(card_, false);
  dialog_->Pestanyas->setCurrentIndex(1);
  ASSERT_GE(dialog_->CheckListPantallas->count(), 2);
  dialog_->CheckListPantallas->setCurrentRow(0);
  dialog_->CheckListPantallas->item(1)->setCheckState(Qt::Checked);
  EXPECT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
  EXPECT_EQ(dialog_->CheckListPantallas->currentRow(), 1);
  EXPECT_FALSE(dialog_->ImageScreen->pixmap().isNull()) << "the ticked screen is shown";
  EXPECT_EQ(dialog_->session().ShownScreenId, dialog_->session().Screens[1].StoreId);
}

// A card whose screen file is gone lists that screen as "Invalid Store";
// clicking the line opened a box titled with the library's function
// ("Kestrum - DLL Error - QueryScreen", "The specified identifier is
// invalid."). The line says in the status what is the matter, and no box
// comes.
TEST_F(DownloadDialog, RegressionAMissingScreenFileAnsweredWithALibraryErrorBox) {
  std::filesystem::path gone;
  for (const auto& f : std::filesystem::directory_iterator(card_ + "/ZELVO/SCREENS"))
    if (f.path().filename() == "SCRN0002.INT") gone = f.path();
  ASSERT_FALSE(gone.empty());
  std::filesystem::remove(gone);
  dialog_->OpenCardFolder(card_, false);
  dialog_->Pestanyas->setCurrentIndex(1);
  int invalid = -1;
  for (int i = 0; i < dialog_->CheckListPantallas->count(); ++i)
    if (dialog_->CheckListPantallas->item(i)->text().contains("Invalid Store")) invalid = i;
  ASSERT_GE(invalid, 0);
  dialog_->CheckListPantallas->setCurrentRow(invalid);
  dialog_->CheckListPantallas->item(invalid)->setSelected(true);
  dialog_->CheckListPantallasClick();
  EXPECT_TRUE(seam_.messages.empty()) << seam_.messages.front().caption << ": " << seam_.messages.front().text;
  EXPECT_EQ(dialog_->StatusBar->currentMessage().toStdString(), "This screen is missing on the card.");
  EXPECT_TRUE(dialog_->ImageScreen->pixmap().isNull());
}

// What to take along is chosen per store: "Download all screens" ticked for
// one store stayed ticked for the next.
TEST_F(DownloadDialog, DownloadAllScreensStayedTickedFromStoreToStore) {
  dialog_->OpenCardFolder(card_, false);
  Select(made_.stores[0].id);
  dialog_->SetCheckedAndClick(dialog_->CBAllScreens, true);
  ASSERT_TRUE(dialog_->CBAllScreens->isChecked());
  Select(made_.stores[1].id);
  EXPECT_FALSE(dialog_->CBAllScreens->isChecked());
}

TEST_F(DownloadDialog, MonitorAndPowerWaveStores) {
  dialog_->OpenCardFolder(card_, false);
  for (const ts::DataStore& store : made_.stores) {
    if (store.title.find("Monitor") == std::string::npos && store.title.find("Power") == std::string::npos) continue;
    SCOPED_TRACE(store.title);
    Select(store.id);
    ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
    const bool monitor = store.title.find("Monitor") != std::string::npos;
    if (monitor) {
      EXPECT_EQ(dl::PreviewAnnotation(dialog_->previewChart()).Text, "Preview chart is not available in Monitor mode");
      EXPECT_FALSE(dialog_->SelFechaIni2->isEnabled());
      EXPECT_TRUE(dialog_->CBEvents->isChecked());
    } else {
      EXPECT_FALSE(dialog_->CBEvents->isEnabled());
      EXPECT_FALSE(dialog_->CBEvents->isChecked());
    }
    dialog_->chain().ClearJobLog();
    dialog_->BotonDownloadClick();
    const auto& jobs = dialog_->chain().JobsStarted();
    if (monitor) {
      // The monitor store carries its standards report: both reports are
      // read and the download is handed over.
      EXPECT_EQ(jobs, (std::vector<dl::DownloadJob>{dl::JobTrend, dl::JobDirectSetup, dl::JobDirectLimits,
                                                    dl::Job50160Report, dl::Job32145Report}));
      EXPECT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
      ASSERT_FALSE(handOver_.views.empty());
      EXPECT_EQ(handOver_.views.back()->measurement().report50160->Results[0].Parameter, 78u);
    } else {
      EXPECT_EQ(jobs, (std::vector<dl::DownloadJob>{dl::JobTrend, dl::JobPowerWave, dl::JobDirectSetup}));
      EXPECT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
      ASSERT_FALSE(handOver_.views.empty());
      EXPECT_GT(handOver_.views.back()->measurement().records.ItemCount(), 0);
    }
    seam_.messages.clear();
    dialog_->show();
    dialog_->OpenCardFolder(card_, false);
  }
}

TEST_F(DownloadDialog, NoAnswerWithTheFakeLibraryShowsOneBoxAndNoDialog) {
  zt::UnloadInstrumentLibrary();
  const char* dir = std::getenv("FAKE_TAVIK_DIR");
  const std::string fakePath = std::string(dir ? dir : ".") + "/libFakeTavik.so";
  zt::SetLibraryPath(fakePath);
  fake::FakeTavik fake(fakePath);
  fake.Reset();
  fake.Script("InitCommunication", 4);
  dialog_->ComPortName = "COM9";
  dialog_->SelectedPortText = "COM9";
  EXPECT_EQ(dialog_->ConnectInstrument(), 0);
  ASSERT_EQ(seam_.messages.size(), 1u);
  EXPECT_EQ(seam_.messages[0].caption, "Kestrum - Connecting to the instrument");  // what the user did
  EXPECT_FALSE(dialog_->isVisible());
  const std::string log = fake.Log();
  EXPECT_NE(log.find("InitCommunication(9,460800,1)"), std::string::npos) << log;
  EXPECT_NE(log.find("InitCommunication(9,1200,1)"), std::string::npos) << "every rate tried";
  EXPECT_NE(log.find("Disconnect()"), std::string::npos);
  EXPECT_EQ(log.find("Connect("), std::string::npos);
}

// While a transfer runs, Cancel stays usable, and Escape cancels it as
// Cancel and the close box do: the library is cancelled, the chain stops
// without a word and no view opens when the transfer ends.
TEST_F(DownloadDialog, EscapeDuringATransferCancelsItAndNoViewOpens) {
  fake::HeldJobRunner runner;
  dialog_ = std::make_unique<dl::TDescargaVessor>(nullptr, &runner);
  dialog_->ShowModal = [](dl::TDescargaVessor& d) { d.show(); };
  dialog_->SetHandOver(&handOver_);
  dialog_->OpenCardFolder(card_, false);
  Select(made_.stores[0].id);
  while (runner.Running()) runner.Finish();  // overview and event list
  ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
  ASSERT_TRUE(dialog_->BotonDownload->isEnabled());
  dialog_->BotonDownloadClick();
  ASSERT_TRUE(runner.Running()) << "the trend is on its way";
  EXPECT_TRUE(dialog_->BotonCancel->isEnabled()) << "Cancel during the transfer";
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(dialog_.get(), &escape);
  EXPECT_FALSE(dialog_->isVisible());
  for (int i = 0; i < 20 && runner.Running(); ++i) runner.Finish();
  EXPECT_TRUE(handOver_.views.empty()) << "the view the user dismissed opened by itself";
  EXPECT_EQ(runner.jobs.back(), dl::JobTrend) << "nothing was started after the cancel";
  EXPECT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
}

class DialogOnTheFakeLibrary : public DownloadDialog {
 protected:
  void SetUp() override {
    DownloadDialog::SetUp();
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath(fake_.path());
    fake_.Reset();
    dl::BackgroundCall::SetEnabled(true);
  }
  void TearDown() override {
    dl::BackgroundCall::SetEnabled(false);
    DownloadDialog::TearDown();
  }
  fake::FakeTavik fake_{fake::FakeTavik::PathOf("libFakeTavik.so")};
};

// The device information of a store takes its time over the cable: the
// window goes on answering (a timer of the GUI thread keeps firing).
TEST_F(DialogOnTheFakeLibrary, TheWindowAnswersWhileTheDeviceInformationComes) {
  dl::DownloadSession& s = dialog_->session();
  s.Measurements.resize(1);
  s.Measurements[0].StoreId = 1;
  s.SelectedMeasurement = 0;
  fake_.Script("QueryDeviceInformation", 0, 1500);
  int ticks = 0;
  QTimer tick;
  QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
  tick.start(100);
  dialog_->chain().QueryDeviceAndPixelInfo();
  EXPECT_GE(ticks, 8) << "the GUI thread waited for the line";
}

// No instrument on the port: the scan shows which rate it tries, with a
// Cancel that ends it at once, without a message and without the dialog.
TEST_F(DialogOnTheFakeLibrary, TheScanForAnInstrumentCanBeCancelled) {
  fake_.Script("InitCommunication", 18, 300);
  dialog_->ComPortName = "COM9";
  dialog_->SelectedPortText = "COM9";
  std::string shown;
  QTimer::singleShot(700, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* progress = qobject_cast<QProgressDialog*>(w); progress && progress->isVisible()) {
        shown = progress->labelText().toStdString();
        for (QPushButton* b : progress->findChildren<QPushButton*>()) b->click();
      }
  });
  EXPECT_EQ(dialog_->ConnectInstrument(), 0);
  EXPECT_EQ(shown.rfind("Looking for the instrument at ", 0), 0u) << shown;
  EXPECT_LT(fake_.Entered("InitCommunication"), 5) << "the scan went on after Cancel";
  EXPECT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_NE(fake_.Log().find("CancelDLL"), std::string::npos);
}

// A second Download while a cancelled scan was still on its way back cleared
// the first one's cancel (the chain resumed): the first scan went on with the
// rates after the one it was on, inside the second one's. A new chain is
// refused while a call is still returning.
TEST_F(DialogOnTheFakeLibrary, RegressionASecondDownloadWhileACancelledScanReturnedWentOnWithIt) {
  fake_.Script("InitCommunication", 18, 1000);
  dialog_->ComPortName = "COM9";
  dialog_->SelectedPortText = "COM9";
  QTimer::singleShot(300, [&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* progress = qobject_cast<QProgressDialog*>(w); progress && progress->isVisible())
        for (QPushButton* b : progress->findChildren<QPushButton*>()) b->click();
  });
  bool busy = false;
  QTimer::singleShot(500, [&] {
    busy = dl::BackgroundCall::Busy();
    EXPECT_EQ(dialog_->ConnectInstrument(), 0);
  });
  EXPECT_EQ(dialog_->ConnectInstrument(), 0);
  EXPECT_TRUE(busy) << "the second Download came after the cancelled call had returned";
  EXPECT_EQ(fake_.Entered("InitCommunication"), 1) << "a scan went on after its Cancel";
  EXPECT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
}

// The painted part of the GUI thread's stack: below the frame of the function
// that calls PaintedBytesChangedWhile, where the frames of a call that has
// just returned lay.
constexpr size_t kPaintedBytes = 256 * 1024;
constexpr unsigned char kPaint = 0xA5;

// Paints that part, waits until written() (or ten seconds) and tells how many
// of its bytes changed meanwhile: none but a thread that writes into the
// GUI thread's stack changes them.
[[gnu::noinline]] size_t PaintedBytesChangedWhile(const std::function<bool()>& written) {
  volatile unsigned char area[kPaintedBytes];
  for (size_t i = 0; i < kPaintedBytes; ++i) area[i] = kPaint;
  for (int i = 0; i < 1000 && !written(); ++i) usleep(10 * 1000);
  size_t changed = 0;
  for (size_t i = 0; i < kPaintedBytes; ++i) changed += area[i] != kPaint;
  return changed;
}

bool OnThisThreadsStack(uintptr_t address) {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return false;
  void* low = nullptr;
  size_t size = 0;
  pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  const auto from = reinterpret_cast<uintptr_t>(low);
  return address >= from && address < from + size;
}

// At the program's end a call that did not return after the cancel was
// abandoned (BackgroundCall::Abandon), and its caller went on and returned;
// the out-values it had handed the library lay in the caller's frames (the
// scan's 128-byte reply, the instrument mode, the store's pixel counts), so
// the library wrote them, when it returned at last, into the GUI thread's
// stack where other frames live by then. The stand-in library's call ignores
// the cancel past the unload's bound; each case runs in a process of its own
// (an abandoned call is abandoned for good). The call's out-values live in
// state of its own: the library writes there, and the stack keeps its bytes.
TEST_F(DialogOnTheFakeLibrary, RegressionAnAbandonedCallWroteIntoTheGuiThreadsDeadFrames) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  constexpr uint32_t kSlowMs = 1500;
  constexpr int kBoundMs = 300;
  const auto selectStore = [](dl::TDescargaVessor& d) {
    d.session().Measurements.resize(1);
    d.session().Measurements[0].StoreId = 1;
    d.session().SelectedMeasurement = 0;
  };
  struct Case {
    const char* name;
    const char* slow;  // the call under way at the end
    std::function<void(dl::TDescargaVessor&)> start;
  } cases[] = {
      {"the scan's reply", "InitCommunication", [](dl::TDescargaVessor& d) { d.ConnectInstrument(); }},
      {"the store lists' instrument mode", "QueryInstrumentMode",
       [](dl::TDescargaVessor& d) { d.ConnectInstrument(); }},
      {"the store's pixel counts", "QueryTrendPixelInfo",
       [&](dl::TDescargaVessor& d) {
         selectStore(d);
         d.chain().QueryDeviceAndPixelInfo();
       }},
      {"the screens' instrument mode", "QueryInstrumentMode",
       [](dl::TDescargaVessor& d) { d.chain().DownloadAllScreens(); }},
  };
  dialog_->ComPortName = "COM9";
  dialog_->SelectedPortText = "COM9";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EXIT(
        {
          fake_.Script(c.slow, 0, kSlowMs);
          // The program's end during the call, as the main window's close
          // does it; then every loop ends, as at a signal.
          QTimer::singleShot(300, [this] {
            dialog_->CancelWork();
            if (!zt::EndInstrumentLibrary(kBoundMs)) dl::BackgroundCall::Abandon();
            QCoreApplication::exit(0);
          });
          c.start(*dialog_);
          const size_t changed = PaintedBytesChangedWhile([&] { return fake_.LastWrite(c.slow).count > 0; });
          const fake::FakeTavik::Written w = fake_.LastWrite(c.slow);
          std::string fault;
          if (w.count == 0) {
            fault += "the call never ran or returned; the calls: " + fake_.Log();
            for (const auto& m : seam_.messages) fault += "; said: " + m.text;
          }
          if (w.count > 0 && OnThisThreadsStack(w.address)) fault += "it wrote into the GUI thread's stack; ";
          if (changed) fault += std::to_string(changed) + " bytes of the GUI thread's live frames changed; ";
          std::fprintf(stderr, "%s\n", fault.c_str());
          std::fflush(stderr);
          std::_Exit(fault.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

// Where the dialog stands and how large it is from the moment it is first
// on the screen (its window exposed) on: one line then and one per move and
// resize after it.
class GeometryLog : public QObject {
 public:
  explicit GeometryLog(QWidget& w) : w_(w) { w.installEventFilter(this); }
  std::vector<std::pair<std::string, QRect>> seen;

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o == &w_ && e->type() == QEvent::Show && w_.windowHandle() && !watching_) {
      w_.windowHandle()->installEventFilter(this);
      watching_ = true;
    }
    if (o == w_.windowHandle() && e->type() == QEvent::Expose && w_.windowHandle()->isExposed() && seen.empty())
      seen.emplace_back("exposed", w_.geometry());
    if (o == &w_ && !seen.empty() && (e->type() == QEvent::Move || e->type() == QEvent::Resize))
      seen.emplace_back(e->type() == QEvent::Move ? "move" : "resize", w_.geometry());
    return false;
  }

 private:
  QWidget& w_;
  bool watching_ = false;
};

// The SD card's download dialog was seen to appear at the right of the main
// window and to jump to its centre-left about a second later, once its
// store was selected. From the moment it is on the screen it neither moves
// nor changes its size while its store's queries run on their thread.
TEST_F(DownloadDialog, TheCardDialogStaysWhereItIsFirstShown) {
  QWidget main;
  main.setGeometry(0, 0, 1400, 800);
  main.show();
  QApplication::processEvents();
  dialog_ = std::make_unique<dl::TDescargaVessor>(&main);
  // The dialog goes before the window it belongs to.
  struct GoesFirst {
    std::unique_ptr<dl::TDescargaVessor>& dialog;
    ~GoesFirst() { dialog.reset(); }
  } goesFirst{dialog_};
  dialog_->SetHandOver(&handOver_);
  GeometryLog log(*dialog_);
  dl::BackgroundCall::SetEnabled(true);
  // The dialog runs modally as the program runs it; it is closed once its
  // store's queries are done and the events that follow them are handled.
  int idle = 0;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (!dialog_->isVisible() || dl::BackgroundCall::Busy()) {
      idle = 0;
      return;
    }
    if (++idle == 20) dialog_->reject();
  });
  closer.start(50);
  dialog_->OpenCardFolder(card_, false);
  dl::BackgroundCall::SetEnabled(false);
  ASSERT_FALSE(log.seen.empty()) << "never on the screen";
  std::string changes;
  for (const auto& [what, r] : log.seen)
    if (r != log.seen.front().second)
      changes += " " + what + " " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                 std::to_string(r.width()) + "x" + std::to_string(r.height());
  const QRect first = log.seen.front().second;
  EXPECT_EQ(changes, "") << "first shown at " << first.x() << "," << first.y() << " " << first.width() << "x"
                         << first.height();
  EXPECT_EQ(dialog_->ListaMedidas->currentRow(), dialog_->ListaMedidas->count() - 1)
      << "the last store was selected while it showed";
}

// A failed connection leaves the library at its start: the user who was
// told the device is off switches it on, and the next Download connects
// instead of saying "Invalid call sequence.".
TEST_F(DownloadDialog, AFailedConnectLeavesTheLibraryReadyForTheNextTry) {
  const std::string id = "ZELVO RV5 Tavik;V05.10;2024-01-31";
  for (const char* status : {"0x100", "0x2100"}) {  // off, then on (in hold both times)
    tavikSim::SimProcess sim;
    const std::string dev = sim.Start({"--store", card_, "--id", id, "--status", status});
    ASSERT_EQ(zt::SetPortDevice(5, dev), 0);
    dialog_->ComPortName = "COM5";
    dialog_->SelectedPortText = "ZELVO Tavik (COM5)";
    EXPECT_EQ(dialog_->ConnectInstrument(), 0);
  }
  ASSERT_EQ(seam_.messages.size(), 1u) << seam_.messages.back().text;
  EXPECT_EQ(seam_.messages[0].caption.find("Connect") != std::string::npos, true) << seam_.messages[0].caption;
  EXPECT_EQ(dialog_->ListaMedidas->count(), static_cast<int>(made_.stores.size())) << "the second try connected";
  dialog_->close();
}

// The Events 50 Hz store of the demonstration card: the preview's stairs rise
// to their highest value at about 11:25 and ran along the top of the frame
// from there, as if they left through it; the lowest ran along its foot. The
// preview's scale keeps room beyond every value it draws.
TEST_F(DownloadDialog, RegressionThePreviewsStairsRanAlongTheTopOfItsFrame) {
  dialog_->OpenCardFolder(card_, false);
  int drawn = 0;
  for (const ts::DataStore& store : made_.stores) {
    Select(store.id);
    TChart& chart = dialog_->previewChart();
    const PixelRect plot = chart.ChartRect();
    for (int i = 0; i < chart.SeriesCount(); ++i) {
      const ChartSeries& s = *chart.Series(i);
      if (!s.Active || s.Count() == 0) continue;
      ++drawn;
      const double top = chart.LeftAxis().CalcPosValue(s.MaxYValue());
      const double bottom = chart.LeftAxis().CalcPosValue(s.MinYValue());
      EXPECT_GE(top, plot.Top + 3.0) << store.title << ": " << s.Title << " up to " << s.MaxYValue();
      EXPECT_LE(bottom, plot.Bottom - 3.0) << store.title << ": " << s.Title << " down to " << s.MinYValue();
    }
  }
  EXPECT_GT(drawn, 0);
}

// The step of a stair series that shows the value at x (-1 where none does):
// a forward stair holds each point's value until the next point, an
// inverted one from the point before up to it.
int StairAt(const std::vector<double>& points, bool inverted, double x) {
  for (size_t i = 0; i + 1 < points.size(); ++i) {
    const double from = points[i], to = points[i + 1];
    if (inverted ? x > from && x <= to : x >= from && x < to) return static_cast<int>(inverted ? i + 1 : i);
  }
  return -1;
}

// The card's "Events 50 Hz": the preview's Vrms ph-n L1 Avg climbed from
// 230.4 V to 231.4 V over the two hours, while the downloaded store climbed
// 0.1 V a minute from 230.4 V to about 242 V; the "Power wave" store
// previewed 10.5 V. Each overview pixel held one record's values, and the
// preview drew each over the period before its own. For every logger store
// of the card, every parameter and channel the preview offers: each stair of
// its maximum, average and minimum is the aggregate of the downloaded
// records of its period (the largest maximum, the smallest minimum, the mean
// of the averages to the card's raw step), every stair holds records, and
// every record lies under a stair.
TEST_F(DownloadDialog, RegressionTheCardsPreviewPromisedOtherValuesThanItsDownloadBrought) {
  // The downloaded records of a parameter: their kind and the first channel
  // of their mask (the currents' L1 is channel 4).
  struct Kind {
    int32_t parameter;
    uint8_t type;
    int firstChannel;
    bool single;
  };
  const Kind kinds[] = {
      {1, ks::code::RMSVoltPhN, 0, false}, {6, ks::code::RMSCurrent, 4, false}, {4, ks::code::Frecuencia, 0, true}};
  struct Shown {
    int32_t parameter;
    int channel;
    bool inverted;
    std::vector<double> x, max, avg, min;
  };
  int stores = 0, stairs = 0;
  for (const ts::DataStore& store : made_.stores) {
    if (store.kind == 1) continue;  // a monitor has no preview
    SCOPED_TRACE(store.title);
    ++stores;
    dialog_->show();
    dialog_->OpenCardFolder(card_, false);
    Select(store.id);
    ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
    const double interval = dialog_->session().Interval;
    ASSERT_GT(interval, 0.0);
    std::vector<Shown> shown;
    QRadioButton* channels[] = {dialog_->RB_L1, dialog_->RB_L2, dialog_->RB_L3, dialog_->RB_N};
    for (int line = 0; line < dialog_->ListaParametros->count(); ++line) {
      dialog_->ListaParametros->setCurrentRow(line);
      dialog_->ListaParametrosClick();
      const int32_t id = dialog_->ListaParametros->item(line)->data(Qt::UserRole).toInt();
      for (int c = 0; c < 4; ++c) {
        if (!channels[c]->isEnabled()) continue;
        channels[c]->click();
        const TChart& chart = dialog_->previewChart();
        ASSERT_EQ(chart.SeriesCount(), 3) << "parameter " << id << " channel " << c;
        const auto* line0 = static_cast<const TFastLineSeries*>(chart.Series(0));
        Shown s{id,
                c,
                line0->InvertedStairs,
                line0->XValues(),
                line0->YValues(),
                chart.Series(1)->YValues(),
                chart.Series(2)->YValues()};
        shown.push_back(std::move(s));
      }
    }
    ASSERT_FALSE(shown.empty());

    dialog_->BotonDownloadClick();
    ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
    ASSERT_FALSE(handOver_.views.empty());
    const ks::vector& records = handOver_.views.back()->measurement().records;
    for (const Shown& s : shown) {
      const std::string what = "parameter " + std::to_string(s.parameter) + " channel " + std::to_string(s.channel);
      const Kind* kind = nullptr;
      for (const Kind& k : kinds)
        if (k.parameter == s.parameter) kind = &k;
      ASSERT_NE(kind, nullptr) << "no record kind known for " << what;
      const ts::Parameter* made = nullptr;
      for (const ts::Parameter& p : store.parameters)
        if (static_cast<int32_t>(p.id) == s.parameter) made = &p;
      ASSERT_NE(made, nullptr) << what;
      const double rawStep = made->factor[static_cast<size_t>(s.channel)];
      // The records under each stair: largest maximum, smallest minimum, sum of the averages.
      struct Under {
        int n = 0;
        double max = -1e30, min = 1e30, sum = 0;
      };
      std::vector<Under> under(s.x.size());
      int downloaded = 0;
      for (int32_t i = 0; i < records.ItemCount(); ++i) {
        const ks::Base* r = records.ItemAt(i);
        if (r->type != kind->type) continue;
        ++downloaded;
        double max = 0, avg = 0, min = 0;
        if (kind->single) {
          const auto& u = static_cast<const ks::UnbalanceVn&>(*r);
          max = u.maxValue, avg = u.avgValue, min = u.minValue;
        } else {
          const auto& m = static_cast<const ks::Medida&>(*r);
          const int slot = ks::MaskBitSlot(kind->firstChannel + s.channel, m.mask);
          ASSERT_GE(slot, 0) << what;
          const auto at = static_cast<size_t>(slot);
          max = m.maxValues[at], avg = m.avgValues[at], min = m.minValues[at];
        }
        // A record stands at its interval's end.
        const int k = StairAt(s.x, s.inverted, r->timeStamp - interval / 2);
        ASSERT_GE(k, 0) << what << ": the record of " << r->timeStamp << " lies under no stair";
        Under& u = under[static_cast<size_t>(k)];
        ++u.n;
        u.max = std::max(u.max, max);
        u.min = std::min(u.min, min);
        u.sum += avg;
      }
      EXPECT_EQ(downloaded, static_cast<int>(store.records)) << what;
      for (size_t k = 0; k < under.size(); ++k) {
        const Under& u = under[k];
        const bool wide = s.inverted ? k > 0 && s.x[k] > s.x[k - 1] : k + 1 < s.x.size() && s.x[k + 1] > s.x[k];
        if (!wide) continue;
        ++stairs;
        const std::string at = what + ", the stair at " + std::to_string(s.x[k]);
        ASSERT_GT(u.n, 0) << at << " holds no downloaded record";
        EXPECT_NEAR(s.max[k], u.max, 1e-4) << at << ": Max";
        EXPECT_NEAR(s.min[k], u.min, 1e-4) << at << ": Min";
        EXPECT_NEAR(s.avg[k], u.sum / u.n, rawStep / 2 + 1e-4) << at << ": Avg";
      }
    }
  }
  EXPECT_EQ(stores, 4);
  EXPECT_GT(stairs, 0);
}

TEST_F(DownloadDialog, PreviewSeriesOnTheKitModel) {
  TChart chart;
  dl::AddPreviewTools(chart);
  std::vector<std::unique_ptr<ks::RMSVoltPhN>> records;
  for (int i = 0; i < 3; ++i) {
    auto r = std::make_unique<ks::RMSVoltPhN>();
    r->timeStamp = 45000 + i / 1440.0;
    r->SetChannels(0b1001, 4);
    r->SetArrayCounts(4);
    for (size_t k = 0; k < 4; ++k) r->maxValues[k] = 3, r->avgValues[k] = 2, r->minValues[k] = 1;
    records.push_back(std::move(r));
  }
  dl::PreviewChoice total;
  total.parameterId = 22;
  dl::DrawPreviewSeries(chart, records, total, records.front()->timeStamp, records.back()->timeStamp);
  ASSERT_EQ(chart.SeriesCount(), 1);
  EXPECT_EQ(chart.Series(0)->Title, "Total");
  EXPECT_EQ(chart.Series(0)->SeriesColor, clYellow);
  EXPECT_FALSE(dl::PreviewAnnotation(chart).Active);
  EXPECT_TRUE(dl::PreviewBand(chart).Active);
  dl::PreviewChoice voltage;
  voltage.parameterId = 0;
  dl::DrawPreviewSeries(chart, records, voltage, records.front()->timeStamp, records.back()->timeStamp);
  ASSERT_EQ(chart.SeriesCount(), 3);
  EXPECT_EQ(chart.Series(0)->SeriesColor, clRed);
  EXPECT_EQ(chart.Series(1)->SeriesColor, clBlack);
  EXPECT_EQ(chart.Series(2)->SeriesColor, clGreen);
  auto* line = static_cast<TFastLineSeries*>(chart.Series(1));
  EXPECT_TRUE(line->Stairs);
  EXPECT_EQ(line->Count(), 3);

  // In the dialog: a preview of L1 and N only leaves L2 and L3 disabled and picks L1.
  dl::DownloadSession& s = dialog_->session();
  s.PreviewRecords = std::move(records);
  dl::PreviewAnnotation(dialog_->previewChart()).Active = false;
  dialog_->SetSelectionEnabled(true, false);
  EXPECT_TRUE(dialog_->RB_L1->isEnabled());
  EXPECT_FALSE(dialog_->RB_L2->isEnabled());
  EXPECT_FALSE(dialog_->RB_L3->isEnabled());
  EXPECT_TRUE(dialog_->RB_N->isEnabled());
  auto* item = new QListWidgetItem("Total");
  item->setData(Qt::UserRole, 22);
  dialog_->ListaParametros->addItem(item);
  dialog_->ListaParametros->setCurrentItem(item);
  dialog_->DrawPreview();
  EXPECT_TRUE(dialog_->RB_L1->isChecked());
  EXPECT_EQ(dialog_->RB_N->text().toStdString(), "Total");
  EXPECT_FALSE(dialog_->RB_Max->isVisible());
}

// The preview's left labels were sized from the axis' ends, so "11.2" came
// out as "1.2": they keep the room of "200,00".
TEST_F(DownloadDialog, PreviewLeftLabelsKeepTheRoomOfTheirWidestText) {
  TChart chart;
  chart.SetBounds(0, 0, 500, 200);
  dl::AddPreviewTools(chart);
  std::vector<std::unique_ptr<ks::RMSVoltPhN>> records;
  for (int i = 0; i < 3; ++i) {
    auto r = std::make_unique<ks::RMSVoltPhN>();
    r->timeStamp = 45000 + i / 1440.0;
    r->SetChannels(0b0001, 1);
    r->SetArrayCounts(1);
    r->maxValues[0] = r->avgValues[0] = r->minValues[0] = 11.2f + static_cast<float>(i);
    records.push_back(std::move(r));
  }
  dl::PreviewChoice voltage;
  voltage.showMax = voltage.showAvg = voltage.showMin = true;
  dl::DrawPreviewSeries(chart, records, voltage, records.front()->timeStamp, records.back()->timeStamp);
  const TChartAxis& left = chart.LeftAxis();
  const int room = CurrentTextMeasure().TextWidth(left.LabelsFont, "200,00");
  EXPECT_EQ(left.LabelsSize, room);
  for (const AxisLabel& l : AxisLabels(left))
    EXPECT_LE(CurrentTextMeasure().TextWidth(left.LabelsFont, l.Text), room) << l.Text;
  EXPECT_GE(chart.ChartRect().Left, room);
}

// The preview's last time label stands at the plot's right end: it ends
// inside the chart, clear of the frame drawn at its edge.
TEST_F(DownloadDialog, PreviewLastTimeLabelWasCutByItsFrame) {
  for (const double span : {0.0, 1.0, 5.0}) {  // seconds of one day, two days, many days
    TChart chart;
    chart.SetBounds(0, 0, 294, 170);  // the dialog's preview
    dl::AddPreviewTools(chart);
    std::vector<std::unique_ptr<ks::RMSVoltPhN>> records;
    for (int i = 0; i < 5; ++i) {
      auto r = std::make_unique<ks::RMSVoltPhN>();
      r->timeStamp = 45000.5 + (span == 0 ? i / 86400.0 : span * i / 4);
      r->SetChannels(0b0001, 1);
      r->SetArrayCounts(1);
      r->maxValues[0] = r->avgValues[0] = r->minValues[0] = 10.5f;
      records.push_back(std::move(r));
    }
    dl::PreviewChoice voltage;
    voltage.showAvg = true;
    dl::DrawPreviewSeries(chart, records, voltage, records.front()->timeStamp, records.back()->timeStamp);
    const std::vector<AxisLabel> labels = AxisLabels(chart.BottomAxis());
    ASSERT_FALSE(labels.empty());
    EXPECT_LE(labels.back().Box.Right, chart.Width() - 3) << span << ": " << labels.back().Text;
  }
}

}  // namespace

// ---------------------------------------------------------------- Tasks page: backup and restore

class TaskBackup : public DownloadDialog {
 protected:
  void SetUp() override {
    made_.tasks = {{3, "Grid/survey"}};
    DownloadDialog::SetUp();
    backups_ = (std::filesystem::path(ks::PrivateTempFolder()) / "taskbackups").string();
    std::filesystem::remove_all(backups_);
    std::filesystem::create_directories(backups_);
  }
  void TearDown() override {
    DownloadDialog::TearDown();
    std::filesystem::remove_all(backups_);
  }
  static std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Backs up the first task to backups_/name; the name the dialog proposed.
  std::string BackUp(const std::string& name) {
    std::string proposed;
    dialog_->AskBackupFile = [&](const std::string&, const std::string& p) {
      proposed = p;
      return backups_ + "/" + name;
    };
    dialog_->ListaTasks->setCurrentRow(0);
    dialog_->BotonBackupClick();
    return proposed;
  }
  std::string backups_;
};

// A file that is no task backup, chosen for Restore, is named as such and
// not sent ("This function is not available ..." said nothing of the file).
TEST_F(TaskBackup, RestoringAFileThatIsNoTaskBackupSaidTheFunctionIsNotAvailable) {
  dialog_->OpenCardFolder(card_, false);
  dialog_->Pestanyas->setCurrentIndex(2);
  const std::string notes = backups_ + "/notes.dat";
  std::ofstream(notes) << "not a backup of anything";
  dialog_->AskRestoreFile = [&](const std::string&) { return notes; };
  const int tasks = dialog_->ListaTasks->count();
  dialog_->BotonRestoreClick();
  ASSERT_EQ(seam_.messages.size(), 1u);
  EXPECT_EQ(seam_.messages[0].text.rfind("The file is not a task backup.", 0), 0u) << seam_.messages[0].text;
  EXPECT_EQ(dialog_->ListaTasks->count(), tasks);
}

TEST_F(TaskBackup, RoundTripOnACardOpensItsTasksFolderAndListsTheRestoredTask) {
  dialog_->OpenCardFolder(card_, false);
  dialog_->Pestanyas->setCurrentIndex(2);
  dialog_->PestanyasChange(2);
  ASSERT_EQ(dialog_->ListaTasks->count(), 1);
  const std::string line = dialog_->ListaTasks->item(0)->text().toStdString();
  std::string expected = line;
  std::erase(expected, '/');
  EXPECT_EQ(BackUp("task.dat"), expected + ".dat");
  ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
  EXPECT_EQ(dialog_->StatusBar->currentMessage().toStdString(), "Task saved");
  const std::string saved = Bytes(backups_ + "/task.dat");
  EXPECT_TRUE(saved.ends_with(Bytes(card_ + "/ZELVO/TASKS/TASK3.BIN"))) << "the task file behind the backup's head";
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(backups_), {}), 1) << "no temporary file stays";

  // Backing up over an existing file replaces it.
  { std::ofstream(backups_ + "/old.dat") << "old"; }
  BackUp("old.dat");
  EXPECT_EQ(Bytes(backups_ + "/old.dat"), saved);

  dialog_->AskRestoreFile = [&](const std::string&) { return backups_ + "/task.dat"; };
  zt::CancelDLL();
  zt::InitDLL(ks::WorkFolder());  // the card's library folder is not TASKS any more
  zt::OpenFolder(card_ + "/ZELVO/DATA/");
  dialog_->BotonRestoreClick();
  ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().caption << ": " << seam_.messages.front().text;
  EXPECT_EQ(dialog_->StatusBar->currentMessage().toStdString(), "Task restored");
  EXPECT_EQ(dialog_->ListaTasks->count(), 2) << "the restored task shows in the new list";
  Picture("download_dialog_tasks.png");
}

// Backup without a selected task: the main window's "Error " caption on the
// box; and the dialog's close empties the backup folder and file name.
TEST_F(TaskBackup, SelectTaskBoxCaptionAndTheCloseKeptTheBackupPath) {
  dialog_->OpenCardFolder(card_, false);
  dialog_->Pestanyas->setCurrentIndex(2);
  dialog_->PestanyasChange(2);
  dialog_->ListaTasks->setCurrentRow(-1);
  dialog_->BotonBackupClick();
  ASSERT_EQ(seam_.messages.size(), 1u);
  EXPECT_EQ(seam_.messages[0].text, "Select task for backup");
  EXPECT_EQ(seam_.messages[0].caption, "Error ");
  BackUp("task.dat");
  EXPECT_FALSE(dialog_->session().BackupFolder.empty());
  dialog_->BotonCancelClick();
  EXPECT_TRUE(dialog_->session().BackupFolder.empty());
  EXPECT_TRUE(dialog_->session().BackupFileName.empty());
}

// The scratch figure reads "#0.#": one decimal at most, rounded, and whole
// gigabytes above one.
TEST_F(DownloadDialog, ScratchFigureReadThreeSignificantDigits) {
  dialog_->session().DiskDatabase = true;
  const uint64_t budget = dl::ScratchBudget(ks::WorkFolder());
  const uint64_t gib = 1ull << 30;
  struct Case {
    uint64_t left;
    const char* figure;
  } cases[] = {{3 * gib / 4, "0.8"}, {gib / 4 - gib / 100, "0.2"}, {gib / 2, "0.5"}, {11 * gib / 4, "2"}};
  for (const Case& k : cases) {
    if (k.left > budget) continue;
    dialog_->UsedByViews = [&] { return budget - k.left; };
    dialog_->DrawMemoryDisplay();
    const std::string label = dialog_->LabelMemoryWIN->text().toStdString();
    EXPECT_EQ(label.substr(0, label.find('\n')), std::string(k.figure) + " GB Scratch Memory") << k.figure;
    EXPECT_EQ(dialog_->BarMemMax->text().toStdString(), std::string(k.figure) + " -") << k.figure;
  }
}

// The scratch figure of a German user read ",8 GB Scratch Memory": the
// picture took snprintf's digits under the German C runtime.
TEST_F(DownloadDialog, GermanScratchFigureLostItsLeadingZero) {
  ks::test::GermanLocale german;
  KS_REQUIRE_GERMAN_LOCALE(german);
  dialog_->session().DiskDatabase = true;
  const uint64_t budget = dl::ScratchBudget(ks::WorkFolder());
  const uint64_t gib = 1ull << 30;
  if (3 * gib / 4 > budget) GTEST_SKIP() << "the scratch budget is below 0.75 GiB here";
  dialog_->UsedByViews = [&] { return budget - 3 * gib / 4; };
  dialog_->DrawMemoryDisplay();
  const std::string label = dialog_->LabelMemoryWIN->text().toStdString();
  EXPECT_EQ(label.substr(0, label.find('\n')), "0,8 GB Scratch Memory");
  EXPECT_EQ(dialog_->BarMemMax->text().toStdString(), "0,8 -");
}

TEST_F(TaskBackup, RoundTripOverTheSimulator) {
  tavikSim::SimProcess sim;
  const std::string upload = backups_ + "/upload.bin";
  const std::string dev =
      sim.Start({"--store", card_, "--id", "ZELVO RV5 Tavik;V05.10;2024-01-31", "--upload-out", upload});
  ASSERT_EQ(zt::SetPortDevice(5, dev), 0);
  dialog_->ComPortName = "COM5";
  dialog_->SelectedPortText = "ZELVO Tavik (COM5)";
  EXPECT_EQ(dialog_->ConnectInstrument(), 0);
  ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().caption << ": " << seam_.messages.front().text;
  ASSERT_EQ(dialog_->ListaTasks->count(), 1);
  BackUp("sim.dat");
  ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
  const std::string saved = Bytes(backups_ + "/sim.dat");
  EXPECT_FALSE(saved.empty());
  dialog_->AskRestoreFile = [&](const std::string&) { return backups_ + "/sim.dat"; };
  dialog_->BotonRestoreClick();
  ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
  EXPECT_EQ(dialog_->StatusBar->currentMessage().toStdString(), "Task restored");
  EXPECT_FALSE(Bytes(upload).empty()) << "the upload arrives";
  zt::Disconnect();
}
