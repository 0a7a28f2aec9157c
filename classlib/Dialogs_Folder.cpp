// The folder-browse dialog: TFolderDialogForm over the shell namespace (classlib/FolderDialog.h).
#include <algorithm>
#include <cstring>

#include "classlib/ComCtrls_Tree.h"
#include "classlib/Dialogs.h"
#include "classlib/FolderDialog.h"
#include "classlib/Scopes.h"
#include "classlib/StdCtrls.h"
#include "platform/CodePages.h"
#include "platform/win32_com.h"
#include "platform/InterfaceTexts.h"

// Lets the user pick a folder from a tree of the shell namespace and returns it as a PIDL.
// ShowFolderDialog, registered by InstallFolderDialog, builds the form, has Initialize fill the
// top of the tree, runs the form and calls TakeResult after OK. A node points at a TNodeItem with
// its absolute PIDL, and ListChildren reads its children only when it is expanded or when
// SelectPidl passes through it. The caller's callback hears of the start and of selection changes,
// and Dispatch carries out the BFFM messages sent back to the window.
KLV_CLASS_IMPL(TFolderDialogForm)

std::function<void(TFolderDialogForm&)> TFolderDialogForm::TestDriver;

namespace {

// PIDLs come from the shell's allocator, so they need ILFree and not delete.
struct TPidlFree {
  void operator()(ITEMIDLIST* P) const { ILFree(P); }
};
using TPidl = std::unique_ptr<ITEMIDLIST, TPidlFree>;

template <class T>
struct TRelease {
  void operator()(T* P) const {
    if (P) P->Release();
  }
};
using TFolderRef = std::unique_ptr<IShellFolder, TRelease<IShellFolder>>;

// The shell folder of an absolute PIDL (the desktop for the empty one); null when it
// cannot be bound.
TFolderRef BindFolder(LPCITEMIDLIST Pidl) {
  IShellFolder* Desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&Desktop)) || !Desktop) return nullptr;
  TFolderRef DesktopRef(Desktop);
  // The empty PIDL is the desktop itself, so there is nothing to bind.
  if (!Pidl || ILIsEmpty(Pidl)) return DesktopRef;
  IShellFolder* Folder = nullptr;
  // DesktopRef gives the desktop back on return; the bound folder has a reference of its own.
  if (FAILED(Desktop->BindToObject(Pidl, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&Folder)))) return nullptr;
  return TFolderRef(Folder);
}

// Child must be relative to Folder. Any failure gives an empty string, and characters that code
// page 1251 lacks are not kept.
std::string NameIn(IShellFolder* Folder, LPCITEMIDLIST Child, DWORD Flags) {
  STRRET S{};
  if (FAILED(Folder->GetDisplayNameOf(Child, Flags, &S))) return {};
  WCHAR Buf[MAX_PATH] = {};
  if (FAILED(StrRetToBufW(&S, Child, Buf, MAX_PATH))) return {};
  return klv::platform::Utf16ToCp1251Lossy(reinterpret_cast<const char16_t*>(Buf));
}

// The display name of an absolute PIDL.
std::string DisplayNameOf(LPCITEMIDLIST Pidl) {
  if (!Pidl || ILIsEmpty(Pidl)) return {};
  // ILRemoveLastID shortens the list in place, so it works on a copy. The parent folder is then
  // asked for the name of the last item.
  TPidl Parent(ILClone(Pidl));
  ILRemoveLastID(Parent.get());
  TFolderRef Folder = BindFolder(Parent.get());
  return Folder ? NameIn(Folder.get(), ILFindLastID(Pidl), SHGDN_INFOLDER) : std::string();
}

// Purely virtual items of the shell have no path and give false.
bool HasFileSystemPath(LPCITEMIDLIST Pidl) {
  char Path[MAX_PATH] = {};
  return Pidl && SHGetPathFromIDListA(Pidl, Path) && Path[0];
}

}  // namespace

// What a tree node's Data points at; FItems owns it. Pidl is absolute, and Listed tells that the
// children have been read and the placeholder is gone.
struct TFolderDialogForm::TNodeItem {
  TPidl Pidl;
  bool Listed = false;
};

TFolderDialogForm::TFolderDialogForm(TComponent* AOwner, BROWSEINFOA& Info) : TForm(AOwner), FInfo(Info) {
  SetCaption(klv::platform::InterfaceText(klv::platform::itBrowseForFolder));
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetClientWidth(320);
  SetClientHeight(380);
  int32_t Top = 8;
  lbTitle = new TLabel(this);
  lbTitle->SetAutoSize(false);
  lbTitle->SetWordWrap(true);
  lbTitle->SetCaption(Info.lpszTitle ? Info.lpszTitle : "");
  lbTitle->SetBounds(8, Top, 304, 32);
  lbTitle->SetParent(this);
  Top += 36;
  // Without a status line the tree moves up into its place: it starts at 44 instead of 64 and
  // grows by the same 20 pixels.
  const bool Status = (Info.ulFlags & BIF_STATUSTEXT) != 0;
  lbStatus = new TLabel(this);
  lbStatus->SetAutoSize(false);
  lbStatus->SetBounds(8, Top, 304, 16);
  lbStatus->SetVisible(Status);
  lbStatus->SetParent(this);
  if (Status) Top += 20;
  tvFolders = new TCustomTreeView(this);
  tvFolders->SetBounds(8, Top, 304, GetClientHeight() - Top - 44);
  tvFolders->SetParent(this);
  tvFolders->OnChange = MakeEvent(this, &TFolderDialogForm::TreeChange);
  tvFolders->OnExpanding = MakeEvent(this, &TFolderDialogForm::TreeExpanding);
  btOk = new TButton(this);
  btOk->SetCaption(klv::platform::InterfaceText(klv::platform::itOK));
  btOk->SetDefault(true);
  btOk->SetModalResult(mrOk);
  btOk->SetBounds(144, GetClientHeight() - 34, 80, 25);
  btOk->SetParent(this);
  btCancel = new TButton(this);
  btCancel->SetCaption(klv::platform::InterfaceText(klv::platform::itCancel));
  btCancel->SetCancel(true);
  btCancel->SetModalResult(mrCancel);
  btCancel->SetBounds(232, GetClientHeight() - 34, 80, 25);
  btCancel->SetParent(this);
}

TFolderDialogForm::~TFolderDialogForm() {
  // The tree's nodes point at the items: the tree goes first.
  if (tvFolders) tvFolders->GetItems()->Clear();
}

// Null for no node and for a node without an item, such as a placeholder. The item keeps ownership
// of the result.
LPCITEMIDLIST TFolderDialogForm::PidlOf(const TTreeNode* Node) const {
  return Node && Node->Data ? static_cast<TNodeItem*>(Node->Data)->Pidl.get() : nullptr;
}

// Takes over Pidl, which must be absolute. The node holds only a bare pointer, so the item must
// stay in FItems as long as the node exists.
TTreeNode* TFolderDialogForm::AddNode(TTreeNode* Parent, LPITEMIDLIST Pidl, const std::string& Name) {
  auto Item = std::make_unique<TNodeItem>();
  Item->Pidl.reset(Pidl);
  TTreeNode* Node = tvFolders->GetItems()->AddChild(Parent, Name);
  Node->Data = Item.get();
  FItems.push_back(std::move(Item));
  // A placeholder child gives the node its button until it is listed.
  tvFolders->GetItems()->AddChild(Node, "");
  return Node;
}

void TFolderDialogForm::ListChildren(TTreeNode* Node) {
  auto* Item = Node ? static_cast<TNodeItem*>(Node->Data) : nullptr;
  if (!Item || Item->Listed) return;
  // Set before the shell is asked, so a folder that cannot be opened is not tried again; it loses
  // its placeholder and shows no children.
  Item->Listed = true;
  while (Node->HasChildren()) tvFolders->GetItems()->Delete(Node->GetFirstChild());
  TFolderRef Folder = BindFolder(Item->Pidl.get());
  if (!Folder) return;
  IEnumIDList* Enum = nullptr;
  if (FAILED(Folder->EnumObjects(GetHandle(), SHCONTF_FOLDERS, &Enum)) || !Enum) return;
  TScopeExit ReleaseEnum([Enum] { Enum->Release(); });
  std::vector<TPidl> Children;
  LPITEMIDLIST Child = nullptr;
  ULONG Fetched = 0;
  while (Enum->Next(1, &Child, &Fetched) == S_OK && Fetched == 1) {
    TPidl Own(Child);
    // Attr goes in as the question and comes back as the answer. An item not confirmed as a folder
    // is freed with Own.
    ULONG Attr = SFGAO_FOLDER;
    LPCITEMIDLIST One = Own.get();
    if (SUCCEEDED(Folder->GetAttributesOf(1, &One, &Attr)) && (Attr & SFGAO_FOLDER)) Children.push_back(std::move(Own));
  }
  IShellFolder* F = Folder.get();
  std::stable_sort(Children.begin(), Children.end(), [F](const TPidl& A, const TPidl& B) {
    // CompareIDs puts its result in the low 16 bits as a signed number: 0xFFFF becomes -1 through
    // the cast to short, so A sorts before B.
    return short(F->CompareIDs(0, A.get(), B.get()) & 0xFFFF) < 0;
  });
  for (TPidl& C : Children) {
    const std::string Name = NameIn(F, C.get(), SHGDN_INFOLDER);
    // The children's PIDLs are relative to this folder; ILCombine makes a new absolute one for the
    // node to keep.
    AddNode(Node, ILCombine(Item->Pidl.get(), C.get()), Name);
  }
}

void TFolderDialogForm::TreeExpanding(TObject*, TTreeNode* Node, bool& Allow) {
  ListChildren(Node);
  Allow = true;
}

// Call it before the form is run. The window handle is created first, since the enumeration and
// the callback are given it.
void TFolderDialogForm::Initialize() {
  HandleNeeded();
  // Placed now, so that a callback that moves the window on BFFM_INITIALIZED keeps its place.
  PlaceForm();
  SetPosition(poDesigned);
  // Nodes go before the items they point at.
  tvFolders->GetItems()->Clear();
  FItems.clear();
  if (FInfo.pidlRoot) {
    TTreeNode* Root = AddNode(nullptr, ILClone(FInfo.pidlRoot), DisplayNameOf(FInfo.pidlRoot));
    ListChildren(Root);
    Root->SetExpanded(true);
  } else {
    // The whole namespace: the desktop's own items stand at the top.
    auto Desktop = std::make_unique<TNodeItem>();
    // An empty PIDL is just its terminator, a zero USHORT. It comes from the task allocator
    // because TPidl will free it with ILFree.
    Desktop->Pidl.reset(static_cast<ITEMIDLIST*>(CoTaskMemAlloc(sizeof(USHORT))));
    std::memset(Desktop->Pidl.get(), 0, sizeof(USHORT));
    TFolderRef Folder = BindFolder(Desktop->Pidl.get());
    IEnumIDList* Enum = nullptr;
    if (Folder && SUCCEEDED(Folder->EnumObjects(GetHandle(), SHCONTF_FOLDERS, &Enum)) && Enum) {
      TScopeExit ReleaseEnum([Enum] { Enum->Release(); });
      LPITEMIDLIST Child = nullptr;
      ULONG Fetched = 0;
      while (Enum->Next(1, &Child, &Fetched) == S_OK && Fetched == 1) {
        TPidl Own(Child);
        // Seen from the desktop, a relative PIDL is already absolute, so a copy is enough.
        AddNode(nullptr, ILClone(Own.get()), NameIn(Folder.get(), Own.get(), SHGDN_INFOLDER));
      }
    }
  }
  // Called once the top level is there, so the callback can already set a selection. The first
  // node is selected only if it has not.
  if (FInfo.lpfn) FInfo.lpfn(GetHandle(), BFFM_INITIALIZED, 0, FInfo.lParam);
  if (!tvFolders->GetSelected() && tvFolders->GetItems()->GetFirstNode())
    tvFolders->SetSelected(tvFolders->GetItems()->GetFirstNode());
}

// False leaves the selection as it was, though nodes opened on the way stay expanded.
bool TFolderDialogForm::SelectPidl(LPCITEMIDLIST Pidl) {
  if (!Pidl) return false;
  // Walk down from the top: at each level the node whose item holds the target.
  TTreeNode* Found = nullptr;
  TTreeNode* Parent = nullptr;
  for (;;) {
    TTreeNode* Next = nullptr;
    const int32_t Count = Parent ? Parent->GetCount() : tvFolders->GetItems()->GetRootCount();
    for (int32_t I = 0; I < Count && !Next; ++I) {
      TTreeNode* N = Parent ? Parent->GetItem(I) : tvFolders->GetItems()->GetRoot(I);
      LPCITEMIDLIST P = PidlOf(N);
      // FALSE accepts an ancestor at any distance, not only the direct parent.
      if (P && ILIsParent(P, Pidl, FALSE)) Next = N;
    }
    if (!Next) break;
    if (ILIsEqual(PidlOf(Next), Pidl)) {
      Found = Next;
      break;
    }
    // The next round looks through these children, so they must be read now.
    ListChildren(Next);
    Next->SetExpanded(true);
    Parent = Next;
  }
  if (!Found) return false;
  tvFolders->SetSelected(Found);
  Found->MakeVisible();
  return true;
}

void TFolderDialogForm::TreeChange(TObject*, TTreeNode* Node) {
  LPCITEMIDLIST Pidl = PidlOf(Node);
  if (!Pidl) return;
  // The button is set before the callback runs, so the callback can still overrule it with
  // BFFM_ENABLEOK.
  if (FInfo.ulFlags & BIF_RETURNONLYFSDIRS) btOk->SetEnabled(HasFileSystemPath(Pidl));
  if (FInfo.lpfn) FInfo.lpfn(GetHandle(), BFFM_SELCHANGED, reinterpret_cast<LPARAM>(Pidl), FInfo.lParam);
}

void TFolderDialogForm::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case BFFM_SETSTATUSTEXTA:
      lbStatus->SetCaption(Message.LParam ? reinterpret_cast<const char*>(Message.LParam) : "");
      return;
    case BFFM_ENABLEOK: btOk->SetEnabled(Message.LParam != 0); return;
    case BFFM_SETSELECTIONA:
      // WParam tells what LParam points at: a path when it is nonzero, otherwise a PIDL that stays
      // the sender's.
      if (Message.WParam) {
        const char* Path = reinterpret_cast<const char*>(Message.LParam);
        if (!Path || !*Path) return;
        // Target frees the converted PIDL after the search; if it is null, SelectPidl answers
        // false.
        TPidl Target(klv::platform::shell::PathToPidl(klv::platform::FileNameFrom1251(Path)));
        Message.Result = SelectPidl(Target.get());
      } else {
        Message.Result = SelectPidl(reinterpret_cast<LPCITEMIDLIST>(Message.LParam));
      }
      return;
    default: TForm::Dispatch(Message);
  }
}

// Reads the tree, so the form must still exist. The caller owns the returned copy; null means that
// nothing was selected.
LPITEMIDLIST TFolderDialogForm::TakeResult() {
  LPCITEMIDLIST Pidl = PidlOf(tvFolders->GetSelected());
  if (!Pidl) return nullptr;
  if (FInfo.pszDisplayName) {
    // The caller's buffer must hold MAX_PATH characters: the name is cut to 259, which leaves room
    // for the NUL.
    const std::string Name = tvFolders->GetSelected()->GetText().substr(0, MAX_PATH - 1);
    std::memcpy(FInfo.pszDisplayName, Name.c_str(), Name.size() + 1);
  }
  FInfo.iImage = 0;
  return ILClone(Pidl);
}

namespace {

// Null stands both for a cancelled dialog and for OK without a selection.
LPITEMIDLIST ShowFolderDialog(BROWSEINFOA& Info) {
  TFolderDialogForm Form(nullptr, Info);
  Form.Initialize();
  const TModalResult Result = RunDialogForm(Form, TFolderDialogForm::TestDriver);
  return Result == mrOk ? Form.TakeResult() : nullptr;
}

}  // namespace

namespace klv::classlib {
// A provider that is already registered stays, so a second call changes nothing.
void InstallFolderDialog() {
  if (!klv::platform::HasFolderDialogProvider()) klv::platform::SetFolderDialogProvider(ShowFolderDialog);
}
}  // namespace klv::classlib
