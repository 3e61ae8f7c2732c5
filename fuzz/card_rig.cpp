/*
 * Builds a small instrument card on disk and runs the library's exports over it, either unchanged
 * to gather result files or with one file swapped for fuzz input. The constructor writes the card,
 * adds a store with a report, keeps the files' original bytes by group and then starts the
 * library. RunWithFile overwrites one of those files, picks the query round that reads it and
 * writes the original bytes back. Both query rounds start the library anew, open a store folder
 * and list it before asking for more, and Collect then empties the output folder they share.
 */
#include "fuzz/card_rig.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <stdexcept>

#include "fuzz/fuzz_folder.h"
#include "kestrum/zelvo_tavik.h"
#include "lib/link/store/report_model.h"
#include "tests/link/support/report_store_builder.h"

namespace kfuzz {
namespace {

namespace fs = std::filesystem;
namespace ts = tavik::store;

constexpr uint32_t kScreens = 0, kLimits = 1, kTasks = 2, kData = 3;
constexpr size_t kSetupBufferBytes = 6000, kLimitsBufferBytes = 532;

// Stores of every kind the store maker writes: loggers of revision 16 with
// and without events, monitors of revisions 12 and 16, a power wave and a
// one-second logger with harmonics.
// Each is cut to a few records, events and waveforms, so that one round of
// queries stays short.
ts::Card FuzzCard() {
  ts::Card card = ts::Profile("download");
  card.stores.resize(2);  // the logger and the monitor; the damaged store is the events card's business
  ts::DataStore events = ts::EventLogger(3, 0);
  // A dip, a transient, a detail event and the one on a trend record.
  std::vector<ts::Event> kept;
  // An event of kind 4 is taken only while nothing has been kept before it; the other conditions
  // keep every match.
  for (const ts::Event& e : events.events)
    if (e.kind == 13 || e.secondary || e.atMs == 300000 || (e.kind == 4 && kept.empty())) kept.push_back(e);
  events.events = kept;
  card.stores.push_back(events);
  card.stores.push_back(ts::EventMonitor(4));
  card.stores.push_back(ts::PowerWaveStore(5, 2));
  ts::DataStore trend = ts::TrendLogger();
  trend.id = 6;
  // Forty records at 15 a file do not divide evenly: 15, 15 and 10.
  trend.records = 40;
  trend.recordsPerFile = 15;
  card.stores.push_back(trend);
  return card;
}

// The folder is tested before the name, and whatever matches neither falls to Screens, as
// ZELVO/DATA/USED.IDX does.
CardGroup GroupOf(const fs::path& relative) {
  const std::string name = relative.filename().string();
  const std::string parent = relative.parent_path().filename().string();
  if (parent == "TREND") return CardGroup::Trend;
  if (parent == "EVENTS") return CardGroup::Events;
  if (name == "SETUP.BIN" || name == "MEAS.ADM" || name == "LIMITS.BIN") return CardGroup::Setup;
  return CardGroup::Screens;
}

// The instrument time (milliseconds since 2010-01-01) of a store's start.
uint64_t StartMs(const ts::DataStore& s) {
  const uint32_t seconds = s.kind == 1 && s.monitorStartSeconds ? s.monitorStartSeconds : s.startSeconds;
  // The seconds are widened before the multiplication because the product exceeds 32 bits: the
  // report store's 530000000 s and 250 ms give 530000000250.
  return uint64_t{seconds} * 1000 + (s.kind == 1 ? s.monitorStartMs : s.startMs);
}

}  // namespace

CardRig& CardRig::Get() {
  // Never deleted, so no destructor runs at exit. If the constructor throws, the static stays
  // unset and the next call tries again.
  static CardRig* rig = new CardRig();
  return *rig;
}

CardRig::CardRig() : card_(FuzzCard()) {
  const std::string& folder = FuzzFolder();
  root_ = folder + "/card";
  base_ = folder + "/base";
  out_ = folder + "/out";
  fs::create_directories(out_);
  ts::MakeCard(root_, card_);
  // Must follow MakeCard, since it extends the card's USED.IDX, and precede the scan, so that its
  // files and the changed indexes are recorded too.
  AddReportStore();
  std::vector<fs::path> all;
  for (const auto& e : fs::recursive_directory_iterator(root_))
    if (e.is_regular_file()) all.push_back(e.path());
  // Directory iteration has no specified order; sorting lets the same index choose the same file
  // in every run.
  std::sort(all.begin(), all.end());
  for (const fs::path& p : all) {
    const fs::path relative = fs::relative(p, root_);
    if (relative.filename() == "TITLE") continue;  // the simulator's, not the instrument's
    CardFile f{p.string(), -1, ReadBytes(p.string())};
    for (size_t i = 0; i < card_.stores.size(); ++i) {
      char dat[16];
      // Id 7 gives "DAT00007". A file belongs to the store whose name equals one component of its
      // path, and keeps -1 if none does.
      std::snprintf(dat, sizeof dat, "DAT%05u", card_.stores[i].id);
      for (const fs::path& part : relative)
        if (part == dat) f.store = static_cast<int>(i);
    }
    files_[GroupOf(relative)].push_back(f);
  }
  if (ZelvoTavik_InitDLL(base_.c_str()) != 0) throw std::runtime_error("InitDLL refused " + base_);
}

// The tests' monitor store with a standards report (the store maker's
// monitors carry none), listed after the store maker's stores.
void CardRig::AddReportStore() {
  constexpr uint32_t kId = 7;
  testlink::ReportStore().WriteToCard(root_, kId);
  ts::DataStore s;
  s.id = kId;
  s.kind = 1;
  s.appMode = 1;
  s.startSeconds = s.monitorStartSeconds = 530000000;
  s.startMs = s.monitorStartMs = 250;
  // Last here as its id is last in USED.IDX: QueryDataStore uses a position in this vector as the
  // position in the library's list, so the two orders must agree.
  card_.stores.push_back(s);
  const std::string used = root_ + "/ZELVO/DATA/USED.IDX";
  std::vector<uint8_t> ids = ReadBytes(used);
  // Appends the id low byte first, 7 as 07 00 00 00, after the ids already there.
  for (int i = 0; i < 4; ++i) ids.push_back(static_cast<uint8_t>(kId >> (8 * i)));
  WriteBytes(used, ids);
  const uint8_t unused[] = {16, 0, 0, 0, kId + 1, 0, 0, 0, kId + 2, 0, 0, 0, kId + 3, 0, 0, 0};
  WriteBytes(root_ + "/ZELVO/DATA/UNUSED.IDX", unused, sizeof unused);
}

const std::vector<CardFile>& CardRig::Files(CardGroup group) const {
  // Static, so that the reference returned for a group without files stays valid.
  static const std::vector<CardFile> none;
  const auto it = files_.find(group);
  return it == files_.end() ? none : it->second;
}

void CardRig::Collect(QueryResults* results) {
  for (const auto& e : fs::directory_iterator(out_)) {
    // With null results the bytes are dropped but the file is still removed, so that a later round
    // cannot pick up this round's output.
    if (results) results->files[e.path().filename().string()] = ReadBytes(e.path().string());
    fs::remove(e.path());
  }
}

void CardRig::QueryDataStore(size_t index, CardGroup group, QueryResults* results) {
  const ts::DataStore& s = card_.stores.at(index);
  const bool all = group == CardGroup::Setup;
  const bool trend = all || group == CardGroup::Trend;
  const bool events = all || group == CardGroup::Events;
  const char* out = out_.c_str();
  ZelvoTavik_CancelDLL();
  ZelvoTavik_InitDLL(base_.c_str());
  // No export has been given the output folder yet in this round, so there is nothing to collect.
  if (ZelvoTavik_OpenFolder((root_ + "/ZELVO/DATA").c_str()) != 0) return;
  // The list of this store alone (the card's stores are listed in their order).
  uint32_t found = 0;
  if (ZelvoTavik_QueryStoreList(kData, static_cast<uint32_t>(index), 1, &found, out, "StoreListData.dat") != 0)
    return Collect(results);
  const uint32_t id = s.id;
  int32_t pixels = 0, records = 0, seconds = 0;
  if (trend) ZelvoTavik_QueryTrendPixelInfo(id, &pixels, &records, &seconds);
  // The direct buffers on the heap at their exact sizes, so that a write past
  // them is caught.
  auto limits = std::make_unique<int32_t[]>(kLimitsBufferBytes / 4);
  bool limitsRead = false;
  if (all) {
    ZelvoTavik_QuerySetup(id, out, "Setup.dat");
    limitsRead = ZelvoTavik_QueryDirectLimits(id, limits.get()) == 0;
    ZelvoTavik_QueryDeviceInformation(id, out, "DeviceInfo.dat");
  }
  // Asked for in every group, and ahead of the trend and event queries, because it selects the
  // measurement. The result codes here are ignored, so one refused query does not keep the rest
  // from running.
  ZelvoTavik_QueryMeasurementOverview(id, out, "MeasOverview.dat");
  auto setup = std::make_unique<int32_t[]>(kSetupBufferBytes / 4);
  const bool setupRead = all && ZelvoTavik_QueryDirectSetup(id, setup.get()) == 0;
  const uint64_t start = StartMs(s);
  // A store with a record count of zero is still queried, with a count of 1000.
  const uint32_t count = s.records ? s.records : 1000;
  if (trend) ZelvoTavik_QueryMeasurementTrend(id, start, count, out, "MeasTrend.dat");
  if (events) {
    ZelvoTavik_QueryMeasurementEventList(id, out, "MeasEventList.dat");
    ZelvoTavik_QueryMeasurementEvent(id, start, count, 1, out, "MeasEvent.dat");
    // The end is 86400000 ms, one day, after the start.
    ZelvoTavik_QueryPowerWave(id, static_cast<int64_t>(start), static_cast<int64_t>(start) + 86400000, out,
                              "PowerWave.dat");
  }
  if (all) {
    ZelvoTavik_Query50160Report(id, out, "Report50160.dat");
    ZelvoTavik_Query32145Report(id, out, "Report32145.dat");
    auto report = std::make_unique<uint32_t[]>(zelvo::StandardsReportBlock::kSize / 4);
    // This buffer is not passed on to results; the call is made for its reads and writes alone.
    ZelvoTavik_QueryDirect50160Report(id, report.get());
  }
  if (results) {
    const auto bytes = [](const int32_t* p, size_t n) {
      const auto* b = reinterpret_cast<const uint8_t*>(p);
      return std::vector<uint8_t>(b, b + n);
    };
    // Copied only if the export returned 0, so a refused query leaves the vector empty instead of
    // full of zeros.
    if (setupRead) results->setup = bytes(setup.get(), kSetupBufferBytes);
    if (limitsRead) results->limits = bytes(limits.get(), kLimitsBufferBytes);
    results->overviewPixels = pixels;
    results->trendRecords = records;
    results->pixelSeconds = seconds;
  }
  Collect(results);
}

void CardRig::QueryListsAndScreens(QueryResults* results, const std::string& only) {
  const char* out = out_.c_str();
  const struct {
    uint32_t kind;
    const char* folder;
    const char* file;
  } kLists[] = {{kScreens, "SCREENS", "StoreListScreen.dat"},
                {kLimits, "LIMITS", "StoreListLimits.dat"},
                {kTasks, "TASKS", "StoreListTask.dat"},
                {kData, "DATA", "StoreListData.dat"}};
  for (const auto& list : kLists) {
    if (!only.empty() && only != list.folder) continue;
    ZelvoTavik_CancelDLL();
    ZelvoTavik_InitDLL(base_.c_str());
    // A folder that fails to open or to list is skipped, and the remaining folders still get their
    // turn.
    if (ZelvoTavik_OpenFolder((root_ + "/ZELVO/" + list.folder).c_str()) != 0) continue;
    uint32_t found = 0;
    if (ZelvoTavik_QueryStoreList(list.kind, 0, 0, &found, out, list.file) != 0) continue;
    // The ids come from the card as it was made, not from the list just read, so a replaced index
    // does not change which screens are requested.
    if (list.kind == kScreens)
      for (const ts::StoredItem& screen : card_.screens)
        ZelvoTavik_QueryScreen(screen.id, out, ("Screen" + std::to_string(screen.id) + ".bmp").c_str());
  }
  Collect(results);
}

void CardRig::RunWithFile(CardGroup group, size_t index, const uint8_t* data, size_t size) {
  const std::vector<CardFile>& files = Files(group);
  if (files.empty()) return;
  // The index wraps around: with 10 files, 23 chooses file 3.
  const CardFile& f = files[index % files.size()];
  WriteBytes(f.path, data, size);
  if (f.store >= 0)
    QueryDataStore(static_cast<size_t>(f.store), group);
  else
    QueryListsAndScreens(nullptr, fs::path(f.path).parent_path().filename().string());
  // Restores the recorded bytes, so that the next input again meets a card with a single replaced
  // file.
  WriteBytes(f.path, f.bytes);
}

void FuzzCardFile(CardGroup group, const uint8_t* data, size_t size) {
  // An empty input has no byte to choose a file with; an input of one byte replaces the chosen
  // file with an empty one.
  if (size < 1) return;
  CardRig::Get().RunWithFile(group, data[0], data + 1, size - 1);
}

}  // namespace kfuzz
