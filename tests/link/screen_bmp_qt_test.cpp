// A converted screen loads in Qt's image reader with the expected size,
// colours and pixels.
#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "lib/link/results/screen_image.h"
#include "tests/link/support/screen_stream_builder.h"

using testlink::ScreenStreamBuilder;

TEST(ScreenBmp, LoadsInQtsImageReaderWithTheExpectedPixels) {
  ScreenStreamBuilder s;
  for (int r = 0; r < 240; ++r) {
    // Each row: a literal of colour r % 64, a run of colour 3, then literals.
    s.Literal(static_cast<uint8_t>(r % 64)).Run(3, 8).Literals(static_cast<uint8_t>((r + 1) % 64), 309);
  }
  std::vector<uint8_t> bmp(zelvo::kScreenBmpSize);
  ASSERT_TRUE(zelvo::DecodeScreenImage(s.bytes().data(), s.bytes().size(), bmp.data()));

  QImage img;
  ASSERT_TRUE(img.loadFromData(bmp.data(), static_cast<int>(bmp.size()), "BMP"));
  ASSERT_EQ(img.width(), 320);
  ASSERT_EQ(img.height(), 240);
  // The stream's palette entry e is (e, 2e, 255 - e) in the order blue, green, red.
  auto colour = [](int e) { return qRgb(255 - e, 2 * e, e); };
  for (int r = 0; r < 240; ++r) {
    ASSERT_EQ(img.pixel(0, r), colour(r % 64)) << r;
    for (int c = 1; c < 11; ++c) ASSERT_EQ(img.pixel(c, r), colour(3)) << r << "," << c;
    ASSERT_EQ(img.pixel(11, r), colour((r + 1) % 64)) << r;
    ASSERT_EQ(img.pixel(319, r), colour((r + 1) % 64)) << r;
  }
}
