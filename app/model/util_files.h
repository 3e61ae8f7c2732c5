// Checked opening and reading of binary files, temporary file names and small
// file helpers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "app/platform/le_io.h"

namespace ks {

// A failed checked read. what() is the translated text "Error reading file"
// (AtEnd: the stream was at its end or in error before the read) or "Did not
// read the correct number of fields" (Short).
class DataReadError : public std::runtime_error {
 public:
  DataReadError(io::ReadFailure kind, const std::string& text) : std::runtime_error(text), kind_(kind) {}
  io::ReadFailure kind() const { return kind_; }

 private:
  io::ReadFailure kind_;
};

// Opens path with a C file mode ("rb", "wb", ...). On failure writes
// "Cannot open file: <path>" to standard error and returns nullptr. A mode not
// beginning with "w" also refuses an empty file ("Input file is empty: <path>"
// on standard error). Reading ("r", "rb") opens only a regular file: a FIFO,
// a device or a folder fails at once, as a file that cannot be opened.
std::FILE* OpenDataFile(const std::string& path, const char* mode);
// The same for reading ("rb") into a FileReader; false as above.
bool OpenDataFile(const std::string& path, io::FileReader& reader);

// Reads count elements of elementSize bytes; returns the number of whole
// elements read. Throws DataReadError "Error reading file" when the stream is
// already at its end or in error (a read ending exactly at the end succeeds,
// the next one comes back short and sets the end, only the one after fails
// so), and "Did not read the correct number of fields" when fewer than count
// elements came and allowShort is false.
size_t ReadFields(void* buffer, size_t elementSize, size_t count, std::FILE* stream, bool allowShort);
size_t ReadFields(void* buffer, size_t elementSize, size_t count, io::FileReader& stream, bool allowShort);

// The monotonic millisecond tick, cut to 32 bits.
uint32_t TickCount();

// name + "-" + tick + "." + extension (StoreListScreen-52817.dat), created
// empty and exclusively in the work folder so that no two callers get the
// same file; when the name is taken, "-2", "-3", ... follow the tick. Returns
// the file name (callers put the work folder in front).
std::string MakeTempFileName(const std::string& name, const std::string& extension);
// The same in folder (ending in "/") at a given tick.
std::string MakeTempFileNameIn(const std::string& folder, const std::string& name, const std::string& extension,
                               uint32_t tick);

bool FileIsReadable(const std::string& path);
// Whether the database library has a disk configuration "config.stxxl" that
// names a disk (the system's, or the one beside the program).
bool StxxlConfigExists();
bool RemoveFile(const std::string& path);

}  // namespace ks
