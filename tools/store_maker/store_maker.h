// Makes copies of the instrument's SD card for tests, tools and benchmarks:
// the "ZELVO" tree with its screen, limit, task and data stores, each data
// store following a short description (data revision, mode, topology,
// interval, parameters with their channels and scaling, values by formula).
//
// The files are laid out from the descriptions of the instrument's store
// (setup, administration file, trend index and data, index files, screens,
// tasks) on their own: nothing here comes from the instrument library.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tavik::store {

// The raw 16-bit words of the logged values, by their meaning as the
// instrument logs them: word 0 the minimum, 1 the maximum, 2 the average and
// 3 the status. Of value v (the v-th logged channel of the record) of record
// r the average is base + r x recordStep + v x valueStep + wordStep, the
// minimum wordStep below it and the maximum wordStep above it (modulo 65536);
// the status is 0. With a swing the values are those of a supply rather than
// a climb: each average wanders about its level by at most swing, slowly over
// a period of swingRecords records and a little from one record to the next,
// and its minimum and maximum lie between one and one and a half wordSteps
// below and above it.
struct ValueFormula {
  uint16_t base = 100;
  uint16_t recordStep = 1;
  uint16_t valueStep = 16;
  uint16_t wordStep = 4;
  uint16_t swing = 0;
  uint32_t swingRecords = 0;
  uint16_t Word(uint32_t record, uint32_t value, uint32_t word) const;
};

// One logged parameter: its id (or harmonic character and number), the
// channels it is logged on (bit c = channel c) and the scaling of each channel.
struct Parameter {
  uint32_t id = 0;
  uint16_t harmonic = 0;
  uint8_t mask = 0;
  std::array<float, 4> factor{1, 1, 1, 1};
  std::array<float, 4> offset{0, 0, 0, 0};
};

// A parameter of a monitor store: a record of one monitor block.
struct MonitorParameter {
  uint32_t blockType = 0;  // 0..6
  uint32_t record = 0;
  uint32_t id = 0;
  std::array<uint8_t, 4> present{};
  std::array<float, 4> factor{1, 1, 1, 1};
  std::array<float, 4> offset{0, 0, 0, 0};
  // The series of the present channels (none when both are 0): raw value i is
  // rawBase + (i mod (rawSwing + 1)); the channels' trailers hold their
  // smallest and largest value.
  uint16_t rawBase = 0, rawSwing = 0;
};

// The instrument's device texts (kept by setups of data revision 13 and later).
struct DeviceTexts {
  std::string serial = "14001234";
  std::string type = "Quade-II";
  std::string firmware = "V05.01.23";
  std::string firmwareDate = "2021-02-03";
  std::string subVersion = "b";
  std::string owner = "Owner";
  std::string site = "Site";
  std::string address = "Street 1";
};

// The setup values a test may look for again.
struct SetupValues {
  float uDin = 230.0f;
  uint32_t fDin = 0;  // 0 = 50 Hz, 1 = 60 Hz, 2 = 400 Hz
  float phaseAmpRange = 1000.0f, neutralAmpRange = 500.0f;
  uint32_t phaseAtt = 0, neutralAtt = 1;
  std::array<uint16_t, 8> scalings{1, 1, 1, 1, 1, 1, 1, 1};  // phase volt, neutral volt, phase amp, neutral amp
  float phaseClamp = 1.0f, neutralClamp = 10.0f;
  uint32_t monitorDuration = 0;
  int32_t powerMethod = 1, powerDisplay = 0;
  int32_t harmonicScale = 0, kFactor = 0, thd = 0;  // thd: 0 THD of 40 harmonics, 1 of 50 (the monitor counts as many)
  std::array<float, 8> energyRates{};
  float cableMaterial = 1.0f;
  std::array<float, 11> motor{};
  uint32_t colorScheme = 0;
  uint16_t phaseClampType = 3, neutralClampType = 4;
  int32_t phaseTextMode = 0;
  std::string currency = "EUR";
};

// One event of a data store, as its event word and times say it.
struct Event {
  uint8_t kind = 4;        // the event type (bits 1-5 of the word): 4 dip, 5 interruption, 6 swell, 7 RVC, 13 transient
  uint8_t phase = 0;       // 0..3
  bool secondary = false;  // bit 0 (a detail event)
  uint8_t harmonic = 0;    // bits 8-12
  bool crossing = false;   // bit 13
  bool captured = true;    // bit 18: its details were captured
  uint32_t atMs = 0;       // the start, milliseconds after the store's start
  uint32_t durationMs = 0;
  float level = 0.0f;
  // The event word as revisions 15 and 16 keep it.
  uint32_t Word() const;
};

// Word w of logged value v of trend record r as the store's trend files hold
// it: the formula's (DataStore::values), the minimum and the maximum reaching
// the half cycles of the store's events in the record's interval (a record
// stands at its interval's end), as an instrument's interval values hold
// every half cycle of it.
struct DataStore;
uint16_t TrendRecordWord(const DataStore& s, uint32_t record, uint32_t value, uint32_t word);

// The raw sample of the waveform files: slot i of channel c of waveform record r.
inline uint16_t WaveSample(uint32_t record, uint32_t channel, uint32_t slot) {
  return static_cast<uint16_t>((channel * 1000 + slot * 3 + record * 7) % 4096);
}

// The raw words of a half-cycle record of an event store's EVT00000.CYC:
// group 0..3 the voltages L1, L2, L3 and neutral to ground, 4..7 the currents,
// each scaled by the store's half-cycle offsets and factors (eventScaling 4..7)
// for event e at instrument time t (ms). The voltages and currents are the
// averages of the trend record whose interval holds t (where the store logs
// none: the nominal voltage, 0.8 V to ground, 12 A to 14 A and 2.5 A in the
// neutral); a dip, an interruption, a swell or a rapid change holds the
// event's level on the channel of its phase (3: the neutral) while it lasts;
// the minimum and the maximum lie half a percent below and above the average.
struct HalfCycle {
  uint16_t min = 0, max = 0, avg = 0;
};
struct DataStore;
HalfCycle HalfCycleOf(const DataStore& s, const Event& e, uint32_t group, uint64_t t);

// Byte i of the limits record of a store's LIMITS.BIN.
inline uint8_t LimitsByte(size_t i) { return static_cast<uint8_t>(i * 5 + 1); }

// The limits record (528 bytes) of a monitor store with a standards report:
// the EN 50160 limits of a low-voltage supply, named "EN50160 LV" (RMS
// voltage within 10 % of the nominal 95 % of the time, THD 8 %, harmonics by
// order, flicker 1, dips and swells at 90 % and 110 % with 10 a week each,
// unbalance 2 % and 4 %, frequency within 1 % for 99.5 % of the time and
// within -6 % / +4 % always); the 100 % limits of the harmonics are one and
// a half times their 95 % limits (kMonitorHarmonicLimits).
//
// The instrument keeps one limit set a monitor store is measured against: the
// GOST 32144 set of a low-voltage supply, named "GOST32144 LV", holds the
// voltage within 10 % of the nominal all the time, the THD 8 % (12 % all the
// time), the harmonics by that standard's orders (H15 0.3 %, H21 0.2 %, ...),
// flicker 1, the same dips, swells and unbalance, and the frequency within
// 0.2 Hz of 50 Hz 95 % of the time and within 0.4 Hz always (0.4 % and 0.8 %).
enum class LimitSet : uint8_t { En50160Lv, Gost32144Lv };
inline constexpr size_t kMonitorLimitsBytes = 528;
std::vector<uint8_t> MonitorLimitsRecord(LimitSet set = LimitSet::En50160Lv);
// The 95 % limits (percent of the fundamental) of the THD (0) and of the
// harmonics 2 to 25 (1 to 24) in that record.
inline constexpr float kMonitorHarmonicLimits[25] = {8,    2,    5,    1,    6,    0.5f, 5,    0.5f, 1.5f,
                                                     0.5f, 3.5f, 0.5f, 3,    0.5f, 0.5f, 0.5f, 2,    0.5f,
                                                     1.5f, 0.5f, 0.5f, 0.5f, 1.5f, 0.5f, 1.5f};
inline constexpr float kGost32144HarmonicLimits[25] = {8,    2,    5,    1,    6,    0.5f, 5,    0.5f, 1.5f,
                                                       0.5f, 3.5f, 0.2f, 3,    0.2f, 0.3f, 0.2f, 2,    0.2f,
                                                       1.5f, 0.2f, 0.2f, 0.2f, 1.5f, 0.2f, 1.5f};
inline const float* HarmonicLimitsOf(LimitSet set) {
  return set == LimitSet::Gost32144Lv ? kGost32144HarmonicLimits : kMonitorHarmonicLimits;
}

// The instrument's EN 50160 results of a monitor store with a standards
// report (MEAS.ADM chunk 19), of the week of its values. Every record is
// valid and passes: its ratio is kResultRatio. MonitorResultFigure gives the
// value of a record of a store (half 0 or 1: its first or second value): RMS
// records 230.09375 V and 230.203125 V; harmonic pair record phase x 25 + h
// (h 0 the THD, else harmonic h + 1), where the store keeps the series of
// that harmonic and phase (monitor block type 1, record h), the 95th
// percentile of the series and its largest value, as the instrument derives
// its results from its week; without a series 2.5 % for the THD, 1.5 % for
// a harmonic of odd order and 0.25 % for one of even order, plus 0.25 % per
// phase, the second 0.5 % higher; flicker records 75 to 80 0.5 + 0.0625 x
// (phase) and 0.25 higher; dip and swell counts 2 and 1 (pair record 81);
// interruption counts 0, 1, 0 and a further count 3 (single records 0 to 3);
// unbalance 0.75 % and 1.25 % (single 4, 5), its zero sequence 0.25 % and
// 0.5 % (6, 7); frequency 50 Hz and 50.01953125 Hz (8, 9); mains signalling
// 0.5 % and 1 %. All of them are exact at the group's scale (a series' values
// are sixty-fourths).
enum class ResultGroup { Rms, Harmonics, Flicker, Unbalance, Frequency, Signalling, Count };
inline constexpr float kResultScale[6] = {1.0f / 64, 1.0f / 256, 1.0f / 256, 1.0f / 256, 1.0f / 1024, 1.0f / 256};
inline constexpr float kFrequencyResultOffset = 45.0f;
inline constexpr float kResultRatioScale = 1.0f / 1024;
inline constexpr float kResultRatio = 0.75f;
float MonitorResultFigure(const DataStore& s, ResultGroup group, uint32_t record, uint32_t half);

// Value i of channel c of a monitor record's series: its raw value times the
// channel's factor plus its offset, in f32 as the instrument's reader takes it.
float MonitorSeriesValue(const MonitorParameter& p, uint32_t channel, uint32_t i);

// The waveform records of a store are 200 ms apart.
inline constexpr uint32_t kWaveRecordMs = 200;

struct DataStore {
  uint32_t id = 1;
  uint32_t revision = 16;  // 1, 2, 11..16
  std::string title = "Logger";
  uint32_t kind = 0;                  // 1: the results are monitor data
  uint32_t appMode = 15;              // 1 monitor, 15 logger, 18 power wave, ...
  uint32_t configuration = 4;         // low byte: the wiring-topology code
  uint32_t interval = 12;             // trend-interval code (12: one minute)
  uint32_t duration = 4;              // logger duration code
  uint32_t startSeconds = 100000000;  // since 2010-01-01 00:00
  uint16_t startMs = 0;
  // The setup's stop time, seconds after the start; 0: the last trend
  // record's (a setup may keep a later one: the stop it was set up for).
  uint32_t stopAfterSeconds = 0;
  DeviceTexts device;
  SetupValues setup;
  std::vector<Parameter> parameters;  // logger stores
  uint32_t records = 0;               // trend records, in files of at most recordsPerFile
  uint32_t recordsPerFile = 301;
  uint32_t pixels = 0;        // overview pixels
  uint32_t pixelSeconds = 0;  // the seconds one overview pixel spans
  ValueFormula values;
  // Monitor stores.
  std::vector<MonitorParameter> monitorParameters;
  uint32_t monitorStartSeconds = 0, monitorStopSeconds = 0;
  uint16_t monitorStartMs = 0, monitorStopMs = 0;
  uint16_t monitorEventTotal = 0;
  // A monitor store of revision 15 or 16 with its standards report: MEAS.ADM
  // also holds the report header (chunk 2) and the instrument's EN 50160
  // results (chunk 19, see MonitorResultFigure), and LIMITS.BIN the
  // MonitorLimitsRecord of its limit set.
  bool standardsReport = false;
  LimitSet limitSet = LimitSet::En50160Lv;
  // Events (EVENTS/EVT.IDX, EVT00000.BIN; with waveforms and half-cycle
  // values in EVT00000.WAV and EVT00000.CYC unless eventDetails is false),
  // at the setup's frequency (setup.fDin). They are counted in MEAS.ADM.
  std::vector<Event> events;
  bool eventDetails = true;
  // The event settings block of MEAS.ADM (written with events or a power
  // wave): waveform offsets and factors of the voltage and the current
  // channels, then the half-cycle offsets and factors, four values each.
  std::array<std::array<float, 4>, 8> eventScaling{{{0, 0, 0, 0},
                                                    {0, 0, 0, 0},
                                                    {0.1f, 0.1f, 0.1f, 0.1f},
                                                    {0.01f, 0.01f, 0.01f, 0.01f},
                                                    {0, 0, 0, 0},
                                                    {0, 0, 0, 0},
                                                    {0.1f, 0.1f, 0.1f, 0.1f},
                                                    {0.01f, 0.01f, 0.01f, 0.01f}}};
  // Power-wave stores (appMode 18): the continuous waveform of EVT00000.WAV,
  // this many records from the store's start, kWaveRecordMs apart.
  uint32_t powerWaveRecords = 0;
  // A store that its checks refuse ("Invalid Store" in the list): a file of one byte in its folder.
  bool damaged = false;

  // The interval in seconds of the trend-interval code (0 for the sub-second codes and unknown ones).
  uint32_t IntervalSeconds() const;
};

// The records overview pixel k spans: the records of its pixelSeconds, from
// record k x (pixelSeconds / interval), as far as the store logged them (one
// record a pixel where the store gives no pixel time or its interval is
// longer); a pixel past the store's last record, which a description may ask
// for, spans the records the formula would have logged there.
struct PixelRecords {
  uint32_t first = 0, count = 1;
};
PixelRecords RecordsOfPixel(const DataStore& s, uint32_t pixel);

// The words of overview pixel k's value v, as the instrument writes them:
// the aggregate of the trend records of the pixel's period, the
// smallest minimum, the largest maximum and the mean of the averages (to the
// nearest raw step); the status 0.
uint16_t OverviewWord(const DataStore& s, uint32_t pixel, uint32_t value, uint32_t word);

struct StoredItem {
  uint32_t id = 1;
  std::string name;
};

struct Card {
  std::vector<DataStore> stores;
  std::vector<StoredItem> screens;
  std::vector<StoredItem> tasks;
};

// Writes card under root: root/ZELVO/{SCREENS,LIMITS,TASKS,DATA}. Beside each
// data store's own files a TITLE file holds its title (the instrument
// simulator lists data stores by it).
void MakeCard(const std::string& root, const Card& card);

// The decoded setup (5996 bytes, by the block offsets of the decoded setup)
// of a data store, as the store's SETUP.BIN carries it.
std::vector<uint8_t> DecodedSetupOf(const DataStore& store);
// The store's SETUP.BIN, laid out for its data revision from the decoded setup.
std::vector<uint8_t> SetupFileOf(const DataStore& store);

// Named cards: "events" (a logger with every event kind at 50 Hz, a 60 Hz
// and a 400 Hz logger with events, a revision 16 monitor store with its
// standards report, a power-wave store and two screens, see EventMonitor); "download" (a revision 16 logger, a revision
// 12 monitor and a damaged store, two screens, a task); "trend" (TrendLogger, a screen). Throws std::invalid_argument
// for an unknown name.
Card Profile(const std::string& name);
// A logger of 600 one-second records on a per-phase power topology: RMS
// voltage and current, per-phase power, frequency, unbalance, three voltage
// harmonics with their angles.
DataStore TrendLogger();
// The stores of the "events" card: the logger of every event kind at a
// frequency code (0 50 Hz, 1 60 Hz, 2 400 Hz), a revision 16 monitor store
// without events and with its standards report, and a power-wave store of records waveform records.
DataStore EventLogger(uint32_t id, uint32_t frequencyCode);
DataStore EventMonitor(uint32_t id);
DataStore PowerWaveStore(uint32_t id, uint32_t records);
std::vector<std::string> ProfileNames();

}  // namespace tavik::store
