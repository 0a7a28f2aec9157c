// The text-editing core that every text field shares: the "Edit" window class, the
// class library's TCustomEdit and TMemo, and whatever edits text in a box later (combo
// boxes, in-place editors, find boxes). It holds the text, the caret and the selection
// as byte offsets, one level of undo, and knows typing within a length limit, word and
// character steps, lines of a multi-line text (CR LF), and what goes to and comes from
// the clipboard. Drawing, keys and messages stay with the window or control.
#pragma once

#include <cstddef>
#include <string>

namespace klv::platform {

class TextEditCore {
 public:
  explicit TextEditCore(bool multiLine = false) : multiLine_(multiLine) {}

  bool MultiLine() const { return multiLine_; }
  // A UTF-8 core (the wide edits' text): a character is its whole sequence, so the caret,
  // the selection's ends and a limit's cut never fall inside one; the limit counts UTF-16
  // units, as an edit window does.
  bool Utf8() const { return utf8_; }
  void SetUtf8(bool utf8) { utf8_ = utf8; }
  const std::string& Text() const { return text_; }
  size_t Size() const { return text_.size(); }
  // Text set by the program: taken as it stands (a multi-line core turns every line
  // break into CR LF), caret and anchor to the start, nothing to undo.
  void SetText(std::string text);
  // The same, keeping the caret and the anchor on their lines and columns where the
  // new text still has them (lines changed by the program under a memo).
  void SetTextKeepPlace(std::string text);

  // 0: no limit.
  size_t Limit() const { return limit_; }
  void SetLimit(size_t limit) { limit_ = limit; }

  // Selection: it runs between the anchor and the caret.
  size_t Caret() const { return caret_; }
  size_t Anchor() const { return anchor_; }
  size_t SelStart() const { return caret_ < anchor_ ? caret_ : anchor_; }
  size_t SelEnd() const { return caret_ < anchor_ ? anchor_ : caret_; }
  size_t SelLength() const { return SelEnd() - SelStart(); }
  bool HasSelection() const { return caret_ != anchor_; }
  std::string SelText() const { return text_.substr(SelStart(), SelLength()); }
  // Both ends are kept inside the text and never between the CR and LF of a break.
  void SetSel(size_t anchor, size_t caret);
  // Moves the caret; without extend the anchor follows (the selection goes).
  void MoveCaret(size_t to, bool extend);
  void SelectAll() { SetSel(0, text_.size()); }

  // Replaces the selection with s as the program does (no limit); the caret goes after
  // the new text. Undoable: the text before can be had back with Undo. False when the
  // text stays as it was.
  bool ReplaceSel(std::string s, bool undoable = true);
  // Replaces the selection with s as typing does: a single-line core keeps s up to its
  // first line break, the limit cuts what does not fit (never half a line break).
  struct Typed {
    bool changed = false;
    bool truncated = false;  // the limit cut s
  };
  Typed TypeText(std::string s, bool undoable = true);

  bool CanUndo() const { return canUndo_; }
  void EmptyUndo() { canUndo_ = false; }
  // Swaps the text with the one before the last undoable change (so a second Undo
  // redoes it); the caret goes where it was. False when there is nothing to undo.
  bool Undo();

  // Steps: one character (a CR LF is one), one word (words are runs of letters, digits
  // and other characters that are neither blank nor punctuation).
  size_t CharLeft(size_t p) const;
  size_t CharRight(size_t p) const;
  size_t WordLeft(size_t p) const;
  size_t WordRight(size_t p) const;
  // The end of the word that p is in or before (a double click selects [WordLeft, WordEnd)).
  size_t WordEnd(size_t p) const;
  static bool IsWordChar(unsigned char c);

  // Lines (a single-line core has one).
  int LineCount() const;
  int LineOf(size_t p) const;
  size_t LineStart(int line) const;
  size_t LineLength(int line) const;
  size_t ColumnOf(size_t p) const { return p - LineStart(LineOf(p)); }
  // The offset of a line and column, both clamped into the text.
  size_t PosOf(int line, size_t column) const;

  // What the clipboard gets for the selection: nothing from a password field.
  std::string CopyText(bool password) const { return password ? std::string() : SelText(); }
  // What a pasted text becomes: its first line in a single-line core, CR LF breaks in
  // a multi-line one.
  std::string PasteText(const std::string& clip) const;
  // Every CR, LF or CR LF made one CR LF.
  static std::string WithCrLf(const std::string& s);

 private:
  size_t Snap(size_t p) const;

  bool multiLine_;
  bool utf8_ = false;
  std::string text_;
  size_t anchor_ = 0, caret_ = 0;
  size_t limit_ = 0;
  std::string undoText_;
  size_t undoCaret_ = 0;
  bool canUndo_ = false;
};

}  // namespace klv::platform
