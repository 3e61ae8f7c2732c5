// Long work tells how far it has come: the step it is in and the units of
// that step done. It tells often and cheaply; whoever shows it decides when to
// repaint. Work that can stop cleanly asks between its batches whether the
// user asked it to stop.
#pragma once

#include <cstdint>
#include <string>

namespace ks {

class WorkProgress {
 public:
  virtual ~WorkProgress() = default;
  // A new step: its text (for a person) and its units (0: not known); stop
  // tells whether the step can be stopped.
  virtual void Begin(const std::string& step, uint64_t total, bool stoppable) = 0;
  // Units of the step done so far.
  virtual void Advance(uint64_t done) = 0;
  virtual bool StopRequested() const = 0;
};

// The units between two reports of a loop over records.
inline constexpr uint64_t kProgressBatch = 4096;

}  // namespace ks
