// Builds setup result files for tests from a decoded setup image, following
// the file's block table (offsets into the decoded setup, sizes, times turned
// into int64 milliseconds). Written apart from the library's writer and dump.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace testlink {

constexpr size_t kDecodedSetupSize = 5996;

class DecodedSetup {
 public:
  DecodedSetup() : b_(kDecodedSetupSize, 0) {}
  template <typename T>
  DecodedSetup& Set(size_t off, T v) {
    std::memcpy(b_.data() + off, &v, sizeof v);
    return *this;
  }
  DecodedSetup& Text(size_t off, const std::string& s) {
    std::memcpy(b_.data() + off, s.data(), s.size());
    return *this;
  }
  template <typename T>
  T Get(size_t off) const {
    T v;
    std::memcpy(&v, b_.data() + off, sizeof v);
    return v;
  }
  const uint8_t* at(size_t off) const { return b_.data() + off; }

 private:
  std::vector<uint8_t> b_;
};

inline std::string SetupFile(const DecodedSetup& d) {
  std::string f;
  auto tag = [&] {
    f.push_back('\x40');
    f.push_back('\x22');
  };
  auto copy = [&](size_t off, size_t n) { f.append(reinterpret_cast<const char*>(d.at(off)), n); };
  auto time = [&](size_t off) {
    int64_t ms = int64_t{d.Get<uint32_t>(off)} * 1000 + d.Get<uint32_t>(off + 4);
    f.append(reinterpret_cast<const char*>(&ms), 8);
  };
  const size_t plain[][2] = {{57, 1},  {0, 2},    {16, 40},  {76, 4},   {84, 4},   {88, 4},   {92, 16}, {108, 4},
                             {112, 4}, {116, 4},  {120, 4},  {124, 4},  {128, 4},  {128, 4},  {144, 4}, {148, 4},
                             {184, 4}, {200, 16}, {220, 44}, {264, 76}, {340, 12}, {352, 24}, {376, 8}, {384, 4}};
  for (const auto& p : plain) {
    tag();
    copy(p[0], p[1]);
  }
  tag();  // transient
  copy(388, 12);
  time(400);
  copy(408, 12);
  tag();  // mains signalling
  copy(420, 36);
  time(456);
  tag();  // logger: the three bytes after overViewOnOff are not written
  copy(464, 12);
  time(476);
  copy(484, 21);
  copy(508, 1200);
  time(1708);
  const size_t tail[][2] = {{1716, 1508}, {3224, 2408}, {5680, 4}, {5684, 150}, {5984, 4}, {5960, 4}};
  for (const auto& p : tail) {
    tag();
    copy(p[0], p[1]);
  }
  f.push_back('\x60');
  f.push_back('\x22');
  return f;
}

}  // namespace testlink
