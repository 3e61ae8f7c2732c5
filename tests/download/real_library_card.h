// A card of the store maker in the private temporary folder, with the real
// instrument and database libraries of the build bound: what the end-to-end
// download tests read through. The card goes and the library is unbound
// again at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/download/instrument_library.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/work_folder.h"
#include "tools/store_maker/store_maker.h"

namespace ks::testing {

inline std::string BuiltBinDir() {
  const char* bin = std::getenv("KESTRUM_BIN_DIR");
  return bin ? bin : "bin";
}

class RealLibraryCard {
 public:
  // The card of the store maker's profile, in a folder of that name.
  RealLibraryCard(const std::string& folder, const std::string& profile)
      : path_((std::filesystem::path(PrivateTempFolder()) / folder).string()) {
    SetKestrumDbLibraryPath(BuiltBinDir() + "/libs/libKestrumDB.so");
    zelvotavik::UnloadInstrumentLibrary();
    zelvotavik::SetLibraryPath(BuiltBinDir() + "/libs/libZelvo_Tavik.so");
    std::filesystem::remove_all(path_);
    tavik::store::MakeCard(path_, tavik::store::Profile(profile));
  }
  ~RealLibraryCard() {
    zelvotavik::UnloadInstrumentLibrary();
    zelvotavik::SetLibraryPath("");
    std::filesystem::remove_all(path_);
  }
  RealLibraryCard(const RealLibraryCard&) = delete;
  RealLibraryCard& operator=(const RealLibraryCard&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace ks::testing
