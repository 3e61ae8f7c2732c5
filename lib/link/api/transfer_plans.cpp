// The plan of a transfer over the cable: what a query will fetch, and about
// how many bytes each file brings, known before the query runs from what the
// connection holds already (the store's list entry, its indexes, its setup).
// The program sums the plans of a download's queries, so that the time left
// it tells covers the whole download from its start.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "lib/link/api/instrument_link_app.h"
#include "lib/link/results/screen_image.h"
#include "lib/link/store/meas_admin.h"
#include "lib/link/store/setup_store.h"
#include "lib/link/store/store_files.h"

namespace zelvo {
namespace {

// A limits file is at most its head, the device block and the limits of
// revisions 15 and 16.
constexpr uint64_t kLimitsFileAtMost = kLimitsHeaderSize + kIdentificationBlockSize + LimitsBlock::kSize;
// A coded screen is at most its header and a byte a pixel.
constexpr uint64_t kScreenAtMost = kScreenStreamHeaderSize + kScreenPixelBytes;

uint32_t Saturated(uint64_t v) { return static_cast<uint32_t>(std::min<uint64_t>(v, UINT32_MAX / 2)); }

// A held index file, whole; false when it cannot be read or is absurdly long.
bool ReadHeldFile(const std::string& path, std::vector<uint8_t>* out) {
  constexpr uint64_t kMaxIndexBytes = 64u << 20;
  out->clear();
  std::error_code ec;
  if (!IsRegularFileNoFollow(path) || std::filesystem::file_size(path, ec) > kMaxIndexBytes || ec) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t chunk[65536];
  size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0 && out->size() < kMaxIndexBytes)
    out->insert(out->end(), chunk, chunk + got);
  const bool ok = std::ferror(f) == 0;
  std::fclose(f);
  return ok;
}

}  // namespace

void InstrumentLinkApp::PlannedTransfer::Add(const std::string& folder, const std::string& name, uint64_t bytes,
                                             uint32_t sure) {
  files.push_back({folder, name, bytes});
  basis = std::max(basis, sure);
}

uint64_t InstrumentLinkApp::PlannedTransfer::Bytes() const {
  uint64_t bytes = 0;
  for (const PlannedFile& f : files) bytes += f.bytes;
  return bytes;
}

std::string InstrumentLinkApp::DataMirrorFolder(uint32_t storeId, const char* below) const {
  const std::string store = JoinPath(JoinPath(JoinPath(mirrorRoot_, "ZELVO"), "DATA"), DataStoreFolderName(storeId));
  return below ? JoinPath(store, below) : store;
}

int32_t InstrumentLinkApp::QueryTransferPlan(uint32_t query, uint32_t id, uint64_t start, uint64_t extent,
                                             uint32_t* bytes, uint32_t* files, uint32_t* basis) {
  std::lock_guard<std::mutex> lock(callMutex_);  // not a CallGuard: that forgets the running call's plan
  if (!bytes || !files || !basis) return ZLV_COMMUNICATION_ERROR;
  *bytes = *files = 0;
  *basis = kPlanUnknown;
  if (!serialMode()) return ZLV_NOT_SUPPORTED;
  if (query < kPlanTrend || query > kPlanScreen) return ZLV_NOT_SUPPORTED;
  if (id > kMaxStoreId) return ZLV_INVALID_ID;
  const PlannedTransfer plan = PlanTransfer(query, id, start, extent);
  *bytes = Saturated(plan.Bytes());
  *files = static_cast<uint32_t>(plan.files.size());
  *basis = plan.basis;
  return ZLV_NO_ERROR;
}

InstrumentLinkApp::PlannedTransfer InstrumentLinkApp::PlanTransfer(uint32_t query, uint32_t id, uint64_t start,
                                                                   uint64_t extent) const {
  const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(extent, UINT32_MAX));
  const std::string store = DataMirrorFolder(id);
  PlannedTransfer plan;
  const auto atMost = [&](const char* name, uint64_t bytes) {
    if (!mirror_.Holds(store, name)) plan.Add(store, name, bytes, kPlanAtMost);
  };
  switch (query) {
    case kPlanTrend: return PlanTrend(id, start, count);
    case kPlanEvents: return PlanEvents(id, start, count);
    case kPlanPowerWave: return PlanPowerWave(id);
    case kPlanSetup: atMost("SETUP.BIN", kSetupFileAtMost); break;
    case kPlanLimits: atMost("LIMITS.BIN", kLimitsFileAtMost); break;
    case kPlanReport:
      atMost("SETUP.BIN", kSetupFileAtMost);
      atMost("LIMITS.BIN", kLimitsFileAtMost);
      if (!mirror_.Holds(store, "MEAS.ADM")) plan.Add(store, "MEAS.ADM", 0, kPlanUnknown);
      break;
    case kPlanScreen: plan.Add(std::string(), "QP", kScreenAtMost, kPlanAtMost); break;  // a screen is never kept
    default: break;
  }
  return plan;
}

InstrumentLinkApp::PlannedTransfer InstrumentLinkApp::PlanTrend(uint32_t storeId, uint64_t start,
                                                                uint32_t count) const {
  PlannedTransfer plan;
  const std::string store = DataMirrorFolder(storeId), trend = DataMirrorFolder(storeId, "TREND");
  const bool setup = mirror_.Holds(store, "SETUP.BIN"), index = mirror_.Holds(trend, "TRD.IDX");
  if (!setup) plan.Add(store, "SETUP.BIN", kSetupFileAtMost, kPlanAtMost);
  if (!trend_.HoldsTableOf(storeId) && !mirror_.Holds(store, "MEAS.ADM")) plan.Add(store, "MEAS.ADM", 0, kPlanUnknown);
  if (!index) plan.Add(trend, "TRD.IDX", 0, kPlanUnknown);
  // The trend files of the window follow from the setup, the index and the
  // parameter table; without them nothing tells which and how large.
  if (!setup || !index || !trend_.HoldsTableOf(storeId)) {
    plan.basis = kPlanUnknown;
    return plan;
  }
  TrendFetchPlan window;
  const std::string dataRoot = JoinPath(JoinPath(mirrorRoot_, "ZELVO"), "DATA");
  if (PlanTrendFetch(dataRoot, storeId, start, count, &window) != ZLV_NO_ERROR) return plan;  // fetches nothing more
  std::vector<TrendIndexEntry> entries;
  bool ended = false;
  if (ReadTrendIndexFile(JoinPath(trend, "TRD.IDX"), &entries, &ended) != ZLV_NO_ERROR) return plan;
  const uint64_t record = 8ull * CountActiveChannels(trend_.table);
  // Each file once, however many slices it gives, and the files of entries
  // that share a time, fetched besides.
  std::set<uint16_t> files(window.timeline.contestedFiles.begin(), window.timeline.contestedFiles.end());
  for (const TrendSlice& slice : window.window.slices) files.insert(slice.fileNumber);
  for (uint16_t number : files) {
    const std::string name = TrendFileName(number);
    if (mirror_.Holds(trend, name)) continue;
    auto e =
        std::find_if(entries.begin(), entries.end(), [&](const TrendIndexEntry& x) { return x.fileNumber == number; });
    if (e == entries.end())
      plan.Add(trend, name, 0, kPlanUnknown);
    else
      plan.Add(trend, name, 4 + record * e->rows, kPlanExact);  // the file's revision, then its records
  }
  return plan;
}

std::optional<uint64_t> InstrumentLinkApp::UntoldStoreBytes(uint32_t storeId) const {
  const uint64_t listed = mirror_.ListedBytes(static_cast<uint16_t>(storeId));
  const std::string trend = DataMirrorFolder(storeId, "TREND");
  if (listed == 0 || !trend_.HoldsTableOf(storeId) || !mirror_.Holds(trend, "TRD.IDX")) return std::nullopt;
  uint64_t told = mirror_.HeldBytes(DataMirrorFolder(storeId));
  std::vector<TrendIndexEntry> entries;
  bool ended = false;
  if (IsRegularFileNoFollow(JoinPath(trend, "TRD.IDX"))) {
    if (ReadTrendIndexFile(JoinPath(trend, "TRD.IDX"), &entries, &ended) != ZLV_NO_ERROR) return std::nullopt;
    const uint64_t record = 8ull * CountActiveChannels(trend_.table);
    std::set<uint16_t> counted;
    for (const TrendIndexEntry& e : entries)
      if (counted.insert(e.fileNumber).second && !mirror_.Holds(trend, TrendFileName(e.fileNumber)))
        told += 4 + record * e.rows;
  }
  return listed > told ? listed - told : 0;
}

void InstrumentLinkApp::AddEventFiles(uint32_t storeId, const std::vector<PlannedEventFile>& window,
                                      const std::vector<PlannedEventFile>& every, PlannedTransfer* plan) const {
  const std::string events = DataMirrorFolder(storeId, "EVENTS");
  uint64_t indexed = 0;  // what the index tells of every event file still to come
  for (const PlannedEventFile& f : every)
    if (!mirror_.Holds(events, f.name)) indexed += f.bytes;
  // The instrument keeps at least the records the detail reads of each event,
  // often more (waveform records before and after them), and a store may keep
  // no details at all: the store's size in its list tells what its event
  // files hold in all, and each file to come gets its share of that.
  const std::optional<uint64_t> untold = UntoldStoreBytes(storeId);
  const double scale = untold && indexed > 0 ? static_cast<double>(*untold) / static_cast<double>(indexed) : 1.0;
  for (const PlannedEventFile& f : window)
    if (!mirror_.Holds(events, f.name))
      plan->Add(events, f.name, static_cast<uint64_t>(static_cast<double>(f.bytes) * scale), kPlanEstimate);
}

InstrumentLinkApp::PlannedTransfer InstrumentLinkApp::PlanEvents(uint32_t storeId, uint64_t start,
                                                                 uint32_t count) const {
  PlannedTransfer plan;
  const std::string store = DataMirrorFolder(storeId), events = DataMirrorFolder(storeId, "EVENTS");
  for (const char* name : {"SETUP.BIN", "MEAS.ADM"})
    if (!mirror_.Holds(store, name)) plan.Add(store, name, 0, kPlanUnknown);
  if (!mirror_.Holds(events, "EVT.IDX")) plan.Add(events, "EVT.IDX", 0, kPlanUnknown);
  if (plan.basis == kPlanUnknown) return plan;  // which event files come is not known before these
  EventSetup setup;
  uint32_t total = 0;
  EventShape shape;
  std::vector<uint8_t> index;
  if (ReadEventSetup(JoinPath(store, "SETUP.BIN"), &setup) != ZLV_NO_ERROR ||
      ReadEventTotal(JoinPath(store, "MEAS.ADM"), setup, &total) != ZLV_NO_ERROR || total == 0 ||
      !EventShapeFor(setup.fdin, &shape) || !ReadHeldFile(JoinPath(events, "EVT.IDX"), &index))
    return plan;  // the query fetches no event file either
  std::vector<EventFilePair> window, all;
  uint64_t endMs = 0;
  if (SelectEventDetailWindow(setup, index, start, count, &window, &endMs) != ZLV_NO_ERROR ||
      SelectFromEventIndex(index.data(), index.size(), 0, 0, 0, &all) != ZLV_NO_ERROR)
    return plan;
  AddEventFiles(storeId, PlannedEventFiles(index, window, &shape, setup.revision),
                PlannedEventFiles(index, all, &shape, setup.revision), &plan);
  return plan;
}

InstrumentLinkApp::PlannedTransfer InstrumentLinkApp::PlanPowerWave(uint32_t storeId) const {
  PlannedTransfer plan;
  const std::string store = DataMirrorFolder(storeId);
  for (const char* name : {"SETUP.BIN", "MEAS.ADM"})
    if (!mirror_.Holds(store, name)) plan.Add(store, name, 0, kPlanUnknown);
  EventSetup setup;
  if (plan.basis == kPlanUnknown || ReadEventSetup(JoinPath(store, "SETUP.BIN"), &setup) != ZLV_NO_ERROR) {
    plan.basis = kPlanUnknown;
    return plan;
  }
  // The waveform file comes whole (when the setup spans no time, it is what
  // the store's size leaves).
  PlannedEventFile wave = PlannedPowerWaveFile(setup);
  if (wave.bytes == 0) wave.bytes = UntoldStoreBytes(storeId).value_or(0);
  AddEventFiles(storeId, {wave}, {wave}, &plan);
  return plan;
}

void InstrumentLinkApp::PlanBeforeFetching(const PlannedTransfer& plan) {
  std::vector<SerialMirror::PlannedFile> files;
  for (const PlannedFile& f : plan.files)
    if (f.bytes > 0 && !f.folder.empty()) files.push_back({f.folder, f.name, f.bytes});
  mirror_.PlanTogether(files);
}

}  // namespace zelvo
