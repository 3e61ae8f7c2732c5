// The Energy Losses page's controls as data.
#include "app/view/energy_loss_controls.h"

#include <gtest/gtest.h>

#include <set>

#include "app/model/record_kinds.h"

namespace ks::view {
namespace {

HasRecords Holding(std::set<uint8_t> codes) {
  return [codes](uint8_t c) { return codes.count(c) > 0; };
}

const BoxState* Last(const EnergyLossBoxes& b, const std::string& name) {
  const BoxState* found = nullptr;
  for (const BoxState& s : b.boxes)
    if (s.name == name) found = &s;
  return found;
}

constexpr int32_t kNewer = kLossGenerationFirmware;
constexpr int32_t kOlder = kLossGenerationFirmware - 1;

TEST(EnergyLossControls, SourceOnlyNewerGeneration) {
  const HasRecords has = Holding({code::LossSourceUnbalance, code::LossSourceHarmonic, code::LossSourceTotal});
  const EnergyLossLists lists = EnergyLossComboLists(has);
  EXPECT_EQ(lists.families, std::vector<LossFamily>{LossFamily::PowerLoss});
  EXPECT_EQ(lists.causes, std::vector<LossCause>{LossCause::Source});
  const EnergyLossBoxes b = UpdateEnergyLossBoxes(LossFamily::PowerLoss, LossCause::Source, kNewer, has);
  for (const char* box : {"CheckELSourceUnbal", "CheckELSourceHarm", "CheckELSourceTotal"}) {
    ASSERT_NE(Last(b, box), nullptr);
    EXPECT_TRUE(Last(b, box)->checked && Last(b, box)->enabled) << box;
  }
  for (const char* box : {"CheckELActive", "CheckELLoadTotal", "CheckELTotal"})
    EXPECT_FALSE(Last(b, box)->checked || Last(b, box)->enabled) << box;
  // "Combined" only with the loss total or the listed energy-loss kinds.
  EXPECT_EQ(EnergyLossComboLists(Holding({code::LossSourceTotal, code::LossTotal})).causes.back(), LossCause::Combined);
}

TEST(EnergyLossControls, EnergyLossRenamesBoxesAndGreysTheCause) {
  const HasRecords has = Holding({code::EnergyLossActive, code::EnergyLossWhTotal});
  const EnergyLossBoxes b = UpdateEnergyLossBoxes(LossFamily::EnergyLoss, LossCause::Combined, kNewer, has);
  EXPECT_EQ(b.aggregateEnabled, true);
  EXPECT_EQ(b.causeEnabled, false);
  EXPECT_TRUE(b.causeToLast);
  ASSERT_EQ(b.captions.size(), 3u);
  EXPECT_EQ(b.captions[0], std::make_pair(std::string("CheckELActive"), std::string("Effective")));
  EXPECT_EQ(b.captions[1].second, "Distortion");
  EXPECT_EQ(b.captions[2].second, "Source Dist");
  EXPECT_TRUE(Last(b, "CheckELActive")->checked);
  EXPECT_TRUE(Last(b, "CheckELTotal")->checked);
  // Actual Cost afterwards leaves the captions alone.
  const EnergyLossBoxes cost = UpdateEnergyLossBoxes(LossFamily::ActualCost, LossCause::None, kNewer, has);
  EXPECT_TRUE(cost.captions.empty());
  EXPECT_FALSE(cost.aggregateEnabled.has_value());
}

TEST(EnergyLossControls, OlderGenerationSetsOnlyTheSixBoxesFromTheOlderKinds) {
  const HasRecords has = Holding({code::LossActive, code::LossLoadReactive});
  const EnergyLossBoxes b = UpdateEnergyLossBoxes(LossFamily::PowerLoss, LossCause::Load, kOlder, has);
  ASSERT_EQ(b.boxes.size(), 6u);
  EXPECT_TRUE(Last(b, "CheckELActive")->checked);
  EXPECT_FALSE(Last(b, "CheckELReactive")->checked);  // only the newer kind
  EXPECT_EQ(Last(b, "CheckELLoadTotal"), nullptr);
  EXPECT_TRUE(b.captions.empty());
  EXPECT_FALSE(b.causeEnabled.has_value());
  EXPECT_TRUE(UpdateEnergyLossBoxes(std::nullopt, LossCause::Load, kOlder, has).boxes.empty());
}

TEST(EnergyLossControls, DrawableWhenATickedBoxHasRecordsOfEitherClass) {
  const HasRecords has = Holding({code::LossLoadActive});
  auto ticked = [](const std::string& n) { return n == "CheckELActive"; };
  EXPECT_TRUE(EnergyLossDrawable(LossFamily::PowerLoss, ticked, has));
  EXPECT_FALSE(EnergyLossDrawable(LossFamily::ActualCost, ticked, has));
}

}  // namespace
}  // namespace ks::view
