// Fakes of the windows around a chart panel: a main window with a trace
// colour table, a view window with 18 panels, and tab sheets.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/charts/graficos_panel.h"

namespace ks::charts::testing {

class FakeSheet : public TTabSheet {
 public:
  void AttachChart(TChart& chart) override { attached.push_back(&chart); }
  std::vector<TChart*> attached;
};

inline std::string Find(const std::map<std::string, std::string>& m, std::string_view name) {
  auto it = m.find(std::string(name));
  return it == m.end() ? std::string() : it->second;
}

class FakeView : public PanelView {
 public:
  FakeView() {
    for (auto& s : sheets) s = std::make_unique<FakeSheet>();
    for (auto& p : panels) p.ownerView = this;
  }
  int ActivePageIndex() const override { return activePage; }
  void CursorMovedTo(double x) override { cursorMoves.push_back(x); }
  GraficosPanel* PanelOfPage(int page) override {
    const int slot = PanelSlotOfPage(page);
    return slot < 0 ? nullptr : &panels[slot];
  }
  int PageOfSheet(const TTabSheet* sheet) const override {
    for (int p = 0; p < 24; ++p)
      if (sheets[p].get() == sheet) return p;
    return -1;
  }
  void RedrawPageCharts() override {
    ++redraws;
    if (onRedraw) onRedraw();
  }
  FakeSheet* Sheet(int page) { return sheets[page].get(); }
  std::string ControlCaption(std::string_view name) const override { return Find(captions, name); }
  std::string ControlText(std::string_view name) const override { return Find(texts, name); }
  bool ControlChecked(std::string_view name) const override { return checked.count(std::string(name)) > 0; }
  const Configuration* ViewConfiguration() const override { return &config; }

  const ks::vector* ViewStore() const override { return store_.get(); }
  // The records, made at the first use (the container binds the database
  // library).
  ks::vector& Store() {
    if (!store_) store_ = std::make_unique<ks::vector>();
    return *store_;
  }
  uint32_t ViewZoomFactor() const override { return zoomFactor; }
  void SetTimeWindow(double span, double start, double end, uint32_t factor) override {
    windowSpan = span;
    windowStart = start;
    windowEnd = end;
    zoomFactor = factor;
  }
  void ApplyTimeWindow() override { calls.push_back("ApplyTimeWindow"); }
  int CurrentTransientItem() const override { return currentTransient; }
  void SetTransientRange(uint32_t start, uint32_t end) override {
    transientStart = start;
    transientEnd = end;
    transientZoomed = true;
  }
  void SetWaveformRange(int start, int end) override {
    waveformStart = start;
    waveformEnd = end;
    waveformZoomed = true;
  }
  void ShowTimeWindowOnMainForm() override { calls.push_back("ShowTimeWindowOnMainForm"); }
  void RefreshViewCharts() override { calls.push_back("RefreshViewCharts"); }
  void SyncCursorsMenu(bool on) override { calls.push_back(on ? "SyncCursorsMenu(on)" : "SyncCursorsMenu(off)"); }
  int WaveEventCount() const override { return waveEvents; }
  void GotoWaveEvent(int position) override { calls.push_back("GotoWaveEvent(" + std::to_string(position) + ")"); }
  void GotoTransient(int link) override { calls.push_back("GotoTransient(" + std::to_string(link) + ")"); }

  std::unique_ptr<ks::vector> store_;
  uint32_t zoomFactor = 1;
  double windowSpan = 0, windowStart = 0, windowEnd = 0;
  int currentTransient = -1;
  uint32_t transientStart = 0, transientEnd = 0;
  int waveformStart = 0, waveformEnd = 300;
  bool transientZoomed = false, waveformZoomed = false;
  int waveEvents = 0;
  std::vector<std::string> calls;

  std::map<std::string, std::string> captions;
  std::map<std::string, std::string> texts;
  std::set<std::string> checked;
  Configuration config;

  int activePage = kPageVoltsAmps;
  std::vector<double> cursorMoves;  // the X of each CursorMovedTo
  int redraws = 0;
  std::function<void()> onRedraw;
  GraficosPanel panels[kPanelCount];
  std::unique_ptr<FakeSheet> sheets[24];
};

class FakeMainWindow : public PanelMainWindow {
 public:
  TColor TraceColor(const std::string& name) const override {
    auto it = table.find(name);
    return it == table.end() ? 0x010101 : it->second;
  }
  void SetTraceColor(const std::string& name, TColor c) override { table[name] = c; }
  TColor PreferenceColor(int page, const std::string& name) const override {
    prefAsked.push_back(std::to_string(page) + ":" + name);
    return 0x00ABCDEF;
  }
  void* PopupMenuChart() override { return &popupToken; }
  PanelView* ActivePanelView() override { return activeView; }
  bool MainBoxChecked(std::string_view name) const override { return boxes.count(std::string(name)) > 0; }
  bool MainControlEnabled(std::string_view name) const override { return enabled.count(std::string(name)) > 0; }
  void EnableMenuItem(std::string_view name, bool on) override {
    if (on)
      enabled.insert(std::string(name));
    else
      enabled.erase(std::string(name));
  }
  void EnableZoomIn(bool on) override { EnableMenuItem("ZoomIn", on); }
  void EnableZoomOut(bool on) override { EnableMenuItem("ZoomOut", on); }
  void EnableRestoreZoom(bool on) override { EnableMenuItem("RestoreZoom", on); }
  void ViewCursorsClick() override {
    calls.push_back("ViewCursorsClick");
    Toggle("ViewCursors");
  }
  void ViewMaxMinValuesClick() override {
    calls.push_back("ViewMaxMinValuesClick");
    Toggle("ViewMaxMinValues");
  }
  void ActivateViewWindow() override { calls.push_back("ActivateViewWindow"); }
  double TransientTimeByNumber(int number) const override {
    auto it = transientTimes.find(number);
    return it == transientTimes.end() ? 0.0 : it->second;
  }
  std::vector<PanelView*> PanelViews() override { return views; }
  void SetZoomCursor(bool magnifier) override { magnifierCursor = magnifier; }
  void RecordAxisDialogTarget(GraficosPanel& panel, TChart* chart) override {
    dialogPanel = &panel;
    dialogChart = chart;
  }
  void ShowAxisScaleDialog(const AxisScaleRequest& request) override { dialogs.push_back(request); }
  void Toggle(const std::string& name) {
    if (!boxes.erase(name)) boxes.insert(name);
  }

  PanelView* activeView = nullptr;
  std::set<std::string> enabled;
  std::vector<std::string> calls;
  std::map<int, double> transientTimes;
  std::vector<PanelView*> views;
  bool magnifierCursor = false;
  GraficosPanel* dialogPanel = nullptr;
  TChart* dialogChart = nullptr;
  std::vector<AxisScaleRequest> dialogs;
  std::set<std::string> boxes;

  std::map<std::string, TColor> table;
  mutable std::vector<std::string> prefAsked;
  int popupToken = 0;
};

// Installs a main window with one view for a test's lifetime.
struct PanelWorld {
  FakeMainWindow main;
  std::unique_ptr<FakeView> view = std::make_unique<FakeView>();
  PanelWorld() {
    main.activeView = view.get();
    InstallPanelMainWindow(&main);
  }
  ~PanelWorld() { InstallPanelMainWindow(nullptr); }
  GraficosPanel& Panel(int page) { return *view->PanelOfPage(page); }
};

}  // namespace ks::charts::testing
