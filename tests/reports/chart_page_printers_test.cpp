// The current-page chart printers on the recording canvas with a recording
// picture painter: which chart goes into which rectangle with which frame,
// the white background of the statistics and dips/swells charts and their
// own colour afterwards, the tables beside them, the fitted header of the
// rapid-voltage-change page.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "app/charts/kit/label_format.h"
#include "app/reports/dialog/dips_swells_page_printer.h"
#include "app/reports/dialog/panel_page_printer.h"
#include "app/reports/dialog/report_job.h"
#include "app/reports/dialog/rvc_page_printer.h"
#include "app/reports/dialog/statistics_page_printer.h"

namespace ks::reports {
namespace {

// Prints chart pages onto a canvas that records its drawing calls and checks what was recorded.
// Each case builds a Page, hands its picture recorder to a page printer and calls PrintPage with
// the page's frame. The printer then leaves two traces: the pictures list, with chart, rectangles
// and background colour, and the canvas entries, with fills and texts. The expected coordinates
// are whole pixels worked out for this one page size, so a change of kW or kH invalidates the
// literal rectangles below.
constexpr int kW = 7016, kH = 4960;

struct Picture {
  const charts::TChart* chart;
  PrintRect rect, frame;
  charts::TColor colour;  // the chart's background while it was drawn
};

// Stands in for the real chart drawing, so no chart is rendered. The entry is stored before the
// throw, which lets a failing case still show where and in which colour the chart was to be drawn.
// The colour is copied at that moment because the printer may change it back afterwards.
struct RecordingPictures : ChartPictures {
  std::vector<Picture> pictures;
  bool fail = false;
  void Paint(PrintCanvas&, charts::TChart& chart, const PrintRect& r, const PrintRect& frame) override {
    pictures.push_back({&chart, r, frame, chart.Color});
    if (fail) throw std::runtime_error("picture failed");
  }
};

// The member order matters: job is built on canvas and frame on job, so each must be declared
// after the one it uses. The constructor begins the job, so a test can print at once.
struct Page {
  RecordingCanvas canvas{kW, kH};
  PrintJob job{canvas};
  PageFrame frame{job, FrameSettings{}, nullptr, [](const std::string&) {}};
  RecordingPictures pictures;
  Page() { job.Begin(); }
  // The white fills that follow a picture in r.
  bool EdgesErased(const PrintRect& r) const {
    // Two strips 20 pixels wide, centred on the bottom and right edges, must both be among the
    // filled rectangles. For {210, 471, 6805, 1916} they are {210, 1906, 6805, 1926} and {6795,
    // 471, 6815, 1916}. The flags accumulate because the canvas also holds other rectangles; the
    // order of the entries is not checked.
    bool bottom = false, right = false;
    for (const auto& e : canvas.entries()) {
      if (e.op != RecordingCanvas::Op::Rectangle || e.brushClear) continue;
      bottom |= e.rect == PrintRect{r.left, r.bottom - 10, r.right, r.bottom + 10};
      right |= e.rect == PrintRect{r.right - 10, r.top, r.right + 10, r.bottom};
    }
    return bottom && right;
  }
};

CurrentPageHead Head(const char* caption) {
  return {caption, charts::EncodeDateTime(2026, 3, 4, 10, 0, 0), charts::EncodeDateTime(2026, 3, 5),
          "/data/feeder.hxqo"};
}

TEST(PanelPagePrinter, TheShownChartsFillTheContentAreaInChartOrder) {
  // Owns the charts for the whole test; the panel holds plain pointers, which are also what
  // identifies a printed chart below.
  std::vector<std::unique_ptr<charts::TChart>> owned;
  PanelCharts panel;
  for (size_t k = 0; k < panel.charts.size(); ++k) {
    owned.push_back(std::make_unique<charts::TChart>());
    panel.charts[k] = owned.back().get();
  }
  struct Case {
    const char* name;
    std::vector<int> shown;
    bool freqUnbal;
    std::vector<int> printed;
    std::vector<PrintRect> rects;
  };
  // The numbers in shown and printed are indices into the panel's charts. The two differ where the
  // frequency / unbalance printer is used: with 1, 2 and 3 shown it prints 1 alone, and that chart
  // gets the full area of a single row.
  const Case cases[] = {
      {"three of eight",
       {1, 4, 6},
       false,
       {1, 4, 6},
       {{210, 471, 6805, 1916}, {210, 1925, 6805, 3371}, {210, 3380, 6805, 4826}}},
      {"none shown: the header band alone", {}, false, {}, {}},
      {"frequency / unbalance: the unbalance chart alone", {1, 2, 3}, true, {1}, {ChartPageRect(0, 1, 1, kW, kH)}},
      {"frequency / unbalance: both",
       {0, 1},
       true,
       {0, 1},
       {ChartPageRect(0, 1, 2, kW, kH), ChartPageRect(1, 1, 2, kW, kH)}},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, so flags set for one case do not carry over to the next.
    PanelCharts p = panel;
    for (int k : c.shown) p.shown[static_cast<size_t>(k)] = true;
    Page page;
    const CurrentPageHead head = Head("Voltage and Current");
    std::unique_ptr<PagePrinter> printer;
    if (c.freqUnbal)
      printer = std::make_unique<FreqUnbalPagePrinter>(head, p, page.pictures);
    else
      printer = std::make_unique<PanelPagePrinter>(head, p, page.pictures);
    EXPECT_TRUE(printer->Landscape());
    printer->PrintPage(page.frame);
    // Must stop the test on a mismatch, since the loop below indexes the pictures by the expected
    // count. With nothing printed the loop is skipped, so c.rects[0] is not read from an empty
    // list.
    ASSERT_EQ(page.pictures.pictures.size(), c.printed.size()) << c.name;
    for (size_t j = 0; j < c.printed.size(); ++j) {
      const Picture& pic = page.pictures.pictures[j];
      EXPECT_EQ(pic.chart, panel.charts[static_cast<size_t>(c.printed[j])]) << c.name << " " << j;
      EXPECT_EQ(pic.rect, c.rects[j]) << c.name << " " << j;
      // Every row takes the frame of the first.
      EXPECT_EQ(pic.frame, PanelPictureFrame(c.rects[0])) << c.name << " " << j;
      EXPECT_TRUE(page.EdgesErased(c.rects[j])) << c.name << " " << j;
      EXPECT_EQ(pic.colour, charts::clWhite) << c.name;  // as on screen
    }
    // The page's title names the page and the view's range (a midnight end
    // prints its date alone).
    EXPECT_NE(page.canvas.FindText("Voltage and Current. From 04/03/2026 10:00:00 To 05/03/2026 00:00:00"), nullptr)
        << c.name;
    EXPECT_NE(page.canvas.FindText("feeder.hxqo"), nullptr) << c.name;
    EXPECT_EQ(page.canvas.pages(), 1) << c.name;
  }
  // The frame is 1000 wide and keeps the rectangle's proportions: 6595 x 1445 pixels gives 1000 x
  // 1445 / 6595 = 219.1, cut to 219.
  EXPECT_EQ(PanelPictureFrame({210, 471, 6805, 1916}), (PrintRect{0, 0, 1000, 219}));
}

TEST(ChartPagePrinters, StatisticsAndDipsChartsPrintOnWhiteAndGetTheirColourBackEvenWhenThePictureFails) {
  for (bool dips : {false, true})
    for (bool fail : {false, true}) {
      const std::string name = std::string(dips ? "dips and swells" : "statistics") + (fail ? ", failing" : "");
      charts::TChart chart;
      // Differs from white, so both the switch before the picture and the return afterwards can be
      // seen.
      chart.Color = charts::clSilver;  // the screen's background
      Page page;
      page.pictures.fail = fail;
      std::unique_ptr<PagePrinter> printer;
      if (dips) {
        // The cells of a grid share one text, and the two grids differ, so a found text tells
        // which table it belongs to.
        PrintGrid d(8, std::vector<std::string>(7, "d")), s(6, std::vector<std::string>(4, "s"));
        printer = std::make_unique<DipsSwellsPagePrinter>(Head("Dips and Swells"), &chart, d, s, page.pictures);
      } else {
        StatisticsTables t{"Summary", "Upper extreme values", "Lower extreme values", {}, {}, {}};
        t.summary = {std::vector<std::string>(12, "k"), std::vector<std::string>(12, "v")};
        printer = std::make_unique<StatisticsPagePrinter>(Head("Statistics"), &chart, t, page.pictures);
      }
      // The picture's exception has to leave PrintPage rather than be swallowed, and the colour
      // check that follows holds for both outcomes.
      if (fail)
        EXPECT_THROW(printer->PrintPage(page.frame), std::runtime_error) << name;
      else
        printer->PrintPage(page.frame);
      EXPECT_EQ(chart.Color, charts::clSilver) << name;
      ASSERT_EQ(page.pictures.pictures.size(), 1u) << name;
      const Picture& pic = page.pictures.pictures[0];
      EXPECT_EQ(pic.colour, charts::clWhite) << name;
      const PrintRect r{198, 496, 6818, 3802};
      EXPECT_EQ(pic.rect, r) << name;
      EXPECT_EQ(pic.frame, ChartPictureFrame(r)) << name;
      // A failed picture ends the page there, so erased edges and tables are expected only after a
      // successful one.
      if (fail) continue;
      EXPECT_TRUE(page.EdgesErased(r)) << name;
      // The tables below the chart.
      const auto* first = page.canvas.FindText(dips ? "d" : "Summary");
      ASSERT_NE(first, nullptr) << name;
      // The statistics position is a share of the page, cut to whole pixels: 7016 x 0.09 gives 631
      // and, for the top, 4960 x 0.76 gives 3769.
      EXPECT_EQ(first->rect.left, dips ? 210 : static_cast<int>(kW * 0.09)) << name;
      EXPECT_EQ(first->rect.top, dips ? 3918 : static_cast<int>(kH * 0.76)) << name;
      if (dips) {
        EXPECT_NE(page.canvas.FindText("s"), nullptr);
      }
      EXPECT_NE(page.canvas.FindText(dips ? "Dips and Swells. From 04/03/2026 10:00:00 To 05/03/2026 00:00:00"
                                          : "Statistics. From 04/03/2026 10:00:00 To 05/03/2026 00:00:00"),
                nullptr)
          << name;
    }
}

TEST(RvcPagePrinter, TheChartStartsAtOnePointOneTimesTheFittedHeadersEndAsOnScreen) {
  charts::TChart chart;
  chart.Color = charts::clSilver;
  Page page;
  RvcPagePrinter(Head("Rapid Voltage Changes"), &chart, page.pictures).PrintPage(page.frame);
  // The fitted header of the recording metrics ends at trunc(3 x (20 + 40) + 0.03 H) = 328.
  Page other;
  // Measured on a separate page, so this header adds nothing to the entries checked on the first
  // one.
  const int top = other.frame.DrawFittedPageHeader(kW, kH, "", "");
  ASSERT_EQ(top, 328);
  ASSERT_EQ(page.pictures.pictures.size(), 1u);
  const Picture& pic = page.pictures.pictures[0];
  // The top follows from the header's end: 328 x 1.1 = 360.8, cut to 360.
  EXPECT_EQ(pic.rect, (PrintRect{198, 360, 6818, 4493}));
  EXPECT_EQ(pic.frame, ChartPictureFrame(pic.rect));
  EXPECT_EQ(pic.colour, charts::clSilver);  // no colour switch
  EXPECT_TRUE(page.EdgesErased(pic.rect));
  EXPECT_NE(page.canvas.FindText("Rapid Voltage Changes. From 04/03/2026 10:00:00 To 05/03/2026 00:00:00"), nullptr);
  // Without its chart the page carries its header band alone.
  Page empty;
  // A null chart is a valid input here: the printer must return without asking for a picture.
  RvcPagePrinter(Head("Rapid Voltage Changes"), nullptr, empty.pictures).PrintPage(empty.frame);
  EXPECT_TRUE(empty.pictures.pictures.empty());
}

}  // namespace
}  // namespace ks::reports
