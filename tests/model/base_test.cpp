/*
 * Pins down that a bounded array starts at full size and keeps elements hidden by shrinking, and
 * that copying a Base carries its time stamp and mask.
 */
#include "app/model/base.h"

#include <gtest/gtest.h>

#include "app/model/bounded_array.h"

namespace ks {
namespace {

TEST(BoundedArray, StartsFullAndResizeKeepsElements) {
  bounded_array<float, 8> a;
  EXPECT_EQ(a.size(), 8u);
  for (int i = 0; i < 8; ++i) a[i] = float(i);
  a.resize(3);
  EXPECT_EQ(a.size(), 3u);
  EXPECT_EQ(a[5], 5.0f);
}

TEST(Base, StampsCode69AndCopiesHeader) {
  Base b;
  EXPECT_EQ(b.type, 69);
  b.timeStamp = 40179.5;
  b.mask = 0x77;
  Base c(b);
  EXPECT_EQ(c.timeStamp, 40179.5);
  EXPECT_EQ(c.mask, 0x77);
}

}  // namespace
}  // namespace ks
