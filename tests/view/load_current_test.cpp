#include <gtest/gtest.h>

#include "app/view/view_state.h"

namespace ks::view {
namespace {

// The Statistics page used to offer TDD for the text "0", which the
// spreadsheet reads as no load current.
TEST(LoadCurrentEntered, ZeroTextIsNoLoadCurrentOnEveryPage) {
  EXPECT_FALSE(LoadCurrentEntered(""));
  EXPECT_FALSE(LoadCurrentEntered("0"));
  EXPECT_TRUE(LoadCurrentEntered("12"));
  EXPECT_TRUE(LoadCurrentEntered("0.5"));
  EXPECT_TRUE(LoadCurrentEntered(" 0"));
}

}  // namespace
}  // namespace ks::view
