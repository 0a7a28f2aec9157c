// The host's reference panel: a tree list of the reference tables.
#include "app/HostTreeList.h"

#include <cstdio>
#include <map>

#include "classlib/ImageList.h"
#include "classlib/SysUtils.h"
#include "refbase/uBase.h"
#include "treelist/kdTL.h"
#include "treelist/kdTLClms.h"

namespace klv::app {

// Builds a hidden panel with a splitter at the right of its host and fills a tree in it from the
// reference tables. The constructor makes the state images and the column first, since Fill refers
// to both by index, and connects the tree's events last. SetShown and ToggleFocus then control
// visibility and focus. While reporting is on, the tree's events and those focus moves end in
// Report, which prints the tree's state as one line.
KLV_CLASS_IMPL(THostTreeList)

namespace {

// Kinds of the reference items (state image indexes); 0 for roots and groups.
constexpr int32_t kGroup = 0, kHtmlTag = 1, kPhpFunction = 5, kJsObject = 9, kCssProperty = 15;

// Changes only ASCII letters, independent of the locale; other bytes, such as Cyrillic ones in
// code page 1251, pass through.
std::string Lower(const std::string& S) {
  std::string R = S;
  for (char& C : R)
    if (C >= 'A' && C <= 'Z') C = static_cast<char>(C - 'A' + 'a');
  return R;
}

// A small square of one colour per kind.
TColor KindColor(int32_t Kind) {
  static const TColor Colors[] = {clGray, clNavy, clTeal, clGreen, clOlive, clMaroon, clPurple, clBlue, clRed};
  // Nine colours serve all kinds by wrapping round: kind 5 is maroon, kind 15 takes index 6,
  // purple, and kind 9 takes index 0, the same gray as a group.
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
  // A node's state index picks its image by position, so images are added in kind order and the
  // count must stay above the highest kind used, 15.
  for (int32_t K = 0; K < 25; ++K) {
    TBitmap B;
    B.SetSize(16, 16);
    B.GetCanvas()->GetBrush()->SetColor(clWindow);
    B.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
    B.GetCanvas()->GetBrush()->SetColor(KindColor(K));
    // Groups get a 6 pixel square and items a 10 pixel one, which also tells gray JS objects from
    // gray groups.
    B.GetCanvas()->FillRect(K == kGroup ? TRect{5, 5, 11, 11} : TRect{3, 3, 13, 13});
    FStateImages->Add(&B, nullptr);
  }

  FTree = new TkdTreeList(FPanel);
  FTree->SetParent(FPanel);
  FTree->SetAlign(alClient);
  FTree->BeginUpdate();
  auto* Column = new TkdTreeListMaskColumn(FPanel);
  Column->SetName("ManualCol");
  Column->AttachTo(FTree);
  FTree->SetShowHeader(false);
  FTree->SetLookAndFeel(lfFlat);
  FTree->SetOptions(TkdTreeListOptions{aoColumnSizing, aoTabThrough, aoMultiSelect, aoAutoWidth, aoAutoSort});
  FTree->SetOptionsEx(TkdTreeListOptionsEx{aoUseBitmap, aoBandHeaderWidth, aoAutoCalcPreviewLines, aoBandSizing,
                                           aoFullSizing, aoDragScroll, aoDragExpand, aoRowAutoHeight, aoAnsiSort,
                                           aoMouseScroll, aoAutoSearch});
  FTree->SetStateImages(FStateImages);
  FTree->EndUpdate();
  // Filled before the events are connected, so building the tree doesn't call TreeChanged.
  Fill();
  FTree->OnChangeTopVisibleNode = TNotifyEvent(this, &THostTreeList::TreeChanged);
  FTree->OnEnter = TNotifyEvent(this, &THostTreeList::TreeChanged);
  FTree->OnExit = TNotifyEvent(this, &THostTreeList::TreeChanged);
}

// Loads the tables, then adds roots, category groups and items, and sorts once at the end. An HTML
// row named "TABLE" becomes the item "<table>" under its category's group.
void THostTreeList::Fill() {
  // The value lists are created only when they don't exist yet, so a second panel reuses them.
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
    // The reference is to the map's own slot, which starts null: the first row of a category
    // creates the group there, and later rows find it.
    TkdTreeListNode*& G = Groups[T.Category];
    if (!G) G = Item(Html, T.Category, kGroup);
    Item(G, "<" + Lower(T.Name) + ">", kHtmlTag);
  }
  TkdTreeListNode* Css = Root("CSS");
  // Without this, a CSS category with the same name as an HTML one would land in the group under
  // the HTML root.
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
  // Sorting also covers the roots: added as HTML, CSS, JS, PHP, they end up as CSS, HTML, JS, PHP.
  // Code that uses root indexes must count in the sorted order.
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
  // Both controls are aligned right, so the splitter is put just left of the panel to keep it
  // between panel and editor: a panel at 570 gives 566.
  if (Value) FSplitter->SetLeft(FPanel->GetLeft() - FSplitter->GetWidth());
}

// A hidden panel is shown first, so one call both opens it and focuses the tree. When the tree has
// the focus it goes to Editor, which may be null; the panel stays open either way.
void THostTreeList::ToggleFocus(TWinControl* Editor) {
  if (!GetShown()) SetShown(true);
  if (FTree->Focused()) {
    if (Editor && Editor->CanFocus()) Editor->SetFocus();
  } else if (FTree->CanFocus()) {
    FTree->SetFocus();
  }
  Report();
}

// Turning it on prints the current state at once, provided the tree has a window.
void THostTreeList::SetReport(bool Value) {
  FReport = Value;
  Report();
}

void THostTreeList::TreeChanged(TObject*) { Report(); }

void THostTreeList::Report() {
  if (!FReport || !FTree->HandleAllocated()) return;
  const int32_t Count = FTree->GetAbsoluteCount(), Top = FTree->GetTopIndex();
  const auto& I = FTree->CalcDrawInfo();
  // True when the last row laid out for drawing is also the last visible node, meaning the tree is
  // scrolled to its end.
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
  TPoint Focus{-1, -1};
  const TRect R = FTree->GetNodeRect(FTree->GetFocusedNode(), true);
  // A negative top leaves the point at -1,-1. Otherwise it lies 6 pixels inside the right edge,
  // halfway down: a row from 40 to 58 gives y = 49.
  if (R.top >= 0) Focus = FTree->ClientToScreen(TPoint{R.right - 6, (R.top + R.bottom) / 2});
  const TRect C = FTree->GetClientRect();
  // The client area excludes the scroll bar, so the bar's rectangle starts at the client's right
  // edge and takes its width from the system metric.
  const TPoint BarTL = FTree->ClientToScreen(TPoint{C.right, C.top});
  const int32_t BarW = GetSystemMetrics(SM_CXVSCROLL);
  std::printf("reference count=%d top=%d page=%d last=%d focused=%d roots=%s rows=%s frow=%d,%d bar=%d,%d,%d,%d\n",
              int(Count), int(Top), int(FTree->GetPageRowCount()), Last ? 1 : 0, FTree->Focused() ? 1 : 0,
              Roots.c_str(), Rows.c_str(),
              int(Focus.x), int(Focus.y), int(BarTL.x), int(BarTL.y), int(BarTL.x + BarW),
              int(BarTL.y + RectHeight(C)));
  std::fflush(stdout);
}

}  // namespace klv::app
