// The local mirror of the instrument's store that the serial link fills file
// by file. A file of the mirror is read again without a transfer only while it
// is known to be the instrument's current file: it was fetched over this
// connection, and its data store has been listed the same since (id, name,
// dates and every word the list tells of it, its sizes among them). Anything
// else is fetched anew: a file left by an earlier connection (another
// instrument, or the same one after it cleared its memory and reused the
// store number) or of a store that has grown since (an instrument taken out
// of hold and back) never passes for the instrument's.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "lib/link/store/store_blocks.h"
#include "lib/link/wire/link_port.h"

namespace zelvo {

class SerialMirror final : public MirrorFetcher {
 public:
  // link fetches the files (not owned).
  explicit SerialMirror(MirrorFetcher& link) : link_(link) {}

  // A new connection: every file and folder below the four store-kind
  // folders of zelvoRoot (base/USB-SD/ZELVO/) goes, nothing is known. False
  // when something could not be removed.
  bool Reset(const std::string& zelvoRoot);

  // A file known for this connection is taken as it is (also one the
  // instrument does not have: nothing is asked); any other is fetched, a
  // stale local copy removed first.
  int32_t FetchFile(const std::string& remoteFolder, const std::string& name, const std::string& localFolder) override;

  // The regular files directly in folder were deleted (the folder prepared).
  void ForgetFolder(const std::string& folder);

  // A data-store list of the instrument, its kind folder dataRoot: the local
  // copy of every store whose entry is new, changed or gone is removed.
  void NoteDataStores(const std::string& dataRoot, const std::vector<ListedStore>& entries);

  // The files the running query is to fetch and about how many bytes each
  // brings: a file this connection holds already is not planned, and a file
  // planned twice keeps its first figure (a query plans from the store list
  // before its reader plans from the index). A file fetched leaves the plan,
  // whatever it brought; one that brings more than planned leaves only the
  // rest of the plan to come.
  void Plan(const std::string& localFolder, const std::string& name, uint64_t bytes) override;
  // Files planned together, whose sizes are known only in all (a store's
  // event files, from its size): what one of them brings beyond its figure
  // is taken from the others', so that the bytes to come stay the rest of
  // their sum while any of them is still to come.
  struct PlannedFile {
    std::string folder, name;
    uint64_t bytes = 0;
  };
  void PlanTogether(const std::vector<PlannedFile>& files);
  void ClearPlan();
  // The planned bytes still to come (safe from any thread while a query runs).
  uint32_t PlannedToDo() const;
  uint32_t LineBytes() const override { return link_.LineBytes(); }

  // For the tests: whether path is known for this connection.
  bool Known(const std::string& path) const { return files_.count(path) != 0; }
  // Whether localFolder/name needs no transfer: this connection fetched it (or
  // learnt that the instrument has no such file) and its copy is there.
  bool Holds(const std::string& localFolder, const std::string& name) const;
  // The bytes of the copies this connection fetched below folder.
  uint64_t HeldBytes(const std::string& folder) const;
  // A data store's size as its list entry told it last (0: not told, or not listed).
  uint64_t ListedBytes(uint16_t storeId) const;

 private:
  struct Identity {
    uint16_t year = 0;
    uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::string name, words;
    bool operator==(const Identity& o) const {
      return year == o.year && month == o.month && day == o.day && hour == o.hour && minute == o.minute &&
             second == o.second && name == o.name && words == o.words;
    }
  };
  static Identity IdentityOf(const ListedStore& store);

  static std::string PathOf(const std::string& localFolder, const std::string& name);

  MirrorFetcher& link_;
  std::map<std::string, bool> files_;    // local path -> the instrument had the file
  std::map<uint16_t, Identity> stores_;  // the data stores as last listed
  std::map<uint16_t, uint64_t> sizes_;   // and the size each entry told

  // The plan is read from the GUI thread while the query's thread fetches.
  mutable std::mutex planMutex_;
  struct Planned {
    uint64_t bytes = 0;
    uint32_t group = 0;  // 0: planned alone
  };
  struct Group {
    uint64_t bytes = 0;    // what its files are to bring in all
    uint64_t brought = 0;  // what those fetched brought
  };
  std::map<std::string, Planned> planned_;  // local path -> what it is to bring
  std::map<uint32_t, Group> groups_;        // of the files planned together
  uint32_t lastGroup_ = 0;
  std::string fetching_;     // the planned file on the line now
  uint32_t fetchStart_ = 0;  // the line's bytes when it began
};

}  // namespace zelvo
