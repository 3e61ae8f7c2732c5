/*
 * Holds the helpers that the event page fillers share: event times as text, channel names for axis
 * titles, the event selector, the cursor tool, the axis frame and new line series. They keep no
 * state of their own and work on the host, configuration or chart passed in. Callbacks the host
 * leaves unset are skipped or replaced by a default.
 */
#include "app/charts/event_pages_host.h"

#include <cmath>

#include "app/charts/kit/label_format.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/util_time.h"

namespace ks::charts {

TColor HostColour(const EventPageHost& host, const std::string& name) {
  return host.traceColor ? host.traceColor(name) : clBlack;
}

int MillisecondPart(double dateTime) {
  const double day = std::floor(dateTime);
  // Rounds to whole milliseconds of the day before taking the remainder, so a fraction just below
  // a full second gives 0 and not 1000: 1999.9996 ms rounds to 2000, and 2000 % 1000 is 0.
  const auto ms = static_cast<int64_t>(std::llround((dateTime - day) * static_cast<double>(kMsPerDay)));
  return static_cast<int>(ms % 1000);
}

std::string TimeWithMilliseconds(double dateTime) {
  return FormatDateTimePicture(" c ", dateTime) + std::to_string(MillisecondPart(dateTime));
}

std::string PhaseAxisName(const Configuration& config, int channel) {
  using texts::Memo;
  const bool eu = config.NomFa == 'E';
  const bool delta = (config.Topol == 1 || config.Topol == 4 || config.Topol == 6) && channel < 4;
  const Memo memo = delta ? (eu ? Memo::FasesEU_Delta : Memo::FasesUS_Delta) : (eu ? Memo::FasesEU : Memo::FasesUS);
  // The double modulo keeps the line in 0..3 for negative channels too: 6 gives 2, and -1 gives 3.
  return texts::TxLine(memo, static_cast<size_t>(((channel % 4) + 4) % 4));
}

std::string CurrentAxisName(const Configuration& config, int channel) {
  using texts::Memo;
  return texts::TxLine(config.NomFa == 'E' ? Memo::CorrientesEU : Memo::CorrientesUS,
                       static_cast<size_t>(((channel % 4) + 4) % 4));
}

void SelectEventNumber(const EventPageHost& host, int index) {
  if (!host.selectNumber) return;
  if (host.selectNumber(index) == -1) host.selectNumber(0);
}

void ActivateCursorTool(const EventPageHost& host, TChart& chart) {
  if (host.cursorsMenu && chart.ToolCount() > 0) chart.Tool(0)->Active = true;
}

void SetUpEventAxes(TChart& chart) {
  TChartAxis& left = chart.LeftAxis();
  left.Visible = true;
  left.Grid.Visible = true;
  left.Automatic = false;
  left.Labels = true;
  left.LabelStyle = talValue;
  TChartAxis& right = chart.RightAxis();
  right.Visible = true;
  right.Grid.Visible = false;
  right.Title.Caption = " ";
  right.Labels = false;
}

TFastLineSeries* AddLine(TChart& chart, const std::string& title, TColor colour, bool stairs) {
  auto* s = chart.AddNew<TFastLineSeries>();
  s->Title = title;
  s->SeriesColor = colour;
  s->Stairs = stairs;
  // Both flags follow `stairs`, so a caller gets either inverted stairs or a plain line.
  s->InvertedStairs = stairs;
  return s;
}

}  // namespace ks::charts
