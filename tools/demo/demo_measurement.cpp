#include "tools/demo/demo_measurement.h"

#include <cmath>
#include <cstdint>

#include "app/model/event_records.h"
#include "app/model/medida_classes.h"
#include "app/model/trend_records.h"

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

constexpr uint32_t EventWordOf(uint32_t kind, uint32_t phase) { return 1u | (kind << 1) | (phase << 6); }

struct Interval {
  double t;
  double load;   // 0..~1.1
  double vdrop;  // voltage drop in V by the load
};

void EmitTrends(const Interval& in, Noise& n, const std::function<void(Base*)>& sink) {
  const double phaseShare[3] = {1.00, 0.92, 1.06};

  auto* v = new RMSVoltPhN('5', 0);
  v->timeStamp = in.t;
  for (int p = 0; p < 3; ++p)
    SetTriple(*v, p, n.Around(231.0 - in.vdrop * phaseShare[p], 0.3), n.Around(1.6, 0.4), n.Around(2.0, 0.5));
  SetTriple(*v, 3, n.Around(0.8 + in.load * 0.6, 0.1), 0.3, 0.2);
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
    SetTriple(*w, p, watt, watt * 0.12, watt * 0.10);
    SetTriple(*q, p, var, var * 0.15, var * 0.12);
    SetTriple(*s, p, va, va * 0.12, va * 0.10);
    SetTriple(*k, p, pf, 0.02, 0.03);
  }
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
  sink(thd);

  auto* h = new VHarm('5', 0);
  h->timeStamp = in.t;
  for (int ch = 0; ch < 4; ++ch) {
    for (uint32_t order = 0; order < h->harmonics[ch].size(); ++order) {
      int hn = static_cast<int>(order) + 1;
      double pct = hn == 1 ? 100.0 : (hn % 2 == 1 ? 3.0 / hn * (1.0 + in.load) : 0.05);
      if (hn == 5) pct = 2.4 + in.load;
      if (ch == 3) pct *= 0.3;
      ArmMaxMedMin& e = h->harmonics[ch][order];
      e.avg.real = static_cast<float>(n.Around(pct, pct * 0.05));
      e.max.real = e.avg.real * 1.15f;
      e.min.real = e.avg.real * 0.85f;
      e.avg.imaginary = e.max.imaginary = e.min.imaginary = 0.0f;
    }
  }
  sink(h);

  auto* pst = new Pst(0);
  pst->timeStamp = in.t;
  for (int p = 0; p < 3; ++p) pst->values[p] = static_cast<float>(n.Around(0.35 + 0.25 * in.load, 0.05));
  sink(pst);
}

}  // namespace

void BuildDemoMeasurement(Configuration& c, const std::function<void(Base*)>& sink) {
  c = Configuration();
  c.deviceType = "Tavik 5";
  c.client = "Demo Industries";
  c.recordingLocation = "Main switchboard, feeder 3";
  c.ns = "TV5-001400";
  c.fw = "V05.20";
  c.measName = "Demo week";
  c.Topol = 0;
  c.appMode = 15;
  c.FNom = 50.0f;
  c.VNom = 230.0f;
  c.CNom = 100.0f;
  c.notes = {"Synthetic demonstration measurement", "One week, 10-minute intervals"};
  c.recordingInterval = 10 * kMinute;
  c.fileStartTime = kStart;
  c.fileEndTime = kStart + kIntervals * 10 * kMinute;
  c.ne = 6;

  // The events of the week: (interval, minute in it, kind, phase, level, seconds).
  struct Event {
    int interval;
    double minute;
    int kind;  // 4 dip, 5 interruption, 6 swell
    int phase;
    float level;
    double seconds;
  };
  const Event events[] = {
      {112, 3.2, 4, 0, 182.5f, 0.12}, {260, 7.5, 4, 2, 155.0f, 0.34}, {301, 1.1, 6, 1, 256.0f, 0.08},
      {540, 4.4, 5, 3, 0.0f, 94.0},   {700, 8.8, 4, 1, 201.0f, 0.06}, {905, 2.0, 6, 0, 249.0f, 0.22},
  };
  size_t next = 0;
  Noise noise(20260302);
  for (int i = 0; i < kIntervals; ++i) {
    double t = kStart + (i + 1) * 10 * kMinute;  // a record is stamped with its interval's end
    double day = std::fmod(t, 1.0);
    Interval in{t, LoadShape(day) * (i / 144 % 7 >= 5 ? 0.6 : 1.0), 0.0};
    in.vdrop = 6.0 * in.load + 0.8 * std::sin(2 * kPi * day);
    while (next < std::size(events) && events[next].interval == i) {
      const Event& e = events[next++];
      double et = kStart + i * 10 * kMinute + e.minute * kMinute;
      double span = e.seconds / 86400.0;
      if (e.kind == 5) {
        auto* r = new Interrupcion();
        r->timeStamp = et;
        r->mask = 0x07;
        r->duration = span;
        r->phase = static_cast<uint8_t>(e.phase);
        r->eventWord = EventWordOf(5, static_cast<uint32_t>(e.phase));
        sink(r);
      } else {
        Dip* r = e.kind == 4 ? new Dip() : new Swell();
        r->timeStamp = et;
        r->mask = static_cast<uint8_t>(1u << e.phase);
        r->duration = span;
        r->level = e.level;
        r->phase = static_cast<uint8_t>(e.phase);
        r->eventWord = EventWordOf(static_cast<uint32_t>(e.kind), static_cast<uint32_t>(e.phase));
        sink(r);
      }
    }
    EmitTrends(in, noise, sink);
  }
}

}  // namespace ks::demo
