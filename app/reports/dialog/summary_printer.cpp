#include "app/reports/dialog/summary_printer.h"

namespace ks::reports {

namespace {

int Trunc(double v) { return static_cast<int>(v); }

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
    Section(source_.instrument, left, 3);
    y_ += 2 * lh_;
    Section(source_.software, left, 3);
    y_ += lh_;
    y_ += 2 * lh_;
    General(left);
    // The summaries always begin on page 2; its first rule one line above the caption.
    NewPage();
    Rule(2);
    y_ += lh_;
    Caption(source_.measurement.caption);
    Rows(source_.measurement, right);
    y_ += lh_;
    const bool s = source_.scaling.shown;
    if (s) {
      y_ += 2 * lh_;
      Section(source_.scaling, right, 3);
    }
    const bool landscape = w_ > h_;
    if (s && landscape) NewPage();
    y_ += 2 * lh_;
    Section(source_.recording, right, 3);
    y_ += lh_;
    if (s != landscape) NewPage();
    y_ += 2 * lh_;
    Section(source_.events, right, 3);
    for (const SummarySection* gated : {&source_.tarif, &source_.motor}) {
      if (!gated->shown) continue;
      if (s == landscape) NewPage();
      y_ += 2 * lh_;
      Section(*gated, right, 3);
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
  // A line that would start at or below 0.94 H goes to the top of a new page.
  void Fit() {
    if (y_ < 0.94 * h_) return;
    NewPage();
  }
  void Rule(int pen) {
    c_.SetPenWidth(pen);
    c_.Line(Trunc(0.04 * w_), y_, Trunc(0.96 * w_), y_);
  }
  void Caption(const std::string& caption) {
    Fit();
    c_.SetFontSize(11);
    c_.SetBold(true);
    c_.TextOut(Trunc(0.04 * w_), y_, caption);
    y_ += 2 * lh_;
    c_.SetFontSize(9);
  }
  void Row(const std::string& label, const std::string& value, int valueX) {
    Fit();
    c_.SetFontSize(9);
    if (!label.empty()) {
      c_.SetBold(true);
      c_.TextOut(Trunc(0.07 * w_), y_, label);
    }
    c_.SetBold(false);
    if (!value.empty()) c_.TextOut(valueX, y_, value);
  }
  void Rows(const SummarySection& section, int valueX) {
    for (size_t r = 0; r < section.rows.size(); ++r) {
      if (r > 0) y_ += lh_;
      Row(section.rows[r][0], section.rows[r][1], valueX);
    }
  }
  void Section(const SummarySection& section, int valueX, int pen) {
    Fit();
    Rule(pen);
    Caption(section.caption);
    Rows(section, valueX);
  }
  void General(int valueX) {
    Fit();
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
