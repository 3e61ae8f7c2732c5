// The colour-preference forms in the main window: the colour table filled at
// start and stored at exit, the forms' defaults for the view's colour loading,
// and OK with the max/min markers shown.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <filesystem>
#include <memory>

#include "app/charts/kit/tcolor.h"
#include "app/model/kestrum_db_binding.h"
#include "app/platform/settings_store.h"
#include "app/prefs/pref_form.h"
#include "app/shell/forms.h"
#include "app/shell/max_min_markers.h"
#include "app/shell/program_services.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"
#include "tests/shell/fake_view.h"
#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

using charts::TChart;
using testing::FakeView;

// Follows a trace colour from the settings file into the window's table, through a preference form
// to the view's panel and chart, and back to the file. The table is filled when the window and its
// forms are created and stored when the window goes, so each test first removes the settings file
// to start from the defaults. The chooser returns this colour without asking; it differs from
// every default checked here, so finding it again proves that the change went through.
constexpr uint32_t kPicked = 0x00123456;

// Answers No to every question and drops every notice, so loading a file never waits for a person.
class QuietDialogs : public file::FileDialogs {
 public:
  Answer Ask(const std::string&, const std::string&) override { return Answer::No; }
  void Notice(const std::string&) override {}
};

class Chooser : public prefs::ColourChooser {
 public:
  // Returning true reports a colour as chosen; the current colour is ignored.
  bool Choose(uint32_t, uint32_t& picked, QWidget*) override {
    picked = kPicked;
    return true;
  }
};

// The application is started in the constructor body, before the view and window are made. The
// window is declared after the view and so destroyed first, while the view its callback returns
// still exists.
struct Program {
  Program() {
    TestApp();
    SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
    view = std::make_unique<FakeView>();
    ShellServices services;
    services.listNetworks = [] { return QList<VisibleNetwork>{}; };
    w = std::make_unique<TVP>(QStringList{"kestrum"}, services);
    w->ActiveViewSource = [this] { return view.get(); };
    w->EnableDataCommands(true);
    w->createdForms = CreateStartupForms(w.get());
  }
  std::unique_ptr<FakeView> view;
  std::unique_ptr<TVP> w;
};

int MarkerCount(const TChart& chart, const char* title) {
  int n = 0;
  for (int i = 0; i < chart.SeriesCount(); ++i) n += chart.Series(i)->Title == title;
  return n;
}

TEST(ColourPreferences, FirstStartFillsTheTableAndExitStoresEveryValue) {
  std::filesystem::remove(settings::SettingsFilePath());
  {
    // The inner block ends the first window's life; its destruction is what writes the colours
    // that are read back below.
    Program p;
    EXPECT_EQ(p.w->TraceColor("ColorVoltage0"), 0x0000ffu);
    EXPECT_EQ(p.w->TraceColorTable[static_cast<size_t>(prefs::ColourIndex("ColorPst1"))], 0x00808080u);
    // The view's colour loading and the chart panel repair from these.
    EXPECT_EQ(p.w->PreferenceDefault("TPrefFreqUnbal", "ColorFreq10s0"), static_cast<uint32_t>(charts::clPurple));
    p.w->SetTraceColor("ColorVAUnb1", kPicked);
  }
  std::vector<std::string> names;
  ASSERT_EQ(settings::ValueNames(prefs::kColourKey, names), settings::Status::Ok);
  // The whole table is stored, not only the one colour that was changed.
  EXPECT_EQ(names.size(), 264u);
  // A second window reads the file: the changed colour must come back and an untouched one keep
  // its default.
  Program again;
  EXPECT_EQ(again.w->TraceColor("ColorVAUnb1"), kPicked);
  EXPECT_EQ(again.w->TraceColor("ColorTransient1"), 0u);
}

TEST(ColourPreferences, OkWithMarkersShownHasTheNextRedrawRebuildThemInTheNewColours) {
  std::filesystem::remove(settings::SettingsFilePath());
  Program p;
  Chooser chooser;
  // The installed pointer refers to a local object, so it is taken out again at the end of the
  // test.
  prefs::InstallColourChooser(&chooser);
  FakeView& v = *p.view;
  v.page = charts::kPagePower;
  v.Counts[charts::CountPActiva] = 1;
  charts::GraficosPanel& panel = v.Panels[charts::PanelSlotOfPage(charts::kPagePower)];
  panel.colours[0] = charts::clRed;
  TChart& chart = v.Chart(charts::PanelSlotOfPage(charts::kPagePower), 0);
  auto* max = chart.AddNew<charts::TFastLineSeries>();
  max->Title = "Max L1";
  // A single highest point, 5, so one maximum marker is expected.
  for (double y : {1.0, 5.0, 2.0}) max->AddXY(y, y);
  max->SeriesColor = panel.colours[0];
  p.w->ViewMaxMinValues->trigger();
  ASSERT_EQ(MarkerCount(chart, kMaxMarkerTitle), 1);

  // Replaces the modal loop: the form is filled, one colour picked and OK pressed, all before the
  // menu action returns.
  p.w->ShowModalForm = [](const std::string& form) {
    prefs::ColourPrefForm* f = prefs::FindColourForm(form);
    ASSERT_NE(f, nullptr);
    f->FormShow();
    f->Button("BotonPActMax")->click();
    f->BotonOKClick();
  };
  p.w->EditColorPref->trigger();
  // OK takes the old markers off and unticks the item, leaving this flag to say that the next
  // redraw should bring them back.
  EXPECT_TRUE(p.w->MaxMinRestorePending);
  EXPECT_FALSE(p.w->ViewMaxMinValues->isChecked());
  EXPECT_EQ(MarkerCount(chart, kMaxMarkerTitle), 0);
  EXPECT_EQ(p.w->TraceColor("ColorPActiva0"), kPicked);
  EXPECT_EQ(static_cast<uint32_t>(panel.colours[0]), kPicked);
  EXPECT_EQ(v.Count("RefreshViewCharts"), 1);

  // What the view's redraw does: refill in the new colour, then, seeing the
  // flag, switch the markers on again.
  max->SeriesColor = panel.colours[0];
  p.w->ViewMaxMinValuesClick();
  EXPECT_TRUE(p.w->ViewMaxMinValues->isChecked());
  // Still exactly one marker, so restoring does not add a second.
  ASSERT_EQ(MarkerCount(chart, kMaxMarkerTitle), 1);
  for (int i = 0; i < chart.SeriesCount(); ++i)
    if (chart.Series(i)->Title == kMaxMarkerTitle) {
      EXPECT_EQ(static_cast<uint32_t>(chart.Series(i)->SeriesColor), kPicked);
    }
  prefs::InstallColourChooser(nullptr);
}

// The Voltage and Current, Flicker and Frequency / Unbalance dialogs over the
// demonstration measurement, saved for a person to look at.
TEST(ColourPreferences, DialogsOnTheDemoMeasurement) {
  std::filesystem::remove(settings::SettingsFilePath());
  TestApp();
  SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
  const QString demo = qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/demo.hxqo";
  ASSERT_TRUE(QFileInfo::exists(demo));
  QuietDialogs dialogs;
  TVP w({"kestrum", demo}, MakeProgramServices(dialogs));
  w.ShowSplashOnFirstShow = false;
  w.createdForms = CreateStartupForms(&w);
  w.resize(1200, 800);
  w.show();
  // The file was already given in the window's arguments, so the name passed here is empty.
  w.OpenFileFromCommandLine(QString());
  ASSERT_EQ(w.mdi()->subWindowList().size(), 1);
  auto* view = qobject_cast<view::TVen*>(w.mdi()->subWindowList().front()->widget());
  ASSERT_NE(view, nullptr);
  // The load applied the power colours to the view.
  EXPECT_EQ(static_cast<uint32_t>(view->Panel(charts::kPagePower)->colours[0]), w.TraceColor("ColorPActiva0"));

  const QString dir = qEnvironmentVariable("KESTRUM_BUILD_DIR");
  std::vector<std::string> shown;
  w.ShowModalForm = [&](const std::string& form) {
    prefs::ColourPrefForm* f = prefs::FindColourForm(form);
    ASSERT_NE(f, nullptr);
    f->show();
    // Lets the form lay itself out and paint before its picture is taken.
    QApplication::processEvents();
    f->grab().save(dir + "/colour_prefs_" + QString::fromStdString(form) + ".png");
    shown.push_back(form);
    if (form == "TPrefVoltsAmps") {
      // The voltages and currents are drawn in the phase colours the dialog's
      // phase group shows; their own rows are retired.
      EXPECT_FALSE(f->Label("LabelVoltage")->isVisible());
      EXPECT_FALSE(f->Label("LabelCurrent")->isVisible());
      ASSERT_NE(f->PhaseGroup(), nullptr);
      EXPECT_TRUE(f->PhaseGroup()->isVisible());
      EXPECT_TRUE(f->Label("LabelCrestFactor")->isVisible());
    }
    if (form == "TPrefFreqUnbal") {
      EXPECT_TRUE(f->Label("LabelFrequency")->isEnabled());
      EXPECT_TRUE(f->height() == 369 || f->height() == 498);
    }
    // Closes by Cancel, so one dialog's visit changes no colours for the next.
    f->BotonCancelClick();
  };
  for (int page : {charts::kPageVoltsAmps, charts::kPageFlicker, charts::kPageFreqUnbal}) {
    view->Pages()->setCurrentIndex(page);
    QApplication::processEvents();
    w.EditColorPref->trigger();
  }
  // Each page must open its own form, once and in the order the pages were visited.
  EXPECT_EQ(shown, (std::vector<std::string>{"TPrefVoltsAmps", "TPrefFlicker", "TPrefFreqUnbal"}));
}

}  // namespace
}  // namespace ks::shell
