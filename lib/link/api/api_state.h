// The call-state machine of the library: before each export it decides
// whether the call is allowed in the current state, and afterwards it moves
// to the call's next state.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

namespace zelvo {

// States as the machine numbers them. 3, 5 and 6 never occur.
enum ApiStateId : int32_t {
  kStateLoaded = 0,
  kStateInitialising = 1,
  kStateReady = 2,
  kStateFolderOpen = 4,
  kStatePortFound = 7,
  kStateConnected = 8,
  kStateStoreListed = 9,
  kStateMeasurementSelected = 10,
  kStateEventsListed = 11,
};

// Call ids, the first argument of every check.
enum ApiCallId : int32_t {
  kCallStartUp = 0,
  kCallInitDll = 1,
  kCallCancelDll = 2,
  kCallOpenFolder = 3,
  kCallBackupStore = 4,
  kCallRestoreStore = 5,
  kCallInitCommunication = 6,
  kCallConnect = 7,
  kCallDisconnect = 8,
  kCallQueryInstrumentMode = 9,
  kCallInstrumentHold = 10,
  kCallQueryCurrentScreen = 11,
  kCallSendKeyCommand = 12,
  kCallQueryDllDataRevision = 13,
  kCallQueryInstrumentDataRevision = 14,
  kCallStoreListData = 15,
  kCallStoreListScreens = 16,
  kCallStoreListLimits = 17,
  kCallStoreListTasks = 18,
  kCallQueryTrendPixelInfo = 19,
  kCallQueryOverview = 20,
  kCallQueryTrend = 21,
  kCallQueryEvent = 22,
  kCallQueryEventList = 23,
  kCallQueryScreen = 24,
  kCallQuerySetup = 25,
  kCallQueryDirectLimits = 26,
  kCallQueryPowerWave = 27,
  kCallQuery50160Report = 28,
  kCallQuery32145Report = 29,
  kCallQueryDeviceInformation = 30,
  kCallDebugCheckFolder = 31,
  kCallMakeBaseFolders = 32,
};

inline constexpr int32_t kApiCallIdCount = 33;

enum class ApiPhase { Check = 0, Commit = 1 };

// The state a call leads to from `state`, or none when the call is refused
// there. A call that keeps the state gives the state itself.
std::optional<int32_t> ApiNextState(int32_t state, int32_t callId);

// The machine itself. The state is atomic because the cancel export may come
// from another thread while an export runs.
class ApiState {
 public:
  // 0 when allowed (and, in the commit phase, the state moved), else 34.
  int32_t operator()(int32_t callId, ApiPhase phase);
  int32_t Check(int32_t callId) { return (*this)(callId, ApiPhase::Check); }
  int32_t Commit(int32_t callId) { return (*this)(callId, ApiPhase::Commit); }

  int32_t state() const { return state_.load(); }
  void ForceState(int32_t s) { state_.store(s); }  // for tests

 private:
  std::atomic<int32_t> state_{kStateLoaded};
};

}  // namespace zelvo
