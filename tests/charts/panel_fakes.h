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

  std::map<std::string, std::string> captions;
  std::map<std::string, std::string> texts;
  std::set<std::string> checked;
  Configuration config;

  int activePage = kPageVoltsAmps;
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

  PanelView* activeView = nullptr;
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
