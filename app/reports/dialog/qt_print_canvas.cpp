#include "app/reports/dialog/qt_print_canvas.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>

namespace ks::reports {

namespace {

QString Q(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QRect ToQRect(const PrintRect& r) { return QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)); }

}  // namespace

QtPrintCanvas::QtPrintCanvas(QPrinter& printer, const QString& family)
    : printer_(printer), painter_(own_), font_(family) {
  painter_.begin(&printer_);
  font_.setPointSize(10);
  // Unshaped: a PDF's text layer keeps "Veff" as four letters, not "Ve" and
  // the "ff" ligature a search does not find.
  font_.setStyleStrategy(QFont::PreferNoShaping);
  ApplyFont();
  SetPenWidth(1);
  SetBrushClear(true);
}

QtPrintCanvas::QtPrintCanvas(QPrinter& printer, QPainter& painter, const QString& family)
    : printer_(printer), painter_(painter), borrowed_(true), font_(family) {
  font_.setPointSize(10);
  // Unshaped: a PDF's text layer keeps "Veff" as four letters, not "Ve" and
  // the "ff" ligature a search does not find.
  font_.setStyleStrategy(QFont::PreferNoShaping);
  ApplyFont();
  SetPenWidth(1);
  SetBrushClear(true);
}

QtPrintCanvas::~QtPrintCanvas() { End(); }

void QtPrintCanvas::End() {
  if (!borrowed_ && painter_.isActive()) painter_.end();
}

int QtPrintCanvas::PageWidth() const { return printer_.width(); }
int QtPrintCanvas::PageHeight() const { return printer_.height(); }

void QtPrintCanvas::ApplyFont() { painter_.setFont(font_); }

void QtPrintCanvas::SetFontSize(int points) {
  font_.setPointSize(points > 0 ? points : 1);
  ApplyFont();
}

void QtPrintCanvas::SetBold(bool bold) {
  font_.setBold(bold);
  ApplyFont();
}

int QtPrintCanvas::TextWidth(const std::string& text) {
  return QFontMetrics(font_, &printer_).horizontalAdvance(Q(text));
}

int QtPrintCanvas::TextHeight(const std::string& /*text*/) { return QFontMetrics(font_, &printer_).height(); }

void QtPrintCanvas::TextOut(int x, int y, const std::string& text) {
  const QFontMetrics m(font_, &printer_);
  painter_.drawText(QPoint(x, y + m.ascent()), Q(text));
}

void QtPrintCanvas::SetPenWidth(int width) {
  QPen pen(Qt::black);
  pen.setWidth(width);
  painter_.setPen(pen);
}

void QtPrintCanvas::SetBrushClear(bool clear) { painter_.setBrush(clear ? Qt::NoBrush : QBrush(Qt::white)); }

void QtPrintCanvas::Rectangle(const PrintRect& r) {
  if (r.left == r.right)
    painter_.drawLine(r.left, r.top, r.right, r.bottom);
  else
    painter_.drawRect(ToQRect(r));
}

void QtPrintCanvas::Line(int x0, int y0, int x1, int y1) { painter_.drawLine(x0, y0, x1, y1); }

void QtPrintCanvas::StretchImage(const PrintRect& r, const PrintImage& image) {
  if (!image.pixels) return;
  painter_.drawImage(ToQRect(r), *static_cast<const QImage*>(image.pixels.get()));
}

void QtPrintCanvas::NewPage() { printer_.newPage(); }

LogoLoader::Header QtLogoLoader::ReadHeader(const std::string& path) {
  Header h;
  QFile file(Q(path));
  if (!file.open(QIODevice::ReadOnly)) return h;
  const QString ext = QFileInfo(Q(path)).suffix().toUpper();
  if (ext != "BMP" && ext != "GIF" && ext != "JPG" && ext != "JPEG") {
    h.status = Status::BadExtension;
    return h;
  }
  QImageReader reader(&file);
  const QSize size = reader.size();
  if (!size.isValid()) {
    h.status = Status::CannotDecode;
    return h;
  }
  h.status = Status::Ok;
  h.width = size.width();
  h.height = size.height();
  return h;
}

PrintImage QtLogoLoader::Decode(const std::string& path) {
  QImageReader reader(Q(path));
  auto image = std::make_shared<QImage>(reader.read());
  if (image->isNull()) return {};
  return {image->width(), image->height(), image};
}

}  // namespace ks::reports

namespace ks::reports {
void QtPrintCanvas::FillWhite(const PrintRect& r) { painter_.fillRect(ToQRect(r), Qt::white); }
}  // namespace ks::reports
