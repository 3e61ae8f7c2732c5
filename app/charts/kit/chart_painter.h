// Draws a kit chart with QPainter. Line series reach the painter only as
// their decimated points (decimate.h).
#pragma once

#include <QImage>
#include <vector>

#include "app/charts/kit/chart.h"
#include "app/charts/kit/label_format.h"

class QLocale;
class QPainter;

namespace ks::charts {

// Draws the chart into (0, 0, Width, Height) of the painter's coordinates.
void PaintChart(const TChart& chart, QPainter& painter);

// While one lives, PaintChart draws its texts at factor times their point
// sizes (the layout still measures them at their own): a chart painted under
// a mapping onto a device of another resolution (a printer) keeps its texts
// in proportion, as real texts.
class PaintFontScale {
 public:
  explicit PaintFontScale(double factor);
  ~PaintFontScale();
  PaintFontScale(const PaintFontScale&) = delete;
  PaintFontScale& operator=(const PaintFontScale&) = delete;

 private:
  double previous_;
};

// Draws the visible charts at their bounds onto one image of the given size
// (white where no chart is).
QImage RenderCharts(const std::vector<const TChart*>& charts, int width, int height);

// Installs font metrics and label formats of the running Qt application
// (call after the QGuiApplication exists): the user's locale (QLocale's
// default) becomes the kit's label locale.
void InstallQtChartEnvironment();

// What the kit takes of a Qt locale (LabelLocaleOf turns it into labels).
UserLocaleTexts UserLocaleTextsOf(const QLocale& locale);

// TColor -> QColor (alpha 255).
QColor ToQColor(TColor c);

}  // namespace ks::charts
