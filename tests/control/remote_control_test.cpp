// The remote-control window TRemoteTavik: its key rectangles, and against the
// simulator through the real instrument library (connected by the download
// dialog's remote-control hook) a key click and the refreshed screen, the
// save as PNG and BMP, one screen file after many refreshes, auto refresh
// switched off by a failing fetch; with the fake library a fetch answering 6
// and the calls of closing. A picture of the window goes to the build folder
// (remote_control.png).
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/download/dialog/background_call.h"
#include "app/download/dialog/tdescargavessor.h"
#include "app/download/instrument_library.h"
#include "app/model/work_folder.h"
#include "app/shell/tremote_tavik.h"
#include "tests/download/fake_tavik.h"
#include "tests/shell/fake_seam.h"
#include "tools/simulator/sim_process.h"
#include "tools/store_maker/store_maker.h"

namespace fs = std::filesystem;
namespace zt = ks::zelvotavik;
using ks::shell::TRemoteTavik;

namespace {

std::string BinDir() {
  const char* bin = std::getenv("KESTRUM_BIN_DIR");
  return bin ? bin : "bin";
}
std::string BuildDir() {
  const char* out = std::getenv("KESTRUM_BUILD_DIR");
  return out ? out : ".";
}

int ScreenFiles() {
  int n = 0;
  for (const auto& e : fs::directory_iterator(ks::WorkFolder()))
    if (e.path().filename().string().rfind("Screen-", 0) == 0) ++n;
  return n;
}

// The colour index of the top row of the shown screen file: the simulator paints the last key there.
int KeyShown(const TRemoteTavik& remote) {
  QImage image(QString::fromStdString(remote.LastScreenFile));
  return image.isNull() ? -1 : image.pixelIndex(0, 0);
}

void EnsureApplication() {
  static int argc = 1;
  static char name[] = "control_tests";
  static char* argv[] = {name, nullptr};
  if (!QApplication::instance()) new QApplication(argc, argv);
}

class RemoteControl : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { EnsureApplication(); }
  void SetUp() override {
    ASSERT_TRUE(ks::RecreateWorkFolder());
    TRemoteTavik::RefreshWaitMs = 0;
    TRemoteTavik::SetConverterPath(BinDir() + "/libs/libbmp2png.so");
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath(BinDir() + "/libs/libZelvo_Tavik.so");
    card_ = (fs::path(ks::PrivateTempFolder()) / "remotecard").string();
    fs::remove_all(card_);
    tavik::store::MakeCard(card_, tavik::store::Profile("trend"));
  }
  void TearDown() override {
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath("");
    fs::remove_all(card_);
  }
  // Starts the simulator and connects through the download dialog's remote-control hook.
  void Connect(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--store", card_, "--id", "ZELVO RV5 Tavik;V05.10;2024-01-31"};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::string dev = sim_.Start(args);
    ASSERT_EQ(zt::SetPortDevice(5, dev), 0);
    ks::download::TDescargaVessor dialog(nullptr);
    dialog.ComPortName = "COM5";
    dialog.SelectedPortText = "ZELVO Tavik (COM5)";
    dialog.RemoteControlRequested = true;
    bool hooked = false;
    dialog.RemoteControl = [&] { hooked = true; };
    dialog.ConnectInstrument();
    ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().caption << ": " << seam_.messages.front().text;
    ASSERT_TRUE(hooked);
  }
  void Click(int x, int y) {
    remote_.ImagenTavikMouseDown(x, y);
    remote_.ImagenTavikClick();
  }

  RecordingSeam seam_;
  tavikSim::SimProcess sim_;
  TRemoteTavik remote_{nullptr};
  std::string card_;
};

TEST(RemoteKeys, TheRectanglesOfTheFrontPicture) {
  const struct {
    int x, y, key;
  } cases[] = {{155, 412, 1},  {154, 412, -1}, {155, 411, -1}, {427, 631, 17}, {428, 631, -1},
               {398, 501, -1}, {398, 459, 14}, {458, 427, 5},  {307, 487, 10}, {266, 512, 12}};
  for (const auto& c : cases) EXPECT_EQ(TRemoteTavik::KeyAt(c.x, c.y), c.key) << c.x << "," << c.y;
}

// The front picture's event filter took every event for a mouse event before looking at its
// type (undefined behaviour the sanitizers stop at): other events pass by untouched, a press
// still records its point.
TEST(RemoteEventFilter, ANonMouseEventOnThePictureIsNotReadAsAMouseEvent) {
  EnsureApplication();
  TRemoteTavik remote(nullptr);
  const QPointF at(160, 415);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier);
  QFocusEvent focus(QEvent::FocusIn);
  QEvent leave(QEvent::Leave);
  QEnterEvent enter(at, at, at);
  QResizeEvent resize(QSize(555, 712), QSize(10, 10));
  for (QEvent* event : std::initializer_list<QEvent*>{&key, &focus, &leave, &enter, &resize}) {
    QCoreApplication::sendEvent(remote.ImagenTavik, event);
    EXPECT_EQ(remote.PressedX, -1) << event->type();
    EXPECT_EQ(remote.PressedY, -1) << event->type();
  }
  QMouseEvent press(QEvent::MouseButtonPress, at, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  EXPECT_TRUE(QCoreApplication::sendEvent(remote.ImagenTavik, &press));
  EXPECT_EQ(remote.PressedX, 160);
  EXPECT_EQ(remote.PressedY, 415);
}

TEST_F(RemoteControl, AKeyClickSendsTheKeyAndTheRefreshedScreenShowsIt) {
  Connect();
  EXPECT_FALSE(remote_.BotonSaveScreen->isEnabled()) << "nothing to save before a screen has come";
  remote_.FormShow();
  ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
  ASSERT_FALSE(remote_.LastScreenFile.empty());
  EXPECT_FALSE(remote_.ImagenPantalla->pixmap().isNull());
  EXPECT_TRUE(remote_.BotonSaveScreen->isEnabled());
  const std::string first = remote_.LastScreenFile;

  Click(154, 412);  // beside key 1: nothing sent, nothing fetched
  EXPECT_EQ(remote_.LastScreenFile, first);
  Click(430, 420);  // key 5
  ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
  EXPECT_NE(remote_.LastScreenFile, first);
  EXPECT_EQ(KeyShown(remote_), 5);
  Click(180, 470);  // key 6
  EXPECT_EQ(KeyShown(remote_), 6);
  Click(430, 420);
  EXPECT_EQ(KeyShown(remote_), 5);

  remote_.show();
  QApplication::processEvents();
  EXPECT_TRUE(remote_.grab().save(QString::fromStdString(BuildDir() + "/remote_control.png")));
  remote_.hide();
}

// Every refresh left its 77 878-byte screen file in the work folder.
TEST_F(RemoteControl, TenRefreshesLeaveOneScreenFile) {
  Connect();
  for (int i = 0; i < 10; ++i) remote_.BotonUpdateScreenClick();
  ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
  EXPECT_EQ(ScreenFiles(), 1);
  EXPECT_EQ(fs::file_size(remote_.LastScreenFile), 77878u);
}

TEST_F(RemoteControl, SaveWritesAPngForAnyCaseOfItsExtensionAndCopiesABmp) {
  Connect();
  remote_.FormShow();
  const fs::path out = fs::path(ks::PrivateTempFolder()) / "remote-saves";
  fs::remove_all(out);
  fs::create_directories(out);
  for (const char* name : {"a.PnG", "b.png"}) {
    remote_.AskSaveFile = [&](const std::string&) { return (out / name).string(); };
    remote_.BotonSaveScreenClick();
    QImage png;
    EXPECT_TRUE(png.load(QString::fromStdString((out / name).string()), "PNG")) << name;
    EXPECT_EQ(png.size(), QSize(320, 240));
  }
  for (const char* name : {"c.bmp", "d"}) {
    remote_.AskSaveFile = [&](const std::string&) { return (out / name).string(); };
    remote_.BotonSaveScreenClick();
    std::ifstream a(remote_.LastScreenFile, std::ios::binary), b(out / name, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(a), {}), std::string(std::istreambuf_iterator<char>(b), {}))
        << name;
  }
  EXPECT_TRUE(seam_.messages.empty());
  // A save that cannot be written says so.
  remote_.AskSaveFile = [&](const std::string&) { return (out / "no-such-folder" / "e.bmp").string(); };
  remote_.BotonSaveScreenClick();
  ASSERT_EQ(seam_.messages.size(), 1u);
  EXPECT_NE(seam_.messages[0].text.find("Can not write file."), std::string::npos);
  fs::remove_all(out);
}

TEST_F(RemoteControl, AFailingFetchSwitchesAutoRefreshOff) {
  Connect({"--cut-after", "100000"});  // the first screen comes whole, the second is cut
  remote_.FormShow();
  ASSERT_TRUE(seam_.messages.empty()) << seam_.messages.front().text;
  const QPixmap shown = remote_.ImagenPantalla->pixmap();
  remote_.SetAutoRefresh(true);
  EXPECT_TRUE(remote_.TimerRefresh->isActive());
  EXPECT_EQ(remote_.TimerRefresh->interval(), 4999);
  remote_.TimerRefreshTimer();
  EXPECT_FALSE(remote_.CBAutoRefresh->isChecked());
  EXPECT_FALSE(remote_.TimerRefresh->isActive());
  ASSERT_EQ(seam_.messages.size(), 1u);
  // Named after the fetch that failed, not after a connection.
  EXPECT_NE(seam_.messages[0].caption.find("QueryCurrentScreen"), std::string::npos) << seam_.messages[0].caption;
  EXPECT_EQ(remote_.ImagenPantalla->pixmap().toImage(), shown.toImage()) << "the previous screen stays";
}

TEST(RemoteControlFake, AFetchAnsweringSixShowsTheFileAndClosingDisconnects) {
  RecordingSeam seam;
  ASSERT_TRUE(ks::RecreateWorkFolder());
  fake::FakeTavik fake(fake::FakeTavik::PathOf("libFakeTavik.so"));
  fake.Reset();
  zt::UnloadInstrumentLibrary();
  zt::SetLibraryPath(fake.path());
  TRemoteTavik::RefreshWaitMs = 0;
  {
    TRemoteTavik remote(nullptr);
    remote.NewScreenName = [] { return std::string("Screen-fixed.bmp"); };
    QImage screen(320, 240, QImage::Format_Indexed8);
    screen.setColorTable({qRgb(0, 0, 0), qRgb(0, 200, 0)});
    screen.fill(1);
    ASSERT_TRUE(screen.save(QString::fromStdString(ks::WorkFolder() + "Screen-fixed.bmp"), "BMP"));
    fake.Script("QueryCurrentScreen", 6);
    remote.BotonUpdateScreenClick();
    EXPECT_TRUE(seam.messages.empty());
    EXPECT_EQ(remote.LastScreenFile, ks::WorkFolder() + "Screen-fixed.bmp");
    EXPECT_FALSE(remote.ImagenPantalla->pixmap().isNull());

    fake.Script("QueryCurrentScreen", 34);
    remote.NewScreenName = [] { return std::string("Screen-other.bmp"); };
    remote.BotonUpdateScreenClick();
    ASSERT_EQ(seam.messages.size(), 1u);
    EXPECT_EQ(remote.LastScreenFile, ks::WorkFolder() + "Screen-fixed.bmp") << "a failed fetch keeps the last";

    remote.show();
    QApplication::processEvents();
    remote.close();
    const std::string log = fake.Log();
    EXPECT_NE(log.find("Disconnect"), std::string::npos) << log;
    EXPECT_GT(log.find("CancelDLL"), log.find("Disconnect")) << log;
  }
  zt::UnloadInstrumentLibrary();
  zt::SetLibraryPath("");
}

// A screen that takes its time on the line: the window goes on painting and
// answering meanwhile (here, a timer of the GUI thread keeps firing).
TEST(RemoteControlFake, ARefreshKeepsTheWindowAnsweringWhileTheScreenComes) {
  RecordingSeam seam;
  ASSERT_TRUE(ks::RecreateWorkFolder());
  fake::FakeTavik fake(fake::FakeTavik::PathOf("libFakeTavik.so"));
  fake.Reset();
  zt::UnloadInstrumentLibrary();
  zt::SetLibraryPath(fake.path());
  TRemoteTavik::RefreshWaitMs = 0;
  ks::download::BackgroundCall::SetEnabled(true);
  {
    TRemoteTavik remote(nullptr);
    fake.Script("QueryCurrentScreen", 0, 1500);
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(100);
    remote.BotonUpdateScreenClick();
    EXPECT_GE(ticks, 8) << "the GUI thread waited for the line";
    // A key or a second refresh while one is on the line waits for it.
    fake.Script("QueryCurrentScreen", 0, 300);
    QTimer::singleShot(50, [&] { remote.BotonUpdateScreenClick(); });
    remote.BotonUpdateScreenClick();
    EXPECT_EQ(fake.Entered("QueryCurrentScreen"), 2);
  }
  ks::download::BackgroundCall::SetEnabled(false);
  zt::UnloadInstrumentLibrary();
  zt::SetLibraryPath("");
}

}  // namespace
