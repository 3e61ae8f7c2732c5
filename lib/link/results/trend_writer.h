// The pixel information, the measurement overview file and the trend file of
// one data store, over a local store folder ("<...>/ZELVO/DATA/").
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kestrum/result_code.h"
#include "lib/link/store/store_blocks.h"
#include "lib/link/store/store_files.h"
#include "lib/link/store/store_shortfall.h"

namespace zelvo {

// Where a query reports its progress (bytes written and bytes to do). The
// counters behind it are atomics read from another thread.
class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void Reset() = 0;
  virtual void SetExpected(uint32_t bytes) = 0;
  virtual void Add(uint32_t bytes) = 0;
};

class ProgressCounters final : public ProgressSink {
 public:
  void Reset() override {
    received.store(0);
    expected.store(0);
  }
  void SetExpected(uint32_t bytes) override { expected.store(bytes); }
  void Add(uint32_t bytes) override { received.fetch_add(bytes); }
  std::atomic<uint32_t> received{0};
  std::atomic<uint32_t> expected{0};
};

// What a pixel-information query leaves for the overview and trend queries
// that follow it (library-wide, replaced by the next query that reads it).
// Everything in it belongs to one store: a query of another store starts
// from a fresh session, so nothing of the previous store is ever written.
struct TrendSession {
  std::optional<uint32_t> store;  // the store the rest belongs to
  uint32_t overviewPixels = 0;    // 0 until a pixel-information query ran
  // Why the last pixel-information query of the store failed (0: it did not):
  // the overview and trend that follow fail the same way, rather than pass an
  // overview without its pixels, or a trend on the wrong path, for whole.
  int32_t pixelInfoFailure = 0;
  int32_t applicationMode = 0;              // kept from the last pixel-information query
  bool tableRead = false;                   // table (and monitor) hold the store's own table
  ParameterTable table;                     // read last by pixel information or overview
  std::unique_ptr<MonitorDataSet> monitor;  // monitor mode only

  // A fresh session of storeId.
  void StartStore(uint32_t storeId);
  // Keeps the session when it is storeId's, else starts a fresh one.
  void SelectStore(uint32_t storeId);
  bool HoldsTableOf(uint32_t storeId) const { return store == storeId && tableRead; }
};

inline constexpr int32_t kMonitorApplicationMode = 1;
inline constexpr uint32_t kMonitorTrendIntervals = 1008;

// ---------------------------------------------------------------------------
// The times a store's trend records can have (instrument milliseconds).
struct TrendSpan {
  uint64_t fromMs = 0, toMs = UINT64_MAX;
  bool Holds(uint64_t ms) const { return ms >= fromMs && ms <= toMs; }
};
// The span of a store of this setup whose trend index names `records`
// records: from one interval before the setup's start (a record may carry
// the start of its interval) to one interval after the latest of the setup's
// stop, the end of its planned duration and the time its records fill at the
// interval from the start. No bound without a start or an interval.
TrendSpan StoreTrendSpan(const SetupFacts& setup, uint64_t records);

// How many records a trend file holds whole (before a cut, a blank tail, an
// unreadable start; 0 for a file that is gone); nullopt where that cannot be
// told (a file not fetched yet): the index's rows are taken for it.
using TrendFileRecords = std::function<std::optional<uint32_t>(uint16_t fileNumber)>;

// The records TRD.IDX names, in time order. Record r of an entry was
// measured at the entry's start + r x interval.
// - An entry of more than one record whose end is not after its start gives
//   its records no time of their own: damaged (kShortfallTrendIndexDamaged),
//   its records left out.
// - An entry whose start, end or last record lies outside the store's span
//   gives its records no time of the store's: damaged
//   (kShortfallTrendOutsideTheStore), its records left out.
// - A clock set back during a recording leaves entries whose records share a
//   time (the same millisecond): at such a time only one record is kept (a
//   trend holds one record a time); records at other times, however close,
//   are all kept. Where entries share a time, each counts the records its
//   file holds whole (`held`), and only a whole record takes a time: the
//   entry of more whole records keeps its own; of two alike, the one of the
//   lower file number (the file written first). So the order the index lists
//   its entries in changes nothing. The rows of such an entry that its file
//   does not hold whole are lost where no kept record holds their time.
// - The files were written in the order of their numbers: the step is the
//   first entry in that order that is damaged, or that starts at or before the
//   latest record of the files before it and shares a time with another entry
//   (kShortfallTrendTimeBack). An index listed out of time order whose files
//   follow one another in time has none, nor has one whose records all keep
//   times of their own.
// - A damaged entry's records are counted where its file falls among the
//   files: after the latest record of those numbered before it (at the first
//   record kept when there is none).
// Without an interval the entries stay in file order, whole.
struct TrendRun {
  uint16_t fileNumber = 0;
  uint16_t first = 0, last = 0;               // records first..last of the file
  uint64_t fileStartMs = 0;                   // the time of the file's first record (its entry's start)
  uint32_t startSeconds = 0, endSeconds = 0;  // the span the selection reads (an entry's own when it is whole)
  bool wholeEntry = true;                     // all of its entry's records
};
struct TrendLeftOut {
  uint64_t atMs = 0;  // the time of the record, or where a damaged entry's file falls
  uint32_t records = 0;
};
struct TrendTimeline {
  std::vector<TrendRun> runs;         // in time order, no two holding one time
  std::vector<TrendLeftOut> leftOut;  // whole records left out (a time taken, a damaged entry), with their times
  // Rows of entries that share a time whose files do not hold them whole, at
  // times no kept record holds: records the store lost.
  std::vector<TrendLeftOut> lost;
  uint64_t indexed = 0, kept = 0;    // records the entries name; those of the runs
  uint64_t promised = 0;             // kept + left out + lost: the records the store's files held
  uint64_t firstMs = 0, lastMs = 0;  // the earliest and the latest kept record (0, 0 without one)
  uint64_t lastEndMs = 0;            // the latest end an entry that is not damaged gives
  // The step: its file, its start (where a damaged entry's file falls), and
  // the latest record before it.
  uint32_t stepKind = kShortfallNone;  // kShortfallTrendTimeBack, ...IndexDamaged or ...OutsideTheStore
  uint16_t stepFile = 0;
  uint64_t stepAtMs = 0, stepAfterMs = 0;
  // The files of the entries that share a time with another (whose whole
  // records decide which is kept), in file order.
  std::vector<uint16_t> contestedFiles;
};
TrendTimeline OrderTrendIndex(const std::vector<TrendIndexEntry>& index, uint32_t intervalMs,
                              const TrendSpan& span = {}, const TrendFileRecords& held = {});

// Window selection over TRD.IDX.
struct TrendSlice {
  uint16_t fileNumber = 0;
  uint16_t first = 0, last = 0;  // records first..last of the file
  uint64_t startMs = 0;          // the time of the file's first record, as its index entry gives it
};
struct TrendWindow {
  std::vector<TrendSlice> slices;
  // Time of the first selected record (file start + first x interval); 0 when
  // nothing is selected.
  uint64_t firstRecordMs = 0;
  // The first selected record lies after the start (a start in a gap of the
  // recording): a trend file gives its time.
  bool afterStart = false;
};
// Chooses the records of `count` trend pixels from startMs on, in time
// order (OrderTrendIndex). intervalMs is the store's trend interval; the
// first record of the run that holds the start is (start second - run start
// second) x 1000 / intervalMs, clamped to the run's records. A start that no
// run holds (a gap in the recording, before the first record) begins at the
// first record after it.
TrendWindow SelectTrendWindow(const std::vector<TrendIndexEntry>& index, uint64_t startMs, uint32_t count,
                              uint32_t intervalMs);
TrendWindow SelectTrendWindow(const TrendTimeline& timeline, uint64_t startMs, uint32_t count, uint32_t intervalMs);

// What a trend query of `count` records from startMs reads, decided from the
// store's SETUP.BIN (its trend interval) and TREND/TRD.IDX: the window of
// records and the trend files that hold them. The writer follows it, and a
// caller that must fetch the store's files first (WiFi card, serial mirror)
// fetches exactly `files`.
struct TrendFetchPlan {
  TrendTimeline timeline;
  TrendWindow window;
  std::vector<std::string> files;  // names under TREND/ ("TRD%05u.DAT"), one per slice, in order
  // The files of entries that share a time with another whose whole records
  // decide which records the trend keeps: a caller that fetches fetches them
  // too (besides `files`).
  std::vector<std::string> contestedFiles;
  // The records of the window the store promises besides those its index
  // names: an index that has lost its end mark (cut, or a zero-filled tail)
  // or an entry (erased) is followed by the records the trend files it does
  // not name hold, or that the overview spans beyond them (known only with
  // the store's parameter table).
  uint64_t beyondIndex = 0;
  // An index that lost an entry (erased): the entries lost, the records of
  // the trend files it does not name, and the first of them (kStoreIndexEnd:
  // none).
  uint32_t lostEntries = 0;
  uint64_t unnamedRecords = 0;
  uint32_t unnamedFile = kStoreIndexEnd;
};
// The plan over the store folder of storeId in dataRoot. An error of the
// folder, SETUP.BIN or TRD.IDX leaves *plan empty.
ResultCode PlanTrendFetch(const std::string& dataRoot, uint32_t storeId, uint64_t startMs, uint32_t count,
                          TrendFetchPlan* plan);

// ---------------------------------------------------------------------------
// The queries. dataRoot is the store folder holding USED.IDX and DAT%05u.
// The pixel information of a store whose trend or overview ends before what
// its files promise answers ZLV_STORE_ENDS_EARLY with the counts of what is
// whole (*shortfall, may be null, says how many of how many): a TRD.IDX that
// has lost its end mark while the store's trend files or overview hold more
// records than its entries name (trend records), or a TRD.OVR cut, zero-filled at its end, missing
// while the setup keeps the overview, or holding fewer pixels than the
// trend's span covers at the seconds of a pixel (overview pixels).
ResultCode QueryPixelInfo(const std::string& dataRoot, uint32_t storeId, TrendSession* session, ProgressSink* progress,
                          int32_t* overviewPixels, int32_t* trend_records, int32_t* thirdValue,
                          StoreShortfall* shortfall = nullptr);
// The same ends give the overview of the whole pixels, its times from the
// index entries that are left, and ZLV_STORE_ENDS_EARLY; *shortfall (may be
// null) says how many.
ResultCode WriteOverviewFile(std::FILE* out, const std::string& dataRoot, uint32_t storeId, TrendSession* session,
                             ProgressSink* progress, StoreShortfall* shortfall = nullptr);
// Trend files that hold fewer whole records than TRD.IDX gives them for the
// window (a power loss: a file cut short or zero-filled at its end), or an
// index that has lost its end mark before the records its store's files
// hold, give the trend of the whole records and ZLV_STORE_ENDS_EARLY;
// *shortfall (may be null) says how many. So does a window over an index
// that goes back in time or has a damaged entry (OrderTrendIndex): the
// shortfall names the step's file and times. The records are written in time
// order, and every record keeps the time it was measured at: where
// a record does not follow the one before it by one interval (the records
// lost in between, an interruption of the recording), a time item (tag 265,
// u64 instrument milliseconds) in section B gives the time of the record that
// follows it.
ResultCode WriteTrendFile(std::FILE* out, const std::string& dataRoot, uint32_t storeId, uint64_t startMs,
                          uint32_t count, TrendSession* session, ProgressSink* progress,
                          StoreShortfall* shortfall = nullptr);

}  // namespace zelvo
