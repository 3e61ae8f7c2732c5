// A measurement view for the main window's command tests: real chart panels
// and a real record container, the page in front as a number, and a record
// of what the commands asked of it (operations, filler calls, layouts).
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/charts/panel_tables.h"
#include "app/model/event_records.h"
#include "app/view/view_window_port.h"

namespace ks::shell::testing {

struct FillCall {
  int page;
  charts::TChart* chart;
  int index;
  double from, to;
  bool flag;
};

class FakeView : public view::ViewWindowPort {
 public:
  FakeView() {
    measurement().config.Tipo = '4';
    measurement().records.SetOwnerDeviceType('4');  // memory mode
    ViewLoaded = true;
  }

  // A screen record holding the image as the instrument's BMP, the current
  // one, with the Screens page in front.
  void ShowScreen(const QImage& image) {
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    auto record = std::make_unique<MapaDeBits>();
    record->Assign(bmp.constData(), static_cast<uint32_t>(bmp.size()));
    measurement().screens.push_back(std::move(record));
    CurrentScreen = static_cast<int>(measurement().screens.size()) - 1;
    page = charts::kPageScreens;
  }

  int page = 0;
  std::set<std::string> boxes;  // ticked page boxes
  std::set<int> pagesWithoutFiller;
  std::vector<std::string> calls;
  std::vector<FillCall> fills;
  std::vector<std::pair<int, int>> layouts;  // (page, top)
  std::vector<std::string> phaseItems;
  std::map<std::string, std::unique_ptr<charts::TChart>, std::less<>> fixed;

  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
  }
  // The chart of a panel slot, created when missing, marked existing and shown.
  charts::TChart& Chart(int panel, int slot, bool shown = true) {
    charts::GraficosPanel& p = Panels[panel];
    if (!p.charts[slot]) p.CreatePanelChart(slot, nullptr);
    p.exists[slot] = true;
    p.shown[slot] = shown;
    return *p.charts[slot];
  }

  // DataWindow
  char DeviceType() const override { return measurement().config.Tipo; }
  DateTime RecordingInterval() const override { return measurement().config.recordingInterval; }
  std::string MeasurementName() const override { return "fake"; }
  bool RecordTimes(DateTime& first, DateTime& latest) const override {
    if (measurement().records.IsEmpty()) return false;
    first = measurement().records.FirstTime();
    latest = measurement().records.LatestTime();
    return true;
  }
  void ApplyCaption(const std::string&) override {}

  // ViewWindowPort
  int ActivePageIndex() const override { return page; }
  void SetActivePage(int p) override {
    page = p;
    calls.push_back("SetActivePage " + std::to_string(p));
  }
  bool PageVisible(int) const override { return true; }
  charts::TTabSheet* PageSheet(int) override { return nullptr; }
  void LayoutPagePanel(int p, int top) override { layouts.emplace_back(p, top); }
  void QuitarCursores() override { calls.push_back("QuitarCursores"); }
  void RedrawPageCharts() override { calls.push_back("RedrawPageCharts"); }
  void RefreshViewCharts() override { calls.push_back("RefreshViewCharts"); }
  void ZoomIn() override { calls.push_back("ZoomIn"); }
  void ZoomOut() override { calls.push_back("ZoomOut"); }
  void RestoreZoom() override { calls.push_back("RestoreZoom"); }
  void ApplyTimeWindow() override { calls.push_back("ApplyTimeWindow"); }
  void SyncSheetScrollToWindow() override { calls.push_back("SyncSheetScrollToWindow"); }
  void ShowTimeWindowOnMainForm() override { calls.push_back("ShowTimeWindowOnMainForm"); }
  void GotoEventProfile(int i) override { calls.push_back("GotoEventProfile " + std::to_string(i)); }
  void GotoTransient(int n) override { calls.push_back("GotoTransient " + std::to_string(n)); }
  void GotoInrush(int n) override { calls.push_back("GotoInrush " + std::to_string(n)); }
  void ShowScreen(int i) override { calls.push_back("ShowScreen " + std::to_string(i)); }
  void GotoWaveEvent(int i) override { calls.push_back("GotoWaveEvent " + std::to_string(i)); }
  void GotoRmsEvent(int i) override { calls.push_back("GotoRmsEvent " + std::to_string(i)); }
  void ShowScreenImage() override { calls.push_back("ShowScreenImage"); }
  bool IsPowerChannelHidden(int) const override { return false; }
  bool IsPowerPhaseHidden(int) const override { return false; }
  bool PageBoxChecked(std::string_view name) const override { return boxes.count(std::string(name)) != 0; }
  charts::TChart* FixedChart(std::string_view name) const override {
    auto it = fixed.find(name);
    return it == fixed.end() ? nullptr : it->second.get();
  }
  void SetPhaseItems(const std::vector<std::string>& items) override { phaseItems = items; }
  bool RunFiller(int p, charts::TChart* chart, int index, double from, double to, bool flag) override {
    if (pagesWithoutFiller.count(p)) return false;
    fills.push_back({p, chart, index, from, to, flag});
    return true;
  }
};

}  // namespace ks::shell::testing
