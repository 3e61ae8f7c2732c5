/*
 * Runs one standards report from the choice of its path to the result. Run() picks the path, lets
 * the writer fill it, looks at the cancel mark before the writer's status, and passes the path to
 * the opener in open mode alone. The writer can see a cancel while it works, through the flag
 * pointer in the inputs.
 */
#include "app/reports/dialog/standards_job.h"

#include "app/model/util_files.h"
#include "app/reports/dialog/report_rules.h"
#include "app/reports/standards/compliance_reports.h"

namespace ks::reports {

StandardsReportJob::StandardsReportJob(StandardsJobSpec spec, ReportInputs inputs, Writer writer, Opener opener)
    : spec_(std::move(spec)), inputs_(std::move(inputs)), writer_(std::move(writer)), opener_(std::move(opener)) {
  // The atomic member makes the job neither copyable nor movable, so this pointer to its own flag
  // holds as long as the job lives.
  inputs_.cancel = &cancel_;
}

StandardsReportJob::Writer StandardsReportJob::DefaultWriter() {
  return [](const ReportInputs& inputs, const std::string& path, int standard) -> ReportStatus {
    if (standard == kStandardEN50160) return Create50160Report(inputs, path);
    if (standard == kStandardGR54149 || standard == kStandardGost32145)
      return Create32145Report(inputs, path, standard);
    return {false, "No report for this standard"};
  };
}

int32_t StandardsReportJob::Run() {
  bool madeTarget = false;
  if (spec_.openMode) {
    // An empty file of a name no other caller gets; the writer replaces it.
    const std::string name = MakeTempFileNameIn(spec_.workFolder, ReportStem(spec_.standard), "rtf", TickCount());
    if (name.empty()) {
      reason_ = "The temporary report file cannot be created";
      return 1;
    }
    target_ = spec_.workFolder + name;
    madeTarget = true;
  } else {
    target_ = spec_.savePath;
  }
  const ReportStatus status =
      writer_ ? writer_(inputs_, target_, spec_.standard) : ReportStatus{false, "No report writer"};
  // A cancel counts even when the writer has succeeded, so it is checked before the status.
  if (cancelled()) {
    // Only what this job wrote goes: the report it renamed into place, or its
    // own empty temporary file.
    if (status.ok || madeTarget) RemoveFile(target_);
    reason_ = "The report was cancelled";
    return 1;
  }
  if (!status.ok) {
    if (madeTarget) RemoveFile(target_);
    reason_ = status.reason.empty() ? "The report was not written" : status.reason;
    return 1;
  }
  if (spec_.openMode && opener_) opener_(target_);
  return 0;
}

}  // namespace ks::reports
