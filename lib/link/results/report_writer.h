// The EN 50160 and GOST 32145 report files: after the device section, a
// header part and a row part, each assembled in a part buffer and closed by
// its own end block (tag 288, the part's item count and the CRC-16 of the
// part's bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "kestrum/result_code.h"
#include "lib/link/results/tagged_file.h"
#include "lib/link/store/report_model.h"

namespace zelvo {

// Tag words of the report parts.
inline constexpr uint16_t kMonitorItemTagWord = TagWord(281);
inline constexpr uint32_t kReportEntryTagBase = 304;  // (code + 304) << 5 | phase
inline constexpr size_t kReportPartBufferSize = 60000;
inline constexpr uint32_t kReport50160HeaderItems = 6;
inline constexpr uint32_t kReport32145HeaderItems = 22;
// The EN 50160 header's limit slots: 0..8, 12..20, 24..26.
inline constexpr size_t kReport50160Slots[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  12, 13,
                                               14, 15, 16, 17, 18, 19, 20, 24, 25, 26};
static_assert(sizeof kReport50160Slots / sizeof kReport50160Slots[0] == 21);
// The largest part, the GOST row part, fits the part buffer.
static_assert(kReportRowsUsed * (kTagWordSize + 10 * StandardsReportBlock::kTextSize) <= kReportPartBufferSize);

// The part builders: each appends its items at the cursor and sets *count to
// the number of items written; false for a null cursor or count, or when the
// items do not fit.
bool Write50160Header(RecordBuffer* cursor, const StandardsReportBlock& report, uint32_t* count);
bool Write50160Rows(RecordBuffer* cursor, const StandardsReportBlock& report, uint32_t* count);
bool Write32145Header(RecordBuffer* cursor, const StandardsReportBlock& report, uint32_t* count);
bool Write32145Rows(RecordBuffer* cursor, const StandardsReportBlock& report, uint32_t* count);

class ReportWriter : public OutputWriter {
 public:
  bool DumpAsText(std::FILE*, std::FILE*) override { return false; }

  // Append the header part and the row part to an open file (after its
  // device section): ZLV_NO_WRITE_ACCESS for a null file, ZLV_SD_CARD_ERROR
  // when a part cannot be built, ZLV_FILE_ACCESS_ERROR for a short write.
  ResultCode Write50160Report(const StandardsReportBlock& report, std::FILE* file);
  ResultCode Write32145Report(const StandardsReportBlock& report, std::FILE* file);
};

}  // namespace zelvo
