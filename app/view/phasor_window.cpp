/*
 * Draws the phasors of one reading as arrows on a dial, with the reading's text lines to the
 * right. Show stores the reading and its lines, sets a minimum size that fits both and asks for a
 * repaint; paintEvent then works only from that stored state. PlaceBeside resizes to that minimum,
 * so it belongs after the Show whose lines it should fit.
 */
#include "app/view/phasor_window.h"

#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "app/charts/kit/chart_painter.h"
#include "app/charts/phase_colours.h"
#include "app/model/texts/translation.h"

namespace ks::view {
namespace {

// An arrow from the centre to a phasor of length `length` pixels at
// `degrees`, counter-clockwise from the right.
void Arrow(QPainter& p, QPointF centre, double length, double degrees, const QColor& colour, double width,
           const QString& name) {
  const double a = degrees * std::numbers::pi / 180.0;
  // The sine is negated because widget y grows downwards: 90 degrees points straight up.
  const QPointF tip = centre + QPointF(length * std::cos(a), -length * std::sin(a));
  p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(centre, tip);
  // The barbs take 30 % of the arrow up to 10 pixels, so a 20 pixel arrow gets 6 pixel barbs and a
  // short one is not swamped by its head.
  const double head = std::min(10.0, length * 0.3);
  for (double side : {-0.4, 0.4}) {
    const QPointF back = tip - QPointF(head * std::cos(a + side), -head * std::sin(a + side));
    p.drawLine(tip, back);
  }
  p.drawText(tip + QPointF(length * 0.08 * std::cos(a) - 8, -length * 0.08 * std::sin(a) + 4), name);
}

// Gives 0 when no phase is valid, which the caller tests before dividing by it.
double Largest(const std::array<charts::Phasor, 3>& phases) {
  double m = 0;
  for (const charts::Phasor& ph : phases)
    if (ph.Valid()) m = std::max(m, ph.magnitude);
  return m;
}

}  // namespace

QColor PhasorPhaseColour(int phase) {
  static constexpr charts::Phase kPhases[3] = {charts::Phase::L1, charts::Phase::L2, charts::Phase::L3};
  // A phase outside 0..2 takes the colour of the nearest end instead of reading past the array.
  return charts::ToQColor(charts::PhaseColour(kPhases[std::clamp(phase, 0, 2)]));
}

PhasorWindow::PhasorWindow(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("PhasorWindow"));
  setWindowTitle(QString::fromStdString(texts::Translate("Phasor diagram")));
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
  // Laying out the empty reading gives the window a valid minimum size before the first real one
  // arrives.
  Show(reading_);
}

void PhasorWindow::Show(const charts::PhasorReading& reading) {
  reading_ = reading;
  lines_ = charts::PhasorReadingLines(reading);
  // Wide enough for the diagram and the longest line.
  const QFontMetrics metrics(font());
  int text = 0;
  for (const std::string& line : lines_) text = std::max(text, metrics.horizontalAdvance(QString::fromStdString(line)));
  const int lineHeight = metrics.height() + 4;
  // Height for all lines at the same step paintEvent uses, and at least 320: 20 lines of 20 pixels
  // need 428. Change the step in both places together.
  const int diagram = std::max(320, static_cast<int>(lines_.size()) * lineHeight + 28);
  // paintEvent starts the text at most 10 pixels beyond the diagram's width, so at this minimum
  // the longest line still has 30 pixels to spare.
  setMinimumSize(diagram + 40 + text, diagram);
  update();
}

void PhasorWindow::PlaceBeside(QWidget* view) {
  // Comes first because the position below is worked out from the new width and height.
  resize(minimumSize());
  // At the view's top right corner, kept on the view's screen.
  QPoint at = view->mapToGlobal(QPoint(view->width() - width() - 24, 60));
  if (const QScreen* screen = view->screen()) {
    const QRect room = screen->availableGeometry();
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp does
    // not allow; a window wider than the screen lines up with its left edge.
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
    at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - height())));
  }
  move(at);
}

void PhasorWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const double side = std::min(height() - 20.0, width() * 0.45);
  const QPointF centre(10 + side / 2, height() / 2.0);
  const double radius = side / 2 - 18;
  p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
  p.drawEllipse(centre, radius, radius);
  p.drawEllipse(centre, radius * 0.6, radius * 0.6);
  p.drawLine(centre - QPointF(radius, 0), centre + QPointF(radius, 0));
  p.drawLine(centre - QPointF(0, radius), centre + QPointF(0, radius));
  // Voltages full length at the largest voltage, currents at 60 % of the
  // radius at the largest current: each set on its own scale.
  const double volts = Largest(reading_.voltages), amps = Largest(reading_.currents);
  for (int ph = 0; ph < 3; ++ph) {
    const charts::Phasor& v = reading_.voltages[static_cast<size_t>(ph)];
    const charts::Phasor& i = reading_.currents[static_cast<size_t>(ph)];
    // With a radius of 100 and voltages of 230 and 115, the arrows are 100 and 50 pixels long; the
    // largest current would get 60. An invalid phasor is left out.
    if (v.Valid() && volts > 0)
      Arrow(p, centre, radius * v.magnitude / volts, v.angle, PhasorPhaseColour(ph), 2.5,
            QStringLiteral("U%1").arg(ph + 1));
    if (i.Valid() && amps > 0)
      Arrow(p, centre, radius * 0.6 * i.magnitude / amps, i.angle, PhasorPhaseColour(ph), 1.2,
            QStringLiteral("I%1").arg(ph + 1));
  }
  p.setPen(Qt::black);
  const QFontMetrics metrics(font());
  double y = 14 + metrics.ascent();
  const double x = side + 30;
  for (const std::string& line : lines_) {
    p.drawText(QPointF(x, y), QString::fromStdString(line));
    y += metrics.height() + 4;
  }
}

}  // namespace ks::view
