// The bytes of a database archive: its header, the header record, the record
// of each stored family and the screens, written and read field by field.
//
// One serialize function per class walks its fields in archive order for
// three passes: writing, reading, and setting up a fresh record (every array
// count at its capacity) before it is read. A class's first object in an
// archive carries a preamble (tracking byte 0, class version 0); every
// bounded_array instantiation is a class of its own.
#pragma once

#include <bitset>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/platform/le_io.h"
#include "kestrum/db_configuration.h"
#include "kestrum/record_images.h"

namespace ks::db {

// Counts and versions of the archive header.
inline constexpr uint32_t kArchiveSignatureLength = 22;
inline constexpr char kArchiveSignature[] = "serialization::archive";
inline constexpr uint16_t kArchiveVersion = 11;
inline constexpr uint8_t kArchiveTypeSizes[4] = {4, 4, 4, 8};  // int, long, float, double
inline constexpr int32_t kArchiveByteOrder = 1;

// The classes that get a preamble before their first object.
enum class ArchiveClass : uint8_t {
  Configuration,
  Text,
  SimpleComplex,
  ArmMaxMedMin,
  CycData,
  InfoCycData2,
  WavData,
  FloatArray8,
  UintArray8,
  FloatArray51,
  HarmonicArray51,
  UintArray4,
  FloatArray1280,
  FloatArray240,
  DoubleArray4500,
  WavArray8,
  DoubleArray300,
  HalfCycleArray300,
  FirstFamily,  // then one per StoredFamily, in its order
};
inline constexpr size_t kArchiveClassCount = static_cast<size_t>(ArchiveClass::FirstFamily) + kStoredFamilyCount;
using ClassesSeen = std::bitset<kArchiveClassCount>;

void WriteArchiveHeader(io::FileWriter& out);
// Throws ReadError for another signature, a newer version, other type sizes
// or another byte order.
void ReadArchiveHeader(io::FileReader& in);

void WriteHeaderRecord(io::FileWriter& out, ClassesSeen& seen, const Configuration& header);
// Reads into a default header (texts empty); the texts' buffers go to texts.
// A text count beyond the bytes left fails before anything is allocated.
void ReadHeaderRecord(io::FileReader& in, ClassesSeen& seen, Configuration& header,
                      std::vector<std::unique_ptr<char[]>>& texts);

// The record part of an item: image is a whole record of the family. A count
// above its array's capacity fails before anything is written.
void WriteRecord(io::FileWriter& out, ClassesSeen& seen, StoredFamily family, const uint8_t* image);
// Sets up image (FamilyRecordSize bytes) as a fresh record of the family,
// fields not stored zero, then reads the record part into it. A count above
// its array's capacity fails before an element is read into it.
void ReadRecord(io::FileReader& in, ClassesSeen& seen, StoredFamily family, uint8_t* image);

// Screens: type code, signed byte count, the bytes.
void WriteScreen(io::FileWriter& out, const layout::ScreenImage& screen);
// A negative count or one beyond the bytes left fails before anything is
// allocated.
void ReadScreen(io::FileReader& in, layout::ScreenImage& screen, std::unique_ptr<uint8_t[]>& bytes);

}  // namespace ks::db
