// The store-list result file over store folders built by the test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "lib/link/results/store_list_writer.h"
#include "tests/link/support/meas_adm_builder.h"
#include "tests/link/support/store_folder_builder.h"
#include "tests/link/support/tagged_decoder.h"
#include "tests/link/support/temp_folder.h"

namespace {

using testlink::Decoded;
using zelvo::test::MakeTempFolder;
using zelvo::test::WriteFile;

struct ListResult {
  uint32_t rc = 0;
  uint32_t found = 0;
  std::vector<uint8_t> bytes;
};

ListResult RunList(const std::string& root, uint32_t kind, uint32_t first = 0, uint32_t count = 0) {
  ListResult r;
  std::string path =
      zelvo::test::MakeTempFolder("out") + "/list-" + std::to_string(kind) + "-" + std::to_string(std::rand()) + ".lst";
  std::FILE* f = std::fopen(path.c_str(), "w+b");
  r.rc = zelvo::WriteStoreList(f, root, kind, first, count, &r.found);
  std::fclose(f);
  std::string s = zelvo::test::ReadFile(path);
  r.bytes.assign(s.begin(), s.end());
  return r;
}

struct Entry {
  uint16_t id;
  uint8_t hour, minute, second;
  uint16_t ms, year;
  uint8_t month, day;
  std::string name;
};

// Checks the framing and item order of a store-list file and gives its entries.
std::vector<Entry> Entries(const std::vector<uint8_t>& bytes) {
  Decoded d = testlink::DecodeTaggedFile(bytes, true);
  EXPECT_EQ(d.sections.size(), 1u);
  std::vector<Entry> out;
  if (d.sections.size() != 1) return out;
  const testlink::Section& s = d.sections[0];
  EXPECT_EQ(s.storedCrc, s.computedCrc);
  EXPECT_EQ(s.storedCount, s.blocks.size());
  EXPECT_EQ(s.blocks.size() % 4, 0u);
  EXPECT_EQ(bytes.size(), 2 + 59 * (s.blocks.size() / 4) + 8);
  EXPECT_EQ(d.leadingCount, s.blocks.size() / 4);
  for (size_t i = 0; i + 3 < s.blocks.size(); i += 4) {
    EXPECT_EQ(s.blocks[i].tag, 256);
    EXPECT_EQ(s.blocks[i + 1].tag, 257);
    EXPECT_EQ(s.blocks[i + 2].tag, 258);
    EXPECT_EQ(s.blocks[i + 3].tag, 259);
    Entry e;
    e.id = s.blocks[i].at<uint16_t>(0);
    e.hour = s.blocks[i + 1].at<uint8_t>(0);
    e.minute = s.blocks[i + 1].at<uint8_t>(1);
    e.second = s.blocks[i + 1].at<uint8_t>(2);
    e.ms = s.blocks[i + 1].at<uint16_t>(3);
    e.year = s.blocks[i + 2].at<uint16_t>(0);
    e.month = s.blocks[i + 2].at<uint8_t>(2);
    e.day = s.blocks[i + 2].at<uint8_t>(3);
    const auto& v = s.blocks[i + 3].value;
    e.name.assign(v.begin(), v.end());
    e.name = e.name.c_str();
    out.push_back(e);
  }
  return out;
}

// A whole monitor record with its start and stop.
std::string MonitorAdm(uint32_t startS, uint32_t stopS, uint16_t stopMs) {
  testlink::MeasAdmBuilder adm;
  auto& head = adm.Block(0);
  std::memcpy(head.data() + 28, &startS, 4);
  std::memcpy(head.data() + 44, &stopS, 4);
  std::memcpy(head.data() + 48, &stopMs, 2);
  auto bytes = adm.Build();
  return std::string(bytes.begin(), bytes.end());
}

void ValidStore(const std::string& root, uint32_t id, const std::string& title, uint32_t startS) {
  std::string dat = testlink::DataFolder(root, id);
  WriteFile(dat + "/SETUP.BIN", testlink::SetupFile().title(title).start(startS, 250).bytes());
  WriteFile(dat + "/TREND/TRD.IDX", testlink::TrendIndex({}));
}

TEST(StoreList, EmptyUsedIndexGivesTenBytes) {
  std::string root = MakeTempFolder("empty") + "/DATA";
  WriteFile(root + "/USED.IDX", testlink::IndexFile({}));
  ListResult r = RunList(root, 3);
  EXPECT_EQ(r.rc, 0u);
  EXPECT_EQ(r.found, 0u);
  std::vector<uint8_t> want = {0, 0, 0x00, 0x24, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(r.bytes, want);
}

TEST(StoreList, DataStoresValidAndInvalid) {
  std::string root = MakeTempFolder("data") + "/DATA";
  // 2016-03-01 12:34:56 is 194531696 seconds after 2010-01-01.
  ValidStore(root, 1, "Feeder A", 194531696);
  std::filesystem::create_directories(testlink::DataFolder(root, 2));  // no SETUP.BIN
  // 3: no folder at all.
  ValidStore(root, 4, "monitor running", 100);
  WriteFile(testlink::DataFolder(root, 4) + "/SETUP.BIN",
            testlink::SetupFile().kind(1).title("m").start(100, 0).bytes());
  WriteFile(testlink::DataFolder(root, 4) + "/MEAS.ADM", MonitorAdm(100, 0, 0));
  WriteFile(testlink::DataFolder(root, 5) + "/SETUP.BIN",
            testlink::SetupFile().kind(1).title("monitor done").start(0, 0).bytes());
  WriteFile(testlink::DataFolder(root, 5) + "/MEAS.ADM", MonitorAdm(100, 0, 7));
  ValidStore(root, 6, "tiny file", 100);
  WriteFile(testlink::DataFolder(root, 6) + "/EVENTS/EVT.IDX", "x");  // smaller than 2 bytes
  WriteFile(testlink::DataFolder(root, 7) + "/SETUP.BIN", testlink::SetupFile().title("cut").bytes().substr(0, 100));
  WriteFile(root + "/USED.IDX", testlink::IndexFile({1, 0xFFFF, 2, 3, 4, 5, 6, 7}));

  ListResult r = RunList(root, 3);
  // The index names store 3, whose folder is gone: a damaged entry in its
  // place, no error.
  ASSERT_EQ(r.rc, 0u);
  std::vector<Entry> e = Entries(r.bytes);
  ASSERT_EQ(e.size(), 7u);
  EXPECT_EQ(r.found, 7u);
  EXPECT_EQ(e[0].id, 1);
  EXPECT_EQ(e[0].name, "Feeder A");
  EXPECT_EQ(e[0].year, 2016);
  EXPECT_EQ(e[0].month, 3);
  EXPECT_EQ(e[0].day, 1);
  EXPECT_EQ(e[0].hour, 12);
  EXPECT_EQ(e[0].minute, 34);
  EXPECT_EQ(e[0].second, 56);
  EXPECT_EQ(e[0].ms, 0);  // milliseconds stay 0 in store lists
  const uint16_t invalid[] = {2, 3, 4, 6, 7};
  const size_t at[] = {1, 2, 3, 5, 6};
  for (size_t k = 0; k < 5; ++k) {
    const Entry& x = e[at[k]];
    EXPECT_EQ(x.id, invalid[k]);
    EXPECT_EQ(x.name, "Invalid Store") << x.id;
    EXPECT_EQ(x.year + x.month + x.day + x.hour + x.minute + x.second + x.ms, 0) << x.id;
  }
  EXPECT_EQ(e[4].id, 5);
  EXPECT_EQ(e[4].name, "monitor done");
}

// A damaged setup makes its own store unreadable, never the whole list: a
// zero-filled SETUP.BIN (it reads revision 0), one cut inside its head, and a
// short file of no known revision are listed as invalid, the other stores stay.
TEST(StoreList, DamagedSetupHidesNoOtherStore) {
  std::string root = MakeTempFolder("rev") + "/DATA";
  ValidStore(root, 1, "one", 0);
  ValidStore(root, 2, "two", 0);
  WriteFile(testlink::DataFolder(root, 2) + "/SETUP.BIN", std::string(6420, '\0'));
  ValidStore(root, 3, "three", 0);
  ValidStore(root, 4, "four", 0);
  WriteFile(testlink::DataFolder(root, 4) + "/SETUP.BIN", testlink::SetupFile().revision(7).bytes().substr(0, 300));
  ValidStore(root, 5, "five", 0);
  ValidStore(root, 6, "six", 0);
  WriteFile(testlink::DataFolder(root, 6) + "/SETUP.BIN", testlink::SetupFile().bytes().substr(0, 30));
  WriteFile(root + "/USED.IDX", testlink::IndexFile({1, 2, 3, 4, 5, 6}));
  ListResult r = RunList(root, 3);
  ASSERT_EQ(r.rc, 0u);
  EXPECT_EQ(r.found, 6u);
  std::vector<std::string> names;
  for (const Entry& e : Entries(r.bytes)) names.push_back(e.name);
  const std::vector<std::string> want = {"one", "Invalid Store", "three", "Invalid Store", "five", "Invalid Store"};
  EXPECT_EQ(names, want);
}

// A whole SETUP.BIN of a revision this library does not know (a newer
// instrument's) ends the list: "The used DLL is not compatible ...", as
// before the damaged setups were listed as invalid.
TEST(StoreList, WholeSetupOfAnUnknownRevisionIsNotCompatible) {
  for (uint32_t revision : {7u, 17u}) {
    std::string root = MakeTempFolder("newer") + "/DATA";
    ValidStore(root, 1, "ok", 0);
    WriteFile(testlink::DataFolder(root, 2) + "/SETUP.BIN", testlink::SetupFile().revision(revision).bytes());
    WriteFile(root + "/USED.IDX", testlink::IndexFile({1, 2}));
    EXPECT_EQ(RunList(root, 3).rc, 1u) << revision;
  }
}

TEST(StoreList, IndexFailures) {
  std::string root = MakeTempFolder("idx") + "/DATA";
  std::filesystem::create_directories(root);
  EXPECT_EQ(RunList(root, 3).rc, 2u);  // no USED.IDX
  WriteFile(root + "/USED.IDX", testlink::IndexFile({1}, 3));
  EXPECT_EQ(RunList(root, 3).rc, 1u);
  EXPECT_EQ(RunList(root + "/nothing", 3).rc, 2u);
  uint32_t found = 5;
  EXPECT_EQ(zelvo::WriteStoreList(nullptr, root, 3, 0, 0, &found), 2u);
  // A result file that cannot take the bytes: 23, never success.
  WriteFile(root + "/USED.IDX", testlink::IndexFile({}));
  if (std::FILE* full = std::fopen("/dev/full", "wb")) {
    EXPECT_EQ(zelvo::WriteStoreList(full, root, 3, 0, 0, &found), 23u);
    std::fclose(full);
  }
}

TEST(StoreList, WindowOverTheUsedList) {
  std::string root = MakeTempFolder("window") + "/DATA";
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < 10005; ++i) ids.push_back(i + 1);
  WriteFile(root + "/USED.IDX", testlink::IndexFile(ids));
  for (uint32_t id : {2u, 3u, 4u, 9999u, 10000u, 10001u}) ValidStore(root, id, "s" + std::to_string(id), 0);
  struct Case {
    uint32_t first, count;
    std::vector<uint16_t> ids;
  };
  const Case cases[] = {
      {0, 0, {2, 3, 4, 9999, 10000}},                                               // positions up to 9999 only
      {9998, 0, {9999, 10000}},       {1, 2, {2, 3}}, {3, 1, {4}}, {20000, 0, {}},  // behind the end of the list
  };
  for (const Case& c : cases) {
    ListResult r = RunList(root, 3, c.first, c.count);
    ASSERT_EQ(r.rc, 0u);  // most ids have no folder: damaged entries
    // Every position of the window is listed, the stores with a folder by their names.
    const uint64_t end = c.count == 0 ? 10000 : uint64_t{c.first} + c.count;
    EXPECT_EQ(r.found, c.first < end ? end - c.first : 0) << c.first << " " << c.count;
    std::vector<uint16_t> got;
    for (const Entry& e : Entries(r.bytes))
      if (e.name != "Invalid Store") got.push_back(e.id);
    EXPECT_EQ(got, c.ids) << c.first << " " << c.count;
  }
}

void SetMtime(const std::string& path, std::time_t t) {
  utimbuf u{t, t};
  ASSERT_EQ(::utime(path.c_str(), &u), 0);
}

std::string StoreFileHead(const std::string& name, uint32_t rev = 16) {
  testlink::Bytes b;
  b.u32(rev).u32(0);
  std::string n = name;
  n.resize(40, '\0');
  b.raw(n.data(), 40).zeros(20);
  return b.s;
}

TEST(StoreList, ScreensLimitsAndTasksByFileTime) {
  std::string base = MakeTempFolder("files");
  const std::time_t t = 1500000000;
  std::tm local{};
  localtime_r(&t, &local);
  struct Case {
    uint32_t kind;
    const char* folder;
    std::vector<std::pair<uint32_t, std::string>> files;  // id, file name
    std::vector<uint32_t> used;                           // USED.IDX
    std::vector<uint16_t> listed;
  };
  // Each index also names a store whose file is gone (3, 8, 14): it is
  // listed as invalid, with no time.
  const Case cases[] = {
      {0, "SCREENS", {{1, "SCRN0001.INT"}, {2, "SCREEN2.INT"}, {4, "SCRN0004.INT"}}, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {1, "LIMITS", {{7, "LIMITS7.BIN"}}, {8, 7}, {8, 7}},
      {2, "TASKS", {{12, "TASK12.BIN"}, {13, "TASK13.BIN"}}, {12, 13, 14}, {12, 13, 14}},
  };
  for (const Case& c : cases) {
    std::string root = base + "/" + c.folder;
    std::set<uint32_t> withFile;
    for (const auto& [id, name] : c.files) {
      WriteFile(root + "/" + name, StoreFileHead("item " + std::to_string(id)));
      SetMtime(root + "/" + name, t);
      withFile.insert(id);
    }
    WriteFile(root + "/USED.IDX", testlink::IndexFile(c.used));
    ListResult r = RunList(root, c.kind);
    ASSERT_EQ(r.rc, 0u) << c.folder;
    std::vector<Entry> e = Entries(r.bytes);
    ASSERT_EQ(e.size(), c.listed.size()) << c.folder;
    for (size_t i = 0; i < e.size(); ++i) {
      EXPECT_EQ(e[i].id, c.listed[i]);
      if (!withFile.count(c.listed[i])) {
        EXPECT_EQ(e[i].name, "Invalid Store");
        EXPECT_EQ(e[i].year, 0);
        continue;
      }
      EXPECT_EQ(e[i].name, "item " + std::to_string(c.listed[i]));
      EXPECT_EQ(e[i].year, local.tm_year + 1900);
      EXPECT_EQ(e[i].month, local.tm_mon + 1);
      EXPECT_EQ(e[i].day, local.tm_mday);
      EXPECT_EQ(e[i].hour, local.tm_hour);
      EXPECT_EQ(e[i].minute, local.tm_min);
      EXPECT_EQ(e[i].second, local.tm_sec);
    }
  }
  // A task file whose head of a revision this library does not know ends the
  // list with 1.
  WriteFile(base + "/TASKS/TASK14.BIN", StoreFileHead("old", 5));
  EXPECT_EQ(RunList(base + "/TASKS", 2).rc, 1u);
}

std::vector<std::string> Names(const ListResult& r) {
  std::vector<std::string> names;
  for (const Entry& e : Entries(r.bytes)) names.push_back(std::to_string(e.id) + " " + e.name);
  return names;
}

// One damaged entry or a damaged index hid the intact stores: a screen file
// cut to 3 bytes failed the whole screen list (2), and a USED.IDX cut in half
// listed 2 of 5 stores with code 0. The list now holds every intact store, a
// damaged one as "Invalid Store", and says when the index is damaged.
TEST(StoreList, DamagedIndexOrEntryHidesNoIntactStore) {
  struct Case {
    const char* what;
    uint32_t kind;
    std::string used;                                        // USED.IDX
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    uint32_t rc;
    std::vector<std::string> listed;
  };
  const std::string idx5 = testlink::IndexFile({1, 2, 3, 4, 5});
  const std::string unused = testlink::IndexFile({6, 7});
  std::vector<std::pair<std::string, std::string>> screens;
  for (uint32_t id = 1; id <= 5; ++id)
    screens.emplace_back("SCRN000" + std::to_string(id) + ".INT", StoreFileHead("screen " + std::to_string(id)));
  auto with = [&](size_t i, const std::string& bytes) {
    auto s = screens;
    s[i].second = bytes;
    return s;
  };
  auto without = [&](size_t i) {
    auto s = screens;
    s.erase(s.begin() + static_cast<long>(i));
    return s;
  };
  const std::vector<std::string> all = {"1 screen 1", "2 screen 2", "3 screen 3", "4 screen 4", "5 screen 5"};
  const Case cases[] = {
      {"a screen cut to 3 bytes",
       0,
       idx5,
       with(1, "abc"),
       0,
       {"1 screen 1", "2 Invalid Store", "3 screen 3", "4 screen 4", "5 screen 5"}},
      {"a screen zero-filled",
       0,
       idx5,
       with(2, std::string(60, '\0')),
       0,
       {"1 screen 1", "2 screen 2", "3 Invalid Store", "4 screen 4", "5 screen 5"}},
      {"a screen the index names deleted",
       0,
       idx5,
       without(3),
       0,
       {"1 screen 1", "2 screen 2", "3 screen 3", "4 Invalid Store", "5 screen 5"}},
      {"the index cut in half, inside an id", 0, idx5.substr(0, idx5.size() / 2 + 2), screens,
       zelvo::ZLV_STORE_INDEX_DAMAGED, all},
      {"the index cut inside an id", 0, idx5.substr(0, 10), screens, zelvo::ZLV_STORE_INDEX_DAMAGED, all},
      {"a free store's file left",
       0,
       testlink::IndexFile({1, 2, 3, 4}),
       screens,
       0,
       {"1 screen 1", "2 screen 2", "3 screen 3", "4 screen 4"}},
  };
  for (const Case& c : cases) {
    const std::string root = MakeTempFolder("damaged-list") + "/SCREENS";
    WriteFile(root + "/USED.IDX", c.used);
    // Store 5 is free in the last case: UNUSED.IDX names it.
    WriteFile(root + "/UNUSED.IDX",
              std::string(c.what) == "a free store's file left" ? testlink::IndexFile({5, 6}) : unused);
    for (const auto& [name, bytes] : c.files) WriteFile(root + "/" + name, bytes);
    const ListResult r = RunList(root, c.kind);
    EXPECT_EQ(r.rc, c.rc) << c.what;
    EXPECT_EQ(Names(r), c.listed) << c.what;
  }
}

// The data stores that USED.IDX cut inside an id has lost are found by their
// folders and listed after the ones it still names.
TEST(StoreList, DataStoresTheIndexLostAreListed) {
  const std::string root = MakeTempFolder("lost") + "/DATA";
  for (uint32_t id = 1; id <= 5; ++id) ValidStore(root, id, "store " + std::to_string(id), 0);
  WriteFile(testlink::DataFolder(root, 4) + "/SETUP.BIN", std::string(6420, '\0'));
  const std::string used = testlink::IndexFile({1, 2, 3, 4, 5});
  WriteFile(root + "/USED.IDX", used.substr(0, 4 + 2 * 4 + 1));
  WriteFile(root + "/UNUSED.IDX", testlink::IndexFile({6, 7}));
  const ListResult r = RunList(root, 3);
  EXPECT_EQ(r.rc, zelvo::ZLV_STORE_INDEX_DAMAGED);
  const std::vector<std::string> want = {"1 store 1", "2 store 2", "3 store 3", "4 Invalid Store", "5 store 5"};
  EXPECT_EQ(Names(r), want);
}

}  // namespace

namespace {

// A whole USED.IDX (ids after its revision) that matches its folder answers
// 0. One that reads whole but lost stores (halved at an id's end, its
// revision alone) left them out with 0: the stores neither index names are
// found by their folders and the index is damaged (36), as one that ends
// inside an id is. A store it names whose folder is gone is a damaged entry.
TEST(StoreList, AWholeLookingIndexThatLostStoresHidThem) {
  struct Case {
    const char* what;
    std::string used;
    uint32_t rc;
    std::vector<std::string> listed;
  };
  const std::string one = testlink::IndexFile({1});
  const std::vector<std::string> all = {"1 store 1", "2 store 2", "3 store 3"};
  const Case cases[] = {
      {"whole", testlink::IndexFile({1, 2, 3}), 0, all},
      {"its revision alone", testlink::IndexFile({}), zelvo::ZLV_STORE_INDEX_DAMAGED, all},
      {"a store whose folder is gone",
       testlink::IndexFile({1, 2, 3, 4}),
       0,
       {"1 store 1", "2 store 2", "3 store 3", "4 Invalid Store"}},
      {"cut after an id", testlink::IndexFile({1, 2, 3}).substr(0, 8), zelvo::ZLV_STORE_INDEX_DAMAGED, all},
      {"cut inside an id", one + std::string("\x02\x00", 2), zelvo::ZLV_STORE_INDEX_DAMAGED, all},
  };
  for (const Case& c : cases) {
    const std::string root = MakeTempFolder("whole-index") + "/DATA";
    for (uint32_t id = 1; id <= 3; ++id) ValidStore(root, id, "store " + std::to_string(id), 0);
    WriteFile(root + "/USED.IDX", c.used);
    WriteFile(root + "/UNUSED.IDX", testlink::IndexFile({5, 6}));
    const ListResult r = RunList(root, 3);
    EXPECT_EQ(r.rc, c.rc) << c.what;
    EXPECT_EQ(r.found, c.listed.size()) << c.what;
    EXPECT_EQ(Names(r), c.listed) << c.what;
  }
}

// A USED.IDX that named a store twice listed it twice: the download dialog
// showed the measurement twice. It is listed once, where the index first
// names it, also when that position lies before the window asked for.
TEST(StoreList, StoreTheIndexNamesTwiceWasListedTwice) {
  const std::string root = MakeTempFolder("twice") + "/DATA";
  for (uint32_t id = 1; id <= 3; ++id) ValidStore(root, id, "store " + std::to_string(id), 0);
  WriteFile(root + "/USED.IDX", testlink::IndexFile({1, 2, 1, 3, 2}));
  struct Case {
    uint32_t first, count;
    std::vector<std::string> listed;
  } cases[] = {
      {0, 0, {"1 store 1", "2 store 2", "3 store 3"}},
      {2, 0, {"3 store 3"}},
      {1, 3, {"2 store 2", "3 store 3"}},
  };
  for (const Case& c : cases) {
    const ListResult r = RunList(root, 3, c.first, c.count);
    EXPECT_EQ(r.rc, 0u) << c.first;
    EXPECT_EQ(Names(r), c.listed) << c.first << " " << c.count;
  }
}

}  // namespace
