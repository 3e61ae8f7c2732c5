// The instrument's own EN 50160 and GOST 32145 monitor reports of one
// measurement: the two blocks a measurement keeps and their event entries.
// Their stored form (the measurement file and the report result files of the
// instrument library) is read and written by app/file/monitor_report_io.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace ks {

// Event types of the monitor reports (bits 1-5 of the instrument's event word).
enum MonitorEventType : uint32_t {
  MET_RMS = 0,
  MET_HX = 1,
  MET_THD = 2,
  MET_PLT = 3,
  MET_DIP = 4,
  MET_INT = 5,
  MET_SWL = 6,
  MET_CHG = 7,
  MET_HZ = 8,
  MET_UNB = 9,
  MET_SIG1 = 10,
  MET_SIG2 = 11,
  MET_FULL = 12,
  MET_TRA = 13,
  MET_I_SWL = 14,
  MET_PST = 15,
  MET_UNB_VZERO = 16,
  MET_MAX = 17,
};
// "RMS", "HX", ... "MAX"; an empty text for a value above 17.
const char* MonitorEventTypeName(uint32_t type);

struct MONITOR_EVENT {
  double Start = 0.0;     // date-time
  double Duration = 0.0;  // date-time span
  float Level = 0.0f;
  uint32_t MainType = 0;
  uint32_t SubType = 0;
  uint32_t Phase = 0;
  uint32_t Crossing = 0;
  uint32_t Harmonic = 0;
};
static_assert(sizeof(MONITOR_EVENT) == 40);

// The event list of a block. The download hands the same events to both blocks,
// so the entries are shared.
using MonitorEventList = std::vector<std::shared_ptr<MONITOR_EVENT>>;

constexpr size_t kMonitorTextWidth = 40;
constexpr size_t kMonitorResultLines = 1000;

template <size_t NTexts>
struct MonitorResult {
  uint32_t Parameter = 0;  // 0 = empty line
  uint32_t Phase = 0;
  char Texts[NTexts][kMonitorTextWidth] = {};
};

struct MonitorDeviceTexts {
  char DeviceType[32] = {};
  char DeviceSwVersion[32] = {};
  char DeviceSwDate[32] = {};
  char DeviceSwSubVersion[32] = {};
  char DeviceSerial[32] = {};
  char DeviceOwner[80] = {};
  char DeviceSite[80] = {};
  char DeviceAddress[80] = {};
  char DeviceCreationDate[80] = {};
};

struct MONITOR_50160_REPORT : MonitorDeviceTexts {
  uint32_t Frequency = 0;  // 0 "50Hz", 1 "60Hz", 2 "400Hz"
  float UDin = 0.0f;
  char Limits[20] = {};
  char LimitTexts[21][kMonitorTextWidth] = {};
  uint32_t MonitorMode = 0;
  uint32_t MonitorNrOfHarmonicForThd = 0;
  MonitorResult<4> Results[kMonitorResultLines] = {};
  MonitorEventList Events;
};

struct MONITOR_32145_REPORT : MonitorDeviceTexts {
  char SpecTexts[12][kMonitorTextWidth] = {};
  uint32_t Frequency = 0;
  float UDin = 0.0f;
  char Limits[20] = {};
  char LimitTexts[27][kMonitorTextWidth] = {};
  uint32_t MonitorMode = 0;
  uint32_t MonitorNrOfHarmonicForThd = 0;
  float MinMeasHz = 0.0f;
  float MaxMeasHz = 0.0f;
  float MinMeasVolt = 0.0f;
  float MaxMeasVolt = 0.0f;
  MonitorResult<10> Results[kMonitorResultLines] = {};
  MonitorEventList Events;
};

// The monitor-mode limits block that a download keeps with its measurement: a
// u32 1, then the instrument's 528-byte limits record, as the instrument
// library hands it over. A measurement opened from a file has none.
struct MonitorLimits {
  static constexpr size_t kBytes = 532;
  uint8_t bytes[kBytes] = {};

  // The little-endian f32 at a byte offset of the block (the leading u32
  // counts: the RMS lower limit, at 32 of the record, is at 36); NaN for an
  // offset whose four bytes lie outside the block.
  float F32At(size_t offset) const;
};

// The text of a fixed-width field: up to its first NUL, at most its width.
template <size_t N>
std::string_view MonitorText(const char (&field)[N]) {
  size_t n = 0;
  while (n < N && field[n] != '\0') ++n;
  return std::string_view(field, n);
}
// Copies text into a fixed-width field, cut to the width, NUL-padded.
template <size_t N>
void SetMonitorText(char (&field)[N], std::string_view text) {
  size_t n = text.size() < N ? text.size() : N;
  for (size_t i = 0; i < N; ++i) field[i] = i < n ? text[i] : '\0';
}

}  // namespace ks
