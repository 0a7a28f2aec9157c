// The status bar's panel styles: the base (colour, own or the bar's font), text with an
// optional image, state lamps, keyboard lock states polled on a timer, and a container
// hosting child controls; and the registry that finds a style by its class name.
#include <algorithm>
#include <map>

#include "bars/kdStatusBar.h"
#include "classlib/Exceptions.h"
#include "classlib/SysUtils.h"
#include "classlib/Scopes.h"
#include "platform/Keyboard.h"
#include "platform/win32_user.h"

// Supplies what stands inside a status bar panel. Each style belongs to one panel, and a change to
// a property goes through Changed to that panel. DrawContent in the derived styles calls the base
// first, which fills the background through the painter, and then draws on top. Assign works the
// same way: the base part resets and copies the common settings, then the derived part adds its
// own. A container style and its control point at each other, and whichever goes first must cut
// both links before anything is freed.
KLV_CLASS_IMPL(TkdStatusBarPanelStyle)
KLV_CLASS_IMPL(TkdStatusBarTextPanelStyle)
KLV_CLASS_IMPL(TkdStatusBarStateIndicatorItem)
KLV_CLASS_IMPL(TkdStatusBarStateIndicators)
KLV_CLASS_IMPL(TkdStatusBarStateIndicatorPanelStyle)
KLV_CLASS_IMPL(TkdStatusBarKeyStateAppearance)
KLV_CLASS_IMPL(TkdStatusBarKeyboardStateNotifier)
KLV_CLASS_IMPL(TkdStatusBarKeyboardStatePanelStyle)
KLV_CLASS_IMPL(TkdStatusBarContainerControl)
KLV_CLASS_IMPL(TkdStatusBarContainerPanelStyle)

namespace {

// No bar counts as busy, so code that asks before creating or freeing controls then leaves them
// alone.
bool BarIsBusy(TkdCustomStatusBar* Bar) {
  if (!Bar) return true;
  const auto S = Bar->GetComponentState();
  return S.Contains(csLoading) || S.Contains(csReading) || S.Contains(csDestroying) || Bar->IsInUpdate();
}

bool BarIsDesigning(TkdCustomStatusBar* Bar) { return Bar && Bar->GetComponentState().Contains(csDesigning); }

// Begin-update and end-update of the panel's collection around a copy.
struct TPanelsUpdate {
  TCollection* C;
  // Works without a panel or collection too. The destructor ends the update, so an exception in
  // the middle of a copy cannot leave the collection locked.
  explicit TPanelsUpdate(TkdStatusBarPanel* P) : C(P ? P->GetCollection() : nullptr) {
    if (C) C->BeginUpdate();
  }
  ~TPanelsUpdate() {
    if (C) C->EndUpdate();
  }
};

// Gives each style class a plain function of the creator's type. The new object is not kept here;
// whoever asked for it takes it over.
template <class T>
TkdStatusBarPanelStyle* MakeStyle(TkdStatusBarPanel* P) {
  return new T(P);
}

// A local static exists from its first use on, so styles can also be registered during the static
// initialization of other files.
std::map<TClass, TkdStatusBarPanelStyleCreator>& Creators() {
  static std::map<TClass, TkdStatusBarPanelStyleCreator> M;
  return M;
}

struct TStyleRegistry {
  TkcRegisteredClasses Classes{false};
  TStyleRegistry() {
    Add(TkdStatusBarTextPanelStyle::StaticClass(), "Text Panel", &MakeStyle<TkdStatusBarTextPanelStyle>);
    Add(TkdStatusBarContainerPanelStyle::StaticClass(), "Container Panel", &MakeStyle<TkdStatusBarContainerPanelStyle>);
    Add(TkdStatusBarKeyboardStatePanelStyle::StaticClass(), "Keyboard State Panel",
        &MakeStyle<TkdStatusBarKeyboardStatePanelStyle>);
    Add(TkdStatusBarStateIndicatorPanelStyle::StaticClass(), "State Indicator Panel",
        &MakeStyle<TkdStatusBarStateIndicatorPanelStyle>);
    // The container control is no panel style: it is registered as a class by itself and stays out
    // of the style list.
    RegisterClass(TkdStatusBarContainerControl::StaticClass());
  }
  // Writes to Classes directly. RegisterStatusBarPanelStyle would call Registry() while its static
  // object is still being built, and entering that initialization again is undefined behaviour.
  void Add(TClass C, const char* D, TkdStatusBarPanelStyleCreator F) {
    Classes.Register(C, D);
    Creators()[C] = F;
  }
};

TStyleRegistry& Registry() {
  static TStyleRegistry R;
  return R;
}

}  // namespace

TkcRegisteredClasses* StatusBarPanelStyles() { return &Registry().Classes; }

// The first call below builds the registry with its built-in styles, so a creator given here for a
// built-in class replaces the built-in one.
void RegisterStatusBarPanelStyle(TClass AClass, const std::string& ADescription,
                                 TkdStatusBarPanelStyleCreator ACreator) {
  StatusBarPanelStyles()->Register(AClass, ADescription);
  Creators()[AClass] = ACreator;
}

// The class must leave both lists; erasing one that has no creator does nothing.
void UnregisterStatusBarPanelStyle(TClass AClass) {
  StatusBarPanelStyles()->Unregister(AClass);
  Creators().erase(AClass);
}

// Gives null for a class that is not in the style list or has no creator, so callers must test the
// result.
TkdStatusBarPanelStyle* CreateStatusBarPanelStyle(TClass AClass, TkdStatusBarPanel* APanel) {
  Registry();
  if (StatusBarPanelStyles()->IndexOfClass(AClass) < 0) return nullptr;
  auto It = Creators().find(AClass);
  return It == Creators().end() ? nullptr : It->second(APanel);
}

// ---- Base -------------------------------------------------------------------------------

TkdStatusBarPanelStyle::TkdStatusBarPanelStyle(TkdStatusBarPanel* AOwner) : FOwner(AOwner) {
  FFont = std::make_unique<TFont>();
  if (TkdCustomStatusBar* Bar = GetStatusBar()) {
    FCopyingParentFont = true;
    FFont->Assign(Bar->GetFont());
    FCopyingParentFont = false;
  }
  // Connected only after the bar's font is copied, so that the copy does not count as a font of
  // the style's own.
  FFont->OnChange = TNotifyEvent(this, &TkdStatusBarPanelStyle::FontChanged);
}

// The font outlives this body; without its handler it can no longer call into a style that is
// being destroyed.
TkdStatusBarPanelStyle::~TkdStatusBarPanelStyle() { FFont->OnChange = nullptr; }

TPersistent* TkdStatusBarPanelStyle::GetOwner() const { return FOwner; }

// Null without a panel as well as for a panel without a bar, so callers test one pointer for both.
TkdCustomStatusBar* TkdStatusBarPanelStyle::GetStatusBar() const { return FOwner ? FOwner->GetStatusBar() : nullptr; }

void TkdStatusBarPanelStyle::Changed() {
  if (FOwner) FOwner->PanelStyleChanged();
}

// Only the last panel by index lies under the size grip and gives up its width: with R.right at
// 300 and a grip 16 wide, the content ends at 284. On a narrow panel R can come out inverted.
void TkdStatusBarPanelStyle::AdjustContentRect(TRect& R) const {
  TkdCustomStatusBar* Bar = GetStatusBar();
  if (Bar && FOwner && FOwner->GetIndex() == Bar->GetPanels()->Count() - 1 && Bar->IsSizeGripVisible())
    R.right -= Bar->GetPainter()->GetSizeGripSize().cx;
}

TColor TkdStatusBarPanelStyle::DefaultColor() const {
  TkdCustomStatusBar* Bar = GetStatusBar();
  return Bar ? Bar->GetColor() : clBtnFace;
}

// Paints over the whole of R, so a derived style has to call this before it draws anything of its
// own.
void TkdStatusBarPanelStyle::DrawContent(TkcCanvas* ACanvas, TRect R, TkdStatusBarPainterClass APainter) {
  APainter->FillPanelBackground(GetStatusBar(), FOwner, ACanvas, R);
}

void TkdStatusBarPanelStyle::FontChanged(TObject*) {
  // A copy of the bar's font also fires OnChange. Without this test the copy would clear
  // FParentFont, and the style would stop following the bar.
  if (FCopyingParentFont) return;
  FParentFont = false;
  Changed();
}

// Does nothing for a style with a font of its own. The guard resets the flag even if the copy
// throws; a flag left set would make FontChanged ignore later edits.
void TkdStatusBarPanelStyle::ParentFontChanged() {
  TkdCustomStatusBar* Bar = GetStatusBar();
  if (!FParentFont || !Bar) return;
  FCopyingParentFont = true;
  TScopeExit Done([this] { FCopyingParentFont = false; });
  FFont->Assign(Bar->GetFont());
  Changed();
}

void TkdStatusBarPanelStyle::SetAlignment(TAlignment Value) {
  if (FAlignment == Value) return;
  FAlignment = Value;
  Changed();
}

void TkdStatusBarPanelStyle::SetColor(TColor Value) {
  // Compared with the stored value, which is black before any assignment.
  if (FColor == Value) return;
  FColor = Value;
  // Kept apart from the value, so that Assign can tell a colour that was set from one that never
  // was.
  FIsColorAssigned = true;
  Changed();
}

// Switching on takes the bar's font over at once; switching off keeps the current font and merely
// stops following.
void TkdStatusBarPanelStyle::SetParentFont(bool Value) {
  if (FParentFont == Value) return;
  FParentFont = Value;
  if (Value) ParentFontChanged();
  Changed();
}

void TkdStatusBarPanelStyle::RestoreDefaults() {
  FAlignment = taLeftJustify;
  FIsColorAssigned = false;
  // Must be set before the next call, which returns at once for a style that has its own font.
  FParentFont = true;
  ParentFontChanged();
  Changed();
}

void TkdStatusBarPanelStyle::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TkdStatusBarPanelStyle*>(Source)) {
    // The setters below each report a change; the update holds them together until the copy is
    // finished.
    TPanelsUpdate Update(FOwner);
    RestoreDefaults();
    FAlignment = Src->FAlignment;
    if (Src->FIsColorAssigned) SetColor(Src->FColor);
    if (!Src->FParentFont) {
      // FCopyingParentFont is clear here, so the change goes through FontChanged, which marks the
      // font as the style's own.
      FFont->Assign(Src->FFont.get());
    } else {
      // The font comes from the bar of this style, which need not be the bar of the source.
      FParentFont = true;
      ParentFontChanged();
    }
    return;
  }
  TPersistent::Assign(Source);
}

// ---- Text -------------------------------------------------------------------------------

void TkdStatusBarTextPanelStyle::SetAutoHint(bool Value) {
  if (FAutoHint == Value) return;
  // At most one text panel of a bar carries the hint: switching it on clears the flag on all text
  // styles of the bar, then sets it on this one. The others are changed directly, without a
  // notification of their own.
  if (Value)
    if (TkdCustomStatusBar* Bar = GetStatusBar())
      for (int32_t I = 0; I < Bar->GetPanels()->Count(); ++I)
        if (auto* T = dynamic_cast<TkdStatusBarTextPanelStyle*>(Bar->GetPanels()->GetItem(I)->GetPanelStyle()))
          T->FAutoHint = false;
  FAutoHint = Value;
  Changed();
}

// The index is stored unchecked, since the image list can change later; DrawContent leaves out an
// image whose index is outside the list.
void TkdStatusBarTextPanelStyle::SetImageIndex(int32_t Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  Changed();
}

void TkdStatusBarTextPanelStyle::SetEllipsisType(TkdStatusBarEllipsisType Value) {
  if (FEllipsisType == Value) return;
  FEllipsisType = Value;
  Changed();
}

void TkdStatusBarTextPanelStyle::RestoreDefaults() {
  FAutoHint = false;
  FImageIndex = -1;
  FEllipsisType = dxetNone;
  TkdStatusBarPanelStyle::RestoreDefaults();
}

// The base goes first because it begins with RestoreDefaults; the text settings are then laid over
// the defaults.
void TkdStatusBarTextPanelStyle::Assign(TPersistent* Source) {
  TkdStatusBarPanelStyle::Assign(Source);
  if (auto* Src = dynamic_cast<TkdStatusBarTextPanelStyle*>(Source)) {
    // Goes through the setter so that the hint is taken from the bar's other panels. The flag is
    // passed by value, so it holds even if the source is one of those panels and loses its own.
    SetAutoHint(Src->FAutoHint);
    FImageIndex = Src->FImageIndex;
    FEllipsisType = Src->FEllipsisType;
    Changed();
  }
}

void TkdStatusBarTextPanelStyle::DrawContent(TkcCanvas* ACanvas, TRect R, TkdStatusBarPainterClass APainter) {
  TkdStatusBarPanelStyle::DrawContent(ACanvas, R, APainter);
  TkdCustomStatusBar* Bar = GetStatusBar();
  const bool Enabled = !Bar || Bar->GetEnabled();
  if (TCustomImageList* Images = Bar ? Bar->GetImages() : nullptr;
      Images && FImageIndex >= 0 && FImageIndex < Images->GetCount()) {
    Images->Draw(ACanvas->GetCanvas(), R.left + 1, (R.top + R.bottom) / 2 - Images->GetHeight() / 2, FImageIndex,
                 Enabled);
    // The text starts after the image: with R.left at 10 and an image 16 wide, the image covers 11
    // to 27, R.left becomes 28, and the margin below makes it 30.
    R.left += Images->GetWidth() + 2;
  }
  // A clear brush lets the panel's background show behind the letters; it goes back to solid at
  // the end for whatever is drawn on this canvas next.
  ACanvas->GetBrush()->SetStyle(bsClear);
  ACanvas->AssignFont(FFont.get());
  R.left += 2;
  R.right -= 2;
  std::string Text = FOwner ? FOwner->GetText() : std::string();
  // The handler works on a copy, so it changes what is drawn and not the panel's stored text.
  if (OnGetText) OnGetText(this, R, Text);
  uint32_t Flags = kcSingleLine | kcAlignVertCenter;
  Flags |= FAlignment == taRightJustify ? kcAlignRight : FAlignment == taCenter ? kcAlignHorzCenter : kcAlignLeft;
  if (FEllipsisType == dxetTruncate) Flags |= kcShowEndEllipsis;
  if (FEllipsisType == dxetSmartPath) Flags |= kcShowPathEllipsis;
  // On a narrow panel the image and the margins can use up the whole width; the text is then left
  // out.
  if (R.right > R.left) ACanvas->DrawCaptionText(Text, R, Flags, Enabled);
  ACanvas->GetBrush()->SetStyle(bsSolid);
}

// ---- State lamps ------------------------------------------------------------------------

TkdStatusBarStateIndicatorItem::TkdStatusBarStateIndicatorItem(TCollection* ACollection)
    : TCollectionItem(ACollection), FBitmap(std::make_unique<TBitmap>()) {
  // SetIndicatorType returns early when the type does not change, so the bitmap of the initial
  // type has to be loaded here.
  LoadBitmap();
}

void TkdStatusBarStateIndicatorItem::LoadBitmap() {
  // Indexed by the indicator type, so the order must follow the enumeration, and a new type needs
  // a name at its place.
  static const char* const Names[] = {"KDSTATUSBAR_GRAY",  "KDSTATUSBAR_YELLOW", "KDSTATUSBAR_BLUE",
                                      "KDSTATUSBAR_GREEN", "KDSTATUSBAR_RED",    "KDSTATUSBAR_TEAL",
                                      "KDSTATUSBAR_PURPLE"};
  try {
    FBitmap->LoadFromResourceName(nullptr, Names[FIndicatorType]);
    FBitmap->SetTransparent(true);
  } catch (const Exception&) {
    // A lamp without its bitmap is skipped in drawing and in the width.
    FBitmap->SetSize(0, 0);
  }
}

void TkdStatusBarStateIndicatorItem::SetIndicatorType(TkdStatusBarStateIndicatorType Value) {
  if (FIndicatorType == Value) return;
  FIndicatorType = Value;
  LoadBitmap();
  Changed(false);
}

void TkdStatusBarStateIndicatorItem::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Changed(false);
}

// The bitmap is not copied: SetIndicatorType loads it again when the type differs.
void TkdStatusBarStateIndicatorItem::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TkdStatusBarStateIndicatorItem*>(Source)) {
    SetIndicatorType(Src->FIndicatorType);
    SetVisible(Src->FVisible);
    return;
  }
  TCollectionItem::Assign(Source);
}

TkdStatusBarStateIndicators::TkdStatusBarStateIndicators(TkdStatusBarPanelStyle* AOwner)
    : TCollection(TkdStatusBarStateIndicatorItem::StaticClass()), FOwner(AOwner) {}

// Any change to a lamp or to the list arrives here and is passed on to the style, which tells its
// panel.
void TkdStatusBarStateIndicators::Update(TCollectionItem*) {
  if (FOwner) FOwner->Changed();
}

// The list only stores the pointer to this style, so it may be handed over before construction is
// finished.
TkdStatusBarStateIndicatorPanelStyle::TkdStatusBarStateIndicatorPanelStyle(TkdStatusBarPanel* AOwner)
    : TkdStatusBarPanelStyle(AOwner), FIndicators(std::make_unique<TkdStatusBarStateIndicators>(this)) {}

void TkdStatusBarStateIndicatorPanelStyle::SetSpacing(int32_t Value) {
  if (FSpacing == Value) return;
  FSpacing = Value;
  Changed();
}

// The spacing stands before the first lamp and after each one: spacing 4 and two lamps of 12 give
// 4 + 16 + 16 = 36. An empty list gives 20, while a list whose lamps are all hidden gives just the
// spacing.
int32_t TkdStatusBarStateIndicatorPanelStyle::GetMinWidth() {
  if (FIndicators->Count() == 0) return 20;
  int32_t W = FSpacing;
  for (int32_t I = 0; I < FIndicators->Count(); ++I) {
    TkdStatusBarStateIndicatorItem* It = FIndicators->GetItem(I);
    if (It->GetVisible() && !It->GetIndicatorBitmap()->GetEmpty()) W += It->GetIndicatorBitmap()->GetWidth() + FSpacing;
  }
  return W;
}

void TkdStatusBarStateIndicatorPanelStyle::DrawContent(TkcCanvas* ACanvas, TRect R, TkdStatusBarPainterClass APainter) {
  TkdStatusBarPanelStyle::DrawContent(ACanvas, R, APainter);
  int32_t X = R.left + FSpacing;
  for (int32_t I = 0; I < FIndicators->Count(); ++I) {
    TkdStatusBarStateIndicatorItem* It = FIndicators->GetItem(I);
    TBitmap* B = It->GetIndicatorBitmap();
    // The same test as in GetMinWidth; if the two differed, the lamps would no longer fit the
    // width computed there.
    if (!It->GetVisible() || B->GetEmpty()) continue;
    // Centred by height: in rows 2 to 20 a lamp 12 high starts at 11 - 6 = 5.
    ACanvas->DrawGraphic(X, (R.top + R.bottom) / 2 - B->GetHeight() / 2, B);
    X += B->GetWidth() + FSpacing;
  }
}

// Only the spacing is reset; the lamps in the list stay.
void TkdStatusBarStateIndicatorPanelStyle::RestoreDefaults() {
  FSpacing = 4;
  TkdStatusBarPanelStyle::RestoreDefaults();
}

void TkdStatusBarStateIndicatorPanelStyle::Assign(TPersistent* Source) {
  TkdStatusBarPanelStyle::Assign(Source);
  if (auto* Src = dynamic_cast<TkdStatusBarStateIndicatorPanelStyle*>(Source)) {
    FSpacing = Src->FSpacing;
    FIndicators->Assign(Src->FIndicators.get());
    Changed();
  }
}

// ---- Keyboard states --------------------------------------------------------------------

bool IsKeyToggled(int32_t ACode) { return (GetKeyState(ACode) & 0x01) != 0; }

TkdStatusBarKeyStateAppearance::TkdStatusBarKeyStateAppearance(TkdStatusBarKeyboardStatePanelStyle* AOwner,
                                                               TkdStatusBarKeyboardState AId, int32_t ACode,
                                                               const std::string& AActiveCaption,
                                                               const std::string& AInactiveCaption,
                                                               TColor AActiveFontColor)
    : FOwner(AOwner),
      FId(AId),
      FCode(ACode),
      FActiveFontColor(AActiveFontColor),
      FActiveCaption(AActiveCaption),
      FInactiveCaption(AInactiveCaption) {}

// The setters below do not compare with the old value, so each call notifies, even one that
// changes nothing.
void TkdStatusBarKeyStateAppearance::Changed() {
  if (FOwner) FOwner->Changed();
}
void TkdStatusBarKeyStateAppearance::SetActiveFontColor(TColor Value) {
  FActiveFontColor = Value;
  Changed();
}
void TkdStatusBarKeyStateAppearance::SetInactiveFontColor(TColor Value) {
  FInactiveFontColor = Value;
  Changed();
}
void TkdStatusBarKeyStateAppearance::SetActiveCaption(const std::string& Value) {
  FActiveCaption = Value;
  Changed();
}
void TkdStatusBarKeyStateAppearance::SetInactiveCaption(const std::string& Value) {
  FInactiveCaption = Value;
  Changed();
}

// Id, key code and owner are not copied: they say which key this object stands for and to whom it
// belongs.
void TkdStatusBarKeyStateAppearance::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TkdStatusBarKeyStateAppearance*>(Source)) {
    FActiveFontColor = Src->FActiveFontColor;
    FInactiveFontColor = Src->FInactiveFontColor;
    FActiveCaption = Src->FActiveCaption;
    FInactiveCaption = Src->FInactiveCaption;
    Changed();
    return;
  }
  TPersistent::Assign(Source);
}

TkdStatusBarKeyboardStateNotifier::TkdStatusBarKeyboardStateNotifier(TkdCustomStatusBar* ABar)
    : FBar(ABar), FTimer(std::make_unique<TTimer>(nullptr)) {
  // Milliseconds, so about ten ticks a second. The timer runs from here on, at first with an empty
  // key list.
  FTimer->SetInterval(100);
  FTimer->SetOnTimer(TNotifyEvent(this, &TkdStatusBarKeyboardStateNotifier::TimerFired));
  FTimer->SetEnabled(true);
}

// The timer is stopped first, so that no tick arrives while the members are being destroyed.
TkdStatusBarKeyboardStateNotifier::~TkdStatusBarKeyboardStateNotifier() { FTimer->SetEnabled(false); }

void TkdStatusBarKeyboardStateNotifier::AddKey(int32_t ACode) {
  // Removing the code first keeps each key in the list once. The state stored next is the current
  // one, so the first check reports only a later change.
  RemoveKey(ACode);
  FKeys.push_back(TWatchedKey{ACode, static_cast<uint8_t>(IsKeyToggled(ACode))});
}

void TkdStatusBarKeyboardStateNotifier::RemoveKey(int32_t ACode) {
  FKeys.erase(std::remove_if(FKeys.begin(), FKeys.end(), [ACode](const TWatchedKey& K) { return K.Code == ACode; }),
              FKeys.end());
}

// Takes in the new state of all keys before telling the bar, so several keys changing between two
// ticks cause one notification. Without a bar the result is still returned.
bool TkdStatusBarKeyboardStateNotifier::CheckKeys() {
  bool Any = false;
  for (TWatchedKey& K : FKeys) {
    // IsKeyToggled looks at the low bit of GetKeyState, the toggle state; whether the key is being
    // held down is in the high bit and plays no part.
    const uint8_t Now = IsKeyToggled(K.Code) ? 1 : 0;
    if (Now != K.State) {
      K.State = Now;
      Any = true;
    }
  }
  if (Any && FBar) FBar->Changed();
  return Any;
}

TkdStatusBarKeyboardStatePanelStyle::TkdStatusBarKeyboardStatePanelStyle(TkdStatusBarPanel* AOwner)
    : TkdStatusBarPanelStyle(AOwner) {
  // Read once, after the base constructor has copied the bar's font; a later font change does not
  // alter the active colours.
  const TColor Active = FFont->GetColor();
  FAppearances[dxksCapsLock] =
      std::make_unique<TkdStatusBarKeyStateAppearance>(this, dxksCapsLock, VK_CAPITAL, "CAPS", "CAPS", Active);
  FAppearances[dxksNumLock] =
      std::make_unique<TkdStatusBarKeyStateAppearance>(this, dxksNumLock, VK_NUMLOCK, "NUM", "NUM", Active);
  FAppearances[dxksScrollLock] =
      std::make_unique<TkdStatusBarKeyStateAppearance>(this, dxksScrollLock, VK_SCROLL, "SCRL", "SCRL", Active);
  // Insert has two different captions; the three lock keys show the same text in both states, so
  // only the font colour tells them apart.
  FAppearances[dxksInsert] =
      std::make_unique<TkdStatusBarKeyStateAppearance>(this, dxksInsert, VK_INSERT, "OVR", "INS", Active);
  FNotifier = std::make_unique<TkdStatusBarKeyboardStateNotifier>(GetStatusBar());
  // Needs all four appearances to exist, since each pointer is used without a test.
  for (const auto& A : FAppearances) FNotifier->AddKey(A->GetCode());
}

TkdStatusBarKeyboardStatePanelStyle::~TkdStatusBarKeyboardStatePanelStyle() {
  for (int I = 3; I >= 0; --I) FNotifier->RemoveKey(FAppearances[I]->GetCode());
  // Destroyed here, which stops the polling before the appearances and the rest of the style go.
  FNotifier.reset();
}

void TkdStatusBarKeyboardStatePanelStyle::SetKeyboardStates(TkdStatusBarKeyboardStates Value) {
  if (FKeyboardStates == Value) return;
  FKeyboardStates = Value;
  Changed();
}

void TkdStatusBarKeyboardStatePanelStyle::SetFullRect(bool Value) {
  if (FFullRect == Value) return;
  FFullRect = Value;
  Changed();
}

void TkdStatusBarKeyboardStatePanelStyle::RestoreDefaults() {
  FKeyboardStates = TkdStatusBarKeyboardStates{dxksCapsLock, dxksNumLock, dxksScrollLock, dxksInsert};
  TkdStatusBarPanelStyle::RestoreDefaults();
}

void TkdStatusBarKeyboardStatePanelStyle::Assign(TPersistent* Source) {
  // The base resets the set of shown keys to its defaults, so the source's set is copied after it.
  TkdStatusBarPanelStyle::Assign(Source);
  if (auto* Src = dynamic_cast<TkdStatusBarKeyboardStatePanelStyle*>(Source)) {
    FKeyboardStates = Src->FKeyboardStates;
    FFullRect = Src->FFullRect;
    // Copied one by one into the existing objects, so that each keeps this style as its owner.
    for (int I = 0; I < 4; ++I) FAppearances[I]->Assign(Src->FAppearances[I].get());
    Changed();
  }
}

// Takes the wider of both captions, so a box keeps its size when the key is toggled: 24 for OVR
// and 20 for INS give 28. The canvas must already hold the style's font, as both callers see to.
int32_t TkdStatusBarKeyboardStatePanelStyle::KeyCaptionWidth(TkcCanvas* ACanvas, TkdStatusBarKeyboardState AKey) const {
  const TkdStatusBarKeyStateAppearance* A = FAppearances[AKey].get();
  return std::max(ACanvas->TextWidth(A->GetActiveCaption()), ACanvas->TextWidth(A->GetInactiveCaption())) + 4;
}

int32_t TkdStatusBarKeyboardStatePanelStyle::GetMinWidth() {
  // A width of 50 stands in when no key is shown or there is no bar to measure on.
  if (FKeyboardStates.Empty()) return 50;
  TkdCustomStatusBar* Bar = GetStatusBar();
  if (!Bar) return 50;
  TkcCanvas* C = Bar->GetCanvasWrapper();
  C->AssignFont(FFont.get());
  const int32_t Separator = Bar->GetPainter()->GetSeparatorWidth();
  int32_t W = 0, Shown = 0;
  // Walks the enumeration from Caps Lock to Insert, so its values must stay without gaps; they
  // also index FAppearances.
  for (int K = dxksCapsLock; K <= dxksInsert; ++K) {
    const auto Key = static_cast<TkdStatusBarKeyboardState>(K);
    if (!FKeyboardStates.Contains(Key)) continue;
    // A separator goes before each shown key except the first: two captions of 28 with a separator
    // of 2 give 30 + 2 + 30 = 62 when each key has its own border.
    if (Shown++ > 0) W += Separator;
    // The 2 makes up for the pixel per side that a key's own border takes; with FFullRect no such
    // border is drawn.
    W += KeyCaptionWidth(C, Key) + (FFullRect ? 0 : 2);
  }
  return W;
}

void TkdStatusBarKeyboardStatePanelStyle::DrawContent(TkcCanvas* ACanvas, TRect R, TkdStatusBarPainterClass APainter) {
  TkdStatusBarPanelStyle::DrawContent(ACanvas, R, APainter);
  TkdCustomStatusBar* Bar = GetStatusBar();
  ACanvas->AssignFont(FFont.get());
  // At design time all keys are shown inactive, whatever the keyboard's real state.
  const bool Designing = BarIsDesigning(Bar);
  const bool Enabled = !Bar || Bar->GetEnabled();
  const int32_t Separator = APainter->GetSeparatorWidth();
  // The last shown key has to be known beforehand, so that the loop can stop there without moving
  // on by another separator.
  int Last = -1;
  for (int K = dxksCapsLock; K <= dxksInsert; ++K)
    if (FKeyboardStates.Contains(static_cast<TkdStatusBarKeyboardState>(K))) Last = K;
  int32_t X = R.left;
  for (int K = dxksCapsLock; K <= dxksInsert; ++K) {
    const auto Key = static_cast<TkdStatusBarKeyboardState>(K);
    if (!FKeyboardStates.Contains(Key)) continue;
    const TkdStatusBarKeyStateAppearance* A = FAppearances[K].get();
    const bool Active = !Designing && IsKeyToggled(A->GetCode());
    // The same width as in GetMinWidth; change both together, or the boxes will not fill the
    // panel.
    const TRect Box{X, R.top, X + KeyCaptionWidth(ACanvas, Key) + (FFullRect ? 0 : 2), R.bottom};
    TRect Inner = Box;
    // The border shrinks Inner only; Box keeps the outer edge, from which the next key's position
    // is counted. A bar can only be reached through the panel, so FOwner is set whenever Bar is.
    if (!FFullRect && Bar) APainter->DrawPanelBorder(Bar, FOwner->GetBevel(), ACanvas, Inner);
    ACanvas->GetBrush()->SetStyle(bsClear);
    ACanvas->DrawCaptionText(Active ? A->GetActiveCaption() : A->GetInactiveCaption(), Inner, Enabled,
                             kcSingleLine | kcAlignHorzCenter | kcAlignVertCenter,
                             Active ? A->GetActiveFontColor() : A->GetInactiveFontColor());
    ACanvas->GetBrush()->SetStyle(bsSolid);
    if (K == Last) break;
    X = Box.right + Separator;
  }
}

// ---- Container --------------------------------------------------------------------------

TkdStatusBarContainerControl::TkdStatusBarContainerControl(TComponent* AOwner) : TkcControl(AOwner) {
  TControlStyle Style = GetControlStyle();
  // Lets the control serve as a parent for others at design time.
  Style.Include(csAcceptsControls);
  SetControlStyle(Style);
  // The container itself takes no part in the Tab order.
  SetTabStop(false);
}

TkdStatusBarContainerControl::~TkdStatusBarContainerControl() {
  // A container that goes away leaves its panel without a style.
  if (TkdStatusBarContainerPanelStyle* S = FPanelStyle) {
    // Both links are cut before the style is destroyed. Its destructor calls
    // SetContainer(nullptr), which then finds no container and returns; otherwise it would free
    // this control a second time.
    FPanelStyle = nullptr;
    S->FContainer = nullptr;
    if (TkdStatusBarPanel* P = S->GetOwnerPanel()) {
      // This destroys S, which is why the panel was fetched before and S is not used afterwards.
      P->FPanelStyle.reset();
      P->FPanelStyleClass = nullptr;
      P->PanelStyleChanged();
    }
  }
}

void TkdStatusBarContainerControl::PaintContent() {
  TkcCanvas* C = GetCanvasWrapper();
  TRect Client{0, 0, GetWidth(), GetHeight()};
  TkdCustomStatusBar* Bar = FPanelStyle ? FPanelStyle->GetStatusBar() : nullptr;
  if (Bar) {
    // Blend into the panel: the bar's background shifted into this control, then the
    // panel's own background.
    TRect B;
    Bar->GetClientBounds(B);
    // Puts the bar's origin where it lies as seen from this control: a bar of 0,0,400,22 and a
    // control at 100,2 give -100,-2,300,20, so a gradient continues without a break. DrawBorder
    // also shrinks B, which is not needed any more.
    OffsetRect(&B, -GetLeft(), -GetTop());
    Bar->GetPainter()->DrawBorder(Bar, C, B);
    Bar->GetPainter()->FillPanelBackground(Bar, FPanelStyle->GetOwnerPanel(), C, Client);
  } else {
    C->FillSolid(Client, clBtnFace);
  }
}

TkdStatusBarContainerPanelStyle::TkdStatusBarContainerPanelStyle(TkdStatusBarPanel* AOwner)
    : TkdStatusBarPanelStyle(AOwner) {
  TkdCustomStatusBar* Bar = GetStatusBar();
  // While the bar is loading, reading, being destroyed or in an update, no control is made and the
  // style stays without one until SetContainer is called.
  if (Bar && !BarIsBusy(Bar)) {
    // Owned by the bar's owner but parented to the bar, so the bar shows it without owning it.
    auto* C = new TkdStatusBarContainerControl(Bar->GetOwner());
    // The panel's ID keeps the names apart: a bar named Bar and panel ID 3 give BarContainer3.
    // Assign finds containers by this name; an unnamed bar leaves it empty.
    if (!Bar->GetName().empty()) C->SetName(Bar->GetName() + "Container" + std::to_string(AOwner->GetID()));
    C->SetParent(Bar);
    SetContainer(C);
  }
}

TkdStatusBarContainerPanelStyle::~TkdStatusBarContainerPanelStyle() { SetContainer(nullptr); }

// A container that comes from an ancestor form cannot be deleted in the descendant, so neither may
// its panel style.
bool TkdStatusBarContainerPanelStyle::CanDelete() const {
  return !(FContainer && FContainer->GetComponentState().Contains(csAncestor));
}

void TkdStatusBarContainerPanelStyle::SetAlignControl(bool Value) {
  if (FAlignControl == Value) return;
  FAlignControl = Value;
  Changed();
}

void TkdStatusBarContainerPanelStyle::SetContainer(TkdStatusBarContainerControl* Value) {
  if (FContainer == Value) return;
  if (Value) {
    // A container that is replaced is only unlinked, not freed.
    if (FContainer) FContainer->FPanelStyle = nullptr;
    FContainer = Value;
    FContainer->FPanelStyle = this;
    Changed();
    return;
  }
  TkdStatusBarContainerControl* Old = FContainer;
  // Both links go before the control is freed, because its destructor would otherwise reset the
  // panel's style, which may be the very object running this code.
  FContainer = nullptr;
  Old->FPanelStyle = nullptr;
  // With a busy bar, or none, the control is only unlinked and stays alive.
  if (!BarIsBusy(GetStatusBar())) TObject::Free(Old);
}

void TkdStatusBarContainerPanelStyle::VisibilityChanged() {
  if (FContainer && FOwner) FContainer->SetVisible(FOwner->GetVisible());
}

// The child control gets its place during painting, so it follows each change of the panel's
// rectangle.
void TkdStatusBarContainerPanelStyle::DrawContent(TkcCanvas* ACanvas, TRect R, TkdStatusBarPainterClass APainter) {
  TkdStatusBarPanelStyle::DrawContent(ACanvas, R, APainter);
  if (!FContainer) return;
  // Comes after the background is filled, so the panel is painted under the size grip too, but the
  // control stays clear of it.
  AdjustContentRect(R);
  const TRect Now{FContainer->GetLeft(), FContainer->GetTop(), FContainer->GetLeft() + FContainer->GetWidth(),
                  FContainer->GetTop() + FContainer->GetHeight()};
  // Bounds are set only when they differ; setting them on each paint could cause another paint.
  // Sizes below zero, as on a panel narrower than the grip, become 0.
  if (Now.left != R.left || Now.top != R.top || Now.right != R.right || Now.bottom != R.bottom)
    FContainer->SetBounds(R.left, R.top, std::max<int32_t>(0, R.right - R.left),
                          std::max<int32_t>(0, R.bottom - R.top));
  // Each child is stretched over the whole container, so several children would lie on top of each
  // other. At design time they stay where they were put.
  if (FAlignControl && !BarIsDesigning(GetStatusBar()))
    for (int32_t I = 0; I < FContainer->GetControlCount(); ++I) {
      TControl* Child = FContainer->GetControl(I);
      if (Child->GetLeft() != 0 || Child->GetTop() != 0 || Child->GetWidth() != FContainer->GetWidth() ||
          Child->GetHeight() != FContainer->GetHeight())
        Child->SetBounds(0, 0, FContainer->GetWidth(), FContainer->GetHeight());
    }
}

// The control itself is not copied. The container of the same name, ignoring case, is looked up
// among the controls of this style's own bar, and the last match counts. If there is none, the
// present container stays.
void TkdStatusBarContainerPanelStyle::Assign(TPersistent* Source) {
  TkdStatusBarPanelStyle::Assign(Source);
  if (auto* Src = dynamic_cast<TkdStatusBarContainerPanelStyle*>(Source)) {
    FAlignControl = Src->FAlignControl;
    TkdStatusBarContainerControl* Found = nullptr;
    TkdCustomStatusBar* Bar = GetStatusBar();
    if (Src->FContainer && Bar)
      for (int32_t I = 0; I < Bar->GetControlCount(); ++I)
        if (auto* C = dynamic_cast<TkdStatusBarContainerControl*>(Bar->GetControl(I));
            C && SameText(C->GetName(), Src->FContainer->GetName()))
          Found = C;
    if (Found) SetContainer(Found);
    Changed();
  }
}
