#include "app/shell/instrument_helpers.h"

#include <dlfcn.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <filesystem>

#include "app/model/util_program.h"
#include "kestrum/bmp2png.h"

namespace ks::shell {

namespace {
QString gBmp2PngPath;
}

bool IsInstrumentFolder(const QString& path) {
  if (path.isEmpty()) return false;
  const QStringList present = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  for (const char* wanted : {"SCREENS", "LIMITS", "TASKS", "DATA"}) {
    bool found = false;
    for (const QString& name : present)
      if (name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0) found = true;
    if (!found) return false;
  }
  return true;
}

QString PortNameOfEntry(const QString& entry) {
  QString name = entry;
  const qsizetype open = entry.indexOf('('), close = entry.lastIndexOf(')');
  if (open >= 0 && close > open) name = entry.mid(open + 1, close - open - 1);
  static const QRegularExpression port(QStringLiteral("^COM[0-9]+$"));
  return port.match(name).hasMatch() ? name : QString();
}

QString CaptionApart(const QString& caption, const QStringList& others) {
  QString apart = caption;
  for (int n = 2; others.contains(apart); ++n) apart = caption + QStringLiteral(" (%1)").arg(n);
  return apart;
}

QString WifiCardDefaultUrl() { return QStringLiteral("http://192.168.0.1/ZELVO"); }

QString Bmp2PngLibraryPath() {
  if (!gBmp2PngPath.isEmpty()) return gBmp2PngPath;
  return QString::fromStdString(ExecutableFolder() + "/libs/" + bmp2png::kLibraryFileName);
}

void SetBmp2PngLibraryPath(const QString& path) { gBmp2PngPath = path; }

bool ConvertBmpToPng(const QString& bmpPath, const QString& pngPath) {
  return ConvertBmpToPngWith(Bmp2PngLibraryPath(), bmpPath, pngPath);
}

bool ConvertBmpToPngWith(const QString& libraryPath, const QString& bmpPath, const QString& pngPath) {
  void* module = dlopen(libraryPath.toUtf8().constData(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return false;
  auto convert = reinterpret_cast<ConvertToPngFn>(dlsym(module, "ConvertToPng"));
  // Written beside the target and renamed over it, so a failed conversion
  // leaves a file that was there intact.
  const QString part = pngPath + QStringLiteral(".part");
  QFile::remove(part);
  if (convert) convert(bmpPath.toUtf8().constData(), part.toUtf8().constData());
  dlclose(module);
  bool ok = false;
  if (convert && QFileInfo(part).isFile()) {
    QImageReader reader(part, "png");
    ok = reader.canRead() && !reader.read().isNull();
  }
  std::error_code ec;
  if (ok) std::filesystem::rename(part.toStdString(), pngPath.toStdString(), ec);
  if (!ok || ec) QFile::remove(part);
  return ok && !ec;
}

}  // namespace ks::shell
