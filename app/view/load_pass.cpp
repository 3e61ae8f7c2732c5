/*
 * Prepares the view for a loaded measurement in one walk over its records. Each record's kind
 * selects a rule, which marks the charts that have data, counts records, raises unit exponents or
 * lists event items. Some rules also change the record itself, by writing an altered copy back
 * into the store. Results are added to what the view already holds, so a second run would count
 * everything twice. InferNominalFrequency uses the frequency count made here and therefore has to
 * run after the pass.
 */
#include "app/view/load_pass.h"

#include <cmath>

#include "app/model/record_bits.h"
#include "app/model/record_services.h"

namespace ks::view {

namespace {

using charts::CodeCounters;
using charts::CountersOfCode;

// 10^(e+3) for the exponents a cell can reach (multiples of 3).
double PowerAbove(int32_t exponent) {
  // Entry i is 10^(3i+3): exponent 6 picks index 2, which is 1e9.
  static const double table[] = {1e3, 1e6, 1e9, 1e12, 1e15, 1e18, 1e21, 1e24, 1e27, 1e30};
  if (exponent >= 0 && exponent % 3 == 0 && exponent / 3 < static_cast<int>(std::size(table)))
    return table[exponent / 3];
  // Covers negative exponents, those that are not multiples of 3 and those past the table; -3
  // gives 1.
  return std::pow(10.0, exponent + 3);
}

// One step of the exponent rule: raise the cell by 3 when 10^(e+3) is below the
// value (a NaN never raises it).
void RaiseExponent(int32_t& cell, double value) {
  // Moves one step per call. A cell at 0 that meets 5e6 goes to 3, and a second such value takes
  // it to 6, where 1e9 is no longer below it. A value of exactly 1000 leaves the cell at 0.
  if (PowerAbove(cell) < value) cell += 3;
}

// The panels a code's rule and exponent cell name, resolved once per pass.
struct CodePanels {
  // Either pointer is null when the kind names no such panel.
  GraficosPanel* charts = nullptr;
  GraficosPanel* exponents = nullptr;
};

// Holds references to the view and its measurement, which must outlive it. The flags gather over
// Run, so an object serves for one run.
class Pass {
 public:
  explicit Pass(ViewState& v) : v_(v), store_(v.measurement().records), config_(v.measurement().config) {
    // Resolves the panels by type code up front, so that the walk needs just an array read per
    // record.
    for (int c = 0; c < kTypeCodeCount; ++c) {
      const RecordKind& k = kRecordKinds[c];
      panels_[c].charts = k.viewPanel == ViewPanel::None ? nullptr : v.Panel(static_cast<int>(k.viewPanel));
      panels_[c].exponents = k.expPanel == ViewPanel::None ? nullptr : v.Panel(static_cast<int>(k.expPanel));
    }
  }

  LoadPassFlags Run(WorkProgress* progress) {
    const int32_t n = store_.ItemCount();
    for (int32_t k = 0; k < n; ++k) {
      // Tested at item 0 too, so a stop requested early leaves the view untouched. A later stop
      // leaves it partly filled, which flags_.stopped reports.
      if (progress && static_cast<uint64_t>(k) % kProgressBatch == 0) {
        progress->Advance(static_cast<uint64_t>(k));
        if (progress->StopRequested()) {
          flags_.stopped = true;
          return flags_;
        }
      }
      const ItemInfo& info = store_.InfoAt(k);
      const uint8_t t = info.typeCode;
      const uint8_t mask = info.channelMask;
      // Keeps the mask of the first record of each type; later records with another mask do not
      // change it.
      if (!v_.FirstMaskSeen[t]) {
        v_.FirstMaskSeen[t] = true;
        v_.FirstMaskOfType[t] = mask;
      }
      const RecordKind& kind = KindOf(t);
      switch (kind.viewRule) {
        case ViewRule::Skip: break;
        case ViewRule::Channels: Channels(k, t, mask, kind); break;
        case ViewRule::Total: Total(k, t, kind); break;
        case ViewRule::CountOnly: AddOwn(t); break;
        case ViewRule::VHarmList:
          // The list keeps the item index; after that the record is treated like any other channel
          // record.
          v_.VHarmItems.push_back(k);
          Channels(k, t, mask, kind);
          break;
        case ViewRule::AHarmList:
          v_.AHarmItems.push_back(k);
          Channels(k, t, mask, kind);
          break;
        case ViewRule::InterVHarmList:
          v_.InterVHarmItems.push_back(k);
          Channels(k, t, mask, kind);
          break;
        case ViewRule::InterAHarmList:
          v_.InterAHarmItems.push_back(k);
          Channels(k, t, mask, kind);
          break;
        case ViewRule::Tdd:
          // Runs before the rescale, so whatever it reads from the record is the value before
          // division.
          Channels(k, t, mask, kind);
          if (v_.measurement().tddScaled) RescaleTdd(k);
          break;
        case ViewRule::DcGroups: DcGroups(t, mask); break;
        case ViewRule::DipSwell: DipSwell(k, t); break;
        case ViewRule::Interruption: Interruption(k, t); break;
        case ViewRule::Rvc: Rvc(k, t); break;
        case ViewRule::Transient: Transient(k, t); break;
        case ViewRule::Inrush: Inrush(k, t); break;
        case ViewRule::Profile: Profile(k, t); break;
        case ViewRule::WaveEvent: WaveEvent(k); break;
        case ViewRule::Waveform: Waveform(mask); break;
        case ViewRule::Motor:
        case ViewRule::MotorDerated: Motor(k, t, kind); break;
      }
    }
    return flags_;
  }

 private:
  static void Flag(GraficosPanel* p, int chart) {
    // Kinds without a panel and charts outside the panel are ignored, so callers need no test of
    // their own.
    if (!p || chart < 0 || chart >= charts::kPanelCharts) return;
    p->shown[chart] = true;
    p->exists[chart] = true;
  }

  void AddOwn(uint8_t t) {
    const CodeCounters& c = CountersOfCode(t);
    // A negative row means that the code has no counter of its own.
    if (c.own >= 0) ++v_.Counts.value[c.own];
  }

  // The value that raises an exponent cell for channel n of the record at k.
  double ExponentValue(const Base* r, const RecordKind& kind, int n, uint8_t mask) const {
    // Such a record has one value and no channel slots, so it is read before the mask is looked
    // at.
    if (kind.expValue == ViewExpValue::Single) {
      return std::fabs(static_cast<const UnbalanceVn*>(r)->maxValue);
    }
    const auto* m = static_cast<const Medida*>(r);
    // Values sit in slots derived from the mask, so channel n is not necessarily slot n.
    const int slot = MaskBitSlot(n, mask);
    // NaN compares false in RaiseExponent and so leaves the cell as it is.
    if (slot < 0 || slot >= 8) return std::nan("");
    switch (kind.expValue) {
      case ViewExpValue::Max: return m->maxValues[static_cast<uint32_t>(slot)];
      case ViewExpValue::Abs: return std::fabs(m->maxValues[static_cast<uint32_t>(slot)]);
      case ViewExpValue::Energy:
        // Tipo '5' takes energy from the maxima, other types from the averages.
        return config_.Tipo == '5' ? m->maxValues[static_cast<uint32_t>(slot)]
                                   : m->avgValues[static_cast<uint32_t>(slot)];
      case ViewExpValue::EnergyMax: return m->maxValues[static_cast<uint32_t>(slot)];
      case ViewExpValue::None:
      case ViewExpValue::Single: break;
    }
    return std::nan("");
  }

  void Channels(int32_t k, uint8_t t, uint8_t mask, const RecordKind& kind) {
    const CodePanels& p = panels_[t];
    // Harmonics in monitor mode pass over channel 3 entirely: no chart, no count, no exponent.
    const bool skipNeutral = kind.viewPanel == ViewPanel::Harmonics && config_.appMode == kAppMonitor;
    const bool wantsRecord = kind.expValue != ViewExpValue::None && p.exponents;
    const Base* r = nullptr;
    bool any = false, anyV = false, anyA = false;
    int lowest = -1;
    // A negative first channel means that the kind has no channels, and the loop does not run.
    for (int n = kind.viewFirstChannel; n >= 0 && n <= kind.viewLastChannel; ++n) {
      if (skipNeutral && n == 3) continue;
      if (!MaskBit(n, mask)) continue;
      Flag(p.charts, n + kind.viewChartShift);
      any = true;
      (n < 4 ? anyV : anyA) = true;
      // Channels are visited in ascending order, so the first hit is the lowest.
      if (lowest < 0) lowest = n;
      if (wantsRecord) {
        // Fetched once, at the first channel that needs it. If the fetch fails, the charts are
        // still flagged and the record still counts.
        if (!r) r = store_.ItemAt(k);
        if (!r) continue;
        // With expColumn 1, channel 2 uses column 3 if the kind has a cell per channel, else
        // column 1.
        const int col = kind.expColumn + (kind.expPerChannel ? n : 0);
        if (col < charts::kPanelCharts)
          RaiseExponent(p.exponents->unitExponent[kind.expRow][col], ExponentValue(r, kind, n, mask));
      }
    }
    // Energy shares one unit across columns 0 to 3, taken from the lowest channel present. With
    // expColumn 0, lowest channel 1 and cells {3, 6, 0, 0}, all four become 6. The cell is read
    // first because the loop overwrites it.
    if (wantsRecord && any && p.exponents && IsEnergyValue(kind.expValue)) {
      int32_t* row = p.exponents->unitExponent[kind.expRow];
      const int32_t lowestCell = row[kind.expColumn + lowest];
      for (int c = 0; c < 4; ++c) row[c] = lowestCell;
    }
    Count(t, kind.viewCount, any, anyV, anyA);
  }

  static bool IsEnergyValue(ViewExpValue v) { return v == ViewExpValue::Energy || v == ViewExpValue::EnergyMax; }

  // Adds the record to the counters its kind asks for; missing counters are skipped. Channels 1
  // and 5 under AllVoltsAmps raise the all-channels, voltage and current counters, while channels
  // 0 to 2 raise only the first two.
  void Count(uint8_t t, ViewCount how, bool any, bool anyV, bool anyA) {
    const CodeCounters& c = CountersOfCode(t);
    auto add = [&](int row) {
      if (row >= 0) ++v_.Counts.value[row];
    };
    switch (how) {
      case ViewCount::None: break;
      case ViewCount::Once:
        if (any) add(c.own);
        break;
      case ViewCount::Always: add(c.own); break;
      // Counted even if no channel was found, unlike the two counters it falls through to.
      case ViewCount::AllVoltsAmps: add(c.allChannels); [[fallthrough]];
      case ViewCount::VoltsAmps:
        if (anyV) add(c.voltage);
        if (anyA) add(c.current);
        break;
    }
  }

  void Total(int32_t k, uint8_t t, const RecordKind& kind) {
    const CodePanels& p = panels_[t];
    // For these kinds viewFirstChannel is the chart number itself.
    Flag(p.charts, kind.viewFirstChannel);
    AddOwn(t);
    if (p.exponents && kind.expValue == ViewExpValue::Single) {
      if (const Base* r = store_.ItemAt(k))
        RaiseExponent(p.exponents->unitExponent[kind.expRow][kind.expColumn], ExponentValue(r, kind, 0, 0));
    }
  }

  void Motor(int32_t k, uint8_t t, const RecordKind& kind) {
    const CodePanels& p = panels_[t];
    Flag(p.charts, kind.viewFirstChannel);
    AddOwn(t);
    if (!p.exponents) return;
    const auto* r = static_cast<const UnbalanceVn*>(store_.ItemAt(k));
    if (!r) return;
    RaiseExponent(p.exponents->unitExponent[kind.expRow][kind.expColumn], std::fabs(r->maxValue));
    if (kind.viewRule == ViewRule::MotorDerated) {
      // The maximum derated power is drawn with the mechanical power, on its
      // axis and in its unit (the rating in W, though the field's name says
      // kW, or hp): it takes a share in the power's exponent.
      const MotorRatings& m = config_.motorRatings;
      const bool hp = m.mechanicalPowerUnit != 0.0f;
      const double rated = hp ? m.ratedPowerHP : m.ratedPowerKW;
      // Row 16 has separate cells for the two units. A maximum of 0.8 with rating 10000 and
      // service factor 1.15 gives 9200, which lifts a cell at 0 to 3.
      RaiseExponent(p.exponents->unitExponent[16][hp ? 5 : 0], std::fabs(r->maxValue * rated * m.ratedServiceFactor));
    }
  }

  void DcGroups(uint8_t t, uint8_t mask) {
    const CodeCounters& c = CountersOfCode(t);
    // Only channels 0 and 4 are tested, one for each group, so a record adds at most one to each
    // counter.
    if (MaskBit(0, mask) && c.voltage >= 0) ++v_.Counts.value[c.voltage];
    if (MaskBit(4, mask) && c.current >= 0) ++v_.Counts.value[c.current];
  }

  // Marks the channel of an event; false for a channel outside 0..7 (the event
  // is passed over).
  bool EventChannel(unsigned channel) {
    if (channel > 7) return false;
    v_.ChannelAvailable[channel] = true;
    v_.DipsSwellsChannels[channel] = true;
    return true;
  }

  void DipSwell(int32_t k, uint8_t t) {
    const auto* d = static_cast<const Dip*>(store_.ItemAt(k));
    // A missing record, or one with the lowest bit of its event word set, is neither counted nor
    // marked.
    if (!d || (d->eventWord & 1u) != 0) return;
    // Marks the channel first, and counts only if it was in range.
    if (EventChannel(d->phase)) AddOwn(t);
  }

  void Interruption(int32_t k, uint8_t t) {
    const auto* d = static_cast<const Interrupcion*>(store_.ItemAt(k));
    if (!d || (d->eventWord & 1u) != 0) return;
    if (EventChannel(d->phase)) AddOwn(t);
  }

  void Rvc(int32_t k, uint8_t t) {
    const auto* d = static_cast<const VRT*>(store_.ItemAt(k));
    if (!d) return;
    if (EventChannel(d->phase)) AddOwn(t);
  }

  // Writes a changed copy of the record at k back into the store.
  template <typename T, typename F>
  void WriteBack(int32_t k, F&& change) {
    // Stored records are read-only here, so the change is made on a clone that then replaces the
    // item. T must be the record's real type, as the cast is unchecked.
    const Base* r = store_.ItemAt(k);
    if (!r) return;
    OwnedRecord copy = CloneRecord(*r);
    if (!copy) return;
    ++flags_.recordsCopied;
    change(static_cast<T&>(*copy));
    v_.measurement().records.UpdateItem(k, *copy);
  }

  void Transient(int32_t k, uint8_t t) {
    if (v_.FirstTransientItem < 0) v_.FirstTransientItem = k;
    v_.LastTransientItem = k;
    const CodeCounters& c = CountersOfCode(t);
    // Numbers start at 1 and follow item order; a code without a counter gets 0.
    const int32_t number = c.own >= 0 ? ++v_.Counts.value[c.own] : 0;
    WriteBack<Transitorio>(k, [&](Transitorio& r) { r.number = number; });
    Flag(panels_[t].charts, 0);
  }

  void Inrush(int32_t k, uint8_t t) {
    if (v_.FirstInrushItem < 0) v_.FirstInrushItem = k;
    v_.LastInrushItem = k;
    // Also numbered from 1, whereas profiles and wave events below store positions from 0.
    const int32_t number = ++v_.CountInrushCurrent;
    WriteBack<InrushCurrent>(k, [&](InrushCurrent& r) { r.traceNumber = number; });
    Flag(panels_[t].charts, 0);
    v_.DipsSwellsChannels[0] = true;
    flags_.inrushLoaded = true;
  }

  void Profile(int32_t k, uint8_t t) {
    v_.ProfileList.push_back(k);
    const auto* r = static_cast<const PerfilRMS*>(store_.ItemAt(k));
    // A record that cannot be read stays in the list but marks no channels.
    const uint8_t channels = r ? r->profileMask : 0;
    for (int n = 0; n < 8; ++n) {
      if (!MaskBit(n, channels)) continue;
      Flag(panels_[t].charts, n);
      v_.DipsSwellsChannels[n] = true;
    }
    // Taken after the push, so the third profile gets position 2.
    const int32_t position = static_cast<int32_t>(v_.ProfileList.size()) - 1;
    WriteBack<PerfilRMS>(k, [&](PerfilRMS& p) { p.listPosition = position; });
    flags_.profilesLoaded = true;
  }

  void WaveEvent(int32_t k) {
    v_.EventoVessorList.push_back(k);
    const auto* r = static_cast<const EventoVessor*>(store_.ItemAt(k));
    // Read before WriteBack replaces the record; a missing record counts as a word of 0.
    const uint32_t w = r ? r->eventWord : 0;
    // The pages open on the first event, drawn on its own phase; stepping to
    // another event draws that one's (ViewState::SelectWaveEvent).
    if (v_.EventoVessorList.size() == 1) {
      const std::array<bool, 8> on = EventChannelsOfWord(w, config_.Topol);
      for (int n = 0; n < 8; ++n) v_.WaveEventChannels[n] = v_.RmsEventChannels[n] = on[static_cast<size_t>(n)];
    }
    const auto position = static_cast<uint32_t>(v_.EventoVessorList.size() - 1);
    WriteBack<EventoVessor>(k, [&](EventoVessor& e) { e.eventNumber = position; });
    // One event with bit 18 set is enough to turn on both flags for the whole view.
    if ((w & (1u << 18)) != 0) {
      v_.HasRmsEvents = true;
      v_.HasWaveEvents = true;
    }
  }

  void Waveform(uint8_t mask) {
    // The application mode decides which pair of channel arrays and which page the records belong
    // to.
    const bool powerWave = config_.appMode == kAppPowerWave;
    for (int n = 0; n < 8; ++n) {
      if (!MaskBit(n, mask)) continue;
      v_.ChannelAvailable[n] = true;
      if (powerWave) {
        v_.PowerWaveChannelsShown[n] = v_.PowerWaveChannelsAvailable[n] = true;
      } else {
        v_.WaveformChannelsShown[n] = v_.WaveformChannelsAvailable[n] = true;
      }
    }
    // The page's single chart is flagged even when the mask holds no channel.
    Flag(v_.Panel(powerWave ? charts::kPagePowerWave : charts::kPageWaveform), 0);
  }

  void RescaleTdd(int32_t k) {
    const float load = v_.measurement().config.demandCurrent;
    if (!(load > 0.0f) || !std::isfinite(load)) return;  // no current to divide by
    // Divides just the slots of channels in the mask: with a demand current of 200, a stored 50
    // becomes 0.25. Running it again would divide again.
    WriteBack<Medida>(k, [&](Medida& m) {
      for (int n = 0; n < 8; ++n) {
        if (!MaskBit(n, m.mask)) continue;
        const int slot = MaskBitSlot(n, m.mask);
        if (slot < 0 || slot >= 8) continue;
        const auto s = static_cast<uint32_t>(slot);
        m.maxValues[s] /= load;
        m.avgValues[s] /= load;
        m.minValues[s] /= load;
      }
    });
  }

  ViewState& v_;
  // The same store that WriteBack updates through the view, so later reads see the changed
  // records.
  const ks::vector& store_;
  const Configuration& config_;
  CodePanels panels_[kTypeCodeCount];
  LoadPassFlags flags_;
};

}  // namespace

LoadPassFlags RunLoadPass(ViewState& view, WorkProgress* progress) { return Pass(view).Run(progress); }

// Sets the nominal frequency to 50 or 60 from the mean of the recorded averages. Without frequency
// records, or for Tipo '5', the configured value stays.
void InferNominalFrequency(ViewState& view) {
  Configuration& config = view.measurement().config;
  const int32_t count = view.Counts[charts::CountFrecuencia];
  if (count <= 0 || config.Tipo == '5') return;
  const ks::vector& store = view.measurement().records;
  double sum = 0.0;
  for (int32_t k = 0; k < store.ItemCount(); ++k) {
    if (store.InfoAt(k).typeCode != code::Frecuencia) continue;
    if (const auto* r = static_cast<const UnbalanceVn*>(store.ItemAt(k))) sum += r->avgValue;
  }
  // Covers the case where no record could be read, which would otherwise come out as 50.
  if (sum == 0.0) return;
  const double mean = sum / count;
  // The limit is the root mean square of 50 and 60, about 55.23: a mean of 55.1 gives 50 and one
  // of 55.3 gives 60.
  config.FNom = mean > std::sqrt((50.0 * 50.0 + 60.0 * 60.0) / 2.0) ? 60.0f : 50.0f;
}

// Splits an interval in days into minutes and seconds within the hour; whole hours are dropped. An
// interval of 930500 ms gives 15 minutes, 30 seconds and subSecond true.
IntervalParts SplitInterval(DateTime interval) {
  // Rounding to whole milliseconds keeps tiny errors of the day fraction from setting subSecond or
  // losing a second.
  const double ms = std::round(interval * 86400000.0);
  // Negative, infinite and NaN intervals count as 0, which also keeps the integer cast defined.
  const int64_t total = std::isfinite(ms) && ms > 0 ? static_cast<int64_t>(ms) : 0;
  IntervalParts p;
  p.minutes = (total / 60000) % 60;
  p.seconds = (total / 1000) % 60;
  p.subSecond = total % 1000 != 0;
  return p;
}

}  // namespace ks::view
