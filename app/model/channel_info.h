// For the power and power-factor quantities: how many channels a quantity has,
// and which, by instrument type, topology, application mode and the
// instrument's parameter id. A program-wide table, filled per measurement from
// a fixed catalogue by FillChannelInfo before the measurement's records are
// built, and read by the power-family record constructors and the trend decoder.
//
// GUI thread only: the table has no lock.
#pragma once

#include <cstdint>
#include <map>

namespace ks {

struct ChannelInfo {
  uint32_t count = 0;
  uint32_t mask = 0;  // the channel mask in the low byte
  uint8_t Mask() const { return static_cast<uint8_t>(mask & 0xFF); }
  bool operator==(const ChannelInfo&) const = default;
};

using ChannelInfoByParameter = std::map<uint32_t, ChannelInfo>;
using ChannelInfoByMode = std::map<uint32_t, ChannelInfoByParameter>;
using ChannelInfoByTopology = std::map<uint32_t, ChannelInfoByMode>;
// device type character -> topology -> application mode -> parameter id -> entry.
// Looking up a missing key with operator[] inserts an empty map or {0, 0}.
using ChannelInfoTable = std::map<char, ChannelInfoByTopology>;

// The global table; starts empty and is never cleared by the program.
extern ChannelInfoTable channelInfoTable;
// The application mode given to the last FillChannelInfo; 0 before the first.
extern uint32_t ChannelInfoMode;

// Sets ChannelInfoMode to `mode`, then fills [device][topology][mode] from the
// catalogue unless it already holds entries. Only device '5' has a catalogue.
// The firmware number is accepted and not used.
void FillChannelInfo(char device, int32_t topology, int32_t mode, int32_t firmwareNumber);

// The entry [device][topology][ChannelInfoMode][parameter] (inserted as {0, 0}
// when missing), as the record constructors look it up.
ChannelInfo LookupChannelInfo(char device, int32_t topology, uint32_t parameter);

// The catalogue row for (device, topology, mode); empty when there is none.
ChannelInfoByParameter ChannelInfoCatalogue(char device, int32_t topology, int32_t mode);

// Tests only: empties the table and sets ChannelInfoMode back to 0.
void ResetChannelInfoTableForTest();

}  // namespace ks
