// The time window of a view: zoom, the time scroll bar, the window change
// that ends every move, and the texts of the current wave event.
#include <QAbstractSlider>
#include <QScrollBar>
#include <QSignalBlocker>
#include <cmath>

#include "app/model/util_time.h"
#include "app/platform/shown_text.h"
#include "app/view/scroll_window.h"
#include "app/view/tven.h"

namespace ks::view {

using namespace ks::charts;

namespace {
// Times are counted in days, so a length in days times this is a length in milliseconds.
constexpr double kMsPerDay = 86400000.0;
// Held as a double so that bar values can be limited before the cast: casting a double beyond the
// int range is undefined in C++.
constexpr double kIntMax = 2147483647.0;
}  // namespace

// The scroll bar counts recording intervals: without a usable interval it has
// no unit, and the bar and Zoom in stay off.
bool TVen::TimeScrollUsable() const {
  // The interval is a divisor in UpdateTimeScrollBar, so zero, negative, infinite and NaN values
  // are refused here.
  const double i = measurement().config.recordingInterval;
  return std::isfinite(i) && i > 0.0;
}

// Doubles the factor, has the window worked out again and hands it to ApplyTimeWindow. At the
// largest factor, without record times or at the 1 ms limit it returns before changing anything.
void TVen::ZoomIn() {
  if (ZoomFactor >= kMaxZoomFactor) return;
  DateTime first = 0.0, latest = 0.0;
  if (!RecordTimes(first, latest)) return;
  // The next window would be the base length / (2 x factor) ms: stop before it
  // would fall under 1 ms.
  const double baseMs = (WindowEnd - WindowStart) * kMsPerDay * ZoomFactor;
  // The current window times the factor gives back the base length. At factor 4 a 10 ms window
  // gives 40 ms, and 40 / 8 = 5 passes; a 1.5 ms window gives 6 ms, and 6 / 8 = 0.75 stops the
  // zoom.
  if (baseMs / (2.0 * ZoomFactor) < 1.0) return;
  ZoomFactor *= 2;
  ComputeViewWindow(this);
  ApplyTimeWindow();
}

void TVen::ZoomOut() {
  // Halving 1 as a whole number would give 0, and BarraDesplGraficoScroll divides by the factor.
  if (ZoomFactor <= 1) return;  // nothing to zoom out of
  ZoomFactor /= 2;
  ComputeViewWindow(this);
  ApplyTimeWindow();
}

void TVen::RestoreZoom() {
  MainWindowPort& port = CurrentMainWindowPort();
  // The page is read once, before the marker click, and passed on to the steps.
  const int page = HojaPestanyas->currentIndex();
  // The maximum/minimum markers come off for the refill and back afterwards.
  const bool markers = port.Checked("ViewMaxMinValues");
  if (markers) port.ViewMaxMinValuesClick(*this);
  RestoreZoomSteps(page);
  // This tests the state read before the first click, not the present one, so the second toggle
  // runs exactly when the first did.
  if (markers) port.ViewMaxMinValuesClick(*this);
}

// Works along two routes: the two wave pages reset their own range and return, leaving the time
// window and its factor alone; the other pages go back to factor 1 at the first record.
void TVen::RestoreZoomSteps(int page) {
  MainWindowPort& port = CurrentMainWindowPort();
  if (page == kPageTransients || page == kPageWaveform) {
    // The wave pages reset their sample range only.
    if (page == kPageTransients) {
      TransientFrom = 0;
      TransientTo = 0;
    } else {
      WaveformFrom = 0;
      WaveformTo = 300;
    }
    RefreshViewCharts();
    port.EnableRestoreZoom(false);
    port.EnableZoomIn(false);
    // On Transients Zoom out goes off. On Waveform it stays on as long as the window of 0 to 300
    // still leaves samples out.
    port.EnableZoomOut(page == kPageWaveform && WaveformWindowLeavesSamplesOut());
    return;
  }
  // The time window is shared by the pages, so the drawn marks fall for every page and not just
  // for the one in front.
  for (bool& drawn : PageDrawn) drawn = false;
  ZoomFactor = 1;
  WindowStart = measurement().records.FirstTime();
  ComputeViewWindow(this);
  ApplyTimeWindow();
}

// Turns a bar position into a window start, the inverse of the position worked out in
// UpdateTimeScrollBar. One step is the recording interval divided by the factor: with one-minute
// intervals and factor 2, position 10 starts the window 5 minutes after the first record.
void TVen::BarraDesplGraficoScroll(int position) {
  if (!TimeScrollUsable() || measurement().records.IsEmpty()) return;
  WindowStart = measurement().records.FirstTime() +
                measurement().config.recordingInterval * static_cast<double>(position) / ZoomFactor;
  ComputeViewWindow(this);
  ApplyTimeWindow();
}

// The common end of zooming and scrolling; WindowStart and WindowEnd must be final when it is
// called. The cache is rebuilt before the charts are filled, and the time bar comes last together
// with the zoom commands.
void TVen::ApplyTimeWindow() {
  if (measurement().records.IsEmpty()) return;
  RebuildCache(WindowStart, WindowEnd);  // the old cache goes first
  SyncSheetScrollToWindow();
  ShowTimeWindowOnMainForm();
  RefreshViewCharts();
  UpdateTimeScrollBar();
}

// Just stores the four values. Nothing is rebuilt or drawn here, and the values are not checked
// against each other.
void TVen::SetTimeWindow(double span, double start, double end, uint32_t zoomFactor) {
  WindowSpan = span;
  WindowStart = start;
  WindowEnd = end;
  ZoomFactor = zoomFactor;
}

void TVen::SetTransientRange(uint32_t start, uint32_t end) {
  TransientFrom = start;
  TransientTo = end;
  // One array holds both flags: index 1 goes with the Transients range, index 2 with the Waveform
  // range.
  TransientZoom[1] = true;
}

void TVen::SetWaveformRange(int start, int end) {
  WaveformFrom = start;
  WaveformTo = end;
  TransientZoom[2] = true;
}

// Both branches end with the cursors as asked. When the menu item already agrees, a click would
// turn them the wrong way, so the charts are set directly.
void TVen::SyncCursorsMenu(bool on) {
  MainWindowPort& port = CurrentMainWindowPort();
  // The Cursors command toggles: it runs only when the cursors are the other way.
  if (port.Checked("ViewCursors") != on)
    port.ViewCursorsClick(*this);
  else
    SetChartCursors(on);
}

void TVen::SyncSheetScrollToWindow() {
  // The bar counts lines of listed records, not records: the page turns the
  // window's first record into its line position.
  const int32_t first = measurement().records.FirstIndexFrom(WindowStart);
  const PageServices& services = InstalledPageServices();
  // Without an installed service the record index itself serves as the position.
  const int64_t position = services.sheetLinePosition ? services.sheetLinePosition(*this, first) : first;
  ControlAs<QAbstractSlider>("BarraRejilla")->setValue(static_cast<int>(position));
}

// Writes ShownStart and ShownEnd. Within ApplyTimeWindow, UpdateTimeScrollBar later puts
// WindowStart and WindowEnd into the same pickers, unless it returns early on a zero time.
void TVen::ShowTimeWindowOnMainForm() {
  if (measurement().records.IsEmpty()) return;
  MainWindowPort& port = CurrentMainWindowPort();
  SetPickerDateTime(port, Picker::DtpFromDate, ShownStart);
  SetPickerDateTime(port, Picker::DtpToDate, ShownEnd);
}

// Redraws the page in front and no other. The page services are optional, so each is tested before
// its call; a page without its service is left as it is.
void TVen::RefreshViewCharts() {
  PageServices& services = InstalledPageServices();
  MainWindowPort& port = CurrentMainWindowPort();
  const bool legend = port.Checked("ViewLegend");
  switch (HojaPestanyas->currentIndex()) {
    case kPageSummary: break;
    case kPageSpreadsheet:
      if (services.fillSpreadsheet) services.fillSpreadsheet(*this, 0);
      break;
    case kPageStatistics:
      if (services.refreshStatistics) services.refreshStatistics(*this);
      break;
    case kPageDipsSwells:
      if (services.fillers[kPageDipsSwells])
        services.fillers[kPageDipsSwells](*this, kPageDipsSwells, FixedChart("GrDipsSwells"), 0, 0, 0, legend);
      break;
    case kPageTransients:
      // Three conditions must hold: transients loaded, a filler installed and the first chart
      // created. The range passed on is the one SetTransientRange or RestoreZoomSteps left.
      if (port.TransientsLoaded && services.fillers[kPageTransients] && Panel(kPageTransients)->charts[0])
        services.fillers[kPageTransients](*this, kPageTransients, Panel(kPageTransients)->charts[0], CurrentTransient,
                                          TransientFrom, TransientTo, legend);
      break;
    case kPageEventProfiles:
      // The profile in front drawn again, in the colours just set.
      if (!ProfileList.empty()) GotoEventProfile(CurrentProfile);
      break;
    case kPageScreens:
      if (services.showScreenImage && CurrentScreen >= 0 &&
          CurrentScreen < static_cast<int>(measurement().screens.size()))
        services.showScreenImage(*this, CurrentScreen);
      break;
    default: RedrawPageCharts(); break;
  }
  port.SetEnabled("EditColorPref", true);
  port.SetEnabled("PopupColorPref", true);
}

void TVen::UpdateTimeScrollBar() {
  // A time of 0.0 counts as a window not yet set, and the bar and commands stay as they were.
  if (WindowStart == 0.0 || WindowEnd == 0.0) return;
  MainWindowPort& port = CurrentMainWindowPort();
  auto* bar = ControlAs<QScrollBar>("BarraDesplGrafico");
  // Zoom out needs just the factor, so it stays available without a usable interval, while the bar
  // and Zoom in go off.
  if (!TimeScrollUsable()) {
    bar->setEnabled(false);
    ZoomInAllowed = false;
    ZoomOutAllowed = ZoomFactor != 1;
    port.EnableRestoreZoom(true);
    port.EnableZoomIn(false);
    port.EnableZoomOut(ZoomOutAllowed);
    KeepWaveformZoomOut();
    SetPickerDateTime(port, Picker::DtpFromDate, WindowStart);
    SetPickerDateTime(port, Picker::DtpToDate, WindowEnd);
    return;
  }
  const ks::vector& store = measurement().records;
  const double interval = measurement().config.recordingInterval;
  // Total, page and position share one unit, the interval divided by the factor. For 100 intervals
  // of records at factor 4, with a window of 25 intervals starting 10 intervals in, they are 400,
  // 100 and 40.
  double total = (store.LatestTime() - store.FirstTime()) * ZoomFactor / interval;
  const double page = ZoomFactor * (WindowEnd - WindowStart) / interval;
  double position = (WindowStart - store.FirstTime()) * ZoomFactor / interval;
  // The total is limited first, because the position is then held against the limited total.
  if (total > kIntMax) total = kIntMax;
  if (position > total) position = total;
  // Truncated toward zero, forgiving the rounding of the day arithmetic (a
  // window placed at position 500 gives 499.9999999 back).
  auto whole = [](double v) { return static_cast<int>(std::clamp(std::trunc(v + 1e-6), -kIntMax, kIntMax)); };
  // Otherwise the new value could come back as a scroll and start ApplyTimeWindow again from
  // inside itself.
  const QSignalBlocker quiet(bar);  // setting the bar is no user action
  SetScrollWindow(*bar, whole(total), whole(page), whole(position));
  // The bar works only if total and page differ by at least one whole step: 400 - 100 leaves 300,
  // while a window covering all the records leaves 0 and turns it off.
  bar->setEnabled(whole(total - page) != 0);
  // More than two intervals are needed so that half the window still spans more than one.
  ZoomInAllowed = (WindowEnd - WindowStart) > 2.0 * interval;
  ZoomOutAllowed = ZoomFactor != 1;
  port.EnableRestoreZoom(true);
  port.EnableZoomIn(ZoomInAllowed);
  port.EnableZoomOut(ZoomOutAllowed);
  // Must follow EnableZoomOut, whose setting it replaces on the Waveform page.
  KeepWaveformZoomOut();
  SetPickerDateTime(port, Picker::DtpFromDate, WindowStart);
  SetPickerDateTime(port, Picker::DtpToDate, WindowEnd);
}

// Sets the zoom commands by comparing the time between first and last record with WindowSpan. An
// empty store leaves them untouched.
void TVen::UpdateZoomButtons() {
  const ks::vector& store = measurement().records;
  if (store.IsEmpty()) return;
  MainWindowPort& port = CurrentMainWindowPort();
  const Base* first = store.FirstItem();
  const double firstTime = first ? first->timeStamp : 0.0;
  const Base* last = store.LastItem();
  const double d = (last ? last->timeStamp : 0.0) - firstTime;
  // The records fit into one span, so there is nothing to widen to.
  if (d <= WindowSpan) {
    ZoomOutAllowed = false;
    port.EnableZoomOut(false);
    port.EnableRestoreZoom(true);
    // Days to minutes; the 0.1 makes up for rounding, so a two-minute span stored as 1.9999999
    // minutes still counts as 2. Zoom in then needs at least 2.
    const auto minutes = static_cast<int64_t>(WindowSpan * 1440.0 + 0.1);
    ZoomInAllowed = minutes > 1 && TimeScrollUsable();
    port.EnableZoomIn(ZoomInAllowed);
  } else {
    // This branch leaves Zoom in as it was last set.
    ZoomOutAllowed = ZoomFactor > 1;
    port.EnableZoomOut(ZoomOutAllowed);
    port.EnableRestoreZoom(true);
  }
  const int page = HojaPestanyas->currentIndex();
  // These pages have no use for the time zoom. The commands go off on the main window, but
  // ZoomInAllowed and ZoomOutAllowed keep their values.
  if (page == kPageSummary || page == kPageSpreadsheet || page == kPageStatistics) {
    port.EnableZoomIn(false);
    port.EnableZoomOut(false);
    port.EnableRestoreZoom(false);
  }
  KeepWaveformZoomOut();
}

void TVen::KeepWaveformZoomOut() {
  // The time window's zoom is not the Waveform page's: its Zoom out widens
  // the sample window while that leaves samples out.
  if (HojaPestanyas->currentIndex() == kPageWaveform)
    CurrentMainWindowPort().EnableZoomOut(WaveformWindowLeavesSamplesOut());
}

// ---- texts of the current wave event

const EventoVessor* TVen::CurrentWaveEventRecord() const {
  // An index outside the list, negative ones included, gives null, which the callers below turn
  // into empty text.
  if (CurrentWaveEvent < 0 || CurrentWaveEvent >= static_cast<int>(EventoVessorList.size())) return nullptr;
  const Base* r = measurement().records.ItemAt(EventoVessorList[static_cast<size_t>(CurrentWaveEvent)]);
  // The type code is compared before the cast, because ItemAt hands back a plain Base and
  // static_cast checks nothing.
  return r && r->type == EventoVessor::kTypeCode ? static_cast<const EventoVessor*>(r) : nullptr;
}

std::string TVen::EventTypeText() const {
  const EventoVessor* e = CurrentWaveEventRecord();
  if (!e) return {};
  // Indexed by the kind number from the event word, so the order of the entries must not change.
  static const texts::Label names[18] = {
      texts::Label::EventTypeRms,  texts::Label::EventTypeHx,        texts::Label::EventTypeThd,
      texts::Label::EventTypePlt,  texts::Label::EventTypeDip,       texts::Label::EventTypeInt,
      texts::Label::EventTypeSwl,  texts::Label::EventTypeChg,       texts::Label::EventTypeHz,
      texts::Label::EventTypeUnb,  texts::Label::EventTypeSig1,      texts::Label::EventTypeSig2,
      texts::Label::EventTypeFull, texts::Label::EventTypeTransient, texts::Label::EventTypeISwl,
      texts::Label::EventTypePst,  texts::Label::EventTypeUnbVz,     texts::Label::EventTypeMax};
  // Bit 0 is the detail flag read by WaveEventDetailText; the kind is in the five bits above it.
  // The word 0x0B gives kind 5, EventTypeInt, with the detail flag set.
  const uint32_t kind = (e->eventWord >> 1) & 0x1Fu;
  // Five bits reach 31, but the table ends at 17.
  if (kind >= 18) return {};
  return ": " + CurrentMainWindowPort().Text(names[kind]);
}

std::string TVen::WaveEventDetailText() const {
  const EventoVessor* e = CurrentWaveEventRecord();
  if (!e || (e->eventWord & 1u) == 0) return {};
  return CurrentMainWindowPort().Text(texts::Label::DetailText);
}

// Without a current event the label stands alone, since EventTypeText is then empty.
std::string TVen::WaveEventCaption() const {
  return CurrentMainWindowPort().Text(texts::Label::CadenaWaveEvent) + EventTypeText();
}

// The number counts from 0 and is shown one higher. Unlike WaveEventCaption, this gives no text at
// all without a current event.
std::string TVen::RmsEventCaption(int number) const {
  const EventoVessor* e = CurrentWaveEventRecord();
  if (!e) return {};
  MainWindowPort& port = CurrentMainWindowPort();
  const double t = e->timeStamp;
  const std::string when = shown::FormatDateTimePicture(" ddddd  h:mm:ss z ", t);
  const std::string detail = WaveEventDetailText();
  return detail + port.Text(texts::Label::CadenaRMSEventNum) + std::to_string(number + 1) + EventTypeText() + "  " +
         when + port.Text(texts::Label::CadenaMsec);
}

}  // namespace ks::view
