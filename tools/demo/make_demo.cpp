// Writes the demonstration measurement:
//   make_demo [--monitor|--waveform|--powerwave|--inrush] <output.hxqo> [libKestrumDB.so]
// (--monitor: the small monitor-mode measurement instead of the week; the
// others: the waveform run, the power-wave measurement, the inrush captures).
#include <cstdio>
#include <string>

#include "app/file/measurement_file.h"
#include "app/model/kestrum_db_binding.h"
#include "tools/demo/demo_measurement.h"

namespace {
class ConsoleDialogs : public ks::file::FileDialogs {
 public:
  // Questions raised while saving are answered No at once, so a run from a script never waits at a
  // prompt.
  Answer Ask(const std::string&, const std::string&) override { return Answer::No; }
  void Notice(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};
}  // namespace

int main(int argc, char** argv) {
  // An empty kind selects the week. Only a first argument that starts with two dashes counts as a
  // kind.
  const std::string kind = argc > 1 && std::string(argv[1]).rfind("--", 0) == 0 ? argv[1] : "";
  if (!kind.empty()) {
    // Dropping the option puts the output at argv[1] and the library at argv[2] in both forms:
    // with "--inrush a.hxqo lib.so" argc goes from 4 to 3. A kind given alone leaves 1 and gets
    // the usage text.
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: make_demo [--monitor|--waveform|--powerwave|--inrush] <output.hxqo> [libKestrumDB.so]\n");
    return 2;
  }
  if (argc > 2) ks::SetKestrumDbLibraryPath(argv[2]);
  try {
    ks::Measurement m;
    m.records.SetOwnerDeviceType('5');
    auto sink = [&](ks::Base* r) { m.records.Append(ks::OwnedRecord(r)); };
    if (kind == "--monitor") {
      ks::demo::BuildMonitorDemoMeasurement(m.config, sink, m.report50160->Events);
      ks::demo::FillMonitorReportBlocks(m.records, ks::demo::MonitorDemoLimits(), m.config, *m.report50160,
                                        *m.report32145);
      // Both reports carry the same events: the builder fills the first list, and the second takes
      // it by assignment once the report blocks are filled.
      m.report32145->Events = m.report50160->Events;
    } else if (kind == "--waveform") {
      ks::demo::BuildWaveformDemoMeasurement(m.config, sink);
    } else if (kind == "--powerwave") {
      ks::demo::BuildPowerWaveDemoMeasurement(m.config, sink);
    } else if (kind == "--inrush") {
      ks::demo::BuildInrushDemoMeasurement(m.config, sink);
    } else if (!kind.empty()) {
      // Returns before the save, so a mistyped kind leaves the output path untouched. Exit code 2
      // means wrong arguments, 1 a failed build or save.
      std::fprintf(stderr, "make_demo: unknown kind %s\n", kind.c_str());
      return 2;
    } else {
      ks::demo::BuildDemoMeasurement(m.config, sink,
                                     [&](std::unique_ptr<ks::MapaDeBits> s) { m.screens.push_back(std::move(s)); });
    }
    ConsoleDialogs dialogs;
    if (!ks::file::SaveMeasurementFile(argv[1], m, dialogs)) return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
