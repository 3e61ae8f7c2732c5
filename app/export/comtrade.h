// Waveform recordings as protection and power-quality tools exchange them:
// a configuration file (.cfg, ASCII) and a data file (.dat, binary or ASCII)
// of the 2013 revision of the common format for transient data exchange.
//
// The writer knows nothing of record kinds: a recording is a station, a
// device, a line frequency, the time of its first sample and of its trigger,
// one time offset per sample and its analog channels. comtrade_capture.h
// turns the waveform records of a measurement into recordings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ks::exporting::comtrade {

struct AnalogChannel {
  std::string id;       // the channel's name, "L1N"
  std::string phase;    // at most two characters, "L1", "N"
  std::string circuit;  // the circuit component monitored; may be empty
  std::string unit;     // "V", "A"
  // The transformer ratio the values are scaled by; the values are primary.
  double primary = 1.0;
  double secondary = 1.0;
  std::vector<double> samples;  // one per sample of the recording
};

struct Recording {
  std::string station;
  std::string device;
  double lineFrequency = 50.0;  // Hz
  // Date-times (days since 1899-12-30) on the instrument's clock.
  double firstSample = 0.0;
  double trigger = 0.0;
  // Minutes east of UTC of the instrument's clock (0 when it keeps UTC).
  int32_t utcOffsetMinutes = 0;
  // Seconds of each sample after the first one (the first is 0).
  std::vector<double> offsets;
  std::vector<AnalogChannel> channels;
};

enum class DataFormat : uint8_t { Binary, Ascii };

struct Files {
  std::string cfg;  // the configuration text, CR LF line ends
  std::string dat;  // the data file's bytes
};

// The samples every channel holds: the shortest channel and the offsets bound it.
size_t SampleCount(const Recording& r);

// Both files of a recording. A recording without a channel or a sample has
// nothing to write: the caller says so (WriteFiles is not asked).
Files WriteFiles(const Recording& r, DataFormat format);

// A text from the card or the setup (Windows-1252) made fit for one field of
// the .cfg: no comma (it becomes ';'), no control character (a line end
// among them), no leading or trailing blank, ASCII only (other characters
// become '_'), at most maxLength characters.
std::string FieldText(std::string_view text, size_t maxLength);

// The base name of a file pair (UTF-8): no '/', '\\' or control character,
// not hidden, not taken for an option, so the files stay in the folder
// chosen. A name of dots and blanks alone gives "recording".
std::string FileStem(std::string_view text);

// The time stamp of a .cfg line: "dd/mm/yyyy,hh:mm:ss.ssssss".
std::string DateTimeField(double dateTime);

// The time zone field: "0", "+1", "-5h30".
std::string UtcOffsetField(int32_t minutes);

}  // namespace ks::exporting::comtrade
