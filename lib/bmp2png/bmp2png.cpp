// libbmp2png.so: the screen saver's BMP to PNG conversion, on Qt's image classes.
#include "kestrum/bmp2png.h"

#include <QImage>
#include <QString>

extern "C" __attribute__((visibility("default"))) int32_t ConvertToPng(const char* bmpPath, const char* pngPath) {
  if (!bmpPath || !pngPath) return 0;
  QImage image;
  if (!image.load(QString::fromUtf8(bmpPath), "BMP")) return 0;
  return image.save(QString::fromUtf8(pngPath), "PNG") ? 1 : 0;
}
