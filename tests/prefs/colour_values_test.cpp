#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/charts/kit/tcolor.h"
#include "app/charts/panel_tables.h"
#include "app/platform/settings_store.h"
#include "app/prefs/pref_descriptors.h"

namespace ks::prefs {
namespace {

using namespace ks::charts;

class ColourStore : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::remove(settings::SettingsFilePath()); }
};

TEST(ColourValues, OneTableOfTheFormsValuesWithUniqueNames) {
  const auto& values = ColourValues();
  ASSERT_EQ(values.size(), 264u);
  std::set<std::string> names;
  for (const ColourValue& v : values) EXPECT_TRUE(names.insert(v.name).second) << v.name;
  ASSERT_EQ(FormDescriptors().size(), 15u);
  EXPECT_EQ(FormDescriptors().front().form, "TPrefVoltsAmps");
  EXPECT_EQ(FormDescriptors().back().form, "TPrefMotAnalyzer");
  struct Case {
    const char* name;
    uint32_t colour;
  };
  const Case cases[] = {
      {"ColorVoltage0", 0x000000ff},
      {"ColorVoltMod0", 0x00008080},
      {"ColorPst1", 0x00808080},
      {"ColorTransient0", 0x00ff0000},
      {"ColorTransient1", 0},
      {"ColorInrush1", 0},
      {"ColorFreq10s0", 0x00800080},
      {"ColorVAHarm2", 0x00008000},
      {"ColorWhForward1", 0},
      {"ColorWhReverse0", 0x00ff00ff},
      {"ColorMotOverload1", 0x000000ff},
      {"ColorMains20", 0x00c0c0c0},
      {"ColorWaveEvent3", 0x00ff0000},
      {"ColorTotalUnbalAngle1", 0x00ff00ff},
      {"NoSuchColour", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(ColourDefault(c.name), c.colour) << c.name;
  EXPECT_FALSE(ColourValues()[static_cast<size_t>(ColourIndex("ColorTransient7"))].hasDefault);
  EXPECT_EQ(ColourIndex("ColorFrequency10s0"), -1);  // the panel's names are the names
}

// The page panels, the view's colour loading and the forms read one table.
TEST(ColourValues, EveryPagePanelEntryIsAFormValue) {
  for (const FormDesc& f : FormDescriptors())
    for (const auto& [entry, name] : PageColourEntries(f.page)) {
      EXPECT_EQ(f.ValueIndex(name) >= 0, true) << f.form << " " << name;
      EXPECT_LT(entry, kPanelColours);
    }
}

TEST(ColourValues, EveryButtonWritesValuesOfItsForm) {
  for (const FormDesc& f : FormDescriptors())
    for (const RowDesc& r : f.rows)
      for (const ButtonDesc& b : r.buttons) {
        const int n = static_cast<int>(f.values.size());
        EXPECT_LT(b.shows, n) << b.name;
        for (int v : b.table) EXPECT_LT(v, n) << b.name;
        for (int v : b.view) EXPECT_LT(v, n) << b.name;
      }
}

TEST_F(ColourStore, ReadTakesOnlyFourByteData) {
  ASSERT_TRUE(CreateColourKey());
  ASSERT_EQ(settings::WriteValue(kColourKey, "ColorPst0", settings::DwordValue(0x123456), false), settings::Status::Ok);
  ASSERT_EQ(settings::WriteValue(kColourKey, "ColorPst1", settings::SzValue("ab"), false), settings::Status::Ok);
  ASSERT_EQ(settings::WriteValue(kColourKey, "ColorPst2", settings::Value{settings::kRegBinary, {1, 2, 3, 0}}, false),
            settings::Status::Ok);
  ASSERT_EQ(settings::WriteValue(kColourKey, "ColorPlt0", settings::Value{settings::kRegBinary, {1, 2}}, false),
            settings::Status::Ok);
  uint32_t c = 7;
  EXPECT_TRUE(ReadStoredColour("ColorPst0", c));
  EXPECT_EQ(c, 0x123456u);
  c = 7;
  EXPECT_FALSE(ReadStoredColour("ColorPst1", c));  // "ab" + null: 6 bytes
  EXPECT_FALSE(ReadStoredColour("ColorPlt0", c));  // 2 bytes
  EXPECT_FALSE(ReadStoredColour("ColorPlt1", c));  // missing
  EXPECT_EQ(c, 7u);
  EXPECT_TRUE(ReadStoredColour("ColorPst2", c));  // any type of 4 bytes
  EXPECT_EQ(c, 0x00030201u);
}

TEST_F(ColourStore, WriteNeedsTheKey) {
  EXPECT_FALSE(ColourKeyExists());
  EXPECT_FALSE(WriteStoredColours({{"ColorPst0", 1}}));
  EXPECT_FALSE(ColourKeyExists());
  ASSERT_TRUE(CreateColourKey());
  EXPECT_TRUE(WriteStoredColours({{"ColorPst0", 1}, {"ColorPst1", 2}}));
  EXPECT_TRUE(WriteStoredColours({{"ColorPst0", 3}}));
  uint32_t c = 0;
  EXPECT_TRUE(ReadStoredColour("ColorPst0", c));
  EXPECT_EQ(c, 3u);
  EXPECT_TRUE(ReadStoredColour("ColorPst1", c));
  EXPECT_EQ(c, 2u);
}

}  // namespace
}  // namespace ks::prefs
