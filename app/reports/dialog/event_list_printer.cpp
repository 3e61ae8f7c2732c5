#include "app/reports/dialog/event_list_printer.h"

#include <algorithm>

#include "app/charts/kit/label_format.h"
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
  if (channel < 0 || channel > 7) return "?";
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

EventLine MonitorEventLineOf(const MONITOR_EVENT& event, char naming, const EventListTexts& texts) {
  EventLine line;
  line.date = FormatEventStart(event.Start);
  line.duration = FormatEventDuration(event.Duration);
  line.type = event.SubType < texts.monitorTypes.size() ? texts.monitorTypes[event.SubType]
                                                        : std::string(MonitorEventTypeName(event.SubType));
  line.level = EventLevelText(event.SubType, event.Level, shown::CurrentLocale());
  line.channel = ChannelLabel(naming, static_cast<int>(event.Phase));
  return line;
}

bool EventLineOf(const Base& record, char naming, const EventListTexts& texts, EventLine& line) {
  const ExportEventLine kind = KindOf(record.type).exportEventLine;
  if (kind == ExportEventLine::None || kind == ExportEventLine::NoMeasurements) return false;
  line = EventLine{};
  line.date = FormatEventStart(record.timeStamp);
  switch (kind) {
    case ExportEventLine::Dip:
    case ExportEventLine::Swell: {
      const auto& d = static_cast<const Dip&>(record);
      line.duration = FormatEventDuration(d.duration);
      line.type = (kind == ExportEventLine::Dip ? texts.dip : texts.swell) + EventFlagText(d.eventWord);
      line.level = d.phase <= 7 ? ChannelLevelText(d.level, d.GetUnitForChannel(d.phase, '5')) : LevelText(d.level);
      line.channel = ChannelLabel(naming, d.phase);
      break;
    }
    case ExportEventLine::Interruption: {
      const auto& i = static_cast<const Interrupcion&>(record);
      line.duration = FormatEventDuration(i.duration);
      line.type = texts.interruption + EventFlagText(i.eventWord);
      line.channel = ChannelLabel(naming, i.phase);
      break;
    }
    case ExportEventLine::Rvc: {
      const auto& v = static_cast<const VRT&>(record);
      line.type = texts.rvc;
      line.level = LevelText(v.level);
      line.channel = ChannelLabel(naming, v.phase);
      break;
    }
    case ExportEventLine::Transient: {
      const auto& t = static_cast<const Transitorio&>(record);
      line.duration = FormatEventDuration(t.duration);
      line.type = texts.transient;
      break;
    }
    default: return false;
  }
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
  bool printed = false;
  const int count = records.ItemCount();
  for (int i = 0; i < count; ++i) {
    pageRoom();
    const ExportEventLine kind = KindOf(records.InfoAt(i).typeCode).exportEventLine;
    if (kind == ExportEventLine::None || kind == ExportEventLine::NoMeasurements) continue;
    const OwnedRecord record = records.CopyItemAt(i);
    EventLine line;
    if (!record || !EventLineOf(*record, naming, texts, line)) continue;
    print(line);
    printed = true;
  }
  if (printed) return;
  std::vector<const MONITOR_EVENT*> events;
  for (const auto& e : monitorEvents)
    if (e) events.push_back(e.get());
  std::stable_sort(events.begin(), events.end(),
                   [](const MONITOR_EVENT* a, const MONITOR_EVENT* b) { return a->Start < b->Start; });
  for (const MONITOR_EVENT* e : events) {
    pageRoom();
    print(MonitorEventLineOf(*e, naming, texts));
  }
}

}  // namespace ks::reports
