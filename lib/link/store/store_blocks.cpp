/*
 * Reads measurement blocks into one fixed-layout memory image, finds records, values and status
 * bits in it, and writes results as tagged items into a record buffer. LoadFromAdm or
 * ReadMonitorBlock brings in raw data; the offset helpers then use the kMonitorBlocks table for
 * positions and limits. BuildParameterList turns the record headers into a scaling list, which the
 * overview and trend writers index. The item writers check their arguments and the free room
 * before the first byte, and they set *count to their own item number, so a caller has to add the
 * numbers up. The rest parses store and trend indexes and walks a folder tree for files that are
 * too short.
 */
#include "lib/link/store/store_blocks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/platform/le_io.h"

namespace zelvo {

using ks::io::LoadLE;

namespace {

// Parallel to kHarmonicBases: position i in one belongs to position i in the other, so entries
// must be added or moved in both.
constexpr uint32_t kHarmonicLetters[12] = {'+', ',', '-', '.', '/', '0', '1', '2', '3', '4', '5', '='};
// The bases are 51 apart, so orders 0 to 50 of one letter stay clear of the next run. The last
// one, 708 for '=', fits between 657 and 759 although it stands at the end.
constexpr int32_t kHarmonicBases[12] = {300, 351, 402, 453, 504, 555, 606, 657, 759, 810, 861, 708};

// Which status area a record of a series type uses; -1 when the type has none.
int StatusArea(uint32_t type, uint32_t record) {
  // Types 0, 4, 5 and 6 have one area per record, while types 1 and 3 share area 0 among their
  // records. Type 2 has none, since its values carry their own status word, as WriteTrendValue
  // shows.
  switch (type) {
    case 0:
    case 4:
    case 5:
    case 6: return static_cast<int>(record);
    case 1:
    case 3: return 0;
    default: return -1;
  }
}

// Values lie channel after channel. With 60 values of 2 bytes per channel, value 3 of channel 1 is
// 1 * 60 * 2 + 3 * 2 = 126 bytes past the record header. All four indexes are checked against the
// table first, and *offset is set only on success.
bool ValueOffset(uint32_t type, uint32_t record, uint32_t channel, uint32_t valueIndex, size_t* offset) {
  if (type >= kMonitorSeriesTypes) return false;
  const MonitorBlockShape& s = kMonitorBlocks[type];
  size_t rec;
  if (!MonitorDataSet::RecordOffset(type, record, &rec)) return false;
  if (channel >= s.channels || valueIndex >= s.valuesPerChannel) return false;
  *offset = rec + kMonitorRecordHeaderSize + static_cast<size_t>(channel) * s.valuesPerChannel * s.valueWidth +
            static_cast<size_t>(valueIndex) * s.valueWidth;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
bool AdminSection(uint32_t section, uint32_t* offset, uint32_t* size) {
  // Outputs are zeroed before the checks, so a caller that ignores the result sees an empty
  // section and not old values.
  if (offset) *offset = 0;
  if (size) *size = 0;
  // Covers all block types, while the two group functions below stop at the series types.
  if (section >= kMonitorBlockTypes || !offset || !size) return false;
  *offset = kMonitorBlocks[section].rev12Offset;
  *size = kMonitorBlocks[section].rev12Size;
  return true;
}

bool GroupItems(uint32_t group, uint32_t* items) {
  if (group >= kMonitorSeriesTypes || !items) return false;
  *items = kMonitorBlocks[group].records;
  return true;
}

bool GroupShape(uint32_t group, uint32_t* channels, uint32_t* intervals) {
  if (group >= kMonitorSeriesTypes || !channels || !intervals) return false;
  *channels = kMonitorBlocks[group].channels;
  *intervals = kMonitorBlocks[group].valuesPerChannel;
  return true;
}

// Returns -1 for a code that is no harmonic letter. The bases are all positive, so the sign alone
// is a sufficient test for callers.
int32_t HarmonicLetterBase(uint32_t code) {
  for (int i = 0; i < 12; ++i)
    if (kHarmonicLetters[i] == code) return kHarmonicBases[i];
  return -1;
}

bool IsHarmonicLetter(uint32_t code) { return HarmonicLetterBase(code) >= 0; }

// Replaces the letter by a number in place: '+' with order 3 becomes 303. On failure the code is
// left as it was, and BuildParameterList relies on that for codes that are not harmonic letters.
bool HarmonicParameterIndex(uint32_t* code, uint32_t order) {
  if (!code) return false;
  int32_t base = HarmonicLetterBase(*code);
  if (base < 0 || order > kMaxHarmonicOrder) return false;
  *code = static_cast<uint32_t>(base) + order;
  return true;
}

// ---------------------------------------------------------------------------
MonitorDataSet::MonitorDataSet() : bytes_(kMonitorDataSetSize, 0) {}

// Zeroes the contents but keeps the size, so the table offsets stay valid after it.
void MonitorDataSet::Clear() { std::fill(bytes_.begin(), bytes_.end(), 0); }

bool MonitorDataSet::BlockOffset(uint32_t type, size_t* offset) {
  if (type >= kMonitorBlockTypes || !offset) return false;
  *offset = kMonitorBlocks[type].dataSetOffset;
  return true;
}

// Needs no loaded data, just the table, so ValueOffset can use it without a set. Block start,
// record area start and record number times record size add up to the position.
bool MonitorDataSet::RecordOffset(uint32_t type, uint32_t record, size_t* offset) {
  if (type >= kMonitorSeriesTypes || !offset) return false;
  const MonitorBlockShape& s = kMonitorBlocks[type];
  if (record >= s.records) return false;
  *offset = s.dataSetOffset + s.recordsOffset + static_cast<size_t>(record) * s.recordSize;
  return true;
}

// Points into the set's own buffer: the pointer must not outlive the set, and a later load changes
// the bytes behind it.
const uint8_t* MonitorDataSet::Record(uint32_t type, uint32_t record) const {
  size_t at;
  if (!RecordOffset(type, record, &at)) return nullptr;
  return bytes_.data() + at;
}

// The count comes from loaded data, so one above the table's capacity is refused; a loop running
// up to it would otherwise leave the channel's values.
bool MonitorDataSet::ValidCount(uint32_t type, uint32_t* count) const {
  if (type >= kMonitorSeriesTypes || !count) return false;
  uint32_t v = LoadLE<uint32_t>(bytes_.data() + kMonitorBlocks[type].dataSetOffset + kMonitorValidCountOffset);
  if (v > kMonitorBlocks[type].valuesPerChannel) return false;
  *count = v;
  return true;
}

// After a 4-byte revision word come chunks of id, length and data. A first chunk of 12 bytes has
// its data at 12, and the next header at 24. The first chunk with the id wins. Fewer than 8 bytes
// at the end are ignored.
bool FindAdmChunk(const uint8_t* adm, size_t n, uint32_t id, size_t* dataOffset, uint32_t* length) {
  if (!adm || !dataOffset || !length || n < 4) return false;
  size_t at = 4;
  while (n - at >= 8) {
    uint32_t cid = LoadLE<uint32_t>(adm + at);
    uint32_t len = LoadLE<uint32_t>(adm + at + 4);
    at += 8;
    // Compared with what is left instead of adding to the position, so a huge length cannot wrap
    // around. It also keeps the position at or below n, which the subtraction in the loop
    // condition needs.
    if (len > n - at) return false;  // a chunk that runs past the end
    if (cid == id) {
      *dataOffset = at;
      *length = len;
      return true;
    }
    at += len;
  }
  return false;
}

// Revisions below 15 that are known still get their own code, so a caller can tell an older layout
// from a foreign one. Those checks come before Clear, so they leave earlier contents intact; a
// chunk that is missing or too short later leaves the set partly filled, and it must not be used
// then.
ResultCode MonitorDataSet::LoadFromAdm(const uint8_t* adm, size_t n) {
  if (!adm || n < 4) return ZLV_SD_CARD_ERROR;
  uint32_t rev = LoadLE<uint32_t>(adm);
  if (!IsKnownDataRevision(rev)) return ZLV_INCOMPATIBLE_DLL_FORMAT;
  if (rev < 15) return ZLV_NOT_SUPPORTED;
  Clear();
  for (uint32_t t = 0; t < kMonitorBlockTypes; ++t) {
    const MonitorBlockShape& s = kMonitorBlocks[t];
    size_t at;
    uint32_t len;
    if (!FindAdmChunk(adm, n, s.blockNumber, &at, &len)) return ZLV_SD_CARD_ERROR;
    // A series block must hold its whole table shape; the small block 7 is
    // copied as far as it goes.
    if (t < kMonitorSeriesTypes && len < s.block_size) return ZLV_SD_CARD_ERROR;
    // The smaller length keeps an oversized chunk from running into the next block's place. When
    // the last block is short, the rest of it stays zero from Clear.
    size_t take = std::min<size_t>(len, s.block_size);
    std::memcpy(bytes_.data() + s.dataSetOffset, adm + at, take);
  }
  return ZLV_NO_ERROR;
}

bool StatusBits(const MonitorDataSet* set, uint32_t group, uint32_t valueIndex, uint32_t* status, uint32_t record) {
  if (!set || !status) return false;
  if (group >= kMonitorSeriesTypes) return false;
  const MonitorBlockShape& s = kMonitorBlocks[group];
  int area = StatusArea(group, record);
  // Runs before the area is used for an address. For types with a shared area, the record number
  // does not enter the address but must still be in range.
  if (area < 0 || record >= s.records || valueIndex >= s.valuesPerChannel) return false;
  // An area holds three bitmaps of equal size one after the other, with one bit per value in each.
  size_t bitmap = s.statusAreaSize / 3;
  const uint8_t* base =
      set->data() + s.dataSetOffset + kMonitorStatusOffset + static_cast<size_t>(area) * s.statusAreaSize;
  // For value 37 this loads the word at byte 4 of the bitmap (37 / 32 = 1) and takes bit 5 (37 %
  // 32). The first bitmap ends up as bit 2 of the result, the second as bit 1 and the third as bit
  // 0, so first and third set give 5.
  auto bit = [&](size_t which) {
    uint32_t word = LoadLE<uint32_t>(base + which * bitmap + (valueIndex / 32) * 4);
    return (word >> (valueIndex % 32)) & 1u;
  };
  *status = bit(2) * 1u + bit(1) * 2u + bit(0) * 4u;
  return true;
}

// Reads one or more whole pieces of the type's revision 12 size into its place in the staging
// buffer. A read that fails midway leaves the earlier pieces there.
bool ReadMonitorBlock(uint32_t type, uint8_t* staging, size_t stagingSize, uint32_t size, std::FILE* f) {
  if (!f || !staging || type >= kMonitorBlockTypes) return false;
  const MonitorBlockShape& s = kMonitorBlocks[type];
  size_t chunk = s.rev12Size;
  // The table gives the position in 32-bit words; word 10 means byte 40.
  size_t start = static_cast<size_t>(s.stagingWord) * 4;
  if (size == 0 || size % chunk != 0) return false;
  // The start is tested first so that the subtraction cannot wrap; together the two tests keep
  // each read inside the staging buffer.
  if (start > stagingSize || size > stagingSize - start) return false;
  for (size_t done = 0; done < size; done += chunk)
    if (std::fread(staging + start + done, 1, chunk, f) != chunk) return false;
  return true;
}

// The header takes 40 bytes: the code at 0, one presence byte per channel at 4 to 7, the factors
// at 8 to 23 and the offsets at 24 to 39.
bool ReadMonitorRecordHeader(const MonitorDataSet* set, uint32_t type, uint32_t record, MonitorRecordHeader* out) {
  if (!set || !out) return false;
  const uint8_t* rec = set->Record(type, record);
  if (!rec) return false;
  out->code = LoadLE<uint32_t>(rec);
  for (int c = 0; c < 4; ++c) {
    out->present[c] = rec[4 + c];
    out->factor[c] = LoadLE<float>(rec + 8 + 4 * c);
    out->offset[c] = LoadLE<float>(rec + 24 + 4 * c);
  }
  return true;
}

// ---------------------------------------------------------------------------
bool BuildParameterList(const MonitorDataSet* set, ParameterScalingList* list, uint32_t* count) {
  // The list needs one place more than there are records, because an empty entry is written after
  // the last one; *count does not include it.
  if (!set || !list || !count) return false;
  uint32_t n = 0;
  for (uint32_t t = 0; t < kMonitorSeriesTypes; ++t) {
    for (uint32_t k = 0; k < kMonitorBlocks[t].records; ++k) {
      MonitorRecordHeader h;
      // The result needs no test: the set is not null, and both indexes run within the table's
      // limits.
      ReadMonitorRecordHeader(set, t, k, &h);
      ParameterScalingEntry e;
      e.code = h.code;
      // Record 0 keeps its code, and record k stands for order k + 1. A '+' in record 1 thus
      // becomes 302. A code that is no harmonic letter passes through unchanged.
      if (k > 0) HarmonicParameterIndex(&e.code, k + 1);
      for (uint32_t c = 0; c < 4; ++c) {
        if (h.present[c] == 0) continue;
        // One bit per present channel: channels 0 and 2 give a mask of 5. The factor and offset of
        // an absent channel are not copied.
        e.mask = static_cast<uint8_t>(e.mask | (1u << c));
        e.factor[c] = h.factor[c];
        e.offset[c] = h.offset[c];
      }
      // Entries are packed, so a list index is not a record number; callers have to match entries
      // by code.
      if (e.mask == 0) continue;  // the next record takes this place
      (*list)[n++] = e;
    }
  }
  (*list)[n] = ParameterScalingEntry{};
  *count = n;
  return true;
}

// ---------------------------------------------------------------------------
bool WriteStoreListEntry(RecordBuffer* pos, const StoreListEntry& e, uint32_t* count) {
  // Room for the whole entry is checked once, which keeps a full buffer from ending in half an
  // entry. The four items are id, time, date and description, the last with a fixed length of
  // kStoreNameSize.
  if (!pos || !count || pos->room() < kStoreListEntrySize) return false;
  pos->U16(TagWord(TAG_STORE_ID));
  pos->U16(e.storeId);
  pos->U16(TagWord(TAG_TIME));
  pos->U8(e.hour);
  pos->U8(e.minute);
  pos->U8(e.second);
  pos->U16(e.milliseconds);
  pos->U16(TagWord(TAG_DATE));
  pos->U16(e.year);
  pos->U8(e.month);
  pos->U8(e.day);
  pos->U16(TagWord(TAG_DESCRIPTION));
  pos->Append(e.description, kStoreNameSize);
  *count = 4;
  return true;
}

// A null list is allowed when its length is 0. The output is the fixed items, then one scaling
// item for each channel bit set in the list.
bool WriteOverviewHeader(RecordBuffer* pos, const OverviewHeader& h, const ParameterScalingEntry* list,
                         uint32_t listLength, uint32_t* count) {
  if (!pos || !count || (!list && listLength)) return false;
  // A first pass counts the scaling items, since the needed room depends on them: masks 5 and 1
  // give 3 items. It also refuses a code that does not fit a tag word, unless the entry has no
  // channel and so writes nothing.
  uint32_t scaling = 0;
  for (uint32_t i = 0; i < listLength; ++i) {
    if (!ParameterIdFitsTag(static_cast<int32_t>(list[i].code)) && list[i].mask) return false;
    for (int c = 0; c < 4; ++c) scaling += (list[i].mask >> c) & 1u;
  }
  // Adding or removing a fixed item below means changing kOverviewFixedItemsSize here and
  // kOverviewFixedItemCount at the end along with it.
  if (pos->room() < kOverviewFixedItemsSize + scaling * kScalingRecordSize) return false;
  pos->U16(TagWord(TAG_CONFIG));
  pos->U8(h.configuration);
  pos->U16(TagWord(TAG_STORE_VERSION_ID));
  pos->U32(h.storeVersion);
  pos->U16(TagWord(TAG_FDIN));
  pos->U16(h.fdin);
  pos->U16(TagWord(TAG_NUM_PARS));
  pos->U16(h.numParameters);
  pos->U16(TagWord(TAG_DURATION));
  pos->U32(h.durationCode);
  pos->U16(TagWord(TAG_TIME));
  pos->U8(h.hour);
  pos->U8(h.minute);
  pos->U8(h.second);
  pos->U16(h.milliseconds);
  pos->U16(TagWord(TAG_INTERVAL));
  pos->U32(h.intervalCode);
  pos->U16(TagWord(TAG_START_TIME));
  pos->U64(static_cast<uint64_t>(h.startTime));
  pos->U16(TagWord(TAG_END_TIME));
  pos->U64(static_cast<uint64_t>(h.stopTime));
  pos->U16(TagWord(TAG_APPLICATION_MODE));
  pos->U32(h.applicationMode);
  // Second item with the start time tag; only its place after the application mode tells the first
  // pixel time from the start time above.
  pos->U16(TagWord(TAG_START_TIME));
  pos->U64(static_cast<uint64_t>(h.firstPixelTime));
  for (uint32_t i = 0; i < listLength; ++i) {
    for (uint16_t c = 0; c < 4; ++c) {
      if (!((list[i].mask >> c) & 1u)) continue;
      pos->U16(ParameterTagWord(static_cast<int32_t>(list[i].code), c));
      pos->F32(list[i].factor[c]);
      pos->F32(list[i].offset[c]);
    }
  }
  *count = kOverviewFixedItemCount + scaling;
  return true;
}

// Starts a trend block; the pixel number is written as given and not checked against the values
// that follow.
bool WriteTrendHeader(RecordBuffer* pos, int64_t startTime, uint32_t pixels, uint32_t* count) {
  if (!pos || !count || pos->room() < kTrendHeaderSize) return false;
  pos->U16(TagWord(TAG_START_TIME));
  pos->U64(static_cast<uint64_t>(startTime));
  pos->U16(TagWord(TAG_NUM_OF_PIXEL));
  pos->U32(pixels);
  *count = 2;
  return true;
}

bool WriteTrendTimeItem(RecordBuffer* pos, int64_t time, uint32_t* count) {
  if (!pos || !count || pos->room() < kTrendTimeItemSize) return false;
  pos->U16(TagWord(TAG_START_TIME));
  pos->U64(static_cast<uint64_t>(time));
  *count = 1;
  return true;
}

// The parameter id and the channel share one tag word, so both must fit before anything is
// written. The order after the tag is status, minimum, maximum, average.
bool WriteValueItem(RecordBuffer* pos, uint32_t* count, int32_t parameterId, uint16_t channel, uint16_t status,
                    uint16_t minimum, uint16_t maximum, uint16_t average) {
  if (!pos || !count || !ParameterIdFitsTag(parameterId) || channel > 3) return false;
  if (pos->room() < kValueRecordSize) return false;
  pos->U16(ParameterTagWord(parameterId, channel));
  pos->U16(status);
  pos->U16(minimum);
  pos->U16(maximum);
  pos->U16(average);
  *count = 1;
  return true;
}

// The channel in the selector finds the value in the data set, while the separate channel argument
// goes into the tag; the two are not compared. The entry index picks the code from the packed
// scaling list.
bool WriteTrendValue(RecordBuffer* pos, uint32_t* count, const TrendValueSelector& sel, const MonitorDataSet* set,
                     const ParameterScalingEntry* list, uint32_t listLength, uint32_t entryIndex, uint16_t channel) {
  if (!pos || !count || !set || !list || entryIndex >= listLength) return false;
  size_t at;
  if (!ValueOffset(sel.block_type, sel.record, sel.channel, sel.valueIndex, &at)) return false;
  int32_t id = static_cast<int32_t>(list[entryIndex].code);
  const uint8_t* v = set->data() + at;
  // Type 2 stores 8 bytes per value: minimum, maximum, average and status. The other types hold a
  // single 16-bit value, which goes out as the average with minimum and maximum 0 and the status
  // from the bitmaps.
  if (sel.block_type == 2) {
    return WriteValueItem(pos, count, id, channel, LoadLE<uint16_t>(v + 6), LoadLE<uint16_t>(v),
                          LoadLE<uint16_t>(v + 2), LoadLE<uint16_t>(v + 4));
  }
  uint32_t status = 0;
  if (!StatusBits(set, sel.block_type, sel.valueIndex, &status, sel.record)) return false;
  return WriteValueItem(pos, count, id, channel, static_cast<uint16_t>(status), 0, 0, LoadLE<uint16_t>(v));
}

bool WriteEventHeader(RecordBuffer* pos, const uint16_t (&words)[4], const uint8_t (&scaling)[kScalingBlockSize],
                      uint32_t* count) {
  if (!pos || !count || pos->room() < kEventHeaderSize) return false;
  // The four words take consecutive tags counted up from TAG_NUM_OF_EVENTS, so that tag and the
  // three after it must stay next to each other and match the order of the words.
  for (uint16_t i = 0; i < 4; ++i) {
    pos->U16(TagWord(static_cast<uint16_t>(TAG_NUM_OF_EVENTS + i)));
    pos->U16(words[i]);
  }
  pos->U16(TagWord(TAG_SCALING_BLOCK));
  pos->Append(scaling, kScalingBlockSize);
  *count = kEventHeaderItemCount;
  return true;
}

// The argument order differs from the record: start, level, duration and then the event word are
// written, and the end time itself is not stored.
bool WriteEventItem(RecordBuffer* pos, uint32_t* count, uint32_t eventWord, uint32_t startSeconds, uint32_t startMs,
                    uint32_t endSeconds, uint32_t endMs, uint32_t levelBits) {
  if (!pos || !count || pos->room() < kEventRecordSize) return false;
  uint64_t start = StampMs(startSeconds, startMs);
  uint64_t end = StampMs(endSeconds, endMs);
  uint64_t duration = end > start ? end - start : 0;  // the whole difference, 0 for an end before the start
  pos->U16(TagWord(TAG_BIN_DATA));
  pos->U64(start);
  pos->U32(levelBits);
  pos->U64(duration);
  pos->U32(eventWord);
  *count = 1;
  return true;
}

// Seven little-endian 32-bit fields, 28 bytes, read one by one, so the input needs no alignment.
// Extra bytes after them are ignored.
bool ParseInstrumentEventRecord(const uint8_t* bytes, size_t n, InstrumentEventRecord* out) {
  if (!bytes || !out || n < kInstrumentEventRecordSize) return false;
  out->status = LoadLE<uint32_t>(bytes);
  out->startSeconds = LoadLE<uint32_t>(bytes + 4);
  out->startMs = LoadLE<uint32_t>(bytes + 8);
  out->endSeconds = LoadLE<uint32_t>(bytes + 12);
  out->endMs = LoadLE<uint32_t>(bytes + 16);
  out->levelBits = LoadLE<uint32_t>(bytes + 20);
  out->unused = LoadLE<uint32_t>(bytes + 24);
  return true;
}

bool WriteEventEntry(RecordBuffer* pos, uint32_t* count, const InstrumentEventRecord* ev) {
  // Just the event pointer is tested here, because it is dereferenced before the call;
  // WriteEventItem tests the buffer and the count.
  if (!ev) return false;
  return WriteEventItem(pos, count, ev->status, ev->startSeconds, ev->startMs, ev->endSeconds, ev->endMs,
                        ev->levelBits);
}

bool WriteSampleItem(RecordBuffer* pos, uint32_t* count, uint64_t timeMs, uint16_t sample) {
  if (!pos || !count || pos->room() < kSampleRecordSize) return false;
  pos->U16(TagWord(TAG_SAMPLE));
  pos->U64(timeMs);
  pos->U16(sample);
  *count = 1;
  return true;
}

bool WriteSampleValue(RecordBuffer* pos, uint32_t* count, uint64_t timeMs, uint16_t sample) {
  return WriteSampleItem(pos, count, timeMs, sample);
}

// Same order of values as WriteValueItem, but with a fixed tag and a time stamp, so parameter and
// channel are not part of the item.
bool WriteCycleItem(RecordBuffer* pos, uint32_t* count, uint64_t timeMs, uint16_t status, uint16_t minimum,
                    uint16_t maximum, uint16_t average) {
  if (!pos || !count || pos->room() < kHalfCycleRecordSize) return false;
  pos->U16(TagWord(TAG_HALF_CYCLE));
  pos->U64(timeMs);
  pos->U16(status);
  pos->U16(minimum);
  pos->U16(maximum);
  pos->U16(average);
  *count = 1;
  return true;
}

// The source words come as minimum, maximum, average, status, and the status moves to the front:
// 10, 20, 15, 1 is passed on as status 1, minimum 10, maximum 20, average 15.
bool WriteCycleValues(RecordBuffer* pos, uint32_t* count, uint32_t seconds, uint32_t ms, const uint16_t (&words)[4]) {
  return WriteCycleItem(pos, count, StampMs(seconds, ms), words[3], words[0], words[1], words[2]);
}

// Unlike in the other writers, the count is an input here and is not changed.
bool WriteEndBlock(RecordBuffer* pos, const uint32_t* count, const uint16_t* crc) {
  return AppendFinalBlock(pos, count, crc);
}

// ---------------------------------------------------------------------------
ResultCode ParseStoreIndex(const uint8_t* bytes, size_t n, std::vector<uint32_t>* stores) {
  // One revision word, then one 32-bit number per store. The end mark may be missing if the file
  // ends on a whole word. After a failure in the loop the list still holds the numbers read so
  // far.
  if (!bytes || !stores || n < 4) return ZLV_SD_CARD_ERROR;
  stores->clear();
  uint32_t rev = LoadLE<uint32_t>(bytes);
  if (!IsKnownDataRevision(rev)) return ZLV_INCOMPATIBLE_DLL_FORMAT;
  for (size_t at = 4; at < n; at += 4) {
    if (n - at < 4) return ZLV_SD_CARD_ERROR;
    uint32_t v = LoadLE<uint32_t>(bytes + at);
    // Tested before the range check, so that the end mark is not judged as a store number.
    if (v == kStoreIndexEnd) break;
    if (v > kMaxStoreNumber) return ZLV_SD_CARD_ERROR;
    if (stores->size() > kMaxStoreNumber) return ZLV_SD_CARD_ERROR;  // more entries than stores
    stores->push_back(v);
  }
  return ZLV_NO_ERROR;
}

// Reaching the end of the file without an end mark is no error; *ended stays false and the caller
// decides what that means.
ResultCode ParseTrendIndex(const uint8_t* bytes, size_t n, std::vector<TrendIndexEntry>* entries, bool* ended) {
  if (!bytes || !entries || !ended || n < 4) return ZLV_SD_CARD_ERROR;
  entries->clear();
  *ended = false;
  uint32_t rev = LoadLE<uint32_t>(bytes);
  if (!IsKnownDataRevision(rev)) return ZLV_INCOMPATIBLE_DLL_FORMAT;
  for (size_t at = 4; at < n; at += kTrendIndexEntrySize) {
    // Two bytes are enough for the end mark, so a file may stop right after it. A full entry is
    // demanded only once the number proves to be a real one.
    if (n - at < 2) return ZLV_SD_CARD_ERROR;
    TrendIndexEntry e;
    e.fileNumber = LoadLE<uint16_t>(bytes + at);
    if (e.fileNumber == kStoreIndexEnd) {
      *ended = true;
      break;
    }
    if (n - at < kTrendIndexEntrySize) return ZLV_SD_CARD_ERROR;
    e.rows = LoadLE<uint16_t>(bytes + at + 2);
    e.startSeconds = LoadLE<uint32_t>(bytes + at + 4);
    e.startMs = LoadLE<uint32_t>(bytes + at + 8);
    e.endSeconds = LoadLE<uint32_t>(bytes + at + 12);
    e.endMs = LoadLE<uint32_t>(bytes + at + 16);
    if (e.rows > kMaxTrendRowsPerFile) return ZLV_SD_CARD_ERROR;
    // Equal start and end times pass; an end before its start marks the whole index as damaged.
    if (StampMs(e.endSeconds, e.endMs) < StampMs(e.startSeconds, e.startMs)) return ZLV_SD_CARD_ERROR;
    entries->push_back(e);
  }
  return ZLV_NO_ERROR;
}

// ---------------------------------------------------------------------------
ResultCode FolderChecker::CheckDataSize(const char* folder, std::FILE* log) {
  if (!folder) {
    if (log) std::fputs("ERROR\tCheckDataSize ZLV_NO_WRITE_ACCESS", log);
    return ZLV_NO_WRITE_ACCESS;
  }
  // Walk joins folder and entry names without a separator, so each path handed to it must end in a
  // slash.
  std::string path = folder;
  if (path.empty() || path.back() != '/') path += '/';
  return Walk(path, log, 0);
}

// Goes depth first and stops the whole check at the first failure. Each level keeps its folder
// open while it descends, so the depth limit also bounds the number of open descriptors.
ResultCode FolderChecker::Walk(const std::string& folder, std::FILE* log, int depth) {
  if (log) std::fprintf(log, "\tCheckDataSize on %s\n", folder.c_str());
  if (depth > kMaxDepth) {
    if (log) std::fprintf(log, "ERROR\t%s (too deep)\n", folder.c_str());
    return ZLV_FOLDER_CHECK_FAIL;
  }
  // Below the top folder, never enter a folder through a link.
  int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (depth > 0 ? O_NOFOLLOW : 0);
  int h = ::open(folder.c_str(), flags);
  DIR* dir = h >= 0 ? fdopendir(h) : nullptr;
  if (!dir) {
    // When fdopendir fails the descriptor is still ours to close; when it succeeds, closedir below
    // closes both.
    if (h >= 0) ::close(h);
    if (log) std::fputs("ERROR\tINVALID_HANDLE_VALUE\n", log);
    return ZLV_FOLDER_CHECK_FAIL;
  }
  ResultCode rc = ZLV_NO_ERROR;
  while (dirent* e = readdir(dir)) {
    if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
    struct stat st;
    // Looks the entry up in the folder that is already open and reports a link as a link, which
    // the test below needs.
    if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (log) std::fprintf(log, "ERROR\t%s%s (no status)\n", folder.c_str(), e->d_name);
      rc = ZLV_FOLDER_CHECK_FAIL;
      // Leaves the loop instead of returning, so that closedir still runs; the other failures in
      // this loop do the same.
      break;
    }
    if (S_ISLNK(st.st_mode)) continue;  // links are not store files and are never followed
    if (S_ISDIR(st.st_mode)) {
      rc = Walk(folder + e->d_name + "/", log, depth + 1);
      if (rc != ZLV_NO_ERROR) break;
    } else if (S_ISREG(st.st_mode) && st.st_size < 2) {
      // Files of 0 or 1 byte fail the check, 2 bytes pass. Entries that are neither folder nor
      // regular file are passed over.
      if (log) std::fprintf(log, "ERROR\t%s (%lu bytes)\n", e->d_name, static_cast<unsigned long>(st.st_size));
      rc = ZLV_FOLDER_CHECK_FAIL;
      break;
    }
  }
  closedir(dir);
  return rc;
}

ResultCode CheckDataSize(const char* folder, std::FILE* log) {
  FolderChecker checker;
  return checker.CheckDataSize(folder, log);
}

}  // namespace zelvo
