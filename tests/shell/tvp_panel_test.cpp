// The main window as the chart panels' main window, with the demonstration
// measurement open: the interaction installed at start-up, a zoom drag
// through the kit's mouse input, the Copy command, the vertical-scale dialog
// and the transient look-up of the hover label.
#include "app/shell/tvp_panel.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

#include "app/charts/kit/chart_painter.h"
#include "app/charts/kit/label_format.h"
#include "app/charts/panel_interaction.h"
#include "app/model/kestrum_db_binding.h"
#include "app/prefs/pref_descriptors.h"
#include "app/shell/program_services.h"
#include "app/shell/small_forms.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"
#include "tests/shell/qt_app.h"
#include "tests/support/german_locale.h"
#include "tests/support/qt_default_locale.h"

namespace ks::shell {
namespace {

using namespace ks::charts;

class QuietDialogs : public file::FileDialogs {
 public:
  Answer Ask(const std::string&, const std::string&) override { return Answer::No; }
  void Notice(const std::string&) override {}
};

struct DemoOpen : ::testing::Test {
  QuietDialogs dialogs;
  std::unique_ptr<TVP> main;
  view::TVen* view = nullptr;
  void SetUp() override {
    TestApp();
    SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
    const QString demo = qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/demo.hxqo";
    ASSERT_TRUE(QFileInfo::exists(demo));
    main = std::make_unique<TVP>(QStringList{"kestrum", demo}, MakeProgramServices(dialogs));
    main->ShowSplashOnFirstShow = false;
    main->resize(1200, 800);
    main->show();
    main->OpenFileFromCommandLine(QString());
    ASSERT_EQ(main->mdi()->subWindowList().size(), 1);
    view = qobject_cast<view::TVen*>(main->mdi()->subWindowList().front()->widget());
    ASSERT_NE(view, nullptr);
    view->Pages()->setCurrentIndex(kPageVoltsAmps);
    view->AjustarTamanyoHojaP();
    QApplication::processEvents();
  }
  void TearDown() override {
    main.reset();
    EXPECT_EQ(CurrentPanelMainWindow(), nullptr);
  }
  // The first shown chart of the page, given a series over the time window
  // when no filler drew one.
  TChart* FirstShownChart() {
    GraficosPanel* p = view->PanelOfPage(kPageVoltsAmps);
    for (int i = 0; i < kPanelCharts; ++i) {
      TChart* c = p->charts[i];
      if (!p->exists[i] || !p->shown[i] || !c) continue;
      if (c->SeriesCount() == 0) {
        auto* s = c->AddNew<TFastLineSeries>();
        s->Title = "L1 Avg";
        s->XDateTime = true;
        for (int k = 0; k <= 10; ++k) s->AddXY(view->WindowStart + (view->WindowEnd - view->WindowStart) * k / 10, k);
        c->BottomAxis().SetMinMax(view->WindowStart, view->WindowEnd);
      }
      return c;
    }
    return nullptr;
  }
};

// A German user's Voltage and Current axes read "268,000", "236,000" and
// ",950": the kit's pictures took snprintf's digits under the German C
// runtime, and the program never installed the user's locale into the kit.
struct GermanDemoOpen : DemoOpen {
  std::unique_ptr<ks::test::GermanLocale> german;
  std::unique_ptr<ks::test::QtDefaultLocale> germanQt;
  void SetUp() override {
    TestApp();  // the application first: it sets the C runtime's locale from the environment
    german = std::make_unique<ks::test::GermanLocale>();
    KS_REQUIRE_GERMAN_LOCALE(*german);
    germanQt = std::make_unique<ks::test::QtDefaultLocale>(QLocale(QLocale::German, QLocale::Germany));
    InstallQtChartEnvironment();  // as the program does at start
    DemoOpen::SetUp();
  }
  void TearDown() override {
    DemoOpen::TearDown();
    germanQt.reset();
    german.reset();
  }
};

TEST_F(GermanDemoOpen, VoltageAndCurrentAxesReadTheCRuntimesDigits) {
  GraficosPanel* p = view->PanelOfPage(kPageVoltsAmps);
  std::vector<std::string> labels;
  for (int i = 0; i < kPanelCharts; ++i) {
    TChart* c = p->charts[i];
    if (!p->exists[i] || !p->shown[i] || !c) continue;
    for (const TChartAxis* axis : {&c->LeftAxis(), &c->RightAxis()}) {
      if (!axis->Visible) continue;
      for (const TChartAxis::Tick& t : axis->Ticks()) labels.push_back(t.Text);
    }
  }
  std::string all;
  for (const std::string& l : labels) all += " [" + l + "]";
  ASSERT_FALSE(labels.empty());
  // The demonstration's L1N and NG axes, at round steps (the traces' scale,
  // down to the minimum of the week's interruption: no mark stretches it).
  EXPECT_NE(std::find(labels.begin(), labels.end(), "200"), labels.end()) << all;
  EXPECT_NE(std::find(labels.begin(), labels.end(), "1,5"), labels.end()) << all;
  for (const std::string& l : labels) {
    EXPECT_NE(l.front(), ',') << all;
    EXPECT_EQ(l.find('.'), std::string::npos) << all;
    EXPECT_FALSE(l.size() > 4 && l.compare(l.size() - 4, 4, ",000") == 0) << all;
  }
}

TEST_F(DemoOpen, TheInteractionIsInstalledAndADragZoomsTheTimeWindow) {
  ASSERT_NE(CurrentPanelMainWindow(), nullptr);
  EXPECT_EQ(CurrentPanelInteraction(), &TheProgramPanelInteraction());
  EXPECT_EQ(CurrentPanelMainWindow()->ActivePanelView(), view);
  TChart* c = FirstShownChart();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->PopupMenu, main->PopupMenuChart);
  ASSERT_TRUE(main->Enabled("BotonZoomMas"));
  const PixelRect r = c->ChartRect();
  const int y = (r.Top + r.Bottom) / 2, x0 = r.Left + r.Width() / 3, x1 = r.Left + r.Width() / 2;
  const double from = c->Series(0)->XScreenToValue(x0), to = c->Series(0)->XScreenToValue(x1);
  c->MouseMove(0, x0, y);
  c->MouseDown(mbLeft, ssLeft, x0, y);  // swallowed
  c->MouseDown(mbLeft, ssLeft, x0, y);
  c->MouseMove(ssLeft, x1, y);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BitmapCursor);
  // For a person to look at: the page with the rectangle mid-drag.
  QApplication::processEvents();
  main->grab().save(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/kestrum_zoom_drag.png");
  c = nullptr;  // the release refills the page
  FirstShownChart()->MouseUp(mbLeft, 0, x1, y);
  EXPECT_TRUE(!QApplication::overrideCursor() || QApplication::overrideCursor()->shape() != Qt::BitmapCursor);
  EXPECT_NEAR(view->WindowStart, from, 1e-6);
  EXPECT_NEAR(view->WindowEnd, to, 1e-6);
  EXPECT_GT(view->ZoomFactor, 1u);
}

TEST_F(DemoOpen, CopyPutsThePageOnTheClipboard) {
  QGuiApplication::clipboard()->clear();
  main->EditCopy->setEnabled(true);
  main->EditCopy->trigger();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasImage());
  EXPECT_TRUE(data->hasFormat("image/svg+xml"));
  const PanelCopyLayout l = LayoutPanelCopy(*view->PanelOfPage(kPageVoltsAmps));
  EXPECT_EQ(qvariant_cast<QImage>(data->imageData()).height(), l.height);
}

// The panels' repair colours are the colour forms' defaults by value name,
// on every page (the preference host used to stand in for this).
TEST_F(DemoOpen, PreferenceColoursAreTheColourFormsDefaults) {
  ASSERT_NE(CurrentPanelMainWindow(), nullptr);
  for (const prefs::ColourValue& v : prefs::ColourValues())
    for (int page : {static_cast<int>(kPageVoltsAmps), 0, 23})
      ASSERT_EQ(CurrentPanelMainWindow()->PreferenceColor(page, v.name),
                static_cast<TColor>(prefs::ColourDefault(v.name)))
          << v.name << " page " << page;
  EXPECT_EQ(CurrentPanelMainWindow()->PreferenceColor(kPageVoltsAmps, "NoSuchColour"), 0u);
}

// "Save chart as SVG" draws the panel's copy again into the file: the very
// SVG that Copy put on the clipboard, through the panel's own copy.
TEST_F(DemoOpen, SaveChartWritesTheSvgThatCopyPutsOnTheClipboard) {
  QGuiApplication::clipboard()->clear();
  main->EditCopy->setEnabled(true);
  main->EditCopy->trigger();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  const QByteArray copied = data->data("image/svg+xml");
  ASSERT_FALSE(copied.isEmpty());
  QTemporaryDir dir;
  const QString path = dir.filePath("chart.svg");
  main->SavePictureDialog = [&path](const FileDialogRequest&) { return path; };
  main->PopupSaveEMFClick();
  QFile saved(path);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), copied);
}

TEST_F(DemoOpen, TheVerticalScaleDialogOpensOnTheAxisOfTheRightClickedChart) {
  auto* dialog = new TDialogoGraficos(main.get());  // one of the start-up forms
  TChart* c = FirstShownChart();
  ASSERT_NE(c, nullptr);
  c->MouseDown(mbRight, ssRight, 5, 5);
  EXPECT_TRUE(main->PopupLeftVertScale->isEnabled());
  EXPECT_EQ(main->PopupRightVertScale->isEnabled(), c->RightAxis().Visible && c->RightAxis().LabelStyle != talNone);
  EXPECT_EQ(dialog->DialogChart.get(), c);
  QString minimum, caption;
  bool automatic = false, editable = true;
  QTimer::singleShot(0, dialog, [&] {
    minimum = dialog->EscalaInf->text();
    caption = dialog->GBVertScale->title();
    automatic = dialog->RBAutomatic->isChecked();
    editable = dialog->EscalaInf->isEnabled();
    dialog->reject();
  });
  main->PopupLeftVertScale->trigger();
  EXPECT_TRUE(automatic);
  EXPECT_FALSE(editable);
  EXPECT_EQ(minimum, QString::fromStdString(FormatFloatPicture("0.###", c->LeftAxis().Min())));
  EXPECT_TRUE(caption.startsWith("Axis - ")) << caption.toStdString();
  EXPECT_TRUE(view->PanelOfPage(kPageVoltsAmps)->clickArmed);

  // A click on the axis of a chart that scales itself: the dialog's show
  // handler writes the limits all the same.
  QTimer::singleShot(0, dialog, [&] {
    minimum = dialog->EscalaInf->text();
    dialog->reject();
  });
  c->LeftAxis().Title.Caption = "L1 (V)";
  view->PanelOfPage(kPageVoltsAmps)->OnChartClickAxis(c, &c->LeftAxis(), mbLeft, 0, 5, 5);
  EXPECT_EQ(minimum, TDialogoGraficos::FormatLimit(c->LeftAxis().Min()));
  EXPECT_EQ(dialog->GBVertScale->title(), QStringLiteral("Axis - L1 (V)"));
}

TEST_F(DemoOpen, TheHoverLabelReadsTheMainWindowsTransientTimes) {
  EXPECT_GT(main->TransientTimeByNumber(1), 40000.0);
  EXPECT_EQ(CurrentPanelMainWindow()->TransientTimeByNumber(1), main->TransientTimeByNumber(1));
  EXPECT_EQ(CurrentPanelMainWindow()->TransientTimeByNumber(99), 0.0);
}

}  // namespace
}  // namespace ks::shell
