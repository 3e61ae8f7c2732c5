// The Statistics page on a loaded view with a fake main window: the defaults
// of a show, the handlers and the refresh's sequence, asserted on the
// controls, the chart model and the grids.
#include "app/pages/stat_page/statistics_page.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QMenu>
#include <QTableWidget>

#include "app/view/tven.h"
#include "tests/shell/qt_app.h"
#include "tests/view/fake_port.h"
#include "tests/view/view_fixture.h"

namespace ks::statpage {
namespace {

using view::TVen;

class StatPort : public view::testing::FakePort {
 public:
  StatPort() : app_(TestApp()) {
    const std::pair<const char*, const char*> boxes[] = {
        {"Canal1", "L1N (V)"},  {"Canal2", "L2N (V)"},  {"Canal3", "L3N (V)"}, {"Canal4", "LNG (V)"},
        {"Canal5", "L1 (A)"},   {"Canal6", "L2 (A)"},   {"Canal7", "L3 (A)"},  {"Canal8", "N (A)"},
        {"Canal12", "L12 (V)"}, {"Canal23", "L23 (V)"}, {"Canal31", "L31 (V)"}};
    for (const auto& [name, caption] : boxes) captions[name] = caption;
    enabled.insert({"PopupColorPref", "PopupLeftVertScale"});
  }
  void* ChartPopupMenu() override { return &menu; }
  QApplication* app_;
  QMenu menu;
};

class StatisticsPage : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    KS_REQUIRE_DB_LIBRARY();
    TVen::LoadingWaitMs = 0;
    InstallStatisticsPage(view::InstalledPageServices());
  }
  void TearDown() override { view::InstalledPageServices() = view::PageServices(); }

  std::unique_ptr<TVen> NewView() {
    auto v = std::make_unique<TVen>();
    Configuration& c = v->measurement().config;
    c.Tipo = '4';
    c.recordingInterval = 10.0 / 1440.0;
    v->measurement().records.SetOwnerDeviceType('4');
    return v;
  }
  double Time(int i) const { return 46000.0 + i * 10.0 / 1440.0; }
  void AddVoltage(TVen& v, int i, float value) {
    Medida m;
    m.type = code::RMSVoltPhN;
    m.timeStamp = Time(i);
    m.SetChannels(0x0F, 4);
    for (uint32_t s = 0; s < 4; ++s) m.minValues[s] = m.avgValues[s] = m.maxValues[s] = value + static_cast<float>(s);
    v.measurement().records.AppendCopy(m);
  }
  void AddFlicker(TVen& v, uint8_t code, int i) {
    Pst p(0);
    p.type = code;
    p.timeStamp = Time(i);
    for (uint32_t s = 0; s < p.values.size(); ++s) p.values[s] = 0.5f + 0.1f * static_cast<float>(i);
    v.measurement().records.AppendCopy(p);
  }
  void AddHarmonics(TVen& v, int i) {
    VHarm h;
    h.ApplyHarmonicMask(0x0F);
    h.type = code::VHarm;
    h.timeStamp = Time(i);
    for (int t = 0; t < 4; ++t)
      for (int n = 0; n <= 50; ++n)
        h.harmonics[t][n].min.real = h.harmonics[t][n].avg.real = h.harmonics[t][n].max.real =
            static_cast<float>(n + i);
    v.measurement().records.AppendCopy(h);
  }
  static QComboBox* Combo(TVen& v, const char* name) { return v.ControlAs<QComboBox>(name); }
  static std::string Cell(TVen& v, const char* grid, int row, int column) {
    const QTableWidgetItem* item = v.ControlAs<QTableWidget>(grid)->item(row, column);
    return item ? item->text().toStdString() : std::string();
  }
  static bool OwnEnabled(QWidget* w) { return !w->testAttribute(Qt::WA_ForceDisabled); }
  static void Choose(QComboBox* c, int index) {
    c->setCurrentIndex(index);
    emit c->activated(index);
  }
  static std::vector<std::string> Items(QComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
    return out;
  }

  StatPort port_;
};

TEST_F(StatisticsPage, AShowOfAOneParameterMeasurementRefreshesTwiceWithItsDefaults) {
  auto v = NewView();
  for (int i = 0; i < 12; ++i) AddVoltage(*v, i, 230.0f + static_cast<float>(i % 4));
  v->LoadView();
  // After the load: the prompt and the one parameter, nothing computed.
  EXPECT_EQ(Items(Combo(*v, "CBParam")), (std::vector<std::string>{"- Select parameter -", "Vrms ph-n"}));
  EXPECT_EQ(Combo(*v, "CBParam")->currentIndex(), 0);
  EXPECT_EQ(Cell(*v, "RejillaStatistics", 0, 0), "From ");
  EXPECT_EQ(Cell(*v, "RejillaMaxs", 0, 0), "Date / Time");
  EXPECT_EQ(StatisticsRefreshCount(*v), 0);

  v->Pages()->setCurrentIndex(charts::kPageStatistics);
  v->ShowActivePage();
  const int afterShow = StatisticsRefreshCount(*v);
  v->ShowActivePage();
  EXPECT_EQ(StatisticsRefreshCount(*v) - afterShow, 2);

  EXPECT_EQ(Combo(*v, "CBParam")->currentText().toStdString(), "Vrms ph-n");
  // The view's captions are "L1N(V)" and the like; the item is cut before "(V)".
  EXPECT_EQ(Combo(*v, "CBPhase")->currentText().toStdString(), "L1N");
  EXPECT_EQ(Combo(*v, "CBSeries")->currentText().toStdString(), "Average");
  EXPECT_FALSE(HarmOrderShown(*v));
  EXPECT_EQ(StatChannelFromPhase(*v), 0);
  const charts::TChart* chart = v->FixedChart("GrStatistics");
  ASSERT_EQ(chart->SeriesCount(), 1);
  EXPECT_EQ(chart->Title.Text, "Vrms ph-n  -  L1N  -  Average");
  EXPECT_EQ(chart->PopupMenu, &port_.menu);
  EXPECT_FALSE(port_.Enabled("PopupColorPref"));
  EXPECT_FALSE(port_.Enabled("PopupLeftVertScale"));
  EXPECT_FALSE(Cell(*v, "RejillaStatistics", 2, 1).empty());
  EXPECT_EQ(Cell(*v, "RejillaMaxs", 1, 1), "233");
  EXPECT_EQ(Cell(*v, "RejillaMins", 1, 1), "230");
}

TEST_F(StatisticsPage, FlickerParametersThenAPhaseSetTheSeriesToItsPromptDisabled) {
  auto v = NewView();
  for (int i = 0; i < 6; ++i)
    for (uint8_t code : {code::Pst, code::Plt, code::PInst, code::Pst1min}) AddFlicker(*v, code, i);
  v->LoadView();
  v->Pages()->setCurrentIndex(charts::kPageStatistics);
  v->ShowActivePage();
  QComboBox* param = Combo(*v, "CBParam");
  ASSERT_EQ(param->count(), 5);
  for (int item = 1; item <= 4; ++item) {
    Choose(Combo(*v, "CBSeries"), 1);
    Choose(param, item);
    Choose(Combo(*v, "CBPhase"), 2);
    EXPECT_EQ(Combo(*v, "CBSeries")->currentIndex(), 0) << param->currentText().toStdString();
    EXPECT_FALSE(OwnEnabled(Combo(*v, "CBSeries")));
    // The flicker values do not depend on the series.
    EXPECT_FALSE(Cell(*v, "RejillaMaxs", 1, 1).empty());
  }
}

TEST_F(StatisticsPage, AnOrderThenItsPromptEmptiesBothTablesAndKeepsChartAndSummary) {
  auto v = NewView();
  for (int i = 0; i < 8; ++i) AddHarmonics(*v, i);
  v->LoadView();
  v->Pages()->setCurrentIndex(charts::kPageStatistics);
  v->ShowActivePage();
  ASSERT_EQ(Combo(*v, "CBParam")->currentText().toStdString(), "Volts Harmonics");
  EXPECT_TRUE(HarmOrderShown(*v));
  QComboBox* order = Combo(*v, "CBHarmOrder");
  EXPECT_EQ(order->itemText(1).toStdString(), "H0");
  EXPECT_EQ(order->count(), 52);
  EXPECT_FALSE(OwnEnabled(Combo(*v, "CBSeries")));

  Choose(order, 6);  // H5
  EXPECT_EQ(Cell(*v, "RejillaMaxs", 1, 1), "12");
  const std::string summary = Cell(*v, "RejillaStatistics", 2, 1);
  const charts::TChart* chart = v->FixedChart("GrStatistics");
  ASSERT_EQ(chart->SeriesCount(), 1);
  const int bars = chart->Series(0)->Count();

  const int before = StatisticsRefreshCount(*v);
  Choose(order, 0);  // the prompt is no number
  EXPECT_EQ(StatisticsRefreshCount(*v), before + 1);
  for (int r = 1; r <= 5; ++r) {
    EXPECT_EQ(Cell(*v, "RejillaMaxs", r, 0), "");
    EXPECT_EQ(Cell(*v, "RejillaMins", r, 1), "");
  }
  EXPECT_EQ(Cell(*v, "RejillaStatistics", 2, 1), summary);
  ASSERT_EQ(chart->SeriesCount(), 1);
  EXPECT_EQ(chart->Series(0)->Count(), bars);
}

TEST_F(StatisticsPage, AZoomRecomputesTheSameWholeMeasurementFiguresAndALoadCurrentResetsTheLists) {
  auto v = NewView();
  for (int i = 0; i < 40; ++i) AddVoltage(*v, i, 220.0f + static_cast<float>(i));
  v->LoadView();
  v->Pages()->setCurrentIndex(charts::kPageStatistics);
  v->ShowActivePage();
  std::vector<std::string> summary;
  for (int r = 0; r < 12; ++r) summary.push_back(Cell(*v, "RejillaStatistics", r, 1));
  const int before = StatisticsRefreshCount(*v);
  v->WindowStart = Time(10);
  v->WindowEnd = Time(12);
  v->RefreshViewCharts();
  EXPECT_EQ(StatisticsRefreshCount(*v), before + 1);
  for (int r = 0; r < 12; ++r) EXPECT_EQ(Cell(*v, "RejillaStatistics", r, 1), summary[static_cast<size_t>(r)]) << r;
  EXPECT_EQ(Cell(*v, "RejillaMaxs", 1, 1), "259");  // the last record, not one of the window

  // "Update TDD" rebuilds the parameter list: every list back at its prompt,
  // the page's content kept until the next refresh.
  v->ControlAs<QAbstractButton>("BotonLoadCurrent")->click();
  EXPECT_EQ(Combo(*v, "CBParam")->currentIndex(), 0);
  EXPECT_EQ(Combo(*v, "CBSeries")->currentIndex(), 0);
  EXPECT_EQ(Combo(*v, "CBPhase")->currentIndex(), 0);
  EXPECT_EQ(v->FixedChart("GrStatistics")->SeriesCount(), 1);
}

// With no parameter offered the defaults selected an item that is not there.
TEST_F(StatisticsPage, NoParameterOfferedLeavesThePageAsItIs) {
  auto v = NewView();
  UnbalanceVn f;
  f.type = code::Frecuencia;
  f.timeStamp = Time(0);
  f.mask = 0x08;
  v->measurement().records.AppendCopy(f);
  v->LoadView();
  v->Counts = charts::RecordCountTable();
  FillStatisticsParams(*v);
  ASSERT_EQ(Combo(*v, "CBParam")->count(), 1);
  const unsigned char code = v->StatCode;
  const int refreshes = StatisticsRefreshCount(*v);
  const int series = v->FixedChart("GrStatistics")->SeriesCount();
  UpdateStatistics(*v);
  EXPECT_EQ(Combo(*v, "CBParam")->currentIndex(), 0);
  EXPECT_EQ(v->StatCode, code);
  EXPECT_EQ(StatisticsRefreshCount(*v), refreshes);
  EXPECT_EQ(v->FixedChart("GrStatistics")->SeriesCount(), series);
}

TEST_F(StatisticsPage, ControlsSettingsAndAPhasePromptOnlyListSelectsThePrompt) {
  auto v = NewView();
  AddVoltage(*v, 0, 230.0f);
  v->LoadView();
  auto* button = v->ControlAs<QWidget>("BotonShowStatistics");
  EXPECT_TRUE(button->font().bold());
  EXPECT_FALSE(OwnEnabled(button));
  EXPECT_EQ(Items(Combo(*v, "CBSeries")),
            (std::vector<std::string>{"- Select series -", "Minimum", "Average", "Maximum"}));
  auto* summary = v->ControlAs<QTableWidget>("RejillaStatistics");
  EXPECT_EQ(summary->columnCount(), 4);
  EXPECT_EQ(summary->rowCount(), 12);
  EXPECT_EQ(summary->columnWidth(0), 105);
  EXPECT_EQ(summary->columnWidth(1), 137);
  EXPECT_EQ(v->ControlAs<QTableWidget>("RejillaMins")->rowCount(), 7);
  EXPECT_NE(v->findChild<QWidget*>("ScrollBoxStatistics"), nullptr);

  // A voltage parameter whose panel has no channel: the prompt alone, selected.
  for (bool& e : v->Panel(charts::kPageVoltsAmps)->exists) e = false;
  Choose(Combo(*v, "CBParam"), 1);
  EXPECT_EQ(Combo(*v, "CBPhase")->count(), 1);
  EXPECT_EQ(Combo(*v, "CBPhase")->currentIndex(), 0);
}

}  // namespace
}  // namespace ks::statpage
