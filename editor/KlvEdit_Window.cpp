// The edit control's window: focus, creation, input-method text, dropped files, the
// edit actions it serves and the messages it handles itself.
#include "editor/KlvEdit.h"

#include <algorithm>
#include <cstring>

#include "classlib/Actions.h"
#include "classlib/Forms.h"
#include "editor/KlvEdit_Scopes.h"
#include "platform/CodePages.h"
#include "platform/win32.h"
#include "platform/win32_imm.h"
#include "platform/win32_shell.h"

// ---- Window glue -----------------------------------------------------------------------------

void TCustomKlvEdit::SetFocus() {
  // The entry at the back is the newest one added, so a popup registered last takes the focus. The
  // editor focuses itself only when the list is empty.
  if (!FFocusList.empty()) {
    FFocusList.back()->SetFocus();
    return;
  }
  inherited::SetFocus();
}

// Refuses before asking the base class when there is no parent form, or when the form is disabled
// or hidden; an editor created without a parent therefore answers false.
bool TCustomKlvEdit::CanFocus() const {
  const TCustomForm* Form = GetParentForm();
  if (!Form || !Form->GetEnabled() || !Form->GetVisible()) return false;
  return inherited::CanFocus();
}

// Arrows and characters are always claimed. With only FWantReturns set the answer is 0x01 | 0x80 |
// 0x04 = 0x85; with only FWantTabs it is 0x83.
LRESULT TCustomKlvEdit::DialogCode() {
  LRESULT R = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (FWantTabs) R |= DLGC_WANTTAB;
  if (FWantReturns) R |= DLGC_WANTALLKEYS;
  return R;
}

void TCustomKlvEdit::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
  if (FBorderStyle == kbsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
  // Without these two class styles a resize does not invalidate the whole client area. CS_DBLCLKS
  // is needed for the window to receive double-click messages at all.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
  Params.WindowClass.style |= CS_DBLCLKS;
}

void TCustomKlvEdit::CreateWnd() {
  inherited::CreateWnd();
  // Acceptance belongs to the window handle, so it must be requested again each time the window is
  // recreated, and only after the base class has made FHandle.
  if (FOptions.Contains(eoDropFiles) && !GetComponentState().Contains(csDesigning)) DragAcceptFiles(FHandle, TRUE);
  SizeOrFontChanged(true);
  UpdateScrollBars();
}

void TCustomKlvEdit::DestroyWnd() {
  // Mirrors the condition in CreateWnd and has to run before the base class destroys the handle.
  if (HandleAllocated() && FOptions.Contains(eoDropFiles) && !GetComponentState().Contains(csDesigning))
    DragAcceptFiles(FHandle, FALSE);
  inherited::DestroyWnd();
}

void TCustomKlvEdit::WMImeComposition(TMessage& Message) {
  // Only committed text is handled here. Other composition changes go to the base class, called as
  // inherited because this class's own Dispatch would lead straight back here.
  if (!(Message.LParam & GCS_RESULTSTR)) {
    inherited::Dispatch(Message);
    return;
  }
  HIMC Imc = ImmGetContext(FHandle);
  if (!Imc) {
    inherited::Dispatch(Message);
    return;
  }
  // A null buffer asks for the length in bytes. Error codes are negative, so they are clamped to 0
  // and end up as empty text; the extra byte allocated is cut off again by the resize.
  const LONG Bytes = ImmGetCompositionStringA(Imc, GCS_RESULTSTR, nullptr, 0);
  std::string Text(size_t(std::max<LONG>(Bytes, 0)) + 1, '\0');
  ImmGetCompositionStringA(Imc, GCS_RESULTSTR, Text.data(), DWORD(Text.size()));
  Text.resize(size_t(std::max<LONG>(Bytes, 0)));
  // The characters the code page lacks are counted on the wide form: the 8-bit one has a
  // '?' in their place, which is never put in without the user's word.
  const LONG WideBytes = ImmGetCompositionStringW(Imc, GCS_RESULTSTR, nullptr, 0);
  // The length comes back in bytes even for the wide form: 4 bytes make 2 UTF-16 units.
  std::u16string Wide(size_t(std::max<LONG>(WideBytes, 0)) / sizeof(char16_t), u'\0');
  ImmGetCompositionStringW(Imc, GCS_RESULTSTR, Wide.data(), DWORD(Wide.size() * sizeof(char16_t)));
  ImmReleaseContext(FHandle, Imc);
  const size_t Unfit = klv::platform::Utf16ToCodePageCounted(1251, Wide).Unfit;
  if (Unfit == 0) {
    // The default handling types the string once more as characters: as many as its
    // bytes are passed over.
    FImeCount = int32_t(Text.size());
    CommandProcessor(ecImeStr, '\0', &Text);
    inherited::Dispatch(Message);
    return;
  }
  // Asked about as a paste is; the message is answered here, so nothing is typed besides.
  bool Insert = false;
  if (OnUnfitText)
    OnUnfitText(this, Unfit, Insert);
  else
    MessageBeep(MB_OK);
  // Insert starts as false, so without a handler the text is refused. If the handler agrees, the
  // 8-bit text goes in with its question marks. FImeCount stays untouched because the base class
  // is not called and no characters follow.
  if (Insert && !GetReadOnly()) CommandProcessor(ecImeStr, '\0', &Text);
  Message.Result = 0;
}

void TCustomKlvEdit::WMImeNotify(TMessage& Message) {
  // When the input method is opened or closed, its composition font is set to the editor's font,
  // so that pre-edit text matches. The message still goes on to the base class.
  if (Message.WParam == IMN_SETOPENSTATUS && HandleAllocated()) {
    if (HIMC Imc = ImmGetContext(FHandle)) {
      LOGFONTA Font{};
      if (GetObject(GetFont()->GetHandle(), sizeof Font, &Font)) ImmSetCompositionFont(Imc, &Font);
      ImmReleaseContext(FHandle, Imc);
    }
  }
  inherited::Dispatch(Message);
}

void TCustomKlvEdit::WMDropFiles(TMessage& Message) {
  const HDROP Drop = reinterpret_cast<HDROP>(Message.WParam);
  // The destructor releases the drop on every way out, including the early return without a
  // handler and an exception thrown by the handler.
  struct TFinishDrop {
    HDROP D;
    ~TFinishDrop() { DragFinish(D); }
  } Finish{Drop};
  Message.Result = 0;
  if (!OnDropFiles) return;
  TStringList Files;
  // The index 0xFFFFFFFF asks for the number of files instead of a name.
  const UINT Count = DragQueryFile(Drop, 0xFFFFFFFFu, nullptr, 0);
  for (UINT I = 0; I < Count; ++I) {
    char Name[261];
    DragQueryFile(Drop, I, Name, sizeof Name);
    Files.Add(Name);
  }
  POINT At{0, 0};
  DragQueryPoint(Drop, &At);
  // The point is in client coordinates. Files is a local list, so a handler must copy any names it
  // wants to keep.
  OnDropFiles(this, At.x, At.y, &Files);
}

bool TCustomKlvEdit::ExecuteAction(TBasicAction* Action) {
  if (dynamic_cast<TEditAction*>(Action) == nullptr) return inherited::ExecuteAction(Action);
  if (dynamic_cast<TEditCut*>(Action))
    CommandProcessor(ecCut, '\0', nullptr);
  else if (dynamic_cast<TEditCopy*>(Action))
    CommandProcessor(ecCopy, '\0', nullptr);
  else if (dynamic_cast<TEditPaste*>(Action))
    CommandProcessor(ecPaste, '\0', nullptr);
  else if (dynamic_cast<TEditDelete*>(Action))
    ClearSelection();
  else if (dynamic_cast<TEditUndo*>(Action))
    CommandProcessor(ecUndo, '\0', nullptr);
  else if (dynamic_cast<TEditSelectAll*>(Action))
    CommandProcessor(ecSelectAll, '\0', nullptr);
  else
    return inherited::ExecuteAction(Action);
  return true;
}

bool TCustomKlvEdit::UpdateAction(TBasicAction* Action) {
  auto* A = dynamic_cast<TEditAction*>(Action);
  if (!A) return inherited::UpdateAction(Action);
  // Returning false leaves the action's enabled state alone while another control has the focus;
  // true means the state was decided here.
  if (!Focused()) return false;
  if (dynamic_cast<TEditCut*>(Action) || dynamic_cast<TEditCopy*>(Action))
    A->SetEnabled(SelAvail());
  else if (dynamic_cast<TEditPaste*>(Action))
    A->SetEnabled(CanPaste());
  else if (dynamic_cast<TEditDelete*>(Action) || dynamic_cast<TEditSelectAll*>(Action))
    A->SetEnabled(true);
  else if (dynamic_cast<TEditUndo*>(Action))
    A->SetEnabled(CanUndo());
  else
    return inherited::UpdateAction(Action);
  return true;
}

void TCustomKlvEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_GETTEXT: {
      const std::string T = GetAllText();
      const size_t Max = Message.WParam;
      char* Buf = reinterpret_cast<char*>(Message.LParam);
      // This check also protects the subtraction below: with Max 0, the unsigned Max - 1 would
      // wrap to a huge value.
      if (Max == 0 || !Buf) {
        Message.Result = 0;
        return;
      }
      // One byte is kept for the terminator: 13 characters into a buffer of 10 copy 9, and the
      // result is 9.
      const size_t N = std::min(T.size(), Max - 1);
      std::memcpy(Buf, T.data(), N);
      Buf[N] = '\0';
      Message.Result = LRESULT(N);
      return;
    }
    case WM_GETTEXTLENGTH: Message.Result = LRESULT(GetAllText().size()); return;
    case WM_SETTEXT: {
      // The result stays 0 if SetAllText throws; -1 is reported only after the text is set. A null
      // pointer empties the text.
      Message.Result = 0;
      const char* T = reinterpret_cast<const char*>(Message.LParam);
      SetAllText(T ? std::string(T) : std::string());
      Message.Result = -1;
      return;
    }
    case WM_SIZE:
      inherited::Dispatch(Message);
      SizeOrFontChanged(false);
      return;
    case WM_SETFOCUS:
      inherited::Dispatch(Message);
      CommandProcessor(ecFocusIn, '\0', nullptr);
      InitializeCaret();
      // A selection hidden while unfocused must be repainted once the focus returns.
      if (FHideSelection && SelAvail()) InvalidateSelection();
      return;
    case WM_KILLFOCUS:
      inherited::Dispatch(Message);
      // A window being destroyed also loses the focus, and no command should run on a control that
      // is being torn down.
      if (!FDestroying && !GetComponentState().Contains(csDestroying)) CommandProcessor(ecFocusOut, '\0', nullptr);
      // The base class or a focus-out handler may have given the focus back, in which case the
      // caret must survive.
      if (!(HandleAllocated() && GetFocus() == FHandle) && !FAlwaysShowCaret) {
        HideCaret();
        DestroyCaret();
        if (FHideSelection && SelAvail()) InvalidateSelection();
      }
      return;
    case WM_CUT:
      if (!GetReadOnly()) CutToClipboard();
      Message.Result = 1;
      return;
    case WM_COPY:
      CopyToClipboard();
      Message.Result = 1;
      return;
    case WM_PASTE:
      if (!GetReadOnly()) PasteFromClipboard();
      Message.Result = 1;
      return;
    case WM_CLEAR:
      if (!GetReadOnly()) ClearSelection();
      return;
    case WM_UNDO: Undo(); return;
    case WM_CAPTURECHANGED:
      // Losing the capture ends a mouse drag, so timed scrolling must stop with it.
      FScrollTimer->SetEnabled(false);
      inherited::Dispatch(Message);
      return;
    // Not passed on, since the default handling would release the mouse capture.
    case WM_CANCELMODE: return;
    case WM_DROPFILES: WMDropFiles(Message); return;
    case WM_IME_COMPOSITION: WMImeComposition(Message); return;
    case WM_IME_NOTIFY: WMImeNotify(Message); return;
    case WM_SYSCHAR:
      // Alt+Backspace arrives here as a character; swallowing it avoids the default beep.
      if (Message.WParam == VK_BACK) return;
      break;
    case WM_HSCROLL: WMHScroll(Message); return;
    case WM_VSCROLL: WMVScroll(Message); return;
    case WM_SETCURSOR:
      // Only the editor's own client area is answered. Child windows, borders and scroll bars keep
      // the default cursor handling.
      if (HWND(Message.WParam) == FHandle && LOWORD(Message.LParam) == HTCLIENT) {
        UpdateMouseCursor();
        Message.Result = 1;
        return;
      }
      break;
    case CM_FONTCHANGED:
      inherited::Dispatch(Message);
      FontChangedHandler(this);
      return;
    default: break;
  }
  inherited::Dispatch(Message);
}
