// A measurement view window: one MDI child per opened or downloaded
// measurement. It owns the measurement (configuration, records, screens and
// monitor-report blocks) and shows it; the pages grow from here.
#pragma once

#include <QLabel>
#include <QTabWidget>
#include <QWidget>

#include "app/model/data_window.h"
#include "app/model/measurement.h"

namespace ks::view {

class TVen : public QWidget, public ks::DataWindow {
  Q_OBJECT

 public:
  explicit TVen(QWidget* parent = nullptr);
  ~TVen() override;

  ks::Measurement& measurement() { return measurement_; }
  const ks::Measurement& measurement() const { return measurement_; }

  // Fills the view from the measurement put into it.
  void LoadView();

  bool UnsavedChanges = false;
  bool ZoomInAllowed = false;
  bool ViewLoaded = false;

  // DataWindow
  char DeviceType() const override { return measurement_.config.Tipo; }
  DateTime RecordingInterval() const override { return measurement_.config.recordingInterval; }
  std::string MeasurementName() const override { return measurement_.config.measName; }
  bool RecordTimes(DateTime& first, DateTime& latest) const override;
  void ApplyCaption(const std::string& caption) override;

 private:
  QString SummaryText() const;

  ks::Measurement measurement_;
  QTabWidget* HojaPestanyas = nullptr;
  QLabel* summary_ = nullptr;
};

}  // namespace ks::view
