// The text table and the parameter names in English.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "app/model/texts/parameter_names.h"
#include "app/model/texts/translated_text_table.h"

namespace {

using namespace ks::texts;

// Checks the table of interface texts, the parameter names built from it and the translation
// template that the build writes. Labels hold one text and memos a list of lines, and both start
// in English. Translate passes those texts through a callback and Reset brings the English back,
// while a ParameterNameMap holds its own copies from the moment of Build. The last test reads
// po/default.pot below KESTRUM_BUILD_DIR, so it needs the build to have run first. The names of
// labels and memos share one set here, so 636 + 24 = 660 holds only if no name occurs twice, even
// across the two kinds.
TEST(TextTable, CountsNamesAndLines) {
  TranslatedTextTable t;
  EXPECT_EQ(kLabelCount, 636);
  EXPECT_EQ(kMemoCount, 24);
  std::set<std::string> names;
  for (int i = 0; i < kLabelCount; ++i) names.insert(TranslatedTextTable::Name(static_cast<Label>(i)));
  for (int i = 0; i < kMemoCount; ++i) names.insert(TranslatedTextTable::Name(static_cast<Memo>(i)));
  EXPECT_EQ(names.size(), 660u);
  const std::pair<Memo, size_t> lines[] = {
      {Memo::FasesEU, 5},
      {Memo::FasesUS, 5},
      {Memo::FasesEU_Delta, 5},
      {Memo::FasesUS_Delta, 5},
      {Memo::CabecerasRejilla, 3},
      {Memo::MemoTopologias, 10},
      {Memo::CabecerasSummary, 56},
      {Memo::CorrientesUS, 5},
      {Memo::CorrientesEU, 5},
      {Memo::MemoAux, 17},
      {Memo::MemoAppModeVessor, 21},
      {Memo::MemoPowerMode, 3},
      {Memo::MemoLabelPowerMode, 3},
      {Memo::MemoAppModePellor, 7},
      {Memo::MemoPowerDisplay, 2},
      {Memo::MemoModoTHD, 2},
      {Memo::MemoHarmScale, 3},
      {Memo::MemoSensitivity, 2},
      {Memo::MemoClampType, 20},
      {Memo::MemoEnergyLoss, 10},
      {Memo::MemoPowerLoss, 9},
      {Memo::MemoEnergyLossCombo, 3},
      {Memo::MemoMotorSetup, 8},
      {Memo::MemoMotDesigType, 8},
  };
  // The list above has a row for each of the 24 memos, so adding or removing a line in a memo
  // means changing its row too.
  for (auto [memo, count] : lines) EXPECT_EQ(t.LineCount(memo), count) << TranslatedTextTable::Name(memo);
}

// Leading and trailing blanks are part of a text, because callers may join pieces such as "From "
// and " To " directly. Trimming the table would change these results.
TEST(TextTable, TextsKeepTheirBlanksAndQuotes) {
  TranslatedTextTable t;
  EXPECT_EQ(t.Text(Label::CadenaNA), "N/A");
  EXPECT_EQ(t.Text(Label::CadenaFrom), "From ");
  EXPECT_EQ(t.Text(Label::CadenaToConEspacio), " To ");
  EXPECT_EQ(t.Text(Label::Cadena5Blancos), "     ");
  EXPECT_EQ(t.Text(Label::CadenaDetailed), "   Detailed: ");
  // The three escaped bytes are the UTF-8 form of the increment sign, so the table holds UTF-8 and
  // not a single-byte code page.
  EXPECT_EQ(t.Text(Label::CadenaDVV), "\xE2\x88\x86V/V");
  EXPECT_EQ(t.Text(Label::DoYouWantChangeFileExtensionLine4),
            "Click \"No\" to open the file without changes to its extension.");
  EXPECT_EQ(t.Text(Label::CadenaOverload), "Max Derated Power");
  EXPECT_EQ(t.Line(Memo::CabecerasSummary, 8), "");
  EXPECT_EQ(t.Line(Memo::CabecerasSummary, 49), "  Current Clamp type");
  EXPECT_EQ(t.Line(Memo::MemoAppModeVessor, 1), "Monitor   ");
  EXPECT_EQ(t.Line(Memo::MemoClampType, 13), "1 V/A");
  EXPECT_EQ(t.Line(Memo::MemoMotDesigType, 7), "Other");
  // Lines count from 0, so a memo of five lines ends at 4 and index 5 is the first to throw.
  EXPECT_THROW(t.Line(Memo::FasesEU, 5), std::out_of_range);
  EXPECT_EQ(TranslatedTextTable::FindLabel("CadenaVA"), Label::CadenaVA);
  EXPECT_EQ(TranslatedTextTable::FindMemo("MemoAux"), Memo::MemoAux);
  EXPECT_FALSE(TranslatedTextTable::FindLabel("NoSuchLabel"));
}

TEST(TextTable, TranslationReplacesEveryNonEmptyTextAndResetRestores) {
  TranslatedTextTable t;
  // The callback gets the English text itself as id, blanks included. Wrapping it in angle
  // brackets shows both that the callback ran and exactly what it was given.
  t.Translate([](const char* id) { return std::string("<") + id + ">"; });
  EXPECT_EQ(t.Text(Label::CadenaVA), "< (V/A)>");
  EXPECT_EQ(t.Line(Memo::FasesEU, 0), "<L1N>");
  EXPECT_EQ(t.Line(Memo::CabecerasSummary, 8), "");  // an empty id would give the catalogue header
  t.Reset();
  EXPECT_EQ(t.Text(Label::CadenaVA), " (V/A)");
}

TEST(ParameterNames, OneHundredSixtyEightCodesInEnglish) {
  TranslatedTextTable t;
  ParameterNameMap names;
  names.Build(t);
  // Codes run from 0 to 184, which makes 185, and the next test lists 17 of them without a name:
  // 185 - 17 = 168.
  EXPECT_EQ(names.size(), 168u);
  const std::pair<int, const char*> expected[] = {
      {0, "Vrms ph-n"},
      {1, "Vrms ph-ph"},
      {2, "Arms"},
      {3, "Phi (V/A)"},
      {57, "Unbalance Azero"},
      {71, "Half cycle (V/A)"},
      {77, "200ms Period (V/A)"},
      {78, "Mains Signaling 1%"},
      {79, "Mains Signaling 1V3s"},
      {81, "Peak (V/A)"},
      {85, "Unbalance Vn"},
      {100, "Fundamental (V/A)"},
      {109, "DC (V/A)"},
      {111, "Mains Signaling 2V3s"},
      {113, "THD (V/A)"},
      {114, "THD (V/A)"},
      {115, "THD (V/A)"},
      {123, "THD (V/A)"},
      {104, "THD W"},
      {124, "THD W"},
      {125, "THD W"},
      {50, "DPF"},
      {126, "DPF"},
      {151, "\xE2\x88\x86V/V"},
      {152, "Loss Load Active"},
      {160, "Loss Source Total"},
      {161, "Energy Loss Load Effective"},
      {170, "Energy Loss Total"},
      {184, "Adc"},
  };
  // Indexing adds an empty entry for a code that is missing, so a lost name shows up here as a
  // failed text comparison and not as an exception.
  for (auto [code, text] : expected) EXPECT_EQ(names[static_cast<uint8_t>(code)], text) << code;
}

TEST(ParameterNames, CodesWithoutNameLookUpEmptyAndStay) {
  TranslatedTextTable t;
  ParameterNameMap names;
  names.Build(t);
  const int none[] = {48, 55, 65, 66, 69, 82, 92, 93, 94, 95, 97, 98, 102, 103, 105, 108, 112};
  for (int code : none) {
    // Find must not add entries: the size of 169 checked below leaves room only for the one that
    // names[48] adds.
    EXPECT_EQ(names.Find(static_cast<uint8_t>(code)), nullptr) << code;
    EXPECT_EQ(ParameterNameOf(t, static_cast<uint8_t>(code)), "");
  }
  EXPECT_EQ(names[48], "");
  EXPECT_EQ(names.size(), 169u);  // the lookup added the empty entry
  // The sweep asks the table and not the map, so the entry added above cannot affect it. It also
  // fails if a code outside the list loses its name.
  for (int code = 0; code < 185; ++code) {
    bool hasName = std::find(std::begin(none), std::end(none), code) == std::end(none);
    EXPECT_EQ(!ParameterNameOf(t, static_cast<uint8_t>(code)).empty(), hasName) << code;
  }
}

// The map is built before the translation and still gives English afterwards, so a map keeps the
// language that the table had at its Build.
TEST(ParameterNames, CopiesDoNotFollowTheTable) {
  TranslatedTextTable t;
  ParameterNameMap names;
  names.Build(t);
  t.Translate([](const char*) { return std::string("x"); });
  EXPECT_EQ(names[0], "Vrms ph-n");
}

}  // namespace

namespace {

TEST(Catalogue, BuildMakesTheTemplateOfEveryText) {
  std::ifstream in(std::string(std::getenv("KESTRUM_BUILD_DIR")) + "/po/default.pot");
  ASSERT_TRUE(in) << "the build writes po/default.pot";
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string pot = ss.str();
  // The third id has no closing quote and so matches as a prefix. Quotes inside a text appear in
  // the template with a backslash before them.
  for (const char* id : {"msgid \"Unbalance\"", "msgid \"     \"", "msgid \"Click \\\"No\\\" to open the file",
                         "msgid \"  Current Clamp type\"", "msgid \"Monitor   \""}) {
    EXPECT_NE(pot.find(id), std::string::npos) << id;
  }
  // One id per distinct non-empty text; the header has the empty one.
  std::set<std::string> texts;
  // This table is never translated, so its memo lines are the English ids, matching what English
  // returns for the labels.
  ks::texts::TranslatedTextTable t;
  for (int i = 0; i < ks::texts::kLabelCount; ++i) {
    texts.insert(ks::texts::TranslatedTextTable::English(static_cast<ks::texts::Label>(i)));
  }
  for (int m = 0; m < ks::texts::kMemoCount; ++m) {
    for (size_t l = 0; l < t.LineCount(static_cast<ks::texts::Memo>(m)); ++l) {
      texts.insert(t.Line(static_cast<ks::texts::Memo>(m), l));
    }
  }
  texts.erase("");
  size_t ids = 0;
  // The line break before the keyword and the blank after it count only entries that start a line,
  // not the same letters inside a text. The header's own id is the extra one in the sum below.
  for (size_t at = pot.find("\nmsgid "); at != std::string::npos; at = pot.find("\nmsgid ", at + 1)) ++ids;
  EXPECT_EQ(ids, texts.size() + 1);
}

}  // namespace
