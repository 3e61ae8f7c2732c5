// The parameter table's rows in blocks, so that several threads share the
// work: one reader walks the container in order and puts a run of whole rows
// into a block (each record's part in its row, and a copy of every record that
// gives cells), workers turn blocks into text, and one writer hands the texts
// to the output in the order the reader made them. The rows of a block depend
// on nothing before it but the time text in force at its start, which the
// block carries.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/export/cell_format.h"
#include "app/export/columns.h"
#include "app/export/row_builder.h"
#include "app/export/snapshot.h"
#include "app/model/base.h"
#include "app/model/record_kinds.h"
#include "app/model/record_owner.h"

namespace ks::exporting {

using CellWriter = void (*)(const Base& record, RowBuilder& row);

// A record's part in the walk, as the reader found it.
struct WalkStep {
  enum : uint8_t {
    kTakesTime = 1,  // a record whose time stamp becomes the row's time
    kGives = 2,      // the record gives its cells (or its event line)
    kRowEnd = 4,     // the record ends its row
  };
  const Base* record = nullptr;  // the block's copy (set when kGives)
  double timeStamp = 0.0;
  uint8_t flags = 0;
};

class RowBlock {
 public:
  RowBlock() = default;
  RowBlock(const RowBlock&) = delete;
  RowBlock& operator=(const RowBlock&) = delete;

  // Empties the block; the copies' storage stays for the next run.
  void Clear();
  // A copy of a record, valid until Clear.
  const Base* Keep(const Base& record);
  // The room of the next copy of a record of a code, an object of its class
  // kept from an earlier run (valid until Clear), for the container to copy
  // the record into; null when the block has none to spare yet (Keep then
  // makes one).
  Base* Reuse(uint8_t code);

  std::vector<WalkStep> steps;
  // The time text in force when the block starts: none yet, or the one of
  // this time stamp.
  bool hasTime = false;
  double startTime = 0.0;
  // The block's bytes (UTF-8), once formatted.
  std::string text;

 private:
  // Copies by type code, reused block after block.
  std::array<std::vector<OwnedRecord>, kTypeCodeCount> copies_;
  std::array<uint32_t, kTypeCodeCount> used_{};
  std::vector<uint8_t> usedCodes_;
};

// What the formatter of every thread shares.
struct BlockFormat {
  const ExportSnapshot* job = nullptr;
  const std::array<CellWriter, kTypeCodeCount>* cells = nullptr;
  const ColumnPlan* plan = nullptr;
  bool eventsOnly = false;
  bool flickerOnly = false;  // the flicker rule writes the rows
  uint8_t cosPhiMask = 0;    // the reference masks, found before the threads start
  uint8_t lossMask = 0;
};

// Turns blocks into text with a row builder of its own.
class BlockFormatter {
 public:
  explicit BlockFormatter(const BlockFormat& format);
  // Formats a block into its text. fromBlockStart: the time text is the
  // block's own start (a block formatted apart from the one before it);
  // otherwise it goes on from the block this formatter did last. False when
  // stop was asked for meanwhile (tested record by record: a slow cell
  // writer does not hold up the stop).
  bool Format(RowBlock& block, bool fromBlockStart, const std::atomic<bool>& stop);

 private:
  const BlockFormat& f_;
  RowBuilder row_;
  std::string timeText_;
  RowTimeText times_;
  double currentTime_ = 0.0;
};

// The end of a run of blocks.
enum class BlocksEnd : uint8_t { Done, Stopped, WriteFailed };

// The three steps of the run. read fills a cleared block and answers false
// when the walk has no more (the block is then empty) and may throw; write
// answers false when the output failed.
struct BlockSteps {
  std::function<bool(RowBlock&)> read;
  std::function<bool(const RowBlock&)> write;
};

// Runs the blocks through `threads` formatters: with one, everything on the
// calling thread; with more, the calling thread reads, that many workers
// format and one more thread writes. stop is tested between records by the
// reader and between blocks by the others; an exception of any step ends the
// run and is thrown again on the calling thread, after every thread ended.
BlocksEnd RunBlocks(const BlockFormat& format, int threads, const BlockSteps& steps, const std::atomic<bool>& stop);

// The formatters a job uses: the processors it may run on, less one for the
// reader, at least two and at most four; one (no threads) on a single
// processor only.
int DefaultFormatThreads();

}  // namespace ks::exporting
