// The conversion of the stored harmonic tables between the three scale modes,
// in both store modes.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/charts/harmonic_scale.h"
#include "app/model/configuration.h"
#include "app/model/record_bits.h"
#include "app/model/records.h"
#include "tests/container/container_fixture.h"

namespace ks::charts {
namespace {

constexpr int kF = kScalePercentFundamental;
constexpr int kR = kScalePercentRms;
constexpr int kA = kScaleRms;
constexpr int32_t kStar = 0;   // phase-to-neutral harmonics
constexpr int32_t kDelta = 1;  // phase-to-phase harmonics

class HarmonicScale : public ::testing::TestWithParam<char> {
 protected:
  void SetUp() override {
    KS_REQUIRE_DB_LIBRARY();
    Reset();
  }
  void Reset() {
    store = std::make_unique<ks::vector>();
    store->SetOwnerDeviceType(GetParam());
  }
  double Next() { return t += 1.0 / 144.0; }
  // A record stamped at `at`, or at the next time.
  void AddMedida(uint8_t type, uint8_t mask, float value, double at = 0.0) {
    auto* m = new Medida();
    m->type = type;
    m->timeStamp = at != 0.0 ? at : Next();
    m->SetChannels(mask, MaskBitCount(mask));
    for (uint32_t s = 0; s < static_cast<uint32_t>(MaskBitCount(mask)); ++s)
      m->maxValues[s] = m->avgValues[s] = m->minValues[s] = value;
    store->Append(OwnedRecord(m));
  }
  // A harmonic record (a current record keeps its channels L1..N in bits
  // 0..3) whose every order of every table holds `value` (phase 7).
  int32_t AddHarm(uint8_t type, uint8_t mask, float value, double at = 0.0) {
    auto* h = new VHarm();
    h->type = type;
    h->timeStamp = at != 0.0 ? at : Next();
    h->mask = mask;
    for (auto& table : h->harmonics) {
      table.resize(51);
      for (size_t k = 0; k < 51; ++k) table[k].max = table[k].avg = table[k].min = {value, 7.0f};
    }
    store->Append(OwnedRecord(h));
    return store->ItemCount() - 1;
  }
  float Order(int32_t item, int table, int k) {
    const auto* h = static_cast<const VHarm*>(store->ItemAt(item));
    return h->harmonics[table][static_cast<size_t>(k)].avg.real;
  }
  float Phase(int32_t item, int table, int k) {
    const auto* h = static_cast<const VHarm*>(store->ItemAt(item));
    return h->harmonics[table][static_cast<size_t>(k)].avg.imaginary;
  }

  std::unique_ptr<ks::vector> store;
  double t = 46000.0;
};

INSTANTIATE_TEST_SUITE_P(Both, HarmonicScale, ::testing::Values(test::kMemoryOwner, test::kDatabaseOwner),
                         [](const auto& info) { return std::string(info.param == '5' ? "Database" : "Memory"); });

TEST_P(HarmonicScale, FormulasOfTheSixConversions) {
  struct Case {
    int from, to;
    float stored, expected;
  } cases[] = {
      {kF, kR, 5.0f, 5.0f * 230.0f / 231.0f},
      {kF, kA, 5.0f, 11.5f},
      {kR, kF, 5.0f, 5.0f * 231.0f / 230.0f},
      {kR, kA, 5.0f, 11.55f},
      {kA, kF, 11.5f, 5.0f},
      {kA, kR, 11.55f, 5.0f},
  };
  for (const Case& c : cases) {
    Reset();
    AddMedida(code::MedidaFund, 0xFF, 230.0f);
    AddMedida(code::RMSVoltPhN, 0x0F, 231.0f);
    AddMedida(code::RMSCurrent, 0xF0, 231.0f);
    const int32_t item = AddHarm(code::VHarm, 0x0F, c.stored);
    const HarmonicScaleResult r = ConvertHarmonicScale(*store, kAppNotSet, kStar, c.from, c.to);
    EXPECT_EQ(r.converted, 1) << c.from << "->" << c.to;
    EXPECT_NEAR(Order(item, 2, 5), c.expected, 1e-5) << c.from << "->" << c.to;
    EXPECT_EQ(Phase(item, 2, 5), 7.0f);
  }
  EXPECT_NEAR(5.0 * 230.0 / 231.0, 4.978355, 1e-6);
}

TEST_P(HarmonicScale, RoundTripsKeepTheValuesWithinFloatRounding) {
  AddMedida(code::MedidaFund, 0xFF, 230.0f);
  AddMedida(code::RMSVoltPhN, 0x0F, 231.0f);
  AddMedida(code::RMSCurrent, 0xF0, 12.0f);
  const int32_t v = AddHarm(code::VHarm, 0x0F, 3.25f);
  const int32_t a = AddHarm(code::AHarm, 0x0F, 3.25f);
  for (int via : {kR, kA}) {
    EXPECT_EQ(ConvertHarmonicScale(*store, kAppNotSet, kStar, kF, via).converted, 2);
    EXPECT_NE(Order(a, 3, 50), 3.25f);
    EXPECT_EQ(ConvertHarmonicScale(*store, kAppNotSet, kStar, via, kF).converted, 2);
    EXPECT_NEAR(Order(v, 0, 3), 3.25f, 2e-6f);
    EXPECT_NEAR(Order(a, 3, 50), 3.25f, 2e-6f);
  }
}

TEST_P(HarmonicScale, MonitorModeKeepsOrders0And1And26To50) {
  AddMedida(code::MedidaFund, 0xFF, 200.0f);
  const int32_t item = AddHarm(code::VHarm, 0x0F, 10.0f);
  ConvertHarmonicScale(*store, kAppMonitor, kStar, kA, kF);
  for (int k : {0, 1, 26, 50}) EXPECT_EQ(Order(item, 0, k), 10.0f) << k;
  for (int k : {2, 25}) EXPECT_FLOAT_EQ(Order(item, 0, k), 5.0f) << k;
}

// A record before the first fundamental record takes that first one (a
// file's first interval may write its harmonics before its fundamental).
TEST_P(HarmonicScale, RecordBeforeTheFirstReferenceTakesTheFirstOne) {
  const int32_t before = AddHarm(code::VHarm, 0x0F, 5.0f);
  AddMedida(code::MedidaFund, 0xFF, 230.0f);
  const int32_t after = AddHarm(code::VHarm, 0x0F, 5.0f);
  const HarmonicScaleResult r = ConvertHarmonicScale(*store, kAppNotSet, kStar, kF, kA);
  EXPECT_TRUE(r.made);
  EXPECT_EQ(r.converted, 2);
  EXPECT_FLOAT_EQ(Order(before, 0, 3), 11.5f);
  EXPECT_FLOAT_EQ(Order(after, 0, 3), 11.5f);
}

// A record takes the references of its own interval (the records of one
// time stamp), whatever order the interval's records come in: two intervals
// of different fundamentals and RMS values, each written with its harmonics
// before, between or after its references. The interval before or after
// would give other figures.
TEST_P(HarmonicScale, RecordTakesTheReferencesOfItsOwnInterval) {
  struct Reference {
    uint8_t code, mask;
  };
  const Reference fundamental{code::MedidaFund, 0xFF}, voltage{code::RMSVoltPhN, 0x0F}, current{code::RMSCurrent, 0xF0};
  struct Case {
    const char* name;
    int harmonicsAt;  // how many of the three references come before the harmonics
  } cases[] = {{"harmonics first", 0}, {"harmonics between", 2}, {"harmonics last", 3}};
  const float fundamentals[2] = {230.0f, 115.0f}, rmsValues[2] = {231.0f, 117.0f};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    int32_t v[2], a[2];
    for (int interval = 0; interval < 2; ++interval) {
      const double at = Next();
      const Reference refs[3] = {fundamental, voltage, current};
      const float values[3] = {fundamentals[interval], rmsValues[interval], rmsValues[interval]};
      for (int r = 0; r <= 3; ++r) {
        if (r == c.harmonicsAt) {
          v[interval] = AddHarm(code::VHarm, 0x0F, 5.0f, at);
          a[interval] = AddHarm(code::AHarm, 0x0F, 5.0f, at);
        }
        if (r < 3) AddMedida(refs[r].code, refs[r].mask, values[r], at);
      }
    }
    ASSERT_TRUE(ConvertHarmonicScale(*store, kAppNotSet, kStar, kF, kR).made);
    for (int interval = 0; interval < 2; ++interval) {
      const float expected = 5.0f * fundamentals[interval] / rmsValues[interval];
      EXPECT_FLOAT_EQ(Order(v[interval], 0, 3), expected) << "interval " << interval;
      EXPECT_FLOAT_EQ(Order(a[interval], 3, 3), expected) << "interval " << interval;
    }
  }
}

// A change is made on every table or on none: without a fundamental record
// no change that needs one is made and every record keeps its values; the
// changes between %RMS and RMS need none.
TEST_P(HarmonicScale, StoreWithoutAFundamentalMakesOnlyTheChangesWithoutOne) {
  struct Case {
    int from, to;
    bool made;
    float expected;
  } cases[] = {
      {kF, kR, false, 10.0f}, {kF, kA, false, 10.0f}, {kR, kF, false, 10.0f},
      {kA, kF, false, 10.0f}, {kR, kA, true, 23.0f},  {kA, kR, true, 10.0f * 100.0f / 230.0f},
  };
  for (const Case& c : cases) {
    Reset();
    AddMedida(code::RMSVoltPhN, 0x0F, 230.0f);
    const int32_t item = AddHarm(code::VHarm, 0x0F, 10.0f);
    const HarmonicScaleResult r = ConvertHarmonicScale(*store, kAppNotSet, kStar, c.from, c.to);
    EXPECT_EQ(r.made, c.made) << c.from << "->" << c.to;
    EXPECT_EQ(r.converted, c.made ? 1 : 0) << c.from << "->" << c.to;
    EXPECT_FLOAT_EQ(Order(item, 0, 3), c.expected) << c.from << "->" << c.to;
  }
}

// A value of 0 or not a number reads alike in every scale: a record holding
// only such values needs no reference, and the change is made.
TEST_P(HarmonicScale, ZeroAndNaNValuesNeedNoReference) {
  for (float value : {0.0f, NAN}) {
    Reset();
    const int32_t empty = AddHarm(code::VHarm, 0x0F, value);
    AddMedida(code::MedidaFund, 0xFF, 230.0f);
    const int32_t item = AddHarm(code::VHarm, 0x0F, 5.0f);
    const HarmonicScaleResult r = ConvertHarmonicScale(*store, kAppNotSet, kStar, kF, kA);
    EXPECT_TRUE(r.made) << value;
    EXPECT_EQ(r.converted, 2) << value;
    EXPECT_EQ(std::isnan(Order(empty, 0, 3)), std::isnan(value)) << value;
    EXPECT_FLOAT_EQ(Order(item, 0, 3), 11.5f) << value;
  }
}

// The RMS reference of a voltage harmonic is the RMS of its own kind of
// voltage: phase to neutral in a star, phase to phase in a delta wiring,
// whichever of the two records comes nearer before it.
TEST_P(HarmonicScale, VoltageHarmonicTakesTheRmsOfItsOwnKindOfVoltage) {
  struct Case {
    int32_t topology;
    bool lineRecordLast;
    float expected;  // 10 % of the reference's RMS value
  } cases[] = {
      {kStar, true, 23.0f},
      {kStar, false, 23.0f},
      {kDelta, true, 40.0f},
      {kDelta, false, 40.0f},
  };
  for (const Case& c : cases) {
    Reset();
    if (c.lineRecordLast) AddMedida(code::RMSVoltPhN, 0x0F, 230.0f);
    AddMedida(code::RMSVoltPhPh, 0x0F, 400.0f);
    if (!c.lineRecordLast) AddMedida(code::RMSVoltPhN, 0x0F, 230.0f);
    const int32_t item = AddHarm(code::VHarm, 0x0F, 10.0f);
    EXPECT_TRUE(ConvertHarmonicScale(*store, kAppNotSet, c.topology, kR, kA).made);
    EXPECT_FLOAT_EQ(Order(item, 0, 3), c.expected) << c.topology << " " << c.lineRecordLast;
  }
  // A delta wiring's harmonics with only a phase-to-neutral record have no
  // reference.
  Reset();
  AddMedida(code::RMSVoltPhN, 0x0F, 230.0f);
  const int32_t item = AddHarm(code::VHarm, 0x0F, 10.0f);
  EXPECT_FALSE(ConvertHarmonicScale(*store, kAppNotSet, kDelta, kR, kA).made);
  EXPECT_EQ(Order(item, 0, 3), 10.0f);
}

TEST_P(HarmonicScale, CurrentRecordTakesItsRmsFromTheVoltagePartnersGenericRecord) {
  AddMedida(code::MedidaFund, 0xFF, 100.0f);
  AddMedida(code::RMSCurrent, 0xF0, 50.0f);  // nearer, but the partner wins
  AddMedida(code::Medida, 0xFF, 200.0f);
  AddHarm(code::VHarm, 0x0F, 10.0f);
  const int32_t a = AddHarm(code::AHarm, 0x0F, 10.0f);
  ConvertHarmonicScale(*store, kAppNotSet, kStar, kR, kA);
  EXPECT_FLOAT_EQ(Order(a, 0, 3), 20.0f);  // 200 x 10 %
}

TEST_P(HarmonicScale, SameModeConvertsNothing) {
  AddMedida(code::MedidaFund, 0xFF, 230.0f);
  const int32_t item = AddHarm(code::VHarm, 0x0F, 5.0f);
  EXPECT_EQ(ConvertHarmonicScale(*store, kAppNotSet, kStar, kA, kA).converted, 0);
  EXPECT_EQ(Order(item, 0, 3), 5.0f);
}

// A reference of 0 (or not a number) used to store an infinite or undefined
// value; the value now stays as it was.
TEST_P(HarmonicScale, ZeroOrNaNReferenceStoresNoInfiniteValue) {
  for (float reference : {0.0f, NAN}) {
    Reset();
    AddMedida(code::MedidaFund, 0xFF, reference);
    const int32_t item = AddHarm(code::VHarm, 0x0F, 11.5f);
    ConvertHarmonicScale(*store, kAppNotSet, kStar, kA, kF);
    EXPECT_EQ(Order(item, 0, 3), 11.5f) << reference;
  }
}

// The tables are one per channel: a record of channel 2 alone keeps its
// values in table 2 (not in the table of its mask slot 0), and a reference
// lacking a channel the record has keeps every table as it was (no other
// channel's value read).
TEST_P(HarmonicScale, TableByChannelAndReferenceLackingTheChannel) {
  AddMedida(code::MedidaFund, 0x05, 200.0f);               // channels 0 and 2
  const int32_t item = AddHarm(code::VHarm, 0x05, 10.0f);  // channels 0 and 2
  EXPECT_TRUE(ConvertHarmonicScale(*store, kAppNotSet, kStar, kA, kF).made);
  EXPECT_FLOAT_EQ(Order(item, 0, 3), 5.0f);
  EXPECT_FLOAT_EQ(Order(item, 2, 3), 5.0f);
  EXPECT_EQ(Order(item, 1, 3), 10.0f);  // not in the record's mask
  Reset();
  AddMedida(code::MedidaFund, 0x03, 200.0f);                // channels 0 and 1 only
  const int32_t other = AddHarm(code::VHarm, 0x05, 10.0f);  // channels 0 and 2
  EXPECT_FALSE(ConvertHarmonicScale(*store, kAppNotSet, kStar, kA, kF).made);
  EXPECT_EQ(Order(other, 0, 3), 10.0f);
  EXPECT_EQ(Order(other, 2, 3), 10.0f);
}

// A current harmonic record took the generic RMS record of the last voltage
// harmonic record before it, of any interval, even when its own interval held
// an RMS current record; nothing held the fallbacks. Its RMS reference is the
// RMS record of the currents of its own interval, else the nearest earlier
// one, else the first later one.
TEST(FindHarmonicReferences, RegressionACurrentHarmonicTookItsRmsFromAnotherInterval) {
  const uint8_t V = code::VHarm, A = code::AHarm, G = code::Medida, I = code::RMSCurrent, U = code::RMSVoltPhN;
  struct Case {
    const char* what;
    std::vector<uint8_t> codes;
    std::vector<double> times;
    int32_t rms;  // the current harmonic's RMS reference (the AHarm is the last record)
  } cases[] = {
      {"its own interval's RMS current, not the generic record of an earlier interval", {G, V, I, A}, {1, 1, 2, 2}, 2},
      {"its own interval's RMS current written after it", {G, V, A, I}, {1, 1, 2, 2}, 3},
      {"its own interval's generic record", {I, G, V, A}, {2, 2, 2, 2}, 1},
      {"none of its own: the nearest earlier", {I, G, V, U, A}, {1, 2, 2, 3, 3}, 1},
      {"none of its own nor before: the first later", {A, U, I, G}, {1, 1, 2, 3}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<HarmonicReferences> found = FindHarmonicReferences(c.codes, c.times, kStar);
    const HarmonicReferences* current = nullptr;
    for (const HarmonicReferences& r : found)
      if (r.current) current = &r;
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->rms, c.rms);
  }
}

}  // namespace
}  // namespace ks::charts
