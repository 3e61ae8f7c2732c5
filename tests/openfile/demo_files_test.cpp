// The demonstration files as the build writes them (build/demo), opened as a
// user opens them: what one page shows of a measurement the others show
// alike. An event of the Event Profiles, RMS Event and Wave Event pages is in
// the event list (the Spreadsheet, Dips and Swells) at its time and length, a
// total is the sum of its parts, the fundamental of a scale in percent of the
// fundamental is 100, and no fundamental lies above its RMS value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/file/measurement_file.h"
#include "app/model/event_counts.h"
#include "app/model/event_records.h"
#include "app/model/measurement.h"
#include "app/model/medida.h"
#include "app/model/monitor_report.h"
#include "app/model/record_bits.h"
#include "app/model/trend_records.h"
#include "app/platform/numtext.h"
#include "tests/container/container_fixture.h"

namespace ks {
namespace {

constexpr double kMs = 1.0 / 86400000.0;
const char* const kFiles[] = {"demo.hxqo", "monitor.hxqo", "waveform.hxqo", "powerwave.hxqo", "inrush.hxqo"};

class QuietDialogs : public file::FileDialogs {
 public:
  Answer Ask(const std::string&, const std::string&) override { return Answer::No; }
  void Notice(const std::string& text) override { ADD_FAILURE() << text; }
};

// A file of the build, opened, with copies of its records of the codes asked
// for (every record without a code) and its monitor's event list.
struct Opened {
  std::string name;
  Configuration config;
  std::vector<OwnedRecord> records;
  MonitorEventList listed;
  std::vector<const Base*> Of(uint8_t code) const {
    std::vector<const Base*> out;
    for (const OwnedRecord& r : records)
      if (r->type == code) out.push_back(r.get());
    return out;
  }
};

Opened Open(const std::string& name, const std::vector<uint8_t>& codes) {
  Opened o;
  o.name = name;
  const char* build = std::getenv("KESTRUM_BUILD_DIR");
  if (!build) {
    ADD_FAILURE() << "KESTRUM_BUILD_DIR is not set";
    return o;
  }
  Measurement m;
  QuietDialogs dialogs;
  bool renamed = false;
  if (!file::OpenMeasurementFile(std::string(build) + "/demo/" + name, m, dialogs, {}, renamed)) {
    ADD_FAILURE() << name << " does not open";
    return o;
  }
  o.config = m.config;
  o.listed = m.report50160->Events;
  for (int32_t i = 0; i < m.records.ItemCount(); ++i) {
    const Base* r = m.records.ItemAt(i);
    if (r && (codes.empty() || std::find(codes.begin(), codes.end(), r->type) != codes.end()))
      o.records.push_back(m.records.CopyItemAt(i));
  }
  return o;
}

// An event of the event list: a dip, a swell or an interruption.
struct Listed {
  uint8_t code;
  int phase;
  double start, end;
  float level;
};

std::vector<Listed> EventList(const Opened& o) {
  std::vector<Listed> out;
  for (uint8_t code : {code::Dip, code::Swell})
    for (const Base* b : o.Of(code)) {
      const auto& d = *static_cast<const Dip*>(b);
      out.push_back({code, d.phase, d.timeStamp, d.timeStamp + d.duration, d.level});
    }
  for (const Base* b : o.Of(code::Interrupcion)) {
    const auto& r = *static_cast<const Interrupcion*>(b);
    out.push_back({code::Interrupcion, r.phase, r.timeStamp, r.timeStamp + r.duration, 0.0f});
  }
  return out;
}

// A stretch of half-cycle values below the dip threshold (90 % of the
// nominal voltage), as the pages draw it (a value over the half cycle that
// ends at its time): from the start of its first half cycle to the end of
// its last, and its lowest value.
struct LowStretch {
  double start, end;
  float lowest;
};

std::vector<LowStretch> LowStretches(const std::vector<double>& times, double step, const std::vector<float>& values,
                                     double threshold) {
  std::vector<LowStretch> out;
  for (size_t k = 0; k < values.size() && k < times.size(); ++k) {
    if (!(values[k] < threshold)) continue;
    if (out.empty() || k == 0 || !(values[k - 1] < threshold)) out.push_back({times[k] - step, 0.0, values[k]});
    out.back().end = times[k];
    out.back().lowest = std::min(out.back().lowest, values[k]);
  }
  return out;
}

// A time of day to the millisecond, "18:43:12.000".
std::string Clock(double t) {
  const long ms = std::lround((t - std::floor(t)) / kMs);
  char text[32];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld.%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  return text;
}

// A date and time to the millisecond, "02/03 19:27:30.000" (day and month).
std::string When(double t) {
  const auto days = static_cast<long>(std::floor(t));
  // Days since 1899-12-30 to the civil date (the proleptic Gregorian calendar).
  const long z = days - 25569 + 719468, era = z / 146097, doe = z - era * 146097;
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365, doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long mp = (5 * doy + 2) / 153, day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
  char text[8];
  std::snprintf(text, sizeof text, "%02ld/%02ld", day % 100, month % 100);
  return std::string(text) + " " + Clock(t);
}

// The event of the list on a phase a low stretch shows, at its start and
// end (to the millisecond) and at its lowest value.
std::string Unlisted(const LowStretch& low, int phase, const std::vector<Listed>& list) {
  for (const Listed& e : list) {
    if (e.phase != phase || e.code == code::Swell) continue;
    const double slack = kMs;
    if (std::fabs(e.start - low.start) <= slack && std::fabs(e.end - low.end) <= slack &&
        (e.code == code::Interrupcion || std::fabs(e.level - low.lowest) < 0.01f))
      return {};
  }
  std::string events;
  for (const Listed& e : list)
    if (e.phase == phase)
      events += " " + Clock(e.start) + " for " + std::to_string(std::lround((e.end - e.start) / kMs)) + " ms at " +
                num::ToText(e.level) + " V;";
  return "a stretch of " + std::to_string(std::lround((low.end - low.start) / kMs)) + " ms down to " +
         num::ToText(low.lowest) + " V on channel " + std::to_string(phase) + " from " + Clock(low.start) +
         " is in no event of the list (on its channel:" + events + ")";
}

// Event Profile 1 of the week showed a dip of 6 s half a minute after the
// event list's 120 ms dip of 18:43:12: each low stretch of an RMS profile is
// an event of the list, on its channel, from its start to its end, at its
// level.
TEST(DemoFiles, RegressionAnRmsProfileShowedADipTheEventListDidNotHold) {
  KS_REQUIRE_DB_LIBRARY();
  size_t profiles = 0;
  for (const char* name : kFiles) {
    const Opened o = Open(name, {code::PerfilRMS, code::Dip, code::Swell, code::Interrupcion});
    const std::vector<Listed> list = EventList(o);
    for (const Base* b : o.Of(code::PerfilRMS)) {
      const auto& p = *static_cast<const PerfilRMS*>(b);
      ++profiles;
      bool low = false;
      for (int c = 0; c < 4; ++c) {
        if (!MaskBit(c, p.profileMask) || !p.hasMinProfile) continue;
        std::vector<double> times;
        for (size_t k = 0; k < p.minProfile[c].size(); ++k) times.push_back(p.timeStamp + k * p.interval);
        for (const LowStretch& s : LowStretches(times, p.interval, p.minProfile[c], 0.9 * o.config.VNom)) {
          low = true;
          EXPECT_EQ(Unlisted(s, c, list), "") << name << ", the profile of " << p.timeStamp;
        }
      }
      EXPECT_TRUE(low) << name << ": the profile of " << p.timeStamp << " shows no event";
    }
  }
  EXPECT_EQ(profiles, 2u);
}

// The week's two RMS events titled "DIP" (05/03 07:24, 06/03 13:27) were
// in neither the event list nor Dips and Swells: a wave event's dip is an
// event of the list at the wave event's time, as long as its half cycles show
// it and at their lowest.
TEST(DemoFiles, RegressionTheDipOfAWaveEventWasInNoEventList) {
  KS_REQUIRE_DB_LIBRARY();
  size_t events = 0;
  for (const char* name : kFiles) {
    const Opened o = Open(name, {code::EventoVessor, code::Dip, code::Swell, code::Interrupcion});
    const std::vector<Listed> list = EventList(o);
    for (const Base* b : o.Of(code::EventoVessor)) {
      const auto& e = *static_cast<const EventoVessor*>(b);
      if (!(e.eventWord & (1u << 18))) continue;  // no pages of its own
      ++events;
      const uint32_t kind = e.eventWord >> 1 & 31u;
      const int phase = static_cast<int>(e.eventWord >> 6 & 3u);
      ASSERT_EQ(kind, kEventKindDip) << name << ": a wave event of another kind";
      // Its half cycles' RMS values (the averages) on its phase.
      std::vector<double> times(e.halfCycleTimes.begin(), e.halfCycleTimes.begin() + e.halfCycleCount);
      std::vector<float> rms;
      for (uint32_t k = 0; k < e.halfCycleCount; ++k) rms.push_back(e.halfCycles[k].channels[phase].value3);
      const double step = e.halfCycleCount > 1 ? times[1] - times[0] : 0.0;
      const std::vector<LowStretch> low = LowStretches(times, step, rms, 0.9 * o.config.VNom);
      ASSERT_EQ(low.size(), 1u) << name << ": the wave event of " << e.timeStamp;
      EXPECT_NEAR(low[0].start, e.timeStamp, kMs) << name << ": the dip starts elsewhere than its wave event";
      EXPECT_EQ(Unlisted(low[0], phase, list), "") << name << ", the wave event of " << e.timeStamp;
    }
  }
  EXPECT_EQ(events, 2u);
}

// The channel value of a Medida record (NaN when it holds no such channel).
double AvgOf(const Base& b, int channel) {
  const auto& m = static_cast<const Medida&>(b);
  if (!MaskBit(channel, m.mask)) return std::nan("");
  return m.avgValues[static_cast<size_t>(MaskBitSlot(channel, m.mask))];
}

// The Spreadsheet's Loss Load Total (20 W) was smaller than its Harmonic
// (40 W) and Unbalance (30 W) parts: each total, on every channel and at
// every time, is the sum of its parts the measurement holds; a total channel
// (3) of the per-phase quantities is the sum of the phases.
TEST(DemoFiles, RegressionALossTotalWasSmallerThanItsParts) {
  KS_REQUIRE_DB_LIBRARY();
  struct Sum {
    uint8_t total;
    std::vector<uint8_t> parts;
  };
  const Sum sums[] = {
      {code::LossLoadTotal,
       {code::LossLoadActive, code::LossLoadReactive, code::LossLoadUnbalance, code::LossLoadHarmonic,
        code::LossLoadNeutral}},
      {code::LossSourceTotal, {code::LossSourceUnbalance, code::LossSourceHarmonic}},
      {code::CurrencyCostTotal,
       {code::CurrencyCostActive, code::CurrencyCostReactive, code::CurrencyCostUnbalance, code::CurrencyCostHarmonic,
        code::CurrencyCostNeutral}},
  };
  const uint8_t perPhase[] = {code::PActiva,   code::PReactiva,      code::PAparente,     code::EActiva,
                              code::EReactiva, code::LossLoadActive, code::LossLoadTotal, code::LossSourceTotal,
                              code::WFund,     code::HarmDistortion, code::DPotencia};
  size_t totals = 0;
  for (const char* name : kFiles) {
    std::vector<uint8_t> codes(std::begin(perPhase), std::end(perPhase));
    for (const Sum& s : sums) {
      codes.push_back(s.total);
      codes.insert(codes.end(), s.parts.begin(), s.parts.end());
    }
    const Opened o = Open(name, codes);
    std::map<std::pair<uint8_t, double>, const Base*> at;
    for (const OwnedRecord& r : o.records) at[{r->type, r->timeStamp}] = r.get();
    for (const Sum& s : sums)
      for (const Base* total : o.Of(s.total)) {
        ++totals;
        for (int c = 0; c < 8; ++c) {
          const double t = AvgOf(*total, c);
          if (std::isnan(t)) continue;
          double parts = 0.0;
          for (uint8_t p : s.parts) {
            const auto part = at.find({p, total->timeStamp});
            if (part == at.end() || std::isnan(AvgOf(*part->second, c))) continue;
            parts += AvgOf(*part->second, c);
            EXPECT_GE(t, AvgOf(*part->second, c)) << name << ": code " << int{s.total} << " below code " << int{p};
          }
          ASSERT_NEAR(t, parts, 1e-4 * std::fabs(parts) + 1e-6)
              << name << ": code " << int{s.total} << " channel " << c << " at " << total->timeStamp;
        }
      }
    for (uint8_t code : perPhase)
      for (const Base* r : o.Of(code)) {
        const double total = AvgOf(*r, 3);
        if (std::isnan(total) || std::isnan(AvgOf(*r, 0))) continue;
        const double phases = AvgOf(*r, 0) + AvgOf(*r, 1) + AvgOf(*r, 2);
        ASSERT_NEAR(total, phases, 1e-4 * std::fabs(phases) + 1e-6)
            << name << ": code " << int{code} << " at " << r->timeStamp;
      }
  }
  EXPECT_GT(totals, 0u);
}

// Harmonics > Histogram with orders 0 to 3 read 30 %H1 at order 1 for NG and
// 2 %H1 for N: in percent of the fundamental (harmonic scale %H1) the
// fundamental is 100, its maximum and minimum too, on every channel, for the
// voltage, current and power harmonics.
TEST(DemoFiles, RegressionTheFundamentalInPercentOfItselfWasNot100) {
  KS_REQUIRE_DB_LIBRARY();
  size_t records = 0;
  for (const char* name : kFiles) {
    const Opened o = Open(name, {code::VHarm, code::AHarm, code::WHarm});
    if (o.config.Armon != 0) continue;
    for (uint8_t code : {code::VHarm, code::AHarm, code::WHarm})
      for (const Base* b : o.Of(code)) {
        const auto& h = *static_cast<const VHarm*>(b);
        ++records;
        for (int c = 0; c < 4; ++c) {
          if (h.harmonics[c].size() < 2 || std::isnan(h.harmonics[c][1].avg.real)) continue;
          const ArmMaxMedMin& f = h.harmonics[c][1];
          ASSERT_EQ(f.avg.real, 100.0f) << name << " code " << int{code} << " channel " << c << " at " << h.timeStamp;
          ASSERT_EQ(f.max.real, 100.0f) << name << " code " << int{code} << " channel " << c;
          ASSERT_EQ(f.min.real, 100.0f) << name << " code " << int{code} << " channel " << c;
        }
      }
  }
  EXPECT_GT(records, 0u);
}

// One channel's values of a Medida or single-value record (none: NaN).
struct Values {
  double max, avg, min;
};
Values ValuesOf(const Base* b, int channel) {
  const double none = std::nan("");
  if (!b) return {none, none, none};
  if (FamilyOf(b->type) == Family::UnbalanceVn) {
    const auto& u = *static_cast<const UnbalanceVn*>(b);
    return {u.maxValue, u.avgValue, u.minValue};
  }
  const auto& m = static_cast<const Medida&>(*b);
  if (!MaskBit(channel, m.mask)) return {none, none, none};
  const auto slot = static_cast<size_t>(MaskBitSlot(channel, m.mask));
  return {m.maxValues[slot], m.avgValues[slot], m.minValues[slot]};
}

// An event as its interval's trends must hold it: its kind, phase, start,
// length and level (a transient's: its largest instantaneous value).
struct Happened {
  uint8_t code;
  int phase;
  double start, length;
  double level;
  uint32_t order = 0;  // of a harmonic's event
};

std::vector<Happened> HappenedIn(const Opened& o) {
  std::vector<Happened> out;
  for (uint8_t code : {code::Dip, code::Swell})
    for (const Base* b : o.Of(code)) {
      const auto& d = *static_cast<const Dip*>(b);
      out.push_back({code, d.phase, d.timeStamp, d.duration, d.level});
    }
  // An interruption record keeps no level; an entry of a monitor's list its residual voltage.
  for (const Base* b : o.Of(code::Interrupcion)) {
    const auto& r = *static_cast<const Interrupcion*>(b);
    out.push_back({code::Interrupcion, r.phase, r.timeStamp, r.duration, std::nan("")});
  }
  for (const Base* b : o.Of(code::VRT)) {
    const auto& r = *static_cast<const VRT*>(b);
    out.push_back({code::VRT, r.phase, r.timeStamp, 0.0, std::fabs(r.level)});
  }
  for (const Base* b : o.Of(code::Transitorio)) {
    const auto& r = *static_cast<const Transitorio*>(b);
    for (int c = 0; c < 3; ++c) {
      if (!MaskBit(c, r.mask)) continue;
      double peak = 0.0;
      for (uint32_t i = 0; i < r.samples[c].size(); ++i) peak = std::max(peak, std::fabs(double{r.samples[c][i]}));
      out.push_back({code::Transitorio, c, r.timeStamp, r.duration, peak});
    }
  }
  for (const auto& e : o.listed)
    if (e->SubType == MET_INT)
      out.push_back({code::Interrupcion, static_cast<int>(e->Phase), e->Start, e->Duration, e->Level});
  for (const auto& e : o.listed)
    if (e->SubType == MET_HX)
      out.push_back({code::VHarm, static_cast<int>(e->Phase), e->Start, 0.0, e->Level, e->Harmonic});
  return out;
}

// The trend records of an interval, by code, and the interval's length.
struct IntervalTrends {
  std::map<uint8_t, const Base*> of;
  double seconds = 0.0;
  const Base* At(uint8_t code) const {
    const auto r = of.find(code);
    return r == of.end() ? nullptr : r->second;
  }
};

// What an interval's trends must show of an event in it, as physics has it:
// a value below the interval's minimum or above its maximum was never
// measured, and an RMS value (or an average power) of an interval that lost
// its supply for a share of it is at most its maximum over the rest and the
// interruption's threshold (5 %) over that share.
struct Held {
  uint8_t event;
  const char* what;
  // The fault, empty when the interval holds the event; `live` is the share
  // of the interval the phase had its supply.
  std::function<std::string(const Happened&, const IntervalTrends&, const IntervalTrends* before, double live)> fault;
};

std::string Above(const char* what, double v, double bound) {
  return v > bound ? std::string(what) + " " + num::ToText(v) + " above " + num::ToText(bound) : std::string();
}
std::string Below(const char* what, double v, double bound) {
  return v < bound ? std::string(what) + " " + num::ToText(v) + " below " + num::ToText(bound) : std::string();
}
double LineOf(double a, double b) { return std::sqrt(a * a + b * b + a * b); }
// An interruption's threshold: below 5 % of the usual voltage.
constexpr double kCut = 0.05;

const Held kHeld[] = {
    {code::Dip, "the phase voltage's minimum",
     [](const Happened& e, const IntervalTrends& t, const IntervalTrends*, double) {
       return Above("RMS minimum", ValuesOf(t.At(code::RMSVoltPhN), e.phase).min, e.level + 0.01);
     }},
    {code::Dip, "the half-cycle voltage's minimum",
     [](const Happened& e, const IntervalTrends& t, const IntervalTrends*, double) {
       return Above("half-cycle minimum", ValuesOf(t.At(code::MedidaHalfCycle), e.phase).min, e.level + 0.01);
     }},
    {code::Dip, "the minima of the phase-to-phase voltages of the dipped phase",
     [](const Happened& e, const IntervalTrends& t, const IntervalTrends*, double) {
       // Between the dipped phase and another at most at its maximum.
       for (int other : {(e.phase + 1) % 3, (e.phase + 2) % 3}) {
         const int pair = other == (e.phase + 1) % 3 ? e.phase : other;  // L12, L23, L31
         const double bound = LineOf(e.level, ValuesOf(t.At(code::RMSVoltPhN), other).max) + 0.01;
         const std::string f = Above("phase-to-phase minimum", ValuesOf(t.At(code::RMSVoltPhPh), pair).min, bound);
         if (!f.empty()) return f + " of pair " + std::to_string(pair);
       }
       return std::string();
     }},
    {code::Swell, "the phase voltage's maximum",
     [](const Happened& e, const IntervalTrends& t, const IntervalTrends*, double) {
       return Below("RMS maximum", ValuesOf(t.At(code::RMSVoltPhN), e.phase).max, e.level - 0.01);
     }},
    {code::Swell, "the half-cycle voltage's maximum",
     [](const Happened& e, const IntervalTrends& t, const IntervalTrends*, double) {
       return Below("half-cycle maximum", ValuesOf(t.At(code::MedidaHalfCycle), e.phase).max, e.level - 0.01);
     }},
    {code::Interrupcion, "the phase voltage",
     [](const Happened& e, const IntervalTrends& t, const IntervalTrends*, double live) {
       if (e.phase > 2) return std::string("an interruption on the neutral, of no phase voltage");
       const Values v = ValuesOf(t.At(code::RMSVoltPhN), e.phase);
       std::string f = Above("RMS minimum", v.min, kCut * v.max);
       if (f.empty() && !std::isnan(e.level)) f = Above("RMS minimum", v.min, e.level + 0.01);  // the listed residual
       return f.empty() ? Above("RMS average", v.avg, v.max * std::sqrt(live + (1 - live) * kCut * kCut)) : f;
     }},
    {code::Interrupcion, "the phase current",
     [](const Happened& e, const IntervalTrends& t, const IntervalTrends*, double live) {
       const Values v = ValuesOf(t.At(code::RMSCurrent), 4 + e.phase);
       const std::string f = Above("RMS minimum", v.min, kCut * v.max);
       return f.empty() ? Above("RMS average", v.avg, v.max * std::sqrt(live + (1 - live) * kCut * kCut)) : f;
     }},
    {code::Interrupcion, "the phase's active power",
     [](const Happened& e, const IntervalTrends& t, const IntervalTrends*, double live) {
       const Values v = ValuesOf(t.At(code::PActiva), e.phase);
       const std::string f = Above("minimum", v.min, kCut * v.max);
       return f.empty() ? Above("average", v.avg, v.max * (live + (1 - live) * kCut)) : f;
     }},
    {code::Interrupcion, "the phase's active energy",
     [](const Happened& e, const IntervalTrends& t, const IntervalTrends* before, double live) {
       if (!before || !t.At(code::EActiva)) return std::string();
       const double counted =
           ValuesOf(t.At(code::EActiva), e.phase).avg - ValuesOf(before->At(code::EActiva), e.phase).avg;
       const double most = ValuesOf(t.At(code::PActiva), e.phase).max * (live + (1 - live) * kCut) * t.seconds / 3600;
       return Above("Wh", counted, most);
     }},
    {code::VRT, "the phase voltage's range",
     [](const Happened& e, const IntervalTrends& t, const IntervalTrends*, double) {
       const Values v = ValuesOf(t.At(code::RMSVoltPhN), e.phase);
       return Below("maximum less minimum", v.max - v.min, e.level - 0.01);
     }},
    {code::Transitorio, "the peak voltage's maximum",
     [](const Happened& e, const IntervalTrends& t, const IntervalTrends*, double) {
       if (!std::isfinite(e.level)) return "a transient of " + num::ToText(e.level) + " V";
       return Below("peak maximum", ValuesOf(t.At(code::MedidaPeak), e.phase).max, e.level - 0.01);
     }},
    {code::VHarm, "the harmonic and the distortion",
     [](const Happened& e, const IntervalTrends& t, const IntervalTrends*, double) {
       const auto* h = static_cast<const VHarm*>(t.At(code::VHarm));
       if (!h || e.order >= h->harmonics[e.phase].size()) return std::string("no harmonic table");
       const std::string f = Below("harmonic", h->harmonics[e.phase][e.order].avg.real, e.level - 0.01);
       return f.empty() ? Below("THD", ValuesOf(t.At(code::THD_SF), e.phase).avg, e.level - 0.01) : f;
     }},
};

// 02/03 19:27:30 the week's event list held a dip of L3 to 155 V for 340 ms
// while the interval's L3N minimum read about 224 V, and its interruption of
// 04/03 18:04:24 stood on the neutral with no phase voltage, current or
// power dropping: each event is in the values of the intervals it falls in,
// as an instrument measures them.
TEST(DemoFiles, RegressionAnIntervalsValuesDidNotHoldItsEvents) {
  KS_REQUIRE_DB_LIBRARY();
  const std::vector<uint8_t> trendCodes = {code::RMSVoltPhN, code::RMSVoltPhPh, code::MedidaHalfCycle,
                                           code::MedidaPeak, code::RMSCurrent,  code::PActiva,
                                           code::EActiva,    code::VHarm,       code::THD_SF};
  size_t held = 0;
  for (const char* name : kFiles) {
    std::vector<uint8_t> codes = trendCodes;
    codes.insert(codes.end(), {code::Dip, code::Swell, code::Interrupcion, code::VRT, code::Transitorio});
    const Opened o = Open(name, codes);
    std::map<double, IntervalTrends> intervals;  // by the interval's end
    for (const OwnedRecord& r : o.records)
      if (std::find(trendCodes.begin(), trendCodes.end(), r->type) != trendCodes.end())
        intervals[r->timeStamp].of[r->type] = r.get();
    const double interval = o.config.recordingInterval;
    for (auto& [end, t] : intervals) t.seconds = interval * 86400.0;
    for (const Happened& e : HappenedIn(o)) {
      bool inSome = false;
      for (auto at = intervals.begin(); at != intervals.end(); ++at) {
        const double from = at->first - interval;
        if (!(e.start < at->first - kMs && (e.start >= from - kMs || e.start + e.length > from + kMs))) continue;
        inSome = true;
        const double outage =
            e.code == code::Interrupcion ? std::min(e.start + e.length, at->first) - std::max(e.start, from) : 0.0;
        const double live = 1.0 - outage / interval;
        const IntervalTrends* before = at == intervals.begin() ? nullptr : &std::prev(at)->second;
        for (const Held& h : kHeld) {
          if (h.event != e.code) continue;
          ++held;
          EXPECT_EQ(h.fault(e, at->second, before, live), "")
              << name << ": " << h.what << " of the interval to " << When(at->first) << " misses the event of phase "
              << e.phase << " at " << When(e.start) << ", " << num::ToText(e.level);
        }
      }
      EXPECT_TRUE(inSome || intervals.empty()) << name << ": the event at " << When(e.start) << " in no interval";
    }
  }
  EXPECT_GT(held, 0u);
}

// monitor.hxqo's Pst on L3 never passed about 0.66 while its event list held
// Plt events of 1.05 and 0.95 on L3 and its Plt trend lay below every Pst of
// its two hours: a Plt is the cubic mean of its twelve Pst, never above the
// largest of them nor below the smallest, and a Plt event is a Plt of the
// trend above the limit (1).
TEST(DemoFiles, RegressionAPltEventAndThePltTrendContradictedThePst) {
  KS_REQUIRE_DB_LIBRARY();
  size_t plts = 0;
  for (const char* name : kFiles) {
    const Opened o = Open(name, {code::Pst, code::Plt});
    const double twoHours = 12 * o.config.recordingInterval;
    const std::vector<const Base*> shortTerm = o.Of(code::Pst);
    size_t outside = 0;
    std::string first;
    for (const Base* b : o.Of(code::Plt)) {
      const auto& plt = *static_cast<const Pst*>(b);
      for (uint32_t p = 0; p < 3 && p < plt.values.size(); ++p) {
        double lowest = 1e9, highest = -1e9;
        for (const Base* s : shortTerm) {
          if (s->timeStamp <= plt.timeStamp - twoHours + kMs || s->timeStamp > plt.timeStamp + kMs) continue;
          lowest = std::min(lowest, double{static_cast<const Pst*>(s)->values[p]});
          highest = std::max(highest, double{static_cast<const Pst*>(s)->values[p]});
        }
        if (highest < lowest) continue;
        ++plts;
        if (plt.values[p] <= highest + 1e-4 && plt.values[p] >= lowest - 1e-4) continue;
        if (outside++ == 0)
          first = "the Plt of phase " + std::to_string(p) + " at " + When(b->timeStamp) + ", " +
                  num::ToText(plt.values[p]) + ", outside its two hours' Pst from " + num::ToText(lowest) + " to " +
                  num::ToText(highest);
      }
    }
    EXPECT_EQ(outside, 0u) << name << ": " << first;
    for (const auto& e : o.listed) {
      if (e->SubType != MET_PLT) continue;
      EXPECT_GT(e->Level, 1.0f) << name << ": a Plt event of " << e->Level << " at " << When(e->Start)
                                << " is within the limit";
      bool inTrend = false;
      for (const Base* b : o.Of(code::Plt))
        inTrend = inTrend || (std::fabs(b->timeStamp - e->Start) <= kMs && e->Phase < 3 &&
                              std::fabs(static_cast<const Pst*>(b)->values[e->Phase] - e->Level) < 0.005f);
      EXPECT_TRUE(inTrend) << name << ": the Plt event of " << e->Level << " on phase " << e->Phase << " at "
                           << When(e->Start) << " is no Plt of the trend";
    }
  }
  EXPECT_GT(plts, 0u);
}

// monitor.hxqo's Summary and printed report read Dips 0, Swells 0,
// Interruptions 0 under "Number of events 6" while its event list held a
// swell, a dip and an interruption: each listed dip, swell, interruption,
// transient and rapid change is a record (as a download makes them), and the
// number of events counts each event once, a record or an entry of the list
// of another kind.
TEST(DemoFiles, RegressionTheEventOverviewCountedNoneOfTheListedEvents) {
  KS_REQUIRE_DB_LIBRARY();
  const std::pair<uint32_t, uint8_t> recorded[] = {{MET_DIP, code::Dip},
                                                   {MET_SWL, code::Swell},
                                                   {MET_INT, code::Interrupcion},
                                                   {MET_CHG, code::VRT},
                                                   {MET_TRA, code::Transitorio}};
  size_t listed = 0;
  for (const char* name : kFiles) {
    const Opened o = Open(name, {code::Dip, code::Swell, code::Interrupcion, code::VRT, code::Transitorio});
    size_t otherKinds = o.listed.size();
    for (const auto& [type, code] : recorded) {
      size_t inList = 0;
      for (const auto& e : o.listed) inList += e->SubType == type ? 1 : 0;
      listed += inList;
      otherKinds -= inList;
      if (!o.listed.empty()) {
        EXPECT_EQ(o.Of(code).size(), inList) << name << ": the records of code " << int{code} << " beside the list's";
      }
    }
    // An interruption of several phases at one time is one event, its
    // phases' records one.
    std::vector<InterruptionSpan> spans;
    for (const Base* b : o.Of(code::Interrupcion)) {
      const auto& r = *static_cast<const Interrupcion*>(b);
      spans.push_back({r.timeStamp, r.duration, r.phase});
    }
    const size_t events = o.records.size() - spans.size() + static_cast<size_t>(CountInterruptions(spans));
    EXPECT_EQ(o.config.ne, static_cast<int32_t>(events + otherKinds))
        << name << ": \"Number of events\" beside the dips, swells, transients, interruptions and rapid changes ("
        << events << ") and the list's events of other kinds (" << otherKinds << ")";
  }
  EXPECT_GT(listed, 0u);
}

// Dialogs that keep what the program tells.
class TellingDialogs : public file::FileDialogs {
 public:
  std::string told;
  Answer Ask(const std::string&, const std::string&) override { return Answer::No; }
  void Notice(const std::string& text) override { told += text; }
};

std::vector<char> Bytes(const std::string& path) {
  std::vector<char> b;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) b.insert(b.end(), chunk, chunk + n);
    std::fclose(f);
  }
  return b;
}

bool Put(const std::string& path, const std::vector<char>& b) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool whole = std::fwrite(b.data(), 1, b.size(), f) == b.size();
  return std::fclose(f) == 0 && whole;
}

// Four 0xFF at byte 32768 or 32753 of demo.hxqo (the status word of the
// last or the first of four absent channels that end a record) refused the
// whole file: "Record 106 of the 68570 the file holds is damaged". Every
// channel's status word goes into the slot the next present channel fills,
// present or not, and no value of the record is damaged: the file opens,
// its records are as the reader gives them (their values the unflipped
// file's), and its copy writes the slot's word in each block of the slot,
// the format's own writing rule: it differs from its input there alone, and
// reopens to the same records. A flip that only makes a value NaN opens, and
// its copy is the input byte for byte.
TEST(DemoFiles, RegressionAStatusWordOfAnAbsentChannelRefusedTheWholeFile) {
  KS_REQUIRE_DB_LIBRARY();
  const char* build = std::getenv("KESTRUM_BUILD_DIR");
  ASSERT_NE(build, nullptr) << "KESTRUM_BUILD_DIR is not set";
  const std::vector<char> demo = Bytes(std::string(build) + "/demo/demo.hxqo");
  ASSERT_GT(demo.size(), 40000u);
  // The status words of the record's four absent channels: bytes 32753 to 32771.
  constexpr size_t kSlotFrom = 32753, kSlotTo = 32772;
  struct Case {
    size_t at;
    const char* what;
    bool sameBytes;  // the copy is its input byte for byte
  };
  const Case cases[] = {
      {32768, "the status word of the last absent channel", false},
      {32753, "the status word of the first absent channel", false},
      {32689, "a present channel's minimum, now NaN", true},
  };
  const std::string flipped = ::testing::TempDir() + "flipped.hxqo";
  const std::string copy = ::testing::TempDir() + "flipped copy.hxqo";
  // The records of a file as the reader gives them, values by their bytes.
  auto records = [](const std::string& path, std::string* told) {
    Measurement m;
    TellingDialogs dialogs;
    bool renamed = false;
    std::vector<std::string> out;
    if (!file::OpenMeasurementFile(path, m, dialogs, {}, renamed)) {
      *told = dialogs.told.empty() ? "refused" : dialogs.told;
      return out;
    }
    for (int32_t i = 0; i < m.records.ItemCount(); ++i) {
      const Base* r = m.records.ItemAt(i);
      std::string item = std::to_string(r->type) + "@" + std::to_string(r->timeStamp);
      if (r->type == code::RMSVoltPhN || r->type == code::RMSCurrent || r->type == code::MedidaFund) {
        const auto& v = *static_cast<const Medida*>(r);
        for (size_t k = 0; k < v.minValues.size(); ++k)
          item += "|" + std::to_string(v.minValues[k]) + "," + std::to_string(v.maxValues[k]) + "," +
                  std::to_string(v.avgValues[k]);
      }
      out.push_back(item);
    }
    return out;
  };
  std::string told;
  const std::vector<std::string> whole = records(std::string(build) + "/demo/demo.hxqo", &told);
  ASSERT_FALSE(whole.empty()) << told;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.at) + ": " + c.what);
    std::vector<char> input = demo;
    for (size_t i = 0; i < 4; ++i) input[c.at + i] = '\xFF';
    ASSERT_TRUE(Put(flipped, input));
    Measurement m;
    TellingDialogs dialogs;
    bool renamed = false;
    ASSERT_TRUE(file::OpenMeasurementFile(flipped, m, dialogs, {}, renamed)) << dialogs.told;
    EXPECT_EQ(dialogs.told, "");
    std::remove(copy.c_str());
    ASSERT_TRUE(file::SaveMeasurementFile(copy, m, dialogs)) << dialogs.told;
    const std::vector<char> saved = Bytes(copy);
    ASSERT_EQ(saved.size(), input.size());
    for (size_t i = 0; i < saved.size(); ++i) {
      if (saved[i] == input[i] || (!c.sameBytes && i >= kSlotFrom && i < kSlotTo)) continue;
      ADD_FAILURE() << "the copy differs from its input at byte " << i;
      break;
    }
    if (c.sameBytes) continue;
    // Its records are the whole file's, and so are its copy's.
    told.clear();
    EXPECT_EQ(records(flipped, &told), whole) << told;
    EXPECT_EQ(records(copy, &told), whole) << told;
  }
  std::remove(flipped.c_str());
  std::remove(copy.c_str());
}

// One padding byte of a number of the header's configuration text flipped
// ("PT=      1" of waveform.hxqo at byte 630, "FNom=     50.00" of demo.hxqo
// at byte 745) read the number as 0: the file opened with PT 0 or FNom 0 and
// its copy held "PT=      0" and "FNom=      0.00" (the GOST 32145 report then
// read 50.018 Hz above a nominal of 0). A field that is no number is damage of
// the header, said as other header damage is.
TEST(DemoFiles, RegressionAHeaderNumberWithAFlippedPaddingByteReadAs0) {
  KS_REQUIRE_DB_LIBRARY();
  const char* build = std::getenv("KESTRUM_BUILD_DIR");
  ASSERT_NE(build, nullptr) << "KESTRUM_BUILD_DIR is not set";
  struct Case {
    const char* file;
    size_t at;
    const char* field;  // the field's text around the byte
  };
  const Case cases[] = {{"waveform.hxqo", 630, "PT=      1"}, {"demo.hxqo", 745, "FNom=     50.00"}};
  const std::string flipped = ::testing::TempDir() + "header.hxqo";
  for (const Case& c : cases) {
    const std::vector<char> whole = Bytes(std::string(build) + "/demo/" + c.file);
    ASSERT_GT(whole.size(), c.at);
    ASSERT_EQ(whole[c.at], ' ');
    ASSERT_NE(std::string(whole.begin() + static_cast<long>(c.at) - 10, whole.begin() + static_cast<long>(c.at) + 8)
                  .find(c.field),
              std::string::npos);
    // Flipped bits of the blank: the lowest ('!'), the fifth ('0', a digit
    // before the number), all of them, and a NUL byte.
    for (const char byte : {'!', '0', '\xDF', '\0'}) {
      SCOPED_TRACE(std::string(c.file) + " byte " + std::to_string(c.at) + " = " + std::to_string(uint8_t(byte)));
      std::vector<char> input = whole;
      input[c.at] = byte;
      ASSERT_TRUE(Put(flipped, input));
      Measurement m;
      TellingDialogs dialogs;
      bool renamed = false;
      EXPECT_FALSE(file::OpenMeasurementFile(flipped, m, dialogs, {}, renamed))
          << "PT " << m.config.PT << ", FNom " << m.config.FNom;
      EXPECT_NE(dialogs.told.find("Its header is damaged"), std::string::npos) << dialogs.told;
    }
  }
  std::remove(flipped.c_str());
}

// Harmonics in %RMS showed order 1 of N at 420 % of its RMS value: the
// week's fundamental of N (6 A) lay above its RMS value (2.5 A to 7.6 A), and
// those of NG and of every channel's largest and smallest values above theirs.
// In every file, no fundamental of any channel and statistic lies above the
// RMS value of its interval.
TEST(DemoFiles, RegressionAFundamentalLayAboveItsRmsValue) {
  KS_REQUIRE_DB_LIBRARY();
  size_t compared = 0;
  for (const char* name : kFiles) {
    const Opened o = Open(name, {code::MedidaFund, code::RMSVoltPhN, code::RMSCurrent});
    std::map<double, const Medida*> voltage, current;
    for (const Base* b : o.Of(code::RMSVoltPhN)) voltage[b->timeStamp] = static_cast<const Medida*>(b);
    for (const Base* b : o.Of(code::RMSCurrent)) current[b->timeStamp] = static_cast<const Medida*>(b);
    for (const Base* b : o.Of(code::MedidaFund)) {
      const auto& f = *static_cast<const Medida*>(b);
      for (int c = 0; c < 8; ++c) {
        const auto& rmsOf = c < 4 ? voltage : current;
        const auto at = rmsOf.find(f.timeStamp);
        if (at == rmsOf.end() || !MaskBit(c, f.mask) || !MaskBit(c, at->second->mask)) continue;
        const Medida& r = *at->second;
        const auto fs = static_cast<size_t>(MaskBitSlot(c, f.mask)), rs = static_cast<size_t>(MaskBitSlot(c, r.mask));
        ++compared;
        ASSERT_LE(f.maxValues[fs], r.maxValues[rs]) << name << " channel " << c << " largest, at " << f.timeStamp;
        ASSERT_LE(f.avgValues[fs], r.avgValues[rs]) << name << " channel " << c << " average, at " << f.timeStamp;
        ASSERT_LE(f.minValues[fs], r.minValues[rs]) << name << " channel " << c << " smallest, at " << f.timeStamp;
      }
    }
  }
  EXPECT_GT(compared, 0u);
}

// demo.hxqo's RMS Event No. 1 (05/03 07:24, L3N down to 137.6 V for 400 ms)
// read 69-71 A on L3 while its interval's L3 current lay between 28.6 A and
// 34.8 A, and its wave event peaked at 100 A; nor did the current notice the
// 40 % dip. Each value an event record shows (a wave event's half cycles and
// samples, an RMS profile's points) lies within the minimum and the maximum of
// the interval it falls in, voltages and currents alike, and the dipped
// phase's current falls with its voltage.
TEST(DemoFiles, RegressionAWaveEventsCurrentLayFarAboveItsIntervalsMaximum) {
  KS_REQUIRE_DB_LIBRARY();
  size_t compared = 0, dips = 0;
  std::vector<std::string> faults;
  auto expect = [&](const std::string& fault) {
    if (!fault.empty()) faults.push_back(fault);
  };
  for (const char* name : kFiles) {
    const Opened o = Open(name, {code::EventoVessor, code::PerfilRMS, code::RMSVoltPhN, code::RMSCurrent,
                                 code::MedidaHalfCycle, code::MedidaPeak});
    // The trend records of a code by their interval's end.
    std::map<uint8_t, std::map<double, const Medida*>> trends;
    for (uint8_t code : {code::RMSVoltPhN, code::RMSCurrent, code::MedidaHalfCycle, code::MedidaPeak})
      for (const Base* b : o.Of(code)) trends[code][b->timeStamp] = static_cast<const Medida*>(b);
    // The fault of a value of channel c at time t against a view's interval.
    auto outside = [&](uint8_t code, int c, double t, float v, const char* what) -> std::string {
      const auto& byEnd = trends[code];
      const auto at = byEnd.lower_bound(t - kMs);
      if (at == byEnd.end() || !MaskBit(c, at->second->mask)) return {};
      const Medida& m = *at->second;
      const auto slot = static_cast<size_t>(MaskBitSlot(c, m.mask));
      ++compared;
      if (v >= m.minValues[slot] - 1e-3f && v <= m.maxValues[slot] + 1e-3f) return {};
      return std::string(name) + ": " + what + " " + num::ToText(v) + " of channel " + std::to_string(c) + " at " +
             When(t) + " outside its interval's " + num::ToText(m.minValues[slot]) + " .. " +
             num::ToText(m.maxValues[slot]) + " (code " + std::to_string(code) + ")";
    };
    for (const Base* b : o.Of(code::EventoVessor)) {
      const auto& e = *static_cast<const EventoVessor*>(b);
      for (uint32_t k = 0; k < e.halfCycleCount; ++k)
        for (int c = 0; c < 8; ++c) {
          if (!MaskBit(c, e.mask)) continue;
          const CycData& v = e.halfCycles[k].channels[static_cast<size_t>(c)];
          for (float x : {v.value1, v.value2, v.value3}) {
            expect(outside(c < 4 ? code::RMSVoltPhN : code::RMSCurrent, c, e.halfCycleTimes[k], x, "a half cycle"));
            expect(outside(code::MedidaHalfCycle, c, e.halfCycleTimes[k], x, "a half cycle"));
          }
        }
      for (int c = 0; c < 8; ++c) {
        float peak = 0.0f;
        for (uint32_t i = 0; i < e.sampleCount; ++i)
          peak = std::max(peak, static_cast<float>(std::fabs(e.waveforms[c].samples[i])));
        expect(outside(code::MedidaPeak, c, e.timeStamp, peak, "the wave's peak"));
      }
      // Before the dip every channel reads about its interval's average (the
      // RMS record's), its wave's peak about the average's.
      const int phase = static_cast<int>(e.eventWord >> 6 & 3u);
      for (int c = 0; c < 8; ++c) {
        const auto& byEnd = trends[c < 4 ? code::RMSVoltPhN : code::RMSCurrent];
        const auto at = byEnd.lower_bound(e.timeStamp - kMs);
        if (at == byEnd.end() || !MaskBit(c, at->second->mask)) continue;
        const double avg = at->second->avgValues[static_cast<size_t>(MaskBitSlot(c, at->second->mask))];
        const double v = e.halfCycles[0].channels[static_cast<size_t>(c)].value3;
        EXPECT_NEAR(v, avg, 0.05 * std::fabs(avg) + 0.01)
            << name << ": channel " << c << " of the wave event of " << When(e.timeStamp) << " before its dip";
        float peak = 0.0f;
        for (uint32_t i = 0; i < e.sampleCount / 4; ++i)
          peak = std::max(peak, static_cast<float>(std::fabs(e.waveforms[c].samples[i])));
        EXPECT_NEAR(peak, std::sqrt(2.0) * avg, 0.1 * std::fabs(avg) + 0.01)
            << name << ": the wave's peak of channel " << c << " of the wave event of " << When(e.timeStamp);
      }
      // The dipped phase's current, before the dip and in it.
      double before = 0, during = 0;
      int nBefore = 0, nDuring = 0;
      for (uint32_t k = 0; k < e.halfCycleCount; ++k) {
        const double v = e.halfCycles[k].channels[static_cast<size_t>(phase)].value3;
        const double a = e.halfCycles[k].channels[static_cast<size_t>(phase + 4)].value3;
        if (v < 0.9 * o.config.VNom) {
          during += a, ++nDuring;
        } else if (e.halfCycleTimes[k] < e.timeStamp) {
          before += a, ++nBefore;
        }
      }
      ASSERT_GT(nBefore * nDuring, 0) << name << ": the wave event of " << When(e.timeStamp) << " holds no dip";
      ++dips;
      EXPECT_LT(during / nDuring, 0.8 * before / nBefore)
          << name << ": the current of the wave event of " << When(e.timeStamp) << " does not notice its dip";
    }
    for (const Base* b : o.Of(code::PerfilRMS)) {
      const auto& p = *static_cast<const PerfilRMS*>(b);
      for (int c = 0; c < 8; ++c) {
        if (!MaskBit(c, p.profileMask)) continue;
        for (size_t k = 0; k < p.avgProfile[c].size(); ++k) {
          const double t = p.timeStamp + static_cast<double>(k) * p.interval;
          for (const std::vector<float>* series : {&p.minProfile[c], &p.avgProfile[c], &p.maxProfile[c]})
            if (k < series->size())
              expect(outside(c < 4 ? code::RMSVoltPhN : code::RMSCurrent, c, t, (*series)[k], "a profile's point"));
        }
      }
    }
  }
  std::string first;
  for (size_t i = 0; i < faults.size() && i < 6; ++i) first += faults[i] + "\n";
  EXPECT_TRUE(faults.empty()) << faults.size() << " values outside their intervals, among them:\n" << first;
  EXPECT_EQ(dips, 2u);
  EXPECT_GT(compared, 0u);
}

// demo.hxqo's transients were written in volts where the instrument stores its
// converter's steps, so the Transients page (which scales each sample by
// 1 / 45.254833) drew a 230 V mains at 7 V peak. Each transient's RMS value,
// drawn as the page draws it, is that of its interval's RMS trend.
TEST(DemoFiles, RegressionTheDemonstrationsTransientsDrewTheMainsAtSevenVolts) {
  KS_REQUIRE_DB_LIBRARY();
  constexpr double kPageScale = 0.022097087398377982;  // a stored step in volts
  const Opened o = Open("demo.hxqo", {code::Transitorio, code::RMSVoltPhN});
  std::map<double, const Medida*> rms;
  for (const Base* b : o.Of(code::RMSVoltPhN)) rms[b->timeStamp] = static_cast<const Medida*>(b);
  size_t compared = 0;
  for (const Base* b : o.Of(code::Transitorio)) {
    const auto& t = *static_cast<const Transitorio*>(b);
    const auto at = rms.lower_bound(t.timeStamp);
    ASSERT_NE(at, rms.end()) << When(t.timeStamp);
    const Medida& trend = *at->second;
    for (int c = 0; c < 3; ++c) {
      if (!MaskBit(c, t.mask) || !MaskBit(c, trend.mask) || t.samples[c].size() == 0) continue;
      double sum = 0;
      for (uint32_t i = 0; i < t.samples[c].size(); ++i) sum += std::pow(t.samples[c][i] * kPageScale, 2);
      const double drawn = std::sqrt(sum / t.samples[c].size());
      const double avg = trend.avgValues[static_cast<uint32_t>(MaskBitCount(trend.mask & ((1u << c) - 1)))];
      EXPECT_NEAR(drawn / avg, 1.0, 0.15) << "transient at " << When(t.timeStamp) << " channel " << c << ": " << drawn
                                          << " V drawn, its interval's RMS " << avg << " V";
      ++compared;
    }
  }
  EXPECT_GE(compared, 6u);
}

// demo.hxqo's interruption of 04/03 18:04 (every phase at 4.6 V for 94 s)
// left its interval measuring: mains signalling 1V3s L1N at a minimum of
// 2.338 V and the frequency at 49.965 Hz, unmarked. An instrument marks what
// it cannot measure without a supply: every value of an interval that lost
// it is flagged (its status word's flag, which the Spreadsheet shows as the
// flagged mark by the unit), and the values of the other intervals are not.
TEST(DemoFiles, RegressionTheIntervalWithoutSupplyMeasuredUnmarked) {
  KS_REQUIRE_DB_LIBRARY();
  size_t flagged = 0;
  for (const char* name : {"demo.hxqo", "monitor.hxqo"}) {
    const Opened o = Open(name, {});
    std::vector<std::pair<double, double>> lost;  // the interruptions' spans
    for (const Base* b : o.Of(code::Interrupcion)) {
      const auto& r = *static_cast<const Interrupcion*>(b);
      lost.emplace_back(r.timeStamp, r.timeStamp + r.duration);
    }
    ASSERT_FALSE(lost.empty()) << name;
    const double interval = o.config.recordingInterval;
    for (const OwnedRecord& r : o.records) {
      if (IsEventCode(r->type)) continue;
      const double end = r->timeStamp, from = end - interval;
      bool dead = false;
      for (const auto& [start, stop] : lost) dead = dead || (start < end - kMs && stop > from + kMs);
      std::vector<uint32_t> words;
      if (FamilyOf(r->type) == Family::Medida) {
        const auto& m = static_cast<const Medida&>(*r);
        for (int s = 0; s < MaskBitCount(m.mask); ++s) words.push_back(m.statusWords[static_cast<size_t>(s)]);
      } else if (FamilyOf(r->type) == Family::UnbalanceVn) {
        words.push_back(static_cast<const UnbalanceVn&>(*r).statusFlags);
        EXPECT_EQ(static_cast<const UnbalanceVn&>(*r).GetUnitWithFlags(o.config.Tipo).find(FlaggedMark()) !=
                      std::string::npos,
                  dead)
            << name << ": the unit of code " << int{r->type} << " at " << When(end);
      } else {
        continue;
      }
      for (uint32_t w : words) {
        flagged += IsFlagged(w) ? 1 : 0;
        EXPECT_EQ(IsFlagged(w), dead) << name << ": code " << int{r->type} << " of the interval to " << When(end)
                                      << (dead ? ", which lost its supply, unflagged" : " flagged");
        if (IsFlagged(w) != dead) break;
      }
    }
  }
  EXPECT_GT(flagged, 0u);
}

}  // namespace
}  // namespace ks
