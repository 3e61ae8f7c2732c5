// The main window's instrument and card commands on a fake download dialog:
// the port selector and the port handed over, the card folder and the WiFi
// card, the view of a finished download, saving a screen, the topology texts.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <stdexcept>

#include "app/download/download_connection.h"
#include "app/download/serial_ports.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/util_settings.h"
#include "app/shell/instrument_helpers.h"
#include "app/shell/tvp.h"
#include "tests/shell/fake_seam.h"
#include "tests/shell/fake_view.h"
#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

using download::DialogPage;
using download::InfoMedida;

struct FakeDialog : DownloadDialogPort {
  std::vector<std::string> calls;
  QStringList ports;
  std::string caption = "untouched", port, entry;
  bool card = false, wifi = false, notice = false, remote = false;
  bool events = false, allScreens = false;
  std::vector<InfoMedida> list;
  int selected = -1;
  DialogPage page = DialogPage::Measurements;
  bool importOk = true;
  std::string openFailure;

  void SetCaption(const std::string& text) override { caption = text; }
  bool CardMode() const override { return card; }
  void SetCardMode(bool on) override { card = on; }
  bool WifiMode() const override { return wifi; }
  void SetPortName(const std::string& name) override { port = name; }
  void SetPortEntry(const std::string& text) override { entry = text; }
  void SetRemoteControl(bool on) override { remote = on; }
  void SetSerialNoticeVisible(bool on) override { notice = on; }
  void ConnectInstrument() override { calls.push_back("ConnectInstrument"); }
  void OpenCardFolder(const std::string& where, bool w) override {
    calls.push_back("OpenCardFolder " + where + (w ? " wifi" : " card"));
    if (!openFailure.empty()) throw std::runtime_error(openFailure);
    card = true;
    wifi = w;
  }
  void CancelLibrary() override { calls.push_back("CancelLibrary"); }
  QStringList ListComPorts() override {
    calls.push_back("ListComPorts");
    return ports;
  }
  bool EventsChecked() const override { return events; }
  bool AllScreensChecked() const override { return allScreens; }
  const std::vector<InfoMedida>& Measurements() const override { return list; }
  int SelectedMeasurement() const override { return selected; }
  DialogPage ActivePage() const override { return page; }
  std::string EventListFileName() const override { return "MeasEventList-7.dat"; }
  bool ImportMeasurement(download::DownloadTarget& target) override {
    calls.push_back("ImportMeasurement");
    if (!importOk) target.SetUnsavedData(false);
    return importOk;
  }
  size_t screensCome = 1;  // the screens the download brought
  void ImportScreens(download::ScreenList& screens) override {
    calls.push_back("ImportScreens");
    for (size_t i = 0; i < screensCome; ++i) screens.push_back(std::make_unique<MapaDeBits>());
  }
};

// A fake view that keeps its caption and has no measurement name.
struct CaptionView : testing::FakeView {
  std::string caption;
  std::string MeasurementName() const override { return "0"; }
  void ApplyCaption(const std::string& c) override { caption = c; }
};

struct FakeDownloadView : DownloadView, download::DownloadTarget {
  explicit FakeDownloadView(std::vector<std::string>& log) : log(log) {}
  CaptionView v;
  std::vector<std::string>& log;
  Measurement& TargetMeasurement() override { return v.measurement(); }
  void SetHasWaveEvents(bool) override {}
  void SetHasRmsEvents(bool) override {}
  void SetTddNeedsScaling(bool) override {}
  void SetUnsavedData(bool on) override { v.UnsavedChanges = on; }
  download::DownloadTarget& Target() override { return *this; }
  ks::DataWindow& Window() override { return v; }
  view::ViewState& State() override { return v; }
  bool LoadView() override {
    log.push_back("LoadView");
    return true;
  }
  void Show() override { log.push_back("Show"); }
  void Close() override { log.push_back("Close"); }
};

struct Instrument {
  // askAddress: the answer of the WiFi card's address question (unset: none asked).
  explicit Instrument(QList<VisibleNetwork> networks = {}, std::function<QString(const QString&)> askAddress = {})
      : networks(std::make_shared<QList<VisibleNetwork>>(networks)) {
    TestApp();
    SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
    ShellServices services;
    services.listNetworks = [seen = this->networks] { return *seen; };
    services.askCardAddress = std::move(askAddress);
    w = std::make_unique<TVP>(QStringList{"kestrum"}, services);
    // After the main window, which makes the work folder its measurement's
    // store starts in: a test that runs first in its process has no other.
    active = std::make_unique<testing::FakeView>();
    w->DownloadDialog = &dialog;
    w->ActiveViewSource = [this] { return active.get(); };
    w->CreateDownloadView = [this] {
      auto v = std::make_unique<FakeDownloadView>(log);
      made = v.get();
      kept.push_back(std::move(v));
      return std::make_unique<Forward>(*made);
    };
  }
  // The networks visible now (the test changes them).
  std::shared_ptr<QList<VisibleNetwork>> networks;
  // The made views outlive the command so the test can look at them.
  struct Forward : DownloadView {
    explicit Forward(FakeDownloadView& to) : to(to) {}
    FakeDownloadView& to;
    download::DownloadTarget& Target() override { return to.Target(); }
    ks::DataWindow& Window() override { return to.Window(); }
    view::ViewState& State() override { return to.State(); }
    bool LoadView() override { return to.LoadView(); }
    void Show() override { to.Show(); }
    void Close() override { to.Close(); }
  };
  FakeDialog dialog;
  RecordingSeam seam;
  std::unique_ptr<testing::FakeView> active;
  std::vector<std::string> log;
  FakeDownloadView* made = nullptr;
  std::vector<std::unique_ptr<FakeDownloadView>> kept;
  std::unique_ptr<TVP> w;
};

TEST(PortSelector, PortNameOfAnEntry) {
  const std::pair<const char*, const char*> cases[] = {
      {"COM1", "COM1"},
      {"COM12", "COM12"},
      {"ZELVO Tavik (COM12)", "COM12"},
      {"ZELVO Tavik (COM3)", "COM3"},
      {"ZELVO Tavik ()", ""},
      {"Bluetooth", ""},
      {"COM", ""},
      {"", ""},
  };
  for (const auto& [entry, port] : cases) EXPECT_EQ(PortNameOfEntry(entry), QString(port)) << entry;
}

TEST(PortSelector, DownloadHandsOverThePortOfTheSelectedEntry) {
  Instrument c;
  c.dialog.ports = {"COM1", "ZELVO Tavik (COM12)"};
  c.w->RemoteControlRequested = true;
  c.dialog.card = true;
  c.w->RefreshComPortList();
  c.w->ComPortSelector->setCurrentIndex(1);
  c.w->FileDownloadClick();
  EXPECT_EQ(c.dialog.port, "COM12");
  EXPECT_EQ(c.dialog.entry, "ZELVO Tavik (COM12)");
  EXPECT_FALSE(c.dialog.remote);
  EXPECT_EQ(c.dialog.caption, texts::Tx(texts::Label::CadenaVessorDownload));
  EXPECT_FALSE(c.dialog.card);
  EXPECT_TRUE(c.dialog.notice);
  EXPECT_FALSE(c.w->RemoteControlRequested);
  EXPECT_EQ(c.dialog.calls.back(), "ConnectInstrument");
  EXPECT_TRUE(c.seam.messages.empty());

  c.w->ComPortSelector->setCurrentIndex(0);
  c.w->FileTavikRemoteControlClick();
  EXPECT_EQ(c.dialog.port, "COM1");
  EXPECT_EQ(c.dialog.entry, "COM1");
  EXPECT_TRUE(c.dialog.remote);
  EXPECT_TRUE(c.w->RemoteControlRequested);
}

TEST(PortSelector, WithoutAPortDownloadAndRemoteControlSayNoInstrument) {
  // No port at all: the message says so, and how to name one.
  const std::pair<QStringList, texts::Label> cases[] = {{{}, texts::Label::CadenaNoSerialPort},
                                                        {{"ZELVO Tavik ()"}, texts::Label::CadenaNoInstrDetected}};
  for (const auto& [ports, text] : cases) {
    Instrument c;
    c.dialog.ports = ports;
    c.w->RefreshComPortList();
    c.w->FileDownloadClick();
    c.w->FileTavikRemoteControlClick();
    ASSERT_EQ(c.seam.messages.size(), 2u);
    for (const auto& m : c.seam.messages) {
      EXPECT_EQ(m.text, texts::Tx(text));
      EXPECT_EQ(m.flags & kMbIconError, kMbIconError);
    }
    EXPECT_EQ(std::count(c.dialog.calls.begin(), c.dialog.calls.end(), "ConnectInstrument"), 0);
    EXPECT_EQ(c.dialog.caption, "untouched");
  }
}

// A device path typed into the port box (a pseudo-terminal here) gets a port
// number the library is told, keeps the instrument's own rate (the entry is
// the path) and is remembered for the next start.
TEST(PortSelector, ADevicePathTypedIntoThePortBoxIsConnectedAndRemembered) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const QString device = QString::fromLatin1(ptsname(master));
  {
    Instrument c;
    c.dialog.ports = {"COM1"};
    c.w->RefreshComPortList();
    c.w->ComPortSelector->setEditText("/tmp");
    c.w->FileDownloadClick();
    ASSERT_EQ(c.seam.messages.size(), 1u);
    EXPECT_EQ(c.seam.messages[0].text, "/tmp" + texts::Tx(texts::Label::CadenaNotASerialDevice));
    c.w->ComPortSelector->setEditText(device);
    c.w->FileDownloadClick();
    EXPECT_EQ(c.dialog.calls.back(), "ConnectInstrument");
    EXPECT_EQ(c.dialog.entry, device.toStdString());
    const uint32_t n = download::PortNumberOfName(c.dialog.port);
    ASSERT_GT(n, 0u) << c.dialog.port;
    EXPECT_EQ(download::ProgramPortNumbers().PathOf(n), device.toStdString());
    // The view of the download is named after the device.
    c.dialog.list = {InfoMedida{}};
    c.dialog.selected = 0;
    c.w->OpenDownloadedData();
    ASSERT_NE(c.made, nullptr);
    EXPECT_EQ(QString::fromStdString(c.made->v.caption), device.mid(5).replace('/', '-'));
  }
  Instrument again;
  again.dialog.ports = {"COM1"};
  again.w->RefreshComPortList();
  EXPECT_EQ(again.w->ComPortSelector->currentText(), device);
  ::close(master);
  // The tests after this one start with no remembered path.
  RegWriteString("SerialDevicePath", "");
}

TEST(PortSelector, OpeningTheListRefreshesItAndKeepsTheSelectedPort) {
  Instrument c;
  c.dialog.ports = {"COM1", "COM4"};
  c.w->RefreshComPortList();
  c.w->ComPortSelector->setCurrentIndex(1);
  c.dialog.ports = {"COM2", "COM4", "COM7"};
  c.w->ComPortSelector->showPopup();
  c.w->ComPortSelector->hidePopup();
  EXPECT_EQ(c.w->ComPortSelector->count(), 3);
  EXPECT_EQ(c.w->ComPortSelector->currentText(), "COM4");
}

TEST(DownloadCaption, ASecondDownloadOfOneStoreIsToldApart) {
  struct Case {
    const char* caption;
    QStringList others;
    const char* apart;
  } cases[] = {
      {"Events 50 Hz -- SD Card", {}, "Events 50 Hz -- SD Card"},
      {"Events 50 Hz -- SD Card", {"demo.hxqo"}, "Events 50 Hz -- SD Card"},
      {"Events 50 Hz -- SD Card", {"Events 50 Hz -- SD Card"}, "Events 50 Hz -- SD Card (2)"},
      {"Events 50 Hz -- SD Card",
       {"Events 50 Hz -- SD Card (2)", "Events 50 Hz -- SD Card"},
       "Events 50 Hz -- SD Card (3)"},
      // The first closed: its caption is free again.
      {"Events 50 Hz -- SD Card", {"Events 50 Hz -- SD Card (2)"}, "Events 50 Hz -- SD Card"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CaptionApart(c.caption, c.others).toStdString(), c.apart) << c.others.join(" | ").toStdString();
}

TEST(CardFolder, IsInstrumentFolder) {
  struct Case {
    const char* name;
    std::vector<const char*> folders;
    bool card;
  };
  const Case cases[] = {
      {"complete", {"SCREENS", "LIMITS", "TASKS", "DATA"}, true},
      {"LIMITS missing", {"SCREENS", "TASKS", "DATA"}, false},
      {"lower-case data", {"SCREENS", "LIMITS", "TASKS", "data"}, true},
      {"DATA a file", {"SCREENS", "LIMITS", "TASKS"}, false},
  };
  for (const Case& k : cases) {
    QTemporaryDir dir;
    for (const char* f : k.folders) ASSERT_TRUE(QDir(dir.path()).mkdir(f));
    if (std::string(k.name) == "DATA a file") {
      QFile f(dir.path() + "/DATA");
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(IsInstrumentFolder(dir.path()), k.card) << k.name;
  }
  EXPECT_FALSE(IsInstrumentFolder(QString()));
}

TEST(CardFolder, TheFolderBrowserOffersNoAcceptOnAFolderThatIsNoCard) {
  Instrument c;
  QTemporaryDir plain;
  c.w->CardFolderPath = plain.path();
  QString title;
  bool acceptEnabled = true, nonNative = false;
  std::function<void()> step = [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) {
      QTimer::singleShot(10, step);
      return;
    }
    title = dialog->windowTitle();
    nonNative = dialog->testOption(QFileDialog::DontUseNativeDialog);
    auto* box = dialog->findChild<QDialogButtonBox*>();
    for (QAbstractButton* b : box->buttons())
      if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) acceptEnabled = b->isEnabled();
    dialog->reject();
  };
  QTimer::singleShot(10, step);
  EXPECT_EQ(c.w->BrowseForCardFolder(), QString());
  EXPECT_EQ(title, texts::Tx(texts::Label::CadenaSelectFolder).c_str());
  EXPECT_TRUE(nonNative);
  EXPECT_FALSE(acceptEnabled);
  EXPECT_EQ(c.w->CardFolderPath, plain.path());
}

TEST(CardFolder, SdCardRemembersTheFolderWholeThenCancelsTheLibrary) {
  Instrument c;
  QString offered;
  c.w->FolderBrowser = [&](const QString& start) {
    offered = start;
    return QStringLiteral("/media/card/ZELVO");
  };
  SetFolderSetting("SdCard", "/media/old/ZELVO");
  c.w->FileOpenSDCardClick();
  EXPECT_EQ(offered, "/media/old/ZELVO");
  EXPECT_EQ(GetFolderSetting("SdCard"), "/media/card/ZELVO");
  EXPECT_EQ(c.w->CardFolderPath, "/media/card/ZELVO");
  EXPECT_EQ(c.dialog.calls, (std::vector<std::string>{"OpenCardFolder /media/card/ZELVO card", "CancelLibrary"}));

  c.dialog.calls.clear();
  c.dialog.openFailure = "Can not read the card.";
  c.w->FileOpenSDCardClick();
  ASSERT_EQ(c.seam.messages.size(), 1u);
  EXPECT_EQ(c.seam.messages[0].text, "Can not read the card.");
  EXPECT_EQ(c.dialog.calls.back(), "CancelLibrary");

  c.dialog.calls.clear();
  c.w->FolderBrowser = [](const QString&) { return QString(); };
  c.w->FileOpenSDCardClick();
  EXPECT_TRUE(c.dialog.calls.empty());
}

TEST(WifiCard, AFirstConnectedCommandStoresTheDefaultAddress) {
  Instrument c({{"Zelvo Tavik 0042", true}});
  RegWriteString("Folder_SdUrl", "");
  c.w->FileOpenWifiSDCardClick();
  EXPECT_EQ(RegReadString("Folder_SdUrl"), WifiCardDefaultUrl().toStdString());
  EXPECT_EQ(c.w->WifiCardUrl, WifiCardDefaultUrl());
  EXPECT_EQ(c.dialog.calls,
            (std::vector<std::string>{"OpenCardFolder " + WifiCardDefaultUrl().toStdString() + " wifi"}));

  RegWriteString("Folder_SdUrl", "http://10.0.0.9/ZELVO");
  c.w->FileOpenWifiSDCardClick();
  EXPECT_EQ(c.dialog.calls.back(), "OpenCardFolder http://10.0.0.9/ZELVO wifi");
  EXPECT_TRUE(c.seam.messages.empty());
}

// A card network joined after the program started: the command is there,
// looks at the networks when it is used, and asks for the card's address.
TEST(WifiCard, ACardJoinedAfterTheStartWasOutOfReach) {
  QString asked;
  Instrument c({}, [&asked](const QString& address) {
    asked = address;
    return QStringLiteral("http://10.1.2.3/ZELVO");
  });
  RegWriteString("Folder_SdUrl", "");
  EXPECT_TRUE(c.w->FileOpenWifiSDCard->isEnabled());
  EXPECT_TRUE(c.w->ButtonWiFi->isEnabled());
  *c.networks = {{"Zelvo Tavik 0042", true}};
  c.w->FileOpenWifiSDCardClick();
  EXPECT_EQ(asked, WifiCardDefaultUrl());
  EXPECT_EQ(c.dialog.calls, (std::vector<std::string>{"OpenCardFolder http://10.1.2.3/ZELVO wifi"}));
  EXPECT_EQ(RegReadString("Folder_SdUrl"), "http://10.1.2.3/ZELVO");
  // Other networks, none of the card's: it says the card is not joined.
  *c.networks = {{"Office", true}};
  c.w->FileOpenWifiSDCardClick();
  ASSERT_EQ(c.seam.messages.size(), 1u);
  EXPECT_EQ(c.seam.messages[0].text, texts::Tx(texts::Label::WifiSdCardNotConnected));
}

TEST(WifiCard, ASeenButUnconnectedCardSaysSo) {
  Instrument c({{"Zelvo Tavik 0042", false}});
  c.w->FileOpenWifiSDCardClick();
  ASSERT_EQ(c.seam.messages.size(), 1u);
  EXPECT_EQ(c.seam.messages[0].text, texts::Tx(texts::Label::WifiSdCardNotConnected));
  EXPECT_EQ(c.seam.messages[0].caption, "WiFi SD-Card download");
  EXPECT_TRUE(c.dialog.calls.empty());
}

InfoMedida Entry(uint64_t startMs) {
  InfoMedida e;
  e.StartMs = startMs;
  e.AppMode = 3;
  e.TopologyCode = 4;
  e.Description = "Feeder 2";
  return e;
}

TEST(DownloadedData, CaptionByPortOrCard) {
  struct Case {
    bool card, wifi;
    std::string caption;
  };
  const Case cases[] = {
      {false, false, "ZELVO Tavik (COM3)"},
      {true, false, texts::Tx(texts::Label::CadenaSDCard)},
      {true, true, texts::Tx(texts::Label::CadenaWifiSDCard)},
  };
  for (const Case& k : cases) {
    Instrument c;
    c.dialog.ports = {"COM1", "ZELVO Tavik (COM3)"};
    c.w->RefreshComPortList();
    c.w->ComPortSelector->setCurrentIndex(1);
    c.dialog.card = k.card;
    c.dialog.wifi = k.wifi;
    c.dialog.list = {Entry(0)};
    c.dialog.selected = 0;
    c.w->OpenDownloadedData();
    ASSERT_NE(c.made, nullptr);
    EXPECT_EQ(c.made->v.caption, k.caption);
    EXPECT_TRUE(c.made->v.UnsavedChanges);
    EXPECT_TRUE(c.made->v.ZoomInAllowed);
    EXPECT_EQ(c.log, (std::vector<std::string>{"LoadView", "Show"}));
  }
}

TEST(DownloadedData, AMeasurementImportCopiesTheChoicesAndTheEntry) {
  Instrument c;
  c.dialog.events = true;
  c.dialog.allScreens = true;
  c.dialog.list = {Entry(0), Entry(90061001)};
  c.dialog.selected = 1;
  c.w->OpenDownloadedData();
  const Measurement& m = c.made->v.measurement();
  EXPECT_EQ(m.config.eventsDownloaded, 1);
  EXPECT_EQ(m.config.screensDownloaded, 1);
  EXPECT_DOUBLE_EQ(m.storeTimeStamp, 40180.04237269676);
  EXPECT_EQ(m.config.appMode, 3);
  EXPECT_EQ(m.config.confMode, 4);
  EXPECT_EQ(m.config.measName, "Feeder 2");
  EXPECT_EQ(c.made->v.EventListFileName, "MeasEventList-7.dat");
  EXPECT_EQ(c.dialog.calls, (std::vector<std::string>{"ImportMeasurement", "ImportScreens"}));
  EXPECT_EQ(m.screens.size(), 1u);
}

TEST(DownloadedData, ScreensTheInstrumentRefusedAreNotSaidDownloaded) {
  Instrument c;
  c.dialog.allScreens = true;
  c.dialog.screensCome = 0;
  c.dialog.list = {Entry(0)};
  c.dialog.selected = 0;
  c.w->OpenDownloadedData();
  EXPECT_EQ(c.made->v.measurement().config.screensDownloaded, 0);
}

TEST(DownloadedData, AScreensOnlyDownloadImportsNoMeasurement) {
  Instrument c;
  c.dialog.page = DialogPage::Screens;
  c.w->OpenDownloadedData();
  EXPECT_EQ(c.dialog.calls, (std::vector<std::string>{"ImportScreens"}));
  EXPECT_EQ(c.made->v.measurement().screens.size(), 1u);
  EXPECT_EQ(c.log, (std::vector<std::string>{"LoadView", "Show"}));
}

TEST(DownloadedData, AFailedImportClosesTheViewAndTurnsCursorsAndMarkersBackOn) {
  for (int selected : {0, -1, 5}) {  // a failing import, no selection, past the list
    Instrument c;
    c.dialog.importOk = false;
    c.dialog.list = {Entry(0)};
    c.dialog.selected = selected;
    c.w->ViewCursors->setChecked(true);
    c.w->ViewMaxMinValues->setChecked(true);
    c.w->OpenDownloadedData();
    EXPECT_EQ(c.log, (std::vector<std::string>{"Close"})) << selected;
    EXPECT_TRUE(c.w->ViewCursors->isChecked());
    EXPECT_TRUE(c.w->ViewMaxMinValues->isChecked());
    EXPECT_EQ(std::count(c.dialog.calls.begin(), c.dialog.calls.end(), "ImportScreens"), 0);
  }
}

// ---- saving a screen

QByteArray RedBmp(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::red);
  image.setPixel(1, 2, qRgb(0, 0, 255));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "BMP");
  return bytes;
}

struct ScreenSave : Instrument {
  ScreenSave() {
    SetBmp2PngLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR") + "/libs/libbmp2png.so");
    bmp = RedBmp(32, 24);
    auto screen = std::make_unique<MapaDeBits>();
    screen->Assign(bmp.constData(), static_cast<uint32_t>(bmp.size()));
    active->measurement().screens.push_back(std::move(screen));
    active->CurrentScreen = 0;
  }
  void SaveAs(const QString& path) {
    w->SaveScreenDialog = [path](const FileDialogRequest&) { return path; };
    w->PopupScreensSaveClick();
  }
  QByteArray bmp;
  QTemporaryDir dir;
};

TEST(ScreenSave, APngNameGivesTheScreenAsPng) {
  ScreenSave c;
  const QString path = c.dir.path() + "/x.PNG";
  c.SaveAs(path);
  QImage saved;
  ASSERT_TRUE(saved.load(path, "PNG"));
  QImage original;
  ASSERT_TRUE(original.loadFromData(c.bmp, "BMP"));
  EXPECT_EQ(saved.convertToFormat(QImage::Format_RGB32), original.convertToFormat(QImage::Format_RGB32));
  EXPECT_TRUE(c.seam.messages.empty());
  EXPECT_EQ(GetFolderSetting("SaveImg"), c.dir.path().toStdString() + "/");
}

TEST(ScreenSave, ABmpNameGivesTheBytesUnchanged) {
  ScreenSave c;
  const QString path = c.dir.path() + "/x.bmp";
  c.SaveAs(path);
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), c.bmp);
}

TEST(ScreenSave, AnUnwritablePlaceSaysCanNotWriteFile) {
  for (const char* name : {"x.bmp", "x.png"}) {
    ScreenSave c;
    // A read-only folder; the super-user writes there anyway, so for it a
    // "folder" that is a file stands in.
    const QString ro = c.dir.path() + "/ro";
    if (geteuid() != 0) {
      ASSERT_TRUE(QDir(c.dir.path()).mkdir("ro"));
      ASSERT_TRUE(QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner));
    } else {
      QFile blocker(ro);
      ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    c.SaveAs(ro + "/" + name);
    ASSERT_EQ(c.seam.messages.size(), 1u) << name;
    EXPECT_EQ(c.seam.messages[0].text, "Can not write file.");
  }
}

TEST(ScreenSave, AMissingConverterSaysCanNotWriteFile) {
  ScreenSave c;
  SetBmp2PngLibraryPath(c.dir.path() + "/none.so");
  c.SaveAs(c.dir.path() + "/x.png");
  ASSERT_EQ(c.seam.messages.size(), 1u);
  EXPECT_EQ(c.seam.messages[0].text, "Can not write file.");
  EXPECT_FALSE(QFile::exists(c.dir.path() + "/x.png"));
}

// ---- topologies

TEST(Topology, TopologyText) {
  const std::pair<int, std::string> cases[] = {
      {12, "2-element delta mode"}, {4, "Wye mode"}, {13, "Wye 2 1/2 element mode"}, {9, "N/A"}, {15, "N/A"}, {16, ""},
  };
  for (const auto& [code, text] : cases) EXPECT_EQ(TVP::TopologyText(code), text) << code;
}

TEST(Topology, UsesLineToLineChannels) {
  for (int t = 0; t <= 12; ++t) {
    const bool lineToLine = t == 1 || t == 4 || t == 6 || t == 7 || t == 8 || t > 9;
    EXPECT_EQ(TVP::UsesLineToLineChannels(t), lineToLine) << t;
  }
}

}  // namespace
}  // namespace ks::shell
