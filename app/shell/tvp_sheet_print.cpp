// Print current page on the Spreadsheet page: the spreadsheet printer over
// the view in front, on the painter the command has begun.
#include <QFontMetrics>
#include <QWidget>

#include "app/charts/kit/label_format.h"
#include "app/charts/panel_services.h"
#include "app/charts/record_counts.h"
#include "app/export/export_view.h"
#include "app/model/texts/translated_text_table.h"
#include "app/pages/spreadsheet/sheet_core.h"
#include "app/platform/cp1252.h"
#include "app/reports/dialog/qt_print_canvas.h"
#include "app/reports/sheetprint/sheet_print.h"
#include "app/shell/current_page_frame.h"
#include "app/shell/page_printer.h"

namespace ks::shell {

namespace {

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The print canvas on a painter that is already open on the printer.
class PainterCanvas : public reports::PrintCanvas {
 public:
  // Starts from the painter's current font and gives it a one-unit black pen and no fill, so boxes
  // are plain outlines until the caller changes that. Painter and printer are held by reference
  // and must outlive the canvas.
  PainterCanvas(QPainter& painter, QPrinter& printer) : painter_(painter), printer_(printer), font_(painter.font()) {
    SetPenWidth(1);
    SetBrushClear(true);
  }
  int PageWidth() const override { return printer_.width(); }
  int PageHeight() const override { return printer_.height(); }
  void SetFontSize(int points) override {
    // QFont takes only point sizes above 0, so 0 or less becomes 1.
    font_.setPointSize(points > 0 ? points : 1);
    painter_.setFont(font_);
  }
  void SetBold(bool bold) override {
    font_.setBold(bold);
    painter_.setFont(font_);
  }
  // Measured with the printer as the paint device, so the width is in the same units as PageWidth
  // and the drawing calls.
  int TextWidth(const std::string& text) override { return QFontMetrics(font_, &printer_).horizontalAdvance(Q(text)); }
  int TextHeight(const std::string&) override { return QFontMetrics(font_, &printer_).height(); }
  void TextOut(int x, int y, const std::string& text) override {
    // The caller's y is the top of the text, but drawText wants the baseline: with y 100 and an
    // ascent of 30 the baseline goes to 130.
    painter_.drawText(QPoint(x, y + QFontMetrics(font_, &printer_).ascent()), Q(text));
  }
  void SetPenWidth(int width) override {
    // A new pen each time, so changing the width also brings back solid black.
    QPen pen(Qt::black);
    pen.setWidth(width);
    painter_.setPen(pen);
  }
  void SetBrushClear(bool clear) override { painter_.setBrush(clear ? Qt::NoBrush : QBrush(Qt::white)); }
  void Rectangle(const reports::PrintRect& r) override {
    // A QRect made from two points counts both corners: left 10 and right 20 give a width of 11.
    painter_.drawRect(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)));
  }
  void Line(int x0, int y0, int x1, int y1) override { painter_.drawLine(x0, y0, x1, y1); }
  void StretchImage(const reports::PrintRect& r, const reports::PrintImage& image) override {
    if (!image.pixels) return;
    // The cast is unchecked: pixels must point to a QImage.
    painter_.drawImage(QRect(QPoint(r.left, r.top), QPoint(r.right, r.bottom)),
                       *static_cast<const QImage*>(image.pixels.get()));
  }
  void NewPage() override { printer_.newPage(); }

 private:
  QPainter& painter_;
  QPrinter& printer_;
  QFont font_;
};

// What the spreadsheet printing reads of the view in front.
class PortSheetPrintView : public sheetprint::SheetPrintView {
 public:
  // captions_ stays null when the view is no PanelView; the caption readers then return empty
  // text.
  explicit PortSheetPrintView(view::ViewWindowPort& v) : v_(v), captions_(dynamic_cast<charts::PanelView*>(&v)) {}
  sheetprint::ColumnFlags Boxes() const override {
    // Filled by position, so the order must match the members of ColumnFlags.
    return {v_.PageBoxChecked("CheckDuration"), v_.PageBoxChecked("CheckPhase1"),  v_.PageBoxChecked("CheckPhase2"),
            v_.PageBoxChecked("CheckPhase3"),   v_.PageBoxChecked("CheckNeutral"), v_.PageBoxChecked("CheckTotal")};
  }
  // The texts the spreadsheet page puts into its grid's header.
  std::string GridHeader(int column) const override {
    if (column >= 0 && column <= 2) return texts::TxLine(texts::Memo::CabecerasRejilla, static_cast<size_t>(column));
    static constexpr const char* kBoxes[] = {"CheckPhase1", "CheckPhase2", "CheckPhase3", "CheckNeutral"};
    // After the three fixed columns each channel takes three: columns 3 to 5 give group 0 and 12
    // to 14 give group 3, the neutral. Column 15 gives 4 and falls out as empty text.
    const int g = (column - 3) / 3;
    if (g < 0 || g > 3 || captions_ == nullptr) return {};
    return captions_->ControlCaption(kBoxes[g]) + " " + texts::Tx(texts::Label::CadenaMin);
  }
  double TimeRangeFrom() const override { return v_.WindowStart; }
  double TimeRangeTo() const override { return v_.WindowEnd; }
  char Tipo() const override { return v_.measurement().config.Tipo; }
  int32_t Topol() const override { return v_.measurement().config.Topol; }
  const ks::vector& Items() const override { return v_.measurement().records; }
  std::string WindowCaption() const override {
    // The port is not itself known to be a widget, hence the cross-cast; a view that is none has
    // an empty caption.
    const auto* w = dynamic_cast<const QWidget*>(&v_);
    return w ? w->windowTitle().toStdString() : std::string{};
  }
  bool ChartShown(ViewPanel panel, int channel) const override {
    const charts::GraficosPanel* p = v_.Panel(static_cast<int>(panel));
    // The tests run left to right, so the channel is known to be in range before it indexes the
    // array.
    return p != nullptr && channel >= 0 && channel < charts::kPanelCharts && p->shown[channel];
  }
  bool ChartExists(ViewPanel panel, int channel) const override {
    const charts::GraficosPanel* p = v_.Panel(static_cast<int>(panel));
    return p != nullptr && channel >= 0 && channel < charts::kPanelCharts && p->exists[channel];
  }
  int32_t ScaleExponent(ViewPanel panel, int row, int channel) const override {
    const charts::GraficosPanel* p = v_.Panel(static_cast<int>(panel));
    // Row and channel are both checked before the lookup; anything outside the table, or a missing
    // panel, reads as exponent 0.
    if (p == nullptr || row < 0 || row >= charts::kUnitExponentRows || channel < 0 || channel >= charts::kPanelCharts)
      return 0;
    return p->unitExponent[row][channel];
  }
  bool IsSheetRowHidden(uint8_t code) override {
    const Configuration& c = v_.measurement().config;
    // Also filled by position, from the measurement's configuration; the last member is left
    // empty.
    const spreadsheet::SheetConfig config{c.pm, c.Topol, c.appMode, c.Tipo, c.pd, {}};
    return spreadsheet::IsSheetRowHidden(code, true, config, v_.SheetFilter);
  }
  // The view marks every phase that holds dips, swells or interruptions.
  bool EventPhaseShown(int phase) const override { return phase >= 0 && phase < 8 && v_.DipsSwellsChannels[phase]; }
  // A code without a voltage row reads as 0, because CounterAt absorbs the bad index.
  int32_t VoltageGroupCounter(uint8_t code) const override { return CounterAt(charts::CountersOfCode(code).voltage); }
  int32_t CurrentGroupCounter(uint8_t code) const override { return CounterAt(charts::CountersOfCode(code).current); }
  // EditLoadCurrent's number when it names a load current, else 0.
  double LoadCurrent() const override {
    const auto* e = dynamic_cast<const exporting::ExportView*>(&v_);
    // The text is tested before it is parsed, and a text that passes but does not parse still
    // gives 0.
    if (e == nullptr || !charts::LoadCurrentEntered(e->LoadCurrentText())) return 0;
    return charts::ParseLocaleNumber(e->LoadCurrentText()).value_or(0);
  }
  int32_t Counter(uint8_t code) const override {
    const charts::CodeCounters& c = charts::CountersOfCode(code);
    // A code's own row wins; otherwise the voltage and current groups are added. With own -1,
    // voltage row 4 and current -1, the result is the count in row 4 alone.
    return c.own >= 0 ? CounterAt(c.own) : CounterAt(c.voltage) + CounterAt(c.current);
  }
  std::string CheckPFCaption() const override {
    return captions_ ? captions_->ControlCaption("CheckPF") : std::string{};
  }
  std::string CheckDPFCaption() const override {
    return captions_ ? captions_->ControlCaption("CheckDPF") : std::string{};
  }
  std::string CurrencyText() const override { return text::Utf16ToUtf8(v_.measurement().config.curr); }

 private:
  // Turns a row number outside the table, such as -1 for no counter, into a count of 0, so callers
  // need not check the row first.
  int32_t CounterAt(int row) const { return row >= 0 && row < charts::kCountRows ? v_.Counts.value[row] : 0; }

  view::ViewWindowPort& v_;
  charts::PanelView* captions_;
};

}  // namespace

// Chains the adapters: the canvas draws on the open painter, the job runs on the canvas, the frame
// is built from the job, and the sheet printer reads the view through PortSheetPrintView. The job
// is begun before the frame is made from it. The logo loader is declared ahead of the frame, which
// is given its address, so it is destroyed after it. The logo is noted last, once the printing has
// gone through the frame.
void StandInPagePrinter::PrintSpreadsheetPage(QPainter& painter, QPrinter& printer, view::ViewWindowPort& view) {
  PainterCanvas canvas(painter, printer);
  reports::PrintJob job(canvas);
  job.Begin();
  reports::QtLogoLoader logo;
  reports::PageFrame frame = CurrentPageFrame(job, &logo);
  PortSheetPrintView sheet(view);
  sheetprint::PrintSpreadsheetPage(frame, sheet);
  NoteLogoPrinted(frame);
}

}  // namespace ks::shell
