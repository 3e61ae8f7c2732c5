/*
 * Writes one tab-separated table of a measurement's waveforms or events to the export output.
 * WriteExportTables picks the table from the snapshot, then a TableWriter writes a header line
 * followed by one line per record, sample or half cycle. The row loops share a pattern: test the
 * stop request, publish progress, build the line, hand it to WriteLine. A missing record leaves
 * the header alone and still counts as written; a stop returns kJobFailed after the lines already
 * handed to the output.
 */
#include "app/export/export_tables.h"

#include <algorithm>
#include <string>

#include "app/charts/kit/label_format.h"
#include "app/export/cell_format.h"
#include "app/export/columns.h"
#include "app/model/configuration.h"
#include "app/model/event_records.h"
#include "app/model/medida.h"
#include "app/model/record_bits.h"

namespace ks::exporting {

namespace {

using texts::Label;

// The most points a table takes from one record. Stored counts are cut to these before the row
// loops, so a larger count adds no rows.
constexpr uint32_t kInrushPoints = 240;
constexpr uint32_t kTransientSamples = 1280;
constexpr uint32_t kWaveSamples = 4500;
constexpr uint32_t kHalfCycles = 300;
// Seconds per inrush point by time-base code 0..5.
constexpr double kInrushStep[6] = {0.004, 0.0125, 0.042, 0.125, 0.416, 1.25};
// Seconds per transient sample and the scale of a raw sample.
constexpr double kTransientStep = 0.00015625;
constexpr double kTransientScale = 0.02209708739837798;

// Holds references, so the snapshot, output and control must outlive it; WriteExportTables makes
// one on its stack for one table.
class TableWriter {
 public:
  TableWriter(const ExportSnapshot& job, ExportOutput& out, JobControl& control)
      : job_(job), out_(out), control_(control) {}

  const std::string& L(Label l) const { return job_.texts.Text(l); }
  std::string Value(double v) const { return charts::FormatFloatPicture("#.###0", v, job_.locale); }
  std::string Time(double t) const { return TimeText(t, job_.locale); }
  // The stop request, tested before each line.
  bool Stopped() const { return control_.stop.load(); }
  // Writes a line: its last tab becomes the line end.
  void WriteLine(std::string line) {
    EndLine(line, 0);
    out_.Write(line);
  }

  // The record at an item index when it is of the code; null otherwise.
  OwnedRecord RecordOf(int32_t index, uint8_t code) const {
    // An index of -1 or one past the end gives an empty result, which the tables treat as nothing
    // to show.
    if (!job_.records || index < 0 || index >= job_.records->ItemCount()) return OwnedRecord();
    {
      const auto lock = job_.records->ReadLock();
      if (job_.records->InfoAt(index).typeCode != code) return OwnedRecord();
    }
    OwnedRecord r = job_.records->CopyItemAt(index);
    // The read lock is released before the copy, so the item may have changed in between; the type
    // is tested again because callers cast the result by it.
    if (!r || r->type != code) return OwnedRecord();
    return r;
  }

  int32_t Waveform();
  int32_t Inrush();
  int32_t WaveEvent(bool rms);
  int32_t Transient();

 private:
  const ExportSnapshot& job_;
  ExportOutput& out_;
  JobControl& control_;
};

int32_t TableWriter::Waveform() {
  // Not tested for null here: ChooseExportTable picks this table only after finding waveform
  // records in the store.
  const ks::vector& items = *job_.records;
  const int32_t count = items.ItemCount();
  int32_t f = 0;
  {
    const auto lock = items.ReadLock();
    while (f < count && items.InfoAt(f).typeCode != code::Waveform) ++f;
  }
  // Its mask settles which channels the rows carry for the whole table, even if later records hold
  // others.
  const OwnedRecord first = f < count ? RecordOf(f, code::Waveform) : OwnedRecord();
  const uint8_t channels = first ? first->mask : 0;
  std::string line = L(Label::CadenaDate) + "\t" + L(Label::CadenaTime) + "\t";
  // The power-wave mode's channel flags; a waveform run of another mode has
  // none, and its columns are the channels of its first record.
  ChannelFlags shown = job_.tables.powerWaveChannels;
  if (job_.appMode != kAppPowerWave)
    for (int i = 0; i < 8; ++i) shown[static_cast<size_t>(i)] = MaskBit(i, channels);
  for (int i = 0; i < 8; ++i) {
    if (!shown[static_cast<size_t>(i)]) continue;
    line += i < 4 ? VoltageName(job_, i) + "(V)\t" : CurrentName(job_, i - 4) + "(A)\t";
  }
  WriteLine(line);
  if (!first) return kJobWritten;
  control_.total = count - f;
  for (int32_t y = f; y < count; ++y) {
    if (Stopped()) return kJobFailed;
    control_.done = y - f;
    line.clear();
    const OwnedRecord r = items.CopyItemAt(y);
    if (r && r->type == code::Waveform) {
      const auto& w = static_cast<const Medida&>(*r);
      line = Time(w.timeStamp) + "\t";
      for (int i = 0; i < 8; ++i) {
        if (!MaskBit(i, channels)) continue;
        // Read at this record's own slot of the channel; empty where it lacks it.
        const int p = MaskBit(i, w.mask) ? MaskBitSlot(i, w.mask) : -1;
        // A slot beyond the stored values leaves the cell empty; the tab still follows, so later
        // channels keep their columns.
        if (p >= 0 && p < 8 && static_cast<uint32_t>(p) < w.avgValues.size())
          line += Value(w.avgValues[static_cast<size_t>(p)]);
        line += '\t';
      }
    }
    WriteLine(line);
  }
  return kJobWritten;
}

int32_t TableWriter::Inrush() {
  WriteLine(L(Label::CadenaTime) + "\t" + L(Label::CadenaMin) + "\t" + L(Label::CadenaMax));
  const OwnedRecord owned = RecordOf(job_.tables.currentInrush, code::InrushCurrent);
  if (!owned) return kJobWritten;
  const auto& r = static_cast<const InrushCurrent&>(*owned);
  // The code indexes kInrushStep, so one outside 0 to 5 ends the table after its header.
  if (r.timeBase < 0 || r.timeBase > 5) return kJobWritten;
  const double step = kInrushStep[r.timeBase];
  const uint32_t minCount = r.hasMinCurve ? std::min(r.minCurve.size(), kInrushPoints) : 0;
  const uint32_t maxCount = r.hasMaxCurve ? std::min(r.maxCurve.size(), kInrushPoints) : 0;
  // Rows run to the longer curve. With 200 minimum and 240 maximum points, 240 rows are written
  // and the minimum cells from x = 200 on are empty.
  const uint32_t n = std::max(minCount, maxCount);
  control_.total = n;
  for (uint32_t x = 0; x < n; ++x) {
    if (Stopped()) return kJobFailed;
    control_.done = x;
    // "#.###": up to three decimals, no digit forced, so the first time is empty.
    std::string time = charts::FormatFloatPicture("#.###", x * step, job_.locale);
    if (time == "0") time.clear();
    std::string line = time + "\t";
    if (r.hasMinCurve) line += (x < minCount ? Value(r.minCurve[x]) : std::string()) + "\t";
    if (r.hasMaxCurve) line += (x < maxCount ? Value(r.maxCurve[x]) : std::string()) + "\t";
    WriteLine(line);
  }
  return kJobWritten;
}

// Both tables come from the same kind of record: the wave table has a row per sample and one
// column per flagged channel, the RMS table a row per half cycle and up to three columns per
// channel, as the options ask.
int32_t TableWriter::WaveEvent(bool rms) {
  const ExportOptions& o = job_.options;
  const ChannelFlags& flags = rms ? job_.tables.rmsEventChannels : job_.tables.waveEventChannels;
  const ChannelLabels& labels = GetChannelLabels(job_.nomFa);
  std::string header = L(Label::CadenaDate) + "\t" + L(Label::CadenaTime) + "\t";
  for (int i = 0; i < 8; ++i) {
    if (!flags[static_cast<size_t>(i)]) continue;
    const std::string label = labels[static_cast<size_t>(i)];
    if (!rms) {
      header += label + "\t";
      continue;
    }
    // The order minimum, average, maximum must match the rows below. Two flagged channels with min
    // and max ticked give four columns after date and time.
    if (o.min) header += label + " " + L(Label::CadenaMin) + "\t";
    if (o.avg) header += label + " " + L(Label::CadenaAvg) + "\t";
    if (o.max) header += label + " " + L(Label::CadenaMax) + "\t";
  }
  WriteLine(header);
  const OwnedRecord owned = RecordOf(job_.tables.currentWaveEvent, code::EventoVessor);
  if (!owned) return kJobWritten;
  const auto& r = static_cast<const EventoVessor&>(*owned);
  if (!rms) {
    // The smallest of the claimed count, the times held and the cap, so the times are not read
    // past their end.
    const uint32_t n = std::min({r.sampleCount, r.sampleTimes.size(), kWaveSamples});
    control_.total = n;
    for (uint32_t k = 0; k < n; ++k) {
      if (Stopped()) return kJobFailed;
      control_.done = k;
      std::string line = Time(r.sampleTimes[k]) + "\t";
      for (uint32_t i = 0; i < 8; ++i) {
        if (!flags[i]) continue;
        const bool inside = i < r.waveforms.size() && k < std::min(r.waveforms[i].samples.size(), kWaveSamples);
        if (inside) line += Value(r.waveforms[i].samples[k]);
        line += '\t';
      }
      WriteLine(line);
    }
    return kJobWritten;
  }
  // Values and times are separate arrays, so the row count is cut to the shorter of them as well
  // as to the claimed count and the cap.
  const uint32_t n = std::min({r.halfCycleCount, r.halfCycleTimes.size(), r.halfCycles.size(), kHalfCycles});
  control_.total = n;
  for (uint32_t h = 0; h < n; ++h) {
    if (Stopped()) return kJobFailed;
    control_.done = h;
    std::string line = Time(r.halfCycleTimes[h]) + "\t";
    for (size_t i = 0; i < 8; ++i) {
      if (!flags[i]) continue;
      // value1, value2, value3: the half cycle's minimum, maximum, average.
      const CycData& c = r.halfCycles[h].channels[i];
      if (o.min) line += Value(c.value1) + "\t";
      // value3 before value2 keeps the average under its heading, between minimum and maximum.
      if (o.avg) line += Value(c.value3) + "\t";
      if (o.max) line += Value(c.value2) + "\t";
    }
    WriteLine(line);
  }
  return kJobWritten;
}

int32_t TableWriter::Transient() {
  std::string header = L(Label::CadenaTime) + "\t";
  const OwnedRecord owned = RecordOf(job_.tables.currentTransient, code::Transitorio);
  // Channels both recorded in the mask and switched on for this table, in header order; the rows
  // walk this list, so cells and headings agree.
  std::vector<int> channels;
  uint32_t n = 0;
  if (owned) {
    const auto& r = static_cast<const Transitorio&>(*owned);
    for (int i = 0; i < 8; ++i) {
      if (!MaskBit(i, r.mask) || !job_.tables.transientChannels[static_cast<size_t>(i)]) continue;
      channels.push_back(i);
      header += L(Label::CadenaChannel) + " " + std::to_string(i + 1) + "\t";
      n = std::max(n, std::min(r.samples[i].size(), kTransientSamples));
    }
  }
  WriteLine(header);
  if (!owned) return kJobWritten;
  const auto& r = static_cast<const Transitorio&>(*owned);
  control_.total = n;
  for (uint32_t s = 0; s < n; ++s) {
    if (Stopped()) return kJobFailed;
    control_.done = s;
    // Sample 64 is at 64 times 0.00015625 = 0.01 s, and 1280 samples cover 0.2 s.
    std::string line = Value(s * kTransientStep) + "\t";
    for (int i : channels) {
      if (s < std::min(r.samples[i].size(), kTransientSamples)) line += Value(r.samples[i][s] * kTransientScale);
      line += '\t';
    }
    WriteLine(line);
  }
  return kJobWritten;
}

}  // namespace

// The order of the tests decides. Waveforms in the power-wave mode win over an inrush count, an
// inrush count wins over the active page, and the two event pages win over waveforms of other
// modes. Inrush is judged by the counters, not the store, so it can be chosen while records is
// null; RecordOf then yields nothing and just the header is written.
ExportTable ChooseExportTable(const ExportSnapshot& job) {
  if (job.records && job.records->CountOfType(code::Waveform) > 0 && job.appMode == kAppPowerWave)
    return ExportTable::Waveform;
  if (job.counts.Has(code::InrushCurrent)) return ExportTable::Inrush;
  if (job.activePage == page::WaveEvent) return ExportTable::WaveEvent;
  if (job.activePage == page::RmsEvent) return ExportTable::RmsEvent;
  // A waveform run outside the power-wave mode is what such a view exports
  // from any page but the Transients page (it has no transient to show).
  if (job.activePage != page::Transients && job.records && job.records->CountOfType(code::Waveform) > 0)
    return ExportTable::Waveform;
  // Also the answer when nothing else matched; without a transient record the table is its time
  // heading alone.
  return ExportTable::Transient;
}

int32_t WriteExportTables(const ExportSnapshot& job, ExportOutput& out, JobControl& control) {
  TableWriter w(job, out, control);
  switch (ChooseExportTable(job)) {
    case ExportTable::Waveform: return w.Waveform();
    case ExportTable::Inrush: return w.Inrush();
    case ExportTable::WaveEvent: return w.WaveEvent(false);
    case ExportTable::RmsEvent: return w.WaveEvent(true);
    case ExportTable::Transient: return w.Transient();
  }
  return kJobWritten;
}

}  // namespace ks::exporting
