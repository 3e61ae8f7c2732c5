// Renders the user manual to PDF from its Markdown source (in English, or in
// another language through the catalogue of its paragraphs), with the
// program's pictures, a title page, a table of contents with page numbers
// and a page number on every page; writes the catalogue template; checks a
// catalogue against the source.
//   render_manual --source manual.md --pictures DIR --out Kestrum-en.pdf [--catalogue de.po] [--version 5.3]
//   render_manual --template manual.md OUT.pot
//   render_manual --check manual.md de.po [the program's de.po]
#include <QAbstractTextDocumentLayout>
#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tools/manual/manual_text.h"

namespace {

using ks::manual::Unit;

bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

bool ReadCatalogue(const std::string& path, ks::manual::Catalogue& catalogue) {
  std::string text, error;
  if (!ReadFile(path, text)) {
    std::fprintf(stderr, "render_manual: cannot read %s\n", path.c_str());
    return false;
  }
  if (!ks::manual::ParseCatalogue(text, catalogue, error)) {
    std::fprintf(stderr, "render_manual: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

void ListFaults(const ks::manual::Translated& t, const std::string& source, const std::string& po) {
  for (const Unit* u : t.missing)
    std::fprintf(stderr, "%s:%d: no translation in %s: %s\n", source.c_str(), u->line, po.c_str(), u->text.c_str());
  for (const auto& [ctx, id] : t.stale)
    std::fprintf(stderr, "%s: an entry the source no longer has: %s%s\n", po.c_str(),
                 ctx.empty() ? "" : (ctx + ": ").c_str(), id.c_str());
}

struct Heading {
  int level = 0;
  QString text;
  int page = 0;  // of the body, from 0
};

// The page geometry, in the writer's device pixels.
struct Pages {
  double width = 0, height = 0, footer = 0;
  QSizeF body() const { return {width, height - footer}; }
};

QFont BodyFont() {
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPointSizeF(10);
  return f;
}

// Numbers the headings of levels 1 and 2, breaks the page before each
// chapter, and gives each picture its file and its width on the page.
bool PrepareBody(QTextDocument& doc, const QString& pictures, double textWidthPx96, std::vector<Heading>& headings,
                 std::vector<QTextBlock>& headingBlocks, std::vector<QTextBlock>& keep) {
  int chapter = 0, section = 0;
  bool first = true;
  for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
    const int level = b.blockFormat().headingLevel();
    if (level == 1 || level == 2) {
      QString number;
      if (level == 1) {
        number = QString::number(++chapter);
        section = 0;
      } else {
        number = QString::number(chapter) + "." + QString::number(++section);
      }
      QTextCursor c(b);
      QTextBlockFormat f = b.blockFormat();
      if (level == 1 && !first) f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
      f.setTopMargin(level == 1 ? 0 : 14);
      f.setBottomMargin(6);
      c.setBlockFormat(f);
      c.insertText(number + "  ");
      headings.push_back({level, b.text(), 0});
      headingBlocks.push_back(b);
      keep.push_back(b);
      first = false;
    } else if (b.text().endsWith(QLatin1Char(':')) && b.next().isValid()) {
      keep.push_back(b);  // a lead-in ("... scroll bar:") goes with what it leads to
    }
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.charFormat().isImageFormat()) continue;
      QTextImageFormat image = frag.charFormat().toImageFormat();
      const QString file = pictures + "/" + image.name();
      QImage picture(file);
      if (picture.isNull()) {
        std::fprintf(stderr, "render_manual: no picture %s\n", file.toLocal8Bit().constData());
        return false;
      }
      doc.addResource(QTextDocument::ImageResource, QUrl(image.name()), picture);
      keep.push_back(b);
      // A picture of the whole main window (1200 pixels) fills the text
      // width; smaller ones keep that scale.
      const double w = std::min(textWidthPx96, picture.width() * textWidthPx96 / 1200.0);
      image.setWidth(w);
      image.setHeight(w * picture.height() / picture.width());
      QTextCursor c(&doc);
      c.setPosition(frag.position());
      c.setPosition(frag.position() + frag.length(), QTextCursor::KeepAnchor);
      c.setCharFormat(image);
    }
  }
  return true;
}

// The tables of the source: a thin grey grid, the text clear of it, the
// header row bold.
void FormatTables(QTextDocument& doc) {
  for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table) continue;
    QTextTableFormat f = table->format();
    f.setBorder(0.5);
    f.setBorderBrush(QColor(160, 160, 160));
    f.setBorderCollapse(true);
    f.setCellPadding(4);
    f.setCellSpacing(0);
    f.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    f.setTopMargin(4);
    f.setBottomMargin(8);
    // A table that runs over a page's foot repeats its header on the next.
    f.setHeaderRowCount(1);
    table->setFormat(f);
    // Qt's Markdown reader leaves an empty paragraph in the first cell of a
    // table that follows a code block (a blank line above the heading
    // "Argument"): a cell starts with its text.
    for (int r = 0; r < table->rows(); ++r)
      for (int c = 0; c < table->columns(); ++c) {
        const QTextTableCell cell = table->cellAt(r, c);
        QTextCursor cursor = cell.firstCursorPosition();
        while (cursor.block().text().isEmpty() && cursor.block().next().isValid() &&
               cursor.block().next().position() <= cell.lastPosition())
          cursor.deleteChar();  // joins the empty paragraph with the next
      }
    for (int c = 0; c < table->columns(); ++c) {
      QTextTableCell cell = table->cellAt(0, c);
      QTextCharFormat bold;
      bold.setFontWeight(QFont::Bold);
      QTextCursor cursor = cell.firstCursorPosition();
      cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
      cursor.mergeCharFormat(bold);
      QTextCharFormat shade = cell.format();
      shade.setBackground(QColor(235, 235, 235));
      cell.setFormat(shade);
    }
  }
}

// The page of a block's first line (a line that did not fit is moved to the
// next page, its block's box is not).
int PageOf(QTextDocument& doc, const QTextBlock& b, double pageHeight) {
  double top = doc.documentLayout()->blockBoundingRect(b).top();
  if (const QTextLayout* l = b.layout(); l && l->lineCount() > 0) top += l->lineAt(0).y();
  return static_cast<int>(top / pageHeight);
}

// The page of a block's last line.
int LastPageOf(QTextDocument& doc, const QTextBlock& b, double pageHeight) {
  double top = doc.documentLayout()->blockBoundingRect(b).top();
  if (const QTextLayout* l = b.layout(); l && l->lineCount() > 0) top += l->lineAt(l->lineCount() - 1).y();
  return static_cast<int>(top / pageHeight);
}

bool BreaksBefore(const QTextBlock& b) {
  return b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
}

void SetBreakBefore(const QTextBlock& b, bool on) {
  QTextCursor c(b);
  QTextBlockFormat f = b.blockFormat();
  f.setPageBreakPolicy(on ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
  c.setBlockFormat(f);
}

// Keeps together what a reader takes as one: a heading, or a picture and its
// caption, goes to the next page with the block after it, and a paragraph
// that would run over the foot of a page starts the next one whole (a page
// shows no line of another page's paragraph: the text layout draws the last
// line of a paragraph above a page's top edge on that page too, where a
// search or a copy of the page finds it). A block kept with the next takes
// the blocks kept with it along, and only the first of them breaks.
void KeepTogether(QTextDocument& doc, const std::vector<QTextBlock>& keepWithNext, double pageHeight) {
  std::set<int> kept, ours;  // kept with the next block; breaks set here
  for (const QTextBlock& b : keepWithNext) kept.insert(b.blockNumber());
  for (int pass = 0; pass < 400; ++pass) {
    bool moved = false;
    for (QTextBlock b = doc.begin(); b.isValid() && !moved; b = b.next()) {
      const QTextBlock next = b.next();
      const bool runsOver = LastPageOf(doc, b, pageHeight) != PageOf(doc, b, pageHeight) &&
                            doc.documentLayout()->blockBoundingRect(b).height() < pageHeight / 2;
      const bool leftAlone =
          kept.count(b.blockNumber()) && next.isValid() && PageOf(doc, b, pageHeight) != PageOf(doc, next, pageHeight);
      if (!runsOver && !leftAlone) continue;
      QTextBlock start = b;
      for (QTextBlock prev = start.previous(); prev.isValid() && kept.count(prev.blockNumber());
           prev = start.previous()) {
        start = prev;
        if (BreaksBefore(prev) && !ours.count(prev.blockNumber())) break;  // a chapter's first page
      }
      // A chain that starts a page already and still does not fit stays.
      if (BreaksBefore(start)) continue;
      for (QTextBlock k = start.next(); k.isValid() && k.blockNumber() <= b.blockNumber(); k = k.next())
        if (ours.erase(k.blockNumber())) SetBreakBefore(k, false);
      SetBreakBefore(start, true);
      ours.insert(start.blockNumber());
      moved = true;
    }
    if (!moved) return;
  }
}

// The page of a table row (its first cell's first line).
int PageOfRow(QTextDocument& doc, QTextTable& table, int row, double pageHeight) {
  return PageOf(doc, doc.findBlock(table.cellAt(row, 0).firstPosition()), pageHeight);
}

// Whether a row stands on two pages: a cell of it begins, or a cell of
// several lines ends, on another page than its first cell (the layout moves a
// cell's line that does not fit to the next page, the rest of the row not).
bool RowStandsOnTwoPages(QTextDocument& doc, QTextTable& table, int row, double pageHeight) {
  const int page = PageOfRow(doc, table, row, pageHeight);
  for (int c = 0; c < table.columns(); ++c) {
    const QTextTableCell cell = table.cellAt(row, c);
    if (PageOf(doc, doc.findBlock(cell.firstPosition()), pageHeight) != page ||
        LastPageOf(doc, doc.findBlock(cell.lastPosition()), pageHeight) != page)
      return true;
  }
  return false;
}

// Sets the break after each cell of a table's row (a row that ends a page),
// or takes it away.
void SetBreakAfterRow(QTextDocument& doc, QTextTable& table, int row, bool on) {
  for (int c = 0; c < table.columns(); ++c) {
    QTextCursor cursor(doc.findBlock(table.cellAt(row, c).lastPosition()));
    QTextBlockFormat f = cursor.blockFormat();
    f.setPageBreakPolicy(on ? QTextFormat::PageBreak_AlwaysAfter : QTextFormat::PageBreak_Auto);
    cursor.setBlockFormat(f);
  }
}

// No row of a table stands alone on a page, nor on two: where a table runs
// over a page's foot with one row left for the next page, the row before goes
// with it; a row whose cells would stand on two pages starts the next page
// whole; a table whose header and first row alone stand at a page's foot
// starts on the next page. True when a row was moved (the pages after it
// change).
bool KeepTableRowsTogether(QTextDocument& doc, const std::vector<QTextBlock>& keepWithNext, double pageHeight) {
  std::set<int> kept;
  for (const QTextBlock& b : keepWithNext) kept.insert(b.blockNumber());
  for (QTextFrame* frame : doc.rootFrame()->childFrames()) {
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table || table->rows() < 2) continue;
    const int last = table->rows() - 1;
    for (int r = 1; r <= last; ++r) {
      int moved = -1;
      if (RowStandsOnTwoPages(doc, *table, r, pageHeight)) {
        moved = r == 1 ? 0 : r;  // the row starts the next page, with the header where it is the first
      } else if (r == 1 || PageOfRow(doc, *table, r, pageHeight) == PageOfRow(doc, *table, r - 1, pageHeight)) {
        continue;
      } else if (r == 2) {
        moved = 0;  // the header and one row at the foot
      } else if (r == last) {
        moved = r - 1;  // the last row alone on the next page
      }
      if (moved < 0) continue;
      if (moved > 0) {
        // The row before it ends the page: a break after each of its cells
        // moves the next row whole (a break before one cell of a row moves
        // only that cell's text).
        const QTextBlock ending = doc.findBlock(table->cellAt(moved - 1, 0).lastPosition());
        if (ending.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter) continue;
        // The rows after it follow it: a break an earlier pass put after one
        // of them (to move a row that stood on two pages) goes.
        SetBreakAfterRow(doc, *table, moved - 1, true);
        for (int k = moved; k <= last; ++k) SetBreakAfterRow(doc, *table, k, false);
        return true;
      }
      // The table moves whole, and what is kept with it (its heading, its
      // lead-in) along.
      QTextBlock first;
      bool startsAPage = false;  // the chain starts a page already: it stays
      for (QTextBlock prev = doc.findBlock(table->firstPosition() - 1);
           prev.isValid() && kept.count(prev.blockNumber()); prev = prev.previous()) {
        first = prev;
        if ((startsAPage = BreaksBefore(prev))) break;
      }
      if (startsAPage) continue;
      // Its rows follow each other on the page it starts.
      for (int k = 0; k <= last; ++k) SetBreakAfterRow(doc, *table, k, false);
      if (first.isValid()) {
        SetBreakBefore(first, true);
      } else {
        QTextTableFormat f = table->format();
        if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) continue;
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        table->setFormat(f);
      }
      return true;
    }
  }
  return false;
}

// The table of contents, with the page numbers given.
void FillContents(QTextDocument& doc, const QString& title, const std::vector<Heading>& headings, int firstBodyPage) {
  doc.clear();
  QTextCursor c(&doc);
  QTextBlockFormat hf;
  hf.setBottomMargin(12);
  QTextCharFormat big;
  big.setFontPointSize(18);
  big.setFontWeight(QFont::Bold);
  c.setBlockFormat(hf);
  c.insertText(title, big);
  QTextTableFormat tf;
  tf.setBorder(0);
  tf.setCellPadding(2);
  tf.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  tf.setColumnWidthConstraints(
      {QTextLength(QTextLength::PercentageLength, 90), QTextLength(QTextLength::PercentageLength, 10)});
  QTextTable* table = c.insertTable(static_cast<int>(headings.size()), 2, tf);
  for (size_t i = 0; i < headings.size(); ++i) {
    const Heading& h = headings[i];
    QTextCharFormat cf;
    if (h.level == 1) cf.setFontWeight(QFont::Bold);
    QTextCursor cell = table->cellAt(static_cast<int>(i), 0).firstCursorPosition();
    QTextBlockFormat bf;
    bf.setLeftMargin(h.level == 1 ? 0 : 18);
    if (h.level == 1 && i > 0) bf.setTopMargin(6);
    cell.setBlockFormat(bf);
    cell.insertText(h.text, cf);
    QTextCursor page = table->cellAt(static_cast<int>(i), 1).firstCursorPosition();
    QTextBlockFormat pf;
    pf.setAlignment(Qt::AlignRight);
    if (h.level == 1 && i > 0) pf.setTopMargin(6);
    page.setBlockFormat(pf);
    page.insertText(QString::number(firstBodyPage + h.page), cf);
  }
}

void DrawPage(QPainter& p, QTextDocument& doc, int page, const Pages& g) {
  p.save();
  const double h = g.body().height();
  p.setClipRect(QRectF(0, 0, g.width, h));
  p.translate(0, -page * h);
  QAbstractTextDocumentLayout::PaintContext ctx;
  // A line that starts where the page ends belongs to the next page: the
  // layout leaves it out of this one.
  ctx.clip = QRectF(0, page * h, g.width, h - 1);
  ctx.palette.setColor(QPalette::Text, Qt::black);
  doc.documentLayout()->draw(&p, ctx);
  p.restore();
}

void DrawFooter(QPainter& p, const Pages& g, const QString& pattern, int page, int pages) {
  p.save();
  QFont f = BodyFont();
  f.setPointSizeF(9);
  p.setFont(f);
  p.setPen(Qt::black);
  QString text = pattern;
  text.replace("%1", QString::number(page)).replace("%2", QString::number(pages));
  p.drawText(QRectF(0, g.height - g.footer * 0.6, g.width, g.footer * 0.6), Qt::AlignHCenter | Qt::AlignBottom, text);
  p.restore();
}

void DrawTitlePage(QPainter& p, const Pages& g, const QString& title, const QString& subtitle, const QString& version,
                   const QImage& picture) {
  p.save();
  p.setPen(Qt::black);
  QFont f = BodyFont();
  f.setPointSizeF(32);
  f.setBold(true);
  p.setFont(f);
  const double top = g.height * 0.18;
  p.drawText(QRectF(0, top, g.width, g.height * 0.08), Qt::AlignHCenter | Qt::AlignVCenter, title);
  f.setPointSizeF(18);
  f.setBold(false);
  p.setFont(f);
  p.drawText(QRectF(0, top + g.height * 0.08, g.width, g.height * 0.05), Qt::AlignHCenter | Qt::AlignVCenter, subtitle);
  f.setPointSizeF(12);
  p.setFont(f);
  p.drawText(QRectF(0, top + g.height * 0.13, g.width, g.height * 0.04), Qt::AlignHCenter | Qt::AlignVCenter, version);
  if (!picture.isNull()) {
    const double w = g.width * 0.9;
    const double h = w * picture.height() / picture.width();
    p.drawImage(QRectF((g.width - w) / 2, top + g.height * 0.22, w, h), picture);
  }
  p.restore();
}

int Render(const std::string& sourcePath, const std::string& catalogue, const QString& pictures, const QString& out,
           const QString& version) {
  std::string source;
  if (!ReadFile(sourcePath, source)) {
    std::fprintf(stderr, "render_manual: cannot read %s\n", sourcePath.c_str());
    return 1;
  }
  std::vector<Unit> units = ks::manual::SplitUnits(source);
  if (!catalogue.empty()) {
    ks::manual::Catalogue cat;
    if (!ReadCatalogue(catalogue, cat)) return 1;
    ks::manual::Translated t = ks::manual::Translate(units, cat);
    // The build goes on with English where a translation is missing; the
    // check of the tests lists them.
    if (!t.missing.empty())
      std::fprintf(stderr, "render_manual: %zu paragraphs of %s are not translated in %s (English instead)\n",
                   t.missing.size(), sourcePath.c_str(), catalogue.c_str());
    units = t.units;
  }
  auto meta = [&](const char* key) {
    return QString::fromStdString(ks::manual::MetaText(units, key)).replace("@VERSION@", version);
  };

  QPdfWriter writer(out);
  writer.setPageSize(QPageSize(QPageSize::A4));
  writer.setPageMargins(QMarginsF(20, 18, 20, 14), QPageLayout::Millimeter);
  writer.setResolution(300);
  writer.setTitle(meta("title") + " - " + meta("subtitle"));
  writer.setCreator(QStringLiteral("Kestrum"));
  Pages g;
  g.width = writer.width();
  g.height = writer.height();
  g.footer = writer.resolution() * 0.4;  // 10 mm

  QTextDocument body;
  body.setDefaultFont(BodyFont());
  body.documentLayout()->setPaintDevice(&writer);
  body.setPageSize(g.body());
  body.setDocumentMargin(0);
  // Qt's Markdown reader drops a picture without a text: the pictures of the
  // source have none (nothing to translate), so they get one here.
  body.setMarkdown(QString::fromStdString(ks::manual::JoinUnits(units))
                       .replace("@VERSION@", version)
                       .replace(QLatin1String("![]("), QLatin1String("![picture](")),
                   QTextDocument::MarkdownDialectGitHub);
  std::vector<Heading> headings;
  std::vector<QTextBlock> blocks, keep;
  if (!PrepareBody(body, pictures, g.width * 96.0 / writer.resolution(), headings, blocks, keep)) return 1;
  FormatTables(body);
  // A row moved to the next page moves what follows: the blocks kept
  // together are looked at again.
  for (int round = 0; round < 20; ++round) {
    KeepTogether(body, keep, g.body().height());
    if (!KeepTableRowsTogether(body, keep, g.body().height())) break;
  }
  for (size_t i = 0; i < headings.size(); ++i) headings[i].page = PageOf(body, blocks[i], g.body().height());

  QTextDocument contents;
  contents.setDefaultFont(BodyFont());
  contents.documentLayout()->setPaintDevice(&writer);
  contents.setPageSize(g.body());
  contents.setDocumentMargin(0);
  FillContents(contents, meta("contents"), headings, 99);
  const int contentsPages = contents.pageCount();
  const int firstBody = 2 + contentsPages;
  FillContents(contents, meta("contents"), headings, firstBody);
  const int total = 1 + contentsPages + body.pageCount();

  QPainter p(&writer);
  if (!p.isActive()) {
    std::fprintf(stderr, "render_manual: cannot write %s\n", out.toLocal8Bit().constData());
    return 1;
  }
  const QString footer = meta("page");
  DrawTitlePage(p, g, meta("title"), meta("subtitle"), meta("version"), QImage(pictures + "/" + meta("picture")));
  DrawFooter(p, g, footer, 1, total);
  for (int i = 0; i < contentsPages; ++i) {
    writer.newPage();
    DrawPage(p, contents, i, g);
    DrawFooter(p, g, footer, 2 + i, total);
  }
  for (int i = 0; i < body.pageCount(); ++i) {
    writer.newPage();
    DrawPage(p, body, i, g);
    DrawFooter(p, g, footer, firstBody + i, total);
  }
  p.end();
  std::printf("%s: %d pages\n", out.toLocal8Bit().constData(), total);
  return 0;
}

int WriteTemplateFile(const std::string& sourcePath, const std::string& out) {
  std::string source;
  if (!ReadFile(sourcePath, source)) {
    std::fprintf(stderr, "render_manual: cannot read %s\n", sourcePath.c_str());
    return 1;
  }
  const std::string name = sourcePath.substr(sourcePath.find_last_of('/') + 1);
  std::ofstream(out, std::ios::binary) << ks::manual::WriteTemplate(ks::manual::SplitUnits(source), name);
  return 0;
}

int Check(const std::string& sourcePath, const std::string& po, const std::string& programPo) {
  std::string source;
  if (!ReadFile(sourcePath, source)) {
    std::fprintf(stderr, "render_manual: cannot read %s\n", sourcePath.c_str());
    return 1;
  }
  ks::manual::Catalogue cat;
  if (!ReadCatalogue(po, cat)) return 1;
  const std::vector<Unit> units = ks::manual::SplitUnits(source);
  const ks::manual::Translated t = ks::manual::Translate(units, cat);
  ListFaults(t, sourcePath, po);
  std::vector<std::string> names, english, german;
  if (!programPo.empty()) {
    ks::manual::Catalogue program;
    if (!ReadCatalogue(programPo, program)) return 1;
    names = ks::manual::NameFaults(units, t, program);
    for (const std::string& f : names)
      std::fprintf(stderr, "%s:%s (the program's text, %s)\n", sourcePath.c_str(), f.c_str(), programPo.c_str());
    english = ks::manual::UnknownNames(units, nullptr, program);
    for (const std::string& f : english)
      std::fprintf(stderr, "%s:%s: the English program shows no such text\n", sourcePath.c_str(), f.c_str());
    german = ks::manual::UnknownNames(units, &t, program);
    for (const std::string& f : german)
      std::fprintf(stderr, "%s:%s: the translated program shows no such text (%s)\n", sourcePath.c_str(), f.c_str(),
                   po.c_str());
  }
  if (t.missing.empty() && t.stale.empty() && names.empty() && english.empty() && german.empty()) return 0;
  std::fprintf(stderr,
               "%zu paragraphs without a translation, %zu entries the source no longer has, %zu names not as the "
               "program shows them, %zu names the program does not show (%zu English, %zu translated)\n",
               t.missing.size(), t.stale.size(), names.size(), english.size() + german.size(), english.size(),
               german.size());
  return 1;
}

}  // namespace

// The time a reproducible build stamps on what it makes: SOURCE_DATE_EPOCH
// when the builder sets it, else the date of the changelog's first entry
// (its line " -- NAME <MAIL>  DATE"), as Debian's packaging takes it. -1
// when there is neither.
static long long BuildEpoch(const std::string& changelog) {
  if (const char* e = std::getenv("SOURCE_DATE_EPOCH"); e && *e) {
    char* end = nullptr;
    const long long epoch = std::strtoll(e, &end, 10);
    if (end && *end == '\0' && epoch >= 0) return epoch;
  }
  std::ifstream in(changelog);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(" -- ", 0) != 0) continue;
    const size_t at = line.find(">  ");
    if (at == std::string::npos) return -1;
    const QDateTime date = QDateTime::fromString(QString::fromStdString(line.substr(at + 3)), Qt::RFC2822Date);
    return date.isValid() ? date.toSecsSinceEpoch() : -1;
  }
  return -1;
}

// The PDF's /CreationDate, which Qt takes from the clock, set to epoch: the
// same bytes for every build of one source. The date keeps its length (the
// writer ran in UTC, so it ends in "Z"), and with it every offset the file's
// cross-reference table holds.
static bool StampCreationDate(const QString& path, long long epoch) {
  QFile f(path);
  if (!f.open(QIODevice::ReadWrite)) return false;
  QByteArray pdf = f.readAll();
  static const QByteArray kKey = "/CreationDate (D:";
  const qsizetype at = pdf.indexOf(kKey);
  if (at < 0) return false;
  const QByteArray stamp = QDateTime::fromSecsSinceEpoch(epoch, Qt::UTC).toString("yyyyMMddHHmmss").toLatin1() + "Z)";
  const qsizetype from = at + kKey.size();
  if (pdf.mid(from + 14, 2) != "Z)") return false;
  pdf.replace(from, stamp.size(), stamp);
  return f.seek(0) && f.write(pdf) == pdf.size();
}

int main(int argc, char** argv) {
  // Qt's hashes are seeded at random: the fonts of the PDF would come in
  // another order at every run. Its clock is read in UTC (StampCreationDate).
  setenv("QT_HASH_SEED", "0", 1);
  setenv("TZ", "UTC0", 1);
  tzset();
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 3 && args[0] == "--template") return WriteTemplateFile(args[1], args[2]);
  if ((args.size() == 3 || args.size() == 4) && args[0] == "--check")
    return Check(args[1], args[2], args.size() == 4 ? args[3] : std::string());
  std::string source, catalogue, pictures, out, version, changelog;
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--source")
      source = args[i + 1];
    else if (args[i] == "--catalogue")
      catalogue = args[i + 1];
    else if (args[i] == "--pictures")
      pictures = args[i + 1];
    else if (args[i] == "--out")
      out = args[i + 1];
    else if (args[i] == "--version")
      version = args[i + 1];
    else if (args[i] == "--changelog")
      changelog = args[i + 1];
  }
  if (source.empty() || pictures.empty() || out.empty()) {
    std::fprintf(stderr,
                 "usage: render_manual --source MD --pictures DIR --out PDF [--catalogue PO] [--version V]\n"
                 "                     [--changelog DEBIAN_CHANGELOG]\n"
                 "       render_manual --template MD OUT.pot\n"
                 "       render_manual --check MD PO [PROGRAM_PO]\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const int rendered = Render(source, catalogue, QString::fromStdString(pictures), QString::fromStdString(out),
                              QString::fromStdString(version));
  if (rendered != 0) return rendered;
  const long long epoch = BuildEpoch(changelog);
  if (epoch >= 0 && !StampCreationDate(QString::fromStdString(out), epoch)) {
    std::fprintf(stderr, "render_manual: cannot set the creation date of %s\n", out.c_str());
    return 1;
  }
  return 0;
}
