// A card whose store ends early, through the real instrument library and the
// download dialog's chain headless: the download asks whether to keep what is
// whole, says how much that is, and either hands the whole part over to a
// view window or stops without one.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>

#include "app/download/download_chain.h"
#include "app/download/instrument_library.h"
#include "app/download/measurement_import.h"
#include "app/download/store_list_decoder.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/records.h"
#include "app/model/work_folder.h"
#include "app/view/tven.h"
#include "tests/download/fake_chain_ui.h"
#include "tests/download/real_library_card.h"
#include "tests/download/view_hand_over.h"
#include "tests/shell/fake_seam.h"

namespace dl = ks::download;
namespace zt = ks::zelvotavik;

namespace {

int32_t CountOf(const ks::vector& records, uint8_t code) {
  int32_t n = 0;
  for (int32_t i = 0; i < records.ItemCount(); ++i) n += records.ItemAt(i)->type == code;
  return n;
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
  std::unique_ptr<ks::testing::RealLibraryCard> rig_;
};

// Store 1 of the events card (15 events, 120 one-minute records in two trend
// files) with one of its files cut in half, as a power loss leaves it. The
// download went on without a word and saved a measurement with half its
// waveforms (or a quarter of its trend) missing.
TEST_F(StoreEndsEarly, DownloadAsksToKeepWhatIsWholeAndSaysHowMuch) {
  struct Case {
    const char* file;
    bool keep;
    const char* question;
  } cases[] = {
      {"EVENTS/EVT00000.WAV", true, "The store ends early: 7 of 15 events are whole."},
      {"EVENTS/EVT00000.WAV", false, "The store ends early: 7 of 15 events are whole."},
      {"TREND/TRD00001.DAT", true, "The store ends early: 89 of 120 trend records are whole."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.keep ? " kept" : " stopped"));
    ASSERT_TRUE(ks::RecreateWorkFolder());
    rig_.reset();  // the card made afresh, by the same name
    rig_ = std::make_unique<ks::testing::RealLibraryCard>("earlyendcard", "events");
    const std::string path = rig_->path() + "/ZELVO/DATA/DAT00001/" + c.file;
    std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
    RecordingSeam seam;
    dl::DownloadSession session;
    fake::ChainUiLog ui;
    ui.keep = c.keep;
    dl::DecoderState state;
    dl::InlineJobRunner runner;
    dl::DownloadChain chain(session, ui, state, runner);
    fake::ViewHandOver handOver;
    chain.SetHandOver(&handOver);
    ui.checkBoxes[dl::CheckBox::CBEvents] = {true, true};
    ui.checkBoxes[dl::CheckBox::CBDetailedEvents] = {true, true};

    ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
    ASSERT_EQ(zt::OpenFolder(rig_->path() + "/ZELVO/DATA/"), 0);
    session.CardMode = true;
    session.StoreListDataFile = dl::NewResultFileName("StoreListData", "dat");
    uint32_t found = 0;
    ASSERT_EQ(zt::QueryStoreList(dl::kStoreData, 0, 0, &found, ks::WorkFolder(), session.StoreListDataFile), 0);
    dl::QueryStoreList(dl::kStoreData, chain.context());
    for (size_t i = 0; i < session.Measurements.size(); ++i)
      if (session.Measurements[i].StoreId == 1) session.SelectedMeasurement = static_cast<int32_t>(i);
    ASSERT_NE(session.Selected(), nullptr);
    chain.MakeResultFileNames();
    chain.QueryDeviceAndPixelInfo();
    ASSERT_TRUE(seam.messages.empty()) << seam.messages.front().caption << ": " << seam.messages.front().text;
    session.WindowStart = session.MeasurementStart;
    session.WindowEnd = session.MeasurementEnd;
    chain.Download();

    ASSERT_EQ(ui.keepQuestions.size(), 1u);
    EXPECT_NE(ui.keepQuestions[0].find(c.question), std::string::npos) << ui.keepQuestions[0];
    EXPECT_NE(ui.keepQuestions[0].find("Keep what is whole"), std::string::npos) << ui.keepQuestions[0];
    EXPECT_TRUE(seam.messages.empty()) << seam.messages.front().caption << ": " << seam.messages.front().text;
    if (!c.keep) {
      EXPECT_FALSE(handOver.view) << "a download the user stopped was handed over";
      EXPECT_EQ(ui.closeRequests, 0);
      zt::CancelDLL();
      continue;
    }
    ASSERT_TRUE(handOver.view) << "what is whole was handed over";
    const ks::vector& records = handOver.view->measurement().records;
    if (std::string(c.file).find("EVENTS") != std::string::npos) {
      EXPECT_EQ(CountOf(records, ks::code::EventoVessor), 15);  // every event, the whole part of its details
    }
    zt::CancelDLL();
  }
}

}  // namespace
