// Writes the demonstration measurement: make_demo [--monitor] <output.hxqo> [libKestrumDB.so]
// (--monitor: the small monitor-mode measurement instead of the week).
#include <cstdio>
#include <string>

#include "app/file/measurement_file.h"
#include "app/model/kestrum_db_binding.h"
#include "tools/demo/demo_measurement.h"

namespace {
class ConsoleDialogs : public ks::file::FileDialogs {
 public:
  Answer Ask(const std::string&, const std::string&) override { return Answer::No; }
  void Notice(const std::string& text) override { std::fprintf(stderr, "%s\n", text.c_str()); }
};
}  // namespace

int main(int argc, char** argv) {
  const bool monitor = argc > 1 && std::string(argv[1]) == "--monitor";
  if (monitor) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_demo [--monitor] <output.hxqo> [libKestrumDB.so]\n");
    return 2;
  }
  if (argc > 2) ks::SetKestrumDbLibraryPath(argv[2]);
  try {
    ks::Measurement m;
    m.records.SetOwnerDeviceType('5');
    auto sink = [&](ks::Base* r) { m.records.Append(ks::OwnedRecord(r)); };
    if (monitor) {
      ks::demo::BuildMonitorDemoMeasurement(m.config, sink, m.report50160->Events);
      ks::demo::FillMonitorReportBlocks(*m.report50160, *m.report32145);
      m.report32145->Events = m.report50160->Events;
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
