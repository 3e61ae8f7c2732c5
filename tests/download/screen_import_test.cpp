// The screen import: the chosen screens of the dialog's active page,
// re-encoded as BMP files into screen records.
#include "app/download/screen_import.h"

#include <gtest/gtest.h>

#include <QImage>
#include <fstream>

#include "app/model/work_folder.h"
#include "tests/download/fake_download_ui.h"

namespace dl = ks::download;

namespace {

class Screens : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ks::RecreateWorkFolder());
    for (uint16_t id : {1, 2, 40000}) {
      rig.session.Screens.push_back({});
      rig.session.Screens.back().StoreId = id;
    }
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QString::fromStdString(ks::WorkFolder() + "1.bmp"), "BMP"));
    ASSERT_TRUE(image.save(QString::fromStdString(ks::WorkFolder() + "-25536.bmp"), "BMP"));
  }
  dl::ScreenList Run() {
    dl::ScreenList out;
    dl::ImportScreens(out, rig.session, rig.ui);
    return out;
  }
  fake::DecoderRig rig;
};

TEST_F(Screens, ChosenByThePage) {
  // Measurements page: nothing unless every screen is wanted.
  EXPECT_TRUE(Run().empty());
  rig.ui.checkBoxes[dl::CheckBox::CBAllScreens] = {true, true};
  EXPECT_EQ(Run().size(), 2u);  // the screen of id 2 was not fetched
  rig.session.ActivePage = dl::DialogPage::Tasks;
  EXPECT_TRUE(Run().empty());
  rig.session.ActivePage = dl::DialogPage::Screens;
  rig.session.CheckedScreens = {false, false, true};
  const dl::ScreenList one = Run();
  ASSERT_EQ(one.size(), 1u);
  const QImage back = QImage::fromData(one[0]->bytes.get(), static_cast<int>(one[0]->length), "BMP");
  EXPECT_EQ(back.size(), QSize(320, 240));
  EXPECT_EQ(one[0]->bytes[0], 'B');
  EXPECT_EQ(one[0]->bytes[1], 'M');
}

TEST_F(Screens, AFileThatIsNotABitmapIsSkipped) {
  std::ofstream(ks::WorkFolder() + "2.bmp") << "not an image at all";
  rig.session.ActivePage = dl::DialogPage::Screens;
  rig.session.CheckedScreens = {true, true, true};
  EXPECT_EQ(Run().size(), 2u);
}

}  // namespace
