// Edit styles and style controllers: settings assigned locally in a style, or inherited
// from the editor's controller, the default controller, then the built-in defaults.
#include <algorithm>

#include "dataeditors/kdEditor.h"

// Resolves the look of an editor and tells editors when it changes. A style getter returns the
// local value if its flag is assigned; otherwise it asks the editor's own controller, then the
// default one, then a constant. In the other direction, a controller setter runs NotifyAll, which
// walks the linked editors and calls StyleChanged on those that take their settings from this
// controller. Links are plain pointers that own nothing, so an editor has to be unlinked before it
// goes away. BeginUpdate and EndUpdate must be paired, as notifications are held back while the
// count is above zero.
KLV_CLASS_IMPL(TkdStyleController)
KLV_CLASS_IMPL(TkdEditStyleController)
KLV_CLASS_IMPL(TkdEditStyle)

// ---------------------------------------------------------------------------------------
// TkdStyleController

TkdStyleController::TkdStyleController(TComponent* AOwner) : TComponent(AOwner) {}

TkdStyleController::~TkdStyleController() {
  // Editors that still name this controller forget it (they are told through the free
  // notification too; this covers the default controller, which nothing owns).
  for (TkdInplaceEdit* Edit : std::vector<TkdInplaceEdit*>(FLinks))
    if (Edit->GetStyleController() == this) Edit->SetStyleController(nullptr);
}

// A repeated add is ignored, so an editor is notified once per change and a single RemoveLink ends
// the link.
void TkdStyleController::AddLink(TkdInplaceEdit* Edit) {
  if (std::find(FLinks.begin(), FLinks.end(), Edit) == FLinks.end()) FLinks.push_back(Edit);
}

void TkdStyleController::RemoveLink(TkdInplaceEdit* Edit) {
  auto It = std::find(FLinks.begin(), FLinks.end(), Edit);
  if (It != FLinks.end()) FLinks.erase(It);
}

// The event comes last: the derived version calls this after StyleChanged, so a handler sees an
// editor that already knows of the change.
void TkdStyleController::NotifyLink(TkdInplaceEdit* Edit) {
  if (OnStyleChanged) OnStyleChanged(this, Edit);
}

void TkdStyleController::BeginUpdate() { ++FUpdateCount; }

// Pairs may be nested: going from 2 to 1 stays silent, from 1 to 0 notifies once, even if no
// setting changed. An extra call leaves the count at 0 and still notifies.
void TkdStyleController::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
  NotifyAll();
}

// Setters are silent while csLoading is set, so this one notification stands for all the values
// read. The base call comes first, because NotifyAll checks that state.
void TkdStyleController::Loaded() {
  TComponent::Loaded();
  NotifyAll();
}

void TkdStyleController::NotifyAll() {
  if (FUpdateCount > 0 || ComponentState().Contains(csLoading)) return;
  // A notified editor may unlink itself (or others): walk a copy, skipping the gone.
  std::vector<TkdInplaceEdit*> Links(FLinks);
  // The pointer is looked up in the live list before it is used, so an editor destroyed and
  // unlinked by an earlier notification is not touched. Editors linked during the walk are not in
  // the copy and wait for the next change.
  for (TkdInplaceEdit* Edit : Links)
    if (std::find(FLinks.begin(), FLinks.end(), Edit) != FLinks.end()) NotifyLink(Edit);
}

// ---------------------------------------------------------------------------------------
// TkdEditStyleController

TkdEditStyleController::TkdEditStyleController(TComponent* AOwner) : TkdStyleController(AOwner) {}

// The default controller is linked to every style's editor, including those that name another
// controller; these are skipped here, as their settings come from elsewhere. An editor without a
// controller passes.
void TkdEditStyleController::NotifyLink(TkdInplaceEdit* Edit) {
  if (Edit->GetStyleController() != nullptr && Edit->GetStyleController() != this) return;
  Edit->StyleChanged();
  TkdStyleController::NotifyLink(Edit);
}

// The same values are the last fallback in the Inherited getters of TkdEditStyle; change both
// together. The update pair turns up to seven notifications into one.
void TkdEditStyleController::RestoreDefaults() {
  BeginUpdate();
  SetBorderColor(clWindowFrame);
  SetBorderStyle(xbs3D);
  SetButtonStyle(btsDefault);
  SetButtonTransparence(ebtNone);
  SetEdges(kdAllEdges);
  SetHotTrack(false);
  SetShadow(false);
  EndUpdate();
}

// Only another edit style controller is copied here; any other source, a TkdEditStyle included,
// goes to the base. OnStyleChanged and the links are not copied.
void TkdEditStyleController::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TkdEditStyleController*>(Source)) {
    BeginUpdate();
    SetBorderColor(Src->FBorderColor);
    SetBorderStyle(Src->FBorderStyle);
    SetButtonStyle(Src->FButtonStyle);
    SetButtonTransparence(Src->FButtonTransparence);
    SetEdges(Src->FEdges);
    SetHotTrack(Src->FHotTrack);
    SetShadow(Src->FShadow);
    EndUpdate();
    return;
  }
  TkdStyleController::Assign(Source);
}

// Setting an equal value returns early and notifies nobody. NotifyAll itself checks for an open
// update, so the setters need not.
#define KD_CONTROLLER_SETTER(Name, Type)               \
  void TkdEditStyleController::Set##Name(Type Value) { \
    if (F##Name == Value) return;                      \
    F##Name = Value;                                   \
    NotifyAll();                                       \
  }
KD_CONTROLLER_SETTER(BorderColor, TColor)
KD_CONTROLLER_SETTER(BorderStyle, TkdEditBorderStyle)
KD_CONTROLLER_SETTER(ButtonStyle, TkdEditButtonViewStyle)
KD_CONTROLLER_SETTER(ButtonTransparence, TkdEditButtonTransparence)
KD_CONTROLLER_SETTER(Edges, TkdEditEdges)
KD_CONTROLLER_SETTER(HotTrack, bool)
KD_CONTROLLER_SETTER(Shadow, bool)
#undef KD_CONTROLLER_SETTER

namespace {
// The default controller lives from the first use to the end of the program.
struct TDefaultControllerHolder {
  std::unique_ptr<TkdEditStyleController> Controller = std::make_unique<TkdEditStyleController>(nullptr);
  bool Alive = true;
  ~TDefaultControllerHolder() {
    // reset empties the pointer before it deletes the controller, so code that asks for the
    // default controller during the deletion gets null.
    Controller.reset();
    Alive = false;
  }
};
// A local static is built at the first call, so a style created during static initialisation in
// another source file still finds the controller.
TDefaultControllerHolder& DefaultHolder() {
  static TDefaultControllerHolder Holder;
  return Holder;
}
}  // namespace

// Null while the program shuts down, so callers have to check the result.
TkdEditStyleController* DefaultEditStyleController() {
  TDefaultControllerHolder& H = DefaultHolder();
  return H.Alive ? H.Controller.get() : nullptr;
}

// ---------------------------------------------------------------------------------------
// TkdEditStyle

TkdEditStyle::TkdEditStyle(TkdInplaceEdit* AEdit) : FEdit(AEdit) {
  // The link is made even if the editor names its own controller, so it is already in place when
  // that controller is removed. A style without an editor has no link and notifies nobody.
  if (FEdit)
    if (TkdEditStyleController* D = DefaultEditStyleController()) D->AddLink(FEdit);
}

// Without this the default controller, which outlives most editors, would keep a pointer to a
// destroyed one.
TkdEditStyle::~TkdEditStyle() {
  if (FEdit)
    if (TkdEditStyleController* D = DefaultEditStyleController()) D->RemoveLink(FEdit);
}

void TkdEditStyle::Changed() {
  if (FEdit) FEdit->StyleChanged();
}

TkdEditStyleController* TkdEditStyle::DefaultController() const { return DefaultEditStyleController(); }

// Asked anew at each read and not cached, so a change of the editor's controller shows at the next
// read.
TkdEditStyleController* TkdEditStyle::SourceController() const {
  if (FEdit && FEdit->GetStyleController()) return FEdit->GetStyleController();
  return DefaultController();
}

// The constant serves only when there is no controller at all; the other Inherited getters work
// the same way.
TColor TkdEditStyle::InheritedBorderColor() const {
  TkdEditStyleController* C = SourceController();
  return C ? C->GetBorderColor() : clWindowFrame;
}
TkdEditBorderStyle TkdEditStyle::InheritedBorderStyle() const {
  TkdEditStyleController* C = SourceController();
  return C ? C->GetBorderStyle() : xbs3D;
}
TkdEditButtonViewStyle TkdEditStyle::InheritedButtonStyle() const {
  TkdEditStyleController* C = SourceController();
  return C ? C->GetButtonStyle() : btsDefault;
}
TkdEditButtonTransparence TkdEditStyle::InheritedButtonTransparence() const {
  TkdEditStyleController* C = SourceController();
  return C ? C->GetButtonTransparence() : ebtNone;
}
TkdEditEdges TkdEditStyle::InheritedEdges() const {
  TkdEditStyleController* C = SourceController();
  return C ? C->GetEdges() : kdAllEdges;
}
bool TkdEditStyle::InheritedHotTrack() const {
  TkdEditStyleController* C = SourceController();
  return C ? C->GetHotTrack() : false;
}
bool TkdEditStyle::InheritedShadow() const {
  TkdEditStyleController* C = SourceController();
  return C ? C->GetShadow() : false;
}

// Clears only the flags. The fields keep their old values, but the getters no longer look at them.
void TkdEditStyle::RestoreDefaults() {
  FAssignedValues = TkdEditStyleValues();
  Changed();
}

// Setting a flag here brings back whatever its field holds: a border colour set earlier and then
// unassigned returns when svBorderColor is included again.
void TkdEditStyle::SetAssignedValues(TkdEditStyleValues Value) {
  if (FAssignedValues == Value) return;
  FAssignedValues = Value;
  Changed();
}

// A value equal to the inherited one is still recorded as local. With the controller's shadow off,
// SetShadow(false) assigns svShadow, and turning the controller's shadow on later no longer
// reaches this style.
#define KD_STYLE_PROPERTY(Name, Type)                                                                               \
  Type TkdEditStyle::Get##Name() const { return FAssignedValues.Contains(sv##Name) ? F##Name : Inherited##Name(); } \
  void TkdEditStyle::Set##Name(Type Value) {                                                                        \
    if (FAssignedValues.Contains(sv##Name) && F##Name == Value) return;                                             \
    F##Name = Value;                                                                                                \
    FAssignedValues.Include(sv##Name);                                                                              \
    Changed();                                                                                                      \
  }
KD_STYLE_PROPERTY(BorderColor, TColor)
KD_STYLE_PROPERTY(BorderStyle, TkdEditBorderStyle)
KD_STYLE_PROPERTY(ButtonStyle, TkdEditButtonViewStyle)
KD_STYLE_PROPERTY(ButtonTransparence, TkdEditButtonTransparence)
KD_STYLE_PROPERTY(Edges, TkdEditEdges)
KD_STYLE_PROPERTY(HotTrack, bool)
KD_STYLE_PROPERTY(Shadow, bool)
#undef KD_STYLE_PROPERTY

void TkdEditStyle::Assign(TPersistent* Source) {
  // Reads through the getters, so settings the source merely inherits become local here.
  // Afterwards all seven are assigned and this style stops following its controllers. Each setter
  // that changes something notifies the editor separately.
  if (auto* Src = dynamic_cast<TkdEditStyle*>(Source)) {
    SetBorderColor(Src->GetBorderColor());
    SetBorderStyle(Src->GetBorderStyle());
    SetButtonStyle(Src->GetButtonStyle());
    SetButtonTransparence(Src->GetButtonTransparence());
    SetEdges(Src->GetEdges());
    SetHotTrack(Src->GetHotTrack());
    SetShadow(Src->GetShadow());
    return;
  }
  TPersistent::Assign(Source);
}
