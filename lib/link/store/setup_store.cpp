#include "lib/link/store/setup_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "app/platform/le_io.h"

namespace zelvo {

using ks::io::LoadLE;
using ks::io::StoreLE;

namespace {

// One step of the copy plan: `length` bytes of the setup body to `to` in the
// decoded setup (to == kToDevice: into the device block).
constexpr size_t kToDevice = ~size_t{0};
struct SetupCopy {
  size_t to, length;
};

// The copy plan of a revision, in body order; false for an unknown revision.
bool SetupCopyPlan(uint32_t revision, std::vector<SetupCopy>* plan) {
  using D = DecodedSetup;
  plan->clear();
  if (SetupBodySize(revision) == 0) return false;
  plan->push_back({D::kHeader, 44});
  if (SetupHasDeviceBlock(revision)) plan->push_back({kToDevice, kIdentificationBlockSize});
  plan->push_back({D::kSetupHeaderBlock, 12});
  plan->push_back({D::kAfterHeader, 4});
  if (revision == 16) {
    plan->push_back({D::kSectionA, 5764});
  } else {
    const size_t b = (revision <= 2) ? 1328 : (revision <= 12) ? 1336 : 1340;
    plan->push_back({D::kSectionA, 1636});
    plan->push_back({D::kSectionB, b});
    plan->push_back({D::kSectionC, 2612});
  }
  plan->push_back({D::kCarried1, 4});
  plan->push_back({D::kUserInterface, revision <= 2 ? size_t{144} : size_t{148}});
  plan->push_back({D::kCarried2, 4});
  plan->push_back({D::kCarried3, 4});
  size_t total = 0;
  for (const SetupCopy& c : *plan) total += c.length;
  return total == SetupBodySize(revision);
}

// A text field without its padding (stops at the first NUL or the field end).
std::string FieldText(const uint8_t* p, size_t n) {
  size_t len = 0;
  while (len < n && p[len] != 0) ++len;
  return std::string(reinterpret_cast<const char*>(p), len);
}

void PutText(uint8_t* dst, size_t n, const std::string& s) {
  std::memset(dst, 0, n);
  std::memcpy(dst, s.data(), s.size() < n ? s.size() : n);
}

// Creation-date table: per year from 2033 down to 2009, January..December.
constexpr uint16_t kCreationTable[25][12] = {
    {9609, 9640, 9668, 9699, 9729, 9760, 9790, 9821, 9852, 9882, 9913, 9943},
    {9242, 9273, 9302, 9333, 9363, 9394, 9424, 9455, 9486, 9516, 9547, 9577},
    {8876, 8907, 8935, 8966, 8996, 9027, 9057, 9088, 9119, 9149, 9180, 9210},
    {8510, 8541, 8569, 8600, 8630, 8661, 8691, 8722, 8753, 8783, 8814, 8844},
    {8144, 8175, 8203, 8234, 8264, 8295, 8325, 8356, 8387, 8417, 8448, 8478},
    {7777, 7808, 7837, 7868, 7898, 7929, 7959, 7990, 8021, 8051, 8082, 8112},
    {7411, 7442, 7470, 7501, 7531, 7562, 7592, 7623, 7654, 7684, 7715, 7745},
    {7045, 7076, 7104, 7135, 7165, 7196, 7226, 7257, 7288, 7318, 7349, 7379},
    {6679, 6710, 6738, 6769, 6799, 6830, 6860, 6891, 6922, 6952, 6983, 7013},
    {6312, 6343, 6372, 6403, 6433, 6464, 6494, 6525, 6556, 6586, 6617, 6647},
    {5946, 5977, 6005, 6036, 6066, 6097, 6127, 6158, 6189, 6219, 6250, 6280},
    {5580, 5611, 5639, 5670, 5700, 5731, 5761, 5792, 5823, 5853, 5884, 5914},
    {5214, 5245, 5273, 5304, 5334, 5365, 5395, 5426, 5457, 5487, 5518, 5548},
    {4847, 4878, 4907, 4938, 4968, 4999, 5029, 5060, 5091, 5121, 5152, 5182},
    {4481, 4512, 4540, 4571, 4601, 4632, 4662, 4693, 4724, 4754, 4785, 4815},
    {4115, 4146, 4174, 4205, 4235, 4266, 4296, 4327, 4358, 4388, 4419, 4449},
    {3749, 3780, 3808, 3839, 3869, 3900, 3930, 3961, 3992, 4022, 4053, 4083},
    {3382, 3413, 3442, 3473, 3503, 3534, 3564, 3595, 3626, 3656, 3687, 3717},
    {3016, 3047, 3075, 3106, 3136, 3167, 3197, 3228, 3259, 3289, 3320, 3350},
    {2650, 2681, 2709, 2740, 2770, 2801, 2831, 2862, 2893, 2923, 2954, 2984},
    {2284, 2315, 2343, 2374, 2404, 2435, 2465, 2496, 2527, 2557, 2588, 2618},
    {1917, 1948, 1977, 2008, 2038, 2069, 2099, 2130, 2161, 2191, 2222, 2252},
    {1551, 1582, 1610, 1641, 1671, 1702, 1732, 1763, 1794, 1824, 1855, 1885},
    {1185, 1216, 1244, 1275, 1305, 1336, 1366, 1397, 1428, 1458, 1489, 1519},
    {0, 0, 0, 0, 0, 0, 1000, 1031, 1062, 1092, 1123, 1153},
};

// Removes a result file that was opened for a query that failed.
ResultCode CloseResult(std::FILE* f, const std::string& path, ResultCode rc) {
  if (f && std::fclose(f) != 0 && rc == ZLV_NO_ERROR) rc = ZLV_FILE_ACCESS_ERROR;
  if (rc != ZLV_NO_ERROR) ::unlink(path.c_str());
  return rc;
}

std::FILE* CreateResult(const std::string& path) { return std::fopen(path.c_str(), "wb"); }

}  // namespace

uint32_t DecodedSetup::U32(size_t off) const { return off + 4 <= kSize ? LoadLE<uint32_t>(bytes + off) : 0; }
uint16_t DecodedSetup::U16(size_t off) const { return off + 2 <= kSize ? LoadLE<uint16_t>(bytes + off) : 0; }
void DecodedSetup::SetU32(size_t off, uint32_t v) {
  if (off + 4 <= kSize) StoreLE(bytes + off, v);
}

namespace {

// The frequency limits and what follows them (the record's end) are never
// all 0 or all 0xFF in a limits set (0xFF throughout is no number): zeros
// there, after limits that are not, are a zero-filled tail, and 0xFF an
// erased one (erased flash reads 0xFF).
bool EndsInBlankLimits(const LimitsBlock& b) {
  constexpr size_t kFrequency = 476;
  const uint8_t* end = b.bytes + LimitsBlock::kSize;
  for (const uint8_t blank : {uint8_t{0}, uint8_t{0xFF}}) {
    auto isBlank = [blank](uint8_t v) { return v == blank; };
    if (std::all_of(b.bytes + kFrequency, end, isBlank) && !std::all_of(b.bytes, b.bytes + kFrequency, isBlank))
      return true;
  }
  return false;
}

}  // namespace

ResultCode DecodeSetup(const uint8_t* file, size_t n, uint32_t storeId, DecodedSetup* block, DeviceBlock* device) {
  if (!block) return ZLV_INCOMPATIBLE_SETUP;
  *block = DecodedSetup{};
  if (device) *device = DeviceBlock{};
  if (!file || n < 4) return ZLV_SD_CARD_ERROR;
  const uint32_t revision = LoadLE<uint32_t>(file);
  block->SetU32(DecodedSetup::kStoreId, storeId);
  block->SetU32(DecodedSetup::kRevision, revision);
  block->bytes[DecodedSetup::kValid] = 0;
  std::vector<SetupCopy> plan;
  if (!SetupCopyPlan(revision, &plan)) return ZLV_INCOMPATIBLE_SETUP;
  if (n == 4) return ZLV_COMMUNICATION_ERROR;
  // A body cut short (a copy that broke off, a card pulled while writing)
  // has no setup in its missing part: decoding it as zeros would pass an
  // empty setup for the store's own.
  if (n - 4 < SetupBodySize(revision)) return ZLV_SD_CARD_ERROR;

  std::vector<uint8_t> staging(file + 4, file + 4 + SetupBodySize(revision));

  size_t at = 0;
  for (const SetupCopy& c : plan) {
    if (c.to == kToDevice) {
      if (device) std::memcpy(device->bytes, staging.data() + at, c.length);
    } else {
      std::memcpy(block->bytes + c.to, staging.data() + at, c.length);
    }
    at += c.length;
  }
  // Revisions 1 and 2 carry no currency symbol: their 144 bytes of
  // user-interface settings end just before it.
  if (revision <= 2) std::memcpy(block->bytes + DecodedSetup::kCurrency, "$", 2);
  block->bytes[DecodedSetup::kValid] = 1;
  return ZLV_NO_ERROR;
}

namespace {

// Whether a decoded setup outside monitor mode reads `blank` from its channel
// masks to its end.
bool SetupEndsInBlankChannels(const DecodedSetup& s, uint8_t blank) {
  using D = DecodedSetup;
  constexpr uint32_t kMonitorMode = 1;  // its rows are the monitor record's, not the masks'
  if (s.U32(D::kApplicationMode) == kMonitorMode) return false;
  auto isBlank = [blank](uint8_t v) { return v == blank; };
  // Revisions 1 and 2 carry no currency symbol: the "$" there is the decoder's.
  if (s.U32(D::kRevision) <= 2)
    return std::all_of(s.bytes + D::kColsUsed, s.bytes + D::kCurrency, isBlank) &&
           std::all_of(s.bytes + D::kCarried2, s.bytes + D::kSize, isBlank);
  return std::all_of(s.bytes + D::kColsUsed, s.bytes + D::kSize, isBlank);
}

}  // namespace

bool SetupEndsInZeroedChannels(const DecodedSetup& s) { return SetupEndsInBlankChannels(s, 0); }
bool SetupEndsInErasedChannels(const DecodedSetup& s) { return SetupEndsInBlankChannels(s, 0xFF); }

// ---------------------------------------------------------------------------
void WidenLimits(const uint8_t* oldRecord, LimitsBlock* block) {
  if (!oldRecord || !block) return;
  *block = LimitsBlock{};
  for (const LimitsMove& m : kLimitsWidening) std::memcpy(block->bytes + m.to, oldRecord + m.from, m.length);
}

ResultCode DecodeLimits(const uint8_t* file, size_t n, LimitsBlock* block) {
  if (!block) return ZLV_SD_CARD_ERROR;
  *block = LimitsBlock{};
  if (!file || n < kLimitsHeaderSize) return ZLV_SD_CARD_ERROR;
  const uint32_t revision = LoadLE<uint32_t>(file);
  size_t at = kLimitsHeaderSize;
  size_t record = 0;
  switch (revision) {
    case 1:
    case 2:
    case 11:
    case 12: record = kLimitsRecordSizeOld; break;
    case 13:
    case 14:
      at += kIdentificationBlockSize;
      record = kLimitsRecordSizeOld;
      break;
    case 15:
    case 16:
      at += kIdentificationBlockSize;
      record = LimitsBlock::kSize;
      break;
    default: return UnknownRevisionResult(revision);
  }
  if (n < at || n - at < record) return ZLV_SD_CARD_ERROR;
  if (record == LimitsBlock::kSize)
    std::memcpy(block->bytes, file + at, record);
  else
    WidenLimits(file + at, block);
  if (EndsInBlankLimits(*block)) {
    *block = LimitsBlock{};
    return ZLV_LIMITS_DAMAGED;
  }
  return ZLV_NO_ERROR;
}

// ---------------------------------------------------------------------------
uint32_t ModelVariantOf(const std::string& type) {
  if (type == "Quade-II") return 1;
  if (type == "Brenn-II") return 2;
  if (type == "Calyx-II") return 3;
  return 0;
}

std::string CreationDateOfSerial(const std::string& serial) {
  // Leading decimal digits; a number beyond the table's years saturates (the
  // newest month of the table is taken for it).
  uint64_t value = 0;
  for (char ch : serial) {
    if (ch < '0' || ch > '9') break;
    value = value * 10 + static_cast<uint64_t>(ch - '0');
    if (value > 0xFFFFFFFFull) value = 0xFFFFFFFFull;
  }
  const uint64_t n = value / 10000;
  int month = 0, year = 0;
  if (n != 0) {
    bool found = false;
    for (int y = 0; y < 25 && !found; ++y)
      for (int m = 11; m >= 0; --m)
        if (kCreationTable[y][m] <= n) {
          month = m + 1;
          year = 2033 - y;
          found = true;
          break;
        }
  }
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%04d", 1, month, year);
  return text;
}

DeviceInformation BuildDeviceInformation(const uint8_t* setupFile, size_t n, uint32_t* variant) {
  using I = DeviceInformation;
  using B = DeviceBlock;
  std::string type = "Zelvo Tavik", serial = "--------", sw, date, sub, owner, site, address;
  if (setupFile && n >= 4) {
    const uint32_t revision = LoadLE<uint32_t>(setupFile);
    const size_t at = 4 + 44;
    if (SetupHasDeviceBlock(revision) && n >= at + kIdentificationBlockSize) {
      const uint8_t* d = setupFile + at;
      serial = FieldText(d + B::kSerial, 32);
      type = FieldText(d + B::kType, 32);
      sw = FieldText(d + B::kSwVersion, 32);
      date = FieldText(d + B::kSwDate, 32);
      sub = FieldText(d + B::kSwSubVersion, 32);
      owner = FieldText(d + B::kOwner, 80);
      site = FieldText(d + B::kSite, 80);
      address = FieldText(d + B::kAddress, 80);
    }
  }
  if (variant) *variant = ModelVariantOf(type);
  I info;
  const uint16_t tag = TagWord(TAG_DEVICE_INFO_DATA);
  StoreLE(info.bytes + I::kTagWord, tag);
  PutText(info.bytes + I::kType, 32, type);
  PutText(info.bytes + I::kSwVersion, 32, sw);
  PutText(info.bytes + I::kSwDate, 32, date);
  PutText(info.bytes + I::kSwSubVersion, 32, sub);
  PutText(info.bytes + I::kSerial, 32, serial);
  PutText(info.bytes + I::kOwner, 80, owner);
  PutText(info.bytes + I::kSite, 80, site);
  PutText(info.bytes + I::kAddress, 80, address);
  PutText(info.bytes + I::kCreationDate, 80, CreationDateOfSerial(serial));
  return info;
}

ResultCode CheckDeviceInformationSource(const uint8_t* setupFile, size_t n) {
  if (!setupFile || n < 4) return ZLV_SD_CARD_ERROR;
  const uint32_t revision = LoadLE<uint32_t>(setupFile);
  // A setup of no known revision (zero-filled, or a newer instrument's) says
  // nothing of the device: the default texts would pass for the instrument's.
  if (!IsKnownDataRevision(revision)) return UnknownRevisionResult(revision);
  if (SetupHasDeviceBlock(revision) && n < 4 + 44 + kIdentificationBlockSize) return ZLV_SD_CARD_ERROR;
  return ZLV_NO_ERROR;
}

ResultCode WriteDeviceInformation(std::FILE* f, const DeviceInformation& info) {
  if (!f) return ZLV_NO_WRITE_ACCESS;
  std::rewind(f);
  if (std::fwrite(info.bytes, 1, sizeof info.bytes, f) != sizeof info.bytes) return ZLV_FILE_ACCESS_ERROR;
  return std::fflush(f) == 0 ? ZLV_NO_ERROR : ZLV_FILE_ACCESS_ERROR;
}

// ---------------------------------------------------------------------------
uint64_t SetupTimeMs(const DecodedSetup& s, size_t secondsOffset) {
  return static_cast<uint64_t>(s.U32(secondsOffset)) * 1000u + (s.U32(secondsOffset + 4) & 0xFFFFu);
}

std::vector<uint8_t> BuildSetupFile(const DecodedSetup& s) {
  using D = DecodedSetup;
  std::vector<uint8_t> out;
  out.reserve(kSetupFileSize);
  auto bytes = [&](size_t off, size_t n) { out.insert(out.end(), s.bytes + off, s.bytes + off + n); };
  auto u16 = [&](uint16_t v) {
    out.insert(out.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 2);
  };
  auto u64 = [&](uint64_t v) {
    out.insert(out.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 8);
  };
  auto group = [&]() { u16(TagWord(TAG_SETUP_DATA)); };

  group(), bytes(D::kSetupHeaderVersion, 1);
  group(), u16(static_cast<uint16_t>(s.U32(D::kStoreId) & 0xFFFFu));
  group(), bytes(D::kTitle, 40);
  group(), bytes(D::kConfiguration, 4);
  group(), bytes(D::kUDin, 4);
  group(), bytes(D::kFDin, 4);
  group(), bytes(D::kAmpSettings, 16);
  for (size_t k = 0; k < 4; ++k) group(), bytes(D::kScalings + 4 * k, 4);
  group(), bytes(D::kPhaseAmpClamp, 4);
  group(), bytes(D::kNeutralAmpClamp, 4);
  // The rotation switch has no place of its own in the decoded setup; the
  // group repeats the neutral clamp factor, as the instrument's files do.
  group(), bytes(D::kNeutralAmpClamp, 4);
  group(), bytes(D::kDemoOnOff, 4);
  group(), bytes(D::kThreeSecAgg, 4);
  group(), bytes(D::kApplicationMode, 4);
  group(), bytes(D::kMonitor, 16);
  group(), bytes(D::kPower, 28), bytes(D::kPowerPulses, 8), bytes(D::kPowerMethod, 8);
  group(), bytes(D::kHarmonic, 76);
  group(), bytes(D::kUnbalance, 12);
  group(), bytes(D::kFlicker, 24);
  group(), bytes(D::kEvents, 8);
  group(), bytes(D::kInrush, 4);
  group(), bytes(D::kTransient, 12), u64(SetupTimeMs(s, D::kTransientStart)), bytes(D::kTransientTrigger, 12);
  group(), bytes(D::kMainsSignaling, 36), u64(SetupTimeMs(s, D::kMainsStart));
  group(), bytes(D::kLogger, 12), u64(SetupTimeMs(s, D::kLoggerStart)), bytes(D::kLoggerStartMode, 20),
      bytes(D::kLoggerOverview, 1), bytes(D::kLoggerMatrix, D::kLoggerMatrixSize), u64(SetupTimeMs(s, D::kLoggerStop));
  group(), bytes(D::kFncPrefSettings, D::kFncPrefSize);
  group(), bytes(D::kLoggerFncPref, D::kLoggerFncPrefSize);
  group(), bytes(D::kColorScheme, 4);
  group(), bytes(D::kColsUsed, D::kMaxRows);
  group(), bytes(D::kCurrency, 4);
  group(), bytes(D::kPhaseTextMode, 4);
  u16(TagWord(TAG_FINAL_SETUP));
  return out;
}

ResultCode WriteSetupFile(std::FILE* f, const DecodedSetup& setup) {
  if (!f) return ZLV_NO_WRITE_ACCESS;
  const std::vector<uint8_t> bytes = BuildSetupFile(setup);
  std::rewind(f);
  if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) return ZLV_FILE_ACCESS_ERROR;
  return std::fflush(f) == 0 ? ZLV_NO_ERROR : ZLV_FILE_ACCESS_ERROR;
}

// ---------------------------------------------------------------------------
bool ReadStoreFile(const std::string& path, std::vector<uint8_t>* out) {
  if (!out) return false;
  out->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  uint8_t chunk[65536];
  bool ok = true;
  for (;;) {
    const ssize_t r = ::read(fd, chunk, sizeof chunk);
    if (r < 0) {
      ok = false;
      break;
    }
    if (r == 0) break;
    out->insert(out->end(), chunk, chunk + r);
  }
  ::close(fd);
  return ok;
}

ResultCode EnterStore(const std::string& root, uint32_t storeId, std::string* folder) {
  if (storeId > 0xFFFF || !folder) return ZLV_INVALID_ID;
  struct stat st {};
  if (root.empty() || ::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ZLV_SD_CARD_ERROR;
  char name[16];
  std::snprintf(name, sizeof name, "DAT%05u", static_cast<unsigned>(storeId));
  std::string path = root;
  if (path.back() != '/') path += '/';
  path += name;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return ZLV_INVALID_ID;
  *folder = path + "/";
  return ZLV_NO_ERROR;
}

ResultCode QuerySetupBlock(const std::string& storeFolder, uint32_t storeId, DecodedSetup* block, DeviceBlock* device) {
  if (!block) return ZLV_INCOMPATIBLE_SETUP;
  std::vector<uint8_t> file;
  if (!ReadStoreFile(storeFolder + "SETUP.BIN", &file)) {
    *block = DecodedSetup{};
    return ZLV_SD_CARD_ERROR;
  }
  return DecodeSetup(file.data(), file.size(), storeId, block, device);
}

ResultCode QueryLimitsBlock(const std::string& storeFolder, LimitsBlock* block) {
  if (!block) return ZLV_SD_CARD_ERROR;
  std::vector<uint8_t> file;
  if (!ReadStoreFile(storeFolder + "LIMITS.BIN", &file)) {
    *block = LimitsBlock{};
    return ZLV_SD_CARD_ERROR;
  }
  return DecodeLimits(file.data(), file.size(), block);
}

ResultCode QueryDirectSetup(const std::string& root, uint32_t storeId, uint8_t* buffer) {
  if (!buffer) return ZLV_COMMUNICATION_ERROR;
  std::string folder;
  const ResultCode found = EnterStore(root, storeId, &folder);
  if (found != ZLV_NO_ERROR) return found;
  DecodedSetup block;
  const ResultCode rc = QuerySetupBlock(folder, storeId, &block);
  StoreLE(buffer, uint32_t{1});
  std::memcpy(buffer + 4, block.bytes, sizeof block.bytes);
  return rc;
}

ResultCode QueryDirectLimits(const std::string& root, uint32_t storeId, uint8_t* buffer) {
  if (!buffer) return ZLV_COMMUNICATION_ERROR;
  std::string folder;
  const ResultCode found = EnterStore(root, storeId, &folder);
  if (found != ZLV_NO_ERROR) return found;
  LimitsBlock block;
  const ResultCode rc = QueryLimitsBlock(folder, &block);
  StoreLE(buffer, uint32_t{1});
  std::memcpy(buffer + 4, block.bytes, sizeof block.bytes);
  return rc;
}

ResultCode QuerySetupFile(const std::string& root, uint32_t storeId, const std::string& outPath) {
  std::FILE* f = CreateResult(outPath);
  if (!f) return ZLV_FILE_ACCESS_ERROR;
  std::string folder;
  ResultCode rc = EnterStore(root, storeId, &folder);
  DecodedSetup block;
  if (rc == ZLV_NO_ERROR) rc = QuerySetupBlock(folder, storeId, &block);
  if (rc == ZLV_NO_ERROR) rc = WriteSetupFile(f, block);
  return CloseResult(f, outPath, rc);
}

ResultCode QueryDeviceInformationFile(const std::string& root, uint32_t storeId, const std::string& outPath,
                                      uint32_t* variant) {
  std::FILE* f = CreateResult(outPath);
  if (!f) return ZLV_FILE_ACCESS_ERROR;
  std::string folder;
  ResultCode rc = EnterStore(root, storeId, &folder);
  if (rc == ZLV_NO_ERROR) {
    std::vector<uint8_t> setup;
    const bool have = ReadStoreFile(folder + "SETUP.BIN", &setup);
    rc = CheckDeviceInformationSource(have ? setup.data() : nullptr, setup.size());
    if (rc == ZLV_NO_ERROR) rc = WriteDeviceInformation(f, BuildDeviceInformation(setup.data(), setup.size(), variant));
  }
  return CloseResult(f, outPath, rc);
}

}  // namespace zelvo
