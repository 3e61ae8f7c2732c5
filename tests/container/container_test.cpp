// The measurement container in memory mode and in database mode, both against
// the built database library: the two modes must answer the same.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "app/model/record_store_room.h"
#include "app/model/util_time.h"
#include "app/model/work_folder.h"
#include "tests/container/container_fixture.h"
#include "tests/model/record_factory.h"

namespace ks::test {
namespace {

// Each TEST_P below runs twice, with the owner type '4' (memory) and '5' (database) as its
// parameter. The fixture makes no container itself: a test constructs one, passes Owner() to
// SetOwnerDeviceType before the first append, and uses Database() where the two modes are expected
// to answer differently. A check without that branch states that the modes agree.
class ContainerModes : public ::testing::TestWithParam<char> {
 protected:
  // The macro ends in a fatal assertion, so when the library can not be bound gtest skips the test
  // body and reports the reason that KestrumDb gave.
  void SetUp() override { KS_REQUIRE_DB_LIBRARY(); }
  char Owner() const { return GetParam(); }
  bool Database() const { return GetParam() == kDatabaseOwner; }
};

// The lambda turns the parameter into the last part of the test name, so a failure reads as
// /Database or /Memory instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Both, ContainerModes, ::testing::Values(kMemoryOwner, kDatabaseOwner), [](const auto& info) {
  return std::string(info.param == kDatabaseOwner ? "Database" : "Memory");
});

// The order rule as first written: an event record older than the last item
// goes before the first item with a later time stamp (found by a scan from
// the front); everything else goes to the end.
struct ReferenceItem {
  double time;
  uint8_t type;
  float id;
};

// The expected answers come from this plain list with linear scans, which stays correct even when
// a late trend record has broken the time order. It is the yardstick for the container's order and
// searches, so a change here changes what both modes must do.
class Reference {
 public:
  void Append(double time, uint8_t type, float id) {
    ReferenceItem item{time, type, id};
    // The comparison is strict: an event as old as the last item goes to the end, behind the
    // records of equal time that came before it.
    if (!items.empty() && IsEventRecordType(type) && items.back().time > time) {
      // The scan needs no bound check because the condition above proved that the last item is
      // later. With times 1, 2, 2, 3 and a dip at 2 it stops at index 3, so the dip lands after
      // both equal times and before the 3.
      size_t p = 0;
      while (!(items[p].time > time)) ++p;
      items.insert(items.begin() + static_cast<std::ptrdiff_t>(p), item);
    } else {
      items.push_back(item);
    }
  }
  void DropLast() {
    // Dropping from an empty list does nothing, as the container does; the random sequences can
    // ask for a drop when nothing is left.
    if (!items.empty()) items.pop_back();
  }
  // Gives 0 both for a match at the front and for no match at all. With times 10 to 14, a search
  // from 12 gives 2 and a search from 100 gives 0.
  int32_t FirstIndexFrom(double t) const {
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i].time >= t) return static_cast<int32_t>(i);
    return 0;
  }
  int32_t LastIndexUntil(double t) const {
    // Counts down from size() and looks at i - 1, so the unsigned index never passes below zero
    // and an empty list falls through to 0.
    for (size_t i = items.size(); i > 0; --i)
      if (items[i - 1].time <= t) return static_cast<int32_t>(i - 1);
    return 0;
  }
  std::vector<ReferenceItem> items;
};

// Drop stands for DropLast and its time is not used; the other values name the record builder to
// call.
enum class Op { Trend, Dip, Interruption, Profile, Drop };
struct Step {
  Op op;
  double time;
};

OwnedRecord Build(const Step& s, float id) {
  switch (s.op) {
    case Op::Trend: return Trend(s.time, id);
    case Op::Dip: return DipAt(s.time, id);
    case Op::Interruption: return InterruptionAt(s.time, id);
    case Op::Profile: return ProfileAt(s.time, id);
    // A drop has no record, so the result is empty. CheckAgainstReference handles drops before it
    // calls Build, since it reads the type of what comes back.
    case Op::Drop: break;
  }
  return OwnedRecord();
}

enum class Appends { OneByOne, Batches };

// Runs the steps on a container and on the reference and compares order,
// counts and time searches. With Batches the records between two drops go in
// one AppendCopies call (with a null record among them, left out).
void CheckAgainstReference(vector& c, const std::vector<Step>& steps, const std::string& label,
                           Appends appends = Appends::OneByOne) {
  Reference ref;
  // Numbers the appended records from 1 in arrival order. Records with equal time and type can
  // then still be told apart, which is what proves the order among equals; -1 stays free for
  // IdOf's "no number".
  float id = 0.0f;
  std::vector<OwnedRecord> batch;
  auto appendBatch = [&] {
    // The leading null must be skipped without taking a position. The pointers are borrowed from
    // batch, whose records are destroyed by the clear() after the call, so the later checks also
    // prove that the container holds copies of its own.
    std::vector<const Base*> records{nullptr};
    for (const OwnedRecord& r : batch) records.push_back(r.get());
    c.AppendCopies(records.data(), records.size());
    batch.clear();
  };
  for (const Step& s : steps) {
    if (s.op == Op::Drop) {
      // The reference already has the waiting records, so they must reach the container before the
      // drop; otherwise the two would drop different items.
      if (!batch.empty()) appendBatch();
      c.DropLast();
      ref.DropLast();
      continue;
    }
    id += 1.0f;
    OwnedRecord r = Build(s, id);
    // Read before the move below, which leaves r empty.
    const uint8_t type = r->type;
    if (appends == Appends::Batches) {
      batch.push_back(std::move(r));
    } else {
      c.Append(std::move(r));
    }
    ref.Append(s.time, type, id);
  }
  // Hands over what was collected since the last drop.
  if (!batch.empty()) appendBatch();
  // Fatal, because the loop below indexes ref.items by the container's count. A fatal assertion in
  // this helper leaves the helper but not the calling test.
  ASSERT_EQ(c.ItemCount(), static_cast<int32_t>(ref.items.size())) << label;
  for (int32_t i = 0; i < c.ItemCount(); ++i) {
    const ReferenceItem& want = ref.items[static_cast<size_t>(i)];
    EXPECT_EQ(c.InfoAt(i).typeCode, want.type) << label << " item " << i;
    const Base* got = c.ItemAt(i);
    ASSERT_NE(got, nullptr) << label << " item " << i;
    EXPECT_EQ(got->timeStamp, want.time) << label << " item " << i;
    EXPECT_EQ(IdOf(got), want.id) << label << " item " << i;
  }
  // Half steps are exact in binary, so t meets whole and half time stamps exactly and tests the
  // inclusive bounds of both searches, and it also falls between records.
  for (double t = -1.0; t <= 60.0; t += 0.5) {
    EXPECT_EQ(c.FirstIndexFrom(t), ref.FirstIndexFrom(t)) << label << " from " << t;
    EXPECT_EQ(c.LastIndexUntil(t), ref.LastIndexUntil(t)) << label << " until " << t;
  }
}

TEST_P(ContainerModes, LateEventsTakeTheSameOrderAsTheScanRule) {
  // Two cases traced by time. "Drop after late events": 1, 5 and a dip at 3 give 1, 3, 5; the drop
  // removes the 5, which is last in position though not last to arrive; then 7 and a dip at 4 give
  // 1, 3, 4, 7, and two drops leave 1, 3. "Older trend record": 1, 5, 3 stays so, the dip at 4
  // goes to the end because the last item is 3, and the dip at 2 goes before the 5.
  const std::vector<std::pair<std::string, std::vector<Step>>> cases = {
      {"late dip after equal times", {{Op::Trend, 1}, {Op::Trend, 2}, {Op::Trend, 2}, {Op::Trend, 3}, {Op::Dip, 2}}},
      {"late events of equal time keep arrival order",
       {{Op::Trend, 1}, {Op::Trend, 5}, {Op::Dip, 3}, {Op::Interruption, 3}, {Op::Dip, 3}}},
      {"late event older than every item", {{Op::Trend, 4}, {Op::Trend, 5}, {Op::Dip, 1}, {Op::Dip, 0.5}}},
      {"appends between late events",
       {{Op::Trend, 1}, {Op::Trend, 4}, {Op::Dip, 2}, {Op::Trend, 6}, {Op::Dip, 5}, {Op::Dip, 3}}},
      {"older trend record stays at the end",
       {{Op::Trend, 1}, {Op::Trend, 5}, {Op::Trend, 3}, {Op::Dip, 4}, {Op::Dip, 2}}},
      {"drop after late events",
       {{Op::Trend, 1},
        {Op::Trend, 5},
        {Op::Dip, 3},
        {Op::Drop, 0},
        {Op::Trend, 7},
        {Op::Dip, 4},
        {Op::Drop, 0},
        {Op::Drop, 0}}},
      {"profiles among late events",
       {{Op::Trend, 1}, {Op::Profile, 2}, {Op::Trend, 6}, {Op::Dip, 2}, {Op::Profile, 7}, {Op::Drop, 0}}},
  };
  for (const auto& [label, steps] : cases) {
    for (const Appends appends : {Appends::OneByOne, Appends::Batches}) {
      // A new container for each run, since the mode is decided by the first append and must come
      // from this test's parameter.
      vector c;
      c.SetOwnerDeviceType(Owner());
      CheckAgainstReference(c, steps, label + (appends == Appends::Batches ? " (batches)" : ""), appends);
    }
  }
}

TEST_P(ContainerModes, RandomSequencesMatchTheScanRule) {
  // The fixed seed repeats the same sequences in every run, so a failing round can be reproduced
  // by its number.
  std::mt19937 rng(1234);
  for (int round = 0; round < 20; ++round) {
    std::vector<Step> steps;
    double now = 1.0;
    for (int k = 0; k < 300; ++k) {
      // Of 20 equally likely values, 10 give a trend, 6 an event at a random time from 1.0 to
      // 50.75, 2 a profile and 1 a drop. The value 18 gives an old trend record in every fourth
      // round and a drop in the others.
      const int pick = static_cast<int>(rng() % 20);
      if (pick < 10) {
        now += static_cast<double>(rng() % 3) * 0.25;  // equal time stamps too
        steps.push_back({Op::Trend, now});
      } else if (pick < 16) {
        steps.push_back({pick < 13 ? Op::Dip : Op::Interruption, 1.0 + static_cast<double>(rng() % 200) * 0.25});
      } else if (pick < 18) {
        steps.push_back({Op::Profile, now});
      } else if (pick == 18 && round % 4 == 0) {
        // After this step the times no longer rise from front to back, so the searches must still
        // match the linear scans on unsorted items.
        steps.push_back({Op::Trend, now - 3.0});  // an older trend record ends the time order
      } else {
        steps.push_back({Op::Drop, 0});
      }
    }
    for (const Appends appends : {Appends::OneByOne, Appends::Batches}) {
      vector c;
      c.SetOwnerDeviceType(Owner());
      CheckAgainstReference(
          c, steps, "round " + std::to_string(round) + (appends == Appends::Batches ? " (batches)" : ""), appends);
      // Fatal assertions in CheckAgainstReference return only to here. Without this stop one fault
      // would be reported again for each later round.
      if (HasFailure()) return;
    }
  }
}

TEST(ContainerBothModes, SameRecordsGiveTheSameOrderAndSearches) {
  KS_REQUIRE_DB_LIBRARY();
  // The two containers get the same steps side by side, so this test compares the modes directly,
  // without the reference.
  vector memory, database;
  memory.SetOwnerDeviceType(kMemoryOwner);
  database.SetOwnerDeviceType(kDatabaseOwner);
  std::mt19937 rng(99);
  double now = 1.0;
  for (int k = 0; k < 2000; ++k) {
    const float id = static_cast<float>(k);
    // Drawn in every step, also when the step does not use it. The times run from 1.0 to 50.875 on
    // a grid of an eighth.
    const double late = 1.0 + static_cast<double>(rng() % 400) * 0.125;
    switch (rng() % 6) {
      case 0:
      case 1:
      case 2:
        now += 0.125 * static_cast<double>(rng() % 2);
        // The record is built twice because Append takes over the one it is given; the two
        // containers can not share it.
        memory.Append(Trend(now, id));
        database.Append(Trend(now, id));
        break;
      case 3:
        memory.Append(DipAt(late, id));
        database.Append(DipAt(late, id));
        break;
      case 4:
        memory.Append(ProfileAt(now, id));
        database.Append(ProfileAt(now, id));
        break;
      default: memory.DropLast(); database.DropLast();
    }
  }
  // Without these two checks the comparison could pass with both containers in the same mode.
  ASSERT_TRUE(database.IsDatabaseMode());
  ASSERT_FALSE(memory.IsDatabaseMode());
  ASSERT_EQ(memory.ItemCount(), database.ItemCount());
  for (int32_t i = 0; i < memory.ItemCount(); ++i) {
    const float want = IdOf(memory.ItemAt(i));
    ASSERT_EQ(IdOf(database.ItemAt(i)), want) << "item " << i;
  }
  // The step is half the time grid of the records, so it meets the time stamps exactly and also
  // the gaps between them.
  for (double t = 0.0; t < now + 1.0; t += 0.0625) {
    ASSERT_EQ(memory.FirstIndexFrom(t), database.FirstIndexFrom(t)) << t;
    ASSERT_EQ(memory.LastIndexUntil(t), database.LastIndexUntil(t)) << t;
  }
}

TEST_P(ContainerModes, ModeComesFromTheOwnerNotTheActiveView) {
  vector c;
  EXPECT_FALSE(c.IsDatabaseMode());
  c.SetOwnerDeviceType(Owner());
  EXPECT_FALSE(c.IsDatabaseMode()) << "decided only by an append to an empty container";
  c.Append(Trend(1.0, 1));
  EXPECT_EQ(c.IsDatabaseMode(), Database());
  // The owner changes while the container holds a record, so the next append must not change how
  // the records are kept.
  c.SetOwnerDeviceType(Database() ? kMemoryOwner : kDatabaseOwner);
  c.Append(Trend(2.0, 2));
  EXPECT_EQ(c.IsDatabaseMode(), Database()) << "later appends keep the mode";
  c.DropLast();
  c.DropLast();
  // Two drops have emptied the container, so this append takes up the owner type set above, which
  // is the opposite of the test's parameter.
  c.Append(Trend(3.0, 3));
  EXPECT_EQ(c.IsDatabaseMode(), !Database()) << "an emptied container decides again";
}

TEST_P(ContainerModes, ProfilesAreKeptAndReturnedLikeAnyRecord) {
  vector c;
  c.SetOwnerDeviceType(Owner());
  c.Append(Trend(1.0, 1));
  c.Append(ProfileAt(2.0, 40));
  c.Append(Trend(3.0, 3));
  c.Append(ProfileAt(4.0, 50));
  ASSERT_EQ(c.IsDatabaseMode(), Database());
  const auto* p = static_cast<const PerfilRMS*>(c.ItemAt(1));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->type, PerfilRMS::kTypeCode);
  EXPECT_EQ(p->avgProfile[0], (std::vector<float>{40, 41, 42}));
  ASSERT_NE(c.LastItem(), nullptr);
  EXPECT_EQ(IdOf(c.LastItem()), 50.0f);
  EXPECT_EQ(c.CountOfType(PerfilRMS::kTypeCode), 2);
  EXPECT_EQ(c.ItemsOfType(PerfilRMS::kTypeCode).size(), 2u);

  // In database mode the result is null even for a profile, so a caller must not rely on getting
  // the record back.
  OwnedRecord back = c.DropLast();
  EXPECT_EQ(back != nullptr, !Database()) << "memory mode gives the record back";
  EXPECT_EQ(IdOf(c.LastItem()), 3.0f);
  c.Append(ProfileAt(5.0, 60));
  // The new profile takes position 3, which the dropped one left, and the profile at position 1
  // must not be disturbed by it.
  EXPECT_EQ(IdOf(c.ItemAt(3)), 60.0f);
  EXPECT_EQ(IdOf(c.ItemAt(1)), 40.0f);
}

// One record read into again and again, its copies appended, as the file
// reader does; kinds the library stores and kinds the container keeps.
TEST_P(ContainerModes, AppendCopyKeepsEachCopyAndLeavesTheCallersRecord) {
  vector c;
  c.SetOwnerDeviceType(Owner());
  OwnedRecord work = Trend(1.0, 0);
  OwnedRecord profile = ProfileAt(1.5, 70);
  for (int i = 0; i < 5000; ++i) {
    work->timeStamp = 1.0 + i;
    static_cast<UnbalanceVn&>(*work).avgValue = static_cast<float>(i);
    c.AppendCopy(*work);
    // The profile goes in after the copies 0, 1 and 2, so it is item 3. Its time 1.5 is older than
    // the last item's 3.0, yet it is expected to stay at the end: only event records are moved to
    // an earlier place.
    if (i == 2) c.AppendCopy(*profile);
  }
  ASSERT_EQ(c.IsDatabaseMode(), Database());
  ASSERT_EQ(c.ItemCount(), 5001);
  // The caller still owns the work record and finds in it the last value it wrote.
  EXPECT_EQ(IdOf(work.get()), 4999.0f);
  for (int i = 0; i < 5000; ++i) {
    // The copies from i = 3 on sit one position later because of the profile: copy 2 is item 2,
    // copy 3 is item 4.
    const Base* r = c.ItemAt(i < 3 ? i : i + 1);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(IdOf(r), static_cast<float>(i)) << i;
  }
  const auto* p = static_cast<const PerfilRMS*>(c.ItemAt(3));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->avgProfile[0], (std::vector<float>{70, 71, 72}));
  EXPECT_EQ(c.CountOfType(PerfilRMS::kTypeCode), 1);
}

// A record built in the container's room is no item until appended: one
// given back leaves nothing, and while one is out the room is not reused,
// not even when the container is emptied. In database mode none is built.
TEST_P(ContainerModes, BuiltRecordsAreItemsOnlyOnceAppended) {
  vector c;
  c.SetOwnerDeviceType(Owner());
  OwnedRecord work = Trend(1.0, 0);
  Base* first = c.BuildCopy(*work);
  // A caller of BuildCopy must be ready for null and append another way in database mode.
  if (Database()) {
    EXPECT_EQ(first, nullptr);
    return;
  }
  ASSERT_NE(first, nullptr);
  // The built record can still be changed until it is appended; the value read back below is this
  // one and not the 0 of work.
  static_cast<UnbalanceVn&>(*first).avgValue = 1.0f;
  Base* second = c.BuildCopy(*work);
  ASSERT_NE(second, nullptr);
  c.DiscardBuilt(second);
  EXPECT_EQ(c.ItemCount(), 0);
  c.AppendBuilt(first);
  ASSERT_EQ(c.ItemCount(), 1);
  EXPECT_EQ(IdOf(c.ItemAt(0)), 1.0f);
  // This record stays out while the container is emptied. It carries the number 2, the copies
  // appended meanwhile carry 3, so an overwrite would show.
  Base* out = c.BuildCopy(*work);
  ASSERT_NE(out, nullptr);
  out->timeStamp = 3.0;
  static_cast<UnbalanceVn&>(*out).avgValue = 2.0f;
  // Removes the last item while out is still held. If the container started its room afresh at
  // this point, the copies below would be written over out.
  c.DropLast();
  ASSERT_TRUE(c.IsEmpty());
  // Copies enough to reach the room of every record built before.
  static_cast<UnbalanceVn&>(*work).avgValue = 3.0f;
  for (int i = 0; i < 3; ++i) {
    work->timeStamp = 2.0 + 0.1 * i;
    c.AppendCopy(*work);
  }
  // Its time 3.0 is later than the copies at 2.0, 2.1 and 2.2, so it belongs at position 3.
  c.AppendBuilt(out);
  ASSERT_EQ(c.ItemCount(), 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(IdOf(c.ItemAt(i)), 3.0f) << i;
  EXPECT_EQ(IdOf(c.ItemAt(3)), 2.0f);
}

// The copies the container keeps itself fill chunk after chunk of its own
// memory: every copy stays whole (its heap parts too), the dropped ones go
// back to the caller whole in memory mode, and an emptied container takes
// copies again.
TEST_P(ContainerModes, OwnCopiesAcrossManyChunksStayWholeAndComeBackWhole) {
  constexpr int kCount = 40000;  // some megabytes of profiles: several chunks
  vector c;
  c.SetOwnerDeviceType(Owner());
  // The second round starts with the emptied container of the first, which shows that its memory
  // can be filled again.
  for (int round = 0; round < 2; ++round) {
    // The temporary profile dies at the end of the statement, so the copy must have a sample
    // vector of its own rather than share the source's.
    for (int i = 0; i < kCount; ++i) c.AppendCopy(*ProfileAt(1.0 + i, static_cast<float>(i)));
    ASSERT_EQ(c.ItemCount(), kCount);
    for (int i = 0; i < kCount; i += 997) ASSERT_EQ(IdOf(c.ItemAt(i)), static_cast<float>(i)) << i;
    // Drops from the back, items 39999 down to 20000, so the numbers must come back in falling
    // order.
    for (int i = kCount - 1; i >= kCount / 2; --i) {
      OwnedRecord back = c.DropLast();
      // DropLast gives null in database mode, so there is nothing to look into.
      if (Database()) continue;
      ASSERT_EQ(IdOf(back.get()), static_cast<float>(i)) << i;
      EXPECT_EQ(static_cast<const PerfilRMS&>(*back).avgProfile[0].size(), 3u);
    }
    // Copies after the drops take the room the dropped ones left.
    c.AppendCopy(*ProfileAt(1.0 + kCount, -5.0f));
    EXPECT_EQ(IdOf(c.LastItem()), -5.0f);
    // Item 19999 is the last one that was not dropped; the new copy behind it must not have
    // touched it.
    EXPECT_EQ(IdOf(c.ItemAt(kCount / 2 - 1)), static_cast<float>(kCount / 2 - 1));
    while (!c.IsEmpty()) c.DropLast();
  }
}

// Every kind of plain fields, its bytes all set (a pattern of its position
// beyond the header), appended as a copy again and again: the copies of
// different sizes cross from chunk to chunk of the container's own memory
// (the waveform events fill a small chunk with two), and each one comes back
// with the image of its record, aligned for its class.
TEST_P(ContainerModes, CopiesOfEveryPlainKindAcrossChunksKeepTheirImageAndAlignment) {
  // Keeps size and alignment beside the record, because the class is known only inside the visitor
  // and the checks later work through a Base pointer.
  struct Source {
    OwnedRecord record;
    size_t bytes;
    size_t align;
  };
  std::vector<Source> kinds;
  for (int code = 0; code <= kLastTypeCode; ++code) {
    // Type codes without a class arrive as void and are skipped. The classes must also be trivial
    // to assign and destroy, because the test overwrites their bytes and compares raw memory; one
    // that owns heap parts would break under that.
    VisitRecordClass(static_cast<uint8_t>(code), [&](auto t) {
      using C = typename decltype(t)::type;
      if constexpr (!std::is_void_v<C>) {
        if constexpr (std::is_trivially_copy_assignable_v<C> && std::is_trivially_destructible_v<C>)
          kinds.push_back(Source{NewRecordOfClass(static_cast<uint8_t>(code)), sizeof(C), alignof(C)});
      }
    });
  }
  // Guards against an empty pass: if the filter let nearly nothing through, the loops below would
  // check nothing.
  ASSERT_GT(kinds.size(), 150u);
  // The images one round appends: the kinds in code order, each stamped
  // with its round and position.
  auto stamp = [&](size_t k, int round) {
    // Rebuilds the same image whenever it is called with the same k and round, so one source
    // object per kind serves for appending and later for comparing. Byte 100 of kind 2 in round 1
    // is 700 + 26 + 1 = 727, stored as 215.
    Base& r = *kinds[k].record;
    auto* bytes = reinterpret_cast<unsigned char*>(&r);
    // Starts behind the Base part, so the type code that the container goes by stays intact.
    for (size_t i = sizeof(Base); i < kinds[k].bytes; ++i)
      bytes[i] = static_cast<unsigned char>(i * 7 + k * 13 + static_cast<size_t>(round));
    // The time is equal within a round and rises from round to round. No event is ever older than
    // the last item, so nothing is moved and the position can be calculated.
    r.timeStamp = 1.0 + round;
    r.mask = static_cast<uint8_t>(k);
  };
  constexpr int kRounds = 6;
  vector c;
  c.SetOwnerDeviceType(Owner());
  for (int round = 0; round < kRounds; ++round) {
    for (size_t k = 0; k < kinds.size(); ++k) {
      stamp(k, round);
      c.AppendCopy(*kinds[k].record);
    }
  }
  ASSERT_EQ(c.ItemCount(), static_cast<int32_t>(kinds.size() * kRounds));
  for (int round = 0; round < kRounds; ++round) {
    for (size_t k = 0; k < kinds.size(); ++k) {
      stamp(k, round);
      // Items lie round by round in the order of kinds: with 160 kinds, kind 5 of round 2 is item
      // 325.
      const auto position = static_cast<int32_t>(static_cast<size_t>(round) * kinds.size() + k);
      const Base* got = c.ItemAt(position);
      ASSERT_NE(got, nullptr) << position;
      const uint8_t code = kinds[k].record->type;
      EXPECT_EQ(reinterpret_cast<uintptr_t>(got) % kinds[k].align, 0u) << "code " << int{code};
      EXPECT_EQ(std::memcmp(got, kinds[k].record.get(), kinds[k].bytes), 0)
          << "code " << int{code} << " round " << round;
    }
  }
}

TEST_P(ContainerModes, UpdateItemPersists) {
  vector c;
  c.SetOwnerDeviceType(Owner());
  c.Append(Trend(1.0, 1));
  // This is item 1, the one to be updated. With the 100 that follow there are 101 transients,
  // which at 9 a block need 12 blocks, more than the 8 cached.
  auto* t = new Transitorio();
  t->timeStamp = 2.0;
  t->mask = 0x01;
  t->number = 0;
  c.Append(OwnedRecord(t));
  c.Append(ProfileAt(3.0, 7));
  // Enough records after it that the transient's block leaves the library's
  // cache (9 transients a block, 8 blocks cached), before and after the update.
  for (int i = 0; i < 100; ++i) {
    auto* more = new Transitorio();
    more->timeStamp = 4.0 + i;
    more->mask = 0x02;
    more->number = 100 + i;
    c.Append(OwnedRecord(more));
  }

  // The change is made on a copy, since ItemAt gives a const record; UpdateItem then writes it
  // back under the same kind, time and position.
  Transitorio copy(*static_cast<const Transitorio*>(c.ItemAt(1)));
  copy.number = 17;
  copy.samples[0][5] = 2.5f;
  c.UpdateItem(1, copy);

  // The same round trip for a profile, which the container keeps itself in database mode instead
  // of giving it to the library.
  PerfilRMS profile(*static_cast<const PerfilRMS*>(c.ItemAt(2)));
  profile.listPosition = 3;
  c.UpdateItem(2, profile);

  // Reading through the later items pushes the updated block out of the cache, so the check below
  // sees what was written back and not just a cached copy.
  for (int i = 3; i < c.ItemCount(); ++i) ASSERT_NE(c.ItemAt(i), nullptr);
  c.Flush();
  const auto* back = static_cast<const Transitorio*>(c.ItemAt(1));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->number, 17);
  EXPECT_EQ(back->samples[0][5], 2.5f);
  EXPECT_EQ(static_cast<const PerfilRMS*>(c.ItemAt(2))->listPosition, 3);
  // Item 5 is the transient made with i = 2, hence 102.
  EXPECT_EQ(static_cast<const Transitorio*>(c.ItemAt(5))->number, 102) << "neighbours untouched";
}

TEST_P(ContainerModes, UpdateItemRefusesAnotherKindTimeOrPosition) {
  vector c;
  c.SetOwnerDeviceType(Owner());
  c.Append(Trend(1.0, 1));
  UnbalanceVn moved(*static_cast<const UnbalanceVn*>(c.ItemAt(0)));
  // Kind and position are right here, so the changed time alone must cause the refusal.
  moved.timeStamp = 9.0;
  EXPECT_THROW(c.UpdateItem(0, moved), DatabaseError);
  Dip other;
  // Given the item's own time, so that the kind is the one thing that differs.
  other.timeStamp = 1.0;
  EXPECT_THROW(c.UpdateItem(0, other), DatabaseError);
  UnbalanceVn same(*static_cast<const UnbalanceVn*>(c.ItemAt(0)));
  EXPECT_THROW(c.UpdateItem(1, same), DatabaseError);
  EXPECT_THROW(c.UpdateItem(-1, same), DatabaseError);
  // The mask may change. It is kept in two places, the item's entry read by InfoAt and the record
  // itself, and an update must bring both along.
  same.mask = 0x0C;
  c.UpdateItem(0, same);
  EXPECT_EQ(c.InfoAt(0).channelMask, 0x0C);
  EXPECT_EQ(c.ItemAt(0)->mask, 0x0C);
}

TEST_P(ContainerModes, DropLastCountsAndLatestTime) {
  vector c;
  c.SetOwnerDeviceType(Owner());
  EXPECT_EQ(c.DropLast(), nullptr) << "an empty container does nothing";
  c.Append(Trend(1.0, 1));
  c.Append(DipAt(9.0, 2));
  EXPECT_EQ(c.CountOfType(Dip::kTypeCode), 1);
  c.DropLast();
  EXPECT_EQ(c.ItemCount(), 1);
  EXPECT_EQ(c.CountOfType(Dip::kTypeCode), 0);
  // The dip at 9.0 is gone, but the greatest time does not go back with it; it is not the time of
  // the last item.
  EXPECT_EQ(c.LatestTime(), 9.0) << "keeps the greatest time ever appended";
  c.Append(Trend(2.0, 3));
  EXPECT_EQ(IdOf(c.ItemAt(1)), 3.0f);
}

TEST_P(ContainerModes, TimeSearchEdgesAndPositionsOutside) {
  vector c;
  c.SetOwnerDeviceType(Owner());
  // An empty container also answers 0, so 0 alone does not say that a record was found. A caller
  // has to check the count or the time of the item.
  EXPECT_EQ(c.FirstIndexFrom(5.0), 0);
  EXPECT_EQ(c.LastIndexUntil(5.0), 0);
  EXPECT_EQ(c.FirstItem(), nullptr);
  EXPECT_EQ(c.FirstTime(), 0.0);
  for (int i = 0; i < 5; ++i) c.Append(Trend(10.0 + i, static_cast<float>(i)));
  EXPECT_EQ(c.FirstIndexFrom(100.0), 0) << "later than every record";
  EXPECT_EQ(c.LastIndexUntil(1.0), 0) << "earlier than every record";
  EXPECT_EQ(c.FirstIndexFrom(12.0), 2);
  // 12.5 lies between items 2 and 3, and the search gives the earlier one.
  EXPECT_EQ(c.LastIndexUntil(12.5), 2);
  EXPECT_EQ(c.FirstTime(), 10.0);
  EXPECT_EQ(c.ItemAt(5), nullptr);
  EXPECT_EQ(c.ItemAt(-1), nullptr);
}

TEST_P(ContainerModes, UsedMemoryFollowsTheMode) {
  vector c;
  c.SetOwnerDeviceType(Owner());
  c.Append(Trend(1.0, 1));
  if (Database()) {
    // The figure covers the database's use; in memory mode it is 0 although a record is held.
    EXPECT_GT(c.UsedMemory(), 0u);
  } else {
    EXPECT_EQ(c.UsedMemory(), 0u);
  }
}

// A library whose Insert fails on request, around the real one.
KestrumDbApi gReal;
// Switched by the test while a container is in use, so good and failing inserts can alternate on
// one instance.
bool g_failInsert = false;
// On failure the record never reaches the library. The real Insert also returns 0 for the first
// record of an instance, so the container has to notice the failure by more than this value.
int32_t FailingInsert(int32_t handle, const void* record) { return g_failInsert ? 0 : gReal.Insert(handle, record); }

TEST(ContainerDatabase, FailedInsertThrowsAndLeavesTheContainerUnchanged) {
  KS_REQUIRE_DB_LIBRARY();
  const KestrumDbApi* real = KestrumDb();
  // Must be set before the first append, because the replacement calls through it. The other
  // entries of the copied table stay those of the real library.
  gReal = *real;
  KestrumDbApi api = *real;
  api.Insert = &FailingInsert;

  vector c(api);
  c.SetOwnerDeviceType(kDatabaseOwner);
  g_failInsert = true;
  try {
    c.Append(Trend(1.0, 1));
    FAIL() << "no exception";
  } catch (const DatabaseError& e) {
    EXPECT_NE(std::string(e.what()).find("could not store a record"), std::string::npos);
    // Where: the folder of the database's disk file.
    const std::string folder = PrivateTempFolder();
    // The folder is compared without its last character, as the message names it without the
    // closing separator.
    EXPECT_NE(std::string(e.what()).find(folder.substr(0, folder.size() - 1)), std::string::npos) << e.what();
  }
  EXPECT_EQ(c.ItemCount(), 0);
  g_failInsert = false;
  c.Append(Trend(2.0, 2));
  c.Append(Trend(3.0, 3));
  g_failInsert = true;
  // A late event and a plain append at the end both have to fail without a trace: counts, types
  // and the latest time stay those of the two stored records, so 3.0 and not 4.0.
  EXPECT_THROW(c.Append(DipAt(2.5, 9)), DatabaseError);
  EXPECT_THROW(c.Append(Trend(4.0, 4)), DatabaseError);
  g_failInsert = false;
  EXPECT_EQ(c.ItemCount(), 2);
  EXPECT_EQ(c.CountOfType(UnbalanceVn::kTypeCode), 2);
  EXPECT_EQ(c.CountOfType(Dip::kTypeCode), 0);
  EXPECT_EQ(c.LatestTime(), 3.0);
  // Shows that the container's positions and the library's items still match after the failures.
  c.Append(Trend(5.0, 5));
  ASSERT_EQ(c.ItemCount(), 3);
  EXPECT_EQ(IdOf(c.ItemAt(0)), 2.0f);
  EXPECT_EQ(IdOf(c.ItemAt(1)), 3.0f);
  EXPECT_EQ(IdOf(c.ItemAt(2)), 5.0f);
}

// Inserts that succeed before the next one fails (-1: none fails).
int g_insertsBeforeFailure = -1;
// Set to 3, it lets three inserts through, then stands at 0 and fails every call until the test
// resets it. A negative value is never counted down.
int32_t CountdownInsert(int32_t handle, const void* record) {
  if (g_insertsBeforeFailure == 0) return 0;
  if (g_insertsBeforeFailure > 0) --g_insertsBeforeFailure;
  return gReal.Insert(handle, record);
}

// A batch that fails at its fourth library record: the records before it
// stay (a late event merged, a profile the container keeps itself), it and
// the later ones are not appended, and the next append goes on from there.
TEST(ContainerDatabase, FailedInsertInABatchKeepsTheRecordsBeforeIt) {
  KS_REQUIRE_DB_LIBRARY();
  gReal = *KestrumDb();
  KestrumDbApi api = gReal;
  api.Insert = &CountdownInsert;
  vector c(api);
  c.SetOwnerDeviceType(kDatabaseOwner);
  const OwnedRecord batch[] = {Trend(1.0, 1), Trend(3.0, 2), DipAt(2.0, 3), ProfileAt(4.0, 4),
                               Trend(5.0, 5), Trend(6.0, 6), Trend(7.0, 7)};
  std::vector<const Base*> records;
  for (const OwnedRecord& r : batch) records.push_back(r.get());
  // The profile does not use up an insert, as it never goes to the library, so the one that fails
  // is the trend at 5.0.
  g_insertsBeforeFailure = 3;  // trends 1, 3 and the dip
  EXPECT_THROW(c.AppendCopies(records.data(), records.size()), DatabaseError);
  g_insertsBeforeFailure = -1;
  ASSERT_EQ(c.ItemCount(), 4);
  // The dip numbered 3 has time 2.0 and goes between the trends at 1.0 and 3.0, which are numbered
  // 1 and 2; the profile follows at the end.
  const float order[] = {1, 3, 2, 4};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(IdOf(c.ItemAt(i)), order[i]) << i;
  EXPECT_EQ(c.CountOfType(UnbalanceVn::kTypeCode), 2);
  EXPECT_EQ(c.CountOfType(Dip::kTypeCode), 1);
  EXPECT_EQ(c.LatestTime(), 4.0);
  // The times are 1, 2, 3, 4, so the search works on the merged order right after the failure.
  EXPECT_EQ(c.FirstIndexFrom(3.5), 3);
  // The caller hands over the rest again.
  c.AppendCopies(records.data() + c.ItemCount(), records.size() - static_cast<size_t>(c.ItemCount()));
  ASSERT_EQ(c.ItemCount(), 7);
  for (int32_t i = 4; i < 7; ++i) EXPECT_EQ(IdOf(c.ItemAt(i)), static_cast<float>(i + 1)) << i;
  EXPECT_EQ(c.LastIndexUntil(6.5), 5);
}

TEST(ContainerConstruction, NoInstanceGivesTheMessage) {
  // A table that no library has filled. This part comes before the library is required, since it
  // needs none.
  KestrumDbApi none;
  try {
    vector c(none);
    FAIL() << "no exception";
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(),
                 "Disked based database has problem with create new instance, check available "
                 "memory!");
  }
  KS_REQUIRE_DB_LIBRARY();
  const KestrumDbApi* real = KestrumDb();
  KestrumDbApi zero = *real;
  // An instance handle of 0 means that none was made, and the constructor must throw instead of
  // going on with it.
  zero.InitiateDBInstance = [] { return int32_t{0}; };
  EXPECT_THROW(vector c(zero), DatabaseError);
}

TEST(ContainerScale, ExponentsByGroup) {
  KS_REQUIRE_DB_LIBRARY();
  vector c;
  EXPECT_EQ(c.GetScaleExponent(119, 0), 0) << "never set";
  // A value outside the range is dropped without an error, and the exponent stays at its unset 0.
  c.SetScaleExponent(119, 0, 12);
  EXPECT_EQ(c.GetScaleExponent(119, 0), 0) << "outside 3..9";
  c.SetScaleExponent(119, 0, 6);
  EXPECT_EQ(c.GetScaleExponent(119, 0), 6);
  // The exponent is kept per group of type codes, so setting it for one code changes what the
  // others of the group read. The checks on 20 show that groups do not affect each other.
  EXPECT_EQ(c.GetScaleExponent(30, 0), 6) << "30 shares group 119";
  EXPECT_EQ(c.GetScaleExponent(20, 0), 0) << "20 is its own group";
  c.SetScaleExponent(20, 0, 3);
  EXPECT_EQ(c.GetScaleExponent(20, 0), 3);
  EXPECT_EQ(c.GetScaleExponent(119, 0), 6);
  c.SetScaleExponent(85, 0, 6);
  EXPECT_EQ(c.GetScaleExponent(85, 0), 0) << "a code without group";
  c.SetScaleExponent(119, 8, 6);
  EXPECT_EQ(c.GetScaleExponent(119, 8), 0) << "a slot outside 0..7";
}

TEST(ContainerEstimate, SumsRecordSizesByCode) {
  KS_REQUIRE_DB_LIBRARY();
  vector c;
  for (int i = 0; i < 3; ++i) {
    auto* m = new Medida();
    // The type code is set by hand because the estimate goes by the code of each item. The
    // expected 616 is the sum for three records of code 9 and two of code 131.
    m->type = 9;
    m->timeStamp = 1.0 + i;
    c.Append(OwnedRecord(m));
  }
  for (int i = 0; i < 2; ++i) {
    auto* u = new UnbalanceVn();
    u->type = 131;
    u->timeStamp = 5.0 + i;
    c.Append(OwnedRecord(u));
  }
  EXPECT_EQ(c.EstimatedBytes(), 616u);
}

TEST(ContainerEstimate, EstimateOfManyWaveEventsDoesNotOverflow) {
  std::array<int32_t, 256> counts{};
  counts[95] = 12000;  // 12000 x 364928 bytes is beyond 32 bits
  counts[200] = 5;     // codes above 184 add nothing
  // The product is 4379136000, while 32 bits end at 4294967295; a sum kept in 32 bits would come
  // out as 84168704.
  EXPECT_EQ(vector::EstimateBytes(counts), 12000ull * 364928ull);
}

}  // namespace
}  // namespace ks::test

namespace ks::test {
namespace {

// The library's export behind UpdateItem, called directly.
TEST(DatabaseUpdateItemExport, WritesOnlyASameKindItemWithCopy) {
  KS_REQUIRE_DB_LIBRARY();
  const KestrumDbApi& db = *KestrumDb();
  // No container is involved, so the test makes the instance itself and clears it at the end.
  const int32_t h = db.InitiateDBInstance();
  ASSERT_NE(h, 0);
  UnbalanceVn u;
  u.timeStamp = 1.0;
  u.avgValue = 1.0f;
  ASSERT_EQ(db.Insert(h, &u), 0);
  PerfilRMS profile;
  profile.timeStamp = 2.0;
  // The library gives the profile a position in its index but keeps no copy of it, which is why
  // the update at position 1 is refused below.
  ASSERT_EQ(db.Insert(h, &profile), 1);

  Dip other;
  other.timeStamp = 1.0;
  // The export reports a refusal with 0 and a written item with 1; it is the container's
  // UpdateItem that throws.
  EXPECT_EQ(db.UpdateItem(h, 0, &other), 0) << "another type code";
  EXPECT_EQ(db.UpdateItem(h, 1, &profile), 0) << "an item without copy";
  EXPECT_EQ(db.UpdateItem(h, 2, &u), 0) << "outside the index";
  EXPECT_EQ(db.UpdateItem(h, -1, &u), 0);
  EXPECT_EQ(db.UpdateItem(h + 1, 0, &u), 0) << "an unknown handle";
  u.avgValue = 42.0f;
  // Comes after the refused calls and must still succeed, so none of them has harmed the item.
  EXPECT_EQ(db.UpdateItem(h, 0, &u), 1);
  const auto* back = static_cast<const UnbalanceVn*>(db.GetItem(h, 0));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->avgValue, 42.0f);
  db.Clear(h);
}

// Why records do not fit, by what the room of the database's disk shows: a
// full folder is named with what it has left (also under a limit on file
// sizes, which then is not the cause), a limit on file sizes with its size,
// the disks of a config.stxxl by that file, and otherwise the folder and its
// room; a new instance's disk file fails for a full folder or a limit only.
TEST(StoreRoom, TheReasonIsWhatTheRoomShows) {
  const std::string folder = "/tmp/small/Zelvo-1000";
  const uint64_t kMiB = uint64_t{1} << 20;
  // The StoreRoom values are, in order: the folder, the path of config.stxxl, whether the free
  // room is known, the free bytes, the limit on file sizes (0 for none), the disk concerned, and
  // what is wrong in the config file. The rows with 3.5 and 4 MiB free under the same 20 MiB limit
  // mark the border: the first counts as full, the second is put down to the limit.
  const struct {
    const char* what;
    StoreRoom room;
    const char* records;  // RecordsDoNotFitText
    // Empty where the room gives no reason for a failed disk file, as with 50 GB free or an
    // unknown room.
    const char* disk;     // NoDiskFileText
  } cases[] = {
      {"full",
       {folder, "", true, 0, 0, "", {}},
       "The temporary folder /tmp/small/Zelvo-1000 is full (0\u00A0kB free): the measurement's records do not fit "
       "there. "
       "Make room there, or choose another folder with TMPDIR.",
       "The temporary folder /tmp/small/Zelvo-1000 is full (0\u00A0kB free): the record database can not make its disk "
       "file there. Make room there, or choose another folder with TMPDIR."},
      {"full under a limit",
       {folder, "", true, 3 * kMiB + kMiB / 2, 20 * kMiB, "", {}},
       "The temporary folder /tmp/small/Zelvo-1000 is full (3.5\u00A0MB free): the measurement's records do not fit "
       "there. Make room there, or choose another folder with TMPDIR.",
       "The temporary folder /tmp/small/Zelvo-1000 is full (3.5\u00A0MB free): the record database can not make its "
       "disk "
       "file there. Make room there, or choose another folder with TMPDIR."},
      {"a limit on file sizes",
       {folder, "", true, 4 * kMiB, 20 * kMiB, "", {}},
       "The record database's disk file in /tmp/small/Zelvo-1000 can not grow beyond 20\u00A0MB, the largest file this "
       "program may write (ulimit -f): the measurement's records do not fit.",
       "The record database can not make its disk file in /tmp/small/Zelvo-1000: the largest file this program may "
       "write is 20\u00A0MB (ulimit -f)."},
      {"room left",
       {folder, "", true, uint64_t{50} << 30, 0, "", {}},
       "The record database could not store a record in its disk file in /tmp/small/Zelvo-1000 (50\u00A0GB free).",
       ""},
      {"room not known",
       {folder, "", false, 0, 0, "", {}},
       "The record database could not store a record in its disk file in /tmp/small/Zelvo-1000.",
       ""},
      {"the disks of config.stxxl",
       {"", "/opt/kestrum/config.stxxl", false, 0, 20 * kMiB, "", {}},
       "The disks that /opt/kestrum/config.stxxl names for the record database are full or can not grow: the "
       "measurement's records do not fit.",
       "The record database could not open the disks that /opt/kestrum/config.stxxl names."},
      {"a disk of config.stxxl",
       {"", "/opt/kestrum/config.stxxl", true, 3 * kMiB, 0, "/big/k-7.tmp", {}},
       "The disk /big/k-7.tmp that /opt/kestrum/config.stxxl names for the record database is full or can not grow "
       "(3\u00A0MB free there): the measurement's records do not fit.",
       "The record database could not open the disks that /opt/kestrum/config.stxxl names."},
      {"a line of config.stxxl that can not be used",
       {"",
        "/opt/kestrum/config.stxxl",
        false,
        0,
        0,
        "/big/k-7.tmp",
        {"/opt/kestrum/config.stxxl", {}, DiskFault::Exists, 3, "/big/k-7.tmp"}},
       "The disks /big/k-7.tmp that /opt/kestrum/config.stxxl names for the record database are full or can not "
       "grow: the measurement's records do not fit.",
       "The record database can not use line 3 of /opt/kestrum/config.stxxl: /big/k-7.tmp is there already: the "
       "record database makes its disk file new and never uses or removes a file that it did not make. Add ### to "
       "the name for the process id."},
  };
  for (const auto& c : cases) {
    // Puts the row's name into the failure message, since both checks are shared by all rows.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(RecordsDoNotFitText(c.room), c.records);
    EXPECT_EQ(NoDiskFileText(c.room), c.disk);
  }
  // The units step by 1024 and a decimal appears only when it is needed: 1.5 MiB gives 1.5, while
  // 512 KiB gives a plain 512. Number and unit are joined by a no-break space, which a plain space
  // in the expected text would not match.
  const struct {
    uint64_t bytes;
    const char* text;
  } sizes[] = {{0, "0\u00A0kB"},
               {512 * 1024, "512\u00A0kB"},
               {kMiB + kMiB / 2, "1.5\u00A0MB"},
               {(uint64_t{25} << 30) / 2, "12.5\u00A0GB"}};
  for (const auto& z : sizes) EXPECT_EQ(FreeRoomText(z.bytes), z.text) << z.bytes;
}

}  // namespace
}  // namespace ks::test
