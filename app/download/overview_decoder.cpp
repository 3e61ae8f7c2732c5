#include "app/download/overview_decoder.h"

#include <algorithm>
#include <array>

#include "app/download/download_texts.h"
#include "app/download/parameter_captions.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/texts/translation.h"
#include "app/model/util_time.h"

namespace ks::download {

namespace {

using texts::Label;
using texts::Memo;

constexpr uint16_t kTagConfig = 260, kTagStoreVersion = 280, kTagFdin = 279, kTagParameterCount = 261,
                   kTagDuration = 262, kTagTime = 257, kTagInterval = 263, kTagStartTime = 265, kTagEndTime = 278,
                   kTagAppMode = 264;
constexpr uint32_t kMonitorAppMode = 1;
constexpr uint32_t kMonitorIntervalCode = 14;  // 10 minutes
// The highest interval code the overview accepts, and the preview.
constexpr uint32_t kLastOverviewInterval = 21;
constexpr uint32_t kLastPreviewInterval = 22;
constexpr uint8_t kTopologyCodeShownAs4 = 15;

enum class SizeClass { Medida, MedidaSmall, Small, Pst, Espectro, VHarm, Other };

struct SizeRange {
  int32_t lo, hi;
  SizeClass size;
};

// Record classes of the parameters, for the size estimate.
constexpr SizeRange kSizeRanges[] = {
    {1, 3, SizeClass::Medida},          {4, 5, SizeClass::Small},           {6, 8, SizeClass::Medida},
    {9, 9, SizeClass::Small},           {11, 14, SizeClass::Medida},        {18, 20, SizeClass::Medida},
    {22, 23, SizeClass::Medida},        {25, 26, SizeClass::Medida},        {28, 28, SizeClass::Medida},
    {31, 33, SizeClass::Medida},        {34, 36, SizeClass::Pst},           {54, 55, SizeClass::Medida},
    {56, 56, SizeClass::Pst},           {57, 58, SizeClass::Medida},        {62, 71, SizeClass::Medida},
    {85, 85, SizeClass::Small},         {87, 93, SizeClass::Medida},        {99, 104, SizeClass::Small},
    {105, 114, SizeClass::Medida},      {116, 116, SizeClass::Small},       {117, 117, SizeClass::Medida},
    {123, 153, SizeClass::Medida},      {157, 169, SizeClass::Medida},      {171, 171, SizeClass::Small},
    {172, 179, SizeClass::Medida},      {180, 180, SizeClass::Small},       {181, 181, SizeClass::Medida},
    {182, 186, SizeClass::Small},       {187, 194, SizeClass::Medida},      {195, 195, SizeClass::Small},
    {196, 196, SizeClass::Medida},      {197, 197, SizeClass::Small},       {198, 198, SizeClass::Pst},
    {199, 206, SizeClass::Medida},      {207, 211, SizeClass::MedidaSmall}, {212, 212, SizeClass::Medida},
    {213, 218, SizeClass::MedidaSmall}, {219, 220, SizeClass::Medida},
};

// The three harmonic-angle groups (606..758) make spectrum records.
bool IsAngleGroup(int group) { return group >= 6 && group <= 8; }

SizeClass SizeClassOf(int32_t id) {
  if (const int g = HarmonicGroupOf(id); g >= 0) return IsAngleGroup(g) ? SizeClass::Espectro : SizeClass::VHarm;
  for (const auto& r : kSizeRanges)
    if (id >= r.lo && id <= r.hi) return r.size;
  return SizeClass::Other;
}

// The section-A reader: each item is preceded by its tag word.
class SectionA {
 public:
  SectionA(io::FileReader& f, DownloadUi& ui) : f_(f), ui_(ui) {}
  bool Expect(uint16_t tag, const char* item) {
    if (TagOf(ReadField<uint16_t>(f_)) == tag) return true;
    ui_.ShowMessage(texts::Translate("QueryMeasurementOverview - Error decoding ") + item);
    return false;
  }

 private:
  io::FileReader& f_;
  DownloadUi& ui_;
};

std::string IntervalMessage(uint32_t intervalCode) {
  return texts::Tx(Label::CadenaIntervalOutOfRange) + " (" + std::to_string(intervalCode) + ")";
}

// The header of section A as read; false when decoding stopped.
struct Header {
  uint8_t topologyCode = 0;
  uint32_t storeVersion = 0;
  uint16_t fdin = 0;
  uint16_t parameterCount = 0;
  uint32_t duration = 0;
  uint32_t intervalCode = 0;
  uint64_t startMs = 0, stopMs = 0, firstPixelMs = 0;
  uint32_t appMode = 0;
  int items = 0;  // how many of the eleven items were read
};

bool ReadHeader(io::FileReader& f, DownloadUi& ui, uint32_t lastInterval, Header& h) {
  SectionA a(f, ui);
  if (!a.Expect(kTagConfig, "tag_config_block")) return false;
  h.topologyCode = ReadField<uint8_t>(f);
  h.items = 1;
  if (!a.Expect(kTagStoreVersion, "TAG_STORE_VERSION_ID")) return false;
  h.storeVersion = ReadField<uint32_t>(f);
  h.items = 2;
  if (!a.Expect(kTagFdin, "TAG_FDIN_BLOCK")) return false;
  h.fdin = ReadField<uint16_t>(f);
  h.items = 3;
  if (!a.Expect(kTagParameterCount, "tag_num_pars_block")) return false;
  h.parameterCount = ReadField<uint16_t>(f);
  h.items = 4;
  if (!a.Expect(kTagDuration, "tag_duration_block")) return false;
  h.duration = ReadField<uint32_t>(f);
  h.items = 5;
  if (!a.Expect(kTagTime, "tag_time_block")) return false;
  uint8_t dropped[5];
  ReadBytes(f, dropped, sizeof dropped);  // the time of day, not kept
  h.items = 6;
  if (!a.Expect(kTagInterval, "tag_interval_block")) return false;
  h.intervalCode = ReadField<uint32_t>(f);
  h.items = 7;
  if (h.intervalCode > lastInterval) {
    ui.ShowMessage(IntervalMessage(h.intervalCode));
    return false;
  }
  if (!a.Expect(kTagStartTime, "tag_start_time_block")) return false;
  h.startMs = ReadField<uint64_t>(f);
  h.items = 8;
  if (!a.Expect(kTagEndTime, "TAG_END_TIME_BLOCK")) return false;
  h.stopMs = ReadField<uint64_t>(f);
  h.items = 9;
  if (!a.Expect(kTagAppMode, "tag_application_mode_block")) return false;
  h.appMode = ReadField<uint32_t>(f);
  h.items = 10;
  if (!a.Expect(kTagStartTime, "tag_start_time_block (first pixel)")) return false;
  h.firstPixelMs = ReadField<uint64_t>(f);
  h.items = 11;
  return true;
}

// The items of the header that were read, into the entry and the state (what
// was read before a stop stays).
void ApplyHeader(const Header& h, InfoMedida& e, DecoderState& state) {
  if (h.items < 1) return;
  e.TopologyCode = h.topologyCode == kTopologyCodeShownAs4 ? 4 : h.topologyCode;
  e.Topology = TopologyFromCode(e.TopologyCode);
  if (h.items < 2) return;
  e.StoreVersion = h.storeVersion;
  if (h.items < 3) return;
  e.FrequencyCode = static_cast<float>(h.fdin);
  if (h.items < 4) return;
  e.ParameterCount = h.parameterCount;
  if (h.items < 5) return;
  e.LoggerDuration = h.duration;
  if (h.items < 7) return;
  e.IntervalCode = h.intervalCode;
  if (h.items < 8) return;
  e.StartMs = h.startMs;
  state.OverviewStartTime = InstrumentTimeToDateTime(h.startMs);
  const CalendarTime t = CalendarFromInstrumentTime(h.startMs);
  e.Year = t.year;
  e.Month = t.month;
  e.Day = t.day;
  e.Hour = t.hour;
  e.Minute = t.minute;
  e.Second = t.second;
  e.Millisecond = t.millisecond;
  if (h.items < 9) return;
  e.StopMs = h.stopMs;
  state.OverviewEndTime = InstrumentTimeToDateTime(h.stopMs);
  if (h.items < 10) return;
  e.AppMode = h.appMode;
  if (e.AppMode == kMonitorAppMode) e.IntervalCode = kMonitorIntervalCode;
  if (h.items < 11) return;
  e.FirstPixelMs = h.firstPixelMs;
  state.FirstPixelTime = InstrumentTimeToDateTime(h.firstPixelMs);
}

CaptionContext CaptionsOf(const InfoMedida& e, const DownloadSession& s) {
  return CaptionContext{e.TopologyCode, e.AppMode, e.PowerDisplay, s.FirmwareNumber};
}

}  // namespace

std::string TopologyText(uint8_t topologyCode, const std::string& otherwise) {
  constexpr int kLines[14] = {3, 5, 4, 6, 0, 2, 7, 8, -1, -1, -1, -1, 1, 9};
  if (topologyCode > 15) return otherwise;
  if (topologyCode >= 14 || kLines[topologyCode] < 0) return texts::Tx(Label::CadenaNA);
  return texts::TxLine(Memo::MemoTopologias, static_cast<size_t>(kLines[topologyCode]));
}

uint32_t EstimateRecordBytes(int32_t parameterId, int32_t channel, DecoderState& state) {
  auto raise = [&](FamilyCounter c) { ++state.RecordFamilyCounters[static_cast<size_t>(c)]; };
  switch (SizeClassOf(parameterId)) {
    case SizeClass::Medida: raise(kFamilyMedida); return 184;
    case SizeClass::MedidaSmall: raise(kFamilyMedida); return 32;
    case SizeClass::Small:
      raise(kFamily32Byte);
      return ((parameterId == 9 || parameterId == 85) && channel > 3) ? 250 : 32;
    case SizeClass::Pst: raise(kFamilyPst); return 104;
    case SizeClass::Espectro:
    case SizeClass::VHarm: {
      const size_t g = static_cast<size_t>(HarmonicGroupOf(parameterId));
      if (!state.HarmonicGroupPending[g]) return 0;
      state.HarmonicGroupPending[g] = false;
      const bool angle = IsAngleGroup(static_cast<int>(g));
      raise(angle ? kFamilyEspectro : kFamilyVHarm);
      return angle ? 1712 : 4976;
    }
    case SizeClass::Other: break;
  }
  return 250;
}

int QueryMeasurementOverview(const std::string& path, DecoderContext& context) {
  DownloadSession& s = context.session;
  DecoderState& state = context.state;
  DownloadUi& ui = context.ui;
  InfoMedida* selected = s.Selected();
  if (!selected) return 0;
  InfoMedida& e = *selected;
  ui.SetStatusText(Dx(DialogLabel::CadenaDecodMeasOverview));
  state.ResetForOverview();
  s.NominalVoltage = -1.0;
  io::FileReader f;
  if (!OpenDataFile(path, f)) {
    ui.SetStatusText(std::string());
    return 0;
  }
  Header h;
  const bool complete = ReadHeader(f, ui, kLastOverviewInterval, h);
  ApplyHeader(h, e, state);
  if (!complete) return 1;

  // Scaling entries up to the end block.
  uint32_t bytes = 0;
  state.ResetEstimate();
  for (uint16_t word = ReadField<uint16_t>(f); TagOf(word) != kTagEndBlock; word = ReadField<uint16_t>(f)) {
    const int32_t p = TagOf(word) - kParameterTagBase;
    const int32_t ch = ChannelOf(word);
    const float factor = ReadField<float>(f);
    const float offset = ReadField<float>(f);
    state.SetTrendScaling(p, ch, factor, offset);
    if (std::find(state.OverviewParameterIds.begin(), state.OverviewParameterIds.end(), p) ==
        state.OverviewParameterIds.end()) {
      state.OverviewParameterIds.push_back(p);
      bytes += EstimateRecordBytes(p, ch, state);
    }
  }
  s.TrendRecordBytes = bytes;
  SkipEndBlockRest(f);
  // Section B: the pixels, not needed here.
  for (uint16_t word = ReadField<uint16_t>(f); TagOf(word) != kTagEndBlock; word = ReadField<uint16_t>(f)) {
    uint16_t values[4];
    ReadBytes(f, values, sizeof values);
  }
  SkipEndBlockRest(f);
  f.close();

  const CaptionContext captions = CaptionsOf(e, s);
  const std::vector<ParameterCaption> list = ParameterCaptions(state.OverviewParameterIds, captions, state);
  ui.ClearList(ListControl::ListaParametros);
  for (const auto& c : list) ui.AddListLine(ListControl::ListaParametros, c.caption, c.id);
  ui.SetConfigurationText(TopologyText(h.topologyCode));
  ui.SetAppModeText(e.AppMode < texts::MainTextTable().LineCount(Memo::MemoAppModeVessor)
                        ? texts::TxLine(Memo::MemoAppModeVessor, e.AppMode)
                        : std::to_string(e.AppMode));
  s.MeasurementStart = state.OverviewStartTime;
  s.MeasurementEnd = state.OverviewEndTime;
  s.Interval = IntervalDuration(e.IntervalCode);
  if (!list.empty()) {
    if (e.AppMode == kMonitorAppMode)
      ui.ShowMonitorPreviewNotice();
    else
      ui.SelectFirstParameter();
  }
  ui.SetStatusText(std::string());
  return 0;
}

int ReadOverviewPreview(const std::string& path, int32_t parameterId, DecoderContext& context) {
  DownloadSession& s = context.session;
  DecoderState& state = context.state;
  DownloadUi& ui = context.ui;
  ui.SetStatusText(Dx(DialogLabel::CadenaDecodMeasOverview));
  ui.SetLoadingText(Dx(DialogLabel::CadenaDecodMeasOverview));
  DecoderWait();
  io::FileReader f;
  if (!OpenDataFile(path, f)) {
    ui.SetStatusText(std::string());
    return 0;
  }
  Header h;
  if (!ReadHeader(f, ui, kLastPreviewInterval, h)) return 1;
  std::array<ScalingPair, 4> pairs{};
  std::array<bool, 4> scaled{};
  for (uint16_t word = ReadField<uint16_t>(f); TagOf(word) != kTagEndBlock; word = ReadField<uint16_t>(f)) {
    const int32_t p = TagOf(word) - kParameterTagBase;
    const uint16_t ch = ChannelOf(word);
    const float factor = ReadField<float>(f);
    const float offset = ReadField<float>(f);
    if (p != parameterId || ch > 3) continue;
    pairs[ch] = ScalingPair{factor, offset};
    scaled[ch] = true;
  }
  SkipEndBlockRest(f);

  const InfoMedida* e = s.Selected();
  const int32_t pixelSeconds = e ? e->PixelSeconds : 0;
  const DateTime period = pixelSeconds / 86400.0;
  int64_t k = 0;
  int startChannel = -1;
  std::unique_ptr<RMSVoltPhN> current;
  for (uint16_t word = ReadField<uint16_t>(f); TagOf(word) != kTagEndBlock; word = ReadField<uint16_t>(f)) {
    uint16_t r[4];
    ReadBytes(f, r, sizeof r);
    const uint16_t ch = ChannelOf(word);
    if (TagOf(word) - kParameterTagBase != parameterId || ch > 3 || !scaled[ch]) continue;
    if (startChannel < 0) startChannel = ch;
    if (ch == startChannel) {
      if (current) {
        s.PreviewRecords.push_back(std::move(current));
        ++k;
      }
      current = std::make_unique<RMSVoltPhN>('5', 0);
      current->mask = 0;
      current->timeStamp = state.OverviewStartTime + static_cast<double>(k) * period;
    }
    current->mask = static_cast<uint8_t>(current->mask | (1u << ch));
    auto value = [&](uint16_t raw) {
      return static_cast<float>(static_cast<int16_t>(raw) * pairs[ch].factor + pairs[ch].offset);
    };
    current->maxValues[ch] = value(r[2]);
    current->avgValues[ch] = value(r[3]);
    current->minValues[ch] = value(r[1]);
  }
  if (current) {
    auto last = std::make_unique<RMSVoltPhN>(*current);
    last->timeStamp = s.MeasurementEnd;
    s.PreviewRecords.push_back(std::move(current));
    s.PreviewRecords.push_back(std::move(last));
  }
  SkipEndBlockRest(f);
  f.close();
  ui.SetStatusText(std::string());
  return 0;
}

}  // namespace ks::download
