// The decoded setup into the configuration and the entry; the device
// information; the firmware text.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "app/download/setup_decoder.h"
#include "app/model/work_folder.h"
#include "tests/download/fake_download_ui.h"
#include "tests/download/result_file_builder.h"

namespace dl = ks::download;

namespace {

template <typename T>
void Put(std::vector<uint8_t>& b, size_t at, T v) {
  std::memcpy(b.data() + at, &v, sizeof v);
}

class DirectSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.session.Measurements.resize(1);
    rig.session.SelectedMeasurement = 0;
    rig.session.Measurements[0].EventCount = 7;
    rig.session.Measurements[0].DetailedEventCount = 2;
    rig.session.Screens.resize(3);
    rig.session.MeasurementStart = 40000.5;
    rig.session.MeasurementEnd = 40001.5;
    buffer.assign(dl::kSetupBufferBytes, 0);
    Put<uint32_t>(buffer, 0, 1);
    buffer[12] = 1;
    buffer[61] = 9;
    Put<float>(buffer, 88, 230.0f);
    Put<uint32_t>(buffer, 92, 1);
    Put<float>(buffer, 96, 1000.7f);
    Put<float>(buffer, 100, 500.2f);
    Put<uint32_t>(buffer, 104, 1);
    Put<uint32_t>(buffer, 108, 0);
    Put<uint16_t>(buffer, 112, 11), Put<uint16_t>(buffer, 114, 12), Put<uint16_t>(buffer, 116, 13);
    Put<uint16_t>(buffer, 118, 14), Put<uint16_t>(buffer, 120, 15), Put<uint16_t>(buffer, 122, 16);
    Put<uint16_t>(buffer, 124, 17), Put<uint16_t>(buffer, 126, 0xFFFF);
    Put<float>(buffer, 128, 1.5f);
    Put<float>(buffer, 132, 2.5f);
    Put<uint32_t>(buffer, 212, 7);
    Put<int32_t>(buffer, 260, 2);
    Put<int32_t>(buffer, 264, 1);
    Put<int32_t>(buffer, 316, 1);
    Put<int32_t>(buffer, 328, 3);
    Put<int32_t>(buffer, 332, 1);
    for (int i = 0; i < 8; ++i) Put<float>(buffer, 3016 + 4 * i, 0.5f * i);
    Put<float>(buffer, 3056, 0.0f);
    const size_t motor[11] = {3084, 3096, 3108, 3120, 3132, 3144, 3148, 3160, 3172, 3184, 3188};
    for (int i = 0; i < 11; ++i) Put<float>(buffer, motor[i], 100.0f + i);
    Put<uint32_t>(buffer, 5684, 4);
    Put<uint16_t>(buffer, 5944, 3);
    Put<uint16_t>(buffer, 5946, 12);
    Put<int32_t>(buffer, 5964, 1);
    std::memcpy(buffer.data() + 5988, "EUR", 4);
  }
  int Decode() {
    rig.session.SetupBuffer = buffer;
    return dl::QueryDirectSetup(config, rig.context);
  }
  fake::DecoderRig rig;
  std::vector<uint8_t> buffer;
  ks::Configuration config;
};

TEST_F(DirectSetup, FieldsIntoTheConfigurationAndTheEntry) {
  config.appMode = 20;
  ASSERT_EQ(Decode(), 0);
  const dl::InfoMedida& e = rig.session.Measurements[0];
  EXPECT_EQ(e.SetupVersion, 9);
  EXPECT_EQ(e.FrequencyCode, 1.0f);
  EXPECT_EQ(e.MonitorDuration, 7);
  EXPECT_EQ(std::make_tuple(e.PowerMethod, e.PowerDisplay, e.KFactor, e.ThdMode, e.ColorScheme),
            std::make_tuple(2, 1, 3, 1, 4u));
  EXPECT_EQ(std::string(e.Currency.data(), 3), "EUR");
  EXPECT_EQ(e.Currency[3], '\0');
  EXPECT_EQ(config.VNom, 230.0f);
  EXPECT_EQ(config.CNom, 1000.7f);
  EXPECT_EQ(config.FNom, 60.0f);
  EXPECT_EQ(std::make_tuple(config.pm, config.pd, config.Armon, config.mt, config.cm), std::make_tuple(2, 1, 1, 1, 0));
  EXPECT_EQ(config.curr, u"EUR");
  EXPECT_EQ(config.NomFa, 'U');
  EXPECT_EQ(config.phaseInputs.clampScale, 1.5f);
  EXPECT_EQ(config.phaseInputs.nominalRange, 1000);
  EXPECT_EQ(config.phaseInputs.sensitivity, 1u);
  EXPECT_EQ(config.phaseInputs.clampType, 3u);
  EXPECT_EQ(config.phaseInputs.currentRatio, (ks::Ratio{15, 16}));
  EXPECT_EQ(config.phaseInputs.voltageRatio, (ks::Ratio{11, 12}));
  EXPECT_EQ(config.neutralInputs.nominalRange, 500);
  EXPECT_EQ(config.neutralInputs.clampType, 12u);
  EXPECT_EQ(config.neutralInputs.currentRatio, (ks::Ratio{17, 65535}));
  EXPECT_EQ(config.neutralInputs.voltageRatio, (ks::Ratio{13, 14}));
  EXPECT_EQ(config.tariffs[3].periodStart, 3.0f);
  EXPECT_EQ(config.tariffs[3].rate, 3.5f);
  EXPECT_EQ(config.motorRatings.ratedPowerKW, 100.0f);
  EXPECT_EQ(config.motorRatings.torqueUnit, 110.0f);
  EXPECT_EQ(std::make_tuple(config.ne, config.nde, config.np), std::make_tuple(5, 2, 3));
  EXPECT_EQ(config.fileStartTime, 40000.5);
  EXPECT_EQ(config.fileEndTime, 40001.5);
  EXPECT_TRUE(rig.session.SetupBuffer.empty());
  EXPECT_TRUE(rig.ui.messages.empty());
}

TEST_F(DirectSetup, FrequencyCodeCableMaterialAndRangeCases) {
  struct Case {
    uint32_t fdin;
    float cable, range;
    float fnom;
    int32_t cm, rangeA;
  } cases[] = {
      {3, -0.5f, 10.9f, 77.0f, 1, 10},       {2, 2.5f, -3.9f, 400.0f, 1, -3},        {0, 1.9f, 3e9f, 50.0f, 1, 0},
      {1, 2.0f, std::nanf(""), 60.0f, 2, 0}, {1, std::nanf(""), -3e9f, 60.0f, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cable);
    Put<uint32_t>(buffer, 92, c.fdin);
    Put<float>(buffer, 3056, c.cable);
    Put<float>(buffer, 96, c.range);
    config.FNom = 77.0f;
    ASSERT_EQ(Decode(), 0);
    EXPECT_EQ(rig.session.Measurements[0].FrequencyCode, static_cast<float>(c.fdin));
    EXPECT_EQ(config.FNom, c.fnom);
    EXPECT_EQ(config.cm, c.cm);
    EXPECT_EQ(config.phaseInputs.nominalRange, c.rangeA);
  }
}

TEST_F(DirectSetup, FourCharacterCurrencyMotorRatingsAndAnUndecodedSetup) {
  std::memcpy(buffer.data() + 5988, "ABCD", 4);
  config.appMode = 15;
  config.motorRatings.ratedSpeed = 9.0f;
  ASSERT_EQ(Decode(), 0);
  EXPECT_EQ(config.curr, u"ABCD");
  EXPECT_EQ(config.motorRatings.ratedSpeed, 9.0f);

  buffer[12] = 0;
  config.VNom = 1.0f;
  EXPECT_EQ(Decode(), 1);
  EXPECT_EQ(rig.ui.messages, std::vector<std::string>{"QueryDirectSetup - Error status header"});
  EXPECT_EQ(config.VNom, 1.0f);
  EXPECT_TRUE(rig.session.SetupBuffer.empty());
}

class DeviceInformation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ks::RecreateWorkFolder());
    rig.session.DeviceInfoFile = "DeviceInfo-1.dat";
  }
  fake::ResultFile File(uint16_t word, const std::string& sw) {
    fake::ResultFile f;
    f.u16(word).text("Quade-II", 32).text(sw, 32).text("2021-02-03", 32).text("sub", 32).text("SN123", 32);
    f.text("Owner", 80).text("Site", 80).text("Street 1", 80).text("01/03/2012", 80);
    return f;
  }
  int Decode(const fake::ResultFile& f) {
    f.Write(ks::WorkFolder() + rig.session.DeviceInfoFile);
    return dl::QueryDeviceInformation(config, rig.context);
  }
  fake::DecoderRig rig;
  ks::Configuration config;
};

TEST_F(DeviceInformation, TextsIntoTheConfiguration) {
  config.notes = {"old"};
  ASSERT_EQ(Decode(File(0x22A3, "V05.01.23")), 0);  // tag 277 with low bits set
  EXPECT_EQ(config.deviceType, "Quade-II");
  EXPECT_EQ(config.fw, "V05.01.23");
  EXPECT_EQ(config.firmwareNumber, 5010023);
  EXPECT_EQ(rig.session.FirmwareNumber, 5010023);
  EXPECT_EQ(config.deviceInfoText3, "2021-02-03");
  EXPECT_EQ(config.ns, "SN123");
  EXPECT_EQ(config.client, "Owner");
  EXPECT_EQ(config.notes, std::vector<std::string>{"Site"});
  EXPECT_EQ(config.recordingLocation, "Street 1");
  EXPECT_EQ(config.deviceInfoText9, "01/03/2012");
}

TEST_F(DeviceInformation, EmptyFirmwareWrongTagShortAndMissingFile) {
  config.firmwareNumber = 42;
  rig.session.FirmwareNumber = 43;
  ASSERT_EQ(Decode(File(277 << 5, "")), 0);
  EXPECT_EQ(config.firmwareNumber, 42);
  EXPECT_EQ(rig.session.FirmwareNumber, 43);

  config = ks::Configuration();
  EXPECT_EQ(Decode(File(276 << 5, "V05.00")), 1);
  EXPECT_EQ(rig.ui.messages, std::vector<std::string>{"QueryDeviceInformation - Error decoding TAG_DEVICE_INFO_DATA"});
  EXPECT_EQ(config.deviceType, "");

  fake::ResultFile shortFile;
  shortFile.u16(277 << 5).text("Calyx-II", 32).text("V05", 10);
  EXPECT_THROW(Decode(shortFile), ks::DataReadError);
  EXPECT_EQ(config.deviceType, "Calyx-II");

  ks::RemoveFile(ks::WorkFolder() + rig.session.DeviceInfoFile);
  config = ks::Configuration();
  EXPECT_EQ(dl::QueryDeviceInformation(config, rig.context), 0);
  EXPECT_EQ(config, ks::Configuration());
}

TEST(ParseFWVersion, Texts) {
  struct Case {
    const char* text;
    int32_t number;
  } cases[] = {{"V05.00", 5000000}, {"V05.01.23", 5010023}, {"V04.12", 4120000}, {"V05.00.01", 5000001},
               {"Vab.00", 0},       {"V05.x", 0},           {"V05", 0},          {"", 0},
               {"V05.01.", 0},      {"V9999.00", 0}};
  for (const Case& c : cases) EXPECT_EQ(dl::ParseFWVersion(c.text), c.number) << c.text;
}

}  // namespace
