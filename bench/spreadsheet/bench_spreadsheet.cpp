// The Spreadsheet page's scroll steps on a store in database mode: line-downs,
// page-downs and thumb jumps (0, the middle, the end) through the scroll bar
// offscreen, each up to the repainted grid, beside one plain pass over the
// container's index entries, in the same run.
//
// KESTRUM_BENCH_RECORDS sets the record count (default 10 million; 300000
// with KESTRUM_BENCH_SMALL=1). The store mixes a one-line kind (RMS voltage),
// a two-line kind (phase angles) and a kind that is never listed (waveform).
#include <unistd.h>

#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/model/kestrum_db_binding.h"
#include "app/model/records.h"
#include "app/pages/spreadsheet/sheet_page.h"
#include "app/platform/numtext.h"
#include "app/view/tven.h"
#include "bench/bench_support.h"

namespace {

using ks::bench::ExeFolder;
using ks::bench::Now;
using ks::bench::RssKb;

constexpr double kStart = 46000.0;
// One second as a fraction of a day: the record times count in days.
constexpr double kInterval = 1.0 / 86400.0;

// Appends the records in groups of three that share one time, one of each kind. Record i = 7, for
// example, takes kind 7 % 3 = 1 (phase angles) and the time kStart plus 7 / 3 = 2 intervals, so
// the times never decrease.
void Fill(ks::vector& store, uint64_t records) {
  store.SetOwnerDeviceType('5');
  // The count is narrowed to int32_t, so it has to stay within 2147483647.
  store.Reserve(static_cast<int32_t>(records));
  const uint8_t codes[3] = {ks::code::RMSVoltPhN, ks::code::MedidaPhi, ks::code::Waveform};
  // Runs parallel to codes, since both are indexed by i % 3: four channels for the voltage, eight
  // for the phase angles, one for the waveform.
  const uint8_t masks[3] = {0x0F, 0xFF, 0x01};
  for (uint64_t i = 0; i < records; ++i) {
    ks::Medida m;
    m.type = codes[i % 3];
    m.timeStamp = kStart + static_cast<double>(i / 3) * kInterval;
    // Has to come before the value loop, which takes its bound from channelCount.
    m.SetChannels(masks[i % 3], ks::MaskBitCount(masks[i % 3]));
    for (uint32_t s = 0; s < static_cast<uint32_t>(m.channelCount); ++s)
      m.maxValues[s] = m.avgValues[s] = m.minValues[s] = 230.0f + static_cast<float>(s);
    store.AppendCopy(m);
  }
}

// One plain pass over the index entries.
double PlainPass(const ks::vector& store, double& sink) {
  const double t0 = Now();
  uint64_t sum = 0;
  for (int32_t k = 0; k < store.ItemCount(); ++k) sum += store.InfoAt(k).typeCode;
  // Feeding the sum into sink, which main prints a value from, keeps the compiler from dropping
  // the loop as unused work.
  sink += static_cast<double>(sum);
  return Now() - t0;
}

// Collects the times of one kind of step. Add takes seconds and stores milliseconds; Mean and
// Worst give 0 when nothing was added.
struct Steps {
  std::vector<double> ms;
  void Add(double seconds) { ms.push_back(seconds * 1000.0); }
  double Mean() const {
    double s = 0;
    for (double v : ms) s += v;
    return ms.empty() ? 0 : s / static_cast<double>(ms.size());
  }
  double Worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

}  // namespace

int main(int argc, char** argv) {
  ks::bench::QuietOffscreen();
  QApplication app(argc, argv);
  if (!ks::bench::BindBuiltDatabase()) return 1;
  uint64_t records = std::getenv("KESTRUM_BENCH_SMALL") ? 300000 : 10000000;
  // An explicit count overrides both defaults; text that does not start with a number parses as 0.
  if (const char* n = std::getenv("KESTRUM_BENCH_RECORDS")) records = std::strtoull(n, nullptr, 10);
  ks::view::TVen::LoadingWaitMs = 0;
  ks::spreadsheet::InstallSpreadsheetPage(ks::view::InstalledPageServices());

  auto* view = new ks::view::TVen();
  view->measurement().config.Tipo = '5';
  view->measurement().config.pm = 0;
  view->measurement().config.recordingInterval = kInterval;
  double t0 = Now();
  Fill(view->measurement().records, records);
  const ks::vector& store = view->measurement().records;
  ks::num::PrintC("store of %d records (%s mode) built in %.2f s\n", store.ItemCount(),
                  store.IsDatabaseMode() ? "database" : "memory", Now() - t0);
  double sink = 0;
  double plain = PlainPass(store, sink);

  view->Pages()->setCurrentIndex(ks::charts::kPageSpreadsheet);
  view->resize(1200, 1100);
  view->show();
  // Handles the pending show and resize events now, so that their cost stays out of the first
  // fill's time.
  QApplication::processEvents();
  // Taken ahead of the first fill, so the resident difference printed at the end includes what
  // that fill allocates as well as the steps.
  const long rssBefore = RssKb();
  t0 = Now();
  ks::spreadsheet::SheetPage& page = ks::spreadsheet::SheetPage::Of(*view);
  page.InitSpreadsheetHeader();
  page.FillSpreadsheet();
  const double firstFill = Now() - t0;
  QTableView* grid = page.Grid();
  QScrollBar* bar = page.Bar();
  // Painted after firstFill is taken, so the printed time leaves this repaint out.
  grid->viewport()->repaint();
  ks::num::PrintC("first fill (filter, line index): %.1f ms; %d visible lines, bar 0..%d\n", firstFill * 1000.0,
                  page.VisibleLines(), bar->maximum());

  // Times one action together with its painting: repaint() paints before it returns, whereas
  // update() would only queue the work and leave it outside the measurement.
  auto step = [&](Steps& steps, auto&& action) {
    const double s = Now();
    action();
    grid->viewport()->repaint();
    steps.Add(Now() - s);
  };
  Steps lineDowns, pageDowns, jumps;
  for (int i = 0; i < 200; ++i) step(lineDowns, [&]() { bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); });
  // Carries on from the position the line-downs reached.
  for (int i = 0; i < 200; ++i) step(pageDowns, [&]() { bar->triggerAction(QAbstractSlider::SliderPageStepAdd); });
  // Read after the first fill, and kept for both jump loops.
  const int targets[3] = {0, bar->maximum() / 2, bar->maximum()};
  for (int i = 0; i < 200; ++i) step(jumps, [&]() { bar->setSliderPosition(targets[i % 3]); });
  // The last jump had i = 199, and 199 % 3 = 1, so this cell is read with the bar at the middle
  // target.
  const std::string lastShown = page.Model().Line(0)[0];
  // The same jumps without the repaint: the page's own part of a step.
  Steps fills;
  for (int i = 0; i < 200; ++i) {
    const double s = Now();
    bar->setSliderPosition(targets[(i + 1) % 3]);
    fills.Add(Now() - s);
  }
  const long rssAfter = RssKb();

  // Keeps the faster of the passes before and after the steps, so a cold first pass does not
  // inflate the baseline.
  plain = std::min(plain, PlainPass(store, sink));
  ks::num::PrintC("plain pass over %d index entries: %.1f ms (%g)\n", store.ItemCount(), plain * 1000.0,
                  sink > 0 ? 1.0 : 0.0);
  ks::num::PrintC("line-down: mean %.3f ms, worst %.3f ms\n", lineDowns.Mean(), lineDowns.Worst());
  ks::num::PrintC("page-down: mean %.3f ms, worst %.3f ms\n", pageDowns.Mean(), pageDowns.Worst());
  ks::num::PrintC("thumb jump (0, N/2, end): mean %.3f ms, worst %.3f ms; last shown: %s\n", jumps.Mean(),
                  jumps.Worst(), lastShown.c_str());
  ks::num::PrintC("thumb jump without the repaint: mean %.3f ms, worst %.3f ms\n", fills.Mean(), fills.Worst());
  // The index size is worked out from the record count and the block size; only the resident
  // figure is measured, and its sign is printed because it can shrink.
  std::printf("page memory: line index %zu bytes (one count per %d records), resident %+ld kB over the steps\n",
              static_cast<size_t>(store.ItemCount() / ks::spreadsheet::SheetLineIndex::kBlock + 1) * sizeof(int64_t),
              ks::spreadsheet::SheetLineIndex::kBlock, rssAfter - rssBefore);
  const double worst = std::max({lineDowns.Worst(), pageDowns.Worst(), jumps.Worst()});
  // Sets a single step against a whole pass over the index: a ratio below 1 means that even the
  // slowest step costs less than walking all entries once.
  ks::num::PrintC("spreadsheet: %.3f ms worst step, baseline %.3f ms, ratio %.4f\n", worst, plain * 1000.0,
                  worst / (plain * 1000.0));
  view->UnsavedChanges = false;
  view->close();
  // Widgets have to be destroyed while the QApplication still exists, and store refers into the
  // view, so nothing may use it after this.
  delete view;
  return 0;
}
