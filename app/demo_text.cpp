/*
 * Holds the text as a list of lines, with a caret, a selection anchor and the first visible line,
 * and knows nothing of windows or pixels. The selection runs between anchor_ and caret_, in either
 * direction. Edits replace it, then put both at the same place and reset preferredCol_, the column
 * that vertical moves aim for. Edits do not scroll; the caller follows them with
 * EnsureCaretVisible.
 */
#include "app/demo_text.h"

#include <algorithm>

namespace klv::app {

namespace {
bool Before(TextPos a, TextPos b) { return a.line < b.line || (a.line == b.line && a.col < b.col); }
}  // namespace

DemoText::DemoText(std::vector<std::string> lines) : lines_(std::move(lines)) {
  // There is at least one line from here on, which the clamping and lines_.back() rely on.
  if (lines_.empty()) lines_.emplace_back();
}

// The anchor may lie after the caret when selecting backwards; these two put the ends in order.
TextPos DemoText::SelStart() const { return Before(anchor_, caret_) ? anchor_ : caret_; }
TextPos DemoText::SelEnd() const { return Before(anchor_, caret_) ? caret_ : anchor_; }

bool DemoText::SelectedColumns(int line, int& from, int& to) const {
  if (!HasSelection()) return false;
  TextPos s = SelStart(), e = SelEnd();
  if (line < s.line || line > e.line) return false;
  int len = static_cast<int>(lines_[size_t(line)].size());
  from = line == s.line ? s.col : 0;
  // The range excludes its end. A fully selected line of 4 characters inside a longer selection
  // gives 0 to 5; a last line selected up to column 0 gives nothing and returns false.
  to = line == e.line ? e.col : len + 1;  // a selected line break shows as one more cell
  return to > from;
}

TextPos DemoText::Clamp(TextPos p) const {
  // The line is limited first, because the column's limit is that line's length. A column equal to
  // the length is valid and means the end of the line.
  p.line = std::clamp(p.line, 0, LineCount() - 1);
  p.col = std::clamp(p.col, 0, static_cast<int>(lines_[size_t(p.line)].size()));
  return p;
}

void DemoText::DeleteSelection() {
  if (!HasSelection()) return;
  TextPos s = SelStart(), e = SelEnd();
  // Copied before the first line is cut, as both may be the same line. Selecting from {0, 2} to
  // {2, 1} in "abcd", "ef", "ghij" leaves the single line "abhij".
  std::string tail = lines_[size_t(e.line)].substr(size_t(e.col));
  lines_[size_t(s.line)].resize(size_t(s.col));
  lines_[size_t(s.line)] += tail;
  lines_.erase(lines_.begin() + s.line + 1, lines_.begin() + e.line + 1);
  caret_ = anchor_ = s;
}

std::string DemoText::SelectedText() const {
  if (!HasSelection()) return {};
  TextPos s = SelStart(), e = SelEnd();
  if (s.line == e.line) return lines_[size_t(s.line)].substr(size_t(s.col), size_t(e.col - s.col));
  std::string out = lines_[size_t(s.line)].substr(size_t(s.col));
  for (int i = s.line + 1; i < e.line; ++i) out += "\r\n" + lines_[size_t(i)];
  out += "\r\n" + lines_[size_t(e.line)].substr(0, size_t(e.col));
  return out;
}

// Accepts "\r\n" as well as a lone "\r" or "\n" as a line break. Pasting "x\r\ny" between "ab" and
// "cd" gives "abx" and "ycd", with the caret after the "y".
void DemoText::InsertText(const std::string& text) {
  DeleteSelection();
  std::string tail = lines_[size_t(caret_.line)].substr(size_t(caret_.col));
  lines_[size_t(caret_.line)].resize(size_t(caret_.col));
  size_t i = 0;
  for (;;) {
    size_t br = text.find_first_of("\r\n", i);
    lines_[size_t(caret_.line)] += text.substr(i, br == std::string::npos ? std::string::npos : br - i);
    if (br == std::string::npos) break;
    i = br + (text.compare(br, 2, "\r\n") == 0 ? 2 : 1);
    lines_.insert(lines_.begin() + caret_.line + 1, std::string());
    ++caret_.line;
  }
  // Taken before the tail is added back, so the caret ends up right after the inserted text.
  caret_.col = static_cast<int>(lines_[size_t(caret_.line)].size());
  lines_[size_t(caret_.line)] += tail;
  anchor_ = caret_;
  preferredCol_ = caret_.col;
}

void DemoText::SelectAll() {
  anchor_ = TextPos{0, 0};
  caret_ = TextPos{LineCount() - 1, static_cast<int>(lines_.back().size())};
  preferredCol_ = caret_.col;
}

void DemoText::Type(char ch) {
  DeleteSelection();
  // Fetched after DeleteSelection, which may erase lines and make an earlier reference invalid.
  std::string& line = lines_[size_t(caret_.line)];
  line.insert(line.begin() + caret_.col, ch);
  ++caret_.col;
  anchor_ = caret_;
  preferredCol_ = caret_.col;
}

void DemoText::NewLine() {
  DeleteSelection();
  std::string& line = lines_[size_t(caret_.line)];
  // A copy of its own, because inserting into lines_ can move the strings and leave the reference
  // dangling.
  std::string tail = line.substr(size_t(caret_.col));
  line.resize(size_t(caret_.col));
  lines_.insert(lines_.begin() + caret_.line + 1, tail);
  caret_ = anchor_ = TextPos{caret_.line + 1, 0};
  preferredCol_ = 0;
}

void DemoText::Backspace() {
  if (HasSelection()) {
    DeleteSelection();
  } else if (caret_.col > 0) {
    lines_[size_t(caret_.line)].erase(size_t(caret_.col - 1), 1);
    --caret_.col;
  } else if (caret_.line > 0) {
    // The old length of the upper line is where the two lines meet, so it is read before they are
    // joined. At the very start of the text nothing happens.
    int col = static_cast<int>(lines_[size_t(caret_.line - 1)].size());
    lines_[size_t(caret_.line - 1)] += lines_[size_t(caret_.line)];
    lines_.erase(lines_.begin() + caret_.line);
    caret_ = TextPos{caret_.line - 1, col};
  }
  anchor_ = caret_;
  preferredCol_ = caret_.col;
}

void DemoText::Delete() {
  if (HasSelection()) {
    DeleteSelection();
  } else {
    std::string& line = lines_[size_t(caret_.line)];
    if (caret_.col < static_cast<int>(line.size())) {
      line.erase(size_t(caret_.col), 1);
    } else if (caret_.line + 1 < LineCount()) {
      line += lines_[size_t(caret_.line + 1)];
      lines_.erase(lines_.begin() + caret_.line + 1);
    }
  }
  anchor_ = caret_;
  preferredCol_ = caret_.col;
}

void DemoText::MoveCaret(Move move, bool extend, int visibleLines) {
  TextPos p = caret_;
  // One line less than the view shows, so a line stays in sight for orientation: 20 visible lines
  // move by 19.
  int page = std::max(1, visibleLines - 1);
  bool vertical = false;
  switch (move) {
    case Move::Left:
      // Without Shift, a selection collapses to its left end instead of moving one character
      // further; Right does the same with the right end.
      if (!extend && HasSelection()) {
        p = SelStart();
      } else if (p.col > 0) {
        --p.col;
      } else if (p.line > 0) {
        --p.line;
        p.col = static_cast<int>(lines_[size_t(p.line)].size());
      }
      break;
    case Move::Right:
      if (!extend && HasSelection()) {
        p = SelEnd();
      } else if (p.col < static_cast<int>(lines_[size_t(p.line)].size())) {
        ++p.col;
      } else if (p.line + 1 < LineCount()) {
        ++p.line;
        p.col = 0;
      }
      break;
    case Move::Up: p.line -= 1; vertical = true; break;
    case Move::Down: p.line += 1; vertical = true; break;
    case Move::PageUp: p.line -= page; vertical = true; break;
    case Move::PageDown: p.line += page; vertical = true; break;
    case Move::Home: p.col = 0; break;
    case Move::End: p.col = static_cast<int>(lines_[size_t(p.line)].size()); break;
    case Move::DocStart: p = TextPos{0, 0}; break;
    case Move::DocEnd:
      p.line = LineCount() - 1;
      p.col = static_cast<int>(lines_.back().size());
      break;
  }
  // Going down from column 10 through a 4-character line puts the caret at 4 there, but back at 10
  // on the next long line, because vertical moves leave preferredCol_ unchanged.
  if (vertical) p.col = preferredCol_;
  caret_ = Clamp(p);
  if (!vertical) preferredCol_ = caret_.col;
  if (!extend) anchor_ = caret_;
  // The view scrolls by the same page as the caret, so the caret tends to keep its row on screen.
  if (move == Move::PageUp) ScrollBy(-page, visibleLines);
  if (move == Move::PageDown) ScrollBy(page, visibleLines);
  EnsureCaretVisible(visibleLines);
}

void DemoText::SetCaret(TextPos pos, bool extend) {
  caret_ = Clamp(pos);
  if (!extend) anchor_ = caret_;
  preferredCol_ = caret_.col;
}

void DemoText::Select(TextPos anchor, TextPos caret) {
  anchor_ = Clamp(anchor);
  caret_ = Clamp(caret);
  preferredCol_ = caret_.col;
}

int DemoText::MaxTop(int visibleLines) const {
  // With 60 lines and 20 visible the last Top is 40; a text shorter than the view always starts at
  // 0.
  return std::max(0, LineCount() - std::max(1, visibleLines));
}

void DemoText::ScrollTo(int top, int visibleLines) {
  top_ = std::clamp(top, 0, MaxTop(visibleLines));
}

void DemoText::EnsureCaretVisible(int visibleLines) {
  int visible = std::max(1, visibleLines);
  if (caret_.line < top_) ScrollTo(caret_.line, visibleLines);
  else if (caret_.line >= top_ + visible) ScrollTo(caret_.line - visible + 1, visibleLines);
}

}  // namespace klv::app
