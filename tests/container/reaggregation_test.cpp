// Trend re-aggregation, amounts per interval, scaled copies and selections.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/model/qorv_auxiliares.h"
#include "tests/container/container_fixture.h"

namespace ks::test {
namespace {

// Builds small lists of trend records and checks what the aggregation, scaling and selection
// functions of the model make of them. Times are in days, so every duration here is a fraction of
// a day added to kT0. A test fills a Trends object, passes its raw pointer list to a function and
// reads the result by channel through At, which goes by the result's own mask. Trends owns the
// source records, so it has to live until the call is over. The expected numbers are worked out by
// hand from the few source values.
constexpr double kMs = 1.0 / 86400000.0;
constexpr double kSecond = 1000 * kMs;
constexpr double kMinute = 60 * kSecond;
constexpr double kHour = 60 * kMinute;
constexpr double kT0 = 45000.0;  // some day in 2023

// Medida-family trend records built field by field for the tests.
class Trends {
 public:
  // A record of a type code with the given mask; every channel of the mask
  // gets (max, avg, min) in its packed slot.
  Medida* Add(uint8_t code, double time, uint8_t mask, float maxV, float avgV, float minV) {
    // Values are packed: only channels in the mask take a slot, in ascending order. With mask 0xF0
    // channel 4 goes to slot 0 and channel 5 to slot 1; with 0x0F the channel number and the slot
    // are the same.
    auto r = std::make_unique<Medida>();
    r->type = code;
    r->timeStamp = time;
    r->mask = mask;
    int slot = 0;
    for (int c = 0; c < 8; ++c) {
      if (!(mask & (1u << c))) continue;
      r->maxValues[slot] = maxV;
      r->avgValues[slot] = avgV;
      r->minValues[slot] = minV;
      ++slot;
    }
    // The raw pointer is taken before the move, which leaves r null. It stays valid when owned
    // grows, because only the unique_ptr moves and not the record.
    list.push_back(r.get());
    owned.push_back(std::move(r));
    return list.back();
  }
  // A counter record: the same value in maximum, average and minimum.
  Medida* Counter(uint8_t code, double time, uint8_t mask, float v) { return Add(code, time, mask, v, v, v); }

  std::vector<Medida*> list;

 private:
  // Keeps the records behind list alive; the pointers in list own nothing.
  std::vector<std::unique_ptr<Medida>> owned;
};

// Value of a channel of a result record, read by its own mask.
struct Values {
  float maxV, avgV, minV;
};
// The slot comes from the mask of the record being read, since a result may carry other channels
// than its source. The channel has to be in that mask.
Values At(const Medida& r, int channel) {
  const int s = MaskBitSlot(channel, r.mask);
  return {r.maxValues[static_cast<size_t>(s)], r.avgValues[static_cast<size_t>(s)],
          r.minValues[static_cast<size_t>(s)]};
}

// Exponent 0 for each channel, so values come through unchanged.
const ExponentRow kNoScale{};

// The span picks the interval and the minimum is a floor under it. A span exactly on a limit takes
// the longer interval: 2 h 59 min gives 250 ms, 3 h gives 500 ms. For 20 days the table gives 10
// minutes, which a minimum of 15 minutes raises to 15.
TEST(AggregationInterval, TableOfWindows) {
  struct Case {
    double span, minimum, want;
  } cases[] = {
      {0.0, 0.0, 250 * kMs},
      {2 * kHour + 59 * kMinute, 0.0, 250 * kMs},
      {2 * kHour + 59 * kMinute, kSecond, kSecond},  // raised to the minimum
      {3 * kHour, 0.0, 500 * kMs},
      {4 * kHour + 59 * kMinute, 0.0, 500 * kMs},
      {5 * kHour, 0.0, kSecond},
      {9 * kHour, 0.0, 5 * kSecond},
      {23 * kHour + 59 * kMinute, 0.0, 5 * kSecond},
      {1.0, 0.0, 30 * kSecond},
      {3.0 + 23 * kHour, 0.0, 30 * kSecond},
      {4.0, 0.0, kMinute},
      {7.9, 0.0, kMinute},
      {8.0, 0.0, 2 * kMinute},
      {14.99, 0.0, 2 * kMinute},
      {15.0, 0.0, 10 * kMinute},
      {20.0, 15 * kMinute, 15 * kMinute},
      {-1.0, 0.0, 250 * kMs},  // a window of no length
  };
  for (const Case& c : cases) {
    // Compared within a few units in the last place, because the interval constants are products
    // of a rounded fraction of a day.
    EXPECT_DOUBLE_EQ(AggregationInterval(c.span, c.minimum), c.want) << "span " << c.span;
  }
}

// The rate is one of two values: 55.0 still gives 32000 and 59.9 already 38400, and a frequency of
// 0 falls to the lower one. Only the exponents 3, 6 and 9 have a prefix letter; others, negative
// ones included, leave the bare space.
TEST(SmallServices, SampleRateAndPrefix) {
  struct {
    double f;
    int32_t rate;
  } rates[] = {{59.9, 38400}, {50.2, 32000}, {55.0, 32000}, {60.0, 38400}, {400.0, 38400}, {0.0, 32000}};
  for (auto r : rates) EXPECT_EQ(SampleRateForFrequency(r.f), r.rate) << r.f;
  struct {
    int32_t e;
    const char* text;
  } prefixes[] = {{3, " k"}, {6, " M"}, {9, " G"}, {0, " "}, {-3, " "}, {12, " "}};
  for (auto p : prefixes) EXPECT_EQ(UnitPrefixText(p.e), p.text) << p.e;
}

class FrequencyInModes : public ::testing::TestWithParam<char> {};
// Runs each TEST_P of the class twice, once per owner type, so both kinds of container must give
// the same answers.
INSTANTIATE_TEST_SUITE_P(Both, FrequencyInModes, ::testing::Values(kMemoryOwner, kDatabaseOwner));

OwnedRecord FrequencyAt(double time, float hz) {
  auto* r = new UnbalanceVn();
  r->type = 70;  // 'F'
  r->timeStamp = time;
  r->mask = 0x08;
  // Only the average is filled, and it is the value the lookup must return. The test uses 59.5 and
  // 49.75, which a float holds exactly, so they compare equal to the double result.
  r->avgValue = hz;
  return OwnedRecord(r);
}

TEST_P(FrequencyInModes, LastFrequencyAtOrBeforeTheIndex) {
  KS_REQUIRE_DB_LIBRARY();
  vector c;
  c.SetOwnerDeviceType(GetParam());
  // 50.0 is the answer whenever no frequency record is found: in an empty container, before the
  // first such record, and for index -1.
  EXPECT_EQ(MeasuredFrequency(c, 0), 50.0);
  c.Append(Trend(1.0, 1));
  EXPECT_EQ(MeasuredFrequency(c, 0), 50.0) << "no frequency record";
  c.Append(FrequencyAt(2.0, 59.5f));
  c.Append(Trend(3.0, 3));
  c.Append(FrequencyAt(4.0, 49.75f));
  EXPECT_EQ(MeasuredFrequency(c, 0), 50.0);
  EXPECT_EQ(MeasuredFrequency(c, 1), 59.5);
  // Index 2 is a plain trend record, so the frequency at index 1 still holds; index 3 is itself a
  // frequency record and replaces it.
  EXPECT_EQ(MeasuredFrequency(c, 2), 59.5);
  EXPECT_EQ(MeasuredFrequency(c, 3), 49.75);
  EXPECT_EQ(MeasuredFrequency(c, -1), 50.0);
}

TEST(ReaggregatePower, WindowShorterThanOneIntervalGivesOneScaledRecord) {
  Trends in;
  in.Add(119, kT0, 0x0F, 3000, 2000, 1000);
  in.Add(119, kT0 + 100 * kMs, 0x0F, 5000, 4000, 500);
  ExponentRow exps{};
  exps[3] = 3;
  // A window of one minute has 250 ms intervals, so two records 100 ms apart share one. It is
  // still open when the list ends and must be written all the same. The maximum is 5000, the
  // average (2000 + 4000) / 2 = 3000 and the minimum 500, each divided by 10^3.
  auto out = ReaggregatePower(in.list, kT0, kT0 + kMinute, 119, 3, 0.0, exps, '5', 0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->type, PActiva::kTypeCode);
  EXPECT_DOUBLE_EQ(out[0]->timeStamp, kT0);
  const Values v = At(*out[0], 3);
  EXPECT_FLOAT_EQ(v.maxV, 5.0f);
  EXPECT_FLOAT_EQ(v.avgV, 3.0f);
  EXPECT_FLOAT_EQ(v.minV, 0.5f);
}

TEST(ReaggregatePower, ValuesLandInTheNewRecordsOwnSlot) {
  Trends in;
  in.Add(87, kT0, 0xF0, 9, 8, 7);  // current channels only: channel 5 is slot 1
  // The source has channels 4 to 7 only, while the result's mask also holds channel 3. Copying the
  // source's slot number would therefore be right only by chance; the slot has to be found from
  // the new mask.
  auto out = ReaggregatePower(in.list, kT0, kT0 + kMinute, 87, 5, 0.0, kNoScale, '5', 1);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_TRUE(MaskBit(5, out[0]->mask));
  EXPECT_TRUE(MaskBit(3, out[0]->mask)) << "the constructor's own channel stays";
  const Values v = At(*out[0], 5);
  EXPECT_FLOAT_EQ(v.maxV, 9);
  EXPECT_FLOAT_EQ(v.avgV, 8);
  EXPECT_FLOAT_EQ(v.minV, 7);
}

TEST(ReaggregatePower, IntervalsOpenAtAnyRecordAndEndAfterTheWindow) {
  Trends in;
  const double step = 250 * kMs;               // the interval of a short window
  in.Add(87, kT0 - 2 * step, 0x08, 5, 1, -1);  // before start: not skipped
  in.Add(87, kT0 - 2 * step + 50 * kMs, 0x08, 7, 2, -3);
  in.Add(87, kT0 - 2 * step + 100 * kMs, 0x08, 6, 3, -2);
  in.Add(86, kT0 + step, 0x01, 100, 100, 100);  // other code, other channel: opens an interval
  in.Add(87, kT0 + step + 10 * kMs, 0x08, 1, 1, 1);
  in.Add(87, kT0 + 10 * step, 0x08, 1, 1, 1);  // after end: ends the pass
  // The first interval takes three records: maximum 7, average (1 + 2 + 3) / 3 = 2, minimum -3.
  // The second is opened by the record of code 86, whose 100 must not count as it lacks channel 3,
  // so the average stays 1. The last record lies 2.5 s after kT0, past the end at 0.5 s, and adds
  // no interval.
  auto out = ReaggregatePower(in.list, kT0, kT0 + 2 * step, 87, 3, 0.0, kNoScale, '5', 0);
  ASSERT_EQ(out.size(), 2u);
  // Near 45000 neighbouring doubles are about 7e-12 apart, so this tolerance asks for the very
  // same double: the opening record's own time, not a recomputed one.
  EXPECT_NEAR(out[0]->timeStamp, kT0 - 2 * step, 1e-12);
  Values v = At(*out[0], 3);
  EXPECT_FLOAT_EQ(v.maxV, 7);
  EXPECT_FLOAT_EQ(v.avgV, 2);
  EXPECT_FLOAT_EQ(v.minV, -3);
  EXPECT_NEAR(out[1]->timeStamp, kT0 + step, 1e-12) << "opened by the record without the channel";
  v = At(*out[1], 3);
  EXPECT_FLOAT_EQ(v.avgV, 1);
}

TEST(ReaggregatePower, ScaledCodes) {
  const uint8_t scaled[] = {7, 8, 9, 10, 11, 14, 30, 31, 56, 67, 77, 86, 87, 96, 118, 119, 135, 136, 137};
  const uint8_t unscaled[] = {12, 15, 49, 101, 104};
  ExponentRow exps{};
  exps[3] = 3;
  // One record per code with exponent 3: 2000 becomes 2 when the code is scaled and stays 2000
  // when not. Any other number of results gives -1, which matches neither list.
  auto run = [&](uint8_t code) {
    Trends in;
    in.Add(code, kT0, 0x08, 2000, 2000, 2000);
    auto out = ReaggregatePower(in.list, kT0, kT0 + kMinute, code, 3, 0.0, exps, '5', 0);
    return out.size() == 1 ? At(*out[0], 3).avgV : -1.0f;
  };
  for (uint8_t c : scaled) EXPECT_FLOAT_EQ(run(c), 2.0f) << int(c);
  for (uint8_t c : unscaled) EXPECT_FLOAT_EQ(run(c), 2000.0f) << int(c);
}

TEST(ReaggregateMainsSignalling, MakesMainsRecordsAndScalesOnlyPowerCodes) {
  ExponentRow exps{};
  exps[0] = 3;
  // All three codes give the same result type, and exponent 3 is set for channel 0 each time, so
  // only the source code decides between 2000 and 2.
  for (auto [code, want] : {std::pair<uint8_t, float>{79, 2000.0f}, {111, 2000.0f}, {87, 2.0f}}) {
    Trends in;
    in.Add(code, kT0, 0x07, 2000, 2000, 2000);
    auto out = ReaggregateMainsSignalling(in.list, kT0, kT0 + kMinute, code, 0, 0.0, exps, 1);
    ASSERT_EQ(out.size(), 1u) << int(code);
    EXPECT_EQ(out[0]->type, Mains1V3s::kTypeCode);
    EXPECT_FLOAT_EQ(At(*out[0], 0).avgV, want) << int(code);
  }
  EXPECT_TRUE(ReaggregateMainsSignalling({}, kT0, kT0 + 1, 79, 0, 0.0, exps, 1).empty());
}

TEST(EnergyPerInterval, CounterDifferencesPerInterval) {
  Trends in;
  const double I = 10 * kMinute;
  const float counters[] = {10, 12, 15, 20, 26, 30};
  const double times[] = {kT0,        kT0 + 3 * kMinute,     kT0 + 6 * kMinute,  // interval 1
                          kT0 + I,    kT0 + I + 5 * kMinute,                     // interval 2
                          kT0 + 2 * I};                                          // interval 3
  for (int i = 0; i < 6; ++i) in.Counter(119, times[i], 0x0F, counters[i]);
  // The counter stands at 15, 26 and 30 at the end of the three intervals, which gives 26 - 15 =
  // 11 and 30 - 26 = 4. The first interval has nothing before it to subtract, so n intervals give
  // n - 1 records. The difference goes into maximum, average and minimum alike.
  auto out = EnergyPerInterval(in.list, kT0, kT0 + 1.0, 119, 2, I, kNoScale, '5', 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_FLOAT_EQ(At(*out[0], 2).maxV, 11);
  EXPECT_FLOAT_EQ(At(*out[0], 2).minV, 11);
  EXPECT_NEAR(out[0]->timeStamp, kT0 + I, 1e-9) << "stamped at the second interval's opening";
  EXPECT_FLOAT_EQ(At(*out[1], 2).avgV, 4);
  EXPECT_NEAR(out[1]->timeStamp, kT0 + 2 * I, 1e-9);

  EXPECT_TRUE(EnergyPerInterval(in.list, kT0, kT0 + 6 * kMinute, 119, 2, I, kNoScale, '5', 0).empty())
      << "a window inside one interval";
  // The window starts two days after the records, and here records before the start produce
  // nothing, whereas ReaggregatePower above kept an interval that began early.
  EXPECT_TRUE(EnergyPerInterval(in.list, kT0 + 2.0, kT0 + 3.0, 119, 2, I, kNoScale, '5', 0).empty());

  ExponentRow exps{};
  exps[2] = 3;
  auto scaled = EnergyPerInterval(in.list, kT0, kT0 + 1.0, 119, 2, I, exps, '5', 0);
  ASSERT_EQ(scaled.size(), 2u);
  EXPECT_FLOAT_EQ(At(*scaled[0], 2).avgV, 0.011f);
}

TEST(EnergyPerInterval, DeviceFourTakesTheAverages) {
  Trends in;
  const double I = kHour;
  in.Add(30, kT0, 0x08, 100, 1, 0);
  in.Add(30, kT0 + I, 0x08, 200, 3, 0);
  in.Add(30, kT0 + 2 * I, 0x08, 300, 7, 0);
  // The device character picks the column to subtract: '4' takes the averages 1, 3, 7 and gives 2
  // and 4, while '5' takes the maxima 100, 200, 300 and gives 100.
  auto avg = EnergyPerInterval(in.list, kT0, kT0 + 1.0, 30, 3, I, kNoScale, '4', 0);
  ASSERT_EQ(avg.size(), 2u);
  EXPECT_FLOAT_EQ(At(*avg[0], 3).avgV, 2);
  EXPECT_FLOAT_EQ(At(*avg[1], 3).avgV, 4);
  auto max = EnergyPerInterval(in.list, kT0, kT0 + 1.0, 30, 3, I, kNoScale, '5', 0);
  ASSERT_EQ(max.size(), 2u);
  EXPECT_FLOAT_EQ(At(*max[0], 3).avgV, 100);
}

TEST(ReaggregateLoadUnbalance, ThreeCountersIntoActLoadUnbalance) {
  Trends in;
  const double I = kHour;
  in.Add(44, kT0, 0x08, 10, 5, 1);
  in.Add(44, kT0 + I, 0x08, 16, 9, 2);
  in.Add(44, kT0 + 2 * I, 0x08, 30, 12, 4);
  // Maximum, average and minimum are three separate counters, each subtracted from its own
  // predecessor: 16 - 10 = 6, 9 - 5 = 4 and 2 - 1 = 1 for the first result.
  auto out = ReaggregateLoadUnbalance(in.list, kT0, kT0 + 1.0, 44, 3, I, kNoScale, 0);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0]->type, ActLoadUnbalance::kTypeCode);
  Values v = At(*out[0], 3);
  EXPECT_FLOAT_EQ(v.maxV, 6);
  EXPECT_FLOAT_EQ(v.avgV, 4);
  EXPECT_FLOAT_EQ(v.minV, 1);
  v = At(*out[1], 3);
  EXPECT_FLOAT_EQ(v.maxV, 14);
  EXPECT_FLOAT_EQ(v.avgV, 3);
  EXPECT_FLOAT_EQ(v.minV, 2);
}

std::unique_ptr<UnbalanceVn> Single(uint8_t code, double time, uint8_t mask, float v) {
  auto r = std::make_unique<UnbalanceVn>();
  r->type = code;
  r->timeStamp = time;
  r->mask = mask;
  r->maxValue = r->avgValue = r->minValue = v;
  // Not zero on purpose, so that a copy carrying the flags over would show.
  r->statusFlags = 0x0E;
  return r;
}

TEST(ScaledCopies, UnbalanceVnWindowScalesPowerCodesOnly) {
  auto a = Single(85, kT0, 0x08, 2000), b = Single(85, kT0 + 1, 0x08, 4000), c = Single(85, kT0 + 2, 0x08, 8000),
       d = Single(85, kT0 + 1, 0x01, 1);
  std::vector<UnbalanceVn*> in{a.get(), b.get(), d.get(), c.get()};
  ExponentRow exps{};
  exps[3] = 3;
  // The code passed in, not the one in the records, becomes the type of the copies and decides on
  // scaling: 13 turns 4000 into 4, while 85 with the same exponents leaves 8000 as it is. Record d
  // lies inside the window but has channel 0 only.
  auto scaled = ScaleUnbalanceVnWindow(in, 13, 3, exps, kT0, kT0 + 1);
  ASSERT_EQ(scaled.size(), 2u) << "inclusive window, channel 3 only";
  EXPECT_EQ(scaled[0]->type, 13);
  EXPECT_FLOAT_EQ(scaled[1]->avgValue, 4.0f);
  EXPECT_EQ(scaled[0]->statusFlags, 0u);
  auto plain = ScaleUnbalanceVnWindow(in, 85, 3, exps, kT0, kT0 + 2);
  ASSERT_EQ(plain.size(), 3u);
  EXPECT_FLOAT_EQ(plain[2]->maxValue, 8000.0f);
}

TEST(ScaledCopies, MotorValuesWithFactor) {
  auto a = Single(172, kT0, 0x08, 1500);
  std::vector<UnbalanceVn*> in{a.get()};
  // The arguments after the list are the channel and the exponent: 1500 / 10^3 * 0.5 = 0.75. The
  // window is a single instant and still takes the record, as both ends are inclusive. Asking for
  // channel 0 below finds nothing in mask 0x08.
  auto out = ScaleMotorValuesWindow(in, 3, 3, 0.5, kT0, kT0);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0]->type, 172);
  EXPECT_FLOAT_EQ(out[0]->minValue, 0.75f);
  EXPECT_TRUE(ScaleMotorValuesWindow(in, 0, 3, 1.0, kT0, kT0).empty());
}

TEST(Selections, ByPhaseAndChannel) {
  Dip d0, d1;
  d0.phase = 0;
  d0.level = 230.0f;
  d1.phase = 1;
  d1.level = 120.0f;
  Dip swell;
  swell.type = 80;
  swell.phase = 1;
  swell.level = 260.0f;
  ExponentRow exps{};
  exps[1] = 3;
  // Dips and swells of the phase come back together in input order, with the level scaled by the
  // exponent: 120 / 10^3 = 0.12. The selections below return the input pointers themselves, so
  // those results live only as long as the records passed in.
  auto dips = SelectDipByPhase({&d0, &d1, &swell}, 1, exps);
  ASSERT_EQ(dips.size(), 2u);
  EXPECT_FLOAT_EQ(dips[0]->level, 0.12f);
  EXPECT_EQ(dips[1]->type, 80);
  EXPECT_FLOAT_EQ(d1.level, 120.0f) << "copies, the input is unchanged";

  Interrupcion i0, i2;
  i2.phase = 2;
  EXPECT_EQ(SelectInterrupcionByPhase({&i0, &i2}, 2), (std::vector<Interrupcion*>{&i2}));
  VRT v0, v3;
  v3.phase = 3;
  EXPECT_EQ(SelectVRTByPhase({&v0, &v3}, 0), (std::vector<VRT*>{&v0}));
  auto t1 = std::make_unique<Transitorio>(), t2 = std::make_unique<Transitorio>();
  t1->mask = 0x05;
  t2->mask = 0x02;
  // Mask 0x05 holds channels 0 and 2, so only t1 matches. Channel 9 is beyond the eight bits of
  // the mask and must select nothing.
  EXPECT_EQ(SelectTransitorioByChannel({t1.get(), t2.get()}, 2), (std::vector<Transitorio*>{t1.get()}));
  EXPECT_TRUE(SelectTransitorioByChannel({t1.get(), t2.get()}, 9).empty());
}

}  // namespace
}  // namespace ks::test
