// The two trees of the main window's panels that the editing aids fill: the code
// explorer's findings (tlCodeExplorer, on "Исследование кода") and the reference tree
// (tlManuals, on "Справочники"), with the kinds' pictures they share (ilManuals). Each is a
// view of a plain model the aids build (the code explorer's model, the manuals tree): the
// view is filled from the model whenever the model is rebuilt.
#include "aids/CodeExplorerTree.h"
#include "aids/ManualsTree.h"
#include "aids/RefKinds.h"
#include "app/uKLVMain.h"
#include "classlib/ImageList.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"

namespace {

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

TkdTreeList* NewPanelTree(TfmKLVMain* Owner, TWinControl* Panel, const char* Name, TCustomImageList* Kinds) {
  auto* T = new TkdTreeList(Owner);
  T->SetName(Name);
  T->SetParent(Panel);
  T->SetAlign(alClient);
  T->SetShowHeader(false);
  T->SetStateImages(Kinds);
  T->SetDragMode(dmAutomatic);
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

void CopyManualNodes(const std::vector<std::unique_ptr<TManualNode>>& Nodes, TkdTreeList* Tree,
                     TkdTreeListNode* Parent) {
  for (const auto& N : Nodes) {
    TkdTreeListNode* Node = Parent ? Parent->AddChild() : Tree->Add();
    Node->SetString(0, N->Caption);
    Node->SetStateIndex(N->Kind);
    CopyManualNodes(N->Children, Tree, Node);
  }
}

void CopyExplorerNodes(const std::vector<std::unique_ptr<klv::aids::TExplorerNode>>& Nodes, TkdTreeList* Tree,
                       TkdTreeListNode* Parent) {
  for (const auto& N : Nodes) {
    TkdTreeListNode* Node = Parent ? Parent->AddChild() : Tree->Add();
    for (int32_t V = 0; V < int32_t(N->Values.size()); ++V) Node->SetString(V, N->Values[size_t(V)]);
    Node->SetStateIndex(N->Kind);
    CopyExplorerNodes(N->Children, Tree, Node);
    if (N->Expanded) Node->SetExpanded(true);
  }
}

}  // namespace

void TfmKLVMain::BuildPanelTrees(TWinControl* CodeExplorerPanel, TWinControl* ManualsPanel) {
  ilManuals = new TImageList(this);
  ilManuals->SetName("ilManuals");
  AddKindPictures(ilManuals);

  tlCodeExplorer = NewPanelTree(this, CodeExplorerPanel, "tlCodeExplorer", ilManuals);
  tlCodeExplorer->BeginUpdate();
  AddColumn(this, tlCodeExplorer, "ObjectlCol", true)->SetSorted(csUp);
  for (const char* Hidden : {"Line", "Col", "Additional", "PathOrCaption"})
    AddColumn(this, tlCodeExplorer, Hidden, false);
  tlCodeExplorer->SetOptions(TkdTreeListOptions{aoColumnSizing, aoMultiSelect, aoAutoWidth, aoAutoSort, aoRowSelect});
  tlCodeExplorer->SetOptionsEx(TkdTreeListOptionsEx{aoUseBitmap, aoDragScroll, aoAnsiSort, aoMouseScroll});
  tlCodeExplorer->EndUpdate();

  tlManuals = NewPanelTree(this, ManualsPanel, "tlManuals", ilManuals);
  tlManuals->BeginUpdate();
  AddColumn(this, tlManuals, "ManualCol", true)->SetSorted(csUp);
  tlManuals->SetLookAndFeel(lfFlat);
  tlManuals->SetOptions(TkdTreeListOptions{aoColumnSizing, aoTabThrough, aoMultiSelect, aoAutoWidth, aoAutoSort});
  tlManuals->SetOptionsEx(TkdTreeListOptionsEx{aoUseBitmap, aoBandHeaderWidth, aoAutoCalcPreviewLines, aoBandSizing,
                                               aoFullSizing, aoDragScroll, aoDragExpand, aoRowAutoHeight, aoAnsiSort,
                                               aoMouseScroll, aoAutoSearch});
  tlManuals->EndUpdate();
}

void TfmKLVMain::FillManualsTree() {
  if (!tlManuals || !ManualsTree) return;
  tlManuals->BeginUpdate();
  tlManuals->ClearNodes();
  CopyManualNodes(ManualsTree->Roots, tlManuals, nullptr);
  tlManuals->EndUpdate();
}

void TfmKLVMain::FillCodeExplorerTree() {
  if (!tlCodeExplorer || Destroying) return;
  tlCodeExplorer->BeginUpdate();
  tlCodeExplorer->ClearNodes();
  CopyExplorerNodes(CodeExplorerModel.Roots(), tlCodeExplorer, nullptr);
  tlCodeExplorer->EndUpdate();
}

void TfmKLVMain::RepaintCodeExplorer() {
  if (tlCodeExplorer) tlCodeExplorer->Invalidate();
}
