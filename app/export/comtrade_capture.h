// The waveform records of a measurement as recordings to exchange: a wave
// event, a transient, an inrush capture each give one, a waveform run (the
// Waveform and Power Wave pages) gives one of all its records. Each takes
// its samples, times and scale as its page draws them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/export/comtrade.h"
#include "app/model/configuration.h"
#include "app/model/container.h"

namespace ks::exporting::comtrade {

struct NamedRecording {
  std::string name;  // the file pair's base name: "<stem>_wave_event_001"
  Recording recording;
};

// The recordings of every waveform record of the container, in the order
// of the records, named after stem (FileStem's rules) and the kind of each
// with its number among its kind. Empty when the measurement holds none.
std::vector<NamedRecording> MeasurementRecordings(const vector& records, const Configuration& config,
                                                  const std::string& stem);

// The base name a view's title gives its files, as the export dialog names
// its Obrix files: the title without its measurement-file extension ("Demo
// week -- demo" of "Demo week -- demo.hxqo"), FileStem's rules kept.
std::string RecordingStemOfCaption(const std::string& caption);

// Writes each recording's .cfg and .dat into folder (name.cfg, name.dat),
// each through a temporary file that replaces an older one only when whole.
// False at the first file that fails, with error naming it and the reason;
// written lists the files written.
bool WriteRecordingFiles(const std::vector<NamedRecording>& recordings, const std::string& folder, DataFormat format,
                         std::vector<std::string>& written, std::string& error);

// Minutes east of UTC of this computer's time zone at a wall-clock date-time:
// the instrument keeps the wall time of where it stands, and a measurement
// is read where it was taken.
int32_t LocalUtcOffsetMinutes(double dateTime);

}  // namespace ks::exporting::comtrade
