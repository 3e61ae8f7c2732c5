// The setup of one measurement: identity texts, wiring and scaling, how the
// instrument computed its quantities, what the download fetched, the time span
// of the instrument's file and the legacy per-channel thresholds.
//
// A plain value class. It is never stored as raw memory: the measurement file
// writes it field by field. Narrow texts keep their 8-bit bytes unchanged
// (Windows-1252 as the instrument and the file hold them); `curr` is UTF-16.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/model/base.h"

namespace ks {

struct Ratio {
  uint32_t numerator = 0;
  uint32_t denominator = 0;
  bool operator==(const Ratio&) const = default;
};

// Clamp and ratio settings of one input group (phase or neutral).
struct InputGroupSettings {
  float clampScale = 0.0f;   // mV/A
  int32_t nominalRange = 0;  // A
  uint32_t sensitivity = 0;  // 0 = x1, 1 = x10 AC only
  uint32_t clampType = 19;   // index into the 20 clamp types; 19 = unknown
  Ratio currentRatio;
  Ratio voltageRatio;
  bool operator==(const InputGroupSettings&) const = default;
};

inline constexpr uint32_t kClampTypeCount = 20;
inline constexpr uint32_t kClampTypeCustom = 18;
inline constexpr uint32_t kClampTypeUnknown = 19;

struct TariffPeriod {
  float periodStart = 0.0f;
  float rate = 0.0f;
  bool operator==(const TariffPeriod&) const = default;
};

// Motor name-plate data, in the order of the instrument's setup.
struct MotorRatings {
  float ratedPowerKW = 0.0f;
  float ratedPowerHP = 0.0f;
  float ratedSpeed = 0.0f;
  float ratedVoltage = 0.0f;
  float ratedCurrent = 0.0f;
  float ratedFrequency = 0.0f;
  float ratedCosPhi = 0.0f;
  float ratedServiceFactor = 0.0f;
  float designType = 0.0f;  // 0-7: Nema A, B, C, D, E, IEC_H, IEC_N, Other
  float mechanicalPowerUnit = 0.0f;
  float torqueUnit = 0.0f;
  bool operator==(const MotorRatings&) const = default;
};

// Application modes of the instrument (`appMode`).
enum AppMode : int32_t {
  kAppMainMenu = 0,
  kAppMonitor = 1,
  kAppUnknown2 = 2,
  kAppVoltsAmpsHertz = 3,
  kAppDipsSwells = 4,
  kAppHarmonics = 5,
  kAppPowerEnergy = 6,
  kAppFlicker = 7,
  kAppFlickerPF5 = 8,
  kAppUnbalance = 9,
  kAppTransients = 10,
  kAppInrush = 11,
  kAppUnknown12 = 12,
  kAppCalibration = 13,
  kAppMainsSignaling = 14,
  kAppLogger = 15,
  kAppEnergyLossCalculator = 16,
  kAppPowerInverterEfficiency = 17,
  kAppPowerWave = 18,
  kAppShipboard = 19,
  kAppMotorAnalyzer = 20,
  kAppNotSet = 666,
};

// The English caption of an application mode (0..20); empty for others. The
// program shows the translated caption of the main window's text table.
std::string_view AppModeDefaultCaption(int32_t mode);

class Configuration {
 public:
  Configuration() = default;
  Configuration(const Configuration&) = default;
  Configuration(Configuration&&) = default;
  // Copies every field of the other configuration, texts and notes included.
  Configuration& operator=(const Configuration&) = default;
  Configuration& operator=(Configuration&&) = default;
  bool operator==(const Configuration&) const = default;

  DateTime recordingInterval = 0.0;  // a span in days
  std::string deviceType;
  std::string client;
  std::string recordingLocation;
  std::string ns = "X";
  std::string fw = "X";
  std::string deviceInfoText3 = "X";
  std::string deviceInfoText9 = "X";
  std::string measName = "0";
  char Tipo = '5';
  int32_t Me = 0;
  int32_t PC = 1;
  int32_t PT = 1;
  int32_t ST = 1000;
  int32_t SC = 1000;
  int32_t Dip[8] = {};
  int32_t Pico[8] = {};
  int32_t Umbral[8] = {};
  uint8_t interruptionFlags[8] = {};
  float VNom = 230.0f;
  float CNom = 1.0f;
  float FNom = 0.0f;
  int32_t Idiom = 0;
  int32_t Topol = 0;
  int32_t confMode = -1;
  int32_t appMode = kAppNotSet;
  int32_t pm = 1;  // 0 Unified, 1 Classic, 2 IEEE
  int32_t pd = 0;  // 0 Cos Phi, 1 DPF
  char NomFa = 'E';
  std::vector<std::string> notes;
  int32_t Armon = 0;     // 0 %H1, 1 %RMS, 2 RMS
  int32_t KSVer = 5300;  // the running program's build number
  uint8_t eventsDownloaded = 0;
  uint8_t screensDownloaded = 0;
  std::u16string curr;
  int32_t mt = 0;  // 0 THD 40, 1 THD 50
  int32_t ne = 0;
  int32_t nde = -1;
  int32_t np = 0;
  DateTime fileStartTime = 0.0;
  DateTime fileEndTime = 0.0;
  int32_t cm = 1;  // 0 Aluminium, 1 Copper, 2 N/A
  float demandCurrent = 1.0f;
  InputGroupSettings phaseInputs;
  InputGroupSettings neutralInputs;
  TariffPeriod tariffs[4];
  int32_t firmwareNumber = 0;
  MotorRatings motorRatings;
  uint8_t readFromFile = 0;
};

}  // namespace ks
