// The "RichEdit20A" window class in plain-text mode, single- or multi-line (ES_MULTILINE).
// Caret, selection, limit and clipboard texts are TextEditCore's; this file adds what the
// rich edit has beyond "Edit": undo and redo of many steps (each change is recorded as
// position, removed and inserted text, and replayed through the core), lines with a line
// index, a formatting rectangle, the 8-pixel selection bar, change and selection-change
// notifications by event mask, colours, and a switch that refuses dropped text.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/CodePages.h"
#include "platform/TextDrop.h"
#include "platform/TextEditCore.h"
#include "platform/user_internal.h"
#include "platform/win32_richedit.h"

namespace klv::platform::user {

namespace {

// The limit a new window starts with, and the one EM_EXLIMITTEXT puts back when it is sent with
// zero.
constexpr size_t kDefaultLimit = 32767;  // the rich edit's own default
// When one more step is recorded, the oldest is dropped, so undo reaches back 100 steps at most.
constexpr size_t kUndoLevels = 100;
// FormatRect moves the text in by this much, and the mouse handler tests clicks against the same
// width, so both must use this constant.
constexpr int kSelectionBar = 8;

// One change: at Pos, Removed was replaced by Inserted; the selection before it.
struct EditStep {
  // Byte offset of the change, which is the lower end of the selection it replaced. It holds only
  // for the text as it was just before or just after this step, so steps must be replayed strictly
  // last in, first out.
  size_t pos;
  std::string removed, inserted;
  // Kept apart from pos because a selection may run backwards; undo puts back both ends in their
  // old order.
  size_t anchor, caret;
  bool typing;  // one typed character: consecutive ones undo together
};

// The state of one window. WM_NCCREATE allocates it and stores the pointer in the window's extra
// bytes, where DataOf finds it; WM_NCDESTROY deletes it.
struct RichData {
  explicit RichData(bool multiLine) : core(multiLine) { core.SetLimit(kDefaultLimit); }
  TextEditCore core;
  // The latest step is at the back of each. UndoStep moves steps from one to the other, and a
  // newly recorded change empties redo.
  std::vector<EditStep> undo, redo;
  // Byte offsets in ascending order, the first being 0. Read them only after BuildLines, because a
  // change of text just clears linesValid.
  std::vector<size_t> lineStarts;  // rebuilt after changes
  bool linesValid = false;
  int widest = 0;  // the widest line in pixels, measured again after a change
  bool widestValid = false;
  bool hbar = false;  // made with WS_HSCROLL: the bar shows whenever there is room to scroll
  bool modified = false;
  bool refuseDrop = false;
  // A drag that began in the text, and one that began in the selection bar. Both end on button up
  // or when the mouse capture goes elsewhere.
  bool tracking = false, barTracking = false;
  // The line where a selection bar drag began; it stays selected whichever way the mouse goes.
  size_t barAnchorLine = 0;
  // Zero shows the text itself; anything else is drawn in place of each byte, and also stops
  // WM_CUT.
  char password = 0;
  HFONT font = nullptr;
  DWORD eventMask = 0;
  // While true the system window colour is used and bk is ignored. A disabled window is painted in
  // the button face colour in either case.
  bool bkSystem = true;
  COLORREF bk = 0;
  bool autoColor = true;
  COLORREF textColor = 0;
  // False means that FormatRect works the rectangle out from the client area each time, so it
  // follows the window's size; once set, fmt stays fixed.
  bool rectSet = false;
  RECT fmt{0, 0, 0, 0};
  // topLine counts whole lines, not wrapped rows, so the view starts at the first row of some
  // line. hscroll is in pixels and stays 0 while lines wrap.
  int topLine = 0, hscroll = 0;
  // The selection last seen by NotifySelChange, which compares against it so that a refresh
  // without a selection change sends nothing.
  size_t lastSelStart = 0, lastSelEnd = 0;
  int notifyLock = 0;  // while above 0 no EN_CHANGE (text set by the program still sends one)
};

// Null before WM_NCCREATE has stored the pointer and after WM_NCDESTROY has cleared it.
RichData* DataOf(HWND h) { return reinterpret_cast<RichData*>(GetWindowLongPtr(h, 0)); }
DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLong(h, GWL_STYLE)); }
bool MultiLine(HWND h) { return (StyleOf(h) & ES_MULTILINE) != 0; }

// The command is sent, not posted: the parent's handler runs before this returns and may send
// messages back to this window, so the state must be consistent before the call.
void SendCommand(HWND h, WORD code) {
  HWND p = GetParent(h);
  if (p && (StyleOf(h) & WS_CHILD))
    SendMessage(p, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(h)), code), reinterpret_cast<LPARAM>(h));
}

// Only the pair "\r\n" ends a line; a lone "\r" or "\n" stays inside it. "ab\r\ncd" gives the
// starts 0 and 4, and a text ending in a break has an empty last line. A single-line window has
// just the start 0, whatever its text holds.
void BuildLines(RichData* d) {
  if (d->linesValid) return;
  d->lineStarts.clear();
  d->lineStarts.push_back(0);
  const std::string& t = d->core.Text();
  if (d->core.MultiLine()) {
    for (size_t p = t.find("\r\n"); p != std::string::npos; p = t.find("\r\n", p + 2)) d->lineStarts.push_back(p + 2);
  }
  d->linesValid = true;
}

int LineCount(RichData* d) {
  BuildLines(d);
  return static_cast<int>(d->lineStarts.size());
}

int LineOf(RichData* d, size_t p) {
  BuildLines(d);
  auto it = std::upper_bound(d->lineStarts.begin(), d->lineStarts.end(), p);
  return static_cast<int>(it - d->lineStarts.begin()) - 1;
}

// An index out of range is pulled to the first or last line, unlike LineLength, which answers 0
// for it. Callers that must tell a missing line check LineCount first.
size_t LineStart(RichData* d, int line) {
  BuildLines(d);
  line = std::clamp(line, 0, static_cast<int>(d->lineStarts.size()) - 1);
  return d->lineStarts[static_cast<size_t>(line)];
}

size_t LineLength(RichData* d, int line) {
  BuildLines(d);
  if (line < 0 || line >= static_cast<int>(d->lineStarts.size())) return 0;
  const size_t start = d->lineStarts[static_cast<size_t>(line)];
  const size_t end = static_cast<size_t>(line) + 1 < d->lineStarts.size()
                         ? d->lineStarts[static_cast<size_t>(line) + 1] - 2
                         : d->core.Size();
  return end - start;
}

// The text shown for a line (password characters in a password field).
std::string LineText(RichData* d, int line) {
  // The mask replaces byte for byte, so a column in the shown text is still the same column in the
  // real text, and measuring and hit testing work alike for both.
  const size_t start = LineStart(d, line);
  std::string s = d->core.Text().substr(start, LineLength(d, line));
  if (d->password) std::fill(s.begin(), s.end(), d->password);
  return s;
}

// A rectangle set by the program is returned as it is, with no selection bar added. Otherwise it
// is the client area less the bar, if the style has one, and one pixel on the left.
RECT FormatRect(HWND h, RichData* d) {
  if (d->rectSet) return d->fmt;
  RECT r;
  GetClientRect(h, &r);
  if (StyleOf(h) & ES_SELECTIONBAR) r.left += kSelectionBar;
  r.left += 1;
  return r;
}

// Returns the object selected before; the caller must select it back before it releases the DC.
HGDIOBJ SelectFont(HDC dc, RichData* d) {
  return SelectObject(dc, d->font ? d->font : GetStockObject(DEFAULT_GUI_FONT));
}

// At least 1, because callers divide by the result.
int LineHeight(HWND h, RichData* d) {
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectFont(dc, d);
  TEXTMETRICA tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return std::max<int>(1, tm.tmHeight);
}

// Measures the first n bytes in the font now selected into dc. An n past the end is cut to the
// string's length.
int Extent(HDC dc, const std::string& s, size_t n) {
  SIZE sz{0, 0};
  GetTextExtentPoint32(dc, s.data(), static_cast<int>(std::min(n, s.size())), &sz);
  return sz.cx;
}

// Where a line starts in the formatting rectangle: centred or right-aligned lines that
// fit are moved in (ES_CENTER, ES_RIGHT).
int LineIndent(HWND h, HDC dc, const RECT& f, const std::string& s) {
  const DWORD style = StyleOf(h);
  if (!(style & (ES_CENTER | ES_RIGHT))) return 0;
  // The line passed in is one shown row, so each row of a wrapped line is placed by its own width.
  // A row wider than the rectangle starts at its left edge.
  const int room = (f.right - f.left) - Extent(dc, s, s.size());
  if (room <= 0) return 0;
  return (style & ES_RIGHT) ? room : room / 2;
}

// Word wrap: a multi-line window without ES_AUTOHSCROLL breaks its lines into rows that
// fit the formatting rectangle, after the last blank that fits (or inside a word that
// does not fit at all). Rows are worked out for the lines being shown or walked, never
// for the whole text, so a long text costs no more per change than a short one.
bool Wrapping(HWND h) { return (StyleOf(h) & ES_MULTILINE) && !(StyleOf(h) & ES_AUTOHSCROLL); }

// Where each row of a line's shown text starts (the first is 0).
std::vector<size_t> RowsOf(HWND h, HDC dc, const RECT& f, const std::string& s) {
  std::vector<size_t> rows{0};
  if (!Wrapping(h)) return rows;
  // A rectangle that is empty or inside out still gives a width of 1, which keeps the count below
  // above zero.
  const int width = std::max<int>(1, f.right - f.left);
  for (size_t pos = 0; pos < s.size();) {
    int fit = 0;
    SIZE sz{0, 0};
    // No more characters than pixels can fit: a long line is not measured to its end per row.
    const int count = static_cast<int>(std::min<size_t>(s.size() - pos, static_cast<size_t>(width)));
    GetTextExtentExPoint(dc, s.data() + pos, count, width, &fit, nullptr, &sz);
    // A row takes at least one character even if none fits; without this pos would not advance and
    // the loop would not end.
    size_t end = pos + static_cast<size_t>(std::max(fit, 1));
    if (end >= s.size()) break;
    const size_t blank = s.rfind(' ', end - 1);
    // "one two three" with 9 characters fitting gives end 9; the last blank before it is at 7, so
    // the row is "one two " and the next starts at 8. If the character at end is itself a blank,
    // the word fits exactly and the row is cut there. A blank before pos belongs to an earlier row
    // and is not used.
    if (blank != std::string::npos && blank >= pos && blank + 1 < end + 1 && s[end] != ' ') end = blank + 1;
    rows.push_back(end);
    pos = end;
  }
  return rows;
}

int RowCount(HWND h, RichData* d, HDC dc, const RECT& f, int line) {
  // Without wrapping the answer is 1 and nothing is measured, so long texts stay cheap to walk.
  return Wrapping(h) ? static_cast<int>(RowsOf(h, dc, f, LineText(d, line)).size()) : 1;
}

// The row of column col in rows.
size_t RowOf(const std::vector<size_t>& rows, size_t col) {
  // With rows starting at 0 and 8, column 7 is in row 0 and column 8 in row 1: a column on the
  // boundary counts as the start of the lower row.
  return static_cast<size_t>(std::upper_bound(rows.begin(), rows.end(), col) - rows.begin()) - 1;
}

// Rows from the top line's first row to line's first row (negative above the top).
int RowsFromTop(HWND h, RichData* d, HDC dc, const RECT& f, int line) {
  if (!Wrapping(h)) return line - d->topLine;
  int n = 0;
  // At most one of these two loops runs: the first for a line below the top, the second for one
  // above it.
  for (int l = d->topLine; l < line; ++l) n += RowCount(h, d, dc, f, l);
  for (int l = line; l < d->topLine; ++l) n -= RowCount(h, d, dc, f, l);
  return n;
}

// The pixel position of offset p, and the offset nearest to a point.
POINT PosToPoint(HWND h, RichData* d, size_t p) {
  // Goes from offset to line, then to column, then to row, and measures only the part of the row
  // before the column. The result may lie outside the formatting rectangle, even at negative
  // coordinates, when the offset is scrolled out of view; ShowCaretAt relies on this to see how
  // far to scroll.
  const int line = LineOf(d, p);
  const RECT f = FormatRect(h, d);
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectFont(dc, d);
  const std::string s = LineText(d, line);
  const std::vector<size_t> rows = RowsOf(h, dc, f, s);
  // An offset between "\r" and "\n" gives a column one past the shown text; Extent cuts it, so the
  // position is the end of the row.
  const size_t col = p - LineStart(d, line);
  const size_t r = RowOf(rows, col);
  const size_t rowEnd = r + 1 < rows.size() ? rows[r + 1] : s.size();
  const std::string row = s.substr(rows[r], rowEnd - rows[r]);
  const int x = Extent(dc, row, col - rows[r]) + LineIndent(h, dc, f, row);
  const int y = RowsFromTop(h, d, dc, f, line) + static_cast<int>(r);
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return POINT{f.left + x - d->hscroll, f.top + y * LineHeight(h, d)};
}

size_t PointToPos(HWND h, RichData* d, int x, int y) {
  const RECT f = FormatRect(h, d);
  const int lh = LineHeight(h, d);
  // Division rounds toward zero, so points above the rectangle need one row more. With a line
  // height of 16, 5 pixels below the top is row 0, and 5 pixels above would also give 0 but
  // becomes -1.
  int target = (y - f.top) / lh - (y < f.top ? 1 : 0);  // rows from the top row
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectFont(dc, d);
  const int last = LineCount(d) - 1;
  int line = std::clamp(d->topLine, 0, last);
  // Walk rows up or down from the top line to the line holding the target row.
  while (target < 0 && line > 0) target += RowCount(h, d, dc, f, --line);
  // Still negative here means the point is above the very first row, which then takes it.
  target = std::max(target, 0);
  std::vector<size_t> rows;
  std::string s;
  for (;;) {
    s = LineText(d, line);
    rows = RowsOf(h, dc, f, s);
    // The last line also ends the walk, so a point below the text lands in that line's last row.
    if (target < static_cast<int>(rows.size()) || line == last) break;
    target -= static_cast<int>(rows.size());
    ++line;
  }
  const size_t r = std::min(static_cast<size_t>(target), rows.size() - 1);
  const size_t rowEnd = r + 1 < rows.size() ? rows[r + 1] : s.size();
  const std::string row = s.substr(rows[r], rowEnd - rows[r]);
  // The wanted x counted from the row's own left edge: PosToPoint's sum turned round, so scrolling
  // and indent must be treated the same in both.
  const int want = x - f.left + d->hscroll - LineIndent(h, dc, f, row);
  size_t best = 0;
  int prev = 0;
  for (size_t i = 1; i <= row.size(); ++i) {
    const int cur = Extent(dc, row, i);
    // A character is passed once the point reaches its middle. If one spans 10 to 18 pixels, 13
    // gives the offset before it and 14 the offset after it.
    if (want < (prev + cur) / 2) break;
    best = i;
    prev = cur;
  }
  // The end of a wrapped row is the start of the next one: stay on this row.
  if (r + 1 < rows.size() && best == row.size() && best > 0) --best;
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  return LineStart(d, line) + rows[r] + best;
}

// The new selection is stored before the event mask is looked at, so a change made while the event
// was off is not reported later, and before the message is sent, so a parent that causes another
// refresh in its handler does not get the same change twice.
void NotifySelChange(HWND h, RichData* d) {
  const size_t a = d->core.SelStart(), b = d->core.SelEnd();
  if (a == d->lastSelStart && b == d->lastSelEnd) return;
  d->lastSelStart = a;
  d->lastSelEnd = b;
  if (!(d->eventMask & ENM_SELCHANGE)) return;
  HWND p = GetParent(h);
  if (!p) return;
  SELCHANGE sc{};
  sc.nmhdr.hwndFrom = h;
  sc.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(h));
  sc.nmhdr.code = EN_SELCHANGE;
  sc.chrg.cpMin = static_cast<LONG>(a);
  sc.chrg.cpMax = static_cast<LONG>(b);
  sc.seltyp = a == b ? SEL_EMPTY : SEL_TEXT;
  SendMessage(p, WM_NOTIFY, sc.nmhdr.idFrom, reinterpret_cast<LPARAM>(&sc));
}

// The widest line in pixels: the horizontal range of a window that does not wrap.
int WidestLine(HWND h, RichData* d) {
  // Measuring every line is the costly part, so the result is kept. Whatever changes the text or
  // the font must clear widestValid.
  if (d->widestValid) return d->widest;
  HDC dc = GetDC(h);
  HGDIOBJ old = SelectFont(dc, d);
  int w = 0;
  for (int line = 0, n = LineCount(d); line < n; ++line) {
    const std::string s = LineText(d, line);
    w = std::max(w, Extent(dc, s, s.size()));
  }
  SelectObject(dc, old);
  ReleaseDC(h, dc);
  d->widest = w;
  d->widestValid = true;
  return w;
}

// How far the text can scroll left: the widest line and the caret after it, less the
// formatting rectangle's width (nothing while lines wrap).
int HScrollLimit(HWND h, RichData* d) {
  if (Wrapping(h)) return 0;
  const RECT f = FormatRect(h, d);
  // The one extra pixel leaves room for the caret at the line's end. A widest line of 300 in a
  // rectangle 200 wide can scroll by 101.
  return std::max(0, WidestLine(h, d) + 1 - (f.right - f.left));
}

// The horizontal scroll bar shows the widest line against the rectangle's width.
void UpdateHScrollBar(HWND h, RichData* d) {
  if (!d->hbar) return;
  const RECT f = FormatRect(h, d);
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | ((StyleOf(h) & ES_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0);
  si.nMin = 0;
  // A scroll bar's furthest position is nMax - nPage + 1, here 300 - 200 + 1 = 101 for the same
  // widths as in HScrollLimit, so the thumb and the clamp in WM_HSCROLL agree. With wrapping the
  // range is 0 and there is nothing to scroll.
  si.nMax = Wrapping(h) ? 0 : WidestLine(h, d);
  si.nPage = static_cast<UINT>(std::max<int>(1, f.right - f.left));
  si.nPos = d->hscroll;
  SetScrollInfo(h, SB_HORZ, &si, TRUE);
}

// Keeps the caret inside the formatting rectangle and places the system caret.
void ShowCaretAt(HWND h, RichData* d) {
  // Scrolls in order: first by whole lines, then by lines again for wrapped rows, then sideways.
  // Each step uses the position left by the one before, and the scroll bars and the system caret
  // come last, when topLine and hscroll are final.
  const RECT f = FormatRect(h, d);
  const int lh = LineHeight(h, d);
  const int rows = std::max(1, static_cast<int>((f.bottom - f.top) / lh));
  const int line = LineOf(d, d->core.Caret());
  if (line < d->topLine) d->topLine = line;
  if (line >= d->topLine + rows) d->topLine = line - rows + 1;
  d->topLine = std::max(0, d->topLine);
  POINT pt = PosToPoint(h, d, d->core.Caret());
  // A wrapped caret row below the rectangle: lines scroll off the top.
  while (pt.y + lh > f.bottom && d->topLine < line) {
    // Each step drops all rows of one line, so the position is worked out anew. It stops with the
    // caret's own line at the top, even if that line alone is taller than the rectangle.
    ++d->topLine;
    pt = PosToPoint(h, d, d->core.Caret());
  }
  const int width = f.right - f.left;
  if (Wrapping(h)) {
    d->hscroll = 0;
  } else {
    // Scrolls a quarter of the width further than needed, so typing at the edge does not move the
    // view at every key. In a rectangle 200 wide, a caret 5 pixels past the edge moves the text by
    // 55.
    if (pt.x > f.right - 1) d->hscroll += pt.x - (f.right - 1) + width / 4;
    if (pt.x < f.left) d->hscroll = std::max(0, d->hscroll - (f.left - pt.x) - width / 4);
  }
  // The scrolling above has moved the caret on the screen, so the earlier point is out of date.
  pt = PosToPoint(h, d, d->core.Caret());
  if (StyleOf(h) & WS_VSCROLL) {
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | ((StyleOf(h) & ES_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0);
    si.nMin = 0;
    // The range counts lines, as topLine does, not wrapped rows.
    si.nMax = LineCount(d) - 1;
    si.nPage = static_cast<UINT>(rows);
    si.nPos = d->topLine;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
  }
  UpdateHScrollBar(h, d);
  // The system caret belongs to the window with the focus; without the check this window would
  // move another one's caret.
  if (GetFocus() == h) SetCaretPos(pt.x, pt.y);
}

// To be called after each change of caret or selection. The window is repainted as a whole, and
// the parent hears of a new selection last.
void Refresh(HWND h, RichData* d) {
  InvalidateRect(h, nullptr, TRUE);
  ShowCaretAt(h, d);
  NotifySelChange(h, d);
}

// The order matters. The line and width caches are dropped before Refresh measures anything, and
// the window's own text is updated before any notification, so a parent that reads the text in its
// handler gets the new one.
void TextChanged(HWND h, RichData* d) {
  d->linesValid = false;
  d->widestValid = false;
  d->modified = true;
  FromHandle(h)->text = d->core.Text();
  Refresh(h, d);
  if (d->notifyLock == 0 && (d->eventMask & ENM_CHANGE)) SendCommand(h, EN_CHANGE);
}

// Replaces the selection and records the step. Typed: as typing (the limit applies, a
// single line keeps its first line); otherwise as the program replaces.
bool Replace(HWND h, RichData* d, std::string s, bool typed, bool undoable) {
  TextEditCore& c = d->core;
  // Taken before the change, since the selection and the text it held are gone afterwards.
  EditStep step{c.SelStart(), c.SelText(), std::string(), c.Anchor(), c.Caret(), false};
  bool changed;
  if (typed) {
    const TextEditCore::Typed r = c.TypeText(std::move(s), false);
    changed = r.changed;
    // Sent even if the limit let nothing in, because the unchanged case returns only after this.
    if (r.truncated) SendCommand(h, EN_MAXTEXT);
  } else {
    changed = c.ReplaceSel(std::move(s), false);
  }
  // With no change the undo and redo lists stay as they are and no EN_CHANGE is sent.
  if (!changed) return false;
  // Read back from the core and not taken from the argument, because the core may have shortened
  // the text. This relies on the caret standing right after what was inserted.
  step.inserted = c.Text().substr(step.pos, c.Caret() - step.pos);
  if (undoable) {
    // Typing undoes as one step: the first character (which may replace a selection)
    // and the characters typed right after it.
    step.typing = typed && step.inserted.size() == 1;
    EditStep* last = d->undo.empty() ? nullptr : &d->undo.back();
    // Typing "a" at 5 records position 5; "b" then comes at 6 = 5 + 1 and joins it, so one undo
    // removes "ab". A moved caret, a replaced selection, a deletion or Enter, which inserts two
    // bytes, starts a step of its own. The joined step keeps the selection from before its first
    // character.
    if (step.typing && step.removed.empty() && last && last->typing && last->pos + last->inserted.size() == step.pos) {
      last->inserted += step.inserted;
    } else {
      d->undo.push_back(std::move(step));
      if (d->undo.size() > kUndoLevels) d->undo.erase(d->undo.begin());
    }
    // The undone steps hold offsets into a text that no longer exists once something new is put
    // in.
    d->redo.clear();
  } else {
    // An unrecorded change shifts the text under the offsets of all recorded steps, so none of
    // them could be replayed correctly.
    d->undo.clear();
    d->redo.clear();
  }
  TextChanged(h, d);
  return true;
}

// Returns false if there is nothing to replay. It works directly on the core and not through
// Replace, which would record the replay as a new change and empty the redo list.
bool UndoStep(HWND h, RichData* d, bool redo) {
  std::vector<EditStep>& from = redo ? d->redo : d->undo;
  if (from.empty()) return false;
  EditStep step = std::move(from.back());
  from.pop_back();
  TextEditCore& c = d->core;
  // Redo selects what was removed and puts in what was inserted; undo does the reverse. With pos
  // 2, removed "xy" and inserted "a", undo selects 2 to 3 and puts "xy" back, and redo selects 2
  // to 4 and puts "a" in.
  if (redo) {
    c.SetSel(step.pos, step.pos + step.removed.size());
    c.ReplaceSel(step.inserted, false);
  } else {
    c.SetSel(step.pos, step.pos + step.inserted.size());
    c.ReplaceSel(step.removed, false);
    // Only undo restores the selection; after redo the caret is left where the replacement put it.
    c.SetSel(step.anchor, step.caret);
  }
  // Closes the run of typing, so a character typed after a redo is not merged into the restored
  // step.
  step.typing = false;
  (redo ? d->undo : d->redo).push_back(std::move(step));
  TextChanged(h, d);
  return true;
}

void CopySel(HWND h, RichData* d) {
  // The core is told whether a password is shown. If it gives back nothing, the clipboard keeps
  // what it had.
  const std::string s = d->core.CopyText(d->password != 0);
  if (s.empty() || !OpenClipboard(h)) return;
  EmptyClipboard();
  HGLOBAL m = GlobalAlloc(GMEM_MOVEABLE, s.size() + 1);
  std::memcpy(GlobalLock(m), s.c_str(), s.size() + 1);
  GlobalUnlock(m);
  // From here on the clipboard owns the memory, so it must not be freed or written to. It has to
  // be a movable block, as allocated above.
  SetClipboardData(CF_TEXT, m);
  CloseClipboard();
}

void PasteClip(HWND h, RichData* d) {
  if (StyleOf(h) & ES_READONLY) return;
  if (!OpenClipboard(h)) return;
  std::string s;
  if (HANDLE m = GetClipboardData(CF_TEXT)) {
    const char* p = static_cast<const char*>(GlobalLock(m));
    // The block comes from another program and may lack a terminating zero, so the search for it
    // stops at the block's size.
    if (p) s.assign(p, strnlen(p, GlobalSize(m)));
    GlobalUnlock(m);
  }
  // Closed before the text goes in, because Replace notifies the parent, whose handler may want
  // the clipboard itself.
  CloseClipboard();
  Replace(h, d, d->core.PasteText(s), true, true);
}

void Move(HWND h, RichData* d, size_t to, bool extend) {
  d->core.MoveCaret(to, extend);
  Refresh(h, d);
}

char Cased(DWORD style, char c) {
  unsigned char u = static_cast<unsigned char>(c);
  // The conversion comes before the case change, so the case rules see the character that will be
  // stored. If both case styles are set, upper case wins.
  if (style & ES_OEMCONVERT) u = Cp1251ThroughOem(u);
  if (style & ES_UPPERCASE) return static_cast<char>(Cp1251Upper(u));
  if (style & ES_LOWERCASE) return static_cast<char>(Cp1251Lower(u));
  return static_cast<char>(u);
}

// Fills the whole client area itself, since WM_ERASEBKGND does nothing. The fill comes before the
// clipping region is set, so that the selection bar and margins are painted too, while text stays
// inside the formatting rectangle.
void Paint(HWND h, RichData* d) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  RECT client;
  GetClientRect(h, &client);
  const bool enabled = IsWindowEnabled(h);
  HBRUSH bg = CreateSolidBrush(!enabled ? GetSysColor(COLOR_BTNFACE) : d->bkSystem ? GetSysColor(COLOR_WINDOW) : d->bk);
  FillRect(dc, &client, bg);
  DeleteObject(bg);
  HGDIOBJ old = SelectFont(dc, d);
  SetBkMode(dc, TRANSPARENT);
  const RECT f = FormatRect(h, d);
  const int lh = LineHeight(h, d);
  HRGN clip = CreateRectRgn(f.left, f.top, f.right, f.bottom);
  SelectClipRgn(dc, clip);
  const COLORREF ink = !enabled       ? GetSysColor(COLOR_GRAYTEXT)
                       : d->autoColor ? GetSysColor(COLOR_WINDOWTEXT)
                                      : d->textColor;
  const bool showSel = GetFocus() == h || (StyleOf(h) & ES_NOHIDESEL);
  const size_t a = d->core.SelStart(), b = d->core.SelEnd();
  const int lines = LineCount(d);
  int y = f.top;
  // Lines above the top are never touched and the loop ends at the rectangle's lower edge, so the
  // cost depends on the window's size and not on the text's.
  for (int line = d->topLine; line < lines && y < f.bottom; ++line) {
    const std::string text = LineText(d, line);
    const size_t lineStart = LineStart(d, line);
    const std::vector<size_t> rows = RowsOf(h, dc, f, text);
    for (size_t r = 0; r < rows.size() && y < f.bottom; ++r, y += lh) {
      const size_t rowEnd = r + 1 < rows.size() ? rows[r + 1] : text.size();
      const std::string s = text.substr(rows[r], rowEnd - rows[r]);
      const size_t ls = lineStart + rows[r], le = ls + s.size();
      const int x0 = f.left - d->hscroll + LineIndent(h, dc, f, s);
      SetTextColor(dc, ink);
      TextOut(dc, x0, y, s.data(), static_cast<int>(s.size()));
      if (showSel && a != b && a <= le && b >= ls) {
        const size_t sa = std::max(a, ls) - ls, sb = std::min(b, le) - ls;
        const int xa = x0 + Extent(dc, s, sa);
        int xb = x0 + Extent(dc, s, sb);
        if (b > le && r + 1 == rows.size()) xb += lh / 3;  // the line break is selected too
        RECT sr{xa, y, xb, y + lh};
        // The selected part is drawn a second time over the plain row, clipped to its own box, so
        // the letters around it stay as they were. The text colour is set back at the start of the
        // next row.
        FillRect(dc, &sr, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        ExtTextOut(dc, xa, y, ETO_CLIPPED, &sr, s.data() + sa, static_cast<UINT>(sb - sa), nullptr);
      }
    }
  }
  SelectClipRgn(dc, nullptr);
  DeleteObject(clip);
  SelectObject(dc, old);
  EndPaint(h, &ps);
}

LRESULT KeyDown(HWND h, RichData* d, WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) & 0x8000, ctrl = GetKeyState(VK_CONTROL) & 0x8000;
  const bool readOnly = StyleOf(h) & ES_READONLY;
  TextEditCore& c = d->core;
  const size_t caret = c.Caret();
  const int line = LineOf(d, caret);
  // Up, Down and the page keys move by shown rows (a wrapped line has several).
  auto vertical = [&](int rows) {
    const POINT pt = PosToPoint(h, d, caret);
    const int lh = LineHeight(h, d);
    // Half a line is added to aim at the middle of the target row. With a line height of 16 and a
    // caret at y 32, Down asks for 32 + 16 + 8 = 56, which is inside the row from 48 to 64.
    Move(h, d, PointToPos(h, d, pt.x, pt.y + rows * lh + lh / 2), shift);
  };
  const RECT f = FormatRect(h, d);
  const int page = std::max(1, static_cast<int>((f.bottom - f.top) / LineHeight(h, d)));
  switch (key) {
    case VK_LEFT: {
      size_t p = ctrl ? c.WordLeft(caret) : c.CharLeft(caret);
      // A plain arrow key with a selection only drops it and goes to its edge; the caret does not
      // move a further character.
      if (!shift && !ctrl && c.HasSelection()) p = c.SelStart();
      Move(h, d, p, shift);
      return 0;
    }
    case VK_RIGHT: {
      size_t p = ctrl ? c.WordRight(caret) : c.CharRight(caret);
      if (!shift && !ctrl && c.HasSelection()) p = c.SelEnd();
      Move(h, d, p, shift);
      return 0;
    }
    case VK_UP: vertical(-1); return 0;
    case VK_DOWN: vertical(1); return 0;
    case VK_PRIOR: vertical(-page); return 0;
    case VK_NEXT: vertical(page); return 0;
    // Home and End go to the ends of the whole line, not of the wrapped row.
    case VK_HOME: Move(h, d, ctrl ? 0 : LineStart(d, line), shift); return 0;
    case VK_END: Move(h, d, ctrl ? c.Size() : LineStart(d, line) + LineLength(d, line), shift); return 0;
    case VK_DELETE:
      if (readOnly) return 0;
      if (shift) return SendMessage(h, WM_CUT, 0, 0);
      if (!c.HasSelection()) {
        if (caret >= c.Size()) return 0;
        // The text to delete is first selected, then replaced by nothing, so a deletion is
        // recorded and undone like any other change. The caret end stays where it was.
        c.SetSel(ctrl ? c.WordRight(caret) : c.CharRight(caret), caret);
      }
      Replace(h, d, "", true, true);
      return 0;
    case VK_INSERT:
      if (ctrl) SendMessage(h, WM_COPY, 0, 0);
      if (shift) SendMessage(h, WM_PASTE, 0, 0);
      return 0;
    default: return 0;
  }
}

LRESULT Char(HWND h, RichData* d, WPARAM wp) {
  const unsigned char ch = static_cast<unsigned char>(wp);
  const DWORD style = StyleOf(h);
  const bool readOnly = style & ES_READONLY;
  TextEditCore& c = d->core;
  // Ctrl with a letter arrives as that letter's place in the alphabet: 0x03 is Ctrl+C, 0x16
  // Ctrl+V, 0x18 Ctrl+X, 0x1A Ctrl+Z, 0x19 Ctrl+Y and 0x01 Ctrl+A. Most are sent on as messages,
  // so the read-only and password checks are made in one place, for keys and programs alike.
  switch (ch) {
    case 0x03: return SendMessage(h, WM_COPY, 0, 0);
    case 0x16: return SendMessage(h, WM_PASTE, 0, 0);
    case 0x18: return SendMessage(h, WM_CUT, 0, 0);
    case 0x1A: return SendMessage(h, EM_UNDO, 0, 0);
    case 0x19: return SendMessage(h, EM_REDO, 0, 0);
    case 0x01:
      c.SelectAll();
      Refresh(h, d);
      return 0;
    case '\b':
      if (readOnly) return 0;
      if (!c.HasSelection()) {
        // At the start of the text there is nothing to the left to delete.
        if (c.Caret() == 0) return 0;
        c.SetSel((GetKeyState(VK_CONTROL) & 0x8000) ? c.WordLeft(c.Caret()) : c.CharLeft(c.Caret()), c.Caret());
      }
      Replace(h, d, "", true, true);
      return 0;
    case '\r':
      if (readOnly || !c.MultiLine()) return 0;
      Replace(h, d, "\r\n", true, true);
      return 0;
    default: break;
  }
  // Tab is the one control character that is typed as text; the others left over are swallowed.
  if ((ch < ' ' && ch != '\t') || readOnly) return 0;
  Replace(h, d, std::string(1, Cased(style, static_cast<char>(ch))), true, true);
  return 0;
}

void RegisterDrop(HWND h) {
  // The callback holds only the window handle and looks the data up on each call, so it sees the
  // current state and gives up if there is none. Read-only, disabled and refusing windows turn
  // down every step.
  RegisterTextDropTarget(h, [h](TextDropStep step, POINT screen, const std::string& utf8) {
    RichData* d = DataOf(h);
    if (!d || d->refuseDrop || (StyleOf(h) & ES_READONLY) || !IsWindowEnabled(h)) return false;
    // While the text is still being dragged, true tells the source that it may be dropped here;
    // nothing is changed until the drop itself.
    if (step != TextDropStep::Drop) return step == TextDropStep::Over;
    POINT pt = screen;
    ScreenToClient(h, &pt);
    const size_t p = PointToPos(h, d, pt.x, pt.y);
    // An empty selection at the drop point makes the text go in there and not replace what was
    // selected before.
    d->core.SetSel(p, p);
    const std::optional<std::string> text = Utf8ToCp1251(utf8);
    if (!text) return false;
    Replace(h, d, d->core.PasteText(*text), true, true);
    SendCommand(h, EN_DRAGDROPDONE);
    return true;
  });
}

LRESULT RichEditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  RichData* d = DataOf(h);
  switch (msg) {
    case WM_NCCREATE: {
      // Made before DefWindowProc runs, because the style decides whether the core is single- or
      // multi-line, and that is fixed for the window's life.
      auto* nd = new RichData((StyleOf(h) & ES_MULTILINE) != 0);
      if (StyleOf(h) & ES_PASSWORD) nd->password = '*';
      nd->hbar = (StyleOf(h) & WS_HSCROLL) != 0;
      SetWindowLongPtr(h, 0, reinterpret_cast<LONG_PTR>(nd));
      const LRESULT r = DefWindowProc(h, msg, wp, lp);  // takes the window name as the text
      // A single-line window takes its first text through the same filter as a paste. The filtered
      // text is then written back, so the window's copy and the core's agree from the start.
      nd->core.SetText(nd->core.MultiLine() ? FromHandle(h)->text : nd->core.PasteText(FromHandle(h)->text));
      FromHandle(h)->text = nd->core.Text();
      return r;
    }
    case WM_CREATE:
      RegisterDrop(h);
      UpdateHScrollBar(h, d);
      return 0;
    case WM_NCDESTROY:
      // The drop callback uses the window's data, so it is unregistered before the data is
      // deleted.
      RegisterTextDropTarget(h, nullptr);
      delete d;
      SetWindowLongPtr(h, 0, 0);
      break;
    default: break;
  }
  // Some messages arrive before WM_NCCREATE, when there is no data yet; they get the default
  // treatment.
  if (!d) return DefWindowProc(h, msg, wp, lp);
  TextEditCore& c = d->core;
  const DWORD style = StyleOf(h);
  const bool readOnly = style & ES_READONLY;
  switch (msg) {
    case WM_GETDLGCODE: {
      // Tells a dialog to leave characters and arrows to this window. A multi-line one asks for
      // all keys, as otherwise the dialog would use Enter and Tab itself.
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      if (MultiLine(h)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_SETTEXT: {
      std::string t = lp ? reinterpret_cast<const char*>(lp) : "";
      if (!c.MultiLine()) t = c.PasteText(t);
      c.SetText(std::move(t));
      // The recorded steps hold offsets into the old text, so they go with it.
      d->undo.clear();
      d->redo.clear();
      d->hscroll = 0;
      d->topLine = 0;
      d->linesValid = false;
      d->widestValid = false;
      FromHandle(h)->text = c.Text();
      // TextChanged is not used here because it would mark the text as modified, while text set by
      // the program counts as unmodified.
      d->modified = false;
      Refresh(h, d);
      if (d->notifyLock == 0 && (d->eventMask & ENM_CHANGE)) SendCommand(h, EN_CHANGE);
      return TRUE;
    }
    case WM_SETFONT:
      d->font = reinterpret_cast<HFONT>(wp);
      d->widestValid = false;
      if (lp) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(d->font);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(h, d); return 0;
    case WM_SIZE:
      UpdateHScrollBar(h, d);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case WM_SETFOCUS:
      // The system has one caret, so it is made on gaining the focus and destroyed on losing it.
      // It is placed before it is shown, so it does not flash at an old position.
      CreateCaret(h, nullptr, 1, LineHeight(h, d));
      ShowCaretAt(h, d);
      ShowCaret(h);
      InvalidateRect(h, nullptr, TRUE);
      SendCommand(h, EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      DestroyCaret();
      InvalidateRect(h, nullptr, TRUE);
      SendCommand(h, EN_KILLFOCUS);
      return 0;
    case WM_ENABLE: InvalidateRect(h, nullptr, TRUE); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetFocus() != h) SetFocus(h);
      const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
      RECT client;
      GetClientRect(h, &client);
      const size_t p = PointToPos(h, d, x, y);
      if ((style & ES_SELECTIONBAR) && x < client.left + kSelectionBar) {
        // The selection bar selects whole lines (a double click: the whole text).
        if (msg == WM_LBUTTONDBLCLK) {
          c.SelectAll();
        } else {
          const int line = LineOf(d, p);
          d->barAnchorLine = static_cast<size_t>(line);
          // The end is the start of the next line, so the line break is selected too and a cut
          // takes the whole line away. The last line has no break and ends with the text.
          const size_t end = line + 1 < LineCount(d) ? LineStart(d, line + 1) : c.Size();
          c.SetSel(LineStart(d, line), end);
          d->barTracking = true;
          SetCapture(h);
        }
        Refresh(h, d);
        return 0;
      }
      if (msg == WM_LBUTTONDBLCLK) {
        // Starting one past the clicked offset keeps a click on a word's first letter in that
        // word; searching left from the letter itself would go to the word before.
        c.SetSel(c.WordLeft(std::min(p + 1, c.Size())), c.WordEnd(p));
        Refresh(h, d);
        return 0;
      }
      Move(h, d, p, (wp & MK_SHIFT) != 0);
      // With the capture the drag goes on outside the window, until button up or WM_CAPTURECHANGED
      // ends it.
      SetCapture(h);
      d->tracking = true;
      return 0;
    }
    case WM_MOUSEMOVE:
      if (GetCapture() == h && d->tracking) Move(h, d, PointToPos(h, d, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)), true);
      if (GetCapture() == h && d->barTracking) {
        const int line = LineOf(d, PointToPos(h, d, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)));
        const int from = std::min(line, static_cast<int>(d->barAnchorLine));
        const int to = std::max(line, static_cast<int>(d->barAnchorLine));
        c.SetSel(LineStart(d, from), to + 1 < LineCount(d) ? LineStart(d, to + 1) : c.Size());
        Refresh(h, d);
      }
      return 0;
    case WM_LBUTTONUP:
      if (d->tracking || d->barTracking) {
        d->tracking = d->barTracking = false;
        if (GetCapture() == h) ReleaseCapture();
      }
      return 0;
    case WM_RBUTTONUP: {
      POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ClientToScreen(h, &pt);
      // WM_CONTEXTMENU carries screen coordinates, while the mouse message has them relative to
      // the client area.
      SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(pt.x, pt.y));
      return 0;
    }
    case WM_CAPTURECHANGED: d->tracking = d->barTracking = false; return 0;
    case WM_MOUSEWHEEL: {
      const int delta = static_cast<SHORT>(HIWORD(wp));
      // Three lines for each full notch of 120, and a positive delta goes up: -240 moves 6 lines
      // down. Less than a notch divides to 0 and moves nothing.
      d->topLine = std::clamp(d->topLine - delta / 120 * 3, 0, std::max(0, LineCount(d) - 1));
      ShowCaretAt(h, d);
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_VSCROLL: {
      const int lines = LineCount(d);
      switch (LOWORD(wp)) {
        case SB_LINEUP: --d->topLine; break;
        case SB_LINEDOWN: ++d->topLine; break;
        case SB_PAGEUP: d->topLine -= 10; break;
        case SB_PAGEDOWN: d->topLine += 10; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: d->topLine = HIWORD(wp); break;
        case SB_TOP: d->topLine = 0; break;
        case SB_BOTTOM: d->topLine = lines - 1; break;
        default: break;
      }
      // The cases above may go past either end; this one clamp brings them all back.
      d->topLine = std::clamp(d->topLine, 0, std::max(0, lines - 1));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_HSCROLL: {
      // The view moves; the caret stays in the text (it may leave the view).
      const RECT f = FormatRect(h, d);
      const int page = std::max<int>(1, f.right - f.left);
      HDC dc = GetDC(h);
      HGDIOBJ old = SelectFont(dc, d);
      TEXTMETRICA tm{};
      GetTextMetrics(dc, &tm);
      SelectObject(dc, old);
      ReleaseDC(h, dc);
      const int step = std::max<int>(1, tm.tmAveCharWidth);
      switch (LOWORD(wp)) {
        case SB_LINELEFT: d->hscroll -= step; break;
        case SB_LINERIGHT: d->hscroll += step; break;
        case SB_PAGELEFT: d->hscroll -= page; break;
        case SB_PAGERIGHT: d->hscroll += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: d->hscroll = HIWORD(wp); break;
        case SB_LEFT: d->hscroll = 0; break;
        case SB_RIGHT: d->hscroll = HScrollLimit(h, d); break;
        default: break;
      }
      // The limit is 0 while lines wrap, so such a window does not move sideways at all.
      d->hscroll = std::clamp(d->hscroll, 0, HScrollLimit(h, d));
      UpdateHScrollBar(h, d);
      // The caret is placed directly and not through ShowCaretAt, which would scroll the view
      // straight back to it.
      if (GetFocus() == h) {
        const POINT pt = PosToPoint(h, d, c.Caret());
        SetCaretPos(pt.x, pt.y);
      }
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    }
    case WM_KEYDOWN: return KeyDown(h, d, wp);
    case WM_CHAR: return Char(h, d, wp);
    case WM_CUT:
      // A password field refuses the cut as a whole: the text is not copied and also not deleted.
      if (!readOnly && !d->password && c.HasSelection()) {
        CopySel(h, d);
        Replace(h, d, "", true, true);
      }
      return 0;
    case WM_COPY: CopySel(h, d); return 0;
    case WM_PASTE: PasteClip(h, d); return 0;
    case WM_CLEAR:
      if (!readOnly) Replace(h, d, "", true, true);
      return 0;
    case WM_UNDO:
    // The read-only test comes first, so nothing is replayed in a window the user may not change.
    case EM_UNDO: return !readOnly && UndoStep(h, d, false);
    case EM_REDO: return !readOnly && UndoStep(h, d, true);
    case EM_CANUNDO: return !d->undo.empty();
    case EM_CANREDO: return !d->redo.empty();
    case EM_EMPTYUNDOBUFFER:
      d->undo.clear();
      d->redo.clear();
      return 0;
    case EM_CANPASTE: return !readOnly && IsClipboardFormatAvailable(CF_TEXT);
    case EM_GETSEL: {
      const size_t a = c.SelStart(), b = c.SelEnd();
      if (wp) *reinterpret_cast<DWORD*>(wp) = static_cast<DWORD>(a);
      if (lp) *reinterpret_cast<DWORD*>(lp) = static_cast<DWORD>(b);
      // The packed result has 16 bits for each end, so larger offsets are capped at 65,535. The
      // two pointers, either of which may be null, get the full values.
      return MAKELONG(static_cast<WORD>(std::min<size_t>(a, 0xFFFF)), static_cast<WORD>(std::min<size_t>(b, 0xFFFF)));
    }
    case EM_EXGETSEL: {
      auto* r = reinterpret_cast<CHARRANGE*>(lp);
      if (r) {
        r->cpMin = static_cast<LONG>(c.SelStart());
        r->cpMax = static_cast<LONG>(c.SelEnd());
      }
      return 0;
    }
    case EM_SETSEL:
    case EM_EXSETSEL: {
      LONG a, b;
      if (msg == EM_SETSEL) {
        a = static_cast<LONG>(wp);
        b = static_cast<LONG>(lp);
      } else {
        const auto* r = reinterpret_cast<const CHARRANGE*>(lp);
        if (!r) return 0;
        a = r->cpMin;
        b = r->cpMax;
      }
      const size_t n = c.Size();
      // A start of -1 drops the selection and leaves the caret where it is.
      if (a == -1) {
        c.MoveCaret(c.Caret(), false);
      } else if (a == 0 && b == -1) {
        c.SelectAll();
      } else {
        // wParam (cpMin) is the anchor and lParam (cpMax) the caret, so a selection may
        // run backwards with the caret on its left.
        auto clamp = [n](LONG v) { return v < 0 ? n : std::min<size_t>(static_cast<size_t>(v), n); };
        // Any other negative value means the end of the text, and values past the end are cut to
        // it, so 3 and -1 select from 3 to the end.
        c.SetSel(clamp(a), clamp(b));
      }
      Refresh(h, d);
      return static_cast<LRESULT>(c.SelEnd());
    }
    case EM_GETSELTEXT: {
      const std::string s = c.SelText();
      // No buffer size is passed, so the sender must provide room for the selection and a
      // terminating zero. With a null pointer only the length is returned.
      if (lp) std::memcpy(reinterpret_cast<char*>(lp), s.c_str(), s.size() + 1);
      return static_cast<LRESULT>(s.size());
    }
    // wParam says whether the change can be undone; with zero the whole history is dropped, as
    // Replace explains. The read-only style is not looked at here.
    case EM_REPLACESEL: Replace(h, d, lp ? reinterpret_cast<const char*>(lp) : "", false, wp != 0); return 0;
    case EM_LIMITTEXT:
    case EM_EXLIMITTEXT: {
      const size_t limit = msg == EM_LIMITTEXT ? static_cast<size_t>(wp) : static_cast<size_t>(lp);
      // Zero means different things in the two messages: practically no limit for EM_LIMITTEXT,
      // the default for EM_EXLIMITTEXT.
      c.SetLimit(limit ? limit : (msg == EM_LIMITTEXT ? 0xFFFFFFFFu : kDefaultLimit));
      return 0;
    }
    case EM_GETLIMITTEXT: return static_cast<LRESULT>(c.Limit());
    case EM_SETREADONLY:
      SetWindowLong(h, GWL_STYLE, static_cast<LONG>(wp ? (style | ES_READONLY) : (style & ~ES_READONLY)));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case EM_GETMODIFY: return d->modified;
    case EM_SETMODIFY: d->modified = wp != 0; return 0;
    case EM_SETPASSWORDCHAR:
      d->password = static_cast<char>(wp);
      // The style bit is changed along with the character, so code that asks for the window's
      // style sees the same state.
      SetWindowLong(h, GWL_STYLE, static_cast<LONG>(wp ? (style | ES_PASSWORD) : (style & ~ES_PASSWORD)));
      InvalidateRect(h, nullptr, TRUE);
      return 0;
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(d->password);
    case EM_SETEVENTMASK: {
      const DWORD old = d->eventMask;
      d->eventMask = static_cast<DWORD>(lp);
      return static_cast<LRESULT>(old);
    }
    case EM_GETEVENTMASK: return static_cast<LRESULT>(d->eventMask);
    case EM_SETBKGNDCOLOR: {
      // The old colour is returned as the one really shown, so while the system colour is in use
      // that is its present value.
      const COLORREF old = d->bkSystem ? GetSysColor(COLOR_WINDOW) : d->bk;
      d->bkSystem = wp != 0;
      d->bk = static_cast<COLORREF>(lp);
      InvalidateRect(h, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case EM_SETCHARFORMAT: {
      const auto* cf = reinterpret_cast<const CHARFORMATA*>(lp);
      if (!cf) return 0;
      // The text colour is the only attribute taken over, and only if the mask names it; it
      // applies to the whole text.
      if (cf->dwMask & CFM_COLOR) {
        d->autoColor = (cf->dwEffects & CFE_AUTOCOLOR) != 0;
        d->textColor = cf->crTextColor;
      }
      InvalidateRect(h, nullptr, TRUE);
      return 1;
    }
    case EM_SETTEXTMODE: return wp & TM_PLAINTEXT ? 0 : 1;  // plain text is all this window does
    case EM_GETTEXTMODE: return TM_PLAINTEXT;
    case EM_SETOLECALLBACK: return 0;  // no OLE here: EM_SETREFUSEDROP serves instead
    case EM_SETREFUSEDROP: d->refuseDrop = wp != 0; return 0;
    case EM_GETREFUSEDROP: return d->refuseDrop;
    case EM_SETRECT:
    case EM_SETRECTNP:
      if (lp) {
        d->fmt = *reinterpret_cast<const RECT*>(lp);
        d->rectSet = true;
      } else {
        d->rectSet = false;
      }
      // EM_SETRECTNP differs only in not asking for a repaint; the new rectangle counts at once in
      // both cases.
      if (msg == EM_SETRECT) InvalidateRect(h, nullptr, TRUE);
      return 0;
    case EM_GETRECT:
      if (lp) *reinterpret_cast<RECT*>(lp) = FormatRect(h, d);
      return 0;
    case EM_GETLINECOUNT: return LineCount(d);
    case EM_GETFIRSTVISIBLELINE: return d->topLine;
    case EM_LINEINDEX: {
      // A negative index asks for the line with the caret. An index past the last line gives -1,
      // as LineStart would otherwise pull it to the last line.
      const int line = static_cast<int>(static_cast<LONG>(wp)) < 0 ? LineOf(d, c.Caret()) : static_cast<int>(wp);
      return line >= LineCount(d) ? -1 : static_cast<LRESULT>(LineStart(d, line));
    }
    case EM_LINEFROMCHAR:
    case EM_EXLINEFROMCHAR: {
      const LONG p = static_cast<LONG>(msg == EM_LINEFROMCHAR ? wp : lp);
      return LineOf(d, p < 0 ? c.Caret() : static_cast<size_t>(p));
    }
    case EM_LINELENGTH: {
      // wParam is the offset of any character in the line, not a line number.
      const LONG p = static_cast<LONG>(wp);
      if (p < 0) return 0;
      return static_cast<LRESULT>(LineLength(d, LineOf(d, static_cast<size_t>(p))));
    }
    case EM_GETLINE: {
      // The first WORD of the buffer holds its size in characters; no terminating zero.
      if (!lp) return 0;
      const int line = static_cast<int>(wp);
      if (line < 0 || line >= LineCount(d)) return 0;
      WORD max;
      // The size sits in the same bytes the text is about to overwrite, so it is read out first.
      std::memcpy(&max, reinterpret_cast<const void*>(lp), sizeof max);
      const size_t n = std::min<size_t>(max, LineLength(d, line));
      std::memcpy(reinterpret_cast<char*>(lp), c.Text().data() + LineStart(d, line), n);
      return static_cast<LRESULT>(n);
    }
    case EM_GETTEXTRANGE: {
      // Any length (EM_GETLINE's WORD-sized count cuts a line at 65,535 characters).
      auto* r = reinterpret_cast<TEXTRANGEA*>(lp);
      if (!r || !r->lpstrText) return 0;
      const size_t n = c.Size();
      const size_t a = std::min<size_t>(static_cast<size_t>(std::max<LONG>(r->chrg.cpMin, 0)), n);
      // A negative end means the end of the text, and an end before the start is raised to it: 4
      // to 2 gives an empty text and not a negative length. The buffer needs one byte more than
      // the range, for the zero.
      const size_t b = r->chrg.cpMax < 0 ? n : std::clamp<size_t>(static_cast<size_t>(r->chrg.cpMax), a, n);
      std::memcpy(r->lpstrText, c.Text().data() + a, b - a);
      r->lpstrText[b - a] = 0;
      return static_cast<LRESULT>(b - a);
    }
    case EM_GETLINETEXT: {
      const int line = static_cast<int>(wp);
      // -1 tells a missing line from an empty one, which gives 0.
      if (line < 0 || line >= LineCount(d)) return -1;
      const size_t start = LineStart(d, line), n = LineLength(d, line);
      // lParam is a pointer to a std::string, so the sender must be in the same process. With null
      // only the length is returned.
      if (auto* out = reinterpret_cast<std::string*>(lp)) out->assign(c.Text(), start, n);
      return static_cast<LRESULT>(n);
    }
    case EM_POSFROMCHAR: {
      const size_t p = static_cast<size_t>(wp);
      // The offset just past the last character is allowed and gives the place where the caret
      // would stand at the end.
      if (p > c.Size()) return -1;
      const POINT pt = PosToPoint(h, d, p);
      // Text scrolled out of view has negative coordinates, so the two halves must be read as
      // signed 16-bit values.
      return MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
    }
    case EM_CHARFROMPOS: {
      const auto* pt = reinterpret_cast<const POINT*>(lp);
      return pt ? static_cast<LRESULT>(PointToPos(h, d, pt->x, pt->y)) : 0;
    }
    case EM_SCROLLCARET: ShowCaretAt(h, d); return TRUE;
    case EM_LINESCROLL:
      // Only the vertical count in lParam is used. The caret stays in the text and may leave the
      // view.
      d->topLine = std::clamp(d->topLine + static_cast<int>(lp), 0, std::max(0, LineCount(d) - 1));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    default: break;
  }
  return DefWindowProc(h, msg, wp, lp);
}

}  // namespace

void RegisterRichEditClass() {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  // Without CS_DBLCLKS the window would get no WM_LBUTTONDBLCLK, and a double click would select
  // neither a word nor the whole text.
  wc.style = CS_DBLCLKS | CS_PARENTDC;
  // Room for the one pointer to the window's data, at offset 0, where DataOf reads it.
  wc.cbWndExtra = sizeof(void*);
  wc.lpfnWndProc = RichEditProc;
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  wc.lpszClassName = RICHEDIT_CLASSA;
  RegisterClassWith(wc, true);
}

}  // namespace klv::platform::user
