#include "app/reports/dialog/page_frame.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "app/charts/kit/label_format.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::reports {

namespace {

int Trunc(double v) { return static_cast<int>(v); }

int CharacterCount(const std::string& text) {
  int n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

double LocalNowDateTime() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return charts::EncodeDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

FrameSettings FrameSettings::FromTextTable() {
  using texts::Label;
  using texts::Tx;
  FrameSettings s;
  s.reportDateTimeLabel = Tx(Label::CadenaReportDateTime);
  s.pageLabel = Tx(Label::CadenaPage);
  s.noLogoImage = Tx(Label::lblNoLogoImage);
  s.invalidExtension = Tx(Label::LabelInvFileExt);
  s.invalidLogoSize = Tx(Label::lblInvalidLogoSize);
  s.printedAt = charts::FormatDateTimePicture("c", LocalNowDateTime());
  return s;
}

std::string FileNamePart(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

PageFrame::PageFrame(PrintJob& job, FrameSettings settings, LogoLoader* loader, MessageSink message)
    : job_(job), settings_(std::move(settings)), loader_(loader), message_(std::move(message)) {}

PageFrame::Metrics PageFrame::StartHeader(int w, int h, const std::string* fileName) {
  PrintCanvas& c = job_.canvas();
  Metrics m;
  m.d = Trunc(std::sqrt(static_cast<float>(w) * static_cast<float>(w) + static_cast<float>(h) * static_cast<float>(h)));
  c.SetFontSize(10);
  c.SetBold(false);
  m.h10 = c.TextHeight("ABJLpqlf");
  if (fileName) {
    m.sw = c.TextWidth(kFittedSampleText);
    m.fw = CharacterCount(*fileName) >= 20 ? c.TextWidth(*fileName) : m.sw;
  }
  c.SetFontSize(5);
  m.h5 = c.TextHeight("ABJLpqlf");
  m.band = 3 * (m.h5 + m.h10);
  return m;
}

void PageFrame::DrawTitle(int w, int h, const std::string& title, int left, int right) {
  if (title.empty()) return;
  PrintCanvas& c = job_.canvas();
  const int gap = Trunc(0.01 * w);
  const int from = left + gap, to = std::max(from, right - gap);
  // Centred on the page where it fits there, else as near to that as the
  // room between the logo and the boxes lets it stand.
  auto place = [&](int textWidth) {
    return std::max(from, std::min(Trunc(0.5 * w - 0.5 * textWidth), to - textWidth));
  };
  for (int size = 8; size >= 7; --size) {
    c.SetFontSize(size);
    const int tw = c.TextWidth(title);
    if (tw <= to - from) {
      c.TextOut(place(tw), Trunc(0.06 * h), title);
      return;
    }
  }
  // Two lines, parted after the sentence (or at the blank) nearest the middle.
  size_t cut = std::string::npos;
  for (const char* mark : {". ", " "}) {
    for (size_t at = title.find(mark); at != std::string::npos; at = title.find(mark, at + 1)) {
      const size_t end = at + std::char_traits<char>::length(mark) - 1;
      const auto off = [&](size_t k) { return k > title.size() / 2 ? k - title.size() / 2 : title.size() / 2 - k; };
      if (cut == std::string::npos || off(end) < off(cut)) cut = end;
    }
    if (cut != std::string::npos) break;
  }
  if (cut == std::string::npos) {
    c.TextOut(from, Trunc(0.06 * h), title);
    return;
  }
  const std::string first = title.substr(0, title[cut] == ' ' ? cut : cut + 1);
  const std::string second = title.substr(cut + 1);
  for (int size = 8; size >= kSmallestTitleSize; --size) {
    c.SetFontSize(size);
    const int w1 = c.TextWidth(first), w2 = c.TextWidth(second);
    if (size > kSmallestTitleSize && std::max(w1, w2) > to - from) continue;
    const int th = c.TextHeight(title);
    const int top = Trunc(0.06 * h - 0.5 * th);
    c.TextOut(place(w1), top, first);
    c.TextOut(place(w2), top + th, second);
    return;
  }
}

int PageFrame::EndHeader(int w, int h, const Metrics& m, const std::string& title, int boxesLeft) {
  PrintCanvas& c = job_.canvas();
  logoRight_ = 0;
  if (settings_.printLogo) {
    DrawReportLogo(Trunc(0.02 * w), Trunc(0.02 * h), w, h, m.band, false);
    logoPrinted_ = true;
  }
  c.SetBold(false);
  DrawTitle(w, h, title, std::max(Trunc(0.02 * w), logoRight_), boxesLeft);
  c.SetPenWidth(m.d / 500);
  c.SetBrushClear(true);
  c.Rectangle({Trunc(0.02 * w), Trunc(0.02 * h), Trunc(0.98 * w), Trunc(0.98 * h)});
  c.SetFontSize(8);
  c.SetBold(false);
  return Trunc(m.band + 0.03 * h);
}

int PageFrame::DrawPageHeader(int w, int h, const std::string& title, const std::string& measurementPath) {
  PrintCanvas& c = job_.canvas();
  const Metrics m = StartHeader(w, h, nullptr);
  const std::string name = FileNamePart(measurementPath);
  const std::string page = settings_.pageLabel + std::to_string(job_.pageNumber());
  const int x = Trunc(0.74 * w);
  c.SetFontSize(5);
  c.TextOut(x, Trunc(0.054 * h), settings_.fileNameLabel);
  c.TextOut(x, Trunc(0.023 * h), settings_.reportDateTimeLabel);
  c.SetFontSize(8);
  c.TextOut(x, Trunc(0.054 * h + m.h5), name);
  c.TextOut(x, Trunc(0.023 * h + m.h5), settings_.printedAt);
  c.TextOut(Trunc(0.91 * w), Trunc(0.023 * h + m.h5), page);
  c.SetPenWidth(m.d / 500);
  c.SetBrushClear(true);
  const double top = 0.02 * h;
  const double box = 1.3 * m.h5 + m.h10;
  c.Rectangle({Trunc(0.725 * w), Trunc(top), Trunc(0.895 * w), Trunc(top + box)});
  c.Rectangle({Trunc(0.895 * w), Trunc(top), Trunc(0.895 * w), Trunc(top + 1.75 * m.h5 + m.h10)});
  c.Rectangle({Trunc(0.725 * w), Trunc(top + box), Trunc(0.98 * w), Trunc(top + 2 * box)});
  return EndHeader(w, h, m, title, Trunc(0.725 * w));
}

int PageFrame::DrawFittedPageHeader(int w, int h, const std::string& title, const std::string& measurementPath) {
  PrintCanvas& c = job_.canvas();
  const std::string name = FileNamePart(measurementPath);
  const Metrics m = StartHeader(w, h, &name);
  const std::string page = settings_.pageLabel + std::to_string(job_.pageNumber());
  const double r = 0.98 * w;
  const double fileX = r - 1.425 * m.sw - m.fw + 0.01 * w;
  const double dateX = r - 1.425 * m.sw + m.h5;
  c.SetFontSize(5);
  c.TextOut(Trunc(fileX), Trunc(0.023 * h), settings_.fileNameLabel);
  c.TextOut(Trunc(dateX), Trunc(0.023 * h), settings_.reportDateTimeLabel);
  c.SetFontSize(8);
  c.TextOut(Trunc(fileX), Trunc(0.023 * h + m.h5), name);
  c.TextOut(Trunc(dateX), Trunc(0.023 * h + m.h5), settings_.printedAt);
  c.TextOut(Trunc(r - 0.5 * m.sw + m.h5), Trunc(0.023 * h + m.h5), page);
  c.SetPenWidth(m.d / 500);
  c.SetBrushClear(true);
  const int top = Trunc(0.02 * h);
  const int bottom = Trunc(0.02 * h + 1.15 * (m.h5 + m.h10));
  c.Rectangle({Trunc(r - 1.425 * m.sw), top, Trunc(r - 0.5 * m.sw), bottom});
  c.Rectangle({Trunc(r - 0.5 * m.sw), top, Trunc(r), bottom});
  c.Rectangle({Trunc(r - 1.425 * m.sw - m.fw), top, Trunc(r - 1.425 * m.sw), bottom});
  return EndHeader(w, h, m, title, Trunc(r - 1.425 * m.sw - m.fw));
}

void PageFrame::Report(const std::string& message, bool checkOnly) {
  if (!checkOnly) {
    if (drawMessageShown_) return;
    drawMessageShown_ = true;
  }
  if (message_) message_(message);
}

int PageFrame::DrawReportLogo(int x, int y, int w, int h, int band, bool checkOnly) {
  if (!loader_) return 0;
  const std::string& path = settings_.logoPath;
  const LogoLoader::Header header = loader_->ReadHeader(path);
  switch (header.status) {
    case LogoLoader::Status::Ok: break;
    case LogoLoader::Status::BadExtension: Report(settings_.invalidExtension, checkOnly); return 0;
    case LogoLoader::Status::CannotOpen:
    case LogoLoader::Status::CannotDecode: Report(settings_.noLogoImage, checkOnly); return 0;
  }
  // The size comes from the file's header, before anything is decoded; a
  // picture without height or width cannot be drawn.
  if (header.width > kLogoMaxWidth || header.height > kLogoMaxHeight) {
    Report(settings_.invalidLogoSize, checkOnly);
    return 0;
  }
  if (header.width <= 0 || header.height <= 0) {
    Report(settings_.noLogoImage, checkOnly);
    return 0;
  }
  const PrintImage image = loader_->Decode(path);
  if (!image.pixels) {
    Report(settings_.noLogoImage, checkOnly);
    return 0;
  }
  if (checkOnly) return 1;
  PrintCanvas& c = job_.canvas();
  int lw = static_cast<int>(static_cast<long long>(band) * header.width / header.height);
  if (lw > 0.5 * w) lw = Trunc(0.5 * w);
  c.Rectangle({x, y, x + lw, y + band});
  logoRight_ = x + lw;
  c.StretchImage({Trunc(x + 0.005 * w), Trunc(y + 0.005 * h), Trunc(x + 0.98 * lw), Trunc(y + 0.98 * band)}, image);
  return 1;
}

PrintRect ChartPageRect(int i, int columns, int rows, int w, int h) {
  if (columns <= 0 || rows <= 0) return {};
  const int col = i % columns;
  const int row = i / columns;
  const int top0 = Trunc(0.095 * h);
  const int u = Trunc(0.88 * h);
  PrintRect r;
  r.left = Trunc(col * w / columns + 0.03 * w);
  r.right = Trunc((col + 1) * w / columns - 0.03 * w);
  r.top = top0 + row * u / rows;
  r.bottom = Trunc((row + 1) * u / rows - 0.002 * u + top0);
  return r;
}

}  // namespace ks::reports
