// What the chart fillers read and set of a measurement view window, as one
// narrow interface: the view (`TVen`) implements it and hands itself to a
// filler; tests hand a fake.
#pragma once

#include <string_view>

#include "app/charts/cache_manager.h"
#include "app/charts/graficos_panel.h"
#include "app/charts/record_counts.h"
#include "app/model/configuration.h"
#include "app/model/container.h"

namespace ks::charts {

class FillerView {
 public:
  virtual ~FillerView() = default;

  // The record counters of the view and the inrush count kept apart.
  virtual const RecordCountTable& Counters() const = 0;
  virtual int32_t InrushCount() const = 0;
  // The measurement's configuration and record store.
  virtual const Configuration& MeasurementConfig() const = 0;
  virtual const ks::vector& Store() const = 0;
  // The visible time window.
  virtual double ViewWindowStart() const = 0;
  virtual double ViewWindowEnd() const = 0;
  // The cache the fillers read now (`TVen::CurrentCache`); nullptr for a view
  // whose store is empty.
  virtual CacheManager* CurrentCache() = 0;
  // The panel of a page, nullptr for a page without one.
  virtual GraficosPanel* PanelOfPage(int page) = 0;
  // A check box or radio button of a page toolbar, by its form name: whether
  // it is ticked and enabled; setting a tick runs no handler. Unknown names
  // read false and set nothing.
  virtual bool PageBoxChecked(std::string_view name) const = 0;
  virtual bool PageBoxEnabled(std::string_view name) const = 0;
  virtual void SetPageBoxChecked(std::string_view name, bool on) = 0;
  // The channel mask of the first item of a type code, 0 when the store has
  // none. The view answers from the table its load fills; this default scans
  // the store's index.
  virtual uint8_t ChannelMaskOfType(uint8_t code) const {
    const ks::vector& store = Store();
    for (int32_t i = 0; i < store.ItemCount(); ++i)
      if (store.InfoAt(i).typeCode == code) return store.InfoAt(i).channelMask;
    return 0;
  }
};

}  // namespace ks::charts
