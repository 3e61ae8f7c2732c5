// The waveform and event tables of the text export, written instead of the
// parameter table when the measurement holds waveform or inrush records or
// "Export waveform" is asked on a waveform or event page: the power-wave
// table, the inrush table, the wave-event and RMS-event tables of the event
// shown, and the transient table.
#pragma once

#include <cstdint>

#include "app/export/export_job.h"
#include "app/export/snapshot.h"

namespace ks::exporting {

enum class ExportTable : uint8_t { Waveform, Inrush, WaveEvent, RmsEvent, Transient };

// Which table a job writes: waveform records in the power-wave mode, else
// inrush records, else by the active page.
ExportTable ChooseExportTable(const ExportSnapshot& job);

// Writes the chosen table; tests the stop request before each line.
int32_t WriteExportTables(const ExportSnapshot& job, ExportOutput& out, JobControl& control);

}  // namespace ks::exporting
