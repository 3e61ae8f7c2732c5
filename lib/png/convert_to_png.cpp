// libbmp2png.so: ConvertToPng (source BMP, target PNG). The PNG is written
// through a temporary file beside the target and renamed over it, so a failed
// conversion leaves an existing target as it was. 0 on success, 1 when the
// source cannot be read, 2 when the target cannot be written.
#include <QImage>
#include <QSaveFile>
#include <QString>
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t ConvertToPng(const char* bmpPath, const char* pngPath) {
  if (!bmpPath || !pngPath) return 1;
  QImage image;
  if (!image.load(QString::fromUtf8(bmpPath), "BMP")) return 1;
  QSaveFile out(QString::fromUtf8(pngPath));
  if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit()) return 2;
  return 0;
}
