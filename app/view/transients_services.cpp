#include "app/view/transients_services.h"

#include <QPointer>

#include "app/charts/kit/label_format.h"
#include "app/charts/phase_colours.h"
#include "app/charts/transient_chart.h"
#include "app/model/qorv_auxiliares.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"
#include "app/view/main_window_port.h"
#include "app/view/tven.h"

namespace ks::view {

using texts::Label;

std::string TransientTitle(int32_t number, int32_t count, double timeStamp) {
  const charts::DateTimeParts parts = charts::DecodeDateTime(timeStamp);
  return texts::Tx(Label::CadenaTransientNum) + std::to_string(number) + texts::Tx(Label::CadenaOf) +
         std::to_string(count) + "     " + " " + charts::FormatDateTimePicture("c", timeStamp) + " " +
         std::to_string(parts.msec) + texts::Tx(Label::CadenaMsec);
}

void ShowTransientChart(TVen& view, charts::TChart& chart, int32_t index) {
  const ks::vector& store = view.measurement().records;
  chart.FreeAllSeries();
  if (index < 0 || index >= store.ItemCount() || store.InfoAt(index).typeCode != code::Transitorio) return;
  const OwnedRecord copy = store.CopyItemAt(index);
  if (!copy || copy->type != code::Transitorio) return;
  const auto& record = static_cast<const Transitorio&>(*copy);
  std::array<bool, 8> channels{};
  std::array<std::string, 8> labels;
  const ChannelLabels& names = charts::TraceChannelLabels(view.measurement().config.NomFa);
  for (size_t c = 0; c < 8; ++c) {
    channels[c] = view.TransientChannels[c];
    labels[c] = names[c];
  }
  const int32_t rate = SampleRateForFrequency(MeasuredFrequency(store, index));
  const int32_t count = store.CountOfType(code::Transitorio);
  charts::FillTransientChart(chart, record, channels, rate, labels,
                             TransientTitle(record.number, count, record.timeStamp));
  MainWindowPort& port = CurrentMainWindowPort();
  port.SetNumberList(count, record.number - 1);
  port.UpdateEventButtons(view);
}

void BindChartZoom(TVen& view, charts::TChart& chart, bool restoreButton) {
  QPointer<TVen> owner(&view);
  auto state = [owner]() {
    ZoomRectState& z = owner->ZoomRect;
    return charts::ZoomDrag{z.dragging, z.buttonDown, z.zoomed, z.shape};
  };
  chart.OnMouseDown = [owner, state](charts::TChart* c, charts::MouseButton b, unsigned, int x, int y) {
    if (owner) charts::ZoomMouseDown(*c, state(), b, x, y);
  };
  chart.OnMouseMove = [owner, state](charts::TChart* c, unsigned shift, int x, int y) {
    if (owner) charts::ZoomMouseMove(*c, state(), (shift & charts::ssLeft) != 0, x, y);
  };
  chart.OnMouseUp = [owner, state, restoreButton](charts::TChart* c, charts::MouseButton b, unsigned, int x, int y) {
    if (!owner || !charts::ZoomMouseUp(*c, state(), b, x, y)) return;
    MainWindowPort& port = CurrentMainWindowPort();
    if (restoreButton) port.SetEnabled("BotonRestoreZoom", true);
    port.SetEnabled("ToolsRestoreZoom", true);
    port.SetEnabled("TransientsRestoreZoom", true);
  };
}

void SyncCursorsMenu(TVen& view, bool on) {
  MainWindowPort& port = CurrentMainWindowPort();
  port.SetChecked("ViewCursors", !on);
  port.SetChecked("PopupCursors", !on);
  port.ViewCursorsClick(view);
}

void InstallTransientsPage(PageServices& services) {
  // The page's own filler (window, title, selector) stays when one is
  // installed; this adds the mouse zoom on the two fixed charts after it.
  const PageServices::Filler page = services.fillers[charts::kPageTransients];
  services.fillers[charts::kPageTransients] = [page](TVen& view, int p, charts::TChart* chart, int index, double from,
                                                     double to, bool legend) {
    if (!chart) return;
    if (page)
      page(view, p, chart, index, from, to, legend);
    else
      ShowTransientChart(view, *chart, index);
    BindChartZoom(view, *chart, true);
    if (charts::TChart* waveform = view.FixedChart("GrWaveform")) BindChartZoom(view, *waveform, false);
  };
}

}  // namespace ks::view
