/*
 * Cuts the manual's Markdown source into units, exchanges their texts for translations and joins
 * them into a document again. SplitUnits feeds WriteTemplate, which lists the texts for
 * translators, and Translate, which looks them up in what ParseCatalogue read; JoinUnits writes
 * the result. NameFaults and UnknownNames compare the control names quoted in the manual with the
 * program's own catalogue. A unit is identified by its context and exact text, so editing a source
 * sentence turns its old entry stale. Translated points into the source vector, which must outlive
 * it and stay unchanged.
 */
#include "tools/manual/manual_text.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <sstream>

namespace ks::manual {

namespace {

// Accepts both line endings, and a final newline adds no empty line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool Blank(const std::string& s) { return s.find_first_not_of(" \t") == std::string::npos; }

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The list marker at the start of a line ("- ", "* ", "12. ", indented or
// not), or 0 when the line starts no list item.
size_t ListMarker(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  // The result is the length of the marker with its indent, so that the caller can split the line
  // there: "  - x" gives 4 and "12. x" gives 4. The space is required, which keeps "**bold**" and
  // "3.5 kV" from starting a list.
  if (i + 1 < line.size() && (line[i] == '-' || line[i] == '*') && line[i + 1] == ' ') return i + 2;
  size_t d = i;
  while (d < line.size() && line[d] >= '0' && line[d] <= '9') ++d;
  if (d > i && d + 1 < line.size() && line[d] == '.' && line[d + 1] == ' ') return d + 2;
  return 0;
}

// Length of one to six # signs plus the space after them, 3 for "## Title"; 0 for seven signs or a
// missing space.
size_t HeadingMarker(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && line[i] == '#') ++i;
  return i > 0 && i <= 6 && i < line.size() && line[i] == ' ' ? i + 1 : 0;
}

// True for the line under a table's header, such as "|---|:--|". A row of empty cells passes too,
// and has no words to translate either.
bool TableRule(const std::string& line) {
  const std::string t = Trim(line);
  return !t.empty() && t[0] == '|' && t.find_first_not_of("|-: ") == std::string::npos;
}

// A unit that holds only pictures without captions has nothing to translate.
bool OnlyPictures(const std::string& text) {
  size_t i = 0;
  bool any = false;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    // Only an empty caption matches, so "![Summary](a.png)" stays translatable. An empty text
    // returns false at the end, because no picture was met.
    if (text.compare(i, 4, "![](") != 0) return false;
    const size_t close = text.find(')', i);
    if (close == std::string::npos) return false;
    i = close + 1;
    any = true;
  }
  return any;
}

// The key before the colon may hold only a to z and underscores: "sub_title: x" passes, "Note: x"
// does not.
bool MetaLine(const std::string& line) {
  const size_t colon = line.find(": ");
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i)
    if (!((line[i] >= 'a' && line[i] <= 'z') || line[i] == '_')) return false;
  return true;
}

// A text as a .po string, escaped, and its reading back.
std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

// Appends to out instead of replacing it, which lets ParseCatalogue gather a string spread over
// several quoted lines. After a failure out may hold the part read so far.
bool Unquote(const std::string& s, std::string& out) {
  const std::string t = Trim(s);
  if (t.size() < 2 || t.front() != '"' || t.back() != '"') return false;
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    char c = t[i];
    if (c == '\\') {
      // A backslash right before the closing quote would escape it and leave the string open, so
      // that is refused.
      if (i + 2 >= t.size()) return false;
      const char e = t[++i];
      switch (e) {
        case 'n': c = '\n'; break;
        case 't': c = '\t'; break;
        case '"': c = '"'; break;
        case '\\': c = '\\'; break;
        default: return false;
      }
    } else if (c == '"') {
      return false;
    }
    out += c;
  }
  return true;
}

}  // namespace

std::vector<Unit> SplitUnits(const std::string& source) {
  const std::vector<std::string> lines = Lines(source);
  std::vector<Unit> units;
  size_t i = 0;
  // The title-page block.
  while (i < lines.size() && Blank(lines[i])) ++i;
  size_t end = i;
  while (end < lines.size() && !Blank(lines[end]) && MetaLine(lines[end])) ++end;
  // The block counts only when a blank line or the end of the text follows it. An opening
  // paragraph "note: x" with plain text on its next line fails this, and i stays put so that the
  // loop below reads it as a paragraph.
  if (end > i && (end == lines.size() || Blank(lines[end]))) {
    for (; i < end; ++i) {
      const size_t colon = lines[i].find(": ");
      Unit u;
      // The key becomes the context. It lets MetaText find the unit, and it makes JoinUnits leave
      // the unit out of the body.
      u.context = lines[i].substr(0, colon);
      u.text = Trim(lines[i].substr(colon + 2));
      u.line = static_cast<int>(i) + 1;
      // The title page's picture is a file name.
      u.translatable = u.text.size() < 4 || u.text.compare(u.text.size() - 4, 4, ".png") != 0;
      units.push_back(u);
    }
  }
  bool blank = true;
  // Points into units, which may move when it grows; that is why each push in the loop below sets
  // it anew or clears it.
  Unit* open = nullptr;  // the paragraph or list item that a next line continues
  while (i < lines.size()) {
    const std::string& line = lines[i];
    const int number = static_cast<int>(i) + 1;
    if (Blank(line)) {
      blank = true;
      open = nullptr;
      ++i;
      continue;
    }
    Unit u;
    u.line = number;
    u.blankBefore = blank;
    blank = false;
    // Tested first, so that a "# comment" or "- x" inside a fence is not taken for a heading or
    // list item. The fence becomes one unit with its line breaks kept, and an unclosed one runs to
    // the end of the text.
    if (line.rfind("```", 0) == 0) {
      u.text = line;
      size_t j = i + 1;
      while (j < lines.size() && lines[j].rfind("```", 0) != 0) u.text += "\n" + lines[j++];
      if (j < lines.size()) u.text += "\n" + lines[j++];
      // A command line may hold words of the language (a file's name).
      units.push_back(u);
      open = nullptr;
      i = j;
      continue;
    }
    // Headings, table rows and list items begin a unit even directly under a paragraph; only a
    // line that is none of these can continue the open one.
    if (const size_t h = HeadingMarker(line)) {
      u.prefix = line.substr(0, h);
      u.text = Trim(line.substr(h));
      units.push_back(u);
      open = nullptr;
    } else if (Trim(line).rfind('|', 0) == 0) {
      u.text = Trim(line);
      u.translatable = !TableRule(line);
      units.push_back(u);
      open = nullptr;
    } else if (const size_t m = ListMarker(line)) {
      u.prefix = line.substr(0, m);
      u.text = Trim(line.substr(m));
      units.push_back(u);
      open = &units.back();
    } else if (open) {
      // Wrapped lines are joined by one space, so wrapping a paragraph differently in the source
      // does not change its catalogue key.
      open->text += " " + Trim(line);
    } else {
      u.text = Trim(line);
      units.push_back(u);
      open = &units.back();
    }
    ++i;
  }
  // Done last, because a unit's text is complete only when its continuation lines have been
  // joined.
  for (Unit& u : units)
    if (u.translatable && OnlyPictures(u.text)) u.translatable = false;
  return units;
}

std::string MetaText(const std::vector<Unit>& units, const std::string& key) {
  for (const Unit& u : units)
    if (u.context == key) return u.text;
  return {};
}

// Reads the .po lines with a small state: field is the string that quoted lines continue, and
// flush closes the entry. On an error it returns false with the line number in error, and out
// keeps the entries closed before it.
bool ParseCatalogue(const std::string& text, Catalogue& out, std::string& error) {
  const std::vector<std::string> lines = Lines(text);
  std::string ctx, id, str, flags;
  std::string* field = nullptr;
  bool inEntry = false;
  auto flush = [&] {
    // The header has neither msgid text nor context and is dropped here.
    if (inEntry && !(id.empty() && ctx.empty())) {
      out.ids.emplace_back(ctx, id);
      // An untranslated or fuzzy entry is listed in ids but not in entries, so Translate reports
      // its text as missing, yet does not call the entry stale.
      if (!str.empty() && flags.find("fuzzy") == std::string::npos) out.entries[{ctx, id}] = str;
    }
    ctx.clear(), id.clear(), str.clear(), flags.clear();
    field = nullptr;
    inEntry = false;
  };
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string line = Trim(lines[n]);
    const std::string where = "line " + std::to_string(n + 1) + ": ";
    if (line.empty()) {
      flush();
      continue;
    }
    if (line.rfind("#~", 0) == 0) continue;
    if (line.rfind("#,", 0) == 0) {
      // A comment after a string belongs to the next entry even without a blank line between. The
      // flush must come before the flags are added, since it clears them and would lose a fuzzy
      // mark.
      if (inEntry && field) flush();
      flags += line;
      continue;
    }
    if (line[0] == '#') {
      if (inEntry && field) flush();
      continue;
    }
    std::string* next = nullptr;
    size_t skip = 0;
    if (line.rfind("msgctxt ", 0) == 0) {
      if (inEntry && field) flush();
      next = &ctx, skip = 8;
    } else if (line.rfind("msgid ", 0) == 0) {
      // After msgctxt the msgid belongs to the same entry; after msgid or msgstr it starts a new
      // one.
      if (inEntry && field && field != &ctx) flush();
      next = &id, skip = 6;
    } else if (line.rfind("msgstr ", 0) == 0) {
      if (field != &id) {
        error = where + "msgstr without msgid";
        return false;
      }
      next = &str, skip = 7;
    } else if (line[0] == '"') {
      if (!field) {
        error = where + "a string outside an entry";
        return false;
      }
      if (!Unquote(line, *field)) {
        error = where + "a string that cannot be read";
        return false;
      }
      continue;
    } else {
      // Plural forms (msgid_plural, msgstr[0]) end up here as well: the reader takes single texts
      // only.
      error = where + "unknown line";
      return false;
    }
    field = next;
    inEntry = true;
    if (!Unquote(line.substr(skip), *field)) {
      error = where + "a string that cannot be read";
      return false;
    }
  }
  // The last entry may have no blank line after it to close it.
  flush();
  return true;
}

std::string WriteTemplate(const std::vector<Unit>& units, const std::string& sourceName) {
  std::string out =
      "msgid \"\"\nmsgstr \"\"\n"
      "\"Project-Id-Version: Kestrum manual\\n\"\n"
      "\"MIME-Version: 1.0\\n\"\n"
      "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
      "\"Content-Transfer-Encoding: 8bit\\n\"\n";
  std::set<std::pair<std::string, std::string>> seen;
  for (const Unit& u : units) {
    // A text that occurs more than once under one context is written once, with the line of its
    // first use, as a .po file may not define a message twice.
    if (!u.translatable || !seen.insert({u.context, u.text}).second) continue;
    out += "\n#: " + sourceName + ":" + std::to_string(u.line) + "\n";
    if (!u.context.empty()) out += "msgctxt " + Quote(u.context) + "\n";
    out += "msgid " + Quote(u.text) + "\nmsgstr \"\"\n";
  }
  return out;
}

Translated Translate(const std::vector<Unit>& source, const Catalogue& catalogue) {
  Translated t;
  std::set<std::pair<std::string, std::string>> used;
  for (const Unit& u : source) {
    // The copy keeps prefix, line and spacing, and only the text is exchanged. Without a
    // translation the source text stays, so the document comes out whole.
    Unit out = u;
    if (u.translatable) {
      used.insert({u.context, u.text});
      const auto it = catalogue.entries.find({u.context, u.text});
      if (it != catalogue.entries.end())
        out.text = it->second;
      else
        t.missing.push_back(&u);
    }
    t.units.push_back(out);
  }
  for (const auto& id : catalogue.ids)
    if (!used.count(id)) t.stale.push_back(id);
  return t;
}

std::vector<QuotedName> QuotedControls(const std::string& text) {
  std::vector<QuotedName> names;
  std::string rowMenu;  // a table row's menu
  // A row whose first cell is a single emphasised word names the menu for its bold names: "|
  // *File* | **Open** |" gives Open in the menu File. A bold first cell fails the test, as more
  // than blanks follow its second star.
  if (text.rfind("| *", 0) == 0) {
    const size_t close = text.find('*', 3);
    const size_t bar = text.find('|', 1);
    if (close != std::string::npos && bar != std::string::npos && close < bar &&
        Trim(text.substr(close + 1, bar - close - 1)).empty())
      rowMenu = text.substr(3, close - 3);
  }
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '`') {  // code is no name
      const size_t close = text.find('`', i + 1);
      i = close == std::string::npos ? text.size() : close + 1;
      continue;
    }
    // Tested before the single star, which would also match the start of a bold span.
    if (text.compare(i, 2, "**") == 0) {
      const size_t close = text.find("**", i + 2);
      if (close == std::string::npos) break;
      names.push_back({rowMenu, text.substr(i + 2, close - i - 2)});
      i = close + 2;
      continue;
    }
    if (text[i] == '*') {
      const size_t close = text.find('*', i + 1);
      if (close == std::string::npos) break;
      const std::string span = text.substr(i + 1, close - i - 1);
      // Emphasis without " > " is mere stress and gives no name. "*File > Export > Text*" gives
      // File, marked as the menu itself, then Export and Text, both with File as their menu.
      if (span.find(" > ") != std::string::npos) {
        std::string menu;
        size_t start = 0;
        for (size_t at; (at = span.find(" > ", start)) != std::string::npos; start = at + 3) {
          const std::string part = Trim(span.substr(start, at - start));
          names.push_back({menu, part, menu.empty()});
          if (menu.empty()) menu = part;
        }
        names.push_back({menu, Trim(span.substr(start))});
      }
      i = close + 1;
      continue;
    }
    ++i;
  }
  return names;
}

std::vector<std::string> QuotedNames(const std::string& text) {
  std::vector<std::string> names;
  for (const QuotedName& q : QuotedControls(text)) names.push_back(q.name);
  return names;
}

namespace {

// A control's text as the program shows it: its mnemonic marks gone ("&&"
// is one "&"), its padding trimmed.
std::string Shown(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += text[i];
  }
  return Trim(out);
}

}  // namespace

// Looks up each name quoted in the source and expects one of its program translations among the
// names quoted in the translated unit. The source must be the very vector given to Translate:
// units are paired by index, and missing ones are known by address.
std::vector<std::string> NameFaults(const std::vector<Unit>& source, const Translated& translated,
                                    const Catalogue& program) {
  // A text the program shows in two places may be translated twice; either
  // will do. A menu's item takes the translation of the menu's context.
  std::map<std::string, std::set<std::string>> shown;
  std::map<std::pair<std::string, std::string>, std::string> inMenu;
  for (const auto& [id, text] : program.entries) {
    if (id.first.empty())
      shown[Shown(id.second)].insert(Shown(text));
    else
      inMenu[{id.first, Shown(id.second)}] = Shown(text);
  }
  std::vector<std::string> faults;
  std::set<const Unit*> missing(translated.missing.begin(), translated.missing.end());
  for (size_t i = 0; i < source.size() && i < translated.units.size(); ++i) {
    const Unit& u = source[i];
    if (!u.translatable || missing.count(&u)) continue;
    // The names the translation quotes: a translated name standing in its
    // free text ("(dieses Handbuch)") does not name the control.
    std::set<std::string> quoted;
    for (const std::string& n : QuotedNames(translated.units[i].text)) quoted.insert(n);
    for (const QuotedName& q : QuotedControls(u.text)) {
      std::set<std::string> expected;
      // The menu File is looked up under the context "File menu". That entry wins over the
      // translations listed without a context, which serve when the menu has none.
      if (const auto m = inMenu.find({q.menu + " menu", q.name}); !q.menu.empty() && m != inMenu.end()) {
        expected = {m->second};
      } else if (const auto it = shown.find(q.name); it != shown.end()) {
        expected = it->second;
      }
      // Nothing to compare when the program's catalogue has no translation for the name, or when
      // the name may stay as it is.
      if (expected.empty() || expected.count(q.name)) continue;
      bool found = false;
      for (const std::string& german : expected) found = found || quoted.count(german);
      if (!found) faults.push_back(std::to_string(u.line) + ": " + q.name + " -> " + *expected.begin());
    }
  }
  return faults;
}

// With a translation, its quoted names are checked against the program's translated texts; with
// null, the source's names are checked against the catalogue's ids.
std::vector<std::string> UnknownNames(const std::vector<Unit>& source, const Translated* translated,
                                      const Catalogue& program) {
  std::set<std::string> shown;
  if (translated) {
    for (const auto& [id, text] : program.entries) shown.insert(Shown(text));
  } else {
    for (const auto& id : program.ids) shown.insert(Shown(id.second));
  }
  std::set<const Unit*> missing;
  if (translated) missing.insert(translated->missing.begin(), translated->missing.end());
  std::vector<std::string> faults;
  for (size_t i = 0; i < source.size(); ++i) {
    const Unit& u = source[i];
    // Title-page values are left out, and so are missing units, whose text is still in the source
    // language.
    if (!u.translatable || !u.context.empty() || missing.count(&u)) continue;
    const std::string& text = translated ? translated->units[i].text : u.text;
    for (const QuotedName& q : QuotedControls(text)) {
      // Numbers (the order boxes 0 to 11) are the same in every language.
      const bool word =
          std::any_of(q.name.begin(), q.name.end(), [](unsigned char c) { return std::isalpha(c) || c >= 0x80; });
      // Bytes from 0x80 up count as letters, so a name written wholly in non-ASCII UTF-8 is
      // checked too.
      if (word && !shown.count(q.name)) faults.push_back(std::to_string(u.line) + ": " + q.name);
    }
  }
  return faults;
}

std::string JoinUnits(const std::vector<Unit>& units) {
  std::string out;
  bool first = true;
  for (const Unit& u : units) {
    if (!u.context.empty()) continue;
    // Items and table rows that stood on adjacent lines stay together, "- a\n- b", while any run
    // of blank lines shrinks to one.
    if (!first) out += u.blankBefore ? "\n\n" : "\n";
    first = false;
    out += u.prefix + u.text;
  }
  return out + "\n";
}

}  // namespace ks::manual
