/*
 * Helpers for trend pages: they set a page box without its click handling, choose phase titles and
 * unit exponents, and lay event marks over a chart. The mark functions merge two record kinds from
 * the view's current cache, select by phase and hand the result to the series operations. Without
 * a cache they add nothing.
 */
#include "app/charts/trend_page_host.h"

#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"

namespace ks::charts {
namespace {

constexpr TColor kDipGreen = 0x008000;
constexpr TColor kSwellRed = 0x0000FF;

// Topologies 5 and 8 count as line-to-line only under the wide rule, so callers with different
// rules can get different titles for one configuration.
bool LineToLine(int32_t topology, DeltaRule rule) {
  switch (topology) {
    case 1:
    case 4:
    case 6: return true;
    case 5:
    case 8: return rule == DeltaRule::Wide;
    default: return false;
  }
}

}  // namespace

void TickQuietly(FillerView& view, const TrendPageHost& host, std::string_view box, bool on) {
  if (host.setClicksEnabled) host.setClicksEnabled(false);
  // The change falls between the two switches so that it does not act as a user's click. Clicks
  // end up enabled, whatever their state was before.
  view.SetPageBoxChecked(box, on);
  if (host.setClicksEnabled) host.setClicksEnabled(true);
}

std::string PhaseTitle(const Configuration& config, int channel, DeltaRule rule, bool totalForChannel3) {
  using texts::Memo;
  if (totalForChannel3 && channel == 3) return texts::TxLine(Memo::FasesEU_Delta, 4);
  const bool eu = config.NomFa == 'E';
  // Brings any channel into 0..3: 6 gives 2, and -1 gives 3, because % keeps the sign and 4 is
  // added before the second %. Channels from 4 on share these lines but skip the delta titles
  // below.
  const auto line = static_cast<size_t>(((channel % 4) + 4) % 4);
  if (channel < 4 && LineToLine(config.Topol, rule))
    return texts::TxLine(eu ? Memo::FasesEU_Delta : Memo::FasesUS_Delta, line);
  return texts::TxLine(eu ? Memo::FasesEU : Memo::FasesUS, line);
}

ExponentRow PanelExponents(const GraficosPanel* panel, int row) {
  ExponentRow out{};
  if (!panel) return out;
  for (size_t k = 0; k < out.size(); ++k) out[k] = panel->unitExponent[row][k];
  return out;
}

void AddPhaseZeroDipSwellMarks(FillerView& view, const TrendPageHost& host, TChart& chart,
                               const ExponentRow& exponents) {
  CacheManager* cache = view.CurrentCache();
  if (!cache) return;
  std::vector<Dip*> dips = cache->GetDip(code::Dip);
  for (Dip* d : cache->GetDip(code::Swell)) dips.push_back(d);
  std::vector<Owned<Dip>> phase0 = SelectDipByPhase(std::move(dips), 0, exponents);
  if (phase0.empty()) return;
  // Plain pointers into phase0, which owns the selected records and so must outlive the call that
  // draws them.
  std::vector<Dip*> marks;
  marks.reserve(phase0.size());
  for (const Owned<Dip>& d : phase0) marks.push_back(d.get());
  const TColor pair[2] = {kDipGreen, kSwellRed};
  AddDipSwellMarks(host.series, chart, pair, marks, false);
}

void AddChannelInterruptionMarks(FillerView& view, const TrendPageHost& host, TChart& chart, int channel,
                                 int axisMode) {
  CacheManager* cache = view.CurrentCache();
  // A negative axis mode means no marks at all.
  if (!cache || axisMode < 0) return;
  std::vector<Interrupcion*> all = cache->GetInterrupcion(code::Interrupcion);
  for (Interrupcion* r : cache->GetInterrupcion(code::SinMedidas)) all.push_back(r);
  AddInterruptionMarks(host.series, chart, SelectInterrupcionByPhase(std::move(all), static_cast<uint8_t>(channel)),
                       axisMode);
}

}  // namespace ks::charts
