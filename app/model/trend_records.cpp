#include "app/model/trend_records.h"

#include "app/model/record_bits.h"

namespace ks {

namespace {
bool IsTopologyIndex(int32_t topology) { return topology >= 0 && topology <= 9; }
}  // namespace

std::string UnbalanceVn::GetUnitWithFlags(char deviceType) const {
  return AppendStatusFlags("%", statusFlags, deviceType);
}

Pst::Pst() {
  type = kTypeCode;
  FillAll(values, 0.0f);
  FillAll(statusFlags, 0u);
}

Pst::Pst(int32_t topology) : Pst() {
  if (!IsTopologyIndex(topology)) return;  // mask unset, counts stay 8
  mask = FlickerTopologyMask(topology);
  const uint32_t count = static_cast<uint32_t>(MaskBitCount(mask));
  values.resize(count);
  statusFlags.resize(count);
}

Pst::Pst(const Pst& o) : Pst() {
  static_cast<Base&>(*this) = o;
  CopyCounted(values, o.values);
  CopyCounted(statusFlags, o.statusFlags);
  spare = o.spare;
}

std::string Pst::GetUnitForChannel(int channel, char deviceType) const {
  uint32_t status = channel >= 0 && channel < 8 ? statusFlags[static_cast<size_t>(channel)] : 0;
  return AppendStatusFlags("", status, deviceType);
}

Espectro::Espectro() {
  type = kTypeCode;
  mask = 0;
  for (auto& s : spectra) FillAll(s, QuietNaN());
}

Espectro::Espectro(const Espectro& o) : Espectro() {
  static_cast<Base&>(*this) = o;
  for (int c = 0; c < 8; ++c) CopyCounted(spectra[c], o.spectra[c]);
}

VHarm::VHarm(FreshArrays) {
  type = kTypeCode;
  mask = 0;
  marker = 1;
  FillAll(statusFlags, 0u);
}

VHarm::VHarm() : VHarm(FreshArrays{}) {
  for (auto& h : harmonics) h.resize(0);  // the status words are 0 already
}

uint8_t HarmonicTopologyMask(int32_t topology) {
  switch (topology) {
    case 0:
    case 7:
    case 9: return 0x0F;
    case 1:
    case 4:
    case 6:
    case 8: return 0x07;
    case 2: return 0x09;
    case 3: return 0x0B;
    case 5: return 0x01;
    default: return 0x00;
  }
}

uint8_t FlickerTopologyMask(int32_t topology) {
  switch (topology) {
    case 2:
    case 5: return 0x01;
    case 3: return 0x03;
    case 0:
    case 1:
    case 4:
    case 6:
    case 7:
    case 8:
    case 9: return 0x07;
    default: return 0x00;
  }
}

VHarm::VHarm(char deviceType, int32_t topology) : VHarm(FreshArrays{}) {
  if (deviceType != '5') return;
  ApplyHarmonicMask(HarmonicTopologyMask(topology));
}

void VHarm::ApplyHarmonicMask(uint8_t newMask) {
  mask = newMask;
  const float nan = QuietNaN();
  const ArmMaxMedMin empty{{nan, nan}, {nan, nan}, {nan, nan}};
  for (int i = 0; i < 4; ++i) {
    FillAll(harmonics[i], empty);
    harmonics[i].resize(IsBitSet(i, mask) ? 51 : 0);
  }
}

VHarm::VHarm(const VHarm& o) : VHarm(FreshArrays{}) {
  static_cast<Base&>(*this) = o;
  for (int i = 0; i < 4; ++i) CopyCounted(harmonics[i], o.harmonics[i]);
  CopyCounted(statusFlags, o.statusFlags);
  marker = o.marker;
}

}  // namespace ks
