// The download of a whole data store as the dialog and the import run it,
// for tests: the data list, the selection of its first store (pixel
// information, overview), the trend of all its records, the direct setup, and
// a test-side import of the trend into a database-backed container.
#pragma once

#include <gtest/gtest.h>

#include "app/download/instrument_library.h"
#include "app/download/overview_decoder.h"
#include "app/download/setup_decoder.h"
#include "app/download/store_list_decoder.h"
#include "app/download/trend_decoder.h"
#include "app/model/work_folder.h"
#include "tests/download/fake_download_ui.h"

namespace fake {

// The library is initialised and on the store folder (or connected).
inline ks::download::TrendDecodeResult DownloadWholeStore(ks::vector& records, ks::Configuration& config,
                                                          ks::DateTime* firstPixelTime = nullptr) {
  namespace dl = ks::download;
  namespace zt = ks::zelvotavik;
  DecoderRig rig;
  dl::DownloadSession& s = rig.session;
  s.StoreListDataFile = dl::NewResultFileName("StoreListData", "dat");
  uint32_t found = 0;
  EXPECT_EQ(zt::QueryStoreList(dl::kStoreData, 0, 0, &found, ks::WorkFolder(), s.StoreListDataFile), 0);
  dl::QueryStoreList(dl::kStoreData, rig.context);
  if (s.Measurements.empty()) {
    ADD_FAILURE() << "no store listed";
    return {};
  }
  s.SelectedMeasurement = 0;
  dl::InfoMedida& e = s.Measurements[0];
  EXPECT_EQ(zt::QueryTrendPixelInfo(e.StoreId, &e.OverviewPixels, &e.TrendRecords, &e.PixelSeconds), 0);
  s.OverviewFile = dl::NewResultFileName("MeasOver", "dat");
  EXPECT_EQ(zt::QueryMeasurementOverview(e.StoreId, ks::WorkFolder(), s.OverviewFile), 0);
  EXPECT_EQ(dl::QueryMeasurementOverview(ks::WorkFolder() + s.OverviewFile, rig.context), 0);
  s.TrendFile = dl::NewResultFileName("MeasTrend", "dat");
  s.FirstRecordIndex = 0;
  s.RecordCount = e.TrendRecords;
  s.TrendQueryStart = e.FirstPixelMs;
  EXPECT_EQ(zt::QueryMeasurementTrend(e.StoreId, s.TrendQueryStart, static_cast<uint32_t>(s.RecordCount),
                                      ks::WorkFolder(), s.TrendFile),
            0);
  s.SetupBuffer.assign(dl::kSetupBufferBytes, 0);
  EXPECT_EQ(zt::QueryDirectSetup(e.StoreId, s.SetupBuffer.data()), 0);

  // The import's share: the view's configuration, then the trend.
  config.Tipo = '5';
  config.Topol = e.Topology;
  config.appMode = static_cast<int32_t>(e.AppMode);
  config.recordingInterval = s.Interval;
  config.measName = e.Description;
  dl::QueryDirectSetup(config, rig.context);
  records.SetOwnerDeviceType('5');
  std::vector<ks::OwnedRecord> events;
  const dl::TrendDecodeResult r = dl::QueryMeasurementTrend(records, config, events, rig.context);
  EXPECT_TRUE(rig.ui.messages.empty()) << rig.ui.messages.front();
  if (firstPixelTime) *firstPixelTime = rig.state.FirstPixelTime;
  return r;
}

}  // namespace fake
