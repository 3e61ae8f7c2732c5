// The manual's source and its translations, without Qt: the Markdown source
// cut into the units a translator sees (a heading, a paragraph, a list item,
// a table row, a title-page text), a gettext catalogue of those units read
// and written, and the source put together again in another language.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace ks::manual {

struct Unit {
  // What the translation keeps before the text ("## ", "- ", "1. ", "  - ")
  // and the text itself (a paragraph's lines joined by single spaces).
  std::string prefix;
  std::string text;
  // The title-page texts ("title: ..." lines of the source's first block)
  // carry their key as the catalogue's context.
  std::string context;
  int line = 0;              // first line in the source, from 1
  bool translatable = true;  // code blocks, table rules and bare pictures are not
  bool blankBefore = false;  // a blank line stood before it in the source
};

// Cuts the source into units. The first block, when every line of it reads
// "key: value", holds the title-page texts.
std::vector<Unit> SplitUnits(const std::string& source);

// The title-page text of a key ("" when the source has none).
std::string MetaText(const std::vector<Unit>& units, const std::string& key);

// A catalogue's translations by (context, msgid); entries marked fuzzy,
// without a translation, obsolete (#~) and the header are left out.
struct Catalogue {
  std::map<std::pair<std::string, std::string>, std::string> entries;
  // Every (context, msgid) the file holds, translated or not, but the header.
  std::vector<std::pair<std::string, std::string>> ids;
};
// Reads a .po file's text; error names the line of a fault it cannot read.
bool ParseCatalogue(const std::string& text, Catalogue& out, std::string& error);

// The catalogue template of the source's translatable units.
std::string WriteTemplate(const std::vector<Unit>& units, const std::string& sourceName);

struct Translated {
  std::vector<Unit> units;                                 // the units in the language, English where missing
  std::vector<const Unit*> missing;                        // source units without a translation
  std::vector<std::pair<std::string, std::string>> stale;  // catalogue entries the source no longer has
};
// The units in the catalogue's language. The returned pointers point into
// source.
Translated Translate(const std::vector<Unit>& source, const Catalogue& catalogue);

// A name of the program's controls a unit's text quotes, and the menu it is
// an item of where the text says so ("" otherwise).
struct QuotedName {
  std::string menu;
  std::string name;
  // The name is a menu's own: the first part of a menu path, or the menu of a
  // menu table's row.
  bool isMenu = false;
};
// Its bold texts (**Download**) and the parts of its menu paths (*File >
// Open file*: "Open file" an item of "File"); in a table row whose first cell
// names a menu (| *Help* | **Manual**, ... |) the bold texts are its items.
std::vector<QuotedName> QuotedControls(const std::string& text);
// The names alone.
std::vector<std::string> QuotedNames(const std::string& text);

// Where a translated unit does not quote a name as the translated program
// shows it: for each translated source unit, each name it quotes that the
// program's catalogue translates must stand in its translation as the
// program's text (an item of a menu as that menu's context translates it,
// "Help menu" for Help, where the catalogue has one). One line a fault:
// "LINE: name -> expected".
std::vector<std::string> NameFaults(const std::vector<Unit>& source, const Translated& translated,
                                    const Catalogue& program);

// The names a manual quotes that its program does not show: each name the
// English units quote must be a text of the program (a message id of its
// catalogue, which holds every text the program shows), each name the
// translated units quote a translation the catalogue holds. One line a
// fault: "LINE: name".
std::vector<std::string> UnknownNames(const std::vector<Unit>& source, const Translated* translated,
                                      const Catalogue& program);

// The Markdown of the units (the title-page block left out).
std::string JoinUnits(const std::vector<Unit>& units);

}  // namespace ks::manual
