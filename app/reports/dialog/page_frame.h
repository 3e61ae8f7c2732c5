// The frame of every printed page: the header band (file name, date and time
// of printing, page number, title, logo) and the page border, in two
// variants (boxes at fixed fractions of the width, or sized from the texts and
// anchored at the right margin); the logo loader that checks and draws the
// logo; and the rectangle of a chart in a page grid. The page printers of the
// report dialog and of the main window's "Print current page" draw their
// pages inside it.
#pragma once

#include <functional>
#include <string>

#include "app/reports/dialog/print_canvas.h"

namespace ks::reports {

// The largest logo picture accepted, in pixels.
inline constexpr int kLogoMaxWidth = 800;
inline constexpr int kLogoMaxHeight = 480;

// What the frame reads of a logo file: its header first (size, without
// decoding), then the picture.
class LogoLoader {
 public:
  enum class Status { Ok, CannotOpen, BadExtension, CannotDecode };
  struct Header {
    Status status = Status::CannotOpen;
    int width = 0;
    int height = 0;
  };
  virtual ~LogoLoader() = default;
  // Opens the file and reads its size; BadExtension unless the extension is
  // .bmp, .gif, .jpg or .jpeg in any case.
  virtual Header ReadHeader(const std::string& path) = 0;
  // The decoded picture; no pixels when it cannot be decoded.
  virtual PrintImage Decode(const std::string& path) = 0;
};

// The texts and settings the frame reads (the report dialog's logo box and
// path, its file-name label, the main window's texts).
struct FrameSettings {
  bool printLogo = false;
  std::string logoPath;
  std::string fileNameLabel = "Filename";
  std::string reportDateTimeLabel = "Report Date/Time";
  std::string pageLabel = "Page ";
  std::string noLogoImage = "Please select a logo image.";
  std::string invalidExtension = "Invalid file extension";
  std::string invalidLogoSize = "Invalid logo size. Maximum dimension: 800px * 480px";
  std::string printedAt;  // the date and time of printing, as the locale writes it

  // The main window's current texts and the current date and time; the
  // dialog's own label and logo settings are left at the defaults.
  static FrameSettings FromTextTable();
};

// The smallest size a header's title takes to fit beside the logo and the
// boxes.
inline constexpr int kSmallestTitleSize = 6;

// The sample text whose width sizes the fitted header's boxes.
inline constexpr const char* kFittedSampleText = "Hola, este es un nombre";

class PageFrame {
 public:
  using MessageSink = std::function<void(const std::string&)>;
  PageFrame(PrintJob& job, FrameSettings settings, LogoLoader* loader, MessageSink message);

  // Both headers draw on the job's canvas and return the y at which the
  // page's content starts; they leave font size 8, not bold, pen
  // trunc(D / 500) and a clear brush.
  int DrawPageHeader(int w, int h, const std::string& title, const std::string& measurementPath);
  int DrawFittedPageHeader(int w, int h, const std::string& title, const std::string& measurementPath);
  // Check mode: 1 when the logo can be opened, decoded and is within the
  // limits, else the reason is shown and 0. Draw mode: draws the framed logo
  // at (x, y); a logo it cannot use is reported once per job and not drawn.
  int DrawReportLogo(int x, int y, int w, int h, int band, bool checkOnly);

  bool logoPrinted() const { return logoPrinted_; }
  const FrameSettings& settings() const { return settings_; }
  PrintJob& job() { return job_; }

 private:
  struct Metrics {
    int d = 0, h10 = 0, h5 = 0, band = 0, sw = 0, fw = 0;
  };
  Metrics StartHeader(int w, int h, const std::string* fileName);
  // The logo, the title and the border; the title keeps between the logo
  // and the boxes, whose left edge is boxesLeft.
  int EndHeader(int w, int h, const Metrics& m, const std::string& title, int boxesLeft);
  // The title at size 8, centred on the page, within [left, right]; where it
  // is wider, at 7, then on two lines at 8 down to kSmallestTitleSize.
  void DrawTitle(int w, int h, const std::string& title, int left, int right);
  void Report(const std::string& message, bool checkOnly);

  PrintJob& job_;
  FrameSettings settings_;
  LogoLoader* loader_;
  MessageSink message_;
  bool logoPrinted_ = false;
  bool drawMessageShown_ = false;
  int logoRight_ = 0;  // the right edge of the logo drawn on this page, 0 for none
};

// The local date and time now.
double LocalNowDateTime();

// The file-name part of a path (after its last '/' or '\').
std::string FileNamePart(const std::string& path);

// The rectangle of chart i (0-based, row by row) of a grid of columns x rows
// charts below the header band of a w x h page.
PrintRect ChartPageRect(int i, int columns, int rows, int w, int h);

}  // namespace ks::reports
