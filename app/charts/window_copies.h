// Copies of one channel's trend records within a time window, scaled to the
// chart's display exponent, for the chart fillers. The copies are the
// caller's; they are freed as the class of their type code.
#pragma once

#include <cstdint>
#include <vector>

#include "app/model/medida.h"
#include "app/model/record_owner.h"

namespace ks::charts {

// The window copies of one call: owned records and their pointers as Medida.
struct WindowCopies {
  std::vector<OwnedRecord> owned;
  std::vector<Medida*> records;
  bool empty() const { return records.empty(); }
  size_t size() const { return records.size(); }
};

// Each copies the records of the code whose time lies in [start, end] and
// that hold the channel: a new record of its class with the source's time and
// mask, the channel's values read from the source's slot of the channel (slot
// 0 for kinds that keep one value for all channels) and divided by
// 10^exponents[channel] for kinds the charts scale.
WindowCopies CopyRMSVoltPhNInWindow(const std::vector<Medida*>& source, uint8_t code, int channel,
                                    const int (&exponents)[8], int32_t topology, char deviceType, double start,
                                    double end);
WindowCopies CopyMedidaInWindow(const std::vector<Medida*>& source, uint8_t code, int channel,
                                const int (&exponents)[8], int32_t topology, char deviceType, double start, double end);
WindowCopies CopyRMSCurrentInWindow(const std::vector<Medida*>& source, uint8_t code, int channel,
                                    const int (&exponents)[8], int32_t topology, char deviceType, double start,
                                    double end);
WindowCopies CopyMedidaPhiInWindow(const std::vector<Medida*>& source, uint8_t code, int channel,
                                   const int (&exponents)[8], int32_t topology, char deviceType, double start,
                                   double end);
WindowCopies CopyOverdeviationInWindow(const std::vector<Medida*>& source, uint8_t code, int channel,
                                       const int (&exponents)[8], int32_t topology, char deviceType, double start,
                                       double end);
WindowCopies CopyVoltTolInWindow(const std::vector<Medida*>& source, uint8_t code, int channel,
                                 const int (&exponents)[8], int32_t topology, char deviceType, double start,
                                 double end);

}  // namespace ks::charts
