/*
 * Decodes what the instrument tells of itself: the binary setup held in the session, and the
 * device information file. The setup is read at fixed offsets and spread over the selected
 * measurement's entry and the configuration, after which its buffer is freed, so it can be decoded
 * once per download. The information file is a run of fixed-width text fields read strictly in
 * order. Its firmware text is also turned into a single comparable number, kept in both the
 * session and the configuration.
 */
#include "app/download/setup_decoder.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <span>

#include "app/download/download_texts.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/work_folder.h"
#include "app/platform/cp1252.h"

namespace ks::download {

namespace {

// Places in the setup buffer (the decoded setup behind a leading 32-bit word).
namespace at {
constexpr size_t kValid = 12, kVersion = 61, kUDin = 88, kFDin = 92, kPhaseAmpRange = 96, kNeutralAmpRange = 100,
                 kPhaseAtt = 104, kNeutralAtt = 108, kPhaseVolt = 112, kNeutralVolt = 116, kPhaseAmp = 120,
                 kNeutralAmp = 124, kPhaseClamp = 128, kNeutralClamp = 132, kMonitorDuration = 212, kPowerMethod = 260,
                 kPowerDisplay = 264, kHarmonicScale = 316, kKFactor = 328, kThd = 332, kEnergyRates = 3016,
                 kCableMaterial = 3056, kColorScheme = 5684, kPhaseClampType = 5944, kNeutralClampType = 5946,
                 kPhaseTextMode = 5964, kCurrency = 5988;
// In the order of the motor pointers in CopySetup, which are matched by index. The gaps are 12 or
// 4 bytes, so the places cannot be computed from a fixed step.
constexpr size_t kMotor[11] = {3084, 3096, 3108, 3120, 3132, 3144, 3148, 3160, 3172, 3184, 3188};
}  // namespace at

constexpr uint16_t kTagDeviceInfo = 277;
constexpr int32_t kMotorAnalyzerMode = 20;

// A float range truncated toward zero; 0 for NaN and for a value outside int32_t.
int32_t TruncatedRange(float v) {
  // Converting a float that does not fit is undefined in C++, so the range is tested before the
  // cast. The test is negated as a whole because comparisons with NaN are false. 99.9 gives 99.
  if (!(v > -2147483649.0f && v < 2147483648.0f)) return 0;
  return static_cast<int32_t>(v);
}

// The cable material code 0, 1 or 2; a value outside 0..2 (NaN too) counts as 1.
int32_t CableMaterial(float x) {
  // The range is tested before truncation: 1.9 gives 1, and 2.5 is already outside and also
  // becomes 1.
  if (!(x >= 0.0f && x <= 2.0f)) x = 1.0f;
  return static_cast<int32_t>(x);
}

// Codes 0, 1 and 2 stand for 50, 60 and 400 Hz; with any other code the caller's value is kept.
float FrequencyOfCode(uint32_t fdin, float otherwise) {
  constexpr float kNominal[3] = {50.0f, 60.0f, 400.0f};
  return fdin < 3 ? kNominal[fdin] : otherwise;
}

// Swapping with an empty vector gives the memory back, which clear() would not promise.
void ReleaseSetup(DownloadSession& s) { std::vector<uint8_t>().swap(s.SetupBuffer); }

// The entry is filled first because the configuration takes several values from it. The caller
// must already have set the configuration's appMode and the entry's event counts, which are read
// here.
void CopySetup(std::span<const uint8_t> b, Configuration& c, InfoMedida& e, const DownloadSession& s) {
  using io::LoadLE;
  e.SetupVersion = LoadLE<uint8_t>(b, at::kVersion);
  const uint32_t fdin = LoadLE<uint32_t>(b, at::kFDin);
  e.FrequencyCode = static_cast<float>(fdin);
  e.MonitorDuration = LoadLE<int32_t>(b, at::kMonitorDuration);
  e.PowerMethod = LoadLE<int32_t>(b, at::kPowerMethod);
  e.PowerDisplay = LoadLE<int32_t>(b, at::kPowerDisplay);
  e.KFactor = LoadLE<int32_t>(b, at::kKFactor);
  e.ThdMode = LoadLE<int32_t>(b, at::kThd);
  e.ColorScheme = LoadLE<uint32_t>(b, at::kColorScheme);
  // Cleared first so that a shorter currency leaves no characters of an earlier one behind.
  e.Currency.fill('\0');
  for (size_t i = 0; i < 4; ++i) {
    const char ch = static_cast<char>(LoadLE<uint8_t>(b, at::kCurrency + i));
    if (ch == '\0') break;
    e.Currency[i] = ch;
  }

  const float phaseRange = LoadLE<float>(b, at::kPhaseAmpRange);
  const float neutralRange = LoadLE<float>(b, at::kNeutralAmpRange);
  c.VNom = LoadLE<float>(b, at::kUDin);
  c.CNom = phaseRange;
  c.FNom = FrequencyOfCode(fdin, c.FNom);
  c.pm = e.PowerMethod;
  c.pd = e.PowerDisplay;
  c.Armon = LoadLE<int32_t>(b, at::kHarmonicScale);
  c.mt = e.ThdMode;
  c.cm = CableMaterial(LoadLE<float>(b, at::kCableMaterial));
  // All four bytes may be used, with no NUL among them, so the length is counted with a bound.
  size_t n = 0;
  while (n < 4 && e.Currency[n] != '\0') ++n;
  // The bytes are Windows-1252 and pass through UTF-8 on the way to UTF-16: 0x80 becomes the euro
  // sign.
  c.curr = text::Utf8ToUtf16(text::Cp1252ToUtf8(std::string_view(e.Currency.data(), n)));
  const int32_t textMode = LoadLE<int32_t>(b, at::kPhaseTextMode);
  // Values other than 0 and 1 leave NomFa as it was.
  if (textMode == 0) c.NomFa = 'E';
  if (textMode == 1) c.NomFa = 'U';

  // Phase and neutral inputs have the same fields at different places, so one reader serves both.
  // Each ratio is a pair of 16-bit numbers, the second two bytes behind the first.
  auto group = [&](InputGroupSettings& g, size_t clamp, float range, size_t att, size_t clampType, size_t amp,
                   size_t volt) {
    g.clampScale = LoadLE<float>(b, clamp);
    g.nominalRange = TruncatedRange(range);
    g.sensitivity = LoadLE<uint32_t>(b, att);
    g.clampType = LoadLE<uint16_t>(b, clampType);
    g.currentRatio = {LoadLE<uint16_t>(b, amp), LoadLE<uint16_t>(b, amp + 2)};
    g.voltageRatio = {LoadLE<uint16_t>(b, volt), LoadLE<uint16_t>(b, volt + 2)};
  };
  group(c.phaseInputs, at::kPhaseClamp, phaseRange, at::kPhaseAtt, at::kPhaseClampType, at::kPhaseAmp, at::kPhaseVolt);
  group(c.neutralInputs, at::kNeutralClamp, neutralRange, at::kNeutralAtt, at::kNeutralClampType, at::kNeutralAmp,
        at::kNeutralVolt);
  for (size_t i = 0; i < 4; ++i) {
    // Each tariff takes 8 bytes, the start and then the rate: the third one (i = 2) has its start
    // at 3032 and its rate at 3036.
    c.tariffs[i].periodStart = LoadLE<float>(b, at::kEnergyRates + 8 * i);
    c.tariffs[i].rate = LoadLE<float>(b, at::kEnergyRates + 8 * i + 4);
  }
  // In other modes the motor ratings keep their earlier values.
  if (c.appMode == kMotorAnalyzerMode) {
    float* motor[11] = {
        &c.motorRatings.ratedPowerKW,        &c.motorRatings.ratedPowerHP,       &c.motorRatings.ratedSpeed,
        &c.motorRatings.ratedVoltage,        &c.motorRatings.ratedCurrent,       &c.motorRatings.ratedFrequency,
        &c.motorRatings.ratedCosPhi,         &c.motorRatings.ratedServiceFactor, &c.motorRatings.designType,
        &c.motorRatings.mechanicalPowerUnit, &c.motorRatings.torqueUnit};
    for (size_t i = 0; i < 11; ++i) *motor[i] = LoadLE<float>(b, at::kMotor[i]);
  }
  // The detailed events are part of the total: 12 events with 5 detailed give 7 here and 5 in nde.
  c.ne = e.EventCount - e.DetailedEventCount;
  c.nde = e.DetailedEventCount;
  c.np = static_cast<int32_t>(s.Screens.size());
  c.fileStartTime = s.MeasurementStart;
  c.fileEndTime = s.MeasurementEnd;
}

// A text field of n bytes, up to its first NUL.
std::string TextField(io::FileReader& f, size_t n) {
  // All n bytes are consumed whatever the text's length, so the next field starts at its right
  // place.
  std::string s(n, '\0');
  ReadBytes(f, s.data(), n);
  const size_t end = s.find('\0');
  if (end != std::string::npos) s.resize(end);
  return s;
}

// The whole text must be a number: "05" gives 5, while an empty text, "5b" or " 5" fails.
bool ParseNumber(std::string_view s, int64_t& out) {
  if (s.empty()) return false;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

}  // namespace

// The first character is dropped unseen, as a prefix letter. "V04.05.6120" gives 4 * 1000000 + 5 *
// 10000 + 6120 = 4056120, and "V04.05" without a build gives 4050000. A text without a dot or with
// a part that is not a number gives 0.
int32_t ParseFWVersion(const std::string& text) {
  if (text.empty()) return 0;
  const std::string_view rest = std::string_view(text).substr(1);
  const size_t dot1 = rest.find('.');
  if (dot1 == std::string_view::npos) return 0;
  const size_t dot2 = rest.find('.', dot1 + 1);
  int64_t major = 0, minor = 0, build = 0;
  if (!ParseNumber(rest.substr(0, dot1), major)) return 0;
  if (dot2 == std::string_view::npos) {
    if (!ParseNumber(rest.substr(dot1 + 1), minor)) return 0;
  } else if (!ParseNumber(rest.substr(dot1 + 1, dot2 - dot1 - 1), minor) ||
             !ParseNumber(rest.substr(dot2 + 1), build)) {
    return 0;
  }
  // Each part within the int32_t range, so the sum below cannot overflow int64_t.
  constexpr int64_t kPart = std::numeric_limits<int32_t>::max();
  if (std::llabs(major) > kPart || std::llabs(minor) > kPart || std::llabs(build) > kPart) return 0;
  const int64_t r = major * 1000000 + minor * 10000 + build;
  // A major part of 3000 passes the test above but makes 3000000000, too large for the result, so
  // it gives 0 as well.
  if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int32_t>(r);
}

int QueryDirectSetup(Configuration& config, DecoderContext& context) {
  DownloadSession& s = context.session;
  context.ui.SetStatusText(Dx(DialogLabel::CadenaDecodSetup));
  context.ui.SetLoadingText(Dx(DialogLabel::CadenaDecodSetup));
  // The size is tested first, since the status byte may be read only when the buffer is long
  // enough.
  if (s.SetupBuffer.size() < kSetupBufferBytes || s.SetupBuffer[at::kValid] == 0) {
    context.ui.ShowMessage("QueryDirectSetup - Error status header");
    ReleaseSetup(s);
    return 1;
  }
  InfoMedida* e = s.Selected();
  try {
    // Thrown to share the handler below, so a missing selection is reported like a setup that
    // cannot be decoded.
    if (!e) throw std::runtime_error("no measurement selected");
    CopySetup(s.SetupBuffer, config, *e, s);
  } catch (const std::exception&) {
    context.ui.ShowMessage(texts::Tx(texts::Label::CadenaErrorDecodingConfig));
    ReleaseSetup(s);
    return 1;
  }
  context.ui.SetStatusText(std::string());
  ReleaseSetup(s);
  return 0;
}

int QueryDeviceInformation(Configuration& c, DecoderContext& context) {
  DownloadSession& s = context.session;
  context.ui.SetStatusText(Dx(DialogLabel::CadenaDecodDeviceInfo));
  context.ui.SetLoadingText(Dx(DialogLabel::CadenaDecodDeviceInfo));
  DecoderWait();
  io::FileReader f;
  // Without the file the configuration keeps its values and the call still succeeds.
  if (OpenDataFile(WorkFolder() + s.DeviceInfoFile, f)) {
    if (TagOf(ReadField<uint16_t>(f)) != kTagDeviceInfo) {
      context.ui.ShowMessage("QueryDeviceInformation - Error decoding TAG_DEVICE_INFO_DATA");
      return 1;
    }
    c.deviceType = TextField(f, 32);
    c.fw = TextField(f, 32);
    // An empty text leaves both numbers alone, while one that cannot be parsed sets both to 0.
    if (!c.fw.empty()) s.FirmwareNumber = c.firmwareNumber = ParseFWVersion(c.fw);
    c.deviceInfoText3 = TextField(f, 32);  // the firmware date
    // The read must stay although its result is dropped: it moves the file on to the field for ns.
    TextField(f, 32);                      // the firmware sub-version, not kept
    c.ns = TextField(f, 32);
    c.client = TextField(f, 80);             // the owner
    c.notes = {TextField(f, 80)};            // the site
    c.recordingLocation = TextField(f, 80);  // the address
    c.deviceInfoText9 = TextField(f, 32);    // the creation date; the rest of its field is not read
  }
  context.ui.SetStatusText(std::string());
  return 0;
}

}  // namespace ks::download
