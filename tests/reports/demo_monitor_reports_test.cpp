// The standards reports of the monitor-mode demonstration (build/demo/
// monitor.hxqo, as the build writes it): its blocks carry the instrument's
// complete EN 50160 result set and the limit texts of both standards, so no
// report keeps a template placeholder and none shows "-" where a value
// belongs. A measurement file keeps no limits block: the GOST 32145 figures
// are computed against the limits the demonstration's instrument measured
// with, as after the download of its store. And the harmonic tables of the
// demonstration files hold each order where the pages read it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "app/file/measurement_file.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/measurement.h"
#include "app/model/trend_records.h"
#include "app/platform/numtext.h"
#include "app/reports/standards/compliance_reports.h"
#include "app/reports/standards/gost32145.h"
#include "tests/reports/report_placeholders.h"
#include "tools/demo/demo_measurement.h"

namespace ks::reports {
namespace {

class QuietDialogs : public file::FileDialogs {
 public:
  Answer Ask(const std::string&, const std::string&) override { return Answer::No; }
  void Notice(const std::string& text) override { ADD_FAILURE() << text; }
};

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : ".";
}

using ks::testing::FirstPlaceholder;
using ks::testing::ReadWholeFile;

// The texts that the instrument leaves empty, "-" in every report of a
// download as well: the limit slots the library fills no text into, and the
// unbalance line's second value (its line has one).
const std::set<std::string> kEmptyByTheInstrument = {"ThdLimitGt",   "PltLimitGt",       "DipLimitGt",
                                                     "SwellLimitLt", "UnbalanceLimitGt", "Unb-100Val"};

// Sets the database library's path; a member ahead of the measurement, whose
// container binds the library as it is made.
struct DbLibraryPath {
  DbLibraryPath() { SetKestrumDbLibraryPath(Env("KESTRUM_BIN_DIR") + "/libs/libKestrumDB.so"); }
};

struct OpenedDemo {
  DbLibraryPath dbLibrary;
  Measurement m;
  MonitorLimits limits = demo::MonitorDemoLimits();
  std::unique_ptr<ContainerRecordReader> records;
  ReportInputs in;

  OpenedDemo() {
    QuietDialogs dialogs;
    bool renamed = false;
    const std::string path = Env("KESTRUM_BUILD_DIR") + "/demo/monitor.hxqo";
    if (!file::OpenMeasurementFile(path, m, dialogs, {}, renamed)) {
      ADD_FAILURE() << "cannot open " << path;
      return;
    }
    records = std::make_unique<ContainerRecordReader>(m.records);
    in.location = u"Substation 12, LV busbar";
    in.client = u"Demo Utility";
    in.notes = u"Synthetic monitor-mode measurement";
    in.wiring = u"3 phase 4 wire";
    in.nomFa = m.config.NomFa;
    in.vNom = m.config.VNom;
    in.fNom = m.config.FNom;
    in.firstTime = m.config.fileStartTime;
    in.lastTime = m.config.fileEndTime;
    in.today = m.config.fileEndTime;
    in.templateFolder = Env("KESTRUM_BIN_DIR") + "/templates/";
    in.block50160 = m.report50160.get();
    in.block32145 = m.report32145.get();
    in.limits = &limits;
    in.voltageExists = {true, true, true};
    in.harmonicsExists = {true, true, true};
    in.records = records.get();
  }
};

// Every pair has a value ("-" only for the texts the instrument leaves
// empty), and no number came out as "nan".
void ExpectEveryValue(const str_map& items, const char* report) {
  for (const auto& [key, value] : items) {
    if (kEmptyByTheInstrument.count(key)) continue;
    EXPECT_NE(value, "-") << report << ": " << key;
    EXPECT_EQ(value.find("nan"), std::string::npos) << report << ": " << key << " = " << value;
  }
}

TEST(DemoMonitorReports, ReadAsTemplatesNoMore) {
  OpenedDemo demo;
  ASSERT_TRUE(demo.records);
  ExpectEveryValue(Build50160Items(demo.in), "EN 50160");
  Gost32145Results results;
  ComputeGost32145(demo.in, results);
  ExpectEveryValue(Build32145Items(demo.in, kStandardGost32145, results), "GOST 32145");
  ExpectEveryValue(Build32145Items(demo.in, kStandardGR54149, results), "EN 50160 (ru)");

  struct Case {
    const char* name;
    int standard;  // 0: the EN 50160 report
    const char* templateFile;
  };
  const Case cases[] = {{"50160", 0, "Template-50160-default.rtf"},
                        {"32145", kStandardGost32145, "Template-32145-default.rtf"},
                        {"50160-ru", kStandardGR54149, "Template-50160-ru.rtf"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NE(FirstPlaceholder(ReadWholeFile(demo.in.templateFolder + c.templateFile)), "") << "a template to fill";
    const std::string path =
        (std::filesystem::temp_directory_path() / (std::string("demo-") + c.name + ".rtf")).string();
    const ReportStatus written =
        c.standard == 0 ? Create50160Report(demo.in, path) : Create32145Report(demo.in, path, c.standard);
    ASSERT_TRUE(written) << written.reason;
    const std::string text = ReadWholeFile(path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(FirstPlaceholder(text), "");
    std::filesystem::remove(path);
  }
}

// The instrument's lines in the stored blocks: the EN 50160 block without the
// Pst and zero-sequence lines, the GOST 32145 block with them.
TEST(DemoMonitorReports, StoredBlocksHoldTheWholeResultSet) {
  OpenedDemo demo;
  ASSERT_TRUE(demo.records);
  auto used = [](const auto& results) {
    size_t n = 0;
    while (n < kMonitorResultLines && results[n].Parameter != 0) ++n;
    return n;
  };
  EXPECT_EQ(used(demo.m.report50160->Results), 93u);
  EXPECT_EQ(used(demo.m.report32145->Results), 97u);
  EXPECT_EQ(MonitorText(demo.m.report50160->LimitTexts[0]), " 207.0 ");
  EXPECT_EQ(MonitorText(demo.m.report32145->LimitTexts[25]), " 50.5");
}

// The largest average of each order (table entry) of phases L1-L3 over the
// harmonic records of a kind.
using OrderMaxima = std::array<std::array<double, 51>, 3>;
OrderMaxima LargestAverages(const ks::vector& records, uint8_t kind) {
  OrderMaxima largest{};
  for (auto& phase : largest) phase.fill(-1.0);
  for (int32_t i = 0; i < records.ItemCount(); ++i) {
    if (records.InfoAt(i).typeCode != kind) continue;
    const OwnedRecord r = records.CopyItemAt(i);
    const auto& h = static_cast<const VHarm&>(*r);
    for (size_t p = 0; p < 3; ++p)
      for (size_t k = 0; k < h.harmonics[p].size() && k < 51; ++k)
        largest[p][k] = std::max(largest[p][k], static_cast<double>(h.harmonics[p][k].avg.real));
  }
  return largest;
}

// The demonstration files wrote order n into table entry n - 1, which the
// pages and exports read as order n - 1: the Harmonics histogram read 100 %H1
// at order 0 (DC), about 0 at the fundamental and 1.2 % at order 2.
TEST(DemoMonitorReports, DemonstrationHarmonicTablesHoldEachOrderInItsOwnEntry) {
  DbLibraryPath dbLibrary;
  struct Case {
    const char* file;
    uint8_t kind;
  } cases[] = {{"demo.hxqo", code::VHarm}, {"demo.hxqo", code::AHarm}, {"monitor.hxqo", code::VHarm}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " code " + std::to_string(c.kind));
    Measurement m;
    QuietDialogs dialogs;
    bool renamed = false;
    ASSERT_TRUE(file::OpenMeasurementFile(Env("KESTRUM_BUILD_DIR") + "/demo/" + c.file, m, dialogs, {}, renamed));
    const OrderMaxima largest = LargestAverages(m.records, c.kind);
    for (size_t p = 0; p < 3; ++p) {
      EXPECT_GT(largest[p][1], 90.0) << "the fundamental of L" << p + 1;
      EXPECT_GE(largest[p][0], 0.0) << "no record of the kind";
      EXPECT_LT(largest[p][0], 5.0) << "the DC part of L" << p + 1;
    }
  }
}

// The monitor demonstration's EN 50160 report gave harmonic n what the
// pages show as order n - 1: harmonic 3 at 1.9-2.0 %, harmonic 2 at 0.1 %
// (the instrument's result line of harmonic n read table entry n - 1).
TEST(DemoMonitorReports, ReportedHarmonicsAreTheOrdersThePagesShow) {
  OpenedDemo demo;
  ASSERT_TRUE(demo.records);
  const str_map items = Build50160Items(demo.in);
  const OrderMaxima largest = LargestAverages(demo.m.records, code::VHarm);
  for (int n = 2; n <= 25; ++n)
    for (size_t p = 0; p < 3; ++p) {
      const std::string key = "H" + std::to_string(n) + "-L" + std::to_string(p + 1) + "-100Val";
      const auto it = std::find_if(items.begin(), items.end(), [&](const auto& item) { return item.first == key; });
      ASSERT_NE(it, items.end()) << key;
      const std::optional<double> reported = num::ParseDouble(it->second);
      ASSERT_TRUE(reported) << key << " = " << it->second;
      // The report writes one decimal.
      EXPECT_NEAR(*reported, largest[p][static_cast<size_t>(n)], 0.051) << key;
    }
}

}  // namespace
}  // namespace ks::reports
