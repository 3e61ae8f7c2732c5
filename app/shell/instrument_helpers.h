// Small pieces of the instrument and card commands: the card-folder test, the
// port name of a selector entry, the WiFi card's default address and the
// screen saver's BMP to PNG conversion through libbmp2png.so.
#pragma once

#include <QComboBox>
#include <QString>
#include <functional>

namespace ks::shell {

// True when path holds the four folders of an instrument card: SCREENS,
// LIMITS, TASKS and DATA, in any case (a FAT card may show "data").
bool IsInstrumentFolder(const QString& path);

// The port of a selector entry: the entry itself for "COM3", the part in
// parentheses for "ZELVO Tavik (COM12)". Empty when that is not "COM" and a
// number.
QString PortNameOfEntry(const QString& entry);

// A download's caption told apart from the captions of the views already
// open: the caption itself when none has it, else with the first number from
// 2 on that makes it one of its own ("Events 50 Hz -- SD Card (2)").
QString CaptionApart(const QString& caption, const QStringList& others);

// The WiFi SD card's store folder when the setting is empty.
QString WifiCardDefaultUrl();

// Where libbmp2png.so is loaded from: libs/ beside the program, unless set.
QString Bmp2PngLibraryPath();
void SetBmp2PngLibraryPath(const QString& path);
// Converts through the library; true only when it loaded, ran and a PNG
// image stands at pngPath afterwards.
bool ConvertBmpToPng(const QString& bmpPath, const QString& pngPath);
// The same through the converter library at `libraryPath`.
bool ConvertBmpToPngWith(const QString& libraryPath, const QString& bmpPath, const QString& pngPath);

// A drop-down list that says when its list is about to open.
class DropDownComboBox : public QComboBox {
 public:
  using QComboBox::QComboBox;
  std::function<void()> dropDown;
  void showPopup() override {
    if (dropDown) dropDown();
    QComboBox::showPopup();
  }
};

}  // namespace ks::shell
