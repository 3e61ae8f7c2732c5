#include "app/model/event_records.h"

#include <cstring>

#include "app/model/record_bits.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/util_files.h"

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

EventoVessor::EventoVessor(uint32_t windows, uint32_t samplesPerWindow, uint32_t halfCycleValues) : EventoVessor() {
  const uint64_t product = uint64_t(windows) * samplesPerWindow;
  sampleCount = product > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(product);
  halfCycleCount = halfCycleValues;
}

EventoVessor::EventoVessor(const EventoVessor& o) : EventoVessor() {
  static_cast<Base&>(*this) = o;
  eventNumber = o.eventNumber;
  eventWord = o.eventWord;
  sampleCount = o.sampleCount;
  halfCycleCount = o.halfCycleCount;
  CopyCounted(sampleTimes, o.sampleTimes);
  CopyCounted(waveforms, o.waveforms);  // each WavData as a whole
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

void MapaDeBits::Read(io::FileReader& in) {
  double time = 0.0;
  uint32_t n = 0;
  ReadFields(&time, sizeof time, 1, in, false);
  ReadFields(&n, sizeof n, 1, in, false);
  if (n > in.remaining()) throw DataReadError(io::ReadFailure::Corrupt, texts::Tx(texts::Label::CadenaNumberFields));
  std::unique_ptr<uint8_t[]> buf(n ? new uint8_t[n] : nullptr);
  if (n) ReadFields(buf.get(), 1, n, in, false);
  timeStamp = time;
  length = n;
  bytes = std::move(buf);
}

void MapaDeBits::Assign(const void* data, uint32_t n) {
  std::unique_ptr<uint8_t[]> buf(n ? new uint8_t[n] : nullptr);
  if (n) std::memcpy(buf.get(), data, n);
  bytes = std::move(buf);
  length = n;
}

namespace {
template <typename T>
T* NewDipLike(const EventListEntry& e) {
  T* r = new T();
  r->timeStamp = e.start;
  r->duration = e.duration;
  r->level = e.level;
  r->phase = EventPhase(e.eventWord);
  r->eventWord = e.eventWord;
  return r;
}
}  // namespace

Base* NewEventListRecord(const EventListEntry& e) {
  switch (EventKind(e.eventWord)) {
    case kEventKindDip: return NewDipLike<Dip>(e);
    case kEventKindSwell: return NewDipLike<Swell>(e);
    case kEventKindInterruption: {
      auto* r = new Interrupcion();
      r->timeStamp = e.start;
      r->duration = e.duration;
      r->phase = EventPhase(e.eventWord);
      r->eventWord = e.eventWord;
      return r;
    }
    case kEventKindRapidVoltageChange: {
      auto* r = new VRT();
      r->timeStamp = e.start;
      r->level = e.level;
      r->phase = EventPhase(e.eventWord);
      return r;
    }
    case kEventKindTransient: {
      auto* r = new Transitorio();
      r->timeStamp = e.start;
      r->duration = e.duration;
      r->mask = static_cast<uint8_t>(1u << EventPhase(e.eventWord));
      return r;
    }
    default: return nullptr;
  }
}

}  // namespace ks
