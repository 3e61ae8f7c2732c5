// The manual's units as a translator sees them, its catalogue read back, and
// the German manual put together from them.
#include "tools/manual/manual_text.h"

#include <gtest/gtest.h>

namespace ks::manual {
namespace {

// Flattens a split into strings of the form prefix, bar, text, with "|fixed" added to a unit no
// translator may touch, so one comparison checks order, prefixes and translatability together. A
// table row has an empty prefix and keeps its own bars in the text, which is why it reads "|| A |
// B |".
std::vector<std::string> Texts(const std::vector<Unit>& units) {
  std::vector<std::string> t;
  for (const Unit& u : units) t.push_back(u.prefix + "|" + u.text + (u.translatable ? "" : "|fixed"));
  return t;
}

// What a translator must not change goes into the prefix: heading marks, list markers and their
// indentation. "  - nested" therefore splits into the prefix "  - " and the text "nested". Wrapped
// source lines are joined by one space, except inside a code block, whose line breaks and blank
// lines stay in the text.
TEST(ManualUnits, EachBlockKindIsOneUnit) {
  struct Case {
    const char* name;
    const char* source;
    std::vector<std::string> units;
  };
  const Case cases[] = {
      {"title page", "title: Kestrum\npage: Page %1 of %2\n\n# Start\n", {"|Kestrum", "|Page %1 of %2", "# |Start"}},
      {"a paragraph's lines joined", "One line\nand the next.\n\nAnother.\n", {"|One line and the next.", "|Another."}},
      {"list items apart, continued lines joined",
       "- first\n  goes on\n- second\n1. numbered\n  - nested\n",
       {"- |first goes on", "- |second", "1. |numbered", "  - |nested"}},
      {"table rows apart, the rule fixed",
       "| A | B |\n|---|:-:|\n| 1 | 2 |\n",
       {"|| A | B |", "||---|:-:||fixed", "|| 1 | 2 |"}},
      {"code block whole (its file names are words of the language)",
       "```\nkestrum -batch\n\nmore\n```\nAfter.\n",
       {"|```\nkestrum -batch\n\nmore\n```", "|After."}},
      {"a bare picture fixed, a caption not",
       "![](a.png)\n\n![A caption](b.png)\n",
       {"|![](a.png)|fixed", "|![A caption](b.png)"}},
      {"a first block that is not all keys is text",
       "Note: this matters.\nReally.\n",
       {"|Note: this matters. Really."}},
  };
  // The expectation does not stop the loop, so one run reports every failing row, each under its
  // name.
  for (const Case& c : cases) EXPECT_EQ(Texts(SplitUnits(c.source)), c.units) << c.name;
}

// The round trip is not byte for byte. The title key goes together with the blank line after it,
// the two-line paragraph comes back on one line, and blank lines between blocks stay, while
// neighbouring list items stay without one.
TEST(ManualUnits, JoinKeepsBlankLinesAndLeavesTheTitlePageOut) {
  const std::string source = "title: K\n\n# Head\nText\non two lines.\n\n- a\n- b\n";
  EXPECT_EQ(JoinUnits(SplitUnits(source)), "# Head\nText on two lines.\n\n- a\n- b\n");
}

// A catalogue keeps two things apart: entries holds only usable translations, ids holds each live
// message. Here that gives two entries and four ids. The header with its empty id and the "#~"
// lines count in neither.
TEST(ManualCatalogue, ReadsContextsContinuationsEscapesAndLeavesFuzzyOut) {
  // The text is escaped twice, once for C++ and once for the catalogue format. What is written as
  // \\\" here reaches the parser as \" and must come back as a plain quote.
  const std::string po =
      "msgid \"\"\nmsgstr \"\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
      "#: manual.md:1\nmsgctxt \"title\"\nmsgid \"Kestrum\"\nmsgstr \"Kestrum\"\n\n"
      "msgid \"\"\n\"Two \"\n\"parts \\\"quoted\\\"\"\nmsgstr \"Zwei \"\n\"Teile\"\n\n"
      "#, fuzzy\nmsgid \"Old\"\nmsgstr \"Alt\"\n\n"
      "msgid \"Empty\"\nmsgstr \"\"\n\n"
      "#~ msgid \"Gone\"\n#~ msgstr \"Weg\"\n";
  Catalogue c;
  std::string error;
  ASSERT_TRUE(ParseCatalogue(po, c, error)) << error;
  EXPECT_EQ(c.entries.size(), 2u);
  // The key is the pair of context and source text. A message without msgctxt is stored under an
  // empty context, as the next lookup shows.
  EXPECT_EQ(c.entries.at({"title", "Kestrum"}), "Kestrum");
  EXPECT_EQ(c.entries.at({"", "Two parts \"quoted\""}), "Zwei Teile");
  EXPECT_EQ(c.ids.size(), 4u);  // the fuzzy and the empty one are there, untranslated
}

// The four inputs are an unclosed string, a msgstr with no msgid before it, a string that follows
// no keyword, and an unknown escape.
TEST(ManualCatalogue, AFaultNamesItsLine) {
  const char* const bad[] = {"msgid \"a\"\nmsgstr \"b\n", "msgstr \"x\"\n", "\"loose\"\n", "msgid \"a\\q\"\n"};
  for (const char* po : bad) {
    Catalogue c;
    std::string error;
    EXPECT_FALSE(ParseCatalogue(po, c, error)) << po;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test.
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
  }
}

// Translations are found by exact source text, so rewording a paragraph cuts it off from its old
// entry. The new wording is reported as missing and stays in the source language in the output,
// and the old wording is reported as stale.
TEST(ManualTranslation, AChangedParagraphIsMissingAndItsOldEntryStale) {
  const std::vector<Unit> source = SplitUnits("title: Kestrum\n\n# Start\nThe new text.\n\n```\nkestrum\n```\n");
  Catalogue c;
  std::string error;
  // The template of the old text supplies the ids, all still untranslated; the translations are
  // then set by hand. The code block is not among those ids, yet its entry is enough to keep it
  // out of the missing list.
  ASSERT_TRUE(ParseCatalogue(WriteTemplate(SplitUnits("title: Kestrum\n\n# Start\nThe old text.\n"), "m.md"), c, error))
      << error;
  c.entries[{"title", "Kestrum"}] = "Kestrum";
  c.entries[{"", "Start"}] = "Beginn";
  c.entries[{"", "The old text."}] = "Der alte Text.";
  c.entries[{"", "```\nkestrum\n```"}] = "```\nkestrum\n```";
  const Translated t = Translate(source, c);
  ASSERT_EQ(t.missing.size(), 1u);
  EXPECT_EQ(t.missing[0]->text, "The new text.");
  // Lines count from 1 and include the title page: title on 1, heading on 3, this paragraph on 4.
  EXPECT_EQ(t.missing[0]->line, 4);
  ASSERT_EQ(t.stale.size(), 1u);
  EXPECT_EQ(t.stale[0].second, "The old text.");
  EXPECT_EQ(JoinUnits(t.units), "# Beginn\nThe new text.\n\n```\nkestrum\n```\n");
}

// Writing and reading must be exact inverses for quotes and backslashes, or the ids would no
// longer match the source units. The ids are compared as a list, so they must also keep the order
// of the source.
TEST(ManualTranslation, TheTemplateReadsBackAsTheSourceUnits) {
  const std::vector<Unit> source =
      SplitUnits("title: K \"x\"\n\n# A\nText with \\ and \"quotes\".\n\n# A\n| a | b |\n|---|---|\n");
  Catalogue c;
  std::string error;
  ASSERT_TRUE(ParseCatalogue(WriteTemplate(source, "m.md"), c, error)) << error;
  const std::vector<std::pair<std::string, std::string>> ids = {
      {"title", "K \"x\""}, {"", "A"}, {"", "Text with \\ and \"quotes\"."}, {"", "| a | b |"}};
  EXPECT_EQ(c.ids, ids);  // the repeated heading once, the table rule not at all
}

// Emphasis yields names only when it holds a ">" path, and then one name for each step. Bold marks
// inside a code span are plain characters.
TEST(ManualNames, BoldTextsAndMenuPathsAreNamesCodeAndEmphasisAreNot) {
  EXPECT_EQ(QuotedNames("Press **Download**, then *File > Save as...*; `a **b**` and *only this* are not."),
            (std::vector<std::string>{"Download", "File", "Save as..."}));
}

// The first step of a path has no menu, and the second belongs to the first. In a table row the
// emphasised first cell is not listed as a name but becomes the menu of the bold names after it.
TEST(ManualNames, AMenuPathAndAMenuTablesRowNameTheMenuOfTheirItems) {
  std::vector<std::string> seen;
  for (const QuotedName& q : QuotedControls("Use *Help > Manual* or **Save**.")) seen.push_back(q.menu + "/" + q.name);
  EXPECT_EQ(seen, (std::vector<std::string>{"/Help", "Help/Manual", "/Save"}));
  seen.clear();
  for (const QuotedName& q : QuotedControls("| *Help* | **Readme**, **Manual** (this manual) |"))
    seen.push_back(q.menu + "/" + q.name);
  EXPECT_EQ(seen, (std::vector<std::string>{"Help/Readme", "Help/Manual"}));
}

// "Hilfe: ... Manuell (dieses Handbuch)": the Help menu's item is "Handbuch";
// "Manuell" is the vertical scale's manual limits, the same English word.
TEST(ManualNames, AMenusItemIsNamedAsThatMenuTranslatesIt) {
  const std::vector<Unit> source = SplitUnits("| *Help* | **Manual** (this manual) |\n\nChoose **Manual** limits.\n");
  Catalogue manual, program;
  manual.entries[{"", "| *Help* | **Manual** (this manual) |"}] = "| *Hilfe* | **Manuell** (dieses Handbuch) |";
  manual.entries[{"", "Choose **Manual** limits."}] = "Wählen Sie **Manuell**.";
  program.entries[{"", "Manual"}] = "Manuell";
  program.entries[{"Help menu", "Manual"}] = "Handbuch";
  program.entries[{"", "Help"}] = "Hilfe";
  EXPECT_EQ(NameFaults(source, Translate(source, manual), program),
            (std::vector<std::string>{"1: Manual -> Handbuch"}));
}

// "ΔV/V" for the check box "∆V/V": a name the program does not show, in either
// language, was passed over because the catalogue did not know it.
TEST(ManualNames, EveryQuotedNameIsATextTheProgramShowsInThatLanguage) {
  // The two deltas look alike and differ only in their bytes. A hex escape runs on while hex
  // digits follow; V and U end it, but a letter from A to F would be swallowed.
  const std::vector<Unit> source = SplitUnits("Tick **\xCE\x94V/V** and **Pst**.\n\nThen **OK**.\n");
  Catalogue manual, program;
  manual.entries[{"", "Tick **\xCE\x94V/V** and **Pst**."}] = "Kreuzen Sie **\xE2\x88\x86U/U** und **Pst** an.";
  manual.entries[{"", "Then **OK**."}] = "Dann **Gut**.";
  program.entries[{"", "\xE2\x88\x86V/V"}] = "\xE2\x88\x86V/V";
  program.entries[{"", "Pst"}] = "Pst";
  program.entries[{"", "OK"}] = "OK";
  // Parsing would fill ids itself; these entries are set by hand, so their keys are copied over.
  for (const auto& e : program.entries) program.ids.push_back(e.first);
  // Without a translation the names in the source are checked against the program's own texts.
  EXPECT_EQ(UnknownNames(source, nullptr, program), (std::vector<std::string>{"1: \xCE\x94V/V"}));
  const Translated t = Translate(source, manual);
  // With a translation the translated names are checked against the program's translations, and
  // still reported under the source line.
  EXPECT_EQ(UnknownNames(source, &t, program), (std::vector<std::string>{"1: \xE2\x88\x86U/U", "3: Gut"}));
}

TEST(ManualNames, ATranslationMustNameTheControlAsTheProgramShowsIt) {
  const std::vector<Unit> source = SplitUnits(
      "Press **Download** in *File > Open file*.\n\nPress **OK**.\n\nNew **Download**.\n\n"
      "**Dips & Swells** and **Screen No.**\n");
  Catalogue manual, program;
  manual.entries[{"", "Press **Download** in *File > Open file*."}] = "Drücken Sie **Laden** in *Datei > Öffnen*.";
  manual.entries[{"", "Press **OK**."}] = "Drücken Sie **OK**.";
  manual.entries[{"", "**Dips & Swells** and **Screen No.**"}] = "**Einbrüche & Überhöhungen** und **Bildschirm Nr**";
  program.entries[{"", "Download"}] = "Herunterladen";
  program.entries[{"", "File"}] = "Datei";
  program.entries[{"", "Open file"}] = "Datei öffnen";
  program.entries[{"", "OK"}] = "OK";
  // Mnemonic marks and padding are not part of what the program shows.
  program.entries[{"", "Dips && Swells"}] = "Einbr&üche && Überhöhungen";
  // Padding is dropped on both sides of the entry, but the full stop counts: "Bildschirm Nr" is a
  // fault, whereas "Einbr&üche && Überhöhungen" is shown as "Einbrüche & Überhöhungen" and
  // matches.
  program.entries[{"", "Screen No. "}] = "Bildschirm Nr. ";
  const Translated t = Translate(source, manual);
  // The untranslated paragraph is listed as missing, not here.
  EXPECT_EQ(NameFaults(source, t, program),
            (std::vector<std::string>{"1: Download -> Herunterladen", "1: Open file -> Datei öffnen",
                                      "7: Screen No. -> Bildschirm Nr."}));
}

}  // namespace
}  // namespace ks::manual
