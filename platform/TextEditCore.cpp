/*
 * Edits one string held in memory, with the caret and the anchor as byte offsets into it. Typing
 * enters at TypeText, which cuts the input to what the line rule and the limit allow and hands it
 * to ReplaceSel, where the text is spliced and the undo state saved. A multi-line core passes
 * incoming text through WithCrLf, so the line methods need to look for CR LF pairs alone. Offsets
 * given to SetSel and MoveCaret go through Snap, which moves them back to a character boundary.
 */
#include "platform/TextEditCore.h"

#include <algorithm>
#include <cstring>

namespace klv::platform {

namespace {
bool IsBreak(char c) { return c == '\r' || c == '\n'; }
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
// What a UTF-8 core's limit counts: UTF-16 units, as an edit window counts its text
// (a character outside the basic plane is two).
size_t Utf16Units(std::string_view s) {
  size_t n = 0;
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    // Continuation bytes add nothing; a lead byte of 0xF0 or above starts a four-byte character,
    // which takes a surrogate pair.
    if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}
// The length of s cut to at most `units` UTF-16 units without splitting a character.
size_t Utf8CutUnits(const std::string& s, size_t units) {
  size_t i = 0, n = 0;
  while (i < s.size()) {
    size_t j = i + 1;
    while (j < s.size() && IsContinuation(s[j])) ++j;
    n += static_cast<unsigned char>(s[i]) >= 0xF0 ? 2 : 1;
    // i still stands before the character that did not fit: "x" and an emoji with 2 units make 1,
    // then 3, so the cut is after "x".
    if (n > units) break;
    i = j;
  }
  return i;
}
}  // namespace

std::string TextEditCore::WithCrLf(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (IsBreak(s[i])) {
      out += "\r\n";
      // Skips the LF of a pair, which would otherwise become a second break.
      if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string TextEditCore::PasteText(const std::string& clip) const {
  if (multiLine_) return WithCrLf(clip);
  return clip.substr(0, clip.find_first_of("\r\n"));
}

size_t TextEditCore::Snap(size_t p) const {
  p = std::min(p, text_.size());
  // Never between the CR and the LF of a line break.
  if (p > 0 && p < text_.size() && text_[p - 1] == '\r' && text_[p] == '\n') --p;
  // The text's end is a valid place and is left alone, as there is no byte there to test.
  if (utf8_)
    while (p > 0 && p < text_.size() && IsContinuation(text_[p])) --p;
  return p;
}

void TextEditCore::SetText(std::string text) {
  text_ = multiLine_ ? WithCrLf(text) : std::move(text);
  anchor_ = caret_ = 0;
  canUndo_ = false;
}

void TextEditCore::SetTextKeepPlace(std::string text) {
  // Lines and columns must be taken before text_ changes, since they are worked out from the old
  // text.
  const int caretLine = LineOf(caret_), anchorLine = LineOf(anchor_);
  const size_t caretCol = ColumnOf(caret_), anchorCol = ColumnOf(anchor_);
  text_ = multiLine_ ? WithCrLf(text) : std::move(text);
  canUndo_ = false;
  anchor_ = PosOf(anchorLine, anchorCol);
  caret_ = PosOf(caretLine, caretCol);
}

void TextEditCore::SetSel(size_t anchor, size_t caret) {
  anchor_ = Snap(anchor);
  caret_ = Snap(caret);
}

void TextEditCore::MoveCaret(size_t to, bool extend) {
  caret_ = Snap(to);
  if (!extend) anchor_ = caret_;
}

bool TextEditCore::ReplaceSel(std::string s, bool undoable) {
  if (multiLine_) s = WithCrLf(s);
  const size_t a = SelStart(), n = SelLength();
  if (n == 0 && s.empty()) return false;
  // Equal text only drops the selection; the saved undo state stays as it was.
  if (text_.compare(a, n, s) == 0) {
    anchor_ = caret_ = a + s.size();
    return false;
  }
  if (undoable) {
    undoText_ = text_;
    undoCaret_ = caret_;
    canUndo_ = true;
  }
  text_.replace(a, n, s);
  anchor_ = caret_ = a + s.size();
  return true;
}

TextEditCore::Typed TextEditCore::TypeText(std::string s, bool undoable) {
  Typed r;
  if (multiLine_)
    s = WithCrLf(s);
  else
    s.resize(std::min(s.size(), s.find_first_of("\r\n")));
  if (limit_ > 0) {
    const auto count = [this](std::string_view t) { return utf8_ ? Utf16Units(t) : t.size(); };
    // The selection is about to go, so its units are free for the new text.
    const size_t kept = count(text_) - count(std::string_view(text_).substr(SelStart(), SelLength()));
    // Text set by the program may already exceed the limit, and the unsigned subtraction would
    // then wrap. With limit 4 and "ab" kept, room is 2 and "cdef" becomes "cd".
    const size_t room = limit_ > kept ? limit_ - kept : 0;
    if (count(s) > room) {
      s.resize(utf8_ ? Utf8CutUnits(s, room) : room);
      if (!s.empty() && s.back() == '\r') s.pop_back();  // never half a line break
      r.truncated = true;
    }
  }
  // With a selection it goes on even if s is empty, so the selected text is still deleted.
  if (s.empty() && !HasSelection()) return r;
  r.changed = ReplaceSel(std::move(s), undoable);
  return r;
}

bool TextEditCore::Undo() {
  if (!canUndo_) return false;
  std::swap(text_, undoText_);
  const size_t now = caret_;
  // Snapped after the swap, because the saved caret belongs to the text just restored.
  anchor_ = caret_ = Snap(undoCaret_);
  undoCaret_ = now;
  return true;
}

size_t TextEditCore::CharLeft(size_t p) const {
  p = Snap(p);
  if (p == 0) return 0;
  if (p >= 2 && text_[p - 1] == '\n' && text_[p - 2] == '\r') return p - 2;
  if (utf8_) return Snap(p - 1);
  return p - 1;
}

size_t TextEditCore::CharRight(size_t p) const {
  p = Snap(p);
  if (p >= text_.size()) return text_.size();
  if (text_[p] == '\r' && p + 1 < text_.size() && text_[p + 1] == '\n') return p + 2;
  if (utf8_) {
    ++p;
    while (p < text_.size() && IsContinuation(text_[p])) ++p;
    return p;
  }
  return p + 1;
}

bool TextEditCore::IsWordChar(unsigned char c) {
  // The test against blank comes first because strchr would also find the terminating zero. Bytes
  // from 0x80 up count as word characters, so a UTF-8 letter is never a word's edge.
  return c > ' ' && !std::strchr(".,;:!?()[]{}<>\"'/\\|-+=*&^%$#@~`", c);
}

size_t TextEditCore::WordLeft(size_t p) const {
  p = std::min(p, text_.size());
  while (p > 0 && !IsWordChar(static_cast<unsigned char>(text_[p - 1]))) --p;
  while (p > 0 && IsWordChar(static_cast<unsigned char>(text_[p - 1]))) --p;
  return p;
}

size_t TextEditCore::WordRight(size_t p) const {
  p = std::min(p, text_.size());
  while (p < text_.size() && IsWordChar(static_cast<unsigned char>(text_[p]))) ++p;
  while (p < text_.size() && !IsWordChar(static_cast<unsigned char>(text_[p]))) ++p;
  return Snap(p);
}

size_t TextEditCore::WordEnd(size_t p) const {
  p = std::min(p, text_.size());
  while (p < text_.size() && IsWordChar(static_cast<unsigned char>(text_[p]))) ++p;
  return p;
}

int TextEditCore::LineCount() const {
  if (!multiLine_) return 1;
  int n = 1;
  for (size_t i = 0; i + 1 < text_.size(); ++i)
    if (text_[i] == '\r' && text_[i + 1] == '\n') ++n;
  return n;
}

int TextEditCore::LineOf(size_t p) const {
  if (!multiLine_) return 0;
  p = std::min(p, text_.size());
  int line = 0;
  for (size_t i = 0; i + 2 <= p; ++i)
    if (text_[i] == '\r' && text_[i + 1] == '\n') ++line;
  return line;
}

size_t TextEditCore::LineStart(int line) const {
  if (!multiLine_ || line <= 0) return 0;
  size_t p = 0;
  for (int l = 0; l < line; ++l) {
    const size_t br = text_.find("\r\n", p);
    if (br == std::string::npos) return p;  // past the last line: its start
    p = br + 2;
  }
  return p;
}

size_t TextEditCore::LineLength(int line) const {
  const size_t start = LineStart(line);
  if (!multiLine_) return text_.size();
  const size_t br = text_.find("\r\n", start);
  return (br == std::string::npos ? text_.size() : br) - start;
}

size_t TextEditCore::PosOf(int line, size_t column) const {
  // LineCount is at least 1, so the range is never empty. LineLength leaves out the break, so a
  // column too large lands before the CR.
  line = std::clamp(line, 0, LineCount() - 1);
  return LineStart(line) + std::min(column, LineLength(line));
}

}  // namespace klv::platform
