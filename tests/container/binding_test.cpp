// Loading the database library: its own process, since a loaded library stays
// loaded for the rest of the process.
#include <fenv.h>
#include <gtest/gtest.h>

#include <string>

#include "app/model/container.h"
#include "tests/container/container_fixture.h"

namespace ks::test {
namespace {

TEST(ContainerBinding, MissingLibraryFailsAndTheNextConstructionTriesAgain) {
  SetKestrumDbLibraryPath("/nonexistent/libs/libKestrumDB.so");
  try {
    vector c;
    FAIL() << "no exception";
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(),
                 "Disked based database has problem with create new instance, check available "
                 "memory!");
  }
  SetKestrumDbLibraryPath("relative/libKestrumDB.so");
  EXPECT_THROW(vector c, DatabaseError) << "only an absolute path is loaded";

  UseBuiltLibrary();
  feenableexcept(FE_DIVBYZERO | FE_INVALID);
  vector c;
  EXPECT_EQ(fegetexcept(), 0) << "construction masks the floating-point exceptions";
  c.SetOwnerDeviceType(kDatabaseOwner);
  c.Append(Trend(1.0, 1));
  EXPECT_TRUE(c.IsDatabaseMode());
  EXPECT_EQ(IdOf(c.ItemAt(0)), 1.0f);
}

}  // namespace
}  // namespace ks::test
