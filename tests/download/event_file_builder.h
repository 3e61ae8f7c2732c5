// Event-list, event-detail and power-wave result files for the decoder tests,
// laid out from the files' descriptions, apart from the library's writers.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/download/result_file_builder.h"

namespace fake {

struct ListedEvent {
  uint64_t start = 0;
  uint32_t level = 0;
  uint64_t duration = 0;
  uint32_t word = 0;
};

// An event word: detail bit, kind (bits 1-5), phase (bits 6-7).
constexpr uint32_t EventWord(uint32_t kind, uint32_t phase = 0, bool detail = false) {
  return (detail ? 1u : 0u) | kind << 1 | phase << 6;
}

inline void Event(ResultFile& f, const ListedEvent& e) {
  f.tag(271).u64(e.start).u32(e.level).u64(e.duration).u32(e.word);
}

inline ResultFile EventListFile(const std::vector<ListedEvent>& events) {
  ResultFile f;
  f.u16(static_cast<uint16_t>(events.size()));
  for (const ListedEvent& e : events) Event(f, e);
  f.end(static_cast<uint32_t>(events.size()));
  return f;
}

// The eight scaling groups of four values.
struct ScalingGroups {
  float groups[8][4] = {};
  static ScalingGroups Uniform(float factor) {
    ScalingGroups s;
    for (int g : {2, 3, 6, 7})
      for (float& v : s.groups[g]) v = factor;
    return s;
  }
};

// An event-detail file: section A, then events added one by one.
class EventDetailFile {
 public:
  EventDetailFile(uint16_t events, uint16_t samples, uint16_t blocks, uint16_t halfCycles, const ScalingGroups& s) {
    f.tag(267).u16(events).tag(268).u16(samples).tag(269).u16(blocks).tag(270).u16(halfCycles).tag(1280);
    for (const auto& g : s.groups)
      for (float v : g) f.f32(v);
    f.end();
  }
  EventDetailFile& Event(const ListedEvent& e) {
    fake::Event(f, e);
    return *this;
  }
  EventDetailFile& Wave(uint64_t time, int16_t sample) {
    f.tag(272).u64(time).raw(&sample, 2);
    return *this;
  }
  // n waveform items from time t0, 1 ms apart, sample value = index.
  EventDetailFile& Waves(uint64_t t0, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) Wave(t0 + i, static_cast<int16_t>(i));
    return *this;
  }
  EventDetailFile& Half(uint64_t time, int16_t a, int16_t b, int16_t c) {
    f.tag(273).u64(time).u16(0).raw(&a, 2).raw(&b, 2).raw(&c, 2);
    return *this;
  }
  // One half-cycle entry: eight items, channel c gets c, c + 1, c + 2.
  EventDetailFile& HalfEntry(uint64_t time) {
    for (int16_t c = 0; c < 8; ++c) Half(time, c, static_cast<int16_t>(c + 1), static_cast<int16_t>(c + 2));
    return *this;
  }
  EventDetailFile& End() {
    f.end();
    return *this;
  }
  ResultFile f;
};

// A power-wave file; sample k of channel c in record r is (r + c + k) modulo 1000.
class PowerWaveFile {
 public:
  PowerWaveFile(uint32_t samples, uint32_t records, const ScalingGroups& s) {
    f.tag(276).u32(16).u32(samples).u32(14428).u32(records).tag(1280);
    for (const auto& g : s.groups)
      for (float v : g) f.f32(v);
  }
  PowerWaveFile& Record(uint32_t r, uint64_t start, uint64_t end) {
    f.u32(0xA5A5A5A5).u64(0x1234);
    for (uint32_t c = 0; c < 8; ++c)
      for (uint32_t k = 0; k < 900; ++k) {
        const auto v = static_cast<int16_t>((r + c + k) % 1000);
        f.raw(&v, 2);
      }
    f.u64(start).u64(end);
    return *this;
  }
  PowerWaveFile& End() {
    f.end();
    return *this;
  }
  ResultFile f;
};

}  // namespace fake
