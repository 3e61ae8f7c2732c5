#include "app/download/transfer_plan.h"

#include <algorithm>
#include <cmath>

namespace ks::download {

namespace {

// How long a download must have run before its pace so far is believed.
constexpr uint64_t kPaceSettleMs = 2000;

}  // namespace

void TransferPlan::Begin(uint32_t key, uint32_t nowMs, uint32_t received, uint32_t toDo) {
  busy_ = true;
  beganMs_ = nowMs;
  running_ = -1;
  before_ = received != 0 || toDo != 0;
  beforeReceived_ = received;
  beforeToDo_ = toDo;
  for (size_t i = next_; i < parts_.size(); ++i)
    if (parts_[i].key == key) {
      running_ = static_cast<int64_t>(i);
      next_ = i + 1;
      return;
    }
}

void TransferPlan::End(uint32_t brought, uint32_t nowMs) {
  if (!busy_) return;
  brought_ += brought;
  busyMs_ += static_cast<uint32_t>(nowMs - beganMs_);  // a tick count wraps
  if (running_ >= 0) filesDone_ += parts_[static_cast<size_t>(running_)].files;
  busy_ = false;
  running_ = -1;
}

TransferLook TransferPlan::Look(uint32_t received, uint32_t toDo, uint32_t lineRate, uint32_t nowMs) {
  TransferLook look;
  if (before_ && received == beforeReceived_ && toDo == beforeToDo_) {
    received = toDo = 0;  // the call before it: the part's own has not begun
  } else {
    before_ = false;
  }
  uint64_t current = 0, files = 0;
  if (busy_) {
    current = toDo;
    if (running_ >= 0) {
      const PlannedPart& part = parts_[static_cast<size_t>(running_)];
      // The call has not planned its own files yet: the plan speaks for it.
      if (received == 0 && toDo == 0) {
        current = part.bytes;
        files += part.files;
      }
      look.atLeast = !part.known && toDo == 0;
    }
  }
  for (size_t i = next_; i < parts_.size(); ++i) {
    current += parts_[i].bytes;
    files += parts_[i].files;
    look.atLeast = look.atLeast || !parts_[i].known;
  }
  look.came = brought_ + (busy_ ? received : 0);
  look.toCome = current;
  if (lineRate == 0 || (look.toCome == 0 && files == 0)) return look;
  const double perByte = 10.0 / lineRate, perFile = kFileExchangeMs / 1000.0;
  double left = static_cast<double>(look.toCome) * perByte + static_cast<double>(files) * perFile;
  const uint64_t busyMs = busyMs_ + (busy_ ? static_cast<uint32_t>(nowMs - beganMs_) : 0);
  if (look.came * 10 >= look.came + look.toCome && busyMs >= kPaceSettleMs) {
    const double lineSeconds = static_cast<double>(look.came) * perByte + static_cast<double>(filesDone_) * perFile;
    const double pace = lineSeconds / (static_cast<double>(busyMs) / 1000.0);
    if (pace < 1) left /= std::max(pace, 0.05);
  }
  look.secondsLeft = static_cast<uint64_t>(std::ceil(left));
  return look;
}

}  // namespace ks::download
