#include "app/charts/cache_manager.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <type_traits>
#include <utility>

#include "app/platform/processors.h"

namespace ks::charts {

namespace {

constexpr size_t kFirstBlock = 4096;
constexpr size_t kLargeBlock = size_t{8} << 20;
// The large blocks are faulted in ahead, so many at a time.
constexpr size_t kBlocksAhead = 4;

}  // namespace

LargeBlock CopyBlocks::NextLargeBlock() {
  if (!ahead_) ahead_ = std::make_unique<BlocksAhead>();
  LargeBlock block = ahead_->Take();
  if (!block) block = LargeBlock::Take(kLargeBlock);
  if (!block) throw std::bad_alloc();
  // The next ones, as far as the copies expected still to come reach (as many
  // as before without an expectation).
  size_t ahead = ahead_->QueuedBytes();
  const size_t left = expected_ > kLargeBlock ? expected_ - kLargeBlock : 0;
  while (ahead_->Queued() < kBlocksAhead && (expected_ == 0 || ahead + kLargeBlock <= left)) {
    LargeBlock next = LargeBlock::Take(kLargeBlock);
    if (!next) break;  // no memory to spare now: the next block is mapped when it is needed
    ahead_->Hand(std::move(next));
    ahead += kLargeBlock;
  }
  return block;
}

void CopyBlocks::Settle() {
  if (ahead_) ahead_->Drop();
}

void CopyBlocks::AddBlock(size_t atLeast) {
  size_t size = 0;
  if (expected_ >= kLargeBlock)
    size = kLargeBlock;
  else if (expected_ > 0)
    size = expected_;  // the rest of what is expected in one block
  else
    size = blocks_.empty() ? kFirstBlock : std::min(capacity_ * 2, kLargeBlock);
  size = std::max(size, atLeast);
  Block block;
  if (size == kLargeBlock)
    block.large = NextLargeBlock();
  else
    block.small = std::make_unique_for_overwrite<std::byte[]>(size);
  blocks_.push_back(std::move(block));
  capacity_ = size;
  expected_ = expected_ > size ? expected_ - size : 0;
}

void* CopyBlocks::Room(size_t size, size_t align) {
  used_ = (used_ + align - 1) / align * align;
  if (blocks_.empty() || used_ + size > capacity_) {
    AddBlock(size);
    used_ = 0;
  }
  void* at = blocks_.back().data() + used_;
  used_ += size;
  return at;
}

CacheManager::CacheManager(double start, double end, const ks::vector* source)
    : Start(start), End(end), Source(source) {}

CacheManager::~CacheManager() {
  // Copies of a family that owns nothing beyond its bytes end with their
  // blocks: they are not read one by one.
  auto freeAll = [](auto& map) {
    using T = std::remove_pointer_t<typename std::remove_reference_t<decltype(map)>::mapped_type::value_type>;
    if constexpr (!std::is_trivially_destructible_v<T>)
      for (auto& [code, copies] : map)
        for (auto* r : copies) DeleteRecord(r);
  };
  freeAll(MedidaCache);
  freeAll(UnbalanceVnCache);
  freeAll(PstCache);
  freeAll(EspectroCache);
  freeAll(DipCache);
  freeAll(VHarmCache);
  freeAll(VRTCache);
  freeAll(TransitorioCache);
  freeAll(PerfilRMSCache);
  freeAll(InterrupcionCache);
  freeAll(InrushCurrentCache);
  freeAll(EventoVessorCache);
  blocks_.clear();
  Destroyed = true;
}

// Calls f(map) with the map of the code's family; nothing for a code of no
// cached family. The family column of the record-kind table decides.
template <typename F>
void CacheManager::WithFamilyMap(uint8_t code, F&& f) {
  switch (FamilyOf(code)) {
    case Family::Medida: f(MedidaCache); break;
    case Family::UnbalanceVn: f(UnbalanceVnCache); break;
    case Family::Pst: f(PstCache); break;
    case Family::Espectro: f(EspectroCache); break;
    case Family::Dip: f(DipCache); break;
    case Family::VHarm: f(VHarmCache); break;
    case Family::VRT: f(VRTCache); break;
    case Family::Transitorio: f(TransitorioCache); break;
    case Family::PerfilRMS: f(PerfilRMSCache); break;
    case Family::Interrupcion: f(InterrupcionCache); break;
    case Family::InrushCurrent: f(InrushCurrentCache); break;
    case Family::EventoVessor: f(EventoVessorCache); break;
    case Family::Base:
    case Family::MapaDeBits:
    case Family::Info:
    case Family::None: break;
  }
}

bool CacheManager::WindowRange(int32_t& firstIndex, int32_t& lastIndex) const {
  // The store answers 0 for "none" too: a window that starts after the last
  // record or ends before the first holds nothing.
  if (!Source || Source->IsEmpty()) return false;
  firstIndex = Source->FirstIndexFrom(Start);
  lastIndex = Source->LastIndexUntil(End);
  if (firstIndex == 0 && Source->FirstTime() < Start) return false;
  if (lastIndex == 0 && Source->FirstTime() > End) return false;
  return true;
}

namespace {

// Copies built on helper threads. The walk reads the store on its own thread
// (the store hands out one record at a time); writing the copies into fresh
// memory costs more than reading them, and that part splits: the walk takes
// each copy's room in its code's blocks in walk order, stages the record's
// bytes in a chunk, and helpers build the copies of whole chunks in their
// rooms. The copies are what the walk would have built itself, in the same
// rooms; they are whole once Finish returns.
class CopyHelpers {
 public:
  using Build = void (*)(void* room, const void* from);

  explicit CopyHelpers(int helpers) {
    const size_t chunks = static_cast<size_t>(helpers) + 2;
    for (size_t i = 0; i < chunks; ++i) {
      chunks_.push_back(std::make_unique<Chunk>());
      chunks_.back()->bytes = std::make_unique_for_overwrite<std::byte[]>(ParallelCacheCopy::Current().chunkBytes);
      spare_.push_back(chunks_.back().get());
    }
    for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { Work(); });
  }
  CopyHelpers(const CopyHelpers&) = delete;
  CopyHelpers& operator=(const CopyHelpers&) = delete;
  ~CopyHelpers() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      closing_ = true;
    }
    queued_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

  // The copy of the record (size bytes) is built in room by build.
  void Stage(void* room, const void* record, size_t size, Build build) {
    if (filling_ && filling_->used + size > ParallelCacheCopy::Current().chunkBytes) Hand();
    if (!filling_) filling_ = TakeSpare();
    std::memcpy(filling_->bytes.get() + filling_->used, record, size);
    filling_->items.push_back({room, filling_->used, build});
    filling_->used += (size + kStageAlign - 1) / kStageAlign * kStageAlign;
  }

  // Hands the last chunk and waits until every copy staged is built; a
  // failed build is thrown here.
  void Finish() {
    if (filling_) Hand();
    std::unique_lock<std::mutex> hold(lock_);
    idle_.wait(hold, [this] { return queue_.empty() && busy_ == 0; });
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
  }

 private:
  static constexpr size_t kStageAlign = 16;
  static_assert(kStageAlign <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
  struct Item {
    void* room;
    size_t offset;
    Build build;
  };
  struct Chunk {
    std::unique_ptr<std::byte[]> bytes;
    size_t used = 0;
    std::vector<Item> items;
  };

  Chunk* TakeSpare() {
    std::unique_lock<std::mutex> hold(lock_);
    freed_.wait(hold, [this] { return !spare_.empty(); });
    Chunk* c = spare_.back();
    spare_.pop_back();
    return c;
  }
  void Hand() {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      queue_.push_back(std::exchange(filling_, nullptr));
    }
    queued_.notify_one();
  }
  void Work() {
    std::unique_lock<std::mutex> hold(lock_);
    for (;;) {
      queued_.wait(hold, [this] { return closing_ || !queue_.empty(); });
      if (queue_.empty()) return;
      Chunk* c = queue_.front();
      queue_.pop_front();
      ++busy_;
      hold.unlock();
      std::exception_ptr failed;
      try {
        for (const Item& item : c->items) item.build(item.room, c->bytes.get() + item.offset);
      } catch (...) {
        failed = std::current_exception();
      }
      c->items.clear();
      c->used = 0;
      hold.lock();
      if (failed && !failure_) failure_ = failed;
      spare_.push_back(c);
      --busy_;
      freed_.notify_one();
      if (queue_.empty() && busy_ == 0) idle_.notify_all();
    }
  }

  std::vector<std::unique_ptr<Chunk>> chunks_;
  Chunk* filling_ = nullptr;  // the walk's own
  std::mutex lock_;
  std::condition_variable queued_, freed_, idle_;
  std::deque<Chunk*> queue_;
  std::vector<Chunk*> spare_;
  int busy_ = 0;
  bool closing_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;
};

// Where the copies of one code go, looked up once per walk.
struct Target {
  void* entry = nullptr;  // the code's std::vector<T*> in its family's map, or its MedidaValues
  CopyBlocks* blocks = nullptr;
  MedidaHeads* heads = nullptr;  // Medida family only
  void (*copy)(const Target&, const Base&, CopyHelpers*) = nullptr;
  size_t expected = 0;  // records expected, for the slim copies' blocks
};

// Room for the copies to come: at most the code's records in the store, and
// no more than the window's index range holds.
template <typename T>
void ReserveFor(const Target& to, int32_t ofCode, int32_t inRange) {
  const auto n = static_cast<size_t>(std::max(0, std::min(ofCode, inRange)));
  static_cast<std::vector<T*>*>(to.entry)->reserve(n);
  to.blocks->Expect(n * sizeof(T));
  if constexpr (std::is_same_v<T, Medida>) {
    to.heads->times.reserve(n);
    to.heads->masks.reserve(n);
  }
}

template <typename T>
void BuildCopy(void* room, const void* from) {
  new (room) T(*static_cast<const T*>(from));
}

// Copies one record of the code. A family that owns nothing beyond its own
// bytes (nothing to free when a copy goes) has its copy built by the helpers
// when there are any: its room is taken now, in walk order. The heads are the
// record's time and mask, which every copy keeps as they are.
template <typename T>
void CopyInto(const Target& to, const Base& record, CopyHelpers* helpers) {
  T* copy = nullptr;
  if (helpers && std::is_trivially_destructible_v<T>) {
    copy = static_cast<T*>(to.blocks->Room(sizeof(T), alignof(T)));
    helpers->Stage(copy, &record, sizeof(T), &BuildCopy<T>);
  } else {
    copy = to.blocks->Copy(static_cast<const T&>(record));
  }
  static_cast<std::vector<T*>*>(to.entry)->push_back(copy);
  if constexpr (std::is_same_v<T, Medida>) {
    to.heads->times.push_back(record.timeStamp);
    to.heads->masks.push_back(record.mask);
    to.heads->channels |= record.mask;
  }
}

// The slim copy of one Medida-family record: its heads, and the values of
// the slots its mask holds as a full copy would hold them (a full copy
// keeps the first min(count, 8) values of each array, the rest 0). Built by
// the walk itself: it writes fewer bytes than staging the record would.
void CopySlim(const Target& to, const Base& record, CopyHelpers*) {
  const auto& r = static_cast<const Medida&>(record);
  auto* into = static_cast<MedidaValues*>(to.entry);
  const auto slots = static_cast<uint32_t>(MaskBitCount(r.mask));
  float* values = nullptr;
  if (slots > 0) {
    // The blocks are sized from the first record's slots.
    if (into->values.empty()) to.blocks->Expect(to.expected * 3 * slots * sizeof(float));
    values = static_cast<float*>(to.blocks->Room(3 * slots * sizeof(float), alignof(float)));
    float* at = values;
    for (const bounded_array<float, 8>* from : {&r.minValues, &r.maxValues, &r.avgValues}) {
      const uint32_t counted = std::min<uint32_t>(from->size(), 8);
      for (uint32_t s = 0; s < slots; ++s) *at++ = s < counted ? (*from)[s] : 0.0f;
    }
  }
  into->values.push_back(values);
  to.heads->times.push_back(r.timeStamp);
  to.heads->masks.push_back(r.mask);
  to.heads->channels |= r.mask;
}

template <typename T>
Target TargetOf(std::vector<T*>& entry, CopyBlocks& blocks, std::map<uint8_t, MedidaHeads>& heads, uint8_t code) {
  MedidaHeads* h = nullptr;
  if constexpr (std::is_same_v<T, Medida>) h = &heads[code];
  return Target{&entry, &blocks, h, &CopyInto<T>};
}

ParallelCacheCopy& Setting() {
  static ParallelCacheCopy setting = ParallelCacheCopy::Default();
  return setting;
}

// Copies the records of the due codes from the window's index range; walked
// counts the positions.
void WalkCopies(const ks::vector& source, int32_t firstIndex, int32_t lastIndex,
                const std::array<const Target*, 256>& due, int64_t& walked) {
  const ParallelCacheCopy plan = ParallelCacheCopy::Current();
  std::optional<CopyHelpers> helpers;
  if (plan.helpers > 0 && static_cast<int64_t>(lastIndex) - firstIndex + 1 >= plan.minimumPositions)
    helpers.emplace(plan.helpers);
  // One hold of the store's lock for the whole walk: each record is copied
  // (or staged) before the next call can move what its pointer shows. The
  // index is read in runs, not entry by entry. A run most of whose positions
  // are due is read in one visit of the store (one taking of its lock, no
  // check per record); one with few due reads those alone.
  const auto held = source.ReadLock();
  CopyHelpers* help = helpers ? &*helpers : nullptr;
  constexpr int32_t kRun = 4096;
  std::vector<ItemInfo> infos(kRun);
  std::vector<double> times(kRun);
  for (int32_t run = firstIndex; run <= lastIndex;) {
    const int32_t n = source.CopyIndexRun(run, std::min(kRun, lastIndex - run + 1), infos.data(), times.data());
    if (n <= 0) break;
    walked += n;
    int32_t dueHere = 0;
    for (int32_t k = 0; k < n; ++k) dueHere += due[infos[static_cast<size_t>(k)].typeCode] ? 1 : 0;
    if (4 * dueHere >= 3 * n) {
      source.VisitItems(run, n, [&](int32_t at, const Base* r) {
        const Target* to = due[infos[static_cast<size_t>(at - run)].typeCode];
        if (to && r) to->copy(*to, *r, help);
        return true;
      });
    } else if (dueHere > 0) {
      for (int32_t k = 0; k < n; ++k) {
        const Target* to = due[infos[static_cast<size_t>(k)].typeCode];
        if (!to) continue;
        const Base* r = source.ItemAt(run + k);
        if (r) to->copy(*to, *r, help);
      }
    }
    run += n;
  }
  if (helpers) helpers->Finish();
}

}  // namespace

ParallelCacheCopy ParallelCacheCopy::Default() {
  ParallelCacheCopy s;
  s.helpers = std::clamp(platform::UsableProcessors() - 1, 0, 3);
  return s;
}

ParallelCacheCopy ParallelCacheCopy::Current() { return Setting(); }
void ParallelCacheCopy::Set(const ParallelCacheCopy& setting) { Setting() = setting; }

template <typename T>
void CacheManager::Load(std::map<uint8_t, std::vector<T*>>& map, uint8_t code) {
  std::vector<T*>& entry = map[code];
  if (!entry.empty() || !Source || Source->CountOfType(code) == 0) return;
  int32_t firstIndex = 0, lastIndex = 0;
  if (!WindowRange(firstIndex, lastIndex)) return;
  const Target to = TargetOf(entry, blocks_[code], medidaHeads_, code);
  ReserveFor<T>(to, Source->CountOfType(code), lastIndex - firstIndex + 1);
  std::array<const Target*, 256> due{};
  due[code] = &to;
  WalkCopies(*Source, firstIndex, lastIndex, due, walked_);
  to.blocks->Settle();
}

void CacheManager::LoadTypesSlim(const std::vector<uint8_t>& codes) { LoadAll(codes, true); }

void CacheManager::LoadAll(const std::vector<uint8_t>& codes, bool slim) {
  std::array<const Target*, 256> due{};
  std::array<Target, 256> targets{};
  std::vector<uint8_t> toCopy;
  auto slimFor = [&](uint8_t code) { return slim && FamilyOf(code) == Family::Medida && MedidaCache[code].empty(); };
  for (uint8_t code : codes) {
    if (due[code]) continue;
    if (slimFor(code)) {
      // Like a full copy, an empty one is taken anew at the next request.
      if (!slim_[code].values.values.empty() || !Source || Source->CountOfType(code) == 0) continue;
    } else {
      bool copy = false;
      WithFamilyMap(code, [&](auto& map) { copy = map[code].empty() && Source && Source->CountOfType(code) != 0; });
      if (!copy) continue;
    }
    due[code] = &targets[code];
    toCopy.push_back(code);
  }
  if (toCopy.empty()) return;
  int32_t firstIndex = 0, lastIndex = 0;
  if (!WindowRange(firstIndex, lastIndex)) return;
  const int32_t inRange = lastIndex - firstIndex + 1;
  for (uint8_t code : toCopy) {
    if (slimFor(code)) {
      Slim& copies = slim_[code];
      const auto n = static_cast<size_t>(std::max(0, std::min(Source->CountOfType(code), inRange)));
      copies.values.values.reserve(n);
      copies.values.heads.times.reserve(n);
      copies.values.heads.masks.reserve(n);
      targets[code] = Target{&copies.values, &copies.blocks, &copies.values.heads, &CopySlim, n};
      continue;
    }
    WithFamilyMap(code, [&](auto& map) {
      using T = std::remove_pointer_t<typename std::remove_reference_t<decltype(map)>::mapped_type::value_type>;
      targets[code] = TargetOf(map[code], blocks_[code], medidaHeads_, code);
      ReserveFor<T>(targets[code], Source->CountOfType(code), inRange);
    });
  }
  WalkCopies(*Source, firstIndex, lastIndex, due, walked_);
  for (uint8_t code : toCopy) targets[code].blocks->Settle();
}

void CacheManager::LoadTypes(const std::vector<uint8_t>& codes) {
  std::array<const Target*, 256> due{};
  std::array<Target, 256> targets{};
  std::vector<uint8_t> toCopy;
  for (uint8_t code : codes)
    WithFamilyMap(code, [&](auto& map) {
      auto& entry = map[code];
      if (!due[code] && entry.empty() && Source && Source->CountOfType(code) != 0) {
        due[code] = &targets[code];
        toCopy.push_back(code);
      }
    });
  if (toCopy.size() < 2) {
    for (uint8_t code : toCopy) LoadType(code);
    return;
  }
  int32_t firstIndex = 0, lastIndex = 0;
  if (!WindowRange(firstIndex, lastIndex)) return;
  for (uint8_t code : toCopy)
    WithFamilyMap(code, [&](auto& map) {
      using T = std::remove_pointer_t<typename std::remove_reference_t<decltype(map)>::mapped_type::value_type>;
      targets[code] = TargetOf(map[code], blocks_[code], medidaHeads_, code);
      ReserveFor<T>(targets[code], Source->CountOfType(code), lastIndex - firstIndex + 1);
    });
  WalkCopies(*Source, firstIndex, lastIndex, due, walked_);
  for (uint8_t code : toCopy) targets[code].blocks->Settle();
}

template <typename T>
void CacheManager::Release(std::map<uint8_t, std::vector<T*>>& map, uint8_t code) {
  std::vector<T*>& entry = map[code];
  if constexpr (!std::is_trivially_destructible_v<T>)
    for (T* r : entry) DeleteRecord(r);
  entry.clear();
  blocks_.erase(code);
  medidaHeads_.erase(code);
  slim_.erase(code);
}

template <typename T>
std::vector<T*> CacheManager::Get(std::map<uint8_t, std::vector<T*>>& map, uint8_t code) {
  LoadType(code);
  return map[code];
}

void CacheManager::LoadType(uint8_t code) {
  WithFamilyMap(code, [&](auto& map) { Load(map, code); });
}

void CacheManager::ReleaseType(uint8_t code) {
  WithFamilyMap(code, [&](auto& map) { Release(map, code); });
}

size_t CacheManager::BlocksOf(uint8_t code) const {
  const auto it = blocks_.find(code);
  return it == blocks_.end() ? 0 : it->second.BlockCount();
}

bool CacheManager::HasEntry(uint8_t code) const {
  bool found = false;
  const_cast<CacheManager*>(this)->WithFamilyMap(code, [&](auto& map) { found = map.count(code) != 0; });
  return found;
}

namespace {
template <typename T>
void EndLife(Base* record) {
  if constexpr (!std::is_trivially_destructible_v<T>) static_cast<T*>(record)->~T();
}
}  // namespace

void CacheManager::DeleteRecord(Base* record) {
  if (!record) return;
  switch (FamilyOf(record->type)) {
    case Family::Medida: EndLife<Medida>(record); break;
    case Family::UnbalanceVn: EndLife<UnbalanceVn>(record); break;
    case Family::Pst: EndLife<Pst>(record); break;
    case Family::Espectro: EndLife<Espectro>(record); break;
    case Family::Dip: EndLife<Dip>(record); break;
    case Family::VHarm: EndLife<VHarm>(record); break;
    case Family::VRT: EndLife<VRT>(record); break;
    case Family::Transitorio: EndLife<Transitorio>(record); break;
    case Family::PerfilRMS: EndLife<PerfilRMS>(record); break;
    case Family::Interrupcion: EndLife<Interrupcion>(record); break;
    case Family::InrushCurrent: EndLife<InrushCurrent>(record); break;
    case Family::EventoVessor: EndLife<EventoVessor>(record); break;
    case Family::Base:
    case Family::MapaDeBits:
    case Family::Info:
    case Family::None: break;
  }
}

std::vector<Medida*> CacheManager::GetMedida(uint8_t code) { return Get(MedidaCache, code); }
const std::vector<Medida*>& CacheManager::MedidaOf(uint8_t code) {
  LoadType(code);
  return MedidaCache[code];
}
const MedidaHeads& CacheManager::MedidaHeadsOf(uint8_t code) { return medidaHeads_[code]; }
MedidaRecords CacheManager::MedidaRecordsOf(uint8_t code) {
  static const MedidaValues kNone;
  if (FamilyOf(code) != Family::Medida) return MedidaRecords(kNone);
  const std::vector<Medida*>& full = MedidaCache[code];
  if (!full.empty()) return MedidaRecords(medidaHeads_[code], full);
  LoadTypesSlim({code});
  return MedidaRecords(slim_[code].values);
}
std::vector<UnbalanceVn*> CacheManager::GetUnbalanceVn(uint8_t code) { return Get(UnbalanceVnCache, code); }
std::vector<Pst*> CacheManager::GetPst(uint8_t code) { return Get(PstCache, code); }
std::vector<Espectro*> CacheManager::GetEspectro(uint8_t code) { return Get(EspectroCache, code); }
std::vector<Dip*> CacheManager::GetDip(uint8_t code) { return Get(DipCache, code); }
std::vector<VHarm*> CacheManager::GetVHarm(uint8_t code) { return Get(VHarmCache, code); }
std::vector<Interrupcion*> CacheManager::GetInterrupcion(uint8_t code) { return Get(InterrupcionCache, code); }
std::vector<VRT*> CacheManager::GetVRT(uint8_t code) { return Get(VRTCache, code); }
std::vector<Transitorio*> CacheManager::GetTransitorio(uint8_t code) { return Get(TransitorioCache, code); }

}  // namespace ks::charts
