#include "app/platform/numtext.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace ks::num {
namespace {

TEST(NumText, FormatsAndParsesInTheCLocale) {
  EXPECT_EQ(FormatC("%.2f", 2.5), "2.50");
  EXPECT_EQ(FormatC("%10.2f", 2.5), "      2.50");
  EXPECT_EQ(FormatC("%d|%s", 7, "x"), "7|x");
  EXPECT_EQ(FormatC("%s", std::string(300, 'a').c_str()).size(), 300u);
  EXPECT_EQ(ParseDouble("5.4"), 5.4);
  EXPECT_EQ(ParseDouble("  -1e3 "), -1000.0);
  EXPECT_EQ(ParseDouble("+2"), 2.0);
  EXPECT_FALSE(ParseDouble("5,4"));
  EXPECT_FALSE(ParseDouble(""));
  EXPECT_FALSE(ParseDouble("1.0x"));
  EXPECT_EQ(ParseInt32(" 42"), 42);
  EXPECT_FALSE(ParseInt32("99999999999"));
  EXPECT_EQ(ToText(5.4), "5.4");
  EXPECT_EQ(ToText(0.1f), "0.1");
}

// Builds a comma-decimal locale into a private folder (a fresh machine has only
// the C locales) and checks that numbers still use a point under it.
TEST(NumText, CommaDecimalLocaleDoesNotLeakIn) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / "locales";
  fs::create_directories(dir);
  std::string cmd = "localedef -i de_DE -f UTF-8 " + (dir / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "localedef is not available";
  setenv("LOCPATH", dir.c_str(), 1);
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 1.5);
  ASSERT_STREQ(probe, "1,5");  // the locale really writes commas

  EXPECT_EQ(FormatC("%.2f", 2.5), "2.50");
  EXPECT_EQ(FormatC("%10.2f", 230.0), "    230.00");
  EXPECT_EQ(ParseDouble("5.4"), 5.4);
  EXPECT_EQ(ToText(5.4), "5.4");

  std::setlocale(LC_ALL, "C");
  unsetenv("LOCPATH");
}

}  // namespace
}  // namespace ks::num
