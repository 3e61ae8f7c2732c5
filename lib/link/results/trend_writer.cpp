#include "lib/link/results/trend_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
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

// One stored value (w0..w3) as a value record: status w3, then w0, w1, w2.
bool PutValue(SectionSink* sink, int32_t id, uint16_t channel, const uint8_t* words) {
  uint32_t items = 0;
  if (!WriteValueItem(sink->Room(kValueRecordSize), &items, id, channel, LoadLE<uint16_t>(words + 6),
                      LoadLE<uint16_t>(words), LoadLE<uint16_t>(words + 2), LoadLE<uint16_t>(words + 4)))
    return false;
  sink->Counted(items);
  return true;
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

uint32_t Bytes(uint64_t n) { return static_cast<uint32_t>(std::min<uint64_t>(n, 0xFFFFFFFFu)); }

ResultCode ReadSetup(const std::string& folder, SetupFacts* setup, DecodedSetup* block) {
  return ReadSetupFacts(JoinStorePath(folder, "SETUP.BIN"), setup, block);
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
TrendWindow SelectTrendWindow(const std::vector<TrendIndexEntry>& index, uint64_t startMs, uint32_t count,
                              uint32_t intervalMs) {
  TrendWindow w;
  const uint64_t a = startMs / 1000;
  uint64_t collected = 0;
  bool take = false, started = false;
  for (const TrendIndexEntry& en : index) {
    if (en.fileNumber == kStoreIndexEnd || collected >= count) break;
    const uint64_t n = en.rows, s = en.startSeconds, e = en.endSeconds;
    if (n == 0) continue;
    uint64_t first = 0, last = 0;
    if (s == e) {
      take = true;
    } else if (s <= a && a <= e) {
      // Whole milliseconds of the interval, multiplied before dividing.
      if (intervalMs > 0)
        first = (a - s) * 1000u / intervalMs;
      else
        first = (n - 1) * (a - s) / (e - s);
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
      if (w.slices.empty()) w.firstRecordMs = Ms(en.startSeconds, en.startMs) + first * intervalMs;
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
    if (take) {
      if (w.slices.empty() && s == e) w.firstRecordMs = Ms(en.startSeconds, en.startMs);
      w.slices.push_back({en.fileNumber, static_cast<uint16_t>(first), static_cast<uint16_t>(last)});
      if (!started) take = false;
    }
  }
  return w;
}

namespace {

// PlanTrendFetch over a store folder found already.
ResultCode PlanInFolder(const std::string& folder, uint64_t startMs, uint32_t count, TrendFetchPlan* plan) {
  *plan = TrendFetchPlan{};
  SetupFacts setup;
  if (ResultCode rc = ReadSetup(folder, &setup, nullptr)) return rc;
  const std::string trend = JoinStorePath(folder, "TREND") + "/";
  std::vector<TrendIndexEntry> index;
  bool ended = false;
  if (ResultCode rc = ReadTrendIndexFile(JoinStorePath(trend, "TRD.IDX"), &index, &ended)) return rc;
  plan->window = SelectTrendWindow(index, startMs, count, TrendIntervalMs(setup.IntervalCode()));
  for (const TrendSlice& slice : plan->window.slices) plan->files.push_back(TrendFileName(slice.fileNumber));
  return ZLV_NO_ERROR;
}

}  // namespace

ResultCode PlanTrendFetch(const std::string& dataRoot, uint32_t storeId, uint64_t startMs, uint32_t count,
                          TrendFetchPlan* plan) {
  if (!plan) return ZLV_SD_CARD_ERROR;
  *plan = TrendFetchPlan{};
  std::string folder;
  if (ResultCode rc = StoreFolder(dataRoot, storeId, &folder)) return rc;
  return PlanInFolder(folder, startMs, count, plan);
}

// ---------------------------------------------------------------------------
ResultCode QueryPixelInfo(const std::string& dataRoot, uint32_t storeId, TrendSession* session, ProgressSink* progress,
                          int32_t* overviewPixels, int32_t* trend_records, int32_t* thirdValue) {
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
  uint32_t active = CountActiveChannels(session->table);
  uint64_t pixels = 0;
  struct stat st {};
  if (active > 0 && ::stat(JoinStorePath(trend, "TRD.OVR").c_str(), &st) == 0 && st.st_size > 4)
    pixels = (static_cast<uint64_t>(st.st_size) - 4) / (8ull * active);
  std::vector<TrendIndexEntry> index;
  bool ended = false;
  if (ResultCode rc = ReadTrendIndexFile(JoinStorePath(trend, "TRD.IDX"), &index, &ended)) return rc;
  uint64_t records = 0;
  for (const TrendIndexEntry& e : index) records += e.rows;
  session->overviewPixels = static_cast<uint32_t>(std::min<uint64_t>(pixels, 0x7FFFFFFF));
  *overviewPixels = static_cast<int32_t>(session->overviewPixels);
  *trend_records = static_cast<int32_t>(std::min<uint64_t>(records, 0x7FFFFFFF));
  *thirdValue = static_cast<int32_t>(session->table.thirdPixel);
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
  std::vector<TrendIndexEntry> index;
  bool ended = false;
  if (ResultCode rc = ReadTrendIndexFile(JoinStorePath(trend, "TRD.IDX"), &index, &ended)) return rc;
  if (!ended) return ZLV_NO_DATA_AVAILABLE;
  if (!index.empty()) {
    h.firstPixelTime = static_cast<int64_t>(Ms(index.front().startSeconds, index.front().startMs));
    h.stopTime = static_cast<int64_t>(Ms(index.back().endSeconds, index.back().endMs));
    h.startTime = h.firstPixelTime - TrendIntervalMs(h.intervalCode);
  }
  const uint32_t active = CountActiveChannels(table);
  const uint64_t pixels = session->overviewPixels;
  // A TRD.OVR cut inside its revision or inside a pixel has lost pixels, and
  // so has a missing one of a store whose setup keeps its overview.
  bool overviewCut = false;
  if (active > 0) {
    struct stat st {};
    if (::stat(JoinStorePath(trend, "TRD.OVR").c_str(), &st) != 0)
      overviewCut = block->bytes[DecodedSetup::kLoggerOverview] != 0;
    else
      overviewCut = st.st_size < 4 || (static_cast<uint64_t>(st.st_size) - 4) % (8ull * active) != 0;
  }
  if (progress) progress->SetExpected(Bytes(pixels * 8 * active));
  if (ResultCode rc = WriteHeaderSection(out, h, table)) return rc;

  SectionSink sink(out);
  uint64_t written = 0;  // whole pixels
  if (pixels > 0 && active > 0) {
    File ovr(std::fopen((JoinStorePath(trend, "TRD.OVR")).c_str(), "rb"));
    if (!ovr) return ZLV_SD_CARD_ERROR;
    uint32_t rev = 0;
    if (!TryReadU32(ovr.get(), &rev)) return ZLV_SD_CARD_ERROR;
    if (!IsKnownDataRevision(rev)) return ZLV_INCOMPATIBLE_DLL_FORMAT;
    std::setvbuf(ovr.get(), nullptr, _IOFBF, 1u << 16);
    std::vector<uint8_t> rec(8ull * active);
    const std::vector<uint16_t> tags = RecordTags(table);
    for (uint64_t p = 0; p < pixels; ++p) {
      size_t got = std::fread(rec.data(), 1, rec.size(), ovr.get());
      if (got < rec.size()) {
        // The last pixel is written as far as whole values go.
        size_t values = got / 8, at = 0;
        for (const ParameterScalingEntry& e : Entries(table))
          for (uint16_t c = 0; c < 4 && values > 0; ++c)
            if (e.mask & (1u << c)) {
              if (!PutValue(&sink, static_cast<int32_t>(e.code), c, rec.data() + at)) return ZLV_FILE_ACCESS_ERROR;
              at += 8;
              --values;
            }
        if (progress) progress->Add(static_cast<uint32_t>(at));
        break;
      }
      if (!PutRecord(&sink, tags, rec.data())) return ZLV_FILE_ACCESS_ERROR;
      if (progress) progress->Add(static_cast<uint32_t>(rec.size()));
      ++written;
    }
  }
  if (!sink.Finish()) return ZLV_FILE_ACCESS_ERROR;
  // The pixels promised are those the pixel information counted: a file cut
  // inside a pixel has lost what lay behind its whole ones, but not a count.
  if (overviewCut || written < pixels)
    return StoreShortfall::Note(shortfall, kShortfallOverviewPixels, written, pixels);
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
  if (ResultCode rc = PlanInFolder(folder, startMs, count, &plan)) return rc;

  uint64_t done = 0, records = 0, promised = 0;
  for (const TrendSlice& slice : plan.window.slices)
    promised += std::min<uint32_t>(slice.last, kMaxTrendRowsPerFile - 1) + 1u - std::min(slice.first, slice.last);
  promised = std::min<uint64_t>(promised, count);
  std::vector<uint8_t> rec(8ull * active);
  const std::vector<uint16_t> tags = RecordTags(table);
  for (size_t i = 0; i < plan.window.slices.size(); ++i) {
    const TrendSlice& slice = plan.window.slices[i];
    if (active == 0 || done >= toDo) break;
    File f(std::fopen(JoinStorePath(trend, plan.files[i]).c_str(), "rb"));
    if (!f) return ZLV_SD_CARD_ERROR;
    uint32_t rev = 0;
    if (!TryReadU32(f.get(), &rev)) return ZLV_SD_CARD_ERROR;
    if (!IsKnownDataRevision(rev)) return ZLV_INCOMPATIBLE_DLL_FORMAT;
    std::setvbuf(f.get(), nullptr, _IOFBF, 1u << 16);
    for (uint32_t r = 0; r < kMaxTrendRowsPerFile && r <= slice.last && done < toDo; ++r) {
      if (std::fread(rec.data(), 1, rec.size(), f.get()) != rec.size()) break;
      if (r < slice.first) continue;
      if (!PutRecord(&sink, tags, rec.data())) return ZLV_FILE_ACCESS_ERROR;
      done += rec.size();
      ++records;
      if (progress) progress->Add(static_cast<uint32_t>(rec.size()));
    }
  }
  if (!sink.Finish()) return ZLV_FILE_ACCESS_ERROR;
  // A trend file that ends before the records the index gives it.
  if (active > 0 && records < promised)
    return StoreShortfall::Note(shortfall, kShortfallTrendRecords, records, promised);
  return ZLV_NO_ERROR;
}

}  // namespace zelvo
