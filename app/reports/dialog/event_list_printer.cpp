#include "app/reports/dialog/event_list_printer.h"

#include <algorithm>

#include "app/charts/kit/label_format.h"
#include "app/model/event_list.h"
#include "app/model/event_records.h"
#include "app/model/event_texts.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/model/texts/translated_text_table.h"
#include "app/platform/shown_text.h"
#include "app/reports/standards/rtf_report.h"

namespace ks::reports {

namespace {

int Trunc(double v) { return static_cast<int>(v); }

// A channel number from the file; labels exist for 0..7 only.
std::string ChannelLabel(char naming, int channel) {
  if (channel < 0) return {};
  if (channel > 7) return "?";
  return GetChannelLabels(naming)[static_cast<size_t>(channel)];
}

std::string LevelText(float value) { return charts::FormatFloatPicture("0.###", value); }

// A dip's or swell's level in the reports' form of its channel's quantity,
// with the channel's unit after a blank ("207.25 V").
std::string ChannelLevelText(float value, const std::string& unit) {
  const Quantity q = unit == "A" ? Quantity::Amps : Quantity::Volts;
  return QuantityText(q, static_cast<double>(value), shown::CurrentLocale()) + " " + unit;
}

}  // namespace

std::string FormatEventDuration(double duration) { return shown::FormatDurationText(duration, shown::CurrentLocale()); }

std::string FormatEventStart(double dateTime) {
  const shown::Locale& locale = shown::CurrentLocale();
  return shown::FormatDateTimePicture("ddddd", dateTime, locale) + " " +
         shown::FormatTimeWithMilliseconds(dateTime, locale);
}

EventListTexts EventListTexts::FromTextTable(const std::string& levelHeading) {
  using texts::Label;
  using texts::Tx;
  EventListTexts t;
  t.title = Tx(Label::CadenaEventList);
  t.date = Tx(Label::CadenaDate);
  t.duration = texts::TxLine(texts::Memo::CabecerasRejilla, 2);
  t.type = Tx(Label::CadenaType);
  t.level = levelHeading;
  t.channel = Tx(Label::CadenaChannel);
  t.dip = Tx(Label::CadenaDip);
  t.interruption = Tx(Label::CadenaInterruption);
  t.swell = Tx(Label::CadenaSwell);
  t.rvc = Tx(Label::CadenaRapidVoltageChange);
  t.transient = Tx(Label::CadenaTransient);
  for (Label l :
       {Label::EventTypeRms, Label::EventTypeHx, Label::EventTypeThd, Label::EventTypePlt, Label::EventTypeDip,
        Label::EventTypeInt, Label::EventTypeSwl, Label::EventTypeChg, Label::EventTypeHz, Label::EventTypeUnb,
        Label::EventTypeSig1, Label::EventTypeSig2, Label::EventTypeFull, Label::EventTypeTransient,
        Label::EventTypeISwl, Label::EventTypePst, Label::EventTypeUnbVz, Label::EventTypeMax})
    t.monitorTypes.push_back(Tx(l));
  return t;
}

EventLine ListedEventLineOf(const ListedEvent& event, char naming, const EventListTexts& texts) {
  EventLine line;
  line.date = FormatEventStart(event.start);
  if (event.duration) line.duration = FormatEventDuration(*event.duration);
  const shown::Locale& locale = shown::CurrentLocale();
  switch (event.record) {
    case ExportEventLine::Dip:
    case ExportEventLine::Swell:
      line.type = (event.record == ExportEventLine::Dip ? texts.dip : texts.swell) + EventFlagText(event.eventWord);
      if (event.level)
        line.level = event.channel >= 0 && event.channel <= 7 ? ChannelLevelText(*event.level, std::string(event.unit))
                                                              : LevelText(*event.level);
      line.channel = ChannelLabel(naming, event.channel);
      return line;
    case ExportEventLine::Interruption:
    case ExportEventLine::NoMeasurements:
      line.type = texts.interruption + EventFlagText(event.eventWord);
      // The residual level the instrument's event list gives it.
      if (event.level) line.level = EventLevelText(MET_INT, *event.level, locale);
      line.channel = ChannelLabel(naming, event.channel);
      return line;
    case ExportEventLine::Rvc:
      line.type = texts.rvc;
      if (event.level) line.level = LevelText(*event.level);
      line.channel = ChannelLabel(naming, event.channel);
      return line;
    case ExportEventLine::Transient:
      line.type = texts.transient;
      // The level the instrument's event list gives it.
      if (event.level) line.level = EventLevelText(MET_TRA, *event.level, locale);
      return line;
    case ExportEventLine::None: break;
  }
  const uint32_t type = event.monitorType;
  line.type = type < texts.monitorTypes.size() ? texts.monitorTypes[type] : std::string(MonitorEventTypeName(type));
  if (event.level) line.level = EventLevelText(type, *event.level, locale);
  line.channel = ChannelLabel(naming, event.channel);
  return line;
}

EventLine MonitorEventLineOf(const MONITOR_EVENT& event, char naming, const EventListTexts& texts) {
  ks::vector none;
  const std::vector<ListedEvent> listed = MeasurementEventList(none, std::vector<MONITOR_EVENT>{event});
  return ListedEventLineOf(listed.front(), naming, texts);
}

bool EventLineOf(const Base& record, char naming, const EventListTexts& texts, EventLine& line) {
  const std::optional<ListedEvent> event = ListedEventOf(record);
  if (!event || event->record == ExportEventLine::NoMeasurements) return false;
  line = ListedEventLineOf(*event, naming, texts);
  return true;
}

void PrintEventListPage(PageFrame& frame, const ks::vector& records, char naming, const std::string& measurementPath,
                        const EventListTexts& texts, const MonitorEventList& monitorEvents) {
  PrintCanvas& c = frame.job().canvas();
  const int w = c.PageWidth();
  const int h = c.PageHeight();
  int y = frame.DrawFittedPageHeader(w, h, "", measurementPath);
  c.SetFontSize(11);
  const int lh = Trunc(0.95 * c.TextHeight("ABJLpqlf"));
  c.SetBold(true);
  c.TextOut(Trunc(0.04 * w), y, texts.title);
  c.SetFontSize(9);
  y += 2 * lh;
  const int xs[5] = {Trunc(0.07 * w), Trunc(0.30 * w), Trunc(0.47 * w), Trunc(0.72 * w), Trunc(0.87 * w)};
  c.TextOut(xs[0], y, texts.date);
  c.TextOut(xs[1], y, texts.duration);
  c.TextOut(xs[2], y, texts.type);
  c.TextOut(xs[3], y, texts.level);
  c.TextOut(xs[4], y, texts.channel);
  c.SetBold(false);
  y += lh;
  c.SetPenWidth(3);
  c.Line(Trunc(0.06 * w), y, Trunc(0.94 * w), y);
  auto pageRoom = [&] {
    if (y < 0.94 * h) return;
    frame.job().NewPage();
    y = frame.DrawFittedPageHeader(w, h, "", measurementPath);
    c.SetFontSize(9);
    c.SetBold(false);
  };
  auto print = [&](const EventLine& line) {
    y += lh;
    c.TextOut(xs[0], y, line.date);
    c.TextOut(xs[1], y, line.duration);
    c.TextOut(xs[2], y, line.type);
    c.TextOut(xs[3], y, line.level);
    c.TextOut(xs[4], y, line.channel);
  };
  for (const ListedEvent& event : MeasurementEventList(records, monitorEvents)) {
    if (event.record == ExportEventLine::NoMeasurements) continue;
    pageRoom();
    print(ListedEventLineOf(event, naming, texts));
  }
}

}  // namespace ks::reports
