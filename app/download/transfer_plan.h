// The plan of a download over the cable: each query and screen of it with the
// bytes and files the instrument library plans for it before the download
// starts (from the store list and the store's indexes), so that the bar and
// the time left cover the whole download from its start, not the query that
// runs now. The chain tells the plan when each part begins and ends; a look
// at the running part's counters then tells the whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ks::download {

struct PlannedPart {
  uint32_t key = 0;    // which query or screen (TransferPlan::JobKey, ScreenKey)
  uint32_t bytes = 0;  // the block data it brings
  uint32_t files = 0;  // the files it fetches, one command exchange each
  bool known = true;   // false: it fetches a file whose size nothing tells yet
};

// The whole download at one look.
struct TransferLook {
  uint64_t came = 0, toCome = 0;
  uint64_t secondsLeft = 0;  // 0 when nothing is known to come
  bool atLeast = false;      // what is still to come holds a file of unknown size
};

// A file fetched costs its command exchanges beside its bytes (the
// instrument's mode and hold asked, the fetch, the file's name, the end).
inline constexpr uint32_t kFileExchangeMs = 40;

class TransferPlan {
 public:
  static uint32_t JobKey(int32_t job) { return static_cast<uint32_t>(job); }
  static uint32_t ScreenKey(int32_t screenId) { return 0x10000u + static_cast<uint16_t>(screenId); }

  void Clear() { *this = TransferPlan(); }
  void Add(const PlannedPart& part) { parts_.push_back(part); }
  bool Active() const { return !parts_.empty(); }

  // The part of key begins at nowMs (a tick count): the parts planned before
  // it that did not begin will not come. A key that was not planned runs
  // with nothing planned for it. The library's counters still tell the call
  // before it (received, toDo) until the part's own call begins.
  void Begin(uint32_t key, uint32_t nowMs, uint32_t received = 0, uint32_t toDo = 0);
  // The running part ended at nowMs, having brought this many bytes.
  void End(uint32_t brought, uint32_t nowMs);

  // The whole download while the running part has received and has toDo
  // still to come (the library's counters of the running call), at nowMs,
  // over a line of lineRate bits per second (ten bits a byte). The time left
  // is the line's time for what is to come and the exchanges of its files;
  // once a tenth has come it is stretched by how much slower than the line the
  // download has gone so far (the blocks' frames and acknowledgements, an
  // instrument slow to answer).
  TransferLook Look(uint32_t received, uint32_t toDo, uint32_t lineRate, uint32_t nowMs);

 private:
  std::vector<PlannedPart> parts_;
  size_t next_ = 0;         // the parts before it began (or will not come)
  int64_t running_ = -1;    // the running part's index when it was planned
  bool busy_ = false;       // a part runs
  uint64_t brought_ = 0;    // by the parts that ended
  uint64_t filesDone_ = 0;  // of the parts that ended
  uint64_t busyMs_ = 0;     // time the parts that ended took
  uint32_t beganMs_ = 0;    // when the running part began
  // The counters of the call before the running part, while they have not
  // changed since it began (its own call has not begun yet).
  bool before_ = false;
  uint32_t beforeReceived_ = 0, beforeToDo_ = 0;
};

}  // namespace ks::download
