// The Summary page's grids as texts: captions and values of the eight grids,
// which of the gated boxes show, from the measurement's configuration, its
// record counters and a few facts of its store. Plain C++; the window puts the
// texts into its grids.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/charts/record_counts.h"
#include "app/model/configuration.h"

namespace ks::view {

// What the page reads besides the configuration and the counters.
struct SummaryInputs {
  const Configuration* config = nullptr;
  const charts::RecordCountTable* counts = nullptr;
  int32_t itemCount = 0;
  bool onlyDeviceInfoItem = false;  // exactly one item, the device information record
  double firstTime = 0.0;           // time stamps of the first and the last item
  double lastTime = 0.0;
  int32_t screens = 0;
  int32_t profiles = 0;         // entries of ProfileList
  int32_t waveEvents = 0;       // entries of EventoVessorList
  int32_t waveformRecords = 0;  // the store's count of waveform records
  int32_t inrushRecords = 0;    // CountInrushCurrent
  // The interruptions of the supply: one on several phases at one time is
  // one (GroupInterruptions), though each phase keeps its record.
  int32_t interruptions = 0;
  // The installed instrument library's version text (a downloaded measurement
  // shows it); empty when the library or its export is missing.
  std::string installedLibraryVersion;
};

// One grid: its two column widths and its rows (caption, value), UTF-8.
struct SummaryGrid {
  int captionWidth = 0;
  int valueWidth = 0;
  std::vector<std::array<std::string, 2>> rows;
};

struct SummaryTables {
  SummaryGrid instrument, software, measurement, recording, events, scaling, tarif, motor;
  bool scalingShown = false;
  bool tarifShown = false;
  bool motorShown = false;
};

// The first program build whose files carry the scaling and tariff blocks,
// and the first firmware that reports the motor block.
inline constexpr int32_t kSummaryScalingBuild = 5200;
inline constexpr int32_t kMotorFirmware = 4056120;

SummaryTables BuildSummaryTables(const SummaryInputs& in);

// The cable-type words by conductor code 0..2 ("N/A" outside).
std::string ConductorMaterialName(int32_t material);

// Parts of the page's formats, apart for their tests.
// A time stamp: the short date and long time, " ", the millisecond, "msec".
std::string SummaryDateTimeText(double t);
// A rated motor power in W with its unit: "800.0 W", "45.0 kW", "2.5 MW".
std::string MotorPowerText(double watts);
// A tariff start in minutes after midnight as "hh:nn"; "N/A" when it gives no
// time of day.
std::string TariffStartText(float minutes);
// A duration as "2d 3h 4m 5s 120msec".
std::string DurationText(double days);

}  // namespace ks::view
