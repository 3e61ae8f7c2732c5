// What the download dialog, its jobs and the result-file decoders share: the
// entries of the instrument's store lists, the event list, the dialog's fields
// that the decoders read and fill, and the narrow interface through which the
// decoders reach the dialog's controls.
//
// Plain C++: the dialog (a form) owns one DownloadSession and implements
// DownloadUi; the decoders and their tests need neither Qt nor widgets.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/model/base.h"
#include "app/model/configuration.h"
#include "app/model/medida_classes.h"

namespace ks::download {

// One stored screen.
// The name the store list gives a store whose files are damaged.
inline constexpr char kInvalidStoreName[] = "Invalid Store";

struct InfoPantalla {
  uint16_t StoreId = 0;
  uint8_t Day = 0, Month = 0;
  uint32_t Year = 0;
  uint8_t Hour = 0, Minute = 0, Second = 0;
  uint32_t Millisecond = 0;
  std::string Description;  // UTF-8
};

// One stored task.
struct InfoTask {
  int32_t StoreId = 0;  // the 16-bit id widened with its sign
  std::string Description;
  uint8_t Day = 0, Month = 0;
  uint32_t Year = 0;
  uint8_t Hour = 0, Minute = 0, Second = 0;
  uint32_t Millisecond = 0;
};

// One data store (a stored measurement). The store list sets the id, the
// name and the two event counts; the overview, the pixel information, the
// event list and the setup fill the rest.
struct InfoMedida {
  int16_t StoreId = 0;
  uint8_t Day = 0, Month = 0;
  uint32_t Year = 0;
  uint8_t Hour = 0, Minute = 0, Second = 0;
  uint32_t Millisecond = 0;
  std::string Description;
  int32_t OverviewPixels = 0;
  int32_t TrendRecords = 0;
  int32_t PixelSeconds = 0;
  uint8_t TopologyCode = 0;
  int32_t Topology = 0;
  uint32_t ParameterCount = 0;
  uint32_t LoggerDuration = 0;
  uint32_t IntervalCode = 0;
  uint64_t StartMs = 0;
  uint64_t StopMs = 0;
  int32_t EventCount = 0;
  int32_t DetailedEventCount = 0;
  uint32_t AppMode = 0;
  uint64_t FirstPixelMs = 0;
  uint8_t SetupVersion = 0;
  float FrequencyCode = 0.0f;
  uint32_t ColorScheme = 0;
  std::array<char, 4> Currency{};
  int32_t MonitorDuration = 0, PowerMethod = 0, PowerDisplay = 0, KFactor = 0, ThdMode = 0;
  uint32_t StoreVersion = 0;
};

// One event of the event list.
struct EventTime {
  uint64_t StartMs = 0;
  uint64_t DurationMs = 0;
  uint8_t Detail = 0;
  uint8_t EventType = 0;
};

// The store kinds of the store lists.
enum StoreKind : uint32_t { kStoreScreens = 0, kStoreLimits = 1, kStoreTasks = 2, kStoreData = 3 };

// The list controls of the dialog that the decoders fill.
enum class ListControl { CheckListPantallas, ListaTasks, ListaMedidas, ListaParametros };

// The option check boxes of the measurement page.
enum class CheckBox { CBEvents, CBDetailedEvents, CBAllScreens };

// The pages of the dialog's page control Pestanyas.
enum class DialogPage : int32_t { Measurements = 0, Screens = 1, Tasks = 2 };

// What the decoders and jobs need of the dialog. The dialog implements it; tests use a fake.
class DownloadUi {
 public:
  virtual ~DownloadUi() = default;
  // The status bar's text.
  virtual void SetStatusText(const std::string& text) = 0;
  // The status label of the loading notice ("Drawing Graphs...").
  virtual void SetLoadingText(const std::string& text) = 0;
  // A plain message to the user.
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void ClearList(ListControl list) = 0;
  // Appends a line; item is the line's item data (a parameter id for
  // ListaParametros, the entry index otherwise).
  virtual void AddListLine(ListControl list, const std::string& text, int32_t item) = 0;
  // The read-only fields of the measurement page.
  virtual void SetConfigurationText(const std::string& text) = 0;
  virtual void SetAppModeText(const std::string& text) = 0;
  // The preview chart: the notice that it is not available in monitor mode
  // (series, axes and colour band hidden).
  virtual void ShowMonitorPreviewNotice() = 0;
  // Selects the first parameter line and runs its click handler.
  virtual void SelectFirstParameter() = 0;
  // The option check boxes: their state, and setting state and enabling.
  virtual bool Checked(CheckBox box) const = 0;
  virtual void SetCheckBox(CheckBox box, bool checked, bool enabled) = 0;
};

// The dialog's fields that the decoders and the jobs share.
struct DownloadSession {
  // Connection and store lists.
  bool CardMode = false;
  bool WifiMode = false;
  std::string ComPortName;
  uint32_t ComPortNumber = 0;
  int32_t BaudIndex = 13;
  std::string CardFolder;
  std::string IdentificationText;
  Configuration DeviceConfiguration;
  std::vector<InfoMedida> Measurements;
  std::vector<InfoPantalla> Screens;
  std::vector<InfoTask> Tasks;
  std::string StoreListScreenFile, StoreListTaskFile, StoreListDataFile;
  bool DiskDatabase = false;
  int32_t ShownScreenId = -1;
  // The screens of this screen list whose files came whole: each is asked of
  // the instrument once, for the preview or the download, whichever is first.
  std::vector<int32_t> FetchedScreens;
  // The firmware number of the selected measurement's instrument
  // (major x 1000000 + minor x 10000 + build).
  int32_t FirmwareNumber = 0;

  // The line of ListaMedidas that is selected; -1 when none.
  int32_t SelectedMeasurement = -1;
  // The active page of Pestanyas when the download ended.
  DialogPage ActivePage = DialogPage::Measurements;
  // The check marks of CheckListPantallas, one per Screens entry.
  std::vector<bool> CheckedScreens;
  // The selected line of ListaTasks (-1: none) and the folder and file of a task backup or restore.
  int32_t SelectedTask = -1;
  std::string BackupFolder, BackupFileName;
  // When set, the backup job writes BackupFileName (a temporary name in
  // BackupFolder) and its success renames it over this full path.
  std::string BackupTarget;

  // Jobs.
  bool CancelRequested = false;
  uint32_t BytesReceived = 0, BytesToDo = 0;
  std::vector<uint8_t> SetupBuffer;   // 6000 bytes while a setup waits for decoding
  std::vector<uint8_t> LimitsBuffer;  // 532 bytes after a limits query
  DateTime MeasurementStart = 0, MeasurementEnd = 0, Interval = 0, Duration = 0;
  DateTime WindowStart = 0, WindowEnd = 0;
  int32_t FirstRecordIndex = 0, LastRecordIndex = 0;
  int32_t RecordCount = 0;
  uint64_t TrendQueryStart = 0, EventQueryStart = 0;
  int64_t PowerWaveStart = 0, PowerWaveEnd = 0;
  uint8_t DetailedEvents = 0;
  std::vector<EventTime> EventTimes;
  bool EventDetailsCaptured = false;
  uint32_t TrendRecordBytes = 0;
  // The nominal voltage that the event-detail decoding consults; -1 until set.
  double NominalVoltage = -1.0;
  std::string OverviewFile, TrendFile, EventFile, EventListFile, ScreenFile, SetupFile, PowerWaveFile, Report50160File,
      Report32145File, DeviceInfoFile;

  // Selection and preview.
  std::vector<std::unique_ptr<RMSVoltPhN>> PreviewRecords;
  DateTime PreviewStart = 0, PreviewEnd = 0;

  // The selected measurement entry; nullptr when none (or out of range).
  InfoMedida* Selected() {
    if (SelectedMeasurement < 0 || static_cast<size_t>(SelectedMeasurement) >= Measurements.size()) return nullptr;
    return &Measurements[static_cast<size_t>(SelectedMeasurement)];
  }
};

}  // namespace ks::download
