// The chart pictures of print current page on a PDF printer: drawn straight
// through to the page's painter, the chart's texts stay texts and keep the
// size they have in the picture recorded through SVG (the size the chart
// kit laid them out with against the frame).
#include <gtest/gtest.h>

#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include "app/charts/kit/chart_painter.h"
#include "app/reports/dialog/chart_picture.h"
#include "app/reports/dialog/qt_chart_pictures.h"
#include "app/reports/dialog/report_job.h"
#include "tests/shell/qt_app.h"

namespace ks::reports {
namespace {

QString RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput());
}

// The left and right edge of the blue ink of a page (the chart's title).
std::pair<int, int> BlueColumns(const QImage& page) {
  int left = page.width(), right = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x) {
      const QColor c = page.pixelColor(x, y);
      if (c.blue() > 150 && c.red() < 120 && c.green() < 120) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
    }
  return {left, right};
}

TEST(ChartPictures, ForwardedTextsStayTextsAtTheirSizeAgainstTheFrame) {
  TestApp();
  charts::InstallQtChartEnvironment();
  QTemporaryDir dir;
  charts::TChart chart;
  chart.SetBounds(5, 7, 640, 200);
  chart.Title.Text = "Scale probe title of the chart";
  chart.Title.Font.Size = 10;
  chart.Title.Font.Color = charts::clBlue;
  chart.Legend.Visible = false;
  auto* line = chart.AddNew<charts::TFastLineSeries>();
  for (int i = 0; i < 40; ++i) line->AddXY(i, (i * 7) % 11);
  std::vector<std::pair<int, int>> title;
  for (bool forwarded : {true, false}) {
    const QString pdf = dir.path() + (forwarded ? "/forwarded.pdf" : "/svg.pdf");
    PrintRect r;
    {
      QPrinter printer(QPrinter::HighResolution);
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf);
      printer.setPageOrientation(QPageLayout::Landscape);
      QPainter painter(&printer);
      r = ChartPageRect(0, 1, 3, printer.width(), printer.height());
      if (forwarded)
        PaintChartInFrame(painter, chart, r, ChartPictureFrame(r));
      else
        PaintChartPicture(painter, chart, r);
      // The view's chart keeps its bounds.
      if (forwarded) {
        EXPECT_EQ(chart.Left(), 5);
        EXPECT_EQ(chart.Width(), 640);
        EXPECT_EQ(chart.Height(), 200);
      }
    }
    if (forwarded) {
      EXPECT_TRUE(RunTool("pdftotext", {pdf, "-"}).contains("Scale probe title of the chart"));
    }
    RunTool("pdftoppm", {"-r", "50", "-png", "-singlefile", pdf, pdf});
    const QImage page(pdf + ".png");
    ASSERT_FALSE(page.isNull());
    title.push_back(BlueColumns(page));  // the title is the only blue of the chart
  }
  const int forwardedWidth = title[0].second - title[0].first;
  const int svgWidth = title[1].second - title[1].first;
  ASSERT_GT(svgWidth, 20);
  EXPECT_NEAR(forwardedWidth, svgWidth, svgWidth / 10) << forwardedWidth << " " << svgWidth;
}

}  // namespace
}  // namespace ks::reports
