// The explorer tree's header columns and sorting: which columns there are (the user's,
// the fixed detail columns, or the root folder's own detail columns), their layout kept
// per folder, how two nodes compare in a column, and what a click on the header does.
#include <algorithm>

#include "classlib/Scopes.h"
#include "shell/VxExplorerTree.h"
#include "shell/VxExplorerTree_Persistent.h"

// --- Column modes ----------------------------------------------------------------------------

namespace {

// The header band is drawn outside the client area: new columns show once it is drawn
// again.
void RepaintColumns(TCustomVxExplorerTree* Tree) {
  Tree->GetHeader()->RecalculateLayout();
  // RDW_FRAME carries the invalidation into the non-client area, where the header band lies;
  // invalidating the client area alone would leave the old band on screen. Before the window
  // exists only the layout is worked out.
  if (Tree->HandleAllocated()) RedrawWindow(Tree->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
}

}  // namespace

// Switching modes throws the old columns away and builds the new ones from the root folder.
// FColumnDetails is set first because BuildColumns picks its builder by it and BuildShellColumns
// returns at once in another mode. cdUser ends with an empty, hidden header for the user's own
// columns to fill.
void TCustomVxExplorerTree::SetColumnDetails(TColumnDetailType Value) {
  if (Value == FColumnDetails) return;
  FColumnDetails = Value;
  GetHeader()->GetColumns()->Clear();
  FShellColumnCount = 0;
  if (Value == cdUser) {
    GetHeader()->SetOptions(GetHeader()->GetOptions() - hoVisible);
    return;
  }
  GetHeader()->SetOptions(GetHeader()->GetOptions() + hoVisible);
  // Both builders return early while there is no window, so a mode chosen before then leaves the
  // header empty here and the columns wait for a later BuildColumns call.
  BuildColumns(FRootNamespace);
  RepaintColumns(this);
}

void TCustomVxExplorerTree::BuildColumns(TNamespace* NS) {
  if (FColumnDetails == cdShellColumns)
    BuildShellColumns(NS);
  else if (FColumnDetails == cdKETColumns)
    BuildKETColumns();
}

// One header column is made per shell column, in the shell's order, so a column's index is also
// the shell's column number; FireOnCompareNodes relies on that when it hands Column to
// CompareByShell.
void TCustomVxExplorerTree::BuildShellColumns(TNamespace* NS) {
  if (!NS || !HandleAllocated() || FColumnDetails != cdShellColumns) return;
  {
    // ColumnResized stores the layout whenever this flag is down. With it up, a width set during
    // the build cannot overwrite the stored layout before RestoreColumnLayout has read it.
    TScopedValue<bool> Building(FBuildingColumns, true);
    TUpdateScope<TBaseVxTree> Update(this);
    TVxTreeColumns* Columns = GetHeader()->GetColumns();
    FShellColumnCount = 0;
    Columns->Clear();
    GetHeader()->SetOptions(GetHeader()->GetOptions() + hoVisible);
    // Sizes of files read best right-aligned; other folders' second column is no size.
    const bool RightAlignSize = HasShellOption(toRightAlignSizeColumn) && FRootNamespace &&
                                FRootNamespace->IsFileSystem() && !FRootNamespace->IsHidden();
    const int32_t Count = NS->ColumnCount();
    for (int32_t I = 0; I < Count; ++I) {
      auto* C = static_cast<TKETColumn*>(Columns->AddColumn());
      C->SetText(NS->ColumnTitle(I));
      if (I == 1 && RightAlignSize) C->SetAlignment(taRightJustify);
      C->SetWidth(ShellColumnWidth(NS, I, Count));
      C->SetColumnDetails(cdCustom);
      // csOnByDefault is a bit number, hence the shift. A column that is off by default is still
      // made, only hidden: skipping it would shift the later indexes away from the shell's
      // numbers.
      if (!(NS->ColumnState(I) & (1 << csOnByDefault))) C->SetOptions(C->GetOptions() - coVisible);
      ++FShellColumnCount;
    }
    // The handler gets the first index after the shell's columns: with 5 of them (0 to 4) it gets
    // 5, and FireOnCompareNodes sends columns from 5 on to OnCustomColumnCompare. This must come
    // before RestoreColumnLayout, which compares column counts: a layout stored for 5 shell and 2
    // custom columns would look stale while just 5 exist, and be deleted.
    FireOnAddCustomShellColumn(FShellColumnCount);
    RestoreColumnLayout();
  }
  RepaintColumns(this);
}

// These columns are told apart by the kind given in SetUpAs, which FireOnCompareNodes reads back,
// and not by their index. No layout is restored for them, as LayoutFolder accepts shell columns
// only.
void TCustomVxExplorerTree::BuildKETColumns() {
  if (!HandleAllocated()) return;
  static constexpr TColumnDetails Kinds[9] = {cdFileName, cdSize,    cdType,    cdModified, cdAttributes,
                                              cdAccessed, cdCreated, cdDOSName, cdPath};
  TScopedValue<bool> Building(FBuildingColumns, true);
  TVxTreeColumns* Columns = GetHeader()->GetColumns();
  Columns->Clear();
  for (size_t I = 0; I < 9; ++I) {
    auto* C = static_cast<TKETColumn*>(Columns->AddColumn());
    C->SetUpAs(Kinds[I]);
    // Name, size, type, modified and attributes (0 to 4) start visible; accessed, created, DOS
    // name and path (5 to 8) exist but start hidden.
    if (I >= 5) C->SetOptions(C->GetOptions() - coVisible);
  }
  // A column the handler adds here reaches OnCustomColumnCompare only if its column details are
  // cdCustom; the index plays no part in this mode.
  FireOnAddCustomShellColumn(9);
  RepaintColumns(this);
}

void TCustomVxExplorerTree::FireOnAddCustomShellColumn(int32_t FirstAvailableIndex) {
  if (OnAddCustomShellColumn) OnAddCustomShellColumn(this, FirstAvailableIndex, GetHeader());
}

// --- The layout per folder ----------------------------------------------------------------------

namespace {

// The folder whose column layout is kept: the hidden root's, and only for shell columns
// with toPersistentColumns.
TNamespace* LayoutFolder(TCustomVxExplorerTree* Tree) {
  // A null result tells StoreColumnLayout and RestoreColumnLayout to do nothing. The check for an
  // empty header also keeps a layout of no columns from being stored.
  if (!Tree->HasMiscOption(toPersistentColumns) || Tree->GetColumnDetails() != cdShellColumns ||
      Tree->GetHeader()->GetColumns()->Count() == 0 || !Tree->HasFolderOption(toHideRootFolder))
    return nullptr;
  TNamespace* NS = Tree->NamespaceOf(Tree->GetRootNode());
  return NS && NS->IsFolder() ? NS : nullptr;
}

// Stored positions are usable when they name each position once.
bool IsPermutation(const std::vector<uint16_t>& Positions) {
  // With three columns {2,0,1} passes; {0,0,1} fails at the second 0, and {0,1,3} fails because 3
  // is past the end. The range test comes first, since Seen[P] may only be read for P below the
  // size.
  std::vector<bool> Seen(Positions.size(), false);
  for (uint16_t P : Positions) {
    if (P >= Seen.size() || Seen[P]) return false;
    Seen[P] = true;
  }
  return true;
}

}  // namespace

void TCustomVxExplorerTree::StoreColumnLayout() {
  TNamespace* Folder = LayoutFolder(this);
  if (!Folder) return;
  TNodeStorage* S = FPersistent->RootNodeStorage->Store(Folder->AbsolutePIDL(), TStorageKinds{skColumnLayout});
  if (!S) return;
  TVxTreeColumns* Columns = GetHeader()->GetColumns();
  const size_t N = static_cast<size_t>(Columns->Count());
  TColumnStorage& L = S->Storage.Columns;
  if (L.Widths.size() < N) {
    L.Widths.resize(N);
    L.Positions.resize(N);
    L.Visible.resize(N);
  }
  // Entries are indexed by column, not by place on screen; the place is the value kept in
  // Positions. Widths are cut to 16 bits by clamping, so 70000 is kept as 65535 and does not wrap
  // round to 4464.
  for (size_t I = 0; I < N; ++I) {
    TVxTreeColumn* C = Columns->Items(static_cast<TColumnIndex>(I));
    L.Widths[I] = static_cast<uint16_t>(std::clamp(C->GetWidth(), 0, 0xFFFF));
    L.Positions[I] = static_cast<uint16_t>(C->GetPosition());
    L.Visible[I] = C->GetOptions().Contains(coVisible) ? 1 : 0;
  }
}

void TCustomVxExplorerTree::RestoreColumnLayout() {
  TNamespace* Folder = LayoutFolder(this);
  if (!Folder) return;
  // L below refers to the stored record itself. Were a width set here to reach ColumnResized with
  // the flag down, StoreColumnLayout would write the half-restored header into the vectors being
  // read.
  TScopedValue<bool> Building(FBuildingColumns, true);
  TNodeStorage* S = nullptr;
  if (!FPersistent->RootNodeStorage->TryFind(Folder->AbsolutePIDL(), TStorageKinds{skColumnLayout}, S) || !S) return;
  TVxTreeColumns* Columns = GetHeader()->GetColumns();
  const TColumnStorage& L = S->Storage.Columns;
  const size_t N = static_cast<size_t>(Columns->Count());
  // A layout of another set of columns (or with positions that do not fit them) is stale.
  if (L.Widths.size() != N || L.Positions.size() != N || L.Visible.size() != N || !IsPermutation(L.Positions)) {
    FPersistent->RootNodeStorage->Delete(Folder->AbsolutePIDL(), TStorageKinds{skColumnLayout}, false, false);
    return;
  }
  TUpdateScope<TBaseVxTree> Update(this);
  // Widths and visibility go first, then the places. For positions {2,0,1} the second loop moves
  // column 1 to place 0, column 2 to place 1 and column 0 to place 2; the permutation check
  // ensures that each place finds exactly one column.
  for (size_t I = 0; I < N; ++I) {
    TVxTreeColumn* C = Columns->Items(static_cast<TColumnIndex>(I));
    C->SetWidth(L.Widths[I]);
    C->SetOptions(L.Visible[I] ? C->GetOptions() + coVisible : C->GetOptions() - coVisible);
  }
  // Position by position, so that a later move never shifts an earlier one.
  for (uint16_t P = 0; P < N; ++P)
    for (size_t I = 0; I < N; ++I)
      if (L.Positions[I] == P) Columns->Items(static_cast<TColumnIndex>(I))->SetPosition(P);
}

// A resize outside a build saves the whole layout, with positions and visibility, not just the
// changed width.
void TCustomVxExplorerTree::ColumnResized(TColumnIndex Column) {
  TCustomVxStringTree::ColumnResized(Column);
  if (!FBuildingColumns) StoreColumnLayout();
}

// --- Comparing -----------------------------------------------------------------------------------

void TCustomVxExplorerTree::FireOnCustomColumnCompare(TColumnIndex Column, PVxNode Node1, PVxNode Node2,
                                                      int32_t& Result) {
  // Without a handler Result keeps the caller's value, which is 0 in FireOnCompareNodes, so the
  // nodes count as equal.
  if (OnCustomColumnCompare) OnCustomColumnCompare(this, Column, Node1, Node2, Result);
}

// The comparison is chosen in stages: toUserSort leaves it to the base class, a negative column
// compares by the shell's column 0, the KET and user modes go by the column's kind, and shell
// columns go by index. A node without a namespace counts as equal to any other.
int32_t TCustomVxExplorerTree::FireOnCompareNodes(PVxNode Node1, PVxNode Node2, TColumnIndex Column) {
  if (HasMiscOption(toUserSort)) return TCustomVxStringTree::FireOnCompareNodes(Node1, Node2, Column);
  // The helper works from its own copy of the setting, so it is refreshed at each comparison and a
  // changed FFileSort counts from the next one.
  FSortHelper->FileSort = FFileSort;
  TNamespace* A = NamespaceOf(Node1);
  TNamespace* B = NamespaceOf(Node2);
  if (!A || !B) return 0;
  TShellSortHelper* H = FSortHelper.get();
  int32_t Result = 0;
  if (Column < 0) return H->CompareByShell(0, A, B);
  if (FColumnDetails != cdShellColumns) {
    auto* Col = dynamic_cast<TKETColumn*>(GetHeader()->GetColumns()->Items(Column));
    // A column that is no TKETColumn has no kind to read and is compared by name.
    switch (Col ? Col->GetColumnDetails() : cdFileName) {
      case cdFileName: return H->CompareByShell(0, A, B);
      case cdSize: return H->CompareSize(A, B);
      case cdType: return H->CompareType(A, B);
      case cdModified: return H->CompareTime(A->WriteTime(), B->WriteTime(), A, B);
      case cdAccessed: return H->CompareTime(A->AccessTime(), B->AccessTime(), A, B);
      case cdCreated: return H->CompareTime(A->CreationTime(), B->CreationTime(), A, B);
      case cdAttributes: return H->CompareText(A->AttributeText(), B->AttributeText(), A, B);
      case cdPath: return H->CompareText(A->NameParseAddress(), B->NameParseAddress(), A, B);
      case cdDOSName: return H->CompareText(A->ShortFileName(), B->ShortFileName(), A, B);
      case cdCustom: FireOnCustomColumnCompare(Column, Node1, Node2, Result); return Result;
    }
    return 0;
  }
  // When the items have shell details, the shell compares by its own column number. Column 2 is
  // the exception under fsFileExtension, where CompareType takes over.
  if (A->ParentShellDetails() || A->ParentFolder2()) {
    if (Column == 2 && FFileSort == fsFileExtension) return H->CompareType(A, B);
    if (Column >= FShellColumnCount) {
      FireOnCustomColumnCompare(Column, Node1, Node2, Result);
      return Result;
    }
    return H->CompareByShell(Column, A, B);
  }
  // Without shell details just three columns have a meaning of their own: 1 is size, 2 type and 3
  // the write time. The others fall back to the shell's column 0.
  switch (Column) {
    case 1: return H->CompareSize(A, B);
    case 2: return H->CompareType(A, B);
    case 3: return H->CompareTime(A->WriteTime(), B->WriteTime(), A, B);
    default: return H->CompareByShell(0, A, B);
  }
}

// --- Header clicks -------------------------------------------------------------------------------

void TCustomVxExplorerTree::FireOnHeaderClick(TColumnIndex Column, TMouseButton Button, TShiftState Shift, int32_t X,
                                              int32_t Y) {
  TCustomVxStringTree::FireOnHeaderClick(Column, Button, Shift, X, Y);
  // The right button belongs to FireOnHeaderMouseUp, which opens the column menu, and a negative
  // index means the click hit no column.
  if (Button == mbRight || Column < 0) return;
  ShowWaitCursor(true);
  TScopeExit Restore([this] { ShowWaitCursor(false); });
  // The keys as they are now: the header reports no shift state of its own.
  const bool Ctrl = GetKeyState(VK_CONTROL) < 0, ShiftDown = GetKeyState(VK_SHIFT) < 0;
  // A click with a modifier changes the column's width and never sorts, even when no column
  // manager is found. Ctrl wins if both keys are down.
  if (Ctrl || ShiftDown) {
    TColumnManager* CM = nullptr;
    if (ColumnManagerOf(GetRootNode()->FirstChild, CM)) {
      if (Ctrl)
        CM->ToggleWidthToFit(Column);
      else
        CM->ToggleWidthCollapsed(Column);
    }
    return;
  }
  // The first click on a column makes it the sort column and a further click on it flips the
  // direction, ascending to descending and back.
  TVxHeader* H = GetHeader();
  if (H->GetSortColumn() != Column)
    H->SetSortColumn(Column);
  else
    H->SetSortDirection(H->GetSortDirection() == sdAscending ? sdDescending : sdAscending);
  // What is listed is sorted now; a folder listed later sorts its children as it lists
  // them, so sorting never lists the whole namespace below the root.
  SortAllNodes(H->GetSortColumn(), H->GetSortDirection(), false);
}

void TCustomVxExplorerTree::FireOnHeaderMouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomVxStringTree::FireOnHeaderMouseUp(Button, Shift, X, Y);
  if (!GetHeader()->GetPopupMenu() && Button == mbRight && HasShellOption(toShellColumnMenu)) {
    // Y counts from the top of the header, but client coordinates start below it, so the converted
    // point lies one header height too low. With a height of 17 and Y = 5, taking off 17 gives
    // client -12, which is 5 below the header's top.
    TPoint P = ClientToScreen(TPoint{X, Y});
    P.y -= GetHeader()->GetHeight();
    FColumnMenu->SetPopupComponent(this);
    FColumnMenu->Popup(P.x, P.y);
  }
}

bool TCustomVxExplorerTree::HeaderRightButtonUp(TMessage& Message) {
  TVxHeader* H = GetHeader();
  if (!H->GetOptions().Contains(hoVisible) || !HandleAllocated()) return false;
  // The message carries screen coordinates. GET_X_LPARAM and GET_Y_LPARAM keep the sign, which is
  // needed for monitors left of or above the primary one.
  const TPoint P = ScreenToClient(TPoint{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)});
  // The header covers client y from minus its height to -1. With a height of 17, -12 is a hit and
  // is passed on as 5 from the header's top; 0 is already the first client row. False tells the
  // caller that the click was not on the header.
  if (P.y >= 0 || P.y < -H->GetHeight()) return false;
  FireOnHeaderMouseUp(mbRight, TShiftState(), P.x, P.y + H->GetHeight());
  return true;
}
