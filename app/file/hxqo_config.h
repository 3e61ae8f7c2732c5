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

// How a text of the configuration holds its characters: the 8-bit texts a
// character a byte, the measurement's name (as the card names it) in UTF-8.
enum class TextForm { Cp1252, Utf8 };

// A text that the file can not hold whole: a string longer than 255 bytes,
// or a text of line 12 beyond the line's share. A cut ends on a character,
// never inside one or inside an escape.
struct ShortenedText {
  enum class Field { ModelNumber, RecordingLocation, Client, Note, MeasurementName, Firmware, SerialNumber, Currency };
  Field field;
  size_t note;              // the line of the notes (0-based), for Field::Note
  std::string whole, kept;  // as the configuration holds them
  size_t wholeCharacters, keptCharacters;
  std::string keptShown;  // what is kept, in UTF-8 for a person
};

// The texts a save of c would shorten, in the order the file holds them.
std::vector<ShortenedText> TextsShortenedOnSave(const Configuration& c);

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
