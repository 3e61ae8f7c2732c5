#include "app/charts/cache_manager.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <type_traits>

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

void* CopyBlocks::Take(size_t size, size_t align) {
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
  auto freeAll = [](auto& map) {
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

// Where the copies of one code go, looked up once per walk.
struct Target {
  void* entry = nullptr;  // the code's std::vector<T*> in its family's map
  CopyBlocks* blocks = nullptr;
  MedidaHeads* heads = nullptr;  // Medida family only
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
void CopyInto(const Target& to, const Base& record) {
  T* copy = to.blocks->Copy(static_cast<const T&>(record));
  static_cast<std::vector<T*>*>(to.entry)->push_back(copy);
  if constexpr (std::is_same_v<T, Medida>) {
    to.heads->times.push_back(copy->timeStamp);
    to.heads->masks.push_back(copy->mask);
    to.heads->channels |= copy->mask;
  }
}

}  // namespace

template <typename T>
void CacheManager::Load(std::map<uint8_t, std::vector<T*>>& map, uint8_t code) {
  std::vector<T*>& entry = map[code];
  if (!entry.empty() || !Source || Source->CountOfType(code) == 0) return;
  int32_t firstIndex = 0, lastIndex = 0;
  if (!WindowRange(firstIndex, lastIndex)) return;
  const Target to{&entry, &blocks_[code], std::is_same_v<T, Medida> ? &medidaHeads_[code] : nullptr};
  ReserveFor<T>(to, Source->CountOfType(code), lastIndex - firstIndex + 1);
  // One hold of the store's lock for the whole walk: each record is copied
  // before the next call can move what its pointer shows.
  const auto held = Source->ReadLock();
  for (int32_t i = firstIndex; i <= lastIndex; ++i) {
    ++walked_;
    if (Source->InfoAt(i).typeCode != code) continue;
    const Base* r = Source->ItemAt(i);
    if (r) CopyInto<T>(to, *r);
  }
  to.blocks->Settle();
}

void CacheManager::LoadTypes(const std::vector<uint8_t>& codes) {
  std::array<bool, 256> due{};
  std::array<Target, 256> targets{};
  std::vector<uint8_t> toCopy;
  for (uint8_t code : codes)
    WithFamilyMap(code, [&](auto& map) {
      using T = typename std::remove_reference_t<decltype(map)>::mapped_type::value_type;
      auto& entry = map[code];
      if (!due[code] && entry.empty() && Source && Source->CountOfType(code) != 0) {
        due[code] = true;
        toCopy.push_back(code);
        targets[code].entry = &entry;
        if constexpr (std::is_same_v<T, Medida*>) targets[code].heads = &medidaHeads_[code];
      }
    });
  if (toCopy.size() < 2) {
    for (uint8_t code : toCopy) LoadType(code);
    return;
  }
  int32_t firstIndex = 0, lastIndex = 0;
  if (!WindowRange(firstIndex, lastIndex)) return;
  for (uint8_t code : toCopy) {
    targets[code].blocks = &blocks_[code];
    WithFamilyMap(code, [&](auto& map) {
      using T = std::remove_pointer_t<typename std::remove_reference_t<decltype(map)>::mapped_type::value_type>;
      ReserveFor<T>(targets[code], Source->CountOfType(code), lastIndex - firstIndex + 1);
    });
  }
  const auto held = Source->ReadLock();
  for (int32_t i = firstIndex; i <= lastIndex; ++i) {
    ++walked_;
    const uint8_t code = Source->InfoAt(i).typeCode;
    if (!due[code]) continue;
    const Base* r = Source->ItemAt(i);
    if (!r) continue;
    WithFamilyMap(code, [&](auto& map) {
      using T = std::remove_pointer_t<typename std::remove_reference_t<decltype(map)>::mapped_type::value_type>;
      CopyInto<T>(targets[code], *r);
    });
  }
  for (uint8_t code : toCopy) targets[code].blocks->Settle();
}

template <typename T>
void CacheManager::Release(std::map<uint8_t, std::vector<T*>>& map, uint8_t code) {
  std::vector<T*>& entry = map[code];
  for (T* r : entry) DeleteRecord(r);
  entry.clear();
  blocks_.erase(code);
  medidaHeads_.erase(code);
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
std::vector<UnbalanceVn*> CacheManager::GetUnbalanceVn(uint8_t code) { return Get(UnbalanceVnCache, code); }
std::vector<Pst*> CacheManager::GetPst(uint8_t code) { return Get(PstCache, code); }
std::vector<Espectro*> CacheManager::GetEspectro(uint8_t code) { return Get(EspectroCache, code); }
std::vector<Dip*> CacheManager::GetDip(uint8_t code) { return Get(DipCache, code); }
std::vector<VHarm*> CacheManager::GetVHarm(uint8_t code) { return Get(VHarmCache, code); }
std::vector<Interrupcion*> CacheManager::GetInterrupcion(uint8_t code) { return Get(InterrupcionCache, code); }
std::vector<VRT*> CacheManager::GetVRT(uint8_t code) { return Get(VRTCache, code); }
std::vector<Transitorio*> CacheManager::GetTransitorio(uint8_t code) { return Get(TransitorioCache, code); }

}  // namespace ks::charts
