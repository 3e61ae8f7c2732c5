/*
 * Prints a binary setup file as text, driven by a table that lists the fields in the order they
 * are read. DumpSetupFileAsText walks the blocks of the table, takes one tag word before each and
 * hands the fields to DumpField, which reads and prints them according to their Kind. The table
 * alone decides the layout: tags are printed but not compared with it, so a missing, extra or
 * misplaced field shifts everything read after it. The first short read ends the dump with false,
 * and the text printed so far stays.
 */
#include "lib/link/results/setup_dump.h"

#include <string>
#include <vector>

#include "kestrum/result_tags.h"
#include "lib/link/results/dump_text.h"

namespace zelvo {
namespace {

// The formats take the separator through %c, so a change here reaches all lines of the dump.
constexpr char kSep = ',';
constexpr size_t kMatrixRows = 150;  // NR_OF_ROWS, MAX_NR_OF_ROWS
constexpr size_t kHarmonicRows = 8;  // NR_OF_ROWS8

// How one field is read from the file and printed.
enum class Kind {
  SignedByte,      // "%d" of an int8
  Byte,            // "%d" of a uint8
  Word,            // "%d" of a uint16
  Int,             // "%d" of a 32-bit value
  Unsigned,        // "%u"
  Float,           // "%f"
  Int64,           // "%lld"
  Text,            // "%s" of `count` bytes
  ByteList,        // one line of `count` uint8 values, "%d"
  FloatIndexed,    // `count` lines name[i], "%f"
  LoggerMatrix,    // 150 (par, harIndex) pairs: one line of par, one of harIndex, "%u"
  LoggerReadings,  // 150 floats: the first on the name's line, 149 on the next
};

// The meaning of count depends on the kind: bytes for Text, values for the lists, pairs for
// LoggerMatrix. The kinds with a single number ignore it.
struct Field {
  const char* name;
  Kind kind;
  size_t count = 1;
  // Printed by the Int and Unsigned cases alone; a note on another kind would have no effect.
  const char* note = nullptr;  // printed after the value and a separator
};

// Stands for one tag word and the fields behind it. Neighbouring blocks may repeat a prefix, as
// uDin and fDin do, because each has its own tag word; merging them would drop a tag read and
// shift the rest.
struct Block {
  const char* prefix;
  std::vector<Field> fields;
};

// The notes are labels only: the number in front of them is printed as stored, without scaling.
constexpr const char* kTimesTen = " (*10)";
constexpr const char* kPercentOfUdin = " (in % of Udin (* 10))";
constexpr const char* kSeconds = " (in sec)";

// The 377 floats of fncPrefSettings; a count above 1 prints indexed lines.
const std::vector<Field>& FunctionPreferences() {
  // The list is built on the first call and then kept, so later calls return the same vector.
  static const std::vector<Field> fields = [] {
    struct Item {
      const char* name;
      size_t count;
    };
    // The included text supplies {name, count} entries. Their order is the order in which the
    // floats are read.
    static const Item items[] = {
#include "lib/link/results/setup_dump_fnc_fields.inc"
    };
    std::vector<Field> f;
    // An entry with count 3 prints three lines, name[0] to name[2], while a count of 1 prints the
    // bare name without an index.
    for (const Item& it : items) f.push_back({it.name, it.count > 1 ? Kind::FloatIndexed : Kind::Float, it.count});
    return f;
  }();
  return fields;
}

// A field's kind also fixes how many bytes it takes: 1 for SignedByte and Byte, 2 for Word, 4 for
// Int, Unsigned and Float, 8 for Int64. The power block, with nine Int fields and one Int64, is
// thus 9 * 4 + 8 = 44 bytes after its tag word. Swapping Int for Unsigned changes the printed form
// alone, but swapping Word for Int moves all later fields.
const std::vector<Block>& SetupBlocks() {
  static const std::vector<Block> blocks = {
      {"setup.setupHeader.", {{"version", Kind::SignedByte}}},
      {"setup.dllInformation.", {{"storeID", Kind::Word}}},
      {"setup.headerInformation.", {{"title", Kind::Text, 40}}},
      {"setup.imcSetup.", {{"configuration", Kind::Unsigned}}},
      {"setup.imcSetup.", {{"uDin", Kind::Float}}},
      {"setup.imcSetup.", {{"fDin", Kind::Unsigned}}},
      {"setup.imcSetup.ampSettings.",
       {{"phaseAmpRange", Kind::Float},
        {"neutralAmpRange", Kind::Float},
        {"phaseAmpAtt", Kind::Unsigned},
        {"phaseAmpAtt", Kind::Unsigned}}},
      {"setup.imcSetup.phaseVoltScaling.", {{"numerator", Kind::Word}, {"denominator", Kind::Word}}},
      {"setup.imcSetup.neutralVoltScaling.", {{"numerator", Kind::Word}, {"denominator", Kind::Word}}},
      {"setup.imcSetup.phaseAmpScaling.", {{"numerator", Kind::Word}, {"denominator", Kind::Word}}},
      {"setup.imcSetup.neutralAmpScaling.", {{"numerator", Kind::Word}, {"denominator", Kind::Word}}},
      {"setup.imcSetup.", {{"phaseAmpClamp", Kind::Float}}},
      {"setup.imcSetup.", {{"neutralAmpClamp", Kind::Float}}},
      {"setup.imcSetup.", {{"rotationSwitch", Kind::Int}}},
      {"setup.imcSetup.", {{"demoOnOff", Kind::Int}}},
      {"setup.imcSetup.", {{"threeSecAggOnOff", Kind::Int}}},
      {"setup.imcSetup.", {{"applicationMode", Kind::Int}}},
      {"setup.imcSetup.monitor.",
       {{"mode", Kind::Unsigned},
        {"startMode", Kind::Unsigned},
        {"duration", Kind::Unsigned},
        {"nrOfHarmonicsForTHD", Kind::Unsigned}}},
      {"setup.imcSetup.power.",
       {{"tableSelection", Kind::Int},
        {"spectrumSelection", Kind::Int},
        {"totalFwdRevSelection", Kind::Int},
        {"usageOnOff", Kind::Int},
        {"pulseCntOnOff", Kind::Int},
        {"demandInterval", Kind::Int},
        {"timedStartMode", Kind::Int},
        {"durationNrOfPulses", Kind::Int64},
        {"method", Kind::Int},
        {"display", Kind::Int}}},
      {"setup.imcSetup.harmonic.",
       {{"view", Kind::Int},
        {"interHar", Kind::Int},
        {"matrix.harTableMode", Kind::Int},
        {"matrix.harRelativeSetting", Kind::Unsigned},
        {"matrix.volt[NR_OF_ROWS8]", Kind::ByteList, kHarmonicRows},
        {"matrix.amp[NR_OF_ROWS8]", Kind::ByteList, kHarmonicRows},
        {"matrix.watt[NR_OF_ROWS8]", Kind::ByteList, kHarmonicRows},
        {"matrix.v_a[NR_OF_ROWS8]", Kind::ByteList, kHarmonicRows},
        {"scale", Kind::Int},
        {"spare", Kind::Int},
        {"spare1", Kind::Int},
        {"kFactor", Kind::Int},
        {"thd", Kind::Int},
        {"kFactorEStep", Kind::Unsigned},
        {"kFactorQStep", Kind::Unsigned}}},
      {"setup.imcSetup.unbalance.", {{"view", Kind::Int}, {"clockWiseRotation", Kind::Int}, {"relative", Kind::Int}}},
      {"setup.imcSetup.flicker.",
       {{"maxSettingsOnOff", Kind::Int},
        {"flickerMode", Kind::Unsigned},
        {"pf5RollModeOnOff", Kind::Int},
        {"pf5Duration", Kind::Int},
        {"pf5StartMode", Kind::Unsigned},
        {"lampModel", Kind::Unsigned}}},
      {"setup.imcSetup.events.", {{"viewMode", Kind::Unsigned}, {"filter", Kind::Int}}},
      {"setup.imcSetup.inrush.", {{"duration", Kind::Int}}},
      {"setup.imcSetup.transient.",
       {{"viewMode", Kind::Unsigned},
        {"cursorMode", Kind::Unsigned},
        {"startMode", Kind::Unsigned},
        {"startTime", Kind::Int64},
        {"trigger", Kind::Unsigned},
        {"nrOfTransients", Kind::Unsigned},
        {"transientIndex", Kind::Unsigned}}},
      {"setup.imcSetup.mainsSignaling.",
       {{"frequency1", Kind::Unsigned, 1, kTimesTen},
        {"frequency2", Kind::Unsigned, 1, kTimesTen},
        {"limit1", Kind::Unsigned, 1, kTimesTen},
        {"limit2", Kind::Unsigned, 1, kTimesTen},
        {"threshold1", Kind::Unsigned, 1, kPercentOfUdin},
        {"threshold2", Kind::Unsigned, 1, kPercentOfUdin},
        {"signalingTime", Kind::Int, 1, kSeconds},
        {"duration", Kind::Int},
        {"startMode", Kind::Unsigned},
        {"startTime", Kind::Int64}}},
      {"setup.imcSetup.logger.",
       {{"viewMode", Kind::Unsigned},
        {"duration", Kind::Int},
        {"interval", Kind::Int},
        {"startTime", Kind::Int64},
        {"startMode", Kind::Unsigned},
        {"selectedReadingOffset", Kind::Unsigned},
        {"nrOfUsedPars", Kind::Unsigned},
        {"harmonicsMode", Kind::Int},
        {"interHarmonicOnOff", Kind::Int},
        {"overViewOnOff", Kind::Byte},
        {"matrix[NR_OF_ROWS]", Kind::LoggerMatrix, kMatrixRows},
        {"stopTime", Kind::Int64}}},
      {"setup.imcSetup.fncPrefSettings.", FunctionPreferences()},
      {"setup.imcSetup.loggerFncPrefSettings.",
       {{"phase.loggerReading[]offset", Kind::LoggerReadings, kMatrixRows},
        {"phase.loggerReading[]Span", Kind::LoggerReadings, kMatrixRows},
        {"neutral.loggerReading[]offset", Kind::LoggerReadings, kMatrixRows},
        {"neutral.loggerReading[]Span", Kind::LoggerReadings, kMatrixRows},
        {"fncPrefDuration", Kind::Int},
        {"fncPrefInterval", Kind::Int}}},
      {"setup.imcSetup.", {{"colorScheme", Kind::Unsigned}}},
      {"setup.imcSetup.", {{"colsUsed[MAX_NR_OF_ROWS]", Kind::ByteList, kMatrixRows}}},
      {"setup.uimSetup.", {{"currencySymbol", Kind::Text, 4}}},
      {"setup.uimSetup.userPrefSettings.", {{"phaseTextMode", Kind::Int}}},
  };
  return blocks;
}

// Kinds with a single value read it before printing, so a field that is cut short leaves no line.
// ByteList, FloatIndexed and LoggerReadings print while they read and can leave an unfinished list
// behind when they return false.
bool DumpField(DumpInput& in, DumpText& out, const std::string& name, const Field& f) {
  const char* n = name.c_str();
  // This also ends the line, which is why the cases that call it print their value without a
  // newline.
  auto note = [&] {
    if (f.note) out.Put(" %c%s", kSep, f.note);
    out.Put("\n");
  };
  switch (f.kind) {
    case Kind::SignedByte: {
      uint8_t v;
      if (!in.U8(&v)) return false;
      // The cast through int8_t brings back the sign: the byte 0xFF prints as -1 here and as 255
      // under Kind::Byte.
      out.Put("%s%c %d\n", n, kSep, static_cast<int>(static_cast<int8_t>(v)));
      return true;
    }
    case Kind::Byte: {
      uint8_t v;
      if (!in.U8(&v)) return false;
      out.Put("%s%c %d\n", n, kSep, static_cast<int>(v));
      return true;
    }
    case Kind::Word: {
      uint16_t v;
      if (!in.U16(&v)) return false;
      // The word is widened without a sign, so 0xFFFF prints as 65535.
      out.Put("%s%c %d\n", n, kSep, static_cast<int>(v));
      return true;
    }
    case Kind::Int: {
      int32_t v;
      if (!in.I32(&v)) return false;
      out.Put("%s%c %d", n, kSep, v);
      note();
      return true;
    }
    case Kind::Unsigned: {
      uint32_t v;
      if (!in.U32(&v)) return false;
      out.Put("%s%c %u", n, kSep, v);
      note();
      return true;
    }
    case Kind::Float: {
      float v;
      if (!in.F32(&v)) return false;
      out.Put("%s%c %f\n", n, kSep, static_cast<double>(v));
      return true;
    }
    case Kind::Int64: {
      int64_t v;
      if (!in.I64(&v)) return false;
      // int64_t may be long on some platforms, so the cast gives %lld the type it expects.
      out.Put("%s%c %lld\n", n, kSep, static_cast<long long>(v));
      return true;
    }
    case Kind::Text: {
      std::string t;
      // The count is the width in the file, not the length of the text: a title of three letters
      // still uses up 40 bytes.
      if (!in.Text(f.count, &t)) return false;
      out.Put("%s%c %s\n", n, kSep, t.c_str());
      return true;
    }
    case Kind::ByteList: {
      for (size_t i = 0; i < f.count; ++i) {
        uint8_t v;
        if (!in.U8(&v)) return false;
        // The first value follows the name and the others are appended to the same line, so 1, 2,
        // 3 comes out as "name, 1 , 2 , 3".
        if (i == 0)
          out.Put("%s%c %d", n, kSep, static_cast<int>(v));
        else
          out.Put(" %c %d", kSep, static_cast<int>(v));
      }
      out.Put("\n");
      return true;
    }
    case Kind::FloatIndexed: {
      for (size_t i = 0; i < f.count; ++i) {
        float v;
        if (!in.F32(&v)) return false;
        out.Put("%s[%d]%c %f\n", n, static_cast<int>(i), kSep, static_cast<double>(v));
      }
      return true;
    }
    case Kind::LoggerMatrix: {
      // The file interleaves the pairs, but the dump prints all par values before the harIndex
      // values, so the whole matrix is held first. For 150 rows that is 150 * 8 = 1200 bytes of
      // input.
      std::vector<uint32_t> par(f.count), har(f.count);
      for (size_t i = 0; i < f.count; ++i)
        if (!in.U32(&par[i]) || !in.U32(&har[i])) return false;
      for (const auto* list : {&par, &har}) {
        // The loop runs over pointers to the two vectors, so comparing addresses tells which one
        // is being printed.
        const char* member = list == &par ? ".par" : ".harIndex";
        for (size_t i = 0; i < f.count; ++i) {
          if (i == 0)
            out.Put("%s%s%c %u", n, member, kSep, (*list)[i]);
          else
            out.Put(" %c %u", kSep, (*list)[i]);
        }
        out.Put("\n");
      }
      return true;
    }
    case Kind::LoggerReadings: {
      for (size_t i = 0; i < f.count; ++i) {
        float v;
        if (!in.F32(&v)) return false;
        // Unlike ByteList, the first value closes its line, so the second line opens with a
        // separator and carries the remaining values.
        if (i == 0)
          out.Put("%s%c %f\n", n, kSep, static_cast<double>(v));
        else
          out.Put(" %c %f", kSep, static_cast<double>(v));
      }
      out.Put("\n");
      return true;
    }
  }
  // The cases above all return, so this is reached only by a Kind without a case; false then stops
  // the dump instead of reading on out of step.
  return false;
}

bool DumpTag(DumpInput& in, DumpText& out) {
  uint16_t word;
  if (!in.U16(&word)) return false;
  out.Put("Tag%c %d\n", kSep, static_cast<int>(TagOf(word)));
  return true;
}

}  // namespace

bool DumpSetupFileAsText(std::FILE* input, std::FILE* output) {
  if (!input || !output) return false;
  DumpInput in(input);
  DumpText out(output);
  for (const Block& b : SetupBlocks()) {
    if (!DumpTag(in, out)) return false;
    // Prefix and name join into the printed label, such as setup.imcSetup.monitor.mode. The
    // temporary string lives until DumpField returns, so the pointer taken from it there stays
    // valid.
    for (const Field& f : b.fields)
      if (!DumpField(in, out, std::string(b.prefix) + f.name, f)) return false;
  }
  // A closing tag word without fields follows the last block. If it is missing the result is
  // false, although all blocks have been printed; bytes after it are not read.
  return DumpTag(in, out);
}

ResultCode DumpSetupFileToFile(std::FILE* in, const char* outPath) {
  FunctionDumpWriter writer(&DumpSetupFileAsText);
  return writer.DumpToFile(in, outPath);
}

}  // namespace zelvo
