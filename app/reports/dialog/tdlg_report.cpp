/*
 * Builds the report dialog in code, refills it from the current view at each show, and on OK
 * either prints the chosen sections or starts a standards report. FormShow and the OK handler both
 * ask viewSource_ for the view, so neither relies on one kept from before. Printing happens inside
 * PrintReport while the GUI waits, from the lists that FormShow filled. The standards report runs
 * as a job on a worker, and job_ marks the one whose result still counts. Closing, rejecting or
 * destroying the dialog cancels that job, whose completion then just restores the cursor.
 */
#include "app/reports/dialog/tdlg_report.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPrinter>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>

#include "app/charts/kit/label_format.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/model/util_program.h"
#include "app/model/util_settings.h"
#include "app/model/work_folder.h"
#include "app/reports/dialog/event_list_printer.h"
#include "app/reports/dialog/qt_print_canvas.h"
#include "app/reports/dialog/report_plan.h"

namespace ks::reports {

namespace {

QString Tr(const char* english) { return QString::fromStdString(texts::Translate(english)); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Hands the widget back so that it can be created, named and stored in one expression. The names
// matter at run time too, because HiddenText finds its labels by object name.
template <typename W>
W* Named(W* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

// The hidden texts of the form: name and default text.
constexpr std::pair<const char*, const char*> kHiddenTexts[] = {
    {"CadenaNombreFichero", "Filename"},
    {"CadenaAggregInterval", "Aggregation interval:  "},
    {"T_PrintingSummary", "Printing summary..."},
    {"T_PrintVoltsCurrent", "Printing Volts and Current "},
    {"T_PrintHarm", "Printing Harmonics "},
    {"T_PrintFreq", "Printing Frequency "},
    {"T_PrintUnbal", "Printing Unbalance "},
    {"T_PrintFlicker", "Printing Flicker "},
    {"T_PrintPower", "Printing Power "},
    {"T_PrintEnergy", "Printing Energy "},
    {"T_PrintEnergyLosses", "Printing Energy Losses "},
    {"T_PrintMains", "Printing Mains "},
    {"T_PrintPowerHarm", "Printing Power Harmonics "},
    {"T_PrintWaveform", "Printing Waveform "},
    {"T_PrintPowerwave", "Printing Power wave "},
    {"T_PrintProfiles", "Printing Profiles "},
    {"T_PrintInrush", "Printing Inrush Current "},
    {"T_PrintWaveEvent", "Printing Wave Event "},
    {"T_PrintRMSEvent", "Printing RMS Event "},
    {"T_PrintMotorAnalyzer", "Printing Motor analyzer "},
    {"T_PrintFinished", "Printing is finished!"},
    {"T_ReportNotShown", "No program on this computer shows the report."},
    {"T_SaveReportQuestion", "It lies in a temporary folder that is deleted when the program ends. Save it?"},
    {"T_ReportSaveFailed", "The report could not be saved to"},
};

// The order matters: PrintEventListPage takes entry 7, counted from 0, which is "Level". An entry
// added before it would put another caption on the event list.
constexpr const char* kMonitorStrings[] = {"Device Information",
                                           "Measurement Information",
                                           "Limit Summary",
                                           "Supply Voltage Variations",
                                           "Supply Voltage Dips, Interruptions, Swells and Rapid Voltage Changes",
                                           "Supply Voltage Unbalance",
                                           "Power Frequency",
                                           "Level"};

// The position counts, not the text: PrintReport uses the index of the chosen item to pick from
// ReportIntervals and treats index 0, "1 week", as the week case. A new order here needs the same
// order there.
constexpr const char* kIntervalItems[] = {"1 week",     "1 day",      "12 hours",   "6 hours",   "3 hours", "1 hour",
                                          "30 minutes", "15 minutes", "10 minutes", "5 minutes", "1 minute"};

// The default logo in the templates folder of the program's data.
constexpr const char* kDefaultLogo = "templates/Zelvo-800x235.jpg";

}  // namespace

TDlgReport::TDlgReport(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("TDlgReport"));
  BuildForm();
  // The designed size, or what longer (translated) captions need in full.
  setFixedSize(QSize(616, 578).expandedTo(minimumSizeHint()));
  // setChecked does not emit clicked, the signal the handler is connected to, so the handler is
  // called by hand to give ReportStandard its first value.
  RB_EN50160->setChecked(true);
  RB_EN50160_OnClick();
  ReadSettings();
}

// Cancels a job that is still running but does not wait for it; the worker shares ownership of the
// job, which therefore outlives the dialog.
TDlgReport::~TDlgReport() { FormCloseQuery(); }

// Has to run before anything else touches a widget. The signals are connected last, when the
// widgets their handlers use exist.
void TDlgReport::BuildForm() {
  setWindowTitle(Tr("Report Writer Assistant"));
  // A first size; the constructor fixes it again once the layout knows how much room the
  // translated captions need.
  setFixedSize(616, 578);
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  ReportTabs = Named(new QTabWidget(this), "ReportTabs");
  layout->addWidget(ReportTabs);
  TabSheet1 = Named(new QWidget, "TabSheet1");
  TabSheet2 = Named(new QWidget, "TabSheet2");
  ReportTabs->addTab(TabSheet1, Tr("Print Report"));
  ReportTabs->addTab(TabSheet2, Tr("EN 50160, GOST 32145 Reports"));

  // First tab: settings and parameters.
  auto* first = new QVBoxLayout(TabSheet1);
  GBSettings = Named(new QGroupBox(Tr("Report Settings"), TabSheet1), "GBSettings");
  auto* s = new QGridLayout(GBSettings);
  CBSummary = Named(new QCheckBox(Tr("Print summary page"), GBSettings), "CBSummary");
  CBSummary->setChecked(true);
  CBLogo = Named(new QCheckBox(Tr("Print logo"), GBSettings), "CBLogo");
  CBLogo->setChecked(true);
  LabelFilename = Named(new QLabel(Tr("Filename"), GBSettings), "LabelFilename");
  EditPathLogo = Named(new QLineEdit(GBSettings), "EditPathLogo");
  BotonBrowse = Named(new QPushButton(Tr("Browse"), GBSettings), "BotonBrowse");
  LabelInitial = Named(new QLabel(Tr("Initial date/time"), GBSettings), "LabelInitial");
  CBInitialDate = Named(new QComboBox(GBSettings), "CBInitialDate");
  CBInitialTime = Named(new QComboBox(GBSettings), "CBInitialTime");
  LabelFinal = Named(new QLabel(Tr("Final date/time"), GBSettings), "LabelFinal");
  CBFinalDate = Named(new QComboBox(GBSettings), "CBFinalDate");
  CBFinalTime = Named(new QComboBox(GBSettings), "CBFinalTime");
  GroupInterval = Named(new QLabel(Tr("Group Interval"), GBSettings), "GroupInterval");
  ComboVA = Named(new QComboBox(GBSettings), "ComboVA");
  for (const char* item : kIntervalItems) ComboVA->addItem(Tr(item));
  ComboVA->setCurrentIndex(0);
  CBForceLimit = Named(new QCheckBox(Tr("Force exact day/hour limit"), GBSettings), "CBForceLimit");
  s->addWidget(CBSummary, 0, 0, 1, 2);
  s->addWidget(CBLogo, 0, 2, 1, 2);
  s->addWidget(LabelFilename, 1, 0);
  s->addWidget(EditPathLogo, 1, 1, 1, 2);
  s->addWidget(BotonBrowse, 1, 3);
  s->addWidget(LabelInitial, 2, 0);
  s->addWidget(CBInitialDate, 2, 1);
  s->addWidget(CBInitialTime, 2, 2);
  s->addWidget(LabelFinal, 3, 0);
  s->addWidget(CBFinalDate, 3, 1);
  s->addWidget(CBFinalTime, 3, 2);
  s->addWidget(GroupInterval, 4, 0);
  s->addWidget(ComboVA, 4, 1);
  s->addWidget(CBForceLimit, 4, 2, 1, 2);
  first->addWidget(GBSettings);

  GBParameters = Named(new QGroupBox(Tr("Parameters"), TabSheet1), "GBParameters");
  auto* p = new QHBoxLayout(GBParameters);
  // The quantities a report prints charts of: "Series" in a context of its
  // own (the Series menu's series are maximum, average and minimum).
  GBInterval =
      Named(new QGroupBox(QString::fromStdString(texts::TranslateInContext("Report dialog", "Series")), GBParameters),
            "GBInterval");
  GBOthers = Named(new QGroupBox(Tr("Others"), GBParameters), "GBOthers");
  auto* series = new QGridLayout(GBInterval);
  auto* others = new QVBoxLayout(GBOthers);
  int row = 0;
  // Puts one box on the next row of the grid, with an optional list beside it. The row advances at
  // each call, so the order of the calls below is the order on screen: CBVoltsAmps gets row 0,
  // CBHarmonics and its list row 1.
  const auto box = [&](QCheckBox*& b, const char* name, const char* caption, QComboBox** list = nullptr,
                       const char* listName = nullptr) {
    b = Named(new QCheckBox(Tr(caption), GBInterval), name);
    series->addWidget(b, row, 0);
    if (list) {
      *list = Named(new QComboBox(GBInterval), listName);
      // These entries stay until FormShow refills an enabled list with the text table's captions,
      // the ones ReportChoice passes on for comparison.
      for (const char* item : {"Histogram", "Time evolution", "Phase angle"}) (*list)->addItem(Tr(item));
      series->addWidget(*list, row, 1);
    }
    ++row;
  };
  // In a Qt caption a doubled ampersand shows as a single one, while a lone ampersand would mark a
  // shortcut key.
  box(CBVoltsAmps, "CBVoltsAmps", "Voltage && Amps");
  box(CBHarmonics, "CBHarmonics", "Harmonics", &ComboHarm, "ComboHarm");
  box(CBFreqUnb, "CBFreqUnb", "Frequency && Unbalance (%)");
  box(CBUnbalance, "CBUnbalance", "Unbalance (V/A)");
  box(CBPower, "CBPower", "Power");
  box(CBFlicker, "CBFlicker", "Flicker");
  box(CBEnergy, "CBEnergy", "Energy");
  box(CBEnergyLosses, "CBEnergyLosses", "Energy Losses");
  box(CBMains, "CBMains", "Mains Signaling");
  box(CBPowerHarm, "CBPowerHarm", "Power Harmonics", &ComboPowerHarm, "ComboPowerHarm");
  const auto other = [&](QCheckBox*& b, const char* name, const char* caption) {
    b = Named(new QCheckBox(Tr(caption), GBOthers), name);
    others->addWidget(b);
  };
  other(CBDipsSwells, "CBDipsSwells", "Dips && Swells");
  other(CBStatistics, "CBStatistics", "Statistics");
  other(CBEventProf, "CBEventProf", "Event Profiles");
  other(CBWaveforms, "CBWaveforms", "Waveforms");
  other(CBInrushCurrent, "CBInrushCurrent", "Inrush Current");
  other(CBWEvents, "CBWEvents", "Wave Events");
  other(CBRmsEvents, "CBRmsEvents", "RMS Events");
  other(CBMotorAnalyzer, "CBMotorAnalyzer", "Motor Analyzer");
  other(CBEventList, "CBEventList", "Event list");
  p->addWidget(GBInterval);
  p->addWidget(GBOthers);
  first->addWidget(GBParameters);

  // Second tab: the standard and the output.
  auto* second = new QVBoxLayout(TabSheet2);
  GB_Standards = Named(new QGroupBox(Tr("Select standard"), TabSheet2), "GB_Standards");
  auto* st = new QVBoxLayout(GB_Standards);
  RB_EN50160 = Named(new QRadioButton(Tr("EN 50160"), GB_Standards), "RB_EN50160");
  RB_Gost32145 = Named(new QRadioButton(Tr("GOST 32145 - 2013"), GB_Standards), "RB_Gost32145");
  st->addWidget(RB_EN50160);
  st->addWidget(RB_Gost32145);
  GroupBox1 = Named(new QGroupBox(Tr("Report"), TabSheet2), "GroupBox1");
  auto* out = new QVBoxLayout(GroupBox1);
  // Radio buttons exclude each other within one parent. With a group box of its own, this pair
  // leaves the choice of standard alone.
  RBOpenReport = Named(new QRadioButton(Tr("Open Report"), GroupBox1), "RBOpenReport");
  RBSaveReport = Named(new QRadioButton(Tr("Save Report to .RTF file"), GroupBox1), "RBSaveReport");
  RBOpenReport->setChecked(true);
  out->addWidget(RBOpenReport);
  out->addWidget(RBSaveReport);
  second->addWidget(GB_Standards);
  second->addWidget(GroupBox1);
  second->addStretch();

  auto* buttons = new QHBoxLayout;
  lblStatus = Named(new QLabel(this), "lblStatus");
  QFont small(QStringLiteral("Tahoma"));
  small.setPointSize(9);
  small.setBold(true);
  lblStatus->setFont(small);
  BotonOK = Named(new QPushButton(Tr("OK"), this), "BotonOK");
  BotonCancel = Named(new QPushButton(Tr("Cancel"), this), "BotonCancel");
  buttons->addWidget(lblStatus, 1);
  buttons->addWidget(BotonOK);
  buttons->addWidget(BotonCancel);
  layout->addLayout(buttons);

  for (const auto& [name, text] : kHiddenTexts) {
    auto* label = Named(new QLabel(Tr(text), this), name);
    // Invisible labels serve as a text store that is looked up by name; two of them are also kept
    // in members. The names are compared as string_view because == on two char pointers would
    // compare addresses.
    label->setVisible(false);
    if (std::string_view(name) == "CadenaNombreFichero") CadenaNombreFichero = label;
    if (std::string_view(name) == "CadenaAggregInterval") CadenaAggregInterval = label;
  }
  MemoMonitorStrings = Named(new QPlainTextEdit(this), "MemoMonitorStrings");
  QStringList lines;
  for (const char* line : kMonitorStrings) lines << Tr(line);
  MemoMonitorStrings->setPlainText(lines.join('\n'));
  MemoMonitorStrings->setVisible(false);

  // clicked and activated fire when the user acts, not when code calls setChecked or
  // setCurrentIndex. Code that changes these widgets must therefore call the handler itself where
  // it needs the effect, as ReadSettings does with CBLogoClick and FormShow with
  // CBFinalDateChange.
  connect(CBLogo, &QCheckBox::clicked, this, [this] { CBLogoClick(); });
  connect(CBHarmonics, &QCheckBox::clicked, this, [this] { CBHarmonicsClick(); });
  connect(CBPowerHarm, &QCheckBox::clicked, this, [this] { CBPowerHarmClick(); });
  connect(BotonBrowse, &QPushButton::clicked, this, [this] { BotonBrowseClick(); });
  connect(CBInitialDate, &QComboBox::activated, this, [this] { CBInitialDateChange(); });
  connect(CBFinalDate, &QComboBox::activated, this, [this] { CBFinalDateChange(); });
  connect(RB_EN50160, &QRadioButton::clicked, this, [this] { RB_EN50160_OnClick(); });
  connect(RB_Gost32145, &QRadioButton::clicked, this, [this] { RB_Gost32145_OnClick(); });
  connect(BotonOK, &QPushButton::clicked, this, [this] { BotonOKClick(); });
  connect(BotonCancel, &QPushButton::clicked, this, [this] { BotonCancelClick(); });
}

// An unknown name gives an empty string, not an error, so a misspelt name shows up as a missing
// text. The memo is answered first because it is a text edit, which the search for a QLabel would
// not find.
std::string TDlgReport::HiddenText(const char* name) const {
  if (std::string_view(name) == "MemoMonitorStrings") return MemoMonitorStrings->toPlainText().toStdString();
  const auto* label = findChild<QLabel*>(QString::fromLatin1(name));
  return label ? label->text().toStdString() : std::string();
}

void TDlgReport::ReadSettings() {
  LogoPath.clear();
  ReportIntervals.fill(0.0);
  const int32_t printLogo = RegReadDword("PrintLogo");
  // A negative value leaves the box as BuildForm ticked it; 0 unticks it and a positive value
  // ticks it.
  if (printLogo >= 0) CBLogo->setChecked(printLogo != 0);
  CBLogoClick();
  LogoPath = GetPathSetting("ReportLogo");
  // The default logo where an earlier version kept it (beside the program,
  // before the data moved to its own folder) is the default logo.
  const QFileInfo stored(Q(LogoPath));
  const bool formerDefault =
      stored.fileName() == QFileInfo(QString::fromLatin1(kDefaultLogo)).fileName() && !stored.isReadable();
  // A stored path of fewer than four characters, the empty one included, gives way to the default
  // logo. So does an unreadable path that ends in the default logo's file name, while an
  // unreadable logo of another name is kept.
  if (LogoPath.size() < 4 || formerDefault) LogoPath = DataPath(kDefaultLogo);
  EditPathLogo->setText(Q(LogoPath));
}

// Runs as soon as OK is pressed, so the logo choice is remembered even if the report is then
// cancelled or fails.
void TDlgReport::WriteSettings() {
  SetPathSetting("ReportLogo", EditPathLogo->text().trimmed().toStdString());
  RegWriteDword("PrintLogo", CBLogo->isChecked() ? 1 : 0);
}

// Ties the tick to the enabled state: what the view does not offer is unticked and greyed out, and
// ReportChoice, which reads the ticks, does not ask for it.
void TDlgReport::SetBox(QCheckBox* box, bool on) {
  box->setChecked(on);
  box->setEnabled(on);
}

// The form is filled before the base class handles the event, and again at each later show, so a
// reused dialog takes up the view that is current then.
void TDlgReport::showEvent(QShowEvent* e) {
  FormShow();
  QDialog::showEvent(e);
}

// Brings the form in line with the view that viewSource_ returns now. The order matters: the boxes
// come first, because the interval and harmonics lists follow their ticks, and the days come
// before the final hours, which are worked out from the selected dates.
void TDlgReport::FormShow() {
  LogoPrinted = false;
  // The status of a print before belongs to that print, not to this view.
  ShowStatus("");
  ReportView* view = viewSource_ ? viewSource_() : nullptr;
  const ReportViewFacts facts = view ? view->ReportFacts() : ReportViewFacts{};
  const SectionBoxes b = SectionBoxesOf(facts);
  SetBox(CBVoltsAmps, b.voltsAmps);
  SetBox(CBStatistics, b.statistics);
  SetBox(CBHarmonics, b.harmonics);
  SetBox(CBFreqUnb, b.freqUnb);
  SetBox(CBFlicker, b.flicker);
  SetBox(CBPower, b.power);
  SetBox(CBEnergy, b.energy);
  SetBox(CBEnergyLosses, b.energyLosses);
  SetBox(CBMains, b.mains);
  SetBox(CBUnbalance, b.unbalance);
  SetBox(CBPowerHarm, b.powerHarm);
  SetBox(CBMotorAnalyzer, b.motor);
  SetBox(CBDipsSwells, b.dipsSwells);
  SetBox(CBInrushCurrent, b.inrush);
  SetBox(CBWaveforms, b.waveforms);
  SetBox(CBEventProf, b.eventProfiles);
  SetBox(CBWEvents, b.waveEvents);
  SetBox(CBRmsEvents, b.rmsEvents);
  SetBox(CBEventList, b.eventList);
  ComboVA->setEnabled(CBVoltsAmps->isChecked());
  CBForceLimit->setEnabled(CBVoltsAmps->isChecked());
  // A disabled list keeps its old entries. An enabled one is rebuilt: with time set and phase not,
  // it offers the histogram and the time evolution; with phase alone, just the phase angle. The
  // first entry is then selected.
  const auto fillHarm = [](QComboBox* list, bool enabled, bool time, bool phase) {
    list->setEnabled(enabled);
    if (!enabled) return;
    list->clear();
    if (time) {
      list->addItem(Q(texts::Tx(texts::Label::CadenaHistogram)));
      list->addItem(Q(texts::Tx(texts::Label::CadenaTimeEvolution)));
    }
    if (phase) list->addItem(Q(texts::Tx(texts::Label::CadenaPhaseAngle)));
    list->setCurrentIndex(0);
  };
  fillHarm(ComboHarm, CBHarmonics->isChecked(), b.harmTime, b.harmPhase);
  fillHarm(ComboPowerHarm, CBPowerHarm->isChecked(), b.powerHarmTime, b.powerHarmPhase);
  // The qualified name is the function; inside the class the plain name means the member that
  // takes its result.
  ReportIntervals = reports::ReportIntervals();
  for (QComboBox* list : {CBInitialDate, CBInitialTime, CBFinalDate, CBFinalTime}) list->clear();
  // While firstLast_ is empty the two date handlers return at once, so no hours are worked out
  // from the times of an earlier measurement.
  firstLast_.reset();
  if (!view) {
    // No view in front: everything stays cleared and nothing can be reported.
    BotonOK->setEnabled(false);
    ReportTabs->setTabVisible(1, false);
    return;
  }
  const Measurement& m = view->ReportMeasurement();
  ComboVA->setCurrentIndex(InitialGroupInterval(m.config.recordingInterval));
  if (m.records.IsEmpty()) return;
  firstLast_ = FindFirstLast(m.records);
  if (firstLast_) {
    const DateLists lists = BuildDateLists(firstLast_->firstTime, firstLast_->lastTime);
    for (double day : lists.days) {
      const QString text = Q(charts::FormatDateTimePicture("ddddd", day));
      // The text is for the user; the number stored with the item is what DateOf reads back and
      // the printed range is built from.
      CBInitialDate->addItem(text, day);
      CBFinalDate->addItem(text, day);
    }
    FillHours(CBInitialTime, lists.initialHours, false);
    FillHours(CBFinalTime, lists.initialHours, true);
    CBInitialDate->setCurrentIndex(0);
    CBFinalDate->setCurrentIndex(CBFinalDate->count() - 1);
    // Replaces the final hours filled above, now that both dates are selected and FinalHours can
    // take them into account.
    CBFinalDateChange();
  }
  ReportTabs->setTabVisible(1, OffersStandardsReports(m));
  ReportTabs->setCurrentIndex(0);
  BotonOK->setEnabled(true);
}

// Stores the hour as a number beside its text, since PrintReport reads the number. With no hours,
// count() - 1 is -1, which Qt takes as no selection.
void TDlgReport::FillHours(QComboBox* list, const std::vector<int>& hours, bool selectLast) {
  list->clear();
  for (int h : hours) list->addItem(Q(HourText(h)), h);
  list->setCurrentIndex(selectLast ? list->count() - 1 : 0);
}

// The whole part of the number is the day and the fraction the time, so 45000.75 means 18:00 on
// day 45000. PrintReport cuts the fraction off. With nothing selected the result is 0.0.
double TDlgReport::DateOf(QComboBox* list) const {
  return list->currentIndex() < 0 ? 0.0 : list->currentData().toDouble();
}

// Rebuilds the hours for the new day and selects the first, so an hour picked before is not kept.
void TDlgReport::CBInitialDateChange() {
  if (!firstLast_) return;
  FillHours(CBInitialTime,
            InitialHours(DateOf(CBInitialDate), DateOf(CBFinalDate), firstLast_->firstTime, firstLast_->lastTime),
            false);
}

// Selects the last hour, so a newly chosen final day is covered as far as its list goes until the
// user picks an earlier hour.
void TDlgReport::CBFinalDateChange() {
  if (!firstLast_) return;
  FillHours(CBFinalTime, FinalHours(DateOf(CBInitialDate), DateOf(CBFinalDate), firstLast_->lastTime), true);
}

void TDlgReport::CBLogoClick() {
  const bool on = CBLogo->isChecked();
  LabelFilename->setEnabled(on);
  EditPathLogo->setEnabled(on);
  BotonBrowse->setEnabled(on);
}

void TDlgReport::CBHarmonicsClick() { ComboHarm->setEnabled(CBHarmonics->isChecked()); }
void TDlgReport::CBPowerHarmClick() { ComboPowerHarm->setEnabled(CBPowerHarm->isChecked()); }

// Changes just the dialog; the path is stored by WriteSettings when OK is pressed. A cancelled
// file dialog returns an empty string and leaves the logo as it was.
void TDlgReport::BotonBrowseClick() {
  const QString filter =
      Tr("All types (*.bmp *.jpeg *.jpg *.gif *.BMP *.JPEG *.JPG *.GIF);;Bitmaps (*.bmp *.BMP);;"
         "JPEG Image File (*.jpeg *.jpg *.JPEG *.JPG);;GIF Image (*.gif *.GIF)");
  const QString chosen = QFileDialog::getOpenFileName(this, QString(), Q(LogoPath), filter);
  if (chosen.isEmpty()) return;
  LogoPath = chosen.toStdString();
  EditPathLogo->setText(chosen);
}

// The language goes into the choice of standard here, and a language_ that is set takes the place
// of the program's own.
void TDlgReport::RB_EN50160_OnClick() {
  if (!RB_EN50160->isChecked()) return;
  ReportStandard = ReportStandardFor(false, language_.empty() ? LanguageCode() : language_);
}

void TDlgReport::RB_Gost32145_OnClick() {
  if (RB_Gost32145->isChecked()) ReportStandard = ReportStandardFor(true, "");
}

void TDlgReport::BotonCancelClick() { close(); }

// An installed handler replaces the message box. Without one, the modal box runs an event loop of
// its own, so other events, queued calls among them, can be handled before this returns.
void TDlgReport::Message(const std::string& text) {
  if (messages_)
    messages_(text);
  else
    QMessageBox::warning(this, windowTitle(), Q(text));
}

// Gives the path to write, or nullopt when the user cancelled, in which case the remembered folder
// stays. A name from the file dialog without a suffix gets one: "week1" becomes "week1.rtf", while
// "week1.txt" is kept. A name from saveChooser_ is used as it comes.
std::optional<std::string> TDlgReport::ChooseReportFile(const std::string& folderName, const std::string& stem) {
  const std::string folder = GetFolderSetting(folderName);
  std::optional<std::string> chosen;
  if (saveChooser_) {
    chosen = saveChooser_(stem, folder);
  } else {
    const QString file =
        QFileDialog::getSaveFileName(this, QString(), Q(folder + "/" + stem + ".rtf"), Tr("Rich Text (*.rtf)"));
    if (!file.isEmpty())
      chosen = QFileInfo(file).suffix().isEmpty() ? (file + ".rtf").toStdString() : file.toStdString();
  }
  // The folder is remembered for the next report of this standard.
  if (chosen) SetFolderSetting(folderName, QFileInfo(Q(*chosen)).absolutePath().toStdString());
  return chosen;
}

// Can run after the dialog has closed, because a watched opener may report its failure later; the
// caller checks that the object still exists. The offer to save matters because the report lies in
// a temporary folder.
void TDlgReport::ReportNotOpened(const std::string& path) {
  const std::string text = texts::Tx(texts::Label::CadenaCantOpenFile) + ": " + path + "\n" +
                           HiddenText("T_ReportNotShown") + "\n" + HiddenText("T_SaveReportQuestion");
  const bool save = question_ ? question_(text)
                              : QMessageBox::question(this, windowTitle(), Q(text),
                                                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  if (!save) return;
  const std::string folderName = ReportFolderName(ReportStandard);
  const std::optional<std::string> chosen = ChooseReportFile(folderName, ProposedReportName(ReportStandard));
  if (!chosen) return;
  // The chosen file is replaced whole, or left as it was.
  const QString target = Q(*chosen);
  // The copy goes to a neighbour first: "report.rtf" is built as "report.rtf.part". QFile::copy
  // and QFile::rename refuse an existing destination, so a leftover part is removed beforehand,
  // and the old target is removed only after the copy has succeeded.
  const QString part = target + ".part";
  QFile::remove(part);
  const bool copied =
      QFile::copy(Q(path), part) && (!QFile::exists(target) || QFile::remove(target)) && QFile::rename(part, target);
  if (!copied) {
    QFile::remove(part);
    Message(HiddenText("T_ReportSaveFailed") + " " + *chosen);
  }
}

// Asks for the view again, since it may have changed or gone since the dialog was shown, and goes
// by the tab in front. The print branch closes the dialog when printReport_ returns; the standards
// branch returns with its job under way, and the job's completion does the closing.
void TDlgReport::BotonOKClick() {
  WriteSettings();
  ReportView* view = viewSource_ ? viewSource_() : nullptr;
  if (!view || view->ReportMeasurement().records.IsEmpty()) {
    close();
    return;
  }
  if (ReportTabs->currentWidget() == TabSheet1) {
    // Set before the call because PrintReport clears it when the logo check fails, which keeps the
    // dialog open for another logo.
    closeAfterPrint_ = true;
    if (printReport_) printReport_(*this, *view);
    if (closeAfterPrint_) close();
    return;
  }
  StartStandardsReport(*view);
}

// Does all that needs the widgets or the view before the job starts: the file choice, the hold and
// the snapshot. What follows is split in two, body for the worker and done for the GUI thread.
void TDlgReport::StartStandardsReport(ReportView& view) {
  StandardsJobSpec spec;
  spec.standard = ReportStandard;
  spec.openMode = RBOpenReport->isChecked();
  spec.workFolder = workFolder_.empty() ? WorkFolder() : workFolder_;
  const std::string folderName = ReportFolderName(ReportStandard);
  if (!spec.openMode) {
    const std::optional<std::string> chosen = ChooseReportFile(folderName, ProposedReportName(ReportStandard));
    if (!chosen) return;  // nothing changes: no job, OK stays enabled
    spec.savePath = *chosen;
  }
  // The snapshot is taken here, on the GUI thread; the job only reads it and
  // the records through the container's own locked copies, and the view's
  // close waits for the hold the job keeps.
  std::shared_ptr<void> hold = view.HoldForJob();
  QPointer<TDlgReport> self(this);
  // The job calls this on its worker thread, so it only queues the opening. It captures copies and
  // a QPointer, not this, because the dialog may be destroyed before the queued call runs.
  auto opener = [self, custom = opener_, watched = watchedOpener_](const std::string& path) {
    // The report opens on the GUI thread; a report no viewer takes is said so.
    QMetaObject::invokeMethod(
        qApp,
        [self, custom, watched, path] {
          auto failed = [self, path] {
            if (self) self->ReportNotOpened(path);
          };
          // A custom opener comes first, and no failure is looked for. A watched one can fail at
          // once by returning false, or later by calling the callback it is given. With neither,
          // the desktop is asked to open the file.
          if (custom) {
            custom(path);
          } else if (watched) {
            if (!watched(path, failed)) failed();
          } else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(Q(path)))) {
            failed();
          }
        },
        Qt::QueuedConnection);
  };
  // Owned jointly by the dialog, the worker and the completion, because FormCloseQuery may drop
  // job_ while Run() is still writing.
  auto job = std::make_shared<StandardsReportJob>(spec, view.ReportInputsSnapshot(),
                                                  writer_ ? writer_ : StandardsReportJob::DefaultWriter(), opener);
  job_ = job;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  BotonOK->setEnabled(false);
  // The hold goes when the job ends, on the worker thread, whenever its
  // thread object is freed.
  auto holdBox = std::make_shared<std::shared_ptr<void>>(std::move(hold));
  const auto body = [job, holdBox]() {
    const int32_t result = job->Run();
    // Goes through the shared box because a directly captured hold would be const in this lambda,
    // and each copy of body would keep one of its own.
    holdBox->reset();
    return result;
  };
  const auto done = [self, job](int32_t result) {
    // The override cursor belongs to the whole application and was set once for this job, so it is
    // restored before the checks, even if the dialog is gone or the job was cancelled.
    QApplication::restoreOverrideCursor();
    if (!self) return;
    if (self->job_ != job) return;  // cancelled: the dialog has closed already
    // Cleared before close(), whose FormCloseQuery would otherwise cancel a job that has already
    // ended.
    self->job_.reset();
    if (result != 0) self->Message(job->reason());
    self->close();
  };
  // A starter takes the place of the thread and gets both parts, body to run and done to receive
  // the result. The thread below sends done through the application's event queue, because done
  // touches widgets and must not run on the worker.
  if (starter_) {
    starter_(body, done);
  } else {
    QThread* thread = QThread::create([body, done, self]() mutable {
      const int32_t result = body();
      QMetaObject::invokeMethod(
          qApp, [done, result] { done(result); }, Qt::QueuedConnection);
    });
    // The thread has no parent and deletes itself after it finishes, so closing the dialog neither
    // waits for it nor destroys it while it runs.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
  }
}

// Cancel() sets a flag and returns without waiting; the worker notices it later and Run() cleans
// up. A second call, such as the destructor's after closeEvent, finds job_ empty and does nothing.
bool TDlgReport::FormCloseQuery() {
  if (job_) {
    job_->Cancel();
    job_.reset();
  }
  return true;
}

void TDlgReport::closeEvent(QCloseEvent* e) {
  FormCloseQuery();
  QDialog::closeEvent(e);
}

// The Escape key calls reject() without going through close(), so the job has to be cancelled here
// as well.
void TDlgReport::reject() {
  FormCloseQuery();
  QDialog::reject();
}

// Reads the logo settings from the widgets, not from the stored settings, so the logo check and
// the real print go by what the dialog shows. The message callback holds a QPointer and stays
// silent once the dialog is gone.
PageFrame TDlgReport::MakeFrame(PrintJob& job, LogoLoader* loader) {
  FrameSettings settings = FrameSettings::FromTextTable();
  settings.printLogo = CBLogo->isChecked();
  settings.logoPath = EditPathLogo->text().toStdString();
  settings.fileNameLabel = CadenaNombreFichero->text().toStdString();
  QPointer<TDlgReport> self(this);
  PageFrame frame(job, settings, loader, [self](const std::string& m) {
    if (self) self->Message(m);
  });
  return frame;
}

// The reports:: prefix is needed, since the plain name would find this method. LogoPrinted gathers
// the result over the parts printed and is reset at the next FormShow.
void TDlgReport::PrintSummaryPage(PageFrame& frame, ReportView& view) {
  reports::PrintSummaryPage(frame, view.ReportSummary());
  LogoPrinted = LogoPrinted || frame.logoPrinted();
}

void TDlgReport::PrintEventListPage(PageFrame& frame, ReportView& view) {
  const QStringList lines = MemoMonitorStrings->toPlainText().split('\n');
  // Index 7 needs at least eight lines; with fewer, the English word stands in.
  const std::string level = lines.size() > 7 ? lines[7].toStdString() : std::string("Level");
  const Measurement& m = view.ReportMeasurement();
  reports::PrintEventListPage(frame, m.records, m.config.NomFa, view.ReportSummary().measurementPath,
                              EventListTexts::FromTextTable(level), m.report50160->Events);
  LogoPrinted = LogoPrinted || frame.logoPrinted();
}

// repaint() draws the label at once. Printing keeps the GUI thread busy, so an ordinary update
// would wait for the event loop and appear after the work it announces.
void TDlgReport::ShowStatus(const std::string& text) {
  lblStatus->setText(Q(text));
  lblStatus->repaint();
}

SectionChoice TDlgReport::ReportChoice() const {
  SectionChoice c;
  c.voltsAmps = CBVoltsAmps->isChecked();
  c.harmonics = CBHarmonics->isChecked();
  c.freqUnb = CBFreqUnb->isChecked();
  c.unbalance = CBUnbalance->isChecked();
  c.flicker = CBFlicker->isChecked();
  c.power = CBPower->isChecked();
  c.energy = CBEnergy->isChecked();
  c.motorAnalyzer = CBMotorAnalyzer->isChecked();
  c.energyLosses = CBEnergyLosses->isChecked();
  c.mains = CBMains->isChecked();
  c.powerHarm = CBPowerHarm->isChecked();
  c.waveforms = CBWaveforms->isChecked();
  c.dipsSwells = CBDipsSwells->isChecked();
  c.statistics = CBStatistics->isChecked();
  // Passed beside the tick because an unticked box can mean two things: the user does not want
  // statistics, or the view offers none.
  c.statisticsEnabled = CBStatistics->isEnabled();
  c.eventProfiles = CBEventProf->isChecked();
  c.inrush = CBInrushCurrent->isChecked();
  c.waveEvents = CBWEvents->isChecked();
  c.rmsEvents = CBRmsEvents->isChecked();
  // The selected texts are compared with the captions below, so both have to come from the same
  // labels; FormShow fills the enabled lists from them.
  c.harmMode = ComboHarm->currentText().toStdString();
  c.powerHarmMode = ComboPowerHarm->currentText().toStdString();
  c.histogram = texts::Tx(texts::Label::CadenaHistogram);
  c.timeEvolution = texts::Tx(texts::Label::CadenaTimeEvolution);
  c.phaseAngle = texts::Tx(texts::Label::CadenaPhaseAngle);
  c.unbalanceCaption = texts::Tx(texts::Label::CadenaUnbalance);
  // Captures this, so the choice must not be used after the dialog is gone. The name is copied
  // into a std::string because HiddenText needs a terminated one; the temporary lives until the
  // call returns.
  c.text = [this](std::string_view name) { return HiddenText(std::string(name).c_str()); };
  return c;
}

// Prints the whole report before it returns: logo check, choice of printer, summary, event list,
// then the planned sections. A failure while printing is kept in error and shown at the very end.
void TDlgReport::PrintReport(ReportView& view, PrintedReportHost& host, PrintTarget& target) {
  QtLogoLoader logo;
  if (CBLogo->isChecked()) {
    // The check draws nothing: a page of its own that is never printed.
    RecordingCanvas probe(1000, 1000);
    PrintJob probeJob(probe);
    PageFrame check = MakeFrame(probeJob, &logo);
    // A result of 0 ends the report before a printer is asked for, and the cleared flag makes
    // BotonOKClick leave the dialog open.
    if (check.DrawReportLogo(0, 0, 0, 0, 0, true) == 0) {
      closeAfterPrint_ = false;
      return;
    }
  }
  ShowStatus("");
  QPrinter* printer = target.ChoosePrinter();
  if (!printer) return;  // cancelled or busy: the dialog closes, nothing prints

  // No return may come between here and the lines at the end that restore the cursor and the
  // button; that is why failures below set error instead of leaving the method.
  BotonOK->setEnabled(false);
  ShowStatus(Tr("Printing started...").toStdString());
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::string error;
  {
    // The canvas lives in this inner block, so it is gone before the closing status and any error
    // message.
    QtPrintCanvas canvas(*printer);
    if (!canvas.active()) {
      error = "Can not write file.";
    } else {
      PrintJob job(canvas);
      job.Begin();
      PageFrame frame = MakeFrame(job, &logo);
      try {
        const Measurement& m = view.ReportMeasurement();
        const std::vector<PlanRecord> records = PlanRecordsOf(m.records);
        // An empty list has no data to convert, so ok stays false and the hour falls back to 1.
        const auto hourOf = [](const QComboBox* list) {
          bool ok = false;
          const int h = list->currentData().toInt(&ok);
          return ok ? h : 1;
        };
        // The date lists' items carry a time of their day (the first one the
        // first record's): the range counts from the day's midnight.
        const ReportSpan span =
            ReportRange(std::trunc(DateOf(CBInitialDate)), hourOf(CBInitialTime), std::trunc(DateOf(CBFinalDate)),
                        hourOf(CBFinalTime), records.empty() ? 0.0 : records.front().time,
                        records.empty() ? 0.0 : records.back().time);
        PlanRequest request;
        request.start = span.start;
        request.end = span.end;
        // With nothing selected the index is -1; the clamp makes it 0, the "1 week" entry, which
        // also sets request.week below.
        const int interval = std::clamp(ComboVA->currentIndex(), 0, kGroupIntervalCount - 1);
        request.interval = ReportIntervals[static_cast<size_t>(interval)];
        request.forceLimit = CBForceLimit->isChecked();
        request.week = interval == 0;
        const std::vector<PlanStretch> plan = PlanReport(records, request);

        if (CBSummary->isChecked()) {
          ShowStatus(HiddenText("T_PrintingSummary"));
          PrintSummaryPage(frame, view);
          // The summary leaves its last page open, so the next part needs a new page started here.
          job.NewPage();
        }
        if (CBEventList->isChecked()) {
          PrintEventListPage(frame, view);
          job.NewPage();
        }
        ReportRun run(job, frame, host, {view.ReportSummary().measurementPath});
        // The power-wave chart names the window printed last, or the report's
        // stretches when no window was printed.
        const auto lastRange = [&run, &host, &plan] {
          // Evaluated when it is called, not here, so run, host and plan have to outlive the
          // sections that hold it. If no window was printed and the plan holds stretches A, B and
          // C, the range goes from A's start to C's end.
          if (!run.lastRange().empty() || plan.empty()) return run.lastRange();
          return host.RangeText(plan.front().start, plan.back().end);
        };
        const ReportSections sections = BuildReportSections(host, ReportChoice(), lastRange);
        run.Run(plan, sections.windowed, sections.whole);
      } catch (const std::exception& e) {
        error = e.what();
      } catch (...) {
        error = "Printing failed.";
      }
      // The run ends its job even after a failure; one that failed before
      // the run (in the opening pages) ends here.
      if (job.printing()) job.End();
      canvas.End();
    }
  }
  ShowStatus(HiddenText("T_PrintFinished"));
  QApplication::restoreOverrideCursor();
  BotonOK->setEnabled(true);
  // Comes last because the message box blocks: by now the wait cursor is gone and OK is enabled
  // again.
  if (!error.empty()) Message(error);
}

}  // namespace ks::reports
