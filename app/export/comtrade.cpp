#include "app/export/comtrade.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "app/platform/le_io.h"
#include "app/platform/numtext.h"
#include "app/platform/shown_text.h"

namespace ks::exporting::comtrade {

namespace {

// The revision written on the first line.
constexpr const char* kRevision = "2013";
// The largest size of a 16-bit data value; -32768 marks a missing sample.
constexpr double kLargest = 32767.0;
// Field lengths of the configuration file.
constexpr size_t kNameLength = 64;
constexpr size_t kPhaseLength = 2;
constexpr size_t kUnitLength = 32;
// The clock's quality: the instrument keeps its own clock, set by hand, so
// its time is not traceable to UTC closer than a second.
constexpr const char* kTimeQuality = "A";
constexpr int64_t kMicrosPerDay = 86400LL * 1000000LL;

// Scale of one channel: value = a * x + b, x within +-32767.
struct Scale {
  double a = 1.0;
  double b = 0.0;
  int32_t lowest = 0;
  int32_t highest = 0;
};

Scale ScaleOf(const std::vector<double>& v, size_t n) {
  Scale s;
  double lo = std::numeric_limits<double>::infinity();
  double hi = -lo;
  for (size_t k = 0; k < n; ++k) {
    if (!std::isfinite(v[k])) continue;
    lo = std::min(lo, v[k]);
    hi = std::max(hi, v[k]);
  }
  if (!(lo <= hi)) return s;  // no finite sample: every one is missing
  s.b = (lo + hi) / 2.0;
  // A flat channel keeps a = 1, so every sample is b exactly.
  if (hi > lo) s.a = (hi - lo) / (2.0 * kLargest);
  return s;
}

// The 16-bit data value of a sample; -32768 for a missing one.
int32_t DataValue(double v, const Scale& s) {
  if (!std::isfinite(v)) return -32768;
  const double x = std::round((v - s.b) / s.a);
  return static_cast<int32_t>(std::clamp(x, -kLargest, kLargest));
}

// A real number field: the shortest text that reads back to the same value.
std::string Real(double v) { return num::ToText(v); }

// Microseconds of every sample after the first, and the multiplier that
// keeps them within the data file's 32-bit time stamps.
struct Stamps {
  std::vector<int64_t> micros;
  int64_t multiplier = 1;
};

Stamps StampsOf(const Recording& r, size_t n) {
  Stamps st;
  st.micros.reserve(n);
  int64_t last = 0;
  for (size_t k = 0; k < n; ++k) {
    const double us = std::round(r.offsets[k] * 1e6);
    st.micros.push_back(std::isfinite(us) ? static_cast<int64_t>(us) : 0);
    last = std::max(last, st.micros.back());
  }
  while (last / st.multiplier > std::numeric_limits<int32_t>::max()) st.multiplier *= 10;
  return st;
}

// The sampling rate when the samples are evenly spaced (within a hundredth
// of a step); 0 when they are not, and the time stamps then tell the times.
double EvenRate(const Recording& r, size_t n) {
  if (n < 2) return 0.0;
  const double span = r.offsets[n - 1] - r.offsets[0];
  if (!(span > 0.0)) return 0.0;
  const double step = span / static_cast<double>(n - 1);
  for (size_t k = 1; k < n; ++k)
    if (std::fabs(r.offsets[k] - r.offsets[k - 1] - step) > step / 100.0) return 0.0;
  return 1.0 / step;
}

std::string Line(std::string s) { return s + "\r\n"; }

}  // namespace

std::string FieldText(std::string_view text, size_t maxLength) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == ',')
      out += ';';
    else if (c < 0x20 || c == 0x7F)
      out += ' ';
    else if (c >= 0x80)
      out += '_';  // a Windows-1252 letter the ASCII file cannot hold
    else
      out += ch;
  }
  const size_t first = out.find_first_not_of(' ');
  if (first == std::string::npos) return std::string();
  out = out.substr(first, out.find_last_not_of(' ') - first + 1);
  if (out.size() > maxLength) out.resize(maxLength);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string FileStem(std::string_view text) {
  std::string s;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F || ch == '/' || ch == '\\')
      s += '_';
    else
      s += ch;
  }
  if (s.find_first_not_of(". ") == std::string::npos) return "recording";
  // Never a hidden file, nor a name a command would take for an option.
  if (s.front() == '.' || s.front() == '-') s.insert(s.begin(), '_');
  return s;
}

std::string DateTimeField(double dateTime) {
  const double day = std::floor(dateTime);
  int64_t micros = std::llround((dateTime - day) * static_cast<double>(kMicrosPerDay));
  double date = day;
  if (micros >= kMicrosPerDay) {
    micros -= kMicrosPerDay;
    date += 1.0;
  }
  const shown::DateTimeParts d = shown::DecodeDateTime(date);
  const int64_t seconds = micros / 1000000;
  return num::FormatC("%02d/%02d/%04d,%02d:%02d:%02d.%06d", d.day, d.month, d.year, static_cast<int>(seconds / 3600),
                      static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60),
                      static_cast<int>(micros % 1000000));
}

std::string UtcOffsetField(int32_t minutes) {
  if (minutes == 0) return "0";
  const int32_t size = minutes < 0 ? -minutes : minutes;
  std::string s = (minutes < 0 ? "-" : "+") + std::to_string(size / 60);
  if (size % 60 != 0) s += num::FormatC("h%02d", static_cast<int>(size % 60));
  return s;
}

size_t SampleCount(const Recording& r) {
  size_t n = r.offsets.size();
  for (const AnalogChannel& c : r.channels) n = std::min(n, c.samples.size());
  return r.channels.empty() ? 0 : n;
}

Files WriteFiles(const Recording& r, DataFormat format) {
  const size_t n = SampleCount(r);
  const size_t count = r.channels.size();
  std::vector<Scale> scales;
  std::vector<std::vector<int32_t>> values(count);
  for (size_t c = 0; c < count; ++c) {
    scales.push_back(ScaleOf(r.channels[c].samples, n));
    Scale& s = scales.back();
    values[c].reserve(n);
    bool any = false;
    for (size_t k = 0; k < n; ++k) {
      const int32_t x = DataValue(r.channels[c].samples[k], s);
      values[c].push_back(x);
      if (x == -32768) continue;
      s.lowest = any ? std::min(s.lowest, x) : x;
      s.highest = any ? std::max(s.highest, x) : x;
      any = true;
    }
  }
  const Stamps stamps = StampsOf(r, n);
  const double rate = EvenRate(r, n);

  Files f;
  std::string& cfg = f.cfg;
  cfg += Line(FieldText(r.station, kNameLength) + "," + FieldText(r.device, kNameLength) + "," + kRevision);
  cfg += Line(std::to_string(count) + "," + std::to_string(count) + "A,0D");
  for (size_t c = 0; c < count; ++c) {
    const AnalogChannel& ch = r.channels[c];
    const Scale& s = scales[c];
    cfg += Line(std::to_string(c + 1) + "," + FieldText(ch.id, kNameLength) + "," + FieldText(ch.phase, kPhaseLength) +
                "," + FieldText(ch.circuit, kNameLength) + "," + FieldText(ch.unit, kUnitLength) + "," + Real(s.a) +
                "," + Real(s.b) + ",0," + std::to_string(s.lowest) + "," + std::to_string(s.highest) + "," +
                Real(ch.primary) + "," + Real(ch.secondary) + ",P");
  }
  cfg += Line(Real(r.lineFrequency));
  if (rate > 0.0) {
    cfg += Line("1");
    cfg += Line(Real(rate) + "," + std::to_string(n));
  } else {
    cfg += Line("0");
    cfg += Line("0," + std::to_string(n));
  }
  cfg += Line(DateTimeField(r.firstSample));
  cfg += Line(DateTimeField(r.trigger));
  cfg += Line(format == DataFormat::Binary ? "BINARY" : "ASCII");
  cfg += Line(std::to_string(stamps.multiplier));
  const std::string zone = UtcOffsetField(r.utcOffsetMinutes);
  cfg += Line(zone + "," + zone);
  cfg += Line(std::string(kTimeQuality) + ",0");

  std::string& dat = f.dat;
  if (format == DataFormat::Binary) {
    io::BufferWriter w;
    w.data().reserve(n * (8 + 2 * count));
    for (size_t k = 0; k < n; ++k) {
      w.u32(static_cast<uint32_t>(k + 1));
      w.i32(static_cast<int32_t>(stamps.micros[k] / stamps.multiplier));
      for (size_t c = 0; c < count; ++c) w.i16(static_cast<int16_t>(values[c][k]));
    }
    dat.assign(w.data().begin(), w.data().end());
  } else {
    for (size_t k = 0; k < n; ++k) {
      std::string line = std::to_string(k + 1) + "," + std::to_string(stamps.micros[k] / stamps.multiplier);
      for (size_t c = 0; c < count; ++c) {
        line += ',';
        // A missing sample is an empty field in an ASCII file.
        if (values[c][k] != -32768) line += std::to_string(values[c][k]);
      }
      dat += Line(line);
    }
  }
  return f;
}

}  // namespace ks::exporting::comtrade
