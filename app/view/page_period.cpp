/*
 * Finds the time span a page stands for by looking up the record the view has selected for that
 * page. Each lookup checks the index range and the record's type before casting, and any failure
 * falls through to the caller's time window. Times are in days, so durations are turned into days
 * before they are added to a time stamp.
 */
#include "app/view/page_period.h"

#include <algorithm>

#include "app/charts/inrush_page.h"
#include "app/model/event_records.h"
#include "app/model/util_time.h"

namespace ks::view {

using namespace charts;  // page numbers

namespace {

// Returns null for a negative or too large index, an empty slot or a record of another type. The
// type check is what makes the callers' static casts valid.
const Base* ItemOfType(const ViewState& view, int item, uint8_t type) {
  const ks::vector& store = view.measurement().records;
  if (item < 0 || item >= store.ItemCount()) return nullptr;
  const Base* r = store.ItemAt(item);
  return r && r->type == type ? r : nullptr;
}

// CurrentWaveEvent indexes the view's event list, whose entry is in turn an index into the store,
// so both steps are range checked.
const EventoVessor* EventOf(const ViewState& view) {
  const int entry = view.CurrentWaveEvent;
  if (entry < 0 || static_cast<size_t>(entry) >= view.EventoVessorList.size()) return nullptr;
  return static_cast<const EventoVessor*>(
      ItemOfType(view, view.EventoVessorList[static_cast<size_t>(entry)], code::EventoVessor));
}

// The first and the last of n times; the record's own time without any.
template <typename Times>
PagePeriod Span(const Times& times, uint32_t n, DateTime own) {
  // The stored count may exceed the times held; the smaller of the two keeps the last index inside
  // the array.
  n = std::min<uint32_t>(n, times.size());
  if (n == 0) return {own, own};
  return {times[0], times[n - 1]};
}

}  // namespace

PagePeriod PeriodOfPage(const ViewState& view, int page, PagePeriod window) {
  switch (page) {
    case kPageRMSEvent:
      if (const EventoVessor* e = EventOf(view)) return Span(e->halfCycleTimes, e->halfCycleCount, e->timeStamp);
      break;
    case kPageWaveEvent:
      if (const EventoVessor* e = EventOf(view)) return Span(e->sampleTimes, e->sampleCount, e->timeStamp);
      break;
    case kPageEventProfiles: {
      const int entry = view.CurrentProfile;
      if (entry < 0 || static_cast<size_t>(entry) >= view.ProfileList.size()) break;
      const auto* p = static_cast<const PerfilRMS*>(
          ItemOfType(view, view.ProfileList[static_cast<size_t>(entry)], code::PerfilRMS));
      if (!p) break;
      size_t points = 0;
      for (int c = 0; c < 8; ++c)
        for (const std::vector<float>* v : {&p->maxProfile[c], &p->avgProfile[c], &p->minProfile[c]})
          points = std::max(points, v->size());
      // The first point lies at the time stamp, so 5 points span 4 intervals; with no points the
      // period is a single instant.
      return {p->timeStamp, p->timeStamp + (points > 0 ? static_cast<double>(points - 1) * p->interval : 0.0)};
    }
    case kPageTransients:
      // A negative duration counts as zero, so the end never comes before the start.
      if (const auto* t = static_cast<const Transitorio*>(ItemOfType(view, view.CurrentTransient, code::Transitorio)))
        return {t->timeStamp, t->timeStamp + std::max(0.0, t->duration)};
      break;
    case kPageInrush:
      if (const auto* r =
              static_cast<const InrushCurrent*>(ItemOfType(view, view.CurrentInrush, code::InrushCurrent))) {
        InrushTimeBaseRow row;
        const uint32_t n = std::max(r->maxCurve.size(), r->minCurve.size());
        // The test for n > 0 keeps the unsigned n - 1 from wrapping round. With 101 points and a
        // period of 0.01 the curve lasts 1 second, which the next line turns into a fraction of a
        // day.
        const double seconds = InrushTimeBase(r->timeBase, row) && n > 0 ? (n - 1) * row.period : 0.0;
        return {r->timeStamp, r->timeStamp + seconds * 1000.0 / static_cast<double>(kMsPerDay)};
      }
      break;
    default: break;
  }
  return window;
}

}  // namespace ks::view
