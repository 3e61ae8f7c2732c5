/*
 * Decodes images of MEAS.ADM into a parameter table, a monitor record, an event settings block and
 * the report areas. Each reader starts the same way: it takes the revision from the first four
 * bytes, turns away unknown ones, and for chunked revisions refuses an image with a blank tail
 * before it copies anything out. Older layouts are then read into zeroed scratch memory and
 * widened into the newest layout by fixed offsets, so callers see one shape. The readers share no
 * state and work on a bounded cursor of their own; the Query functions load the file and hand its
 * bytes to them.
 */
#include "lib/link/store/meas_admin.h"

#include <cstring>

#include "app/platform/le_io.h"

namespace zelvo {

using ks::io::LoadLE;

namespace {

bool KnownRevision(uint32_t r) { return IsKnownDataRevision(r); }

// Fills one row's table entry from its four 16-byte scaling elements; the
// elements of channels outside the mask are dropped. Returns true when the
// row takes an entry.
bool FillRow(const uint8_t* elements, uint8_t mask, ParameterScalingEntry* e) {
  *e = ParameterScalingEntry{};
  bool first = true;
  for (uint32_t c = 0; c < 4; ++c) {
    if (!(mask & (1u << c))) continue;
    const uint8_t* el = elements + c * kScalingElementSize;
    e->mask = static_cast<uint8_t>(e->mask | (1u << c));
    // The lowest channel in the mask names the row; later channels add just their factor and
    // offset. Mask 0x05 takes code and harmonic from channel 0, fills factor and offset 0 and 2,
    // and leaves 1 and 3 at their defaults.
    if (first) {
      const uint16_t harmonic = LoadLE<uint16_t>(el + 4);
      e->code = LoadLE<uint32_t>(el);
      e->word = harmonic;
      // Gets the code by pointer, so it can replace the code just loaded; `word` keeps the
      // harmonic as read.
      HarmonicParameterIndex(&e->code, harmonic);
      first = false;
    }
    e->factor[c] = LoadLE<float>(el + 8);
    e->offset[c] = LoadLE<float>(el + 12);
  }
  // Tests the mask built here, not the argument: a mask with bits above 3 alone takes no entry.
  return e->mask != 0;
}

// Packs the rows that have channels to the front of the table. The count moves on only when a row
// takes an entry, so with masks 1, 0, 3 the third row lands in entry 1. The caller must start with
// a count of 0 and pass at most kMaxRows rows, because the slot is not checked here.
ResultCode FillTable(const DecodedSetup& setup, const uint8_t* elements, uint32_t rows, ParameterTable* t) {
  for (uint32_t r = 0; r < rows; ++r) {
    const uint8_t mask = setup.bytes[DecodedSetup::kColsUsed + r];
    if (FillRow(elements + r * 4 * kScalingElementSize, mask, &t->entries[t->count])) ++t->count;
  }
  return ZLV_NO_ERROR;
}

// The sum is unsigned and wraps at 2^32.
uint32_t SumCounters(const uint8_t* p, uint32_t words) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < words; ++i) sum += LoadLE<uint32_t>(p + 4 * i);
  return sum;
}

// Moves of revisions 11..14 (headers of 6452 bytes) and of revisions 1 and 2
// (headers of 24 bytes), up to the type-7 block. The type-2 block (same shape
// in every layout) is moved whole after its 28-byte head.
constexpr MonitorMove kMovesRev11[] = {
    {7, 0, 7, 6452, 0},
    {1620, 768, 1620, 384, 0},
    {1812, 16368, 1716, 16368, 0},
    {5911, 0, 5815, 6452, 1},
    {7524, 768, 7428, 384, 1},
    {7716, 153700, 7524, 153700, 1},
    {46148, 0, 45956, 71204, 2},
    {63956, 0, 63764, 6452, 3},
    {65569, 45384, 65377, 22692, 3},
    {76915, 242040, 71050, 121020, 3},
    {107177, 0, 101312, 6452, 4},
    {108790, 768, 102925, 384, 4},
    {108982, 4152, 103021, 2076, 4},
    {110027, 0, 103547, 6452, 5},
    {111640, 768, 105160, 384, 5},
    {111832, 12296, 105256, 6148, 5},
    {114913, 0, 106800, 6452, 6},
    {116526, 768, 108413, 384, 6},
    {116718, 16368, 108509, 8184, 6},
};
// Same destinations and sources as the table above, with shorter headers and some longer clears.
// Order matters: the 1536 bytes cleared at word 1620 reach word 2004, past the start of the next
// move at 1812, which then fills that stretch.
constexpr MonitorMove kMovesRev1[] = {
    {7, 0, 7, 24, 0},
    {1620, 1536, 1620, 384, 0},
    {1812, 16368, 1716, 16368, 0},
    {5911, 0, 5815, 24, 1},
    {7524, 1536, 7428, 384, 1},
    {7716, 153700, 7524, 153700, 1},
    {46148, 0, 45956, 71204, 2},
    {63956, 0, 63764, 24, 3},
    {65569, 90768, 65377, 22692, 3},
    {76915, 242040, 71050, 121020, 3},
    {107177, 0, 101312, 24, 4},
    {108790, 1536, 102925, 384, 4},
    {108982, 4152, 103021, 2076, 4},
    {110027, 0, 103547, 24, 5},
    {111640, 1536, 105160, 384, 5},
    {111832, 12296, 105256, 6148, 5},
    {114913, 0, 106800, 24, 6},
    {116526, 1536, 108413, 384, 6},
    {116718, 16368, 108509, 8184, 6},
};

// Clears and copies within the destination block only: a clear that the
// table lets run past the block (the 10-second series' records) stops at its
// end, and nothing is written outside the record.
void ApplyMove(const MonitorMove& m, const uint8_t* staging, size_t stagingSize, uint8_t* dst) {
  // Worked example, move {1620, 768, 1620, 384, 0}: words 1620..1811 are zeroed and the first 96
  // of them filled, so the old 96 words become 192. The next source therefore starts at 1716 while
  // its destination starts at 1812.
  const MonitorBlockShape& b = kMonitorBlocks[m.block];
  const size_t begin = b.dataSetOffset, end = b.dataSetOffset + b.block_size;
  const size_t to = static_cast<size_t>(m.toWord) * 4, from = static_cast<size_t>(m.fromWord) * 4;
  // A destination outside the block drops the whole move; this also keeps `room` from wrapping
  // below zero.
  if (to < begin || to >= end) return;
  const size_t room = end - to;
  // The clear must come before the copy: what lies beyond the copied bytes then reads as zero. A
  // clear of 0 leaves the rest of the destination as it was.
  std::memset(dst + to, 0, m.clear < room ? m.clear : room);
  size_t n = m.copy < room ? m.copy : room;
  // Leaving here first makes the subtraction on the next line valid; a source that runs past the
  // staging record is cut short.
  if (from >= stagingSize) return;
  if (n > stagingSize - from) n = stagingSize - from;
  std::memcpy(dst + to, staging + from, n);
}

// The type-7 moves of every older layout: 48 bytes, the event counters
// widened from 2 x 15 to 2 x 17 words, 8 bytes and 32 bytes.
void MoveTail(const uint8_t* staging, uint8_t* dst) {
  std::memcpy(dst + 120817u * 4, staging + 112608u * 4, 48);
  for (uint32_t i = 0; i < 2; ++i) {
    // Words 15 and 16 of each group have no older counterpart and stay zero. Group 1 moves from
    // word 112635 to 120846.
    std::memset(dst + (120829u + 17 * i) * 4, 0, 17 * 4);
    std::memcpy(dst + (120829u + 17 * i) * 4, staging + (112620u + 15 * i) * 4, 15 * 4);
  }
  std::memcpy(dst + 120863u * 4, staging + 112650u * 4, 8);
  std::memcpy(dst + 120865u * 4, staging + 112652u * 4, 32);
}
// MoveTail has no run-time bounds, so these tie its last copy to the exact ends of both buffers:
// word 120873 (byte 483492) of the record and word 112660 (byte 450640) of the staging area.
static_assert(120865u * 4 + 32 == kMonitorDataSetSize);
static_assert(112652u * 4 + 32 == kMonitorStagingSize);

// The places of chunks 8 .. 23 in the current layout and in the staging
// record, by monitor block type.
ResultCode ReadMonitorChunks(AdmCursor& adm, uint8_t* dst, bool staging) {
  // Each chunk is searched from the start of the file, so their order there does not matter. The
  // first failure ends the loop and leaves the earlier blocks filled.
  for (uint32_t t = 0; t < kMonitorBlockTypes; ++t) {
    const MonitorBlockShape& s = kMonitorBlocks[t];
    // The staging place is counted in 4-byte words, the data set offset in bytes.
    const size_t at = staging ? static_cast<size_t>(s.stagingWord) * 4 : s.dataSetOffset;
    const size_t room = staging ? s.rev12Size : s.block_size;
    const ResultCode rc = adm.ReadChunk(s.blockNumber, dst + at, room);
    if (rc != ZLV_NO_ERROR) return rc;
  }
  return ZLV_NO_ERROR;
}

}  // namespace

// ---------------------------------------------------------------------------
bool AdmCursor::Seek(size_t at) {
  // The position just behind the last byte is allowed; a read of one or more bytes from there
  // fails.
  if (at > r_.size()) return false;
  r_.seek(at);
  return true;
}
bool AdmCursor::Skip(size_t n) {
  // Compared with what remains instead of adding to the position, so a huge length from the file
  // cannot overflow.
  if (n > r_.remaining()) return false;
  r_.skip(n);
  return true;
}
bool AdmCursor::Read(void* dst, size_t n) {
  if ((n && !dst) || n > r_.remaining()) return false;  // reading nothing needs no destination
  r_.bytes(dst, n);
  return true;
}
bool AdmCursor::U32(uint32_t* v) {
  // On failure neither the value nor the position changes.
  if (!v || r_.remaining() < sizeof *v) return false;
  *v = r_.u32();
  return true;
}

// Walks header by header: a chunk at offset 4 with length 100 has its data at 12..111 and the next
// header at 112. A search from the current position needs the cursor on a chunk header. Of several
// chunks with the same id the first one met is taken.
ResultCode AdmCursor::FindChunk(uint32_t id, bool fromStart, uint32_t* length) {
  // Offset 4 steps over the revision word.
  if (fromStart && !Seek(4)) return ZLV_SD_CARD_ERROR;
  for (;;) {
    uint32_t cid = 0, len = 0;
    if (!U32(&cid) || !U32(&len)) return ZLV_SD_CARD_ERROR;
    // Checked before the id is compared, so a chunk that is found has all its data inside the
    // image.
    if (len > r_.remaining()) return ZLV_SD_CARD_ERROR;  // runs past the end of the file
    if (cid == id) {
      if (length) *length = len;
      return ZLV_NO_ERROR;
    }
    // Even a chunk of length 0 moves the walk on, by the eight bytes of its header.
    r_.skip(len);
  }
}

// A chunk shorter than the capacity is accepted and the rest of dst is left untouched, so callers
// zero the destination beforehand.
ResultCode AdmCursor::ReadChunk(uint32_t id, uint8_t* dst, size_t capacity, uint32_t* length) {
  uint32_t len = 0;
  const ResultCode rc = FindChunk(id, true, &len);
  if (rc != ZLV_NO_ERROR) return rc;
  if (len > capacity) return ZLV_SD_CARD_ERROR;  // longer than its destination
  if (!Read(dst, len)) return ZLV_SD_CARD_ERROR;
  if (length) *length = len;
  return ZLV_NO_ERROR;
}

namespace {

// Whether the chunks of an image run into a blank tail before its end: a
// chunk header of zeros (a zero-filled tail, as a power loss on a FAT card
// leaves it) or of 0xFF (an erased one, as erased flash reads) is never
// written. A chunk found before such a tail may hold it too.
bool ChunksRunIntoABlankTail(const uint8_t* bytes, size_t n) {
  AdmCursor adm(bytes, n);
  if (!adm.Seek(4)) return false;
  for (;;) {
    uint32_t id = 0, len = 0;
    if (!adm.U32(&id) || !adm.U32(&len)) return false;  // the end, or a cut
    // Has to come before the skip: a zero header would pass as an empty chunk, and a length of
    // 0xFFFFFFFF would end the walk as a mere cut. Both words must match, so id 0 with a length is
    // stepped over like another chunk.
    if ((id == 0 && len == 0) || (id == 0xFFFFFFFFu && len == 0xFFFFFFFFu)) return true;
    if (!adm.Skip(len)) return false;
  }
}

// What a file of chunks (revision 11 on) that runs into a blank tail
// answers: the settings a chunk held may be lost, the file is damaged.
ResultCode BlankTail(uint32_t revision, const uint8_t* bytes, size_t n) {
  // Revisions 1 and 2 have no chunk headers to walk, and zeros in their fixed places mean nothing
  // here.
  return revision >= 11 && ChunksRunIntoABlankTail(bytes, n) ? ZLV_ADMIN_DAMAGED : ZLV_NO_ERROR;
}

}  // namespace

// ---------------------------------------------------------------------------
ResultCode ReadParameterTable(const DecodedSetup& setup, const uint8_t* bytes, size_t n, ParameterTable* table) {
  // The elements come from the image, but which channels count comes from the setup's masks, so
  // both must belong to the same store. After a failure the table may be partly filled; go by the
  // result.
  if (!table) return ZLV_SD_CARD_ERROR;
  *table = ParameterTable{};
  AdmCursor adm(bytes, n);
  uint32_t revision = 0;
  if (!adm.U32(&revision)) return ZLV_SD_CARD_ERROR;
  if (!KnownRevision(revision)) return UnknownRevisionResult(revision);
  if (ResultCode rc = BlankTail(revision, bytes, n)) return rc;
  const uint32_t words = EventCounterWords(revision);
  // Sized for the larger layout of 34 words; older revisions use 30 of them.
  uint8_t counters[34 * 4] = {};
  if (revision <= 2) {
    const uint32_t rows = setup.U16(DecodedSetup::kParameterRows);
    // Bounds both the allocation and the table slots that FillTable writes.
    if (rows > DecodedSetup::kMaxRows) return ZLV_SD_CARD_ERROR;
    std::vector<uint8_t> elements(static_cast<size_t>(rows) * 4 * kScalingElementSize);
    // The elements start at 42116 + 4 + 8 = 42128 and only the rows in use are read.
    if (!adm.Seek(kAdmScalingOffsetOld) || !adm.U32(&table->thirdPixel) || !adm.Skip(8) ||
        !adm.Read(elements.data(), elements.size()))
      return ZLV_SD_CARD_ERROR;
    FillTable(setup, elements.data(), rows, table);
    // An absolute seek, because the cursor's place after the elements depends on the row count.
    if (!adm.Seek(kAdmCountersOffsetOld) || !adm.Read(counters, words * 4)) return ZLV_SD_CARD_ERROR;
  } else {
    uint32_t len = 0;
    std::vector<uint8_t> elements(kScalingTableSize);
    if (adm.FindChunk(kChunkScaling, true, &len) != ZLV_NO_ERROR) return ZLV_SD_CARD_ERROR;
    // Needs 9704 + 120 = 9824 bytes, or 9840 for revisions 15 and 16, so the reads below stay
    // inside this chunk.
    if (len < kScalingChunkCountersOffset + words * 4) return ZLV_SD_CARD_ERROR;
    // 40 + 4 + 8 gives 52, the table's offset in the chunk. All 150 rows are read here, and rows
    // without channels fall out by their mask.
    if (!adm.Skip(kScalingChunkPixelOffset) || !adm.U32(&table->thirdPixel) || !adm.Skip(8) ||
        !adm.Read(elements.data(), elements.size()))
      return ZLV_SD_CARD_ERROR;
    FillTable(setup, elements.data(), DecodedSetup::kMaxRows, table);
    // Finds the chunk again so that the counters' offset can be counted from the start of its
    // data.
    if (adm.FindChunk(kChunkScaling, true, &len) != ZLV_NO_ERROR || !adm.Skip(kScalingChunkCountersOffset) ||
        !adm.Read(counters, words * 4))
      return ZLV_SD_CARD_ERROR;
  }
  table->eventTotal = SumCounters(counters, words);
  return ZLV_NO_ERROR;
}

// Counts the low four bits of each mask: entries with masks 0x05 and 0x0F give 2 + 4 = 6. The
// capacity test keeps a count that is too large from running off the array.
uint32_t CountActiveChannels(const ParameterTable& table) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < table.count && i < kParameterTableCapacity; ++i)
    n += static_cast<uint32_t>(__builtin_popcount(table.entries[i].mask & 0x0Fu));
  return n;
}

// ---------------------------------------------------------------------------
ResultCode ReadMonitorRecord(const uint8_t* bytes, size_t n, MonitorDataSet* record, ParameterTable* table) {
  // Revisions 15 and 16 are read straight into the record; older ones go through the staging area,
  // the moves of blocks 0..6, and MoveTail for the type-7 block.
  if (!record) return ZLV_SD_CARD_ERROR;
  record->Clear();
  if (table) *table = ParameterTable{};
  AdmCursor adm(bytes, n);
  uint32_t revision = 0;
  if (!adm.U32(&revision)) return ZLV_SD_CARD_ERROR;
  if (!KnownRevision(revision)) return UnknownRevisionResult(revision);
  if (ResultCode rc = BlankTail(revision, bytes, n)) return rc;
  if (revision >= 15) {
    const ResultCode rc = ReadMonitorChunks(adm, record->data(), false);
    if (rc != ZLV_NO_ERROR) return rc;
  } else {
    // Zeroed, so the missing end of a short chunk is carried over as zeros.
    std::vector<uint8_t> staging(kMonitorStagingSize, 0);
    if (revision >= 11) {
      const ResultCode rc = ReadMonitorChunks(adm, staging.data(), true);
      if (rc != ZLV_NO_ERROR) return rc;
      for (const MonitorMove& m : kMovesRev11) ApplyMove(m, staging.data(), staging.size(), record->data());
    } else {
      // Every block from its fixed place (the 10-second series too, which the
      // moves below carry over).
      for (uint32_t t = 0; t < kMonitorBlockTypes; ++t) {
        const MonitorBlockShape& s = kMonitorBlocks[t];
        // Unlike a chunk, a block at a fixed place must be there in full.
        if (!adm.Seek(s.rev12Offset) || !adm.Read(staging.data() + static_cast<size_t>(s.stagingWord) * 4, s.rev12Size))
          return ZLV_SD_CARD_ERROR;
      }
      for (const MonitorMove& m : kMovesRev1) ApplyMove(m, staging.data(), staging.size(), record->data());
    }
    MoveTail(staging.data(), record->data());
  }
  // Built after the widening, so one path serves all revisions. The third pixel value is not
  // filled here and stays 0.
  if (table) {
    ParameterScalingList list{};
    uint32_t count = 0;
    // The count is checked before entries are copied; on this failure the table is still empty.
    if (!BuildParameterList(record, &list, &count) || count > kParameterTableCapacity) return ZLV_SD_CARD_ERROR;
    for (uint32_t i = 0; i < count; ++i) table->entries[i] = list[i];
    table->count = count;
    table->eventTotal = LoadLE<uint16_t>(record->data() + kMonitorBlocks[7].dataSetOffset + kMonitorEventTotalOffset);
  }
  return ZLV_NO_ERROR;
}

// ---------------------------------------------------------------------------

ResultCode ReadEventSettings(const uint8_t* bytes, size_t n, uint8_t (&block)[kEventSettingsSize]) {
  std::memset(block, 0, sizeof block);
  AdmCursor adm(bytes, n);
  uint32_t revision = 0;
  if (!adm.U32(&revision)) return ZLV_SD_CARD_ERROR;
  // 0 stands both for revisions 1 and 2 and for unknown ones, so the revision check has to come
  // before the test for 0.
  const size_t at = EventSettingsOffset(revision);
  // Revisions 1 and 2 keep no settings block; a file of no known revision
  // (zero-filled: revision 0) gives no zeroed scaling as if it were one.
  if (!IsKnownDataRevision(revision)) return UnknownRevisionResult(revision);
  if (at == 0) return ZLV_NO_ERROR;
  // A file whose chunks end in a blank tail may have its settings in it: no
  // zeros pass for the waveforms' scaling.
  if (ResultCode rc = BlankTail(revision, bytes, n)) return rc;
  // Takes the whole chunk, up to 19452 - 24 = 19428 bytes; zeros stand in for what a shorter chunk
  // lacks.
  std::vector<uint8_t> work(ReportInputs::kSizeA - ReportInputs::kHeaderDataOffset, 0);
  const ResultCode rc = adm.ReadChunk(kChunkReportHeader, work.data(), work.size());
  if (rc != ZLV_NO_ERROR) return rc;
  // Uses the largest offset EventSettingsOffset returns: 19236 + 128 = 19364.
  static_assert(19236 + kEventSettingsSize <= ReportInputs::kSizeA - ReportInputs::kHeaderDataOffset);
  std::memcpy(block, work.data() + at, kEventSettingsSize);
  return ZLV_NO_ERROR;
}

// ---------------------------------------------------------------------------
void ReportInputs::Clear() {
  // Fills with zeros but keeps the sizes, which ReadReportInputs uses as the lengths to read.
  for (std::vector<uint8_t>* v : {&a, &b, &c, &d, &e, &f}) std::fill(v->begin(), v->end(), 0);
}

namespace {

// FindChunk, the 28-byte head skipped, then exactly n bytes.
ResultCode ReadAfterHead(AdmCursor& adm, uint32_t id, uint8_t* dst, size_t n) {
  // A longer chunk is accepted and its surplus ignored; a shorter one is an error. Area C needs a
  // chunk of at least 28 + 172856 = 172884 bytes.
  uint32_t len = 0;
  if (adm.FindChunk(id, true, &len) != ZLV_NO_ERROR) return ZLV_SD_CARD_ERROR;
  // The first test keeps the unsigned subtraction in the second from wrapping.
  if (len < ReportInputs::kChunkSkip || len - ReportInputs::kChunkSkip < n) return ZLV_SD_CARD_ERROR;
  if (!adm.Skip(ReportInputs::kChunkSkip) || !adm.Read(dst, n)) return ZLV_SD_CARD_ERROR;
  return ZLV_NO_ERROR;
}

// The report header of revisions 11..15 widened into area A.
void WidenReportHeader(const std::vector<uint8_t>& h, uint32_t revision, std::vector<uint8_t>* a) {
  // Both buffers count from the start of area A, with chunk data from byte 24. Two zeroed gaps are
  // opened: 48 bytes at 1416 and 116 at 1500, so what stood at 1452 moves by 164 to 1616.
  uint8_t* d = a->data();
  std::memcpy(d, h.data(), 1416);
  std::memset(d + 1416, 0, 48);
  std::memcpy(d + 1464, h.data() + 1416, 36);
  std::memset(d + 1500, 0, 116);
  // The tail ends with the event settings block: for revision 12, 1452 + 17516 = 18968, which is
  // 24 + 18816 + 128.
  const size_t tail = revision <= 12 ? 17516 : revision <= 14 ? 17756 : 17772;
  std::memcpy(d + 1616, h.data() + 1452, tail);
  // Revisions 11..14 also need some fields put elsewhere than the bulk copy left them.
  if (revision >= 15) return;
  struct Copy {
    size_t n, from, to;
  };
  constexpr Copy kCopies[] = {{32, 668, 668},  {4, 76, 76},      {4, 72, 72},     {32, 84, 84},   {384, 284, 284},
                              {4, 1556, 1960}, {64, 1560, 1964}, {1, 1624, 2028}, {4, 1628, 2032}};
  // Copied from the old header, not from area A, so earlier writes there cannot spoil a source.
  // The fields from 1556 on move by 404 bytes, 240 more than the bulk copy moved them, and must be
  // written after it.
  for (const Copy& c : kCopies) std::memcpy(d + c.to, h.data() + c.from, c.n);
  // 24 rows of 8 cells of 16 bytes, moved by the same 404: 1632..4703 goes to 2036..5107.
  for (size_t row = 0; row < 24; ++row)
    for (size_t col = 0; col < 8; ++col)
      std::memcpy(d + 2036 + 128 * row + 16 * col, h.data() + 1632 + 128 * row + 16 * col, 16);
}
static_assert(1616 + 17772 <= ReportInputs::kSizeA && 1452 + 17772 <= ReportInputs::kSizeA);
static_assert(2036 + 128 * 23 + 16 * 7 + 16 <= ReportInputs::kSizeA);

}  // namespace

ResultCode ReadReportInputs(const uint8_t* bytes, size_t n, ReportInputs* in) {
  if (!in) return ZLV_SD_CARD_ERROR;
  in->Clear();
  AdmCursor adm(bytes, n);
  uint32_t revision = 0;
  if (!adm.U32(&revision)) return ZLV_SD_CARD_ERROR;
  // Tested before the general check because these revisions are known but have no report data.
  if (revision == 1 || revision == 2) return ZLV_NOT_SUPPORTED;
  if (!KnownRevision(revision)) return UnknownRevisionResult(revision);
  if (ResultCode rc = BlankTail(revision, bytes, n)) return rc;
  constexpr size_t kAt = ReportInputs::kHeaderDataOffset;
  std::vector<uint8_t> header(ReportInputs::kSizeA, 0);
  ResultCode rc;
  // Revision 16 already has the layout of area A; older headers wait in a buffer of their own
  // until WidenReportHeader spreads them out.
  if (revision == 16) {
    rc = adm.ReadChunk(kChunkReportHeader, in->a.data() + kAt, in->a.size() - kAt);
  } else {
    rc = adm.ReadChunk(kChunkReportHeader, header.data() + kAt, header.size() - kAt);
  }
  if (rc != ZLV_NO_ERROR) return rc;
  if (revision >= 15) {
    // Stops at the first chunk that fails. The areas do not follow the chunk numbers: C comes from
    // chunk 12 and D from chunk 9.
    if ((rc = ReadAfterHead(adm, 8, in->b.data(), in->b.size())) != ZLV_NO_ERROR ||
        (rc = ReadAfterHead(adm, 12, in->c.data(), in->c.size())) != ZLV_NO_ERROR ||
        (rc = ReadAfterHead(adm, 9, in->d.data(), in->d.size())) != ZLV_NO_ERROR ||
        (rc = ReadAfterHead(adm, 13, in->e.data(), in->e.size())) != ZLV_NO_ERROR ||
        (rc = ReadAfterHead(adm, kChunkReportData, in->f.data(), in->f.size())) != ZLV_NO_ERROR)
      return rc;
  } else {
    std::vector<uint8_t> bOld(23204), fOld(2292);
    if ((rc = ReadAfterHead(adm, 8, bOld.data(), bOld.size())) != ZLV_NO_ERROR ||
        (rc = ReadAfterHead(adm, kChunkReportData, fOld.data(), fOld.size())) != ZLV_NO_ERROR)
      return rc;
    // Opens a gap of 384 zero bytes at 6836. It matches the monitor moves of block 0 less the
    // 28-byte head: 1716 x 4 - 28 = 6836 and 1812 x 4 - 28 = 7220.
    std::memcpy(in->b.data(), bOld.data(), 6836);
    std::memcpy(in->b.data() + 7220, bOld.data() + 6836, 23204 - 6836);
  }
  if (revision <= 15) WidenReportHeader(header, revision, &in->a);
  return ZLV_NO_ERROR;
}
static_assert(7220 + (23204 - 6836) == ReportInputs::kSizeB);

// ---------------------------------------------------------------------------
bool SetAccuracyTexts(uint8_t* model, size_t modelSize, uint32_t variant) {
  // The slots end at 480 + 12 x 80 = 1440, the smallest model size accepted.
  if (!model || modelSize < kAccuracyTextsOffset + kAccuracyTexts * kAccuracyTextSize) return false;
  static const char* const kVariant1[kAccuracyTexts] = {"0.5%", "0.5%", "2.5%", "2.5%", "0.1%",  "0.1%",
                                                        "0.1%", "0.1%", "0.1%", "0.1%", "0.02%", "0.02%"};
  static const char* const kVariant23[kAccuracyTexts] = {"0.1%", "0.1%", "2.5%", "2.5%", "0.1%",   "0.1%",
                                                         "0.1%", "0.1%", "0.1%", "0.1%", "0.002%", "0.002%"};
  static const char* const kOther[kAccuracyTexts] = {"", "", "", "", "0.1%", "0.1%", "", "", "", "", "", ""};
  // Variants other than 1, 2 and 3 get a text in slots 4 and 5 and have the other ten blanked.
  const char* const* texts = variant == 1 ? kVariant1 : (variant == 2 || variant == 3) ? kVariant23 : kOther;
  for (size_t i = 0; i < kAccuracyTexts; ++i) {
    uint8_t* slot = model + kAccuracyTextsOffset + i * kAccuracyTextSize;
    // Clearing the whole slot removes an older, longer text and supplies the terminating zero,
    // which the copy leaves out.
    std::memset(slot, 0, kAccuracyTextSize);
    std::memcpy(slot, texts[i], std::strlen(texts[i]));
  }
  return true;
}

// ---------------------------------------------------------------------------
ResultCode QueryParameterTable(const std::string& storeFolder, uint32_t storeId, ParameterTable* table) {
  if (!table) return ZLV_SD_CARD_ERROR;
  *table = ParameterTable{};
  DecodedSetup setup;
  // The setup is queried first: without its row count and masks the scaling elements cannot be
  // assigned.
  ResultCode rc = QuerySetupBlock(storeFolder, storeId, &setup);
  if (rc != ZLV_NO_ERROR) return rc;
  std::vector<uint8_t> adm;
  if (!ReadStoreFile(storeFolder + "MEAS.ADM", &adm)) return ZLV_SD_CARD_ERROR;
  return ReadParameterTable(setup, adm.data(), adm.size(), table);
}

ResultCode QueryMonitorRecord(const std::string& storeFolder, MonitorDataSet* record, ParameterTable* table) {
  std::vector<uint8_t> adm;
  // If the file cannot be read, record and table keep their former contents; the reader clears
  // them only once it has the bytes.
  if (!ReadStoreFile(storeFolder + "MEAS.ADM", &adm)) return ZLV_SD_CARD_ERROR;
  return ReadMonitorRecord(adm.data(), adm.size(), record, table);
}

ResultCode QueryEventSettings(const std::string& storeFolder, uint8_t (&block)[kEventSettingsSize]) {
  // Cleared before the file is read, so a failed read leaves zeros rather than old settings.
  std::memset(block, 0, sizeof block);
  std::vector<uint8_t> adm;
  if (!ReadStoreFile(storeFolder + "MEAS.ADM", &adm)) return ZLV_SD_CARD_ERROR;
  return ReadEventSettings(adm.data(), adm.size(), block);
}

ResultCode QueryReportInputs(const std::string& storeFolder, ReportInputs* inputs) {
  // A null pointer is tolerated here and turned into an error by ReadReportInputs.
  if (inputs) inputs->Clear();
  std::vector<uint8_t> adm;
  if (!ReadStoreFile(storeFolder + "MEAS.ADM", &adm)) return ZLV_SD_CARD_ERROR;
  return ReadReportInputs(adm.data(), adm.size(), inputs);
}

}  // namespace zelvo
