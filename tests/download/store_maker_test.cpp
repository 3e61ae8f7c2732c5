// The demonstration card's event stores hold mains data a person could have
// logged: every record's minimum, average and maximum in order, voltages about
// the nominal one, a frequency about the nominal frequency.
#include "tools/store_maker/store_maker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace ts = tavik::store;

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

}  // namespace
