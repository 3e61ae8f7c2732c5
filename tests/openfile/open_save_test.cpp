// Whole measurement files made with the independent byte builder, opened into
// a measurement, saved and reopened.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/file/hxqo_config.h"
#include "app/file/measurement_file.h"
#include "app/file/monitor_report_io.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/record_kinds.h"
#include "app/model/records.h"
#include "app/platform/le_io.h"
#include "app/platform/replacement_file.h"
#include "tests/file/hxqo_builder.h"
#include "tests/support/killed_writer.h"
#include "tools/demo/demo_measurement.h"

namespace ks::file {
namespace {

namespace fs = std::filesystem;
using kstest::Bytes;

class ScriptedDialogs : public FileDialogs {
 public:
  Answer answer = Answer::No;
  int asked = 0;
  std::string question;  // the last one asked, its caption first
  std::vector<std::string> notices;
  Answer Ask(const std::string& text, const std::string& caption) override {
    ++asked;
    question = caption + "\n" + text;
    return answer;
  }
  void Notice(const std::string& text) override { notices.push_back(text); }
};

class OpenSave : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* bin = std::getenv("KESTRUM_BIN_DIR"))
      SetKestrumDbLibraryPath(std::string(bin) + "/libs/libKestrumDB.so");
    dir_ = fs::temp_directory_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  static void Write(const std::string& path, const std::vector<uint8_t>& d) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
  }
  static std::vector<uint8_t> Read(const std::string& path) {
    std::vector<uint8_t> d;
    io::ReadWholeFile(path, d);
    return d;
  }
  fs::path dir_;
};

kstest::ConfigText Text(int appMode, char tipo = '5') {
  kstest::ConfigText t;
  t.tipo = tipo;
  t.tags = kstest::StandardTags(appMode);
  return t;
}

// The tail of a 5.4 file outside application mode 20.
void Tail(Bytes& f) {
  f.f64(46000.0).f64(46002.0).u8(1).u8(0).f32(2.5f);
  f.zeros(24 * 4).i32(510);
}

Bytes MonitorBlock(bool gost) {
  Bytes b;
  b.add(kstest::MonitorEvents(gost ? std::vector<kstest::MonitorEventBytes>{}
                                   : std::vector<kstest::MonitorEventBytes>{{1, 4, 46000.0, 0.001, 180.0f, 2, 1, 3}},
                              true));
  b.add(kstest::MonitorDevice(281u << 5, gost ? "go" : "en", gost)).add(kstest::MonitorItems(gost));
  b.add(kstest::MonitorEnd(0, 0));
  b.add(kstest::MonitorResults({{kstest::EntryTag(gost ? 197 : 81, gost ? 1 : 0), gost ? 10 : 4}}));
  b.add(kstest::MonitorEnd(0, 0));
  return b;
}

// A monitor-mode file with records of several families, screens, notes and both
// blocks. statusBase other than 0 gives channel c of the Medida records the
// status word statusBase + c.
Bytes FullFile(uint32_t statusBase = 0) {
  Bytes f = kstest::FileHead("5.4", Text(1), {"note 1", "note 2"}, true);
  Tail(f);
  f.f64(1.0 / 144).u32(9);
  std::vector<kstest::Triple> eight(8);
  for (int c = 0; c < 8; ++c) {
    // The absent channels 4..7 carry the word of the slot they share, 4.
    const uint32_t status = statusBase ? statusBase + static_cast<uint32_t>(std::min(c, 4)) : 0;
    eight[c] = {c < 4, status, 228.0f + c, 232.0f + c, 230.0f + c};
  }
  f.u8(0).add(kstest::PerChannelTriple(46000.1, eight, true));
  f.u8(172).f64(46000.1).u32(1).u8(1).u32(2).f32(10).f32(30).f32(20);
  f.u8(75).f64(46000.1).u32(2).u8(1).u32(0).f32(0.4f).u8(0).u32(1);
  f.u8(84).f64(46000.2).f64(0.001).u32(8).u8(0).u8(1).u32(2).f32(5).f32(-5).u8(0).u8(0).u8(0).u8(0).u8(0).u8(0);
  f.u8(82).f64(46000.3).f64(0.0001).u8(1).u8(1).u8(0).zeros(32).u32(8);
  for (int c = 0; c < 8; ++c) {
    f.u8(c == 0);
    if (c == 0) f.u32(2).f32(1).f32(2).u32(1).f32(1.5f);
  }
  f.u8(48).f64(46000.4).i32(1).i32(0).f32(20.0f).u8(0).u8(1).u32(5).u32(6).zeros(32).u32(2).f32(7).f32(8);
  f.u8(0).add(kstest::PerChannelTriple(46000.2, eight, true));
  f.u8(66).f64(46000.5).u32(4).raw("BM\x01\x02");
  f.u8(66).f64(46000.6).u32(2).raw("BM");
  f.add(MonitorBlock(false)).add(MonitorBlock(true));
  return f;
}

// The record image of a fixed-layout record, for comparing two measurements.
std::vector<uint8_t> Image(const Base& r) {
  size_t n = RecordSize(r.type);
  if (r.type == 82 || r.type == 66) n = sizeof(Base);
  const auto* p = reinterpret_cast<const uint8_t*>(&r);
  return std::vector<uint8_t>(p, p + n);
}

TEST_F(OpenSave, RoundTripIsStableAndKeepsEveryRecord) {
  std::string src = Path("full.hxqo");
  Write(src, FullFile().d);
  ScriptedDialogs dlg;
  bool renamed = false;
  Measurement first;
  ASSERT_TRUE(OpenMeasurementFile(src, first, dlg, {}, renamed)) << (dlg.notices.empty() ? "" : dlg.notices[0]);
  EXPECT_EQ(first.config.notes, (std::vector<std::string>{"note 1", "note 2"}));
  ASSERT_EQ(first.records.ItemCount(), 7);
  ASSERT_EQ(first.screens.size(), 2u);
  EXPECT_EQ(first.storeTimeStamp, 46000.1);  // the first record that is not an event
  EXPECT_EQ(first.report50160->Events.size(), 1u);

  std::string a = Path("a.hxqo"), b = Path("b.hxqo");
  ASSERT_TRUE(SaveMeasurementFile(a, first, dlg));
  Measurement second;
  ASSERT_TRUE(OpenMeasurementFile(a, second, dlg, {}, renamed));
  ASSERT_TRUE(SaveMeasurementFile(b, second, dlg));
  EXPECT_EQ(Read(a), Read(b));
  ASSERT_EQ(second.records.ItemCount(), first.records.ItemCount());
  for (int32_t i = 0; i < first.records.ItemCount(); ++i) {
    std::vector<uint8_t> x = Image(*first.records.ItemAt(i));
    std::vector<uint8_t> y = Image(*second.records.ItemAt(i));
    EXPECT_EQ(x, y) << "record " << i;
  }
  EXPECT_EQ(second.screens[1]->length, 2u);
  EXPECT_EQ(second.report50160->Events.size(), 1u);
  EXPECT_EQ(second.config.KSVer, 5300);
  EXPECT_TRUE(dlg.notices.empty());
}

// The open appends every record through the container, whose mode follows
// the file's instrument type: in database mode the library copies the record's
// bytes, in memory mode the container makes a copy of the record. The records
// of one opened file appended in both modes must keep the same images, the
// Medida status words included.
TEST_F(OpenSave, MemoryModeCloneKeepsStatusWords) {
  const uint32_t statusBase = 0x0A0B0C00u;
  const std::string src = Path("status.hxqo");
  Write(src, FullFile(statusBase).d);
  ScriptedDialogs dlg;
  bool renamed = false;
  Measurement opened;
  ASSERT_TRUE(OpenMeasurementFile(src, opened, dlg, {}, renamed));
  ASSERT_TRUE(opened.records.IsDatabaseMode());
  const auto* first = static_cast<const Medida*>(opened.records.ItemAt(0));
  ASSERT_EQ(first->type, 0);
  ASSERT_EQ(first->statusWords[0], statusBase) << "the file's status words are read";

  vector memory;
  memory.SetOwnerDeviceType('4');
  vector database;
  database.SetOwnerDeviceType('5');
  for (int32_t i = 0; i < opened.records.ItemCount(); ++i) {
    memory.AppendCopy(*opened.records.ItemAt(i));
    database.AppendCopy(*opened.records.ItemAt(i));
  }
  ASSERT_FALSE(memory.IsDatabaseMode());
  ASSERT_TRUE(database.IsDatabaseMode());
  ASSERT_EQ(memory.ItemCount(), opened.records.ItemCount());
  ASSERT_EQ(database.ItemCount(), opened.records.ItemCount());
  for (int32_t i = 0; i < opened.records.ItemCount(); ++i) {
    const std::vector<uint8_t> read = Image(*opened.records.ItemAt(i));
    EXPECT_EQ(Image(*memory.ItemAt(i)), read) << "memory mode, record " << i;
    EXPECT_EQ(Image(*database.ItemAt(i)), read) << "database mode, record " << i;
  }
}

TEST_F(OpenSave, OlderExtensionRenameOffer) {
  struct Case {
    FileDialogs::Answer answer;
    bool targetExists;
    bool opened, renamed;
  } cases[] = {
      {FileDialogs::Answer::No, false, true, false},
      {FileDialogs::Answer::Yes, false, false, true},
      {FileDialogs::Answer::Yes, true, true, false},  // the move fails: read as it is
  };
  int n = 0;
  for (auto& c : cases) {
    std::string sub = Path("case" + std::to_string(n++) + ".hxq");
    fs::create_directories(sub);  // a folder whose name has the old extension too
    std::string path = sub + "/run.hxq";
    Write(path, FullFile().d);
    if (c.targetExists) Write(sub + "/run.hxqo", {1, 2, 3});
    ScriptedDialogs dlg;
    dlg.answer = c.answer;
    bool renamed = false;
    std::string newPath;
    Measurement m;
    EXPECT_EQ(OpenMeasurementFile(path, m, dlg, {}, renamed, &newPath), c.opened);
    EXPECT_EQ(dlg.asked, 1);
    EXPECT_EQ(renamed, c.renamed);
    if (c.renamed) {
      EXPECT_EQ(newPath, sub + "/run.hxqo");
      EXPECT_FALSE(fs::exists(path));
      Measurement again;
      EXPECT_TRUE(OpenMeasurementFile(newPath, again, dlg, {}, renamed));
      EXPECT_EQ(again.records.ItemCount(), 7);
    } else {
      EXPECT_TRUE(fs::exists(path));
    }
    if (c.targetExists) {
      EXPECT_EQ(Read(sub + "/run.hxqo").size(), 3u);
    }
  }
}

TEST_F(OpenSave, RefusedFilesSayWhy) {
  ScriptedDialogs dlg;
  bool renamed = false;
  struct Case {
    std::vector<uint8_t> bytes;
    const char* notice;
  };
  Bytes classic = kstest::FileHead("5.4", Text(15, '1'), {}, true);
  Bytes whole = FullFile();
  // Cut inside the last screen's image, before the monitor blocks.
  size_t cutAt = whole.d.size() - MonitorBlock(false).size() - MonitorBlock(true).size() - 1;
  std::vector<uint8_t> cut(whole.d.begin(), whole.d.begin() + static_cast<long>(cutAt));
  std::vector<uint8_t> magic(40, 'x');
  Bytes v35 = kstest::FileHead("3.5", Text(15), {}, false);
  // The file and why, under "Can not read file."
  const std::string damagedHead = "Its header is damaged, or it is no measurement file of this program.";
  // The last screen's image is longer than what is left of the file.
  const std::string cutRecord = "Record 9 of the 9 the file holds is damaged.";
  Case cases[] = {{classic.d, "Please use Kestrum Classic to view this data."},
                  {cut, cutRecord.c_str()},
                  {magic, damagedHead.c_str()},
                  {v35.d, damagedHead.c_str()}};
  int n = 0;
  for (auto& c : cases) {
    std::string p = Path("bad" + std::to_string(n++) + ".hxqo");
    Write(p, c.bytes);
    dlg.notices.clear();
    Measurement m;
    EXPECT_FALSE(OpenMeasurementFile(p, m, dlg, {}, renamed)) << c.notice;
    ASSERT_EQ(dlg.notices.size(), 1u) << c.notice;
    const std::string expected = c.notice == std::string("Please use Kestrum Classic to view this data.")
                                     ? c.notice
                                     : "Can not read file.\n" + p + "\n" + c.notice;
    EXPECT_EQ(dlg.notices[0], expected);
  }
  // In a batch run the failure goes to the caller instead.
  Measurement m;
  EXPECT_THROW(OpenMeasurementFile(Path("bad1.hxqo"), m, dlg, {true}, renamed), MeasurementFileError);
}

// A FIFO named *.hxqo blocked the open for ever, and an empty, missing or
// unreadable file was refused with nothing but a line on stderr, while a
// folder got "Can not read file.": only a regular file is opened, every other
// refusal says the read error at once (in a batch run it is thrown).
TEST_F(OpenSave, RegressionAFifoHungAndAnEmptyFileWasRefusedSilently) {
  ASSERT_EQ(::mkfifo(Path("fifo.hxqo").c_str(), 0600), 0);
  Write(Path("empty.hxqo"), {});
  fs::create_directories(Path("folder.hxqo"));
  Write(Path("locked.hxqo"), FullFile().d);
  fs::permissions(Path("locked.hxqo"), fs::perms::none);
  const bool rootReadsAnything = ::geteuid() == 0;
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {{"fifo.hxqo", "It is not a file but a device or a pipe."},
               {"empty.hxqo", "The file is empty."},
               {"folder.hxqo", "It is a folder, not a file."},
               {"missing.hxqo", std::strerror(ENOENT)},
               {"locked.hxqo", std::strerror(EACCES)}};
  for (const auto& c : cases) {
    const std::string name = c.name;
    SCOPED_TRACE(name);
    if (name == "locked.hxqo" && rootReadsAnything) continue;
    ScriptedDialogs dlg;
    bool renamed = false;
    Measurement m;
    EXPECT_FALSE(OpenMeasurementFile(Path(name), m, dlg, {}, renamed));
    EXPECT_EQ(dlg.notices, std::vector<std::string>{"Can not read file.\n" + Path(name) + "\n" + c.reason});
    Measurement batch;
    EXPECT_THROW(OpenMeasurementFile(Path(name), batch, dlg, {true}, renamed), MeasurementFileError);
    EXPECT_EQ(dlg.notices.size(), 1u);
  }
  fs::permissions(Path("locked.hxqo"), fs::perms::owner_all);
}

TEST_F(OpenSave, TddIsSynthesisedOncePerIntervalBlock) {
  auto block = [](Bytes& f, double t, bool withTdd) {
    std::vector<kstest::Triple> cur(8), fund(8), thd(8);
    for (int c = 0; c < 8; ++c) {
      cur[c] = {c >= 4, 0, 9.0f, 11.0f, 10.0f};
      fund[c] = {c >= 4, 0, 8.0f, 10.0f, 9.0f};
      thd[c] = {true, 0, 0.1f, 0.3f, 0.2f};
    }
    f.u8(2).add(kstest::PerChannelTriple(t, cur, true));
    f.u8(100).add(kstest::PerChannelTriple(t, fund, true));
    f.u8(113).add(kstest::PerChannelTriple(t, thd, true));
    if (withTdd) f.u8(150).add(kstest::PerChannelTriple(t, thd, true));
  };
  for (bool withTdd : {false, true}) {
    Bytes f = kstest::FileHead("5.4", Text(15), {}, true);
    Tail(f);
    f.f64(1.0 / 144).u32(withTdd ? 8 : 6);
    block(f, 46000.1, withTdd);
    block(f, 46000.2, withTdd);
    std::string p = Path(withTdd ? "tdd.hxqo" : "notdd.hxqo");
    Write(p, f.d);
    ScriptedDialogs dlg;
    bool renamed = false;
    Measurement m;
    ASSERT_TRUE(OpenMeasurementFile(p, m, dlg, {}, renamed));
    EXPECT_EQ(m.records.CountOfType(150), 2);
    EXPECT_EQ(m.tddScaled, !withTdd);
    if (!withTdd) {
      const auto* tdd = static_cast<const Medida*>(m.records.ItemAt(3));
      ASSERT_EQ(tdd->type, 150);
      int slot = MaskBitSlot(4, tdd->mask);
      EXPECT_FLOAT_EQ(tdd->avgValues[slot], 9.0f * 0.2f);  // fundamental x THD (harmonic scale %H1)
    }
  }
}

TEST_F(OpenSave, FailedSaveLeavesTheOldFileIntact) {
  std::string src = Path("orig.hxqo");
  Write(src, FullFile().d);
  std::vector<uint8_t> before = Read(src);
  ScriptedDialogs dlg;
  bool renamed = false;
  Measurement m;
  ASSERT_TRUE(OpenMeasurementFile(src, m, dlg, {}, renamed));

  // A folder we may not write to (root ignores the mode: then skip this part).
  std::string ro = Path("ro");
  fs::create_directories(ro);
  fs::copy_file(src, ro + "/orig.hxqo");
  ::chmod(ro.c_str(), 0500);
  if (::access(ro.c_str(), W_OK) != 0) {
    EXPECT_FALSE(SaveMeasurementFile(ro + "/orig.hxqo", m, dlg));
    EXPECT_EQ(Read(ro + "/orig.hxqo"), before);
  }
  ::chmod(ro.c_str(), 0700);

  // A full disk, made with a file-size limit in a child process.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim {
      4096, 4096
    };
    setrlimit(RLIMIT_FSIZE, &lim);
    ScriptedDialogs childDlg;
    bool ok = SaveMeasurementFile(src, m, childDlg);
    // The notice names the file and the system's reason.
    const std::string want = "Can not write file.\n" + src + ": " + std::strerror(EFBIG);
    _exit(!ok && childDlg.notices.size() == 1 && childDlg.notices[0] == want ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(Read(src), before);
  for (auto& e : fs::directory_iterator(dir_)) EXPECT_EQ(e.path().string().find(".tmp-"), std::string::npos);
}

// The demonstration measurement goes through the writer and reads back whole.
TEST_F(OpenSave, DemoMeasurementSavesAndReopens) {
  Measurement m;
  demo::BuildDemoMeasurement(m.config, [&](Base* r) { m.records.Append(OwnedRecord(r)); });
  m.records.SetOwnerDeviceType('5');
  ScriptedDialogs dlg;
  std::string p = Path("demo.hxqo");
  ASSERT_TRUE(SaveMeasurementFile(p, m, dlg));
  Measurement back;
  bool renamed = false;
  ASSERT_TRUE(OpenMeasurementFile(p, back, dlg, {}, renamed));
  EXPECT_EQ(back.records.ItemCount(), m.records.ItemCount());
  // Dips, swells and the interruption of the three phases, the dips of its two
  // wave events among them.
  EXPECT_EQ(back.records.CountOfType(68) + back.records.CountOfType(80) + back.records.CountOfType(73), 10);
  EXPECT_EQ(back.config.measName, "Demo week");
}

// The monitor-mode demonstration measurement as make_demo writes it (the
// records kept in memory).
void BuildMonitorDemo(Measurement& m) {
  demo::BuildMonitorDemoMeasurement(
      m.config, [&](Base* r) { m.records.Append(OwnedRecord(r)); }, m.report50160->Events);
  demo::FillMonitorReportBlocks(m.records, demo::MonitorDemoLimits(), m.config, *m.report50160, *m.report32145);
  m.report32145->Events = m.report50160->Events;
}

void BuildWaveformDemo(Measurement& m) {
  demo::BuildWaveformDemoMeasurement(m.config, [&](Base* r) { m.records.Append(OwnedRecord(r)); });
}

// The offset of the record count (after the configuration and the interval).
size_t RecordCountOffset(const std::vector<uint8_t>& bytes) {
  io::SpanSource in(bytes);
  Configuration c;
  const FileStart start = ReadFileStart(in, c);
  ReadConfigBlock(in, c, start.version);
  return in.pos() + sizeof(double);
}

size_t StoredReportBytes(const Measurement& m) {
  io::BufferWriter w;
  io::BufferSink out(w);
  EXPECT_TRUE(WriteMonitor50160(m.report50160.get(), &out));
  EXPECT_TRUE(WriteMonitor32145(m.report32145.get(), &out));
  return w.size();
}

// Opening fails as a read error: the notice, and in a batch run the exception.
void ExpectReadError(const std::string& path, const std::string& what) {
  ScriptedDialogs dlg;
  bool renamed = false;
  Measurement m;
  EXPECT_FALSE(OpenMeasurementFile(path, m, dlg, {}, renamed)) << what;
  ASSERT_EQ(dlg.notices.size(), 1u) << what;
  // The file and why under the message.
  const std::string head = "Can not read file.\n" + path + "\n";
  EXPECT_EQ(dlg.notices[0].rfind(head, 0), 0u) << what << ": " << dlg.notices[0];
  EXPECT_GT(dlg.notices[0].size(), head.size()) << what;
  Measurement b;
  EXPECT_THROW(OpenMeasurementFile(path, b, dlg, {true}, renamed), MeasurementFileError) << what;
}

TEST_F(OpenSave, MonitorFileCutInItsReportBlocksIsAReadError) {
  Measurement m;
  BuildMonitorDemo(m);
  ScriptedDialogs dlg;
  const std::string whole = Path("monitor.hxqo");
  ASSERT_TRUE(SaveMeasurementFile(whole, m, dlg));
  const std::vector<uint8_t> bytes = Read(whole);
  const size_t blocks = StoredReportBytes(m);
  ASSERT_GT(bytes.size(), blocks);
  {
    Measurement back;
    bool renamed = false;
    ASSERT_TRUE(OpenMeasurementFile(whole, back, dlg, {}, renamed));
    EXPECT_EQ(back.report50160->Events.size(), m.report50160->Events.size());
    EXPECT_EQ(back.report32145->Results[0].Parameter, m.report32145->Results[0].Parameter);
  }
  // Cuts anywhere in the two blocks: right after the records, between the
  // blocks, inside each, one byte short of the end.
  const size_t recordsEnd = bytes.size() - blocks;
  io::BufferWriter en;
  io::BufferSink enOut(en);
  ASSERT_TRUE(WriteMonitor50160(m.report50160.get(), &enOut));
  std::vector<size_t> cuts = {recordsEnd, recordsEnd + 1, recordsEnd + en.size(), bytes.size() - 1};
  for (size_t at = recordsEnd + 3; at < bytes.size(); at += 997) cuts.push_back(at);
  const std::string cut = Path("cut.hxqo");
  for (size_t at : cuts) {
    Write(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(at)));
    ExpectReadError(cut, "cut at " + std::to_string(at) + " of " + std::to_string(bytes.size()));
  }
}

TEST_F(OpenSave, RecordCountThatDisagreesWithTheFileIsAReadError) {
  Measurement waveform, monitor;
  BuildWaveformDemo(waveform);
  BuildMonitorDemo(monitor);
  ScriptedDialogs dlg;
  struct Case {
    const char* what;
    Measurement& m;
    uint32_t (*count)(uint32_t);
  } cases[] = {
      {"waveform, half the count", waveform, [](uint32_t n) { return n / 2; }},
      {"waveform, one record less", waveform, [](uint32_t n) { return n - 1; }},
      {"monitor, count 0", monitor, [](uint32_t) { return 0u; }},
      {"monitor, one record less", monitor, [](uint32_t n) { return n - 1; }},
      {"monitor, one record more", monitor, [](uint32_t n) { return n + 1; }},
  };
  for (const Case& c : cases) {
    const std::string p = Path("count.hxqo");
    ASSERT_TRUE(SaveMeasurementFile(p, c.m, dlg)) << c.what;
    std::vector<uint8_t> bytes = Read(p);
    const size_t at = RecordCountOffset(bytes);
    uint32_t n = 0;
    std::memcpy(&n, bytes.data() + at, 4);
    ASSERT_EQ(n, static_cast<uint32_t>(c.m.records.ItemCount())) << c.what;
    n = c.count(n);
    std::memcpy(bytes.data() + at, &n, 4);
    Write(p, bytes);
    ExpectReadError(p, c.what);
  }
  // Bytes after a whole file are damage too.
  const std::string p = Path("longer.hxqo");
  ASSERT_TRUE(SaveMeasurementFile(p, waveform, dlg));
  std::vector<uint8_t> longer = Read(p);
  longer.push_back(0);
  Write(p, longer);
  ExpectReadError(p, "a byte after the GOST 32145 block");
}

// The demonstration files with one changed bit in a tag of their
// configuration line opened and saved a made-up value: the waveform file's
// <nde>-1 as <nde>-\x11 saved <nde>0</nde>, the monitor file's </ns> as </ns6
// saved the serial number TV5-001401 as "X". Both are read errors now.
TEST_F(OpenSave, RegressionAFlippedBitInAConfigurationTagSavedAMadeUpValue) {
  Measurement waveform, monitor;
  BuildWaveformDemo(waveform);
  BuildMonitorDemo(monitor);
  ScriptedDialogs dlg;
  struct Case {
    const char* what;
    Measurement& m;
    std::string find;
    size_t offset;  // of the byte in find
    uint8_t flip;
  } cases[] = {
      {"waveform, nde", waveform, "<nde>-1</nde>", 6, 0x20},
      {"monitor, ns", monitor, "</ns>", 4, 0x08},
  };
  for (const Case& c : cases) {
    const std::string p = Path("flipped.hxqo");
    ASSERT_TRUE(SaveMeasurementFile(p, c.m, dlg)) << c.what;
    std::vector<uint8_t> bytes = Read(p);
    const std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find(c.find);
    ASSERT_NE(at, std::string::npos) << c.what;
    bytes[at + c.offset] ^= c.flip;
    Write(p, bytes);
    ExpectReadError(p, c.what);
  }
}

// The monitor demonstration with its name changed to "<ns> monitor day"
// (its length kept) opened with an empty name and the serial number
// " monitor day</measName><fw>V05.20</fw><ns>TV5-001", and its copy kept
// them, 23 bytes longer. It opens with its own name and serial number, and
// its copy, saved and opened again, has both too.
TEST_F(OpenSave, RegressionANameHoldingATagOpenedWithAnotherSerialNumber) {
  Measurement monitor;
  BuildMonitorDemo(monitor);
  ScriptedDialogs dlg;
  const std::string p = Path("tagname.hxqo"), copy = Path("tagcopy.hxqo");
  ASSERT_TRUE(SaveMeasurementFile(p, monitor, dlg));
  std::vector<uint8_t> bytes = Read(p);
  const std::string text(bytes.begin(), bytes.end()), from = "<measName>Demo monitor day<";
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  const std::string name = "<ns> monitor day";
  std::copy(name.begin(), name.end(), bytes.begin() + static_cast<long>(at + 10));
  Write(p, bytes);
  Measurement opened;
  bool renamed = false;
  ASSERT_TRUE(OpenMeasurementFile(p, opened, dlg, {}, renamed)) << (dlg.notices.empty() ? "" : dlg.notices[0]);
  EXPECT_EQ(opened.config.measName, name);
  EXPECT_EQ(opened.config.ns, "TV5-001401");
  EXPECT_EQ(opened.config.fw, "V05.20");
  ASSERT_TRUE(SaveMeasurementFile(copy, opened, dlg));
  Measurement again;
  ASSERT_TRUE(OpenMeasurementFile(copy, again, dlg, {}, renamed));
  EXPECT_EQ(again.config.measName, name);
  EXPECT_EQ(again.config.ns, "TV5-001401");
  EXPECT_EQ(again.config.fw, "V05.20");
  EXPECT_EQ(again.records.ItemCount(), monitor.records.ItemCount());
  // Only the name's '<' is written otherwise: three bytes longer.
  EXPECT_EQ(Read(copy).size(), bytes.size() + 3);
}

// A measurement downloaded in a mode the program's table does not name saved
// that mode and could never be opened again; it opens now and saves the
// same bytes back.
TEST_F(OpenSave, RegressionAModeAboveTwentySavedAndCouldNeverBeOpenedAgain) {
  Measurement m;
  BuildWaveformDemo(m);
  m.config.appMode = 25;
  ScriptedDialogs dlg;
  const std::string a = Path("mode25.hxqo"), b = Path("again.hxqo");
  ASSERT_TRUE(SaveMeasurementFile(a, m, dlg));
  Measurement back;
  bool renamed = false;
  ASSERT_TRUE(OpenMeasurementFile(a, back, dlg, {}, renamed)) << (dlg.notices.empty() ? "" : dlg.notices[0]);
  EXPECT_EQ(back.config.appMode, 25);
  EXPECT_EQ(back.records.ItemCount(), m.records.ItemCount());
  ASSERT_TRUE(SaveMeasurementFile(b, back, dlg));
  EXPECT_EQ(Read(a), Read(b));
}

// A waveform file whose record count names fewer records than it holds was
// told "a monitor report block is cut short": the reader took the records
// left over for the report blocks. The error says that the file holds more
// records than its count names; a count that names too many says at which of
// its records the read failed.
TEST_F(OpenSave, RegressionATooSmallRecordCountWasToldAsACutMonitorBlock) {
  Measurement waveform, monitor;
  BuildWaveformDemo(waveform);
  BuildMonitorDemo(monitor);
  ScriptedDialogs dlg;
  struct Case {
    const char* what;
    Measurement& m;
    uint32_t (*count)(uint32_t);
    const char *before, *after;  // what the error says around the count written
  } cases[] = {
      {"waveform, one record less", waveform, [](uint32_t n) { return n - 1; }, "The file holds more records than the ",
       " its record count names."},
      {"waveform, half the count", waveform, [](uint32_t n) { return n / 2; }, "The file holds more records than the ",
       " its record count names."},
      {"monitor, count 0", monitor, [](uint32_t) { return 0u; }, "The file holds more records than the ",
       " its record count names."},
      {"waveform, one record more", waveform, [](uint32_t n) { return n + 1; }, " of the ",
       " the file holds is damaged."},
      {"monitor, twice the count", monitor, [](uint32_t n) { return 2 * n; }, " of the ",
       " the file holds is damaged."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string p = Path("count.hxqo");
    ASSERT_TRUE(SaveMeasurementFile(p, c.m, dlg));
    std::vector<uint8_t> bytes = Read(p);
    const size_t at = RecordCountOffset(bytes);
    uint32_t n = 0;
    std::memcpy(&n, bytes.data() + at, 4);
    n = c.count(n);
    std::memcpy(bytes.data() + at, &n, 4);
    Write(p, bytes);
    const std::string said = c.before + std::to_string(n) + c.after;
    Measurement back;
    bool renamed = false;
    try {
      OpenMeasurementFile(p, back, dlg, {true}, renamed);
      ADD_FAILURE() << "opened";
    } catch (const MeasurementFileError& e) {
      EXPECT_NE(std::string(e.what()).find(said), std::string::npos) << e.what();
    }
  }
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST_F(OpenSave, SaveOverAPrivateFileKeepsItsMode) {
  Write(Path("src.hxqo"), FullFile().d);
  ScriptedDialogs dlg;
  bool renamed = false;
  Measurement m;
  ASSERT_TRUE(OpenMeasurementFile(Path("src.hxqo"), m, dlg, {}, renamed));
  const mode_t umask = ::umask(022);
  struct Case {
    mode_t before;  // 0: a new file
    bool batch;
    mode_t after;
  } cases[] = {{0600, false, 0600}, {0600, true, 0600}, {0640, false, 0640}, {0, false, 0644}};
  for (const Case& c : cases) {
    const std::string p = Path("private.hxqo");
    fs::remove(p);
    if (c.before) {
      Write(p, {1, 2, 3});
      ASSERT_EQ(::chmod(p.c_str(), c.before), 0);
    }
    ASSERT_TRUE(SaveMeasurementFile(p, m, dlg, {c.batch}));
    EXPECT_EQ(ModeOf(p), c.after) << std::oct << c.before << (c.batch ? " batch" : "");
  }
  ::umask(umask);
}

using kstest::NamesIn;

// The demonstration's energy rose to 1.83 MWh a phase while its power stayed
// at 4-16 kW: the energy is the running sum of its active power over the
// ten-minute intervals before.
TEST_F(OpenSave, DemoEnergyIsTheIntegralOfItsPower) {
  Measurement m;
  demo::BuildDemoMeasurement(m.config, [&](Base* r) { m.records.Append(OwnedRecord(r)); });
  double integral[4] = {0, 0, 0, 0};
  int energies = 0;
  for (int32_t i = 0; i < m.records.ItemCount(); ++i) {
    const Base* r = m.records.ItemAt(i);
    if (r->type == code::PActiva) {
      const auto& p = static_cast<const Medida&>(*r);
      for (int c = 0; c < 4; ++c) integral[c] += p.avgValues[c] * (10.0 / 60.0);
    } else if (r->type == code::EActiva) {
      const auto& e = static_cast<const Medida&>(*r);
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(e.avgValues[c], integral[c], 1e-3 * integral[c] + 1.0) << i << " " << c;
      ++energies;
    }
  }
  EXPECT_GT(energies, 1000);
}

TEST_F(OpenSave, KilledSaveLeavesNoTemporary) {
  // The records in memory: the child saves them without the database's threads.
  Measurement m;
  demo::BuildDemoMeasurement(m.config, [&](Base* r) { m.records.Append(OwnedRecord(r)); });
  ScriptedDialogs dlg;
  const std::string p = Path("week.hxqo");
  ASSERT_TRUE(SaveMeasurementFile(p, m, dlg));
  const std::vector<uint8_t> saved = Read(p);
  const bool unnamed = io::UnnamedTemporariesIn(dir_.string());

  // A child saves over and over; it is killed while it holds its temporary.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ScriptedDialogs childDlg;
    for (;;)
      if (!SaveMeasurementFile(p, m, childDlg)) _exit(1);
  }
  ASSERT_TRUE(kstest::KillWhileItWrites(child, dir_.string(), p, {"week.hxqo"}, unnamed))
      << "the child ended, or never held its temporary without a name";
  EXPECT_EQ(Read(p), saved);
  if (unnamed) {
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"week.hxqo"});
  } else {
    // Where every temporary has a name, the killed writer's goes at the next save.
    ASSERT_TRUE(SaveMeasurementFile(p, m, dlg));
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"week.hxqo"});
  }

  // A temporary of a dead process (a kill between its naming and the rename,
  // or a file system without unnamed files) goes at the next save; another
  // live process's stays.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  int status = 0;
  waitpid(gone, &status, 0);
  const std::string dead = "week.hxqo.tmp-" + std::to_string(gone) + "-0";
  const std::string live = "week.hxqo.tmp-" + std::to_string(::getppid()) + "-0";
  Write(Path(dead), {1});
  Write(Path(live), {1});
  ASSERT_TRUE(SaveMeasurementFile(p, m, dlg));
  EXPECT_EQ(NamesIn(dir_), (std::set<std::string>{"week.hxqo", live}));
}

// A save that could not begin (no folder, a file where the folder should be)
// closed the dialog with nothing written and only a line on stderr: it tells
// "Can not write file." with the reason, as a failed write does.
TEST_F(OpenSave, RegressionASaveThatCouldNotBeginFailedSilently) {
  Measurement m;
  demo::BuildDemoMeasurement(m.config, [&](Base* r) { m.records.Append(OwnedRecord(r)); });
  Write(Path("plain"), {1});
  struct Case {
    std::string path;
    int reason;
  } cases[] = {{Path("missing/x.hxqo"), ENOENT}, {Path("plain/x.hxqo"), ENOTDIR}};
  for (const Case& c : cases) {
    ScriptedDialogs dlg;
    EXPECT_FALSE(SaveMeasurementFile(c.path, m, dlg)) << c.path;
    EXPECT_EQ(dlg.notices, std::vector<std::string>{"Can not write file.\n" + c.path + ": " + std::strerror(c.reason)});
    EXPECT_THROW(SaveMeasurementFile(c.path, m, dlg, {true}), MeasurementFileError) << c.path;
  }
  EXPECT_EQ(NamesIn(dir_), std::set<std::string>{"plain"});
}

// A file name of 246 to 255 bytes could not be saved: the temporary's name,
// the file's name and more, was too long for the file system.
TEST_F(OpenSave, RegressionANameOf246To255BytesCouldNotBeSaved) {
  Measurement m;
  demo::BuildDemoMeasurement(m.config, [&](Base* r) { m.records.Append(OwnedRecord(r)); });
  ScriptedDialogs dlg;
  const std::string umlaut = "\xc3\xa4";  // two bytes
  std::vector<std::string> names;
  for (size_t bytes : {246u, 250u, 255u}) names.push_back(std::string(bytes - 5, 'n') + ".hxqo");
  std::string wide;
  while (wide.size() + umlaut.size() + 5 <= 255) wide += umlaut;
  names.push_back(wide + ".hxqo");  // its temporary's name is cut between characters, never inside one
  for (const std::string& name : names) {
    SCOPED_TRACE(name.size());
    const std::string p = Path(name);
    ASSERT_TRUE(SaveMeasurementFile(p, m, dlg)) << (dlg.notices.empty() ? "" : dlg.notices.back());
    const std::vector<uint8_t> first = Read(p);
    ASSERT_TRUE(SaveMeasurementFile(p, m, dlg));  // over the file
    EXPECT_EQ(Read(p), first);
    Measurement back;
    bool renamed = false;
    EXPECT_TRUE(OpenMeasurementFile(p, back, dlg, {}, renamed));
    EXPECT_EQ(NamesIn(dir_), std::set<std::string>{name});
    fs::remove(p);
  }
  EXPECT_TRUE(dlg.notices.empty());
}

// Saving over a symbolic link replaced the link with a file and left the
// file it led to with the old data. The link stays; what it leads to gets the
// new data and keeps its mode.
TEST_F(OpenSave, RegressionSavingOverALinkReplacedTheLink) {
  Measurement m;
  demo::BuildDemoMeasurement(m.config, [&](Base* r) { m.records.Append(OwnedRecord(r)); });
  ScriptedDialogs dlg;
  ASSERT_TRUE(SaveMeasurementFile(Path("fresh.hxqo"), m, dlg));
  const std::vector<uint8_t> fresh = Read(Path("fresh.hxqo"));
  fs::create_directories(dir_ / "data");
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // link, where it points
    std::string file;                                        // the file the save writes
  } cases[] = {
      {"absolute", {{"a.hxqo", Path("data/a.hxqo")}}, "data/a.hxqo"},
      {"relative", {{"r.hxqo", "data/r.hxqo"}}, "data/r.hxqo"},
      {"a chain", {{"c1.hxqo", "c2.hxqo"}, {"c2.hxqo", "data/c.hxqo"}}, "data/c.hxqo"},
      {"leading nowhere yet", {{"n.hxqo", "data/n.hxqo"}}, "data/n.hxqo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool exists = std::string(c.what) != "leading nowhere yet";
    if (exists) {
      Write(Path(c.file), {1, 2, 3});
      ASSERT_EQ(::chmod(Path(c.file).c_str(), 0640), 0);
    }
    for (const auto& [link, to] : c.links) fs::create_symlink(to, dir_ / link);
    const std::string saved = Path(c.links.front().first);
    ASSERT_TRUE(SaveMeasurementFile(saved, m, dlg));
    for (const auto& [link, to] : c.links) {
      std::error_code ec;
      EXPECT_EQ(fs::read_symlink(dir_ / link, ec).string(), to) << link << " is no link";
    }
    EXPECT_EQ(Read(Path(c.file)), fresh);
    if (exists) {
      EXPECT_EQ(ModeOf(Path(c.file)), 0640u);
    }
  }
  // Links in a loop lead nowhere: the save fails and says why.
  fs::create_symlink("loop2.hxqo", dir_ / "loop1.hxqo");
  fs::create_symlink("loop1.hxqo", dir_ / "loop2.hxqo");
  EXPECT_FALSE(SaveMeasurementFile(Path("loop1.hxqo"), m, dlg));
  EXPECT_EQ(dlg.notices.back(), "Can not write file.\n" + Path("loop1.hxqo") + ": " + std::strerror(ELOOP));
  EXPECT_TRUE(fs::is_symlink(dir_ / "loop1.hxqo"));
  for (const auto& e : fs::recursive_directory_iterator(dir_))
    EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

// A text the file could not hold whole was shortened on save without a word:
// a name of 30 '<' that the earlier writer left in a file came back with 9,
// and a Client of 10,000 characters typed into the Summary with 255. The save
// asks first, naming each text and how much of it is kept; No saves nothing,
// Yes saves the texts as the question said.
TEST_F(OpenSave, RegressionATextTooLongForTheFileWasShortenedWithoutAWord) {
  const std::string src = Path("earlier.hxqo"), target = Path("saved.hxqo");
  Write(src, kstest::FileOfTheEarlierWriter(std::string(30, '<')).d);
  ScriptedDialogs dlg;
  bool renamed = false;
  Measurement m;
  ASSERT_TRUE(OpenMeasurementFile(src, m, dlg, {}, renamed));
  ASSERT_EQ(m.config.measName, std::string(30, '<'));
  m.config.client = std::string(10000, 'c');

  dlg.answer = FileDialogs::Answer::No;
  EXPECT_FALSE(SaveMeasurementFile(target, m, dlg));
  EXPECT_EQ(dlg.asked, 1);
  EXPECT_FALSE(fs::exists(target)) << "saved although the user said No";
  EXPECT_TRUE(dlg.notices.empty());
  EXPECT_NE(dlg.question.find("Client: 255 of 10000 characters are kept, up to \u201C\u2026ccc"), std::string::npos)
      << dlg.question;
  const size_t name = dlg.question.find("Measurement name: ");
  ASSERT_NE(name, std::string::npos) << dlg.question;
  EXPECT_NE(dlg.question.find(" of 30 characters are kept, up to \u201C<", name), std::string::npos) << dlg.question;

  dlg.answer = FileDialogs::Answer::Yes;
  ASSERT_TRUE(SaveMeasurementFile(target, m, dlg));
  EXPECT_EQ(dlg.asked, 2);
  Measurement back;
  ASSERT_TRUE(OpenMeasurementFile(target, back, dlg, {}, renamed));
  EXPECT_EQ(back.config.client, std::string(255, 'c'));
  const size_t kept = back.config.measName.size();
  EXPECT_EQ(back.config.measName, std::string(kept, '<'));
  EXPECT_NE(dlg.question.find(" " + std::to_string(kept) + " of 30 characters are kept"), std::string::npos)
      << "the question said another length than the file keeps: " << dlg.question;
  // Saved again, nothing is too long any more: nothing is asked.
  EXPECT_TRUE(SaveMeasurementFile(target, back, dlg));
  EXPECT_EQ(dlg.asked, 2);
}

}  // namespace
}  // namespace ks::file
