// The QPainter backend of the print canvas, on a QPrinter (a CUPS printer or
// a PDF file), and the logo loader on QImageReader.
#pragma once

#include <QFont>
#include <QPainter>
#include <QPrinter>

#include "app/reports/dialog/page_frame.h"
#include "app/reports/dialog/print_canvas.h"

namespace ks::reports {

class QtPrintCanvas : public PrintCanvas {
 public:
  // Begins painting on the printer (the document starts); the font family is
  // the caller's ("Arial" for the printed pages).
  QtPrintCanvas(QPrinter& printer, const QString& family = QStringLiteral("Arial"));
  // Draws with a painter the caller has already begun on the printer (and
  // ends); the canvas sets its font and pen but never ends it.
  QtPrintCanvas(QPrinter& printer, QPainter& painter, const QString& family = QStringLiteral("Arial"));
  ~QtPrintCanvas() override;
  bool active() const { return painter_.isActive(); }
  void End();

  int PageWidth() const override;
  int PageHeight() const override;
  void SetFontSize(int points) override;
  void SetBold(bool bold) override;
  int TextWidth(const std::string& text) override;
  int TextHeight(const std::string& text) override;
  void TextOut(int x, int y, const std::string& text) override;
  void SetPenWidth(int width) override;
  void SetBrushClear(bool clear) override;
  void Rectangle(const PrintRect& r) override;
  void Line(int x0, int y0, int x1, int y1) override;
  void StretchImage(const PrintRect& r, const PrintImage& image) override;
  void NewPage() override;
  void FillWhite(const PrintRect& r) override;
  // For the chart pictures, which draw through the same painter.
  QPainter& painter() { return painter_; }

 private:
  void ApplyFont();
  QPrinter& printer_;
  QPainter own_;
  QPainter& painter_;
  bool borrowed_ = false;
  QFont font_;
};

// Reads the size from the file's header before decoding; BMP, GIF and JPEG
// only, whatever the case of the extension.
class QtLogoLoader : public LogoLoader {
 public:
  Header ReadHeader(const std::string& path) override;
  PrintImage Decode(const std::string& path) override;
};

}  // namespace ks::reports
