// A file written beside the file it replaces, that takes the target's place
// only when it is complete: the measurement save, the database archive, the
// text export and the settings store write through one.
//
// It is made without a name (O_TMPFILE) where the file system allows, so a
// process killed while writing leaves nothing behind; it gets a name only for
// the rename over the target. Elsewhere (NFS, CIFS) it is a named file locked
// by its writer, and each new one removes the named files of the same target
// that writers no longer alive left behind. Either way it has the mode of the
// file it replaces, or for a new file the mode asked for less the umask.
//
// A target that is a symbolic link is written where the link points: the link
// stays and its target gets the new data. A link is followed only where the
// kernel's protection of links would follow it (LinkMayBeFollowed): a link
// planted by another user in a shared folder such as /tmp is refused.
//
// With KESTRUM_NAMED_TEMPORARIES set (and not "0") every temporary is a named
// one, as on a file system without unnamed files: the tests run the save, the
// archive and the export that way too.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

namespace ks::io {

class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Makes the file beside target (beside what it points to, for a link). A
  // name it gets is TemporaryMark(target, prefix, suffix) followed by the
  // process id, "-" and a counter. newFileMode is the mode of a target that
  // does not exist yet (less the umask). False, errno set, when it cannot be
  // made.
  bool Create(const std::string& target, const std::string& prefix, const std::string& suffix,
              unsigned newFileMode = 0666);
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
  // The file that Commit replaces: the target, or where its links lead.
  const std::string& target() const { return target_; }

 private:
  bool CreateNamed(unsigned mode);
  bool LinkUnnamed(std::string& name);

  std::string target_;
  std::string mark_;
  std::string name_;  // empty while the file has no name
  int fd_ = -1;
};

// The path its temporaries' names start with: target's folder, then prefix,
// target's name and suffix. Where a temporary's whole name (with the process
// id and the counter after the mark) would be longer than a file name may be,
// target's name is cut at the end of a character so that it fits.
std::string TemporaryMark(const std::string& target, const std::string& prefix, const std::string& suffix);

// Whether the symbolic link at path, owned by linkOwner, may be followed: it
// is this user's or root's, or its folder is not sticky and world-writable,
// or that folder's owner owns the link too (the rule of fs.protected_symlinks,
// kept whatever that setting is).
bool LinkMayBeFollowed(const std::string& link, uid_t linkOwner);

// Where target leads: the path itself, or for a symbolic link (a chain of
// them) the path it points to, which need not exist. False, errno set, for a
// loop of links, a link that cannot be read, or (EACCES) a link of the chain
// that LinkMayBeFollowed refuses.
bool ResolveLinks(const std::string& target, std::string& resolved);

// True when a replacement in folder is made without a name.
bool UnnamedTemporariesIn(const std::string& folder);

// Removes the named temporaries of mark (mark, a process id, "-", a counter)
// whose processes are gone and which no one holds locked. Returns how many.
int RemoveDeadTemporaries(const std::string& mark);

}  // namespace ks::io
