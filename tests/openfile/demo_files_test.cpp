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
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/file/measurement_file.h"
#include "app/model/event_records.h"
#include "app/model/measurement.h"
#include "app/model/medida.h"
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

// A file of the build, opened, with copies of its records of the codes asked for.
struct Opened {
  std::string name;
  Configuration config;
  std::vector<OwnedRecord> records;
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
  for (int32_t i = 0; i < m.records.ItemCount(); ++i) {
    const Base* r = m.records.ItemAt(i);
    if (r && std::find(codes.begin(), codes.end(), r->type) != codes.end())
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
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld.%03ld", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  return text;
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

}  // namespace
}  // namespace ks
