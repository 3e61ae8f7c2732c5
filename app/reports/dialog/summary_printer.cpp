#include "app/reports/dialog/summary_printer.h"

#include <utility>

namespace ks::reports {

namespace {

int Trunc(double v) { return static_cast<int>(v); }

// The rows printed of each grid: its first rows, whatever else the grid holds
// (the view's grids keep spare lines below the ones it fills).
constexpr size_t kInstrumentRows = 3;
constexpr size_t kSoftwareRows = 4;
constexpr size_t kMeasurementRows = 22;
constexpr size_t kScalingRows = 14;
constexpr size_t kRecordingRows = 12;
constexpr size_t kEventsRows = 12;
constexpr size_t kTarifRows = 12;
constexpr size_t kMotorRows = 9;

// The pages break only where Run() starts them: a section never moves to a
// page of its own because the one before it was long (long notes or grids may
// run past the bottom of their page).
class SummaryWriter {
 public:
  SummaryWriter(PageFrame& frame, const SummaryPageSource& source)
      : frame_(frame), source_(source), c_(frame.job().canvas()) {}

  void Run() {
    Header();
    c_.SetFontSize(11);
    lh_ = Trunc(0.95 * c_.TextHeight("ABJLpqlf"));
    const int left = Trunc(0.31 * w_);
    const int right = Trunc(0.48 * w_);
    y_ += lh_;
    Section(source_.instrument, kInstrumentRows, left, 3);
    y_ += 2 * lh_;
    Section(source_.software, kSoftwareRows, left, 3);
    y_ += lh_;
    y_ += 2 * lh_;
    General(left);
    // The summaries always begin on page 2; its first rule one line above the caption.
    NewPage();
    Rule(2);
    y_ += lh_;
    Caption(source_.measurement.caption);
    Rows(source_.measurement, kMeasurementRows, right);
    y_ += lh_;
    const bool s = source_.scaling.shown;
    if (s) {
      y_ += 2 * lh_;
      Section(source_.scaling, kScalingRows, right, 3);
    }
    const bool landscape = w_ > h_;
    if (s && landscape) NewPage();
    y_ += 2 * lh_;
    Section(source_.recording, kRecordingRows, right, 3);
    y_ += lh_;
    if (s != landscape) NewPage();
    y_ += 2 * lh_;
    Section(source_.events, kEventsRows, right, 3);
    const std::pair<const SummarySection*, size_t> gated[] = {{&source_.tarif, kTarifRows},
                                                              {&source_.motor, kMotorRows}};
    for (const auto& [section, rows] : gated) {
      if (!section->shown) continue;
      if (s == landscape) NewPage();
      y_ += 2 * lh_;
      Section(*section, rows, right, 3);
    }
  }

 private:
  void Header() {
    w_ = c_.PageWidth();
    h_ = c_.PageHeight();
    y_ = frame_.DrawFittedPageHeader(w_, h_, "", source_.measurementPath);
  }
  void NewPage() {
    frame_.job().NewPage();
    Header();
  }
  void Rule(int pen) {
    c_.SetPenWidth(pen);
    c_.Line(Trunc(0.04 * w_), y_, Trunc(0.96 * w_), y_);
  }
  void Caption(const std::string& caption) {
    c_.SetFontSize(11);
    c_.SetBold(true);
    c_.TextOut(Trunc(0.04 * w_), y_, caption);
    y_ += 2 * lh_;
    c_.SetFontSize(9);
  }
  void Row(const std::string& label, const std::string& value, int valueX) {
    c_.SetFontSize(9);
    if (!label.empty()) {
      c_.SetBold(true);
      c_.TextOut(Trunc(0.07 * w_), y_, label);
    }
    c_.SetBold(false);
    if (!value.empty()) c_.TextOut(valueX, y_, value);
  }
  // Rows 0 .. count - 1; a row the grid does not hold prints nothing.
  void Rows(const SummarySection& section, size_t count, int valueX) {
    static const std::array<std::string, 2> kEmpty;
    for (size_t r = 0; r < count; ++r) {
      if (r > 0) y_ += lh_;
      const auto& row = r < section.rows.size() ? section.rows[r] : kEmpty;
      Row(row[0], row[1], valueX);
    }
  }
  void Section(const SummarySection& section, size_t count, int valueX, int pen) {
    Rule(pen);
    Caption(section.caption);
    Rows(section, count, valueX);
  }
  void General(int valueX) {
    Rule(3);
    Caption(source_.generalCaption);
    Row(source_.locationLabel, source_.location, valueX);
    y_ += lh_;
    Row(source_.clientLabel, source_.client, valueX);
    y_ += lh_;
    Row(source_.notesLabel, source_.notes.empty() ? std::string() : source_.notes.front(), valueX);
    for (size_t i = 1; i < source_.notes.size(); ++i) {
      y_ += lh_;
      Row("", source_.notes[i], valueX);
    }
    y_ += lh_;
  }

  PageFrame& frame_;
  const SummaryPageSource& source_;
  PrintCanvas& c_;
  int w_ = 0, h_ = 0, y_ = 0, lh_ = 0;
};

}  // namespace

void PrintSummaryPage(PageFrame& frame, const SummaryPageSource& source) { SummaryWriter(frame, source).Run(); }

}  // namespace ks::reports
