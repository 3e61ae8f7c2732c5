// Qt host of kit charts: a widget that shows one chart at the chart's bounds
// and hands it the mouse and keys, and a tab sheet that hosts charts.
#pragma once

#include <QWidget>

#include "app/charts/kit/chart.h"
#include "app/charts/kit/tab_sheet.h"

namespace ks::charts {

class ChartWidget : public QWidget, public ChartHost {
  Q_OBJECT
 public:
  ChartWidget(TChart& chart, QWidget* parent);
  ~ChartWidget() override;
  TChart* Chart() const { return chart_; }

  void ChartBoundsChanged(TChart& chart) override;
  void ChartRepaint(TChart& chart) override;
  void ChartDestroyed(TChart& chart) override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void mouseDoubleClickEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void contextMenuEvent(QContextMenuEvent*) override;

 private:
  TChart* chart_;
};

// A page widget that charts are placed on.
class ChartSheet : public QWidget, public TTabSheet {
  Q_OBJECT
 public:
  explicit ChartSheet(QWidget* parent = nullptr) : QWidget(parent) {}
  void AttachChart(TChart& chart) override;
};

}  // namespace ks::charts
