// The settings store and the SettingsKey accessors, in the test's own XDG_CONFIG_HOME.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/model/util_settings.h"
#include "app/platform/replacement_file.h"
#include "app/platform/settings_store.h"
#include "tests/support/killed_writer.h"

namespace {

using namespace ks;
namespace st = ks::settings;

// The settings file as it stands on disk, so that a test can check the written form as well as the
// value read back. Without a file the result is empty.
std::string FileText() {
  std::ifstream in(st::SettingsFilePath());
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class Settings : public ::testing::Test {
 protected:
  // Run first, a test finds no configuration folder: it starts with an
  // empty one.
  void SetUp() override {
    std::filesystem::create_directories(std::filesystem::path(st::SettingsFilePath()).parent_path());
    // Only the settings file itself goes between tests. Whatever else a test puts into the folder
    // it must remove itself, because the killed writer's test compares the folder's whole list of
    // names.
    std::remove(st::SettingsFilePath().c_str());
  }
  // Needed before SetFolderSetting and SetPathSetting, which store nothing while the key is
  // missing. RegWriteString creates the key by itself.
  static void MakeKey() { ASSERT_EQ(st::CreateKey(kSettingsKey), st::Status::Ok); }
  // Writes raw bytes under a chosen type, past RegWriteString and the terminator it adds, so a
  // test can store data that the accessors would not produce. With true as the last argument the
  // write succeeds without MakeKey.
  static void Store(const std::string& name, uint32_t type, std::vector<uint8_t> data) {
    st::Value v;
    v.type = type;
    v.data = std::move(data);
    ASSERT_EQ(st::WriteValue(kSettingsKey, name, v, true), st::Status::Ok);
  }
};

TEST_F(Settings, FileLivesUnderXdgConfigHome) {
  std::string xdg = std::getenv("XDG_CONFIG_HOME");
  EXPECT_EQ(st::SettingsFilePath(), xdg + "/Zelvo/Kestrum.ini");
}

// Each character takes two bytes, low byte first, and the terminator two more: "abc" is 8 bytes.
// The file still shows it as a readable quoted text.
TEST_F(Settings, StringIsStoredAsTerminatedUtf16AndReadsBack) {
  RegWriteString("wifi_ssid", "abc");
  st::Value v;
  ASSERT_EQ(st::ReadValue(kSettingsKey, "wifi_ssid", v), st::Status::Ok);
  EXPECT_EQ(v.type, st::kRegSz);
  EXPECT_EQ(v.data, (std::vector<uint8_t>{'a', 0, 'b', 0, 'c', 0, 0, 0}));
  EXPECT_EQ(RegReadString("wifi_ssid"), "abc");
  EXPECT_NE(FileText().find("\"wifi_ssid\"=\"abc\""), std::string::npos);
}

// Seven bytes hold the three characters and half a terminator, six bytes no terminator at all.
// Neither may cost the last character or add one.
TEST_F(Settings, StringWithoutCompleteTerminatorReadsInFull) {
  Store("wifi_ssid", st::kRegSz, {'a', 0, 'b', 0, 'c', 0, 0});
  EXPECT_EQ(RegReadString("wifi_ssid"), "abc");
  Store("wifi_ssid", st::kRegSz, {'a', 0, 'b', 0, 'c', 0});
  EXPECT_EQ(RegReadString("wifi_ssid"), "abc");
}

// Three bytes are one and a half UTF-16 units, which no quoted text can express. The file then
// holds the bytes in hex with the type in brackets, so both type and length survive.
TEST_F(Settings, OddDataKeepsItsBytesThroughTheFile) {
  Store("odd", st::kRegSz, {'a', 0, 'b'});
  EXPECT_NE(FileText().find("\"odd\"=hex(1):61,00,62"), std::string::npos);
  st::Value v;
  ASSERT_EQ(st::ReadValue(kSettingsKey, "odd", v), st::Status::Ok);
  EXPECT_EQ(v.data, (std::vector<uint8_t>{'a', 0, 'b'}));
}

// The quote and the backslash have a meaning of their own inside a quoted value, and the two
// letters outside ASCII take two and three bytes in UTF-8 but one UTF-16 unit each.
TEST_F(Settings, TextsWithQuotesBackslashesAndUmlautsRoundTrip) {
  const std::string text = "C:\\\"x\"\tM\xC3\xBCller \xE2\x88\x86";
  RegWriteString("Folder_SdUrl", text);
  EXPECT_EQ(RegReadString("Folder_SdUrl"), text);
}

// The file holds the 32 bits unsigned, so -7 is written as fffffff9 and must come back negative. A
// missing value reads as -1, which a stored -1 therefore cannot be told from.
TEST_F(Settings, DwordKeepsItsTypeAndSign) {
  EXPECT_EQ(RegReadDword("PrintLogo"), -1);  // no file yet
  RegWriteDword("PrintLogo", 1);
  EXPECT_EQ(RegReadDword("PrintLogo"), 1);
  RegWriteDword("PrintLogo", -7);
  EXPECT_EQ(RegReadDword("PrintLogo"), -7);
  st::Value v;
  ASSERT_EQ(st::ReadValue(kSettingsKey, "PrintLogo", v), st::Status::Ok);
  EXPECT_EQ(v.type, st::kRegDword);
  EXPECT_NE(FileText().find("\"PrintLogo\"=dword:fffffff9"), std::string::npos);
}

// The four bytes of "a" with its terminator, 61 00 00 00, read low byte first as 97. Six bytes are
// too many for the number and give the default, not a cut value.
TEST_F(Settings, DwordReaderDoesNotCheckTheTypeButTheSize) {
  RegWriteString("PrintLogo", "a");  // 4 bytes: 'a', 0, 0, 0
  EXPECT_EQ(RegReadDword("PrintLogo"), 'a');
  RegWriteString("PrintLogo", "ab");  // 6 bytes do not fit
  EXPECT_EQ(RegReadDword("PrintLogo"), -1);
}

TEST_F(Settings, LengthLimits) {
  struct Case {
    size_t chars;
    bool readsAsText;
  };
  // The terminator counts towards the limit: 511 characters and it make 512 units and still read,
  // 512 characters make 513 and do not. A text too long reads as empty, not shortened, and the 511
  // characters of the round before must not show through.
  for (Case c : {Case{511, true}, Case{512, false}}) {
    RegWriteString("wifi_ssid", std::string(c.chars, 'x'));
    EXPECT_EQ(RegReadString("wifi_ssid"), c.readsAsText ? std::string(c.chars, 'x') : "") << c.chars;
  }
  // The key exists already through RegWriteString above; creating it again still gives Ok.
  MakeKey();
  for (Case c : {Case{299, true}, Case{300, false}}) {
    // One slash, chars - 2 letters and one slash make exactly chars characters. SetFolderSetting
    // drops "file.txt", so the stored text has the length under test: 1 + 297 + 1 = 299 reads, 300
    // falls back to the default.
    std::string folder = "/" + std::string(c.chars - 2, 'f') + "/";
    SetFolderSetting("Export", folder + "file.txt");
    EXPECT_EQ(GetFolderSetting("Export"), c.readsAsText ? folder : UserProfileFolder()) << c.chars;
    SetPathSetting("ReportLogo", std::string(c.chars, 'p'));
    EXPECT_EQ(GetPathSetting("ReportLogo"), c.readsAsText ? std::string(c.chars, 'p') : "") << c.chars;
  }
}

// Export loses what follows its last slash, while SdCard and SdUrl are kept whole, as their last
// part belongs to the folder. A name without a slash stores an empty text, which reads back as
// empty and not as the user's folder that a missing value gives.
TEST_F(Settings, FolderSettingsKeepTheFolderOnly) {
  MakeKey();
  SetFolderSetting("Export", "/home/u/out/meas.txt");
  EXPECT_EQ(GetFolderSetting("Export"), "/home/u/out/");
  SetFolderSetting("SdCard", "/media/card/DATA");
  EXPECT_EQ(GetFolderSetting("SdCard"), "/media/card/DATA");
  SetFolderSetting("SdUrl", "http://192.168.0.1/ZELVO");
  EXPECT_EQ(RegReadString("Folder_SdUrl"), "http://192.168.0.1/ZELVO");
  SetFolderSetting("OpenHXQ", "meas.hxqo");  // no folder part
  EXPECT_EQ(GetFolderSetting("OpenHXQ"), "");
}

TEST_F(Settings, FolderAndPathWritersDoNotCreateTheKey) {
  SetFolderSetting("Export", "/data/x.txt");
  SetPathSetting("ReportLogo", "/data/logo.jpg");
  EXPECT_FALSE(st::KeyExists(kSettingsKey));
  EXPECT_EQ(GetFolderSetting("Export"), UserProfileFolder());
  EXPECT_EQ(GetPathSetting("ReportLogo"), "");
  RegWriteString("wifi_ssid", "Zelvo Tavik ");
  EXPECT_TRUE(st::KeyExists(kSettingsKey));
  SetFolderSetting("Export", "/data/x.txt");
  EXPECT_EQ(GetFolderSetting("Export"), "/data/");
}

// The key is made first, so that the defaults come from the missing values and not from a missing
// key.
TEST_F(Settings, MissingValuesGiveTheirDefaults) {
  MakeKey();
  EXPECT_EQ(RegReadString("wifi_ssid"), "");
  EXPECT_EQ(RegReadDword("PrintLogo"), -1);
  EXPECT_EQ(GetFolderSetting("SaveHXQ"), UserProfileFolder());
  EXPECT_EQ(GetPathSetting("ReportLogo"), "");
}

// The same name under the key and under its Color subkey holds two values, 3 and 0xFF00. Case is
// ignored in value names and in key paths, so the lower-case path finds the subkey.
TEST_F(Settings, SubkeysAndNamesAreSeparateAndCaseBlind) {
  ASSERT_EQ(st::WriteValue(std::string(kSettingsKey) + "\\Color", "Vrms", st::DwordValue(0xFF00), true),
            st::Status::Ok);
  RegWriteDword("vrms", 3);
  EXPECT_EQ(RegReadDword("VRMS"), 3);
  st::Value v;
  ASSERT_EQ(st::ReadValue("software\\zelvo\\kestrum tavik\\color", "vrms", v), st::Status::Ok);
  EXPECT_EQ(v.data, st::DwordValue(0xFF00).data);
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The stream is a temporary: it is closed at the end of the statement, so the text is in the file
// before the next call reads it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// One line that was no setting (a hand edit), a file cut in a line, a binary
// file, or a settings file that is a symbolic link (a dotfile manager's) made
// the whole file unreadable: no setting was read, none written, and nothing
// said. What reads is read, the rest keeps its default, the first problem is
// said once with why, and the next change writes the file anew with the old
// one kept beside it.
TEST_F(Settings, RegressionOneUnreadableLineHidEverySetting) {
  const std::string path = st::SettingsFilePath();
  const std::string folder = path.substr(0, path.rfind('/'));
  const std::string real = folder + "/dotfiles-Kestrum.ini";
  const std::string good = "[Software\\Zelvo\\Kestrum Tavik]\n\"wifi_ssid\"=\"abc\"\n\"PrintLogo\"=dword:00000001\n";
  // The literal is split after \x7f because the E would otherwise be read as another hex digit. It
  // contains zero bytes, so its length must come from sizeof, less the final zero.
  static const char kBinary[] =
      "\x7f"
      "ELF\x02\x01\x01\0\0\0\n\x03\0>\0\x01\n";
  struct Case {
    const char* what;
    std::string text;
    bool link;            // the settings file a link to `real`, which holds text
    const char* ssid;     // what reads back ("" its default)
    int32_t logo;         // PrintLogo, -1 when it is not read
    const char* problem;  // in the first problem; "" none
  } cases[] = {
      {"a whole file", good, false, "abc", 1, ""},
      {"a whole file behind a link", good, true, "abc", 1, ""},
      {"one line that is no setting", good + "this is no setting\n", false, "abc", 1, "line 4 is not a setting"},
      {"a value line cut", good.substr(0, good.size() - 8), false, "abc", -1, "line 3 is not a setting"},
      {"a header cut, its values not another key's",
       "[Software\\Zelvo\\Kestrum Tavik]\n\"wifi_ssid\"=\"abc\"\n[Software\\Zelvo\\Kestrum "
       "Ta\n\"PrintLogo\"=dword:00000001\n",
       false, "abc", -1, "line 3 is not a setting (nor are 1 more)"},
      {"a binary file", std::string(kBinary, sizeof kBinary - 1), false, "", -1,
       "line 1 is not a setting (nor are 1 more)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(path.c_str());
    std::remove(real.c_str());
    std::remove((path + ".unreadable").c_str());
    std::remove((real + ".unreadable").c_str());
    // The first problem is kept until it is forgotten, so one left from the case before would hide
    // this one's.
    st::ForgetProblem();
    if (c.link) {
      WriteText(real, c.text);
      ASSERT_EQ(::symlink(real.c_str(), path.c_str()), 0);
    } else {
      WriteText(path, c.text);
    }
    // Behind a link the text is in the target, so it is beside the target that a kept copy is
    // looked for.
    const std::string file = c.link ? real : path;
    EXPECT_EQ(RegReadString("wifi_ssid"), c.ssid);
    EXPECT_EQ(RegReadDword("PrintLogo"), c.logo);
    const std::string problem = st::FirstProblem();
    if (*c.problem) {
      EXPECT_EQ(problem, "The settings could not be read: " + path + ": " + c.problem);
    } else {
      EXPECT_EQ(problem, "");
    }

    RegWriteString("new", "value");
    EXPECT_EQ(RegReadString("new"), "value");
    EXPECT_EQ(RegReadString("wifi_ssid"), c.ssid) << "kept by the write";
    if (c.link) {
      EXPECT_TRUE(std::filesystem::is_symlink(path)) << "the link stays a link";
    }
    // The file as it was, beside it, when the write dropped lines of it.
    EXPECT_EQ(std::filesystem::exists(file + ".unreadable"), *c.problem != '\0');
    if (*c.problem) {
      EXPECT_EQ(ReadText(file + ".unreadable"), c.text);
    }
    EXPECT_EQ(st::FirstProblem(), problem) << "said once";
  }
  // SetUp would leave these copies and the link's target lying in the folder, where a later test
  // expects the settings file alone.
  for (const std::string& f : {path, real, path + ".unreadable", real + ".unreadable"}) std::remove(f.c_str());
  st::ForgetProblem();
}

// A file that cannot be read at all (a folder in its place) is neither read
// nor written over; a write
// that fails (the disk full, a size limit) leaves the file as it was. Either
// is said, with why.
TEST_F(Settings, AFileThatCannotBeReadOrWrittenIsSaidAndLeftAsItWas) {
  const std::string path = st::SettingsFilePath();
  RegWriteString("wifi_ssid", "abc");
  const std::string before = ReadText(path);

  st::ForgetProblem();
  // By default this signal ends the process when a write passes the size limit. Ignored, it lets
  // the write fail with EFBIG instead, so this must come before the limit is lowered.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  rlimit none = limit;
  // Only the soft limit goes to 0. The hard one stays, so the process may raise the limit again
  // without privileges.
  none.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
  RegWriteString("wifi_ssid", "a changed name long enough to need a byte");
  // Put back before anything is checked, since until then no file this process writes can grow, a
  // redirected test log included.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(st::FirstProblem(), "The settings could not be written: " + path + ": " + std::strerror(EFBIG));
  EXPECT_EQ(ReadText(path), before);
  EXPECT_EQ(RegReadString("wifi_ssid"), "abc");

  // Without this the EFBIG text would remain the first problem, and the one about the folder would
  // not be seen.
  st::ForgetProblem();
  std::remove(path.c_str());
  std::filesystem::create_directory(path);
  EXPECT_EQ(RegReadString("wifi_ssid"), "");
  RegWriteString("wifi_ssid", "x");
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(st::FirstProblem(), "The settings could not be read: " + path + ": " + std::strerror(EISDIR));
  std::filesystem::remove(path);
  st::ForgetProblem();
}

// The threads share one file but no value name. A writer that saved from an outdated copy of the
// file would drop another thread's value, which would then read as -1. Thread 3 ends with v3_24 =
// 324.
TEST_F(Settings, WritersOnSeveralThreadsLoseNoValue) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 25; ++i) RegWriteDword("v" + std::to_string(t) + "_" + std::to_string(i), t * 100 + i);
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 25; ++i)
      EXPECT_EQ(RegReadDword("v" + std::to_string(t) + "_" + std::to_string(i)), t * 100 + i);
  }
}

// A writer killed while it wrote the settings left "Kestrum.ini.tmp-<pid>"
// in the configuration folder for good. It leaves nothing now (or, where the
// temporaries have names, the next write removes it), and a write removes
// what killed writers of the older form left.
TEST_F(Settings, RegressionAKilledWriterLeftItsTemporaryForGood) {
  RegWriteDword("first", 1);
  const std::string path = st::SettingsFilePath();
  const std::string folder = path.substr(0, path.rfind('/'));
  // Whether temporaries can go without a name depends on the folder. Only where they can is the
  // folder required to be clean straight after the kill.
  const bool unnamed = io::UnnamedTemporariesIn(folder);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The loop has no end, so the child never returns into the test framework and stops only by
    // being killed. The 64 names keep its file from growing without limit.
    for (uint32_t i = 0;; ++i) RegWriteDword("n" + std::to_string(i % 64), i);
  }
  ASSERT_TRUE(kstest::KillWhileItWrites(child, folder, path, {"Kestrum.ini"}, unnamed))
      << "the child ended, or never held its temporary without a name";
  if (unnamed) {
    EXPECT_EQ(kstest::NamesIn(folder), std::set<std::string>{"Kestrum.ini"});
  }

  // A process that has ended and been waited for gives a process number that no longer belongs to
  // a running one. _exit leaves out the exit handlers and buffered output copied from the parent.
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  int status = 0;
  waitpid(gone, &status, 0);
  const std::string deadOld = "Kestrum.ini.tmp-" + std::to_string(gone);
  // The parent process is still running, so a temporary with its number may be in use and must
  // survive the write. A suffix that is no number, as in the next name, is left alone too.
  const std::string liveOld = "Kestrum.ini.tmp-" + std::to_string(::getppid());
  const std::string notOurs = "Kestrum.ini.tmp-x1";
  for (const std::string& n : {deadOld, liveOld, notOurs}) std::ofstream(folder + "/" + n) << "left";
  RegWriteDword("second", 2);
  EXPECT_EQ(kstest::NamesIn(folder), (std::set<std::string>{"Kestrum.ini", liveOld, notOurs}));
  EXPECT_EQ(RegReadDword("first"), 1);
  EXPECT_EQ(RegReadDword("second"), 2);
  for (const std::string& n : {liveOld, notOurs}) std::remove((folder + "/" + n).c_str());
}

// The settings file is the user's alone, also after a write over one whose
// mode was widened.
TEST_F(Settings, TheFileStaysPrivate) {
  // The first round checks a newly made file, the second one whose mode was opened to 0644: the
  // write must bring it back to 0600, not carry the old mode over.
  for (int widened : {0, 1}) {
    if (widened) {
      ASSERT_EQ(::chmod(st::SettingsFilePath().c_str(), 0644), 0);
    }
    RegWriteDword("a", widened);
    // This variable does not get in the way of the namespace st in the next line: before :: the
    // language looks only for namespaces, types and templates.
    struct stat st {};
    ASSERT_EQ(::stat(st::SettingsFilePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << widened;
  }
}

// Works in memory, without the settings file. The values are those a text form easily loses: an
// equals sign in a name, a line break, a text of no bytes, not even a terminator, and one with a
// zero character in its middle. The section without values must come back as well.
TEST(SettingsFormat, PrintThenParseGivesTheSameValues) {
  std::vector<st::Section> in = {
      {"Software\\Zelvo\\Kestrum Tavik",
       {{"a=b", st::SzValue("x\ny")},
        {"d", st::DwordValue(7)},
        {"raw", {3, {1, 2, 255}}},
        {"empty", {st::kRegSz, {}}},
        {"nul", {st::kRegSz, {'a', 0, 0, 0, 'b', 0, 0, 0}}}}},
      {"Software\\Zelvo\\Kestrum Tavik\\Color", {}},
  };
  std::vector<st::Section> out;
  ASSERT_TRUE(st::ParseSettings(st::PrintSettings(in), out));
  ASSERT_EQ(out.size(), 2u);
  ASSERT_EQ(out[0].values.size(), in[0].values.size());
  for (size_t i = 0; i < in[0].values.size(); ++i) {
    EXPECT_EQ(out[0].values[i].first, in[0].values[i].first);
    EXPECT_EQ(out[0].values[i].second.type, in[0].values[i].second.type);
    EXPECT_EQ(out[0].values[i].second.data, in[0].values[i].second.data);
  }
  EXPECT_EQ(out[1].key, in[1].key);
}

}  // namespace
