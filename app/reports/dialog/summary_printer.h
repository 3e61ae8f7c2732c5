// The printed Summary page: the view's Summary grids and group captions, cell
// by cell, on two or more pages.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "app/reports/dialog/page_frame.h"
#include "app/reports/page_printer.h"

namespace ks::reports {

struct SummarySection {
  std::string caption;
  std::vector<std::array<std::string, 2>> rows;  // label, value
  bool shown = true;
};

// What the Summary tab shows, as texts.
struct SummaryPageSource {
  std::string measurementPath;  // the view's caption
  SummarySection instrument, software;
  std::string generalCaption = "General Information";
  std::string locationLabel, location, clientLabel, client, notesLabel;
  std::vector<std::string> notes;
  SummarySection measurement, scaling, recording, events, tarif, motor;
};

// Prints the Summary page on the running job (portrait or landscape, as the
// canvas is): the first rows of each grid (instrument 3, software 4,
// measurement 22, scaling 14, recording, events and tarif 12, motor 9) at
// the page's fixed breaks and only there (long notes run past the bottom of
// page 1 rather than push the summaries off their pages); the last page is
// left open.
void PrintSummaryPage(PageFrame& frame, const SummaryPageSource& source);

// The Summary page behind the main window's "Print current page": portrait.
class SummaryPagePrinter : public PagePrinter {
 public:
  explicit SummaryPagePrinter(SummaryPageSource source) : source_(std::move(source)) {}
  bool Landscape() const override { return false; }
  void PrintPage(PageFrame& frame) override { PrintSummaryPage(frame, source_); }

 private:
  SummaryPageSource source_;
};

}  // namespace ks::reports
