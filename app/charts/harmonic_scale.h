// Conversion of the stored harmonic tables of a measurement between the three
// harmonic scale modes: 0 percent of the fundamental, 1 percent of the RMS
// value, 2 absolute (volts or amperes). Qt-free; the Harmonics page's scale
// selector runs it on the view's store.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "app/model/container.h"

namespace ks::charts {

enum HarmonicScale : int32_t { kScalePercentFundamental = 0, kScalePercentRms = 1, kScaleRms = 2 };

struct HarmonicScaleResult {
  int32_t converted = 0;  // harmonic records rewritten
  int32_t unchanged = 0;  // harmonic records lacking a reference the change needs
  // Whether the store is now in mode `to`: a change is made on every harmonic
  // table or on none, so that the tables are always all in one mode and a
  // change back is the exact inverse of the change made.
  bool made = false;
};

// Rewrites the magnitudes of every voltage and current harmonic record of the
// store from mode `from` to mode `to` (orders 0..50, or 2..25 in the monitor
// application mode), each from the nearest earlier fundamental and RMS
// records. Phase angles are kept. When a value that has to change lacks its
// reference (no such record before it, the record without the channel, or a
// reference of 0 or not a number), nothing is rewritten anywhere and `made`
// is false: the store stays in mode `from`. A value of 0 or not a number reads
// alike in every mode and needs no reference. The same mode converts nothing
// and is made. Records are converted as copies and written back with
// UpdateItem, so both store modes keep the new values.
HarmonicScaleResult ConvertHarmonicScale(ks::vector& store, int32_t appMode, int32_t topology, int32_t from,
                                         int32_t to);

// The factor a harmonic value of mode `from` is multiplied by to give mode
// `to`, from the references of its channel and statistic: the fundamental f
// and the RMS value r (the one a conversion does not use is not read); none
// when a reference it uses is 0 or not a number.
std::optional<long double> HarmonicScaleFactor(int32_t from, int32_t to, long double f, long double r);
// Whether the voltage harmonic channels 0-2 of a wiring topology are measured
// between lines (L12, L23, L31) rather than from line to neutral.
bool HarmonicsAreLineToLine(int32_t topology);
// A voltage harmonic record's RMS reference: the nearest earlier record of
// such a code, the RMS record of the same kind of voltage as the harmonics of
// the topology (phase to neutral or phase to phase), or the generic RMS
// record (voltage and current channels).
bool IsVoltageRmsReference(uint8_t typeCode, int32_t topology);
// The fundamental reference is a record of code MedidaFund.

// The reference records a harmonic record is converted with, by position.
// Of each kind it takes the record of its own interval (the nearest earlier
// or later record of the kind with its time stamp: an instrument may write an
// interval's harmonics before or after its fundamental and RMS values), else
// the nearest earlier one, else the first one after it (a file's first
// interval may write its harmonics first). A current record takes, in that
// order, the RMS record of the currents (its RMS current or the generic RMS
// record of voltage and current channels) of its own interval, the nearest
// earlier one and the first later one.
inline constexpr int32_t kNoReference = -1;
struct HarmonicReferences {
  int32_t item = kNoReference;  // the harmonic record (VHarm or AHarm)
  bool current = false;         // a current harmonic record
  int32_t fundamental = kNoReference;
  int32_t rms = kNoReference;         // the RMS record its values are taken against
  int32_t currentRms = kNoReference;  // for a current record: its RMS current record
};
// The references of every harmonic record of an index, in index order, from
// each position's type code and time stamp (codes and times of one size).
std::vector<HarmonicReferences> FindHarmonicReferences(const std::vector<uint8_t>& codes,
                                                       const std::vector<double>& times, int32_t topology);

}  // namespace ks::charts
