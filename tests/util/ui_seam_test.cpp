// Message boxes, library result checks, waiting and view captions through a fake seam.
#include "app/model/ui_seam.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/model/data_window.h"

namespace {

using namespace ks;

// Replaces the user interface with a recorder, so that message boxes, result checks and waiting
// can run without a window. The fixture installs the fake before a test, the functions under test
// reach it through the installed pointer, and the test then reads the stored boxes or the number
// of event turns. Result code 7 is the only one with a text here. View captions need no seam: they
// go to a small view that keeps the last one applied.
class FakeSeam : public UiSeam {
 public:
  struct Box {
    std::string text, caption;
    uint32_t flags;
  };
  void ShowMessage(const std::string& t, const std::string& c, uint32_t f) override { boxes.push_back({t, c, f}); }
  void ProcessPendingEvents() override { ++turns; }
  std::string ResultCodeText(int32_t r) override { return r == 7 ? "Comport is not open" : ""; }
  std::vector<Box> boxes;
  int turns = 0;
};

class UiSeamTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallUiSeam(&seam); }
  // The installed pointer refers to a member of the fixture, so it has to be cleared before the
  // fixture is destroyed.
  void TearDown() override { InstallUiSeam(nullptr); }
  FakeSeam seam;
};

TEST_F(UiSeamTest, MessageBoxIsSystemModalWithDefaultCaption) {
  ShowMessageBox("Can not read file.", "", kMbIconError);
  ShowMessageBox("x", "Title", kMbOk);
  ASSERT_EQ(seam.boxes.size(), 2u);
  // An empty caption is replaced by "Error " with its trailing blank, and the system modal flag is
  // added to whatever flags the caller passes.
  EXPECT_EQ(seam.boxes[0].caption, "Error ");
  EXPECT_EQ(seam.boxes[0].flags, kMbIconError | kMbSystemModal);
  EXPECT_EQ(seam.boxes[1].caption, "Title");
  EXPECT_EQ(seam.boxes[1].flags, kMbSystemModal);
}

// True means the call failed and a box was shown. Code 0 passes, and so does the code given as
// third argument, here 5.
TEST_F(UiSeamTest, CheckDllResult) {
  EXPECT_FALSE(CheckDllResult(0, "Connect"));
  EXPECT_FALSE(CheckDllResult(5, "Connect", 5));
  EXPECT_TRUE(seam.boxes.empty());
  EXPECT_TRUE(CheckDllResult(7, "QueryStoreList"));
  ASSERT_EQ(seam.boxes.size(), 1u);
  EXPECT_EQ(seam.boxes[0].text, "Comport is not open");
  EXPECT_EQ(seam.boxes[0].caption, "Kestrum - DLL Error - QueryStoreList");
  EXPECT_EQ(seam.boxes[0].flags, kMbIconError | kMbSystemModal);
  EXPECT_TRUE(CheckDllResult(99, "Connect"));  // no text for the code: its number
  EXPECT_EQ(seam.boxes[1].text, "99");
}

TEST_F(UiSeamTest, WaitKeepsHandlingMessages) {
  WaitProcessingMessages(20);
  // Only a lower bound is checked, since the number of turns depends on the machine's speed.
  EXPECT_GE(seam.turns, 2);
}

class CaptionView : public DataWindow {
 public:
  char DeviceType() const override { return '5'; }
  DateTime RecordingInterval() const override { return 0; }
  std::string MeasurementName() const override { return name; }
  bool RecordTimes(DateTime&, DateTime&) const override { return false; }
  void ApplyCaption(const std::string& c) override { caption = c; }
  std::string name = "0";
  std::string caption;
};

TEST(DataWindowCaption, NameFileAndCounter) {
  struct Case {
    const char* name;
    const char* path;
    const char* caption;
  };
  // A name of "0", or one equal to the file name without its extension, is left out. An empty name
  // is not, so its separator stays. With "0" for both, a number is used that goes on across views,
  // so the order of these rows matters, and a test taking a number earlier in the same process
  // would shift them.
  const Case cases[] = {
      {"Feeder 3", "/m/site.hxqo", "Feeder 3 -- site.hxqo"},
      {"0", "/m/site.hxqo", "site.hxqo"},
      {"site", "/m/site.hxqo", "site.hxqo"},
      {"", "/m/site.hxqo", " -- site.hxqo"},
      {"0", "0", "Recorded data 1"},
      {"0", "0", "Recorded data 2"},
      {"Run", "0", "Run -- 0"},
  };
  for (const Case& c : cases) {
    CaptionView v;
    v.name = c.name;
    EXPECT_EQ(SetDataWindowCaption(v, c.path), c.caption);
    EXPECT_EQ(v.caption, c.caption);
  }
}

TEST(DataWindowType, TheViewHandedInDecidesTheDeviceType) {
  CaptionView v;
  EXPECT_TRUE(ViewIsType5(&v));
  // A missing view is allowed and counts as not being of type '5'.
  EXPECT_FALSE(ViewIsType5(static_cast<const DataWindow*>(nullptr)));
}

}  // namespace
