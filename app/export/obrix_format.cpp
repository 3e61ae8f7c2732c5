#include "app/export/obrix_format.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace ks::exporting::obrix {

namespace {

using Column = std::pair<std::string, std::string>;  // line-1 name, line-2 qualifier

std::vector<Column> Columns(bool wye) {
  const std::vector<std::string> phases =
      wye ? std::vector<std::string>{"L1/A", "L2/B", "L3/C"} : std::vector<std::string>{"L12/AB", "L23/BC", "L31/CA"};
  const std::vector<std::string> currentPhases = {"L1/A", "L2/B", "L3/C"};
  std::vector<std::string> voltages = phases;
  std::vector<std::string> currents = currentPhases;
  if (wye) {
    voltages.push_back("N");
    currents.push_back("N");
  }
  const std::string single = phases.front();
  std::vector<Column> c = {{"TIME", "TIME"}, {"UNSTABLE", ""}, {"FLAGGED", " "}};
  auto avg = [&](const std::string& prefix, const std::vector<std::string>& names) {
    for (const std::string& n : names) c.emplace_back(prefix + n, "AVG");
  };
  auto minMaxAvg = [&](const std::string& prefix, const std::vector<std::string>& names) {
    for (const std::string& n : names)
      for (const char* q : {"MIN", "MAX", "AVG"}) c.emplace_back(prefix + n, q);
  };
  avg("V RMS ", voltages);
  avg("A RMS ", currents);
  avg("THD FUND V ", phases);
  for (int order = 2; order <= 25; ++order) avg("V HARM REL FUND" + std::to_string(order) + " ", phases);
  minMaxAvg("V RMS HALF ", voltages);
  minMaxAvg("A RMS HALF ", currents);
  minMaxAvg("FREQUENCY ", {single});
  avg("UNBALANCE ", {single});
  avg("PLT ", phases);
  avg("V3s MAINS SIGNALING 1 ", voltages);
  avg("V3s MAINS SIGNALING 2 ", voltages);
  avg("UNBALANCE ZERO ", {single});
  avg("PST ", phases);
  return c;
}

std::string Line(bool wye, bool names, const std::string& timeText) {
  std::string line;
  bool first = true;
  for (const Column& col : Columns(wye)) {
    if (!first) line += ',';
    line += first && !names ? timeText : (names ? col.first : col.second);
    first = false;
  }
  return line + "\r\n";
}

std::string TwoDigits(int64_t v) {
  std::string s = std::to_string(v);
  return s.size() < 2 ? "0" + s : s;
}

std::string Lower(std::string s) {
  for (char& ch : s)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return s;
}

void AppendUnit(std::string& out, char32_t u) {
  auto put = [&](uint16_t w) {
    out += static_cast<char>(w & 0xFF);
    out += static_cast<char>(w >> 8);
  };
  if (u >= 0x10000) {
    u -= 0x10000;
    put(static_cast<uint16_t>(0xD800 + (u >> 10)));
    put(static_cast<uint16_t>(0xDC00 + (u & 0x3FF)));
  } else {
    put(static_cast<uint16_t>(u));
  }
}

}  // namespace

std::string Number(double value) {
  if (!std::isfinite(value)) return {};
  const double scaled = std::round(value * 10000.0);
  if (scaled == 0.0) return ".0000";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, scaled / 10000.0, std::chars_format::fixed, 4);
  std::string s(buf, r.ptr);
  if (s.rfind("0.", 0) == 0) s.erase(0, 1);
  if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
  return s;
}

std::string TimeText(double dateTime, const charts::LabelLocale& locale) {
  const charts::DateTimeParts p = charts::DecodeDateTime(dateTime);
  const std::string sep(1, locale.TimeSeparator);
  std::string year = std::to_string(p.year);
  while (year.size() < 4) year = "0" + year;
  return year + "." + TwoDigits(p.month) + "." + TwoDigits(p.day) + " " + TwoDigits(p.hour) + sep +
         TwoDigits(p.minute) + sep + TwoDigits(p.second);
}

std::string DurationText(double span, const charts::LabelLocale& locale) {
  const double msDouble = std::isfinite(span) ? std::round(span * 86400000.0) : 0.0;
  const int64_t ms = msDouble > 0.0 ? static_cast<int64_t>(msDouble) : 0;
  const std::string sep(1, locale.TimeSeparator);
  std::string millis = std::to_string(ms % 1000);
  while (millis.size() < 3) millis = "0" + millis;
  return TwoDigits(ms / 3600000) + sep + TwoDigits(ms / 60000 % 60) + sep + TwoDigits(ms / 1000 % 60) + sep + millis;
}

std::string WyeHeaderLine1() { return Line(true, true, {}); }
std::string WyeHeaderLine2(const std::string& timeText) { return Line(true, false, timeText); }
std::string DeltaHeaderLine1() { return Line(false, true, {}); }
std::string DeltaHeaderLine2(const std::string& timeText) { return Line(false, false, timeText); }
int HeaderColumns(bool wye) { return static_cast<int>(Columns(wye).size()); }

std::string TrendFileName(const std::string& name) {
  if (Lower(name).find("trend") != std::string::npos) return name;
  // A name typed with the files' extension (or given it by the file dialog's
  // filter) keeps one: "mon.csv" is "mon_trend.csv".
  std::string stem = name;
  if (stem.size() > 4 && Lower(stem.substr(stem.size() - 4)) == ".csv") stem.resize(stem.size() - 4);
  return stem + "_trend.csv";
}

std::string EventsFileName(const std::string& trendName) {
  const size_t slash = trendName.find_last_of('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  std::string folder = trendName.substr(0, start);
  std::string file = trendName.substr(start);
  const std::string lower = Lower(file);
  std::string out;
  size_t i = 0;
  for (size_t p; (p = lower.find("trend", i)) != std::string::npos; i = p + 5) out += file.substr(i, p - i) + "event";
  out += file.substr(i);
  if (out == file) {
    const size_t dot = file.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
      out = file + "_event";
    else
      out = file.substr(0, dot) + "_event" + file.substr(dot);
  }
  return folder + out;
}

std::string Utf16LeBytes(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size() * 2);
  size_t i = 0;
  while (i < utf8.size()) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      out += '\0';
      ++i;
      continue;
    }
    int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    if (b >= 0xF5) extra = -1;
    char32_t u = extra == 3 ? (b & 0x07) : extra == 2 ? (b & 0x0F) : (b & 0x1F);
    bool ok = extra > 0;
    for (int k = 1; ok && k <= extra; ++k) {
      if (i + static_cast<size_t>(k) >= utf8.size()) {
        ok = false;
        break;
      }
      const auto c = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) ok = false;
      u = (u << 6) | (c & 0x3F);
    }
    if (ok &&
        ((extra == 2 && (u < 0x800 || (u >= 0xD800 && u < 0xE000))) || (extra == 3 && (u < 0x10000 || u > 0x10FFFF))))
      ok = false;
    if (!ok) {
      AppendUnit(out, 0xFFFD);
      ++i;
      continue;
    }
    AppendUnit(out, u);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

}  // namespace ks::exporting::obrix
