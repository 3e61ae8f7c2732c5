// The cells of the record kinds: one case per shape (record, flags, boxes,
// configuration -> the exact segment text), the columns a record writes
// against the header's (a dense synthetic measurement), and the waveform and
// event tables.
#include "app/export/record_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "app/export/columns.h"
#include "app/export/export_tables.h"
#include "app/export/text_export.h"
#include "app/model/configuration.h"
#include "tests/export/export_fixture.h"
#include "tests/support/german_locale.h"

namespace ks::exporting {
namespace {

using P = Param;
using test::At;
using test::NewRecord;

// Marks a value that is no number. What the writers make of it depends on the kind: a crest factor
// reads "0L", a harmonic average gives an empty cell.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// A Medida record of a code: channel slot s holds min s*10, avg s*10+1, max
// s*10+2 and status word `status`.
OwnedRecord MedidaOf(uint8_t code, uint8_t mask, uint32_t status = 0) {
  // Slots are packed: slot s belongs to the s-th set bit of the mask, not to channel s. With mask
  // 0x05 the record has two slots, and channel 2 is found in slot 1 with the values 10, 11 and 12.
  OwnedRecord owned = NewRecord(code);
  auto& r = static_cast<Medida&>(*owned);
  r.mask = mask;
  const int n = MaskBitCount(mask);
  // The four arrays must have one entry for each set bit before the loop writes to them by index.
  r.SetArrayCounts(static_cast<uint32_t>(n));
  for (int s = 0; s < n; ++s) {
    r.minValues[static_cast<size_t>(s)] = static_cast<float>(s * 10);
    r.avgValues[static_cast<size_t>(s)] = static_cast<float>(s * 10 + 1);
    r.maxValues[static_cast<size_t>(s)] = static_cast<float>(s * 10 + 2);
    r.statusWords[static_cast<size_t>(s)] = status;
  }
  return owned;
}

// The cast below is unchecked, so the code must be one whose record is an UnbalanceVn, with one
// min, avg and max for the whole record and no channel mask.
OwnedRecord SingleOf(uint8_t code, float min, float avg, float max, uint32_t status = 0) {
  OwnedRecord owned = NewRecord(code);
  auto& r = static_cast<UnbalanceVn&>(*owned);
  r.minValue = min;
  r.avgValue = avg;
  r.maxValue = max;
  r.statusFlags = status;
  return owned;
}

// A harmonic table with every order of channels 0-3: min n, avg n + 0.5
// (angle n + 0.25), max n + 1.
OwnedRecord HarmonicOf(uint8_t code) {
  // The cast is unchecked here too: pass only codes whose record is a VHarm, such as VHarm, AHarm
  // and WHarm. Each table gets 51 entries, orders 0 to 50.
  OwnedRecord owned = NewRecord(code);
  auto& r = static_cast<VHarm&>(*owned);
  r.mask = 0x0F;
  for (auto& table : r.harmonics) {
    table.resize(51);
    for (int n = 0; n < 51; ++n) {
      auto& e = table[static_cast<size_t>(n)];
      // The second member of each pair is the angle. Only the average gets one that isn't zero, so
      // an angle cell such as 5.250 can't have come from the minimum or the maximum.
      e.min = {static_cast<float>(n), 0};
      e.avg = {n + 0.5f, n + 0.25f};
      e.max = {n + 1.0f, 0};
    }
  }
  return owned;
}

// The options stand in the order Min, Avg, Max, status, only events. By default the three series
// are ticked and the status is not. The snapshot has no records; a case whose columns depend on
// them sets s.records itself.
ExportSnapshot Job(std::initializer_list<Param> boxes, ExportOptions options = {true, true, true, false, false}) {
  ExportSnapshot s = test::Snapshot(nullptr);
  for (Param p : boxes) s.selection.Set(p);
  s.options = options;
  return s;
}

// Hands records one after another to their writers within one row.
struct RowRun {
  // The row is built from the member copy of the snapshot, not from the argument. That works
  // because job is declared before row and so is initialised first; keep the two members in that
  // order.
  explicit RowRun(const ExportSnapshot& s) : job(s), row(job) {}
  RowRun& Give(const OwnedRecord& r) {
    // The writer is chosen by the type stored in the record. A kind with no writer leaves the row
    // as it was, and returning *this lets a case give several records in a chain.
    const CellWriter w = ProgramWriters().cells[r->type];
    if (w) w(*r, row);
    return *this;
  }
  // This is a reference into the row, so it is good only while the RowRun lives. A caller that
  // returns the text must return a copy.
  const std::string& Segment(Param p) const { return row.Segment(SegmentOf(p)); }
  ExportSnapshot job;
  RowBuilder row;
};

// The same as the default options of Job, with the status column added.
const ExportOptions kAll{true, true, true, true, false};
const ExportOptions kSeries{true, true, true, false, false};

TEST(RecordCells, OneCasePerShape) {
  test::RequireDbLibrary();
  struct Case {
    const char* name;
    std::function<std::string()> run;
    const char* cells;
  };
  // The lambda's deduced return type is a plain std::string, so the segment is copied out before
  // run is destroyed.
  auto one = [](ExportSnapshot s, OwnedRecord r, Param seg) {
    RowRun run(s);
    run.Give(r);
    return run.Segment(seg);
  };
  // Clears the whole panel first, so just the listed channels stay on whatever the snapshot
  // started with. In the VoltsAmps cases below, flags 0 to 3 pick voltages and flags from 4 on
  // pick currents.
  auto withFlags = [](ExportSnapshot s, Panel p, std::initializer_list<int> on) {
    s.panels[static_cast<size_t>(p)].fill(false);
    for (int i : on) s.panels[static_cast<size_t>(p)][static_cast<size_t>(i)] = true;
    return s;
  };
  auto config = [](ExportSnapshot s, char tipo, int32_t topol, int32_t pm, int32_t appMode = 0) {
    s.tipo = tipo;
    s.topol = topol;
    s.pm = pm;
    s.appMode = appMode;
    return s;
  };
  // Expected texts follow from the fill of MedidaOf: slot s gives 10s, 10s+1 and 10s+2. Each cell
  // ends with its own tab, so an empty cell still shows as a tab and the count of tabs is the
  // count of columns.
  const Case cases[] = {
      {"RMSVoltPhN, four flags, three series: 12 cells, L1 Min Avg Max first",
       [&] { return one(Job({P::VoltagePhN}), MedidaOf(code::RMSVoltPhN, 0x0F), P::VoltagePhN); },
       ".000\t1.000\t2.000\t10.000\t11.000\t12.000\t20.000\t21.000\t22.000\t30.000\t31.000\t32.000\t"},
      {"RMSVoltPhN with status: 16 cells",
       [&] { return one(Job({P::VoltagePhN}, kAll), MedidaOf(code::RMSVoltPhN, 0x0F), P::VoltagePhN); },
       ".000\t1.000\t2.000\tOK\t10.000\t11.000\t12.000\tOK\t20.000\t21.000\t22.000\tOK\t30.000\t31.000\t32.000\tOK\t"},
      {"a channel the record lacks gives empty cells, not its neighbour's values",
       [&] { return one(Job({P::VoltagePhN}, kAll), MedidaOf(code::RMSVoltPhN, 0x05), P::VoltagePhN); },
       ".000\t1.000\t2.000\tOK\t\t\t\t\t10.000\t11.000\t12.000\tOK\t\t\t\t\t"},
      {"WFundClassic with pm 1",
       [&] {
         // One power flag is on and the mask has one channel, so a written segment is three cells.
         // An empty text can then only mean that the configuration kept the kind out.
         ExportSnapshot s = config(Job({P::WFund}), '5', 0, 1);
         s.powerChannelFlags = {true, false, false, false};
         return one(s, MedidaOf(code::WFundClassic, 1), P::WFund);
       },
       ".000\t1.000\t2.000\t"},
      {"WFundClassic with Tipo '5', Topol 3, pm 0",
       [&] {
         ExportSnapshot s = config(Job({P::WFund}), '5', 3, 0);
         s.powerChannelFlags = {true, false, false, false};
         return one(s, MedidaOf(code::WFundClassic, 1), P::WFund);
       },
       ".000\t1.000\t2.000\t"},
      {"WFundClassic not with pm 0 on another wiring",
       [&] { return one(config(Job({P::WFund}), '5', 0, 0), MedidaOf(code::WFundClassic, 0x0F), P::WFund); }, ""},
      {"two Frecuencia10s in a row with Min ticked keep the second",
       [&] {
         // The two records have no value in common, so the text tells which one was kept: 4, 5, 6
         // can only be the second's.
         RowRun run(Job({P::Frequency10s}));
         run.Give(SingleOf(code::Frecuencia10s, 1, 2, 3)).Give(SingleOf(code::Frecuencia10s, 4, 5, 6));
         return run.Segment(P::Frequency10s);
       },
       "4.000\t5.000\t6.000\t"},
      {"two Frecuencia10s without Min keep both",
       [&] {
         // Only Avg is ticked, so each record adds one cell: 2 from the first and 5 from the
         // second.
         RowRun run(Job({P::Frequency10s}, {false, true, false, false, false}));
         run.Give(SingleOf(code::Frecuencia10s, 1, 2, 3)).Give(SingleOf(code::Frecuencia10s, 4, 5, 6));
         return run.Segment(P::Frequency10s);
       },
       "2.000\t5.000\t"},
      {"PInst 0.5 keeps its leading zero, one cell a channel",
       [&] {
         // This record has one value per channel and no min, avg and max, which is why a single
         // cell comes out although all three series are ticked. Compare the harmonic cells further
         // down, where one half is written ".500".
         OwnedRecord r = NewRecord(code::PInst);
         auto& p = static_cast<Pst&>(*r);
         p.mask = 1;
         p.values.resize(1);
         p.values[0] = 0.5f;
         return one(withFlags(Job({P::PInst}), Panel::Flicker, {0}), std::move(r), P::PInst);
       },
       "0.500\t"},
      {"crest factor NaN reads 0L",
       [&] {
         // Only Avg is ticked, so the one cell shown is the one that was set to NaN.
         OwnedRecord r = MedidaOf(code::MedidaCrestFactor, 1);
         static_cast<Medida&>(*r).avgValues[0] = kNaN;
         return one(withFlags(Job({P::CrestFactorV}, {false, true, false, false, false}), Panel::VoltsAmps, {0}),
                    std::move(r), P::CrestFactorV);
       },
       "0L\t"},
      {"Tipo '3' DC current from channel 4 at its slot",
       [&] {
         // Mask 0x11 has bits 0 and 4, so the record has two slots and channel 4 sits in slot 1.
         // Its cells are 10, 11 and 12; reading slot 4, or slot 0, would be wrong.
         ExportSnapshot s = config(withFlags(Job({P::DCA}), Panel::VoltsAmps, {0, 4}), '3', 0, 0);
         return one(s, MedidaOf(code::MedidaDC, 0x11), P::DCA);
       },
       "10.000\t11.000\t12.000\t"},
      {"DC voltage missing from the record gives empty cells",
       [&] {
         // Mask 0x10 holds the current alone. The flagged voltage channel still takes its three
         // cells, left empty, so that the columns after it don't shift.
         return one(withFlags(Job({P::DCV}), Panel::VoltsAmps, {0, 4}), MedidaOf(code::MedidaDC, 0x10), P::DCV);
       },
       "\t\t\t"},
      {"Vin: Min, status, Avg, status, Max, status",
       [&] { return one(Job({P::Vin}, kAll), MedidaOf(code::Vin, 1, 0x02), P::Vin); },
       ".000\t(U)\t1.000\t(U)\t2.000\t(U)\t"},
      {"EForward with Min and Max only: status cells alone",
       [&] {
         // Avg is the one series not ticked, and no value appears at all. Each of the two flagged
         // channels still gives its status cell.
         return one(withFlags(Job({P::WhForward}, {true, false, true, true, false}), Panel::Energy, {0, 1}),
                    MedidaOf(code::EForward, 0x03), P::WhForward);
       },
       "OK\tOK\t"},
      {"status bits 1 and 3",
       [&] {
         // 0x0A has bits 1 and 3 set, which read as U and OL within one pair of brackets, parted
         // by a space.
         return one(withFlags(Job({P::VoltagePhN}, {false, true, false, true, false}), Panel::VoltsAmps, {0}),
                    MedidaOf(code::RMSVoltPhN, 1, 0x0A), P::VoltagePhN);
       },
       "1.000\t(U OL)\t"},
      {"Tipo other than '5': a lone tab",
       [&] {
         // The same record and flags as the case above, with only the instrument type changed. The
         // words go, but the tab stays and keeps the column.
         return one(config(withFlags(Job({P::VoltagePhN}, {false, true, false, true, false}), Panel::VoltsAmps, {0}),
                           '4', 0, 0),
                    MedidaOf(code::RMSVoltPhN, 1, 0x0A), P::VoltagePhN);
       },
       "1.000\t\t"},
      {"RMSCurrent in application mode 17: currents from slot 0, a slot below 0 empty",
       [&] {
         // The mask names channels 0 to 4 while the arrays are cut to one entry, so the current of
         // channel 4 has to come from slot 0. Channel 5 has no bit in 0x1F, and its three cells
         // stay empty.
         ExportSnapshot s =
             config(withFlags(Job({P::Current}), Panel::VoltsAmps, {4, 5}), '5', 0, 0, ks::kAppPowerInverterEfficiency);
         OwnedRecord r = MedidaOf(code::RMSCurrent, 0x1F);
         static_cast<Medida&>(*r).SetArrayCounts(1);
         return one(s, std::move(r), P::Current);
       },
       ".000\t1.000\t2.000\t\t\t\t"},
      {"MedidaPhi on a three-wire wiring leaves the neutral out, currents still written",
       [&] {
         // Mask 0x19 has bits 0, 3 and 4, in slots 0, 1 and 2 with averages 1, 11 and 21. Flag 3
         // is on, yet 11 appears nowhere. The current still reads slot 2, so leaving the neutral
         // out must not renumber the slots after it.
         ExportSnapshot s = config(withFlags(Job({P::VoltagePhi, P::CurrentPhi}, {false, true, false, false, false}),
                                             Panel::VoltsAmps, {0, 3, 4}),
                                   '5', 1, 0);
         RowRun run(s);
         run.Give(MedidaOf(code::MedidaPhi, 0x19));
         return run.Segment(P::VoltagePhi) + "|" + run.Segment(P::CurrentPhi);
       },
       "1.000\t|21.000\t"},
      {"CosenoPhi: empty cells for a header channel the record lacks",
       [&] {
         // The records in the container have channels 0 and 1, the one given to the row only
         // channel 1. Its single slot gives 1.000, which must land in the second cell behind an
         // empty one.
         ExportSnapshot s = withFlags(Job({P::CosPhi}, {false, true, false, false, false}), Panel::Power, {0, 1});
         auto items = test::MemoryContainer();
         items->Append(MedidaOf(code::CosenoPhi, 0x03));
         items->Append(MedidaOf(code::CosenoPhi, 0x03));
         // The snapshot takes a plain pointer and doesn't own the container, so items has to
         // outlive the run.
         s.records = items.get();
         RowRun run(s);
         run.Give(MedidaOf(code::CosenoPhi, 0x02));
         return run.Segment(P::CosPhi);
       },
       "\t1.000\t"},
      {"Aout: the Avg of each flagged output current from its phase's slot",
       [&] {
         // Flags 4 and 6 are the currents of the first and third phase, read from slots 0 and 2:
         // averages 1 and 21. Min and Max are ticked too but give no cells for this kind.
         return one(withFlags(Job({P::Aout}, kAll), Panel::VoltsAmps, {4, 6}), MedidaOf(code::Aout, 0x07), P::Aout);
       },
       "1.000\tOK\t21.000\tOK\t"},
      {"motor record: no status word, its status cell says so",
       [&] { return one(Job({P::MotorPowerW}, kAll), SingleOf(code::MotorPowerW, 1, 2, 3, 0x0A), P::MotorPowerW); },
       "1.000\t2.000\t3.000\t-\t"},
      {"NemaHVF: at most three channels",
       [&] {
         // The mask and the flags both name four channels, so the fourth average, 31, would show
         // if the limit of three were lost.
         return one(
             withFlags(Job({P::NemaHVF}, {false, true, false, false, false}), Panel::MotorAnalyzer, {0, 1, 2, 3}),
             MedidaOf(code::NemaHVF, 0x0F), P::NemaHVF);
       },
       "1.000\t11.000\t21.000\t"},
      {"HarmDistortion and its IEEE kind do not both fill one column",
       [&] {
         // Both records hold the same average, so the case tells how many cells were written and
         // not which kind wrote them. If both wrote, the text would be 1.000 twice.
         ExportSnapshot s = Job({P::HarmDistortion}, {false, true, false, false, false});
         s.powerChannelFlags = {true, false, false, false};
         RowRun run(s);
         run.Give(MedidaOf(code::HarmDistortion, 1)).Give(MedidaOf(code::HarmDist_IEEE, 1));
         return run.Segment(P::HarmDistortion);
       },
       "1.000\t"},
      {"THD V holds the THD records alone, V THDGF and A THDGF their own kind's",
       [&] {
         // Mask 0x11 puts the voltage in slot 0 and the current in slot 1, hence 1.000 and 11.000.
         // The THD average is set to 2.14 to tell it from the voltage of the other kinds, which is
         // 1. The THD_GR record is given while its box is not ticked, so the last segment stays
         // empty.
         ExportSnapshot s = withFlags(Job({P::THDV, P::VThdGF, P::AThdGF}, {false, true, false, false, false}),
                                      Panel::NuevosArmonicos, {0, 4});
         RowRun run(s);
         OwnedRecord thd = MedidaOf(code::THD, 1);
         static_cast<Medida&>(*thd).avgValues[0] = 2.14f;
         run.Give(MedidaOf(code::THD_GF, 0x11)).Give(thd).Give(MedidaOf(code::THD_GR, 0x11));
         return run.Segment(P::THDV) + "|" + run.Segment(P::VThdGF) + "|" + run.Segment(P::AThdGF) + "|" +
                run.Segment(P::VThdGR);
       },
       "2.140\t|1.000\t|11.000\t|"},
  };
  // The case's name goes into the message, since the loop gives every case the same source line.
  for (const Case& c : cases) EXPECT_EQ(c.run(), c.cells) << c.name;
}

TEST(RecordCells, HarmonicTables) {
  // Both boxes are fed by the same VHarm record: one takes the real parts of min, avg and max, the
  // other the angle of the average.
  ExportSnapshot s = Job({P::VoltsHarmVessor, P::VoltsHarmPhaseAngle}, kAll);
  // Only channel 0 of the voltages is flagged, so each order has the cells of one channel even
  // though the record fills four tables.
  s.panels[static_cast<size_t>(Panel::NuevosArmonicos)] = {true, false, false, false, true, false, false, false};
  {
    // The average NaN: Min, an empty cell, Max, the status cell.
    RowRun run(s);
    OwnedRecord r = HarmonicOf(code::VHarm);
    // Only the real part becomes NaN. The angle stored beside it stays 5.25, so the phase angle
    // cell below is still written.
    static_cast<VHarm&>(*r).harmonics[0][5].avg.real = kNaN;
    run.Give(r);
    EXPECT_EQ(run.row.Harmonic(P::VoltsHarmVessor, 5), "5.000\t\t6.000\tOK\t");
    EXPECT_EQ(run.row.Harmonic(P::VoltsHarmPhaseAngle, 5), "5.250\tOK\t");
    // A second VHarm of the row adds nothing.
    run.Give(HarmonicOf(code::VHarm));
    EXPECT_EQ(run.row.Harmonic(P::VoltsHarmVessor, 5), "5.000\t\t6.000\tOK\t");
    EXPECT_EQ(run.row.Harmonic(P::VoltsHarmVessor, 0), ".000\t.500\t1.000\tOK\t");
  }
  // Application mode 1: voltage angles from order 2, current and power angles from 3, up to 25.
  struct Orders {
    uint8_t code;
    Param angles;
    Panel panel;
    int first;
  };
  const Orders orders[] = {{code::VHarm, P::VoltsHarmPhaseAngle, Panel::NuevosArmonicos, 2},
                           {code::AHarm, P::AmpsHarmPhaseAngle, Panel::NuevosArmonicos, 3},
                           {code::WHarm, P::PowerHarmPhaseAngle, Panel::PowerHarm, 3}};
  for (const Orders& o : orders) {
    // With Avg alone ticked and no status, a non-empty text for an order means that an angle was
    // written for it.
    ExportSnapshot m = Job({o.angles}, {false, true, false, false, false});
    m.appMode = 1;
    RowRun run(m);
    // The record has a value for every order from 0 to 50, so the bounds found below come from the
    // writer and not from gaps in the data.
    run.Give(HarmonicOf(o.code));
    int lowest = -1, highest = -1;
    // Goes one order past the last table entry, so a cell written at 51 would be noticed. If
    // nothing is written at all, lowest stays -1 and the check fails.
    for (int n = 0; n < 52; ++n)
      if (!run.row.Harmonic(o.angles, n).empty()) {
        if (lowest < 0) lowest = n;
        highest = n;
      }
    EXPECT_EQ(lowest, o.first) << int(o.code);
    EXPECT_EQ(highest, 25) << int(o.code);
  }
}

// ---- every data row has the header's columns ------------------------------

class DenseMeasurement : public ::testing::TestWithParam<std::tuple<int32_t, int32_t>> {
 protected:
  // Runs ahead of each test of the suite, before any of them makes a record.
  void SetUp() override { test::RequireDbLibrary(); }
};

// A record of a code with a partial mask and a few values that are no numbers.
OwnedRecord DenseRecord(uint8_t code, std::mt19937& rng) {
  // A code for which no record can be made gives null, which is passed on; FillDense skips it.
  OwnedRecord r = NewRecord(code);
  if (!r) return r;
  r->type = code;  // some default constructors keep their family's code
  // The byte starts at 1, so a Medida mask has at least one channel. Values are drawn in a fixed
  // order from the caller's generator, so the same seed gives the same records; a draw added
  // anywhere changes all that follow it.
  std::uniform_int_distribution<int> byte(1, 255), pick(0, 9);
  // About one value in ten is NaN. The others are multiples of 1.5 from 0 to 13.5, which a float
  // holds exactly.
  auto value = [&]() -> float { return pick(rng) == 0 ? kNaN : static_cast<float>(pick(rng)) * 1.5f; };
  // The family decides which class the record is cast to, so a code listed under the wrong family
  // would be written through the wrong type. Families without a case keep the values they were
  // made with.
  switch (KindOf(code).family) {
    case Family::Medida: {
      auto& m = static_cast<Medida&>(*r);
      m.mask = static_cast<uint8_t>(byte(rng));
      const int n = MaskBitCount(m.mask);
      m.SetArrayCounts(static_cast<uint32_t>(n));
      for (int s = 0; s < n; ++s) {
        m.minValues[static_cast<size_t>(s)] = value();
        m.avgValues[static_cast<size_t>(s)] = value();
        m.maxValues[static_cast<size_t>(s)] = value();
        // Status words run from 0 to 9, so status cells both with and without set bits turn up.
        m.statusWords[static_cast<size_t>(s)] = static_cast<uint32_t>(pick(rng));
      }
      break;
    }
    case Family::UnbalanceVn: {
      auto& u = static_cast<UnbalanceVn&>(*r);
      u.minValue = value(), u.avgValue = value(), u.maxValue = value();
      u.statusFlags = static_cast<uint32_t>(pick(rng));
      break;
    }
    case Family::Pst: {
      auto& p = static_cast<Pst&>(*r);
      // Keeps four channels at most. The mask can become 0 here, for example from 16, and the
      // record then has no values at all.
      p.mask = static_cast<uint8_t>(byte(rng) & 0x0F);
      const int n = MaskBitCount(p.mask);
      p.values.resize(static_cast<uint32_t>(n));
      p.statusFlags.resize(static_cast<uint32_t>(n));
      for (int s = 0; s < n; ++s) p.values[static_cast<size_t>(s)] = value();
      break;
    }
    case Family::Espectro: {
      auto& e = static_cast<Espectro&>(*r);
      for (auto& s : e.spectra)
        for (float& v : s) v = value();
      break;
    }
    case Family::VHarm: {
      auto& h = static_cast<VHarm&>(*r);
      for (auto& table : h.harmonics) {
        table.resize(pick(rng) < 2 ? 0 : 51);
        for (int n = 0; n < 51; ++n)
          table[static_cast<size_t>(n)] = {{value(), value()}, {value(), value()}, {value(), value()}};
      }
      break;
    }
    default: break;
  }
  return r;
}

// Every code once a time stamp (with a missing record now and then), the
// same records for the same wiring and mode.
// The lines of a file, each without its CR LF (the last line is ended too).
std::vector<std::string> Lines(const std::string& bytes) {
  // Splits at each CR LF and leaves at just behind the last one. "a\r\nb\r\n" gives two lines and
  // at 6, the size; "a\r\nb" gives one line and at 3 of 4, which fails the check. EXPECT is used
  // because ASSERT can't return from a function that has a result.
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = bytes.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(bytes.substr(at, end - at));
  EXPECT_EQ(at, bytes.size()) << "a last line without its line end";
  return lines;
}

void FillDense(ks::vector& items, int32_t topol, int32_t appMode) {
  // The seed depends only on the two arguments, so two containers filled with the same pair hold
  // equal records. The comparison of memory and database mode rests on this. The four pairs of the
  // suite give the seeds 15, 115, 1 and 101.
  std::mt19937 rng(static_cast<uint32_t>(topol * 100 + appMode));
  std::uniform_int_distribution<int> pick(0, 9);
  // Records are appended stamp by stamp, so those of one time stamp lie together. The export makes
  // one row of each stamp, six in all.
  for (int t = 0; t < 6; ++t) {
    for (int c = 0; c < kTypeCodeCount; ++c) {
      // This variable doesn't hide the namespace of the same name: before "::" only namespaces and
      // types are looked up, so code::Waveform still means the constant.
      const auto code = static_cast<uint8_t>(c);
      const Family f = KindOf(code).family;
      // The tables' records (waveforms, inrush) choose the other output;
      // the event records with waveforms are large and give no cells.
      if (code == code::Waveform || f == Family::InrushCurrent || f == Family::EventoVessor) continue;
      // A missing record now and then (never in the first time stamp, which
      // names the harmonic orders).
      if (t > 0 && pick(rng) == 0) continue;
      OwnedRecord r = DenseRecord(code, rng);
      if (!r) continue;
      r->timeStamp = At(10, t);
      items.Append(std::move(r));
    }
  }
}

// Every box ticked, partial flag sets.
ExportSnapshot DenseJob(const ks::vector* items, int32_t topol, int32_t appMode) {
  // The snapshot refers to the container without owning it, so items must live until the export is
  // over.
  ExportSnapshot s = test::Snapshot(items);
  s.topol = topol;
  s.appMode = appMode;
  s.options = kAll;
  // Goes through the parameter numbers directly and not through the dialog's list, so boxes the
  // dialog would not offer are ticked as well.
  for (int p = 0; p < kParamCount; ++p) s.selection.Set(static_cast<Param>(p));
  // Switches off one channel inside each of two panels, so a writer that ignores the flags, or
  // counts channels differently from the header, gives a wrong number of cells.
  s.panels[static_cast<size_t>(Panel::Power)][1] = false;
  s.panels[static_cast<size_t>(Panel::VoltsAmps)][5] = false;
  return s;
}

TEST_P(DenseMeasurement, EveryDataRowHasTheHeadersCells) {
  const auto topol = std::get<0>(GetParam());
  const auto appMode = std::get<1>(GetParam());
  auto items = test::MemoryContainer();
  FillDense(*items, topol, appMode);
  ExportSnapshot s = DenseJob(items.get(), topol, appMode);
  const std::string header = BuildHeaderLine(s).text;
  // Tabs stand between the titles, so there is one field more than there are tabs.
  const auto fields = std::count(header.begin(), header.end(), '\t') + 1;
  // Guards against a header that is short because the boxes or records were not taken up; the
  // comparisons below would then prove little.
  ASSERT_GT(fields, 1000);

  {
    // Segment by segment, the cells of the first time stamp (every kind
    // present) are exactly the header's.
    const HeaderLine h = BuildHeaderLine(s);
    RowBuilder row(s);
    for (int32_t i = 0; i < items->ItemCount(); ++i) {
      OwnedRecord r = items->CopyItemAt(i);
      // The stamps are in order, so the first record of another stamp ends the first row.
      if (r->timeStamp != At(10, 0)) break;
      if (ProgramWriters().cells[r->type]) ProgramWriters().cells[r->type](*r, row);
    }
    for (int g = 0; g < kSegmentCount; ++g) {
      const std::string& t = row.Segment(g);
      const auto n = std::count(t.begin(), t.end(), '\t');
      // A segment with no cells is let through, since a parameter without a record in this row
      // writes nothing. One that was written must have exactly the planned number.
      if (n > 0 && n != h.plan.single[static_cast<size_t>(g)])
        ADD_FAILURE() << "segment " << (g < kParamCount ? ParamName(static_cast<Param>(g)) : "medida") << " " << n
                      << " against " << h.plan.single[static_cast<size_t>(g)];
    }
    for (int a = 0; a < kParamCount; ++a) {
      // A negative index means that the parameter has no harmonic columns.
      if (HarmonicArrayOf(static_cast<Param>(a)) < 0) continue;
      for (int n = 0; n < 52; ++n) {
        const std::string& t = row.Harmonic(static_cast<Param>(a), n);
        const auto c = std::count(t.begin(), t.end(), '\t');
        const int plan =
            h.plan.harmonic[static_cast<size_t>(HarmonicArrayOf(static_cast<Param>(a)))][static_cast<size_t>(n)];
        // Only orders with a planned count, 0 or more, that were written in this row are compared.
        if (plan >= 0 && c > 0 && c != plan)
          ADD_FAILURE() << ParamName(static_cast<Param>(a)) << "[" << n << "] " << c << " against " << plan;
      }
    }
  }
  const std::string path = test::TempFolder("dense") + "/out.txt";
  s.path = path;
  TextExportJob job(s, ProgramWriters());
  JobControl control;
  ASSERT_EQ(job.Run(control), kJobWritten);
  const std::vector<std::string> lines = Lines(test::ReadFile(path));
  // The header and one row for each of the six time stamps. The records left out at random must
  // not cost a whole row.
  ASSERT_EQ(lines.size(), 1u + 6u);
  // As many fields as titles, in every line.
  for (size_t r = 0; r < lines.size(); ++r)
    EXPECT_EQ(std::count(lines[r].begin(), lines[r].end(), '\t'), fields - 1) << "line " << r + 1;
}

// A reader tells whose status a column is by its title: with every kind
// present and every box and the status ticked, each status column is titled
// by the words of the value column before it, the parameter's among them,
// never by a channel alone.
TEST_P(DenseMeasurement, EveryStatusTitleNamesItsParameter) {
  auto items = test::MemoryContainer();
  FillDense(*items, std::get<0>(GetParam()), std::get<1>(GetParam()));
  const ExportSnapshot s = DenseJob(items.get(), std::get<0>(GetParam()), std::get<1>(GetParam()));
  std::string header = BuildHeaderLine(s).text;
  // The line end is checked and then cut off. Left in place, it would cling to the last title, and
  // a status title there would not be recognised by its suffix.
  ASSERT_EQ(header.substr(header.size() - 2), "\r\n");
  header.resize(header.size() - 2);
  const std::string suffix = " " + s.texts.Text(texts::Label::CadenaStatus);
  std::istringstream titles(header);
  std::string value;  // the last value column's title
  int statuses = 0;
  for (std::string t; std::getline(titles, t, '\t');) {
    // The title must be longer than the suffix. Otherwise words could be empty, and the comparison
    // below would pass for any value column.
    const bool status = t.size() > suffix.size() && t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0;
    if (!status) {
      value = t;
      continue;
    }
    ++statuses;
    const std::string words = t.substr(0, t.size() - suffix.size());
    // Tests whether the status title without its suffix is the beginning of the last value title.
    // The value is kept after a status, so two status columns in a row are measured against the
    // same value column.
    EXPECT_EQ(value.compare(0, words.size(), words), 0) << "\"" << t << "\" after \"" << value << "\"";
  }
  // Keeps the test from passing when the suffix matches no title or hardly any.
  EXPECT_GT(statuses, 500);
}

// The export reads database-mode records in place (no copy) while another
// thread reads the same container, as the view paints during an export: the
// text is the memory-mode text, byte for byte.
TEST_P(DenseMeasurement, RecordsReadInPlaceFromTheDatabaseGiveTheMemoryModeText) {
  const auto topol = std::get<0>(GetParam());
  const auto appMode = std::get<1>(GetParam());
  auto memory = test::MemoryContainer();
  FillDense(*memory, topol, appMode);
  ks::vector database;
  // The device type is set before the container is filled; the check after filling makes sure it
  // really is in database mode, as otherwise two memory-mode exports would be compared.
  database.SetOwnerDeviceType('5');
  FillDense(database, topol, appMode);
  ASSERT_TRUE(database.IsDatabaseMode());
  ASSERT_EQ(database.ItemCount(), memory->ItemCount());
  auto exported = [&](const ks::vector& items, const char* name) {
    ExportSnapshot s = DenseJob(&items, topol, appMode);
    s.path = test::TempFolder(name) + "/out.txt";
    TextExportJob job(s, ProgramWriters());
    JobControl control;
    EXPECT_EQ(job.Run(control), kJobWritten);
    return test::ReadFile(s.path);
  };
  const std::string expected = exported(*memory, "dense_memory");
  // Rules out that two empty files are found equal.
  EXPECT_GT(expected.size(), 1000u);
  std::atomic<bool> over{false};
  std::thread reader([&] {
    // Steps by 7 and wraps round at the end, so the reader jumps about the container instead of
    // following the export. The copies are thrown away; only the reading matters.
    for (int32_t i = 0; !over; i = (i + 7) % database.ItemCount()) (void)database.CopyItemAt(i);
  });
  // A few runs, so the reader is well under way during most of them.
  int differing = 0;
  // Adds 1 for each run whose text differs. Nothing between the start of the thread and the join
  // may leave the test early, because destroying a thread that was not joined ends the program.
  for (int run = 0; run < 5; ++run) differing += exported(database, "dense_database") != expected;
  // The flag has to be set before the join, or the reader would loop for good and the join never
  // return. The join in turn must come before database, which the thread reads by reference, is
  // destroyed.
  over = true;
  reader.join();
  EXPECT_EQ(differing, 0) << "database-mode exports that differ from the memory-mode one";
}

// The rows formatted in blocks on several threads, each block apart, give
// the text of one thread that goes through them in order. Blocks of one
// record end at every row, so the run is parted as often as it can be.
TEST_P(DenseMeasurement, RowsFormattedOnSeveralThreadsGiveTheOneThreadText) {
  const auto topol = std::get<0>(GetParam());
  const auto appMode = std::get<1>(GetParam());
  auto items = test::MemoryContainer();
  FillDense(*items, topol, appMode);
  struct Case {
    const char* name;
    ExportOptions options;
    bool flickerOnly;
  };
  const Case cases[] = {
      {"every box", kAll, false},
      {"only events", {true, true, true, true, true}, false},
      {"only flicker boxes", kAll, true},
  };
  for (const Case& c : cases) {
    ExportSnapshot s = DenseJob(items.get(), topol, appMode);
    // Replaces the options that DenseJob has set; the path is set later, by each export.
    s.options = c.options;
    if (c.flickerOnly) {
      // DenseJob has ticked every box, so the selection is emptied before the two flicker boxes
      // are set.
      s.selection.Clear();
      s.selection.Set(P::Pst);
      s.selection.Set(P::Plt);
    }
    auto exported = [&](int threads, int32_t blockRecords, const char* folder) {
      s.path = test::TempFolder(folder) + "/out.txt";
      TextExportJob job(s, ProgramWriters());
      // The thread count and the block size are given before Run, which does the formatting.
      job.SetFormatting(threads, blockRecords);
      JobControl control;
      EXPECT_EQ(job.Run(control), kJobWritten) << c.name;
      return test::ReadFile(s.path);
    };
    // One thread with the largest possible block size serves as the reference text.
    const std::string oneThread = exported(1, std::numeric_limits<int32_t>::max(), "one_thread");
    // Makes sure the reference has at least one line, so that the comparison isn't between two
    // empty texts.
    EXPECT_NE(oneThread.find("\r\n"), std::string::npos) << c.name;
    EXPECT_EQ(exported(3, 1, "three_threads"), oneThread) << c.name;
  }
}

// Under a German C runtime the cells that went through the picture
// formatting took snprintf's digits ("0.##0" of one half gave ",500"). A
// German user's export has the neutral export's number cells with ',' for
// '.', and the same cells otherwise; only the time cells differ.
TEST_P(DenseMeasurement, GermanExportsCellsTookTheCRuntimesDigits) {
  const auto topol = std::get<0>(GetParam());
  const auto appMode = std::get<1>(GetParam());
  auto items = test::MemoryContainer();
  FillDense(*items, topol, appMode);
  auto exported = [&](const charts::LabelLocale& locale, const char* folder) {
    ExportSnapshot s = DenseJob(items.get(), topol, appMode);
    s.locale = locale;
    s.path = test::TempFolder(folder) + "/out.txt";
    TextExportJob job(s, ProgramWriters());
    JobControl control;
    EXPECT_EQ(job.Run(control), kJobWritten);
    return test::ReadFile(s.path);
  };
  // Made before the German locale object exists, with a default LabelLocale.
  const std::string neutral = exported(charts::LabelLocale{}, "dense_neutral");
  std::string german;
  {
    // The German locale object lives only inside this block, so the texts are split and compared
    // after it is gone. The result is therefore declared outside.
    ks::test::GermanLocale scope;
    KS_REQUIRE_GERMAN_LOCALE(scope);
    german = exported(ks::test::GermanLabelLocale(), "dense_german");
  }
  auto cellsOf = [](const std::string& bytes) {
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = Lines(bytes);
    // Starts at 1 to leave out the header. An empty cell at the very end of a line is not returned
    // by getline, but that holds for both texts alike, so the counts still agree.
    for (size_t l = 1; l < lines.size(); ++l) {
      std::istringstream row(lines[l]);
      rows.emplace_back();
      for (std::string cell; std::getline(row, cell, '\t');) rows.back().push_back(cell);
    }
    return rows;
  };
  const auto expected = cellsOf(neutral), got = cellsOf(german);
  ASSERT_EQ(got.size(), expected.size());
  size_t numbers = 0;
  for (size_t r = 0; r < expected.size(); ++r) {
    ASSERT_EQ(got[r].size(), expected[r].size()) << "row " << r;
    for (size_t c = 2; c < expected[r].size(); ++c) {  // after the date and the time
      std::string cell = expected[r][c];
      // A number has at least one digit and nothing but digits, '-' and '.'. So ".500" is one and
      // must read ",500", while "0L" and the lone "-" of a motor's status are not and must be the
      // same in both texts.
      const bool number = cell.find_first_of("0123456789") != std::string::npos &&
                          cell.find_first_not_of("-0123456789.") == std::string::npos;
      if (number) {
        std::replace(cell.begin(), cell.end(), '.', ',');
        ++numbers;
      }
      EXPECT_EQ(got[r][c], cell) << "row " << r << " cell " << c;
    }
  }
  // Shows that the decimal sign was really put to the test in many cells and that the loop did not
  // just compare words.
  EXPECT_GT(numbers, 1000u);
}

// Each pair is the wiring and the application mode, in the order the tests unpack them. Mode 1 is
// there because it narrows the orders of the harmonic angles; wiring 1 is the three-wire one,
// which drops the neutral.
INSTANTIATE_TEST_SUITE_P(WiringsAndModes, DenseMeasurement,
                         ::testing::Values(std::make_tuple(0, 15), std::make_tuple(1, 15), std::make_tuple(0, 1),
                                           std::make_tuple(1, 1)));

}  // namespace
}  // namespace ks::exporting
