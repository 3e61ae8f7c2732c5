// What an export job reads, fixed on the GUI thread when the job starts: the
// dialog's choices, the view's configuration, counters, channel flag sets and
// captions, the locale, and the record container (read through its lock).
// The job reads no widget and asks nothing of the active window.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/charts/kit/label_format.h"
#include "app/export/export_params.h"
#include "app/model/container.h"
#include "app/model/monitor_report.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::exporting {

// Entry i for channel slot i of a record's channel mask: 0-3 voltage L1, L2,
// L3, N; 4-7 current L1, L2, L3, N (on the power, energy, load-unbalance and
// loss pages entry 3 is the total).
using ChannelFlags = std::array<bool, 8>;

// The view's chart panels whose channel flags the export reads, and the
// view's event channels (the Dips and Swells page).
enum class Panel : uint8_t {
  VoltsAmps,
  Power,
  Flicker,
  PowerHarm,
  Energy,
  MainsSign,
  NuevosArmonicos,
  PowerUnbalance,
  EnergyLosses,
  MotorAnalyzer,
  DipsSwells,
};
inline constexpr int kPanelCount = 11;

// The view's record counters: one count per type code, and for the codes
// that keep them the counts of records with a voltage (slots 0-3) and with a
// current channel (slots 4-7); for MedidaDC the records with channel 0 and
// with channel 4.
struct RecordCounts {
  std::array<int32_t, 256> all{};
  std::array<int32_t, 256> voltage{};
  std::array<int32_t, 256> current{};
  bool Has(uint8_t code) const { return all[code] > 0; }
  bool HasVoltage(uint8_t code) const { return voltage[code] > 0; }
  bool HasCurrent(uint8_t code) const { return current[code] > 0; }
};

// Pages of the view's page control that the export asks about.
namespace page {
inline constexpr int Transients = 6;
inline constexpr int WaveEvent = 20;
inline constexpr int RmsEvent = 21;
inline constexpr int PowerWave = 22;
}  // namespace page

struct ExportOptions {
  bool min = true;
  bool avg = true;
  bool max = true;
  bool status = false;
  bool eventsOnly = false;
};

// What the waveform and event tables read of the view: the records its pages
// show (item indices, -1 none) and their channel flags.
struct ExportTableState {
  int32_t currentInrush = -1;     // the Inrush Current page's record
  int32_t currentTransient = -1;  // the Transients page's record
  int32_t currentWaveEvent = -1;  // the wave or RMS event shown (an item index)
  ChannelFlags powerWaveChannels{};
  ChannelFlags waveEventChannels{};
  ChannelFlags rmsEventChannels{};  // the shown flags of the RMS Event page's panel
  ChannelFlags transientChannels{};
};

inline constexpr int32_t kHarmonicScaleRms = 2;

struct ExportSnapshot {
  std::string path;  // the file to write (UTF-8)
  Selection selection;
  ExportOptions options;
  // The view's configuration.
  char tipo = '5';
  int32_t topol = 0;
  int32_t appMode = 0;
  int32_t pm = 0;
  char nomFa = 'E';
  std::string currency;  // the configuration's currency (UTF-8): the costs' unit
  // The scale the harmonic tables are held in (the configuration's Armon:
  // 0 percent of the fundamental, 1 percent of the RMS value, 2 RMS).
  int32_t harmonicScale = 0;
  std::array<ChannelFlags, kPanelCount> panels{};
  ChannelFlags powerChannelFlags{};  // TDlgExport::PowerChannelFlags at OK
  RecordCounts counts;
  int activePage = 0;
  bool waveformMode = false;  // "Export waveform"
  ExportTableState tables;
  texts::TranslatedTextTable texts;
  charts::LabelLocale locale;
  // The view's records; the view and its container outlive the job (the
  // dialog stays modal until the job has ended).
  const ks::vector* records = nullptr;
  // A copy of the view's EN 50160 monitor events (the Obrix events file).
  std::vector<MONITOR_EVENT> monitorEvents;

  const ChannelFlags& Flags(Panel p) const { return panels[static_cast<size_t>(p)]; }
};

}  // namespace ks::exporting
