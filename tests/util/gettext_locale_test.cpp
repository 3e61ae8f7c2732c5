// Translation chosen by the user's locale alone, in a process whose locale
// names a language this machine has no locale for (de_AT): the C library
// stays in the C locale, and the language must still choose the catalogue.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "app/model/texts/translation.h"

namespace {

using namespace ks::texts;

TEST(GettextByLocale, AUserLocaleThisMachineLacksStillChoosesTheCatalogue) {
  ASSERT_EQ(std::getenv("KESTRUM_TAVIK_LANG"), nullptr);
  std::setlocale(LC_ALL, "");  // fails: de_AT is not generated
  ASSERT_TRUE(SetUpTranslation(std::string(std::getenv("KESTRUM_BUILD_DIR")) + "/tests/locale"));
  EXPECT_EQ(TranslationLanguage(), "de_AT");
  EXPECT_EQ(Translate("Unbalance"), "Unsymmetrie");
}

}  // namespace
