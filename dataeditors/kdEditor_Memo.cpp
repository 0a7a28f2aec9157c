// The memo editor: a multi-line plain-text rich edit with scroll bars and a Lines view
// that reads and changes the window's lines in place.
#include <algorithm>

#include "classlib/Scopes.h"
#include "dataeditors/kdCntner.h"
#include "dataeditors/kdEditor.h"
#include "platform/TextEditCore.h"
#include "platform/win32_richedit.h"

// Edits multi-line text in one window and offers that text as a list of lines. The list keeps no
// copy: a line number becomes character positions through LineStart and LineLength, then Ask reads
// or ReplaceRange changes the window. Setting the whole text ends in WM_SETTEXT, which Dispatch
// precedes with an emptying of the window. An Enter meant for the text passes WndProc, then
// KeyDown, which sends the line break itself, then KeyPress, which drops the keyboard's own
// character.
KLV_CLASS_IMPL(TkdMemoStrings)
KLV_CLASS_IMPL(TkdInplaceMemoEdit)

// ---------------------------------------------------------------------------------------
// Lines.

HWND TkdMemoStrings::Window() const {
  if (!FMemo->HandleAllocated()) {
    // Without a parent no window can be made, so the callers get nullptr; with one, asking for a
    // line creates the window.
    if (!FMemo->GetParent()) return nullptr;
    FMemo->HandleNeeded();
  }
  return FMemo->GetHandle();
}

// Reading questions go straight to the rich edit's procedure: they change nothing, so
// the editor's own message handling has nothing to add, and reading every line of a
// long text stays close to splitting it.
LRESULT TkdMemoStrings::Ask(UINT Msg, WPARAM W, LPARAM L) const {
  HWND H = Window();
  if (!H) return 0;
  if (FMemo->HasRichEditWindow() && FMemo->FRichProc) return CallWindowProc(FMemo->FRichProc, H, Msg, W, L);
  return SendMessage(H, Msg, W, L);
}

int32_t TkdMemoStrings::LineStart(int32_t Line) const {
  // EM_LINEINDEX takes -1 as the line with the caret, so negative numbers are refused first. A
  // line past the last gives -1, by which Insert and Delete notice the end.
  if (Line < 0 || !Window()) return -1;
  return static_cast<int32_t>(Ask(EM_LINEINDEX, static_cast<WPARAM>(Line), 0));
}

int32_t TkdMemoStrings::LineLength(int32_t Start) const {
  return static_cast<int32_t>(Ask(EM_LINELENGTH, static_cast<WPARAM>(Start), 0));
}

void TkdMemoStrings::ReplaceRange(int32_t From, int32_t To, const std::string& S) const {
  // The callers come here only after finding a line, so the window exists. Equal positions insert
  // without removing anything. The selection ends up at the change and is not put back, and the 0
  // keeps the edit out of the undo list.
  HWND H = Window();
  SendMessage(H, EM_SETSEL, static_cast<WPARAM>(From), To);
  SendMessage(H, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(S.c_str()));
}

int32_t TkdMemoStrings::GetCount() const {
  HWND H = Window();
  if (!H) return 0;
  // An empty window still reports one line, which is taken off below, so an empty text counts 0.
  // With "a\r\n\r\n" the window reports 3 and the count is 2: just the last empty line goes.
  int32_t N = static_cast<int32_t>(Ask(EM_GETLINECOUNT, 0, 0));
  // A final line break makes no extra line.
  if (N > 0 && LineLength(LineStart(N - 1)) == 0) --N;
  return N;
}

std::string TkdMemoStrings::Get(int32_t Index) const {
  std::string S;
  if (Index < 0 || !Window()) return S;
  Ask(EM_GETLINETEXT, static_cast<WPARAM>(Index), reinterpret_cast<LPARAM>(&S));
  return S;
}

void TkdMemoStrings::Put(int32_t Index, const std::string& S) {
  if (Index < 0 || Index >= GetCount()) return;
  const int32_t Start = LineStart(Index);
  ReplaceRange(Start, Start + LineLength(Start), S);
}

void TkdMemoStrings::Insert(int32_t Index, const std::string& S) {
  if (Index < 0) return;
  // An existing line is pushed down by S and a break. The empty line after a final break exists
  // too: "x" inserted at 1 into "a\r\n" gives "a\r\nx\r\n".
  const int32_t Start = LineStart(Index);
  if (Start >= 0) {
    ReplaceRange(Start, Start, S + "\r\n");
    return;
  }
  // One past the last line is allowed: "b" inserted at 1 into "a" gives "a\r\nb". Further out
  // there is no previous line and nothing happens.
  const int32_t Prev = LineStart(Index - 1);
  if (Prev < 0) return;
  const int32_t Len = LineLength(Prev);
  if (Len == 0) return;  // after an empty last line: nothing
  ReplaceRange(Prev + Len, Prev + Len, "\r\n" + S);
}

void TkdMemoStrings::Delete(int32_t Index) {
  if (Index < 0) return;
  const int32_t Start = LineStart(Index);
  if (Start < 0) return;
  const int32_t Next = LineStart(Index + 1);
  ReplaceRange(Start, Next >= 0 ? Next : Start + LineLength(Start), "");
}

void TkdMemoStrings::Clear() { FMemo->Clear(); }

void TkdMemoStrings::SetUpdateState(bool Updating) {
  // A missing or hidden window has no painting to hold back, so just the closing notice is left to
  // send.
  if (!FMemo->HandleAllocated() || !FMemo->Showing()) {
    if (!Updating) FMemo->TextChangeNotice();
    return;
  }
  SendMessage(FMemo->GetHandle(), WM_SETREDRAW, !Updating, 0);
  if (!Updating) {
    FMemo->Refresh();
    FMemo->TextChangeNotice();
  }
}

std::string TkdMemoStrings::GetTextStr() const { return FMemo->GetText(); }

void TkdMemoStrings::SetTextStr(const std::string& Value) {
  const std::string Text = klv::platform::TextEditCore::WithCrLf(Value);
  HWND H = Window();
  if (!H) {
    FMemo->SetText(Text);
    return;
  }
  // With ENM_CHANGE masked the window reports no change while it is filled; the one notice at the
  // end does. The scope puts the mask back before that notice, and also when the exception leaves.
  const LRESULT Mask = SendMessage(H, EM_GETEVENTMASK, 0, 0);
  {
    TScopeExit Restore([H, Mask] { SendMessage(H, EM_SETEVENTMASK, 0, Mask); });
    SendMessage(H, EM_SETEVENTMASK, 0, Mask & ~static_cast<LPARAM>(ENM_CHANGE));
    if (FMemo->GetText() != Text) {
      if (!SendMessage(H, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(Text.c_str())))
        throw EInvalidOperation("Text exceeds memo capacity");
      FMemo->FText = Text;
    }
  }
  FMemo->TextChangeNotice();
}

// ---------------------------------------------------------------------------------------
// Memo.

TkdInplaceMemoEdit::TkdInplaceMemoEdit(TComponent* AOwner)
    : TkdInplaceTextEdit(AOwner), FLines(std::make_unique<TkdMemoStrings>(this)) {
  SetBounds(FLeft, FTop, 185, 89);
  FAutoSize = false;
  FSelectionBar = true;
}

TkdInplaceMemoEdit::~TkdInplaceMemoEdit() = default;

void TkdInplaceMemoEdit::SetScrollBars(TScrollStyle Value) {
  if (Value == FScrollBars) return;
  FScrollBars = Value;
  // CreateParams turns this value into style bits, so an existing window is made anew; a later one
  // picks the value up by itself.
  if (HandleAllocated()) RecreateWnd();
}

void TkdInplaceMemoEdit::SetHideScrollBars(bool Value) {
  if (Value == FHideScrollBars) return;
  FHideScrollBars = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TkdInplaceMemoEdit::SetWordWrap(bool Value) {
  if (Value == FWordWrap) return;
  FWordWrap = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TkdInplaceMemoEdit::SelectAfterShow() {
  SelectAll();
  if (IsInplace() && HandleAllocated()) SendMessage(GetHandle(), WM_VSCROLL, SB_TOP, 0);
}

std::unique_ptr<TkdEditViewData> TkdInplaceMemoEdit::CreateViewData(bool PaintCopy) {
  std::unique_ptr<TkdEditViewData> VD = TkdInplaceTextEdit::CreateViewData(PaintCopy);
  VD->DrawAlignment = KDDT_WORDBREAK;  // word-wrapped from the top
  return VD;
}

void TkdInplaceMemoEdit::CreateParams(TCreateParams& Params) {
  TkdInplaceTextEdit::CreateParams(Params);
  if (!IsEditClass()) return;
  Params.Style |= ES_MULTILINE;
  // An edit window without ES_AUTOHSCROLL breaks lines at its width instead of scrolling sideways.
  if (FWordWrap) Params.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if (!FHideScrollBars) Params.Style |= ES_DISABLENOSCROLL;
}

void TkdInplaceMemoEdit::CreateWnd() {
  // Taken before the base creates the window and set again after, so a size changed on the way
  // does not last.
  const TRect Bounds = GetBoundsRect();
  TkdInplaceTextEdit::CreateWnd();
  SetBounds(Bounds.left, Bounds.top, Bounds.right - Bounds.left, Bounds.bottom - Bounds.top);
}

void TkdInplaceMemoEdit::Loaded() {
  TkdInplaceTextEdit::Loaded();
  SetModified(false);
}

void TkdInplaceMemoEdit::WndProc(TMessage& Message) {
  // Without WantReturns, Enter belongs to the dialog: its default button reacts.
  if (Message.Msg == WM_KEYDOWN && Message.WParam == VK_RETURN && !FWantReturns && !IsCtrlDown()) {
    // KeyDown does not see this Enter. With no parent window the key is dropped; Ctrl+Enter takes
    // the normal way.
    if (GetParent() && GetParent()->HandleAllocated())
      SendMessage(GetParent()->GetHandle(), WM_KEYDOWN, Message.WParam, Message.LParam);
    return;
  }
  TkdInplaceTextEdit::WndProc(Message);
}

void TkdInplaceMemoEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_GETDLGCODE:
      // The base answers first because the two flags adjust its answer.
      TkdInplaceTextEdit::Dispatch(Message);
      if (FWantTabs) Message.Result |= DLGC_WANTTAB;
      if (!FWantReturns) Message.Result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
      return;
    case WM_SETTEXT:
      // The window is emptied first, once (the inner emptying does not empty again).
      if (HandleAllocated() && !FClearing) {
        // The text may be this control's own caption, which the emptying replaces (and
        // frees): the text set afterwards is a copy taken before.
        const std::string Text = Message.LParam ? reinterpret_cast<const char*>(Message.LParam) : "";
        {
          TScopedValue<bool> Clearing(FClearing, true);
          TScopedValue<bool> Assigning(FAssigningText, true);
          SendMessage(GetHandle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
        }
        if (Message.LParam) Message.LParam = reinterpret_cast<LPARAM>(Text.c_str());
        TkdInplaceTextEdit::Dispatch(Message);
        return;
      }
      break;
    case WM_NCCALCSIZE: {
      // The scroll bars lie inside the border, beside the client area.
      TkdInplaceTextEdit::Dispatch(Message);
      // NCCALCSIZE_PARAMS begins with this rectangle, so the cast fits both forms of the message.
      // The std::max calls below keep a memo narrower than its bar from getting a negative size.
      RECT* R = reinterpret_cast<RECT*>(Message.LParam);
      const LONG Style = HandleAllocated() ? GetWindowLong(GetHandle(), GWL_STYLE) : 0;
      if (Style & WS_VSCROLL) R->right = std::max(R->left, R->right - GetSystemMetrics(SM_CXVSCROLL));
      if (Style & WS_HSCROLL) R->bottom = std::max(R->top, R->bottom - GetSystemMetrics(SM_CYHSCROLL));
      return;
    }
    case WM_NCPAINT:
      // The window's own painting draws the scroll bars; the border is painted over it.
      if (HandleAllocated() && (GetWindowLong(GetHandle(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL)))
        DefaultHandler(Message);
      TkdInplaceTextEdit::Dispatch(Message);
      return;
    default: break;
  }
  TkdInplaceTextEdit::Dispatch(Message);
}

void TkdInplaceMemoEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  const bool Modifier = Shift.Contains(ssShift) || Shift.Contains(ssCtrl) || Shift.Contains(ssAlt);
  if (Key == VK_RETURN && !Shift.Contains(ssCtrl) && IsTextEditable()) {
    // FSendingReturn lets this WM_CHAR through KeyPress. Key is cleared even when the text may not
    // change, so the base does not act on Enter.
    if (CanModify() && HandleAllocated()) {
      TScopedValue<bool> Sending(FSendingReturn, true);
      SendMessage(GetHandle(), WM_CHAR, '\r', 0);
    }
    Key = 0;
    return;
  }
  if (Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN) {
    // With everything selected, a plain arrow or page key goes on to the base; an empty memo
    // counts as such, 0 being equal to 0. Otherwise the base is skipped, so the container is told
    // here.
    const bool AllSelected = GetSelLength() == static_cast<int32_t>(GetText().size());
    if (!AllSelected || Modifier) {
      if (FContainer) FContainer->EditKeyEvent(Key, Shift);
      return;  // the window moves the caret
    }
  }
  if (Key == VK_TAB && FWantTabs) {
    if (FContainer) FContainer->EditKeyEvent(Key, Shift);
    return;  // the character inserts the tab
  }
  TkdInplaceTextEdit::KeyDown(Key, Shift);
}

void TkdInplaceMemoEdit::KeyPress(char& Key) {
  // Enter inserted its line break on key-down already.
  if (Key == '\r' && !FSendingReturn) {
    Key = 0;
    return;
  }
  TkdInplaceTextEdit::KeyPress(Key);
}
