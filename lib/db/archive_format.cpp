#include "lib/db/archive_format.h"

#include <cstring>
#include <limits>
#include <stdexcept>

namespace ks::db {
namespace {

namespace L = layout;
using io::ReadError;
using io::ReadFailure;
using io::WriteError;

size_t Index(ArchiveClass c) { return static_cast<size_t>(c); }
ArchiveClass ClassOf(StoredFamily f) {
  return static_cast<ArchiveClass>(Index(ArchiveClass::FirstFamily) + static_cast<size_t>(f));
}

// The three passes over a class's fields. Ptr is the image pointer type.
class Writing {
 public:
  using Ptr = const uint8_t*;
  Writing(io::FileWriter& out, ClassesSeen& seen) : out_(out), seen_(seen) {}
  void preamble(ArchiveClass c) {
    if (seen_.test(Index(c))) return;
    seen_.set(Index(c));
    out_.u8(0);
    out_.u32(0);
  }
  void field(Ptr p, size_t width) { out_.bytes(p, width); }
  uint32_t arrayCount(Ptr p, uint32_t capacity) {
    const uint32_t n = io::LoadLE<uint32_t>(p + L::kArrayCount);
    if (n > capacity) throw WriteError("array count above its capacity");
    out_.u32(n);
    return n;
  }
  uint32_t fixedCount(uint32_t size) {
    out_.u32(size);
    return size;
  }

 private:
  io::FileWriter& out_;
  ClassesSeen& seen_;
};

class Reading {
 public:
  using Ptr = uint8_t*;
  Reading(io::FileReader& in, ClassesSeen& seen) : in_(in), seen_(seen) {}
  void preamble(ArchiveClass c) {
    if (seen_.test(Index(c))) return;
    in_.u8();  // tracking flag
    if (in_.u32() != 0) throw ReadError(ReadFailure::Corrupt, "unsupported class version");
    seen_.set(Index(c));
  }
  void field(Ptr p, size_t width) { in_.bytes(p, width); }
  uint32_t arrayCount(Ptr p, uint32_t capacity) {
    const uint32_t n = in_.u32();
    if (n > capacity) throw ReadError(ReadFailure::Corrupt, "array count above its capacity");
    io::StoreLE(p + L::kArrayCount, n);
    return n;
  }
  uint32_t fixedCount(uint32_t size) {
    const uint32_t n = in_.u32();
    if (n > size) throw ReadError(ReadFailure::Corrupt, "array size too short");
    return n;
  }

 private:
  io::FileReader& in_;
  ClassesSeen& seen_;
};

// A fresh record: every array at its capacity, everything else left as it is.
class Constructing {
 public:
  using Ptr = uint8_t*;
  void preamble(ArchiveClass) {}
  void field(Ptr, size_t) {}
  uint32_t arrayCount(Ptr p, uint32_t capacity) {
    io::StoreLE(p + L::kArrayCount, capacity);
    return capacity;
  }
  uint32_t fixedCount(uint32_t size) { return size; }
};

template <class Ar>
void Numbers(Ar& ar, typename Ar::Ptr p, ArchiveClass c, uint32_t capacity, size_t width) {
  ar.preamble(c);
  const uint32_t n = ar.arrayCount(p, capacity);
  ar.field(p + L::kArrayElements, size_t{n} * width);
}

template <class Ar>
void SimpleComplex(Ar& ar, typename Ar::Ptr p) {
  ar.preamble(ArchiveClass::SimpleComplex);
  ar.field(p + L::SimpleComplex::real, 4);
  ar.field(p + L::SimpleComplex::imaginary, 4);
}

template <class Ar>
void ArmMaxMedMin(Ar& ar, typename Ar::Ptr p) {
  ar.preamble(ArchiveClass::ArmMaxMedMin);
  SimpleComplex(ar, p + L::ArmMaxMedMin::max);
  SimpleComplex(ar, p + L::ArmMaxMedMin::avg);
  SimpleComplex(ar, p + L::ArmMaxMedMin::min);
}

template <class Ar>
void CycData(Ar& ar, typename Ar::Ptr p) {
  ar.preamble(ArchiveClass::CycData);
  ar.field(p + L::CycData::flags, 4);
  ar.field(p + L::CycData::value1, 4);
  ar.field(p + L::CycData::value2, 4);
  ar.field(p + L::CycData::value3, 4);
}

template <class Ar>
void InfoCycData2(Ar& ar, typename Ar::Ptr p) {
  ar.preamble(ArchiveClass::InfoCycData2);
  const uint32_t n = ar.fixedCount(L::InfoCycData2::channelCount);
  for (uint32_t i = 0; i < n; ++i) CycData(ar, p + L::InfoCycData2::channels + i * L::CycData::bytes);
}

template <class Ar>
void WavData(Ar& ar, typename Ar::Ptr p) {
  ar.preamble(ArchiveClass::WavData);
  Numbers(ar, p + L::WavData::samples, ArchiveClass::DoubleArray4500, L::WavData::sampleCapacity, 8);
}

// A bounded_array of class elements.
template <class Ar, void (*Element)(Ar&, typename Ar::Ptr)>
void Objects(Ar& ar, typename Ar::Ptr p, ArchiveClass c, uint32_t capacity, size_t elementBytes) {
  ar.preamble(c);
  const uint32_t n = ar.arrayCount(p, capacity);
  for (uint32_t i = 0; i < n; ++i) Element(ar, p + L::kArrayElements + i * elementBytes);
}

template <class Ar>
void Medida(Ar& ar, typename Ar::Ptr p) {
  using M = L::Medida;
  ar.field(p + M::channelCount, 4);
  Numbers(ar, p + M::maxValues, ArchiveClass::FloatArray8, M::capacity, 4);
  Numbers(ar, p + M::minValues, ArchiveClass::FloatArray8, M::capacity, 4);
  Numbers(ar, p + M::avgValues, ArchiveClass::FloatArray8, M::capacity, 4);
  Numbers(ar, p + M::statusWords, ArchiveClass::UintArray8, M::capacity, 4);
}

template <class Ar>
void UnbalanceVn(Ar& ar, typename Ar::Ptr p) {
  using M = L::UnbalanceVn;
  for (size_t at : {M::maxValue, M::avgValue, M::minValue, M::statusFlags}) ar.field(p + at, 4);
}

template <class Ar>
void Pst(Ar& ar, typename Ar::Ptr p) {
  using M = L::Pst;
  ar.field(p + M::spare, 4);
  Numbers(ar, p + M::values, ArchiveClass::FloatArray8, M::capacity, 4);
  Numbers(ar, p + M::statusFlags, ArchiveClass::UintArray8, M::capacity, 4);
}

template <class Ar>
void Espectro(Ar& ar, typename Ar::Ptr p) {
  using M = L::Espectro;
  const uint32_t n = ar.fixedCount(M::spectrumCount);
  for (uint32_t i = 0; i < n; ++i)
    Numbers(ar, p + M::spectra + i * L::BoundedArrayBytes(4, M::capacity), ArchiveClass::FloatArray51, M::capacity, 4);
}

template <class Ar>
void VHarm(Ar& ar, typename Ar::Ptr p) {
  using M = L::VHarm;
  ar.field(p + M::marker, 1);
  const uint32_t n = ar.fixedCount(M::harmonicCount);
  for (uint32_t i = 0; i < n; ++i)
    Objects<Ar, ArmMaxMedMin<Ar>>(ar, p + M::harmonics + i * L::BoundedArrayBytes(L::ArmMaxMedMin::bytes, M::capacity),
                                  ArchiveClass::HarmonicArray51, M::capacity, L::ArmMaxMedMin::bytes);
  Numbers(ar, p + M::statusFlags, ArchiveClass::UintArray4, M::statusCapacity, 4);
}

template <class Ar>
void Dip(Ar& ar, typename Ar::Ptr p) {
  using M = L::Dip;
  ar.field(p + M::duration, 8);
  ar.field(p + M::phase, 1);
  for (size_t at : {M::level, M::reserved1, M::eventWord, M::reserved2}) ar.field(p + at, 4);
}

template <class Ar>
void Interrupcion(Ar& ar, typename Ar::Ptr p) {
  using M = L::Interrupcion;
  ar.field(p + M::duration, 8);
  ar.field(p + M::eventWord, 4);
  ar.field(p + M::phase, 1);
}

template <class Ar>
void VRT(Ar& ar, typename Ar::Ptr p) {
  using M = L::VRT;
  ar.field(p + M::reserved, 4);
  ar.field(p + M::phase, 1);
  ar.field(p + M::level, 4);
}

template <class Ar>
void Transitorio(Ar& ar, typename Ar::Ptr p) {
  using M = L::Transitorio;
  ar.field(p + M::number, 4);
  ar.field(p + M::duration, 8);
  const uint32_t n = ar.fixedCount(M::channelCount);
  for (uint32_t i = 0; i < n; ++i)
    Numbers(ar, p + M::samples + i * L::BoundedArrayBytes(4, M::capacity), ArchiveClass::FloatArray1280, M::capacity,
            4);
  ar.field(p + M::spare, 4);
}

template <class Ar>
void InrushCurrent(Ar& ar, typename Ar::Ptr p) {
  using M = L::InrushCurrent;
  for (size_t at : {M::traceNumber, M::param3, M::timeBase, M::triggerLevel}) ar.field(p + at, 4);
  ar.field(p + M::hasMinCurve, 1);
  ar.field(p + M::hasMaxCurve, 1);
  Numbers(ar, p + M::maxCurve, ArchiveClass::FloatArray240, M::curveCapacity, 4);
  Numbers(ar, p + M::minCurve, ArchiveClass::FloatArray240, M::curveCapacity, 4);
  Numbers(ar, p + M::statusFlags, ArchiveClass::UintArray8, M::statusCapacity, 4);
  ar.field(p + M::param1, 4);
  ar.field(p + M::param2, 4);
}

template <class Ar>
void EventoVessor(Ar& ar, typename Ar::Ptr p) {
  using M = L::EventoVessor;
  ar.field(p + M::eventNumber, 4);
  ar.field(p + M::eventWord, 4);
  Numbers(ar, p + M::sampleTimes, ArchiveClass::DoubleArray4500, M::sampleCapacity, 8);
  Objects<Ar, WavData<Ar>>(ar, p + M::waveforms, ArchiveClass::WavArray8, M::waveformCapacity, L::WavData::bytes);
  Numbers(ar, p + M::halfCycleTimes, ArchiveClass::DoubleArray300, M::halfCycleCapacity, 8);
  Objects<Ar, InfoCycData2<Ar>>(ar, p + M::halfCycles, ArchiveClass::HalfCycleArray300, M::halfCycleCapacity,
                                L::InfoCycData2::bytes);
}

template <class Ar>
void Record(Ar& ar, StoredFamily family, typename Ar::Ptr p) {
  ar.preamble(ClassOf(family));
  switch (family) {
    case StoredFamily::Medida: return Medida(ar, p);
    case StoredFamily::UnbalanceVn: return UnbalanceVn(ar, p);
    case StoredFamily::Pst: return Pst(ar, p);
    case StoredFamily::Espectro: return Espectro(ar, p);
    case StoredFamily::Dip: return Dip(ar, p);
    case StoredFamily::VHarm: return VHarm(ar, p);
    case StoredFamily::VRT: return VRT(ar, p);
    case StoredFamily::Transitorio: return Transitorio(ar, p);
    case StoredFamily::Interrupcion: return Interrupcion(ar, p);
    case StoredFamily::InrushCurrent: return InrushCurrent(ar, p);
    case StoredFamily::EventoVessor: return EventoVessor(ar, p);
  }
  throw std::logic_error("no such family");
}

// The header record's fields in archive order; Text(ar, text) handles a text.
template <class Ar, class Header, class TextFn>
void HeaderRecord(Ar& ar, Header& h, TextFn text) {
  using P = typename Ar::Ptr;
  auto field = [&ar](auto& v, size_t width = sizeof(v)) { ar.field(reinterpret_cast<P>(&v), width); };
  ar.preamble(ArchiveClass::Configuration);
  field(h.value0);
  field(h.value8);
  for (auto& t : h.texts) text(t);
  field(h.deviceType);
  field(h.values10);
  field(h.value172);
  for (auto& a : h.wordArrays) {
    const uint32_t n = ar.fixedCount(8);
    field(a, n * sizeof(a[0]));
  }
  for (auto& a : h.byteArrays) {
    const uint32_t n = ar.fixedCount(8);
    field(a, n);
  }
  field(h.values288);
  field(h.value300);
  text(h.text304);
  field(h.value316);
  field(h.value320);
  field(h.value322);
  field(h.values324);
  field(h.values344);
  field(h.values360);
  field(h.itemCount);
  field(h.value372);
}

}  // namespace

void WriteArchiveHeader(io::FileWriter& out) {
  out.u32(kArchiveSignatureLength);
  out.bytes(kArchiveSignature, kArchiveSignatureLength);
  out.u16(kArchiveVersion);
  out.bytes(kArchiveTypeSizes, sizeof kArchiveTypeSizes);
  out.i32(kArchiveByteOrder);
}

void ReadArchiveHeader(io::FileReader& in) {
  if (in.u32() != kArchiveSignatureLength) throw ReadError(ReadFailure::Corrupt, "not a database archive");
  char signature[kArchiveSignatureLength];
  in.bytes(signature, sizeof signature);
  if (std::memcmp(signature, kArchiveSignature, sizeof signature) != 0)
    throw ReadError(ReadFailure::Corrupt, "not a database archive");
  if (in.u16() > kArchiveVersion) throw ReadError(ReadFailure::Corrupt, "archive of a newer version");
  uint8_t sizes[sizeof kArchiveTypeSizes];
  in.bytes(sizes, sizeof sizes);
  if (std::memcmp(sizes, kArchiveTypeSizes, sizeof sizes) != 0)
    throw ReadError(ReadFailure::Corrupt, "archive of other type sizes");
  if (in.i32() != kArchiveByteOrder) throw ReadError(ReadFailure::Corrupt, "archive of another byte order");
}

void WriteHeaderRecord(io::FileWriter& out, ClassesSeen& seen, const Configuration& header) {
  Writing ar(out, seen);
  HeaderRecord(ar, header, [&](const unbounded_array<char>& t) {
    ar.preamble(ArchiveClass::Text);
    if (t.count && !t.data) throw WriteError("header text without its characters");
    out.u32(t.count);
    if (t.count) out.bytes(t.data, t.count);
  });
}

void ReadHeaderRecord(io::FileReader& in, ClassesSeen& seen, Configuration& header,
                      std::vector<std::unique_ptr<char[]>>& texts) {
  Reading ar(in, seen);
  HeaderRecord(ar, header, [&](unbounded_array<char>& t) {
    ar.preamble(ArchiveClass::Text);
    const uint32_t n = in.u32();
    if (n > in.remaining()) throw ReadError(ReadFailure::Corrupt, "header text longer than the data left");
    t = unbounded_array<char>{0, 0, nullptr};
    if (n == 0) return;
    std::unique_ptr<char[]> buf(new char[n]);
    in.bytes(buf.get(), n);
    t.count = n;
    t.data = buf.get();
    texts.push_back(std::move(buf));
  });
}

void WriteRecord(io::FileWriter& out, ClassesSeen& seen, StoredFamily family, const uint8_t* image) {
  Writing ar(out, seen);
  Record(ar, family, image);
}

void ReadRecord(io::FileReader& in, ClassesSeen& seen, StoredFamily family, uint8_t* image) {
  std::memset(image, 0, FamilyRecordSize(family));
  Constructing fresh;
  Record(fresh, family, image);
  Reading ar(in, seen);
  Record(ar, family, image);
}

void WriteScreen(io::FileWriter& out, const layout::ScreenImage& screen) {
  if (screen.length > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
    throw WriteError("screen image too large");
  if (screen.length && !screen.bytes) throw WriteError("screen without its image");
  out.u8(screen.header.type);
  out.i32(static_cast<int32_t>(screen.length));
  if (screen.length) out.bytes(screen.bytes, screen.length);
}

void ReadScreen(io::FileReader& in, layout::ScreenImage& screen, std::unique_ptr<uint8_t[]>& bytes) {
  const uint8_t type = in.u8();
  const int32_t n = in.i32();
  if (n < 0) throw ReadError(ReadFailure::Corrupt, "negative screen byte count");
  if (static_cast<uint64_t>(n) > in.remaining())
    throw ReadError(ReadFailure::Corrupt, "screen longer than the data left");
  std::unique_ptr<uint8_t[]> buf(n ? new uint8_t[static_cast<size_t>(n)] : nullptr);
  if (n) in.bytes(buf.get(), static_cast<size_t>(n));
  screen = layout::ScreenImage{};
  screen.header.type = type;
  screen.length = static_cast<uint32_t>(n);
  screen.bytes = buf.get();
  bytes = std::move(buf);
}

}  // namespace ks::db
