// The stored form of the two monitor-report blocks, one form shared by the
// measurement file and the report result files of the instrument library.
#pragma once

#include <cstdint>
#include <string>

#include "app/model/monitor_report.h"
#include "app/platform/le_io.h"

namespace ks {

class Configuration;

// The largest parameter code and phase a result line's tag word can carry.
constexpr uint32_t kMonitorMaxParameter = 1743;
constexpr uint32_t kMonitorMaxPhase = 31;

// Tag words of the stored form.
constexpr uint16_t kMonitorItemTag = 281 << 5;        // 0x2320
constexpr uint16_t kMonitorEndTag = 288 << 5;         // 0x2400
constexpr uint16_t kMonitorResultFileTag = 277 << 5;  // first tag of a result file
constexpr int32_t kMonitorFullEventKSVer = 4203;      // from this build on events carry 40 bytes
constexpr int kMonitorResultFileVersion = -1;

// Writers: the stored form with its event list (40-byte events), counts and
// CRCs written as 0. The block is assembled in memory and handed to the sink
// in one write. False when the block is missing or the write fails.
bool WriteMonitor50160(const MONITOR_50160_REPORT* block, io::ByteSink* out, const Configuration& config);
bool WriteMonitor32145(const MONITOR_32145_REPORT* block, io::ByteSink* out, const Configuration& config);
// The same without a Configuration (which the writers do not use).
bool WriteMonitor50160(const MONITOR_50160_REPORT* block, io::ByteSink* out);
bool WriteMonitor32145(const MONITOR_32145_REPORT* block, io::ByteSink* out);

// Readers. withEvents: the stored block begins with its event list (the
// measurement file); false for a result file of the instrument library. ksVer
// chooses the event record size (32 bytes below 4203). fileVersion is the
// measurement file's version number, or -1 for a result file, for which the
// EN 50160 block carries its fourth 80-character text. They never throw: a
// short block leaves what was not read unchanged. False only without a source.
bool ReadMonitor50160(io::ByteSource* in, MONITOR_50160_REPORT* block, bool withEvents, int32_t ksVer, int fileVersion);
bool ReadMonitor32145(io::ByteSource* in, MONITOR_32145_REPORT* block, bool withEvents, int32_t ksVer);
bool ReadMonitor50160(io::ByteSource* in, MONITOR_50160_REPORT* block, bool withEvents, const Configuration& config,
                      int fileVersion);
bool ReadMonitor32145(io::ByteSource* in, MONITOR_32145_REPORT* block, bool withEvents, const Configuration& config);

// How a stored block was read: whole, cut short, or with a tag word where the
// writer puts none.
enum class MonitorBlockRead { Whole, Short, Damaged };

// Checked readers of the blocks a measurement file stores (with their event
// lists): every byte of the block must be there and each tag word where the
// writer puts it. What was read before a failure stays in the block.
MonitorBlockRead ReadStoredMonitor50160(io::ByteSource& in, MONITOR_50160_REPORT& block, int32_t ksVer,
                                        int fileVersion);
MonitorBlockRead ReadStoredMonitor32145(io::ByteSource& in, MONITOR_32145_REPORT& block, int32_t ksVer);

// What a measurement file holds after its records, read to its end: in
// application mode 1 the EN 50160 block (version 30 on) and the GOST 32145
// block (version 52 on) into en and gost; in other modes and older versions
// nothing or one GOST 32145 block, which is checked and dropped. A block cut
// short throws io::ReadError Short; a block that is not one, or bytes left
// over, io::ReadError Corrupt.
void ReadStoredReportBlocks(io::ByteSource& in, const Configuration& config, int fileVersion, MONITOR_50160_REPORT& en,
                            MONITOR_32145_REPORT& gost);

// Result files of the instrument library: opened, read without events, closed.
// False when the file cannot be opened.
bool ReadMonitor50160ResultFile(const std::string& path, MONITOR_50160_REPORT* block);
bool ReadMonitor32145ResultFile(const std::string& path, MONITOR_32145_REPORT* block);

}  // namespace ks
