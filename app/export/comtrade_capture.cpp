#include "app/export/comtrade_capture.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "app/export/export_job.h"
#include "app/model/container.h"
#include "app/model/event_records.h"
#include "app/model/medida.h"
#include "app/model/qorv_auxiliares.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/platform/numtext.h"
#include "app/platform/shown_text.h"

namespace ks::exporting::comtrade {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr uint32_t kTransientSamples = 1280;
constexpr uint32_t kWaveSamples = 4500;
constexpr uint32_t kInrushPoints = 240;
// A stored transient sample s is s x this many volts or amperes.
constexpr double kTransientScale = 0.022097087398377982;
// Seconds per inrush point by time-base code 0..5.
constexpr double kInrushStep[6] = {0.004, 0.0125, 0.042, 0.125, 0.416, 1.25};

// Channel 0..7 of the instrument: its name as the pages give it, its phase
// and its unit.
struct ChannelName {
  std::string id, phase, unit;
};

ChannelName NameOf(int channel, char naming) {
  const std::string label = GetChannelLabels(naming)[static_cast<size_t>(channel)];
  // "L1(V)": the phase before the parenthesis, the unit inside it.
  const size_t open = label.find('(');
  ChannelName n;
  n.id = label;
  n.phase = label.substr(0, open);
  n.unit = channel < 4 ? "V" : "A";
  return n;
}

// The setup's transformer ratio of a channel: primary PT x 1000 (PC x 1000)
// to secondary ST (SC); 1 : 1 where the setup gives none.
void RatioOf(int channel, const Configuration& c, AnalogChannel& a) {
  const int32_t primary = channel < 4 ? c.PT : c.PC;
  const int32_t secondary = channel < 4 ? c.ST : c.SC;
  if (primary <= 0 || secondary <= 0) return;
  a.primary = static_cast<double>(primary) * 1000.0;
  a.secondary = static_cast<double>(secondary);
}

AnalogChannel ChannelFor(int channel, const Configuration& c) {
  const ChannelName n = NameOf(channel, c.NomFa);
  AnalogChannel a;
  a.id = n.id;
  a.phase = n.phase;
  a.unit = n.unit;
  RatioOf(channel, c, a);
  return a;
}

double NominalFrequency(const Configuration& c) { return c.FNom > 0.0f ? static_cast<double>(c.FNom) : 50.0; }

Recording Empty(const Configuration& c, double lineFrequency) {
  Recording r;
  r.station = !c.recordingLocation.empty() ? c.recordingLocation : c.client;
  r.device = c.deviceType;
  if (!c.ns.empty() && c.ns != "X") r.device += (r.device.empty() ? "" : " ") + c.ns;
  r.lineFrequency = lineFrequency;
  return r;
}

Recording FromWaveEvent(const EventoVessor& e, const Configuration& c) {
  Recording r = Empty(c, NominalFrequency(c));
  const uint32_t n = std::min({e.sampleCount, e.sampleTimes.size(), kWaveSamples});
  if (n == 0) return r;
  r.firstSample = e.sampleTimes[0];
  r.trigger = e.timeStamp;
  for (uint32_t k = 0; k < n; ++k) r.offsets.push_back((e.sampleTimes[k] - e.sampleTimes[0]) * kSecondsPerDay);
  // A wave event read from a file has no channel mask: it holds all eight.
  for (int ch = 0; ch < 8; ++ch) {
    if (static_cast<uint32_t>(ch) >= e.waveforms.size() || (e.mask != 0 && !MaskBit(ch, e.mask))) continue;
    const auto& samples = e.waveforms[static_cast<uint32_t>(ch)].samples;
    AnalogChannel a = ChannelFor(ch, c);
    const uint32_t m = std::min(n, samples.size());
    for (uint32_t k = 0; k < m; ++k) a.samples.push_back(samples[k]);
    r.channels.push_back(std::move(a));
  }
  return r;
}

Recording FromTransient(const Transitorio& t, const Configuration& c, double frequency) {
  // Without a nominal frequency in the setup, the one the sampling follows.
  Recording r = Empty(c, c.FNom > 0.0f                                ? static_cast<double>(c.FNom)
                         : SampleRateForFrequency(frequency) == 38400 ? 60.0
                                                                      : 50.0);
  const double step = 1.0 / SampleRateForFrequency(frequency);
  r.firstSample = r.trigger = t.timeStamp;
  uint32_t n = 0;
  for (int ch = 0; ch < 8; ++ch) {
    if (!MaskBit(ch, t.mask)) continue;
    AnalogChannel a = ChannelFor(ch, c);
    const auto& samples = t.samples[ch];
    const uint32_t m = std::min(samples.size(), kTransientSamples);
    for (uint32_t k = 0; k < m; ++k) a.samples.push_back(static_cast<double>(samples[k]) * kTransientScale);
    n = std::max(n, m);
    r.channels.push_back(std::move(a));
  }
  for (uint32_t k = 0; k < n; ++k) r.offsets.push_back(k * step);
  return r;
}

Recording FromInrush(const InrushCurrent& in, const Configuration& c) {
  Recording r = Empty(c, NominalFrequency(c));
  if (in.timeBase < 0 || in.timeBase > 5) return r;
  const double step = kInrushStep[in.timeBase];
  r.firstSample = r.trigger = in.timeStamp;
  const uint32_t minCount = in.hasMinCurve ? std::min(in.minCurve.size(), kInrushPoints) : 0;
  const uint32_t maxCount = in.hasMaxCurve ? std::min(in.maxCurve.size(), kInrushPoints) : 0;
  const auto curve = [&](const bounded_array<float, 240>& values, uint32_t count, const char* what) {
    AnalogChannel a;
    a.id = std::string("Inrush ") + what + " (A)";
    a.unit = "A";
    RatioOf(4, c, a);
    for (uint32_t k = 0; k < count; ++k) a.samples.push_back(values[k]);
    r.channels.push_back(std::move(a));
  };
  if (maxCount > 0) curve(in.maxCurve, maxCount, "Max");
  if (minCount > 0) curve(in.minCurve, minCount, "Min");
  for (uint32_t k = 0; k < std::max(minCount, maxCount); ++k) r.offsets.push_back(k * step);
  return r;
}

// Every waveform record of the container, one sample each, in their order;
// the channels are those of the first record.
Recording FromWaveformRun(const vector& records, const Configuration& c) {
  Recording r = Empty(c, NominalFrequency(c));
  const bool averages = WaveformDrawsAverages(records);
  std::vector<int> channels;
  bool first = true;
  for (int32_t i = 0; i < records.ItemCount(); ++i) {
    if (records.InfoAt(i).typeCode != code::Waveform) continue;
    const OwnedRecord owned = records.CopyItemAt(i);
    if (!owned || owned->type != code::Waveform) continue;
    const auto& w = static_cast<const Medida&>(*owned);
    if (first) {
      first = false;
      r.firstSample = r.trigger = w.timeStamp;
      for (int ch = 0; ch < 8; ++ch)
        if (MaskBit(ch, w.mask)) {
          channels.push_back(ch);
          r.channels.push_back(ChannelFor(ch, c));
        }
    }
    r.offsets.push_back((w.timeStamp - r.firstSample) * kSecondsPerDay);
    for (size_t k = 0; k < channels.size(); ++k) {
      double v = 0.0;
      r.channels[k].samples.push_back(WaveformValue(w, channels[k], averages, v) ? v : std::nan(""));
    }
  }
  return r;
}

std::string Numbered(const std::string& stem, const char* kind, int number) {
  return stem + "_" + kind + "_" + num::FormatC("%03d", number);
}

}  // namespace

std::string RecordingStemOfCaption(const std::string& caption) {
  std::string s = caption;
  const std::string extension = s.find(".hxqo") != std::string::npos ? ".hxqo" : ".hxq";
  for (size_t at; (at = s.find(extension)) != std::string::npos;) s.erase(at, extension.size());
  return FileStem(s);
}

bool WriteRecordingFiles(const std::vector<NamedRecording>& recordings, const std::string& folder, DataFormat format,
                         std::vector<std::string>& written, std::string& error) {
  for (const NamedRecording& n : recordings) {
    const Files files = WriteFiles(n.recording, format);
    const std::string stem = folder + (folder.empty() || folder.back() == '/' ? "" : "/") + FileStem(n.name);
    for (const auto& [path, bytes] : {std::pair{stem + ".cfg", &files.cfg}, std::pair{stem + ".dat", &files.dat}}) {
      std::string reason;
      std::unique_ptr<ExportSink> sink = OpenTemporaryFileSink(path, reason);
      if (sink && !sink->Write(*bytes)) reason = sink->Reason();
      if (sink && reason.empty() && sink->Commit(reason)) {
        written.push_back(path);
        continue;
      }
      error = path + ": " + reason;
      return false;
    }
  }
  return true;
}

int32_t LocalUtcOffsetMinutes(double dateTime) {
  const shown::DateTimeParts d = shown::DecodeDateTime(dateTime);
  std::tm t{};
  t.tm_year = d.year - 1900;
  t.tm_mon = d.month - 1;
  t.tm_mday = d.day;
  t.tm_hour = d.hour;
  t.tm_min = d.minute;
  t.tm_sec = d.second;
  t.tm_isdst = -1;
  if (std::mktime(&t) == static_cast<std::time_t>(-1)) return 0;
  return static_cast<int32_t>(t.tm_gmtoff / 60);
}

std::vector<NamedRecording> MeasurementRecordings(const vector& records, const Configuration& config,
                                                  const std::string& stem) {
  std::vector<NamedRecording> out;
  const std::string base = FileStem(stem);
  int waveEvents = 0, transients = 0, inrush = 0;
  bool run = false;
  for (int32_t i = 0; i < records.ItemCount(); ++i) {
    const uint8_t type = records.InfoAt(i).typeCode;
    if (type == code::Waveform) {
      if (run) continue;
      run = true;
      out.push_back({base + "_waveform", FromWaveformRun(records, config)});
      continue;
    }
    if (type != code::EventoVessor && type != code::Transitorio && type != code::InrushCurrent) continue;
    const OwnedRecord owned = records.CopyItemAt(i);
    if (!owned || owned->type != type) continue;
    if (type == code::EventoVessor)
      out.push_back({Numbered(base, "wave_event", ++waveEvents),
                     FromWaveEvent(static_cast<const EventoVessor&>(*owned), config)});
    else if (type == code::Transitorio)
      out.push_back({Numbered(base, "transient", ++transients),
                     FromTransient(static_cast<const Transitorio&>(*owned), config, MeasuredFrequency(records, i))});
    else
      out.push_back(
          {Numbered(base, "inrush", ++inrush), FromInrush(static_cast<const InrushCurrent&>(*owned), config)});
  }
  for (NamedRecording& n : out) n.recording.utcOffsetMinutes = LocalUtcOffsetMinutes(n.recording.firstSample);
  // A record that gave no sample (a count the record cannot hold) has no file.
  out.erase(
      std::remove_if(out.begin(), out.end(), [](const NamedRecording& n) { return SampleCount(n.recording) == 0; }),
      out.end());
  return out;
}

}  // namespace ks::exporting::comtrade
