// libFuzzer target: the program's decoders of the instrument library's result
// files. At start the library downloads every store of the fuzz card (store
// lists, device information, overview, event list, event details, trend,
// power wave, reports, the direct setup and limits buffers). An input's first
// byte chooses one of those results of one store, the rest replaces it; the
// decoders then run over the store's results in the download dialog's order
// and import the measurement into a document. Every input must decode or
// stop with a message; the sanitizers catch anything else.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <string>
#include <vector>

#include "app/download/event_decoder.h"
#include "app/download/measurement_import.h"
#include "app/download/overview_decoder.h"
#include "app/download/setup_decoder.h"
#include "app/download/store_list_decoder.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/work_folder.h"
#include "fuzz/download_rig.h"
#include "fuzz/fuzz_folder.h"
#include "tests/download/fake_download_ui.h"

namespace {

namespace dl = ks::download;

class Document final : public dl::DownloadTarget {
 public:
  ks::Measurement& TargetMeasurement() override { return doc_; }
  void SetHasWaveEvents(bool) override {}
  void SetHasRmsEvents(bool) override {}
  void SetTddNeedsScaling(bool) override {}
  void SetUnsavedData(bool) override {}

 private:
  ks::Measurement doc_;
};

// The dialog's decoders in its order, then the import.
void Decode(const kfuzz::Download& d, fake::DecoderRig& rig) {
  dl::DownloadSession& s = rig.session;
  s.StoreListScreenFile = "StoreListScreen.dat";
  s.StoreListTaskFile = "StoreListTask.dat";
  s.StoreListDataFile = "StoreListData.dat";
  dl::QueryStoreList(dl::kStoreScreens, rig.context);
  dl::QueryStoreList(dl::kStoreTasks, rig.context);
  dl::QueryStoreList(dl::kStoreData, rig.context);
  for (size_t i = 0; i < s.Measurements.size(); ++i)
    if (s.Measurements[i].StoreId == static_cast<int32_t>(d.storeId)) s.SelectedMeasurement = static_cast<int32_t>(i);
  dl::InfoMedida* e = s.Selected();
  if (!e) return;
  s.DeviceInfoFile = "DeviceInfo.dat";
  dl::QueryDeviceInformation(s.DeviceConfiguration, rig.context);
  e->OverviewPixels = d.results.overviewPixels;
  e->TrendRecords = d.results.trendRecords;
  e->PixelSeconds = d.results.pixelSeconds;
  s.OverviewFile = "MeasOverview.dat";
  const std::string overview = ks::WorkFolder() + s.OverviewFile;
  if (dl::QueryMeasurementOverview(overview, rig.context) != 0) return;
  if (!rig.state.OverviewParameterIds.empty())
    dl::ReadOverviewPreview(overview, rig.state.OverviewParameterIds.front(), rig.context);
  s.EventListFile = "MeasEventList.dat";
  dl::QueryMeasurementEventList(rig.context);
  rig.ui.SetCheckBox(dl::CheckBox::CBEvents, true, true);
  rig.ui.SetCheckBox(dl::CheckBox::CBDetailedEvents, true, true);
  s.DetailedEvents = 1;
  s.TrendFile = "MeasTrend.dat";
  s.EventFile = "MeasEvent.dat";
  s.PowerWaveFile = "PowerWave.dat";
  s.Report50160File = "Report50160.dat";
  s.Report32145File = "Report32145.dat";
  Document view;
  dl::ImportMeasurement(view, rig.context);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kfuzz::FuzzFolder();  // TMPDIR first, so that the work folder lies inside
  ks::SetKestrumDbLibraryPath(KESTRUM_DB_LIBRARY);
  kfuzz::AllDownloads();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const kfuzz::Downloads& all = kfuzz::AllDownloads();
  const kfuzz::ResultItem& item = all.items[data[0] % all.items.size()];
  const kfuzz::Download& d = all.stores[item.download];
  const std::vector<uint8_t> input(data + 1, data + size);
  if (!ks::RecreateWorkFolder()) std::abort();
  for (const auto& [name, bytes] : d.results.files)
    kfuzz::WriteBytes(ks::WorkFolder() + name, name == item.name ? input : bytes);
  fake::DecoderRig rig;
  rig.session.SetupBuffer = d.results.setup;
  rig.session.LimitsBuffer = d.results.limits;
  // The buffers keep the sizes the library fills; only their bytes come from the input.
  if (item.name == kfuzz::kSetupBuffer || item.name == kfuzz::kLimitsBuffer) {
    std::vector<uint8_t>& buffer =
        item.name == kfuzz::kSetupBuffer ? rig.session.SetupBuffer : rig.session.LimitsBuffer;
    std::fill(buffer.begin(), buffer.end(), 0);
    std::copy_n(input.begin(), std::min(input.size(), buffer.size()), buffer.begin());
  }
  try {
    Decode(d, rig);
  } catch (const std::exception&) {
    // A result file that ends early: the dialog shows the text and stops.
  }
  return 0;
}
