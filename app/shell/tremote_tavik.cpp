/*
 * Shows a picture of the instrument with its live screen and turns clicks on the picture into key
 * commands. A press stores its point; the release sends the key found there and calls
 * RefreshScreen, which has the library write a screen file to the work folder, displays it and
 * keeps its path in LastScreenFile for saving. Key and screen calls go through OnTheLine, which
 * lets the window handle events meanwhile: busy_ marks that time, and closed_ keeps a result that
 * comes after closing from being used. Every way of closing passes through done().
 */
#include "app/shell/tremote_tavik.h"

#include <dlfcn.h>

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QSaveFile>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/download/decoder_common.h"
#include "app/download/dialog/background_call.h"
#include "app/download/instrument_library.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/model/ui_seam.h"
#include "app/model/util_files.h"
#include "app/model/util_program.h"
#include "app/model/util_settings.h"
#include "app/model/work_folder.h"
#include "app/shell/instrument_helpers.h"
#include "app/shell/small_forms.h"
#include "kestrum/zelvo_rovan.h"

namespace ks::shell {

namespace zt = ks::zelvotavik;

namespace {

// The keys' rectangles on the front picture, inclusive, tested in this order.
struct KeyRect {
  // In pixels of the picture itself, which are also the label's mouse coordinates, so neither
  // drawing nor hit test needs a shift.
  int32_t key, x0, x1, y0, y1;
};
// KeyAt and FrontPicture both read this table, so a changed entry moves the drawn key and its
// click area together. No two rectangles overlap at present; if two did, the earlier entry would
// win.
constexpr std::array<KeyRect, 17> kKeys = {{
    {1, 155, 200, 412, 427},
    {2, 220, 265, 412, 427},
    {3, 284, 330, 412, 427},
    {4, 350, 395, 412, 427},
    {5, 413, 458, 412, 427},
    {6, 169, 217, 459, 482},
    {7, 169, 217, 501, 525},
    {8, 169, 217, 544, 568},
    {9, 284, 331, 584, 608},
    {10, 288, 326, 477, 498},
    {11, 288, 326, 529, 550},
    {12, 257, 275, 492, 533},
    {13, 339, 357, 492, 533},
    {14, 398, 446, 459, 482},
    {15, 399, 446, 501, 525},
    {16, 398, 446, 544, 568},
    {17, 398, 427, 607, 631},
}};

// Both origins are in window coordinates. Inside the picture the screen therefore starts at 155 -
// 8 = 147 and 129 - 8 = 121.
constexpr int kScreenLeft = 155, kScreenTop = 129, kScreenWidth = 320, kScreenHeight = 240;
constexpr int kPictureLeft = 8, kPictureTop = 8;

std::string gConverterPath;

QString Q(const std::string& s) { return QString::fromStdString(s); }

std::string AskScreenFile(QWidget* owner, const std::string& folder) {
  QFileDialog dialog(owner);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters({Q(texts::Translate("PNG file (*.png)")), Q(texts::Translate("BMP file (*.bmp)"))});
  // A name typed without an extension becomes a .bmp, which SaveScreen copies instead of
  // converting.
  dialog.setDefaultSuffix("bmp");
  dialog.setDirectory(Q(folder));
  dialog.selectFile("Screen.png");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().front().toStdString();
}

}  // namespace

uint32_t TRemoteTavik::RefreshWaitMs = 500;

std::string TRemoteTavik::ConverterPath() {
  return gConverterPath.empty() ? AppRelativePath("libs/libbmp2png.so") : gConverterPath;
}
void TRemoteTavik::SetConverterPath(const std::string& path) { gConverterPath = path; }

// Example: (160, 420) lies in 155..200 and 412..427 and gives key 1; (210, 420) falls in the gap
// before key 2 and gives -1. So does the initial point (-1, -1), before any press.
int32_t TRemoteTavik::KeyAt(int32_t x, int32_t y) {
  for (const KeyRect& k : kKeys)
    if (x >= k.x0 && x <= k.x1 && y >= k.y0 && y <= k.y1) return k.key;
  return -1;
}

QPixmap TRemoteTavik::FrontPicture() {
  QPixmap picture(555, 712);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  // The case and its face.
  p.setPen(QPen(QColor(40, 40, 40), 3));
  p.setBrush(QColor(232, 178, 40));
  p.drawRoundedRect(QRectF(60, 20, 470, 680), 46, 46);
  p.setBrush(QColor(58, 62, 70));
  p.drawRoundedRect(QRectF(100, 70, 410, 590), 28, 28);
  p.setPen(QColor(230, 230, 230));
  QFont font = p.font();
  font.setPixelSize(20);
  font.setBold(true);
  p.setFont(font);
  p.drawText(QRectF(100, 80, 410, 36), Qt::AlignCenter, "ZELVO Tavik");
  // The display's frame (the live screen lies inside it).
  const QRect display(kScreenLeft - kPictureLeft, kScreenTop - kPictureTop, kScreenWidth, kScreenHeight);
  p.setPen(QPen(QColor(20, 20, 20), 2));
  p.setBrush(QColor(12, 24, 16));
  // Drawn 6 pixels outside the screen area on each side, so that the label with the live screen
  // does not cover the frame.
  p.drawRect(display.adjusted(-6, -6, 6, 6));
  // The keys where the table puts them.
  font.setPixelSize(11);
  p.setFont(font);
  for (const KeyRect& k : kKeys) {
    // The table's bounds are inclusive, hence the + 1: key 1 spans 155..200 and is 46 pixels wide.
    const QRectF r(k.x0, k.y0, k.x1 - k.x0 + 1, k.y1 - k.y0 + 1);
    p.setPen(QPen(QColor(15, 15, 15), 1.5));
    // Keys 10 to 13 form a cross (top, bottom, left, right) and get the darker fill.
    p.setBrush(k.key >= 10 && k.key <= 13 ? QColor(120, 124, 132) : QColor(196, 198, 204));
    p.drawRoundedRect(r, 5, 5);
    p.setPen(QColor(30, 30, 30));
    p.drawText(r, Qt::AlignCenter, QString::number(k.key));
  }
  return picture;
}

TRemoteTavik::TRemoteTavik(QWidget* owner) : QDialog(owner) {
  setObjectName("TRemoteTavik");
  setWindowTitle("Zelvo Tavik Remote control");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(746, 720);
  auto named = [](auto* w, const char* name) {
    w->setObjectName(name);
    return w;
  };
  ImagenTavik = named(new QLabel(this), "ImagenTavik");
  ImagenTavik->setGeometry(kPictureLeft, kPictureTop, 555, 712);
  ImagenTavik->setPixmap(FrontPicture());
  // Without tracking, moves arrive only while a button is held, and the hand cursor over a key
  // would not appear.
  ImagenTavik->setMouseTracking(true);
  // A QLabel has no click signal; eventFilter picks the presses, releases and moves out of its
  // events.
  ImagenTavik->installEventFilter(this);
  ImagenTavik->setContextMenuPolicy(Qt::CustomContextMenu);
  // Created after ImagenTavik, so it is stacked above it; in the other order the picture would
  // hide the screen.
  ImagenPantalla = named(new QLabel(this), "ImagenPantalla");
  ImagenPantalla->setGeometry(kScreenLeft, kScreenTop, kScreenWidth, kScreenHeight);
  ImagenPantalla->setContextMenuPolicy(Qt::CustomContextMenu);
  CBAutoRefresh = named(new QCheckBox("Auto Screen Refresh", this), "CBAutoRefresh");
  CBAutoRefresh->setGeometry(577, 8, 161, 32);
  BotonUpdateScreen = named(new QPushButton("Update screen", this), "BotonUpdateScreen");
  BotonUpdateScreen->setGeometry(577, 56, 161, 25);
  BotonSaveScreen = named(new QPushButton("Save screen", this), "BotonSaveScreen");
  BotonSaveScreen->setGeometry(577, 87, 161, 25);
  BotonSaveScreen->setEnabled(false);  // until a screen has come
  BotonClose = named(new QPushButton("Close", this), "BotonClose");
  BotonClose->setGeometry(577, 678, 161, 25);
  TimerRefresh = named(new QTimer(this), "TimerRefresh");
  // Only the interval is set here; CBAutoRefreshClick starts and stops the timer.
  TimerRefresh->setInterval(4999);
  PopUpRemoteControl = named(new QMenu(this), "PopUpRemoteControl");
  CopyRemoteControl = PopUpRemoteControl->addAction("Copy to clipboard");
  CopyRemoteControl->setObjectName("CopyRemoteControl");

  connect(CBAutoRefresh, &QCheckBox::clicked, this, [this] { CBAutoRefreshClick(); });
  connect(BotonUpdateScreen, &QPushButton::clicked, this, [this] { BotonUpdateScreenClick(); });
  connect(BotonSaveScreen, &QPushButton::clicked, this, [this] { BotonSaveScreenClick(); });
  connect(BotonClose, &QPushButton::clicked, this, [this] { close(); });
  connect(TimerRefresh, &QTimer::timeout, this, [this] { TimerRefreshTimer(); });
  connect(CopyRemoteControl, &QAction::triggered, this, [this] { CopyRemoteControlClick(); });
  // Both labels open the same menu. The position comes relative to the label that was clicked and
  // is mapped through that one.
  for (QLabel* l : {ImagenTavik, ImagenPantalla})
    connect(l, &QWidget::customContextMenuRequested, this,
            [this, l](const QPoint& at) { PopUpRemoteControl->popup(l->mapToGlobal(at)); });
  TranslateForm(this);
}

bool TRemoteTavik::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ImagenTavik) {
    // Only these three types are mouse events; any other is passed on as it came.
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        ImagenTavikMouseDown(at.x(), at.y());
        return true;
      }
      case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // A click is a left release inside the picture, but the key is looked up at the press
        // point: pressing on key 1 and releasing elsewhere on the picture still sends key 1.
        if (mouse->button() == Qt::LeftButton && ImagenTavik->rect().contains(mouse->position().toPoint()))
          ImagenTavikClick();
        return true;
      }
      case QEvent::MouseMove: {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        ImagenTavikMouseMove(at.x(), at.y());
        // Not consumed, so the label still gets its own move handling.
        return false;
      }
      default: break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TRemoteTavik::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The same object can be shown again after a close; without this reset, refreshes and keys would
  // stay blocked.
  closed_ = false;
  // A spontaneous show comes from the window system, such as a restore after minimizing, and must
  // not reset the window. The zero timer puts FormShow off until the event loop runs again, so the
  // show is not held up by the first fetch.
  if (!event->spontaneous()) QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TRemoteTavik::FormShow() {
  SetAutoRefresh(false);
  RefreshScreen();
}

void TRemoteTavik::SetAutoRefresh(bool on) {
  // setChecked does not emit clicked, so the handler has to be called here for the timer to follow
  // the box.
  CBAutoRefresh->setChecked(on);
  CBAutoRefreshClick();
}

void TRemoteTavik::CBAutoRefreshClick() {
  if (CBAutoRefresh->isChecked())
    TimerRefresh->start();
  else
    TimerRefresh->stop();
}

// Runs the call through BackgroundCall and returns its code. The two controls are disabled
// meanwhile, but the timer and clicks on the picture still arrive; busy_ turns those away.
int32_t TRemoteTavik::OnTheLine(const std::function<int32_t()>& call) {
  // The window keeps painting; a second refresh or key waits for this one.
  busy_ = true;
  for (QWidget* w : {static_cast<QWidget*>(BotonUpdateScreen), static_cast<QWidget*>(CBAutoRefresh)})
    w->setEnabled(false);
  const int32_t r = download::BackgroundCall::Run(call);
  for (QWidget* w : {static_cast<QWidget*>(BotonUpdateScreen), static_cast<QWidget*>(CBAutoRefresh)})
    w->setEnabled(true);
  busy_ = false;
  return r;
}

void TRemoteTavik::RefreshScreen() {
  // A timer tick or click during a running call is dropped, not queued.
  if (busy_ || closed_) return;
  const std::string name = NewScreenName ? NewScreenName() : download::NewResultFileName("Screen", "bmp");
  WaitProcessingMessages(RefreshWaitMs);
  const std::string folder = WorkFolder();
  // Folder and name are captured by value, so the call uses copies of its own off the GUI thread.
  const int32_t r = OnTheLine([=] { return zt::QueryCurrentScreen(folder, name); });
  QApplication::restoreOverrideCursor();
  unsetCursor();
  if (closed_) return;  // closed meanwhile: the line was cancelled
  // Codes 0 and 6 go on to the file. Any other ends auto refresh before the code is reported, so
  // that the timer does not repeat the failing call every 4999 ms.
  if (r != 0 && r != 6) {
    if (CBAutoRefresh->isChecked()) SetAutoRefresh(false);
    CheckDllResult(r, "QueryCurrentScreen");
    return;
  }
  const std::string path = WorkFolder() + name;
  QPixmap screen;
  // A file that is missing or cannot be decoded leaves the shown screen and LastScreenFile
  // unchanged, so Save keeps offering the last good one.
  if (!FileIsReadable(path) || !screen.load(Q(path))) return;
  ImagenPantalla->setPixmap(screen);
  // The screen before this one is not needed any more (Save takes the last).
  if (!LastScreenFile.empty() && LastScreenFile != path) RemoveFile(LastScreenFile);
  // Set only after a successful load. NewScreenName may return the same name twice; the comparison
  // above then keeps the file just loaded from being removed.
  LastScreenFile = path;
  BotonSaveScreen->setEnabled(true);
}

void TRemoteTavik::ImagenTavikMouseDown(int32_t x, int32_t y) { PressedX = x, PressedY = y; }

void TRemoteTavik::ImagenTavikClick() {
  if (busy_ || closed_) return;
  // RefreshScreen takes one override cursor off after its fetch, but it is not reached when no key
  // was hit and returns early once closed. The loop at the end therefore removes whatever is left.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const int32_t key = KeyAtPoint();
  if (key != -1) {
    const int32_t sent = OnTheLine([key] { return zt::SendKeyCommand(static_cast<uint32_t>(key)); });
    if (!closed_) CheckDllResult(sent, "SendKeyCommand");
    // Fetches the screen even when the key command failed; after a close it returns at once.
    RefreshScreen();
  }
  while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
}

void TRemoteTavik::ImagenTavikMouseMove(int32_t x, int32_t y) {
  ImagenTavik->setCursor(KeyAt(x, y) != -1 ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// The extension alone decides, in upper or lower case: PNG is converted from the last screen file,
// and any other name receives the BMP bytes unchanged.
bool TRemoteTavik::SaveScreen(const std::string& chosen) {
  // The converter's PNG is checked and renamed over the target by the helper.
  if (QFileInfo(Q(chosen)).suffix().toUpper() == "PNG") {
    return ConvertBmpToPngWith(Q(ConverterPath()), Q(LastScreenFile), Q(chosen));
  }
  // The BMP copied through a temporary file renamed over the target.
  QFile source(Q(LastScreenFile));
  QSaveFile target(Q(chosen));
  if (!source.open(QIODevice::ReadOnly) || !target.open(QIODevice::WriteOnly)) return false;
  const QByteArray bytes = source.readAll();
  // A short write skips commit(); the temporary file is then discarded and an existing target
  // keeps its content.
  return target.write(bytes) == bytes.size() && target.commit();
}

void TRemoteTavik::BotonSaveScreenClick() {
  // The button is disabled until a screen has come, but this handler is public and can be called
  // without it.
  if (LastScreenFile.empty()) return;
  const std::string folder = GetFolderSetting("SaveImg");
  const std::string chosen = AskSaveFile ? AskSaveFile(folder) : AskScreenFile(this, folder);
  if (chosen.empty()) return;
  SetFolderSetting("SaveImg", chosen);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const bool ok = SaveScreen(chosen);
  QApplication::restoreOverrideCursor();
  if (!ok) ShowMessageBox(texts::Tx(texts::Label::CadenaCantWriteFile) + " " + chosen, "", kMbIconError);
}

void TRemoteTavik::CopyRemoteControlClick() {
  const QPixmap screen = ImagenPantalla->pixmap();
  // Copies the live screen alone, even when the menu was opened over the front picture. Before the
  // first screen the pixmap is null and the clipboard keeps what it had.
  if (!screen.isNull()) QApplication::clipboard()->setPixmap(screen);
}

// Ends the session once per showing: closed_ makes a second call return. It is set before the
// library is called, so a refresh that ends afterwards leaves the window alone.
void TRemoteTavik::FormCloseQuery() {
  if (closed_) return;
  closed_ = true;
  TimerRefresh->stop();
  // A refresh or key on the line ends first: the cancel stops its transfer.
  if (busy_) {
    zt::CancelDLL();
    return;
  }
  CheckDllResult(zt::Disconnect(), "Disconnect");
  zt::CancelDLL();
}

// QDialog sends accept, reject and the closing of a visible window through done(), so the title
// bar, Escape and the Close button all end the session here.
void TRemoteTavik::done(int result) {
  FormCloseQuery();
  QDialog::done(result);
}

}  // namespace ks::shell
