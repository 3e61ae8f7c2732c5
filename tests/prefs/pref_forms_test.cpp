#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "app/charts/kit/tcolor.h"
#include "app/charts/panel_tables.h"
#include "app/model/record_kinds.h"
#include "app/platform/settings_store.h"
#include "app/prefs/pref_form.h"

namespace ks::prefs {
namespace {

using namespace ks::charts;

constexpr uint32_t kNone = static_cast<uint32_t>(clInactiveBorder);
constexpr uint32_t kPicked = 0x00123456;

QApplication* App() {
  static int argc = 1;
  static char name[] = "prefs_form_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

bool HasEntry(int page, const std::string& name) {
  for (const auto& [entry, n] : PageColourEntries(page))
    if (n == name) return true;
  return false;
}

class FakeView : public PrefView {
 public:
  RecordCountTable counts;
  bool waveEvents = false, profiles = false;
  int32_t inrush = 0, waveforms = 0;
  GraficosPanel panels[24];

  const RecordCountTable& Counters() const override { return counts; }
  bool HasWaveEvents() const override { return waveEvents; }
  bool HasProfiles() const override { return profiles; }
  int32_t InrushCount() const override { return inrush; }
  int32_t CountOfType(uint8_t c) const override { return c == code::Waveform ? waveforms : 0; }
  GraficosPanel* PagePanel(int page) override { return &panels[page]; }

  // The view's entry of a value of a page (0 when it has none).
  uint32_t& Entry(int page, const std::string& name) {
    static uint32_t none;
    for (const auto& [entry, n] : PageColourEntries(page))
      if (n == name) return reinterpret_cast<uint32_t&>(panels[page].colours[entry]);
    none = 0;
    return none;
  }
  void Reset() {
    counts.Clear();
    waveEvents = profiles = false;
    inrush = waveforms = 0;
    for (GraficosPanel& p : panels) std::fill(std::begin(p.colours), std::end(p.colours), 0);
  }
  // Everything a form's rows test for is present.
  void AllPresent() {
    counts.value.fill(1);
    waveEvents = profiles = true;
    inrush = waveforms = 1;
  }
};

class FakeHost : public PrefHost {
 public:
  std::map<std::string, uint32_t> table;
  bool maxMin = false, pending = false;
  int toggles = 0;
  FakeView* view = nullptr;

  uint32_t TraceColor(const std::string& name) const override {
    auto it = table.find(name);
    return it == table.end() ? 0 : it->second;
  }
  void SetTraceColor(const std::string& name, uint32_t colour) override { table[name] = colour; }
  bool MaxMinShown() const override { return maxMin; }
  void SetMaxMinRestorePending() override { pending = true; }
  void ViewMaxMinValuesClick() override {
    maxMin = !maxMin;
    ++toggles;
  }
  PrefView* ActivePrefView() override { return view; }
};

class Chooser : public ColourChooser {
 public:
  bool Choose(uint32_t, uint32_t& picked, QWidget*) override {
    picked = kPicked;
    return true;
  }
};

std::unique_ptr<ColourPrefForm> MakeForm(const std::string& name) {
  if (name == "TPrefFreqUnbal") return std::make_unique<TPrefFreqUnbal>(nullptr);
  if (name == "TPrefMotAnalyzer") return std::make_unique<TPrefMotAnalyzer>(nullptr);
  return std::make_unique<ColourPrefForm>(name, nullptr);
}

class Forms : public ::testing::Test {
 protected:
  void SetUp() override {
    App();
    std::filesystem::remove(settings::SettingsFilePath());
    InstallPrefHost(&host_);
    InstallColourChooser(&chooser_);
  }
  void TearDown() override {
    forms_.clear();
    InstallPrefHost(nullptr);
    InstallColourChooser(nullptr);
  }
  // A start: a fresh table, the fifteen forms in their order.
  void Start() {
    forms_.clear();
    host_.table.clear();
    for (const FormDesc& d : FormDescriptors()) forms_.push_back(MakeForm(d.form));
  }
  // The end of a run: the forms store their values as they go.
  void Exit() { forms_.clear(); }
  ColourPrefForm& Form(const std::string& name) {
    for (auto& f : forms_)
      if (f->desc().form == name) return *f;
    throw std::runtime_error(name);
  }
  std::string IniText() {
    QFile f(QString::fromStdString(settings::SettingsFilePath()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll().toStdString();
  }

  FakeHost host_;
  FakeView view_;
  Chooser chooser_;
  std::vector<std::unique_ptr<ColourPrefForm>> forms_;
};

TEST_F(Forms, FirstStartStoresEveryDefaultAndTheNextStartReadsThemBack) {
  Start();
  EXPECT_TRUE(ColourKeyExists());  // made by the voltage and current form
  // The start that made the key keeps the form's own texts.
  EXPECT_EQ(Form("TPrefVoltsAmps").Label("LabelVoltTol")->text(), "Volt Tol%");
  for (const ColourValue& v : ColourValues()) {
    // The motor form's relative derating is never set: it keeps the table's 0.
    const bool neverSet = v.name.rfind("ColorMotRelDera", 0) == 0;
    EXPECT_EQ(host_.TraceColor(v.name), neverSet ? 0u : v.colour) << v.name;
  }
  Exit();
  const std::string ini = IniText();
  EXPECT_NE(ini.find("[Software\\Zelvo\\Kestrum Tavik\\Color]"), std::string::npos);
  for (const char* line : {"\"ColorVoltage0\"=dword:000000ff", "\"ColorPst1\"=dword:00808080",
                           "\"ColorTransient1\"=dword:00000000", "\"ColorWhForward0\"=dword:00000000"})
    EXPECT_NE(ini.find(line), std::string::npos) << line;
  std::vector<std::string> names;
  ASSERT_EQ(settings::ValueNames(kColourKey, names), settings::Status::Ok);
  EXPECT_EQ(names.size(), 264u);

  // A pick stored at exit is read back from its one name.
  ASSERT_TRUE(WriteStoredColours({{"ColorFreq10s1", kPicked}, {"ColorTransient5", 0x0000aa}}));
  Start();
  EXPECT_EQ(host_.TraceColor("ColorFreq10s1"), kPicked);
  EXPECT_EQ(host_.TraceColor("ColorTransient5"), 0x0000aau);
  EXPECT_EQ(host_.TraceColor("ColorVoltage0"), 0x0000ffu);
  Exit();
  EXPECT_EQ(IniText().find("ColorFrequency10s"), std::string::npos);
}

// Settings that could not be read or written (a configuration folder that
// cannot be written, a binary settings file) drew every trace of the voltage
// and current form in colour 0: the form that makes the colour key gave up
// before its defaults when the key could not be made. Every value takes its
// default, and the store says once why.
TEST_F(Forms, RegressionUnreadableSettingsDrewEveryTraceBlack) {
  namespace fs = std::filesystem;
  const fs::path file = settings::SettingsFilePath();
  const fs::path folder = file.parent_path();
  struct Case {
    const char* what;
    bool folderIsAFile;
    const char* fileText;
  } cases[] = {
      {"a configuration folder that cannot be written", true, nullptr},
      {"a binary settings file", false,
       "\x7f"
       "ELF\x02\x01\x01\x03\n\x02\x3e"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings::ForgetProblem();
    fs::remove_all(folder);
    if (c.folderIsAFile) {
      std::ofstream(folder) << "x";
    } else {
      fs::create_directories(folder);
      std::ofstream(file) << c.fileText;
    }
    Start();
    for (const ColourValue& v : ColourValues()) {
      const bool neverSet = v.name.rfind("ColorMotRelDera", 0) == 0;
      EXPECT_EQ(host_.TraceColor(v.name), neverSet ? 0u : v.colour) << v.name;
    }
    Exit();
    EXPECT_NE(settings::FirstProblem(), "");
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  settings::ForgetProblem();
}

TEST_F(Forms, MissingOrOddStoredValuesKeepTheirDefaults) {
  ASSERT_TRUE(CreateColourKey());
  ASSERT_TRUE(WriteStoredColours({{"ColorVoltage0", 0x0000aa}, {"ColorCurrent0", 0x0000bb}}));
  // A 6-byte text before a good value.
  ASSERT_EQ(settings::WriteValue(kColourKey, "ColorVoltage1", settings::SzValue("ab"), false), settings::Status::Ok);
  ASSERT_EQ(settings::WriteValue(kColourKey, "ColorVoltage2", settings::DwordValue(0x0000cc), false),
            settings::Status::Ok);
  Start();
  EXPECT_EQ(host_.TraceColor("ColorVoltage0"), 0x0000aau);
  EXPECT_EQ(host_.TraceColor("ColorVoltage1"), static_cast<uint32_t>(clBlack));
  EXPECT_EQ(host_.TraceColor("ColorVoltage2"), 0x0000ccu);
  EXPECT_EQ(host_.TraceColor("ColorCurrent0"), 0x0000bbu);
  // Missing: every form, the voltage and current form included, takes the default.
  EXPECT_EQ(host_.TraceColor("ColorVoltTol0"), static_cast<uint32_t>(clBlue));
  EXPECT_EQ(host_.TraceColor("ColorPst0"), static_cast<uint32_t>(clGray));
  // The tolerance and modulation rows are named as the page's toolbar names
  // them, whether or not the key was new.
  EXPECT_EQ(Form("TPrefVoltsAmps").Label("LabelVoltTol")->text(), "Volt Tol%");
  EXPECT_EQ(Form("TPrefVoltsAmps").Label("LabelVoltMod")->text(), "Volt Mod");
}

// The voltage and current form's storage rule. With a key: the stored values
// over the defaults (a missing value takes its default, and is stored so at
// exit: an empty key left by a session that never stored its colours turned
// the traces black for good), the main-window texts. A new key: the defaults,
// and the form's own texts on that start. The tolerance row takes the
// toolbar's name either way.
TEST_F(Forms, VoltsAmpsFormTookDefaultsForMissingValuesAndTheMainTextsOnTheStartThatMadeTheKey) {
  struct Case {
    const char* name;
    bool keyBefore, valueBefore;            // the key, and ColorVoltage0 in it
    uint32_t voltage0, current0, current1;  // table entries after construction
    const char* voltTol;
    const char* stored;  // a line the store holds after the exit
  } cases[] = {
      {"KeyWithOneValue", true, true, 0x0000aa, static_cast<uint32_t>(clRed), static_cast<uint32_t>(clBlack),
       "Volt Tol%", "\"ColorCurrent0\"=dword:000000ff"},
      {"EmptyKeyOfASessionThatNeverStored", true, false, static_cast<uint32_t>(clRed), static_cast<uint32_t>(clRed),
       static_cast<uint32_t>(clBlack), "Volt Tol%", "\"ColorVoltage0\"=dword:000000ff"},
      {"NewKey", false, false, static_cast<uint32_t>(clRed), static_cast<uint32_t>(clRed),
       static_cast<uint32_t>(clBlack), "Volt Tol%", "\"ColorCurrent0\"=dword:000000ff"},
  };
  for (const Case& k : cases) {
    std::filesystem::remove(settings::SettingsFilePath());
    if (k.keyBefore) {
      ASSERT_TRUE(CreateColourKey());
      if (k.valueBefore) {
        ASSERT_TRUE(WriteStoredColours({{"ColorVoltage0", 0x0000aa}}));
      }
    }
    host_.table.clear();
    host_.table["ColorCurrent1"] = 0x00abcdef;  // as the main window started it
    {
      auto form = MakeForm("TPrefVoltsAmps");
      EXPECT_TRUE(ColourKeyExists()) << k.name;
      EXPECT_EQ(host_.TraceColor("ColorVoltage0"), k.voltage0) << k.name;
      EXPECT_EQ(host_.TraceColor("ColorCurrent0"), k.current0) << k.name;
      EXPECT_EQ(host_.TraceColor("ColorCurrent1"), k.current1) << k.name;
      EXPECT_EQ(form->Label("LabelVoltTol")->text().toStdString(), k.voltTol) << k.name;
    }
    EXPECT_NE(IniText().find(k.stored), std::string::npos) << k.name;
  }
}

// Every form: show from the view, Default, OK, Cancel and apply, from its
// descriptor.
TEST_F(Forms, EveryFormShowsDefaultsConfirmsAndCancels) {
  Start();
  host_.view = &view_;
  for (const FormDesc& d : FormDescriptors()) {
    SCOPED_TRACE(d.form);
    ColourPrefForm& f = Form(d.form);
    EXPECT_EQ(f.objectName().toStdString(), d.form);
    EXPECT_EQ(f.windowTitle(), "Color preferences");
    EXPECT_EQ(f.PushButton(0)->objectName().toStdString(), d.pushNames[0]);
    EXPECT_EQ(f.PushButton(2)->text(), "Cancel");
    EXPECT_EQ(f.windowFlags().testFlag(Qt::WindowStaysOnTopHint), d.stayOnTop);
    EXPECT_EQ(f.windowFlags().testFlag(Qt::WindowMaximizeButtonHint), false);
    if (!d.sizeable) {
      EXPECT_EQ(f.minimumSize(), QSize(d.clientWidth, d.clientHeight));
      EXPECT_EQ(f.maximumSize(), QSize(d.clientWidth, d.clientHeight));
    } else {
      EXPECT_EQ(f.size(), QSize(d.clientWidth, d.clientHeight));
      EXPECT_NE(f.maximumSize(), f.minimumSize());
    }

    // A view with everything: each enabled row shows the view's entries.
    view_.Reset();
    view_.AllPresent();
    for (const auto& [entry, name] : PageColourEntries(d.page))
      view_.panels[d.page].colours[entry] = static_cast<TColor>(0x100 + entry);
    f.FormShow();
    for (size_t r = 0; r < d.rows.size(); ++r) {
      const RowDesc& row = d.rows[r];
      EXPECT_EQ(f.RowEnabled(static_cast<int>(r)), row.presence != Presence::Never) << row.label;
      for (const ButtonDesc& b : row.buttons) {
        ASSERT_NE(f.Button(b.name), nullptr) << b.name;
        EXPECT_EQ(f.Button(b.name)->isHidden(), !b.visible) << b.name;
        if (row.presence == Presence::Never) continue;
        EXPECT_EQ(f.Button(b.name)->GetSymbolColor(), view_.Entry(d.page, d.values[b.shows].name)) << b.name;
        EXPECT_TRUE(f.Button(b.name)->isEnabled());
      }
    }
    // Default sets the buttons only.
    const auto tableBefore = host_.table;
    f.BotonDefaultClick();
    for (const RowDesc& row : d.rows)
      for (const ButtonDesc& b : row.buttons)
        if (row.presence != Presence::Never) {
          EXPECT_EQ(f.Button(b.name)->GetSymbolColor(), d.values[b.shows].colour) << b.name;
        }
    EXPECT_EQ(host_.table, tableBefore);
    // A pick, then Cancel: nothing is written.
    for (const RowDesc& row : d.rows)
      for (const ButtonDesc& b : row.buttons)
        if (f.Button(b.name)->isEnabled()) f.Button(b.name)->click();
    f.BotonCancelClick();
    EXPECT_EQ(host_.table, tableBefore);
    // The pick again, then OK: the table and the view take what each button
    // feeds.
    f.FormShow();
    for (const RowDesc& row : d.rows)
      for (const ButtonDesc& b : row.buttons)
        if (f.Button(b.name)->isEnabled()) f.Button(b.name)->click();
    f.BotonOKClick();
    for (const RowDesc& row : d.rows) {
      if (row.presence == Presence::Never) continue;
      for (const ButtonDesc& b : row.buttons) {
        for (int v : b.table) EXPECT_EQ(host_.TraceColor(d.values[v].name), kPicked) << d.values[v].name;
        for (int v : b.view)
          if (HasEntry(d.page, d.values[v].name)) {
            EXPECT_EQ(view_.Entry(d.page, d.values[v].name), kPicked) << d.values[v].name;
          }
      }
    }
    // A view without the form's quantities: every row off and grey; OK keeps
    // the table's entries.
    view_.Reset();
    f.FormShow();
    for (size_t r = 0; r < d.rows.size(); ++r) {
      if (d.rows[r].presence == Presence::Never) continue;
      EXPECT_FALSE(f.RowEnabled(static_cast<int>(r)));
      for (const ButtonDesc& b : d.rows[r].buttons) EXPECT_EQ(f.Button(b.name)->GetSymbolColor(), kNone) << b.name;
    }
    const auto tableAfterOk = host_.table;
    f.BotonDefaultClick();  // the event and energy forms set every button, the others only enabled rows
    for (const RowDesc& row : d.rows)
      for (const ButtonDesc& b : row.buttons)
        if (row.presence != Presence::Never) {
          EXPECT_EQ(f.Button(b.name)->GetSymbolColor(),
                    d.defaultRule == DefaultRule::AllRows ? d.values[b.shows].colour : kNone)
              << b.name;
        }
    f.BotonOKClick();
    EXPECT_EQ(host_.table, tableAfterOk);
    for (const auto& [name, colour] : host_.table) EXPECT_NE(colour, kNone) << name;
    // Apply: buttons and view from the table.
    if (d.hasApply) {
      host_.table[d.values[0].name] = 0x00abcdef;
      f.ApplyGlobalColors();
      EXPECT_EQ(view_.Entry(d.page, d.values[0].name), 0x00abcdefu);
    }
  }
}

TEST_F(Forms, FlickerAvgFeedsTheTableAndTheViewKeepsMaxAndMin) {
  Start();
  host_.view = &view_;
  view_.counts[CountPst] = 3;
  view_.Entry(kPageFlicker, "ColorPst0") = 0x11;
  view_.Entry(kPageFlicker, "ColorPst1") = 0x22;
  view_.Entry(kPageFlicker, "ColorPst2") = 0x33;
  ColourPrefForm& f = Form("TPrefFlicker");
  f.FormShow();
  for (const char* hidden : {"BotonPstMax", "BotonPstMin", "BotonPltMax", "BotonPltMin", "BotonPst1minMax",
                             "BotonPst1minMin", "BotonPF5Max", "BotonPF5Min"})
    EXPECT_TRUE(f.Button(hidden)->isHidden()) << hidden;
  EXPECT_NE(f.Label("LabelDVV")->parentWidget(), f.Group());
  f.Button("BotonPstAvg")->click();
  f.BotonOKClick();
  for (const char* n : {"ColorPst0", "ColorPst1", "ColorPst2"}) EXPECT_EQ(host_.TraceColor(n), kPicked) << n;
  EXPECT_EQ(view_.Entry(kPageFlicker, "ColorPst0"), 0x11u);
  EXPECT_EQ(view_.Entry(kPageFlicker, "ColorPst1"), kPicked);
  EXPECT_EQ(view_.Entry(kPageFlicker, "ColorPst2"), 0x33u);
  EXPECT_EQ(host_.TraceColor("ColorPlt0"), static_cast<uint32_t>(clBlue));  // row off: kept
}

TEST_F(Forms, EnergyButtonFillsItsThreeEntriesAndShowsTheMinEntry) {
  Start();
  host_.view = &view_;
  EXPECT_EQ(Form("TPrefEnergy").Button("BotonWhForward")->GetSymbolColor(), static_cast<uint32_t>(clBlack));
  EXPECT_EQ(Form("TPrefEnergy").Button("BotonWhReverse")->GetSymbolColor(), static_cast<uint32_t>(clFuchsia));
  view_.counts[CountEActiva] = 1;
  view_.counts[CountEForward] = 1;
  view_.Entry(kPageEnergy, "ColorActEnergy0") = 0x01;
  view_.Entry(kPageEnergy, "ColorActEnergy2") = 0x02;
  view_.Entry(kPageEnergy, "ColorWhForward2") = 0x05;
  ColourPrefForm& f = Form("TPrefEnergy");
  f.FormShow();
  EXPECT_EQ(f.Button("BotonActEnergy")->GetSymbolColor(), 0x02u);
  EXPECT_EQ(f.Button("BotonWhForward")->GetSymbolColor(), 0x05u);
  f.BotonDefaultClick();
  EXPECT_EQ(f.Button("BotonWhForward")->GetSymbolColor(), static_cast<uint32_t>(clBlack));
  f.Button("BotonActEnergy")->click();
  f.BotonOKClick();
  for (const char* n : {"ColorActEnergy0", "ColorActEnergy1", "ColorActEnergy2"}) {
    EXPECT_EQ(host_.TraceColor(n), kPicked) << n;
    EXPECT_EQ(view_.Entry(kPageEnergy, n), kPicked) << n;
  }
  EXPECT_EQ(host_.TraceColor("ColorWhForward1"), static_cast<uint32_t>(clBlack));
}

TEST_F(Forms, MotorRelativeDeratingIsNeverTouchedAndMaxDeratedPowerShowsOneButton) {
  Start();
  host_.view = &view_;
  host_.table["ColorMotRelDera1"] = 0x77;
  view_.AllPresent();
  ColourPrefForm& f = Form("TPrefMotAnalyzer");
  EXPECT_TRUE(f.Label("LB_MotRelDera")->isHidden());
  f.FormShow();
  EXPECT_FALSE(f.Label("LB_MotRelDera")->isEnabled());
  EXPECT_FALSE(f.Button("BT_MotRelDeraAvg")->isEnabled());
  int visible = 0;
  for (const char* b : {"BT_MotOverloadMax", "BT_MotOverloadAvg", "BT_MotOverloadMin"})
    visible += !f.Button(b)->isHidden();
  EXPECT_EQ(visible, 1);
  EXPECT_FALSE(f.Button("BT_MotOverloadMin")->isHidden());
  f.BotonDefaultClick();
  f.BotonOKClick();
  EXPECT_EQ(host_.TraceColor("ColorMotRelDera1"), 0x77u);
  EXPECT_EQ(host_.TraceColor("ColorMotOverload0"), static_cast<uint32_t>(clRed));
  // Overload needs motor power and total derating records together.
  view_.Reset();
  view_.counts[CountNemaTDF] = 1;
  f.FormShow();
  EXPECT_FALSE(f.RowEnabled(f.RowOf("LB_MotOverload")));
  EXPECT_TRUE(f.RowEnabled(f.RowOf("LB_MotNemaTDF")));
  view_.counts[CountMotorPowerHP] = 1;
  f.FormShow();
  EXPECT_TRUE(f.RowEnabled(f.RowOf("LB_MotOverload")));
}

TEST_F(Forms, FrequencyFormLaysOutByToleranceAndModulationRecords) {
  Start();
  host_.view = &view_;
  auto& f = static_cast<TPrefFreqUnbal&>(Form("TPrefFreqUnbal"));
  auto slotOf = [&](const char* label) { return (f.Label(label)->y() - 45) / 31 + 1; };
  view_.counts[CountVoltTol] = 1;
  view_.counts[CountVoltMod] = 1;
  f.FormShow();
  EXPECT_TRUE(f.ToleranceLayout());
  EXPECT_EQ(f.height(), 369);
  const char* order[] = {"LabelFrequency", "LabelFrequency10s", "LabelHzTol",     "LabelHzMod",
                         "LabelHzTolPerc", "LabelHzModPerc",    "LabelVoltImbal", "LabelAmpImbal"};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(slotOf(order[k]), k + 1) << order[k];
  EXPECT_EQ(f.Label("LabelUnbalVn")->y(), 600);
  EXPECT_EQ(f.Group()->height(), 293);
  // Tolerance records alone: the unbalance layout.
  view_.counts[CountVoltMod] = 0;
  f.FormShow();
  EXPECT_FALSE(f.ToleranceLayout());
  EXPECT_EQ(f.height(), 498);
  EXPECT_EQ(slotOf("LabelSequenceAzero"), 12);
  EXPECT_EQ(f.Label("LabelHzTol")->y(), 600);
  EXPECT_EQ(f.PushButton(1)->y(), 441);
}

TEST_F(Forms, EventFormsAndLossFormDepartures) {
  Start();
  host_.view = &view_;
  host_.table["ColorInrush1"] = 0x44;
  view_.inrush = 2;
  view_.profiles = true;
  ColourPrefForm& inrush = Form("TPrefInrush");
  EXPECT_EQ(inrush.Button("BotonAmpsAvg"), nullptr);
  inrush.FormShow();
  inrush.BotonDefaultClick();
  inrush.BotonOKClick();
  EXPECT_EQ(host_.TraceColor("ColorInrush1"), 0x44u);  // no button: only stored
  EXPECT_EQ(host_.TraceColor("ColorInrush0"), static_cast<uint32_t>(clRed));
  ColourPrefForm& prof = Form("TPrefEventProf");
  EXPECT_TRUE(prof.Button("BotonVoltsAvg")->isHidden());
  EXPECT_TRUE(prof.Label("LabelAvg")->isHidden());
  // The profile is drawn in its phase's colour: the form shows the phases,
  // its own values kept in the table.
  ASSERT_NE(prof.PhaseGroup(), nullptr);
  prof.FormShow();
  prof.BotonDefaultClick();
  prof.BotonOKClick();
  EXPECT_EQ(host_.TraceColor("ColorEventProf1"), static_cast<uint32_t>(clBlack));
  ColourPrefForm& tr = Form("TPrefTransients");
  EXPECT_EQ(tr.desc().values.size(), 8u);
  EXPECT_TRUE(tr.Button("BotonVoltsMax")->isHidden());
  EXPECT_EQ(tr.findChildren<ColourButton*>().size(), 1 + kPhaseCount);
  EXPECT_EQ(Form("TPrefPowerUnbal").Label("LabelReactAngle")->text(), "Reactive Load Unbal Angle");
  EXPECT_EQ(Form("TPrefPower").Label("LabelActPowerIn")->text(), "Active Power In");

  ColourPrefForm& losses = Form("TPrefEnergyLosses");
  view_.Reset();
  view_.counts[CountLossLoadTotal] = 1;
  view_.counts[CountEnergyLossLoadTotal] = 1;
  losses.FormShow();
  for (int r = 0; r < 6; ++r) EXPECT_FALSE(losses.RowEnabled(r)) << r;
  view_.counts[CountEnergyLossTotal] = 1;
  view_.counts[CountCurrencyCostReactive] = 1;
  losses.FormShow();
  EXPECT_TRUE(losses.RowEnabled(losses.RowOf("LabelTotal")));
  EXPECT_TRUE(losses.RowEnabled(losses.RowOf("LabelReactive")));
  EXPECT_FALSE(losses.RowEnabled(losses.RowOf("LabelActive")));
}

TEST_F(Forms, EscapeClosesLikeCancelAndOkClosesAShownForm) {
  Start();
  host_.view = &view_;
  view_.waveEvents = true;
  ColourPrefForm& f = Form("TPrefRMSEvent");
  const auto before = host_.table;
  f.show();
  ASSERT_TRUE(f.isVisible());
  const TColor l1 = PhaseColour(Phase::L1);
  f.PhaseButton(Phase::L1)->click();
  QTest::keyClick(&f, Qt::Key_Escape);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(host_.table, before);
  EXPECT_EQ(PhaseColour(Phase::L1), l1);
  f.show();
  EXPECT_EQ(f.PhaseButton(Phase::L1)->GetSymbolColor(), static_cast<uint32_t>(l1));
  f.PushButton(1)->click();
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(Forms, OkWithMarkersShownSetsTheRestoreFlagAndSwitchesThemOff) {
  Start();
  host_.view = &view_;
  host_.maxMin = true;
  Form("TPrefRMSEvent").FormShow();
  Form("TPrefRMSEvent").BotonOKClick();
  EXPECT_TRUE(host_.pending);
  EXPECT_FALSE(host_.maxMin);
  EXPECT_EQ(host_.toggles, 1);
}

}  // namespace
}  // namespace ks::prefs
