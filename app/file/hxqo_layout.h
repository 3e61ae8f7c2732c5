// The measurement file (.hxqo): header, version rule, payload groups and the
// limits a reader checks. One definition for the writer and the reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/model/record_kinds.h"
#include "app/platform/le_io.h"

namespace ks::file {

constexpr char kMagic[] = "File   HXQO";
constexpr char kOlderMagic[] = "Fichero HXQ";
constexpr size_t kMagicLength = 11;
constexpr size_t kHeaderLength = 17;
constexpr char kWrittenHeader[] = "File   HXQO V 5.4";
static_assert(sizeof kWrittenHeader - 1 == kHeaderLength);
constexpr int kWrittenVersion = 54;

// A string or configuration line of the file holds at most this many bytes
// (the reader's line buffer is 256 bytes with its terminator).
constexpr uint32_t kMaxStringLength = 255;
constexpr int kConfigLineCount = 12;

// The error text of every corrupted-data check.
constexpr char kCorruptedDataText[] = "File can not be opened as it contains corrupted data";

[[noreturn]] inline void ThrowCorrupted() { throw io::ReadError(io::ReadFailure::Corrupt, kCorruptedDataText); }

// The version number of a 17-byte header: -1 when the magic is neither of the
// two; otherwise truncate(float(text from byte 14) * 10 + 0.01).
int ParseHeaderVersion(std::string_view header17);
// 10, 20, 21, 30 and 40..54.
bool IsAcceptedVersion(int version);

// Payload groups: a column of the record-kind table.
using ks::RecordPayloadLayout;

// The group of a type code; inOutMode is true in files whose appMode is 17,
// where the voltage, current and power entries carry in/out pairs.
RecordPayloadLayout PayloadLayoutOf(uint8_t code, bool inOutMode = false);

// Capacities that counts read from a file are checked against.
constexpr uint32_t kMaxChannels = 8;
constexpr uint32_t kMaxHarmonicChannels = 4;
constexpr uint32_t kMaxHarmonicOrders = 51;
constexpr uint32_t kMaxTransientSamples = 1280;
constexpr uint32_t kMaxInrushPoints = 240;
constexpr uint32_t kMaxWaveSamples = 4500;
constexpr uint32_t kMaxWaveChannels = 8;
constexpr uint32_t kMaxHalfCycleRows = 300;

// Build numbers that gate fields of the configuration tail.
constexpr int32_t kProgramBuildNumber = 5300;

}  // namespace ks::file
