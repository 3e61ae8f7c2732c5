// The main window's commands on a fake view with real chart panels: channel
// boxes, toolbars, series boxes, legend and cursors, the event combo and
// buttons, the zoom commands and the time window.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <cmath>
#include <memory>

#include "app/charts/kit/chart_painter.h"
#include "app/model/event_records.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/medida.h"
#include "app/model/records.h"
#include "app/model/texts/translated_text_table.h"
#include "app/shell/small_forms.h"
#include "app/shell/tvp.h"
#include "tests/shell/fake_seam.h"
#include "tests/shell/fake_view.h"
#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

using charts::TChart;
using testing::FakeView;

// A main window whose view in front is a fake.
struct Commands {
  Commands() {
    TestApp();
    // Set before TVP is created below, so the path is in place for whatever the window's
    // construction loads.
    SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
    view = std::make_unique<FakeView>();
    ShellServices services;
    services.listNetworks = [] { return QList<VisibleNetwork>{}; };
    w = std::make_unique<TVP>(QStringList{"kestrum"}, services);
    w->ActiveViewSource = [this] { return view.get(); };
    // Dialogs are recorded by form name instead of being opened, since a modal loop would block
    // the test.
    w->ShowModalForm = [this](const std::string& form) { modalForms.push_back(form); };
    // As with a view open.
    w->EnableDataCommands(true);
    w->EnableTimeControls(true);
    // click() does nothing on a disabled box, so without this the channel and series tests would
    // never reach a handler.
    for (QWidget* box : w->GraphControlToolbar->findChildren<QCheckBox*>()) box->setEnabled(true);
  }
  QCheckBox* Box(const char* name) { return w->findChild<QCheckBox*>(name); }
  // Ticks boxes without running their handler.
  void Quietly(std::initializer_list<const char*> names, bool on) {
    // setChecked emits toggled but not clicked, so a handler on the click stays out of it. A name
    // that matches no box gives a null pointer here.
    for (const char* n : names) Box(n)->setChecked(on);
  }
  // Keeps the order of the fills and any repeats, so comparing with a list also checks that each
  // slot was filled once and in sequence.
  std::vector<int> FilledSlots(int page) const {
    std::vector<int> s;
    for (const auto& f : view->fills)
      if (f.page == page) s.push_back(f.index);
    return s;
  }
  // Declared before the window, so it is destroyed after it: ActiveViewSource hands out this raw
  // pointer for as long as the window lives.
  std::unique_ptr<FakeView> view;
  std::unique_ptr<TVP> w;
  std::vector<std::string> modalForms;
};

// ---- channel boxes

TEST(ChannelBoxes, LineToLineBoxOnATavikViewUnticksThePhaseBoxesWithoutTheirHandler) {
  Commands c;
  FakeView& v = *c.view;
  v.page = charts::kPageVoltsAmps;
  v.measurement().config.Tipo = '5';
  v.Counts[charts::CountRMSVoltPhN] = 3;
  for (int s = 0; s < 4; ++s) v.Chart(1, s);
  // Canal12 is left out and gets ticked by the click below. With Canal23 and Canal31 already on,
  // that makes three line boxes, matching slots 0 to 2 shown and slot 3 hidden.
  c.Quietly({"Canal1", "Canal2", "Canal3", "Canal4", "Canal23", "Canal31"}, true);
  c.Box("Canal12")->click();
  for (const char* n : {"Canal1", "Canal2", "Canal3", "Canal4"}) EXPECT_FALSE(c.Box(n)->isChecked()) << n;
  EXPECT_EQ(c.w->ChannelBoxClicks(), 1);  // only the line-to-line box's own
  const bool* shown = v.Panels[1].shown;
  EXPECT_TRUE(shown[0] && shown[1] && shown[2]);
  EXPECT_FALSE(shown[3]);
  // Fills and layouts are recorded by page number, Panels by panel number, and the two differ:
  // this page is number 2 and its charts are in panel 1. Likewise power is page 8 with panel 2,
  // power unbalance page 9 with panel 13, and RMS events page 21 with panel 16.
  EXPECT_EQ(c.FilledSlots(2), (std::vector<int>{0, 1, 2}));
  EXPECT_TRUE(v.fills[0].flag);  // first shown
  EXPECT_FALSE(v.fills[1].flag);
  EXPECT_EQ(v.layouts, (std::vector<std::pair<int, int>>{{2, 22}}));
}

TEST(ChannelBoxes, OnOtherInstrumentsThePhaseAndLineBoxOfAChannelDriveTheSameSlot) {
  for (const char* box : {"Canal1", "Canal12"}) {
    Commands c;
    FakeView& v = *c.view;
    v.page = charts::kPageVoltsAmps;
    // The chart starts hidden, so the first click has to show it and the second to hide it again.
    // Slot 1 gets no chart and must stay unshown whichever box is used.
    v.Chart(1, 0, false);
    c.Box(box)->click();
    EXPECT_TRUE(v.Panels[1].shown[0]) << box;
    c.Box(box)->click();
    EXPECT_FALSE(v.Panels[1].shown[0]) << box;
    EXPECT_FALSE(v.Panels[1].shown[1]);
  }
}

TEST(ChannelBoxes, TheFourthPowerChartComesBackWhenItsBoxIsUnticked) {
  Commands c;
  FakeView& v = *c.view;
  v.page = charts::kPagePower;
  v.Counts[charts::CountPActiva] = 2;
  for (int s = 0; s < 4; ++s) v.Chart(2, s);
  c.Quietly({"Canal1", "Canal2", "Canal3", "Canal4"}, true);
  // click() unticks the box before its handler runs, so finding it ticked afterwards proves that
  // the handler set it again, together with the menu item and the chart's shown flag.
  c.Box("Canal4")->click();
  EXPECT_TRUE(c.Box("Canal4")->isChecked());
  EXPECT_TRUE(c.w->ViewChannels4->isChecked());
  EXPECT_TRUE(v.Panels[2].shown[3]);
  EXPECT_EQ(v.layouts.back(), std::make_pair(8, 22));
}

TEST(ChannelBoxes, PowerUnbalanceWithRedrawOffStoresTheFlagAndLaysOutWithoutFilling) {
  Commands c;
  FakeView& v = *c.view;
  v.page = charts::kPagePowerUnbalance;
  v.Counts[charts::CountActLoadUnbalance] = 1;
  v.Chart(13, 0);
  v.Chart(13, 1, false);
  c.w->RedrawAllowed = false;
  c.Box("Canal2")->click();
  EXPECT_TRUE(v.Panels[13].shown[1]);
  EXPECT_EQ(v.layouts, (std::vector<std::pair<int, int>>{{9, 44}}));
  EXPECT_TRUE(v.fills.empty());
  // With redraw on, every existing chart is filled, the first shown one first-shown.
  c.w->RedrawAllowed = true;
  // This second click unticks Canal2, so slot 1 is filled although it is hidden again. What counts
  // for the fill is that the chart exists. Slot 0 is the first shown one and carries the flag.
  c.Box("Canal2")->click();
  EXPECT_EQ(c.FilledSlots(9), (std::vector<int>{0, 1}));
  EXPECT_TRUE(v.fills[0].flag);
}

TEST(ChannelBoxes, EventProfilesNeedAChosenProfileAndRmsEventsRebuildWithRedrawOff) {
  Commands c;
  FakeView& v = *c.view;
  v.page = charts::kPageEventProfiles;
  // With no profile loaded the click must stop before any fill or layout, so the chart placed in
  // slot 0 has to survive.
  c.w->ProfilesLoaded = false;
  v.Chart(5, 0);
  c.Box("Canal1")->click();
  EXPECT_TRUE(v.fills.empty());
  EXPECT_TRUE(v.layouts.empty());
  EXPECT_NE(v.Panels[5].charts[0], nullptr);  // left as it was

  v.page = charts::kPageRMSEvent;
  // Unlike the power unbalance page, this one fills even with redraw off, because its charts are
  // created by the rebuild itself. Slot 1 has no chart until the click.
  c.w->RedrawAllowed = false;
  v.Chart(16, 4);  // an old chart goes with the rebuild
  c.Box("Canal2")->click();
  EXPECT_TRUE(v.RmsEventChannels[1]);
  // Canal2 sets channel flag 1, so slot 1 is the one built. The old chart in slot 4 has no flag
  // set for it and is not made again.
  EXPECT_EQ(c.FilledSlots(21), (std::vector<int>{1}));
  EXPECT_NE(v.Panels[16].charts[1], nullptr);
  EXPECT_TRUE(v.Panels[16].exists[1] && v.Panels[16].shown[1]);
  EXPECT_EQ(v.Panels[16].charts[4], nullptr);
  EXPECT_EQ(v.layouts, (std::vector<std::pair<int, int>>{{21, 0}}));
}

TEST(ChannelBoxes, PagesWithoutChannelChartsOnlySyncTheMenuAndKeepTheMarkers) {
  for (int page : {3, 7, 13, 17, 18}) {
    Commands c;
    FakeView& v = *c.view;
    v.page = page;
    // Switched on before the click so that a box handler that dropped the markers would be
    // noticed.
    c.w->ViewMaxMinValues->trigger();  // markers on
    c.Box("Canal2")->click();
    EXPECT_TRUE(c.w->ViewChannels2->isChecked()) << page;
    EXPECT_TRUE(c.w->ViewMaxMinValues->isChecked()) << page;
    EXPECT_TRUE(v.fills.empty()) << page;
    EXPECT_TRUE(v.layouts.empty()) << page;
  }
}

TEST(ChannelBoxes, TheChannelsMenuItemTicksItsBox) {
  Commands c;
  c.view->page = charts::kPageFlicker;
  c.w->ViewChannels2->trigger();
  EXPECT_TRUE(c.w->ViewChannels2->isChecked());
  EXPECT_TRUE(c.Box("Canal2")->isChecked());
  // The click count goes up with the menu item, so the item works through the box's own click
  // handler and does not merely copy the tick. The second trigger takes the same way back.
  EXPECT_EQ(c.w->ChannelBoxClicks(), 1);
  c.w->ViewChannels2->trigger();
  EXPECT_FALSE(c.Box("Canal2")->isChecked());
  EXPECT_EQ(c.w->ChannelBoxClicks(), 2);
}

// ---- pages and toolbars

TEST(PageCommands, PagesItemBringsThePageToTheFrontAndRunsThePageChange) {
  Commands c;
  c.w->PagesPower->trigger();
  EXPECT_TRUE(c.w->PagesPower->isChecked());
  // The order matters: the page comes to the front first, and the page change then removes the
  // cursors.
  EXPECT_EQ(c.view->calls, (std::vector<std::string>{"SetActivePage 8", "QuitarCursores"}));
  c.w->SyncChannelCaptions();
  // One placeholder at index 0 and then the captions of eight boxes, so item n belongs to the box
  // Canal n. ASSERT stops here on a wrong size, before the items are indexed.
  ASSERT_EQ(c.view->phaseItems.size(), 9u);
  EXPECT_EQ(c.view->phaseItems.back(), c.Box("Canal8")->text().toStdString());
  EXPECT_EQ(c.view->phaseItems[0], "- Select phase -");
  EXPECT_EQ(c.view->phaseItems[1], c.Box("Canal1")->text().toStdString());
}

TEST(PageCommands, WithoutAViewThePagesItemsAndEventButtonsDoNothing) {
  Commands c;
  // The window now sees no view at all. The fake still exists, so its empty call list at the end
  // shows that no command reached it.
  c.w->ActiveViewSource = [] { return static_cast<view::ViewWindowPort*>(nullptr); };
  c.w->PagesPower->trigger();
  // Enabled by hand, as a click on a disabled button is swallowed by Qt and would prove nothing
  // about the handler.
  c.w->BotonPrimerEvento->setEnabled(true);
  c.w->BotonPrimerEvento->click();
  c.w->BtnApplyTime->click();
  c.w->ViewCursors->trigger();
  EXPECT_FALSE(c.w->ViewCursors->isChecked());
  EXPECT_TRUE(c.view->calls.empty());
}

TEST(PageCommands, HiddenCommunicationAndMainToolbarsMoveTheRestToTheLeft) {
  Commands c;
  c.w->TimeIntZoomToolbar->show();
  c.w->GraphControlToolbar->show();
  c.w->ToolbarsComm->trigger();
  c.w->ToolbarsMain->trigger();
  EXPECT_FALSE(c.w->ToolbarsComm->isChecked());
  // isHidden() reports an explicit hide. isVisible() would also be false merely because the parent
  // window is not on screen.
  EXPECT_TRUE(c.w->CommToolbar->isHidden());
  EXPECT_TRUE(c.w->MainToolbar->isHidden());
  // The two hidden bars take up no room, so the first remaining bar starts at the left edge and
  // the next one follows at 440.
  EXPECT_EQ(c.w->ToolbarLeft(c.w->TimeIntZoomToolbar), 0);
  EXPECT_EQ(c.w->ToolbarLeft(c.w->GraphControlToolbar), 440);
  c.w->SyncToolbarsMenu();
  EXPECT_FALSE(c.w->ToolbarsComm->isEnabled());  // a hidden toolbar's item cannot show it
  EXPECT_TRUE(c.w->ToolbarsGraphControl->isChecked());
}

// ---- series, legend and cursors

TEST(SeriesCommands, UntickingTheOnlyExtremeTicksTheAverage) {
  Commands c;
  FakeView& v = *c.view;
  v.page = charts::kPageVoltsAmps;
  // The maximum is the one extreme ticked and the average is off, so the click leaves nothing on.
  // The average then steps in, and this single click changes two flags and gives two redraws.
  c.Quietly({"MaximumGraph"}, true);
  c.Quietly({"AverageGraph", "MinimumGraph"}, false);
  c.Box("MaximumGraph")->click();
  EXPECT_TRUE(c.Box("AverageGraph")->isChecked());
  EXPECT_TRUE(v.SeriesFlags[view::kSeriesVoltsAmps].avg);
  EXPECT_FALSE(v.SeriesFlags[view::kSeriesVoltsAmps].max);
  EXPECT_EQ(v.Count("RedrawPageCharts"), 2);
}

TEST(SeriesCommands, EventsRefillEvenWithRedrawOff) {
  Commands c;
  FakeView& v = *c.view;
  v.page = charts::kPageEnergyLosses;
  c.w->RedrawAllowed = false;
  c.Box("EventsGraph")->click();
  EXPECT_TRUE(v.SeriesFlags[view::kSeriesEnergyLosses].events);
  EXPECT_EQ(v.Count("RedrawPageCharts"), 1);
  c.Box("MinimumGraph")->click();  // the extremes wait for the redraw
  EXPECT_EQ(v.Count("RedrawPageCharts"), 1);
}

TEST(SeriesCommands, SeriesMenuOnAnFViewsProfilesBringsBackTheOtherExtreme) {
  Commands c;
  FakeView& v = *c.view;
  v.page = charts::kPageEventProfiles;
  v.measurement().config.Tipo = 'F';
  c.w->SeriesMax->setChecked(true);
  c.w->SeriesAvg->setChecked(false);
  c.w->SeriesMin->setChecked(false);
  // The trigger toggles the item ticked above, which leaves no series on. On an 'F' measurement's
  // event profiles the minimum takes over, where the Voltage and Current page falls back to the
  // average.
  c.w->SeriesMax->trigger();
  EXPECT_FALSE(c.w->SeriesMax->isChecked());
  EXPECT_TRUE(c.w->SeriesMin->isChecked());
  EXPECT_FALSE(c.w->SeriesAvg->isChecked());
  EXPECT_FALSE(v.SeriesFlags[view::kSeriesEventProfiles].max);
  // The Harmonics page stores nothing from the menu but refills.
  v.page = charts::kPageHarmonics;
  // Read beforehand because the test asserts that the flag is unchanged, not that it has a certain
  // value.
  const bool before = v.SeriesFlags[view::kSeriesHarmonics].min;
  c.w->SeriesMin->trigger();
  EXPECT_EQ(v.SeriesFlags[view::kSeriesHarmonics].min, before);
  // The count runs over the whole test, so it covers both triggers.
  EXPECT_EQ(v.Count("RedrawPageCharts"), 2);
}

// The Series menu read unticked while the Graphic Control boxes were ticked:
// its items kept marks of their own.
TEST(SeriesCommands, SeriesMenuShowsTheMarksOfTheGraphicControlBoxes) {
  Commands c;
  FakeView& v = *c.view;
  v.page = charts::kPageVoltsAmps;
  QAction* const items[] = {c.w->SeriesMax, c.w->SeriesAvg, c.w->SeriesMin, c.w->SeriesEvents};
  // A view ticks its boxes by code as it comes to the front.
  c.Quietly({"MaximumGraph", "AverageGraph", "MinimumGraph", "EventsGraph"}, true);
  // The boxes were ticked without a click, so the menu has to follow their state and not their
  // click handler.
  for (QAction* item : items) EXPECT_TRUE(item->isChecked()) << item->objectName().toStdString();
  c.Box("MinimumGraph")->click();
  EXPECT_FALSE(c.w->SeriesMin->isChecked());
  // An item of the menu, on a page where it stores its series, moves its box.
  c.w->SeriesMax->trigger();
  // The average was still ticked, so no other series has to step in when the maximum goes off.
  EXPECT_FALSE(c.w->SeriesMax->isChecked());
  EXPECT_FALSE(c.Box("MaximumGraph")->isChecked());
  EXPECT_FALSE(v.SeriesFlags[view::kSeriesVoltsAmps].max);
  EXPECT_TRUE(c.Box("AverageGraph")->isChecked());
}

TEST(SeriesCommands, LegendOfPowerHarmonicsOnlyInItsTimeViews) {
  Commands c;
  FakeView& v = *c.view;
  TChart& volts = v.Chart(1, 0);
  TChart& harm = v.Chart(4, 0);
  c.w->ViewLegend->trigger();
  EXPECT_TRUE(c.w->PopupLegend->isChecked() && c.w->TransientsLegend->isChecked());
  EXPECT_TRUE(volts.Legend.Visible);
  EXPECT_FALSE(harm.Legend.Visible);  // histogram view
  EXPECT_EQ(v.Count("RefreshViewCharts"), 1);
  // With this box in the view, panel 4 counts as a time view and may show its legend.
  v.boxes.insert("ArmWTimeEvol");
  c.w->LegendRefreshSuppressed = true;
  // The first trigger turns the legend off and the second turns it on again, now with the time
  // view box present. The refresh count stays at 1 because refreshing is suppressed for both.
  c.w->ViewLegend->trigger();
  c.w->ViewLegend->trigger();
  EXPECT_TRUE(harm.Legend.Visible);
  EXPECT_EQ(v.Count("RefreshViewCharts"), 1);
}

TEST(SeriesCommands, CursorsOffRemovesEveryCursorMarkOfAllPanels) {
  Commands c;
  FakeView& v = *c.view;
  v.page = charts::kPagePower;
  for (int p = 0; p < charts::kPanelCount; ++p) {
    TChart& chart = v.Chart(p, 0, p % 2 == 0);  // shown or not, every existing chart
    // "Marca" is the title of a cursor mark and has to go, while "Max L1" stands for measured data
    // and has to stay.
    chart.AddNew<charts::TPointSeries>()->Title = "Marca";
    chart.AddNew<charts::TFastLineSeries>()->Title = "Max L1";
  }
  c.w->ViewCursors->trigger();  // on
  EXPECT_TRUE(c.w->PopupCursors->isChecked());
  c.w->PopupCursors->trigger();  // off
  EXPECT_FALSE(c.w->ViewCursors->isChecked());
  for (int p = 0; p < charts::kPanelCount; ++p) {
    TChart& chart = *v.Panels[p].charts[0];
    // Exactly one series must be left before Series(0) is read. The tool is checked only if the
    // chart has one, since switching the cursors on need not give every panel's chart a cursor
    // tool.
    ASSERT_EQ(chart.SeriesCount(), 1) << p;
    EXPECT_EQ(chart.Series(0)->Title, "Max L1");
    if (chart.ToolCount() > 0) {
      EXPECT_FALSE(chart.Tool(0)->Active);
    }
  }
  EXPECT_TRUE(v.Panels[2].clickArmed);  // the cursor switch re-arms the zoom
}

TEST(SeriesCommands, PopupsOpenTheirDialogsAndClearChartSeriesEmptiesAChart) {
  Commands c;
  FakeView& v = *c.view;
  v.page = charts::kPageStatistics;
  c.w->EditColorPref->trigger();  // no dialog for the page, but a redraw
  v.page = charts::kPagePower;
  c.w->PopupColorPref->trigger();
  c.w->TransientsExportWaveform->trigger();
  EXPECT_TRUE(c.w->ExportWaveformMode);
  c.w->FilePrintReport->trigger();
  // Four commands ran but three names are recorded, because the colour command on the Statistics
  // page opened nothing.
  EXPECT_EQ(c.modalForms, (std::vector<std::string>{"TPrefPower", "TDlgExport", "TDlgReport"}));
  EXPECT_EQ(v.Count("RefreshViewCharts"), 2);
  TChart& chart = v.Chart(2, 0);
  chart.AddNew<charts::TFastLineSeries>();
  chart.AddNew<charts::TPointSeries>();
  TVP::ClearChartSeries(&chart);
  EXPECT_EQ(chart.SeriesCount(), 0);
  // A null chart is accepted; the test passes if the call simply returns.
  TVP::ClearChartSeries(nullptr);
}

TEST(SeriesCommands, VerticalScalePopupOpensTheDialogOnTheRightPressedChartsAxis) {
  Commands c;
  FakeView& v = *c.view;
  v.page = charts::kPagePower;
  v.Chart(2, 0);
  TChart& chart = v.Chart(2, 1);
  chart.LeftAxis().SetMinMax(10.0, 20.5);
  chart.LeftAxis().Title.Caption = "W";
  // Marks the left axis of slot 1 as manually scaled, so the dialog opens there on RBManual with
  // the limit editable. The right axis has no such mark and opens on RBAutomatic with the limit
  // disabled.
  v.Panels[2].manualLeft[1] = true;
  auto* dialog = new TDialogoGraficos(c.w.get());
  c.w->PopupLeftVertScale->trigger();  // no chart pressed yet: no dialog
  EXPECT_TRUE(c.modalForms.empty());
  // Set by hand here in place of a right press on the chart. The dialog's chart index 1 is then
  // derived from the chart's slot in this panel.
  dialog->DialogChart = &chart;
  dialog->DialogPanel = &v.Panels[2];
  c.w->PopupLeftVertScale->trigger();
  EXPECT_EQ(c.modalForms, (std::vector<std::string>{"TDialogoGraficos"}));
  EXPECT_EQ(dialog->DialogChartIndex, 1);
  EXPECT_FALSE(dialog->DialogAxisRight);
  EXPECT_EQ(dialog->DialogAxis(), &chart.LeftAxis());
  EXPECT_TRUE(dialog->RBManual->isChecked());
  EXPECT_TRUE(dialog->EscalaSup->isEnabled());
  EXPECT_EQ(dialog->GBVertScale->title(), QString::fromStdString(texts::Tx(texts::Label::CadenaAxis)) + "W");
  EXPECT_TRUE(static_cast<bool>(dialog->MaxMinShown));
  c.w->PopupRightVertScale->trigger();
  EXPECT_TRUE(dialog->DialogAxisRight);
  EXPECT_TRUE(dialog->RBAutomatic->isChecked());
  EXPECT_FALSE(dialog->EscalaSup->isEnabled());
  EXPECT_TRUE(v.Panels[2].clickArmed);
}

// ---- events, zoom and time window

// A store of transients, one a day from day 45000, numbered from 1.
void AddTransients(FakeView& v, int n) {
  for (int i = 0; i < n; ++i) {
    Transitorio t;
    t.type = Transitorio::kTypeCode;
    // The half day puts each transient at noon: i = 2 gives 45002.5 with number 3. A picker set to
    // a whole day therefore falls before that day's transient.
    t.timeStamp = 45000.0 + i + 0.5;
    t.number = i + 1;
    t.samples[0].resize(600);
    v.measurement().records.AppendCopy(t);
  }
  // These are positions in the store, so they hold only if it was empty before the loop. Positions
  // start at 0 and numbers at 1.
  v.FirstTransientItem = 0;
  v.LastTransientItem = n - 1;
}

TEST(EventCommands, EnterOnAnIndexOutOfTheListSaysSoOnceAndGoesBackToTheTransient) {
  Commands c;
  RecordingSeam seam;
  FakeView& v = *c.view;
  v.page = charts::kPageTransients;
  AddTransients(v, 12);
  v.CurrentTransient = 4;  // number 5
  c.w->SetNumberList(12, 4);
  QLineEdit* edit = c.w->CBNumGrafica->lineEdit();
  edit->setText("99");
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_EQ(seam.texts(), (std::vector<std::string>{"Transient index out of limits (1 -12)"}));
  EXPECT_EQ(c.w->CBNumGrafica->currentIndex(), 4);
  EXPECT_TRUE(v.calls.empty());
  // Typing never navigates; Enter on an entry does, once.
  QTest::keyClicks(edit, "7");
  edit->setText("7");
  EXPECT_TRUE(v.calls.empty());
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(v.calls, (std::vector<std::string>{"GotoTransient 7"}));
  EXPECT_EQ(seam.messages.size(), 1u);
}

TEST(EventCommands, EventButtonsStepThroughTheListAndIgnoreAStepOutOfIt) {
  Commands c;
  FakeView& v = *c.view;
  v.page = charts::kPageScreens;
  c.w->SetNumberList(3, 2);
  // The last of three entries is selected, and the button is enabled by hand so that the click
  // reaches the handler's own range check. The step would lead to index 3.
  c.w->BotonEventoSiguiente->setEnabled(true);
  c.w->BotonEventoSiguiente->click();  // past the end
  EXPECT_TRUE(v.calls.empty());
  c.w->ToolsFirstEvent->trigger();
  EXPECT_EQ(v.calls, (std::vector<std::string>{"ShowScreen 0"}));
  c.w->CBNumGrafica->setCurrentIndex(-1);
  c.w->BotonEventoAnterior->setEnabled(true);
  c.w->BotonEventoAnterior->click();  // no selection
  EXPECT_EQ(v.calls.size(), 1u);
}

TEST(EventCommands, PreviousTransientCountsOnlyFromTheFromDay) {
  Commands c;
  FakeView& v = *c.view;
  v.page = charts::kPageTransients;
  AddTransients(v, 3);
  v.CurrentTransient = 1;
  SetPickerDateTime(*c.w, Picker::DtpToDate, 45010.0);
  SetPickerDateTime(*c.w, Picker::DtpFromDate, 45000.0);
  // The current transient is at 45001.5. With From at 45000 the one at 45000.5 lies before it and
  // inside the range, so a previous step exists.
  c.w->UpdateEventButtons(v);
  EXPECT_TRUE(c.w->BotonEventoAnterior->isEnabled());
  EXPECT_TRUE(c.w->ToolsNextEvent->isEnabled());
  SetPickerDateTime(*c.w, Picker::DtpFromDate, 45002.0);  // the day after the current transient
  c.w->UpdateEventButtons(v);
  // From 45002 on nothing precedes the current transient, so previous and first go off. Last stays
  // on, as the transient at 45002.5 is still ahead.
  EXPECT_FALSE(c.w->BotonEventoAnterior->isEnabled());
  EXPECT_FALSE(c.w->ToolsFirstEvent->isEnabled());
  EXPECT_TRUE(c.w->BotonUltimoEvento->isEnabled());
  EXPECT_EQ(c.w->TransientTimeByNumber(2), 45001.5);
  // A number not in the store gives 0.0, while number 2 is position 1 and so 45001.5.
  EXPECT_EQ(c.w->TransientTimeByNumber(9), 0.0);
}

TEST(EventCommands, ScreenZoomStopsAtThreeAndRestoreGoesBackToOne) {
  Commands c;
  FakeView& v = *c.view;
  v.page = charts::kPageScreens;
  v.ScreenZoom = 1;
  c.w->EnableZoomIn(true);
  c.w->BotonZoomMas->click();
  c.w->Zoomin1->trigger();
  // Zoom goes from 1 to 2 by the button and to 3 by the menu item. At the limit both ways of
  // zooming in are disabled together.
  EXPECT_EQ(v.ScreenZoom, 3);
  EXPECT_FALSE(c.w->BotonZoomMas->isEnabled());
  EXPECT_FALSE(c.w->ToolsZoomIn->isEnabled());
  EXPECT_TRUE(c.w->BotonZoomMenos->isEnabled());
  EXPECT_EQ(v.Count("ShowScreenImage"), 0);  // no screen to draw
  c.w->BotonRestoreZoom->click();
  EXPECT_EQ(v.ScreenZoom, 1);
  EXPECT_FALSE(c.w->BotonZoomMenos->isEnabled());
  EXPECT_FALSE(c.w->BotonRestoreZoom->isEnabled());
  // The Screens page keeps its own zoom step, so the view's chart zoom commands must not be
  // called.
  EXPECT_EQ(v.Count("ZoomIn") + v.Count("RestoreZoom"), 0);
}

TEST(EventCommands, RestoringTheWaveformPageGivesItsFirst300Samples) {
  Commands c;
  FakeView& v = *c.view;
  v.page = charts::kPageWaveform;
  v.WaveformFrom = 40;
  v.WaveformTo = 90;
  v.WaveformZoomed = v.ChartZoomActive = true;
  c.w->EnableRestoreZoom(true);
  c.w->BotonRestoreZoom->click();
  EXPECT_EQ(v.WaveformFrom, 0);
  EXPECT_EQ(v.WaveformTo, 300);
  EXPECT_FALSE(v.WaveformZoomed || v.ChartZoomActive);
  EXPECT_FALSE(c.w->BotonRestoreZoom->isEnabled() || c.w->BotonZoomMas->isEnabled() ||
               c.w->BotonZoomMenos->isEnabled());
  EXPECT_TRUE(v.WaveformZoomArmed);
  EXPECT_EQ(v.Count("RefreshViewCharts"), 1);
  // The Transients page takes the current transient's sample count; without
  // one it keeps an empty range.
  v.page = charts::kPageTransients;
  AddTransients(v, 2);
  v.CurrentTransient = 1;
  c.w->RestoreWaveZoom();
  EXPECT_EQ(v.TransientTo, 600u);
  // Position 7 lies past the two stored transients, so the end falls back to 0 and does not keep
  // the earlier 600.
  v.CurrentTransient = 7;
  c.w->RestoreWaveZoom();
  EXPECT_EQ(v.TransientTo, 0u);
}

// A week of ten-minute records from day 45000.
void AddWeek(FakeView& v) {
  v.measurement().config.recordingInterval = 10.0 / 1440.0;
  // The bound is inclusive: 7 * 144 = 1008 steps give 1009 records, the last at 45007.0. The
  // clamping test relies on that exact end.
  for (int i = 0; i <= 7 * 144; ++i) {
    Medida m;
    m.type = RMSVoltPhN::kTypeCode;
    m.timeStamp = 45000.0 + i * (10.0 / 1440.0);
    v.measurement().records.AppendCopy(m);
  }
}

TEST(TimeWindow, ApplyClampsThePickersToTheRecordsAndSetsTheZoomFactor) {
  Commands c;
  FakeView& v = *c.view;
  v.page = charts::kPageVoltsAmps;
  c.w->BtnApplyTimeClick();  // an empty store: nothing
  EXPECT_TRUE(v.calls.empty());
  AddWeek(v);
  SetPickerDateTime(*c.w, Picker::DtpFromDate, 44990.25);
  SetPickerDateTime(*c.w, Picker::DtpToDate, 45020.75);
  c.w->BtnApplyTime->click();
  EXPECT_EQ(PickerDateTime(*c.w, Picker::DtpFromDate), 45000.0);
  EXPECT_EQ(PickerDateTime(*c.w, Picker::DtpToDate), 45007.0);
  EXPECT_EQ(v.ShownStart, 45000.0);
  EXPECT_EQ(v.WindowEnd, 45007.0);
  // The window spans all 7 recorded days, and 7 / 7 gives 1.
  EXPECT_EQ(v.ZoomFactor, 1u);
  EXPECT_EQ(v.calls,
            (std::vector<std::string>{"SyncSheetScrollToWindow", "ShowTimeWindowOnMainForm", "ApplyTimeWindow"}));
  // A 2.5-day window of the week; an empty window.
  SetPickerDateTime(*c.w, Picker::DtpFromDate, 45001.0);
  SetPickerDateTime(*c.w, Picker::DtpToDate, 45003.5);
  c.w->BtnApplyTimeClick();
  // 7 recorded days over a window of 2.5 days is 2.8, which comes out as 3.
  EXPECT_EQ(v.ZoomFactor, 3u);
  // From and To are now equal, so there is no length to divide by, and the factor is 1.
  SetPickerDateTime(*c.w, Picker::DtpToDate, 45001.0);
  c.w->BtnApplyTimeClick();
  EXPECT_EQ(v.ZoomFactor, 1u);
}

TEST(TimeWindow, FromAfterToIsRefused) {
  Commands c;
  RecordingSeam seam;
  FakeView& v = *c.view;
  AddWeek(v);
  SetPickerDateTime(*c.w, Picker::DtpFromDate, 45003.0);
  SetPickerDateTime(*c.w, Picker::DtpToDate, 45002.0);
  c.w->BtnApplyTimeClick();
  EXPECT_EQ(seam.texts(), (std::vector<std::string>{"Invalid time selected"}));
  // The refusal comes before the view is touched, so its window and charts stay as they were.
  EXPECT_TRUE(v.calls.empty());
}

TEST(TimeWindow, ApplyOnTheTransientsPageTakesTheFirstTransientFromTheNewStartDay) {
  Commands c;
  FakeView& v = *c.view;
  v.page = charts::kPageTransients;
  AddTransients(v, 4);  // days 45000..45003
  v.CurrentTransient = 0;
  v.measurement().config.recordingInterval = 1.0;
  SetPickerDateTime(*c.w, Picker::DtpFromDate, 45002.0);
  SetPickerDateTime(*c.w, Picker::DtpToDate, 45003.5);
  c.w->BtnApplyTimeClick();
  // Transients 0 and 1, at 45000.5 and 45001.5, lie before the new start, so position 2 at 45002.5
  // is the first one left.
  EXPECT_EQ(v.CurrentTransient, 2);
  EXPECT_TRUE(c.w->TransientsLoaded);
  ASSERT_EQ(v.fills.size(), 1u);
  EXPECT_EQ(v.fills[0].index, 2);
  // On this page a fill of the chosen transient takes the place of the time window calls that the
  // Voltage and Current page makes.
  EXPECT_EQ(v.Count("ShowTimeWindowOnMainForm"), 0);
}

// A picture to look at: a Voltage and Current chart with its maximum and
// minimum series, the markers, the legend and a cursor.
TEST(ViewCommandsPicture, PanelWithMarkersLegendAndCursorPng) {
  Commands c;
  charts::InstallQtChartEnvironment();
  FakeView& v = *c.view;
  v.page = charts::kPageVoltsAmps;
  TChart& chart = v.Chart(1, 0);
  v.Panels[1].LayoutPanel(900, 420, 0);
  auto* max = chart.AddNew<charts::TFastLineSeries>();
  max->Title = "Max L1N";
  max->SeriesColor = charts::clRed;
  auto* min = chart.AddNew<charts::TFastLineSeries>();
  min->Title = "Min L1N";
  min->SeriesColor = charts::clBlue;
  for (int i = 0; i < 60; ++i) {
    const double x = 45000.0 + i / 1440.0;
    // The extra 9 at i = 37 falls in a trough of the sine and reaches about 236, below the crest
    // of about 238 at i = 11. Likewise the dip at i = 12 stops near 216.4, while the lower curve
    // reaches about 216.0 at i = 24. So neither jump is its curve's extreme.
    max->AddXY(x, 232.0 + 6.0 * std::sin(i / 7.0) + (i == 37 ? 9.0 : 0.0));
    min->AddXY(x, 221.0 + 5.0 * std::sin(i / 5.0) - (i == 12 ? 8.0 : 0.0));
  }
  chart.LeftAxis().SetMinMax(200.0, 250.0);
  chart.BottomAxis().DateTimeFormat = "hh:nn";
  c.w->ViewMaxMinValues->trigger();
  c.w->ViewLegend->trigger();
  c.w->ViewCursors->trigger();
  // Both ASSERTs guard the static_cast below, which is valid only for an existing tool of the
  // cursor kind.
  ASSERT_GT(chart.ToolCount(), 0);
  ASSERT_EQ(chart.Tool(0)->Kind(), charts::tkCursor);
  auto* cursor = static_cast<charts::TCursorTool*>(chart.Tool(0));
  EXPECT_TRUE(cursor->Active);
  // The points are one minute apart, so this puts the cursor on the point i = 25, between the two
  // curves at 228.
  cursor->SetXValue(45000.0 + 25 / 1440.0);
  cursor->SetYValue(228.0);
  // Each comparison adds 0 or 1, so the sum counts the marker series among the chart's data
  // series.
  int markers = 0;
  for (int s = 0; s < chart.SeriesCount(); ++s)
    markers += chart.Series(s)->Title == "Superior" || chart.Series(s)->Title == "Inferior";
  EXPECT_EQ(markers, 2);
  EXPECT_TRUE(chart.Legend.Visible);
  const QImage img = charts::RenderCharts({&chart}, 900, 420);
  const char* dir = std::getenv("KESTRUM_BUILD_DIR");
  // Without the variable the picture goes to the current directory. save() returns false if the
  // file cannot be written, which fails the test.
  EXPECT_TRUE(img.save(QString::fromLocal8Bit(dir ? dir : ".") + "/shell_markers_panel.png"));
}

}  // namespace
}  // namespace ks::shell
