// Record entries of the measurement file: the one record reader shared by all
// record classes, the payload writer, the legacy layouts of older files and
// the screen entries. Every count read from a file is checked against the
// capacity it fills; a value outside what the layout allows throws the
// corrupted-data error (io::ReadError, kind Corrupt).
#pragma once

#include <cstdint>
#include <utility>

#include "app/file/hxqo_layout.h"
#include "app/model/records.h"
#include "app/platform/le_io.h"

namespace ks {
class Configuration;
}

namespace ks::file {

// What a record entry's reading depends on, and what it reports back.
struct ReadContext {
  int version = kWrittenVersion;  // the file's version number
  // Raised when a THD record of codes 113, 114, 115 or 123 with more than
  // three channel blocks was read (the TDD synthesis of the opening uses it).
  bool multichannelThd = false;
};

// Reads an entry's f64 time stamp and its payload into rec (built by its
// class's constructor; the group is that of rec.type). A time stamp below 1.0
// is corrupted data. Handing the record to a container is the caller's.
void ReadMeasurementRecord(Base& rec, io::ByteSource& in, ReadContext& ctx);

// The same, then the record goes to the container (which owns it from then
// on, also in database mode, where it keeps a copy and frees the object).
// Owned is the owning record pointer the container's Append takes.
template <typename Owned, typename Container>
void ReadMeasurementRecord(Owned record, io::ByteSource& in, ReadContext& ctx, Container& container) {
  ReadMeasurementRecord(*record, in, ctx);
  container.Append(std::move(record));
}

// What writing depends on.
struct WriteContext {
  float nominalFrequency = 0.0f;  // the configuration's FNom
};

// Records the file can hold: codes whose entries a reader reads back as
// written. Not 66 (screens come from the screen list), 69, 105 and 108 (never
// built) nor 185..255 (no payload, no time stamp on reading).
bool IsWritableRecordCode(uint8_t code);

// Writes the type code, the time stamp and the payload of rec. Throws
// io::WriteError for a record that IsWritableRecordCode refuses.
void WriteMeasurementRecord(io::ByteSink& out, const Base& rec, const WriteContext& ctx);

// Screens: the byte 66, f64 time stamp, u32 image length, the image. The
// reader is called with the type code consumed; an image longer than the
// bytes left is corrupted data.
void ReadScreenEntry(io::ByteSource& in, MapaDeBits& screen);
void WriteScreenEntry(io::ByteSink& out, const MapaDeBits& screen);

// ---- legacy layouts of older files

// Code 108: the device information goes into the configuration.
void ReadDeviceInfoRecord(io::ByteSource& in, Configuration& c);

// Codes 65 and 98: one spectrum entry into the voltage (channels 0..3) and
// current (4..7) harmonics records. setCounts is false once a code-98 entry
// of the same interval block has been read.
void ReadLegacyHarmonics(io::ByteSource& in, uint8_t code, VHarm& voltage, VHarm& current, bool setCounts);
// Codes 97 and 99: channels 0..3 into the power harmonics record. setCounts
// is false once a code-99 entry of the same interval block has been read.
void ReadLegacyPowerHarmonics(io::ByteSource& in, uint8_t code, VHarm& power, bool setCounts);
// Code 105: two Harmonics entries, each with its own time stamp.
void ReadInterharmonicPair(io::ByteSource& in, ReadContext& ctx, VHarm& voltage, VHarm& current);

// Codes 0, 2 and 87 of application mode 17: one entry fills an in and an out record.
void ReadVoltageInOutPair(io::ByteSource& in, Medida& vin, Medida& vout);
void ReadCurrentInOutPair(io::ByteSource& in, Medida& ain, Medida& aout);
void ReadPowerInOutPair(io::ByteSource& in, Medida& win, Medida& wout);

// The real parts (codes 65, 97) or the imaginary parts (98, 99) of an entry.
void SetHarmonicPart(ArmMaxMedMin& e, uint8_t code, float max, float avg, float min);
void SetArmMaxMedMinPart(ArmMaxMedMin& e, bool realPart, float max, float avg, float min);

}  // namespace ks::file
