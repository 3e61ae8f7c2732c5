// The load's pass over the records: counters, chart flags, display exponents,
// item lists and the numbers written into records, in both container modes.
#include "app/view/load_pass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

#include "tests/view/view_fixture.h"

namespace ks::view {
namespace {

using namespace ks::charts;
using testing::ModeName;
using testing::ViewStoreTest;

// Each test appends records to the view's store, calls RunLoadPass once per view and then reads
// back what the pass left: counts per record kind, chart flags per panel, display exponents, item
// lists and numbers written into the records. The two helpers are shortcuts to a page's panel and
// to a count row. Channels 0 to 3 are voltages and 4 to 7 currents, and record masks use one bit
// for each.
class LoadPass : public ViewStoreTest {
 protected:
  GraficosPanel& P(int page) { return *View().Panel(page); }
  int32_t Count(CountRow row) { return View().Counts[row]; }
};

// Mask 0x0F sets bits 0 to 3, so charts 0 to 3 must be flagged as both existing and shown, while 4
// to 7 stay off.
TEST_P(LoadPass, OneVoltageRecordCountsFlagsItsChartsAndKeepsTheExponent) {
  AddMedida(code::RMSVoltPhN, 0x0F, 230.0f);
  RunLoadPass(View());
  EXPECT_EQ(Count(CountRMSVoltPhN), 1);
  for (int n = 0; n < 8; ++n) {
    EXPECT_EQ(P(kPageVoltsAmps).exists[n], n < 4) << n;
    EXPECT_EQ(P(kPageVoltsAmps).shown[n], n < 4) << n;
  }
  for (int n = 0; n < 8; ++n) EXPECT_EQ(P(kPageVoltsAmps).unitExponent[4][n], 0);
}

TEST_P(LoadPass, TheExponentClimbsThreePerRecordAndNotAtTheBoundary) {
  struct Case {
    std::vector<float> values;
    int32_t exponent;
  };
  // The expected values fit a step of 3 per record while the value, scaled by the exponent so far,
  // is above 1000. For 5e6 the first record gives 3, the second sees 5000 and gives 6, and the
  // third sees 5 and stays. Exactly 1000 does not climb. NaN and -5e6 stay at 0, as this kind of
  // record is compared with its sign.
  const Case cases[] = {{{5e6f}, 3},    {{5e6f, 5e6f}, 6}, {{5e6f, 5e6f, 5e6f}, 6},
                        {{1000.0f}, 0}, {{1000.5f}, 3},    {{std::numeric_limits<float>::quiet_NaN()}, 0},
                        {{-5e6f}, 0}};
  for (const Case& c : cases) {
    // The fixture is set up again for each case, because the exponent builds up from record to
    // record and one case's records would otherwise raise the next one's result.
    SetUp();
    for (float v : c.values) AddMedida(code::RMSVoltPhN, 0x01, v);
    RunLoadPass(View());
    EXPECT_EQ(P(kPageVoltsAmps).unitExponent[4][0], c.exponent) << c.values.size() << " x " << c.values[0];
  }
}

TEST_P(LoadPass, VoltageAndCurrentGroupsCountEachOnceAndAnEmptyMaskNothing) {
  // One record can count in both groups: 0x11 has a bit in the voltage half and one in the current
  // half. With 0x0F that makes two for voltages and one for currents.
  AddMedida(code::Medida, 0x11, 1.0f);  // L1 voltage and L1 current
  AddMedida(code::Medida, 0x0F, 1.0f);  // voltages only
  AddMedida(code::Medida, 0x00, 1.0f);  // nothing present
  RunLoadPass(View());
  EXPECT_EQ(Count(CountMedidaV), 2);
  EXPECT_EQ(Count(CountMedidaA), 1);
}

TEST_P(LoadPass, AMultichannelThdCountsInAllEvenWithAnEmptyMask) {
  AddMedida(code::THD_GF, 0x00, 1.0f);
  AddMedida(code::THD_GF, 0xF0, 1.0f);
  RunLoadPass(View());
  // The total counts records and ignores the mask, so the empty one is included. The group counts
  // need a bit of their half: 0xF0 gives one for currents and none for voltages.
  EXPECT_EQ(Count(CountTHD_GFAll), 2);
  EXPECT_EQ(Count(CountTHD_GFV), 0);
  EXPECT_EQ(Count(CountTHD_GFA), 1);
  EXPECT_TRUE(P(kPageHarmonics).exists[7]);
}

TEST_P(LoadPass, DipsNotCountedSetNothingAndCountedOnesMarkTheirChannel) {
  AddDip(code::Dip, 2, 1u);  // bit 0: not counted
  AddDip(code::Swell, 1, 0u);
  Interrupcion i;
  i.timeStamp = NextTime();
  i.phase = 3;
  Store().AppendCopy(i);
  RunLoadPass(View());
  // The dip was the one record on channel 2, so both of that channel's flags staying false shows
  // it was passed over entirely, not merely left out of the count.
  EXPECT_EQ(Count(CountDip), 0);
  EXPECT_FALSE(View().DipsSwellsChannels[2]);
  EXPECT_FALSE(View().ChannelAvailable[2]);
  EXPECT_EQ(Count(CountSwell), 1);
  EXPECT_TRUE(View().DipsSwellsChannels[1]);
  EXPECT_EQ(Count(CountInterrupcion), 1);
  EXPECT_TRUE(View().ChannelAvailable[3]);
}

TEST_P(LoadPass, EventChannelAboveSevenIsSkippedNotWrittenPastTheFlags) {
  AddDip(code::Dip, 200, 0u);
  // 8 is the first value past the last channel, so it tests the edge of the range, where 200 tests
  // a value far outside it.
  AddDip(code::Swell, 8, 0u);
  VRT r;
  r.timeStamp = NextTime();
  r.phase = 9;
  Store().AppendCopy(r);
  RunLoadPass(View());
  EXPECT_EQ(Count(CountDip), 0);
  EXPECT_EQ(Count(CountSwell), 0);
  EXPECT_EQ(Count(CountVRT), 0);
  for (bool b : View().DipsSwellsChannels) EXPECT_FALSE(b);
}

TEST_P(LoadPass, TransientsAndProfilesAreNumberedInStoreOrderAndReadBack) {
  for (int i = 0; i < 2; ++i) {
    Transitorio t;
    t.timeStamp = NextTime();
    t.mask = 0x01;
    Store().AppendCopy(t);
    PerfilRMS p;
    p.timeStamp = NextTime();
    p.mask = 0x05;
    p.profileMask = 0x05;
    Store().AppendCopy(p);
  }
  InrushCurrent in;
  in.timeStamp = NextTime();
  in.mask = 0x10;
  Store().AppendCopy(in);
  const LoadPassFlags flags = RunLoadPass(View());
  EXPECT_EQ(Count(CountTransitorio), 2);
  EXPECT_EQ(View().FirstTransientItem, 0);
  EXPECT_EQ(View().LastTransientItem, 2);
  // Two numberings are in use: transients count from 1, while a profile's listPosition counts from
  // 0 and is its index in ProfileList. That list holds store positions, here 1 and 3, since
  // transients and profiles alternate in the store.
  EXPECT_EQ(static_cast<const Transitorio*>(Store().ItemAt(0))->number, 1);
  EXPECT_EQ(static_cast<const Transitorio*>(Store().ItemAt(2))->number, 2);
  EXPECT_EQ(static_cast<const PerfilRMS*>(Store().ItemAt(1))->listPosition, 0);
  EXPECT_EQ(static_cast<const PerfilRMS*>(Store().ItemAt(3))->listPosition, 1);
  EXPECT_EQ(View().ProfileList, (std::vector<int>{1, 3}));
  // Mask 0x05 has bits 0 and 2, hence charts 0 and 2 and not 1.
  EXPECT_TRUE(P(kPageEventProfiles).exists[0] && P(kPageEventProfiles).exists[2]);
  EXPECT_FALSE(P(kPageEventProfiles).exists[1]);
  EXPECT_EQ(View().CountInrushCurrent, 1);
  EXPECT_EQ(static_cast<const InrushCurrent*>(Store().ItemAt(4))->traceNumber, 1);
  // The Inrush page numbers its charts from the first current: mask 0x10 is channel 4, which is
  // chart 0 there.
  EXPECT_TRUE(P(kPageInrush).exists[0]);
  EXPECT_TRUE(flags.inrushLoaded && flags.profilesLoaded);
}

TEST_P(LoadPass, WaveEventsGetTheirPositionAndBit18ShowsTheirPages) {
  auto add = [&](uint32_t word) {
    auto e = std::make_unique<EventoVessor>();
    e->timeStamp = NextTime();
    e->mask = 0xFF;
    e->eventWord = word;
    Store().AppendCopy(*e);
  };
  add(0);
  // The phase field starts at bit 6 and counts from 0, so the 2 stands for phase 3.
  add((1u << 18) | (2u << 6) | (4u << 1));  // a dip on phase 3 with its pages
  RunLoadPass(View());
  EXPECT_EQ(View().EventoVessorList, (std::vector<int>{0, 1}));
  // The event number is the position in EventoVessorList, counted from 0, so the second event gets
  // 1.
  EXPECT_EQ(static_cast<const EventoVessor*>(Store().ItemAt(1))->eventNumber, 1u);
  EXPECT_TRUE(View().HasWaveEvents && View().HasRmsEvents);
  // The first event, a word of 0, draws every channel.
  for (int n = 0; n < 8; ++n) EXPECT_TRUE(View().WaveEventChannels[n]) << n;
}

// The last event's phase decided the channels drawn, while the pages open on
// the first: the demonstration's first dip (L3) opened on L2's traces.
TEST_P(LoadPass, WaveEventPagesOpenOnTheFirstEventsPhase) {
  for (uint32_t phase : {2u, 1u}) {
    auto e = std::make_unique<EventoVessor>();
    e->timeStamp = NextTime();
    e->mask = 0xFF;
    e->eventWord = (1u << 18) | (phase << 6) | (4u << 1);
    Store().AppendCopy(*e);
  }
  RunLoadPass(View());
  for (int n = 0; n < 8; ++n) {
    // An event on phase n selects voltage n and current n + 4. The first event's phase 2 gives
    // channels 2 and 6; the second event, on phase 1, must not change that.
    EXPECT_EQ(View().WaveEventChannels[n], n == 2 || n == 6) << n;
    EXPECT_EQ(View().RmsEventChannels[n], n == 2 || n == 6) << n;
  }
}

// Stepping to another event kept the first event's channels: the
// demonstration's second dip, on L2, was drawn on L3's traces (on screen, in
// print and in the wave-event export).
TEST_P(LoadPass, EventsAfterTheFirstAreDrawnOnTheirOwnPhase) {
  for (uint32_t word : {(1u << 18) | (2u << 6), (1u << 18) | (1u << 6), 0u}) {
    auto e = std::make_unique<EventoVessor>();
    e->timeStamp = NextTime();
    e->mask = 0xFF;
    e->eventWord = word;
    Store().AppendCopy(*e);
  }
  RunLoadPass(View());
  struct Case {
    int entry;
    std::vector<int> channels;
  } cases[] = {{1, {1, 5}}, {2, {0, 1, 2, 3, 4, 5, 6, 7}}, {0, {2, 6}}};
  // Entry 0 comes last on purpose of the check: going from all eight channels to two shows that a
  // selection also clears flags, and does not just add its own.
  for (const Case& c : cases) {
    View().SelectWaveEvent(c.entry);
    EXPECT_EQ(View().CurrentWaveEvent, c.entry);
    for (int n = 0; n < 8; ++n) {
      const bool on = std::count(c.channels.begin(), c.channels.end(), n) > 0;
      EXPECT_EQ(View().WaveEventChannels[n], on) << "entry " << c.entry << " channel " << n;
      EXPECT_EQ(View().RmsEventChannels[n], on) << "entry " << c.entry << " channel " << n;
      EXPECT_EQ(P(kPageRMSEvent).shown[n], on) << "entry " << c.entry << " channel " << n;
    }
  }
  // An entry outside the list is stored and draws nothing new.
  View().SelectWaveEvent(7);
  EXPECT_EQ(View().CurrentWaveEvent, 7);
  // Channel 2 is still on from entry 0, the last valid selection.
  EXPECT_TRUE(View().WaveEventChannels[2]);
}

TEST_P(LoadPass, ExponentReadsThePackedSlotOfTheChannel) {
  // Channels 1 and 3 only: channel 3's value is in slot 1.
  AddMedidaSlots(code::MedidaPeak, 0x0A, {10.0f, 5e6f});
  AddMedidaSlots(code::RMSVoltPhN, 0x0A, {10.0f, 5e6f});
  AddMedidaSlots(code::RMSCurrent, 0x20, {5e6f});  // current L2 alone: slot 0
  RunLoadPass(View());
  // The peak record sets row 1, while the voltage and current RMS records share row 4, with the
  // currents in columns 4 to 7. Reading the values by channel number instead of by slot would miss
  // the 5e6 of channel 3.
  EXPECT_EQ(P(kPageVoltsAmps).unitExponent[1][1], 0);
  EXPECT_EQ(P(kPageVoltsAmps).unitExponent[1][3], 3);
  EXPECT_EQ(P(kPageVoltsAmps).unitExponent[4][3], 3);
  EXPECT_EQ(P(kPageVoltsAmps).unitExponent[4][1], 0);
  EXPECT_EQ(P(kPageVoltsAmps).unitExponent[4][5], 3);
}

TEST_P(LoadPass, PowerTotalsAndEnergyRowsFollowTheirColumns) {
  AddMedidaSlots(code::PActiva, 0x0F, {1.0f, 1.0f, 1.0f, -5e6f});  // absolute value
  AddSingle(code::UnbalancePower, -2e4f, 0.0f);
  AddMedidaSlots(code::EActiva, 0x06, {5e6f, 10.0f});  // lowest present channel 1 decides the row
  RunLoadPass(View());
  EXPECT_EQ(P(kPagePower).unitExponent[11][3], 3);
  EXPECT_TRUE(P(kPagePower).exists[3]);
  EXPECT_EQ(P(kPagePower).unitExponent[1][3], 3);
  EXPECT_EQ(Count(CountUnbalancePower), 1);
  // Channel 1 holds slot 0, so its 5e6 gives the exponent 3 to all four columns, also to 0 and 3,
  // which the mask leaves out, and to 2, whose own value is 10.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(P(kPageEnergy).unitExponent[0][c], 3) << c;
  EXPECT_EQ(Count(CountEActiva), 1);
}

TEST_P(LoadPass, MotorExponentsGoToTheMotorPanel) {
  Config().motorRatings.ratedPowerKW = 1000.0f;
  Config().motorRatings.ratedServiceFactor = 2.0f;
  AddSingle(code::MotorPowerW, 500.0f, 0.0f);
  AddSingle(code::NemaTDF, 1.0f, 0.0f);  // derated power 2000 W, on the power's axis
  AddMedidaSlots(code::NemaHVF, 0x03, {1.0f, 5e3f});
  RunLoadPass(View());
  GraficosPanel& motor = P(kPageMotorAnalyzer);
  // 500 alone is below the boundary of 1000 and would leave 0, so the 3 shows that the NemaTDF
  // record raised the power's exponent.
  EXPECT_EQ(motor.unitExponent[16][0], 3);  // 500 W and 2000 W on one axis: kW
  EXPECT_EQ(motor.unitExponent[17][7], 0);
  EXPECT_EQ(motor.unitExponent[17][2], 3);  // NemaHVF channel 1: column 1 + 1
  EXPECT_TRUE(motor.exists[3] && motor.exists[0] && motor.exists[1]);
  EXPECT_EQ(Count(CountMotorPowerW), 1);
  EXPECT_EQ(Count(CountNemaTDF), 1);
  EXPECT_EQ(Count(CountNemaHVF), 1);
  // The same rows of the Power page must stay at 0, which shows that the motor values went to the
  // motor panel alone.
  for (int r = 16; r < 18; ++r)
    for (int c = 0; c < 8; ++c) EXPECT_EQ(P(kPagePower).unitExponent[r][c], 0);
}

TEST_P(LoadPass, TddIsDividedByTheLoadCurrentOnlyWhenThereIsOne) {
  const float loads[] = {4.0f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                         std::numeric_limits<float>::infinity()};
  for (float load : loads) {
    SetUp();
    View().measurement().tddScaled = true;
    Config().demandCurrent = load;
    AddMedidaSlots(code::TDD, 0x30, {8.0f, 12.0f});
    RunLoadPass(View());
    const auto* r = static_cast<const Medida*>(Store().ItemAt(0));
    // With a load of 4 the first slot goes from 8 to 2 and the second from 12 to 3. Zero,
    // negative, NaN and infinite loads leave the stored values as they were, yet the record is
    // still counted and its charts flagged.
    const float want = load == 4.0f ? 2.0f : 8.0f;
    EXPECT_EQ(r->maxValues[0], want) << load;
    EXPECT_EQ(r->minValues[1], load == 4.0f ? 3.0f : 12.0f) << load;
    EXPECT_EQ(Count(CountTDD), 1);
    EXPECT_TRUE(P(kPageHarmonics).exists[4] && P(kPageHarmonics).exists[5]);
  }
}

TEST_P(LoadPass, InMonitorModeTheNeutralHarmonicChartIsNeverFlagged) {
  Config().appMode = kAppMonitor;
  AddMedida(code::THD, 0xFF, 1.0f);
  VHarm h;
  h.timeStamp = NextTime();
  h.mask = 0x0F;
  Store().AppendCopy(h);
  RunLoadPass(View());
  // Both records have bit 3 set, so neither the THD nor the voltage harmonics may flag chart 3 in
  // this mode.
  for (int n = 0; n < 8; ++n) EXPECT_EQ(P(kPageHarmonics).exists[n], n != 3) << n;
  EXPECT_EQ(View().VHarmItems, (std::vector<int>{1}));
  EXPECT_EQ(Count(CountVHarm), 1);
}

TEST_P(LoadPass, CodesWithoutAPassRuleAndWaveformsCountNothing) {
  Medida w;
  w.type = code::Waveform;
  w.timeStamp = NextTime();
  w.SetChannels(0x11, 2);
  Store().AppendCopy(w);
  Info info;
  info.timeStamp = NextTime();
  Store().AppendCopy(info);
  RunLoadPass(View());
  // Not being counted does not hide a waveform: its chart and its channels 0 and 4 are flagged all
  // the same.
  for (int32_t c : View().Counts.value) EXPECT_EQ(c, 0);
  EXPECT_TRUE(P(kPageWaveform).exists[0]);
  EXPECT_TRUE(View().WaveformChannelsAvailable[0] && View().WaveformChannelsAvailable[4]);
  EXPECT_TRUE(View().ChannelAvailable[4]);
}

TEST_P(LoadPass, FrequencyRecordsSetTheNominalFrequencyOfOtherInstruments) {
  struct Case {
    char type;
    float mean;
    float nominal;
  };
  for (const Case& c :
       {Case{'4', 55.3f, 60.0f}, Case{'4', 55.2f, 50.0f}, Case{'5', 55.3f, 400.0f}, Case{'4', 0.0f, 400.0f}}) {
    SetUp();
    Config().Tipo = c.type;  // the container keeps the mode it was given
    Config().FNom = 400.0f;
    // The two records lie 0.5 either side of the mean, so one record alone would mislead: for 55.2
    // they are 54.7 and 55.7, and the last by itself would read as 60.
    AddSingle(code::Frecuencia, 0.0f, c.mean == 0.0f ? 0.0f : c.mean - 0.5f);
    AddSingle(code::Frecuencia, 0.0f, c.mean == 0.0f ? 0.0f : c.mean + 0.5f);
    RunLoadPass(View());
    // This must follow the pass, which goes through the frequency records first.
    InferNominalFrequency(View());
    EXPECT_EQ(Config().FNom, c.nominal) << c.type << " " << c.mean;
  }
}

// Each test runs once per container mode with the same expected values, so a result that depends
// on how the records are stored fails in one of them.
INSTANTIATE_TEST_SUITE_P(BothModes, LoadPass, ::testing::Values('4', '5'), ModeName);

}  // namespace
}  // namespace ks::view
