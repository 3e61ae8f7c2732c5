// The memory estimate of a download: what the chosen window and options will
// take, against the memory the process may still use and, when the records
// go to the database library, the scratch budget of its disk-backed records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/download/download_session.h"

namespace ks::download {

inline constexpr uint64_t kScratchBudget = 17179869184ull;  // 16 GiB for every database-backed view together
inline constexpr uint64_t kBytesPerRecordFamily = 3145880;
inline constexpr uint64_t kDiskReserve = 134217728;   // 128 MiB
inline constexpr uint64_t kMemoryReserve = 67108864;  // 64 MiB
inline constexpr uint64_t kScreenBytes = 77902;
inline constexpr uint64_t kEventEntryBytes = 40;
inline constexpr uint64_t kEventWithWaveformBytes = 364928;
inline constexpr uint64_t kMonitorBytesPerInterval = 32 * 59;

// The memory the system can still give: MemAvailable of a meminfo file
// (/proc/meminfo), in bytes; 0 when it cannot be read.
uint64_t AvailableVirtualMemory(const std::string& meminfoPath = "/proc/meminfo");

// The scratch budget, capped by the free space of the folder's disk (the
// database's disk folder); the whole budget when the folder cannot be asked.
uint64_t ScratchBudget(const std::string& diskFolder);
// What is left of budget with usedByViews bytes held by the open views; 0
// without the database library, and never below 0.
uint64_t ScratchSpaceLeft(bool diskDatabase, uint64_t budget, uint64_t usedByViews);

// The bytes of the listed events that start in the window (both ends
// included): kind 0 the events without details, 1 those with, 2 all.
uint64_t EventBytes(const std::vector<EventTime>& events, DateTime windowStart, DateTime windowEnd, int kind);
// By the two event boxes: both EventBytes(2), one EventBytes(0 / 1), none 0.
uint64_t EventBytesForOptions(const std::vector<EventTime>& events, DateTime windowStart, DateTime windowEnd,
                              bool events_, bool detailed);

// The window's trend records, the setup and, in monitor mode, the monitor
// blocks and the limits. A window of fewer than 0 intervals counts 0.
uint64_t TrendBytes(int32_t firstRecordIndex, int32_t lastRecordIndex, uint32_t trendRecordBytes, bool monitor);

struct MemoryInputs {
  bool diskDatabase = false;
  uint64_t available = 0;    // AvailableVirtualMemory
  uint64_t scratchLeft = 0;  // ScratchSpaceLeft
  uint64_t eventBytes = 0;   // EventBytesForOptions
  uint64_t trendBytes = 0;   // TrendBytes
  uint64_t screens = 0;      // screens fetched (all screens checked), else 0
  uint64_t recordFamilies = 0;
};

struct MemoryEstimate {
  uint64_t process = 0;  // what the process needs
  uint64_t disk = 0;     // what the database's scratch needs (database only)
  bool processFits = true, scratchFits = true;
  // The bars in whole MiB; an error bar stands at its maximum.
  uint64_t virtualMax = 0, virtualPosition = 0;
  uint64_t scratchMax = 0, scratchPosition = 0;
  bool Fits() const { return processFits && scratchFits; }
};

MemoryEstimate EstimateMemory(const MemoryInputs& in);

}  // namespace ks::download
