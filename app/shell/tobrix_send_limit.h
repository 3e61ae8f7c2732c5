// TObrixSendLimitFrm: sends a limit file (.OBL) to an instrument of the older
// Rovan family through that family's library, libZelvo_Rovan.so (loaded from
// libs/ by absolute path for every limit file). The user picks one of four
// limit slots; the port is the one chosen in the main window.
#pragma once

#include <QButtonGroup>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <string>

#include "kestrum/zelvo_rovan.h"

namespace ks::shell {

class TObrixSendLimitFrm : public QDialog {
  Q_OBJECT
 public:
  explicit TObrixSendLimitFrm(QWidget* owner);
  ~TObrixSendLimitFrm() override;

  // Prepares the form for one limit file and shows it (not modal).
  void LoadLimitFile(const QString& path);
  void btnSendClick();
  void btnCancelClick();
  // lblResult in red, with the text of a code of the library (none for codes without one).
  void ShowSendResult(int32_t code);

  // The library file: <folder of the program>/libs/libZelvo_Rovan.so unless a test sets another.
  static std::string LibraryPath();
  static void SetLibraryPath(const std::string& path);

  // The selected entry of the main window's port selector; empty when none is selected.
  std::function<std::string()> SelectedPortEntry;

  QButtonGroup* rdGroupSendList;
  QRadioButton* SendListItems[4];
  QPushButton *btnSend, *btnCancel;
  QLabel* lblResult;

  std::string LimitFolder, LimitFileName;
  int32_t SelectedSlot() const;
  bool LibraryLoaded() const { return LibraryHandle != nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void FreeLibrary();
  void SetResult(const QString& text, const QColor& colour);

  void* LibraryHandle = nullptr;
  ZelvoRovan_Connect_fn Connect = nullptr;
  ZelvoRovan_InitCommunication_fn InitCommunication = nullptr;
  ZelvoRovan_Disconnect_fn Disconnect = nullptr;
  ZelvoRovan_ProgramLimits_fn ProgramLimits = nullptr;
  ZelvoRovan_SetPortDevice_fn SetPortDevice = nullptr;
};

}  // namespace ks::shell
