// The database archive through the library's exports: the bytes against an
// archive built by hand, a round trip of every stored family, the edge cases,
// and damaged archives (every prefix, corrupted counts and headers).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "kestrum/record_images.h"
#include "lib/db/kept_list.h"
#include "tests/db/archive_builder.h"
#include "tests/db/db_library.h"
#include "tests/db/record_builder.h"

namespace fs = std::filesystem;

// The allocations of the test thread while it counts, of a kilobyte or more:
// a screen read back is a record of 40 bytes, so these are the room of the
// list the reads keep their screens in. The replacement serves the database
// library too, which the test process loads.
namespace screen_room {
thread_local bool counting = false;
thread_local size_t allocations = 0, bytes = 0;
}  // namespace screen_room

namespace screen_room {
void* Allocate(std::size_t n) noexcept {
  if (counting && n >= 1024) {
    ++allocations;
    bytes += n;
  }
  return std::malloc(n ? n : 1);
}
void* AllocateOrThrow(std::size_t n) {
  if (void* p = Allocate(n)) return p;
  throw std::bad_alloc();
}
}  // namespace screen_room

// Every form but the aligned ones, so that what one form allocates another frees.
void* operator new(std::size_t n) { return screen_room::AllocateOrThrow(n); }
void* operator new[](std::size_t n) { return screen_room::AllocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return screen_room::Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return screen_room::Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace ks::dbtest {
namespace {

DbLibrary& Lib() {
  static DbLibrary* lib = new DbLibrary();  // never unloaded
  return *lib;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

template <typename T>
void Put(std::vector<uint8_t>& image, size_t at, T v) {
  std::memcpy(image.data() + at, &v, sizeof v);
}
template <typename T>
T Get(const void* image, size_t at) {
  T v;
  std::memcpy(&v, static_cast<const uint8_t*>(image) + at, sizeof v);
  return v;
}

std::vector<uint8_t> Header(uint8_t code, uint8_t mask, double time, size_t bytes) {
  std::vector<uint8_t> r(bytes, 0);
  Put(r, 0, time);
  r[8] = code;
  r[9] = mask;
  return r;
}

// A Medida image with three channels (offsets of the record image).
std::vector<uint8_t> ThreeChannels(uint8_t code, double time, const float (&mx)[3], const float (&av)[3],
                                   const float (&mn)[3], const uint32_t (&st)[3]) {
  std::vector<uint8_t> r = Header(code, 0x07, time, 184);
  Put<int32_t>(r, 176, 3);
  for (size_t at : {16, 56, 96, 136}) Put<uint32_t>(r, at, 3);
  for (size_t i = 0; i < 3; ++i) {
    Put(r, 24 + 4 * i, mx[i]);
    Put(r, 64 + 4 * i, av[i]);
    Put(r, 104 + 4 * i, mn[i]);
    Put(r, 144 + 4 * i, st[i]);
  }
  r[180] = 0x5A;  // the reserved flag is not stored
  return r;
}

// A screen record image: header, byte count, pointer to the bytes.
struct Screen {
  db::layout::ScreenImage image{};
  std::vector<uint8_t> bytes;
  Screen(uint8_t code, std::vector<uint8_t> b) : bytes(std::move(b)) {
    image.header.type = code;
    image.length = static_cast<uint32_t>(bytes.size());
    image.bytes = bytes.empty() ? nullptr : bytes.data();
  }
};

constexpr float kMax1[3] = {231.5f, 232.0f, 230.25f}, kAvg1[3] = {230.0f, 231.0f, 229.0f},
                kMin1[3] = {228.0f, 229.5f, 227.75f};
constexpr uint32_t kStatus1[3] = {0, 2, 8};
constexpr float kMax2[3] = {233.5f, 234.0f, 232.25f}, kAvg2[3] = {232.0f, 233.0f, 231.0f},
                kMin2[3] = {230.0f, 231.5f, 229.75f};
constexpr uint32_t kStatus2[3] = {1, 4, 16};

// The sample measurement: the header record, three records and a code-82 item,
// two screens.
struct Sample {
  std::string first = "AB", second = "XYZ";
  db::Configuration header{};
  std::vector<std::vector<uint8_t>> items;
  std::vector<Screen> screens;
  Sample() {
    header.texts[0] = {2, 0, first.data()};
    header.text304 = {3, 0, second.data()};
    header.deviceType = '5';
    header.value322 = 0x1234;
    header.value372 = 0xABCD;
    header.itemCount = 4;
    items.push_back(ThreeChannels(0, 40179.5, kMax1, kAvg1, kMin1, kStatus1));
    std::vector<uint8_t> f = Header(70, 0x01, 40179.5, 32);
    Put(f, 16, 50.125f);
    Put(f, 20, 50.0f);
    Put(f, 24, 49.875f);
    Put<uint32_t>(f, 28, 0);
    items.push_back(f);
    items.push_back(ThreeChannels(0, 40179.75, kMax2, kAvg2, kMin2, kStatus2));
    items.push_back(Header(82, 0x03, 40179.875, RecordBytesOfCode(82)));
    screens.emplace_back(66, std::vector<uint8_t>{'B', 'M', 0});
    screens.emplace_back(66, std::vector<uint8_t>{});
  }
};

void AppendThreeChannels(ArchiveBytes& b, double time, bool first, const float (&mx)[3], const float (&av)[3],
                         const float (&mn)[3], const uint32_t (&st)[3]) {
  b.f64(time).u8(0).u8(0x07);
  if (first) b.preamble();  // Medida
  b.u32(3);
  if (first) b.preamble();  // bounded_array<float,8>
  b.floats({mx[0], mx[1], mx[2]}).floats({mn[0], mn[1], mn[2]}).floats({av[0], av[1], av[2]});
  if (first) b.preamble();  // bounded_array<unsigned int,8>
  b.words({st[0], st[1], st[2]});
}

// The sample archive as a 32-bit build writes it, and where each part ends.
struct Golden {
  ArchiveBytes b;
  std::vector<size_t> itemEnds, screenEnds;
  size_t headerEnd = 0, recordEnd = 0;
  size_t size() const { return b.size(); }
  Golden() {
    AppendArchiveHeader(b);
    headerEnd = b.size();
    AppendHeaderRecord(b, "AB", '5', "XYZ", 0x1234, 4, 0xABCD);
    recordEnd = b.size();
    AppendThreeChannels(b, 40179.5, true, kMax1, kAvg1, kMin1, kStatus1);
    itemEnds.push_back(b.size());
    b.f64(40179.5).u8(70).u8(0x01).preamble().f32(50.125f).f32(50.0f).f32(49.875f).u32(0);
    itemEnds.push_back(b.size());
    AppendThreeChannels(b, 40179.75, false, kMax2, kAvg2, kMin2, kStatus2);
    itemEnds.push_back(b.size());
    b.f64(40179.875).u8(82).u8(0x03);
    itemEnds.push_back(b.size());
    b.u8(66).i32(3).u8('B').u8('M').u8(0);
    screenEnds.push_back(b.size());
    b.u8(66).i32(0);
    screenEnds.push_back(b.size());
  }
};

class DbArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("db-archive-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    path = (dir / "m.hxqx").string();
    h = db.InitiateDBInstance();
    ASSERT_NE(h, 0);
  }
  void TearDown() override {
    if (h) db.Clear(h);
    fs::remove_all(dir);
  }
  int32_t Fresh() {
    db.Clear(h);
    h = db.InitiateDBInstance();
    return h;
  }
  bool WriteSample(const Sample& s) {
    if (!db.SaveToHXQX(h, path.c_str(), &s.header)) return false;
    for (const auto& r : s.items)
      if (!db.WriteData(h, r.data())) return false;
    for (const auto& sc : s.screens)
      if (!db.SaveScreen(h, &sc.image)) return false;
    return db.WriteEnd(h) == 1;
  }
  size_t FilesIn() const { return static_cast<size_t>(std::distance(fs::directory_iterator(dir), {})); }
  DbLibrary& db = Lib();
  int32_t h = 0;
  fs::path dir;
  std::string path;
};

void ExpectThreeChannels(const void* got, uint8_t code, double time, const float (&mx)[3], const float (&av)[3],
                         const float (&mn)[3], const uint32_t (&st)[3]) {
  ASSERT_NE(got, nullptr);
  EXPECT_EQ(Get<double>(got, 0), time);
  EXPECT_EQ(Get<uint8_t>(got, 8), code);
  EXPECT_EQ(Get<uint8_t>(got, 9), 0x07);
  EXPECT_EQ(Get<int32_t>(got, 176), 3);
  EXPECT_EQ(Get<uint8_t>(got, 180), 0);  // not stored, reads back as 0
  for (size_t at : {16, 56, 96, 136}) EXPECT_EQ(Get<uint32_t>(got, at), 3u) << at;
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Get<float>(got, 24 + 4 * i), mx[i]);
    EXPECT_EQ(Get<float>(got, 64 + 4 * i), av[i]);
    EXPECT_EQ(Get<float>(got, 104 + 4 * i), mn[i]);
    EXPECT_EQ(Get<uint32_t>(got, 144 + 4 * i), st[i]);
  }
}

std::string Text(const db::unbounded_array<char>& t) { return t.data ? std::string(t.data, t.count) : std::string(); }

TEST_F(DbArchive, SampleArchiveMatchesTheBytesBuiltByHandAndReadsBack) {
  const Golden golden;
  ASSERT_EQ(golden.size(), 567u);
  ASSERT_EQ(golden.recordEnd - golden.headerEnd, 306u);
  EXPECT_EQ(golden.b.bytes[92], '5');
  EXPECT_EQ(Get<uint32_t>(golden.b.bytes.data(), 336), 4u);

  const Sample sample;
  ASSERT_TRUE(WriteSample(sample));
  EXPECT_EQ(ReadFile(path), golden.b.bytes);
  EXPECT_EQ(FilesIn(), 1u);  // no temporary file left

  ASSERT_EQ(Fresh() != 0, true);
  ASSERT_EQ(db.OpenHXQX(h, path.c_str()), 1);
  const db::Configuration c = db.ReadConfiguration(h);
  EXPECT_EQ(Text(c.texts[0]), "AB");
  for (int i = 1; i < 8; ++i) EXPECT_EQ(c.texts[i].count, 0u);
  EXPECT_EQ(Text(c.text304), "XYZ");
  EXPECT_EQ(c.deviceType, '5');
  EXPECT_EQ(c.value322, 0x1234);
  EXPECT_EQ(c.value372, 0xABCD);
  EXPECT_EQ(c.itemCount, 4);
  ExpectThreeChannels(db.ReadNext(h), 0, 40179.5, kMax1, kAvg1, kMin1, kStatus1);
  const void* f = db.ReadNext(h);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(Get<uint8_t>(f, 8), 70);
  EXPECT_EQ(Get<float>(f, 16), 50.125f);
  EXPECT_EQ(Get<float>(f, 20), 50.0f);
  EXPECT_EQ(Get<float>(f, 24), 49.875f);
  ExpectThreeChannels(db.ReadNext(h), 0, 40179.75, kMax2, kAvg2, kMin2, kStatus2);
  EXPECT_EQ(db.ReadNext(h), nullptr);  // code 82: no record part, no copy
  EXPECT_EQ(db.GetSize(h), 3);
  for (const Screen& want : sample.screens) {
    const auto* got = static_cast<const db::layout::ScreenImage*>(db.ReadScreen(h));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->header.type, want.image.header.type);
    ASSERT_EQ(got->length, want.bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(got->bytes, got->bytes + got->length), want.bytes);
  }
  EXPECT_EQ(db.ReadNext(h), nullptr);  // past the last item
  EXPECT_EQ(db.GetSize(h), 3);
  db.ReadEnd(h);
}

TEST_F(DbArchive, EdgeCases) {
  // No items and two screens.
  Sample s;
  s.header.itemCount = 0;
  s.items.clear();
  ASSERT_TRUE(WriteSample(s));
  ASSERT_EQ(db.OpenHXQX(h, path.c_str()), 1);
  EXPECT_EQ(db.ReadConfiguration(h).itemCount, 0);
  EXPECT_EQ(db.ReadNext(h), nullptr);
  for (const Screen& want : s.screens) {
    const auto* got = static_cast<const db::layout::ScreenImage*>(db.ReadScreen(h));
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->header.type, want.image.header.type);
    EXPECT_EQ(got->length, want.bytes.size());
  }
  EXPECT_EQ(db.ReadScreen(h), nullptr);  // the end of the file
  EXPECT_EQ(db.GetSize(h), 0);
  db.ReadEnd(h);

  // A missing file.
  EXPECT_EQ(db.OpenHXQX(h, (dir / "missing.hxqx").c_str()), 0);
}

TEST_F(DbArchive, CallsOutOfOrderOrOnUnknownHandlesGiveNothing) {
  const Sample s;
  EXPECT_EQ(db.WriteData(h, s.items[0].data()), 0);
  EXPECT_EQ(db.SaveScreen(h, &s.screens[0].image), 0);
  EXPECT_EQ(db.WriteEnd(h), 0);
  EXPECT_EQ(db.ReadNext(h), nullptr);
  EXPECT_EQ(db.ReadScreen(h), nullptr);
  EXPECT_EQ(db.ReadConfiguration(h).itemCount, 0);
  db.ReadEnd(h);
  EXPECT_EQ(db.SaveToHXQX(h, nullptr, &s.header), 0);
  EXPECT_EQ(db.SaveToHXQX(h, path.c_str(), nullptr), 0);
  EXPECT_EQ(db.OpenHXQX(h, nullptr), 0);
  EXPECT_EQ(db.SaveToHXQX(h + 1, path.c_str(), &s.header), 0);
  EXPECT_EQ(db.OpenHXQX(h + 1, path.c_str()), 0);

  // A second start before the end leaves the open write alone.
  ASSERT_EQ(db.SaveToHXQX(h, path.c_str(), &s.header), 1);
  EXPECT_EQ(db.SaveToHXQX(h, (dir / "other.hxqx").c_str(), &s.header), 0);
  EXPECT_EQ(db.WriteData(h, nullptr), 0);
  for (const auto& r : s.items) EXPECT_EQ(db.WriteData(h, r.data()), 1);
  for (const auto& sc : s.screens) EXPECT_EQ(db.SaveScreen(h, &sc.image), 1);
  EXPECT_EQ(db.WriteEnd(h), 1);
  EXPECT_EQ(ReadFile(path), Golden().b.bytes);
  EXPECT_FALSE(fs::exists(dir / "other.hxqx"));

  ASSERT_EQ(db.OpenHXQX(h, path.c_str()), 1);
  EXPECT_EQ(db.OpenHXQX(h, path.c_str()), 0);
  EXPECT_EQ(db.ReadConfiguration(h).itemCount, 4);
  EXPECT_NE(db.ReadNext(h), nullptr);
  db.ReadEnd(h);
}

TEST_F(DbArchive, ClearBeforeTheEndKeepsTheOlderArchive) {
  const Sample s;
  ASSERT_TRUE(WriteSample(s));
  const std::vector<uint8_t> older = ReadFile(path);
  ASSERT_EQ(db.SaveToHXQX(h, path.c_str(), &s.header), 1);
  ASSERT_EQ(db.WriteData(h, s.items[1].data()), 1);
  db.Clear(h);
  h = 0;
  EXPECT_EQ(ReadFile(path), older);
  EXPECT_EQ(FilesIn(), 1u);
  h = db.InitiateDBInstance();
}

TEST_F(DbArchive, ArchiveOverAPrivateFileKeepsItsMode) {
  const mode_t umask = ::umask(022);
  struct Case {
    mode_t before;  // 0: a new archive
    mode_t after;
  } cases[] = {{0600, 0600}, {0640, 0640}, {0, 0644}};
  for (const Case& c : cases) {
    fs::remove(path);
    if (c.before) {
      WriteFile(path, {1, 2, 3});
      ASSERT_EQ(::chmod(path.c_str(), c.before), 0);
    }
    ASSERT_TRUE(WriteSample(Sample()));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.after) << std::oct << c.before;
    EXPECT_EQ(FilesIn(), 1u);
  }
  ::umask(umask);
}

TEST_F(DbArchive, DeadWritersTemporaryGoesAtTheNextArchive) {
  // What a writer killed between naming its temporary and the rename (or on
  // a file system without unnamed files) leaves, and a live writer's file.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  int status = 0;
  waitpid(gone, &status, 0);
  const std::string dead = "m.hxqx.part" + std::to_string(gone) + "-1";
  const std::string live = "m.hxqx.part" + std::to_string(::getppid()) + "-1";
  WriteFile((dir / dead).string(), {1});
  WriteFile((dir / live).string(), {1});
  ASSERT_TRUE(WriteSample(Sample()));
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"m.hxqx", live}));
}

TEST_F(DbArchive, CountAboveCapacityFailsTheWriteAndKeepsTheOlderArchive) {
  Sample s;
  ASSERT_TRUE(WriteSample(s));
  const std::vector<uint8_t> older = ReadFile(path);
  Put<uint32_t>(s.items[2], 56, 9);  // average values: 9 of 8
  EXPECT_FALSE(WriteSample(s));
  EXPECT_EQ(db.WriteData(h, s.items[3].data()), 0);  // the failure sticks
  EXPECT_EQ(db.WriteEnd(h), 0);
  EXPECT_EQ(db.WriteData(h, s.items[0].data()), 0);  // no write open any more
  EXPECT_EQ(ReadFile(path), older);
  EXPECT_EQ(FilesIn(), 1u);
}

TEST_F(DbArchive, CodesAboveTheLastKindWriteOnlyTheItemHeader) {
  db::Configuration header{};
  header.itemCount = 2;
  ASSERT_EQ(db.SaveToHXQX(h, path.c_str(), &header), 1);
  const std::vector<uint8_t> unknown = Header(200, 0x01, 40180.0, 184);
  ASSERT_EQ(db.WriteData(h, unknown.data()), 1);
  const std::vector<uint8_t> known = ThreeChannels(1, 40180.5, kMax1, kAvg1, kMin1, kStatus1);
  ASSERT_EQ(db.WriteData(h, known.data()), 1);
  ASSERT_EQ(db.WriteEnd(h), 1);
  ASSERT_EQ(db.OpenHXQX(h, path.c_str()), 1);
  EXPECT_EQ(db.ReadConfiguration(h).itemCount, 2);
  EXPECT_EQ(db.ReadNext(h), nullptr);
  ExpectThreeChannels(db.ReadNext(h), 1, 40180.5, kMax1, kAvg1, kMin1, kStatus1);
}

// ------------------------------------------------------------ every family

// What the archive keeps of a family, in offsets of the record image, written
// down here apart from the library: plain fields, and bounded arrays (count
// then elements; waveform arrays hold arrays of samples of their own).
struct ArrayField {
  size_t at;
  size_t elementBytes;
  uint32_t capacity;
  bool waveforms = false;  // elements are bounded_array<double,4500>
};
struct FamilyFields {
  db::StoredFamily family;
  std::vector<std::pair<size_t, size_t>> plain;  // offset, width
  std::vector<ArrayField> arrays;
};

std::vector<ArrayField> Repeated(size_t at, size_t elementBytes, uint32_t capacity, int times) {
  std::vector<ArrayField> out;
  for (int i = 0; i < times; ++i) out.push_back({at + i * (8 + elementBytes * capacity), elementBytes, capacity});
  return out;
}

std::vector<FamilyFields> AllFamilies() {
  using F = db::StoredFamily;
  std::vector<FamilyFields> t = {
      {F::Medida, {{176, 4}}, {{16, 4, 8}, {56, 4, 8}, {96, 4, 8}, {136, 4, 8}}},
      {F::UnbalanceVn, {{16, 4}, {20, 4}, {24, 4}, {28, 4}}, {}},
      {F::Pst, {{96, 4}}, {{16, 4, 8}, {56, 4, 8}}},
      {F::Espectro, {}, Repeated(16, 4, 51, 8)},
      {F::Dip, {{16, 8}, {24, 4}, {28, 4}, {32, 4}, {36, 4}, {40, 1}}, {}},
      {F::VHarm, {{4968, 1}}, Repeated(16, 24, 51, 4)},
      {F::VRT, {{16, 4}, {20, 4}, {24, 1}}, {}},
      {F::Transitorio, {{16, 8}, {41048, 4}, {41052, 4}}, Repeated(24, 4, 1280, 8)},
      {F::Interrupcion, {{16, 8}, {24, 4}, {28, 1}}, {}},
      {F::InrushCurrent,
       {{16, 4}, {20, 4}, {24, 4}, {28, 4}, {32, 4}, {36, 4}, {2016, 1}, {2017, 1}},
       {{40, 4, 240}, {1008, 4, 240}, {1976, 4, 8}}},
      {F::EventoVessor,
       {{16, 4}, {20, 4}},
       {{32, 8, 4500}, {36040, 36008, 8, true}, {324112, 8, 300}, {326520, 128, 300}}},
  };
  t[5].arrays.push_back({4944, 4, 4});
  return t;
}

uint8_t FirstCodeOf(db::StoredFamily family) {
  for (const db::CodeImage& c : db::kCodeImages)
    if (c.stored && c.family == family) return c.code;
  return 0;
}

// Below capacity, and a different count for each array.
uint32_t CountBelow(uint32_t capacity, size_t salt) {
  return capacity > 1 ? 1 + static_cast<uint32_t>(salt % (capacity - 1)) : 0;
}

// Sets the counts of the source and builds what must come back: stored fields
// and the counted elements as in the source, everything else zero, arrays
// past a waveform count fresh (count 4500, no samples).
std::vector<uint8_t> Prepare(std::vector<uint8_t>& src, const FamilyFields& f) {
  std::vector<uint8_t> want(src.size(), 0);
  std::memcpy(want.data(), src.data(), 10);  // time stamp, code, mask
  for (auto [at, width] : f.plain) std::memcpy(want.data() + at, src.data() + at, width);
  size_t salt = 3;
  for (const ArrayField& a : f.arrays) {
    const uint32_t n = CountBelow(a.capacity, salt += 7);
    Put(src, a.at, n);
    Put(want, a.at, n);
    for (uint32_t i = 0; i < a.capacity; ++i) {
      const size_t e = a.at + 8 + i * a.elementBytes;
      if (!a.waveforms) {
        if (i < n) std::memcpy(want.data() + e, src.data() + e, a.elementBytes);
        continue;
      }
      const uint32_t k = i < n ? CountBelow(4500, salt += 11) : 4500;
      Put(src, e, k);
      Put(want, e, k);
      if (i < n) std::memcpy(want.data() + e + 8, src.data() + e + 8, size_t{k} * 8);
    }
  }
  return want;
}

TEST_F(DbArchive, EveryStoredFamilyRoundTripsWithCountsBelowCapacity) {
  const std::vector<FamilyFields> families = AllFamilies();
  ASSERT_EQ(families.size(), db::kStoredFamilyCount);
  std::vector<std::vector<uint8_t>> sources, wanted;
  db::Configuration header{};
  header.deviceType = '5';
  header.itemCount = static_cast<int32_t>(families.size());
  ASSERT_EQ(db.SaveToHXQX(h, path.c_str(), &header), 1);
  for (size_t i = 0; i < families.size(); ++i) {
    std::vector<uint8_t> src;
    const uint8_t code = FirstCodeOf(families[i].family);
    BuildRecord(src, code, 40179.0 + static_cast<double>(i), i + 1);
    ASSERT_EQ(src.size(), db::FamilyRecordSize(families[i].family));
    wanted.push_back(Prepare(src, families[i]));
    EXPECT_EQ(db.WriteData(h, src.data()), 1) << int(code);
    sources.push_back(std::move(src));
  }
  ASSERT_EQ(db.WriteEnd(h), 1);

  ASSERT_NE(Fresh(), 0);
  ASSERT_EQ(db.OpenHXQX(h, path.c_str()), 1);
  ASSERT_EQ(db.ReadConfiguration(h).itemCount, header.itemCount);
  for (size_t i = 0; i < families.size(); ++i) {
    SCOPED_TRACE(i);
    const void* got = db.ReadNext(h);
    ASSERT_NE(got, nullptr);
    const std::vector<uint8_t> back(static_cast<const uint8_t*>(got),
                                    static_cast<const uint8_t*>(got) + wanted[i].size());
    const std::vector<uint8_t>& want = wanted[i];
    EXPECT_EQ(back, want);
    const void* copy = db.GetItem(h, static_cast<int32_t>(i));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, want.data(), want.size()), 0);
  }
  EXPECT_EQ(db.GetSize(h), header.itemCount);
}

// The item of one record as the archive orders it, built here from the record
// image apart from the library's writer; the item is the archive's only one,
// so every class gets its preamble at its first object.
class ItemBuilder {
 public:
  ItemBuilder(ArchiveBytes& b, const std::vector<uint8_t>& r) : b_(b), r_(r.data()) {}
  void cls(const std::string& name) {
    if (seen_.insert(name).second) b_.preamble();
  }
  void plain(size_t at, size_t width = 4) { b_.raw(r_ + at, width); }
  uint32_t count(size_t at) {
    uint32_t n;
    std::memcpy(&n, r_ + at, 4);
    b_.u32(n);
    return n;
  }
  void numbers(const std::string& name, size_t at, size_t width) {
    cls(name);
    const uint32_t n = count(at);
    b_.raw(r_ + at + 8, size_t{n} * width);
  }
  void complex(size_t at) {
    cls("simple_complex");
    plain(at);
    plain(at + 4);
  }

 private:
  ArchiveBytes& b_;
  const uint8_t* r_;
  std::set<std::string> seen_;
};

void AppendItem(ArchiveBytes& b, db::StoredFamily family, const std::vector<uint8_t>& r) {
  using F = db::StoredFamily;
  b.raw(r.data(), 8).u8(r[8]).u8(r[9]);
  ItemBuilder i(b, r);
  i.cls("family");
  switch (family) {
    case F::Medida:
      i.plain(176);
      for (size_t at : {16, 96, 56}) i.numbers("float8", at, 4);
      i.numbers("uint8", 136, 4);
      return;
    case F::UnbalanceVn:
      for (size_t at : {16, 20, 24, 28}) i.plain(at);
      return;
    case F::Pst:
      i.plain(96);
      i.numbers("float8", 16, 4);
      i.numbers("uint8", 56, 4);
      return;
    case F::Espectro:
      b.u32(8);
      for (size_t k = 0; k < 8; ++k) i.numbers("float51", 16 + k * 212, 4);
      return;
    case F::VHarm:
      i.plain(4968, 1);
      b.u32(4);
      for (size_t k = 0; k < 4; ++k) {
        const size_t at = 16 + k * (8 + 51 * 24);
        i.cls("harmonic51");
        const uint32_t n = i.count(at);
        for (uint32_t e = 0; e < n; ++e) {
          i.cls("ArmMaxMedMin");
          for (size_t c = 0; c < 3; ++c) i.complex(at + 8 + e * 24 + c * 8);
        }
      }
      i.numbers("uint4", 4944, 4);
      return;
    case F::Dip:
      i.plain(16, 8);
      i.plain(40, 1);
      for (size_t at : {24, 28, 36, 32}) i.plain(at);
      return;
    case F::Interrupcion:
      i.plain(16, 8);
      i.plain(24);
      i.plain(28, 1);
      return;
    case F::VRT:
      i.plain(20);
      i.plain(24, 1);
      i.plain(16);
      return;
    case F::Transitorio:
      i.plain(41048);
      i.plain(16, 8);
      b.u32(8);
      for (size_t k = 0; k < 8; ++k) i.numbers("float1280", 24 + k * (8 + 1280 * 4), 4);
      i.plain(41052);
      return;
    case F::InrushCurrent:
      for (size_t at : {28, 32, 36, 16}) i.plain(at);
      i.plain(2016, 1);
      i.plain(2017, 1);
      i.numbers("float240", 40, 4);
      i.numbers("float240", 1008, 4);
      i.numbers("uint8", 1976, 4);
      i.plain(20);
      i.plain(24);
      return;
    case F::EventoVessor: {
      i.plain(16);
      i.plain(20);
      i.numbers("double4500", 32, 8);
      i.cls("waveforms8");
      const uint32_t w = i.count(36040);
      for (uint32_t k = 0; k < w; ++k) {
        i.cls("WavData");
        i.numbers("double4500", 36040 + 8 + k * 36008, 8);
      }
      i.numbers("double300", 324112, 8);
      i.cls("halfcycles300");
      const uint32_t n = i.count(326520);
      for (uint32_t k = 0; k < n; ++k) {
        i.cls("InfoCycData2");
        b.u32(8);
        for (size_t c = 0; c < 8; ++c) {
          const size_t at = 326520 + 8 + k * 128 + c * 16;
          i.cls("CycData");
          for (size_t f : {12, 0, 4, 8}) i.plain(at + f);
        }
      }
      return;
    }
  }
}

TEST_F(DbArchive, EveryStoredFamilyWritesItsFieldsInArchiveOrder) {
  for (const FamilyFields& f : AllFamilies()) {
    SCOPED_TRACE(static_cast<int>(f.family));
    std::vector<uint8_t> src;
    BuildRecord(src, FirstCodeOf(f.family), 40179.25, 7 + static_cast<uint64_t>(f.family));
    Prepare(src, f);
    db::Configuration header{};
    header.itemCount = 1;
    ASSERT_EQ(db.SaveToHXQX(h, path.c_str(), &header), 1);
    ASSERT_EQ(db.WriteData(h, src.data()), 1);
    ASSERT_EQ(db.WriteEnd(h), 1);
    ArchiveBytes want;
    AppendArchiveHeader(want);
    AppendHeaderRecord(want, "", 0, "", 0, 1, 0);
    AppendItem(want, f.family, src);
    EXPECT_TRUE(ReadFile(path) == want.bytes);
  }
}

// ------------------------------------------------------------ damaged archives

struct Expected {
  bool opens = false;
  int32_t itemCount = 0;
  int records = 0;  // records returned before the first null
  int screens = 0;
  int32_t inserted = 0;
};

// Reads an archive through every call and counts what came back; after the
// first null of a kind nothing more of that kind may come.
Expected ReadAllOf(DbLibrary& db, int32_t h, const std::string& path) {
  Expected got;
  got.opens = db.OpenHXQX(h, path.c_str()) == 1;
  if (!got.opens) return got;
  got.itemCount = db.ReadConfiguration(h).itemCount;
  bool ended = false;
  for (int i = 0; i < 6; ++i) {
    const void* r = db.ReadNext(h);
    if (!r) {
      ended = ended || i != 3;  // item 3 (code 82) gives null by design
      continue;
    }
    EXPECT_FALSE(ended) << "a record after a null at item " << i;
    ++got.records;
  }
  bool screensEnded = false;
  for (int i = 0; i < 3; ++i) {
    if (db.ReadScreen(h)) {
      EXPECT_FALSE(screensEnded) << "a screen after a null";
      ++got.screens;
    } else {
      screensEnded = true;
    }
  }
  got.inserted = db.GetSize(h);
  db.ReadEnd(h);
  return got;
}

TEST_F(DbArchive, EveryPrefixOfTheSampleReadsUpToTheDamage) {
  const Golden g;
  for (size_t n = 0; n < g.size(); ++n) {
    SCOPED_TRACE(n);
    WriteFile(path, std::vector<uint8_t>(g.b.bytes.begin(), g.b.bytes.begin() + static_cast<long>(n)));
    ASSERT_NE(Fresh(), 0);
    const Expected got = ReadAllOf(db, h, path);
    const bool headerWhole = n >= g.recordEnd;
    int records = 0;
    for (size_t i = 0; i < 3; ++i) records += headerWhole && n >= g.itemEnds[i];
    int screens = 0;
    for (size_t end : g.screenEnds) screens += n >= end;
    EXPECT_EQ(got.opens, n >= g.headerEnd);
    EXPECT_EQ(got.itemCount, headerWhole ? 4 : 0);
    EXPECT_EQ(got.records, records);
    EXPECT_EQ(got.inserted, records);
    EXPECT_EQ(got.screens, screens);
  }
}

TEST_F(DbArchive, CorruptedCountsAndHeadersFailAtTheDamage) {
  struct Case {
    const char* what;
    size_t at;
    std::vector<uint8_t> bytes;
    Expected want;
  };
  auto le32 = [](uint32_t v) {
    return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  };
  const std::vector<Case> cases = {
      {"first maximum count 9 of 8", 366, le32(9), {true, 4, 0, 0, 0}},
      {"first screen count -1", 555, le32(0xFFFFFFFFu), {true, 4, 3, 0, 3}},
      {"first screen count 0x7FFFFFFF", 555, le32(0x7FFFFFFFu), {true, 4, 3, 0, 3}},
      {"first header text count 0x7FFFFFFF", 58, le32(0x7FFFFFFFu), {true, 0, 0, 0, 0}},
      {"Frecuencia class version 1", 446, le32(1), {true, 4, 1, 0, 1}},
      {"version 12", 26, {12, 0}, {false, 0, 0, 0, 0}},
      {"long size 8", 29, {8}, {false, 0, 0, 0, 0}},
      {"byte order 0x01000000", 32, le32(0x01000000u), {false, 0, 0, 0, 0}},
      {"signature", 4, {'S'}, {false, 0, 0, 0, 0}},
  };
  const Golden g;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = g.b.bytes;
    std::copy(c.bytes.begin(), c.bytes.end(), bytes.begin() + static_cast<long>(c.at));
    WriteFile(path, bytes);
    ASSERT_NE(Fresh(), 0);
    const Expected got = ReadAllOf(db, h, path);
    EXPECT_EQ(got.opens, c.want.opens);
    EXPECT_EQ(got.itemCount, c.want.itemCount);
    EXPECT_EQ(got.records, c.want.records);
    EXPECT_EQ(got.screens, c.want.screens);
    EXPECT_EQ(got.inserted, c.want.inserted);
  }
}

// The list of screens read back grew by one place per screen, copying it
// whole each time: an archive of a few hundred thousand empty screens (five
// or six bytes each) took minutes and gigabytes to read. The list the reads
// keep their screens in grows by doubling: a few growths, and every screen
// moved less than twice in all.
TEST(KeptList, ScreenListGrowsByDoublingNotByOnePlacePerScreen) {
  constexpr size_t kScreens = 200000;
  db::KeptList<std::unique_ptr<int>> screens;
  for (size_t i = 0; i < kScreens; ++i) {
    screens.MakeRoomForOne();
    EXPECT_EQ(*screens.Keep(std::make_unique<int>(static_cast<int>(i))), static_cast<int>(i));
  }
  EXPECT_EQ(screens.size(), kScreens);
  EXPECT_LE(screens.growths(), 16u);  // 16, 32, ... 2^18
  EXPECT_LT(screens.moved(), 2 * kScreens);
}

// The library's read of screens kept them in a list grown by one place per
// screen, which copied the whole list for each screen read (an archive of a
// few hundred thousand empty screens took minutes and gigabytes). Read
// through the library's export, the list's room grows by doubling: a handful
// of allocations of it, together less than four places per screen.
TEST_F(DbArchive, ReadingManyScreensGrowsTheirListByDoubling) {
  constexpr size_t kScreens = 20000;
  ArchiveBytes b;
  AppendArchiveHeader(b);
  AppendHeaderRecord(b, "", '5', "", 0, 0, 0);
  for (size_t i = 0; i < kScreens; ++i) b.u8(66).i32(0);  // empty screens
  WriteFile(path, b.bytes);
  ASSERT_EQ(db.OpenHXQX(h, path.c_str()), 1);
  EXPECT_EQ(db.ReadConfiguration(h).itemCount, 0);
  screen_room::allocations = screen_room::bytes = 0;
  screen_room::counting = true;
  size_t read = 0;
  while (db.ReadScreen(h)) ++read;
  screen_room::counting = false;
  EXPECT_EQ(read, kScreens);
  EXPECT_LE(screen_room::allocations, 12u);  // 16 places doubled up to 32768
  EXPECT_LT(screen_room::bytes, 4 * sizeof(void*) * kScreens);
  db.ReadEnd(h);
}

// Many small screens read back whole and in order.
TEST_F(DbArchive, ManySmallScreensReadBackWholeAndInOrder) {
  constexpr int kScreens = 200000;
  ArchiveBytes b;
  AppendArchiveHeader(b);
  AppendHeaderRecord(b, "", '5', "", 0, 0, 0);
  for (int i = 0; i < kScreens; ++i) {
    b.u8(66).i32(i % 2);  // empty, or one byte
    if (i % 2) b.u8(static_cast<uint8_t>(i));
  }
  WriteFile(path, b.bytes);
  ASSERT_EQ(db.OpenHXQX(h, path.c_str()), 1);
  EXPECT_EQ(db.ReadConfiguration(h).itemCount, 0);
  int read = 0;
  while (const void* got = db.ReadScreen(h)) {
    const auto* screen = static_cast<const db::layout::ScreenImage*>(got);
    if (screen->length != static_cast<uint32_t>(read % 2)) break;
    ++read;
  }
  EXPECT_EQ(read, kScreens);
  db.ReadEnd(h);
}

}  // namespace
}  // namespace ks::dbtest
