// Conversion of the stored harmonic tables of a measurement between the three
// harmonic scale modes: 0 percent of the fundamental, 1 percent of the RMS
// value, 2 absolute (volts or amperes). Qt-free; the Harmonics page's scale
// selector runs it on the view's store.
#pragma once

#include <cstdint>
#include <optional>

#include "app/model/container.h"

namespace ks::charts {

enum HarmonicScale : int32_t { kScalePercentFundamental = 0, kScalePercentRms = 1, kScaleRms = 2 };

struct HarmonicScaleResult {
  int32_t converted = 0;  // harmonic records rewritten
  int32_t unchanged = 0;  // harmonic records left as they were (references missing)
};

// Rewrites the magnitudes of every voltage and current harmonic record of the
// store from mode `from` to mode `to` (orders 0..50, or 2..25 in the monitor
// application mode), each from the nearest earlier fundamental and RMS
// records. Phase angles are kept. A record without the references it needs is
// left unchanged; so is a channel whose reference lacks the channel, and a
// value whose reference is 0 or not a number. The same mode converts nothing.
// Records are converted as copies and written back with UpdateItem, so both
// store modes keep the new values.
HarmonicScaleResult ConvertHarmonicScale(ks::vector& store, int32_t appMode, int32_t from, int32_t to);

// The factor a harmonic value of mode `from` is multiplied by to give mode
// `to`, from the references of its channel and statistic: the fundamental f
// and the RMS value r (the one a conversion does not use is not read); none
// when a reference it uses is 0 or not a number.
std::optional<long double> HarmonicScaleFactor(int32_t from, int32_t to, long double f, long double r);
// A voltage harmonic record's RMS reference: the nearest earlier record of
// such a code (the voltage RMS records: generic, phase to neutral and phase
// to phase).
bool IsVoltageRmsReference(uint8_t typeCode);
// The fundamental reference is the nearest earlier record of code MedidaFund.

}  // namespace ks::charts
