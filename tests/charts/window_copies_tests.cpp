// Window copies of trend records: the window bounds, the channel, scaling and
// the shared slot of energy-loss records.
#include <gtest/gtest.h>

#include <memory>

#include "app/charts/window_copies.h"
#include "app/model/record_kinds.h"

namespace ks::charts {
namespace {

// Timestamps count in days, so a millisecond is 1/86400000, about 1.16e-8. Doubles near 40179 lie
// about 7e-12 apart, so a bound plus or minus kMs is a distinct time.
constexpr double kMs = 1.0 / 86400000.0;
constexpr double kStart = 40179.0;
constexpr double kEnd = 40179.5;

// Min, average and maximum get the same value, so a test may read whichever it likes. The caller
// owns the record and must keep it alive while the copies are read, since they may point straight
// at it.
std::unique_ptr<Medida> At(uint8_t code, double t, uint8_t mask, float v0, float v1) {
  auto r = std::make_unique<Medida>();
  r->type = code;
  r->timeStamp = t;
  r->mask = mask;
  r->maxValues[0] = r->avgValues[0] = r->minValues[0] = v0;
  r->maxValues[1] = r->avgValues[1] = r->minValues[1] = v1;
  return r;
}

TEST(WindowCopies, BoundsAreIncludedAndAMillisecondOutsideIsNot) {
  const int exps[8] = {};
  auto a = At(code::Medida, kStart, 0x01, 1, 0);
  auto b = At(code::Medida, kEnd, 0x01, 2, 0);
  auto c = At(code::Medida, kStart - kMs, 0x01, 3, 0);
  auto d = At(code::Medida, kEnd + kMs, 0x01, 4, 0);
  // Its time is well inside the window, so only the mask, which lacks channel 0's bit, can leave
  // it out.
  auto e = At(code::Medida, kStart + 0.1, 0x02, 5, 0);  // another channel
  WindowCopies w =
      CopyMedidaInWindow({a.get(), b.get(), c.get(), d.get(), e.get()}, code::Medida, 0, exps, 0, '5', kStart, kEnd);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w.records[0]->avgValues[0], 1.0f);
  EXPECT_EQ(w.records[1]->avgValues[0], 2.0f);
  // Unscaled, the records read as their sources and no copy is made; scaled,
  // each gets its copy.
  EXPECT_TRUE(w.pool.empty());
  EXPECT_EQ(w.records[0], a.get());
  // Only channel 0, the one requested, has an exponent: 2.0 / 10^3 gives the 0.002 expected below.
  const int kilo[8] = {3};
  WindowCopies scaled =
      CopyMedidaInWindow({a.get(), b.get(), c.get(), d.get(), e.get()}, code::Medida, 0, kilo, 0, '5', kStart, kEnd);
  ASSERT_EQ(scaled.size(), 2u);
  EXPECT_EQ(scaled.pool.size(), 2u);
  EXPECT_EQ(scaled.records[1]->avgValues[0], 0.002f);
  EXPECT_EQ(scaled.records[1]->timeStamp, kEnd);
}

TEST(WindowCopies, ScaledKindsDivideAndOthersDoNot) {
  struct Case {
    uint8_t code;
    float expected;
  } cases[] = {{code::RMSVoltPhN, 2.5f},
               {code::MedidaFund, 2.5f},
               {code::Aout, 2.5f},
               {code::MedidaCrestFactor, 2500.0f},
               {code::MedidaDC, 2500.0f}};
  // Channel 1 divides by 10^3, so 2500 becomes 2.5 for the scaled kinds; slot 0 holds 1, so
  // reading the wrong slot would fail too.
  const int exps[8] = {0, 3};
  for (const Case& c : cases) {
    auto r = At(c.code, kStart, 0x03, 1, 2500);
    WindowCopies w = CopyMedidaInWindow({r.get()}, c.code, 1, exps, 0, '5', kStart, kEnd);
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w.records[0]->maxValues[1], c.expected) << int(c.code);
    EXPECT_EQ(w.records[0]->type, c.code);
  }
}

TEST(WindowCopies, EnergyLossKindsReadSlotZero) {
  // Zero means no kind matched; the assertion after the loop then stops the test.
  uint8_t code = 0;
  for (const RecordKind& k : kRecordKinds)
    if (k.viewPanel == ViewPanel::EnergyLosses && k.family == Family::Medida) {
      code = k.code;
      break;
    }
  ASSERT_NE(code, 0);
  const int exps[8] = {};
  // The slots differ on purpose: channel 1 would normally read 9, and 7 shows that slot 0 was
  // used.
  auto r = At(code, kStart, 0x03, 7, 9);
  WindowCopies w = CopyMedidaInWindow({r.get()}, code, 1, exps, 0, '5', kStart, kEnd);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w.records[0]->avgValues[1], 7.0f);
}

}  // namespace
}  // namespace ks::charts
