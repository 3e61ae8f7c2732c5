#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>

#include "app/model/records.h"

namespace ks {
namespace {

TEST(UnbalanceFamily, CodesAndMotorMask) {
  EXPECT_EQ(MotorSpeed().type, 173);
  EXPECT_EQ(MotorSpeed().mask, 8);
  EXPECT_EQ(NemaTDF().mask, 8);
  EXPECT_EQ(MotorTorqueLBFT().mask, 8);
  EXPECT_EQ(Frecuencia10s().type, 6);
  EXPECT_EQ(Frecuencia().mask, 0);
  EXPECT_EQ(SequenceAneg().statusFlags, 0u);
  UnbalanceVn u;
  u.maxValue = 1.5f;
  u.statusFlags = 0x0E;
  u.mask = 8;
  UnbalanceVn c(u);
  EXPECT_EQ(c.maxValue, 1.5f);
  EXPECT_EQ(c.statusFlags, 0x0Eu);
  EXPECT_EQ(c.mask, 8);
}

TEST(PstFamily, FlickerRuleByTopology) {
  struct Case {
    int topology;
    int mask;
    uint32_t count;
  };
  const Case cases[] = {{2, 1, 1}, {5, 1, 1}, {3, 3, 2}, {0, 7, 3}, {1, 7, 3},  {4, 7, 3},
                        {6, 7, 3}, {7, 7, 3}, {8, 7, 3}, {9, 7, 3}, {12, 0, 8}, {-1, 0, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topology);
    Pst p(c.topology);
    EXPECT_EQ(p.type, 75);
    EXPECT_EQ(p.mask, c.mask);
    EXPECT_EQ(p.values.size(), c.count);
    EXPECT_EQ(p.statusFlags.size(), c.count);
  }
  EXPECT_EQ(Plt(3).type, 76);
  EXPECT_EQ(Plt(3).mask, 3);
  EXPECT_EQ(Pst1min(0).type, 107);
  EXPECT_EQ(PInst(5).values.size(), 1u);
  EXPECT_EQ(PInst().values.size(), 8u);
}

TEST(PstFamily, CopyTakesCountsAndValues) {
  Plt p(3);
  p.values[1] = 0.7f;
  p.statusFlags[1] = 4;
  p.spare = 99;
  Pst c(p);
  EXPECT_EQ(c.type, 76);
  EXPECT_EQ(c.values.size(), 2u);
  EXPECT_EQ(c.values[1], 0.7f);
  EXPECT_EQ(c.statusFlags[1], 4u);
  EXPECT_EQ(c.spare, 99u);
}

TEST(EspectroFamily, NewSpectraHoldQuietNaN) {
  auto e = std::make_unique<EspectroFW>();
  EXPECT_EQ(e->type, 99);
  EXPECT_EQ(e->mask, 0);
  for (const auto& s : e->spectra) {
    ASSERT_EQ(s.size(), 51u);
    for (uint32_t i = 0; i < 51; ++i) EXPECT_EQ(std::bit_cast<uint32_t>(s[i]), 0x7FC00000u);
  }
  EXPECT_EQ(EspectroF().type, 98);
  e->spectra[3].resize(10);
  e->spectra[3][9] = 2.0f;
  Espectro c(*e);
  EXPECT_EQ(c.type, 99);
  EXPECT_EQ(c.spectra[3].size(), 10u);
  EXPECT_EQ(c.spectra[3][9], 2.0f);
  EXPECT_TRUE(std::isnan(c.spectra[3][10]));
}

std::array<uint32_t, 4> OrderCounts(const VHarm& h) {
  return {h.harmonics[0].size(), h.harmonics[1].size(), h.harmonics[2].size(), h.harmonics[3].size()};
}

TEST(VHarmFamily, HarmonicRuleByDeviceAndTopology) {
  using C = std::array<uint32_t, 4>;
  auto v = std::make_unique<VHarm>('5', 2);
  EXPECT_EQ(v->mask, 9);
  EXPECT_EQ(OrderCounts(*v), (C{51, 0, 0, 51}));
  EXPECT_EQ(v->marker, 1);
  EXPECT_TRUE(std::isnan(v->harmonics[0][50].min.imaginary));
  EXPECT_EQ(std::bit_cast<uint32_t>(v->harmonics[3][0].max.real), 0x7FC00000u);

  auto other = std::make_unique<VHarm>('4', 0);  // fresh arrays: counts 51, mask 0
  EXPECT_EQ(other->mask, 0);
  EXPECT_EQ(OrderCounts(*other), (C{51, 51, 51, 51}));
  auto a4 = std::make_unique<AHarm>('4', 0);  // from the default: counts 0
  EXPECT_EQ(a4->type, 93);
  EXPECT_EQ(OrderCounts(*a4), (C{0, 0, 0, 0}));
  auto iw = std::make_unique<InterWHarm>('4', 0);
  EXPECT_EQ(iw->type, 112);
  EXPECT_EQ(OrderCounts(*iw), (C{51, 51, 51, 51}));

  struct Case {
    int topology;
    int mask;
    int wmask;
  };
  const Case cases[] = {{0, 15, 7}, {7, 15, 7}, {9, 15, 7}, {1, 7, 7}, {4, 7, 7}, {6, 7, 7},
                        {8, 7, 7},  {2, 9, 1},  {3, 11, 3}, {5, 1, 1}, {10, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topology);
    auto a = std::make_unique<AHarm>('5', c.topology);
    auto w = std::make_unique<WHarm>('5', c.topology);
    auto iv = std::make_unique<InterVHarm>('5', c.topology);
    auto ia = std::make_unique<InterAHarm>('5', c.topology);
    auto iwh = std::make_unique<InterWHarm>('5', c.topology);
    EXPECT_EQ(a->mask, c.mask);
    EXPECT_EQ(iv->mask, c.mask);
    EXPECT_EQ(ia->mask, c.mask);
    EXPECT_EQ(iwh->mask, c.mask);
    EXPECT_EQ(w->mask, c.wmask);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(a->harmonics[i].size(), (c.mask >> i) & 1 ? 51u : 0u);
      EXPECT_EQ(w->harmonics[i].size(), (c.wmask >> i) & 1 ? 51u : 0u);
    }
    EXPECT_EQ(w->type, 94);
    EXPECT_EQ(iv->type, 102);
    EXPECT_EQ(ia->type, 103);
  }
}

TEST(VHarmFamily, DefaultsAndCopy) {
  auto d = std::make_unique<WHarm>();
  EXPECT_EQ(d->type, 94);
  EXPECT_EQ(d->statusFlags.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(d->statusFlags[i], 0u);
    EXPECT_EQ(d->harmonics[i].size(), 0u);
  }
  auto v = std::make_unique<VHarm>('5', 0);
  v->harmonics[2].resize(10);
  v->harmonics[2][9].avg = {1.0f, 2.0f};
  v->statusFlags.resize(3);
  v->statusFlags[2] = 8;
  auto c = std::make_unique<VHarm>(*v);
  EXPECT_EQ(c->mask, 15);
  EXPECT_EQ(c->harmonics[2].size(), 10u);
  EXPECT_EQ(c->harmonics[2][9].avg.imag(), 2.0f);
  EXPECT_EQ(c->harmonics[0].size(), 51u);
  EXPECT_EQ(c->statusFlags.size(), 3u);
  EXPECT_EQ(c->StatusOfChannel(2), 8u);
  EXPECT_EQ(c->marker, 1);
}

}  // namespace
}  // namespace ks
