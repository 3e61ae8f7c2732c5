// Common base of the library's two data sources: the serial link to the
// instrument and the reader of a store folder.
#pragma once

#include <cstdint>
#include <cstdio>

#include "kestrum/result_code.h"
#include "lib/link/results/tagged_file.h"

namespace zelvo {

class DataSource {
 public:
  // A new source starts without a temporary folder; InitDLL sets it.
  DataSource() { ClearTemporaryFolder(); }
  virtual ~DataSource() = default;
  DataSource(const DataSource&) = delete;
  DataSource& operator=(const DataSource&) = delete;

  // The source's progress counters: bytes received and bytes still to do.
  virtual ResultCode Progress(uint32_t* received, uint32_t* toDo) = 0;
  // Writes the screen with that id as a bitmap file into out.
  virtual ResultCode Screen(std::FILE* out, uint32_t screenId) = 0;
  // Closes the source's open file when there is one.
  virtual void CloseFile() = 0;

  void CloseSource() { CloseFile(); }

 protected:
  std::FILE* file_ = nullptr;  // the open file of the source, none when closed
};

}  // namespace zelvo
