#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>

#include "app/file/hxqo_config.h"
#include "app/file/hxqo_layout.h"
#include "app/model/configuration.h"
#include "app/platform/cp1252.h"
#include "tests/file/hxqo_builder.h"

namespace ks::file {
namespace {

using kstest::Bytes;

TEST(HeaderVersion, VersionTextsAndTheAcceptedSet) {
  struct Case {
    const char* text;
    bool olderMagic;
    int version;
    bool accepted;
  } cases[] = {
      {"5.4", false, 54, true}, {"2.1", true, 21, true},   {"1.0", false, 10, true},  {"2.0", false, 20, true},
      {"3.0", false, 30, true}, {"4.5", false, 45, true},  {"3.5", false, 35, false}, {"2.5", false, 25, false},
      {"4.0", true, 40, true},  {"5.5", false, 55, false}, {"abc", false, -1, false}, {"0.7", false, 7, false},
  };
  for (const auto& c : cases) {
    std::string h = kstest::Header(c.text, c.olderMagic);
    EXPECT_EQ(ParseHeaderVersion(h), c.version) << c.text;
    EXPECT_EQ(IsAcceptedVersion(ParseHeaderVersion(h)), c.accepted) << c.text;
  }
  EXPECT_EQ(ParseHeaderVersion("File   HXQX V 5.4"), -1);
  EXPECT_EQ(ParseHeaderVersion("File   HXQO-X-5.4"), 54);  // bytes 11..13 are not looked at
  for (int v = 40; v <= 54; ++v) EXPECT_TRUE(IsAcceptedVersion(v));
  for (int v : {22, 29, 31, 39, 11, 19}) EXPECT_FALSE(IsAcceptedVersion(v));
}

TEST(PayloadGroups, EveryCodeHasItsGroup) {
  // The PerChannelTriple list, spelt out; every other code has its own group.
  std::vector<int> triple;
  auto range = [&](int a, int b) {
    for (int i = a; i <= b; ++i) triple.push_back(i);
  };
  range(0, 5), range(7, 12), range(14, 47), range(49, 52), range(54, 56), range(58, 64);
  for (int c : {67, 71, 72, 74, 77, 78, 79, 81, 86, 87, 91, 96, 100, 101, 104, 109, 110, 111, 113, 114, 115, 118, 119})
    triple.push_back(c);
  range(123, 127), triple.push_back(129), range(135, 141), range(143, 150), triple.push_back(151);
  range(152, 170), triple.push_back(176), triple.push_back(183), triple.push_back(184);
  int counted = 0;
  for (int code = 0; code < 256; ++code) {
    bool isTriple = std::find(triple.begin(), triple.end(), code) != triple.end();
    EXPECT_EQ(PayloadLayoutOf(static_cast<uint8_t>(code)) == RecordPayloadLayout::PerChannelTriple, isTriple) << code;
    counted += isTriple;
  }
  EXPECT_EQ(counted, 127);  // the whole Medida family
  EXPECT_EQ(PayloadLayoutOf(0, true), RecordPayloadLayout::InOutPair);
  EXPECT_EQ(PayloadLayoutOf(87, true), RecordPayloadLayout::InOutPair);
  EXPECT_EQ(PayloadLayoutOf(1, true), RecordPayloadLayout::PerChannelTriple);
  EXPECT_EQ(PayloadLayoutOf(69), RecordPayloadLayout::NoPayload);
  EXPECT_EQ(PayloadLayoutOf(200), RecordPayloadLayout::NoPayload);
  EXPECT_EQ(PayloadLayoutOf(66), RecordPayloadLayout::Screen);
  EXPECT_EQ(PayloadLayoutOf(105), RecordPayloadLayout::InterharmonicPair);
}

// Reads lines 2..12 and the tail from bytes built by the builder.
Configuration ReadBlock(const kstest::ConfigText& t, const Bytes& tail, int version, size_t* left = nullptr) {
  auto lines = kstest::ConfigLines(t);
  Bytes b;
  for (size_t i = 1; i < lines.size(); ++i) b.str(lines[i]);
  b.add(tail);
  Configuration c;
  io::SpanSource in(b.d);
  ReadConfigBlock(in, c, version);
  if (left) *left = in.remaining();
  return c;
}

TEST(ConfigBlock, ReadsEveryColumnOfBuilderLines) {
  kstest::ConfigText t;
  for (int ch = 0; ch < 8; ++ch) {
    t.dip[ch] = 10 + ch;
    t.pico[ch] = 200 + ch;
    t.umbral[ch] = -5 - ch;
    t.interruptions[ch] = ch % 2 == 1;
  }
  t.me = 1234567890, t.pt = 20000, t.st = 110, t.pc = 400, t.sc = 5;
  t.vnom = "400.00", t.cnom = "1500.50", t.fnom = "60.00", t.topol = 4, t.idiom = 3, t.nomfa = 'U';
  t.armon = 1, t.ksver = 5300;
  t.tags = kstest::StandardTags(20, "Long name", "V05.12", "SN77", "EUR", 5);
  Bytes tail;
  tail.f64(46000.25).f64(46010.5).u8(1).u8(0).f32(250.0f);
  for (int g = 0; g < 2; ++g) tail.f32(100.0f + g).i32(5).u32(1).u32(7).u32(10).u32(1).u32(400).u32(100);
  for (int i = 0; i < 4; ++i) tail.f32(static_cast<float>(i)).f32(0.25f * i);
  tail.i32(512);
  for (int i = 0; i < 11; ++i) tail.f32(1.5f * i);
  size_t left = 99;
  Configuration c = ReadBlock(t, tail, 54, &left);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(c.readFromFile, 1);
  for (int ch = 0; ch < 8; ++ch) {
    EXPECT_EQ(c.Dip[ch], 10 + ch);
    EXPECT_EQ(c.Pico[ch], 200 + ch);
    EXPECT_EQ(c.Umbral[ch], -5 - ch);
    EXPECT_EQ(c.interruptionFlags[ch], ch % 2 == 1 ? 1 : 0);
  }
  EXPECT_EQ(c.Me, 1234567890);
  EXPECT_EQ(c.PT, 20000);
  EXPECT_EQ(c.ST, 110);
  EXPECT_EQ(c.PC, 400);
  EXPECT_EQ(c.SC, 5);
  EXPECT_EQ(c.VNom, 400.0f);
  EXPECT_EQ(c.CNom, 1500.5f);
  EXPECT_EQ(c.FNom, 60.0f);
  EXPECT_EQ(c.Topol, 4);
  EXPECT_EQ(c.Idiom, 3);
  EXPECT_EQ(c.NomFa, 'U');
  EXPECT_EQ(c.Armon, 1);
  EXPECT_EQ(c.KSVer, 5300);
  EXPECT_EQ(c.confMode, 3);
  EXPECT_EQ(c.appMode, 20);
  EXPECT_EQ(c.measName, "Long name");
  EXPECT_EQ(c.fw, "V05.12");
  EXPECT_EQ(c.ns, "SN77");
  EXPECT_EQ(c.pm, 2);
  EXPECT_EQ(c.curr, u"EUR");
  EXPECT_EQ(c.pd, 1);
  EXPECT_EQ(c.mt, 1);
  EXPECT_EQ(c.ne, 7);
  EXPECT_EQ(c.nde, 5);
  EXPECT_EQ(c.np, 4);
  EXPECT_EQ(c.cm, 0);
  EXPECT_EQ(c.fileStartTime, 46000.25);
  EXPECT_EQ(c.fileEndTime, 46010.5);
  EXPECT_EQ(c.eventsDownloaded, 1);
  EXPECT_EQ(c.demandCurrent, 250.0f);
  EXPECT_EQ(c.phaseInputs.clampScale, 100.0f);
  EXPECT_EQ(c.neutralInputs.clampScale, 101.0f);
  EXPECT_EQ(c.neutralInputs.voltageRatio.denominator, 100u);
  EXPECT_EQ(c.tariffs[3].rate, 0.75f);
  EXPECT_EQ(c.firmwareNumber, 512);
  EXPECT_EQ(c.motorRatings.torqueUnit, 15.0f);
  EXPECT_EQ(c.motorRatings.ratedPowerHP, 1.5f);
}

TEST(ConfigBlock, TailFieldsFollowTheBuildNumberAndVersion) {
  struct Case {
    int ksver, version, appMode;
    size_t tailBytes;  // what the reader takes
  } cases[] = {
      {4003, 54, 0, 0 + 100},  // only the v >= 54 words (8+8+8+1 words)
      {4004, 53, 0, 16},       // times
      {4020, 53, 0, 18},       // times, two bytes
      {4032, 53, 0, 22},       // and the demand current
      {4100, 53, 0, 18},       // 4035..4200: no demand current
      {4201, 53, 0, 22},      {5300, 54, 0, 22 + 100}, {5300, 54, 20, 22 + 100 + 44},  // motor ratings
      {5300, 52, 20, 22},
  };
  for (const auto& c : cases) {
    kstest::ConfigText t;
    t.ksver = c.ksver;
    t.tags = kstest::StandardTags(c.appMode);
    Bytes tail;
    tail.zeros(c.tailBytes).u8(0xEE);  // one byte beyond what is read
    size_t left = 0;
    ReadBlock(t, tail, c.version, &left);
    EXPECT_EQ(left, 1u) << c.ksver << " v" << c.version << " mode " << c.appMode;
  }
}

TEST(ConfigBlock, TagRulesAndColumnRules) {
  kstest::ConfigText t;
  t.armon = 2;               // only 0 and 1 are kept
  t.channelLine[3] = false;  // a wrong key leaves the channel as it was
  t.dip[3] = 77;
  t.tags = {{"appMode", "1"}, {"pm", "-9"}, {"nde", "4"}, {"measName", ""}};
  Bytes tail;
  tail.zeros(22 + 100);
  Configuration c = ReadBlock(t, tail, 52);
  EXPECT_EQ(c.Armon, 0);
  EXPECT_EQ(c.Dip[3], 0);
  EXPECT_EQ(c.appMode, 1);
  EXPECT_EQ(c.pm, -9);
  EXPECT_EQ(c.nde, -1);  // a 5.2 file never reads nde
  EXPECT_EQ(c.measName, "");
  EXPECT_EQ(c.fw, "X");  // missing tag: unchanged
  EXPECT_EQ(c.cm, 1);
  Configuration c53 = ReadBlock(t, tail, 53);
  EXPECT_EQ(c53.nde, 4);
  t.tags = {{"appMode", "1"}};
  Configuration noNde = ReadBlock(t, tail, 54);
  EXPECT_EQ(noNde.nde, -1);

  EXPECT_EQ(GetTagValue("<a>1</a>", "a", "d"), "1");
  EXPECT_EQ(GetTagValue("</a><a>1", "a", "d"), "d");
  EXPECT_EQ(GetTagValue("<a>1", "a", "d"), "d");
  EXPECT_EQ(GetTagValue("<a></a>", "a", "d"), "");
  EXPECT_EQ(GetTagValue("<ab>2</ab><a>1</a>", "a", "d"), "1");
}

// One changed byte in the application mode's tag opened a power wave file as
// mode 666 ("not set"), and saving it wrote that: a mode tag that is damaged
// or no number makes the block a damaged one.
TEST(ConfigBlock, RegressionADamagedModeTagReadAsNotSet) {
  using Tags = std::vector<std::pair<std::string, std::string>>;
  const Tags standard = kstest::StandardTags(18);
  auto without = [&](const std::string& tag) {
    Tags t;
    for (const auto& kv : standard)
      if (kv.first != tag) t.push_back(kv);
    return t;
  };
  auto renamed = [&](const std::string& name) {
    Tags t = standard;
    t[1].first = name;  // the tags as written, appMode second
    return t;
  };
  auto valued = [&](const std::string& value) {
    Tags t = standard;
    t[1].second = value;
    return t;
  };
  struct Case {
    const char* what;
    Tags tags;
    int appMode;  // -1: a read error
  } cases[] = {
      {"the standard tags", standard, 18},
      {"not set", kstest::StandardTags(666), 666},
      {"motor analyzer", kstest::StandardTags(20), 20},
      {"the tag alone", {{"appMode", "4"}}, 4},
      {"a line of an older writer, without tags", {}, kAppNotSet},
      {"a changed letter of the tag's name", renamed("appMpde"), -1},
      {"the tag missing among the others", without("appMode"), -1},
      {"a value that is no number", valued("1x"), -1},
      {"an empty value", valued(""), -1},
  };
  for (const Case& c : cases) {
    kstest::ConfigText t;
    t.tags = c.tags;
    Bytes tail;
    tail.zeros(22 + 100 + 44);
    if (c.appMode < 0) {
      EXPECT_THROW(ReadBlock(t, tail, 54), io::ReadError) << c.what;
    } else {
      EXPECT_EQ(ReadBlock(t, tail, 54).appMode, c.appMode) << c.what;
    }
  }
}

// A mode the program's table does not name (a download takes whatever mode
// the instrument sends, and the save writes it) was refused as damage, so the
// measurement saved and never opened again. Any whole number opens as itself.
TEST(ConfigBlock, RegressionAModeAboveTwentySavedAndCouldNeverBeOpenedAgain) {
  for (const int32_t mode : {21, 25, 665, 1000, -1, INT32_MAX}) {
    Configuration c;
    c.appMode = mode;
    const std::vector<std::string> lines = FormatConfigLines(c);
    Bytes b;
    for (size_t i = 1; i < lines.size(); ++i) b.str(lines[i]);
    b.zeros(22 + 100);
    Configuration back;
    io::SpanSource in(b.d);
    ASSERT_NO_THROW(ReadConfigBlock(in, back, 54)) << mode;
    EXPECT_EQ(back.appMode, mode);
    EXPECT_EQ(FormatConfigLines(back)[11], lines[11]) << mode;
  }
}

// One changed bit in any other tag of line 12 opened with the field's old or
// made-up value: <nde>-1 made <nde>-\x11 read as 0, </ns> made </ns6 read the
// serial number as the default "X", and a save wrote that. A known tag with
// one half lost, its halves swapped, or an integer tag whose value is no whole
// number is damage; a tag missing whole (an older writer's line) keeps the
// field, and a tag the program does not know is passed over.
TEST(ConfigBlock, RegressionADamagedTagOtherThanTheModeOpenedWithAMadeUpValue) {
  using Tags = std::vector<std::pair<std::string, std::string>>;
  const Tags standard = kstest::StandardTags(4, "M1", "V05.20", "TV5-001401", "EUR", -1);
  auto valued = [&](const std::string& tag, const std::string& value) {
    Tags t = standard;
    for (auto& kv : t)
      if (kv.first == tag) kv.second = value;
    return t;
  };
  auto without = [&](const std::string& tag) {
    Tags t;
    for (const auto& kv : standard)
      if (kv.first != tag) t.push_back(kv);
    return t;
  };
  struct Case {
    const char* what;
    Tags tags;
    std::string replace, by;  // a change of the line's bytes after it is built
    int version;
    bool damaged;
  } cases[] = {
      {"the standard tags", standard, "", "", 54, false},
      {"nde's digit with a changed bit", standard, "<nde>-1<", "<nde>-\x11<", 54, true},
      {"nde damaged in a file that never reads it", standard, "<nde>-1<", "<nde>-\x11<", 52, false},
      {"the serial number's closing tag with a changed bit", standard, "</ns>", "</ns6", 54, true},
      {"the serial number's opening tag with a changed bit", standard, "<ns>", "<ms>", 54, true},
      {"the firmware's halves in the wrong order", standard, "<fw>V05.20</fw>", "</fw>V05.20<fw>", 54, true},
      {"a text tag's opening lost", standard, "<curr>", "", 54, true},
      {"an integer that is no number", valued("pm", "1x"), "", "", 54, true},
      {"an empty integer", valued("cm", ""), "", "", 54, true},
      {"an integer beyond 32 bits", valued("np", "4294967296"), "", "", 54, true},
      {"an empty text", valued("measName", ""), "", "", 54, false},
      {"a tag missing whole", without("ns"), "", "", 54, false},
      {"a tag the program does not know", standard, "<cm>", "<new>7</new><cm>", 54, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kstest::ConfigText t;
    t.tags = c.tags;
    std::vector<std::string> lines = kstest::ConfigLines(t);
    if (!c.replace.empty()) {
      const size_t at = lines[11].find(c.replace);
      ASSERT_NE(at, std::string::npos);
      lines[11].replace(at, c.replace.size(), c.by);
    }
    Bytes b;
    for (size_t i = 1; i < lines.size(); ++i) b.str(lines[i]);
    b.zeros(22 + 100);
    Configuration read;
    io::SpanSource in(b.d);
    if (c.damaged) {
      EXPECT_THROW(ReadConfigBlock(in, read, c.version), io::ReadError);
      continue;
    }
    ASSERT_NO_THROW(ReadConfigBlock(in, read, c.version));
    EXPECT_EQ(read.ns, c.tags == without("ns") ? "X" : "TV5-001401");
  }
}

TEST(ConfigBlock, WrittenLinesHaveTheColumnsTheReaderTakes) {
  Configuration c;
  c.Tipo = '5';
  c.Dip[0] = 12, c.Pico[7] = 9999, c.Umbral[2] = -999;
  c.interruptionFlags[5] = 1;
  c.NomFa = 'U';
  c.appMode = 1;
  auto lines = FormatConfigLines(c);
  ASSERT_EQ(lines.size(), 12u);
  for (const auto& l : lines) EXPECT_EQ(l[0], '\0');
  EXPECT_EQ(lines[0].substr(1), "Tipo=5");
  EXPECT_EQ(lines[1].substr(1), "Canal= 0 Dip=  12 Pico=   0 Umbral=   0 NoRegistraInte");
  EXPECT_EQ(lines[6].substr(41), "Interrupciones");
  EXPECT_EQ(lines[9].substr(1), " Me=         0 PT=      1 ST=   1000 PC=      1 SC=   1000");
  EXPECT_EQ(lines[10].substr(1),
            " VNom=    230.00 CNom=      1.00 FNom=      0.00 Topol=      0 Idiom=      0 NomFa=U");
  EXPECT_EQ(lines[11].substr(1),
            " Armon=0 KSVer=5300 <confMode>-1</confMode><appMode>1</appMode><measName>0</measName><fw>X</fw>"
            "<ns>X</ns><pm>1</pm><curr></curr><pd>0</pd><mt>0</mt><ne>0</ne><nde>-1</nde><np>0</np><cm>1</cm>"
            " 678901234 ");
  EXPECT_EQ(lines[10][84], 'U');
}

TEST(ConfigBlock, WrittenBlockReadsBackAndSetsTheBuildNumber) {
  Configuration c;
  for (int ch = 0; ch < 8; ++ch) {
    c.Dip[ch] = ch * 3, c.Pico[ch] = 100 - ch, c.Umbral[ch] = ch - 4;
    c.interruptionFlags[ch] = ch == 2;
  }
  c.SC = 1000, c.ST = 1000, c.VNom = 127.0f, c.FNom = 60.0f, c.Topol = 9, c.NomFa = 'U';
  c.KSVer = 4001;
  c.appMode = 20;
  c.curr = u"\u20ACUR";  // the euro sign is one byte of the file's text
  c.nde = 12;
  c.motorRatings.ratedSpeed = 1450.0f;
  c.demandCurrent = 3.5f;
  c.tariffs[1].periodStart = 7.0f;
  io::BufferWriter w;
  io::BufferSink out(w);
  WriteConfigBlock(out, c);
  EXPECT_EQ(c.KSVer, 5300);
  io::SpanSource in(w.data());
  std::string line1 = ReadString(in);
  EXPECT_EQ(line1[6], '5');
  Configuration r;
  ReadConfigBlock(in, r, 54);
  EXPECT_EQ(in.remaining(), 0u);
  r.readFromFile = 0;
  EXPECT_EQ(r, c);
}

TEST(ConfigBlock, WideValuesAreClampedToTheirColumns) {
  Configuration c;
  c.Dip[0] = 123456;  // 4 characters
  c.Pico[0] = -77777;
  c.PT = 123456789;    // 7 characters
  c.Me = -2000000000;  // 10 characters
  c.VNom = 123456789.0f;
  c.Topol = -12345678;
  c.Armon = 12;
  io::BufferWriter w;
  io::BufferSink out(w);
  WriteConfigBlock(out, c);
  io::SpanSource in(w.data());
  ReadString(in);
  Configuration r;
  ReadConfigBlock(in, r, 54);
  EXPECT_EQ(r.Dip[0], 9999);
  EXPECT_EQ(r.Pico[0], -999);
  EXPECT_EQ(r.Umbral[0], 0);  // the columns after a wide value stay in place
  EXPECT_EQ(r.PT, 9999999);
  EXPECT_EQ(r.ST, 1000);
  EXPECT_EQ(r.Me, -999999999);
  EXPECT_FLOAT_EQ(r.VNom, 9999999.99f);
  EXPECT_EQ(r.CNom, 1.0f);
  EXPECT_EQ(r.Topol, -999999);
  EXPECT_EQ(r.Idiom, 0);
  EXPECT_EQ(r.Armon, 0);  // 9 is written, the reader keeps only 0 and 1
  EXPECT_EQ(r.KSVer, 5300);
}

TEST(ConfigBlock, LongTextsAreCutSoLineTwelveStaysReadable) {
  Configuration c;
  c.measName = std::string(200, 'm');
  c.fw = "V05.12-long-firmware-text";
  c.ns = "SERIAL-0123456789";
  c.curr = u"USD";
  auto lines = FormatConfigLines(c);
  EXPECT_LE(lines[11].size(), 255u);
  EXPECT_EQ(lines[11].size(), 255u);
  io::BufferWriter w;
  io::BufferSink out(w);
  WriteConfigBlock(out, c);
  io::SpanSource in(w.data());
  ReadString(in);
  Configuration r;
  ReadConfigBlock(in, r, 54);
  EXPECT_EQ(r.fw, c.fw);
  EXPECT_EQ(r.ns, c.ns);
  EXPECT_EQ(r.curr, u"USD");
  EXPECT_FALSE(r.measName.empty());
  EXPECT_EQ(r.measName, std::string(r.measName.size(), 'm'));
  EXPECT_LT(r.measName.size(), 200u);
  EXPECT_EQ(r.cm, 1);  // the tags after the cut texts are all there
}

// A measurement name or store title holding a tag's text rewrote line 12 on
// save: "<ns> monitor day" came back with an empty name and the serial number
// " monitor day</measName><fw>V05.20</fw><ns>TV5-001", and a store titled
// "<ns>X</ns> 50 Hz" with the serial number "X" (the reader took the first
// <ns> of the line, the one inside the name). Each tag is read where it
// stands, and a text is written so that it cannot open or close a tag: every
// text comes back as it was, and so does a line written before (values were
// written as they stood).
TEST(ConfigBlock, RegressionANameHoldingATagRewroteTheSerialNumberOnSave) {
  const char* const names[] = {
      "<ns> monitor day", "<ns>X</ns> 50 Hz", "</measName>", "<measName>A</measName>", "<fw></fw><ns>", "R&D <1>",
      "a&lt;b",           "&amp;&",           "<",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    Configuration c;
    c.measName = name;
    c.fw = "V05.20";
    c.ns = "TV5-001";
    c.curr = u"<EUR>";
    c.appMode = 1;
    const std::vector<std::string> lines = FormatConfigLines(c);
    Bytes b;
    for (size_t i = 1; i < lines.size(); ++i) b.str(lines[i]);
    b.zeros(22 + 100 + 44);
    Configuration back;
    io::SpanSource in(b.d);
    ASSERT_NO_THROW(ReadConfigBlock(in, back, 54));
    EXPECT_EQ(back.measName, name);
    EXPECT_EQ(back.fw, "V05.20");
    EXPECT_EQ(back.ns, "TV5-001");
    EXPECT_EQ(back.curr, u"<EUR>");
    EXPECT_EQ(back.appMode, 1);
    EXPECT_EQ(FormatConfigLines(back)[11], lines[11]) << "saved again, the line is the same";
  }
  // Lines as they were written before: the texts stood as they were.
  const struct {
    const char* measName;
    const char* ns;
  } written[] = {{"<ns> monitor day", "TV5-001401"}, {"<ns>X</ns> 50 Hz", "TV5-001400"}, {"R&D", "1"}};
  for (const auto& w : written) {
    SCOPED_TRACE(w.measName);
    kstest::ConfigText t;
    t.tags = kstest::StandardTags(1, w.measName, "V05.20", w.ns);
    Bytes tail;
    tail.zeros(22 + 100 + 44);
    const Configuration c = ReadBlock(t, tail, 54);
    EXPECT_EQ(c.measName, w.measName);
    EXPECT_EQ(c.fw, "V05.20");
    EXPECT_EQ(c.ns, w.ns);
  }
}

// A name whose written form is longer than its text (each '<' takes four
// bytes) is cut where line 12 still ends within 255 bytes, never inside what
// stands for one of its characters.
TEST(ConfigBlock, LongNameOfTagsIsCutWholeCharactersFirst) {
  Configuration c;
  c.measName = std::string(100, '<');
  c.ns = "TV5-001";
  const std::vector<std::string> lines = FormatConfigLines(c);
  EXPECT_LE(lines[11].size(), 255u);
  Bytes b;
  for (size_t i = 1; i < lines.size(); ++i) b.str(lines[i]);
  b.zeros(22 + 100);
  Configuration back;
  io::SpanSource in(b.d);
  ASSERT_NO_THROW(ReadConfigBlock(in, back, 54));
  EXPECT_FALSE(back.measName.empty());
  EXPECT_EQ(back.measName, std::string(back.measName.size(), '<'));
  EXPECT_EQ(back.ns, "TV5-001");
}

// Whether s is UTF-8 throughout (every character decodes).
bool WholeUtf8(const std::string& s) { return text::Utf8ToUtf16(s).find(u'\uFFFD') == std::u16string::npos; }

// Line 12 of c read back.
Configuration ReadBack(const Configuration& c) {
  const std::vector<std::string> lines = FormatConfigLines(c);
  Bytes b;
  for (size_t i = 1; i < lines.size(); ++i) b.str(lines[i]);
  b.zeros(22 + 100 + 44);
  Configuration back;
  io::SpanSource in(b.d);
  ReadConfigBlock(in, back, 54);
  return back;
}

// A name was cut by bytes where line 12 reached its 255 bytes, so it could
// end inside a character: "Maße & Gewichte 50 Hz ÄÖÜ äöü<", a card's title,
// was saved as "... äö" and a lone byte 0xC3, and the reopened caption read
// "...äö\uFFFD". A cut ends on a whole character and never inside an escape,
// and keeps as much as the line holds.
TEST(ConfigBlock, RegressionANameCutInsideACharacterReopenedWithAReplacementCharacter) {
  const std::string title =
      "Ma\xc3\x9f"
      "e & Gewichte 50 Hz \xc3\x84\xc3\x96\xc3\x9c \xc3\xa4\xc3\xb6\xc3\xbc<";
  const struct {
    const char* what;
    std::string name;
    std::string ns;  // a longer serial number leaves the name less
  } cases[] = {
      {"the card's title", title, "14001234"},
      {"plain letters", std::string(100, 'x'), "14001234"},
      {"ae, two bytes each",
       [] {
         std::string s;
         for (int i = 0; i < 100; ++i) s += "\xc3\xa4";
         return s;
       }(),
       "140012345"},
      {"euro signs, three bytes each",
       [] {
         std::string s;
         for (int i = 0; i < 60; ++i) s += "\xe2\x82\xac";
         return s;
       }(),
       "1400123"},
      {"faces, four bytes each",
       [] {
         std::string s;
         for (int i = 0; i < 40; ++i) s += "\xf0\x9f\x98\x80";
         return s;
       }(),
       "14001"},
      {"tags' signs, four bytes written each", std::string(30, '<'), "14001234"},
  };
  for (const auto& c : cases) {
    for (size_t extra = 0; extra < 4; ++extra) {  // every place a cut can fall
      SCOPED_TRACE(std::string(c.what) + ", serial number longer by " + std::to_string(extra));
      Configuration conf;
      conf.measName = c.name;
      conf.fw = "V05.01.23";
      conf.ns = c.ns + std::string(extra, '9');
      conf.curr = u"\u20AC";
      const Configuration back = ReadBack(conf);
      ASSERT_LT(back.measName.size(), c.name.size()) << "the name fits whole; the case tests nothing";
      EXPECT_EQ(c.name.rfind(back.measName, 0), 0u) << "not a start of the name: " << back.measName;
      EXPECT_TRUE(WholeUtf8(back.measName)) << back.measName;
      EXPECT_EQ(back.ns, conf.ns);
      // As much as the line holds: one more character would not fit.
      size_t next = back.measName.size() + 1;
      while (next < c.name.size() && (static_cast<unsigned char>(c.name[next]) & 0xC0) == 0x80) ++next;
      Configuration more = conf;
      more.measName = c.name.substr(0, next);
      EXPECT_LT(ReadBack(more).measName.size(), next) << "the next character fitted too";
    }
  }
}

// What a save would shorten, text by text, each cut as the file then holds
// it: a string beyond 255 bytes, a note's line (the lines counted from 1 in
// the message, from 0 here), and line 12's texts beyond its share.
TEST(ConfigBlock, TheTextsASaveWouldShortenAreEachNamed) {
  using F = ShortenedText::Field;
  Configuration c;
  EXPECT_TRUE(TextsShortenedOnSave(c).empty()) << "a configuration of short texts";
  c.client = std::string(10000, 'c');
  c.recordingLocation = std::string(255, 'r');  // fits to the byte
  c.deviceType = std::string(256, 'd');
  c.notes = {"short", std::string(300, 'n')};
  c.measName = std::string(30, '<');
  c.fw = "V05.01.23";
  c.ns = "14001234";
  const std::vector<ShortenedText> got = TextsShortenedOnSave(c);
  const struct {
    F field;
    size_t note, kept, whole;
  } expected[] = {{F::ModelNumber, 0, 255, 256}, {F::Client, 0, 255, 10000}, {F::Note, 1, 255, 300}};
  ASSERT_EQ(got.size(), std::size(expected) + 1);
  for (size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].field, expected[i].field);
    EXPECT_EQ(got[i].note, expected[i].note);
    EXPECT_EQ(got[i].keptCharacters, expected[i].kept);
    EXPECT_EQ(got[i].wholeCharacters, expected[i].whole);
    EXPECT_EQ(got[i].kept, got[i].whole.substr(0, got[i].kept.size()));
  }
  const ShortenedText& name = got.back();
  EXPECT_EQ(name.field, F::MeasurementName);
  EXPECT_EQ(name.wholeCharacters, 30u);
  EXPECT_EQ(name.kept, ReadBack(c).measName) << "what the file holds";
  EXPECT_EQ(name.keptCharacters, name.kept.size());
  EXPECT_EQ(name.keptShown, name.kept);
  // What is written is what the list names as kept.
  io::BufferWriter w;
  io::BufferSink out(w);
  WriteFileStart(out, c);
  io::SpanSource in(w.data());
  Configuration read;
  ASSERT_TRUE(ReadFileStart(in, read).hasConfigBlock);
  EXPECT_EQ(read.deviceType, got[0].kept);
  EXPECT_EQ(read.client, got[1].kept);
  EXPECT_EQ(read.notes.at(1), got[2].kept);
}

// A name that held the text "&lt;", typed before texts were escaped, opened
// as "<": the reader took every line for an escaping writer's. A writer that
// escapes writes no '<' inside a value, so a line whose texts hold one is an
// earlier writer's, and all its texts mean what they hold. A line without
// such a '<' can not tell, and is read as the program writes now (where the
// text came from the earlier writer, it is written back with the same bytes).
TEST(ConfigBlock, RegressionANameTypedWithAmpLtBeforeTextsWereEscapedOpenedAsALessThanSign) {
  const struct {
    const char* what;
    const char *measName, *ns;
    const char *name, *serial;  // as read
  } cases[] = {
      {"earlier writer, a '<' in the name", "a&lt;b <1>", "TV5-001", "a&lt;b <1>", "TV5-001"},
      {"earlier writer, a '<' in the serial number", "R&amp;D &lt;", "<TV5>", "R&amp;D &lt;", "<TV5>"},
      {"escaping writer", "a&lt;b &amp;lt;", "TV5-001", "a<b &lt;", "TV5-001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kstest::ConfigText t;
    t.tags = kstest::StandardTags(1, c.measName, "V05.20", c.ns);
    Bytes tail;
    tail.zeros(22 + 100 + 44);
    const Configuration back = ReadBlock(t, tail, 54);
    EXPECT_EQ(back.measName, c.name);
    EXPECT_EQ(back.ns, c.serial);
  }
  // The line that can not tell, saved again, keeps its bytes.
  kstest::ConfigText t;
  t.tags = kstest::StandardTags(1, "a&lt;b", "V05.20", "TV5-001");
  Bytes tail;
  tail.zeros(22 + 100 + 44);
  Configuration opened = ReadBlock(t, tail, 54);
  EXPECT_NE(FormatConfigLines(opened)[11].find("<measName>a&lt;b</measName>"), std::string::npos);
}

// A comma-decimal locale for the test, made on the fly when the system has none.
bool UseCommaLocale() {
  if (std::setlocale(LC_ALL, "de_DE.UTF-8")) return true;
  std::string dir = (std::filesystem::temp_directory_path() / "locales").string();
  std::filesystem::create_directories(dir);
  std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return false;
  setenv("LOCPATH", dir.c_str(), 1);
  return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
}

TEST(ConfigBlock, NumbersIgnoreTheLocale) {
  if (!UseCommaLocale()) GTEST_SKIP() << "no comma-decimal locale can be made here";
  char probe[16];
  std::snprintf(probe, sizeof probe, "%.1f", 2.5);
  ASSERT_STREQ(probe, "2,5");
  Configuration c;
  c.VNom = 230.5f;
  c.CNom = 5.25f;
  auto lines = FormatConfigLines(c);
  EXPECT_EQ(lines[10].substr(7, 10), "    230.50");
  EXPECT_EQ(lines[10].substr(23, 10), "      5.25");
  io::BufferWriter w;
  io::BufferSink out(w);
  WriteConfigBlock(out, c);
  io::SpanSource in(w.data());
  ReadString(in);
  Configuration r;
  ReadConfigBlock(in, r, 54);
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(r.VNom, 230.5f);
  EXPECT_EQ(r.CNom, 5.25f);
}

TEST(FileStart, NotesLineOneAndTheTexts) {
  kstest::ConfigText t;
  t.tipo = '1';
  auto b = kstest::FileHead("5.4", t, {"first note", "", "third"}, true);
  Configuration c;
  io::SpanSource in(b.d);
  FileStart s = ReadFileStart(in, c);
  EXPECT_EQ(s.version, 54);
  EXPECT_TRUE(s.accepted);
  EXPECT_TRUE(s.hasConfigBlock);
  EXPECT_EQ(s.tipo, '1');
  EXPECT_EQ(c.deviceType, "Tavik 5");
  EXPECT_EQ(c.recordingLocation, "Substation 4");
  EXPECT_EQ(c.client, "Client A");
  EXPECT_EQ(c.notes, (std::vector<std::string>{"first note", "", "third"}));

  // 2.1 files have no model text.
  auto old = kstest::FileHead("2.1", kstest::ConfigText{}, {}, false);
  Configuration c2;
  io::SpanSource in2(old.d);
  s = ReadFileStart(in2, c2);
  EXPECT_EQ(s.version, 21);
  EXPECT_TRUE(s.hasConfigBlock);
  EXPECT_EQ(c2.deviceType, "");
  EXPECT_EQ(c2.recordingLocation, "Substation 4");

  // A string list without configuration block: only notes.
  Bytes n;
  n.raw(kstest::Header("5.4")).str("T").str("L").str("C").u32(2).str("a").str("b");
  Configuration c3;
  io::SpanSource in3(n.d);
  s = ReadFileStart(in3, c3);
  EXPECT_FALSE(s.hasConfigBlock);
  EXPECT_EQ(c3.notes.size(), 2u);
}

TEST(FileStart, WrittenStartReadsBack) {
  Configuration c;
  c.deviceType = "Tavik 5";
  c.recordingLocation = std::string(300, 'L');  // cut to 255
  c.client = "Cli\xE9nt";
  c.notes = {"n1", std::string("\0\0hidden", 8), ""};
  c.recordingInterval = 1.0 / 1440;
  io::BufferWriter w;
  io::BufferSink out(w);
  WriteFileStart(out, c);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(w.data().data()), 17), "File   HXQO V 5.4");
  io::SpanSource in(w.data());
  Configuration r;
  FileStart s = ReadFileStart(in, r);
  ASSERT_TRUE(s.hasConfigBlock);
  ReadConfigBlock(in, r, s.version);
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_EQ(r.recordingLocation, std::string(255, 'L'));
  EXPECT_EQ(r.client, "Cli\xE9nt");
  EXPECT_EQ(r.notes, (std::vector<std::string>{"n1", "hidden", ""}));
}

}  // namespace
}  // namespace ks::file
