// Store lists into the dialog's entries and lines.
#include <gtest/gtest.h>

#include "app/download/download_texts.h"
#include "app/download/store_list_decoder.h"
#include "app/model/work_folder.h"
#include "tests/download/fake_download_ui.h"
#include "tests/download/result_file_builder.h"

namespace dl = ks::download;
using fake::ResultFile;

namespace {

class StoreList : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ks::RecreateWorkFolder());
    rig.session.StoreListScreenFile = "StoreListScreen-1.dat";
    rig.session.StoreListTaskFile = "StoreListTask-1.dat";
    rig.session.StoreListDataFile = "StoreListData-1.dat";
  }
  void Write(const ResultFile& f, const std::string& name) { f.Write(ks::WorkFolder() + name); }
  fake::DecoderRig rig;
};

TEST_F(StoreList, EntriesOfEachKind) {
  ResultFile screens;
  screens.u16(2);
  fake::StoreListEntry(screens, 7, 10, 11, 12, 0, 2016, 3, 4, "Screen\xE9");
  fake::StoreListEntry(screens, 9, 1, 2, 3, 250, 2017, 5, 6, std::string(40, 'S'));
  screens.end(8);
  Write(screens, rig.session.StoreListScreenFile);
  dl::QueryStoreList(dl::kStoreScreens, rig.context);
  ASSERT_EQ(rig.session.Screens.size(), 2u);
  const dl::InfoPantalla& s0 = rig.session.Screens[0];
  EXPECT_EQ(s0.StoreId, 7);
  EXPECT_EQ(s0.Description, "Screen\xC3\xA9");  // Windows-1252 e-acute as UTF-8
  EXPECT_EQ(std::tie(s0.Year, s0.Month, s0.Day, s0.Hour, s0.Minute, s0.Second, s0.Millisecond),
            std::make_tuple(2016u, uint8_t{3}, uint8_t{4}, uint8_t{10}, uint8_t{11}, uint8_t{12}, 0u));
  // A 40-byte name without a zero byte is taken whole.
  EXPECT_EQ(rig.session.Screens[1].Description, std::string(40, 'S'));
  EXPECT_EQ(rig.session.Screens[1].Millisecond, 250u);
  EXPECT_EQ(rig.ui.Lines(dl::ListControl::CheckListPantallas),
            (std::vector<std::string>{"Screen\xC3\xA9", std::string(40, 'S')}));

  // Task ids widen with their sign.
  ResultFile tasks;
  tasks.u16(1);
  fake::StoreListEntry(tasks, 0xFFFE, 1, 2, 3, 0, 2018, 1, 2, "Task");
  tasks.end(4);
  Write(tasks, rig.session.StoreListTaskFile);
  dl::QueryStoreList(dl::kStoreTasks, rig.context);
  ASSERT_EQ(rig.session.Tasks.size(), 1u);
  EXPECT_EQ(rig.session.Tasks[0].StoreId, -2);
  EXPECT_EQ(rig.session.Tasks[0].Year, 2018u);

  // Data stores keep their date (it comes from the overview); the event counts start at 0.
  rig.session.Measurements.resize(1);
  rig.session.Measurements[0].Year = 1999;
  rig.session.Measurements[0].EventCount = 5;
  ResultFile data;
  data.u16(1);
  fake::StoreListEntry(data, 3, 1, 2, 3, 0, 2019, 1, 2, "Invalid Store");
  data.end(4);
  Write(data, rig.session.StoreListDataFile);
  dl::QueryStoreList(dl::kStoreData, rig.context);
  ASSERT_EQ(rig.session.Measurements.size(), 1u);
  EXPECT_EQ(rig.session.Measurements[0].Year, 1999u);
  EXPECT_EQ(rig.session.Measurements[0].EventCount, 0);
  EXPECT_EQ(rig.session.Measurements[0].Description, "Invalid Store");
  EXPECT_TRUE(rig.ui.messages.empty());
}

// The library names a damaged entry "Invalid Store", and a German list
// showed it so. The line is in the user's language; the entry keeps the
// library's name, by which the dialog passes it over.
TEST_F(StoreList, RegressionAnInvalidStoreWasListedInEnglish) {
  dl::DownloadTexts().Translate([](const char* id) {
    return std::string(id) == dl::kInvalidStoreName ? std::string("Ung\xC3\xBCltiger Eintrag") : std::string(id);
  });
  ResultFile data;
  data.u16(2);
  fake::StoreListEntry(data, 1, 1, 2, 3, 0, 2019, 1, 2, "Invalid Store");
  fake::StoreListEntry(data, 2, 1, 2, 3, 0, 2019, 1, 2, "Events");
  data.end(4);
  Write(data, rig.session.StoreListDataFile);
  dl::QueryStoreList(dl::kStoreData, rig.context);
  dl::DownloadTexts().Reset();
  EXPECT_EQ(rig.ui.Lines(dl::ListControl::ListaMedidas),
            (std::vector<std::string>{"Ung\xC3\xBCltiger Eintrag", "Events"}));
  ASSERT_EQ(rig.session.Measurements.size(), 2u);
  EXPECT_EQ(rig.session.Measurements[0].Description, dl::kInvalidStoreName);
}

TEST_F(StoreList, CountZeroEmptiesTheList) {
  rig.session.Measurements.resize(3);
  ResultFile f;
  f.u16(0).end();
  Write(f, rig.session.StoreListDataFile);
  dl::QueryStoreList(dl::kStoreData, rig.context);
  EXPECT_TRUE(rig.session.Measurements.empty());
  EXPECT_TRUE(rig.ui.Lines(dl::ListControl::ListaMedidas).empty());
}

TEST_F(StoreList, WrongTagLeavesNoStaleEntries) {
  // Entries from a previous list must not survive behind the failing one:
  // "Download all screens" would fetch ids that are not listed.
  rig.session.Screens.resize(3);
  rig.session.Screens[1].StoreId = 77;
  rig.session.Screens[2].StoreId = 78;
  ResultFile f;
  f.u16(3);
  fake::StoreListEntry(f, 1, 0, 0, 0, 0, 2020, 1, 1, "one");
  fake::StoreListEntry(f, 2, 0, 0, 0, 0, 2020, 1, 1, "two", 300);
  fake::StoreListEntry(f, 3, 0, 0, 0, 0, 2020, 1, 1, "three");
  f.end(12);
  Write(f, rig.session.StoreListScreenFile);
  dl::QueryStoreList(dl::kStoreScreens, rig.context);
  EXPECT_EQ(rig.ui.messages, std::vector<std::string>{"QueryStoreList - Error decoding store_id_block"});
  EXPECT_EQ(rig.ui.Lines(dl::ListControl::CheckListPantallas), std::vector<std::string>{"one"});
  ASSERT_EQ(rig.session.Screens.size(), 1u);
  EXPECT_EQ(rig.session.Screens[0].StoreId, 1);
}

TEST_F(StoreList, ShortFileRaisesAfterCuttingToCompleteEntries) {
  // A count of 40000 is unsigned; the file holds two entries only.
  ResultFile f;
  f.u16(40000);
  fake::StoreListEntry(f, 1, 0, 0, 0, 0, 2020, 1, 1, "a");
  fake::StoreListEntry(f, 2, 0, 0, 0, 0, 2020, 1, 1, "b");
  Write(f, rig.session.StoreListDataFile);
  EXPECT_THROW(dl::QueryStoreList(dl::kStoreData, rig.context), ks::DataReadError);
  EXPECT_EQ(rig.session.Measurements.size(), 2u);
  EXPECT_EQ(rig.ui.Lines(dl::ListControl::ListaMedidas).size(), 2u);
}

TEST_F(StoreList, MissingFileShowsCantOpen) {
  rig.session.Tasks.resize(2);
  dl::QueryStoreList(dl::kStoreTasks, rig.context);
  EXPECT_EQ(rig.ui.messages, std::vector<std::string>{"Can't open StoreList.dat"});
  EXPECT_EQ(rig.session.Tasks.size(), 2u);
}

}  // namespace
