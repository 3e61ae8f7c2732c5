// A main window for view tests: controls by name with their states, the
// calls the view made, and scripted answers to the close query and the save.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/view/main_window_port.h"
#include "app/view/tven.h"

namespace ks::view::testing {

class FakePort : public MainWindowPort {
 public:
  FakePort() { InstallMainWindowPort(this); }
  ~FakePort() override { InstallMainWindowPort(nullptr); }

  DateTime PickerValue(Picker p) const override { return pickers[static_cast<int>(p)]; }
  void SetPickerValue(Picker p, DateTime v) override { pickers[static_cast<int>(p)] = v; }
  bool Checked(std::string_view n) const override { return checked.count(std::string(n)) != 0; }
  void SetChecked(std::string_view n, bool on) override {
    if (on)
      checked.insert(std::string(n));
    else
      checked.erase(std::string(n));
    if (!detached) handlerRuns.push_back(std::string(n));
  }
  bool Enabled(std::string_view n) const override { return enabled.count(std::string(n)) != 0; }
  void SetEnabled(std::string_view n, bool on) override {
    if (on)
      enabled.insert(std::string(n));
    else
      enabled.erase(std::string(n));
  }
  bool Visible(std::string_view n) const override { return visible.count(std::string(n)) != 0; }
  void SetVisible(std::string_view n, bool on) override {
    if (on)
      visible.insert(std::string(n));
    else
      visible.erase(std::string(n));
  }
  std::string Caption(std::string_view n) const override {
    auto it = captions.find(std::string(n));
    return it == captions.end() ? std::string() : it->second;
  }
  void SetCaption(std::string_view n, const std::string& t) override { captions[std::string(n)] = t; }
  void DetachChannelBoxes() override { detached = true; }
  void AttachChannelBoxes() override { detached = false; }
  void SetPickerDateRange(Picker p, DateTime mn, DateTime mx) override { ranges[static_cast<int>(p)] = {mn, mx}; }
  void AddWindowMenuItem(TVen& v, const std::string&) override { windows.insert(&v); }
  void RemoveWindowMenuItem(TVen& v) override {
    windows.erase(&v);
    if (windows.empty()) dataCommandsOff = true;
  }
  void SyncToolbarsMenu() override {}
  void ArrangeToolbars() override {}
  void SyncChannelCaptions() override {}
  void SyncPagesMenu(TVen&) override {}
  void ActivateViewWindow(TVen&) override { ++activations; }
  void SaveView(TVen& v) override {
    ++saves;
    if (saveSucceeds) v.UnsavedChanges = false;
  }
  Answer AskYesNoCancel(const std::string& text, const std::string&) override {
    questions.push_back(text);
    return answer;
  }
  void ShowLoadingNotice() override {}
  void SetLoadingStatus(const std::string&) override {}
  void CloseLoadingNotice() override {}

  void EnableZoomIn(bool on) override { SetEnabled("BotonZoomMas", on); }
  void EnableZoomOut(bool on) override { SetEnabled("BotonZoomMenos", on); }
  void EnableRestoreZoom(bool on) override { SetEnabled("BotonRestoreZoom", on); }
  void EnableTimeControls(bool on) override { SetEnabled("BtnApplyTime", on); }
  void RefreshScreenZoomButtons(int zoom) override { screenZoom = zoom; }
  uint32_t TraceColor(const std::string& n) const override {
    auto it = colours.find(n);
    return it == colours.end() ? 0 : it->second;
  }
  void SetTraceColor(const std::string& n, uint32_t c) override { colours[n] = c; }
  uint32_t PreferenceDefault(const std::string& form, const std::string& n) const override {
    defaultsAsked.push_back(form + ":" + n);
    return 0x00ABCDEF;
  }
  mutable std::vector<std::string> defaultsAsked;

  std::string Hint(std::string_view n) const override {
    auto it = hints.find(std::string(n));
    return it == hints.end() ? std::string() : it->second;
  }
  void SetHint(std::string_view n, const std::string& t) override { hints[std::string(n)] = t; }
  void SetNumberList(int n, int sel) override { numberList = {n, sel}; }
  int ViewWindowCount() const override { return viewWindows; }
  void UpdateEventButtons(TVen&) override { ++eventButtonUpdates; }
  void ViewCursorsClick(TVen& v) override {
    const bool on = !Checked("ViewCursors");
    checked.erase("ViewCursors");
    if (on) checked.insert("ViewCursors");
    v.SetChartCursors(on);
    cursorClicks.push_back(on);
  }
  void ViewMaxMinValuesClick(TVen& v) override {
    const bool on = !Checked("ViewMaxMinValues");
    checked.erase("ViewMaxMinValues");
    if (on) {
      checked.insert("ViewMaxMinValues");
      v.AddMaxMinMarkers();
    } else {
      v.RemoveShownSeries({"Superior", "Inferior"});
    }
    ++maxMinClicks;
  }
  void BuildMaxMinMarkers(TVen& v) override {
    v.AddMaxMinMarkers();
    ++markerBuilds;
  }

  void SetFocusedSummaryField(int field) override { focusedSummaryField = field; }
  void MenuEditClick() override { ++menuEditClicks; }
  int focusedSummaryField = 0;
  int menuEditClicks = 0;

  std::map<std::string, std::string> hints;
  std::pair<int, int> numberList{-1, -1};
  int viewWindows = 1;
  int eventButtonUpdates = 0;
  std::vector<bool> cursorClicks;
  int maxMinClicks = 0;
  int markerBuilds = 0;
  int screenZoom = 0;
  std::map<std::string, uint32_t> colours;
  DateTime pickers[4] = {};
  std::pair<DateTime, DateTime> ranges[4] = {};
  std::set<std::string> checked{"ViewLegend"}, enabled, visible;
  std::map<std::string, std::string> captions;
  std::vector<std::string> handlerRuns, questions;
  std::set<TVen*> windows;
  bool detached = false;
  bool dataCommandsOff = false;
  bool saveSucceeds = false;
  Answer answer = Answer::No;
  int activations = 0;
  int saves = 0;
};

}  // namespace ks::view::testing
