// What every printer of the suite draws on: a page canvas in device units
// (fonts by point size, texts, pen, brush, rectangles, lines, stretched
// images, new pages), and the print job around it (page count, abort, the
// "printing" flag). The QPainter backend prints on a QPrinter; the recording
// backend lists each operation with its coordinates for the tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ks::reports {

struct PrintRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const PrintRect&) const = default;
};

// A decoded picture as the backend keeps it (the QPainter backend a QImage).
struct PrintImage {
  int width = 0;
  int height = 0;
  std::shared_ptr<const void> pixels;
};

class PrintCanvas {
 public:
  virtual ~PrintCanvas() = default;
  // The page size in device units.
  virtual int PageWidth() const = 0;
  virtual int PageHeight() const = 0;
  virtual void SetFontSize(int points) = 0;
  virtual void SetBold(bool bold) = 0;
  virtual int TextWidth(const std::string& text) = 0;  // UTF-8
  virtual int TextHeight(const std::string& text) = 0;
  // The text's top-left corner at (x, y).
  virtual void TextOut(int x, int y, const std::string& text) = 0;
  virtual void SetPenWidth(int width) = 0;
  // A clear (hollow) brush, or a solid white one.
  virtual void SetBrushClear(bool clear) = 0;
  virtual void Rectangle(const PrintRect& r) = 0;
  virtual void Line(int x0, int y0, int x1, int y1) = 0;
  virtual void StretchImage(const PrintRect& r, const PrintImage& image) = 0;
  virtual void NewPage() = 0;
  // Fills r white without an outline (the recording backend keeps it as a
  // rectangle with a solid brush).
  virtual void FillWhite(const PrintRect& r) {
    SetBrushClear(false);
    Rectangle(r);
    SetBrushClear(true);
  }
};

// One print job on a canvas: page 1 when it begins, one more per new page.
class PrintJob {
 public:
  explicit PrintJob(PrintCanvas& canvas) : canvas_(canvas) {}
  PrintCanvas& canvas() { return canvas_; }
  void Begin() {
    printing_ = true;
    aborted_ = false;
    pageNumber_ = 1;
  }
  void NewPage() {
    canvas_.NewPage();
    ++pageNumber_;
  }
  void End() { printing_ = false; }
  void Abort() {
    aborted_ = true;
    printing_ = false;
  }
  bool printing() const { return printing_; }
  bool aborted() const { return aborted_; }
  int pageNumber() const { return pageNumber_; }
  int pageCount() const { return pageNumber_; }

 private:
  PrintCanvas& canvas_;
  bool printing_ = false;
  bool aborted_ = false;
  int pageNumber_ = 0;
};

// The recording backend: fixed text metrics (a text is 2 x size units wide
// per character and 4 x size units high), every drawing call kept in order.
class RecordingCanvas : public PrintCanvas {
 public:
  enum class Op { Text, Rectangle, Line, Image, NewPage };
  struct Entry {
    Op op;
    PrintRect rect;  // text: (x, y, x + width, y + height); line: its two ends
    std::string text;
    int fontSize = 0;
    bool bold = false;
    int penWidth = 0;
    bool brushClear = false;
    int page = 1;
  };

  RecordingCanvas(int width, int height) : width_(width), height_(height) {}
  int PageWidth() const override { return width_; }
  int PageHeight() const override { return height_; }
  void SetFontSize(int points) override { fontSize_ = points; }
  void SetBold(bool bold) override { bold_ = bold; }
  int TextWidth(const std::string& text) override;
  int TextHeight(const std::string& text) override;
  void TextOut(int x, int y, const std::string& text) override;
  void SetPenWidth(int width) override { penWidth_ = width; }
  void SetBrushClear(bool clear) override { brushClear_ = clear; }
  void Rectangle(const PrintRect& r) override;
  void Line(int x0, int y0, int x1, int y1) override;
  void StretchImage(const PrintRect& r, const PrintImage& image) override;
  void NewPage() override;

  int fontSize() const { return fontSize_; }
  bool bold() const { return bold_; }
  int penWidth() const { return penWidth_; }
  bool brushClear() const { return brushClear_; }
  const std::vector<Entry>& entries() const { return entries_; }
  // The texts drawn, in order (of one page when page > 0).
  std::vector<const Entry*> Texts(int page = 0) const;
  const Entry* FindText(const std::string& text) const;
  int pages() const { return page_; }

 private:
  Entry Make(Op op, const PrintRect& r, std::string text = {}) const;
  int width_, height_;
  int fontSize_ = 10;
  bool bold_ = false;
  int penWidth_ = 1;
  bool brushClear_ = false;
  int page_ = 1;
  std::vector<Entry> entries_;
};

}  // namespace ks::reports
