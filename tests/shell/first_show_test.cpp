// The first page of a newly opened measurement is laid out and drawn as it
// opens, with no resize after it; and a start on a desktop that neither
// activates nor maximises the main window opens its file all the same.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <cstdlib>

#include "app/charts/kit/chart_widget.h"
#include "app/charts/panel_tables.h"
#include "app/model/kestrum_db_binding.h"
#include "app/model/texts/translation.h"
#include "app/shell/forms.h"
#include "app/shell/program_services.h"
#include "app/shell/shell_env.h"
#include "app/shell/single_instance.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"
#include "tests/shell/desktop_test_support.h"
#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

using charts::ChartWidget;
using charts::GraficosPanel;
using charts::TChart;

QString Demo(const char* file) { return qEnvironmentVariable("KESTRUM_BUILD_DIR") + "/demo/" + file; }

// The main window as the program makes it, with the first file named on its
// command line, before it is shown.
struct StartedProgram {
  explicit StartedProgram(const char* file) {
    TestApp();
    SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
    main = std::make_unique<TVP>(QStringList{"kestrum", Demo(file)}, MakeProgramServices(dialogs));
    main->createdForms = CreateStartupForms(main.get());
    main->ShowSplashOnFirstShow = false;
  }
  view::TVen* ViewOf(const QString& file) const {
    for (QMdiSubWindow* sub : main->mdi()->subWindowList())
      if (auto* v = qobject_cast<view::TVen*>(sub->widget()); v && v->windowTitle().endsWith(file)) return v;
    return nullptr;
  }
  test::SilentDialogs dialogs;
  std::unique_ptr<TVP> main;
};

// The page in front is laid out to its sheet: its toolbar across the sheet,
// every shown chart filled, as wide as the sheet, stacked down to 10 pixels
// above its foot, and its widget showing it there.
void ExpectPageDrawn(view::TVen& view, int page) {
  ASSERT_EQ(view.Pages()->currentIndex(), page);
  QWidget* sheet = view.Sheet(page);
  ASSERT_TRUE(sheet->isVisible());
  for (QWidget* child : sheet->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (child->layout() && qobject_cast<QHBoxLayout*>(child->layout()) && child->isVisible()) {
      EXPECT_EQ(child->width(), sheet->width()) << child->objectName().toStdString();
    }
  }
  GraficosPanel* panel = view.Panel(page);
  ASSERT_NE(panel, nullptr);
  std::map<const TChart*, ChartWidget*> widgets;
  for (auto* w : sheet->findChildren<ChartWidget*>()) widgets[w->Chart()] = w;
  TChart* last = nullptr;
  for (int i = 0; i < charts::kPanelCharts; ++i) {
    TChart* chart = panel->charts[i];
    if (!panel->exists[i] || !panel->shown[i] || !chart) continue;
    SCOPED_TRACE(i);
    EXPECT_GT(chart->SeriesCount(), 0);
    EXPECT_EQ(chart->Width(), sheet->width());
    EXPECT_GE(chart->Height(), 20);
    ASSERT_TRUE(widgets.count(chart));
    EXPECT_TRUE(widgets[chart]->isVisible());
    EXPECT_EQ(widgets[chart]->geometry(), QRect(chart->Left(), chart->Top(), chart->Width(), chart->Height()));
    last = chart;
  }
  ASSERT_NE(last, nullptr) << "no chart shown";
  EXPECT_EQ(last->Top() + last->Height(), sheet->height() - 10);
}

enum class Open { CommandLine, HandOver };

struct FirstPageCase {
  const char* name;
  const char* file;  // opened into the main window, already shown
  Open how;          // HandOver: a later start hands it over while demo.hxqo is open
  int page;          // the page in front after the load
};

class NewlyOpenedMeasurement : public testing::TestWithParam<FirstPageCase> {};

TEST_P(NewlyOpenedMeasurement, ChartPageEmptyUntilTheWindowIsResized) {
  const FirstPageCase& c = GetParam();
  StartedProgram program(c.how == Open::CommandLine ? c.file : "demo.hxqo");
  TVP& main = *program.main;
  main.showMaximized();
  ASSERT_TRUE(WaitUntil([&] { return program.ViewOf("demo.hxqo") || program.ViewOf(c.file); }));
  QTemporaryDir dir;
  if (c.how == Open::HandOver) {
    const QString name = QStringLiteral("ks-first-show-%1").arg(QCoreApplication::applicationPid());
    SingleInstance instance(name, dir.filePath("lock"));
    ASSERT_TRUE(instance.TryBecomePrimary());
    main.AcceptHandOvers(instance);
    QProcess later;
    later.start(qEnvironmentVariable("INSTANCE_PROBE"), {name, dir.path(), Demo(c.file)});
    ASSERT_TRUE(WaitUntil([&] { return program.ViewOf(c.file) != nullptr; }));
    ASSERT_TRUE(WaitUntil([&] { return later.state() == QProcess::NotRunning; }));
    EXPECT_EQ(later.exitCode(), 0);
  }
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  view::TVen* view = program.ViewOf(c.file);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(main.ActiveMeasurementView(), view);
  ExpectPageDrawn(*view, c.page);
  main.grab().save(QString::fromStdString(test::PictureFolder()) + "/first_show_" + c.name + ".png");
}

INSTANTIATE_TEST_SUITE_P(
    FirstShow, NewlyOpenedMeasurement,
    testing::Values(FirstPageCase{"demo", "demo.hxqo", Open::CommandLine, charts::kPageVoltsAmps},
                    FirstPageCase{"waveform", "waveform.hxqo", Open::CommandLine, charts::kPageWaveform},
                    FirstPageCase{"second_waveform", "waveform.hxqo", Open::HandOver, charts::kPageWaveform}),
    [](const testing::TestParamInfo<FirstPageCase>& i) { return std::string(i.param.name); });

// Eats the activations a desktop without a window manager never gives.
class NoActivation : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* e) override {
    return e->type() == QEvent::ActivationChange || e->type() == QEvent::WindowActivate;
  }
};

TEST(FirstShow, WithoutAWindowManagerTheFileNeverOpensAndTheWindowStaysSmall) {
  StartedProgram program("demo.hxqo");
  TVP& main = *program.main;
  NoActivation noActivation;
  main.installEventFilter(&noActivation);
  const int wait = TVP::FirstActivationWaitMs;
  TVP::FirstActivationWaitMs = 200;
  // Asked to be maximised, left smaller than the screen, as where nothing
  // manages the windows.
  main.showMaximized();
  main.setGeometry(20, 20, 500, 400);
  // A modal form in front holds the wait.
  QDialog modal(&main);
  modal.open();
  QElapsedTimer held;
  held.start();
  while (held.elapsed() < 3 * TVP::FirstActivationWaitMs) QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(main.mdi()->subWindowList().isEmpty());
  modal.close();
  EXPECT_TRUE(WaitUntil([&] { return program.ViewOf("demo.hxqo") != nullptr; }));
  TVP::FirstActivationWaitMs = wait;
  EXPECT_EQ(main.mdi()->subWindowList().size(), 1);
  // The frame on the screen's available area (as wide as the toolbars allow).
  const QRect available = main.screen()->availableGeometry();
  EXPECT_EQ(main.frameGeometry().topLeft(), available.topLeft());
  EXPECT_EQ(main.frameGeometry().height(), available.height());
  EXPECT_GE(main.frameGeometry().width(), available.width());
}

TEST(FirstShow, AnActivatedWindowNotAskedToMaximiseIsLeftAsItIs) {
  StartedProgram program("demo.hxqo");
  TVP& main = *program.main;
  main.resize(900, 500);
  main.show();
  ASSERT_TRUE(WaitUntil([&] { return program.ViewOf("demo.hxqo") != nullptr; }));
  const QRect shown = main.geometry();
  ASSERT_LT(shown.height(), main.screen()->availableGeometry().height());
  QElapsedTimer after;
  after.start();
  while (after.elapsed() < 2 * TVP::FirstActivationWaitMs) QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(main.geometry(), shown);
  EXPECT_EQ(main.mdi()->subWindowList().size(), 1);  // the command line's file opens once
}

// The start's splash held the start's file: it opened only after the splash's
// three seconds, with nothing moving meanwhile. The file opens behind the
// splash, which shows its steps and ends with the load.
TEST(FirstShow, RegressionTheStartsFileWaitedForTheSplashToGo) {
  StartedProgram started("demo.hxqo");
  TVP& main = *started.main;
  main.ShowSplashOnFirstShow = true;
  // As where nothing manages the windows: the splash's modality holds no
  // activation that would open the file anyway.
  NoActivation noActivation;
  main.installEventFilter(&noActivation);
  auto* splash = main.findChild<TSplashScreen*>();
  auto* notice = main.findChild<TFrmLoading*>();
  ASSERT_NE(splash, nullptr);
  ASSERT_NE(notice, nullptr);
  // Looked at while the load runs (it lets the timers run between its steps).
  QStringList stepsOnTheSplash;
  bool noticeOverTheSplash = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (splash->isVisible() && !splash->LblStep->isHidden() &&
        (stepsOnTheSplash.isEmpty() || stepsOnTheSplash.back() != splash->LblStep->text()))
      stepsOnTheSplash << splash->LblStep->text();
    if (splash->isVisible() && notice->isVisible()) noticeOverTheSplash = true;
  });
  look.start(10);
  main.showMaximized();
  ASSERT_TRUE(WaitUntil([&] { return started.ViewOf("demo.hxqo") && !notice->Working(); }));
  look.stop();
  EXPECT_FALSE(stepsOnTheSplash.isEmpty()) << "the file opened only after the splash";
  EXPECT_FALSE(noticeOverTheSplash);
  EXPECT_FALSE(splash->isVisible()) << "the splash outlived the start's load";
  EXPECT_FALSE(notice->isVisible());
}

// Where nothing manages the windows the main window, asked to be maximised,
// stayed at its first size (1045x590) once activated, its splash centred on
// that size: off the centre of the window the user then saw.
TEST(FirstShow, AMaximisedWindowNothingResizesFillsTheScreenWithItsSplashCentred) {
  TestApp();
  SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
  test::SilentDialogs dialogs;
  TVP main(QStringList{"kestrum"}, MakeProgramServices(dialogs));
  main.createdForms = CreateStartupForms(&main);
  main.ShowSplashOnFirstShow = true;
  main.showMaximized();
  main.setGeometry(20, 20, 500, 400);
  auto* splash = main.findChild<TSplashScreen*>();
  ASSERT_NE(splash, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return splash->isVisible(); }));
  const QRect available = main.screen()->availableGeometry();
  EXPECT_EQ(main.frameGeometry().topLeft(), available.topLeft());
  EXPECT_EQ(main.frameGeometry().height(), available.height());
  const QPoint off = splash->geometry().center() - main.geometry().center();
  EXPECT_LE(off.manhattanLength(), 2) << off.x() << "," << off.y();
  splash->close();
}

// The program's texts and Qt's own in a language for the guard's lifetime
// (as a user's KESTRUM_TAVIK_LANG chooses them), English again after it.
class TextLanguage {
 public:
  explicit TextLanguage(const char* language) { Use(language); }
  ~TextLanguage() {
    Use("en");
    qunsetenv("KESTRUM_TAVIK_LANG");
  }
  TextLanguage(const TextLanguage&) = delete;
  TextLanguage& operator=(const TextLanguage&) = delete;

 private:
  static void Use(const char* language) {
    qputenv("KESTRUM_TAVIK_LANG", language);
    texts::SetUpTranslation(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/locale");
    InstallQtTranslation(std::string(language) == "en" ? QString() : QString::fromLatin1(language));
  }
};

QMessageBox* ShownMessageBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  return nullptr;
}

// Which window the platform had given the keyboard, for a failure's message.
QString FocusWindowName() {
  QWindow* focus = QGuiApplication::focusWindow();
  if (!focus) return QStringLiteral("no window");
  return focus->objectName().isEmpty() ? QString::fromLatin1(focus->metaObject()->className()) : focus->objectName();
}

enum class SplashGoes { ByItsTickUnderTheMessage, ClickedBeforeTheMessage };

struct DamagedStartCase {
  const char* name;
  SplashGoes splash;
  const char* language;
};

void PrintTo(const DamagedStartCase& c, std::ostream* os) { *os << c.name; }

class DamagedFileAtTheStart : public testing::TestWithParam<DamagedStartCase> {};

// A damaged file named on the command line (a double-click) froze the program
// once the start's splash had gone: the file opened behind the splash, so the
// loading notice stood aside for it; "Can not read file." then came over the
// splash unseen by the notice, and when the splash ended by its tick the
// notice came back over the message and took every key and click meant for
// it, in any language, until a signal ended the program. Another modal window
// in front takes the input whatever came and went before, and the notice never
// shows over one. Return goes to the message's window, as a window manager
// gives the keyboard to a modal message; then the message is gone and the
// main window takes the keys typed into it.
TEST_P(DamagedFileAtTheStart, RegressionADamagedFileNamedAtTheStartFrozeTheProgramOnceTheSplashWent) {
  const DamagedStartCase& c = GetParam();
  TestApp();
  const TextLanguage language(c.language);
  SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
  QTemporaryDir dir;
  const QString cut = dir.filePath("cut.hxqo");
  {
    QFile whole(Demo("waveform.hxqo"));
    QFile part(cut);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly) && part.open(QIODevice::WriteOnly));
    part.write(whole.read(40000));
  }
  QtFileDialogs boxes;
  TVP main(QStringList{"kestrum", cut}, MakeProgramServices(boxes));
  main.createdForms = CreateStartupForms(&main);
  main.ShowSplashOnFirstShow = true;
  NoActivation noActivation;
  main.installEventFilter(&noActivation);
  auto* splash = main.findChild<TSplashScreen*>();
  auto* notice = main.findChild<TFrmLoading*>();
  ASSERT_NE(splash, nullptr);
  ASSERT_NE(notice, nullptr);

  // The splash's display ends 3 s after it was made, a damaged file's message
  // comes about a second after the first show: on a busy machine the 3 s ran
  // out before the message. Its tick is held until the message is up, then
  // it comes under the message.
  const bool tickUnderTheMessage = c.splash == SplashGoes::ByItsTickUnderTheMessage;
  if (tickUnderTheMessage) splash->Timer->stop();

  QString shown, focusAtReturn;
  bool splashWasUnderTheMessage = false, noticeOverTheMessage = false, returnPressed = false;
  // A message that Return did not close is closed 20 s after it came up, so
  // the test ends; the time counts from the message, since a slow start
  // (sanitizers, a busy machine) is no freeze.
  bool frozen = false;
  QTimer unfreeze;
  unfreeze.setSingleShot(true);
  QObject::connect(&unfreeze, &QTimer::timeout, [&] {
    if (QMessageBox* box = ShownMessageBox()) {
      frozen = true;
      box->done(0);
    }
  });
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (c.splash == SplashGoes::ClickedBeforeTheMessage && splash->isVisible() && !ShownMessageBox())
      QTest::mouseClick(splash->windowHandle(), Qt::LeftButton, {}, splash->Image->geometry().center());
    QMessageBox* box = ShownMessageBox();
    if (!box || returnPressed) return;
    if (!unfreeze.isActive()) unfreeze.start(20000);
    shown = box->text();
    if (splash->isVisible()) {
      splashWasUnderTheMessage = true;
      if (tickUnderTheMessage && !splash->Timer->isActive()) splash->Timer->start(0);
      return;  // its tick comes while the message is up
    }
    if (notice->isVisible()) noticeOverTheMessage = true;
    // A window manager gives the keyboard to the modal message that came up;
    // the offscreen platform moves its focus window at its own pace, so the
    // key goes to the message's window as the user's would.
    if (QWindow* window = box->windowHandle()) {
      focusAtReturn = FocusWindowName();
      returnPressed = true;
      QTest::keyClick(window, Qt::Key_Return);
    }
  });
  look.start(10);
  main.showMaximized();
  ASSERT_TRUE(WaitUntil([&] { return (returnPressed || frozen) && !ShownMessageBox() && !notice->Working(); }));
  look.stop();
  ASSERT_FALSE(frozen) << "Return did not close the message"
                       << (returnPressed ? " (the keyboard focus was on " + focusAtReturn.toStdString() + ")"
                                         : " (the message had no window)");
  EXPECT_EQ(splashWasUnderTheMessage, c.splash == SplashGoes::ByItsTickUnderTheMessage);
  EXPECT_FALSE(noticeOverTheMessage) << "the notice came back over the message";
  EXPECT_TRUE(shown.startsWith(QString::fromStdString(texts::Translate("Can not read file.")) + "\n" + cut + "\n"))
      << shown.toStdString();
  EXPECT_TRUE(main.mdi()->subWindowList().isEmpty());
  EXPECT_FALSE(notice->isVisible());
  // The program answers: keys typed into the main window reach its port box.
  auto* port = main.findChild<QComboBox*>(QStringLiteral("ComPortSelector"));
  ASSERT_NE(port, nullptr);
  ASSERT_TRUE(port->isEditable());
  port->setFocus();
  port->lineEdit()->clear();
  for (const char key : {'t', 't', 'y', 'S', '7'}) QTest::keyClick(main.windowHandle(), key);
  QApplication::processEvents();
  EXPECT_EQ(port->currentText(), QStringLiteral("ttyS7"));
}

INSTANTIATE_TEST_SUITE_P(
    FirstShow, DamagedFileAtTheStart,
    testing::Values(DamagedStartCase{"tick_under_the_message_en", SplashGoes::ByItsTickUnderTheMessage, "en"},
                    DamagedStartCase{"tick_under_the_message_de", SplashGoes::ByItsTickUnderTheMessage, "de"},
                    DamagedStartCase{"message_after_the_splash_en", SplashGoes::ClickedBeforeTheMessage, "en"},
                    DamagedStartCase{"message_after_the_splash_de", SplashGoes::ClickedBeforeTheMessage, "de"}),
    [](const testing::TestParamInfo<DamagedStartCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace ks::shell
