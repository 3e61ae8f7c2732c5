// One reading and one writing interface over files and memory buffers, so a
// layout reader or writer is written once and runs on an open file as well as
// on a byte buffer (tests, the fuzzer, blocks assembled in memory).
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "app/platform/le_io.h"

namespace ks::io {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads exactly n bytes or throws ReadError (AtEnd when nothing was left,
  // Short when fewer than n bytes were).
  virtual void bytes(void* dst, size_t n) = 0;
  // Reads up to n bytes without throwing; returns how many were read.
  virtual size_t read_some(void* dst, size_t n) = 0;
  // Bytes left before the end (UINT64_MAX when unknown).
  virtual uint64_t remaining() const = 0;
  virtual void skip(uint64_t n) = 0;

  uint8_t u8() { return get<uint8_t>(); }
  uint16_t u16() { return get<uint16_t>(); }
  int16_t i16() { return get<int16_t>(); }
  uint32_t u32() { return get<uint32_t>(); }
  int32_t i32() { return get<int32_t>(); }
  float f32() { return get<float>(); }
  double f64() { return get<double>(); }

  template <typename T>
  T get() {
    static_assert(std::is_trivially_copyable_v<T>);
    T v;
    // Fields that lie whole in the buffered window are taken inline; the
    // rest go through the source's checked read.
    if (win_ && sizeof v <= win_->size()) {
      std::memcpy(&v, win_->cur, sizeof v);
      win_->cur += sizeof v;
    } else {
      bytes(&v, sizeof v);
    }
    return v;
  }
  // A read that reports a missing value instead of throwing.
  template <typename T>
  bool try_get(T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    T tmp;
    if (read_some(&tmp, sizeof tmp) != sizeof tmp) return false;
    v = tmp;
    return true;
  }

 protected:
  ByteSource() = default;
  explicit ByteSource(ReadWindow* win) : win_(win) {}

 private:
  ReadWindow* win_ = nullptr;  // the underlying reader's buffer, if it has one
};

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes n bytes or throws WriteError.
  virtual void bytes(const void* src, size_t n) = 0;

  void u8(uint8_t v) { put(v); }
  void u16(uint16_t v) { put(v); }
  void i16(int16_t v) { put(v); }
  void u32(uint32_t v) { put(v); }
  void i32(int32_t v) { put(v); }
  void f32(float v) { put(v); }
  void f64(double v) { put(v); }
  template <typename T>
  void put(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (win_ && sizeof v <= win_->size()) {
      std::memcpy(win_->cur, &v, sizeof v);
      win_->cur += sizeof v;
    } else {
      bytes(&v, sizeof v);
    }
  }

 protected:
  ByteSink() = default;
  explicit ByteSink(WriteWindow* win) : win_(win) {}

 private:
  WriteWindow* win_ = nullptr;  // the underlying writer's free buffer, if it has one
};

class SpanSource final : public ByteSource {
 public:
  SpanSource(const void* data, size_t size) : r_(data, size) {}
  explicit SpanSource(const std::vector<uint8_t>& v) : r_(v) {}
  void bytes(void* dst, size_t n) override {
    if (n && r_.at_end()) throw ReadError(ReadFailure::AtEnd);
    r_.bytes(dst, n);
  }
  size_t read_some(void* dst, size_t n) override {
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

 private:
  SpanReader r_;
};

class FileSource final : public ByteSource {
 public:
  explicit FileSource(FileReader& f) : ByteSource(&f.window()), f_(f) {}
  void bytes(void* dst, size_t n) override { f_.bytes(dst, n); }
  size_t read_some(void* dst, size_t n) override {
    if (n == 0) return 0;
    try {
      return f_.read(dst, 1, n, true);
    } catch (const ReadError&) {
      return 0;
    }
  }
  uint64_t remaining() const override { return f_.remaining(); }
  void skip(uint64_t n) override { f_.skip(n); }

 private:
  FileReader& f_;
};

class BufferSink final : public ByteSink {
 public:
  explicit BufferSink(BufferWriter& w) : w_(w) {}
  void bytes(const void* src, size_t n) override { w_.bytes(src, n); }

 private:
  BufferWriter& w_;
};

class FileSink final : public ByteSink {
 public:
  explicit FileSink(FileWriter& f) : ByteSink(&f.window()), f_(f) {}
  void bytes(const void* src, size_t n) override { f_.bytes(src, n); }

 private:
  FileWriter& f_;
};

}  // namespace ks::io
