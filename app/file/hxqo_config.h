// The measurement file up to its records: header, the three header texts, the
// string list with the notes, the 12-line text configuration block, the
// version- and build-gated configuration tail, the recording interval and
// the record count.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/le_io.h"

namespace ks {
class Configuration;
}

namespace ks::file {

// Strings: u32 length and the bytes. A length above 255 is corrupted data.
std::string ReadString(io::ByteSource& in);
// Longer texts are cut to 255 bytes so the reader takes them back.
void WriteString(io::ByteSink& out, std::string_view s);

// The text between <tag> and </tag> in line, or def when the opening tag is
// missing or does not stand before the closing one.
std::string GetTagValue(std::string_view line, std::string_view tag, std::string_view def);

// The twelve lines as they go to the file (first byte NUL). Values are
// clamped to their columns and the texts of line 12 cut so the line stays
// within 255 bytes. Does not change the configuration.
std::vector<std::string> FormatConfigLines(const Configuration& c);

// Sets KSVer to the build number, then writes lines 1..12 and the tail.
void WriteConfigBlock(io::ByteSink& out, Configuration& c);

// Reads lines 2..12 and the tail (line 1 has been read and its instrument
// type accepted). Sets readFromFile. Throws io::ReadError.
void ReadConfigBlock(io::ByteSource& in, Configuration& c, int version);

// What the start of a file said.
struct FileStart {
  int version = -1;             // -1: the magic was not recognised
  bool accepted = false;        // a version this reader takes
  bool hasConfigBlock = false;  // line 1 of the configuration block was met
  char tipo = 0;                // the instrument type of line 1 (position 6)
};

// Reads the header and, for accepted versions other than 1.0, the header
// texts and the string list up to and including line 1 of the configuration
// block (notes go to the configuration). Throws io::ReadError.
FileStart ReadFileStart(io::ByteSource& in, Configuration& c);

// Header, texts, notes, configuration block and tail, as version 5.4.
void WriteFileStart(io::ByteSink& out, Configuration& c);

// After the configuration: the recording interval and the record count.
struct RecordSection {
  double recordingInterval = 0.0;
  uint32_t count = 0;
};
RecordSection ReadRecordSection(io::ByteSource& in);
void WriteRecordSection(io::ByteSink& out, double recordingInterval, uint32_t count);

}  // namespace ks::file
