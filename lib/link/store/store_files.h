// What the store lists, the overview and the trend read of a data store: the
// fields of "SETUP.BIN" they use, the parameter table and monitor record of
// "MEAS.ADM", the store index files and "TRD.IDX". Every path is an absolute
// local path.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kestrum/result_code.h"
#include "lib/link/store/meas_admin.h"
#include "lib/link/store/setup_store.h"
#include "lib/link/store/store_blocks.h"

namespace zelvo {

// Ids kept of a store index file (positions 0..9999).
inline constexpr size_t kStoreIndexTableSize = 10000;
// Rows of the trend-file index kept in memory.
inline constexpr size_t kTrendIndexTableSize = 10000;
// Parameter rows of a setup.
inline constexpr uint32_t kSetupParameterRows = 150;

// The fields of a store's setup that these queries use (decoded-setup offsets).
struct SetupFacts {
  uint32_t revision = 0;
  uint32_t kind = 0;
  uint32_t configuration = 0;                  // 76
  uint32_t fdin = 0;                           // 88
  int32_t applicationMode = 0;                 // 184
  uint16_t parameterRows = 0;                  // 196
  int32_t inrushDuration = 0;                  // 384
  uint32_t loggerDuration = 0;                 // 468
  uint32_t loggerInterval = 0;                 // 472
  uint32_t startSeconds = 0, startMs = 0;      // 476, 480
  uint32_t stopSeconds = 0, stopMs = 0;        // 1708, 1712
  uint8_t colsUsed[kSetupParameterRows] = {};  // 5684

  // The trend-interval code the overview names: the inrush duration choice
  // in inrush mode, the logger interval otherwise.
  uint32_t IntervalCode() const;
};

// Decodes SETUP.BIN at path (block may be null). 2 when it cannot be opened
// or its revision read, 8 when nothing follows the revision, 21 for an
// unknown revision.
ResultCode ReadSetupFacts(const std::string& path, SetupFacts* out, DecodedSetup* block = nullptr);

// A setup that has lost its logged channels to a zero-filled tail (what a
// power loss on a FAT card leaves: the file keeps its size, its end reads
// zeros): it reads 0 from its channel masks to its end
// (SetupEndsInZeroedChannels) while the store's trend holds values. A record
// holds a value for each logged channel, so a logger of no channel writes an
// overview and trend files of their revision word alone; a longer TRD.OVR, or
// a longer trend file its index names, was logged on channels the setup no
// longer has. Such a setup is damaged: ZLV_SETUP_DAMAGED, the block cleared
// but for its store id and revision (as a failed decoding leaves it). A
// setup of no channel whose trend holds no value, or whose trend files are
// not at hand, passes: 0. One that reads 0xFF from its channel masks to its
// end has lost them to an erased tail (SetupEndsInErasedChannels) and is
// damaged whatever its trend holds. storeFolder is the local "DAT%05u" folder.
ResultCode CheckSetupChannels(const std::string& storeFolder, DecodedSetup* setup);

// The head of SETUP.BIN as the store list tests it.
struct SetupHead {
  uint32_t revision = 0;
  uint32_t kind = 0;
  char title[kStoreNameSize] = {};
  TimeStamp start;
};
// ZLV_NO_ERROR, ZLV_INCOMPATIBLE_DLL_FORMAT for an unknown revision,
// ZLV_SD_CARD_ERROR when the file or its head cannot be read.
ResultCode ReadSetupHead(const std::string& path, SetupHead* out);

// Monitor start and stop of a monitor record.
TimeStamp MonitorStart(const MonitorDataSet& record);
TimeStamp MonitorStop(const MonitorDataSet& record);
// Reads the monitor record of MEAS.ADM at path (every known revision).
ResultCode ReadStoreMonitorRecord(const std::string& path, MonitorDataSet* record);

// The parameter table of a store from MEAS.ADM at path: the logger table
// (with the setup's rows and channel masks) or, in monitor mode, the table of
// the monitor record, which then fills *monitor.
ResultCode ReadStoreParameterTable(const std::string& path, const DecodedSetup& setup, bool monitorMode,
                                   MonitorDataSet* monitor, ParameterTable* out);

// USED.IDX / UNUSED.IDX: ids in file order, 65535 dropped, at most
// kStoreIndexTableSize ids (the rest of a longer file is not read). *damaged
// (may be null) tells whether the file ends inside an id or in a blank tail:
// a zero-filled one (what a power loss on a FAT card leaves: the file keeps
// its size, its end reads zeros), where ids of 0 after the first id and after
// the last other id are no stores, or an erased one (erased flash reads
// 0xFF), where the ids after the last store number or end mark read above
// 65535; either is left out. (An index cut at an id's end reads as a shorter
// whole one.)
ResultCode ReadStoreIndexFile(const std::string& path, std::vector<uint32_t>* ids, bool* damaged = nullptr);

// TRD.IDX: entries up to the end mark, the end of the file, a short entry, an
// entry of zeros (never written: a zero-filled tail) or kTrendIndexTableSize
// entries. The end mark is a file number of 0xFFFF with its other fields 0
// (or the file's end after its number); an entry of that number with other
// fields (an erased one: erased flash reads 0xFF) names no file and is no end
// mark: it is lost, counted in *lost (may be null), and the entries after it
// are read. *ended tells whether the index is whole to its end mark: the end
// mark was read and no entry before it was lost (a full table counts as
// ended). 2 when unreadable or of revision 0 (zero-filled) or 0xFFFFFFFF
// (erased), 1 for another unknown revision.
ResultCode ReadTrendIndexFile(const std::string& path, std::vector<TrendIndexEntry>* entries, bool* ended,
                              uint32_t* lost = nullptr);

// The records of a store file of fixed-size records after a header of
// headerBytes: `held` records fit its size (`cut`: it ends inside one more),
// and `whole` of them come before a blank tail (`blankTail`): a zero-filled
// one (what a power loss on a FAT card leaves: the file keeps its size, its
// end reads zeros) or an erased one (erased flash reads 0xFF).
// A record of zeros is never written, nor one of 0xFF: the tail counts from
// the first record that lies whole in the blanks, and the record the blanks
// begin in is lost too when more of its last bytes are blank than a whole
// record may end in (zeros: trailingZeros, a status word, a spare field;
// 0xFF: one byte, the high byte of a negative word, for no record ends in a
// word of 0xFFFF) and than the record before it ends in (the same values in
// the same places). The file's position is kept.
struct WholeRecords {
  uint64_t whole = 0, held = 0;
  bool cut = false, blankTail = false;
};
WholeRecords CountWholeRecords(std::FILE* f, uint64_t headerBytes, uint64_t recordSize, uint64_t trailingZeros);

// Which of the first `records` records of a trend file (after a header of
// headerBytes; each value four 16-bit words, the last its status word) hold
// no written values, though they lie before its tail: a block of the card
// erased (0xFF) or never written (zeros) inside the file. A record is blank
// when a value's status word reads 0xFFFF (no status sets every bit: erased
// flash), when it is zeros throughout (never written), or when it lies next
// to a record of zeros and the zeros run into it further than a whole record
// ends in (2 bytes, its last status word) or begins with (1 byte), and
// further than the written record on its other side ends or begins so. An
// unreadable file gives none blank (its readers meet it themselves). The
// file's position is kept.
std::vector<bool> BlankTrendRecords(std::FILE* f, uint64_t headerBytes, uint64_t recordSize, uint64_t records);

// "DAT%05u", "TRD%05u.DAT".
std::string DataStoreFolderName(uint32_t id);
std::string TrendFileName(uint32_t number);
// folder + name, the name matched ignoring ASCII case (an exact match wins).
std::string JoinStorePath(const std::string& folder, const std::string& name);

}  // namespace zelvo
