// The program's record classes against the record images the database keeps:
// a model class that changes its size, or a type code that changes family,
// fails the build here instead of changing the database's stored layout.
#include <cstddef>
#include <optional>

#include "app/model/base.h"
#include "app/model/bounded_array.h"
#include "app/model/event_records.h"
#include "app/model/medida.h"
#include "app/model/record_kinds.h"
#include "app/model/record_parts.h"
#include "app/model/trend_records.h"
#include "kestrum/record_images.h"

namespace ks {
namespace {

using db::FamilyRecordSize;
using db::StoredFamily;

static_assert(sizeof(Base) == sizeof(db::RecordHeaderImage));
static_assert(offsetof(Base, timeStamp) == db::kTimeStampOffset);
static_assert(offsetof(Base, type) == db::kTypeCodeOffset);
static_assert(offsetof(Base, mask) == offsetof(db::RecordHeaderImage, mask));

static_assert(sizeof(Medida) == FamilyRecordSize(StoredFamily::Medida));
static_assert(sizeof(UnbalanceVn) == FamilyRecordSize(StoredFamily::UnbalanceVn));
static_assert(sizeof(Pst) == FamilyRecordSize(StoredFamily::Pst));
static_assert(sizeof(Espectro) == FamilyRecordSize(StoredFamily::Espectro));
static_assert(sizeof(Dip) == FamilyRecordSize(StoredFamily::Dip));
static_assert(sizeof(VHarm) == FamilyRecordSize(StoredFamily::VHarm));
static_assert(sizeof(VRT) == FamilyRecordSize(StoredFamily::VRT));
static_assert(sizeof(Transitorio) == FamilyRecordSize(StoredFamily::Transitorio));
static_assert(sizeof(Interrupcion) == FamilyRecordSize(StoredFamily::Interrupcion));
static_assert(sizeof(InrushCurrent) == FamilyRecordSize(StoredFamily::InrushCurrent));
static_assert(sizeof(EventoVessor) == FamilyRecordSize(StoredFamily::EventoVessor));

// Every field the database's archive writes and reads, at the offset the
// database expects, with the capacity it expects.
KS_LAYOUT_CHECKS_BEGIN
namespace L = db::layout;
template <typename A>
struct ArrayOf;
template <typename T, uint32_t N>
struct ArrayOf<bounded_array<T, N>> {
  static constexpr bool Is(size_t elementBytes, uint32_t capacity) {
    return sizeof(T) == elementBytes && N == capacity &&
           sizeof(bounded_array<T, N>) == L::BoundedArrayBytes(elementBytes, N);
  }
};
template <typename A, size_t K>
struct ArrayOf<A[K]> : ArrayOf<A> {};

static_assert(offsetof(simple_complex, real) == L::SimpleComplex::real);
static_assert(offsetof(simple_complex, imaginary) == L::SimpleComplex::imaginary);
static_assert(sizeof(simple_complex) == L::SimpleComplex::bytes);
static_assert(offsetof(ArmMaxMedMin, max) == L::ArmMaxMedMin::max);
static_assert(offsetof(ArmMaxMedMin, avg) == L::ArmMaxMedMin::avg);
static_assert(offsetof(ArmMaxMedMin, min) == L::ArmMaxMedMin::min);
static_assert(sizeof(ArmMaxMedMin) == L::ArmMaxMedMin::bytes);
static_assert(offsetof(CycData, value1) == L::CycData::value1);
static_assert(offsetof(CycData, value2) == L::CycData::value2);
static_assert(offsetof(CycData, value3) == L::CycData::value3);
static_assert(offsetof(CycData, flags) == L::CycData::flags);
static_assert(sizeof(CycData) == L::CycData::bytes);
static_assert(offsetof(InfoCycData2, channels) == L::InfoCycData2::channels);
static_assert(sizeof(InfoCycData2::channels) / sizeof(CycData) == L::InfoCycData2::channelCount);
static_assert(sizeof(InfoCycData2) == L::InfoCycData2::bytes);
static_assert(offsetof(WavData, samples) == L::WavData::samples);
static_assert(ArrayOf<decltype(WavData::samples)>::Is(8, L::WavData::sampleCapacity));
static_assert(sizeof(WavData) == L::WavData::bytes);

static_assert(offsetof(Medida, maxValues) == L::Medida::maxValues);
static_assert(offsetof(Medida, avgValues) == L::Medida::avgValues);
static_assert(offsetof(Medida, minValues) == L::Medida::minValues);
static_assert(offsetof(Medida, statusWords) == L::Medida::statusWords);
static_assert(offsetof(Medida, channelCount) == L::Medida::channelCount);
static_assert(ArrayOf<decltype(Medida::maxValues)>::Is(4, L::Medida::capacity));
static_assert(ArrayOf<decltype(Medida::statusWords)>::Is(4, L::Medida::capacity));

static_assert(offsetof(UnbalanceVn, maxValue) == L::UnbalanceVn::maxValue);
static_assert(offsetof(UnbalanceVn, avgValue) == L::UnbalanceVn::avgValue);
static_assert(offsetof(UnbalanceVn, minValue) == L::UnbalanceVn::minValue);
static_assert(offsetof(UnbalanceVn, statusFlags) == L::UnbalanceVn::statusFlags);

static_assert(offsetof(Pst, values) == L::Pst::values);
static_assert(offsetof(Pst, statusFlags) == L::Pst::statusFlags);
static_assert(offsetof(Pst, spare) == L::Pst::spare);
static_assert(ArrayOf<decltype(Pst::values)>::Is(4, L::Pst::capacity));
static_assert(ArrayOf<decltype(Pst::statusFlags)>::Is(4, L::Pst::capacity));

static_assert(offsetof(Espectro, spectra) == L::Espectro::spectra);
static_assert(sizeof(Espectro::spectra) / sizeof(Espectro::spectra[0]) == L::Espectro::spectrumCount);
static_assert(ArrayOf<decltype(Espectro::spectra)>::Is(4, L::Espectro::capacity));

static_assert(offsetof(VHarm, harmonics) == L::VHarm::harmonics);
static_assert(offsetof(VHarm, statusFlags) == L::VHarm::statusFlags);
static_assert(offsetof(VHarm, marker) == L::VHarm::marker);
static_assert(sizeof(VHarm::harmonics) / sizeof(VHarm::harmonics[0]) == L::VHarm::harmonicCount);
static_assert(ArrayOf<decltype(VHarm::harmonics)>::Is(L::ArmMaxMedMin::bytes, L::VHarm::capacity));
static_assert(ArrayOf<decltype(VHarm::statusFlags)>::Is(4, L::VHarm::statusCapacity));

static_assert(offsetof(Dip, duration) == L::Dip::duration);
static_assert(offsetof(Dip, level) == L::Dip::level);
static_assert(offsetof(Dip, reserved1) == L::Dip::reserved1);
static_assert(offsetof(Dip, reserved2) == L::Dip::reserved2);
static_assert(offsetof(Dip, eventWord) == L::Dip::eventWord);
static_assert(offsetof(Dip, phase) == L::Dip::phase);

static_assert(offsetof(Interrupcion, duration) == L::Interrupcion::duration);
static_assert(offsetof(Interrupcion, eventWord) == L::Interrupcion::eventWord);
static_assert(offsetof(Interrupcion, phase) == L::Interrupcion::phase);

static_assert(offsetof(VRT, level) == L::VRT::level);
static_assert(offsetof(VRT, reserved) == L::VRT::reserved);
static_assert(offsetof(VRT, phase) == L::VRT::phase);

static_assert(offsetof(Transitorio, duration) == L::Transitorio::duration);
static_assert(offsetof(Transitorio, samples) == L::Transitorio::samples);
static_assert(offsetof(Transitorio, number) == L::Transitorio::number);
static_assert(offsetof(Transitorio, spare) == L::Transitorio::spare);
static_assert(sizeof(Transitorio::samples) / sizeof(Transitorio::samples[0]) == L::Transitorio::channelCount);
static_assert(ArrayOf<decltype(Transitorio::samples)>::Is(4, L::Transitorio::capacity));

static_assert(offsetof(InrushCurrent, triggerLevel) == L::InrushCurrent::triggerLevel);
static_assert(offsetof(InrushCurrent, param1) == L::InrushCurrent::param1);
static_assert(offsetof(InrushCurrent, param2) == L::InrushCurrent::param2);
static_assert(offsetof(InrushCurrent, traceNumber) == L::InrushCurrent::traceNumber);
static_assert(offsetof(InrushCurrent, param3) == L::InrushCurrent::param3);
static_assert(offsetof(InrushCurrent, timeBase) == L::InrushCurrent::timeBase);
static_assert(offsetof(InrushCurrent, maxCurve) == L::InrushCurrent::maxCurve);
static_assert(offsetof(InrushCurrent, minCurve) == L::InrushCurrent::minCurve);
static_assert(offsetof(InrushCurrent, statusFlags) == L::InrushCurrent::statusFlags);
static_assert(offsetof(InrushCurrent, hasMinCurve) == L::InrushCurrent::hasMinCurve);
static_assert(offsetof(InrushCurrent, hasMaxCurve) == L::InrushCurrent::hasMaxCurve);
static_assert(ArrayOf<decltype(InrushCurrent::maxCurve)>::Is(4, L::InrushCurrent::curveCapacity));
static_assert(ArrayOf<decltype(InrushCurrent::statusFlags)>::Is(4, L::InrushCurrent::statusCapacity));

static_assert(offsetof(EventoVessor, eventNumber) == L::EventoVessor::eventNumber);
static_assert(offsetof(EventoVessor, eventWord) == L::EventoVessor::eventWord);
static_assert(offsetof(EventoVessor, sampleCount) == L::EventoVessor::sampleCount);
static_assert(offsetof(EventoVessor, halfCycleCount) == L::EventoVessor::halfCycleCount);
static_assert(offsetof(EventoVessor, sampleTimes) == L::EventoVessor::sampleTimes);
static_assert(offsetof(EventoVessor, waveforms) == L::EventoVessor::waveforms);
static_assert(offsetof(EventoVessor, halfCycleTimes) == L::EventoVessor::halfCycleTimes);
static_assert(offsetof(EventoVessor, halfCycles) == L::EventoVessor::halfCycles);
static_assert(ArrayOf<decltype(EventoVessor::sampleTimes)>::Is(8, L::EventoVessor::sampleCapacity));
static_assert(ArrayOf<decltype(EventoVessor::waveforms)>::Is(L::WavData::bytes, L::EventoVessor::waveformCapacity));
static_assert(ArrayOf<decltype(EventoVessor::halfCycleTimes)>::Is(8, L::EventoVessor::halfCycleCapacity));
static_assert(ArrayOf<decltype(EventoVessor::halfCycles)>::Is(L::InfoCycData2::bytes,
                                                              L::EventoVessor::halfCycleCapacity));

static_assert(offsetof(MapaDeBits, length) == offsetof(L::ScreenImage, length));
static_assert(sizeof(MapaDeBits::bytes) == sizeof(L::ScreenImage::bytes));
static_assert(offsetof(MapaDeBits, bytes) == offsetof(L::ScreenImage, bytes));
static_assert(sizeof(MapaDeBits) == sizeof(L::ScreenImage));
KS_LAYOUT_CHECKS_END

// The database's family of a model family; none for the families whose
// records the database indexes without a copy.
constexpr std::optional<StoredFamily> StoredFamilyOf(Family f) {
  switch (f) {
    case Family::Medida: return StoredFamily::Medida;
    case Family::UnbalanceVn: return StoredFamily::UnbalanceVn;
    case Family::Pst: return StoredFamily::Pst;
    case Family::Espectro: return StoredFamily::Espectro;
    case Family::VHarm: return StoredFamily::VHarm;
    case Family::Dip: return StoredFamily::Dip;
    case Family::Interrupcion: return StoredFamily::Interrupcion;
    case Family::VRT: return StoredFamily::VRT;
    case Family::Transitorio: return StoredFamily::Transitorio;
    case Family::InrushCurrent: return StoredFamily::InrushCurrent;
    case Family::EventoVessor: return StoredFamily::EventoVessor;
    case Family::Base:
    case Family::PerfilRMS:
    case Family::MapaDeBits:
    case Family::Info:
    case Family::None: return std::nullopt;
  }
  return std::nullopt;
}

// Every type code: stored by the database exactly when its model family is a
// stored one, as that family, with the model's image size.
constexpr bool ModelAgreesWithStoredImages() {
  if (db::kRecordCodeCount != static_cast<size_t>(kTypeCodeCount)) return false;
  for (const RecordKind& t : kRecordKinds) {
    const db::CodeImage& image = db::kCodeImages[t.code];
    const std::optional<StoredFamily> model = StoredFamilyOf(t.family);
    if (image.stored != model.has_value() || image.stored != t.stored) return false;
    if (!image.stored) continue;
    if (image.family != *model) return false;
    if (FamilyRecordSize(image.family) != FamilySize(t.family)) return false;
  }
  return true;
}
static_assert(ModelAgreesWithStoredImages(),
              "the model's family of every type code must match the database's stored family");

}  // namespace
}  // namespace ks
