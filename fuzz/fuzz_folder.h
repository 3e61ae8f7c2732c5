// The fuzz targets' own temporary folder and small file helpers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kfuzz {

// A fresh private folder made at the first call, removed with everything in it
// when the process exits. TMPDIR points into it, so that the work folder, the
// database's disk file and every other temporary file of the code under test
// stay inside.
const std::string& FuzzFolder();

void WriteBytes(const std::string& path, const uint8_t* data, size_t size);
inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteBytes(path, bytes.data(), bytes.size());
}
std::vector<uint8_t> ReadBytes(const std::string& path);
// Removes every entry of a folder (the folder stays).
void EmptyFolder(const std::string& folder);

}  // namespace kfuzz
