// The setup and monitor-report text dumps against golden texts, the lines
// the dumps must get right, and files that end early.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/link/results/report_dump.h"
#include "lib/link/results/setup_dump.h"
#include "tests/link/support/report_file_builder.h"
#include "tests/link/support/setup_file_builder.h"

using namespace zelvo;
using testlink::DecodedSetup;
using testlink::ReportFileBuilder;
using testlink::ReportRow;

namespace {

using DumpFn = bool (*)(std::FILE*, std::FILE*);

// Runs a dump over bytes; the printed text comes back.
std::string Dump(DumpFn fn, const std::string& bytes, bool* ok = nullptr) {
  // The temporary streams give the dump a true end of file after the last byte. The rewind puts it
  // at the first byte, and C also requires a reposition between writing and reading the same
  // stream.
  std::FILE* in = std::tmpfile();
  std::FILE* out = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), in);
  std::rewind(in);
  bool r = fn(in, out);
  if (ok) *ok = r;
  std::fflush(out);
  // The write position after the dump is the length of its output. A dump that prints nothing
  // gives 0, which skips the read and returns an empty string.
  long n = std::ftell(out);
  std::string text(static_cast<size_t>(n), '\0');
  std::rewind(out);
  if (n) {
    EXPECT_EQ(std::fread(text.data(), 1, text.size(), out), text.size());
  }
  std::fclose(in);
  std::fclose(out);
  return text;
}

// getline drops the newline and yields no empty line after a final one, so lines.back() is the
// last line printed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string l; std::getline(s, l);) lines.push_back(l);
  return lines;
}

// Binary mode keeps the bytes as stored, so line ends count in the comparison. A golden text that
// cannot be opened is reported with its path and then read as empty. KESTRUM_SOURCE_DIR has to be
// set.
std::string Golden(const std::string& name) {
  std::string path = std::string(std::getenv("KESTRUM_SOURCE_DIR")) + "/tests/link/golden/" + name;
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in.good()) << path;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Set KESTRUM_WRITE_GOLDEN=1 to write a changed text for review.
void ExpectGolden(const std::string& text, const std::string& name) {
  // Only the presence of the variable counts, not its value. The unnamed stream is closed at the
  // end of its statement, so the comparison below already reads the new text.
  if (std::getenv("KESTRUM_WRITE_GOLDEN")) {
    std::ofstream(std::string(std::getenv("KESTRUM_SOURCE_DIR")) + "/tests/link/golden/" + name, std::ios::binary)
        << text;
  }
  EXPECT_EQ(text, Golden(name));
}

// On a plain line one comma follows the name and one stands between neighbouring values, so the
// count equals the number of values: eight values give 1 + 7 = 8.
size_t Commas(const std::string& line) { return static_cast<size_t>(std::count(line.begin(), line.end(), ',')); }

// Offsets address the decoded record, not the file: the currency text goes to 5984, past the end
// of the 5766-byte file. The golden text and the line checks both depend on these values, so a
// change here has to be carried into both.
DecodedSetup SampleSetup() {
  DecodedSetup d;
  d.Set<uint32_t>(0, 0x10007);  // store number; the file keeps the low 16 bits
  d.Text(16, "Feeder 7 survey");
  d.Set<uint8_t>(57, 0xFE);  // version -2
  d.Set<uint32_t>(76, 3);
  d.Set<float>(84, 230.0f);
  d.Set<uint32_t>(88, 2);
  d.Set<float>(92, 5.0f).Set<float>(96, 10.0f).Set<uint32_t>(100, 1).Set<uint32_t>(104, 2);
  // 40000 does not fit a signed 16-bit field; read as signed it would print as -25536.
  d.Set<uint16_t>(108, 1).Set<uint16_t>(110, 1).Set<uint16_t>(116, 40000).Set<uint16_t>(118, 7);
  d.Set<float>(124, 1.5f).Set<float>(128, 0.25f);
  d.Set<uint32_t>(144, 0).Set<uint32_t>(148, 1).Set<int32_t>(184, -1);
  d.Set<uint32_t>(200, 1).Set<uint32_t>(204, 2).Set<uint32_t>(208, 7).Set<uint32_t>(212, 40);
  d.Set<int64_t>(248, -5);                                                            // power.durationNrOfPulses
  for (int i = 0; i < 32; ++i) d.Set<uint8_t>(280 + i, static_cast<uint8_t>(i + 1));  // harmonic matrices
  d.Set<uint32_t>(332, 4000000000u);                                                  // kFactorEStep (unsigned)
  d.Set<uint32_t>(400, 100).Set<uint32_t>(404, 250);                                  // transient start 100.250 s
  d.Set<uint32_t>(420, 1600).Set<uint32_t>(424, 2000).Set<uint32_t>(436, 25).Set<uint32_t>(444, 120);
  d.Set<uint32_t>(456, 86400).Set<uint32_t>(460, 5);
  d.Set<uint32_t>(468, 6).Set<uint32_t>(472, 9);
  d.Set<uint32_t>(476, 500000000).Set<uint32_t>(480, 999);
  d.Set<uint8_t>(504, 1).Set<uint8_t>(505, 0xAA);  // 0xAA is in the bytes the file leaves out
  // The first word of each pair counts 0 to 149, the second runs 0 to 50 and starts again. The
  // last pair ends at 508 + 8 * 150 = 1708, exactly where the stop time begins.
  for (int i = 0; i < 150; ++i) d.Set<uint32_t>(508 + 8 * i, i).Set<uint32_t>(512 + 8 * i, i % 51);
  d.Set<uint32_t>(1708, 500003600).Set<uint32_t>(1712, 0);
  // Each value is its index times the step, so a printed number can be traced to its element:
  // 188.0 is index 376, the last one. Halves and quarters are exact in a float, so no rounding
  // shows in the text. The block ends at 1716 + 4 * 377 = 3224, where the next begins.
  for (int i = 0; i < 377; ++i) d.Set<float>(1716 + 4 * i, i * 0.5f);
  for (int i = 0; i < 600; ++i) d.Set<float>(3224 + 4 * i, i * 0.25f);
  d.Set<int32_t>(5624, 7).Set<int32_t>(5628, 600);
  d.Set<uint32_t>(5680, 3);
  for (int i = 0; i < 150; ++i) d.Set<uint8_t>(5684 + i, static_cast<uint8_t>(i % 7));
  d.Set<uint32_t>(5960, 1);
  d.Text(5984, "EUR");
  return d;
}

}  // namespace

TEST(SetupDump, SampleSetupMatchesTheGoldenText) {
  const std::string file = testlink::SetupFile(SampleSetup());
  // A change in the file's size stops the test here, before it turns into a long text difference.
  ASSERT_EQ(file.size(), 5766u);
  bool ok = false;
  std::string text = Dump(&DumpSetupFileAsText, file, &ok);
  EXPECT_TRUE(ok);
  ExpectGolden(text, "setup_dump.txt");
}

TEST(SetupDump, LinesThatMatter) {
  std::vector<std::string> lines = Lines(Dump(&DumpSetupFileAsText, testlink::SetupFile(SampleSetup())));
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Tag, 274");
  EXPECT_EQ(lines[1], "setup.setupHeader.version, -2");
  EXPECT_EQ(lines.back(), "Tag, 275");
  // Gives the first line with this start, so a name that also begins another name finds whichever
  // is printed earlier. An absent line comes back as a text that equals no expected line but names
  // what was sought.
  auto find = [&](const std::string& start) -> std::string {
    for (const std::string& l : lines)
      if (l.rfind(start, 0) == 0) return l;
    return "(missing) " + start;
  };
  EXPECT_EQ(find("setup.dllInformation.storeID"), "setup.dllInformation.storeID, 7");
  EXPECT_EQ(find("setup.headerInformation.title"), "setup.headerInformation.title, Feeder 7 survey");
  EXPECT_EQ(find("setup.imcSetup.uDin"), "setup.imcSetup.uDin, 230.000000");
  EXPECT_EQ(find("setup.imcSetup.fDin"), "setup.imcSetup.fDin, 2");
  EXPECT_EQ(find("setup.imcSetup.phaseAmpScaling.numerator"), "setup.imcSetup.phaseAmpScaling.numerator, 40000");
  EXPECT_EQ(find("setup.imcSetup.applicationMode"), "setup.imcSetup.applicationMode, -1");
  EXPECT_EQ(find("setup.imcSetup.mainsSignaling.frequency1"), "setup.imcSetup.mainsSignaling.frequency1, 1600 , (*10)");
  EXPECT_EQ(find("setup.imcSetup.mainsSignaling.threshold2"),
            "setup.imcSetup.mainsSignaling.threshold2, 0 , (in % of Udin (* 10))");
  EXPECT_EQ(find("setup.imcSetup.mainsSignaling.signalingTime"),
            "setup.imcSetup.mainsSignaling.signalingTime, 120 , (in sec)");
  // Seconds and milliseconds are printed as one number: 86400 * 1000 + 5 = 86400005. The logger
  // times below do not fit in 32 bits, so the sum needs 64.
  EXPECT_EQ(find("setup.imcSetup.mainsSignaling.startTime"), "setup.imcSetup.mainsSignaling.startTime, 86400005");
  EXPECT_EQ(find("setup.imcSetup.transient.startTime"), "setup.imcSetup.transient.startTime, 100250");
  EXPECT_EQ(find("setup.imcSetup.logger.startTime"), "setup.imcSetup.logger.startTime, 500000000999");
  EXPECT_EQ(find("setup.imcSetup.logger.overViewOnOff"), "setup.imcSetup.logger.overViewOnOff, 1");
  EXPECT_EQ(find("setup.imcSetup.logger.stopTime"), "setup.imcSetup.logger.stopTime, 500003600000");
  EXPECT_EQ(find("setup.imcSetup.harmonic.kFactorEStep"), "setup.imcSetup.harmonic.kFactorEStep, 4000000000");
  EXPECT_EQ(find("setup.imcSetup.power.durationNrOfPulses"), "setup.imcSetup.power.durationNrOfPulses, -5");
  EXPECT_EQ(find("setup.uimSetup.currencySymbol"), "setup.uimSetup.currencySymbol, EUR");

  // Values per line: 8 on each harmonic matrix line, 150 on the logger
  // matrix lines and on colsUsed, 1 + 149 for each logger reading list.
  EXPECT_EQ(find("setup.imcSetup.harmonic.matrix.volt[NR_OF_ROWS8]"),
            "setup.imcSetup.harmonic.matrix.volt[NR_OF_ROWS8], 1 , 2 , 3 , 4 , 5 , 6 , 7 , 8");
  EXPECT_EQ(Commas(find("setup.imcSetup.logger.matrix[NR_OF_ROWS].par")), 150u);
  EXPECT_EQ(Commas(find("setup.imcSetup.logger.matrix[NR_OF_ROWS].harIndex")), 150u);
  EXPECT_EQ(Commas(find("setup.imcSetup.colsUsed[MAX_NR_OF_ROWS]")), 150u);
  int readingLists = 0;
  // A reading list spans two lines: the name with the first value, then a line that opens with the
  // separator and holds the other 149. The bound i + 1 keeps the look at the next line inside the
  // vector.
  for (size_t i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].find("loggerReading[]") == std::string::npos) continue;
    ++readingLists;
    EXPECT_EQ(Commas(lines[i]), 1u) << lines[i];
    EXPECT_EQ(Commas(lines[i + 1]), 149u) << i;
    EXPECT_EQ(lines[i + 1].rfind(" , ", 0), 0u);
  }
  EXPECT_EQ(readingLists, 4);
  // Element 46 of the float block: 46 * 0.5 = 23.
  EXPECT_EQ(find("setup.imcSetup.fncPrefSettings.harVoltParameter[7]"),
            "setup.imcSetup.fncPrefSettings.harVoltParameter[7], 23.000000");
  EXPECT_EQ(find("setup.imcSetup.fncPrefSettings.motorTesterLimitsHarmonicsDerating"),
            "setup.imcSetup.fncPrefSettings.motorTesterLimitsHarmonicsDerating, 188.000000");
  EXPECT_EQ(find("setup.imcSetup.loggerFncPrefSettings.fncPrefInterval"),
            "setup.imcSetup.loggerFncPrefSettings.fncPrefInterval, 600");
  int tags = 0;
  for (const std::string& l : lines) tags += l.rfind("Tag, ", 0) == 0;
  EXPECT_EQ(tags, 34);
}

TEST(SetupDump, FileEndingEarlyStopsAtTheMissingField) {
  const std::string file = testlink::SetupFile(SampleSetup());
  bool ok = true;
  // The six bytes are a tag word, the version byte, the next tag word and half of the two-byte
  // store number. A tag is printed before its field is read, so the second tag line appears
  // without a field line, and the text printed before the failure stays.
  std::string text = Dump(&DumpSetupFileAsText, file.substr(0, 2 + 1 + 2 + 1), &ok);  // inside storeID
  EXPECT_FALSE(ok);
  EXPECT_EQ(text, "Tag, 274\nsetup.setupHeader.version, -2\nTag, 274\n");
  // Set back to true so that the false below can only come from the second run.
  ok = true;
  Dump(&DumpSetupFileAsText, file.substr(0, file.size() - 1), &ok);  // the final tag word cut
  EXPECT_FALSE(ok);
}

TEST(SetupDump, ToFileAndMissingArguments) {
  const std::string file = testlink::SetupFile(SampleSetup());
  std::FILE* in = std::tmpfile();
  std::fwrite(file.data(), 1, file.size(), in);
  std::rewind(in);
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/setup.txt";
  // A file already at the path has to be replaced: the first line read back must be the dump's,
  // not this text.
  std::ofstream(path) << "old text";
  EXPECT_EQ(DumpSetupFileToFile(in, path.c_str()), ZLV_NO_ERROR);
  std::ifstream back(path);
  std::string first;
  std::getline(back, first);
  EXPECT_EQ(first, "Tag, 274");
  EXPECT_EQ(DumpSetupFileToFile(nullptr, path.c_str()), ZLV_COMMUNICATION_ERROR);
  EXPECT_EQ(DumpSetupFileToFile(in, nullptr), ZLV_COMMUNICATION_ERROR);
  // The first dump has consumed the stream. Back at the start, the input is good again and the
  // folder that does not exist is what makes the call fail.
  std::rewind(in);
  EXPECT_EQ(DumpSetupFileToFile(in, "/no/such/folder/x.txt"), ZLV_FILE_ACCESS_ERROR);
  std::fclose(in);
  EXPECT_FALSE(DumpSetupFileAsText(nullptr, stdout));
}

// ---------------------------------------------------------------- monitor reports

namespace {

// A row is a parameter number, a phase and its texts. Parameter 82 is printed as plain numbers and
// 85 as percentages, so the rows cover both forms.
std::vector<ReportRow> En50160Rows() {
  return {
      {82, 0, {"12", "3", "1", "PASS"}}, {85, 1, {"95", "1.5", "2.0", "FAIL"}}, {1, 2, {"95", "0.4", "0.9", "PASS"}}};
}
// These rows carry ten texts, six more than the rows of the other report.
std::vector<ReportRow> Gost32145Rows() {
  return {{81, 0, {"4", "2", "0", "PASS", "0.1", "0.2", "0.3", "1.1", "1.2", "1.3"}},
          {197, 1, {"95", "0.7", "1.0", "PASS", "0", "0", "0", "0", "0.01", "0.01"}}};
}

}  // namespace

TEST(ReportDump, En50160MatchesTheGoldenText) {
  bool ok = false;
  std::string text = Dump(&Dump50160ReportAsText, ReportFileBuilder(false).Build(En50160Rows()), &ok);
  EXPECT_TRUE(ok);
  ExpectGolden(text, "report_50160_dump.txt");
}

TEST(ReportDump, Gost32145MatchesTheGoldenText) {
  bool ok = false;
  std::string text = Dump(&Dump32145ReportAsText, ReportFileBuilder(true).Build(Gost32145Rows()), &ok);
  EXPECT_TRUE(ok);
  ExpectGolden(text, "report_32145_dump.txt");
}

TEST(ReportDump, NumberAndValueFormsAndTheRepeatedUnbalanceLabels) {
  std::string en = Dump(&Dump50160ReportAsText, ReportFileBuilder(false).Build(En50160Rows()));
  // The first value shares its line with the parameter and phase, and the later ones open with two
  // commas. The blank before some line ends and the uneven "95 %" and "100%" are part of the
  // expected text.
  EXPECT_NE(
      en.find("Parameter: 82, Phase: 0,@ Number = 12 \n,,@ Number = 3 \n,,@ Number = 1 \n,,@ Pass Value = PASS \n"),
      std::string::npos);
  EXPECT_NE(en.find("Parameter: 85, Phase: 1,@ 95 % Value = 1.5 %\n,,@ 100% Value = 2.0 %\n,,@ Pass Value = FAIL \n"),
            std::string::npos);
  EXPECT_EQ(en.find("Creation date"), std::string::npos);
  EXPECT_EQ(en.find("PST:"), std::string::npos);
  std::string gost = Dump(&Dump32145ReportAsText, ReportFileBuilder(true).Build(Gost32145Rows()));
  // spec8 and spec9 come out under the same two labels as spec6 and spec7, so only their order
  // tells the pairs apart.
  EXPECT_NE(gost.find("spec_unb_neg_seq_act: spec6\nTag: 281\nspec_unb_neg_seq_tol: spec7\nTag: 281\n"
                      "spec_unb_neg_seq_act: spec8\nTag: 281\nspec_unb_neg_seq_tol: spec9\n"),
            std::string::npos);
  EXPECT_NE(gost.find("Creation date : 2026-12-01 10:00\n"), std::string::npos);
  EXPECT_NE(gost.find("Monitor maximal voltage: 253.5\n"), std::string::npos);
}

TEST(ReportDump, ReportWithoutEntriesPrintsBothEndBlocks) {
  const std::string file = ReportFileBuilder(false).Build({});
  std::string text = Dump(&Dump50160ReportAsText, file);
  const std::string tail = "\n\nTag: 288\nNumber of Block: 0\nCRC: 0\n";
  // Without this check a shorter text would make the start position below wrap around, and substr
  // would throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_NE(text.find("Number of Block: 6\nCRC: "), std::string::npos);
}

TEST(ReportDump, AtMost1000EntriesArePrinted) {
  // One row more than the limit. Reaching the limit is no failure: the dump still returns true.
  std::vector<ReportRow> rows(1001, ReportRow{5, 0, {"95", "1", "2", "PASS"}});
  bool ok = false;
  std::string text = Dump(&Dump50160ReportAsText, ReportFileBuilder(false).Build(rows), &ok);
  EXPECT_TRUE(ok);
  size_t entries = 0;
  // Stepping one past each match keeps find from returning the same entry again.
  for (size_t at = 0; (at = text.find("Parameter: ", at)) != std::string::npos; ++at) ++entries;
  EXPECT_EQ(entries, 1000u);
  // The block that closes the entries gives their count, as the 0 in the empty report shows. After
  // the limit is reached it is not printed.
  EXPECT_EQ(text.find("Tag: 288\nNumber of Block: 1001"), std::string::npos);
}

TEST(ReportDump, FileEndingEarlyFails) {
  const std::string file = ReportFileBuilder(true).Build(Gost32145Rows());
  // Three cuts lie at fixed offsets near the start and two are measured from the end, so the last
  // ones follow the file when its rows change.
  for (size_t cut : {size_t{10}, size_t{500}, size_t{1500}, file.size() - 3, file.size() - 450}) {
    bool ok = true;
    Dump(&Dump32145ReportAsText, file.substr(0, cut), &ok);
    EXPECT_FALSE(ok) << cut;
  }
  std::FILE* in = std::tmpfile();
  EXPECT_EQ(Dump50160ReportToFile(in, nullptr), ZLV_COMMUNICATION_ERROR);
  EXPECT_EQ(Dump32145ReportToFile(nullptr, "/tmp/x"), ZLV_COMMUNICATION_ERROR);
  std::fclose(in);
}
