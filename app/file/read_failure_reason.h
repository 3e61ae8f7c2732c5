// Why a measurement file could not be opened or read, in the words the user
// is told (the message of a failed open, the line on standard error, the
// failure of a batch run).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "app/platform/le_io.h"

namespace ks::file {

// Records stand where the report blocks should: the record count names too few.
class MoreRecordsThanCounted : public io::ReadError {
 public:
  explicit MoreRecordsThanCounted(uint32_t count)
      : io::ReadError(io::ReadFailure::Corrupt,
                      "the file holds more records than the " + std::to_string(count) + " its record count names"),
        count_(count) {}
  uint32_t count() const { return count_; }

 private:
  uint32_t count_;
};

// Where in the file a read failed.
struct ReadPlace {
  enum Part { Header, Records, ReportBlocks } part = Header;
  bool firstFormat = false;  // a file of version 1.0
  uint32_t entry = 0, count = 0;
};

// Why a file that opened could not be read, in the user's language: where
// the reading stood, and whether the file ends there or holds what cannot be
// (e: the reader's failure, an io::ReadError or a DataReadError); or, for a
// ks::DatabaseError, why its records could not be kept (a full temporary
// folder is no damage of the file).
std::string ReadFailureReason(const std::runtime_error& e, const ReadPlace& at);

// Why a file could not be opened at all: the system's words, or what it is
// (a folder, a device or a pipe, an empty file).
std::string OpenFailureReason(const std::string& path);

}  // namespace ks::file
