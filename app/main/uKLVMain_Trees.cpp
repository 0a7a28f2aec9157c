// The two trees of the main window's panels that the editing aids fill: the code
// explorer's findings (tlCodeExplorer, on "Исследование кода") and the reference tree
// (tlManuals, on "Справочники"), with the kinds' pictures they share (ilManuals), their
// shared popup menu pmManual and the commands on them: inserting a node's text into the
// document, going to an explorer entry, opening its file or address, the reference window
// and the legend. Each tree is a view of a plain model the aids build: the code explorer's
// model is copied in whenever the worker has scanned, the reference tree once, the first
// time its panel shows. The commands' bar items and the documents they act on are in
// uKLVMain_TreeCommands.cpp.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <unordered_map>
#include <utility>

#include "aids/CodeExplorerTree.h"
#include "aids/ManualsTree.h"
#include "aids/RefKinds.h"
#include "aids/uManuals.h"
#include "app/main/uKLVMain.h"
#include "classlib/Dialogs.h"
#include "classlib/ImageList.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "classlib/Threads.h"
#include "docking/kdDockControl.h"
#include "docking/kdDockPanel.h"
#include "platform/CodePages.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"

namespace {

// How much a patch of the shown tree may cost: its added and removed nodes times its entries.
constexpr size_t kCodeExplorerPatchWork = 50'000'000;

// One picture per kind: a square of the kind's colour (grey where the kind has none), a
// smaller one for groups.
void AddKindPictures(TCustomImageList* Images) {
  Images->SetWidth(16);
  Images->SetHeight(16);
  for (int32_t K = 0; K < RefKindCount; ++K) {
    TBitmap B;
    B.SetSize(16, 16);
    TCanvas* C = B.GetCanvas();
    C->GetBrush()->SetColor(clWindow);
    C->FillRect(TRect{0, 0, 16, 16});
    C->GetBrush()->SetColor(RefKindColor(K, clGray));
    C->FillRect(K == rkGroup ? TRect{5, 5, 11, 11} : TRect{3, 3, 13, 13});
    Images->Add(&B, nullptr);
  }
}

// An entry's line nodes (most of a big document's nodes, and hidden while it is closed) are
// made, in the model and in the tree, when the entry opens: until then it shows its button
// only. An open one's are made before its children are read.
const klv::aids::TExplorerNodes& ChildrenOf(const klv::aids::TExplorerNode& N) {
  // The tree's nodes point at the model's nodes as constant; the line nodes made here are
  // the model's own cache of its occurrences.
  const_cast<klv::aids::TExplorerNode&>(N).MakeLineNodes();
  return N.Children;
}

// Whether a node's children wait in the model until it opens: an entry's line nodes, a
// class's members and a category's entries, hidden while it is closed (categories are
// closed unless the user opened them, or the options keep them open): a big document's
// closed categories hold millions of entries that no one sees.
// A category of a tree built without its entries waits for them.
bool ChildrenWait(const klv::aids::TExplorerNode& N) {
  return N.HasLineNodes() || !N.Children.empty() || N.EntriesWait;
}

void AddExplorerNode(TkdTreeListNode* Node, const klv::aids::TExplorerNode& Model) {
  // The model node first: a node without one keeps its own kind aside.
  Node->SetData(reinterpret_cast<intptr_t>(&Model));
  Node->SetStateIndex(Model.Kind);
  if (ChildrenWait(Model)) Node->SetHasChildren(true);
}

// The code explorer's tree: each cell's font colour may change before it is drawn, and a
// node's texts are read from the model node in its data rather than copied into it (there
// are millions of line nodes in a big document).
class TCodeExplorerTreeList : public TkdTreeList {
  static const klv::aids::TExplorerNode* ModelOf(const TkdTreeListNode* Node) {
    return reinterpret_cast<const klv::aids::TExplorerNode*>(Node->GetData());
  }

 public:
  using TkdTreeList::TkdTreeList;
  // The model the nodes show, told of every branch opened or closed.
  klv::aids::TCodeExplorerModel* Model = nullptr;
  // Gives an entry or a class opened for the first time its line nodes or members.
  std::function<void(TkdTreeListNode* Node, const klv::aids::TExplorerNode& Model)> AddChildren;

  // A node's model node outlives it: the tree is emptied before its model is replaced.
  std::string GetNodeString(const TkdTreeListNode* Node, int32_t ValueIndex) override {
    if (const auto* M = ModelOf(Node)) return M->Value(ValueIndex);
    const auto It = FOwnTexts.find(Node);
    return It != FOwnTexts.end() && ValueIndex >= 0 && size_t(ValueIndex) < It->second.Texts.size()
               ? It->second.Texts[size_t(ValueIndex)]
               : std::string();
  }
  // Its kind's picture.
  int32_t GetNodeStateIndex(const TkdTreeListNode* Node) override {
    if (const auto* M = ModelOf(Node)) return M->Kind;
    const auto It = FOwnTexts.find(Node);
    return It != FOwnTexts.end() ? It->second.Kind : -1;
  }
  // No pictures but the kinds' (a text node's defaults).
  int32_t GetNodeImageIndex(const TkdTreeListNode*) override { return 0; }
  int32_t GetNodeSelectedIndex(const TkdTreeListNode*) override { return -1; }
  // The texts and the kind of a node are its model node's; one made by hand keeps its own.
  void SetNodeString(TkdTreeListNode* Node, int32_t ValueIndex, const std::string& Value) override {
    if (ValueIndex < 0 || ModelOf(Node)) return;
    FOwnTexts[Node].Texts.Set(size_t(ValueIndex), Value);
    Node->FRowHeight = 0;
    RequestResort();
  }
  void SetNodeImageIndex(TkdTreeListNode*, int32_t) override {}
  void SetNodeSelectedIndex(TkdTreeListNode*, int32_t) override {}
  void SetNodeStateIndex(TkdTreeListNode* Node, int32_t Value) override {
    if (!ModelOf(Node)) FOwnTexts[Node].Kind = Value;
    Node->FRowHeight = 0;  // the state image moves the text
    InvalidateNode(Node, false);
  }

 protected:
  // Plain nodes: what a text node holds besides (texts, pictures) is read from the model
  // node in the data, and a big document's tree has millions of nodes.
  TkdTreeListNode* CreateNode() override { return NewPooledNode<TkdTreeListNode>(); }
  void DestroyNodeObject(TkdTreeListNode* Node) override {
    if (!FOwnTexts.empty()) FOwnTexts.erase(Node);
    TkdTreeList::DestroyNodeObject(Node);
  }

  // An entry or a class opened for the first time gains its line nodes or members, however
  // it opens (the button, the keys, the program, expanding all).
  void DoExpanding(TkdTreeListNode* Node, bool& Allow) override {
    TkdTreeList::DoExpanding(Node, Allow);
    const auto* M = ModelOf(Node);
    if (Allow && M && Node->GetCount() == 0 && ChildrenWait(*M) && AddChildren) AddChildren(Node, *M);
  }
  // A branch opened or closed (by the user or the copy) tells its model node at once, so
  // the model holds the tree's states when it is rebuilt, without a walk over every node.
  void DoExpanded(TkdTreeListNode* Node) override {
    KeepState(Node);
    TkdTreeList::DoExpanded(Node);
  }
  void DoCollapsed(TkdTreeListNode* Node) override {
    KeepState(Node);
    TkdTreeList::DoCollapsed(Node);
  }

 private:
  void KeepState(TkdTreeListNode* Node) {
    auto* M = reinterpret_cast<klv::aids::TExplorerNode*>(Node->GetData());
    if (!M) return;
    if (Model)
      Model->SetExpanded(*M, Node->GetExpanded());
    else
      M->Expanded = Node->GetExpanded();
  }

  // The texts and kind of nodes without a model node (none in the program's own copies).
  struct TOwnTexts {
    TkdTreeListTexts Texts;
    int32_t Kind = -1;
  };
  std::unordered_map<const TkdTreeListNode*, TOwnTexts> FOwnTexts;
};

TkdTreeList* SetUpPanelTree(TkdTreeList* T, TWinControl* Panel, const char* Name, TCustomImageList* Kinds) {
  T->SetName(Name);
  T->SetParent(Panel);
  T->SetAlign(alClient);
  T->SetShowHeader(false);
  T->SetStateImages(Kinds);
  T->SetDragMode(dmAutomatic);
  // A double click goes to or inserts the node; it never opens or closes a branch.
  T->SetDblClkExpanding(false);
  // Reached by the mouse: the window's activation leaves the focus in the documents.
  T->SetTabStop(false);
  return T;
}

TkdTreeListColumn* AddColumn(TfmKLVMain* Owner, TkdTreeList* Tree, const char* Name, bool Visible) {
  auto* C = new TkdTreeListMaskColumn(Owner);
  C->SetName(Name);
  C->AttachTo(Tree);
  C->SetVisible(Visible);
  return C;
}

// The one selected node, or none when no node or several are selected.
TkdTreeListNode* SingleSelected(TkdTreeList* Tree) {
  return Tree && Tree->GetSelectedCount() == 1 ? Tree->GetSelectedItem(0) : nullptr;
}

int32_t NumberOf(const std::string& Text) { return StrToIntDef(Text, 0); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Building.

void TfmKLVMain::BuildPanelTrees(TWinControl* CodeExplorerPanel, TWinControl* ManualsPanel) {
  ilManuals = new TImageList(this);
  ilManuals->SetName("ilManuals");
  AddKindPictures(ilManuals);

  auto* Explorer = new TCodeExplorerTreeList(this);
  // A cell's text colour tells where its entry was found (drawn through the tree's own
  // custom-draw event).
  Explorer->OnCustomDrawCell = [this](TObject*, TCanvas*, TRect, TkdTreeListNode* Node, TkdTreeListColumn*,
                                      bool Selected, bool, bool, std::string&, TColor&, TFont* Font, TAlignment&,
                                      bool&) {
    Font->SetColor(tlCodeExplorerCellColor(Node, Selected, Font->GetColor()));
  };
  Explorer->Model = &CodeExplorerModel;
  Explorer->AddChildren = [this](TkdTreeListNode* Node, const klv::aids::TExplorerNode& Model) {
    // A category opened before its entries were built: it shows them once they are.
    if (Model.EntriesWait)
      RequestExplorerEntries();
    else
      FillExplorerLines(Node, Model);
  };
  tlCodeExplorer = SetUpPanelTree(Explorer, CodeExplorerPanel, "tlCodeExplorer", ilManuals);
  tlCodeExplorer->BeginUpdate();
  AddColumn(this, tlCodeExplorer, "ObjectlCol", true)->SetSorted(csUp);
  for (const char* Hidden : {"Line", "Col", "Additional", "PathOrCaption"})
    AddColumn(this, tlCodeExplorer, Hidden, false);
  tlCodeExplorer->SetOptions(TkdTreeListOptions{aoColumnSizing, aoMultiSelect, aoAutoWidth, aoAutoSort, aoRowSelect});
  tlCodeExplorer->SetOptionsEx(TkdTreeListOptionsEx{aoUseBitmap, aoDragScroll, aoAnsiSort, aoMouseScroll});
  tlCodeExplorer->EndUpdate();
  tlCodeExplorer->OnDblClick = MakeEvent(this, &TfmKLVMain::tlCodeExplorerDblClick);
  tlCodeExplorer->OnKeyDown = TKeyEvent(this, &TfmKLVMain::tlCodeExplorerKeyDown);
  tlCodeExplorer->OnMouseDown = MakeEvent(this, &TfmKLVMain::tlCodeExplorerMouseDown);
  tmCodeExplorerFill = new TTimer(this);
  tmCodeExplorerFill->SetName("tmCodeExplorerFill");
  tmCodeExplorerFill->SetEnabled(false);
  tmCodeExplorerFill->SetInterval(1);
  tmCodeExplorerFill->SetOnTimer(MakeEvent(this, &TfmKLVMain::tmCodeExplorerFillTimer));
  // Its painting is the sign that its panel shows again after a rebuild while hidden.
  CodeExplorerTreeNextWndProc = tlCodeExplorer->WindowProc;
  tlCodeExplorer->WindowProc = MakeEvent(this, &TfmKLVMain::tlCodeExplorerWindowProc);

  tlManuals = SetUpPanelTree(new TkdTreeList(this), ManualsPanel, "tlManuals", ilManuals);
  tlManuals->BeginUpdate();
  AddColumn(this, tlManuals, "ManualCol", true)->SetSorted(csUp);
  tlManuals->SetLookAndFeel(lfFlat);
  tlManuals->SetOptions(TkdTreeListOptions{aoColumnSizing, aoTabThrough, aoMultiSelect, aoAutoWidth, aoAutoSort});
  tlManuals->SetOptionsEx(TkdTreeListOptionsEx{aoUseBitmap, aoBandHeaderWidth, aoAutoCalcPreviewLines, aoBandSizing,
                                               aoFullSizing, aoDragScroll, aoDragExpand, aoRowAutoHeight, aoAnsiSort,
                                               aoMouseScroll, aoAutoSearch});
  tlManuals->EndUpdate();
  tlManuals->OnClick = MakeEvent(this, &TfmKLVMain::tlManualsClick);
  tlManuals->OnDblClick = MakeEvent(this, &TfmKLVMain::tlManualsDblClick);
  tlManuals->OnKeyDown = TKeyEvent(this, &TfmKLVMain::tlManualsKeyDown);
  tlManuals->OnKeyUp = TKeyEvent(this, &TfmKLVMain::tlManualsKeyUp);
  tlManuals->OnMouseDown = MakeEvent(this, &TfmKLVMain::tlManualsMouseDown);
  // Its first painting is the sign that its panel shows.
  ManualsTreeNextWndProc = tlManuals->WindowProc;
  tlManuals->WindowProc = MakeEvent(this, &TfmKLVMain::tlManualsWindowProc);
}

// ---------------------------------------------------------------------------------------
// The reference tree, built when first seen.

void TfmKLVMain::tlManualsWindowProc(TMessage& Message) {
  if (Message.Msg == WM_PAINT && ManualsTreeState == 0) RequestManualsTree();
  ManualsTreeNextWndProc(Message);
}

void TfmKLVMain::RequestManualsTree() {
  if (ManualsTreeState != 0 || Destroying || ShutdownStarted || !HandleAllocated()) return;
  ManualsTreeState = 1;
  PostMessage(GetHandle(), WM_BUILDMANUALSTREE, 0, 0);
}

void TfmKLVMain::BuildManualsTreeNow() {
  if (ManualsTreeState != 1) return;
  if (!StartupComplete) {
    // Reached by a pass of the loop inside the first showing: after it ends.
    ManualsTreeState = 0;
    ManualsTreeAskedEarly = true;
    return;
  }
  if (!ReferenceBuilt || Destroying || ShutdownStarted) {
    ManualsTreeState = 0;
    return;
  }
  AppTrace("BuildManualsTree");
  ManualsTree = std::make_unique<TManualsTree>();
  BuildManualsTree(*ManualsTree, "", [this](int32_t Position, int32_t Max) {
    if (!pbStatus) return;
    if (pbStatus->GetMax() != Max) pbStatus->SetMax(Max);
    pbStatus->SetPosition(Position);
  });
  FillManualsTree();
  ManualsTreeState = 2;
}

void TfmKLVMain::FillManualsTree() {
  if (!tlManuals || !ManualsTree) return;
  FillTreeListFromManuals(tlManuals, *ManualsTree);
}

// ---------------------------------------------------------------------------------------
// The code explorer's tree.

void TfmKLVMain::RebuildTree(const std::vector<TCodeExplRec>& Entries, const std::string& DocumentKey,
                             bool CollapseCats, const std::atomic<bool>& Stopping) {
  klv::aids::TCodeExplorerModel Prepared;
  Prepared.Build(Entries, DocumentKey, &Stopping);
  TakeTreeNow(Prepared, CollapseCats);
}

void TfmKLVMain::TakeTree(klv::aids::TCodeExplorerModel& Prepared, bool CollapseCats, const std::atomic<bool>&) {
  // The worker's findings for a document no longer in front are stale: the panel shows
  // the document in front, whose scan its activation asked for (asked once more here).
  if (Prepared.DocumentKey() != TreesActiveDocumentKey()) {
    ++CodeExplorerTakes;
    if (CodeExplorerThread && !Destroying && !ShutdownStarted) CodeExplorerThread->Wake();
    return;
  }
  TakeTreeNow(Prepared, CollapseCats);
}

// A big patch's moves are made on the tree shown ahead of its takeover only where the
// takeover will follow: the document in front, no refresh to skip or rebuild suppressed.
klv::aids::TCodeExplorerModel* TfmKLVMain::ShownModel() {
  if (Destroying || SkipCodeExplorerRefresh || CodeExplorerModel.SuppressRebuild ||
      CodeExplorerModel.DocumentKey() != TreesActiveDocumentKey())
    return nullptr;
  return &CodeExplorerModel;
}

void TfmKLVMain::RequestExplorerEntries() {
  if (!CodeExplorerThread || Destroying || ShutdownStarted) return;
  if (!BringExplorerFindingsUpToDate()) return;
  // (Out of sight, the scan this wakes is one asked for, not put off.)
  if (CodeExplorerModel.WaitsForEntries() && CodeExplorerThread->WantEntries(CodeExplorerModel.DocumentKey()) &&
      !CodeExplorerSeen())
    CodeExplorerFindingsAsked = true;
}

bool TfmKLVMain::BringExplorerFindingsUpToDate() {
  klv::aids::TCodeExplorerThread* Worker = CodeExplorerThread.get();
  if (!Worker || Destroying || ShutdownStarted || Worker->GetStopping() || Worker->GetFinished()) return false;
  // In sight the worker keeps them current by itself; a reader inside the wait below (a
  // tree taken asks for its entries) takes what there is.
  if (CodeExplorerSeen() || CodeExplorerFindingsWaited) return true;
  // Nothing put off and nothing on its way: they are current.
  if (!CodeExplorerScanPutOff && Worker->Idle()) return true;
  TScopedValue<bool> Waiting(CodeExplorerFindingsWaited, true);
  CodeExplorerScanPutOff = false;
  CodeExplorerFindingsAsked = true;
  Worker->ScanNow();
  // The worker copies the text and hands its tree over in calls it synchronizes: they are
  // served here, and nothing else (no key, no click), so the text stays the one scanned.
  while (!Worker->Idle()) {
    if (Destroying || Worker->GetStopping() || Worker->GetFinished()) return false;
    klv::classlib::CheckSynchronize(10);
  }
  CodeExplorerFindingsAsked = false;
  return true;
}

bool TfmKLVMain::CodeExplorerSeen() const {
  if (!tlCodeExplorer || !tlCodeExplorer->Showing()) return false;
  // A panel behind another tab of its container keeps its window shown, only covered.
  for (TkdCustomDockControl* D = dpCodeExplorer; D; D = D->GetContainer())
    if (auto* Tabs = dynamic_cast<TkdTabContainerDockSite*>(D->GetContainer()); Tabs && Tabs->GetActiveChild() != D)
      return false;
  return true;
}

bool TfmKLVMain::WantsScan() {
  // Nobody sees the findings of a panel out of sight: the scan waits until it shows (its
  // tree's painting asks for it) or until something reads them (RequestExplorerEntries).
  // Asked for, one scan runs; the edits after it are put off again.
  if (!tlCodeExplorer || Destroying || CodeExplorerScansUnseen || CodeExplorerSeen()) return true;
  if (std::exchange(CodeExplorerFindingsAsked, false)) return true;
  CodeExplorerScanPutOff = true;
  return false;
}

void TfmKLVMain::TakeTreeNow(klv::aids::TCodeExplorerModel& Prepared, bool CollapseCats) {
  ++CodeExplorerTakes;
  // A rebuild right after the program clicked into a document (an insertion, a jump to an
  // entry) keeps the tree as it is, once: for that document only, so that the findings of
  // another one brought to the front since (a file handed over) always show.
  if (std::exchange(SkipCodeExplorerRefresh, false) && Prepared.DocumentKey() == SkipCodeExplorerKey) return;
  TakeExplorerModel(std::move(Prepared), CollapseCats);
}

void TfmKLVMain::TakeExplorerModel(klv::aids::TCodeExplorerModel&& Prepared, bool CollapseCats) {
  // The branches the user opened or closed keep their state by their text: the model
  // already holds them (the tree tells it of every change; a copy under way opens a branch
  // with its first child), and an emptied tree left the states it had.
  const bool Suppressed = CodeExplorerModel.SuppressRebuild;
  // A patch of the shown tree costs a walk over a level's nodes for each node it adds or
  // removes there: fine for an edit's few, ruinous for another document's findings in place
  // of a big tree (minutes, where a copy in slices takes seconds).
  const size_t Shown = CodeExplorerModel.BuiltEntryCount();
  // (Nor for a big tree's entries in place of its categories alone.)
  const bool Patchable =
      Prepared.DocumentKey() == CodeExplorerModel.DocumentKey() && Shown <= CodeExplorerPatchLimit &&
      Prepared.BuiltEntryCount() <= CodeExplorerPatchLimit &&
      (Prepared.LastBuildWasWhole() || Prepared.LastBuildChanges() * Shown <= kCodeExplorerPatchWork);
  CodeExplorerModel.TakeOver(std::move(Prepared), CollapseCats);
  if (Suppressed) return;
  // A category open (by the options, or as the tree before showed it) needs its entries.
  if (CodeExplorerModel.WaitsForEntries() &&
      std::any_of(CodeExplorerModel.Roots().begin(), CodeExplorerModel.Roots().end(),
                  [](const auto& R) { return R->Expanded; }))
    RequestExplorerEntries();
  // The line nodes still to come for entries opened lately belong to the replaced model;
  // the patch or the copy that follows closes those entries, as it closes every entry.
  if (!CodeExplorerFilling) CodeExplorerFillLevels.clear();
  if (!tlCodeExplorer || Destroying) return;
  if (tlCodeExplorer->Showing()) {
    // The nodes of the replaced model live on in Prepared until this returns: the shown
    // tree, still pointing into them, is patched now or copied anew.
    if (!Patchable || !PatchCodeExplorerTree()) FillCodeExplorerTree();
    return;
  }
  // Out of sight the copy waits; the tree's nodes point into the model just replaced, so
  // they go now.
  if (!CodeExplorerTreeStale) {
    CodeExplorerTreeTop = CodeExplorerFilling ? CodeExplorerFillTop : tlCodeExplorer->GetTopIndex();
    const bool WasFilling = CodeExplorerFilling;
    DropCodeExplorerFill();
    // Emptied at once, freed in slices by the copy's timer (millions of nodes take longer
    // to free than a message may).
    tlCodeExplorer->ClearNodesInSteps();
    if (WasFilling) tlCodeExplorer->EndUpdate();
    CodeExplorerTreeStale = true;
    if (tlCodeExplorer->HasClearedNodes()) tmCodeExplorerFill->SetEnabled(true);
  }
}

// An edit changes a few findings of many: the tree keeps the nodes whose text and kind
// stay (each now showing its new model node), loses those gone and gains the new ones, so
// the cost is a walk over the tree rather than a copy of it, and the top row, the
// selection and the open branches stay as they are.
bool TfmKLVMain::PatchCodeExplorerTree() {
  if (CodeExplorerFilling || CodeExplorerTreeStale) return false;
  const auto& Roots = CodeExplorerModel.Roots();
  if (CodeExplorerModel.BuiltEntryCount() > CodeExplorerPatchLimit) return false;
  if (tlCodeExplorer->GetCount() != int32_t(Roots.size())) return false;
  for (size_t I = 0; I < Roots.size(); ++I) {
    const auto* Old = reinterpret_cast<const klv::aids::TExplorerNode*>(tlCodeExplorer->GetItem(int32_t(I))->GetData());
    if (!Old || Old->Text() != Roots[I]->Text()) return false;
  }
  tlCodeExplorer->BeginUpdate();
  for (size_t I = 0; I < Roots.size(); ++I) {
    TkdTreeListNode* Node = tlCodeExplorer->GetItem(int32_t(I));
    Node->SetStateIndex(Roots[I]->Kind);
    PatchExplorerNode(Node, *Roots[I]);
  }
  tlCodeExplorer->EndUpdate();
  tlCodeExplorer->Invalidate();
  return true;
}

void TfmKLVMain::PatchExplorerChildren(TkdTreeListNode* Parent, const klv::aids::TExplorerNode& Owner) {
  const auto& Model = ChildrenOf(Owner);
  int32_t I = 0;
  for (size_t J = 0; J < Model.size();) {
    const klv::aids::TExplorerNode& N = *Model[J];
    TkdTreeListNode* Old = I < Parent->GetCount() ? Parent->GetItem(I) : nullptr;
    const auto* OldN = Old ? reinterpret_cast<const klv::aids::TExplorerNode*>(Old->GetData()) : nullptr;
    if (Old && OldN && OldN->Text() == N.Text() && OldN->Kind == N.Kind) {
      PatchExplorerNode(Old, N);
      ++I;
      ++J;
    } else if (Old && (!OldN || AnsiCompareText(OldN->Text(), N.Text()) <= 0)) {
      Old->Free();  // gone, or changed in its kind or letter case: the model's follows
    } else {
      AddExplorerSubtree(Parent->InsertChild(Old), N);  // it takes Old's place
      ++I;
      ++J;
    }
  }
  while (I < Parent->GetCount()) Parent->GetItem(I)->Free();
  if (Parent->GetCount() > 0 && Parent->GetExpanded() != Owner.Expanded) Parent->SetExpanded(Owner.Expanded);
}

// A node of the shown tree that stays, now showing N: closed as a copy made anew leaves it
// (its children wait for it to open), or patched below.
void TfmKLVMain::PatchExplorerNode(TkdTreeListNode* Node, const klv::aids::TExplorerNode& N) {
  Node->SetData(reinterpret_cast<intptr_t>(&N));
  if (ChildrenWait(N) && !N.Expanded) {
    if (Node->GetExpanded()) Node->SetExpanded(false);
    if (Node->GetCount() > 0) Node->DeleteChildren();
    Node->SetHasChildren(true);
    return;
  }
  PatchExplorerChildren(Node, N);
  // A closed class that lost its last member shows no button, as in a copy made anew.
  if (Node->GetCount() == 0 && !ChildrenWait(N)) Node->SetHasChildren(false);
}

void TfmKLVMain::AddExplorerSubtree(TkdTreeListNode* Node, const klv::aids::TExplorerNode& Model) {
  AddExplorerNode(Node, Model);
  // A closed entry's line nodes and a closed class's members come when it opens.
  if (ChildrenWait(Model) && !Model.Expanded) return;
  const auto& Children = ChildrenOf(Model);
  Node->ReserveChildren(int32_t(Children.size()));
  for (const auto& C : Children) AddExplorerSubtree(Node->AddChild(), *C);
  if (!Model.Children.empty() && Model.Expanded) Node->SetExpanded(true);
}

void TfmKLVMain::tlCodeExplorerWindowProc(TMessage& Message) {
  if (Message.Msg == WM_PAINT && CodeExplorerTreeStale && HandleAllocated())
    PostMessage(GetHandle(), WM_FILLCODEEXPLORER, 0, 0);
  if (Message.Msg == WM_PAINT && CodeExplorerScanPutOff && CodeExplorerThread && !Destroying) {
    CodeExplorerScanPutOff = false;
    CodeExplorerThread->Wake();
  }
  CodeExplorerTreeNextWndProc(Message);
}

void TfmKLVMain::FillCodeExplorerTree() {
  if (!tlCodeExplorer || Destroying) return;
  // A copy cut short by a newer model gives back the top row from before it began.
  const int32_t Top = CodeExplorerFilling     ? CodeExplorerFillTop
                      : CodeExplorerTreeStale ? CodeExplorerTreeTop
                                              : tlCodeExplorer->GetTopIndex();
  // Emptied before the update opens: its opening walks every node the tree holds.
  tlCodeExplorer->ClearNodesInSteps();
  // The update a copy under way opened stays open for this one.
  if (!CodeExplorerFilling) tlCodeExplorer->BeginUpdate();
  DropCodeExplorerFill();
  CodeExplorerTreeStale = false;
  CodeExplorerFilling = true;
  CodeExplorerFillTop = Top;
  CodeExplorerFillLevels.push_back({&CodeExplorerModel.Roots(), 0, nullptr, nullptr});
  // The first slice at once: a small tree is whole before this returns.
  ContinueCodeExplorerFill();
}

// An entry opened for the first time shows its first line nodes at once; the rest of a
// big one's (a name repeated across a big document has hundreds of thousands) follow in the
// copy's slices, while the tree shows, scrolls and may close it. A class or a category
// opened for the first time gains its members or entries so too, each open as the user left
// it; all at once when the program opens it inside an update (expanding all opens what it
// adds).
void TfmKLVMain::FillExplorerLines(TkdTreeListNode* Node, const klv::aids::TExplorerNode& Model) {
  // Opening is not yet done: the nodes added now are out of sight, and cost no relayout.
  auto& Entry = const_cast<klv::aids::TExplorerNode&>(Model);
  const size_t First = size_t(std::max(CodeExplorerFillSlice, 1));
  const bool Lines = Entry.HasLineNodes();
  const bool Whole = !Lines || Entry.MakeLineNodes(First);
  const size_t Made =
      !Lines && tlCodeExplorer->IsUpdating() ? Entry.Children.size() : std::min(First, Entry.Children.size());
  AddExplorerRun(Node, Entry.Children, 0, Made);
  if (Whole && Made == Entry.Children.size()) return;
  CodeExplorerFillLevels.push_back({&Entry.Children, Made, Node, &Model});
  tmCodeExplorerFill->SetEnabled(true);
}

// Count children of Nodes from First on, after those of Parent: each shows its model node,
// and one the user left open opens again (out of sight while Parent is opening), gaining
// its own children.
void TfmKLVMain::AddExplorerRun(TkdTreeListNode* Parent, const klv::aids::TExplorerNodes& Nodes, size_t First,
                                size_t Count) {
  std::vector<TkdTreeListNode*> Open;
  size_t Next = First;
  tlCodeExplorer->AppendChildren(Parent, int32_t(Count), [&](TkdTreeListNode* C) {
    const klv::aids::TExplorerNode& N = *Nodes[Next++];
    AddExplorerNode(C, N);
    if (N.Expanded && ChildrenWait(N)) Open.push_back(C);
  });
  for (TkdTreeListNode* C : Open) C->SetExpanded(true);
}

// One slice: at most CodeExplorerFillSlice nodes, and no more than CodeExplorerSliceMs,
// each before its children, in the model's order. Each tree node keeps its model node,
// which gives its texts, and the states the user gives the branches go back into it before
// the model's next rebuild. Each slice also frees as many nodes of the tree it replaces
// (they left the tree at once and point into a model already gone, which nothing reads
// while they are freed). The same slices serve a whole copy (the tree in its update state
// until the end) and the line nodes of entries opened (the tree shown between slices).
void TfmKLVMain::ContinueCodeExplorerFill() {
  if (!tlCodeExplorer || Destroying) return;
  using Clock = std::chrono::steady_clock;
  const auto Until = Clock::now() + std::chrono::milliseconds(CodeExplorerSliceMs);
  // In steps, so that the clock is read seldom.
  constexpr int32_t Step = 256;
  bool Freed = false;
  for (int32_t Budget = CodeExplorerFillSlice; !Freed && Budget > 0;) {
    Freed = tlCodeExplorer->FreeClearedNodes(std::min(Budget, Step));
    Budget -= Step;
    if (Clock::now() >= Until) break;
  }
  if (CodeExplorerFillLevels.empty()) {
    tmCodeExplorerFill->SetEnabled(!Freed);
    return;
  }
  // Line nodes added to a shown tree: laid out a run at a time, not once per node.
  const bool Lines = !CodeExplorerFilling;
  for (int32_t Budget = CodeExplorerFillSlice; Lines && Budget > 0 && !CodeExplorerFillLevels.empty();) {
    TExplorerFillLevel& Level = CodeExplorerFillLevels.back();
    const size_t Run = size_t(std::min(Budget, Step));
    const_cast<klv::aids::TExplorerNode*>(Level.Owner)->MakeLineNodes(Level.Next + Run);
    const size_t Count = std::min(Level.Nodes->size() - Level.Next, Run);
    if (Count == 0) {
      CodeExplorerFillLevels.pop_back();
      continue;
    }
    // Copied: the children that open add levels of their own.
    const TExplorerFillLevel From = Level;
    Level.Next += Count;
    AddExplorerRun(From.Parent, *From.Nodes, From.Next, Count);
    Budget -= int32_t(Count);
    if (Clock::now() >= Until) break;
  }
  for (int32_t Budget = CodeExplorerFillSlice; !Lines && Budget > 0 && !CodeExplorerFillLevels.empty();) {
    TExplorerFillLevel& Level = CodeExplorerFillLevels.back();
    // An entry's line nodes are made in the model as they are copied.
    if (Level.Owner && Level.Owner->HasLineNodes())
      const_cast<klv::aids::TExplorerNode*>(Level.Owner)->MakeLineNodes(Level.Next + Step);
    if (Level.Next == Level.Nodes->size()) {
      CodeExplorerFillLevels.pop_back();
      continue;
    }
    // A branch's children come in one run whose count is known.
    if (Level.Next == 0 && Level.Parent && !Level.Owner->HasLineNodes())
      Level.Parent->ReserveChildren(int32_t(Level.Nodes->size()));
    const klv::aids::TExplorerNode& N = *(*Level.Nodes)[Level.Next++];
    TkdTreeListNode* Parent = Level.Parent;
    TkdTreeListNode* Node = Parent ? Parent->AddChild() : tlCodeExplorer->Add();
    AddExplorerNode(Node, N);
    // A branch takes its state with its first child (one without children cannot open),
    // so the tree shows the model's states at every step.
    if (Parent && Level.Next == 1 && Level.Owner->Expanded) Parent->SetExpanded(true);
    // A closed entry's line nodes and a closed class's members come when it opens.
    if (ChildrenWait(N) ? N.Expanded : !N.Children.empty())
      CodeExplorerFillLevels.push_back({&N.Children, 0, Node, &N});
    if (--Budget % Step == 0 && Clock::now() >= Until) break;
  }
  if (!CodeExplorerFillLevels.empty()) {
    tmCodeExplorerFill->SetEnabled(true);
    return;
  }
  // The freeing goes on alone.
  tmCodeExplorerFill->SetEnabled(!Freed);
  if (Lines) return;
  DropCodeExplorerFill();
  if (!Freed) tmCodeExplorerFill->SetEnabled(true);
  tlCodeExplorer->EndUpdate();
  // The visible rows exist once the update has closed.
  if (CodeExplorerFillTop > 0) tlCodeExplorer->SetTopIndex(CodeExplorerFillTop);
}

// Forgets a copy under way, and the line nodes still to come; the nodes made stay, and so
// does the tree's update, for the caller to close or to fill on in.
void TfmKLVMain::DropCodeExplorerFill() {
  CodeExplorerFillLevels.clear();
  if (!CodeExplorerFilling) return;
  CodeExplorerFilling = false;
  tmCodeExplorerFill->SetEnabled(false);
}

void TfmKLVMain::tmCodeExplorerFillTimer(TObject*) { ContinueCodeExplorerFill(); }

void TfmKLVMain::RepaintCodeExplorer() {
  if (tlCodeExplorer) tlCodeExplorer->Invalidate();
}

TColor TfmKLVMain::tlCodeExplorerCellColor(TkdTreeListNode* Node, bool Selected, TColor Color) {
  const int32_t Kind = Node->GetStateIndex();
  if (!AppOptions.FailPaths || Selected || Kind == rkGroup) return Color;
  if (Kind == rkExplFile || Kind == rkExplFile2 || Kind == rkExplFile3) {
    if (Node->GetString(3).empty()) return clRed;  // the file does not exist
    return Kind == rkExplFile ? Color : clActiveCaption;
  }
  // Found in a referenced file, not in the active document.
  if (const std::string Key = TreesActiveDocumentKey(); !Key.empty() && Node->GetString(4) != Key)
    return clAppWorkSpace;
  return Color;
}

void TfmKLVMain::tlCodeExplorerDblClick(TObject*) {
  TkdTreeListNode* N = SingleSelected(tlCodeExplorer);
  if (!N || N->GetStateIndex() == rkGroup) return;
  GoToExplorerEntry(NumberOf(N->GetString(1)), N->GetString(4), NumberOf(N->GetString(2)));
}

void TfmKLVMain::tlCodeExplorerKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  if (Key != VK_RETURN) return;
  Key = 0;
  if (Shift.Contains(ssCtrl))
    tlManualsDblClick(tlCodeExplorer);
  else
    tlCodeExplorerDblClick(Sender);
}

void TfmKLVMain::tlCodeExplorerMouseDown(TObject*, TMouseButton Button, TShiftState, int32_t, int32_t) {
  if (Button != mbRight) return;
  PopupTree = tlCodeExplorer;
  TkdTreeListNode* One = SingleSelected(tlCodeExplorer);
  const int32_t Kind = One ? One->GetStateIndex() : -1;
  ShowManualPopup(true, Kind == rkExplFile && !One->GetString(3).empty(),
                  (Kind == rkExplAddressMail || Kind == rkExplAddress) && !One->GetString(0).empty());
}

void TfmKLVMain::kdGoToEnteredClick(TObject* Sender) { tlCodeExplorerDblClick(Sender); }

void TfmKLVMain::kdOpenFileClick(TObject*) {
  const std::string Key = TreesActiveDocumentKey();
  if (Key.empty() || IsUntitled(Key) || tlCodeExplorer->GetSelectedCount() < 1) return;
  const std::string Path = tlCodeExplorer->GetSelectedItem(0)->GetString(3);
  // A file removed since the scan found it is as missing as one never found.
  if (Path.empty() || !FileExists(Path)) {
    MessageDlg(Cp1251("Файл не найден!"), mtWarning, TMsgDlgButtons{mbOK}, 0);
    return;
  }
  OpenDocument(false, Path, 0, true, "");
}

// ---------------------------------------------------------------------------------------
// The reference tree's handlers and the popup's commands.

void TfmKLVMain::tlManualsClick(TObject*) {
  // The description panel shows the item alone, its counter at "1".
  DescribeSelectedReferenceNode(tlManuals);
}

void TfmKLVMain::tlManualsDblClick(TObject* Sender) {
  auto* Tree = dynamic_cast<TkdTreeList*>(Sender);
  TkdTreeListNode* N = SingleSelected(Tree);
  if (TreesActiveDocumentKey().empty() || !N || N->GetStateIndex() == rkGroup || N->GetStateIndex() == rkExplLine)
    return;
  TreesInsertText(StripSurroundingQuotes(N->GetString(0)));
}

void TfmKLVMain::tlManualsKeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  if (Key == VK_RETURN) {
    Key = 0;
    tlManualsClick(Sender);
    if (Shift.Contains(ssCtrl)) tlManualsDblClick(tlManuals);
    return;
  }
  ExpandOrCollapseByArrow(SingleSelected(tlManuals), Key);
}

void TfmKLVMain::tlManualsKeyUp(TObject* Sender, uint16_t&, TShiftState) { tlManualsClick(Sender); }

void TfmKLVMain::tlManualsMouseDown(TObject*, TMouseButton Button, TShiftState, int32_t, int32_t) {
  if (Button != mbRight) return;
  PopupTree = tlManuals;
  ShowManualPopup(false, false, false);
}

void TfmKLVMain::kdExpandManualClick(TObject*) {
  if (PopupTree) PopupTree->FullExpand();
}

void TfmKLVMain::kdCollapseManualClick(TObject*) {
  if (PopupTree) PopupTree->FullCollapse();
}

void TfmKLVMain::kdInsFromManualClick(TObject*) { tlManualsDblClick(PopupTree); }
