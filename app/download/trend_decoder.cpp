#include "app/download/trend_decoder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <unordered_map>

#include "app/download/download_texts.h"
#include "app/download/parameter_captions.h"
#include "app/model/channel_info.h"
#include "app/model/medida_classes.h"
#include "app/model/record_bits.h"
#include "app/model/record_services.h"
#include "app/model/records.h"
#include "app/model/texts/translation.h"
#include "app/model/trend_records.h"
#include "app/model/util_time.h"
#include "app/model/work_folder.h"

namespace ks::download {

namespace {

// Tag 265 is the requested start in section A; in section B it gives the time
// of the record that follows (u64 instrument milliseconds) where that record
// does not follow the one before it by one interval.
constexpr uint16_t kTagStartTime = 265, kTagPixelCount = 266;
constexpr double kSecondsPerDay = 86400.0;
constexpr int32_t kRawCrestFactorInvalid = 32767;
constexpr int32_t kRawCosPhiInvalid = 9900;
constexpr uint32_t kStatusLimitReached = 8;  // bit 3: a 32-bit counter at its limit
constexpr int32_t kInverterMode = 17;
// Keys of the current records: the type code, and one more for id 198.
constexpr size_t kCurrentKeys = 186;
constexpr size_t kSecondPstKey = 185;

// Whether the walk follows plans (TrendDecodePlans).
std::atomic<bool>& PlanFlag() {
  static std::atomic<bool> on{true};
  return on;
}

// The parameters whose blocks carry one 32-bit counter.
bool IsCounterId(int32_t id) {
  static const auto kCounters = [] {
    std::array<bool, 256> t{};
    for (int32_t c : {22, 23, 24, 29, 30, 31, 57, 58, 59, 60}) t[static_cast<size_t>(c)] = true;
    for (int32_t c = 129; c <= 140; ++c) t[static_cast<size_t>(c)] = true;
    return t;
  }();
  return id >= 0 && id < 256 && kCounters[static_cast<size_t>(id)];
}

// The set bits of every mask.
constexpr std::array<uint8_t, 256> kBitCounts = [] {
  std::array<uint8_t, 256> t{};
  for (unsigned m = 0; m < 256; ++m)
    for (unsigned b = 0; b < 8; ++b) t[m] = static_cast<uint8_t>(t[m] + ((m >> b) & 1u));
  return t;
}();

// The packed slot of a set channel bit: the set bits up to it, minus one.
int SlotOf(int bit, uint8_t mask) { return kBitCounts[mask & ((2u << bit) - 1u) & 0xFFu] - 1; }
bool IsPerPhasePowerTopology(int32_t t) { return t == 1 || (t >= 4 && t <= 8); }

template <typename Rec>
Rec& As(Base& r) {
  return static_cast<Rec&>(r);
}

// ---- makers ---------------------------------------------------------------

struct MakeArgs {
  int32_t topology;
  bool hasV = true, hasA = true;
  int32_t appMode = 0;
};

// A new record of the class with the row's constructor. A spare record of
// the class, when there is one, takes the new record's value instead of a
// fresh allocation: the value of the prototype, a record made with the same
// constructor and arguments before (the constructors depend on their
// arguments alone), when there is one.
template <typename Cls>
OwnedRecord Build(TrendCtor ctor, const MakeArgs& a, std::vector<OwnedRecord>& spares, const Base* prototype) {
  auto emplace = [&](auto&&... args) -> OwnedRecord {
    if (!spares.empty()) {
      OwnedRecord spare = std::move(spares.back());
      spares.pop_back();
      if (prototype)
        *static_cast<Cls*>(spare.get()) = *static_cast<const Cls*>(prototype);
      else
        *static_cast<Cls*>(spare.get()) = Cls(args...);
      return spare;
    }
    return OwnedRecord(new Cls(args...));
  };
  constexpr bool kParts = std::is_constructible_v<Cls, char, int32_t, bool, bool>;
  constexpr bool kDevice = std::is_constructible_v<Cls, char, int32_t>;
  constexpr bool kTopology = std::is_constructible_v<Cls, int32_t> && !kDevice;
  constexpr bool kDefault = std::is_default_constructible_v<Cls>;
  switch (ctor) {
    case TrendCtor::DeviceTopologyParts:
      if constexpr (kParts) return emplace('5', a.topology, a.hasV, a.hasA);
      break;
    case TrendCtor::DeviceTopology:
      if constexpr (kDevice) return emplace('5', a.topology);
      break;
    case TrendCtor::Inverter:
      if constexpr (kDevice) return emplace('5', a.appMode == kInverterMode ? -1 : 0);
      break;
    case TrendCtor::Topology:
      if constexpr (kTopology) return emplace(a.topology);
      break;
    case TrendCtor::Default:
      if constexpr (kDefault) return emplace();
      break;
  }
  if constexpr (kDefault)
    return emplace();
  else if constexpr (kDevice)
    return emplace('5', a.topology);
  else
    return OwnedRecord();
}

OwnedRecord Construct(uint8_t typeCode, TrendCtor ctor, const MakeArgs& a, std::vector<OwnedRecord>& spares,
                      const Base* prototype = nullptr) {
  return VisitRecordClass(typeCode, [&](auto tag) -> OwnedRecord {
    using Cls = typename decltype(tag)::type;
    if constexpr (std::is_void_v<Cls>)
      return OwnedRecord();
    else
      return Build<Cls>(ctor, a, spares, prototype);
  });
}

// ---- fillers --------------------------------------------------------------

struct Raw {
  int32_t minimum, average, maximum;
  uint32_t status;
};

// A block's body as the walk reads it: a 32-bit counter or three 16-bit
// values; in the monitor mode a block other than id 0 with no minimum and
// maximum takes its average for both; a value at a limit of the integers
// sets the status bit that says so.
inline Raw DecodeRaw(const uint8_t* b, bool counter, bool monitorRule) {
  Raw raw{};
  raw.status = io::LoadLE<uint16_t>(b);
  if (counter) {
    raw.minimum = raw.maximum = raw.average = io::LoadLE<int32_t>(b + 2);
  } else {
    raw.minimum = io::LoadLE<int16_t>(b + 2);
    raw.maximum = io::LoadLE<int16_t>(b + 4);
    raw.average = io::LoadLE<int16_t>(b + 6);
  }
  if (monitorRule && raw.minimum == 0 && raw.maximum == 0) raw.minimum = raw.maximum = raw.average;
  // Only a counter can reach a limit of the 32-bit integers.
  if (counter &&
      (raw.average == std::numeric_limits<int32_t>::max() || raw.average == std::numeric_limits<int32_t>::min()))
    raw.status |= kStatusLimitReached;
  return raw;
}

float Scale(int32_t raw, const ScalingPair& p) { return static_cast<float>(raw * p.factor + p.offset); }

void FillChannelValues(Medida& r, int channel, const ScalingPair& p, const Raw& raw, bool crestFactor) {
  SetMaskBit(r.mask, channel, true);
  const int slot = SlotOf(channel, r.mask);
  if (slot < 0 || slot > 7) return;
  const auto s = static_cast<size_t>(slot);
  if (s >= r.minValues.size()) {
    r.minValues.resize(static_cast<uint32_t>(s + 1));
    r.avgValues.resize(static_cast<uint32_t>(s + 1));
    r.maxValues.resize(static_cast<uint32_t>(s + 1));
    r.statusWords.resize(static_cast<uint32_t>(s + 1));
  }
  auto value = [&](int32_t v) {
    return crestFactor && v == kRawCrestFactorInvalid ? std::numeric_limits<float>::quiet_NaN() : Scale(v, p);
  };
  r.minValues[s] = value(raw.minimum);
  r.maxValues[s] = value(raw.maximum);
  r.avgValues[s] = value(raw.average);
  r.statusWords[s] = raw.status;
}

void FillCurrentChannelValues(Medida& r, int channel, const ScalingPair& p, const Raw& raw, bool tracksLargest,
                              DecoderState& state) {
  const int bit = channel + 4;
  SetMaskBit(r.mask, bit, true);
  const int slot = SlotOf(bit, r.mask);
  if (slot < 0 || slot > 7) return;
  const auto s = static_cast<size_t>(slot);
  r.minValues[s] = Scale(raw.minimum, p);
  r.maxValues[s] = Scale(raw.maximum, p);
  r.avgValues[s] = Scale(raw.average, p);
  r.statusWords[s] = raw.status;
  if (tracksLargest && state.TrackLargestCurrent && r.maxValues[s] > state.LargestCurrent)
    state.LargestCurrent = r.maxValues[s];
}

void FillEnergyValues(Medida& r, int channel, const ScalingPair& p, const Raw& raw) {
  SetMaskBit(r.mask, channel, true);
  const int slot = MaskBitSlot(channel, r.mask);
  if (slot < 0 || slot > 7) return;
  const auto s = static_cast<size_t>(slot);
  r.minValues[s] = 0;
  r.avgValues[s] = 0;
  r.maxValues[s] = Scale(raw.average, p);
  r.statusWords[s] = raw.status;
}

void FillSingleValues(UnbalanceVn& r, int channel, const ScalingPair& p, const Raw& raw) {
  SetMaskBit(r.mask, channel, true);
  r.minValue = Scale(raw.minimum, p);
  r.maxValue = Scale(raw.maximum, p);
  r.avgValue = Scale(raw.average, p);
  r.statusFlags = raw.status;
}

void FillSingleValuesScaled(UnbalanceVn& r, const ScalingPair& p, const Raw& raw) {
  r.minValue = Scale(raw.minimum, p);
  r.maxValue = Scale(raw.maximum, p);
  r.avgValue = Scale(raw.average, p);
  r.statusFlags = raw.status;
}

void FillHarmonicValues(VHarm& r, int channel, const ScalingPair& p, const Raw& raw, int order) {
  SetMaskBit(r.mask, channel, true);
  ArmMaxMedMin& e = r.harmonics[channel][static_cast<size_t>(order)];
  e.min.real = Scale(raw.minimum, p);
  e.avg.real = Scale(raw.average, p);
  e.max.real = Scale(raw.maximum, p);
  r.statusFlags[static_cast<size_t>(channel)] = raw.status;
}

void FillSpectrumValues(Espectro& r, int channel, const ScalingPair& p, const Raw& raw, int order) {
  SetMaskBit(r.mask, channel, true);
  r.spectra[channel][static_cast<size_t>(order)] = Scale(raw.average, p);
}

void FillFlicker(Pst& r, int channel, const ScalingPair& p, const Raw& raw) {
  SetMaskBit(r.mask, channel, true);
  r.values[static_cast<size_t>(channel)] = Scale(raw.average, p);
  r.statusFlags[static_cast<size_t>(channel)] = raw.status;
}

// ---- the appends ----------------------------------------------------------

// Appends a sample's records to the container (the ten-second frequencies
// first in the monitor mode, the others in list order), each after the
// events not later than it, and with appendRest the remaining events at the
// end. The container copies the records, a run between two events in one
// call; then the records go to spent, to serve the next records of their
// class.
void AppendSample(std::vector<OwnedRecord>& list, size_t begin, size_t end, std::vector<OwnedRecord>& events,
                  uint32_t& cursor, bool appendRest, bool monitorMode, ks::vector& target,
                  std::vector<OwnedRecord>& spent, uint64_t& appended) {
  thread_local std::vector<const Base*> run;
  run.clear();
  auto appendRun = [&] {
    if (run.empty()) return;
    target.AppendCopies(run.data(), run.size());
    appended += run.size();
    run.clear();
  };
  if (monitorMode) {
    for (size_t i = begin; i < end; ++i)
      if (list[i]->type == code::Frecuencia10s) run.push_back(list[i].get());
  }
  for (size_t i = begin; i < end; ++i) {
    const Base* r = list[i].get();
    if (!r || (monitorMode && r->type == code::Frecuencia10s)) continue;
    while (cursor < events.size() && !(events[cursor]->timeStamp > r->timeStamp)) {
      appendRun();
      target.Append(std::move(events[cursor]));
      ++cursor;
    }
    run.push_back(r);
  }
  appendRun();
  for (size_t i = begin; i < end; ++i)
    if (list[i]) spent.push_back(std::move(list[i]));
  if (appendRest) {
    for (size_t i = cursor; i < events.size(); ++i) target.Append(std::move(events[i]));
    cursor = static_cast<uint32_t>(events.size());
  }
  if (cursor > 0) {
    events.erase(events.begin(), events.begin() + cursor);
    cursor = 0;
  }
}

// The walk's samples appended on a thread of their own while the walk reads
// on: the walk hands over batches of whole samples, in order, and takes back
// the records of earlier batches for its next records. The container and the
// events belong to the appending thread until Finish (or the destructor) has
// joined it; a failed append is thrown again to the walk.
class SampleAppends {
 public:
  // onThread false: each sample is appended as it is handed over, on the
  // walk's thread.
  SampleAppends(ks::vector& target, std::vector<OwnedRecord>& events, bool monitorMode, bool onThread)
      : target_(target), events_(events), monitor_(monitorMode), onThread_(onThread) {
    if (onThread_) thread_ = std::thread([this] { Run(); });
  }
  ~SampleAppends() { Stop(); }
  SampleAppends(const SampleAppends&) = delete;
  SampleAppends& operator=(const SampleAppends&) = delete;

  // Takes over a sample's records (the list is left empty); spent records
  // of earlier samples come back into spares.
  void Add(std::vector<OwnedRecord>& sample, std::array<std::vector<OwnedRecord>, 256>& spares) {
    if (sample.empty()) return;
    if (!onThread_) {
      AppendSample(sample, 0, sample.size(), events_, cursor_, false, monitor_, target_, spentHere_, appended_);
      sample.clear();
      for (OwnedRecord& r : spentHere_) spares[r->type].push_back(std::move(r));
      spentHere_.clear();
      return;
    }
    for (OwnedRecord& r : sample) filling_.records.push_back(std::move(r));
    sample.clear();
    filling_.ends.push_back(static_cast<uint32_t>(filling_.records.size()));
    if (filling_.records.size() >= kBatchRecords) Hand(false, spares);
  }
  // Not on a thread only: appends a sample whose records the container
  // built (built, in order) followed by records of the walk's own (rest,
  // left empty), as AppendSample appends one list of them.
  void AddBuilt(std::vector<Base*>& built, std::vector<OwnedRecord>& rest,
                std::array<std::vector<OwnedRecord>, 256>& spares) {
    auto eventsUpTo = [&](double t) {
      while (cursor_ < events_.size() && !(events_[cursor_]->timeStamp > t)) {
        target_.Append(std::move(events_[cursor_]));
        ++cursor_;
      }
    };
    auto own = [&](OwnedRecord& r) {
      target_.AppendCopy(*r);
      ++appended_;
      spares[r->type].push_back(std::move(r));
    };
    if (monitor_) {
      for (Base*& b : built) {
        if (b->type != code::Frecuencia10s) continue;
        target_.AppendBuilt(b);
        b = nullptr;
        ++appended_;
      }
      for (OwnedRecord& r : rest)
        if (r->type == code::Frecuencia10s) own(r);
    }
    for (Base*& b : built) {
      if (!b) continue;
      eventsUpTo(b->timeStamp);
      target_.AppendBuilt(b);
      b = nullptr;
      ++appended_;
    }
    for (OwnedRecord& r : rest) {
      if (!r) continue;
      eventsUpTo(r->timeStamp);
      own(r);
    }
    rest.clear();
    if (cursor_ > 0) {
      events_.erase(events_.begin(), events_.begin() + cursor_);
      cursor_ = 0;
    }
  }
  // Hands over the rest (withEvents: and the remaining events), waits for
  // every append and answers the records appended.
  uint64_t Finish(bool withEvents, std::array<std::vector<OwnedRecord>, 256>& spares) {
    if (!onThread_) {
      if (withEvents && !stopped_) {
        std::vector<OwnedRecord> none;
        AppendSample(none, 0, 0, events_, cursor_, true, monitor_, target_, spentHere_, appended_);
      }
      stopped_ = true;
      return appended_;
    }
    if (stopped_) {
      if (failure_) std::rethrow_exception(failure_);
      return appended_;
    }
    Hand(withEvents, spares);
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return (queue_.empty() && !busy_) || failure_; });
    lock.unlock();
    Stop();
    if (failure_) std::rethrow_exception(failure_);
    return appended_;
  }

 private:
  static constexpr size_t kBatchRecords = kTrendAppendBatchRecords;
  static constexpr size_t kBatchesInFlight = 4;
  struct Batch {
    std::vector<OwnedRecord> records;
    std::vector<uint32_t> ends;  // where each sample's records end
    bool last = false;
    std::vector<OwnedRecord> spent;
    // The type code of every spent record, taken by the appending thread:
    // the walk then sorts them into spares without reading the records.
    std::vector<uint8_t> spentTypes;
  };

  void Hand(bool last, std::array<std::vector<OwnedRecord>, 256>& spares) {
    filling_.last = last;
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait(lock, [&] { return queue_.size() < kBatchesInFlight || failure_; });
    if (failure_) {
      lock.unlock();
      Stop();
      std::rethrow_exception(failure_);
    }
    queue_.push_back(std::move(filling_));
    filling_ = Batch();
    std::vector<Batch> done = std::move(done_);
    done_.clear();
    cv_.notify_all();
    lock.unlock();
    for (Batch& b : done) {
      for (size_t i = 0; i < b.spent.size(); ++i) spares[b.spentTypes[i]].push_back(std::move(b.spent[i]));
      // Its room serves the next batch.
      if (filling_.records.capacity() < b.records.capacity()) {
        b.records.clear();
        b.ends.clear();
        b.spent.clear();
        b.spentTypes.clear();
        filling_.records.swap(b.records);
        filling_.ends.swap(b.ends);
        filling_.spent.swap(b.spent);
        filling_.spentTypes.swap(b.spentTypes);
      }
    }
  }

  void Run() {
    uint32_t cursor = 0;
    for (;;) {
      std::unique_lock<std::mutex> lock(m_);
      cv_.wait(lock, [&] { return !queue_.empty() || stop_; });
      if (queue_.empty()) return;
      Batch b = std::move(queue_.front());
      queue_.pop_front();
      busy_ = true;
      lock.unlock();
      try {
        // The container's lock held for the batch: each append then takes
        // it again without an atomic operation of its own.
        const auto held = target_.ReadLock();
        size_t begin = 0;
        for (size_t i = 0; i < b.ends.size(); ++i) {
          const bool rest = b.last && i + 1 == b.ends.size();
          AppendSample(b.records, begin, b.ends[i], events_, cursor, rest, monitor_, target_, b.spent, appended_);
          begin = b.ends[i];
        }
        if (b.last && b.ends.empty()) {
          AppendSample(b.records, 0, 0, events_, cursor, true, monitor_, target_, b.spent, appended_);
        }
        b.records.clear();
        b.spentTypes.resize(b.spent.size());
        for (size_t i = 0; i < b.spent.size(); ++i) b.spentTypes[i] = b.spent[i]->type;
      } catch (...) {
        lock.lock();
        failure_ = std::current_exception();
        busy_ = false;
        cv_.notify_all();
        return;
      }
      lock.lock();
      done_.push_back(std::move(b));
      busy_ = false;
      cv_.notify_all();
    }
  }

  void Stop() {
    stopped_ = true;
    {
      std::lock_guard<std::mutex> lock(m_);
      stop_ = true;
      cv_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
  }

  ks::vector& target_;
  std::vector<OwnedRecord>& events_;
  const bool monitor_;
  const bool onThread_;
  uint32_t cursor_ = 0;                 // the walk's event cursor when not on a thread
  std::vector<OwnedRecord> spentHere_;  // the same: the records appended, for spares
  Batch filling_;
  std::mutex m_;
  std::condition_variable cv_;
  std::deque<Batch> queue_;
  std::vector<Batch> done_;
  bool busy_ = false;
  bool stop_ = false;
  bool stopped_ = false;  // the walk's: the thread is asked to end
  std::exception_ptr failure_;
  uint64_t appended_ = 0;  // the appending thread's until it is joined
  std::thread thread_;     // last: it starts when everything above is made
};

// Whether the samples are appended on a thread of their own: into a
// database-backed container (the library's copy runs beside the walk).
// Into memory the walk appends them itself.
bool AppendsOnThread(const ks::vector& target) {
  return target.IsEmpty() ? target.OwnerDeviceType() == '5' : target.IsDatabaseMode();
}

// ---- the walk -------------------------------------------------------------

// The next block's word, straight from the reader's buffer when it lies whole
// in it (the common case), else through the checked read. Answered as a value
// the caller keeps in a register.
[[gnu::noinline]] uint16_t ReadWordChecked(io::FileReader& f) { return ReadField<uint16_t>(f); }
inline uint16_t NextWord(io::FileReader& f) {
  io::ReadWindow& w = f.window();
  if (w.size() < 2) return ReadWordChecked(f);
  const uint16_t word = io::LoadLE<uint16_t>(w.cur);
  w.cur += 2;
  return word;
}

// Where a compiled fill writes in its record, and how: three values from
// the block's minimum, average and maximum, or one (its average) as the
// energy, spectrum and flicker fillers take it.
struct Write {
  static constexpr uint32_t kNone = 0xFFFFFFFF;
  enum Kind : uint8_t { Nothing, Three, Energy, Average };
  Kind kind = Nothing;
  bool crest = false;    // a raw 32767 is no value (NaN)
  bool largest = false;  // the maximum is the largest current so far
  uint32_t record = 0;   // the record's number in the sample (list by list)
  uint32_t min = kNone, avg = kNone, max = kNone, status = kNone;
  const ScalingPair* scaling = nullptr;
};

class TrendWalk {
 public:
  TrendWalk(ks::vector& records, Configuration& config, std::vector<OwnedRecord>& events, DecoderContext& context)
      : records_(records), config_(config), events_(events), s_(context.state), session_(context.session) {}

  // Everything up to and including the end step; throws what ReadFields throws.
  void Run(io::FileReader& f, TrendDecodeResult& result);
  void SetFirstSample(DateTime t) { firstSample_ = t; }
  // After a failure: the samples read before it are appended, as they came
  // (their events too, the rest of the events not); throws what an append
  // of theirs threw.
  void AppendWhatWasRead() {
    if (appends_) appends_->Finish(false, s_.SpareRecords);
  }
  // Frees what the walk still holds (a failure path), once the appends have
  // ended.
  void Abandon() {
    appends_.reset();
    DiscardPlanned();
    s_.TrendRecordList.clear();
    for (auto& l : s_.SpectrumRecordLists) l.clear();
    current_.fill(nullptr);
  }

 private:
  void Block(int32_t id, int channel, Raw raw);
  Base* Start(uint8_t typeCode, const TrendDispatch& row, size_t key);
  void Fill(Base& r, const TrendDispatch& row, int32_t id, int channel, const Raw& raw);
  // Hands the sample's records to the appends; bytesLeft: the file's bytes
  // after the block that begins the next sample.
  void Complete(bool last, uint64_t bytesLeft);
  // The sample being filled goes: it is not whole.
  void DropSample();
  // Tells the container the bytes of the records still to come, from the
  // first sample (whose records are the list's now) and the blocks left.
  void ExpectTheRest(uint64_t bytesLeft);
  void TddStep();

  // ---- the plan of a sample's blocks ----
  // The first sample is walked by the general path while its steps are
  // noted: what each block did (the record it started, the one it filled).
  // A later sample that begins in the same state is then walked by the
  // plan, block by block, as long as its blocks come in the same order; a
  // block that breaks the order sends the sample back to its start and the
  // general path walks it again (so R2 counters, ten-second frequencies, a
  // time item or a sample cut short keep their rules).
  struct PlanStep {
    uint16_t word = 0;  // the block's tag and channel (kPlanWordBits of its word)
    bool counter = false;
    bool cosPhi = false;                      // the cos phi rule applies
    bool maskZero = false;                    // the record started is emptied first (id 6)
    bool tenSeconds = false;                  // the record started takes the next ten-second time
    bool unbalance = false;                   // filled by the unbalance rule's channel filler
    const TrendDispatch* startRow = nullptr;  // the record it starts, if any
    uint8_t startClass = 0;
    uint16_t startKey = 0;
    const TrendDispatch* fillRow = nullptr;  // the record it fills: list and index
    int8_t fillList = -1;                    // 0: the sample's list, 1..3: an angle list
    uint32_t fillIndex = 0;
    // The fill compiled: where in the record it writes (byte offsets; kNone:
    // not written), with what scaling, and how.
    Write write;
  };
  struct Plan {
    bool valid = false;
    // The sample's records as the first sample left them, list by list: a
    // later sample's records start as their copies, and its blocks write
    // their values where the first sample's did (the masks, the sizes and
    // every other field are the same after the same blocks).
    std::array<std::vector<OwnedRecord>, 4> records;
    bool compiled = false;  // every fill of the plan has its write
    std::vector<PlanStep> steps;
    std::array<int32_t, kGroupCounterCount> counters{};                     // at the start and the end of the sample
    std::array<bool, 3> sampleFlags{};                                      // at the end
    std::vector<std::pair<uint16_t, std::pair<int8_t, uint32_t>>> current;  // at the end: key -> record
  };
  static constexpr uint16_t kPlanWordBits = 0xFFEF;  // the tag and the channel
  void StartRecording();
  void FinishRecording();
  std::vector<OwnedRecord>& PlanList(int8_t list) {
    return list == 0 ? s_.TrendRecordList : s_.SpectrumRecordLists[static_cast<size_t>(list - 1)];
  }
  bool PlanFits() const { return plan_.valid && counters_ == plan_.counters; }
  // Walks the sample whose first block (word, raw) has been read by the
  // plan; answers the word after its blocks (the general path goes on from
  // it, at the start of the sample when a block broke the plan).
  uint16_t FollowPlan(io::FileReader& f, Raw raw);
  // The write of the fill the general path has just made into r.
  Write WriteOf(const Base& r, const TrendDispatch& row, int32_t id, int channel, bool unbalance) const;
  void CompilePlan();
  // The sample's records, copies of the plan's; its blocks' values written
  // where the plan says.
  void StartPlannedSample();
  void Written(const PlanStep& st, const Raw& raw);
  std::vector<Base*> planned_;  // the records of the sample followed, list by list
  // The records of the sample in hand are planned_, built in the
  // container's room (into memory, a plan without angle lists): they are in
  // no list of the walk's.
  bool inArena_ = false;
  bool appendsOnThread_ = true;
  void DiscardPlanned() {
    if (!inArena_) return;
    for (Base*& p : planned_) {
      if (p) records_.DiscardBuilt(p);
      p = nullptr;
    }
    inArena_ = false;
  }
  void PlanBlock(const PlanStep& st, Raw& raw);

  // The samples noted for a plan: the group counters may come into their
  // round only at the second sample (the unbalance counter starts full).
  static constexpr int kPlanTries = 3;
  int planTries_ = 0;
  bool recording_ = false;
  uint64_t plannedSamples_ = 0;
  Plan plan_;
  std::vector<Base*> recordedTargets_;
  std::vector<Raw> planRaws_;

  ks::vector& records_;
  Configuration& config_;
  std::vector<OwnedRecord>& events_;
  DecoderState& s_;
  DownloadSession& session_;
  std::array<Base*, kCurrentKeys> current_{};
  std::array<int32_t, kGroupCounterCount> counters_{};
  bool monitor_ = false, delta_ = false, perPhase_ = false;
  DateTime interval_ = 0, firstSample_ = 0;
  int64_t k_ = 0;
  int tenSeconds_ = 0;
  std::array<bool, 3> sampleFlags_{};  // ids 117, 147, 196
  uint64_t blocksRead_ = 0;
  bool restExpected_ = false;
  int32_t topology_ = 0, appMode_ = 0, firmware_ = 0;
  ChannelInfoByParameter channelInfo_;
  uint64_t appended_ = 0;
  std::unique_ptr<SampleAppends> appends_;
  // The scaling of every id and channel, taken once: it does not change during the walk.
  std::vector<std::array<ScalingPair, 4>> scaling_;
  // The dispatch row and record class of every id, taken once as well.
  struct Route {
    const TrendDispatch* row = nullptr;
    uint8_t typeCode = 0;
  };
  Route RouteOf(int32_t id) const {
    const TrendDispatch* row = TrendDispatchOf(id);
    return row ? Route{row, TrendClassOf(*row, id, delta_, firmware_)} : Route{};
  }
  std::vector<Route> routes_;
  struct Prototype {
    const TrendDispatch* row = nullptr;
    MakeArgs args{0};
    OwnedRecord record;
  };
  std::array<Prototype, kTypeCodeCount> prototypes_;
};

Base* TrendWalk::Start(uint8_t typeCode, const TrendDispatch& row, size_t key) {
  if (typeCode >= prototypes_.size()) return nullptr;
  // The class's prototype for the row, made at the row's first record (the
  // scaling the arguments come from does not change during the walk).
  Prototype& proto = prototypes_[typeCode];
  if (proto.row != &row) {
    proto.args = MakeArgs{topology_, true, true, appMode_};
    if (row.ctor == TrendCtor::DeviceTopologyParts) {
      const ScalingPair absent{kScalingAbsentFactor, kScalingAbsentOffset};
      proto.args.hasV = !(s_.TrendScaling(row.voltageId, 0) == absent);
      proto.args.hasA = !(s_.TrendScaling(row.currentId, 0) == absent);
    }
    std::vector<OwnedRecord> none;
    proto.record = Construct(typeCode, row.ctor, proto.args, none);
    proto.row = &row;
  }
  if (!proto.record) return nullptr;
  OwnedRecord r = Construct(typeCode, row.ctor, proto.args, s_.SpareRecords[typeCode], proto.record.get());
  if (!r) return nullptr;
  r->timeStamp = s_.TrendSampleTime;
  Base* p = r.get();
  if (row.filler == TrendFiller::Spectrum) {
    // Each angle group to its own list (voltage, current, power), order 0 too.
    const int g = row.group - kGroupHarmonicFirst;
    s_.SpectrumRecordLists[g == 6 ? 0 : g == 7 ? 1 : 2].push_back(std::move(r));
  } else {
    s_.TrendRecordList.push_back(std::move(r));
  }
  current_[key] = p;
  if (recording_) {
    PlanStep& st = plan_.steps.back();
    st.startRow = &row;
    st.startClass = typeCode;
    st.startKey = static_cast<uint16_t>(key);
  }
  return p;
}

void TrendWalk::Fill(Base& r, const TrendDispatch& row, int32_t id, int channel, const Raw& raw) {
  int fillChannel = channel;
  if (row.channel == FillChannel::Three) fillChannel = 3;
  if (row.channel == FillChannel::Zero) fillChannel = 0;
  if (row.channel == FillChannel::BlockPlusThree) fillChannel = channel + 3;
  const ScalingPair& p = scaling_[static_cast<size_t>(id)][static_cast<size_t>(std::min(fillChannel, 3))];
  switch (row.filler) {
    case TrendFiller::Channel:
      FillChannelValues(As<Medida>(r), fillChannel, p, raw, row.typeCode == code::MedidaCrestFactor);
      break;
    case TrendFiller::Current: FillCurrentChannelValues(As<Medida>(r), fillChannel, p, raw, id == 6, s_); break;
    case TrendFiller::Energy: FillEnergyValues(As<Medida>(r), fillChannel, p, raw); break;
    case TrendFiller::Single: FillSingleValues(As<UnbalanceVn>(r), fillChannel, p, raw); break;
    case TrendFiller::Scaled:
      FillSingleValuesScaled(As<UnbalanceVn>(r), scaling_[static_cast<size_t>(id)][0], raw);
      break;
    case TrendFiller::Harmonic: FillHarmonicValues(As<VHarm>(r), fillChannel, p, raw, id - row.firstId); break;
    case TrendFiller::Spectrum: FillSpectrumValues(As<Espectro>(r), fillChannel, p, raw, id - row.firstId); break;
    case TrendFiller::Flicker: FillFlicker(As<Pst>(r), fillChannel, p, raw); break;
  }
}

void TrendWalk::Block(int32_t id, int channel, Raw raw) {
  const Route route =
      id >= 0 && static_cast<size_t>(id) < routes_.size() ? routes_[static_cast<size_t>(id)] : RouteOf(id);
  const TrendDispatch* row = route.row;
  if (!row) return;
  // The channel field has four bits; the records hold channels 0..3 (0..2 for 212).
  if (channel > (id == 212 ? 2 : 3)) return;
  const uint8_t cls = route.typeCode;
  const size_t key = id == 198 ? kSecondPstKey : cls;
  Base*& cur = current_[key];
  auto cosPhiRule = [&] {
    for (int32_t* v : {&raw.minimum, &raw.average, &raw.maximum})
      if (*v == kRawCosPhiInvalid) *v = 0;
  };
  if (id == 159 || id == 193) {
    cosPhiRule();
    if (recording_) plan_.steps.back().cosPhi = true;
  }

  Base* target = nullptr;
  switch (row->rule) {
    case TrendRule::R0: target = channel == 0 ? Start(cls, *row, key) : cur; break;
    case TrendRule::R1: target = Start(cls, *row, key); break;
    case TrendRule::R2: {
      int32_t& counter = counters_[static_cast<size_t>(row->group)];
      const int32_t size = s_.GroupParameterCounts[static_cast<size_t>(row->group)];
      if (channel != 0) {
        target = cur;
      } else if (counter != size) {
        ++counter;
        target = cur;
      } else {
        target = Start(cls, *row, key);
        counter = 1;
      }
      break;
    }
    case TrendRule::R3:
    case TrendRule::R3x: {
      if (!perPhase_) {
        target = channel == 0 ? Start(cls, *row, key) : cur;
        break;
      }
      const uint32_t count = channelInfo_[static_cast<uint32_t>(id)].count;
      if (row->rule == TrendRule::R3x && (channel == 1 || channel == 2) && count == 1) {
        cur = nullptr;
        return;
      }
      // A channel-3 block starts a record when the class has none in hand
      // (none yet, dropped, or handed over with its sample) or no count.
      if ((channel == 0 && count > 1) || (channel == 3 && (cur == nullptr || count == 0)))
        target = Start(cls, *row, key);
      else
        target = cur;
      break;
    }
    case TrendRule::R4:
      if (!perPhase_)
        target = channel == 0 ? Start(cls, *row, key) : cur;
      else if (channel == 3)
        target = Start(cls, *row, key);
      else
        return;
      break;
    case TrendRule::R5Total:
    case TrendRule::R5: {
      if (row->rule == TrendRule::R5Total && channel != 3) return;
      bool& flag = sampleFlags_[id == 117 ? 0 : id == 147 ? 1 : 2];
      if (flag) {
        flag = false;
        target = Start(cls, *row, key);
      } else {
        target = cur;
      }
      break;
    }
    case TrendRule::R6: target = channel == 3 ? Start(cls, *row, key) : cur; break;
    case TrendRule::R7: target = channel != 0 ? Start(cls, *row, key) : cur; break;
    case TrendRule::Unbalance: {
      constexpr uint8_t kByChannel[4] = {code::UnbalanceVn, code::UnbalanceVz, code::UnbalanceAn, code::UnbalanceAz};
      int32_t& counter = counters_[kGroupUnbalance];
      const int32_t size = s_.GroupParameterCounts[kGroupUnbalance];
      if (counter != size) ++counter;
      Base* r = Start(kByChannel[channel], *row, kByChannel[channel]);
      // The sample's time comes from its boundary alone: the counter does not move it.
      if (counter == size) counter = 0;
      if (r) {
        FillSingleValues(As<UnbalanceVn>(*r), channel, scaling_[9][static_cast<size_t>(channel)], raw);
        if (recording_) {
          plan_.steps.back().unbalance = true;
          plan_.steps.back().write = WriteOf(*r, *row, id, channel, true);
          recordedTargets_.back() = r;
        }
      }
      return;
    }
    case TrendRule::UnbalanceVz: target = Start(cls, *row, key); break;
  }
  if (!target) return;
  if (id == 33 && !perPhase_) {
    cosPhiRule();
    if (recording_) plan_.steps.back().cosPhi = true;
  }
  const bool started = target != nullptr && !s_.TrendRecordList.empty() && s_.TrendRecordList.back().get() == target;
  if (started && channel == 0) {
    if (id == 6) {
      target->mask = 0;
      if (recording_) plan_.steps.back().maskZero = true;
    }
    if (id == 5 && monitor_) {
      target->timeStamp = (s_.TrendSampleTime + 10.0 * (tenSeconds_ + 1) / kSecondsPerDay) - interval_;
      ++tenSeconds_;
      if (recording_) plan_.steps.back().tenSeconds = true;
    }
  }
  Fill(*target, *row, id, channel, raw);
  if (recording_) {
    plan_.steps.back().fillRow = row;
    plan_.steps.back().write = WriteOf(*target, *row, id, channel, false);
    recordedTargets_.back() = target;
  }
}

Write TrendWalk::WriteOf(const Base& r, const TrendDispatch& row, int32_t id, int channel, bool unbalance) const {
  Write w;
  const auto* base = reinterpret_cast<const char*>(&r);
  auto at = [&](const void* field) { return static_cast<uint32_t>(reinterpret_cast<const char*>(field) - base); };
  if (unbalance) {
    const auto& u = static_cast<const UnbalanceVn&>(r);
    w.kind = Write::Three;
    w.scaling = &scaling_[9][static_cast<size_t>(channel)];
    w.min = at(&u.minValue);
    w.avg = at(&u.avgValue);
    w.max = at(&u.maxValue);
    w.status = at(&u.statusFlags);
    return w;
  }
  int fillChannel = channel;
  if (row.channel == FillChannel::Three) fillChannel = 3;
  if (row.channel == FillChannel::Zero) fillChannel = 0;
  if (row.channel == FillChannel::BlockPlusThree) fillChannel = channel + 3;
  w.scaling = &scaling_[static_cast<size_t>(id)][static_cast<size_t>(std::min(fillChannel, 3))];
  const auto c = static_cast<size_t>(fillChannel);
  switch (row.filler) {
    case TrendFiller::Channel:
    case TrendFiller::Current:
    case TrendFiller::Energy: {
      const auto& m = static_cast<const Medida&>(r);
      const bool current = row.filler == TrendFiller::Current;
      const int slot = row.filler == TrendFiller::Energy ? MaskBitSlot(fillChannel, m.mask)
                                                         : SlotOf(current ? fillChannel + 4 : fillChannel, m.mask);
      if (slot < 0 || slot > 7) return w;
      const auto sl = static_cast<size_t>(slot);
      w.kind = row.filler == TrendFiller::Energy ? Write::Energy : Write::Three;
      w.crest = row.filler == TrendFiller::Channel && row.typeCode == code::MedidaCrestFactor;
      w.largest = current && id == 6 && s_.TrackLargestCurrent;
      w.min = at(&m.minValues[sl]);
      w.avg = at(&m.avgValues[sl]);
      w.max = at(&m.maxValues[sl]);
      w.status = at(&m.statusWords[sl]);
      return w;
    }
    case TrendFiller::Single:
    case TrendFiller::Scaled: {
      const auto& u = static_cast<const UnbalanceVn&>(r);
      if (row.filler == TrendFiller::Scaled) w.scaling = &scaling_[static_cast<size_t>(id)][0];
      w.kind = Write::Three;
      w.min = at(&u.minValue);
      w.avg = at(&u.avgValue);
      w.max = at(&u.maxValue);
      w.status = at(&u.statusFlags);
      return w;
    }
    case TrendFiller::Harmonic: {
      const auto& h = static_cast<const VHarm&>(r);
      const ArmMaxMedMin& e = h.harmonics[c][static_cast<size_t>(id - row.firstId)];
      w.kind = Write::Three;
      w.min = at(&e.min.real);
      w.avg = at(&e.avg.real);
      w.max = at(&e.max.real);
      w.status = at(&h.statusFlags[c]);
      return w;
    }
    case TrendFiller::Spectrum: {
      const auto& e = static_cast<const Espectro&>(r);
      w.kind = Write::Average;
      w.avg = at(&e.spectra[c][static_cast<size_t>(id - row.firstId)]);
      return w;
    }
    case TrendFiller::Flicker: {
      const auto& f = static_cast<const Pst&>(r);
      w.kind = Write::Average;
      w.avg = at(&f.values[c]);
      w.status = at(&f.statusFlags[c]);
      return w;
    }
  }
  return w;
}

void TrendWalk::CompilePlan() {
  plan_.compiled = false;
  uint32_t first[4] = {};
  uint32_t n = 0;
  for (int8_t l = 0; l < 4; ++l) {
    first[l] = n;
    for (const OwnedRecord& r : PlanList(l)) {
      OwnedRecord copy = CloneRecord(*r);
      if (!copy) return;
      plan_.records[static_cast<size_t>(l)].push_back(std::move(copy));
      ++n;
    }
  }
  for (PlanStep& st : plan_.steps) {
    if (st.fillList < 0) continue;
    // A fill the compiled write does not know (none noted): the plan is
    // followed through the fillers.
    if (st.write.kind == Write::Nothing && (st.fillRow || st.unbalance)) {
      const bool dropped = st.fillRow && st.fillRow->filler != TrendFiller::Channel &&
                           st.fillRow->filler != TrendFiller::Current && st.fillRow->filler != TrendFiller::Energy;
      if (dropped) return;
    }
    st.write.record = first[st.fillList] + st.fillIndex;
  }
  planned_.assign(n, nullptr);
  plan_.compiled = true;
}

void TrendWalk::StartRecording() {
  ++planTries_;
  if (!TrendDecodePlans()) return;
  recording_ = true;
  plan_ = Plan();
  plan_.counters = counters_;
  recordedTargets_.clear();
}

void TrendWalk::FinishRecording() {
  recording_ = false;
  // A sample that leaves the group counters elsewhere than it found them
  // does not repeat: the next sample's blocks would not do the same.
  if (plan_.steps.empty() || counters_ != plan_.counters) return;
  std::unordered_map<const Base*, std::pair<int8_t, uint32_t>> where;
  for (int8_t l = 0; l < 4; ++l) {
    const std::vector<OwnedRecord>& list = PlanList(l);
    for (size_t i = 0; i < list.size(); ++i) where[list[i].get()] = {l, static_cast<uint32_t>(i)};
  }
  for (size_t i = 0; i < plan_.steps.size(); ++i) {
    PlanStep& st = plan_.steps[i];
    const Base* target = recordedTargets_[i];
    if (!target) {
      st.fillRow = nullptr;
      st.unbalance = false;
      continue;
    }
    const auto it = where.find(target);
    if (it == where.end()) return;
    st.fillList = it->second.first;
    st.fillIndex = it->second.second;
  }
  for (size_t key = 0; key < current_.size(); ++key) {
    if (!current_[key]) continue;
    const auto it = where.find(current_[key]);
    if (it == where.end()) return;
    plan_.current.push_back({static_cast<uint16_t>(key), it->second});
  }
  plan_.sampleFlags = sampleFlags_;
  plan_.valid = true;
  CompilePlan();
  recordedTargets_.clear();
  recordedTargets_.shrink_to_fit();
  planRaws_.resize(plan_.steps.size());
}

void TrendWalk::StartPlannedSample() {
  if (!appendsOnThread_ && plan_.records[1].empty() && plan_.records[2].empty() && plan_.records[3].empty()) {
    inArena_ = true;
    size_t n = 0;
    for (const OwnedRecord& t : plan_.records[0]) {
      Base* r = records_.BuildCopy(*t);
      if (!r) break;
      r->timeStamp = s_.TrendSampleTime;
      planned_[n++] = r;
    }
    if (n == plan_.records[0].size()) return;
    // The room refused one: this sample's records are the walk's own.
    DiscardPlanned();
  }
  size_t n = 0;
  for (size_t l = 0; l < 4; ++l) {
    std::vector<OwnedRecord>& list = PlanList(static_cast<int8_t>(l));
    for (const OwnedRecord& t : plan_.records[l]) {
      std::vector<OwnedRecord>& spares = s_.SpareRecords[t->type];
      OwnedRecord r;
      if (spares.empty()) {
        r = CloneRecord(*t);
      } else {
        r = std::move(spares.back());
        spares.pop_back();
        CopyRecordContent(*r, *t);
      }
      r->timeStamp = s_.TrendSampleTime;
      planned_[n++] = r.get();
      list.push_back(std::move(r));
    }
  }
}

inline void TrendWalk::Written(const PlanStep& st, const Raw& raw) {
  const Write& w = st.write;
  char* base = reinterpret_cast<char*>(planned_[w.record]);
  auto put = [base](uint32_t at, auto v) { std::memcpy(base + at, &v, sizeof v); };
  if (st.tenSeconds) {
    auto* r = reinterpret_cast<Base*>(base);
    r->timeStamp = (s_.TrendSampleTime + 10.0 * (tenSeconds_ + 1) / kSecondsPerDay) - interval_;
    ++tenSeconds_;
  }
  const ScalingPair& p = *w.scaling;
  switch (w.kind) {
    case Write::Nothing: return;
    case Write::Three: {
      auto value = [&](int32_t v) {
        return w.crest && v == kRawCrestFactorInvalid ? std::numeric_limits<float>::quiet_NaN() : Scale(v, p);
      };
      const float maximum = value(raw.maximum);
      put(w.min, value(raw.minimum));
      put(w.max, maximum);
      put(w.avg, value(raw.average));
      put(w.status, raw.status);
      if (w.largest && maximum > s_.LargestCurrent) s_.LargestCurrent = maximum;
      return;
    }
    case Write::Energy:
      put(w.min, 0.0f);
      put(w.avg, 0.0f);
      put(w.max, Scale(raw.average, p));
      put(w.status, raw.status);
      return;
    case Write::Average:
      put(w.avg, Scale(raw.average, p));
      if (w.status != Write::kNone) put(w.status, raw.status);
      return;
  }
}

inline void TrendWalk::PlanBlock(const PlanStep& st, Raw& raw) {
  if (st.cosPhi) {
    for (int32_t* v : {&raw.minimum, &raw.average, &raw.maximum})
      if (*v == kRawCosPhiInvalid) *v = 0;
  }
  if (plan_.compiled) {
    if (st.fillList >= 0) Written(st, raw);
    return;
  }
  if (st.startRow) Start(st.startClass, *st.startRow, st.startKey);
  if (st.fillList < 0) return;
  Base& target = *PlanList(st.fillList)[st.fillIndex];
  const int32_t id = TagOf(st.word) - kParameterTagBase;
  const int channel = ChannelOf(st.word);
  if (st.maskZero) target.mask = 0;
  if (st.tenSeconds) {
    target.timeStamp = (s_.TrendSampleTime + 10.0 * (tenSeconds_ + 1) / kSecondsPerDay) - interval_;
    ++tenSeconds_;
  }
  if (st.unbalance)
    FillSingleValues(As<UnbalanceVn>(target), channel, scaling_[9][static_cast<size_t>(channel)], raw);
  else
    Fill(target, *st.fillRow, id, channel, raw);
}

uint16_t TrendWalk::FollowPlan(io::FileReader& f, Raw raw) {
  const float largest = s_.LargestCurrent;
  if (plan_.compiled) StartPlannedSample();
  const size_t n = plan_.steps.size();
  uint8_t body[8];
  uint16_t word = 0;
  for (size_t i = 0;;) {
    planRaws_[i] = raw;
    PlanBlock(plan_.steps[i], raw);
    ++i;
    word = NextWord(f);
    if (i == n) break;
    const PlanStep& st = plan_.steps[i];
    if ((word & kPlanWordBits) != st.word) {
      // The order breaks: the sample goes back to its start, and the general
      // path walks its blocks again.
      DiscardPlanned();
      for (int8_t l = 0; l < 4; ++l) {
        for (OwnedRecord& r : PlanList(l)) s_.SpareRecords[r->type].push_back(std::move(r));
        PlanList(l).clear();
      }
      current_.fill(nullptr);
      counters_ = plan_.counters;
      sampleFlags_.fill(true);
      tenSeconds_ = 0;
      s_.LargestCurrent = largest;
      for (size_t j = 0; j < i; ++j) {
        const uint16_t w = plan_.steps[j].word;
        const Raw& r = planRaws_[j];
        s_.TrendRawValues = {r.minimum, r.average, r.maximum, r.status};
        Block(TagOf(w) - kParameterTagBase, ChannelOf(w), r);
      }
      return word;
    }
    const uint8_t* b = body;
    if (io::ReadWindow& w = f.window(); w.size() >= sizeof body) {
      b = w.cur;
      w.cur += sizeof body;
    } else {
      ReadBytes(f, body, sizeof body);
    }
    raw = DecodeRaw(b, st.counter, monitor_ && TagOf(st.word) != kParameterTagBase);
    ++blocksRead_;
    s_.TrendRawValues = {raw.minimum, raw.average, raw.maximum, raw.status};
  }
  current_.fill(nullptr);
  for (const auto& [key, at] : plan_.current)
    current_[key] = inArena_ ? planned_[at.second] : PlanList(at.first)[at.second].get();
  counters_ = plan_.counters;
  sampleFlags_ = plan_.sampleFlags;
  ++plannedSamples_;
  return word;
}

void TrendWalk::TddStep() {
  const Configuration& c = s_.DecoderConfiguration;
  const bool fundamental = c.Armon == 0 && s_.HasFundamentalCurrent;
  const bool rms = (c.Armon == 1 || c.Armon == 2) && s_.HasCurrentRms;
  if (!s_.TrackLargestCurrent || !(fundamental || rms)) return;
  const uint8_t thd[4] = {code::THD_GF, code::THD_GR, code::THD_SF, code::THD_SR};
  Base* distortion = nullptr;
  for (int g = 0; g < 4; ++g) {
    if (s_.GroupParameterCounts[static_cast<size_t>(kGroupThd1 + g)] != 0) {
      distortion = current_[thd[g]];
      break;
    }
  }
  if (!distortion) return;
  Base* source = c.Armon == 0 ? current_[code::MedidaFund] : current_[code::RMSCurrent];
  if (!source) return;
  SynthesizeTdd(c.Armon, *distortion, c.Armon == 0 ? nullptr : source, c.Armon == 0 ? source : nullptr, topology_, s_);
}

void TrendWalk::ExpectTheRest(uint64_t bytesLeft) {
  restExpected_ = true;
  constexpr uint64_t kBlockBytes = 2 + 8;  // a block's word and its body
  const uint64_t sampleBlocks = blocksRead_ - 1;
  uint64_t sampleBytes = 0;
  for (const OwnedRecord& r : s_.TrendRecordList) sampleBytes += RecordClassBytes(r->type);
  const uint64_t samples = bytesLeft / kBlockBytes / sampleBlocks + 1;
  records_.ExpectCopies(sampleBytes * samples);
  records_.Reserve(static_cast<int32_t>(
      std::min<uint64_t>(static_cast<uint64_t>(records_.ItemCount()) + s_.TrendRecordList.size() * samples,
                         std::numeric_limits<int32_t>::max())));
}

void TrendWalk::Complete(bool last, uint64_t bytesLeft) {
  MergeHarmonicAngles(code::VHarm, s_.SpectrumRecordLists[0], s_);
  MergeHarmonicAngles(code::AHarm, s_.SpectrumRecordLists[1], s_);
  MergeHarmonicAngles(code::WHarm, s_.SpectrumRecordLists[2], s_);
  if (blocksRead_ != 1) TddStep();
  // The first sample's records are whole now (its TDD record too): what is
  // to come is told from them.
  if (!last && blocksRead_ > 1 && !restExpected_) ExpectTheRest(bytesLeft);
  // The records are the appends' now: no block writes into them again.
  if (inArena_) {
    appends_->AddBuilt(planned_, s_.TrendRecordList, s_.SpareRecords);
    inArena_ = false;
  } else {
    appends_->Add(s_.TrendRecordList, s_.SpareRecords);
  }
  current_.fill(nullptr);
  if (last) appended_ = appends_->Finish(true, s_.SpareRecords);
}

void TrendWalk::DropSample() {
  DiscardPlanned();
  s_.TrendRecordList.clear();
  for (auto& l : s_.SpectrumRecordLists) l.clear();
  current_.fill(nullptr);
}

void TrendWalk::Run(io::FileReader& f, TrendDecodeResult& result) {
  InfoMedida* e = session_.Selected();
  // The times a time item may give: those of the store's records, from its
  // first to its last as its overview spans them.
  uint64_t spanFirstMs = 0, spanLastMs = std::numeric_limits<uint64_t>::max();
  if (e && e->StopMs >= e->FirstPixelMs && e->FirstPixelMs > 0) {
    spanFirstMs = e->FirstPixelMs;
    spanLastMs = e->StopMs;
  }
  if (e) {
    monitor_ = e->AppMode == 1;
    delta_ = IsDeltaCode(e->TopologyCode) != 0;
    perPhase_ = IsPerPhasePowerTopology(e->Topology);
    interval_ = IntervalDuration(e->IntervalCode);
  }
  firmware_ = session_.FirmwareNumber;
  scaling_.resize(912);
  for (int32_t id = 0; id < 912; ++id)
    for (int c = 0; c < 4; ++c) scaling_[static_cast<size_t>(id)][static_cast<size_t>(c)] = s_.TrendScaling(id, c);
  routes_.resize(912);
  for (int32_t id = 0; id < 912; ++id) routes_[static_cast<size_t>(id)] = RouteOf(id);
  for (size_t g = 0; g < counters_.size(); ++g) counters_[g] = s_.GroupParameterCounts[g];
  k_ = monitor_ ? 1 : 0;
  tenSeconds_ = 0;
  s_.EventCursor = 0;
  appendsOnThread_ = AppendsOnThread(records_);
  appends_ = std::make_unique<SampleAppends>(records_, events_, monitor_, appendsOnThread_);
  // Into memory the walk appends itself: the container's lock held for the
  // walk, so that each record's build and append takes it again without an
  // atomic operation of its own.
  std::unique_lock<std::recursive_mutex> held;
  if (!appendsOnThread_) held = records_.ReadLock();
  // The word's tag and channel, taken apart as soon as it is read: whole
  // integers from then on (a narrow word kept on the stack and read back
  // wider stalls each block).
  uint16_t word = NextWord(f);
  int32_t tag = TagOf(word), channelField = ChannelOf(word);

  s_.DecoderConfiguration = config_;
  topology_ = s_.DecoderConfiguration.Topol;
  appMode_ = s_.DecoderConfiguration.appMode;
  FillChannelInfo('5', topology_, appMode_, s_.DecoderConfiguration.firmwareNumber);
  channelInfo_ = channelInfoTable['5'][static_cast<uint32_t>(topology_)][static_cast<uint32_t>(appMode_)];
  s_.TrendSampleTime = firstSample_;
  bool keySet = false, stop = false;
  int32_t firstId = 0;
  int firstChannel = 0;
  // The time of the next sample where the file gives it (a record after
  // records lost, an interruption): the samples after it follow it.
  bool timeGiven = false;
  DateTime nextSampleTime = 0;
  uint8_t body[8];
  // A time item that is no time of the store's records (outside its span, not
  // after the record before it, two in a row, one inside a record or after
  // the last) is damage: the whole records before it are kept, and the rest
  // of the file is not read.
  auto damaged = [&](bool insideRecord) {
    result.timeDamaged = true;
    stop = true;
    if (insideRecord) DropSample();
  };
  while (tag != kTagEndBlock) {
    if (tag == kTagStartTime) {
      const uint64_t ms = ReadField<uint64_t>(f);
      const DateTime at = InstrumentTimeToDateTime(ms);
      if (!monitor_ && (timeGiven || ms < spanFirstMs || ms > spanLastMs || (k_ > 0 && at <= s_.TrendSampleTime))) {
        damaged(false);
        break;
      }
      nextSampleTime = at;
      timeGiven = true;
      word = NextWord(f);
      tag = TagOf(word);
      channelField = ChannelOf(word);
      continue;
    }
    const int32_t id = tag - kParameterTagBase;
    const int channel = channelField;
    if (!keySet) {
      keySet = true;
      firstId = id;
      firstChannel = channel;
    }
    if (timeGiven && (id != firstId || channel != firstChannel)) {
      damaged(true);
      break;
    }
    // The block's eight bytes, straight from the reader's buffer when they
    // lie whole in it (the common case), else through the checked read.
    const uint8_t* b = body;
    if (io::ReadWindow& w = f.window(); w.size() >= sizeof body) {
      b = w.cur;
      w.cur += sizeof body;
    } else {
      ReadBytes(f, body, sizeof body);
    }
    Raw raw = DecodeRaw(b, IsCounterId(id), monitor_ && id != 0);
    ++blocksRead_;
    if (id == firstId && channel == firstChannel) {
      if (recording_) FinishRecording();
      sampleFlags_.fill(true);
      tenSeconds_ = 0;
      if (timeGiven) {
        firstSample_ = nextSampleTime;
        k_ = 0;
        timeGiven = false;
      }
      s_.TrendSampleTime = firstSample_ + interval_ * static_cast<double>(k_);
      ++k_;
      Complete(false, f.remaining());
      if (!plan_.valid && planTries_ < kPlanTries) StartRecording();
    }
    if (monitor_ && s_.TrendSampleTime > config_.fileEndTime) {
      stop = true;
      break;
    }
    s_.TrendRawValues = {raw.minimum, raw.average, raw.maximum, raw.status};
    if (id == firstId && channel == firstChannel && PlanFits()) {
      word = FollowPlan(f, raw);
      tag = TagOf(word);
      channelField = ChannelOf(word);
      continue;
    }
    if (recording_) {
      PlanStep st;
      st.word = static_cast<uint16_t>(word & kPlanWordBits);
      st.counter = IsCounterId(id);
      plan_.steps.push_back(st);
      recordedTargets_.push_back(nullptr);
    }
    Block(id, channel, raw);
    word = NextWord(f);
    tag = TagOf(word);
    channelField = ChannelOf(word);
  }
  if (!stop && timeGiven && !monitor_) damaged(false);  // a time for no record
  if (!stop) SkipEndBlockRest(f);
  config_.demandCurrent = s_.LargestCurrent >= 0.0f ? s_.LargestCurrent : 1.0f;
  result.tddNeedsScaling = true;
  Complete(true, 0);
  result.blocks = blocksRead_;
  result.records = appended_;
  result.plannedSamples = plannedSamples_;
  result.decoded = true;
}

}  // namespace

bool TrendDecodePlans() { return PlanFlag().load(std::memory_order_relaxed); }
void SetTrendDecodePlans(bool on) { PlanFlag().store(on, std::memory_order_relaxed); }

void MergeHarmonicAngles(uint8_t harmonicTypeCode, std::vector<OwnedRecord>& angles, DecoderState& state) {
  size_t j = 0;
  for (const OwnedRecord& r : state.TrendRecordList) {
    if (r->type != harmonicTypeCode) continue;
    auto& h = static_cast<VHarm&>(*r);
    if (j < angles.size()) {
      const auto& a = static_cast<const Espectro&>(*angles[j]);
      for (int c = 0; c < 4; ++c) {
        if (!MaskBit(c, h.mask)) continue;
        for (size_t o = 0; o < 51; ++o)
          if (!std::isnan(h.harmonics[c][o].avg.real)) h.harmonics[c][o].avg.imaginary = a.spectra[c][o];
      }
    }
    ++j;
  }
  angles.clear();
}

void SynthesizeTdd(int32_t harmonicsSetting, const Base& distortion, const Base* rms, const Base* fundamental,
                   int32_t topology, DecoderState& state) {
  // One per sample at most: a spare one of an earlier sample takes the new
  // record's value instead of a fresh allocation.
  std::vector<OwnedRecord>& spares = state.SpareRecords[TDD::kTypeCode];
  std::unique_ptr<TDD> tdd;
  if (spares.empty()) {
    tdd = std::make_unique<TDD>('5', topology, true, true);
  } else {
    tdd.reset(static_cast<TDD*>(spares.back().release()));
    spares.pop_back();
    *tdd = TDD('5', topology, true, true);
  }
  tdd->timeStamp = distortion.timeStamp;
  const Base* source = harmonicsSetting == 0                              ? fundamental
                       : (harmonicsSetting == 1 || harmonicsSetting == 2) ? rms
                                                                          : nullptr;
  if (source) {
    const auto& d = static_cast<const Medida&>(distortion);
    const auto& s = static_cast<const Medida&>(*source);
    for (int b = 4; b <= 7; ++b) {
      if (!MaskBit(b, d.mask) || !MaskBit(b, s.mask) || !MaskBit(b, tdd->mask)) continue;
      const auto sd = static_cast<size_t>(MaskBitSlot(b, d.mask));
      const auto ss = static_cast<size_t>(MaskBitSlot(b, s.mask));
      // Packed as the view reads it: the slot of the bit in the TDD record's own mask.
      const auto st = static_cast<size_t>(MaskBitSlot(b, tdd->mask));
      tdd->maxValues[st] = d.maxValues[sd] * s.maxValues[ss];
      tdd->avgValues[st] = d.avgValues[sd] * s.avgValues[ss];
      tdd->minValues[st] = d.minValues[sd] * s.minValues[ss];
    }
  }
  state.TrendRecordList.push_back(OwnedRecord(tdd.release()));
}

void FlushTrendRecords(std::vector<OwnedRecord>& events, bool appendRest, bool monitorMode, ks::vector& target,
                       DecoderState& state, uint64_t* appended) {
  std::vector<OwnedRecord> spent;
  uint64_t count = 0;
  std::vector<OwnedRecord>& list = state.TrendRecordList;
  AppendSample(list, 0, list.size(), events, state.EventCursor, appendRest, monitorMode, target, spent, count);
  list.clear();
  for (OwnedRecord& r : spent) state.SpareRecords[r->type].push_back(std::move(r));
  if (appended) *appended += count;
}

TrendDecodeResult QueryMeasurementTrend(ks::vector& records, Configuration& config, std::vector<OwnedRecord>& events,
                                        DecoderContext& context) {
  TrendDecodeResult result;
  DecoderState& s = context.state;
  DownloadUi& ui = context.ui;
  ui.SetStatusText(Dx(DialogLabel::CadenaDecodMeasTrend));
  ui.SetLoadingText(Dx(DialogLabel::CadenaDecodMeasTrend));
  DecoderWait();
  // Every decode starts its own largest current: a second download in a
  // session must not take the first one's.
  s.LargestCurrent = -1.0f;
  s.TrendTargetVector = &records;
  const InfoMedida* e = context.session.Selected();
  const DateTime interval = e ? IntervalDuration(e->IntervalCode) : 0.0;
  const DateTime first = s.FirstPixelTime + interval * context.session.FirstRecordIndex;
  io::FileReader f;
  if (!OpenDataFile(WorkFolder() + context.session.TrendFile, f)) {
    ui.ShowMessage(Dx(DialogLabel::CadenaCantOpen) + " MeasTrend.dat");
    ui.SetStatusText(Dx(DialogLabel::CadenaDecodMeasTrendFin));
    return result;
  }
  auto abandon = [&] {
    f.close();
    records.Flush();
    events.clear();
    for (auto& spares : s.SpareRecords) spares.clear();
    s.TrendRecordList.clear();
    for (auto& l : s.SpectrumRecordLists) l.clear();
  };
  TrendWalk walk(records, config, events, context);
  try {
    const char* failed = nullptr;
    if (TagOf(ReadField<uint16_t>(f)) != kTagStartTime) failed = "tag_start_time_block";
    if (!failed) {
      ReadField<uint64_t>(f);
      if (TagOf(ReadField<uint16_t>(f)) != kTagPixelCount) failed = "tag_num_of_pixel_block";
    }
    if (!failed) {
      ReadField<uint32_t>(f);
      if (TagOf(ReadField<uint16_t>(f)) != kTagEndBlock) failed = "final_block";
    }
    if (failed) {
      ui.ShowMessage(texts::Translate("QueryMeasurementTrend - Error decoding ") + failed);
      abandon();
      return result;
    }
    SkipEndBlockRest(f);
    walk.SetFirstSample(first);
    walk.Run(f, result);
    if (result.timeDamaged)
      ui.ShowMessage(texts::Translate(
          "The trend file is damaged: one of its times is no time of the store's records. The whole records before "
          "it are kept."));
  } catch (...) {
    // An append that failed before the failure met by the walk is the one to
    // report: it came first in the file.
    std::exception_ptr failure = std::current_exception();
    try {
      walk.AppendWhatWasRead();
    } catch (...) {
      failure = std::current_exception();
    }
    walk.Abandon();
    abandon();
    std::rethrow_exception(failure);
  }
  f.close();
  records.Flush();
  events.clear();
  for (auto& spares : s.SpareRecords) spares.clear();
  ui.SetStatusText(Dx(DialogLabel::CadenaDecodMeasTrendFin));
  return result;
}

}  // namespace ks::download
