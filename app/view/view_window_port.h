// A measurement view as the main window's commands see it: the view's data
// (its measurement, counters, chart panels, event positions, time window) as
// plain members, and the operations the commands call on it as virtual calls.
// The view window (`TVen`) implements it; the shell's tests use a fake with
// real chart panels that records what it is asked to do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/charts/kit/chart.h"
#include "app/charts/kit/tab_sheet.h"
#include "app/model/data_window.h"
#include "app/view/view_state.h"

namespace ks::view {

class ViewWindowPort : public ks::DataWindow, public ViewState {
 public:
  ~ViewWindowPort() override = default;

  // The page control: the page in front, bringing a page to the front (its
  // change handler does not run), whether a page's tab shows, a page's sheet
  // (charts go onto it).
  virtual int ActivePageIndex() const = 0;
  virtual void SetActivePage(int page) = 0;
  virtual bool PageVisible(int page) const = 0;
  virtual charts::TTabSheet* PageSheet(int page) = 0;
  // Lays a page's chart panel out on its sheet below `top` pixels.
  virtual void LayoutPagePanel(int page, int top) = 0;

  // The user changed the main window's channel boxes on the page in front.
  virtual void ChannelBoxesChanged() {}

  // The page-change handler, the refills and the redraw of the active page.
  virtual void QuitarCursores() = 0;
  virtual void RedrawPageCharts() = 0;
  virtual void RefreshViewCharts() = 0;

  // The time window.
  virtual void ZoomIn() = 0;
  virtual void ZoomOut() = 0;
  virtual void RestoreZoom() = 0;
  virtual void ApplyTimeWindow() = 0;
  virtual void SyncSheetScrollToWindow() = 0;
  virtual void ShowTimeWindowOnMainForm() = 0;

  // The event in force: store it, show it on its page, update the main
  // window's event buttons. Transients and inrush records go by their
  // 1-based number, the others by list index.
  virtual void GotoEventProfile(int index) = 0;
  virtual void GotoTransient(int number) = 0;
  virtual void GotoInrush(int number) = 0;
  virtual void ShowScreen(int index) = 0;
  virtual void GotoWaveEvent(int index) = 0;
  virtual void GotoRmsEvent(int index) = 0;
  // Draws the current screen at the view's ScreenZoom.
  virtual void ShowScreenImage() = 0;

  // `TVen::PowerChannelHidden` / `PowerPhaseHidden`: true when the Power page's ticked quantities leave nothing to draw
  // for a channel (0) or a phase (0..2).
  virtual bool IsPowerChannelHidden(int channel) const = 0;
  virtual bool IsPowerPhaseHidden(int phase) const = 0;

  // A check box or radio button of the view's pages, by form name.
  virtual bool PageBoxChecked(std::string_view name) const = 0;
  // A fixed chart of a page (GrDipsSwells, GrTransients, GrWaveform, ...).
  virtual charts::TChart* FixedChart(std::string_view name) const = 0;
  // The Statistics page's phase selector `CBPhase`: its items replaced by
  // these, item 0 selected.
  virtual void SetPhaseItems(const std::vector<std::string>& items) = 0;

  // The filler of a page (from the page services) on one chart: (chart,
  // chart slot or event index, from, to, flag), the flag being first-shown
  // on the trend pages and legend-shown on the one-chart pages. Does nothing
  // and answers false when the page has no filler installed.
  virtual bool RunFiller(int page, charts::TChart* chart, int index, double from, double to, bool flag) = 0;
};

}  // namespace ks::view
