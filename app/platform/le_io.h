// Little-endian field readers and writers: the one family every parser and
// writer of the suite uses.
//
// Every byte layout of the suite (measurement files, result files, the
// database, the serial wire) is read and written field by field through these
// classes, never by casting a buffer. Readers are bounds-checked: running off
// the end throws ReadError, and nothing is written outside the caller's buffer.
//
//   LoadLE / StoreLE   one field at a byte offset of a block held in memory
//   SpanReader         a cursor over a byte range it does not own
//   BufferWriter       appends to a growing buffer
//   FileReader         buffered, checked reads from a file
//   FileWriter         buffered writes to a file
//   ByteSource         one reading interface over a file or a byte range
//   ByteSink           one writing interface over a file or a buffer
//
// The field accessors (u8() .. f64(), get<T>(), and their writing twins) are
// written once, in FieldReads and FieldWrites, over each class's bytes().
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ks::io {

static_assert(std::endian::native == std::endian::little,
              "the byte layouts are little-endian; a big-endian host needs swapping here");

// Why a read failed. The texts are the English defaults; the model layer
// shows translated ones.
enum class ReadFailure {
  AtEnd,    // the stream was already at its end (or in error) before the read
  Short,    // fewer bytes than asked for were left
  Corrupt,  // a value read was outside what the layout allows
};

class ReadError : public std::runtime_error {
 public:
  ReadError(ReadFailure kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  explicit ReadError(ReadFailure kind);
  ReadFailure kind() const { return kind_; }

 private:
  ReadFailure kind_;
};

class WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

const char* DefaultReadFailureText(ReadFailure kind);

// One field of a block in memory, at a byte offset. The span forms check the
// offset against the block (ReadError Short, WriteError); the pointer forms are
// for a range the caller has checked already.
template <typename T>
T LoadLE(const uint8_t* p) {
  static_assert(std::is_trivially_copyable_v<T>);
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
template <typename T>
T LoadLE(std::span<const uint8_t> block, size_t offset) {
  if (offset > block.size() || sizeof(T) > block.size() - offset) throw ReadError(ReadFailure::Short);
  return LoadLE<T>(block.data() + offset);
}
template <typename T>
void StoreLE(uint8_t* p, const T& v) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(p, &v, sizeof v);
}
template <typename T>
void StoreLE(std::span<uint8_t> block, size_t offset, const T& v) {
  if (offset > block.size() || sizeof(T) > block.size() - offset) throw WriteError("field outside the block");
  StoreLE(block.data() + offset, v);
}

// The field accessors of every reader: Derived supplies bytes(dst, n), which
// reads exactly n bytes or throws ReadError.
template <typename Derived>
class FieldReads {
 public:
  uint8_t u8() { return get<uint8_t>(); }
  int8_t i8() { return get<int8_t>(); }
  uint16_t u16() { return get<uint16_t>(); }
  int16_t i16() { return get<int16_t>(); }
  uint32_t u32() { return get<uint32_t>(); }
  int32_t i32() { return get<int32_t>(); }
  uint64_t u64() { return get<uint64_t>(); }
  int64_t i64() { return get<int64_t>(); }
  float f32() { return get<float>(); }
  double f64() { return get<double>(); }
  uint16_t u16be() {
    uint16_t v = u16();
    return static_cast<uint16_t>((v >> 8) | (v << 8));
  }
  uint32_t u32be() { return __builtin_bswap32(u32()); }

  template <typename T>
  T get() {
    static_assert(std::is_trivially_copyable_v<T>);
    T v;
    static_cast<Derived*>(this)->bytes(&v, sizeof v);
    return v;
  }

 protected:
  FieldReads() = default;
};

// The field accessors of every writer: Derived supplies bytes(src, n), which
// writes n bytes or throws WriteError.
template <typename Derived>
class FieldWrites {
 public:
  void u8(uint8_t v) { put(v); }
  void i8(int8_t v) { put(v); }
  void u16(uint16_t v) { put(v); }
  void i16(int16_t v) { put(v); }
  void u32(uint32_t v) { put(v); }
  void i32(int32_t v) { put(v); }
  void u64(uint64_t v) { put(v); }
  void i64(int64_t v) { put(v); }
  void f32(float v) { put(v); }
  void f64(double v) { put(v); }
  void u16be(uint16_t v) { put(static_cast<uint16_t>((v >> 8) | (v << 8))); }
  void u32be(uint32_t v) { put(__builtin_bswap32(v)); }

  template <typename T>
  void put(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    static_cast<Derived*>(this)->bytes(&v, sizeof v);
  }

 protected:
  FieldWrites() = default;
};

// Reads fixed-width little-endian values from a byte range it does not own.
class SpanReader : public FieldReads<SpanReader> {
 public:
  SpanReader(const void* data, size_t size) : p_(static_cast<const uint8_t*>(data)), size_(size) {}
  explicit SpanReader(const std::vector<uint8_t>& v) : SpanReader(v.data(), v.size()) {}

  size_t pos() const { return pos_; }
  size_t size() const { return size_; }
  size_t remaining() const { return size_ - pos_; }
  bool atEnd() const { return pos_ >= size_; }

  void bytes(void* dst, size_t n) {
    need(n);
    if (n) std::memcpy(dst, p_ + pos_, n);
    pos_ += n;
  }
  void skip(size_t n) {
    need(n);
    pos_ += n;
  }
  void seek(size_t pos) {
    if (pos > size_) throw ReadError(ReadFailure::Short);
    pos_ = pos;
  }
  // A view of the next n bytes, advanced over.
  const uint8_t* take(size_t n) {
    need(n);
    const uint8_t* r = p_ + pos_;
    pos_ += n;
    return r;
  }

 private:
  void need(size_t n) const {
    if (n > size_ - pos_) throw ReadError(ReadFailure::Short);
  }
  const uint8_t* p_;
  size_t size_;
  size_t pos_ = 0;
};

// Appends fixed-width little-endian values to a growing buffer.
class BufferWriter : public FieldWrites<BufferWriter> {
 public:
  std::vector<uint8_t>& data() { return buf_; }
  const std::vector<uint8_t>& data() const { return buf_; }
  size_t size() const { return buf_.size(); }

  void bytes(const void* src, size_t n) {
    if (n == 0) return;
    size_t at = buf_.size();
    buf_.resize(at + n);
    std::memcpy(buf_.data() + at, src, n);
  }
  void zeros(size_t n) { buf_.resize(buf_.size() + n, 0); }
  // Overwrites bytes already written (a count patched in at the end).
  void patch(size_t at, const void* src, size_t n);
  void patchU32(size_t at, uint32_t v) { patch(at, &v, sizeof v); }

 private:
  std::vector<uint8_t> buf_;
};

// The unread part of a reader's buffer, or the free part of a writer's: the
// byte streams below (ByteSource, ByteSink) take small fixed-size fields straight from
// (or put them straight into) it, and call the reader or writer only when it
// is too short. Empty (cur == end) whenever the checked path must decide:
// before the first read, at the end indicator, on a closed file.
struct ReadWindow {
  const uint8_t* cur = nullptr;
  const uint8_t* end = nullptr;
  size_t size() const { return static_cast<size_t>(end - cur); }
};
struct WriteWindow {
  uint8_t* cur = nullptr;
  uint8_t* end = nullptr;
  size_t size() const { return static_cast<size_t>(end - cur); }
};

// Buffered reader over a file, with the checked-read rules of the suite's
// readers: a read that finds the stream already at its end fails with AtEnd;
// a read that comes back short fails with Short unless the caller allows it
// (and then sets the end indicator, so the next read fails with AtEnd).
class FileReader : public FieldReads<FileReader> {
 public:
  FileReader() = default;
  ~FileReader();
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Opens path for reading; false (errno kept) when it cannot be opened.
  bool open(const std::string& path);
  // Takes over an open stream; closes it when done.
  void adopt(std::FILE* f);
  void close();
  bool isOpen() const { return f_ != nullptr; }

  uint64_t size() const { return size_; }
  uint64_t pos() const { return filePos_ - win_.size(); }
  uint64_t remaining() const { return size_ > pos() ? size_ - pos() : 0; }
  bool eof() const { return eof_; }
  void seek(uint64_t pos);

  // Reads count elements of elemSize bytes; returns the number of whole
  // elements read. Throws ReadError as described above.
  size_t read(void* dst, size_t elemSize, size_t count, bool allowShort = false);
  void bytes(void* dst, size_t n) {
    // A non-empty window means an open file and no end indicator.
    if (n && n <= win_.size()) {
      std::memcpy(dst, win_.cur, n);
      win_.cur += n;
      return;
    }
    read(dst, 1, n, false);
  }
  void skip(uint64_t n);
  // The buffered bytes not read yet (see ReadWindow).
  ReadWindow& window() { return win_; }

 private:
  size_t fillFromFile(uint8_t* dst, size_t n);
  std::FILE* f_ = nullptr;
  uint64_t size_ = 0;
  uint64_t filePos_ = 0;  // the stream's own position: after the buffered bytes
  bool eof_ = false;
  std::vector<uint8_t> buf_;
  ReadWindow win_;
};

// Buffered writer over a file. Every failed write throws WriteError; close()
// flushes and reports a failure of the last bytes too.
class FileWriter : public FieldWrites<FileWriter> {
 public:
  FileWriter() = default;
  ~FileWriter();
  FileWriter(const FileWriter&) = delete;
  FileWriter& operator=(const FileWriter&) = delete;

  bool open(const std::string& path, bool exclusive = false);
  void adopt(std::FILE* f);
  // Flushes and closes; throws WriteError when the data did not reach the
  // file. With sync, also waits until the data is on the storage (before a
  // rename replaces an existing file with this one).
  void close(bool sync = true);
  // Closes without flushing checks (for abandoning a failed write).
  void abandon();
  bool isOpen() const { return f_ != nullptr; }
  uint64_t pos() const { return flushed_ + buffered(); }

  void bytes(const void* src, size_t n) {
    // A non-empty window means an open file.
    if (n && n <= win_.size()) {
      std::memcpy(win_.cur, src, n);
      win_.cur += n;
      return;
    }
    writeSlow(src, n);
  }
  void zeros(size_t n);
  // Overwrites n bytes already written at offset at (a count patched in
  // once it is known); throws WriteError outside the written bytes.
  void patch(uint64_t at, const void* src, size_t n);
  void patchU32(uint64_t at, uint32_t v) { patch(at, &v, sizeof v); }
  // The free part of the buffer (see WriteWindow).
  WriteWindow& window() { return win_; }

 private:
  size_t buffered() const { return win_.cur ? static_cast<size_t>(win_.cur - buf_.data()) : 0; }
  void writeSlow(const void* src, size_t n);
  void flush_buffer();
  std::FILE* f_ = nullptr;
  uint64_t flushed_ = 0;  // bytes handed to the stream
  std::vector<uint8_t> buf_;
  WriteWindow win_;
};

// ------------------------------------------------------------ byte streams
// One reading and one writing interface over files and memory buffers, so a
// layout reader or writer is written once and runs on an open file as well as
// on a byte buffer (tests, the fuzzer, blocks assembled in memory).

class ByteSource : public FieldReads<ByteSource> {
 public:
  virtual ~ByteSource() = default;
  // Reads exactly n bytes or throws ReadError (AtEnd when nothing was left,
  // Short when fewer than n bytes were). Bytes that lie whole in the buffered
  // window are taken inline; the rest go through the source's checked read.
  void bytes(void* dst, size_t n) {
    if (win_ && n <= win_->size()) {
      std::memcpy(dst, win_->cur, n);
      win_->cur += n;
      return;
    }
    readExact(dst, n);
  }
  // Reads up to n bytes without throwing; returns how many were read.
  virtual size_t readSome(void* dst, size_t n) = 0;
  // Bytes left before the end (UINT64_MAX when unknown).
  virtual uint64_t remaining() const = 0;
  virtual void skip(uint64_t n) = 0;

  // A read that reports a missing value instead of throwing.
  template <typename T>
  bool tryGet(T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    T tmp;
    if (readSome(&tmp, sizeof tmp) != sizeof tmp) return false;
    v = tmp;
    return true;
  }
  // The next n bytes when they lie whole in the buffered window, else null:
  // a reader may parse a block of at most n bytes in place, then consume()
  // what it used (never more than n).
  const uint8_t* buffered(size_t n) const { return win_ && n <= win_->size() ? win_->cur : nullptr; }
  void consume(size_t k) {
    if (!win_ || k > win_->size()) throw ReadError(ReadFailure::Short);
    win_->cur += k;
  }

 protected:
  ByteSource() = default;
  explicit ByteSource(ReadWindow* win) : win_(win) {}
  // The source's checked read of exactly n bytes (see bytes()).
  virtual void readExact(void* dst, size_t n) = 0;

 private:
  ReadWindow* win_ = nullptr;  // the underlying reader's buffer, if it has one
};

class ByteSink : public FieldWrites<ByteSink> {
 public:
  virtual ~ByteSink() = default;
  // Writes n bytes or throws WriteError; bytes that fit whole in the free
  // window go there inline.
  void bytes(const void* src, size_t n) {
    if (win_ && n <= win_->size()) {
      std::memcpy(win_->cur, src, n);
      win_->cur += n;
      return;
    }
    writeExact(src, n);
  }

 protected:
  ByteSink() = default;
  explicit ByteSink(WriteWindow* win) : win_(win) {}
  virtual void writeExact(const void* src, size_t n) = 0;

 private:
  WriteWindow* win_ = nullptr;  // the underlying writer's free buffer, if it has one
};

class SpanSource final : public ByteSource {
 public:
  SpanSource(const void* data, size_t size) : r_(data, size) {}
  explicit SpanSource(const std::vector<uint8_t>& v) : r_(v) {}
  size_t readSome(void* dst, size_t n) override {
    size_t k = n < r_.remaining() ? n : r_.remaining();
    r_.bytes(dst, k);
    return k;
  }
  uint64_t remaining() const override { return r_.remaining(); }
  void skip(uint64_t n) override {
    if (n > r_.remaining()) {
      r_.seek(r_.size());
      throw ReadError(ReadFailure::Short);
    }
    r_.skip(static_cast<size_t>(n));
  }
  size_t pos() const { return r_.pos(); }

 protected:
  void readExact(void* dst, size_t n) override {
    if (n && r_.atEnd()) throw ReadError(ReadFailure::AtEnd);
    r_.bytes(dst, n);
  }

 private:
  SpanReader r_;
};

class FileSource final : public ByteSource {
 public:
  explicit FileSource(FileReader& f) : ByteSource(&f.window()), f_(f) {}
  size_t readSome(void* dst, size_t n) override {
    if (n == 0) return 0;
    try {
      return f_.read(dst, 1, n, true);
    } catch (const ReadError&) {
      return 0;
    }
  }
  uint64_t remaining() const override { return f_.remaining(); }
  void skip(uint64_t n) override { f_.skip(n); }

 protected:
  void readExact(void* dst, size_t n) override { f_.bytes(dst, n); }

 private:
  FileReader& f_;
};

class BufferSink final : public ByteSink {
 public:
  explicit BufferSink(BufferWriter& w) : w_(w) {}

 protected:
  void writeExact(const void* src, size_t n) override { w_.bytes(src, n); }

 private:
  BufferWriter& w_;
};

class FileSink final : public ByteSink {
 public:
  explicit FileSink(FileWriter& f) : ByteSink(&f.window()), f_(f) {}

 protected:
  void writeExact(const void* src, size_t n) override { f_.bytes(src, n); }

 private:
  FileWriter& f_;
};

// Reads a whole file into memory; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out);

}  // namespace ks::io
