// The demonstration card's event stores hold mains data a person could have
// logged: every record's minimum, average and maximum in order, voltages about
// the nominal one, a frequency about the nominal frequency.
#include "tools/store_maker/store_maker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace ts = tavik::store;

// A value to three decimals with a point, whatever the locale.
std::string Thousandths(double v) {
  const long long m = std::llround(std::fabs(v) * 1000);
  const std::string frac = std::to_string(1000 + m % 1000).substr(1);
  return (v < 0 && m != 0 ? "-" : "") + std::to_string(m / 1000) + "." + frac;
}

std::vector<uint8_t> ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

bool EventStore(const ts::DataStore& s) { return !s.events.empty() && s.eventDetails; }

// A half-cycle record: u32 seconds, u32 milliseconds, then eight groups of the
// words minimum, maximum, average and status.
constexpr size_t kCycleRecord = 72;

TEST(StoreMaker, EventStoresHalfCyclesKeepMinAvgMaxInOrderAboutTheNominalVoltage) {
  const fs::path root = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / "store_maker_cycles";
  fs::remove_all(root);
  const ts::Card card = ts::Profile("events");
  ts::MakeCard(root.string(), card);
  int stores = 0;
  for (const ts::DataStore& s : card.stores) {
    if (!EventStore(s)) continue;
    ++stores;
    char dat[16];
    std::snprintf(dat, sizeof dat, "DAT%05u", s.id);
    const std::vector<uint8_t> cyc = ReadAll(root / "ZELVO" / "DATA" / dat / "EVENTS" / "EVT00000.CYC");
    ASSERT_GT(cyc.size(), 4u) << s.title;
    ASSERT_EQ((cyc.size() - 4) % kCycleRecord, 0u) << s.title;
    size_t nominal = 0, records = (cyc.size() - 4) / kCycleRecord;
    for (size_t r = 0; r < records; ++r) {
      const size_t at = 4 + r * kCycleRecord + 8;
      for (uint32_t g = 0; g < 8; ++g) {
        const uint16_t min = U16(cyc, at + g * 8), max = U16(cyc, at + g * 8 + 2), avg = U16(cyc, at + g * 8 + 4);
        ASSERT_LE(min, avg) << s.title << " record " << r << " group " << g;
        ASSERT_LE(avg, max) << s.title << " record " << r << " group " << g;
        if (g >= 3) continue;
        const bool voltage = g < 4;
        const double volts = s.eventScaling[voltage ? 4 : 5][g] + s.eventScaling[voltage ? 6 : 7][g] * avg;
        ASSERT_LE(volts, 2.5 * s.setup.uDin) << s.title << " record " << r;
        if (volts > 0.9 * s.setup.uDin && volts < 1.1 * s.setup.uDin) ++nominal;
      }
    }
    // Most half cycles lie outside the events.
    EXPECT_GT(nominal, records * 3 * 9 / 10) << s.title;
  }
  EXPECT_EQ(stores, 3);
  fs::remove_all(root);
}

TEST(StoreMaker, EventStoresTrendsAreMainsValues) {
  for (const ts::DataStore& s : ts::Profile("events").stores) {
    if (!EventStore(s)) continue;
    const double frequency = s.setup.fDin == 0 ? 50 : s.setup.fDin == 1 ? 60 : 400;
    uint32_t value = 0;  // the logged channel's place in the record
    for (const ts::Parameter& p : s.parameters) {
      for (uint32_t c = 0; c < 4; ++c) {
        if (!(p.mask & (1u << c))) continue;
        for (uint32_t r : {0u, s.records - 1}) {
          double v[3];  // min, max, avg
          for (uint32_t w = 0; w < 3; ++w) v[w] = p.offset[c] + p.factor[c] * s.values.Word(r, value, w);
          const std::string at = s.title + " parameter " + std::to_string(p.id) + " channel " + std::to_string(c) +
                                 " record " + std::to_string(r);
          EXPECT_LE(v[0], v[2]) << at;
          EXPECT_LE(v[2], v[1]) << at;
          if (p.id == 1 && c < 3) {
            EXPECT_GT(v[0], 0.9 * s.setup.uDin) << at;
            EXPECT_LT(v[1], 1.1 * s.setup.uDin) << at;
          }
          if (p.id == 1 && c == 3) {
            EXPECT_LT(v[1], 10.0) << at;
          }
          if (p.id == 6) {
            EXPECT_GT(v[0], 0.5) << at;
          }
          if (p.id == 4) {
            EXPECT_GT(v[0], 0.99 * frequency) << at;
            EXPECT_LT(v[1], 1.01 * frequency) << at;
          }
        }
        ++value;
      }
    }
    for (const ts::Event& e : s.events) EXPECT_LE(e.level, 2.5 * s.setup.uDin) << s.title;
  }
}

// A logger store's trend and overview as the card's files hold them, read by
// their own layouts: TRD.IDX gives each trend file's records and their times,
// MEAS.ADM the seconds an overview pixel spans, and each record and pixel of
// TRD%05u.DAT and TRD.OVR holds every logged value's words minimum, maximum,
// average and status.
using Words = std::vector<std::array<int16_t, 4>>;  // by logged value
struct CardTrend {
  uint64_t stepMs = 0;
  std::vector<uint64_t> times;  // instrument ms, each record's
  std::vector<Words> records, pixels;
  uint32_t pixelSeconds = 0;
};

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(U16(b, at)) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}

std::vector<Words> ValueRecords(const std::vector<uint8_t>& file, uint32_t values) {
  std::vector<Words> out;
  for (size_t at = 4; values && at + values * 8 <= file.size(); at += values * 8) {
    Words w(values);
    for (uint32_t v = 0; v < values; ++v)
      for (size_t k = 0; k < 4; ++k) w[v][k] = static_cast<int16_t>(U16(file, at + v * 8 + k * 2));
    out.push_back(w);
  }
  return out;
}

CardTrend ReadCardTrend(const fs::path& dat) {
  CardTrend t;
  const std::vector<uint8_t> index = ReadAll(dat / "TREND" / "TRD.IDX");
  uint32_t values = 0;
  for (size_t at = 4; at + 20 <= index.size() && U16(index, at) != 0xFFFF; at += 20) {
    const uint16_t file = U16(index, at), n = U16(index, at + 2);
    const uint64_t start = uint64_t{U32(index, at + 4)} * 1000 + U16(index, at + 8);
    const uint64_t end = uint64_t{U32(index, at + 12)} * 1000 + U16(index, at + 16);
    if (n > 1 && t.stepMs == 0) t.stepMs = (end - start) / (n - 1u);
    char name[16];
    std::snprintf(name, sizeof name, "TRD%05u.DAT", file);
    const std::vector<uint8_t> bytes = ReadAll(dat / "TREND" / name);
    if (values == 0 && n) values = static_cast<uint32_t>((bytes.size() - 4) / (8u * n));
    const std::vector<Words> records = ValueRecords(bytes, values);
    for (size_t r = 0; r < records.size(); ++r) {
      t.times.push_back(start + r * t.stepMs);
      t.records.push_back(records[r]);
    }
  }
  t.pixels = ValueRecords(ReadAll(dat / "TREND" / "TRD.OVR"), values);
  // MEAS.ADM: the revision, then chunks of an id, a size and the data; the
  // logger chunk 21 keeps the pixel's seconds at 40.
  const std::vector<uint8_t> adm = ReadAll(dat / "MEAS.ADM");
  for (size_t at = 4; at + 8 <= adm.size(); at += 8 + U32(adm, at + 4))
    if (U32(adm, at) == 21) t.pixelSeconds = U32(adm, at + 8 + 40);
  return t;
}

fs::path MadeCard(const char* folder, const ts::Card& card) {
  const fs::path root = fs::path(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") / folder;
  fs::remove_all(root);
  ts::MakeCard(root.string(), card);
  return root;
}

fs::path DataFolder(const fs::path& root, uint32_t id) {
  char dat[16];
  std::snprintf(dat, sizeof dat, "DAT%05u", id);
  return root / "ZELVO" / "DATA" / dat;
}

// The card's overview held one record's values a pixel: "Events 50 Hz"
// previewed Vrms ph-n L1 from 230.4 V to 231.4 V over two hours whose records
// climbed to about 242 V. Each overview pixel of every logger store of the
// card is the aggregate of the trend records of its period, as the instrument
// writes it: the smallest minimum, the largest maximum and the mean of the
// averages (to the raw step); a record stands at its interval's end, the
// first at the start of the measurement plus one interval, and the pixels
// span every record.
TEST(StoreMaker, RegressionTheCardsOverviewPixelsHeldOneRecordEachNotTheirPeriods) {
  const ts::Card card = ts::Profile("events");
  const fs::path root = MadeCard("store_maker_overview", card);
  int stores = 0;
  for (const ts::DataStore& s : card.stores) {
    if (s.kind == 1) continue;  // a monitor keeps no trend
    SCOPED_TRACE(s.title);
    ++stores;
    const CardTrend t = ReadCardTrend(DataFolder(root, s.id));
    ASSERT_FALSE(t.records.empty());
    ASSERT_FALSE(t.pixels.empty());
    ASSERT_GT(t.stepMs, 0u);
    ASSERT_GT(t.pixelSeconds, 0u);
    const uint64_t start = t.times.front() - t.stepMs, span = uint64_t{t.pixelSeconds} * 1000;
    size_t spanned = 0;
    for (size_t k = 0; k < t.pixels.size(); ++k) {
      std::vector<size_t> of;  // the records of the pixel's period
      for (size_t r = 0; r < t.records.size(); ++r)
        if (t.times[r] > start + k * span && t.times[r] <= start + (k + 1) * span) of.push_back(r);
      ASSERT_FALSE(of.empty()) << "pixel " << k << " spans no record";
      spanned += of.size();
      for (size_t v = 0; v < t.pixels[k].size(); ++v) {
        int lo = 1 << 20, hi = -(1 << 20);
        double sum = 0;
        for (size_t r : of) {
          lo = std::min<int>(lo, t.records[r][v][0]);
          hi = std::max<int>(hi, t.records[r][v][1]);
          sum += t.records[r][v][2];
        }
        const std::string at = "pixel " + std::to_string(k) + " value " + std::to_string(v);
        EXPECT_EQ(t.pixels[k][v][0], lo) << at << ": minimum";
        EXPECT_EQ(t.pixels[k][v][1], hi) << at << ": maximum";
        EXPECT_LE(std::abs(t.pixels[k][v][2] - sum / static_cast<double>(of.size())), 0.5) << at << ": average";
      }
    }
    EXPECT_EQ(spanned, t.records.size());
  }
  EXPECT_EQ(stores, 4);
  fs::remove_all(root);
}

// The card's loggers climbed 0.1 V a minute from 230.4 V to about 242 V over
// their two hours, their currents and frequency with them, and the "Power
// wave" store logged 10.4 V. Every record of every logger store of the card,
// as its files hold it, is one of a supply: the phase voltages' averages
// within 2 % of the nominal voltage, their minimum and maximum within 10 % of
// it, the neutral to ground below 10 V, the currents above 0.5 A and within
// the clamp's range, the frequency within 0.1 % of the nominal one.
TEST(StoreMaker, RegressionTheCardsLoggersClimbedAwayFromTheMains) {
  // Each profile and its logger stores; the "download" and "trend" cards'
  // loggers climbed too ("Logger sixteen" 10.4 V -> 22.3 V, "One second"
  // 100 V -> 280 V).
  const std::pair<const char*, int> profiles[] = {{"events", 4}, {"download", 1}, {"trend", 1}};
  for (const auto& [profile, loggers] : profiles) {
    SCOPED_TRACE(profile);
    const ts::Card card = ts::Profile(profile);
    const fs::path root = MadeCard("store_maker_mains", card);
    int stores = 0;
    for (const ts::DataStore& s : card.stores) {
      if (s.kind == 1 || s.damaged) continue;
      SCOPED_TRACE(s.title);
      ++stores;
      const CardTrend t = ReadCardTrend(DataFolder(root, s.id));
      ASSERT_FALSE(t.records.empty());
      const double nominal = s.setup.uDin, frequency = s.setup.fDin == 0 ? 50 : s.setup.fDin == 1 ? 60 : 400;
      // The records whose interval holds an event: their minimum or maximum
      // is the event's (RegressionTheCardsEventsLayOutsideTheirIntervals).
      std::vector<bool> eventful(t.records.size(), false);
      const uint64_t first = t.times.front() - t.stepMs;
      for (const ts::Event& e : s.events) {
        const uint64_t from = uint64_t{s.startSeconds} * 1000 + s.startMs + e.atMs;
        for (size_t r = 0; r < t.records.size(); ++r)
          if (first + r * t.stepMs <= from + e.durationMs + 2000 && from < first + (r + 1) * t.stepMs + 2000)
            eventful[r] = true;
      }
      uint32_t value = 0;
      for (const ts::Parameter& p : s.parameters) {
        for (uint32_t c = 0; c < 4; ++c) {
          if (!(p.mask & (1u << c))) continue;
          for (size_t r = 0; r < t.records.size(); ++r) {
            const auto& w = t.records[r].at(value);
            auto scaled = [&](size_t k) { return p.offset[c] + p.factor[c] * static_cast<double>(w[k]); };
            const double min = scaled(0), max = scaled(1), avg = scaled(2);
            const std::string at = "parameter " + std::to_string(p.id) + " channel " + std::to_string(c) + " record " +
                                   std::to_string(r) + ": " + Thousandths(min) + " / " + Thousandths(avg) + " / " +
                                   Thousandths(max);
            EXPECT_LE(min, avg) << at;
            EXPECT_LE(avg, max) << at;
            if (p.id == 1 && c < 3) {
              EXPECT_NEAR(avg, nominal, 0.02 * nominal) << at;
              if (!eventful[r]) {
                EXPECT_GE(min, 0.9 * nominal) << at;
                EXPECT_LE(max, 1.1 * nominal) << at;
              }
            }
            if (p.id == 1 && c == 3 && !eventful[r]) {
              EXPECT_LT(max, 10.0) << at;
            }
            if (p.id == 6) {
              if (!eventful[r]) {
                EXPECT_GT(min, 0.5) << at;
              }
              EXPECT_LT(max, c < 3 ? s.setup.phaseAmpRange : s.setup.neutralAmpRange) << at;
            }
            if (p.id == 4) {
              EXPECT_NEAR(min, frequency, 0.001 * frequency) << at;
              EXPECT_NEAR(max, frequency, 0.001 * frequency) << at;
            }
          }
          ++value;
        }
      }
    }
    EXPECT_EQ(stores, loggers);
    fs::remove_all(root);
  }
}

// Downloading "Events 50 Hz" of the demonstration card gave an AN dip to
// 179.4 V at 09:48:10.5 in the interval whose AN minimum read 226 V, and the
// BN interruption at "0" V in one whose BN minimum read 229.4 V. Each half
// cycle of an event store's EVT00000.CYC (and so each event's level) lies
// within the minimum and the maximum of the trend record whose interval holds
// it, voltages and currents alike, as an instrument's interval values hold
// every half cycle.
TEST(StoreMaker, RegressionTheCardsEventsLayOutsideTheirIntervals) {
  const ts::Card card = ts::Profile("events");
  const fs::path root = MadeCard("store_maker_event_trends", card);
  int stores = 0;
  size_t outside = 0, compared = 0;
  std::string first;
  for (const ts::DataStore& s : card.stores) {
    if (!EventStore(s)) continue;
    SCOPED_TRACE(s.title);
    ++stores;
    const CardTrend t = ReadCardTrend(DataFolder(root, s.id));
    ASSERT_FALSE(t.records.empty());
    // The logged value of each half-cycle group (RMS voltage id 1, current id 6).
    struct Logged {
      uint32_t value = 0;
      float offset = 0, factor = 0;
      bool has = false;
    } ofGroup[8];
    uint32_t value = 0;
    for (const ts::Parameter& p : s.parameters)
      for (uint32_t c = 0; c < 4; ++c) {
        if (!(p.mask & (1u << c))) continue;
        if (p.id == 1 || p.id == 6) ofGroup[p.id == 1 ? c : c + 4] = {value, p.offset[c], p.factor[c], true};
        ++value;
      }
    const std::vector<uint8_t> cyc = ReadAll(DataFolder(root, s.id) / "EVENTS" / "EVT00000.CYC");
    ASSERT_GT(cyc.size(), 4u);
    const uint64_t start = t.times.front() - t.stepMs;
    for (size_t at = 4; at + kCycleRecord <= cyc.size(); at += kCycleRecord) {
      const uint64_t ms = uint64_t{U32(cyc, at)} * 1000 + U32(cyc, at + 4);
      // A record stands at its interval's end.
      if (ms <= start) continue;
      const uint64_t r = (ms - start - 1) / t.stepMs;
      if (r >= t.records.size()) continue;
      for (uint32_t g = 0; g < 8; ++g) {
        if (!ofGroup[g].has) continue;
        const bool voltage = g < 4;
        const double hOffset = s.eventScaling[voltage ? 4 : 5][g % 4], hFactor = s.eventScaling[voltage ? 6 : 7][g % 4];
        const auto& w = t.records[r].at(ofGroup[g].value);
        const double min = ofGroup[g].offset + ofGroup[g].factor * w[0];
        const double max = ofGroup[g].offset + ofGroup[g].factor * w[1];
        const double slack = ofGroup[g].factor * 0.5;
        for (size_t k = 0; k < 3; ++k) {
          const double v = hOffset + hFactor * U16(cyc, at + 8 + g * 8 + k * 2);
          ++compared;
          if (v >= min - slack && v <= max + slack) continue;
          if (outside++ == 0)
            first = s.title + ": the half cycle at " + std::to_string(ms) + " ms of group " + std::to_string(g) +
                    " reads " + Thousandths(v) + ", its interval " + Thousandths(min) + " .. " + Thousandths(max);
        }
      }
    }
  }
  EXPECT_EQ(outside, 0u) << outside << " half-cycle values outside their intervals, the first: " << first;
  EXPECT_GT(compared, 0u);
  EXPECT_EQ(stores, 3);
  fs::remove_all(root);
}

}  // namespace
