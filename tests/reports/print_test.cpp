// The printed page frame, the Summary and event-list printers and the report
// dialog's rules on the recording canvas (fixed text metrics): Qt-free.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <utility>

#include "app/charts/kit/label_format.h"
#include "app/model/event_records.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/records.h"
#include "app/model/texts/translation.h"
#include "app/reports/dialog/event_list_printer.h"
#include "app/reports/dialog/page_frame.h"
#include "app/reports/dialog/report_rules.h"
#include "app/reports/dialog/standards_job.h"
#include "app/reports/dialog/summary_printer.h"
#include "app/reports/standards/rtf_report.h"

namespace ks::reports {
namespace {

using Op = RecordingCanvas::Op;
// 210 mm and 297 mm at 600 dots per 25.4 mm give 4960.6 and 7015.7, held as 4960 and 7016. The
// coordinates expected below are worked out from these two values, so changing either one moves
// them.
constexpr int kW = 4960, kH = 7016;  // A4 at 600 dpi

// The container binds the database library even in memory mode.
struct DbLibrary : ::testing::Environment {
  // Runs once before the first test. Without KESTRUM_BIN_DIR the library path is left as it was.
  void SetUp() override {
    if (const char* bin = std::getenv("KESTRUM_BIN_DIR"))
      SetKestrumDbLibraryPath(std::string(bin) + "/libs/libKestrumDB.so");
  }
};
// GoogleTest takes ownership of the environment and deletes it, so nothing here may free it. The
// initializer registers it during static initialization, before the tests are run.
const auto* const kDbLibrary = ::testing::AddGlobalTestEnvironment(new DbLibrary);

// Times and durations are fractions of a day held in doubles, so Minutes(1) is 60000 / 86400000,
// or 1/1440.
double Minutes(int m) { return m * 60000.0 / 86400000.0; }

// A logo loader over pictures the test describes by path.
class FakeLogos : public LogoLoader {
 public:
  // A test describes a picture by entering its header under the path it also puts into the
  // settings; no file is read.
  std::map<std::string, Header> headers;
  // A path nobody entered gives a default Header instead of failing the test.
  Header ReadHeader(const std::string& path) override {
    auto it = headers.find(path);
    return it == headers.end() ? Header{} : it->second;
  }
  // The size comes from the entered header and the handle is a non-null int with no pixels behind
  // it. That is enough here, as the tests look only at the kind and the rectangle of the recorded
  // image.
  PrintImage Decode(const std::string& path) override {
    const Header h = ReadHeader(path);
    return {h.width, h.height, std::make_shared<int>(0)};
  }
};

// Member order matters: job is built on canvas, so canvas has to be declared first. The message
// callback made in Frame() holds this, so a Page must stay in place and outlive its frames.
struct Page {
  RecordingCanvas canvas{kW, kH};
  PrintJob job{canvas};
  FakeLogos logos;
  std::vector<std::string> messages;
  FrameSettings settings;
  Page() {
    // A fixed print time lets the tests look the date box's text up by its exact characters.
    settings.printedAt = "15/12/2026 10:00:00";
    job.Begin();
  }
  // Tests fill in settings and logos before they call this. Messages of the frame are gathered in
  // messages instead of being shown.
  PageFrame Frame() {
    return PageFrame(job, settings, &logos, [this](const std::string& m) { messages.push_back(m); });
  }
};

// The first argument counts charts from 0, followed by columns and rows. The sides lie at 0.03 and
// 0.97 of the width (148.8 and 4811.2, cut to whole units). Each row is 2045 high and starts 2058
// below the one before, which leaves a gap of 13.
TEST(ChartPageRect, OneColumnThreeRowsOnA4) {
  EXPECT_EQ(ChartPageRect(0, 1, 3, kW, kH), (PrintRect{148, 666, 4811, 2711}));
  EXPECT_EQ(ChartPageRect(1, 1, 3, kW, kH), (PrintRect{148, 2724, 4811, 4769}));
  EXPECT_EQ(ChartPageRect(2, 1, 3, kW, kH), (PrintRect{148, 4782, 4811, 6827}));
}

TEST(PageHeader, FixedBoxesBorderAndResult) {
  Page p;
  PageFrame frame = p.Frame();
  // The return value is the y at which the page's content may start, below both the header band
  // and the space after it.
  const int y = frame.DrawPageHeader(kW, kH, "Voltage", "/data/site/monday.hxqo");
  // h10 = 40, h5 = 20 on the recording canvas: band 180, result 180 + 210.
  EXPECT_EQ(y, 180 + 210);
  const auto* name = p.canvas.FindText("monday.hxqo");
  const auto* page = p.canvas.FindText("Page 1");
  // Stops the test here if either text is missing, since both pointers are dereferenced below.
  ASSERT_TRUE(name && page);
  // Positions are fractions of the width cut to whole units: 0.74 x 4960 = 3670.4 gives 3670, and
  // the page number's 0.91 x 4960 = 4513.6 gives 4513.
  EXPECT_EQ(name->rect.left, 3670);
  EXPECT_EQ(p.canvas.FindText("15/12/2026 10:00:00")->rect.left, 3670);
  EXPECT_EQ(page->rect.left, 4513);
  // The border is the last thing drawn, around the whole page at 0.02 and 0.98 of each side: 99.2,
  // 140.32, 4860.8 and 6875.68, all cut. Its brush has to be clear, because a filled rectangle
  // drawn last would cover the header.
  const auto& last = p.canvas.entries().back();
  EXPECT_EQ(last.op, Op::Rectangle);
  EXPECT_EQ(last.rect, (PrintRect{99, 140, 4860, 6875}));
  EXPECT_EQ(last.penWidth, 8604 / 500);
  EXPECT_TRUE(last.brushClear);
  // The header leaves the font at size 8, so what is printed after it starts from a known size.
  EXPECT_EQ(p.canvas.fontSize(), 8);
  EXPECT_FALSE(frame.logoPrinted());
}

// A current page's title ("RMS Event No. 2: DIP ... From ... To ...") was
// centred whatever its width and ran into the date box. It keeps between the
// logo and the boxes: centred while it fits there, at 7 points, then on two
// lines where it is wider. Landscape, as the current pages print.
TEST(PageHeader, RegressionALongTitleRanIntoTheDateBox) {
  // Width and height change places for landscape: 7016 wide, 4960 high.
  constexpr int w = kH, h = kW;
  // Builds a title of exactly n characters from short words, so that there are spaces to break at:
  // 7 gives "Qu. Qu.".
  const auto titleOf = [](int n) {
    std::string t;
    while (static_cast<int>(t.size()) < n) t += "Qu. ";
    return t.substr(0, static_cast<size_t>(n));
  };
  struct Case {
    const char* what;
    bool fitted;
    bool logo;
    int length;       // of the title
    int fileName;     // characters of the file name
    // More than one line is expected only where the title cannot stay on one beside the logo.
    size_t lines;     // the title drawn on
    int size;         // at
    // When it is not -1, the left edge of the title centred on the page, compared exactly.
    int centredLeft;  // -1: not centred on the page
  };
  // A character is 16 units wide at size 8, so the short title starts at 3508 - 56 = 3452. The 280
  // characters take 4480 units: they fit between 140 and 5086, but centred on 3508 they would
  // reach 5748, so the title has to move left. The 400 characters take 6400 and cannot fit on one
  // line at that size.
  const Case cases[] = {
      {"a short one centred", false, false, 7, 10, 1, 8, static_cast<int>(0.5 * w - 0.5 * 7 * 16)},
      {"a long one moved left of the boxes", false, false, 280, 10, 1, 8, -1},
      {"a long one beside the logo smaller", false, true, 280, 10, 1, 7, -1},
      {"a longer one beside the logo on two lines", false, true, 400, 10, 2, 8, -1},
      {"the fitted header's boxes of a long name", true, false, 280, 60, 1, 8, -1},
  };
  for (const Case& c : cases) {
    RecordingCanvas canvas(w, h);
    PrintJob job(canvas);
    job.Begin();
    FakeLogos logos;
    logos.headers["logo"] = {LogoLoader::Status::Ok, 800, 235};
    FrameSettings settings;
    settings.printedAt = "15/12/2026 10:00:00";
    settings.printLogo = c.logo;
    settings.logoPath = "logo";
    // The callback drops messages; these cases look only at where the title lands.
    PageFrame frame(job, settings, &logos, [](const std::string&) {});
    const std::string title = titleOf(c.length);
    const std::string path = "/x/" + std::string(static_cast<size_t>(c.fileName), 'f');
    if (c.fitted)
      frame.DrawFittedPageHeader(w, h, title, path);
    else
      frame.DrawPageHeader(w, h, title, path);
    // The room for the title starts as 0.02 to 0.725 of the width, 140 to 5086. The loop below
    // narrows it by what was really drawn, so the check follows the logo and the file box instead
    // of repeating their formulas.
    int left = static_cast<int>(0.02 * w), right = static_cast<int>(0.725 * w);
    for (const auto& e : canvas.entries()) {
      // The title must start to the right of the logo's drawn edge.
      if (e.op == Op::Image) left = std::max(left, e.rect.right);
      // The file box is the leftmost box of the fitted header.
      if (c.fitted && e.op == Op::Rectangle && e.rect.top < h / 10 && e.rect.left > w / 4)
        right = std::min(right, e.rect.left);
    }
    if (!c.fitted) right = static_cast<int>(0.725 * w);
    std::vector<const RecordingCanvas::Entry*> lines;
    // Pieces of the title are known by "Qu", which occurs neither in the file name of f's nor in
    // the print time.
    for (const RecordingCanvas::Entry* e : canvas.Texts())
      if (e->text.find("Qu") != std::string::npos) lines.push_back(e);
    // Has to stop the test on a mismatch, since lines.front() below needs at least one line.
    ASSERT_EQ(lines.size(), c.lines) << c.what;
    std::string drawn;
    for (const RecordingCanvas::Entry* e : lines) {
      // Lines are joined with one space, so the comparison with the title holds only if the wrap
      // drops just the space at the break and loses no other character.
      drawn += (drawn.empty() ? "" : " ") + e->text;
      EXPECT_EQ(e->fontSize, c.size) << c.what;
      EXPECT_GT(e->rect.left, left) << c.what;
      EXPECT_LT(e->rect.right, right) << c.what;
    }
    EXPECT_EQ(drawn, title) << c.what;
    if (c.centredLeft >= 0) {
      EXPECT_EQ(lines.front()->rect.left, c.centredLeft) << c.what;
      EXPECT_EQ(lines.front()->rect.top, static_cast<int>(0.06 * h)) << c.what;
    }
  }
}

// Names under twenty characters get a box as wide as the 460-unit sample, and from twenty on the
// box takes the name's own width at 20 units a character. A name of 20 therefore has a narrower
// box (400) than one of 19 (460).
TEST(FittedPageHeader, FileBoxFitsNamesOfTwentyCharactersAndMore) {
  // sw: the 23-character sample at size 10 = 460 units.
  for (const auto& [name, fw] : std::vector<std::pair<std::string, int>>{
           {std::string(19, 'a'), 460}, {std::string(20, 'b'), 400}, {std::string(30, 'c'), 600}}) {
    Page p;
    PageFrame frame = p.Frame();
    frame.DrawFittedPageHeader(kW, kH, "", "/x/" + name);
    // The boxes are laid out leftwards from the right edge r = 4860.8. The date box starts at
    // 4860.8 - 655.5 = 4205.3, and the file box ends there.
    const double r = 0.98 * kW;
    std::vector<PrintRect> boxes;
    for (const auto& e : p.canvas.entries())
      if (e.op == Op::Rectangle) boxes.push_back(e.rect);
    // The indexes below rely on the order of drawing, so the count is made sure of first.
    ASSERT_EQ(boxes.size(), 4u) << name;
    EXPECT_EQ(boxes[0].left, static_cast<int>(r - 1.425 * 460)) << name;
    EXPECT_EQ(boxes[1].right, static_cast<int>(r)) << name;
    EXPECT_EQ(boxes[2].left, static_cast<int>(r - 1.425 * 460 - fw)) << name;
    EXPECT_EQ(boxes[2].right, static_cast<int>(r - 1.425 * 460)) << name;
    // The name is inset by 0.01 of the width. For 30 characters: 4205.3 - 600 + 49.6 = 3654.9, cut
    // to 3654. The sum is cut once at the end; cutting its parts first could give a result one
    // unit off.
    EXPECT_EQ(p.canvas.FindText(name)->rect.left, static_cast<int>(r - 1.425 * 460 - fw + 0.01 * kW)) << name;
  }
}

// The limits are inclusive: 800 x 480 passes, one pixel more on either side is refused. An
// openable picture of height 0 is answered like a missing one, with the request to select a logo.
TEST(ReportLogo, LimitsExtensionsAndHalfWidthCap) {
  struct Case {
    LogoLoader::Header header;
    // 1 for an accepted logo, 0 for a refused one.
    int checkResult;
    const char* message;
  };
  const std::vector<Case> cases{
      {{LogoLoader::Status::Ok, 800, 480}, 1, nullptr},
      {{LogoLoader::Status::Ok, 801, 480}, 0, "Invalid logo size. Maximum dimension: 800px * 480px"},
      {{LogoLoader::Status::Ok, 800, 481}, 0, "Invalid logo size. Maximum dimension: 800px * 480px"},
      {{LogoLoader::Status::BadExtension, 0, 0}, 0, "Invalid file extension"},
      {{LogoLoader::Status::CannotOpen, 0, 0}, 0, "Please select a logo image."},
      {{LogoLoader::Status::Ok, 800, 0}, 0, "Please select a logo image."},
  };
  for (const Case& c : cases) {
    Page p;
    p.settings.logoPath = "logo";
    p.logos.headers["logo"] = c.header;
    PageFrame frame = p.Frame();
    // The last argument asks for the check alone: even an accepted logo leaves the canvas empty.
    EXPECT_EQ(frame.DrawReportLogo(0, 0, kW, kH, 180, true), c.checkResult) << c.header.width << "x" << c.header.height;
    // A refusal gives exactly one message, an accepted logo none.
    EXPECT_EQ(p.messages.size(), c.message ? 1u : 0u);
    if (c.message && !p.messages.empty()) {
      EXPECT_EQ(p.messages[0], c.message);
    }
    EXPECT_TRUE(p.canvas.entries().empty());
  }
  // A very wide logo with a tall band is capped at half the page width.
  Page p;
  p.settings.logoPath = "wide";
  // At 16 to 1, a band 600 high would ask for a logo 9600 wide, far over the cap of 4960 / 2 =
  // 2480.
  p.logos.headers["wide"] = {LogoLoader::Status::Ok, 800, 50};
  PageFrame frame = p.Frame();
  frame.DrawReportLogo(99, 140, kW, kH, 600, false);
  ASSERT_EQ(p.canvas.entries().size(), 2u);
  // The box is drawn first and the image inside it. The box keeps the full band height, 140 to
  // 740, and only its width is capped.
  EXPECT_EQ(p.canvas.entries()[0].rect, (PrintRect{99, 140, 99 + kW / 2, 740}));
  EXPECT_EQ(p.canvas.entries()[1].op, Op::Image);
  // The image ends at 0.98 of the box width: 99 + 2430.4 = 2529.4, cut to 2529.
  EXPECT_EQ(p.canvas.entries()[1].rect.right, static_cast<int>(99 + 0.98 * (kW / 2)));
}

TEST(ReportLogo, DrawModeReportsABadLogoOncePerJob) {
  Page p;
  p.settings.printLogo = true;
  p.settings.logoPath = "big";
  // Over both limits, so each of the three headers below meets the same refusal.
  p.logos.headers["big"] = {LogoLoader::Status::Ok, 1600, 900};
  PageFrame frame = p.Frame();
  for (int page = 0; page < 3; ++page) {
    // One frame serves all pages, as in a real job; the memory that a logo was already reported
    // lives in the frame.
    frame.DrawFittedPageHeader(kW, kH, "", "m.hxqo");
    p.job.NewPage();
  }
  EXPECT_EQ(p.messages.size(), 1u);
  // The flag is set although no image was drawn: it tells that the logo has been dealt with in
  // this job, not that it is on the paper.
  EXPECT_TRUE(frame.logoPrinted());
  for (const auto& e : p.canvas.entries()) EXPECT_NE(e.op, Op::Image);
}

// Number and date formatting reads one installed locale shared by the whole process. The fixture
// installs the default one, so that the expected texts do not depend on the machine or on an
// earlier test, and puts the former one back afterwards.
class PinnedLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = charts::CurrentLabelLocale();
    charts::InstallLabelLocale(charts::LabelLocale{});
  }
  void TearDown() override { charts::InstallLabelLocale(saved_); }
  charts::LabelLocale saved_;
};

// Takes the duration in seconds and stores it in days. The channel counts from 0, so 1 is printed
// as L2.
std::unique_ptr<Dip> MakeDip(double t, double seconds, float level, uint8_t channel) {
  auto d = std::make_unique<Dip>();
  d->timeStamp = t;
  d->duration = seconds / 86400.0;
  d->level = level;
  d->phase = channel;
  return d;
}

using EventListPrinter = PinnedLocale;

// The printed list and the RTF reports' lists gave one event's duration in
// two forms ("0m. 0s. 60ms." and "00:00:00 60ms"): both take the one form,
// its hours counted on past a day.
TEST_F(EventListPrinter, RegressionThePrintedDurationTookAFormOfItsOwn) {
  const double ms = 1.0 / 86400000.0;
  EXPECT_EQ(FormatEventDuration(60 * ms), "00:00:00.060");
  // Compares with the function the RTF reports use, so the two forms cannot drift apart again.
  EXPECT_EQ(FormatEventDuration(60 * ms), EventDurationText(60 * ms, charts::CurrentLabelLocale()));
  EXPECT_EQ(FormatEventDuration(2500 * ms), "00:00:02.500");
  // 3723000 ms is 1 h 2 min 3 s, and the 40 ms fill the three decimals as 040.
  EXPECT_EQ(FormatEventDuration((3723000 + 40) * ms), "01:02:03.040");
  // 25 h 10 min must not wrap to 01:10 at the end of a day.
  EXPECT_EQ(FormatEventDuration((25 * 60 + 10) * 60000 * ms), "25:10:00.000");
  EXPECT_EQ(FormatEventDuration(0.0), "00:00:00.000");
  // A negative duration gives an empty text, while zero is a real duration and is printed in full.
  EXPECT_EQ(FormatEventDuration(-1.0), "");
  const double t = charts::EncodeDateTime(2026, 3, 4, 5, 2, 24, 60);
  EXPECT_EQ(FormatEventStart(t), "04/03/2026 05:02:24.060");
  MONITOR_EVENT e;
  e.Start = t;
  e.Duration = 60 * ms;
  e.SubType = MET_SWL;
  e.Level = 254.5f;
  const EventLine line = MonitorEventLineOf(e, 'E', EventListTexts{});
  EXPECT_EQ(line.duration, "00:00:00.060");
  EXPECT_EQ(line.date, "04/03/2026 05:02:24.060");
  EXPECT_EQ(line.level, "254.50 V");
}

TEST_F(EventListPrinter, DipLineAndAChannelPastTheLabels) {
  const double t = charts::EncodeDateTime(2026, 3, 4, 10, 20, 30, 250);
  EventListTexts texts;
  EventLine line;
  ASSERT_TRUE(EventLineOf(*MakeDip(t, 2.5, 207.25f, 1), 'E', texts, line));
  EXPECT_EQ(line.date, "04/03/2026 10:20:30.250");
  EXPECT_EQ(line.duration, "00:00:02.500");
  EXPECT_EQ(line.type, "Dip");
  EXPECT_EQ(line.level, "207.25 V");
  EXPECT_EQ(line.channel, "L2(V)");
  // Channel 9 has no label: it becomes "?" and the level falls back to the bare number, without
  // unit or fixed decimals. The line is still made, so the event is not lost from the list.
  ASSERT_TRUE(EventLineOf(*MakeDip(t, 1, 10.0f, 9), 'E', texts, line));
  EXPECT_EQ(line.channel, "?");
  EXPECT_EQ(line.level, "10");
  VRT rvc;
  rvc.timeStamp = t;
  rvc.level = 3.5f;
  rvc.phase = 2;
  ASSERT_TRUE(EventLineOf(rvc, 'E', texts, line));
  // The same line object still held the dip's duration, so the empty text shows that each call
  // clears what its record does not have.
  EXPECT_EQ(line.duration, "");
  EXPECT_EQ(line.level, "3.5");
  EXPECT_EQ(line.type, "Rapid Voltage Change");
  RMSVoltPhN trend;
  // A trend record is no event. The false tells the caller to leave it out of the list.
  EXPECT_FALSE(EventLineOf(trend, 'E', texts, line));
}

TEST_F(EventListPrinter, BreaksAtNinetyFourHundredthsWithoutHeadings) {
  ks::vector records;
  // The store is given its device type before any record goes in.
  records.SetOwnerDeviceType('X');
  const double t0 = charts::EncodeDateTime(2026, 3, 4, 10, 0, 0);
  for (int i = 0; i < 200; ++i) {
    // release() hands the record over to the store, which owns it from then on. A trend record
    // follows each dip, so only 200 of the 400 records may become lines.
    records.Append(OwnedRecord(MakeDip(t0 + i * Minutes(1), 1.0, 200.0f, 0).release()));
    auto trend = std::make_unique<RMSVoltPhN>();
    trend->timeStamp = t0 + i * Minutes(1);
    records.Append(OwnedRecord(trend.release()));
  }
  Page p;
  PageFrame frame = p.Frame();
  PrintEventListPage(frame, records, 'E', "/m/site.hxqo", EventListTexts{});
  int lines = 0, headings = 0;
  int lastY = 0;
  for (const auto& e : p.canvas.entries()) {
    if (e.op != Op::Text) continue;
    if (e.text == "Level") ++headings;
    // Starts lie on whole minutes and thus end in ":00.000", while the duration of one second
    // reads "00:00:01.000". Each event is therefore counted once.
    if (e.text.find(":00.000") != std::string::npos) {  // the start of a line's event
      ++lines;
      // A line begins on a page only while the last one began above 0.94 H
      // (the test precedes the step of one line height, 41 units).
      EXPECT_LE(e.rect.top, 0.94 * kH + 41);
      lastY = e.rect.top;
    }
  }
  EXPECT_EQ(lines, 200);
  // The headings stand on the first page only, although the list runs over several.
  EXPECT_EQ(headings, 1);
  EXPECT_GT(p.canvas.pages(), 1);
  EXPECT_GT(lastY, 0);
  // The first line of page 2 lies just below its header.
  for (const auto* e : p.canvas.Texts(2))
    if (e->text.find(":00.000") != std::string::npos) {
      // 180 + 210 is where the header ends, and one line height of 41 follows: 431. Only the first
      // matching text of the page is looked at.
      EXPECT_EQ(e->rect.top, 180 + 210 + 41);  // L = trunc(0.95 x 44)
      break;
    }
}

// "Anzahl der Ereignisse 6" over an empty event list: a monitor measurement
// keeps its events in its report blocks, and the list read only the store.
TEST_F(EventListPrinter, AMonitorMeasurementListsTheEventsOfItsReportInTimeOrder) {
  // Makes a monitor event lasting 0.08 s, printed as 00:00:00.080.
  auto event = [](double start, uint32_t type, float level, uint32_t phase) {
    auto e = std::make_shared<MONITOR_EVENT>();
    e->Start = start;
    e->Duration = 0.08 / 86400.0;
    e->SubType = type;
    e->Level = level;
    e->Phase = phase;
    return e;
  };
  const double t0 = charts::EncodeDateTime(2026, 3, 1, 5, 2, 0);
  // The later event comes first on purpose: half a day after 05:02 is 17:02, and the printer has
  // to sort. The types are positions in monitorTypes counted from 0, so 4 reads DIP and 6 reads
  // SWL.
  MonitorEventList monitor = {event(t0 + 0.5, 6, 253.5f, 0), event(t0, 4, 181.25f, 2)};
  EventListTexts texts;
  texts.monitorTypes = {"RMS", "HX", "THD", "PLT", "DIP", "INT", "SWL"};
  ks::vector records;
  records.SetOwnerDeviceType('X');
  // The store is not empty but holds no event, so every printed line must come from the monitor
  // list.
  auto trend = std::make_unique<RMSVoltPhN>();
  trend->timeStamp = t0;
  records.Append(OwnedRecord(trend.release()));
  std::vector<std::string> printed;
  auto linesOf = [&](const ks::vector& store) {
    Page p;
    PageFrame frame = p.Frame();
    PrintEventListPage(frame, store, 'E', "/m/monitor.hxqo", texts, monitor);
    std::vector<std::string> out;
    bool headed = false;  // the lines follow the last heading, "Channel"
    for (const auto& e : p.canvas.entries()) {
      if (e.op != Op::Text) continue;
      // Collecting comes before the flag is set, so the heading "Channel" itself stays out of the
      // result.
      if (headed) out.push_back(e.text);
      headed = headed || e.text == texts.channel;
    }
    return out;
  };
  EXPECT_EQ(linesOf(records),
            (std::vector<std::string>{"01/03/2026 05:02:00.000", "00:00:00.080", "DIP", "181.25 V", "L3(V)",
                                      "01/03/2026 17:02:00.000", "00:00:00.080", "SWL", "253.50 V", "L1(V)"}));
  // A store with a record of the dip lists it once, as its record gives it;
  // the swell no record stands for keeps its line.
  records.Append(OwnedRecord(MakeDip(t0, 0.08, 181.0f, 2).release()));
  // The record's level of 181.0 differs from the monitor's 181.25, which shows whose values are
  // printed. It also shows that the two are recognised as one event without equal levels.
  EXPECT_EQ(linesOf(records),
            (std::vector<std::string>{"01/03/2026 05:02:00.000", "00:00:00.080", "Dip", "181.00 V", "L3(V)",
                                      "01/03/2026 17:02:00.000", "00:00:00.080", "SWL", "253.50 V", "L1(V)"}));
}

// A card download's event list: the RTF reports gave the rapid voltage
// change its duration (00:00:00.110) and the transient its level (460.00)
// from the instrument's list, while the printed list, the "Only Events"
// export and the view's list left both empty, the records keeping neither.
TEST_F(EventListPrinter, RegressionThePrintedListDroppedTheInstrumentsRvcDurationAndTransientLevel) {
  // The second event starts 7 s later, at 09:48:38.500, so each record has just one monitor event
  // of its own start.
  const double t0 = charts::EncodeDateTime(2013, 3, 4, 9, 48, 31, 500);
  const double t1 = t0 + 7.0 / 86400.0;
  ks::vector records;
  records.SetOwnerDeviceType('X');
  // No duration is set here, and the transient below gets no level. Both have to come from the
  // monitor list.
  auto rvc = std::make_unique<VRT>();
  rvc->timeStamp = t0;
  rvc->level = 218.5f;
  rvc->phase = 1;
  records.Append(OwnedRecord(rvc.release()));
  auto transient = std::make_unique<Transitorio>();
  transient->timeStamp = t1;
  transient->duration = 0.17 / 86400.0;
  transient->mask = 0x01;
  records.Append(OwnedRecord(transient.release()));
  auto event = [](double start, uint32_t type, double seconds, float level, uint32_t phase) {
    auto e = std::make_shared<MONITOR_EVENT>();
    e->Start = start;
    e->Duration = seconds / 86400.0;
    e->SubType = type;
    e->Level = level;
    e->Phase = phase;
    return e;
  };
  // Same starts as the two records, with the missing values filled in: 0.11 s for the first and
  // 460 for the second.
  const MonitorEventList monitor = {event(t0, MET_CHG, 0.11, 218.5f, 1), event(t1, MET_TRA, 0.17, 460.0f, 0)};
  Page p;
  PageFrame frame = p.Frame();
  const EventListTexts texts;
  PrintEventListPage(frame, records, 'E', "/m/card.hxqo", texts, monitor);
  std::vector<std::string> printed;
  bool headed = false;
  for (const auto& e : p.canvas.entries()) {
    if (e.op != Op::Text) continue;
    // The transient's channel is printed empty and skipped here, so nine texts are expected for
    // two lines of five columns.
    if (headed && !e.text.empty()) printed.push_back(e.text);
    headed = headed || e.text == texts.channel;
  }
  EXPECT_EQ(printed,
            (std::vector<std::string>{"04/03/2013 09:48:31.500", "00:00:00.110", "Rapid Voltage Change", "218.5",
                                      "L2(V)", "04/03/2013 09:48:38.500", "00:00:00.170", "Transient", "460.00"}));
}

// The row counts decide how tall the sections are and thus where the page breaks fall in the tests
// below; changing one can move the expected pages.
SummaryPageSource SmallSummary(bool scaling, bool tarif, bool motor) {
  SummaryPageSource s;
  s.measurementPath = "site.hxqo";
  auto section = [](const char* caption, int rows) {
    SummarySection sec;
    sec.caption = caption;
    for (int r = 0; r < rows; ++r) sec.rows.push_back({std::string(caption) + " row", "value"});
    return sec;
  };
  s.instrument = section("Instrument Information", 3);
  s.software = section("Software Information", 4);
  s.locationLabel = "Location";
  s.clientLabel = "Client";
  s.notesLabel = "Notes";
  s.measurement = section("Measurement Summary", 22);
  s.scaling = section("Scaling", 14);
  // The optional sections carry their rows even when switched off, so the flag alone has to keep
  // them from being printed.
  s.scaling.shown = scaling;
  s.recording = section("Recording Summary", 12);
  s.events = section("Events Summary", 12);
  s.tarif = section("Tarif", 12);
  s.tarif.shown = tarif;
  s.motor = section("Motor Information", 9);
  s.motor.shown = motor;
  return s;
}

// Gives 0 for a text that was not printed. Pages count from 1, so a missing section can never pass
// for one on an expected page.
int PageOf(const RecordingCanvas& canvas, const std::string& text) {
  const auto* e = canvas.FindText(text);
  return e ? e->page : 0;
}

TEST(SummaryPrinter, PageBreaksOfTheFourScalingAndOrientationPairs) {
  struct Case {
    bool scaling, landscape;
    // The page each section is expected on.
    int recording, events, tarif, motor;
  };
  // Scaling does more than push later sections down. In portrait without it, Tarif and Motor take
  // pages 3 and 4 while Events stays on 2; with it, Events, Tarif and Motor share page 3.
  for (const Case& c : std::vector<Case>{{false, false, 2, 2, 3, 4},
                                         {true, false, 2, 3, 3, 3},
                                         {false, true, 2, 3, 3, 3},
                                         {true, true, 3, 3, 4, 5}}) {
    // Landscape pages are short: 0.94 H is not reached by these grids on 5000 units of height.
    RecordingCanvas canvas(c.landscape ? 7016 : 4960, c.landscape ? 4960 : 7016);
    PrintJob job(canvas);
    job.Begin();
    PageFrame frame(job, FrameSettings{}, nullptr, nullptr);
    PrintSummaryPage(frame, SmallSummary(c.scaling, true, true));
    const std::string what = std::string(c.scaling ? "S" : "-") + (c.landscape ? "L" : "P");
    EXPECT_EQ(PageOf(canvas, "Instrument Information"), 1) << what;
    EXPECT_EQ(PageOf(canvas, "General Information"), 1) << what;
    EXPECT_EQ(PageOf(canvas, "Measurement Summary"), 2) << what;
    // Without scaling the section is not printed, so there is no page to compare.
    if (c.scaling) {
      EXPECT_EQ(PageOf(canvas, "Scaling"), 2) << what;
    }
    EXPECT_EQ(PageOf(canvas, "Recording Summary"), c.recording) << what;
    EXPECT_EQ(PageOf(canvas, "Events Summary"), c.events) << what;
    EXPECT_EQ(PageOf(canvas, "Tarif"), c.tarif) << what;
    EXPECT_EQ(PageOf(canvas, "Motor Information"), c.motor) << what;
  }
}

// The pages break where the layout puts them, however long a section runs:
// long notes stay on page 1, and on a short landscape page the last Scaling
// rows stay on page 2 (they used to open a page 3 of their own, pushing
// Recording and Events to page 4).
TEST(SummaryPrinter, LongSectionsDoNotAddPageBreaks) {
  struct Case {
    const char* what;
    int width, height, notes;
    bool scaling;
    // Expected pages; 0 for lastScaling means that the case does not check it.
    int measurement, lastScaling, recording, events;
  };
  for (const Case& c : std::vector<Case>{{"long notes, portrait", kW, kH, 300, false, 2, 0, 2, 2},
                                         {"landscape, scaling past the bottom", 7016, 1800, 0, true, 2, 2, 3, 3}}) {
    SummaryPageSource s = SmallSummary(c.scaling, false, false);
    // Gives the last row a text of its own, since the rows of a section are otherwise alike and
    // could not be told apart on the canvas.
    s.scaling.rows.back()[0] = "last scaling row";
    for (int i = 0; i < c.notes; ++i) s.notes.push_back("note " + std::to_string(i));
    RecordingCanvas canvas(c.width, c.height);
    PrintJob job(canvas);
    job.Begin();
    PageFrame frame(job, FrameSettings{}, nullptr, nullptr);
    PrintSummaryPage(frame, s);
    if (c.notes > 0) {
      EXPECT_EQ(PageOf(canvas, "note 0"), 1) << c.what;
      EXPECT_EQ(PageOf(canvas, "note " + std::to_string(c.notes - 1)), 1) << c.what;
    }
    EXPECT_EQ(PageOf(canvas, "Measurement Summary"), c.measurement) << c.what;
    if (c.lastScaling > 0) {
      const auto* last = canvas.FindText("last scaling row");
      ASSERT_NE(last, nullptr) << c.what;
      EXPECT_EQ(last->page, c.lastScaling) << c.what;
      // Guards the case itself: the row has to lie below 0.94 x 1800 = 1692, or the test would
      // pass without ever reaching the bottom of the page.
      EXPECT_GT(last->rect.top, 0.94 * c.height) << c.what << ": the case does not reach the bottom";
    }
    EXPECT_EQ(PageOf(canvas, "Recording Summary"), c.recording) << c.what;
    EXPECT_EQ(PageOf(canvas, "Events Summary"), c.events) << c.what;
    // Tarif and Motor are switched off, so Events is on the last page and its number is the total.
    EXPECT_EQ(canvas.pages(), c.events) << c.what;
  }
}

TEST(SectionBoxes, OnlyWaveformsTickWaveformsAlone) {
  charts::RecordCountTable counts;
  // The facts point to counts instead of copying it, so later changes to the table are seen by the
  // next SectionBoxesOf call. The 3 is the number of waveforms.
  ReportViewFacts facts{&counts, 3, 0, 0, false};
  SectionBoxes b = SectionBoxesOf(facts);
  EXPECT_TRUE(b.waveforms);
  // The boxes are listed by hand; a box added to SectionBoxes is checked here only once it is
  // added to this list.
  const bool others[] = {b.voltsAmps,  b.statistics,   b.harmonics,     b.freqUnb,    b.flicker,   b.power,
                         b.energy,     b.energyLosses, b.mains,         b.unbalance,  b.powerHarm, b.motor,
                         b.dipsSwells, b.inrush,       b.eventProfiles, b.waveEvents, b.rmsEvents, b.eventList};
  for (bool on : others) EXPECT_FALSE(on);
  // The screens row counts code 0's row position but is no record of it.
  counts[charts::CountScreens] = 4;
  EXPECT_FALSE(SectionBoxesOf(facts).voltsAmps);
}

TEST(SectionBoxes, SplitCountersSumAndMotorDeratedDoesNotCount) {
  charts::RecordCountTable counts;
  counts[charts::CountMotorRelDerated] = 5;
  ReportViewFacts facts{&counts, 0, 0, 0, false};
  EXPECT_FALSE(SectionBoxesOf(facts).motor);
  // One of the counters behind the harmonics box is enough to enable it. It brings the harmonics
  // over time along, but not the phase view.
  counts[charts::CountTHDA] = 1;  // the current group of THD alone
  SectionBoxes b = SectionBoxesOf(facts);
  EXPECT_TRUE(b.harmonics);
  EXPECT_TRUE(b.harmTime);
  EXPECT_FALSE(b.harmPhase);
  // One counter of voltage trends enables two boxes, and power stays off. The result is a value,
  // so it has to be computed again after each change of the counts.
  counts[charts::CountRMSVoltPhN] = 2;
  b = SectionBoxesOf(facts);
  EXPECT_TRUE(b.voltsAmps && b.statistics);
  EXPECT_FALSE(b.power);
}

// The Inrush Current box was never enabled: the counter block has no row for
// the inrush records, which the view counts in a counter of its own.
TEST(SectionBoxes, InrushBoxFollowsTheViewsOwnInrushCount) {
  charts::RecordCountTable counts;
  // A count in every row makes sure that no row of the table can enable the inrush box by mistake.
  counts.value.fill(1);  // every row of the block: none counts inrush records
  ReportViewFacts facts{&counts, 0, 0, 0, false};
  EXPECT_FALSE(SectionBoxesOf(facts).inrush);
  facts.inrushRecords = 2;
  const SectionBoxes b = SectionBoxesOf(facts);
  EXPECT_TRUE(b.inrush);
  // The inrush count is handed over as a separate argument, because the table full of ones has no
  // place for it.
  EXPECT_EQ(BoxCount(counts, report_box::Inrush, 2), 2);
  // The count reaches no other box.
  counts.value.fill(0);
  const SectionBoxes alone = SectionBoxesOf(facts);
  EXPECT_TRUE(alone.inrush);
  EXPECT_FALSE(alone.voltsAmps || alone.statistics || alone.dipsSwells || alone.motor);
}

TEST(GroupInterval, PreselectionByRecordingInterval) {
  const double ms = 1.0 / 86400000.0;
  // Seven minutes belongs to the shorter side: exactly 7 selects entry 1, and one millisecond more
  // selects entry 0.
  EXPECT_EQ(InitialGroupInterval(Minutes(7)), 1);
  EXPECT_EQ(InitialGroupInterval(Minutes(7) + ms), 0);
  EXPECT_EQ(InitialGroupInterval(Minutes(1)), 2);
  EXPECT_EQ(InitialGroupInterval(Minutes(10)), 0);
  const auto spans = ReportIntervals();
  // Spans are in days: 7.0 is a week, 0.5 is twelve hours, and entry 10 is one minute.
  EXPECT_EQ(spans[0], 7.0);
  EXPECT_EQ(spans[2], 0.5);
  EXPECT_EQ(spans[10], 60000.0 / 86400000.0);
}

TEST(DateLists, OneDayAndThreeDays) {
  const double a = charts::EncodeDateTime(2026, 5, 4, 9, 5);
  const double b = charts::EncodeDateTime(2026, 5, 4, 14, 30);
  DateLists one = BuildDateLists(a, b);
  ASSERT_EQ(one.days.size(), 1u);
  // Minutes are dropped and both ends belong to the range: 09:05 to 14:30 offers the hours 9 to
  // 14.
  EXPECT_EQ(one.initialHours, HourRange(9, 14));
  EXPECT_EQ(one.finalHours, HourRange(0, 14));  // after the final date's change; 14 selected

  const double c = charts::EncodeDateTime(2026, 5, 4, 8, 15);
  const double d = charts::EncodeDateTime(2026, 5, 6, 17, 40);
  DateLists three = BuildDateLists(c, d);
  ASSERT_EQ(three.days.size(), 3u);
  EXPECT_EQ(std::floor(three.days[2]), std::floor(d));
  // The first day runs on into the next, so its hours go from the first record's 8 up to 23. Only
  // the last day is cut at the last record's hour, 17.
  EXPECT_EQ(three.initialHours, HourRange(8, 23));
  EXPECT_EQ(three.finalHours, HourRange(0, 17));
  // A day in the middle offers all hours. In the next check the last day is chosen as the start,
  // so its hours end at 17 with the data.
  EXPECT_EQ(InitialHours(three.days[1], three.days[2], c, d), HourRange(0, 23));
  EXPECT_EQ(InitialHours(three.days[2], three.days[2], c, d), HourRange(0, 17));
  EXPECT_EQ(InitialHours(three.days[0], three.days[2], c, d), HourRange(8, 23));
  // Neither day is that of the last record, so the final hours are not cut.
  EXPECT_EQ(FinalHours(three.days[0], three.days[1], d), HourRange(0, 23));
  EXPECT_EQ(HourText(8), "8 h.");
}

TEST(DateLists, ScreensAndDeviceInformationNeverDecideADate) {
  ks::vector records;
  records.SetOwnerDeviceType('X');
  auto info = std::make_unique<Info>();
  // Earlier than the trend record, while the screen below is later. If either were counted, it
  // would move the first or the last time.
  info->timeStamp = 1.0;
  records.Append(OwnedRecord(info.release()));
  auto trend = std::make_unique<RMSVoltPhN>();
  trend->timeStamp = 46000.25;
  records.Append(OwnedRecord(trend.release()));
  auto screen = std::make_unique<MapaDeBits>();
  screen->timeStamp = 46010.0;
  records.Append(OwnedRecord(screen.release()));
  const auto fl = FindFirstLast(records);
  ASSERT_TRUE(fl);
  // Both indexes name the trend record, which stands second in the store.
  EXPECT_EQ(fl->first, 1);
  EXPECT_EQ(fl->last, 1);
  EXPECT_EQ(fl->firstTime, 46000.25);
  ks::vector none;
  // An empty store gives no result at all, so callers have to test it before use.
  EXPECT_FALSE(FindFirstLast(none));
}

// A language starting with lower-case "ru" selects standard 2, and "RU" does not match. With the
// flag set, standard 3 is chosen even for Russian.
TEST(ReportStandard, LanguagePrefixIsExact) {
  EXPECT_EQ(ReportStandardFor(false, "ru"), 2);
  EXPECT_EQ(ReportStandardFor(false, "ru-RU"), 2);
  EXPECT_EQ(ReportStandardFor(false, "RU"), 1);
  EXPECT_EQ(ReportStandardFor(false, "en"), 1);
  EXPECT_EQ(ReportStandardFor(true, "ru"), 3);
  EXPECT_EQ(ReportStem(2), "GR54149-Report");
  EXPECT_EQ(ReportStem(3), "G32145-Report");
  EXPECT_EQ(ReportFolderName(1), "EN50160");
}

// The save dialog proposed "EN50160-Report.rtf" to a German user: the name a
// person keeps is in the user's language, the work folder's files keep the
// stems.
TEST(ReportStandard, RegressionTheProposedReportNameStayedEnglishUnderGerman) {
  const char* bin = std::getenv("KESTRUM_BIN_DIR");
  ASSERT_NE(bin, nullptr);
  // The variable has to be set before SetUpTranslation, which is then called again to change the
  // language.
  setenv("KESTRUM_TAVIK_LANG", "de", 1);
  ASSERT_TRUE(texts::SetUpTranslation(std::string(bin) + "/locale"));
  const std::pair<int, const char*> german[] = {{1, "EN-50160-Bericht"}, {2, "GR54149-Bericht"}, {3, "G32145-Bericht"}};
  for (const auto& [standard, name] : german) EXPECT_EQ(ProposedReportName(standard), name) << standard;
  // Checked while German is active: the stem must not follow the language.
  EXPECT_EQ(ReportStem(1), "EN50160-Report");
  // Translation is shared by the whole process, so English is put back for the tests that follow.
  setenv("KESTRUM_TAVIK_LANG", "en", 1);
  texts::SetUpTranslation(std::string(bin) + "/locale");
  EXPECT_EQ(ProposedReportName(1), "EN50160-Report");
  // A number that names no standard gives an empty name.
  EXPECT_EQ(ProposedReportName(0), "");
}

// The job with a stub writer and opener.
struct JobRig {
  // Every rig uses this one folder and the constructor empties it, so a test holds a single rig,
  // and the checks for an empty folder start from a known state.
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "standards_job";
  std::vector<std::string> opened;
  JobRig() {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  // Records the path instead of opening it. The callback holds this, so the rig has to be declared
  // before the job and outlive it.
  StandardsReportJob::Opener Opener() {
    return [this](const std::string& p) { opened.push_back(p); };
  }
  // during runs inside the writer before anything is written, which lets a test cancel a job at
  // that moment. With ok false the writer returns before it creates a file.
  static StandardsReportJob::Writer Writer(bool ok, std::function<void()> during = {}) {
    return [ok, during](const ReportInputs&, const std::string& path, int) -> ReportStatus {
      if (during) during();
      if (!ok) return {false, "template missing"};
      std::ofstream(path) << "{\\rtf1}";
      return {true, {}};
    };
  }
};

TEST(StandardsJob, OpenModeWritesStemTicksAndOpensIt) {
  JobRig rig;
  StandardsReportJob job({1, true, "", rig.folder.string() + "/"}, ReportInputs{}, JobRig::Writer(true), rig.Opener());
  // Run gives 0 on success and 1 for a failed or cancelled job.
  EXPECT_EQ(job.Run(), 0);
  const std::string name = std::filesystem::path(job.targetPath()).filename().string();
  // rfind with position 0 tests whether the name starts with the stem.
  EXPECT_EQ(name.rfind("EN50160-Report-", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".rtf");
  ASSERT_EQ(rig.opened.size(), 1u);
  EXPECT_EQ(rig.opened[0], job.targetPath());
  EXPECT_TRUE(std::filesystem::exists(job.targetPath()));
}

TEST(StandardsJob, AFailedWriterIsReportedAndOpensNothing) {
  JobRig rig;
  StandardsReportJob job({2, true, "", rig.folder.string() + "/"}, ReportInputs{}, JobRig::Writer(false), rig.Opener());
  EXPECT_EQ(job.Run(), 1);
  // The writer's own message is handed through unchanged.
  EXPECT_EQ(job.reason(), "template missing");
  EXPECT_TRUE(rig.opened.empty());
  EXPECT_TRUE(std::filesystem::is_empty(rig.folder));
}

TEST(StandardsJob, CancelDeletesOnlyWhatTheJobWrote) {
  JobRig rig;
  // Cancelled while writing in open mode: deleted, nothing opened.
  StandardsReportJob* running = nullptr;
  // The writer has to reach the job that is only now being constructed, so the lambda takes
  // running by reference; it is set before Run. After the cancel the writer still writes its file
  // and reports success, so the job itself has to notice the cancel and delete the file.
  StandardsReportJob job({1, true, "", rig.folder.string() + "/"}, ReportInputs{},
                         JobRig::Writer(true, [&] { running->Cancel(); }), rig.Opener());
  running = &job;
  EXPECT_EQ(job.Run(), 1);
  EXPECT_TRUE(rig.opened.empty());
  EXPECT_TRUE(std::filesystem::is_empty(rig.folder));
  // Save mode: an earlier file of that name survives a cancel before the rename.
  const std::string target = (rig.folder / "mine.rtf").string();
  std::ofstream(target) << "earlier";
  // Save mode gets the full target path and no folder. The writer cancels and then fails without
  // writing, so the only file under that name is the earlier one.
  StandardsReportJob save({3, false, target, ""}, ReportInputs{}, JobRig::Writer(false, [&] { running->Cancel(); }),
                          rig.Opener());
  // The lambda refers to the same variable, so it must point to the new job before Run; otherwise
  // the cancel would go to the first one.
  running = &save;
  EXPECT_EQ(save.Run(), 1);
  EXPECT_TRUE(std::filesystem::exists(target));
}

}  // namespace
}  // namespace ks::reports
