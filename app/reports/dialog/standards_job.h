// The standards-report job: writes the EN 50160 or GOST 32145 report of a
// snapshot taken on the GUI thread to the chosen file (save mode) or to a
// temporary file in the work folder that is then opened (open mode). It runs
// on a worker thread; its cancel mark is atomic, and a cancelled job deletes
// what it wrote and opens nothing.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "app/reports/standards/report_inputs.h"
#include "app/reports/standards/rtf_report.h"

namespace ks::reports {

struct StandardsJobSpec {
  int standard = 1;
  bool openMode = true;
  std::string savePath;    // save mode: the file the user chose
  std::string workFolder;  // open mode: the folder of the temporary file, ending with "/"
};

class StandardsReportJob {
 public:
  // Writes the report of a standard to a path.
  using Writer = std::function<ReportStatus(const ReportInputs&, const std::string& path, int standard)>;
  // Opens a written report with its application.
  using Opener = std::function<void(const std::string& path)>;

  StandardsReportJob(StandardsJobSpec spec, ReportInputs inputs, Writer writer, Opener opener);

  // The writers of the two standards (EN 50160 for 1, GOST 32145 for 2 and 3).
  static Writer DefaultWriter();

  // The job: 0 when the report was written (and, in open mode, opened), 1
  // with the reason when it was not or the job was cancelled.
  int32_t Run();
  void Cancel() { cancel_.store(true); }
  bool cancelled() const { return cancel_.load(); }
  const std::string& reason() const { return reason_; }
  const std::string& targetPath() const { return target_; }

 private:
  StandardsJobSpec spec_;
  ReportInputs inputs_;
  Writer writer_;
  Opener opener_;
  std::atomic<bool> cancel_{false};
  std::string reason_;
  std::string target_;
};

}  // namespace ks::reports
