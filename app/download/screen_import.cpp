/*
 * Brings downloaded screen files into the view's list as in-memory BMP data. The active page
 * decides which screens are taken, the store id gives the file name, and each image is decoded and
 * encoded again before it is appended. A screen that fails is skipped and the others still follow.
 */
#include "app/download/screen_import.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <cstdio>
#include <iostream>

#include "app/model/util_files.h"
#include "app/model/work_folder.h"

namespace ks::download {

std::string ScreenFileStem(uint16_t storeId) { return std::to_string(static_cast<int16_t>(storeId)); }

bool ImportScreenBitmap(const std::string& name, ScreenList& target) {
  const std::string path = WorkFolder() + name + ".bmp";
  // Opened only as a probe: a file that cannot be opened is passed over silently, before the image
  // loader could report it.
  std::FILE* f = OpenDataFile(path, "r");
  if (!f) return false;
  std::fclose(f);
  QImage image;
  if (!image.load(QString::fromStdString(path))) {
    std::cerr << "Not a bitmap, screen skipped: " << path << '\n';
    return false;
  }
  QByteArray bytes;
  QBuffer stream(&bytes);
  stream.open(QIODevice::WriteOnly);
  if (!image.save(&stream, "BMP")) {
    std::cerr << "Cannot encode screen as bitmap, skipped: " << path << '\n';
    return false;
  }
  auto record = std::make_unique<MapaDeBits>();
  record->Assign(bytes.constData(), static_cast<uint32_t>(bytes.size()));
  target.push_back(std::move(record));
  return true;
}

void ImportScreens(ScreenList& target, const DownloadSession& session, const DownloadUi& ui) {
  const auto& screens = session.Screens;
  switch (session.ActivePage) {
    case DialogPage::Measurements:
      if (!ui.Checked(CheckBox::CBAllScreens)) return;
      for (const InfoPantalla& s : screens) ImportScreenBitmap(ScreenFileStem(s.StoreId), target);
      return;
    case DialogPage::Screens:
      // Screens beyond the end of the check list count as unchecked.
      for (size_t i = 0; i < screens.size() && i < session.CheckedScreens.size(); ++i)
        if (session.CheckedScreens[i]) ImportScreenBitmap(ScreenFileStem(screens[i].StoreId), target);
      return;
    default: return;
  }
}

}  // namespace ks::download
