// Loading the database library: its own process, since a loaded library stays
// loaded for the rest of the process.
#include <fenv.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// A TMPDIR that is a file (or missing, or another user's private folder) was
// told as "check available memory!": the library cannot make its disk file
// there. The error names the folder and why. In a process of its own: the
// library's disk is set up once per process.
TEST(ContainerBinding, RegressionAnUnusableTemporaryFolderWasToldAsAShortageOfMemory) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string file = ::testing::TempDir() + "tmpdir-is-a-file";
        std::ofstream(file) << "x";
        ::setenv("TMPDIR", file.c_str(), 1);
        UseBuiltLibrary();
        try {
          vector c;
        } catch (const DatabaseError& e) {
          std::fprintf(stderr, "%s\n", e.what());
          std::_Exit(0);
        }
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(0), "temporary folder /.*/tmpdir-is-a-file/Zelvo-[0-9]+: Not a directory");
}

}  // namespace
}  // namespace ks::test
