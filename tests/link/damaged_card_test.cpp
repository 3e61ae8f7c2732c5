// Every file of a store-maker card damaged in turn, as a card can come back
// from the field: cut in half, cut at a record boundary, cut to 3 bytes,
// zero-filled whole or from its middle on (its size kept, as a power loss on
// a FAT card leaves it), overwritten with random bytes, deleted. Each damaged
// card is queried in the order the download asks (the data list, then the
// store's device and pixel information, overview, event list, trend, events
// or power wave, setup and, for a monitor store, limits and reports; the
// screen and task lists with their screens), and a whole copy of the card is
// asked the same questions beside it. Each query is judged on its own: it
// fails (and the run ends), or it warns that the store ends early or that its
// index is damaged and what it keeps lies in the whole card's answer at its
// own time, or it gives exactly the whole card's answer. Never code 0 with
// data missing or invented, never data shifted to another time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "lib/link/api/instrument_link_app.h"
#include "lib/link/results/store_list_writer.h"
#include "lib/link/results/tagged_file.h"
#include "tests/link/support/card_http_server.h"
#include "tests/link/support/tagged_decoder.h"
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
  trend.pixelSeconds = 4;  // its ten pixels span its 40 seconds
  card.stores.push_back(trend);
  return card;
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

// How a query of a damaged card answered, judged on its own: as the whole
// card, with a warning and what is whole at its own time, with a failure, or
// silently with data missing, invented or shifted.
enum class Verdict { Identical, Warned, Failed, Silent };

// One query's answer from the damaged card and the whole card's answer to
// the same question.
struct Step {
  std::string what;
  int32_t rc = 0, wholeRc = 0;
  std::vector<uint8_t> bytes, whole;
  // A trend query's start and the store's interval: a record's time.
  uint64_t startMs = 0;
  uint32_t intervalMs = 0;
  // What the damaged card's query could read when it ended early.
  zelvo::StoreShortfall shortfall;
  // The file damaged is the index of the store folder this list is of: the
  // stores' own folders and files are all there, so the list must name each
  // of them as the whole card's does, and say that its index is damaged.
  bool indexDamaged = false;
  Verdict verdict = Verdict::Identical;  // set by the trial
};

// ---- what a warned answer keeps ---------------------------------------------

// What an answer holds, item by item: where it belongs (its time, its event
// or entry), then its bytes; sorted.
using Items = std::vector<std::string>;
void AddItem(Items& items, const std::string& where, const std::vector<uint8_t>& bytes) {
  items.push_back(where + '|' + std::string(bytes.begin(), bytes.end()));
}
std::string Key(uint64_t time, uint16_t word) { return std::to_string(time) + "/" + std::to_string(word); }

// A trend file's values by (their record's time, tag word): records follow
// the start at the interval; a time item (tag 265) in section B gives the
// time of the record after it.
std::optional<Items> TrendValues(const std::vector<uint8_t>& bytes, uint64_t startMs, uint32_t intervalMs) {
  Items items;
  try {
    const testlink::Decoded d = testlink::DecodeTaggedFile(bytes, false);
    if (d.sections.size() != 2) return std::nullopt;
    std::optional<uint16_t> first;
    std::optional<uint64_t> given;
    uint64_t time = startMs;
    bool started = false;
    for (const testlink::Block& b : d.sections[1].blocks) {
      if (b.tag == 265) {
        given = b.at<uint64_t>(0);
        continue;
      }
      const uint16_t word = static_cast<uint16_t>(b.tag << 5 | b.sub);
      if (!first) first = word;
      if (word == *first) {
        time = given ? *given : started ? time + intervalMs : startMs;
        given.reset();
        started = true;
      }
      AddItem(items, Key(time, word), b.value);
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return items;
}

// The records of a power-wave file by their time.
std::optional<Items> PowerWaveRecords(const std::vector<uint8_t>& bytes) {
  constexpr size_t kHead = 148, kRecord = 4 + 8 + 8 * 900 * 2 + 8 + 8;
  if (bytes.size() < kHead + 8) return std::nullopt;
  const uint32_t n = At<uint32_t>(bytes, 14);
  if (bytes.size() != kHead + n * kRecord + 8) return std::nullopt;
  Items items;
  for (uint32_t k = 0; k < n; ++k) {
    const size_t at = kHead + k * kRecord;
    AddItem(
        items, std::to_string(At<uint64_t>(bytes, at + 4)),
        std::vector<uint8_t>(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + kRecord)));
  }
  return items;
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (uint8_t b : bytes) text += {kDigits[b >> 4], kDigits[b & 15]};
  return text;
}

// The blocks of a tagged file (of a leading count), each under the event
// (tag 271) or the store-list entry (tag 256) it belongs to.
std::optional<Items> Grouped(const std::vector<uint8_t>& bytes, bool leadingCount, uint16_t groupTag,
                             size_t fromSection) {
  Items items;
  try {
    const testlink::Decoded d = testlink::DecodeTaggedFile(bytes, leadingCount);
    std::string group;
    for (size_t s = fromSection; s < d.sections.size(); ++s)
      for (const testlink::Block& b : d.sections[s].blocks) {
        if (b.tag == groupTag) group = Hex(b.value);
        std::vector<uint8_t> v = b.value;
        v.insert(v.begin(), {static_cast<uint8_t>(b.tag), static_cast<uint8_t>(b.tag >> 8)});
        AddItem(items, group, v);
      }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return items;
}

// A store list's items without those of the entries it marks as "Invalid
// Store" (the list tells itself that they are damaged).
Items WithoutMarkedEntries(const Items& items) {
  std::vector<std::string> marked;
  for (const std::string& item : items)
    if (item.find("Invalid Store") != std::string::npos) marked.push_back(item.substr(0, item.find('|') + 1));
  Items kept;
  for (const std::string& item : items)
    if (std::none_of(marked.begin(), marked.end(), [&](const std::string& m) { return item.rfind(m, 0) == 0; }))
      kept.push_back(item);
  return kept;
}

// Whether every item of got is one of want's (a multiset inclusion).
bool Within(Items got, Items want) {
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  return std::includes(want.begin(), want.end(), got.begin(), got.end());
}

// The overview's header without its stop time (a store that ends early
// stops at its last whole record), and its pixels in order.
bool OverviewKept(const std::vector<uint8_t>& got, const std::vector<uint8_t>& whole) {
  try {
    const testlink::Decoded g = testlink::DecodeTaggedFile(got, false), w = testlink::DecodeTaggedFile(whole, false);
    if (g.sections.size() != 2 || w.sections.size() != 2) return false;
    const auto& ga = g.sections[0].blocks;
    const auto& wa = w.sections[0].blocks;
    if (ga.size() != wa.size()) return false;
    for (size_t i = 0; i < ga.size(); ++i)
      if (ga[i].tag != wa[i].tag || (ga[i].tag != 278 && ga[i].value != wa[i].value)) return false;
    const auto& gb = g.sections[1].blocks;
    const auto& wb = w.sections[1].blocks;
    if (gb.size() > wb.size()) return false;
    for (size_t i = 0; i < gb.size(); ++i)
      if (gb[i].tag != wb[i].tag || gb[i].sub != wb[i].sub || gb[i].value != wb[i].value) return false;
  } catch (const std::exception&) {
    return false;
  }
  return true;
}

// Whether what a warned answer keeps lies in the whole card's answer, each
// value at its own time (a query that keeps nothing it could misplace passes).
bool KeptAtItsOwnTime(const Step& s) {
  if (s.wholeRc != 0) return true;  // no whole answer to hold it to
  std::optional<Items> got, want;
  if (s.what == "trend") {
    got = TrendValues(s.bytes, s.startMs, s.intervalMs);
    want = TrendValues(s.whole, s.startMs, s.intervalMs);
  } else if (s.what == "power wave") {
    got = PowerWaveRecords(s.bytes);
    want = PowerWaveRecords(s.whole);
  } else if (s.what == "events") {
    got = Grouped(s.bytes, false, 271, 1);
    want = Grouped(s.whole, false, 271, 1);
  } else if (s.what == "event list") {
    got = Grouped(s.bytes, true, 271, 0);
    want = Grouped(s.whole, true, 271, 0);
  } else if (s.what.find("list") != std::string::npos) {
    // A damaged store list names no store the whole one does not, but may
    // mark an entry it cannot read.
    got = Grouped(s.bytes, true, 256, 0);
    want = Grouped(s.whole, true, 256, 0);
    if (got) got = WithoutMarkedEntries(*got);
  } else if (s.what == "overview") {
    return OverviewKept(s.bytes, s.whole);
  } else if (s.what == "pixel information") {
    for (size_t at : {0, 4})
      if (At<int32_t>(s.bytes, at) > At<int32_t>(s.whole, at)) return false;
    return At<int32_t>(s.bytes, 8) == At<int32_t>(s.whole, 8);
  } else {
    return true;
  }
  return got && want && Within(*got, *want);
}

// Whether a store list marks entries "Invalid Store" and lists the others as
// the whole card's list does: the list itself then tells what is damaged.
bool MarksAnEntry(const Step& s) {
  if (s.what.find("list") == std::string::npos || s.what == "event list") return false;
  const std::optional<Items> got = Grouped(s.bytes, true, 256, 0), want = Grouped(s.whole, true, 256, 0);
  if (!got || !want) return false;
  const Items kept = WithoutMarkedEntries(*got);
  if (kept.size() == got->size()) return false;
  // The whole list without the entries the damaged one marks.
  Items others;
  for (const std::string& item : *want) {
    const std::string entry = item.substr(0, item.find('|') + 1);
    if (std::any_of(got->begin(), got->end(), [&](const std::string& g) {
          return g.rfind(entry, 0) == 0 && g.find("Invalid Store") != std::string::npos;
        }))
      continue;
    others.push_back(item);
  }
  return Within(kept, others) && Within(others, kept);
}

// Whether the entries of a store list that it does not mark as "Invalid
// Store" are the whole card's list's, in their order, and how many it marks.
struct ListedInOrder {
  bool inOrder = false;
  size_t kept = 0, marked = 0, whole = 0;
};
ListedInOrder ListInOrder(const Step& s) {
  ListedInOrder r;
  if (s.what.find("list") == std::string::npos || s.what == "event list") return r;
  auto entries = [](const std::vector<uint8_t>& bytes) {
    std::vector<std::vector<uint8_t>> e;
    for (size_t at = 2; at + 59 <= bytes.size(); at += 59) e.emplace_back(bytes.begin() + at, bytes.begin() + at + 59);
    return e;
  };
  const std::string invalid = "Invalid Store";
  std::vector<std::vector<uint8_t>> kept;
  for (const std::vector<uint8_t>& e : entries(s.bytes)) {
    if (std::search(e.begin(), e.end(), invalid.begin(), invalid.end()) == e.end())
      kept.push_back(e);
    else
      ++r.marked;
  }
  const auto all = entries(s.whole);
  size_t k = 0;
  for (size_t a = 0; a < all.size() && k < kept.size(); ++a) k += all[a] == kept[k];
  r.inOrder = k == kept.size();
  r.kept = kept.size();
  r.whole = all.size();
  return r;
}

// Whether a store list marks the stores its index names whose files are gone,
// and answers 0: it marks one at least, and lists the others as the whole
// card's list does, in order.
bool MarksWhatIsGone(const Step& s) {
  const ListedInOrder l = ListInOrder(s);
  return l.inOrder && l.marked > 0;
}

// A query judged on its own.
Verdict Judge(const Step& s) {
  // A list of a damaged index lists every store as the whole card's does, in
  // order, and warns; it may mark a store the damaged index names that is not
  // there (an id a zero-filled tail leaves).
  if (s.indexDamaged) {
    const ListedInOrder l = ListInOrder(s);
    return s.rc == zelvo::ZLV_STORE_INDEX_DAMAGED && l.inOrder && l.kept == l.whole ? Verdict::Warned : Verdict::Silent;
  }
  if (!GoesOn(s.rc)) return Verdict::Failed;
  if (Warns(s.rc)) return KeptAtItsOwnTime(s) ? Verdict::Warned : Verdict::Silent;
  if (s.rc == s.wholeRc && s.bytes == s.whole) return Verdict::Identical;
  if (MarksAnEntry(s) || (!s.indexDamaged && MarksWhatIsGone(s))) return Verdict::Warned;
  return Verdict::Silent;
}

std::string Describe(const std::vector<Step>& steps) {
  std::ostringstream o;
  for (const Step& s : steps)
    o << " " << s.what << "=" << s.rc << "(" << s.bytes.size() << "/" << s.whole.size() << ")";
  return o.str();
}

// ---- the queries ------------------------------------------------------------

// One card's library: its own work folder and result folder.
struct Side {
  Side(const std::string& base, const std::string& card) : root(card), work(base + "/work"), out(base + "/out") {
    fs::create_directories(out);
    if (app.InitDll(work.c_str()) != 0) ADD_FAILURE() << "InitDll";
  }
  std::string root, work, out;
  InstrumentLinkApp app{nullptr};
};

// A whole card and a copy to damage, asked the same questions side by side.
class Trial {
 public:
  Trial(const std::string& base, const ts::Card& card) : base_(base), card_(card) {
    ts::MakeCard(base + "/card", card_);
    ts::MakeCard(base + "/whole", card_);
    // The lists show a file's time: both cards' files keep the same one, however
    // long making the second took.
    for (const auto& e : fs::recursive_directory_iterator(base + "/card"))
      if (e.is_regular_file())
        fs::last_write_time(base + "/whole/" + fs::relative(e.path(), base + "/card").string(),
                            fs::last_write_time(e.path()));
  }
  std::string root() const { return base_ + "/card"; }
  const ts::Card& card() const { return card_; }

  // What the download asks of store `index` of the card, the arguments taken
  // from the damaged card's answers.
  std::vector<Step> DataStore(size_t index) {
    Side damaged(base_ + "/d", root()), whole(base_ + "/w", base_ + "/whole");
    std::vector<Step> steps;
    // Asks both; answers whether the damaged card's answer lets the download go on.
    auto ask = [&](const std::string& what, const std::function<int32_t(Side&, const std::string& name)>& query,
                   bool file = true) {
      Step s;
      s.what = what;
      for (Side* side : {&damaged, &whole}) {
        const std::string name = what.substr(0, what.find(' '));
        const int32_t rc = query(*side, name);
        std::vector<uint8_t> bytes;
        if (file && (rc == 0 || Warns(rc))) bytes = Bytes(side->out + "/" + name);
        fs::remove(side->out + "/" + name);
        (side == &damaged ? s.rc : s.wholeRc) = rc;
        (side == &damaged ? s.bytes : s.whole) = std::move(bytes);
      }
      if (s.rc == zelvo::ZLV_STORE_ENDS_EARLY)
        damaged.app.QueryStoreShortfall(&s.shortfall.kind, &s.shortfall.whole, &s.shortfall.promised);
      steps.push_back(std::move(s));
      return GoesOn(steps.back().rc);
    };
    const uint32_t id = card_.stores.at(index).id;
    auto open = [&](Side& side, const std::string&) {
      return side.app.OpenFolder((side.root + "/ZELVO/DATA/").c_str());
    };
    if (!ask("open", open, false)) return steps;
    uint32_t found = 0;
    if (!ask("data list", [&](Side& side, const std::string& name) {
          return side.app.QueryStoreList(3, 0, 0, &found, side.out.c_str(), name.c_str());
        }))
      return steps;
    if (!ask("device", [&](Side& side, const std::string& name) {
          return side.app.QueryDeviceInformation(id, side.out.c_str(), name.c_str());
        }))
      return steps;
    int32_t pixels = 0, records = 0;
    const bool pixelsGoOn = ask("pixel information", [&](Side& side, const std::string&) {
      int32_t p = 0, r = 0, third = 0;
      const int32_t rc = side.app.QueryTrendPixelInfo(id, &p, &r, &third);
      std::vector<uint8_t> counts(12);
      std::memcpy(counts.data(), &p, 4);
      std::memcpy(counts.data() + 4, &r, 4);
      std::memcpy(counts.data() + 8, &third, 4);
      zelvo::test::WriteFile(side.out + "/pixel", std::string(counts.begin(), counts.end()));
      if (&side != &whole) pixels = p, records = r;
      return rc;
    });
    if (!pixelsGoOn || (pixels == 0 && records == 0)) return steps;
    if (!ask("overview", [&](Side& side, const std::string& name) {
          return side.app.QueryMeasurementOverview(id, side.out.c_str(), name.c_str());
        }))
      return steps;
    const std::vector<uint8_t>& overview = steps.back().bytes;
    const uint64_t startMs = At<uint64_t>(overview, 38), firstPixelMs = At<uint64_t>(overview, 64);
    const uint32_t intervalMs = zelvo::TrendIntervalMs(At<uint32_t>(overview, 32));
    const uint32_t mode = At<uint32_t>(overview, 58);
    if (records == 0) return steps;
    if (!ask("event list", [&](Side& side, const std::string& name) {
          return side.app.QueryMeasurementEventList(id, side.out.c_str(), name.c_str());
        }))
      return steps;
    const bool events = At<uint16_t>(steps.back().bytes, 0) > 0;
    const uint32_t count = static_cast<uint32_t>(records);
    const bool trendGoesOn = ask("trend", [&](Side& side, const std::string& name) {
      return side.app.QueryMeasurementTrend(id, firstPixelMs, count, side.out.c_str(), name.c_str());
    });
    steps.back().startMs = firstPixelMs;
    steps.back().intervalMs = intervalMs;
    if (!trendGoesOn) return steps;
    if (mode == 18) {
      const int64_t from = static_cast<int64_t>(startMs), to = from + int64_t{count} * intervalMs;
      if (!ask("power wave", [&](Side& side, const std::string& name) {
            return side.app.QueryPowerWave(id, from, to, side.out.c_str(), name.c_str());
          }))
        return steps;
    } else if (events) {
      if (!ask("events", [&](Side& side, const std::string& name) {
            return side.app.QueryMeasurementEvent(id, startMs, count, 1, side.out.c_str(), name.c_str());
          }))
        return steps;
    }
    auto direct = [&](const char* what, size_t words, auto call) {
      return ask(what, [&, words](Side& side, const std::string& name) {
        std::vector<int32_t> buffer(words);
        const int32_t rc = call(side.app, buffer.data());
        zelvo::test::WriteFile(side.out + "/" + name,
                               std::string(reinterpret_cast<const char*>(buffer.data()), buffer.size() * 4));
        return rc;
      });
    };
    if (!direct("setup", 1500, [&](InstrumentLinkApp& app, int32_t* b) { return app.QueryDirectSetup(id, b); }) ||
        mode != 1)
      return steps;
    if (!direct("limits", 133, [&](InstrumentLinkApp& app, int32_t* b) { return app.QueryDirectLimits(id, b); }))
      return steps;
    // A store without a report answers 9: no report, not a failure.
    auto report = [](int32_t rc) { return rc == 9 ? 0 : rc; };
    if (!ask("EN 50160 report", [&](Side& side, const std::string& name) {
          return report(side.app.Query50160Report(id, side.out.c_str(), name.c_str()));
        }))
      return steps;
    ask("GOST 32145 report", [&](Side& side, const std::string& name) {
      return report(side.app.Query32145Report(id, side.out.c_str(), name.c_str()));
    });
    return steps;
  }

  // The screen and task lists and every listed screen.
  std::vector<Step> ScreensAndTasks() {
    Side damaged(base_ + "/d", root()), whole(base_ + "/w", base_ + "/whole");
    std::vector<Step> steps;
    auto ask = [&](const std::string& what, const std::function<int32_t(Side&, const std::string& name)>& query,
                   bool file = true) {
      Step s;
      s.what = what;
      for (Side* side : {&damaged, &whole}) {
        const std::string name = what.substr(0, what.find(' ')) + std::to_string(steps.size());
        const int32_t rc = query(*side, name);
        std::vector<uint8_t> bytes;
        if (file && (rc == 0 || Warns(rc))) bytes = Bytes(side->out + "/" + name);
        fs::remove(side->out + "/" + name);
        (side == &damaged ? s.rc : s.wholeRc) = rc;
        (side == &damaged ? s.bytes : s.whole) = std::move(bytes);
      }
      steps.push_back(std::move(s));
      return GoesOn(steps.back().rc);
    };
    auto openFolder = [](const char* folder) {
      return [folder](Side& side, const std::string&) {
        return side.app.OpenFolder((side.root + "/ZELVO/" + folder + "/").c_str());
      };
    };
    uint32_t found = 0;
    if (ask("open screens", openFolder("SCREENS"), false) &&
        ask("screen list", [&](Side& side, const std::string& name) {
          return side.app.QueryStoreList(0, 0, 0, &found, side.out.c_str(), name.c_str());
        })) {
      const std::vector<uint8_t> list = steps.back().bytes;
      // Each entry: tag, id, then 55 more bytes.
      for (size_t at = 2; at + 59 <= list.size(); at += 59) {
        const uint16_t screen = At<uint16_t>(list, at + 2);
        ask("screen " + std::to_string(screen), [&](Side& side, const std::string& name) {
          return side.app.QueryScreen(screen, side.out.c_str(), name.c_str());
        });
      }
    }
    if (ask("open tasks", openFolder("TASKS"), false))
      ask("task list", [&](Side& side, const std::string& name) {
        return side.app.QueryStoreList(2, 0, 0, &found, side.out.c_str(), name.c_str());
      });
    return steps;
  }

 private:
  std::string base_;
  ts::Card card_;
};

// ---- the damage -------------------------------------------------------------

// The bytes of a file's header and of each of its records, by its name; none
// for a file of no fixed records (a setup, an administration file, a screen).
struct Records {
  size_t header = 0, size = 0;
};
std::optional<Records> RecordsOf(const std::string& name, const ts::DataStore* store) {
  uint32_t values = 0;
  if (store)
    for (const ts::Parameter& p : store->parameters) values += static_cast<uint32_t>(__builtin_popcount(p.mask));
  if (name == "TRD.IDX") return Records{4, 20};
  if (name == "EVT.IDX") return Records{4, 12};
  if (name == "TRD.OVR" || (name.rfind("TRD", 0) == 0 && name.find(".DAT") != std::string::npos))
    return values ? std::optional<Records>(Records{4, 8u * values}) : std::nullopt;
  if (name.find(".BIN") != std::string::npos && name.rfind("EVT", 0) == 0) return Records{4, 28};
  if (name.find(".WAV") != std::string::npos) return Records{4, 14428};
  if (name.find(".CYC") != std::string::npos) return Records{4, 72};
  // USED.IDX and UNUSED.IDX cut between two ids are whole indexes that name
  // fewer stores; nothing tells them from an index that names no more.
  return std::nullopt;
}

struct Damage {
  const char* what;
  // The file's new bytes from its old ones and its records (if it has any);
  // nullopt deletes it. Not applied when `applies` says so.
  std::optional<std::vector<uint8_t>> (*apply)(const std::vector<uint8_t>&, const std::optional<Records>&);
  bool (*applies)(const std::string& name, const std::optional<Records>&, const ts::DataStore* store);
};

bool Always(const std::string&, const std::optional<Records>&, const ts::DataStore*) { return true; }

// Files whose second half may read zeros as whole values: nothing in a
// stored screen (a zero is a pixel) tells zeros put there by a power loss
// from pixels of 0, nor in a monitor store's setup from settings of 0 (its
// rows are the monitor record's). (A zeroed half of them is not looked for.)
// A logger's setup has lost its channel masks there, which its trend's values
// tell (a logger of no channel logs no value); a limits set has frequency
// limits: zeros there are a zero-filled tail.
bool ZerosMayBeValues(const std::string& name, const ts::DataStore* store) {
  const bool loggedValues = store && store->kind != 1 && store->records > 0 &&
                            std::any_of(store->parameters.begin(), store->parameters.end(),
                                        [](const ts::Parameter& p) { return p.mask != 0; });
  return (name == "SETUP.BIN" && !loggedValues) || name.rfind("SCRN", 0) == 0;
}

// Files whose second half may read 0xFF as whole values: a stored screen
// (0xFF a pixel), a monitor store's setup (its rows are the monitor
// record's). (An erased half of them is not looked for.)
bool ErasedMayBeValues(const std::string& name, const ts::DataStore* store) {
  return (name == "SETUP.BIN" && store && store->kind == 1) || name.rfind("SCRN", 0) == 0;
}

const Damage kDamages[] =
    {
        {"cut in half",
         [](const std::vector<uint8_t>& b, const std::optional<Records>&) -> std::optional<std::vector<uint8_t>> {
           return std::vector<uint8_t>(b.begin(), b.begin() + static_cast<long>(b.size() / 2));
         },
         Always},
        {"cut at a record boundary",
         [](const std::vector<uint8_t>& b, const std::optional<Records>& r) -> std::optional<std::vector<uint8_t>> {
           // After the last whole record of its first half.
           const size_t records = (b.size() - r->header) / r->size;
           return std::vector<uint8_t>(b.begin(), b.begin() + static_cast<long>(r->header + records / 2 * r->size));
         },
         [](const std::string&, const std::optional<Records>& r, const ts::DataStore*) { return r.has_value(); }},
        {"cut to 3 bytes",
         [](const std::vector<uint8_t>& b, const std::optional<Records>&) -> std::optional<std::vector<uint8_t>> {
           return std::vector<uint8_t>(b.begin(), b.begin() + static_cast<long>(std::min<size_t>(3, b.size())));
         },
         Always},
        {"zero-filled",
         [](const std::vector<uint8_t>& b, const std::optional<Records>&) -> std::optional<std::vector<uint8_t>> {
           return std::vector<uint8_t>(b.size(), 0);
         },
         Always},
        {"zero-filled from its middle",
         [](const std::vector<uint8_t>& b, const std::optional<Records>&) -> std::optional<std::vector<uint8_t>> {
           std::vector<uint8_t> z = b;
           std::fill(z.begin() + static_cast<long>(z.size() / 2), z.end(), 0);
           return z;
         },
         [](const std::string& name, const std::optional<Records>&, const ts::DataStore* store) {
           return !ZerosMayBeValues(name, store);
         }},
        {"erased",
         [](const std::vector<uint8_t>& b, const std::optional<Records>&) -> std::optional<std::vector<uint8_t>> {
           return std::vector<uint8_t>(b.size(), 0xFF);
         },
         Always},
        {"erased from its middle",
         [](const std::vector<uint8_t>& b, const std::optional<Records>&) -> std::optional<std::vector<uint8_t>> {
           std::vector<uint8_t> e = b;
           std::fill(e.begin() + static_cast<long>(e.size() / 2), e.end(), 0xFF);
           return e;
         },
         [](const std::string& name, const std::optional<Records>&, const ts::DataStore* store) {
           return !ErasedMayBeValues(name, store);
         }},
        {"random",
         [](const std::vector<uint8_t>& b, const std::optional<Records>&) -> std::optional<std::vector<uint8_t>> {
           std::mt19937 gen(static_cast<uint32_t>(b.size()));
           std::vector<uint8_t> r(b.size());
           for (uint8_t& x : r) x = static_cast<uint8_t>(gen());
           return r;
         },
         Always},
        {"deleted",
         [](const std::vector<uint8_t>&, const std::optional<Records>&) -> std::optional<std::vector<uint8_t>> {
           return std::nullopt;
         },
         Always},
};

// What the runs of one damage came to.
struct Tally {
  int runs = 0, failed = 0, warned = 0, identical = 0, silent = 0;
  void Add(const std::vector<Step>& steps) {
    ++runs;
    bool anyWarned = false, anySilent = false, anyFailed = false;
    for (const Step& s : steps) {
      const Verdict v = s.verdict;
      anySilent = anySilent || v == Verdict::Silent;
      anyWarned = anyWarned || v == Verdict::Warned;
      anyFailed = anyFailed || v == Verdict::Failed;
    }
    silent += anySilent;
    failed += !anySilent && anyFailed;
    warned += !anySilent && !anyFailed && anyWarned;
    identical += !anySilent && !anyFailed && !anyWarned;
  }
  void Add(const Tally& t) {
    runs += t.runs, failed += t.failed, warned += t.warned, identical += t.identical, silent += t.silent;
  }
};

TEST(DamagedCard, EveryQueryOfADamagedCardFailsWarnsWithWhatIsWholeOrChangesNothing) {
  const ts::Card card = TrialCard();
  Trial trial(zelvo::test::MakeTempFolder("damaged-card"), card);
  for (size_t i = 0; i < card.stores.size(); ++i)
    for (const Step& s : trial.DataStore(i)) {
      ASSERT_EQ(s.rc, 0) << "store " << card.stores[i].id << " " << s.what;
      ASSERT_EQ(Judge(s), Verdict::Identical) << "store " << card.stores[i].id << " " << s.what;
    }
  for (const Step& s : trial.ScreensAndTasks()) ASSERT_EQ(Judge(s), Verdict::Identical) << s.what;

  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(trial.root() + "/ZELVO"))
    if (e.is_regular_file() && e.path().filename() != "TITLE") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  std::map<std::string, Tally> byDamage;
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
    const std::optional<Records> records = RecordsOf(path.filename().string(), store ? &card.stores[*store] : nullptr);
    for (const Damage& d : kDamages) {
      if (!d.applies(path.filename().string(), records, store ? &card.stores[*store] : nullptr)) continue;
      const auto damaged = d.apply(original, records);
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
      std::vector<std::vector<Step>> runs;
      for (size_t i : stores) runs.push_back(trial.DataStore(i));
      if (stores.empty()) runs.push_back(trial.ScreensAndTasks());
      zelvo::test::WriteFile(path.string(), std::string(original.begin(), original.end()));
      fs::last_write_time(path, time);
      for (std::vector<Step>& steps : runs) {
        // The list of the folder whose index is damaged.
        const std::string folder = path.parent_path().filename().string();
        const std::string list = folder == "DATA"      ? "data list"
                                 : folder == "SCREENS" ? "screen list"
                                 : folder == "TASKS"   ? "task list"
                                                       : "";
        for (Step& s : steps) {
          s.indexDamaged = path.filename() == "USED.IDX" && s.what == list;
          s.verdict = Judge(s);
        }
        byDamage[d.what].Add(steps);
        for (const Step& s : steps)
          EXPECT_NE(s.verdict, Verdict::Silent)
              << relative << " " << d.what << ": " << s.what << " answers " << s.rc
              << (Warns(s.rc) ? " keeping what the whole card has elsewhere or not at all;"
                              : " with other data than the whole card's;")
              << Describe(steps);
      }
    }
  }
  Tally all;
  std::printf("%-28s %5s %7s %9s %10s %7s\n", "damage", "runs", "errors", "warnings", "identical", "silent");
  for (const auto& [what, t] : byDamage) {
    std::printf("%-28s %5d %7d %9d %10d %7d\n", what.c_str(), t.runs, t.failed, t.warned, t.identical, t.silent);
    all.Add(t);
  }
  std::printf("%-28s %5d %7d %9d %10d %7d\n", "all", all.runs, all.failed, all.warned, all.identical, all.silent);
}

}  // namespace

namespace {

// A store file damaged as a power loss leaves it, at a place given in its
// records: cut after record `at`, or its records from `at` on zeroed with the
// file's size kept (0: cut or zeroed in the middle of its bytes).
struct Cut {
  enum Kind { Half, AfterRecord, ZerosFromRecord } kind = Half;
  size_t at = 0;
};

void DamageFile(const std::string& path, const Cut& cut, const Records& r) {
  std::string bytes = zelvo::test::ReadFile(path);
  switch (cut.kind) {
    case Cut::Half: bytes.resize(bytes.size() / 2); break;
    case Cut::AfterRecord: bytes.resize(r.header + cut.at * r.size); break;
    case Cut::ZerosFromRecord: std::fill(bytes.begin() + static_cast<long>(r.header + cut.at * r.size), bytes.end(), 0);
  }
  zelvo::test::WriteFile(path, bytes);
}

// Store files that ended early gave code 0 with their data missing (a trend
// file cut at a record boundary or zero-filled at its end, a power wave cut
// after a record or with zeroed records, an overview cut after a pixel, a
// trend index that lost its end mark), or warned while the records after
// the lost stretch were placed at the times of the records lost. Each now
// warns at the first query that reads what ended early, tells how many are
// whole of how many its files, index or setup promise, and keeps what is
// whole at its own time.
TEST(DamagedCard, StoreFileThatEndsEarlyWarnsWithTheWholeCountAndKeepsEachRecordAtItsTime) {
  const ts::Card card = TrialCard();
  struct Case {
    const char* file;
    Cut cut;
    const char* query;
    uint32_t kind, whole, promised;
  } cases[] = {
      // Store 1: 120 one-minute records in two files of 60, 12 pixels, 3 events.
      {"DAT00001/TREND/TRD00001.DAT", {Cut::Half}, "trend", zelvo::kShortfallTrendRecords, 89, 120},
      {"DAT00001/TREND/TRD00001.DAT", {Cut::AfterRecord, 29}, "trend", zelvo::kShortfallTrendRecords, 89, 120},
      {"DAT00001/TREND/TRD00001.DAT", {Cut::ZerosFromRecord, 30}, "trend", zelvo::kShortfallTrendRecords, 90, 120},
      {"DAT00001/TREND/TRD00001.DAT", {Cut::AfterRecord, 0}, "trend", zelvo::kShortfallTrendRecords, 60, 120},
      {"DAT00001/TREND/TRD.OVR", {Cut::Half}, "pixel information", zelvo::kShortfallOverviewPixels, 5, 12},
      {"DAT00001/TREND/TRD.OVR", {Cut::AfterRecord, 6}, "pixel information", zelvo::kShortfallOverviewPixels, 6, 12},
      {"DAT00001/TREND/TRD.OVR", {Cut::ZerosFromRecord, 6}, "overview", zelvo::kShortfallOverviewPixels, 6, 12},
      {"DAT00001/TREND/TRD.OVR",
       {Cut::ZerosFromRecord, 6},
       "pixel information",
       zelvo::kShortfallOverviewPixels,
       6,
       12},
      {"DAT00001/TREND/TRD.IDX", {Cut::Half}, "pixel information", zelvo::kShortfallTrendRecords, 60, 120},
      {"DAT00001/TREND/TRD.IDX", {Cut::AfterRecord, 1}, "overview", zelvo::kShortfallTrendRecords, 60, 120},
      {"DAT00001/TREND/TRD.IDX",
       {Cut::ZerosFromRecord, 1},
       "pixel information",
       zelvo::kShortfallTrendRecords,
       60,
       120},
      {"DAT00001/EVENTS/EVT00000.WAV", {Cut::Half}, "events", zelvo::kShortfallEvents, 1, 3},
      {"DAT00001/EVENTS/EVT00000.CYC", {Cut::Half}, "events", zelvo::kShortfallEvents, 1, 3},
      {"DAT00001/EVENTS/EVT00000.BIN", {Cut::Half}, "event list", zelvo::kShortfallEvents, 1, 3},
      {"DAT00001/EVENTS/EVT00000.BIN", {Cut::Half}, "events", zelvo::kShortfallEvents, 1, 3},
      // Store 4: a power wave of 10 records; store 5: 40 records in files of 15.
      {"DAT00004/EVENTS/EVT00000.WAV", {Cut::Half}, "power wave", zelvo::kShortfallWaveformRecords, 4, 10},
      {"DAT00004/EVENTS/EVT00000.WAV", {Cut::AfterRecord, 5}, "power wave", zelvo::kShortfallWaveformRecords, 5, 10},
      {"DAT00004/EVENTS/EVT00000.WAV",
       {Cut::ZerosFromRecord, 5},
       "power wave",
       zelvo::kShortfallWaveformRecords,
       5,
       10},
      {"DAT00005/TREND/TRD00002.DAT", {Cut::Half}, "trend", zelvo::kShortfallTrendRecords, 32, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.cut.kind) + " " + std::to_string(c.cut.at));
    Trial trial(zelvo::test::MakeTempFolder("ends-early"), card);
    const std::string path = trial.root() + "/ZELVO/DATA/" + c.file;
    const std::string store = std::string(c.file).substr(3, 5);
    const size_t index = store == "00001" ? 0 : store == "00004" ? 2 : 3;
    DamageFile(path, c.cut, *RecordsOf(fs::path(path).filename().string(), &card.stores[index]));
    std::vector<Step> steps = trial.DataStore(index);
    for (Step& s : steps) s.verdict = Judge(s);
    const auto it = std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return s.what == c.query; });
    ASSERT_NE(it, steps.end()) << Describe(steps);
    EXPECT_EQ(it->rc, zelvo::ZLV_STORE_ENDS_EARLY) << Describe(steps);
    EXPECT_FALSE(it->bytes.empty() && it->what != "pixel information");  // the result file holds what is whole
    EXPECT_EQ(it->shortfall.kind, c.kind);
    EXPECT_EQ(it->shortfall.whole, c.whole);
    EXPECT_EQ(it->shortfall.promised, c.promised);
    for (const Step& s : steps) EXPECT_NE(s.verdict, Verdict::Silent) << s.what << ":" << Describe(steps);
  }
}

// A trend index that lost its end mark ended the overview with "Store has no
// Power Wave data." and gave a trend asked beyond its entries with code 0 and
// the records of the entries left: the trend now says how many of the records
// the setup promises are whole.
TEST(DamagedCard, TrendIndexWithoutItsEndMarkEndsEarlyBeforeTheSetupsStop) {
  const ts::Card card = TrialCard();
  Trial trial(zelvo::test::MakeTempFolder("index-end"), card);
  const std::string data = trial.root() + "/ZELVO/DATA/";
  DamageFile(data + "DAT00001/TREND/TRD.IDX", {Cut::AfterRecord, 1}, Records{4, 20});
  const std::string out = zelvo::test::MakeTempFolder("index-end-out");
  InstrumentLinkApp app(nullptr);
  ASSERT_EQ(app.InitDll((out + "/work").c_str()), 0);
  ASSERT_EQ(app.OpenFolder(data.c_str()), 0);
  uint32_t found = 0;
  ASSERT_EQ(app.QueryStoreList(3, 0, 0, &found, out.c_str(), "list"), 0);
  int32_t pixels = 0, records = 0, third = 0;
  EXPECT_EQ(app.QueryTrendPixelInfo(1, &pixels, &records, &third), zelvo::ZLV_STORE_ENDS_EARLY);
  EXPECT_EQ(records, 60);
  ASSERT_EQ(app.QueryMeasurementOverview(1, out.c_str(), "overview"), zelvo::ZLV_STORE_ENDS_EARLY);
  const std::vector<uint8_t> overview = Bytes(out + "/overview");
  const uint64_t firstPixelMs = At<uint64_t>(overview, 64);
  ASSERT_EQ(app.QueryMeasurementTrend(1, firstPixelMs, 120, out.c_str(), "trend"), zelvo::ZLV_STORE_ENDS_EARLY);
  zelvo::StoreShortfall s;
  ASSERT_EQ(app.QueryStoreShortfall(&s.kind, &s.whole, &s.promised), 0);
  EXPECT_EQ(s.kind, zelvo::kShortfallTrendRecords);
  EXPECT_EQ(s.whole, 60u);
  EXPECT_EQ(s.promised, 120u);
  // The records the index still names are asked: they are whole.
  EXPECT_EQ(app.QueryMeasurementTrend(1, firstPixelMs, 60, out.c_str(), "trend60"), 0);
}

// A store file zero-filled whole (revision 0) answered "The used DLL is not
// compatible with the data format of the connected instrument": it is a
// damaged file, not one of another format. A trend file is one of a store's
// many: its records are lost, the trend keeps the others and warns.
TEST(DamagedCard, ZeroFilledStoreFileIsDamagedNotOfAnotherFormat) {
  const ts::Card card = TrialCard();
  const struct {
    const char* file;  // under ZELVO
    int store;         // the index of its data store; -1: the screens and tasks
    bool trendWarns = false;
  } cases[] = {
      {"DATA/DAT00001/TREND/TRD.IDX", 0},
      {"DATA/DAT00001/TREND/TRD00002.DAT", 0, true},
      {"DATA/DAT00001/EVENTS/EVT.IDX", 0},
      {"DATA/DAT00001/EVENTS/EVT00000.BIN", 0},
      {"DATA/DAT00001/EVENTS/EVT00000.WAV", 0},
      {"DATA/DAT00001/EVENTS/EVT00000.CYC", 0},
      {"DATA/DAT00001/MEAS.ADM", 0},
      {"DATA/DAT00003/MEAS.ADM", 1},
      {"DATA/DAT00003/LIMITS.BIN", 1},
      {"DATA/DAT00004/EVENTS/EVT00000.WAV", 2},
      {"SCREENS/SCRN0001.INT", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Trial trial(zelvo::test::MakeTempFolder("zero-filled"), card);
    const std::string path = trial.root() + "/ZELVO/" + c.file;
    zelvo::test::WriteFile(path, std::string(fs::file_size(path), '\0'));
    const std::vector<Step> steps =
        c.store < 0 ? trial.ScreensAndTasks() : trial.DataStore(static_cast<size_t>(c.store));
    const auto failed = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return !GoesOn(s.rc); });
    if (c.trendWarns) {
      EXPECT_EQ(failed, steps.end()) << Describe(steps);
      const auto trend = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.what == "trend"; });
      ASSERT_NE(trend, steps.end()) << Describe(steps);
      EXPECT_EQ(trend->rc, zelvo::ZLV_STORE_ENDS_EARLY) << Describe(steps);
      continue;
    }
    ASSERT_NE(failed, steps.end()) << Describe(steps);
    EXPECT_EQ(failed->rc, zelvo::ZLV_SD_CARD_ERROR) << Describe(steps);
  }
}

}  // namespace

namespace {

// The power wave promised the records up to the setup's stop time ("59 of
// 35062" for a file that holds 120), and a file cut after a whole record
// passed as whole. The promise is what the file and the trend index say: a
// whole wave of any length passes, one cut inside or after a record tells how
// many of the records the trend's span holds are whole.
TEST(DamagedCard, PowerWavePromisesWhatItsFileAndTheTrendIndexHold) {
  const struct {
    uint32_t records;
    uint32_t stopAfterSeconds;  // the setup's stop; 0: at the last trend record
    Cut cut;
    bool damaged;
    uint32_t whole, promised;
  } cases[] = {
      {1, 0, {}, false, 1, 1},
      {2, 0, {}, false, 2, 2},
      {3, 0, {}, false, 3, 3},
      {7, 0, {}, false, 7, 7},
      {12, 0, {}, false, 12, 12},
      {120, 7200, {}, false, 120, 120},
      {120, 7200, {Cut::Half}, true, 59, 120},
      {120, 0, {Cut::AfterRecord, 60}, true, 60, 120},
      {120, 0, {Cut::ZerosFromRecord, 100}, true, 100, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.records) + " records, damage " + std::to_string(c.damaged ? c.cut.kind : -1));
    ts::Card card;
    card.stores.push_back(ts::PowerWaveStore(1, c.records));
    card.stores.back().stopAfterSeconds = c.stopAfterSeconds;
    Trial trial(zelvo::test::MakeTempFolder("power-wave"), card);
    if (c.damaged) DamageFile(trial.root() + "/ZELVO/DATA/DAT00001/EVENTS/EVT00000.WAV", c.cut, Records{4, 14428});
    const std::vector<Step> steps = trial.DataStore(0);
    ASSERT_EQ(steps.back().what, "setup") << Describe(steps);
    const auto wave = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.what == "power wave"; });
    ASSERT_NE(wave, steps.end());
    for (const Step& s : steps) {
      if (&s == &*wave) continue;
      EXPECT_EQ(s.rc, 0) << s.what;
    }
    EXPECT_EQ(wave->rc, c.damaged ? zelvo::ZLV_STORE_ENDS_EARLY : zelvo::ZLV_NO_ERROR);
    EXPECT_EQ(At<uint32_t>(wave->bytes, 14), c.whole);
    if (c.damaged) {
      EXPECT_EQ(wave->shortfall.kind, zelvo::kShortfallWaveformRecords);
      EXPECT_EQ(wave->shortfall.whole, c.whole);
      EXPECT_EQ(wave->shortfall.promised, c.promised);
    }
    if (!c.damaged || !c.stopAfterSeconds) continue;
    // Asked to the end of the file (a window end of 0): the same promise, not
    // the records up to the setup's stop.
    const std::string out = zelvo::test::MakeTempFolder("power-wave-out");
    InstrumentLinkApp app(nullptr);
    ASSERT_EQ(app.InitDll((out + "/work").c_str()), 0);
    ASSERT_EQ(app.OpenFolder((trial.root() + "/ZELVO/DATA/").c_str()), 0);
    uint32_t found = 0;
    int32_t pixels = 0, records = 0, third = 0;
    ASSERT_EQ(app.QueryStoreList(3, 0, 0, &found, out.c_str(), "list"), 0);
    ASSERT_EQ(app.QueryTrendPixelInfo(1, &pixels, &records, &third), 0);
    ASSERT_EQ(app.QueryMeasurementOverview(1, out.c_str(), "overview"), 0);
    const int64_t start = static_cast<int64_t>(At<uint64_t>(Bytes(out + "/overview"), 38));
    EXPECT_EQ(app.QueryPowerWave(1, start, 0, out.c_str(), "wave"), zelvo::ZLV_STORE_ENDS_EARLY);
    zelvo::StoreShortfall s;
    ASSERT_EQ(app.QueryStoreShortfall(&s.kind, &s.whole, &s.promised), 0);
    EXPECT_EQ(s.whole, c.whole);
    EXPECT_EQ(s.promised, c.promised);
  }
}

}  // namespace

namespace {

// What is promised must not make a whole store end early: every store of
// every named card answers each query of the download without a warning.
TEST(DamagedCard, WholeStoresOfEveryNamedCardEndNothingEarly) {
  for (const std::string& name : ts::ProfileNames()) {
    ts::Card card = ts::Profile(name);
    std::vector<ts::DataStore> whole;
    for (const ts::DataStore& s : card.stores)
      if (!s.damaged) whole.push_back(s);
    card.stores = whole;
    Trial trial(zelvo::test::MakeTempFolder("whole-" + name), card);
    for (size_t i = 0; i < card.stores.size(); ++i)
      for (const Step& s : trial.DataStore(i))
        EXPECT_EQ(s.rc, 0) << name << " store " << card.stores[i].id << " " << s.what;
  }
}

}  // namespace

namespace {

// A card's USED.IDX whose bytes from `blankFrom` on read `blank` (0: none),
// or cut to `cutTo` bytes (0: not cut), and what its list answers and names.
struct IndexTail {
  const char* what;
  const char* folder;
  uint32_t kind;
  size_t blankFrom, cutTo;
  int32_t rc;
  std::vector<uint16_t> listed;
};
void ExpectIndexListed(const IndexTail& c, char blank) {
  SCOPED_TRACE(c.what);
  const ts::Card card = ts::Profile("events");
  const std::string base = zelvo::test::MakeTempFolder("blank-index");
  ts::MakeCard(base, card);
  const std::string folder = base + "/ZELVO/" + c.folder + "/";
  std::string used = zelvo::test::ReadFile(folder + "USED.IDX");
  if (c.blankFrom) std::fill(used.begin() + static_cast<long>(c.blankFrom), used.end(), blank);
  if (c.cutTo) used.resize(c.cutTo);
  zelvo::test::WriteFile(folder + "USED.IDX", used);
  InstrumentLinkApp app(nullptr);
  ASSERT_EQ(app.InitDll((base + "/work").c_str()), 0);
  ASSERT_EQ(app.OpenFolder(folder.c_str()), 0);
  uint32_t found = 0;
  EXPECT_EQ(app.QueryStoreList(c.kind, 0, 0, &found, base.c_str(), "list"), c.rc);
  const std::vector<uint8_t> list = Bytes(base + "/list");
  std::vector<uint16_t> ids;
  for (size_t at = 2; at + 59 <= list.size(); at += 59) ids.push_back(At<uint16_t>(list, at + 2));
  EXPECT_EQ(found, ids.size());
  EXPECT_EQ(ids, c.listed);
}

// DATA/USED.IDX of the demonstration card with its second half zero-filled
// (its size kept, as a power loss on a FAT card leaves it) listed 2 of the 5
// stores and answered 0, though stores 3 to 5 were whole with their folders
// there; SCREENS/USED.IDX zero-filled from byte 8 listed 1 of 2 screens with
// 0. Ids of 0 after the last other id are a zero-filled tail: the index is
// damaged (36), and the stores it has lost are found by their folders and
// files. An index cut at an id's end reads as a shorter whole one: the
// stores' own folders tell what it lost.
TEST(DamagedCard, RegressionAZeroFilledStoreIndexTailHidWholeStoresWithCode0) {
  const IndexTail cases[] = {
      {"data index, whole", "DATA", 3, 0, 0, 0, {1, 2, 3, 4, 5}},
      {"data index, its second half zeros", "DATA", 3, 12, 0, zelvo::ZLV_STORE_INDEX_DAMAGED, {1, 2, 3, 4, 5}},
      {"data index, zeros from its fourth id on", "DATA", 3, 16, 0, zelvo::ZLV_STORE_INDEX_DAMAGED, {1, 2, 3, 4, 5}},
      {"data index, zeros after its first id", "DATA", 3, 8, 0, zelvo::ZLV_STORE_INDEX_DAMAGED, {1, 2, 3, 4, 5}},
      {"data index, cut after its second id", "DATA", 3, 0, 12, zelvo::ZLV_STORE_INDEX_DAMAGED, {1, 2, 3, 4, 5}},
      {"screen index, zeros from byte 8", "SCREENS", 0, 8, 0, zelvo::ZLV_STORE_INDEX_DAMAGED, {1, 2}},
  };
  for (const IndexTail& c : cases) ExpectIndexListed(c, '\0');
}

// The same indexes erased (0xFF, as erased flash reads) from the middle on:
// DATA/USED.IDX listed 2 of the 5 stores and SCREENS/USED.IDX no screen, both
// with 0. Ids above a store number at the end (an id half erased among them)
// are an erased tail: damaged as a zero-filled one is, and the stores it has
// lost are found by their folders and files.
TEST(DamagedCard, RegressionAnErasedStoreIndexTailHidWholeStoresWithCode0) {
  const IndexTail cases[] = {
      {"data index, its second half erased", "DATA", 3, 12, 0, zelvo::ZLV_STORE_INDEX_DAMAGED, {1, 2, 3, 4, 5}},
      {"data index, erased from its fourth id on", "DATA", 3, 16, 0, zelvo::ZLV_STORE_INDEX_DAMAGED, {1, 2, 3, 4, 5}},
      {"data index, erased after its first id", "DATA", 3, 8, 0, zelvo::ZLV_STORE_INDEX_DAMAGED, {1, 2, 3, 4, 5}},
      {"screen index, its second half erased", "SCREENS", 0, 6, 0, zelvo::ZLV_STORE_INDEX_DAMAGED, {1, 2}},
  };
  for (const IndexTail& c : cases) ExpectIndexListed(c, '\xff');
}

}  // namespace

namespace {

// The promise of a store that ends early came from the setup's stop time,
// the stop it was set up for: store 1's TRD.IDX with its second half zeroed
// (the trend files whole) said "120 of 1,668,345 trend records are whole" for
// a store of 120 records set up to stop three years on, and a power wave of
// the whole card's logger stores answered 35, "120 of 34315" (their waveform
// files hold the records around their events, not a wave that runs with the
// trend). A promise comes from the store's own files: a whole store never
// warns, whatever its planned stop.
TEST(DamagedCard, RegressionAPromiseTakenFromTheSetupsPlannedStopWasAbsurd) {
  ts::Card card = ts::Profile("events");
  card.stores[0].stopAfterSeconds = 3 * 365 * 86400;
  const struct {
    const char* what;
    std::optional<Cut> cut;  // of TRD.IDX
    int32_t rc;
    uint32_t kind, whole, promised;
  } cases[] = {
      {"whole, set up to stop three years on", std::nullopt, 0, 0, 0, 0},
      // The second entry keeps its file and record count, not its times.
      {"its trend index's second half zeros", Cut{Cut::Half}, zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendIndexDamaged, 60, 120},
      {"its trend index cut after its first entry", Cut{Cut::AfterRecord, 1}, zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendRecords, 60, 120},
      {"its trend index zeroed from its second entry", Cut{Cut::ZerosFromRecord, 1}, zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendRecords, 60, 120},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = zelvo::test::MakeTempFolder("planned-stop");
    ts::MakeCard(base, card);
    const std::string data = base + "/ZELVO/DATA/";
    if (c.cut) {
      const std::string path = data + "DAT00001/TREND/TRD.IDX";
      if (c.cut->kind == Cut::Half) {
        std::string index = zelvo::test::ReadFile(path);
        std::fill(index.begin() + static_cast<long>(index.size() / 2), index.end(), '\0');
        zelvo::test::WriteFile(path, index);
      } else {
        DamageFile(path, *c.cut, Records{4, 20});
      }
    }
    InstrumentLinkApp app(nullptr);
    ASSERT_EQ(app.InitDll((base + "/work").c_str()), 0);
    ASSERT_EQ(app.OpenFolder(data.c_str()), 0);
    uint32_t found = 0;
    ASSERT_EQ(app.QueryStoreList(3, 0, 0, &found, base.c_str(), "list"), 0);
    int32_t pixels = 0, records = 0, third = 0;
    EXPECT_EQ(app.QueryTrendPixelInfo(1, &pixels, &records, &third), c.rc);
    zelvo::StoreShortfall s;
    if (c.rc) {
      ASSERT_EQ(app.QueryStoreShortfall(&s.kind, &s.whole, &s.promised), 0);
      EXPECT_EQ(s.kind, c.kind);
      EXPECT_EQ(s.whole, c.whole);
      EXPECT_EQ(s.promised, c.promised);
    }
    ASSERT_TRUE(GoesOn(app.QueryMeasurementOverview(1, base.c_str(), "overview")));
    const uint64_t firstPixelMs = At<uint64_t>(Bytes(base + "/overview"), 64);
    EXPECT_EQ(app.QueryMeasurementTrend(1, firstPixelMs, 120, base.c_str(), "trend"), c.rc);
    if (c.rc) {
      ASSERT_EQ(app.QueryStoreShortfall(&s.kind, &s.whole, &s.promised), 0);
      EXPECT_EQ(s.whole, c.whole);
      EXPECT_EQ(s.promised, c.promised);
    }
  }
  // The power wave of each logger store of the whole card: what its waveform file holds, and 0.
  const std::string base = zelvo::test::MakeTempFolder("logger-wave");
  ts::MakeCard(base, ts::Profile("events"));
  InstrumentLinkApp app(nullptr);
  ASSERT_EQ(app.InitDll((base + "/work").c_str()), 0);
  ASSERT_EQ(app.OpenFolder((base + "/ZELVO/DATA/").c_str()), 0);
  uint32_t found = 0;
  ASSERT_EQ(app.QueryStoreList(3, 0, 0, &found, base.c_str(), "list"), 0);
  for (uint32_t id : {1u, 2u, 3u}) {
    int32_t pixels = 0, records = 0, third = 0;
    ASSERT_EQ(app.QueryTrendPixelInfo(id, &pixels, &records, &third), 0);
    const std::string overview = "overview" + std::to_string(id), wave = "wave" + std::to_string(id);
    ASSERT_EQ(app.QueryMeasurementOverview(id, base.c_str(), overview.c_str()), 0);
    const int64_t start = static_cast<int64_t>(At<uint64_t>(Bytes(base + "/" + overview), 38));
    EXPECT_EQ(app.QueryPowerWave(id, start, start + int64_t{records} * 60000, base.c_str(), wave.c_str()), 0) << id;
    EXPECT_GT(At<uint32_t>(Bytes(base + "/" + wave), 14), 0u) << id;
  }
}

}  // namespace

namespace {

// The records of a trend file in order: each record's time (a time item, tag
// 265, gives the time of the record after it; the others follow at the
// interval) and the minimum word of its first value.
struct TrendRecord {
  uint64_t ms = 0;
  uint16_t minimum = 0;
  bool operator==(const TrendRecord&) const = default;
};
void PrintTo(const TrendRecord& r, std::ostream* os) { *os << r.ms << ":" << r.minimum; }
std::vector<TrendRecord> TrendRecords(const std::vector<uint8_t>& bytes, uint64_t startMs, uint32_t intervalMs) {
  std::vector<TrendRecord> out;
  const testlink::Decoded d = testlink::DecodeTaggedFile(bytes, false);
  if (d.sections.size() != 2) return out;
  std::optional<uint16_t> first;
  std::optional<uint64_t> given;
  for (const testlink::Block& b : d.sections[1].blocks) {
    if (b.tag == 265) {
      given = b.at<uint64_t>(0);
      continue;
    }
    const uint16_t word = static_cast<uint16_t>(b.tag << 5 | b.sub);
    if (!first) first = word;
    if (word != *first) continue;
    const uint64_t ms = given ? *given : out.empty() ? startMs : out.back().ms + intervalMs;
    given.reset();
    out.push_back({ms, b.at<uint16_t>(2)});
  }
  return out;
}

// Store 1's TRD.IDX with TRD00002.DAT starting 30 minutes before TRD00001.DAT
// ends (a clock set back during the recording) passed as whole: the trend
// answered 0 with 30 pairs of records at one time. With the entry two hours
// before the first record, the overview's span ended before it began (the
// dialog could not download the store at all). An entry whose start is its
// end gave the trend 61 records with 0. Each record keeps its own time, in
// time order, one a time (of two at one time the earlier file's); the span is
// the records' earliest to latest; the query that leaves records out or
// spans the step answers the warning with the step's file and times. An
// entry before the store's start gives its records no time of the store: they
// are left out and told.
TEST(DamagedCard, RegressionATrendIndexThatGoesBackPassedAsWhole) {
  constexpr uint64_t kMinute = 60000;
  const ts::Card card = ts::Profile("events");
  const ts::DataStore& store = card.stores[0];  // 120 one-minute records in two files of 60
  const uint64_t t0 = uint64_t{store.startSeconds} * 1000;
  struct Stretch {
    int64_t fromMinute;             // after t0
    uint32_t records, firstRecord;  // of the store's records as made, in their order
  };
  const struct {
    const char* what;
    int64_t secondStartMinute;  // TRD00002.DAT's entry's start, after t0
    bool startIsEnd;            // its end the same as its start
    int32_t pixelInfoRc;
    uint32_t kind, whole, promised;
    std::vector<Stretch> kept;
    int64_t stopMinute;    // the overview's stop, after t0
    int64_t stepAtMinute;  // where the step is, after t0
  } cases[] = {
      {"the second file 30 minutes back",
       30,
       false,
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendTimeBack,
       90,
       120,
       {{0, 60, 0}, {60, 30, 90}},
       89,
       30},
      // Before the store's start: no time of the store (its records are
      // counted where the file falls, after the first).
      {"the second file two hours before the first",
       -120,
       false,
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendOutsideTheStore,
       60,
       120,
       {{0, 60, 0}},
       59,
       60},
      {"the second file's start its end",
       60,
       true,
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendIndexDamaged,
       60,
       120,
       {{0, 60, 0}},
       59,
       60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = zelvo::test::MakeTempFolder("index-back");
    ts::MakeCard(base, card);
    const std::string data = base + "/ZELVO/DATA/";
    std::string index = zelvo::test::ReadFile(data + "DAT00001/TREND/TRD.IDX");
    const uint64_t start = t0 + static_cast<uint64_t>(c.secondStartMinute * static_cast<int64_t>(kMinute));
    const uint64_t end = c.startIsEnd ? start : start + 59 * kMinute;
    const uint32_t at[2] = {static_cast<uint32_t>(start / 1000), static_cast<uint32_t>(end / 1000)};
    std::memcpy(&index[24 + 4], &at[0], 4);
    std::memcpy(&index[24 + 12], &at[1], 4);
    zelvo::test::WriteFile(data + "DAT00001/TREND/TRD.IDX", index);

    InstrumentLinkApp app(nullptr);
    ASSERT_EQ(app.InitDll((base + "/work").c_str()), 0);
    ASSERT_EQ(app.OpenFolder(data.c_str()), 0);
    uint32_t found = 0;
    ASSERT_EQ(app.QueryStoreList(3, 0, 0, &found, base.c_str(), "list"), 0);
    int32_t pixels = 0, records = 0, third = 0;
    EXPECT_EQ(app.QueryTrendPixelInfo(1, &pixels, &records, &third), c.pixelInfoRc);
    EXPECT_EQ(records, static_cast<int32_t>(c.whole)) << "the records at times of their own";
    ASSERT_TRUE(GoesOn(app.QueryMeasurementOverview(1, base.c_str(), "overview")));
    const std::vector<uint8_t> overview = Bytes(base + "/overview");
    const uint64_t firstPixelMs = At<uint64_t>(overview, 64), stopMs = At<uint64_t>(overview, 48);
    EXPECT_EQ(firstPixelMs, t0 + static_cast<uint64_t>(c.kept.front().fromMinute * int64_t{kMinute}));
    EXPECT_EQ(stopMs, t0 + static_cast<uint64_t>(c.stopMinute * int64_t{kMinute}));
    EXPECT_LT(At<uint64_t>(overview, 38), stopMs) << "the span begins before it ends";

    ASSERT_EQ(app.QueryMeasurementTrend(1, firstPixelMs, static_cast<uint32_t>(records), base.c_str(), "trend"),
              zelvo::ZLV_STORE_ENDS_EARLY);
    zelvo::StoreShortfall s;
    ASSERT_EQ(app.QueryStoreShortfall(&s.kind, &s.whole, &s.promised), 0);
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.whole, c.whole);
    EXPECT_EQ(s.promised, c.promised);
    uint32_t file = 0;
    uint64_t stepAt = 0, stepAfter = 0;
    ASSERT_EQ(app.QueryTrendTimeStep(&file, &stepAt, &stepAfter), 0);
    EXPECT_EQ(file, 2u);
    EXPECT_EQ(stepAt, t0 + static_cast<uint64_t>(c.stepAtMinute * int64_t{kMinute}));
    EXPECT_EQ(stepAfter, t0 + 59 * kMinute) << "the latest record before it";

    std::vector<TrendRecord> want;
    for (const Stretch& k : c.kept)
      for (uint32_t r = 0; r < k.records; ++r)
        want.push_back({t0 + static_cast<uint64_t>((k.fromMinute + r) * int64_t{kMinute}),
                        ts::TrendRecordWord(store, k.firstRecord + r, 0, 0)});
    EXPECT_EQ(TrendRecords(Bytes(base + "/trend"), firstPixelMs, 60000), want);
  }
}

}  // namespace

namespace {

// A LIMITS.BIN with a zero-filled tail gave its zeros as limits with 0. A
// limits set has frequency limits: zeros there and after them, behind limits
// that are not, are a zero-filled tail, and the query fails with the code
// whose message names the file.
TEST(DamagedCard, RegressionAZeroFilledTailOfLimitsWasTakenAsData) {
  const ts::Card card = ts::Profile("events");  // store 4 the monitor with its report
  const struct {
    const char* file;
    uint32_t store;
    size_t zerosFrom;  // 0: half the file
  } cases[] = {
      {"DAT00004/LIMITS.BIN", 4, 0},
      // The frequency limits and what follows them (the record's last 52 bytes).
      {"DAT00004/LIMITS.BIN", 4, 4 + 4 + 40 + 432 + 476},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.zerosFrom));
    const std::string base = zelvo::test::MakeTempFolder("zero-limits");
    ts::MakeCard(base, card);
    const std::string data = base + "/ZELVO/DATA/";
    std::string bytes = zelvo::test::ReadFile(data + c.file);
    std::fill(bytes.begin() + static_cast<long>(c.zerosFrom ? c.zerosFrom : bytes.size() / 2), bytes.end(), '\0');
    zelvo::test::WriteFile(data + c.file, bytes);
    InstrumentLinkApp app(nullptr);
    ASSERT_EQ(app.InitDll((base + "/work").c_str()), 0);
    ASSERT_EQ(app.OpenFolder(data.c_str()), 0);
    uint32_t found = 0;
    ASSERT_EQ(app.QueryStoreList(3, 0, 0, &found, base.c_str(), "list"), 0);
    std::vector<int32_t> buffer(133);
    EXPECT_EQ(app.QueryDirectLimits(c.store, buffer.data()), zelvo::ZLV_LIMITS_DAMAGED);
    EXPECT_NE(std::string(zelvo::ResultCodeMessage(zelvo::ZLV_LIMITS_DAMAGED)).find("LIMITS.BIN"), std::string::npos);
  }
}

}  // namespace

namespace {

// A card of the events profile (store 1 a logger with events, 5 a power
// wave) and a logger of no channel as store 6.
ts::Card CardWithALoggerOfNoChannel() {
  ts::Card card = ts::Profile("events");
  ts::DataStore none = ts::EventLogger(6, 0);
  none.title = "No channel";
  for (ts::Parameter& p : none.parameters) p.mask = 0;
  card.stores.push_back(none);
  return card;
}

// The masks, 2 bytes, 4 carried, 148 of user settings and 8 carried.
constexpr size_t kSetupFromTheMasks = 312;

// A store's SETUP.BIN whose last `fromEnd` bytes (0: its second half) read
// `blank`, and what every query of the setup answers.
struct SetupTail {
  const char* what;
  uint32_t store;
  size_t fromEnd;
  int32_t rc;
};
void ExpectSetupQueries(const ts::Card& card, const SetupTail& c, char blank) {
  SCOPED_TRACE(c.what);
  const std::string base = zelvo::test::MakeTempFolder("blank-setup");
  ts::MakeCard(base, card);
  const std::string data = base + "/ZELVO/DATA/";
  char file[32];
  std::snprintf(file, sizeof file, "DAT%05u/SETUP.BIN", c.store);
  std::string bytes = zelvo::test::ReadFile(data + file);
  const size_t from = c.fromEnd ? bytes.size() - c.fromEnd : bytes.size() / 2;
  std::fill(bytes.begin() + static_cast<long>(from), bytes.end(), blank);
  zelvo::test::WriteFile(data + file, bytes);

  InstrumentLinkApp app(nullptr);
  ASSERT_EQ(app.InitDll((base + "/work").c_str()), 0);
  ASSERT_EQ(app.OpenFolder(data.c_str()), 0);
  uint32_t found = 0;
  ASSERT_EQ(app.QueryStoreList(3, 0, 0, &found, base.c_str(), "list"), 0);
  EXPECT_EQ(found, card.stores.size()) << "the store stays listed";
  int32_t pixels = 0, records = 0, third = 0;
  EXPECT_EQ(app.QueryTrendPixelInfo(c.store, &pixels, &records, &third), c.rc);
  EXPECT_EQ(app.QueryMeasurementOverview(c.store, base.c_str(), "overview"), c.rc);
  const uint64_t startMs = uint64_t{card.stores[c.store - 1].startSeconds} * 1000;
  EXPECT_EQ(app.QueryMeasurementTrend(c.store, startMs, 10, base.c_str(), "trend"), c.rc);
  // The setup alone, in a library that has asked nothing of the store yet.
  InstrumentLinkApp fresh(nullptr);
  ASSERT_EQ(fresh.InitDll((base + "/fresh").c_str()), 0);
  ASSERT_EQ(fresh.OpenFolder(data.c_str()), 0);
  ASSERT_EQ(fresh.QueryStoreList(3, 0, 0, &found, base.c_str(), "fresh-list"), 0);
  std::vector<int32_t> buffer(1500, -1);
  EXPECT_EQ(fresh.QueryDirectSetup(c.store, buffer.data()), c.rc);
  EXPECT_EQ(buffer[0], 1);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(buffer.data())[12], c.rc == 0 ? 1 : 0) << "the valid flag";
  EXPECT_EQ(fresh.QuerySetup(c.store, base.c_str(), "setup"), c.rc);
  EXPECT_EQ(fs::exists(base + "/setup"), c.rc == 0);
}

// A SETUP.BIN whose second half is zeros (its size kept, as a power loss on a
// FAT card leaves it) passed: the setup gave its zeros as settings with 0,
// the overview 0 with no value (its channel masks read 0), the trend 0 with
// no record, and the download dialog said "Error decoding time". A record
// holds a value of each logged channel: a trend that holds values was logged
// on channels the setup no longer has. Setup, pixel information, overview and
// trend fail with the code whose text names the file. A logger of no
// channel, whose trend files hold their revision word alone, keeps its setup
// with zeros from its masks on.
TEST(DamagedCard, RegressionASetupWithAZeroFilledSecondHalfWasTakenAsData) {
  const ts::Card card = CardWithALoggerOfNoChannel();
  const SetupTail cases[] = {
      {"a logger, its second half", 1, 0, zelvo::ZLV_SETUP_DAMAGED},
      {"a logger, from its channel masks on", 1, kSetupFromTheMasks, zelvo::ZLV_SETUP_DAMAGED},
      {"a power wave, its second half", 5, 0, zelvo::ZLV_SETUP_DAMAGED},
      {"a logger of no channel, from its masks on", 6, kSetupFromTheMasks, zelvo::ZLV_NO_ERROR},
  };
  for (const SetupTail& c : cases) ExpectSetupQueries(card, c, '\0');
  EXPECT_NE(std::string(zelvo::ResultCodeMessage(zelvo::ZLV_SETUP_DAMAGED)).find("SETUP.BIN"), std::string::npos);
}

// The same setups with their tail erased (0xFF, as erased flash reads): Setup
// and DirectSetup answered 0 with the 0xFF bytes as settings, the masks
// naming channels 4 to 7 that no instrument has. An erased tail is damage as
// a zero-filled one is, for a logger of no channel too.
TEST(DamagedCard, RegressionASetupWithAnErasedSecondHalfWasTakenAsData) {
  const ts::Card card = CardWithALoggerOfNoChannel();
  const SetupTail cases[] = {
      {"a logger, its second half", 1, 0, zelvo::ZLV_SETUP_DAMAGED},
      {"a logger, from its channel masks on", 1, kSetupFromTheMasks, zelvo::ZLV_SETUP_DAMAGED},
      {"a power wave, its second half", 5, 0, zelvo::ZLV_SETUP_DAMAGED},
      {"a logger of no channel, from its masks on", 6, kSetupFromTheMasks, zelvo::ZLV_SETUP_DAMAGED},
  };
  for (const SetupTail& c : cases) ExpectSetupQueries(card, c, '\xff');
}

}  // namespace

namespace {

// ---- a trend index written anew ---------------------------------------------

// One 20-byte entry of TRD.IDX: its file, its records and the times of its
// first and last record (instrument milliseconds); `erased` gives the entry as
// erased flash reads, 0xFF throughout.
struct IndexEntry {
  uint16_t file = 0, rows = 0;
  uint64_t startMs = 0, endMs = 0;
  bool erased = false;
};
std::string IndexEntryBytes(const IndexEntry& e) {
  std::string b(20, e.erased ? '\xff' : '\0');
  if (e.erased) return b;
  auto put = [&b](size_t at, uint64_t v, size_t n) {
    for (size_t i = 0; i < n; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  put(0, e.file, 2);
  put(2, e.rows, 2);
  put(4, e.startMs / 1000, 4);
  put(8, e.startMs % 1000, 2);
  put(12, e.endMs / 1000, 4);
  put(16, e.endMs % 1000, 2);
  return b;
}
// Revision 16, the entries, the end mark (file number 0xFFFF, the rest 0).
std::string TrendIndexBytes(const std::vector<IndexEntry>& entries) {
  std::string b("\x10\0\0\0", 4);
  for (const IndexEntry& e : entries) b += IndexEntryBytes(e);
  return b + std::string("\xff\xff", 2) + std::string(18, '\0');
}

// A trend file of `records` records whose minimum words follow `values` (from
// record 0), laid out as the instrument writes it: revision, then per record
// every logged value's four words.
std::string TrendFileBytes(const ts::DataStore& s, const ts::ValueFormula& values, uint32_t records) {
  uint32_t logged = 0;
  for (const ts::Parameter& p : s.parameters) logged += static_cast<uint32_t>(__builtin_popcount(p.mask));
  std::string b("\x10\0\0\0", 4);
  for (uint32_t r = 0; r < records; ++r)
    for (uint32_t v = 0; v < logged; ++v)
      for (uint32_t w = 0; w < 4; ++w) {
        const uint16_t word = values.Word(r, v, w);
        b += static_cast<char>(word & 0xFF);
        b += static_cast<char>(word >> 8);
      }
  return b;
}

// Store 1 of the card is a one-minute logger of 120 records from t0: its
// TRD.IDX rewritten, nested (a five-record TRD00003.DAT inside TRD00001.DAT's
// span, TRD00002.DAT moved to start half-way through TRD00001.DAT; or two
// files inside its span), with an
// erased entry, with times outside the store (2137, the instrument's epoch,
// 0xFFFFFFFF s), a complete index of one-record files shuffled, and TRD.OVR
// with TRD00002.DAT deleted. The nested index kept 120 records, 30 of them at
// times TRD00001.DAT holds ("120 of 125"), and dropped TRD00001.DAT's at
// TRD00003.DAT's times when the inner file was listed first; the erased entry
// ended the index with 0 and 60 of 120 records; a time outside the store was
// followed (a trend of 2137, a span from the epoch that the dialog could not
// show), or dropped its records with 0; the shuffled index asked about a
// loss of none; the deleted files gave no trend at all. Every record that is
// whole and has a time of the store is kept once, at its own time, in time
// order, whichever order the index lists its entries in; what is not is
// counted and said, naming the file.
TEST(DamagedCard, RegressionTrendIndexEntriesNestedErasedOrOutsideTheStoreKeptRecordsTwiceOrDroppedThemSilently) {
  constexpr uint64_t kMinute = 60000;
  ts::Card made = ts::Profile("events");
  const ts::DataStore& store = made.stores[0];
  const uint64_t t0 = uint64_t{store.startSeconds} * 1000;
  const ts::ValueFormula inner{5000, 1, 16, 4};  // the values of the files written inside it
  auto at = [t0](int64_t minute) { return t0 + static_cast<uint64_t>(minute * static_cast<int64_t>(kMinute)); };
  auto entry = [&](uint16_t file, uint16_t rows, int64_t fromMinute) {
    return IndexEntry{file, rows, at(fromMinute), at(fromMinute + rows - 1)};
  };
  const IndexEntry f1 = entry(1, 60, 0), f2 = entry(2, 60, 60), f3 = entry(3, 5, 10), f2Back = entry(2, 60, 30);
  constexpr uint64_t k2137 = 4007750400ull * 1000;  // 2137-01-01 00:00 in the instrument's time
  struct Kept {
    int64_t fromMinute;
    uint32_t records, firstRecord;  // of the values of the source below, in their order
    bool inner = false;             // TRD00003.DAT's values, else the store's as made
  };
  const struct {
    const char* what;
    std::vector<IndexEntry> entries;
    uint32_t recordsPerFile;  // of the card as made (one-record files for the shuffled index)
    int innerFiles;           // TRD00003.DAT written (5 records), and TRD00004.DAT (3)
    bool deleteFiles;         // TRD.OVR and TRD00002.DAT deleted
    int32_t pixelInfoRc, records;
    int32_t trendRc;
    uint32_t kind, whole, promised, stepFile;
    std::vector<Kept> kept;
  } cases[] = {
      {"a file nested in the first, the second moved back",
       {f1, f3, f2Back},
       60,
       true,
       false,
       zelvo::ZLV_STORE_ENDS_EARLY,
       90,
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendTimeBack,
       90,
       125,
       2,
       {{0, 60, 0}, {60, 30, 90}}},
      {"the nested file listed first",
       {f3, f1, f2Back},
       60,
       true,
       false,
       zelvo::ZLV_STORE_ENDS_EARLY,
       90,
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendTimeBack,
       90,
       125,
       2,
       {{0, 60, 0}, {60, 30, 90}}},
      {"the nested file listed first, the second where it was",
       {f3, f1, f2},
       60,
       true,
       false,
       zelvo::ZLV_STORE_ENDS_EARLY,
       120,
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendTimeBack,
       120,
       125,
       3,
       {{0, 120, 0}}},
      // The second nested one asked the first nested one's span alone.
      {"two files nested in the first",
       {f1, f3, entry(4, 3, 20), f2},
       60,
       2,
       false,
       zelvo::ZLV_STORE_ENDS_EARLY,
       120,
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendTimeBack,
       120,
       128,
       3,
       {{0, 120, 0}}},
      {"its second entry erased",
       {f1, {.erased = true}},
       60,
       false,
       false,
       zelvo::ZLV_STORE_ENDS_EARLY,
       60,
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendIndexEntryErased,
       60,
       120,
       2,
       {{0, 60, 0}}},
      {"its second of three entries erased",
       {entry(1, 40, 0), {.erased = true}, entry(3, 40, 80)},
       40,
       false,
       false,
       zelvo::ZLV_STORE_ENDS_EARLY,
       80,
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendIndexEntryErased,
       80,
       120,
       2,
       {{0, 40, 0}, {80, 40, 80}}},
      {"its second entry in 2137",
       {f1, IndexEntry{2, 60, k2137, k2137 + 59 * kMinute}},
       60,
       false,
       false,
       zelvo::ZLV_STORE_ENDS_EARLY,
       60,
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendOutsideTheStore,
       60,
       120,
       2,
       {{0, 60, 0}}},
      {"its second entry at the instrument's epoch",
       {f1, IndexEntry{2, 60, 0, 59 * kMinute}},
       60,
       false,
       false,
       zelvo::ZLV_STORE_ENDS_EARLY,
       60,
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendOutsideTheStore,
       60,
       120,
       2,
       {{0, 60, 0}}},
      {"its first entry at the instrument's epoch",
       {IndexEntry{1, 60, 0, 59 * kMinute}, f2},
       60,
       false,
       false,
       zelvo::ZLV_STORE_ENDS_EARLY,
       60,
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendOutsideTheStore,
       60,
       120,
       1,
       {{60, 60, 60}}},
      {"its second entry starting and ending at 0xFFFFFFFF s",
       {f1, IndexEntry{2, 60, 0xFFFFFFFFull * 1000, 0xFFFFFFFFull * 1000}},
       60,
       false,
       false,
       zelvo::ZLV_STORE_ENDS_EARLY,
       60,
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendIndexDamaged,
       60,
       120,
       2,
       {{0, 60, 0}}},
      {"a complete index of one-record files, shuffled", {}, 1, false, false, 0, 120, 0, 0, 0, 0, 0, {{0, 120, 0}}},
      // The pixel information and the overview read no trend file: the
      // overview's pixels are gone, the index's records told.
      {"TRD.OVR and TRD00002.DAT deleted",
       {f1, f2},
       60,
       false,
       true,
       zelvo::ZLV_STORE_ENDS_EARLY,
       120,
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendRecords,
       60,
       120,
       0,
       {{0, 60, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ts::Card card = made;
    card.stores[0].recordsPerFile = c.recordsPerFile;
    const std::string base = zelvo::test::MakeTempFolder("index-entries");
    ts::MakeCard(base, card);
    const std::string data = base + "/ZELVO/DATA/", trend = data + "DAT00001/TREND/";
    std::vector<IndexEntry> entries = c.entries;
    if (entries.empty()) {
      // Each record its own file at its own time, listed in an order of no time.
      for (uint16_t k = 0; k < 120; ++k) entries.push_back(entry(static_cast<uint16_t>(k + 1), 1, k));
      std::mt19937 gen(89);
      std::shuffle(entries.begin(), entries.end(), gen);
    }
    zelvo::test::WriteFile(trend + "TRD.IDX", TrendIndexBytes(entries));
    if (c.innerFiles > 0) zelvo::test::WriteFile(trend + "TRD00003.DAT", TrendFileBytes(store, inner, 5));
    if (c.innerFiles > 1) zelvo::test::WriteFile(trend + "TRD00004.DAT", TrendFileBytes(store, inner, 3));
    if (c.deleteFiles) {
      fs::remove(trend + "TRD.OVR");
      fs::remove(trend + "TRD00002.DAT");
    }

    InstrumentLinkApp app(nullptr);
    ASSERT_EQ(app.InitDll((base + "/work").c_str()), 0);
    ASSERT_EQ(app.OpenFolder(data.c_str()), 0);
    uint32_t found = 0;
    ASSERT_EQ(app.QueryStoreList(3, 0, 0, &found, base.c_str(), "list"), 0);
    int32_t pixels = 0, records = 0, third = 0;
    EXPECT_EQ(app.QueryTrendPixelInfo(1, &pixels, &records, &third), c.pixelInfoRc);
    EXPECT_EQ(records, c.records);
    ASSERT_TRUE(GoesOn(app.QueryMeasurementOverview(1, base.c_str(), "overview")));
    const std::vector<uint8_t> overview = Bytes(base + "/overview");
    const uint64_t startMs = At<uint64_t>(overview, 38), stopMs = At<uint64_t>(overview, 48),
                   firstPixelMs = At<uint64_t>(overview, 64);
    const Kept& first = c.kept.front();
    const Kept& last = c.kept.back();
    EXPECT_EQ(firstPixelMs, at(first.fromMinute)) << "the first record at a time of the store";
    EXPECT_EQ(startMs, firstPixelMs - kMinute);
    EXPECT_EQ(stopMs, c.deleteFiles ? at(119) : at(last.fromMinute + last.records - 1))
        << "the last record at a time of the store";

    const uint32_t asked = static_cast<uint32_t>((stopMs - firstPixelMs) / kMinute + 1);
    EXPECT_EQ(app.QueryMeasurementTrend(1, firstPixelMs, asked, base.c_str(), "trend"), c.trendRc);
    zelvo::StoreShortfall s;
    if (c.trendRc) {
      ASSERT_EQ(app.QueryStoreShortfall(&s.kind, &s.whole, &s.promised), 0);
      EXPECT_EQ(s.kind, c.kind);
      EXPECT_EQ(s.whole, c.whole);
      EXPECT_EQ(s.promised, c.promised);
    }
    if (c.stepFile) {
      uint64_t stepAt = 0, stepAfter = 0;
      ASSERT_EQ(app.QueryTrendTimeStep(&s.stepFile, &stepAt, &stepAfter), 0);
      EXPECT_EQ(s.stepFile, c.stepFile);
    }
    std::vector<TrendRecord> want;
    for (const Kept& k : c.kept)
      for (uint32_t r = 0; r < k.records; ++r)
        want.push_back({at(k.fromMinute + r), k.inner ? inner.Word(k.firstRecord + r, 0, 0)
                                                      : ts::TrendRecordWord(store, k.firstRecord + r, 0, 0)});
    EXPECT_EQ(TrendRecords(Bytes(base + "/trend"), firstPixelMs, kMinute), want);
  }
}

}  // namespace

namespace {

// Store 4's LIMITS.BIN with its second half 0xFF (erased, its size kept, as
// erased flash reads), or erased from its frequency limits on, gave the 0xFF
// bytes as limits with 0. An erased tail is damage as a zero-filled one is:
// the query fails with the code whose message names the file; erased whole,
// the file reads a revision of none and fails as a damaged file.
TEST(DamagedCard, RegressionAnErasedTailOfLimitsWasTakenAsData) {
  const ts::Card card = ts::Profile("events");           // store 4 the monitor with its report
  constexpr size_t kFrequency = 4 + 4 + 40 + 432 + 476;  // the frequency limits, the record's last 52 bytes
  const struct {
    const char* what;
    size_t erasedFrom;  // SIZE_MAX: half the file
    int32_t rc;
  } cases[] = {
      {"its second half erased", SIZE_MAX, zelvo::ZLV_LIMITS_DAMAGED},
      {"erased from its frequency limits on", kFrequency, zelvo::ZLV_LIMITS_DAMAGED},
      {"erased whole", 0, zelvo::ZLV_SD_CARD_ERROR},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = zelvo::test::MakeTempFolder("erased-limits");
    ts::MakeCard(base, card);
    const std::string data = base + "/ZELVO/DATA/", path = data + "DAT00004/LIMITS.BIN";
    std::string bytes = zelvo::test::ReadFile(path);
    ASSERT_GT(bytes.size(), kFrequency);
    std::fill(bytes.begin() + static_cast<long>(c.erasedFrom == SIZE_MAX ? bytes.size() / 2 : c.erasedFrom),
              bytes.end(), '\xff');
    zelvo::test::WriteFile(path, bytes);
    InstrumentLinkApp app(nullptr);
    ASSERT_EQ(app.InitDll((base + "/work").c_str()), 0);
    ASSERT_EQ(app.OpenFolder(data.c_str()), 0);
    uint32_t found = 0;
    ASSERT_EQ(app.QueryStoreList(3, 0, 0, &found, base.c_str(), "list"), 0);
    std::vector<int32_t> buffer(133, 0x5A5A5A5A);
    EXPECT_EQ(app.QueryDirectLimits(4, buffer.data()), c.rc);
    // Its revision word, then a block of no limits: none of the erased bytes.
    EXPECT_TRUE(std::all_of(buffer.begin() + 1, buffer.end(), [](int32_t v) { return v == 0; }));
  }
  EXPECT_NE(std::string(zelvo::ResultCodeMessage(zelvo::ZLV_LIMITS_DAMAGED)).find("LIMITS.BIN"), std::string::npos);
}

// MEAS.ADM with its second half zero-filled (its size kept, as a power loss on
// a FAT card leaves it) or erased gave the power wave of stores 1, 2, 3 and
// the power-wave store 5 with 0, its waveforms scaled by the blank bytes, or
// failed as "Unspecified error during reading from SD-Card". Chunks that run
// into a blank tail are damage: of the queries the download asks of the
// store, in its order, those before the first that reads the file answer as
// on the whole card, and that one fails with the code whose message names
// the file.
TEST(DamagedCard, RegressionAnAdministrationFileWithABlankSecondHalfScaledTheWaveformsByItsBlanks) {
  const ts::Card card = ts::Profile("events");
  for (const char blank : {'\0', '\xff'}) {
    for (const uint32_t id : {1u, 2u, 3u, 5u}) {
      SCOPED_TRACE("store " + std::to_string(id) + (blank ? ", erased" : ", zero-filled"));
      Trial trial(zelvo::test::MakeTempFolder("blank-admin"), card);
      char file[32];
      std::snprintf(file, sizeof file, "DAT%05u/MEAS.ADM", id);
      const std::string path = trial.root() + "/ZELVO/DATA/" + file;
      std::string bytes = zelvo::test::ReadFile(path);
      std::fill(bytes.begin() + static_cast<long>(bytes.size() / 2), bytes.end(), blank);
      zelvo::test::WriteFile(path, bytes);
      size_t index = 0;
      while (card.stores[index].id != id) ++index;
      const std::vector<Step> steps = trial.DataStore(index);
      const auto failed = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return !GoesOn(s.rc); });
      ASSERT_NE(failed, steps.end()) << Describe(steps);
      EXPECT_EQ(failed->rc, zelvo::ZLV_ADMIN_DAMAGED) << Describe(steps);
      for (auto s = steps.begin(); s != failed; ++s) {
        EXPECT_EQ(s->rc, s->wholeRc) << s->what;
        EXPECT_TRUE(s->bytes == s->whole) << s->what;
      }
    }
  }
  EXPECT_NE(std::string(zelvo::ResultCodeMessage(zelvo::ZLV_ADMIN_DAMAGED)).find("MEAS.ADM"), std::string::npos);
}

}  // namespace

namespace {

// A screen file or a task file deleted while the index still names it gave
// the list with the others alone and 0: nothing said that a listed screen or
// task was missing. The list names it as an invalid store (no time), in its
// place, and answers 0; the others are listed as on the whole card.
TEST(DamagedCard, RegressionADeletedScreenOrTaskFileLeftItsListWithoutAWord) {
  const ts::Card card = ts::Profile("download");  // two screens, a task
  ASSERT_EQ(card.screens.size(), 2u);
  ASSERT_EQ(card.tasks.size(), 1u);
  const struct {
    const char* folder;
    const char* file;
    uint32_t kind;
    std::vector<std::pair<uint16_t, std::string>> listed;  // id, name
  } cases[] = {
      {"SCREENS", "SCRN0002.INT", 0, {{1, card.screens[0].name}, {2, "Invalid Store"}}},
      {"SCREENS", "SCRN0001.INT", 0, {{1, "Invalid Store"}, {2, card.screens[1].name}}},
      {"TASKS", "TASK1.BIN", 2, {{static_cast<uint16_t>(card.tasks[0].id), "Invalid Store"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + "/" + c.file);
    const std::string base = zelvo::test::MakeTempFolder("deleted-screen");
    ts::MakeCard(base, card);
    const std::string folder = base + "/ZELVO/" + c.folder + "/";
    ASSERT_TRUE(fs::remove(folder + c.file));
    InstrumentLinkApp app(nullptr);
    ASSERT_EQ(app.InitDll((base + "/work").c_str()), 0);
    ASSERT_EQ(app.OpenFolder(folder.c_str()), 0);
    uint32_t found = 0;
    ASSERT_EQ(app.QueryStoreList(c.kind, 0, 0, &found, base.c_str(), "list"), 0);
    EXPECT_EQ(found, c.listed.size());
    const std::vector<uint8_t> list = Bytes(base + "/list");
    std::vector<std::pair<uint16_t, std::string>> listed;
    for (size_t at = 2; at + 59 <= list.size(); at += 59) {
      // The entry's name: the text of its last 40 bytes up to its first 0.
      const char* name = reinterpret_cast<const char*>(list.data() + at + 19);
      listed.push_back({At<uint16_t>(list, at + 2), std::string(name, strnlen(name, 40))});
    }
    EXPECT_EQ(listed, c.listed);
  }
}

}  // namespace

namespace {

// Bytes [from, from + length) of a card file (to its end when length is 0)
// set to `blank`, the file's size kept.
void BlankBytes(const std::string& path, size_t from, size_t length, char blank) {
  std::string bytes = zelvo::test::ReadFile(path);
  ASSERT_LT(from, bytes.size()) << path;
  const size_t to = length ? std::min(bytes.size(), from + length) : bytes.size();
  std::fill(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to), blank);
  zelvo::test::WriteFile(path, bytes);
}

// Store files of the trial card with their tail erased (0xFF, as erased flash
// reads), their size kept: the trend of store 1 answered 0 with 120 records,
// 31 of them made of the 0xFF bytes at the times of the records lost (a flat
// 220 V on every phase once scaled), the overview drew its erased pixels, the
// event list, events and power wave answered 0 with the erased records. An
// erased tail is told as a zero-filled one is: the whole records before it
// are kept, each at its own time, and the first query that reads the file
// warns with their count and what the store promised. A waveform record
// erased inside its file ends what is whole as one of time 0 does.
TEST(DamagedCard, RegressionAnErasedTailOfAStoreFileWasTakenAsData) {
  const ts::Card card = TrialCard();
  constexpr size_t kHalf = SIZE_MAX;
  const struct {
    const char* file;
    size_t fromRecord;  // kHalf: the file's second half
    size_t records;     // erased from there on, 0: to the file's end
    const char* query;
    uint32_t kind, whole, promised;
  } cases[] = {
      // Store 1: 120 one-minute records in two files of 60, 12 pixels, 3 events.
      {"DAT00001/TREND/TRD00001.DAT", kHalf, 0, "trend", zelvo::kShortfallTrendRecords, 89, 120},
      {"DAT00001/TREND/TRD00001.DAT", 30, 0, "trend", zelvo::kShortfallTrendRecords, 90, 120},
      {"DAT00001/TREND/TRD00002.DAT", kHalf, 0, "trend", zelvo::kShortfallTrendRecords, 89, 120},
      {"DAT00001/TREND/TRD.OVR", 6, 0, "pixel information", zelvo::kShortfallOverviewPixels, 6, 12},
      {"DAT00001/TREND/TRD.OVR", 6, 0, "overview", zelvo::kShortfallOverviewPixels, 6, 12},
      {"DAT00001/EVENTS/EVT00000.BIN", kHalf, 0, "event list", zelvo::kShortfallEvents, 1, 3},
      {"DAT00001/EVENTS/EVT00000.CYC", kHalf, 0, "events", zelvo::kShortfallEvents, 1, 3},
      {"DAT00001/EVENTS/EVT00000.WAV", kHalf, 0, "events", zelvo::kShortfallEvents, 1, 3},
      // Store 4: a power wave of 10 records; store 5: 40 records in files of 15.
      // Its middle falls on record 5's last word: erased, that record is lost too.
      {"DAT00004/EVENTS/EVT00000.WAV", kHalf, 0, "power wave", zelvo::kShortfallWaveformRecords, 4, 10},
      {"DAT00004/EVENTS/EVT00000.WAV", 5, 0, "power wave", zelvo::kShortfallWaveformRecords, 5, 10},
      // One record erased inside the file: a record of time 0xFFFFFFFF s is none.
      {"DAT00004/EVENTS/EVT00000.WAV", 5, 1, "power wave", zelvo::kShortfallWaveformRecords, 5, 10},
      {"DAT00005/TREND/TRD00002.DAT", kHalf, 0, "trend", zelvo::kShortfallTrendRecords, 32, 40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " from " + (c.fromRecord == kHalf ? "half" : std::to_string(c.fromRecord)));
    Trial trial(zelvo::test::MakeTempFolder("erased-tail"), card);
    const std::string path = trial.root() + "/ZELVO/DATA/" + c.file;
    const std::string store = std::string(c.file).substr(3, 5);
    const size_t index = store == "00001" ? 0 : store == "00004" ? 2 : 3;
    const Records r = *RecordsOf(fs::path(path).filename().string(), &card.stores[index]);
    const size_t from = c.fromRecord == kHalf ? fs::file_size(path) / 2 : r.header + c.fromRecord * r.size;
    BlankBytes(path, from, c.records * r.size, '\xff');
    std::vector<Step> steps = trial.DataStore(index);
    for (Step& s : steps) s.verdict = Judge(s);
    const auto it = std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return s.what == c.query; });
    ASSERT_NE(it, steps.end()) << Describe(steps);
    EXPECT_EQ(it->rc, zelvo::ZLV_STORE_ENDS_EARLY) << Describe(steps);
    EXPECT_EQ(it->shortfall.kind, c.kind);
    EXPECT_EQ(it->shortfall.whole, c.whole);
    EXPECT_EQ(it->shortfall.promised, c.promised);
    for (const Step& s : steps) EXPECT_NE(s.verdict, Verdict::Silent) << s.what << ":" << Describe(steps);
  }
}

// A block of store 1's TRD00001.DAT erased (720 bytes of 0xFF) or never
// written (720 bytes of zeros) inside the file, at bytes 400, 1000 or 2000:
// the trend answered 0 with 120 records, 11 of them (those the block lies in,
// whole or in part) made of its bytes. A record a value of which has the
// status word 0xFFFF, one of zeros throughout, and one the zeros of such a
// record run into beyond its own last status word, are no records of the
// card: the trend keeps the others at their own times and tells "109 of 120".
TEST(DamagedCard, RegressionABlankBlockInsideATrendFileBecameRecords) {
  const ts::Card card = TrialCard();
  for (const char blank : {'\xff', '\0'})
    for (const size_t at : {400, 1000, 2000}) {
      SCOPED_TRACE(std::string(blank ? "erased" : "zeros") + " at " + std::to_string(at));
      Trial trial(zelvo::test::MakeTempFolder("blank-block"), card);
      BlankBytes(trial.root() + "/ZELVO/DATA/DAT00001/TREND/TRD00001.DAT", at, 720, blank);
      std::vector<Step> steps = trial.DataStore(0);
      for (Step& s : steps) s.verdict = Judge(s);
      const auto trend = std::find_if(steps.begin(), steps.end(), [](const Step& s) { return s.what == "trend"; });
      ASSERT_NE(trend, steps.end()) << Describe(steps);
      EXPECT_EQ(trend->rc, zelvo::ZLV_STORE_ENDS_EARLY) << Describe(steps);
      EXPECT_EQ(trend->shortfall.kind, zelvo::kShortfallTrendRecords);
      EXPECT_EQ(trend->shortfall.whole, 109u);
      EXPECT_EQ(trend->shortfall.promised, 120u);
      for (const Step& s : steps) EXPECT_NE(s.verdict, Verdict::Silent) << s.what << ":" << Describe(steps);
    }
}

// ---- trend indexes whose entries share times, lose an entry, skip a gap ----

// Store 1 of the events card (120 one-minute records from t0), made in files
// of `recordsPerFile`, its TRD.IDX written anew, its trend files changed by
// `damage`, and asked as the download asks: the pixel information, the
// overview, and the trend of the pixel information's records from the
// overview's first pixel (or of `count` records from `fromMs`); from the
// card's folder, or over WiFi (the files fetched into a local copy first).
struct IndexAnswer {
  int32_t pixelInfoRc = -1, records = -1, trendRc = -1;
  zelvo::StoreShortfall shortfall;  // of the trend, with its step and erased file
  std::vector<TrendRecord> trend;
};
IndexAnswer AskStoreOne(const ts::Card& made, uint32_t recordsPerFile, const std::vector<IndexEntry>& entries,
                        const std::function<void(const std::string& trend)>& damage,
                        std::optional<uint64_t> fromMs = {}, uint32_t count = 0, bool wifi = false) {
  IndexAnswer a;
  ts::Card card = made;
  card.stores[0].recordsPerFile = recordsPerFile;
  const std::string base = zelvo::test::MakeTempFolder("index-counts");
  ts::MakeCard(base, card);
  const std::string data = base + "/ZELVO/DATA/", trend = data + "DAT00001/TREND/";
  zelvo::test::WriteFile(trend + "TRD.IDX", TrendIndexBytes(entries));
  if (damage) damage(trend);
  std::optional<zelvo::test::CardHttpServer> server;
  if (wifi) server.emplace(base);
  const std::string folder = wifi ? server->Url("/ZELVO/DATA/") : data;
  InstrumentLinkApp app(nullptr);
  if (app.InitDll((base + "/work").c_str()) != 0 || app.OpenFolder(folder.c_str()) != 0) return a;
  uint32_t found = 0;
  if (app.QueryStoreList(3, 0, 0, &found, base.c_str(), "list") != 0) return a;
  int32_t pixels = 0, third = 0;
  a.pixelInfoRc = app.QueryTrendPixelInfo(1, &pixels, &a.records, &third);
  if (!GoesOn(app.QueryMeasurementOverview(1, base.c_str(), "overview"))) return a;
  const uint64_t firstPixelMs = At<uint64_t>(Bytes(base + "/overview"), 64);
  const uint64_t start = fromMs.value_or(firstPixelMs);
  a.trendRc =
      app.QueryMeasurementTrend(1, start, count ? count : static_cast<uint32_t>(a.records), base.c_str(), "trend");
  zelvo::StoreShortfall& s = a.shortfall;
  uint64_t at = 0, after = 0;
  if (app.QueryStoreShortfall(&s.kind, &s.whole, &s.promised) != 0 ||
      app.QueryTrendTimeStep(&s.stepFile, &at, &after) != 0 || app.QueryTrendErasedEntry(&s.erasedFile) != 0)
    return a;
  a.trend = TrendRecords(Bytes(base + "/trend"), start, 60000);
  return a;
}

// Where two index entries held one time, the one of more rows won, whatever
// its file held: three files of 40 whose second entry says 60 rows from the
// first file's start, its file gone, dropped all 40 whole records of
// TRD00001.DAT and asked "40 of 140" (the index's rows); its file cut to 20
// whole records, 20 whole records of TRD00001.DAT were dropped at times no
// kept record held ("60 of 100"). Spans were merged as continuous time, so
// records 30 s apart counted as one time: an equal entry 30 s after another
// lost 39 records whose times nothing held, a nested one its 10. Only a
// record whole in its file takes a time; records at other times are all
// kept; the counts are the records the card's files hold; over WiFi as from
// the card's folder (the files of the entries that share a time fetched
// first).
TEST(DamagedCard, RegressionTrendIndexEntriesSharingATimeCountedTheIndexsRowsNotTheRecordsTheirFilesHold) {
  constexpr uint64_t kMinute = 60000, kHalf = 30000;
  const ts::Card made = ts::Profile("events");
  const ts::DataStore& store = made.stores[0];
  const uint64_t t0 = uint64_t{store.startSeconds} * 1000;
  const ts::ValueFormula inner{5000, 1, 16, 4};  // TRD00003.DAT written inside TRD00001.DAT
  auto entry = [t0](uint16_t file, uint16_t rows, uint64_t fromMs) {
    return IndexEntry{file, rows, t0 + fromMs, t0 + fromMs + (rows - 1u) * kMinute};
  };
  struct Kept {
    uint64_t fromMs;  // after t0, one a minute
    uint32_t records, firstRecord;
    bool inner = false;
  };
  const struct {
    const char* what;
    uint32_t recordsPerFile;
    std::vector<IndexEntry> entries;
    std::function<void(const std::string& trend)> damage;
    int32_t trendRc;
    uint32_t kind, whole, promised, stepFile;
    std::vector<Kept> kept;  // merged in time order
  } cases[] = {
      {"three files of 40, the second's entry 60 rows from the first's start, its file gone",
       40,
       {entry(1, 40, 0), entry(2, 60, 0), entry(3, 40, 80 * kMinute)},
       [](const std::string& trend) { fs::remove(trend + "TRD00002.DAT"); },
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendTimeBack,
       80,
       100,  // and the 20 rows it gives times no record holds
       2,
       {{0, 40, 0}, {80 * kMinute, 40, 80}}},
      {"the same with its file cut to 20 whole records",
       40,
       {entry(1, 40, 0), entry(2, 60, 0), entry(3, 40, 80 * kMinute)},
       [&store](const std::string& trend) {
         const std::string file = zelvo::test::ReadFile(trend + "TRD00002.DAT");
         zelvo::test::WriteFile(trend + "TRD00002.DAT", file.substr(0, 4 + 20 * ((file.size() - 4) / 40)));
         (void)store;
       },
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendTimeBack,
       80,
       120,  // its 20 whole records at TRD00001.DAT's times, its 20 rows lost at times none holds
       2,
       {{0, 40, 0}, {80 * kMinute, 40, 80}}},
      // Records 30 s apart hold two times: both files are kept whole.
      {"an equal entry 30 s after another",
       40,
       {entry(1, 40, 0), entry(2, 40, kHalf), entry(3, 40, 80 * kMinute)},
       {},
       0,
       0,
       0,
       0,
       0,
       {{0, 40, 0}, {kHalf, 40, 40}, {80 * kMinute, 40, 80}}},
      {"a nested entry 30 s between another's records",
       60,
       {entry(1, 60, 0), entry(2, 60, 60 * kMinute), entry(3, 10, 10 * kMinute + kHalf)},
       [&store, &inner](const std::string& trend) {
         zelvo::test::WriteFile(trend + "TRD00003.DAT", TrendFileBytes(store, inner, 10));
       },
       0,
       0,
       0,
       0,
       0,
       {{0, 120, 0}, {10 * kMinute + kHalf, 10, 0, true}}},
  };
  for (const auto& c : cases)
    for (const bool wifi : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (wifi ? ", over WiFi" : ""));
      const IndexAnswer a = AskStoreOne(made, c.recordsPerFile, c.entries, c.damage, {}, 0, wifi);
      EXPECT_EQ(a.trendRc, c.trendRc);
      if (c.trendRc) {
        EXPECT_EQ(a.shortfall.kind, c.kind);
        EXPECT_EQ(a.shortfall.whole, c.whole);
        EXPECT_EQ(a.shortfall.promised, c.promised);
        EXPECT_EQ(a.shortfall.stepFile, c.stepFile);
      }
      std::vector<TrendRecord> want;
      for (const Kept& k : c.kept)
        for (uint32_t r = 0; r < k.records; ++r)
          want.push_back({t0 + k.fromMs + r * kMinute, k.inner ? inner.Word(k.firstRecord + r, 0, 0)
                                                               : ts::TrendRecordWord(store, k.firstRecord + r, 0, 0)});
      std::sort(want.begin(), want.end(), [](const TrendRecord& x, const TrendRecord& y) { return x.ms < y.ms; });
      EXPECT_EQ(a.records, static_cast<int32_t>(want.size())) << "the pixel information's records";
      EXPECT_EQ(a.trend, want);
    }
}

// A five-file index (five files of 24 records) with one entry erased gave
// kind 8 "96 of 120"; with a second shape beside it the trend told that shape
// only, with the erased file's records missing from both counts: files in
// time order whose numbers are swapped "96 of 96" (kind 5, nothing of it
// lost), an entry that starts on the record before it "95 of 96", an entry
// equal to the one before "72 of 96". Files in time order whose numbers are
// not (two swapped, or 5 to 1) asked about a loss of none, "120 of 120".
// Every shortfall of the store is told, with the counts of the whole store;
// a store that lost nothing asks nothing.
TEST(DamagedCard, RegressionAnErasedTrendIndexEntryBesideAnotherShapeWasUnderToldAndOrderAloneWasAsked) {
  constexpr uint64_t kMinute = 60000;
  const ts::Card made = ts::Profile("events");
  const ts::DataStore& store = made.stores[0];
  const uint64_t t0 = uint64_t{store.startSeconds} * 1000;
  auto entry = [t0](uint16_t file, int64_t fromMinute) {
    const uint64_t from = t0 + static_cast<uint64_t>(fromMinute) * kMinute;
    return IndexEntry{file, 24, from, from + 23 * kMinute};
  };
  const IndexEntry erased{.erased = true};
  // The files renamed so that file number `to` holds what `from` held.
  auto renamed = [](std::vector<std::pair<int, int>> moves) {
    return [moves](const std::string& trend) {
      std::map<int, std::string> held;
      for (const auto& [from, to] : moves) held[to] = zelvo::test::ReadFile(trend + zelvo::TrendFileName(from));
      for (const auto& [to, bytes] : held) zelvo::test::WriteFile(trend + zelvo::TrendFileName(to), bytes);
    };
  };
  struct Kept {
    uint32_t fromMinute, records, firstRecord;  // of the store's records as made
  };
  const struct {
    const char* what;
    std::vector<IndexEntry> entries;
    std::function<void(const std::string&)> damage;
    int32_t trendRc;
    uint32_t kind, whole, promised, stepFile, erasedFile;
    std::vector<Kept> kept;
  } cases[] = {
      {"the fourth entry erased",
       {entry(1, 0), entry(2, 24), entry(3, 48), erased, entry(5, 96)},
       {},
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendIndexEntryErased,
       96,
       120,
       4,
       0xFFFF,
       {{0, 72, 0}, {96, 24, 96}}},
      {"erased, and two file numbers swapped",
       {entry(2, 0), entry(1, 24), entry(3, 48), erased, entry(5, 96)},
       renamed({{1, 2}, {2, 1}}),
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendIndexEntryErased,
       96,
       120,
       4,
       0xFFFF,
       {{0, 72, 0}, {96, 24, 96}}},
      // The third file's first record at the second's last time: the second
      // (of as many records, written first) keeps it.
      {"an entry on the record before it, and erased",
       {entry(1, 0), entry(2, 24), entry(3, 47), erased, entry(5, 96)},
       {},
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendTimeBack,
       95,
       120,
       3,
       4,
       {{0, 48, 0}, {48, 23, 49}, {96, 24, 96}}},
      {"an entry equal to the one before, and erased",
       {entry(1, 0), entry(2, 24), entry(3, 24), erased, entry(5, 96)},
       {},
       zelvo::ZLV_STORE_ENDS_EARLY,
       zelvo::kShortfallTrendTimeBack,
       72,
       120,
       3,
       4,
       {{0, 48, 0}, {96, 24, 96}}},
      {"two file numbers swapped, files in time order",
       {entry(2, 0), entry(1, 24), entry(3, 48), entry(4, 72), entry(5, 96)},
       renamed({{1, 2}, {2, 1}}),
       0,
       0,
       0,
       0,
       0,
       0xFFFF,
       {{0, 120, 0}}},
      {"files numbered 5 to 1 in time order",
       {entry(5, 0), entry(4, 24), entry(3, 48), entry(2, 72), entry(1, 96)},
       renamed({{1, 5}, {2, 4}, {4, 2}, {5, 1}}),
       0,
       0,
       0,
       0,
       0,
       0xFFFF,
       {{0, 120, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const IndexAnswer a = AskStoreOne(made, 24, c.entries, c.damage);
    EXPECT_EQ(a.trendRc, c.trendRc);
    EXPECT_EQ(a.shortfall.kind, c.kind);
    EXPECT_EQ(a.shortfall.whole, c.whole);
    EXPECT_EQ(a.shortfall.promised, c.promised);
    EXPECT_EQ(a.shortfall.stepFile, c.stepFile);
    EXPECT_EQ(a.shortfall.erasedFile, c.erasedFile);
    EXPECT_EQ(a.pixelInfoRc, c.trendRc) << "the selection tells as much";
    std::vector<TrendRecord> want;
    for (const Kept& k : c.kept)
      for (uint32_t r = 0; r < k.records; ++r)
        want.push_back({t0 + (k.fromMinute + r) * kMinute, ts::TrendRecordWord(store, k.firstRecord + r, 0, 0)});
    EXPECT_EQ(a.trend, want);
  }
}

// TRD00002.DAT of store 1 zero-filled (its size kept), cut to 3 bytes or
// overwritten with random bytes failed the whole trend (2 or 1), while
// TRD00001.DAT held its 60 whole records. A trend file that cannot be read
// holds no whole record, as one that is gone: the others are kept and the
// loss told.
TEST(DamagedCard, RegressionOneUnreadableTrendFileFailedTheWholeTrend) {
  constexpr uint64_t kMinute = 60000;
  const ts::Card made = ts::Profile("events");
  const ts::DataStore& store = made.stores[0];
  const uint64_t t0 = uint64_t{store.startSeconds} * 1000;
  const std::vector<IndexEntry> entries = {{1, 60, t0, t0 + 59 * kMinute},
                                           {2, 60, t0 + 60 * kMinute, t0 + 119 * kMinute}};
  const struct {
    const char* what;
    std::function<std::string(const std::string&)> bytes;
  } cases[] = {
      {"zero-filled", [](const std::string& b) { return std::string(b.size(), '\0'); }},
      {"cut to 3 bytes", [](const std::string& b) { return b.substr(0, 3); }},
      {"random",
       [](const std::string& b) {
         std::mt19937 gen(94);
         std::string r(b.size(), '\0');
         for (char& ch : r) ch = static_cast<char>(gen() & 0xFF);
         return r;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const IndexAnswer a = AskStoreOne(made, 60, entries, [&](const std::string& trend) {
      const std::string path = trend + "TRD00002.DAT";
      zelvo::test::WriteFile(path, c.bytes(zelvo::test::ReadFile(path)));
    });
    EXPECT_EQ(a.trendRc, zelvo::ZLV_STORE_ENDS_EARLY);
    EXPECT_EQ(a.shortfall.kind, zelvo::kShortfallTrendRecords);
    EXPECT_EQ(a.shortfall.whole, 60u);
    EXPECT_EQ(a.shortfall.promised, 120u);
    std::vector<TrendRecord> want;
    for (uint32_t r = 0; r < 60; ++r) want.push_back({t0 + r * kMinute, ts::TrendRecordWord(store, r, 0, 0)});
    EXPECT_EQ(a.trend, want);
  }
}

// A store of two files with 40 minutes between them, its trend asked from a
// time inside the gap, answered 0 with no record and no word. A window that
// starts where no record is begins at the first record after it.
TEST(DamagedCard, RegressionATrendWindowStartingInAGapOfTheRecordingGaveNoRecord) {
  constexpr uint64_t kMinute = 60000;
  const ts::Card made = ts::Profile("events");
  const ts::DataStore& store = made.stores[0];
  const uint64_t t0 = uint64_t{store.startSeconds} * 1000;
  // TRD00002.DAT's first 21 records from minute 99, 40 minutes after the
  // first file's last record.
  const std::vector<IndexEntry> entries = {{1, 60, t0, t0 + 59 * kMinute},
                                           {2, 21, t0 + 99 * kMinute, t0 + 119 * kMinute}};
  for (const uint64_t fromMinute : {70ull, 98ull}) {
    SCOPED_TRACE(fromMinute);
    const IndexAnswer a = AskStoreOne(made, 60, entries, {}, t0 + fromMinute * kMinute + 1500, 10);
    EXPECT_EQ(a.trendRc, 0);
    std::vector<TrendRecord> want;
    for (uint32_t r = 0; r < 10; ++r)
      want.push_back({t0 + (99 + r) * kMinute, ts::TrendRecordWord(store, 60 + r, 0, 0)});
    EXPECT_EQ(a.trend, want);
  }
}

// The entries of a store-list result file: id and name.
std::vector<std::pair<uint16_t, std::string>> ListedEntries(const std::string& path) {
  const std::vector<uint8_t> list = Bytes(path);
  std::vector<std::pair<uint16_t, std::string>> listed;
  for (size_t at = 2; at + 59 <= list.size(); at += 59) {
    const char* name = reinterpret_cast<const char*>(list.data() + at + 19);
    listed.push_back({At<uint16_t>(list, at + 2), std::string(name, strnlen(name, 40))});
  }
  return listed;
}

// DATA/USED.IDX of the demonstration card halved answered 0 with 2 of its 5
// stores; zeroed, cut to 3 bytes or deleted it answered 2 and no store;
// random, 1 ("not compatible"). A store whose SETUP.BIN was random ended the
// list after the stores before it, and a screen of random bytes failed the
// whole screen list with 1. The stores' own folders and files are on the
// card: every store is listed, the lost index said (36); a store of random
// bytes is a damaged entry among the others.
TEST(DamagedCard, RegressionADamagedStoreListHidWholeStores) {
  const ts::Card card = ts::Profile("events");  // data stores 1 to 5, screens 1 and 2
  const std::string invalid = zelvo::kInvalidStoreName;
  auto random = [](std::string bytes) {
    std::mt19937 gen(static_cast<uint32_t>(bytes.size()));
    for (char& b : bytes) b = static_cast<char>(gen());
    return bytes;
  };
  const struct Case {
    const char* what;
    const char* file;                                                      // under ZELVO
    std::function<std::optional<std::string>(const std::string&)> damage;  // nullopt: deleted
    uint32_t kind;
    int32_t rc;
    std::vector<std::pair<uint16_t, std::string>> listed;
  } cases[] = {
      {"data index halved",
       "DATA/USED.IDX",
       [](const std::string& b) { return b.substr(0, b.size() / 2); },
       3,
       zelvo::ZLV_STORE_INDEX_DAMAGED,
       {}},
      {"data index zeroed",
       "DATA/USED.IDX",
       [](const std::string& b) { return std::string(b.size(), '\0'); },
       3,
       zelvo::ZLV_STORE_INDEX_DAMAGED,
       {}},
      {"data index cut to 3 bytes",
       "DATA/USED.IDX",
       [](const std::string& b) { return b.substr(0, 3); },
       3,
       zelvo::ZLV_STORE_INDEX_DAMAGED,
       {}},
      {"data index deleted",
       "DATA/USED.IDX",
       [](const std::string&) { return std::optional<std::string>(); },
       3,
       zelvo::ZLV_STORE_INDEX_DAMAGED,
       {}},
      {"data index random", "DATA/USED.IDX", random, 3, zelvo::ZLV_STORE_INDEX_DAMAGED, {}},
      {"store 2's setup random", "DATA/DAT00002/SETUP.BIN", random, 3, 0, {{2, invalid}}},
      {"screen 1 random", "SCREENS/SCRN0001.INT", random, 0, 0, {{1, invalid}}},
      {"screen index zeroed",
       "SCREENS/USED.IDX",
       [](const std::string& b) { return std::string(b.size(), '\0'); },
       0,
       zelvo::ZLV_STORE_INDEX_DAMAGED,
       {}},
  };
  const std::string whole = zelvo::test::MakeTempFolder("store-list-whole");
  ts::MakeCard(whole, card);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = zelvo::test::MakeTempFolder("store-list-damaged");
    ts::MakeCard(base, card);
    const std::string path = base + "/ZELVO/" + c.file;
    const std::optional<std::string> damaged = c.damage(zelvo::test::ReadFile(path));
    if (damaged)
      zelvo::test::WriteFile(path, *damaged);
    else
      ASSERT_TRUE(fs::remove(path));
    const std::string folder = std::string("/ZELVO/") + (c.kind == 3 ? "DATA/" : "SCREENS/");
    // The whole card's list, with the damaged entries marked.
    InstrumentLinkApp reference(nullptr);
    ASSERT_EQ(reference.InitDll((whole + "/work").c_str()), 0);
    ASSERT_EQ(reference.OpenFolder((whole + folder).c_str()), 0);
    uint32_t found = 0;
    std::remove((whole + "/list").c_str());
    ASSERT_EQ(reference.QueryStoreList(c.kind, 0, 0, &found, whole.c_str(), "list"), 0);
    std::vector<std::pair<uint16_t, std::string>> want = ListedEntries(whole + "/list");
    ASSERT_EQ(want.size(), c.kind == 3 ? 5u : 2u);
    for (auto& entry : want)
      for (const auto& marked : c.listed)
        if (entry.first == marked.first) entry.second = marked.second;

    InstrumentLinkApp app(nullptr);
    ASSERT_EQ(app.InitDll((base + "/work").c_str()), 0);
    ASSERT_EQ(app.OpenFolder((base + folder).c_str()), 0);
    EXPECT_EQ(app.QueryStoreList(c.kind, 0, 0, &found, base.c_str(), "list"), c.rc);
    EXPECT_EQ(found, want.size());
    EXPECT_EQ(ListedEntries(base + "/list"), want);
  }
}

// With the folder DATA/DAT00003 of the demonstration card gone, its list
// showed the 4 other stores and answered 0: nothing marked the store the
// index names that the card no longer holds. It is listed in its place as a
// damaged entry ("Invalid Store", no time), as a deleted screen is. With only
// a logger's TREND folder gone, the list showed it whole and its pixel
// information answered 2: its overview and trend are gone, and it is listed
// as a damaged entry too. A monitor store's report needs no TREND folder.
TEST(DamagedCard, RegressionADeletedStoreFolderLeftItsListWithoutAWord) {
  const ts::Card card = ts::Profile("events");  // 1 to 3 loggers, 4 a monitor, 5 a power wave
  const struct {
    const char* gone;  // under DATA
    size_t invalid;    // the entry marked; 5: none
  } cases[] = {{"DAT00003", 2}, {"DAT00001/TREND", 0}, {"DAT00005/TREND", 4}, {"DAT00004/TREND", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.gone);
    const std::string base = zelvo::test::MakeTempFolder("deleted-store");
    ts::MakeCard(base, card);
    const std::string data = base + "/ZELVO/DATA/";
    ASSERT_GT(fs::remove_all(data + c.gone), 0u);
    InstrumentLinkApp app(nullptr);
    ASSERT_EQ(app.InitDll((base + "/work").c_str()), 0);
    ASSERT_EQ(app.OpenFolder(data.c_str()), 0);
    uint32_t found = 0;
    ASSERT_EQ(app.QueryStoreList(3, 0, 0, &found, base.c_str(), "list"), 0);
    const auto listed = ListedEntries(base + "/list");
    ASSERT_EQ(listed.size(), 5u);
    EXPECT_EQ(found, 5u);
    for (size_t i = 0; i < listed.size(); ++i) {
      EXPECT_EQ(listed[i].first, i + 1);
      EXPECT_EQ(listed[i].second == zelvo::kInvalidStoreName, i == c.invalid) << listed[i].second;
    }
    if (c.invalid == 5) continue;
    // The damaged entry carries no time: hour, minute, second, milliseconds,
    // year, month and day are 0.
    const std::vector<uint8_t> bytes = Bytes(base + "/list");
    const size_t at = 2 + c.invalid * 59;
    for (size_t field : {6, 7, 8, 9, 10, 13, 14, 15, 16}) EXPECT_EQ(bytes.at(at + field), 0) << field;
  }
}

}  // namespace
