#include "tools/demo/demo_trend_events.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>

#include "app/model/event_records.h"
#include "app/model/medida.h"
#include "app/model/record_bits.h"
#include "app/model/trend_records.h"

namespace ks::demo {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();
// A time stamp within this of another is the same instant (a millisecond).
constexpr double kSameInstant = 1.0 / 86400000.0;
constexpr double kResidual = kInterruptionResidual;

// What the events of one interval did on each phase (0..2).
struct Disturbance {
  double seconds = 0.0;                      // the interval's length
  float residual = 0.0f;                     // the voltage left while the supply is lost
  float lowest[3] = {kNone, kNone, kNone};   // the lowest RMS voltage
  float highest[3] = {kNone, kNone, kNone};  // the highest RMS voltage
  float step[3] = {0.0f, 0.0f, 0.0f};        // the largest rapid change
  float peak[3] = {0.0f, 0.0f, 0.0f};        // the largest instantaneous voltage
  double outage[3] = {0.0, 0.0, 0.0};        // the seconds without supply
  // What an event record (an RMS profile, a wave event) shows of each of the
  // eight channels: its lowest and highest half-cycle value, its largest
  // instantaneous one.
  float shownLow[8] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
  float shownHigh[8] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
  float shownPeak[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::vector<HarmonicEvent> harmonics;

  bool Any() const {
    for (int p = 0; p < 3; ++p)
      if (!std::isnan(lowest[p]) || !std::isnan(highest[p]) || step[p] > 0 || peak[p] > 0 || outage[p] > 0) return true;
    for (int c = 0; c < 8; ++c)
      if (!std::isnan(shownLow[c]) || !std::isnan(shownHigh[c]) || shownPeak[c] > 0) return true;
    return !harmonics.empty();
  }
  void Show(int channel, float low, float high) {
    if (channel < 0 || channel > 7 || std::isnan(low) || std::isnan(high)) return;
    shownLow[channel] = std::isnan(shownLow[channel]) ? low : std::min(shownLow[channel], low);
    shownHigh[channel] = std::isnan(shownHigh[channel]) ? high : std::max(shownHigh[channel], high);
  }
  // The share of the interval the phase had its supply.
  double Live(int phase) const { return seconds > 0 ? std::clamp(1.0 - outage[phase] / seconds, 0.0, 1.0) : 1.0; }
  // The share of the interval all three phases had it.
  double SupplyLive() const { return std::min({Live(0), Live(1), Live(2)}); }
  // The lowest RMS voltage of a phase whose voltage is otherwise `usual`:
  // a dip's residual voltage, or the residual of a loss of its supply.
  float Low(int phase, float usual) const { return std::isnan(lowest[phase]) ? usual : std::min(usual, lowest[phase]); }
  bool Lowered(int phase) const { return !std::isnan(lowest[phase]); }
  float High(int phase, float usual) const { return std::isnan(highest[phase]) ? usual : highest[phase]; }
};

// The mean of an interval's values that lost a share (1 - live) of it to a
// loss of supply, at the residual share of the values: an RMS value (the
// root of the mean of the squares) or an average power (at the square of it).
double RmsShare(double live) { return std::sqrt(live + (1.0 - live) * kResidual * kResidual); }
double PowerShare(double live) { return live + (1.0 - live) * kResidual * kResidual; }

void Lower(float& v, float to) {
  if (!std::isnan(to)) v = std::min(v, to);
}
void Raise(float& v, float to) {
  if (!std::isnan(to)) v = std::max(v, to);
}

// The seconds of [start, start + length] within the interval [from, to).
double SecondsWithin(DateTime start, DateTime length, DateTime from, DateTime to) {
  return std::max(0.0, std::min(start + length, to) - std::max(start, from)) * kSecondsPerDay;
}
// Whether [start, start + length] falls in the interval [from, to): it
// starts there, or it lasts into it.
bool Within(DateTime start, DateTime length, DateTime from, DateTime to) {
  return start < to - kSameInstant && (start >= from - kSameInstant || start + length > from + kSameInstant);
}

// The event records among the records.
std::vector<const Base*> EventsOf(const std::vector<Base*>& records) {
  std::vector<const Base*> events;
  for (const Base* r : records)
    if (r->type == code::Dip || r->type == code::Swell || r->type == code::Interrupcion || r->type == code::VRT ||
        r->type == code::Transitorio || r->type == code::EventoVessor || r->type == code::PerfilRMS)
      events.push_back(r);
  return events;
}

// What the events did in the interval [from, to).
Disturbance DisturbanceIn(const std::vector<const Base*>& events, const std::vector<HarmonicEvent>& harmonics,
                          DateTime from, DateTime to, float nominalVoltage) {
  Disturbance d;
  d.seconds = (to - from) * kSecondsPerDay;
  d.residual = static_cast<float>(kResidual * nominalVoltage);
  for (const Base* e : events) {
    if (e->type == code::Dip || e->type == code::Swell) {
      const auto& dip = *static_cast<const Dip*>(e);
      if (dip.phase > 2 || !Within(dip.timeStamp, dip.duration, from, to)) continue;
      if (e->type == code::Dip)
        d.lowest[dip.phase] = std::isnan(d.lowest[dip.phase]) ? dip.level : std::min(d.lowest[dip.phase], dip.level);
      else
        d.highest[dip.phase] = std::isnan(d.highest[dip.phase]) ? dip.level : std::max(d.highest[dip.phase], dip.level);
    } else if (e->type == code::Interrupcion) {
      const auto& cut = *static_cast<const Interrupcion*>(e);
      if (cut.phase > 2 || !Within(cut.timeStamp, cut.duration, from, to)) continue;
      d.lowest[cut.phase] = std::isnan(d.lowest[cut.phase]) ? d.residual : std::min(d.lowest[cut.phase], d.residual);
      d.outage[cut.phase] += SecondsWithin(cut.timeStamp, cut.duration, from, to);
    } else if (e->type == code::VRT) {
      const auto& change = *static_cast<const VRT*>(e);
      if (change.phase > 2 || !Within(change.timeStamp, 0.0, from, to)) continue;
      d.step[change.phase] = std::max(d.step[change.phase], std::fabs(change.level));
    } else if (e->type == code::Transitorio) {
      const auto& t = *static_cast<const Transitorio*>(e);
      if (!Within(t.timeStamp, t.duration, from, to)) continue;
      for (int c = 0; c < 3; ++c) {
        if (!MaskBit(c, t.mask)) continue;
        for (uint32_t i = 0; i < t.samples[c].size(); ++i) d.peak[c] = std::max(d.peak[c], std::fabs(t.samples[c][i]));
      }
    } else if (e->type == code::EventoVessor) {
      // Each half cycle in the interval it ends in.
      const auto& w = *static_cast<const EventoVessor*>(e);
      bool any = false;
      for (uint32_t k = 0; k < w.halfCycleCount && k < w.halfCycleTimes.size(); ++k) {
        if (!Within(w.halfCycleTimes[k], 0.0, from, to)) continue;
        any = true;
        for (int c = 0; c < 8; ++c) {
          if (!MaskBit(c, w.mask)) continue;
          const CycData& v = w.halfCycles[k].channels[static_cast<size_t>(c)];
          d.Show(c, std::min({v.value1, v.value2, v.value3}), std::max({v.value1, v.value2, v.value3}));
        }
      }
      for (int c = 0; any && c < 8 && static_cast<size_t>(c) < w.waveforms.size(); ++c) {
        if (!MaskBit(c, w.mask)) continue;
        for (uint32_t i = 0; i < w.sampleCount && i < w.waveforms[c].samples.size(); ++i)
          d.shownPeak[c] = std::max(d.shownPeak[c], static_cast<float>(std::fabs(w.waveforms[c].samples[i])));
      }
    } else if (e->type == code::PerfilRMS) {
      const auto& p = *static_cast<const PerfilRMS*>(e);
      for (int c = 0; c < 8; ++c) {
        if (!MaskBit(c, p.profileMask)) continue;
        for (size_t k = 0; k < p.avgProfile[c].size(); ++k) {
          // Point k is the half cycle that ends k steps after the profile's time.
          if (!Within(p.timeStamp + static_cast<double>(k) * p.interval, 0.0, from, to)) continue;
          float low = p.avgProfile[c][k], high = low;
          if (p.hasMinProfile && k < p.minProfile[c].size()) low = std::min(low, p.minProfile[c][k]);
          if (p.hasMaxProfile && k < p.maxProfile[c].size()) high = std::max(high, p.maxProfile[c][k]);
          d.Show(c, low, high);
        }
      }
    }
  }
  for (const HarmonicEvent& h : harmonics)
    if (h.phase >= 0 && h.phase < 3 && Within(h.start, 0.0, from, to)) d.harmonics.push_back(h);
  return d;
}

// How a trend's interval values hold the events.
enum class Law {
  PhaseAndCurrent,  // RMS-like views of the phase voltages (0..2) and the currents (4..7)
  Peak,             // the same, instantaneous: a transient's peak too
  LineVoltage,      // the phase-to-phase voltages L12, L23, L31
  Power,            // an average power of the phases and their total
  SinglePower,      // a single average power (or a quantity of the motor it drives)
  SingleCurrent,    // a single RMS current
  PositiveVoltage,  // the positive-sequence voltage
  Energy,           // the energy counted so far, of a power
  Thd,              // the distortion of the phases, in percent of the fundamental
};

struct Rule {
  uint8_t code;
  Law law;
  double ratio = 1.0;  // the view's value at an RMS voltage of 1 V
  uint8_t power = 0;   // of an energy: the power it counts
};

const Rule kRules[] = {
    {code::RMSVoltPhN, Law::PhaseAndCurrent},
    {code::RMSCurrent, Law::PhaseAndCurrent},
    {code::MedidaHalfCycle, Law::PhaseAndCurrent},
    {code::MedidaFund, Law::PhaseAndCurrent, 0.995},
    {code::MedidaPeak, Law::Peak, 1.41},
    {code::RMSVoltPhPh, Law::LineVoltage},
    {code::PActiva, Law::Power},
    {code::PReactiva, Law::Power},
    {code::PAparente, Law::Power},
    {code::WFund, Law::Power},
    {code::HarmDistortion, Law::Power},
    {code::DPotencia, Law::Power},
    {code::LossLoadActive, Law::Power},
    {code::LossLoadReactive, Law::Power},
    {code::LossLoadUnbalance, Law::Power},
    {code::LossLoadHarmonic, Law::Power},
    {code::LossLoadNeutral, Law::Power},
    {code::LossLoadTotal, Law::Power},
    {code::LossSourceUnbalance, Law::Power},
    {code::LossSourceHarmonic, Law::Power},
    {code::LossSourceTotal, Law::Power},
    {code::ActLoadUnbalance, Law::Power},
    {code::UnbalancePower, Law::SinglePower},
    {code::MotorPowerW, Law::SinglePower},
    {code::MotorTorqueNM, Law::SinglePower},
    {code::MotorSpeed, Law::SinglePower},
    {code::SequenceApos, Law::SingleCurrent},
    {code::SequenceVpos, Law::PositiveVoltage},
    {code::EActiva, Law::Energy, 1.0, code::PActiva},
    {code::EReactiva, Law::Energy, 1.0, code::PReactiva},
    {code::THD_SF, Law::Thd},
    {code::THD_GF, Law::Thd},
    {code::THD, Law::Thd},
};

const Rule* RuleOf(uint8_t code) {
  for (const Rule& r : kRules)
    if (r.code == code) return &r;
  return nullptr;
}

// One channel's three values of a Medida record.
struct Triple {
  float& max;
  float& avg;
  float& min;
};
Triple TripleOf(Medida& m, int channel) {
  const auto slot = static_cast<size_t>(MaskBitSlot(channel, m.mask));
  return {m.maxValues[slot], m.avgValues[slot], m.minValues[slot]};
}

// The magnitude of the voltage between two phases 120 degrees apart.
float LineOf(float a, float b) { return std::sqrt(a * a + b * b + a * b); }

// The power lost to an interruption so far, in watt hours (or var hours) by
// power code and channel.
using LostEnergy = std::map<uint8_t, std::array<double, 8>>;

void CarryInMedida(Medida& m, const Rule& rule, const Disturbance& d, double hours, LostEnergy& lost) {
  switch (rule.law) {
    case Law::PhaseAndCurrent:
    case Law::Peak:
      for (int c = 0; c < 8; ++c) {
        if (!MaskBit(c, m.mask)) continue;
        Triple v = TripleOf(m, c);
        {
          // What an event record of the interval shows lies within it.
          const auto r = static_cast<float>(rule.ratio);
          Lower(v.min, d.shownLow[c] * r);
          Raise(v.max, d.shownHigh[c] * r);
          if (rule.law == Law::Peak && d.shownPeak[c] > 0) Raise(v.max, d.shownPeak[c]);
        }
        if (c == 3) continue;
        const int phase = c < 3 ? c : c - 4;
        const double live = phase < 3 ? d.Live(phase) : d.SupplyLive();
        if (c < 3) {
          const auto r = static_cast<float>(rule.ratio);
          Lower(v.min, d.lowest[c] * r);
          Raise(v.max, d.highest[c] * r);
          if (d.step[c] > 0) Lower(v.min, v.max - d.step[c] * r);
          if (rule.law == Law::Peak && d.peak[c] > 0) Raise(v.max, d.peak[c]);
        }
        if (live < 1.0) {
          if (c >= 4) Lower(v.min, static_cast<float>(kResidual * v.avg));  // the current at the residual voltage
          v.avg = static_cast<float>(v.avg * RmsShare(live));
        }
      }
      break;
    case Law::LineVoltage:
      for (int c = 0; c < 3; ++c) {
        if (!MaskBit(c, m.mask)) continue;
        Triple v = TripleOf(m, c);
        const int a = c, b = (c + 1) % 3;
        const float phase = v.avg / std::sqrt(3.0f);
        if (d.Lowered(a) || d.Lowered(b)) Lower(v.min, LineOf(d.Low(a, phase), d.Low(b, phase)));
        if (!std::isnan(d.highest[a]) || !std::isnan(d.highest[b]))
          Raise(v.max, LineOf(d.High(a, phase), d.High(b, phase)));
        const float step = std::max(d.step[a], d.step[b]) * std::sqrt(3.0f) / 2.0f;
        if (step > 0) Lower(v.min, v.max - step);
        const double live = std::min(d.Live(a), d.Live(b));
        if (live < 1.0) v.avg = static_cast<float>(v.avg * RmsShare(live));
      }
      break;
    case Law::Power: {
      double before = 0.0, after = 0.0;
      for (int c = 0; c < 3; ++c) {
        if (!MaskBit(c, m.mask)) continue;
        Triple v = TripleOf(m, c);
        const double live = d.Live(c), was = v.avg;
        before += was;
        if (live < 1.0) {
          Lower(v.min, static_cast<float>(PowerShare(0.0) * v.avg));
          v.avg = static_cast<float>(v.avg * PowerShare(live));
        }
        after += v.avg;
        lost[m.type][c] += (was - v.avg) * hours;
      }
      if (MaskBit(3, m.mask)) {
        Triple v = TripleOf(m, 3);
        const double share = before != 0.0 ? after / before : PowerShare(d.SupplyLive()), was = v.avg;
        if (d.SupplyLive() < 1.0) Lower(v.min, static_cast<float>(PowerShare(0.0) * v.avg));
        v.avg = static_cast<float>(v.avg * share);
        v.min = std::min(v.min, v.avg);
        lost[m.type][3] += (was - v.avg) * hours;
      }
      break;
    }
    case Law::Energy: {
      const auto counted = lost.find(rule.power);
      if (counted == lost.end()) break;
      for (int c = 0; c < 8; ++c) {
        if (!MaskBit(c, m.mask)) continue;
        Triple v = TripleOf(m, c);
        const auto gone = static_cast<float>(counted->second[static_cast<size_t>(c)]);
        v.max -= gone;
        v.avg -= gone;
        v.min -= gone;
      }
      break;
    }
    case Law::Thd:
      for (const HarmonicEvent& h : d.harmonics) {
        if (!MaskBit(h.phase, m.mask)) continue;
        Triple v = TripleOf(m, h.phase);
        // The harmonic one part of the distortion: never more than all of it.
        v.avg = std::sqrt(v.avg * v.avg + h.level * h.level);
        v.max = std::max(v.max, std::sqrt(v.max * v.max + h.level * h.level));
      }
      break;
    default: break;
  }
}

void CarryInSingle(UnbalanceVn& u, const Rule& rule, const Disturbance& d) {
  const double live = d.SupplyLive();
  switch (rule.law) {
    case Law::SinglePower:
      if (live < 1.0) {
        Lower(u.minValue, static_cast<float>(PowerShare(0.0) * u.avgValue));
        u.avgValue = static_cast<float>(u.avgValue * PowerShare(live));
      }
      break;
    case Law::SingleCurrent:
      if (live < 1.0) {
        Lower(u.minValue, static_cast<float>(kResidual * u.avgValue));
        u.avgValue = static_cast<float>(u.avgValue * RmsShare(live));
      }
      break;
    case Law::PositiveVoltage: {
      // Of one phase's change of magnitude, its third.
      const float v = u.avgValue;
      bool low = false, high = false;
      for (int p = 0; p < 3; ++p) {
        low = low || d.Lowered(p);
        high = high || !std::isnan(d.highest[p]);
      }
      if (low) Lower(u.minValue, (d.Low(0, v) + d.Low(1, v) + d.Low(2, v)) / 3.0f);
      if (high) Raise(u.maxValue, (d.High(0, v) + d.High(1, v) + d.High(2, v)) / 3.0f);
      if (live < 1.0) u.avgValue = static_cast<float>(u.avgValue * RmsShare(live));
      break;
    }
    default: break;
  }
}

void CarryInHarmonics(VHarm& h, const Disturbance& d) {
  for (const HarmonicEvent& e : d.harmonics) {
    if (!MaskBit(e.phase, h.mask) || e.order >= h.harmonics[e.phase].size()) continue;
    ArmMaxMedMin& order = h.harmonics[e.phase][e.order];
    order.avg.real = std::max(order.avg.real, e.level);
    order.max.real = std::max(order.max.real, order.avg.real);
  }
}

// Marks every value of an interval record flagged: the interval held a loss
// of the supply, in which the instrument measured none of it.
void Flag(Base& r) {
  if (IsEventCode(r.type)) return;
  switch (FamilyOf(r.type)) {
    case Family::Medida: {
      auto& m = static_cast<Medida&>(r);
      const int slots = std::min<int>(MaskBitCount(m.mask), static_cast<int>(m.statusWords.size()));
      for (int s = 0; s < slots; ++s) m.statusWords[static_cast<size_t>(s)] |= kStatusFlagged;
      break;
    }
    case Family::UnbalanceVn: static_cast<UnbalanceVn&>(r).statusFlags |= kStatusFlagged; break;
    case Family::Pst: {
      auto& p = static_cast<Pst&>(r);
      for (uint32_t c = 0; c < p.statusFlags.size(); ++c)
        if (MaskBit(static_cast<int>(c), p.mask)) p.statusFlags[c] |= kStatusFlagged;
      break;
    }
    case Family::VHarm: {
      auto& h = static_cast<VHarm&>(r);
      for (uint32_t c = 0; c < h.statusFlags.size(); ++c)
        if (MaskBit(static_cast<int>(c), h.mask)) h.statusFlags[c] |= kStatusFlagged;
      break;
    }
    default: break;
  }
}

}  // namespace

void CarryEventsInTrends(const std::vector<Base*>& records, DateTime interval, float nominalVoltage,
                         const std::vector<HarmonicEvent>& harmonics) {
  const std::vector<const Base*> events = EventsOf(records);
  const double hours = interval * 24.0;
  LostEnergy lost;
  // The disturbance of the interval last asked for, by its end.
  DateTime cachedEnd = -1.0;
  Disturbance cached;
  for (Base* r : records) {
    if (IsEventCode(r->type)) continue;
    if (std::fabs(r->timeStamp - cachedEnd) > kSameInstant) {
      cachedEnd = r->timeStamp;
      cached = DisturbanceIn(events, harmonics, r->timeStamp - interval, r->timeStamp, nominalVoltage);
    }
    // An interval that lost the supply is flagged, every value of it.
    if (cached.outage[0] > 0 || cached.outage[1] > 0 || cached.outage[2] > 0) Flag(*r);
    const Rule* rule = RuleOf(r->type);
    const bool harmonicTable = r->type == code::VHarm && !harmonics.empty();
    if (!rule && !harmonicTable) continue;
    // The energy so far carries what was lost before, with or without an
    // event in its own interval.
    if (!cached.Any() && !(rule && rule->law == Law::Energy)) continue;
    if (harmonicTable) {
      CarryInHarmonics(*static_cast<VHarm*>(r), cached);
    } else if (FamilyOf(r->type) == Family::Medida) {
      CarryInMedida(*static_cast<Medida*>(r), *rule, cached, hours, lost);
    } else if (FamilyOf(r->type) == Family::UnbalanceVn) {
      CarryInSingle(*static_cast<UnbalanceVn*>(r), *rule, cached);
    }
  }
}

void PltOfItsPst(const std::vector<Base*>& records, DateTime interval) {
  std::vector<const Pst*> shortTerm;
  for (const Base* r : records)
    if (r->type == code::Pst) shortTerm.push_back(static_cast<const Pst*>(r));
  const DateTime span = 12 * interval;  // two hours of ten-minute values
  for (Base* r : records) {
    if (r->type != code::Plt) continue;
    auto& plt = *static_cast<Pst*>(r);
    for (uint32_t p = 0; p < plt.values.size() && p < 3; ++p) {
      double cubes = 0.0;
      int n = 0;
      for (const Pst* s : shortTerm) {
        if (s->timeStamp <= plt.timeStamp - span + kSameInstant || s->timeStamp > plt.timeStamp + kSameInstant)
          continue;
        if (p >= s->values.size() || std::isnan(s->values[p])) continue;
        cubes += std::pow(static_cast<double>(s->values[p]), 3.0);
        ++n;
      }
      if (n > 0) plt.values[p] = static_cast<float>(std::cbrt(cubes / n));
    }
  }
}

}  // namespace ks::demo
