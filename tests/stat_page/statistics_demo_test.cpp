// The Statistics page on the demonstration measurement, opened by the main
// window as the program opens it; saves the page's picture for a person to
// look at (build/statistics_page.png, and the harmonics beside it).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <memory>

#include "app/charts/panel_tables.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/texts/translated_text_table.h"
#include "app/pages/stat_page/statistics_page.h"
#include "app/shell/program_services.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"
#include "tests/shell/desktop_test_support.h"
#include "tests/shell/qt_app.h"

namespace ks::statpage {
namespace {

using test::SilentDialogs;

std::string Cell(view::TVen& v, const char* grid, int row, int column) {
  const QTableWidgetItem* item = v.ControlAs<QTableWidget>(grid)->item(row, column);
  return item ? item->text().toStdString() : std::string();
}

// demo.hxqo in the main window, opened as a start that names it opens it.
class StatisticsDemo : public ::testing::Test {
 protected:
  void OpenDemo() {
    TestApp();
    InstallStatisticsPage(view::InstalledPageServices());
    SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
    const QString demo = build + "/demo/demo.hxqo";
    ASSERT_TRUE(QFileInfo::exists(demo));
    main = std::make_unique<shell::TVP>(QStringList{"kestrum", demo}, shell::MakeProgramServices(dialogs));
    main->ShowSplashOnFirstShow = false;
    main->resize(1400, 900);
    main->show();
    main->OpenFileFromCommandLine(QString());
    ASSERT_EQ(main->mdi()->subWindowList().size(), 1);
    v = qobject_cast<view::TVen*>(main->mdi()->subWindowList().front()->widget());
    ASSERT_NE(v, nullptr);
  }

  const QString build = qEnvironmentVariable("KESTRUM_BUILD_DIR");
  SilentDialogs dialogs;
  std::unique_ptr<shell::TVP> main;
  view::TVen* v = nullptr;
};

TEST_F(StatisticsDemo, FirstParameterAndItsHarmonicsShowOnTheDemoMeasurement) {
  ASSERT_NO_FATAL_FAILURE(OpenDemo());
  shell::TVP& w = *main;
  w.mdi()->subWindowList().front()->showMaximized();

  v->Pages()->setCurrentIndex(charts::kPageStatistics);
  v->AjustarTamanyoHojaP();
  QApplication::processEvents();
  ASSERT_FALSE(v->StatParams.empty());
  EXPECT_EQ(v->StatParams.front(), code::RMSVoltPhN);
  auto* param = v->ControlAs<QComboBox>("CBParam");
  EXPECT_EQ(param->currentIndex(), 1);
  EXPECT_EQ(v->StatCode, code::RMSVoltPhN);
  EXPECT_EQ(v->ControlAs<QComboBox>("CBSeries")->currentText().toStdString(), "Average");
  const charts::TChart* chart = v->FixedChart("GrStatistics");
  ASSERT_EQ(chart->SeriesCount(), 1);
  EXPECT_GT(chart->Series(0)->Count(), 1);
  EXPECT_FALSE(Cell(*v, "RejillaStatistics", 6, 1).empty());
  EXPECT_FALSE(Cell(*v, "RejillaMaxs", 5, 1).empty());
  EXPECT_FALSE(Cell(*v, "RejillaMins", 5, 1).empty());
  w.grab().save(build + "/statistics_page.png");

  // The voltage harmonics of the same measurement, order H3.
  const int harmonics = param->findText(QString::fromStdString(texts::Tx(texts::Label::CadenaVoltsHarmonics)));
  ASSERT_GT(harmonics, 0);
  param->setCurrentIndex(harmonics);
  emit param->activated(harmonics);
  ASSERT_TRUE(HarmOrderShown(*v));
  auto* order = v->ControlAs<QComboBox>("CBHarmOrder");
  const int h3 = order->findText("H3");
  ASSERT_GT(h3, 0);
  order->setCurrentIndex(h3);
  emit order->activated(h3);
  ASSERT_EQ(chart->SeriesCount(), 1);
  EXPECT_GT(chart->Series(0)->Count(), 0);
  EXPECT_FALSE(Cell(*v, "RejillaMaxs", 1, 1).empty());
  QApplication::processEvents();
  w.grab().save(build + "/statistics_page_harmonics.png");

  // The main window's caption sync puts the prompt and the eight channel
  // captions back into the active view's phase list.
  w.SyncChannelCaptions();
  auto* phase = v->ControlAs<QComboBox>("CBPhase");
  ASSERT_EQ(phase->count(), 9);
  EXPECT_EQ(phase->itemText(0).toStdString(), "- Select phase -");
  EXPECT_EQ(phase->itemText(1).toStdString(), w.Caption("Canal1"));
  EXPECT_EQ(phase->itemText(8).toStdString(), w.Caption("Canal8"));
}

// demo.hxqo's Statistics of the "Frequency" read "% [85% - 110%] 0 %" and
// "% [90% - 110%] 0 %" for a frequency always within 50.016-50.064 Hz, its
// series list left the lowest frequency without statistics, and the
// histogram's axis read "Number of events" over 1,008 interval values. The
// voltage bands are not shown for a quantity they do not fit, the Minimum is
// a series of its own, and the axis names what it counts.
TEST_F(StatisticsDemo, RegressionTheFrequencysStatisticsShowedVoltageBandsAndNoMinimum) {
  ASSERT_NO_FATAL_FAILURE(OpenDemo());
  v->Pages()->setCurrentIndex(charts::kPageStatistics);
  QApplication::processEvents();
  auto* param = v->ControlAs<QComboBox>("CBParam");
  const int frequency = param->findText(QString::fromStdString(texts::Tx(texts::Label::CadenaFrequency)));
  ASSERT_GT(frequency, 0);
  param->setCurrentIndex(frequency);
  emit param->activated(frequency);
  auto* series = v->ControlAs<QComboBox>("CBSeries");
  ASSERT_TRUE(series->isEnabled());
  const charts::TChart* chart = v->FixedChart("GrStatistics");
  for (const char* name : {"Minimum", "Average", "Maximum"}) {
    SCOPED_TRACE(name);
    const int item = series->findText(name);
    ASSERT_GT(item, 0) << "the series list offers no " << name;
    series->setCurrentIndex(item);
    emit series->activated(item);
    QApplication::processEvents();
    ASSERT_EQ(chart->SeriesCount(), 1);
    EXPECT_GT(chart->Series(0)->Count(), 0);
    EXPECT_EQ(chart->LeftAxis().Title.Caption, "Number of values");
    EXPECT_NE(Cell(*v, "RejillaStatistics", 4, 1).find("Hz"), std::string::npos) << "the lowest value";
    for (int row : {10, 11}) {
      EXPECT_EQ(Cell(*v, "RejillaStatistics", row, 0), "") << "a voltage band's caption by the frequency";
      EXPECT_EQ(Cell(*v, "RejillaStatistics", row, 1), "") << "a voltage band's share of the frequency";
    }
  }
  // A phase voltage keeps its bands.
  param->setCurrentIndex(1);
  emit param->activated(1);
  QApplication::processEvents();
  ASSERT_EQ(v->StatCode, code::RMSVoltPhN);
  EXPECT_EQ(Cell(*v, "RejillaStatistics", 10, 0), texts::Tx(texts::Label::Cadena85a110));
  EXPECT_NE(Cell(*v, "RejillaStatistics", 10, 1).find("%"), std::string::npos);
}

}  // namespace
}  // namespace ks::statpage
