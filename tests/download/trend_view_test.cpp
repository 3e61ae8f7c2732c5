// A downloaded one-second logger in a view window: the view loads it and its
// Summary page is saved as a picture (download_summary.png in the build folder).
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>

#include "app/model/kestrum_db_binding.h"
#include "app/view/tven.h"
#include "tests/download/download_flow.h"
#include "tools/store_maker/store_maker.h"

namespace {

// Builds a card from the "trend" profile, opens it through the instrument library and downloads
// its store straight into the view's own measurement. Only then does LoadView run, and the shown
// window is grabbed to a PNG.
TEST(TrendView, ADownloadedStoreLoadsIntoItsView) {
  // QApplication keeps references to argc and argv, so both must outlive it.
  static int argc = 1;
  static char name[] = "download_view_tests";
  static char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  const std::string bin = std::getenv("KESTRUM_BIN_DIR") ? std::getenv("KESTRUM_BIN_DIR") : "bin";
  ASSERT_TRUE(ks::RecreateWorkFolder());
  ks::SetKestrumDbLibraryPath(bin + "/libs/libKestrumDB.so");
  ks::zelvotavik::SetLibraryPath(bin + "/libs/libZelvo_Tavik.so");
  const std::string card = ks::PrivateTempFolder() + "viewcard";
  // A run stopped by a failed ASSERT never reaches the cleanup at the end, so leftovers are
  // cleared here.
  std::filesystem::remove_all(card);
  tavik::store::MakeCard(card, tavik::store::Profile("trend"));
  ASSERT_EQ(ks::zelvotavik::InitDLL(ks::WorkFolder()), 0);
  ASSERT_EQ(ks::zelvotavik::OpenFolder(card + "/ZELVO/DATA/"), 0);

  ks::view::TVen view;
  const auto result = fake::DownloadWholeStore(view.measurement().records, view.measurement().config);
  // Without this, the count comparison below would also pass for an empty download.
  EXPECT_GT(result.records, 0u);
  view.LoadView();
  EXPECT_TRUE(view.ViewLoaded);
  EXPECT_EQ(view.measurement().records.ItemCount(), static_cast<int32_t>(result.records));
  view.resize(1000, 700);
  view.show();
  // No event loop runs here, so pending show and layout events are handled before the grab.
  QApplication::processEvents();
  const char* out = std::getenv("KESTRUM_BUILD_DIR");
  EXPECT_TRUE(view.grab().save(QString::fromStdString(std::string(out ? out : ".") + "/download_summary.png")));
  ks::zelvotavik::UnloadInstrumentLibrary();
  std::filesystem::remove_all(card);
}

}  // namespace
