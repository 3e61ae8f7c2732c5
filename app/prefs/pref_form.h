// The colour-preference forms: one base class carries the pattern (build the
// controls from the form's descriptor, fill `TraceColorTable` at start from
// the defaults and the settings store, show the active view's colours, Default,
// OK, Cancel, apply, store at exit), and each of the fifteen forms is that
// class on its own descriptor.
//
// The forms reach the main window and the active view only through `PrefHost`
// and `PrefView`, which the shell installs; tests install fakes.
#pragma once

#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/charts/graficos_panel.h"
#include "app/charts/phase_colours.h"
#include "app/charts/record_counts.h"
#include "app/prefs/pref_descriptors.h"

namespace ks::prefs {

// The active measurement view as the forms see it.
class PrefView {
 public:
  virtual ~PrefView() = default;
  virtual const charts::RecordCountTable& Counters() const = 0;
  virtual bool HasWaveEvents() const = 0;  // `EventoVessorList` not empty
  virtual bool HasProfiles() const = 0;    // `ProfileList` not empty
  virtual int32_t InrushCount() const = 0;
  // `ks::vector::CountOfType` over the view's records.
  virtual int32_t CountOfType(uint8_t code) const = 0;
  // The chart panel of a page; its colour entries are the view's copy of the
  // page's colours. nullptr for a page without one.
  virtual charts::GraficosPanel* PagePanel(int page) = 0;
};

// The main window as the forms see it.
class PrefHost {
 public:
  virtual ~PrefHost() = default;
  // `TraceColorTable` by value name.
  virtual uint32_t TraceColor(const std::string& name) const = 0;
  virtual void SetTraceColor(const std::string& name, uint32_t colour) = 0;
  // The "Max/Min values" item, the `MaxMinRestorePending` flag and the
  // toggle of the markers on the active view.
  virtual bool MaxMinShown() const = 0;
  virtual void SetMaxMinRestorePending() = 0;
  virtual void ViewMaxMinValuesClick() = 0;
  // The active view, nullptr when none is open.
  virtual PrefView* ActivePrefView() = 0;
};

void InstallPrefHost(PrefHost* host);
PrefHost* CurrentPrefHost();

// The colour picker a colour button opens; tests answer it.
class ColourChooser {
 public:
  virtual ~ColourChooser() = default;
  // true with the picked colour (0x00BBGGRR) when the user confirmed.
  virtual bool Choose(uint32_t current, uint32_t& picked, QWidget* parent) = 0;
};
// nullptr restores the platform colour dialog.
void InstallColourChooser(ColourChooser* chooser);

// A swatch button holding a colour (0x00BBGGRR, or a system colour
// 0xFF0000nn drawn from the palette). A click opens the chooser.
class ColourButton : public QToolButton {
  Q_OBJECT
 public:
  explicit ColourButton(QWidget* parent);
  uint32_t GetSymbolColor() const { return colour_; }
  void SetSymbolColor(uint32_t colour);
  // The colour drawn for a TColor value.
  static QColor Displayed(uint32_t colour, const QPalette& palette);

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void Pick();
  uint32_t colour_ = 0;
};

class ColourPrefForm : public QDialog {
  Q_OBJECT
 public:
  ColourPrefForm(const std::string& form, QWidget* owner);
  ~ColourPrefForm() override;

  const FormDesc& desc() const { return desc_; }

  void FormCreate();
  void MakeRoomForLabels();
  void FormShow();
  void BotonDefaultClick();
  void BotonOKClick();
  void BotonCancelClick();
  // `TPrefPower::ApplyGlobalColors` and its like: buttons and the active view
  // from `TraceColorTable`.
  void ApplyGlobalColors();

  ColourButton* Button(std::string_view name) const;
  QLabel* Label(std::string_view name) const;
  QPushButton* PushButton(int which) const { return push_[which]; }  // 0 Default, 1 OK, 2 Cancel
  QGroupBox* Group() const { return group_; }
  // The group of the program's phase colours and its buttons, in the order
  // of `charts::Phase`; none for a form without it.
  QGroupBox* PhaseGroup() const { return phaseGroup_; }
  ColourButton* PhaseButton(charts::Phase phase) const;
  // Row index of a row label name, -1 for none.
  int RowOf(std::string_view label) const;
  bool RowEnabled(int row) const { return rowEnabled_[static_cast<size_t>(row)]; }
  // The form's default of a value, 0 for an unknown name.
  uint32_t DefaultColour(std::string_view name) const;

 protected:
  void showEvent(QShowEvent* e) override;
  // Places rows, group box and push buttons for the view shown (the
  // frequency form's two layouts); the others keep their design places.
  virtual void LayOut(PrefView* view);
  void PlaceRow(int row, int slot);
  void PlaceRowAt(int row, int labelTop, int buttonTop);

 private:
  void Build();
  // The storage rule at construction: the pattern's (defaults, then the
  // stored values over them), or the voltage and current form's, which
  // creates the key.
  void ConstructOnKey();
  void ConstructCreatingKey();
  // The stored values straight into the table; a missing one leaves its entry.
  void ReadStoredColours();
  void DefaultRetiredRows();
  void SetTexts();
  bool Present(const RowDesc& row, PrefView* view) const;
  void DefaultRows(bool constructing);
  void WriteEnabledRows(PrefView* view);
  void ButtonsFromTable();
  void BuildPhaseGroup(const QFont& font, const QFont& bold);
  void PhaseButtonsFromProgram();
  int ViewEntry(const std::string& name) const;
  uint32_t ViewColour(PrefView& view, const std::string& name) const;
  void SetViewColour(PrefView& view, const std::string& name, uint32_t colour) const;

  const FormDesc& desc_;
  QGroupBox* group_ = nullptr;
  QPushButton* push_[3] = {};
  std::vector<QLabel*> labels_;                      // by row
  std::vector<std::vector<ColourButton*>> buttons_;  // by row, as in the descriptor
  std::vector<QLabel*> headings_;
  std::vector<bool> rowEnabled_;
  QGroupBox* phaseGroup_ = nullptr;
  std::vector<ColourButton*> phaseButtons_;
  // Pixels the colour columns, their headings and the right edge moved out
  // for row labels longer than the design's (translated ones); 0 in English.
  int columnShift_ = 0;
};

// A live colour form by its form name, nullptr when none exists.
ColourPrefForm* FindColourForm(std::string_view form);

#define KS_COLOUR_FORM(Name)                                        \
  class Name : public ColourPrefForm {                              \
   public:                                                          \
    explicit Name(QWidget* owner) : ColourPrefForm(#Name, owner) {} \
  };

KS_COLOUR_FORM(TPrefVoltsAmps)
KS_COLOUR_FORM(TPrefPower)
KS_COLOUR_FORM(TPrefFlicker)
KS_COLOUR_FORM(TPrefEnergy)
KS_COLOUR_FORM(TPrefMainsSign)
KS_COLOUR_FORM(TPrefEventProf)
KS_COLOUR_FORM(TPrefInrush)
KS_COLOUR_FORM(TPrefWaveform)
KS_COLOUR_FORM(TPrefTransients)
KS_COLOUR_FORM(TPrefPowerUnbal)
KS_COLOUR_FORM(TPrefEnergyLosses)
KS_COLOUR_FORM(TPrefWaveEvent)
KS_COLOUR_FORM(TPrefRMSEvent)

#undef KS_COLOUR_FORM

// Two layouts by the view's voltage tolerance and modulation records.
class TPrefFreqUnbal : public ColourPrefForm {
 public:
  explicit TPrefFreqUnbal(QWidget* owner) : ColourPrefForm("TPrefFreqUnbal", owner) {}
  bool ToleranceLayout() const { return tolerance_; }

 protected:
  void LayOut(PrefView* view) override;

 private:
  bool tolerance_ = false;
};

// Its push buttons and handlers carry the BT_ names.
class TPrefMotAnalyzer : public ColourPrefForm {
 public:
  explicit TPrefMotAnalyzer(QWidget* owner) : ColourPrefForm("TPrefMotAnalyzer", owner) {}
  void BT_DefaultClick() { BotonDefaultClick(); }
  void BT_OKClick() { BotonOKClick(); }
  void BT_CancelClick() { BotonCancelClick(); }
};

}  // namespace ks::prefs
