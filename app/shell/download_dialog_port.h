// The download dialog as the main window's instrument and card commands see
// it: its caption and modes, the port it connects to, its option boxes, its
// list of stored measurements and active page, its two ways in (the serial
// connection and a card folder), the imports of a finished download, the
// serial-port list and the library's cancel. The dialog implements it; the
// shell's tests use a fake.
#pragma once

#include <QStringList>
#include <string>
#include <vector>

#include "app/download/download_session.h"
#include "app/download/download_target.h"
#include "app/download/screen_import.h"
#include "app/model/data_window.h"
#include "app/view/view_state.h"

namespace ks::shell {

class DownloadDialogPort {
 public:
  virtual ~DownloadDialogPort() = default;

  virtual void SetCaption(const std::string& text) = 0;
  // `CardMode`: set by OpenCardFolder, cleared by the Download command.
  virtual bool CardMode() const = 0;
  virtual void SetCardMode(bool on) = 0;
  // `WifiMode`: the WiFi flag of the last OpenCardFolder.
  virtual bool WifiMode() const = 0;
  // `PortName`: "COM" + number; the connection takes the number after its "M".
  virtual void SetPortName(const std::string& name) = 0;
  // The selected entry of the port selector ("ZELVO Tavik (COM12)"; the
  // connection keeps its probed rate for an entry that begins with "COM").
  virtual void SetPortEntry(const std::string& entry) = 0;
  // Remote control instead of the store lists on the next connection.
  virtual void SetRemoteControl(bool on) = 0;
  // The label `MensajeBrenn_II` (shown for serial downloads).
  virtual void SetSerialNoticeVisible(bool on) = 0;

  // Identifies and connects the instrument on PortName, then shows the store
  // lists (or the remote control) modally; returns when that closes.
  virtual void ConnectInstrument() = 0;
  // Reads a card folder (or a WiFi card's address) and shows the dialog
  // modally. Throws std::exception with the text to show on failure.
  virtual void OpenCardFolder(const std::string& folderOrUrl, bool wifi) = 0;
  // Asks the instrument library to stop its work (files, port).
  virtual void CancelLibrary() = 0;
  // The program ends: what the dialog is doing stops without a word (its
  // chain is cancelled, its waiting notice goes).
  virtual void CancelWork() {}
  // The dialog stands open; a transfer from the instrument or the card runs
  // in it.
  virtual bool Shown() const { return false; }
  virtual bool TransferUnderWay() const { return false; }
  // The dialog closes as its Cancel closes it: what it downloads stops.
  virtual void CloseAsCancelDoes() {}
  // One entry per present serial port ("COM3", "ZELVO Tavik (COM12)").
  virtual QStringList ListComPorts() = 0;

  // What a finished download left: "Download events", "Download all
  // screens", the stored measurements and the selected one (-1 none), the
  // active page, the event-list result file.
  virtual bool EventsChecked() const = 0;
  virtual bool AllScreensChecked() const = 0;
  virtual const std::vector<download::InfoMedida>& Measurements() const = 0;
  virtual int SelectedMeasurement() const = 0;
  virtual download::DialogPage ActivePage() const = 0;
  virtual std::string EventListFileName() const = 0;

  // The imports into the new view (false: the import failed and said why).
  virtual bool ImportMeasurement(download::DownloadTarget& view) = 0;
  virtual void ImportScreens(download::ScreenList& screens) = 0;
};

// The new view window of a download, as OpenDownloadedData fills it: the
// import's target, the window (caption), the view's state (zoom, unsaved
// flag, event-list file), its load, showing and closing.
class DownloadView {
 public:
  virtual ~DownloadView() = default;
  virtual download::DownloadTarget& Target() = 0;
  virtual ks::DataWindow& Window() = 0;
  virtual view::ViewState& State() = 0;
  // False when the user stopped the load (nothing is shown).
  virtual bool LoadView() = 0;
  virtual void Show() = 0;
  // Closes the window without asking to save it.
  virtual void Close() = 0;
};

}  // namespace ks::shell
