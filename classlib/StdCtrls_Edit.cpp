// Text fields: the single-line edit and the memo, over the shared editing core.
#include "classlib/StdCtrls.h"

#include <algorithm>

#include "classlib/Actions.h"
#include "classlib/Clipbrd.h"
#include "classlib/Forms.h"
#include "classlib/Strings.h"

// Puts a window, a caret and painting around a text core, FEditor, which holds the text, selection
// and undo. Keys, mouse and edit actions change the core; Edited then stores its text in the
// control, marks it modified, brings the caret into view and calls Change. Text set by the program
// comes the other way, through ProgramText, and the flags FSettingText and FEditing keep the two
// directions from feeding each other. The memo keeps its text in FLines as well and lays it out as
// a cached list of rows, which painting, hit testing, scrolling and caret movement share.
KLV_CLASS_IMPL(TCustomEdit)
KLV_CLASS_IMPL(TEdit)
KLV_CLASS_IMPL(TMemo)

// ---------------------------------------------------------------------------------------
// TCustomEdit

namespace {
constexpr int32_t kEditMargin = 2;
}

TCustomEdit::TCustomEdit(TComponent* AOwner) : TCustomEdit(AOwner, false) {}

TCustomEdit::TCustomEdit(TComponent* AOwner, bool MultiLine) : TCustomControl(AOwner), FEditor(MultiLine) {
  FWidth = 121;
  FHeight = 21;
  FTabStop = true;
  FColor = clWindow;
  FBrush->SetColor(FColor);
  FCursor = crIBeam;
  FControlStyle.Exclude(csSetCaption);
}

void TCustomEdit::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomEdit::SetReadOnly(bool Value) {
  FReadOnly = Value;
  Invalidate();
}

void TCustomEdit::SetPasswordChar(char Value) {
  FPasswordChar = Value;
  // The mask changes the width of what is shown, so the caret and scroll offset have to be worked
  // out again.
  Invalidate();
  UpdateCaret();
}

std::string TCustomEdit::Shown() const {
  // The mask has one character for each byte of the core's text, so offsets into the core also fit
  // the shown string: "abc" masked with * is "***".
  return FPasswordChar ? std::string(FEditor.Size(), FPasswordChar) : FEditor.Text();
}

int32_t TCustomEdit::TextWidth(int32_t Count) const {
  if (Count <= 0) return 0;
  // Measures the shown text, so a masked field is measured by its mask. substr cuts a Count beyond
  // the end down to the text's size.
  const std::string S = Shown().substr(0, static_cast<size_t>(Count));
  // A screen DC is used, so this also works outside Paint. The old font is selected back before
  // the DC is released, because the font belongs to FFont.
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, FFont->GetHandle());
  SIZE Sz{};
  GetTextExtentPoint32(DC, S.c_str(), static_cast<int>(S.size()), &Sz);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  return Sz.cx;
}

int32_t TCustomEdit::LineHeight() const {
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, FFont->GetHandle());
  TEXTMETRICA Tm{};
  GetTextMetrics(DC, &Tm);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  // At least 1, because the memo divides by this height.
  return std::max<int32_t>(Tm.tmHeight, 1);
}

void TCustomEdit::DrawShown(HDC DC, int32_t X, int32_t Y, size_t From, size_t To) const {
  const std::string S = Shown();
  To = std::min(To, S.size());
  if (From < To) TextOut(DC, X, Y, S.c_str() + From, static_cast<int>(To - From));
}

int32_t TCustomEdit::PosAt(int32_t X, int32_t) const {
  // Turns a client coordinate into a distance from the start of the text. The second parameter is
  // ignored, as there is a single line.
  const int32_t Target = X - kEditMargin + FScroll;
  int32_t Prev = 0;
  // Character by character: a core may hold characters of several bytes.
  for (size_t P = 0; P < FEditor.Size();) {
    const size_t Next = FEditor.CharRight(P);
    const int32_t W = TextWidth(static_cast<int32_t>(Next));
    // The caret goes to the nearer side of the character, split at its middle. With characters 8
    // pixels wide and no scroll, X = 15 gives Target 13: past the middle of the second (12) but
    // before that of the third (20), so the result is 2.
    if (Target < (Prev + W + 1) / 2) return static_cast<int32_t>(P);
    Prev = W;
    P = Next;
  }
  return static_cast<int32_t>(FEditor.Size());
}

void TCustomEdit::UpdateCaret() {
  const int32_t CaretX = TextWidth(static_cast<int32_t>(FEditor.Caret()));
  // Scrolls just far enough to show the caret. With a client width of 121, Visible is 117; a caret
  // at 150 moves FScroll from 0 to 33 and is placed at x = 119.
  const int32_t Visible = std::max(GetClientWidth() - 2 * kEditMargin, 1);
  if (CaretX - FScroll > Visible) FScroll = CaretX - Visible;
  if (CaretX < FScroll) FScroll = CaretX;
  if (Focused()) SetCaretPos(kEditMargin + CaretX - FScroll, kEditMargin);
}

void TCustomEdit::MoveCaret(size_t Pos, bool Extend) {
  // Caret moves come through here so that scroll offset, system caret and selection drawing stay
  // in step with the core.
  FEditor.MoveCaret(Pos, Extend);
  UpdateCaret();
  Invalidate();
}

void TCustomEdit::SetSelStart(int32_t Value) { MoveCaret(static_cast<size_t>(std::max(Value, 0)), false); }

void TCustomEdit::SetSelLength(int32_t Value) {
  // SelStart (the caret) stays where it is; the selection runs Value bytes on from it.
  const size_t Caret = FEditor.Caret();
  // With the caret at 3 and Value 4 the core gets 7 and 3. A negative Value counts as 0 and leaves
  // an empty selection.
  FEditor.SetSel(Caret + static_cast<size_t>(std::max(Value, 0)), Caret);
  UpdateCaret();
  Invalidate();
}

void TCustomEdit::StoreText() {
  // The flag makes the CM_TEXTCHANGED handler skip ProgramText. Without it each edit would be
  // loaded back as program text, losing the caret place and the undo data.
  FSettingText = true;
  TControl::SetText(FEditor.Text());
  FSettingText = false;
}

// Text set by the program: caret to the start, nothing to undo.
void TCustomEdit::ProgramText(const std::string& Value) {
  // FText already holds the value when this is called, so it is not stored again. Unlike Edited,
  // this does not set FModified.
  FEditor.SetText(Value);
  FScroll = 0;
  UpdateCaret();
  Change();
}

// After the core changed the text: keep it, show it, tell.
void TCustomEdit::Edited() {
  // The text is stored first, so a handler run by Change reads the new text from the control.
  StoreText();
  FModified = true;
  UpdateCaret();
  Invalidate();
  Change();
}

void TCustomEdit::SetSelText(const std::string& Value) {
  // FReadOnly is not checked here, so code that deletes for the user checks it before coming this
  // way. If the core reports no change, only the caret and selection are refreshed and Change is
  // not called.
  if (FEditor.ReplaceSel(Value, true))
    Edited();
  else
    MoveCaret(FEditor.Caret(), false);
}

void TCustomEdit::TypeText(const std::string& Value) {
  if (FReadOnly) {
    MessageBeep(0);
    return;
  }
  // Typing and pasting both come through here. The two results are independent: text that was cut
  // short but still partly inserted both beeps and counts as an edit.
  const klv::platform::TextEditCore::Typed R = FEditor.TypeText(Value);
  if (R.truncated) MessageBeep(0);
  if (R.changed) Edited();
}

void TCustomEdit::SelectAll() {
  FEditor.SelectAll();
  UpdateCaret();
  Invalidate();
}

void TCustomEdit::ClearSelection() {
  if (GetSelLength() > 0) SetSelText("");
}

void TCustomEdit::CopyToClipboard() {
  const std::string S = FEditor.CopyText(FPasswordChar != 0);
  // An empty result leaves the clipboard's present contents alone.
  if (!S.empty()) Clipboard()->SetAsText(S);
}

void TCustomEdit::CutToClipboard() {
  // A password field is refused outright, because ClearSelection would delete the text whether or
  // not anything had been copied.
  if (FReadOnly || FPasswordChar) return;
  CopyToClipboard();
  ClearSelection();
}

// FReadOnly is left to TypeText, which beeps and inserts nothing.
void TCustomEdit::PasteFromClipboard() { TypeText(FEditor.PasteText(Clipboard()->GetAsText())); }

void TCustomEdit::Undo() {
  if (FReadOnly || !FEditor.Undo()) return;
  Edited();
}

void TCustomEdit::Change() { OnChange(this); }

bool TCustomEdit::ExecuteAction(TBasicAction* Action) {
  // Returns true for each edit action it knows, even if the method called then refuses to do
  // anything, and false for other actions.
  if (dynamic_cast<TEditCut*>(Action))
    CutToClipboard();
  else if (dynamic_cast<TEditCopy*>(Action))
    CopyToClipboard();
  else if (dynamic_cast<TEditPaste*>(Action))
    PasteFromClipboard();
  else if (dynamic_cast<TEditSelectAll*>(Action))
    SelectAll();
  else if (dynamic_cast<TEditUndo*>(Action))
    Undo();
  else if (dynamic_cast<TEditDelete*>(Action)) {
    // Checked here because ClearSelection does not look at FReadOnly.
    if (!FReadOnly) ClearSelection();
  } else
    return false;
  return true;
}

bool TCustomEdit::UpdateAction(TBasicAction* Action) {
  auto* A = dynamic_cast<TCustomAction*>(Action);
  if (!A || !dynamic_cast<TEditAction*>(Action)) return false;
  // The conditions below follow the checks in the methods that carry the actions out, so change
  // both together. Select All is off for an empty text too, since 0 < 0 is false.
  const bool Sel = GetSelLength() > 0;
  if (dynamic_cast<TEditCut*>(Action))
    A->SetEnabled(Sel && !FReadOnly && !FPasswordChar);
  else if (dynamic_cast<TEditCopy*>(Action))
    A->SetEnabled(Sel && !FPasswordChar);
  else if (dynamic_cast<TEditPaste*>(Action))
    A->SetEnabled(!FReadOnly && Clipboard()->HasFormat(CF_TEXT));
  else if (dynamic_cast<TEditSelectAll*>(Action))
    A->SetEnabled(FEditor.SelLength() < FEditor.Size());
  else if (dynamic_cast<TEditUndo*>(Action))
    A->SetEnabled(FEditor.CanUndo() && !FReadOnly);
  else if (dynamic_cast<TEditDelete*>(Action))
    A->SetEnabled(Sel && !FReadOnly);
  else
    return false;
  return true;
}

size_t TCustomEdit::VerticalMove(size_t Pos, int Delta) const {
  // Line and column are passed on without clamping; keeping them within the text is left to PosOf.
  return FEditor.PosOf(FEditor.LineOf(Pos) + Delta, FEditor.ColumnOf(Pos));
}

void TCustomEdit::RowBounds(size_t Pos, size_t& Start, size_t& End) const {
  // Gives Home and End their targets. Here a row is a whole line; TMemo overrides this for wrapped
  // rows.
  const int Line = FEditor.LineOf(Pos);
  Start = FEditor.LineStart(Line);
  End = Start + FEditor.LineLength(Line);
}

void TCustomEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  // The base class gets Key by reference first, so if it changes the key, the switch below works
  // on the new value.
  TCustomControl::KeyDown(Key, Shift);
  const bool Ext = Shift.Contains(ssShift);
  const bool Ctrl = Shift.Contains(ssCtrl);
  const klv::platform::TextEditCore& E = FEditor;
  const size_t Caret = E.Caret();
  // Up and down keep the column where the other line has it (a single line has none).
  auto ToLine = [&](int Delta) {
    if (E.MultiLine()) MoveCaret(VerticalMove(Caret, Delta), Ext);
  };
  size_t RowStart = 0, RowEnd = 0;
  RowBounds(Caret, RowStart, RowEnd);
  switch (Key) {
    case VK_LEFT:
      // A plain arrow with a selection only drops the selection at that side: with 2 to 5
      // selected, Left goes to 2 and Right to 5.
      if (!Ext && !Ctrl && E.HasSelection())
        MoveCaret(E.SelStart(), false);
      else
        MoveCaret(Ctrl ? E.WordLeft(Caret) : E.CharLeft(Caret), Ext);
      break;
    case VK_RIGHT:
      if (!Ext && !Ctrl && E.HasSelection())
        MoveCaret(E.SelEnd(), false);
      else
        MoveCaret(Ctrl ? E.WordRight(Caret) : E.CharRight(Caret), Ext);
      break;
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
      // Returning leaves Key as it is, so a single-line field does not consume these keys.
      if (!E.MultiLine()) return;
      // Direction times distance: Up is -1, and Page Down with PageLines() of 6 is +6.
      ToLine((Key == VK_UP || Key == VK_PRIOR ? -1 : 1) * (Key == VK_UP || Key == VK_DOWN ? 1 : PageLines()));
      break;
    case VK_HOME: MoveCaret(Ctrl ? 0 : RowStart, Ext); break;
    case VK_END: MoveCaret(Ctrl ? E.Size() : RowEnd, Ext); break;
    case VK_DELETE:
      if (Ext) {
        CutToClipboard();
      } else if (!FReadOnly) {
        // With nothing selected, the next character is selected first and then deleted like a
        // selection. If nothing could be selected, ClearSelection does nothing.
        if (!E.HasSelection()) MoveCaret(E.CharRight(Caret), true);
        ClearSelection();
      }
      break;
    case VK_INSERT:
      if (Ctrl)
        CopyToClipboard();
      else if (Ext)
        PasteFromClipboard();
      break;
    default: return;
  }
  // Zero marks the key as handled; keys not used here returned earlier with their value kept.
  Key = 0;
}

void TCustomEdit::KeyPress(char& Key) {
  TCustomControl::KeyPress(Key);
  // char may be signed, and a character such as 0xE9 would then be negative and fail the K >= 32
  // test below. As uint8_t it is 233.
  const auto K = static_cast<uint8_t>(Key);
  switch (K) {
    case 0: return;
    // Ctrl with a letter arrives as the letter's place in the alphabet: 1 is Ctrl+A, 3 Ctrl+C, 22
    // Ctrl+V, 24 Ctrl+X and 26 Ctrl+Z.
    case 1: SelectAll(); break;
    case 3: CopyToClipboard(); break;
    case 22: PasteFromClipboard(); break;
    case 24: CutToClipboard(); break;
    case 26: Undo(); break;
    case 13:
      // Returns without clearing Key, so an Enter the field does not want is not consumed. The
      // same goes for Tab below.
      if (!FWantReturns || !FEditor.MultiLine()) return;
      TypeText("\r\n");
      break;
    case 9:
      if (!FWantTabs) return;
      TypeText("\t");
      break;
    case 8:
      // In a read-only field Backspace is consumed without any effect.
      if (FReadOnly) break;
      if (GetSelLength() == 0) MoveCaret(FEditor.CharLeft(FEditor.Caret()), true);
      ClearSelection();
      break;
    default:
      if (K >= 32)
        TypeText(std::string(1, Key));
      else
        return;  // other control characters are not text
  }
  Key = 0;
}

void TCustomEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (Button == mbLeft) {
    // Focus comes first, so that whatever taking it does to the selection is replaced by the
    // clicked position.
    if (CanFocus() && !Focused()) SetFocus();
    MoveCaret(static_cast<size_t>(PosAt(X, Y)), Shift.Contains(ssShift));
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomEdit::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // While the left button is held, the selection is extended to the pointer from where the press
  // put it.
  if (FControlState.Contains(csLButtonDown)) MoveCaret(static_cast<size_t>(PosAt(X, Y)), true);
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomEdit::Paint() {
  HDC DC = FCanvas->GetHandle();
  const TRect C = GetClientRect();
  FCanvas->GetBrush()->SetColor(FEnabled ? FColor : clBtnFace);
  FCanvas->GetBrush()->SetStyle(bsSolid);
  FCanvas->FillRect(C);
  FCanvas->SetFont(FFont.get());
  FCanvas->TextRect(C, 0, 0, "");
  SetBkMode(DC, TRANSPARENT);
  const int32_t X0 = kEditMargin - FScroll;
  SetTextColor(DC, ColorToRGB(FEnabled ? FFont->GetColor() : clGrayText));
  // The whole text is drawn in its normal colour first; the selected part is then painted over it,
  // and only while the field has the focus.
  DrawShown(DC, X0, kEditMargin, 0, FEditor.Size());
  const auto A = static_cast<int32_t>(FEditor.SelStart()), B = static_cast<int32_t>(FEditor.SelEnd());
  if (B > A && Focused()) {
    const int32_t L = X0 + TextWidth(A), R = X0 + TextWidth(B);
    TEXTMETRICA Tm{};
    GetTextMetrics(DC, &Tm);
    RECT Sel{L, kEditMargin, R, kEditMargin + Tm.tmHeight};
    FillRect(DC, &Sel, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(DC, GetSysColor(COLOR_HIGHLIGHTTEXT));
    DrawShown(DC, L, kEditMargin, static_cast<size_t>(A), static_cast<size_t>(B));
  }
}

void TCustomEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETFOCUS:
      TCustomControl::Dispatch(Message);
      // The order matters: the caret must exist before UpdateCaret can place it, and it is shown
      // only once it is in place.
      CreateCaret(FHandle, nullptr, 1, LineHeight());
      // Not while the left button is down: a click that brings the focus sets its own caret
      // position.
      if (FAutoSelect && GetKeyState(VK_LBUTTON) >= 0) FEditor.SelectAll();
      UpdateCaret();
      ShowCaret(FHandle);
      Invalidate();
      return;
    case WM_KILLFOCUS:
      TCustomControl::Dispatch(Message);
      // The system has one caret for the message queue, so it is given up as soon as the focus
      // leaves.
      DestroyCaret();
      Invalidate();
      return;
    case CM_TEXTCHANGED:
      TCustomControl::Dispatch(Message);
      // Only text that did not come from StoreText is loaded into the core.
      if (!FSettingText) ProgramText(FText);
      return;
    default: TCustomControl::Dispatch(Message);
  }
}

// ---------------------------------------------------------------------------------------
// TMemo

TMemo::TMemo(TComponent* AOwner) : TCustomEdit(AOwner, true), FLines(std::make_unique<TStringList>()) {
  FWidth = 185;
  FHeight = 89;
  FAutoSelect = false;
  FWantReturns = true;
  FLines->OnChange = MakeEvent(this, &TMemo::LinesChanged);
}

// Unhooked first, so that the list cannot call LinesChanged while the memo is being destroyed.
TMemo::~TMemo() { FLines->OnChange = nullptr; }

TStrings* TMemo::GetLines() const { return FLines.get(); }
void TMemo::SetLines(TStrings* Value) { FLines->Assign(Value); }

std::string TMemo::GetText() const {
  std::string T;
  for (int32_t I = 0; I < FLines->GetCount(); ++I) {
    // Breaks go between lines, not after the last: the lines "a" and "" give "a\r\n", which is why
    // StoreText adds the empty line.
    if (I) T += "\r\n";
    T += FLines->Get(I);
  }
  return T;
}

void TMemo::CreateParams(TCreateParams& Params) {
  TCustomEdit::CreateParams(Params);
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
}

void TMemo::SetWordWrap(bool Value) {
  if (FWordWrap == Value) return;
  FWordWrap = Value;
  // The scroll offsets are counted in rows and pixels of the old layout, so they start again from
  // zero.
  FRowsValid = false;
  FLeftPixel = 0;
  FTopLine = 0;
  UpdateScrollBars();
  Invalidate();
}

void TMemo::SetScrollBars(TScrollStyle Value) {
  if (FScrollBars == Value) return;
  FScrollBars = Value;
  // CreateParams turns the setting into window styles, so the window has to be created again for
  // it to take effect.
  RecreateWnd();
}

LRESULT TMemo::DialogCode() {
  // Tells the dialog handling which keys the memo keeps: Tab only with FWantTabs, and all keys,
  // Enter among them, only with FWantReturns.
  return DLGC_WANTARROWS | DLGC_WANTCHARS | (FWantTabs ? DLGC_WANTTAB : 0) | (FWantReturns ? DLGC_WANTALLKEYS : 0);
}

// The core's text kept in Lines; a text that ends with a line break has an empty last line.
void TMemo::StoreText() {
  // With FEditing set, LinesChanged returns at once. Otherwise it would write the lines back into
  // the core and call Change, which Edited calls later anyway.
  FEditing = true;
  const std::string& T = FEditor.Text();
  FLines->SetText(T);
  if (T.size() >= 2 && T.compare(T.size() - 2, 2, "\r\n") == 0) FLines->Add("");
  FEditing = false;
  // LinesChanged did not clear the flag this time, and UpdateScrollBars needs the new rows.
  FRowsValid = false;
  UpdateScrollBars();
}

// Text set by the program goes to Lines, which tell (LinesChanged).
void TMemo::ProgramText(const std::string& Value) { FLines->SetText(Value); }

void TMemo::LinesChanged(TObject*) {
  if (FEditing) return;
  FRowsValid = false;
  // Lines changed by the program: the caret stays on its line and column where it can.
  FEditor.SetTextKeepPlace(GetText());
  UpdateScrollBars();
  Invalidate();
  Change();
}

TPoint TMemo::GetCaretPos() const {
  const size_t Caret = FEditor.Caret();
  // Counts in lines of the text, not in wrapped rows; x is the column in the line and y the line.
  return TPoint{static_cast<int32_t>(FEditor.ColumnOf(Caret)), FEditor.LineOf(Caret)};
}

void TMemo::SetCaretPos(const TPoint& Value) {
  MoveCaret(FEditor.PosOf(Value.y, static_cast<size_t>(std::max(Value.x, 0))), false);
}

int32_t TMemo::TextWidth(const std::string& S, int32_t Count) const {
  if (Count <= 0) return 0;
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, FFont->GetHandle());
  SIZE Sz{};
  // Count is capped at the string's size so that the call does not read past its end.
  GetTextExtentPoint32(DC, S.c_str(), std::min(Count, static_cast<int32_t>(S.size())), &Sz);
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  return Sz.cx;
}

// Counts whole lines only: a client height of 89 with lines of 13 gives 6.
int32_t TMemo::VisibleLines() const { return std::max(GetClientHeight() / LineHeight(), 1); }

// Each line is one row unless it wraps: then each row takes the characters that fit, broken
// after the last blank among them (the blanks after it stay on the row), else after the
// last character that fits (a row holds one character at least).
const std::vector<TMemo::TRow>& TMemo::Rows() const {
  // Without wrapping the width is recorded as 0, so resizing the window does not force a new
  // layout.
  const int32_t W = FWordWrap ? std::max(GetClientWidth() - 4, 1) : 0;
  const HFONT Font = FFont->GetHandle();
  // The cached rows hold only for the same text, width and font. A rebuild refills FRows in place,
  // so references to it from earlier calls must not be kept across one.
  if (FRowsValid && W == FRowsWidth && Font == FRowsFont) return FRows;
  FRows.clear();
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, Font);
  std::vector<int> Dx;
  for (int32_t L = 0; L < FLines->GetCount(); ++L) {
    const std::string S = FLines->Get(L);
    const auto N = static_cast<int32_t>(S.size());
    if (!FWordWrap || N == 0) {
      FRows.push_back(TRow{L, 0, N});
      continue;
    }
    Dx.assign(static_cast<size_t>(N), 0);
    SIZE Sz{};
    // Dx receives, for each character, the width from the start of the line to that character's
    // end. With a null fit pointer the extent limit of 0 is ignored.
    GetTextExtentExPoint(DC, S.c_str(), N, 0, nullptr, Dx.data(), &Sz);
    for (int32_t Start = 0; Start < N;) {
      // Dx counts from the start of the line, so the width before this row is taken off.
      const int Base = Start > 0 ? Dx[static_cast<size_t>(Start - 1)] : 0;
      int32_t End = Start;
      while (End < N && Dx[static_cast<size_t>(End)] - Base <= W) ++End;
      if (End < N) {
        // Takes "hello world foo" at 8 pixels a character with W = 64: eight characters fit, so
        // End is 8, inside "world". Going back to the last blank makes End 6 and the row "hello ".
        // The next rows are "world " and "foo".
        if (S[static_cast<size_t>(End)] != ' ') {
          int32_t Blank = End;
          while (Blank > Start && S[static_cast<size_t>(Blank - 1)] != ' ') --Blank;
          if (Blank > Start) End = Blank;
        }
        // A character wider than W still gets its own row; without this Start would not advance
        // and the loop would not end.
        if (End == Start) End = Start + 1;
        while (End < N && S[static_cast<size_t>(End)] == ' ') ++End;
      }
      FRows.push_back(TRow{L, Start, End - Start});
      Start = End;
    }
  }
  // There is at least one row even without lines, so callers can index the result and clamp to
  // size - 1.
  if (FRows.empty()) FRows.push_back(TRow{0, 0, 0});
  SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  FRowsValid = true;
  FRowsWidth = W;
  FRowsFont = Font;
  return FRows;
}

int32_t TMemo::RowOf(size_t Pos) const {
  const std::vector<TRow>& R = Rows();
  const int32_t Line = FEditor.LineOf(Pos);
  const auto Col = static_cast<int32_t>(FEditor.ColumnOf(Pos));
  // The last row that starts at or before the position.
  const auto It = std::upper_bound(R.begin(), R.end(), std::pair{Line, Col}, [](const auto& P, const TRow& Row) {
    return P.first < Row.Line || (P.first == Row.Line && P.second < Row.Start);
  });
  return std::max(static_cast<int32_t>(It - R.begin()) - 1, 0);
}

size_t TMemo::PosInRow(const TRow& Row, int32_t X) const {
  // The row made for an empty memo names a line that does not exist, so it is treated as empty
  // text.
  const std::string S = Row.Line < FLines->GetCount()
                            ? FLines->Get(Row.Line).substr(static_cast<size_t>(Row.Start), static_cast<size_t>(Row.Len))
                            : std::string();
  int32_t Prev = 0, Col = static_cast<int32_t>(S.size());
  for (int32_t I = 1; I <= static_cast<int32_t>(S.size()); ++I) {
    const int32_t W = TextWidth(S, I);
    if (X < (Prev + W + 1) / 2) {
      Col = I - 1;
      break;
    }
    Prev = W;
  }
  return FEditor.PosOf(Row.Line, static_cast<size_t>(Row.Start + Col));
}

int32_t TMemo::PosAt(int32_t X, int32_t Y) const {
  const std::vector<TRow>& R = Rows();
  // With FTopLine 3 and lines of 13, Y = 30 is row 5. Clamping keeps a drag above or below the
  // text on the first or last row.
  const int32_t Row = std::clamp(FTopLine + Y / LineHeight(), 0, static_cast<int32_t>(R.size()) - 1);
  return static_cast<int32_t>(PosInRow(R[static_cast<size_t>(Row)], X - 2 + FLeftPixel));
}

size_t TMemo::VerticalMove(size_t Pos, int Delta) const {
  if (!FWordWrap) return TCustomEdit::VerticalMove(Pos, Delta);
  // The same column of the row, as lines keep it: the end of a row the line goes on after
  // is its last character (its end is the next row's start).
  const std::vector<TRow>& R = Rows();
  const int32_t Row = RowOf(Pos);
  const int32_t Column = static_cast<int32_t>(FEditor.ColumnOf(Pos)) - R[static_cast<size_t>(Row)].Start;
  // Delta counts rows here, not lines, and movement stops at the first or last row.
  const auto To = static_cast<size_t>(std::clamp(Row + Delta, 0, static_cast<int32_t>(R.size()) - 1));
  const TRow& Target = R[To];
  const bool GoesOn = To + 1 < R.size() && R[To + 1].Line == Target.Line;
  // With "hello " as the target and the line going on, Last is 5, so column 10 becomes 5 and the
  // caret stays on that row.
  const int32_t Last = GoesOn ? std::max(Target.Len - 1, 0) : Target.Len;
  return FEditor.PosOf(Target.Line, static_cast<size_t>(Target.Start + std::min(Column, Last)));
}

void TMemo::RowBounds(size_t Pos, size_t& Start, size_t& End) const {
  if (!FWordWrap) return TCustomEdit::RowBounds(Pos, Start, End);
  const std::vector<TRow>& R = Rows();
  const auto Row = static_cast<size_t>(RowOf(Pos));
  const TRow& This = R[Row];
  Start = FEditor.LineStart(This.Line) + static_cast<size_t>(This.Start);
  End = Start + static_cast<size_t>(This.Len);
  // A row the line goes on after ends before its last blank: its end there would be the
  // next row's start.
  if (Row + 1 < R.size() && R[Row + 1].Line == This.Line && End > Start) --End;
}

void TMemo::UpdateScrollBars() {
  if (!FHandle || FScrollBars == ssNone) return;
  SCROLLINFO Si{};
  Si.cbSize = sizeof(Si);
  Si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  // The system limits the position to nMax - nPage + 1: 20 rows with 6 visible give 19 - 6 + 1 =
  // 14, the same limit Dispatch uses.
  Si.nMax = std::max(static_cast<int32_t>(Rows().size()) - 1, 0);
  Si.nPage = static_cast<UINT>(VisibleLines());
  Si.nPos = FTopLine;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) SetScrollInfo(FHandle, SB_VERT, &Si, TRUE);
}

// Scrolls the caret into view and puts the system caret there.
void TMemo::UpdateCaret() {
  const int32_t RowIndex = RowOf(FEditor.Caret());
  const TRow Row = Rows()[static_cast<size_t>(RowIndex)];
  // From here on the name Rows is this count and hides the method, so the row is fetched before
  // it.
  const int32_t Rows = VisibleLines();
  if (RowIndex < FTopLine) FTopLine = RowIndex;
  // Scrolls just enough: row 10 with 6 visible rows makes FTopLine 5.
  if (RowIndex >= FTopLine + Rows) FTopLine = RowIndex - Rows + 1;
  const std::string Line = Row.Line < FLines->GetCount() ? FLines->Get(Row.Line) : std::string();
  // The min keeps substr from throwing when Start lies beyond the line.
  const int32_t X = TextWidth(Line.substr(std::min(static_cast<size_t>(Row.Start), Line.size())),
                              static_cast<int32_t>(FEditor.ColumnOf(FEditor.Caret())) - Row.Start);
  const int32_t W = std::max(GetClientWidth() - 4, 1);
  if (FWordWrap) {
    FLeftPixel = 0;
  } else {
    if (X - FLeftPixel > W) FLeftPixel = X - W;
    if (X < FLeftPixel) FLeftPixel = X;
  }
  // The :: selects the system function, since TMemo has its own SetCaretPos that takes a line and
  // column.
  if (Focused()) ::SetCaretPos(2 + X - FLeftPixel, (RowIndex - FTopLine) * LineHeight());
  UpdateScrollBars();
}

void TMemo::Paint() {
  HDC DC = FCanvas->GetHandle();
  const TRect C = GetClientRect();
  FCanvas->GetBrush()->SetColor(FEnabled ? FColor : clBtnFace);
  FCanvas->FillRect(C);
  FCanvas->SetFont(FFont.get());
  FCanvas->TextRect(C, 0, 0, "");
  SetBkMode(DC, TRANSPARENT);
  const int32_t H = LineHeight();
  const auto SelA = static_cast<int32_t>(FEditor.SelStart()), SelB = static_cast<int32_t>(FEditor.SelEnd());
  const std::vector<TRow>& R = Rows();
  // The loop also draws a last row that is only partly visible.
  for (int32_t I = FTopLine; I < static_cast<int32_t>(R.size()) && (I - FTopLine) * H < C.bottom; ++I) {
    const TRow& Row = R[static_cast<size_t>(I)];
    if (Row.Line >= FLines->GetCount()) break;
    const std::string S = FLines->Get(Row.Line).substr(static_cast<size_t>(Row.Start), static_cast<size_t>(Row.Len));
    const int32_t Y = (I - FTopLine) * H, X0 = 2 - FLeftPixel;
    SetTextColor(DC, ColorToRGB(FEnabled ? FFont->GetColor() : clGrayText));
    // X0 is the tab origin too, so tab stops move with the text when it scrolls sideways.
    TabbedTextOut(DC, X0, Y, S.c_str(), static_cast<int>(S.size()), 0, nullptr, X0);
    if (SelB > SelA && Focused()) {
      const auto RowStart = static_cast<int32_t>(FEditor.LineStart(Row.Line)) + Row.Start;
      // Cuts the selection to this row: with 4 to 9 selected and a row of 6 characters starting at
      // 6, A is 0 and B is 3.
      const int32_t A = std::clamp(SelA - RowStart, 0, static_cast<int32_t>(S.size()));
      const int32_t B = std::clamp(SelB - RowStart, 0, static_cast<int32_t>(S.size()));
      if (B > A) {
        RECT Sel{X0 + TextWidth(S, A), Y, X0 + TextWidth(S, B), Y + H};
        FillRect(DC, &Sel, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(DC, GetSysColor(COLOR_HIGHLIGHTTEXT));
        const std::string Part = S.substr(static_cast<size_t>(A), static_cast<size_t>(B - A));
        TextOut(DC, Sel.left, Y, Part.c_str(), static_cast<int>(Part.size()));
      }
    }
  }
}

void TMemo::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_VSCROLL: {
      const int32_t Rows = VisibleLines();
      int32_t Top = FTopLine;
      switch (LOWORD(static_cast<DWORD_PTR>(Message.WParam))) {
        case SB_LINEUP: --Top; break;
        case SB_LINEDOWN: ++Top; break;
        case SB_PAGEUP: Top -= Rows; break;
        case SB_PAGEDOWN: Top += Rows; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          // The position is asked for because the message itself carries only 16 bits of it.
          SCROLLINFO Si{};
          Si.cbSize = sizeof(Si);
          Si.fMask = SIF_TRACKPOS;
          GetScrollInfo(FHandle, SB_VERT, &Si);
          Top = Si.nTrackPos;
          break;
        }
        default: break;
      }
      // The last page stays full where there are enough rows: 20 rows with 6 visible stop at 14.
      // this-> is needed as the local Rows hides the method.
      FTopLine = std::clamp(Top, 0, std::max(static_cast<int32_t>(this->Rows().size()) - Rows, 0));
      UpdateScrollBars();
      Invalidate();
      return;
    }
    default: TCustomEdit::Dispatch(Message);
  }
}
