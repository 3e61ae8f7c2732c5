// What the report dialog reads of a view: the facts its section boxes follow,
// the Summary tab's texts, the snapshot of the standards report, and the
// holds of running jobs that the view's close waits for.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <condition_variable>
#include <mutex>

#include "app/charts/panel_tables.h"
#include "app/model/util_program.h"
#include "app/platform/cp1252.h"
#include "app/view/tven.h"

namespace ks::view {

// Shared by the view and the deleters that HoldForJob hands out, through shared_ptr copies, so the
// mutex and the condition variable live until the last hold is gone. `count` is read and changed
// under `lock`.
struct TVen::JobHolds {
  std::mutex lock;
  std::condition_variable released;
  int count = 0;
};

namespace {

// qobject_cast gives null for a null widget, so a control that was not found yields an empty text,
// as does a widget of another kind.
std::string Text(const QWidget* w) {
  if (const auto* g = qobject_cast<const QGroupBox*>(w)) return g->title().toStdString();
  if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text().toStdString();
  if (const auto* e = qobject_cast<const QLineEdit*>(w)) return e->text().toStdString();
  return {};
}

// The length is q.size(), which counts UTF-16 units: a character outside the basic plane takes
// two. Passing it keeps the text from being cut at an embedded null.
std::u16string U16(const std::string& utf8) {
  const QString q = QString::fromStdString(utf8);
  return std::u16string(reinterpret_cast<const char16_t*>(q.utf16()), static_cast<size_t>(q.size()));
}

}  // namespace

// `counts` points into the view, so the facts must not be used after the view is gone.
reports::ReportViewFacts TVen::ReportFacts() const {
  reports::ReportViewFacts f;
  f.counts = &Counts;
  f.waveformRecords = measurement().records.CountOfType(code::Waveform);
  f.profiles = static_cast<int32_t>(ProfileList.size());
  f.waveEvents = static_cast<int32_t>(EventoVessorList.size());
  f.eventsDownloaded = measurement().config.eventsDownloaded != 0;
  f.inrushRecords = CountInrushCurrent;
  return f;
}

// Reads the texts from the page's widgets, not from the configuration, so edits still sitting in a
// field are included and FillSummary must have filled the grids before.
reports::SummaryPageSource TVen::ReportSummary() const {
  reports::SummaryPageSource s;
  s.measurementPath = windowTitle().toStdString();
  const auto section = [this](const char* box, const char* grid) {
    reports::SummarySection out;
    const QWidget* group = Control(box);
    out.caption = Text(group);
    // isHidden() tells whether the box itself was hidden, as FillSummary does with the tariff box.
    // isVisible() would also be false while another tab is in front.
    out.shown = group && !group->isHidden();
    if (const auto* g = ControlAs<QTableWidget>(grid))
      for (int r = 0; r < g->rowCount(); ++r) {
        std::array<std::string, 2> row;
        // A cell without an item leaves its text empty, and the row is still added, so row numbers
        // here match those of the grid.
        for (int c = 0; c < 2 && c < g->columnCount(); ++c)
          if (const QTableWidgetItem* item = g->item(r, c)) row[static_cast<size_t>(c)] = item->text().toStdString();
        out.rows.push_back(row);
      }
    return out;
  };
  s.instrument = section("GBInstInfo", "RejillaInstInfo");
  s.software = section("GBSoftwareInfo", "RejillaSoftwareInfo");
  s.measurement = section("GBMeasSummary", "RejillaMeasSummary");
  s.scaling = section("GBScaling", "RejillaScaling");
  s.recording = section("GBRecSummary", "RejillaRecSummary");
  s.events = section("GBEventsSummary", "RejillaEventsSummary");
  s.tarif = section("GBTarif", "RejillaTarif");
  s.motor = section("GBMotorInfo", "RejillaMotorInfo");
  s.generalCaption = Text(Control("GBGeneral"));
  s.locationLabel = Text(Control("LabelRecLoc"));
  s.location = Text(Control("EditRecLoc"));
  s.clientLabel = Text(Control("LabelClient"));
  s.client = Text(Control("EditClient"));
  s.notesLabel = Text(Control("LabelNotes"));
  if (const auto* memo = ControlAs<QPlainTextEdit>("MemoNotes")) {
    const QString all = memo->toPlainText();
    // Splitting an empty text would give one empty line, so an empty memo must be caught first to
    // yield no notes. Blank lines between others are kept.
    if (!all.isEmpty())
      for (const QString& line : all.split('\n')) s.notes.push_back(line.toStdString());
  }
  return s;
}

// Texts and numbers are copied, but the report blocks, the limits and the record reader are plain
// pointers to objects held by the measurement and the view. Both must outlive the use of the
// inputs.
reports::ReportInputs TVen::ReportInputsSnapshot() const {
  const Measurement& m = measurement();
  const reports::SummaryPageSource summary = ReportSummary();
  reports::ReportInputs in;
  in.location = U16(summary.location);
  in.client = U16(summary.client);
  std::string notes;
  // The separator goes before each line but the first: "a" and "b" become "a\r\nb", with no line
  // break at the end.
  for (size_t i = 0; i < summary.notes.size(); ++i) notes += (i ? "\r\n" : "") + summary.notes[i];
  in.notes = U16(notes);
  if (!summary.measurement.rows.empty()) in.wiring = U16(summary.measurement.rows[0][1]);
  in.nomFa = m.config.NomFa;
  in.vNom = m.config.VNom;
  in.fNom = m.config.FNom;
  in.harmonicScale = m.config.Armon;
  in.appMode = m.config.appMode;
  in.topology = m.config.Topol;
  // The Summary's THD setting ("THD 40", "THD 50"), of a measurement that has one.
  if (m.config.fileStartTime != 0.0 && (m.config.mt == 0 || m.config.mt == 1))
    in.thdHarmonics = m.config.mt == 1 ? 50u : 40u;
  in.language = LanguageCode();
  in.templateFolder = DataPath("templates/");
  in.captions = reports::ReportCaptions::FromTextTable();
  if (const auto fl = reports::FindFirstLast(m.records)) {
    in.firstTime = fl->firstTime;
    in.lastTime = fl->lastTime;
  }
  in.today = reports::LocalNowDateTime();
  in.block50160 = m.report50160.get();
  in.block32145 = m.report32145.get();
  in.limits = m.monitorLimits.get();
  const charts::GraficosPanel* va = Panel(charts::kPageVoltsAmps);
  const charts::GraficosPanel* harm = Panel(charts::kPageHarmonics);
  for (size_t p = 0; p < 3; ++p) {
    in.voltageExists[p] = va && va->exists[p];
    in.harmonicsExists[p] = harm && harm->exists[p];
  }
  // Built on the first request and reused by later snapshots. The view keeps it, and the inputs
  // borrow it.
  if (!reportRecords_) reportRecords_ = std::make_unique<reports::ContainerRecordReader>(m.records);
  in.records = reportRecords_.get();
  return in;
}

std::shared_ptr<void> TVen::HoldForJob() {
  if (!jobHolds_) jobHolds_ = std::make_shared<JobHolds>();
  std::shared_ptr<JobHolds> holds = jobHolds_;
  {
    std::lock_guard<std::mutex> guard(holds->lock);
    ++holds->count;
  }
  // The pointer holds null and exists for its deleter, which shared_ptr runs even for null when
  // the last copy goes. Test the result for null and it looks empty although the hold is active.
  return std::shared_ptr<void>(nullptr, [holds](void*) {
    std::lock_guard<std::mutex> guard(holds->lock);
    --holds->count;
    holds->released.notify_all();
  });
}

// Blocks the calling thread until the count is back to 0. With no hold ever taken there is nothing
// to wait for.
void TVen::WaitForJobs() {
  if (!jobHolds_) return;
  std::unique_lock<std::mutex> guard(jobHolds_->lock);
  // The predicate is tested before sleeping and after each wake-up, so a hold released earlier is
  // not missed and a spurious wake-up does no harm.
  jobHolds_->released.wait(guard, [this] { return jobHolds_->count == 0; });
}

}  // namespace ks::view
