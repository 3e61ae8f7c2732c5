// The exported setup, limits and device-information queries: the store
// reader finds the store and its files (in every source mode), the decoders
// and writers of setup_store.h do the rest.
#include <cstring>

#include "app/platform/le_io.h"
#include "lib/link/api/instrument_link_app.h"
#include "lib/link/store/setup_store.h"
#include "lib/link/store/store_files.h"

namespace zelvo {

using ks::io::StoreLE;

int32_t InstrumentLinkApp::EnterDataStore(uint32_t storeId) {
  if (storeId > kMaxStoreId) return ZLV_INVALID_ID;
  // Over the serial link the mirror of the data stores, whatever kind was
  // listed last (a store of the screens' mirror has no setup to give).
  std::string root;
  if (int32_t rc = DataStoreRoot(&root)) return rc;
  if (!reader_.EnterFolder(root)) return ZLV_SD_CARD_ERROR;
  char name[16];
  std::snprintf(name, sizeof name, "DAT%05u", static_cast<unsigned>(storeId));
  if (!reader_.EnterFolder(name)) return ZLV_INVALID_ID;
  return ZLV_NO_ERROR;
}

bool InstrumentLinkApp::ReadCurrentStoreFile(const char* name, std::vector<uint8_t>* out) {
  out->clear();
  if (!reader_.OpenStoreFile(name, "rb")) return false;
  std::FILE* f = reader_.storeFile();
  uint8_t chunk[65536];
  bool ok = true;
  for (;;) {
    const size_t got = std::fread(chunk, 1, sizeof chunk, f);
    out->insert(out->end(), chunk, chunk + got);
    if (got < sizeof chunk) {
      ok = !std::ferror(f);
      break;
    }
  }
  reader_.CloseStoreFile();
  return ok;
}

int32_t InstrumentLinkApp::CheckSetupAgainstTrend(uint32_t storeId, DecodedSetup* setup) {
  // Only a setup whose masks and all after them read 0 needs its trend: a
  // whole one fetches nothing more, nor one erased there (damaged whatever
  // its trend holds).
  const std::string root = reader_.RootFolder();
  if (SetupEndsInErasedChannels(*setup)) return CheckSetupChannels(JoinPath(root, DataStoreFolderName(storeId)), setup);
  if (!SetupEndsInZeroedChannels(*setup)) return ZLV_NO_ERROR;
  if (int32_t rc = FetchStoreFiles(storeId, {}, {"TRD.IDX", "TRD.OVR"})) return rc;
  return CheckSetupChannels(JoinPath(root, DataStoreFolderName(storeId)), setup);
}

int32_t InstrumentLinkApp::SetupFileWork(uint32_t storeId, std::FILE* target) {
  int32_t rc = EnterDataStore(storeId);
  if (rc != ZLV_NO_ERROR) return rc;
  std::vector<uint8_t> file;
  reader_.PlanFetch("SETUP.BIN", kSetupFileAtMost);
  if (!ReadCurrentStoreFile("SETUP.BIN", &file)) return ZLV_SD_CARD_ERROR;
  DecodedSetup setup;
  rc = DecodeSetup(file.data(), file.size(), storeId, &setup);
  if (rc == ZLV_NO_ERROR) rc = CheckSetupAgainstTrend(storeId, &setup);
  if (rc != ZLV_NO_ERROR) return rc;
  return WriteSetupFile(target, setup);
}

int32_t InstrumentLinkApp::DeviceInformationWork(uint32_t storeId, std::FILE* target) {
  int32_t rc = EnterDataStore(storeId);
  if (rc != ZLV_NO_ERROR) return rc;
  std::vector<uint8_t> file;
  reader_.PlanFetch("SETUP.BIN", kSetupFileAtMost);
  const bool have = ReadCurrentStoreFile("SETUP.BIN", &file);
  if (!have && reader_.lastTransferFailure() != ZLV_NO_ERROR) return reader_.lastTransferFailure();
  if (int32_t rc = CheckDeviceInformationSource(have ? file.data() : nullptr, file.size())) return rc;
  return WriteDeviceInformation(target, BuildDeviceInformation(file.data(), file.size(), &modelVariant_));
}

int32_t InstrumentLinkApp::DirectSetupWork(uint32_t storeId, int32_t* buffer) {
  int32_t rc = EnterDataStore(storeId);
  if (rc != ZLV_NO_ERROR) return rc;
  DecodedSetup setup;
  std::vector<uint8_t> file;
  rc = ZLV_SD_CARD_ERROR;
  reader_.PlanFetch("SETUP.BIN", kSetupFileAtMost);
  if (ReadCurrentStoreFile("SETUP.BIN", &file)) rc = DecodeSetup(file.data(), file.size(), storeId, &setup);
  if (rc == ZLV_NO_ERROR) rc = CheckSetupAgainstTrend(storeId, &setup);
  if (buffer) {  // the store was found: the buffer is written whatever the result
    StoreLE(reinterpret_cast<uint8_t*>(buffer), uint32_t{1});
    std::memcpy(reinterpret_cast<uint8_t*>(buffer) + 4, setup.bytes, sizeof setup.bytes);
  }
  return rc;
}

int32_t InstrumentLinkApp::DirectLimitsWork(uint32_t storeId, int32_t* buffer) {
  int32_t rc = EnterDataStore(storeId);
  if (rc != ZLV_NO_ERROR) return rc;
  LimitsBlock limits;
  std::vector<uint8_t> file;
  rc = ZLV_SD_CARD_ERROR;
  if (ReadCurrentStoreFile("LIMITS.BIN", &file)) rc = DecodeLimits(file.data(), file.size(), &limits);
  if (buffer) {
    StoreLE(reinterpret_cast<uint8_t*>(buffer), uint32_t{1});
    std::memcpy(reinterpret_cast<uint8_t*>(buffer) + 4, limits.bytes, sizeof limits.bytes);
  }
  return rc;
}

}  // namespace zelvo
