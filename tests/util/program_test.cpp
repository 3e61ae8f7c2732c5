// Program identity, language code and the folders of the program's parts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/model/texts/translation.h"
#include "app/model/util_program.h"

namespace {

using namespace ks;

TEST(Program, Constants) {
  EXPECT_EQ(ProgramBuildNumber, 5300);
  EXPECT_STREQ(ProgramVersionText, "5.3");
  EXPECT_STREQ(MinimumFirmwareVersion, "V05.00");
}

// The user's locale for a test: LC_ALL and LC_MESSAGES unset, LANG as given;
// all three put back at the end.
class UserLocale {
 public:
  explicit UserLocale(const char* lang) {
    for (size_t i = 0; i < 3; ++i) {
      const char* v = std::getenv(kNames[i]);
      saved_[i] = v ? std::optional<std::string>(v) : std::nullopt;
      unsetenv(kNames[i]);
    }
    setenv("LANG", lang, 1);
  }
  ~UserLocale() {
    for (size_t i = 0; i < 3; ++i) {
      if (saved_[i])
        setenv(kNames[i], saved_[i]->c_str(), 1);
      else
        unsetenv(kNames[i]);
    }
  }

 private:
  static constexpr const char* kNames[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::optional<std::string> saved_[3];
};

// The code is "en" until a language is read, and a start without one keeps
// it: asked in a process of its own, as at the program's start, since a test
// before this one may have read another language into the code.
TEST(Program, TitleWithoutLanguageIsEnglish) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const UserLocale c("C");
  unsetenv("KESTRUM_TAVIK_LANG");
  EXPECT_EXIT(
      {
        const std::string title = ProgramTitle();
        std::fprintf(stderr, "title %s, language %s\n", title.c_str(), LanguageCode().c_str());
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "title Kestrum 5\\.3, language en\n");
}

TEST(Program, LanguageCodeAcceptsOnlyLanguageCodes) {
  struct Case {
    const char* value;
    const char* code;  // nullptr: not accepted
  };
  const Case cases[] = {
      {"de", "de"},       {"pt_BR", "pt_BR"}, {"zh-TW", "zh-TW"},      {"de_DE.UTF-8", "de_DE"}, {"es_419", "es_419"},
      {"", nullptr},      {"d", nullptr},     {"../../etc", nullptr},  {"de/../x", nullptr},     {"de_", nullptr},
      {"de DE", nullptr}, {".de", nullptr},   {"de_DE@euro", nullptr},
  };
  for (const Case& c : cases) {
    setenv("KESTRUM_TAVIK_LANG", c.value, 1);
    EXPECT_EQ(texts::LanguageFromEnvironment(), c.code ? c.code : "") << c.value;
  }
  const UserLocale c("C");
  setenv("KESTRUM_TAVIK_LANG", "../../x", 1);
  ReadLanguageCode();
  EXPECT_EQ(LanguageCode(), "en");
  setenv("KESTRUM_TAVIK_LANG", "fr_FR.UTF-8", 1);
  EXPECT_EQ(ProgramTitle(), "Kestrum 5.3");
  EXPECT_EQ(LanguageCode(), "fr_FR");
  unsetenv("KESTRUM_TAVIK_LANG");
}

TEST(Program, TheLocaleNamesTheLanguageWhenNoneIsChosen) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* language;
  };
  const Case cases[] = {
      {"", "", "de_DE.UTF-8", "de_DE"},
      {"", "fr_FR@euro", "de_DE.UTF-8", "fr_FR"},
      {"pt_BR.UTF-8", "", "de", "pt_BR"},
      {"C.UTF-8", "", "de_DE.UTF-8", ""},
      {"", "", "POSIX", ""},
      {"", "", "", ""},
      {"", "", "../x", ""},
  };
  unsetenv("KESTRUM_TAVIK_LANG");
  for (const Case& c : cases) {
    setenv("LC_ALL", c.lcAll, 1);
    setenv("LC_MESSAGES", c.lcMessages, 1);
    setenv("LANG", c.lang, 1);
    EXPECT_EQ(texts::LanguageFromLocale(), c.language) << c.lcAll << " " << c.lcMessages << " " << c.lang;
    EXPECT_EQ(texts::TranslationLanguage(), c.language);
  }
  setenv("KESTRUM_TAVIK_LANG", "ru", 1);
  EXPECT_EQ(texts::TranslationLanguage(), "ru");
  unsetenv("KESTRUM_TAVIK_LANG");
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) unsetenv(name);
}

TEST(Program, AppRelativePathIsBesideTheExecutable) {
  std::string build = std::getenv("KESTRUM_BUILD_DIR");
  EXPECT_EQ(ExecutableFolder(), build + "/tests/");
  EXPECT_EQ(AppRelativePath("libs"), build + "/tests/libs");
}

// The installed program (PREFIX/lib/kestrum/kestrum) looked for its
// catalogues, templates, manuals, licence and readme beside itself, where the
// package put 17.8 MB of data the same on every machine: they are under
// PREFIX/share/kestrum, and a program run from any other folder (a build
// tree) still finds them beside itself.
std::set<std::string> gFolders;
bool IsFakeFolder(const std::string& path) { return gFolders.count(path) != 0; }

TEST(Program, RegressionTheInstalledProgramLookedForItsDataBesideItself) {
  struct Case {
    const char* program;
    std::vector<std::string> folders;
    const char* data;
    const char* documents;
  } cases[] = {
      // Help's documents are read by the program: they are data, also where a
      // slim system leaves out share/doc.
      {"/usr/lib/kestrum/", {"/usr/share/kestrum/"}, "/usr/share/kestrum/", "/usr/share/kestrum/"},
      {"/opt/k/lib/kestrum/", {"/opt/k/share/kestrum/"}, "/opt/k/share/kestrum/", "/opt/k/share/kestrum/"},
      {"/lib/kestrum/", {"/share/kestrum/"}, "/share/kestrum/", "/share/kestrum/"},
      // Installed, but its data are not there: beside it, as before.
      {"/usr/lib/kestrum/", {}, "/usr/lib/kestrum/", "/usr/lib/kestrum/"},
      // A build tree, and folders that only look like the installed one.
      {"/work/build/bin/",
       {"/work/build/share/kestrum/", "/work/share/kestrum/"},
       "/work/build/bin/",
       "/work/build/bin/"},
      {"/usr/lib/kestrum-old/", {"/usr/share/kestrum/"}, "/usr/lib/kestrum-old/", "/usr/lib/kestrum-old/"},
      {"/usr/xlib/kestrum/",
       {"/usr/share/kestrum/", "/usr/xshare/kestrum/"},
       "/usr/xlib/kestrum/",
       "/usr/xlib/kestrum/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    gFolders = {c.folders.begin(), c.folders.end()};
    const ProgramLayout layout = LayoutOfProgramIn(c.program, IsFakeFolder);
    EXPECT_EQ(layout.data, c.data);
    EXPECT_EQ(layout.documents, c.documents);
  }
  // The tests run from the build tree.
  const std::string tests = std::string(std::getenv("KESTRUM_BUILD_DIR")) + "/tests/";
  EXPECT_EQ(DataPath("locale"), tests + "locale");
  EXPECT_EQ(DocumentPath("manuals/Kestrum-en.pdf"), tests + "manuals/Kestrum-en.pdf");
}

TEST(Program, FileVersionTextOfTheProgramAndTheLibraries) {
  EXPECT_EQ(FileVersionText(ProgramFileName), "5.3");
  std::string libs = std::string(std::getenv("KESTRUM_BIN_DIR")) + "/libs/";
  EXPECT_EQ(FileVersionText(libs + "libZelvo_Tavik.so"), "5.3.0.0");
  EXPECT_EQ(FileVersionText(libs + "libKestrumDB.so"), "5.3.0.0");
  EXPECT_EQ(FileVersionText(libs + "libNoSuch.so"), "");
  EXPECT_EQ(FileVersionText("libZelvo_Tavik.so"), "");  // tests have no libs folder beside them
}

}  // namespace
