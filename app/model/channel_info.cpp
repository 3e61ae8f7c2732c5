/*
 * Keeps a global table of channel counts and masks, copied on demand from a catalogue written out
 * in code. FillChannelInfo selects the mode and copies the matching catalogue row into the table;
 * LookupChannelInfo then reads with that stored mode, so its result depends on the most recent
 * fill. Filling has to come before looking up, because a lookup of a missing key inserts a zero
 * entry, and a slot that holds entries is not filled.
 */
#include "app/model/channel_info.h"

#include <initializer_list>

#include "app/model/configuration.h"

namespace ks {

ChannelInfoTable channelInfoTable;
uint32_t ChannelInfoMode = 0;

namespace {

void Put(ChannelInfoByParameter& m, ChannelInfo info, std::initializer_list<uint32_t> ids) {
  for (uint32_t id : ids) m[id] = info;
}

// Count first, then mask; the count equals the number of set mask bits, so 9, binary 1001, goes
// with two channels.
constexpr ChannelInfo k4_15{4, 15};
constexpr ChannelInfo k2_9{2, 9};
constexpr ChannelInfo k1_8{1, 8};

ChannelInfoByParameter Topology1Mode15() {
  ChannelInfoByParameter m;
  Put(m, k4_15,
      {19, 20, 25, 26, 28, 32, 33, 108, 109, 110, 111, 112, 113, 117, 147, 159, 187, 189, 190, 192, 193, 196});
  return m;
}

ChannelInfoByParameter Topology6Mode6() {
  ChannelInfoByParameter m;
  Put(m, k4_15, {26, 28, 33, 108, 110, 111, 112, 159, 187, 189, 190, 193});
  return m;
}

}  // namespace

ChannelInfoByParameter ChannelInfoCatalogue(char device, int32_t topology, int32_t mode) {
  ChannelInfoByParameter m;
  if (device != '5') return m;
  switch (topology) {
    case 1:
      if (mode == kAppLogger) return Topology1Mode15();
      if (mode == kAppPowerEnergy) Put(m, k4_15, {26, 28, 33, 108, 110, 111, 112, 114, 159, 187, 189, 190, 193, 194});
      break;
    case 4:
      if (mode == kAppLogger) {
        Put(m, k4_15, {19, 20, 25, 26, 28, 33, 108, 109, 110, 111, 112, 114, 159, 187, 189, 190, 192, 193});
        // These ids are absent from the list above, so neither Put overwrites the other's entries.
        Put(m, k1_8, {113, 117, 147});
      } else if (mode == kAppPowerEnergy || mode == kAppMotorAnalyzer) {
        Put(m, k4_15, {19, 20, 25, 26, 28, 33, 108, 110, 111, 112, 114, 187, 189, 190});
      }
      break;
    case 5:
      if (mode == kAppLogger)
        Put(m, k2_9, {26, 28, 32, 33, 108, 109, 110, 111, 112, 113, 159, 187, 189, 190, 192, 193});
      else if (mode == kAppPowerEnergy)
        Put(m, k2_9, {26, 28, 33, 108, 110, 111, 112, 159, 187, 189, 190, 193});
      break;
    case 6:
      if (mode == kAppLogger) return Topology1Mode15();
      if (mode == kAppPowerEnergy) return Topology6Mode6();
      break;
    case 8:
      if (mode == kAppLogger) {
        m = Topology1Mode15();
        m[114] = k4_15;
      } else if (mode == kAppPowerEnergy) {
        return Topology6Mode6();
      }
      break;
    default: break;
  }
  return m;
}

void FillChannelInfo(char device, int32_t topology, int32_t mode, int32_t /*firmwareNumber*/) {
  ChannelInfoMode = static_cast<uint32_t>(mode);
  // The operator[] chain creates the slot when missing, so a combination without a catalogue row
  // leaves an empty map here.
  ChannelInfoByParameter& slot = channelInfoTable[device][static_cast<uint32_t>(topology)][static_cast<uint32_t>(mode)];
  if (!slot.empty()) return;
  if (device != '5') return;
  slot = ChannelInfoCatalogue(device, topology, mode);
}

ChannelInfo LookupChannelInfo(char device, int32_t topology, uint32_t parameter) {
  // The topology cast matches the one in FillChannelInfo, so a negative value reaches the same
  // key.
  return channelInfoTable[device][static_cast<uint32_t>(topology)][ChannelInfoMode][parameter];
}

void ResetChannelInfoTableForTest() {
  channelInfoTable.clear();
  ChannelInfoMode = 0;
}

}  // namespace ks
