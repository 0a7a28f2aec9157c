// Container styles, the frame view info, the container and the free notificator.
#include "lookandfeel/kcContainer.h"

#include <algorithm>

// Draws and manages a framed control that can host another control inside its border. A style
// holds the border, colour and font values; one that is not set there can come from its
// controller, which may follow another controller in turn. A changed style calls back into the
// container, which computes the frame into its view info, then places, colours and clips the
// hosted control and repaints. Changes to the container's own colour or font travel the other way,
// into the style, and FApplyingStyle keeps the two directions apart.
KLV_CLASS_IMPL(TkcContainerStyle)
KLV_CLASS_IMPL(TkcStyleController)
KLV_CLASS_IMPL(TkcContainer)
KLV_CLASS_IMPL(TkcFreeNotificator)

int32_t ContainerBorderWidth(TkcContainerBorderStyle S) {
  // Indexed by the enum's value, so the six widths must keep the enum's order. HotMap in
  // ComputeContainerFrame depends on the same order.
  static const int32_t W[] = {0, 1, 2, 2, 2, 1};
  return W[S];
}

// ----- style ------------------------------------------------------------------------------
TkcContainerStyle::TkcContainerStyle(TPersistent* AOwner, bool ASharedMode) : FSharedMode(ASharedMode), FOwner(AOwner) {
  FLookAndFeel = std::make_unique<TkcLookAndFeel>(this);
  FLookAndFeel->OnChanged = TkcLookAndFeelChangedEvent(this, &TkcContainerStyle::LookAndFeelChanged);
  if (!FSharedMode) {
    FFont = std::make_unique<TFont>();
    FFont->OnChange = TNotifyEvent(this, &TkcContainerStyle::FontChanged);
  } else {
    // A shared style makes no FFont of its own. Colour and font count as assigned from the start,
    // so their getters do not turn to a controller.
    FAssignedValues = (1u << svColor) | (1u << svFont);
  }
}

TkcContainerStyle::~TkcContainerStyle() {
  // Set first, because Unsubscribe changes the master of the look-and-feel, and a change raised by
  // that must no longer reach OnValuesChanged.
  FIsDestroying = true;
  if (FStyleController) FStyleController->Unsubscribe(this);
}

void TkcContainerStyle::FontChanged(TObject*) {
  // While SetFont or Assign copies a font, the marking is left to them. Only a change made
  // directly to the font object marks svFont here.
  if (!FCopyingFont) MarkAssigned(svFont);
  Changed();
}

// The controller's style counts only if the value is set there or further up its own chain, since
// IsValueSet and this method call each other. The recursion ends because SetStyleController
// refuses loops.
const TkcContainerStyle* TkcContainerStyle::ControllerStyleWith(TkcContainerStyleValue V) const {
  if (!FStyleController) return nullptr;
  const TkcContainerStyle* S = FStyleController->GetStyle();
  return S && S->IsValueSet(V) ? S : nullptr;
}

bool TkcContainerStyle::IsValueSet(TkcContainerStyleValue V) const {
  return ((GetAssignedValues() >> V) & 1u) || ControllerStyleWith(V) != nullptr;
}

TkcContainerBorderStyle TkcContainerStyle::BorderStyleDefault() const {
  switch (FLookAndFeel->GetKind()) {
    case lfFlat: return cbsFlat;
    case lfStandard: return cbs3D;
    default: return cbsUltraFlat;
  }
}

TColor TkcContainerStyle::GetBorderColor() const {
  if (FSharedMode) return clDefault;
  if (Own(svBorderColor)) return FBorderColor;
  if (auto* S = ControllerStyleWith(svBorderColor)) return S->GetBorderColor();
  return BorderColorDefault();
}

TkcContainerBorderStyle TkcContainerStyle::GetBorderStyle() const {
  if (Own(svBorderStyle)) return FBorderStyle;
  if (!FSharedMode)
    if (auto* S = ControllerStyleWith(svBorderStyle)) return S->GetBorderStyle();
  return BorderStyleDefault();
}

// The style's own colour comes before the parent's here, while GetColor puts the parent's first.
// With ParentColor on, a red parent and an assigned blue, this gives blue and GetColor gives red.
TColor TkcContainerStyle::ResolvedColor() const {
  if (Own(svColor)) return FColor;
  if (auto* C = dynamic_cast<TControl*>(FOwner); C && C->GetParentColor() && C->GetParent())
    return C->GetParent()->GetColor();
  if (!FSharedMode)
    if (auto* S = ControllerStyleWith(svColor)) return S->GetColor();
  return ColorDefault();
}

TColor TkcContainerStyle::GetColor() const {
  if (auto* C = dynamic_cast<TControl*>(FOwner); C && C->GetParentColor() && C->GetParent())
    return C->GetParent()->GetColor();
  return ResolvedColor();
}

TkcBorders TkcContainerStyle::GetEdges() const {
  if (FSharedMode) return TkcBorders();
  if (Own(svEdges)) return FEdges;
  if (auto* S = ControllerStyleWith(svEdges)) return S->GetEdges();
  return EdgesDefault();
}

// A shared style hands back the pointer it was given, which may be null. Otherwise the font
// returned may belong to a controller's style and not to this one.
TFont* TkcContainerStyle::GetFont() const {
  if (FSharedMode) return FFontRef;
  if (!Own(svFont))
    if (auto* S = ControllerStyleWith(svFont)) return S->GetFont();
  return FFont.get();
}

bool TkcContainerStyle::GetHotTrack() const {
  if (Own(svHotTrack)) return FHotTrack;
  if (!FSharedMode)
    if (auto* S = ControllerStyleWith(svHotTrack)) return S->GetHotTrack();
  return HotTrackDefault();
}

bool TkcContainerStyle::GetShadow() const {
  if (FSharedMode) return false;
  if (Own(svShadow)) return FShadow;
  if (auto* S = ControllerStyleWith(svShadow)) return S->GetShadow();
  return ShadowDefault();
}

bool TkcContainerStyle::GetTransparentBorder() const {
  if (FSharedMode) return true;
  if (Own(svTransparentBorder)) return FTransparentBorder;
  if (auto* S = ControllerStyleWith(svTransparentBorder)) return S->GetTransparentBorder();
  return TransparentBorderDefault();
}

namespace {
template <class T>
void SetValue(TkcContainerStyle* S, T& Field, const T& Value, bool Assigned, TkcContainerStyleValue V,
              uint32_t& AssignedBits) {
  // An equal value is skipped only if it was already assigned. Setting the shadow to false on a
  // style that never set it still sets the bit, so a controller's true no longer shows through.
  if (Assigned && Field == Value) return;
  Field = Value;
  AssignedBits |= 1u << V;
  S->Changed();
}
}  // namespace

void TkcContainerStyle::SetBorderColor(TColor Value) {
  SetValue(this, FBorderColor, Value, Own(svBorderColor), svBorderColor, FAssignedValues);
}
void TkcContainerStyle::SetBorderStyle(TkcContainerBorderStyle Value) {
  SetValue(this, FBorderStyle, Value, Own(svBorderStyle), svBorderStyle, FAssignedValues);
}
void TkcContainerStyle::SetColor(TColor Value) {
  SetValue(this, FColor, Value, Own(svColor), svColor, FAssignedValues);
}
void TkcContainerStyle::SetEdges(TkcBorders Value) {
  SetValue(this, FEdges, Value, Own(svEdges), svEdges, FAssignedValues);
}
void TkcContainerStyle::SetHotTrack(bool Value) {
  SetValue(this, FHotTrack, Value, Own(svHotTrack), svHotTrack, FAssignedValues);
}
void TkcContainerStyle::SetShadow(bool Value) {
  SetValue(this, FShadow, Value, Own(svShadow), svShadow, FAssignedValues);
}
void TkcContainerStyle::SetTransparentBorder(bool Value) {
  SetValue(this, FTransparentBorder, Value, Own(svTransparentBorder), svTransparentBorder, FAssignedValues);
}

// A shared style keeps only the pointer, so the font must live as long as the style uses it. Any
// other style copies the font's contents into FFont.
void TkcContainerStyle::SetFont(TFont* Value) {
  if (FSharedMode) {
    FFontRef = Value;
  } else if (Value) {
    FCopyingFont = true;
    FFont->Assign(Value);
    FCopyingFont = false;
  }
  MarkAssigned(svFont);
  Changed();
}

void TkcContainerStyle::SetAssignedValues(TkcContainerStyleValues Value) {
  if (Value == FAssignedValues) return;
  FAssignedValues = Value;
  Changed();
}

// Between BeginUpdate and EndUpdate a change is only noted, however many there are, and is
// reported once when the count is back at zero.
void TkcContainerStyle::Changed() {
  if (FUpdateCount > 0) {
    FChangePending = true;
    return;
  }
  if (!FSharedMode && !FIsDestroying && OnValuesChanged) OnValuesChanged(this);
  FChangePending = false;
}

void TkcContainerStyle::EndUpdate() {
  // The first test keeps an extra EndUpdate from taking the count below zero.
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FChangePending) Changed();
}

// Only the pointer is cleared. The dying controller is walking its own subscribers, so nothing is
// unsubscribed and no change is reported from here.
void TkcContainerStyle::ControllerGone(TkcStyleController* Controller) {
  if (Controller == FStyleController) FStyleController = nullptr;
}

TkcStyleController* TkcContainerStyle::GetStyleController() const { return FStyleController; }

void TkcContainerStyle::SetStyleController(TkcStyleController* Value) {
  if (Value == FStyleController) return;
  // A controller whose own style is this one, or whose style takes its values from this style would make a loop.
  for (TkcStyleController* C = Value; C; C = C->GetStyle()->FStyleController)
    if (C->GetStyle() == this) return;
  // The old controller is left before the new one is joined, because Unsubscribe sets the
  // look-and-feel's master to null and would otherwise wipe out the one Subscribe has just set.
  if (FStyleController) FStyleController->Unsubscribe(this);
  FStyleController = Value;
  if (Value) Value->Subscribe(this);
  Changed();
}

void TkcContainerStyle::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TkcContainerStyle*>(Source);
  if (!S) {
    inherited::Assign(Source);
    return;
  }
  // Joins the changes made by the steps below into one report at the end.
  BeginUpdate();
  SetStyleController(S->FStyleController);
  FLookAndFeel->Assign(S->FLookAndFeel.get());
  FBorderColor = S->FBorderColor;
  FBorderStyle = S->FBorderStyle;
  FEdges = S->FEdges;
  FHotTrack = S->FHotTrack;
  FShadow = S->FShadow;
  FTransparentBorder = S->FTransparentBorder;
  FColor = S->FColor;
  // The font taken is the one the source shows, which may be its controller's, even if the
  // assigned bits copied below do not include svFont.
  if (FSharedMode)
    FFontRef = S->GetFont();
  else if (S->GetFont()) {
    FCopyingFont = true;
    FFont->Assign(S->GetFont());
    FCopyingFont = false;
  }
  // Copied after the fields and the font, so that the set ends up equal to the source's whatever
  // the steps above have marked.
  FAssignedValues = S->FAssignedValues;
  Changed();
  EndUpdate();
}

void TkcContainerStyle::ResetToDefaults() {
  BeginUpdate();
  if (auto* C = dynamic_cast<TControl*>(FOwner)) {
    C->SetParentColor(false);
    C->SetParentFont(true);
  }
  FLookAndFeel->ResetAssignedValues();
  // Cleared after the owner's ParentColor and ParentFont are set, as the owner can answer those
  // changes by writing values into this style.
  FAssignedValues = 0;
  Changed();
  EndUpdate();
}

bool TkcContainerStyle::ValueNameOf(int32_t Index, std::string& Name) {
  static const char* Names[] = {"BorderColor", "BorderStyle", "Color",  "Edges",
                                "Font",        "HotTrack",    "Shadow", "TransparentBorder"};
  // An index outside 0 to 7 returns false and leaves Name untouched.
  if (Index < 0 || Index > 7) return false;
  Name = Names[Index];
  return true;
}

// ----- style controller ---------------------------------------------------------------------
TkcStyleController::TkcStyleController(TComponent* AOwner) : TComponent(AOwner) {
  FOwnStyle = std::make_unique<TkcContainerStyle>(this, false);
  FOwnStyle->OnValuesChanged = TNotifyEvent(this, &TkcStyleController::OwnStyleChanged);
}

TkcStyleController::~TkcStyleController() {
  FIsDestroying = true;
  // Each subscriber drops its pointer, so that a style outliving the controller does not try to
  // unsubscribe from it later.
  for (TkcContainerStyle* S : std::vector<TkcContainerStyle*>(FSubscribers)) S->ControllerGone(this);
  FSubscribers.clear();
}

// Puts the style's look-and-feel under the controller's as well, so both the style values and the
// look follow the controller. A second call for the same style does nothing.
void TkcStyleController::Subscribe(TkcContainerStyle* AStyle) {
  if (std::find(FSubscribers.begin(), FSubscribers.end(), AStyle) != FSubscribers.end()) return;
  FSubscribers.push_back(AStyle);
  AStyle->GetLookAndFeel()->SetMaster(FOwnStyle->GetLookAndFeel());
}

void TkcStyleController::Unsubscribe(TkcContainerStyle* AStyle) {
  if (FIsDestroying) return;
  FSubscribers.erase(std::remove(FSubscribers.begin(), FSubscribers.end(), AStyle), FSubscribers.end());
  AStyle->GetLookAndFeel()->SetMaster(nullptr);
}

void TkcStyleController::NotifySubscriber(TkcContainerStyle* AStyle) {
  AStyle->ControllerUpdated();
  if (OnOwnStyleChanged) OnOwnStyleChanged(this, AStyle);
}

// The event is raised for the controller's own style first, and then for each subscriber after
// that subscriber has been updated.
void TkcStyleController::OwnStyleChanged(TObject*) {
  if (OnOwnStyleChanged) OnOwnStyleChanged(this, FOwnStyle.get());
  if (FIsDestroying) return;
  // Runs over a copy, because a handler may subscribe or unsubscribe a style and so change
  // FSubscribers during the loop.
  for (TkcContainerStyle* S : std::vector<TkcContainerStyle*>(FSubscribers)) NotifySubscriber(S);
}

// ----- view info ------------------------------------------------------------------------------
void TkcContainerViewInfo::MoveBy(int32_t DX, int32_t DY) {
  OffsetRect(&FrameRect, DX, DY);
  OffsetRect(&OuterRect, DX, DY);
  OffsetRect(&InnerRect, DX, DY);
}

// R is a copy, so moving it one pixel inwards for the second ring of a flat or 3D border does not
// reach the caller.
void TkcContainerViewInfo::PaintEdges(TkcCanvas* C, TRect R) {
  switch (EdgeStyle) {
    case cbsSingle:
    case cbsThick: C->FillBorderEdges(R, EdgeColor, kcAllBorders, EdgeWidth); break;
    case cbsFlat:
      C->DrawFrame3D(R, true, true, DrawnEdges);
      InflateRect(&R, -1, -1);
      C->DrawComplexFrame(R, clBtnFace, clBtnFace, kcAllBorders, 1);
      break;
    case cbs3D:
      C->DrawFrame3D(R, true, true, DrawnEdges);
      InflateRect(&R, -1, -1);
      C->DrawComplexFrame(R, cl3DDkShadow, cl3DLight, DrawnEdges, 1);
      break;
    // cbsUltraFlat does not get here from ComputeContainerFrame, which turns it into another style
    // before it is stored in EdgeStyle.
    default: break;
  }
}

void TkcContainerViewInfo::PaintBody(TkcCanvas* C) {
  if (Themed) {
    HTHEME T = AcquireThemeHandle(ThemeClassIndex);
    TRect Content = OuterRect;
    // If the theme cannot be opened, Content stays equal to the outer rectangle and the four
    // border strips below are empty.
    if (T) GetThemeBackgroundContentRect(T, C->GetHandle(), ThemePartId, ThemeStateId, &OuterRect, &Content);
    C->FillSolid(Content, BackColor);
    COLORREF Border = ColorToRGB(clBtnShadow);
    if (HTHEME Combo = AcquireThemeHandle(tcComboBox)) GetThemeColor(Combo, 1, 1, TMT_BORDERCOLOR, &Border);
    const TColor B = static_cast<TColor>(Border);
    // The top and bottom strips take the full width and the side strips only the height between
    // them, so no strip overlaps another or the content.
    C->FillSolid(Rect(OuterRect.left, OuterRect.top, OuterRect.right, Content.top), B);
    C->FillSolid(Rect(OuterRect.left, Content.bottom, OuterRect.right, OuterRect.bottom), B);
    C->FillSolid(Rect(OuterRect.left, Content.top, Content.left, Content.bottom), B);
    C->FillSolid(Rect(Content.right, Content.top, OuterRect.right, Content.bottom), B);
    return;
  }
  // R grows from the frame to the outside of the border in two steps: drawn right and bottom edges
  // before the shadow, so that it starts beside them, undrawn ones after it. At 121 by 21 with a
  // shadow, a one-pixel border drawn on all sides and one pixel reserved for it, FrameRect is (1,
  // 1, 117, 17) and R is (0, 0, 118, 18). The shadow bars are then (3, 18, 118, 21) and (118, 3,
  // 121, 21), ending exactly at the control's edge.
  TRect R = FrameRect;
  R.left -= EdgeWidth;
  R.top -= EdgeWidth;
  if (DrawnEdges.Contains(bRight)) R.right += EdgeWidth;
  if (DrawnEdges.Contains(bBottom)) R.bottom += EdgeWidth;
  if (ShadowOn) {
    C->FillSolid(Rect(R.left + 3, R.bottom, R.right, R.bottom + 3), clBtnShadow);
    C->FillSolid(Rect(R.right, R.top + 3, R.right + 3, R.bottom + 3), clBtnShadow);
  }
  if (!DrawnEdges.Contains(bRight)) R.right += EdgeWidth;
  if (!DrawnEdges.Contains(bBottom)) R.bottom += EdgeWidth;
  PaintEdges(C, R);
  C->FillSolid(FrameRect, BackColor);
}

// Works out the whole frame without painting. V.ThemeClassIndex must be set beforehand, because
// the theme is looked up by it; ComputeFrameInfo does this for the container.
void ComputeContainerFrame(TkcContainerViewInfo& V, const TkcContainerStyle& Style, int32_t Width, int32_t Height,
                           bool Enabled, bool Designing, bool Focused, bool MouseOver) {
  V.OuterRect = Rect(0, 0, Width, Height);
  V.Themed = Style.GetLookAndFeel()->GetNativeStyle() && AcquireThemeHandle(V.ThemeClassIndex) != nullptr;
  V.ShadowOn = Style.GetShadow() && !V.Themed;
  if (!Enabled)
    V.State = kcsDisabled;
  else if (Designing)
    V.State = kcsNormal;
  else
    V.State = Focused ? kcsActive : kcsNormal;
  // The mouse flag is added to whichever state was chosen above, so later tests must use & and not
  // compare for equality.
  if (MouseOver) V.State |= kcsHotTrack;
  const bool Hot = Style.GetHotTrack();
  // 0 means no hot tracking, 1 hot tracking at rest, and 2 hot tracking with the focus or the
  // mouse. Only 2 swaps the border through HotMap.
  V.HotLevel = !Hot ? 0 : (V.State & (kcsActive | kcsHotTrack)) ? 2 : 1;
  const TkcContainerBorderStyle B = Style.GetBorderStyle();
  if (V.HotLevel < 2) {
    V.EdgeStyle = B == cbsUltraFlat ? cbsSingle : B;
  } else {
    static const TkcContainerBorderStyle HotMap[] = {cbsFlat, cbsThick, cbsThick, cbs3D, cbs3D, cbsSingle};
    V.EdgeStyle = HotMap[B];
  }
  // A transparent border or hot tracking reserves 2 pixels whatever the edge's real width, so the
  // hosted control does not shift when a border of 1 pixel at rest becomes 2 pixels wide under the
  // mouse.
  const int32_t Extent = (Style.GetTransparentBorder() || Hot) ? 2 : ContainerBorderWidth(V.EdgeStyle);
  V.FrameRect = V.OuterRect;
  V.FrameRect.left += Extent;
  V.FrameRect.top += Extent;
  // The shadow takes three more pixels on the right and at the bottom, the same width as the bars
  // PaintBody draws.
  V.FrameRect.right -= Extent + (V.ShadowOn ? 3 : 0);
  V.FrameRect.bottom -= Extent + (V.ShadowOn ? 3 : 0);
  V.EdgeWidth = ContainerBorderWidth(V.EdgeStyle);
  V.DrawnEdges = Style.GetEdges();
  V.InnerRect = V.FrameRect;
  // Disabled outranks the focus, and the focus outranks the mouse. TkcContainer::ThemeState makes
  // the same choice, so the two must be changed together.
  if (V.Themed) V.ThemeStateId = !Enabled ? 4 : Focused ? 5 : (V.State & kcsHotTrack) ? 2 : 1;
  // Tests the style's own border B, because V.EdgeStyle no longer holds cbsUltraFlat at this
  // point.
  if (B == cbsUltraFlat)
    V.EdgeColor = ((V.State & kcsActive) || ((V.State & kcsHotTrack) && Hot) || (Designing && Enabled)) ? clHighlight
                                                                                                        : clBtnShadow;
  else
    V.EdgeColor = Style.GetBorderColor();
  V.BackColor = Enabled ? Style.GetColor() : clBtnFace;
}

// ----- container -------------------------------------------------------------------------------
TkcContainer::TkcContainer(TComponent* AOwner) : TkcControl(AOwner) {
  FStyle = std::make_unique<TkcContainerStyle>(this, false);
  FStyle->OnValuesChanged = TNotifyEvent(this, &TkcContainer::ApplyStyleChange);
  // The view info must exist before SetColor and SetBounds below, as the changes they raise
  // compute the frame into it.
  FViewInfo = std::make_unique<TkcContainerViewInfo>();
  // The container's look follows its style's, which follows the controller's once the style has
  // one.
  GetLookAndFeel()->SetMaster(FStyle->GetLookAndFeel());
  SetParentColor(false);
  SetColor(clWindow);
  SetBounds(0, 0, 121, 21);
  ComputeFrameInfo(TPoint{-1, -1}, false);
}

TkcContainer::~TkcContainer() {
  StopMouseTracking(this);
  FIsDestroying = true;
}

int32_t TkcContainer::ThemeState() const {
  if (!GetEnabled()) return 4;
  if (HasFocus()) return 5;
  return (FViewInfo->State & kcsHotTrack) ? 2 : 1;
}

void TkcContainer::ComputeFrameInfo(TPoint P, bool HotTrackAllowed) {
  FViewInfo->ThemeClassIndex = ThemeClass();
  FViewInfo->ThemePartId = ThemePart();
  TRect Visible = Rect(0, 0, FWidth, FHeight);
  // Callers pass (-1, -1) when the mouse is not to count; that point lies outside the rectangle
  // and so is not over the control.
  const bool Over = HotTrackAllowed && PtInRect(&Visible, P);
  ComputeContainerFrame(*FViewInfo, *FStyle, FWidth, FHeight, GetEnabled(), InDesignMode(),
                        HasFocus() || (FHostedControl && FHostedControl->Focused()), Over);
}

// The frame is computed first because the steps after it read FViewInfo. Placing the hosted
// control can lead back here, which FSettingInnerBounds stops. A held button or shift key makes
// Shift non-empty and so turns the hot look off.
void TkcContainer::UpdateViewState(TPoint P, int32_t, TShiftState Shift) {
  if (FSettingInnerBounds || FIsDestroying) return;
  ComputeFrameInfo(P, Shift.Empty() && FStyle->GetHotTrack());
  SetInnerBounds();
  ApplyInnerColors();
  ApplyWindowRegion();
  Invalidate();
}

void TkcContainer::ApplyWindowRegion() {
  if (!HandleAllocated()) return;
  HWND W = GetHandle();
  if (FViewInfo->Themed) {
    SetWindowRgn(W, nullptr, TRUE);
    return;
  }
  HRGN R = CreateRectRgn(0, 0, FWidth, FHeight);
  if (FViewInfo->ShadowOn) {
    HRGN Shadow = CreateRectRgn(3, 3, FWidth + 3, FHeight + 3);
    CombineRgn(R, R, Shadow, RGN_OR);
    DeleteObject(Shadow);
  }
  // GetWindowRgn copies into a region that already exists, so an empty one is made for it.
  HRGN Now = CreateRectRgn(0, 0, 0, 0);
  // Mouse moves come through here too, so an equal region is not set again. While the window has
  // no region, GetWindowRgn gives ERROR and the new one is set.
  const bool Same = GetWindowRgn(W, Now) != ERROR && EqualRgn(Now, R);
  DeleteObject(Now);
  if (Same)
    DeleteObject(R);
  else
    SetWindowRgn(W, R, TRUE);  // the window owns the region now
}

void TkcContainer::SetInnerBounds() {
  if (!FHostedControl) return;
  const TRect R = FViewInfo->InnerRect, Now = FHostedControl->GetBoundsRect();
  if (!EqualRect(&R, &Now)) {
    FSettingInnerBounds = true;
    FHostedControl->SetBoundsRect(R);
    FSettingInnerBounds = false;
  }
}

void TkcContainer::ApplyInnerColors() {
  if (!FHostedControl) return;
  FHostedControl->SetColor(FViewInfo->BackColor);
  FHostedControl->GetFont()->Assign(GetFont());
  // Must follow Assign, which has just copied the container's text colour; when the container is
  // disabled, grey replaces it.
  FHostedControl->GetFont()->SetColor(GetEnabled() ? GetFont()->GetColor() : clGrayText);
}

void TkcContainer::ApplyStyleChange(TObject*) {
  if (IsLoading() || FApplyingStyle) return;
  RefreshViewState(false);
  // Holds FApplyingStyle for the rest of the method and clears it on every way out.
  // ColorOrFontChanged sees the flag and does not write the style's own changes back into the
  // style.
  struct TApplying {
    bool& F;
    explicit TApplying(bool& A) : F(A) { F = true; }
    ~TApplying() { F = false; }
  } Applying(FApplyingStyle);
  if (FStyle->ResolvedColor() != GetColor()) {
    // ParentColor goes off first, as GetColor would otherwise return the parent's colour.
    SetParentColor(false);
    SetColor(FStyle->GetColor());
  }
  if (TFont* F = FStyle->GetFont()) GetFont()->Assign(F);
  Invalidate();
}

// The control's own colour and font changes are written into the style; those the style
// makes itself refresh the frame and the hosted control.
void TkcContainer::ColorOrFontChanged(UINT Msg) {
  if (FIsDestroying || !FStyle) return;
  if (!FApplyingStyle) {
    if (Msg == CM_COLORCHANGED) {
      FStyle->SetColor(GetColor());
    } else {
      FStyle->SetFont(GetFont());
      // The style keeps a copy of the control's font but does not count it as assigned, so a
      // controller's font can still take its place.
      FStyle->SetAssignedValues(FStyle->GetAssignedValues() & ~(1u << svFont));
    }
    return;
  }
  if (Msg == CM_COLORCHANGED) {
    RefreshViewState(false);
  } else {
    GetCanvasWrapper()->GetCanvas()->SetFont(GetFont());
    SetInnerBounds();
    AdjustInnerScrollBars();
    if (HandleAllocated()) RefreshViewState(false);
    if (FHostedControl) FHostedControl->GetFont()->Assign(GetFont());
  }
}

bool TkcContainer::HasFocus() const {
  return inherited::HasFocus() || (FHostedControl && FHostedControl->HandleAllocated() && FHostedControl->Focused());
}

// A click on the frame must not pull the focus out of a hosted control that has it, and a press
// passed on by InnerMouseDown must not claim the focus either.
bool TkcContainer::TakesFocusOnClick() {
  if (FHostedControl && FHostedControl->HandleAllocated() && FHostedControl->Focused()) return false;
  return !ForwardingInnerPress && inherited::TakesFocusOnClick();
}

void TkcContainer::FocusChanged() {
  // A move inside the pair is kept from the base class, but the frame is refreshed in both cases.
  if (!FInnerFocusMove) inherited::FocusChanged();
  RefreshViewState(false);
}

void TkcContainer::WndProc(TMessage& Message) {
  if (Message.Msg != WM_SETFOCUS && Message.Msg != WM_KILLFOCUS) {
    inherited::WndProc(Message);
    return;
  }
  // The focus moving between the container and its hosted control is no change of the
  // pair's focus.
  const bool Saved = FInnerFocusMove;
  // WParam is the window losing the focus for WM_SETFOCUS and the one gaining it for WM_KILLFOCUS,
  // so in both cases it is the other side of the move.
  const HWND Other = reinterpret_cast<HWND>(Message.WParam);
  FInnerFocusMove = FHostedControl && FHostedControl->HandleAllocated() && Other == FHostedControl->GetHandle();
  inherited::WndProc(Message);
  // Put back and not simply cleared, because handing the focus to the hosted control during
  // WM_SETFOCUS sends a nested WM_KILLFOCUS through here.
  FInnerFocusMove = Saved;
}

void TkcContainer::GetTabOrderList(std::vector<TWinControl*>& List) const {
  if (KeepsTabOrder()) inherited::GetTabOrderList(List);
  TCustomForm* F = GetParentForm();
  // While the hosted control is the form's active control, it takes the container's place at the
  // end of the list, so the list holds the active control itself.
  if (FHostedControl && F && F->GetActiveControl() == FHostedControl && const_cast<TkcContainer*>(this)->CanFocus() &&
      !List.empty() && List.back() == this)
    List.back() = FHostedControl;
}

void TkcContainer::FocusHosted() {
  if (FHostedControl && FHostedControl->CanFocus()) FHostedControl->SetFocus();
}

void TkcContainer::SetDragModeAll(TDragMode Value) {
  SetDragMode(Value);
  if (FHostedControl) FHostedControl->SetDragMode(Value);
}

bool TkcContainer::InnerClipRect(const TRect& Client, TWinControl* Control, TRect& R) const {
  const TRect B = Control->GetBoundsRect();
  TRect Inside;
  // Without any overlap an empty rectangle at the control's corner stands in, and R becomes (0, 0,
  // 0, 0). R is in the control's own coordinates: for a client area of 100 by 50 and a control at
  // (80, 10, 120, 40), R is (0, 0, 20, 30) and the result is true.
  if (!IntersectRect(&Inside, &Client, &B)) Inside = Rect(B.left, B.top, B.left, B.top);
  R = Rect(Inside.left - B.left, Inside.top - B.top, Inside.right - B.left, Inside.bottom - B.top);
  return !EqualRect(&Inside, &B);
}

void TkcContainer::RememberInnerClip(TWinControl*, const TRect& R) {
  FInnerClip = R;
  FInnerClipSet = true;
}

void TkcContainer::ForgetInnerClip() {
  FInnerClip = Rect(0, 0, 0, 0);
  FInnerClipSet = false;
}

void TkcContainer::ClipInnerControl(TWinControl* Control) {
  if (!Control->HandleAllocated()) return;
  TRect R;
  TRect Client;
  GetClientArea(Client);
  const bool Outside = InnerClipRect(Client, Control, R);
  if (!InnerClipChanged(Control, R)) return;
  if (Outside) {
    // The window takes ownership of the region, so it must not be deleted here.
    SetWindowRgn(Control->GetHandle(), CreateRectRgn(R.left, R.top, R.right, R.bottom), TRUE);
    RememberInnerClip(Control, R);
  } else {
    SetWindowRgn(Control->GetHandle(), nullptr, TRUE);
    ForgetInnerClip();
  }
}

void TkcContainer::AlignControls(TControl* AControl, TRect& Rect) {
  if (AlignLockCount > 0 || FIsDestroying) return;
  inherited::AlignControls(AControl, Rect);
  if (GetComponentState().Contains(csLoading)) return;
  // Clipping follows the inherited call, because it is worked out from the bounds the children
  // have just been given. The container's own parts are left out.
  for (int32_t I = 0; I < ControlCount(); ++I)
    if (auto* W = dynamic_cast<TWinControl*>(GetControl(I)); W && !IsOwnPart(W)) ClipInnerControl(W);
}

void TkcContainer::CreateParams(TCreateParams& Params) {
  inherited::CreateParams(Params);
  // Without these styles Windows does not redraw the whole window at each change of size;
  // BoundsChanged asks for the repaint through UpdateViewState.
  Params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

// Lays the container's own scroll bars over the native ones of the hosted control and copies their
// state and range. A bar is hidden when its native one is not to be seen or reaches outside the
// container.
void TkcContainer::AdjustInnerScrollBars() {
  if (!FHostedControl || FAdjustingInnerBars || !FHostedControl->HandleAllocated() || !HandleAllocated()) return;
  // Keeps a call caused by moving or showing a bar from starting the work again; TClear resets the
  // flag on every way out.
  FAdjustingInnerBars = true;
  struct TClear {
    bool& F;
    ~TClear() { F = false; }
  } Clear{FAdjustingInnerBars};
  for (TkcControlScrollBar* Bar : {GetHorzBar(), GetVertBar()}) {
    if (!Bar) continue;
    const bool Vert = Bar == GetVertBar();
    SCROLLBARINFO Info{};
    Info.cbSize = sizeof(Info);
    if (!GetScrollBarInfo(FHostedControl->GetHandle(), Vert ? OBJID_VSCROLL : OBJID_HSCROLL, &Info) ||
        (Info.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN))) {
      Bar->SetVisible(false);
      continue;
    }
    // The native bar's rectangle is in screen coordinates, so its corner is converted and its size
    // kept.
    const TPoint TL = ScreenToClient(TPoint{Info.rcScrollBar.left, Info.rcScrollBar.top});
    const TRect R = Rect(TL.x, TL.y, TL.x + RectWidth(Info.rcScrollBar), TL.y + RectHeight(Info.rcScrollBar));
    if (R.left < 0 || R.top < 0 || R.right > FWidth || R.bottom > FHeight) {
      Bar->SetVisible(false);
      continue;
    }
    Bar->SetEnabled(!(Info.rgstate[0] & STATE_SYSTEM_UNAVAILABLE));
    Bar->SetBoundsRect(R);
    Bar->SetVisible(true);
    Bar->BringToFront();
    SCROLLINFO SI{};
    SI.cbSize = sizeof(SI);
    SI.fMask = SIF_ALL;
    // The page is limited to the maximum: a page of 80 with a maximum of 50 is passed on as 50.
    if (GetScrollInfo(FHostedControl->GetHandle(), Vert ? SB_VERT : SB_HORZ, &SI))
      Bar->SetScrollParams(SI.nMin, SI.nMax, SI.nPos, std::min(static_cast<int32_t>(SI.nPage), SI.nMax), true);
  }
}

void TkcContainer::RefreshViewState(bool ConsiderMouse) {
  if (FIsDestroying) return;
  // Stays outside the control unless the mouse is to count, so a refresh without the mouse drops
  // the hot look.
  TPoint P{-1, -1};
  if (ConsiderMouse && HandleAllocated()) {
    POINT C;
    GetCursorPos(&C);
    P = ScreenToClient(C);
  }
  UpdateViewState(P, 0, ConsiderMouse ? KeyboardStateToShiftState() : TShiftState());
}

void TkcContainer::HandleTrackedMouseLeave() {
  Perform(CM_MOUSELEAVE, 0, 0);
  StopMouseTracking(this);
}

void TkcContainer::SetHostedControl(TWinControl* Value) {
  if (Value == FHostedControl) return;
  if (FHostedControl) FHostedControl->RemoveFreeNotification(this);
  FHostedControl = Value;
  if (Value) {
    // Lets Notification clear FHostedControl when the hosted control is destroyed first.
    Value->FreeNotification(this);
    Value->SetParent(this);
    Value->SetCursor(GetCursor());
    Value->SetDragMode(GetDragMode());
    // The bounds come before the clip, which is computed from them.
    SetInnerBounds();
    ApplyInnerColors();
    ClipInnerControl(Value);
  }
}

void TkcContainer::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FHostedControl) FHostedControl = nullptr;
}

void TkcContainer::PaintContent() { FViewInfo->Render(GetCanvasWrapper()); }

void TkcContainer::BoundsChanged(bool Resized) {
  inherited::BoundsChanged(Resized);
  if (Resized && FViewInfo) UpdateViewState(TPoint{-1, -1}, 0, TShiftState());
}

void TkcContainer::InnerMouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The former value is put back afterwards, so a nested forwarded press does not end the outer
  // one's protection against taking the focus.
  const bool Saved = ForwardingInnerPress;
  ForwardingInnerPress = true;
  TDestroyWatch Watch(this);
  MouseDown(Button, Shift, X, Y);
  if (Watch.Alive()) ForwardingInnerPress = Saved;
}

void TkcContainer::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // Handlers run by the inherited call may destroy the container, and the refresh must then be
  // left out because it reads members.
  TDestroyWatch Watch(this);
  inherited::MouseDown(Button, Shift, X, Y);
  if (Watch.Alive()) UpdateViewState(TPoint{X, Y}, Button == mbLeft ? 1 : Button == mbRight ? 2 : 3, Shift);
}

void TkcContainer::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TDestroyWatch Watch(this);
  inherited::MouseUp(Button, Shift, X, Y);
  if (Watch.Alive()) UpdateViewState(TPoint{X, Y}, Button == mbLeft ? 1 : Button == mbRight ? 2 : 3, Shift);
}

void TkcContainer::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseMove(Shift, X, Y);
  FLastShift = Shift;
  UpdateViewState(TPoint{X, Y}, 0, Shift);
  StartMouseTracking(this, Rect(0, 0, FWidth, FHeight), this);
}

void TkcContainer::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SETCURSOR: {
      POINT P;
      GetCursorPos(&P);
      const TPoint C = ScreenToClient(P);
      // Over the border the arrow is set, and a Result of TRUE ends the search for a cursor.
      if (!PtInRect(&FViewInfo->InnerRect, C)) {
        ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
        Message.Result = TRUE;
        return;
      }
      break;
    }
    case WM_CONTEXTMENU: {
      const TPoint S{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
      // A menu asked for by keyboard comes with (-1, -1) in place of a position, so it is not
      // tested against the inner rectangle.
      const bool FromKeyboard = S.x == -1 && S.y == -1;
      if (MenuLockCount > 0 || (!FromKeyboard && !PtInRect(&FViewInfo->InnerRect, ScreenToClient(S)))) {
        Message.Result = 1;
        return;
      }
      break;
    }
    case WM_KEYDOWN:
      // Tab moves on through the form (backwards with Shift), then into the inner control.
      if (Message.WParam == VK_TAB && !WantsTab() && HasFocus() && !(GetKeyState(VK_CONTROL) & 0x8000) &&
          !(GetKeyState(VK_MENU) & 0x8000)) {
        if (TCustomForm* F = GetParentForm()) F->SelectNext(this, !(GetKeyState(VK_SHIFT) & 0x8000), true);
        // If the pair still has the focus after SelectNext, the hosted control receives it.
        if (HasFocus() && FHostedControl && FHostedControl->CanFocus()) FHostedControl->SetFocus();
        return;
      }
      [[fallthrough]];
    case WM_KEYUP:
    case WM_CHAR:
      // Keys that reach the container are sent on to the hosted control, and the container does
      // not handle them itself.
      if (FHostedControl && FHostedControl->HandleAllocated()) {
        Message.Result = SendMessage(FHostedControl->GetHandle(), Message.Msg, Message.WParam, Message.LParam);
        return;
      }
      break;
    case WM_SETFOCUS:
      // A hidden container takes no focus; a shown one hands it on to the hosted control.
      if (!IsWindowVisible(GetHandle())) return;
      inherited::Dispatch(Message);
      if (FHostedControl && FHostedControl->CanFocus()) FocusHosted();
      RefreshViewState(false);
      return;
    case WM_KILLFOCUS:
      inherited::Dispatch(Message);
      RefreshViewState(false);
      return;
    // The border is painted with the client area in PaintContent, so the default non-client
    // painting is left out.
    case WM_NCPAINT: Message.Result = 0; return;
    case WM_WINDOWPOSCHANGED:
      inherited::Dispatch(Message);
      // If the container itself still holds the focus after a change of position or visibility, it
      // is passed on to the hosted control.
      if (HandleAllocated() && ::GetFocus() == GetHandle()) FocusHosted();
      return;
    default: break;
  }
  inherited::Dispatch(Message);
  // These come after the inherited call, so that the refresh reads the state the base class has
  // already updated.
  switch (Message.Msg) {
    case CM_MOUSEENTER:
      RefreshViewState();
      StartMouseTracking(this, Rect(0, 0, FWidth, FHeight), this);
      break;
    case CM_MOUSELEAVE:
      FLastShift = TShiftState();
      RefreshViewState(false);
      StopMouseTracking(this);
      break;
    case CM_ENABLEDCHANGED:
      if (FHostedControl) FHostedControl->SetEnabled(GetEnabled());
      for (TkcControlScrollBar* Bar : {GetHorzBar(), GetVertBar()})
        if (Bar) Bar->SetEnabled(GetEnabled());
      RefreshViewState(false);
      break;
    case CM_CURSORCHANGED:
      if (FHostedControl) FHostedControl->SetCursor(GetCursor());
      break;
    case CM_COLORCHANGED:
    case CM_FONTCHANGED: ColorOrFontChanged(Message.Msg); break;
    case CM_PARENTCOLORCHANGED:
      // Following the parent's colour, the style's own colour no longer counts.
      if (!(FStyle->GetAssignedValues() & (1u << svColor)) || GetParentColor())
        FStyle->SetAssignedValues(FStyle->GetAssignedValues() & ~(1u << svColor));
      if (FStyle->ResolvedColor() != GetColor()) ApplyStyleChange();
      break;
    // The frame depends on system colours and the theme, so it is computed again when they may
    // have changed.
    case WM_SYSCOLORCHANGE:
    case WM_SETTINGCHANGE:
    case WM_NCCALCSIZE: RefreshViewState(false); break;
    default: break;
  }
}

void TkcFreeNotificator::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // Turns the removal of a component into an event, so that an object which is no component itself
  // can drop its pointer in time.
  if (Operation == opRemove && OnFreeNotification) OnFreeNotification(AComponent);
}
