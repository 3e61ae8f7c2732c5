// What the compliance report writers are handed: a snapshot of the view's
// texts, the measurement's blocks and a narrow reader of its records, taken
// before a report job starts. The writers never see a widget.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "app/model/container.h"
#include "app/model/monitor_report.h"
#include "app/model/record_owner.h"
#include "app/platform/shown_text.h"
#include "app/reports/standards/rtf_report.h"

namespace ks::reports {

// The records of a measurement as the GOST calculation reads them, in store order.
class RecordReader {
 public:
  virtual ~RecordReader() = default;
  virtual int32_t Count() const = 0;
  virtual uint8_t TypeCode(int32_t index) const = 0;
  // The time stamp of the record at an index.
  virtual double Time(int32_t index) const = 0;
  // A copy of the record at an index (null when there is none).
  virtual OwnedRecord Copy(int32_t index) const = 0;
};

// The reader of a measurement's container.
class ContainerRecordReader : public RecordReader {
 public:
  explicit ContainerRecordReader(const ks::vector& records) : records_(records) {}
  int32_t Count() const override { return records_.ItemCount(); }
  uint8_t TypeCode(int32_t index) const override { return records_.InfoAt(index).typeCode; }
  double Time(int32_t index) const override { return records_.TimeAt(index); }
  OwnedRecord Copy(int32_t index) const override;

 private:
  const ks::vector& records_;
};

struct ReportInputs {
  // The summary's recording location, client and notes, and the wiring text
  // (the measurement summary's first row).
  std::u16string location, client, notes, wiring;
  char nomFa = 'E';   // the Configuration's channel naming
  float vNom = 0.0f;  // the Configuration's nominal voltage and frequency
  float fNom = 0.0f;
  // The Configuration's harmonic scale (Armon): 0 %H1, 1 %RMS, 2 RMS (volts),
  // the scale the harmonic records hold their values in, and its application
  // mode (in the monitor mode a change of scale leaves a table's fundamental
  // as it was).
  int32_t harmonicScale = 0;
  int32_t appMode = 0;
  int32_t topology = 0;  // the Configuration's wiring topology (Topol)
  // The harmonics in the THD as the measurement's setup gives them (40 or 50;
  // 0 when it gives none): what a monitor block without its own count shows.
  uint32_t thdHarmonics = 0;
  std::string language = "en";  // the user-interface language code
  std::string templateFolder;   // the program's templates folder, ending with "/"
  ReportCaptions captions;
  // How the user writes numbers and dates, taken where the inputs are made
  // (the GUI thread); the writers format with it, never with the program's.
  shown::Locale locale = shown::CurrentLocale();
  double firstTime = 0.0;  // the times of the first and of the last record
  double lastTime = 0.0;
  double today = 0.0;
  const MONITOR_50160_REPORT* block50160 = nullptr;
  const MONITOR_32145_REPORT* block32145 = nullptr;
  const MonitorLimits* limits = nullptr;  // absent for a measurement opened from a file
  // Whether voltage channels 0-2 exist on the Voltage and Current page and on
  // the Harmonics page.
  std::array<bool, 3> voltageExists{};
  std::array<bool, 3> harmonicsExists{};
  const RecordReader* records = nullptr;
  const std::atomic<bool>* cancel = nullptr;  // the job's cancel mark, may be null
};

}  // namespace ks::reports
