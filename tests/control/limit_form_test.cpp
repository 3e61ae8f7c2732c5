// The limit form TObrixSendLimitFrm with a scripted Rovan library: the split
// of the path and the caption, the port of an entry, the slot, the result
// label of every code, the calls of a failed connection, an older library and
// no library at all; the Rovan layer of libs/ itself. A picture of the form
// goes to the build folder (limit_form.png).
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>

#include "app/download/limit_sending.h"
#include "app/model/texts/translated_text_table.h"
#include "app/shell/tobrix_send_limit.h"
#include "kestrum/zelvo_rovan.h"
#include "tests/shell/fake_seam.h"

using ks::shell::TObrixSendLimitFrm;

namespace {

// Drives the real form against the fake library and checks the library calls it made, the result
// label and the state of the Send button. The fixture points the form at the fake file and opens
// the same file itself, so script and log are shared between the two. A test loads a limit file,
// scripts results, clicks Send and then reads the log. The last test leaves the form out and calls
// the Rovan library itself.
std::string FakeDir() {
  const char* d = std::getenv("FAKE_TAVIK_DIR");
  return d ? d : ".";
}
std::string BinDir() {
  const char* bin = std::getenv("KESTRUM_BIN_DIR");
  return bin ? bin : "bin";
}

// The fake's script and log, reached through its own handle (the form loads the same file).
class FakeRovan {
 public:
  // Opening a file that is already loaded gives the same instance with its globals, so a result
  // scripted here reaches the calls of the form. This handle also keeps the log in memory when the
  // form frees its own.
  explicit FakeRovan(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW)) {
    script_ = reinterpret_cast<void (*)(const char*, int32_t)>(dlsym(handle_, "FakeRovan_Script"));
    reset_ = reinterpret_cast<void (*)()>(dlsym(handle_, "FakeRovan_Reset"));
    log_ = reinterpret_cast<const char* (*)()>(dlsym(handle_, "FakeRovan_Log"));
    // Clears whatever an earlier test left in the shared globals.
    reset_();
  }
  ~FakeRovan() { dlclose(handle_); }
  void Script(const char* name, int32_t result) { script_(name, result); }
  // Returns a copy, since the library's own text changes with the next call or reset.
  std::string Log() const { return log_(); }
  void Reset() { reset_(); }

 private:
  void* handle_;
  void (*script_)(const char*, int32_t);
  void (*reset_)();
  const char* (*log_)();
};

class LimitForm : public ::testing::Test {
 protected:
  // Runs before the first fixture object is built, which matters because form_ is a widget and
  // needs an application to exist. QApplication keeps references to argc and argv, so these are
  // static.
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "control_tests";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) new QApplication(argc, argv);
  }
  void SetUp() override {
    TObrixSendLimitFrm::SetLibraryPath(FakeDir() + "/libFakeRovan.so");
    // Read at each click, so a test can change port_ at any time after this.
    form_.SelectedPortEntry = [this] { return port_; };
  }
  // The library path is static and would otherwise carry over into the next test.
  void TearDown() override { TObrixSendLimitFrm::SetLibraryPath(""); }
  QColor Colour() const { return form_.lblResult->palette().color(QPalette::WindowText); }

  // Members are built in this order and destroyed in reverse, so the seam and the fake are there
  // before the form and outlast it.
  RecordingSeam seam_;
  FakeRovan fake_{FakeDir() + "/libFakeRovan.so"};
  TObrixSendLimitFrm form_{nullptr};
  std::string port_ = "COM3";
};

TEST_F(LimitForm, PathCaptionPortsAndSlots) {
  form_.LoadLimitFile("/data/limits/a.OBL");
  // The folder keeps its trailing slash, and both parts reach ProgramLimits as separate arguments.
  EXPECT_EQ(form_.LimitFolder, "/data/limits/");
  EXPECT_EQ(form_.LimitFileName, "a.OBL");
  EXPECT_EQ(form_.windowTitle().toStdString(), "Limit file: a.OBL (Rovan Series I)");

  const struct {
    std::string entry;
    int32_t port;
  } ports[] = {{"COM3", 3}, {"COM12", 12}, {"ZELVO Tavik (COM12)", 12}};
  for (const auto& p : ports) {
    EXPECT_EQ(ks::download::PortNumberOfEntry(p.entry), static_cast<uint32_t>(p.port)) << p.entry;
    port_ = p.entry;
    // The log is emptied before each click, so a call from the previous round cannot satisfy the
    // search.
    fake_.Reset();
    form_.btnSendClick();
    EXPECT_NE(fake_.Log().find("InitCommunication(" + std::to_string(p.port) + ",57600)"), std::string::npos)
        << fake_.Log();
  }
  for (int slot = 0; slot < 4; ++slot) {
    form_.SendListItems[slot]->setChecked(true);
    fake_.Reset();
    form_.btnSendClick();
    EXPECT_NE(fake_.Log().find("ProgramLimits(/data/limits/,a.OBL," + std::to_string(slot) + ")"), std::string::npos)
        << fake_.Log();
  }
  // No result was scripted, so ProgramLimits answered 0, which is success.
  EXPECT_EQ(form_.lblResult->text().toStdString(), "Limit file has been successfully sent");
  form_.SendListItems[0]->setChecked(true);
  const char* out = std::getenv("KESTRUM_BUILD_DIR");
  EXPECT_TRUE(form_.grab().save(QString::fromStdString(std::string(out ? out : ".") + "/limit_form.png")));
}

TEST_F(LimitForm, EveryResultCodeOfProgramLimits) {
  form_.LoadLimitFile("/data/limits/a.OBL");
  for (int32_t code = 1; code <= 15; ++code) {
    fake_.Reset();
    // Has to follow Reset, which clears the scripted results along with the log.
    fake_.Script("ProgramLimits", code);
    form_.btnSendClick();
    // Codes 11 and 12 have no label: the text is then empty, yet the colour is still red. Whatever
    // the code, the connection is closed and Send can be pressed again.
    const auto label = ks::download::RovanResultLabel(code);
    EXPECT_EQ(form_.lblResult->text().toStdString(), label ? ks::texts::Tx(*label) : "") << code;
    EXPECT_EQ(code == 11 || code == 12, !label.has_value()) << code;
    EXPECT_EQ(Colour(), QColor(Qt::red)) << code;
    EXPECT_TRUE(form_.btnSend->isEnabled()) << code;
    EXPECT_NE(fake_.Log().find("Disconnect"), std::string::npos) << code;
  }
  EXPECT_EQ(ks::texts::Tx(*ks::download::RovanResultLabel(1)), "Illegal comport detected");
  EXPECT_EQ(ks::texts::Tx(*ks::download::RovanResultLabel(15)), "Error detected in input file");
}

TEST_F(LimitForm, AFailedInitCommunicationStillDisconnects) {
  form_.LoadLimitFile("/data/limits/a.OBL");
  fake_.Script("InitCommunication", 2);
  form_.btnSendClick();
  // The whole log is compared, so this also shows that neither Connect nor ProgramLimits was
  // tried. Port 3 comes from the default entry COM3.
  EXPECT_EQ(fake_.Log(), "InitCommunication(3,57600);Disconnect();");
  EXPECT_EQ(form_.lblResult->text().toStdString(), "Comport is already open");
  EXPECT_TRUE(form_.btnSend->isEnabled());
}

TEST_F(LimitForm, NoPortChosenSendsNothing) {
  form_.LoadLimitFile("/data/limits/a.OBL");
  port_.clear();
  form_.btnSendClick();
  // An empty log means the port is checked before any library call, so there is nothing to
  // disconnect.
  EXPECT_EQ(fake_.Log(), "");
  EXPECT_EQ(form_.lblResult->text().toStdString(), "No device is connected");
  EXPECT_EQ(Colour(), QColor(Qt::red));
}

// After a missing function Send stayed disabled for the rest of the run.
TEST_F(LimitForm, SendIsEnabledAgainAtTheNextLimitFileAfterAMissingFunction) {
  // This build of the fake lacks ProgramLimits. Unlike an error code, a missing function leaves
  // Send disabled until another limit file is loaded.
  TObrixSendLimitFrm::SetLibraryPath(FakeDir() + "/libFakeRovanOld.so");
  form_.LoadLimitFile("/data/limits/a.OBL");
  form_.btnSendClick();
  EXPECT_EQ(form_.lblResult->text().toStdString(), "Old DLL detected");
  EXPECT_FALSE(form_.btnSend->isEnabled());

  TObrixSendLimitFrm::SetLibraryPath(FakeDir() + "/no-such-library.so");
  form_.LoadLimitFile("/data/limits/b.OBL");
  // Loading a limit file enables Send even when the library cannot be opened; the failure is
  // reported only at the click, as a message box through the seam.
  EXPECT_TRUE(form_.btnSend->isEnabled());
  EXPECT_FALSE(form_.LibraryLoaded());
  form_.btnSendClick();
  ASSERT_EQ(seam_.messages.size(), 1u);
  EXPECT_EQ(seam_.messages[0].text, "DLL: Unable to get address for InitCommunication");
  EXPECT_FALSE(form_.btnSend->isEnabled());

  // With a complete library the next limit file enables Send again, and Cancel then lets go of the
  // library.
  TObrixSendLimitFrm::SetLibraryPath(FakeDir() + "/libFakeRovan.so");
  form_.LoadLimitFile("/data/limits/c.OBL");
  EXPECT_TRUE(form_.btnSend->isEnabled());
  form_.btnCancelClick();
  EXPECT_FALSE(form_.LibraryLoaded()) << "closing frees the handle";
}

TEST(RovanLayer, ChecksPortAndRateAndRefusesTheConnection) {
  void* h = dlopen((BinDir() + "/libs/libZelvo_Rovan.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(h, nullptr) << dlerror();
  auto init = reinterpret_cast<ZelvoRovan_InitCommunication_fn>(dlsym(h, "ZelvoRovan_InitCommunication"));
  auto connect = reinterpret_cast<ZelvoRovan_Connect_fn>(dlsym(h, "ZelvoRovan_Connect"));
  auto setDevice = reinterpret_cast<ZelvoRovan_SetPortDevice_fn>(dlsym(h, "ZelvoRovan_SetPortDevice"));
  ASSERT_TRUE(init && connect && setDevice && dlsym(h, "ZelvoRovan_Disconnect") &&
              dlsym(h, "ZelvoRovan_ProgramLimits"));
  char buffer[128];
  // Port 7 is mapped to a device that opens but never answers. The rate of 57600 is accepted and
  // 9600 refused with 3; port 0 gives 1.
  EXPECT_EQ(setDevice(7, "/dev/null"), 0);
  EXPECT_EQ(init(7, 57600, buffer), 0);
  EXPECT_EQ(init(7, 9600, buffer), 3);
  EXPECT_EQ(init(0, 57600, buffer), 1);
  // Mapping a port does not look at the device, so a path that does not exist is accepted here and
  // only fails with 1 in InitCommunication.
  EXPECT_EQ(setDevice(8, "/no/such/device"), 0);
  EXPECT_EQ(init(8, 57600, buffer), 1);
  // /dev/null yields end of file at once, so no instrument replies and the connection is refused
  // with 5.
  EXPECT_EQ(connect(7, 57600, buffer), 5);
  dlclose(h);
}

}  // namespace
