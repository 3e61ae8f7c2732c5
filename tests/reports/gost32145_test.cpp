// The GOST 32145 compliance calculation over small record sets.
#include "app/reports/standards/gost32145.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>

#include "app/model/configuration.h"
#include "app/model/kestrum_db_binding.h"
#include "tests/reports/report_fixtures.h"

namespace ks::reports {
namespace {

using namespace test;
using namespace gost_limit;

// Nominal 200 V (one percent is exactly 2 V) and 50 Hz (one percent 0.5 Hz).
struct Fixture {
  FakeRecords records;
  MONITOR_32145_REPORT block;
  std::unique_ptr<MonitorLimits> limits = Limits({{kVoltBelow, 10},
                                                  {kVoltAbove, 10},
                                                  {kThd95, 5},
                                                  {kThd100, 8},
                                                  {kThd95 + 4 * kHarmonicStep, 6},
                                                  {kThd100 + 4 * kHarmonicStep, 9},
                                                  {kUnb95, 2},
                                                  {kUnb100, 4},
                                                  {kUnbZero95, 2},
                                                  {kUnbZero100, 4},
                                                  {kFreqBelow95, 1},
                                                  {kFreqAbove95, 1},
                                                  {kFreqBelow100, 2},
                                                  {kFreqAbove100, 2}});
  ReportInputs in;
  Fixture() {
    in.vNom = 200.0f;
    in.fNom = 50.0f;
    in.voltageExists = {true, true, true};
    in.harmonicsExists = {true, true, true};
    in.records = &records;
    in.block32145 = &block;
    in.limits = limits.get();
  }
  Gost32145Results Run() {
    Gost32145Results r;
    ComputeGost32145(in, r);
    return r;
  }
};

TEST(Gost32145, VoltageOutsideTheBandCountsAndFailsWithoutRaisingTheDeviation) {
  Fixture f;
  for (float v : {200.0f, 230.0f, 170.0f, 190.0f, 204.0f}) f.records.Add(PerChannel<RMSVoltPhN>(0x01, {v}));
  const Gost32145Results r = f.Run();
  EXPECT_FALSE(r.VRmsPass);
  EXPECT_FLOAT_EQ(r.VoltDev[0].Neg.value, 5.0f);  // 190 V
  EXPECT_FLOAT_EQ(r.VoltDev[0].Pos.value, 2.0f);  // 204 V; 230 V is outside and raises nothing
  EXPECT_FLOAT_EQ(r.VoltDev[0].Neg.time, 20.0f);
  EXPECT_FLOAT_EQ(r.VoltDev[0].Pos.time, 20.0f);
  // Phases without samples: no largest value, and no time share (0 / 0).
  EXPECT_EQ(r.VoltDev[1].Neg.value, 0.0f);
  EXPECT_TRUE(std::isnan(r.VoltDev[1].Neg.time));
}

// Every THD kind gives samples; a value equal to a limit is inside it. Half
// the time above the 95 % limit fails, though no sample is above the 100 %
// one; one more sample above the 100 % limit fails it too.
TEST(Gost32145, ThdKindsGiveSamplesAndAValueEqualToALimitIsInside) {
  Fixture f;
  f.records.Add(PerChannel<THD_GF>(0x01, {6.0f}, '5', 0, true, false));  // between 5 and 8
  f.records.Add(PerChannel<THD_SR>(0x01, {3.0f}, '5', 0, true, false));
  f.records.Add(PerChannel<THD_GR>(0x01, {8.0f}, '5', 0, true, false));  // equal to the 100 % limit
  f.records.Add(PerChannel<THD_SF>(0x01, {5.0f}, '5', 0, true, false));  // equal to the 95 % limit
  const Gost32145Results r = f.Run();
  EXPECT_FALSE(r.ThdPass);
  EXPECT_FLOAT_EQ(r.Thd[0].P100.value, 8.0f);
  EXPECT_FLOAT_EQ(r.Thd[0].P95.value, 8.0f);  // the 4th of 4 sorted samples
  EXPECT_FLOAT_EQ(r.Thd[0].P95.time, 50.0f);  // 6 and 8 are over 5
  EXPECT_FLOAT_EQ(r.Thd[0].P100.time, 0.0f);

  f.records.Add(PerChannel<THD_GF>(0x01, {8.5f}, '5', 0, true, false));
  const Gost32145Results over = f.Run();
  EXPECT_FALSE(over.ThdPass);
  EXPECT_FLOAT_EQ(over.Thd[0].P100.value, 8.5f);
  EXPECT_FLOAT_EQ(over.Thd[0].P100.time, 20.0f);
}

// Harmonic records in volts without a fundamental are judged against the
// nominal voltage: its percent.
TEST(Gost32145, HarmonicsAreJudgedInVoltsAndReportedInPercentOfNominal) {
  Fixture f;
  f.in.harmonicScale = 2;
  for (float v : {10.0f, 14.0f, 20.0f}) {  // limits 12 V (6 %) and 18 V (9 %)
    auto h = std::make_unique<VHarm>();
    h->mask = 0x07;
    for (auto& table : h->harmonics) table.resize(51);
    h->harmonics[0][5].avg.real = v;  // harmonic 5, kept at 4
    f.records.Add(std::move(h));
  }
  const Gost32145Results r = f.Run();
  EXPECT_FALSE(r.HarmPass);
  EXPECT_FLOAT_EQ(r.Harm[4][0].P95.value, 10.0f);  // the 3rd of 3 sorted samples
  EXPECT_FLOAT_EQ(r.Harm[4][0].P100.value, 10.0f);
  EXPECT_NEAR(r.Harm[4][0].P95.time, 66.6667f, 1e-3);
  EXPECT_NEAR(r.Harm[4][0].P100.time, 33.3333f, 1e-3);
  EXPECT_FLOAT_EQ(r.Harm[4][1].P95.time, 0.0f);  // zeros of phase 1 are samples inside
}

// Harmonic n was read from table entry n - 1, where the record keeps order
// n - 1: the fundamental was judged as harmonic 2 (a supply at its nominal
// voltage failed with harmonic 2 at 100 %) and every order was reported one
// higher than the Harmonics page shows it.
TEST(Gost32145, HarmonicTwoWasTheFundamental) {
  Fixture f;
  f.in.harmonicScale = 2;             // volts, the fundamental at the nominal voltage
  for (size_t k = 1; k <= 24; ++k) {  // harmonics 2 to 25: 2 % and 3 %, 4 V and 6 V
    const float l95 = 2.0f, l100 = 3.0f;
    std::memcpy(f.limits->bytes + kThd95 + kHarmonicStep * k, &l95, sizeof l95);
    std::memcpy(f.limits->bytes + kThd100 + kHarmonicStep * k, &l100, sizeof l100);
  }
  auto h = std::make_unique<VHarm>();
  h->mask = 0x01;
  h->harmonics[0].resize(51);
  for (size_t order = 0; order < 51; ++order) h->harmonics[0][order].avg.real = static_cast<float>(order) / 10.0f;
  h->harmonics[0][1].avg.real = 200.0f;  // the fundamental at the nominal voltage
  f.records.Add(std::move(h));
  const Gost32145Results r = f.Run();
  EXPECT_TRUE(r.HarmPass);
  // Harmonic n (kept at n - 1) is order n: n / 10 V, that is n / 20 % of 200 V.
  for (int n = 2; n <= 25; ++n) EXPECT_FLOAT_EQ(r.Harm[n - 1][0].P100.value, static_cast<float>(n) / 20.0f) << n;
}

// A record whose harmonic 3 is 2 % of its fundamental, in a scale.
std::unique_ptr<VHarm> ThirdHarmonicRecord(float fundamental, float third) {
  auto h = std::make_unique<VHarm>();
  h->mask = 0x01;
  h->harmonics[0].resize(51);
  for (auto& order : h->harmonics[0]) order.avg.real = 0.0f;
  if (!std::isnan(fundamental)) h->harmonics[0][1].avg.real = fundamental;
  h->harmonics[0][3].avg.real = third;
  return h;
}

// The 95 % value is the value 95 % of the samples do not exceed (of 20
// samples 1 to 20: the 19th), the 100 % value the largest; a quantity fails
// when its 95 % value is above its 95 % limit or its largest value above its
// 100 % limit, for the THD, a harmonic and the unbalance alike.
TEST(Gost32145, The95PercentValueIsThe95thPercentileAndEitherLimitFails) {
  struct Case {
    float limit95, limit100;
    bool pass;
  } cases[] = {
      {19.0f, 20.0f, true},   // on both limits
      {19.5f, 25.0f, true},   // one sample of 20 above the 95 % limit: 5 % of the time
      {18.5f, 25.0f, false},  // two: 10 %
      {19.0f, 19.5f, false},  // the largest above the 100 % limit
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));
    Fixture f;
    for (size_t offset : {kThd95, kThd95 + 4 * kHarmonicStep, kUnb95})
      std::memcpy(f.limits->bytes + offset, &c.limit95, sizeof c.limit95);
    for (size_t offset : {kThd100, kThd100 + 4 * kHarmonicStep, kUnb100})
      std::memcpy(f.limits->bytes + offset, &c.limit100, sizeof c.limit100);
    // The samples in a shuffled order.
    for (int i = 0; i < 20; ++i) {
      const auto v = static_cast<float>((i * 7) % 20 + 1);
      f.records.Add(PerChannel<THD_SF>(0x01, {v}, '5', 0, true, false));
      f.records.Add(ThirdHarmonicRecord(100.0f, 0.0f)).harmonics[0][5].avg.real = v;
      f.records.Add(Single<UnbalanceVn>(v));
    }
    const Gost32145Results r = f.Run();
    for (const auto& [name, s, pass] :
         {std::tuple{"THD", r.Thd[0], r.ThdPass}, std::tuple{"harmonic 5", r.Harm[4][0], r.HarmPass},
          std::tuple{"unbalance", r.Unb, r.UnbPass}}) {
      SCOPED_TRACE(name);
      EXPECT_FLOAT_EQ(s.P95.value, 19.0f);
      EXPECT_FLOAT_EQ(s.P100.value, 20.0f);
      EXPECT_EQ(pass, c.pass);
    }
  }
}

TEST(Gost32145, RecordsWithoutTheChannelHarmonicsBeyondTheTableAndNaNGiveNoSample) {
  Fixture f;
  f.records.Add(PerChannel<RMSVoltPhN>(0x02, {150.0f}));  // holds channel 1 only: slot 0 is not phase 0's
  f.records.Add(PerChannel<RMSVoltPhN>(0x01, {std::nanf("")}));
  auto harm = std::make_unique<VHarm>();
  harm->mask = 0x01;
  harm->harmonics[0].resize(5);  // orders 0..4: harmonic 5 (entry 5) is beyond the table
  harm->harmonics[0][5].avg.real = 100.0f;
  f.records.Add(std::move(harm));
  const Gost32145Results r = f.Run();
  EXPECT_FALSE(r.VRmsPass);  // the 150 V of channel 1
  EXPECT_TRUE(std::isnan(r.VoltDev[0].Neg.time));
  EXPECT_FLOAT_EQ(r.VoltDev[1].Neg.time, 100.0f);
  EXPECT_TRUE(r.HarmPass);
  EXPECT_TRUE(std::isnan(r.Harm[4][0].P95.time));
}

// The measurement's harmonic scale was disregarded: every harmonic was
// divided by 1 % of the nominal voltage, so a %H1 record's 2 % of harmonic 3
// was judged and reported as 0.88 % (at 230 V) beside the 2.0 of the
// Harmonics page and of the EN 50160 report. In every scale the instrument
// writes, harmonic 3 is 2 % of the fundamental, and judged so (limits 1.5 %
// and 3 %: over the 95 % limit all the time, which fails, within the 100 %
// one).
TEST(Gost32145, RegressionHarmonicsOfAPercentScaleWereDividedByTheNominalVoltage) {
  const float none = std::nanf("");
  struct Case {
    const char* name;
    int32_t scale;
    float fundamental, third;
  } cases[] = {
      {"%H1", 0, 100.0f, 2.0f},
      {"%H1 without the fundamental", 0, none, 2.0f},
      {"%RMS", 1, 99.5f, 1.99f},  // 1.99 % of the RMS value, 2 % of the fundamental
      {"%RMS without the fundamental", 1, none, 2.0f},
      {"RMS", 2, 190.0f, 3.8f},                        // volts: 2 % of a fundamental below the nominal 200 V
      {"RMS without the fundamental", 2, none, 4.0f},  // 2 % of the nominal voltage
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.in.harmonicScale = c.scale;
    const float l95 = 1.5f, l100 = 3.0f;
    std::memcpy(f.limits->bytes + kThd95 + kHarmonicStep * 2, &l95, sizeof l95);
    std::memcpy(f.limits->bytes + kThd100 + kHarmonicStep * 2, &l100, sizeof l100);
    f.records.Add(ThirdHarmonicRecord(c.fundamental, c.third));
    const Gost32145Results r = f.Run();
    EXPECT_NEAR(r.Harm[2][0].P100.value, 2.0f, 1e-4);
    EXPECT_FLOAT_EQ(r.Harm[2][0].P95.time, 100.0f);
    EXPECT_FLOAT_EQ(r.Harm[2][0].P100.time, 0.0f);
    EXPECT_FALSE(r.HarmPass);
  }
}

// In %RMS and RMS a harmonic is brought back to percent of the fundamental
// through the fundamental and RMS records of its interval; a harmonic
// written before them was not: harmonic 3 of a monitor measurement at 2 % of
// a 229 V fundamental, with an RMS value of 230 V, came to 2.0 with its
// references first and to 1.99 in %RMS and 2.29 in RMS (against 1 % of the
// nominal 200 V) with the harmonic first. A second interval of other
// references follows, so that the interval before cannot stand in. In both
// scales and both orders every sample is 2.0.
TEST(Gost32145, RegressionAHarmonicWrittenBeforeItsReferencesWasNotBroughtBackToPercentOfTheFundamental) {
  struct Interval {
    double at;
    float fundamental, rms;
  } intervals[] = {{45000.0, 229.0f, 230.0f}, {45000.5, 115.0f, 116.0f}};
  struct Case {
    const char* name;
    int32_t scale;
    bool harmonicFirst;
  } cases[] = {{"%RMS, references first", 1, false},
               {"%RMS, harmonic first", 1, true},
               {"RMS, references first", 2, false},
               {"RMS, harmonic first", 2, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    f.in.appMode = kAppMonitor;
    f.in.harmonicScale = c.scale;
    // Limits just below and just above 2 %: every sample between them is 2.0.
    const float below = 1.999f, above = 2.001f;
    std::memcpy(f.limits->bytes + kThd95 + kHarmonicStep * 2, &below, sizeof below);
    std::memcpy(f.limits->bytes + kThd100 + kHarmonicStep * 2, &above, sizeof above);
    for (const Interval& i : intervals) {
      // Harmonic 3 at 2 % of the fundamental, in the scale.
      const float ofFundamental = c.scale == 1 ? 100.0f * i.fundamental / i.rms : i.fundamental;
      auto harmonic = [&] {
        f.records.Add(ThirdHarmonicRecord(ofFundamental, ofFundamental * 0.02f)).timeStamp = i.at;
      };
      if (c.harmonicFirst) harmonic();
      auto& fundamental = f.records.Add(PerChannel<Medida>(0x01, {i.fundamental}));
      fundamental.type = code::MedidaFund;
      fundamental.timeStamp = i.at;
      f.records.Add(PerChannel<RMSVoltPhN>(0x01, {i.rms})).timeStamp = i.at;
      if (!c.harmonicFirst) harmonic();
    }
    const Gost32145Results r = f.Run();
    EXPECT_NEAR(r.Harm[2][0].P95.value, 2.0f, 1e-4);
    EXPECT_NEAR(r.Harm[2][0].P100.value, 2.0f, 1e-4);
    EXPECT_FLOAT_EQ(r.Harm[2][0].P95.time, 100.0f);  // above 1.999 all the time
    EXPECT_FLOAT_EQ(r.Harm[2][0].P100.time, 0.0f);   // above 2.001 never
  }
}

TEST(Gost32145, UnbalanceAndWithoutZeroSequenceRecordsPassWithZeros) {
  Fixture f;
  f.records.Add(Single<UnbalanceVn>(3.0f));
  f.records.Add(Single<UnbalanceVn>(1.0f));
  const Gost32145Results r = f.Run();
  EXPECT_FALSE(r.UnbPass);  // half the time above the 95 % limit
  EXPECT_FLOAT_EQ(r.Unb.P95.value, 3.0f);
  EXPECT_FLOAT_EQ(r.Unb.P100.value, 3.0f);
  EXPECT_FLOAT_EQ(r.Unb.P95.time, 50.0f);
  EXPECT_TRUE(r.UnbZerPass);
  EXPECT_EQ(r.UnbZer.P95.value, 0.0f);
  EXPECT_EQ(r.UnbZer.P100.value, 0.0f);
  EXPECT_TRUE(std::isnan(r.UnbZer.P100.time));
}

// The frequency limits are percent of the nominal frequency: 1 % of 50 Hz is
// 0.5 Hz (scaled by the nominal voltage they would reach 2 Hz and 4 Hz).
TEST(Gost32145, FrequencyBandsArePercentOfTheNominalFrequency) {
  struct Case {
    float f;
    bool pass;
    float neg95, pos95, neg100, pos100;          // 95 % and largest deviations, Hz
    float below95, above95, below100, above100;  // time shares, %
  } cases[] = {
      // The 95 % value is the deviation's size, on both sides alike.
      {49.5f, true, 0.5f, 0.5f, 0.5f, 0, 0, 0, 0, 0},     // the 95 % band's lower edge is inside
      {50.5f, true, 0.5f, 0.5f, 0, 0.5f, 0, 0, 0, 0},     // its upper edge
      {49.0f, false, 1.0f, 1.0f, 1.0f, 0, 100, 0, 0, 0},  // outside 95 % all the time, on the 100 % edge
      {51.0f, false, 1.0f, 1.0f, 0, 1.0f, 0, 100, 0, 0},
      {48.9f, false, 1.1f, 1.1f, 1.1f, 0, 100, 0, 100, 0},  // outside both
      {51.2f, false, 1.2f, 1.2f, 0, 1.2f, 0, 100, 0, 100},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.records.Add(Single<Frecuencia10s>(c.f));
    const Gost32145Results r = f.Run();
    SCOPED_TRACE(c.f);
    EXPECT_EQ(r.FreqPass, c.pass);
    EXPECT_NEAR(r.FreqNeg.P95.value, c.neg95, 1e-5);
    EXPECT_NEAR(r.FreqPos.P95.value, c.pos95, 1e-5);
    EXPECT_NEAR(r.FreqNeg.P100.value, c.neg100, 1e-5);
    EXPECT_NEAR(r.FreqPos.P100.value, c.pos100, 1e-5);
    EXPECT_FLOAT_EQ(r.FreqNeg.P95.time, c.below95);
    EXPECT_FLOAT_EQ(r.FreqPos.P95.time, c.above95);
    EXPECT_FLOAT_EQ(r.FreqNeg.P100.time, c.below100);
    EXPECT_FLOAT_EQ(r.FreqPos.P100.time, c.above100);
  }
}

// 100 ten-second values, 4 at 49.4 Hz, 4 at 50.6 Hz and 92 at 50.0 Hz (the
// 95 % band 49.5-50.5 Hz) passed the frequency with 95 % deviations of
// 0.000 Hz on both sides, while 8 % of the time lay outside the band: the
// criterion is on the deviation whichever side, both sides count together,
// and the 95 % deviation is that of the deviation's size.
TEST(Gost32145, RegressionTheFrequencysNinetyFivePercentCriterionWasJudgedPerSide) {
  struct Case {
    int low, high;  // samples at 49.4 Hz and at 50.6 Hz of 100
    bool pass;
    float p95;
  } cases[] = {
      {4, 4, false, 0.6f},  // 8 % outside
      {3, 2, true, 0.0f},   // 5 %: as many as the 95 % criterion allows
      {6, 0, false, 0.6f},  // one side alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + " low, " + std::to_string(c.high) + " high");
    Fixture f;
    for (int i = 0; i < 100; ++i)
      f.records.Add(Single<Frecuencia10s>(i < c.low ? 49.4f : i < c.low + c.high ? 50.6f : 50.0f));
    const Gost32145Results r = f.Run();
    EXPECT_EQ(r.FreqPass, c.pass);
    EXPECT_NEAR(r.FreqNeg.P95.value, c.p95, 1e-5);
    EXPECT_NEAR(r.FreqPos.P95.value, c.p95, 1e-5);
    EXPECT_NEAR(r.FreqNeg.P100.value, c.low ? 0.6f : 0.0f, 1e-5);
    EXPECT_NEAR(r.FreqPos.P100.value, c.high ? 0.6f : 0.0f, 1e-5);
    EXPECT_FLOAT_EQ(r.FreqNeg.P95.time, static_cast<float>(c.low));
    EXPECT_FLOAT_EQ(r.FreqPos.P95.time, static_cast<float>(c.high));
  }
}

// Where 0.95 n is not whole the 95 % value is the sample at the nearest rank
// above it (ceil(0.95 n)), and the samples allowed above the 95 % limit are
// those above that rank: of 21 samples the 20th and one, of 41 the 39th and
// two; a rank taken below (floor) would give the 19th and two, the 38th and
// three.
TEST(Gost32145, The95PercentValueTakesTheNearestRankAboveAt21And41Samples) {
  struct Case {
    int n;
    float p95;
  } cases[] = {{21, 20.0f}, {41, 39.0f}};
  for (const Case& c : cases) {
    for (const auto& [limit95, pass] : {std::pair{c.p95, true}, std::pair{c.p95 - 0.5f, false}}) {
      SCOPED_TRACE(std::to_string(c.n) + " samples, 95 % limit " + std::to_string(std::lround(limit95 * 10)) +
                   " tenths");
      Fixture f;
      const float limit100 = 100.0f;
      for (size_t offset : {kThd95, kUnb95}) std::memcpy(f.limits->bytes + offset, &limit95, sizeof limit95);
      for (size_t offset : {kThd100, kUnb100}) std::memcpy(f.limits->bytes + offset, &limit100, sizeof limit100);
      for (int i = 0; i < c.n; ++i) {
        const auto v = static_cast<float>((i * 8) % c.n + 1);  // 1 .. n, shuffled
        f.records.Add(PerChannel<THD_SF>(0x01, {v}, '5', 0, true, false));
        f.records.Add(Single<UnbalanceVn>(v));
      }
      const Gost32145Results r = f.Run();
      EXPECT_FLOAT_EQ(r.Thd[0].P95.value, c.p95);
      EXPECT_FLOAT_EQ(r.Unb.P95.value, c.p95);
      EXPECT_FLOAT_EQ(r.Thd[0].P100.value, static_cast<float>(c.n));
      EXPECT_EQ(r.ThdPass, pass);
      EXPECT_EQ(r.UnbPass, pass);
    }
  }
}

TEST(Gost32145, DipsOfOneMinuteOrMoreFailDetailedDipsNever) {
  const double minute = 60000.0 / 86400000.0;
  struct Case {
    uint32_t mainType, subType;
    double duration;
    bool pass;
  } cases[] = {{0, MET_DIP, minute, false},
               {0, MET_DIP, 59999.0 / 86400000.0, true},
               {1, MET_DIP, 10 * minute, true},
               {0, MET_SWL, 10 * minute, true}};
  for (const Case& c : cases) {
    Fixture f;
    f.block.Events.push_back(Event(c.mainType, c.subType, 1, 45000.0, c.duration));
    EXPECT_EQ(f.Run().DipPass, c.pass) << c.mainType << " " << c.subType << " " << c.duration;
  }
}

// A measurement file keeps no limits block: nothing but the dips is judged,
// and the 95 % and largest values are those of all samples.
TEST(Gost32145, WithoutALimitsBlockOnlyTheDipsAreJudged) {
  Fixture f;
  f.in.limits = nullptr;
  f.records.Add(PerChannel<RMSVoltPhN>(0x01, {100.0f}));
  f.records.Add(PerChannel<RMSVoltPhN>(0x01, {210.0f}));
  f.records.Add(ThirdHarmonicRecord(100.0f, 20.0f));
  f.block.Events.push_back(Event(0, MET_DIP, 0, 45000.0, 1.0));
  const Gost32145Results r = f.Run();
  EXPECT_FALSE(r.limitsKnown);
  EXPECT_TRUE(r.VRmsPass);
  EXPECT_TRUE(r.HarmPass);
  EXPECT_FALSE(r.DipPass);
  EXPECT_FLOAT_EQ(r.VoltDev[0].Neg.value, 50.0f);  // 100 V is 50 % below 200 V
  EXPECT_FLOAT_EQ(r.VoltDev[0].Pos.value, 5.0f);
  EXPECT_FLOAT_EQ(r.Harm[2][0].P100.value, 20.0f);
  EXPECT_FLOAT_EQ(r.Harm[2][0].P95.value, 20.0f);
}

// The reader of a measurement's container, in memory and in the database.
TEST(Gost32145, ReadsTheRecordsOfAContainerInBothModes) {
  SetKestrumDbLibraryPath(std::string(std::getenv("KESTRUM_BIN_DIR")) + "/libs/libKestrumDB.so");
  for (char owner : {'F', '5'}) {
    SCOPED_TRACE(owner);
    ks::vector c;
    c.SetOwnerDeviceType(owner);
    double t = 40179.0;
    for (float v : {190.0f, 230.0f}) {
      auto r = PerChannel<RMSVoltPhN>(0x01, {v});
      r->timeStamp = t += 0.01;
      c.Append(OwnedRecord(r.release()));
    }
    auto u = Single<UnbalanceVn>(3.0f);
    u->timeStamp = t += 0.01;
    c.Append(OwnedRecord(u.release()));
    EXPECT_EQ(c.IsDatabaseMode(), owner == '5');
    const ContainerRecordReader reader(c);
    Fixture f;
    f.in.records = &reader;
    const Gost32145Results r = f.Run();
    EXPECT_FALSE(r.VRmsPass);
    EXPECT_FLOAT_EQ(r.VoltDev[0].Neg.value, 5.0f);
    EXPECT_FLOAT_EQ(r.VoltDev[0].Pos.time, 50.0f);
    EXPECT_FLOAT_EQ(r.Unb.P100.value, 3.0f);
  }
}

}  // namespace
}  // namespace ks::reports
