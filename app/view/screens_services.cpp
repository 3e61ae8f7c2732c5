#include "app/view/screens_services.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "app/view/tven.h"

namespace ks::view {
namespace {

// A bitmap file starts with "BM" and its size in bytes (little-endian).
constexpr uint32_t kFileHeaderBytes = 14;

bool WholeBitmapFile(const MapaDeBits& screen) {
  if (!screen.bytes || screen.length < kFileHeaderBytes) return false;
  const uint8_t* b = screen.bytes.get();
  if (b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t counted = static_cast<uint32_t>(b[2]) | static_cast<uint32_t>(b[3]) << 8 |
                           static_cast<uint32_t>(b[4]) << 16 | static_cast<uint32_t>(b[5]) << 24;
  return counted <= screen.length;
}

QImage ScreenBitmap(const MapaDeBits& screen) {
  QImage bitmap;
  if (!WholeBitmapFile(screen) ||
      !bitmap.loadFromData(screen.bytes.get(), static_cast<int>(std::min<uint32_t>(screen.length, INT32_MAX)), "BMP"))
    return {};
  return bitmap;
}

// Where the middle of what a scroll bar shows lies, as a share of the whole.
double MiddleOf(const QScrollBar& bar) {
  const int whole = bar.maximum() - bar.minimum() + bar.pageStep();
  return whole > 0 && bar.maximum() > bar.minimum() ? (bar.value() - bar.minimum() + bar.pageStep() / 2.0) / whole
                                                    : 0.5;
}

void PutMiddle(QScrollBar& bar, double share) {
  const int whole = bar.maximum() - bar.minimum() + bar.pageStep();
  bar.setValue(bar.minimum() + static_cast<int>(std::lround(share * whole - bar.pageStep() / 2.0)));
}

}  // namespace

QImage ScreenPicture(const MapaDeBits& screen, int factor) {
  const QImage bitmap = ScreenBitmap(screen);
  if (bitmap.isNull()) return {};
  const qint64 pixels = qint64{bitmap.width()} * bitmap.height();
  const int most = std::max(1, static_cast<int>(std::sqrt(static_cast<double>(kMaxScreenPixels) / pixels)));
  const int z = std::clamp(factor, 1, most);
  QImage picture(bitmap.width() * z, bitmap.height() * z, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  // Whole pixels: each of the screen's a square, never smoothed.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  painter.drawImage(QRect(0, 0, bitmap.width() * z, bitmap.height() * z), bitmap);
  return picture;
}

int ScreenScale(QSize screen, QSize page, int zoom) {
  if (screen.width() <= 0 || screen.height() <= 0) return 0;
  const int fit = std::max(1, std::min(page.width() / screen.width(), page.height() / screen.height()));
  return fit * std::clamp(zoom, 1, 3);
}

void ShowScreenImage(TVen& view, const MapaDeBits& screen) {
  auto* image = view.ControlAs<QLabel>("BitmapPantalla");
  if (!image) return;
  // The page: the area that holds the picture and fills the sheet below its
  // toolbars (the label itself is as large as its picture, or the area).
  auto* area = view.findChild<QScrollArea*>(kScreenArea);
  // 1. The area, anchored to every side of its sheet, takes the whole sheet
  // (the page control's size would reach under its tab row).
  if (QWidget* sheet = area ? area->parentWidget() : nullptr) area->setGeometry(0, 0, sheet->width(), sheet->height());
  const QSize page = area ? area->size() : image->size();
  image->clear();
  image->setMinimumSize(0, 0);
  image->setAlignment(Qt::AlignCenter);
  const QImage bitmap = ScreenBitmap(screen);
  if (bitmap.isNull()) return;
  const QImage picture = ScreenPicture(screen, ScreenScale(bitmap.size(), page, view.ScreenZoom));
  if (picture.isNull()) return;
  QPixmap pixmap = QPixmap::fromImage(picture);
  // Not even whole at its own size: scaled down proportionally to the page
  // (zoomed, it scrolls instead).
  if (view.ScreenZoom <= 1 && (pixmap.width() > page.width() || pixmap.height() > page.height()))
    pixmap = pixmap.scaled(page, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // What the page showed of the screen stays in its middle, zoomed or not.
  const double across = area ? MiddleOf(*area->horizontalScrollBar()) : 0.5;
  const double down = area ? MiddleOf(*area->verticalScrollBar()) : 0.5;
  image->setPixmap(pixmap);
  image->setMinimumSize(pixmap.size());
  image->setProperty("pictureSize", pixmap.size());
  if (!area) return;
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);  // the bars' new ranges
  PutMiddle(*area->horizontalScrollBar(), across);
  PutMiddle(*area->verticalScrollBar(), down);
}

void InstallScreensPage(PageServices& services) {
  services.showScreenImage = [](TVen& view, int index) {
    const auto& screens = view.measurement().screens;
    if (index < 0 || static_cast<size_t>(index) >= screens.size() || !screens[static_cast<size_t>(index)]) return;
    ShowScreenImage(view, *screens[static_cast<size_t>(index)]);
  };
}

}  // namespace ks::view
