#include "app/file/hxqo_config.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

#include "app/file/hxqo_layout.h"
#include "app/model/configuration.h"
#include "app/model/util_program.h"
#include "app/platform/cp1252.h"
#include "app/platform/numtext.h"

namespace ks::file {

namespace {

// ------------------------------------------------------------ value columns

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f'; }

std::string_view From(std::string_view line, size_t col) {
  return col < line.size() ? line.substr(col) : std::string_view();
}

std::string_view SkipBlanks(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  return s.substr(i);
}

// The integer at the start of s (blanks skipped), as far as it goes; 0 when
// there is none. Out-of-range values saturate.
int32_t LeadingInt(std::string_view s) {
  s = SkipBlanks(s);
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  int64_t v = 0;
  size_t i = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    if (v > int64_t{1} << 32) v = int64_t{1} << 32;
  }
  if (neg) v = -v;
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The floating-point number at the start of s, read in the C notation
// whatever the locale; 0 when there is none.
double LeadingDouble(std::string_view s) {
  s = SkipBlanks(s);
  bool neg = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    neg = s[0] == '-';
    s.remove_prefix(1);
  }
  if (s.empty() || s[0] == '-' || s[0] == '+') return 0.0;
  double v = 0.0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec == std::errc::result_out_of_range) {
    v = HUGE_VAL;
  } else if (ec != std::errc() || p == s.data()) {
    return 0.0;
  }
  return neg ? -v : v;
}

// A number field of a configuration line: the writer prints it right-aligned
// in its width from its first column, so its text there is blanks, then the
// number, which ends at the width's end or, when wider than its width, later,
// before a blank or the line's end (the blank before the next key). A line that ends before the field's
// column has no such field (0, as ever). Any other text is no number: the
// header is damaged, and never reads as 0.
std::string_view NumberField(std::string_view line, size_t col, size_t width, bool decimal) {
  if (col >= line.size()) return {};
  const std::string_view field = line.substr(col);
  size_t i = 0;
  while (i < field.size() && IsBlank(field[i])) ++i;
  const size_t start = i;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) ++i;
  const size_t digitsFrom = i;
  while (i < field.size() && ((field[i] >= '0' && field[i] <= '9') || (decimal && field[i] == '.'))) ++i;
  // What the writer's "%f" gives for a value that is not a number.
  if (decimal && i == digitsFrom)
    for (std::string_view word : {"nan", "inf"})
      if (field.substr(digitsFrom).starts_with(word)) i = digitsFrom + word.size();
  const bool number = i > digitsFrom && std::count(field.begin() + digitsFrom, field.begin() + i, '.') <= 1;
  if (!number || i < width || (i < field.size() && !IsBlank(field[i]))) ThrowCorrupted();
  return field.substr(start, i - start);
}

int32_t FieldInt(std::string_view line, size_t col, size_t width) {
  return LeadingInt(NumberField(line, col, width, false));
}

double FieldDouble(std::string_view line, size_t col, size_t width) {
  return LeadingDouble(NumberField(line, col, width, true));
}

// --------------------------------------------------------------- formatting

int32_t Clamp(int32_t v, int64_t lo, int64_t hi) { return static_cast<int32_t>(std::clamp<int64_t>(v, lo, hi)); }

std::string Nominal(float v) {
  double d = static_cast<double>(v);
  if (!std::isnan(d)) d = std::clamp(d, -999999.99, 9999999.99);
  return num::FormatC("%10.2f", d);
}

std::string Tag(std::string_view name, std::string_view value) {
  std::string s;
  s.reserve(value.size() + 2 * name.size() + 5);
  s += '<';
  s += name;
  s += '>';
  s += value;
  s += "</";
  s += name;
  s += '>';
  return s;
}

// A text value as line 12 carries it: a '<' as "&lt;", so that no value can
// open or close a tag, and a '&' as "&amp;" where what follows it would read
// as one of these two (any other '&' stays as it is, as every writer before
// kept it).
bool StartsEntity(std::string_view rest) { return rest.starts_with("lt;") || rest.starts_with("amp;"); }

std::string EscapeText(std::string_view value) {
  std::string s;
  s.reserve(value.size());
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '<')
      s += "&lt;";
    else if (value[i] == '&' && StartsEntity(value.substr(i + 1)))
      s += "&amp;";
    else
      s += value[i];
  }
  return s;
}

std::string UnescapeText(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && text.substr(i + 1).starts_with("lt;")) {
      s += '<';
      i += 3;
    } else if (text[i] == '&' && text.substr(i + 1).starts_with("amp;")) {
      s += '&';
      i += 4;
    } else {
      s += text[i];
    }
  }
  return s;
}

// Whether s is UTF-8 throughout (shortest forms, no surrogates).
bool IsUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    size_t more = 0;
    char32_t cp = 0, least = 0;
    if (b < 0x80) {
      ++i;
      continue;
    } else if ((b & 0xE0) == 0xC0) {
      more = 1, cp = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      more = 2, cp = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
      more = 3, cp = b & 0x07, least = 0x10000;
    } else {
      return false;
    }
    if (s.size() - i <= more) return false;  // the character is cut off
    for (size_t k = 1; k <= more; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += more + 1;
  }
  return true;
}

// The number of characters of s (of the 8-bit texts each byte is one).
size_t CharacterCount(std::string_view s, TextForm form) {
  if (form != TextForm::Utf8 || !IsUtf8(s)) return s.size();
  size_t n = 0;
  for (char ch : s) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
  return n;
}

// n, or less so that s cut at n ends on a whole character: a UTF-8 name is
// never cut inside a character (any other text holds a character a byte).
size_t CharacterCut(std::string_view s, size_t n, TextForm form) {
  n = std::min(n, s.size());
  if (form != TextForm::Utf8 || n == s.size() || !IsUtf8(s)) return n;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

// The longest start of value, cut on a character, whose written form takes
// at most budget bytes (an escape is written whole or not at all).
std::string_view FittingStart(std::string_view value, size_t budget, TextForm form) {
  size_t n = CharacterCut(value, budget, form);
  while (n > 0 && EscapeText(value.substr(0, n)).size() > budget) n = CharacterCut(value, n - 1, form);
  return value.substr(0, n);
}

std::string CurrencyBytes(const std::u16string& curr) { return text::Utf8ToCp1252(text::Utf16ToUtf8(curr)); }
std::u16string CurrencyFromBytes(std::string_view bytes) { return text::Utf8ToUtf16(text::Cp1252ToUtf8(bytes)); }

std::string Line12(const Configuration& c, std::string_view measName, std::string_view fw, std::string_view ns,
                   std::string_view curr) {
  std::string l =
      " " + num::FormatC(" Armon=%1d", Clamp(c.Armon, 0, 9)) + num::FormatC(" KSVer=%4d ", Clamp(c.KSVer, -999, 9999));
  l += Tag("confMode", std::to_string(c.confMode));
  l += Tag("appMode", std::to_string(c.appMode));
  l += Tag("measName", EscapeText(measName));
  l += Tag("fw", EscapeText(fw));
  l += Tag("ns", EscapeText(ns));
  l += Tag("pm", std::to_string(c.pm));
  l += Tag("curr", EscapeText(curr));
  l += Tag("pd", std::to_string(c.pd));
  l += Tag("mt", std::to_string(c.mt));
  l += Tag("ne", std::to_string(c.ne));
  l += Tag("nde", std::to_string(c.nde));
  l += Tag("np", std::to_string(c.np));
  l += Tag("cm", std::to_string(c.cm));
  l += " 678901234 ";
  return l;
}

// The texts of line 12 as it carries them.
struct Line12Texts {
  std::string measName, fw, ns, curr;
};

// Line 12's texts within 255 bytes: they share what the fixed part leaves,
// the firmware and serial texts first, then the currency, then the name.
Line12Texts FittingLine12Texts(const Configuration& c) {
  Line12Texts t{c.measName, c.fw, c.ns, CurrencyBytes(c.curr)};
  if (Line12(c, t.measName, t.fw, t.ns, t.curr).size() <= kMaxStringLength) return t;
  const size_t fixed = Line12(c, "", "", "", "").size();
  if (fixed > kMaxStringLength) throw io::WriteError("configuration line too long");
  size_t budget = kMaxStringLength - fixed;
  auto take = [&budget](std::string& s, TextForm form) {
    s = std::string(FittingStart(s, budget, form));
    budget -= EscapeText(s).size();
  };
  take(t.fw, TextForm::Cp1252);
  take(t.ns, TextForm::Cp1252);
  take(t.curr, TextForm::Cp1252);
  take(t.measName, TextForm::Utf8);
  return t;
}

std::string CappedLine12(const Configuration& c) {
  const Line12Texts t = FittingLine12Texts(c);
  return Line12(c, t.measName, t.fw, t.ns, t.curr);
}

// A string as the file keeps it: at most 255 bytes, cut on a character.
std::string_view KeptString(std::string_view s, TextForm form) {
  return s.substr(0, CharacterCut(s, kMaxStringLength, form));
}

// A note as it is written: a NUL it began with would make it the
// configuration block's first line.
std::string_view NoteText(std::string_view n) {
  while (!n.empty() && n.front() == '\0') n.remove_prefix(1);
  return n;
}

std::string ReadLine(io::ByteSource& in) { return ReadString(in); }

// The tags line 12 carries, and those of them that hold texts.
constexpr std::string_view kLineTags[] = {"confMode", "appMode", "measName", "fw",  "ns", "pm", "curr",
                                          "pd",       "mt",      "ne",       "nde", "np", "cm"};
constexpr std::string_view kTextTags[] = {"measName", "fw", "ns", "curr"};

// Line 12's tags, each read where it stands: the line is walked from its
// start, and what lies between a tag's opening and its closing is its value,
// never a tag of its own (a name such as "<ns> monitor day", written before
// values were escaped, reads as itself, and the serial number from its own
// tag). A tag is whole (its opening, then its closing), absent (neither half:
// a line of an older writer), or damaged (one half without the other, or the
// closing first, as a changed byte leaves it). Of a tag met twice the first
// counts.
class LineTags {
 public:
  enum class Form { Absent, Whole, Damaged };
  struct Found {
    Form form = Form::Absent;
    std::string_view value;
  };

  explicit LineTags(std::string_view line) {
    size_t i = 0;
    while (i < line.size()) {
      if (line[i] != '<') {
        ++i;
        continue;
      }
      const std::string_view rest = line.substr(i);
      bool met = false;
      for (size_t t = 0; t < std::size(kLineTags) && !met; ++t) {
        const std::string open = "<" + std::string(kLineTags[t]) + ">";
        const std::string close = "</" + std::string(kLineTags[t]) + ">";
        if (rest.starts_with(close)) {
          // A closing that no opening stands before.
          found_[t].form = Form::Damaged;
          i += close.size();
          met = true;
        } else if (rest.starts_with(open)) {
          const size_t from = i + open.size(), to = line.find(close, from);
          met = true;
          if (to == std::string_view::npos) {
            found_[t].form = Form::Damaged;
            i = from;
          } else {
            if (found_[t].form == Form::Absent) found_[t] = {Form::Whole, line.substr(from, to - from)};
            i = to + close.size();
          }
        }
      }
      if (!met) ++i;
    }
  }

  Found Of(std::string_view tag) const {
    for (size_t t = 0; t < std::size(kLineTags); ++t)
      if (kLineTags[t] == tag) return found_[t];
    return {};
  }

  // Whether the line's texts are escaped: a writer that escapes writes no
  // '<' inside a value, so a value that holds one was written before values
  // were escaped, and every text of the line means what it holds ("&lt;"
  // typed by a user included). A line without a '<' in its values can not
  // tell; it is read as the program writes it now.
  bool Escaped() const {
    for (std::string_view text : kTextTags)
      if (Of(text).form == Form::Whole && Of(text).value.find('<') != std::string_view::npos) return false;
    return true;
  }

 private:
  Found found_[std::size(kLineTags)];
};

[[noreturn]] void ThrowDamagedTag(std::string_view tag, std::string_view what) {
  throw io::ReadError(io::ReadFailure::Corrupt,
                      "the configuration tag <" + std::string(tag) + "> " + std::string(what));
}

// A text tag: its value, or current when the line has no such tag (a line of
// an older writer). A tag a changed byte broke is a damaged file, never the
// value the configuration had before.
std::string TagText(const LineTags& tags, std::string_view tag, const std::string& current) {
  const LineTags::Found f = tags.Of(tag);
  switch (f.form) {
    case LineTags::Form::Absent: return current;
    case LineTags::Form::Damaged: ThrowDamagedTag(tag, "is damaged");
    case LineTags::Form::Whole: break;
  }
  return tags.Escaped() ? UnescapeText(f.value) : std::string(f.value);
}

// An integer tag likewise; a value that is no whole number (a changed digit,
// an empty value) is damage too, never the 0 it would otherwise read as.
int32_t TagInt(const LineTags& tags, std::string_view tag, int32_t current) {
  const LineTags::Found f = tags.Of(tag);
  switch (f.form) {
    case LineTags::Form::Absent: return current;
    case LineTags::Form::Damaged: ThrowDamagedTag(tag, "is damaged");
    case LineTags::Form::Whole: break;
  }
  const std::optional<int32_t> v = num::ParseInt32(f.value);
  if (!v) ThrowDamagedTag(tag, "holds no number");
  return *v;
}

// The application mode of line 12. It decides what the tail and the records
// hold, so among the other tags it must be there: only a line without any of
// the tags (an older writer's) keeps current. Any whole number is taken, also
// a mode the program's table does not name (an instrument's newer mode), so
// that what a download saved opens again.
int32_t ReadAppMode(const LineTags& tags, int32_t current) {
  if (tags.Of("appMode").form == LineTags::Form::Absent) {
    for (std::string_view other : kLineTags)
      if (tags.Of(other).form != LineTags::Form::Absent) ThrowDamagedTag("appMode", "is missing");
    return current;
  }
  return TagInt(tags, "appMode", current);
}

void PutInputGroup(io::ByteSink& out, const InputGroupSettings& g) {
  out.f32(g.clampScale);
  out.i32(g.nominalRange);
  out.u32(g.sensitivity);
  out.u32(g.clampType);
  out.u32(g.currentRatio.numerator);
  out.u32(g.currentRatio.denominator);
  out.u32(g.voltageRatio.numerator);
  out.u32(g.voltageRatio.denominator);
}

void GetInputGroup(io::ByteSource& in, InputGroupSettings& g) {
  g.clampScale = in.f32();
  g.nominalRange = in.i32();
  g.sensitivity = in.u32();
  g.clampType = in.u32();
  g.currentRatio.numerator = in.u32();
  g.currentRatio.denominator = in.u32();
  g.voltageRatio.numerator = in.u32();
  g.voltageRatio.denominator = in.u32();
}

// The eleven motor values in their stored order.
constexpr float MotorRatings::*kMotorFields[] = {
    &MotorRatings::ratedPowerKW,        &MotorRatings::ratedPowerHP,       &MotorRatings::ratedSpeed,
    &MotorRatings::ratedVoltage,        &MotorRatings::ratedCurrent,       &MotorRatings::ratedFrequency,
    &MotorRatings::ratedCosPhi,         &MotorRatings::ratedServiceFactor, &MotorRatings::designType,
    &MotorRatings::mechanicalPowerUnit, &MotorRatings::torqueUnit};
static_assert(sizeof kMotorFields / sizeof kMotorFields[0] == 11);

}  // namespace

std::string ReadString(io::ByteSource& in) {
  uint32_t n = in.u32();
  if (n > kMaxStringLength) ThrowCorrupted();
  std::string s(n, '\0');
  in.bytes(s.data(), n);
  return s;
}

void WriteString(io::ByteSink& out, std::string_view s) {
  s = KeptString(s, TextForm::Cp1252);
  out.u32(static_cast<uint32_t>(s.size()));
  out.bytes(s.data(), s.size());
}

std::string GetTagValue(std::string_view line, std::string_view tag, std::string_view def) {
  std::string open = "<" + std::string(tag) + ">";
  std::string close = "</" + std::string(tag) + ">";
  size_t b = line.find(open);
  size_t d = line.find(close);
  if (b == std::string_view::npos) return std::string(def);
  if (d == std::string_view::npos || b >= d) return std::string(def);
  size_t start = b + open.size();
  if (start > d) return std::string(def);
  return std::string(line.substr(start, d - start));
}

std::vector<std::string> FormatConfigLines(const Configuration& c) {
  std::vector<std::string> lines;
  lines.reserve(kConfigLineCount);
  lines.push_back(std::string(" Tipo=") + c.Tipo);
  for (int ch = 0; ch < 8; ++ch) {
    std::string l = num::FormatC(" Canal=%2d", ch) + num::FormatC(" Dip=%4d", Clamp(c.Dip[ch], -999, 9999)) +
                    num::FormatC(" Pico=%4d", Clamp(c.Pico[ch], -999, 9999)) +
                    num::FormatC(" Umbral=%4d", Clamp(c.Umbral[ch], -999, 9999)) +
                    (c.interruptionFlags[ch] ? " Interrupciones" : " NoRegistraInte");
    lines.push_back(l);
  }
  auto w7 = [](int32_t v) { return Clamp(v, -999999, 9999999); };
  lines.push_back(" " + num::FormatC(" Me=%10d", Clamp(c.Me, -999999999, INT32_MAX)) +
                  num::FormatC(" PT=%7d", w7(c.PT)) + num::FormatC(" ST=%7d", w7(c.ST)) +
                  num::FormatC(" PC=%7d", w7(c.PC)) + num::FormatC(" SC=%7d", w7(c.SC)));
  lines.push_back("  VNom=" + Nominal(c.VNom) + " CNom=" + Nominal(c.CNom) + " FNom=" + Nominal(c.FNom) +
                  num::FormatC(" Topol=%7d", w7(c.Topol)) + num::FormatC(" Idiom=%7d", w7(c.Idiom)) +
                  " NomFa=" + std::string(1, c.NomFa));
  lines.push_back(CappedLine12(c));
  for (auto& l : lines) l[0] = '\0';
  return lines;
}

void WriteConfigBlock(io::ByteSink& out, Configuration& c) {
  c.KSVer = ProgramBuildNumber;
  for (const auto& l : FormatConfigLines(c)) WriteString(out, l);
  out.f64(c.fileStartTime);
  out.f64(c.fileEndTime);
  out.u8(c.eventsDownloaded);
  out.u8(c.screensDownloaded);
  out.f32(c.demandCurrent);
  PutInputGroup(out, c.phaseInputs);
  PutInputGroup(out, c.neutralInputs);
  for (const auto& t : c.tariffs) {
    out.f32(t.periodStart);
    out.f32(t.rate);
  }
  out.i32(c.firmwareNumber);
  if (c.appMode == kAppMotorAnalyzer) {
    for (auto f : kMotorFields) out.f32(c.motorRatings.*f);
  }
}

void ReadConfigBlock(io::ByteSource& in, Configuration& c, int version) {
  c.readFromFile = 1;
  for (int ch = 0; ch < 8; ++ch) {
    std::string l = ReadLine(in);
    std::string_view v(l);
    if (v.substr(std::min<size_t>(1, v.size()), 6) != "Canal=") continue;
    c.Dip[ch] = FieldInt(v, 14, 4);
    c.Pico[ch] = FieldInt(v, 24, 4);
    c.Umbral[ch] = FieldInt(v, 36, 4);
    if (v.size() >= 55 && v.substr(41, 14) == "Interrupciones") c.interruptionFlags[ch] = 1;
  }
  {
    std::string l = ReadLine(in);
    std::string_view v(l);
    c.Me = FieldInt(v, 5, 10);
    c.PT = FieldInt(v, 19, 7);
    c.ST = FieldInt(v, 30, 7);
    c.PC = FieldInt(v, 41, 7);
    c.SC = FieldInt(v, 52, 7);
  }
  {
    std::string l = ReadLine(in);
    std::string_view v(l);
    c.VNom = static_cast<float>(FieldDouble(v, 7, 10));
    c.CNom = static_cast<float>(FieldDouble(v, 23, 10));
    c.FNom = static_cast<float>(FieldDouble(v, 39, 10));
    c.Topol = FieldInt(v, 56, 7);
    c.Idiom = FieldInt(v, 70, 7);
    if (v.size() > 84) c.NomFa = v[84];
  }
  {
    std::string l = ReadLine(in);
    std::string_view v(l);
    c.Armon = FieldInt(v, 8, 1);
    if (c.Armon != 0 && c.Armon != 1) c.Armon = 0;
    c.KSVer = FieldInt(v, 16, 4);
    const LineTags tags(From(v, 1));
    c.confMode = TagInt(tags, "confMode", c.confMode);
    c.appMode = ReadAppMode(tags, c.appMode);
    c.measName = TagText(tags, "measName", c.measName);
    c.fw = TagText(tags, "fw", c.fw);
    c.ns = TagText(tags, "ns", c.ns);
    c.pm = TagInt(tags, "pm", c.pm);
    c.curr = CurrencyFromBytes(TagText(tags, "curr", CurrencyBytes(c.curr)));
    c.pd = TagInt(tags, "pd", c.pd);
    c.mt = TagInt(tags, "mt", c.mt);
    c.ne = TagInt(tags, "ne", c.ne);
    if (version >= 53) c.nde = TagInt(tags, "nde", c.nde);
    c.np = TagInt(tags, "np", c.np);
    c.cm = TagInt(tags, "cm", c.cm);
  }
  const int32_t ks = c.KSVer;
  if (ks >= 4004) {
    c.fileStartTime = in.f64();
    c.fileEndTime = in.f64();
  }
  if (ks >= 4016) {
    c.eventsDownloaded = in.u8();
    c.screensDownloaded = in.u8();
  }
  if ((ks >= 4031 && ks <= 4034) || ks >= 4201) c.demandCurrent = in.f32();
  if (version >= 54) {
    GetInputGroup(in, c.phaseInputs);
    GetInputGroup(in, c.neutralInputs);
    for (auto& t : c.tariffs) {
      t.periodStart = in.f32();
      t.rate = in.f32();
    }
    c.firmwareNumber = in.i32();
    if (c.appMode == kAppMotorAnalyzer) {
      for (auto f : kMotorFields) c.motorRatings.*f = in.f32();
    }
  }
}

FileStart ReadFileStart(io::ByteSource& in, Configuration& c) {
  FileStart r;
  char header[kHeaderLength];
  in.bytes(header, kHeaderLength);
  r.version = ParseHeaderVersion(std::string_view(header, kHeaderLength));
  r.accepted = IsAcceptedVersion(r.version);
  if (!r.accepted || r.version == 10) return r;
  if (r.version >= 54) c.deviceType = ReadString(in);
  c.recordingLocation = ReadString(in);
  c.client = ReadString(in);
  const uint32_t count = in.u32();
  for (uint32_t i = 0; i < count; ++i) {
    std::string s = ReadString(in);
    if (s.empty() || s[0] != '\0') {
      c.notes.push_back(std::move(s));
      continue;
    }
    r.hasConfigBlock = true;
    r.tipo = s.size() > 6 ? s[6] : '\0';
    break;
  }
  return r;
}

void WriteFileStart(io::ByteSink& out, Configuration& c) {
  out.bytes(kWrittenHeader, kHeaderLength);
  WriteString(out, c.deviceType);
  WriteString(out, c.recordingLocation);
  WriteString(out, c.client);
  out.u32(static_cast<uint32_t>(c.notes.size() + kConfigLineCount));
  for (const auto& n : c.notes) WriteString(out, NoteText(n));
  WriteConfigBlock(out, c);
}

std::vector<ShortenedText> TextsShortenedOnSave(const Configuration& c) {
  std::vector<ShortenedText> out;
  auto check = [&out](ShortenedText::Field field, size_t note, std::string_view whole, std::string_view kept,
                      TextForm form) {
    if (kept.size() == whole.size()) return;
    out.push_back({field, note, std::string(whole), std::string(kept), CharacterCount(whole, form),
                   CharacterCount(kept, form),
                   form == TextForm::Utf8 && IsUtf8(kept) ? std::string(kept) : text::Cp1252ToUtf8(kept)});
  };
  using F = ShortenedText::Field;
  check(F::ModelNumber, 0, c.deviceType, KeptString(c.deviceType, TextForm::Cp1252), TextForm::Cp1252);
  check(F::RecordingLocation, 0, c.recordingLocation, KeptString(c.recordingLocation, TextForm::Cp1252),
        TextForm::Cp1252);
  check(F::Client, 0, c.client, KeptString(c.client, TextForm::Cp1252), TextForm::Cp1252);
  for (size_t i = 0; i < c.notes.size(); ++i) {
    const std::string_view note = NoteText(c.notes[i]);
    check(F::Note, i, note, KeptString(note, TextForm::Cp1252), TextForm::Cp1252);
  }
  const Line12Texts kept = FittingLine12Texts(c);
  check(F::MeasurementName, 0, c.measName, kept.measName, TextForm::Utf8);
  check(F::Firmware, 0, c.fw, kept.fw, TextForm::Cp1252);
  check(F::SerialNumber, 0, c.ns, kept.ns, TextForm::Cp1252);
  const std::string curr = CurrencyBytes(c.curr);
  check(F::Currency, 0, curr, kept.curr, TextForm::Cp1252);
  return out;
}

RecordSection ReadRecordSection(io::ByteSource& in) {
  RecordSection s;
  s.recordingInterval = in.f64();
  s.count = in.u32();
  return s;
}

void WriteRecordSection(io::ByteSink& out, double recordingInterval, uint32_t count) {
  out.f64(recordingInterval);
  out.u32(count);
}

}  // namespace ks::file
