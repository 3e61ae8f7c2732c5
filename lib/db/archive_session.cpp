/*
 * Moves one database archive between memory and disk as a plain stream, in which nothing marks
 * where an item or a screen begins. Writing passes through Guarded into a temporary file, which
 * Finish then puts in the target's place. Reading has to follow the order of writing: Header
 * supplies the item count at which Next stops, and Screen reads from wherever the stream stands.
 * Both sessions carry seen_ through the whole archive, because a class has its preamble only
 * before its first object.
 */
#include "lib/db/archive_session.h"

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "lib/db/db_instance.h"
#include "lib/db/record_families.h"

namespace ks::db {

ArchiveWriteSession::ArchiveWriteSession(const std::string& path, const Configuration& header) {
  // Named, when the file system has no unnamed files, "<archive>.part<pid>-<n>".
  if (!temp_.Create(path, "", ".part"))
    throw std::system_error(errno, std::generic_category(), "cannot create a temporary beside " + path);
  std::FILE* stream = temp_.DuplicateStream();
  if (!stream) {
    // Saved before Abandon, whose own system calls could overwrite errno.
    const int err = errno;
    temp_.Abandon();
    throw std::system_error(err, std::generic_category(), "cannot create a temporary beside " + path);
  }
  out_.adopt(stream);
  try {
    WriteArchiveHeader(out_);
    WriteHeaderRecord(out_, seen_, header);
  } catch (...) {
    // No destructor runs for an object whose constructor throws, so the temporary file has to be
    // given up here.
    out_.abandon();
    temp_.Abandon();
    throw;
  }
}

ArchiveWriteSession::~ArchiveWriteSession() {
  if (finished_) return;
  out_.abandon();
  temp_.Abandon();
}

template <typename Fn>
void ArchiveWriteSession::Guarded(Fn fn) {
  if (failed_ || finished_) throw io::WriteError("archive write already failed or ended");
  try {
    fn();
  } catch (...) {
    // The exception may have left half an item in the stream, so the session stays failed and
    // Finish refuses to commit it.
    failed_ = true;
    throw;
  }
}

void ArchiveWriteSession::Item(const void* record) {
  // Checked outside Guarded: nothing has been written yet, so a null record does not fail the
  // session.
  if (!record) throw std::invalid_argument("no record");
  Guarded([&] {
    const auto* image = static_cast<const uint8_t*>(record);
    const RecordHeaderImage head{io::LoadLE<double>(image + offsetof(RecordHeaderImage, timeStamp)),
                                 io::LoadLE<uint8_t>(image + offsetof(RecordHeaderImage, type)),
                                 io::LoadLE<uint8_t>(image + offsetof(RecordHeaderImage, mask)),
                                 {}};
    out_.f64(head.timeStamp);
    out_.u8(head.type);
    out_.u8(head.mask);
    const CodeRule rule = RuleOfCode(head.type);
    // An item whose code is not stored ends here, after its time, type and mask.
    if (rule.stored) WriteRecord(out_, seen_, rule.family, image);
  });
}

void ArchiveWriteSession::Screen(const void* screen) {
  if (!screen) throw std::invalid_argument("no screen");
  Guarded([&] {
    const auto* image = static_cast<const uint8_t*>(screen);
    layout::ScreenImage s{};
    s.header.type = io::LoadLE<uint8_t>(image + offsetof(RecordHeaderImage, type));
    s.length = io::LoadLE<uint32_t>(image + offsetof(layout::ScreenImage, length));
    s.bytes = io::LoadLE<uint8_t*>(image + offsetof(layout::ScreenImage, bytes));
    WriteScreen(out_, s);
  });
}

bool ArchiveWriteSession::Finish() {
  if (failed_ || finished_) return false;
  try {
    // Closed before the commit, so that a late write error shows while the older archive is still
    // in place.
    out_.close(true);
  } catch (const io::WriteError&) {
    failed_ = true;
    temp_.Abandon();
    return false;
  }
  if (!temp_.Commit()) {
    failed_ = true;
    return false;
  }
  finished_ = true;
  return true;
}

ArchiveReadSession::ArchiveReadSession(const std::string& path) {
  if (!in_.open(path)) throw std::system_error(errno, std::generic_category(), "cannot open " + path);
  ReadArchiveHeader(in_);
}

Configuration ArchiveReadSession::Header() {
  texts_.clear();
  Configuration header{};
  deviceType_ = 0;
  // With the count at 0, Next gives null until a header record has been read in full.
  expectedItems_ = 0;
  if (failed_) return header;
  try {
    ReadHeaderRecord(in_, seen_, header, texts_);
  } catch (const std::exception&) {
    failed_ = true;
    texts_.clear();
    return Configuration{};
  }
  deviceType_ = header.deviceType;
  expectedItems_ = header.itemCount;
  itemsRead_ = 0;
  return header;
}

const void* ArchiveReadSession::Next(DbInstance& db) {
  if (failed_ || itemsRead_ >= expectedItems_) return nullptr;
  RecordHeaderImage head{};
  CodeRule rule;
  try {
    head.timeStamp = in_.f64();
    head.type = in_.u8();
    head.mask = in_.u8();
    rule = RuleOfCode(head.type);
    if (rule.stored) {
      record_.resize(FamilyRecordSize(rule.family));
      ReadRecord(in_, seen_, rule.family, record_.data());
    }
  } catch (const std::exception&) {
    failed_ = true;
    return nullptr;
  }
  // Counted before the returns below, so an unstored item or a failed insert uses up its place and
  // the next call goes on behind it. With three items, the second unstored, and no failures, four
  // calls give record, null, record, null.
  ++itemsRead_;
  if (!rule.stored) return nullptr;
  uint8_t* image = record_.data();
  // ReadRecord sets up the whole image afresh, so the header fields can only go in after it.
  io::StoreLE(image + offsetof(RecordHeaderImage, timeStamp), head.timeStamp);
  io::StoreLE(image + offsetof(RecordHeaderImage, type), head.type);
  io::StoreLE(image + offsetof(RecordHeaderImage, mask), head.mask);
  if (deviceType_ == '5') {
    try {
      db.Insert(image);
    } catch (const std::exception&) {
      return nullptr;
    }
  }
  return image;
}

std::unique_ptr<ScreenRecord> ArchiveReadSession::Screen() {
  if (failed_) return nullptr;
  auto screen = std::make_unique<ScreenRecord>();
  try {
    ReadScreen(in_, screen->image, screen->bytes);
  } catch (const std::exception&) {
    failed_ = true;
    return nullptr;
  }
  return screen;
}

}  // namespace ks::db
