// The fifteen colour-preference forms as data: for each form its values (name
// and default), its rows (label, caption, presence test, colour buttons), its
// texts, sizes and placement, and the points where it departs from the common
// pattern. The forms (`pref_form.h`) are built from these; the same rows make
// the one table of the 264 colour values that the view's colour loading, the
// chart panel and the main window's `TraceColorTable` read by value name.
//
// Plain C++: the value table, the defaults and the storage of the colours in
// the settings store run without Qt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/charts/record_counts.h"
#include "app/model/texts/text_ids.h"

namespace ks::prefs {

// "No main-window text": the control keeps its own (design) text.
inline constexpr int kOwnText = -1;

// What enables a row when the form is shown for a view.
enum class Presence : uint8_t {
  Counters,         // any of the row's record counters is above zero
  WaveEvents,       // the view's `EventoVessorList` is not empty
  Profiles,         // the view's `ProfileList` is not empty
  WaveformRecords,  // the view's store holds a `Waveform` record
  InrushRecords,    // the view counted `InrushCurrent` records
  MotorOverload,    // motor power records (W or HP) together with total derating records
  Never,            // never enabled, never touched by show or Default
};

enum class Placement : uint8_t { ScreenCentre, OwnerCentre, DesignPlace };

// Where Default and the presence rule act.
enum class DefaultRule : uint8_t {
  EnabledRows,  // Default sets the rows whose label is enabled
  AllRows,      // Default sets every row (the energy form)
};

struct ButtonDesc {
  std::string name;        // control name (`BotonVoltsMax`)
  int column = 0;          // 0 Max, 1 Avg, 2 Min
  int shows = 0;           // the form's value the button displays and defaults to
  std::vector<int> table;  // the values OK writes into `TraceColorTable`
  std::vector<int> view;   // the values OK writes into the active view
  bool visible = true;
  int left = -1, top = -1;  // -1: the form's column and the row's top
};

struct RowDesc {
  std::string label;  // row label control name
  std::string ownText;
  int caption = kOwnText;  // texts::Label put on the label by the constructor
  Presence presence = Presence::Counters;
  std::vector<charts::CountRow> counters;
  std::vector<ButtonDesc> buttons;
  bool visible = true;
  bool inGroup = true;  // false: the row belongs to the form, not the group box
  // A row whose colours the page no longer draws: hidden and never enabled;
  // its values still take their defaults at construction, are read from the
  // store and stored back, so the stored key keeps them.
  bool retired = false;
  int labelLeft = 16;
  int slot = -1;      // screen slot (1-based): label at 45 + 31 (slot - 1), buttons 5 px higher; -1: row order
  int labelTop = -1;  // a label placed apart (-1: by its slot)
};

struct ValueDesc {
  std::string name;  // "ColorVoltage0"
  uint32_t colour = 0;
  bool hasDefault = true;  // false: no default (the value is left to the table's 0)
};

struct HeadingDesc {
  std::string name;  // `LabelMax`
  std::string ownText;
  int caption = kOwnText;
  int left = 0, top = 21;
  bool visible = true;
};

struct FormDesc {
  std::string form;  // class and object name
  int page = 0;      // the view page that opens it
  std::vector<ValueDesc> values;
  std::vector<RowDesc> rows;
  std::vector<HeadingDesc> headings;

  std::string caption = "Color preferences";
  bool captionFromTable = true;  // `CadenaColorPreferences` on the caption
  std::string group, groupText;
  int groupCaption = kOwnText;
  int groupLeft = 8, groupTop = 8, groupWidth = 294, groupHeight = 201;

  std::string pushNames[3] = {"BotonDefault", "BotonOK", "BotonCancel"};
  int pushLeft[3] = {8, 108, 208};
  int pushTop = 224, pushWidth = 94;
  int columnLeft[3] = {152, 199, 247};

  int clientWidth = 312, clientHeight = 133;
  Placement placement = Placement::ScreenCentre;
  bool stayOnTop = false;
  bool sizeable = false;

  DefaultRule defaultRule = DefaultRule::EnabledRows;
  bool hasApply = false;
  bool createsKey = false;       // `TPrefVoltsAmps`: creates the key when missing
  bool frequencyLayout = false;  // `TPrefFreqUnbal`: slot layouts chosen at show
  // The program's phase colours (`charts::PhaseColour`) in a group of their
  // own at phaseTop, for the forms whose page draws its traces by phase.
  bool phaseColours = false;
  int phaseTop = 0;

  // Index of a value by name, -1 when the form has none of that name.
  int ValueIndex(std::string_view name) const;
};

// The fifteen forms in their creation order, `TPrefVoltsAmps` first.
const std::vector<FormDesc>& FormDescriptors();
const FormDesc* FindFormDesc(std::string_view form);

// ---- the value table

struct ColourValue {
  std::string name;
  std::string form;
  uint32_t colour = 0;
  bool hasDefault = true;
};

// The 264 values of the fifteen forms, form by form in creation order.
const std::vector<ColourValue>& ColourValues();
// Index of a value in ColourValues() (the `TraceColorTable` slot), -1 for
// an unknown name.
int ColourIndex(std::string_view name);
// The default of a value; 0 (black) for a value without a default or an
// unknown name.
uint32_t ColourDefault(std::string_view name);

// ---- storage

inline constexpr const char* kColourKey = "Software\\Zelvo\\Kestrum Tavik\\Color";

bool ColourKeyExists();
// Creates the key when it is missing; false when it cannot be made.
bool CreateColourKey();
// A stored colour: taken only when the key and value exist and the value's
// data is exactly 4 bytes (its type is not looked at).
bool ReadStoredColour(const std::string& name, uint32_t& colour);
// Writes the values as REG_DWORD into the existing key; nothing when the key
// is missing. False when nothing was written.
bool WriteStoredColours(const std::vector<std::pair<std::string, uint32_t>>& values);

}  // namespace ks::prefs
