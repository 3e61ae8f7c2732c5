// One monitor download end to end: the "Monitor sixteen" store of the
// store maker's "events" card (the demonstration card) through the real
// instrument library, driven by the download dialog's chains headless (the
// inline job runner, a fake ChainUi): the selection, the download with the
// limits and both standards reports, the decoders and the import into a view
// window. The view's report dialog offers its standards tab, and both
// reports written from it carry the instrument's results and limits.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "app/download/download_chain.h"
#include "app/download/instrument_library.h"
#include "app/download/measurement_import.h"
#include "app/download/store_list_decoder.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/work_folder.h"
#include "app/reports/dialog/tdlg_report.h"
#include "app/reports/standards/compliance_reports.h"
#include "app/reports/standards/gost32145.h"
#include "app/view/tven.h"
#include "tests/download/fake_chain_ui.h"
#include "tests/download/real_library_card.h"
#include "tests/download/view_hand_over.h"
#include "tests/reports/report_placeholders.h"
#include "tests/shell/fake_seam.h"
#include "tools/store_maker/store_maker.h"

namespace dl = ks::download;
namespace zt = ks::zelvotavik;
namespace ts = tavik::store;

namespace {

std::string BinDir() { return ks::testing::BuiltBinDir(); }

using ks::testing::FirstPlaceholder;
using ks::testing::ReadWholeFile;

class MonitorDownload : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "monitor_download_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  void SetUp() override {
    ASSERT_TRUE(ks::RecreateWorkFolder());
    ks::view::TVen::LoadingWaitMs = 0;
    dl::SetDecoderWaitMilliseconds(0);
    rig_ = std::make_unique<ks::testing::RealLibraryCard>("monitorcard", "events");
    card_ = rig_->path();
  }
  void TearDown() override { rig_.reset(); }
  std::unique_ptr<ks::testing::RealLibraryCard> rig_;
  std::string card_;
};

// The store the card's monitor is: the events card's revision 16 monitor.
const ts::DataStore& MonitorStore(const ts::Card& card) {
  for (const ts::DataStore& s : card.stores)
    if (s.kind == 1) return s;
  throw std::logic_error("no monitor store");
}

TEST_F(MonitorDownload, TheDemoCardsMonitorStoreDownloadsWithBothReports) {
  const ts::Card made = ts::Profile("events");
  const ts::DataStore& store = MonitorStore(made);
  ASSERT_EQ(store.revision, 16u);
  RecordingSeam seam;
  dl::DownloadSession session;
  fake::ChainUiLog ui;
  dl::DecoderState state;
  dl::InlineJobRunner runner;
  dl::DownloadChain chain(session, ui, state, runner);
  fake::ViewHandOver handOver;
  chain.SetHandOver(&handOver);
  ui.checkBoxes[dl::CheckBox::CBEvents] = {true, true};

  // The card's data folder opened and listed, the monitor store selected.
  ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
  ASSERT_EQ(zt::OpenFolder(card_ + "/ZELVO/DATA/"), 0);
  session.CardMode = true;
  session.CardFolder = card_ + "/ZELVO";
  session.StoreListDataFile = dl::NewResultFileName("StoreListData", "dat");
  uint32_t found = 0;
  ASSERT_EQ(zt::QueryStoreList(dl::kStoreData, 0, 0, &found, ks::WorkFolder(), session.StoreListDataFile), 0);
  dl::QueryStoreList(dl::kStoreData, chain.context());
  for (size_t i = 0; i < session.Measurements.size(); ++i)
    if (session.Measurements[i].StoreId == static_cast<int16_t>(store.id)) session.SelectedMeasurement = int32_t(i);
  ASSERT_NE(session.Selected(), nullptr);

  // Selection: device information, pixel information, overview, event list.
  chain.MakeResultFileNames();
  chain.QueryDeviceAndPixelInfo();
  ASSERT_TRUE(seam.messages.empty()) << seam.messages.front().caption << ": " << seam.messages.front().text;
  ASSERT_EQ(session.Selected()->AppMode, ks::kAppMonitor);
  // The dialog's whole-window choice, then Download.
  session.WindowStart = session.MeasurementStart;
  session.WindowEnd = session.MeasurementEnd;
  chain.ClearJobLog();
  chain.Download();
  EXPECT_TRUE(seam.messages.empty()) << seam.messages.front().caption << ": " << seam.messages.front().text;
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
  EXPECT_EQ(chain.JobsStarted(), (std::vector<dl::DownloadJob>{dl::JobTrend, dl::JobDirectSetup, dl::JobDirectLimits,
                                                               dl::Job50160Report, dl::Job32145Report}));
  EXPECT_EQ(ui.closeRequests, 1);
  ASSERT_TRUE(handOver.view) << "the download was handed over";
  ks::view::TVen& view = *handOver.view;
  ASSERT_TRUE(view.ViewLoaded);

  // The reports of the library, decoded into the view's blocks: the RMS line
  // of phase 1 with the store's 95 % and 100 % figures and its pass mark.
  const ks::Measurement& m = view.measurement();
  ASSERT_TRUE(m.monitorLimits);
  EXPECT_EQ(ks::MonitorText(m.report50160->Limits), "EN50160 LV");
  EXPECT_EQ(ks::MonitorText(m.report50160->DeviceType), store.device.type);
  const ks::MonitorResult<4>& rms = m.report50160->Results[0];
  EXPECT_EQ(rms.Parameter, 78u);
  EXPECT_EQ(ks::MonitorText(rms.Texts[1]), "230.09");
  EXPECT_EQ(ks::MonitorText(rms.Texts[2]), "230.20");
  EXPECT_EQ(ks::MonitorText(rms.Texts[3]), "1");
  EXPECT_EQ(ks::MonitorText(m.report32145->Limits), "EN50160 LV");
  EXPECT_EQ(ks::MonitorText(m.report32145->SpecTexts[0]), "0.5%");  // the accuracy texts of a "Quade-II"

  // The library's direct copy of the EN 50160 report answers as well.
  void* library = dlopen((BinDir() + "/libs/libZelvo_Tavik.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr);
  auto direct = reinterpret_cast<int32_t (*)(uint32_t, uint32_t*)>(dlsym(library, "ZelvoTavik_QueryDirect50160Report"));
  ASSERT_NE(direct, nullptr);
  std::vector<uint32_t> block(410644 / 4);
  EXPECT_EQ(direct(store.id, block.data()), 0);
  dlclose(library);

  // The view's report dialog offers the standards tab.
  ks::reports::TDlgReport dialog;
  dialog.SetActiveViewSource([&]() -> ks::reports::ReportView* { return &view; });
  dialog.FormShow();
  EXPECT_TRUE(dialog.ReportTabs->isTabVisible(1));

  // Both reports written from the view: no placeholder left, no "-" where
  // the GOST figures of the downloaded limits belong.
  ks::reports::ReportInputs in = view.ReportInputsSnapshot();
  in.templateFolder = BinDir() + "/templates/";
  in.language = "en";
  const std::string en = ks::PrivateTempFolder() + "monitor_download_50160.rtf";
  const std::string gost = ks::PrivateTempFolder() + "monitor_download_32145.rtf";
  ASSERT_TRUE(ks::reports::Create50160Report(in, en));
  ASSERT_TRUE(ks::reports::Create32145Report(in, gost, ks::reports::kStandardGost32145));
  for (const std::string& path : {en, gost}) {
    const std::string text = ReadWholeFile(path);
    EXPECT_EQ(FirstPlaceholder(text), "") << path;
  }
  const std::string enText = ReadWholeFile(en);
  EXPECT_NE(enText.find("230.09"), std::string::npos);
  EXPECT_NE(enText.find("EN50160 LV"), std::string::npos);
  std::filesystem::remove(en);
  std::filesystem::remove(gost);

  // The GOST 32145 figures come from samples of the store's own series: the
  // quantities it logs have some (it logs no THD, which reads "-"), and the
  // frequency block gives the lowest and highest frequency measured.
  ks::reports::Gost32145Results gostResults;
  ks::reports::ComputeGost32145(in, gostResults);
  EXPECT_TRUE(gostResults.VRmsSampled);
  EXPECT_FALSE(gostResults.ThdSampled);
  EXPECT_TRUE(gostResults.HarmSampled);
  EXPECT_TRUE(gostResults.UnbSampled);
  EXPECT_TRUE(gostResults.UnbZerSampled);
  EXPECT_TRUE(gostResults.FreqSampled);
  EXPECT_FLOAT_EQ(m.report32145->MinMeasHz, 50.0f);
  EXPECT_FLOAT_EQ(m.report32145->MaxMeasHz, 50.02f);
}

}  // namespace
