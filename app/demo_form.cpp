/*
 * Builds a small text editor window from class-library controls and runs it through the
 * application object. Key, mouse and scroll messages reach the text view, which passes them to its
 * DemoText model; after a change of text or caret, Changed brings scroll position, scroll bar,
 * painting and system caret back in line and then notifies the form, which rewrites the status
 * line. Menu commands reach the same view methods through clicks or shortcuts, and the menu bar
 * lends its items to a popup while one is open. Text is held as Windows-1251, one byte per
 * character, so a byte index is also a screen column.
 */
#include "app/demo_form.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "classlib/SysUtils.h"
#include "platform/backend/Backend.h"
#include "platform/win32.h"

namespace klv::app {
namespace {

constexpr int32_t kWheelLines = 3;

// Four fixed lines are topped up to 60. At the initial line height of 16 pixels that needs 960
// pixels, more than the 420-pixel form can show, so there is something to scroll.
std::vector<std::string> InitialLines() {
  std::vector<std::string> lines = {
      "Kelvora: a text editor for web developers.",
      Cp1251("Русский текст: съешь же ещё этих мягких французских булок."),
      "Type here; Backspace deletes, arrows move, the wheel scrolls.",
      "<html><body><p class=\"note\">Hello</p></body></html>",
  };
  // Starts at 5 after the four fixed lines, so the number in the text equals the 1-based line
  // number in the status line.
  for (int i = static_cast<int>(lines.size()) + 1; i <= 60; ++i)
    lines.push_back("Line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog");
  return lines;
}

// The letter after the single "&" of a caption (0 when none).
char HotkeyOf(const std::string& Caption) {
  // Stopping one short of the end makes a trailing "&" count as no hotkey. "E&xit" gives 'X'; in
  // "A&&B" both ampersands are skipped as one literal character and the result is 0.
  for (size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != '&') continue;
    if (Caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(Caption[i + 1])));
  }
  return 0;
}

// The clipboard holds the text as CF_TEXT (Windows-1251); the window system offers it to
// other programs too.
void SetClipboardText(HWND Owner, const std::string& Text) {
  // Empty text returns before EmptyClipboard, so copying without a selection keeps what the
  // clipboard already holds.
  if (Text.empty() || !OpenClipboard(Owner)) return;
  EmptyClipboard();
  // SetClipboardData needs movable memory, and CF_TEXT needs the closing zero byte, hence the
  // extra byte.
  if (HGLOBAL Mem = GlobalAlloc(GMEM_MOVEABLE, Text.size() + 1)) {
    if (char* P = static_cast<char*>(GlobalLock(Mem))) {
      std::memcpy(P, Text.data(), Text.size());
      P[Text.size()] = '\0';
      GlobalUnlock(Mem);
      // On success the system owns the block and it must not be freed here; only a refused block
      // still belongs to this function.
      if (!SetClipboardData(CF_TEXT, Mem)) GlobalFree(Mem);
    } else {
      GlobalFree(Mem);
    }
  }
  CloseClipboard();
}

// Returns true when a text block was read, even an empty one. On false, Text is left as the caller
// passed it.
bool GetClipboardText(HWND Owner, std::string& Text) {
  if (!OpenClipboard(Owner)) return false;
  bool Ok = false;
  if (HANDLE Mem = GetClipboardData(CF_TEXT)) {
    if (const char* P = static_cast<const char*>(GlobalLock(Mem))) {
      // The block may come from another program, so the search for the closing zero is bounded by
      // the size of the block.
      Text.assign(P, strnlen(P, GlobalSize(Mem)));
      GlobalUnlock(Mem);
      Ok = true;
    }
  }
  CloseClipboard();
  return Ok;
}

}  // namespace

KLV_CLASS_IMPL(TDemoMenuBar)
KLV_CLASS_IMPL(TDemoTextView)
KLV_CLASS_IMPL(TfmAbout)
KLV_CLASS_IMPL(TfmDemo)

std::string StatusText(TextPos Caret, bool Overwrite) {
  // Positions are 0-based inside and 1-based on screen: caret {0, 0} in insert mode gives "Line: 1
  // Col: 1    Insert".
  return "Line: " + std::to_string(Caret.line + 1) + "  Col: " + std::to_string(Caret.col + 1) +
         "    " + (Overwrite ? "Overwrite" : "Insert");
}

// ---------------------------------------------------------------------------------------
// The menu bar

TDemoMenuBar::TDemoMenuBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  SetHeight(22);
}

// Dropping the rectangles makes the next ItemRect call measure the new menu. The bar keeps only
// the pointer, so the menu has to outlive its use here.
void TDemoMenuBar::SetMenu(TMainMenu* Value) {
  FMenu = Value;
  FItemRects.clear();
  Invalidate();
}

// One rectangle is stored per top-level item, hidden ones included, so a rectangle's index is also
// the item's index in the menu. Without a window handle there is no canvas to measure with, and
// the list stays empty.
void TDemoMenuBar::Layout() {
  FItemRects.clear();
  if (!FMenu || !HandleAllocated()) return;
  TCanvas* C = GetCanvas();
  C->SetFont(GetFont());
  int32_t X = 4;
  TMenuItem* Root = FMenu->GetItems();
  for (int32_t I = 0; I < Root->GetCount(); ++I) {
    // The 14 extra pixels are 7 on each side of the text, matching the offset Paint uses. A first
    // caption 20 pixels wide covers 4 to 38, and the next one starts at 38.
    const int32_t W = C->TextWidth(StripHotkey(Root->GetItem(I)->GetCaption())) + 14;
    FItemRects.push_back(TRect{X, 0, X + W, GetHeight()});
    X += W;
  }
}

TRect TDemoMenuBar::ItemRect(int32_t Index) {
  // Measured on demand, so a caller need not wait for the first Paint. An index out of range, or a
  // bar that has no handle yet, gives an empty rectangle.
  if (FItemRects.empty()) Layout();
  if (Index < 0 || Index >= static_cast<int32_t>(FItemRects.size())) return TRect{0, 0, 0, 0};
  return FItemRects[static_cast<size_t>(Index)];
}

// The first visible item with the letter wins. HotkeyOf returns upper case, so the letter is
// raised to upper case as well.
int32_t TDemoMenuBar::IndexOfHotkey(char Letter) const {
  if (!FMenu) return -1;
  const char Up = static_cast<char>(std::toupper(static_cast<unsigned char>(Letter)));
  TMenuItem* Root = FMenu->GetItems();
  for (int32_t I = 0; I < Root->GetCount(); ++I)
    if (Root->GetItem(I)->GetVisible() && HotkeyOf(Root->GetItem(I)->GetCaption()) == Up) return I;
  return -1;
}

void TDemoMenuBar::Paint() {
  // Measured again on each paint, so captions or a font changed since the last one are followed.
  Layout();
  TCanvas* C = GetCanvas();
  C->GetBrush()->SetColor(clBtnFace);
  C->FillRect(GetClientRect());
  if (!FMenu) return;
  TMenuItem* Root = FMenu->GetItems();
  for (size_t I = 0; I < FItemRects.size(); ++I) {
    const TRect& R = FItemRects[I];
    const bool Down = static_cast<int32_t>(I) == FDropped;
    C->GetBrush()->SetColor(Down ? clHighlight : clBtnFace);
    C->GetFont()->SetColor(Down ? clHighlightText : clBtnText);
    const std::string& Caption = Root->GetItem(static_cast<int32_t>(I))->GetCaption();
    const std::string Text = StripHotkey(Caption);
    const int32_t X = R.left + 7, Y = (RectHeight(R) - C->TextHeight(Text)) / 2;
    C->TextRect(R, X, Y, Text);
    // The letter that opens the menu with Alt is underlined.
    const size_t Amp = Caption.find('&');
    if (Amp != std::string::npos && Amp + 1 < Caption.size() && Caption[Amp + 1] != '&') {
      // The prefix is stripped and measured to find where the underline starts. For "&File" the
      // prefix is empty, so the line starts at X and is as wide as "F".
      const std::string Before = StripHotkey(Caption.substr(0, Amp));
      const int32_t Left = X + C->TextWidth(Before), Bottom = Y + C->TextHeight(Text) - 1;
      C->GetPen()->SetColor(C->GetFont()->GetColor());
      C->MoveTo(Left, Bottom);
      C->LineTo(Left + C->TextWidth(Caption.substr(Amp + 1, 1)), Bottom);
    }
  }
}

// The right and bottom edges are excluded, so a click on the border between two captions opens
// just the right-hand one.
void TDemoMenuBar::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  Layout();
  for (size_t I = 0; I < FItemRects.size(); ++I) {
    const TRect& R = FItemRects[I];
    if (X >= R.left && X < R.right && Y >= R.top && Y < R.bottom) {
      // The menu tracks the mouse itself from here.
      SetMouseCapture(false);
      DropDown(static_cast<int32_t>(I));
      return;
    }
  }
}

void TDemoMenuBar::DropDown(int32_t Index) {
  if (!FMenu || Index < 0 || Index >= FMenu->GetItems()->GetCount()) return;
  TMenuItem* Top = FMenu->GetItems()->GetItem(Index);
  const TRect R = ItemRect(Index);
  // Taken from the caption's lower left corner and turned into screen coordinates, which Popup
  // works in.
  const TPoint P = ClientToScreen(TPoint{R.left, R.bottom});
  // A popup menu shows its own items: the sub-items are lent to it while it is shown and
  // come back afterwards (also when a clicked item throws), so the main menu keeps
  // answering their shortcuts. The guards end in reverse order: items back, then the
  // popup freed, then the caption drawn normally again.
  struct Shown {
    TDemoMenuBar* Bar;
    ~Shown() {
      Bar->FDropped = -1;
      Bar->Invalidate();
    }
  } ShownGuard{this};
  struct Owned {
    TPopupMenu* Menu;
    ~Owned() { TObject::Free(Menu); }
  } Popup{new TPopupMenu(nullptr)};
  struct Lend {
    TMenuItem* From;
    TMenuItem* To;
    ~Lend() {
      while (To->GetCount() > 0) {
        TMenuItem* It = To->GetItem(0);
        To->Remove(It);
        From->Add(It);
      }
    }
  } Back{Top, Popup.Menu->GetItems()};
  // Taking item 0 until none is left keeps the order while the list shrinks; an index that moved
  // forward would skip every second item.
  while (Top->GetCount() > 0) {
    TMenuItem* It = Top->GetItem(0);
    Top->Remove(It);
    Popup.Menu->GetItems()->Add(It);
  }
  // Set before Repaint, which draws the highlighted caption at once; a mere Invalidate would leave
  // the drawing until later, when Popup is already in control.
  FDropped = Index;
  Repaint();
  Popup.Menu->Popup(P.x, P.y);
}

// ---------------------------------------------------------------------------------------
// The text view

TDemoTextView::TDemoTextView(TComponent* AOwner) : TCustomControl(AOwner), FText(InitialLines()) {
  // The font must be fixed-pitch, because painting, caret and mouse positions all multiply or
  // divide by a single character width. The Russian charset makes the font read the bytes as
  // Windows-1251.
  SetColor(clWindow);
  SetTabStop(true);
  SetCursor(crIBeam);
  // Turned off so that the font set below stays when the parent has a different one.
  SetParentFont(false);
  TFont* F = GetFont();
  F->SetName("Courier New");
  F->SetSize(10);
  F->SetCharset(RUSSIAN_CHARSET);
  F->SetPitch(fpFixed);
  F->SetColor(clWindowText);
  // Something selected from the start, so the selection colours show.
  FText.Select(TextPos{2, 0}, TextPos{2, 4});
}

// The inherited call comes first because the flags are added to what it fills in. WS_VSCROLL gives
// the window the bar that UpdateScrollBar and WM_VSCROLL work with.
void TDemoTextView::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.Style |= WS_VSCROLL;
  Params.WindowClass.style |= CS_DBLCLKS;
}

// The real cell size is known only once there is a window whose device context can be measured;
// until then the defaults of 16 and 8 apply. The scroll bar is set last because its page size
// depends on the line height.
void TDemoTextView::CreateWnd() {
  inherited::CreateWnd();
  HDC DC = GetDC(FHandle);
  HGDIOBJ Old = SelectObject(DC, GetFont()->GetHandle());
  TEXTMETRIC TM{};
  if (GetTextMetrics(DC, &TM)) {
    // Both sizes are used as divisors, so they are kept at 1 or more.
    FLineHeight = std::max<int32_t>(1, TM.tmHeight);
    FCharWidth = std::max<int32_t>(1, TM.tmAveCharWidth);
  }
  // The old font goes back before the context is released, so the context does not keep a font it
  // does not own.
  SelectObject(DC, Old);
  ReleaseDC(FHandle, DC);
  UpdateScrollBar();
}

// Counts whole lines only, and at least one: a client height of 100 with 16-pixel lines gives 6,
// and the cut-off seventh row is not counted.
int32_t TDemoTextView::VisibleLines() { return std::max<int32_t>(1, GetClientHeight() / FLineHeight); }

// nMax is the last line's index, not the count. With 60 lines and a page of 20 the system stops
// the thumb at 59 - 20 + 1 = 40, the same limit DemoText::MaxTop gives.
void TDemoTextView::UpdateScrollBar() {
  if (!HandleAllocated()) return;
  SCROLLINFO SI{};
  SI.cbSize = sizeof SI;
  // SIF_DISABLENOSCROLL greys the bar out instead of hiding it when all lines fit, so the client
  // width does not jump.
  SI.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  SI.nMin = 0;
  SI.nMax = FText.LineCount() - 1;
  SI.nPage = static_cast<UINT>(VisibleLines());
  SI.nPos = FText.Top();
  SetScrollInfo(FHandle, SB_VERT, &SI, TRUE);
}

void TDemoTextView::PlaceCaret() {
  // The system caret exists for this view only between WM_SETFOCUS and WM_KILLFOCUS; outside that
  // time it could belong to another window.
  if (!FFocused) return;
  const TextPos C = FText.Caret();
  // The row below the last whole line still counts as in view, since Paint draws a partly visible
  // line there.
  const int32_t Row = C.line - FText.Top();
  // A caret scrolled out of view is parked above the window, where it is not drawn.
  const int32_t Y = Row >= 0 && Row < VisibleLines() + 1 ? Row * FLineHeight : -4 * FLineHeight;
  SetCaretPos(Margin + C.col * FCharWidth, Y);
}

// The order matters: making the caret visible may move Top, and the scroll bar, the painting and
// the caret's position are all worked out from Top. The form hears of it last, when the view is
// consistent, with OnChange before OnEdit.
void TDemoTextView::Changed(bool Edited) {
  FText.EnsureCaretVisible(VisibleLines());
  UpdateScrollBar();
  Invalidate();
  PlaceCaret();
  OnChange(this);
  if (Edited) OnEdit(this);
}

// Callers may pass a Top outside the text, as DemoText limits it. The caret keeps its place in the
// text and only its pixel position moves, so OnChange is not called.
void TDemoTextView::ScrollTo(int32_t Top) {
  FText.ScrollTo(Top, VisibleLines());
  UpdateScrollBar();
  Invalidate();
  PlaceCaret();
}

void TDemoTextView::CopyToClipboard() {
  if (HandleAllocated()) SetClipboardText(FHandle, FText.SelectedText());
}

void TDemoTextView::CutToClipboard() {
  // Without this check Backspace would remove the character before the caret when nothing is
  // selected.
  if (!FText.HasSelection()) return;
  CopyToClipboard();
  FText.Backspace();
  Changed(true);
}

// The clipboard is read before the text is touched, so a failed read leaves the selection in
// place.
void TDemoTextView::PasteFromClipboard() {
  std::string Pasted;
  if (!HandleAllocated() || !GetClipboardText(FHandle, Pasted)) return;
  FText.InsertText(Pasted);
  Changed(true);
}

// The caret goes to the end of the text, so Changed also scrolls there.
void TDemoTextView::SelectAll() {
  FText.SelectAll();
  Changed(false);
}

void TDemoTextView::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND:
      Message.Result = 1;  // painting covers every pixel
      return;
    case WM_SIZE:
      inherited::Dispatch(Message);
      // Scrolling to the current Top applies the limit for the new height: with 60 lines and a Top
      // of 40, growing from 20 to 30 visible lines pulls Top back to 30.
      ScrollTo(FText.Top());
      return;
    case WM_SETFOCUS:
      inherited::Dispatch(Message);
      FFocused = true;
      // The system creates the caret hidden, so it is placed first and shown afterwards, and does
      // not flash at an old position. Its height is the measured line height.
      CreateCaret(FHandle, nullptr, 2, FLineHeight);
      PlaceCaret();
      ShowCaret(FHandle);
      return;
    case WM_KILLFOCUS:
      // The flag makes sure that only a caret created by this view is destroyed.
      if (FFocused) {
        FFocused = false;
        DestroyCaret();
      }
      inherited::Dispatch(Message);
      return;
    case WM_VSCROLL: {
      int32_t Top = FText.Top();
      const int32_t Page = VisibleLines();
      // The cases may leave Top below 0 or past the end, as SB_BOTTOM does with the line count;
      // ScrollTo below brings it into range.
      switch (LOWORD(Message.WParam)) {
        case SB_LINEUP: --Top; break;
        case SB_LINEDOWN: ++Top; break;
        case SB_PAGEUP: Top -= Page; break;
        case SB_PAGEDOWN: Top += Page; break;
        case SB_TOP: Top = 0; break;
        case SB_BOTTOM: Top = FText.LineCount(); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: {
          // The message itself carries only 16 bits of the thumb position, so the full value is
          // asked for. If that fails, Top stays where it was.
          SCROLLINFO SI{};
          SI.cbSize = sizeof SI;
          SI.fMask = SIF_TRACKPOS;
          if (GetScrollInfo(FHandle, SB_VERT, &SI)) Top = SI.nTrackPos;
          break;
        }
        default: break;
      }
      ScrollTo(Top);
      Message.Result = 0;
      return;
    }
    default:
      inherited::Dispatch(Message);
  }
}

// Goes on until the client area is filled, including a cut-off last row and the empty rows below
// the text, because WM_ERASEBKGND clears nothing beforehand.
void TDemoTextView::Paint() {
  TCanvas* C = GetCanvas();
  C->SetFont(GetFont());
  const TRect Client = GetClientRect();
  const auto& Lines = FText.Lines();
  for (int32_t Row = 0; Row * FLineHeight < Client.bottom; ++Row) {
    const int32_t I = FText.Top() + Row;
    const int32_t Y = Row * FLineHeight;
    const TRect LineRect{0, Y, Client.right, Y + FLineHeight};
    // Set again for each row, since a selection in the row above leaves the highlight colours on
    // the canvas.
    C->GetBrush()->SetColor(clWindow);
    C->GetFont()->SetColor(clWindowText);
    if (I >= FText.LineCount()) {
      C->FillRect(LineRect);
      continue;
    }
    const std::string& S = Lines[static_cast<size_t>(I)];
    C->TextRect(LineRect, Margin, Y, S);
    int From = 0, To = 0;
    if (FText.SelectedColumns(I, From, To)) {
      // The selected part is drawn over the normal line. For "abcd" selected from column 2 past
      // its line break, From is 2 and To is 5; "cd" is padded to three cells, so the highlight
      // reaches one cell beyond the text.
      std::string Part = S.substr(static_cast<size_t>(std::min<int>(From, static_cast<int>(S.size()))));
      Part.resize(static_cast<size_t>(To - From), ' ');  // a selected line break shows as a blank cell
      const TRect Sel{Margin + From * FCharWidth, Y, Margin + To * FCharWidth, Y + FLineHeight};
      C->GetBrush()->SetColor(clHighlight);
      C->GetFont()->SetColor(clHighlightText);
      C->TextRect(Sel, Sel.left, Y, Part);
    }
  }
}

TextPos TDemoTextView::PosFromPoint(int32_t X, int32_t Y) const {
  // A point above the view gives the line before Top, so dragging there scrolls up. Plain division
  // would not do: it rounds towards zero, and -5 / 16 is 0.
  const int32_t Line = FText.Top() + (Y < 0 ? -1 : Y / FLineHeight);
  // Half a cell is added to pick the nearest gap between characters. With 8-pixel cells, X from 8
  // to 15 gives column 1, whose edge lies at 12. The column may exceed the line's length; SetCaret
  // limits it.
  const int32_t Col = (X - Margin + FCharWidth / 2) / FCharWidth;
  return TextPos{Line, std::max(0, Col)};
}

void TDemoTextView::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  if (CanFocus()) SetFocus();
  // With Shift the anchor stays, so the click extends the selection; without it the click starts a
  // new, empty one.
  FText.SetCaret(PosFromPoint(X, Y), Shift.Contains(ssShift));
  Changed(false);
}

void TDemoTextView::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  // Selects only while the left button is down and this view holds the mouse capture, so a button
  // pressed elsewhere and moved across the text changes nothing.
  if (!Shift.Contains(ssLeft) || !GetMouseCapture()) return;
  FText.SetCaret(PosFromPoint(X, Y), true);
  Changed(false);
}

bool TDemoTextView::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  if (inherited::DoMouseWheel(Shift, WheelDelta, MousePos)) return true;
  // A positive delta turns the wheel away from the user and lowers Top: 120 is one notch and moves
  // 3 lines up, -240 moves 6 lines down.
  ScrollTo(FText.Top() - WheelDelta / WHEEL_DELTA * kWheelLines);
  return true;
}

// Handles navigation and editing keys that produce no character; Backspace, Enter and printable
// characters arrive in KeyPress. Setting Key to 0 marks a key as used, while the default case
// returns with it intact for others to handle.
void TDemoTextView::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  const bool Ext = Shift.Contains(ssShift), Ctrl = Shift.Contains(ssCtrl);
  const int32_t Page = VisibleLines();
  using M = DemoText::Move;
  bool Edited = false;
  switch (Key) {
    case VK_LEFT: FText.MoveCaret(M::Left, Ext, Page); break;
    case VK_RIGHT: FText.MoveCaret(M::Right, Ext, Page); break;
    case VK_UP: FText.MoveCaret(M::Up, Ext, Page); break;
    case VK_DOWN: FText.MoveCaret(M::Down, Ext, Page); break;
    case VK_PRIOR: FText.MoveCaret(M::PageUp, Ext, Page); break;
    case VK_NEXT: FText.MoveCaret(M::PageDown, Ext, Page); break;
    case VK_HOME: FText.MoveCaret(Ctrl ? M::DocStart : M::Home, Ext, Page); break;
    case VK_END: FText.MoveCaret(Ctrl ? M::DocEnd : M::End, Ext, Page); break;
    case VK_DELETE: FText.Delete(); Edited = true; break;
    case VK_INSERT:
      if (Ctrl && !Ext) {  // the other copy key
        Key = 0;
        CopyToClipboard();
        return;
      }
      if (Ctrl || Ext) return;
      // Leaves the switch normally, so Changed runs and the status line shows the new mode.
      FOverwrite = !FOverwrite;
      break;
    default: return;
  }
  Key = 0;
  Changed(Edited);
}

void TDemoTextView::KeyPress(char& Key) {
  inherited::KeyPress(Key);
  // Read as unsigned because Cyrillic letters lie above 0x7F: as a signed char, 0xC0 would be -64
  // and fail the test for printable characters.
  const auto Ch = static_cast<unsigned char>(Key);
  if (Ch == '\b') {
    FText.Backspace();
  } else if (Ch == '\r') {
    FText.NewLine();
  } else if (Ch >= 0x20 && Ch != 0x7F) {
    // Overwrite replaces the character under the caret (never the line break).
    const TextPos C = FText.Caret();
    // With "abc" and the caret at column 1, typing X first deletes "b" and then inserts, giving
    // "aXc". A selection is left to Type, which replaces it; deleting here too would lose one more
    // character.
    if (FOverwrite && !FText.HasSelection() &&
        C.col < static_cast<int32_t>(FText.Lines()[static_cast<size_t>(C.line)].size()))
      FText.Delete();
    FText.Type(Key);
  } else {
    return;  // other control characters (Ctrl+letter, Esc, Tab) type nothing
  }
  Key = 0;
  Changed(true);
}

// ---------------------------------------------------------------------------------------
// The About box

TfmAbout::TfmAbout(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("About Kelvora");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientSize(300, 100);
  lbText = new TLabel(this);
  lbText->SetParent(this);
  lbText->SetBounds(16, 16, 268, 20);
  lbText->SetCaption("Kelvora: a text editor for web developers.");
  btOk = new TButton(this);
  btOk->SetParent(this);
  btOk->SetBounds(112, 60, 75, 25);
  btOk->SetCaption("OK");
  // Default and Cancel let Enter and Esc press the same button, so both keys end the box with
  // mrOk.
  btOk->SetDefault(true);
  btOk->SetCancel(true);
  btOk->SetModalResult(mrOk);
}

// ---------------------------------------------------------------------------------------
// The main form

TfmDemo::TfmDemo(TComponent* AOwner) : TForm(AOwner) {
  // The order of construction matters: the menu exists before the bar is given it, and the status
  // panel and the view exist before the closing ViewChange call, which uses both and fills the
  // status line for the first time.
  SetCaption("Kelvora");
  SetBounds(40, 40, 640, 420);

  mmMain = new TMainMenu(this);
  miFile = AddItem(mmMain->GetItems(), "&File", "", nullptr);
  miAbout = AddItem(miFile, "&About...", "", MakeEvent(this, &TfmDemo::AboutClick));
  AddItem(miFile, "-", "", nullptr);
  miExit = AddItem(miFile, "E&xit", "", MakeEvent(this, &TfmDemo::ExitClick));
  miEdit = AddItem(mmMain->GetItems(), "&Edit", "", nullptr);
  // The edit commands look up View when they are clicked, not now, so they can be set up before
  // the view is created.
  miCut = AddItem(miEdit, "Cu&t", "Ctrl+X", [this](TObject*) { View->CutToClipboard(); });
  miCopy = AddItem(miEdit, "&Copy", "Ctrl+C", [this](TObject*) { View->CopyToClipboard(); });
  miPaste = AddItem(miEdit, "&Paste", "Ctrl+V", [this](TObject*) { View->PasteFromClipboard(); });
  AddItem(miEdit, "-", "", nullptr);
  miSelectAll = AddItem(miEdit, "Select &All", "Ctrl+A", [this](TObject*) { View->SelectAll(); });
  SetMenu(mmMain);
  OnShortCut = MakeEvent(this, &TfmDemo::FormShortCut);

  MenuBar = new TDemoMenuBar(this);
  MenuBar->SetParent(this);
  MenuBar->SetAlign(alTop);
  MenuBar->SetMenu(mmMain);

  pnStatus = new TPanel(this);
  pnStatus->SetParent(this);
  pnStatus->SetAlign(alBottom);
  pnStatus->SetHeight(20);
  pnStatus->SetBevelOuter(bvLowered);
  pnStatus->SetAlignment(taLeftJustify);

  View = new TDemoTextView(this);
  View->SetParent(this);
  View->SetAlign(alClient);
  View->OnChange = MakeEvent(this, &TfmDemo::ViewChange);
  View->OnEdit = MakeEvent(this, &TfmDemo::ViewEdit);
  FocusControl(View);  // focused when the form is activated
  ViewChange(nullptr);
}

TMenuItem* TfmDemo::AddItem(TMenuItem* Parent, const std::string& Caption, const std::string& Shortcut,
                            TNotifyEvent OnClick) {
  // The form owns the item, while Parent only decides where it appears. DropDown moves items
  // between menus on that basis.
  auto* Item = new TMenuItem(this);
  Item->SetCaption(Caption);
  if (!Shortcut.empty()) Item->SetShortCut(TextToShortCut(Shortcut));
  Item->OnClick = OnClick;
  Parent->Add(Item);
  return Item;
}

void TfmDemo::AboutClick(TObject*) {
  TfmAbout* Dialog = new TfmAbout(this);
  // Set before ShowModal, which returns only when the box is closed, so GetAboutForm can reach the
  // box while it is open. Both ways out clear it before the box is freed, so it does not point to
  // a deleted form.
  FAbout = Dialog;
  try {
    FLastAboutResult = Dialog->ShowModal();
    if (Report) {
      std::printf("about %d\n", int(FLastAboutResult));
      std::fflush(stdout);
    }
  } catch (...) {
    FAbout = nullptr;
    TObject::Free(Dialog);
    throw;
  }
  FAbout = nullptr;
  TObject::Free(Dialog);
}

// Closed through the message queue: the menu that ran this item is still on the stack.
void TfmDemo::ExitClick(TObject*) { PostMessage(GetHandle(), WM_CLOSE, 0, 0); }

void TfmDemo::ViewChange(TObject*) {
  const std::string Status = StatusText(View->Text().Caret(), View->GetOverwrite());
  pnStatus->SetCaption(" " + Status);
  if (Report) {
    std::printf("status %s\n", Status.c_str());
    // Output to a pipe is buffered in large blocks; flushing lets a waiting reader see the line at
    // once.
    std::fflush(stdout);
  }
}

void TfmDemo::ViewEdit(TObject*) {
  if (!Report) return;
  // The printed line number is 0-based, unlike the one in the status line. The text is converted
  // because it is held as Windows-1251.
  const TextPos C = View->Text().Caret();
  std::printf("edit %d: %s\n", C.line,
              klv::classlib::Cp1251ToUtf8(View->Text().Lines()[static_cast<size_t>(C.line)]).c_str());
  std::fflush(stdout);
}

// Alt with a top-level caption's letter, or F10, opens that menu.
void TfmDemo::FormShortCut(uint16_t Key, TShiftState Shift, bool& Handled) {
  // The modifiers must match exactly, so Ctrl+Alt+F opens nothing. Virtual key codes of letters
  // and digits equal their ASCII codes, which allows the cast to char. When no caption matches,
  // Handled is left alone and the key goes on its way.
  int32_t Index = -1;
  if (Key == VK_F10 && Shift == TShiftState{}) Index = 0;
  else if (Shift == TShiftState{ssAlt} && ((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9')))
    Index = MenuBar->IndexOfHotkey(static_cast<char>(Key));
  if (Index < 0) return;
  Handled = true;
  MenuBar->DropDown(Index);
}

// All rectangles are in screen coordinates. The window has to be shown and laid out first, or the
// client sizes and the caption rectangle are not final.
void TfmDemo::PrintGeometry() {
  RECT Frame{};
  GetWindowRect(GetHandle(), &Frame);
  const TPoint TL = View->ClientToScreen(TPoint{0, 0});
  const TRect Text{TL.x, TL.y, TL.x + View->GetClientWidth(), TL.y + View->GetClientHeight()};
  // The vertical scroll bar sits right of the client area; its down arrow is the bottom
  // square of the bar.
  const int Bar = GetSystemMetrics(SM_CXVSCROLL), Arrow = GetSystemMetrics(SM_CYVSCROLL);
  const TRect Down{Text.right, Text.bottom - Arrow, Text.right + Bar, Text.bottom};
  const TRect FileItem = MenuBar->ItemRect(0);
  const TPoint M = MenuBar->ClientToScreen(TPoint{FileItem.left, FileItem.top});
  std::printf("geometry frame=%d,%d,%d,%d text=%d,%d,%d,%d down=%d,%d,%d,%d line=%d char=%d margin=%d "
              "file=%d,%d,%d,%d\n",
              int(Frame.left), int(Frame.top), int(Frame.right), int(Frame.bottom), int(Text.left),
              int(Text.top), int(Text.right), int(Text.bottom), int(Down.left), int(Down.top),
              int(Down.right), int(Down.bottom), View->LineHeight(), View->CharWidth(),
              TDemoTextView::Margin, int(M.x), int(M.y), int(M.x + RectWidth(FileItem)),
              int(M.y + RectHeight(FileItem)));
  std::fflush(stdout);
}

int RunDemo(int argc, char** argv) {
  bool Report = false;
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--report") == 0) Report = true;
  // Without a display the window would be shown nowhere and nothing could close it.
  const char* Forced = std::getenv("KLV_BACKEND");
  // A backend other than x11 is accepted only when KLV_BACKEND asks for "headless" by name; ending
  // up without a display by accident returns 1.
  if (std::strcmp(klv::platform::GetBackend().Name(), "x11") != 0 &&
      !(Forced && std::strcmp(Forced, "headless") == 0)) {
    std::fprintf(stderr, "kelvora: no X display to show the window on (is DISPLAY set?)\n");
    return 1;
  }
  Application->Initialize();
  Application->SetTitle("Kelvora");
  TfmDemo* Form = nullptr;
  Application->CreateForm(Form);
  // Set after construction, so the status line filled in by the constructor is not printed.
  Form->Report = Report;
  if (Report) {
    // Shown and laid out first: the end-to-end test reads where the text is.
    Form->Show();
    Application->ProcessMessages();
    Form->PrintGeometry();
  }
  Application->Run();
  return 0;
}

}  // namespace klv::app
