// The container's index storage against std::vector doing the same steps:
// growth past many reallocations, inserts at the ends and in the middle (the
// late events), value-initialised growth (the merge of late events) and pops.
#include "app/model/flat_array.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "app/model/container.h"

namespace ks::test {
namespace {

TEST(FlatArray, FollowsStdVectorThroughGrowthInsertsResizeAndPops) {
  FlatArray<ItemInfo> a;
  std::vector<ItemInfo> v;
  auto item = [](int32_t n) {
    ItemInfo i;
    i.storePosition = n;
    i.typeCode = static_cast<uint8_t>(n);
    return i;
  };
  auto same = [&](const char* step) {
    ASSERT_EQ(a.size(), v.size()) << step;
    for (size_t i = 0; i < v.size(); ++i) {
      ASSERT_EQ(a[i].storePosition, v[i].storePosition) << step << " at " << i;
      ASSERT_EQ(a[i].typeCode, v[i].typeCode) << step << " at " << i;
    }
  };
  for (int32_t n = 0; n < 100000; ++n) {
    a.push_back(item(n));
    v.push_back(item(n));
  }
  same("push");
  a.push_back(a.front());  // an element of the array itself, across a growth
  v.push_back(v.front());
  same("push of its own element");
  for (size_t p : {size_t{0}, size_t{5}, a.size() / 2, a.size()}) {
    a.insert(p, item(-1));
    v.insert(v.begin() + static_cast<std::ptrdiff_t>(p), item(-1));
  }
  same("insert");
  a.insert(3, a[10]);
  v.insert(v.begin() + 3, ItemInfo(v[10]));
  same("insert of its own element");
  a.resize(a.size() + 70000);
  v.resize(v.size() + 70000);
  same("resize");
  for (int i = 0; i < 1000; ++i) {
    a.pop_back();
    v.pop_back();
  }
  same("pop");
  EXPECT_EQ(a.ToVector().size(), v.size());
  EXPECT_THROW((void)a.at(a.size()), std::out_of_range);
}

}  // namespace
}  // namespace ks::test
