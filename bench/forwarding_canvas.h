// A print canvas that hands every call on to another, for the benchmarks
// that watch what a printer draws (they override what they watch).
#pragma once

#include <string>

#include "app/reports/dialog/print_canvas.h"

namespace ks::bench {

// Wraps a canvas and passes the drawing, font and page calls straight to it with their arguments
// unchanged, returning its own answers for page size and text measures. A subclass overrides just
// the calls it wants to watch and repeats them on to_ to keep the drawing going; the rest still
// reach the wrapped canvas.
class ForwardingCanvas : public reports::PrintCanvas {
 public:
  explicit ForwardingCanvas(reports::PrintCanvas& to) : to_(to) {}
  int PageWidth() const override { return to_.PageWidth(); }
  int PageHeight() const override { return to_.PageHeight(); }
  void SetFontSize(int points) override { to_.SetFontSize(points); }
  void SetBold(bool bold) override { to_.SetBold(bold); }
  int TextWidth(const std::string& text) override { return to_.TextWidth(text); }
  int TextHeight(const std::string& text) override { return to_.TextHeight(text); }
  void TextOut(int x, int y, const std::string& text) override { to_.TextOut(x, y, text); }
  void SetPenWidth(int width) override { to_.SetPenWidth(width); }
  void SetBrushClear(bool clear) override { to_.SetBrushClear(clear); }
  void Rectangle(const reports::PrintRect& r) override { to_.Rectangle(r); }
  void Line(int x0, int y0, int x1, int y1) override { to_.Line(x0, y0, x1, y1); }
  void StretchImage(const reports::PrintRect& r, const reports::PrintImage& i) override { to_.StretchImage(r, i); }
  void FillWhite(const reports::PrintRect& r) override { to_.FillWhite(r); }
  void NewPage() override { to_.NewPage(); }

 protected:
  // Borrowed, not owned: the wrapped canvas has to outlive this object. Protected, so that an
  // override can still draw through it.
  reports::PrintCanvas& to_;
};

}  // namespace ks::bench
