// The chart pictures on a PDF printer: drawn straight onto the page's
// painter, the chart's texts stay texts and keep the size the chart kit laid
// them out with against the frame, and a chart of the view keeps its bounds.
#include <gtest/gtest.h>

#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include "app/charts/kit/chart_painter.h"
#include "app/reports/dialog/chart_picture.h"
#include "app/reports/dialog/report_job.h"
#include "tests/shell/desktop_test_support.h"
#include "tests/shell/qt_app.h"

namespace ks::reports {
namespace {

using test::RunTool;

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

TEST(ChartPictures, TextsStayTextsAtTheirSizeAgainstTheFrame) {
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

  const QString pdf = dir.path() + "/picture.pdf";
  constexpr int kDpi = 50;
  PrintRect r, frame;
  double pageToPng = 0;
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPainter painter(&printer);
    r = ChartPageRect(0, 1, 3, printer.width(), printer.height());
    frame = ChartPictureFrame(r);
    pageToPng = static_cast<double>(kDpi) / printer.resolution();
    PaintChartPicture(painter, chart, r);
  }
  // The view's chart keeps its bounds.
  EXPECT_EQ(chart.Left(), 5);
  EXPECT_EQ(chart.Top(), 7);
  EXPECT_EQ(chart.Width(), 640);
  EXPECT_EQ(chart.Height(), 200);
  EXPECT_TRUE(RunTool("pdftotext", {pdf, "-"}).contains("Scale probe title of the chart"));

  RunTool("pdftoppm", {"-r", QString::number(kDpi), "-png", "-singlefile", pdf, pdf});
  const QImage page(pdf + ".png");
  ASSERT_FALSE(page.isNull());
  const auto [pageLeft, pageRight] = BlueColumns(page);  // the title is the only blue of the chart
  // The same chart laid out in the frame, painted into an image of it.
  chart.SetBounds(0, 0, frame.right, frame.bottom);
  QImage image(frame.right, frame.bottom, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    charts::PaintChart(chart, p);
  }
  const auto [imageLeft, imageRight] = BlueColumns(image);
  ASSERT_GT(imageRight - imageLeft, 20);
  const double onPage = (pageRight - pageLeft) / (pageToPng * (r.right - r.left));
  const double inFrame = static_cast<double>(imageRight - imageLeft) / frame.right;
  EXPECT_NEAR(onPage, inFrame, inFrame / 10) << onPage << " " << inFrame;
}

}  // namespace
}  // namespace ks::reports
