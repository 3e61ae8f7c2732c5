// The main window's clipboard and picture commands on a fake view: the Summary
// fields' Cut, Copy and Paste and the Edit items' states, Copy by page, and
// "Save chart as SVG" writing the picture Copy takes.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include "app/model/kestrum_db_binding.h"
#include "app/model/texts/translated_text_table.h"
#include "app/model/util_settings.h"
#include "app/shell/tvp.h"
#include "app/view/tven.h"
#include "tests/shell/fake_seam.h"
#include "tests/shell/fake_view.h"
#include "tests/shell/qt_app.h"

namespace ks::shell {
namespace {

using namespace charts;  // page numbers

// Drives the main window's copy, cut, paste and save commands and reads the result from the
// clipboard, the fields or a saved file. Clip builds the window around a fake view, plain widgets
// for the named controls and this panel copier, whose picture has a size no other source here
// gives, so the size tells which path a picture took. A test picks the view's page or the focused
// field, runs a handler or action, then looks at the outcome. The clipboard is shared by the whole
// process, so tests that expect it untouched first put a known text on it.
struct FakePanelCopy : PanelCopy {
  // Addresses only, not owned; a test compares them with the view's panel to see that the right
  // one was passed.
  std::vector<GraficosPanel*> copied;
  void CopyPanelToClipboard(GraficosPanel& panel) override {
    copied.push_back(&panel);
    PutPictureOnClipboard(PanelPicture(panel));
  }
  // Gives the same picture for any panel. Copy reaches it through CopyPanelToClipboard, while
  // saving must get it without touching the clipboard.
  Picture PanelPicture(GraficosPanel&) override {
    return {QSize(120, 90), [](QPainter& p) { p.fillRect(0, 0, 120, 90, Qt::green); }};
  }
};

// The application comes before the fixture's widgets (its members).
struct AppFirst {
  AppFirst() { TestApp(); }
};

// The window's callbacks capture this object's address and hand out pointers to its members, so it
// has to stay where it was built for as long as the window lives.
struct Clip {
  AppFirst app;  // first: the widgets below need the application, also when this test runs first
  Clip() {
    SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
    view = std::make_unique<testing::FakeView>();
    ShellServices services;
    services.listNetworks = [] { return QList<VisibleNetwork>{}; };
    w = std::make_unique<TVP>(QStringList{"kestrum"}, services);
    w->ActiveViewSource = [this] { return view.get(); };
    // Takes the place of the lookup of a view's controls by name; any other name gives null.
    w->ViewControl = [this](view::ViewWindowPort&, std::string_view name) -> QWidget* {
      if (name == "EditRecLoc") return &recLoc;
      if (name == "EditClient") return &client;
      if (name == "MemoNotes") return &notes;
      if (name == "ScrollBoxDipsSwells") return &dipsTable;
      if (name == "ScrollBoxStatistics") return &statTable;
      return nullptr;
    };
    w->PanelCopier = &panels;
    w->EnableDataCommands(true);  // as with a view open
    // The sizes are chosen to add up visibly: a table 80 high under a chart of 400 by 200 makes
    // 400 by 280, and a table 150 wide beside a chart of 500 by 300 makes 650 by 300.
    dipsTable.resize(400, 80);
    statTable.resize(150, 300);
    auto dips = std::make_unique<TChart>();
    dips->SetBounds(0, 0, 400, 200);
    view->fixed["GrDipsSwells"] = std::move(dips);
    auto stat = std::make_unique<TChart>();
    stat->SetBounds(0, 0, 500, 300);
    view->fixed["GrStatistics"] = std::move(stat);
  }
  // Gives an empty array when the clipboard holds no data or no SVG.
  QByteArray ClipboardSvg() const {
    const QMimeData* d = QGuiApplication::clipboard()->mimeData();
    return d ? d->data("image/svg+xml") : QByteArray();
  }
  static void SetClipboardText(const QString& text) { QGuiApplication::clipboard()->setText(text); }
  QLineEdit recLoc, client;
  QPlainTextEdit notes;
  QWidget dipsTable, statTable;
  FakePanelCopy panels;
  // Records the message boxes. As a member it exists before the constructor body creates the
  // window.
  RecordingSeam seam;
  std::unique_ptr<testing::FakeView> view;
  // Declared last so that it is destroyed first, while the view, the fields and the panel copier
  // it points to still exist.
  std::unique_ptr<TVP> w;
};

// Bytes that are no SVG give an empty view box, so a missing picture fails the size comparison.
QSize SvgSize(const QByteArray& svg) { return QSvgRenderer(svg).viewBox().size(); }

TEST(CopyByPage, DipsSwellsIsAnSvgAsWideAsTheChartAndAsHighAsChartPlusTable) {
  Clip c;
  c.view->page = kPageDipsSwells;
  c.w->EditCopyClick();
  EXPECT_EQ(SvgSize(c.ClipboardSvg()), QSize(400, 280));
  // The clipboard must carry a raster image beside the SVG, at the same size.
  EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(400, 280));
}

TEST(CopyByPage, StatisticsIsTheTableWithTheChartToItsRight) {
  Clip c;
  c.view->page = kPageStatistics;
  c.w->EditCopyClick();
  EXPECT_EQ(SvgSize(c.ClipboardSvg()), QSize(650, 300));
}

TEST(CopyByPage, PanelPagesGoThroughThePanelsCopy) {
  Clip c;
  c.view->page = kPageVoltsAmps;
  c.w->EditCopyClick();
  ASSERT_EQ(c.panels.copied.size(), 1u);
  EXPECT_EQ(c.panels.copied[0], c.view->Panel(kPageVoltsAmps));
  EXPECT_EQ(SvgSize(c.ClipboardSvg()), QSize(120, 90));
}

TEST(CopyByPage, SpreadsheetPowerUnbalanceAndRvcLeaveTheClipboardAlone) {
  for (int page : {kPageSpreadsheet, kPagePowerUnbalance, kPageRVC}) {
    Clip c;
    Clip::SetClipboardText("kept");
    c.view->page = page;
    c.w->EditCopyClick();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept") << page;
    EXPECT_TRUE(c.panels.copied.empty());
  }
}

TEST(CopyByPage, ScreensGivesTheScreenImage) {
  Clip c;
  QImage screen(32, 24, QImage::Format_RGB32);
  screen.fill(Qt::red);
  c.view->ShowScreen(screen);
  c.w->CopyToClipboard->trigger();
  // Images in different pixel formats never compare equal, so the clipboard's image is first
  // brought to the format of the original.
  EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), screen);
}

// ---- the Summary fields

TEST(SummaryFields, CutWithNoFieldFocusedCutsNothingYetSetsTheItems) {
  Clip c;
  c.view->page = kPageSummary;
  c.recLoc.setText("Substation 4");
  c.recLoc.selectAll();
  Clip::SetClipboardText("kept");
  // 0 means no field; 1 is EditRecLoc, 2 EditClient and 3 MemoNotes. The text above is selected,
  // so only the missing focus keeps it from being cut.
  c.w->FocusedSummaryField = 0;
  c.w->EditCutClick();
  EXPECT_EQ(c.recLoc.text(), "Substation 4");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
  EXPECT_FALSE(c.w->EditCut->isEnabled());
  EXPECT_FALSE(c.w->EditCopy->isEnabled());
  // Paste depends on the clipboard, which holds text, and not on a focused field.
  EXPECT_TRUE(c.w->EditPaste->isEnabled());
  EXPECT_FALSE(c.w->SummaryCut->isEnabled());
  EXPECT_FALSE(c.w->SummaryCopy->isEnabled());
  EXPECT_TRUE(c.w->SummaryPaste->isEnabled());
}

TEST(SummaryFields, CutCopyAndPasteWorkOnTheFocusedField) {
  Clip c;
  c.view->page = kPageSummary;
  c.client.setText("Northern Grid");
  c.client.selectAll();
  c.w->FocusedSummaryField = 2;
  c.w->SummaryCopy->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Northern Grid");
  c.w->EditCutClick();
  EXPECT_EQ(c.client.text(), "");
  // The focus moves to another field, so the text can only get there through the clipboard.
  c.w->FocusedSummaryField = 3;
  c.w->EditPasteClick();
  EXPECT_EQ(c.notes.toPlainText(), "Northern Grid");
}

TEST(SummaryFields, OpeningTheEditMenuSetsCutAndCopyByTheFocusedFieldsText) {
  struct Case {
    int field;
    const char* notes;
    bool cutCopy;
  };
  // Nothing is selected in any case, so the items go by whether the focused field has text. In the
  // last one the notes have text, but no field is focused.
  const Case cases[] = {{3, "", false}, {3, "two lines\nof notes", true}, {0, "text", false}};
  for (const Case& k : cases) {
    Clip c;
    c.view->page = kPageSummary;
    c.notes.setPlainText(k.notes);
    c.w->FocusedSummaryField = k.field;
    Clip::SetClipboardText("x");
    c.w->MenuEditClick();
    EXPECT_EQ(c.w->EditCut->isEnabled(), k.cutCopy) << k.field << k.notes;
    EXPECT_EQ(c.w->EditCopy->isEnabled(), k.cutCopy);
    EXPECT_EQ(c.w->SummaryCopy->isEnabled(), k.cutCopy);
    EXPECT_TRUE(c.w->EditPaste->isEnabled());
  }
}

TEST(SummaryFields, PasteWithOnlyAnImageShowsTheBoxTitledKestrum) {
  Clip c;
  c.view->page = kPageSummary;
  QImage image(4, 4, QImage::Format_RGB32);
  image.fill(Qt::blue);
  QGuiApplication::clipboard()->setImage(image);
  c.w->FocusedSummaryField = 1;
  c.w->EditPasteClick();
  ASSERT_EQ(c.seam.messages.size(), 1u);
  EXPECT_EQ(c.seam.messages[0].caption, "Kestrum");
  EXPECT_EQ(c.seam.messages[0].text, texts::Tx(texts::Label::CadenaClipboardDoesNot));
  // Only the icon bits are compared, as the flags may hold others too.
  EXPECT_EQ(c.seam.messages[0].flags & kMbIconError, kMbIconError);
  EXPECT_EQ(c.recLoc.text(), "");
}

TEST(SummaryFields, APressOnAViewsFieldFocusesItForTheEditCommands) {
  TestApp();
  SetKestrumDbLibraryPath(qEnvironmentVariable("KESTRUM_BIN_DIR").toStdString() + "/libs/libKestrumDB.so");
  ShellServices services;
  services.listNetworks = [] { return QList<VisibleNetwork>{}; };
  TVP w({"kestrum"}, services);
  w.EnableDataCommands(true);
  auto* v = new view::TVen;
  // The subwindow becomes the parent of the view and deletes it, so the test does not.
  w.mdi()->addSubWindow(v);
  w.mdi()->setActiveSubWindow(w.mdi()->subWindowList().front());
  auto* client = v->findChild<QLineEdit*>("EditClient");
  auto* notes = v->findChild<QPlainTextEdit*>("MemoNotes");
  ASSERT_TRUE(client && notes);
  // A text edit gets its mouse events on its viewport, so the press goes there and not to the edit
  // itself.
  QTest::mousePress(notes->viewport(), Qt::LeftButton);
  EXPECT_EQ(w.FocusedSummaryField, 3);
  QTest::mouseDClick(client, Qt::LeftButton);
  EXPECT_EQ(w.FocusedSummaryField, 2);
  // The Edit commands reach the view's own field by its name.
  v->SetActivePage(kPageSummary);
  client->setText("Northern Grid");
  client->selectAll();
  w.EditCopyClick();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Northern Grid");
}

// ---- Save chart as SVG

TEST(SaveChart, DipsSwellsWritesTheSvgThatCopyPutsOnTheClipboard) {
  Clip c;
  QTemporaryDir dir;
  c.view->page = kPageDipsSwells;
  c.w->EditCopyClick();
  // Kept now because the clipboard is overwritten before the save; the file then has to come from
  // a new drawing and still match byte for byte.
  const QByteArray copied = c.ClipboardSvg();
  FileDialogRequest asked;
  c.w->SavePictureDialog = [&](const FileDialogRequest& r) {
    asked = r;
    return dir.path() + "/dips.svg";
  };
  Clip::SetClipboardText("something else");
  c.w->PopupSaveEMFClick();
  EXPECT_EQ(asked.fileName, "UnnamedPicture.svg");
  QFile f(dir.path() + "/dips.svg");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), copied);
  // The chosen file's folder is remembered, with a slash at its end.
  EXPECT_EQ(GetFolderSetting("SaveImg"), dir.path().toStdString() + "/");
}

TEST(SaveChart, PanelPagesSaveThePanelsDrawingWithoutTheClipboard) {
  Clip c;
  QTemporaryDir dir;
  c.view->page = kPagePower;
  Clip::SetClipboardText("kept");
  c.w->SavePictureDialog = [&](const FileDialogRequest&) { return dir.path() + "/power.svg"; };
  c.w->TransientsSaveEMF->trigger();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
  QFile f(dir.path() + "/power.svg");
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(SvgSize(f.readAll()), QSize(120, 90));
}

TEST(SaveChart, DisabledWhereCopyTakesNoPicture) {
  for (int page : {kPageSpreadsheet, kPagePowerUnbalance, kPageRVC}) {
    Clip c;
    c.view->page = page;
    bool asked = false;
    c.w->SavePictureDialog = [&](const FileDialogRequest&) {
      asked = true;
      return QString();
    };
    // Emitted by hand, so the items' states are set without opening a menu.
    emit c.w->PopupMenuChart->aboutToShow();
    EXPECT_FALSE(c.w->PopupSaveEMF->isEnabled()) << page;
    EXPECT_FALSE(c.w->TransientsSaveEMF->isEnabled());
    // A direct call gets past the disabled item, so the handler itself must also stop before it
    // asks for a file name.
    c.w->PopupSaveEMFClick();
    EXPECT_FALSE(asked);
  }
  Clip c;
  c.view->page = kPageVoltsAmps;
  // The counterpart on a page with a picture, through the other menu, which must set the same
  // item.
  emit c.w->PopupMenuTransients->aboutToShow();
  EXPECT_TRUE(c.w->PopupSaveEMF->isEnabled());
}

}  // namespace
}  // namespace ks::shell
