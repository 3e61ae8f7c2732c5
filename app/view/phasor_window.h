// The phasor window of a view: a small window beside the view that draws the
// fundamental phasors at the view's cursor time and writes their figures.
#pragma once

#include <QWidget>

#include "app/charts/phasors.h"

namespace ks::view {

class PhasorWindow : public QWidget {
  Q_OBJECT

 public:
  explicit PhasorWindow(QWidget* parent);

  void Show(const charts::PhasorReading& reading);
  // Sized to its lines, at the view's top right corner on the view's screen.
  void PlaceBeside(QWidget* view);
  const charts::PhasorReading& reading() const { return reading_; }
  const std::vector<std::string>& lines() const { return lines_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  charts::PhasorReading reading_;
  std::vector<std::string> lines_;
};

// The colour of phase 0..2 (L1, L2, L3) in the diagram.
QColor PhasorPhaseColour(int phase);

}  // namespace ks::view
