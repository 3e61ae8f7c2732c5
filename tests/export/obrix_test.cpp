// The Obrix trend export: its number, time and duration texts, the file
// names, the two header lines of each wiring against the peer's column lists,
// the rows (intervals, the overshoot rule, the record-to-column map at the
// header's width, the status flags), and the job's files: UTF-16LE, written
// through temporary files, refused without a start time, kept on cancel.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "app/export/event_log.h"
#include "app/export/obrix_export.h"
#include "app/export/obrix_format.h"
#include "app/model/medida_classes.h"
#include "tests/export/export_fixture.h"

namespace ks::exporting {
namespace {

using namespace obrix;
using test::At;

// The peer's column names, in order.
constexpr const char* kWyeNames =
    "TIME, UNSTABLE, FLAGGED, V RMS L1/A, V RMS L2/B, V RMS L3/C, V RMS N, A RMS L1/A, A RMS L2/B"
    ", A RMS L3/C, A RMS N, THD FUND V L1/A, THD FUND V L2/B, THD FUND V L3/C, V HARM REL FUND2 L1/A"
    ", V HARM REL FUND2 L2/B, V HARM REL FUND2 L3/C, V HARM REL FUND3 L1/A, V HARM REL FUND3 L2/B"
    ", V HARM REL FUND3 L3/C, V HARM REL FUND4 L1/A, V HARM REL FUND4 L2/B, V HARM REL FUND4 L3/C"
    ", V HARM REL FUND5 L1/A, V HARM REL FUND5 L2/B, V HARM REL FUND5 L3/C, V HARM REL FUND6 L1/A"
    ", V HARM REL FUND6 L2/B, V HARM REL FUND6 L3/C, V HARM REL FUND7 L1/A, V HARM REL FUND7 L2/B"
    ", V HARM REL FUND7 L3/C, V HARM REL FUND8 L1/A, V HARM REL FUND8 L2/B, V HARM REL FUND8 L3/C"
    ", V HARM REL FUND9 L1/A, V HARM REL FUND9 L2/B, V HARM REL FUND9 L3/C, V HARM REL FUND10 L1/A"
    ", V HARM REL FUND10 L2/B, V HARM REL FUND10 L3/C, V HARM REL FUND11 L1/A"
    ", V HARM REL FUND11 L2/B, V HARM REL FUND11 L3/C, V HARM REL FUND12 L1/A"
    ", V HARM REL FUND12 L2/B, V HARM REL FUND12 L3/C, V HARM REL FUND13 L1/A"
    ", V HARM REL FUND13 L2/B, V HARM REL FUND13 L3/C, V HARM REL FUND14 L1/A"
    ", V HARM REL FUND14 L2/B, V HARM REL FUND14 L3/C, V HARM REL FUND15 L1/A"
    ", V HARM REL FUND15 L2/B, V HARM REL FUND15 L3/C, V HARM REL FUND16 L1/A"
    ", V HARM REL FUND16 L2/B, V HARM REL FUND16 L3/C, V HARM REL FUND17 L1/A"
    ", V HARM REL FUND17 L2/B, V HARM REL FUND17 L3/C, V HARM REL FUND18 L1/A"
    ", V HARM REL FUND18 L2/B, V HARM REL FUND18 L3/C, V HARM REL FUND19 L1/A"
    ", V HARM REL FUND19 L2/B, V HARM REL FUND19 L3/C, V HARM REL FUND20 L1/A"
    ", V HARM REL FUND20 L2/B, V HARM REL FUND20 L3/C, V HARM REL FUND21 L1/A"
    ", V HARM REL FUND21 L2/B, V HARM REL FUND21 L3/C, V HARM REL FUND22 L1/A"
    ", V HARM REL FUND22 L2/B, V HARM REL FUND22 L3/C, V HARM REL FUND23 L1/A"
    ", V HARM REL FUND23 L2/B, V HARM REL FUND23 L3/C, V HARM REL FUND24 L1/A"
    ", V HARM REL FUND24 L2/B, V HARM REL FUND24 L3/C, V HARM REL FUND25 L1/A"
    ", V HARM REL FUND25 L2/B, V HARM REL FUND25 L3/C, V RMS HALF L1/A, V RMS HALF L1/A"
    ", V RMS HALF L1/A, V RMS HALF L2/B, V RMS HALF L2/B, V RMS HALF L2/B, V RMS HALF L3/C"
    ", V RMS HALF L3/C, V RMS HALF L3/C, V RMS HALF N, V RMS HALF N, V RMS HALF N, A RMS HALF L1/A"
    ", A RMS HALF L1/A, A RMS HALF L1/A, A RMS HALF L2/B, A RMS HALF L2/B, A RMS HALF L2/B"
    ", A RMS HALF L3/C, A RMS HALF L3/C, A RMS HALF L3/C, A RMS HALF N, A RMS HALF N, A RMS HALF N"
    ", FREQUENCY L1/A, FREQUENCY L1/A, FREQUENCY L1/A, UNBALANCE L1/A, PLT L1/A, PLT L2/B, PLT L3/C"
    ", V3s MAINS SIGNALING 1 L1/A, V3s MAINS SIGNALING 1 L2/B, V3s MAINS SIGNALING 1 L3/C"
    ", V3s MAINS SIGNALING 1 N, V3s MAINS SIGNALING 2 L1/A, V3s MAINS SIGNALING 2 L2/B"
    ", V3s MAINS SIGNALING 2 L3/C, V3s MAINS SIGNALING 2 N, UNBALANCE ZERO L1/A, PST L1/A, PST L2/B"
    ", PST L3/C";
constexpr const char* kDeltaNames =
    "TIME, UNSTABLE, FLAGGED, V RMS L12/AB, V RMS L23/BC, V RMS L31/CA, A RMS L1/A, A RMS L2/B"
    ", A RMS L3/C, THD FUND V L12/AB, THD FUND V L23/BC, THD FUND V L31/CA, V HARM REL FUND2 L12/AB"
    ", V HARM REL FUND2 L23/BC, V HARM REL FUND2 L31/CA, V HARM REL FUND3 L12/AB"
    ", V HARM REL FUND3 L23/BC, V HARM REL FUND3 L31/CA, V HARM REL FUND4 L12/AB"
    ", V HARM REL FUND4 L23/BC, V HARM REL FUND4 L31/CA, V HARM REL FUND5 L12/AB"
    ", V HARM REL FUND5 L23/BC, V HARM REL FUND5 L31/CA, V HARM REL FUND6 L12/AB"
    ", V HARM REL FUND6 L23/BC, V HARM REL FUND6 L31/CA, V HARM REL FUND7 L12/AB"
    ", V HARM REL FUND7 L23/BC, V HARM REL FUND7 L31/CA, V HARM REL FUND8 L12/AB"
    ", V HARM REL FUND8 L23/BC, V HARM REL FUND8 L31/CA, V HARM REL FUND9 L12/AB"
    ", V HARM REL FUND9 L23/BC, V HARM REL FUND9 L31/CA, V HARM REL FUND10 L12/AB"
    ", V HARM REL FUND10 L23/BC, V HARM REL FUND10 L31/CA, V HARM REL FUND11 L12/AB"
    ", V HARM REL FUND11 L23/BC, V HARM REL FUND11 L31/CA, V HARM REL FUND12 L12/AB"
    ", V HARM REL FUND12 L23/BC, V HARM REL FUND12 L31/CA, V HARM REL FUND13 L12/AB"
    ", V HARM REL FUND13 L23/BC, V HARM REL FUND13 L31/CA, V HARM REL FUND14 L12/AB"
    ", V HARM REL FUND14 L23/BC, V HARM REL FUND14 L31/CA, V HARM REL FUND15 L12/AB"
    ", V HARM REL FUND15 L23/BC, V HARM REL FUND15 L31/CA, V HARM REL FUND16 L12/AB"
    ", V HARM REL FUND16 L23/BC, V HARM REL FUND16 L31/CA, V HARM REL FUND17 L12/AB"
    ", V HARM REL FUND17 L23/BC, V HARM REL FUND17 L31/CA, V HARM REL FUND18 L12/AB"
    ", V HARM REL FUND18 L23/BC, V HARM REL FUND18 L31/CA, V HARM REL FUND19 L12/AB"
    ", V HARM REL FUND19 L23/BC, V HARM REL FUND19 L31/CA, V HARM REL FUND20 L12/AB"
    ", V HARM REL FUND20 L23/BC, V HARM REL FUND20 L31/CA, V HARM REL FUND21 L12/AB"
    ", V HARM REL FUND21 L23/BC, V HARM REL FUND21 L31/CA, V HARM REL FUND22 L12/AB"
    ", V HARM REL FUND22 L23/BC, V HARM REL FUND22 L31/CA, V HARM REL FUND23 L12/AB"
    ", V HARM REL FUND23 L23/BC, V HARM REL FUND23 L31/CA, V HARM REL FUND24 L12/AB"
    ", V HARM REL FUND24 L23/BC, V HARM REL FUND24 L31/CA, V HARM REL FUND25 L12/AB"
    ", V HARM REL FUND25 L23/BC, V HARM REL FUND25 L31/CA, V RMS HALF L12/AB, V RMS HALF L12/AB"
    ", V RMS HALF L12/AB, V RMS HALF L23/BC, V RMS HALF L23/BC, V RMS HALF L23/BC, V RMS HALF L31/CA"
    ", V RMS HALF L31/CA, V RMS HALF L31/CA, A RMS HALF L1/A, A RMS HALF L1/A, A RMS HALF L1/A"
    ", A RMS HALF L2/B, A RMS HALF L2/B, A RMS HALF L2/B, A RMS HALF L3/C, A RMS HALF L3/C"
    ", A RMS HALF L3/C, FREQUENCY L12/AB, FREQUENCY L12/AB, FREQUENCY L12/AB, UNBALANCE L12/AB"
    ", PLT L12/AB, PLT L23/BC, PLT L31/CA, V3s MAINS SIGNALING 1 L12/AB"
    ", V3s MAINS SIGNALING 1 L23/BC, V3s MAINS SIGNALING 1 L31/CA, V3s MAINS SIGNALING 2 L12/AB"
    ", V3s MAINS SIGNALING 2 L23/BC, V3s MAINS SIGNALING 2 L31/CA, UNBALANCE ZERO L12/AB, PST L12/AB"
    ", PST L23/BC, PST L31/CA";

std::vector<std::string> Split(const std::string& s, const std::string& sep) {
  std::vector<std::string> out;
  size_t i = 0;
  for (size_t p; (p = s.find(sep, i)) != std::string::npos; i = p + sep.size()) out.push_back(s.substr(i, p - i));
  out.push_back(s.substr(i));
  return out;
}

// UTF-16LE bytes of ASCII text back to the text; fails on any other unit.
std::string Ascii(const std::string& bytes) {
  EXPECT_EQ(bytes.size() % 2, 0u);
  std::string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    EXPECT_EQ(bytes[i + 1], '\0') << "at " << i;
    out += bytes[i];
  }
  return out;
}

charts::LabelLocale Colon() { return charts::LabelLocale{}; }

TEST(ObrixFormat, NumbersHaveFourDecimalsAPointAndNoLeadingZero) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {230.25, "230.2500"},
      {0.5, ".5000"},
      {0.25, ".2500"},
      {230.4f, "230.4000"},
      {-1.5, "-1.5000"},
      {-0.25, "-.2500"},
      {0.0, ".0000"},
      {-0.00001, ".0000"},
      {1.23456, "1.2346"},
      {12345.0, "12345.0000"},
      {std::numeric_limits<double>::quiet_NaN(), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Number(c.value), c.text) << c.value;
  // Whatever the program's number locale.
  charts::LabelLocale comma;
  comma.DecimalSeparator = ',';
  charts::InstallLabelLocale(comma);
  EXPECT_EQ(Number(230.25), "230.2500");
  charts::InstallLabelLocale(charts::LabelLocale{});
}

TEST(ObrixFormat, TimesUseDotsInTheDateAndTheLocaleTimeSeparator) {
  const double t = charts::EncodeDateTime(2012, 3, 15, 14, 20, 0);
  EXPECT_EQ(TimeText(t, Colon()), "2012.03.15 14:20:00");
  charts::LabelLocale dots;
  dots.TimeSeparator = '.';
  EXPECT_EQ(TimeText(t, dots), "2012.03.15 14.20.00");
  // Rounded to the millisecond first: 14:19:59.9996 is 14:20:00.
  EXPECT_EQ(TimeText(t - 0.0004 / 86400.0, Colon()), "2012.03.15 14:20:00");
  const std::string bytes = Utf16LeBytes(TimeText(t, Colon()));
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x32\x00\x30\x00", 4));
  EXPECT_EQ(bytes.size(), 2 * std::string("2012.03.15 14:20:00").size());
}

TEST(ObrixFormat, DurationsCountTotalHours) {
  const double ms = 1.0 / 86400000.0;
  EXPECT_EQ(DurationText(1500 * ms, Colon()), "00:00:01:500");
  EXPECT_EQ(DurationText((3600000.0 * 2 + 61000) * ms, Colon()), "02:01:01:000");
  EXPECT_EQ(DurationText(1.0 + 70.0 / 1440.0, Colon()), "25:10:00:000");
  EXPECT_EQ(DurationText(-1.0, Colon()), "00:00:00:000");
}

TEST(ObrixFormat, Utf16KeepsEveryCharacterInTwoBytes) {
  EXPECT_EQ(Utf16LeBytes("A\r\n"), std::string("A\0\r\0\n\0", 6));
  EXPECT_EQ(Utf16LeBytes("\xC3\xA9"), std::string("\xE9\x00", 2));
  EXPECT_EQ(Utf16LeBytes("\xFF"), std::string("\xFD\xFF", 2));
}

TEST(ObrixFormat, FileNames) {
  const struct {
    const char* typed;
    const char* trend;
    const char* events;
  } cases[] = {
      {"meas", "meas_trend.csv", "meas_event.csv"},
      {"/data/Site_Trend", "/data/Site_Trend", "/data/Site_event"},
      {"meas.csv", "meas_trend.csv", "meas_event.csv"},
      {"/data/Meas.CSV", "/data/Meas_trend.csv", "/data/Meas_event.csv"},
      {"/data/MEAS_TREND.CSV", "/data/MEAS_TREND.CSV", "/data/MEAS_event.CSV"},
      {"/data/trend/meas.csv", "/data/trend/meas.csv", "/data/trend/meas_event.csv"},
      {"/data/Trend/x_trend.csv", "/data/Trend/x_trend.csv", "/data/Trend/x_event.csv"},
      {"/data/trend/noext", "/data/trend/noext", "/data/trend/noext_event"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrendFileName(c.typed), c.trend) << c.typed;
    EXPECT_EQ(EventsFileName(TrendFileName(c.typed)), c.events) << c.typed;
    EXPECT_NE(EventsFileName(TrendFileName(c.typed)), TrendFileName(c.typed));
  }
}

TEST(ObrixFormat, HeaderLinesMatchThePeersColumnLists) {
  const struct {
    bool wye;
    std::string line1, line2;
    const char* names;
    size_t columns;
  } cases[] = {
      {true, WyeHeaderLine1(), WyeHeaderLine2("2012.03.15 14:10:00"), kWyeNames, 129},
      {false, DeltaHeaderLine1(), DeltaHeaderLine2("2012.03.15 14:10:00"), kDeltaNames, 119},
  };
  for (const auto& c : cases) {
    ASSERT_GE(c.line1.size(), 2u);
    EXPECT_EQ(c.line1.substr(c.line1.size() - 2), "\r\n");
    EXPECT_EQ(c.line2.substr(c.line2.size() - 2), "\r\n");
    const auto names = Split(c.line1.substr(0, c.line1.size() - 2), ",");
    EXPECT_EQ(names, Split(c.names, ", "));
    EXPECT_EQ(names.size(), c.columns);
    EXPECT_EQ(HeaderColumns(c.wye), static_cast<int>(c.columns));
    const auto q = Split(c.line2.substr(0, c.line2.size() - 2), ",");
    ASSERT_EQ(q.size(), c.columns);
    EXPECT_EQ(c.line2.rfind("2012.03.15 14:10:00,, ,AVG,", 0), 0u);
    for (size_t i = 3; i < q.size(); ++i) {
      const bool triple = names[i].find("HALF") != std::string::npos || names[i].find("FREQUENCY") != std::string::npos;
      // The triples (MIN, MAX, AVG) start after the harmonics.
      const size_t k = (i - (c.wye ? 86 : 84)) % 3;
      const char* want = !triple ? "AVG" : k == 0 ? "MIN" : k == 1 ? "MAX" : "AVG";
      EXPECT_EQ(q[i], want) << names[i] << " column " << i + 1;
    }
  }
}

// A small monitor-mode store: records by code with values and status words.
class ObrixRows : public ::testing::Test {
 protected:
  void SetUp() override {
    test::RequireDbLibrary();
    store = test::MemoryContainer();
    job = test::Snapshot(store.get());
    job.appMode = 1;
    job.tipo = '5';
    job.topol = 0;
    folder = test::TempFolder("obrix_rows");
  }
  template <class R>
  void AddMedida(double time, uint8_t mask, std::vector<float> avg, uint32_t status = 0) {
    OwnedRecord owned = test::NewRecord(R::kTypeCode);
    auto* r = static_cast<R*>(owned.get());
    r->timeStamp = time;
    r->SetChannels(mask, static_cast<int32_t>(avg.size()));
    for (size_t i = 0; i < avg.size(); ++i) {
      r->avgValues[i] = avg[i];
      r->minValues[i] = avg[i] - 1;
      r->maxValues[i] = avg[i] + 1;
      r->statusWords[i] = status;
    }
    store->Append(std::move(owned));
  }
  void AddUnbalance(uint8_t code, double time, float avg) {
    OwnedRecord owned = test::NewRecord(code);
    auto* r = static_cast<UnbalanceVn*>(owned.get());
    r->timeStamp = time;
    r->minValue = avg - 1;
    r->avgValue = avg;
    r->maxValue = avg + 1;
    store->Append(std::move(owned));
  }
  // The cells of the row ending at `to` (the time cell not included).
  std::vector<std::string> Row(double to) {
    std::string cells = RowCells(job, to - kTenMinutes, to);
    EXPECT_EQ(cells.front(), ',');
    return Split(cells.substr(1), ",");
  }
  // Runs the job at folder/name and returns its result.
  int32_t Run(const std::string& name, std::function<void(int64_t)> observer = nullptr) {
    job.path = folder + "/" + name;
    ObrixExportJob run(job);
    if (observer)
      run.SetRowObserver([&, observer](int64_t rows) {
        observer(rows);
        if (stopAt && rows == stopAt) control.stop = true;
      });
    const int32_t r = run.Run(control);
    message = run.Message();
    return r;
  }
  // The trend file's lines (CR LF removed).
  std::vector<std::string> Lines(const std::string& name) {
    const std::string text = Ascii(test::ReadFile(folder + "/" + name));
    EXPECT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    auto lines = Split(text.substr(0, text.size() - 2), "\r\n");
    return lines;
  }

  std::unique_ptr<ks::vector> store;
  ExportSnapshot job;
  std::string folder;
  JobControl control;
  int64_t stopAt = 0;
  std::string message;
};

TEST_F(ObrixRows, RowsRunFromTheFirstUnbalanceRecordToTheLatestTime) {
  const double t0 = At(10);
  const double minute = 1.0 / 1440.0;
  const struct {
    double latest;
    std::vector<std::string> stamps;
  } cases[] = {
      {t0 + 20 * minute + 5.0 / 86400.0, {"10:00:00", "10:10:00", "10:20:00"}},
      {t0 + 29 * minute + 55.0 / 86400.0, {"10:00:00", "10:10:00", "10:20:00", "10:29:55"}},
      {t0 + 29 * minute + 50.0 / 86400.0, {"10:00:00", "10:10:00", "10:20:00"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SetUp();
    AddMedida<RMSVoltPhN>(t0 - minute, 0x0F, {1, 2, 3, 4});  // before t0: rows do not start here
    AddUnbalance(code::UnbalanceVn, t0, 1.5f);
    AddUnbalance(code::UnbalanceVz, c.latest, 0.5f);
    const std::string name = "rows" + std::to_string(n++) + ".csv";
    ASSERT_EQ(Run(name), kJobWritten) << message;
    const auto lines = Lines(name);
    ASSERT_EQ(lines.size(), 2 + c.stamps.size());
    EXPECT_EQ(lines[1].rfind("2024.01.02 09:50:00,, ,AVG", 0), 0u);
    for (size_t i = 0; i < c.stamps.size(); ++i) {
      EXPECT_EQ(lines[2 + i].rfind("2024.01.02 " + c.stamps[i] + ",", 0), 0u) << lines[2 + i].substr(0, 30);
      EXPECT_EQ(Split(lines[2 + i], ",").size(), 129u);
    }
  }
}

TEST_F(ObrixRows, EveryBlockKeepsItsHeaderWidth) {
  const double t0 = At(10);
  AddUnbalance(code::UnbalanceVn, t0, 1.5f);
  // No THD record: ",,," under the THD columns, the later cells in place.
  AddMedida<RMSVoltPhPh>(t0, 0x07, {400, 401, 402});  // phase-to-phase only: padded
  AddMedida<RMSCurrent>(t0, 0xF0, {10, 11, 12, 13});
  AddMedida<Mains1V3s>(t0, 0x07, {1, 2, 3});
  AddUnbalance(code::UnbalanceVz, t0, 0.25f);
  auto row = Row(t0);
  ASSERT_EQ(row.size(), 128u);  // all but the time
  auto col = [&](int header) { return row[static_cast<size_t>(header - 2)]; };
  EXPECT_EQ(col(4), "400.0000");
  EXPECT_EQ(col(6), "402.0000");
  EXPECT_EQ(col(7), "");  // the N cell of the Wye header
  EXPECT_EQ(col(8), "10.0000");
  EXPECT_EQ(col(11), "13.0000");
  for (int c = 12; c <= 110; ++c) EXPECT_EQ(col(c), "") << c;
  EXPECT_EQ(col(114), "1.5000");
  EXPECT_EQ(col(118), "1.0000");
  EXPECT_EQ(col(121), "");
  EXPECT_EQ(col(126), ".2500");
  EXPECT_EQ(col(127), "");

  // Under the delta header the neutral current is left out.
  job.topol = 4;
  row = Row(t0);
  ASSERT_EQ(row.size(), 118u);
  EXPECT_EQ(row[2], "400.0000");  // column 4
  EXPECT_EQ(row[7], "12.0000");   // column 9
  EXPECT_EQ(row[8], "");          // column 10: THD
  EXPECT_EQ(row[104], "1.5000");  // column 106: unbalance
  EXPECT_EQ(row[114], ".2500");   // column 116: unbalance zero
}

TEST_F(ObrixRows, StatusFlagsComeFromTheCurrentRecord) {
  const double t0 = At(10);
  AddUnbalance(code::UnbalanceVn, t0, 1.0f);
  AddMedida<RMSCurrent>(t0 + kTenMinutes, 0xF0, {1, 2, 3, 4}, kStatusUnstable);
  AddMedida<RMSCurrent>(t0 + 2 * kTenMinutes, 0xF0, {1, 2, 3, 4}, kStatusFlagged);
  AddMedida<RMSCurrent>(t0 + 3 * kTenMinutes, 0xF0, {1, 2, 3, 4}, kStatusFlagged | kStatusUnstable);
  const struct {
    double to;
    const char* unstable;
    const char* flagged;
  } cases[] = {
      {t0, "0", "0"},
      {t0 + kTenMinutes, "1", "0"},
      {t0 + 2 * kTenMinutes, "0", "1"},
      {t0 + 3 * kTenMinutes, "1", "1"},
  };
  for (const auto& c : cases) {
    const auto row = Row(c.to);
    EXPECT_EQ(row[0], c.unstable);
    EXPECT_EQ(row[1], c.flagged);
  }
}

TEST_F(ObrixRows, ARecordOnASharedBoundServesBothRows) {
  const double t0 = At(10);
  AddUnbalance(code::UnbalanceVn, t0, 1.0f);
  AddUnbalance(code::UnbalanceVn, t0 + kTenMinutes / 2, 2.0f);
  AddUnbalance(code::UnbalanceVn, t0 + kTenMinutes, 3.0f);
  // The newest record of the interval, the bound at the row's end included.
  EXPECT_EQ(Row(t0)[112], "1.0000");
  EXPECT_EQ(Row(t0 + kTenMinutes)[112], "3.0000");
  EXPECT_EQ(Row(t0 + 2 * kTenMinutes)[112], "3.0000");
  EXPECT_EQ(Row(t0 + 3 * kTenMinutes)[112], "");
}

TEST_F(ObrixRows, TheRecordMapReadsEachClassAtItsColumns) {
  const double t0 = At(10);
  AddUnbalance(code::UnbalanceVn, t0, 1.0f);
  AddMedida<RMSVoltPhN>(t0, 0x0F, {230, 231, 232, 5});
  AddMedida<THD_SR>(t0, 0x07, {3, 4, 5});
  job.counts.all[code::THD_SR] = job.counts.voltage[code::THD_SR] = 1;
  {
    auto* h = new VHarm('5', 0);
    h->timeStamp = t0;
    for (size_t t = 0; t < 3; ++t)
      for (size_t o = 0; o < 51; ++o) h->harmonics[t][o].avg.real = static_cast<float>(100 * t + o);
    store->Append(OwnedRecord(h));
  }
  AddMedida<MedidaHalfCycle>(t0, 0x77, {20, 21, 22, 30, 31, 32});  // no neutrals
  AddUnbalance(code::Frecuencia10s, t0, 50.0f);
  {
    auto* p = new Plt(0);
    p->timeStamp = t0;
    p->values[0] = 0.5f;
    p->values[1] = 0.6f;
    p->values[2] = 0.7f;
    p->values.resize(1);  // three cells whatever the count
    store->Append(OwnedRecord(p));
  }
  const auto row = Row(t0);
  ASSERT_EQ(row.size(), 128u);
  auto col = [&](int header) { return row[static_cast<size_t>(header - 2)]; };
  EXPECT_EQ(col(7), "5.0000");
  EXPECT_EQ(col(12), "3.0000");
  EXPECT_EQ(col(14), "5.0000");
  EXPECT_EQ(col(15), "2.0000");    // order 2, table 0
  EXPECT_EQ(col(16), "102.0000");  // order 2, table 1
  EXPECT_EQ(col(86), "225.0000");  // order 25, table 2
  EXPECT_EQ(col(87), "19.0000");   // V half L1: min, max, avg
  EXPECT_EQ(col(88), "21.0000");
  EXPECT_EQ(col(89), "20.0000");
  EXPECT_EQ(col(96), "");  // V half N
  EXPECT_EQ(col(99), "29.0000");
  EXPECT_EQ(col(105), "31.0000");
  EXPECT_EQ(col(110), "");  // A half N
  EXPECT_EQ(col(111), "49.0000");
  EXPECT_EQ(col(112), "51.0000");
  EXPECT_EQ(col(113), "50.0000");
  EXPECT_EQ(col(115), ".5000");
  EXPECT_EQ(col(117), ".7000");

  // Other instrument types: one Medida record, its halves voltage and current.
  SetUp();
  job.tipo = '4';
  AddUnbalance(code::UnbalanceVn, t0, 1.0f);
  AddMedida<Medida>(t0, 0xFF, {1, 2, 3, 4, 5, 6, 7, 8}, kStatusFlagged);
  AddMedida<THD>(t0, 0x07, {9, 8, 7});
  const auto other = Row(t0);
  EXPECT_EQ(other[1], "1");
  EXPECT_EQ(other[5], "4.0000");   // column 7
  EXPECT_EQ(other[6], "5.0000");   // column 8
  EXPECT_EQ(other[10], "9.0000");  // column 12
}

TEST_F(ObrixRows, SelectionTakesBothBoundsAndTheTypeCode) {
  const double t0 = At(10);
  for (int i = 0; i < 5; ++i) AddUnbalance(code::UnbalanceVn, t0 + i * kTenMinutes, static_cast<float>(i));
  AddUnbalance(code::UnbalanceVz, t0 + kTenMinutes, 9.0f);
  auto avg = [](const UnbalanceVn& r) { return r.avgValue; };
  EXPECT_EQ(SelectRecordsBetween<UnbalanceVn>(*store, code::UnbalanceVn, t0 + kTenMinutes, t0 + 3 * kTenMinutes, avg),
            (std::vector<float>{1, 2, 3}));
  EXPECT_EQ(NewestRecordBetween<UnbalanceVn>(*store, code::UnbalanceVn, t0, t0 + 3 * kTenMinutes, avg), 3.0f);
  // Nothing at or after from: the searches' 0 does not select the first record.
  EXPECT_FALSE(
      NewestRecordBetween<UnbalanceVn>(*store, code::UnbalanceVn, t0 + 5 * kTenMinutes, t0 + 6 * kTenMinutes, avg));
  EXPECT_FALSE(
      NewestRecordBetween<UnbalanceVn>(*store, code::UnbalanceVn, t0 - 2 * kTenMinutes, t0 - kTenMinutes, avg));
}

TEST_F(ObrixRows, NoUnbalanceRecordRefusesAndWritesNoFile) {
  AddMedida<RMSVoltPhN>(At(10), 0x0F, {1, 2, 3, 4});
  std::filesystem::remove(folder + "/none_trend.csv");
  EXPECT_EQ(Run("none_trend.csv"), kJobFailed);
  EXPECT_FALSE(message.empty());
  EXPECT_FALSE(std::filesystem::exists(folder + "/none_trend.csv"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/none_event.csv"));
}

TEST_F(ObrixRows, CancelAfterRowTwoKeepsTheEarlierFiles) {
  const double t0 = At(10);
  for (int i = 0; i < 6; ++i) AddUnbalance(code::UnbalanceVn, t0 + i * kTenMinutes, 1.0f);
  test::WriteFile(folder + "/c_trend.csv", "earlier");
  std::filesystem::remove(folder + "/c_event.csv");
  stopAt = 2;
  int64_t seen = 0;
  EXPECT_EQ(Run("c_trend.csv", [&](int64_t rows) { seen = rows; }), kJobFailed);
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(test::ReadFile(folder + "/c_trend.csv"), "earlier");
  EXPECT_FALSE(std::filesystem::exists(folder + "/c_event.csv"));
  for (const auto& e : std::filesystem::directory_iterator(folder))
    EXPECT_EQ(e.path().filename().string().find(".c_trend.csv."), std::string::npos) << "temporary file left";
}

TEST_F(ObrixRows, EventsFileFollowsTheTrendFile) {
  const double t0 = At(10);
  AddUnbalance(code::UnbalanceVn, t0, 1.0f);
  auto ev = [](double start, uint32_t main, uint32_t sub, uint32_t phase, uint32_t crossing, float level,
               double duration = 0.0, uint32_t harmonic = 0) {
    MONITOR_EVENT e;
    e.Start = start;
    e.MainType = main;
    e.SubType = sub;
    e.Phase = phase;
    e.Crossing = crossing;
    e.Level = level;
    e.Duration = duration;
    e.Harmonic = harmonic;
    return e;
  };
  const double ms = 1.0 / 86400000.0;
  job.monitorEvents = {
      ev(t0 + 3 * kTenMinutes, 0, MET_DIP, 0, 0, 230.25f, 1500 * ms),
      ev(t0 + 1 * kTenMinutes, 1, MET_PLT, 3, 1, 0.5f),
      ev(t0 + 2 * kTenMinutes, 0, MET_HX, 1, 0, 4.0f, 1.0 + 70.0 / 1440.0, 5),
      ev(t0 + 4 * kTenMinutes, 1, MET_INT, 2, 0, 0.0f),
      ev(t0 + 5 * kTenMinutes, 1, 14, 0, 0, 1.0f),
      ev(t0 + 6 * kTenMinutes, 1, 18, 0, 0, 1.0f),
      ev(t0 + 7 * kTenMinutes, 0, MET_UNB, 0, 0, 2.0f, 0.0),
  };
  ASSERT_EQ(Run("meas_trend.csv"), kJobWritten) << message;
  EXPECT_TRUE(message.empty());
  const std::string bytes = test::ReadFile(folder + "/meas_event.csv");
  const std::string text = Ascii(bytes);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  EXPECT_EQ(Split(text, "\n"), (std::vector<std::string>{
                                   "TIME,INPUT,TYPE,HARMONICS NR,DIRECTION,DURATION,VALUE,UNIT",
                                   "2024.01.02 10:10:00,L4,PLT,,DOWN,,.5000,%",
                                   "2024.01.02 10:20:00,L2,HARMONICS,5,,25:10:00:000,4.0000,V",
                                   "2024.01.02 10:30:00,L1,DIP,,,00:00:01:500,230.2500,V",
                                   "2024.01.02 10:40:00,L3,ITERRUPTION,,UP,,.0000,",
                                   "2024.01.02 10:50:00,L1,UNKNOWN,,UP,,1.0000,",
                                   "2024.01.02 11:00:00,L1,UNKNOWN,,UP,,1.0000,",
                                   "2024.01.02 11:10:00,L1,UNBALANCE,,,00:00:00:000,2.0000,%",
                                   "",
                               }));
}

TEST_F(ObrixRows, NoEventsGiveTheHeaderAlone) {
  AddUnbalance(code::UnbalanceVn, At(10), 1.0f);
  ASSERT_EQ(Run("empty_trend.csv"), kJobWritten);
  EXPECT_EQ(test::ReadFile(folder + "/empty_event.csv").size(), 118u);
}

TEST_F(ObrixRows, AnEventsFileThatCannotBeWrittenIsToldAndTheTrendFileStays) {
  AddUnbalance(code::UnbalanceVn, At(10), 1.0f);
  const std::string events = folder + "/blocked_event.csv";
  std::filesystem::remove_all(events);
  std::filesystem::create_directories(events);  // a folder where the events file would go
  ASSERT_EQ(Run("blocked_trend.csv"), kJobWritten);
  EXPECT_NE(message.find(events), std::string::npos);
  EXPECT_EQ(Lines("blocked_trend.csv").size(), 3u);
  std::filesystem::remove_all(events);
}

TEST(ObrixEventTexts, TypesUnitsInputsAndDirections) {
  EXPECT_STREQ(EventTypeText(5), "ITERRUPTION");
  EXPECT_STREQ(EventTypeText(14), "UNKNOWN");
  EXPECT_STREQ(EventTypeText(18), "UNKNOWN");
  EXPECT_STREQ(EventTypeText(255), "UNKNOWN");
  EXPECT_STREQ(EventUnitText(14), "");
  EXPECT_STREQ(EventUnitText(18), "");
  EXPECT_STREQ(EventUnitText(3), "%");
  EXPECT_STREQ(EventUnitText(9), "%");
  EXPECT_STREQ(EventTypeText(17), "MAX");
  EXPECT_EQ(EventInputText(0), "L1");
  EXPECT_EQ(EventInputText(3), "L4");
  EXPECT_STREQ(EventDirectionText(0), "UP");
  EXPECT_STREQ(EventDirectionText(1), "DOWN");
  EXPECT_STREQ(EventDirectionText(7), "DOWN");
}

}  // namespace
}  // namespace ks::exporting
