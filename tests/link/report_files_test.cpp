// The EN 50160 and GOST 32145 report files and the direct report buffer:
// through the application object on a store folder, through the loaded
// library from a card folder, a WiFi card and the serial mirror against the
// instrument simulator; read back by the program's result-file reader and
// by the report text dump.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/file/monitor_report_io.h"
#include "kestrum/zelvo_tavik.h"
#include "lib/link/api/instrument_link_app.h"
#include "lib/link/results/report_dump.h"
#include "lib/link/results/report_writer.h"
#include "tests/link/support/card_http_server.h"
#include "tests/link/support/report_file_builder.h"
#include "tests/link/support/report_store_builder.h"
#include "tests/link/support/store_folder_builder.h"
#include "tests/link/support/temp_folder.h"
#include "tools/simulator/sim_process.h"

namespace fs = std::filesystem;
using namespace zelvo;
using testlink::ReportStore;

namespace {

// Copies the bytes out with memcpy because fields in these files sit at odd offsets. A read that
// would pass the end of the string gives zero, so on a file cut short Parse sees a tag that does
// not match instead of stray memory.
template <typename T>
T At(const std::string& s, size_t off) {
  T v{};
  if (off + sizeof v <= s.size()) std::memcpy(&v, s.data() + off, sizeof v);
  return v;
}

// A report file cut into its sections by the layout: the 482-byte device
// section, the header items of the given sizes, the rows of `cells` cells.
struct ReportParts {
  // The header and rows keep the two-byte tags in front of each item, because the CRC in an end
  // block is counted over tags and contents together.
  std::string device, header, rows;  // the parts' bytes, end blocks excluded
  std::vector<std::string> items;
  // A row tag is (parameter + 304) << 5 with the phase in the low five bits.
  std::vector<uint16_t> rowTags;
  std::vector<std::string> rowCells;
  uint32_t headerCount = 0, rowCount = 0;
  uint16_t headerCrc = 0, rowCrc = 0;
  // Stays false on each early return of Parse, so the tests assert it before they index into the
  // parts.
  bool whole = false;  // the file ends right after the second end block
};

// Walks the file once with `at` as the cursor: device section, tagged header items, end block,
// rows, end block. The item sizes and cells per row come from the caller because the file does not
// state them. On a tag that does not fit, it returns what was collected so far.
ReportParts Parse(const std::string& f, const std::vector<size_t>& itemSizes, size_t cells) {
  ReportParts p;
  size_t at = 482;
  if (f.size() < at) return p;
  p.device = f.substr(0, at);
  const size_t headerStart = at;
  for (size_t n : itemSizes) {
    if (At<uint16_t>(f, at) != 0x2320) return p;
    p.items.push_back(f.substr(at + 2, n));
    at += 2 + n;
  }
  p.header = f.substr(headerStart, at - headerStart);
  // An end block is eight bytes: the tag 0x2400, a 32-bit item count and a 16-bit CRC.
  if (At<uint16_t>(f, at) != 0x2400) return p;
  p.headerCount = At<uint32_t>(f, at + 2);
  p.headerCrc = At<uint16_t>(f, at + 6);
  at += 8;
  const size_t rowStart = at;
  const size_t rowSize = 2 + cells * 40;
  // Rows have no count in front, so the end tag stops the loop. It cannot be taken for a row:
  // 0x2400 is 288 << 5, while row tags start from 304 << 5, which is 0x2600.
  while (at + 2 <= f.size() && At<uint16_t>(f, at) != 0x2400) {
    p.rowTags.push_back(At<uint16_t>(f, at));
    p.rowCells.push_back(f.substr(at + 2, cells * 40));
    at += rowSize;
  }
  p.rows = f.substr(rowStart, at - rowStart);
  p.rowCount = At<uint32_t>(f, at + 2);
  p.rowCrc = At<uint16_t>(f, at + 6);
  // Both a missing end block and bytes after it make this false. A last row cut short does too, as
  // `at` has then moved past the end of the file.
  p.whole = at + 8 == f.size();
  return p;
}

// Payload sizes without the two-byte tags. The fourth item is the block of limit texts, 40 bytes
// each: 21 here, 27 in the GOST file.
const std::vector<size_t> k50160Items = {4, 4, 20, 21 * 40, 4, 4};
// The ten leading items are followed by twelve single texts of 40 bytes, which makes the 22 items
// the header's end block counts.
std::vector<size_t> Gost32145Items() {
  std::vector<size_t> s = {4, 4, 20, 27 * 40, 4, 4, 4, 4, 4, 4};
  s.insert(s.end(), 12, 40);
  return s;
}

// The text runs to its first zero byte, so padding after it is dropped while leading and trailing
// blanks are kept and compared. The caller must keep i within the cells given.
std::string CellOf(const std::string& cells, size_t i) { return std::string(cells.c_str() + 40 * i); }

// The card: store 1 the fixture, store 2 the same with another owner, store
// 3 of data revision 1, store 4 without MEAS.ADM; USED.IDX lists them.
std::string MakeCard(const std::string& card) {
  {
    ReportStore s;
    s.WriteToCard(card, 1);
  }
  {
    ReportStore s;
    s.setup.Device("14001234", "Quade-II", "4.1.7", "2026-03-01", "b", "Another owner", "Substation 4",
                   "Main street 1");
    s.WriteToCard(card, 2);
  }
  {
    ReportStore s;
    s.WriteToCard(card, 3);
    // Written over the MEAS.ADM that WriteToCard has just made, so this has to come second.
    testlink::FixedAdm fixed(1);
    test::WriteFile(card + "/ZELVO/DATA/DAT00003/MEAS.ADM", std::string(fixed.bytes.begin(), fixed.bytes.end()));
  }
  {
    ReportStore s;
    s.WriteToCard(card, 4);
    fs::remove(card + "/ZELVO/DATA/DAT00004/MEAS.ADM");
  }
  // Store 4 is listed although its MEAS.ADM is gone. That sets it apart from an id in no list: the
  // queries answer ZLV_SD_CARD_ERROR for 4 and ZLV_INVALID_ID for 9.
  test::WriteFile(card + "/ZELVO/DATA/USED.IDX", testlink::IndexFile({1, 2, 3, 4}));
  return card + "/ZELVO/DATA";
}

}  // namespace

// ---------------------------------------------------------------------------
class ReportFiles : public testing::Test {
 protected:
  // The application object gets no port, as these tests read from a folder. ForceState stands in
  // for the store list and the overview that would otherwise have to come before a report query.
  void SetUp() override {
    app = std::make_unique<InstrumentLinkApp>(nullptr);
    base = test::MakeTempFolder("rf-work") + "/base";
    out = test::MakeTempFolder("rf-out");
    data = MakeCard(test::MakeTempFolder("rf-card"));
    ASSERT_EQ(app->InitDll(base.c_str()), ZLV_NO_ERROR);
    ASSERT_EQ(app->OpenFolder(data.c_str()), ZLV_NO_ERROR);
    app->apiState().ForceState(kStateMeasurementSelected);
  }
  // Gives the file's bytes, or an empty string when the query left no file. A wrong return code is
  // recorded but does not stop the test, so callers check the size before they parse.
  std::string Query(bool gost, uint32_t id, const char* name, int32_t expect = ZLV_NO_ERROR) {
    const int32_t rc =
        gost ? app->Query32145Report(id, out.c_str(), name) : app->Query50160Report(id, out.c_str(), name);
    EXPECT_EQ(rc, expect) << name;
    return test::Exists(out + "/" + name) ? test::ReadFile(out + "/" + name) : std::string();
  }
  std::unique_ptr<InstrumentLinkApp> app;
  std::string base, out, data;
};

TEST_F(ReportFiles, En50160File) {
  const std::string f = Query(false, 1, "r.50160");
  // 482 for the device, 888 for the header (876 bytes of items and six tags), 93 rows of 2 + 4 *
  // 40 = 162 bytes, and two end blocks of 8: 482 + 888 + 8 + 15066 + 8 = 16452.
  ASSERT_EQ(f.size(), 16452u);
  const ReportParts p = Parse(f, k50160Items, 4);
  ASSERT_TRUE(p.whole);
  EXPECT_EQ(At<uint16_t>(p.device, 0), 0x22A0);
  EXPECT_STREQ(p.device.c_str() + 2, "Quade-II");
  ASSERT_EQ(p.items.size(), 6u);
  EXPECT_EQ(p.headerCount, 6u);
  EXPECT_EQ(p.headerCrc, testlink::ReportFileBuilder::Crc(p.header));
  EXPECT_EQ(At<uint32_t>(p.items[0], 0), 0u);
  // The bits of the float 230.0, which the reader gives back as UDin.
  EXPECT_EQ(At<uint32_t>(p.items[1], 0), 0x43660000u);
  EXPECT_EQ(std::string(p.items[2].c_str()), "EN50160 LV");
  EXPECT_EQ(CellOf(p.items[3], 0), " 207.0 ");
  // The GOST file holds slots 0 to 26 without gaps. Here six are left out, three of them before
  // slot 13, so slot 13 moves to cell 10 and slot 26 to cell 20.
  EXPECT_EQ(CellOf(p.items[3], 10), " 207");  // slot 13: the EN file has no Pst slots
  EXPECT_EQ(CellOf(p.items[3], 20), "99.5");  // slot 26
  EXPECT_EQ(At<uint32_t>(p.items[4], 0), 1u);
  EXPECT_EQ(At<uint32_t>(p.items[5], 0), 40u);

  ASSERT_EQ(p.rowTags.size(), 93u);
  EXPECT_EQ(p.rowCount, 93u);
  EXPECT_EQ(p.rowCrc, testlink::ReportFileBuilder::Crc(p.rows));
  // (78 + 304) << 5 is 12224, or 0x2FC0. The reader takes the 304 off again and reports parameter
  // 78.
  EXPECT_EQ(p.rowTags[0], ((78 + 304) << 5) | 0);
  EXPECT_EQ(p.rowTags[8], ((301 + 304) << 5) | 2);  // harmonic 2, phase 2
  // Parameters 197 and 198 belong to the GOST file, where the next test finds them at rows 89 and
  // 81.
  for (uint16_t tag : p.rowTags) {
    EXPECT_NE(tag >> 5, 197 + 304);
    EXPECT_NE(tag >> 5, 198 + 304);
  }
  EXPECT_EQ(CellOf(p.rowCells[0], 1), "230.25");
  EXPECT_EQ(CellOf(p.rowCells[81], 0), "  2");  // the dips row, after the three Plt rows
}

TEST_F(ReportFiles, Gost32145File) {
  const std::string f = Query(true, 1, "r.32145");
  // 482 for the device, 1656 for the header (1612 bytes of items and 22 tags), 97 rows of 2 + 10 *
  // 40 = 402 bytes, and two end blocks of 8: 482 + 1656 + 8 + 38994 + 8 = 41148.
  ASSERT_EQ(f.size(), 41148u);
  const ReportParts p = Parse(f, Gost32145Items(), 10);
  ASSERT_TRUE(p.whole);
  EXPECT_EQ(p.headerCount, 22u);
  EXPECT_EQ(p.headerCrc, testlink::ReportFileBuilder::Crc(p.header));
  EXPECT_EQ(CellOf(p.items[3], 24), " 49.5 ");
  // Items 6 to 9 are the lowest and highest measured frequency, then the lowest and highest
  // measured voltage, as raw floats.
  EXPECT_EQ(At<float>(p.items[6], 0), 48.5f);
  EXPECT_EQ(At<float>(p.items[7], 0), 50.75f);
  EXPECT_EQ(At<float>(p.items[8], 0), 198.5f);
  EXPECT_EQ(At<float>(p.items[9], 0), 261.5f);
  const char* kTexts[12] = {"0.5%", "0.5%", "2.5%", "2.5%", "0.1%",  "0.1%",
                            "0.1%", "0.1%", "0.1%", "0.1%", "0.02%", "0.02%"};
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(std::string(p.items[10 + i].c_str()), kTexts[i]) << i;

  ASSERT_EQ(p.rowTags.size(), 97u);
  EXPECT_EQ(p.rowCount, 97u);
  EXPECT_EQ(p.rowCrc, testlink::ReportFileBuilder::Crc(p.rows));
  EXPECT_EQ(p.rowTags[81] >> 5, 198 + 304);
  EXPECT_EQ(p.rowTags[89] >> 5, 197 + 304);
  EXPECT_EQ(CellOf(p.rowCells[3], 5), "50.0 ");
  EXPECT_EQ(CellOf(p.rowCells[90], 8), "2.5 ");
}

TEST_F(ReportFiles, TheEndBlocksCoverTheirOwnPartOnly) {
  for (bool gost : {false, true}) {
    const std::string a = Query(gost, 1, gost ? "a.32145" : "a.50160");
    const std::string b = Query(gost, 2, gost ? "b.32145" : "b.50160");
    ASSERT_EQ(a.size(), b.size());
    EXPECT_NE(a.substr(0, 482), b.substr(0, 482));
    // The tails hold both end blocks. Had either CRC taken in the device section, the other owner
    // would show up here.
    EXPECT_EQ(a.substr(482), b.substr(482)) << "neither part nor CRC changes with a device byte";
  }
}

TEST_F(ReportFiles, ReadBackByTheProgramAndTheDump) {
  Query(false, 1, "r.50160");
  Query(true, 1, "r.32145");
  auto en = std::make_unique<ks::MONITOR_50160_REPORT>();
  ASSERT_TRUE(ks::ReadMonitor50160ResultFile(out + "/r.50160", en.get()));
  EXPECT_EQ(ks::MonitorText(en->DeviceType), "Quade-II");
  EXPECT_EQ(ks::MonitorText(en->DeviceOwner), "Owner Ltd");
  EXPECT_EQ(en->UDin, 230.0f);
  EXPECT_EQ(ks::MonitorText(en->Limits), "EN50160 LV");
  EXPECT_EQ(ks::MonitorText(en->LimitTexts[1]), " 253.0 ");
  EXPECT_EQ(en->MonitorNrOfHarmonicForThd, 40u);
  EXPECT_EQ(en->Results[0].Parameter, 78u);
  EXPECT_EQ(ks::MonitorText(en->Results[0].Texts[3]), "1");
  EXPECT_EQ(en->Results[92].Parameter, 95u);
  EXPECT_EQ(en->Results[92].Phase, 2u);
  // The 93 rows fill entries 0 to 92, so the first entry after them must still be zero.
  EXPECT_EQ(en->Results[93].Parameter, 0u);

  auto gost = std::make_unique<ks::MONITOR_32145_REPORT>();
  ASSERT_TRUE(ks::ReadMonitor32145ResultFile(out + "/r.32145", gost.get()));
  EXPECT_EQ(ks::MonitorText(gost->SpecTexts[0]), "0.5%");
  EXPECT_EQ(ks::MonitorText(gost->SpecTexts[11]), "0.02%");
  EXPECT_EQ(ks::MonitorText(gost->LimitTexts[25]), " 50.5");
  EXPECT_EQ(gost->MinMeasHz, 48.5f);
  EXPECT_EQ(gost->MaxMeasVolt, 261.5f);
  EXPECT_EQ(ks::MonitorText(gost->Results[0].Texts[7]), "10.0 ");
  EXPECT_EQ(ks::MonitorText(gost->Results[88].Texts[8]), "9.9 ");
  EXPECT_EQ(gost->Results[96].Parameter, 95u);

  for (bool isGost : {false, true}) {
    std::FILE* in = std::fopen((out + (isGost ? "/r.32145" : "/r.50160")).c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::FILE* text = std::tmpfile();
    EXPECT_TRUE(isGost ? Dump32145ReportAsText(in, text) : Dump50160ReportAsText(in, text));
    // fgetc gives EOF only when nothing is left, so a dump that stopped before the second end
    // block would be caught even if it returned true.
    EXPECT_EQ(std::fgetc(in), EOF) << "the dump read the file to its end";
    std::fclose(in);
    std::fclose(text);
  }
}

TEST_F(ReportFiles, DirectBufferAndFailures) {
  // The buffer is handled as 32-bit words, 410644 / 4 = 102661 of them. The fill pattern lets the
  // failure cases below tell an untouched buffer from a written one.
  std::vector<uint32_t> buffer(410644 / 4, 0xEEEEEEEEu);
  ASSERT_EQ(app->QueryDirect50160Report(1, buffer.data()), ZLV_NO_ERROR);
  const std::string b(reinterpret_cast<const char*>(buffer.data()), 410644);
  EXPECT_EQ(At<uint32_t>(b, 1460), 0x43660000u);
  EXPECT_EQ(At<float>(b, 2596), 48.5f);
  EXPECT_EQ(At<float>(b, 2600), 50.75f);
  EXPECT_EQ(At<float>(b, 2604), 198.5f);
  EXPECT_EQ(At<float>(b, 2608), 261.5f);
  EXPECT_EQ(At<float>(b, 2612), 199.0f);
  EXPECT_EQ(At<float>(b, 2620 + 4), 261.5f);  // phase 1's highest
  EXPECT_EQ(std::string(b.c_str() + 1484), " 207.0 ");
  // The results start at 2644. Eight bytes come before the first entry's texts, and one text of 40
  // bytes is skipped, so this is cell 1 of the first row, the same 230.25 as in the file.
  EXPECT_EQ(std::string(b.c_str() + 2644 + 8 + 40), "230.25");
  // A null buffer is accepted and still reports success.
  EXPECT_EQ(app->QueryDirect50160Report(1, nullptr), ZLV_NO_ERROR);
  int32_t received = -1, toDo = -1;
  ASSERT_EQ(app->QueryBytesReceivedToDo(&received, &toDo), ZLV_NO_ERROR);
  EXPECT_EQ(received, 39168);
  EXPECT_EQ(toDo, 0);

  struct Case {
    uint32_t id;
    int32_t rc;
  } cases[] = {{3, ZLV_NOT_SUPPORTED}, {4, ZLV_SD_CARD_ERROR}, {9, ZLV_INVALID_ID}, {0x10000, ZLV_INVALID_ID}};
  for (const Case& c : cases) {
    std::fill(buffer.begin(), buffer.end(), 0xEEEEEEEEu);
    EXPECT_EQ(app->QueryDirect50160Report(c.id, buffer.data()), c.rc) << c.id;
    // Word 365 is byte 1460, where a successful query puts the 230.0 checked above.
    EXPECT_EQ(buffer[365], 0xEEEEEEEEu) << "nothing copied on a failure";
    Query(false, c.id, "bad.50160", c.rc);
    Query(true, c.id, "bad.32145", c.rc);
  }
  // Holds only while this test makes no successful file query before it, since `out` is shared by
  // every call to Query.
  EXPECT_TRUE(fs::is_empty(out)) << "a failed query leaves no file";
  EXPECT_EQ(app->apiState().state(), kStateMeasurementSelected) << "the report queries do not commit";
}

// ---------------------------------------------------------------------------
// The loaded library: the same bytes from the card folder, a WiFi card and
// the serial mirror.
namespace {

// Loads the shared library at run time and calls it through its exported functions. SetUp makes
// reference files with an application object linked into the test, and each test compares the
// library's files with them byte for byte, whatever the source of the data.
class ReportExports : public testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("KESTRUM_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    // RTLD_NOW makes an unresolved symbol fail here and not at some later call. RTLD_LOCAL keeps
    // the library's symbols from serving libraries loaded later.
    handle_ = dlopen((std::string(bin) + "/libs/libZelvo_Tavik.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
// clang-format off
#define BIND(name) name = reinterpret_cast<zelvo::name##_fn>(dlsym(handle_, #name)); ASSERT_NE(name, nullptr);
    // Each BIND fills the member of the same name and ends SetUp if the export is missing, so an
    // unbound function is never called by a test.
    BIND(ZelvoTavik_InitDLL) BIND(ZelvoTavik_OpenFolder) BIND(ZelvoTavik_CancelDLL) BIND(ZelvoTavik_QueryStoreList)
    BIND(ZelvoTavik_QueryMeasurementOverview) BIND(ZelvoTavik_Query50160Report) BIND(ZelvoTavik_Query32145Report)
    BIND(ZelvoTavik_QueryDirect50160Report) BIND(ZelvoTavik_SetPortDevice) BIND(ZelvoTavik_InitCommunication)
    BIND(ZelvoTavik_Connect) BIND(ZelvoTavik_InstrumentHold) BIND(ZelvoTavik_Disconnect)
#undef BIND
        // clang-format on
        base_ = test::MakeTempFolder("rx");
    out_ = base_ + "/out";
    fs::create_directories(out_);
    ASSERT_EQ(ZelvoTavik_InitDLL((base_ + "/work").c_str()), 0);

    // The reference: the application object over a card folder.
    InstrumentLinkApp app(nullptr);
    // A work folder of its own keeps the reference object apart from the loaded library, which was
    // started on "/work".
    ASSERT_EQ(app.InitDll((base_ + "/ref-work").c_str()), 0);
    ASSERT_EQ(app.OpenFolder(MakeCard(base_ + "/ref").c_str()), 0);
    app.apiState().ForceState(kStateMeasurementSelected);
    ASSERT_EQ(app.Query50160Report(1, out_.c_str(), "ref.50160"), 0);
    ASSERT_EQ(app.Query32145Report(1, out_.c_str(), "ref.32145"), 0);
    ref50160_ = test::ReadFile(out_ + "/ref.50160");
    ref32145_ = test::ReadFile(out_ + "/ref.32145");
  }
  // googletest runs this even after a fatal failure in SetUp, so both the function and the handle
  // may still be null. CancelDLL has to come before dlclose, after which the pointer leads
  // nowhere.
  void TearDown() override {
    if (ZelvoTavik_CancelDLL) ZelvoTavik_CancelDLL();
    if (handle_) dlclose(handle_);
  }

  // A store list and the overview (which commits whatever its result) lead
  // to the report queries; then all three of store 1 and the failures.
  void ListAndQuery(const char* tag) {
    uint32_t found = 0;
    // A fatal assertion in this helper or the next leaves only the helper. The calling test
    // carries on, which lets the serial test still disconnect.
    ASSERT_EQ(ZelvoTavik_QueryStoreList(3, 0, 0, &found, out_.c_str(), (std::string(tag) + ".lst").c_str()), 0);
    QueryAfterList(tag);
  }
  void QueryAfterList(const char* tag) {
    // The result is not checked because the call is made for the state it leaves, the one the
    // reference object was given by ForceState.
    ZelvoTavik_QueryMeasurementOverview(1, out_.c_str(), (std::string(tag) + ".ovr").c_str());
    const std::string en = std::string(tag) + ".50160", gost = std::string(tag) + ".32145";
    ASSERT_EQ(ZelvoTavik_Query50160Report(1, out_.c_str(), en.c_str()), 0);
    ASSERT_EQ(ZelvoTavik_Query32145Report(1, out_.c_str(), gost.c_str()), 0);
    EXPECT_EQ(test::ReadFile(out_ + "/" + en), ref50160_) << tag;
    EXPECT_EQ(test::ReadFile(out_ + "/" + gost), ref32145_) << tag;
    std::vector<uint32_t> buffer(410644 / 4);
    ASSERT_EQ(ZelvoTavik_QueryDirect50160Report(1, buffer.data()), 0);
    EXPECT_EQ(buffer[1460 / 4], 0x43660000u);
    // Revision 1: 9; no MEAS.ADM: 2; no file after either.
    EXPECT_EQ(ZelvoTavik_Query50160Report(3, out_.c_str(), "x"), ZLV_NOT_SUPPORTED) << tag;
    EXPECT_EQ(ZelvoTavik_Query32145Report(4, out_.c_str(), "x"), ZLV_SD_CARD_ERROR) << tag;
    // Both refused queries used the name "x", so one look covers the two.
    EXPECT_FALSE(test::Exists(out_ + "/x"));
  }

  void* handle_ = nullptr;
  std::string base_, out_, ref50160_, ref32145_;
// clang-format off
#define MEMBER(name) zelvo::name##_fn name = nullptr;
  // The pointers start as null so that TearDown can tell whether SetUp got as far as binding them.
  MEMBER(ZelvoTavik_InitDLL) MEMBER(ZelvoTavik_OpenFolder) MEMBER(ZelvoTavik_CancelDLL)
  MEMBER(ZelvoTavik_QueryStoreList) MEMBER(ZelvoTavik_QueryMeasurementOverview) MEMBER(ZelvoTavik_Query50160Report)
  MEMBER(ZelvoTavik_Query32145Report) MEMBER(ZelvoTavik_QueryDirect50160Report) MEMBER(ZelvoTavik_SetPortDevice)
  MEMBER(ZelvoTavik_InitCommunication) MEMBER(ZelvoTavik_Connect) MEMBER(ZelvoTavik_InstrumentHold)
  MEMBER(ZelvoTavik_Disconnect)
#undef MEMBER
  // clang-format on
};

}  // namespace

TEST_F(ReportExports, FromTheCardFolder) {
  ASSERT_EQ(ZelvoTavik_OpenFolder(MakeCard(base_ + "/card").c_str()), 0);
  ListAndQuery("card");
}

TEST_F(ReportExports, FromAWifiCard) {
  const std::string card = base_ + "/wifi";
  // The returned folder path is not needed: the server publishes the card's root, and the library
  // reaches the data folder through the URL.
  MakeCard(card);
  test::CardHttpServer server(card);
  // The list comes from a local folder, so the queries after it read only the card.
  ASSERT_EQ(ZelvoTavik_OpenFolder(MakeCard(base_ + "/listed").c_str()), 0);
  uint32_t found = 0;
  ASSERT_EQ(ZelvoTavik_QueryStoreList(3, 0, 0, &found, out_.c_str(), "w.lst"), 0);
  // Changes the source while the list already taken stays in use, so QueryAfterList goes on
  // without listing again.
  ASSERT_EQ(ZelvoTavik_OpenFolder(server.Url("/ZELVO/DATA/").c_str()), 0);
  fs::remove_all(base_ + "/listed");  // only the card can answer now
  QueryAfterList("wifi");
}

TEST_F(ReportExports, ThroughTheSerialMirror) {
  const std::string store = base_ + "/instrument";
  MakeCard(store);
  // The simulator lives until the end of the test body, so the Disconnect below still has a
  // partner on the line.
  tavikSim::SimProcess sim;
  const std::string dev = sim.Start({"--store", store, "--block", "4096"});
  // Ties port number 5 to the simulator's device. It must come before the two calls that name the
  // port only by number.
  ASSERT_EQ(ZelvoTavik_SetPortDevice(5, dev.c_str()), 0);
  char id[15000] = {};
  ASSERT_EQ(ZelvoTavik_InitCommunication(5, 115200, 0, id), 0);
  ASSERT_EQ(ZelvoTavik_Connect(5, 115200, id), 0);
  ASSERT_EQ(ZelvoTavik_InstrumentHold(), 0);
  ListAndQuery("serial");
  // Shows that the data came by way of the mirror, a copy of the instrument's folders kept below
  // the work folder given to InitDLL.
  EXPECT_TRUE(test::Exists(base_ + "/work/USB-SD/ZELVO/DATA/DAT00001/MEAS.ADM"));
  ZelvoTavik_Disconnect();
}

TEST(ReportWriter, Failures) {
  StandardsReportBlock report;
  ReportWriter writer;
  EXPECT_EQ(writer.Write50160Report(report, nullptr), ZLV_NO_WRITE_ACCESS);
  EXPECT_EQ(writer.Write32145Report(report, nullptr), ZLV_NO_WRITE_ACCESS);
  // A write that falls short: an unbuffered file on a full device.
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  // Without this, stdio could keep the bytes in its buffer and report success, and the full device
  // would show only at a flush or close. setvbuf has to be called before any other operation on
  // the stream.
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(writer.Write50160Report(report, full), ZLV_FILE_ACCESS_ERROR);
  EXPECT_EQ(writer.Write32145Report(report, full), ZLV_FILE_ACCESS_ERROR);
  std::fclose(full);
  // The part builders refuse a null cursor and a cursor without room.
  uint32_t count = 7;
  EXPECT_FALSE(Write50160Header(nullptr, report, &count));
  EXPECT_FALSE(Write32145Rows(nullptr, report, &count));
  // The tagged GOST header takes 1656 bytes. The first three items would fit in 100, but the block
  // of limit texts alone needs 1082.
  uint8_t small[100];
  RecordBuffer cursor(small, sizeof small);
  EXPECT_FALSE(Write32145Header(&cursor, report, &count));
  // An empty report has no rows: both row parts hold no item.
  FixedRecordBuffer<16> none;
  EXPECT_TRUE(Write50160Rows(&none, report, &count));
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(none.size(), 0u);
}
