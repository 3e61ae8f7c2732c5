// The shell's small forms: the spreadsheet filter on a fake view, the splash
// screen's version line, the loading notice and the vertical-scale dialog on
// a real chart panel.
#include "app/shell/small_forms.h"

#include <gtest/gtest.h>

#include <QCollator>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>

#include "app/charts/graficos_panel.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/util_program.h"
#include "tests/shell/fake_seam.h"
#include "tests/shell/qt_app.h"
#include "tests/support/qt_default_locale.h"

namespace ks::shell {
namespace {

// ---------------------------------------------------------------------------
// Spreadsheet filter

class FakeSheetView : public SpreadsheetFilterView {
 public:
  // Hands out the map itself, not a copy: the form writes its ticks through this reference, and
  // the tests read them back from filter.
  std::map<uint8_t, bool>& SheetFilter() override { return filter; }
  QString LoadCurrentText() const override { return loadCurrent; }
  void SetFilterImageIndex(int index) override { image = index; }
  std::map<uint8_t, bool> filter;
  QString loadCurrent;
  // -1 means the form never set an image. The tests expect 0 once all listed items are ticked and
  // 1 once one is off, so -1 proves that a refusal left the view alone.
  int image = -1;
};

// Every named parameter of the main window, listed and ticked.
struct FilterFixture {
  // names and view are declared before form because form keeps pointers to both; members are
  // destroyed in reverse order, so the form goes first.
  texts::ParameterNameMap names;
  FakeSheetView view;
  std::unique_ptr<TFrmSpreadFilter> form;
  // 0 stands for "caption not found", which the first test rules out before it relies on the code.
  uint8_t tdd = 0;
  FilterFixture() {
    TestApp();
    names.Build(texts::MainTextTable());
    for (const auto& [code, caption] : names.entries()) {
      view.filter[code] = true;
      if (caption == texts::Tx(texts::Label::CadenaTDD)) tdd = code;
    }
    // Built here rather than in the member list, since a widget needs the application that
    // TestApp() provides and the form needs the finished name map.
    form = std::make_unique<TFrmSpreadFilter>(nullptr, &names);
    form->View = &view;
  }
  // Captions in the order the list shows them, so the sort check sees what a user sees.
  QStringList Captions() const {
    QStringList c;
    for (int i = 0; i < form->CLBParams->count(); ++i) c << form->CLBParams->item(i)->text();
    return c;
  }
};

// With a load current of "120" the TDD item is listed too, so the list must hold exactly one item
// for each code in the filter.
TEST(SpreadFilter, SortedCaptionsWithEqualOnesKeptApart) {
  FilterFixture f;
  ASSERT_NE(f.tdd, 0);
  f.view.loadCurrent = "120";
  f.form->FormShow();
  const QStringList captions = f.Captions();
  EXPECT_EQ(captions.size(), static_cast<int>(f.view.filter.size()));  // one item per code, TDD included
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // The comparison is strict, so two equal neighbours pass as sorted. It uses a case-insensitive
  // collator because a plain QString comparison would put "a" after "B".
  EXPECT_TRUE(std::is_sorted(captions.begin(), captions.end(),
                             [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; }));
  EXPECT_TRUE(captions.contains("TDD"));
  // Equal captions stay separate items, each with its own code.
  QSet<uint8_t> codes;
  for (int i = 0; i < f.form->CLBParams->count(); ++i)
    codes << static_cast<uint8_t>(f.form->CLBParams->item(i)->data(Qt::UserRole).toUInt());
  // As many different codes as items: no two items share a code, even where their captions are
  // equal.
  EXPECT_EQ(codes.size(), captions.size());
  // Fewer distinct captions than items proves that the name map really holds equal captions;
  // without them the check above would say nothing about keeping them apart.
  EXPECT_LT(QSet<QString>(captions.begin(), captions.end()).size(), captions.size());
}

// Without a load current the TDD code has no item, so OK has no tick to read for it and must leave
// its stored value as it was. Its false entry does not count as an active filter either.
TEST(SpreadFilter, TddOnlyWithALoadCurrentAndKeptByOk) {
  FilterFixture f;
  f.view.filter[f.tdd] = false;
  f.form->FormShow();
  EXPECT_FALSE(f.Captions().contains("TDD"));
  f.form->BtnFilterClick();
  EXPECT_FALSE(f.view.filter[f.tdd]);
  EXPECT_EQ(f.view.image, 0);  // every listed item ticked
}

// The filter listed TDD for the load current "0", which the pages read as none.
TEST(SpreadFilter, ZeroLoadCurrentListsNoTdd) {
  FilterFixture f;
  f.view.filter[f.tdd] = true;
  f.view.loadCurrent = "0";
  f.form->FormShow();
  EXPECT_FALSE(f.Captions().contains("TDD"));
  // The same form is filled a second time: each FormShow must build the list anew from the view's
  // present load current and not keep the earlier one.
  f.view.loadCurrent = "12";
  f.form->FormShow();
  EXPECT_TRUE(f.Captions().contains("TDD"));
}

TEST(SpreadFilter, NoneTickedIsRefusedAndImageIndexShowsAFilter) {
  FilterFixture f;
  RecordingSeam seam;
  // A copy taken before the clicks, to show that a refused OK writes none of the cleared ticks
  // into the view.
  const auto before = f.view.filter;
  // The form has to be on screen here, or the later checks that it stays open on refusal and
  // closes on success would mean nothing.
  f.form->show();
  f.form->LblNoneClick();
  f.form->BtnFilterClick();
  ASSERT_EQ(seam.messages.size(), 1u);
  EXPECT_EQ(seam.messages[0].text, "No function is selected");
  EXPECT_EQ(seam.messages[0].caption, texts::Tx(texts::Label::CadenaError));
  // The mask keeps only the bits compared with the icon constant, so the check does not depend on
  // the other flags of the message.
  EXPECT_EQ(seam.messages[0].flags & 0xF0, kMbIconError);
  EXPECT_TRUE(f.form->isVisible());
  EXPECT_EQ(f.view.filter, before);
  EXPECT_EQ(f.view.image, -1);

  f.form->LblAllClick();
  // LblAllClick first undoes the "none" from above, so this is the only item without a tick.
  f.form->CLBParams->item(3)->setCheckState(Qt::Unchecked);
  // The list is sorted by caption, so position 3 says nothing about the code; it has to be read
  // from the item itself.
  const uint8_t off = static_cast<uint8_t>(f.form->CLBParams->item(3)->data(Qt::UserRole).toUInt());
  f.form->BtnFilterClick();
  EXPECT_FALSE(f.form->isVisible());
  EXPECT_EQ(f.form->result(), QDialog::Accepted);
  EXPECT_EQ(f.view.image, 1);
  EXPECT_FALSE(f.view.filter[off]);
  // Exactly one entry is off. The load current is empty here, so TDD is not listed, and its entry
  // must keep the true that the fixture gave it; were it cleared as "not ticked", the count would
  // be 2.
  EXPECT_EQ(std::count_if(f.view.filter.begin(), f.view.filter.end(), [](auto& e) { return !e.second; }), 1);
}

// ---------------------------------------------------------------------------
// Splash screen and loading notice

TEST(Splash, VersionLineAndClose) {
  TestApp();
  EXPECT_EQ(TSplashScreen::VersionLine("1.2.3.4", false), "Version 5.3 | Tavik-DLL: 1.2.3.4 | Build: 5300 | R: 2190");
  EXPECT_EQ(TSplashScreen::VersionLine("1.2.3.4", true),
            "Version 5.3 | Tavik-DLL: 1.2.3.4 | Build: 5300 | R: 2190 | WiFi Tavik SD-Card detected");

  // The version comes from the real library in the program's folder, so this test needs
  // KESTRUM_BIN_DIR to point at a finished build.
  const QString lib = QString::fromStdString(
      FileVersionText(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libZelvo_Tavik.so"));
  EXPECT_FALSE(lib.isEmpty());
  TSplashScreen splash(nullptr, lib, true);
  EXPECT_EQ(splash.size(), QSize(640, 498));
  EXPECT_EQ(splash.MemoVersion->text(), TSplashScreen::VersionLine(lib, true));
  EXPECT_FALSE(splash.Image->pixmap().isNull());
  EXPECT_EQ(splash.Image->pixmap().size(), QSize(640, 480));
  // The timer already runs before show(), so its tick can come while the window is not yet
  // visible; the next test covers that case.
  EXPECT_TRUE(splash.Timer->isActive());
  EXPECT_EQ(splash.Timer->interval(), 3000);
  splash.show();
  QApplication::processEvents();
  splash.grab().save(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/kestrum_splash.png");
  // A real mouse event on the picture, not a call of ImageClick. It must also stop the timer, or a
  // late tick could close a later display.
  QTest::mouseClick(splash.Image, Qt::LeftButton);
  EXPECT_FALSE(splash.isVisible());
  EXPECT_FALSE(splash.Timer->isActive());
  // A later display (the About command) stays until the picture is clicked.
  splash.show();
  QApplication::processEvents();
  EXPECT_TRUE(splash.isVisible());
  splash.ImageClick();
  EXPECT_FALSE(splash.isVisible());
}

// A tick that finds no visible window must be remembered, so that the first show ends by itself
// instead of waiting for a click. The handler is called by hand to save the three seconds.
TEST(Splash, FirstDisplayAfterTheTickClosesAtOnce) {
  TestApp();
  TSplashScreen late(nullptr, "1.0.0.0", false);
  late.TimerTimer();  // the 3000 ms passed before the window showed
  late.show();
  EXPECT_TRUE(WaitUntil([&]() { return !late.isVisible(); }));
}

// The start's file opens behind the start's splash: the notice waits behind
// it and the splash shows the steps; the splash gone, the notice takes over,
// and a splash the load outlived ends with it.
TEST(Splash, ShowsTheStepsOfTheLoadBehindItAndHandsThemToTheNotice) {
  TestApp();
  QWidget main;
  main.resize(900, 700);
  main.show();
  TFrmLoading notice(&main);
  struct Case {
    const char* name;
    bool splashGoesFirst;
  };
  // Both rounds use the same notice but a new splash, so the second round also shows that the
  // first left no state behind in the notice.
  for (const Case c : {Case{"the splash ends before the load", true}, Case{"the load ends first", false}}) {
    SCOPED_TRACE(c.name);
    TSplashScreen splash(&main, "1.0.0.0", false);
    splash.show();
    // The splash must be known before Present, which otherwise would put the notice itself on the
    // screen.
    notice.SetSplashInFront(&splash);
    notice.SetStep("Reading the measurement file...", 200, true);
    notice.Present();
    EXPECT_FALSE(notice.isVisible());
    // Working and visible are separate states: the load is under way although its window stays
    // hidden behind the splash.
    EXPECT_TRUE(notice.Working());
    EXPECT_FALSE(splash.LblStep->isHidden());
    EXPECT_EQ(splash.LblStep->text(), "Reading the measurement file...");
    notice.SetDone(50);
    // The bar counts in thousandths, not in raw steps: 50 of the 200 announced steps give 50 *
    // 1000 / 200 = 250.
    EXPECT_EQ(splash.StepBar->value(), 250);
    notice.SetStep("Drawing Graphs...", 0, false);
    EXPECT_EQ(splash.LblStep->text(), "Drawing Graphs...");
    EXPECT_EQ(splash.StepBar->maximum(), 0);  // not counted: a busy bar
    EXPECT_FALSE(notice.isVisible());
    if (c.splashGoesFirst) {
      splash.ImageClick();
      notice.SetSplashInFront(nullptr);  // as the splash's end tells it
      EXPECT_TRUE(notice.isVisible());
      // The step was set while the notice was hidden, so it must have been kept for the moment the
      // notice takes over.
      EXPECT_EQ(notice.LblStatus->text(), "Drawing Graphs...");
      notice.Dismiss();
    } else {
      notice.Dismiss();
      EXPECT_FALSE(splash.isVisible());
      EXPECT_FALSE(notice.isVisible());
      // Losing its splash must not bring the notice up any more, because Dismiss has already ended
      // the work.
      notice.SetSplashInFront(nullptr);
      EXPECT_FALSE(notice.isVisible());
    }
    EXPECT_FALSE(notice.Working());
    // A later display (About) shows no step.
    splash.show();
    EXPECT_TRUE(splash.LblStep->isHidden());
    EXPECT_TRUE(splash.StepBar->isHidden());
    splash.ImageClick();
  }
}

// While another modal window is up the notice takes none of the user's input,
// however it came to show: keys and Escape, through the window system, reach
// the window in front, and nothing asks the load to stop.
TEST(Loading, TakesNoInputWhileAnotherModalWindowIsUp) {
  TestApp();
  QWidget main;
  main.resize(900, 700);
  main.show();
  TFrmLoading notice(&main);
  notice.SetStep("Reading the measurement file...", 200, true);
  QDialog question(&main);
  auto* answer = new QLineEdit(&question);
  // open() makes the dialog modal but returns at once, unlike exec(), so the test can go on
  // sending keys while it is up.
  question.open();
  answer->setFocus();
  // The keys below go to a window, which passes them to its focus widget, so the dialog must have
  // the focus first.
  ASSERT_TRUE(WaitUntil([&] { return QGuiApplication::focusWindow() == question.windowHandle(); }));
  notice.show();  // it did not see the window come
  ASSERT_TRUE(notice.isVisible());
  for (const char key : {'4', '2'}) QTest::keyClick(question.windowHandle(), key);
  EXPECT_EQ(answer->text(), QStringLiteral("42"));
  QTest::keyClick(question.windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(question.isVisible()) << "Escape did not reach the window in front";
  EXPECT_FALSE(notice.StopRequested());
  // Alone again, it takes the input: Escape is its Cancel.
  QTest::keyClick(main.windowHandle(), Qt::Key_Escape);
  EXPECT_TRUE(notice.StopRequested());
  notice.Dismiss();
}

TEST(Loading, BorderlessNoticeWithItsOwnHourGlass) {
  TestApp();
  TFrmLoading loading(nullptr);
  EXPECT_TRUE(loading.windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(loading.LblStatus->text(), "Drawing Graphs...");
  EXPECT_EQ(loading.Image1->pixmap().size(), QSize(32, 32));
  EXPECT_EQ(loading.cursor().shape(), Qt::WaitCursor);
  loading.SetStatus("Reading");
  EXPECT_EQ(loading.LblStatus->text(), "Reading");
}

// ---------------------------------------------------------------------------
// Vertical scale

// A view whose active page shows the panel.
class FakePanelView : public charts::PanelView {
 public:
  int ActivePageIndex() const override { return charts::kPageVoltsAmps; }
  // Pages other than the volts and amps page have no panel, so a caller has to cope with null.
  charts::GraficosPanel* PanelOfPage(int page) override { return page == charts::kPageVoltsAmps ? &panel : nullptr; }
  int PageOfSheet(const charts::TTabSheet*) const override { return -1; }
  void RedrawPageCharts() override {
    ++redraws;
    // Replaces each existing chart by a new object at the same position. Chart pointers taken
    // before the redraw then dangle, and only the panel's array leads to the live ones.
    if (refillDestroys) {
      // A refill that replaces the charts of the page.
      for (int i = 0; i < charts::kPanelCharts; ++i)
        if (panel.charts[i]) Add(i);
    }
  }
  // Puts a new chart at position i and deletes the one that was there. Its two points run from 10
  // + i to 90 + i, so chart 1 spans 11 to 91 and no two positions share a range.
  void Add(int i) {
    delete panel.charts[i];
    auto* c = new charts::TChart();
    auto* s = c->AddNew<charts::TFastLineSeries>();
    s->AddXY(0, 10 + i);
    s->AddXY(1, 90 + i);
    panel.charts[i] = c;
    panel.exists[i] = panel.shown[i] = true;
  }
  charts::GraficosPanel panel;
  int redraws = 0;
  bool refillDestroys = false;
};

// The view is declared before the dialog and so outlives it, as the dialog holds pointers to the
// panel and its charts.
struct ScaleFixture {
  FakePanelView view;
  TDialogoGraficos dialog{nullptr};
  ScaleFixture(std::initializer_list<int> positions, int opened) {
    TestApp();
    view.panel.ownerView = &view;
    for (int i : positions) view.Add(i);
    Open(opened, false);
  }
  // Sets what the dialog must know before it is shown: chart, panel, position and axis. The
  // position must be one that was added, or the chart pointer is null. The constructor opens the
  // left axis.
  void Open(int position, bool right) {
    dialog.DialogChart = view.panel.charts[position];
    dialog.DialogPanel = &view.panel;
    dialog.DialogChartIndex = position;
    dialog.DialogAxisChart = view.panel.charts[position];
    dialog.DialogAxisRight = right;
  }
};

TEST(VerticalScale, LeavingAnEditChecksNumbersAndOrder) {
  struct Case {
    const char *min, *max;
    bool minimumEdit;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {"abc", "50", true, "Minimum value: Invalid format. (Use ##,###)"},
      {"10", "abc", true, "Minimum value: Invalid format. (Use ##,###)"},  // the edit left names it
      {"10", "x", false, "Maximum value: Invalid format. (Use ##,###)"},
      {"20", "20", true, "Maximum must be higher than minimum"},
      {"30", "20", false, "Maximum must be higher than minimum"},
      {"10", "20", true, nullptr},
  };
  for (const Case& c : cases) {
    // A new fixture for each case, so limits or texts of one case cannot reach the next.
    ScaleFixture f({0}, 0);
    RecordingSeam seam;
    f.dialog.FormShow();
    // Read before the edits are overwritten: a refused edit has to return to exactly this text.
    const QString shownMin = f.dialog.EscalaInf->text(), shownMax = f.dialog.EscalaSup->text();
    f.dialog.EscalaInf->setText(c.min);
    f.dialog.EscalaSup->setText(c.max);
    if (c.minimumEdit)
      f.dialog.EscalaInfExit();
    else
      f.dialog.EscalaSupExit();
    if (!c.message) {
      EXPECT_TRUE(seam.messages.empty());
      continue;
    }
    ASSERT_EQ(seam.messages.size(), 1u) << c.min << " " << c.max;
    EXPECT_EQ(seam.messages[0].text, c.message);
    EXPECT_EQ(seam.messages[0].caption, "Vertical Scale");
    EXPECT_EQ(seam.messages[0].flags & 0xF0, kMbIconWarning);
    // The edit left goes back to the axis's current value.
    if (c.minimumEdit)
      EXPECT_EQ(f.dialog.EscalaInf->text(), shownMin);
    else
      EXPECT_EQ(f.dialog.EscalaSup->text(), shownMax);
  }
}

// Return on the dialog acts as OK, and the order check must hold on this path too, where no edit
// is left first. Minimum 80 over maximum 20 gives one message, and the panel's manual flag stays
// off.
TEST(VerticalScale, EnterOnInvertedLimitsIsRefused) {
  ScaleFixture f({0}, 0);
  RecordingSeam seam;
  f.dialog.show();
  f.dialog.RBManual->click();
  f.dialog.EscalaInf->setText("80");
  f.dialog.EscalaSup->setText("20");
  QTest::keyClick(&f.dialog, Qt::Key_Return);
  EXPECT_TRUE(f.dialog.isVisible());
  EXPECT_EQ(seam.texts(), std::vector<std::string>{"Maximum must be higher than minimum"});
  EXPECT_FALSE(f.view.panel.manualLeft[0]);
}

TEST(VerticalScale, OkLeavesTheAxisAtTheManualLimits) {
  ScaleFixture f({0, 1}, 1);
  f.dialog.show();
  f.dialog.RBManual->click();
  // Choosing manual acts on the chart at once, before OK is pressed.
  EXPECT_FALSE(f.dialog.DialogChart->LeftAxis().Automatic);
  // Formatted rather than written as a literal, because the decimal sign depends on the user's
  // locale; "250" has none.
  f.dialog.EscalaInf->setText(TDialogoGraficos::FormatLimit(-5.5));
  f.dialog.EscalaSup->setText("250");
  f.dialog.BotonOK->click();
  EXPECT_FALSE(f.dialog.isVisible());
  const charts::GraficosPanel& p = f.view.panel;
  EXPECT_TRUE(p.manualLeft[1]);
  EXPECT_FALSE(p.manualRight[1]);
  // The first index selects the limit, 0 for the left maximum and 1 for the left minimum, and the
  // second the chart's position. So 250 lands in [0][1] and -5.5 in [1][1].
  EXPECT_EQ(p.limits[0][1], 250.0);
  EXPECT_EQ(p.limits[1][1], -5.5);
  EXPECT_FALSE(p.manualLeft[0]);
  EXPECT_EQ(p.charts[1]->LeftAxis().Minimum, -5.5);
  EXPECT_EQ(p.charts[1]->LeftAxis().Maximum, 250.0);
}

TEST(VerticalScale, ApplyToAllTouchesOnlyTheExistingChartsOfTheGroup) {
  ScaleFixture f({0, 3, 4, 5, 7}, 5);
  // The fixture opened the left axis; this switches the same chart to its right one.
  f.Open(5, true);
  // The right maximum of a position without a chart, taken as the value that every untouched
  // position must still have at the end.
  const double untouched = f.view.panel.limits[2][6];
  f.dialog.show();
  f.dialog.RBManual->click();
  f.dialog.CBApplyToAll->setChecked(true);
  f.dialog.EscalaInf->setText("1");
  f.dialog.EscalaSup->setText("2");
  f.dialog.BotonOK->click();
  const charts::GraficosPanel& p = f.view.panel;
  for (int i = 0; i < charts::kPanelCharts; ++i) {
    // The group of chart 5 takes in 4 to 7. Positions 0 and 3 have charts but lie outside it, and
    // 6 lies inside but has no chart, which leaves 4, 5 and 7.
    const bool touched = i == 4 || i == 5 || i == 7;
    EXPECT_EQ(p.manualRight[i], touched) << i;
    EXPECT_FALSE(p.manualLeft[i]) << i;
    EXPECT_EQ(p.limits[2][i], touched ? 2.0 : untouched) << i;
  }
}

// Choosing automatic clears the panel's flag right away, and Cancel does not bring it back.
TEST(VerticalScale, AutomaticThenCancelLeavesTheFlagCleared) {
  ScaleFixture f({2}, 2);
  f.view.panel.manualLeft[2] = true;
  f.view.panel.manualRight[2] = true;
  f.dialog.show();
  f.dialog.RBAutomatic->click();
  f.dialog.BotonCancel->click();
  EXPECT_EQ(f.dialog.result(), QDialog::Rejected);
  EXPECT_FALSE(f.view.panel.manualLeft[2]);
  EXPECT_TRUE(f.view.panel.manualRight[2]);  // the other axis is not the one edited
}

TEST(VerticalScale, MarkersOffAroundOk) {
  ScaleFixture f({0}, 0);
  bool on = true;
  std::vector<bool> switched;
  f.dialog.MaxMinShown = [&]() { return on; };
  f.dialog.SwitchMaxMin = [&](bool v) {
    // The markers are rebuilt after the new limits are in.
    switched.push_back(v);
    // From the first switch on, MaxMinShown answers false, so the dialog cannot learn by asking
    // again that the markers have to come back.
    on = v;
    if (v) {
      EXPECT_TRUE(f.view.panel.manualLeft[0]);
    }
  };
  f.dialog.show();
  f.dialog.RBManual->click();
  f.dialog.BotonOK->click();
  EXPECT_EQ(switched, (std::vector<bool>{false, true}));
}

TEST(VerticalScale, DialogChartDestroyedByARefillChangesNothing) {
  ScaleFixture f({0, 1}, 1);
  f.dialog.show();
  f.dialog.RBManual->click();
  f.view.Add(1);  // a refill replaces the chart the dialog was opened for
  // The dialog's pointer turns null when its chart is destroyed, so the new chart at the same
  // position is not mistaken for the old one.
  EXPECT_FALSE(f.dialog.DialogChart);
  f.dialog.EscalaInf->setText("1");
  f.dialog.EscalaSup->setText("2");
  f.dialog.BotonOK->click();
  for (int i = 0; i < charts::kPanelCharts; ++i) EXPECT_FALSE(f.view.panel.manualLeft[i]) << i;

  // A chart that is alive but no longer in the panel: nothing written either.
  ScaleFixture g({0}, 0);
  charts::TChart stray;
  // Only the chart is swapped; the panel and position 0 stay valid. OK must therefore check that
  // the panel still holds this very chart.
  g.dialog.DialogChart = &stray;
  g.dialog.show();
  g.dialog.RBManual->click();
  g.dialog.BotonOK->click();
  EXPECT_FALSE(g.view.panel.manualLeft[0]);

  // A refill during the recompute of one chart of the group: the others are
  // still reached through the panel.
  ScaleFixture h({4, 5}, 4);
  // The first chart's recompute now deletes and rebuilds both 4 and 5, so a list of chart pointers
  // made beforehand would be stale when the second one's turn comes.
  h.view.refillDestroys = true;
  h.dialog.show();
  h.dialog.RBManual->click();
  h.dialog.CBApplyToAll->setChecked(true);
  h.dialog.EscalaInf->setText("1");
  h.dialog.EscalaSup->setText("2");
  h.dialog.BotonOK->click();
  EXPECT_TRUE(h.view.panel.manualLeft[4]);
  EXPECT_TRUE(h.view.panel.manualLeft[5]);
}

TEST(VerticalScale, LimitsInTheUsersLocale) {
  TestApp();
  {
    // Kept in its own block, so that the C locale is gone before the German one is set.
    const test::QtDefaultLocale c(QLocale::c());
    EXPECT_EQ(TDialogoGraficos::FormatLimit(1234.5), "1234.5");
  }
  const test::QtDefaultLocale german(QLocale(QLocale::German, QLocale::Germany));
  // The decimal sign follows the locale, but no thousands separator is put in. The next two lines
  // show that trailing zeros are dropped and that at most three decimals are kept.
  EXPECT_EQ(TDialogoGraficos::FormatLimit(1234.5), "1234,5");
  EXPECT_EQ(TDialogoGraficos::FormatLimit(2.0), "2");
  EXPECT_EQ(TDialogoGraficos::FormatLimit(0.12345), "0,123");
  ScaleFixture f({0}, 0);
  RecordingSeam seam;
  f.dialog.show();
  f.dialog.RBManual->click();
  // Typed with the German decimal comma: "1,5" must be read as 1.5 and not refused or taken as 15.
  f.dialog.EscalaInf->setText("1,5");
  f.dialog.EscalaSup->setText("2,25");
  f.dialog.BotonOK->click();
  EXPECT_TRUE(seam.messages.empty());
  EXPECT_EQ(f.view.panel.limits[1][0], 1.5);
  EXPECT_EQ(f.view.panel.limits[0][0], 2.25);
}

// Checks nothing itself; it leaves pictures of both forms in the build folder for a person to look
// at. Pending events are processed before each grab, so layout and painting are done.
TEST(VerticalScale, Screenshot) {
  ScaleFixture f({0}, 0);
  f.dialog.show();
  f.dialog.RBManual->click();
  QApplication::processEvents();
  f.dialog.grab().save(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/kestrum_vertical_scale.png");
  FilterFixture filter;
  // Set before the form is shown, so that the picture includes the TDD item.
  filter.view.loadCurrent = "100";
  filter.form->show();
  filter.form->CLBParams->item(2)->setCheckState(Qt::Unchecked);
  QApplication::processEvents();
  filter.form->grab().save(qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/kestrum_spread_filter.png");
}

}  // namespace
}  // namespace ks::shell
