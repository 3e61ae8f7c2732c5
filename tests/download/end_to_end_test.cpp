// A store-maker card through the real instrument library: from a card folder
// and through the simulator's serial mirror, the lists, the device and pixel
// information, the overview and the direct setup decode to the values the
// card was made with.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <ctime>
#include <filesystem>

#include "app/download/download_connection.h"
#include "app/download/download_session.h"
#include "app/download/instrument_library.h"
#include "app/download/overview_decoder.h"
#include "app/download/setup_decoder.h"
#include "app/download/store_list_decoder.h"
#include "app/model/util_time.h"
#include "app/model/work_folder.h"
#include "tests/download/fake_download_ui.h"
#include "tools/simulator/sim_process.h"
#include "tools/store_maker/store_maker.h"

namespace dl = ks::download;
namespace zt = ks::zelvotavik;
namespace ts = tavik::store;

namespace {

std::string LibraryPath() {
  const char* bin = std::getenv("KESTRUM_BIN_DIR");
  return std::string(bin ? bin : "bin") + "/libs/libZelvo_Tavik.so";
}

struct FileTime {
  int year, month, day, hour, minute, second;
};
FileTime ModificationTime(const std::string& path, bool utc) {
  struct stat st {};
  stat(path.c_str(), &st);
  tm t{};
  if (utc)
    gmtime_r(&st.st_mtime, &t);
  else
    localtime_r(&st.st_mtime, &t);
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ks::RecreateWorkFolder());
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath(LibraryPath());
    card_ = (std::filesystem::path(ks::PrivateTempFolder()) / "card").string();
    std::filesystem::remove_all(card_);
    ts::MakeCard(card_, made_);
  }
  void TearDown() override {
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath("");
    std::filesystem::remove_all(card_);
  }

  // The store list of a kind, queried and decoded.
  void List(dl::StoreKind kind) {
    const char* stems[] = {"StoreListScreen", "", "StoreListTask", "StoreListData"};
    std::string name = dl::NewResultFileName(stems[kind], "dat");
    (kind == dl::kStoreScreens ? rig.session.StoreListScreenFile
     : kind == dl::kStoreTasks ? rig.session.StoreListTaskFile
                               : rig.session.StoreListDataFile) = name;
    uint32_t found = 0;
    ASSERT_EQ(zt::QueryStoreList(kind, 0, 0, &found, ks::WorkFolder(), name), 0);
    dl::QueryStoreList(kind, rig.context);
  }
  // A card's store folder, opened afresh.
  void OpenCardFolder(const char* folder) {
    ASSERT_EQ(zt::CancelDLL(), 0);
    ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
    ASSERT_EQ(zt::OpenFolder(card_ + "/ZELVO/" + folder + "/"), 0);
  }

  // What selecting a measurement asks and decodes, then its setup.
  void Select(size_t index) {
    dl::DownloadSession& s = rig.session;
    s.SelectedMeasurement = static_cast<int32_t>(index);
    dl::InfoMedida& e = s.Measurements.at(index);
    s.DeviceConfiguration = ks::Configuration();
    s.DeviceInfoFile = dl::NewResultFileName("DeviceInfo", "dat");
    ASSERT_EQ(zt::QueryDeviceInformation(e.StoreId, ks::WorkFolder(), s.DeviceInfoFile), 0);
    ASSERT_EQ(dl::QueryDeviceInformation(s.DeviceConfiguration, rig.context), 0);
    ASSERT_EQ(zt::QueryTrendPixelInfo(e.StoreId, &e.OverviewPixels, &e.TrendRecords, &e.PixelSeconds), 0);
    s.OverviewFile = dl::NewResultFileName("MeasOver", "dat");
    rig.ui = fake::DownloadUiLog();
    ASSERT_EQ(zt::QueryMeasurementOverview(e.StoreId, ks::WorkFolder(), s.OverviewFile), 0);
    ASSERT_EQ(dl::QueryMeasurementOverview(ks::WorkFolder() + s.OverviewFile, rig.context), 0);
    s.PreviewRecords.clear();
    if (rig.ui.firstParameterSelections) {
      const int32_t id = rig.ui.lists[dl::ListControl::ListaParametros].at(0).second;
      ASSERT_EQ(dl::ReadOverviewPreview(ks::WorkFolder() + s.OverviewFile, id, rig.context), 0);
    }
    s.SetupBuffer.assign(dl::kSetupBufferBytes, 0xAA);
    s.SetupBuffer[12] = 0;
    ASSERT_EQ(zt::QueryDirectSetup(e.StoreId, s.SetupBuffer.data()), 0);
    view_ = ks::Configuration();
    view_.appMode = static_cast<int32_t>(e.AppMode);
    ASSERT_EQ(dl::QueryDirectSetup(view_, rig.context), 0);
    EXPECT_TRUE(rig.ui.messages.empty()) << rig.ui.messages.front();
  }

  // The line of a store id in the measurement list.
  size_t IndexOf(uint32_t storeId) const {
    for (size_t i = 0; i < rig.session.Measurements.size(); ++i)
      if (rig.session.Measurements[i].StoreId == static_cast<int16_t>(storeId)) return i;
    ADD_FAILURE() << "store " << storeId << " not listed";
    return 0;
  }

  void ExpectLogger(const ts::DataStore& made) {
    const size_t index = IndexOf(made.id);
    Select(index);
    const dl::InfoMedida& e = rig.session.Measurements[index];
    const ks::Configuration& d = rig.session.DeviceConfiguration;
    EXPECT_EQ(d.deviceType, made.device.type);
    EXPECT_EQ(d.fw, made.device.firmware);
    EXPECT_EQ(d.firmwareNumber, 5010023);
    EXPECT_EQ(d.deviceInfoText3, made.device.firmwareDate);
    EXPECT_EQ(d.ns, made.device.serial);
    EXPECT_EQ(d.client, made.device.owner);
    EXPECT_EQ(d.notes, std::vector<std::string>{made.device.site});
    EXPECT_EQ(d.recordingLocation, made.device.address);
    EXPECT_EQ(d.deviceInfoText9, "01/08/2010");  // serial 1400xxxx

    EXPECT_EQ(e.OverviewPixels, static_cast<int32_t>(made.pixels));
    EXPECT_EQ(e.TrendRecords, static_cast<int32_t>(made.records));
    EXPECT_EQ(e.PixelSeconds, static_cast<int32_t>(made.pixelSeconds));

    const uint64_t firstPixel = uint64_t{made.startSeconds} * 1000 + made.startMs;
    const uint64_t interval = uint64_t{made.IntervalSeconds()} * 1000;
    EXPECT_EQ(e.TopologyCode, made.configuration & 0xFF);
    EXPECT_EQ(e.Topology, 0);
    EXPECT_EQ(e.StoreVersion, made.revision);
    EXPECT_EQ(e.FrequencyCode, static_cast<float>(made.setup.fDin));
    EXPECT_EQ(e.ParameterCount, made.parameters.size());
    EXPECT_EQ(e.LoggerDuration, made.duration);
    EXPECT_EQ(e.IntervalCode, made.interval);
    EXPECT_EQ(e.AppMode, made.appMode);
    EXPECT_EQ(e.FirstPixelMs, firstPixel);
    EXPECT_EQ(e.StartMs, firstPixel - interval);
    EXPECT_EQ(e.StopMs, firstPixel + (made.records - 1) * interval);
    const dl::CalendarTime t = dl::CalendarFromInstrumentTime(e.StartMs);
    EXPECT_EQ(std::make_tuple(e.Year, e.Month, e.Day, e.Hour), std::make_tuple(t.year, t.month, t.day, t.hour));
    EXPECT_DOUBLE_EQ(rig.session.Interval * 86400, made.IntervalSeconds());
    EXPECT_EQ(rig.state.OverviewParameterIds, (std::vector<int32_t>{1, 6, 4}));
    EXPECT_EQ(rig.ui.Lines(dl::ListControl::ListaParametros),
              (std::vector<std::string>{"Vrms ph-n", "Arms", "Frequency"}));
    EXPECT_EQ(rig.session.TrendRecordBytes, 184u + 184u + 32u);
    EXPECT_EQ(rig.state.TrendScaling(6, 3), (dl::ScalingPair{double{0.02f}, 1.0}));
    EXPECT_EQ(rig.state.TrendScaling(4, 0),
              (dl::ScalingPair{double{made.parameters[2].factor[0]}, double{made.parameters[2].offset[0]}}));
    EXPECT_EQ(rig.ui.configuration, "Wye mode");
    EXPECT_EQ(rig.ui.appMode, "Logger");

    // The preview of parameter 1: one record per pixel and one at the end.
    ASSERT_EQ(rig.session.PreviewRecords.size(), made.pixels + 1);
    for (uint32_t p = 0; p < made.pixels; ++p) {
      const ks::RMSVoltPhN& r = *rig.session.PreviewRecords[p];
      EXPECT_EQ(r.mask, 0x0F);
      for (uint32_t c = 0; c < 4; ++c) {
        // By the voltage's scaling of the channel (a factor and an offset).
        const ts::Parameter& volts = made.parameters[0];
        auto value = [&](uint32_t w) {
          return static_cast<float>(static_cast<int16_t>(ts::OverviewWord(made, p, c, w)) * double{volts.factor[c]} +
                                    double{volts.offset[c]});
        };
        EXPECT_EQ(r.minValues[c], value(0)) << p << " " << c;
        EXPECT_EQ(r.maxValues[c], value(1)) << p << " " << c;
        EXPECT_EQ(r.avgValues[c], value(2)) << p << " " << c;
        // The card's words by meaning: the average lies between minimum and maximum.
        EXPECT_LT(r.minValues[c], r.avgValues[c]) << p << " " << c;
        EXPECT_LT(r.avgValues[c], r.maxValues[c]) << p << " " << c;
      }
    }
    EXPECT_EQ(rig.session.PreviewRecords.back()->timeStamp, ks::InstrumentTimeToDateTime(e.StopMs));

    // The direct setup.
    EXPECT_EQ(view_.VNom, made.setup.uDin);
    EXPECT_EQ(view_.CNom, made.setup.phaseAmpRange);
    EXPECT_EQ(view_.FNom, 50.0f);
    EXPECT_EQ(std::make_tuple(view_.pm, view_.pd, view_.cm, view_.NomFa), std::make_tuple(2, 1, 0, 'U'));
    EXPECT_EQ(view_.curr, u"EUR");
    EXPECT_EQ(view_.tariffs[1].periodStart, 3.0f);
    EXPECT_EQ(view_.tariffs[1].rate, 4.0f);
    EXPECT_EQ(view_.phaseInputs.clampType, made.setup.phaseClampType);
    EXPECT_EQ(view_.neutralInputs.clampType, made.setup.neutralClampType);
    EXPECT_EQ(view_.neutralInputs.clampScale, made.setup.neutralClamp);
    EXPECT_EQ(view_.phaseInputs.nominalRange, 1000);
    EXPECT_EQ(view_.neutralInputs.sensitivity, made.setup.neutralAtt);
    EXPECT_EQ(e.SetupVersion, 3);
    EXPECT_EQ(e.PowerDisplay, 1);
    EXPECT_EQ(std::string(e.Currency.data(), 3), "EUR");
  }

  void ExpectMonitor(const ts::DataStore& made) {
    const size_t index = IndexOf(made.id);
    Select(index);
    const dl::InfoMedida& e = rig.session.Measurements[index];
    EXPECT_EQ(rig.session.DeviceConfiguration.deviceType, "Zelvo Tavik");  // no device texts before revision 13
    EXPECT_EQ(e.OverviewPixels, 0);
    EXPECT_EQ(e.TrendRecords, 1008);
    const uint64_t start = uint64_t{made.monitorStartSeconds} * 1000 + made.monitorStartMs;
    EXPECT_EQ(e.TopologyCode, made.configuration & 0xFF);
    EXPECT_EQ(e.Topology, 5);
    EXPECT_EQ(e.StoreVersion, made.revision);
    EXPECT_EQ(e.FrequencyCode, 1.0f);
    EXPECT_EQ(e.ParameterCount, made.monitorParameters.size());
    EXPECT_EQ(e.AppMode, 1u);
    EXPECT_EQ(e.IntervalCode, 14u);
    EXPECT_EQ(e.StartMs, start);
    EXPECT_EQ(e.FirstPixelMs, start);
    EXPECT_EQ(e.StopMs, uint64_t{made.monitorStopSeconds} * 1000 + made.monitorStopMs);
    EXPECT_EQ(rig.state.OverviewParameterIds, (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(rig.ui.Lines(dl::ListControl::ListaParametros), (std::vector<std::string>{"Vrms ph-ph", "Frequency"}));
    EXPECT_EQ(rig.state.TrendScaling(1, 2), (dl::ScalingPair{double{0.1f}, 0.0}));
    EXPECT_EQ(rig.ui.monitorNotices, 1);
    EXPECT_TRUE(rig.session.PreviewRecords.empty());
    EXPECT_EQ(view_.VNom, made.setup.uDin);
    EXPECT_EQ(view_.FNom, 60.0f);
  }

  fake::DecoderRig rig;
  ts::Card made_ = ts::Profile("download");
  std::string card_;
  ks::Configuration view_;
};

TEST_F(EndToEnd, CardFolder) {
  ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
  ASSERT_EQ(zt::OpenFolder(card_ + "/ZELVO/SCREENS/"), 0);
  List(dl::kStoreScreens);
  ASSERT_EQ(rig.session.Screens.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const dl::InfoPantalla& s = rig.session.Screens[i];
    EXPECT_EQ(s.StoreId, made_.screens[i].id);
    EXPECT_EQ(s.Description, made_.screens[i].name);
    const FileTime t = ModificationTime(card_ + "/ZELVO/SCREENS/SCRN000" + std::to_string(s.StoreId) + ".INT", false);
    EXPECT_EQ(std::make_tuple(int(s.Year), int(s.Month), int(s.Day), int(s.Hour), int(s.Minute), int(s.Second)),
              std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second));
  }
  OpenCardFolder("TASKS");
  List(dl::kStoreTasks);
  ASSERT_EQ(rig.session.Tasks.size(), 1u);
  EXPECT_EQ(rig.session.Tasks[0].Description, "Task one");

  OpenCardFolder("DATA");
  List(dl::kStoreData);
  ASSERT_EQ(rig.session.Measurements.size(), 3u);
  EXPECT_EQ(rig.session.Measurements[0].Description, made_.stores[0].title);
  EXPECT_EQ(rig.session.Measurements[1].Description, made_.stores[1].title);
  EXPECT_EQ(rig.session.Measurements[2].Description, "Invalid Store");
  EXPECT_EQ(rig.ui.Lines(dl::ListControl::ListaMedidas).size(), 3u);
  ExpectLogger(made_.stores[0]);
  ExpectMonitor(made_.stores[1]);
}

TEST_F(EndToEnd, SerialMirror) {
  tavikSim::SimProcess sim;
  const std::string dev = sim.Start({"--store", card_});
  ASSERT_EQ(zt::SetPortDevice(5, dev), 0);
  ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
  char id[128] = {};
  ASSERT_EQ(zt::InitCommunication(5, 115200, 0, id), 0);
  ASSERT_EQ(zt::Connect(5, 115200, id), 0);
  int32_t mode = 0;
  ASSERT_EQ(zt::QueryInstrumentMode(&mode), 0);
  List(dl::kStoreScreens);
  List(dl::kStoreTasks);
  List(dl::kStoreData);
  // Names, dates and order as the card lists them: the instrument sends its
  // newest store first, the library turns the list round.
  ASSERT_EQ(rig.session.Screens.size(), 2u);
  EXPECT_EQ(rig.session.Screens[0].StoreId, 1);
  EXPECT_EQ(rig.session.Screens[0].Description, made_.screens[0].name);
  const FileTime t = ModificationTime(card_ + "/ZELVO/SCREENS/SCRN0001.INT", false);
  const dl::InfoPantalla& s = rig.session.Screens[0];
  EXPECT_EQ(std::make_tuple(int(s.Year), int(s.Month), int(s.Day), int(s.Hour), int(s.Minute), int(s.Second)),
            std::make_tuple(t.year, t.month, t.day, t.hour, t.minute, t.second));
  ASSERT_EQ(rig.session.Tasks.size(), 1u);
  EXPECT_EQ(rig.session.Tasks[0].StoreId, 1);
  ASSERT_EQ(rig.session.Measurements.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    const ts::DataStore& made = made_.stores[i];
    EXPECT_EQ(rig.session.Measurements[i].StoreId, static_cast<int16_t>(made.id));
    EXPECT_EQ(rig.session.Measurements[i].Description, made.title);
  }
  ExpectLogger(made_.stores[0]);
  ExpectMonitor(made_.stores[1]);
  EXPECT_EQ(zt::Disconnect(), 0);
}

// The revision 12 monitor store gives both standards reports, as its
// download asks for them.
TEST_F(EndToEnd, MonitorTwelveGaveNoStandardsReport) {
  ASSERT_EQ(zt::InitDLL(ks::WorkFolder()), 0);
  OpenCardFolder("DATA");
  List(dl::kStoreData);
  const ts::DataStore& monitor = made_.stores[1];
  ASSERT_EQ(monitor.revision, 12u);
  Select(IndexOf(monitor.id));
  const int32_t id = static_cast<int32_t>(monitor.id);
  int32_t p = 0, t = 0, s = 0;
  ASSERT_EQ(zt::QueryTrendPixelInfo(id, &p, &t, &s), 0);
  const std::string name = dl::NewResultFileName("fileReport50160", "dat");
  EXPECT_EQ(zt::Query50160Report(id, ks::WorkFolder(), name), 0);
  EXPECT_GT(std::filesystem::file_size(ks::WorkFolder() + name), 0u);
  EXPECT_EQ(zt::Query32145Report(id, ks::WorkFolder(), dl::NewResultFileName("fileReport32145", "dat")), 0);
}

// A plain serial port ("COMn": the instrument keeps its own rate, no "PC"):
// the scan finds the rate the instrument listens at, and the connection opens
// at that rate.
TEST_F(EndToEnd, PlainSerialPortConnectsAtTheRateTheScanFound) {
  tavikSim::SimProcess sim;
  const std::string dev = sim.Start({"--store", card_, "--rate", "115200"});
  dl::DownloadSession& s = rig.session;
  s.ComPortName = "COM5";
  ASSERT_EQ(zt::SetPortDevice(5, dev), 0);
  ASSERT_TRUE(dl::InitCommunicationScan(s, true, ""));
  EXPECT_EQ(dl::kBaudRates[static_cast<size_t>(s.BaudIndex)], 115200u);
  char id[128] = {};
  s.IdentificationText.copy(id, sizeof id - 1);
  EXPECT_EQ(zt::Connect(5, dl::kBaudRates[static_cast<size_t>(s.BaudIndex)], id), 0);
  EXPECT_EQ(zt::Disconnect(), 0);
}

}  // namespace
