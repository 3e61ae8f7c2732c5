// The rapid voltage changes and the transients: one line each, after the
// duration step (no duration text), a level in the first value column or the
// transient's marker in the Avg column of each ticked group whose chart exists.
#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

namespace {

enum class EventForm : uint8_t {
  Level,   // the change's level in the first value column, voltage phases only
  Marker,  // the caption in the Avg column of each group whose chart exists
};

struct EventSpec {
  uint8_t code;
  EventForm form;
  Label caption;
};

constexpr EventSpec kEvents[] = {
    {code::VRT, EventForm::Level, Label::CadenaRapidVoltageChange},
    {code::Transitorio, EventForm::Marker, Label::CadenaTransient},
};

const RowsByCode<EventSpec> EventOf(kEvents);

}  // namespace

bool RapidEventRow(RowPrinter& p, const Base& record) {
  const EventSpec* spec = EventOf(record.type);
  if (spec == nullptr) return false;
  const std::string caption = Tx(spec->caption);
  p.TimeAndCaption(record, caption);
  p.DurationStep();
  if (spec->form == EventForm::Level) {
    if (FamilyOf(record.type) == Family::VRT) {
      const auto& v = static_cast<const VRT&>(record);
      if (v.phase <= 3) p.Print(WithUnit(v.level, UnitText(record, UnitForm::Plain, 0, p.view().Tipo())));
    }
  } else {
    // The Total box stands for the fifth chart of the page.
    for (int ch = 0; ch <= 4; ++ch) {
      if (!p.BoxTicked(kPhase1 + ch)) continue;
      if (p.view_.ChartExists(ViewPanel::VoltsAmps, ch)) {
        p.Advance(1);
        p.Print(caption);
        p.Advance(2);
      } else {
        p.Advance(3);
      }
    }
  }
  p.EndRow();
  return true;
}

}  // namespace ks::sheetprint
