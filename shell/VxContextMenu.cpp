// The shell's context menu of namespace objects, the verbs run through it, and the
// explorer tree's context menu manager (see VxContextMenu.h).
#include "shell/VxContextMenu.h"
#include "shell/VxFileTransfer.h"

#include <memory>

#include "classlib/Forms.h"
#include "classlib/ImageList.h"
#include "classlib/MenuHandles.h"
#include "classlib/Scopes.h"
#include "platform/CodePages.h"
#include "platform/ShellContextMenu.h"
#include "shell/VxExplorerTree.h"
#include "shell/VxFileTransfer.h"
#include "shell/VxPropertiesDialog.h"

namespace {

// The menu that is shown now (one at a time: tracking is modal), for the namespace whose
// menu it is. Menu messages and verb questions reach it while it is shown.
struct TLiveContextMenu {
  // Identifies the owner of the live menu. It is compared by address and not owned; null means
  // that no menu is live.
  TNamespace* NS = nullptr;
  // This and the two richer interfaces below each hold a reference of their own, even where two of
  // them point to the same object, so each is released separately.
  IContextMenu* Menu = nullptr;
  IContextMenu2* Menu2 = nullptr;
  IContextMenu3* Menu3 = nullptr;
};
TLiveContextMenu GLiveMenu;

// Drops the three references and clears the record, after which HasLiveContextMenu is false for
// any namespace. Calling it with nothing live does nothing, so RunContextMenu can use it both
// before and after a menu.
void ForgetLiveMenu() {
  if (GLiveMenu.Menu3) GLiveMenu.Menu3->Release();
  if (GLiveMenu.Menu2) GLiveMenu.Menu2->Release();
  if (GLiveMenu.Menu) GLiveMenu.Menu->Release();
  GLiveMenu = TLiveContextMenu{};
}

// Gives null while there is no Application; message boxes and verbs then run without an owner
// window.
HWND ShellMenuOwnerWindow() { return Application ? Application->GetHandle() : nullptr; }

// The shell calls want an array of const PIDLs. Only the pointers are copied, so the PIDLs must
// outlive the returned vector.
std::vector<LPCITEMIDLIST> ConstItemPIDLs(const TPIDLArray& PIDLs) { return {PIDLs.begin(), PIDLs.end()}; }

// GetCommandString of an offset as text: the wide verb first, else the 8-bit one.
bool ShellMenuCommandVerb(IContextMenu* Menu, UINT_PTR Offset, std::u16string& Verb) {
  // The length passed below counts characters, not bytes, and so is 128 for both buffers.
  char16_t Wide[128] = {};
  if (SUCCEEDED(Menu->GetCommandString(Offset, GCS_VERBW, nullptr, reinterpret_cast<LPSTR>(Wide), 128))) {
    Verb = Wide;
    return true;
  }
  char Narrow[128] = {};
  if (SUCCEEDED(Menu->GetCommandString(Offset, GCS_VERBA, nullptr, Narrow, 128))) {
    Verb = klv::platform::Cp1251ToUtf16(Narrow);
    return true;
  }
  // An item without a verb name leaves an empty string, never the text of an earlier call.
  Verb.clear();
  return false;
}

bool SameVerbIgnoringCase(const std::u16string& A, const std::u16string& B) {
  // Lower-casing goes character by character and can't change the length, so strings of different
  // length are ruled out at once.
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (klv::platform::WideLower(A[I]) != klv::platform::WideLower(B[I])) return false;
  return true;
}

// The extended invoke record, naming the command by offset or by verb (wide and 8-bit).
struct TInvokeRecord {
  // After ByVerb this points into the two strings below, so the record must stay alive and in
  // place until InvokeCommand has returned. A copy would still point to the strings of the first
  // record.
  CMINVOKECOMMANDINFOEX Info{};
  std::string Verb8;
  std::u16string VerbW;
  TInvokeRecord() {
    Info.cbSize = sizeof Info;
    Info.hwnd = ShellMenuOwnerWindow();
    Info.nShow = SW_SHOWNORMAL;
  }
  void ByOffset(UINT Offset) {
    // A small number in place of the string pointer means a command offset. Offsets count from 0
    // while the menu's ids start at 1, so callers pass the id minus 1.
    Info.lpVerb = reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(Offset));
    Info.lpVerbW = reinterpret_cast<LPCWSTR>(static_cast<uintptr_t>(Offset));
    Info.fMask |= CMIC_MASK_UNICODE;
  }
  void ByVerb(const std::u16string& Verb) {
    // The text is copied into the record first and the pointers are taken from the copies, so the
    // caller's string need not outlive this call. A verb that Windows-1251 can't hold leaves the
    // 8-bit form empty while the wide one stays complete.
    VerbW = Verb;
    Verb8 = klv::platform::Utf16ToCp1251(Verb).value_or("");
    Info.lpVerb = Verb8.c_str();
    Info.lpVerbW = VerbW.c_str();
    Info.fMask |= CMIC_MASK_UNICODE;
  }
  // The extended record begins with the fields of the plain one, and cbSize tells the receiver
  // that the longer form is there.
  CMINVOKECOMMANDINFO* Get() { return reinterpret_cast<CMINVOKECOMMANDINFO*>(&Info); }
};

}  // namespace

// --- The namespace's menu operations ------------------------------------------------------

IContextMenu* ContextMenuOf(TNamespace* NS, const TPIDLArray& PIDLs) {
  // A menu still live for the same namespace gives up its Menu2 here, and HandleMenuMessage then
  // stops forwarding to it. Menu3 has its own reference and is not touched.
  if (GLiveMenu.NS == NS && GLiveMenu.Menu2) {
    GLiveMenu.Menu2->Release();
    GLiveMenu.Menu2 = nullptr;
  }
  if (!NS || PIDLs.empty()) return nullptr;
  IContextMenu* Menu = nullptr;
  // The usual way: the parent folder makes one menu for all the items, which therefore have to be
  // given relative to that parent.
  if (IShellFolder* Parent = NS->ParentFolder()) {
    std::vector<LPCITEMIDLIST> Items = ConstItemPIDLs(PIDLs);
    Parent->GetUIObjectOf(nullptr, static_cast<UINT>(Items.size()), Items.data(), IID_IContextMenu, nullptr,
                          reinterpret_cast<void**>(&Menu));
  }
  // When the parent gives no menu, a single item can still offer the one its own folder makes for
  // its view. Several items have no such common folder.
  if (!Menu && PIDLs.size() == 1)
    if (IShellFolder* Own = NS->Folder())
      Own->CreateViewObject(nullptr, IID_IContextMenu, reinterpret_cast<void**>(&Menu));
  // The caller owns the reference and must release it; null means that neither way gave a menu.
  return Menu;
}

// Runs a verb without showing anything: it fills a hidden menu, looks for the item whose verb
// matches and invokes that item by offset. The result tells whether the invocation was accepted.
bool ExecuteVerb(TNamespace* NS, const std::u16string& Verb, const TPIDLArray& PIDLs) {
  if (!NS || !NS->ParentFolder() || PIDLs.empty()) return false;
  IContextMenu* Menu = ContextMenuOf(NS, PIDLs);
  if (!Menu) return false;
  IContextMenu2* Menu2 = nullptr;
  Menu->QueryInterface(IID_IContextMenu2, reinterpret_cast<void**>(&Menu2));
  // Scope exits run in reverse order, so the popup declared further down is destroyed before the
  // interfaces that filled it are released.
  TScopeExit Release([&] {
    if (Menu2) Menu2->Release();
    Menu->Release();
  });
  IContextMenu* Use = Menu2 ? Menu2 : Menu;
  HMENU Popup = CreatePopupMenu();
  TScopeExit Destroy([Popup] { DestroyMenu(Popup); });
  // Ids start at 1 so that 0 stays free to mean no command. An item with id 5 is therefore the
  // handler's command offset 4.
  Use->QueryContextMenu(Popup, 0, 1, 0x7FFF, CMF_EXPLORE);
  TInvokeRecord Record;
  bool Matched = false;
  const int Count = GetMenuItemCount(Popup);
  for (int Pos = 0; Pos < Count && !Matched; ++Pos) {
    const UINT Id = GetMenuItemID(Popup, Pos);
    // A submenu reports -1 and a separator normally 0; neither stands for a command that could be
    // asked for its verb.
    if (Id == static_cast<UINT>(-1) || Id == 0) continue;
    std::u16string ItemVerb;
    if (ShellMenuCommandVerb(Use, Id - 1, ItemVerb) && SameVerbIgnoringCase(ItemVerb, Verb)) {
      Record.ByOffset(Id - 1);
      Matched = true;
    }
  }
  // A handler may know a verb that it doesn't list in the menu, so the name itself is passed on
  // when no item matched.
  if (!Matched) Record.ByVerb(Verb);
  return SUCCEEDED(Use->InvokeCommand(Record.Get()));
}

// The file verbs pass relative PIDLs to one parent folder, which makes sense only if every item is
// a direct child of NS's parent. A namespace without a parent accepts just one item, and that must
// be the desktop. An empty list passes here and is left to ExecuteVerb, which refuses empty PIDLs.
// A mismatch is also shown to the user, unless NS is the desktop.
bool AreSiblings(TNamespace* NS, const TNamespaceArray& Namespaces) {
  bool Result = true;
  for (TNamespace* Item : Namespaces) {
    if (NS->Parent())
      Result = PIDLIsParent(NS->Parent()->AbsolutePIDL(), Item->AbsolutePIDL(), true);
    else
      Result = Namespaces.size() == 1 && Item->IsDesktop();
    if (!Result) break;
  }
  if (!Result && !NS->IsDesktop())
    WideMessageBox(ShellMenuOwnerWindow(), u"Error",
                   u"PIDLs to operate on are not siblings of the Namespace doing the operation.");
  return Result;
}

bool AllCanDelete(const TNamespaceArray& Namespaces) {
  // Without this an empty list would count as deletable, since the loop would find nothing to
  // object to.
  if (Namespaces.empty()) return false;
  for (TNamespace* NS : Namespaces)
    if (!NS->CanDelete()) return false;
  return true;
}

bool AllHavePropertySheets(const TNamespaceArray& Namespaces) {
  if (Namespaces.empty()) return false;
  for (TNamespace* NS : Namespaces)
    if (!NS->HasPropertySheet()) return false;
  return true;
}

// The sibling check comes first, so that ExecuteVerb never sees relative PIDLs belonging to
// another folder.
bool NamespaceCopy(TNamespace* NS, const TNamespaceArray& Namespaces) {
  return AreSiblings(NS, Namespaces) && ExecuteVerb(NS, u"copy", NamespacesToRelativePIDLs(Namespaces));
}

// A cut ends in a move, so items that can't be deleted are refused as well. That test runs first
// and refuses silently, before the sibling check could open its message box.
bool NamespaceCut(TNamespace* NS, const TNamespaceArray& Namespaces) {
  return AllCanDelete(Namespaces) && AreSiblings(NS, Namespaces) &&
         ExecuteVerb(NS, u"cut", NamespacesToRelativePIDLs(Namespaces));
}

bool NamespaceDelete(TNamespace* NS, const TNamespaceArray& Namespaces) {
  return AllCanDelete(Namespaces) && AreSiblings(NS, Namespaces) &&
         ExecuteVerb(NS, u"delete", NamespacesToRelativePIDLs(Namespaces));
}

bool NamespacePaste(TNamespace* NS, const TNamespaceArray& Targets) {
  if (Targets.empty()) return false;
  if (NS->IsDesktop()) {
    // The desktop pastes through objects of the targets made afresh from their paths.
    bool Result = true;
    for (TNamespace* Target : Targets) {
      LPITEMIDLIST PIDL = PathToPIDL(Target->NameForParsing());
      if (!PIDL) {
        Result = false;
        continue;
      }
      std::unique_ptr<TNamespace> Fresh(new TNamespace(PIDL, nullptr));
      // ExecuteVerb stands on the left of && so that it runs even after an earlier target failed;
      // the other way round, one failure would skip the remaining pastes.
      Result = ExecuteVerb(Fresh.get(), u"paste", {Fresh->RelativePIDL()}) && Result;
    }
    return Result;
  }
  return AreSiblings(NS, Targets) && ExecuteVerb(NS, u"paste", NamespacesToRelativePIDLs(Targets));
}

void NamespaceShowProperties(TNamespace* NS, const TNamespaceArray& Namespaces) {
  // One item without a property sheet is enough to show nothing for the whole group.
  if (!NS || !AllHavePropertySheets(Namespaces)) return;
  if (FileVerbs().Properties) FileVerbs().Properties(ShellMenuOwnerWindow(), Namespaces);
}

// Turns a menu id back into its verb, which works only while the menu of this same namespace is
// live. Id 0 and -1 (nothing, or a submenu) give the empty string, and id 1 asks for offset 0.
std::u16string VerbOfCommand(TNamespace* NS, int32_t Command) {
  if (!NS || GLiveMenu.NS != NS || !GLiveMenu.Menu || Command == -1 || Command == 0) return {};
  std::u16string Verb;
  ShellMenuCommandVerb(GLiveMenu.Menu, static_cast<UINT_PTR>(Command - 1), Verb);
  return Verb;
}

bool HandleMenuMessage(TNamespace* NS, UINT Msg, WPARAM WParam, LPARAM LParam, LRESULT& Result) {
  if (!NS || GLiveMenu.NS != NS || !GLiveMenu.Menu2) return false;
  // Menu3 is preferred because it can hand back a message result. The older HandleMenuMsg has
  // none, so Result keeps the caller's value on the other path.
  if (GLiveMenu.Menu3) return SUCCEEDED(GLiveMenu.Menu3->HandleMenuMsg2(Msg, WParam, LParam, &Result));
  return SUCCEEDED(GLiveMenu.Menu2->HandleMenuMsg(Msg, WParam, LParam));
}

bool HasLiveContextMenu(TNamespace* NS) { return NS && GLiveMenu.NS == NS && GLiveMenu.Menu; }

// Appends a separator and a submenu holding the popup's items to the shell's menu. IDs[I] receives
// the id given to item I, by which RunContextMenu later recognizes the choice. It has to run after
// the shell has added its items, so that their ids can be avoided. Without a popup, or when the
// submenu can't be inserted, IDs stays empty and SubMenu null.
void MergePopupMenu(HMENU ShellMenu, const std::string& Caption, TPopupMenu* Popup, TMenuItemIDArray& IDs,
                    HMENU& SubMenu) {
  IDs.clear();
  SubMenu = nullptr;
  if (!Popup) return;
  // The count before anything is added is also the position of the separator; the submenu follows
  // at End + 1.
  const UINT End = static_cast<UINT>(GetMenuItemCount(ShellMenu));
  MENUITEMINFOA Info{};
  Info.cbSize = sizeof Info;
  Info.fMask = MIIM_TYPE;
  Info.fType = MFT_SEPARATOR;
  InsertMenuItem(ShellMenu, End, TRUE, &Info);
  HMENU Sub = CreatePopupMenu();
  Info = MENUITEMINFOA{};
  Info.cbSize = sizeof Info;
  Info.fMask = MIIM_SUBMENU | MIIM_TYPE;
  Info.fType = MFT_STRING;
  Info.hSubMenu = Sub;
  Info.dwTypeData = const_cast<char*>(Caption.c_str());
  if (!InsertMenuItem(ShellMenu, End + 1, TRUE, &Info)) {
    // A submenu that was never attached has no parent to destroy it. Once attached, it goes
    // together with the shell menu.
    DestroyMenu(Sub);
    return;
  }
  SubMenu = Sub;
  TMenuItem* Items = Popup->GetItems();
  IDs.assign(static_cast<size_t>(Items->GetCount()), 0);
  // A number no top-level item of the shell menu uses yet.
  auto Taken = [ShellMenu](int32_t Id) {
    const int Count = GetMenuItemCount(ShellMenu);
    for (int Pos = 0; Pos < Count; ++Pos)
      if (GetMenuItemID(ShellMenu, Pos) == static_cast<UINT>(Id)) return true;
    return false;
  };
  // Ids are handed out upwards while the items are walked from last to first. With 1, 2 and 5
  // taken by the shell and three popup items, the last gets 3, the middle one 4 and the first 6.
  int32_t Next = 0;
  for (int32_t I = Items->GetCount() - 1; I >= 0; --I) {
    TMenuItem* Item = Items->GetItem(I);
    do ++Next;
    while (Taken(Next));
    IDs[static_cast<size_t>(I)] = Next;
    MENUITEMINFOA It{};
    It.cbSize = sizeof It;
    It.fMask = MIIM_STATE | MIIM_ID | MIIM_CHECKMARKS | MIIM_TYPE | MIIM_DATA;
    It.fType = Item->IsLine() ? MFT_SEPARATOR : MFT_STRING;
    if (Item->GetRadioItem()) It.fType |= MFT_RADIOCHECK;
    It.fState = (Item->GetChecked() ? MFS_CHECKED : 0) | (Item->GetDefault() ? MFS_DEFAULT : 0) |
                (Item->GetEnabled() ? 0 : MFS_GRAYED);
    It.wID = static_cast<UINT>(Next);
    // The item pointer travels in the menu's data so that the choice can be turned into a Click.
    // The popup's items must therefore outlive the tracking of the menu.
    It.dwItemData = reinterpret_cast<ULONG_PTR>(Item);
    const std::string& Text = Item->GetCaption();
    It.dwTypeData = const_cast<char*>(Text.c_str());
    InsertMenuItem(Sub, 0, TRUE, &It);
  }
}

// Builds the shell's menu for the PIDLs, merges in the caller's popup, tracks it and carries out
// the choice. The choice is offered first to the popup's items, then to Callbacks.Command, and
// last to the shell. It returns false for null or empty arguments, when no shell menu can be had,
// when Callbacks.Show declines, and when nothing is chosen.
bool RunContextMenu(TNamespace* NS, HWND Owner, const TPIDLArray& PIDLs, bool AbsolutePIDLs,
                    const std::string& SubMenuCaption, TPopupMenu* Popup, const TPoint* Point,
                    const TContextMenuCallbacks& Callbacks) {
  if (!NS || PIDLs.empty()) return false;
  // Just one menu can be live, so the record of an earlier one is released before this one is
  // made.
  ForgetLiveMenu();
  POINT At{};
  if (Point)
    At = *Point;
  else
    GetCursorPos(&At);
  HMENU Menu = CreatePopupMenu();
  // Keeps the system from raising its own error boxes for unready drives or missing files while
  // handlers run; the former mode comes back at the end.
  const UINT OldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // Runs on every return below. The menu is destroyed before its interfaces are released, so they
  // are still there for messages sent during its destruction.
  TScopeExit End([&] {
    DestroyMenu(Menu);
    SetErrorMode(OldMode);
    ForgetLiveMenu();
  });
  UINT Flags = CMF_EXPLORE;
  // Renaming is offered only for a single item, and only when there is a Command callback that
  // could take it, since DispatchFileVerb doesn't implement it.
  if (Callbacks.Command && PIDLs.size() == 1) Flags |= CMF_CANRENAME;
  // A negative key state means that the key is down, so Shift held while opening adds the extended
  // verbs.
  if (GetKeyState(VK_SHIFT) < 0) Flags |= CMF_EXTENDEDVERBS;

  IContextMenu* Shell = nullptr;
  if (AbsolutePIDLs) {
    // Absolute PIDLs are relative to the desktop, so the desktop folder has to make their menu.
    IShellFolder* Desktop = nullptr;
    if (SUCCEEDED(SHGetDesktopFolder(&Desktop)) && Desktop) {
      std::vector<LPCITEMIDLIST> Items = ConstItemPIDLs(PIDLs);
      Desktop->GetUIObjectOf(nullptr, static_cast<UINT>(Items.size()), Items.data(), IID_IContextMenu, nullptr,
                             reinterpret_cast<void**>(&Shell));
      Desktop->Release();
    }
  } else {
    Shell = ContextMenuOf(NS, PIDLs);
  }
  if (!Shell) return false;
  // The record is filled before the menu is built and tracked, because messages and verb questions
  // that arrive meanwhile find the interfaces through it. It takes over Shell's reference, which
  // ForgetLiveMenu releases later.
  GLiveMenu.NS = NS;
  GLiveMenu.Menu = Shell;
  if (SUCCEEDED(Shell->QueryInterface(IID_IContextMenu3, reinterpret_cast<void**>(&GLiveMenu.Menu3))) &&
      GLiveMenu.Menu3) {
    // Menu2 becomes a second name for the same object, and ForgetLiveMenu releases both, so a
    // second reference is needed.
    GLiveMenu.Menu3->AddRef();
    GLiveMenu.Menu2 = GLiveMenu.Menu3;
  } else {
    GLiveMenu.Menu3 = nullptr;
    Shell->QueryInterface(IID_IContextMenu2, reinterpret_cast<void**>(&GLiveMenu.Menu2));
  }
  // One and the same interface fills the menu, names the verbs and runs the command, so the
  // offsets keep their meaning throughout.
  IContextMenu* Richest = GLiveMenu.Menu3 ? GLiveMenu.Menu3 : GLiveMenu.Menu2 ? GLiveMenu.Menu2 : Shell;
  Richest->QueryContextMenu(Menu, 0, 1, 0x7FFF, Flags);

  TMenuItemIDArray IDs;
  HMENU SubMenu = nullptr;
  if (Popup) MergePopupMenu(Menu, SubMenuCaption, Popup, IDs, SubMenu);

  bool Show = true;
  // Called once the popup is merged, so the callback sees the complete menu and can still change
  // it or cancel by returning false.
  if (Callbacks.Show) Show = Callbacks.Show(NS, Menu);
  if (!Show) return false;
  // With TPM_RETURNCMD the chosen id is returned and not posted to Owner as a command. Ids start
  // at 1, so 0 means that the menu was dismissed.
  const int32_t Command = TrackPopupMenuEx(Menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, At.x, At.y, Owner, nullptr);
  if (Command == 0) return false;

  std::u16string Verb;
  // Result first tells whether the command has a verb name. It is returned as such when the popup
  // or the callback handles the choice; an InvokeCommand replaces it with its own outcome.
  bool Result = ShellMenuCommandVerb(Richest, static_cast<UINT_PTR>(Command - 1), Verb);
  if (!Result) Verb = u"Unknown Command";
  bool Handled = false;
  // Looks for the choice among the popup's ids. The index found is also the position in SubMenu,
  // which is how the item's data is read. A match counts as handled, so neither the callbacks nor
  // the shell see the command.
  for (size_t I = 0; I < IDs.size() && SubMenu; ++I) {
    if (IDs[I] != Command) continue;
    MENUITEMINFOA Info{};
    Info.cbSize = sizeof Info;
    Info.fMask = MIIM_DATA;
    if (GetMenuItemInfo(SubMenu, static_cast<UINT>(I), TRUE, &Info) && Info.dwItemData)
      reinterpret_cast<TMenuItem*>(Info.dwItemData)->Click();
    Handled = true;
    break;
  }
  // A callback that returns true has dealt with the command itself. The shell then doesn't run it,
  // and AfterCommand isn't called either.
  if (!Handled && Callbacks.Command) Handled = Callbacks.Command(NS, Verb, Command);
  if (!Handled) {
    TInvokeRecord Record;
    // The verb runs for the window whose menu it was: a file command started here tells
    // that window (the tree) when it ends.
    if (Owner) Record.Info.hwnd = Owner;
    Record.ByOffset(static_cast<UINT>(Command - 1));
    Result = SUCCEEDED(Richest->InvokeCommand(Record.Get()));
    if (Callbacks.AfterCommand) Callbacks.AfterCommand(NS, Verb, Command, Result);
  }
  return Result;
}

bool RunOwnContextMenu(TNamespace* NS, HWND Owner, const std::string& SubMenuCaption, TPopupMenu* Popup,
                       const TPoint* Point, const TContextMenuCallbacks& Callbacks) {
  // The namespace is both the one asked and the single item, so its PIDL relative to its parent is
  // enough.
  return NS && RunContextMenu(NS, Owner, {NS->RelativePIDL()}, false, SubMenuCaption, Popup, Point, Callbacks);
}

bool RunGroupContextMenu(TNamespace* NS, HWND Owner, const TNamespaceArray& Namespaces, bool Absolute,
                         const std::string& SubMenuCaption, TPopupMenu* Popup, const TPoint* Point,
                         const TContextMenuCallbacks& Callbacks) {
  // The kind of PIDL and the flag must agree: the flag decides whether the desktop or NS's parent
  // reads them.
  return RunContextMenu(NS, Owner,
                        Absolute ? NamespacesToAbsolutePIDLs(Namespaces) : NamespacesToRelativePIDLs(Namespaces),
                        Absolute, SubMenuCaption, Popup, Point, Callbacks);
}

// --- What the file verbs do --------------------------------------------------------------

TFileVerbTable& FileVerbs() {
  // One table for the whole program, made on first use and shared through the reference, so a
  // changed entry takes effect with the next verb.
  static TFileVerbTable Table;
  return Table;
}

namespace {

// Maps a verb from the platform's menu to its entry in the table. A missing entry gives E_NOTIMPL,
// while an entry that ran and returned false gives E_FAIL, so the two can be told apart.
HRESULT DispatchFileVerb(const klv::platform::ContextMenuInvocation& Inv) {
  using klv::platform::ContextVerb;
  const TFileVerbTable& T = FileVerbs();
  auto Done = [](bool Ok) { return Ok ? S_OK : E_FAIL; };
  switch (Inv.Verb) {
    case ContextVerb::Cut: return T.Cut ? Done(T.Cut(Inv.Owner, Inv.Paths)) : E_NOTIMPL;
    case ContextVerb::Copy: return T.Copy ? Done(T.Copy(Inv.Owner, Inv.Paths)) : E_NOTIMPL;
    case ContextVerb::Link: return T.Link ? Done(T.Link(Inv.Owner, Inv.Paths)) : E_NOTIMPL;
    case ContextVerb::Delete: return T.Delete ? Done(T.Delete(Inv.Owner, Inv.Paths)) : E_NOTIMPL;
    case ContextVerb::Paste:
      if (!T.Paste) return E_NOTIMPL;
      // Pasting needs exactly one destination folder; none or several give E_INVALIDARG.
      return Inv.Paths.size() == 1 ? Done(T.Paste(Inv.Owner, Inv.Paths.front())) : E_INVALIDARG;
    case ContextVerb::Properties: {
      if (!T.Properties) return E_NOTIMPL;
      // Owns the namespaces while Items carries plain pointers to them. They are destroyed when
      // this returns, so the Properties entry must not keep the pointers.
      std::vector<std::unique_ptr<TNamespace>> Owned;
      TNamespaceArray Items;
      for (LPCITEMIDLIST P : Inv.Pidls) {
        // The namespace is built on a clone, so the invocation's own PIDL stays with the
        // invocation.
        Owned.emplace_back(new TNamespace(ILClone(P), nullptr));
        Items.push_back(Owned.back().get());
      }
      return Done(T.Properties(Inv.Owner, Items));
    }
    default: return E_NOTIMPL;  // "rename" is the tree's in-place editor; "open" the platform's
  }
}

}  // namespace

void InstallContextMenuVerbs() {
  // The static's initializer runs once, so managers created later change nothing. Entries already
  // set at that time are kept, which lets a caller put in its own verbs beforehand.
  static const bool Installed = [] {
    TFileVerbTable& T = FileVerbs();
    // The file verbs are the explorer's file commands (shell/VxFileTransfer.h), which tell
    // the owner window (the tree) what they moved or deleted once they end.
    if (!T.Copy)
      T.Copy = [](HWND Owner, const std::vector<std::string>& Paths) { return FileTransferCopy(Owner, Paths); };
    if (!T.Cut) T.Cut = [](HWND Owner, const std::vector<std::string>& Paths) { return FileTransferCut(Owner, Paths); };
    if (!T.Paste) T.Paste = [](HWND Owner, const std::string& Folder) { return FileTransferPaste(Owner, Folder); };
    if (!T.Link)
      T.Link = [](HWND Owner, const std::vector<std::string>& Paths) { return FileTransferLink(Owner, Paths); };
    if (!T.Delete)
      T.Delete = [](HWND Owner, const std::vector<std::string>& Paths) { return FileTransferDelete(Owner, Paths); };
    if (!T.Properties) T.Properties = ShowPropertiesDialog;
    klv::platform::SetContextMenuVerbHandler(DispatchFileVerb);
    return true;
  }();
  (void)Installed;
}

// --- The explorer tree's context menu manager -----------------------------------------

TContextMenuManager::TContextMenuManager(TCustomVxExplorerTree* ATree) : Tree(ATree) { InstallContextMenuVerbs(); }

// Forgets what a right click has gathered. ShowingMenu isn't reset here, because the scopes that
// show a menu set and restore it themselves.
void TContextMenuManager::ResetState() {
  MenuNode = nullptr;
  PreviousSelectedNode = nullptr;
  PreviousFocusedNode = nullptr;
  PreviousSelection.clear();
  RenameActive = false;
  RightClickSelecting = false;
}

// The three functions capture this manager, so it has to stay alive until RunContextMenu has
// returned.
TContextMenuCallbacks TContextMenuManager::Callbacks() {
  TContextMenuCallbacks C;
  C.Show = [this](TNamespace* NS, HMENU Menu) { return MenuShow(NS, Menu); };
  C.Command = [this](TNamespace* NS, const std::u16string& Verb, int32_t Id) { return MenuCmd(NS, Verb, Id); };
  C.AfterCommand = [this](TNamespace* NS, const std::u16string& Verb, int32_t Id, bool Ok) {
    MenuAfterCmd(NS, Verb, Id, Ok);
  };
  return C;
}

// The press remembers the selection and moves it to the clicked node, so that the menu acts on
// that node; the release puts things back. With A and B selected, a press on C leaves C alone
// selected, and the release selects A and B again. Under toRightButtonSelect the selection stays
// on C instead.
void TContextMenuManager::RightButton(int32_t X, int32_t Y, bool ButtonUp, bool ScreenPoint) {
  if (!Tree) return;
  if (!ButtonUp) {
    // Starts clean even if the release of an earlier press never arrived.
    ResetState();
    TPoint P{X, Y};
    if (ScreenPoint) P = Tree->ScreenToClient(P);
    THitInfo Hit;
    Tree->HitTestAt(P.x, P.y, Hit);
    if (!Hit.HitNode || !(Hit.HitPositions.Contains(hpOnItemLabel) || Hit.HitPositions.Contains(hpOnNormalIcon)))
      return;
    RightClickSelecting = true;
    MenuNode = Hit.HitNode;
    PreviousSelectedNode = Tree->FirstSelectedNode();
    PreviousFocusedNode = PreviousSelectedNode ? PreviousSelectedNode : Tree->GetFocusedNode();
    // A click inside the selection keeps it whole, so the menu covers all selected nodes. Nothing
    // is recorded in PreviousSelection, as the release will have nothing to restore.
    if (Tree->GetSelected(Hit.HitNode)) return;
    // The old selection has to be copied before UnselectAll below wipes it out.
    for (PVxNode N = Tree->FirstSelectedNode(); N; N = Tree->NextSelectedNode(N)) PreviousSelection.push_back(N);
    if (Tree->HasMiscOption(toRightButtonSelect)) {
      PreviousSelectedNode = Hit.HitNode;
      PreviousFocusedNode = Hit.HitNode;
      PreviousSelection.assign(1, Hit.HitNode);
    }
    Tree->UnselectAll();
    Tree->SetSelected(Hit.HitNode, true);
    Tree->SetFocusedNode(Hit.HitNode);
    return;
  }
  // Declared before the early return, so the state is cleared on every way out of the release, and
  // only after the code below has used it.
  TScopeExit Reset([this] { ResetState(); });
  // While a rename is going on, the selection is left as it is, so that the node being edited
  // stays the selected one.
  if (RenameActive) return;
  if (Tree->HasMiscOption(toRightButtonSelect)) {
    Tree->SuspendUpdates();
    TScopeExit Resume([this] { Tree->ResumeUpdates(); });
    if (PVxNode N = Tree->FirstSelectedNode()) {
      // Takes the node out and selects it again with RightClickSelecting cleared, so the second
      // change no longer counts as part of the right click. Updates are suspended meanwhile, which
      // hides the moment without a selection.
      Tree->SetSelected(N, false);
      RightClickSelecting = false;
      Tree->SetSelected(N, true);
    }
  } else if (PreviousSelectedNode && !Tree->GetSelected(PreviousSelectedNode)) {
    Tree->UnselectAll();
    for (PVxNode N : PreviousSelection) Tree->SetSelected(N, true);
    if (PreviousFocusedNode) Tree->SetFocusedNode(PreviousFocusedNode);
  }
}

// Needs the MenuNode found by the press, so it has to be called before the release resets it. True
// means that a menu was due, not that a command was chosen.
bool TContextMenuManager::ShowMenuAtMouse(const TPoint& Point) {
  TNamespace* NS = Tree ? Tree->NamespaceOf(MenuNode) : nullptr;
  if (!ContextMenusEnabled || !NS) return false;
  TScopedValue<bool> Showing(ShowingMenu, true);
  ShowContextMenu(NS, Point);
  return true;
}

// Opens the menu with no mouse position, placing it at the first selected node. MenuNode isn't set
// on this way, which is why ShownNamespace can fall back on the live menu.
bool TContextMenuManager::ShowMenuForSelection() {
  if (!Tree || !ContextMenusEnabled || Tree->GetSelectedCount() == 0) return false;
  PVxNode First = Tree->FirstSelectedNode();
  TPoint P{};
  NodeMenuPoint(First, P);
  if (TNamespace* NS = Tree->NamespaceOf(First)) {
    TScopedValue<bool> Showing(ShowingMenu, true);
    ShowContextMenu(NS, P);
  }
  return true;
}

void TContextMenuManager::ShowContextMenu(TNamespace* NS, const TPoint& Point) {
  if (!NS || !Tree) return;
  const HWND Owner = Tree->GetHandle();
  // One selected node uses its own menu; for several, the namespaces are gathered and shown as a
  // group with relative PIDLs. Nodes without a namespace are left out.
  if (Tree->GetSelectedCount() == 1) {
    RunOwnContextMenu(NS, Owner, Tree->GetShellContextSubMenuCaption(), Tree->GetShellContextSubMenu(), &Point,
                      Callbacks());
    return;
  }
  TNamespaceArray Selected;
  for (PVxNode N = Tree->FirstSelectedNode(); N; N = Tree->NextSelectedNode(N))
    if (TNamespace* Item = Tree->NamespaceOf(N)) Selected.push_back(Item);
  RunGroupContextMenu(NS, Owner, Selected, false, Tree->GetShellContextSubMenuCaption(), Tree->GetShellContextSubMenu(),
                      &Point, Callbacks());
}

// Puts the point half an image width in from the left edge and at half the node's height. For a
// node at (540, 300) to (620, 318) on the screen with 16 pixel images, that is (548, 309). Without
// a node or tree it is (0, 0).
void TContextMenuManager::NodeMenuPoint(PVxNode Node, TPoint& Point) {
  Point = TPoint{0, 0};
  if (!Node || !Tree) return;
  const TRect R = Tree->NodeDisplayRect(Node, -1, true);
  const TPoint TopLeft = Tree->ClientToScreen(TPoint{R.left, R.top});
  const TPoint BottomRight = Tree->ClientToScreen(TPoint{R.right, R.bottom});
  const int32_t ImageWidth = Tree->GetImages() ? Tree->GetImages()->GetWidth() : 0;
  Point.x = TopLeft.x + ImageWidth / 2;
  Point.y = TopLeft.y + (BottomRight.y - TopLeft.y) / 2;
}

// The namespace whose menu is shown: the clicked node's, else (a menu opened with the
// keyboard) the one the live menu belongs to, so that its menu messages reach it too.
static TNamespace* ShownNamespace(TContextMenuManager* M) {
  TNamespace* NS = M->Tree ? M->Tree->NamespaceOf(M->MenuNode) : nullptr;
  // The clicked node counts only if the live menu is really its own; otherwise messages would go
  // to a namespace that has no menu to take them.
  if (NS && HasLiveContextMenu(NS)) return NS;
  return GLiveMenu.NS;
}

void TContextMenuManager::HandleMenuMessage(UINT Msg, WPARAM WParam, LRESULT& Result, LPARAM LParam) {
  if (!Tree) return;
  // The leading :: picks the free function; without it the member of the same name would hide it.
  if (TNamespace* NS = ShownNamespace(this)) ::HandleMenuMessage(NS, Msg, WParam, LParam, Result);
}

void TContextMenuManager::HandleMenuSelect(UINT, WPARAM WParam, LRESULT&, HMENU Menu) {
  if (!Tree || !ShowingMenu) return;
  TNamespace* NS = ShownNamespace(this);
  if (!NS) return;
  const UINT Item = LOWORD(static_cast<DWORD>(WParam));
  // The value 0xFFFF says that the menu has closed. It has all flag bits set and would pass for a
  // submenu chosen by mouse, so it is ruled out before the single flags are tested.
  const UINT Flags = HIWORD(static_cast<DWORD>(WParam));
  HMENU SubMenu = (Flags != 0xFFFF && (Flags & MF_POPUP)) ? GetSubMenu(Menu, static_cast<int>(Item)) : nullptr;
  Tree->FireOnContextMenuItemChange(NS, static_cast<int32_t>(Item), SubMenu,
                                    Flags != 0xFFFF && (Flags & MF_MOUSESELECT));
}

// Runs between filling and tracking the menu, and its result decides whether the menu appears. The
// live record is already set by then, which VerbOfCommand needs to name the items.
bool TContextMenuManager::MenuShow(TNamespace* NS, HMENU Menu) {
  if (!Tree) return false;
  if (Tree->HasMiscOption(toRemoveContextMenuShortCut)) {
    const int Count = GetMenuItemCount(Menu);
    for (int Pos = 0; Pos < Count; ++Pos) {
      const UINT Id = GetMenuItemID(Menu, Pos);
      if (klv::platform::Utf16ToCp1251(VerbOfCommand(NS, static_cast<int32_t>(Id))).value_or("") != "link") continue;
      DeleteMenu(Menu, static_cast<UINT>(Pos), MF_BYPOSITION);
      auto IsLine = [Menu](int P) {
        return (GetMenuState(Menu, static_cast<UINT>(P), MF_BYPOSITION) & MF_SEPARATOR) != 0;
      };
      const int Left = GetMenuItemCount(Menu);
      // Removes the separator before the deleted item if it would now end the menu or touch
      // another one. From open, line, link, line, delete (Pos 2), the two lines left at 1 and 2
      // become one.
      if (Pos > 0 && IsLine(Pos - 1) && (Pos == Left || IsLine(Pos)))
        DeleteMenu(Menu, static_cast<UINT>(Pos - 1), MF_BYPOSITION);
      // Leaving at once matters, since Count and the positions were taken before the deletion.
      break;
    }
  }
  return Tree->FireOnContextMenuShow(NS, Menu);
}

// True keeps the shell from running the command. Without a tree it gives false, so the shell's own
// handling goes ahead.
bool TContextMenuManager::MenuCmd(TNamespace* NS, const std::u16string& Verb, int32_t MenuItemID) {
  return Tree && Tree->HandleContextMenuCommand(NS, Verb, MenuItemID);
}

void TContextMenuManager::MenuAfterCmd(TNamespace* NS, const std::u16string& Verb, int32_t MenuItemID,
                                       bool Successful) {
  // Reached only for commands that the shell was asked to run, with Successful telling how
  // InvokeCommand ended.
  if (Tree) Tree->InvokeContextMenuCommand(NS, Verb, MenuItemID, Successful);
}
