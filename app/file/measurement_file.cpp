#include "app/file/measurement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <type_traits>

#include "app/file/hxqo_config.h"
#include "app/file/hxqo_layout.h"
#include "app/file/monitor_report_io.h"
#include "app/file/read_failure_reason.h"
#include "app/file/record_payload.h"
#include "app/model/channel_info.h"
#include "app/model/record_kinds.h"
#include "app/model/record_services.h"
#include "app/model/records.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/model/util_files.h"
#include "app/model/util_time.h"
#include "app/platform/cp1252.h"
#include "app/platform/le_io.h"
#include "app/platform/replacement_file.h"

namespace ks::file {

using texts::Label;
using texts::Tx;

bool BeginsAsMeasurementFile(const std::string& path) {
  // Only a regular file is read: the open of a pipe would wait for a writer,
  // and the read of a device for its data.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  struct stat st {};
  char head[kMagicLength] = {};
  ssize_t got = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) got = ::pread(fd, head, sizeof head, 0);
  ::close(fd);
  if (got <= 0) return false;
  const std::string_view begin(head, static_cast<size_t>(got));
  return begin == kMagic || begin == kOlderMagic;
}

std::string ReplaceFinalExtension(const std::string& path, const std::string& with) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + with;
  return path.substr(0, dot) + with;
}

namespace {

std::string UpperExtension(const std::string& path) {
  size_t dot = path.rfind('.');
  size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string ext = path.substr(dot);
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext;
}

// The record of a code built as the reader builds it.
OwnedRecord NewRecordForFile(uint8_t code, char tipo, int32_t topol) {
  return VisitRecordClass(code, [&](auto id) -> OwnedRecord {
    using T = typename decltype(id)::type;
    switch (KindOf(code).build) {
      case OpenBuild::TypeTopology:
        if constexpr (std::is_constructible_v<T, char, int32_t>) return OwnedRecord(new T(tipo, topol));
        break;
      case OpenBuild::TypeTopologyChannels:
        if constexpr (std::is_constructible_v<T, char, int32_t, bool, bool>)
          return OwnedRecord(new T(tipo, topol, true, true));
        break;
      case OpenBuild::Topology:
        if constexpr (std::is_constructible_v<T, int32_t> && !std::is_constructible_v<T, char, int32_t>)
          return OwnedRecord(new T(topol));
        else if constexpr (std::is_constructible_v<T, int32_t>)
          return OwnedRecord(new T(static_cast<int32_t>(topol)));
        break;
      case OpenBuild::Default:
        if constexpr (std::is_default_constructible_v<T>) return OwnedRecord(new T());
        break;
    }
    throw io::ReadError(io::ReadFailure::Corrupt);
  });
}

template <typename T>
T* As(OwnedRecord& r) {
  return static_cast<T*>(r.get());
}

// One opening: the file, the measurement and the pending pairings.
class Opening {
 public:
  Opening(Measurement& m, int version) : m_(m), c_(m.config), version_(version) {}

  void ReadRecords(io::ByteSource& in, uint32_t count, WorkProgress* progress);
  // The entry ReadRecords reads (0-based), or the count once all are read.
  uint32_t entry() const { return entry_; }
  void CompleteLegacyHarmonics();
  void CompleteInOut();
  void TryTddSynthesis();

 private:
  void ReadEntry(io::ByteSource& in, uint8_t code);
  void ReadInOutPair(io::ByteSource& in, InOutRole role);
  void ReadLegacySpectrum(io::ByteSource& in, uint8_t code, bool realPart);
  void ReadLegacyPowerSpectrum(io::ByteSource& in, uint8_t code, bool realPart);
  void Append(OwnedRecord r) { m_.records.Append(std::move(r)); }
  void ReadAndAppend(OwnedRecord r, io::ByteSource& in) {
    ReadMeasurementRecord(*r, in, ctx_);
    Append(std::move(r));
  }
  int32_t LastPosition() const { return m_.records.ItemCount() - 1; }
  Base& FreshRecord(uint8_t code);

  Measurement& m_;
  Configuration& c_;
  int version_;
  ReadContext ctx_;

  // Per type code: the record as built for this file, and a working record
  // that each entry of the code is read into (then copied to the container).
  struct Reusable {
    OwnedRecord built, work;
  };
  std::array<Reusable, 256> reusable_;

  // Legacy spectra of one interval block: the real and the imaginary part of
  // the voltage and current spectra, and of the power spectrum.
  OwnedRecord vharm_, aharm_, wharm_;
  bool spectrumReal_ = false, spectrumImaginary_ = false;
  bool powerReal_ = false, powerImaginary_ = false;
  // In/out pairs of application mode 17.
  OwnedRecord vin_, vout_, ain_, aout_, win_, wout_;
  bool pairsPending_ = false;
  // TDD candidates, by container position.
  std::optional<int32_t> fundamental_, current_, thd_;
  uint32_t entry_ = 0;
};

void Opening::ReadRecords(io::ByteSource& in, uint32_t count, WorkProgress* progress) {
  ctx_.version = version_;
  uint8_t first = 0;
  uint32_t i = 0;
  try {
    for (; i < count; entry_ = ++i) {
      if (progress && i % kProgressBatch == 0) {
        progress->Advance(i);
        if (progress->StopRequested()) throw OpenStopped();
      }
      uint8_t code = in.u8();
      if (i == 0) {
        first = code;
      } else if (code == first) {
        if (c_.appMode == kAppPowerInverterEfficiency)
          CompleteInOut();
        else
          CompleteLegacyHarmonics();
        TryTddSynthesis();
      }
      ReadEntry(in, code);
    }
  } catch (const io::ReadError& e) {
    // Which record: the last ones of a count that names too many are the
    // report blocks' bytes.
    throw io::ReadError(e.kind(), std::string(e.what()) + " (record " + std::to_string(i + 1) + " of the " +
                                      std::to_string(count) + " the file names)");
  }
}

void Opening::ReadEntry(io::ByteSource& in, uint8_t code) {
  const RecordKind& kind = KindOf(code);
  const bool inOutMode = c_.appMode == kAppPowerInverterEfficiency;
  switch (PayloadLayoutOf(code, inOutMode)) {
    case RecordPayloadLayout::NoPayload: return;  // nothing is stored after such a code
    case RecordPayloadLayout::InOutPair: ReadInOutPair(in, kind.inOut); return;
    case RecordPayloadLayout::LegacySpectrum: ReadLegacySpectrum(in, code, kind.legacyPart == LegacyPart::Real); return;
    case RecordPayloadLayout::LegacyPowerSpectrum:
      ReadLegacyPowerSpectrum(in, code, kind.legacyPart == LegacyPart::Real);
      return;
    case RecordPayloadLayout::InterharmonicPair: {
      OwnedRecord v(new InterVHarm());
      OwnedRecord a(new InterAHarm());
      ReadInterharmonicPair(in, ctx_, *As<VHarm>(v), *As<VHarm>(a));
      Append(std::move(v));
      Append(std::move(a));
      return;
    }
    case RecordPayloadLayout::DeviceInfo: ReadDeviceInfoRecord(in, c_); return;
    case RecordPayloadLayout::WaveEvent: {
      // The payload carries its own block and cycle counts; the reader takes
      // them whatever the nominal frequency.
      const int f = static_cast<int>(c_.FNom);
      OwnedRecord r(f == 60    ? new EventoVessor(5, 900, 300)
                    : f == 400 ? new EventoVessor(1, 750, 300)
                               : new EventoVessor(5, 750, 300));
      ReadAndAppend(std::move(r), in);
      return;
    }
    case RecordPayloadLayout::Screen: {
      auto screen = std::make_unique<MapaDeBits>();
      ReadScreenEntry(in, *screen);
      m_.screens.push_back(std::move(screen));
      return;
    }
    default: break;
  }
  if (kind.tdd == TddRole::Record) {
    // In an in/out file the code is a record of its own; elsewhere the entry
    // is read as a TDD record.
    if (inOutMode && kind.inOut == InOutRole::OwnRecord) {
      ReadAndAppend(NewRecordForFile(code, c_.Tipo, c_.Topol), in);  // (type, topology)
      return;
    }
    ReadAndAppend(OwnedRecord(new TDD(c_.Tipo, c_.Topol, true, true)), in);
    fundamental_.reset();
    current_.reset();
    thd_.reset();
    ctx_.multichannelThd = false;
    return;
  }
  Base& r = FreshRecord(code);
  ReadMeasurementRecord(r, in, ctx_);
  m_.records.AppendCopy(r);
  switch (kind.tdd) {
    case TddRole::Current: current_ = LastPosition(); break;
    case TddRole::Fundamental: fundamental_ = LastPosition(); break;
    case TddRole::Thd:
      if (ctx_.multichannelThd) thd_ = LastPosition();
      break;
    case TddRole::None:
    case TddRole::Record: break;
  }
}

// The input and output records of one in/out entry.
void Opening::ReadInOutPair(io::ByteSource& in, InOutRole role) {
  switch (role) {
    case InOutRole::VoltagePair:
      vin_.reset(new Vin());
      vout_.reset(new Vout());
      vin_->timeStamp = vout_->timeStamp = in.f64();
      ReadVoltageInOutPair(in, *As<Medida>(vin_), *As<Medida>(vout_));
      return;
    case InOutRole::CurrentPair:
      ain_.reset(new Ain());
      aout_.reset(new Aout());
      ain_->timeStamp = aout_->timeStamp = in.f64();
      ReadCurrentInOutPair(in, *As<Medida>(ain_), *As<Medida>(aout_));
      return;
    case InOutRole::PowerPair:
      win_.reset(new Win());
      wout_.reset(new Wout());
      win_->timeStamp = wout_->timeStamp = in.f64();
      ReadPowerInOutPair(in, *As<Medida>(win_), *As<Medida>(wout_));
      pairsPending_ = true;
      return;
    case InOutRole::None:
    case InOutRole::OwnRecord: break;
  }
  throw io::ReadError(io::ReadFailure::Corrupt);
}

// One part of the voltage and current spectra of the oldest files; the other
// part of the same interval completes the same two records.
void Opening::ReadLegacySpectrum(io::ByteSource& in, uint8_t code, bool realPart) {
  bool& own = realPart ? spectrumReal_ : spectrumImaginary_;
  const bool other = realPart ? spectrumImaginary_ : spectrumReal_;
  if (!other) {
    vharm_.reset(new VHarm());
    aharm_.reset(new AHarm());
  }
  double t = in.f64();
  vharm_->timeStamp = aharm_->timeStamp = t;
  ReadLegacyHarmonics(in, code, *As<VHarm>(vharm_), *As<VHarm>(aharm_), !other);
  own = true;
  m_.fileBeforeVersion3000 = true;
}

// One part of the power spectrum of the oldest files.
void Opening::ReadLegacyPowerSpectrum(io::ByteSource& in, uint8_t code, bool realPart) {
  bool& own = realPart ? powerReal_ : powerImaginary_;
  const bool other = realPart ? powerImaginary_ : powerReal_;
  if (!other) wharm_.reset(new WHarm());
  wharm_->timeStamp = in.f64();
  ReadLegacyPowerHarmonics(in, code, *As<VHarm>(wharm_), !other);
  own = true;
  m_.fileBeforeVersion3000 = true;
}

// The working record of a code, in the state the constructor leaves it. The
// records of one file are all built from the same instrument type and
// topology, so one built record of each code serves the whole file.
Base& Opening::FreshRecord(uint8_t code) {
  Reusable& r = reusable_[code];
  if (!r.built) {
    r.built = NewRecordForFile(code, c_.Tipo, c_.Topol);
    r.work = NewRecordForFile(code, c_.Tipo, c_.Topol);
  } else {
    CopyRecordContent(*r.work, *r.built);
  }
  return *r.work;
}

void Opening::CompleteLegacyHarmonics() {
  if (spectrumReal_ || spectrumImaginary_) {
    Append(std::move(vharm_));
    Append(std::move(aharm_));
    spectrumReal_ = spectrumImaginary_ = false;
  }
  if (powerReal_ || powerImaginary_) {
    Append(std::move(wharm_));
    powerReal_ = powerImaginary_ = false;
  }
}

void Opening::CompleteInOut() {
  if (!pairsPending_) return;
  for (OwnedRecord* r : {&wout_, &win_, &vout_, &aout_, &vin_, &ain_})
    if (*r) Append(std::move(*r));
  pairsPending_ = false;
}

// TDD from THD and the fundamental (or RMS) current; the values go to the
// packed slots of the TDD's own mask.
void Opening::TryTddSynthesis() {
  if (c_.Tipo != '5' || !ctx_.multichannelThd || !thd_) return;
  std::optional<int32_t> ref = c_.Armon == 0 ? fundamental_ : current_;
  if (!ref) return;
  OwnedRecord tdd(new TDD(c_.Tipo, c_.Topol, true, true));
  auto* out = As<Medida>(tdd);
  try {
    // Take the reference values first: a record pointer from the container is
    // valid only until the next call into it.
    const Base* rb = m_.records.ItemAt(*ref);
    if (!rb) throw io::ReadError(io::ReadFailure::Corrupt);
    Medida refCopy(*static_cast<const Medida*>(rb));
    const Base* tb = m_.records.ItemAt(*thd_);
    if (!tb) throw io::ReadError(io::ReadFailure::Corrupt);
    Medida thdCopy(*static_cast<const Medida*>(tb));
    for (int ch = 4; ch < 8; ++ch) {
      if (!MaskBit(ch, thdCopy.mask)) continue;
      int src = MaskBitSlot(ch, refCopy.mask);
      int fac = MaskBitSlot(ch, thdCopy.mask);
      int dst = MaskBitSlot(ch, out->mask);
      if (src < 0 || fac < 0 || dst < 0 || !MaskBit(ch, refCopy.mask) || !MaskBit(ch, out->mask)) continue;
      out->maxValues[dst] = refCopy.maxValues[src] * thdCopy.maxValues[fac];
      out->avgValues[dst] = refCopy.avgValues[src] * thdCopy.avgValues[fac];
      out->minValues[dst] = refCopy.minValues[src] * thdCopy.minValues[fac];
    }
    out->timeStamp = thdCopy.timeStamp;
  } catch (const std::runtime_error&) {
    return;  // a record whose filling failed is dropped, not appended half-filled
  }
  Append(std::move(tdd));
  fundamental_.reset();
  current_.reset();
  thd_.reset();
  ctx_.multichannelThd = false;
  m_.tddScaled = true;
}

void SetStoreTimeStamp(Measurement& m) {
  for (int32_t i = 0; i < m.records.ItemCount(); ++i) {
    const ItemInfo& info = m.records.InfoAt(i);
    if (IsEventRecordType(info.typeCode)) continue;
    const Base* r = m.records.ItemAt(i);
    if (!r) continue;
    m.storeTimeStamp = r->timeStamp;
    return;
  }
}

// text with %1, %2 ... replaced by values.
std::string Fill(std::string text, std::initializer_list<std::string> values) {
  int n = 1;
  for (const std::string& v : values) {
    const std::string mark = "%" + std::to_string(n++);
    if (size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), v);
  }
  return text;
}

}  // namespace

std::string ReadFailureReason(const std::runtime_error& e, const ReadPlace& at) {
  // The records could not be kept (the record database's disk is full or
  // can not grow): the file is whole, and the store's error says why.
  if (dynamic_cast<const DatabaseError*>(&e)) return e.what();
  io::ReadFailure kind = io::ReadFailure::Corrupt;
  if (const auto* r = dynamic_cast<const io::ReadError*>(&e)) kind = r->kind();
  if (const auto* r = dynamic_cast<const DataReadError*>(&e)) kind = r->kind();
  const bool cut = kind != io::ReadFailure::Corrupt;
  switch (at.part) {
    case ReadPlace::Header:
      if (at.firstFormat)
        return texts::Translate(
            "It is a measurement file of the first format (version 1.0), which this program "
            "does not read.");
      return cut ? texts::Translate("The file ends inside its header: it is cut short.")
                 : texts::Translate("Its header is damaged, or it is no measurement file of this program.");
    case ReadPlace::Records:
      return Fill(cut ? texts::Translate("The file ends inside record %1 of the %2 it holds: it is cut short.")
                      : texts::Translate("Record %1 of the %2 the file holds is damaged."),
                  {std::to_string(at.entry + 1), std::to_string(at.count)});
    case ReadPlace::ReportBlocks:
      if (const auto* more = dynamic_cast<const MoreRecordsThanCounted*>(&e))
        return Fill(texts::Translate("The file holds more records than the %1 its record count names."),
                    {std::to_string(more->count())});
      return cut ? texts::Translate("The file ends inside its report blocks: it is cut short.")
                 : texts::Translate("Its report blocks are damaged.");
  }
  return e.what();
}

std::string OpenFailureReason(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return texts::Translate("It is a folder, not a file.");
  if (!S_ISREG(st.st_mode)) return texts::Translate("It is not a file but a device or a pipe.");
  if (st.st_size == 0) return texts::Translate("The file is empty.");
  if (::access(path.c_str(), R_OK) != 0) return std::strerror(errno);
  return std::strerror(EIO);
}

namespace {

// "Can not read file." with the file and why, in the user's language: the
// message (a notice), the same line on standard error, or the failure of a
// batch run. The reason names the place and whether the file ends there or is
// damaged; the reader's own words are not the user's, and are not added.
// A file whose records this computer has no room for was read well: its
// first line says it can not be opened, not that it can not be read.
void Fail(FileDialogs& dialogs, const OpenOptions& options, const std::string& path, const std::string& reason,
          bool noRoom = false) {
  const std::string head = noRoom ? texts::Translate("Can not open file.") : Tx(Label::CadenaCantReadFile);
  const std::string line = head + " " + path + ": " + reason;
  if (options.batch) throw MeasurementFileError(line);
  std::fprintf(stderr, "%s\n", line.c_str());
  dialogs.Notice(head + "\n" + path + "\n" + reason);
}

// Whether the bytes at the reader's position read as the entry of one more
// record: a type code and a time stamp within the measurement's span (its
// records and its start and end times), which no report block starts with.
bool AnotherRecordFollows(io::FileReader& reader, const Measurement& m) {
  double from = m.records.ItemCount() > 0 ? m.records.FirstTime() : 0.0;
  double to = m.records.ItemCount() > 0 ? m.records.LatestTime() : 0.0;
  for (double t : {m.config.fileStartTime, m.config.fileEndTime}) {
    if (t <= 0.0) continue;
    from = from > 0.0 ? std::min(from, t) : t;
    to = std::max(to, t);
  }
  if (from <= 0.0) return false;
  uint8_t entry[1 + sizeof(double)];
  if (reader.read(entry, 1, sizeof entry, true) != sizeof entry) return false;
  io::SpanReader fields(entry, sizeof entry);
  const uint8_t code = fields.u8();
  const double time = fields.f64();
  return code < kTypeCodeCount && std::isfinite(time) && time >= from - 1.0 && time <= to + 1.0;
}

// The report blocks after the count's records. A block that does not read
// there because more records stand in its place is a record count that names
// too few: the error says so.
void ReadReportBlocksAfterRecords(io::FileReader& reader, io::ByteSource& in, Measurement& m, int version,
                                  uint32_t count) {
  const uint64_t recordsEnd = reader.pos();
  try {
    ReadStoredReportBlocks(in, m.config, version, *m.report50160, *m.report32145);
  } catch (const io::ReadError& e) {
    reader.seek(recordsEnd);
    if (AnotherRecordFollows(reader, m)) throw MoreRecordsThanCounted(count);
    throw;
  }
}

}  // namespace

bool OpenMeasurementFile(const std::string& path, Measurement& m, FileDialogs& dialogs, const OpenOptions& options,
                         bool& renamed, std::string* renamedPath) {
  renamed = false;
  io::FileReader reader;
  if (!OpenDataFile(path, reader)) {
    // Missing, unreadable, empty or no regular file: the read error too.
    Fail(dialogs, options, path, OpenFailureReason(path));
    return false;
  }
  io::FileSource in(reader);
  ReadPlace at;
  std::optional<Opening> opening;
  try {
    FileStart start = ReadFileStart(in, m.config);
    if (!start.accepted || start.version == 10) {
      // An unknown magic or version, or the first layout of all, which this
      // program does not read.
      at.firstFormat = start.version == 10;
      throw io::ReadError(io::ReadFailure::Corrupt);
    }
    if (!start.hasConfigBlock) throw io::ReadError(io::ReadFailure::Corrupt);
    if (start.tipo != '5') {
      reader.close();
      dialogs.Notice(Tx(Label::FileBelongsToClassic));
      return false;
    }
    if (UpperExtension(path) == ".HXQ") {
      std::string text =
          Tx(Label::DoYouWantChangeFileExtensionLine1) + "\n" + Tx(Label::DoYouWantChangeFileExtensionLine2) + "\n\n" +
          Tx(Label::DoYouWantChangeFileExtensionLine3) + "\n" + Tx(Label::DoYouWantChangeFileExtensionLine4);
      if (dialogs.Ask(text, Tx(Label::ChangeFileExtension)) == FileDialogs::Answer::Yes) {
        std::string target = ReplaceFinalExtension(path, ".hxqo");
        // Never replace an existing file of the new name.
        if (::link(path.c_str(), target.c_str()) == 0) {
          ::unlink(path.c_str());
          reader.close();
          renamed = true;
          if (renamedPath) *renamedPath = target;
          return false;
        }
      }
    }
    ReadConfigBlock(in, m.config, start.version);
    FillChannelInfo(m.config.Tipo, m.config.Topol, m.config.appMode, m.config.firmwareNumber);
    RecordSection section = ReadRecordSection(in);
    m.config.recordingInterval = section.recordingInterval;
    m.records.SetOwnerDeviceType(m.config.Tipo);

    // Room for the items the file announces, as far as its bytes can hold
    // them (a hint only: a record's entry takes at least its code and a time
    // stamp, and more items than reserved can still come).
    if (const uint64_t left = in.remaining(); left != UINT64_MAX) {
      m.records.Reserve(static_cast<int32_t>(std::min<uint64_t>({section.count, left / 9, INT32_MAX})));
    }
    opening.emplace(m, start.version);
    if (options.progress) options.progress->Begin(Tx(Label::CadenaReadingFile), section.count, true);
    at.part = ReadPlace::Records;
    at.count = section.count;
    opening->ReadRecords(in, section.count, options.progress);
    // The report blocks, and nothing after them: a count too small leaves
    // records there, a count too large or a cut ends the blocks short.
    at.part = ReadPlace::ReportBlocks;
    ReadReportBlocksAfterRecords(reader, in, m, start.version, section.count);
    opening->CompleteLegacyHarmonics();
    opening->CompleteInOut();
    opening->TryTddSynthesis();
    reader.close();
    SetStoreTimeStamp(m);
    return true;
  } catch (const OpenStopped&) {
    // Stopped by the user: nothing to tell.
    reader.close();
    return false;
  } catch (const std::runtime_error& e) {
    reader.close();
    if (opening) at.entry = opening->entry();
    Fail(dialogs, options, path, ReadFailureReason(e, at), dynamic_cast<const DatabaseError*>(&e) != nullptr);
    return false;
  }
}

namespace {

// The system's reason for the last failure, in its own words.
std::string SystemReason(int err) { return err ? std::strerror(err) : std::string(); }

// "Can not write file." with the file and the reason under it.
std::string WriteFailureText(const std::string& path, const std::string& reason) {
  std::string text = Tx(Label::CadenaCantWriteFile);
  if (!reason.empty()) text += "\n" + path + ": " + reason;
  return text;
}

// Writes the whole file to out.
void WriteMeasurement(io::FileWriter& writer, Measurement& m) {
  io::FileSink out(writer);
  WriteFileStart(out, m.config);
  // Count what is written: positions without a record and codes the file
  // cannot hold are left out. The count goes in once the records are
  // written, so each record is fetched from the container once.
  WriteRecordSection(out, m.config.recordingInterval, 0);
  const uint64_t countAt = writer.pos() - sizeof(uint32_t);  // the count ends the section
  uint32_t count = static_cast<uint32_t>(m.screens.size());
  WriteContext wctx;
  wctx.nominalFrequency = m.config.FNom;
  for (int32_t i = 0; i < m.records.ItemCount(); ++i) {
    if (!IsWritableRecordCode(m.records.InfoAt(i).typeCode)) continue;
    const Base* r = m.records.ItemAt(i);
    if (!r) continue;
    WriteMeasurementRecord(out, *r, wctx);
    ++count;
  }
  for (const auto& s : m.screens) WriteScreenEntry(out, *s);
  writer.patchU32(countAt, count);
  if (m.config.appMode == kAppMonitor && !WriteMonitor50160(m.report50160.get(), &out, m.config))
    throw io::WriteError(SystemReason(errno));
  if (!WriteMonitor32145(m.report32145.get(), &out, m.config)) throw io::WriteError(SystemReason(errno));
}

// The end of what is kept of a long text: enough to see where it stops.
std::string KeptEnd(const std::string& utf8) {
  constexpr size_t kShown = 40, kTail = 30;
  std::u16string u = text::Utf8ToUtf16(utf8);
  if (u.size() <= kShown) return utf8;
  size_t from = u.size() - kTail;
  if (u[from] >= 0xDC00 && u[from] <= 0xDFFF) ++from;  // not half a character
  return "\u2026" + text::Utf16ToUtf8(u.substr(from));
}

std::string FieldName(const ShortenedText& t) {
  using F = ShortenedText::Field;
  switch (t.field) {
    case F::ModelNumber: return Tx(Label::CadenaModelNumber);
    case F::RecordingLocation: return Tx(Label::CadenaRecLoc);
    case F::Client: return Tx(Label::CadenaClient);
    case F::Note: return Fill(texts::Translate("Notes, line %1"), {std::to_string(t.note + 1)});
    case F::MeasurementName: return texts::TxLine(texts::Memo::MemoAux, 14);
    case F::Firmware: return Tx(Label::CadenaFWRevision);
    case F::SerialNumber: return Tx(Label::CadenaSerialNumber);
    case F::Currency: return texts::Translate("Currency");
  }
  return {};
}

}  // namespace

ShorteningQuestion AskedBeforeShortening(const std::vector<ShortenedText>& shortened) {
  std::string text = texts::Translate("The file can not hold these texts whole:");
  for (const ShortenedText& t : shortened)
    text += "\n" + Fill(texts::Translate("%1: %2 of %3 characters are kept, up to “%4”"),
                        {FieldName(t), std::to_string(t.keptCharacters), std::to_string(t.wholeCharacters),
                         KeptEnd(t.keptShown)});
  return {texts::Translate("Texts too long for the file"),
          text + "\n\n" + texts::Translate("Save the file with them shortened?"),
          texts::Translate("(a batch run answers No: no copy is saved)")};
}

namespace {

// Whether the save goes on when it would shorten texts: the user's answer.
// A batch run asks nobody: it writes the question and its answer, no, on
// standard error, and saves nothing that loses a text without a yes.
bool ShorteningAccepted(const Measurement& m, FileDialogs& dialogs, const OpenOptions& options) {
  const std::vector<ShortenedText> shortened = TextsShortenedOnSave(m.config);
  if (shortened.empty()) return true;
  const ShorteningQuestion q = AskedBeforeShortening(shortened);
  if (options.batch) {
    std::fprintf(stderr, "%s: %s\n%s\n", q.caption.c_str(), q.text.c_str(), q.batchAnswer.c_str());
    return false;
  }
  return dialogs.Ask(q.text, q.caption) == FileDialogs::Answer::Yes;
}

}  // namespace

bool SaveMeasurementFile(const std::string& path, Measurement& m, FileDialogs& dialogs, const OpenOptions& options) {
  // Texts the file can not hold whole are shortened only as the user agrees.
  if (!ShorteningAccepted(m, dialogs, options)) return false;
  // A temporary beside the target, with the target's mode, that replaces it
  // only when complete; a killed save leaves none behind. A link stays a
  // link: the file it leads to gets the data.
  io::ReplacementFile tmp;
  io::FileWriter writer;
  std::FILE* stream = nullptr;
  if (!tmp.Create(path, "", ".tmp-") || !(stream = tmp.DuplicateStream())) {
    const std::string reason = SystemReason(errno);
    std::fprintf(stderr, "%s: %s: %s\n", Tx(Label::CadenaCantOpenFile).c_str(), path.c_str(), reason.c_str());
    if (options.batch) throw MeasurementFileError(Tx(Label::CadenaCantWriteFile) + " " + reason);
    // The caller goes on as after a save: the user is told, as for a failed write.
    dialogs.Notice(WriteFailureText(path, reason));
    return false;
  }
  writer.adopt(stream);
  try {
    errno = 0;
    WriteMeasurement(writer, m);
    // Wait for the data only when the rename replaces a file: a crash must
    // never leave an empty file where the old one was.
    struct stat st {};
    writer.close(/*sync=*/::lstat(tmp.target().c_str(), &st) == 0);
    if (!tmp.Commit()) throw io::WriteError(SystemReason(errno));
    return true;
  } catch (const std::runtime_error& e) {
    writer.abandon();
    tmp.Abandon();
    if (options.batch) throw MeasurementFileError(Tx(Label::CadenaCantWriteFile) + " " + e.what());
    dialogs.Notice(WriteFailureText(path, e.what()));
    return false;
  }
}

}  // namespace ks::file
