#include "app/model/event_records.h"

#include <cstring>

#include "app/model/record_bits.h"

namespace ks {

Transitorio::Transitorio() {
  type = kTypeCode;
  mask = 0;
  for (auto& s : samples) FillAll(s, 0.0f);
}

Transitorio::Transitorio(const Transitorio& o) : Transitorio() {
  static_cast<Base&>(*this) = o;
  duration = o.duration;  // the duration itself, not the number
  for (int c = 0; c < 8; ++c)
    if (MaskBit(c, mask)) CopyCounted(samples[c], o.samples[c]);
  number = o.number;
  spare = o.spare;
}

InrushCurrent::InrushCurrent() {
  type = kTypeCode;
  FillAll(maxCurve, 0.0f);
  FillAll(minCurve, 0.0f);
  FillAll(statusFlags, 0u);
}

InrushCurrent::InrushCurrent(const InrushCurrent& o) : InrushCurrent() {
  static_cast<Base&>(*this) = o;
  triggerLevel = o.triggerLevel;
  param1 = o.param1;
  param2 = o.param2;
  traceNumber = o.traceNumber;
  param3 = o.param3;
  timeBase = o.timeBase;
  CopyCounted(maxCurve, o.maxCurve);
  CopyCounted(minCurve, o.minCurve);
  CopyCounted(statusFlags, o.statusFlags);
  hasMinCurve = o.hasMinCurve;
  hasMaxCurve = o.hasMaxCurve;
}

EventoVessor::EventoVessor() {
  type = kTypeCode;
  FillAll(sampleTimes, 0.0);
  for (uint32_t c = 0; c < 8; ++c) FillAll(waveforms[c].samples, 0.0);
  FillAll(halfCycleTimes, 0.0);
  // InfoCycData2 elements are zero through their own constructors.
}

EventoVessor::EventoVessor(uint32_t windows, uint32_t samplesPerWindow, uint32_t halfCycleValues)
    : EventoVessor() {
  sampleCount = windows * samplesPerWindow;
  halfCycleCount = halfCycleValues;
}

EventoVessor::EventoVessor(const EventoVessor& o) : EventoVessor() {
  static_cast<Base&>(*this) = o;
  eventNumber = o.eventNumber;
  eventWord = o.eventWord;
  sampleCount = o.sampleCount;
  halfCycleCount = o.halfCycleCount;
  CopyCounted(sampleTimes, o.sampleTimes);
  waveforms.resize(o.waveforms.size());
  for (uint32_t c = 0; c < std::min<uint32_t>(o.waveforms.size(), 8); ++c)
    CopyCounted(waveforms[c].samples, o.waveforms[c].samples);
  CopyCounted(halfCycleTimes, o.halfCycleTimes);
  CopyCounted(halfCycles, o.halfCycles);
}

PerfilRMS::PerfilRMS() : interval(1.0 / 86400000.0) {
  type = kTypeCode;
  FillAll(statusFlags, 0u);
}

MapaDeBits::MapaDeBits(const MapaDeBits& o) : Base(o) { Assign(o.bytes.get(), o.bytes ? o.length : 0); }

MapaDeBits& MapaDeBits::operator=(const MapaDeBits& o) {
  if (this != &o) {
    static_cast<Base&>(*this) = o;
    Assign(o.bytes.get(), o.bytes ? o.length : 0);
  }
  return *this;
}

void MapaDeBits::Assign(const void* data, uint32_t n) {
  std::unique_ptr<uint8_t[]> buf(n ? new uint8_t[n] : nullptr);
  if (n) std::memcpy(buf.get(), data, n);
  bytes = std::move(buf);
  length = n;
}

}  // namespace ks
