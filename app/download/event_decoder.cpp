#include "app/download/event_decoder.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "app/download/download_texts.h"
#include "app/model/event_records.h"
#include "app/model/texts/translation.h"
#include "app/model/util_time.h"
#include "app/model/work_folder.h"

namespace ks::download {

namespace {

constexpr uint16_t kTagEvent = 271;
constexpr uint16_t kTagEventCount = 267, kTagSamplesPerBlock = 268, kTagBlocks = 269, kTagHalfCycles = 270;
constexpr uint16_t kTagScalingBlock = 1280;
constexpr uint16_t kTagWaveItem = 272, kTagHalfCycleItem = 273;
constexpr uint32_t kEventDetailsCapturedBit = 1u << 18;
// What one event record holds.
constexpr uint32_t kMaxEventSamples = 4500;
constexpr uint32_t kMaxHalfCycles = 300;

// Parameter ids whose overview scaling stands in for a missing scaling block.
constexpr int32_t kRmsVoltageId = 1, kRmsCurrentId = 6, kHalfCycleVoltageId = 54, kHalfCycleCurrentId = 55;

bool MonitorMode(const DecoderContext& context) {
  const InfoMedida* m = context.session.Selected();
  return m && m->AppMode == static_cast<uint32_t>(kAppMonitor);
}

void ShowCaption(DownloadUi& ui, DialogLabel label) {
  ui.SetStatusText(Dx(label));
  ui.SetLoadingText(Dx(label));
}

// One event as the list and the detail file carry it.
struct ListedEvent {
  uint64_t start = 0;
  uint32_t level = 0;
  uint64_t duration = 0;
  uint32_t word = 0;
};

ListedEvent ReadListedEvent(io::FileReader& f) {
  ListedEvent e;
  e.start = ReadField<uint64_t>(f);
  e.level = ReadField<uint32_t>(f);
  e.duration = ReadField<uint64_t>(f);
  e.word = ReadField<uint32_t>(f);
  return e;
}

float LevelOf(uint32_t bits) {
  float v;
  static_assert(sizeof v == sizeof bits);
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// A scaling pair of the overview that can stand in: both values set, and not
// the marker of a parameter the overview did not carry.
bool UsableScaling(const ScalingPair& p) {
  if (p.factor == 0.0 || p.offset == 0.0) return false;
  return p.factor != kScalingAbsentFactor && p.offset != kScalingAbsentOffset;
}

}  // namespace

bool IsRecordedEventKind(uint8_t kind) {
  return kind == kEventKindDip || kind == kEventKindInterruption || kind == kEventKindSwell ||
         kind == kEventKindRapidVoltageChange || kind == kEventKindTransient;
}

bool EventChosen(DateTime start, uint32_t eventWord, const DecoderContext& context) {
  const EventWordFields w = DecodeEventWord(eventWord);
  if (w.detailed && !context.ui.Checked(CheckBox::CBDetailedEvents)) return false;
  if (MonitorMode(context)) return IsRecordedEventKind(w.kind);
  return context.session.WindowStart <= start && start <= context.session.WindowEnd;
}

void QueryMeasurementEventList(DecoderContext& context) {
  DownloadSession& s = context.session;
  DownloadUi& ui = context.ui;
  s.EventTimes.clear();
  ShowCaption(ui, DialogLabel::CadenaDecodMeasEventList);
  DecoderWait();
  io::FileReader f;
  if (!OpenDataFile(WorkFolder() + s.EventListFile, f)) {
    ui.SetStatusText(Dx(DialogLabel::CadenaDecodMeasEventList));
    return;
  }
  InfoMedida* m = s.Selected();
  const uint16_t n = ReadField<uint16_t>(f);
  if (n == 0) {
    if (m) m->EventCount = m->DetailedEventCount = 0;
    return;
  }
  const bool monitor = MonitorMode(context);
  s.EventTimes.reserve(n);
  bool captured = false;
  int32_t detailed = 0;
  auto& counters = context.state.RecordFamilyCounters;
  for (uint32_t i = 0; i < n; ++i) {
    if (TagOf(ReadField<uint16_t>(f)) != kTagEvent) {
      ui.ShowMessage("QueryMeasurementEventList - Error decoding tag_bin_data");
      return;
    }
    const ListedEvent e = ReadListedEvent(f);
    if (!captured) captured = (e.word & kEventDetailsCapturedBit) != 0;
    const EventWordFields w = DecodeEventWord(e.word);
    if (monitor && !IsRecordedEventKind(w.kind)) continue;
    if (w.detailed) ++detailed;
    s.EventTimes.push_back(EventTime{e.start, e.duration, static_cast<uint8_t>(w.detailed), w.kind});
    switch (w.kind) {
      case kEventKindDip:
      case kEventKindSwell: ++counters[kFamilyDipSwell]; break;
      case kEventKindInterruption: ++counters[kFamilyInterruption]; break;
      case kEventKindRapidVoltageChange: ++counters[kFamilyRvc]; break;
      case kEventKindTransient: ++counters[kFamilyTransient]; break;
      default: break;
    }
  }
  if (m) {
    m->EventCount = static_cast<int32_t>(s.EventTimes.size());
    m->DetailedEventCount = detailed;
  }
  s.EventDetailsCaptured = captured;
  ui.SetCheckBox(CheckBox::CBEvents, ui.Checked(CheckBox::CBEvents), !s.EventTimes.empty());
  ui.SetCheckBox(CheckBox::CBDetailedEvents, ui.Checked(CheckBox::CBDetailedEvents), detailed > 0);
  if (TagOf(ReadField<uint16_t>(f)) != kTagEndBlock) {
    ui.ShowMessage("QueryMeasurementEventList - Error decoding final_block");
    return;
  }
  SkipEndBlockRest(f);
  f.close();
  ui.SetStatusText(Dx(DialogLabel::CadenaDecodMeasEventList));
}

void ImportMeasurementEventList(std::vector<OwnedRecord>& records, MonitorEventList& entries, DecoderContext& context) {
  DownloadUi& ui = context.ui;
  ShowCaption(ui, DialogLabel::CadenaDecodMeasEventList);
  DecoderWait();
  io::FileReader f;
  if (!OpenDataFile(WorkFolder() + context.session.EventListFile, f)) {
    ui.SetStatusText(Dx(DialogLabel::CadenaDecodMeasEventList));
    return;
  }
  const uint16_t n = ReadField<uint16_t>(f);
  if (n == 0) return;
  for (uint32_t i = 0; i < n; ++i) {
    if (TagOf(ReadField<uint16_t>(f)) != kTagEvent) {
      ui.ShowMessage("QueryMeasurementEventList - Error decoding tag_bin_data");
      return;
    }
    const ListedEvent e = ReadListedEvent(f);
    const EventWordFields w = DecodeEventWord(e.word);
    auto entry = std::make_shared<MONITOR_EVENT>();
    entry->Start = InstrumentTimeToDateTime(e.start);
    entry->Duration = InstrumentSpanToDateTime(e.duration);
    entry->Level = LevelOf(e.level);
    entry->MainType = w.detailed ? 1u : 0u;
    entry->SubType = w.kind;
    entry->Phase = w.phase;
    entry->Crossing = w.crossing ? 1u : 0u;
    entry->Harmonic = w.harmonic;
    entries.push_back(entry);
    if (!IsRecordedEventKind(w.kind) || !EventChosen(entry->Start, e.word, context)) continue;
    const EventListEntry listed{e.word, entry->Start, entry->Duration, entry->Level};
    OwnedRecord record(NewEventListRecord(listed));
    if (record) records.push_back(std::move(record));
  }
  if (TagOf(ReadField<uint16_t>(f)) != kTagEndBlock) {
    ui.ShowMessage("QueryMeasurementEventList - Error decoding final_block");
    return;
  }
  SkipEndBlockRest(f);
  f.close();
  ui.SetStatusText(Dx(DialogLabel::CadenaDecodMeasEventList));
}

DateTime EventFileTimeToDateTime(uint64_t raw) {
  // Sign-extend the low 48 bits.
  const int64_t t = static_cast<int64_t>(raw << 16) >> 16;
  if (t >= 0) return InstrumentTimeToDateTime(static_cast<uint64_t>(t));
  const int64_t days = t / kMsPerDay;
  return kInstrumentEpoch + static_cast<double>(days) +
         static_cast<double>(t - days * kMsPerDay) / static_cast<double>(kMsPerDay);
}

double ScalingBlock::Waveform(int channel, int16_t raw) const {
  const int kind = channel < 4 ? 0 : 1;
  const int c = channel & 3;
  return static_cast<double>(raw) * groups[2 + kind][c] + groups[kind][c];
}

double ScalingBlock::HalfCycle(int channel, int16_t raw) const {
  const int kind = channel < 4 ? 0 : 1;
  const int c = channel & 3;
  return static_cast<double>(raw) * groups[6 + kind][c] + groups[4 + kind][c];
}

ScalingBlock DefaultEventScaling(const DecoderContext& context) {
  const DecoderState& st = context.state;
  const InfoMedida* m = context.session.Selected();
  ScalingBlock b;
  float voltage = 0.010789594f;
  if (m && m->AppMode == static_cast<uint32_t>(kAppTransients)) {
    voltage = 0.18310547f;  // 375 / 2048
  } else if (context.session.NominalVoltage >= 300.0) {
    voltage = 0.043158375f;
  } else if (context.session.NominalVoltage >= 200.0) {
    voltage = 0.021579187f;
  }
  for (int c = 0; c < 4; ++c) {
    b.groups[0][c] = 0.0f;
    b.groups[2][c] = voltage;
  }
  // The first usable of two parameters, channel 0 deciding.
  auto pick = [&](int32_t first, int32_t second) -> int32_t {
    if (UsableScaling(st.TrendScaling(first, 0))) return first;
    if (UsableScaling(st.TrendScaling(second, 0))) return second;
    return -1;
  };
  const int32_t waveCurrent = pick(kRmsCurrentId, kHalfCycleCurrentId);
  const int32_t halfVoltage = pick(kRmsVoltageId, kHalfCycleVoltageId);
  const int32_t halfCurrent = waveCurrent;
  for (int c = 0; c < 4; ++c) {
    b.groups[1][c] = 0.0f;
    b.groups[3][c] = 0.0f;
    if (waveCurrent >= 0) {
      const double f = st.TrendScaling(waveCurrent, c).factor;
      b.groups[3][c] = f != 0.0 ? static_cast<float>(0.00019073486 / f) : 0.0f;  // 25 / 131072
    }
    b.groups[4][c] = 0.0f;
    b.groups[6][c] = 1.0f;
    if (halfVoltage >= 0) {
      const ScalingPair p = st.TrendScaling(halfVoltage, c);
      b.groups[4][c] = static_cast<float>(p.offset);
      b.groups[6][c] = static_cast<float>(p.factor);
    }
    b.groups[5][c] = 0.0f;
    b.groups[7][c] = 0.0f;
    if (halfCurrent >= 0) {
      const ScalingPair p = st.TrendScaling(halfCurrent, c);
      b.groups[5][c] = static_cast<float>(p.offset);
      b.groups[7][c] = static_cast<float>(p.factor);
    }
  }
  return b;
}

EventDetailResult QueryMeasurementEvent(std::vector<OwnedRecord>& records, DecoderContext& context) {
  EventDetailResult result;
  DownloadUi& ui = context.ui;
  ShowCaption(ui, DialogLabel::CadenaDecodMeasEvent);
  DecoderWait();
  io::FileReader f;
  if (!OpenDataFile(WorkFolder() + context.session.EventFile, f)) {
    ui.SetStatusText(Dx(DialogLabel::CadenaDecodMeasEvent));
    return result;
  }
  auto fail = [&](const char* item) {
    ui.ShowMessage(texts::Translate("QueryMeasurementEvent - Error decoding ") + item);
    return result;
  };
  // Section A.
  const uint16_t leading = ReadField<uint16_t>(f);
  if (leading == 0) return result;
  if (TagOf(leading) != kTagEventCount) return fail("tag_num_of_events");
  const uint16_t eventCount = ReadField<uint16_t>(f);
  if (eventCount == 0) return result;
  if (TagOf(ReadField<uint16_t>(f)) != kTagSamplesPerBlock) return fail("tag_num_of_sample_per_tw");
  const uint32_t samples = ReadField<uint16_t>(f);
  if (TagOf(ReadField<uint16_t>(f)) != kTagBlocks) return fail("tag_num_wav_tw");
  const uint32_t blocks = ReadField<uint16_t>(f);
  // A record holds 4500 samples per channel: a file declaring more is refused.
  const uint32_t perChannel = blocks * samples;
  if (perChannel > kMaxEventSamples) return fail("tag_num_wav_tw");
  if (TagOf(ReadField<uint16_t>(f)) != kTagHalfCycles) return fail("tag_num_half_rms_vals");
  const uint32_t halfCycles = ReadField<uint16_t>(f);
  if (halfCycles > kMaxHalfCycles) return fail("tag_num_half_rms_vals");
  if (TagOf(ReadField<uint16_t>(f)) != kTagScalingBlock) return fail("TAG_SCALING_BLOCK");
  ScalingBlock scaling;
  for (auto& g : scaling.groups)
    for (float& v : g) v = ReadField<float>(f);
  if (TagOf(ReadField<uint16_t>(f)) != kTagEndBlock) return fail("final_block");
  SkipEndBlockRest(f);

  bool allZero = true;
  for (const auto& g : scaling.groups) allZero = allZero && g[0] == 0.0f;
  if (allZero) scaling = DefaultEventScaling(context);

  // Section B.
  uint32_t number = 1;
  uint16_t word = ReadField<uint16_t>(f);
  for (uint32_t e = 0; e < eventCount; ++e) {
    if (TagOf(word) != kTagEvent) return fail("tag_bin_data");
    const ListedEvent listed = ReadListedEvent(f);
    const DateTime start = EventFileTimeToDateTime(listed.start);
    std::unique_ptr<EventoVessor> rec;
    if (EventChosen(start, listed.word, context)) {
      rec = std::make_unique<EventoVessor>(blocks, samples, halfCycles);
      rec->timeStamp = start;
      rec->eventNumber = number++;
      rec->eventWord = listed.word;
    }
    // Waveform items: block by block, channel by channel, S samples each.
    uint32_t block = 0, k = 0;
    int channel = 0;
    bool firstItem = true, stored = false;
    uint64_t firstRaw = 0, lastRaw = 0;
    DateTime firstTime = 0.0;
    word = ReadField<uint16_t>(f);
    while (TagOf(word) == kTagWaveItem) {
      const uint64_t t = ReadField<uint64_t>(f);
      const int16_t raw = ReadField<int16_t>(f);
      if (firstItem) {
        firstRaw = t;
        firstTime = EventFileTimeToDateTime(t);
        firstItem = false;
      }
      lastRaw = t;
      if (rec && block < blocks && k < samples) {
        const uint32_t p = samples * block + k;
        if (channel == 0) {
          rec->sampleTimes[p] = firstTime;
          result.hasWaveEvents = true;
        }
        rec->waveforms[static_cast<size_t>(channel)].samples[p] = scaling.Waveform(channel, raw);
        stored = true;
        if (++k == samples) {
          k = 0;
          if (++channel == 8) {
            channel = 0;
            ++block;
          }
        }
      }
      word = ReadField<uint16_t>(f);
    }
    if (rec && !stored) rec->sampleCount = 0;
    if (rec && stored) {
      const double spacing =
          static_cast<double>(static_cast<int64_t>(lastRaw - firstRaw)) / 86400000.0 / static_cast<double>(perChannel);
      for (uint32_t p = 0; p < rec->sampleCount; ++p) rec->sampleTimes[p] += p * spacing;
    }
    // Half-cycle items: eight per entry, one per channel, from channel 0.
    // Each entry stands at its own time, the time of the half cycle it was
    // measured in (10 ms apart at 50 Hz, 8.3 ms at 60 Hz, 1.25 ms at 400 Hz),
    // so the RMS event lies where the event list puts it.
    uint32_t m = 0;
    channel = 0;
    while (TagOf(word) == kTagHalfCycleItem) {
      const uint64_t t = ReadField<uint64_t>(f);
      uint16_t words[4];
      for (uint16_t& w : words) w = ReadField<uint16_t>(f);
      if (rec && m < halfCycles) {
        if (channel == 0) {
          rec->halfCycleTimes[m] = EventFileTimeToDateTime(t);
          result.hasRmsEvents = true;
        }
        CycData& d = rec->halfCycles[m].channels[channel];
        d.value1 = static_cast<float>(scaling.HalfCycle(channel, static_cast<int16_t>(words[1])));
        d.value2 = static_cast<float>(scaling.HalfCycle(channel, static_cast<int16_t>(words[2])));
        d.value3 = static_cast<float>(scaling.HalfCycle(channel, static_cast<int16_t>(words[3])));
        if (++channel == 8) {
          channel = 0;
          ++m;
        }
      }
      word = ReadField<uint16_t>(f);
    }
    if (rec) {
      for (uint32_t i = 0; i < rec->halfCycleCount; ++i) {
        const double t = rec->halfCycleTimes[i];
        if (t == 0.0 || std::isnan(t)) {
          rec->halfCycleCount = i;
          break;
        }
      }
      records.emplace_back(rec.release());
      ++result.records;
    }
  }
  if (TagOf(word) != kTagEndBlock) return fail("final_block");
  SkipEndBlockRest(f);
  f.close();
  ui.SetStatusText(Dx(DialogLabel::CadenaDecodMeasEvent));
  return result;
}

}  // namespace ks::download
