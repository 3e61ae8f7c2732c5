/*
 * Keeps the one process-wide link from measurement views to the main window. The installed port is
 * a bare pointer that is stored but never deleted here, and while it is null a single inert object
 * answers instead, so callers always get a usable reference. CurrentMainWindowPort reads the
 * pointer on each call, so a newly installed port takes effect at the next call.
 */
#include "app/view/main_window_port.h"

#include "app/model/texts/translated_text_table.h"

namespace ks::view {

std::string MainWindowPort::Text(texts::Label label) const { return texts::Tx(label); }

// Values outside 0 to 9 go through the default branch: a negative topology reads false, 10 and
// above read true.
bool MainWindowPort::UsesLineToLineChannels(int32_t topology) {
  switch (topology) {
    case 0:
    case 2:
    case 3:
    case 5:
    case 9: return false;
    case 1:
    case 4:
    case 6:
    case 7:
    case 8: return true;
    default: return topology > 9;
  }
}

namespace {
// The main window when none is installed: every control reads false or empty,
// every operation does nothing, and a modified view is closed without saving.
class InertPort : public MainWindowPort {
 public:
  DateTime PickerValue(Picker) const override { return 0.0; }
  void SetPickerValue(Picker, DateTime) override {}
  bool Checked(std::string_view) const override { return false; }
  void SetChecked(std::string_view, bool) override {}
  bool Enabled(std::string_view) const override { return false; }
  void SetEnabled(std::string_view, bool) override {}
  bool Visible(std::string_view) const override { return false; }
  void SetVisible(std::string_view, bool) override {}
  std::string Caption(std::string_view) const override { return {}; }
  void SetCaption(std::string_view, const std::string&) override {}
  void DetachChannelBoxes() override {}
  void AttachChannelBoxes() override {}
  void SetPickerDateRange(Picker, DateTime, DateTime) override {}
  void AddWindowMenuItem(TVen&, const std::string&) override {}
  void RemoveWindowMenuItem(TVen&) override {}
  void SyncToolbarsMenu() override {}
  void ArrangeToolbars() override {}
  void SyncChannelCaptions() override {}
  void SyncPagesMenu(TVen&) override {}
  void ActivateViewWindow(TVen&) override {}
  void SaveView(TVen&) override {}
  Answer AskYesNoCancel(const std::string&, const std::string&) override { return Answer::No; }
  void ShowLoadingNotice() override {}
  void SetLoadingStatus(const std::string&) override {}
  void CloseLoadingNotice() override {}
  void EnableZoomIn(bool) override {}
  void EnableZoomOut(bool) override {}
  void EnableRestoreZoom(bool) override {}
  void EnableTimeControls(bool) override {}
  void RefreshScreenZoomButtons(int) override {}
  std::string Hint(std::string_view) const override { return {}; }
  void SetHint(std::string_view, const std::string&) override {}
  void SetNumberList(int, int) override {}
  int ViewWindowCount() const override { return 0; }
  void UpdateEventButtons(TVen&) override {}
  void ViewCursorsClick(TVen&) override {}
  void ViewMaxMinValuesClick(TVen&) override {}
  void BuildMaxMinMarkers(TVen&) override {}
  uint32_t PreferenceDefault(const std::string&, const std::string&) const override { return 0; }
  uint32_t TraceColor(const std::string&) const override { return 0; }
  void SetTraceColor(const std::string&, uint32_t) override {}
};

// Not owned: the installer keeps the object alive until it installs another port or null.
MainWindowPort* gPort = nullptr;
}  // namespace

// Passing null puts the inert port back in force.
void InstallMainWindowPort(MainWindowPort* port) { gPort = port; }

// The inert port is built on first use and lasts until the program ends. It is one shared object,
// so flags such as RedrawAllowed written to it stay changed for later callers. A reference held
// across an install still names the earlier port.
MainWindowPort& CurrentMainWindowPort() {
  static InertPort inert;
  return gPort ? *gPort : inert;
}

}  // namespace ks::view
