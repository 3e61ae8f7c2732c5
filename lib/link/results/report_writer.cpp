/*
 * Turns a report block into tagged items in a memory buffer and writes that buffer to the file.
 * Each report has a header builder and a row builder with the same signature; WriteReport passes
 * them in that order to WritePart, which builds a part, writes it and closes it with an end block.
 * Both parts and their end blocks share one buffer, so its content has to be written out before
 * the next use. The first failure ends the report, and what was written before it stays in the
 * file.
 */
#include "lib/link/results/report_writer.h"

#include <iterator>
#include <vector>

#include "lib/link/wire/crc16.h"

namespace zelvo {
namespace {

using B = StandardsReportBlock;

bool Item(RecordBuffer* c, const void* bytes, size_t n, uint32_t* count) {
  // The check counts the tag word too, so an item that does not fit leaves both the buffer and the
  // count untouched.
  if (n + kTagWordSize > c->room()) return false;
  c->U16(kMonitorItemTagWord);
  c->Append(bytes, n);
  ++*count;
  return true;
}

bool ItemAt(RecordBuffer* c, const B& report, size_t offset, size_t n, uint32_t* count) {
  return Item(c, report.data() + offset, n, count);
}

// Items 1..6, shared by both headers but for the limit slots.
bool CommonHeader(RecordBuffer* c, const B& report, const size_t* slots, size_t nSlots, uint32_t* count) {
  if (!ItemAt(c, report, B::kFDin, 4, count) || !ItemAt(c, report, B::kUDin, 4, count) ||
      !ItemAt(c, report, B::kLimitsName, B::kLimitsNameSize, count))
    return false;
  // The chosen slots are copied together so that they form one item under one tag word: the 21
  // slots of EN 50160 raise the count by one.
  std::vector<uint8_t> texts;
  texts.reserve(nSlots * B::kTextSize);
  for (size_t i = 0; i < nSlots; ++i) {
    const uint8_t* t = report.data() + B::kLimitTexts + slots[i] * B::kTextSize;
    texts.insert(texts.end(), t, t + B::kTextSize);
  }
  return Item(c, texts.data(), texts.size(), count) && ItemAt(c, report, B::kMonitor, 4, count) &&
         ItemAt(c, report, B::kMonitor + 12, 4, count);
}

// One entry per row of a used code (none of `skip`), with its first n cells.
bool Rows(RecordBuffer* c, const B& report, size_t cells, bool (*skip)(uint32_t), uint32_t* count) {
  for (size_t r = 0; r < B::kRowCount; ++r) {
    const uint32_t code = report.RowCode(r);
    // Code 0 marks an unused row. It is passed over without ending the loop, so used rows may
    // follow a gap.
    if (code == 0 || skip(code)) continue;
    const size_t n = kTagWordSize + cells * B::kTextSize;
    if (n > c->room()) return false;
    // Code 1 with phase 2 gives (305 << 5) | 2 = 9762. The cast to 16 bits loses nothing while
    // code + 304 stays below 2048.
    c->U16(static_cast<uint16_t>(((code + kReportEntryTagBase) << 5) | (report.RowPhase(r) & 0x1F)));
    c->Append(report.data() + B::CellOffset(r, 0), cells * B::kTextSize);
    ++*count;
  }
  return true;
}

bool SkipNone(uint32_t) { return false; }
// The two codes left out for EN 50160; their limit slots, 9 to 11 and 21 to 23, are missing from
// kReport50160Slots as well.
bool SkipGostOnly(uint32_t code) { return code == report_code::kZeroUnbalance || code == report_code::kPst; }

using PartBuilder = bool (*)(RecordBuffer*, const B&, uint32_t*);

// Builds one part, writes it, then its end block with the part's CRC.
ResultCode WritePart(RecordBuffer& buf, const B& report, PartBuilder build, std::FILE* file) {
  buf.Reset();
  uint32_t count = 0;
  if (!build(&buf, report, &count)) return ZLV_SD_CARD_ERROR;
  if (!WriteRange(file, buf.data(), buf.end())) return ZLV_FILE_ACCESS_ERROR;
  // The CRC covers this part's bytes alone and must be taken before Reset makes way for the end
  // block.
  const uint16_t crc = Crc16(buf.data(), buf.size());
  buf.Reset();
  if (!AppendFinalBlock(&buf, &count, &crc)) return ZLV_SD_CARD_ERROR;
  if (!WriteRange(file, buf.data(), buf.end())) return ZLV_FILE_ACCESS_ERROR;
  return ZLV_NO_ERROR;
}

ResultCode WriteReport(const B& report, std::FILE* file, PartBuilder header, PartBuilder rows) {
  if (!file) return ZLV_NO_WRITE_ACCESS;
  std::vector<uint8_t> area(kReportPartBufferSize);
  RecordBuffer buf(area.data(), area.size());
  ResultCode rc = WritePart(buf, report, header, file);
  if (rc == ZLV_NO_ERROR) rc = WritePart(buf, report, rows, file);
  return rc;
}

}  // namespace

bool Write50160Header(RecordBuffer* cursor, const B& report, uint32_t* count) {
  if (!cursor || !count) return false;
  *count = 0;
  return CommonHeader(cursor, report, kReport50160Slots, std::size(kReport50160Slots), count);
}

bool Write50160Rows(RecordBuffer* cursor, const B& report, uint32_t* count) {
  if (!cursor || !count) return false;
  *count = 0;
  return Rows(cursor, report, 4, SkipGostOnly, count);
}

bool Write32145Header(RecordBuffer* cursor, const B& report, uint32_t* count) {
  if (!cursor || !count) return false;
  *count = 0;
  // GOST 32145 uses all limit slots in their stored order, so the list is simply 0, 1, 2 and so
  // on.
  size_t slots[B::kLimitSlots];
  for (size_t i = 0; i < B::kLimitSlots; ++i) slots[i] = i;
  if (!CommonHeader(cursor, report, slots, B::kLimitSlots, count)) return false;
  for (size_t at : {B::kLowestFrequency, B::kHighestFrequency, B::kLowestVoltage, B::kHighestVoltage})
    if (!ItemAt(cursor, report, at, 4, count)) return false;
  // The source offset advances by kGostTextSize while kTextSize bytes are written, so spacing and
  // written length are separate sizes.
  for (size_t i = 0; i < B::kGostTextCount; ++i)
    if (!ItemAt(cursor, report, B::kGostTexts + i * B::kGostTextSize, B::kTextSize, count)) return false;
  return true;
}

bool Write32145Rows(RecordBuffer* cursor, const B& report, uint32_t* count) {
  if (!cursor || !count) return false;
  *count = 0;
  return Rows(cursor, report, B::kCellCount, SkipNone, count);
}

ResultCode ReportWriter::Write50160Report(const B& report, std::FILE* file) {
  return WriteReport(report, file, Write50160Header, Write50160Rows);
}

ResultCode ReportWriter::Write32145Report(const B& report, std::FILE* file) {
  return WriteReport(report, file, Write32145Header, Write32145Rows);
}

}  // namespace zelvo
