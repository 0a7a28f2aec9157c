// The host's reference panel: a tree list of the reference tables.
#include "testhost/HostTreeList.h"

#include <cstdio>
#include <map>

#include "classlib/ImageList.h"
#include "classlib/SysUtils.h"
#include "refbase/uBase.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"

namespace klv::app {

// Builds a panel with a tree of four reference tables and passes its entries on to a callback or
// into an editor. The constructor makes the controls, fills the tree and only then connects the
// events. A click or Enter ends in ShowNode; a double click, Ctrl+Enter or a drop ends in
// InsertNode, which refuses groups and read-only editors. Report and its helpers print the panel's
// state to standard output while FReport is set.
KLV_CLASS_IMPL(THostTreeList)

namespace {

// Kinds of the reference items (state image indexes); 0 for roots and groups.
constexpr int32_t kGroup = 0, kHtmlTag = 1, kPhpFunction = 5, kJsObject = 9, kCssProperty = 15;

// Changes only the ASCII letters, whatever the locale, so Cyrillic bytes in a CP1251 string pass
// through untouched.
std::string Lower(const std::string& S) {
  std::string R = S;
  for (char& C : R)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return R;
}

// A small square of one colour per kind.
TColor KindColor(int32_t Kind) {
  // The kind wraps around the nine colours: 5 gives clMaroon and 15 gives 15 % 9 = 6, clPurple.
  // Kind 9 wraps to 0 and shares clGray with the groups, so only the size of the square tells
  // those two apart.
  static const TColor Colors[] = {clGray, clNavy, clTeal, clGreen, clOlive, clMaroon, clPurple, clBlue, clRed};
  return Colors[static_cast<size_t>(Kind) % (sizeof(Colors) / sizeof(Colors[0]))];
}

}  // namespace

THostTreeList::THostTreeList(TWinControl* Host) : TComponent(Host) {
  FPanel = new TPanel(Host);
  FPanel->SetParent(Host);
  FPanel->SetAlign(alRight);
  FPanel->SetWidth(230);
  FPanel->SetBevelOuter(bvNone);
  FPanel->SetCaption("");
  auto* Title = new TPanel(FPanel);
  Title->SetParent(FPanel);
  Title->SetAlign(alTop);
  Title->SetHeight(20);
  Title->SetBevelOuter(bvNone);
  Title->SetAlignment(taLeftJustify);
  Title->SetCaption(Cp1251(" Справочники"));
  FSplitter = new TSplitter(Host);
  FSplitter->SetParent(Host);
  FSplitter->SetAlign(alRight);
  FSplitter->SetWidth(4);
  FPanel->SetVisible(false);
  FSplitter->SetVisible(false);

  FStateImages = new TCustomImageList(this);
  FStateImages->SetWidth(16);
  FStateImages->SetHeight(16);
  // A kind is used directly as an image index, so a new kind must stay below 25.
  for (int32_t K = 0; K < 25; ++K) {
    TBitmap B;
    B.SetSize(16, 16);
    B.GetCanvas()->GetBrush()->SetColor(clWindow);
    B.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
    B.GetCanvas()->GetBrush()->SetColor(KindColor(K));
    // A group gets a square of 6 by 6 pixels, the other kinds one of 10 by 10.
    B.GetCanvas()->FillRect(K == kGroup ? TRect{5, 5, 11, 11} : TRect{3, 3, 13, 13});
    FStateImages->Add(&B, nullptr);
  }

  FTree = new TkdTreeList(FPanel);
  FTree->SetParent(FPanel);
  FTree->SetAlign(alClient);
  FTree->BeginUpdate();
  auto* Column = new TkdTreeListMaskColumn(FPanel);
  Column->SetName("ManualCol");
  // The column has to be attached before Fill, which writes captions into column 0 and sorts by
  // it.
  Column->AttachTo(FTree);
  FTree->SetShowHeader(false);
  FTree->SetLookAndFeel(lfFlat);
  FTree->SetOptions(TkdTreeListOptions{aoColumnSizing, aoTabThrough, aoMultiSelect, aoAutoWidth, aoAutoSort});
  FTree->SetOptionsEx(TkdTreeListOptionsEx{aoUseBitmap, aoBandHeaderWidth, aoAutoCalcPreviewLines, aoBandSizing,
                                           aoFullSizing, aoDragScroll, aoDragExpand, aoRowAutoHeight, aoAnsiSort,
                                           aoMouseScroll, aoAutoSearch});
  FTree->SetStateImages(FStateImages);
  FTree->EndUpdate();
  // Runs before the handlers below are attached, so the focus change made while filling does not
  // reach them.
  Fill();
  FTree->OnChangeTopVisibleNode = TNotifyEvent(this, &THostTreeList::TreeChanged);
  FTree->OnEnter = TNotifyEvent(this, &THostTreeList::TreeChanged);
  FTree->OnExit = TNotifyEvent(this, &THostTreeList::TreeChanged);
  FTree->SetDragMode(dmAutomatic);
  FTree->OnClick = TNotifyEvent(this, &THostTreeList::TreeClick);
  FTree->OnDblClick = TNotifyEvent(this, &THostTreeList::TreeDblClick);
  FTree->OnChangeNode = TTLChangeNodeEvent(this, &THostTreeList::FocusChanged);
  FTree->OnKeyDown = TKeyEvent(this, &THostTreeList::TreeKeyDown);
}

// Climbs from the node to its root and puts each caption in front: "<input>", then "Forms /
// <input>", then "HTML / Forms / <input>". A null node gives an empty string.
std::string THostTreeList::NodePath(TkdTreeListNode* Node) {
  std::string Path;
  for (TkdTreeListNode* N = Node; N; N = N->GetParent()) Path = N->GetString(0) + (Path.empty() ? "" : " / ") + Path;
  return Path;
}

// Groups are shown too, since there is no test for children here. OnShowNode gets the path in
// CP1251; only the printed line is converted to UTF-8.
void THostTreeList::ShowNode(TkdTreeListNode* Node) {
  if (!Node) return;
  const std::string Path = NodePath(Node);
  if (FReport) {
    std::printf("reference shown=%s\n", klv::classlib::Cp1251ToUtf8(Path).c_str());
    std::fflush(stdout);
  }
  if (OnShowNode) OnShowNode(Path);
}

bool THostTreeList::InsertNode(TkdTreeListNode* Node, TCustomKlvEdit* Editor) {
  // Having children is what marks a group. The null test on Editor must come before
  // EditorReadOnly, which dereferences it.
  if (!Node || Node->GetCount() > 0 || !Editor || EditorReadOnly(Editor)) return false;
  EditorInsert(Editor, Node->GetString(0));
  // Reported after the insertion, so the printed caret is the one behind the new text.
  ReportInsert(Node->GetString(0), Editor);
  return true;
}

void THostTreeList::ReportInsert(const std::string& Text, TCustomKlvEdit* Editor) {
  if (!FReport) return;
  std::printf("reference inserted=%s caret=%s\n", klv::classlib::Cp1251ToUtf8(Text).c_str(),
              EditorCaretText(Editor).c_str());
  std::fflush(stdout);
}

// Replaces the drag handlers the editor had. The new ones point to this object, so it must outlive
// any drag over the editor.
void THostTreeList::AcceptDrops(TCustomKlvEdit* Editor) {
  SetEditorDropEvents(Editor, TDragOverEvent(this, &THostTreeList::EditorDragOver),
                      TDragDropEvent(this, &THostTreeList::EditorDragDrop));
}

void THostTreeList::FocusChanged(TObject*, TkdTreeListNode*, TkdTreeListNode*) { Report(); }

void THostTreeList::TreeClick(TObject*) { ShowNode(FTree->GetFocusedNode()); }

// The editor is asked for at each double click, so the callback may name a different one each
// time; null inserts nothing.
void THostTreeList::TreeDblClick(TObject*) {
  if (ActiveEditor) InsertNode(FTree->GetFocusedNode(), ActiveEditor());
}

void THostTreeList::TreeKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  // Setting Key to 0 marks the key as used. Other keys, and Enter with any other modifiers, such
  // as Ctrl+Shift, keep their value and stay available to the tree.
  if (Key != VK_RETURN) return;
  // While the typed search runs, Ctrl+Enter finds its next match.
  if (Shift == TShiftState{ssCtrl} && !FTree->IsSearching()) {
    if (ActiveEditor) InsertNode(FTree->GetFocusedNode(), ActiveEditor());
    Key = 0;
  } else if (Shift == TShiftState{}) {
    ShowNode(FTree->GetFocusedNode());
    Key = 0;
  }
}

void THostTreeList::EditorDragOver(TObject* Sender, TObject* Source, int32_t X, int32_t Y, TDragState State,
                                   bool& Accept) {
  TCustomKlvEdit* E = AsEditor(Sender);
  // Drags that start in another control give a null node and are refused by the next line.
  TkdTreeListNode* N = Source == FTree ? FTree->GetDragNode() : nullptr;
  Accept = E && N && N->GetCount() == 0 && !EditorReadOnly(E);
  // The caret follows the mouse: it shows where the entry will land.
  if (Accept && State != dsDragLeave) EditorCaretAt(E, X, Y, false);
}

void THostTreeList::EditorDragDrop(TObject* Sender, TObject* Source, int32_t X, int32_t Y) {
  TCustomKlvEdit* E = AsEditor(Sender);
  if (Source != FTree || !E) return;
  EditorCaretAt(E, X, Y, true);
  // The focus moves to the editor only after a successful insertion; a refused node leaves it
  // where it was.
  if (!InsertNode(FTree->GetDragNode(), E)) return;
  FocusEditor(E);
}

// Loads the tables, then turns them into nodes. A caption is also the exact text InsertNode puts
// into the editor, so the angle brackets and the "()" added here are inserted as well.
void THostTreeList::Fill() {
  if (!ColorList) CreateValueLists();
  FillHTMLTags();
  FillCSS();
  FillJS();
  FillPHPFunctions();
  FTree->BeginUpdate();
  auto Root = [this](const char* Caption) {
    TkdTreeListNode* N = FTree->Add();
    N->SetString(0, Caption);
    N->SetStateIndex(kGroup);
    return N;
  };
  auto Item = [](TkdTreeListNode* Parent, const std::string& Caption, int32_t Kind) {
    TkdTreeListNode* N = Parent->AddChild();
    N->SetString(0, Caption);
    N->SetStateIndex(Kind);
    return N;
  };
  // HTML and CSS by category, JS objects and PHP functions directly under their root.
  TkdTreeListNode* Html = Root("HTML");
  std::map<std::string, TkdTreeListNode*> Groups;
  for (const THTMLTags& T : HTMLTagTable) {
    // G refers to the map's own slot, which is null the first time a category is met; assigning to
    // G therefore records the new group. Rows of one category need not be adjacent in the table.
    TkdTreeListNode*& G = Groups[T.Category];
    if (!G) G = Item(Html, T.Category, kGroup);
    Item(G, "<" + Lower(T.Name) + ">", kHtmlTag);
  }
  TkdTreeListNode* Css = Root("CSS");
  // Without this, a CSS category named like an HTML one would get its entries under the HTML root.
  Groups.clear();
  for (const TCSS& C : CSSTable) {
    TkdTreeListNode*& G = Groups[C.Category];
    if (!G) G = Item(Css, C.Category, kGroup);
    Item(G, C.Name, kCssProperty);
  }
  TkdTreeListNode* Js = Root("JS");
  for (const TJS& J : JSObjectTable) Item(Js, J.Name, kJsObject);
  TkdTreeListNode* Php = Root("PHP");
  for (const TPHPFunctions& F : PHPFunctionTable) Item(Php, F.Name + "()", kPhpFunction);
  // Sorted once all rows are in: the roots go from HTML, CSS, JS, PHP to CSS, HTML, JS, PHP. This
  // must precede GetFirstNode below, which is meant to find the CSS root.
  FTree->Columns(0)->SetSorted(csUp);
  FTree->RefreshSorting();
  FTree->EndUpdate();
  FTree->FullExpand();
  // The first row focused and selected: its colours show whether the panel has the focus.
  if (TkdTreeListNode* First = FTree->GetFirstNode()) {
    First->SetFocused(true);
    First->SetSelected(true);
  }
}

bool THostTreeList::GetShown() const { return FPanel->GetVisible(); }

void THostTreeList::SetShown(bool Value) {
  FPanel->SetVisible(Value);
  FSplitter->SetVisible(Value);
  // Keeps the splitter on the editor's side of the panel: with the panel at 570 and a splitter 4
  // wide, its left edge goes to 566.
  if (Value) FSplitter->SetLeft(FPanel->GetLeft() - FSplitter->GetWidth());
}

// From the editor, one call both shows a hidden panel and focuses the tree. From the tree, the
// focus goes back and the panel stays open; if Editor is null or cannot take the focus, the tree
// keeps it.
void THostTreeList::ToggleFocus(TWinControl* Editor) {
  if (!GetShown()) SetShown(true);
  if (FTree->Focused()) {
    if (Editor && Editor->CanFocus()) Editor->SetFocus();
  } else if (FTree->CanFocus()) {
    FTree->SetFocus();
  }
  Report();
}

// Turning reporting on writes a line at once, so a reader gets the starting state without waiting
// for an event.
void THostTreeList::SetReport(bool Value) {
  FReport = Value;
  Report();
}

void THostTreeList::TreeChanged(TObject*) { Report(); }

void THostTreeList::Report() {
  // Row layout and screen positions need the tree's window, so nothing is written before its
  // handle exists.
  if (!FReport || !FTree->HandleAllocated()) return;
  const int32_t Count = FTree->GetAbsoluteCount(), Top = FTree->GetTopIndex();
  const auto& I = FTree->CalcDrawInfo();
  // True when the lowest row laid out is the tree's last visible node, that is, when it is
  // scrolled to the end; false when there are no rows.
  const bool Last = !I.Rows.empty() && I.Rows.back().Node == FTree->GetLastVisibleNode();
  std::string Roots, Rows;
  for (int32_t K = 0; K < FTree->GetCount(); ++K) {
    if (K) Roots += '|';
    Roots += klv::classlib::Cp1251ToUtf8(FTree->Items(K)->GetString(0));
  }
  for (size_t K = 0; K < I.Rows.size() && K < 3; ++K) {
    if (K) Rows += '|';
    Rows += klv::classlib::Cp1251ToUtf8(I.Rows[K].Node->GetString(0));
  }
  // Stays -1,-1 when the focused row has no rectangle in view. Otherwise the point lies 6 pixels
  // inside the right edge at mid-height: right 200, top 40 and bottom 56 give 194,48 before
  // conversion to the screen.
  TPoint Focus{-1, -1};
  const TRect R = FTree->GetNodeRect(FTree->GetFocusedNode(), true);
  if (R.top >= 0) Focus = FTree->ClientToScreen(TPoint{R.right - 6, (R.top + R.bottom) / 2});
  const TRect C = FTree->GetClientRect();
  // The scroll bar lies outside the client area, so its rectangle starts at the client's right
  // edge and takes its width from the system metrics.
  const TPoint BarTL = FTree->ClientToScreen(TPoint{C.right, C.top});
  const int32_t BarW = GetSystemMetrics(SM_CXVSCROLL);
  TkdTreeListNode* F = FTree->GetFocusedNode();
  const std::string FText = F ? klv::classlib::Cp1251ToUtf8(F->GetString(0)) : std::string();
  std::printf(
      "reference count=%d top=%d page=%d last=%d focused=%d roots=%s rows=%s frow=%d,%d bar=%d,%d,%d,%d ftext=%s\n",
      int(Count), int(Top), int(FTree->GetPageRowCount()), Last ? 1 : 0, FTree->Focused() ? 1 : 0, Roots.c_str(),
      Rows.c_str(), int(Focus.x), int(Focus.y), int(BarTL.x), int(BarTL.y), int(BarTL.x + BarW),
      int(BarTL.y + RectHeight(C)), FText.c_str());
  std::fflush(stdout);
}

}  // namespace klv::app
