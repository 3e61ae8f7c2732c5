#include "app/view/screens_services.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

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

}  // namespace

QImage ScreenPicture(const MapaDeBits& screen, int zoom) {
  if (!WholeBitmapFile(screen)) return {};
  QImage bitmap;
  if (!bitmap.loadFromData(screen.bytes.get(), static_cast<int>(std::min<uint32_t>(screen.length, INT32_MAX)), "BMP"))
    return {};
  const int z = std::clamp(zoom, 1, 3);
  QImage picture(bitmap.width() * z, bitmap.height() * z, QImage::Format_RGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  painter.drawImage(QRect(0, 0, bitmap.width() * z, bitmap.height() * z), bitmap);
  return picture;
}

void ShowScreenImage(TVen& view, const MapaDeBits& screen) {
  auto* image = view.ControlAs<QLabel>("BitmapPantalla");
  if (!image) return;
  // 1. The control, anchored to every side of its sheet, takes the whole
  // sheet (the page control's size would reach under its tab row) and starts
  // cleared.
  if (QWidget* sheet = image->parentWidget()) image->setGeometry(0, 0, sheet->width(), sheet->height());
  image->clear();
  image->setAlignment(Qt::AlignCenter);
  const QImage picture = ScreenPicture(screen, view.ScreenZoom);
  if (picture.isNull()) return;
  QPixmap pixmap = QPixmap::fromImage(picture);
  // Centred, and scaled down proportionally when larger than the control.
  if (pixmap.width() > image->width() || pixmap.height() > image->height())
    pixmap = pixmap.scaled(image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
  image->setPixmap(pixmap);
  image->setProperty("pictureSize", picture.size());
}

void InstallScreensPage(PageServices& services) {
  services.showScreenImage = [](TVen& view, int index) {
    const auto& screens = view.measurement().screens;
    if (index < 0 || static_cast<size_t>(index) >= screens.size() || !screens[static_cast<size_t>(index)]) return;
    ShowScreenImage(view, *screens[static_cast<size_t>(index)]);
  };
}

}  // namespace ks::view
