// The series operations, asserted on the chart kit's model.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/charts/kit/label_format.h"
#include "app/charts/series_helpers.h"
#include "app/charts/window_copies.h"

namespace ks::charts {
namespace {

constexpr double kMin = 1.0 / 1440.0;
constexpr double kSec = 1.0 / 86400.0;
const TColor kTriple[3] = {0x0000FF, 0x00FF00, 0xFF0000};

TEST(SetTimeAxisFormat, TableRows) {
  struct Case {
    double span;
    bool multiDay;
    double increment;
    const char* format;
  } cases[] = {
      {30 * kMin, false, kMin, "hh:mm"},
      {31 * kMin, false, 5 * kMin, "hh:mm"},
      {59.95 * kMin, false, 5 * kMin, "hh:mm"},
      {6.0 / 24, false, 30 * kMin, "hh:mm"},
      {1.5, false, 6.0 / 24, "d/m h'h'"},
      {3.0, false, 1.0, "d/m"},
      {20 * kSec, true, 5 * kSec, "d/m hh:mm"},
      {20 * kSec, false, 5 * kSec, "hh:mm:ss"},
      {1.5 * kSec, false, kSec / 1000, "ss's'zzz'ms'"},
      {3 * kSec, false, kSec, "hh:mm:ss zzz"},
      {13.0 / 24, false, 2.0 / 24, "h'h'"},
  };
  for (const Case& c : cases) {
    SeriesEnv env;
    env.firstItemTime = 40179.0;
    env.lastItemTime = c.multiDay ? 40181.5 : 40179.5;
    TChart chart;
    SetTimeAxisFormat(env, chart, c.span);
    EXPECT_NEAR(chart.BottomAxis().DesiredIncrement, c.increment, 1e-12) << c.span;
    EXPECT_EQ(chart.BottomAxis().DateTimeFormat, c.format) << c.span;
  }
}

// A time chart without a point showed day zero (29/12-31/12 1899) on its
// axis; it shows the window it was filled for, and its points once it has
// some.
TEST(SetTimeAxisWindow, AnEmptyTimeChartShowsItsWindowNotDayZero) {
  const double start = 46000.25, end = 46000.5;
  SeriesEnv env;
  env.firstItemTime = start;
  env.lastItemTime = end;
  TChart chart;
  auto* line = chart.AddNew<TFastLineSeries>();
  SetTimeAxisWindow(env, chart, start, end);
  EXPECT_DOUBLE_EQ(chart.BottomAxis().Min(), start);
  EXPECT_DOUBLE_EQ(chart.BottomAxis().Max(), end);
  EXPECT_EQ(chart.BottomAxis().DateTimeFormat, "hh:mm");  // the format of a six-hour span
  line->AddXY(start + kMin, 1.0);
  line->AddXY(start + 2 * kMin, 2.0);
  EXPECT_DOUBLE_EQ(chart.BottomAxis().Min(), start + kMin);
  EXPECT_DOUBLE_EQ(chart.BottomAxis().Max(), start + 2 * kMin);
}

TEST(AxisLabelFormats, EachFormatOfTheTable) {
  const double t = EncodeDateTime(2024, 3, 7, 14, 5, 9, 42);
  struct Case {
    const char* format;
    const char* text;
  } cases[] = {
      {"d/m h'h'", "7/3 14h"},         {"d/m", "7/3"},
      {"d/m hh:mm", "7/3 14:05"},      {"hh:mm:ss zzz", "14:05:09 042"},
      {"ss's'zzz'ms'", "09s042ms"},    {"n'm':s's'", "5m:9s"},
      {"h'h'.n'm'.s's'", "14h.5m.9s"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatDateTimePicture(c.format, t), c.text) << c.format;
}

std::unique_ptr<Medida> MedidaAt(uint8_t code, double t, float mn, float mx, float av) {
  auto r = std::make_unique<Medida>();
  r->type = code;
  r->timeStamp = t;
  r->mask = 0x01;
  r->minValues[0] = mn;
  r->maxValues[0] = mx;
  r->avgValues[0] = av;
  return r;
}

TEST(AddMedidaSeries, NanMinimumLeavesGapInMinimumOnly) {
  auto a = MedidaAt(code::RMSVoltPhN, 40179.0, 1, 3, 2);
  auto b = MedidaAt(code::RMSVoltPhN, 40179.1, NAN, 4, 3);
  TChart chart;
  AddMedidaSeries(SeriesEnv{}, chart, kTriple, {a.get(), b.get()}, 0, aLeftAxis, "V");
  ASSERT_EQ(chart.SeriesCount(), 3);
  EXPECT_EQ(chart.Series(0)->Title, "V Min");
  EXPECT_EQ(chart.Series(1)->Title, "V Max");
  EXPECT_EQ(chart.Series(2)->Title, "V Avg");
  EXPECT_EQ(chart.Series(0)->SeriesColor, kTriple[2]);
  EXPECT_TRUE(chart.Series(0)->IsNull(1));
  EXPECT_FALSE(chart.Series(1)->IsNull(1));
  EXPECT_FALSE(chart.Series(2)->IsNull(1));
  auto* line = static_cast<TFastLineSeries*>(chart.Series(0));
  EXPECT_TRUE(line->Stairs && line->InvertedStairs);
  // The family adds the value as it stands.
  TChart other;
  AddRMSVoltPhNSeries(SeriesEnv{}, other, kTriple, {a.get(), b.get()}, 0, aLeftAxis, "ignorar");
  EXPECT_FALSE(other.Series(0)->IsNull(1));
  EXPECT_FALSE(other.Series(0)->ShowInLegend);
}

TEST(AddMedidaSeries, GroupByFirstCode) {
  struct Case {
    uint8_t code;
    bool power, motor;
  } cases[] = {{code::FactorPotencia, true, false}, {code::NemaHVF, false, true}, {code::RMSVoltPhN, false, false}};
  for (const Case& c : cases) {
    SeriesEnv env;
    env.power.max = c.power;
    env.motorAnalyzer.max = c.motor;
    env.voltsAmps.max = !c.power && !c.motor;
    auto r = MedidaAt(c.code, 40179.0, 1, 2, 3);
    TChart chart;
    AddMedidaSeries(env, chart, kTriple, {r.get()}, 0, aLeftAxis, "q");
    EXPECT_TRUE(chart.Series(1)->Active) << int(c.code);
  }
}

// The series drawn straight from the cache's records must be those of the
// window copies drawn by AddMedidaSeries: same series, flags and points, bit
// for bit, for scaled and unscaled kinds, the shared slot of the loss kinds,
// gaps, the window's bounds and records without the channel.
TEST(AddMedidaSeriesInWindow, DrawsWhatTheWindowCopiesDraw) {
  constexpr double kT0 = 40179.0;
  std::vector<std::unique_ptr<Medida>> owned;
  auto record = [&](uint8_t code, double t, uint8_t mask, float base) {
    auto r = std::make_unique<Medida>();
    r->type = code;
    r->timeStamp = t;
    r->mask = mask;
    for (size_t s = 0; s < 8; ++s) {
      r->maxValues[s] = base + 0.7f * static_cast<float>(s) + 0.013f;
      r->avgValues[s] = base + 0.3f * static_cast<float>(s) + 0.011f;
      r->minValues[s] = base + 0.1f * static_cast<float>(s) + 0.017f;
    }
    owned.push_back(std::move(r));
    return owned.back().get();
  };
  auto records = [&](uint8_t code) {
    std::vector<Medida*> out;
    out.push_back(record(code, kT0 - kSec, 0x0F, 9.0f));  // before the window
    out.push_back(record(code, kT0, 0x0F, 1234.567f));
    out.push_back(record(code, kT0 + kMin, 0x0A, 98765.4f));  // L2 and N only
    Medida* gap = record(code, kT0 + 2 * kMin, 0x0F, 7.25f);
    gap->avgValues[0] = gap->avgValues[1] = gap->avgValues[3] = NAN;
    out.push_back(gap);
    out.push_back(record(code, kT0 + 3 * kMin, 0x0D, -3.3f));
    out.push_back(record(code, kT0 + 4 * kMin, 0x0F, 5.5e6f));       // the window's end
    out.push_back(record(code, kT0 + 4 * kMin + kSec, 0x0F, 1.0f));  // after it
    return out;
  };
  struct Case {
    uint8_t code;
    int channel;
    int exponent;
    const char* name;
  } cases[] = {
      {code::ActLoadUnbalance, 0, 0, "Act Unbal"},
      {code::ActLoadUnbalance, 1, 3, "Act Unbal"},
      {code::ReactLoadUnbalance, 3, 6, "React Unbal"},
      {code::ActLoadUnbalancePhase, 2, 6, "Angle"},
      {code::TotalLoadUnbalance, 2, -3, "Total Unbal"},
      {code::LossActive, 3, 0, "Loss"},
      {code::LossActive, 1, 3, "Loss"},
      {code::RMSVoltPhN, 3, 0, kIgnoreName},
      {code::ActLoadUnbalance, 8, 0, "beyond the channels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.code) << " channel " << c.channel << " exponent " << c.exponent);
    SeriesEnv env;
    env.power = {false, true, false, false};
    env.energyLosses = {true, false, true, false};
    env.voltsAmps = {true, true, false, false};
    int exps[8] = {};
    for (int& e : exps) e = c.exponent;
    const std::vector<Medida*> source = records(c.code);
    const double end = kT0 + 4 * kMin;

    TChart copied;
    WindowCopies copies = CopyMedidaInWindow(source, c.code, c.channel, exps, 0, '5', kT0, end);
    if (!copies.empty()) AddMedidaSeries(env, copied, kTriple, copies.records, c.channel, aRightAxis, c.name);
    TChart direct;
    const bool drawn =
        AddMedidaSeriesInWindow(env, direct, kTriple, source, c.code, c.channel, exps, kT0, end, aRightAxis, c.name);

    EXPECT_EQ(drawn, !copies.empty());
    ASSERT_EQ(direct.SeriesCount(), copied.SeriesCount());
    for (int i = 0; i < copied.SeriesCount(); ++i) {
      const auto* want = static_cast<const TFastLineSeries*>(copied.Series(i));
      const auto* got = dynamic_cast<const TFastLineSeries*>(direct.Series(i));
      ASSERT_NE(got, nullptr);
      EXPECT_EQ(got->Title, want->Title);
      EXPECT_EQ(got->SeriesColor, want->SeriesColor);
      EXPECT_EQ(got->Active, want->Active);
      EXPECT_EQ(got->ShowInLegend, want->ShowInLegend);
      EXPECT_EQ(got->VertAxis, want->VertAxis);
      EXPECT_EQ(got->XDateTime, want->XDateTime);
      EXPECT_EQ(got->Stairs, want->Stairs);
      EXPECT_EQ(got->InvertedStairs, want->InvertedStairs);
      EXPECT_EQ(got->XValues(), want->XValues());
      EXPECT_EQ(got->YValues(), want->YValues());
      EXPECT_EQ(got->NullIndices(), want->NullIndices());
      EXPECT_EQ(got->XSorted(), want->XSorted());
      EXPECT_EQ(got->MaxYValue(), want->MaxYValue());
      EXPECT_EQ(got->MinYValue(), want->MinYValue());
    }
  }
  // Nothing in the window: no series.
  TChart empty;
  const int none[8] = {};
  EXPECT_FALSE(AddMedidaSeriesInWindow(SeriesEnv{}, empty, kTriple, records(code::ActLoadUnbalance),
                                       code::ActLoadUnbalance, 0, none, kT0 + 10.0, kT0 + 11.0, aLeftAxis, "x"));
  EXPECT_EQ(empty.SeriesCount(), 0);
}

std::unique_ptr<Interrupcion> InterruptionAt(double t, double duration) {
  auto r = std::make_unique<Interrupcion>();
  r->timeStamp = t;
  r->duration = duration;
  return r;
}

TEST(AddInterruptionMarks, LabelsAndAxisModes) {
  struct Case {
    double duration;
    double lo, hi;
    int mode;
    double y;
    const char* label;
    double barBottom, barTop;
  } cases[] = {
      {90 * kSec, 0, 250, 0, 238, "00:01:30.000", 0, 250},
      {90 * kSec, 0, 10, 0, 10, "00:01:30.000", 0, 10},
      {2.5, 0, 250, 0, 250, "60:00:00.000", 0, 250},
      {90 * kSec, 0, 250, 3, 25, "00:01:30.000", 500, 0},
  };
  for (const Case& c : cases) {
    SeriesEnv env;
    env.storeTime = 40179.0;
    auto r = InterruptionAt(40179.5, c.duration);
    TChart chart;
    chart.LeftAxis().SetMinMax(c.lo, c.hi);
    AddInterruptionMarks(env, chart, {r.get()}, c.mode);
    ASSERT_EQ(chart.SeriesCount(), 2);
    auto* bar = static_cast<TChartShape*>(chart.Series(0));
    EXPECT_EQ(bar->Title, "Interr");
    EXPECT_EQ(bar->Y0, c.barBottom);
    EXPECT_EQ(bar->Y1, c.barTop);
    const ChartSeries* labels = chart.Series(1);
    EXPECT_EQ(labels->Title, "LabelDuracion");
    ASSERT_EQ(labels->Count(), 1);
    EXPECT_DOUBLE_EQ(labels->YValue(0), c.y) << c.label;
    EXPECT_EQ(labels->Label(0), c.label);
  }
}

// The interruption bars' labels read "1m:34s", a clock's minutes and seconds
// beside the Spreadsheet's "1m.34s.0ms.", and a 90 ms interruption of a
// downloaded store "0m:0s". A label takes the event lines' form, its
// milliseconds included.
TEST(AddInterruptionMarks, RegressionLabelsReadAsAClockAndOneUnderASecondAsNoTimeAtAll) {
  const double ms = kSec / 1000.0;
  const std::pair<double, const char*> cases[] = {
      {90 * ms, "00:00:00.090"},
      {94 * kSec, "00:01:34.000"},
      {(3600 + 5 * 60 + 3) * kSec + 250 * ms, "01:05:03.250"},
      {(86400 + 2 * 3600) * kSec, "26:00:00.000"},
  };
  for (const auto& [duration, label] : cases) {
    SeriesEnv env;
    env.storeTime = 40179.0;
    auto r = InterruptionAt(40179.5, duration);
    TChart chart;
    chart.LeftAxis().SetMinMax(0, 250);
    AddInterruptionMarks(env, chart, {r.get()}, 0);
    ASSERT_EQ(chart.Series(1)->Count(), 1);
    EXPECT_EQ(chart.Series(1)->Label(0), label);
  }
}

TEST(EventMarks, EventsBeforeStoreTimeGetNoMark) {
  SeriesEnv env;
  env.storeTime = 40180.0;
  auto r = InterruptionAt(40179.5, 90 * kSec);
  TChart chart;
  AddInterruptionMarks(env, chart, {r.get()}, 3);
  EXPECT_EQ(chart.Series(0)->Title, "Interr");  // the bar stays
  EXPECT_EQ(chart.Series(1)->Count(), 0);

  Dip dip;
  dip.timeStamp = 40179.5;
  AddDipSwellMarks(env, chart, kTriple, {&dip}, true);
  EXPECT_EQ(chart.Series(2)->Count(), 0);
}

TEST(AddTransientMarks, OnlyEmptySeriesSitsHigh) {
  TChart chart;
  chart.AddNew<TFastLineSeries>();
  Transitorio t;
  t.timeStamp = 40179.5;
  t.number = 7;
  AddTransientMarks(SeriesEnv{}, chart, {&t});
  const ChartSeries* trans = chart.Series(1);
  EXPECT_EQ(trans->Title, "Trans");
  ASSERT_EQ(trans->Count(), 1);
  EXPECT_EQ(trans->YValue(0), 1e13);
  EXPECT_EQ(trans->Label(0), "7");
}

TEST(AddDipSwellMarks, HiddenMarksStillAddPoints) {
  Dip dip;
  dip.timeStamp = 40179.5;
  dip.level = 180;
  Swell swell;
  swell.timeStamp = 40179.6;
  swell.level = 260;
  TChart chart;
  AddDipSwellMarks(SeriesEnv{}, chart, kTriple, {&dip, &swell}, false);
  auto* d = static_cast<TPointSeries*>(chart.Series(0));
  auto* s = static_cast<TPointSeries*>(chart.Series(1));
  EXPECT_EQ(d->Title, "Dip");
  EXPECT_EQ(s->Title, "Swell");
  EXPECT_EQ(d->Count(), 1);
  EXPECT_EQ(s->Count(), 1);
  EXPECT_FALSE(d->Pointer.Visible);
  EXPECT_FALSE(d->Marks.Visible);
}

TEST(AddPstSeries, ChannelBeyondValueCountAddsNoPoint) {
  Pst p(2);  // one phase
  p.timeStamp = 40179.5;
  p.values[0] = 0.5f;
  TChart chart;
  AddPstSeries(SeriesEnv{}, chart, clRed, {&p}, 0, aLeftAxis, "Pst L1");
  AddPstSeries(SeriesEnv{}, chart, clRed, {&p}, 2, aLeftAxis, "Pst L3");
  EXPECT_EQ(chart.Series(0)->Count(), 1);
  EXPECT_EQ(chart.Series(1)->Count(), 0);
}

}  // namespace
}  // namespace ks::charts
