// The window: creation, the message switch, frame and header band, painting entry,
// sizing, the worker's state reports and the common tree-view control's queries.
#include <algorithm>
#include <cstring>

#include "classlib/Forms.h"
#include "classlib/ImageList.h"
#include "classlib/Scopes.h"
#include "platform/win32_gdi.h"
#include "platform/win32_kernel.h"
#include "platform/win32_user.h"
#include "platform/win32_uxtheme.h"
#include "treeview/ThemeSrv.h"
#include "treeview/VxTrees.h"
#include "treeview/VxTrees_Internal.h"

// The base class fills in its defaults first; the styles set here then override them, so the order
// matters.
void TBaseVxTree::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  switch (FScrollBarOptions->GetScrollBars()) {
    case ssHorizontal: Params.Style |= WS_HSCROLL; break;
    case ssVertical: Params.Style |= WS_VSCROLL; break;
    case ssBoth: Params.Style |= WS_HSCROLL | WS_VSCROLL; break;
    default: break;
  }
  if (HasMiscOption(toFullRepaintOnResize))
    Params.WindowClass.style |= CS_HREDRAW | CS_VREDRAW;
  else
    Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
  // At most one kind of border is left on: a flat WS_BORDER or the sunken client edge.
  // BorderInsets adds up the widths of the styles it finds, so having both would widen the frame.
  if (FBorderStyle != bsSingle) {
    Params.Style &= ~WS_BORDER;
  } else if (FCtl3D) {
    Params.ExStyle |= WS_EX_CLIENTEDGE;
    Params.Style &= ~WS_BORDER;
  } else {
    Params.Style |= WS_BORDER;
  }
  if (FBiDiMode != bdLeftToRight) Params.ExStyle |= WS_EX_LEFTSCROLLBAR;
}

void TBaseVxTree::CreateWnd() {
  {
    // While this state is set, Resize returns early, so size messages sent during creation do not
    // lay out a half-built window. The scope exit clears the state even if creation throws, and
    // before the set-up steps below run.
    ChangeTreeStates({tsCreatingWindow}, {});
    TScopeExit Created([this] { ChangeTreeStates({}, {tsCreatingWindow}); });
    TCustomControl::CreateWnd();
  }
  // The handle is published only once the window exists; the release order lets a thread that
  // loads it with acquire order see the writes made before. DestroyWnd and HandleNCDestroy set it
  // back to null.
  FValidationWindow.store(GetHandle(), std::memory_order_release);
  if (ThemeServices()->ThemedControlsEnabled() && HasPaintOption(toThemeAware))
    ChangeTreeStates({tsUseThemes}, {});
  else
    ChangeTreeStates({}, {tsUseThemes});
  if (FHeader->GetOptions().Contains(hoAutoResize)) FHeader->FitAutoSizeColumn();
  PrepareBitmaps(true, true);
  if (!GetComponentState().Contains(csDesigning) && HasMiscOption(toAcceptOLEDrop)) DropTargetChanged(true);
  RefreshScrollBars(true);
  ComputeHeaderRect();
  // A cache that was wanted before the window existed can be built now.
  if (HasState(tsValidationNeeded)) StartCacheValidation();
}

// Validation is halted and the timers are killed while the window still exists; the published
// handle is cleared before the base class destroys the window it names.
void TBaseVxTree::DestroyWnd() {
  HaltCacheValidation();
  KillTreeTimer(ChangeTimer);
  KillTreeTimer(StructureChangeTimer);
  FValidationWindow.store(nullptr, std::memory_order_release);
  TCustomControl::DestroyWnd();
}

// The result holds four widths, not a rectangle: a window with only WS_BORDER gives 1, 1, 1, 1.
// The styles are read from the live window, so without a handle all four are zero.
TRect TBaseVxTree::BorderInsets() {
  TRect R{0, 0, 0, 0};
  if (!HandleAllocated()) return R;
  const LONG_PTR Style = GetWindowLongPtr(GetHandle(), GWL_STYLE);
  const LONG_PTR ExStyle = GetWindowLongPtr(GetHandle(), GWL_EXSTYLE);
  int32_t X = 0, Y = 0;
  if (Style & WS_BORDER) X = Y = 1;
  if (Style & WS_DLGFRAME) {
    X += GetSystemMetrics(SM_CXDLGFRAME);
    Y += GetSystemMetrics(SM_CYDLGFRAME);
  }
  if (ExStyle & WS_EX_CLIENTEDGE) {
    X += GetSystemMetrics(SM_CXEDGE);
    Y += GetSystemMetrics(SM_CYEDGE);
  }
  R = TRect{X, Y, X, Y};
  return R;
}

// The rectangle is in window coordinates, with the origin at the window's outer corner, as the
// header lies outside the client area. A window of 200 by 100 with insets of 2, no border width
// and a header 20 high gives left 2, top 2, right 198, bottom 22.
void TBaseVxTree::ComputeHeaderRect() {
  const TRect B = BorderInsets();
  // The window's own size: while it is being resized the control's bounds follow only
  // after the size message.
  int32_t Width = GetWidth(), Height = GetHeight();
  if (HandleAllocated()) {
    RECT W;
    GetWindowRect(GetHandle(), &W);
    Width = W.right - W.left;
    Height = W.bottom - W.top;
  }
  TRect R{B.left + FBorderWidth, B.top + FBorderWidth, Width - B.right - FBorderWidth,
          Height - B.bottom - FBorderWidth};
  // A hidden header keeps its left and right edges but gets no height.
  R.bottom = FHeader->GetOptions().Contains(hoVisible) ? R.top + FHeader->GetHeight() : R.top;
  // A window smaller than its own borders would give a reversed rectangle, so the band becomes
  // empty at the origin.
  if (R.right < R.left || R.bottom < R.top) R = TRect{0, 0, 0, 0};
  FHeader->HeaderRect() = R;
}

// Nothing is laid out without a window, during creation or when no client height is left. Changing
// scroll bars can resize the client area and bring another WM_SIZE back here; tsSizing ends that
// recursion at the first nested call.
void TBaseVxTree::Resize() {
  TCustomControl::Resize();
  if (!HandleAllocated() || HasState(tsSizing) || HasState(tsCreatingWindow) || GetClientHeight() < 1) return;
  TStateScope Sizing(this, tsSizing);
  ComputeHeaderRect();
  // The columns are laid out and the spare width is shared out before the scroll bars are
  // refreshed.
  FHeader->RecalculateLayout();
  FHeader->DistributeSpring();
  RefreshScrollBars(true);
  // Without columns the text rectangle follows the client width.
  if (HasState(tsEditorActive) && !UsesColumns()) PositionEditor();
}

// The base class goes first so that the control's bounds are up to date when Resize runs.
void TBaseVxTree::HandleSize(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  Resize();
}

void TBaseVxTree::Paint() { PaintClientArea(); }

void TBaseVxTree::WndProc(TMessage& Message) {
  // The header sees every message first (and consumes what its band's mouse handling
  // owns, above all while a header operation holds the mouse).
  if (FHeader->HandleHeaderMessage(Message)) return;
  // The header band is cut out of the client area, so clicks on it arrive as non-client messages
  // and the client button handlers do not see them. Focus is taken here for those the header did
  // not consume, and the message still goes on to the base class.
  if ((Message.Msg == WM_NCLBUTTONDOWN || Message.Msg == WM_NCRBUTTONDOWN || Message.Msg == WM_NCMBUTTONDOWN) &&
      !Focused() && CanFocus())
    SetFocus();
  TCustomControl::WndProc(Message);
}

// A handled case returns at once, so a handler that wants the inherited behaviour has to call the
// base class or DefaultHandler itself. Messages that leave the switch by break go to the base
// class at the end.
void TBaseVxTree::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
    // Only plain keys go to the tree's key handler; system keys, such as those pressed with Alt,
    // break out to the base class.
    case WM_SYSKEYDOWN:
      if (Message.Msg == WM_KEYDOWN) {
        HandleKeyDown(Message);
        return;
      }
      break;
    case WM_KEYUP: HandleKeyUp(Message); return;
    case WM_CHAR: HandleChar(Message); return;
    case WM_GETDLGCODE: HandleGetDlgCode(Message); return;
    case WM_LBUTTONDOWN: HandleLButtonDown(Message); return;
    case WM_LBUTTONUP: HandleLButtonUp(Message); return;
    case WM_LBUTTONDBLCLK: HandleLButtonDblClk(Message); return;
    case WM_RBUTTONDOWN: HandleRButtonDown(Message); return;
    case WM_RBUTTONUP: HandleRButtonUp(Message); return;
    case WM_RBUTTONDBLCLK: HandleRButtonDblClk(Message); return;
    case WM_MBUTTONDOWN: HandleMButtonDown(Message); return;
    case WM_MBUTTONUP: HandleMButtonUp(Message); return;
    case WM_MBUTTONDBLCLK: HandleMButtonDblClk(Message); return;
    case WM_MOUSEMOVE: HandleMouseMove(Message); return;
    case CM_MOUSELEAVE: HandleMouseLeave(Message); return;
    case WM_MOUSEWHEEL:
    case CM_MOUSEWHEEL: HandleMouseWheel(Message); return;
    case WM_CONTEXTMENU: HandleContextMenu(Message); return;
    case WM_SETCURSOR: HandleSetCursor(Message); return;
    case WM_SETFOCUS: HandleSetFocus(Message); return;
    case WM_KILLFOCUS: HandleKillFocus(Message); return;
    case WM_CANCELMODE: HandleCancelMode(Message); return;
    case CM_HINTSHOW: HandleHintShow(Message); return;
    case CM_HINTSHOWPAUSE: HandleHintShowPause(Message); return;
    case WM_TIMER: HandleTimer(Message); return;
    case WM_VSCROLL: HandleVScroll(Message); return;
    case WM_HSCROLL: HandleHScroll(Message); return;
    case CM_COLORCHANGED: HandleColorChange(Message); return;
    case CM_FONTCHANGED: HandleFontChange(Message); return;
    case CM_ENABLEDCHANGED: HandleEnabledChange(Message); return;
    case WM_SYSCOLORCHANGE: HandleSysColorChange(Message); return;
    case WM_THEMECHANGED: HandleThemeChange(Message); return;
    case WM_ENABLE: HandleEnable(Message); return;
    case WM_ERASEBKGND: HandleEraseBackground(Message); return;
    case WM_NCCALCSIZE: HandleNCCalcSize(Message); return;
    case WM_NCHITTEST: HandleNCHitTest(Message); return;
    case WM_NCPAINT: HandleNCPaint(Message); return;
    case WM_PAINT: HandlePaint(Message); return;
    case WM_PRINT: HandlePrint(Message); return;
    case WM_PRINTCLIENT: HandlePrintClient(Message); return;
    case WM_SIZE: HandleSize(Message); return;
    case WM_NCDESTROY: HandleNCDestroy(Message); return;
    case WM_CHANGESTATE: HandleValidationState(Message); return;
    case TVM_GETNEXTITEM: HandleGetNextItem(Message); return;
    case TVM_GETITEMRECT: HandleGetItemRect(Message); return;
    case TVM_GETITEMA: HandleGetItem(Message); return;
    case WM_CUT:
    case WM_COPY:
    case WM_PASTE:
    case WM_DESTROYCLIPBOARD: HandleClipboardMessage(Message); return;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

void TBaseVxTree::HandleColorChange(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  // While properties are still being loaded the bitmaps are not rebuilt for each change; CreateWnd
  // prepares them when the window is made.
  if (GetComponentState().Contains(csLoading)) return;
  PrepareBitmaps(true, false);
  if (HandleAllocated()) Invalidate();
}

void TBaseVxTree::HandleFontChange(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  // As with a colour change, loading skips the rebuild, and a tree without a window has nothing to
  // invalidate.
  if (GetComponentState().Contains(csLoading)) return;
  PrepareBitmaps(true, false);
  if (HandleAllocated()) Invalidate();
}

void TBaseVxTree::HandleCtl3DChange(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  if (FBorderStyle == bsSingle && HandleAllocated()) RecreateWnd();
}

void TBaseVxTree::HandleEnabledChange(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  // Only the designer needs this redraw. At run time WM_ENABLE reaches HandleEnable, which redraws
  // the frame and the client area in the same way.
  if (GetComponentState().Contains(csDesigning) && HandleAllocated())
    RedrawWindow(GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

void TBaseVxTree::HandleSysColorChange(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  // The check images follow the system colours.
  TearDownTreeGlobals();
  SetUpTreeGlobals();
  // The globals were just rebuilt, so the image list of a built-in kind is looked up again rather
  // than kept from before. A custom kind goes on using the list the application supplied.
  FCheckImages = FCheckImageKind == ckCustom ? FCustomCheckImages : CheckImagesOf(FCheckImageKind);
  Message.Msg = WM_SYSCOLORCHANGE;
  DefaultHandler(Message);
}

void TBaseVxTree::HandleDenySubclassing(TMessage& Message) { Message.Result = 1; }

void TBaseVxTree::HandleThemeChange(TMessage& Message) {
  DefaultHandler(Message);
  // The theme state is refreshed before it is asked for, or tsUseThemes would be set from the
  // answer that held before the switch.
  ThemeServices()->RefreshThemeState();
  if (ThemeServices()->ThemedControlsEnabled() && HasPaintOption(toThemeAware))
    ChangeTreeStates({tsUseThemes}, {});
  else
    ChangeTreeStates({}, {tsUseThemes});
  // RDW_FRAME is needed because the border and the header band belong to the non-client area,
  // which a plain Invalidate leaves alone.
  if (HandleAllocated())
    RedrawWindow(GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_ERASE | RDW_NOCHILDREN);
}

void TBaseVxTree::HandleEnable(TMessage& Message) {
  DefaultHandler(Message);
  if (HandleAllocated()) RedrawWindow(GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

// A result of 1 tells Windows the background is done, so it is not cleared before painting, which
// would flicker. Painting therefore has to cover the background itself.
void TBaseVxTree::HandleEraseBackground(TMessage& Message) { Message.Result = 1; }

// The base class first takes the frame off the proposed rectangle, then its top moves down by the
// header's height, which turns the header band into non-client area. In both forms of this message
// LParam points to data that begins with this rectangle, so one cast serves both.
void TBaseVxTree::HandleNCCalcSize(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  if (FHeader->GetOptions().Contains(hoVisible) && Message.LParam) {
    auto* R = reinterpret_cast<RECT*>(Message.LParam);
    R->top += FHeader->GetHeight();
  }
}

void TBaseVxTree::HandleNCHitTest(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  if (GetComponentState().Contains(csDesigning) || !FHeader->GetOptions().Contains(hoVisible)) return;
  RECT W;
  GetWindowRect(GetHandle(), &W);
  // The mouse position comes in screen coordinates and is made relative to the window's corner, to
  // match the header's rectangle. The macros keep the sign, which matters on a monitor left of the
  // main one: x -790 in a window at -800 gives 10.
  const TPoint P{GET_X_LPARAM(Message.LParam) - W.left, GET_Y_LPARAM(Message.LParam) - W.top};
  // HTBORDER makes Windows send the band's mouse input as non-client messages without starting a
  // move or a resize, as a caption or sizing edge would.
  if (FHeader->PointInHeader(P)) Message.Result = HTBORDER;
}

void TBaseVxTree::HandleNCPaint(TMessage& Message) {
  TCustomControl::Dispatch(Message);
  if (!HandleAllocated()) return;
  // A window DC has its origin at the window's outer corner, the same one HeaderRect is measured
  // from; a client DC would shift the band.
  HDC DC = GetWindowDC(GetHandle());
  if (!DC) return;
  if (FHeader->GetOptions().Contains(hoVisible))
    FHeader->PaintHeader(DC, FHeader->HeaderRect(), static_cast<int32_t>(-FOffsetX));
  PaintBorder(DC);
  ReleaseDC(GetHandle(), DC);
  if (HasState(tsUseThemes)) ThemeServices()->DrawClientEdge(GetHandle(), true);
}

void TBaseVxTree::HandlePaint(TMessage& Message) {
  if (HandleAllocated()) {
    RECT R{0, 0, 0, 0};
    // The update rectangle has to be read before the base class handles the message, because
    // BeginPaint empties the update region. TRUE also has Windows send the erase message, which
    // HandleEraseBackground answers.
    GetUpdateRect(GetHandle(), &R, TRUE);
    FUpdateRect = R;
    // A paint copy goes to a DC supplied from outside, where the window's own update region says
    // nothing, so the whole client area is painted.
    if (GetControlState().Contains(csPaintCopy)) FUpdateRect = GetClientRect();
  }
  TCustomControl::Dispatch(Message);
}

// The header is painted here because it is part of the non-client area. The default handler does
// the rest and asks for the client area with WM_PRINTCLIENT, which HandlePrintClient answers.
void TBaseVxTree::HandlePrint(TMessage& Message) {
  if ((Message.LParam & PRF_CHECKVISIBLE) && !IsWindowVisible(GetHandle())) return;
  if (FHeader->GetOptions().Contains(hoVisible))
    FHeader->PaintHeader(reinterpret_cast<HDC>(Message.WParam), FHeader->HeaderRect(), static_cast<int32_t>(-FOffsetX));
  DefaultHandler(Message);
}

void TBaseVxTree::HandlePrintClient(TMessage& Message) {
  if ((Message.LParam & PRF_CHECKVISIBLE) && !IsWindowVisible(GetHandle())) return;
  TCanvas C;
  C.SetHandle(reinterpret_cast<HDC>(Message.WParam));
  TRect Window = GetClientRect();
  // Moves the client rectangle into tree coordinates: with a vertical offset of -50 and a client
  // height of 200, the rows from 50 to 250 are painted.
  OffsetRect(&Window, static_cast<int>(-FOffsetX), static_cast<int>(-FOffsetY));
  PaintTreeArea(&C, Window, TPoint{0, 0}, 0xFFFFFFFF);
  // The DC belongs to the sender of the message, so the canvas gives it up before it is destroyed.
  C.SetHandle(nullptr);
}

// This repeats clean-up from DestroyWnd because Windows also destroys a child window along with
// its parent, without a call to DestroyWnd. The base class comes last, as the steps before it
// still use the handle.
void TBaseVxTree::HandleNCDestroy(TMessage& Message) {
  HaltCacheValidation();
  KillTreeTimer(ChangeTimer);
  KillTreeTimer(StructureChangeTimer);
  if (!GetComponentState().Contains(csDesigning) && HasMiscOption(toAcceptOLEDrop)) DropTargetChanged(false);
  if (FDottedBrush) {
    DeleteObject(FDottedBrush);
    // Cleared so that the deleted brush is neither used nor deleted again if the control gets a
    // new window.
    FDottedBrush = nullptr;
  }
  if (HasState(tsAnimating)) HintWindowDestroyed = true;
  FValidationWindow.store(nullptr, std::memory_order_release);
  TCustomControl::Dispatch(Message);
}

// WParam lists the states to enter and LParam those to leave, packed in bits of this message's own
// that are not the positions StateBit uses. WParam 4 with LParam 8 enters tsValidating and leaves
// tsValidationNeeded. Going through a message makes the change happen on the window's thread.
void TBaseVxTree::HandleValidationState(TMessage& Message) {
  auto Convert = [](uint64_t Bits) {
    TVxTreeStates S;
    if (Bits & 1) S.Include(tsStopValidation);
    if (Bits & 2) S.Include(tsUseCache);
    if (Bits & 4) S.Include(tsValidating);
    if (Bits & 8) S.Include(tsValidationNeeded);
    return S;
  };
  ChangeTreeStates(Convert(static_cast<uint64_t>(Message.WParam)), Convert(static_cast<uint64_t>(Message.LParam)));
  Message.Result = 0;
}

// ---------------------------------------------------------------------------------------
// The common tree-view control's queries.

void TBaseVxTree::HandleGetNextItem(TMessage& Message) {
  // An item handle is simply the node's pointer, so handles and nodes convert by a cast in both
  // directions.
  PVxNode Node = reinterpret_cast<PVxNode>(Message.LParam);
  PVxNode Result = nullptr;
  const bool NeedsNode = Message.WParam == TVGN_NEXT || Message.WParam == TVGN_PREVIOUS ||
                         Message.WParam == TVGN_PARENT || Message.WParam == TVGN_CHILD ||
                         Message.WParam == TVGN_NEXTVISIBLE || Message.WParam == TVGN_PREVIOUSVISIBLE;
  // Relative queries need a real node to start from; with null or the hidden root the answer stays
  // null. The other queries ignore the node.
  if (!(NeedsNode && (!Node || Node == FRoot))) {
    switch (Message.WParam) {
      case TVGN_ROOT: Result = FirstNode(); break;
      case TVGN_NEXT: Result = NextSiblingOf(Node); break;
      case TVGN_PREVIOUS: Result = PreviousSiblingOf(Node); break;
      // The hidden root is not shown to callers, so a top-level node reports no parent.
      case TVGN_PARENT: Result = Node->Parent == FRoot ? nullptr : Node->Parent; break;
      case TVGN_CHILD: Result = FirstChildOf(Node); break;
      case TVGN_FIRSTVISIBLE: Result = FirstVisibleNode(); break;
      case TVGN_NEXTVISIBLE: Result = NextVisibleNode(Node); break;
      case TVGN_PREVIOUSVISIBLE:
        // PreviousVisibleNode asserts that its start node is initialized, and the sender of a
        // message cannot be expected to have seen to that.
        if (!Node->Has(nsInitialized)) InitializeNode(Node);
        Result = PreviousVisibleNode(Node);
        break;
      case TVGN_DROPHILITE: Result = FDropTargetNode; break;
      case TVGN_CARET: Result = FFocusedNode; break;
      case TVGN_LASTVISIBLE: Result = LastVisibleNode(nullptr); break;
      default: break;
    }
  }
  Message.Result = reinterpret_cast<LRESULT>(Result);
}

void TBaseVxTree::HandleGetItemRect(TMessage& Message) {
  auto* R = reinterpret_cast<RECT*>(Message.LParam);
  if (!R) {
    Message.Result = 0;
    return;
  }
  // The RECT's first bytes carry the node (a pointer: 8 bytes on this platform).
  PVxNode Node;
  // Copied rather than read through a cast pointer, as a RECT is aligned only for its 32-bit
  // members. This has to happen before the result overwrites the same bytes.
  std::memcpy(&Node, R, sizeof(Node));
  if (!Node || Node == FRoot) {
    Message.Result = 0;
    return;
  }
  const bool Visible = IsNodeVisible(Node);
  Message.Result = Visible ? 1 : 0;
  // A non-zero WParam asks for the text's rectangle only. For a node that is not visible the
  // caller's RECT keeps its contents and the result is 0.
  if (Visible) *R = NodeDisplayRect(Node, NoColumn, Message.WParam != 0, false);
}

void TBaseVxTree::HandleGetItem(TMessage& Message) {
  auto* Item = reinterpret_cast<TVITEMA*>(Message.LParam);
  // The node is named by hItem alone, so a request without the handle flag or with a null handle
  // fails with 0.
  if (!Item || !(Item->mask & TVIF_HANDLE) || !Item->hItem) {
    Message.Result = 0;
    return;
  }
  Message.Result = 1;
  PVxNode Node = Item->hItem;
  if (Item->mask & TVIF_CHILDREN) Item->cChildren = static_cast<int>(Node->ChildCount);
  bool Ghosted = false;
  if (Item->mask & TVIF_IMAGE) {
    // The index starts at -1, which stays as "no image" when the event sets nothing.
    int32_t Index = -1;
    FireOnGetImageIndex(Node, ikNormal, NoColumn, Ghosted, Index);
    Item->iImage = Index;
  }
  if (Item->mask & TVIF_SELECTEDIMAGE) {
    int32_t Index = -1;
    FireOnGetImageIndex(Node, ikSelected, NoColumn, Ghosted, Index);
    Item->iSelectedImage = Index;
  }
  if (Item->mask & TVIF_STATE) {
    // The mask covers the five single flags set below and the two four-bit fields for the overlay
    // and the state image.
    Item->stateMask = 0xFF2F;
    UINT State = 0;
    if (Node == FFocusedNode) State |= TVIS_FOCUSED;
    if (Node->Has(nsSelected)) State |= TVIS_SELECTED;
    if (Node->Has(nsCutOrCopy)) State |= TVIS_CUT;
    if (Node == FDropTargetNode) State |= TVIS_DROPHILITED;
    if (Node->Has(nsExpanded)) State |= TVIS_EXPANDED;
    int32_t StateIndex = -1, Overlay = -1;
    FireOnGetImageIndex(Node, ikState, NoColumn, Ghosted, StateIndex);
    FireOnGetImageIndex(Node, ikOverlay, NoColumn, Ghosted, Overlay);
    // Both fields are one-based with 0 for "none", which is why 1 is added: -1 becomes 0, and
    // state image 2 becomes 3 in the top field, or 0x3000. Four bits hold indexes up to 14.
    State |= static_cast<UINT>(StateIndex + 1) << 12;
    State |= static_cast<UINT>(Overlay + 1) << 8;
    Item->state = State;
  }
  if ((Item->mask & TVIF_TEXT) && Item->pszText && Item->cchTextMax > 0) {
    TRect R;
    std::u16string Text;
    TextInfo(Node, NoColumn, nullptr, R, Text);
    std::string Narrow;
    if (!Text.empty()) {
      // The first call only measures the converted text and the second fills the buffer. The
      // length is passed explicitly, so no terminator is counted or written here.
      const int Len = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(Text.data()),
                                          static_cast<int>(Text.size()), nullptr, 0, nullptr, nullptr);
      Narrow.resize(static_cast<size_t>(std::max(Len, 0)));
      if (Len > 0)
        WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(Text.data()), static_cast<int>(Text.size()),
                            Narrow.data(), Len, nullptr, nullptr);
    }
    // One byte is kept for the terminator: with room for 5, "Folder" comes back as "Fold". The
    // check on cchTextMax above keeps the subtraction from going below zero.
    const size_t N = std::min(Narrow.size(), static_cast<size_t>(Item->cchTextMax - 1));
    std::memcpy(Item->pszText, Narrow.data(), N);
    Item->pszText[N] = 0;
  }
}
