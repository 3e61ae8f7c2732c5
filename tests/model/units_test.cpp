// Unit texts of the record classes: own getters and the nearest base's answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/model/configuration.h"
#include "app/model/records.h"

namespace ks {
namespace {

// Builds records of many classes, sets their status words and compares the unit texts they give,
// character by character. Plain texts are checked first, then the marks that status bits append,
// such as " (U)" for 0x02. Whether a mark appears depends on the measurement type passed with the
// call: the tests expect marks for '5' and none for '4'. The last test switches between the two
// types on the same records to show that the argument alone decides.
const std::string kDegree = " \xC2\xB0";  // the code-page byte 0xB0 as UTF-8

// Makes a record of any listed class by picking the first constructor form that fits, so one table
// can cover classes built in different ways.
template <class C>
C Make() {
  // With if constexpr the branches not taken are discarded for that class, so a call its
  // constructors lack does not break the build. The order matters for a class that fits several
  // forms: the earliest one wins.
  if constexpr (std::is_constructible_v<C, char, int32_t>)
    return C('5', 0);
  else if constexpr (std::is_constructible_v<C, char, int32_t, bool, bool>)
    return C('5', 0, true, true);
  else if constexpr (std::is_constructible_v<C, int32_t>)
    return C(0);
  else
    return C();
}

// GetUnit and GetUnitForChannel(0) of a record whose status words carry
// nothing, for a measurement of type '5'.
template <class C>
std::pair<std::string, std::string> Units() {
  C r = Make<C>();
  return {r.GetUnit(), r.GetUnitForChannel(0, '5')};
}

TEST(MedidaUnits, OwnAndInheritedTexts) {
  struct Case {
    const char* cls;
    std::pair<std::string, std::string> got, want;
  };
  // The leading space is part of the expected value: "W" and " W" are different answers. The two
  // getters may also disagree, as for EnergyLossActive, " W" against " Wh". The Units calls run
  // while this array is built, before the loop sets its trace.
  const Case cases[] = {
      {"Medida", Units<Medida>(), {"", "V"}},
      {"RMSVoltPhN", Units<RMSVoltPhN>(), {"", "V"}},
      {"RMSVoltPhPh", Units<RMSVoltPhPh>(), {"", "V"}},
      {"RMSCurrent", Units<RMSCurrent>(), {"A", "A"}},
      {"AmpsDC", Units<AmpsDC>(), {"A", "A"}},
      {"THD", Units<THD>(), {"%", "%"}},
      {"THD_GF", Units<THD_GF>(), {"", " %"}},
      {"TDD", Units<TDD>(), {"", " %"}},
      {"THDW_GR", Units<THDW_GR>(), {"", " %"}},
      {"Overdeviation", Units<Overdeviation>(), {" %", " %"}},
      {"Underdeviation", Units<Underdeviation>(), {" %", " %"}},
      {"Mains1V3s", Units<Mains1V3s>(), {" V", " V"}},
      {"Mains2V3s", Units<Mains2V3s>(), {" V", " V"}},
      {"Mains1", Units<Mains1>(), {"%", "%"}},
      {"Mains2", Units<Mains2>(), {"%", "%"}},
      {"KFactorA", Units<KFactorA>(), {"", ""}},
      {"KFactorW", Units<KFactorW>(), {"", ""}},
      {"EfficiencyFactor", Units<EfficiencyFactor>(), {"", ""}},
      {"HarmPollution", Units<HarmPollution>(), {"", ""}},
      {"ActLoadUnbalance", Units<ActLoadUnbalance>(), {" W", " W"}},
      {"LossTotal", Units<LossTotal>(), {" W", " W"}},
      {"ActLoadUnbalancePhase", Units<ActLoadUnbalancePhase>(), {kDegree, kDegree}},
      {"ReactLoadUnbalancePhase", Units<ReactLoadUnbalancePhase>(), {kDegree, kDegree}},
      {"TotalLoadUnbalancePhase", Units<TotalLoadUnbalancePhase>(), {kDegree, kDegree}},
      {"ReactLoadUnbalance", Units<ReactLoadUnbalance>(), {" var", " var"}},
      {"CapacLoadUnbalance", Units<CapacLoadUnbalance>(), {" var", " var"}},
      {"TotalLoadUnbalance", Units<TotalLoadUnbalance>(), {" VA", " VA"}},
      {"EnergyLossActive", Units<EnergyLossActive>(), {" W", " Wh"}},
      {"EnergyLossTotal", Units<EnergyLossTotal>(), {" W", " Wh"}},
      {"PActiva", Units<PActiva>(), {"W", "W"}},
      {"PF_IEEE", Units<PF_IEEE>(), {"W", "W"}},
      {"PReactiva", Units<PReactiva>(), {"var", "var"}},
      {"VARFundIEEE", Units<VARFundIEEE>(), {"var", "var"}},
      {"PAparente", Units<PAparente>(), {"VA", "VA"}},
      {"HarmDistortion", Units<HarmDistortion>(), {"VA", "VA"}},
      {"HarmDist_IEEE", Units<HarmDist_IEEE>(), {"VA", "VA"}},
      {"VAFundIEEE", Units<VAFundIEEE>(), {"VA", "VA"}},
      {"EActiva", Units<EActiva>(), {"Wh", "Wh"}},
      {"EReactiva", Units<EReactiva>(), {"varh", "varh"}},
      {"EAparente", Units<EAparente>(), {"VAh", "VAh"}},
      {"THDW", Units<THDW>(), {"%", "%"}},
      {"EForward", Units<EForward>(), {"W", " Wh"}},
      {"EReverse", Units<EReverse>(), {"W", " Wh"}},
      {"DVV", Units<DVV>(), {"%", "V"}},
      {"NemaHVF", Units<NemaHVF>(), {"", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    // Compares both texts of the pair at once; a mismatch is reported and the loop goes on to the
    // next class.
    EXPECT_EQ(c.got, c.want);
  }
}

TEST(MedidaUnits, ChannelUnitCarriesTheStatusOfItsPackedSlot) {
  Medida m;
  // 0x77 sets bits 0, 1, 2, 4, 5 and 6. Status words are packed by set bit, so channel 4 has four
  // set bits below it less the missing 3, which makes slot 3, while channel 2 stays in slot 2.
  m.mask = 0x77;
  m.statusWords[3] = 0x08;
  m.statusWords[2] = 0x02;
  EXPECT_EQ(m.GetUnitForChannel(4, '5'), "A (OL)");
  EXPECT_EQ(m.GetUnitForChannel(2, '5'), "V (U)");
  // Channel 3 is the lowest set bit of this mask, so its status is in word 0; indexing by channel
  // number would miss it.
  EnergyLossNeutral e('5', 0);  // mask 0x08: slot 0
  e.statusWords[0] = 0x04;
  EXPECT_EQ(e.GetUnitForChannel(3, '5'), " Wh (\xC6\x92)");
  EfficiencyFactor f('5', 0);
  // 0x0E holds the bits 0x02, 0x04 and 0x08 together, each of which gives a mark in other classes.
  f.statusWords[0] = 0x0E;
  EXPECT_EQ(f.GetUnitForChannel(3, '5'), "");  // never marks
  NemaHVF n;
  n.statusWords[1] = 0x02;
  // With an empty unit the mark stands alone and keeps its leading space.
  EXPECT_EQ(n.GetUnitForChannel(1, '5'), " (U)");
}

TEST(TrendUnits, SingleValueFamily) {
  // Takes the record by value as its concrete type, so a temporary can be passed and its flags set
  // on the copy.
  auto flags = [](auto r) {
    r.statusFlags = 0x02;
    return r.GetUnitWithFlags('5');
  };
  EXPECT_EQ(flags(UnbalanceVn()), "% (U)");
  EXPECT_EQ(flags(UnbalanceVz()), "% (U)");
  EXPECT_EQ(flags(Frecuencia()), " Hz (U)");
  EXPECT_EQ(flags(FrecTol()), " Hz (U)");
  EXPECT_EQ(flags(Frecuencia10s()), " Hz (U)");
  EXPECT_EQ(flags(SequenceVneg()), "V (U)");
  EXPECT_EQ(flags(SequenceApos()), "A (U)");
  EXPECT_EQ(flags(AmpImbal()), " A (U)");
  EXPECT_EQ(flags(UnbPower_IEEE()), "VA (U)");
  EXPECT_EQ(flags(MotorPowerW()), "W (U)");
  EXPECT_EQ(flags(MotorTorqueNM()), "Nm (U)");
  EXPECT_EQ(flags(MotorSpeed()), "rpm (U)");
  EXPECT_EQ(flags(MotorEfficiency()), "% (U)");
  EXPECT_EQ(flags(NemaLVU()), " (U)");
  EXPECT_EQ(flags(NemaTDF()), " (U)");
  EXPECT_EQ(flags(MotorPowerHP()), "HP (U)");
  EXPECT_EQ(flags(MotorTorqueLBFT()), "lb.ft (U)");
  EXPECT_EQ(MotorRelDerated().GetUnit(), "%");
  EXPECT_EQ(flags(MotorRelDerated()), "W (U)");  // no flagged getter of its own: MotorPowerW's
  EXPECT_EQ(MotorSpeed().GetUnit(), "rpm");
  EXPECT_EQ(NemaLVU().GetUnit(), "");
}

TEST(TrendUnits, NoMarksForAnotherInstrumentType) {
  Frecuencia f;
  // All three mark bits are set, so only the type '4' can account for the bare unit.
  f.statusFlags = 0x0E;
  EXPECT_EQ(f.GetUnitWithFlags('4'), " Hz");
  Pst p(0);
  p.statusFlags[1] = 0x02;
  EXPECT_EQ(p.GetUnitForChannel(1, '4'), "");
}

// The marks once came from whichever view window had the focus, so a
// download, a print or a report beside several views wrote its units after
// the focused window's measurement. Each unit text follows the type of the
// measurement its record belongs to, however the calls interleave.
TEST(UnitTextFollowingTheFocusedWindow, EachMeasurementsOwnTypeDecides) {
  // tavik keeps its default Tipo, and the marked texts below hold only if that default is a type
  // that shows marks.
  Configuration tavik, other;
  other.Tipo = '4';
  Medida m;
  m.mask = 0x01;
  m.statusWords[0] = 0x02;
  THD_GF thd('5', 0, true, true);
  thd.statusWords[0] = 0x08;
  Pst p(0);
  p.statusFlags[1] = 0x02;
  Frecuencia f;
  // 0x0A is 0x02 and 0x08 together; both marks share one bracket, giving " Hz (U,OL)".
  f.statusFlags = 0x0A;
  UnbalanceVn u;
  u.statusFlags = 0x02;
  struct Case {
    const char* what;
    // The lambdas capture the records above by reference, so those must outlive the table.
    std::function<std::string(char)> unit;
    std::string marked, plain;
  };
  const Case cases[] = {
      {"Medida", [&](char t) { return m.GetUnitForChannel(0, t); }, "V (U)", "V"},
      {"THD_GF", [&](char t) { return thd.GetUnitForChannel(0, t); }, " % (OL)", " %"},
      {"Pst", [&](char t) { return p.GetUnitForChannel(1, t); }, " (U)", ""},
      {"Frecuencia", [&](char t) { return f.GetUnitWithFlags(t); }, " Hz (U,OL)", " Hz"},
      {"UnbalanceVn", [&](char t) { return u.GetUnitWithFlags(t); }, "% (U)", "%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.unit(tavik.Tipo), c.marked);
    EXPECT_EQ(c.unit(other.Tipo), c.plain);
    // Asking again for the first type catches state left behind by the call for the other one.
    EXPECT_EQ(c.unit(tavik.Tipo), c.marked);
  }
}

}  // namespace
}  // namespace ks
