#include "tools/demo/demo_measurement.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <tuple>
#include <utility>
#include <vector>

#include "app/model/event_counts.h"
#include "app/model/event_records.h"
#include "app/model/medida_classes.h"
#include "app/model/record_services.h"
#include "app/model/records.h"
#include "app/model/trend_records.h"
#include "tools/demo/demo_trend_events.h"

namespace ks::demo {

namespace {

constexpr double kMinute = 1.0 / 1440.0;
constexpr double kPi = 3.14159265358979323846;

// A small generator of our own, so the file is the same on every machine.
class Noise {
 public:
  explicit Noise(uint64_t seed) : s_(seed) {}
  double Uniform() {  // in [0, 1)
    s_ = s_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(s_ >> 11) / 9007199254740992.0;
  }
  double Around(double centre, double spread) { return centre + (Uniform() * 2.0 - 1.0) * spread; }

 private:
  uint64_t s_;
};

// Daily load shape: low at night, two peaks in the day.
double LoadShape(double dayFraction) {
  double morning = std::exp(-std::pow((dayFraction - 0.40) / 0.08, 2));
  double evening = std::exp(-std::pow((dayFraction - 0.78) / 0.07, 2));
  return 0.25 + 0.55 * morning + 0.75 * evening;
}

void SetTriple(Medida& m, int slot, double avg, double spreadUp, double spreadDown) {
  m.avgValues[slot] = static_cast<float>(avg);
  m.maxValues[slot] = static_cast<float>(avg + spreadUp);
  m.minValues[slot] = static_cast<float>(avg - spreadDown);
  m.statusWords[slot] = 0;
}

// An event's flag word: bit 0 clear (counted), the kind in bits 1-5, the
// phase in bits 6-7.
constexpr uint32_t EventWordOf(uint32_t kind, uint32_t phase) { return (kind << 1) | (phase << 6); }

// A record of the Medida family of any code: its own class through a copy.
void EmitMedida(const std::function<void(Base*)>& sink, uint8_t code, double t, uint8_t mask,
                const std::function<double(int channel)>& value, double spread = 0.05) {
  Medida m;
  m.type = code;
  m.timeStamp = t;
  m.SetChannels(mask, MaskBitCount(mask));
  int slot = 0;
  for (int c = 0; c < 8; ++c) {
    if (!MaskBit(c, mask)) continue;
    const double v = value(c);
    SetTriple(m, slot++, v, std::fabs(v) * spread, std::fabs(v) * spread);
  }
  sink(CloneRecord(m).release());
}

// A single-value record of the UnbalanceVn family of any code.
void EmitSingle(const std::function<void(Base*)>& sink, uint8_t code, double t, double avg, double spread) {
  UnbalanceVn u;
  u.type = code;
  u.timeStamp = t;
  u.mask = 0x08;
  u.avgValue = static_cast<float>(avg);
  u.maxValue = static_cast<float>(avg + spread);
  u.minValue = static_cast<float>(avg - spread);
  sink(CloneRecord(u).release());
}

// A flicker record of any code of the Pst family, phases L1..L3.
void EmitFlicker(const std::function<void(Base*)>& sink, uint8_t code, double t, double level) {
  Pst p(0);
  p.type = code;
  p.timeStamp = t;
  for (uint32_t c = 0; c < 3; ++c) p.values[c] = static_cast<float>(level * (1.0 + 0.05 * c));
  sink(CloneRecord(p).release());
}

// The largest, average and smallest value of a channel of an interval.
struct ChannelTriple {
  double max = 0, avg = 0, min = 0;
};
ChannelTriple TripleOf(const Medida& m, int slot) {
  const auto s = static_cast<uint32_t>(slot);
  return {m.maxValues[s], m.avgValues[s], m.minValues[s]};
}

// The fundamental's share of the RMS value of a channel whose harmonic table
// holds its orders in percent of the fundamental (order 1 at 100): the RMS
// value is the root of the sum of the squares of every order.
double FundamentalShare(const bounded_array<ArmMaxMedMin, 51>& table) {
  double sum = 0;
  for (uint32_t k = 0; k < table.size(); ++k) sum += static_cast<double>(table[k].avg.real) * table[k].avg.real;
  return sum > 0 ? std::min(1.0, 100.0 / std::sqrt(sum)) : 1.0;
}

// The interval's fundamental of every channel: its RMS value's share that
// the harmonic table gives, at each statistic, so that no fundamental
// exceeds its RMS value.
void EmitFundamental(const std::function<void(Base*)>& sink, double t, const ChannelTriple (&rms)[8],
                     const double (&share)[8]) {
  Medida m;
  m.type = code::MedidaFund;
  m.timeStamp = t;
  m.SetChannels(0xFF, 8);
  for (int c = 0; c < 8; ++c) {
    const auto slot = static_cast<uint32_t>(c);
    auto part = [&](double of) { return std::min(static_cast<float>(of * share[c]), static_cast<float>(of)); };
    m.maxValues[slot] = part(rms[c].max);
    m.avgValues[slot] = part(rms[c].avg);
    m.minValues[slot] = part(rms[c].min);
    m.statusWords[slot] = 0;
  }
  sink(CloneRecord(m).release());
}

// The symmetrical components of three phasors given as magnitudes and angles
// in degrees, counter-clockwise positive.
struct Components {
  double positive = 0, negative = 0, zero = 0;
};
Components ComponentsOf(const double (&magnitude)[3], const double (&angle)[3]) {
  const std::complex<double> a = std::polar(1.0, 120.0 * kPi / 180.0);
  std::complex<double> x[3];
  for (int p = 0; p < 3; ++p) x[p] = std::polar(magnitude[p], angle[p] * kPi / 180.0);
  return {std::abs(x[0] + a * x[1] + a * a * x[2]) / 3.0, std::abs(x[0] + a * a * x[1] + a * x[2]) / 3.0,
          std::abs(x[0] + x[1] + x[2]) / 3.0};
}

// The angles of three fundamentals of the given magnitudes (L1 at 0, L2 and
// L3 turned by the same small angle off -120 and 120) whose negative sequence
// part is the wanted one. With the magnitudes fixed, the zero sequence part
// follows: angles alone give the two parts about the same size. The balanced
// set when the magnitudes alone give that much already.
void AnglesForUnbalance(const double (&magnitude)[3], double negative, double (&angle)[3]) {
  auto negativeAt = [&](double d) {
    const double a[3] = {0.0, -120.0 - d, 120.0 - d};
    return ComponentsOf(magnitude, a).negative;
  };
  double low = 0.0, high = 10.0;  // degrees
  if (negativeAt(low) >= negative || negativeAt(high) <= negative) high = 0.0;
  for (int step = 0; step < 60 && high > 0.0; ++step) {
    const double mid = 0.5 * (low + high);
    (negativeAt(mid) < negative ? low : high) = mid;
  }
  angle[0] = 0.0;
  angle[1] = -120.0 - high;
  angle[2] = 120.0 - high;
}

struct Interval {
  double t;
  double load;   // 0..~1.1
  double vdrop;  // voltage drop in V by the load
};

// The energy counted so far, per phase and in total: the integral of the
// active and the reactive power of the intervals before.
struct EnergySoFar {
  double wh[4] = {0, 0, 0, 0};
  double varh[4] = {0, 0, 0, 0};
};

// The hours of one ten-minute interval.
constexpr double kIntervalHours = 10.0 / 60.0;

// The interval's RMS averages of the eight channels (voltages 0-3, currents
// 4-7), around which its events' values lie.
using ChannelValues = double[8];

void EmitTrends(const Interval& in, Noise& n, EnergySoFar& energy, const std::function<void(Base*)>& sink,
                ChannelValues& usual) {
  const double phaseShare[3] = {1.00, 0.92, 1.06};

  auto* v = new RMSVoltPhN('5', 0);
  v->timeStamp = in.t;
  for (int p = 0; p < 3; ++p)
    SetTriple(*v, p, n.Around(231.0 - in.vdrop * phaseShare[p], 0.3), n.Around(1.6, 0.4), n.Around(2.0, 0.5));
  SetTriple(*v, 3, n.Around(0.8 + in.load * 0.6, 0.1), 0.3, 0.2);
  // The interval's RMS values by channel (voltages 0-3, currents 4-7): its
  // fundamental is drawn from them.
  ChannelTriple rms[8];
  for (int c = 0; c < 4; ++c) rms[c] = TripleOf(*v, c);
  sink(v);

  auto* vv = new RMSVoltPhPh('5', 0);
  vv->timeStamp = in.t;
  for (int p = 0; p < 3; ++p)
    SetTriple(*vv, p, n.Around(400.0 - in.vdrop * 1.7, 0.5), n.Around(2.6, 0.5), n.Around(3.2, 0.6));
  sink(vv);

  auto* a = new RMSCurrent('5', 0);
  a->timeStamp = in.t;
  double amps[3];
  for (int p = 0; p < 3; ++p) {
    amps[p] = n.Around(70.0 * in.load * phaseShare[p], 1.5);
    SetTriple(*a, p, amps[p], n.Around(9.0, 3.0) * in.load, n.Around(7.0, 2.0) * in.load);
  }
  SetTriple(*a, 3, n.Around(6.0 * in.load + 1.0, 0.5), 2.0, 1.0);
  for (int c = 0; c < 4; ++c) rms[c + 4] = TripleOf(*a, c);
  for (int c = 0; c < 8; ++c) usual[c] = rms[c].avg;
  sink(a);

  auto* f = new Frecuencia();
  f->timeStamp = in.t;
  f->mask = 0x08;
  f->avgValue = static_cast<float>(n.Around(50.0, 0.015));
  f->maxValue = f->avgValue + static_cast<float>(n.Around(0.04, 0.01));
  f->minValue = f->avgValue - static_cast<float>(n.Around(0.04, 0.01));
  sink(f);

  const double pf = 0.93 - 0.04 * in.load;
  auto* w = new PActiva('5', 0);
  auto* q = new PReactiva('5', 0);
  auto* s = new PAparente('5', 0);
  auto* k = new FactorPotencia('5', 0);
  for (Medida* m : {static_cast<Medida*>(w), static_cast<Medida*>(q), static_cast<Medida*>(s), static_cast<Medida*>(k)})
    m->timeStamp = in.t;
  double totals[3] = {0, 0, 0};
  for (int p = 0; p < 3; ++p) {
    double va = 230.0 * amps[p];
    double watt = va * pf;
    double var = va * std::sqrt(1.0 - pf * pf);
    totals[0] += watt;
    totals[1] += var;
    totals[2] += va;
    energy.wh[p] += watt * kIntervalHours;
    energy.varh[p] += var * kIntervalHours;
    SetTriple(*w, p, watt, watt * 0.12, watt * 0.10);
    SetTriple(*q, p, var, var * 0.15, var * 0.12);
    SetTriple(*s, p, va, va * 0.12, va * 0.10);
    SetTriple(*k, p, pf, 0.02, 0.03);
  }
  energy.wh[3] += totals[0] * kIntervalHours;
  energy.varh[3] += totals[1] * kIntervalHours;
  SetTriple(*w, 3, totals[0], totals[0] * 0.1, totals[0] * 0.1);
  SetTriple(*q, 3, totals[1], totals[1] * 0.1, totals[1] * 0.1);
  SetTriple(*s, 3, totals[2], totals[2] * 0.1, totals[2] * 0.1);
  SetTriple(*k, 3, pf, 0.02, 0.03);
  sink(w);
  sink(q);
  sink(s);
  sink(k);

  auto* thd = new THD_GF('5', 0, true, true);
  thd->timeStamp = in.t;
  for (int p = 0; p < 4; ++p) SetTriple(*thd, p, n.Around(2.2 + in.load * 1.4, 0.2), 0.6, 0.4);
  for (int p = 4; p < 8; ++p) SetTriple(*thd, p, n.Around(p == 7 ? 35.0 : 9.0 + 5.0 * in.load, 0.8), 2.0, 1.5);
  // The interval's THD record gives the same distortion, channel by channel.
  Medida sameThd = *thd;
  sameThd.type = code::THD;
  sink(thd);

  auto* h = new VHarm('5', 0);
  h->timeStamp = in.t;
  for (int ch = 0; ch < 4; ++ch) {
    for (uint32_t order = 0; order < h->harmonics[ch].size(); ++order) {
      const int hn = static_cast<int>(order);  // entry k holds order k, 0 the DC part
      double pct = hn == 0 ? 0.1 : hn == 1 ? 100.0 : (hn % 2 == 1 ? 3.0 / hn * (1.0 + in.load) : 0.05);
      if (hn == 5) pct = 2.4 + in.load;
      if (ch == 3) pct *= 0.3;
      ArmMaxMedMin& e = h->harmonics[ch][order];
      e.avg.real = static_cast<float>(n.Around(pct, pct * 0.05));
      e.max.real = e.avg.real * 1.15f;
      e.min.real = e.avg.real * 0.85f;
      if (hn == 1) e.avg.real = e.max.real = e.min.real = 100.0f;  // the scale's own 100 %
      e.avg.imaginary = e.max.imaginary = e.min.imaginary =
          static_cast<float>(std::fmod(hn * (30.0 + 120.0 * ch), 360.0));
    }
  }
  double fundamentalShare[8];
  for (int ch = 0; ch < 4; ++ch) fundamentalShare[ch] = FundamentalShare(h->harmonics[ch]);
  // The fundamental of a channel as EmitFundamental writes it.
  auto fundamentalOf = [&](int c) {
    return static_cast<double>(
        std::min(static_cast<float>(rms[c].avg * fundamentalShare[c]), static_cast<float>(rms[c].avg)));
  };
  // The phases' order-1 angles (lags behind the reference, in degrees) give
  // the fundamentals the unbalance the interval records; the sequence and
  // unbalance records are then taken from these phasors, so they agree.
  auto unbalanced = [&](VHarm& table, int first, double negative) {
    const double magnitude[3] = {fundamentalOf(first), fundamentalOf(first + 1), fundamentalOf(first + 2)};
    double angle[3];
    AnglesForUnbalance(magnitude, negative, angle);
    auto& harmonics = table.harmonics;
    const double reference = harmonics[0][1].avg.imaginary;
    for (int p = 1; p < 3; ++p) {
      ArmMaxMedMin& e = harmonics[static_cast<size_t>(p)][1];
      e.avg.imaginary = e.max.imaginary = e.min.imaginary =
          static_cast<float>(std::fmod(reference - angle[p] + 360.0, 360.0));
    }
    // The components of the angles as stored.
    double stored[3];
    for (int p = 0; p < 3; ++p)
      stored[p] = reference - static_cast<double>(harmonics[static_cast<size_t>(p)][1].avg.imaginary);
    return ComponentsOf(magnitude, stored);
  };
  Components voltage;
  {
    const double magnitude[3] = {fundamentalOf(0), fundamentalOf(1), fundamentalOf(2)};
    const double balanced[3] = {0.0, -120.0, 120.0};
    const double positive = ComponentsOf(magnitude, balanced).positive;
    voltage = unbalanced(*h, 0, positive * (0.4 + 0.5 * in.load) / 100.0);
  }
  sink(h);

  auto* ah = new AHarm('5', 0);
  ah->timeStamp = in.t;
  for (int ch = 0; ch < 4; ++ch) {
    for (uint32_t order = 0; order < ah->harmonics[ch].size(); ++order) {
      const int hn = static_cast<int>(order);  // entry k holds order k, 0 the DC part
      double pct = hn == 0 ? 0.3 : hn == 1 ? 100.0 : (hn % 2 == 1 ? 25.0 / hn * (0.5 + in.load) : 0.2);
      if (ch == 3 && hn > 0) pct = hn % 3 == 0 ? 60.0 / hn : 2.0;
      ArmMaxMedMin& e = ah->harmonics[ch][order];
      e.avg.real = static_cast<float>(n.Around(pct, pct * 0.05));
      e.max.real = e.avg.real * 1.2f;
      e.min.real = e.avg.real * 0.8f;
      if (hn == 1) e.avg.real = e.max.real = e.min.real = 100.0f;
      e.avg.imaginary = e.max.imaginary = e.min.imaginary =
          static_cast<float>(std::fmod(hn * (45.0 + 120.0 * ch), 360.0));
    }
  }
  for (int ch = 0; ch < 4; ++ch) fundamentalShare[ch + 4] = FundamentalShare(ah->harmonics[ch]);
  const Components current = unbalanced(*ah, 4, 3.0 * in.load);
  sink(ah);

  auto* pst = new Pst(0);
  pst->timeStamp = in.t;
  for (int p = 0; p < 3; ++p) pst->values[p] = static_cast<float>(n.Around(0.35 + 0.25 * in.load, 0.05));
  sink(pst);

  // The other voltage and current views.
  const double t = in.t;
  auto volts = [&](int c) { return c < 3 ? 231.0 - in.vdrop : (c == 3 ? 0.9 : (c < 7 ? amps[c - 4] : 6.0)); };
  EmitMedida(sink, code::MedidaHalfCycle, t, 0xFF, volts, 0.08);
  EmitMedida(
      sink, code::MedidaPeak, t, 0xFF, [&](int c) { return volts(c) * 1.41; }, 0.06);
  EmitMedida(sink, code::MedidaCrestFactor, t, 0xFF, [&](int c) { return c < 4 ? 1.41 : 1.6 + 0.2 * in.load; });
  EmitFundamental(sink, t, rms, fundamentalShare);
  sink(CloneRecord(sameThd).release());
  EmitMedida(sink, code::TDD, t, 0xF0, [&](int c) { return c < 7 ? 6.0 + 4.0 * in.load : 20.0; });
  EmitMedida(sink, code::KFactorA, t, 0xF0, [&](int c) { return c < 7 ? 1.8 + in.load : 4.0; });

  // Frequency, unbalance and sequence components.
  EmitSingle(sink, code::Frecuencia10s, t, n.Around(50.0, 0.02), 0.03);
  EmitSingle(sink, code::UnbalanceVn, t, 100.0 * voltage.negative / voltage.positive, 0.1);
  EmitSingle(sink, code::UnbalanceVz, t, 100.0 * voltage.zero / voltage.positive, 0.05);
  EmitSingle(sink, code::SequenceVpos, t, voltage.positive, 0.5);
  EmitSingle(sink, code::SequenceVneg, t, voltage.negative, 0.2);
  EmitSingle(sink, code::SequenceVzero, t, voltage.zero, 0.1);
  EmitSingle(sink, code::SequenceApos, t, current.positive, 2.0);
  EmitSingle(sink, code::SequenceAneg, t, current.negative, 0.5);
  EmitSingle(sink, code::SequenceAzero, t, current.zero, 0.3);

  // Power views beside the four above.
  auto perPhase = [&](double share, int c) { return c < 3 ? share * amps[c] : share * (amps[0] + amps[1] + amps[2]); };
  EmitMedida(
      sink, code::DFactorPotencia, t, 0x0F, [&](int) { return pf + 0.02; }, 0.01);
  EmitMedida(
      sink, code::CosenoPhi, t, 0x0F, [&](int) { return pf + 0.03; }, 0.01);
  EmitMedida(sink, code::WFund, t, 0x0F, [&](int c) { return perPhase(230.0 * pf * 0.99, c); });
  EmitMedida(sink, code::HarmDistortion, t, 0x0F, [&](int c) { return perPhase(230.0 * 0.08, c); });
  EmitSingle(sink, code::UnbalancePower, t, 800.0 * in.load, 100.0);
  EmitMedida(sink, code::DPotencia, t, 0x0F, [&](int c) { return perPhase(230.0 * 0.1, c); });

  // Energy so far, and the losses of the interval.
  const double hours = (t - kStart) * 24.0;
  EmitMedida(
      sink, code::EActiva, t, 0x0F, [&](int c) { return energy.wh[c]; }, 0.0);
  EmitMedida(
      sink, code::EReactiva, t, 0x0F, [&](int c) { return energy.varh[c]; }, 0.0);
  // The losses by cause, of the load and of the source, each total the sum of
  // its causes (and the total channel the sum of the phases).
  struct Loss {
    uint8_t code;
    double share;
  };
  auto lossWatts = [&](int c, double share) { return (c < 3 ? 40.0 : 120.0) * in.load * share; };
  auto losses = [&](std::initializer_list<Loss> causes, uint8_t totalCode) {
    double total = 0.0;
    for (const Loss& l : causes) {
      EmitMedida(sink, l.code, t, 0x0F, [&](int c) { return lossWatts(c, l.share); });
      total += l.share;
    }
    EmitMedida(sink, totalCode, t, 0x0F, [&](int c) { return lossWatts(c, total); });
  };
  losses({{code::LossLoadActive, 1},
          {code::LossLoadReactive, 2},
          {code::LossLoadUnbalance, 3},
          {code::LossLoadHarmonic, 4},
          {code::LossLoadNeutral, 1}},
         code::LossLoadTotal);
  losses({{code::LossSourceUnbalance, 3}, {code::LossSourceHarmonic, 4}}, code::LossSourceTotal);

  // Load unbalance on the total.
  EmitMedida(sink, code::ActLoadUnbalance, t, 0x08, [&](int) { return 400.0 * in.load; });
  EmitMedida(sink, code::ActLoadUnbalancePhase, t, 0x08, [&](int) { return 20.0 + 10.0 * in.load; });

  // Costs of the losses so far (the total the sum of the active and the
  // reactive costs), mains signalling levels, and the harmonics of the power
  // with their THD and K-factor.
  for (const auto& [costCode, share] :
       {std::pair{code::CurrencyCostActive, 1.0}, {code::CurrencyCostReactive, 2.0}, {code::CurrencyCostTotal, 3.0}})
    EmitMedida(
        sink, costCode, t, 0x08, [&, part = share](int) { return 0.02 * hours * part; }, 0.0);
  EmitMedida(
      sink, code::Mains1V3s, t, 0x07, [&](int c) { return 2.0 + 0.5 * c + in.load; }, 0.2);
  EmitMedida(
      sink, code::Mains1, t, 0x07, [&](int c) { return 0.9 + 0.2 * c + 0.4 * in.load; }, 0.1);
  {
    auto* w = new WHarm('5', 0);
    w->timeStamp = t;
    for (int ch = 0; ch < 4; ++ch)
      for (uint32_t order = 0; order < w->harmonics[ch].size(); ++order) {
        const double watts = order == 1 ? 100.0 : (order % 2 == 1 ? 4.0 / order * (1.0 + in.load) : 0.1);
        ArmMaxMedMin& e = w->harmonics[ch][order];
        e.avg.real = static_cast<float>(n.Around(watts, watts * 0.05));
        e.max.real = e.avg.real * 1.2f;
        e.min.real = e.avg.real * 0.8f;
        if (order == 1) e.avg.real = e.max.real = e.min.real = 100.0f;  // %H1, as the page reads it
        e.avg.imaginary = e.max.imaginary = e.min.imaginary =
            static_cast<float>(std::fmod(order * (20.0 + 120.0 * ch), 360.0) - 180.0);
      }
    sink(w);
  }
  EmitMedida(
      sink, code::THDW, t, 0x0F, [&](int c) { return 4.0 + c + 3.0 * in.load; }, 0.5);
  EmitMedida(
      sink, code::KFactorW, t, 0x0F, [&](int c) { return 1.5 + 0.2 * c + in.load; }, 0.1);

  // Flicker beside Pst (the Plt the cubic mean of the last two hours' Pst,
  // when the week is complete), and the relative voltage change.
  EmitFlicker(sink, code::Plt, t, 0.3 + 0.2 * in.load);
  EmitFlicker(sink, code::Pst1min, t, 0.4 + 0.3 * in.load);
  EmitFlicker(sink, code::PInst, t, 0.2 + 0.4 * in.load);
  EmitMedida(
      sink, code::DVV, t, 0x07, [&](int) { return 0.5 + 0.8 * in.load; }, 0.3);

  // The motor: mechanical power, torque, speed, efficiency and the NEMA curves.
  const double shaft = 30000.0 * (0.4 + 0.6 * in.load);
  EmitSingle(sink, code::MotorPowerW, t, shaft, 600.0);
  EmitSingle(sink, code::MotorTorqueNM, t, shaft / 155.0, 4.0);
  EmitSingle(sink, code::MotorSpeed, t, 1485.0 - 15.0 * in.load, 2.0);
  EmitSingle(sink, code::MotorEfficiency, t, 88.0 + 4.0 * in.load, 0.5);
  EmitSingle(sink, code::NemaLVU, t, 0.6 + 0.4 * in.load, 0.05);
  EmitMedida(sink, code::NemaHVF, t, 0x07, [&](int) { return 0.02 + 0.01 * in.load; });
  EmitSingle(sink, code::NemaUDF, t, 0.99 - 0.02 * in.load, 0.005);
  EmitSingle(sink, code::NemaHDF, t, 0.98 - 0.03 * in.load, 0.005);
  EmitSingle(sink, code::NemaTDF, t, 0.97 - 0.05 * in.load, 0.005);
}

// A small 24-bit bitmap of the instrument's screen: a frame and a bar whose
// length is `level` (0..1).
std::unique_ptr<MapaDeBits> Screen(double t, double level) {
  constexpr int32_t w = 80, h = 48;
  constexpr uint32_t rowBytes = (w * 3 + 3) & ~3u;
  const uint32_t pixels = rowBytes * h, fileSize = 54 + pixels;
  std::vector<uint8_t> b(fileSize, 0);
  auto put16 = [&](size_t at, uint16_t v) { b[at] = v & 0xFF, b[at + 1] = v >> 8; };
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M';
  put32(2, fileSize);
  put32(10, 54);
  put32(14, 40);
  put32(18, w);
  put32(22, h);
  put16(26, 1);
  put16(28, 24);
  put32(34, pixels);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const bool frame = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
      const bool bar = y > 18 && y < 30 && x > 6 && x < 6 + level * (w - 12);
      uint8_t* p = &b[54 + y * rowBytes + x * 3];
      p[0] = frame ? 40 : bar ? 30 : 230;
      p[1] = frame ? 40 : bar ? 160 : 230;
      p[2] = frame ? 40 : bar ? 40 : 230;
    }
  }
  auto s = std::make_unique<MapaDeBits>();
  s->timeStamp = t;
  s->Assign(b.data(), fileSize);
  return s;
}

// A transient: a few cycles of the three voltages with a notch on one. The
// instrument stores a transient's samples in its converter's steps, each
// 1 / 45.254833 V (the Transients page, the export and COMTRADE scale them
// back), not in volts.
constexpr double kTransientStepsPerVolt = 45.254833;

void EmitTransient(const std::function<void(Base*)>& sink, double t, int phase) {
  auto r = std::make_unique<Transitorio>();
  r->timeStamp = t;
  r->mask = 0x07;
  r->duration = 0.02 / 86400.0;
  for (int c = 0; c < 3; ++c) {
    r->samples[c].resize(1280);
    for (uint32_t i = 0; i < 1280; ++i) {
      double v = 325.0 * std::sin(2 * kPi * i / 640.0 - c * 2 * kPi / 3);
      if (c == phase && i > 500 && i < 540) v += 400.0 * std::exp(-static_cast<double>(i - 500) / 8.0);
      r->samples[c][i] = static_cast<float>(v * kTransientStepsPerVolt);
    }
  }
  sink(r.release());
}

// A dip of the event list: its start, length and residual voltage (the lowest
// half-cycle RMS value while it lasts) on one phase.
void EmitDip(const std::function<void(Base*)>& sink, double start, double seconds, int phase, float level) {
  auto* r = new Dip();
  r->timeStamp = start;
  r->mask = static_cast<uint8_t>(1u << phase);
  r->duration = seconds / 86400.0;
  r->level = level;
  r->phase = static_cast<uint8_t>(phase);
  r->eventWord = EventWordOf(4, static_cast<uint32_t>(phase));
  sink(r);
}

// A wave event with its RMS and Wave Event pages, as the instrument records
// one at 50 Hz: one second of the eight channels in five blocks of 750 samples
// (3750, 75 a cycle) and the hundred half-cycle values of each channel
// (minimum, maximum, average, each stamped at its half cycle's end), from
// 0.3 s before the event's start; the event is a dip of 0.4 s on one phase,
// which the event list holds too (before the wave event: the records come in
// time order). Each channel lies about its interval's RMS average (`usual`);
// the dipped phase's voltage falls to 60 %, and its current with it, as a
// load of a constant impedance draws it.
void EmitWaveEvent(const std::function<void(Base*)>& sink, double start, int phase, const ChannelValues& usual) {
  constexpr uint32_t kBlocks = 5, kBlockSamples = 750, kHalfCycles = 100;
  constexpr double kSpan = 1.0;  // seconds
  constexpr double kSamplesPerCycle = kBlocks * kBlockSamples * 0.02 / kSpan;
  constexpr uint32_t kDipFrom = kHalfCycles * 3 / 10, kDipTo = kHalfCycles * 7 / 10;  // 0.3 s to 0.7 s
  constexpr double kDepth = 0.6;
  const double t = start - kDipFrom * (kSpan / kHalfCycles) / 86400.0;
  auto e = std::make_unique<EventoVessor>(kBlocks, kBlockSamples, kHalfCycles);
  e->timeStamp = start;
  e->mask = 0xFF;
  e->eventWord = EventWordOf(4, static_cast<uint32_t>(phase)) | (1u << 18);
  // Whether channel c is the dipped phase's voltage or current.
  auto dipped = [&](uint32_t c) { return c % 4 == static_cast<uint32_t>(phase); };
  const uint32_t n = e->sampleCount;
  e->sampleTimes.resize(n);
  for (uint32_t i = 0; i < n; ++i) e->sampleTimes[i] = t + i * (kSpan / n) / 86400.0;
  e->waveforms.resize(8);
  for (uint32_t c = 0; c < 8; ++c) {
    e->waveforms[c].samples.resize(n);
    for (uint32_t i = 0; i < n; ++i) {
      const double depth = (dipped(c) && i >= n * 3 / 10 && i < n * 7 / 10) ? kDepth : 1.0;
      const double amplitude = std::sqrt(2.0) * usual[c];
      e->waveforms[c].samples[i] = amplitude * depth * std::sin(2 * kPi * i / kSamplesPerCycle - (c % 4) * 2 * kPi / 3);
    }
  }
  e->halfCycleTimes.resize(e->halfCycleCount);
  e->halfCycles.resize(e->halfCycleCount);
  float level = static_cast<float>(usual[phase]);
  for (uint32_t k = 0; k < e->halfCycleCount; ++k) {
    e->halfCycleTimes[k] = t + (k + 1) * (kSpan / kHalfCycles) / 86400.0;
    for (uint32_t c = 0; c < 8; ++c) {
      const bool low = dipped(c) && k >= kDipFrom && k < kDipTo;
      double avg = usual[c] * (low ? kDepth : 1.0) * (1.0 + 0.001 * std::sin(k / 7.0 + c));
      if (low && c < 4) avg = std::round(avg * 10.0) / 10.0;  // the residual voltage in tenths of a volt
      CycData& d = e->halfCycles[k].channels[c];
      // The residual voltage is the dip's lowest half-cycle value.
      d.value1 = static_cast<float>(low && c < 4 ? avg : avg * 0.999);  // minimum
      d.value2 = static_cast<float>(avg * 1.001);                       // maximum
      d.value3 = static_cast<float>(avg);                               // average
      if (low && c < 4) level = std::min(level, d.value3);
    }
  }
  EmitDip(sink, start, (kDipTo - kDipFrom) * kSpan / kHalfCycles, phase, level);
  sink(e.release());
}

// The RMS profile of a dip of the event list, as the instrument records one
// around it: the half-cycle RMS values of the three voltages (one each 10 ms
// at 50 Hz, point k the half cycle that ends k steps after the profile's
// time) from 10 s before the dip's start to 20 s after, the dipped phase at
// the dip's residual voltage (its minimum) for as many half cycles as the dip
// lasts.
constexpr double kHalfCycleSeconds = 0.01;
constexpr int kProfileBefore = 1000, kProfileHalfCycles = 3000;
void EmitProfile(const std::function<void(Base*)>& sink, double start, double seconds, int phase, float level,
                 const ChannelValues& usual) {
  auto p = std::make_unique<PerfilRMS>();
  p->timeStamp = start - kProfileBefore * kHalfCycleSeconds / 86400.0;
  p->mask = 0x07;
  p->profileMask = 0x07;
  p->hasMaxProfile = p->hasAvgProfile = p->hasMinProfile = 1;
  p->interval = kHalfCycleSeconds / 86400.0;
  const int low = static_cast<int>(std::lround(seconds / kHalfCycleSeconds));
  for (int c = 0; c < 3; ++c)
    for (int k = 0; k < kProfileHalfCycles; ++k) {
      const bool dipped = c == phase && k > kProfileBefore && k <= kProfileBefore + low;
      const double avg = dipped ? level + 0.3 : usual[c] + 0.2 * std::sin(k / 900.0 + c);
      p->avgProfile[c].push_back(static_cast<float>(avg));
      p->maxProfile[c].push_back(static_cast<float>(avg + 0.3));
      p->minProfile[c].push_back(dipped ? level : static_cast<float>(avg - 0.3));
    }
  sink(p.release());
}

// A rapid voltage change of a level (volts) on one phase.
void EmitRvc(const std::function<void(Base*)>& sink, double t, int phase, float level) {
  auto* r = new VRT();
  r->timeStamp = t;
  r->mask = static_cast<uint8_t>(1u << phase);
  r->phase = static_cast<uint8_t>(phase);
  r->level = level;
  sink(r);
}

// The configuration the demonstration files share.
void DemoConfig(Configuration& c, const char* name, int32_t appMode, DateTime start, DateTime end) {
  c = Configuration();
  c.deviceType = "Tavik 5";
  c.client = "Demo Industries";
  c.recordingLocation = "Main switchboard, feeder 3";
  c.ns = "TV5-001400";
  c.fw = "V05.20";
  c.measName = name;
  c.Topol = 0;
  c.appMode = appMode;
  c.firmwareNumber = 4056120;
  c.FNom = 50.0f;
  c.VNom = 230.0f;
  c.CNom = 100.0f;
  c.notes = {"Synthetic demonstration measurement"};
  c.fileStartTime = start;
  c.fileEndTime = end;
  c.ne = 0;  // these captures hold no events
}

// A waveform record: one sample instant of the eight channels, the averages
// carrying the values (minimum and maximum 0).
Base* WaveSample(double t, double phaseAngle, double currentScale) {
  auto* w = new Waveform('5', 0, true, true);
  w->timeStamp = t;
  w->SetChannels(0xFF, 8);
  for (uint32_t c = 0; c < 8; ++c) {
    const double shift = (c % 4) * 2 * kPi / 3;
    double v = c == 3 || c == 7 ? 0.0 : std::sin(phaseAngle - shift);
    v *= c < 4 ? 325.0 : 140.0 * currentScale;
    if (c == 3) v = 2.0 * std::sin(3 * phaseAngle);
    if (c == 7) v = 12.0 * currentScale * std::sin(3 * phaseAngle);
    w->avgValues[c] = static_cast<float>(v);
    w->maxValues[c] = w->minValues[c] = 0.0f;
  }
  return w;
}

}  // namespace

void BuildWaveformDemoMeasurement(Configuration& c, const std::function<void(Base*)>& sink) {
  constexpr int kSamples = 640;  // 128 samples a cycle: five cycles
  const DateTime t0 = kStart + 0.5;
  const double step = 0.02 / 128 / 86400.0;
  DemoConfig(c, "Demo waveform", kAppVoltsAmpsHertz, t0, t0 + kSamples * step);
  c.recordingInterval = step;
  for (int i = 0; i < kSamples; ++i) sink(WaveSample(t0 + i * step, 2 * kPi * i / 128.0, 1.0));
}

void BuildPowerWaveDemoMeasurement(Configuration& c, const std::function<void(Base*)>& sink) {
  constexpr int kSamples = kPowerWaveSamples;  // 750 samples a cycle, 50 Hz
  const DateTime t0 = kStart + 0.5;
  const double step = 0.02 / 750 / 86400.0;
  DemoConfig(c, "Demo power wave", kAppPowerWave, t0, t0 + kSamples * step);
  c.recordingInterval = step;
  for (int i = 0; i < kSamples; ++i) {
    // The load swells over the run, so scrolling shows it.
    const double load = 0.5 + 0.5 * i / kSamples;
    sink(WaveSample(t0 + i * step, 2 * kPi * i / 750.0, load));
  }
}

void BuildInrushDemoMeasurement(Configuration& c, const std::function<void(Base*)>& sink) {
  const DateTime t0 = kStart + 0.3;
  DemoConfig(c, "Demo inrush", kAppInrush, t0, t0 + 0.01);
  c.recordingInterval = 1.0 / 86400.0;
  const int timeBases[] = {2, 0, 5};
  for (int k = 0; k < 3; ++k) {
    auto* r = new InrushCurrent();
    r->timeStamp = t0 + k * 0.003;
    r->mask = 0x10;
    r->timeBase = timeBases[k];
    r->triggerLevel = 12.3f + 10.0f * k;
    r->hasMaxCurve = r->hasMinCurve = 1;
    r->maxCurve.resize(240);
    r->minCurve.resize(240);
    for (uint32_t i = 0; i < 240; ++i) {
      const double peak = 40.0 + 360.0 * std::exp(-static_cast<double>(i) / (18.0 + 10.0 * k));
      r->maxCurve[i] = static_cast<float>(peak);
      r->minCurve[i] = static_cast<float>(peak * (0.55 + 0.1 * std::sin(i / 7.0)));
    }
    sink(r);
  }
}

namespace {

void BuildDemoWeek(Configuration& c, const std::function<void(Base*)>& sink,
                   const std::function<void(std::unique_ptr<MapaDeBits>)>& screens) {
  c = Configuration();
  c.deviceType = "Tavik 5";
  c.client = "Demo Industries";
  c.recordingLocation = "Main switchboard, feeder 3";
  c.ns = "TV5-001400";
  c.fw = "V05.20";
  c.measName = "Demo week";
  c.Topol = 0;
  c.appMode = kAppMotorAnalyzer;
  c.firmwareNumber = 4056120;
  c.curr = u"EUR";
  c.eventsDownloaded = 1;  // its events came with the download
  c.motorRatings.ratedPowerKW = 37000.0f;
  c.motorRatings.ratedPowerHP = 50.0f;
  c.motorRatings.ratedSpeed = 1480.0f;
  c.motorRatings.ratedVoltage = 400.0f;
  c.motorRatings.ratedCurrent = 68.0f;
  c.motorRatings.ratedFrequency = 0.0f;
  c.motorRatings.ratedCosPhi = 0.86f;
  c.motorRatings.ratedServiceFactor = 1.15f;
  c.motorRatings.designType = 1.0f;
  c.FNom = 50.0f;
  c.VNom = 230.0f;
  c.CNom = 100.0f;
  c.notes = {"Synthetic demonstration measurement", "One week, 10-minute intervals"};
  c.recordingInterval = 10 * kMinute;
  c.fileStartTime = kStart;
  c.fileEndTime = kStart + kIntervals * 10 * kMinute;
  // The instrument's count of the week's events (dips, swells, interruptions,
  // rapid voltage changes and transients), counted as they are written: an
  // interruption of several phases once.
  c.ne = 0;

  // The events of the week: (interval, minute in it, kind, phase, level,
  // seconds, whether the instrument recorded its RMS profile). The
  // interruption is a loss of the supply: the instrument writes one on each
  // phase that lost its voltage.
  struct Event {
    int interval;
    double minute;
    int kind;  // 4 dip, 5 interruption, 6 swell
    int phase;
    float level;
    double seconds;
    bool profiled;
  };
  const Event events[] = {
      {112, 3.2, 4, 0, 182.5f, 0.12, true},  {260, 7.5, 4, 2, 155.0f, 0.34, true},
      {301, 1.1, 6, 1, 256.0f, 0.08, false}, {540, 4.4, 5, 0, 0.0f, 94.0, false},
      {540, 4.4, 5, 1, 0.0f, 94.0, false},   {540, 4.4, 5, 2, 0.0f, 94.0, false},
      {700, 8.8, 4, 1, 201.0f, 0.06, false}, {905, 2.0, 6, 0, 249.0f, 0.22, false},
  };
  // A time of the week, from whole milliseconds after its start.
  auto at = [](double ms) { return kStart + ms / 86400000.0; };
  size_t next = 0;
  Noise noise(20260302);
  EnergySoFar energy;
  for (int i = 0; i < kIntervals; ++i) {
    double t = kStart + (i + 1) * 10 * kMinute;  // a record is stamped with its interval's end
    double day = std::fmod(t, 1.0);
    Interval in{t, LoadShape(day) * (i / 144 % 7 >= 5 ? 0.6 : 1.0), 0.0};
    in.vdrop = 6.0 * in.load + 0.8 * std::sin(2 * kPi * day);
    // The interval's trends, made first so its events lie about its values,
    // handed on after its events (the records come in time order).
    std::vector<Base*> trends;
    ChannelValues usual;
    EmitTrends(
        in, noise, energy, [&](Base* r) { trends.push_back(r); }, usual);
    while (next < std::size(events) && events[next].interval == i) {
      const Event& e = events[next++];
      const double et = at(i * 600000.0 + e.minute * 60000.0);
      const double span = e.seconds / 86400.0;
      if (e.profiled) EmitProfile(sink, et, e.seconds, e.phase, e.level, usual);  // from before the event on
      if (e.kind == 5) {
        auto* r = new Interrupcion();
        r->timeStamp = et;
        r->mask = static_cast<uint8_t>(1u << e.phase);
        r->duration = span;
        r->phase = static_cast<uint8_t>(e.phase);
        r->eventWord = EventWordOf(5, static_cast<uint32_t>(e.phase));
        sink(r);
        // One loss of the supply on several phases at one time is one event.
        const bool sameLoss = next >= 2 && events[next - 2].kind == 5 && events[next - 2].interval == e.interval &&
                              events[next - 2].minute == e.minute;
        if (!sameLoss) ++c.ne;
      } else {
        Dip* r = e.kind == 4 ? new Dip() : new Swell();
        r->timeStamp = et;
        r->mask = static_cast<uint8_t>(1u << e.phase);
        r->duration = span;
        r->level = e.level;
        r->phase = static_cast<uint8_t>(e.phase);
        r->eventWord = EventWordOf(static_cast<uint32_t>(e.kind), static_cast<uint32_t>(e.phase));
        sink(r);
        ++c.ne;
      }
    }
    for (Base* r : trends) sink(r);
    // Rapid voltage changes of every level class, two of them a day apart.
    for (const auto& [at, phase, level] : {std::tuple{150, 0, 12.5f},
                                           {294, 1, 8.0f},
                                           {295, 2, 6.5f},
                                           {438, 0, 13.0f},
                                           {600, 2, 9.25f},
                                           {601, 1, 11.5f},
                                           {750, 0, 7.0f}})
      if (i == at) {
        EmitRvc(sink, t - 5.0 * kMinute, phase, level);
        ++c.ne;
      }
    // Two transients, the second starting a dip with a wave event at its
    // time, and one more dip with a wave event of its own.
    if (i == 200) {
      EmitTransient(sink, t - 4.0 * kMinute, 0);
      ++c.ne;
    }
    if (i == 620) {
      EmitTransient(sink, t - 6.0 * kMinute, 2);
      ++c.ne;
      EmitWaveEvent(sink, t - 6.0 * kMinute, 2, usual);
      ++c.ne;
    }
    if (i == 800) {
      EmitWaveEvent(sink, t - 3.0 * kMinute, 1, usual);
      ++c.ne;
    }
  }
  // Three screens came with the download; the instrument counts them.
  if (screens) {
    screens(Screen(kStart + 1.5, 0.35));
    screens(Screen(kStart + 3.25, 0.7));
    screens(Screen(kStart + 5.75, 0.9));
    c.np = 3;
    c.screensDownloaded = 1;
  }
}

}  // namespace

void BuildDemoMeasurement(Configuration& c, const std::function<void(Base*)>& sink,
                          const std::function<void(std::unique_ptr<MapaDeBits>)>& screens) {
  // The week's records, its events in the trends of their intervals.
  std::vector<Base*> week;
  BuildDemoWeek(
      c, [&](Base* r) { week.push_back(r); }, screens);
  CarryEventsInTrends(week, c.recordingInterval, c.VNom);
  PltOfItsPst(week, c.recordingInterval);
  for (Base* r : week) sink(r);
}

void BuildMonitorDemoMeasurement(Configuration& c, const std::function<void(Base*)>& out, MonitorEventList& events) {
  c = Configuration();
  c.deviceType = "Tavik 5";
  c.client = "Demo Utility";
  c.recordingLocation = "Substation 12, LV busbar";
  c.ns = "TV5-001401";
  c.fw = "V05.20";
  c.measName = "Demo monitor day";
  c.Topol = 0;
  c.appMode = kAppMonitor;
  c.firmwareNumber = 4056120;
  c.eventsDownloaded = 1;
  c.FNom = 50.0f;
  c.VNom = 230.0f;
  c.CNom = 100.0f;
  c.notes = {"Synthetic monitor-mode measurement", "One day, 10-minute intervals"};
  c.recordingInterval = 10 * kMinute;
  c.fileStartTime = kMonitorStart;
  c.fileEndTime = kMonitorStart + kMonitorIntervals * 10 * kMinute;

  // The instrument's EN 50160 event list (not in time order: the list is the
  // instrument's own), and the records a download makes of its dips,
  // swells and interruptions. The interruption is a loss of the supply, one
  // on each phase; the harmonic's event is the ten-minute value of an
  // interval over its limit.
  std::vector<Base*> records;
  std::vector<HarmonicEvent> harmonics;
  auto event = [&](double start, uint32_t main, uint32_t sub, uint32_t phase, uint32_t crossing, float level,
                   double seconds, uint32_t harmonic = 0) {
    auto e = std::make_shared<MONITOR_EVENT>();
    e->Start = start;
    e->MainType = main;
    e->SubType = sub;
    e->Phase = phase;
    e->Crossing = crossing;
    e->Level = level;
    e->Duration = seconds / 86400.0;
    e->Harmonic = harmonic;
    events.push_back(e);
    const EventListEntry listed{EventWordOf(sub, phase) | main, e->Start, e->Duration, level};
    if (Base* r = NewEventListRecord(listed)) {
      r->mask = static_cast<uint8_t>(1u << phase);
      records.push_back(r);
    }
    if (sub == MET_HX) harmonics.push_back({start, static_cast<int>(phase), harmonic, level});
  };
  event(kMonitorStart + 0.62, 0, MET_DIP, 1, 0, 181.25f, 0.14);
  event(kMonitorStart + 0.21, 0, MET_SWL, 0, 0, 254.5f, 0.06);
  const auto residual = static_cast<float>(kInterruptionResidual * c.VNom);
  for (uint32_t phase = 0; phase < 3; ++phase) event(kMonitorStart + 0.75, 0, MET_INT, phase, 0, residual, 95.5);
  event(kMonitorStart + 115 * 10 * kMinute, 0, MET_HX, 0, 0, 6.2f, 600.0, 5);
  // Every event of the list, once: an interruption of three phases is one.
  int32_t interruptionEntries = 0;
  for (const auto& e : events) interruptionEntries += e->SubType == MET_INT ? 1 : 0;
  c.ne = static_cast<int32_t>(events.size()) - interruptionEntries + CountListedInterruptions(events);

  Noise n(20260303);
  const std::function<void(Base*)> sink = [&](Base* r) { records.push_back(r); };
  for (int i = 0; i < kMonitorIntervals; ++i) {
    const double t = kMonitorStart + (i + 1) * 10 * kMinute;  // stamped with the interval's end
    const double day = std::fmod(t, 1.0);
    const double load = LoadShape(day);
    const double drop = 5.0 * load;
    auto volts = [&](int ch) { return ch < 3 ? 231.0 - drop * (1.0 + 0.05 * ch) : 0.7 + 0.5 * load; };
    auto amps = [&](int ch) { return ch < 7 ? 60.0 * load * (1.0 + 0.04 * (ch - 4)) : 4.0 * load + 0.5; };
    EmitMedida(
        sink, code::RMSVoltPhN, t, 0x0F, [&](int ch) { return n.Around(volts(ch), 0.2); }, 0.01);
    EmitMedida(
        sink, code::RMSVoltPhPh, t, 0x07, [&](int) { return n.Around(400.0 - drop * 1.7, 0.3); }, 0.01);
    EmitMedida(
        sink, code::RMSCurrent, t, 0xF0, [&](int ch) { return n.Around(amps(ch), 0.5); }, 0.1);
    EmitMedida(
        sink, code::THD_SF, t, 0x0F, [&](int ch) { return ch < 3 ? 2.0 + load : 1.0; }, 0.2);
    auto* h = new VHarm('5', 0);
    h->timeStamp = t;
    for (int ch = 0; ch < 4; ++ch) {
      for (uint32_t order = 0; order < h->harmonics[ch].size(); ++order) {
        const uint32_t hn = order;  // entry k holds order k, 0 the DC part
        const double pct = hn == 0 ? 0.1 : hn == 1 ? 100.0 : (hn % 2 == 1 ? 3.0 / hn * (1.0 + load) : 0.05);
        ArmMaxMedMin& e = h->harmonics[ch][order];
        e.avg.real = static_cast<float>(n.Around(pct, pct * 0.05));
        e.max.real = e.avg.real * 1.1f;
        e.min.real = e.avg.real * 0.9f;
        if (hn == 1) e.avg.real = e.max.real = e.min.real = 100.0f;  // the scale's own 100 %
      }
    }
    sink(h);
    EmitMedida(
        sink, code::MedidaHalfCycle, t, 0xFF, [&](int ch) { return ch < 4 ? volts(ch) : amps(ch); }, 0.04);
    EmitSingle(sink, code::Frecuencia10s, t, n.Around(50.0, 0.02), 0.03);
    EmitSingle(sink, code::UnbalanceVn, t, 0.4 + 0.5 * load, 0.1);
    // Every two hours, the cubic mean of its twelve Pst (below).
    if (i % 12 == 11) EmitFlicker(sink, code::Plt, t, 0.3 + 0.2 * load);
    EmitMedida(
        sink, code::Mains1V3s, t, 0x0F, [&](int ch) { return ch < 3 ? 0.4 + 0.1 * ch : 0.1; }, 0.1);
    EmitMedida(
        sink, code::Mains2V3s, t, 0x0F, [&](int ch) { return ch < 3 ? 0.2 + 0.1 * ch : 0.05; }, 0.1);
    EmitSingle(sink, code::UnbalanceVz, t, 0.2 + 0.2 * load, 0.05);
    EmitFlicker(sink, code::Pst, t, 0.35 + 0.25 * load);
  }

  // The events in the trends of their intervals, each record in time order.
  CarryEventsInTrends(records, c.recordingInterval, c.VNom, harmonics);
  PltOfItsPst(records, c.recordingInterval);
  std::stable_sort(records.begin(), records.end(),
                   [](const Base* a, const Base* b) { return a->timeStamp < b->timeStamp; });
  for (Base* r : records) out(r);
}

}  // namespace ks::demo
