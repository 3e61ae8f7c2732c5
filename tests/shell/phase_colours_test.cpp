// The program's phase colours on the pages that draw phases: the demonstration
// files opened as a user opens them, the colours read from the chart model,
// a colour picked in the page's colour dialog.
#include "app/charts/phase_colours.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "app/charts/graficos_panel.h"
#include "app/model/record_bits.h"
#include "app/platform/settings_store.h"
#include "app/prefs/pref_form.h"
#include "tests/shell/page_tour.h"

namespace ks::test {
namespace {

using namespace ks::charts;

constexpr TColor kPicked = 0x00345678;

class PickOne : public prefs::ColourChooser {
 public:
  bool Choose(uint32_t, uint32_t& picked, QWidget*) override {
    picked = static_cast<uint32_t>(kPicked);
    return true;
  }
};

// Every test starts from the defaults and leaves them.
class PhaseColours : public testing::Test {
 protected:
  void SetUp() override { Forget(); }
  void TearDown() override {
    prefs::InstallColourChooser(nullptr);
    Forget();
    // The frequency's colours a test picked, stored when its window ended.
    std::vector<std::pair<std::string, uint32_t>> defaults;
    for (const char* name : {"ColorFrequency0", "ColorFrequency1", "ColorFrequency2"})
      defaults.emplace_back(name, prefs::ColourDefault(name));
    prefs::WriteStoredColours(defaults);
  }
  static void Forget() {
    ResetPhaseColours();
    for (int i = 0; i < kPhaseCount; ++i) settings::DeleteValue(kPhaseColourKey, PhaseName(static_cast<Phase>(i)));
  }
};

// The phase of a trace: on the Voltage and Current page the chart's channel,
// on the RMS Event and Event Profiles pages too (a chart a channel), on the
// Inrush page the first current's, on the wave and transient pages the
// channel its title names; none for the quantities of the right axis and the
// marks.
int TracePhase(int page, int place, const ChartSeries& s) {
  if (s.Kind() != skFastLine || !s.Active) return -1;
  switch (page) {
    case kPageVoltsAmps: return s.VertAxis == aLeftAxis ? static_cast<int>(PhaseOfChannel(place)) : -1;
    case kPageRMSEvent:
    case kPageEventProfiles: return static_cast<int>(PhaseOfChannel(place));
    case kPageInrush: return static_cast<int>(Phase::L1);
    default: break;
  }
  const ChannelLabels& labels = TraceChannelLabels('E');
  for (size_t c = 0; c < labels.size(); ++c)
    if (s.Title == labels[c]) return static_cast<int>(PhaseOfChannel(static_cast<int>(c)));
  return -1;
}

// The charts of the page in front; the Transients page draws in a chart of
// its own.
std::vector<std::pair<int, TChart*>> PageCharts(view::TVen& v, int page) {
  std::vector<std::pair<int, TChart*>> charts = ShownCharts(v);
  if (page == kPageTransients)
    if (TChart* c = v.FixedChart("GrTransients")) charts.emplace_back(0, c);
  return charts;
}

// The colours the page draws its phases in, phase by phase.
std::map<int, std::set<TColor>> DrawnPhaseColours(view::TVen& v, int page) {
  std::map<int, std::set<TColor>> drawn;
  for (const auto& [place, chart] : PageCharts(v, page))
    for (int i = 0; i < chart->SeriesCount(); ++i) {
      const ChartSeries& s = *chart->Series(i);
      const int phase = TracePhase(page, place, s);
      if (phase >= 0) drawn[phase].insert(s.SeriesColor);
    }
  return drawn;
}

std::string Named(const std::map<int, std::set<TColor>>& drawn) {
  std::string out;
  for (const auto& [phase, colours] : drawn) {
    out += std::string(PhaseName(static_cast<Phase>(phase))) + ":";
    for (TColor c : colours) out += " " + std::to_string(c);
    out += "; ";
  }
  return out;
}

// Shows a page as a user does: by its tab; the Transients page, whose tab a
// measurement of events leaves hidden, from a transient's mark.
void Show(view::TVen& v, int page) {
  if (page == kPageTransients)
    v.GotoTransient(1);
  else
    TourWindow::ShowPage(v, page);
}

struct PageCase {
  const char* file;
  int page;
  const char* form;
  std::set<int> phases;  // phases the page draws at least
  Phase picked;          // the phase picked in the dialog
};

// The page draws its phases in their colours, its colour dialog shows them,
// and a colour picked there is drawn and kept for the next start.
void ExpectPageFollowsPhaseColours(const PageCase& c) {
  TourWindow w;
  view::TVen* v = w.OpenDemo(c.file);
  ASSERT_NE(v, nullptr) << c.file;
  Show(*v, c.page);
  QApplication::processEvents();
  std::map<int, std::set<TColor>> drawn = DrawnPhaseColours(*v, c.page);
  for (int phase : c.phases) {
    const auto p = static_cast<Phase>(phase);
    EXPECT_EQ(drawn[phase], std::set<TColor>{DefaultPhaseColour(p)}) << c.form << " " << Named(drawn);
  }

  PickOne chooser;
  prefs::InstallColourChooser(&chooser);
  bool shown = false;
  w.main().ShowModalForm = [&](const std::string& form) {
    prefs::ColourPrefForm* f = prefs::FindColourForm(form);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(form, c.form);
    f->FormShow();
    for (int phase : c.phases) {
      const auto p = static_cast<Phase>(phase);
      ASSERT_NE(f->PhaseButton(p), nullptr) << form;
      EXPECT_EQ(f->PhaseButton(p)->GetSymbolColor(), static_cast<uint32_t>(*drawn[phase].begin())) << form;
    }
    f->PhaseButton(c.picked)->click();
    f->BotonOKClick();
    shown = true;
  };
  w.main().EditColorPref->trigger();
  QApplication::processEvents();
  w.main().ShowModalForm = nullptr;
  ASSERT_TRUE(shown) << c.form;
  drawn = DrawnPhaseColours(*v, c.page);
  const int picked = static_cast<int>(c.picked);
  for (int phase : c.phases) {
    const TColor expected = phase == picked ? kPicked : DefaultPhaseColour(static_cast<Phase>(phase));
    EXPECT_EQ(drawn[phase], std::set<TColor>{expected}) << c.form << " " << Named(drawn);
  }
  // Kept for the next start.
  ResetPhaseColours();
  ASSERT_TRUE(LoadPhaseColours());
  EXPECT_EQ(PhaseColour(c.picked), kPicked) << c.form;
  prefs::InstallColourChooser(nullptr);
}

TEST_F(PhaseColours, RegressionPhaseTracesDidTakeTheQuantitysColoursNotThePhases) {
  const PageCase cases[] = {
      {"demo.hxqo", kPageVoltsAmps, "TPrefVoltsAmps", {0, 1, 2}, Phase::L2},
      {"waveform.hxqo", kPageWaveform, "TPrefWaveform", {0, 1, 2}, Phase::L2},
  };
  for (const PageCase& c : cases) {
    Forget();
    ExpectPageFollowsPhaseColours(c);
  }
}

// The event pages kept colours and dialogs of their own: the channels of a
// transient, the charts of an RMS event and an event profile, the inrush
// curves are drawn in their phase's colour, set in the Phases box.
TEST_F(PhaseColours, RegressionEventPagesDidDrawTheirOwnColoursNotThePhases) {
  const PageCase cases[] = {
      {"demo.hxqo", kPageTransients, "TPrefTransients", {0, 1, 2}, Phase::L2},
      {"demo.hxqo", kPageRMSEvent, "TPrefRMSEvent", {2}, Phase::L3},
      {"demo.hxqo", kPageEventProfiles, "TPrefEventProf", {0, 1, 2}, Phase::L2},
      {"inrush.hxqo", kPageInrush, "TPrefInrush", {0}, Phase::L1},
  };
  for (const PageCase& c : cases) {
    Forget();
    ExpectPageFollowsPhaseColours(c);
  }
}

// A statistic of an event chart shares its phase's colour with the others:
// each keeps a line of its own.
TEST_F(PhaseColours, RegressionStatisticsOfAnEventChartDidDrawAlike) {
  const std::pair<const char*, int> pages[] = {
      {"demo.hxqo", kPageRMSEvent}, {"demo.hxqo", kPageEventProfiles}, {"inrush.hxqo", kPageInrush}};
  for (const auto& [file, page] : pages) {
    TourWindow w;
    view::TVen* v = w.OpenDemo(file);
    ASSERT_NE(v, nullptr) << file;
    Show(*v, page);
    QApplication::processEvents();
    int charts = 0;
    for (const auto& [place, chart] : PageCharts(*v, page)) {
      std::set<std::pair<TColor, int>> looks;
      int drawn = 0;
      for (int i = 0; i < chart->SeriesCount(); ++i) {
        const ChartSeries& s = *chart->Series(i);
        if (TracePhase(page, place, s) < 0) continue;
        looks.insert({s.SeriesColor, static_cast<int>(s.Pen.Style)});
        ++drawn;
      }
      if (drawn < 2) continue;
      ++charts;
      EXPECT_EQ(looks.size(), static_cast<size_t>(drawn)) << file << " page " << page << " chart " << place;
    }
    EXPECT_GE(charts, 1) << file << " page " << page;
  }
}

// Channel 3 is the neutral-to-ground voltage, drawn in its colour: the
// Waveform page's legend names its trace so, as the axis titles name it.
TEST_F(PhaseColours, RegressionNeutralToGroundTraceDidCarryTheNeutralsName) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("waveform.hxqo");
  ASSERT_NE(v, nullptr);
  Show(*v, kPageWaveform);
  QApplication::processEvents();
  std::set<std::string> ngTitles;
  for (const auto& [place, chart] : PageCharts(*v, kPageWaveform))
    for (int i = 0; i < chart->SeriesCount(); ++i) {
      const ChartSeries& s = *chart->Series(i);
      if (s.Kind() == skFastLine && s.VertAxis == aLeftAxis && s.SeriesColor == PhaseColour(Phase::NG))
        ngTitles.insert(s.Title);
    }
  EXPECT_EQ(ngTitles, std::set<std::string>{"NG(V)"});
}

// Max, Avg and Min of a phase share its colour: each keeps a line of its own,
// on the chart and in the legend.
TEST_F(PhaseColours, RegressionStatisticsOfOnePhaseDidDrawAlike) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  TourWindow::ShowPage(*v, kPageVoltsAmps);
  QApplication::processEvents();
  int triples = 0;
  for (const auto& [place, chart] : ShownCharts(*v)) {
    std::map<std::string, std::set<std::pair<TColor, int>>> looks;  // by quantity name
    std::map<std::string, int> count;
    for (int i = 0; i < chart->SeriesCount(); ++i) {
      const ChartSeries& s = *chart->Series(i);
      if (TracePhase(kPageVoltsAmps, place, s) < 0) continue;
      // "Vrms L1N Max" and its like: the quantity is the title without its statistic.
      const std::string quantity = s.Title.substr(0, s.Title.rfind(' '));
      looks[quantity].insert({s.SeriesColor, static_cast<int>(s.Pen.Style)});
      ++count[quantity];
    }
    for (const auto& [quantity, n] : count) {
      if (n != 3) continue;
      ++triples;
      EXPECT_EQ(looks[quantity].size(), 3u) << "chart " << place << " " << quantity;
    }
  }
  EXPECT_GE(triples, 3);
}

// Frequency / Unbalance draws no phase: its quantities keep the colours of
// their rows. A row given one colour for Max, Avg and Min keeps it on a chart
// of several quantities, each statistic in a line of its own, as the dialog
// shows it.
TEST_F(PhaseColours, RegressionAQuantityOfOneColourDidTakeOtherColoursBesideAnother) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  ASSERT_TRUE(v->Pages()->isTabVisible(kPageFreqUnbal));
  TourWindow::ShowPage(*v, kPageFreqUnbal);
  QApplication::processEvents();
  PickOne chooser;
  prefs::InstallColourChooser(&chooser);
  w.main().ShowModalForm = [&](const std::string& form) {
    prefs::ColourPrefForm* f = prefs::FindColourForm(form);
    ASSERT_NE(f, nullptr);
    f->FormShow();
    for (const char* b : {"BotonFreqMax", "BotonFreqAvg", "BotonFreqMin"}) f->Button(b)->click();
    f->BotonOKClick();
  };
  w.main().EditColorPref->trigger();
  QApplication::processEvents();
  w.main().ShowModalForm = nullptr;
  const TChart* chart = v->Panel(kPageFreqUnbal)->charts[0];
  ASSERT_NE(chart, nullptr);
  std::set<std::string> quantities;
  std::map<std::string, std::pair<TColor, int>> frequency;  // by title
  for (int i = 0; i < chart->SeriesCount(); ++i) {
    const ChartSeries& s = *chart->Series(i);
    if (s.Kind() != skFastLine || !s.ShowInLegend) continue;
    quantities.insert(s.Title.substr(0, s.Title.rfind(' ')));
    if (s.Title.rfind("Frequency ", 0) == 0) frequency[s.Title] = {s.SeriesColor, static_cast<int>(s.Pen.Style)};
  }
  ASSERT_GE(quantities.size(), 2u) << "the demonstration's first chart overlays quantities";
  ASSERT_EQ(frequency.size(), 3u);
  std::set<int> styles;
  for (const auto& [title, look] : frequency) {
    EXPECT_EQ(look.first, kPicked) << title;
    styles.insert(look.second);
  }
  EXPECT_EQ(styles.size(), 3u);
}

}  // namespace
}  // namespace ks::test
