// Narrow readers of the data-store files that the store lists, the overview
// and the trend need: the fields of "SETUP.BIN" they use, the parameter table
// and third pixel value of "MEAS.ADM", the monitor start and stop, the store
// index files and "TRD.IDX". Every path is an absolute local path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lib/link/result_code.h"
#include "lib/link/store_blocks.h"

namespace zelvo {

// Ids kept of a store index file (positions 0..9999).
inline constexpr size_t kStoreIndexTableSize = 10000;
// Rows of the trend-file index kept in memory.
inline constexpr size_t kTrendIndexTableSize = 10000;
// Parameter rows of a setup.
inline constexpr uint32_t kSetupParameterRows = 150;

// The fields of a store's setup that these queries use (decoded-setup offsets).
struct SetupFacts {
  uint32_t revision = 0;
  uint32_t kind = 0;
  uint32_t configuration = 0;     // 76
  uint32_t fdin = 0;              // 88
  int32_t application_mode = 0;   // 184
  uint16_t parameter_rows = 0;    // 196
  int32_t inrush_duration = 0;    // 384
  uint32_t logger_duration = 0;   // 468
  uint32_t logger_interval = 0;   // 472
  uint32_t start_seconds = 0, start_ms = 0;  // 476, 480
  uint32_t stop_seconds = 0, stop_ms = 0;    // 1708, 1712
  uint8_t cols_used[kSetupParameterRows] = {};  // 5684

  // The trend-interval code the overview names: the inrush duration choice
  // in inrush mode, the logger interval otherwise.
  uint32_t IntervalCode() const;
};

// Decodes SETUP.BIN at path. 2 when it cannot be opened or its revision
// read, 8 when nothing follows the revision, 21 for an unknown revision.
// A body shorter than its revision needs reads as zeros where it ends.
ResultCode ReadSetupFacts(const std::string& path, SetupFacts* out);

// The head of SETUP.BIN as the store list tests it.
struct SetupHead {
  uint32_t revision = 0;
  uint32_t kind = 0;
  char title[kStoreNameSize] = {};
  TimeStamp start;
};
// ZLV_NO_ERROR, ZLV_INCOMPATIBLE_DLL_FORMAT for an unknown revision,
// ZLV_SD_CARD_ERROR when the file or its head cannot be read.
ResultCode ReadSetupHead(const std::string& path, SetupHead* out);

// Monitor start and stop of MEAS.ADM (revisions 1, 2, 11..16).
// 2 when unreadable, 1 for an unknown revision.
ResultCode ReadMonitorTimes(const std::string& path, TimeStamp* start, TimeStamp* stop);

// The parameter table of a store and the third pixel value.
struct ParameterTable {
  std::vector<ParameterScalingEntry> entries;  // at most kSetupParameterRows
  uint32_t third_value = 0;
  uint32_t ActiveChannels() const;
};
// Reads MEAS.ADM at path with the setup's rows and channel masks.
ResultCode ReadParameterTable(const std::string& path, const SetupFacts& setup, ParameterTable* out);

// The monitor data set of MEAS.ADM (revisions 15 and 16) and its table.
ResultCode ReadMonitorTable(const std::string& path, MonitorDataSet* set, ParameterTable* out);

// USED.IDX / UNUSED.IDX: ids in file order, 65535 dropped, at most
// kStoreIndexTableSize ids (the rest of a longer file is not read).
ResultCode ReadStoreIndexFile(const std::string& path, std::vector<uint32_t>* ids);

// TRD.IDX: entries up to the end mark, the end of the file, a short entry or
// kTrendIndexTableSize entries. *ended tells whether the end mark was read
// (a full table counts as ended). 2 when unreadable, 1 for an unknown revision.
ResultCode ReadTrendIndexFile(const std::string& path, std::vector<TrendIndexEntry>* entries, bool* ended);

// "DAT%05u", "TRD%05u.DAT".
std::string DataStoreFolderName(uint32_t id);
std::string TrendFileName(uint32_t number);
std::string JoinStorePath(const std::string& folder, const std::string& name);

}  // namespace zelvo
