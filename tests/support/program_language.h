// The program's language for a test's scope, as the main window sets it up:
// the catalogue of KESTRUM_TAVIK_LANG, the main window's text table
// translated with it, and the label locale of that language's user (the
// German one for "de", the neutral one otherwise). English and the label
// locale of before come back at the end.
#pragma once

#include <cstdlib>
#include <string>

#include "app/charts/kit/label_format.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "tests/support/german_locale.h"

namespace ks::test {

class ProgramLanguage {
 public:
  explicit ProgramLanguage(const char* language) : saved_(charts::CurrentLabelLocale()) { Use(language); }
  ~ProgramLanguage() {
    Use("en");
    charts::InstallLabelLocale(saved_);
  }
  ProgramLanguage(const ProgramLanguage&) = delete;
  ProgramLanguage& operator=(const ProgramLanguage&) = delete;

 private:
  static void Use(const char* language) {
    setenv("KESTRUM_TAVIK_LANG", language, 1);
    const char* bin = std::getenv("KESTRUM_BIN_DIR");
    texts::SetUpTranslation(std::string(bin ? bin : ".") + "/locale");
    texts::MainTextTable().Reset();
    const bool german = std::string(language) == "de";
    if (german) texts::MainTextTable().Translate(texts::Translate);
    charts::InstallLabelLocale(german ? GermanLabelLocale() : charts::LabelLocale{});
  }
  charts::LabelLocale saved_;
};

}  // namespace ks::test
