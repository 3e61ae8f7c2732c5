#include "app/reports/dialog/print_canvas.h"

namespace ks::reports {

namespace {

// Characters, not bytes, of a UTF-8 text.
int CharacterCount(const std::string& text) {
  int n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

int RecordingCanvas::TextWidth(const std::string& text) { return CharacterCount(text) * 2 * fontSize_; }

int RecordingCanvas::TextHeight(const std::string& /*text*/) { return 4 * fontSize_; }

RecordingCanvas::Entry RecordingCanvas::Make(Op op, const PrintRect& r, std::string text) const {
  return Entry{op, r, std::move(text), fontSize_, bold_, penWidth_, brushClear_, page_};
}

void RecordingCanvas::TextOut(int x, int y, const std::string& text) {
  const PrintRect r{x, y, x + TextWidth(text), y + TextHeight(text)};
  entries_.push_back(Make(Op::Text, r, text));
}

void RecordingCanvas::Rectangle(const PrintRect& r) { entries_.push_back(Make(Op::Rectangle, r)); }

void RecordingCanvas::Line(int x0, int y0, int x1, int y1) { entries_.push_back(Make(Op::Line, {x0, y0, x1, y1})); }

void RecordingCanvas::StretchImage(const PrintRect& r, const PrintImage& image) {
  entries_.push_back(Make(Op::Image, r, std::to_string(image.width) + "x" + std::to_string(image.height)));
}

void RecordingCanvas::NewPage() {
  entries_.push_back(Make(Op::NewPage, {}));
  ++page_;
}

std::vector<const RecordingCanvas::Entry*> RecordingCanvas::Texts(int page) const {
  std::vector<const Entry*> out;
  for (const Entry& e : entries_)
    if (e.op == Op::Text && (page == 0 || e.page == page)) out.push_back(&e);
  return out;
}

const RecordingCanvas::Entry* RecordingCanvas::FindText(const std::string& text) const {
  for (const Entry& e : entries_)
    if (e.op == Op::Text && e.text == text) return &e;
  return nullptr;
}

}  // namespace ks::reports
