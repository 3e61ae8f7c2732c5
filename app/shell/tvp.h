// The main window: an MDI frame whose children are the measurement views.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenu>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "app/model/texts/parameter_names.h"
#include "app/shell/update_check.h"
#include "app/shell/wifi_probe.h"
#include "app/view/main_window_port.h"

namespace ks::shell {

// What the shell needs from the rest of the program, so start-up, the batch
// run and hand-overs can be tested without the real file code.
struct ShellServices {
  // Opens path into a new view window; false on failure. `renamed` comes back
  // true when the user accepted renaming an older-extension file, which then
  // bears newPath.
  std::function<QWidget*(QWidget* mdiParent, const QString& path, bool batch, bool& renamed, QString& newPath,
                         QString& error)>
      openFile;
  // Saves the view's measurement to path; false on failure.
  std::function<bool(QWidget* view, const QString& path)> saveFile;
  NetworkLister listNetworks;
  // Opens a document or address with the desktop; false when nothing opened it.
  std::function<bool(const QString& target)> openExternal;
  // The build number (KSVer) of the measurement shown in view.
  std::function<int(QWidget* view)> viewBuildNumber;
  // Marks the view as holding a file written before build 3000.
  std::function<void(QWidget* view)> markOldFile;
  // Shows a message to the user.
  std::function<void(const QString& text)> notify;
  // The file a view is saved to; empty when the user cancels. Unset: a file
  // dialog asks.
  std::function<QString(QWidget* view)> askSavePath;
  // The Yes/No/Cancel question of a view's close query. Unset: a message box.
  std::function<view::MainWindowPort::Answer(const QString& text, const QString& caption)> askYesNoCancel;
};

class TVP : public QMainWindow, public view::MainWindowPort {
  Q_OBJECT

 public:
  TVP(const QStringList& args, ShellServices services, QWidget* parent = nullptr);
  ~TVP() override;

  // State other parts read and write.
  bool UpdateFallbackPending() const { return update_.fallbackPending(); }
  bool WifiCardSeen = false;
  QString WifiSsid;
  texts::ParameterNameMap ParameterNames;
  bool RedrawEnabled = true;
  int FocusedSummaryField = 0;
  std::array<uint32_t, 270> TraceColorTable{};
  bool ShowSplashOnFirstShow = true;
  bool ExportWaveformMode = false;
  QString WifiCardUrl;
  bool RemoteControlRequested = false;
  bool BatchMode = false;
  QString CardFolderPath, UpdateLink, UpdateMessage;

  // Exit status of a batch run: 0 only when the open and the save both worked.
  int BatchExitCode() const { return batchExit_; }

  QMdiArea* mdi() const { return mdi_; }
  UpdateCheck& update() { return update_; }
  QAction* UpdateAvailable = nullptr;
  QAction* FileOpenWifiSDCard = nullptr;
  QToolButton* ButtonWiFi = nullptr;
  QComboBox* ComPortSelector = nullptr;
  QMenu* MenuWindows = nullptr;
  QStringList createdForms;

  void OpenFileFromCommandLine(const QString& handedOver);
  // Files dropped onto the window, in the drop's order (at most 5).
  void FilesDropped(const QStringList& paths);
  void EnableDataCommands(bool on);
  void HelpContentsClick(const QString& item);
  void Manual1Click();
  void UpdateAvailableClick(bool confirmed);
  // Path of the manual that the Manual command opens.
  QString ManualPath() const;

  // The views' side of the main window: its controls under their form names.
  DateTime PickerValue(Picker picker) const override;
  void SetPickerValue(Picker picker, DateTime value) override;
  bool Checked(std::string_view name) const override;
  void SetChecked(std::string_view name, bool on) override;
  bool Enabled(std::string_view name) const override;
  void SetEnabled(std::string_view name, bool on) override;
  bool Visible(std::string_view name) const override;
  void SetVisible(std::string_view name, bool on) override;
  std::string Caption(std::string_view name) const override;
  void SetCaption(std::string_view name, const std::string& text) override;
  void DetachChannelBoxes() override { channelBoxesDetached_ = true; }
  void AttachChannelBoxes() override { channelBoxesDetached_ = false; }
  void SetPickerDateRange(Picker picker, DateTime minimum, DateTime maximum) override;
  void AddWindowMenuItem(view::TVen& view, const std::string& caption) override;
  void RemoveWindowMenuItem(view::TVen& view) override;
  void SyncToolbarsMenu() override;
  void ArrangeToolbars() override {}
  void SyncChannelCaptions() override;
  void SyncPagesMenu(view::TVen& view) override;
  void ActivateViewWindow(view::TVen& view) override;
  void SaveView(view::TVen& view) override;
  Answer AskYesNoCancel(const std::string& text, const std::string& caption) override;
  void HideChildWindows() override;
  void ShowChildWindows() override;
  void ShowLoadingNotice() override;
  void SetLoadingStatus(const std::string& text) override;
  void CloseLoadingNotice() override;
  std::string Hint(std::string_view name) const override;
  void SetHint(std::string_view name, const std::string& text) override;
  void SetNumberList(int n, int selected) override;
  int ViewWindowCount() const override;
  void UpdateEventButtons(view::TVen& view) override;
  void ViewCursorsClick(view::TVen& view) override;
  void ViewMaxMinValuesClick(view::TVen& view) override;
  void BuildMaxMinMarkers(view::TVen& view) override;
  void EnableZoomIn(bool on) override;
  void EnableZoomOut(bool on) override;
  void EnableRestoreZoom(bool on) override;
  void EnableTimeControls(bool on) override;
  void RefreshScreenZoomButtons(int screenZoom) override;
  uint32_t PreferenceDefault(const std::string& form, const std::string& name) const override;
  uint32_t TraceColor(const std::string& name) const override;
  void SetTraceColor(const std::string& name, uint32_t colour) override;
  // Runs of the channel boxes' click handler (`CanalClick`) that reached a view.
  int ChannelBoxClicks() const { return channelBoxClicks_; }

 protected:
  void showEvent(QShowEvent* e) override;
  void changeEvent(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void BuildMenus();
  void BuildViewControls();
  QObject* Named(std::string_view name) const;
  void CanalClick(const std::string& box);
  void FormCreate();
  void FormActivate();
  void PrepareWorkFolder();
  void WriteBatchLine(const char* head, const QString& path, const char* tail);

  QStringList args_;
  ShellServices services_;
  QMdiArea* mdi_ = nullptr;
  UpdateCheck update_;
  QList<QAction*> dataCommands_;
  bool activated_ = false;
  bool commandLineTaken_ = false;
  std::map<std::string, QObject*, std::less<>> named_;
  std::map<const view::TVen*, QAction*> windowItems_;
  std::map<std::string, uint32_t, std::less<>> traceColours_;
  QDateTimeEdit* pickers_[4] = {};
  QComboBox* numberList_ = nullptr;
  bool channelBoxesDetached_ = false;
  int channelBoxClicks_ = 0;
  int batchExit_ = 1;
};

}  // namespace ks::shell
