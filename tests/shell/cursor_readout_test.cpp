// The cursors and their read-out on the real main window with the
// demonstration files: what the read-out beside each chart says as a user
// moves the mouse, clicks with Shift and presses keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/charts/graficos_panel.h"
#include "app/charts/kit/axis_title.h"
#include "app/charts/kit/chart_painter.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/shell/page_printer.h"
#include "app/shell/shell_env.h"
#include "app/view/tven_form.h"
#include "tests/shell/page_tour.h"

namespace ks::test {
namespace cursor_readout {

using namespace ks::charts;

// The series a chart's cursor snaps to: the first one with a title.
const ChartSeries* Reference(const TChart& c) {
  for (int s = 0; s < c.SeriesCount(); ++s)
    if (!c.Series(s)->Title.empty() && c.Series(s)->Count() > 0) return c.Series(s);
  return nullptr;
}

int PixelOf(const TChart& c, int point) {
  const ChartSeries* s = Reference(c);
  return static_cast<int>(s->GetHorizAxis()->CalcPosValue(s->XValue(point)));
}

int MidY(const TChart& c) { return (c.ChartRect().Top + c.ChartRect().Bottom) / 2; }

// The mouse moved onto record `point` of the chart, as a user does: the
// first move points the cursor at the chart's series, the next snaps it.
void HoverRecord(TChart& c, int point) {
  c.MouseMove(0, PixelOf(c, point) + 1, MidY(c));
  c.MouseMove(0, PixelOf(c, point), MidY(c));
}

const TCursorTool* Cursor(const TChart& c) {
  for (int t = 0; t < c.ToolCount(); ++t)
    if (c.Tool(t)->Kind() == tkCursor) return static_cast<const TCursorTool*>(c.Tool(t));
  return nullptr;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += "\n  " + l;
  return all;
}

TEST(CursorReadout, TrendPageReadsBothCursorsWithUnitsBesideTheCharts) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  TourWindow::ShowPage(*v, kPageVoltsAmps);
  w.main().ViewCursorsClick();
  QApplication::processEvents();
  GraficosPanel& panel = *v->Panel(kPageVoltsAmps);
  TChart& c = *panel.charts[0];
  ASSERT_NE(Reference(c), nullptr);
  const ChartSeries& ref = *Reference(c);
  ASSERT_GT(ref.Count(), 10);
  HoverRecord(c, 4);
  EXPECT_EQ(Cursor(c)->XValue(), ref.XValue(4));
  const std::string when = FormatDateTimePicture("ddddd tt", ref.XValue(4));
  for (const auto& [place, chart] : ShownCharts(*v)) {
    SCOPED_TRACE(place);
    const std::vector<std::string>& lines = chart->Readout.Lines;
    ASSERT_GE(lines.size(), 2u) << Joined(lines);
    EXPECT_EQ(lines[0], "Time: " + when);
    // Each value names the unit of its axis.
    const std::string unit = " " + UnitOfAxisTitle(chart->LeftAxis().Title.Caption);
    ASSERT_GT(unit.size(), 1u);
    for (size_t k = 1; k < lines.size(); ++k)
      EXPECT_EQ(lines[k].substr(lines[k].size() - unit.size()), unit) << lines[k];
    EXPECT_GT(chart->ReadoutRect().Left, chart->ChartRect().Right);
  }
  // Shift and a click three records on: cursor B, the interval between
  // them and each value's difference.
  c.MouseDown(mbLeft, ssLeft | ssShift, PixelOf(c, 7), MidY(c));
  const TCursorTool& cursor = *Cursor(c);
  ASSERT_TRUE(cursor.SecondShown);
  // A pixel spans more than one record here: B stands on the record nearest
  // to the click.
  EXPECT_EQ(cursor.SecondXValue, ref.XValue(ref.NearestByX(cursor.SecondXValue)));
  EXPECT_NEAR(cursor.SecondXValue, ref.XValue(7), ref.XValue(8) - ref.XValue(7));
  EXPECT_EQ(cursor.XValue(), ref.XValue(4));
  // The demonstration records every ten minutes; the drawn points may be
  // thinned, so the minutes are counted from where the cursors stand.
  const long minutes = std::lround((cursor.SecondXValue - cursor.XValue()) * 1440.0);
  ASSERT_GT(minutes, 0);
  ASSERT_LT(minutes, 60);
  const std::vector<std::string>& lines = c.Readout.Lines;
  ASSERT_EQ(lines.size(), 6u) << Joined(lines);
  EXPECT_EQ(lines[0], "A  Time: " + when);
  EXPECT_EQ(lines[1], "B  Time: " + FormatDateTimePicture("ddddd tt", cursor.SecondXValue));
  char interval[32];
  std::snprintf(interval, sizeof interval, "\u0394t 00:%02ld:00", minutes);
  EXPECT_EQ(lines[2], interval);
  // "Vrms ph-n Max 230.651 / 231.091 V  \u0394 0.44 V  B/A 1.002"
  for (size_t k = 3; k < 6; ++k) {
    EXPECT_EQ(lines[k].rfind(ref.Title.substr(0, 9), 0), 0u) << lines[k];
    EXPECT_NE(lines[k].find(" / "), std::string::npos) << lines[k];
    EXPECT_NE(lines[k].find(" V  \u0394 "), std::string::npos) << lines[k];
    EXPECT_NE(lines[k].find(" V  B/A "), std::string::npos) << lines[k];
  }
  SavePicture(w.main(), "cursor_readout_trend");

  // Print current page prints the cursors' read-out as it stands beside
  // the charts (the page's charts as the stand-in prints them: the report
  // frame's logo box would ask for its file).
  const std::vector<std::string> before = lines;
  QTemporaryDir dir;
  shell::StandInPagePrinter printers;
  w.main().PagePrinters = &printers;
  w.main().PrintDialog = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("page.pdf"));
    return true;
  };
  w.main().FilePrintPageClick();
  QApplication::processEvents();
  // The kit's painter draws the page's charts, band and cursor lines too
  // (the page holds its texts as outlines, no text to read back).
  EXPECT_GT(QFileInfo(dir.filePath("page.pdf")).size(), 0) << "nothing was printed";
  // The cursors and their read-out are still there after the print's redraw.
  EXPECT_TRUE(Cursor(c)->SecondShown);
  EXPECT_EQ(c.Readout.Lines, before);
}

// The Harmonics page with THD ticked reads THD at the cursor, in percent of
// the fundamental as its axis says, and both cursors' differences.
TEST(CursorReadout, HarmonicsPageWithThdReadsThdAtBothCursors) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("demo.hxqo");
  ASSERT_NE(v, nullptr);
  TourWindow::ShowPage(*v, kPageHarmonics);
  w.main().ViewCursorsClick();
  v->TickPageBox("ArmTHD", true);
  QApplication::processEvents();
  const auto shown = ShownCharts(*v);
  ASSERT_FALSE(shown.empty());
  TChart& c = *shown.front().second;
  ASSERT_NE(Reference(c), nullptr);
  EXPECT_EQ(Reference(c)->Title, "THD");
  HoverRecord(c, 40);
  const double x = Cursor(c)->XValue();
  for (const auto& [place, chart] : shown) {
    SCOPED_TRACE(place);
    const std::vector<std::string>& lines = chart->Readout.Lines;
    ASSERT_GE(lines.size(), 2u) << Joined(lines);
    EXPECT_EQ(lines[0], "Time: " + FormatDateTimePicture("ddddd tt", x));
    EXPECT_EQ(lines[1].rfind("THD ", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].substr(lines[1].size() - 2), " %") << lines[1];
    EXPECT_EQ(lines[1].find("NAN"), std::string::npos) << lines[1];
    EXPECT_GT(chart->ReadoutRect().Left, chart->ChartRect().Right);
  }
  c.MouseDown(mbLeft, ssLeft | ssShift, PixelOf(c, 200), MidY(c));
  const std::vector<std::string>& lines = c.Readout.Lines;
  ASSERT_GE(lines.size(), 4u) << Joined(lines);
  EXPECT_EQ(lines[0], "A  Time: " + FormatDateTimePicture("ddddd tt", x));
  EXPECT_EQ(lines[2].rfind("\u0394t ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3].rfind("THD ", 0), 0u) << lines[3];
  EXPECT_NE(lines[3].find(" %  \u0394 "), std::string::npos) << lines[3];
  SavePicture(w.main(), "cursor_readout_harmonics_thd");
}

// The Waveform page's X counts samples: the read-out says which sample each
// cursor stands on and how many lie between them.
TEST(CursorReadout, WaveformPageCountsSamplesBetweenTheCursors) {
  TourWindow w;
  view::TVen* v = w.OpenDemo("waveform.hxqo");
  ASSERT_NE(v, nullptr);
  TourWindow::ShowPage(*v, kPageWaveform);
  w.main().ViewCursorsClick();
  QApplication::processEvents();
  TChart& c = *v->Panel(kPageWaveform)->charts[0];
  const ChartSeries* ref = Reference(c);
  ASSERT_NE(ref, nullptr);
  ASSERT_GT(ref->Count(), 40);
  HoverRecord(c, 10);
  const long a = std::lround(Cursor(c)->XValue());
  EXPECT_EQ(c.Readout.Lines.front(), "Sample: " + std::to_string(a)) << Joined(c.Readout.Lines);
  EXPECT_GT(c.Readout.Lines.size(), 1u);
  c.MouseDown(mbLeft, ssLeft | ssShift, PixelOf(c, 30), MidY(c));
  const long b = std::lround(Cursor(c)->SecondXValue);
  ASSERT_GT(b, a);
  const std::vector<std::string>& lines = c.Readout.Lines;
  ASSERT_GE(lines.size(), 4u) << Joined(lines);
  EXPECT_EQ(lines[0], "A  Sample: " + std::to_string(a));
  EXPECT_EQ(lines[1], "B  Sample: " + std::to_string(b));
  EXPECT_EQ(lines[2], "\u0394Sample " + std::to_string(b - a));
  for (size_t k = 3; k < lines.size(); ++k) EXPECT_NE(lines[k].find("  B/A "), std::string::npos) << lines[k];
  SavePicture(w.main(), "cursor_readout_waveform");
}

// The language of the translations and the locale of its user, as the
// program installs them.
void UseLanguage(const char* language) {
  setenv("KESTRUM_TAVIK_LANG", language, 1);
  texts::SetUpTranslation(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/locale");
  shell::InstallQtTranslation(QString::fromLatin1(language));
  QLocale::setDefault(std::string(language) == "de" ? QLocale(QLocale::German, QLocale::Germany) : QLocale::c());
  charts::InstallQtChartEnvironment();
}

// A German user reads the read-out in German, with German numbers.
TEST(CursorReadout, GermanReadoutOfBothCursors) {
  UseLanguage("de");
  {
    TourWindow w;
    view::TVen* v = w.OpenDemo("demo.hxqo");
    ASSERT_NE(v, nullptr);
    TourWindow::ShowPage(*v, kPageVoltsAmps);
    w.main().ViewCursorsClick();
    QApplication::processEvents();
    TChart& c = *v->Panel(kPageVoltsAmps)->charts[0];
    HoverRecord(c, 4);
    c.MouseDown(mbLeft, ssLeft | ssShift, PixelOf(c, 7), MidY(c));
    const std::vector<std::string>& lines = c.Readout.Lines;
    ASSERT_EQ(lines.size(), 6u) << Joined(lines);
    const std::string time = texts::Tx(texts::Label::CadenaTime);
    EXPECT_NE(time, "Time");
    EXPECT_EQ(lines[0].rfind("A  " + time + ": ", 0), 0u) << lines[0];
    // "... 230,651 / 231,091 V  \u0394 0,44 V  B/A 1,002"
    EXPECT_NE(lines[3].find(','), std::string::npos) << lines[3];
    EXPECT_EQ(lines[3].find('.'), std::string::npos) << lines[3];
    TourWindow::ShowPage(*v, kPageHarmonics);
    w.main().ViewCursorsClick();
    w.main().ViewCursorsClick();
    v->TickPageBox("ArmTHD", true);
    QApplication::processEvents();
    TChart& h = *ShownCharts(*v).front().second;
    HoverRecord(h, 40);
    h.MouseDown(mbLeft, ssLeft | ssShift, PixelOf(h, 200), MidY(h));
    SavePicture(w.main(), "cursor_readout_harmonics_de");
    TourWindow::ShowPage(*v, kPageVoltsAmps);
    SavePicture(w.main(), "cursor_readout_trend_de");
  }
  UseLanguage("en");
}

}  // namespace cursor_readout
}  // namespace ks::test
