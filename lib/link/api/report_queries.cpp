// The exported standards-report queries: the EN 50160 and GOST 32145 report
// files and the direct copy of the decoded report block.
#include <cstring>
#include <memory>

#include "lib/link/api/instrument_link_app.h"
#include "lib/link/store/report_model.h"

namespace zelvo {

int32_t InstrumentLinkApp::FetchReportFiles(uint32_t storeId, std::string* root) {
  if (int32_t rc = DataStoreRoot(root)) return rc;
  return FetchStoreFiles(storeId, {"SETUP.BIN", "LIMITS.BIN", "MEAS.ADM"}, {});
}

int32_t InstrumentLinkApp::Report50160FileWork(uint32_t storeId, std::FILE* target) {
  std::string root;
  if (int32_t rc = FetchReportFiles(storeId, &root)) return rc;
  auto report = std::make_unique<StandardsReportBlock>();
  if (int32_t rc = Write50160DeviceSection(root, storeId, target, &modelVariant_)) return rc;
  if (int32_t rc = Load50160Report(root, storeId, progress_.get(), report.get())) return rc;
  return reportWriter_.Write50160Report(*report, target);
}

int32_t InstrumentLinkApp::Report32145FileWork(uint32_t storeId, std::FILE* target) {
  std::string root;
  if (int32_t rc = FetchReportFiles(storeId, &root)) return rc;
  auto report = std::make_unique<StandardsReportBlock>();
  if (int32_t rc = Load32145Report(root, storeId, progress_.get(), target, &modelVariant_, report.get())) return rc;
  return reportWriter_.Write32145Report(*report, target);
}

int32_t InstrumentLinkApp::DirectReportWork(uint32_t storeId, uint32_t* buffer) {
  std::string root;
  if (int32_t rc = FetchReportFiles(storeId, &root)) return rc;
  auto report = std::make_unique<StandardsReportBlock>();
  const int32_t rc = Load50160Report(root, storeId, progress_.get(), report.get());
  if (rc == ZLV_NO_ERROR && buffer) std::memcpy(buffer, report->data(), report->size());
  return rc;
}

}  // namespace zelvo
