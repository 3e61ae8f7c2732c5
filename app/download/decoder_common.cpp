#include "app/download/decoder_common.h"

#include <atomic>

#include "app/model/ui_seam.h"
#include "app/model/work_folder.h"

namespace ks::download {

namespace {
std::atomic<uint32_t> gWaitMs{500};
std::function<bool()> gStopRequested;  // GUI thread only, as the decoders
}  // namespace

uint32_t DecoderWaitMilliseconds() { return gWaitMs.load(); }
void SetDecoderWaitMilliseconds(uint32_t milliseconds) { gWaitMs.store(milliseconds); }
void SetDecoderStopRequest(std::function<bool()> stopRequested) { gStopRequested = std::move(stopRequested); }

void DecoderWait() {
  WaitProcessingMessages(gWaitMs.load());
  if (gStopRequested && gStopRequested()) throw DecodeStopped{};
}

std::string NewResultFileName(const std::string& stem, const std::string& extension) {
  std::string name = MakeTempFileName(stem, extension);
  RemoveFile(WorkFolder() + name);
  return name;
}

CalendarTime CalendarFromInstrumentTime(uint64_t milliseconds) {
  constexpr uint64_t kMsPerDay = 86400000;
  CalendarTime t;
  const uint64_t dayMs = milliseconds % kMsPerDay;
  t.hour = static_cast<uint8_t>(dayMs / 3600000);
  t.minute = static_cast<uint8_t>(dayMs / 60000 % 60);
  t.second = static_cast<uint8_t>(dayMs / 1000 % 60);
  t.millisecond = static_cast<uint32_t>(dayMs % 1000);
  // Days since 2010-01-01 to a civil date (days-from-civil inverted, epoch 0000-03-01).
  const int64_t z = static_cast<int64_t>(milliseconds / kMsPerDay) + 14610 + 719468;  // 2010-01-01 is day 14610 of 1970
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  t.year = static_cast<uint32_t>(y);
  t.month = static_cast<uint8_t>(m);
  t.day = static_cast<uint8_t>(d);
  return t;
}

}  // namespace ks::download
