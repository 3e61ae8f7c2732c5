// A tab sheet (page) of a window that charts are placed on, as the kit's
// hosts and the chart panel see it.
#pragma once

#include "app/charts/kit/chart.h"

namespace ks::charts {

class TTabSheet {
 public:
  virtual ~TTabSheet() = default;
  // The sheet becomes the chart's parent on screen (it shows and sizes it).
  virtual void AttachChart(TChart& chart) = 0;
};

}  // namespace ks::charts
