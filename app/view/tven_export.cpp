// What the export dialog reads of a view: its counters by type code, the
// channel flags of its chart panels, its texts.
#include <QLineEdit>

#include "app/charts/panel_tables.h"
#include "app/charts/record_counts.h"
#include "app/view/tven.h"

namespace ks::view {

namespace {

// Ties a dialog panel to the index of the view page that holds its charts. The switch has no
// default, so a value outside the listed panels falls through to -1.
int PageOfExportPanel(exporting::Panel panel) {
  using exporting::Panel;
  switch (panel) {
    case Panel::VoltsAmps: return charts::kPageVoltsAmps;
    case Panel::Power: return charts::kPagePower;
    case Panel::Flicker: return charts::kPageFlicker;
    case Panel::PowerHarm: return charts::kPagePowerHarmonics;
    case Panel::Energy: return charts::kPageEnergy;
    case Panel::MainsSign: return charts::kPageMainsSignaling;
    case Panel::NuevosArmonicos: return charts::kPageHarmonics;
    case Panel::PowerUnbalance: return charts::kPagePowerUnbalance;
    case Panel::EnergyLosses: return charts::kPageEnergyLosses;
    case Panel::MotorAnalyzer: return charts::kPageMotorAnalyzer;
    case Panel::DipsSwells: return charts::kPageDipsSwells;
  }
  return -1;
}

}  // namespace

// Works in two passes whose order matters: the store's count for each type code goes in first,
// then the counter table overwrites part of it.
exporting::RecordCounts TVen::ExportRecordCounts() const {
  exporting::RecordCounts out;
  const ks::vector& store = measurement().records;
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int c = 0; c < 256; ++c) out.all[static_cast<size_t>(c)] = store.CountOfType(static_cast<uint8_t>(c));
  // The counter rows by the group they count of their code.
  for (size_t r = 0; r < charts::kCountRowTable.size(); ++r) {
    const auto& row = charts::kCountRowTable[r];
    const int32_t value = Counts.value[r];
    // Own and AllChannels rows replace the store's count in `all`. Voltage and Current rows go to
    // their own tables and leave `all` as it was, and Screens rows are dropped.
    switch (row.group) {
      case charts::CountGroup::Voltage: out.voltage[row.code] = value; break;
      case charts::CountGroup::Current: out.current[row.code] = value; break;
      case charts::CountGroup::Own:
      case charts::CountGroup::AllChannels: out.all[row.code] = value; break;
      case charts::CountGroup::Screens: break;
    }
  }
  return out;
}

exporting::ChannelFlags TVen::ExportChannelFlags(exporting::Panel panel) const {
  exporting::ChannelFlags flags{};
  if (panel == exporting::Panel::DipsSwells) {
    for (size_t i = 0; i < flags.size(); ++i) flags[i] = DipsSwellsChannels[i];
    return flags;
  }
  // Reads `exists`, not `shown`, so a channel hidden on the page keeps its flag. Without a panel
  // the flags stay value-initialised.
  if (const charts::GraficosPanel* p = Panel(PageOfExportPanel(panel)))
    for (size_t i = 0; i < flags.size(); ++i) flags[i] = p->exists[i];
  return flags;
}

exporting::ExportTableState TVen::ExportTables() const {
  exporting::ExportTableState t;
  t.currentInrush = CurrentInrush;
  t.currentTransient = CurrentTransient;
  // The list entry is handed over, not its index. With three entries, 0 to 2 pass, while -1 or 3
  // leaves the field at its default.
  if (CurrentWaveEvent >= 0 && CurrentWaveEvent < static_cast<int>(EventoVessorList.size()))
    t.currentWaveEvent = EventoVessorList[static_cast<size_t>(CurrentWaveEvent)];
  const charts::GraficosPanel* rms = Panel(charts::kPageRMSEvent);
  for (size_t i = 0; i < 8; ++i) {
    t.powerWaveChannels[i] = PowerWaveChannelsAvailable[i];
    t.waveEventChannels[i] = WaveEventChannels[i];
    // Unlike ExportChannelFlags this takes `shown`, and without an RMS event panel all eight are
    // false.
    t.rmsEventChannels[i] = rms && rms->shown[i];
    t.transientChannels[i] = TransientChannels[i];
  }
  return t;
}

// A missing edit box gives the same empty string as an empty one.
std::string TVen::LoadCurrentText() const {
  const auto* edit = ControlAs<QLineEdit>("EditLoadCurrent");
  return edit ? edit->text().toStdString() : std::string();
}

std::string TVen::ViewCaption() const { return windowTitle().toStdString(); }

}  // namespace ks::view
