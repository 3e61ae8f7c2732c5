/*
 * Sends a limit file to an instrument through a library loaded at run time. LoadLimitFile splits
 * the path, reloads the library, looks up its functions and shows the window. btnSendClick then
 * calls them in a fixed order (port device, init, connect, program, disconnect) and leaves the
 * outcome in lblResult. The function pointers hold just as long as LibraryHandle is open, so
 * FreeLibrary drops them together, and after a close LoadLimitFile has to run again before a send.
 */
#include "app/shell/tobrix_send_limit.h"

#include <dlfcn.h>

#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPalette>
#include <QVBoxLayout>
#include <cstdio>

#include "app/download/limit_sending.h"
#include "app/download/serial_ports.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/ui_seam.h"
#include "app/model/util_program.h"
#include "app/shell/small_forms.h"

namespace ks::shell {

using texts::Label;
using texts::Tx;

namespace {
// Shared by all windows of this class; empty means the default path. It is read at each load, so a
// new value counts from the next LoadLimitFile.
std::string gLibraryPath;
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

std::string TObrixSendLimitFrm::LibraryPath() {
  return gLibraryPath.empty() ? AppRelativePath("libs/libZelvo_Rovan.so") : gLibraryPath;
}
void TObrixSendLimitFrm::SetLibraryPath(const std::string& path) { gLibraryPath = path; }

TObrixSendLimitFrm::TObrixSendLimitFrm(QWidget* owner) : QDialog(owner) {
  setObjectName("TObrixSendLimitFrm");
  setWindowTitle("Limit");
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setFixedSize(460, 245);
  auto* top = new QVBoxLayout(this);
  auto* group = new QGroupBox("Send Limit");
  group->setObjectName("rdGroupSendList");
  auto* groupLayout = new QVBoxLayout(group);
  rdGroupSendList = new QButtonGroup(this);
  const char* items[4] = {"User Limit 1", "User Limit 2", "Admin Limit 1", "Admin Limit 2"};
  for (int i = 0; i < 4; ++i) {
    SendListItems[i] = new QRadioButton(items[i]);
    // The button's id is the slot number that ProgramLimits receives, so the order of the items
    // fixes the slots 0 to 3.
    rdGroupSendList->addButton(SendListItems[i], i);
    groupLayout->addWidget(SendListItems[i]);
  }
  SendListItems[0]->setChecked(true);
  top->addWidget(group);
  lblResult = new QLabel;
  lblResult->setObjectName("lblResult");
  QFont bold = lblResult->font();
  bold.setBold(true);
  lblResult->setFont(bold);
  top->addWidget(lblResult);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btnSend = new QPushButton("Send");
  btnSend->setObjectName("btnSend");
  btnCancel = new QPushButton("Cancel");
  btnCancel->setObjectName("btnCancel");
  buttons->addWidget(btnSend);
  buttons->addWidget(btnCancel);
  top->addLayout(buttons);
  connect(btnSend, &QPushButton::clicked, this, [this] { btnSendClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  TranslateForm(this);
}

// Covers a window destroyed without a close; after closeEvent the handle is already null and
// nothing is closed twice.
TObrixSendLimitFrm::~TObrixSendLimitFrm() { FreeLibrary(); }

int32_t TObrixSendLimitFrm::SelectedSlot() const {
  // checkedId() is -1 when no button is checked; that counts as slot 0.
  return rdGroupSendList->checkedId() < 0 ? 0 : rdGroupSendList->checkedId();
}

void TObrixSendLimitFrm::FreeLibrary() {
  if (LibraryHandle) dlclose(LibraryHandle);
  LibraryHandle = nullptr;
  // These point into the library's code, which may be unmapped after dlclose; null makes
  // btnSendClick's tests stop or skip the call.
  Connect = nullptr, InitCommunication = nullptr, Disconnect = nullptr, ProgramLimits = nullptr;
  SetPortDevice = nullptr;
}

void TObrixSendLimitFrm::LoadLimitFile(const QString& path) {
  const download::LimitPath parts = download::SplitLimitPath(path.toStdString());
  LimitFolder = parts.folder;
  LimitFileName = parts.file;
  lblResult->clear();
  setWindowTitle(Q(Tx(Label::T_LimitFile) + LimitFileName + Tx(Label::T_RovanSeriesI)));
  // The handle of an earlier limit file goes before the library is loaded again.
  FreeLibrary();
  // RTLD_NOW resolves the library's undefined functions here, so a missing dependency fails the
  // load and not a later send. RTLD_LOCAL keeps its symbols out of the lookup of libraries loaded
  // afterwards.
  LibraryHandle = dlopen(LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!LibraryHandle) {
    // The window is still shown after a failed load. All pointers are null then, and Send reports
    // it at its InitCommunication test.
    std::fprintf(stderr, "%s\n", dlerror());
  } else {
    // dlsym gives null for a name the library lacks. btnSendClick tests each pointer before using
    // it, so Connect, Disconnect and SetPortDevice are optional, while a send cannot do without
    // the other two.
    Connect = reinterpret_cast<ZelvoRovan_Connect_fn>(dlsym(LibraryHandle, "ZelvoRovan_Connect"));
    InitCommunication =
        reinterpret_cast<ZelvoRovan_InitCommunication_fn>(dlsym(LibraryHandle, "ZelvoRovan_InitCommunication"));
    Disconnect = reinterpret_cast<ZelvoRovan_Disconnect_fn>(dlsym(LibraryHandle, "ZelvoRovan_Disconnect"));
    ProgramLimits = reinterpret_cast<ZelvoRovan_ProgramLimits_fn>(dlsym(LibraryHandle, "ZelvoRovan_ProgramLimits"));
    SetPortDevice = reinterpret_cast<ZelvoRovan_SetPortDevice_fn>(dlsym(LibraryHandle, "ZelvoRovan_SetPortDevice"));
  }
  // A new limit file may be sent again whatever the last one's library lacked.
  btnSend->setEnabled(true);
  show();
}

void TObrixSendLimitFrm::SetResult(const QString& text, const QColor& colour) {
  QPalette p = lblResult->palette();
  p.setColor(QPalette::WindowText, colour);
  lblResult->setPalette(p);
  lblResult->setText(text);
}

void TObrixSendLimitFrm::ShowSendResult(int32_t code) {
  QPalette p = lblResult->palette();
  p.setColor(QPalette::WindowText, Qt::red);
  lblResult->setPalette(p);
  // A code without a text leaves the label as it was; during a send that is empty, because
  // btnSendClick clears it first.
  if (auto label = download::RovanResultLabel(code)) lblResult->setText(Q(Tx(*label)));
}

void TObrixSendLimitFrm::btnSendClick() {
  SetResult({}, palette().color(QPalette::WindowText));
  // Lets the cleared label be painted now, as the library calls below run on this thread and hold
  // up the event loop.
  QApplication::processEvents();
  // An unset callback counts as no selected port.
  const std::string entry = SelectedPortEntry ? SelectedPortEntry() : std::string();
  if (entry.empty()) {
    SetResult(Q(Tx(Label::T_NoDeviceConnected)), Qt::red);
    return;
  }
  const auto port = static_cast<int32_t>(download::PortNumberOfEntry(entry));
  // Disabled for the length of the send. It stays so when the library lacks InitCommunication or
  // ProgramLimits, since a retry would fail the same way; the next LoadLimitFile enables it again.
  btnSend->setEnabled(false);
  if (!InitCommunication) {
    ShowMessageBox(Tx(Label::CadenaUnableAddressInit), "", kMbIconError);
    return;
  }
  const std::string device = download::ProgramPortNumbers().PathOf(static_cast<uint32_t>(port));
  // Comes before InitCommunication, which is given the port by number alone.
  if (SetPortDevice && !device.empty()) SetPortDevice(static_cast<uint32_t>(port), device.c_str());
  char buffer[128] = {};
  // The common exit of a failed init or connect: it shows the code, disconnects and enables Send
  // again for another try.
  auto endWith = [&](int32_t r) {
    ShowSendResult(r);
    if (Disconnect) Disconnect();
    btnSend->setEnabled(true);
  };
  if (int32_t r = InitCommunication(port, download::kRovanBaud, buffer)) return endWith(r);
  if (Connect)
    if (int32_t r = Connect(port, download::kRovanBaud, buffer)) return endWith(r);
  // Tested after the connection is made, so this exit has to disconnect as well.
  if (!ProgramLimits) {
    SetResult(Q(Tx(Label::T_OldDLLDetected)), Qt::red);
    if (Disconnect) Disconnect();
    return;
  }
  const int32_t r = ProgramLimits(LimitFolder.c_str(), LimitFileName.c_str(), SelectedSlot());
  if (r == 0)
    SetResult(Q(Tx(Label::T_LimitFileSent)), Qt::darkGreen);
  else
    ShowSendResult(r);
  if (Disconnect) Disconnect();
  btnSend->setEnabled(true);
}

void TObrixSendLimitFrm::btnCancelClick() { close(); }

void TObrixSendLimitFrm::closeEvent(QCloseEvent* event) {
  FreeLibrary();
  event->accept();
}

}  // namespace ks::shell
