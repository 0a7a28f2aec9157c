// The demo window's text: lines of Windows-1251 text with a caret, a selection within the
// text and the first visible line. Kept apart from the window so it is tested on its own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace klv::app {

struct TextPos {
  int line = 0;
  int col = 0;
  bool operator==(const TextPos&) const = default;
};

class DemoText {
 public:
  explicit DemoText(std::vector<std::string> lines);

  const std::vector<std::string>& Lines() const { return lines_; }
  int LineCount() const { return static_cast<int>(lines_.size()); }
  TextPos Caret() const { return caret_; }
  TextPos Anchor() const { return anchor_; }
  int Top() const { return top_; }

  // The selection in order (start <= end); empty when the anchor is at the caret.
  bool HasSelection() const { return !(anchor_ == caret_); }
  TextPos SelStart() const;
  TextPos SelEnd() const;
  // The selected columns of one line, [from, to) (to may be past the text: the line break
  // is selected); false when nothing of that line is selected.
  bool SelectedColumns(int line, int& from, int& to) const;

  // The selected text, lines joined by CR LF.
  std::string SelectedText() const;

  // Editing at the caret; a selection is replaced by what is typed.
  void Type(char ch);         // a printable Windows-1251 character
  // Inserts text whose lines end in CR LF, LF or CR; the caret ends after it.
  void InsertText(const std::string& text);
  void SelectAll();
  void NewLine();
  void Backspace();
  void Delete();

  enum class Move { Left, Right, Up, Down, Home, End, PageUp, PageDown, DocStart, DocEnd };
  // Moves the caret; `extend` keeps the anchor (Shift held), else the selection ends.
  void MoveCaret(Move move, bool extend, int visibleLines);
  // Puts the caret at a line and column (clamped to the text).
  void SetCaret(TextPos pos, bool extend);
  void Select(TextPos anchor, TextPos caret);

  // Scrolling: the first visible line, clamped so that the last page is full.
  void ScrollTo(int top, int visibleLines);
  void ScrollBy(int lines, int visibleLines) { ScrollTo(top_ + lines, visibleLines); }
  int MaxTop(int visibleLines) const;
  void EnsureCaretVisible(int visibleLines);

 private:
  TextPos Clamp(TextPos p) const;
  void DeleteSelection();

  std::vector<std::string> lines_;
  TextPos caret_;
  TextPos anchor_;
  int top_ = 0;
  int preferredCol_ = 0;  // the column Up/Down keep to
};

}  // namespace klv::app
