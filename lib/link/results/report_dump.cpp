/*
 * Walks a report file from front to back and prints its values as labelled text. One flag chooses
 * the standard and with it the limit groups, the extra header items and the number of cells per
 * entry, so a file read under the other standard falls out of step. Nothing seeks: a read starts
 * where the last one stopped, which is why the header has to be used up before the entries. The
 * first short read ends the dump with false. The ToFile functions run the same dumps through a
 * writer object.
 */
#include "lib/link/results/report_dump.h"

#include <string>
#include <vector>

#include "kestrum/result_tags.h"
#include "lib/link/results/dump_text.h"

namespace zelvo {
namespace {

constexpr size_t kShortText = 32;
constexpr size_t kLongText = 80;
constexpr size_t kLimitsNameSize = 20;
constexpr size_t kCellSize = 40;
constexpr uint16_t kParameterTagBase = TAG_PARAMETER_BASE;

enum class Standard { En50160, Gost32145 };

// One quantity of the limit texts: its label and the unit words of its lines.
struct LimitGroup {
  const char* label;
  const char* unit;  // after the two limits ("V ", "%% ", "Hz " or "")
  bool perWeek;      // DIP and SWELL: proportion per week
  bool gostOnly;
};

// The rows stand in file order, since both the reading and the printing loop walk this table. EN
// 50160 skips the two gostOnly rows, which leaves 7 * 3 = 21 texts against 27 for GOST 32145. The
// units are printed through %s, so a single percent sign comes out as one.
const LimitGroup kLimitGroups[] = {
    {"RMS", "V ", false, false},
    {"THD", "% ", false, false},
    {"PLT", "", false, false},
    {"PST", "", false, true},
    {"DIP", "V ", true, false},
    {"SWELL", "V ", true, false},
    {"UNBALANCE VNEG", "% ", false, false},
    {"UNBALANCE VZERO", "% ", false, true},
    {"HERTZ", "Hz ", false, false},
};

const char* const kGostSpecLabels[12] = {
    "spec_vol_dev_act",     "spec_vol_dev_tol",     "spec_thd_act",         "spec_thd_tol",
    "spec_harm_act",        "spec_harm_tol",        "spec_unb_neg_seq_act", "spec_unb_neg_seq_tol",
    "spec_unb_neg_seq_act", "spec_unb_neg_seq_tol", "spec_freq_act",        "spec_freq_tol",
};

class ReportDump {
 public:
  ReportDump(std::FILE* in, std::FILE* out, Standard s) : in_(in), out_(out), gost_(s == Standard::Gost32145) {}

  bool Run() { return Header() && Results(); }

 private:
  bool Header() {
    // Device block: every text is read before its lines are printed.
    uint16_t word;
    if (!in_.U16(&word)) return false;
    std::string t[9];
    // After the tag word come five texts of 32 bytes and four of 80: 160 + 320 = 480 bytes.
    for (int i = 0; i < 5; ++i)
      if (!in_.Text(kShortText, &t[i])) return false;
    for (int i = 5; i < 9; ++i)
      if (!in_.Text(kLongText, &t[i])) return false;
    out_.Put("Tag: %d\n", static_cast<int>(TagOf(word)));
    out_.Put("Device Type: %s\n", t[0].c_str());
    out_.Put("Device SW Version: %s\n", t[1].c_str());
    out_.Put("Device SW Date: %s\n", t[2].c_str());
    out_.Put("Device SW Sub Version: %s\n", t[3].c_str());
    out_.Put("Device Serial: %s\n", t[4].c_str());
    out_.Put("Device Owner: %s\n", t[5].c_str());
    out_.Put("Device Site: %s\n", t[6].c_str());
    out_.Put("Device Address: %s\n", t[7].c_str());
    // The ninth text takes up its 80 bytes under both standards, so it is read for both and
    // printed for GOST 32145 alone.
    if (gost_) out_.Put("Creation date : %s\n", t[8].c_str());

    uint32_t frequency;
    float udin;
    std::string limitsName;
    if (!ReadTagged([&] { return in_.U32(&frequency); })) return false;
    out_.Put("Frequency: %u\n", frequency);
    if (!ReadTagged([&] { return in_.F32(&udin); })) return false;
    out_.Put("UDin: %f\n", static_cast<double>(udin));
    if (!ReadTagged([&] { return in_.Text(kLimitsNameSize, &limitsName); })) return false;
    out_.Put("Limits: %s\n", limitsName.c_str());

    std::vector<std::string> limits;
    // All limit texts share one tag word. They are collected here and printed afterwards, because
    // ReadTagged prints the tag line after the lambda returns.
    if (!ReadTagged([&] {
          for (const LimitGroup& g : kLimitGroups) {
            if (g.gostOnly && !gost_) continue;
            for (int k = 0; k < 3; ++k) {
              std::string s;
              if (!in_.Text(kCellSize, &s)) return false;
              limits.push_back(s);
            }
          }
          return true;
        }))
      return false;
    // This loop must skip the same groups as the reading loop above; otherwise the labels would
    // shift against the texts by three.
    size_t at = 0;
    for (const LimitGroup& g : kLimitGroups) {
      if (g.gostOnly && !gost_) continue;
      out_.Put("%s: Limit Gt: > %s %s\n", g.label, limits[at].c_str(), g.unit);
      out_.Put("%s: Limit Lt: < %s %s\n", g.label, limits[at + 1].c_str(), g.unit);
      if (g.perWeek)
        out_.Put("%s: Proportion: %s per week \n", g.label, limits[at + 2].c_str());
      else
        out_.Put("%s: Percentage of Time: %s %% of time \n", g.label, limits[at + 2].c_str());
      at += 3;
    }
    out_.Put("\n");

    uint32_t mode, harmonics;
    if (!ReadTagged([&] { return in_.U32(&mode); })) return false;
    out_.Put("Monitor Mode: %u\n", mode);
    if (!ReadTagged([&] { return in_.U32(&harmonics); })) return false;
    out_.Put("Monitor Number of Harmonic for THD: %u\n", harmonics);

    if (gost_) {
      static const char* const kRange[4] = {"Monitor minimal frequency", "Monitor maximal frequency",
                                            "Monitor minimal voltage", "Monitor maximal voltage"};
      for (const char* label : kRange) {
        float v;
        if (!ReadTagged([&] { return in_.F32(&v); })) return false;
        out_.Put("%s: %3.1f\n", label, static_cast<double>(v));
      }
      for (const char* label : kGostSpecLabels) {
        std::string s;
        if (!ReadTagged([&] { return in_.Text(kCellSize, &s); })) return false;
        out_.Put("%s: %s\n", label, s.c_str());
      }
    }

    uint32_t count;
    uint16_t crc;
    // The stored CRC is printed as read; it is not compared with the bytes before it.
    if (!ReadTagged([&] { return in_.U32(&count) && in_.U16(&crc); })) return false;
    // Only the low 16 bits of the count are shown, so 65537 would print as 1.
    out_.Put("Number of Block: %d\n", static_cast<int>(count & 0xFFFF));
    out_.Put("CRC: %u\n\n", static_cast<unsigned>(crc));
    return true;
  }

  bool Results() {
    // An entry is its tag word plus 40-byte cells: 2 + 4 * 40 = 162 bytes for EN 50160 and 2 + 10
    // * 40 = 402 for GOST 32145.
    const size_t cells = gost_ ? 10 : 4;
    for (int entry = 0; entry < kReportDumpMaxEntries; ++entry) {
      uint16_t word;
      if (!in_.U16(&word)) return false;
      // The end block has no text cells, so the tag is tested before any cell is read.
      if (TagOf(word) == TAG_FINAL_BLOCK) {
        uint32_t count;
        uint16_t crc;
        if (!in_.U32(&count) || !in_.U16(&crc)) return false;
        out_.Put("\n\n");
        out_.Put("Tag: %d\n", static_cast<int>(TagOf(word)));
        out_.Put("Number of Block: %d\n", static_cast<int>(count & 0xFFFF));
        out_.Put("CRC: %u\n", static_cast<unsigned>(crc));
        return true;
      }
      std::vector<std::string> t(cells);
      for (std::string& s : t)
        if (!in_.Text(kCellSize, &s)) return false;
      // The tag itself carries the parameter number, as an offset from the base, and the low four
      // bits of the word carry the phase.
      const int parameter = static_cast<int>(TagOf(word)) - kParameterTagBase;
      const int phase = word & 0x0F;
      out_.Put("Parameter: %d, Phase: %d,", parameter, phase);
      // For parameters 81 to 84 the first three cells print as plain numbers. For the others t[0]
      // is the percentage named in the label, t[1] the value that goes with it and t[2] the value
      // for 100 %.
      if (parameter >= 81 && parameter <= 84) {
        out_.Put("@ Number = %s \n", t[0].c_str());
        // The two leading commas stand for the parameter and phase columns, so these lines
        // continue in the third column.
        out_.Put(",,@ Number = %s \n", t[1].c_str());
        out_.Put(",,@ Number = %s \n", t[2].c_str());
      } else {
        out_.Put("@ %s %% Value = %s %%\n", t[0].c_str(), t[1].c_str());
        out_.Put(",,@ 100%% Value = %s %%\n", t[2].c_str());
      }
      out_.Put(",,@ Pass Value = %s \n", t[3].c_str());
      if (gost_) {
        // Cells 4 to 6 hold the lower, upper and total shares for the percentage in t[0], cells 7
        // to 9 those for 100 %. With k = 1 the indexes become 4 + 3, 5 + 3 and 6 + 3.
        const char* share[2] = {t[0].c_str(), "100"};
        for (int k = 0; k < 2; ++k) {
          out_.Put(",,@ %s %% Time out of lower limit = %s %%\n", share[k], t[4 + 3 * k].c_str());
          out_.Put(",,@ %s %% Time out of upper limit = %s %%\n", share[k], t[5 + 3 * k].c_str());
          out_.Put(",,@ %s %% Time out of total limit = %s %%\n", share[k], t[6 + 3 * k].c_str());
        }
      }
    }
    return true;  // at most 1000 entries; the end block is not read
  }

  // Reads a header item's tag word and value, then prints the tag line.
  template <typename ReadValue>
  bool ReadTagged(ReadValue&& read) {
    uint16_t word;
    // The && takes the tag word before the value, as they lie in the file, and an item that is cut
    // short prints no tag line.
    if (!in_.U16(&word) || !read()) return false;
    out_.Put("Tag: %d\n", static_cast<int>(TagOf(word)));
    return true;
  }

  DumpInput in_;
  DumpText out_;
  bool gost_;
};

}  // namespace

bool Dump50160ReportAsText(std::FILE* in, std::FILE* out) {
  if (!in || !out) return false;
  return ReportDump(in, out, Standard::En50160).Run();
}

bool Dump32145ReportAsText(std::FILE* in, std::FILE* out) {
  if (!in || !out) return false;
  return ReportDump(in, out, Standard::Gost32145).Run();
}

ResultCode Dump50160ReportToFile(std::FILE* in, const char* outPath) {
  FunctionDumpWriter writer(&Dump50160ReportAsText);
  return writer.DumpToFile(in, outPath);
}

ResultCode Dump32145ReportToFile(std::FILE* in, const char* outPath) {
  FunctionDumpWriter writer(&Dump32145ReportAsText);
  return writer.DumpToFile(in, outPath);
}

}  // namespace zelvo
