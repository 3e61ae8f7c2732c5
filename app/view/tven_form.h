// The form of the view window as data: the 24 tab sheets in page order and
// the controls of each sheet with their form names, captions, containers and
// handler names.
#pragma once

#include <array>
#include <vector>

namespace ks::view {

inline constexpr int kPageCount = 24;

enum class ControlKind {
  GroupBox,
  ToolBar,
  Label,
  Edit,
  Memo,
  Grid,
  ModelGrid,  // a table view whose page sets its model
  Button,
  CheckBox,
  Radio,
  Combo,
  Chart,
  Image,
  ScrollBar
};

// The property of the area made for an Image row: it is anchored to every
// side of its sheet, so the sheet's layout gives it the whole sheet.
inline constexpr const char* kFillsSheet = "fillsSheet";
// The scroll area of the Screens page that holds `BitmapPantalla`.
inline constexpr const char* kScreenArea = "ScrollPantalla";

struct SheetSpec {
  const char* name;
  const char* caption;
};

struct ControlSpec {
  int page;
  ControlKind kind;
  const char* name;
  const char* caption;  // a combo box's: its text and items, parted by "|"
  const char* parent;   // toolbar or group box; "" for the sheet
  const char* handler;  // the handler's form name; "" for none
};

extern const std::array<SheetSpec, kPageCount> kSheetSpecs;
const std::vector<ControlSpec>& ControlSpecs();

}  // namespace ks::view
