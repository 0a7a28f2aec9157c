// The editor base: state, validation, stored values, keys and focus, frame and layout,
// class-level painting from view data.
#include "dataeditors/kdEditor.h"

#include <algorithm>

#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "dataeditors/kdCntner.h"

KLV_CLASS_IMPL(EkdEditInvalidInput)
KLV_CLASS_IMPL(TkdEditViewData)
KLV_CLASS_IMPL(TkdInplaceEdit)

const char* const SkdEditInvalidInput = "Invalid input value. Use escape key to abandon changes";

// A sideways cast: an editor's metaclass object derives from both the class-library metaclass and
// TkdEditClassOps, so only a run-time check can tell whether a given class reference has the
// second half.
const TkdEditClassOps* EditClassOps(TClass Class) { return dynamic_cast<const TkdEditClassOps*>(Class); }

namespace {
int32_t W(const TRect& R) { return R.right - R.left; }
int32_t H(const TRect& R) { return R.bottom - R.top; }

// The class whose class-level operations serve a view data (the base's for one made
// without a class).
const TkdEditClassOps& OpsOf(const TkdEditViewData* VD) {
  if (VD && VD->EditClass()) return *VD->EditClass();
  return *EditClassOps(TkdInplaceEdit::StaticClass());
}

// The raised border a hot editor shows.
TkdEditBorderStyle HotBorder(TkdEditBorderStyle S) {
  // Each step keeps the content in place. Going from none to flat or from single to thick widens
  // the border to 2, but CalcLayout always insets the content by 2 and grows the frame outwards.
  // Thick and 3D have no raised form and stay as they are.
  switch (S) {
    case xbsNone: return xbsFlat;
    case xbsSingle: return xbsThick;
    case xbsFlat: return xbs3D;
    default: return S;
  }
}

TkdEditButtonViewStyle ResolveButtonStyle(TkdEditButtonViewStyle B, TkdEditBorderStyle S) {
  if (B != btsDefault) return B;
  switch (S) {
    case xbsNone: return btsSimple;
    case xbsSingle: return btsHotFlat;
    case xbsFlat: return btsFlat;
    default: return bts3D;
  }
}

UINT EdgeFlags(const TkdEditLayout& L) {
  return (L.Left ? BF_LEFT : 0u) | (L.Top ? BF_TOP : 0u) | (L.Right ? BF_RIGHT : 0u) | (L.Bottom ? BF_BOTTOM : 0u);
}
}  // namespace

// ---------------------------------------------------------------------------------------
// Construction.

TkdInplaceEdit::TkdInplaceEdit(TComponent* AOwner) : TCustomControl(AOwner) {
  // The alignment starts as the default alignment; a class whose default differs sets it
  // in its constructor (a base constructor cannot reach the override).
  FAlignment = taLeftJustify;
  FContainer = dynamic_cast<TCustomkdContainer*>(AOwner);
  // The container makes the style because a virtual call from this constructor would stop at the
  // base CreateStyleOfClass. Without a container the plain style is used until InitStandalone
  // replaces it.
  FStyle = FContainer ? FContainer->CreateEditStyle(this) : std::make_unique<TkdEditStyle>(this);
  // In-place: no tab stop, no colour from the parent.
  SetParentColor(false);
  SetColor(clWindow);
  SetTabStop(false);
  FWidth = 121;
  FHeight = 21;
}

// Must run from the derived class's own constructor: by then the virtual call to
// CreateStyleOfClass reaches that class's override. It also drops a container found through the
// owner, so the FContainer tests elsewhere see none.
void TkdInplaceEdit::InitStandalone() {
  FContainer = nullptr;
  FStyle.reset();  // leaves the default controller's links before the new style joins
  FStyle = CreateStyleOfClass();
  SetTabStop(true);
  SetBounds(FLeft, FTop, 121, 21);
}

TkdInplaceEdit::~TkdInplaceEdit() {
  // A controller that is itself being destroyed is left alone. The style is released by hand
  // afterwards, while the other members of the editor still exist.
  if (FStyleController && !FStyleController->ComponentState().Contains(csDestroying)) {
    FStyleController->RemoveLink(this);
    FStyleController->RemoveFreeNotification(this);
  }
  FStyleController = nullptr;
  FStyle.reset();
}

const TkdEditClassOps& TkdInplaceEdit::EditClass() const {
  const TkdEditClassOps* Ops = EditClassOps(ClassType());
  return Ops ? *Ops : *EditClassOps(TkdInplaceEdit::StaticClass());
}

// ---------------------------------------------------------------------------------------
// Overridable operations.

void TkdInplaceEdit::LoadValue(const Variant& Value) {
  SetText(Value.IsNullOrEmpty() ? std::string() : Value.AsString());
}

void TkdInplaceEdit::RefreshDataBinding() {}

Variant TkdInplaceEdit::GetDisplayValue(bool) { return Variant(GetText()); }

Variant TkdInplaceEdit::GetEditValue() { return Variant(GetText()); }

void TkdInplaceEdit::LoadFromDataBinding() { SetModified(false); }

bool TkdInplaceEdit::RequestFocus() {
  if (!CanFocus()) return false;
  SetFocus();
  return true;
}

void TkdInplaceEdit::FullRefresh() {
  RefreshDataBinding();
  LoadFromDataBinding();
}

// The base has nothing to store, so posting is only the check. A rejected value leaves by
// exception, so code after this call runs only for accepted input.
void TkdInplaceEdit::PostToDataBinding() { ValidateEdit(); }

bool TkdInplaceEdit::IsValidChar(char Key) {
  if (IsInplace() && FContainer) return FContainer->CanEditAcceptKey(Key);
  return true;
}

void TkdInplaceEdit::Change() {
  Changed();
  if (OnChange) OnChange(this);
}

// Takes a snapshot of the editor for one paint, layout or cursor query. The font and brush handles
// are borrowed from the editor or the system, so whoever uses the view data must not delete them,
// nor keep it past a change of font or colour.
std::unique_ptr<TkdEditViewData> TkdInplaceEdit::CreateViewData(bool PaintCopy) {
  std::unique_ptr<TkdEditViewData> VD = EditClass().NewViewData();
  VD->Enabled = GetEnabled();
  VD->Focused = IsFocused();
  VD->Selected = IsHot();
  const TkdEditStyle* S = FStyle.get();
  VD->BorderColor = S->GetBorderColor();
  VD->BorderStyle = S->GetBorderStyle();
  if (VD->Selected && S->GetHotTrack()) VD->BorderStyle = HotBorder(VD->BorderStyle);
  // Resolved after the hot border is applied, since the default button style follows the border
  // shown. A borderless, hot-tracked editor gets btsSimple when idle but btsFlat while hot,
  // because its border has become xbsFlat.
  VD->ButtonStyle = ResolveButtonStyle(S->GetButtonStyle(), VD->BorderStyle);
  const TkdEditButtonTransparence T = S->GetButtonTransparence();
  // With ebtInactive the buttons turn opaque as soon as the editor is hot. ebtHideInactive does
  // not count as transparent here.
  VD->ButtonTransparent = T == ebtAlways || (T == ebtInactive && !VD->Selected);
  VD->Edges = S->GetEdges();
  VD->Shadow = S->GetShadow();
  VD->Transparent = FTransparent && !VD->Focused;
  VD->ViewBounds = TRect{0, 0, GetWidth(), GetHeight()};
  VD->Offsets = FTextOffsets;
  VD->DrawAlignment = 0;
  VD->Font = GetFont()->GetHandle();
  if (VD->Enabled) {
    VD->Brush = GetBrush()->GetHandle();
    VD->BkColor = ColorToRGB(GetColor());
    VD->TextColor = ColorToRGB(GetFont()->GetColor());
  } else {
    VD->Brush = GetSysColorBrush(COLOR_BTNFACE);
    VD->BkColor = ColorToRGB(clBtnFace);
    VD->TextColor = ColorToRGB(clBtnShadow);
  }
  VD->Alignment = FAlignment;
  VD->IsEditClass = IsEditClass();
  VD->DataLength = 0;
  VD->Value = GetDisplayValue(PaintCopy);
  VD->Cursor = GetCursor();
  return VD;
}

void TkdInplaceEdit::HotTrackRefresh() {
  if (FStyle->GetHotTrack() || FStyle->GetButtonTransparence() != ebtNone) UpdateFrameAndRegion();
}

void TkdInplaceEdit::UpdateFocusState() {
  HotTrackRefresh();
  if (IsNonEditClass()) Invalidate();
}

// The editor's own read-only state comes first, so the container is asked only when the editor
// itself would allow the change.
bool TkdInplaceEdit::CanModify() {
  if (GetReadOnly()) return false;
  if (IsInplace()) return FContainer ? FContainer->CanEditModify() : true;
  return true;
}

std::unique_ptr<TkdEditStyle> TkdInplaceEdit::CreateStyleOfClass() { return std::make_unique<TkdEditStyle>(this); }

bool TkdInplaceEdit::IsTextChangingKey(uint16_t Key, TShiftState Shift) {
  const bool Ctrl = Shift.Contains(ssCtrl);
  return (Ctrl && (Key == 'V' || Key == 'X')) || Key == VK_BACK || Key == VK_DELETE ||
         (Key == VK_INSERT && Shift.Contains(ssShift));
}

// A negative result means the key is down now. Alt must be up because AltGr is reported as Ctrl
// together with Alt, and would otherwise count as a Ctrl shortcut while typing.
bool TkdInplaceEdit::IsCtrlDown() { return GetAsyncKeyState(VK_CONTROL) < 0 && GetAsyncKeyState(VK_MENU) >= 0; }

void TkdInplaceEdit::NavigateContainer(bool Backwards) {
  if (FContainer) FContainer->NavigateRequest(Backwards);
}

// Goes back to the text and flag SetActive last saved. The flag is written after the text, so
// whatever setting the text does to it is overridden. CanRevert follows IsEditClass by default, so
// editors without text editing ignore the call.
void TkdInplaceEdit::RevertValue() {
  if (!GetModified() || !CanRevert()) return;
  SetText(FPrevText);
  SetModified(FPrevModified);
}

// An in-place editor uses this only to take the snapshot for RevertValue, on every call, and its
// FActive never changes here. A standalone editor ignores a repeated value, so its snapshot is not
// replaced while it stays active.
void TkdInplaceEdit::SetActive(bool Value) {
  const bool Inplace = IsInplace();
  if (!Inplace && Value == FActive) return;
  FPrevModified = GetModified();
  FPrevText = GetText();
  if (Inplace) return;
  FActive = Value;
  if (RepaintsOnActivation()) Invalidate();
}

void TkdInplaceEdit::ApplyAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TkdInplaceEdit::ApplyReadOnly(bool Value) { FReadOnly = Value; }

void TkdInplaceEdit::SetMouseInside(bool Value) { FMouseInside = Value; }

void TkdInplaceEdit::StyleChanged() {
  UpdateFrameAndRegion();
  if (HandleAllocated()) RedrawWindow(GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_ERASE);
}

void TkdInplaceEdit::DoFocusLost(HWND FocusedWnd) {
  UpdateFocusState();
  // Focus moving to the container's own window is not reported as lost. Any other target is,
  // including a null window handle.
  if (FContainer && !(FContainer->HandleAllocated() && FocusedWnd == FContainer->GetHandle()))
    FContainer->EditFocusLost(this, FocusedWnd);
}

void TkdInplaceEdit::HideEditor() {
  if (!IsInplace()) {
    Hide();
    return;
  }
  const bool Was = FInplaceVisible;
  FInplaceVisible = false;
  // The container is told to repaint the cell before the window goes, because SWP_NOREDRAW below
  // stops Windows from repainting the uncovered area. Without this the editor's picture would stay
  // on the cell.
  if (Was && FContainer && FContainer->HandleAllocated()) {
    RECT R = GetBoundsRect();
    InvalidateRect(FContainer->GetHandle(), &R, TRUE);
  }
  if (HandleAllocated())
    SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool TkdInplaceEdit::RepaintsOnActivation() { return FDataBinding != nullptr || !GetEnabled(); }

bool TkdInplaceEdit::IsHot() { return FMouseInside || (IsFocused() && GetEnabled()); }

bool TkdInplaceEdit::ContainerOption() { return FContainer ? FContainer->ContainerOption() : false; }

// Clearing the bits first makes GetReadOnly fall back to DefaultReadOnly. The Apply methods are
// used instead of the setters because the setters would mark the values as stored again.
void TkdInplaceEdit::RestoreDefaults() {
  FStoredValues = 0;
  ApplyAlignment(DefaultAlignment());
  ApplyReadOnly(BoundReadOnly());
}

void TkdInplaceEdit::SetTextByUser(const std::string& Value) {
  if (CanModify()) SetText(Value);
  SetModified(true);
}

void TkdInplaceEdit::ShowEditor() {
  if (!IsInplace()) {
    Show();
    return;
  }
  // The field is set directly and the window is shown by SetWindowPos. The usual route through
  // CM_SHOWINGCHANGED is closed, since Dispatch ignores that message for in-place editors.
  FVisible = true;
  HandleNeeded();
  SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  FInplaceVisible = true;
}

// Accept starts true, so without a handler every value passes. On rejection the exception also
// stops the caller: DoExit does not deactivate the editor and KeyDown does not pass the key on.
// The modified flag stays set, so the next attempt checks again.
void TkdInplaceEdit::ValidateEdit() {
  if (!GetModified() || FValidationLock > 0) return;
  bool Accept = true;
  std::string ErrorText = SkdEditInvalidInput;
  if (OnValidate) OnValidate(this, ErrorText, Accept);
  if (Accept) return;
  MessageBeep(0);
  if (HandleAllocated() && IsWindowVisible(GetHandle())) SetFocus();
  throw EkdEditInvalidInput(ErrorText);
}

// ---------------------------------------------------------------------------------------
// Class-level operations.

void TkdInplaceEdit::CalcLayout(TkdEditViewData* ViewData, bool AutoSize, TkdEditLayout& L) {
  L = TkdEditLayout();
  L.ShadowSize = ViewData->Shadow ? 2 : 0;
  const int32_t S = L.ShadowSize;
  L.OuterBounds = ViewData->ViewBounds;
  TRect& O = L.OuterBounds;
  // The content always sits 2 pixels inside the bounds, whatever the border width, plus the shadow
  // at right and bottom. Bounds of 121 by 21 without shadow give an inner rectangle of 2, 2, 119,
  // 19; with a shadow it is 2, 2, 117, 17.
  L.InnerRect = TRect{O.left + 2, O.top + 2, O.right - 2 - S, O.bottom - 2 - S};
  switch (ViewData->BorderStyle) {
    case xbsNone: L.BorderWidth = 0; break;
    case xbsSingle: L.BorderWidth = 1; break;
    default: L.BorderWidth = 2; break;
  }
  // A class with a fixed content size sets both width and height; others set only the height and
  // keep the given width. A content height of 17 without shadow gives an outer height of 17 + 4 =
  // 21.
  if (AutoSize) {
    const TkdEditClassOps& Ops = OpsOf(ViewData);
    const TRect F = Ops.GetFixedContentRect(ViewData);
    int32_t ContentHeight;
    if (W(F) > 0 && H(F) > 0) {
      O.right = O.left + W(F) + 4 + S;
      L.InnerRect.right = O.left + 2 + W(F);
      ContentHeight = H(F);
    } else {
      ContentHeight = Ops.GetAutoHeight(ViewData);
    }
    O.bottom = O.top + ContentHeight + 4 + S;
    L.InnerRect.bottom = O.top + 2 + ContentHeight;
  }
  L.Left = ViewData->Edges.Contains(edgLeft);
  L.Top = ViewData->Edges.Contains(edgTop);
  L.Right = ViewData->Edges.Contains(edgRight);
  L.Bottom = ViewData->Edges.Contains(edgBottom);
  // The frame grows out of the content by the border width, only on the edges present. For the
  // inner rectangle 2, 2, 119, 19, a single border on all edges gives 1, 1, 120, 20, leaving one
  // unused pixel around it; a width of 2 reaches the outer bounds. A missing edge leaves that side
  // at the content.
  L.FrameRect = L.InnerRect;
  const int32_t B = L.BorderWidth;
  if (L.Left) L.FrameRect.left -= B;
  if (L.Top) L.FrameRect.top -= B;
  if (L.Right) L.FrameRect.right += B;
  if (L.Bottom) L.FrameRect.bottom += B;
  if (S > 0) {
    L.ShadowRect = L.FrameRect;
    OffsetRect(&L.ShadowRect, S, S);
  }
}

void TkdInplaceEdit::DrawBorder(HDC DC, const TkdEditLayout& L, TkdEditViewData* ViewData) {
  const int32_t B = L.BorderWidth;
  TRect F = L.FrameRect;
  switch (ViewData->BorderStyle) {
    case xbsSingle:
    case xbsThick: {
      // The DC brush: no brush object per cell.
      const COLORREF OldColor = SetDCBrushColor(DC, ColorToRGB(ViewData->BorderColor));
      HBRUSH Brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
      // A complete frame is drawn as B nested one-pixel rectangles. With an edge missing, each
      // side is filled as its own strip.
      if (L.Left && L.Top && L.Right && L.Bottom) {
        for (int32_t I = 0; I < B; ++I) {
          FrameRect(DC, &F, Brush);
          InflateRect(&F, -1, -1);
        }
      } else {
        // Without a top edge F.top is the top of the content, so the side lines start B pixels
        // higher: a content top of 2 and a width of 1 give 1.
        const int32_t SideTop = L.Top ? F.top : F.top - B;
        if (L.Left) {
          RECT R{F.left, SideTop, F.left + B, F.bottom};
          FillRect(DC, &R, Brush);
        }
        if (L.Top) {
          RECT R{F.left, F.top, F.right, F.top + B};
          FillRect(DC, &R, Brush);
        }
        if (L.Right) {
          RECT R{F.right - B, SideTop, F.right, F.bottom};
          FillRect(DC, &R, Brush);
        }
        if (L.Bottom) {
          RECT R{F.left, F.bottom - B, F.right, F.bottom};
          FillRect(DC, &R, Brush);
        }
      }
      SetDCBrushColor(DC, OldColor);
      break;
    }
    case xbsFlat:
      // BF_ADJUST shrinks F by the edge just drawn, so the second call draws its ring inside the
      // first and not over it.
      DrawEdge(DC, &F, BDR_SUNKENOUTER, EdgeFlags(L) | BF_ADJUST);
      DrawEdge(DC, &F, BDR_SUNKENINNER, EdgeFlags(L) | BF_FLAT);
      break;
    case xbs3D: DrawEdge(DC, &F, EDGE_SUNKEN, EdgeFlags(L)); break;
    case xbsNone: break;
  }
  if (L.ShadowSize > 0) DrawEditShadow(DC, L.ShadowRect, 2, EditShadowBrush());
}

bool TkdInplaceEdit::DrawContent(HDC DC, const TRect& R, bool, TkdEditViewData* ViewData) {
  if (!ViewData->Transparent) FillRect(DC, &R, ViewData->Brush);
  return true;
}

// Paints a whole cell without an editor window. Each step goes through the operations of the view
// data's class, so a derived CalcLayout, DrawBorder or DrawContent is used even though these are
// static members.
void TkdInplaceEdit::PaintViewData(HDC DC, HRGN ClipRgn, TkdEditViewData* ViewData) {
  const TkdEditClassOps& Ops = OpsOf(ViewData);
  TkdEditLayout L;
  Ops.CalcLayout(ViewData, false, L);
  Ops.DrawBorder(DC, L, ViewData);
  Ops.DrawContent(DC, L.InnerRect, true, ViewData);
  // The painted area, frame and shadow, is taken out of the caller's region, so the region ends up
  // holding only what is still unpainted. The caller keeps ownership; only the temporary regions
  // are deleted here. A null region skips this.
  if (ClipRgn) {
    HRGN Painted = CreateRectRgnIndirect(&L.FrameRect);
    if (L.ShadowSize > 0) {
      HRGN Shadow = CreateRectRgnIndirect(&L.ShadowRect);
      CombineRgn(Painted, Painted, Shadow, RGN_OR);
      DeleteObject(Shadow);
    }
    CombineRgn(ClipRgn, ClipRgn, Painted, RGN_DIFF);
    DeleteObject(Painted);
  }
}

// A null result means no choice: WM_SETCURSOR then goes on to the inherited handling. That happens
// for edit classes with the default cursor, while other classes get the arrow.
HCURSOR TkdInplaceEdit::GetViewCursor(int32_t, int32_t, TkdEditViewData* ViewData) {
  if (ViewData->Cursor != crDefault) return CursorHandle(ViewData->Cursor);
  return ViewData->IsEditClass ? nullptr : CursorHandle(crArrow);
}

int32_t TkdInplaceEdit::GetAutoHeight(TkdEditViewData* ViewData) {
  // The screen DC serves for measuring, so no editor window is needed. Without a font in the view
  // data, the metrics are those of the font already in the DC.
  HDC DC = GetDC(nullptr);
  HGDIOBJ Old = ViewData->Font ? SelectObject(DC, ViewData->Font) : nullptr;
  TEXTMETRICA TM{};
  GetTextMetricsA(DC, &TM);
  if (Old) SelectObject(DC, Old);
  ReleaseDC(nullptr, DC);
  // CalcLayout adds 4 for the frame. A text height of 13 gives 16 for an in-place class; a
  // standalone one gets 13 + 2 + 2 = 17 with a one-pixel system border, so an outer height of 21
  // without shadow.
  if (OpsOf(ViewData).IsInplaceClass()) return TM.tmHeight + 3;
  return TM.tmHeight + 2 * GetSystemMetrics(SM_CYBORDER) + 2;
}

// ---------------------------------------------------------------------------------------
// Operations containers call, properties.

void TkdInplaceEdit::ShowEditorAt(const TRect& R) {
  if (!IsInplace() || W(R) <= 0 || H(R) <= 0) return;
  TRect B = R;
  // R is where the content must appear, so the window is made 2 pixels larger on each side to undo
  // the inset of CalcLayout. A cell of 10, 10, 110, 27 gives a window of 8, 8, 112, 29.
  InflateRect(&B, 2, 2);
  SetBoundsRect(B);
  // Read before ShowEditor sets the flag, so that AfterShow runs only when the editor really
  // appears and not when it is merely moved.
  const bool WasVisible = FInplaceVisible;
  ShowEditor();
  if (!Focused()) SetFocus();
  SelectAfterShow();
  if (!WasVisible && FImmediatePopupLock == 0) AfterShow();
}

void TkdInplaceEdit::SetTextOffsets(const TRect& Value) {
  if (EqualRect(&FTextOffsets, &Value)) return;
  FTextOffsets = Value;
  if (HandleAllocated()) RecreateWnd();
}

void TkdInplaceEdit::SetAlignment(TAlignment Value) {
  // The bit is set even if the value equals the current one: an alignment set explicitly counts as
  // stored although nothing changes on screen.
  FStoredValues |= kdsvAlignment;
  ApplyAlignment(Value);
}

void TkdInplaceEdit::SetAutoSize(bool Value) {
  if (FAutoSize == Value) return;
  FAutoSize = Value;
  UpdateFrameAndRegion();
}

bool TkdInplaceEdit::GetReadOnly() const {
  // FReadOnly counts only once it was set locally; otherwise the class default decides. The cast
  // is needed because DefaultReadOnly is not a const method.
  if (FStoredValues & kdsvReadOnly) return FReadOnly;
  return const_cast<TkdInplaceEdit*>(this)->DefaultReadOnly();
}

void TkdInplaceEdit::SetReadOnly(bool Value) {
  FStoredValues |= kdsvReadOnly;
  ApplyReadOnly(Value);
}

void TkdInplaceEdit::SetStyle(TkdEditStyle* Value) { FStyle->Assign(Value); }

void TkdInplaceEdit::SetStyleController(TkdEditStyleController* Value) {
  if (FStyleController == Value) return;
  if (FStyleController && !FStyleController->ComponentState().Contains(csDestroying)) {
    FStyleController->RemoveLink(this);
    FStyleController->RemoveFreeNotification(this);
  }
  // The old controller is unlinked before the new one is linked, and StyleChanged comes last so
  // the repaint already reads the new settings. The free notification lets Notification clear the
  // pointer when the controller is destroyed first.
  FStyleController = Value;
  if (Value) {
    Value->AddLink(this);
    Value->FreeNotification(this);
  }
  StyleChanged();
}

void TkdInplaceEdit::SetTransparent(bool Value) {
  if (FTransparent == Value) return;
  FTransparent = Value;
  Invalidate();
}

void TkdInplaceEdit::ReadStoredValuesProperty(int32_t Value) {
  // Only the low byte is read, matching WriteStoredValuesProperty; the high bits keep their
  // present state. With 0x0140 in the field, reading 0x01 gives 0x0101, so kdsvDisplayFormat
  // survives.
  FStoredValues = static_cast<uint16_t>((FStoredValues & 0xFF00) | (Value & 0xFF));
}

bool TkdInplaceEdit::StoresHeightProperty() const { return !(FAutoSize && !IsInplace()); }

// Fits the window to its layout in order: size, then visible region, then the non-client area. The
// guard is needed because SetBounds leads to BoundsChanged, which calls this method again.
// In-place editors are never auto-sized, as the container gives their bounds.
void TkdInplaceEdit::UpdateFrameAndRegion() {
  if (!HandleAllocated() || FUpdatingFrame) return;
  TScopedValue<bool> Guard(FUpdatingFrame, true);
  std::unique_ptr<TkdEditViewData> VD = CreateViewData(false);
  TkdEditLayout L;
  EditClass().CalcLayout(VD.get(), FAutoSize && !IsInplace(), L);
  if (W(L.OuterBounds) != GetWidth() || H(L.OuterBounds) != GetHeight()) {
    SetBounds(GetLeft(), GetTop(), W(L.OuterBounds), H(L.OuterBounds));
    // The first view data still holds the old size. The second layout runs without auto-sizing,
    // because the bounds are now final.
    VD = CreateViewData(false);
    EditClass().CalcLayout(VD.get(), false, L);
  }
  // A full border 2 pixels wide without shadow already covers the whole window, so any earlier
  // region is removed. In the other cases the region cuts away the pixels outside the frame.
  if (L.ShadowSize == 0 && L.BorderWidth > 1 && L.Left && L.Top && L.Right && L.Bottom) {
    SetWindowRgn(GetHandle(), nullptr, TRUE);
  } else {
    HRGN Rgn = CreateRectRgnIndirect(&L.FrameRect);
    if (L.ShadowSize > 0) {
      HRGN Shadow = CreateRectRgnIndirect(&L.ShadowRect);
      CombineRgn(Rgn, Rgn, Shadow, RGN_OR);
      DeleteObject(Shadow);
    }
    // From here the system owns Rgn, so it must not be deleted, unlike the shadow region merged
    // into it.
    SetWindowRgn(GetHandle(), Rgn, TRUE);
  }
  // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE even though the size stays the same, so the
  // client area follows the new layout.
  SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---------------------------------------------------------------------------------------
// Messages, keys and focus.

void TkdInplaceEdit::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FStyleController) {
    FStyleController = nullptr;
    if (!ComponentState().Contains(csDestroying)) StyleChanged();
  }
}

void TkdInplaceEdit::Loaded() {
  TCustomControl::Loaded();
  if (FDataBinding) RefreshDataBinding();
}

void TkdInplaceEdit::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style |= WS_CLIPCHILDREN;
}

void TkdInplaceEdit::CreateWnd() {
  TCustomControl::CreateWnd();
  // A region belongs to the window it was set on, so it has to be built again whenever RecreateWnd
  // makes a new one.
  UpdateFrameAndRegion();
}

void TkdInplaceEdit::WndProc(TMessage& Message) {
  if (IsInplace() && FContainer) {
    switch (Message.Msg) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
      case WM_KEYUP:
      case WM_SYSKEYUP:
      case WM_CHAR:
      case WM_SYSCHAR:
        if (FContainer->IsKeyCaptured()) return;
        break;
      case WM_LBUTTONDOWN:
        // The click that opened the editor went to another window, so Windows cannot pair it with
        // this one. If the two are close enough the message becomes a double click: times 1000 and
        // 1300 with a limit of 500 qualify. Clearing the time keeps a third click from counting as
        // well.
        if (FContainer->WantsClickTiming() && FClickTime != 0 &&
            static_cast<UINT>(GetMessageTime() - static_cast<LONG>(FClickTime)) < GetDoubleClickTime()) {
          Message.Msg = WM_LBUTTONDBLCLK;
          FClickTime = 0;
        }
        break;
      case WM_MOUSEWHEEL:
        if (!KeepsWheel()) {
          FContainer->CancelModes();
          if (FContainer->HandleAllocated())
            Message.Result = SendMessage(FContainer->GetHandle(), Message.Msg, Message.WParam, Message.LParam);
          return;
        }
        break;
      default: break;
    }
  }
  TCustomControl::WndProc(Message);
}

void TkdInplaceEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
      if (IsInplace() && HandleAllocated() &&
          (Message.WParam == VK_RETURN || (Message.WParam == VK_TAB && !KeepsTab()))) {
        // The character the key makes would reach the next control.
        MSG M;
        // PeekMessage returns WM_QUIT despite the filter and removes it here. It must be posted
        // again, or the message loop would never end.
        if (PeekMessage(&M, GetHandle(), WM_CHAR, WM_CHAR, PM_REMOVE) && M.message == WM_QUIT)
          PostQuitMessage(static_cast<int>(M.wParam));
      }
      break;
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
      if (!CanModify()) return;
      break;
    case WM_SETFOCUS:
      if (IsInplace() && FContainer) {
        TCustomForm* Form = ::GetParentForm(this);
        // The form sees the container as its focused control, not the editor. The inherited
        // handler is bypassed for that reason, and DefaultHandler still gives the window its own
        // focus processing.
        if (Form) Form->SetFocusedControl(FContainer);
        DefaultHandler(Message);
        FContainer->EditFocusChanged(this, true);
        UpdateFocusState();
        return;
      }
      TCustomControl::Dispatch(Message);
      UpdateFocusState();
      return;
    case WM_KILLFOCUS:
      DoFocusLost(reinterpret_cast<HWND>(Message.WParam));
      if (IsInplace() && FContainer) FContainer->EditFocusChanged(this, false);
      break;
    case WM_ERASEBKGND:
      // Reports the background as erased, since PaintWindow fills it from the view data. Only an
      // enabled edit class goes on to the inherited erase.
      if (!(IsEditClass() && GetEnabled())) {
        Message.Result = 1;
        return;
      }
      break;
    case WM_SETCURSOR:
      if (LOWORD(Message.LParam) == HTCLIENT) {
        POINT P;
        GetCursorPos(&P);
        const TPoint C = ScreenToClient(TPoint{P.x, P.y});
        std::unique_ptr<TkdEditViewData> VD = CreateViewData(false);
        if (HCURSOR Cur = EditClass().GetViewCursor(C.x, C.y, VD.get())) {
          ::SetCursor(Cur);
          Message.Result = 1;
          return;
        }
      }
      break;
    case WM_NCCALCSIZE: {
      // In both forms of this message the parameter begins with the proposed window rectangle, so
      // one cast serves. The layout uses that size, as GetWidth and GetHeight may not match it
      // yet.
      RECT* R = reinterpret_cast<RECT*>(Message.LParam);
      std::unique_ptr<TkdEditViewData> VD = CreateViewData(false);
      VD->ViewBounds = TRect{0, 0, R->right - R->left, R->bottom - R->top};
      TkdEditLayout L;
      EditClass().CalcLayout(VD.get(), false, L);
      R->left += L.InnerRect.left - L.OuterBounds.left;
      R->top += L.InnerRect.top - L.OuterBounds.top;
      R->right -= L.OuterBounds.right - L.InnerRect.right;
      R->bottom -= L.OuterBounds.bottom - L.InnerRect.bottom;
      // Keeps a tiny window from getting a negative client area: a width of 3 starting at 0 would
      // give left 2 and right 1, so right becomes 2.
      R->right = std::max(R->right, R->left);
      R->bottom = std::max(R->bottom, R->top);
      Message.Result = 0;
      return;
    }
    case WM_NCPAINT:
      PaintNonClient();
      Message.Result = 0;
      return;
    case CM_MOUSEENTER:
    case CM_MOUSELEAVE:
      SetMouseInside(Message.Msg == CM_MOUSEENTER);
      HotTrackRefresh();
      if (IsNonEditClass()) Invalidate();
      break;
    case CM_COLORCHANGED:
    case CM_ENABLEDCHANGED:
      TCustomControl::Dispatch(Message);
      StyleChanged();
      return;
    case CM_FONTCHANGED:
      TCustomControl::Dispatch(Message);
      UpdateFrameAndRegion();
      return;
    case CM_SHOWINGCHANGED:
      if (IsInplace()) return;
      break;
    case CM_TEXTCHANGED:
      TCustomControl::Dispatch(Message);
      if (IsNonEditClass()) Invalidate();
      return;
    default: break;
  }
  TCustomControl::Dispatch(Message);
}

void TkdInplaceEdit::PaintNonClient() {
  if (!HandleAllocated()) return;
  HDC DC = GetWindowDC(GetHandle());
  if (!DC) return;
  RECT WR;
  GetWindowRect(GetHandle(), &WR);
  std::unique_ptr<TkdEditViewData> VD = CreateViewData(false);
  // A window DC has its origin at the window's corner, so the bounds start at 0 and take the real
  // window size.
  VD->ViewBounds = TRect{0, 0, WR.right - WR.left, WR.bottom - WR.top};
  TkdEditLayout L;
  EditClass().CalcLayout(VD.get(), false, L);
  EditClass().DrawBorder(DC, L, VD.get());
  const LONG Style = GetWindowLong(GetHandle(), GWL_STYLE);
  if ((Style & WS_HSCROLL) && (Style & WS_VSCROLL)) {
    RECT Box{L.InnerRect.right - GetSystemMetrics(SM_CXVSCROLL), L.InnerRect.bottom - GetSystemMetrics(SM_CYHSCROLL),
             L.InnerRect.right, L.InnerRect.bottom};
    FillRect(DC, &Box, GetSysColorBrush(COLOR_BTNFACE));
  }
  ReleaseDC(GetHandle(), DC);
}

bool TkdInplaceEdit::ConsumesTextChangingKey(uint16_t& Key, TShiftState Shift) {
  if (!IsTextChangingKey(Key, Shift) || (IsTextEditable() && CanModify())) return false;
  Key = 0;
  return true;
}

void TkdInplaceEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  // Reverting comes before the validation below. Once the previous unmodified state is back,
  // ValidateEdit has nothing to check and Escape always gets out of a rejected value.
  if (Key == VK_ESCAPE) RevertValue();
  if (!IsInplace()) {
    if (ConsumesTextChangingKey(Key, Shift)) return;
    if (Key == VK_RETURN && ValidatesOnEnter()) ValidateEdit();
    TCustomControl::KeyDown(Key, Shift);
    return;
  }
  switch (Key) {
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN:
    // Runs before the lock is taken, and an exception here keeps the container from seeing the
    // key, so it cannot move on from a rejected value.
    case VK_INSERT: ValidateEdit(); break;
    default: break;
  }
  {
    // The container may move the focus on: no second validation on the way out.
    LockValidation();
    TScopeExit Unlock([this] { UnlockValidation(); });
    const bool NoMods = !Shift.Contains(ssShift) && !Shift.Contains(ssCtrl) && !Shift.Contains(ssAlt);
    // Insert goes to the container only without modifiers; Shift+Insert is a paste and is handled
    // below as a text change.
    const bool ToContainer = (Key == VK_TAB && !Shift.Contains(ssAlt)) || Key == VK_RETURN || Key == VK_ESCAPE ||
                             Key == VK_PRIOR || Key == VK_NEXT || Key == VK_UP || Key == VK_DOWN ||
                             (Key == VK_INSERT && NoMods);
    if (ToContainer) {
      if (FContainer) FContainer->EditKeyDown(Key, Shift);
      Key = 0;
      return;
    }
    if (((Key == VK_INSERT && Shift.Contains(ssShift)) || Key == VK_DELETE) && FContainer &&
        !FContainer->CanEditModify()) {
      Key = 0;
      return;
    }
    if (Key == VK_F2) {
      if (FContainer) FContainer->EditKeyEvent(Key, Shift);
      // The container gets F2 first and can take it by setting the key to 0; only then is DoF2
      // skipped.
      if (Key == VK_F2) {
        DoF2();
        Key = 0;
      }
      return;
    }
  }
  if (Key != 0 && FContainer) FContainer->EditKeyEvent(Key, Shift);
  if (Key == 0 || ConsumesTextChangingKey(Key, Shift)) return;
  TCustomControl::KeyDown(Key, Shift);
}

void TkdInplaceEdit::KeyUp(uint16_t& Key, TShiftState Shift) {
  if (IsInplace() && FContainer) {
    FContainer->EditKeyUp(Key, Shift);
    return;
  }
  TCustomControl::KeyUp(Key, Shift);
}

void TkdInplaceEdit::KeyPress(char& Key) {
  const bool Inplace = IsInplace();
  if (Inplace && FContainer) {
    // The container sees the character first and may change it or set it to 0. The checks below
    // then work on what it left.
    FContainer->EditKeyPress(Key);
    if (Key == 0) return;
  }
  // The cast matters where char is signed: a character such as 0xE9 would be negative and would
  // fail the test for printable.
  const bool Printable = static_cast<unsigned char>(Key) > 31;
  if (Printable && !IsValidChar(Key)) {
    MessageBeep(0);
    Key = 0;
    return;
  }
  if (Inplace && Key == '\t' && !KeepsTab()) {
    Key = 0;
    return;
  }
  if ((Key == '\t' || Printable) && IsEditClass() && !CanModify()) {
    Key = 0;
    return;
  }
  if (Key == 27) {
    Key = 0;
    return;
  }
  TCustomControl::KeyPress(Key);
}

LRESULT TkdInplaceEdit::DialogCode() {
  LRESULT Code = DLGC_WANTCHARS;
  if (IsInplace()) {
    Code |= DLGC_WANTALLKEYS | DLGC_WANTARROWS;
    if (FContainer && FContainer->EditWantsTab()) Code |= DLGC_WANTTAB;
  }
  return Code;
}

void TkdInplaceEdit::DoEnter() {
  // Takes the snapshot for Escape before the inherited method runs, so anything that handler does
  // to the text can still be reverted.
  SetActive(true);
  TCustomControl::DoEnter();
}

void TkdInplaceEdit::DoExit() {
  ValidateEdit();
  SetActive(false);
  TCustomControl::DoExit();
}

void TkdInplaceEdit::Paint() {}

void TkdInplaceEdit::PaintWindow(HDC DC) {
  // Paints a copy from view data only if the editor is inactive and either data-bound or disabled;
  // the display value is then asked for with PaintCopy set. All other painting uses the client
  // area, where the frame is already drawn by PaintNonClient.
  if (ControlState().Contains(csPaintCopy) && !(FActive || !RepaintsOnActivation())) {
    std::unique_ptr<TkdEditViewData> VD = CreateViewData(true);
    EditClass().PaintViewData(DC, nullptr, VD.get());
    return;
  }
  const TRect C = GetClientRect();
  if (W(C) > 0) {
    std::unique_ptr<TkdEditViewData> VD = CreateViewData(false);
    EditClass().DrawContent(DC, C, false, VD.get());
  }
  TCustomControl::PaintWindow(DC);
}

void TkdInplaceEdit::BoundsChanged(bool Resized) {
  TCustomControl::BoundsChanged(Resized);
  if (Resized) UpdateFrameAndRegion();
}

void TkdInplaceEdit::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // Editors that are not edit classes take the focus on a click themselves, before the inherited
  // handling sees the button.
  if (IsNonEditClass() && !Focused() && CanFocus()) SetFocus();
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

bool TkdInplaceEdit::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) {
  return TCustomControl::DoMouseWheel(Shift, WheelDelta, MousePos);
}
