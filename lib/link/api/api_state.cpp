#include "lib/link/api/api_state.h"

#include <initializer_list>

#include "kestrum/result_code.h"

namespace zelvo {
namespace {

bool In(int32_t call, std::initializer_list<int32_t> calls) {
  for (int32_t c : calls)
    if (c == call) return true;
  return false;
}

bool IsStoreList(int32_t call) { return call >= kCallStoreListData && call <= kCallStoreListTasks; }

}  // namespace

std::optional<int32_t> ApiNextState(int32_t state, int32_t call) {
  if (call < 0 || call >= kApiCallIdCount) return std::nullopt;
  switch (state) {
    case kStateLoaded:
      if (call == kCallInitDll) return kStateInitialising;
      if (In(call, {kCallStartUp, kCallCancelDll, kCallDisconnect, kCallQueryDllDataRevision})) return state;
      return std::nullopt;
    case kStateInitialising:
      if (call == kCallCancelDll) return kStateLoaded;
      if (call == kCallMakeBaseFolders) return kStateReady;
      if (In(call, {kCallStartUp, kCallInitDll, kCallQueryDllDataRevision})) return state;
      return std::nullopt;
    case kStateReady:
      if (call == kCallCancelDll) return kStateLoaded;
      if (call == kCallOpenFolder) return kStateFolderOpen;
      if (call == kCallInitCommunication) return kStatePortFound;
      if (In(call, {kCallStartUp, kCallInitDll, kCallQueryDllDataRevision, kCallMakeBaseFolders})) return state;
      return std::nullopt;
    case kStateFolderOpen:
      if (call == kCallCancelDll) return kStateLoaded;
      if (IsStoreList(call)) return kStateStoreListed;
      if (In(call, {kCallInitDll, kCallOpenFolder, kCallBackupStore, kCallRestoreStore, kCallQueryDllDataRevision,
                    kCallDebugCheckFolder, kCallMakeBaseFolders}))
        return state;
      return std::nullopt;
    case kStatePortFound:
      if (call == kCallCancelDll) return kStateLoaded;
      if (call == kCallConnect) return kStateConnected;
      if (In(call, {kCallInitCommunication, kCallDisconnect, kCallQueryDllDataRevision, kCallMakeBaseFolders}))
        return state;
      return std::nullopt;
    case kStateConnected:
      if (call == kCallCancelDll) return kStateLoaded;
      if (call == kCallDisconnect) return kStatePortFound;
      if (IsStoreList(call)) return kStateStoreListed;
      if (In(call,
             {kCallConnect, kCallQueryInstrumentMode, kCallInstrumentHold, kCallQueryCurrentScreen, kCallSendKeyCommand,
              kCallQueryDllDataRevision, kCallQueryInstrumentDataRevision, kCallQueryScreen}))
        return state;
      return std::nullopt;
    case kStateStoreListed:
      if (call == kCallCancelDll) return kStateLoaded;
      if (call == kCallDisconnect) return kStatePortFound;
      if (call == kCallQueryOverview) return kStateMeasurementSelected;
      if (IsStoreList(call)) return state;
      if (In(call, {kCallOpenFolder, kCallBackupStore, kCallRestoreStore, kCallConnect, kCallQueryTrendPixelInfo,
                    kCallQueryScreen, kCallQuerySetup, kCallQueryDirectLimits, kCallQueryDeviceInformation}))
        return state;
      return std::nullopt;
    case kStateMeasurementSelected:
      if (call == kCallCancelDll) return kStateLoaded;
      if (call == kCallDisconnect) return kStatePortFound;
      if (call == kCallQueryEventList) return kStateEventsListed;
      return state;
    case kStateEventsListed:
      if (call == kCallCancelDll) return kStateLoaded;
      if (call == kCallDisconnect) return kStatePortFound;
      return state;
    default: return std::nullopt;
  }
}

int32_t ApiState::operator()(int32_t callId, ApiPhase phase) {
  int32_t current = state_.load();
  for (;;) {
    std::optional<int32_t> next = ApiNextState(current, callId);
    if (!next) return ZLV_INVALID_SEQUENCE;
    if (phase == ApiPhase::Check) return ZLV_NO_ERROR;
    // A cancel from another thread may have reset the state meanwhile: judge
    // the call again against the state it finds then.
    if (state_.compare_exchange_weak(current, *next)) return ZLV_NO_ERROR;
  }
}

}  // namespace zelvo
