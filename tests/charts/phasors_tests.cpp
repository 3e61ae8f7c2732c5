// The phasors and what follows from them: sequence, symmetrical components,
// unbalance, the DFT of one cycle and the reading of trend records.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "app/charts/cache_manager.h"
#include "app/charts/phasors.h"
#include "app/model/container.h"
#include "app/model/medida_classes.h"
#include "app/model/record_kinds.h"
#include "app/model/trend_records.h"
#include "tests/container/container_fixture.h"

namespace ks::charts {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Takes magnitude and angle in turn for L1, L2 and L3, with the angles in degrees.
std::array<Phasor, 3> Three(double m1, double a1, double m2, double a2, double m3, double a3) {
  return {Phasor{m1, a1}, Phasor{m2, a2}, Phasor{m3, a3}};
}

TEST(SymmetricalComponents, KnownSetsGiveTheirComponentsAndSequence) {
  struct Case {
    const char* name;
    std::array<Phasor, 3> phases;
    // The unbalance is the negative component in percent of the positive one, so it has no value
    // where the positive one vanishes. In the L1-L3-L2 row the sum may leave a rounding residue
    // instead of an exact zero, and that must give NaN too, not a huge percentage.
    double positive, negative, zero, unbalance;
    PhaseSequence sequence;
  } cases[] = {
      {"balanced L1-L2-L3", Three(230, 0, 230, -120, 230, 120), 230, 0, 0, 0, PhaseSequence::Positive},
      {"balanced L1-L3-L2", Three(230, 0, 230, 120, 230, -120), 0, 230, 0, kNaN, PhaseSequence::Negative},
      {"angles past 180", Three(230, 170, 230, 50, 230, -70), 230, 0, 0, 0, PhaseSequence::Positive},
      {"one phase alone", Three(230, 0, 0, 0, 0, 0), 230.0 / 3, 230.0 / 3, 230.0 / 3, 100, PhaseSequence::Unknown},
      {"all in phase", Three(10, 30, 10, 30, 10, 30), 0, 0, 10, kNaN, PhaseSequence::Unknown},
      // L3 at 200 V: the negative and zero parts are each 10 V.
      {"one phase low", Three(230, 0, 230, -120, 200, 120), 220, 10, 10, 100.0 * 10 / 220, PhaseSequence::Positive},
      {"one missing", Three(230, 0, 230, -120, kNaN, 120), kNaN, kNaN, kNaN, kNaN, PhaseSequence::Unknown},
  };
  // NaN is unequal even to itself, so a plain comparison would fail the rows that expect it. Here
  // two NaNs match, while a NaN against a number does not.
  auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) < 1e-9; };
  for (const Case& c : cases) {
    const SequenceComponents s = SymmetricalComponents(c.phases);
    EXPECT_PRED2(same, s.positive, c.positive) << c.name;
    EXPECT_PRED2(same, s.negative, c.negative) << c.name;
    EXPECT_PRED2(same, s.zero, c.zero) << c.name;
    EXPECT_PRED2(same, s.negativeUnbalance, c.unbalance) << c.name;
    EXPECT_EQ(SequenceOf(c.phases), c.sequence) << c.name;
  }
}

TEST(CycleFundamental, OneCycleGivesRmsAndAngleOfTheFundamentalAlone) {
  struct Case {
    const char* name;
    int samples;
    double peak, degrees, dc, third;
  } cases[] = {
      {"cosine", 128, 325.0, 0.0, 0.0, 0.0},
      {"sine lags by 90", 128, 325.0, -90.0, 0.0, 0.0},
      {"leading 150 with offset and third", 64, 140.0, 150.0, 5.0, 30.0},
      {"750 a cycle at -179", 750, 10.0, -179.0, 0.0, 2.0},
  };
  for (const Case& c : cases) {
    std::vector<double> x;
    for (int k = 0; k < c.samples; ++k) {
      const double w = 2 * std::numbers::pi * k / c.samples;
      // The third harmonic and the offset cancel over a whole cycle, so they must not show in the
      // result. The magnitude is the RMS value, 325 / sqrt(2) = 229.8, and the angle refers to a
      // cosine, which is why a sine reads -90.
      x.push_back(c.dc + c.peak * std::cos(w + c.degrees * std::numbers::pi / 180) + c.third * std::sin(3 * w));
    }
    const Phasor p = CycleFundamental(x);
    EXPECT_NEAR(p.magnitude, c.peak / std::sqrt(2.0), 1e-6) << c.name;
    EXPECT_NEAR(p.angle, c.degrees, 1e-6) << c.name;
  }
  // Two samples a cycle fall at 0 and 180 degrees, where the sine part is zero, so they cannot
  // give an angle. A single NaN makes the whole cycle invalid.
  EXPECT_FALSE(CycleFundamental({1.0, 2.0}).Valid());
  EXPECT_FALSE(CycleFundamental({1.0, 2.0, kNaN, 3.0}).Valid());
}

TEST(ReadingOf, RecordedLagsTurnToL1VoltageAtZeroCounterClockwise) {
  // Channels lie 30, 150, 270 degrees behind the instrument's reference: L2
  // 120 behind L1, L3 240 behind, a current 15 behind its voltage.
  const std::array<double, 8> magnitudes = {230, 231, 229, 1, 70, 71, 69, 5};
  const std::array<double, 8> lags = {30, 150, 270, 0, 45, 165, 285, 0};
  const PhasorReading r = ReadingOf(magnitudes, lags, PhasorSource::HarmonicAngles, 1.0);
  // The angle is the lag of L1's voltage minus the channel's own, brought into the range around
  // zero: L3 gives 30 - 270 = -240, which is 120, and its current 30 - 285 = -255, which is 105.
  const double voltages[3] = {0, -120, 120}, currents[3] = {-15, -135, 105};
  for (size_t p = 0; p < 3; ++p) {
    EXPECT_NEAR(r.voltages[p].angle, voltages[p], 1e-9) << p;
    EXPECT_NEAR(r.currents[p].angle, currents[p], 1e-9) << p;
    EXPECT_EQ(r.voltages[p].magnitude, magnitudes[p]);
    EXPECT_EQ(r.currents[p].magnitude, magnitudes[p + 4]);
  }
  EXPECT_EQ(r.sequence, PhaseSequence::Positive);
  EXPECT_NEAR(r.voltage.positive, 230.0, 1e-9);
  EXPECT_NEAR(r.current.positive, 70.0, 1e-9);
}

// A small trend: two intervals of fundamental and harmonic records (order 1
// angles), and the recorded components of the second.
struct Trend {
  // The cache holds a pointer to store, so store is declared first and is destroyed last.
  ks::vector store;
  std::unique_ptr<CacheManager> cache;
  Trend() {
    std::vector<Base*> records;
    for (int i = 0; i < 2; ++i) {
      const double t = 100.0 + i / 144.0;
      auto* f = new MedidaFund('5', 0, true, true);
      f->timeStamp = t;
      // The third voltage is 200 with the other two at 230, the same set as "one phase low" above,
      // so the computed components are 220 and 10.
      const float values[8] = {230, 230, 200, 1, 70, 70, 70, 2};
      for (int c = 0; c < 8; ++c) f->avgValues[static_cast<size_t>(c)] = values[c];
      auto* v = new VHarm('5', 0);
      auto* a = new AHarm('5', 0);
      v->timeStamp = a->timeStamp = t;
      for (size_t c = 0; c < 3; ++c) {
        // The angle goes into the imaginary part as a lag. The 40 added for the second interval
        // shifts voltages and currents alike and drops out once the angles are taken relative to
        // L1; the currents stay 30 behind their voltages.
        v->harmonics[c][1].avg.imaginary = static_cast<float>(10 + 120 * c + 40 * i);
        a->harmonics[c][1].avg.imaginary = static_cast<float>(40 + 120 * c + 40 * i);
      }
      records.insert(records.end(), {f, v, a});
      if (i == 1) {
        for (auto [code, value] :
             {std::pair{code::SequenceVpos, 220.0f}, {code::SequenceVneg, 10.0f}, {code::UnbalanceVn, 4.5f}}) {
          // One record class serves all three figures; the type set on the next line tells them
          // apart.
          auto* s = new UnbalanceVn();
          s->type = code;
          s->timeStamp = t;
          s->avgValue = value;
          records.push_back(s);
        }
      }
    }
    store.AppendCopies(records.data(), records.size());
    // The store holds copies by now, so the originals have to be freed here.
    for (Base* r : records) delete r;
    cache = std::make_unique<CacheManager>(99.0, 101.0, &store);
  }
};

TEST(TrendPhasorsAt, TheRecordNearestTheTimeGivesPhasorsAndItsRecordedFigures) {
  KS_REQUIRE_DB_LIBRARY();
  Trend trend;
  // The times asked for lie between the two records, at 0.2 and 0.9 of the interval, so the first
  // is nearer to the earlier record and the second to the later one. The reading carries the
  // record's time, not the time asked for.
  const PhasorReading first = TrendPhasorsAt(*trend.cache, 100.0 + 0.2 / 144.0);
  EXPECT_EQ(first.source, PhasorSource::HarmonicAngles);
  EXPECT_DOUBLE_EQ(first.time, 100.0);
  EXPECT_NEAR(first.voltages[1].angle, -120.0, 1e-4);
  EXPECT_NEAR(first.currents[0].angle, -30.0, 1e-4);
  EXPECT_TRUE(std::isnan(first.recorded.voltagePositive)) << "the first interval recorded no components";

  const PhasorReading second = TrendPhasorsAt(*trend.cache, 100.0 + 0.9 / 144.0);
  EXPECT_DOUBLE_EQ(second.time, 100.0 + 1 / 144.0);
  EXPECT_EQ(second.sequence, PhaseSequence::Positive);
  EXPECT_NEAR(second.voltage.positive, 220.0, 1e-3);
  EXPECT_NEAR(second.voltage.negative, 10.0, 1e-3);
  // The recorded figures are kept apart from the computed ones. The unbalance shows it: 4.5 was
  // recorded, while 10 / 220 would give about 4.55.
  EXPECT_FLOAT_EQ(second.recorded.voltagePositive, 220.0f);
  EXPECT_FLOAT_EQ(second.recorded.voltageUnbalance, 4.5f);
  EXPECT_TRUE(std::isnan(second.recorded.currentPositive));
}

TEST(TrendPhasorsAt, NoFundamentalOrNoAngleGivesNoReading) {
  KS_REQUIRE_DB_LIBRARY();
  ks::vector empty;
  CacheManager none(0.0, 1.0, &empty);
  EXPECT_EQ(TrendPhasorsAt(none, 0.5).source, PhasorSource::None);
  ks::vector store;
  auto* f = new MedidaFund('5', 0, true, true);
  f->timeStamp = 0.5;
  const Base* one[] = {f};
  store.AppendCopies(one, 1);
  delete f;
  // This store has magnitudes but no harmonic records, hence no angles. Phasors without angles are
  // no reading, so the source is None.
  CacheManager fundamentalOnly(0.0, 1.0, &store);
  const PhasorReading r = TrendPhasorsAt(fundamentalOnly, 0.5);
  EXPECT_EQ(r.source, PhasorSource::None);
  // Without a reading the text still has one line, so whoever displays it does not get an empty
  // list.
  EXPECT_EQ(PhasorReadingLines(r).size(), 1u);
}

}  // namespace
}  // namespace ks::charts
