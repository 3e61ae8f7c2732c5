// libFuzzer target over the record reader: the input is a record sequence
// (first byte: version and mode, then type codes and payloads); when the
// first byte's low bits are 01, a whole measurement file; when they are 11,
// what follows a file's records (the monitor report blocks, to the end).
// Every input must end in a read error or a clean read; the sanitizers catch
// anything else.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "tests/file/file_test_support.h"

namespace {

constexpr int kVersions[] = {20, 21, 30, 40, 45, 50, 51, 52, 53, 54};

void ReadRecords(const uint8_t* data, size_t size) {
  if (size < 1) return;
  const int version = kVersions[(data[0] >> 1) % (sizeof kVersions / sizeof kVersions[0])];
  const bool inOutMode = (data[0] & 0x80) != 0;
  ks::io::SpanSource in(data + 1, size - 1);
  ks::Configuration c;
  c.FNom = (data[0] & 0x40) ? 60.0f : 50.0f;
  ks::file::ReadContext ctx;
  ctx.version = version;
  ks::VHarm v, a, w;
  ks::Medida in1, out1;
  while (in.remaining() > 0) {
    const uint8_t code = in.u8();
    using L = ks::file::RecordPayloadLayout;
    switch (ks::file::PayloadLayoutOf(code, inOutMode)) {
      case L::NoPayload: break;
      case L::Screen: {
        ks::MapaDeBits s;
        ks::file::ReadScreenEntry(in, s);
        break;
      }
      case L::DeviceInfo: ks::file::ReadDeviceInfoRecord(in, c); break;
      case L::LegacySpectrum: ks::file::ReadLegacyHarmonics(in, code, v, a, code == 65); break;
      case L::LegacyPowerSpectrum: ks::file::ReadLegacyPowerHarmonics(in, code, w, code == 97); break;
      case L::InterharmonicPair: {
        ks::VHarm iv, ia;
        iv.type = 102, ia.type = 103;
        ks::file::ReadInterharmonicPair(in, ctx, iv, ia);
        break;
      }
      case L::InOutPair:
        if (code == 0) ks::file::ReadVoltageInOutPair(in, in1, out1);
        if (code == 2) ks::file::ReadCurrentInOutPair(in, in1, out1);
        if (code == 87) ks::file::ReadPowerInOutPair(in, in1, out1);
        break;
      default: {
        auto r = kstest::NewRecord(code, c);
        ks::file::ReadMeasurementRecord(*r, in, ctx);
      }
    }
  }
}

// What a measurement file holds after its records, read to its end as the
// opening reads it.
void ReadReportBlocks(const uint8_t* data, size_t size) {
  const int version = kVersions[(data[0] >> 4) % (sizeof kVersions / sizeof kVersions[0])];
  ks::Configuration c;
  c.appMode = (data[0] & 4) ? ks::kAppMonitor : 3;
  c.KSVer = (data[0] & 8) ? 5300 : 4000;
  ks::io::SpanSource in(data + 1, size - 1);
  auto en = std::make_unique<ks::MONITOR_50160_REPORT>();
  auto gost = std::make_unique<ks::MONITOR_32145_REPORT>();
  ks::ReadStoredReportBlocks(in, c, version, *en, *gost);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  try {
    if (size > 0 && (data[0] & 3) == 3) {
      ReadReportBlocks(data, size);
    } else if (size > 0 && (data[0] & 1)) {
      kstest::ReadImage(std::vector<uint8_t>(data + 1, data + size));
    } else {
      ReadRecords(data, size);
    }
  } catch (const ks::io::ReadError&) {
  } catch (const std::logic_error&) {  // a legacy code the whole-file loop of the tests does not take
  }
  return 0;
}
