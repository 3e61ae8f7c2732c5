// A small reading and writing loop over the file layer for the tests: the
// order of a whole file, records of family-root classes stamped with the
// entry's code. (The program's opening and saving add the container, the
// legacy pairings and the messages.)
#pragma once

#include <memory>
#include <vector>

#include "app/file/hxqo_config.h"
#include "app/file/monitor_report_io.h"
#include "app/file/record_payload.h"
#include "app/model/configuration.h"

namespace kstest {

using RecordPtr = std::shared_ptr<ks::Base>;

// A record of the family of code, as the reader is given it.
inline RecordPtr NewRecord(uint8_t code, const ks::Configuration& c) {
  using L = ks::file::RecordPayloadLayout;
  RecordPtr r;
  switch (ks::file::PayloadLayoutOf(code)) {
    case L::PerChannelTriple: r = std::make_shared<ks::Medida>(); break;
    case L::FirstChannelOnly: r = std::make_shared<ks::UnbalanceVn>(); break;
    case L::Flicker: r = std::make_shared<ks::Pst>(); break;
    case L::DipSwell: r = std::make_shared<ks::Dip>(); break;
    case L::Interruption: r = std::make_shared<ks::Interrupcion>(); break;
    case L::Rvc: r = std::make_shared<ks::VRT>(); break;
    case L::Transient: r = std::make_shared<ks::Transitorio>(); break;
    case L::RmsProfile: r = std::make_shared<ks::PerfilRMS>(); break;
    case L::Inrush: r = std::make_shared<ks::InrushCurrent>(); break;
    case L::Harmonics: r = std::make_shared<ks::VHarm>(); break;
    case L::WaveEvent:
      r = std::make_shared<ks::EventoVessor>(5, static_cast<int>(c.FNom) == 60 ? 900 : 750, 300);
      break;
    case L::LegacySpectrum:
    case L::LegacyPowerSpectrum: r = std::make_shared<ks::Espectro>(); break;
    default: return nullptr;
  }
  r->type = code;
  return r;
}

struct Measurement {
  ks::file::FileStart start;
  ks::Configuration config;
  uint32_t count = 0;
  std::vector<RecordPtr> records;
  std::vector<std::shared_ptr<ks::MapaDeBits>> screens;
  std::unique_ptr<ks::MONITOR_50160_REPORT> en = std::make_unique<ks::MONITOR_50160_REPORT>();
  std::unique_ptr<ks::MONITOR_32145_REPORT> gost = std::make_unique<ks::MONITOR_32145_REPORT>();
  bool multichannelThd = false;
  size_t bytesLeft = 0;
};

// Reads a whole file image; throws ks::io::ReadError as the layer does.
inline Measurement ReadImage(const std::vector<uint8_t>& bytes) {
  Measurement m;
  ks::io::SpanSource in(bytes);
  m.start = ks::file::ReadFileStart(in, m.config);
  if (!m.start.accepted || m.start.version == 10) return m;
  if (m.start.hasConfigBlock) {
    if (m.start.tipo != '5') return m;
    ks::file::ReadConfigBlock(in, m.config, m.start.version);
  }
  auto sec = ks::file::ReadRecordSection(in);
  m.config.recordingInterval = sec.recordingInterval;
  m.count = sec.count;
  ks::file::ReadContext ctx;
  ctx.version = m.start.version;
  for (uint32_t i = 0; i < sec.count; ++i) {
    const uint8_t code = in.u8();
    if (code >= 185 || code == 69) continue;
    if (code == 66) {
      auto s = std::make_shared<ks::MapaDeBits>();
      ks::file::ReadScreenEntry(in, *s);
      m.screens.push_back(s);
      continue;
    }
    if (code == 108) {
      ks::file::ReadDeviceInfoRecord(in, m.config);
      continue;
    }
    RecordPtr r = NewRecord(code, m.config);
    if (!r) throw std::logic_error("fixture holds a code the test loop does not read");
    ks::file::ReadMeasurementRecord(*r, in, ctx);
    m.records.push_back(r);
  }
  if (m.config.appMode == 1 && m.start.version >= 30) {
    ks::ReadMonitor50160(&in, m.en.get(), true, m.config, m.start.version);
    if (m.start.version >= 52) ks::ReadMonitor32145(&in, m.gost.get(), true, m.config);
  }
  m.multichannelThd = ctx.multichannelThd;
  m.bytesLeft = in.remaining();
  return m;
}

// Writes a whole file image the way the saving does.
inline std::vector<uint8_t> WriteImage(ks::Configuration& c, const std::vector<RecordPtr>& records,
                                       const std::vector<std::shared_ptr<ks::MapaDeBits>>& screens,
                                       const ks::MONITOR_50160_REPORT* en = nullptr,
                                       const ks::MONITOR_32145_REPORT* gost = nullptr) {
  ks::io::BufferWriter w;
  ks::io::BufferSink out(w);
  ks::file::WriteFileStart(out, c);
  uint32_t n = 0;
  for (const auto& r : records) n += ks::file::IsWritableRecordCode(r->type) ? 1 : 0;
  ks::file::WriteRecordSection(out, c.recordingInterval, n + static_cast<uint32_t>(screens.size()));
  ks::file::WriteContext ctx;
  ctx.nominalFrequency = c.FNom;
  for (const auto& r : records)
    if (ks::file::IsWritableRecordCode(r->type)) ks::file::WriteMeasurementRecord(out, *r, ctx);
  for (const auto& s : screens) ks::file::WriteScreenEntry(out, *s);
  auto emptyEn = std::make_unique<ks::MONITOR_50160_REPORT>();
  auto emptyGost = std::make_unique<ks::MONITOR_32145_REPORT>();
  if (c.appMode == 1) ks::WriteMonitor50160(en ? en : emptyEn.get(), &out, c);
  ks::WriteMonitor32145(gost ? gost : emptyGost.get(), &out, c);
  return w.data();
}

template <typename T>
const T& As(const RecordPtr& r) {
  return static_cast<const T&>(*r);
}

}  // namespace kstest
