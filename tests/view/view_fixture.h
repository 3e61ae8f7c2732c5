// Small stores for the view's load and cache tests: records built field by
// field and appended to a view's container in memory mode (instrument '4') or
// database mode ('5', against the built database library).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "app/model/records.h"
#include "app/view/view_state.h"
#include "tests/container/container_fixture.h"

namespace ks::view::testing {

// Either mode of the container.
class ViewStoreTest : public ::testing::TestWithParam<char> {
 protected:
  void SetUp() override {
    KS_REQUIRE_DB_LIBRARY();  // the container binds the library in either mode
    view_ = std::make_unique<ViewState>();
    Config().Tipo = GetParam();
    Store().SetOwnerDeviceType(GetParam());
  }
  ViewState& View() { return *view_; }
  Configuration& Config() { return view_->measurement().config; }
  ks::vector& Store() { return view_->measurement().records; }

  double NextTime() { return t_ += 1.0 / 1440.0; }

  // A record of the Medida family with the channels of mask, every present
  // channel's maximum (average, minimum) set to value.
  void AddMedida(uint8_t code, uint8_t mask, float value) {
    Medida m;
    m.type = code;
    m.timeStamp = NextTime();
    m.SetChannels(mask, MaskBitCount(mask));
    for (int s = 0; s < MaskBitCount(mask); ++s) {
      m.maxValues[static_cast<uint32_t>(s)] = value;
      m.avgValues[static_cast<uint32_t>(s)] = value;
      m.minValues[static_cast<uint32_t>(s)] = value;
    }
    Store().AppendCopy(m);
  }
  // The same with one value per packed slot.
  void AddMedidaSlots(uint8_t code, uint8_t mask, std::initializer_list<float> values) {
    Medida m;
    m.type = code;
    m.timeStamp = NextTime();
    m.SetChannels(mask, MaskBitCount(mask));
    uint32_t s = 0;
    for (float v : values) {
      m.maxValues[s] = m.avgValues[s] = m.minValues[s] = v;
      ++s;
    }
    Store().AppendCopy(m);
  }
  void AddSingle(uint8_t code, float max, float avg, uint8_t mask = 0x08) {
    UnbalanceVn u;
    u.type = code;
    u.timeStamp = NextTime();
    u.mask = mask;
    u.maxValue = max;
    u.avgValue = avg;
    u.minValue = avg;
    Store().AppendCopy(u);
  }
  void AddDip(uint8_t code, uint8_t channel, uint32_t eventWord) {
    Dip d;
    d.type = code;
    d.timeStamp = NextTime();
    d.mask = static_cast<uint8_t>(channel < 8 ? 1u << channel : 0);
    d.phase = channel;
    d.eventWord = eventWord;
    Store().AppendCopy(d);
  }

  double t_ = 46000.0;
  std::unique_ptr<ViewState> view_;
};

inline std::string ModeName(const ::testing::TestParamInfo<char>& info) {
  return info.param == '5' ? "Database" : "Memory";
}

}  // namespace ks::view::testing
