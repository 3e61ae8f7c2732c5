// The C interface of libZelvo_Tavik.so. The program binds every export by
// name with dlsym; this header gives the prototypes and the pointer types.
// Texts that name folders, files and addresses are UTF-8; the identification
// buffers are 8-bit text.
#pragma once

#include <cstdint>

#include "kestrum/result_code.h"

#define ZELVO_TAVIK_EXPORT extern "C" __attribute__((visibility("default")))

#define ZELVO_TAVIK_EXPORTS(X)                                                                                         \
  X(int32_t, ZelvoTavik_InitDLL, (const char* baseFolder))                                                             \
  X(int32_t, ZelvoTavik_CancelDLL, (void))                                                                             \
  X(int32_t, ZelvoTavik_OpenFolder, (const char* pathOrUrl))                                                           \
  X(int32_t, ZelvoTavik_BackupStore, (uint32_t storeType, uint32_t storeId, const char* folder, const char* fileName)) \
  X(int32_t, ZelvoTavik_RestoreStore,                                                                                  \
    (uint32_t storeType, uint32_t storeId, const char* folder, const char* fileName))                                  \
  X(int32_t, ZelvoTavik_InitCommunication, (uint32_t comPort, uint32_t baud, uint8_t keepProbedRate, char* idText))    \
  X(int32_t, ZelvoTavik_Connect, (uint32_t comPort, uint32_t baud, char* idText))                                      \
  X(int32_t, ZelvoTavik_Disconnect, (void))                                                                            \
  X(int32_t, ZelvoTavik_QueryInstrumentMode, (int32_t * mode))                                                         \
  X(int32_t, ZelvoTavik_InstrumentHold, (void))                                                                        \
  X(int32_t, ZelvoTavik_QueryCurrentScreen, (const char* folder, const char* fileName))                                \
  X(int32_t, ZelvoTavik_SendKeyCommand, (uint32_t key))                                                                \
  X(int32_t, ZelvoTavik_QueryDLLDataRevisionNr, (int32_t * revision))                                                  \
  X(int32_t, ZelvoTavik_QueryInstrumentDataRevisionNr, (uint32_t * revision))                                          \
  X(int32_t, ZelvoTavik_QueryStoreList,                                                                                \
    (uint32_t storeType, uint32_t first, uint32_t count, uint32_t * found, const char* folder, const char* fileName))  \
  X(int32_t, ZelvoTavik_QueryMeasurementOverview, (uint32_t storeId, const char* folder, const char* fileName))        \
  X(int32_t, ZelvoTavik_QueryMeasurementTrend,                                                                         \
    (uint32_t storeId, uint64_t start, uint32_t count, const char* folder, const char* fileName))                      \
  X(int32_t, ZelvoTavik_QueryMeasurementEvent,                                                                         \
    (uint32_t storeId, uint64_t start, uint32_t count, uint8_t flag, const char* folder, const char* fileName))        \
  X(int32_t, ZelvoTavik_QueryMeasurementEventList, (uint32_t storeId, const char* folder, const char* fileName))       \
  X(int32_t, ZelvoTavik_QueryMeasurementPQM, (uint32_t a, uint32_t b, uint32_t c))                                     \
  X(int32_t, ZelvoTavik_QueryScreen, (uint32_t screenId, const char* folder, const char* fileName))                    \
  X(int32_t, ZelvoTavik_QueryBytesReceivedToDo, (int32_t * received, int32_t * toDo))                                  \
  X(int32_t, ZelvoTavik_QueryTrendPixelInfo,                                                                           \
    (uint32_t storeId, int32_t * overviewPixels, int32_t * trendPixels, int32_t * third))                              \
  X(int32_t, ZelvoTavik_QuerySetup, (uint32_t storeId, const char* folder, const char* fileName))                      \
  X(int32_t, ZelvoTavik_QueryDirectSetup, (uint32_t storeId, int32_t * buffer))                                        \
  X(int32_t, ZelvoTavik_QueryDirectLimits, (uint32_t storeId, int32_t * buffer))                                       \
  X(int32_t, ZelvoTavik_QueryPowerWave,                                                                                \
    (uint32_t storeId, int64_t start, int64_t end, const char* folder, const char* fileName))                          \
  X(int32_t, ZelvoTavik_Query50160Report, (uint32_t storeId, const char* folder, const char* fileName))                \
  X(int32_t, ZelvoTavik_QueryDirect50160Report, (uint32_t storeId, uint32_t * buffer))                                 \
  X(int32_t, ZelvoTavik_Query32145Report, (uint32_t storeId, const char* folder, const char* fileName))                \
  X(int32_t, ZelvoTavik_QueryDeviceInformation, (uint32_t storeId, const char* folder, const char* fileName))          \
  X(int32_t, ZelvoTavik_GetDLLMode, (void))                                                                            \
  X(int32_t, ZelvoTavik_SetDLLMode, (int32_t mode))                                                                    \
  X(int32_t, Debug_CheckZelvoFolder, (uint32_t a, uint32_t b, uint32_t c))                                             \
  X(int32_t, Debug_RegenerateTrendIdx, (uint32_t a, uint32_t b))                                                       \
  X(int32_t, ZelvoTavik_SetPortDevice, (uint32_t port, const char* devicePath))                                        \
  X(int32_t, ZelvoTavik_QueryStoreShortfall, (uint32_t * kind, uint32_t * whole, uint32_t * promised))                 \
  X(int32_t, ZelvoTavik_QueryTrendTimeStep, (uint32_t * fileNumber, uint64_t * atMs, uint64_t * afterMs))              \
  X(int32_t, ZelvoTavik_QueryTrendErasedEntry, (uint32_t * fileNumber))                                                \
  X(int32_t, ZelvoTavik_QueryPortFailure, (uint32_t * kind, int32_t * systemError))                                    \
  X(int32_t, ZelvoTavik_QueryTransferPlan,                                                                             \
    (uint32_t query, uint32_t id, uint64_t start, uint64_t extent, uint32_t * bytes, uint32_t * files,                 \
     uint32_t * basis))                                                                                                \
  X(const char*, ZelvoTavik_Version, (void))

#define ZELVO_TAVIK_DECLARE(ret, name, args) ZELVO_TAVIK_EXPORT ret name args;
ZELVO_TAVIK_EXPORTS(ZELVO_TAVIK_DECLARE)
#undef ZELVO_TAVIK_DECLARE

namespace zelvo {
#define ZELVO_TAVIK_POINTER_TYPE(ret, name, args) using name##_fn = ret(*) args;
ZELVO_TAVIK_EXPORTS(ZELVO_TAVIK_POINTER_TYPE)
#undef ZELVO_TAVIK_POINTER_TYPE

// ZelvoTavik_QueryStoreShortfall: after a store query that answered
// ZLV_STORE_ENDS_EARLY, what ended early (a StoreShortfallKind), how many of
// it are whole and how many the store promised; kShortfallNone and 0, 0 after
// any other answer. ZLV_COMMUNICATION_ERROR for a null address. For the
// overview the promise is the overview pixel count of the last pixel
// information: an overview file cut inside a pixel keeps that count of whole
// pixels (whole equals promised) and has lost what came after them.

// ZelvoTavik_QueryTrendTimeStep: after a store query that answered
// ZLV_STORE_ENDS_EARLY for a trend that goes back in time or has a damaged
// index entry (kShortfallTrendTimeBack, kShortfallTrendIndexDamaged,
// kShortfallTrendOutsideTheStore, kShortfallTrendIndexEntryErased), the
// number of the trend file where it does (TRD%05u.DAT), the time its index
// entry gives its first record (for an entry of no time of the store's, or
// the file of an erased entry, the interval after the latest record before
// it) and the time of the latest record before it (instrument milliseconds; 0
// when none is); 0, 0, 0 after any other answer.
// ZLV_COMMUNICATION_ERROR for a null address.

// ZelvoTavik_QueryTrendErasedEntry: after a store query that answered
// ZLV_STORE_ENDS_EARLY for a trend whose shortfall names a step
// (kShortfallTrendTimeBack, kShortfallTrendIndexDamaged,
// kShortfallTrendOutsideTheStore) while its index has also lost an entry
// (erased), the number of the first trend file the index no longer names,
// whose records have no time; the shortfall's counts are those of both.
// 0xFFFF after any other answer. ZLV_COMMUNICATION_ERROR for a null address.

// ZelvoTavik_QueryPortFailure: after an InitCommunication or Connect that
// answered ZLV_ILLEGAL_COMPORT or ZLV_COMPORT_ALREADY_OPEN because the port
// could not be opened, what was wrong with it (a PortFailureKind) and the
// system's error number (0 without one); kPortFailureNone and 0 after one
// that opened its port. ZLV_COMMUNICATION_ERROR for a null address.

// ZelvoTavik_QueryTransferPlan: over the cable, before a query runs, the
// bytes of block data it will bring (what ZelvoTavik_QueryBytesReceivedToDo
// counts), the files it will fetch (each one command exchange more on the
// line) and what the figure rests on (a TransferPlanBasis; a file whose size
// nothing tells yet is left out of the figure and makes it kPlanUnknown).
// query is a TransferPlanQuery with its arguments; nothing is fetched. The
// files this connection holds already bring nothing. ZLV_NOT_SUPPORTED away
// from the cable (a card has no line to wait for) and for an unknown query;
// ZLV_INVALID_ID for an id above 65535; ZLV_COMMUNICATION_ERROR for a null
// address.

// The data revision of the instrument store that this library reads.
inline constexpr int32_t kDllDataRevision = 16;
}  // namespace zelvo
