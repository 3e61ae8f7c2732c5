// Preparing the records of one time window for the charts: re-aggregation of
// trends into display intervals, amounts per interval from cumulative
// counters, scaled copies, selections by phase or channel, and small services.
//
// Input lists are the caller's records in time order and are not changed.
// Records a routine creates are owned by the returned pointers; the three
// pointer selections return the caller's own records.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/model/base.h"
#include "app/model/record_owner.h"
#include "app/model/records.h"

namespace ks {

class vector;

template <typename T>
using Owned = std::unique_ptr<T, RecordDeleter>;

// Eight powers of ten, indexed by channel: a chart shows values in units of
// 10^exponent of the base unit.
using ExponentRow = std::array<int32_t, 8>;

// " k", " M", " G" for 3, 6, 9; one blank for any other exponent.
std::string UnitPrefixText(int32_t exponent);

// The average of the last frequency record ('F') at or before an item index,
// scanning the container's index backwards; 50.0 when there is none.
double MeasuredFrequency(const vector& container, int32_t index);

// Transient sample rate: 38400 when the frequency is nearer 60 Hz than 50 Hz,
// else 32000 (a tie gives 32000).
int32_t SampleRateForFrequency(double frequency);

// Whether a waveform run holds its samples in the averages: the store's
// item 0 has channel-0 minimum and maximum both exactly 0. Otherwise they are
// the maxima. The waveform pages and every export of the run read it alike.
bool WaveformDrawsAverages(const vector& store);

// The sample of a channel of a waveform record: at the channel's packed slot
// when the record holds the channel; false when it does not.
bool WaveformValue(const Medida& record, int channel, bool averages, double& value);

// The display interval for a window of the given length (a span in days),
// never shorter than minimum.
DateTime AggregationInterval(DateTime span, DateTime minimum);

// Maximum of the maxima, mean of the averages and minimum of the minima of
// one quantity and channel per display interval, as new PActiva records.
std::vector<Owned<PActiva>> ReaggregatePower(const std::vector<Medida*>& input, DateTime start, DateTime end,
                                             uint8_t typeCode, int32_t channel, DateTime minimumInterval,
                                             const ExponentRow& exponents, char deviceType, int32_t topology);

// The same for the mains signalling quantities, as new Mains1V3s records.
std::vector<Owned<Mains1V3s>> ReaggregateMainsSignalling(const std::vector<Medida*>& input, DateTime start,
                                                         DateTime end, uint8_t typeCode, int32_t channel,
                                                         DateTime minimumInterval, const ExponentRow& exponents,
                                                         int32_t topology);

// Energy of each interval of energyInterval from a cumulative counter.
std::vector<Owned<PActiva>> EnergyPerInterval(const std::vector<Medida*>& input, DateTime start, DateTime end,
                                              uint8_t typeCode, int32_t channel, DateTime energyInterval,
                                              const ExponentRow& exponents, char deviceType, int32_t topology);

// Increase of the three loss counters per interval.
std::vector<Owned<ActLoadUnbalance>> ReaggregateLoadUnbalance(const std::vector<Medida*>& input, DateTime start,
                                                              DateTime end, uint8_t typeCode, int32_t channel,
                                                              DateTime interval, const ExponentRow& exponents,
                                                              int32_t topology);

// Copies of the single-value records of a window and channel, scaled for the
// power codes.
std::vector<Owned<UnbalanceVn>> ScaleUnbalanceVnWindow(const std::vector<UnbalanceVn*>& input, uint8_t typeCode,
                                                       int32_t channel, const ExponentRow& exponents, DateTime start,
                                                       DateTime end);

// Copies of the motor records of a window and channel: factor × value ÷ 10^exponent.
std::vector<Owned<UnbalanceVn>> ScaleMotorValuesWindow(const std::vector<UnbalanceVn*>& input, int32_t channel,
                                                       int32_t exponent, double factor, DateTime start, DateTime end);

std::vector<Interrupcion*> SelectInterrupcionByPhase(std::vector<Interrupcion*> input, uint8_t phase);
// New copies of the dips and swells of a phase, each level divided by
// 10^exponents[phase].
std::vector<Owned<Dip>> SelectDipByPhase(std::vector<Dip*> input, uint8_t phase, const ExponentRow& exponents);
std::vector<VRT*> SelectVRTByPhase(std::vector<VRT*> input, uint8_t phase);
std::vector<Transitorio*> SelectTransitorioByChannel(std::vector<Transitorio*> input, int32_t channel);

}  // namespace ks
