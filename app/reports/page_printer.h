// The printer of one page of a view, as the main window's "Print current page"
// calls it: the orientation the page wants, then its pages on the running job
// (the job is begun, its canvas font chosen; the last page is left open).
#pragma once

#include "app/reports/dialog/page_frame.h"

namespace ks::reports {

class PagePrinter {
 public:
  virtual ~PagePrinter() = default;
  virtual bool Landscape() const = 0;
  virtual void PrintPage(PageFrame& frame) = 0;
};

}  // namespace ks::reports
