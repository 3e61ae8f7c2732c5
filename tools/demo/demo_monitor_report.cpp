// The monitor-mode demonstration's report blocks, built as its instrument
// builds them: the week's statistics of its own trends against the limits
// record it measured with, formatted into the limit texts and result lines
// that the instrument library hands over (EN 50160 lines without the Pst and
// zero-sequence lines, GOST 32145 lines with all of them and their shares of
// time outside the limits).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/model/medida.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/model/trend_records.h"
#include "app/platform/numtext.h"
#include "tools/demo/demo_measurement.h"
#include "tools/store_maker/store_maker.h"

namespace ks::demo {
namespace {

// The limits record's fields by their offset in the record (the block's
// offset less its leading word).
float Limit(const MonitorLimits& l, size_t recordOffset) { return l.F32At(recordOffset + 4); }
uint32_t LimitCount(const MonitorLimits& l, size_t recordOffset) {
  uint32_t v = 0;
  std::memcpy(&v, l.bytes + 4 + recordOffset, 4);
  return v;
}
size_t HarmonicRow(size_t h, size_t k) { return 52 + 12 * h + 4 * k; }

std::string Printf(const char* format, double v) { return ks::num::FormatC(format, v); }
std::string CutAt(const std::string& s, char c) { return s.substr(0, s.find(c)); }
std::string FromSecond(const std::string& s) { return s.empty() ? s : s.substr(1); }

// The series of one quantity over the measurement.
struct Series {
  std::vector<float> values;
  void Add(float v) {
    if (!std::isnan(v)) values.push_back(v);
  }
  // The value not exceeded 95 % of the time, and the largest.
  float P95() const {
    if (values.empty()) return 0.0f;
    std::vector<float> s = values;
    std::sort(s.begin(), s.end());
    const size_t at = static_cast<size_t>(std::ceil(0.95 * static_cast<double>(s.size()))) - 1;
    return s[at];
  }
  float Max() const { return values.empty() ? 0.0f : *std::max_element(values.begin(), values.end()); }
  float Min() const { return values.empty() ? 0.0f : *std::min_element(values.begin(), values.end()); }
  // The percentage of time below lower and above upper.
  float ShareBelow(float lower) const {
    return Share([&](float v) { return v < lower; });
  }
  float ShareAbove(float upper) const {
    return Share([&](float v) { return v > upper; });
  }
  template <typename Test>
  float Share(Test outside) const {
    if (values.empty()) return 0.0f;
    size_t n = 0;
    for (float v : values) n += outside(v) ? 1 : 0;
    return static_cast<float>(100.0 * static_cast<double>(n) / static_cast<double>(values.size()));
  }
};

struct Trends {
  Series rms[3], thd[3], harmonic[25][3], plt[3], pst[3], unbalance, zero, frequency, mains[2][3];
  // The lowest and the highest ten-second frequency of each interval.
  Series frequencyLow, frequencyHigh;
};

void TakePerPhase(const Medida& m, Series* series) {
  for (int p = 0; p < 3; ++p)
    if (MaskBit(p, m.mask)) series[p].Add(m.avgValues[static_cast<size_t>(MaskBitSlot(p, m.mask))]);
}

// One record's values into the series of its quantity (records of no quantity pass).
void Take(const Base& r, Trends& t) {
  const RecordKind& kind = KindOf(r.type);
  if (kind.family == Family::Medida) {
    const auto& m = static_cast<const Medida&>(r);
    if (kind.gost == GostRole::RmsVoltage) TakePerPhase(m, t.rms);
    if (kind.gost == GostRole::Thd) TakePerPhase(m, t.thd);
    if (r.type == code::Mains1V3s) TakePerPhase(m, t.mains[0]);
    if (r.type == code::Mains2V3s) TakePerPhase(m, t.mains[1]);
  } else if (kind.family == Family::VHarm && kind.gost == GostRole::Harmonics) {
    const auto& h = static_cast<const VHarm&>(r);
    // Row k of the result lines is harmonic k + 1, which table entry k + 1 holds.
    for (int p = 0; p < 3; ++p)
      if (MaskBit(p, h.mask))
        for (size_t k = 1; k <= 24 && k + 1 < h.harmonics[p].size(); ++k)
          t.harmonic[k][p].Add(h.harmonics[p][k + 1].avg.real);
  } else if (kind.family == Family::Pst && (r.type == code::Plt || r.type == code::Pst)) {
    const auto& f = static_cast<const Pst&>(r);
    for (size_t p = 0; p < 3; ++p) (r.type == code::Plt ? t.plt : t.pst)[p].Add(f.values[p]);
  } else if (kind.family == Family::UnbalanceVn) {
    const auto& u = static_cast<const UnbalanceVn&>(r);
    const float v = u.avgValue;
    if (kind.gost == GostRole::Unbalance) t.unbalance.Add(v);
    if (kind.gost == GostRole::UnbalanceZero) t.zero.Add(v);
    if (kind.gost == GostRole::Frequency) {
      t.frequency.Add(v);
      t.frequencyLow.Add(std::isnan(u.minValue) ? v : std::min(v, u.minValue));
      t.frequencyHigh.Add(std::isnan(u.maxValue) ? v : std::max(v, u.maxValue));
    }
  }
}

Trends Collect(const ks::vector& records) {
  Trends t;
  for (int32_t i = 0; i < records.ItemCount(); ++i) {
    const OwnedRecord r = records.CopyItemAt(i);
    if (r) Take(*r, t);
  }
  // The THD is harmonic table row 0.
  for (int p = 0; p < 3; ++p) t.harmonic[0][p] = t.thd[p];
  return t;
}

// The 27 limit texts of the instrument library's report, from the limits
// record, the nominal voltage and the nominal frequency.
std::vector<std::string> LimitTexts(const MonitorLimits& l, float uDin, float fNom) {
  std::vector<std::string> s(27);
  const std::string rms =
      Printf("> %3.1f V < ", uDin * (1 - Limit(l, 32) / 100)) + Printf("%3.1f V", uDin * (1 + Limit(l, 36) / 100));
  s[0] = FromSecond(CutAt(rms, 'V'));
  const std::string beforeLastV = rms.substr(0, rms.rfind('V'));
  s[1] = beforeLastV.substr(beforeLastV.find('<') + 1);
  auto percentage = [&](size_t at) { return CutAt(Printf("%3.1f%% of time", Limit(l, at)), '%'); };
  auto below = [&](size_t at) { return FromSecond(CutAt(Printf("< %3.0f%% ", Limit(l, at)), '%')); };
  s[2] = percentage(28);
  s[4] = below(HarmonicRow(0, 1));
  s[5] = "95";
  s[7] = FromSecond(Printf("< %3.0f", Limit(l, 360)));
  s[8] = percentage(356);
  s[10] = FromSecond(Printf("< %3.0f", Limit(l, 376)));
  s[11] = percentage(372);
  s[13] = FromSecond(CutAt(Printf("< %3.0fV", Limit(l, 388) / 100 * uDin), 'V'));
  s[14] = std::to_string(LimitCount(l, 396));
  s[15] = FromSecond(CutAt(Printf("> %3.0fV", Limit(l, 404) / 100 * uDin), 'V'));
  s[17] = std::to_string(LimitCount(l, 412));
  s[19] = below(456);
  s[20] = percentage(452);
  s[22] = below(468);
  s[23] = percentage(464);
  const std::string hz =
      Printf("> %3.1f < ", fNom * (1 - Limit(l, 480) / 100)) + Printf("%3.1f", fNom * (1 + Limit(l, 484) / 100));
  s[24] = FromSecond(CutAt(hz, '<'));
  s[25] = hz.substr(hz.find('<') + 1);
  s[26] = percentage(476);
  return s;
}

// One result line: parameter, phase, the four EN 50160 texts and the six
// shares of time outside the limits (lower, upper, total at the percentile
// and at 100 %).
struct Line {
  Line(uint32_t parameter, uint32_t phase) : parameter(parameter), phase(phase) {}
  uint32_t parameter, phase;
  std::string texts[4];
  float outside[6] = {};
};

std::string PassText(bool pass) { return pass ? "1" : "0"; }
std::string CountText(double n) { return Printf("%3.0f", n); }

// A line of a statistic against an upper limit at the percentile and one at
// 100 % (either NaN when the record has none).
Line Upper(uint32_t parameter, uint32_t phase, float percentage, const Series& s, const char* format, float limit95,
           float limit100) {
  Line line{parameter, phase};
  line.texts[0] = CutAt(Printf("%3.1f %% ", percentage), '%');
  line.texts[1] = Printf(format, s.P95());
  line.texts[2] = Printf(format, s.Max());
  const bool pass95 = std::isnan(limit95) || s.P95() <= limit95;
  const bool pass100 = std::isnan(limit100) || s.Max() <= limit100;
  line.texts[3] = PassText(pass95 && pass100);
  if (!std::isnan(limit95)) line.outside[1] = line.outside[2] = s.ShareAbove(limit95);
  if (!std::isnan(limit100)) line.outside[4] = line.outside[5] = s.ShareAbove(limit100);
  return line;
}

// RMS voltage: inside the band around the nominal for the limit's share of the time.
Line RmsLine(uint32_t phase, const Series& s, const MonitorLimits& l, float uDin) {
  const float lower = uDin * (1 - Limit(l, 32) / 100), upper = uDin * (1 + Limit(l, 36) / 100);
  Line line{78, phase};
  line.texts[0] = CutAt(Printf("%3.1f %% ", Limit(l, 28)), '%');
  line.texts[1] = Printf("%3.2f", s.P95());
  line.texts[2] = Printf("%3.2f", s.Max());
  line.outside[0] = line.outside[3] = s.ShareBelow(lower);
  line.outside[1] = line.outside[4] = s.ShareAbove(upper);
  line.outside[2] = line.outside[5] = line.outside[0] + line.outside[1];
  line.texts[3] = PassText(100.0f - line.outside[2] >= Limit(l, 28));
  return line;
}

// The counts of the instrument's own events (detailed events aside): dips,
// swells, all events, and the interruptions shorter than a second, up to
// three minutes and longer.
std::vector<Line> EventCountLines(const MonitorEventList& events, const MonitorLimits& l) {
  auto count = [&](uint32_t type, double fromSeconds, double belowSeconds) {
    double n = 0;
    for (const auto& e : events) {
      const double seconds = e->Duration * 86400.0;
      if (e->MainType == 0 && e->SubType == type && seconds >= fromSeconds && seconds < belowSeconds) ++n;
    }
    return n;
  };
  constexpr double kEver = 1e300;
  const double dips = count(MET_DIP, 0, kEver), swells = count(MET_SWL, 0, kEver);
  Line dip{81, 0}, swell{82, 0}, all{84, 0}, interruptions{83, 0};
  dip.texts[0] = CountText(dips);
  dip.texts[3] = PassText(dips <= LimitCount(l, 396));
  swell.texts[0] = CountText(swells);
  swell.texts[3] = PassText(swells <= LimitCount(l, 412));
  double main = 0;
  for (const auto& e : events) main += e->MainType == 0 ? 1 : 0;
  all.texts[0] = CountText(main);
  all.texts[3] = PassText(true);
  interruptions.texts[0] = CountText(count(MET_INT, 0, 1));
  interruptions.texts[1] = CountText(count(MET_INT, 1, 180));
  interruptions.texts[2] = CountText(count(MET_INT, 180, kEver));
  interruptions.texts[3] = PassText(true);
  return {dip, swell, all, interruptions};
}

// Unbalance: one value against its two limits.
Line UnbalanceLine(uint32_t parameter, const Series& s, const MonitorLimits& l, size_t at) {
  Line line = Upper(parameter, 0, Limit(l, at), s, "%2.1f", Limit(l, at + 4), Limit(l, at + 8));
  line.texts[2].clear();
  return line;
}

// Frequency: the lowest and the highest ten-second value (the extremes of
// each interval's), inside the bands around the nominal: the 99.5 % band of
// the intervals' values, the 100 % band of every ten-second value.
Line FrequencyLine(const Trends& t, const MonitorLimits& l, float fNom) {
  const Series& s = t.frequency;
  Line line{86, 0};
  line.texts[0] = CutAt(Printf("%3.1f %% ", Limit(l, 476)), '%');
  line.texts[1] = Printf("%3.3f", t.frequencyLow.Min());
  line.texts[2] = Printf("%3.3f", t.frequencyHigh.Max());
  line.outside[0] = s.ShareBelow(fNom * (1 - Limit(l, 480) / 100));
  line.outside[1] = s.ShareAbove(fNom * (1 + Limit(l, 484) / 100));
  line.outside[2] = line.outside[0] + line.outside[1];
  line.outside[3] = t.frequencyLow.ShareBelow(fNom * (1 - Limit(l, 488) / 100));
  line.outside[4] = t.frequencyHigh.ShareAbove(fNom * (1 + Limit(l, 492) / 100));
  line.outside[5] = line.outside[3] + line.outside[4];
  line.texts[3] = PassText(100.0f - line.outside[2] >= Limit(l, 476) && line.outside[5] == 0.0f);
  return line;
}

// The 97 lines in the instrument library's order.
std::vector<Line> ResultLines(const Trends& t, const MonitorEventList& events, const MonitorLimits& l, float uDin,
                              float fNom) {
  std::vector<Line> lines;
  const float none = std::nanf("");
  for (uint32_t p = 0; p < 3; ++p) lines.push_back(RmsLine(p, t.rms[p], l, uDin));
  // THD and the harmonics 2 to 25, in percent of the fundamental.
  for (uint32_t h = 0; h < 25; ++h)
    for (uint32_t p = 0; p < 3; ++p)
      lines.push_back(Upper(300 + h, p, Limit(l, HarmonicRow(0, 0)), t.harmonic[h][p], "%2.1f",
                            Limit(l, HarmonicRow(h, 1)), Limit(l, HarmonicRow(h, 2))));
  for (uint32_t p = 0; p < 3; ++p) lines.push_back(Upper(80, p, Limit(l, 356), t.plt[p], "%3.2f", Limit(l, 360), none));
  for (uint32_t p = 0; p < 3; ++p)
    lines.push_back(Upper(198, p, Limit(l, 372), t.pst[p], "%3.2f", Limit(l, 376), none));
  for (const Line& line : EventCountLines(events, l)) lines.push_back(line);
  lines.push_back(UnbalanceLine(85, t.unbalance, l, 452));
  lines.push_back(UnbalanceLine(197, t.zero, l, 464));
  lines.push_back(FrequencyLine(t, l, fNom));
  // Mains signalling: the limits record holds only its share of the time.
  for (uint32_t signal = 0; signal < 2; ++signal)
    for (uint32_t p = 0; p < 3; ++p) {
      Line line = Upper(94 + signal, p, Limit(l, 500), t.mains[signal][p], "%2.1f", none, none);
      line.texts[2] = Printf("%3.1f", t.mains[signal][p].Max());
      lines.push_back(line);
    }
  return lines;
}

std::string OutsideText(float v) { return Printf("%.1f", v); }

template <size_t N>
void Put(char (&field)[N], const std::string& text) {
  SetMonitorText(field, text);
}

template <typename Block>
void PutDeviceTexts(Block& b) {
  Put(b.DeviceType, "Tavik 5");
  Put(b.DeviceSwVersion, "V05.20");
  Put(b.DeviceSwDate, "2025-11-04");
  Put(b.DeviceSwSubVersion, "1");
  Put(b.DeviceSerial, "TV5-001401");
  Put(b.DeviceOwner, "Demo Utility");
  Put(b.DeviceSite, "Substation 12, LV busbar");
  Put(b.DeviceAddress, "1 Demo Road");
  Put(b.DeviceCreationDate, "04/11/2025");
}

}  // namespace

MonitorLimits MonitorDemoLimits() {
  MonitorLimits l;
  l.bytes[0] = 1;
  const std::vector<uint8_t> record = tavik::store::MonitorLimitsRecord();
  std::copy(record.begin(), record.end(), l.bytes + 4);
  return l;
}

void FillMonitorReportBlocks(const ks::vector& records, const MonitorLimits& limits, const Configuration& config,
                             MONITOR_50160_REPORT& en, MONITOR_32145_REPORT& gost) {
  const Trends trends = Collect(records);
  const std::vector<std::string> texts = LimitTexts(limits, config.VNom, config.FNom);
  const std::vector<Line> lines = ResultLines(trends, en.Events, limits, config.VNom, config.FNom);
  const uint32_t frequencyCode = config.FNom == 60.0f ? 1 : config.FNom == 400.0f ? 2 : 0;
  const std::string name(reinterpret_cast<const char*>(limits.bytes + 4),
                         strnlen(reinterpret_cast<const char*>(limits.bytes + 4), 20));

  PutDeviceTexts(en);
  en.DeviceCreationDate[0] = '\0';  // kept by the measurement file's EN 50160 block only from a download
  en.Frequency = frequencyCode;
  en.UDin = config.VNom;
  Put(en.Limits, name);
  // The EN 50160 texts: all but the Pst (9-11) and the zero-sequence (21-23) ones.
  static const size_t kEnSlots[21] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12, 13, 14, 15, 16, 17, 18, 19, 20, 24, 25, 26};
  for (size_t i = 0; i < 21; ++i) Put(en.LimitTexts[i], texts[kEnSlots[i]]);
  en.MonitorMode = 1;
  en.MonitorNrOfHarmonicForThd = 40;
  size_t row = 0;
  for (const Line& line : lines) {
    if (line.parameter == 197 || line.parameter == 198) continue;
    en.Results[row].Parameter = line.parameter;
    en.Results[row].Phase = line.phase;
    for (size_t k = 0; k < 4; ++k) Put(en.Results[row].Texts[k], line.texts[k]);
    ++row;
  }

  PutDeviceTexts(gost);
  // The accuracy texts of the instrument's model.
  static const char* const kSpec[12] = {"0.5%", "0.5%", "2.5%", "2.5%", "0.1%",  "0.1%",
                                        "0.1%", "0.1%", "0.1%", "0.1%", "0.02%", "0.02%"};
  for (size_t i = 0; i < 12; ++i) Put(gost.SpecTexts[i], kSpec[i]);
  gost.Frequency = frequencyCode;
  gost.UDin = config.VNom;
  Put(gost.Limits, name);
  for (size_t i = 0; i < 27; ++i) Put(gost.LimitTexts[i], texts[i]);
  gost.MonitorMode = en.MonitorMode;
  gost.MonitorNrOfHarmonicForThd = en.MonitorNrOfHarmonicForThd;
  gost.MinMeasHz = trends.frequencyLow.Min();
  gost.MaxMeasHz = trends.frequencyHigh.Max();
  float lowest = trends.rms[0].Min(), highest = trends.rms[0].Max();
  for (const Series& s : trends.rms) {
    lowest = std::min(lowest, s.Min());
    highest = std::max(highest, s.Max());
  }
  gost.MinMeasVolt = lowest;
  gost.MaxMeasVolt = highest;
  for (size_t i = 0; i < lines.size(); ++i) {
    gost.Results[i].Parameter = lines[i].parameter;
    gost.Results[i].Phase = lines[i].phase;
    for (size_t k = 0; k < 4; ++k) Put(gost.Results[i].Texts[k], lines[i].texts[k]);
    for (size_t k = 0; k < 6; ++k) Put(gost.Results[i].Texts[4 + k], OutsideText(lines[i].outside[k]));
  }
}

}  // namespace ks::demo
