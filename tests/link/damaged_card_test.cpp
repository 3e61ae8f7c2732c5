// Every file of a store-maker card damaged in turn, as a card can come back
// from the field: cut in half, cut to 3 bytes, zero-filled, overwritten with
// random bytes, deleted. Each damaged card is queried in the order the
// download asks (the data list, then the store's device and pixel
// information, overview, event list, trend, events or power wave, setup and,
// for a monitor store, limits and reports; the screen and task lists with
// their screens), and each run must either fail, warn that the store ends
// early or that its index is damaged, or give exactly what the whole card
// gives: never code 0 with data missing or invented.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lib/link/api/instrument_link_app.h"
#include "lib/link/results/tagged_file.h"
#include "tests/link/support/temp_folder.h"
#include "tools/store_maker/store_maker.h"

namespace {

namespace fs = std::filesystem;
namespace ts = tavik::store;
using zelvo::InstrumentLinkApp;

// The card: a logger with events of every detail (a dip, a detail event, a
// transient), the monitor with its standards report, a power wave, and a
// one-second logger over three trend files; two screens and a task.
ts::Card TrialCard() {
  ts::Card card = ts::Profile("download");
  card.stores.clear();
  ts::DataStore events = ts::EventLogger(1, 0);
  std::vector<ts::Event> kept;
  for (const ts::Event& e : events.events)
    if (e.kind == 13 || e.secondary || (e.kind == 4 && kept.empty())) kept.push_back(e);
  events.events = kept;
  card.stores.push_back(events);
  card.stores.push_back(ts::EventMonitor(3));
  card.stores.push_back(ts::PowerWaveStore(4, 10));
  ts::DataStore trend = ts::TrendLogger();
  trend.id = 5;
  trend.records = 40;
  trend.recordsPerFile = 15;
  card.stores.push_back(trend);
  return card;
}

// One query's answer.
struct Step {
  std::string what;
  int32_t rc = 0;
  std::vector<uint8_t> bytes;
};

bool Same(const std::vector<Step>& a, const std::vector<Step>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].what != b[i].what || a[i].rc != b[i].rc || a[i].bytes != b[i].bytes) return false;
  return true;
}

std::vector<uint8_t> Bytes(const std::string& path) {
  const std::string s = zelvo::test::ReadFile(path);
  return {s.begin(), s.end()};
}

template <typename T>
T At(const std::vector<uint8_t>& b, size_t off) {
  T v{};
  if (off + sizeof v <= b.size()) std::memcpy(&v, b.data() + off, sizeof v);
  return v;
}

// A result that is not a failure: success, and the two warnings after which
// the download goes on with what is whole.
bool GoesOn(int32_t rc) {
  return rc == zelvo::ZLV_NO_ERROR || rc == zelvo::ZLV_STORE_ENDS_EARLY || rc == zelvo::ZLV_STORE_INDEX_DAMAGED;
}
bool Warns(int32_t rc) { return rc == zelvo::ZLV_STORE_ENDS_EARLY || rc == zelvo::ZLV_STORE_INDEX_DAMAGED; }

class Trial {
 public:
  Trial(const std::string& base, const ts::Card& card) : base_(base), card_(card) {
    root_ = base + "/card";
    work_ = base + "/work";
    out_ = base + "/out";
    fs::create_directories(out_);
    ts::MakeCard(root_, card_);
  }
  const std::string& root() const { return root_; }

  // What the download asks of store `index` of the card; *shortfall (may be
  // null) gets what the first query that ended early could read.
  std::vector<Step> DataStore(size_t index, zelvo::StoreShortfall* shortfall = nullptr) {
    const ts::DataStore& s = card_.stores.at(index);
    std::vector<Step> steps;
    InstrumentLinkApp app(nullptr);
    if (app.InitDll(work_.c_str()) != 0) ADD_FAILURE() << "InitDll";
    const std::string data = root_ + "/ZELVO/DATA/";
    auto file = [&](const char* what, int32_t rc, const std::string& name) {
      steps.push_back({what, rc, rc == 0 || Warns(rc) ? Bytes(out_ + "/" + name) : std::vector<uint8_t>{}});
      fs::remove(out_ + "/" + name);
      if (rc == zelvo::ZLV_STORE_ENDS_EARLY && shortfall && shortfall->kind == zelvo::kShortfallNone)
        app.QueryStoreShortfall(&shortfall->kind, &shortfall->whole, &shortfall->promised);
      return GoesOn(rc);
    };
    if (!file("open", app.OpenFolder(data.c_str()), "none")) return steps;
    uint32_t found = 0;
    if (!file("data list", app.QueryStoreList(3, 0, 0, &found, out_.c_str(), "list"), "list")) return steps;
    const uint32_t id = s.id;
    if (!file("device", app.QueryDeviceInformation(id, out_.c_str(), "device"), "device")) return steps;
    int32_t pixels = 0, records = 0, third = 0;
    const int32_t pixelRc = app.QueryTrendPixelInfo(id, &pixels, &records, &third);
    std::vector<uint8_t> counts(12);
    std::memcpy(counts.data(), &pixels, 4);
    std::memcpy(counts.data() + 4, &records, 4);
    std::memcpy(counts.data() + 8, &third, 4);
    steps.push_back({"pixel information", pixelRc, pixelRc == 0 ? counts : std::vector<uint8_t>{}});
    if (pixelRc != 0 || (pixels == 0 && records == 0)) return steps;
    if (!file("overview", app.QueryMeasurementOverview(id, out_.c_str(), "overview"), "overview")) return steps;
    const std::vector<uint8_t>& overview = steps.back().bytes;
    const uint64_t startMs = At<uint64_t>(overview, 38), firstPixelMs = At<uint64_t>(overview, 64);
    const uint32_t intervalMs = zelvo::TrendIntervalMs(At<uint32_t>(overview, 32));
    const uint32_t mode = At<uint32_t>(overview, 58);
    if (records == 0) return steps;
    if (!file("event list", app.QueryMeasurementEventList(id, out_.c_str(), "eventlist"), "eventlist")) return steps;
    const bool events = At<uint16_t>(steps.back().bytes, 0) > 0;
    const uint32_t count = static_cast<uint32_t>(records);
    if (!file("trend", app.QueryMeasurementTrend(id, firstPixelMs, count, out_.c_str(), "trend"), "trend"))
      return steps;
    if (mode == 18) {
      const int64_t from = static_cast<int64_t>(startMs), to = from + int64_t{count} * intervalMs;
      if (!file("power wave", app.QueryPowerWave(id, from, to, out_.c_str(), "wave"), "wave")) return steps;
    } else if (events) {
      if (!file("events", app.QueryMeasurementEvent(id, startMs, count, 1, out_.c_str(), "events"), "events"))
        return steps;
    }
    std::vector<int32_t> setup(1500);
    const int32_t setupRc = app.QueryDirectSetup(id, setup.data());
    steps.push_back({"setup", setupRc, Raw(setup)});
    if (setupRc != 0 || mode != 1) return steps;
    std::vector<int32_t> limits(133);
    const int32_t limitsRc = app.QueryDirectLimits(id, limits.data());
    steps.push_back({"limits", limitsRc, Raw(limits)});
    if (limitsRc != 0) return steps;
    const int32_t en = app.Query50160Report(id, out_.c_str(), "en");
    if (!file("EN 50160 report", en == 9 ? 0 : en, "en")) return steps;
    const int32_t gost = app.Query32145Report(id, out_.c_str(), "gost");
    file("GOST 32145 report", gost == 9 ? 0 : gost, "gost");
    return steps;
  }

  // The screen and task lists and every listed screen.
  std::vector<Step> ScreensAndTasks() {
    std::vector<Step> steps;
    InstrumentLinkApp app(nullptr);
    if (app.InitDll(work_.c_str()) != 0) ADD_FAILURE() << "InitDll";
    auto file = [&](const std::string& what, int32_t rc, const std::string& name) {
      steps.push_back({what, rc, rc == 0 || Warns(rc) ? Bytes(out_ + "/" + name) : std::vector<uint8_t>{}});
      fs::remove(out_ + "/" + name);
      return GoesOn(rc);
    };
    uint32_t found = 0;
    if (file("open screens", app.OpenFolder((root_ + "/ZELVO/SCREENS/").c_str()), "none") &&
        file("screen list", app.QueryStoreList(0, 0, 0, &found, out_.c_str(), "screens"), "screens")) {
      const std::vector<uint8_t> list = steps.back().bytes;
      // Each entry: tag, id, then 55 more bytes.
      for (size_t at = 2; at + 59 <= list.size() && found > 0; at += 59, --found) {
        const uint16_t screen = At<uint16_t>(list, at + 2);
        const std::string name = "screen" + std::to_string(screen);
        file(name, app.QueryScreen(screen, out_.c_str(), name.c_str()), name);
      }
    }
    if (file("open tasks", app.OpenFolder((root_ + "/ZELVO/TASKS/").c_str()), "none"))
      file("task list", app.QueryStoreList(2, 0, 0, &found, out_.c_str(), "tasks"), "tasks");
    return steps;
  }

 private:
  static std::vector<uint8_t> Raw(const std::vector<int32_t>& v) {
    std::vector<uint8_t> b(v.size() * 4);
    std::memcpy(b.data(), v.data(), b.size());
    return b;
  }

  std::string base_, root_, work_, out_;
  ts::Card card_;
};

struct Damage {
  const char* what;
  // The file's new bytes from its old ones; nullopt deletes it.
  std::optional<std::vector<uint8_t>> (*apply)(const std::vector<uint8_t>&);
};

const Damage kDamages[] = {
    {"cut in half",
     [](const std::vector<uint8_t>& b) -> std::optional<std::vector<uint8_t>> {
       return std::vector<uint8_t>(b.begin(), b.begin() + static_cast<long>(b.size() / 2));
     }},
    {"cut to 3 bytes",
     [](const std::vector<uint8_t>& b) -> std::optional<std::vector<uint8_t>> {
       return std::vector<uint8_t>(b.begin(), b.begin() + static_cast<long>(std::min<size_t>(3, b.size())));
     }},
    {"zero-filled",
     [](const std::vector<uint8_t>& b) -> std::optional<std::vector<uint8_t>> {
       return std::vector<uint8_t>(b.size(), 0);
     }},
    {"random",
     [](const std::vector<uint8_t>& b) -> std::optional<std::vector<uint8_t>> {
       std::mt19937 gen(static_cast<uint32_t>(b.size()));
       std::vector<uint8_t> r(b.size());
       for (uint8_t& x : r) x = static_cast<uint8_t>(gen());
       return r;
     }},
    {"deleted", [](const std::vector<uint8_t>&) -> std::optional<std::vector<uint8_t>> { return std::nullopt; }},
};

// Whether a list of the damaged card marks an entry "Invalid Store" that the
// whole card's list does not: the list itself then tells what is damaged.
bool MarksAnEntry(const std::vector<Step>& got, const std::vector<Step>& want) {
  auto marked = [](const std::vector<Step>& steps) {
    size_t n = 0;
    for (const Step& s : steps) {
      if (s.what.find("list") == std::string::npos) continue;
      const std::string text(s.bytes.begin(), s.bytes.end());
      for (size_t at = text.find("Invalid Store"); at != std::string::npos; at = text.find("Invalid Store", at + 1))
        ++n;
    }
    return n;
  };
  return marked(got) > marked(want);
}

// Whether a run of the damaged card is the whole card's with stores left out:
// a store list over a whole index leaves out a store whose file is gone (and
// an index cut after an id names fewer stores) and answers 0, as the
// interface has it. Every list then holds entries of the whole card's list
// in its order, one at least fewer, and every other step is the whole card's.
bool LeavesOutWhatIsGone(const std::vector<Step>& got, const std::vector<Step>& want) {
  auto entries = [](const Step& s) {
    std::vector<std::vector<uint8_t>> e;
    for (size_t at = 2; at + 59 <= s.bytes.size(); at += 59)
      e.emplace_back(s.bytes.begin() + at, s.bytes.begin() + at + 59);
    return e;
  };
  bool fewer = false;
  size_t w = 0;
  for (const Step& g : got) {
    while (w < want.size() && want[w].what != g.what) ++w;
    if (w == want.size() || g.rc != want[w].rc) return false;
    if (g.what.find("list") == std::string::npos) {
      if (g.bytes != want[w].bytes) return false;
      continue;
    }
    const auto kept = entries(g), all = entries(want[w]);
    size_t k = 0;
    for (size_t a = 0; a < all.size() && k < kept.size(); ++a) k += all[a] == kept[k];
    if (k != kept.size()) return false;
    fewer = fewer || kept.size() < all.size();
  }
  return fewer;
}

std::string Describe(const std::vector<Step>& steps) {
  std::ostringstream o;
  for (const Step& s : steps) o << " " << s.what << "=" << s.rc << "(" << s.bytes.size() << ")";
  return o.str();
}

// The runs that end in code 0 with data missing or invented: none.
TEST(DamagedCard, EveryDamagedFileFailsOrWarnsOrChangesNothing) {
  const ts::Card card = TrialCard();
  Trial trial(zelvo::test::MakeTempFolder("damaged-card"), card);
  std::vector<std::vector<Step>> whole;
  for (size_t i = 0; i < card.stores.size(); ++i) {
    whole.push_back(trial.DataStore(i));
    for (const Step& s : whole.back()) ASSERT_EQ(s.rc, 0) << "store " << card.stores[i].id << " " << s.what;
  }
  const std::vector<Step> wholeScreens = trial.ScreensAndTasks();
  for (const Step& s : wholeScreens) ASSERT_EQ(s.rc, 0) << s.what;

  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(trial.root() + "/ZELVO"))
    if (e.is_regular_file() && e.path().filename() != "TITLE") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  int runs = 0, failed = 0, warned = 0, unchanged = 0, leftOut = 0;
  for (const fs::path& path : files) {
    const std::string relative = fs::relative(path, trial.root()).string();
    const std::vector<uint8_t> original = Bytes(path.string());
    // The screen, limit and task lists show a file's time: a damaged file and
    // the file put back keep the card's.
    const fs::file_time_type time = fs::last_write_time(path);
    // The data store the file belongs to, or none (an index or a screen).
    std::optional<size_t> store;
    for (size_t i = 0; i < card.stores.size(); ++i) {
      char dat[16];
      std::snprintf(dat, sizeof dat, "DAT%05u", card.stores[i].id);
      if (relative.find(dat) != std::string::npos) store = i;
    }
    for (const Damage& d : kDamages) {
      const auto damaged = d.apply(original);
      if (damaged) {
        zelvo::test::WriteFile(path.string(), std::string(damaged->begin(), damaged->end()));
        fs::last_write_time(path, time);
      } else {
        fs::remove(path);
      }
      // A data store's file is read by its store's download; the data store
      // index by every store's; the others by the screen and task lists.
      std::vector<size_t> stores;
      if (store) stores.push_back(*store);
      if (!store && relative.find("DATA") != std::string::npos)
        for (size_t i = 0; i < card.stores.size(); ++i) stores.push_back(i);
      std::vector<std::pair<std::vector<Step>, const std::vector<Step>*>> answers;
      for (size_t i : stores) answers.emplace_back(trial.DataStore(i), &whole[i]);
      if (stores.empty()) answers.emplace_back(trial.ScreensAndTasks(), &wholeScreens);
      zelvo::test::WriteFile(path.string(), std::string(original.begin(), original.end()));
      fs::last_write_time(path, time);
      for (const auto& [got, want] : answers) {
        ++runs;
        const bool fails = std::any_of(got.begin(), got.end(), [](const Step& s) { return !GoesOn(s.rc); });
        const bool warns = std::any_of(got.begin(), got.end(), [](const Step& s) { return Warns(s.rc); });
        failed += fails;
        warned += warns && !fails;
        const bool same = Same(got, *want);
        unchanged += same;
        const bool marks = MarksAnEntry(got, *want);
        const bool leavesOut = LeavesOutWhatIsGone(got, *want);
        leftOut += leavesOut && !fails && !warns;
        EXPECT_TRUE(fails || warns || marks || same || leavesOut)
            << relative << " " << d.what << ": code 0 with other data;" << Describe(got) << " instead of"
            << Describe(*want);
      }
    }
  }
  std::printf("%d runs: %d failed, %d warned, %d unchanged, %d with stores a whole index names left out\n", runs,
              failed, warned, unchanged, leftOut);
}

}  // namespace

namespace {

// A store file cut short, as a power loss leaves it, gave code 0 with its data
// missing (store 1's EVT00000.WAV cut in half: half the event detail, and
// the download said nothing). Each now keeps what is whole, answers that the
// store ends early and tells how many are whole of how many its files promise.
TEST(DamagedCard, StoreFileCutShortEndsEarlyWithTheWholeCount) {
  const ts::Card card = TrialCard();
  struct Case {
    const char* file;  // cut in half
    const char* query;
    uint32_t kind, whole, promised;
  } cases[] = {
      {"DAT00001/EVENTS/EVT00000.WAV", "events", zelvo::kShortfallEvents, 1, 3},
      {"DAT00001/EVENTS/EVT00000.CYC", "events", zelvo::kShortfallEvents, 1, 3},
      {"DAT00001/EVENTS/EVT00000.BIN", "event list", zelvo::kShortfallEvents, 1, 3},
      {"DAT00001/TREND/TRD00001.DAT", "trend", zelvo::kShortfallTrendRecords, 89, 120},
      {"DAT00005/TREND/TRD00002.DAT", "trend", zelvo::kShortfallTrendRecords, 32, 40},
      {"DAT00004/EVENTS/EVT00000.WAV", "power wave", zelvo::kShortfallWaveformRecords, 4, 10},
      // The pixel information counts the whole pixels of the cut file.
      {"DAT00001/TREND/TRD.OVR", "overview", zelvo::kShortfallOverviewPixels, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    Trial trial(zelvo::test::MakeTempFolder("cut-short"), card);
    const std::string path = trial.root() + "/ZELVO/DATA/" + c.file;
    fs::resize_file(path, fs::file_size(path) / 2);
    const size_t store = static_cast<size_t>(std::string(c.file).substr(3, 5) == "00001"   ? 0
                                             : std::string(c.file).substr(3, 5) == "00004" ? 2
                                                                                           : 3);
    zelvo::StoreShortfall shortfall;
    const std::vector<Step> steps = trial.DataStore(store, &shortfall);
    const auto it = std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return s.what == c.query; });
    ASSERT_NE(it, steps.end());
    EXPECT_EQ(it->rc, zelvo::ZLV_STORE_ENDS_EARLY);
    EXPECT_FALSE(it->bytes.empty());  // the result file holds what is whole
    EXPECT_EQ(shortfall.kind, c.kind);
    EXPECT_EQ(shortfall.whole, c.whole);
    EXPECT_EQ(shortfall.promised, c.promised);
  }
}

}  // namespace
