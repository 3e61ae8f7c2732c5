// A file written beside the file it replaces, that takes the target's place
// only when it is complete: the measurement save, the database archive and the
// text export write through one.
//
// It is made without a name (O_TMPFILE) where the file system allows, so a
// process killed while writing leaves nothing behind; it gets a name only for
// the rename over the target. Elsewhere it is a named file locked by its
// writer, and each new one removes the named files of the same target that
// processes no longer alive left behind. Either way it has the mode of the
// file it replaces, or for a new file 0666 less the umask.
#pragma once

#include <cstdio>
#include <string>

namespace ks::io {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Makes the file in target's folder. A name it gets is mark followed by the
  // process id, "-" and a counter, mark being a path in the same folder (the
  // target's path and a suffix, say). False, errno set, when it cannot be made.
  bool Create(const std::string& target, const std::string& mark);
  // The descriptor to write to, open until Commit or Abandon.
  int fd() const { return fd_; }
  // A stream on a duplicate of the descriptor for writers that take one
  // (closing it leaves fd() open); null, errno set, when that fails.
  std::FILE* DuplicateStream();
  // Renames the file over the target (the caller has flushed and synced it).
  // False, errno set, when it fails: the target is then as it was.
  bool Commit();
  // Drops the file: nothing of it stays.
  void Abandon();

 private:
  bool CreateNamed(unsigned mode);
  bool LinkUnnamed(std::string& name);

  std::string target_;
  std::string mark_;
  std::string name_;  // empty while the file has no name
  int fd_ = -1;
};

// Removes the named temporaries of mark (mark, a process id, "-", a counter)
// whose processes are gone and which no one holds locked. Returns how many.
int RemoveDeadTemporaries(const std::string& mark);

}  // namespace ks::io
