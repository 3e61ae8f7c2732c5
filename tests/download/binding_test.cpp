// The binding of the instrument library, against the fake library.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/download/instrument_library.h"
#include "app/model/work_folder.h"
#include "tests/download/fake_tavik.h"

namespace zt = ks::zelvotavik;

namespace {

class Binding : public ::testing::Test {
 protected:
  void SetUp() override {
    zt::ReopenInstrumentLibrary();
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath(fake_.path());
    fake_.Reset();
  }
  void TearDown() override {
    zt::ReopenInstrumentLibrary();
    zt::UnloadInstrumentLibrary();
    zt::SetLibraryPath("");
  }
  fake::FakeTavik fake_{fake::FakeTavik::PathOf("libFakeTavik.so")};
};

TEST_F(Binding, UnloadWhenNeverLoadedCallsNothing) {
  ASSERT_FALSE(zt::LibraryLoaded());
  zt::UnloadInstrumentLibrary();
  EXPECT_EQ(fake_.Log(), "");
}

TEST_F(Binding, FirstInitDllRunsOnce) {
  EXPECT_EQ(zt::InitDLL("/base/"), 0);
  EXPECT_EQ(fake_.Log(), "InitDLL(/base/)\n");
  EXPECT_TRUE(zt::LibraryLoaded());
}

TEST_F(Binding, FirstOtherCallInitialisesWithTheWorkFolderFirst) {
  EXPECT_EQ(zt::CancelDLL(), 0);
  EXPECT_EQ(fake_.Log(), "InitDLL(" + ks::WorkFolder() + ")\nCancelDLL()\n");
  // Later calls go straight to their export.
  fake_.Reset();
  zt::Disconnect();
  EXPECT_EQ(fake_.Log(), "Disconnect()\n");
}

TEST_F(Binding, UnloadCancelsAndTheNextCallLoadsAndInitialisesAgain) {
  zt::InitDLL("/a/");
  zt::UnloadInstrumentLibrary();
  EXPECT_FALSE(zt::LibraryLoaded());
  EXPECT_EQ(fake_.Log(), "InitDLL(/a/)\nCancelDLL()\n");
  fake_.Reset();
  int32_t mode = 0;
  zt::QueryInstrumentMode(&mode);
  EXPECT_EQ(fake_.Log(), "InitDLL(" + ks::WorkFolder() + ")\nQueryInstrumentMode()\n");
  EXPECT_EQ(mode, 3);
}

TEST_F(Binding, ArgumentsAndResultsPassUnchanged) {
  zt::InitDLL("/w/");
  fake_.Reset();
  fake_.Script("QueryStoreList", 34);
  uint32_t found = 7;
  EXPECT_EQ(zt::QueryStoreList(3, 0, 0, &found, "/w/", "StoreListData-1.dat"), 34);
  EXPECT_EQ(found, 0u);
  // A start above 2^32 ms arrives whole; a negative store id keeps its bits.
  EXPECT_EQ(zt::QueryMeasurementTrend(5, (uint64_t{1} << 32) + 5, 3, "/w/", "t.dat"), 0);
  EXPECT_EQ(zt::QueryMeasurementEvent(-2, (uint64_t{1} << 33) + 1, 4, 1, "/w/", "e.dat"), 0);
  EXPECT_EQ(zt::QueryPowerWave(6, -1, (int64_t{1} << 40), "/w/", "p.dat"), 0);
  int32_t a = 0, b = 0, c = 0;
  EXPECT_EQ(zt::QueryTrendPixelInfo(1, &a, &b, &c), 0);
  EXPECT_EQ(a + b + c, 60);
  EXPECT_EQ(fake_.Log(),
            "QueryStoreList(3,0,0,/w/,StoreListData-1.dat)\n"
            "QueryMeasurementTrend(5,4294967301,3,/w/,t.dat)\n"
            "QueryMeasurementEvent(4294967294,8589934593,4,1,/w/,e.dat)\n"
            "QueryPowerWave(6,-1,1099511627776,/w/,p.dat)\n"
            "QueryTrendPixelInfo(1)\n");
}

TEST_F(Binding, MissingLibraryOrExportGivesNineWithoutACall) {
  zt::SetLibraryPath(fake::FakeTavik::PathOf("no-such-library.so"));
  EXPECT_EQ(zt::InitDLL("/w/"), zt::kLibraryMissingResult);
  EXPECT_FALSE(zt::LibraryLoaded());

  fake::FakeTavik partial(fake::FakeTavik::PathOf("libFakeTavikPartial.so"));
  partial.Reset();
  zt::SetLibraryPath(partial.path());
  EXPECT_EQ(zt::QueryScreen(3, "/w/", "3.bmp"), zt::kLibraryMissingResult);
  EXPECT_EQ(partial.Log(), "InitDLL(" + ks::WorkFolder() + ")\n");
  EXPECT_EQ(zt::QueryScreen(3, "/w/", "3.bmp"), zt::kLibraryMissingResult);
  EXPECT_EQ(zt::QueryCurrentScreen("/w/", "c.bmp"), 0);
}

// The progress query of the GUI thread runs while a query runs on a worker:
// the binding's lock covers loading and resolving, never the call.
TEST_F(Binding, ProgressQueryDoesNotWaitForARunningQuery) {
  zt::InitDLL("/w/");
  fake_.Reset();
  fake_.Script("QueryMeasurementOverview", 0, 1500);
  std::thread worker([] { zt::QueryMeasurementOverview(1, "/w/", "o.dat"); });
  while (fake_.Entered("QueryMeasurementOverview") == 0) std::this_thread::yield();
  int32_t received = 0, toDo = 0;
  EXPECT_EQ(zt::QueryBytesReceivedToDo(&received, &toDo), 0);
  worker.join();
  EXPECT_EQ(received, 100);
  EXPECT_EQ(fake_.Log(),
            "QueryMeasurementOverview(1,/w/,o.dat)\nQueryBytesReceivedToDo()\nend QueryMeasurementOverview\n");
}

// The main window's close cancelled and unloaded the library while a worker
// was still inside one of its calls: the call went on in unmapped code and
// the program crashed. The unload waits for the running call to return.
TEST_F(Binding, RegressionTheLibraryWasUnloadedUnderARunningCall) {
  zt::InitDLL("/w/");
  fake_.Reset();
  fake_.Script("InitCommunication", 0, 600);
  std::thread worker([] {
    char id[128] = {};
    zt::InitCommunication(3, 115200, 0, id);
  });
  while (fake_.Entered("InitCommunication") == 0) std::this_thread::yield();
  EXPECT_EQ(zt::CallsRunning(), 1);
  EXPECT_TRUE(zt::UnloadInstrumentLibrary());
  // The call had returned when the unload did: its end is in the log, after the cancel.
  const std::string log = fake_.Log();
  worker.join();
  EXPECT_EQ(log, "InitCommunication(3,115200,0)\nCancelDLL()\nend InitCommunication\n");
  EXPECT_FALSE(zt::LibraryLoaded());
  EXPECT_EQ(zt::CallsRunning(), 0);
}

// A call that does not return within the wait keeps the library loaded, and
// no new call starts meanwhile; once it has returned, the library can go.
TEST_F(Binding, ACallThatDoesNotReturnInTimeKeepsTheLibraryLoaded) {
  zt::InitDLL("/w/");
  fake_.Reset();
  fake_.Script("QueryMeasurementTrend", 0, 800);
  std::thread worker([] { zt::QueryMeasurementTrend(1, 0, 10, "/w/", "t.dat"); });
  while (fake_.Entered("QueryMeasurementTrend") == 0) std::this_thread::yield();
  std::thread meanwhile([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(zt::Disconnect(), zt::kLibraryMissingResult);
  });
  EXPECT_FALSE(zt::UnloadInstrumentLibrary(200));
  meanwhile.join();
  EXPECT_TRUE(zt::LibraryLoaded());
  worker.join();
  EXPECT_EQ(fake_.Entered("Disconnect"), 0);
  EXPECT_TRUE(zt::UnloadInstrumentLibrary());
  EXPECT_FALSE(zt::LibraryLoaded());
}

// After the program's end nothing loads the library again (a late cancel of
// the work that unwinds would load and initialise it, making its folders
// again); a new main window opens it again.
TEST_F(Binding, AfterTheEndNoCallLoadsTheLibraryUntilItIsReopened) {
  zt::InitDLL("/w/");
  EXPECT_TRUE(zt::EndInstrumentLibrary());
  fake_.Reset();
  EXPECT_EQ(zt::CancelDLL(), zt::kLibraryMissingResult);
  EXPECT_FALSE(zt::LibraryLoaded());
  EXPECT_EQ(fake_.Log(), "");
  zt::ReopenInstrumentLibrary();
  EXPECT_EQ(zt::CancelDLL(), 0);
  EXPECT_EQ(fake_.Log(), "InitDLL(" + ks::WorkFolder() + ")\nCancelDLL()\n");
}

}  // namespace
