// The event list, event detail and power wave over the real serial link,
// against the instrument simulator serving a built store with events: every
// store file reaches the store reader through the serial mirror.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>

#include "lib/link/api/instrument_link_app.h"
#include "lib/link/wire/serial_link_port.h"
#include "tests/link/support/event_file_reader.h"
#include "tests/link/support/event_store_builder.h"
#include "tests/link/support/temp_folder.h"
#include "tools/simulator/sim_process.h"

namespace zelvo {
namespace {

TEST(EventsOverTheSerialMirror, ListDetailAndPowerWave) {
  std::string store = test::MakeTempFolder("sim-events");
  ASSERT_EQ(std::system((tavikSim::SimulatorPath() + " --make-store " + store).c_str()), 0);
  // The simulator's store 1 gets events and a power wave.
  testlink::EventStoreBuilder b(store + "/ZELVO", 1);
  b.Setup(16, 0, 4, 5);
  b.Admin(16, {3}, 0, std::vector<uint8_t>(128, 0x33));
  b.Index({{0, 1000, 0}, {0, 1000, 0}, {0, 1001, 0}});
  b.Bin(0, 16, {{4u << 1, 1000, 100, 1000, 900, 1}, {4u << 1, 1000, 100, 1002, 0, 2}, {5u << 1, 1001, 0, 1001, 50, 3}});
  std::vector<testlink::StoredWave> wave(6);
  for (uint32_t k = 0; k < 6; ++k) {
    wave[k].s = 1000, wave[k].ms = static_cast<uint16_t>(k * 150);
    wave[k].startS = 1000, wave[k].startMs = wave[k].ms;
    wave[k].end_s = 1000, wave[k].endMs = static_cast<uint16_t>(k * 150 + 150);
  }
  b.Wav(0, 16, true, wave);
  std::vector<testlink::StoredCycle> cyc(20);
  for (uint32_t k = 0; k < 20; ++k) cyc[k].s = 1000, cyc[k].ms = k * 10;
  b.Cyc(0, 16, cyc);

  tavikSim::SimProcess sim;
  std::string device = sim.Start({"--store", store, "--timeout", "120"});
  auto app = std::make_unique<InstrumentLinkApp>(std::make_unique<SerialLinkPort>());
  std::string base = test::MakeTempFolder("sim-events-work") + "/work";
  std::string out = test::MakeTempFolder("sim-events-out");
  ASSERT_EQ(app->InitDll(base.c_str()), ZLV_NO_ERROR);
  ASSERT_EQ(app->SetPortDevice(4, device.c_str()), ZLV_NO_ERROR);
  char id[15000] = {};
  ASSERT_EQ(app->InitCommunication(4, 115200, 1, id), ZLV_NO_ERROR);
  ASSERT_EQ(app->Connect(4, 115200, id), ZLV_NO_ERROR);
  uint32_t found = 0;
  ASSERT_EQ(app->QueryStoreList(3, 0, 0, &found, out.c_str(), "stores"), ZLV_NO_ERROR);
  app->QueryMeasurementOverview(1, out.c_str(), "overview");
  ASSERT_EQ(app->apiState().state(), kStateMeasurementSelected);

  ASSERT_EQ(app->QueryMeasurementEventList(1, out.c_str(), "list"), ZLV_NO_ERROR);
  auto list = testlink::ReadEventList(testlink::ReadAll(out + "/list"));
  ASSERT_EQ(list.count, 2);  // the first two records are one event
  EXPECT_EQ(list.events[0].duration, 1900u);
  EXPECT_EQ(list.end.crc, list.end.computed);

  ASSERT_EQ(app->QueryMeasurementEvent(1, 1000000, 300, 0, out.c_str(), "detail"), ZLV_NO_ERROR);
  auto detail = testlink::ReadEventDetail(testlink::ReadAll(out + "/detail"));
  EXPECT_EQ(detail.header[0], 2);
  ASSERT_EQ(detail.events.size(), 2u);
  EXPECT_EQ(detail.events[0].samples.size(), 5u * 8 * 750);
  EXPECT_EQ(detail.events[0].cycles.size(), 20u * 8);
  EXPECT_EQ(detail.settings[0], 0x33);
  EXPECT_EQ(testlink::ReadAll(base + "/USB-SD/ZELVO/DATA/DAT00001/EVENTS/EVT00000.WAV"),
            testlink::ReadAll(store + "/ZELVO/DATA/DAT00001/EVENTS/EVT00000.WAV"));

  ASSERT_EQ(app->QueryPowerWave(1, 1000500, 0, out.c_str(), "wave"), ZLV_NO_ERROR);
  auto pw = testlink::ReadPowerWave(testlink::ReadAll(out + "/wave"));
  EXPECT_EQ(pw.blocks, 6u);
  EXPECT_EQ(app->Disconnect(), ZLV_NO_ERROR);
}

// A line pulled or stalled while the event detail (or the store's backup)
// fetches the waveform file: the transfer did not complete, so the query fails
// with the code of a broken link and leaves no result behind; a detail or a
// backup without the waveforms must never pass for the whole one.
// A store whose event detail fetches a waveform file far larger than all its
// other files, and the byte count at which a fault falls inside that file
// (every block of the other files comes before the waveform file's, each file
// once).
void MakeStoreWithAWaveToCut(std::string* store, std::string* at) {
  *store = test::MakeTempFolder("sim-cut");
  ASSERT_EQ(std::system((tavikSim::SimulatorPath() + " --make-store " + *store).c_str()), 0);
  testlink::EventStoreBuilder b(*store + "/ZELVO", 1);
  b.Setup(16, 0, 4, 5);
  b.Admin(16, {1}, 0, std::vector<uint8_t>(128, 0x33));
  b.Index({{0, 1000, 0}});
  b.Bin(0, 16, {{4u << 1, 1000, 100, 1000, 900, 1}});
  std::vector<testlink::StoredWave> wave(40);
  for (uint32_t k = 0; k < wave.size(); ++k) {
    wave[k].s = wave[k].startS = wave[k].end_s = 1000 + k / 4;
    wave[k].ms = wave[k].startMs = static_cast<uint16_t>(k % 4 * 200);
    wave[k].endMs = static_cast<uint16_t>(wave[k].ms + 200);
  }
  b.Wav(0, 16, true, wave);
  std::vector<testlink::StoredCycle> cyc(400);
  for (uint32_t k = 0; k < cyc.size(); ++k) cyc[k].s = 1000 + k / 100, cyc[k].ms = k % 100 * 10;
  b.Cyc(0, 16, cyc);
  const std::string wav = *store + "/ZELVO/DATA/DAT00001/EVENTS/EVT00000.WAV";
  uint64_t others = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(*store))
    if (e.is_regular_file() && e.path().extension() != ".WAV" && e.path().extension() != ".CYC")
      others += e.file_size();
  const uint64_t wavSize = std::filesystem::file_size(wav);
  ASSERT_GT(wavSize, 2 * others);
  *at = std::to_string(others + wavSize / 2);
}

TEST(EventsOverTheSerialMirror, EventTransferCutOrStalledIsACommunicationError) {
  std::string store, at;
  ASSERT_NO_FATAL_FAILURE(MakeStoreWithAWaveToCut(&store, &at));
  struct Case {
    const char* what;
    const char* fault;
    bool backup;  // the store's backup instead of the event detail
  } cases[] = {{"a pulled cable", "--cut-after", false},
               {"a stalled line", "--stall-after", false},
               {"a pulled cable under the backup", "--cut-after", true}};
  for (const Case& c : cases) {
    tavikSim::SimProcess sim;
    std::string device = sim.Start({"--store", store, "--timeout", "120", c.fault, at});
    auto port = std::make_unique<SerialLinkPort>();
    port->link().SetTiming(LinkTiming().Scaled(20));
    auto app = std::make_unique<InstrumentLinkApp>(std::move(port));
    std::string base = test::MakeTempFolder("sim-cut-work") + "/work";
    std::string out = test::MakeTempFolder("sim-cut-out");
    ASSERT_EQ(app->InitDll(base.c_str()), ZLV_NO_ERROR);
    ASSERT_EQ(app->SetPortDevice(4, device.c_str()), ZLV_NO_ERROR);
    char id[15000] = {};
    ASSERT_EQ(app->InitCommunication(4, 115200, 1, id), ZLV_NO_ERROR) << c.what;
    ASSERT_EQ(app->Connect(4, 115200, id), ZLV_NO_ERROR) << c.what;
    uint32_t found = 0;
    ASSERT_EQ(app->QueryStoreList(3, 0, 0, &found, out.c_str(), "stores"), ZLV_NO_ERROR);
    if (c.backup) {
      EXPECT_EQ(app->BackupStore(3, 1, out.c_str(), "backup"), ZLV_COMMUNICATION_ERROR) << c.what;
      app->CancelDll();
      continue;
    }
    app->QueryMeasurementOverview(1, out.c_str(), "overview");
    ASSERT_EQ(app->apiState().state(), kStateMeasurementSelected);

    EXPECT_EQ(app->QueryMeasurementEvent(1, 1000000, 300, 0, out.c_str(), "detail"), ZLV_COMMUNICATION_ERROR) << c.what;
    EXPECT_FALSE(std::filesystem::exists(out + "/detail")) << c.what << ": no half result is left";
    EXPECT_FALSE(std::filesystem::exists(base + "/USB-SD/ZELVO/DATA/DAT00001/EVENTS/EVT00000.WAV")) << c.what;
    app->CancelDll();
  }
}

// The event detail over a line that went silent inside the waveform file
// (the instrument stalled) was failed only after the unlock that follows
// every query had waited out two answers that never came, a resend between
// them (21.5 s at the protocol's waits): the download's message came 127 s
// after the last byte, where the block's tries end at 104 s. The tries go as
// the protocol has them, nine times "asked again" and then "end"; the unlock,
// whose answer no one looks at, then goes out once, and the query fails. The
// stalled instrument's log says what it heard, in order; Disconnect's unlock
// after the query is the last line, so the lines are all there once it is.
TEST(EventsOverTheSerialMirror, RegressionAStalledLineWasFailedOnlyAfterTheUnlockWaitedForItsAnswer) {
  std::string store, at;
  ASSERT_NO_FATAL_FAILURE(MakeStoreWithAWaveToCut(&store, &at));
  const std::string out = test::MakeTempFolder("sim-stall-out"), log = out + "/simulator.log";
  tavikSim::SimProcess sim;
  std::string device = sim.Start({"--store", store, "--timeout", "120", "--stall-after", at, "--log", log});
  auto port = std::make_unique<SerialLinkPort>();
  port->link().SetTiming(LinkTiming().Scaled(20));
  auto app = std::make_unique<InstrumentLinkApp>(std::move(port));
  const std::string base = test::MakeTempFolder("sim-stall-work") + "/work";
  ASSERT_EQ(app->InitDll(base.c_str()), ZLV_NO_ERROR);
  ASSERT_EQ(app->SetPortDevice(4, device.c_str()), ZLV_NO_ERROR);
  char id[15000] = {};
  ASSERT_EQ(app->InitCommunication(4, 115200, 1, id), ZLV_NO_ERROR);
  ASSERT_EQ(app->Connect(4, 115200, id), ZLV_NO_ERROR);
  uint32_t found = 0;
  ASSERT_EQ(app->QueryStoreList(3, 0, 0, &found, out.c_str(), "stores"), ZLV_NO_ERROR);
  app->QueryMeasurementOverview(1, out.c_str(), "overview");
  ASSERT_EQ(app->apiState().state(), kStateMeasurementSelected);
  EXPECT_EQ(app->QueryMeasurementEvent(1, 1000000, 300, 0, out.c_str(), "detail"), ZLV_COMMUNICATION_ERROR);
  app->Disconnect();
  const std::vector<std::string> expected = {"1", "1", "1", "1", "1", "1", "1", "1", "1", "2", "LL 0", "LL 0"};
  std::vector<std::string> heard;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (heard.size() < expected.size() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    heard.clear();
    const std::vector<uint8_t> bytes = testlink::ReadAll(log);
    std::istringstream lines(std::string(bytes.begin(), bytes.end()));
    for (std::string line; std::getline(lines, line);)
      if (const size_t h = line.find(" heard "); h != std::string::npos) heard.push_back(line.substr(h + 7));
  }
  heard.resize(std::min(heard.size(), expected.size()));
  EXPECT_EQ(heard, expected);
}

}  // namespace
}  // namespace zelvo
