// The import of a finished download into its new view: the configuration
// from the dialog's device configuration and selected entry, the setup, the
// power wave or the events, the trend with the events merged in time order,
// and for a monitor-mode measurement the limits and both monitor reports.
#pragma once

#include "app/download/decoder_common.h"
#include "app/download/download_target.h"
#include "app/model/record_owner.h"

namespace ks::download {

// a's time stamp is before b's: the order of the downloaded events.
bool RecordTimeLess(const OwnedRecord& a, const OwnedRecord& b);

// Fills the view from the download. True when the import ran to its end;
// false when nothing is selected, a result file ended early (its text is
// shown) or the user stopped the decoders (DecodeStopped, nothing shown),
// with the view's unsaved flag cleared. The event records being
// merged are the import's own and are freed whatever happens.
bool ImportMeasurement(DownloadTarget& view, DecoderContext& context);

}  // namespace ks::download
