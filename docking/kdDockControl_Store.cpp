// The dock layout store: the whole dock arrangement of a form as registry sections (one
// subkey per dock control, named by its index in the controller's list, children linked
// by "Children<i>" values), written in one batch and read back all or nothing.
#include <algorithm>
#include <map>
#include <set>

#include "classlib/Format.h"
#include "classlib/Scopes.h"
#include "classlib/Strings.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockPanel.h"

namespace {
// The library's site classes are found by name when a stored layout is read.
struct TRegisterSites {
  TRegisterSites() {
    RegisterClasses({TkdLayoutDockSite::StaticClass(), TkdContainerDockSite::StaticClass(),
                     TkdTabContainerDockSite::StaticClass(), TkdSideContainerDockSite::StaticClass(),
                     TkdVertContainerDockSite::StaticClass(), TkdHorizContainerDockSite::StaticClass(),
                     TkdFloatDockSite::StaticClass(), TkdDockSite::StaticClass(), TkdDockingManager::StaticClass()});
  }
} GRegisterSites;

constexpr int32_t kMaxChildren = 4096;
constexpr int32_t kMaxExtent = 100000;

void WriteTypes(TRegistryIniFile* Ini, const std::string& S, const char* Prefix, TkdDockingTypes T) {
  std::string P = Prefix;
  Ini->WriteBool(S, P + "Left", T.Contains(dtLeft));
  Ini->WriteBool(S, P + "Top", T.Contains(dtTop));
  Ini->WriteBool(S, P + "Right", T.Contains(dtRight));
  Ini->WriteBool(S, P + "Bottom", T.Contains(dtBottom));
  Ini->WriteBool(S, P + "Client", T.Contains(dtClient));
}

TkdDockingTypes ReadTypes(TRegistryIniFile* Ini, const std::string& S, const char* Prefix, TkdDockingTypes Cur) {
  std::string P = Prefix;
  TkdDockingTypes T;
  auto Read = [&](const char* Side, TkdDockingType Type) {
    if (Ini->ReadBool(S, P + Side, Cur.Contains(Type))) T.Include(Type);
  };
  Read("Left", dtLeft);
  Read("Top", dtTop);
  Read("Right", dtRight);
  Read("Bottom", dtBottom);
  Read("Client", dtClient);
  return T;
}

void WriteChildren(TRegistryIniFile* Ini, const std::string& S, TkdCustomDockControl* C) {
  Ini->WriteInteger(S, "ChildCount", C->GetChildCount());
  for (int32_t I = 0; I < C->GetChildCount(); ++I)
    Ini->WriteString(S, "Children" + std::to_string(I),
                     std::to_string(kdDockingController()->IndexOfDockControl(C->GetChild(I))));
}

void SaveChildSections(TRegistryIniFile* Ini, TkdCustomDockControl* C) {
  for (int32_t I = 0; I < C->GetChildCount(); ++I) kdDockingController()->SaveControlToCustomIni(Ini, C->GetChild(I));
}

bool InRange(int32_t V, int32_t Lo, int32_t Hi) { return V >= Lo && V <= Hi; }

// Set while a stored layout that names the arrangement as it stands is read onto it: the
// controls keep their places (and their windows) and take the stored values only.
bool GReadingInPlace = false;

// Whether Section describes C as it stands: a dock site, a layout site, a tab container or
// a panel of the same class and name, docked the same way, with the same children in the
// same order; nothing auto-hidden.
bool DescribesAsItStands(TRegistryIniFile* Ini, const std::string& Section, TkdCustomDockControl* C, bool Root,
                         int32_t Depth) {
  const TClass Class = C->ClassType();
  if (Depth > 64 || Ini->ReadString(Section, "ClassName", "") != Class->ClassName()) return false;
  if (Class != TkdDockSite::StaticClass() && Class != TkdLayoutDockSite::StaticClass() &&
      Class != TkdTabContainerDockSite::StaticClass() && Class != TkdDockPanel::StaticClass())
    return false;
  if (Ini->ReadString(Section, "Name", "") != C->GetName()) return false;
  if (C->GetAutoHide() || Ini->ReadBool(Section, "AutoHide", false)) return false;
  // The permissions as they are: a setter that refused the present docking would move the
  // control while it is read.
  if (ReadTypes(Ini, Section, "AllowDockClients", C->GetAllowDockClients()) != C->GetAllowDockClients()) return false;
  if (!Root && (ReadTypes(Ini, Section, "AllowDock", C->GetAllowDock()) != C->GetAllowDock() ||
                Ini->ReadBool(Section, "AllowFloating", C->GetAllowFloating()) != C->GetAllowFloating() ||
                Ini->ReadBool(Section, "Dockable", C->GetDockable()) != C->GetDockable()))
    return false;
  if (!Root && Ini->ReadInteger(Section, "DockType", 0) != C->GetDockType()) return false;
  if (Ini->ReadInteger(Section, "ChildCount", 0) != C->GetChildCount()) return false;
  for (int32_t I = 0; I < C->GetChildCount(); ++I)
    if (!DescribesAsItStands(Ini, Ini->ReadString(Section, "Children" + std::to_string(I), ""), C->GetChild(I), false,
                             Depth + 1))
      return false;
  return true;
}

// A child of a control being read: in place, the one standing there; else found by name
// or made.
void LoadChild(TRegistryIniFile* Ini, TCustomForm* AForm, const std::string& Section, TkdCustomDockControl* Parent,
               int32_t Index) {
  const std::string Child = Ini->ReadString(Section, "Children" + std::to_string(Index), "");
  if (GReadingInPlace)
    Parent->GetChild(Index)->LoadLayoutFromCustomIni(Ini, AForm, Child, Parent);
  else
    kdDockingController()->LoadControlFromCustomIni(Ini, AForm, Child, Parent);
}

// ---------------------------------------------------------------------------------------
// Checking a stored layout before anything changes.

struct TSectionCheck {
  TRegistryIniFile* Ini;
  TCustomForm* Form;
  std::set<std::string> Sections;  // lower-case names of the key's subkeys
  std::set<std::string> Reached;
  std::set<std::string> Names;

  [[noreturn]] static void Fail(const std::string& ClassName) {
    throw EkdDockingError(Format(kd::sCreateLayoutInternalError, {ClassName}));
  }

  static std::string Lower(std::string S) {
    std::transform(S.begin(), S.end(), S.begin(), [](unsigned char C) { return static_cast<char>(std::tolower(C)); });
    return S;
  }

  TClass ClassOf(const std::string& Section) {
    std::string Name = Ini->ReadString(Section, "ClassName", "");
    TClass C = Name.empty() ? nullptr : GetClass(Name);
    if (!C || !C->InheritsFrom(TkdCustomDockControl::StaticClass()))
      throw EClassNotFound(Format("Class %s not found", {Name}));
    return C;
  }

  // One section and the sections below it. Root: a dock site or float site.
  void Check(const std::string& Section, TClass Parent, TClass Root, bool AutoHiddenAbove, int32_t Depth) {
    if (Depth > 64) Fail("TkdCustomDockControl");
    // A section that is not there reads as one without a class.
    TClass C = ClassOf(Section);
    std::string Key = Lower(Section);
    if (!Sections.count(Key) || !Reached.insert(Key).second) Fail(C->ClassName());
    const std::string& CN = C->ClassName();
    const bool IsDockSite = C->InheritsFrom(TkdDockSite::StaticClass());
    const bool IsFloatSite = C->InheritsFrom(TkdFloatDockSite::StaticClass());
    const bool IsLayout = C->InheritsFrom(TkdLayoutDockSite::StaticClass());
    const bool IsTab = C->InheritsFrom(TkdTabContainerDockSite::StaticClass());
    const bool IsSide = C->InheritsFrom(TkdSideContainerDockSite::StaticClass());
    const bool IsPanel = C->InheritsFrom(TkdDockPanel::StaticClass());
    if (!(IsDockSite || IsFloatSite || IsLayout || IsTab || IsSide || IsPanel)) Fail(CN);
    if (C->InheritsFrom(TkdContainerDockSite::StaticClass()) && !IsTab && !IsSide) Fail(CN);
    // Where the class may stand. A root dock site is one of the form's own: a stored
    // one that names none would be made anew on every load (and saved with the others).
    if (!Parent) {
      if (!IsDockSite && !IsFloatSite) Fail(CN);
      if (IsDockSite) {
        TComponent* Own = Form ? Form->FindComponent(Ini->ReadString(Section, "Name", "")) : nullptr;
        if (Ini->ReadString(Section, "Name", "").empty() || !dynamic_cast<TkdDockSite*>(Own)) Fail(CN);
      }
    } else {
      if (IsDockSite || IsFloatSite) Fail(CN);
      const bool ParentSite =
          Parent->InheritsFrom(TkdDockSite::StaticClass()) || Parent->InheritsFrom(TkdLayoutDockSite::StaticClass());
      const bool ParentTab = Parent->InheritsFrom(TkdTabContainerDockSite::StaticClass());
      const bool ParentSide = Parent->InheritsFrom(TkdSideContainerDockSite::StaticClass());
      if (IsLayout && !ParentSite) Fail(CN);
      if (ParentTab && !(IsPanel || IsSide)) Fail(CN);
      if (ParentSide && !(IsPanel || IsTab || IsSide)) Fail(CN);
    }
    // The name: free, or a dock control of this form of the same class.
    std::string Name = Ini->ReadString(Section, "Name", "");
    if (!Name.empty()) {
      if (!TComponent::IsValidIdent(Name) || !Names.insert(Lower(Name)).second) Fail(CN);
      if (Form)
        if (TComponent* Existing = Form->FindComponent(Name)) {
          if (!dynamic_cast<TkdCustomDockControl*>(Existing)) throw EInvalidCast(SInvalidCast);
          if (Existing->ClassType() != C) Fail(CN);
        }
    }
    // Values in range.
    int32_t Type = Ini->ReadInteger(Section, "DockType", 0);
    if (!InRange(Type, 0, 5)) Fail(CN);
    if (Parent && Type == dtNone) Fail(CN);
    for (const char* V : {"Width", "Height", "OriginalWidth", "OriginalHeight"})
      if (!InRange(Ini->ReadInteger(Section, V, 0), 0, kMaxExtent)) Fail(CN);
    int32_t Count = Ini->ReadInteger(Section, "ChildCount", 0);
    if (!InRange(Count, 0, kMaxChildren)) Fail(CN);
    // Child counts the tree allows.
    if (IsPanel && Count != 0) Fail(CN);
    if ((IsDockSite || IsLayout) && Count != 0 && Count != 2) Fail(CN);
    if (IsFloatSite && Count != 1) Fail(CN);
    if ((IsTab || IsSide) && Count < 2) Fail(CN);
    if (IsTab || IsSide) {
      if (!InRange(Ini->ReadInteger(Section, "ActiveChildIndex", -1), -1, Count - 1)) Fail(CN);
      if (IsTab && !InRange(Ini->ReadInteger(Section, "TabsPosition", 0), 0, 1)) Fail(CN);
    }
    if (Parent && Parent->InheritsFrom(TkdTabContainerDockSite::StaticClass()) && Type != dtClient) Fail(CN);
    // Auto-hide only for a panel or container under a dock site, never nested.
    bool AutoHide = Ini->ReadBool(Section, "AutoHide", false);
    if (AutoHide) {
      if (!(IsPanel || IsTab || IsSide) || !Root || !Root->InheritsFrom(TkdDockSite::StaticClass()) || AutoHiddenAbove)
        Fail(CN);
      if (!InRange(Ini->ReadInteger(Section, "AutoHidePosition", ahpUndefined), 0, 4)) Fail(CN);
    }
    std::vector<std::string> Children;
    for (int32_t I = 0; I < Count; ++I)
      Children.push_back(Ini->ReadString(Section, "Children" + std::to_string(I), ""));
    if ((IsDockSite || IsLayout) && Count == 2) {
      // A layout site first (the earlier content, as the client), the newest control at a
      // side; or, when the layout site is empty, the first control docked into the empty
      // site as its client (any site takes one so, an auto-size site only so).
      TClass First = ClassOf(Children[0]);
      if (!First->InheritsFrom(TkdLayoutDockSite::StaticClass()) ||
          Ini->ReadInteger(Children[0], "DockType", 0) != dtClient)
        Fail(CN);
      int32_t T1 = Ini->ReadInteger(Children[1], "DockType", 0);
      const bool AutoSizeSite = IsDockSite && Ini->ReadBool(Section, "AutoSize", false);
      const bool ClientAllowed = AutoSizeSite || Ini->ReadInteger(Children[0], "ChildCount", 0) == 0;
      if (!InRange(T1, ClientAllowed ? dtClient : dtLeft, dtBottom)) Fail(CN);
    }
    for (const std::string& Child : Children) Check(Child, C, Root ? Root : C, AutoHiddenAbove || AutoHide, Depth + 1);
  }
};
}  // namespace

// ---------------------------------------------------------------------------------------
// Per control

void TkdCustomDockControl::SaveBaseLayoutValues(TRegistryIniFile* Ini, const std::string& Section) {
  Ini->WriteInteger(Section, "DockType", FDockType);
  WriteTypes(Ini, Section, "AllowDock", FAllowDock);
  WriteTypes(Ini, Section, "AllowDockClients", FAllowDockClients);
  Ini->WriteBool(Section, "AllowFloating", FAllowFloating);
  Ini->WriteBool(Section, "CaptionButtonClose", FCaptionButtons.Contains(cbClose));
  Ini->WriteBool(Section, "CaptionButtonHide", FCaptionButtons.Contains(cbHide));
  Ini->WriteBool(Section, "CaptionButtonMaximize", FCaptionButtons.Contains(cbMaximize));
  Ini->WriteBool(Section, "Dockable", FDockable);
  Ini->WriteInteger(Section, "Width", GetWidth());
  Ini->WriteInteger(Section, "Height", GetHeight());
  Ini->WriteInteger(Section, "OriginalWidth", FOriginalWidth);
  Ini->WriteInteger(Section, "OriginalHeight", FOriginalHeight);
  Ini->WriteBool(Section, "Visible", GetVisible());
  Ini->WriteBool(Section, "AutoHide", FAutoHide);
}

void TkdCustomDockControl::SaveLayoutToCustomIni(TRegistryIniFile* Ini, const std::string& Section) {
  WriteChildren(Ini, Section, this);
  SaveBaseLayoutValues(Ini, Section);
  if (FAutoHide) Ini->WriteInteger(Section, "AutoHidePosition", FAutoHidePosition);
  SaveChildSections(Ini, this);
}

void TkdCustomDockControl::LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* AForm,
                                                   const std::string& Section, TkdCustomDockControl* AParent) {
  TUpdateScope Lock(this);
  auto T = static_cast<TkdDockingType>(Ini->ReadInteger(Section, "DockType", 0));
  SetAllowDock(ReadTypes(Ini, Section, "AllowDock", FAllowDock));
  SetAllowDockClients(ReadTypes(Ini, Section, "AllowDockClients", FAllowDockClients));
  SetAllowFloating(Ini->ReadBool(Section, "AllowFloating", FAllowFloating));
  TkdCaptionButtons B;
  if (Ini->ReadBool(Section, "CaptionButtonClose", FCaptionButtons.Contains(cbClose))) B.Include(cbClose);
  if (Ini->ReadBool(Section, "CaptionButtonHide", FCaptionButtons.Contains(cbHide))) B.Include(cbHide);
  if (Ini->ReadBool(Section, "CaptionButtonMaximize", FCaptionButtons.Contains(cbMaximize))) B.Include(cbMaximize);
  SetCaptionButtons(B);
  SetDockable(Ini->ReadBool(Section, "Dockable", FDockable));
  SetWidth(Ini->ReadInteger(Section, "Width", GetWidth()));
  SetHeight(Ini->ReadInteger(Section, "Height", GetHeight()));
  FOriginalWidth = Ini->ReadInteger(Section, "OriginalWidth", FOriginalWidth);
  FOriginalHeight = Ini->ReadInteger(Section, "OriginalHeight", FOriginalHeight);
  SetVisible(Ini->ReadBool(Section, "Visible", GetVisible()));
  if (AParent && !GReadingInPlace) {
    // The permission setters above may have floated a docked control: a control is
    // never put into a second parent.
    if (FParentDockControl) UnDock();
    if (FParentDockControl) ExcludeFromDock();
    IncludeToDock(AParent, T, -1);
  }
  int32_t Count = Ini->ReadInteger(Section, "ChildCount", 0);
  for (int32_t I = 0; I < Count; ++I) LoadChild(Ini, AForm, Section, this, I);
  FAutoHide = Ini->ReadBool(Section, "AutoHide", false);
  if (FAutoHide)
    if (TkdDockSite* Site = GetDockSite()) {
      FAutoHidePosition = static_cast<TkdAutoHidePosition>(Ini->ReadInteger(Section, "AutoHidePosition", ahpUndefined));
      if (FAutoHidePosition == ahpUndefined) FAutoHidePosition = GetAutoHidePositionFor(this);
      Site->RegisterAutoHideDockControl(this, FAutoHidePosition);
    }
}

void TkdContainerDockSite::SaveLayoutToCustomIni(TRegistryIniFile* Ini, const std::string& Section) {
  // The container's own value goes after the base values and before the children's
  // sections; the children follow last, as for every control.
  WriteChildren(Ini, Section, this);
  SaveBaseLayoutValues(Ini, Section);
  if (FAutoHide) Ini->WriteInteger(Section, "AutoHidePosition", FAutoHidePosition);
  Ini->WriteInteger(Section, "ActiveChildIndex", GetActiveChildIndex());
  SaveContainerValues(Ini, Section);
  SaveChildSections(Ini, this);
}

void TkdContainerDockSite::SaveContainerValues(TRegistryIniFile* Ini, const std::string& Section) {}

void TkdContainerDockSite::LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* AForm,
                                                   const std::string& Section, TkdCustomDockControl* AParent) {
  inherited::LoadLayoutFromCustomIni(Ini, AForm, Section, AParent);
  SetActiveChildIndex(Ini->ReadInteger(Section, "ActiveChildIndex", -1));
}

void TkdTabContainerDockSite::SaveContainerValues(TRegistryIniFile* Ini, const std::string& Section) {
  Ini->WriteBool(Section, "ShowCaption", FShowCaption);
  Ini->WriteInteger(Section, "TabsPosition", FTabsPosition);
  Ini->WriteBool(Section, "TabsScroll", FTabsScroll);
}

void TkdTabContainerDockSite::SaveLayoutToCustomIni(TRegistryIniFile* Ini, const std::string& Section) {
  inherited::SaveLayoutToCustomIni(Ini, Section);
}

void TkdTabContainerDockSite::LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* AForm,
                                                      const std::string& Section, TkdCustomDockControl* AParent) {
  inherited::LoadLayoutFromCustomIni(Ini, AForm, Section, AParent);
  SetShowCaption(Ini->ReadBool(Section, "ShowCaption", FShowCaption));
  SetTabsPosition(static_cast<TkdTabContainerTabsPosition>(Ini->ReadInteger(Section, "TabsPosition", 0) ? 1 : 0));
  SetTabsScroll(Ini->ReadBool(Section, "TabsScroll", true));
}

void TkdDockSite::SaveLayoutToCustomIni(TRegistryIniFile* Ini, const std::string& Section) {
  WriteChildren(Ini, Section, this);
  WriteTypes(Ini, Section, "AllowDockClients", FAllowDockClients);
  Ini->WriteInteger(Section, "Width", GetWidth());
  Ini->WriteInteger(Section, "Height", GetHeight());
  Ini->WriteInteger(Section, "OriginalWidth", FOriginalWidth);
  Ini->WriteInteger(Section, "OriginalHeight", FOriginalHeight);
  Ini->WriteBool(Section, "Visible", GetVisible());
  Ini->WriteBool(Section, "AutoSize", FAutoSize);
  SaveChildSections(Ini, this);
}

void TkdDockSite::LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* AForm, const std::string& Section,
                                          TkdCustomDockControl* AParent) {
  TUpdateScope Lock(this);
  SetAllowDockClients(ReadTypes(Ini, Section, "AllowDockClients", FAllowDockClients));
  SetVisible(Ini->ReadBool(Section, "Visible", GetVisible()));
  int32_t Count = Ini->ReadInteger(Section, "ChildCount", 0);
  for (int32_t I = 0; I < Count; ++I) LoadChild(Ini, AForm, Section, this, I);
  const int32_t W = Ini->ReadInteger(Section, "Width", GetWidth());
  const int32_t H = Ini->ReadInteger(Section, "Height", GetHeight());
  SetWidth(W);
  SetHeight(H);
  FOriginalWidth = Ini->ReadInteger(Section, "OriginalWidth", FOriginalWidth);
  FOriginalHeight = Ini->ReadInteger(Section, "OriginalHeight", FOriginalHeight);
  // The stored setting holds whatever the site is now: the setter would refuse to switch
  // auto-size on over the children just read. An auto-size site with children takes the
  // size it was stored with, which was its auto-size then.
  FAutoSize = Ini->ReadBool(Section, "AutoSize", FAutoSize);
  if (FAutoSize && GetChildCount() > 0) SetAutoSizeBounds(W, H);
  AdjustAutoSize();
}

void TkdFloatDockSite::SaveLayoutToCustomIni(TRegistryIniFile* Ini, const std::string& Section) {
  // The float position follows the base values, before the child's section.
  WriteChildren(Ini, Section, this);
  SaveBaseLayoutValues(Ini, Section);
  TPoint P{0, 0};
  if (FFloatForm) P = TPoint{FFloatForm->GetLeft(), FFloatForm->GetTop()};
  Ini->WriteInteger(Section, "FloatLeft", P.x);
  Ini->WriteInteger(Section, "FloatTop", P.y);
  SaveChildSections(Ini, this);
}

void TkdFloatDockSite::LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* AForm, const std::string& Section,
                                               TkdCustomDockControl* AParent) {
  TkdCustomDockSite::LoadLayoutFromCustomIni(Ini, AForm, Section, AParent);
  TPoint Cur{0, 0};
  if (FFloatForm) Cur = TPoint{FFloatForm->GetLeft(), FFloatForm->GetTop()};
  int32_t X = Ini->ReadInteger(Section, "FloatLeft", Cur.x);
  int32_t Y = Ini->ReadInteger(Section, "FloatTop", Cur.y);
  int32_t W = Ini->ReadInteger(Section, "Width", GetWidth());
  int32_t H = Ini->ReadInteger(Section, "Height", GetHeight());
  // A stored window from another screen arrangement is put on the work area, no larger
  // than it.
  if (Screen) {
    TRect WA = Screen->GetWorkAreaRect();
    W = std::clamp(W, 0, std::max(0, RectWidth(WA)));
    H = std::clamp(H, 0, std::max(0, RectHeight(WA)));
    X = std::clamp(X, static_cast<int32_t>(WA.left), static_cast<int32_t>(WA.right) - W);
    Y = std::clamp(Y, static_cast<int32_t>(WA.top), static_cast<int32_t>(WA.bottom) - H);
  }
  FOriginalWidth = W;
  FOriginalHeight = H;
  SetFloatFormPosition(X, Y);
  SetFloatFormClientSize(W, H);
  if (GetChildCount() == 1)
    ShowFloatForm();
  else
    DestroyDeferred();
}

// ---------------------------------------------------------------------------------------
// The controller's side

void TkdDockingController::SaveControlToCustomIni(TRegistryIniFile* Ini, TkdCustomDockControl* Control) {
  std::string Section = std::to_string(IndexOfDockControl(Control));
  Ini->WriteString(Section, "ClassName", Control->ClassType()->ClassName());
  Ini->WriteString(Section, "Name", Control->GetName());
  TCustomForm* F = Control->GetDockParentForm();
  Ini->WriteString(Section, "ParentForm", F ? F->GetName() : std::string());
  Control->SaveLayoutToCustomIni(Ini, Section);
}

void TkdDockingController::SaveLayoutToCustomIni(TRegistryIniFile* Ini, TCustomForm* Form) {
  SendFreeMessage();
  for (TkdCustomDockControl* C : std::vector<TkdCustomDockControl*>(FDockControls)) {
    if (C->GetDockState() == 0 || (Form && C->GetDockParentForm() != Form)) continue;
    if (dynamic_cast<TkdDockSite*>(C) || dynamic_cast<TkdFloatDockSite*>(C)) SaveControlToCustomIni(Ini, C);
  }
}

void TkdDockingController::SaveLayoutToRegistry(const std::string& Path, TCustomForm* Form) {
  if (Path.empty()) return;
  // One writer for the whole save: the old sections go and the new ones are written in
  // one batch when the key is closed.
  TRegistryIniFile Ini(Path);
  TStringList Old;
  Ini.ReadSections(&Old);
  for (int32_t I = 0; I < Old.GetCount(); ++I) Ini.EraseSection(Old[I]);
  SaveLayoutToCustomIni(&Ini, Form);
}

TkdCustomDockControl* TkdDockingController::LoadControlFromCustomIni(TRegistryIniFile* Ini, TCustomForm* Form,
                                                                     const std::string& Section,
                                                                     TkdCustomDockControl* Parent) {
  if (!Form) Form = FindFormByName(Ini->ReadString(Section, "ParentForm", ""));
  if (!Form) return nullptr;
  std::string Name = Ini->ReadString(Section, "Name", "");
  TkdCustomDockControl* C = nullptr;
  if (!Name.empty()) {
    if (TComponent* Found = Form->FindComponent(Name)) {
      C = dynamic_cast<TkdCustomDockControl*>(Found);
      if (!C) throw EInvalidCast(SInvalidCast);
    }
  }
  if (!C) {
    TClass Class = FindClass(Ini->ReadString(Section, "ClassName", ""));
    TComponent* Made = Class->CreateComponent(Form);
    C = dynamic_cast<TkdCustomDockControl*>(Made);
    if (!C) {
      delete Made;
      throw EInvalidCast(SInvalidCast);
    }
    C->SetName(Name);
  }
  C->LoadLayoutFromCustomIni(Ini, Form, Section, Parent);
  return C;
}

void TkdDockingController::CheckLayout(TRegistryIniFile* Ini, TCustomForm* Form) {
  TSectionCheck Check{Ini, Form, {}, {}, {}};
  TStringList List;
  Ini->ReadSections(&List);
  for (int32_t I = 0; I < List.GetCount(); ++I) Check.Sections.insert(TSectionCheck::Lower(List[I]));
  // Every section names a registered class.
  for (int32_t I = 0; I < List.GetCount(); ++I) Check.ClassOf(List[I]);
  for (int32_t I = 0; I < List.GetCount(); ++I) {
    TClass C = Check.ClassOf(List[I]);
    if (C != TkdDockSite::StaticClass() && C != TkdFloatDockSite::StaticClass()) continue;
    std::string FormName = Ini->ReadString(List[I], "ParentForm", "");
    TCustomForm* F = FindFormByName(FormName);
    if (!F || (Form && F != Form)) continue;
    Check.Form = F;
    Check.Check(List[I], nullptr, nullptr, false, 0);
  }
}

bool TkdDockingController::DescribesFormAsItStands(TRegistryIniFile* Ini, TCustomForm* Form) const {
  if (!Form) return false;
  TStringList List;
  Ini->ReadSections(&List);
  std::set<const TkdCustomDockControl*> Described;
  for (int32_t I = 0; I < List.GetCount(); ++I) {
    const std::string Class = Ini->ReadString(List[I], "ClassName", "");
    if (Class != TkdDockSite::StaticClass()->ClassName() && Class != TkdFloatDockSite::StaticClass()->ClassName())
      continue;
    if (FindFormByName(Ini->ReadString(List[I], "ParentForm", "")) != Form) continue;
    auto* Site = dynamic_cast<TkdDockSite*>(Form->FindComponent(Ini->ReadString(List[I], "Name", "")));
    if (!Site || !DescribesAsItStands(Ini, List[I], Site, true, 0)) return false;
    Described.insert(Site);
  }
  // A control the store leaves out would have been undocked by the reading.
  for (const TkdCustomDockControl* C : FDockControls) {
    if (C->IsDestroying() || C->GetDockParentForm() != Form) continue;
    if (dynamic_cast<const TkdFloatDockSite*>(C)) return false;
    if (dynamic_cast<const TkdDockSite*>(C) && C->GetChildCount() > 0 && !Described.count(C)) return false;
  }
  return true;
}

void TkdDockingController::LoadLayoutFromCustomIni(TRegistryIniFile* Ini, TCustomForm* Form) {
  // All or nothing: the whole key is checked before the first change.
  CheckLayout(Ini, Form);
  if (DescribesFormAsItStands(Ini, Form)) {
    // The arrangement stands as stored (the usual start): each control takes its stored
    // values where it is, instead of every panel undocked and docked again into new
    // containers, all their windows made anew.
    TUpdateScope Lock(this);
    TScopedValue InPlace(GReadingInPlace, true);
    TStringList List;
    Ini->ReadSections(&List);
    for (int32_t I = 0; I < List.GetCount(); ++I)
      if (FindClass(Ini->ReadString(List[I], "ClassName", "")) == TkdDockSite::StaticClass() &&
          FindFormByName(Ini->ReadString(List[I], "ParentForm", "")) == Form)
        LoadControlFromCustomIni(Ini, Form, List[I], nullptr);
  } else {
    TUpdateScope Lock(this);
    for (;;) {
      TkdCustomDockControl* Docked = nullptr;
      for (TkdCustomDockControl* C : FDockControls)
        if (dynamic_cast<TkdDockPanel*>(C) && C->ParentDockControl() && (!Form || C->GetDockParentForm() == Form) &&
            !C->IsDestroying()) {
          Docked = C;
          break;
        }
      if (!Docked) break;
      TkdCustomDockControl* Before = Docked->ParentDockControl();
      Docked->UnDock();
      if (Docked->ParentDockControl() == Before) Docked->ExcludeFromDock();
    }
    SendFreeMessage();
    TStringList List;
    Ini->ReadSections(&List);
    for (int32_t I = 0; I < List.GetCount(); ++I) {
      TClass C = FindClass(Ini->ReadString(List[I], "ClassName", ""));
      if (C != TkdDockSite::StaticClass() && C != TkdFloatDockSite::StaticClass()) continue;
      TCustomForm* F = FindFormByName(Ini->ReadString(List[I], "ParentForm", ""));
      if (F && (!Form || F == Form)) LoadControlFromCustomIni(Ini, F, List[I], nullptr);
    }
  }
  DoLayoutChanged(nullptr);
  if (Form)
    if (TkdDockingManager* M = GetManager(Form); M && M->OnLayoutChanged) {
      // DoLayoutChanged(nullptr) asked the first manager; the form's own one answers here
      // when it is another.
      if (M != GetManager(nullptr)) M->OnLayoutChanged(nullptr);
    }
}

void TkdDockingController::LoadLayoutFromRegistry(const std::string& Path, TCustomForm* Form) {
  TRegistryIniFile Ini(Path);
  LoadLayoutFromCustomIni(&Ini, Form);
}
