// What a person sees of long work: the loading notice's paints while the main
// window opens a measurement file of a million records through its Open
// command, and while it downloads the demonstration card's largest store
// through the download dialog (jobs inline) into a new view. Each prints the
// time from the command to the first paint of the loading notice and the
// longest gap between two paints of the program's windows (the notice, then
// the new view), beside the whole command's time.
//
// KESTRUM_BENCH_RECORDS sets the file's record count (default 1 million;
// 120000 with KESTRUM_BENCH_SMALL=1).
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/download/decoder_common.h"
#include "app/download/dialog/tdescargavessor.h"
#include "app/download/instrument_library.h"
#include "app/file/measurement_file.h"
#include "app/model/records.h"
#include "app/model/ui_seam.h"
#include "app/model/work_folder.h"
#include "app/platform/numtext.h"
#include "app/shell/forms.h"
#include "app/shell/program_services.h"
#include "app/shell/qt_ui_seam.h"
#include "app/shell/small_forms.h"
#include "app/shell/tvp.h"
#include "app/shell/tvp_download.h"
#include "app/view/tven.h"
#include "bench/bench_support.h"
#include "tests/shell/desktop_test_support.h"
#include "tools/store_maker/store_maker.h"

namespace {

using ks::bench::Now;

// The program's paints (of any of its windows: the notice while it shows,
// the views after), by the clock.
class PaintClock : public QObject {
 public:
  QWidget* notice = nullptr;
  std::vector<double> paints, noticePaints;
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Paint) {
      paints.push_back(Now());
      auto* w = qobject_cast<QWidget*>(watched);
      if (w && notice && (w == notice || notice->isAncestorOf(w))) noticePaints.push_back(Now());
    }
    return QObject::eventFilter(watched, e);
  }
};

struct Figures {
  double command = 0, firstPaint = -1, longestGap = 0, longestStall = 0;
};

Figures Measure(ks::shell::TVP& main, PaintClock& clock, const std::function<void()>& command) {
  clock.paints.clear();
  clock.noticePaints.clear();
  // A timer of 10 ms: the longest time between its ticks is the longest the
  // GUI thread did not handle its events.
  std::vector<double> ticks;
  QTimer beat;
  QObject::connect(&beat, &QTimer::timeout, [&] { ticks.push_back(Now()); });
  beat.start(10);
  const double t0 = Now();
  command();
  Figures f;
  f.command = Now() - t0;
  beat.stop();
  double previous = t0;
  for (double t : ticks) {
    f.longestStall = std::max(f.longestStall, t - previous);
    previous = t;
  }
  f.longestStall = std::max(f.longestStall, t0 + f.command - previous);
  double last = t0;
  for (double p : clock.paints) {
    f.longestGap = std::max(f.longestGap, p - last);
    last = p;
  }
  if (!clock.noticePaints.empty()) f.firstPaint = clock.noticePaints.front() - t0;
  // No paint at all: the whole command is the gap.
  if (clock.paints.empty()) f.longestGap = f.command;
  f.longestGap = std::max(f.longestGap, t0 + f.command - last);
  (void)main;
  return f;
}

void Print(const char* what, const Figures& f) {
  if (f.firstPaint < 0)
    ks::num::PrintC("%s: %.3f s, nothing painted\n", what, f.command);
  else
    ks::num::PrintC(
        "%s: %.3f s, first paint after %.3f s, longest gap between paints %.3f s, longest without events %.3f s\n",
        what, f.command, f.firstPaint, f.longestGap, f.longestStall);
}

std::string MakeFile(uint64_t records) {
  ks::Measurement m;
  m.config.Tipo = '5';
  m.config.Topol = 0;
  m.config.appMode = 15;
  m.config.recordingInterval = 1.0 / 86400.0;
  m.records.SetOwnerDeviceType('5');
  for (uint64_t i = 0; i < records; ++i) {
    ks::Medida r;
    r.type = i % 2 ? ks::code::RMSCurrent : ks::code::RMSVoltPhN;
    r.timeStamp = 46000.0 + static_cast<double>(i / 2) / 86400.0;
    const uint8_t mask = i % 2 ? 0xF0 : 0x0F;
    r.SetChannels(mask, ks::MaskBitCount(mask));
    for (uint32_t s = 0; s < 4; ++s) r.maxValues[s] = r.avgValues[s] = r.minValues[s] = i % 2 ? 60.0f : 230.0f;
    m.records.AppendCopy(r);
  }
  m.config.fileStartTime = 46000.0;
  m.config.fileEndTime = 46000.0 + static_cast<double>(records / 2) / 86400.0;
  const std::string path = ks::PrivateTempFolder() + "/bench_loading_progress.hxqo";
  ks::test::SilentDialogs dialogs;
  if (!ks::file::SaveMeasurementFile(path, m, dialogs)) return {};
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  ks::bench::QuietOffscreen();
  QApplication app(argc, argv);
  if (!ks::bench::BindBuiltDatabase()) return 1;
  uint64_t records = std::getenv("KESTRUM_BENCH_SMALL") ? 120000 : 1000000;
  if (const char* n = std::getenv("KESTRUM_BENCH_RECORDS")) records = std::strtoull(n, nullptr, 10);
  ks::EnsurePrivateFolder(ks::PrivateTempFolder());
  ks::RecreateWorkFolder();
  const double t0 = Now();
  const std::string file = MakeFile(records);
  if (file.empty()) {
    std::printf("cannot write the measurement file\n");
    return 1;
  }
  ks::num::PrintC("file of %llu records written in %.2f s\n", static_cast<unsigned long long>(records), Now() - t0);

  // The program's seam: its waits handle the window messages.
  ks::shell::QtUiSeam uiSeam;
  ks::InstallUiSeam(&uiSeam);
  ks::test::SilentDialogs dialogs;
  ks::shell::ShellServices services = ks::shell::MakeProgramServices(dialogs);
  services.openDialog = [&](const ks::shell::FileDialogRequest&) { return QString::fromStdString(file); };
  ks::shell::TVP main(QStringList{"kestrum"}, services);
  main.createdForms = ks::shell::CreateStartupForms(&main);
  main.ShowSplashOnFirstShow = false;
  main.resize(1400, 900);
  main.show();
  QApplication::processEvents();
  PaintClock clock;
  auto* notice = main.findChild<ks::shell::TFrmLoading*>();
  if (!notice) {
    std::printf("no loading notice\n");
    return 1;
  }
  clock.notice = notice;
  app.installEventFilter(&clock);

  const Figures open = Measure(main, clock, [&] { main.BotonOpenFileClick(); });
  Print("open of the file", open);

  // The card's largest store: the 50 Hz event logger with its events.
  ks::download::SetDecoderWaitMilliseconds(0);
  ks::zelvotavik::UnloadInstrumentLibrary();
  ks::zelvotavik::SetLibraryPath(ks::bench::ExeFolder() + "/../bin/libs/libZelvo_Tavik.so");
  const tavik::store::Card card = tavik::store::Profile("events");
  const std::string folder = ks::PrivateTempFolder() + "/bench_card";
  std::filesystem::remove_all(folder);
  tavik::store::MakeCard(folder, card);
  ks::download::TDescargaVessor dialog(&main);
  dialog.ShowModal = [](ks::download::TDescargaVessor& d) { d.show(); };
  dialog.SetHandOver(&main);
  ks::shell::VessorDialogPort port(dialog);
  main.DownloadDialog = &port;
  port.OpenCardFolder(folder, false);
  dialog.ListaMedidas->setCurrentRow(0);
  dialog.ListaMedidasClick();
  if (dialog.CBEvents->isEnabled()) dialog.SetCheckedAndClick(dialog.CBEvents, true);
  const Figures download = Measure(main, clock, [&] { dialog.BotonDownloadClick(); });
  Print("download of the card's largest store", download);
  main.DownloadDialog = nullptr;

  ks::num::PrintC("loading progress: %.3f s to the first paint, longest gap %.3f s; baseline 0.200 s, 0.250 s\n",
                  open.firstPaint < 0 ? open.command : open.firstPaint, std::max(open.longestGap, download.longestGap));
  for (QMdiSubWindow* sub : main.mdi()->subWindowList()) {
    if (auto* v = qobject_cast<ks::view::TVen*>(sub->widget())) v->UnsavedChanges = false;
    sub->close();
  }
  ks::zelvotavik::UnloadInstrumentLibrary();
  std::filesystem::remove_all(folder);
  std::remove(file.c_str());
  return 0;
}
