// TRemoteTavik: the remote-control window. A picture of the instrument's
// front with its live screen over the display; a click on a key of the
// picture sends that key and fetches the screen again. Update, auto refresh
// every 4999 ms, Save (PNG through the ConvertToPng layer of libs/, BMP
// copied), Copy to the clipboard; closing disconnects the instrument.
#pragma once

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <string>

namespace ks::shell {

class TRemoteTavik : public QDialog {
  Q_OBJECT
 public:
  explicit TRemoteTavik(QWidget* owner);

  // The key (1..17) whose rectangle of the front picture holds (x, y); -1 for none.
  static int32_t KeyAt(int32_t x, int32_t y);
  // The key at the last press on the picture.
  int32_t KeyAtPoint() const { return KeyAt(PressedX, PressedY); }
  void RefreshScreen();

  // ---- handlers (public for the tests)
  void FormShow();
  void ImagenTavikMouseDown(int32_t x, int32_t y);
  void ImagenTavikClick();
  void ImagenTavikMouseMove(int32_t x, int32_t y);
  void CBAutoRefreshClick();
  void SetAutoRefresh(bool on);  // sets the box and runs its click handler
  void BotonUpdateScreenClick() { RefreshScreen(); }
  void BotonSaveScreenClick();
  void CopyRemoteControlClick();
  void TimerRefreshTimer() { RefreshScreen(); }

  // The chosen file of the save question (start folder given); empty when cancelled. Tests script it.
  std::function<std::string(const std::string& folder)> AskSaveFile;
  // The name of the next screen file in the work folder (tests may fix it).
  std::function<std::string()> NewScreenName;
  // The wait before each fetch (500 ms; tests shorten it).
  static uint32_t RefreshWaitMs;
  // The converter layer: <folder of the program>/libs/libbmp2png.so unless a test sets another.
  static std::string ConverterPath();
  static void SetConverterPath(const std::string& path);

  QLabel *ImagenTavik, *ImagenPantalla;
  QCheckBox* CBAutoRefresh;
  QPushButton *BotonUpdateScreen, *BotonSaveScreen, *BotonClose;
  QTimer* TimerRefresh;
  QMenu* PopUpRemoteControl;
  QAction* CopyRemoteControl;

  std::string LastScreenFile;
  int32_t PressedX = -1, PressedY = -1;

  // The front picture (555 x 712): the body, the display frame, the keys.
  static QPixmap FrontPicture();

 public slots:
  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormCloseQuery();
  bool SaveScreen(const std::string& chosen);
  // A call of the library off the GUI thread, the window answering meanwhile.
  int32_t OnTheLine(const std::function<int32_t()>& call);
  bool closed_ = false;
  bool busy_ = false;  // a refresh or key is on the line
};

}  // namespace ks::shell
