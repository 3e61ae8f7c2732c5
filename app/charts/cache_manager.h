// The record cache of one time window of a view's store: private copies of
// the records the chart fillers ask for, grouped by record family and keyed by
// type code. A code is copied on its first request and then served from
// memory until it is released or the cache is destroyed. Copies stay valid for
// the life of the cache, unlike a pointer the store returns (which in database
// mode points into the library's buffer). The copies of one code live in
// blocks of that code (one allocation per block, not per record) and go with
// the code's release or the cache.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <vector>

#include "app/model/container.h"
#include "app/model/large_blocks.h"
#include "app/model/record_bits.h"
#include "app/model/records.h"

namespace ks::charts {

// Storage of the copies of one type code, filled in order. It only hands
// out room; whoever built a record in it ends the record's life before the
// blocks go.
//
// Copying a large window is bound by the kernel's work on fresh memory (each
// new page faulted in and cleared), not by the copying. So the blocks are
// sized from the copies a load expects (the code's records in the window): a
// small code takes one block of its size, a large one large blocks of 8 MiB
// (app/model/large_blocks.h), the next ones faulted in ahead on helper
// threads while the current one fills, never more than the load expects,
// and given back for the next cache's copies when the code goes.
// Without an expectation the blocks grow from a few records to 8 MiB.
// Settle, at the end of a load, gives back the blocks faulted in ahead and
// not used.
class CopyBlocks {
 public:
  CopyBlocks() = default;
  CopyBlocks(const CopyBlocks&) = delete;
  CopyBlocks& operator=(const CopyBlocks&) = delete;
  ~CopyBlocks() { Settle(); }

  // The copies to come take about this many bytes.
  void Expect(size_t bytes) { expected_ = bytes; }
  template <typename T>
  T* Copy(const T& from) {
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    return new (Room(sizeof(T), alignof(T))) T(from);
  }
  // Room for one object, taken as Copy takes it; whoever takes it builds the
  // object there before the blocks are read.
  void* Room(size_t size, size_t align);
  size_t BlockCount() const { return blocks_.size(); }
  // No block is faulted in ahead any more.
  void Settle();

 private:
  struct Block {
    std::unique_ptr<std::byte[]> small;  // a block of the heap
    LargeBlock large;                    // or a large one
    std::byte* data() const { return small ? small.get() : large.data(); }
  };
  // Adds a block of at least this many bytes, sized as the copies expected
  // still to come ask.
  void AddBlock(size_t atLeast);
  LargeBlock NextLargeBlock();
  std::vector<Block> blocks_;
  std::unique_ptr<BlocksAhead> ahead_;  // made with the first large block
  size_t expected_ = 0;                 // bytes expected beyond the blocks taken
  size_t used_ = 0;
  size_t capacity_ = 0;
};

// The time stamps and masks of the copies of one Medida-family code, side by
// side in the copies' order, so a walk that picks the window's records of one
// channel reads them without touching the records themselves.
struct MedidaHeads {
  std::vector<double> times;
  std::vector<uint8_t> masks;
  uint8_t channels = 0;  // the masks of all copies together
};

// The slim copies of one Medida-family code: per record its time stamp and
// mask (the heads) and the values of the slots its mask holds, the minimums,
// the maximums and the averages of those slots one after the other, each
// value as a full copy holds it (0 past the record's count). A chart that
// reads nothing else of the records writes about a third of the bytes a
// full copy takes.
struct MedidaValues {
  MedidaHeads heads;
  std::vector<const float*> values;  // nullptr for a record that holds no slot
};

// One code's Medida-family records as a chart reads them: time stamp, mask
// and the values of each slot, from the cache's full copies when it holds
// them, else from its slim copies. Valid as long as the copies it reads.
class MedidaRecords {
 public:
  MedidaRecords(const MedidaHeads& heads, const std::vector<Medida*>& full)
      : heads_(&heads), full_(&full), size_(full.size()) {
    if (heads.times.size() != size_ || heads.masks.size() != size_) heads_ = nullptr;
  }
  explicit MedidaRecords(const MedidaValues& slim)
      : heads_(&slim.heads), slim_(&slim.values), size_(slim.values.size()) {}
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // The heads of the records, nullptr when they do not match them.
  const MedidaHeads* Heads() const { return heads_; }
  double Time(size_t i) const { return heads_ ? heads_->times[i] : (*full_)[i]->timeStamp; }
  uint8_t Mask(size_t i) const { return heads_ ? heads_->masks[i] : (*full_)[i]->mask; }
  // The first slot of record i's minimums (0), maximums (1) or averages (2);
  // a slot beyond the record's mask reads nothing that belongs to it.
  const float* Slots(size_t i, int array) const {
    if (slim_) return (*slim_)[i] + static_cast<size_t>(array) * static_cast<size_t>(std::popcount(heads_->masks[i]));
    const Medida& r = *(*full_)[i];
    return array == 0 ? r.minValues.data() : array == 1 ? r.maxValues.data() : r.avgValues.data();
  }
  // Where the record's bytes begin, for reading ahead.
  const void* Record(size_t i) const { return slim_ ? static_cast<const void*>((*slim_)[i]) : (*full_)[i]; }
  size_t RecordBytes() const { return slim_ ? 3 * 8 * sizeof(float) : sizeof(Medida); }

 private:
  const MedidaHeads* heads_;
  const std::vector<Medida*>* full_ = nullptr;
  const std::vector<const float*>* slim_ = nullptr;
  size_t size_;
};

// How a large load builds its copies: on so many helper threads beside the
// walk (none: the walk builds them itself), for a window of at least so many
// index positions, the records staged in chunks of so many bytes. By default
// as many helpers as the process may use processors beside the walk's (its
// affinity mask, not the machine's count), at most 3. Set by tests to split
// small loads.
struct ParallelCacheCopy {
  int helpers = 0;
  int64_t minimumPositions = 65536;
  size_t chunkBytes = size_t{512} << 10;
  // The setting for the processors the calling thread may run on now.
  static ParallelCacheCopy Default();
  static ParallelCacheCopy Current();
  static void Set(const ParallelCacheCopy& setting);
};

class CacheManager {
 public:
  CacheManager(double start, double end, const ks::vector* source);
  ~CacheManager();
  CacheManager(const CacheManager&) = delete;
  CacheManager& operator=(const CacheManager&) = delete;

  // Copies the window's records of the code unless they are cached already.
  // Codes of no cached family (screens, Base, device information, 185..255)
  // do nothing.
  void LoadType(uint8_t code);
  // LoadType of every code, those still to copy taken in one walk of the
  // window's index range (a page that draws several codes reads the store
  // once, not once per code).
  void LoadTypes(const std::vector<uint8_t>& codes);
  // LoadTypes, but a code of the Medida family whose full copies are not
  // cached gets slim copies instead (MedidaValuesOf): for a page that reads
  // only the records' times, masks and values.
  void LoadTypesSlim(const std::vector<uint8_t>& codes);
  // Frees the cached copies of the code; its entry stays, empty, so the next
  // request copies the store's current records again.
  void ReleaseType(uint8_t code);
  double GetStart() const { return Start; }
  double GetEnd() const { return End; }

  // LoadType(code), then a copy of the pointer vector of the code in the
  // getter's own map (empty when the code is of another family). The records
  // stay the cache's: never free them, never use them after ReleaseType of
  // the code or the cache's end.
  std::vector<Medida*> GetMedida(uint8_t code);
  // The same without the copy of the vector: valid until the code's release
  // or the cache's end.
  const std::vector<Medida*>& MedidaOf(uint8_t code);
  // The heads of the copies MedidaOf(code) gave, element by element (it loads
  // nothing itself); valid as long as they.
  const MedidaHeads& MedidaHeadsOf(uint8_t code);
  // The code's records as a chart reads them: the full copies when they are
  // cached, else the slim copies, loaded unless they are (empty for a code
  // of another family). Valid until the code's release or the cache's end.
  MedidaRecords MedidaRecordsOf(uint8_t code);
  std::vector<UnbalanceVn*> GetUnbalanceVn(uint8_t code);
  std::vector<Pst*> GetPst(uint8_t code);
  std::vector<Espectro*> GetEspectro(uint8_t code);
  std::vector<Dip*> GetDip(uint8_t code);
  std::vector<VHarm*> GetVHarm(uint8_t code);
  std::vector<Interrupcion*> GetInterrupcion(uint8_t code);
  std::vector<VRT*> GetVRT(uint8_t code);
  std::vector<Transitorio*> GetTransitorio(uint8_t code);

  // The maps without a getter, read-only.
  const std::map<uint8_t, std::vector<PerfilRMS*>>& PerfilRMSEntries() const { return PerfilRMSCache; }
  const std::map<uint8_t, std::vector<InrushCurrent*>>& InrushCurrentEntries() const { return InrushCurrentCache; }
  const std::map<uint8_t, std::vector<EventoVessor*>>& EventoVessorEntries() const { return EventoVessorCache; }
  // True when an entry (loaded or empty) exists for the code in its family's map.
  bool HasEntry(uint8_t code) const;
  // Number of index positions walked by all loads so far (for tests of the
  // walk, not of timing).
  int64_t PositionsWalked() const { return walked_; }
  // Blocks holding the copies of the code (for tests of the storage).
  size_t BlocksOf(uint8_t code) const;

  // Expires when the cache goes: a reader that outlives a call (a thinned
  // series reading its values back) checks it before each use.
  std::weak_ptr<const bool> Lifetime() const { return alive_; }

  // Set by the destructor once every copy is freed.
  bool Destroyed = false;

 private:
  template <typename T>
  void Load(std::map<uint8_t, std::vector<T*>>& map, uint8_t code);
  void LoadAll(const std::vector<uint8_t>& codes, bool slim);
  // The index range of the window; false when the window holds no item.
  bool WindowRange(int32_t& firstIndex, int32_t& lastIndex) const;
  template <typename T>
  void Release(std::map<uint8_t, std::vector<T*>>& map, uint8_t code);
  template <typename T>
  std::vector<T*> Get(std::map<uint8_t, std::vector<T*>>& map, uint8_t code);
  template <typename F>
  void WithFamilyMap(uint8_t code, F&& f);
  // Ends one copy's life through the destructor of its family, chosen by its
  // type code (its storage goes with its code's blocks); a record of no
  // cached family is left alone.
  static void DeleteRecord(Base* record);

  double Start;
  double End;
  const ks::vector* Source;
  std::map<uint8_t, std::vector<Medida*>> MedidaCache;
  std::map<uint8_t, std::vector<UnbalanceVn*>> UnbalanceVnCache;
  std::map<uint8_t, std::vector<Pst*>> PstCache;
  std::map<uint8_t, std::vector<Espectro*>> EspectroCache;
  std::map<uint8_t, std::vector<Dip*>> DipCache;
  std::map<uint8_t, std::vector<VHarm*>> VHarmCache;
  std::map<uint8_t, std::vector<VRT*>> VRTCache;
  std::map<uint8_t, std::vector<Transitorio*>> TransitorioCache;
  std::map<uint8_t, std::vector<PerfilRMS*>> PerfilRMSCache;
  std::map<uint8_t, std::vector<Interrupcion*>> InterrupcionCache;
  std::map<uint8_t, std::vector<InrushCurrent*>> InrushCurrentCache;
  std::map<uint8_t, std::vector<EventoVessor*>> EventoVessorCache;
  // The storage of each code's copies (a code belongs to one family only).
  std::map<uint8_t, CopyBlocks> blocks_;
  std::map<uint8_t, MedidaHeads> medidaHeads_;
  // The slim copies of Medida-family codes, with their storage apart from
  // the full copies'.
  struct Slim {
    MedidaValues values;
    CopyBlocks blocks;
  };
  std::map<uint8_t, Slim> slim_;
  int64_t walked_ = 0;
  std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

}  // namespace ks::charts
