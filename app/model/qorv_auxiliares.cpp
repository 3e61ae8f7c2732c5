#include "app/model/qorv_auxiliares.h"

#include <algorithm>
#include <cmath>

#include "app/model/container.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"

namespace ks {

namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr DateTime Ms(double ms) { return ms / kMsPerDay; }

constexpr double kNoMinimum = 4e13;
constexpr double kNoMaximum = -4e13;

bool ValidChannel(int32_t channel) { return channel >= 0 && channel <= 7; }

double PowerOfTen(int32_t exponent) { return std::pow(10.0, exponent); }

// Writes one value set into the slot of a channel of a new record, setting
// the channel's bit and growing the element counts to cover the slot.
void FillChannel(Medida& r, int32_t channel, double maxV, double avgV, double minV) {
  SetMaskBit(r.mask, channel, true);
  const int32_t s = MaskBitSlot(channel, r.mask);
  const uint32_t need = static_cast<uint32_t>(s) + 1;
  if (r.maxValues.size() < need) r.maxValues.resize(need);
  if (r.avgValues.size() < need) r.avgValues.resize(need);
  if (r.minValues.size() < need) r.minValues.resize(need);
  r.maxValues[static_cast<size_t>(s)] = static_cast<float>(maxV);
  r.avgValues[static_cast<size_t>(s)] = static_cast<float>(avgV);
  r.minValues[static_cast<size_t>(s)] = static_cast<float>(minV);
}

bool ScaledForPower(uint8_t code) { return KindOf(code).powerScaled; }
bool ScaledForMains(uint8_t code) { return KindOf(code).mainsScaled; }
bool ScaledSingleValue(uint8_t code) { return KindOf(code).singleScaled; }

// The shared pass of the two display-interval re-aggregations. make() builds
// an empty result record.
template <typename R, typename Make>
std::vector<Owned<R>> Reaggregate(const std::vector<Medida*>& input, DateTime start, DateTime end, uint8_t typeCode,
                                  int32_t channel, DateTime minimumInterval, double divisor, Make make) {
  std::vector<Owned<R>> out;
  if (input.empty() || !ValidChannel(channel) || FamilyOf(typeCode) != Family::Medida) return out;
  const DateTime interval = AggregationInterval(end - start, minimumInterval);
  const DateTime ten = Ms(10);
  DateTime boundary = input.front()->timeStamp + interval - ten;
  int64_t count = 0;
  double sum = 0.0, lo = kNoMinimum, hi = kNoMaximum;

  auto emit = [&]() {
    Owned<R> r(make());
    r->timeStamp = boundary - interval + ten;
    FillChannel(*r, channel, hi / divisor, (sum / static_cast<double>(count)) / divisor, lo / divisor);
    out.push_back(std::move(r));
  };

  for (const Medida* rec : input) {
    if (!(rec->timeStamp <= end)) break;
    if (rec->timeStamp >= boundary) {
      if (count > 0) {
        emit();
        count = 0;
        sum = 0.0;
        lo = kNoMinimum;
        hi = kNoMaximum;
      }
      boundary = rec->timeStamp + interval - ten;
    }
    if (rec->type == typeCode && MaskBit(channel, rec->mask)) {
      const size_t s = static_cast<size_t>(MaskBitSlot(channel, rec->mask));
      sum += rec->avgValues[s];
      if (rec->minValues[s] < lo) lo = rec->minValues[s];
      if (rec->maxValues[s] > hi) hi = rec->maxValues[s];
      ++count;
    }
  }
  if (count > 0) emit();
  return out;
}

// The shared pass of the two amount-per-interval routines. read(rec, slot,
// v) takes the record's three counters; make() builds an empty result record.
template <typename R, typename Read, typename Make>
std::vector<Owned<R>> PerInterval(const std::vector<Medida*>& input, DateTime start, DateTime end, uint8_t typeCode,
                                  int32_t channel, DateTime interval, const ExponentRow& exponents, Read read,
                                  Make make) {
  std::vector<Owned<R>> out;
  if (!ValidChannel(channel) || FamilyOf(typeCode) != Family::Medida) return out;
  size_t first = 0;
  while (first < input.size() && !(input[first]->timeStamp >= start && input[first]->type == typeCode)) {
    ++first;
  }
  if (first == input.size()) return out;

  const double divisor = PowerOfTen(exponents[static_cast<size_t>(channel)]);
  const DateTime step = 1e-6;
  DateTime boundary = input[first]->timeStamp + interval - step;
  bool haveBaseline = false;
  std::array<double, 3> current{}, baseline{};

  auto emit = [&]() {
    Owned<R> r(make());
    r->timeStamp = boundary - interval + step;
    FillChannel(*r, channel, (current[0] - baseline[0]) / divisor, (current[1] - baseline[1]) / divisor,
                (current[2] - baseline[2]) / divisor);
    out.push_back(std::move(r));
  };

  for (size_t i = first; i < input.size(); ++i) {
    const Medida* rec = input[i];
    if (!(rec->timeStamp <= end)) break;
    if (rec->type != typeCode || !MaskBit(channel, rec->mask)) continue;
    if (rec->timeStamp >= boundary) {
      if (haveBaseline) emit();
      boundary = rec->timeStamp + interval - step;
      baseline = current;
      haveBaseline = true;
    }
    read(*rec, static_cast<size_t>(MaskBitSlot(channel, rec->mask)), current);
  }
  if (haveBaseline) emit();
  return out;
}

}  // namespace

std::string UnitPrefixText(int32_t exponent) {
  switch (exponent) {
    case 3: return " k";
    case 6: return " M";
    case 9: return " G";
    default: return " ";
  }
}

double MeasuredFrequency(const vector& container, int32_t index) {
  if (index < 0) return 50.0;
  if (index >= container.ItemCount()) index = container.ItemCount() - 1;
  for (int32_t i = index; i >= 0; --i) {
    if (container.InfoAt(i).typeCode != code::Frecuencia) continue;
    const Base* r = container.ItemAt(i);
    if (r) return static_cast<const UnbalanceVn*>(r)->avgValue;
  }
  return 50.0;
}

int32_t SampleRateForFrequency(double frequency) {
  return std::fabs(frequency - 60.0) < std::fabs(frequency - 50.0) ? 38400 : 32000;
}

bool WaveformDrawsAverages(const vector& store) {
  const Base* base = store.ItemCount() > 0 ? store.ItemAt(0) : nullptr;
  if (!base || base->type != code::Waveform) return false;
  const auto* first = static_cast<const Medida*>(base);
  if (first->minValues.size() == 0 || first->maxValues.size() == 0) return false;
  return first->minValues[0] == 0.0f && first->maxValues[0] == 0.0f;
}

bool WaveformValue(const Medida& record, int channel, bool averages, double& value) {
  if (!MaskBit(channel, record.mask)) return false;
  const int slot = MaskBitSlot(channel, record.mask);
  const bounded_array<float, 8>& values = averages ? record.avgValues : record.maxValues;
  if (slot < 0 || static_cast<uint32_t>(slot) >= std::min<uint32_t>(values.size(), 8)) return false;
  value = values[static_cast<uint32_t>(slot)];
  return true;
}

DateTime AggregationInterval(DateTime span, DateTime minimum) {
  // A negative or undefined span is a window of no length.
  if (!(span > 0.0)) span = 0.0;
  const double d = std::trunc(span);
  DateTime interval;
  if (d == 0.0) {
    const double h = std::trunc(span * 24.0);
    if (h <= 2.0) {
      interval = Ms(250);
    } else if (h <= 4.0) {
      interval = Ms(500);
    } else if (h <= 8.0) {
      interval = Ms(1000);
    } else {
      interval = Ms(5000);
    }
  } else if (d <= 3.0) {
    interval = Ms(30000);
  } else if (d <= 7.0) {
    interval = Ms(60000);
  } else if (d <= 14.0) {
    interval = Ms(120000);
  } else {
    interval = Ms(600000);
  }
  return interval < minimum ? minimum : interval;
}

std::vector<Owned<PActiva>> ReaggregatePower(const std::vector<Medida*>& input, DateTime start, DateTime end,
                                             uint8_t typeCode, int32_t channel, DateTime minimumInterval,
                                             const ExponentRow& exponents, char deviceType, int32_t topology) {
  const double divisor =
      ValidChannel(channel) && ScaledForPower(typeCode) ? PowerOfTen(exponents[static_cast<size_t>(channel)]) : 1.0;
  return Reaggregate<PActiva>(input, start, end, typeCode, channel, minimumInterval, divisor,
                              [&] { return new PActiva(deviceType, topology); });
}

std::vector<Owned<Mains1V3s>> ReaggregateMainsSignalling(const std::vector<Medida*>& input, DateTime start,
                                                         DateTime end, uint8_t typeCode, int32_t channel,
                                                         DateTime minimumInterval, const ExponentRow& exponents,
                                                         int32_t topology) {
  const double divisor =
      ValidChannel(channel) && ScaledForMains(typeCode) ? PowerOfTen(exponents[static_cast<size_t>(channel)]) : 1.0;
  return Reaggregate<Mains1V3s>(input, start, end, typeCode, channel, minimumInterval, divisor,
                                [&] { return new Mains1V3s(topology); });
}

std::vector<Owned<PActiva>> EnergyPerInterval(const std::vector<Medida*>& input, DateTime start, DateTime end,
                                              uint8_t typeCode, int32_t channel, DateTime energyInterval,
                                              const ExponentRow& exponents, char deviceType, int32_t topology) {
  const bool fromAverages = deviceType == '4';
  return PerInterval<PActiva>(
      input, start, end, typeCode, channel, energyInterval, exponents,
      [fromAverages](const Medida& r, size_t s, std::array<double, 3>& v) {
        const double c = fromAverages ? r.avgValues[s] : r.maxValues[s];
        v = {c, c, c};
      },
      [&] { return new PActiva(deviceType, topology); });
}

std::vector<Owned<ActLoadUnbalance>> ReaggregateLoadUnbalance(const std::vector<Medida*>& input, DateTime start,
                                                              DateTime end, uint8_t typeCode, int32_t channel,
                                                              DateTime interval, const ExponentRow& exponents,
                                                              int32_t topology) {
  return PerInterval<ActLoadUnbalance>(
      input, start, end, typeCode, channel, interval, exponents,
      [](const Medida& r, size_t s, std::array<double, 3>& v) {
        v = {r.maxValues[s], r.avgValues[s], r.minValues[s]};
      },
      [&] { return new ActLoadUnbalance('5', topology); });
}

namespace {

template <typename Value>
std::vector<Owned<UnbalanceVn>> CopyWindow(const std::vector<UnbalanceVn*>& input, int32_t channel, DateTime start,
                                           DateTime end, uint8_t newType, bool keepType, Value value) {
  std::vector<Owned<UnbalanceVn>> out;
  if (!ValidChannel(channel)) return out;
  for (const UnbalanceVn* rec : input) {
    if (!(rec->timeStamp >= start && rec->timeStamp <= end) || !MaskBit(channel, rec->mask)) {
      continue;
    }
    Owned<UnbalanceVn> r(new UnbalanceVn());
    r->timeStamp = rec->timeStamp;
    r->mask = rec->mask;
    r->type = keepType ? rec->type : newType;
    r->maxValue = value(rec->maxValue);
    r->avgValue = value(rec->avgValue);
    r->minValue = value(rec->minValue);
    r->statusFlags = 0;
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

std::vector<Owned<UnbalanceVn>> ScaleUnbalanceVnWindow(const std::vector<UnbalanceVn*>& input, uint8_t typeCode,
                                                       int32_t channel, const ExponentRow& exponents, DateTime start,
                                                       DateTime end) {
  const double divisor =
      ValidChannel(channel) && ScaledSingleValue(typeCode) ? PowerOfTen(exponents[static_cast<size_t>(channel)]) : 1.0;
  return CopyWindow(input, channel, start, end, typeCode, false,
                    [divisor](float v) { return static_cast<float>(v / divisor); });
}

std::vector<Owned<UnbalanceVn>> ScaleMotorValuesWindow(const std::vector<UnbalanceVn*>& input, int32_t channel,
                                                       int32_t exponent, double factor, DateTime start, DateTime end) {
  const double divisor = PowerOfTen(exponent);
  return CopyWindow(input, channel, start, end, 0, true, [factor, divisor](float v) {
    return static_cast<float>(factor == 1.0 ? v / divisor : factor * v / divisor);
  });
}

std::vector<Interrupcion*> SelectInterrupcionByPhase(std::vector<Interrupcion*> input, uint8_t phase) {
  std::vector<Interrupcion*> out;
  for (Interrupcion* r : input) {
    if (r->phase == phase) out.push_back(r);
  }
  return out;
}

std::vector<Owned<Dip>> SelectDipByPhase(std::vector<Dip*> input, uint8_t phase, const ExponentRow& exponents) {
  std::vector<Owned<Dip>> out;
  if (phase > 7) return out;
  const double divisor = PowerOfTen(exponents[phase]);
  for (const Dip* r : input) {
    if (r->phase != phase) continue;
    Owned<Dip> copy(new Dip(*r));
    copy->level = static_cast<float>(copy->level / divisor);
    out.push_back(std::move(copy));
  }
  return out;
}

std::vector<VRT*> SelectVRTByPhase(std::vector<VRT*> input, uint8_t phase) {
  std::vector<VRT*> out;
  for (VRT* r : input) {
    if (r->phase == phase) out.push_back(r);
  }
  return out;
}

std::vector<Transitorio*> SelectTransitorioByChannel(std::vector<Transitorio*> input, int32_t channel) {
  std::vector<Transitorio*> out;
  for (Transitorio* r : input) {
    if (MaskBit(channel, r->mask)) out.push_back(r);
  }
  return out;
}

}  // namespace ks
