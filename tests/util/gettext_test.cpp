// Translation through GNU gettext with the German test catalogue, in a process
// whose locale is C and where only the C.UTF-8 locale exists.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "app/model/texts/parameter_names.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/model/util_files.h"

namespace {

using namespace ks::texts;

class Gettext : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::setlocale(LC_ALL, "");  // what the program (and QApplication) does first
    ASSERT_TRUE(SetUpTranslation(std::string(std::getenv("KESTRUM_BUILD_DIR")) + "/tests/locale"));
    MainTextTable().Translate(Translate);
  }
  static void TearDownTestSuite() { MainTextTable().Reset(); }
};

TEST_F(Gettext, ChosenLanguageWorksUnderTheCLocale) {
  ASSERT_STREQ(std::getenv("LC_ALL"), "C");
  EXPECT_STREQ(std::setlocale(LC_MESSAGES, nullptr), "C.UTF-8");
  EXPECT_STREQ(std::getenv("LANGUAGE"), "de");  // KESTRUM_TAVIK_LANG cut at its "."
  EXPECT_EQ(Translate("Unbalance"), "Unsymmetrie");
  EXPECT_EQ(Translate("No such text"), "No such text");
  EXPECT_EQ(Translate(""), "");
}

TEST_F(Gettext, TableAndCompositeNamesShowTheTranslatedParts) {
  EXPECT_EQ(Tx(Label::CadenaUnbalance), "Unsymmetrie");
  EXPECT_EQ(Tx(Label::CadenaVn), "Vn");  // not in the catalogue: stays English
  EXPECT_EQ(TxLine(Memo::MemoPowerLoss, 0), "Verlust Last Wirkleistung");
  EXPECT_EQ(TxLine(Memo::CabecerasSummary, 8), "");
  ParameterNameMap names;
  names.Build(MainTextTable());
  EXPECT_EQ(names[85], "Unsymmetrie Vn");
  EXPECT_EQ(names[3], "Phi (V/A)");
  EXPECT_EQ(names[152], "Verlust Last Wirkleistung");
  EXPECT_EQ(names[151], "\xE2\x88\x86U/U");
}

TEST_F(Gettext, CheckedReadingThrowsTheTranslatedText) {
  char c;
  try {
    ks::ReadFields(&c, 1, 1, static_cast<std::FILE*>(nullptr), false);
    FAIL();
  } catch (const ks::DataReadError& e) {
    EXPECT_STREQ(e.what(), "Fehler beim Lesen der Datei");
  }
}

}  // namespace
