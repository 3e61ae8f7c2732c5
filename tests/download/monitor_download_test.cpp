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
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <utility>
#include <vector>

#include "app/download/download_chain.h"
#include "app/download/instrument_library.h"
#include "app/download/measurement_import.h"
#include "app/download/store_list_decoder.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/work_folder.h"
#include "app/platform/numtext.h"
#include "app/reports/dialog/tdlg_report.h"
#include "app/reports/standards/compliance_reports.h"
#include "app/reports/standards/gost32145.h"
#include "app/view/tven.h"
#include "tests/download/fake_chain_ui.h"
#include "tests/download/real_library_card.h"
#include "tests/download/view_hand_over.h"
#include "tests/reports/report_placeholders.h"
#include "tests/shell/fake_seam.h"
#include "tests/support/program_language.h"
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

// The card's monitor store downloaded as the dialog does it: the store
// selected, its selection queries, the whole window, Download, the view.
struct MonitorRun {
  RecordingSeam seam;
  dl::DownloadSession session;
  fake::ChainUiLog ui;
  dl::DecoderState state;
  dl::InlineJobRunner runner;
  dl::DownloadChain chain{session, ui, state, runner};
  fake::ViewHandOver handOver;

  // The view of the store's download (null, with a failure, when none came).
  ks::view::TVen* Download(const std::string& card, const ts::DataStore& store) {
    chain.SetHandOver(&handOver);
    ui.checkBoxes[dl::CheckBox::CBEvents] = {true, true};
    // The card's data folder opened and listed, the monitor store selected.
    EXPECT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
    EXPECT_EQ(zt::OpenFolder(card + "/ZELVO/DATA/"), 0);
    session.CardMode = true;
    session.CardFolder = card + "/ZELVO";
    session.StoreListDataFile = dl::NewResultFileName("StoreListData", "dat");
    uint32_t found = 0;
    EXPECT_EQ(zt::QueryStoreList(dl::kStoreData, 0, 0, &found, ks::WorkFolder(), session.StoreListDataFile), 0);
    dl::QueryStoreList(dl::kStoreData, chain.context());
    for (size_t i = 0; i < session.Measurements.size(); ++i)
      if (session.Measurements[i].StoreId == static_cast<int16_t>(store.id)) session.SelectedMeasurement = int32_t(i);
    if (!session.Selected()) {
      ADD_FAILURE() << "the store is not listed";
      return nullptr;
    }
    // Selection: device information, pixel information, overview, event list.
    chain.MakeResultFileNames();
    chain.QueryDeviceAndPixelInfo();
    EXPECT_TRUE(seam.messages.empty()) << seam.messages.front().caption << ": " << seam.messages.front().text;
    EXPECT_EQ(session.Selected()->AppMode, ks::kAppMonitor);
    // The dialog's whole-window choice, then Download.
    session.WindowStart = session.MeasurementStart;
    session.WindowEnd = session.MeasurementEnd;
    chain.ClearJobLog();
    chain.Download();
    EXPECT_TRUE(seam.messages.empty()) << seam.messages.front().caption << ": " << seam.messages.front().text;
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front();
    if (!handOver.view) ADD_FAILURE() << "the download was not handed over";
    return handOver.view.get();
  }
};

TEST_F(MonitorDownload, TheDemoCardsMonitorStoreDownloadsWithBothReports) {
  const ts::Card made = ts::Profile("events");
  const ts::DataStore& store = MonitorStore(made);
  ASSERT_EQ(store.revision, 16u);
  MonitorRun run;
  ASSERT_TRUE(run.Download(card_, store));
  dl::DownloadChain& chain = run.chain;
  fake::ChainUiLog& ui = run.ui;
  EXPECT_EQ(chain.JobsStarted(), (std::vector<dl::DownloadJob>{dl::JobTrend, dl::JobDirectSetup, dl::JobDirectLimits,
                                                               dl::Job50160Report, dl::Job32145Report}));
  EXPECT_EQ(ui.closeRequests, 1);
  ks::view::TVen& view = *run.handOver.view;
  ASSERT_TRUE(view.ViewLoaded);

  // The reports of the library, decoded into the view's blocks: the RMS line
  // of phase 1 with the store's 95 % and 100 % figures and its pass mark.
  const ks::Measurement& m = view.measurement();
  ASSERT_TRUE(m.monitorLimits);
  EXPECT_EQ(ks::MonitorText(m.report50160->Limits), "GOST32144 LV");
  EXPECT_EQ(ks::MonitorText(m.report50160->DeviceType), store.device.type);
  const ks::MonitorResult<4>& rms = m.report50160->Results[0];
  EXPECT_EQ(rms.Parameter, 78u);
  EXPECT_EQ(ks::MonitorText(rms.Texts[1]), "230.09");
  EXPECT_EQ(ks::MonitorText(rms.Texts[2]), "230.20");
  EXPECT_EQ(ks::MonitorText(rms.Texts[3]), "1");
  EXPECT_EQ(ks::MonitorText(m.report32145->Limits), "GOST32144 LV");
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
  EXPECT_NE(enText.find("GOST32144 LV"), std::string::npos);
  std::filesystem::remove(en);
  std::filesystem::remove(gost);

  // The GOST 32145 figures come from samples of the store's own series: the
  // quantities it logs have some, and the frequency block gives the lowest
  // and highest frequency measured.
  ks::reports::Gost32145Results gostResults;
  ks::reports::ComputeGost32145(in, gostResults);
  EXPECT_TRUE(gostResults.VRmsSampled);
  EXPECT_TRUE(gostResults.ThdSampled);
  EXPECT_TRUE(gostResults.HarmSampled);
  EXPECT_TRUE(gostResults.UnbSampled);
  EXPECT_TRUE(gostResults.UnbZerSampled);
  EXPECT_TRUE(gostResults.FreqSampled);
  EXPECT_FLOAT_EQ(m.report32145->MinMeasHz, 50.0f);
  EXPECT_FLOAT_EQ(m.report32145->MaxMeasHz, 50.02f);
}

// The value of a key of a report's pairs (empty when it has none).
std::string ValueOf(const ks::reports::str_map& items, const std::string& key) {
  for (const auto& [k, v] : items)
    if (k == key) return v;
  return {};
}

// The card's monitor store gave, in its GOST 32145 report, every harmonic at
// 0.5 % (its series divided by 1 % of the nominal voltage, whatever the
// harmonic scale) and the THD "-", where its EN 50160 report gave harmonic 3
// at 1.5-2.0 % and the THD at 2.5-3.0 %: the store's results were not those
// of its own series, and it kept no THD series. Downloaded as the user does
// it, both reports in English and German, at each scale of the Harmonics
// page, give harmonic 3 and the THD of every phase alike, in percent of the
// fundamental and one form.
TEST_F(MonitorDownload, RegressionTheCardMonitorsGostReportGaveHarmonicsAtAnotherScale) {
  const ts::Card made = ts::Profile("events");
  MonitorRun run;
  ks::view::TVen* view = run.Download(card_, MonitorStore(made));
  ASSERT_TRUE(view);
  EXPECT_EQ(view->ReportInputsSnapshot().harmonicScale, 0);
  for (const auto& [language, scale] :
       {std::pair<const char*, int>{"en", 0}, {"en", 1}, {"en", 2}, {"de", 2}, {"de", 1}, {"de", 0}}) {
    SCOPED_TRACE(std::string(language) + ", harmonic scale " + std::to_string(scale));
    ks::test::ProgramLanguage texts(language);
    view->SelectorHarmChange(scale);  // the Harmonics page's scale list
    ks::reports::ReportInputs in = view->ReportInputsSnapshot();
    in.templateFolder = BinDir() + "/templates/";
    in.language = language;
    ASSERT_TRUE(in.limits);
    // The store keeps no fundamental record: every change from %H1 needs one,
    // so the page stays in %H1 and both reports give its figures.
    EXPECT_EQ(in.harmonicScale, 0);
    ks::reports::Gost32145Results results;
    ks::reports::ComputeGost32145(in, results);
    const ks::reports::str_map en = ks::reports::Build50160Items(in);
    const ks::reports::str_map gost = ks::reports::Build32145Items(in, ks::reports::kStandardGost32145, results);
    EXPECT_EQ(ValueOf(gost, "Thd_Pass"), ValueOf(gost, "Harm_Pass"));
    EXPECT_NE(ValueOf(gost, "Thd_Pass"), "-");
    for (int p = 1; p <= 3; ++p) {
      const std::string n = std::to_string(p), letter(1, static_cast<char>('A' + p - 1));
      const std::pair<std::string, std::string> keys[] = {{"H1-L" + n + "-100Val", "THD_" + letter + "100"},
                                                          {"H3-L" + n + "-100Val", "H3" + letter + "100"},
                                                          {"H4-L" + n + "-100Val", "H4" + letter + "100"}};
      for (const auto& [enKey, gostKey] : keys) {
        const std::string a = ValueOf(en, enKey), b = ValueOf(gost, gostKey);
        std::printf("card monitor %s scale %d L%d %s: EN 50160 %s, GOST 32145 %s\n", language, scale, p, enKey.c_str(),
                    a.c_str(), b.c_str());
        // The instrument writes one decimal, the program's figure has a second where it has one.
        const std::optional<double> x = ks::shown::ParseLocaleNumber(a, in.locale),
                                    y = ks::shown::ParseLocaleNumber(b, in.locale);
        ASSERT_TRUE(x && y) << enKey << " " << a << ", " << gostKey << " " << b;
        EXPECT_NEAR(*x, *y, 0.051) << enKey << " " << a << ", " << gostKey << " " << b;
      }
    }
    // KESTRUM_KEEP_REPORT_RTF=folder keeps both reports there, to be read in a word processor.
    if (const char* keep = std::getenv("KESTRUM_KEEP_REPORT_RTF")) {
      const std::string stem = std::string(keep) + "/card-monitor-" + language + "-scale" + std::to_string(scale);
      EXPECT_TRUE(ks::reports::Create50160Report(in, stem + "-en50160.rtf"));
      EXPECT_TRUE(ks::reports::Create32145Report(in, stem + "-gost32145.rtf", ks::reports::kStandardGost32145));
    }
  }
}

// The card's monitor store kept EN 50160's limits for its GOST 32145 report:
// downloaded, its report read harmonics 15 and 21 "0.50 / 0.75" and the
// frequency "0.500 / 3.000 / 2.000" Hz. The store keeps GOST 32144's limit set
// of a low-voltage supply: harmonic 15 0.3 % (0.45 % all the time), harmonic
// 21 0.2 % (0.3 %), the frequency within 0.2 Hz 95 % of the time and within
// 0.4 Hz always, the voltage within 10 % all the time; and the store's series
// stay below those limits, so the report passes them.
TEST_F(MonitorDownload, RegressionTheCardMonitorsGostLimitsWereEn50160s) {
  const ts::Card made = ts::Profile("events");
  const ts::DataStore& store = MonitorStore(made);
  EXPECT_EQ(store.limitSet, ts::LimitSet::Gost32144Lv);
  MonitorRun run;
  ks::view::TVen* view = run.Download(card_, store);
  ASSERT_TRUE(view);
  ks::test::ProgramLanguage texts("en");
  ks::reports::ReportInputs in = view->ReportInputsSnapshot();
  in.templateFolder = BinDir() + "/templates/";
  in.language = "en";
  ASSERT_TRUE(in.limits);
  ks::reports::Gost32145Results results;
  ks::reports::ComputeGost32145(in, results);
  const ks::reports::str_map gost = ks::reports::Build32145Items(in, ks::reports::kStandardGost32145, results);
  EXPECT_EQ(ks::MonitorText(view->measurement().report32145->Limits), "GOST32144 LV");
  const std::pair<const char*, const char*> limits[] = {
      {"HT15_95", "0.30"},          {"HT15_100", "0.45"},         {"HT21_95", "0.20"},
      {"HT21_100", "0.30"},         {"HT3_95", "5.00"},           {"HT3_100", "7.50"},
      {"FREQ_NEG_95_TOL", "0.200"}, {"FREQ_POS_95_TOL", "0.200"}, {"FREQ_NEG_100_TOL", "0.400"},
      {"FREQ_POS_100_TOL", "0.400"}};
  for (const auto& [key, shown] : limits) EXPECT_EQ(ValueOf(gost, key), shown) << key;
  for (const char* verdict : {"Harm_Pass", "Thd_Pass", "Freq_Pass"})
    EXPECT_EQ(ValueOf(gost, verdict).find("FAIL"), std::string::npos) << verdict << " " << ValueOf(gost, verdict);
}

// The 95 % value and the largest value of phase p's series of record h of
// the store's harmonics block (0 the THD, else harmonic h + 1), as the
// instrument derives its own: the sample at rank ceil(0.95 n) of the sorted
// week.
std::pair<float, float> SeriesFigures(const ts::DataStore& store, uint32_t h, uint32_t p) {
  for (const ts::MonitorParameter& m : store.monitorParameters) {
    if (m.blockType != 1 || m.record != h) continue;
    std::vector<float> week(1008);
    for (uint32_t i = 0; i < week.size(); ++i) week[i] = ts::MonitorSeriesValue(m, p, i);
    std::sort(week.begin(), week.end());
    return {week[(week.size() * 95 + 99) / 100 - 1], week.back()};
  }
  ADD_FAILURE() << "no series of record " << h;
  return {0.0f, 0.0f};
}

// The card's monitor store gave, in its GOST 32145 report, its largest values
// as its 95 % values (the THD 3.2 / 3.27 / 3.33 in both columns, harmonic 5
// of L1 2.41 in both) where its EN 50160 report gave the 95th percentiles
// (THD 3.1, harmonic 5 2.3), and judged on the largest values alone; and
// both reports said "Harmonics in the THD 0" where the measurement's setup
// says "THD 40". Downloaded as the user does it, in English and German: in
// every row of the THD and of the harmonics 2 to 25 and every phase, the
// GOST 95 % value is the 95th percentile of the store's own series and not
// above its 100 % value, and the EN 50160 report's 95 % figure is that value
// as the instrument writes it (one decimal); both reports count 40 harmonics.
TEST_F(MonitorDownload, RegressionTheCardMonitorsGostReportGaveItsLargestValuesAsIts95PercentValues) {
  const ts::Card made = ts::Profile("events");
  const ts::DataStore& store = MonitorStore(made);
  MonitorRun run;
  ks::view::TVen* view = run.Download(card_, store);
  ASSERT_TRUE(view);
  EXPECT_EQ(ks::texts::TxLine(ks::texts::Memo::MemoModoTHD, static_cast<size_t>(view->measurement().config.mt)),
            "THD 40");
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    ks::test::ProgramLanguage texts(language);
    ks::reports::ReportInputs in = view->ReportInputsSnapshot();
    in.templateFolder = BinDir() + "/templates/";
    in.language = language;
    ASSERT_TRUE(in.limits);
    ks::reports::Gost32145Results results;
    ks::reports::ComputeGost32145(in, results);
    const ks::reports::str_map en = ks::reports::Build50160Items(in);
    const ks::reports::str_map gost = ks::reports::Build32145Items(in, ks::reports::kStandardGost32145, results);
    EXPECT_EQ(ValueOf(en, "MonitorNrOfHarmonicForThd"), "40");
    EXPECT_EQ(ValueOf(gost, "MonitorNrOfHarmonicForThd"), "40");
    auto number = [&](const std::string& text) {
      const std::optional<double> v = ks::shown::ParseLocaleNumber(text, in.locale);
      EXPECT_TRUE(v) << text;
      return v.value_or(-1.0);
    };
    for (uint32_t h = 0; h < 25; ++h) {
      for (uint32_t p = 0; p < 3; ++p) {
        const std::string row = (h == 0 ? "THD" : "harmonic " + std::to_string(h + 1)) + " L" + std::to_string(p + 1);
        SCOPED_TRACE(row);
        const auto [p95, p100] = SeriesFigures(store, h, p);
        const ks::reports::Statistic& s = h == 0 ? results.Thd[p] : results.Harm[h][p];
        EXPECT_FLOAT_EQ(s.P95.value, p95);
        EXPECT_FLOAT_EQ(s.P100.value, p100);
        const std::string letter(1, static_cast<char>('A' + p));
        const std::string key = h == 0 ? "THD_" + letter : "H" + std::to_string(h + 1) + letter;
        const std::string gost95 = ValueOf(gost, key + "95"), gost100 = ValueOf(gost, key + "100");
        EXPECT_EQ(gost95, ks::reports::QuantityText(ks::reports::Quantity::PercentFigure, p95, in.locale));
        EXPECT_LE(number(gost95), number(gost100)) << gost95 << " / " << gost100;
        const std::string enKey = "H" + std::to_string(h + 1) + "-L" + std::to_string(p + 1) + "-Val";
        EXPECT_EQ(number(ValueOf(en, enKey)), *ks::num::ParseDouble(ks::num::FormatC("%.1f", static_cast<double>(p95))))
            << "EN 50160 " << ValueOf(en, enKey) << ", GOST 32145 " << gost95;
      }
    }
    EXPECT_EQ(ValueOf(gost, "Thd_Pass"), ks::reports::PassFailLongText(true, true, in.captions));
    EXPECT_EQ(ValueOf(gost, "Harm_Pass"), ks::reports::PassFailLongText(true, true, in.captions));
  }
}

// The card monitor's GOST 32145 report wrote the figures of one column in
// two forms: "3.2" beside "3.27" and "3.33" in the THD's, "0.29 / 0.3 /
// 0.29" in the row of harmonic 21. Downloaded as the user does it, in
// English and German, every percentage the report works out itself (the
// values, the limits and the shares of time) has two decimals, every
// frequency three.
TEST_F(MonitorDownload, RegressionTheGostReportWroteTheFiguresOfOneColumnInTwoForms) {
  const ts::Card made = ts::Profile("events");
  MonitorRun run;
  ks::view::TVen* view = run.Download(card_, MonitorStore(made));
  ASSERT_TRUE(view);
  const std::regex percent("[0-9]+[.,][0-9]{2}"), hertz("[0-9]+[.,][0-9]{3}");
  for (const char* language : {"en", "de"}) {
    SCOPED_TRACE(language);
    ks::test::ProgramLanguage texts(language);
    ks::reports::ReportInputs in = view->ReportInputsSnapshot();
    in.language = language;
    ks::reports::Gost32145Results results;
    ks::reports::ComputeGost32145(in, results);
    int figures = 0;
    for (const auto& [key, value] : ks::reports::Build32145Items(in, ks::reports::kStandardGost32145, results)) {
      const bool harmonic = key.size() > 1 && key[0] == 'H' &&
                            (std::isdigit(static_cast<unsigned char>(key[1])) || key.rfind("HT", 0) == 0);
      const bool frequency = key.rfind("Freq_", 0) == 0 || key.rfind("FREQ_", 0) == 0;
      const bool judged = harmonic || frequency || key.rfind("THD_", 0) == 0 || key.rfind("Unb_", 0) == 0 ||
                          key.find("VOLT_DEV") != std::string::npos;
      if (!judged || (key.size() > 5 && key.compare(key.size() - 5, 5, "_Pass") == 0)) continue;
      ++figures;
      const bool inHertz = frequency && key.compare(key.size() - 4, 4, "_TOT") != 0;
      EXPECT_TRUE(std::regex_match(value, inHertz ? hertz : percent)) << key << " " << value;
    }
    EXPECT_EQ(figures, 15 + 14 + 24 * 14 + 12 + 12);  // voltage, THD, harmonics, unbalance, frequency
  }
}

}  // namespace
