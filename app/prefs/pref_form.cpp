/*
 * Builds a colour-preference dialog from its `FormDesc` and moves colours between the settings
 * store, the host's colour table, the buttons and the active view's page panel. Construction puts
 * defaults on the buttons, writes them to the table through the OK path, and on an existing key
 * lets the stored values override them. Showing the form loads the present rows from the view, OK
 * writes the enabled rows to table and view, and the destructor stores the table. `labels_`,
 * `buttons_` and `rowEnabled_` run parallel to `desc_.rows`, so one row index serves all four.
 * Without an installed host the table steps are skipped.
 */
#include "app/prefs/pref_form.h"

#include <QApplication>
#include <QColorDialog>
#include <QPainter>
#include <QScreen>
#include <QStyleOptionToolButton>
#include <algorithm>
#include <limits>

#include "app/charts/kit/tcolor.h"
#include "app/charts/panel_tables.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"

namespace ks::prefs {

using charts::clInactiveBorder;

namespace {

// Both pointers are borrowed and never deleted here. A null chooser means the platform dialog is
// used.
PrefHost* g_host = nullptr;
ColourChooser* g_chooser = nullptr;
// Non-owning list of the living forms: the constructor adds, the destructor removes. As a
// function-local static it exists from its first use, whatever the order of static initialisation.
std::vector<ColourPrefForm*>& LiveForms() {
  static std::vector<ColourPrefForm*> forms;
  return forms;
}

// Goes only on the buttons of rows found absent at show. Those rows are disabled in the same step,
// so `WriteEnabledRows` does not carry this placeholder into the table.
constexpr uint32_t kNoColour = static_cast<uint32_t>(clInactiveBorder);
constexpr int kButtonWidth = 25, kButtonHeight = 21, kPushHeight = 25;

QString Q(const std::string& s) { return QString::fromStdString(s); }
QString TableText(int label) { return Q(texts::Tx(static_cast<texts::Label>(label))); }
QString Tr(const QString& s) { return Q(texts::Translate(s.toStdString().c_str())); }

// The platform colour dialog.
bool ChooseWithDialog(uint32_t current, uint32_t& picked, QWidget* parent) {
  // The dialog opens on the colour as displayed, so a system colour is first resolved through the
  // parent's palette.
  const QColor c = QColorDialog::getColor(ColourButton::Displayed(current, parent->palette()), parent);
  // An invalid colour is Qt's sign for a cancelled dialog; `picked` stays untouched.
  if (!c.isValid()) return false;
  // A confirmed system colour comes back as a fixed RGB value and no longer follows the palette,
  // even if the user changed nothing.
  picked = static_cast<uint32_t>(charts::RGBColor(c.red(), c.green(), c.blue()));
  return true;
}

// System colours by their index, from the palette.
QColor SystemColour(uint32_t index, const QPalette& p) {
  switch (index) {
    case 5: return p.color(QPalette::Base);                       // window
    case 7:                                                       // menu text
    case 8: return p.color(QPalette::WindowText);                 // window text
    case 10: return p.color(QPalette::Active, QPalette::Mid);     // active border
    case 11: return p.color(QPalette::Inactive, QPalette::Mid);   // inactive border
    case 13: return p.color(QPalette::Highlight);                 // highlight
    case 14: return p.color(QPalette::HighlightedText);           // highlight text
    case 15: return p.color(QPalette::Button);                    // button face
    case 16: return p.color(QPalette::Dark);                      // button shadow
    case 17: return p.color(QPalette::Disabled, QPalette::Text);  // grey text
    case 18: return p.color(QPalette::ButtonText);                // button text
    case 20: return p.color(QPalette::Light);                     // button highlight
    // An index without a case of its own draws as the window background.
    default: return p.color(QPalette::Window);
  }
}

}  // namespace

void InstallPrefHost(PrefHost* host) { g_host = host; }
PrefHost* CurrentPrefHost() { return g_host; }
void InstallColourChooser(ColourChooser* chooser) { g_chooser = chooser; }

// Finds only forms that are alive now; null when the named form was not created or is already
// destroyed.
ColourPrefForm* FindColourForm(std::string_view form) {
  for (ColourPrefForm* f : LiveForms())
    if (f->desc().form == form) return f;
  return nullptr;
}

// ---- colour button

ColourButton::ColourButton(QWidget* parent) : QToolButton(parent) {
  // The form places its buttons by coordinates, with no layout to size them.
  setFixedSize(kButtonWidth, kButtonHeight);
  connect(this, &QToolButton::clicked, this, [this] { Pick(); });
}

QColor ColourButton::Displayed(uint32_t colour, const QPalette& palette) {
  // A top byte of FF marks a system colour whose index is the low byte: 0xFF00000F gives index 15,
  // the button face. With another top byte only the low 24 bits count, so 0x02123456 is drawn as
  // 0x123456.
  if ((colour & 0xFF000000u) == 0xFF000000u) return SystemColour(colour & 0xFFu, palette);
  const auto c = static_cast<charts::TColor>(colour & 0x00FFFFFFu);
  return QColor(charts::RedOf(c), charts::GreenOf(c), charts::BlueOf(c));
}

void ColourButton::SetSymbolColor(uint32_t colour) {
  // The raw value is kept, system marker included; it is resolved only when painting, so a palette
  // change shows at the next repaint.
  colour_ = colour;
  update();
}

void ColourButton::paintEvent(QPaintEvent* e) {
  QToolButton::paintEvent(e);
  QPainter p(this);
  // On the 25 x 21 button this leaves a 15 x 13 swatch. The outline below is drawn one pixel
  // smaller each way because a one-pixel pen extends `drawRect` by one at the right and bottom.
  const QRect swatch = rect().adjusted(5, 4, -5, -4);
  p.fillRect(swatch, Displayed(colour_, palette()));
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.drawRect(swatch.adjusted(0, 0, -1, -1));
}

// Changes this button alone. Table and view get the colour only when OK runs, so Cancel needs no
// undo.
void ColourButton::Pick() {
  uint32_t picked = colour_;
  const bool ok = g_chooser ? g_chooser->Choose(colour_, picked, this) : ChooseWithDialog(colour_, picked, this);
  if (ok) SetSymbolColor(picked);
}

// ---- the form

ColourPrefForm::ColourPrefForm(const std::string& form, QWidget* owner) : QDialog(owner), desc_(*FindFormDesc(form)) {
  // `form` must be a name `FindFormDesc` knows, as its result is dereferenced in the initialiser.
  // `Build` comes first because the later steps index the widgets it makes, and
  // `MakeRoomForLabels` last because it measures the labels in their final, translated text.
  LiveForms().push_back(this);
  Build();
  if (desc_.createsKey)
    ConstructCreatingKey();
  else
    ConstructOnKey();
  FormCreate();
  MakeRoomForLabels();
}

// Row labels longer than the design's (translated ones) push the colour
// columns, their headings and the right edge out by what they need.
void ColourPrefForm::MakeRoomForLabels() {
  int labelsRight = 0, firstButton = std::numeric_limits<int>::max();
  for (size_t r = 0; r < desc_.rows.size(); ++r) {
    // Hidden rows do not count, or a long label nobody sees would widen the form.
    if (!desc_.rows[r].visible) continue;
    labelsRight = std::max(labelsRight, labels_[r]->x() + labels_[r]->width());
    for (const ColourButton* b : buttons_[r]) firstButton = std::min(firstButton, b->x());
  }
  // The first test covers a form with no visible row that has buttons; the second leaves the
  // design alone when the labels already fit.
  if (firstButton == std::numeric_limits<int>::max() || labelsRight <= firstButton) return;
  constexpr int kGap = 6;
  // Labels ending at 166 with the first button at 152 give 166 + 6 - 152 = 20, so that button
  // moves to 172. The shift is kept in a member because `PlaceRowAt` must add it again when rows
  // are placed at show.
  columnShift_ = labelsRight + kGap - firstButton;
  for (auto& row : buttons_)
    for (ColourButton* b : row) b->move(b->x() + columnShift_, b->y());
  for (QLabel* h : headings_) h->move(h->x() + columnShift_, h->y());
  group_->resize(group_->width() + columnShift_, group_->height());
  // A fixed-size form has equal minimum and maximum sizes, so a plain `resize` would not widen it.
  if (desc_.sizeable)
    resize(width() + columnShift_, height());
  else
    setFixedSize(width() + columnShift_, height());
}

void ColourPrefForm::ConstructOnKey() {
  PrefHost* host = CurrentPrefHost();
  const bool keyOpen = ColourKeyExists();
  // Defaults first (the Default and OK clicks of the design), so a value the
  // store lacks keeps its default.
  DefaultRows(true);
  // With a null view only the table is written. `Build` left every row enabled except the `Never`
  // ones, so all the others deliver their defaults here.
  if (host) WriteEnabledRows(nullptr);
  DefaultRetiredRows();
  // Must follow both default steps, so that a stored colour wins over the default.
  if (keyOpen) ReadStoredColours();
  SetTexts();
  // The store was read into the table only; without this the buttons would still show the
  // defaults.
  ButtonsFromTable();
}

void ColourPrefForm::ConstructCreatingKey() {
  // The voltage and current form, created first, makes the key when it is
  // missing, so every later form finds it. A key that exists is read as every
  // form reads it: a value it lacks (a session that ended before the forms
  // stored their values leaves the key empty) takes its default.
  if (ColourKeyExists()) {
    // From here on an existing key gets no special treatment, even when it is empty.
    ConstructOnKey();
    return;
  }
  // A new key: the defaults through Default and OK; nothing is read and the
  // form keeps its own texts on this start. A key that cannot be made (the
  // settings cannot be written, which the store tells once) still leaves the
  // defaults: no trace is drawn in colour 0.
  CreateColourKey();
  // `ButtonsFromTable` is not needed on this path: nothing is read, so the buttons set here
  // already agree with the table.
  DefaultRows(true);
  if (CurrentPrefHost()) WriteEnabledRows(nullptr);
  DefaultRetiredRows();
}

// `DefaultRows` and `WriteEnabledRows` both pass over `Never` rows, so retired values are written
// to the table directly. Each value gets its own default, whereas OK gives all values of a button
// that button's one colour.
void ColourPrefForm::DefaultRetiredRows() {
  PrefHost* host = CurrentPrefHost();
  if (!host) return;
  for (const RowDesc& row : desc_.rows)
    if (row.retired)
      for (const ButtonDesc& b : row.buttons)
        for (int v : b.table)
          host->SetTraceColor(desc_.values[static_cast<size_t>(v)].name, desc_.values[static_cast<size_t>(v)].colour);
}

void ColourPrefForm::ReadStoredColours() {
  PrefHost* host = CurrentPrefHost();
  if (!host) return;
  // Goes through the form's values, not its rows, so values of disabled or retired rows are read
  // too. A failed read leaves the table entry as it was.
  for (const ValueDesc& v : desc_.values) {
    uint32_t stored = 0;
    if (ReadStoredColour(v.name, stored)) host->SetTraceColor(v.name, stored);
  }
}

ColourPrefForm::~ColourPrefForm() {
  // The table, not the buttons, is stored: an unconfirmed pick never is.
  if (PrefHost* host = CurrentPrefHost(); host && ColourKeyExists()) {
    // Every value of the form is written, also those of rows that were disabled, so colours for
    // quantities absent from the last view survive. The host has to be installed still when the
    // form is destroyed, or nothing is stored.
    std::vector<std::pair<std::string, uint32_t>> out;
    for (const ValueDesc& v : desc_.values) out.emplace_back(v.name, host->TraceColor(v.name));
    WriteStoredColours(out);
  }
  auto& live = LiveForms();
  // Keeps `FindColourForm` from handing out a destroyed form.
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

void ColourPrefForm::Build() {
  setObjectName(Q(desc_.form));
  setWindowTitle(Q(desc_.caption));
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;
  if (desc_.stayOnTop) flags |= Qt::WindowStaysOnTopHint;
  // Belongs before the first show: `setWindowFlags` hides a widget that is already visible.
  setWindowFlags(flags);
  QFont font(QStringLiteral("Tahoma"));
  // Pixels rather than points, so the text keeps its proportion to the pixel coordinates of the
  // descriptor.
  font.setPixelSize(11);
  font.setBold(false);  // set, so the rows do not take the group box's bold
  setFont(font);
  if (desc_.sizeable)
    resize(desc_.clientWidth, desc_.clientHeight);
  else
    setFixedSize(desc_.clientWidth, desc_.clientHeight);

  group_ = new QGroupBox(Q(desc_.groupText), this);
  group_->setObjectName(Q(desc_.group));
  QFont bold = font;
  bold.setPixelSize(13);
  bold.setBold(true);
  group_->setFont(bold);
  group_->setGeometry(desc_.groupLeft, desc_.groupTop, desc_.groupWidth, desc_.groupHeight);

  for (const HeadingDesc& h : desc_.headings) {
    auto* l = new QLabel(Q(h.ownText), group_);
    l->setObjectName(Q(h.name));
    l->setFont(font);
    l->move(h.left, h.top);
    l->setVisible(h.visible);
    headings_.push_back(l);
  }
  // Labels, buttons and enabled flags are appended in descriptor order, one entry per row even for
  // hidden rows; skipping one would shift every later index.
  for (size_t r = 0; r < desc_.rows.size(); ++r) {
    const RowDesc& row = desc_.rows[r];
    QWidget* parent = row.inGroup ? static_cast<QWidget*>(group_) : this;
    auto* l = new QLabel(Q(row.ownText), parent);
    l->setObjectName(Q(row.label));
    l->setFont(font);
    l->setVisible(row.visible);
    labels_.push_back(l);
    std::vector<ColourButton*> bs;
    for (const ButtonDesc& b : row.buttons) {
      auto* button = new ColourButton(parent);
      button->setObjectName(Q(b.name));
      button->setVisible(b.visible);
      bs.push_back(button);
    }
    buttons_.push_back(std::move(bs));
    // This starting state is what lets the constructor write the defaults of all these rows before
    // any view has been looked at.
    rowEnabled_.push_back(row.presence != Presence::Never);
    l->setEnabled(rowEnabled_.back());
    for (ColourButton* b : buttons_.back()) b->setEnabled(rowEnabled_.back());
    // Needs the row's label and buttons in their vectors already. A row without a slot takes its
    // position: index 3 goes to slot 4, label top 45 + 93 = 138.
    PlaceRow(static_cast<int>(r), row.slot > 0 ? row.slot : static_cast<int>(r) + 1);
  }
  // A height of 0 means no box; whatever has the box as parent disappears with it.
  group_->setVisible(desc_.groupHeight > 0);
  if (desc_.phaseColours) BuildPhaseGroup(font, bold);
  const char* pushTexts[3] = {"Default", "OK", "Cancel"};
  for (int i = 0; i < 3; ++i) {
    push_[i] = new QPushButton(QString::fromLatin1(pushTexts[i]), this);
    push_[i]->setObjectName(Q(desc_.pushNames[i]));
    push_[i]->setGeometry(desc_.pushLeft[i], desc_.pushTop, desc_.pushWidth, kPushHeight);
    // Push buttons in a `QDialog` are auto-default from the start, which would let Enter trigger
    // one of them.
    push_[i]->setAutoDefault(false);
  }
  // OK first in the tab order; Cancel is the cancel button (Esc rejects).
  setTabOrder(push_[1], push_[2]);
  connect(push_[0], &QPushButton::clicked, this, [this] { BotonDefaultClick(); });
  connect(push_[1], &QPushButton::clicked, this, [this] { BotonOKClick(); });
  connect(push_[2], &QPushButton::clicked, this, [this] { BotonCancelClick(); });
}

// Two columns of three: L1, L2, L3 and N, NG, Total.
void ColourPrefForm::BuildPhaseGroup(const QFont& font, const QFont& bold) {
  constexpr int kGroupHeight = 112;
  phaseGroup_ = new QGroupBox(QStringLiteral("Phases"), this);
  phaseGroup_->setObjectName(QStringLiteral("GBPhases"));
  phaseGroup_->setFont(bold);
  phaseGroup_->setGeometry(desc_.groupLeft, desc_.phaseTop, desc_.groupWidth, kGroupHeight);
  const int half = desc_.groupWidth / 2;
  for (int i = 0; i < charts::kPhaseCount; ++i) {
    const auto phase = static_cast<charts::Phase>(i);
    const std::string name = charts::PhaseName(phase);
    // With a group width of 294, `half` is 147. Index 4 then falls in the right column, second
    // line: left 147, top 24 + 31 = 55, label at (163, 60), button at x = 147 + 147 - 16 - 25 =
    // 253.
    const int left = i < 3 ? 0 : half, top = 24 + 31 * (i % 3);
    auto* l = new QLabel(Q(name), phaseGroup_);
    l->setObjectName(Q("LabelPhase" + name));
    l->setFont(font);
    l->move(left + 16, top + 5);
    auto* b = new ColourButton(phaseGroup_);
    b->setObjectName(Q("BotonPhase" + name));
    b->move(left + half - 16 - kButtonWidth, top);
    // The position in this vector is the `charts::Phase` number; the loops that read or write
    // phase colours cast it back.
    phaseButtons_.push_back(b);
  }
  PhaseButtonsFromProgram();
}

// Phase colours come from the charts code, not from the table or the view. Running this at each
// show also drops picks left from a cancelled dialog.
void ColourPrefForm::PhaseButtonsFromProgram() {
  for (size_t i = 0; i < phaseButtons_.size(); ++i)
    phaseButtons_[i]->SetSymbolColor(static_cast<uint32_t>(charts::PhaseColour(static_cast<charts::Phase>(i))));
}

ColourButton* ColourPrefForm::PhaseButton(charts::Phase phase) const {
  const auto i = static_cast<size_t>(phase);
  // Null for a form without the phase group, whose button list is empty.
  return i < phaseButtons_.size() ? phaseButtons_[i] : nullptr;
}

void ColourPrefForm::PlaceRowAt(int r, int labelTop, int buttonTop) {
  const RowDesc& row = desc_.rows[static_cast<size_t>(r)];
  QLabel* l = labels_[static_cast<size_t>(r)];
  // A top of 600 or more parks the row out of sight, so the descriptor's own tops apply only below
  // that; otherwise they would pull a parked row back into view.
  l->move(row.labelLeft, row.labelTop >= 0 && labelTop < 600 ? row.labelTop : labelTop);
  l->adjustSize();
  for (size_t i = 0; i < row.buttons.size(); ++i) {
    const ButtonDesc& b = row.buttons[i];
    // An explicit left replaces the column's, but both get the shift: column 1 at 199 with a shift
    // of 20 lands at 219.
    const int left = (b.left >= 0 ? b.left : desc_.columnLeft[b.column]) + columnShift_;
    const int top = b.top >= 0 && buttonTop < 600 ? b.top : buttonTop;
    buttons_[static_cast<size_t>(r)][i]->move(left, top);
  }
}

// Slot 1 puts the label at 45 and the buttons at 40, slot 3 at 107 and 102.
void ColourPrefForm::PlaceRow(int r, int slot) { PlaceRowAt(r, 45 + 31 * (slot - 1), 40 + 31 * (slot - 1)); }

void ColourPrefForm::SetTexts() {
  if (desc_.captionFromTable) setWindowTitle(TableText(static_cast<int>(texts::Label::CadenaColorPreferences)));
  if (desc_.groupCaption != kOwnText) group_->setTitle(TableText(desc_.groupCaption));
  for (size_t i = 0; i < desc_.headings.size(); ++i)
    if (desc_.headings[i].caption != kOwnText) {
      headings_[i]->setText(TableText(desc_.headings[i].caption));
      // No layout manages these labels, so a longer text would be cut off at the old size.
      headings_[i]->adjustSize();
    }
  for (size_t r = 0; r < desc_.rows.size(); ++r)
    if (desc_.rows[r].caption != kOwnText) {
      labels_[r]->setText(TableText(desc_.rows[r].caption));
      labels_[r]->adjustSize();
    }
  const texts::Label pushLabels[3] = {texts::Label::CadenaDefault, texts::Label::CadenaOK, texts::Label::CadenaCancel};
  for (int i = 0; i < 3; ++i) push_[i]->setText(TableText(static_cast<int>(pushLabels[i])));
}

void ColourPrefForm::FormCreate() {
  // Translates whatever text stands on the widgets, whether it came from the descriptor or from
  // `SetTexts`, so it has to run after both.
  setWindowTitle(Tr(windowTitle()));
  group_->setTitle(Tr(group_->title()));
  if (phaseGroup_) phaseGroup_->setTitle(Tr(phaseGroup_->title()));
  // The search is recursive and so covers headings, row labels and phase labels in one pass.
  for (QLabel* l : findChildren<QLabel*>()) {
    l->setText(Tr(l->text()));
    l->adjustSize();
  }
  for (QPushButton* b : push_) b->setText(Tr(b->text()));
}

void ColourPrefForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // Before the placement, because `LayOut` may change the form's size and the centring below uses
  // it.
  FormShow();
  QRect area;
  // An owner-centred form without a parent falls back to the screen.
  if (desc_.placement == Placement::OwnerCentre && parentWidget())
    area = parentWidget()->window()->frameGeometry();
  else if (QScreen* s = screen())
    area = s->availableGeometry();
  if (desc_.placement == Placement::DesignPlace) {
    if (QScreen* s = screen()) move(s->availableGeometry().topLeft());
  } else if (area.isValid()) {
    // For an area centred on (960, 540) a form of 312 x 133 gets its top left at (804, 474).
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

bool ColourPrefForm::Present(const RowDesc& row, PrefView* view) const {
  if (!view) return false;
  const charts::RecordCountTable& counts = view->Counters();
  switch (row.presence) {
    case Presence::Counters:
      // A row with an empty counter list is never present, since `any_of` over nothing is false.
      return std::any_of(row.counters.begin(), row.counters.end(),
                         [&](charts::CountRow c) { return counts.Present(c); });
    case Presence::WaveEvents: return view->HasWaveEvents();
    case Presence::Profiles: return view->HasProfiles();
    case Presence::WaveformRecords: return view->CountOfType(code::Waveform) > 0;
    case Presence::InrushRecords: return view->InrushCount() > 0;
    case Presence::MotorOverload:
      // Either power unit will do, but the derating records are required with it.
      return (counts.Present(charts::CountMotorPowerW) || counts.Present(charts::CountMotorPowerHP)) &&
             counts.Present(charts::CountNemaTDF);
    case Presence::Never: return false;
  }
  return false;
}

void ColourPrefForm::FormShow() {
  PrefHost* host = CurrentPrefHost();
  PrefView* view = host ? host->ActivePrefView() : nullptr;
  for (size_t r = 0; r < desc_.rows.size(); ++r) {
    const RowDesc& row = desc_.rows[r];
    // Its buttons also keep their colours, rather than turning to `kNoColour`.
    if (row.presence == Presence::Never) continue;  // left as it is
    const bool present = Present(row, view);
    // The flag, not the widget's state, decides what Default and OK act on until the next show.
    rowEnabled_[r] = present;
    labels_[r]->setEnabled(present);
    for (size_t i = 0; i < row.buttons.size(); ++i) {
      ColourButton* b = buttons_[r][i];
      // `Present` is false for a null view, so `view` is dereferenced only when there is one.
      b->SetSymbolColor(present ? ViewColour(*view, desc_.values[static_cast<size_t>(row.buttons[i].shows)].name)
                                : kNoColour);
      b->setEnabled(present);
    }
  }
  PhaseButtonsFromProgram();
  LayOut(view);
}

// The places given at construction stand; `TPrefFreqUnbal` has a version that chooses between two
// layouts.
void ColourPrefForm::LayOut(PrefView*) {}

void ColourPrefForm::DefaultRows(bool constructing) {
  for (size_t r = 0; r < desc_.rows.size(); ++r) {
    const RowDesc& row = desc_.rows[r];
    if (row.presence == Presence::Never) continue;
    // During construction the flags say nothing about a view yet, so every row but the `Never`
    // ones is set. Later only enabled rows are, unless the form uses `AllRows`.
    const bool set = constructing || desc_.defaultRule == DefaultRule::AllRows || rowEnabled_[r];
    if (!set) continue;
    for (size_t i = 0; i < row.buttons.size(); ++i)
      buttons_[r][i]->SetSymbolColor(desc_.values[static_cast<size_t>(row.buttons[i].shows)].colour);
  }
}

void ColourPrefForm::BotonDefaultClick() {
  // Only the buttons change, here and for the phases below; the user still has to press OK, and
  // Cancel discards the defaults.
  DefaultRows(false);
  for (size_t i = 0; i < phaseButtons_.size(); ++i)
    phaseButtons_[i]->SetSymbolColor(static_cast<uint32_t>(charts::DefaultPhaseColour(static_cast<charts::Phase>(i))));
}

// The colours of the enabled rows into the table and, with a view, into the
// view. A disabled row keeps its entries: its quantity is not in this view,
// and the user's colour for it stays for the views that have it.
void ColourPrefForm::WriteEnabledRows(PrefView* view) {
  PrefHost* host = CurrentPrefHost();
  for (size_t r = 0; r < desc_.rows.size(); ++r) {
    if (!rowEnabled_[r]) continue;
    const RowDesc& row = desc_.rows[r];
    for (size_t i = 0; i < row.buttons.size(); ++i) {
      // One button can stand for several values, and the lists for table and view are separate, so
      // the same colour may go to different names in each.
      const uint32_t colour = buttons_[r][i]->GetSymbolColor();
      if (host)
        for (int v : row.buttons[i].table) host->SetTraceColor(desc_.values[static_cast<size_t>(v)].name, colour);
      if (view)
        for (int v : row.buttons[i].view) SetViewColour(*view, desc_.values[static_cast<size_t>(v)].name, colour);
    }
  }
}

void ColourPrefForm::BotonOKClick() {
  PrefHost* host = CurrentPrefHost();
  if (host && host->MaxMinShown()) {
    host->SetMaxMinRestorePending();
    host->ViewMaxMinValuesClick();  // off now; the redraw after the dialog builds them again
  }
  WriteEnabledRows(host ? host->ActivePrefView() : nullptr);
  // The phase colours are the program's: every page draws them from now on,
  // and the next start finds them.
  if (!phaseButtons_.empty()) {
    // The mask drops the top byte, so a system-colour marker does not reach the phase colours.
    for (size_t i = 0; i < phaseButtons_.size(); ++i)
      charts::SetPhaseColour(static_cast<charts::Phase>(i),
                             static_cast<charts::TColor>(phaseButtons_[i]->GetSymbolColor() & 0x00FFFFFFu));
    // Once after the loop, when all phases are set.
    charts::StorePhaseColours();
  }
  // A click made by code on a hidden form still writes the colours, but there is no dialog to
  // close.
  if (isVisible()) accept();
}

// Writes nothing. Picks left on the buttons of present rows are replaced from the view at the next
// show.
void ColourPrefForm::BotonCancelClick() { reject(); }

void ColourPrefForm::ButtonsFromTable() {
  PrefHost* host = CurrentPrefHost();
  if (!host) return;
  // Covers disabled rows as well, and reads the one value each button displays, not the others it
  // writes.
  for (size_t r = 0; r < desc_.rows.size(); ++r)
    for (size_t i = 0; i < desc_.rows[r].buttons.size(); ++i)
      buttons_[r][i]->SetSymbolColor(
          host->TraceColor(desc_.values[static_cast<size_t>(desc_.rows[r].buttons[i].shows)].name));
}

void ColourPrefForm::ApplyGlobalColors() {
  ButtonsFromTable();
  PrefHost* host = CurrentPrefHost();
  // Unlike OK this ignores the enabled rows: every value of the form goes from the table into the
  // view. `view` is non-null only with a host, so `host` can be used in the loop.
  if (PrefView* view = host ? host->ActivePrefView() : nullptr)
    for (const ValueDesc& v : desc_.values) SetViewColour(*view, v.name, host->TraceColor(v.name));
  if (isVisible()) accept();
}

// Translates a value name into its index in the page panel's `colours`; -1 when the page has no
// entry of that name.
int ColourPrefForm::ViewEntry(const std::string& name) const {
  for (const auto& [entry, n] : charts::PageColourEntries(desc_.page))
    if (n == name) return entry;
  return -1;
}

uint32_t ColourPrefForm::ViewColour(PrefView& view, const std::string& name) const {
  charts::GraficosPanel* panel = view.PagePanel(desc_.page);
  const int entry = ViewEntry(name);
  // A view without this page's panel, or a name without a usable entry, reads as 0, which displays
  // as black.
  if (!panel || entry < 0 || entry >= charts::kPanelColours) return 0;
  return static_cast<uint32_t>(panel->colours[entry]);
}

void ColourPrefForm::SetViewColour(PrefView& view, const std::string& name, uint32_t colour) const {
  charts::GraficosPanel* panel = view.PagePanel(desc_.page);
  const int entry = ViewEntry(name);
  // The same conditions make the write do nothing, so callers can pass values the page does not
  // have.
  if (!panel || entry < 0 || entry >= charts::kPanelColours) return;
  panel->colours[entry] = static_cast<charts::TColor>(colour);
}

ColourButton* ColourPrefForm::Button(std::string_view name) const {
  // Row buttons only; those of the phase group are reached through `PhaseButton`.
  for (const auto& row : buttons_)
    for (ColourButton* b : row)
      if (b->objectName().toStdString() == name) return b;
  return nullptr;
}

QLabel* ColourPrefForm::Label(std::string_view name) const {
  // Searches all child labels, headings and phase labels included, and returns the first match.
  for (QLabel* l : findChildren<QLabel*>())
    if (l->objectName().toStdString() == name) return l;
  return nullptr;
}

int ColourPrefForm::RowOf(std::string_view label) const {
  for (size_t r = 0; r < desc_.rows.size(); ++r)
    if (desc_.rows[r].label == label) return static_cast<int>(r);
  return -1;
}

uint32_t ColourPrefForm::DefaultColour(std::string_view name) const {
  const int i = desc_.ValueIndex(name);
  // 0 stands both for an unknown name and for a value without a default, so a caller cannot tell
  // these from a black default.
  return i < 0 || !desc_.values[static_cast<size_t>(i)].hasDefault ? 0 : desc_.values[static_cast<size_t>(i)].colour;
}

// ---- frequency / unbalance

void TPrefFreqUnbal::LayOut(PrefView* view) {
  const charts::RecordCountTable* counts = view ? &view->Counters() : nullptr;
  // Both counters must be present. Without a view this is false and the ordinary layout is used.
  tolerance_ = counts && counts->Present(charts::CountVoltTol) && counts->Present(charts::CountVoltMod);
  // Rows 1 and 2 keep slots 1 and 2; the others follow the layout or go out
  // of sight below the box.
  std::vector<int> shown;
  // The order of this list is the order on screen from slot 3 down; the numbers are indices into
  // `desc_.rows`.
  if (tolerance_)
    shown = {14, 16, 15, 17, 12, 13};  // Hz tol, Hz mod, Hz tol%, Hz mod%, V imb%, A imb%
  else
    for (int r = 2; r < 12; ++r) shown.push_back(r);
  // Parks all the variable rows first, since an earlier show may have left rows of the other
  // layout in place. The fixed indices need a descriptor of at least 18 rows.
  for (int r = 2; r < 18; ++r) PlaceRowAt(r, 600, 600);
  PlaceRow(0, 1);
  PlaceRow(1, 2);
  // With tolerance, row 14 (k = 0) takes slot 3 and row 13 (k = 5) slot 8, label top 262, inside
  // the box height of 293. Otherwise ten rows fill slots 3 to 12, the last at 386 within 417.
  for (size_t k = 0; k < shown.size(); ++k) PlaceRow(shown[k], static_cast<int>(k) + 3);
  const int groupHeight = tolerance_ ? 293 : 417;
  const int pushTop = tolerance_ ? 313 : 441;
  const int formHeight = tolerance_ ? 369 : 498;
  Group()->resize(Group()->width(), groupHeight);
  for (int i = 0; i < 3; ++i) PushButton(i)->move(PushButton(i)->x(), pushTop);
  // Only the height is chosen here; the current width is kept because `MakeRoomForLabels` may have
  // widened the form.
  setFixedSize(width(), formHeight);
}

}  // namespace ks::prefs
