// The explorer tree: construction and defaults, activation, the root folder, building the
// tree from the root, listing a folder's children, expanding and collapsing, reporting
// the selection to linked controls, the wait cursor and the selection's paths.
#include "shell/VxExplorerTree.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "classlib/Exceptions.h"
#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "classlib/Strings.h"
#include "platform/CodePages.h"
#include "shell/VxIconThread.h"
#include "shell/VxPIDLTools.h"
#include "shell/VxShellNotifier.h"
#include "shell/VxShellUtilities.h"
#include "shell/VxSystemImageLists.h"

// Shows shell folders as a tree and keeps it in step with its options, its root folder and the
// selection. A record reserved inside each node holds the namespace and column manager the node
// owns. Setting a root replaces FRootNamespace and leads to RebuildFromRoot, which makes the top
// node or lists the root directly; EnumerateFolder lists a folder's children when the tree asks
// for them. A rebuild needs a root, an active tree, no rebuild lock and no loading under way.
// Update notifications also drive the wait cursor and hold selection reports back until the
// updates end.
KLV_CLASS_IMPL(TCustomVxExplorerTree)
KLV_CLASS_IMPL(TVxExplorerTree)

namespace {

// Special folders of the Windows shell that the platform has no name for: their
// documented identifiers, so a root folder of that kind asks for them and gets none.
constexpr int CSIDL_ALTSTARTUP = 0x1D, CSIDL_COMMON_ALTSTARTUP = 0x1E, CSIDL_COMMON_FAVORITES = 0x1F,
              CSIDL_INTERNET_CACHE = 0x20, CSIDL_COOKIES = 0x21, CSIDL_COMMON_APPDATA = 0x23, CSIDL_WINDOWS = 0x24,
              CSIDL_SYSTEM = 0x25, CSIDL_PROGRAM_FILES = 0x26, CSIDL_PROGRAM_FILES_COMMON = 0x2B,
              CSIDL_COMMON_TEMPLATES = 0x2D, CSIDL_COMMON_DOCUMENTS = 0x2E, CSIDL_COMMON_ADMINTOOLS = 0x2F,
              CSIDL_ADMINTOOLS = 0x30, CSIDL_COMMON_STARTMENU = 0x16, CSIDL_COMMON_PROGRAMS = 0x17,
              CSIDL_COMMON_STARTUP = 0x18, CSIDL_COMMON_DESKTOPDIRECTORY = 0x19, CSIDL_PRINTHOOD = 0x1B;

// Process-wide: one explorer tree at a time shows the hourglass.
bool WaitCursorShown = false;

// Indexed by the TRootFolder value, so the entries must stand in that enumeration's order, with
// one for each value below rfCustom. An entry inserted on one side only would shift all the later
// root folders.
constexpr int32_t RootFolderCSIDLs[42] = {CSIDL_ADMINTOOLS,
                                          CSIDL_ALTSTARTUP,
                                          CSIDL_APPDATA,
                                          CSIDL_BITBUCKET,
                                          CSIDL_COMMON_ADMINTOOLS,
                                          CSIDL_COMMON_ALTSTARTUP,
                                          CSIDL_COMMON_APPDATA,
                                          CSIDL_COMMON_DESKTOPDIRECTORY,
                                          CSIDL_COMMON_DOCUMENTS,
                                          CSIDL_COMMON_FAVORITES,
                                          CSIDL_COMMON_PROGRAMS,
                                          CSIDL_COMMON_STARTMENU,
                                          CSIDL_COMMON_STARTUP,
                                          CSIDL_COMMON_TEMPLATES,
                                          CSIDL_CONTROLS,
                                          CSIDL_COOKIES,
                                          CSIDL_DESKTOP,
                                          CSIDL_DESKTOPDIRECTORY,
                                          CSIDL_DRIVES,
                                          CSIDL_FAVORITES,
                                          CSIDL_FONTS,
                                          CSIDL_HISTORY,
                                          CSIDL_INTERNET,
                                          CSIDL_INTERNET_CACHE,
                                          CSIDL_LOCAL_APPDATA,
                                          CSIDL_MYPICTURES,
                                          CSIDL_NETHOOD,
                                          CSIDL_NETWORK,
                                          CSIDL_PERSONAL,
                                          CSIDL_PRINTERS,
                                          CSIDL_PRINTHOOD,
                                          CSIDL_PROFILE,
                                          CSIDL_PROGRAM_FILES,
                                          CSIDL_PROGRAM_FILES_COMMON,
                                          CSIDL_PROGRAMS,
                                          CSIDL_RECENT,
                                          CSIDL_SENDTO,
                                          CSIDL_STARTMENU,
                                          CSIDL_STARTUP,
                                          CSIDL_SYSTEM,
                                          CSIDL_TEMPLATES,
                                          CSIDL_WINDOWS};

}  // namespace

namespace {

// An item of a file-system folder as the namespace lays it out: its folder flag and name.
bool PlainItem(LPCITEMIDLIST P, bool& Folder, std::string_view& Name) {
  using namespace klv::platform::shell;
  // The size is checked first, so that the header copied below lies wholly inside the item.
  if (!P || P->mkid.cb < sizeof(ItemHeader)) return false;
  ItemHeader H;
  // Copied rather than read through a cast, since an item list promises no alignment.
  std::memcpy(&H, P, sizeof H);
  const auto Kind = static_cast<ItemKind>(H.kind);
  if (H.magic != kItemMagic || H.version != kItemVersion ||
      (Kind != ItemKind::Entry && Kind != ItemKind::TrashEntry && Kind != ItemKind::Mount))
    return false;
  // One item only.
  uint16_t Next;
  // The two bytes behind an item are the size of the next one, and zero ends the list. A list of
  // two items is therefore refused here, as its name would be only a part of the path.
  std::memcpy(&Next, reinterpret_cast<const uint8_t*>(P) + H.cb, 2);
  if (Next != 0) return false;
  // A mount counts as a folder whether or not its flag says so.
  Folder = Kind == ItemKind::Mount || (H.flags & kItemFolder) != 0;
  // The view points into the item's own bytes and is good only as long as the item lives.
  Name = std::string_view(reinterpret_cast<const char*>(P) + sizeof H, H.cb - sizeof H);
  return true;
}

}  // namespace

// The folder's order of its items (CompareIDs by column 0). For plain file-system items it
// is worked out from the items themselves, folders first and then by the namespace's name
// order, which is what the folder answers; anything else asks the folder.
void SortInFolderOrder(IShellFolder* Folder, std::vector<LPITEMIDLIST>& Items) {
  struct TKey {
    LPITEMIDLIST P;
    bool Plain, Folder;
    std::string_view Name;
  };
  // Each item is decoded once here, not at each comparison. The names are views into the items, so
  // no item may be freed before the sort is done.
  std::vector<TKey> Keys;
  Keys.reserve(Items.size());
  for (LPITEMIDLIST P : Items) {
    TKey K{P, false, false, {}};
    K.Plain = PlainItem(P, K.Folder, K.Name);
    Keys.push_back(K);
  }
  std::stable_sort(Keys.begin(), Keys.end(), [Folder](const TKey& A, const TKey& B) {
    // Folders come before other items, and names decide within each group. A pair with even one
    // item that is not plain goes to the folder's CompareIDs below.
    if (A.Plain && B.Plain) {
      if (A.Folder != B.Folder) return A.Folder;
      return klv::platform::shell::CompareNames(A.Name, B.Name) < 0;
    }
    // Without a folder to ask, such a pair counts as equal, and the stable sort leaves equal items
    // in the order they came.
    if (!Folder) return false;
    // CompareIDs packs its answer into the low bits of its result; the low byte is read as a
    // signed number. 0xFF becomes -1, so A goes before B, while 0x00 and 0x01 give 0 and 1 and do
    // not.
    return static_cast<int8_t>(static_cast<uint32_t>(Folder->CompareIDs(0, A.P, B.P)) & 0xFF) < 0;
  });
  for (size_t I = 0; I < Keys.size(); ++I) Items[I] = Keys[I].P;
}

// The custom kinds have no identifier to look up and give -1; the bound also keeps the index
// inside the table.
int32_t RootFolderCSIDL(TRootFolder Value) { return Value < rfCustom ? RootFolderCSIDLs[Value] : -1; }

// --- Construction ---------------------------------------------------------------------------

TCustomVxExplorerTree::TCustomVxExplorerTree(TComponent* AOwner) : TCustomVxStringTree(AOwner) {
  // While this is set ResumeDispatch turns back, so no selection is reported from a tree that is
  // only partly built.
  FCreating = true;
  // The tree view made its header and options before this class existed: make them the
  // explorer's kinds now, keeping what they hold.
  FHeader = std::make_unique<TKETHeader>(this);
  {
    auto Options = std::make_unique<TVxExplorerTreeOptions>(this);
    // The old options stay alive until the move at the end of this block, since every value is
    // read from them.
    auto* Old = static_cast<TCustomStringTreeOptions*>(FOptions.get());
    Options->SetAnimationOptions(Old->GetAnimationOptions());
    // The qualified call runs the string tree's own setter, passing by a setter of the same name
    // in the explorer's options.
    Options->TStringTreeOptions::SetAutoOptions(Old->GetAutoOptions());
    Options->SetMiscOptions(Old->GetMiscOptions());
    Options->SetPaintOptions(Old->GetPaintOptions());
    Options->TStringTreeOptions::SetSelectionOptions(Old->GetSelectionOptions());
    Options->SetStringOptions(Old->GetStringOptions());
    FOptions = std::move(Options);
  }
  SuspendDispatch();
  FActive = false;
  FColumnMenu = new TColumnMenu(this);
  FColumnMenuItemCount = 8;
  // The tree is not active yet, so this only makes the root namespace; RebuildFromRoot turns back
  // before it makes nodes.
  SetRootFolder(rfDesktop);
  FFileObjects = TFileObjects{foFolders};
  SetDefaultNodeHeight(17);
  GetHeader()->SetHeight(17);
  SetDragHeight(250);
  SetDragWidth(150);
  SetHintMode(hmHint);
  FViewManager = std::make_unique<TViewManager>();
  FPersistent = std::make_unique<TKETPersistent>();
  FKETColors = std::make_unique<TKETColors>(this);
  FContextMenuManager = std::make_unique<TContextMenuManager>(this);
  FSelectedPaths = std::make_unique<TStringList>();
  GetClipboardFormats()->Clear();
  GetClipboardFormats()->Add("Kelvora Tree Data");
  GetClipboardFormats()->Add("Kelvora Tree Reference");
  // Setting options may ask for rebuilds; the lock holds them back, and the one UnlockRebuild then
  // tries still finds the tree inactive.
  LockRebuild();
  SetDefaultOptions();
  UnlockRebuild();
  // Two pointers per node, kept 8-byte aligned inside the record.
  const int32_t Reserved = ReserveInternalNodeData(static_cast<int32_t>(sizeof(TExplorerNodeData)) + 7);
  // Rounds up to a multiple of 8. With Reserved at 20 the record starts at 24, and its 16 bytes
  // (two 8-byte pointers) end at 40, within the 23 bytes reserved from 20 on. That is what the 7
  // extra bytes are for.
  FNodeDataOffset = (Reserved + 7) & ~7;
  FSortHelper = std::make_unique<TShellSortHelper>();
  // The string tree asks for a text's colours only while a paint-text handler is set; the
  // explorer's colours come from FireOnPaintText, so a handler that changes nothing is set.
  OnPaintText = [](TBaseVxTree*, TCanvas*, PVxNode, TColumnIndex, TVSTTextType) {};
  FCreating = false;
}

void TCustomVxExplorerTree::BeforeDestruction() {
  // The tree view frees its nodes here: the tree leaves its registrations and frees what
  // its nodes own while the nodes still exist.
  ReleaseTreeResources();
  TCustomVxStringTree::BeforeDestruction();
}

// Called from BeforeDestruction and again from the destructor; FReleased makes the second call do
// nothing.
void TCustomVxExplorerTree::ReleaseTreeResources() {
  if (FReleased) return;
  FReleased = true;
  // Goes first, while the tree is still registered with the icon thread: FreeNodeMemory takes a
  // node's queued requests back only while FImageThreadRegistered is set.
  DeleteAllNodes();
  SetImageThreadRegistration(false);
  SetNotifierRegistration(false);
  // The hidden root node outlives DeleteAllNodes, so what it owns is freed here. The pointers are
  // cleared so that a later look at the node finds nothing.
  if (TExplorerNodeData* D = NodeDataOf(GetRootNode())) {
    delete D->Namespace;
    D->Namespace = nullptr;
    delete D->ColumnManager;
    D->ColumnManager = nullptr;
  }
  ChangeDispatch()->UnRegisterChangeLink(this, this, 3);
}

TCustomVxExplorerTree::~TCustomVxExplorerTree() {
  ReleaseTreeResources();
  FRootFolderCustomPIDL.reset();
  // Nodes hold duplicates of the root namespace, never this object itself, so it is freed
  // separately from them.
  delete FRootNamespace;
  FRootNamespace = nullptr;
  delete FPendingRootNamespace;
  FPendingRootNamespace = nullptr;
}

void TCustomVxExplorerTree::SetDefaultOptions() {
  TVxExplorerTreeOptions* O = GetTreeOptions();
  O->SetPaintOptions(TVxPaintOptions{toShowButtons, toShowTreeLines, toUseBlendedImages, toGhostedIfUnfocused});
  O->SetKETFolderOptions(TKETFolderOptions{toFoldersExpandable});
  O->SetKETShellOptions(TKETShellOptions{toRightAlignSizeColumn, toContextMenus});
  O->SetKETMiscOptions(TKETMiscOptions{toBrowseExecuteFolder, toBrowseExecuteFolderShortcut, toBrowseExecuteZipFolder,
                                       toExecuteOnDblClk});
  O->SetKETImageOptions(TKETImageOptions{toImages, toMarkCutAndCopy});
  O->SetKETSyncOptions(TKETSyncOptions{toCollapseTargetFirst, toExpandTarget, toSelectTarget});
}

TClass TCustomVxExplorerTree::ColumnClass() { return TKETColumn::StaticClass(); }
TClass TCustomVxExplorerTree::HeaderClass() { return TKETHeader::StaticClass(); }
TClass TCustomVxExplorerTree::OptionsClass() { return TVxExplorerTreeOptions::StaticClass(); }

// The cast holds because the constructor puts a TVxExplorerTreeOptions in place of the string
// tree's options.
TVxExplorerTreeOptions* TCustomVxExplorerTree::GetTreeOptions() const {
  return static_cast<TVxExplorerTreeOptions*>(TCustomVxStringTree::GetTreeOptions());
}

// Refuses a set with the tree view's own toReadOnly before anything is copied. Otherwise the
// values are assigned into the tree's options object, and Value stays the caller's.
void TCustomVxExplorerTree::SetTreeOptions(TVxExplorerTreeOptions* Value) {
  if (Value && Value->GetMiscOptions().Contains(toReadOnly))
    throw EAssertionFailed(
        "Please use the TreeOptions.KETMiscOptions ReadOnly property and not the TreeOptions.MiscOptions ReadOnly "
        "property (VxExplorerTree, line 6690)");
  GetTreeOptions()->Assign(Value);
}

bool TCustomVxExplorerTree::HasFolderOption(TKETFolderOption O) const {
  return GetTreeOptions()->GetKETFolderOptions().Contains(O);
}
bool TCustomVxExplorerTree::HasImageOption(TKETImageOption O) const {
  return GetTreeOptions()->GetKETImageOptions().Contains(O);
}
bool TCustomVxExplorerTree::HasMiscOption(TKETMiscOption O) const {
  return GetTreeOptions()->GetKETMiscOptions().Contains(O);
}
bool TCustomVxExplorerTree::HasShellOption(TKETShellOption O) const {
  return GetTreeOptions()->GetKETShellOptions().Contains(O);
}
bool TCustomVxExplorerTree::HasSyncOption(TKETSyncOption O) const {
  return GetTreeOptions()->GetKETSyncOptions().Contains(O);
}
bool TCustomVxExplorerTree::HasTreeMiscOption(TVxMiscOption O) const {
  return GetTreeOptions()->GetMiscOptions().Contains(O);
}

void TCustomVxExplorerTree::ApplySystemImages() {
  // Images are put off while the window is missing or hidden. With toImages off nothing is
  // pending, and TakeSystemImages runs at once to remove the old list.
  FSystemImagesPending = HasImageOption(toImages) && !(HandleAllocated() && IsWindowVisible(GetHandle()));
  if (!FSystemImagesPending) TakeSystemImages();
}

void TCustomVxExplorerTree::PaintTreeArea(TCanvas* TargetCanvas, const TRect& Window, const TPoint& Target,
                                          uint32_t PaintOptions) {
  if (FSystemImagesPending) TakeSystemImages();  // painted into a picture before it ever showed
  TCustomVxStringTree::PaintTreeArea(TargetCanvas, Window, Target, PaintOptions);
}

void TCustomVxExplorerTree::TakeSystemImages() {
  FSystemImagesPending = false;
  if (!HasImageOption(toImages))
    SetImages(nullptr);
  else
    SetImages(HasImageOption(toLargeImages) ? LargeSysImages() : SmallSysImages());
}

// --- Node data --------------------------------------------------------------------------------

TExplorerNodeData* TCustomVxExplorerTree::NodeDataOf(PVxNode Node) {
  // The offset is negative until the constructor has reserved the record, so calls made before
  // that get null instead of an address outside the node.
  if (!Node || FNodeDataOffset < 0) return nullptr;
  return reinterpret_cast<TExplorerNodeData*>(reinterpret_cast<uint8_t*>(Node) + FNodeDataOffset);
}

bool TCustomVxExplorerTree::NamespaceOf(PVxNode Node, TNamespace*& NS) {
  TExplorerNodeData* D = NodeDataOf(Node);
  NS = D ? D->Namespace : nullptr;
  return NS != nullptr;
}

TNamespace* TCustomVxExplorerTree::NamespaceOf(PVxNode Node) {
  TNamespace* NS;
  NamespaceOf(Node, NS);
  return NS;
}

bool TCustomVxExplorerTree::ColumnManagerOf(PVxNode Node, TColumnManager*& CM) {
  TExplorerNodeData* D = NodeDataOf(Node);
  CM = D ? D->ColumnManager : nullptr;
  return CM != nullptr;
}

void TCustomVxExplorerTree::FreeNodeMemory(PVxNode Node) {
  TExplorerNodeData* D = NodeDataOf(Node);
  // Results and edit requests already posted for the node must find it gone.
  FIconPendingNodes.erase(Node);
  ForgetLookupIndex();
  if (Node == FEditAgainNode) FEditAgainNode = nullptr;
  if (D && FImageThreadRegistered)
    ImageThreadManager()->ClearNodeItems(this, Node, WM_ICONTHREADRESULT, PIDLMgr()->Allocator());
  TNamespace* NS = D ? D->Namespace : nullptr;
  TColumnManager* CM = D ? D->ColumnManager : nullptr;
  // The pointers are taken out of the record before the base class frees the node's memory. Code
  // that runs during that call finds a node without a namespace, and the objects are deleted only
  // afterwards.
  if (D) {
    D->Namespace = nullptr;
    D->ColumnManager = nullptr;
  }
  TCustomVxStringTree::FreeNodeMemory(Node);
  delete NS;
  delete CM;
}

// --- Activation -----------------------------------------------------------------------------

void TCustomVxExplorerTree::CopyPropertiesFrom(TPersistent* Source) {
  TCustomVxStringTree::CopyPropertiesFrom(Source);
  auto* S = dynamic_cast<TCustomVxExplorerTree*>(Source);
  // A source of another kind, or a read-only tree, leaves it at what the base class copied.
  if (!S || IsReadOnly()) return;
  SetColumnDetails(S->GetColumnDetails());
  SetColumnMenuItemCount(S->GetColumnMenuItemCount());
  SetFileObjects(S->GetFileObjects());
  SetFileSizeFormat(S->GetFileSizeFormat());
  SetFileSort(S->GetFileSort());
  // The source's custom path is tried first, then its custom item list, then its root folder
  // value. SetRootFolder clears the custom fields that do not belong to the new kind, so at most
  // one of them is normally filled.
  if (!S->GetRootFolderCustomPath().empty())
    SetRootFolderCustomPath(S->GetRootFolderCustomPath());
  else if (S->GetRootFolderCustomPIDL())
    SetRootFolderCustomPIDL(S->GetRootFolderCustomPIDL());
  else
    SetRootFolder(S->GetRootFolder());
  SetTreeOptions(S->GetTreeOptions());
  FKETColors->Assign(S->GetKETColors());
  // Last: switching on builds the tree from everything above.
  SetActive(S->GetActive());
}

void TCustomVxExplorerTree::CopyPropertiesTo(TPersistent* Dest) {
  if (auto* D = dynamic_cast<TCustomVxExplorerTree*>(Dest)) {
    D->CopyPropertiesFrom(this);
    return;
  }
  TCustomVxStringTree::AssignTo(Dest);
}

void TCustomVxExplorerTree::SetActive(bool Value) {
  if (Value == FActive) return;
  FActive = Value;
  ApplyActive(Value);
}

// FActive is the state asked for, FActiveApplied the state carried out. During loading only the
// first changes, and FinishLoading calls here again to catch up. Switching off deletes all nodes
// but keeps the root namespace, so switching on can rebuild from it.
void TCustomVxExplorerTree::ApplyActive(bool Value) {
  if (GetComponentState().Contains(csLoading)) {
    if (GetComponentState().Contains(csDesigning)) RebuildFromRoot();
    return;
  }
  if (Value && !FActiveApplied) {
    if (FRootNamespace) RebuildFromRoot();
    FActiveApplied = true;
  } else if (!Value && FActiveApplied) {
    DeleteAllNodes();
    FActiveApplied = false;
  }
}

void TCustomVxExplorerTree::FinishLoading() {
  // The base class goes first because it ends the loading: ApplyActive and ResumeDispatch both
  // turn back while csLoading is set.
  TCustomVxStringTree::FinishLoading();
  if (FActive) ApplyActive(true);
  ResumeDispatch();
}

// Locks nest, and only the release of the last one rebuilds. A call without a matching lock does
// nothing.
void TCustomVxExplorerTree::UnlockRebuild() {
  if (FRebuildLock > 0 && --FRebuildLock == 0) RebuildFromRoot();
}

void TCustomVxExplorerTree::SetUpWindow() { CreateWnd(); }

void TCustomVxExplorerTree::CreateWnd() {
  TCustomVxStringTree::CreateWnd();
  // A new window: the icon thread's registration names the old one, so it is made again.
  // The change notifier's does not (it posts to the tree's window as it stands at each
  // change): kept, its threads go on; dropped, the last registration's end would stop
  // them and this one start them again, at each window the tree is given.
  if (FImageThreadRegistered) SetImageThreadRegistration(false);
  SetImageThreadRegistration(HasImageOption(toThreadedImages));
  SetNotifierRegistration(HasMiscOption(toChangeNotifierThread));
  AcceptFileDrags();
  BuildColumns(FRootNamespace);
  // A re-created window may show another display state: every namespace asks again.
  for (PVxNode N = GetRootNode() ? FirstNodeUninitialized() : nullptr; N; N = NextNodeUninitialized(N))
    if (TNamespace* NS = NamespaceOf(N)) NS->Refresh();
}

// --- Building -------------------------------------------------------------------------------

void TCustomVxExplorerTree::RebuildFromRoot() {
  if (FRebuildLock > 0 || GetComponentState().Contains(csLoading) || !FRootNamespace || !FActive) return;
  {
    // Runs however the block is left, also by an exception. The updates must resume first, since
    // DispatchSelectionChange reports nothing while the dispatch is suspended; the focus is set
    // before the report, which falls back on the focused node when none is selected.
    TScopeExit Finally([this] {
      ResumeUpdates();
      SetFocusedNode(GetRootNode()->FirstChild);
      DispatchSelectionChange();
      FireOnRootRebuild();
    });
    SuspendUpdates();
    DeleteAllNodes();
    // Requests still queued were made for nodes that are gone now.
    if (FImageThreadRegistered)
      ImageThreadManager()->ClearControlItems(this, WM_ICONTHREADRESULT, PIDLMgr()->Allocator());
    TExplorerNodeData* RootData = NodeDataOf(GetRootNode());
    if (!HasFolderOption(toHideRootFolder)) {
      // With a visible root folder the hidden root node stands for no folder; its single child
      // does, and gets its namespace in FireOnInitNode.
      if (RootData) {
        delete RootData->Namespace;
        RootData->Namespace = nullptr;
      }
      SetRootNodeCount(1);
      // The top node opens at once, whether or not it is painted yet.
      if (PVxNode Top = GetRootNode()->FirstChild) InitializeNode(Top);
    } else if (RootData) {
      delete RootData->Namespace;
      // The node gets a copy to own, so that freeing it leaves FRootNamespace intact.
      RootData->Namespace = FRootNamespace->Duplicate(true);
      EnumerateFolder(GetRootNode());
    }
    // Shell columns are the root folder's own: a new root brings its columns.
    if (FColumnDetails == cdShellColumns) BuildShellColumns(FRootNamespace);
  }
}

TNamespace* TCustomVxExplorerTree::NamespaceForRootFolder(TRootFolder Value) {
  if (Value >= rfCustom) return nullptr;
  LPITEMIDLIST P = nullptr;
  // A folder the system does not know gives null. SetRootFolder then ends up without a root
  // namespace and builds no nodes.
  if (FAILED(SHGetSpecialFolderLocation(nullptr, RootFolderCSIDL(Value), &P)) || !P) return nullptr;
  return new TNamespace(P, nullptr);
}

// For rfCustom and rfCustomPIDL the caller has already put the new root into FPendingRootNamespace
// and asked FireOnRootChanging, so the question is not put twice. For the other kinds both happen
// here.
void TCustomVxExplorerTree::SetRootFolder(TRootFolder Value) {
  bool Allow = true;
  // Frees what is still pending at each way out, such as a refused change. It holds a reference to
  // the field, so after the root has been taken over and the field set to null it deletes nothing.
  struct TFreePending {
    TNamespace*& NS;
    ~TFreePending() {
      delete NS;
      NS = nullptr;
    }
  } FreePending{FPendingRootNamespace};
  if (Value != rfCustom && Value != rfCustomPIDL) {
    delete FPendingRootNamespace;
    FPendingRootNamespace = NamespaceForRootFolder(Value);
    FireOnRootChanging(Value, FPendingRootNamespace, Allow);
  }
  if (!Allow) return;
  SuspendUpdates();
  DeleteAllNodes();
  FRootFolder = Value;
  // Each custom field survives only for its own kind of root; the callers store theirs before they
  // call here.
  if (Value != rfCustom) FRootFolderCustomPath.clear();
  if (Value != rfCustomPIDL) FRootFolderCustomPIDL.reset();
  delete FRootNamespace;
  FRootNamespace = nullptr;
  if (HasFolderOption(toHideRootFolder))
    if (TExplorerNodeData* D = NodeDataOf(GetRootNode())) {
      delete D->Namespace;
      D->Namespace = nullptr;
    }
  // Ownership passes from the pending field to the root field; without the next line the same
  // object would be deleted at the end of this method.
  FRootNamespace = FPendingRootNamespace;
  FPendingRootNamespace = nullptr;
  ResumeUpdates();
  if (FRootNamespace) RebuildFromRoot();
  FireOnRootChange();
}

void TCustomVxExplorerTree::SetRootFolderCustomPath(const std::u16string& Path) {
  std::u16string P = Path;
  // The stored path ends with a slash: "/home/docs" becomes "/home/docs/".
  if (!P.empty() && P.back() != u'/') P += u'/';
  delete FPendingRootNamespace;
  FPendingRootNamespace = nullptr;
  if (LPITEMIDLIST Parsed = PathToPIDL(P)) FPendingRootNamespace = new TNamespace(Parsed, nullptr);
  bool Allow = true;
  FireOnRootChanging(rfCustom, FPendingRootNamespace, Allow);
  // A refusal, a path that cannot be parsed or one that is no directory leaves the present root
  // and its nodes as they are.
  if (Allow && FPendingRootNamespace && WideDirectoryExists(P)) {
    FRootFolderCustomPath = P;
    SetRootFolder(rfCustom);
  } else {
    delete FPendingRootNamespace;
    FPendingRootNamespace = nullptr;
  }
}

void TCustomVxExplorerTree::SetRootFolderCustomPIDL(LPCITEMIDLIST PIDL) {
  if (!PIDL) return;
  delete FPendingRootNamespace;
  FPendingRootNamespace = new TNamespace(PIDLMgr()->CopyPIDL(PIDL), nullptr);
  bool Allow = true;
  FireOnRootChanging(rfCustomPIDL, FPendingRootNamespace, Allow);
  // Compares addresses, not contents. The tree's own stored list changes nothing, while an equal
  // list held elsewhere sets the root again.
  if (Allow && PIDL != FRootFolderCustomPIDL.get()) {
    FRootFolderCustomPIDL.reset(PIDLMgr()->CopyPIDL(PIDL));
    SetRootFolder(rfCustomPIDL);
  } else {
    delete FPendingRootNamespace;
    FPendingRootNamespace = nullptr;
  }
}

void TCustomVxExplorerTree::SetFileObjects(TFileObjects Value) {
  if (Value == FFileObjects) return;
  FFileObjects = Value;
  RebuildFromRoot();
}

void TCustomVxExplorerTree::SetFileSort(TFileSort Value) {
  if (Value == FFileSort) return;
  FFileSort = Value;
  // Only what is listed: folders listed later sort as they are listed.
  if (GetHeader()->GetSortColumn() == 2) SortAllNodes(2, GetHeader()->GetSortDirection(), false);
}

void TCustomVxExplorerTree::SetFileSizeFormat(TFileSizeFormat Value) {
  if (Value == FFileSizeFormat) return;
  FFileSizeFormat = Value;
  Invalidate();
}

void TCustomVxExplorerTree::SetExplorerNodeDataSize(int32_t Value) {
  const bool Was = FActive;
  // Switching off deletes the nodes, so none made with the old data size is left when the size
  // changes. The last line builds them anew if the tree was active.
  SetActive(false);
  SetNodeDataSize(Value);
  SetActive(Was);
}

// --- Node initialization and listing --------------------------------------------------------

void TCustomVxExplorerTree::FireOnInitNode(PVxNode ParentNode, PVxNode Node, TVxNodeInitStates& InitialStates) {
  TExplorerNodeData* D = NodeDataOf(Node);
  // Only a lone top node stands for the root folder. It gets its own copy of the root, or of the
  // desktop when there is no root, and opens at once. Nodes below it were given their namespace
  // when they were listed.
  if (!ParentNode && GetRootNodeCount() < 2 && !HasFolderOption(toHideRootFolder) && D) {
    delete D->Namespace;
    delete D->ColumnManager;
    D->Namespace = FRootNamespace ? FRootNamespace->Duplicate(true) : DesktopFolder()->Duplicate(true);
    D->ColumnManager = new TColumnManager(this);
    InitialStates.Include(ivsExpanded);
  }
  if (D && D->Namespace && NodeHasChildren(D->Namespace, ParentNode)) InitialStates.Include(ivsHasChildren);
  TCustomVxStringTree::FireOnInitNode(ParentNode, Node, InitialStates);
  if (HasTreeMiscOption(toCheckSupport) && D && D->Namespace) {
    TRootNodeStorage* Store = FPersistent->RootNodeStorage.get();
    PVxNode Parent = Node->Parent;
    // Under tracking, a child of a checked parent is checked as well, and this is stored,
    // overriding a state stored earlier. Otherwise a stored state, if there is one, is put back.
    if (GetTreeOptions()->GetAutoOptions().Contains(toAutoTristateTracking) && ParentNode &&
        GetCheckState(ParentNode) == chsChecked) {
      SetCheckState(Node, chsChecked);
      TNodeStorage* S = Store->Store(D->Namespace->AbsolutePIDL(), TStorageKinds{skCheckState});
      S->Storage.CheckState = GetCheckState(Node);
      S->Storage.CheckType = GetCheckType(Node);
    } else if (TNodeStorage* S = Store->Find(D->Namespace->AbsolutePIDL(), TStorageKinds{skCheckState})) {
      SetCheckType(Node, static_cast<TCheckType>(S->Storage.CheckType));
      SetCheckState(Node, static_cast<TCheckState>(S->Storage.CheckState));
      // A state put back below an unchecked parent makes each ancestor up to the top node mixed,
      // so the closed branches show that something inside is marked.
      if (GetTreeOptions()->GetAutoOptions().Contains(toAutoTristateTracking) && Parent && Parent != GetRootNode() &&
          GetCheckState(Parent) == chsUnchecked)
        for (PVxNode Up = Parent; Up && Up != GetRootNode(); Up = Up->Parent) SetCheckState(Up, chsMixed);
    }
  }
}

void TCustomVxExplorerTree::FireOnChecked(PVxNode Node) {
  if (TNamespace* NS = NamespaceOf(Node)) {
    TRootNodeStorage* Store = FPersistent->RootNodeStorage.get();
    // Unchecked is kept as the absence of an entry: such a node has its state deleted, and
    // FireOnInitNode then finds nothing to restore.
    if (GetCheckState(Node) != chsUnchecked) {
      TNodeStorage* S = Store->Store(NS->AbsolutePIDL(), TStorageKinds{skCheckState});
      S->Storage.CheckState = GetCheckState(Node);
      S->Storage.CheckType = GetCheckType(Node);
    } else {
      Store->Delete(NS->AbsolutePIDL(), TStorageKinds{skCheckState}, false, false);
    }
  }
  TCustomVxStringTree::FireOnChecked(Node);
}

// Folders with hidden items but no other files, for example, give SHCONTF_FOLDERS |
// SHCONTF_INCLUDEHIDDEN. WithNonFolders can only let files in when foNonFolders is set too.
uint32_t TCustomVxExplorerTree::EnumerationFlags(bool WithNonFolders) const {
  uint32_t F = 0;
  if (FFileObjects.Contains(foFolders)) F |= SHCONTF_FOLDERS;
  if (WithNonFolders && FFileObjects.Contains(foNonFolders)) F |= SHCONTF_NONFOLDERS;
  if (FFileObjects.Contains(foHidden)) F |= SHCONTF_INCLUDEHIDDEN;
  return F;
}

bool TCustomVxExplorerTree::NodeHasChildren(TNamespace* NS, PVxNode Parent) {
  bool Result = HasFolderOption(toFoldersExpandable) || (!Parent && !HasFolderOption(toHideRootFolder));
  // The desktop always holds Home, Computer and Trash; it has no parent to ask.
  if (Result && NS && NS->IsDesktop()) return true;
  // Starts with the namespace's own answer and tries the enumeration flags only when that was no,
  // first for folders and then with files. The recycle bin is not asked: where expanding is
  // allowed it counts as having children.
  if (Result && NS && !NS->IsRecycleBin()) {
    Result = NS->HasSubFolder();
    if (!Result && FFileObjects.Contains(foFolders)) Result = NS->HasChildren(EnumerationFlags(false));
    if (!Result && FFileObjects.Contains(foNonFolders)) Result = NS->HasChildren(EnumerationFlags(true));
  }
  return Result;
}

void TCustomVxExplorerTree::FireOnInitChildren(PVxNode Node, uint32_t& ChildCount) {
  ChildCount = static_cast<uint32_t>(EnumerateFolder(Node));
  // With check boxes the children are initialized at once, not when first painted, so that their
  // stored states are back as soon as the folder is listed.
  if (HasTreeMiscOption(toCheckSupport))
    for (PVxNode C = Node->FirstChild; C; C = C->NextSibling) InitializeNode(C);
  TCustomVxStringTree::FireOnInitChildren(Node, ChildCount);
}

bool TCustomVxExplorerTree::CanEnumerate(PVxNode Node) {
  // The root node and the first top node may be listed even without toFoldersExpandable; otherwise
  // the tree could show nothing below its root.
  const bool Allowed = HasFolderOption(toFoldersExpandable) || Node == GetRootNode() ||
                       (Node && Node->Parent == GetRootNode() && Node == GetRootNode()->FirstChild);
  TNamespace* NS = NamespaceOf(Node);
  if (!Allowed || !NS) return false;
  // A drive root needs a ready medium; on this system the shell answers that itself (a
  // mount point that does not answer in time lists nothing).
  return true;
}

int32_t TCustomVxExplorerTree::EnumerateFolder(PVxNode Node) {
  if (!CanEnumerate(Node)) {
    // A folder that may not be listed loses its mark for children, so it no longer offers to open.
    // The hidden root has no row to repaint.
    if (NamespaceOf(Node)) {
      TUpdateScope Update(this);
      SetHasChildren(Node, false);
      if (Node != GetRootNode()) RepaintNode(Node);
    }
    return 0;
  }
  ShowWaitCursor(true);
  SuspendUpdates();
  TScopeExit Finally([this] {
    ResumeUpdates();
    ShowWaitCursor(false);
  });
  // A folder that already has child nodes is not listed again; the call just returns their count.
  if (Node->ChildCount == 0) {
    // Sorted in the folder's own order before the nodes are made: with no sort column of
    // its own the tree then needs no sort of its nodes afterwards.
    const bool PreSort = !HasMiscOption(toUserSort) && GetHeader()->GetSortColumn() == NoColumn &&
                         GetHeader()->GetSortDirection() == sdAscending;
    bool Sorted = PreSort;
    if (TNamespace* NS = NamespaceOf(Node)) {
      std::vector<LPITEMIDLIST> Children;
      NS->EnumerateChildren(
          FFileObjects.Contains(foFolders), FFileObjects.Contains(foNonFolders), FFileObjects.Contains(foHidden),
          [&Children](LPITEMIDLIST Child, TNamespace*, void*, bool&) {
            // Only collects the items. The nodes are made below, once the order is known, and
            // returning true goes on to the next item.
            Children.push_back(Child);
            return true;
          },
          Node);
      if (PreSort) SortInFolderOrder(NS->Folder(), Children);
      bool Terminate = false;
      for (LPITEMIDLIST Child : Children) AddChildForEnumeration(Child, NS, Terminate, Node);
    }
    const uint32_t Listed = Node->ChildCount;
    AddCustomNamespaces(Node);
    // Custom nodes are appended behind the sorted ones. If 5 were listed and there are 6 now, the
    // order no longer holds and the children are sorted after all.
    if (Node->ChildCount != Listed) Sorted = false;
    if (Node->ChildCount > 0 && !Sorted)
      SortChildren(Node, GetHeader()->GetSortColumn(), GetHeader()->GetSortDirection(), false);
  }
  return static_cast<int32_t>(Node->ChildCount);
}

PVxNode TCustomVxExplorerTree::AddNode(PVxNode Parent) {
  ForgetLookupIndex();
  return AppendChild(Parent);
}

void TCustomVxExplorerTree::AddChildForEnumeration(LPITEMIDLIST ChildPIDL, TNamespace* ParentNamespace,
                                                   bool& /*Terminate*/, PVxNode Node) {
  // The pointer owns the namespace until a node takes it over, so an item that is hidden or
  // refused is freed on return.
  auto NS = std::make_unique<TNamespace>(ChildPIDL, ParentNamespace);
  if (HasFolderOption(toForceHideRecycleBin) && NS->IsRecycleBin()) return;
  bool Allow = true;
  FireOnEnumFolder(NS.get(), Allow);
  if (!Allow) return;
  PVxNode Child = AddNode(Node);
  TExplorerNodeData* D = NodeDataOf(Child);
  D->Namespace = NS.release();
  D->ColumnManager = new TColumnManager(this);
}

void TCustomVxExplorerTree::AddCustomNamespaces(PVxNode Node) {
  if (HasFolderOption(toForceShowMyDocuments)) AddMyDocumentsNode(Node, true);
  if (OnCustomNamespace) OnCustomNamespace(this, Node);
}

void TCustomVxExplorerTree::AddMyDocumentsNode(PVxNode Node, bool DesktopOnly) {
  TNamespace* NS = NamespaceOf(Node);
  // With DesktopOnly set, nodes other than the desktop are left alone.
  if (!NS || (DesktopOnly && !NS->IsDesktop()) || !NS->IsFolder()) return;
  LPITEMIDLIST P = nullptr;
  IShellFolder* Desktop = nullptr;
  if (FAILED(SHGetDesktopFolder(&Desktop)) || !Desktop) return;
  std::u16string Name = u"::{450d8fba-ad25-11d0-98a8-0800361b1103}";
  HRESULT Hr = Desktop->ParseDisplayName(nullptr, nullptr, Name.data(), nullptr, &P, nullptr);
  Desktop->Release();
  if (FAILED(Hr) || !P) return;
  auto Docs = std::make_unique<TNamespace>(P, nullptr);
  // An equal folder already among the children ends the call, so the node is not added twice; the
  // new namespace is freed with Docs.
  for (PVxNode C = Node->FirstChild; C; C = C->NextSibling)
    if (TNamespace* CNS = NamespaceOf(C); CNS && PIDLsEqual(CNS->AbsolutePIDL(), Docs->AbsolutePIDL())) return;
  AddCustomNode(Node, Docs.release(), HasTreeMiscOption(toCheckSupport), chtTriStateCheckBox);
}

// Takes over NS: it goes into the node's record, and FreeNodeMemory deletes it with the node. The
// structure event comes last, when the node has its namespace and check box.
PVxNode TCustomVxExplorerTree::AddCustomNode(PVxNode Parent, TNamespace* NS, bool UseCheckBox, TCheckType CheckType) {
  ForgetLookupIndex();
  PVxNode Node = AppendChild(Parent);
  NodeDataOf(Node)->Namespace = NS;
  if (UseCheckBox) {
    SetCheckType(Node, CheckType);
    SetCheckState(Node, chsUnchecked);
  }
  FireOnNamespaceStructureChange(Node, NS, nscAdd);
  return Node;
}

// --- Expanding and collapsing ----------------------------------------------------------------

bool TCustomVxExplorerTree::FireOnExpanding(PVxNode Node) {
  const bool FirstTop = Node && Node->Parent == GetRootNode() && Node == GetRootNode()->FirstChild;
  // Returning false keeps the node closed. Without toBrowseExecuteFolder a folder opens only by
  // its expand button, except the first top node, which may open in any case.
  if (!(HasMiscOption(toBrowseExecuteFolder) || FirstTop || FExpandButtonHit)) return false;
  return TCustomVxStringTree::FireOnExpanding(Node);
}

bool TCustomVxExplorerTree::FireOnCollapsing(PVxNode Node) {
  bool Result = TCustomVxStringTree::FireOnCollapsing(Node);
  SelectCollapsingNode(Node);
  return Result;
}

// Keeps the selection from ending up inside a closed branch. Only the first selected node is
// looked at: if it lies below Node, Node replaces the whole selection; if it is Node itself or
// lies elsewhere, nothing changes.
void TCustomVxExplorerTree::SelectCollapsingNode(PVxNode Node) {
  PVxNode First = FirstSelectedNode();
  if (!First || !IsDescendantOf(First, Node) || First == Node) return;
  SetFocusedNode(nullptr);
  UnselectAll();
  SetSelected(Node, true);
  SetFocusedNode(Node);
}

void TCustomVxExplorerTree::FireOnCollapsed(PVxNode Node) {
  TCustomVxStringTree::FireOnCollapsed(Node);
  // Drops the icon requests of the whole tree, not just those of the collapsed branch. While the
  // tree is browsing, when branches may close on the way to a target, the requests stay.
  if (FImageThreadRegistered && !FBrowsing)
    ImageThreadManager()->ClearControlItems(this, WM_ICONTHREADRESULT, PIDLMgr()->Allocator());
}

// --- Dispatch, updates, selection -----------------------------------------------------------

void TCustomVxExplorerTree::DispatchSelectionChange() {
  // Nothing is reported while updates are under way or a selection rectangle is being drawn.
  if (FDispatchSuspended || IsRubberBandSelecting()) return;
  if (TNamespace* NS = ReportedFolder()) ChangeDispatch()->DispatchChange(this, NS->AbsolutePIDL());
}

TNamespace* TCustomVxExplorerTree::ReportedFolder() {
  // The first selected node counts, and the focused one only when nothing is selected. With
  // neither, the result is null and no change is sent.
  PVxNode Node = FirstSelectedNode();
  if (!Node) Node = GetFocusedNode();
  return NamespaceOf(Node);
}

// The count only says that a report is due; it does not nest. After three calls here a single
// ResumeDispatch ends the suspension and sends one report.
void TCustomVxExplorerTree::SuspendDispatch() {
  FDispatchSuspended = true;
  ++FPendingDispatch;
}

void TCustomVxExplorerTree::ResumeDispatch() {
  if (GetComponentState().Contains(csLoading) || FCreating) return;
  FDispatchSuspended = false;
  if (FPendingDispatch > 0) {
    // Cleared before the report, so that a ResumeDispatch reached from a listener does not send it
    // a second time.
    FPendingDispatch = 0;
    DispatchSelectionChange();
  }
}

// Begin and end must come in pairs, since ShowWaitCursor counts its calls. The dispatch resumes
// only at the end, so a batch of changes leads to one report.
void TCustomVxExplorerTree::FireOnUpdating(TVxUpdateState State) {
  TCustomVxStringTree::FireOnUpdating(State);
  if (State == usBegin) {
    ShowWaitCursor(true);
    SuspendDispatch();
  } else if (State == usEnd) {
    ShowWaitCursor(false);
    ResumeDispatch();
  }
}

void TCustomVxExplorerTree::FireOnChange(PVxNode Node) {
  // A selection made only for a right click raises neither the change event nor a report to linked
  // controls.
  if (FContextMenuManager->RightClickSelecting) return;
  TCustomVxStringTree::FireOnChange(Node);
  DispatchSelectionChange();
}

// The returned list belongs to the tree and is refilled by the next call; a caller that needs it
// longer must copy it. Items that are not in the file system are left out.
TStrings* TCustomVxExplorerTree::SelectedFilePaths() {
  FSelectedPaths->Clear();
  for (PVxNode N = FirstSelectedNode(); N; N = NextSelectedNode(N)) {
    TNamespace* NS = NamespaceOf(N);
    if (!NS || !NS->IsFileSystem()) continue;
    // The path as the program names files: what Windows-1251 lacks escaped, never mangled
    // into another name.
    FSelectedPaths->Add(klv::platform::FileNameTo1251(klv::platform::WideToFileName(NS->NameForParsing())));
  }
  return FSelectedPaths.get();
}

void TCustomVxExplorerTree::SelectionNamespaces(std::vector<TNamespace*>& Namespaces) {
  Namespaces.clear();
  PVxNode Focused = GetFocusedNode();
  int32_t FocusedAt = -1;
  for (PVxNode N = FirstSelectedNode(); N; N = NextSelectedNode(N))
    if (TNamespace* NS = NamespaceOf(N)) {
      if (N == Focused) FocusedAt = static_cast<int32_t>(Namespaces.size());
      Namespaces.push_back(NS);
    }
  // Brings the focused item to the front by a swap, not a shift: A, B, C with C focused becomes C,
  // B, A. Nothing moves when it is first already or not selected. The namespaces remain the nodes'
  // own.
  if (FocusedAt > 0) std::swap(Namespaces[0], Namespaces[static_cast<size_t>(FocusedAt)]);
}

void TCustomVxExplorerTree::ShowWaitCursor(bool Show) {
  if (FWaitCursorDisabled || !Screen) return;
  if (Show) {
    // The count belongs to this tree, the flag to the process. If another tree already shows the
    // hourglass, this one only counts; otherwise it would save the hourglass as the cursor to
    // restore.
    if (FWaitCursorCount == 0 && !WaitCursorShown) {
      FSavedCursor = Screen->GetCursor();
      Screen->SetCursor(crHourGlass);
      WaitCursorShown = true;
    }
    ++FWaitCursorCount;
  } else if (FWaitCursorCount > 0) {
    if (--FWaitCursorCount == 0 && WaitCursorShown) {
      Screen->SetCursor(FSavedCursor);
      WaitCursorShown = false;
    }
  }
}

void TCustomVxExplorerTree::SetWaitCursorDisabled(bool Value) {
  if (Value == FWaitCursorDisabled) return;
  // The hourglass has to end before the flag is set, since ShowWaitCursor returns at once when
  // disabled and could not put the cursor back.
  if (FWaitCursorCount > 0) {
    FWaitCursorCount = 0;
    if (WaitCursorShown && Screen) Screen->SetCursor(FSavedCursor);
    WaitCursorShown = false;
  }
  FWaitCursorDisabled = Value;
}

// --- Deleting, comparing, streaming ---------------------------------------------------------

void TCustomVxExplorerTree::DeleteAllNodes() {
  // Leaves the pending cut and copy states, as the nodes they were meant for are about to go.
  ChangeTreeStates(TVxTreeStates{}, TVxTreeStates{tsCutPending, tsCopyPending});
  TCustomVxStringTree::DeleteAllNodes();
}

void TCustomVxExplorerTree::RemoveNodeKeepingFocus(PVxNode Node, bool Reindex) {
  if (Node == GetFocusedNode()) {
    // The focus goes to the next sibling, or from a last child to its parent. The hidden root
    // cannot take it, so after the last top node nothing has the focus.
    PVxNode Next = Node->NextSibling ? Node->NextSibling : Node->Parent;
    if (Next == GetRootNode()) Next = nullptr;
    SetFocusedNode(Next);
    if (Next) SetSelected(Next, true);
  }
  RemoveNode(Node, Reindex);
}

int TCustomVxExplorerTree::CompareChildPIDLs(PVxNode Parent, LPCITEMIDLIST A, LPCITEMIDLIST B) {
  TNamespace* NS = NamespaceOf(Parent);
  IShellFolder* F = NS ? NS->Folder() : nullptr;
  // Without a folder to ask, the two items count as equal. The result below is reduced to a signed
  // byte just as in SortInFolderOrder.
  if (!F) return 0;
  return static_cast<int8_t>(static_cast<uint32_t>(F->CompareIDs(0, A, B)) & 0xFF);
}

bool TCustomVxExplorerTree::CollectChildNodes(PVxNode Node, TNodeSearchArray& Pairs, int32_t& Count, bool Sorted) {
  Count = 0;
  Pairs.clear();
  if (!Node) return false;
  for (PVxNode C = Node->FirstChild; C; C = C->NextSibling) Pairs.push_back({C, NamespaceOf(C)});
  Count = static_cast<int32_t>(Pairs.size());
  if (!Sorted) return true;
  TNamespace* NS = NamespaceOf(Node);
  // Pairs and Count are filled by now, in the tree's order. With Sorted set, false therefore also
  // stands for a node without children or namespace, not only for a missing node.
  if (!NS || Pairs.empty()) return false;
  IShellFolder* F = NS->Folder();
  std::sort(Pairs.begin(), Pairs.end(), [F](const TNodeSearchRec& X, const TNodeSearchRec& Y) {
    if (!X.NS || !Y.NS || !F) return false;
    return static_cast<int8_t>(static_cast<uint32_t>(F->CompareIDs(0, X.NS->RelativePIDL(), Y.NS->RelativePIDL())) &
                               0xFF) < 0;
  });
  return true;
}

bool TCustomVxExplorerTree::EnumerateFolderPIDLs(IShellFolder* Folder, TPIDLArray& PIDLs, int32_t& Count, bool Sorted) {
  Count = 0;
  if (!Folder) return false;
  IEnumIDList* Enum = nullptr;
  if (FAILED(Folder->EnumObjects(Handle(), EnumerationFlags(true), &Enum)) || !Enum) return false;
  // The array grows in blocks and may be longer than its contents, so callers must go by Count.
  // Three items leave 8192 places with Count at 3; the 8193rd item makes it 16384. A used array is
  // overwritten from the start.
  if (PIDLs.empty()) PIDLs.resize(8192);
  LPITEMIDLIST Item = nullptr;
  ULONG Fetched = 0;
  while (Enum->Next(1, &Item, &Fetched) == S_OK && Fetched == 1) {
    if (Count == static_cast<int32_t>(PIDLs.size())) PIDLs.resize(PIDLs.size() + 8192);
    // Each fetched item belongs to the caller of this method from now on, who must free it.
    PIDLs[static_cast<size_t>(Count++)] = Item;
  }
  Enum->Release();
  if (Sorted && Count > 0)
    std::sort(PIDLs.begin(), PIDLs.begin() + Count, [Folder](LPITEMIDLIST A, LPITEMIDLIST B) {
      return static_cast<int8_t>(static_cast<uint32_t>(Folder->CompareIDs(0, A, B)) & 0xFF) < 0;
    });
  return true;
}

void TCustomVxExplorerTree::InitializeSubtree(PVxNode StartNode) {
  // Children before the node itself, so a node's initialization sees its children's.
  PVxNode Start = StartNode ? StartNode : GetRootNode();
  std::vector<PVxNode> Order;
  std::vector<PVxNode> Stack{Start};
  // Puts every parent ahead of its children, so the reverse walk below meets the children first.
  // For A with the children B and C, Order is A, C, B and the walk goes B, C, A. Folders not
  // listed yet are not listed here.
  while (!Stack.empty()) {
    PVxNode N = Stack.back();
    Stack.pop_back();
    Order.push_back(N);
    for (PVxNode C = N->FirstChild; C; C = C->NextSibling) Stack.push_back(C);
  }
  // The hidden root and nodes that are initialized already are passed over, so calling this again
  // does no harm to their state.
  for (auto It = Order.rbegin(); It != Order.rend(); ++It)
    if (*It != GetRootNode() && !(*It)->Has(nsInitialized)) InitializeNode(*It);
}

void TCustomVxExplorerTree::LoadFromStream(TStream*) {
  throw EAssertionFailed(
      "LoadFromStream is not supported in KET. Use the ViewManager Property (VxExplorerTree, line 5759)");
}

void TCustomVxExplorerTree::SaveToStream(TStream*, PVxNode) {
  throw EAssertionFailed(
      "SaveToStream is not supported in KET. Use the ViewManager Property (VxExplorerTree, line 6403)");
}

// --- Events -------------------------------------------------------------------------------------

void TCustomVxExplorerTree::FireOnEnumFolder(TNamespace* NS, bool& AllowAsChild) {
  if (OnEnumFolder) OnEnumFolder(this, NS, AllowAsChild);
}
void TCustomVxExplorerTree::FireOnNamespaceStructureChange(PVxNode Node, TNamespace* NS,
                                                           TNamespaceStructureChange Change) {
  if (OnNamespaceStructureChange) OnNamespaceStructureChange(this, Node, NS, Change);
}
void TCustomVxExplorerTree::FireOnRootChange() {
  if (OnRootChange) OnRootChange(this);
}
// The handler gets the present root and the intended one. Either can be null, the second when the
// folder could not be found, and both stay the tree's property.
void TCustomVxExplorerTree::FireOnRootChanging(TRootFolder NewValue, TNamespace* NS, bool& Allow) {
  if (OnRootChanging) OnRootChanging(this, NewValue, FRootNamespace, NS, Allow);
}
void TCustomVxExplorerTree::FireOnRootRebuild() {
  if (OnRootRebuild) OnRootRebuild(this);
}
void TCustomVxExplorerTree::FireOnShellNotify(TVxShellEvent* Event) {
  if (OnShellNotify) OnShellNotify(this, Event);
}
void TCustomVxExplorerTree::FireOnTreeDblClick(PVxNode Node, TMouseButton Button, const TPoint& Point) {
  if (OnTreeDblClick) OnTreeDblClick(this, Node, Button, Point);
}
bool TCustomVxExplorerTree::IsEditing() { return EditorActive(); }

void TVxExplorerTree::SetVxExplorerTree(TCustomVxExplorerTree* Value) {
  if (Value == FVxExplorerTree) return;
  // Kept so that FollowControl learns both the tree to leave and the one to follow; either may be
  // null, at the first link or when the link is taken away.
  TCustomVxExplorerTree* Old = FVxExplorerTree;
  FVxExplorerTree = Value;
  FollowControl(Old, Value);
}
