#include "app/reports/standards/rtf_report.h"

#include <unistd.h>

#include <boost/algorithm/string/replace.hpp>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "app/charts/kit/label_format.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/util_files.h"
#include "app/platform/cp1252.h"
#include "app/platform/numtext.h"
#include "app/platform/replacement_file.h"

namespace ks::reports {
namespace {

void AppendSignedUnicode(std::string& out, uint16_t unit) {
  // RTF reads the number of \u as a signed 16-bit value.
  const int n = unit > 32767 ? static_cast<int>(unit) - 65536 : static_cast<int>(unit);
  out += "\\u";
  out += std::to_string(n);
  out += '?';
}

// The escapes an ASCII character needs; false when it needs none.
bool AppendAsciiEscape(std::string& out, char c) {
  switch (c) {
    case '\\': out += "\\\\"; return true;
    case '{': out += "\\{"; return true;
    case '}': out += "\\}"; return true;
    default: return false;
  }
}

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

std::string MergeRtfTemplate(const str_map& items, std::string text) {
  for (const str_pair& item : items) boost::algorithm::replace_all(text, "$" + item.first + "$", item.second);
  return text;
}

std::string RtfEscape(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t u = text[i];
    if (u == u'\r' || u == u'\n') {
      if (u == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
      out += "\\par ";
    } else if (u > 127) {
      AppendSignedUnicode(out, static_cast<uint16_t>(u));
    } else if (!AppendAsciiEscape(out, static_cast<char>(u))) {
      out += static_cast<char>(u);
    }
  }
  return out;
}

std::string RtfEscapeBytes(std::string_view bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == '\r' || b == '\n') {
      if (b == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      out += "\\par ";
    } else if (b >= 0x80) {
      out += "\\'";
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
    } else if (!AppendAsciiEscape(out, static_cast<char>(b))) {
      out += static_cast<char>(b);
    }
  }
  return out;
}

ReportCaptions ReportCaptions::FromTextTable() {
  using texts::Label;
  using texts::Tx;
  auto wide = [](Label l) { return text::Utf8ToUtf16(Tx(l)); };
  ReportCaptions c;
  c.noEvents = wide(Label::CadenaNoEvents);
  c.ms = wide(Label::CadenaMs);
  c.valuePass = wide(Label::CadenaValuePass);
  c.valueFail = wide(Label::CadenaValueFail);
  c.valuePassLong = wide(Label::CadenaValuePassLong);
  c.valueFailLong = wide(Label::CadenaValueFailLong);
  return c;
}

std::string PassFailText(std::string_view resultText, const ReportCaptions& captions) {
  return RtfEscape(resultText == "1" ? captions.valuePass : captions.valueFail);
}

std::string PassFailLongText(bool pass, bool longForm, const ReportCaptions& captions) {
  if (longForm) return RtfEscape(pass ? captions.valuePassLong : captions.valueFailLong);
  return RtfEscape(pass ? captions.valuePass : captions.valueFail);
}

std::string FieldText(const char* field, size_t width) {
  size_t n = 0;
  while (n < width && field[n] != '\0') ++n;
  std::string out = RtfEscapeBytes(std::string_view(field, n));
  return out.empty() ? "-" : out;
}

std::string FloatText(float value) {
  // The general form of at most six digits, with the user's separator as
  // the report's dates take the user's formats.
  std::string out = num::FormatC("%g", static_cast<double>(value));
  for (char& c : out)
    if (c == '.') c = charts::CurrentLabelLocale().DecimalSeparator;
  return out.empty() ? "-" : out;
}

std::string IntText(int64_t value) { return std::to_string(value); }

std::string DateTimeText(double dateTime) { return charts::FormatDateTimePicture("c", dateTime); }
std::string DateText(double dateTime) { return charts::FormatDateTimePicture("ddddd", dateTime); }
std::string EventStartText(double dateTime) { return charts::FormatDateTimePicture("mm-dd-yyyy hh:nn:ss", dateTime); }
std::string EventDurationText(double span) { return charts::FormatDateTimePicture("hh:nn:ss", span); }
int MillisecondPart(double dateTime) { return charts::DecodeDateTime(dateTime).msec; }

std::string NumberText(double value) {
  if (std::isnan(value)) return "-";
  return charts::FormatFloatPicture("#0.##", value);
}

SpanParts SplitSpan(double span) {
  SpanParts p{};
  // Beyond a million years of milliseconds there is nothing to print.
  if (!std::isfinite(span) || std::fabs(span) > 365e6) return p;
  int64_t ms = std::llround(span * 86400000.0);
  const bool negative = ms < 0;
  if (negative) ms = -ms;
  p.days = ms / 86400000;
  int64_t rest = ms % 86400000;
  p.hours = static_cast<int>(rest / 3600000);
  p.minutes = static_cast<int>(rest / 60000 % 60);
  p.seconds = static_cast<int>(rest / 1000 % 60);
  p.milliseconds = static_cast<int>(rest % 1000);
  if (negative) p.days = -p.days;
  return p;
}

std::string ChooseTemplate(const std::string& folder, const std::string& stem, const std::string& language) {
  const std::string base = folder + "Template-" + stem + "-";
  bool plain = !language.empty();
  for (char c : language) {
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!ok) plain = false;
  }
  if (plain) {
    if (FileIsReadable(base + language + ".rtf")) return base + language + ".rtf";
    const std::string two = language.substr(0, 2);
    if (FileIsReadable(base + two + ".rtf")) return base + two + ".rtf";
  }
  return base + "default.rtf";
}

ReportStatus WriteRtfReport(const str_map& items, const std::string& templatePath, const std::string& targetPath,
                            const std::atomic<bool>* cancel) {
  std::ifstream in(templatePath, std::ios::binary);
  if (!in) return {false, "Cannot read the report template " + templatePath + ": " + ErrnoText()};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return {false, "Cannot read the report template " + templatePath};
  in.close();
  const std::string report = MergeRtfTemplate(items, std::move(text));

  // Written beside the target and renamed over it when whole: unnamed while
  // it is written where the file system allows, so a writer killed on the way
  // leaves nothing (elsewhere a named one that the next report removes).
  io::ReplacementFile temp;
  auto fail = [&]() {
    const std::string why = "Cannot write the report " + targetPath + ": " + ErrnoText();
    temp.Abandon();
    return ReportStatus{false, why};
  };
  if (!temp.Create(targetPath, ".", ".")) return fail();
  size_t done = 0;
  while (done < report.size()) {
    const ssize_t n = write(temp.fd(), report.data() + done, report.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail();
    }
    done += static_cast<size_t>(n);
  }
  if (fsync(temp.fd()) != 0) return fail();
  if (cancel && cancel->load()) {
    temp.Abandon();
    return {false, "The report was cancelled"};
  }
  if (!temp.Commit()) return fail();
  return {true, {}};
}

}  // namespace ks::reports
