// Where a word processor breaks the words of a written report: every word of
// a table cell against the cell's width (its \cellx bounds less the gap
// \trgaph leaves on each side and the borders), every column of a tabbed
// paragraph against the next tab stop, each measured with the report's font
// (Arial, whose advance widths Liberation Sans shares: the font a word
// processor without Arial lays it out in) at its size and weight. A word
// wider than its room is broken inside itself ("EINGEHAL" / "TEN"); a
// column wider than its tab stop pushes the rest of the line to the next one.
// Kerning is left out: it only narrows a word.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ks::testing {

// Advance widths in 1/1000 em of the Windows-1252 characters 32..255, as
// Liberation Sans Regular and Bold give them (undefined code points 1000).
inline constexpr uint16_t kArialWidths[2][224] = {
    {278, 278, 355,  556, 556, 889,  667,  191,  333, 333, 389,  584,  278, 333,  278,  278, 556,  556,  556,
     556, 556, 556,  556, 556, 556,  556,  278,  278, 584, 584,  584,  556, 1015, 667,  667, 722,  722,  667,
     611, 778, 722,  278, 500, 667,  556,  833,  722, 778, 667,  778,  722, 667,  611,  722, 667,  944,  667,
     667, 611, 278,  278, 278, 469,  556,  333,  556, 556, 500,  556,  556, 278,  556,  556, 222,  222,  500,
     222, 833, 556,  556, 556, 556,  333,  500,  278, 556, 500,  722,  500, 500,  500,  334, 260,  334,  584,
     750, 556, 1000, 222, 556, 333,  1000, 556,  556, 333, 1000, 667,  333, 1000, 1000, 611, 1000, 1000, 222,
     222, 333, 333,  350, 556, 1000, 333,  1000, 500, 333, 944,  1000, 500, 667,  278,  333, 556,  556,  556,
     556, 260, 556,  333, 737, 370,  556,  584,  333, 737, 552,  400,  549, 333,  333,  333, 576,  537,  333,
     333, 333, 365,  556, 834, 834,  834,  611,  667, 667, 667,  667,  667, 667,  1000, 722, 667,  667,  667,
     667, 278, 278,  278, 278, 722,  722,  778,  778, 778, 778,  778,  584, 778,  722,  722, 722,  722,  667,
     667, 611, 556,  556, 556, 556,  556,  556,  889, 500, 556,  556,  556, 556,  278,  278, 278,  278,  556,
     556, 556, 556,  556, 556, 556,  549,  611,  556, 556, 556,  556,  500, 556,  500},
    {278,  333, 474, 556,  556,  889, 722,  238,  333, 333, 389, 584, 278, 333,  278,  278, 556,  556,  556, 556,  556,
     556,  556, 556, 556,  556,  333, 333,  584,  584, 584, 611, 975, 722, 722,  722,  722, 667,  611,  778, 722,  278,
     556,  722, 611, 833,  722,  778, 667,  778,  722, 667, 611, 722, 667, 944,  667,  667, 611,  333,  278, 333,  584,
     556,  333, 556, 611,  556,  611, 556,  333,  611, 611, 278, 278, 556, 278,  889,  611, 611,  611,  611, 389,  556,
     333,  611, 556, 778,  556,  556, 500,  389,  280, 389, 584, 750, 556, 1000, 278,  556, 500,  1000, 556, 556,  333,
     1000, 667, 333, 1000, 1000, 611, 1000, 1000, 278, 278, 500, 500, 350, 556,  1000, 333, 1000, 556,  333, 944,  1000,
     500,  667, 278, 333,  556,  556, 556,  556,  280, 556, 333, 737, 370, 556,  584,  333, 737,  552,  400, 549,  333,
     333,  333, 576, 556,  333,  333, 333,  365,  556, 834, 834, 834, 611, 722,  722,  722, 722,  722,  722, 1000, 722,
     667,  667, 667, 667,  278,  278, 278,  278,  722, 722, 778, 778, 778, 778,  778,  584, 778,  722,  722, 722,  722,
     667,  667, 611, 556,  556,  556, 556,  556,  556, 889, 556, 556, 556, 556,  556,  278, 278,  278,  278, 611,  611,
     611,  611, 611, 611,  611,  549, 611,  611,  611, 611, 611, 556, 611, 556}};

// A word, a cell or a column that does not fit: where, what, and the twips
// it needs beside the twips it has.
struct LayoutProblem {
  std::string where, text;
  int need = 0, room = 0;
};

namespace rtf_layout {

struct Glyph {
  unsigned byte;  // Windows-1252; ' ' a break, 0xA0 a blank that does not break
  bool bold;
  int halfPoints;
};

inline int Twips(const std::vector<Glyph>& glyphs, size_t from, size_t to) {
  long sum = 0;
  for (size_t i = from; i < to; ++i) {
    const Glyph& g = glyphs[i];
    const int w = g.byte >= 32 && g.byte <= 255 ? kArialWidths[g.bold ? 1 : 0][g.byte - 32] : 1000;
    sum += static_cast<long>(w) * g.halfPoints;  // 1/1000 em at fs half-points: w * fs / 100 twips
  }
  return static_cast<int>((sum + 99) / 100);
}

inline std::string Text(const std::vector<Glyph>& glyphs, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to; ++i) {
    const unsigned b = glyphs[i].byte;
    if (b < 0x80) {
      out += static_cast<char>(b);
    } else {  // Latin-1 (the reports' non-ASCII letters) as UTF-8
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

// The Windows-1252 byte of a code point (0 for none).
inline unsigned Cp1252Of(unsigned cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return cp;
  static const unsigned kHigh[32] = {0x20AC, 0,      0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                     0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0,      0x17D,  0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0,      0x17E,  0x178};
  for (unsigned i = 0; i < 32; ++i)
    if (kHigh[i] == cp) return 0x80 + i;
  return 0;
}

// The words of a run of glyphs: broken at blanks, and after a hyphen.
inline void ForEachWord(const std::vector<Glyph>& glyphs, size_t from, size_t to,
                        const std::function<void(size_t, size_t)>& word) {
  size_t start = from;
  for (size_t i = from; i <= to; ++i) {
    const bool blank = i < to && glyphs[i].byte == ' ';
    const bool afterHyphen = i > start && i < to && glyphs[i - 1].byte == '-';
    if (i == to || blank || afterHyphen) {
      if (i > start) word(start, i);
      start = blank ? i + 1 : i;
    }
  }
}

}  // namespace rtf_layout

// What does not fit in a written RTF report. A table cell's words each fit
// its room or are reported; in a paragraph with tab stops each column before
// a tab ends at least 60 twips before the stop it tabs to, and the last one
// within the page's text width.
inline std::vector<LayoutProblem> WordsThatDoNotFit(const std::string& rtf) {
  using rtf_layout::Glyph;
  std::vector<LayoutProblem> problems;
  struct Format {
    bool bold = false;
    int halfPoints = 24;
  } format;
  std::vector<Format> groups;
  int depth = 0, skipBelow = -1;
  int paperWidth = 12240, marginLeft = 1800, marginRight = 1800;
  // The row being defined and its cells; the paragraph being written.
  std::vector<int> cellRight;
  int gap = 0, left = 0, rows = 0;
  bool inTable = false;
  std::vector<std::vector<Glyph>> cells;
  std::vector<Glyph> text;
  std::vector<int> tabs;
  std::vector<size_t> tabAt;  // where in text each \tab stood

  auto add = [&](unsigned byte) { text.push_back({byte, format.bold, format.halfPoints}); };
  auto finishCell = [&] {
    cells.push_back(text);
    text.clear();
    tabAt.clear();
  };
  auto checkRow = [&] {
    ++rows;
    for (size_t c = 0; c < cells.size() && c < cellRight.size(); ++c) {
      const int from = c == 0 ? left : cellRight[c - 1];
      const int room = cellRight[c] - from - 2 * gap - 20;  // the gaps and two borders of 10
      rtf_layout::ForEachWord(cells[c], 0, cells[c].size(), [&](size_t a, size_t b) {
        const int need = rtf_layout::Twips(cells[c], a, b);
        if (need > room) {
          problems.push_back({"table row " + std::to_string(rows) + " cell " + std::to_string(c + 1) + " (" +
                                  rtf_layout::Text(cells[0], 0, cells[0].size()) + ")",
                              rtf_layout::Text(cells[c], a, b), need, room});
        }
      });
    }
    cells.clear();
  };
  auto checkParagraph = [&] {
    if (!inTable && !tabAt.empty()) {
      const int width = paperWidth - marginLeft - marginRight;
      size_t from = 0;
      int start = 0;
      for (size_t k = 0; k <= tabAt.size(); ++k) {
        const size_t to = k < tabAt.size() ? tabAt[k] : text.size();
        const int need = rtf_layout::Twips(text, from, to);
        const int stop = k < tabs.size() ? tabs[k] : width;
        const int room = k < tabAt.size() ? stop - start - 60 : width - start;
        if (need > room)
          problems.push_back(
              {"tab column " + std::to_string(k + 1) + " of \"" + rtf_layout::Text(text, 0, text.size()) + "\"",
               rtf_layout::Text(text, from, to), need, room});
        if (k < tabs.size()) start = tabs[k];
        from = to;
      }
    }
    text.clear();
    tabAt.clear();
  };

  for (size_t i = 0; i < rtf.size();) {
    const char c = rtf[i];
    if (c == '{') {
      ++depth;
      groups.push_back(format);
      ++i;
      continue;
    }
    if (c == '}') {
      if (depth-- == skipBelow + 1) skipBelow = -1;
      if (!groups.empty()) {
        format = groups.back();
        groups.pop_back();
      }
      ++i;
      continue;
    }
    const bool skipping = skipBelow >= 0;
    if (c == '\\' && i + 1 < rtf.size()) {
      const char n = rtf[i + 1];
      if (n == '\\' || n == '{' || n == '}') {
        if (!skipping) add(static_cast<unsigned char>(n));
        i += 2;
      } else if (n == '~') {
        if (!skipping) add(0xA0);
        i += 2;
      } else if (n == '\'' && i + 3 < rtf.size()) {
        if (!skipping) add(static_cast<unsigned>(std::stoul(rtf.substr(i + 2, 2), nullptr, 16)));
        i += 4;
      } else if (std::isalpha(static_cast<unsigned char>(n))) {
        size_t e = i + 1;
        while (e < rtf.size() && std::isalpha(static_cast<unsigned char>(rtf[e]))) ++e;
        const std::string word = rtf.substr(i + 1, e - i - 1);
        size_t d = e;
        if (d < rtf.size() && rtf[d] == '-') ++d;
        while (d < rtf.size() && std::isdigit(static_cast<unsigned char>(rtf[d]))) ++d;
        const std::string digits = rtf.substr(e, d - e);
        const bool hasNumber = !digits.empty() && digits != "-";
        const int number = hasNumber ? std::stoi(digits) : 0;
        if (d < rtf.size() && rtf[d] == ' ') ++d;
        i = d;
        if (word == "fonttbl" || word == "colortbl" || word == "stylesheet" || word == "info") skipBelow = depth - 1;
        if (skipping || skipBelow >= 0) continue;
        if (word == "b") {
          format.bold = !hasNumber || number != 0;
        } else if (word == "fs") {
          format.halfPoints = number;
        } else if (word == "plain") {
          format = Format{};
        } else if (word == "paperw") {
          paperWidth = number;
        } else if (word == "margl") {
          marginLeft = number;
        } else if (word == "margr") {
          marginRight = number;
        } else if (word == "pard") {
          tabs.clear();
          inTable = false;
        } else if (word == "tx") {
          // A paragraph property: declared again on the next line, the same stop.
          if (std::find(tabs.begin(), tabs.end(), number) == tabs.end()) {
            tabs.push_back(number);
            std::sort(tabs.begin(), tabs.end());
          }
        } else if (word == "intbl") {
          inTable = true;
        } else if (word == "trowd") {
          cellRight.clear();
          cells.clear();
          gap = left = 0;
        } else if (word == "trgaph") {
          gap = number;
        } else if (word == "trleft") {
          left = number;
        } else if (word == "cellx") {
          cellRight.push_back(number);
        } else if (word == "cell") {
          finishCell();
        } else if (word == "row") {
          checkRow();
        } else if (word == "par") {
          if (inTable)
            add(' ');
          else
            checkParagraph();
        } else if (word == "line") {
          add(' ');
        } else if (word == "tab") {
          if (inTable) {
            add(' ');
          } else {
            tabAt.push_back(text.size());
          }
        } else if (word == "u" && hasNumber) {
          const unsigned byte = rtf_layout::Cp1252Of(static_cast<unsigned>(number < 0 ? number + 65536 : number));
          add(byte ? byte : 0x100);  // a character without a width of its own: 1000
          if (i < rtf.size() && rtf[i] == '?') ++i;
        }
      } else {
        i += 2;  // another control symbol
      }
      continue;
    }
    if (!skipping && c != '\r' && c != '\n') add(static_cast<unsigned char>(c));
    ++i;
  }
  return problems;
}

// The table rows of a written report that a word processor may split across
// a page break, its caption on one page and its values on the next: every
// row defined (\trowd) without \trkeep. Each is named by the words of its
// first cell.
inline std::vector<std::string> RowsThatMaySplitAcrossAPage(const std::string& rtf) {
  std::vector<std::string> rows;
  size_t at = 0;
  while ((at = rtf.find("\\trowd", at)) != std::string::npos) {
    const size_t end = rtf.find("\\row", at + 6);
    const std::string row = rtf.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? rtf.size() : end + 4;
    const size_t keep = row.find("\\trkeep");
    if (keep != std::string::npos && !std::isalpha(static_cast<unsigned char>(row[keep + 7]))) continue;
    // The first cell's text: what follows \intbl up to its \cell, without
    // control words.
    const size_t from = row.find("\\intbl");
    const std::string cell = row.substr(from == std::string::npos ? 0 : from + 6,
                                        row.find("\\cell ", from) - (from == std::string::npos ? 0 : from + 6));
    std::string words;
    for (size_t i = 0; i < cell.size(); ++i) {
      if (cell[i] == '\\') {
        while (i + 1 < cell.size() && std::isalpha(static_cast<unsigned char>(cell[i + 1]))) ++i;
        while (i + 1 < cell.size() && (std::isdigit(static_cast<unsigned char>(cell[i + 1])) || cell[i + 1] == '-'))
          ++i;
        continue;
      }
      if (cell[i] != '{' && cell[i] != '}' && cell[i] != '\n') words += cell[i];
    }
    rows.push_back(words);
  }
  return rows;
}

}  // namespace ks::testing
