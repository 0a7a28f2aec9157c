// TCustomkdTreeList: appearance setters, the option sets and the window messages the core
// answers itself (dialog codes, focus in and out, the flat frame, scrolling, sizing).
#include <algorithm>

#include "classlib/ImageList.h"
#include "classlib/Scopes.h"
#include "treelist/kdTL_Core.h"

// ---------------------------------------------------------------------------------------
// Setters.

void TCustomkdTreeList::SetShowRoot(bool Value) {
  if (FShowRoot == Value) return;
  FShowRoot = Value;
  RequestLayout();
}

void TCustomkdTreeList::SetDefaultRowHeight(int32_t Value) {
  // Set before the comparison, so assigning the height already in use still marks it as assigned.
  FRowHeightAssigned = true;
  if (FRowHeight == Value) return;
  FRowHeight = Value;
  RequestLayout();
}

void TCustomkdTreeList::SetMaxRowLineCount(int32_t Value) {
  // Anything below -1 is stored as -1. Clamping comes before the comparison, so -5 on a stored -1
  // requests no layout.
  Value = std::max(Value, -1);
  if (FMaxRowLineCount == Value) return;
  FMaxRowLineCount = Value;
  RequestLayout();
}

void TCustomkdTreeList::SetPreviewLines(int32_t Value) {
  Value = std::max(Value, -1);
  if (FPreviewLines == Value) return;
  FPreviewLines = Value;
  RequestLayout();
}

void TCustomkdTreeList::SetFixedBandLineWidth(int32_t Value) {
  // A line is at least one pixel wide; zero and negative values become 1 before the comparison
  // with the stored width.
  if (Value <= 0) Value = 1;
  if (FFixedBandLineWidth == Value) return;
  FFixedBandLineWidth = Value;
  RequestLayout();
}

void TCustomkdTreeList::SetRowSeparatorLineWidth(int32_t Value) {
  if (Value <= 0) Value = 1;
  if (FRowSeparatorLineWidth == Value) return;
  FRowSeparatorLineWidth = Value;
  RequestLayout();
}

void TCustomkdTreeList::SetIndentDesc(int32_t Value) {
  Value = std::max(Value, 0);
  if (FIndentDesc == Value) return;
  FIndentDesc = Value;
  RequestLayout();
}

void TCustomkdTreeList::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  // CreateParams turns the border style into window styles, so the change takes effect through a
  // new window.
  RecreateWnd();
}

void TCustomkdTreeList::SetScrollBars(TScrollStyle Value) {
  if (FScrollBars == Value) return;
  FScrollBars = Value;
  RecreateWnd();
}

void TCustomkdTreeList::SetLookAndFeel(TkdLookAndFeel Value) {
  if (FLookAndFeel == Value) return;
  // Editing ends while the old look is still in force. The window is recreated further down
  // because CreateParams gives the client edge to lfStandard alone.
  ResetEditing();
  FLookAndFeel = Value;
  SetFlatScrollBarMode(Value == lfUltraFlat ? 2 : 0);
  BuildButtonBitmaps();
  RecreateWnd();
  RequestLayout();
}

void TCustomkdTreeList::SetImages(TCustomImageList* Value) {
  BeginUpdate();
  auto Close = TScopeExit([this] { EndUpdate(); });
  // The old list is detached completely before the new one is attached, so the link and the free
  // notification belong to one list at a time. Null just detaches. Assigning the same list again
  // detaches and reattaches it.
  if (FImages) {
    FImages->UnRegisterChanges(static_cast<TChangeLink*>(FImagesLink.get()));
    FImages->RemoveFreeNotification(this);
  }
  FImages = Value;
  if (FImages) {
    FImages->RegisterChanges(static_cast<TChangeLink*>(FImagesLink.get()));
    FImages->FreeNotification(this);
  }
}

void TCustomkdTreeList::SetStateImages(TCustomImageList* Value) {
  BeginUpdate();
  auto Close = TScopeExit([this] { EndUpdate(); });
  if (FStateImages) {
    FStateImages->UnRegisterChanges(static_cast<TChangeLink*>(FStateImagesLink.get()));
    FStateImages->RemoveFreeNotification(this);
  }
  FStateImages = Value;
  if (FStateImages) {
    FStateImages->RegisterChanges(static_cast<TChangeLink*>(FStateImagesLink.get()));
    FStateImages->FreeNotification(this);
  }
}

void TCustomkdTreeList::ImageListChanged(TObject* Sender) {
  // Changes count only for a list still in use, and only once there is a window to lay out.
  if (HandleAllocated() && (Sender == FImages || Sender == FStateImages)) RequestLayout();
}

void TCustomkdTreeList::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomkdContainer::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // One image list may serve as both Images and StateImages, so both comparisons run. Each setter
  // drops its own pointer before the list is gone.
  if (AComponent == FImages) SetImages(nullptr);
  if (AComponent == FStateImages) SetStateImages(nullptr);
  ForgetEditor(AComponent);
}

void TCustomkdTreeList::PanelFontChanged(TObject* Sender) {
  // A font set on a panel directly ends the following of the parent's font. The guard is true
  // while CM_PARENTFONTCHANGED copies that font, so the copying itself does not count as such a
  // change.
  if (!FParentFontGuard && !IsLoading()) SetParentFont(false);
  RequestLayout();
}

void TCustomkdTreeList::SetOptions(TkdTreeListOptions Value) {
  const TkdTreeListOptions Old = FOptions;
  if (Value == Old) return;
  HideEditor();
  BeginUpdate();
  auto Close = TScopeExit([this] { EndUpdate(); });
  // aoRowSelect and aoInvertSelect exclude each other, and each setter removes the other's option.
  // The recursion stops after one step, because the set passed on lacks the option that would call
  // back.
  if (Value.Contains(aoRowSelect)) SetOptionsEx(FOptionsEx - TkdTreeListOptionsEx{aoInvertSelect});
  // Switching automatic sorting on starts without sorted columns; leaving it on or switching it
  // off keeps them.
  if (Value.Contains(aoAutoSort) && !Old.Contains(aoAutoSort)) ClearSorting();
  // Measured while the auto widths are still laid out.
  if (FOptionsEx.Contains(aoKeepColumnWidth) && Old.Contains(aoAutoWidth) && !Value.Contains(aoAutoWidth))
    ReapplyAutoWidth();
  // ReapplyAutoWidth above still needs the old options, while the selection calls below must
  // already see the new ones.
  FOptions = Value;
  if (!IsLoading()) {
    // The old selection may break the new rules, so it is rebuilt from the focused node alone.
    ClearSelection();
    if (GetFocusedNode()) SetNodeSelected(GetFocusedNode(), true);
  }
}

void TCustomkdTreeList::SetOptionsEx(TkdTreeListOptionsEx Value) {
  const TkdTreeListOptionsEx Old = FOptionsEx;
  if (Value == Old) return;
  HideEditor();
  BeginUpdate();
  auto Close = TScopeExit([this] { EndUpdate(); });
  if (Value.Contains(aoInvertSelect)) SetOptions(FOptions - TkdTreeListOptions{aoRowSelect});
  // The sorting is dropped when aoMultiSort goes off, but when aoAnsiSort changes in either
  // direction. Switching aoMultiSort on keeps it.
  if ((Old.Contains(aoMultiSort) && !Value.Contains(aoMultiSort)) ||
      Old.Contains(aoAnsiSort) != Value.Contains(aoAnsiSort))
    ClearSorting();
  FOptionsEx = Value;
  if (Value.Contains(aoAutoHeaderPanelHeight) && !Old.Contains(aoAutoHeaderPanelHeight)) CalcAutoHeaderPanelRowCount();
  if (IsSearching() && !Value.Contains(aoAutoSearch)) EndSearch();
}

void TCustomkdTreeList::SetSearchText(int32_t Column, const std::string& Text) {
  FSearchColumn = Column;
  // A negative column ends the search and discards the text: column -1 with "abc" leaves an
  // inactive search and an empty string.
  FSearchActive = Column >= 0;
  FSearchText = Column >= 0 ? Text : std::string();
  if (HandleAllocated() && GetFocusedNode()) InvalidateNode(GetFocusedNode(), false);
}

// GetKeyState is negative while a key is down, so Ctrl+Tab is left to the dialog even under
// aoTabs.
bool TCustomkdTreeList::IsTabs() const { return IsOptionOn(aoTabs) && GetKeyState(VK_CONTROL) >= 0; }

bool TCustomkdTreeList::HasFocusWithin() const {
  if (!HandleAllocated()) return false;
  // The walk goes from the focused window up through its parents, so focus in a child window, such
  // as a cell's editor, counts as well.
  for (HWND W = GetFocus(); W && IsWindow(W); W = ::GetParent(W))
    if (W == const_cast<TCustomkdTreeList*>(this)->GetHandle()) return true;
  return false;
}

// ---------------------------------------------------------------------------------------
// Window creation and messages.

void TCustomkdTreeList::CreateParams(TCreateParams& Params) {
  // The base class fills the structure first; the lines below then add to its styles and remove
  // some of them.
  TCustomkdContainer::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
  Params.WindowClass.style |= CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  // Both kinds of system border are removed first, so a single border under a flat look keeps
  // neither and only lfStandard gets the client edge back.
  Params.Style &= ~static_cast<DWORD>(WS_BORDER);
  Params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  if (FBorderStyle == bsSingle && FLookAndFeel == lfStandard) Params.ExStyle |= WS_EX_CLIENTEDGE;
  // A flat look with a single border paints its own one-pixel frame (WM_NCCALCSIZE).
}

void TCustomkdTreeList::CreateWnd() {
  TCustomkdContainer::CreateWnd();
  RequestLayout();
  UpdateScrollBars();
}

void TCustomkdTreeList::Loaded() {
  TCustomkdContainer::Loaded();
  RequestLayout();
}

LRESULT TCustomkdTreeList::DialogCode() {
  LRESULT Code = DLGC_WANTARROWS;
  // Characters are claimed only when they have a use here. For automatic search Alt must be up, so
  // that Alt+letter still reaches the dialog's mnemonics.
  if (IsEditingEnabled() || IsSearching() || (IsAutoSearch() && GetKeyState(VK_MENU) >= 0)) Code |= DLGC_WANTCHARS;
  if (IsTabs()) Code |= DLGC_WANTTAB;
  return Code;
}

void TCustomkdTreeList::FocusIn(HWND Previous) {
  // Without a focused node the top row takes the focus, silently.
  if (!FFocusedNode && FTopVisibleNode) FFocusedNode = FTopVisibleNode;
  // Focus returning from the cell's own editor needs no repaint of the row and no placing of the
  // editor.
  if (!FEditor || !FEditor->HandleAllocated() || Previous != FEditor->GetHandle()) {
    InvalidateNode(GetFocusedNode(), false);
    PlaceEditor(false);  // back from elsewhere while editing: the editor shows again, not reloaded
  }
  if (IsMultiSelect() && GetSelectedCount() > 0) InvalidateSelection();
}

void TCustomkdTreeList::FocusOut(HWND Next) {
  // Moving into the editor counts as staying in the control: the row, the timer, the selection and
  // the state are left alone.
  if (FEditor && FEditor->HandleAllocated() && Next == FEditor->GetHandle()) return;  // into the cell's editor
  InvalidateNode(GetFocusedNode(), false);
  // A click pending to open the editor must not pull the focus back later.
  StopClickToEditTimer();
  if (FEditor) HideEditor();
  if (IsMultiSelect() && GetSelectedCount() > 0) InvalidateSelection();
  // Without the focus a selection in progress cannot go on, so the state returns to idle.
  if (FState == msSelecting) SetState(msIdle);
}

void TCustomkdTreeList::Dispatch(TMessage& Message) {
  // Full scrolling and drag tracking see each message first, and one they handle never reaches the
  // cases below.
  if (FFullScroll && FullScrollMessage(Message)) return;
  if (DragHotTrackMessage(Message)) return;
  switch (Message.Msg) {
    // A result of 1 reports the background as erased, so Windows does not fill it before each
    // paint, which would flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_NCCALCSIZE:
      if (FBorderStyle == bsSingle && FLookAndFeel != lfStandard) {
        // LParam points to a RECT or to a structure that begins with one, so the cast fits both
        // forms of the message. One pixel is taken from each side: 200 by 100 becomes 198 by 98,
        // and the base class works inside that.
        RECT* R = reinterpret_cast<RECT*>(Message.LParam);
        InflateRect(R, -1, -1);
      }
      TCustomkdContainer::Dispatch(Message);
      return;
    case WM_NCPAINT: {
      // The base class paints first, so the frame and the corner drawn here end up on top.
      TCustomkdContainer::Dispatch(Message);
      if (FLookAndFeel == lfStandard || FBorderStyle != bsSingle || !HandleAllocated()) return;
      HWND Wnd = GetHandle();
      HDC DC = GetWindowDC(Wnd);
      RECT R{};
      GetWindowRect(Wnd, &R);
      // A window DC has its origin at the window's top left corner, so the screen rectangle is
      // moved to 0, 0.
      OffsetRect(&R, -R.left, -R.top);
      if (FLookAndFeel == lfUltraFlat)
        FrameRect(DC, &R, GetSysColorBrush(COLOR_BTNSHADOW));
      else
        DrawEdge(DC, &R, BDR_SUNKENOUTER, BF_RECT);
      const LONG Style = GetWindowLong(Wnd, GWL_STYLE);
      // Where two scroll bars meet, a square belongs to neither and is filled here. The rectangle
      // shrinks by one pixel first to keep the fill off the frame.
      if ((Style & WS_VSCROLL) && (Style & WS_HSCROLL)) {
        InflateRect(&R, -1, -1);
        RECT Corner{R.right - GetSystemMetrics(SM_CXVSCROLL), R.bottom - GetSystemMetrics(SM_CYHSCROLL), R.right,
                    R.bottom};
        FillRect(DC, &Corner, GetSysColorBrush(COLOR_BTNFACE));
      }
      ReleaseDC(Wnd, DC);
      return;
    }
    case WM_SETFOCUS:
      TCustomkdContainer::Dispatch(Message);
      // WParam holds the window that lost the focus; for WM_KILLFOCUS it is the one that receives
      // it.
      FocusIn(reinterpret_cast<HWND>(Message.WParam));
      return;
    case WM_KILLFOCUS:
      TCustomkdContainer::Dispatch(Message);
      FocusOut(reinterpret_cast<HWND>(Message.WParam));
      return;
    case WM_IME_STARTCOMPOSITION:
      // Composed text goes into the cell's editor.
      TCustomkdContainer::Dispatch(Message);
      ShowEditor();
      return;
    case CM_CANCELMODE:
      // A drop-down editor closes its popup too.
      CancelMouseState();
      if (FEditor) FEditor->WindowProc(Message);
      TCustomkdContainer::Dispatch(Message);
      return;
    case WM_SIZE:
      HideEditorAndFocus();  // the cell moves: the editor would stay behind
      TCustomkdContainer::Dispatch(Message);
      RequestLayout();
      return;
    case WM_TIMER:
      // Only the control's own timer ids are handled here; others go on to the base class.
      if (Message.WParam == tkScroll || Message.WParam == tkEditorDelay ||
          (Message.WParam >= tkDragScroll && Message.WParam <= tkDragExpand)) {
        TimerTick(static_cast<TTimerKind>(Message.WParam));
        return;
      }
      TCustomkdContainer::Dispatch(Message);
      return;
    case WM_VSCROLL:
    case WM_HSCROLL: {
      const int32_t Bar = Message.Msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
      SCROLLINFO SI{};
      SI.cbSize = sizeof(SI);
      SI.fMask = SIF_ALL;
      // The track position is 32 bits wide; the message's word would cut it at 65535.
      int32_t Track = HIWORD(Message.WParam);
      if (GetFlatScrollInfo(Bar, SI)) Track = SI.nTrackPos;
      if (Message.Msg == WM_VSCROLL)
        WMVScroll(LOWORD(Message.WParam), Track);
      else
        WMHScroll(LOWORD(Message.WParam), Track);
      Message.Result = 0;
      return;
    }
    case CM_FONTCHANGED:
      TCustomkdContainer::Dispatch(Message);
      if (FMeasureFont) {
        // The measuring font is a copy, so it must follow the new font, and row heights cached
        // with the old one are void.
        FMeasureFont->Assign(GetFont());
        ClearRowHeightCache();
      }
      RequestLayout();
      return;
    case CM_COLORCHANGED:
      TCustomkdContainer::Dispatch(Message);
      RequestLayout();
      return;
    case CM_PARENTFONTCHANGED: {
      TCustomkdContainer::Dispatch(Message);
      if (!GetParentFont()) return;
      {
        TScopedValue<bool> Guard(FParentFontGuard, true);
        FBandFont->Assign(GetFont());
        FHeaderFont->Assign(GetFont());
        FPreviewFont->Assign(GetFont());
        // Assign copies the colour too, so the blue is set after it. It is still under the guard,
        // since a colour change is a font change as well.
        FPreviewFont->SetColor(clBlue);
      }
      RequestLayout();
      return;
    }
    default: TCustomkdContainer::Dispatch(Message);
  }
}
