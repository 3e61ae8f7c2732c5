// The main window's event, zoom and time-window commands on the view in
// front: the event combo and buttons, the zoom commands of the chart pages
// and of the Screens page, the restores of the two sample-window pages and
// the apply button of the From / To pickers.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <cmath>

#include "app/model/event_records.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/ui_seam.h"
#include "app/shell/tvp.h"

namespace ks::shell {

namespace {

using namespace charts;  // page numbers
using texts::Label;

double Day(double t) { return std::floor(t); }

// Runs a handler on Enter in an edit and swallows the key.
class EnterKeyFilter : public QObject {
 public:
  EnterKeyFilter(QObject* parent, std::function<void()> onEnter) : QObject(parent), onEnter_(std::move(onEnter)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        onEnter_();
        return true;
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> onEnter_;
};

// The record at a container position when it is of the given class.
template <typename Record>
const Record* RecordAt(const ks::vector& store, int position) {
  if (position < 0 || position >= store.ItemCount() || store.InfoAt(position).typeCode != Record::kTypeCode)
    return nullptr;
  return static_cast<const Record*>(store.ItemAt(position));
}

}  // namespace

void TVP::ConnectEventCommands() {
  // Typing in the combo never navigates: only a pick from its list or Enter.
  CBNumGrafica->setEditable(true);
  CBNumGrafica->setInsertPolicy(QComboBox::NoInsert);
  CBNumGrafica->lineEdit()->installEventFilter(new EnterKeyFilter(CBNumGrafica, [this] { CBNumGraficaEnter(); }));
  connect(CBNumGrafica, &QComboBox::activated, this, [this](int) { CBNumGraficaChange(); });
  const std::pair<QToolButton*, QAction*> buttons[] = {{BotonPrimerEvento, ToolsFirstEvent},
                                                       {BotonEventoAnterior, ToolsPreviousEvent},
                                                       {BotonEventoSiguiente, ToolsNextEvent},
                                                       {BotonUltimoEvento, ToolsLastEvent}};
  const EventStep steps[] = {EventStep::First, EventStep::Previous, EventStep::Next, EventStep::Last};
  for (int i = 0; i < 4; ++i) {
    const EventStep step = steps[i];
    connect(buttons[i].first, &QToolButton::clicked, this, [this, step] { BotonEventoClick(step); });
    connect(buttons[i].second, &QAction::triggered, this, [this, step] { BotonEventoClick(step); });
  }
  for (QAction* a : {ToolsZoomIn, Zoomin1}) connect(a, &QAction::triggered, this, [this] { BotonZoomMasClick(); });
  for (QAction* a : {ToolsZoomOut, Zoomout1}) connect(a, &QAction::triggered, this, [this] { BotonZoomMenosClick(); });
  for (QAction* a : {ToolsRestoreZoom, Restorezoom1})
    connect(a, &QAction::triggered, this, [this] { BotonRestoreZoomClick(); });
  connect(BotonZoomMas, &QToolButton::clicked, this, [this] { BotonZoomMasClick(); });
  connect(BotonZoomMenos, &QToolButton::clicked, this, [this] { BotonZoomMenosClick(); });
  connect(BotonRestoreZoom, &QToolButton::clicked, this, [this] { BotonRestoreZoomClick(); });
  connect(PopupZoomIn, &QAction::triggered, this, [this] {
    BotonZoomMasClick();
    ArmChartZoom();
  });
  connect(PopupZoomOut, &QAction::triggered, this, [this] {
    BotonZoomMenosClick();
    ArmChartZoom();
  });
  connect(PopupRestoreZoom, &QAction::triggered, this, [this] {
    BotonRestoreZoomClick();
    ArmChartZoom();
  });
  connect(TransientsRestoreZoom, &QAction::triggered, this, [this] { TransientsRestoreZoomClick(); });
  connect(BtnApplyTime, &QToolButton::clicked, this, [this] { BtnApplyTimeClick(); });
}

void TVP::CBNumGraficaChange() {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return;
  const int i = CBNumGrafica->currentIndex();
  if (i < 0 || i >= CBNumGrafica->count()) return;  // no entry: nothing to go to
  switch (v->ActivePageIndex()) {
    case kPageEventProfiles:
      ProfilesLoaded = true;
      v->GotoEventProfile(i);
      break;
    case kPageTransients:
      TransientsLoaded = true;
      v->GotoTransient(i + 1);
      break;
    case kPageInrush:
      InrushLoaded = true;
      v->GotoInrush(i + 1);
      break;
    case kPageScreens: v->ShowScreen(i); break;
    case kPageWaveEvent: v->GotoWaveEvent(i); break;
    case kPageRMSEvent: v->GotoRmsEvent(i); break;
    default: break;
  }
}

void TVP::CBNumGraficaEnter() {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return;
  const int i = CBNumGrafica->findText(CBNumGrafica->currentText(), Qt::MatchExactly);
  if (i >= 0) {
    {
      const QSignalBlocker quiet(CBNumGrafica);
      CBNumGrafica->setCurrentIndex(i);
    }
    CBNumGraficaChange();
    return;
  }
  // No entry matches: say so and go back to the event in force.
  const ks::vector& store = v->measurement().records;
  Label label;
  int current = -1;
  switch (v->ActivePageIndex()) {
    case kPageEventProfiles:
      label = Label::CadenaEventProfile;
      current = v->CurrentProfile;
      break;
    case kPageTransients: {
      label = Label::CadenaTransient;
      const auto lock = store.ReadLock();
      const auto* t = RecordAt<Transitorio>(store, v->CurrentTransient);
      current = t ? t->number - 1 : -1;
      break;
    }
    case kPageInrush: {
      label = Label::CadenaInrushCurrent;
      const auto lock = store.ReadLock();
      const auto* r = RecordAt<InrushCurrent>(store, v->CurrentInrush);
      current = r ? r->traceNumber - 1 : -1;
      break;
    }
    case kPageScreens:
      label = Label::CadenaScreen;
      current = v->CurrentScreen;
      break;
    default: return;  // the wave and RMS event pages leave the combo as it is
  }
  if (UiSeam* seam = CurrentUiSeam())
    seam->ShowMessage(
        OutOfLimitsMessage(texts::Tx(label), texts::Tx(Label::CadenaIndexOutOfLimits), CBNumGrafica->count()), "", 0);
  const QSignalBlocker quiet(CBNumGrafica);
  CBNumGrafica->setCurrentIndex(current >= 0 && current < CBNumGrafica->count() ? current : -1);
}

void TVP::BotonEventoClick(EventStep step) {
  if (!ActiveWindowPort()) return;
  const int next = EventIndexAfter(step, CBNumGrafica->currentIndex(), CBNumGrafica->count());
  if (next < 0) return;  // the step leaves the list
  {
    const QSignalBlocker quiet(CBNumGrafica);
    CBNumGrafica->setCurrentIndex(next);
  }
  CBNumGraficaChange();
}

void TVP::UpdateEventButtons(view::ViewWindowPort& v) {
  if (ViewWindowCount() < 1 && !ActiveViewSource) return;
  bool back = false, forward = false;
  const ks::vector& store = v.measurement().records;
  switch (v.ActivePageIndex()) {
    case kPageEventProfiles:
      back = v.CurrentProfile > 0;
      forward = v.CurrentProfile + 1 < static_cast<int>(v.ProfileList.size());
      break;
    case kPageTransients: {
      // Whole days: a transient before the current one counts from the From
      // day on, one after it up to the To day.
      const int i = v.CurrentTransient;
      const double fromDay = Day(PickerDateTime(*this, Picker::DtpFromDate));
      const double toDay = Day(PickerDateTime(*this, Picker::DtpToDate));
      const auto lock = store.ReadLock();
      for (int j = 0; j < store.ItemCount(); ++j) {
        if (j == i || store.InfoAt(j).typeCode != Transitorio::kTypeCode) continue;
        const double day = Day(store.ItemAt(j)->timeStamp);
        if (j < i && day >= fromDay) back = true;
        if (j > i && day <= toDay) forward = true;
      }
      back = back && i != v.FirstTransientItem;
      forward = forward && i != v.LastTransientItem;
      break;
    }
    case kPageInrush:
      back = v.FirstInrushItem < v.CurrentInrush;
      forward = v.CurrentInrush < v.LastInrushItem;
      break;
    case kPageScreens:
      back = v.CurrentScreen > 0;
      forward = v.CurrentScreen + 1 < static_cast<int>(v.measurement().screens.size());
      break;
    case kPageWaveEvent:
    case kPageRMSEvent:
      back = v.CurrentWaveEvent > 0;
      forward = v.CurrentWaveEvent + 1 < static_cast<int>(v.EventoVessorList.size());
      break;
    default: break;
  }
  for (QToolButton* b : {BotonPrimerEvento, BotonEventoAnterior}) b->setEnabled(back);
  for (QToolButton* b : {BotonEventoSiguiente, BotonUltimoEvento}) b->setEnabled(forward);
  ToolsFirstEvent->setEnabled(BotonPrimerEvento->isEnabled());
  ToolsPreviousEvent->setEnabled(BotonEventoAnterior->isEnabled());
  ToolsNextEvent->setEnabled(BotonEventoSiguiente->isEnabled());
  ToolsLastEvent->setEnabled(BotonUltimoEvento->isEnabled());
}

DateTime TVP::TransientTimeByNumber(int number) const {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return 0.0;
  const ks::vector& store = v->measurement().records;
  const auto lock = store.ReadLock();
  for (int j = 0; j < store.ItemCount(); ++j)
    if (const auto* t = RecordAt<Transitorio>(store, j); t && t->number == number) return t->timeStamp;
  return 0.0;
}

void TVP::BotonZoomMasClick() {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return;
  if (v->ActivePageIndex() == kPageScreens)
    ZoomScreen(1);
  else
    v->ZoomIn();
}

void TVP::BotonZoomMenosClick() {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return;
  if (v->ActivePageIndex() == kPageScreens) {
    ZoomScreen(-1);
  } else if (v->ActivePageIndex() == kPageWaveform) {
    // The page's sample window twice as wide, up to the whole record.
    v->WidenWaveformWindow();
    v->WaveformZoomed = true;
    v->RefreshViewCharts();
    EnableZoomOut(v->WaveformWindowLeavesSamplesOut());
    EnableRestoreZoom(true);
  } else {
    v->ZoomOut();
  }
}

void TVP::BotonRestoreZoomClick() {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return;
  const int page = v->ActivePageIndex();
  if (page == kPageScreens) {
    ZoomScreen(0);
  } else if (page == kPageTransients || page == kPageWaveform) {
    // The sample-window pages restore their samples; the markers stay off.
    if (ViewMaxMinValues->isChecked()) SwitchMaxMin(false);
    RestoreWaveZoom();
  } else {
    v->RestoreZoom();
  }
}

void TVP::ZoomScreen(int step) {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return;
  v->ScreenZoom = ScreenZoomLevelAfter(v->ScreenZoom, step);
  RefreshScreenZoomButtons(v->ScreenZoom);
  if (v->CurrentScreen >= 0 && v->CurrentScreen < static_cast<int>(v->measurement().screens.size()))
    v->ShowScreenImage();
}

void TVP::TransientsRestoreZoomClick() {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return;
  const int page = v->ActivePageIndex();
  TChart* chart = page == kPageTransients ? v->FixedChart("GrTransients")
                  : page == kPageWaveform ? v->FixedChart("GrWaveform")
                                          : nullptr;
  if (chart) chart->UndoZoom();
  ToolsRestoreZoom->setEnabled(false);
  BotonRestoreZoom->setEnabled(true);
  TransientsRestoreZoom->setEnabled(false);
  v->ChartZoomActive = false;
  ArmChartZoom();
}

void TVP::RestoreWaveZoom() {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return;
  const int page = v->ActivePageIndex();
  if (page == kPageTransients) {
    const ks::vector& store = v->measurement().records;
    uint32_t samples = 0;
    {
      const auto lock = store.ReadLock();
      if (const auto* t = RecordAt<Transitorio>(store, v->CurrentTransient)) samples = t->samples[0].size();
    }
    v->TransientFrom = 0;
    v->TransientTo = samples;
    v->TransientZoomed = false;
    v->RefreshViewCharts();
    EnableRestoreZoom(false);
  } else if (page == kPageWaveform) {
    v->WaveformFrom = 0;
    v->WaveformTo = 300;
    v->WaveformZoomed = false;
    v->RefreshViewCharts();
    EnableRestoreZoom(false);
  }
  v->ChartZoomActive = false;
  EnableZoomIn(false);
  EnableZoomOut(page == kPageWaveform && v->WaveformWindowLeavesSamplesOut());
  ArmChartZoom();
}

void TVP::BtnApplyTimeClick() {
  view::ViewWindowPort* v = ActiveWindowPort();
  if (!v) return;
  const ks::vector& store = v->measurement().records;
  if (store.IsEmpty()) return;
  DateTime from = PickerDateTime(*this, Picker::DtpFromDate);
  DateTime to = PickerDateTime(*this, Picker::DtpToDate);
  if (from > to) {
    ShowMessageBox(texts::Tx(Label::CadenaInvalidTime), "", kMbIconError);
    return;
  }
  double first = 0.0, last = 0.0;
  {
    const auto lock = store.ReadLock();
    first = store.FirstItem()->timeStamp;
    last = store.LastItem()->timeStamp;
  }
  for (Picker p : {Picker::DtpFromDate, Picker::DtpToDate}) {
    const DateTime t = PickerDateTime(*this, p);
    const DateTime clamped = ClampToMeasurement(t, first, last);
    if (clamped != t) SetPickerDateTime(*this, p, clamped);
  }
  from = PickerDateTime(*this, Picker::DtpFromDate);
  to = PickerDateTime(*this, Picker::DtpToDate);
  v->ShownStart = from;
  v->ShownEnd = to;
  const int page = v->ActivePageIndex();
  if (page == kPageTransients) {
    // The first record from the From day on.
    int s = store.FirstIndexFrom(Day(from));
    const bool legend = ViewLegend->isChecked();
    const auto lock = store.ReadLock();
    if (s < store.ItemCount() && store.ItemAt(s)->timeStamp < Day(from)) s = store.ItemCount();
    if (v->CurrentTransient < s) {
      int found = -1;
      for (int j = s; j < store.ItemCount(); ++j) {
        if (store.InfoAt(j).typeCode == Transitorio::kTypeCode) {
          found = j;
          break;
        }
        if (Day(store.ItemAt(j)->timeStamp) >= Day(to)) break;
      }
      TChart* chart = v->Panel(kPageTransients) ? v->Panel(kPageTransients)->charts[0] : nullptr;
      if (found >= 0) {
        v->CurrentTransient = found;
        v->RunFiller(kPageTransients, chart, found, v->TransientFrom, v->TransientTo, legend);
        TransientsLoaded = true;
      } else {
        TransientsLoaded = false;
        v->RunFiller(kPageTransients, chart, 0, v->TransientFrom, v->TransientTo, legend);
      }
    }
  }
  v->SyncSheetScrollToWindow();
  if (page != kPageTransients && page != kPageEventProfiles) v->ShowTimeWindowOnMainForm();
  for (bool& prepared : v->PageDrawn) prepared = false;
  v->ZoomFactor = ApplyTimeZoomFactor(store.FirstTime(), store.LatestTime(), from, to, v->RecordingInterval());
  v->WindowStart = from;
  v->WindowEnd = to;
  v->ApplyTimeWindow();
}

}  // namespace ks::shell
