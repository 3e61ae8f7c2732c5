#include "lib/link/results/trend_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <optional>
#include <queue>
#include <set>
#include <span>

#include "app/platform/le_io.h"
#include "lib/link/results/tagged_file.h"

namespace zelvo {

using ks::io::LoadLE;
using ks::io::StoreLE;

namespace {

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The store's folder: 2 when the root is missing, 13 when the store is.
ResultCode StoreFolder(const std::string& root, uint32_t id, std::string* folder) {
  if (!IsFolder(root)) return ZLV_SD_CARD_ERROR;
  *folder = JoinStorePath(root, DataStoreFolderName(id)) + "/";
  return IsFolder(*folder) ? ZLV_NO_ERROR : ZLV_INVALID_ID;
}

// Items of one section through a buffer; the section's count and CRC are the
// SectionWriter's.
class SectionSink {
 public:
  explicit SectionSink(std::FILE* out) : section_(out), buf_(new FixedRecordBuffer<kBufferSize>) {}
  RecordBuffer* Room(size_t n) {
    if (buf_->room() < n) Flush();
    return buf_.get();
  }
  void Counted(uint32_t items) { pending_ += items; }
  bool ok() const { return ok_; }
  bool Finish() {
    Flush();
    if (ok_ && !section_.Finish(*buf_)) ok_ = false;
    return ok_;
  }

 private:
  static constexpr size_t kBufferSize = 1u << 16;
  void Flush() {
    if (ok_ && buf_->size() && !section_.Flush(*buf_, pending_)) ok_ = false;
    buf_->Reset();
    pending_ = 0;
  }
  SectionWriter section_;
  std::unique_ptr<FixedRecordBuffer<kBufferSize>> buf_;
  uint32_t pending_ = 0;
  bool ok_ = true;
};

std::span<const ParameterScalingEntry> Entries(const ParameterTable& table) {
  return {table.entries.data(), std::min<size_t>(table.count, table.entries.size())};
}

// The tag words of one stored record: per entry, per channel of its mask.
std::vector<uint16_t> RecordTags(const ParameterTable& table) {
  std::vector<uint16_t> tags;
  for (const ParameterScalingEntry& e : Entries(table))
    for (uint16_t c = 0; c < 4; ++c)
      if (e.mask & (1u << c)) tags.push_back(ParameterTagWord(static_cast<int32_t>(e.code), c));
  return tags;
}

// Writes every value of one stored record (tags.size() values of w0..w3) as
// value records: tag, w3, w0, w1, w2.
bool PutRecord(SectionSink* sink, const std::vector<uint16_t>& tags, const uint8_t* rec) {
  const size_t n = tags.size();
  RecordBuffer* buf = sink->Room(n * kValueRecordSize);
  if (buf->room() < n * kValueRecordSize) return false;
  uint8_t item[kValueRecordSize];
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* w = rec + 8 * i;
    StoreLE(item, tags[i]);
    StoreLE(item + 2, LoadLE<uint16_t>(w + 6));
    StoreLE(item + 4, LoadLE<uint16_t>(w));
    StoreLE(item + 6, LoadLE<uint16_t>(w + 2));
    StoreLE(item + 8, LoadLE<uint16_t>(w + 4));
    buf->Append(item, sizeof item);
  }
  sink->Counted(static_cast<uint32_t>(n));
  return true;
}

uint64_t Ms(uint32_t seconds, uint32_t ms) { return StampMs(seconds, ms); }

// A trend file's first word as a revision: revisions count up from 1, so one
// above this is no instrument's but other bytes (random, overwritten); like a
// blank one (zeros, erased) or a file cut before it, it leaves the file no
// whole record. Another revision this library does not read is a newer
// instrument's.
constexpr uint32_t kLargestRevision = 0xFFFF;
bool TrendFileUnreadable(bool revisionRead, uint32_t rev) {
  return !revisionRead || IsBlankRevision(rev) || rev > kLargestRevision;
}

uint32_t Bytes(uint64_t n) { return static_cast<uint32_t>(std::min<uint64_t>(n, 0xFFFFFFFFu)); }

// The store's setup; one that lost its channels to a zero-filled tail while
// the trend holds values is damaged, not a logger of no channel.
ResultCode ReadSetup(const std::string& folder, SetupFacts* setup, DecodedSetup* block) {
  auto own = block ? nullptr : std::make_unique<DecodedSetup>();
  DecodedSetup* decoded = block ? block : own.get();
  if (ResultCode rc = ReadSetupFacts(JoinStorePath(folder, "SETUP.BIN"), setup, decoded)) return rc;
  return CheckSetupChannels(folder, decoded);
}

ResultCode ReadTable(const std::string& folder, const DecodedSetup& block, bool monitor, TrendSession* s) {
  s->tableRead = false;
  if (monitor && !s->monitor) s->monitor = std::make_unique<MonitorDataSet>();
  ResultCode rc =
      ReadStoreParameterTable(JoinStorePath(folder, "MEAS.ADM"), block, monitor, s->monitor.get(), &s->table);
  if (rc != ZLV_NO_ERROR) return rc;
  // A parameter id that no tag word can carry is a damaged table, not a write failure.
  for (const ParameterScalingEntry& e : Entries(s->table))
    if (e.mask && !ParameterIdFitsTag(static_cast<int32_t>(e.code))) {
      s->table = ParameterTable{};
      return ZLV_SD_CARD_ERROR;
    }
  s->tableRead = true;
  return ZLV_NO_ERROR;
}

OverviewHeader HeaderFromSetup(const SetupFacts& setup, uint16_t parameters) {
  OverviewHeader h;
  h.configuration = static_cast<uint8_t>(setup.configuration & 0xFF);
  h.storeVersion = setup.revision;
  h.fdin = static_cast<uint16_t>(setup.fdin & 0xFFFF);
  h.numParameters = parameters;
  h.durationCode = setup.loggerDuration;
  StampDate d = StampDateFromSeconds(setup.startSeconds, static_cast<uint16_t>(setup.startMs));
  h.hour = d.hour;
  h.minute = d.minute;
  h.second = d.second;
  h.milliseconds = d.millisecond;
  h.intervalCode = setup.IntervalCode();
  h.applicationMode = static_cast<uint32_t>(setup.applicationMode);
  // Setup-based times, kept when the trend index has no entry.
  h.firstPixelTime = static_cast<int64_t>(Ms(setup.startSeconds, setup.startMs));
  h.stopTime = static_cast<int64_t>(Ms(setup.stopSeconds, setup.stopMs));
  h.startTime = h.firstPixelTime - TrendIntervalMs(h.intervalCode);
  return h;
}

ResultCode WriteHeaderSection(std::FILE* out, const OverviewHeader& h, const ParameterTable& table) {
  SectionSink sink(out);
  uint32_t items = 0;
  size_t need = kOverviewFixedItemsSize + kScalingRecordSize * 4 * table.count;
  std::vector<uint8_t> area(need);
  RecordBuffer buf(area.data(), area.size());
  if (!WriteOverviewHeader(&buf, h, table.entries.data(), static_cast<uint32_t>(table.count), &items))
    return ZLV_FILE_ACCESS_ERROR;
  RecordBuffer* room = sink.Room(buf.size());  // the header fits the sink's buffer
  room->Append(buf.data(), buf.size());
  sink.Counted(items);
  return sink.Finish() ? ZLV_NO_ERROR : ZLV_FILE_ACCESS_ERROR;
}

ResultCode WriteEmptySection(std::FILE* out) {
  SectionSink sink(out);
  return sink.Finish() ? ZLV_NO_ERROR : ZLV_FILE_ACCESS_ERROR;
}

}  // namespace

// ---------------------------------------------------------------------------
void TrendSession::StartStore(uint32_t storeId) {
  store = storeId;
  overviewPixels = 0;
  pixelInfoFailure = 0;
  applicationMode = 0;
  tableRead = false;
  table = ParameterTable{};
  monitor.reset();
}

void TrendSession::SelectStore(uint32_t storeId) {
  if (store != storeId) StartStore(storeId);
}

// ---------------------------------------------------------------------------
TrendSpan StoreTrendSpan(const SetupFacts& setup, uint64_t records) {
  const uint64_t interval = TrendIntervalMs(setup.IntervalCode());
  const uint64_t start = Ms(setup.startSeconds, setup.startMs);
  if (start == 0 || interval == 0) return {};
  uint64_t end = start + records * interval;
  end = std::max(end, start + uint64_t{DurationSeconds(setup.loggerDuration)} * 1000);
  const uint64_t stop = Ms(setup.stopSeconds, setup.stopMs);
  if (stop > start) end = std::max(end, stop);
  return {start > interval ? start - interval : 0, end + interval};
}

namespace {

// Record times kept so far. Every record lies on its entry's grid (its start
// + r x interval); records of grids of another phase (start modulo the
// interval) never share a time, however close. Per phase, disjoint runs of
// grid times: first record's time -> last's.
class CoveredTimes {
 public:
  explicit CoveredTimes(uint64_t interval) : interval_(interval) {}
  // Whether `at` is taken, and how far the stretch of grid times from `at`
  // that are all taken or all free reaches (its last time; UINT64_MAX: no end).
  std::pair<bool, uint64_t> Stretch(uint64_t at) const {
    auto phase = phases_.find(at % interval_);
    if (phase == phases_.end()) return {false, UINT64_MAX};
    const auto& spans = phase->second;
    auto it = spans.upper_bound(at);
    if (it != spans.begin() && std::prev(it)->second >= at) return {true, std::prev(it)->second};
    return {false, it == spans.end() ? UINT64_MAX : it->first - interval_};
  }
  // Adds the grid times from..till, joined with the runs they meet or touch.
  void Add(uint64_t from, uint64_t till) {
    auto& spans = phases_[from % interval_];
    auto it = spans.upper_bound(from);
    if (it != spans.begin() && std::prev(it)->second + interval_ >= from) {
      --it;
      from = it->first;
      till = std::max(till, it->second);
      it = spans.erase(it);
    }
    while (it != spans.end() && it->first <= till + interval_) {
      till = std::max(till, it->second);
      it = spans.erase(it);
    }
    spans.emplace(from, till);
  }

 private:
  uint64_t interval_;
  std::map<uint64_t, std::map<uint64_t, uint64_t>> phases_;
};

// Runs of grids of another phase may interleave in time: the records of all
// runs in time order, each run cut where a record of another comes between.
std::vector<TrendRun> InTimeOrder(std::vector<TrendRun> runs, uint64_t interval) {
  auto firstOf = [interval](const TrendRun& r) { return r.fileStartMs + uint64_t{r.first} * interval; };
  auto lastOf = [interval](const TrendRun& r) { return r.fileStartMs + uint64_t{r.last} * interval; };
  std::stable_sort(runs.begin(), runs.end(),
                   [&](const TrendRun& a, const TrendRun& b) { return firstOf(a) < firstOf(b); });
  bool apart = true;
  for (size_t i = 1; i < runs.size() && apart; ++i) apart = firstOf(runs[i]) > lastOf(runs[i - 1]);
  if (apart) return runs;
  // Each run's next record, the earliest first.
  using Next = std::pair<uint64_t, size_t>;
  std::priority_queue<Next, std::vector<Next>, std::greater<Next>> next;
  std::vector<uint32_t> at(runs.size());
  for (size_t i = 0; i < runs.size(); ++i) {
    at[i] = runs[i].first;
    next.push({firstOf(runs[i]), i});
  }
  std::vector<TrendRun> out;
  while (!next.empty()) {
    const size_t i = next.top().second;
    next.pop();
    const TrendRun& run = runs[i];
    // Its records before the next record of any other run.
    uint32_t to = run.last;
    if (!next.empty()) {
      const uint64_t from = run.fileStartMs + uint64_t{at[i]} * interval, other = next.top().first;
      if (other > from)
        to = static_cast<uint32_t>(std::min<uint64_t>(run.last, at[i] + (other - from - 1) / interval));
      else
        to = at[i];
    }
    TrendRun piece = run;
    piece.first = static_cast<uint16_t>(at[i]);
    piece.last = static_cast<uint16_t>(to);
    if (piece.first != run.first || piece.last != run.last) {
      piece.wholeEntry = false;
      piece.startSeconds = static_cast<uint32_t>((run.fileStartMs + uint64_t{piece.first} * interval) / 1000);
      piece.endSeconds = static_cast<uint32_t>((run.fileStartMs + uint64_t{piece.last} * interval) / 1000);
    }
    out.push_back(piece);
    if (to < run.last) {
      at[i] = to + 1;
      next.push({run.fileStartMs + uint64_t{at[i]} * interval, i});
    }
  }
  return out;
}

}  // namespace

TrendTimeline OrderTrendIndex(const std::vector<TrendIndexEntry>& index, uint32_t intervalMs, const TrendSpan& span,
                              const TrendFileRecords& held) {
  TrendTimeline t;
  std::vector<const TrendIndexEntry*> entries;
  for (const TrendIndexEntry& en : index) {
    if (en.fileNumber == kStoreIndexEnd) break;
    if (en.rows == 0) continue;
    entries.push_back(&en);
    t.indexed += en.rows;
  }
  auto startOf = [](const TrendIndexEntry& en) { return Ms(en.startSeconds, en.startMs); };
  auto endOf = [](const TrendIndexEntry& en) { return Ms(en.endSeconds, en.endMs); };
  auto lastOf = [&](const TrendIndexEntry& en) { return startOf(en) + uint64_t{en.rows - 1u} * intervalMs; };
  if (intervalMs == 0) {
    for (const TrendIndexEntry* en : entries) {
      t.runs.push_back({en->fileNumber, 0, static_cast<uint16_t>(en->rows - 1), startOf(*en), en->startSeconds,
                        en->endSeconds, true});
      t.kept += en->rows;
      t.lastEndMs = std::max(t.lastEndMs, endOf(*en));
    }
    t.promised = t.kept;
  } else {
    const uint64_t interval = intervalMs;
    auto damage = [&](const TrendIndexEntry& en) -> uint32_t {
      const uint64_t s = startOf(en), e = endOf(en);
      if (en.rows > 1 && e <= s) return kShortfallTrendIndexDamaged;
      if (!span.Holds(s) || !span.Holds(e) || !span.Holds(lastOf(en))) return kShortfallTrendOutsideTheStore;
      return kShortfallNone;
    };
    // In the order the files were written: the step, and where a damaged
    // entry's file falls.
    std::vector<size_t> byFile(entries.size());
    for (size_t i = 0; i < byFile.size(); ++i) byFile[i] = i;
    std::stable_sort(byFile.begin(), byFile.end(),
                     [&](size_t a, size_t b) { return entries[a]->fileNumber < entries[b]->fileNumber; });
    std::vector<uint32_t> kind(entries.size(), kShortfallNone);
    for (size_t i = 0; i < entries.size(); ++i) kind[i] = damage(*entries[i]);
    // The entries whose rows share a time with another's: on one grid, spans
    // that meet share the later start's time.
    std::vector<bool> contested(entries.size(), false);
    {
      std::vector<size_t> byTime;
      for (size_t i : byFile)
        if (kind[i] == kShortfallNone) byTime.push_back(i);
      std::stable_sort(byTime.begin(), byTime.end(), [&](size_t a, size_t b) {
        const uint64_t pa = startOf(*entries[a]) % interval, pb = startOf(*entries[b]) % interval;
        return pa != pb ? pa < pb : startOf(*entries[a]) < startOf(*entries[b]);
      });
      size_t from = 0;  // the first entry of the group of meeting spans
      uint64_t reach = 0;
      for (size_t k = 0; k < byTime.size(); ++k) {
        const TrendIndexEntry& en = *entries[byTime[k]];
        const bool meets =
            k > 0 && startOf(en) % interval == startOf(*entries[byTime[k - 1]]) % interval && startOf(en) <= reach;
        if (!meets) {
          from = k;
          reach = lastOf(en);
          continue;
        }
        for (size_t j = from; j <= k; ++j) contested[byTime[j]] = true;
        from = k;  // the ones before are marked
        reach = std::max(reach, lastOf(en));
      }
    }
    // The records each entry holds whole: its rows, or where it shares a time,
    // what its file holds.
    std::vector<uint32_t> whole(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      whole[i] = entries[i]->rows;
      if (!contested[i]) continue;
      t.contestedFiles.push_back(entries[i]->fileNumber);
      if (held)
        if (const std::optional<uint32_t> n = held(entries[i]->fileNumber)) whole[i] = std::min<uint32_t>(*n, whole[i]);
    }
    std::sort(t.contestedFiles.begin(), t.contestedFiles.end());
    t.contestedFiles.erase(std::unique(t.contestedFiles.begin(), t.contestedFiles.end()), t.contestedFiles.end());

    std::vector<std::optional<uint64_t>> fallsAt(entries.size());
    std::optional<size_t> damagedStep;
    bool any = false;
    uint64_t latest = 0;
    for (size_t i : byFile) {
      const TrendIndexEntry& en = *entries[i];
      if (kind[i] != kShortfallNone) {
        if (any) fallsAt[i] = latest + interval;
        if (t.stepKind == kShortfallNone) {
          t.stepKind = kind[i];
          t.stepFile = en.fileNumber;
          t.stepAfterMs = any ? latest : 0;
          damagedStep = i;
        }
        continue;
      }
      if (any && startOf(en) <= latest && contested[i] && t.stepKind == kShortfallNone) {
        t.stepKind = kShortfallTrendTimeBack;
        t.stepFile = en.fileNumber;
        t.stepAtMs = startOf(en);
        t.stepAfterMs = latest;
      }
      latest = any ? std::max(latest, lastOf(en)) : lastOf(en);
      any = true;
    }
    // At a time two entries hold, the entry of more whole records keeps its
    // own; of two alike, the file written first. Only a whole record takes a
    // time.
    std::vector<size_t> byClaim;
    for (size_t i : byFile)
      if (kind[i] == kShortfallNone) byClaim.push_back(i);
    std::stable_sort(byClaim.begin(), byClaim.end(), [&](size_t a, size_t b) { return whole[a] > whole[b]; });
    CoveredTimes covered(interval);
    for (size_t i : byClaim) {
      const TrendIndexEntry& en = *entries[i];
      const uint64_t s = startOf(en);
      // The stretches of the entry's whole records whose times no entry
      // before it took.
      uint64_t r = 0;
      while (r < whole[i]) {
        const uint64_t from = s + r * interval;
        const auto [taken, reach] = covered.Stretch(from);
        const uint64_t to =
            reach == UINT64_MAX ? whole[i] - 1u : std::min<uint64_t>(whole[i] - 1u, r + (reach - from) / interval);
        if (!taken) {
          const bool wholeEntry = r == 0 && to + 1u == en.rows;
          const uint64_t till = s + to * interval;
          t.runs.push_back({en.fileNumber, static_cast<uint16_t>(r), static_cast<uint16_t>(to), s,
                            wholeEntry ? en.startSeconds : static_cast<uint32_t>(from / 1000),
                            wholeEntry ? en.endSeconds : static_cast<uint32_t>(till / 1000), wholeEntry});
          t.kept += to - r + 1;
        } else {
          t.leftOut.push_back({from, static_cast<uint32_t>(to - r + 1)});
        }
        r = to + 1;
      }
      if (whole[i] > 0) covered.Add(s, s + uint64_t{whole[i] - 1u} * interval);
      t.lastEndMs = std::max(t.lastEndMs, endOf(en));
    }
    // The rows an entry's file does not hold whole: lost where no kept record
    // holds their time.
    for (size_t i : byClaim) {
      const TrendIndexEntry& en = *entries[i];
      const uint64_t s = startOf(en);
      uint64_t r = whole[i];
      while (r < en.rows) {
        const uint64_t from = s + r * interval;
        const auto [taken, reach] = covered.Stretch(from);
        const uint64_t to =
            reach == UINT64_MAX ? en.rows - 1u : std::min<uint64_t>(en.rows - 1u, r + (reach - from) / interval);
        if (!taken) t.lost.push_back({from, static_cast<uint32_t>(to - r + 1)});
        r = to + 1;
      }
    }
    t.runs = InTimeOrder(std::move(t.runs), interval);
    for (const TrendRun& run : t.runs) {
      const uint64_t from = run.fileStartMs + uint64_t{run.first} * intervalMs;
      if (&run == &t.runs.front()) t.firstMs = from;
      t.lastMs = std::max(t.lastMs, run.fileStartMs + uint64_t{run.last} * intervalMs);
    }
    // A damaged entry before every file kept falls at the first record kept.
    for (size_t i : byFile)
      if (kind[i] != kShortfallNone) {
        const uint64_t at = fallsAt[i].value_or(t.firstMs);
        t.leftOut.push_back({at, entries[i]->rows});
        if (damagedStep == i) t.stepAtMs = at;
      }
    t.promised = t.kept;
    for (const TrendLeftOut& l : t.leftOut) t.promised += l.records;
    for (const TrendLeftOut& l : t.lost) t.promised += l.records;
    return t;
  }
  for (const TrendRun& run : t.runs) {
    const uint64_t from = run.fileStartMs + uint64_t{run.first} * intervalMs,
                   till = run.fileStartMs + uint64_t{run.last} * intervalMs;
    if (t.firstMs == 0 && t.lastMs == 0) t.firstMs = from;
    t.firstMs = std::min(t.firstMs, from);
    t.lastMs = std::max(t.lastMs, till);
  }
  return t;
}

TrendWindow SelectTrendWindow(const std::vector<TrendIndexEntry>& index, uint64_t startMs, uint32_t count,
                              uint32_t intervalMs) {
  return SelectTrendWindow(OrderTrendIndex(index, intervalMs), startMs, count, intervalMs);
}

TrendWindow SelectTrendWindow(const TrendTimeline& timeline, uint64_t startMs, uint32_t count, uint32_t intervalMs) {
  TrendWindow w;
  const uint64_t a = startMs / 1000;
  uint64_t collected = 0;
  bool take = false, started = false, begun = false, passed = false;
  for (const TrendRun& run : timeline.runs) {
    if (collected >= count) break;
    const uint64_t n = run.last - run.first + 1u, s = run.startSeconds, e = run.endSeconds;
    const uint64_t runStartMs = run.fileStartMs + uint64_t{run.first} * intervalMs;
    uint64_t first = 0, last = 0;
    if (s == e && run.wholeEntry) {
      take = true;
    } else if ((s <= a && a <= e) || (!begun && passed && a < s)) {
      // The run that holds the start, or the first after it (a start in a
      // gap of the recording, after a run before it). Whole milliseconds of
      // the interval, multiplied before dividing.
      begun = true;
      if (a < s) {
        first = 0;
        if (w.slices.empty()) w.afterStart = true;
      } else if (intervalMs > 0)
        first = (a - s) * 1000u / intervalMs;
      else
        first = e > s ? (n - 1) * (a - s) / (e - s) : 0;
      first = std::min(first, n - 1);
      if (n >= count + first) {
        last = first + count - 1;
        collected += count;
      } else {
        last = n - 1;
        collected += n - first;
        started = true;
      }
      take = true;
      if (w.slices.empty()) w.firstRecordMs = runStartMs + first * intervalMs;
    } else if (started) {
      first = 0;
      last = n - 1;
      collected += n;
      if (collected > count) {
        last = n - (collected - count) - 1;
        started = false;
      }
      take = true;
    }
    if (e < a) passed = true;
    if (take) {
      if (w.slices.empty() && s == e && run.wholeEntry) w.firstRecordMs = runStartMs;
      w.slices.push_back({run.fileNumber, static_cast<uint16_t>(run.first + first),
                          static_cast<uint16_t>(run.first + last), run.fileStartMs});
      if (!started) take = false;
    }
  }
  return w;
}

namespace {

uint64_t SetupStartMs(const SetupFacts& setup) { return Ms(setup.startSeconds, setup.startMs); }

// A store's trend index as the queries take it: its entries, whether it is
// whole to its end mark, the entries it lost, and its records in time order.
struct IndexRead {
  std::vector<TrendIndexEntry> entries;
  bool ended = false;
  uint32_t lost = 0;
  uint32_t intervalMs = 0;
  TrendTimeline timeline;
};
// The records a trend file holds whole, for entries that share a time: 0 for
// one that is gone or whose start reads no revision this library reads
// (zeros, erased, random bytes, cut before it; a newer instrument's revision
// fails the trend when it reads the file), else those before a cut or a
// blank tail. Without the parameter table (no record size) nothing is told.
TrendFileRecords WholeTrendRecords(const std::string& trend, const ParameterTable* table) {
  const uint32_t active = table ? CountActiveChannels(*table) : 0;
  if (active == 0) return {};
  return [trend, size = 8ull * active](uint16_t number) -> std::optional<uint32_t> {
    File f(std::fopen(JoinStorePath(trend, TrendFileName(number)).c_str(), "rb"));
    if (!f) return 0;
    uint32_t rev = 0;
    const bool read = TryReadU32(f.get(), &rev);
    if (TrendFileUnreadable(read, rev) || !IsKnownDataRevision(rev)) return 0;
    return static_cast<uint32_t>(
        std::min<uint64_t>(CountWholeRecords(f.get(), 4, size, 2).whole, kMaxTrendRowsPerFile));
  };
}

ResultCode ReadIndex(const std::string& trend, const SetupFacts& setup, const ParameterTable* table, IndexRead* out) {
  if (ResultCode rc = ReadTrendIndexFile(JoinStorePath(trend, "TRD.IDX"), &out->entries, &out->ended, &out->lost))
    return rc;
  uint64_t named = 0;
  for (const TrendIndexEntry& e : out->entries) named += e.rows;
  out->intervalMs = TrendIntervalMs(setup.IntervalCode());
  out->timeline =
      OrderTrendIndex(out->entries, out->intervalMs, StoreTrendSpan(setup, named), WholeTrendRecords(trend, table));
  return ZLV_NO_ERROR;
}

// Where the records a trend index names end: its latest record kept, or one
// interval before the setup's start when it keeps none.
uint64_t IndexEndMs(const IndexRead& index, const SetupFacts& setup) {
  if (!index.timeline.runs.empty()) return index.timeline.lastMs;
  const uint64_t start = SetupStartMs(setup), interval = index.intervalMs;
  return start > interval ? start - interval : 0;
}

// The records the trend files that a trend index does not name hold: those
// numbered before its last file that it passes over (an entry lost) and those
// after it, up to the first missing; each as many as its size holds.
struct UnnamedFiles {
  uint64_t records = 0;
  uint32_t first = kStoreIndexEnd;  // the first of them; kStoreIndexEnd: none
};
UnnamedFiles TrendFilesNotNamed(const std::string& trend, const std::vector<TrendIndexEntry>& index,
                                uint64_t recordSize) {
  std::set<uint32_t> named;
  for (const TrendIndexEntry& e : index) named.insert(e.fileNumber);
  const uint32_t last = named.empty() ? 0 : *named.rbegin();
  UnnamedFiles u;
  for (uint32_t number = 0; number < kStoreIndexEnd; ++number) {
    if (named.count(number)) continue;
    File f(std::fopen(JoinStorePath(trend, TrendFileName(number)).c_str(), "rb"));
    if (!f) {
      if (number > last) break;
      continue;
    }
    const WholeRecords held = CountWholeRecords(f.get(), 4, recordSize, 2);
    u.records += held.held + (held.cut ? 1 : 0);
    if (u.first == kStoreIndexEnd) u.first = number;
  }
  return u;
}

// The records a trend index that is not whole to its end mark (cut, a
// zero-filled tail, an entry erased) no longer names, as the store's own
// files tell them: the records of the trend files it does not name, or those
// the overview's whole pixels span beyond the indexed ones, whichever are
// more (a setup's stop time is the stop it was set up for, not what was
// measured). Those from fromMs on, taken to follow the index's latest record
// at the interval. None for an index that ended, or a store without an
// interval or a parameter table.
struct BeyondIndex {
  uint64_t records = 0;
  uint64_t unnamedRecords = 0;            // those of the trend files the index does not name, from any time
  uint32_t unnamedFile = kStoreIndexEnd;  // the first of those files
};
BeyondIndex RecordsBeyondIndex(const std::string& trend, const IndexRead& index, const SetupFacts& setup,
                               const ParameterTable* table, uint64_t fromMs = 0) {
  const uint64_t interval = index.intervalMs;
  const uint32_t active = table ? CountActiveChannels(*table) : 0;
  if (index.ended || interval == 0 || active == 0) return {};
  uint64_t indexed = 0;
  for (const TrendIndexEntry& e : index.entries) indexed += e.rows;
  const UnnamedFiles unnamed = TrendFilesNotNamed(trend, index.entries, 8ull * active);
  uint64_t beyond = unnamed.records;
  if (table->thirdPixel > 0) {
    File ovr(std::fopen(JoinStorePath(trend, "TRD.OVR").c_str(), "rb"));
    const uint64_t pixels = ovr ? CountWholeRecords(ovr.get(), 4, 8ull * active, 2).whole : 0;
    const uint64_t spanned = pixels * table->thirdPixel * 1000 / interval;
    if (spanned > indexed) beyond = std::max(beyond, spanned - indexed);
  }
  // The records after the latest one, one interval apart: those before fromMs are not asked.
  const uint64_t first = IndexEndMs(index, setup) + interval;
  const uint64_t skipped = fromMs > first ? (fromMs - first + interval - 1) / interval : 0;
  return {beyond > skipped ? beyond - skipped : 0, unnamed.records, unnamed.first};
}

// What the overview of a logger store holds of what its trend promises.
struct OverviewPixels {
  uint64_t whole = 0;     // the pixels of TRD.OVR before a cut or a zero-filled tail
  uint64_t promised = 0;  // at least the pixels the trend's span covers at the seconds of a pixel
  bool endsEarly = false;
};
OverviewPixels CountOverviewPixels(const std::string& trend, const DecodedSetup& block, const ParameterTable& table,
                                   uint64_t trendRecords, uint32_t intervalMs) {
  OverviewPixels p;
  const uint32_t active = CountActiveChannels(table);
  if (active == 0) return p;
  const std::string path = JoinStorePath(trend, "TRD.OVR");
  File ovr(std::fopen(path.c_str(), "rb"));
  WholeRecords held;
  if (ovr) held = CountWholeRecords(ovr.get(), 4, 8ull * active, 2);
  p.whole = held.whole;
  // A pixel spans the seconds MEAS.ADM gives it; the trend's records span
  // their count of intervals.
  if (intervalMs > 0 && table.thirdPixel > 0)
    p.promised = trendRecords * intervalMs / (uint64_t{table.thirdPixel} * 1000);
  bool lost = false;
  if (!ovr) {
    lost = block.bytes[DecodedSetup::kLoggerOverview] != 0;  // a missing one of a store that keeps it
  } else {
    struct stat st {};
    lost = held.cut || held.blankTail || (::fstat(fileno(ovr.get()), &st) == 0 && st.st_size < 4);
  }
  p.promised = std::max(p.promised, p.whole + (lost ? 1 : 0));
  p.endsEarly = p.whole < p.promised;
  return p;
}

// What a query that counts the whole records of an index answers: the
// warning with the step of an index that left records out (at times other
// records hold, of a damaged entry, lost from a file whose entry shares a
// time), the kept of the records the store's files held and those beyond
// its index (with the file of an erased entry beside the step); of one that
// lost an entry, its first unnamed file's; of one that lost its end mark, the
// records beyond it; else 0.
ResultCode NoteIndex(const IndexRead& index, const BeyondIndex& beyond, StoreShortfall* shortfall) {
  const TrendTimeline& t = index.timeline;
  const bool erased = index.lost > 0 && beyond.unnamedFile != kStoreIndexEnd;
  if (t.kept < t.promised && t.stepKind != kShortfallNone)
    return StoreShortfall::NoteStepAndErased(shortfall, t.stepKind, t.kept, t.promised + beyond.records, t.stepFile,
                                             t.stepAtMs, t.stepAfterMs,
                                             erased && beyond.records > 0 ? beyond.unnamedFile : kStoreIndexEnd);
  const uint64_t promised = t.promised + beyond.records;
  if (promised <= t.kept) return ZLV_NO_ERROR;
  if (erased && beyond.records > 0)
    return StoreShortfall::NoteStep(shortfall, kShortfallTrendIndexEntryErased, t.kept, promised, beyond.unnamedFile,
                                    t.lastMs + index.intervalMs, t.lastMs);
  return StoreShortfall::Note(shortfall, kShortfallTrendRecords, t.kept, promised);
}

// PlanTrendFetch over a store folder found already.
ResultCode PlanInFolder(const std::string& folder, uint64_t startMs, uint32_t count, const ParameterTable* table,
                        TrendFetchPlan* plan) {
  *plan = TrendFetchPlan{};
  SetupFacts setup;
  if (ResultCode rc = ReadSetup(folder, &setup, nullptr)) return rc;
  const std::string trend = JoinStorePath(folder, "TREND") + "/";
  IndexRead index;
  if (ResultCode rc = ReadIndex(trend, setup, table, &index)) return rc;
  plan->timeline = index.timeline;
  plan->window = SelectTrendWindow(plan->timeline, startMs, count, index.intervalMs);
  for (const TrendSlice& slice : plan->window.slices) plan->files.push_back(TrendFileName(slice.fileNumber));
  for (uint16_t number : plan->timeline.contestedFiles) plan->contestedFiles.push_back(TrendFileName(number));
  const BeyondIndex beyond = RecordsBeyondIndex(trend, index, setup, table, startMs);
  plan->beyondIndex = beyond.records;
  plan->lostEntries = index.lost;
  plan->unnamedRecords = beyond.unnamedRecords;
  plan->unnamedFile = beyond.unnamedFile;
  return ZLV_NO_ERROR;
}

}  // namespace

ResultCode PlanTrendFetch(const std::string& dataRoot, uint32_t storeId, uint64_t startMs, uint32_t count,
                          TrendFetchPlan* plan) {
  if (!plan) return ZLV_SD_CARD_ERROR;
  *plan = TrendFetchPlan{};
  std::string folder;
  if (ResultCode rc = StoreFolder(dataRoot, storeId, &folder)) return rc;
  return PlanInFolder(folder, startMs, count, nullptr, plan);
}

// ---------------------------------------------------------------------------
ResultCode QueryPixelInfo(const std::string& dataRoot, uint32_t storeId, TrendSession* session, ProgressSink* progress,
                          int32_t* overviewPixels, int32_t* trend_records, int32_t* thirdValue,
                          StoreShortfall* shortfall) {
  if (!session || !overviewPixels || !trend_records || !thirdValue) return ZLV_COMMUNICATION_ERROR;
  session->StartStore(storeId);  // a failure below leaves nothing for the overview and trend
  std::string folder;
  if (ResultCode rc = StoreFolder(dataRoot, storeId, &folder)) return rc;
  if (progress) progress->Reset();
  SetupFacts setup;
  auto block = std::make_unique<DecodedSetup>();
  if (ResultCode rc = ReadSetup(folder, &setup, block.get())) return rc;
  session->applicationMode = setup.applicationMode;
  const bool monitor = setup.applicationMode == kMonitorApplicationMode;
  if (ResultCode rc = ReadTable(folder, *block, monitor, session)) return rc;
  if (setup.applicationMode == kMonitorApplicationMode) {
    *overviewPixels = 0;
    *trend_records = static_cast<int32_t>(kMonitorTrendIntervals);
    *thirdValue = 0;
    return ZLV_NO_ERROR;
  }
  std::string trend = JoinStorePath(folder, "TREND") + "/";
  if (!IsFolder(trend)) return ZLV_SD_CARD_ERROR;
  // The records the index names at times of their own (one a time).
  IndexRead index;
  if (ResultCode rc = ReadIndex(trend, setup, &session->table, &index)) return rc;
  const uint64_t records = index.timeline.kept;
  const BeyondIndex beyond = RecordsBeyondIndex(trend, index, setup, &session->table);
  const OverviewPixels pixels =
      CountOverviewPixels(trend, *block, session->table, records + beyond.records, index.intervalMs);
  session->overviewPixels = static_cast<uint32_t>(std::min<uint64_t>(pixels.whole, 0x7FFFFFFF));
  *overviewPixels = static_cast<int32_t>(session->overviewPixels);
  *trend_records = static_cast<int32_t>(std::min<uint64_t>(records, 0x7FFFFFFF));
  *thirdValue = static_cast<int32_t>(session->table.thirdPixel);
  // The counts are those of what is whole; what the store promised is told.
  if (ResultCode rc = NoteIndex(index, beyond, shortfall)) return rc;
  if (pixels.endsEarly) return StoreShortfall::Note(shortfall, kShortfallOverviewPixels, pixels.whole, pixels.promised);
  return ZLV_NO_ERROR;
}

ResultCode WriteOverviewFile(std::FILE* out, const std::string& dataRoot, uint32_t storeId, TrendSession* session,
                             ProgressSink* progress, StoreShortfall* shortfall) {
  if (!out || !session) return ZLV_SD_CARD_ERROR;
  session->SelectStore(storeId);
  if (session->pixelInfoFailure) return static_cast<ResultCode>(session->pixelInfoFailure);
  std::string folder;
  if (ResultCode rc = StoreFolder(dataRoot, storeId, &folder)) return rc;
  if (progress) progress->Reset();
  SetupFacts setup;
  auto block = std::make_unique<DecodedSetup>();
  if (ResultCode rc = ReadSetup(folder, &setup, block.get())) return rc;
  // The path is the one the last pixel-information query chose.
  const bool monitor = session->applicationMode == kMonitorApplicationMode;
  if (ResultCode rc = ReadTable(folder, *block, monitor, session)) return rc;
  const ParameterTable& table = session->table;
  OverviewHeader h = HeaderFromSetup(setup, static_cast<uint16_t>(table.count));

  if (monitor) {
    const uint8_t* d = session->monitor->data();
    const uint32_t s = LoadLE<uint32_t>(d + 28), e = LoadLE<uint32_t>(d + 44);
    const uint16_t sm = LoadLE<uint16_t>(d + 32), em = LoadLE<uint16_t>(d + 48);
    h.startTime = h.firstPixelTime = static_cast<int64_t>(Ms(s, sm));
    h.stopTime = static_cast<int64_t>(Ms(e, em));
    if (ResultCode rc = WriteHeaderSection(out, h, table)) return rc;
    return WriteEmptySection(out);
  }

  std::string trend = JoinStorePath(folder, "TREND") + "/";
  if (!IsFolder(trend)) return ZLV_SD_CARD_ERROR;
  // The overview spans the records the trend can give, at times of their
  // own: an index that has lost its end mark gives the times of the entries
  // it still holds, one whose entries go back in time spans its records'
  // earliest to their latest, and a damaged entry's times are none of them.
  // An index that keeps no record leaves the setup's times.
  IndexRead index;
  if (ResultCode rc = ReadIndex(trend, setup, &table, &index)) return rc;
  const TrendTimeline& timeline = index.timeline;
  if (!timeline.runs.empty()) {
    h.firstPixelTime = static_cast<int64_t>(timeline.firstMs);
    h.stopTime = static_cast<int64_t>(std::max(timeline.lastEndMs, timeline.lastMs));
    h.startTime = h.firstPixelTime - TrendIntervalMs(h.intervalCode);
  }
  const uint32_t active = CountActiveChannels(table);
  const uint64_t records = timeline.kept;
  const BeyondIndex beyond = RecordsBeyondIndex(trend, index, setup, &table);
  const OverviewPixels held = CountOverviewPixels(trend, *block, table, records + beyond.records, index.intervalMs);
  // The pixels the last pixel information counted, as far as they are whole.
  const uint64_t pixels = std::min<uint64_t>(session->overviewPixels, held.whole);
  if (progress) progress->SetExpected(Bytes(pixels * 8 * active));
  if (ResultCode rc = WriteHeaderSection(out, h, table)) return rc;

  SectionSink sink(out);
  if (pixels > 0 && active > 0) {
    File ovr(std::fopen((JoinStorePath(trend, "TRD.OVR")).c_str(), "rb"));
    if (!ovr) return ZLV_SD_CARD_ERROR;
    uint32_t rev = 0;
    if (!TryReadU32(ovr.get(), &rev)) return ZLV_SD_CARD_ERROR;
    if (!IsKnownDataRevision(rev)) return UnknownRevisionResult(rev);
    std::setvbuf(ovr.get(), nullptr, _IOFBF, 1u << 16);
    std::vector<uint8_t> rec(8ull * active);
    const std::vector<uint16_t> tags = RecordTags(table);
    for (uint64_t p = 0; p < pixels; ++p) {
      if (std::fread(rec.data(), 1, rec.size(), ovr.get()) != rec.size()) return ZLV_SD_CARD_ERROR;
      if (!PutRecord(&sink, tags, rec.data())) return ZLV_FILE_ACCESS_ERROR;
      if (progress) progress->Add(static_cast<uint32_t>(rec.size()));
    }
  }
  if (!sink.Finish()) return ZLV_FILE_ACCESS_ERROR;
  if (ResultCode rc = NoteIndex(index, beyond, shortfall)) return rc;
  if (held.endsEarly) return StoreShortfall::Note(shortfall, kShortfallOverviewPixels, pixels, held.promised);
  return ZLV_NO_ERROR;
}

namespace {

ResultCode WriteMonitorTrend(SectionSink* sink, const TrendSession& s, ProgressSink* progress) {
  const MonitorDataSet* set = s.monitor.get();
  if (!set) return ZLV_SD_CARD_ERROR;  // no monitor record read: no values to give
  const ParameterScalingEntry* list = s.table.entries.data();
  const uint32_t len = static_cast<uint32_t>(s.table.count);
  if (progress) {
    // Values per interval: one per channel of each row, 60 for the 10-second series.
    uint64_t perInterval = 0;
    for (uint32_t t = 0; t < kMonitorSeriesTypes; ++t) {
      uint32_t rows = 0;
      GroupItems(t, &rows);
      for (uint32_t r = 0; r < rows; ++r)
        if (const uint8_t* rec = set->Record(t, r))
          for (unsigned c = 0; c < 4; ++c) perInterval += rec[4 + c] ? (t == 3 ? 60 : 1) : 0;
    }
    progress->SetExpected(Bytes(perInterval * kMonitorTrendIntervals * 8));
  }
  for (uint32_t k = 0; k < kMonitorTrendIntervals; ++k) {
    uint32_t entry = 0;
    for (uint32_t t = 0; t < kMonitorSeriesTypes; ++t) {
      uint32_t rows = 0;
      GroupItems(t, &rows);
      for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* rec = set->Record(t, r);
        if (!rec) continue;
        uint8_t mask = 0;
        for (unsigned c = 0; c < 4; ++c)
          if (rec[4 + c]) mask = static_cast<uint8_t>(mask | (1u << c));
        if (mask == 0) continue;  // no table entry for this row
        if (entry >= len) return ZLV_SD_CARD_ERROR;
        for (uint16_t c = 0; c < 4; ++c) {
          if (!(mask & (1u << c))) continue;
          const uint32_t subs = t == 3 ? 60 : 1;
          for (uint32_t j = 0; j < subs; ++j) {
            TrendValueSelector sel{t, static_cast<uint16_t>(r), c, t == 3 ? k * 60 + j : k};
            uint32_t items = 0;
            if (!WriteTrendValue(sink->Room(kValueRecordSize), &items, sel, set, list, len, entry, c))
              return ZLV_SD_CARD_ERROR;
            sink->Counted(items);
            if (progress) progress->Add(8);
          }
        }
        ++entry;
      }
    }
  }
  return ZLV_NO_ERROR;
}

}  // namespace

ResultCode WriteTrendFile(std::FILE* out, const std::string& dataRoot, uint32_t storeId, uint64_t startMs,
                          uint32_t count, TrendSession* session, ProgressSink* progress, StoreShortfall* shortfall) {
  if (!out || !session) return ZLV_SD_CARD_ERROR;
  session->SelectStore(storeId);
  if (session->pixelInfoFailure) return static_cast<ResultCode>(session->pixelInfoFailure);
  std::string folder;
  if (ResultCode rc = StoreFolder(dataRoot, storeId, &folder)) return rc;
  if (progress) progress->Reset();
  const bool monitor = session->applicationMode == kMonitorApplicationMode;
  // The values are the store's own: its setup must read, and its parameter
  // table is read here when no query of this store has read it.
  SetupFacts setup;
  auto block = std::make_unique<DecodedSetup>();
  if (ResultCode rc = ReadSetup(folder, &setup, block.get())) return rc;
  if (!session->tableRead)
    if (ResultCode rc = ReadTable(folder, *block, monitor, session)) return rc;
  const ParameterTable& table = session->table;
  const uint32_t active = CountActiveChannels(table);

  if (!monitor && !IsFolder(JoinStorePath(folder, "TREND") + "/")) return ZLV_SD_CARD_ERROR;
  {
    SectionSink head(out);
    uint32_t items = 0;
    if (!WriteTrendHeader(head.Room(kTrendHeaderSize), static_cast<int64_t>(startMs), count, &items))
      return ZLV_FILE_ACCESS_ERROR;
    head.Counted(items);
    if (!head.Finish()) return ZLV_FILE_ACCESS_ERROR;
  }
  SectionSink sink(out);
  if (monitor) {
    if (ResultCode rc = WriteMonitorTrend(&sink, *session, progress)) return rc;
    return sink.Finish() ? ZLV_NO_ERROR : ZLV_FILE_ACCESS_ERROR;
  }

  const std::string trend = JoinStorePath(folder, "TREND") + "/";
  const uint64_t toDo = uint64_t{count} * 8 * active;
  if (progress) progress->SetExpected(Bytes(toDo));
  TrendFetchPlan plan;
  if (ResultCode rc = PlanInFolder(folder, startMs, count, &table, &plan)) return rc;

  uint64_t done = 0, records = 0, inSlices = 0;
  for (const TrendSlice& slice : plan.window.slices)
    inSlices += std::min<uint32_t>(slice.last, kMaxTrendRowsPerFile - 1) + 1u - std::min(slice.first, slice.last);
  const uint64_t promised = std::min<uint64_t>(inSlices + plan.beyondIndex, count);
  const uint64_t interval = TrendIntervalMs(setup.IntervalCode());
  // The time the next record has when it follows the one before it; a record
  // of another time is preceded by its own.
  uint64_t next = plan.window.afterStart ? startMs : plan.window.firstRecordMs;
  std::vector<uint8_t> rec(8ull * active);
  const std::vector<uint16_t> tags = RecordTags(table);
  // The files of the last few slices stay open: records of entries that
  // interleave in time come from two files in turn.
  struct OpenFile {
    std::string name;
    File file;  // null: gone, or no revision a store writes
    uint64_t whole = 0;
    // Blank records before the whole ones end (erased or zeroed blocks):
    // no records of the store, left out and counted.
    std::vector<bool> blank;
    uint32_t newerRevision = 0;  // a revision of a newer instrument's
  };
  std::vector<OpenFile> open;
  auto fileOf = [&](const std::string& name) -> OpenFile& {
    for (OpenFile& o : open)
      if (o.name == name) return o;
    if (open.size() >= 4) open.erase(open.begin());
    OpenFile& o = open.emplace_back();
    o.name = name;
    // A trend file that is gone, or whose start reads no revision (zeros,
    // erased, random bytes, cut before it), holds no whole record: the others
    // are kept.
    File f(std::fopen(JoinStorePath(trend, name).c_str(), "rb"));
    if (!f) return o;
    uint32_t rev = 0;
    const bool read = TryReadU32(f.get(), &rev);
    if (TrendFileUnreadable(read, rev)) return o;
    if (!IsKnownDataRevision(rev)) {
      o.newerRevision = rev;
      return o;
    }
    // The records before a cut or a blank tail (zero-filled or erased); a
    // record ends in its last value's status word, which may be 0.
    o.whole = CountWholeRecords(f.get(), 4, rec.size(), 2).whole;
    o.blank = BlankTrendRecords(f.get(), 4, rec.size(), std::min<uint64_t>(o.whole, kMaxTrendRowsPerFile));
    std::setvbuf(f.get(), nullptr, _IOFBF, 1u << 16);
    o.file = std::move(f);
    return o;
  };
  for (size_t i = 0; i < plan.window.slices.size(); ++i) {
    const TrendSlice& slice = plan.window.slices[i];
    if (active == 0 || done >= toDo) break;
    OpenFile& o = fileOf(plan.files[i]);
    if (o.newerRevision) return UnknownRevisionResult(o.newerRevision);
    if (!o.file) continue;
    std::FILE* f = o.file.get();
    if (std::fseek(f, static_cast<long>(4 + uint64_t{slice.first} * rec.size()), SEEK_SET) != 0) continue;
    for (uint32_t r = slice.first; r < kMaxTrendRowsPerFile && r <= slice.last && r < o.whole && done < toDo; ++r) {
      if (std::fread(rec.data(), 1, rec.size(), f) != rec.size()) break;
      if (o.blank[r]) continue;
      if (interval > 0) {
        const uint64_t at = slice.startMs + uint64_t{r} * interval;
        if (at != next) {
          uint32_t items = 0;
          if (!WriteTrendTimeItem(sink.Room(kTrendTimeItemSize), static_cast<int64_t>(at), &items))
            return ZLV_FILE_ACCESS_ERROR;
          sink.Counted(items);
        }
        next = at + interval;
      }
      if (!PutRecord(&sink, tags, rec.data())) return ZLV_FILE_ACCESS_ERROR;
      done += rec.size();
      ++records;
      if (progress) progress->Add(static_cast<uint32_t>(rec.size()));
    }
  }
  if (!sink.Finish()) return ZLV_FILE_ACCESS_ERROR;
  if (active == 0) return ZLV_NO_ERROR;
  // Trend files that end before the records the index gives them, or an
  // index that has lost what its store's files still hold.
  const uint64_t lost = records < promised ? promised - records : 0;
  const uint64_t missing = inSlices > records ? inSlices - records : 0;
  // An index that lost an entry gives the records of the file it no longer
  // names no time: whatever the window, they are told, with the file.
  const bool erased = plan.lostEntries > 0 && plan.unnamedFile != kStoreIndexEnd && plan.unnamedRecords > 0;
  const uint64_t besides = erased ? missing + plan.unnamedRecords : lost;
  // A window over the step of an index that goes back or has a damaged
  // entry: the records it left out or lost there are told, with the step,
  // and so are the others the store lost.
  const TrendTimeline& timeline = plan.timeline;
  if (timeline.stepKind != kShortfallNone) {
    // The window up to the record after its last (a damaged entry's records,
    // of no time, are counted where its start falls).
    const uint64_t windowEnd = std::max(startMs + uint64_t{count} * interval, next);
    auto inWindow = [&](uint64_t at) { return at >= startMs && at <= windowEnd; };
    uint64_t leftOut = 0;
    for (const std::vector<TrendLeftOut>* list : {&timeline.leftOut, &timeline.lost})
      for (const TrendLeftOut& l : *list)
        if (inWindow(l.atMs)) leftOut += l.records;
    if (leftOut > 0)
      return StoreShortfall::NoteStepAndErased(shortfall, timeline.stepKind, records, records + besides + leftOut,
                                               timeline.stepFile, timeline.stepAtMs, timeline.stepAfterMs,
                                               erased ? plan.unnamedFile : kStoreIndexEnd);
  }
  if (erased)
    return StoreShortfall::NoteStep(shortfall, kShortfallTrendIndexEntryErased, records, records + besides,
                                    plan.unnamedFile, timeline.lastMs + interval, timeline.lastMs);
  if (lost > 0) return StoreShortfall::Note(shortfall, kShortfallTrendRecords, records, promised);
  return ZLV_NO_ERROR;
}

}  // namespace zelvo
