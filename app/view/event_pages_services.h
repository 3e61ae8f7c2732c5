// The event and waveform pages' part of the view's page services: the
// fillers of the Inrush Current, Event Profiles, Waveform, power-wave
// Waveform, Transients, Wave Event, RMS Event and Rapid Voltage Changes
// pages, handed what they take of the view and the main window.
#pragma once

#include "app/charts/event_pages_host.h"
#include "app/view/page_services.h"

namespace ks::view {

// The view and the main window as the event pages see them.
charts::EventPageHost EventPageHostOf(TVen& view);

// Installs the pages' fillers.
void InstallEventPages(PageServices& services);

}  // namespace ks::view
