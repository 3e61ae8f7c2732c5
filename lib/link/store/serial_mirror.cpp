/*
 * Keeps local copies of files fetched over a link and decides for each file whether the copy at
 * hand can serve again. FetchFile asks the link only for what files_ does not know, and Reset
 * empties both the folders and that memory. NoteDataStores compares a new store list with the
 * previous one and removes the folders of changed stores, so that their files are fetched anew.
 * Plan and PlanTogether announce expected bytes, FetchFile settles them, and PlannedToDo tells
 * what remains. The planning state is guarded by planMutex_, so progress can be read during a
 * transfer.
 */
#include "lib/link/store/serial_mirror.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "kestrum/result_code.h"
#include "lib/link/store/path_helper.h"

namespace zelvo {
namespace fs = std::filesystem;

namespace {

// The folder part of a path ("a/b/c" -> "a/b"), without a trailing '/'.
std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

SerialMirror::Identity SerialMirror::IdentityOf(const ListedStore& store) {
  const StoreListEntry& e = store.entry;
  Identity i;
  i.year = e.year;
  i.month = e.month;
  i.day = e.day;
  i.hour = e.hour;
  i.minute = e.minute;
  i.second = e.second;
  // The description may fill its field without a terminating zero, so the length is bounded by the
  // field.
  i.name.assign(e.description, strnlen(e.description, sizeof e.description));
  i.words = store.words;
  return i;
}

bool SerialMirror::Reset(const std::string& zelvoRoot) {
  files_.clear();
  stores_.clear();
  sizes_.clear();
  bool ok = true;
  for (const char* kind : {"DATA", "LIMITS", "SCREENS", "TASKS"}) {
    const fs::path folder = fs::path(NoTrailingSlash(zelvoRoot)) / kind;
    std::error_code ec;
    // symlink_status does not follow links: a missing folder or one that is a link is skipped and
    // does not make the result false.
    if (!fs::is_directory(fs::symlink_status(folder, ec))) continue;
    // Entries are removed, never followed: a link goes as a link.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
      std::error_code rm;
      fs::remove_all(entry.path(), rm);
      if (rm) ok = false;
    }
    if (ec) ok = false;
  }
  return ok;
}

std::string SerialMirror::PathOf(const std::string& localFolder, const std::string& name) {
  return JoinPath(NoTrailingSlash(localFolder), name);
}

int32_t SerialMirror::FetchFile(const std::string& remoteFolder, const std::string& name,
                                const std::string& localFolder) {
  const std::string path = PathOf(localFolder, name);
  auto known = files_.find(path);
  // A true entry came as a regular file and must still be there. A false entry records a fetch
  // that succeeded but left no regular file, and it is not asked for again.
  if (known != files_.end() && (!known->second || IsRegularFileNoFollow(path))) {
    std::lock_guard<std::mutex> lock(planMutex_);
    planned_.erase(path);
    return ZLV_NO_ERROR;
  }
  files_.erase(path);
  // What is there now was not fetched over this connection.
  if (PathExistsNoFollow(path) && !IsDirectory(path)) ::unlink(path.c_str());
  {
    std::lock_guard<std::mutex> lock(planMutex_);
    fetching_ = path;
    fetchStart_ = link_.LineBytes();
  }
  // Runs without the lock, so PlannedToDo need not wait for the transfer to end.
  const int32_t rc = link_.FetchFile(remoteFolder, name, localFolder);
  {
    std::lock_guard<std::mutex> lock(planMutex_);
    if (auto it = planned_.find(path); it != planned_.end()) {
      // Settled whether or not the fetch succeeded. A group keeps the bytes its finished files
      // brought, because its estimate holds for the files together.
      if (it->second.group != 0) groups_[it->second.group].brought += link_.LineBytes() - fetchStart_;
      planned_.erase(it);
    }
    fetching_.clear();
  }
  if (rc == ZLV_NO_ERROR) files_[path] = IsRegularFileNoFollow(path);
  return rc;
}

bool SerialMirror::Holds(const std::string& localFolder, const std::string& name) const {
  const std::string path = PathOf(localFolder, name);
  auto known = files_.find(path);
  return known != files_.end() && (!known->second || IsRegularFileNoFollow(path));
}

uint64_t SerialMirror::HeldBytes(const std::string& folder) const {
  const std::string below = NoTrailingSlash(folder) + "/";
  uint64_t bytes = 0;
  // The map is sorted by path, so everything below the folder is one run. The closing '/' keeps
  // "x/DAT1" from matching "x/DAT10/f".
  for (auto it = files_.lower_bound(below); it != files_.end() && it->first.compare(0, below.size(), below) == 0;
       ++it) {
    std::error_code ec;
    const uint64_t size = it->second ? fs::file_size(it->first, ec) : 0;
    if (!ec) bytes += size;
  }
  return bytes;
}

uint64_t SerialMirror::ListedBytes(uint16_t storeId) const {
  auto it = sizes_.find(storeId);
  return it == sizes_.end() ? 0 : it->second;
}

void SerialMirror::Plan(const std::string& localFolder, const std::string& name, uint64_t bytes) {
  if (Holds(localFolder, name)) return;  // nothing will come
  const std::string path = PathOf(localFolder, name);
  std::lock_guard<std::mutex> lock(planMutex_);
  planned_.emplace(path, Planned{bytes, 0});
}

void SerialMirror::PlanTogether(const std::vector<PlannedFile>& files) {
  std::lock_guard<std::mutex> lock(planMutex_);
  const uint32_t group = ++lastGroup_;
  for (const PlannedFile& f : files) {
    if (Holds(f.folder, f.name)) continue;
    // A path that is already planned keeps its first plan and adds nothing to the group, so its
    // bytes are not counted twice.
    if (planned_.emplace(PathOf(f.folder, f.name), Planned{f.bytes, group}).second) groups_[group].bytes += f.bytes;
  }
}

void SerialMirror::ClearPlan() {
  std::lock_guard<std::mutex> lock(planMutex_);
  planned_.clear();
  groups_.clear();
}

uint32_t SerialMirror::PlannedToDo() const {
  std::lock_guard<std::mutex> lock(planMutex_);
  uint64_t toDo = 0;
  std::map<uint32_t, uint64_t> groupsGot;  // what the groups' files still to come have brought
  for (const auto& [path, plan] : planned_) {
    // The subtraction stays right across one wrap of the counter: a start of 4294967290 and a
    // reading of 10 give 16.
    const uint64_t got = path == fetching_ ? uint32_t(link_.LineBytes() - fetchStart_) : 0;  // wraps as the counter
    if (plan.group != 0)
      groupsGot[plan.group] += got;
    else
      toDo += plan.bytes > got ? plan.bytes - got : 0;
  }
  for (const auto& [id, got] : groupsGot) {
    const Group& g = groups_.at(id);
    // A group of 1000 bytes with 600 brought and 150 under way has 250 left; one that exceeds its
    // estimate counts as 0.
    toDo += g.bytes > g.brought + got ? g.bytes - g.brought - got : 0;
  }
  return static_cast<uint32_t>(std::min<uint64_t>(toDo, UINT32_MAX / 2));
}

void SerialMirror::ForgetFolder(const std::string& folder) {
  const std::string f = NoTrailingSlash(folder);
  // Forgets only files directly in the folder, not in its subfolders, and leaves the disk
  // untouched.
  for (auto it = files_.begin(); it != files_.end();) it = ParentOf(it->first) == f ? files_.erase(it) : std::next(it);
}

void SerialMirror::NoteDataStores(const std::string& dataRoot, const std::vector<ListedStore>& entries) {
  std::map<uint16_t, Identity> listed;
  sizes_.clear();
  for (const ListedStore& e : entries) {
    listed[e.entry.storeId] = IdentityOf(e);
    sizes_[e.entry.storeId] = e.bytes;
  }
  const std::string root = NoTrailingSlash(dataRoot);
  // Every store folder of the mirror whose store is not listed as it was.
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(root, ec)) {
    const std::string folder = entry.path().filename().string();
    uint32_t id = 0;
    // Only "DAT" and exactly five digits name a store folder; the loop checks the digits and
    // builds the id.
    bool store = folder.size() == 8 && folder.compare(0, 3, "DAT") == 0;
    for (size_t i = 3; store && i < folder.size(); ++i) {
      store = folder[i] >= '0' && folder[i] <= '9';
      id = id * 10 + static_cast<uint32_t>(folder[i] - '0');
    }
    if (store && id <= 0xFFFF) {
      auto was = stores_.find(static_cast<uint16_t>(id));
      auto now = listed.find(static_cast<uint16_t>(id));
      // The only case in which an entry stays. Other names, ids above 65535 and stores new to the
      // list fall through to the removal.
      if (was != stores_.end() && now != listed.end() && was->second == now->second) continue;
    }
    std::error_code rm;
    fs::remove_all(entry.path(), rm);
  }
  // What was known below a removed folder is known no more.
  for (auto it = files_.begin(); it != files_.end();) {
    const bool below = it->first.compare(0, root.size() + 1, root + "/") == 0;
    it = below && !PathExistsNoFollow(ParentOf(it->first)) ? files_.erase(it) : std::next(it);
  }
  // Replaced last, since the comparison above needs the previous list.
  stores_ = std::move(listed);
}

}  // namespace zelvo
