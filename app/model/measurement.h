// One measurement as a document: what a view window shows and what a
// download, a report, a print or an export is handed. The file code opens it
// from and saves it to a measurement file.
#pragma once

#include <memory>
#include <vector>

#include "app/model/base.h"
#include "app/model/configuration.h"
#include "app/model/container.h"
#include "app/model/event_records.h"
#include "app/model/monitor_report.h"

namespace ks {

struct Measurement {
  Configuration config;
  ks::vector records;
  std::vector<std::unique_ptr<MapaDeBits>> screens;
  std::unique_ptr<MONITOR_50160_REPORT> report50160 = std::make_unique<MONITOR_50160_REPORT>();
  std::unique_ptr<MONITOR_32145_REPORT> report32145 = std::make_unique<MONITOR_32145_REPORT>();
  // The limits block of a monitor-mode download; null for a measurement opened from a file.
  std::unique_ptr<MonitorLimits> monitorLimits;
  bool fileBeforeVersion3000 = false;  // legacy spectrum entries were read
  bool tddScaled = false;              // a TDD record was synthesised
  DateTime storeTimeStamp = 0.0;       // time of the first record that is not an event
};

}  // namespace ks
