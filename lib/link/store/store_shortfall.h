// What a store query that ended early could read: how many of its events,
// trend records, waveform records or overview pixels are whole, and how many
// the store's index and files promised. The query answers
// ZLV_STORE_ENDS_EARLY with its result file holding what is whole.
#pragma once

#include <cstdint>

#include "kestrum/result_code.h"

namespace zelvo {

struct StoreShortfall {
  uint32_t kind = kShortfallNone;
  uint32_t whole = 0, promised = 0;
  // A trend that goes back in time or has a damaged index entry: the trend
  // file where it does, the time of its first record and of the latest record
  // before it (instrument milliseconds).
  uint32_t stepFile = 0;
  uint64_t stepAtMs = 0, stepAfterMs = 0;
  // A trend whose shortfall names another shape (a step) and whose index has
  // also lost an entry (erased): the first trend file it no longer names
  // (0xFFFF: none). The counts are those of the whole.
  uint32_t erasedFile = 0xFFFF;

  // Notes a shortfall (nothing for a null target) and gives the warning.
  static ResultCode Note(StoreShortfall* target, uint32_t kind, uint64_t whole, uint64_t promised) {
    if (target) *target = {kind, Clamp(whole), Clamp(promised)};
    return ZLV_STORE_ENDS_EARLY;
  }
  static ResultCode NoteStep(StoreShortfall* target, uint32_t kind, uint64_t whole, uint64_t promised, uint32_t file,
                             uint64_t atMs, uint64_t afterMs) {
    if (target) *target = {kind, Clamp(whole), Clamp(promised), file, atMs, afterMs};
    return ZLV_STORE_ENDS_EARLY;
  }
  // The step, and the file of an erased entry told beside it.
  static ResultCode NoteStepAndErased(StoreShortfall* target, uint32_t kind, uint64_t whole, uint64_t promised,
                                      uint32_t file, uint64_t atMs, uint64_t afterMs, uint32_t erasedFile) {
    if (target) *target = {kind, Clamp(whole), Clamp(promised), file, atMs, afterMs, erasedFile};
    return ZLV_STORE_ENDS_EARLY;
  }

 private:
  static uint32_t Clamp(uint64_t v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(v); }
};

}  // namespace zelvo
