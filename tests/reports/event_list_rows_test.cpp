// The view's event list rows: the picture each event leads to, the order by
// a column's value and the filters by kind and channel. Qt-free.
#include "app/reports/dialog/event_list_rows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/charts/kit/label_format.h"
#include "app/model/event_records.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/records.h"

namespace ks::reports {
namespace {

// The container binds the database library even in memory mode.
struct RowsDbLibrary : ::testing::Environment {
  void SetUp() override {
    if (const char* bin = std::getenv("KESTRUM_BIN_DIR"))
      SetKestrumDbLibraryPath(std::string(bin) + "/libs/libKestrumDB.so");
  }
};
const auto* const kRowsDbLibrary = ::testing::AddGlobalTestEnvironment(new RowsDbLibrary);

class EventListRows : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = charts::CurrentLabelLocale();
    charts::InstallLabelLocale(charts::LabelLocale{});
    records_.SetOwnerDeviceType('X');
  }
  void TearDown() override { charts::InstallLabelLocale(saved_); }

  static double At(int seconds) { return charts::EncodeDateTime(2026, 3, 4, 10, 0, 0) + seconds / 86400.0; }

  void Add(Base* r) { records_.Append(OwnedRecord(r)); }
  void AddDip(int seconds, uint8_t type, float level, uint8_t phase, double durationSeconds) {
    auto* d = type == code::Swell ? new Swell() : new Dip();
    d->timeStamp = At(seconds);
    d->level = level;
    d->phase = phase;
    d->duration = durationSeconds / 86400.0;
    Add(d);
  }
  void AddInterruption(int seconds, uint8_t phase = 0) {
    auto* i = new Interrupcion();
    i->timeStamp = At(seconds);
    i->phase = phase;
    i->duration = 3.0 / 86400.0;
    Add(i);
  }
  void AddWave(double seconds, bool halfCycles) {
    auto* e = new EventoVessor();
    e->timeStamp = At(0) + seconds / 86400.0;
    e->eventWord = halfCycles ? (1u << 18) : 0u;
    Add(e);
  }
  void AddTransient(int seconds) {
    auto* t = new Transitorio();
    t->timeStamp = At(seconds);
    t->duration = 0.001 / 86400.0;
    Add(t);
  }
  // A profile of half-cycle values from a time on.
  void AddProfile(int seconds, int halfCycles) {
    auto* p = new PerfilRMS();
    p->timeStamp = At(seconds);
    p->interval = 0.01 / 86400.0;
    p->profileMask = 0x01;
    p->avgProfile[0].assign(static_cast<size_t>(halfCycles), 230.0f);
    Add(p);
  }
  void AddInrush(int seconds) {
    auto* r = new InrushCurrent();
    r->timeStamp = At(seconds);
    Add(r);
  }

  std::vector<EventRow> Rows(const MonitorEventList& monitor = {}) {
    return BuildEventRows(records_, monitor, 'E', EventListTexts{});
  }

  ks::vector records_;
  charts::LabelLocale saved_;
};

// Each event leads to the page of the picture the instrument kept of it,
// found by its start, and to the entry those pages count it by.
TEST_F(EventListRows, EachEventLeadsToThePictureKeptOfIt) {
  // A dip on three phases with one wave event of half-cycle values.
  AddWave(10.2, true);
  AddDip(10, code::Dip, 180.0f, 0, 0.1);
  AddDip(10, code::Dip, 182.0f, 1, 0.1);
  AddDip(10, code::Dip, 185.0f, 2, 0.1);
  // A swell whose wave event has no half-cycle values (neither wave page
  // opens it), inside an RMS profile of 30 s that starts 8 s before it.
  AddWave(20, false);
  AddProfile(12, 3000);
  AddDip(20, code::Swell, 260.0f, 0, 0.2);
  // Two transients, the second with a wave event at its time too.
  AddTransient(30);
  AddTransient(40);
  AddWave(40, true);
  // An interruption with nothing kept, and one a second past a wave event.
  AddInterruption(50);
  AddWave(59, true);
  AddInterruption(60);
  // A current event at an inrush record.
  AddInrush(70);
  MONITOR_EVENT current;
  current.Start = At(70);
  current.Duration = 1.0 / 86400.0;
  current.SubType = MET_I_SWL;
  current.Level = 40.0f;
  current.Phase = 4;
  MonitorEventList monitor = {std::make_shared<MONITOR_EVENT>(current)};

  struct Expected {
    std::string type, channel;
    EventPicture picture;
    int entry;
    std::string text;
  };
  const std::vector<Expected> expected = {
      {"Dip", "L1(V)", EventPicture::RmsEvent, 0, "Waveform, RMS profile"},
      {"Dip", "L2(V)", EventPicture::RmsEvent, 0, "Waveform, RMS profile"},
      {"Dip", "L3(V)", EventPicture::RmsEvent, 0, "Waveform, RMS profile"},
      {"Swell", "L1(V)", EventPicture::Profile, 0, "RMS profile"},
      {"Transient", "", EventPicture::Transient, 1, "Waveform"},
      {"Transient", "", EventPicture::Transient, 2, "Waveform"},
      {"Interruption", "L1(V)", EventPicture::None, -1, ""},
      {"Interruption", "L1(V)", EventPicture::None, -1, ""},
      {"I_SWL", "L1(A)", EventPicture::Inrush, 1, "RMS profile"},
  };
  EventListTexts texts;
  for (uint32_t t = 0; t <= MET_MAX; ++t) texts.monitorTypes.push_back(MonitorEventTypeName(t));
  const std::vector<EventRow> rows = BuildEventRows(records_, monitor, 'E', texts);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i) + " " + rows[i].line.date);
    EXPECT_EQ(rows[i].line.type, expected[i].type);
    EXPECT_EQ(rows[i].line.channel, expected[i].channel);
    EXPECT_EQ(rows[i].picture, expected[i].picture);
    EXPECT_EQ(rows[i].pictureEntry, expected[i].entry);
    EXPECT_EQ(rows[i].pictureText, expected[i].text);
  }
}

// A heading orders by the value, not by its text: "9.00 V" after "10.00 V"
// by text, and an event without a level or a duration first.
TEST_F(EventListRows, SortsByTheValueAndKeepsTimeOrderAmongEquals) {
  AddDip(1, code::Dip, 95.0f, 0, 12.0);
  AddDip(2, code::Dip, 9.0f, 1, 2.0);
  auto* rvc = new VRT();
  rvc->timeStamp = At(3);
  rvc->level = 3.0f;
  rvc->phase = 2;
  Add(rvc);
  AddDip(4, code::Dip, 95.0f, 2, 0.5);
  std::vector<EventRow> rows = Rows();
  auto starts = [&] {
    std::vector<std::string> out;
    for (const EventRow& r : rows) out.push_back(r.line.date.substr(17, 2));
    return out;
  };
  struct Case {
    EventColumn column;
    bool ascending;
    std::vector<std::string> order;  // the rows' seconds
  };
  const Case cases[] = {
      {EventColumn::Level, true, {"03", "02", "01", "04"}},    {EventColumn::Level, false, {"01", "04", "02", "03"}},
      {EventColumn::Duration, true, {"03", "04", "02", "01"}}, {EventColumn::Start, false, {"04", "03", "02", "01"}},
      {EventColumn::Type, true, {"01", "02", "04", "03"}},     {EventColumn::Channel, false, {"03", "04", "02", "01"}},
  };
  for (const Case& c : cases) {
    SortEventRows(rows, c.column, c.ascending);
    EXPECT_EQ(starts(), c.order) << "column " << static_cast<int>(c.column) << (c.ascending ? " up" : " down");
  }
}

// The kind filter names a kind without a detail event's flag text, so every
// dip passes "Dip"; the filters combine.
TEST_F(EventListRows, FiltersByKindAndChannel) {
  AddDip(1, code::Dip, 180.0f, 0, 1.0);
  auto* detail = new Dip();
  detail->timeStamp = At(2);
  detail->level = 170.0f;
  detail->phase = 1;
  detail->eventWord = 1u;
  Add(detail);
  AddDip(3, code::Swell, 260.0f, 1, 1.0);
  AddInterruption(4);
  const std::vector<EventRow> rows = Rows();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_NE(rows[1].line.type, "Dip");  // it carries the flag text
  EXPECT_EQ(EventRowKinds(rows), (std::vector<std::string>{"Dip", "Swell", "Interruption"}));
  EXPECT_EQ(EventRowChannels(rows), (std::vector<std::string>{"L1(V)", "L2(V)"}));
  struct Case {
    EventRowFilter filter;
    size_t passing;
  };
  const Case cases[] = {
      {{"", ""}, 4}, {{"Dip", ""}, 2}, {{"", "L2(V)"}, 2}, {{"Dip", "L2(V)"}, 1}, {{"Swell", "L1(V)"}, 0}};
  for (const Case& c : cases) {
    size_t passing = 0;
    for (const EventRow& r : rows) passing += c.filter.Passes(r) ? 1 : 0;
    EXPECT_EQ(passing, c.passing) << "'" << c.filter.kind << "' '" << c.filter.channel << "'";
  }
}

}  // namespace
}  // namespace ks::reports
