// The value a record yields for the statistics, for every type code: the
// collection rule and the extreme-table rule against a model of the rules
// written here from code ranges (independent of the record-kind table), and
// the cases that show each rule.
#include "app/pages/statistics/stat_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "tests/statistics/stat_fixture.h"

namespace ks::statistics {
namespace {

using test::NewRecord;

std::set<int> Codes(const std::string& ranges) {
  std::set<int> out;
  std::stringstream in(ranges);
  std::string part;
  while (std::getline(in, part, ',')) {
    const size_t dash = part.find('-');
    const int a = std::stoi(part.substr(0, dash));
    const int b = dash == std::string::npos ? a : std::stoi(part.substr(dash + 1));
    for (int c = a; c <= b; ++c) out.insert(c);
  }
  return out;
}

enum class Rule { None, PerChannel, Single, Flicker, MaxOnly, Harmonic, CurrentHarmonic, FirstSlot, Shifted, AvgOnly };

struct Ranges {
  Rule rule;
  const char* codes;
};

// The collection rules by code range.
const Ranges kCollect[] = {
    {Rule::PerChannel,
     "0-5,7-12,14-47,49-52,54,58-64,67,71,72,74,77-79,81,86,87,91,96,100,101,104,109-111,113-115,123-127,129,135-"
     "141,143,145,150-170,176,183,184"},
    {Rule::Single, "6,13,57,70,85,88-90,116,117,120-122,128,130-134,142,171-175,177-182"},
    {Rule::Flicker, "53,75,76,107"},
    {Rule::MaxOnly, "56,118,119"},
    {Rule::Harmonic, "92,94"},
    {Rule::CurrentHarmonic, "93"},
    {Rule::FirstSlot, "144,146,148,149"},
    {Rule::Shifted, "147"},
};
const char* kNanSkip = "12,35,41,72,74,92-94,104,113-115,123-125,150";

// The extreme-table rules by code range.
const Ranges kExtreme[] = {
    {Rule::PerChannel,
     "0-5,7-12,14-47,49-52,54,56,58-64,67,71,72,74,77-79,81,86,87,91,96,100,101,104,109-111,113-115,118,119,123-"
     "127,129,135-141,143,150-170,176,183,184"},
    {Rule::Single, "6,13,57,70,85,88-90,116,117,120-122,128,130-134,142,171-175,177-182"},
    {Rule::Flicker, "53,75,76,107"},
    {Rule::Harmonic, "92,94"},
    {Rule::CurrentHarmonic, "93"},
    {Rule::FirstSlot, "144,146,148,149"},
    {Rule::AvgOnly, "145"},
    {Rule::Shifted, "147"},  // the average only, below
};

template <size_t N>
Rule RuleOf(const Ranges (&table)[N], int code) {
  for (const Ranges& r : table)
    if (Codes(r.codes).count(code)) return r.rule;
  return Rule::None;
}

int Slot(int channel, uint8_t mask) {
  int s = -1;
  for (int b = 0; b <= channel && b < 8; ++b) s += (mask >> b) & 1;
  return s;
}
bool Has(int channel, uint8_t mask) { return channel >= 0 && channel < 8 && ((mask >> channel) & 1); }

// What the fill of Fill() below puts where.
double Medium(int series, int slot) { return 100.0 * (series + 1) + slot; }
double Harm(int series, int table, int order) { return 1000.0 * (series + 1) + 100.0 * table + order; }

void Fill(Base& r, uint8_t mask) {
  r.mask = mask;
  switch (FamilyOf(r.type)) {
    case Family::Medida: {
      auto& m = static_cast<Medida&>(r);
      for (int s = 0; s < 8; ++s) {
        m.minValues[s] = static_cast<float>(Medium(0, s));
        m.avgValues[s] = static_cast<float>(Medium(1, s));
        m.maxValues[s] = static_cast<float>(Medium(2, s));
      }
      break;
    }
    case Family::UnbalanceVn: {
      auto& u = static_cast<UnbalanceVn&>(r);
      u.minValue = 10;
      u.avgValue = 20;
      u.maxValue = 30;
      break;
    }
    case Family::Pst: {
      auto& p = static_cast<Pst&>(r);
      for (int s = 0; s < 8; ++s) p.values[s] = static_cast<float>(400 + s);
      break;
    }
    case Family::VHarm: {
      auto& h = static_cast<VHarm&>(r);
      for (int t = 0; t < 4; ++t)
        for (int n = 0; n <= 50; ++n) {
          h.harmonics[t][n].min.real = static_cast<float>(Harm(0, t, n));
          h.harmonics[t][n].avg.real = static_cast<float>(Harm(1, t, n));
          h.harmonics[t][n].max.real = static_cast<float>(Harm(2, t, n));
          h.harmonics[t][n].avg.imaginary = -1;
        }
      break;
    }
    default: break;
  }
}

std::optional<double> Expected(Rule rule, uint8_t mask, int channel, int series, int order) {
  const bool seriesOk = series >= 0 && series <= 2;
  switch (rule) {
    case Rule::None: return std::nullopt;
    case Rule::PerChannel:
      if (!Has(channel, mask) || !seriesOk) return std::nullopt;
      return Medium(series, Slot(channel, mask));
    case Rule::MaxOnly:
      if (!Has(channel, mask) || series != 2) return std::nullopt;
      return Medium(series, Slot(channel, mask));
    case Rule::AvgOnly:
      if (!Has(channel, mask) || series != 1) return std::nullopt;
      return Medium(series, Slot(channel, mask));
    case Rule::Single:
      if (!seriesOk) return std::nullopt;
      return 10.0 * (series + 1);
    case Rule::Flicker:
      if (!Has(channel, mask)) return std::nullopt;
      return 400 + Slot(channel, mask);
    case Rule::FirstSlot:
      if (!seriesOk) return std::nullopt;
      return Medium(series, 0);
    case Rule::Shifted:
      if (!Has(channel, mask) || !seriesOk || Slot(channel, mask) < 3) return std::nullopt;
      return Medium(series, Slot(channel, mask) - 3);
    case Rule::Harmonic:
    case Rule::CurrentHarmonic: {
      const int t = rule == Rule::Harmonic ? channel : channel - 4;
      if (t < 0 || t > 3 || !Has(t, mask) || !seriesOk || order < 0 || order > 50) return std::nullopt;
      return Harm(series, t, order);
    }
  }
  return std::nullopt;
}

std::string Show(std::optional<double> v) { return v ? std::to_string(*v) : "none"; }

TEST(StatValues, EveryCodeYieldsByItsRuleForEveryMaskChannelSeriesAndOrder) {
  const std::set<int> nanSkip = Codes(kNanSkip);
  int withRule = 0;
  for (int code = 0; code < kTypeCodeCount; ++code) {
    OwnedRecord r = NewRecord(static_cast<uint8_t>(code));
    ASSERT_TRUE(r) << code;
    const Rule collect = RuleOf(kCollect, code);
    Rule extreme = RuleOf(kExtreme, code);
    withRule += collect != Rule::None;
    for (uint8_t mask : {0x00, 0x01, 0x05, 0x08, 0x0F, 0x70, 0x77, 0xFF}) {
      Fill(*r, mask);
      for (int channel = -1; channel <= 8; ++channel)
        for (int series = -1; series <= 3; ++series)
          for (int order : {-1, 0, 7, 50, 51}) {
            const StatChoice c{static_cast<uint8_t>(code), channel, series, order};
            SCOPED_TRACE(testing::Message() << "code " << code << " mask " << int(mask) << " channel " << channel
                                            << " series " << series << " order " << order);
            EXPECT_EQ(Show(CollectedValue(*r, c)), Show(Expected(collect, mask, channel, series, order)));
            std::optional<double> x = Expected(extreme, mask, channel, series, order);
            if (code == 147 && series != 1) x.reset();
            EXPECT_EQ(Show(RecordStatValue(*r, c)), Show(x));
          }
    }
    EXPECT_EQ(KindOf(code).statNanSkip, nanSkip.count(code) == 1) << code;
  }
  EXPECT_EQ(withRule, 185 - 21);
}

TEST(StatValues, TheCasesThatShowEachRule) {
  struct Case {
    int code;
    uint8_t mask;
    int channel, series, order;
    const char* collected;  // "none" or the value
  } cases[] = {
      {0, 0x05, 2, 1, -1, "201.000000"},    // L3 of L1+L3 is slot 1
      {0, 0x05, 1, 1, -1, "none"},          // L2 absent
      {147, 0x77, 5, 0, -1, "101.000000"},  // output current L2: slot 4 - 3
      {147, 0x77, 7, 0, -1, "none"},
      {147, 0x70, 4, 1, -1, "none"},        // the constructor's mask: no slot below the phases
      {93, 0x01, 4, 2, 3, "3003.000000"},   // current harmonics: table 0
      {93, 0x0F, 3, 1, 3, "none"},          // a voltage channel
      {92, 0x0F, 1, 0, 0, "1100.000000"},   // order 0
      {92, 0x0F, 1, 0, 50, "1150.000000"},  // order 50, the last
      {92, 0xFF, 4, 0, 1, "none"},          // no fifth table
      {94, 0x0D, 1, 1, 2, "none"},          // table bit clear
      {53, 0x07, 2, -1, -1, "402.000000"},  // flicker: any series
      {107, 0x07, 2, 7, -1, "402.000000"},
      {75, 0x07, 3, 1, -1, "none"},
      {56, 0x0F, 1, 2, -1, "301.000000"},  // maximum only
      {118, 0x0F, 1, 1, -1, "none"},
      {119, 0x0F, 1, 0, -1, "none"},
      {144, 0x00, 6, 2, -1, "300.000000"},  // Vin: element 0 at any channel
      {146, 0x00, -3, 0, -1, "100.000000"},
      {173, 0x00, 6, 1, -1, "20.000000"},   // motor speed: no channel
      {176, 0x08, 3, 1, -1, "200.000000"},  // NemaHVF is per channel
      {176, 0x08, 2, 1, -1, "none"},
      {102, 0x0F, 0, 1, 1, "none"},  // no case
      {0, 0x0F, 0, -1, -1, "none"},
  };
  for (const Case& k : cases) {
    OwnedRecord r = NewRecord(static_cast<uint8_t>(k.code));
    Fill(*r, k.mask);
    const StatChoice c{static_cast<uint8_t>(k.code), k.channel, k.series, k.order};
    EXPECT_EQ(Show(CollectedValue(*r, c)), k.collected) << k.code << " channel " << k.channel;
  }
}

// The extreme tables read Vin/Ain/Win/Wout at the channel's packed slot in
// the old lineage, -1 for the constructor's empty mask: a read before the array.
TEST(StatValues, InputRecordsGiveElementZeroInTheTablesNotAReadBeforeTheArray) {
  for (uint8_t code : {code::Vin, code::Ain, code::Win, code::Wout}) {
    OwnedRecord r = NewRecord(code);
    Fill(*r, 0x00);
    for (int channel : {0, 3, 7})
      EXPECT_EQ(Show(RecordStatValue(*r, {code, channel, 1, -1})), "200.000000") << int(code);
  }
}

TEST(StatValues, NanIsSkippedByTheSkipCodesAndAppendedByTheOthersButNeverAnExtreme) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  OwnedRecord thd = NewRecord(code::THD);
  Fill(*thd, 0x01);
  static_cast<Medida&>(*thd).avgValues[0] = nan;
  EXPECT_FALSE(CollectedValue(*thd, {code::THD, 0, 1, -1}));

  OwnedRecord cost = NewRecord(code::CurrencyCostHarmonic);
  Fill(*cost, 0x01);
  cost->timeStamp = 45000.5;
  static_cast<Medida&>(*cost).avgValues[0] = nan;
  const std::optional<double> v = CollectedValue(*cost, {code::CurrencyCostHarmonic, 0, 1, -1});
  ASSERT_TRUE(v);
  EXPECT_TRUE(std::isnan(*v));
  StatCollection c;
  c.Collect(*v, cost->timeStamp);
  EXPECT_EQ(c.values.size(), 1u);
  EXPECT_EQ(c.maximum, kMaximumStart);
  EXPECT_EQ(c.minimum, kMinimumStart);
  EXPECT_EQ(c.timeOfMax, 0.0);
}

TEST(StatValues, CollectKeepsTheFirstOfEqualExtremesAndStartsAtTheNineNines) {
  StatCollection c;
  c.Collect(4.5, 1.5);
  c.Collect(4.5, 2.5);
  EXPECT_EQ(c.timeOfMax, 1.5);
  EXPECT_EQ(c.timeOfMin, 1.5);
  StatCollection big;
  big.Collect(1000000.0, 3.5);
  EXPECT_EQ(big.maximum, 1000000.0);
  EXPECT_EQ(big.minimum, 999999.0);
  EXPECT_EQ(big.timeOfMin, 0.0);
}

// The extractor templates of the per-channel and single-value classes agree
// with the table's rule for every code that has one.
TEST(StatValues, ExtractorTemplatesAgreeWithTheTableRule) {
  int instances = 0;
  for (int code = 0; code < kTypeCodeCount; ++code) {
    const StatRule rule = KindOf(code).statCollect;
    if (rule != StatRule::PerChannel && rule != StatRule::Single) continue;
    OwnedRecord r = NewRecord(static_cast<uint8_t>(code));
    Fill(*r, 0x0D);
    VisitRecordClass(static_cast<uint8_t>(code), [&](auto t) {
      using C = typename decltype(t)::type;
      for (int channel = -1; channel <= 8; ++channel)
        for (int series = -1; series <= 3; ++series) {
          std::vector<double> values;
          DateTime tMax = 0, tMin = 0;
          double maximum = kMaximumStart, minimum = kMinimumStart;
          if constexpr (std::is_base_of_v<Medida, C>) {
            CollectStatValue(static_cast<const C*>(r.get()), channel, series, values, tMax, tMin, maximum, minimum);
          } else if constexpr (std::is_base_of_v<UnbalanceVn, C>) {
            CollectStatValueSingle(static_cast<const C*>(r.get()), series, values, tMax, tMin, maximum, minimum);
          }
          const std::optional<double> want = CollectedValue(*r, {static_cast<uint8_t>(code), channel, series, -1});
          ASSERT_EQ(values.size(), want ? 1u : 0u) << code;
          if (want) {
            EXPECT_EQ(values[0], *want);
          }
        }
    });
    ++instances;
  }
  EXPECT_GT(instances, 100);
}

}  // namespace
}  // namespace ks::statistics
