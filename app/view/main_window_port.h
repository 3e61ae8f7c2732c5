// The main window as a measurement view sees it: the controls, flags and
// operations of the main window that a view sets and calls. The main window
// (`TVP`) implements it and installs itself; tests install a fake. Controls
// are named by their form names ("Canal1", "ViewLegend", "TimeIntZoomToolbar").
// A check set through SetChecked runs the control's click handler, as a tick
// by the user would, unless the handler is detached (the channel boxes while
// a view ticks them for a page's set-up).
#pragma once

#include <string>
#include <string_view>

#include "app/model/texts/text_ids.h"
#include "app/model/util_time.h"
#include "app/model/work_progress.h"

namespace ks::view {

class TVen;

class MainWindowPort : public PickerAccess {
 public:
  enum class Answer { Yes, No, Cancel };

  ~MainWindowPort() override = default;

  // Flags of the main window the views read and write.
  bool RedrawAllowed = true;
  bool TransientsLoaded = false;
  bool ProfilesLoaded = false;
  bool ScreensLoaded = false;
  bool InrushLoaded = false;
  bool SkipNextActivation = false;
  bool MaxMinRestorePending = false;

  // Controls by form name. Unknown names read false or empty and set nothing.
  virtual bool Checked(std::string_view name) const = 0;
  virtual void SetChecked(std::string_view name, bool on) = 0;
  virtual bool Enabled(std::string_view name) const = 0;
  virtual void SetEnabled(std::string_view name, bool on) = 0;
  virtual bool Visible(std::string_view name) const = 0;
  virtual void SetVisible(std::string_view name, bool on) = 0;
  virtual std::string Caption(std::string_view name) const = 0;
  virtual void SetCaption(std::string_view name, const std::string& text) = 0;

  // Points the channel boxes' click at the empty handler, and back at
  // `TVP::CanalClick`.
  virtual void DetachChannelBoxes() = 0;
  virtual void AttachChannelBoxes() = 0;

  // Bounds of the date pickers DtpFromDate and DtpToDate (whole days).
  virtual void SetPickerDateRange(Picker picker, DateTime minimum, DateTime maximum) = 0;

  // The Windows menu entry of a view, and its removal when the view closes
  // (the last one disables the data commands and hides the data toolbars).
  virtual void AddWindowMenuItem(TVen& view, const std::string& caption) = 0;
  virtual void RemoveWindowMenuItem(TVen& view) = 0;
  virtual void SyncToolbarsMenu() = 0;
  virtual void ArrangeToolbars() = 0;
  virtual void SyncChannelCaptions() = 0;
  virtual void SyncPagesMenu(TVen& view) = 0;
  // The main window's refresh of the active view (`TVP::ActivateViewWindow`).
  virtual void ActivateViewWindow(TVen& view) = 0;
  // The save command for a view (`TVP::BotonSaveFileClick`): clears the view's
  // UnsavedChanges only when it saved.
  virtual void SaveView(TVen& view) = 0;
  // The Yes/No/Cancel question of the close query.
  virtual Answer AskYesNoCancel(const std::string& text, const std::string& caption) = 0;

  // The loading notice (`TFrmLoading`): shown, its status line, closed.
  virtual void ShowLoadingNotice() = 0;
  virtual void SetLoadingStatus(const std::string& text) = 0;
  virtual void CloseLoadingNotice() = 0;
  // What the long work of a load tells how far it is (the notice's bar, its
  // step and its Cancel); null when nothing shows it.
  virtual WorkProgress* LoadingProgress() { return nullptr; }

  // The zoom commands (tool buttons with their Tools and popup menu items)
  // together, and the four date pickers with the apply button.
  virtual void EnableZoomIn(bool on) = 0;
  virtual void EnableZoomOut(bool on) = 0;
  virtual void EnableRestoreZoom(bool on) = 0;
  virtual void EnableTimeControls(bool on) = 0;
  // The Screens page's zoom commands from a view's ScreenZoom (1..3).
  virtual void RefreshScreenZoomButtons(int screenZoom) = 0;
  // A control's hint (tool tip), by form name.
  virtual std::string Hint(std::string_view name) const = 0;
  virtual void SetHint(std::string_view name, const std::string& text) = 0;
  // The event selector `CBNumGrafica`: items "1" .. n, item sel selected (-1 none).
  virtual void SetNumberList(int n, int selected) = 0;
  // The main window's view windows.
  virtual int ViewWindowCount() const = 0;
  // The first, previous, next and last event buttons for the view's page.
  virtual void UpdateEventButtons(TVen& view) = 0;
  // The Cursors and Max/Min values commands (`TVP::ViewCursorsClick`,
  // `TVP::ViewMaxMinValuesClick`) on a view, and the markers' rebuild.
  virtual void ViewCursorsClick(TVen& view) = 0;
  virtual void ViewMaxMinValuesClick(TVen& view) = 0;
  virtual void BuildMaxMinMarkers(TVen& view) = 0;

  // The default a colour-preference form (by form name) keeps for a
  // `TraceColorTable` value.
  virtual uint32_t PreferenceDefault(const std::string& form, const std::string& name) const = 0;
  // A `TraceColorTable` value by its registry value name.
  virtual uint32_t TraceColor(const std::string& name) const = 0;
  virtual void SetTraceColor(const std::string& name, uint32_t colour) = 0;

  // The Summary page's General Information field the user works in (1
  // recording location, 2 client, 3 notes), and the Edit menu's refresh of
  // its Cut, Copy and Paste items for it (`TVP::MenuEditClick`).
  virtual void SetFocusedSummaryField(int /*field*/) {}
  virtual void MenuEditClick() {}

  // The main window's chart popup menu (`PopupMenuChart`), as the opaque
  // handle a kit chart keeps; its items are reached by name (`PopupColorPref`,
  // `PopupLeftVertScale`). None without a main window.
  virtual void* ChartPopupMenu() { return nullptr; }
  // The Screens page's popup menu (`PopupMenuScreens`: its zoom, Copy and
  // "Save screen as..." items), a QMenu the view pops up over the screen;
  // none without a main window.
  virtual void* ScreensPopupMenu() { return nullptr; }

  // A text of the main window's text table, read at the moment of use.
  virtual std::string Text(texts::Label label) const;
  // True for the topologies whose voltage channels are line-to-line: 1, 4,
  // 6, 7, 8 and any above 9.
  static bool UsesLineToLineChannels(int32_t topology);
};

// The main window the views talk to; a port that does nothing when none is
// installed.
void InstallMainWindowPort(MainWindowPort* port);
MainWindowPort& CurrentMainWindowPort();

}  // namespace ks::view
