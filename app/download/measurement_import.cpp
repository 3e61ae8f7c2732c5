#include "app/download/measurement_import.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "app/download/decoder_common.h"
#include "app/download/event_decoder.h"
#include "app/download/power_wave_decoder.h"
#include "app/download/setup_decoder.h"
#include "app/download/trend_decoder.h"
#include "app/file/monitor_report_io.h"
#include "app/model/util_files.h"
#include "app/model/work_folder.h"

namespace ks::download {

namespace {

// The view's configuration from the device configuration and the selected entry.
void FillConfiguration(Configuration& c, const Configuration& device, const InfoMedida& m) {
  c.deviceType = device.deviceType;
  c.ns = device.ns;
  c.fw = device.fw;
  c.firmwareNumber = device.firmwareNumber;
  c.Tipo = '5';
  c.client = device.client;                                              // the owner
  c.recordingLocation = device.recordingLocation;                        // the address
  for (const std::string& line : device.notes) c.notes.push_back(line);  // the site
  c.pm = m.PowerMethod;
  c.pd = m.PowerDisplay;
  c.recordingInterval = IntervalDuration(m.IntervalCode);
  c.Topol = m.Topology;
  c.appMode = static_cast<int32_t>(m.AppMode);
}

// A report result file of the work folder, when there is a non-empty one.
bool ReportFileThere(const std::string& name) {
  if (name.empty()) return false;
  std::FILE* f = OpenDataFile(WorkFolder() + name, "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

bool RecordTimeLess(const OwnedRecord& a, const OwnedRecord& b) { return a->timeStamp < b->timeStamp; }

bool ImportMeasurement(DownloadTarget& view, DecoderContext& context) {
  DownloadSession& s = context.session;
  const bool anyScreen = std::find(s.CheckedScreens.begin(), s.CheckedScreens.end(), true) != s.CheckedScreens.end();
  if (s.ActivePage == DialogPage::Measurements && !s.Selected()) return false;
  if (s.ActivePage == DialogPage::Screens && !anyScreen) return false;
  InfoMedida* m = s.Selected();
  if (!m) return false;

  Measurement& doc = view.TargetMeasurement();
  Configuration& c = doc.config;
  std::vector<OwnedRecord> events;
  try {
    FillConfiguration(c, s.DeviceConfiguration, *m);
    QueryDirectSetup(c, context);
    context.state.TrendTargetVector = &doc.records;
    doc.records.SetOwnerDeviceType('5');
    if (m->AppMode == static_cast<uint32_t>(kAppPowerWave)) {
      QueryPowerWave(doc.records, c, context);
    } else if (context.ui.Checked(CheckBox::CBEvents) && m->EventCount != 0) {
      const EventDetailResult details = QueryMeasurementEvent(events, context);
      if (details.hasWaveEvents) view.SetHasWaveEvents(true);
      if (details.hasRmsEvents) view.SetHasRmsEvents(true);
      ImportMeasurementEventList(events, doc.report50160->Events, context);
      // Stable: events of one time stamp keep the order they were made in.
      std::stable_sort(events.begin(), events.end(), RecordTimeLess);
    }
    const TrendDecodeResult trend = QueryMeasurementTrend(doc.records, c, events, context);
    // Without a trend file the events never reach the view; they are freed here.
    events.clear();
    if (trend.tddNeedsScaling) view.SetTddNeedsScaling(true);
    if (c.appMode == kAppMonitor) {
      if (s.LimitsBuffer.size() == MonitorLimits::kBytes) {
        doc.monitorLimits = std::make_unique<MonitorLimits>();
        std::copy(s.LimitsBuffer.begin(), s.LimitsBuffer.end(), doc.monitorLimits->bytes);
      }
      s.LimitsBuffer.clear();
      if (ReportFileThere(s.Report50160File))
        ReadMonitor50160ResultFile(WorkFolder() + s.Report50160File, doc.report50160.get());
      doc.report32145->Events = doc.report50160->Events;
      if (ReportFileThere(s.Report32145File))
        ReadMonitor32145ResultFile(WorkFolder() + s.Report32145File, doc.report32145.get());
    }
  } catch (const DecodeStopped&) {
    // The user stopped it: nothing to tell.
    events.clear();
    view.SetUnsavedData(false);
    return false;
  } catch (const std::exception& e) {
    events.clear();
    context.ui.ShowMessage(e.what());
    view.SetUnsavedData(false);
    return false;
  }
  view.SetUnsavedData(true);
  return true;
}

}  // namespace ks::download
