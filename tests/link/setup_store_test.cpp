// Setup, limits and device information of a data store: SETUP.BIN by
// revision into the decoded setup, LIMITS.BIN into the limits block, the
// device-information and setup result files and the two caller buffers.
#include "lib/link/store/setup_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "tests/link/support/store_builder.h"

using namespace zelvo;
using testlink::SetupImage;
using testlink::StoreTree;

namespace {

// The memcpy allows odd offsets, such as the 64-bit time at 1241 in one group of the setup file.
template <typename T>
T At(const uint8_t* p, size_t off) {
  T v;
  std::memcpy(&v, p + off, sizeof v);
  return v;
}

// Returns the block after a failed decode as well, so that tests can look at what it keeps. The
// check is an EXPECT because a fatal assertion cannot be used in a function that returns a value.
DecodedSetup Decode(const SetupImage& img, uint32_t id = 7, ResultCode want = ZLV_NO_ERROR) {
  DecodedSetup s;
  EXPECT_EQ(DecodeSetup(img.bytes.data(), img.bytes.size(), id, &s), want) << "revision " << img.revision;
  return s;
}

// The decoded setup that a revision's file must give, from the file's own
// description: each range of the file and where it lands.
std::vector<uint8_t> Expected(const SetupImage& img, uint32_t id) {
  // Starts from zeros, so a range that a revision does not have stays zero in the expected block
  // without a case of its own.
  std::vector<uint8_t> e(5996, 0);
  auto copy = [&](size_t to, size_t from, size_t n) { std::memcpy(e.data() + to, img.bytes.data() + from, n); };
  std::memcpy(e.data(), &id, 4);
  std::memcpy(e.data() + 4, &img.revision, 4);
  e[8] = 1;
  // The file's first 4 bytes are the revision word, so the 44 bytes from file offset 4 land at 12
  // to 55, behind the id, the revision, the valid byte and three zero bytes.
  copy(12, 4, 44);
  copy(56, img.H(), 12);
  copy(68, img.H() + 12, 4);
  copy(72, img.SectionA(), img.LengthA());
  // Sections B and C keep their fixed places at 1716 and 3224 whatever their length in the file. A
  // shorter section leaves a zero gap behind it and does not pull the next one forward.
  if (img.LengthB()) copy(1716, img.SectionB(), img.LengthB());
  if (img.LengthC()) copy(3224, img.SectionC(), img.LengthC());
  const size_t t = img.Tail();
  copy(5836, t, 4);
  // The user-interface part varies in length, so the two words after it are found in the file
  // through UiLength, while in the block they stay at 5988 and 5992.
  copy(5840, t + 4, img.UiLength());
  copy(5988, t + 4 + img.UiLength(), 4);
  copy(5992, t + 8 + img.UiLength(), 4);
  // Revisions 1 and 2 store no currency symbol and the decoder supplies one. It is set after the
  // copies so that none of them can overwrite it.
  if (img.revision <= 2) e[5984] = '$';
  return e;
}

// The range is half open: from is tested, to is not, and an empty range counts as zero.
bool AllZero(const DecodedSetup& s, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i)
    if (s.bytes[i] != 0) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
TEST(SetupDecode, GoldenBlockOfEveryRevisionLayout) {
  // Each revision is filled with the same values and compared as a whole block. BodyField, BodyU32
  // and Ui take offsets of the decoded block, not of the file: the float put at 84 is read back at
  // 84 in each layout.
  for (uint32_t rev : {1u, 2u, 11u, 12u, 13u, 14u, 15u, 16u}) {
    SetupImage img(rev);
    img.Kind(1);
    img.Title("Feeder 7");
    img.Version(3);
    img.Start(123456, 789);
    const float udin = 230.0f;
    ASSERT_TRUE(img.BodyField(84, &udin, 4));
    ASSERT_TRUE(img.BodyU32(88, 1));
    if (img.HasDevice()) img.Device("14001234", "Quade-II");
    // The length 4 includes the terminator. The older revisions are skipped here, as they have no
    // place for the symbol and must come out as "$".
    if (rev > 2) img.Ui(5984, "EUR", 4);
    DecodedSetup s = Decode(img, 4242);
    const std::vector<uint8_t> want = Expected(img, 4242);
    EXPECT_EQ(std::memcmp(s.bytes, want.data(), 5996), 0) << "revision " << rev;

    // Expected takes its section places from the same SetupImage that built the file, so an error
    // there could cancel out. These checks compare single fields with literal values at literal
    // offsets.
    EXPECT_EQ(s.U32(0), 4242u);
    EXPECT_EQ(s.U32(4), rev);
    EXPECT_EQ(s.bytes[8], 1);
    EXPECT_EQ(s.U32(12), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(s.bytes + 16), "Feeder 7");
    EXPECT_EQ(s.bytes[57], 3);
    EXPECT_EQ(s.U32(60), 123456u);
    EXPECT_EQ(s.U16(64), 789);
    EXPECT_EQ(At<float>(s.bytes, 84), 230.0f);
    EXPECT_EQ(s.U32(88), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(s.bytes + 5984), rev <= 2 ? "$" : "EUR");
  }
}

TEST(SetupDecode, OlderRevisionsLeaveTheirMissingPartsZero) {
  struct Case {
    uint32_t rev;
    // Section B starts at 1716, so 3044 means that revisions 1 and 2 fill 1328 bytes of it. The
    // zero gap then runs up to 3224, where section C begins.
    size_t gapBFrom;  // first byte after section B
  } cases[] = {{1, 3044}, {2, 3044}, {12, 3052}, {13, 3056}, {15, 3056}};
  for (const Case& c : cases) {
    DecodedSetup s = Decode(SetupImage(c.rev));
    EXPECT_TRUE(AllZero(s, 1708, 1716)) << c.rev;  // the logger's stop time
    EXPECT_TRUE(AllZero(s, c.gapBFrom, 3224)) << c.rev;
    EXPECT_TRUE(AllZero(s, 9, 12)) << c.rev;
    // The four bytes just before the gap must not be zero, which pins its start from the other
    // side: a section copied too short would fail here.
    EXPECT_FALSE(AllZero(s, c.gapBFrom - 4, c.gapBFrom)) << c.rev;
  }
  // Revision 16 carries the stop time and the whole preference settings.
  SetupImage img(16);
  // BodyU32 reports whether the revision has a place for the field, so the assertion itself shows
  // that revision 16 stores the stop time.
  ASSERT_TRUE(img.BodyU32(1708, 5000));
  ASSERT_TRUE(img.BodyU32(1712, 250));
  DecodedSetup s = Decode(img);
  EXPECT_EQ(s.U32(1708), 5000u);
  EXPECT_EQ(s.U32(1712), 250u);
  EXPECT_FALSE(AllZero(s, 3044, 3224));
}

TEST(SetupDecode, DeviceBlockOfNewerRevisions) {
  SetupImage img(13);
  img.Device("123", "Brenn-II", "2.10");
  DecodedSetup s;
  DeviceBlock dev;
  ASSERT_EQ(DecodeSetup(img.bytes.data(), img.bytes.size(), 1, &s, &dev), ZLV_NO_ERROR);
  EXPECT_STREQ(reinterpret_cast<const char*>(dev.bytes + DeviceBlock::kSerial), "123");
  EXPECT_STREQ(reinterpret_cast<const char*>(dev.bytes + DeviceBlock::kType), "Brenn-II");
  EXPECT_STREQ(reinterpret_cast<const char*>(dev.bytes + DeviceBlock::kSwVersion), "2.10");
  // The device block still holds the texts of revision 13. Decoding revision 12, which has none,
  // has to clear it, or the old serial number would be taken for this store's.
  SetupImage old(12);
  ASSERT_EQ(DecodeSetup(old.bytes.data(), old.bytes.size(), 1, &s, &dev), ZLV_NO_ERROR);
  for (uint8_t b : dev.bytes) ASSERT_EQ(b, 0);
}

TEST(SetupDecode, FailuresAndWhatTheBlockKeeps) {
  // Even a refused revision leaves the id and the revision in the block, so a caller can tell what
  // was found. The rest is zero and the valid byte stays 0.
  SetupImage rev17(17);
  DecodedSetup s = Decode(rev17, 9, ZLV_INCOMPATIBLE_SETUP);
  EXPECT_EQ(s.U32(0), 9u);
  EXPECT_EQ(s.U32(4), 17u);
  EXPECT_EQ(s.bytes[8], 0);
  EXPECT_TRUE(AllZero(s, 9, 5996));

  // The code depends on how much is there. Three bytes cannot hold the revision word and give the
  // card error; the bare word of revision 16 with no body gives the communication error; a null
  // target is refused with the incompatible code.
  const uint8_t onlyRevision[4] = {16, 0, 0, 0};
  EXPECT_EQ(DecodeSetup(onlyRevision, 4, 1, &s), ZLV_COMMUNICATION_ERROR);
  EXPECT_EQ(s.bytes[8], 0);
  EXPECT_EQ(DecodeSetup(onlyRevision, 3, 1, &s), ZLV_SD_CARD_ERROR);
  EXPECT_EQ(DecodeSetup(nullptr, 0, 1, &s), ZLV_SD_CARD_ERROR);
  EXPECT_EQ(DecodeSetup(onlyRevision, 4, 1, nullptr), ZLV_INCOMPATIBLE_SETUP);
}

// A body cut short (half of it, or one byte missing) is no setup: decoding its
// missing part as zeros would pass an empty setup for the store's own.
TEST(SetupDecode, SetupCutShortIsAnErrorNotAZeroFilledSetup) {
  for (uint32_t rev : {2u, 12u, 15u, 16u}) {
    SetupImage whole(rev);
    // The body is what follows the 4-byte revision word, so the word always survives the cut and
    // the block can still report the revision.
    const size_t body = whole.bytes.size() - 4;
    // Half the body loses whole sections, while body - 1 loses a single byte at the very end,
    // which only an exact length check notices.
    for (size_t keep : {body / 2, body - 1}) {
      SetupImage img(rev);
      img.Title("Short");
      img.bytes.resize(4 + keep);
      DecodedSetup s = Decode(img, 3, ZLV_SD_CARD_ERROR);
      EXPECT_EQ(s.U32(0), 3u) << rev << " " << keep;
      EXPECT_EQ(s.U32(4), rev);
      EXPECT_EQ(s.bytes[8], 0) << "never marked valid";
      EXPECT_TRUE(AllZero(s, 9, 5996)) << rev << " " << keep;
    }
  }
}

// A zero-filled tail from the channel masks on, in the layout of each
// revision: revisions 1 and 2 keep no currency symbol, so the decoder's "$"
// there is no setting. A monitor store's masks are not its channels; a byte
// kept after the masks is a setting.
TEST(SetupDecode, ZeroedChannelsFromTheMasksToTheEndInEveryRevision) {
  constexpr uint32_t kLogger = 15, kMonitor = 1;
  const struct {
    const char* what;
    uint32_t mode;
    // The offset is one of the decoded block, and 0 can serve as "none" because the id lies there.
    size_t kept;  // decoded offset of a byte left non-zero after the masks; 0 none
    bool zeroed;
  } cases[] = {
      {"a logger", kLogger, 0, true},
      {"a monitor store", kMonitor, 0, false},
      {"a logger with its last row's mask", kLogger, DecodedSetup::kColsUsed + 149, false},
      {"a logger with its phase-text mode", kLogger, 5960, false},
  };
  for (uint32_t rev : {1u, 2u, 12u, 15u, 16u})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", revision " + std::to_string(rev));
      SetupImage img(rev);
      ASSERT_TRUE(img.BodyU32(DecodedSetup::kApplicationMode, c.mode));
      size_t masks = 0;
      // BodyPlace turns the decoded offset of the 150 mask bytes into their position in this
      // revision's file, from which the image is then zeroed to its end.
      ASSERT_TRUE(img.BodyPlace(DecodedSetup::kColsUsed, 150, &masks));
      std::fill(img.bytes.begin() + static_cast<long>(masks), img.bytes.end(), 0);
      const uint8_t one = 1;
      // The kept byte is written after the fill, which would otherwise erase it. The
      // user-interface range starts at 5840, so 5960 goes through Ui, while the last mask, at
      // kColsUsed + 149, belongs to the body.
      if (c.kept >= 5840) {
        img.Ui(c.kept, &one, 1);  // the user-interface settings
      } else if (c.kept) {
        ASSERT_TRUE(img.BodyField(c.kept, &one, 1));
      }
      // Decode expects success here: a zeroed tail is still a complete setup to the decoder, and
      // only this separate check tells it apart.
      EXPECT_EQ(SetupEndsInZeroedChannels(Decode(img)), c.zeroed);
    }
}

// ---------------------------------------------------------------------------
TEST(LimitsDecode, GoldenBlockPerRevision) {
  // Revisions on both sides of the layout change at 15 are covered. LimitsRecordAt gives the
  // record's start, which depends on the revision.
  for (uint32_t rev : {1u, 2u, 12u, 13u, 16u}) {
    const std::vector<uint8_t> file = testlink::LimitsImage(rev);
    const uint8_t* rec = file.data() + testlink::LimitsRecordAt(rev);
    LimitsBlock b;
    ASSERT_EQ(DecodeLimits(file.data(), file.size(), &b), ZLV_NO_ERROR) << rev;
    std::vector<uint8_t> want(528, 0);
    if (rev >= 15) {
      std::memcpy(want.data(), rec, 528);
    } else {
      // The older record has 368 + 80 + 52 = 500 bytes, and the two gaps of 16 and 12 bring it to
      // the block's 528. Record offset 368 thus moves to 384 and 448 moves to 476.
      std::memcpy(want.data(), rec, 368);             // in place
      std::memcpy(want.data() + 384, rec + 368, 80);  // after 16 zero bytes
      std::memcpy(want.data() + 476, rec + 448, 52);  // after 12 more
    }
    EXPECT_EQ(std::memcmp(b.bytes, want.data(), 528), 0) << rev;
    if (rev < 15) {
      for (size_t i = 368; i < 384; ++i) EXPECT_EQ(b.bytes[i], 0) << rev << " at " << i;
      for (size_t i = 464; i < 476; ++i) EXPECT_EQ(b.bytes[i], 0) << rev << " at " << i;
    }
  }
}

TEST(LimitsDecode, Failures) {
  LimitsBlock b;
  // 527 and 499 are one byte short of the full records of 528 and 500 bytes. The last file has a
  // known revision but ends long before its record.
  struct Case {
    std::vector<uint8_t> file;
    ResultCode want;
  } cases[] = {
      {testlink::LimitsImage(17), ZLV_INCOMPATIBLE_DLL_FORMAT},
      {testlink::LimitsImage(16, 527), ZLV_SD_CARD_ERROR},
      {testlink::LimitsImage(12, 499), ZLV_SD_CARD_ERROR},
      {std::vector<uint8_t>{16, 0, 0, 0, 0, 0}, ZLV_SD_CARD_ERROR},
  };
  for (const Case& c : cases) {
    // The block is filled with 0x5A first, so the zeros found afterwards must come from the
    // failing decode itself.
    std::memset(b.bytes, 0x5A, sizeof b.bytes);
    EXPECT_EQ(DecodeLimits(c.file.data(), c.file.size(), &b), c.want);
    for (uint8_t x : b.bytes) ASSERT_EQ(x, 0);
  }
}

// ---------------------------------------------------------------------------
TEST(DeviceInformation, CreationDateFromTheSerialNumber) {
  // The date follows the serial number in steps: 9999 and texts without a number give no date,
  // 10000 gives the first one, and between 13960000 and 13970000 the result goes from 01/07/2010
  // to 01/08/2010. A number too long for 64 bits must give the last date and not wrap round to an
  // earlier one.
  struct Case {
    const char* serial;
    const char* date;
  } cases[] = {
      {"14000000", "01/08/2010"},
      {"14001234", "01/08/2010"},
      {"12000000", "01/01/2010"},
      {"9990000", "01/06/2009"},
      {"10000", "01/06/2009"},
      {"9999", "01/00/0000"},
      {"0", "01/00/0000"},
      {"--------", "01/00/0000"},
      {"", "01/00/0000"},
      {"99990000", "01/12/2033"},
      {"99999999999999999999", "01/12/2033"},
      {"13970000", "01/08/2010"},
      {"13960000", "01/07/2010"},
      {"61560000", "01/07/2023"},
  };
  for (const Case& c : cases) EXPECT_EQ(CreationDateOfSerial(c.serial), c.date) << c.serial;
}

TEST(DeviceInformation, FileFromTheSetupOrTheDefaults) {
  SetupImage img(16);
  img.Device("14001234", "Calyx-II", "3.2", "2021-05-04", "b7", "Grid Co", "Substation 4", "Main road");
  // The start value 99 is not a result expected here, so the 3 checked below must have been
  // written by the call.
  uint32_t variant = 99;
  DeviceInformation info = BuildDeviceInformation(img.bytes.data(), img.bytes.size(), &variant);
  // The layout is a 16-bit mark, five texts of 32 bytes from 2 and four of 80 bytes from 162: 2 +
  // 5 * 32 + 4 * 80 = 482, the size of the result file.
  const uint8_t* p = info.bytes;
  EXPECT_EQ(At<uint16_t>(p, 0), 0x22A0);
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 2), "Calyx-II");
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 34), "3.2");
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 66), "2021-05-04");
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 98), "b7");
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 130), "14001234");
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 162), "Grid Co");
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 242), "Substation 4");
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 322), "Main road");
  EXPECT_STREQ(reinterpret_cast<const char*>(p + 402), "01/08/2010");
  EXPECT_EQ(variant, 3u);

  for (uint32_t rev : {2u, 12u}) {  // no device texts in these revisions
    SetupImage old(rev);
    info = BuildDeviceInformation(old.bytes.data(), old.bytes.size(), &variant);
    EXPECT_STREQ(reinterpret_cast<const char*>(info.bytes + 2), "Zelvo Tavik");
    EXPECT_STREQ(reinterpret_cast<const char*>(info.bytes + 130), "--------");
    EXPECT_STREQ(reinterpret_cast<const char*>(info.bytes + 34), "");
    EXPECT_STREQ(reinterpret_cast<const char*>(info.bytes + 402), "01/00/0000");
    // The variant still holds 3 from "Calyx-II", so this also shows that the default texts reset
    // it to 0.
    EXPECT_EQ(variant, 0u);
  }
  // A device block cut short gives the defaults, not a part of it.
  img.bytes.resize(4 + 44 + 100);
  info = BuildDeviceInformation(img.bytes.data(), img.bytes.size(), &variant);
  EXPECT_STREQ(reinterpret_cast<const char*>(info.bytes + 2), "Zelvo Tavik");
}

TEST(DeviceInformation, ModelVariants) {
  EXPECT_EQ(ModelVariantOf("Quade-II"), 1u);
  EXPECT_EQ(ModelVariantOf("Brenn-II"), 2u);
  EXPECT_EQ(ModelVariantOf("Calyx-II"), 3u);
  // "Calyx-III" begins with "Calyx-II", so a match on the beginning of the name would wrongly give
  // 3. The whole text has to agree.
  EXPECT_EQ(ModelVariantOf("Calyx-III"), 0u);
  EXPECT_EQ(ModelVariantOf("Zelvo Tavik"), 0u);
}

TEST(DeviceInformation, FullTextFieldsStayInsideTheirPlaces) {
  SetupImage img(16);
  std::memset(img.bytes.data() + 48, 'A', 432);  // no terminator anywhere
  DeviceInformation info = BuildDeviceInformation(img.bytes.data(), img.bytes.size());
  // A text that fills its place has no terminator, so it is read by length. The type takes 2 to 33
  // and ends right where the software version begins.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.bytes + 2), 32), std::string(32, 'A'));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(info.bytes + 322), 80), std::string(80, 'A'));
  // The date has ten characters, so the byte after it must be zero although the text before it
  // runs right up to 402.
  EXPECT_EQ(info.bytes[402 + 10], 0);
}

TEST(DeviceInformation, QueryOfAStore) {
  StoreTree tree("devinfo_store");
  SetupImage img(15);
  img.Device("20000000", "Quade-II");
  tree.Put(3, "SETUP.BIN", img.bytes);
  tree.MakeStore(4);  // no SETUP.BIN

  uint32_t variant = 0;
  EXPECT_EQ(QueryDeviceInformationFile(tree.root(), 3, tree.Out("a.dev"), &variant), ZLV_NO_ERROR);
  std::vector<uint8_t> file = testlink::ReadAll(tree.Out("a.dev"));
  ASSERT_EQ(file.size(), 482u);
  EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 2), "Quade-II");
  EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 402), "01/03/2012");
  EXPECT_EQ(variant, 1u);

  // A revision without the device block gives the default texts.
  tree.MakeStore(5);
  // Revision 12 is a complete setup that has no device block, so the defaults are a proper answer
  // here. A revision 16 file cut inside that block is refused below.
  tree.Put(5, "SETUP.BIN", SetupImage(12).bytes);
  EXPECT_EQ(QueryDeviceInformationFile(tree.root(), 5, tree.Out("b.dev")), ZLV_NO_ERROR);
  file = testlink::ReadAll(tree.Out("b.dev"));
  ASSERT_EQ(file.size(), 482u);
  EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 2), "Zelvo Tavik");
  EXPECT_STREQ(reinterpret_cast<const char*>(file.data() + 130), "--------");
}

// Without its SETUP.BIN, or with one cut inside the device block, a store has
// no device information to give: defaults would pass for the instrument's.
TEST(DeviceInformation, StoreWithoutItsSetupIsAnError) {
  StoreTree tree("devinfo_nosetup");
  tree.MakeStore(4);  // no SETUP.BIN
  SetupImage cut(16);
  // Leaves 200 of the device block's 432 bytes. BuildDeviceInformation would fall back to the
  // defaults for such a file, so the query has to notice the cut itself.
  cut.bytes.resize(4 + 44 + 200);
  tree.Put(6, "SETUP.BIN", cut.bytes);
  for (uint32_t id : {4u, 6u}) {
    EXPECT_EQ(QueryDeviceInformationFile(tree.root(), id, tree.Out("d.dev")), ZLV_SD_CARD_ERROR) << id;
    EXPECT_FALSE(std::filesystem::exists(tree.Out("d.dev"))) << id;
  }
}

// A zero-filled SETUP.BIN gave the device information of the defaults
// "Zelvo Tavik" and "--------" with code 0, as if they were the instrument's.
TEST(DeviceInformation, ZeroFilledSetupIsAnErrorNotTheDefaultTexts) {
  StoreTree tree("devinfo_zero");
  SetupImage newer(16);
  // The revision word is little-endian, so changing its first byte turns 16 into 17 and leaves the
  // rest of the file whole.
  newer.bytes[0] = 17;
  const struct {
    uint32_t id;
    std::vector<uint8_t> setup;
    ResultCode rc;
  } cases[] = {{3, std::vector<uint8_t>(SetupImage(16).bytes.size(), 0), ZLV_SD_CARD_ERROR},
               {5, newer.bytes, ZLV_INCOMPATIBLE_DLL_FORMAT}};
  for (const auto& c : cases) {
    tree.Put(c.id, "SETUP.BIN", c.setup);
    EXPECT_EQ(QueryDeviceInformationFile(tree.root(), c.id, tree.Out("z.dev")), c.rc) << c.id;
    EXPECT_FALSE(std::filesystem::exists(tree.Out("z.dev"))) << c.id;
  }
}

// A failed query leaves no file behind, so that a retry under the same name
// is not refused.
TEST(DeviceInformation, FailedQueryDeletesItsFile) {
  StoreTree tree("devinfo_fail");
  // The same output name goes through three failures and then a success: no store 8, no root
  // folder, a store without SETUP.BIN, and finally a complete one. The last query can only be
  // trusted to show the retry because the name is not changed in between.
  EXPECT_EQ(QueryDeviceInformationFile(tree.root(), 8, tree.Out("c.dev")), ZLV_INVALID_ID);
  EXPECT_FALSE(std::filesystem::exists(tree.Out("c.dev")));
  EXPECT_EQ(QueryDeviceInformationFile(tree.root() + "/missing", 8, tree.Out("c.dev")), ZLV_SD_CARD_ERROR);
  EXPECT_FALSE(std::filesystem::exists(tree.Out("c.dev")));
  tree.MakeStore(8);
  EXPECT_EQ(QueryDeviceInformationFile(tree.root(), 8, tree.Out("c.dev")), ZLV_SD_CARD_ERROR);  // no SETUP.BIN
  EXPECT_FALSE(std::filesystem::exists(tree.Out("c.dev")));
  tree.Put(8, "SETUP.BIN", SetupImage(16).bytes);
  EXPECT_EQ(QueryDeviceInformationFile(tree.root(), 8, tree.Out("c.dev")), ZLV_NO_ERROR);
  EXPECT_EQ(std::filesystem::file_size(tree.Out("c.dev")), 482u);
  EXPECT_EQ(WriteDeviceInformation(nullptr, DeviceInformation{}), ZLV_NO_WRITE_ACCESS);
}

// ---------------------------------------------------------------------------
namespace {

// The setup file's groups, read by the sizes its description gives.
std::vector<std::vector<uint8_t>> SetupGroups(const std::vector<uint8_t>& f) {
  // The sizes leave out the 2-byte mark before each group. They add up to 5698; with 33 marks and
  // the closing mark that is 5698 + 66 + 2 = 5766. Callers check this size first, because the loop
  // slices the file without testing for its end.
  static const size_t kSizes[33] = {1,  2,  40, 4,  4,  4, 16, 4,  4,  4,    4,    4,    4, 4,   4, 4, 4,
                                    16, 44, 76, 12, 24, 8, 4,  32, 44, 1249, 1508, 2408, 4, 150, 4, 4};
  std::vector<std::vector<uint8_t>> groups;
  size_t at = 0;
  for (size_t g = 0; g < 33; ++g) {
    EXPECT_EQ(At<uint16_t>(f.data(), at), 0x2240) << "group " << g + 1;
    at += 2;
    groups.emplace_back(f.begin() + at, f.begin() + at + kSizes[g]);
    at += kSizes[g];
  }
  // Exactly the 2 bytes of the closing mark must remain, so a wrong size in the table shows up
  // here even if the marks happened to match.
  EXPECT_EQ(at + 2, f.size());
  return groups;
}

}  // namespace

TEST(SetupFile, LayoutOfTheGroups) {
  SetupImage img(16);
  img.Title("Title");
  img.Version(5);
  const float clampN = 0.25f;
  ASSERT_TRUE(img.BodyField(128, &clampN, 4));
  ASSERT_TRUE(img.BodyU32(400, 10));
  // The bits above the low 16 must be dropped: 0x10007 counts as 7 ms, and with the 10 seconds at
  // 400 the file holds 10 * 1000 + 7 = 10007.
  ASSERT_TRUE(img.BodyU32(404, 0x10007));  // ms taken to 16 bits
  ASSERT_TRUE(img.BodyU32(456, 20));
  ASSERT_TRUE(img.BodyU32(460, 1));
  ASSERT_TRUE(img.BodyU32(476, 30));
  ASSERT_TRUE(img.BodyU32(480, 2));
  ASSERT_TRUE(img.BodyU32(1708, 40));
  ASSERT_TRUE(img.BodyU32(1712, 3));
  ASSERT_TRUE(img.BodyU32(5680, 6));
  // The length is passed because the text contains zero bytes; the four bytes read back as the
  // little-endian number 1.
  img.Ui(5960, "\x01\0\0\0", 4);
  img.Ui(5984, "GBP", 4);
  DecodedSetup s = Decode(img, 0x12345);
  const std::vector<uint8_t> file = BuildSetupFile(s);
  ASSERT_EQ(file.size(), 5766u);
  EXPECT_EQ(file[5764], 0x60);
  EXPECT_EQ(file[5765], 0x22);

  auto g = SetupGroups(file);
  EXPECT_EQ(g[0][0], 5);
  // The groups are indexed from 0 here, one less than the numbers in the failure messages. The
  // file keeps only the low 16 bits of the id, so 0x12345 becomes 0x2345.
  EXPECT_EQ(At<uint16_t>(g[1].data(), 0), 0x2345);
  EXPECT_STREQ(reinterpret_cast<const char*>(g[2].data()), "Title");
  EXPECT_EQ(std::memcmp(g[6].data(), s.bytes + 92, 16), 0);
  EXPECT_EQ(std::memcmp(g[10].data(), s.bytes + 120, 4), 0);
  EXPECT_EQ(At<float>(g[12].data(), 0), 0.25f);
  EXPECT_EQ(At<float>(g[13].data(), 0), 0.25f);  // the rotation switch repeats the neutral clamp
  EXPECT_EQ(std::memcmp(g[16].data(), s.bytes + 184, 4), 0);
  EXPECT_EQ(std::memcmp(g[18].data(), s.bytes + 220, 44), 0);
  EXPECT_EQ(std::memcmp(g[19].data(), s.bytes + 264, 76), 0);
  // Bytes 388 to 419 keep their order in this group, but the seconds and milliseconds at 400 and
  // 404 are replaced by one 64-bit count of milliseconds. Being 8 bytes as well, it shifts
  // nothing.
  EXPECT_EQ(std::memcmp(g[24].data(), s.bytes + 388, 12), 0);
  EXPECT_EQ(At<uint64_t>(g[24].data(), 12), 10007u);
  EXPECT_EQ(std::memcmp(g[24].data() + 20, s.bytes + 408, 12), 0);
  EXPECT_EQ(At<uint64_t>(g[25].data(), 36), 20001u);
  EXPECT_EQ(At<uint64_t>(g[26].data(), 12), 30002u);
  // The group takes 21 bytes from 484 and goes on at 508, so the three bytes from 505 are left
  // out. That gives 12 + 8 + 21 + 1200 + 8 = 1249 and puts the last time at the odd offset 1241.
  EXPECT_EQ(std::memcmp(g[26].data() + 20, s.bytes + 484, 21), 0);
  EXPECT_EQ(std::memcmp(g[26].data() + 41, s.bytes + 508, 1200), 0);
  EXPECT_EQ(At<uint64_t>(g[26].data(), 1241), 40003u);
  EXPECT_EQ(std::memcmp(g[27].data(), s.bytes + 1716, 1508), 0);
  EXPECT_EQ(std::memcmp(g[28].data(), s.bytes + 3224, 2408), 0);
  EXPECT_EQ(At<uint32_t>(g[29].data(), 0), 6u);
  EXPECT_EQ(std::memcmp(g[30].data(), s.bytes + 5684, 150), 0);
  EXPECT_STREQ(reinterpret_cast<const char*>(g[31].data()), "GBP");
  // The setting at 5960 comes after the currency symbol from 5984, so the file does not follow the
  // order of the decoded block here.
  EXPECT_EQ(At<uint32_t>(g[32].data(), 0), 1u);
}

TEST(SetupFile, QueryOfAStoreAndItsFailures) {
  StoreTree tree("setup_file");
  tree.Put(1, "SETUP.BIN", SetupImage(2).bytes);
  tree.Put(2, "SETUP.BIN", SetupImage(17).bytes);
  tree.MakeStore(3);
  EXPECT_EQ(QuerySetupFile(tree.root(), 1, tree.Out("s1.set")), ZLV_NO_ERROR);
  const std::vector<uint8_t> f = testlink::ReadAll(tree.Out("s1.set"));
  ASSERT_EQ(f.size(), 5766u);
  // The "$" that the decoder supplies for revision 2 has to reach the file as well, in the place
  // where newer revisions have their stored symbol.
  EXPECT_EQ(SetupGroups(f)[31][0], '$');

  struct Case {
    uint32_t id;
    ResultCode want;
  } cases[] = {{2, ZLV_INCOMPATIBLE_SETUP}, {3, ZLV_SD_CARD_ERROR}, {4, ZLV_INVALID_ID}, {0x10000, ZLV_INVALID_ID}};
  for (const Case& c : cases) {
    // One output name serves the four failures, so a file left by any of them would show up in the
    // check that follows it.
    EXPECT_EQ(QuerySetupFile(tree.root(), c.id, tree.Out("bad.set")), c.want) << c.id;
    EXPECT_FALSE(std::filesystem::exists(tree.Out("bad.set"))) << c.id;
  }
  DecodedSetup s;
  EXPECT_EQ(WriteSetupFile(nullptr, s), ZLV_NO_WRITE_ACCESS);
}

// ---------------------------------------------------------------------------
TEST(SetupBuffers, LeadingWordAndBlockOnceTheStoreIsFound) {
  StoreTree tree("buffers");
  SetupImage img(13);
  img.Title("Buffered");
  tree.Put(5, "SETUP.BIN", img.bytes);
  tree.Put(5, "LIMITS.BIN", testlink::LimitsImage(13));
  tree.Put(6, "SETUP.BIN", SetupImage(17).bytes);
  tree.Put(6, "LIMITS.BIN", testlink::LimitsImage(17));

  // 6000 bytes are the leading word and the 5996 of the setup; the 532 below are the leading word
  // and the 528 of the limits. 0xEE marks what has not been written.
  std::vector<uint8_t> buf(6000, 0xEE);
  ASSERT_EQ(QueryDirectSetup(tree.root(), 5, buf.data()), ZLV_NO_ERROR);
  EXPECT_EQ(At<uint32_t>(buf.data(), 0), 1u);
  EXPECT_EQ(At<uint32_t>(buf.data(), 4), 5u);
  EXPECT_EQ(buf[12], 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(buf.data() + 20), "Buffered");

  std::vector<uint8_t> lim(532, 0xEE);
  ASSERT_EQ(QueryDirectLimits(tree.root(), 5, lim.data()), ZLV_NO_ERROR);
  EXPECT_EQ(At<uint32_t>(lim.data(), 0), 1u);
  LimitsBlock b;
  const auto limits = testlink::LimitsImage(13);
  ASSERT_EQ(DecodeLimits(limits.data(), limits.size(), &b), ZLV_NO_ERROR);
  // The comparison uses the decoded block and not the file, because a revision 13 record is spread
  // out with zero gaps on decoding.
  EXPECT_EQ(std::memcmp(lim.data() + 4, b.bytes, 528), 0);

  // A store found but not decodable: both buffers are written, the setup's
  // valid byte reads 0.
  std::fill(buf.begin(), buf.end(), 0xEE);
  EXPECT_EQ(QueryDirectSetup(tree.root(), 6, buf.data()), ZLV_INCOMPATIBLE_SETUP);
  EXPECT_EQ(At<uint32_t>(buf.data(), 0), 1u);
  // The revision is at 4 in the decoded setup and so at 8 in the buffer. It is delivered even
  // though this revision cannot be decoded.
  EXPECT_EQ(At<uint32_t>(buf.data(), 8), 17u);
  EXPECT_EQ(buf[12], 0);
  std::fill(lim.begin(), lim.end(), 0xEE);
  EXPECT_EQ(QueryDirectLimits(tree.root(), 6, lim.data()), ZLV_INCOMPATIBLE_DLL_FORMAT);
  EXPECT_EQ(At<uint32_t>(lim.data(), 0), 1u);
  // The zero replaces the 0xEE fill, so the failed query hands over a cleared block and not the
  // buffer's old content.
  EXPECT_EQ(lim[4], 0);

  // Checks before the lookup leave the buffers untouched.
  struct Case {
    std::string root;
    uint32_t id;
    ResultCode want;
  } cases[] = {{tree.root(), 0x10000, ZLV_INVALID_ID},
               {tree.root(), 7, ZLV_INVALID_ID},
               {tree.root() + "/none", 5, ZLV_SD_CARD_ERROR}};
  for (const Case& c : cases) {
    std::fill(buf.begin(), buf.end(), 0xEE);
    std::fill(lim.begin(), lim.end(), 0xEE);
    EXPECT_EQ(QueryDirectSetup(c.root, c.id, buf.data()), c.want);
    EXPECT_EQ(QueryDirectLimits(c.root, c.id, lim.data()), c.want);
    // The first byte is enough: a found store sets the leading word to 1, so 0xEE here means that
    // not even that word was written.
    EXPECT_EQ(buf[0], 0xEE);
    EXPECT_EQ(lim[0], 0xEE);
  }
  // Store 5 exists and decodes, so the code here comes from the null buffer alone.
  EXPECT_EQ(QueryDirectSetup(tree.root(), 5, nullptr), ZLV_COMMUNICATION_ERROR);
}
