// Parameter captions and the way back from a caption to an id.
#include <gtest/gtest.h>

#include "app/download/parameter_captions.h"

namespace dl = ks::download;

namespace {

dl::CaptionContext Wye() { return dl::CaptionContext{4, 15, 0, dl::kLossCaptionFirmware}; }
dl::CaptionContext Delta() { return dl::CaptionContext{1, 15, 0, dl::kLossCaptionFirmware}; }

std::vector<std::string> Captions(const std::vector<int32_t>& ids, const dl::CaptionContext& c) {
  dl::DecoderState state;
  std::vector<std::string> r;
  for (const auto& p : dl::ParameterCaptions(ids, c, state)) r.push_back(p.caption);
  return r;
}

int32_t IdOf(const std::string& caption, const dl::CaptionContext& c, const std::vector<int32_t>& ids = {}) {
  dl::DecoderState state;
  state.OverviewParameterIds = ids;
  return dl::ParameterIdFromCaption(caption, c, state);
}

TEST(ParameterCaptions, CurrentPresenceFlags) {
  dl::DecoderState state;
  auto list = dl::ParameterCaptions({6, 66, 351}, Wye(), state);
  EXPECT_TRUE(state.HasCurrentRms);
  EXPECT_TRUE(state.TrackLargestCurrent);
  EXPECT_TRUE(state.HasCurrentHarmonics);
  EXPECT_FALSE(state.HasFundamentalCurrent);
  dl::ParameterCaptions({1}, Wye(), state);
  EXPECT_FALSE(state.HasCurrentRms || state.TrackLargestCurrent || state.HasCurrentHarmonics ||
               state.HasFundamentalCurrent);
  state.HasCurrentRms = true;
  EXPECT_TRUE(dl::ParameterCaptions({}, Wye(), state).empty());
  EXPECT_FALSE(state.HasCurrentRms);
}

TEST(ParameterCaptions, CaptionsOfIds) {
  struct Case {
    int32_t id;
    const char* caption;
  } cases[] = {{0, "PAR_NOT_USED"},
               {4, "Frequency"},
               {171, "Frequency"},
               {9, "Unbalance (%)"},
               {197, "Unbalance (%)"},
               {100, "Unbalance Vpos"},
               {18, "Current Phi"},
               {40, "PAR_DC_MAX"},
               {62, "THD V"},
               {69, "THD A"},
               {97, "97"},
               {-3, "-3"},
               {250, "250"},
               {912, "912"},
               {300, "Volt H0"},
               {458, "Volt H5"},
               {911, "Watt I50"},
               {164, "Energy Loss Load Effective"},
               {202, "Energy Loss Total"},
               {205, "Loss Source Total"},
               {206, "Loss Total"},
               {220, "Adc"},
               {196, "Efficiency Factor IEEE"}};
  for (const Case& c : cases) EXPECT_EQ(dl::CaptionOfParameter(c.id, Wye()), c.caption) << c.id;
}

TEST(ParameterCaptions, RmsVoltageByTopologyMapsBack) {
  for (const auto& c : {Wye(), Delta()}) {
    const auto caps = Captions({1, 105}, c);
    EXPECT_EQ(caps[0], c.Delta() ? "Vrms ph-ph" : "Vrms ph-n");
    EXPECT_EQ(caps[1], c.Delta() ? "Vrms ph-n" : "Vrms ph-ph");
    EXPECT_EQ(IdOf(caps[0], c), 1);
    EXPECT_EQ(IdOf(caps[1], c), 105);
  }
}

TEST(ParameterCaptions, HarmonicCaptionMapsByTheMeasurementsGroup) {
  EXPECT_EQ(dl::CaptionOfParameter(305, Wye()), dl::CaptionOfParameter(458, Wye()));
  EXPECT_EQ(IdOf("Volt H5", Wye(), {1, 305, 306}), 305);
  EXPECT_EQ(IdOf("Volt H5", Wye(), {1, 458, 459}), 458);
  EXPECT_EQ(IdOf("Volt Angle H7", Wye(), {}), 613);
  EXPECT_EQ(IdOf("THD A", Wye(), {1, 67, 66}), 67);
  // No id of the family in the measurement, or an order that is no number.
  EXPECT_EQ(IdOf("Volt H5", Wye(), {1}), -1);
  EXPECT_EQ(IdOf("Volt Angle Hx", Wye(), {}), -1);
  EXPECT_EQ(IdOf("Amp H", Wye(), {351}), -1);
}

TEST(ParameterCaptions, ContextDecidesFrequencyLossesAndPowerFactor) {
  dl::CaptionContext powerWave = Wye();
  powerWave.appMode = 18;
  EXPECT_EQ(IdOf("Frequency", powerWave), 171);
  EXPECT_EQ(IdOf("Frequency", Wye()), 4);

  dl::CaptionContext old = Wye();
  old.firmwareNumber = dl::kLossCaptionFirmware - 1;
  EXPECT_EQ(Captions({123, 128}, old), (std::vector<std::string>{"Loss Active", "Loss Total"}));
  EXPECT_EQ(IdOf("Loss Total", old), 128);
  EXPECT_EQ(Captions({123, 128}, Wye()), (std::vector<std::string>{"Loss Load Active", "Loss Load Total"}));
  EXPECT_EQ(IdOf(dl::CaptionOfParameter(206, Wye()), Wye()), 206);

  dl::CaptionContext dpf = Wye();
  dpf.powerDisplay = 1;
  EXPECT_EQ(dl::CaptionOfParameter(113, Wye()), "DPF");  // the label CadenaPF_Pos
  EXPECT_EQ(dl::CaptionOfParameter(113, dpf), "DPF");    // the label CadenaDPF
  // The default texts collide: by caption alone 32 comes back as 113.
  EXPECT_EQ(IdOf(dl::CaptionOfParameter(32, Wye()), Wye()), 113);
}

TEST(ParameterCaptions, ChainOrderDecides) {
  struct Case {
    const char* caption;
    int32_t id;
  } cases[] = {{"Peak Voltage", 2},
               {"Arms", 6},
               {"Active Power", 19},
               {"Active Power x", -1},
               {"VA Full IEEE x", 188},
               {"Reactive Energy", 31},
               {"Pst", 35},
               {"Pst1min", 34},
               {"Unbalance Vneg", 101},
               {"Unbalance (%)", 9},
               {"PAR_DC_MAX", 37},
               {"PAR_PQM_FLCK_PST", 80},
               {"PAR_MAX", 170},
               {"Hz mod%", 185},
               {"Cos Phi IEEE", 193},
               {"nothing at all", -1},
               {"Harmonic Power Classic", 115},
               {"K-Factor W", 89}};
  for (const Case& c : cases) EXPECT_EQ(IdOf(c.caption, Wye(), {87, 88}), c.id) << c.caption;
}

}  // namespace
