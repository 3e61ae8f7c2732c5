// The rows of the Power page's apparent, reactive and active power: the
// phases and the total, by the Power page's chart flags and exponents.
#include "app/reports/sheetprint/sheet_row_printer.h"

namespace ks::sheetprint {

namespace {

using enum RowForm;
using enum UnitForm;
constexpr auto PW = ViewPanel::Power;
constexpr auto CR = SkipForm::CountRule;
constexpr auto F5 = NeutralWhen::Topol03TipoF5;

constexpr RowSpec kRows[] = {
    // The apparent power's exponents are the entries 4..7 of its row.
    {code::PAparente, Power, Label::CadenaApparentPower, PW, 13, 4, 0, Plain, CR, kSkip145, F5, false},
    {code::PReactiva, Power, Label::CadenaReactivePower, PW, 13, 0, 0, Plain, CR, kSkip145, F5, false},
    {code::PActiva, Power, Label::CadenaActivePower, PW, 11, 0, 0, Plain, CR, kSkip145, F5, false},
};

const RowsByCode<RowSpec> RowOf(kRows);

}  // namespace

bool PowerRows(RowPrinter& p, const Base& record) { return p.TableRow(RowOf(record.type), record); }

}  // namespace ks::sheetprint
