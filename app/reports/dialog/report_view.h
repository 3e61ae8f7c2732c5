// What the report dialog reads of the view it reports on; the measurement view
// implements it. Plain C++: the snapshot of the standards job and the Summary
// texts are taken on the GUI thread.
#pragma once

#include <memory>

#include "app/model/measurement.h"
#include "app/reports/dialog/report_rules.h"
#include "app/reports/dialog/summary_printer.h"
#include "app/reports/standards/report_inputs.h"

namespace ks::reports {

class ReportView {
 public:
  virtual ~ReportView() = default;
  virtual const Measurement& ReportMeasurement() const = 0;
  virtual ReportViewFacts ReportFacts() const = 0;
  // The Summary tab's texts.
  virtual SummaryPageSource ReportSummary() const = 0;
  // What the compliance writers read (records through the reader of the
  // view's container, which copies them under its lock).
  virtual ReportInputs ReportInputsSnapshot() const = 0;
  // A hold for a running job: the view's close waits until every hold is gone.
  virtual std::shared_ptr<void> HoldForJob() = 0;
};

}  // namespace ks::reports
