// The single-line text editor: a plain-text "RichEdit20A" window under the editor
// framework, with character case, length limit, password character, its context menu,
// change and selection-change notifications, and the text cell painted from view data.
#include <algorithm>
#include <cstring>

#include "classlib/Clipbrd.h"
#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "classlib/Scopes.h"
#include "dataeditors/kdEditor.h"
#include "platform/CodePages.h"
#include "platform/win32_richedit.h"

// Shows and edits one text value through a rich edit window, or from a cached string and view data
// when there is no such window. While the window exists it holds the live text; EN_CHANGE copies
// it to FText, DestroyWnd saves text and modified flag, and CreateWnd puts both back, so
// recreating the window to change a style loses neither. Changes made by code run under scoped
// flags that Notifying() tests, which keeps them from reaching Change(). Methods that send rich
// edit messages mostly check HasRichEditWindow() first, because the window class may not be
// registered. DrawContent paints the same text without an editor window, using the settings
// CreateViewData copied.
KLV_CLASS_IMPL(TkdTextEditViewData)
KLV_CLASS_IMPL(TkdInplaceTextEdit)

namespace {
// The rich edit's own default limit is small; an editor without a limit of its own takes
// (almost) any length.
constexpr LPARAM kNoLimit = 0x7FFFFFFE;
// Used by both UpdateFormatRect and DrawContent, so the painted cell and the live window leave the
// same strip at the left.
constexpr int32_t kSelectionBarWidth = 8;
}  // namespace

std::string ApplyCharCase(const std::string& Text, TEditCharCase CharCase) {
  switch (CharCase) {
    case TEditCharCase::ecUpperCase: return klv::platform::Cp1251UpperCase(Text);
    case TEditCharCase::ecLowerCase: return klv::platform::Cp1251LowerCase(Text);
    default: return Text;
  }
}

TkdInplaceTextEdit::TkdInplaceTextEdit(TComponent* AOwner) : TkdInplaceEdit(AOwner) {
  FControlStyle.Include(csClickEvents);
  FControlStyle.Include(csSetCaption);
  FControlStyle.Include(csDoubleClicks);
  SetParentColor(false);
}

TkdInplaceTextEdit::~TkdInplaceTextEdit() = default;

// FRichWindow is set in CreateWnd after the base has made the handle, so this is still false
// during the base part of creation.
bool TkdInplaceTextEdit::HasRichEditWindow() const { return HandleAllocated() && FRichWindow; }

// Change() may run only when the editor is not being loaded, created, assigned or case-converted.
// FText is still refreshed while this is false; only the notification and the case conversion are
// held back.
bool TkdInplaceTextEdit::Notifying() const {
  return !ComponentState().Contains(csLoading) && !FCharCaseChanging && !FCreating && !FAssigningText;
}

// The buffer has one byte more than the length for the terminating zero, and is then cut to the
// count actually copied. An empty window, or a failed call returning 0, gives an empty string.
std::string TkdInplaceTextEdit::WindowText() const {
  const int N = GetWindowTextLength(FHandle);
  std::string S(static_cast<size_t>(std::max(N, 0)) + 1, '\0');
  const int Got = GetWindowText(FHandle, S.data(), static_cast<int>(S.size()));
  S.resize(static_cast<size_t>(std::max(Got, 0)));
  return S;
}

// The cast is needed because IsEditClass() is not const. With no handle, or for an editor that is
// not an edit class, the cached FText is the text.
std::string TkdInplaceTextEdit::GetText() const {
  if (HandleAllocated() && const_cast<TkdInplaceTextEdit*>(this)->IsEditClass()) return WindowText();
  return FText;
}

// ---------------------------------------------------------------------------------------
// Window.

void TkdInplaceTextEdit::CreateParams(TCreateParams& Params) {
  TkdInplaceEdit::CreateParams(Params);
  if (!IsEditClass()) {
    // A window that is not an edit class gets a class name of its own, so it does not share one
    // registration with windows that run the rich edit's procedure.
    Params.WinClassName = std::string(ClassName()) + "NoEdit";
    return;
  }
  WNDCLASSA Rich{};
  // If the rich edit class is not registered, the base's window class stays as it is; CreateWnd
  // makes the same query and leaves FRichWindow false.
  if (GetClassInfo(nullptr, EditWindowClass(), &Rich)) {
    // Our class name over the rich edit's procedure and window data.
    Params.WindowClass.lpfnWndProc = Rich.lpfnWndProc;
    // The rich edit's procedure expects its own extra window bytes, so this size has to travel
    // together with the procedure.
    Params.WindowClass.cbWndExtra = Rich.cbWndExtra;
    Params.WindowClass.hCursor = Rich.hCursor;
    Params.WindowClass.style = Rich.style | CS_DBLCLKS;
  }
  // These styles are read at creation. A setter that changes one must either recreate the window,
  // as SetHideSelection does, or send the matching message, as ApplyReadOnly does.
  DWORD S = ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  if (!IsTextEditable()) S |= ES_READONLY;
  if (FPasswordChar) S |= ES_PASSWORD;
  if (FCharCase == TEditCharCase::ecUpperCase) S |= ES_UPPERCASE;
  if (FCharCase == TEditCharCase::ecLowerCase) S |= ES_LOWERCASE;
  if (!FHideSelection) S |= ES_NOHIDESEL;
  if (FOEMConvert) S |= ES_OEMCONVERT;
  if (FAlignment == taRightJustify) S |= ES_RIGHT;
  if (FAlignment == taCenter) S |= ES_CENTER;
  if (FSelectionBar) S |= ES_SELECTIONBAR;
  Params.Style |= S;
}

void TkdInplaceTextEdit::CreateWnd() {
  // Copied before creation starts, because an EN_CHANGE arriving meanwhile rewrites FText from the
  // still incomplete window.
  const std::string Kept = FText;
  {
    // Covers the text assignments below as well as the base creation, so filling the new window is
    // not reported as a user's change.
    TScopedValue<bool> Creating(FCreating, true);
    TkdInplaceEdit::CreateWnd();
    WNDCLASSA Info{};
    FRichWindow = IsEditClass() && GetClassInfo(nullptr, EditWindowClass(), &Info) != 0;
    FRichProc = FRichWindow ? Info.lpfnWndProc : nullptr;
    if (HasRichEditWindow()) {
      // The rich edit refuses to change its text mode while it holds text, so the window is
      // emptied, switched to plain text and only then given the kept text.
      SetWindowText(GetHandle(), "");
      SendMessage(GetHandle(), EM_SETTEXTMODE, TM_PLAINTEXT, 0);
      SetWindowText(GetHandle(), Kept.c_str());
    }
  }
  if (!HasRichEditWindow()) return;
  // From here on come the settings the window does not take over from the fields by itself; each
  // has to be sent again for every new window.
  ApplyLengthLimit(WindowLimit());
  SendMessage(GetHandle(), EM_SETEVENTMASK, 0, ENM_CHANGE | ENM_SELCHANGE | ENM_DRAGDROPDONE);
  SendMessage(GetHandle(), EM_SETREFUSEDROP, RefusesDroppedText(), 0);
  ApplyColors();
  if (FPasswordChar) SendMessage(GetHandle(), EM_SETPASSWORDCHAR, static_cast<unsigned char>(FPasswordChar), 0);
  // Sent after the text has been set, since setting text resets the window's modified flag.
  SendMessage(GetHandle(), EM_SETMODIFY, FModifiedCopy, 0);
  UpdateFormatRect();
}

// Text and modified flag must be read before the base destroys the handle. Clearing FRichWindow
// afterwards sends later calls to the cached copies.
void TkdInplaceTextEdit::DestroyWnd() {
  if (HasRichEditWindow()) {
    FModifiedCopy = SendMessage(GetHandle(), EM_GETMODIFY, 0, 0) != 0;
    FText = WindowText();
  }
  TkdInplaceEdit::DestroyWnd();
  FRichWindow = false;
  FRichProc = nullptr;
}

// The default window text colour is passed as "automatic" rather than as a fixed value, so the
// rich edit follows the system colour. SCF_DEFAULT sets the format for the control as a whole and
// leaves the selection alone.
void TkdInplaceTextEdit::ApplyColors() {
  if (!HasRichEditWindow()) return;
  SendMessage(GetHandle(), EM_SETBKGNDCOLOR, 0, static_cast<LPARAM>(ColorToRGB(GetColor())));
  CHARFORMATA CF{};
  CF.cbSize = sizeof CF;
  CF.dwMask = CFM_COLOR;
  const TColor FontColor = GetFont()->GetColor();
  if (FontColor == clWindowText || FontColor == clDefault)
    CF.dwEffects = CFE_AUTOCOLOR;
  else
    CF.crTextColor = ColorToRGB(FontColor);
  SendMessage(GetHandle(), EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&CF));
}

// Sets the rectangle the text is laid out in, with the same insets DrawContent uses. A client area
// of 100 by 20 with a selection bar, right alignment and zero offsets shrinks to 1..99 by 1..19,
// then the left edge moves to 9 and the right edge to 98.
void TkdInplaceTextEdit::UpdateFormatRect() {
  if (!HasRichEditWindow()) return;
  RECT R;
  ::GetClientRect(GetHandle(), &R);
  InflateRect(&R, -1, -1);
  if (FSelectionBar) R.left += kSelectionBarWidth;
  if (FAlignment == taRightJustify) R.right -= 1;
  R.left += FTextOffsets.left;
  R.top += FTextOffsets.top;
  R.right -= FTextOffsets.right;
  SendMessage(GetHandle(), EM_SETRECT, 0, reinterpret_cast<LPARAM>(&R));
}

void TkdInplaceTextEdit::BoundsChanged(bool Resized) {
  TkdInplaceEdit::BoundsChanged(Resized);
  if (Resized) UpdateFormatRect();
}

void TkdInplaceTextEdit::TextChangeNotice() {
  if (!Notifying()) return;
  Change();
}

void TkdInplaceTextEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_PAINT:
      // The rich edit paints itself; a paint copy comes from the view data.
      if (HasRichEditWindow() && !ControlState().Contains(csPaintCopy)) {
        DefaultHandler(Message);
        return;
      }
      break;
    case CN_COMMAND:
      if (HIWORD(Message.WParam) == EN_CHANGE) {
        // The cache is refreshed before the Notifying() test, so it follows silent assignments
        // too.
        FText = WindowText();
        if (Notifying()) {
          // Case conversion comes before Change(), so that handlers see the converted text. The
          // EN_CHANGE it causes itself finds FCharCaseChanging set and stops after refreshing
          // FText.
          CharCaseApply();
          Change();
        }
        return;
      }
      break;
    case CN_NOTIFY: {
      const auto* Header = reinterpret_cast<const NMHDR*>(Message.LParam);
      if (Header && Header->code == EN_SELCHANGE) {
        if (!ComponentState().Contains(csLoading)) SelectionChanged();
        return;
      }
      break;
    }
    case CM_TEXTCHANGED:
      TkdInplaceEdit::Dispatch(Message);
      // With a window, EN_CHANGE reports the change; without one, no such message arrives and the
      // notice is given here.
      if (!HandleAllocated()) TextChangeNotice();
      if (!IsEditClass()) {
        TScopedValue<bool> Changing(FCharCaseChanging, true);
        FText = ApplyCharCase(FText, FCharCase);
        Invalidate();
      }
      if (HasRichEditWindow()) ApplyLengthLimit(WindowLimit());  // set again after every text setting
      return;
    case CM_COLORCHANGED:
    case WM_SYSCOLORCHANGE:
      TkdInplaceEdit::Dispatch(Message);
      // The rich edit keeps its own copies of the colours, so they are sent again once the base
      // has handled the change.
      ApplyColors();
      return;
    case CM_FONTCHANGED:
      TkdInplaceEdit::Dispatch(Message);
      ApplyColors();
      return;
    case WM_SIZE:
      TkdInplaceEdit::Dispatch(Message);
      UpdateFormatRect();
      return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const bool WasFocused = Focused();
      TkdInplaceEdit::Dispatch(Message);
      // Ends the mouse capture of the click that gave the editor focus, so that click does not go
      // on as a drag. The handle is tested again because handlers run by the base may have
      // destroyed the window. For the middle button a matching button-up is posted first.
      if (!WasFocused && HandleAllocated() && GetCapture() == GetHandle() && !ComponentState().Contains(csDesigning)) {
        if (Message.Msg == WM_MBUTTONDOWN) PostMessage(GetHandle(), WM_MBUTTONUP, 0, Message.LParam);
        ReleaseCapture();
      }
      return;
    }
    case WM_RBUTTONUP:
      // Not the rich edit's own right-button handling: the class library asks for the
      // context menu (once) when the release has been handled.
      return;
    case WM_CONTEXTMENU: {
      if (!IsEditClass()) break;
      // A popup menu set on the editor or on any of its parents takes precedence over the built-in
      // one.
      for (TControl* C = this; C; C = C->GetParent())
        if (C->GetPopupMenu()) {
          TkdInplaceEdit::Dispatch(Message);
          return;
        }
      // OnContextPopup may show a menu of its own, or none.
      if (ContextPopupHandled(Message.LParam)) {
        Message.Result = 1;
        return;
      }
      TPoint P;
      // A mouse position outside the client area opens no menu, yet the message still counts as
      // handled.
      if (ContextMenuPoint(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam), P)) {
        UpdateContextMenu();
        ContextMenu()->Popup(P.x, P.y);
      }
      Message.Result = 1;
      return;
    }
    default: break;
  }
  TkdInplaceEdit::Dispatch(Message);
}

void TkdInplaceTextEdit::KeyPress(char& Key) {
  // Control characters such as Backspace pass unchanged. The cast matters where char is signed: a
  // Cyrillic letter such as 0xE0 would compare as -32, fall below the space and miss its
  // conversion.
  if (FCharCase != TEditCharCase::ecNormal && static_cast<unsigned char>(Key) >= ' ')
    Key = ApplyCharCase(std::string(1, Key), FCharCase)[0];
  TkdInplaceEdit::KeyPress(Key);
}

void TkdInplaceTextEdit::DoEnter() {
  // With the left button down the focus came from a click, and selecting everything would override
  // the caret position being clicked.
  if (FAutoSelect && !(GetKeyState(VK_LBUTTON) & 0x8000)) SelectAll();
  TkdInplaceEdit::DoEnter();
}

LRESULT TkdInplaceTextEdit::DialogCode() {
  LRESULT Code = TkdInplaceEdit::DialogCode();
  // A standalone editor gives up the Tab key so that it moves the focus; an in-place editor keeps
  // what the base asked for.
  if (!IsInplace()) Code &= ~static_cast<LRESULT>(DLGC_WANTTAB);
  return Code;
}

// ---------------------------------------------------------------------------------------
// Operations.

void TkdInplaceTextEdit::CharCaseApply() {
  if (FCharCase == TEditCharCase::ecNormal) return;
  // The window's own text (a mask editor's Text differs from it).
  const std::string Old = HasRichEditWindow() ? WindowText() : FText;
  const std::string New = ApplyCharCase(Old, FCharCase);
  if (New == Old) return;
  TScopedValue<bool> Changing(FCharCaseChanging, true);
  if (!HasRichEditWindow()) {
    FText = New;
    return;
  }
  CHARRANGE Sel{};
  SendMessage(GetHandle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&Sel));
  // Setting the window text clears the modified flag and the selection; both are saved before and
  // put back after it.
  const bool Modified = GetModified();
  SetWindowText(GetHandle(), New.c_str());
  FText = New;
  SendMessage(GetHandle(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&Sel));
  SetModified(Modified);
}

void TkdInplaceTextEdit::ApplyLengthLimit(int32_t Limit) {
  // Zero or less means no limit. It is not passed on as 0, because the rich edit takes 0 as its
  // own default limit.
  if (HasRichEditWindow()) SendMessage(GetHandle(), EM_EXLIMITTEXT, 0, Limit > 0 ? Limit : kNoLimit);
}

int32_t TkdInplaceTextEdit::GetSelLength() {
  if (!HasRichEditWindow()) return 0;
  CHARRANGE R{};
  SendMessage(GetHandle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&R));
  return R.cpMax - R.cpMin;
}

int32_t TkdInplaceTextEdit::GetSelStart() {
  if (!HasRichEditWindow()) return 0;
  CHARRANGE R{};
  SendMessage(GetHandle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&R));
  return R.cpMin;
}

std::string TkdInplaceTextEdit::GetSelText() {
  const int32_t N = GetSelLength();
  if (N <= 0) return std::string();
  std::string S(static_cast<size_t>(N) + 1, '\0');
  const LRESULT Got = SendMessage(GetHandle(), EM_GETSELTEXT, 0, reinterpret_cast<LPARAM>(S.data()));
  // The length is cut to what the window copied, which drops the extra byte reserved for the
  // terminating zero.
  S.resize(static_cast<size_t>(std::max<LRESULT>(Got, 0)));
  return S;
}

void TkdInplaceTextEdit::SelectionChanged() {
  if (OnSelectionChange) OnSelectionChange(this);
}

// Negative values become 0, which is "no limit". Unlike SetMaxLength this does not mark the value
// as stored, which lets RestoreDefaults use it.
void TkdInplaceTextEdit::ApplyMaxLength(int32_t Value) {
  if (Value < 0) Value = 0;
  if (Value == FMaxLength) return;
  FMaxLength = Value;
  ApplyLengthLimit(Value);
}

void TkdInplaceTextEdit::SetSelLength(int32_t Value) {
  if (!HasRichEditWindow()) return;
  const int32_t Start = GetSelStart();
  // Keeps the start and moves the end: start 3 with length 4 selects 3 to 7.
  SendMessage(GetHandle(), EM_SETSEL, static_cast<WPARAM>(Start), Start + Value);
}

// Collapses the selection to a caret, so set the start first and the length afterwards.
void TkdInplaceTextEdit::SetSelStart(int32_t Value) {
  if (HasRichEditWindow()) SendMessage(GetHandle(), EM_SETSEL, static_cast<WPARAM>(Value), Value);
}

// Copies at most BufSize bytes and adds no terminating zero, so the caller must rely on the
// returned count. With "hello" selected and BufSize 3, it copies "hel" and returns 3. A null
// Buffer still gets the count.
int32_t TkdInplaceTextEdit::GetSelTextBuf(char* Buffer, int32_t BufSize) {
  const std::string S = GetSelText();
  const int32_t N = std::min<int32_t>(BufSize, static_cast<int32_t>(S.size()));
  if (Buffer && N > 0) std::memcpy(Buffer, S.data(), static_cast<size_t>(N));
  return std::max(N, 0);
}

void TkdInplaceTextEdit::RestoreDefaults() {
  TkdInplaceEdit::RestoreDefaults();
  ApplyMaxLength(DefaultMaxLength());
}

// Puts the caret behind the last character with nothing selected.
void TkdInplaceTextEdit::DoF2() {
  if (!HasRichEditWindow()) return;
  const LRESULT N = GetWindowTextLength(GetHandle());
  SendMessage(GetHandle(), EM_SETSEL, static_cast<WPARAM>(N), N);
}

bool TkdInplaceTextEdit::GetModified() const {
  if (HasRichEditWindow()) return SendMessage(FHandle, EM_GETMODIFY, 0, 0) != 0;
  return FModifiedCopy;
}

void TkdInplaceTextEdit::SetModified(bool Value) {
  TkdInplaceEdit::SetModified(Value);
  // The copy is kept in step with the window, so the flag is still right when there is no window
  // to ask.
  FModifiedCopy = Value;
  if (HasRichEditWindow()) SendMessage(GetHandle(), EM_SETMODIFY, Value, 0);
}

void TkdInplaceTextEdit::ApplyReadOnly(bool Value) {
  TkdInplaceEdit::ApplyReadOnly(Value);
  // Sends the result of IsTextEditable() rather than Value, the same query that decides
  // ES_READONLY in CreateParams.
  if (HasRichEditWindow()) SendMessage(GetHandle(), EM_SETREADONLY, !IsTextEditable(), 0);
}

void TkdInplaceTextEdit::LoadValue(const Variant& Value) {
  {
    // The guard ends before ClearUndo. Emptying the undo buffer keeps Undo from bringing back the
    // value shown before the load.
    TScopedValue<bool> Assigning(FAssigningText, true);
    TkdInplaceEdit::LoadValue(Value);
  }
  ClearUndo();
}

std::unique_ptr<TkdEditViewData> TkdInplaceTextEdit::CreateViewData(bool PaintCopy) {
  std::unique_ptr<TkdEditViewData> VD = TkdInplaceEdit::CreateViewData(PaintCopy);
  // A descendant may supply view data of another type; it then goes without these settings.
  if (auto* T = dynamic_cast<TkdTextEditViewData*>(VD.get())) {
    T->CharCase = FCharCase;
    T->FocusFrame = !IsInplace() && !IsEditClass();
    T->PasswordChar = FPasswordChar;
    T->SelectionBar = FSelectionBar;
  }
  return VD;
}

void TkdInplaceTextEdit::Clear() {
  HandleNeeded();
  SetWindowText(GetHandle(), "");
  // Cleared directly as well, so the cache is empty even if the window sends no EN_CHANGE.
  FText.clear();
}

void TkdInplaceTextEdit::ClearUndo() {
  if (HasRichEditWindow()) SendMessage(GetHandle(), EM_EMPTYUNDOBUFFER, 0, 0);
}

void TkdInplaceTextEdit::CopyToClipboard() {
  if (HandleAllocated()) SendMessage(GetHandle(), WM_COPY, 0, 0);
}

void TkdInplaceTextEdit::CutToClipboard() {
  if (HandleAllocated()) SendMessage(GetHandle(), WM_CUT, 0, 0);
}

void TkdInplaceTextEdit::PasteFromClipboard() {
  if (HandleAllocated()) SendMessage(GetHandle(), WM_PASTE, 0, 0);
}

void TkdInplaceTextEdit::ClearSelection() {
  if (HandleAllocated()) SendMessage(GetHandle(), WM_CLEAR, 0, 0);
}

void TkdInplaceTextEdit::Undo() {
  if (HandleAllocated()) SendMessage(GetHandle(), EM_UNDO, 0, 0);
}

void TkdInplaceTextEdit::Redo() {
  if (HandleAllocated()) SendMessage(GetHandle(), EM_REDO, 0, 0);
}

void TkdInplaceTextEdit::SelectAll() {
  if (HasRichEditWindow()) SendMessage(GetHandle(), EM_SETSEL, 0, -1);
}

void TkdInplaceTextEdit::SetCharCase(TEditCharCase Value) {
  if (Value == FCharCase) return;
  FCharCase = Value;
  // Converts the text already present; characters typed later are converted in KeyPress.
  CharCaseApply();
}

void TkdInplaceTextEdit::SetHideSelection(bool Value) {
  if (Value == FHideSelection) return;
  FHideSelection = Value;
  // ES_NOHIDESEL is set in CreateParams, so the window is made anew; DestroyWnd and CreateWnd
  // carry the text and modified flag across.
  if (HandleAllocated()) RecreateWnd();
}

void TkdInplaceTextEdit::SetMaxLength(int32_t Value) {
  // Marks the limit as explicitly set, then applies it.
  FStoredValues |= kdsvMaxLength;
  ApplyMaxLength(Value);
}

void TkdInplaceTextEdit::SetOEMConvert(bool Value) {
  if (Value == FOEMConvert) return;
  FOEMConvert = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TkdInplaceTextEdit::SetPasswordChar(char Value) {
  if (Value == FPasswordChar) return;
  FPasswordChar = Value;
  if (!HasRichEditWindow()) {
    Invalidate();
    return;
  }
  SendMessage(GetHandle(), EM_SETPASSWORDCHAR, static_cast<unsigned char>(Value), 0);
  const std::string S = WindowText();
  // Writing the same text back is no change of value, so notifications are held back and the
  // modified flag is restored.
  TScopedValue<bool> Assigning(FAssigningText, true);
  const bool Modified = GetModified();
  SetWindowText(GetHandle(), S.c_str());  // redrawn with the new character
  SetModified(Modified);
}

void TkdInplaceTextEdit::SetSelectionBar(bool Value) {
  if (Value == FSelectionBar) return;
  FSelectionBar = Value;
  if (HandleAllocated()) RecreateWnd();
}

// ---------------------------------------------------------------------------------------
// Context menu.

TPopupMenu* TkdInplaceTextEdit::ContextMenu() {
  // Built once and then reused. The handlers capture this, which is sound because the editor owns
  // the menu.
  if (FContextMenu) return FContextMenu.get();
  FContextMenu = std::make_unique<TPopupMenu>(nullptr);
  struct Entry {
    const char* Caption;
    void (TkdInplaceTextEdit::*Action)();
  };
  // UpdateContextMenu addresses the items by position, separators included (2 and 7), so any
  // change of order here must be made there too.
  const Entry Entries[] = {
      {"&Undo", &TkdInplaceTextEdit::Undo},
      {"&Redo", &TkdInplaceTextEdit::Redo},
      {"-", nullptr},
      {"Cu&t", &TkdInplaceTextEdit::CutToClipboard},
      {"&Copy", &TkdInplaceTextEdit::CopyToClipboard},
      {"&Paste", &TkdInplaceTextEdit::PasteFromClipboard},
      {"&Delete", &TkdInplaceTextEdit::ClearSelection},
      {"-", nullptr},
      {"Select &All", &TkdInplaceTextEdit::SelectAll},
  };
  for (const Entry& E : Entries) {
    auto* Item = new TMenuItem(FContextMenu.get());
    Item->SetCaption(E.Caption);
    if (E.Action) {
      // The member pointer is copied for the handler, since the Entries array is gone once this
      // method returns.
      auto Action = E.Action;
      Item->OnClick = [this, Action](TObject*) { (this->*Action)(); };
    }
    FContextMenu->GetItems()->Add(Item);
  }
  return FContextMenu.get();
}

void TkdInplaceTextEdit::UpdateContextMenu() {
  TMenuItem* Items = ContextMenu()->GetItems();
  const bool Rich = HasRichEditWindow();
  // H is null without a rich edit, and the Rich tests below keep messages from being sent to it.
  const HWND H = Rich ? GetHandle() : nullptr;
  const int32_t SelLength = GetSelLength();
  const bool HasSel = SelLength > 0, Editable = IsTextEditable(), NoPassword = FPasswordChar == 0;
  Items->GetItem(0)->SetEnabled(Rich && SendMessage(H, EM_CANUNDO, 0, 0) != 0);
  Items->GetItem(1)->SetEnabled(Rich && SendMessage(H, EM_CANREDO, 0, 0) != 0);
  // A password character blocks Cut and Copy, which would put the hidden text on the clipboard,
  // but not Delete.
  Items->GetItem(3)->SetEnabled(HasSel && Editable && NoPassword);
  Items->GetItem(4)->SetEnabled(HasSel && NoPassword);
  Items->GetItem(5)->SetEnabled(Editable && Rich && SendMessage(H, EM_CANPASTE, 0, 0) != 0);
  Items->GetItem(6)->SetEnabled(HasSel && Editable);
  // Disabled when everything is already selected, and also for an empty text, where both lengths
  // are 0.
  Items->GetItem(8)->SetEnabled(SelLength != static_cast<int32_t>(GetText().size()));
}

bool TkdInplaceTextEdit::ContextMenuPoint(int32_t X, int32_t Y, TPoint& Screen) {
  const TRect Client = GetClientRect();
  if (X == -1 && Y == -1) {
    TPoint Caret{0, 0};
    if (HasRichEditWindow()) {
      CHARRANGE R{};
      SendMessage(GetHandle(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&R));
      const LRESULT P = SendMessage(GetHandle(), EM_POSFROMCHAR, static_cast<WPARAM>(R.cpMax), 0);
      // The SHORT casts keep the sign, as a character scrolled out to the left has a negative
      // position.
      if (P != -1) Caret = TPoint{static_cast<SHORT>(LOWORD(P)), static_cast<SHORT>(HIWORD(P))};
    }
    // Keeps the menu at the editor when the caret lies beyond its right edge: 140 in a client area
    // 100 wide becomes 100.
    Caret.x = std::min(Caret.x, Client.right);
    Screen = ClientToScreen(Caret);
    return true;
  }
  const TPoint Local = ScreenToClient(TPoint{X, Y});
  if (!PtInRect(&Client, Local)) return false;
  Screen = TPoint{X, Y};
  return true;
}

// ---------------------------------------------------------------------------------------
// The text cell from view data.

bool TkdInplaceTextEdit::DrawContent(HDC DC, const TRect& R, bool PaintCopy, TkdEditViewData* ViewData) {
  // The editor's own window shows its text itself.
  if (ViewData->IsEditClass && !PaintCopy) return true;
  auto* VD = dynamic_cast<TkdTextEditViewData*>(ViewData);
  std::string S = ViewData->Value.IsNullOrEmpty() ? std::string() : ViewData->Value.AsString();
  // Taken from the value itself, before the case and password steps change the characters.
  ViewData->DataLength = static_cast<int32_t>(S.size());
  const TEditCharCase Case = VD ? VD->CharCase : TEditCharCase::ecNormal;
  S = ApplyCharCase(S, Case);
  // One mark per byte, so "abc" with '*' is drawn as "***".
  if (VD && VD->PasswordChar) std::fill(S.begin(), S.end(), VD->PasswordChar);
  TRect T = R;
  if (VD && VD->SelectionBar) T.left += kSelectionBarWidth;
  const bool FocusFrame = VD && VD->FocusFrame;
  // The focus-frame layout has a fixed inset of 2 and ignores the offsets; the other branch
  // mirrors UpdateFormatRect.
  if (FocusFrame) {
    InflateRect(&T, -2, -2);
  } else {
    InflateRect(&T, -1, -1);
    T.left += ViewData->Offsets.left;
    T.top += ViewData->Offsets.top;
    T.right -= ViewData->Offsets.right;
    if (ViewData->Alignment == taRightJustify) T.right -= 1;
  }
  uint16_t Flags = ViewData->Alignment == taCenter         ? KDDT_CENTER
                   : ViewData->Alignment == taRightJustify ? KDDT_RIGHT
                                                           : KDDT_LEFT;
  Flags |= ViewData->DrawAlignment;
  if (FocusFrame && ViewData->Focused) Flags |= KDDT_FOCUSRECT;
  if (ViewData->Transparent) Flags |= KDDT_TRANSPARENT;
  if (VD && VD->OpaqueText) Flags |= KDDT_KEEP_BKMODE;
  if (VD && VD->EndEllipsis) Flags |= KDDT_END_ELLIPSIS;
  // Measuring draws no text: it fills in the heights and line count and returns.
  if (VD && VD->MeasureLines) {
    int32_t TextHeight = 0;
    const int32_t Fill =
        DrawTextInRect(DC, S.c_str(), static_cast<int32_t>(S.size()), R, T, Flags | KDDT_CALCRECT, ViewData->Brush,
                       ViewData->Font, ViewData->BkColor, ViewData->TextColor, &TextHeight);
    TEXTMETRICA TM{};
    HGDIOBJ Old = SelectObject(DC, ViewData->Font);
    GetTextMetrics(DC, &TM);
    // The former font goes back into the DC, so the caller's font is not left selected there.
    SelectObject(DC, Old);
    // With Fill 20, TextHeight 40, a top offset of 1 and no focus frame, this gives max(20, 42) -
    // 2 - 1 = 39; a line height of 13 then makes 3 lines. The minimum of 1 for LineHeight keeps
    // the division from failing.
    VD->TextHeight = std::max(Fill, TextHeight + 2) - 2 - (FocusFrame ? 0 : ViewData->Offsets.top);
    VD->LineHeight = std::max<int32_t>(1, TM.tmHeight);
    VD->LineCount = VD->TextHeight / VD->LineHeight;
    return true;
  }
  DrawTextInRect(DC, S.c_str(), static_cast<int32_t>(S.size()), R, T, Flags, ViewData->Brush, ViewData->Font,
                 ViewData->BkColor, ViewData->TextColor, nullptr);
  return true;
}
