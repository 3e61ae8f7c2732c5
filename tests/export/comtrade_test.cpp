// The waveform files for protection and power-quality tools, read back by a
// reader of this test's own that follows the format's text: the .cfg's lines
// in their order (station line, channel counts, one line per analog channel,
// line frequency, sampling rates, the two time stamps, file type, time
// multiplier, time zones, time quality) and the binary .dat's samples (a
// 4-byte sample number, a 4-byte time stamp, a 2-byte value per analog
// channel), or the ASCII .dat's lines. Nothing here calls the writer's
// helpers to read.
#include "app/export/comtrade.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "app/export/comtrade_capture.h"
#include "app/file/measurement_file.h"
#include "app/model/event_records.h"
#include "app/model/measurement.h"
#include "app/model/medida.h"
#include "app/model/qorv_auxiliares.h"
#include "app/model/record_bits.h"
#include "app/model/record_kinds.h"
#include "app/platform/numtext.h"
#include "tests/container/container_fixture.h"

namespace ks::exporting::comtrade {
namespace {

// A figure of the files, read as the standard writes it whatever the locale.
double Number(const std::string& field) {
  const std::optional<double> v = ks::num::ParseDouble(field);
  EXPECT_TRUE(v.has_value()) << "not a number: \"" << field << '"';
  return v.value_or(NAN);
}

// ---- the reader --------------------------------------------------------

std::vector<std::string> Split(const std::string& s, char by) {
  std::vector<std::string> out;
  std::string field;
  for (char c : s) {
    if (c == by) {
      out.push_back(field);
      field.clear();
    } else {
      field += c;
    }
  }
  out.push_back(field);
  return out;
}

// Lines of a file whose lines end in CR LF; a line without its CR fails.
std::vector<std::string> CrLfLines(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < s.size()) {
    const size_t end = s.find('\n', at);
    EXPECT_NE(end, std::string::npos) << "the last line has no line end";
    if (end == std::string::npos) break;
    EXPECT_TRUE(end > at && s[end - 1] == '\r') << "line without CR: " << s.substr(at, end - at);
    out.push_back(s.substr(at, end - at - 1));
    at = end + 1;
  }
  return out;
}

struct ReadChannel {
  std::string id, phase, circuit, unit;
  double a = 0, b = 0, skew = 0, primary = 0, secondary = 0;
  long lowest = 0, highest = 0;
  std::string ps;
  std::vector<double> values;  // a * x + b; NaN for a missing one
};

struct ReadBack {
  std::string station, device, revision;
  double lineFrequency = 0;
  int rates = 0;
  double rate = 0;
  long lastSample = 0;
  std::string first, trigger, type;
  double multiplier = 0;
  std::string timeCode, localCode, quality, leap;
  std::vector<ReadChannel> channels;
  std::vector<long> numbers;
  std::vector<double> micros;  // time stamp x multiplier
};

ReadBack Read(const Files& f) {
  ReadBack r;
  const std::vector<std::string> lines = CrLfLines(f.cfg);
  size_t at = 0;
  auto next = [&]() -> std::vector<std::string> {
    if (at >= lines.size()) {
      ADD_FAILURE() << "the .cfg ends early";
      return std::vector<std::string>(16);
    }
    return Split(lines[at++], ',');
  };
  std::vector<std::string> v = next();
  EXPECT_EQ(v.size(), 3u) << lines[0];
  r.station = v[0];
  r.device = v[1];
  r.revision = v[2];
  v = next();
  EXPECT_EQ(v.size(), 3u);
  const long total = std::stol(v[0]);
  EXPECT_EQ(v[1].back(), 'A');
  EXPECT_EQ(v[2].back(), 'D');
  const long analog = std::stol(v[1]);
  const long digital = std::stol(v[2]);
  EXPECT_EQ(total, analog + digital);
  for (long c = 0; c < analog; ++c) {
    v = next();
    EXPECT_EQ(v.size(), 13u) << lines[at - 1];
    if (v.size() != 13u) continue;
    EXPECT_EQ(std::stol(v[0]), c + 1);
    ReadChannel ch;
    ch.id = v[1];
    ch.phase = v[2];
    ch.circuit = v[3];
    ch.unit = v[4];
    ch.a = Number(v[5]);
    ch.b = Number(v[6]);
    ch.skew = Number(v[7]);
    ch.lowest = std::stol(v[8]);
    ch.highest = std::stol(v[9]);
    ch.primary = Number(v[10]);
    ch.secondary = Number(v[11]);
    ch.ps = v[12];
    r.channels.push_back(ch);
  }
  r.lineFrequency = Number(next()[0]);
  r.rates = std::stoi(next()[0]);
  v = next();
  r.rate = Number(v[0]);
  r.lastSample = std::stol(v[1]);
  for (int k = 1; k < r.rates; ++k) next();
  v = next();
  r.first = v[0] + "," + v[1];
  v = next();
  r.trigger = v[0] + "," + v[1];
  r.type = next()[0];
  r.multiplier = Number(next()[0]);
  v = next();
  r.timeCode = v[0];
  r.localCode = v.size() > 1 ? v[1] : "";
  v = next();
  r.quality = v[0];
  r.leap = v.size() > 1 ? v[1] : "";
  EXPECT_EQ(at, lines.size()) << "lines after the time quality";

  const size_t count = r.channels.size();
  if (r.type == "BINARY") {
    const size_t size = 8 + 2 * count;
    EXPECT_EQ(f.dat.size() % size, 0u);
    const auto* p = reinterpret_cast<const unsigned char*>(f.dat.data());
    for (size_t at = 0; at + size <= f.dat.size(); at += size) {
      const auto u32 = [&](size_t o) {
        return static_cast<uint32_t>(p[at + o]) | static_cast<uint32_t>(p[at + o + 1]) << 8 |
               static_cast<uint32_t>(p[at + o + 2]) << 16 | static_cast<uint32_t>(p[at + o + 3]) << 24;
      };
      r.numbers.push_back(static_cast<long>(u32(0)));
      r.micros.push_back(static_cast<int32_t>(u32(4)) * r.multiplier);
      for (size_t c = 0; c < count; ++c) {
        const auto x = static_cast<int16_t>(p[at + 8 + 2 * c] | p[at + 9 + 2 * c] << 8);
        r.channels[c].values.push_back(x == -32768 ? std::nan("") : r.channels[c].a * x + r.channels[c].b);
        if (x != -32768) {
          EXPECT_GE(x, r.channels[c].lowest);
          EXPECT_LE(x, r.channels[c].highest);
        }
      }
    }
  } else {
    EXPECT_EQ(r.type, "ASCII");
    for (const std::string& line : CrLfLines(f.dat)) {
      const std::vector<std::string> cells = Split(line, ',');
      EXPECT_EQ(cells.size(), 2 + count) << line;
      if (cells.size() != 2 + count) continue;
      r.numbers.push_back(std::stol(cells[0]));
      r.micros.push_back(std::stol(cells[1]) * r.multiplier);
      for (size_t c = 0; c < count; ++c) {
        const std::string& x = cells[2 + c];
        r.channels[c].values.push_back(x.empty() ? std::nan("") : r.channels[c].a * std::stol(x) + r.channels[c].b);
      }
    }
  }
  return r;
}

// ---- the writer on small recordings ------------------------------------

Recording ThreeSamples() {
  Recording r;
  r.station = "Main switchboard, feeder 3";
  r.device = "Tavik 5 TV5-001400";
  r.lineFrequency = 50.0;
  r.firstSample = 46085.5;  // 2026-03-04 12:00:00
  r.trigger = 46085.5 + 0.0125 / 86400.0;
  r.utcOffsetMinutes = 60;
  r.offsets = {0.0, 0.0003125, 0.000625};
  AnalogChannel v;
  v.id = "L1(V)";
  v.phase = "L1";
  v.unit = "V";
  v.primary = 20000;
  v.secondary = 100;
  v.samples = {-325.27, 0.5, 325.27};
  AnalogChannel i = v;
  i.id = "L1(A)";
  i.unit = "A";
  i.primary = i.secondary = 1;
  i.samples = {7.0, 7.0, 7.0};  // flat: every value is b exactly
  r.channels = {v, i};
  return r;
}

TEST(Comtrade, EveryLineOfTheCfgIsInItsPlaceAndEverySampleReadsBack) {
  for (const DataFormat format : {DataFormat::Binary, DataFormat::Ascii}) {
    SCOPED_TRACE(format == DataFormat::Binary ? "binary" : "ascii");
    const Recording w = ThreeSamples();
    const ReadBack r = Read(WriteFiles(w, format));
    EXPECT_EQ(r.station, "Main switchboard; feeder 3");
    EXPECT_EQ(r.device, "Tavik 5 TV5-001400");
    EXPECT_EQ(r.revision, "2013");
    EXPECT_EQ(r.lineFrequency, 50.0);
    EXPECT_EQ(r.rates, 1);
    EXPECT_DOUBLE_EQ(r.rate, 3200.0);
    EXPECT_EQ(r.lastSample, 3);
    EXPECT_EQ(r.first, "04/03/2026,12:00:00.000000");
    EXPECT_EQ(r.trigger, "04/03/2026,12:00:00.012500");
    EXPECT_EQ(r.timeCode, "+1");
    EXPECT_EQ(r.localCode, "+1");
    EXPECT_EQ(r.leap, "0");
    ASSERT_EQ(r.channels.size(), 2u);
    EXPECT_EQ(r.channels[0].id, "L1(V)");
    EXPECT_EQ(r.channels[0].phase, "L1");
    EXPECT_EQ(r.channels[0].unit, "V");
    EXPECT_EQ(r.channels[0].primary, 20000);
    EXPECT_EQ(r.channels[0].secondary, 100);
    EXPECT_EQ(r.channels[0].ps, "P");
    EXPECT_EQ(r.channels[0].skew, 0);
    EXPECT_EQ(r.numbers, (std::vector<long>{1, 2, 3}));
    EXPECT_EQ(r.micros, (std::vector<double>{0, 313, 625}));  // 312.5 rounds up
    for (size_t c = 0; c < 2; ++c)
      for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(r.channels[c].values[k], w.channels[c].samples[k], r.channels[c].a / 2 + 1e-12)
            << "channel " << c << " sample " << k;
    EXPECT_EQ(r.channels[1].values[0], 7.0);
  }
}

TEST(Comtrade, SamplesNotEvenlySpacedAreToldByTheirTimeStampsAndALongRecordingByItsMultiplier) {
  Recording w = ThreeSamples();
  w.offsets = {0.0, 0.001, 0.003};
  ReadBack r = Read(WriteFiles(w, DataFormat::Binary));
  EXPECT_EQ(r.rates, 0);
  EXPECT_EQ(r.rate, 0.0);
  EXPECT_EQ(r.lastSample, 3);
  EXPECT_EQ(r.micros, (std::vector<double>{0, 1000, 3000}));

  // Three hours of samples: past the 32-bit time stamps' 35 minutes in
  // microseconds, so each stamp counts tens (or more) of them.
  w.offsets = {0.0, 5400.0, 10800.0};
  r = Read(WriteFiles(w, DataFormat::Binary));
  EXPECT_EQ(r.multiplier, 10.0);
  EXPECT_EQ(r.micros, (std::vector<double>{0, 5400e6, 10800e6}));
}

TEST(Comtrade, AMissingSampleIsMarkedAsMissing) {
  Recording w = ThreeSamples();
  w.channels[0].samples[1] = std::nan("");
  for (const DataFormat format : {DataFormat::Binary, DataFormat::Ascii}) {
    const ReadBack r = Read(WriteFiles(w, format));
    EXPECT_TRUE(std::isnan(r.channels[0].values[1]));
    EXPECT_NEAR(r.channels[0].values[2], 325.27, r.channels[0].a);
  }
}

TEST(Comtrade, ATextFromTheCardCannotBreakALineOrLeaveTheFolder) {
  struct Case {
    const char* in;
    const char* field;
    const char* stem;
  } cases[] = {
      {"Feeder 3, bay 2", "Feeder 3; bay 2", "Feeder 3, bay 2"},
      {"two\r\nlines", "two  lines", "two__lines"},
      {"../../etc/passwd", "../../etc/passwd", "_.._.._etc_passwd"},
      {"..", "..", "recording"},
      {"-rf", "-rf", "_-rf"},
      {"  blanks  ", "blanks", "  blanks  "},
      {"Stra\xDF"
       "e",
       "Stra_e",
       "Stra\xDF"
       "e"},
      {"", "", "recording"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(FieldText(c.in, 64), c.field);
    EXPECT_EQ(FileStem(c.in), c.stem);
  }
  EXPECT_EQ(FieldText(std::string(100, 'x'), 64).size(), 64u);
  EXPECT_EQ(FieldText("ab, ", 3), "ab;");

  Recording w = ThreeSamples();
  w.station = "line one\nline two, three";
  w.channels[0].id = "L1,(V)\r";
  const ReadBack r = Read(WriteFiles(w, DataFormat::Binary));
  EXPECT_EQ(r.station, "line one line two; three");
  EXPECT_EQ(r.channels[0].id, "L1;(V)");
}

TEST(Comtrade, TheTimeZoneFieldsGiveTheOffsetOfWhereTheInstrumentStood) {
  const struct {
    int minutes;
    const char* text;
  } cases[] = {{0, "0"}, {60, "+1"}, {-300, "-5"}, {330, "+5h30"}, {-570, "-9h30"}, {765, "+12h45"}};
  for (const auto& c : cases) EXPECT_EQ(UtcOffsetField(c.minutes), c.text);

  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  EXPECT_EQ(LocalUtcOffsetMinutes(46085.5), 60);   // 4 March 2026
  EXPECT_EQ(LocalUtcOffsetMinutes(46207.5), 120);  // 4 July 2026
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// ---- the demonstration files ----------------------------------------------

class QuietDialogs : public file::FileDialogs {
 public:
  Answer Ask(const std::string&, const std::string&) override { return Answer::No; }
  void Notice(const std::string& text) override { ADD_FAILURE() << text; }
};

// The samples of one recording as the waveform pages draw them, taken from the
// records apart from the capture: times in seconds after the first sample.
struct PageTrace {
  std::string label;
  std::vector<double> seconds, values;
};

std::vector<PageTrace> TracesOf(const Base& b, const vector& records, int32_t index, char naming) {
  std::vector<PageTrace> out;
  const ChannelLabels& labels = GetChannelLabels(naming);
  if (b.type == code::EventoVessor) {
    const auto& e = static_cast<const EventoVessor&>(b);
    // The file keeps no channel mask of a wave event: the page draws its
    // eight channels.
    for (uint32_t c = 0; c < e.waveforms.size(); ++c) {
      PageTrace t{labels[c], {}, {}};
      for (uint32_t k = 0; k < std::min(e.sampleCount, 4500u); ++k) {
        t.seconds.push_back((e.sampleTimes[k] - e.sampleTimes[0]) * 86400.0);
        t.values.push_back(e.waveforms[c].samples[k]);
      }
      out.push_back(t);
    }
  } else if (b.type == code::Transitorio) {
    const auto& tr = static_cast<const Transitorio&>(b);
    const double rate = SampleRateForFrequency(MeasuredFrequency(records, index));
    for (uint32_t c = 0; c < 8; ++c) {
      if (!MaskBit(static_cast<int>(c), tr.mask)) continue;
      PageTrace t{labels[c], {}, {}};
      for (uint32_t k = 0; k < std::min(tr.samples[c].size(), 1280u); ++k) {
        t.seconds.push_back(k / rate);
        t.values.push_back(tr.samples[c][k] * 0.022097087398377982);
      }
      out.push_back(t);
    }
  }
  return out;
}

// A demonstration file of the build, opened as the program opens it.
void OpenDemo(const std::string& name, Measurement& m) {
  const char* build = std::getenv("KESTRUM_BUILD_DIR");
  ASSERT_NE(build, nullptr);
  QuietDialogs dialogs;
  bool renamed = false;
  ASSERT_TRUE(file::OpenMeasurementFile(std::string(build) + "/demo/" + name, m, dialogs, {}, renamed));
}

TEST(ComtradeOnDemo, EveryWaveEventAndTransientReadsBackAsItsPageDrawsIt) {
  KS_REQUIRE_DB_LIBRARY();
  Measurement m;
  ASSERT_NO_FATAL_FAILURE(OpenDemo("demo.hxqo", m));
  const std::vector<NamedRecording> written = MeasurementRecordings(m.records, m.config, "demo");
  size_t at = 0;
  int waveEvents = 0, transients = 0;
  for (int32_t i = 0; i < m.records.ItemCount(); ++i) {
    const uint8_t type = m.records.InfoAt(i).typeCode;
    if (type != code::EventoVessor && type != code::Transitorio) continue;
    const OwnedRecord owned = m.records.CopyItemAt(i);
    const std::vector<PageTrace> traces = TracesOf(*owned, m.records, i, m.config.NomFa);
    ASSERT_LT(at, written.size());
    const NamedRecording& n = written[at++];
    SCOPED_TRACE(n.name);
    EXPECT_EQ(n.name, type == code::EventoVessor ? "demo_wave_event_00" + std::to_string(++waveEvents)
                                                 : "demo_transient_00" + std::to_string(++transients));
    for (const DataFormat format : {DataFormat::Binary, DataFormat::Ascii}) {
      const ReadBack r = Read(WriteFiles(n.recording, format));
      EXPECT_EQ(r.station, "Main switchboard; feeder 3");
      EXPECT_EQ(r.device, "Tavik 5 TV5-001400");
      EXPECT_EQ(r.lineFrequency, 50.0);
      ASSERT_EQ(r.channels.size(), traces.size());
      ASSERT_FALSE(traces.empty());
      EXPECT_EQ(r.numbers.size(), traces[0].values.size());
      if (type == code::Transitorio) {
        EXPECT_EQ(r.rate, 32000.0);
      }
      for (size_t k = 0; k < r.micros.size(); ++k)
        ASSERT_NEAR(r.micros[k], traces[0].seconds[k] * 1e6, 0.5) << "sample " << k;
      for (size_t c = 0; c < traces.size(); ++c) {
        EXPECT_EQ(r.channels[c].id, traces[c].label);
        EXPECT_EQ(r.channels[c].unit, traces[c].label.find("(V)") != std::string::npos ? "V" : "A");
        for (size_t k = 0; k < traces[c].values.size(); ++k)
          ASSERT_NEAR(r.channels[c].values[k], traces[c].values[k], r.channels[c].a / 2 + 1e-9)
              << r.channels[c].id << " sample " << k;
      }
    }
  }
  EXPECT_EQ(at, written.size());
  EXPECT_GT(waveEvents, 0);
  EXPECT_GT(transients, 0);
}

TEST(ComtradeOnDemo, EachRecordingIsAFilePairInTheFolderChosenAndAFolderThatIsNotSaysSo) {
  KS_REQUIRE_DB_LIBRARY();
  Measurement m;
  ASSERT_NO_FATAL_FAILURE(OpenDemo("demo.hxqo", m));
  const std::vector<NamedRecording> recordings = MeasurementRecordings(m.records, m.config, "../demo");
  char folderName[] = "/tmp/comtrade_files_XXXXXX";
  ASSERT_NE(mkdtemp(folderName), nullptr);
  const std::string folder = folderName;
  std::vector<std::string> written;
  std::string error;
  ASSERT_TRUE(WriteRecordingFiles(recordings, folder, DataFormat::Binary, written, error)) << error;
  ASSERT_EQ(written.size(), 2 * recordings.size());
  for (size_t i = 0; i < recordings.size(); ++i) {
    // A name from outside stays in the folder: "../demo" is "_.._demo".
    EXPECT_EQ(written[2 * i], folder + "/" + recordings[i].name + ".cfg");
    EXPECT_EQ(written[2 * i].rfind(folder + "/_.._demo_", 0), 0u) << written[2 * i];
    std::FILE* f = std::fopen(written[2 * i + 1].c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::string dat;
    char buf[65536];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) dat.append(buf, n);
    std::fclose(f);
    EXPECT_EQ(dat, WriteFiles(recordings[i].recording, DataFormat::Binary).dat);
    std::remove(written[2 * i].c_str());
    std::remove(written[2 * i + 1].c_str());
  }
  written.clear();
  EXPECT_FALSE(WriteRecordingFiles(recordings, folder + "/missing", DataFormat::Binary, written, error));
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(error.rfind(folder + "/missing/", 0), 0u) << error;
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
  ::rmdir(folder.c_str());
}

TEST(ComtradeOnDemo, TheGermanEditionWritesTheSameBytes) {
  KS_REQUIRE_DB_LIBRARY();
  Measurement m;
  ASSERT_NO_FATAL_FAILURE(OpenDemo("demo.hxqo", m));
  const std::vector<NamedRecording> english = MeasurementRecordings(m.records, m.config, "demo");
  const std::string old = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  const std::vector<NamedRecording> german = MeasurementRecordings(m.records, m.config, "demo");
  ASSERT_EQ(german.size(), english.size());
  for (size_t i = 0; i < english.size(); ++i) {
    const Files e = WriteFiles(english[i].recording, DataFormat::Ascii);
    const Files g = WriteFiles(german[i].recording, DataFormat::Ascii);
    EXPECT_EQ(g.cfg, e.cfg);
    EXPECT_EQ(g.dat, e.dat);
  }
  std::setlocale(LC_ALL, old.c_str());
}

TEST(ComtradeOnDemo, AWaveformRunAndAnInrushCaptureGiveOneRecordingEach) {
  KS_REQUIRE_DB_LIBRARY();
  for (const char* name : {"waveform.hxqo", "powerwave.hxqo", "inrush.hxqo"}) {
    SCOPED_TRACE(name);
    Measurement m;
    ASSERT_NO_FATAL_FAILURE(OpenDemo(name, m));
    const std::vector<NamedRecording> written = MeasurementRecordings(m.records, m.config, "x");
    ASSERT_FALSE(written.empty());
    if (m.records.CountOfType(code::Waveform) > 0) {
      ASSERT_EQ(written.size(), 1u);
      EXPECT_EQ(written[0].name, "x_waveform");
      const ReadBack r = Read(WriteFiles(written[0].recording, DataFormat::Binary));
      EXPECT_EQ(r.numbers.size(), static_cast<size_t>(m.records.CountOfType(code::Waveform)));
      // The first channel's samples, as the Waveform page takes them.
      const bool averages = WaveformDrawsAverages(m.records);
      size_t k = 0;
      for (int32_t i = 0; i < m.records.ItemCount(); ++i) {
        const OwnedRecord o = m.records.CopyItemAt(i);
        if (!o || o->type != code::Waveform) continue;
        double v = 0;
        const int channel = [&] {
          for (int c = 0; c < 8; ++c)
            if (MaskBit(c, o->mask)) return c;
          return 0;
        }();
        ASSERT_TRUE(WaveformValue(static_cast<const Medida&>(*o), channel, averages, v));
        ASSERT_NEAR(r.channels[0].values[k], v, r.channels[0].a / 2 + 1e-9) << "sample " << k;
        ++k;
      }
    } else {
      EXPECT_EQ(written.size(), static_cast<size_t>(m.records.CountOfType(code::InrushCurrent)));
      EXPECT_EQ(written[0].name, "x_inrush_001");
    }
  }
}

}  // namespace
}  // namespace ks::exporting::comtrade
