#include "app/download/memory_estimate.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "app/download/download_window.h"
#include "app/model/util_time.h"

namespace ks::download {

uint64_t AvailableVirtualMemory(const std::string& meminfoPath) {
  std::ifstream in(meminfoPath);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("MemAvailable:", 0) != 0) continue;
    std::istringstream fields(line.substr(13));
    uint64_t kib = 0;
    if (!(fields >> kib)) return 0;
    return kib * 1024;
  }
  return 0;
}

uint64_t ScratchBudget(const std::string& diskFolder) {
  struct statvfs fs {};
  if (diskFolder.empty() || statvfs(diskFolder.c_str(), &fs) != 0) return kScratchBudget;
  const uint64_t free = static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_frsize);
  return std::min(kScratchBudget, free);
}

uint64_t ScratchSpaceLeft(bool diskDatabase, uint64_t budget, uint64_t usedByViews) {
  if (!diskDatabase) return 0;
  return usedByViews >= budget ? 0 : budget - usedByViews;
}

uint64_t EventBytes(const std::vector<EventTime>& events, DateTime windowStart, DateTime windowEnd, int kind) {
  uint64_t bytes = 0;
  for (const EventTime& e : events) {
    const DateTime start = InstrumentTimeToDateTime(e.StartMs);
    if (start < windowStart || start > windowEnd) continue;
    if (kind != 2 && (e.Detail & 1) != kind) continue;
    bytes += kEventWithWaveformBytes + kEventEntryBytes;
    switch (e.EventType) {
      case 4:
      case 6: bytes += 48; break;  // dip, swell
      case 5:
      case 7: bytes += 32; break;      // interruption, rapid voltage change
      case 13: bytes += 41056; break;  // transient
      default: break;
    }
  }
  return bytes;
}

uint64_t EventBytesForOptions(const std::vector<EventTime>& events, DateTime windowStart, DateTime windowEnd,
                              bool normal, bool detailed) {
  if (normal && detailed) return EventBytes(events, windowStart, windowEnd, 2);
  if (normal) return EventBytes(events, windowStart, windowEnd, 0);
  if (detailed) return EventBytes(events, windowStart, windowEnd, 1);
  return 0;
}

uint64_t TrendBytes(int32_t firstRecordIndex, int32_t lastRecordIndex, uint32_t trendRecordBytes, bool monitor) {
  const int64_t span = static_cast<int64_t>(lastRecordIndex) - firstRecordIndex;
  const uint64_t n = span > 0 ? static_cast<uint64_t>(span) : 0;
  uint64_t bytes = n * trendRecordBytes + 6000;
  if (monitor) bytes += n * kMonitorBytesPerInterval + 532;
  return bytes;
}

MemoryEstimate EstimateMemory(const MemoryInputs& in) {
  constexpr uint64_t kMiB = 1u << 20;
  MemoryEstimate m;
  m.process = in.eventBytes + in.screens * kScreenBytes;
  if (in.diskDatabase) {
    m.scratchMax = in.scratchLeft / kMiB;
    m.disk = in.trendBytes + in.eventBytes + kDiskReserve;
    m.process += in.recordFamilies * kBytesPerRecordFamily + kDiskReserve;
    m.scratchFits = m.disk < in.scratchLeft;
    m.scratchPosition = m.scratchFits ? m.disk / kMiB : m.scratchMax;
  } else {
    m.process += in.trendBytes + kMemoryReserve;
  }
  m.virtualMax = in.available / kMiB;
  m.processFits = m.process < in.available;
  m.virtualPosition = m.processFits ? m.process / kMiB : m.virtualMax;
  return m;
}

}  // namespace ks::download
