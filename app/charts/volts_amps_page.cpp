#include "app/charts/volts_amps_page.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <future>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/charts/auto_scale.h"
#include "app/charts/kit/axis_title.h"
#include "app/charts/panel_tables.h"
#include "app/charts/phase_colours.h"
#include "app/charts/volts_amps_rows.h"
#include "app/charts/window_copies.h"
#include "app/model/qorv_auxiliares.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::charts {
namespace {

using texts::Label;
using texts::Memo;

constexpr TColor kDipGreen = 0x008000;
constexpr TColor kSwellRed = 0x0000FF;
constexpr TColor kCrossRed = 0x0000FF;
constexpr TColor kDiagCrossBlack = 0x000000;

// First entries of the page's colour triples in the panel's colour table.
enum Colours : uint8_t { kVoltage = 0, kCurrent = 3, kCrestFactor = 6, kVoltTol = 9, kVoltMod = 12 };

// Which charts a quantity row draws on.
enum class Side : uint8_t { Any, Voltage, Current };
// The main window's channel boxes a row needs one of ticked.
enum class Boxes : uint8_t { None, Phase, Line, PhaseOrLine, Currents, Canal1, Canal1to3, Canal5, Canal5to7 };
// How a row's series are drawn: the generic RMS records turn a NaN into a
// gap and take the switches of their code's page, the others neither.
enum class Series : uint8_t { RMSVoltPhN, Medida, RMSCurrent, MedidaPhi, Overdeviation, VoltTol };
// How a row's series name is made.
enum class Name : uint8_t { Text, VrmsPhaseOrGround, NormalPeriodCaption, BlanksThenText };
// What a checked box of the right-axis quantities writes into that axis' title.
enum class RightTitle : uint8_t { None, CrestFactor, VoltTol, VoltMod };

constexpr int kNoCount = -1;

// One row of the quantity table, in drawing order (also the order of the
// series in the chart and the legend). A row draws when its control is
// checked, its count (when it has one) is above zero, one of its boxes is
// ticked and the chart's channel is in its range; rows of one group after the
// first draw only when the conditions of the group's earlier rows fail.
struct Quantity {
  const char* control;
  Side side;
  uint8_t code;
  int count;
  Boxes boxes;
  int8_t firstChannel, lastChannel;
  int8_t shift;  // the series take channel - shift
  Series series;
  VerticalAxisChoice axis;
  Name name;
  Label text;
  uint8_t colours;
  uint8_t group;  // 0: none
  RightTitle right;
};

constexpr Quantity kQuantities[] = {
    {"RBNormalPeriod", Side::Any, code::RMSVoltPhN, CountRMSVoltPhN, Boxes::Phase, 0, 7, 0, Series::RMSVoltPhN,
     aLeftAxis, Name::VrmsPhaseOrGround, Label::CadenaVrmsPhN, kVoltage, 1, RightTitle::None},
    {"RBNormalPeriod", Side::Any, code::RMSVoltPhPh, CountRMSVoltPhPh, Boxes::Line, 0, 7, 0, Series::RMSVoltPhN,
     aLeftAxis, Name::Text, Label::CadenaVrmsPhPh, kVoltage, 1, RightTitle::None},
    {"RBNormalPeriod", Side::Voltage, code::Medida, CountMedidaV, Boxes::PhaseOrLine, 0, 3, 0, Series::Medida,
     aLeftAxis, Name::NormalPeriodCaption, Label::CadenaVrmsPhN, kVoltage, 1, RightTitle::None},
    {"RBNormalPeriod", Side::Any, code::RMSCurrent, CountRMSCurrent, Boxes::Currents, 0, 7, 0, Series::RMSCurrent,
     aLeftAxis, Name::BlanksThenText, Label::CadenaARms, kCurrent, 2, RightTitle::None},
    // The generic RMS records keep the voltage colours on a current chart.
    {"RBNormalPeriod", Side::Current, code::Medida, CountMedidaA, Boxes::Currents, 4, 7, 0, Series::Medida, aLeftAxis,
     Name::NormalPeriodCaption, Label::CadenaVrmsPhN, kVoltage, 2, RightTitle::None},
    {"RBHalfCycle", Side::Voltage, code::MedidaHalfCycle, CountMedidaHalfCycleV, Boxes::None, 0, 7, 0, Series::Medida,
     aLeftAxis, Name::Text, Label::CadenaHalfCycleVoltage, kVoltage, 0, RightTitle::None},
    {"RBHalfCycle", Side::Current, code::MedidaHalfCycle, CountMedidaHalfCycleA, Boxes::None, 0, 7, 0, Series::Medida,
     aLeftAxis, Name::Text, Label::CadenaHalfCycleCurrent, kCurrent, 0, RightTitle::None},
    {"RB_Vdc_Adc", Side::Voltage, code::VoltsDC, CountVoltsDC, Boxes::None, 0, 7, 0, Series::Medida, aLeftAxis,
     Name::Text, Label::CadenaVDC, kVoltage, 0, RightTitle::None},
    // The direct-current records keep the current channels in the voltage slots.
    {"RB_Vdc_Adc", Side::Current, code::AmpsDC, CountAmpsDC, Boxes::None, 0, 7, 4, Series::Medida, aLeftAxis,
     Name::Text, Label::CadenaADC, kCurrent, 0, RightTitle::None},
    {"RBDC", Side::Voltage, code::MedidaDC, CountMedidaDCV, Boxes::None, 0, 7, 0, Series::Medida, aLeftAxis, Name::Text,
     Label::CadenaDC, kVoltage, 0, RightTitle::None},
    {"RBDC", Side::Current, code::MedidaDC, CountMedidaDCA, Boxes::None, 0, 7, 0, Series::Medida, aLeftAxis, Name::Text,
     Label::CadenaDC, kCurrent, 0, RightTitle::None},
    {"RBFundamental", Side::Voltage, code::MedidaFund, CountMedidaFundV, Boxes::None, 0, 7, 0, Series::Medida,
     aLeftAxis, Name::Text, Label::CadenaFundamental, kVoltage, 0, RightTitle::None},
    {"RBFundamental", Side::Current, code::MedidaFund, CountMedidaFundA, Boxes::None, 0, 7, 0, Series::Medida,
     aLeftAxis, Name::Text, Label::CadenaFundamental, kCurrent, 0, RightTitle::None},
    {"RBPeak", Side::Voltage, code::MedidaPeak, CountMedidaPeakV, Boxes::None, 0, 7, 0, Series::Medida, aLeftAxis,
     Name::Text, Label::CadenaPeakVoltage, kVoltage, 0, RightTitle::None},
    {"RBPeak", Side::Current, code::MedidaPeak, CountMedidaPeakA, Boxes::None, 0, 7, 0, Series::Medida, aLeftAxis,
     Name::Text, Label::CadenaPeakCurrent, kCurrent, 0, RightTitle::None},
    {"RBPhi", Side::Voltage, code::MedidaPhi, CountMedidaPhiV, Boxes::None, 0, 7, 0, Series::MedidaPhi, aLeftAxis,
     Name::Text, Label::CadenaVPhi, kVoltage, 0, RightTitle::None},
    {"RBPhi", Side::Current, code::MedidaPhi, CountMedidaPhiA, Boxes::None, 0, 7, 0, Series::MedidaPhi, aLeftAxis,
     Name::Text, Label::CadenaAPhi, kCurrent, 0, RightTitle::None},
    {"RBOverdeviation", Side::Any, code::Overdeviation, CountOverdeviation, Boxes::None, 0, 7, 0, Series::Overdeviation,
     aLeftAxis, Name::Text, Label::CadenaOverdeviation, kVoltage, 0, RightTitle::None},
    {"RBUnderdeviation", Side::Any, code::Underdeviation, CountUnderdeviation, Boxes::None, 0, 7, 0,
     Series::Overdeviation, aLeftAxis, Name::Text, Label::CadenaUnderdeviation, kVoltage, 0, RightTitle::None},
    {"CBCrestFactor", Side::Any, code::MedidaCrestFactor, kNoCount, Boxes::None, 0, 7, 0, Series::Medida, aRightAxis,
     Name::Text, Label::CadenaCrestFactor, kCrestFactor, 0, RightTitle::CrestFactor},
    {"CBVoltTol", Side::Any, code::VoltTol, kNoCount, Boxes::None, 0, 7, 0, Series::VoltTol, aRightAxis, Name::Text,
     Label::CadenaVTol, kVoltTol, 0, RightTitle::VoltTol},
    {"CBVoltMod", Side::Any, code::VoltMod, kNoCount, Boxes::None, 0, 7, 0, Series::VoltTol, aRightAxis, Name::Text,
     Label::CadenaVMod, kVoltMod, 0, RightTitle::VoltMod},
    {"CBVin", Side::Any, code::Vin, kNoCount, Boxes::Canal1, 0, 0, 0, Series::RMSVoltPhN, aLeftAxis, Name::Text,
     Label::CadenaVIn, kVoltage, 0, RightTitle::None},
    {"CBVout", Side::Any, code::Vout, kNoCount, Boxes::Canal1to3, 0, 2, 0, Series::RMSVoltPhN, aLeftAxis, Name::Text,
     Label::CadenaVOut, kVoltage, 0, RightTitle::None},
    {"CBAin", Side::Any, code::Ain, kNoCount, Boxes::Canal5, 4, 4, 0, Series::RMSCurrent, aLeftAxis, Name::Text,
     Label::CadenaAIn, kCurrent, 0, RightTitle::None},
    {"CBAout", Side::Any, code::Aout, kNoCount, Boxes::Canal5to7, 4, 6, 4, Series::RMSCurrent, aLeftAxis, Name::Text,
     Label::CadenaAOut, kCurrent, 0, RightTitle::None},
};

// The page's controls with the counters of their records: a control whose
// counters are all zero is retired; the default selection ticks the first
// control of this order that has records. Controls without counters are
// never retired.
struct ControlRecords {
  const char* control;
  std::initializer_list<CountRow> counts;
};
const ControlRecords kControls[] = {
    {"RBNormalPeriod", {CountMedidaV, CountMedidaA, CountRMSVoltPhN, CountRMSVoltPhPh, CountRMSCurrent}},
    {"RBHalfCycle", {CountMedidaHalfCycleV, CountMedidaHalfCycleA}},
    {"RBPeak", {CountMedidaPeakV, CountMedidaPeakA}},
    {"RB_Vdc_Adc", {CountVoltsDC, CountAmpsDC}},
    {"RBDC", {CountMedidaDCV, CountMedidaDCA}},
    {"RBFundamental", {CountMedidaFundV, CountMedidaFundA}},
    {"RBPhi", {CountMedidaPhiV, CountMedidaPhiA}},
    {"RBOverdeviation", {CountOverdeviation}},
    {"RBUnderdeviation", {CountUnderdeviation}},
    {"CBCrestFactor", {CountMedidaCrestFactorV, CountMedidaCrestFactorA}},
    {"CBVoltTol", {CountVoltTol}},
    {"CBVoltMod", {CountVoltMod}},
};
// The controls the default selection looks at; with none of them ticked it
// ticks one. The last entry of kControls it ticks is `RBUnderdeviation`.
constexpr const char* kSelectionControls[] = {
    "RBNormalPeriod",  "RBHalfCycle",      "RBPeak", "RB_Vdc_Adc", "RBDC",   "RBFundamental", "RBPhi",
    "RBOverdeviation", "RBUnderdeviation", "CBVin",  "CBAin",      "CBVout", "CBAout"};
constexpr size_t kDefaultRadioCount = 9;
constexpr const char* kInOutControls[] = {"CBVin", "CBAin", "CBVout", "CBAout"};

constexpr const char* kPhaseBoxes[] = {"Canal1", "Canal2", "Canal3", "Canal4"};
constexpr const char* kLineBoxes[] = {"Canal12", "Canal23", "Canal31"};
constexpr const char* kCurrentBoxes[] = {"Canal5", "Canal6", "Canal7", "Canal8"};

// The counters whose records the page draws, per side.
constexpr CountRow kVoltageData[] = {CountMedidaV,
                                     CountMedidaHalfCycleV,
                                     CountMedidaPeakV,
                                     CountMedidaCrestFactorV,
                                     CountMedidaDCV,
                                     CountMedidaFundV,
                                     CountRMSVoltPhN,
                                     CountRMSVoltPhPh,
                                     CountMedidaPhiV,
                                     CountOverdeviation,
                                     CountUnderdeviation,
                                     CountVoltTol,
                                     CountVoltMod,
                                     CountVin,
                                     CountVout};
constexpr CountRow kCurrentData[] = {CountMedidaA,     CountMedidaHalfCycleA,
                                     CountMedidaPeakA, CountMedidaCrestFactorA,
                                     CountMedidaDCA,   CountMedidaFundA,
                                     CountRMSCurrent,  CountMedidaPhiA,
                                     CountAin,         CountAout};

template <size_t N>
bool AnyTicked(const VoltsAmpsHost& host, const char* const (&boxes)[N], size_t first = 0, size_t last = N - 1) {
  if (!host.mainBoxChecked) return false;
  for (size_t i = first; i <= last && i < N; ++i)
    if (host.mainBoxChecked(boxes[i])) return true;
  return false;
}

bool BoxesHold(const VoltsAmpsHost& host, Boxes boxes) {
  switch (boxes) {
    case Boxes::None: return true;
    case Boxes::Phase: return AnyTicked(host, kPhaseBoxes);
    case Boxes::Line: return AnyTicked(host, kLineBoxes);
    case Boxes::PhaseOrLine: return AnyTicked(host, kPhaseBoxes) || AnyTicked(host, kLineBoxes);
    case Boxes::Currents: return AnyTicked(host, kCurrentBoxes);
    case Boxes::Canal1: return AnyTicked(host, kPhaseBoxes, 0, 0);
    case Boxes::Canal1to3: return AnyTicked(host, kPhaseBoxes, 0, 2);
    case Boxes::Canal5: return AnyTicked(host, kCurrentBoxes, 0, 0);
    case Boxes::Canal5to7: return AnyTicked(host, kCurrentBoxes, 0, 2);
  }
  return false;
}

bool AnyPresent(const RecordCountTable& counts, std::initializer_list<CountRow> rows) {
  for (CountRow r : rows)
    if (counts.Present(r)) return true;
  return false;
}

template <size_t N>
bool AnyPresent(const RecordCountTable& counts, const CountRow (&rows)[N]) {
  for (CountRow r : rows)
    if (counts.Present(r)) return true;
  return false;
}

bool RowHolds(const FillerView& view, const VoltsAmpsHost& host, const Quantity& q, int channel) {
  const bool current = channel >= 4;
  if ((q.side == Side::Voltage && current) || (q.side == Side::Current && !current)) return false;
  if (channel < q.firstChannel || channel > q.lastChannel) return false;
  if (q.count != kNoCount && !view.Counters().Present(static_cast<CountRow>(q.count))) return false;
  return BoxesHold(host, q.boxes);
}

bool GapsAtNaN(Series series) { return series == Series::Medida; }

// The values of a row's series, read from the cache's records of the row's
// code: the fill adds its points through AddPoints, and so do the series'
// full points after it (a resize, a print), so both give the same points;
// the value at an X (the cursor read-out) comes from the same values. The
// points are the records of the window and channel, each value as the
// window copy of its record would hold it (WindowCopyValues), a NaN a gap in
// the series that turn NaNs into gaps. The cache's records are read at each
// call, and nothing once the cache is gone.
// Which of the records a row takes: those whose time lies in [start, end]
// and that hold the channel.
class Pick {
 public:
  Pick(const MedidaRecords& records, int channel, double start, double end)
      : records_(records), channel_(channel), start_(start), end_(end) {}
  // None at all: the channel is no channel, or the heads hold it nowhere.
  bool TakesNone() const {
    return channel_ < 0 || channel_ > 7 || (records_.Heads() && !MaskBit(channel_, records_.Heads()->channels));
  }
  bool Takes(size_t i) const {
    const double t = records_.Time(i);
    return start_ <= t && t <= end_ && MaskBit(channel_, records_.Mask(i));
  }

 private:
  MedidaRecords records_;
  int channel_;
  double start_, end_;
};

class RowValuesInCache {
 public:
  RowValuesInCache(CacheManager& cache, uint8_t code, int channel, const int (&exponents)[8], double start, double end,
                   bool nanGaps)
      : cache_(&cache),
        alive_(cache.Lifetime()),
        code_(code),
        channel_(channel),
        start_(start),
        end_(end),
        nanGaps_(nanGaps),
        value_(code, channel, exponents) {}
  // The records the row draws: how many, and the time stamps of the first
  // and the last; false when there is none (or the cache is gone).
  bool Span(size_t& count, double& first, double& last) const {
    count = 0;
    if (alive_.expired()) return false;
    const MedidaRecords records = cache_->MedidaRecordsOf(code_);
    const Pick pick(records, channel_, start_, end_);
    if (pick.TakesNone()) return false;
    size_t firstAt = 0, lastAt = 0;
    for (size_t i = 0; i < records.size(); ++i) {
      if (!pick.Takes(i)) continue;
      if (count++ == 0) firstAt = i;
      lastAt = i;
    }
    if (count == 0) return false;
    first = records.Time(firstAt);
    last = records.Time(lastAt);
    return true;
  }
  double operator()(double x, CopyValue which) const {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    if (alive_.expired()) return kNaN;
    const MedidaRecords records = cache_->MedidaRecordsOf(code_);
    const MedidaHeads* heads = records.Heads();
    auto holds = [&](size_t i) {
      return records.Time(i) == x && start_ <= x && x <= end_ && MaskBit(channel_, records.Mask(i));
    };
    if (!heads) {
      sorted_ = false;
    } else if (checked_ != records.size()) {
      sorted_ = std::is_sorted(heads->times.begin(), heads->times.end());
      checked_ = records.size();
    }
    size_t i = 0;
    if (sorted_)
      i = static_cast<size_t>(std::lower_bound(heads->times.begin(), heads->times.end(), x) - heads->times.begin());
    while (i < records.size() && !holds(i)) ++i;
    if (i == records.size()) return kNaN;
    const float v = value_(records, i, which);
    return nanGaps_ && std::isnan(v) ? 0.0 : static_cast<double>(v);
  }
  // Adds the row's points to the series given (the minimum's, the maximum's
  // and the average's; a null one takes none); false once the cache is gone.
  bool AddPoints(ChartSeries* min, ChartSeries* max, ChartSeries* avg) const {
    if (alive_.expired()) return false;
    AddPointsTogether({{this, min, max, avg}});
    return true;
  }
  // The points of rows of one cache and code (SameRecords), added in one
  // walk of the records, each record read once for all of them; each series
  // takes the points it takes when its row is walked alone.
  struct Into {
    const RowValuesInCache* values;
    ChartSeries *min, *max, *avg;
  };
  static void AddPointsTogether(const std::vector<Into>& rows);
  bool AddPoints(ChartSeries& into, CopyValue which) const {
    return AddPoints(which == CopyValue::Min ? &into : nullptr, which == CopyValue::Max ? &into : nullptr,
                     which == CopyValue::Avg ? &into : nullptr);
  }

 private:
 public:
  // Whether both read the same records (one cache, one code).
  bool SameRecords(const RowValuesInCache& other) const { return cache_ == other.cache_ && code_ == other.code_; }

 private:
  CacheManager* cache_;
  std::weak_ptr<const bool> alive_;
  uint8_t code_;
  int channel_;
  double start_, end_;
  bool nanGaps_;
  WindowCopyValues value_;
  // Whether the time stamps of the records, so many of them, are in order.
  mutable size_t checked_ = ~size_t{0};
  mutable bool sorted_ = false;
};

// Where a row's points are added later: the row's values (kept alive here)
// and its three series.
struct RowsLater {
  std::vector<std::unique_ptr<RowValuesInCache>> values;
  std::vector<RowValuesInCache::Into> rows;
};

void RowValuesInCache::AddPointsTogether(const std::vector<Into>& rows) {
  if (rows.empty()) return;
  const RowValuesInCache& one = *rows.front().values;
  if (one.alive_.expired()) return;
  const MedidaRecords records = one.cache_->MedidaRecordsOf(one.code_);
  // Each series' points folded per pixel column as the walk goes.
  struct Row {
    const RowValuesInCache* values;
    Pick pick;
    std::optional<PointFold> min, max, avg;
  };
  std::vector<Row> walk;
  walk.reserve(rows.size());
  auto fold = [](ChartSeries* s, bool gaps) {
    return s ? std::optional<PointFold>(std::in_place, *s, gaps) : std::nullopt;
  };
  for (const Into& r : rows) {
    const Pick pick(records, r.values->channel_, r.values->start_, r.values->end_);
    const bool gaps = r.values->nanGaps_;
    if (!pick.TakesNone()) walk.push_back({r.values, pick, fold(r.min, gaps), fold(r.max, gaps), fold(r.avg, gaps)});
  }
  if (walk.empty()) return;
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < records.size(); ++i) {
    if (i + kAhead < records.size()) {
      const char* ahead = static_cast<const char*>(records.Record(i + kAhead));
      for (size_t line = 0; ahead && line < records.RecordBytes(); line += 64) __builtin_prefetch(ahead + line);
    }
    for (Row& row : walk) {
      if (!row.pick.Takes(i)) continue;
      const double t = records.Time(i);
      const WindowCopyValues& value = row.values->value_;
      if (row.min) row.min->Add(t, value(records, i, CopyValue::Min));
      if (row.max) row.max->Add(t, value(records, i, CopyValue::Max));
      if (row.avg) row.avg->Add(t, value(records, i, CopyValue::Avg));
    }
  }
  for (Row& row : walk)
    for (std::optional<PointFold>* f : {&row.min, &row.max, &row.avg})
      if (*f) (*f)->Flush();
}

// The rows of each cache and code in one walk of their records, the walks
// of different codes side by side on threads of their own.
void AddRowsLater(const RowsLater& later) {
  std::vector<std::vector<RowValuesInCache::Into>> byCode;
  for (const RowValuesInCache::Into& r : later.rows) {
    auto same = std::find_if(byCode.begin(), byCode.end(), [&](const std::vector<RowValuesInCache::Into>& g) {
      return g.front().values->SameRecords(*r.values);
    });
    if (same == byCode.end())
      byCode.push_back({r});
    else
      same->push_back(r);
  }
  std::vector<std::future<void>> others;
  for (size_t k = 1; k < byCode.size(); ++k)
    others.push_back(std::async(std::launch::async, [&byCode, k] { RowValuesInCache::AddPointsTogether(byCode[k]); }));
  if (!byCode.empty()) RowValuesInCache::AddPointsTogether(byCode.front());
  for (std::future<void>& f : others) f.get();
}

// Draws a row: its three stair series (minimum, maximum, average), their
// points added by the row's values, count of them; with later given, the
// points are added there when the page's rows are all drawn.
void DrawRow(Series series, const SeriesEnv& env, TChart& chart, const TColor* colours, uint8_t code,
             const RowValuesInCache& values, size_t count, VerticalAxisChoice axis, const std::string& name,
             RowsLater* later) {
  const SeriesSwitches& sw = series == Series::Medida ? SwitchesOfCode(env, code) : env.voltsAmps;
  const StairTriple t = AddStairTriple(env, chart, colours, axis, name, sw);
  for (TFastLineSeries* s : {t.min, t.max, t.avg}) s->Reserve(count);
  if (!later) {
    values.AddPoints(t.min, t.max, t.avg);
    return;
  }
  later->values.push_back(std::make_unique<RowValuesInCache>(values));
  later->rows.push_back({later->values.back().get(), t.min, t.max, t.avg});
}

// The row's three series (minimum, maximum, average, added in that order
// from `first` on) read their values back from the cache where they or the
// read-out's reference series were thinned, and their full points where they
// are drawn in other columns than they were thinned for.
void ReadRowBackFromCache(TChart& chart, int first, const RowValuesInCache& values) {
  constexpr CopyValue kOrder[3] = {CopyValue::Min, CopyValue::Max, CopyValue::Avg};
  for (int k = 0; k < 3 && first + k < chart.SeriesCount(); ++k) {
    ChartSeries* s = chart.Series(first + k);
    const CopyValue which = kOrder[k];
    s->ValueAtX = [values, which](double x) { return values(x, which); };
    s->FullPoints = [values, which](ChartSeries& into) { return values.AddPoints(into, which); };
  }
}

// Where the chart's lines will be drawn, as well as it is known before they
// are filled: the plot's columns of the chart's last layout, over the span of
// the records drawn so far. The chart's layout after the fill decides; the
// series thinned for other columns are thinned anew then.
class PlannedColumns {
 public:
  explicit PlannedColumns(const TChart& chart)
      : axis_(chart.BottomAxis().GetMapping()),
        plot_(chart.ChartRect()),
        automatic_(chart.BottomAxis().Automatic),
        minimum_(chart.BottomAxis().Minimum),
        maximum_(chart.BottomAxis().Maximum) {}
  // The columns for a row of records from first to last; nullptr when they
  // map to none.
  const ColumnMapping* Take(double first, double last) {
    lo_ = std::min(lo_, first);
    hi_ = std::max(hi_, last);
    if (axis_.log) return nullptr;
    TChartAxis::Mapping m = axis_;
    m.vmin = automatic_ ? lo_ : minimum_;
    m.vmax = automatic_ ? hi_ : maximum_;
    return ColumnsOf(m, plot_, columns_) ? &columns_ : nullptr;
  }

 private:
  TChartAxis::Mapping axis_;
  PixelRect plot_;
  bool automatic_;
  double minimum_, maximum_;
  double lo_ = std::numeric_limits<double>::infinity();
  double hi_ = -std::numeric_limits<double>::infinity();
  ColumnMapping columns_;
};

std::string SeriesName(const VoltsAmpsHost& host, const Quantity& q, int channel) {
  switch (q.name) {
    case Name::Text: return texts::Tx(q.text);
    case Name::VrmsPhaseOrGround: return texts::Tx(channel == 3 ? Label::CadenaVrmsNGnd : Label::CadenaVrmsPhN);
    case Name::NormalPeriodCaption: {
      std::string caption = host.panelView ? host.panelView->ControlCaption("RBNormalPeriod") : std::string();
      return caption.empty() ? std::string("200ms Period") : caption;
    }
    case Name::BlanksThenText: return "       " + texts::Tx(q.text);
  }
  return {};
}

// Every default selection box unticked: tick the first control with records.
void DefaultSelection(FillerView& view, const VoltsAmpsHost& host) {
  for (const char* name : kSelectionControls)
    if (view.PageBoxChecked(name)) return;
  const RecordCountTable& counts = view.Counters();
  if (host.setRedrawAllowed) host.setRedrawAllowed(false);
  bool ticked = false;
  for (size_t i = 0; i < kDefaultRadioCount && !ticked; ++i)
    for (const ControlRecords& c : kControls)
      if (std::string_view(c.control) == kSelectionControls[i] && AnyPresent(counts, c.counts)) {
        view.SetPageBoxChecked(c.control, true);
        ticked = true;
        break;
      }
  if (!ticked && counts.Present(CountVin))
    for (const char* name : kInOutControls) view.SetPageBoxChecked(name, true);
  if (host.setRedrawAllowed) host.setRedrawAllowed(true);
}

void RetireControlsWithoutRecords(FillerView& view, const VoltsAmpsHost& host) {
  for (const ControlRecords& c : kControls) {
    if (AnyPresent(view.Counters(), c.counts)) continue;
    view.SetPageBoxChecked(c.control, false);
    if (host.retireBox) host.retireBox(c.control);
  }
}

constexpr size_t kRows = std::size(kQuantities);

// The rows that draw on the chart of the channel with the page's boxes as
// they are; the codes they draw are added to codes.
std::array<bool, kRows> RowsDrawn(FillerView& view, const VoltsAmpsHost& host, int channel,
                                  std::vector<uint8_t>& codes) {
  std::array<bool, kRows> draws{};
  bool groupDone[3] = {false, false, false};
  for (size_t i = 0; i < kRows; ++i) {
    const Quantity& q = kQuantities[i];
    if (!view.PageBoxChecked(q.control) || (q.group != 0 && groupDone[q.group])) continue;
    draws[i] = RowHolds(view, host, q, channel);
    if (q.group != 0 && draws[i]) groupDone[q.group] = true;
    if (draws[i]) codes.push_back(q.code);
  }
  return draws;
}

// The neutral has no deviation: its chart keeps what it has.
bool NeutralUnderDeviation(FillerView& view, int channel) {
  return channel == 3 && (view.PageBoxChecked("RBOverdeviation") || view.PageBoxChecked("RBUnderdeviation"));
}

// The codes of the event marks every chart of the page carries.
constexpr uint8_t kEventMarkCodes[] = {code::Interrupcion, code::SinMedidas, code::Dip,
                                       code::Swell,        code::VRT,        code::Transitorio};

void EventMarks(FillerView& view, const VoltsAmpsHost& host, TChart& chart, int channel, const ExponentRow& exps) {
  CacheManager* cache = view.CurrentCache();
  if (!cache) return;
  const auto phase = static_cast<uint8_t>(channel);

  std::vector<Interrupcion*> interruptions = cache->GetInterrupcion(code::Interrupcion);
  for (Interrupcion* r : cache->GetInterrupcion(code::SinMedidas)) interruptions.push_back(r);
  const bool rightQuantities =
      view.PageBoxChecked("CBCrestFactor") || view.PageBoxChecked("CBVoltTol") || view.PageBoxChecked("CBVoltMod");
  AddInterruptionMarks(host.series, chart, SelectInterrupcionByPhase(std::move(interruptions), phase),
                       rightQuantities ? 0 : 2);

  std::vector<Dip*> dips = cache->GetDip(code::Dip);
  for (Dip* r : cache->GetDip(code::Swell)) dips.push_back(r);
  std::vector<Owned<Dip>> scaled = SelectDipByPhase(std::move(dips), phase, exps);
  if (!scaled.empty()) {
    std::vector<Dip*> marks;
    marks.reserve(scaled.size());
    for (const Owned<Dip>& d : scaled) marks.push_back(d.get());
    const TColor pair[2] = {kDipGreen, kSwellRed};
    AddDipSwellMarks(host.series, chart, pair, marks, true);
  }

  std::vector<VRT*> rvc = SelectVRTByPhase(cache->GetVRT(code::VRT), phase);
  if (!rvc.empty()) {
    const TColor pair[2] = {kCrossRed, kDiagCrossBlack};
    AddRvcMarks(host.series, chart, pair, rvc);
  }

  std::vector<Transitorio*> transients = SelectTransitorioByChannel(cache->GetTransitorio(code::Transitorio), channel);
  if (!transients.empty()) AddTransientMarks(host.series, chart, transients);
}

}  // namespace

std::string VoltsAmpsChannelName(const VoltsAmpsHost& host, char nomFa, int channel) {
  const bool eu = nomFa == 'E';
  if (channel >= 4)
    return texts::TxLine(eu ? Memo::CorrientesEU : Memo::CorrientesUS, static_cast<size_t>(channel - 4));
  if (AnyTicked(host, kPhaseBoxes))
    return texts::TxLine(eu ? Memo::FasesEU : Memo::FasesUS, static_cast<size_t>(channel));
  if (AnyTicked(host, kLineBoxes))
    return texts::TxLine(eu ? Memo::FasesEU_Delta : Memo::FasesUS_Delta, static_cast<size_t>(channel));
  return {};
}

namespace {

// What the fill of a chart does after its rows are drawn.
struct ChartRest {
  TChart* chart;
  int channel;
  ExponentRow exponents;
  double start, end;
};

// The fill of a chart up to its rows (steps 1 to 6), their points added at
// once or, with later given, there; nothing when the chart keeps what it has.
std::optional<ChartRest> FillRows(FillerView& view, const VoltsAmpsHost& host, TChart* chart, int channel, double start,
                                  double end, bool showLegend, RowsLater* later) {
  if (!chart || channel < 0 || channel >= kPanelCharts) return std::nullopt;
  GraficosPanel* panel = view.PanelOfPage(kPageVoltsAmps);
  const Configuration& config = view.MeasurementConfig();
  // 1. Guards: the neutral has no deviation; in the inverter mode a hidden
  // chart keeps what it has.
  if (NeutralUnderDeviation(view, channel)) return std::nullopt;
  if (config.appMode == kAppPowerInverterEfficiency && panel && !panel->shown[channel]) return std::nullopt;

  // 2. Default selection.
  DefaultSelection(view, host);

  // 3. Chart set-up.
  PlannedColumns planned(*chart);
  chart->FreeAllSeries();
  SetUpFillerLegend(*chart, showLegend, host.legendMenuChecked);
  TChartAxis& left = chart->LeftAxis();
  left.Visible = true;
  left.AxisPen.Visible = true;
  left.Automatic = false;
  left.Title.Caption = " ";
  left.Labels = true;
  left.LabelStyle = talValue;
  TChartAxis& right = chart->RightAxis();
  right.Visible = true;
  right.AxisPen.Visible = true;
  right.Automatic = false;
  right.Title.Caption = " ";
  right.Labels = false;

  // 4. Exponent row, and the one exponent the left title shows and every
  // scaled quantity of the chart is divided by. The direct currents keep their
  // channels in the voltage slots: their entry is the one of channel - 4.
  const bool current = channel >= 4;
  auto checked = [&view](std::string_view name) { return view.PageBoxChecked(name); };
  const int row = VoltsAmpsExponentRow(checked, current);
  const int entryChannel = current && view.PageBoxChecked("RB_Vdc_Adc") ? channel - 4 : channel;
  const int exponent = panel ? panel->unitExponent[row][entryChannel] : 0;
  int exponents[8];
  ExponentRow exponentRow{};
  for (int i = 0; i < 8; ++i) exponents[i] = exponentRow[static_cast<size_t>(i)] = exponent;

  // 5. Left-axis title.
  const std::string channelName = VoltsAmpsChannelName(host, config.NomFa, channel);
  if (current || !channelName.empty())
    left.Title.Caption = AxisTitle(channelName, VoltsAmpsUnit(checked, current, exponent));
  // The right axis names each of its quantities, those with a unit by the
  // axis-title rule.
  std::vector<std::string> rightParts;

  // 6. Quantities.
  RetireControlsWithoutRecords(view, host);
  CacheManager* cache = view.CurrentCache();
  // The rows that draw on this chart; the cache takes all their codes in one
  // walk of the store.
  std::vector<uint8_t> codes;
  const std::array<bool, kRows> draws = RowsDrawn(view, host, channel, codes);
  if (cache) cache->LoadTypesSlim(codes);
  // Series of more points than a page can show are thinned as they are
  // filled, for the columns they are drawn in.
  SeriesEnv env = host.series;
  for (size_t i = 0; i < kRows; ++i) {
    const Quantity& q = kQuantities[i];
    if (!view.PageBoxChecked(q.control)) continue;
    if (draws[i] && cache) {
      const RowValuesInCache values(*cache, q.code, channel - q.shift, exponents, start, end, GapsAtNaN(q.series));
      size_t count = 0;
      double firstTime = 0.0, lastTime = 0.0;
      if (values.Span(count, firstTime, lastTime) && panel) {
        const int first = chart->SeriesCount();
        env.thinColumns = planned.Take(firstTime, lastTime);
        // Voltages and currents are drawn in the colour of the chart's phase;
        // the quantities of the right axis keep their own colours.
        const TColor phase = PhaseColour(PhaseOfChannel(channel));
        const TColor phaseTriple[3] = {phase, phase, phase};
        const bool byPhase = q.colours == kVoltage || q.colours == kCurrent;
        DrawRow(q.series, env, *chart, byPhase ? phaseTriple : &panel->colours[q.colours], q.code, values, count,
                q.axis, SeriesName(host, q, channel), later);
        ReadRowBackFromCache(*chart, first, values);
      }
    }
    switch (q.right) {
      case RightTitle::None: continue;
      case RightTitle::CrestFactor:
        // A factor, no unit: named before the dash ("L1N Crest Factor (-)").
        rightParts.push_back(AxisTitle(channelName + " " + texts::Tx(Label::CadenaCrestFactor), "-"));
        break;
      case RightTitle::VoltTol:
        if (!current) rightParts.push_back(texts::Tx(Label::CadenaVTol));
        break;
      case RightTitle::VoltMod:
        if (!current) rightParts.push_back(AxisTitle(texts::Tx(Label::CadenaVMod), "V"));
        break;
    }
    right.Labels = true;
  }
  for (size_t i = 0; i < rightParts.size(); ++i)
    right.Title.Caption = (i ? right.Title.Caption + ", " : "") + rightParts[i];

  return ChartRest{chart, channel, exponentRow, start, end};
}

// Steps 7 and 8 of a chart's fill.
void FinishChart(FillerView& view, const VoltsAmpsHost& host, const ChartRest& rest) {
  TChart* chart = rest.chart;
  // 7. The channel's event marks, whatever is selected.
  EventMarks(view, host, *chart, rest.channel, rest.exponents);

  // 8. Time axis and scaling; the lines thinned for the columns they are
  // drawn in.
  SetTimeAxisWindow(host.series, *chart, rest.start, rest.end);
  AutoScaleAxes(host.panelView, chart, kPageVoltsAmps, rest.channel);
  ThinToLayout(*chart);
}

}  // namespace

void FillVoltsAmpsCharts(FillerView& view, const VoltsAmpsHost& host, TChart* chart, int channel, double start,
                         double end, bool showLegend) {
  if (const std::optional<ChartRest> rest = FillRows(view, host, chart, channel, start, end, showLegend, nullptr))
    FinishChart(view, host, *rest);
}

void RedrawVoltsAmpsPage(FillerView& view, const VoltsAmpsHost& host) {
  GraficosPanel* panel = view.PanelOfPage(kPageVoltsAmps);
  if (!panel) return;
  const RecordCountTable& counts = view.Counters();
  const bool data = AnyPresent(counts, kVoltageData) || AnyPresent(counts, kCurrentData);
  // Each chart's new series take the memory of the series it drops.
  const PointStorageReuse reuse;
  // The codes of every chart to fill in one walk of the store: the records of
  // the codes lie side by side there, so a walk per code would read the
  // store's records once per code.
  CacheManager* cache = view.CurrentCache();
  std::vector<int> toFill;
  for (int k = 0; k < kPanelCharts && data; ++k)
    if (panel->shown[k] && panel->charts[k] && !NeutralUnderDeviation(view, k)) toFill.push_back(k);
  if (cache && !toFill.empty()) {
    // What the first chart's fill would do first; the later ones change nothing.
    DefaultSelection(view, host);
    RetireControlsWithoutRecords(view, host);
    std::vector<uint8_t> codes(std::begin(kEventMarkCodes), std::end(kEventMarkCodes));
    for (int k : toFill) RowsDrawn(view, host, k, codes);
    cache->LoadTypesSlim(codes);
  }
  // The charts' rows first, their points then in one walk per code for all
  // charts (each record is read once, not once per chart), then the rest of
  // each chart's fill.
  bool first = true;
  RowsLater later;
  std::vector<ChartRest> rests;
  for (int k = 0; k < kPanelCharts && data; ++k) {
    if (!panel->shown[k]) continue;
    // A line-to-line selection hides the neutral chart of the Tavik family; it
    // is still refilled, without the legend.
    if (k == 3 && view.MeasurementConfig().Tipo == '5' && AnyTicked(host, kLineBoxes)) panel->shown[3] = false;
    const bool legend = first && panel->shown[k];
    if (legend) first = false;
    if (panel->charts[k])
      if (const std::optional<ChartRest> rest =
              FillRows(view, host, panel->charts[k], k, view.ViewWindowStart(), view.ViewWindowEnd(), legend, &later))
        rests.push_back(*rest);
  }
  AddRowsLater(later);
  for (const ChartRest& rest : rests) FinishChart(view, host, rest);
  if (host.layoutPanel) host.layoutPanel(*panel);
  // The layout may give the charts other widths than they were filled at.
  for (int k = 0; k < kPanelCharts && data; ++k)
    if (panel->shown[k] && panel->charts[k]) ThinToLayout(*panel->charts[k]);
}

}  // namespace ks::charts
