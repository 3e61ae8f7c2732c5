// Status codes of every operation of the instrument link library, and the
// memo line the download dialog shows for each.
#pragma once

#include <cstdint>

namespace zelvo {

enum ResultCode : uint32_t {
  ZLV_NO_ERROR = 0,
  ZLV_INCOMPATIBLE_DLL_FORMAT = 1,
  ZLV_SD_CARD_ERROR = 2,
  ZLV_SD_CARD_NO_ZELVO_DIR = 3,
  ZLV_COMPORT_NOT_OPEN = 4,
  ZLV_INSTRUMENT_NOT_IN_HOLD = 5,
  ZLV_ILLEGAL_FILENAME = 6,
  ZLV_NO_WRITE_ACCESS = 7,
  ZLV_COMMUNICATION_ERROR = 8,
  ZLV_NOT_SUPPORTED = 9,
  ZLV_SD_CARD_FULL = 10,
  ZLV_STORAGE_TYPE_FULL = 11,
  ZLV_SD_NO_WRITE_ACCESS = 12,
  ZLV_INVALID_ID = 13,
  ZLV_INVALID_START_LENGTH = 14,
  ZLV_ILLEGAL_COMPORT = 15,
  ZLV_COMPORT_ALREADY_OPEN = 16,
  ZLV_INCOMPATIBLE_INSTRUMENT = 17,
  ZLV_INSTRUMENT_IN_GPS_MODE = 18,
  ZLV_ILLEGAL_KEYCODE = 19,
  ZLV_NO_VALID_BAUDRATE = 20,
  ZLV_INCOMPATIBLE_SETUP = 21,
  ZLV_NO_DATA_AVAILABLE = 22,
  ZLV_FILE_ACCESS_ERROR = 23,
  ZLV_DEVICE_NOT_ON = 24,
  ZLV_URL_NOT_FOUND = 25,
  ZLV_URL_INVALID = 26,
  ZLV_URL_CONNECTION_ERROR = 27,
  ZLV_URL_CONNECTION_TIMEOUT = 28,
  ZLV_URL_LIB_ERROR = 29,
  ZLV_URL_INTERFACE_FAILED = 30,
  ZLV_URL_COULDNT_RESOLVE_HOST = 31,
  ZLV_URL_HTTP_RETURNED_ERROR = 32,
  ZLV_FOLDER_CHECK_FAIL = 33,
  ZLV_INVALID_SEQUENCE = 34,
  // Warnings: the query's result file holds what is whole, and the caller may
  // keep it. The events, trend records or waveform records of a store end
  // before the count its files promise (ZelvoTavik_QueryStoreShortfall gives
  // both counts); the index of a store folder is damaged (the stores it lost
  // are found by their folders and files and listed after the others).
  ZLV_STORE_ENDS_EARLY = 35,
  ZLV_STORE_INDEX_DAMAGED = 36,
  // A failure: a store's LIMITS.BIN ends in zeros or erased bytes where its
  // frequency limits stand, which a limits set never has all 0 or all 0xFF (a
  // zero-filled tail, as a power loss on a FAT card leaves it, or an erased
  // one, as erased flash reads).
  ZLV_LIMITS_DAMAGED = 37,
  // A failure: a store's SETUP.BIN reads 0 from its channel masks to its end
  // while its trend holds values, which a logger of no channel never writes
  // (a zero-filled tail has taken the channels the trend was logged on).
  ZLV_SETUP_DAMAGED = 38,
  // A failure: a store's MEAS.ADM runs into zeros or erased bytes (0xFF)
  // where a chunk should begin, which the instrument never writes (a
  // zero-filled tail, as a power loss on a FAT card leaves it, or an erased
  // one): the settings it held may be lost.
  ZLV_ADMIN_DAMAGED = 39,
};

inline constexpr int32_t kResultCodeCount = 40;

// Whether a code is one of the warnings above.
inline bool IsResultWarning(int32_t code) { return code == ZLV_STORE_ENDS_EARLY || code == ZLV_STORE_INDEX_DAMAGED; }

// What ended early, as ZelvoTavik_QueryStoreShortfall tells it.
enum StoreShortfallKind : uint32_t {
  kShortfallNone = 0,
  kShortfallEvents = 1,
  kShortfallTrendRecords = 2,
  kShortfallWaveformRecords = 3,
  kShortfallOverviewPixels = 4,
  // The trend goes back in time (a clock set back during the recording): its
  // records are kept at their own times, those at times other records hold
  // left out; ZelvoTavik_QueryTrendTimeStep names the file and the times.
  kShortfallTrendTimeBack = 5,
  // An entry of the trend index gives its records no time (its end is not
  // after its start): they are left out.
  kShortfallTrendIndexDamaged = 6,
  // An entry of the trend index places its file's records outside the store's
  // span (before its setup's start, after the latest time its setup and files
  // allow): they are left out.
  kShortfallTrendOutsideTheStore = 7,
  // An entry of the trend index is erased (0xFF throughout, as erased flash
  // reads): the file it stood for, named no more, gives its records no time;
  // they are left out, the entries after it kept.
  kShortfallTrendIndexEntryErased = 8,
};

// What was wrong with the port when opening it failed (15 or 16), as
// ZelvoTavik_QueryPortFailure tells it with the system's error number.
enum PortFailureKind : uint32_t {
  kPortFailureNone = 0,
  kPortNoDevice = 1,         // the port number names no device
  kPortDeviceMissing = 2,    // no such device (unplugged)
  kPortAccessDenied = 3,     // the user may not open it
  kPortInUse = 4,            // another program (or this one) holds it
  kPortNotATerminal = 5,     // a device or file that is no serial port
  kPortSettingsRefused = 6,  // its line settings could not be applied
  kPortOpenFailed = 7,       // any other failure of the open
};

// The queries whose transfer over the cable ZelvoTavik_QueryTransferPlan
// plans, and what its figure rests on.
enum TransferPlanQuery : uint32_t {
  kPlanTrend = 1,      // id, start, extent: the trend's start and record count
  kPlanEvents = 2,     // id, start, extent: the event detail's start and count
  kPlanPowerWave = 3,  // id, start, extent: the power wave's start and end
  kPlanSetup = 4,      // id: the direct setup
  kPlanLimits = 5,     // id: the direct limits
  kPlanReport = 6,     // id: a standards report (EN 50160 or GOST 32145)
  kPlanScreen = 7,     // id: a stored screen
};
enum TransferPlanBasis : uint32_t {
  kPlanExact = 0,     // the store's indexes tell each file's size
  kPlanAtMost = 1,    // a bound: the largest such file
  kPlanEstimate = 2,  // from the counts of the indexes and the store's size in its list
  kPlanUnknown = 3,   // a file whose size nothing tells yet: the figure leaves it out
};

// The memo line of a code; nullptr for a value outside 0..39.
inline const char* ResultCodeMessage(int32_t code) {
  static const char* const kTexts[kResultCodeCount] = {
      "No error.",
      "The used DLL is not compatible with the data format of the connected instrument.",
      "Unspecified error during reading from SD-Card.",
      "The ZELVO folder is not found at specified location.",
      "Unspecified error with comport.",
      "Instrument is not in HOLD mode.",
      "File already exists.",
      "No read access on specified SD-Card directory.",
      "A communication error has occurred during the data transport.",
      "This function is not available in the current operational mode.",
      "The physical storage is not available.",
      "There is no more ID available in the storage type.",
      "No write access specified SD-Card directory.",
      "The given ID is invalid.",
      "The combination of start time and number of pixels is incompatible or incorrect for the store ID.",
      "Comport not selectable.",
      "Comport is already open.",
      "Connected instrument is not a ZELVO Tavik.",
      "Instrument is off or in GPS mode.",
      "Invalid KeyCommand.",
      "Not valid baudrate.",
      "The used DLL is not compatible with the setup.",
      "Store has no Power Wave data.",
      "Can't access needed file.",
      "Device is powered off.",
      "ZLV_URL_NOT_FOUND",
      "ZLV_URL_INVALID",
      "ZLV_URL_CONNECTION_ERROR",
      "ZLV_URL_CONNECTION_TIMEOUT",
      "ZLV_URL_LIB_ERROR",
      "ZLV_URL_INTERFACE_FAILED",
      "ZLV_URL_COULDNT_RESOLVE_HOST",
      "ZLV_URL_HTTP_RETURNED_ERROR",
      "Folder check fail.",
      "Invalid call sequence.",
      "The store ends early: only what is whole of it can be read.",
      ("The store index is damaged: the stores it has lost are found by their own folders and files and listed after "
       "the others; those it names that are gone are listed as invalid."),
      "The store's LIMITS.BIN is damaged: it ends in zeros or erased bytes where its frequency limits stand.",
      "The store's SETUP.BIN is damaged: it ends in zeros where its logged channels stand, though its trend holds "
      "their values.",
      "The store's MEAS.ADM is damaged: it ends in zeros or erased bytes where its settings stand.",
  };
  return code >= 0 && code < kResultCodeCount ? kTexts[code] : nullptr;
}

// The download dialog's words for a store that ends early, by what ended
// early: %1 the whole count, %2 the count the store's files promise.
inline const char* StoreShortfallMessage(uint32_t kind) {
  switch (kind) {
    case kShortfallEvents: return "The store ends early: %1 of %2 events are whole.";
    case kShortfallTrendRecords: return "The store ends early: %1 of %2 trend records are whole.";
    case kShortfallWaveformRecords: return "The store ends early: %1 of %2 waveform records are whole.";
    case kShortfallOverviewPixels:
      return "The store's overview ends early: the preview shows its %1 whole pixels of %2.";
    case kShortfallTrendTimeBack:
      return "The store's trend goes back in time: %3 starts at %4, before %5, the time of the record before it. %1 "
             "of %2 trend records are whole at times of their own.";
    case kShortfallTrendIndexDamaged:
      return "The store's trend index is damaged: its entry of %3 gives the file's records no time. %1 of %2 trend "
             "records are whole.";
    case kShortfallTrendOutsideTheStore:
      return "The store's trend index is damaged: its entry of %3 gives the file's records times outside the "
             "store's recording. %1 of %2 trend records are whole.";
    case kShortfallTrendIndexEntryErased:
      return "The store's trend index is damaged: one of its entries is erased, so the records of %3 have no time. "
             "%1 of %2 trend records are whole.";
    default: return nullptr;
  }
}
// The words put before a step's (kShortfallTrendTimeBack, ...IndexDamaged,
// ...OutsideTheStore) when the store's trend index has also lost an entry:
// %3 the first file it no longer names.
inline const char* TrendEntryErasedBesideStepMessage() {
  return "The store's trend index is damaged: one of its entries is erased, so the records of %3 have no time.";
}
// Its question whether to keep what is whole of a download, each a whole
// message with its counts: nullptr for a kind the download only tells.
inline const char* StoreShortfallQuestion(uint32_t kind) {
  switch (kind) {
    case kShortfallEvents:
      return "The store ends early: %1 of %2 events are whole.\n\nKeep the whole events and go on with the "
             "download?";
    case kShortfallTrendRecords:
      return "The store ends early: %1 of %2 trend records are whole.\n\nKeep the whole records, each at its own "
             "time, and go on with the download?";
    case kShortfallWaveformRecords:
      return "The store ends early: %1 of %2 waveform records are whole.\n\nKeep the whole records and go on with "
             "the download?";
    case kShortfallTrendTimeBack:
      return "The store's trend goes back in time: %3 starts at %4, before %5, the time of the record before it. %1 "
             "of %2 trend records are whole at times of their own.\n\nKeep the whole records, each at its own time, "
             "and go on with the download?";
    case kShortfallTrendIndexDamaged:
      return "The store's trend index is damaged: its entry of %3 gives the file's records no time. %1 of %2 trend "
             "records are whole.\n\nKeep the whole records, each at its own time, and go on with the download?";
    case kShortfallTrendOutsideTheStore:
      return "The store's trend index is damaged: its entry of %3 gives the file's records times outside the "
             "store's recording. %1 of %2 trend records are whole.\n\nKeep the whole records, each at its own "
             "time, and go on with the download?";
    case kShortfallTrendIndexEntryErased:
      return "The store's trend index is damaged: one of its entries is erased, so the records of %3 have no time. "
             "%1 of %2 trend records are whole.\n\nKeep the whole records, each at its own time, and go on with "
             "the download?";
    default: return nullptr;
  }
}

}  // namespace zelvo
