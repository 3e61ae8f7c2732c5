/*
 * Connects the Energy Losses controls of a view to the rules in energy_loss_controls and redraws
 * the chart they govern. Set-up fills the family and cause lists from the record counts, then sets
 * the boxes; a user's choice in either list sets the boxes again and, on the active page, redraws.
 * The selection is kept nowhere else: it is read back from the lists' shown texts each time. The
 * Power Unbalance page is redrawn here with the same sequence of steps.
 */
#include "app/view/energy_loss_services.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPointer>

#include "app/charts/power_unbalance_page.h"
#include "app/charts/record_counts.h"
#include "app/model/texts/translated_text_table.h"
#include "app/view/energy_loss_controls.h"
#include "app/view/main_window_port.h"
#include "app/view/tven.h"

namespace ks::view {
namespace {

using texts::Label;

// In the order of LossFamily, since the index is cast to and from that enum.
constexpr Label kFamilyCaptions[] = {Label::CadenaPowerLoss, Label::CadenaActualCost, Label::CadenaEnergyLoss,
                                     Label::CadenaCurrencyCost};
constexpr int kToolbarHeight = 22;
constexpr int kUnbalanceToolbarsHeight = 44;  // two toolbars

// The returned function refers to the view, so it must not outlive it. A code without a counter of
// its own counts as having no records.
HasRecords HasOf(const TVen& view) {
  return [&view](uint8_t code) {
    const charts::CodeCounters& c = charts::CountersOfCode(code);
    return c.own >= 0 && view.Counts.value[static_cast<size_t>(c.own)] > 0;
  };
}

std::optional<LossFamily> FamilyInForce(const TVen& view) {
  const auto* combo = view.ControlAs<QComboBox>("CBEnergyLosses");
  if (!combo) return std::nullopt;
  const std::string text = combo->currentText().toStdString();
  for (size_t f = 0; f < std::size(kFamilyCaptions); ++f)
    if (texts::Tx(kFamilyCaptions[f]) == text) return static_cast<LossFamily>(f);
  return std::nullopt;
}

LossCause SelectedCause(const TVen& view) {
  const auto* combo = view.ControlAs<QComboBox>("CBLossesType");
  if (!combo || combo->currentIndex() < 0) return LossCause::None;
  const std::string text = combo->currentText().toStdString();
  for (int line = 0; line < 3; ++line)
    if (texts::TxLine(texts::Memo::MemoEnergyLossCombo, static_cast<size_t>(line)) == text)
      return static_cast<LossCause>(line);
  return LossCause::None;
}

}  // namespace

void FillEnergyLossCombos(TVen& view) {
  const EnergyLossLists lists = EnergyLossComboLists(HasOf(view));
  if (auto* families = view.ControlAs<QComboBox>("CBEnergyLosses")) {
    // Clearing and refilling would otherwise signal index changes from a half-built list.
    QSignalBlocker block(families);
    families->clear();
    for (LossFamily f : lists.families)
      families->addItem(QString::fromStdString(texts::Tx(kFamilyCaptions[static_cast<size_t>(f)])));
    // The first family offered is selected; an empty list has no selection, which FamilyInForce
    // reports as none.
    families->setCurrentIndex(families->count() ? 0 : -1);
  }
  if (auto* causes = view.ControlAs<QComboBox>("CBLossesType")) {
    QSignalBlocker block(causes);
    causes->clear();
    for (LossCause c : lists.causes)
      causes->addItem(QString::fromStdString(
          texts::TxLine(texts::Memo::MemoEnergyLossCombo, static_cast<size_t>(static_cast<int>(c)))));
    causes->setCurrentIndex(causes->count() ? 0 : -1);
    causes->setEnabled(causes->count() > 0);
  }
  // Comes last, as it reads the selections just made in both lists.
  UpdateEnergyLossBoxes(view);
}

void UpdateEnergyLossBoxes(TVen& view) {
  const EnergyLossBoxes b = UpdateEnergyLossBoxes(FamilyInForce(view), SelectedCause(view),
                                                  view.measurement().config.firmwareNumber, HasOf(view));
  // Applied in the order given: a box may be listed first as off and then with its real state, and
  // the last entry stands.
  for (const BoxState& s : b.boxes) {
    view.SetPageBoxChecked(s.name, s.checked);
    if (QWidget* w = view.Control(s.name)) w->setEnabled(s.enabled);
  }
  for (const auto& [name, caption] : b.captions)
    if (auto* box = view.ControlAs<QAbstractButton>(name)) box->setText(QString::fromStdString(caption));
  // An unset value leaves the aggregate box alone. Disabling also removes its tick; enabling does
  // not set one.
  if (b.aggregateEnabled) {
    if (!*b.aggregateEnabled) view.SetPageBoxChecked("CheckAcumLosses", false);
    if (QWidget* w = view.Control("CheckAcumLosses")) w->setEnabled(*b.aggregateEnabled);
  }
  if (auto* causes = view.ControlAs<QComboBox>("CBLossesType")) {
    // A change made by the program does not emit activated, so this does not come back through
    // CBEnergyLossesSelect.
    if (b.causeToLast && causes->count()) causes->setCurrentIndex(causes->count() - 1);
    if (b.causeEnabled) causes->setEnabled(*b.causeEnabled);
  }
}

// The boxes follow the choice even when another page is active; only the redraw depends on the
// page.
void CBEnergyLossesSelect(TVen& view) {
  UpdateEnergyLossBoxes(view);
  if (view.ActivePageIndex() == charts::kPageEnergyLosses) CBEnergyLossesClick(view);
}

void CBEnergyLossesClick(TVen& view) {
  if (view.ActivePageIndex() != charts::kPageEnergyLosses) return;
  MainWindowPort& port = CurrentMainWindowPort();
  // Read once, so the handler runs both before and after the redraw or not at all, even if the
  // first call changes the tick.
  const bool markers = port.Checked("ViewMaxMinValues");
  if (markers) port.ViewMaxMinValuesClick(view);
  charts::GraficosPanel* panel = view.Panel(charts::kPageEnergyLosses);
  const std::optional<LossFamily> family = FamilyInForce(view);
  // Needs a recognised family and at least one ticked box with records of it.
  const bool draw =
      family && EnergyLossDrawable(
                    *family, [&view](const std::string& n) { return view.PageBoxChecked(n); }, HasOf(view));
  if (panel) {
    // Chart 3 is the only one this handler switches or fills. The flag is set before the layout
    // below, which also runs when there is nothing to draw.
    panel->shown[3] = draw;
    const PageServices::Filler& fill = InstalledPageServices().fillers[charts::kPageEnergyLosses];
    if (draw && fill && panel->charts[3])
      fill(view, charts::kPageEnergyLosses, panel->charts[3], 3, view.WindowStart, view.WindowEnd,
           port.Checked("ViewLegend"));
    if (port.RedrawAllowed)
      if (const QWidget* sheet = view.Sheet(charts::kPageEnergyLosses))
        panel->LayoutPanel(sheet->width(), sheet->height(), kToolbarHeight);
  }
  if (markers) port.ViewMaxMinValuesClick(view);
}

// Same sequence as CBEnergyLossesClick, with the page's own test for something to draw and room
// for two toolbars. It does not check which page is active.
void CheckLoadUnbalanceClick(TVen& view) {
  MainWindowPort& port = CurrentMainWindowPort();
  const bool markers = port.Checked("ViewMaxMinValues");
  if (markers) port.ViewMaxMinValuesClick(view);
  charts::GraficosPanel* panel = view.Panel(charts::kPagePowerUnbalance);
  const bool draw = charts::PowerUnbalanceDrawable(view);
  if (panel) {
    // As on the Energy Losses page, only chart 3 is concerned, and the filler is skipped when
    // there is no chart or no installed filler.
    panel->shown[3] = draw;
    const PageServices::Filler& fill = InstalledPageServices().fillers[charts::kPagePowerUnbalance];
    if (draw && fill && panel->charts[3])
      fill(view, charts::kPagePowerUnbalance, panel->charts[3], 3, view.WindowStart, view.WindowEnd,
           port.Checked("ViewLegend"));
    if (port.RedrawAllowed)
      if (const QWidget* sheet = view.Sheet(charts::kPagePowerUnbalance))
        panel->LayoutPanel(sheet->width(), sheet->height(), kUnbalanceToolbarsHeight);
  }
  if (markers) port.ViewMaxMinValuesClick(view);
}

void InstallEnergyLossControls(PageServices& services) {
  services.setUpEnergyLosses = [](TVen& view) {
    FillEnergyLossCombos(view);
    // The handler holds a guarded pointer and does nothing once the view is gone; the view as
    // context object also ends the connection with it.
    QPointer<TVen> owner(&view);
    // Both lists share one handler, because the boxes depend on family and cause together.
    // activated comes only from a user's choice, so filling the lists does not trigger it.
    for (const char* name : {"CBEnergyLosses", "CBLossesType"})
      if (auto* combo = view.ControlAs<QComboBox>(name))
        QObject::connect(combo, &QComboBox::activated, &view, [owner](int) {
          if (owner) CBEnergyLossesSelect(*owner);
        });
  };
}

}  // namespace ks::view
