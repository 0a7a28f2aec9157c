// The pieces the explorer tree is built with for its header: the detail column, the
// header class, the per-node column memory, the column menu with its entries and the
// "More ..." settings form, and the context menu manager's state.
#include <memory>
#include <vector>

#include "classlib/Scopes.h"
#include "classlib/Streams.h"
#include "shell/ColumnForm.h"
#include "shell/VxExplorerTree.h"
#include "shell/VxWideStrings.h"

// Gives the explorer tree's header its columns, their widths, and the menu and form that change
// them. A detail column takes caption and width from a table by its kind, while shell columns get
// widths by folder and index. The menu is rebuilt from the live columns whenever it pops up; a
// click shows or hides a column, or opens the settings form. Edits in the form reach the tree at
// once, and a snapshot of the header undoes them unless the form closes with OK. A column manager
// remembers widths so that fitting or collapsing a column can be reversed.
KLV_CLASS_IMPL(TKETColumn)
KLV_CLASS_IMPL(TKETHeader)
KLV_CLASS_IMPL(TColumnMenu)
KLV_CLASS_IMPL(TColumnMenuItem)

namespace {

// Widths of the shell's detail columns by index, in a folder without its own table.
constexpr int32_t DefaultColumnWidths[37] = {180, 96,  120, 120, 60,  180, 120, 120, 120, 120, 120, 120, 120,
                                             60,  120, 120, 120, 120, 120, 120, 72,  90,  102, 30,  30,  108,
                                             60,  48,  180, 180, 180, 180, 180, 180, 180, 180, 180};

struct TDetailColumn {
  const char16_t* Text;
  int32_t Width;  // below 0: the default table's entry -Width - 1
};
// The first seven kinds take their widths from the shell columns' default table.
constexpr TDetailColumn DetailColumns[10] = {
    {u"Name", -1},    {u"Size", -2},       {u"Type", -3},  {u"Modified", -4}, {u"Accessed", -6},
    {u"Created", -7}, {u"Attributes", -5}, {u"Path", 150}, {u"DOS Name", 80}, {u"Custom", 80}};

int32_t DetailWidth(TColumnDetails Kind) {
  // Kind is the table index with no range check, so the rows must stay in the order of
  // TColumnDetails.
  const int32_t W = DetailColumns[Kind].Width;
  // The offset of one lets a negative number stand for entry 0. Attributes has -5, which is entry
  // 4 and 60 wide; Name has -1, which is entry 0 and 180 wide.
  return W < 0 ? DefaultColumnWidths[-W - 1] : W;
}

}  // namespace

// An index outside 0 to 36 gets 120, negative ones included.
int32_t DefaultColumnWidth(int32_t Index) { return Index >= 0 && Index < 37 ? DefaultColumnWidths[Index] : 120; }

int32_t ShellColumnWidth(TNamespace* Folder, int32_t Index, int32_t ColumnCount) {
  static constexpr int32_t Computer[4] = {180, 120, 96, 96};
  static constexpr int32_t NameAndComment[2] = {180, 300};
  if (Folder && Index >= 0) {
    // Columns past the special table fall through to the defaults: index 4 of this folder is 60
    // wide.
    if (Folder->IsMyComputer() && Index < 4) return Computer[Index];
    if (Folder->IsControlPanel() && Index < 2) return NameAndComment[Index];
    // A folder inside the network uses the wide second column only when it has fewer than three
    // columns. Index 1 is then 300 wide instead of the default 96.
    if ((Folder->IsNetwork() || (Folder->IsInNetwork() && ColumnCount < 3)) && Index < 2) return NameAndComment[Index];
  }
  return DefaultColumnWidth(Index);
}

// --- The detail column -------------------------------------------------------------------------

TKETColumn::TKETColumn(TCollection* ACollection) : TVxTreeColumn(ACollection) {
  SetText(u"Name");
  SetWidth(200);
}

TCustomVxExplorerTree* TKETColumn::ExplorerTree() const {
  // Null while the column has no owner or its header sits in another kind of tree, so callers test
  // the result.
  return Owner() ? dynamic_cast<TCustomVxExplorerTree*>(Owner()->Header()->Treeview()) : nullptr;
}

void TKETColumn::SetColumnDetails(TColumnDetails Value) {
  if (Value == FColumnDetails) return;
  // Shell columns are the folder's own: a detail kind set on one makes it a custom column.
  TCustomVxExplorerTree* Tree = ExplorerTree();
  if (Tree && Tree->GetColumnDetails() == cdShellColumns) {
    // Only the kind changes; caption and width stay those of the shell column.
    FColumnDetails = cdCustom;
    return;
  }
  SetUpAs(Value);
}

// Applies the kind without the checks of SetColumnDetails, so it also works on a tree that shows
// shell columns and when the kind is unchanged.
void TKETColumn::SetUpAs(TColumnDetails Value) {
  TCustomVxExplorerTree* Tree = ExplorerTree();
  FColumnDetails = Value;
  SetText(DetailColumns[Value].Text);
  // A tree read from its stored description keeps the widths stored with it.
  if (!Tree || !Tree->GetComponentState().Contains(csLoading)) SetWidth(DetailWidth(Value));
  if (Value == cdSize && Tree && Tree->HasShellOption(toRightAlignSizeColumn)) SetAlignment(taRightJustify);
  if (Tree) Tree->Invalidate();
}

// --- Column memory of a node ---------------------------------------------------------------------

bool TColumnManager::Grow(TColumnIndex Column) {
  TVxTreeColumns* Columns = Tree ? Tree->GetHeader()->GetColumns() : nullptr;
  if (!Columns) return false;
  // The list only grows, so widths already remembered survive. It ends up at least as long as the
  // column list, which makes a valid Column safe to use as an index.
  if (ColumnWidths.size() < static_cast<size_t>(Columns->Count()))
    ColumnWidths.resize(static_cast<size_t>(Columns->Count()));
  return Columns->IsValidColumn(Column);
}

void TColumnManager::StoreColumnWidth(TColumnIndex Column) {
  if (Grow(Column))
    ColumnWidths[static_cast<size_t>(Column)].SavedWidth = Tree->GetHeader()->GetColumns()->Items(Column)->GetWidth();
}

// State 0 is the normal width, 1 fitted and 2 collapsed. Collapsing a column of 120 saves 120 and
// sets 0; the same call again restores 120 and state 0.
void TColumnManager::Toggle(TColumnIndex Column, uint8_t State, int32_t Width) {
  if (!Grow(Column)) return;
  TVxTreeColumn* C = Tree->GetHeader()->GetColumns()->Items(Column);
  TColumnWidth& W = ColumnWidths[static_cast<size_t>(Column)];
  if (W.WidthState == State) {
    C->SetWidth(W.SavedWidth);
    W.WidthState = 0;
  } else {
    // This calls Grow again, but the list already has its full length, so it is not reallocated
    // and W stays valid.
    StoreColumnWidth(Column);
    C->SetWidth(Width);
    W.WidthState = State;
  }
}

void TColumnManager::ToggleWidthToFit(TColumnIndex Column) {
  // The column is checked here because WidestCellInColumn runs before Toggle gets to its own
  // check.
  if (Tree && Tree->GetHeader()->GetColumns()->IsValidColumn(Column))
    Toggle(Column, 1, Tree->WidestCellInColumn(Column));
}

void TColumnManager::ToggleWidthCollapsed(TColumnIndex Column) { Toggle(Column, 2, 0); }

// --- The column menu ------------------------------------------------------------------------------

TColumnMenu::TColumnMenu(TCustomVxExplorerTree* ATree) : TPopupMenu(ATree), FTree(ATree) {}

void TColumnMenu::RebuildItems() {
  TMenuItem* Root = GetItems();
  Root->Clear();
  TVxTreeColumns* Columns = FTree->GetHeader()->GetColumns();
  auto AddItem = [&](const std::string& Caption, int32_t Index, bool Checked) {
    auto* Item = new TColumnMenuItem(this);
    Item->SetCaption(Caption);
    Item->SetChecked(Checked);
    Item->ColumnIndex = Index;
    Root->Add(Item);
  };
  auto Shown = [&](int32_t I) { return Columns->Items(I)->GetOptions().Contains(coVisible); };
  // A tree with detail columns lists them all, with no limit and no "More ..." entry.
  if (FTree->GetColumnDetails() != cdShellColumns) {
    for (int32_t I = 0; I < Columns->Count(); ++I) AddItem(WideToAnsi(Columns->Items(I)->GetText()), I, Shown(I));
    return;
  }
  // Shell folders may have many columns: the menu lists a few and leaves the rest (and
  // the ones the folder keeps for its own dialog) to "More ...".
  TNamespace* Folder = FTree->RootNamespace();
  bool NeedMore = false;
  for (int32_t I = 0; I < Columns->Count(); ++I) {
    const std::u16string& Text = Columns->Items(I)->GetText();
    const std::string Caption = WideToAnsi(Text);
    // The limit counts entries already added, so with a limit of 5 the sixth suitable column is
    // left out. Columns without a caption are left out as well, and each omission asks for the
    // "More ..." entry.
    if ((Folder && (Folder->ColumnState(I) & (1 << csSecondaryUI))) ||
        Root->GetCount() >= FTree->GetColumnMenuItemCount() || Text.empty()) {
      NeedMore = true;
      continue;
    }
    bool Taken = false;
    // Two entries with the same caption could not be told apart, so the first column keeps it.
    for (int32_t K = 0; K < Root->GetCount() && !Taken; ++K) Taken = Root->GetItem(K)->GetCaption() == Caption;
    if (Taken) {
      NeedMore = true;
      continue;
    }
    AddItem(Caption, I, Shown(I));
  }
  if (NeedMore) {
    // The negative indexes steer Click: -1 for the separator does nothing to the columns, and -2
    // opens the settings form.
    AddItem(cLineCaption, -1, false);
    AddItem("More ...", -2, false);
  }
}

TMenuItem* TColumnMenu::Popup(int32_t X, int32_t Y) {
  RebuildItems();
  return TPopupMenu::Popup(X, Y);
}

TCustomVxExplorerTree* TColumnMenuItem::Tree() const {
  // Null when the item is not in a TColumnMenu; Click then runs only the inherited part.
  auto* Menu = dynamic_cast<TColumnMenu*>(GetParentMenu());
  return Menu ? Menu->Tree() : nullptr;
}

void TColumnMenuItem::Click() {
  TCustomVxExplorerTree* T = Tree();
  if (T && ColumnIndex >= 0) {
    if (TVxTreeColumn* C = T->GetHeader()->GetColumns()->Items(ColumnIndex)) {
      TVxColumnOptions O = C->GetOptions();
      // The check mark was set from the visibility when the menu was built, so a checked entry
      // hides its column.
      if (GetChecked())
        O.Exclude(coVisible);
      else
        O.Include(coVisible);
      C->SetOptions(O);
    }
    T->StoreColumnLayout();
  } else if (T && ColumnIndex < -1) {
    ShowColumnSettings(T);
  }
  TMenuItem::Click();
}

void TColumnMenuItem::ShowColumnSettings(TCustomVxExplorerTree* ATree) {
  TVxHeader* Header = ATree->GetHeader();
  TVxTreeColumns* Columns = Header->GetColumns();
  // The header as it is now, for Cancel to put back whatever the form changed live.
  TMemoryStream Saved;
  Header->WriteToStream(&Saved);
  // Writing leaves the position at the end; reading back has to start from 0.
  Saved.SetPosition(0);
  std::vector<TColumnDetails> Kinds;
  for (int32_t I = 0; I < Columns->Count(); ++I) {
    auto* K = dynamic_cast<TKETColumn*>(Columns->Items(I));
    Kinds.push_back(K ? K->GetColumnDetails() : cdCustom);
  }
  auto* Form = new TFormColumnSettings(this);
  FormColumnSettings = Form;
  // The global pointer is cleared before the form is freed, so ApplyLive cannot reach a form that
  // is gone.
  TScopeExit Finally([Form] {
    FormColumnSettings = nullptr;
    TObject::Free(Form);
  });
  TBaseVxTree* Names = Form->VSTColumnNames;
  {
    TUpdateScope Update(Names);
    for (int32_t P = 0; P < Columns->Count(); ++P) {
      const TColumnIndex I = Columns->ColumnAtPosition(static_cast<TColumnPosition>(P));
      TVxTreeColumn* C = Columns->Items(I);
      if (!C || C->GetText().empty()) continue;
      bool Listed = false;
      // A caption is listed once; further columns with the same caption get no entry in the form.
      for (PVxNode N = Names->GetRootNode()->FirstChild; N && !Listed; N = N->NextSibling)
        Listed = Form->ColumnDataOf(N)->Title == C->GetText();
      if (!Listed) Form->AddColumn({C->GetText(), C->GetOptions().Contains(coVisible), C->GetWidth(), I});
    }
  }
  // Connected after the list is filled, so a live apply does not work from half a list.
  Form->OnApply = MakeEvent(this, &TColumnMenuItem::ApplyLive);
  if (Form->ShowModal() == mrOk) {
    // Live changes are not stored; the layout is saved only here, after the final state has been
    // applied.
    ApplyColumnSettings(ATree, Names);
    ATree->StoreColumnLayout();
  } else {
    TUpdateScope Update(ATree);
    Header->ReadFromStream(&Saved);
    // The kinds are set back after the header has been read. Both counts limit the loop, in case
    // reading changed the number of columns.
    for (int32_t I = 0; I < Columns->Count() && I < static_cast<int32_t>(Kinds.size()); ++I)
      if (auto* K = dynamic_cast<TKETColumn*>(Columns->Items(I)))
        K->RestoreColumnDetails(Kinds[static_cast<size_t>(I)]);
  }
  ATree->Invalidate();
}

void TColumnMenuItem::ApplyColumnSettings(TCustomVxExplorerTree* Tree, TBaseVxTree* NamesTree) {
  if (!Tree || !NamesTree) return;
  TVxTreeColumns* Columns = Tree->GetHeader()->GetColumns();
  TUpdateScope Update(Tree);
  uint32_t Position = 0;
  // The order of the list becomes the order of the columns: the third entry gets position 2.
  // Position also advances past an entry that is skipped.
  for (PVxNode N = NamesTree->GetRootNode()->FirstChild; N; N = N->NextSibling, ++Position) {
    TColumnData* Data = TFormColumnSettings::ColumnDataOf(NamesTree, N);
    TVxTreeColumn* C = Data ? Columns->Items(Data->ColumnIndex) : nullptr;
    if (!C) continue;
    C->SetPosition(Position);
    TVxColumnOptions O = C->GetOptions();
    if (Data->Visible)
      O.Include(coVisible);
    else
      O.Exclude(coVisible);
    C->SetOptions(O);
    C->SetWidth(Data->Width);
  }
}

void TColumnMenuItem::ApplyLive(TObject*) {
  // Without an open form there is nothing to apply, and the pointer is null.
  if (FormColumnSettings) ApplyColumnSettings(Tree(), FormColumnSettings->VSTColumnNames);
}
