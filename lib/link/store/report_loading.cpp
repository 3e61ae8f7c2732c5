// Loading the standards report of a data store: the report inputs of
// MEAS.ADM, the decoded setup and the limits, then the decoding; for the GOST
// report first the device section and the accuracy texts of the model.
#include <sys/stat.h>

#include <vector>

#include "lib/link/results/trend_writer.h"
#include "lib/link/store/report_model.h"
#include "lib/link/store/store_files.h"

namespace zelvo {
namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The store's folder, found without regard to case: 2 when the root is
// missing, 13 when the store is.
ResultCode StoreFolder(const std::string& root, uint32_t id, std::string* folder) {
  // The id is checked before the root, so an id above 0xFFFF gives ZLV_INVALID_ID even when the
  // root is missing.
  if (id > 0xFFFF) return ZLV_INVALID_ID;
  if (!IsFolder(root)) return ZLV_SD_CARD_ERROR;
  *folder = JoinStorePath(root, DataStoreFolderName(id)) + "/";
  // The path has already been stored in folder at this point, so callers must go by the result
  // code and not by whether the string is filled.
  return IsFolder(*folder) ? ZLV_NO_ERROR : ZLV_INVALID_ID;
}

bool ReadFile(const std::string& folder, const char* name, std::vector<uint8_t>* bytes) {
  return ReadStoreFile(JoinStorePath(folder, name), bytes);
}

}  // namespace

// Reads the three files in turn through one buffer and decodes each before the next read replaces
// its bytes. An unreadable file gives ZLV_SD_CARD_ERROR, while a decoder's own code is passed on
// unchanged. The report is not written before all three have been decoded.
ResultCode LoadReportModel(const std::string& storeFolder, ProgressSink* progress, StandardsReportBlock* report) {
  if (!report) return ZLV_SD_CARD_ERROR;
  if (progress) progress->SetExpected(kReportProgressBytes);
  auto inputs = std::make_unique<ReportInputs>();
  std::vector<uint8_t> file;
  if (!ReadFile(storeFolder, "MEAS.ADM", &file)) return ZLV_SD_CARD_ERROR;
  ResultCode rc = ReadReportInputs(file.data(), file.size(), inputs.get());
  if (rc != ZLV_NO_ERROR) return rc;
  DecodedSetup setup;
  if (!ReadFile(storeFolder, "SETUP.BIN", &file)) return ZLV_SD_CARD_ERROR;
  if ((rc = DecodeSetup(file.data(), file.size(), 0, &setup)) != ZLV_NO_ERROR) return rc;
  LimitsBlock limits;
  if (!ReadFile(storeFolder, "LIMITS.BIN", &file)) return ZLV_SD_CARD_ERROR;
  if ((rc = DecodeLimits(file.data(), file.size(), &limits)) != ZLV_NO_ERROR) return rc;
  // The source only points at the locals of this function, so it must not outlive the call.
  StandardsReportSource source;
  source.setup = &setup;
  source.limits = &limits;
  source.inputs = inputs.get();
  if (!DecodeStandardsReport(source, report)) return ZLV_SD_CARD_ERROR;
  // The whole expected amount is added in one step and only on success; a failed load never adds
  // it.
  if (progress) progress->Add(kReportProgressBytes);
  return ZLV_NO_ERROR;
}

ResultCode WriteReportDeviceSection(const std::string& storeFolder, std::FILE* file, uint32_t* variant) {
  std::vector<uint8_t> setup;
  const bool have = ReadFile(storeFolder, "SETUP.BIN", &setup);
  // A file that could not be read is passed as a null pointer, which leaves the choice of the
  // result code to the check.
  if (ResultCode rc = CheckDeviceInformationSource(have ? setup.data() : nullptr, setup.size())) return rc;
  return WriteDeviceInformation(file, BuildDeviceInformation(setup.data(), setup.size(), variant));
}

ResultCode Write50160DeviceSection(const std::string& dataRoot, uint32_t storeId, std::FILE* file, uint32_t* variant) {
  std::string folder;
  const ResultCode rc = StoreFolder(dataRoot, storeId, &folder);
  if (rc != ZLV_NO_ERROR) return rc;
  return WriteReportDeviceSection(folder, file, variant);
}

ResultCode Load50160Report(const std::string& dataRoot, uint32_t storeId, ProgressSink* progress,
                           StandardsReportBlock* report) {
  if (progress) progress->Reset();
  std::string folder;
  const ResultCode rc = StoreFolder(dataRoot, storeId, &folder);
  if (rc != ZLV_NO_ERROR) return rc;
  return LoadReportModel(folder, progress, report);
}

ResultCode Load32145Report(const std::string& dataRoot, uint32_t storeId, ProgressSink* progress, std::FILE* file,
                           uint32_t* variant, StandardsReportBlock* report) {
  if (progress) progress->Reset();
  // LoadReportModel makes the same test, but too late for this function, which uses report->data()
  // before calling it.
  if (!report) return ZLV_SD_CARD_ERROR;
  std::string folder;
  ResultCode rc = StoreFolder(dataRoot, storeId, &folder);
  if (rc != ZLV_NO_ERROR) return rc;
  uint32_t model = 0;
  // The device section is written before the report is loaded, so a failure further down leaves
  // its text in file and the model in variant.
  if ((rc = WriteReportDeviceSection(folder, file, &model)) != ZLV_NO_ERROR) return rc;
  if (variant) *variant = model;
  // The texts enter the block ahead of the decoding, which fills the block field by field;
  // clearing the whole block there would lose them.
  SetAccuracyTexts(report->data(), report->size(), model);
  return LoadReportModel(folder, progress, report);
}

}  // namespace zelvo
