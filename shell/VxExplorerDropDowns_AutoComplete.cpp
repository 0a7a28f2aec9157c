// The auto-complete drop-down of the combo box: a flat list of the paths that begin with
// what was typed, collected by the shell auto-complete; Up and Down put the selected path
// into the edit, Enter or a click goes there.
#include <algorithm>

#include "classlib/Scopes.h"
#include "shell/VxExplorerDropDowns.h"
#include "shell/VxShellAutoComplete.h"

// Fills and drives a flat list of path suggestions under the combo box's edit. UpdateList rebuilds
// a string list and adds a node for each string to be shown; a node holds only its index in that
// list, so strings and nodes must change together. Keys reach HandleKey and mouse messages reach
// the tree's Dispatch; both move the selection, but only keys copy the selected path into the edit
// at once. A roll-up with Selected set puts the selected path, if there is one, into the edit and
// goes there.
KLV_CLASS_IMPL(TPopupAutoCompleteTree)
KLV_CLASS_IMPL(TPopupAutoCompleteDropDown)
KLV_CLASS_IMPL(TPopupAutoCompleteOptions)

// --- The list --------------------------------------------------------------------------------------

TPopupAutoCompleteTree::TPopupAutoCompleteTree(TComponent* AOwner, TPopupAutoCompleteDropDown* ADropDown)
    : TVxStringTree(AOwner),
      FDropDown(ADropDown),
      FAutoComplete(std::make_unique<TVxShellAutoComplete>(nullptr)),
      FStrings(std::make_unique<TWideStringList>()) {
  SetDefaultNodeHeight(17);
  SetIndent(0);
  // Room for the one int32_t that AddNodes writes and PathOf reads: the index of the node's path
  // in FStrings.
  SetNodeDataSize(4);
}

TPopupAutoCompleteTree::~TPopupAutoCompleteTree() = default;

void TPopupAutoCompleteTree::CreateParams(TCreateParams& Params) {
  TVxStringTree::CreateParams(Params);
  Params.Style &= ~WS_CLIPSIBLINGS;
}

// A null node, or an index that FStrings does not hold, gives an empty text, so callers need no
// check of their own.
std::u16string TPopupAutoCompleteTree::PathOf(PVxNode Node) {
  auto* Index = Node ? GetNodeData<int32_t>(Node) : nullptr;
  if (!Index || *Index < 0 || *Index >= FStrings->GetCount()) return {};
  return FStrings->Get(*Index);
}

void TPopupAutoCompleteTree::FireOnGetText(PVxNode Node, TColumnIndex Column, TVSTTextType TextType,
                                           std::u16string& Text) {
  TVxStringTree::FireOnGetText(Node, Column, TextType, Text);
  Text = PathOf(Node);
}

// Compares lower-cased prefixes; a string shorter than Text never matches. The node keeps I, the
// place in FStrings and not among the nodes: with "/home/Docs", "/home/music", "/home/Downloads"
// and the text "/home/do", the two nodes hold 0 and 2.
void TPopupAutoCompleteTree::AddNodes(const std::u16string& Text, bool All) {
  const std::u16string Sought = WideLowerCaseCopy(Text);
  for (int32_t I = 0; I < FStrings->GetCount(); ++I) {
    if (!All && WideLowerCaseCopy(FStrings->Get(I)).compare(0, Sought.size(), Sought) != 0) continue;
    PVxNode Node = AppendChild(nullptr);
    *GetNodeData<int32_t>(Node) = I;
  }
}

void TPopupAutoCompleteTree::UpdateList(const std::u16string& Text) {
  // The nodes go before the strings, since each node refers to a string by its index.
  Clear();
  FStrings->Clear();
  bool Handled = false;
  if (FDropDown && FDropDown->OnAutoCompleteUpdateList)
    FDropDown->OnAutoCompleteUpdateList(FDropDown->ComboBox, Text, FStrings.get(), Handled);
  if (Handled) {
    AddNodes(Text, true);
  } else {
    SuspendUpdates();
    TScopeExit Resume([this] { ResumeUpdates(); });
    // The folder the text lies in: up to its last "/", relative texts in the box's folder.
    const size_t Slash = Text.rfind(u'/');
    // A text without a "/" names no folder to collect from, so the list stays empty.
    if (Slash != std::u16string::npos) {
      FAutoComplete->SetBaseFolder(FDropDown && FDropDown->ComboBox ? FDropDown->ComboBox->FolderPath()
                                                                    : std::u16string());
      FAutoComplete->SetCurrentDir(Slash == 0 ? std::u16string(u"/") : Text.substr(0, Slash + 1));
      FAutoComplete->Rebuild();
      FStrings->Assign(FAutoComplete->NameList());
      // The paths are shown as the user typed the folder (a relative or "~" text stays so).
      const std::u16string Typed = Text.substr(0, Slash + 1);
      const std::u16string Listed = FAutoComplete->GetCurrentDir();
      for (int32_t I = 0; I < FStrings->GetCount(); ++I) {
        // Swaps the collected folder part for the typed one: with "docs/re" typed, a collected
        // "/home/docs/report" becomes "docs/report". AddNodes compares with the typed text, which
        // an absolute path would not begin with here.
        const std::u16string S = FStrings->Get(I);
        const size_t Name = S.rfind(u'/');
        FStrings->Put(I, Typed + (Name == std::u16string::npos ? S : S.substr(Name + 1)));
      }
      (void)Listed;
      AddNodes(Text, Text.back() == u'/');
    }
  }
  if (FDropDown) FDropDown->SyncScrollBarNow();
}

void TPopupAutoCompleteTree::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEMOVE: {
      TVxStringTree::Dispatch(Message);
      if (!FDropDown) return;
      const int32_t X = GET_X_LPARAM(Message.LParam), Y = GET_Y_LPARAM(Message.LParam);
      const TPoint Last = FDropDown->GetLastMousePos();
      // Near the upper or lower edge a jump of more than 4 pixels scrolls one line. From (50, 30)
      // to (50, 12) the move is 18 pixels and 12 is below 20, so the list goes one line up.
      const bool Moved = std::abs(X - Last.x) > 4 || std::abs(Y - Last.y) > 4;
      if (Moved && HandleAllocated()) {
        if (Y < 20)
          SendMessage(GetHandle(), WM_VSCROLL, SB_LINEUP, 0);
        else if (Y > GetHeight() - 20)
          SendMessage(GetHandle(), WM_VSCROLL, SB_LINEDOWN, 0);
      }
      // A move message with unchanged coordinates selects nothing, so a list scrolled by keys
      // under a resting mouse keeps the selection the keys made.
      if (PVxNode N = NodeAtPoint(X, Y); N && N != FirstSelectedNode() && (X != Last.x || Y != Last.y)) {
        SuspendUpdates();
        UnselectAll();
        SetSelected(N, true);
        SetFocusedNode(nullptr);
        ResumeUpdates();
      }
      // Stored last, since both tests above measure against the previous position.
      FDropDown->SetLastMousePos(TPoint{X, Y});
      return;
    }
    case WM_LBUTTONDOWN:
    // Presses are swallowed; the choice is made when the left button is released.
    case WM_RBUTTONDOWN: return;
    case WM_LBUTTONUP:
      if (FDropDown) {
        FDropDown->StopAutoScroll(true);
        if (NodeAtPoint(GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam))) {
          // The node under the mouse serves only as a test: DoRollUp takes the selected node,
          // which the mouse moves have set.
          FDropDown->RollUp(true);
          return;
        }
      }
      TVxStringTree::Dispatch(Message);
      return;
    case WM_MOUSEACTIVATE: Message.Result = MA_NOACTIVATE; return;
    case WM_SETFOCUS:
      // The list is the form's focused control while it is open, yet typing goes on into
      // the edit: the keyboard goes back there.
      TVxStringTree::Dispatch(Message);
      if (TWinControl* Edit = FDropDown ? FDropDown->FocusControl() : nullptr; Edit && Edit->CanFocus()) {
        // The edit would select all its text on taking the focus: what was typed stays as it was.
        DWORD From = 0, To = 0;
        SendMessage(Edit->GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&From), reinterpret_cast<LPARAM>(&To));
        Edit->SetFocus();
        SendMessage(Edit->GetHandle(), EM_SETSEL, From, To);
      }
      return;
    default: TVxStringTree::Dispatch(Message);
  }
}

void TPopupAutoCompleteTree::Paint() {
  PaintTreeWithGrip(FDropDown, this, [this] { TVxStringTree::Paint(); });
}

// --- The drop-down ---------------------------------------------------------------------------------

TPopupAutoCompleteDropDown::TPopupAutoCompleteDropDown(TComponent* AOwner) : TVxTreeDropDown(AOwner) {
  FTree = CreateTree();
  TakeTree(FTree);
  TCustomVxTreeOptions* O = FTree->GetTreeOptions();
  O->SetAutoOptions(TVxAutoOptions{toAutoScroll, toAutoScrollOnExpand});
  O->SetMiscOptions(TVxMiscOptions{});
  O->SetPaintOptions(TVxPaintOptions{toHideFocusRect, toPopupMode, toShowBackground, toUseBlendedImages});
  O->SetSelectionOptions(TVxSelectionOptions{toDisableDrawSelection});
  SetDropDownCount(8);
}

TPopupAutoCompleteTree* TPopupAutoCompleteDropDown::CreateTree() { return new TPopupAutoCompleteTree(this, this); }

void TPopupAutoCompleteDropDown::PrepareShow() {
  FTree->SetFocusedNode(FTree->FirstSelectedNode());
  SyncScrollBar();
}

// The path must be read before Clear, which removes the nodes. With nothing selected the edit
// keeps its own text and goes to that.
void TPopupAutoCompleteDropDown::DoRollUp(bool Selected) {
  TVxTreeDropDown::DoRollUp(Selected);
  if (Selected && ComboBox) {
    if (PVxNode Node = FTree->FirstSelectedNode()) ComboBox->Edit()->SetTextUnmodified(FTree->PathOf(Node));
    ComboBox->Edit()->GoToEnteredPath();
  }
  FTree->Clear();
}

void TPopupAutoCompleteDropDown::HandleKey(MSG& Message, bool& Handled) {
  // Tab counts as Down. The message itself is changed, so the tree gets VK_DOWN below and the
  // caller sees it too.
  if (Message.wParam == VK_TAB) Message.wParam = VK_DOWN;
  switch (Message.wParam) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_UP:
    case VK_DOWN: {
      if (Message.message != WM_KEYDOWN) return;
      // SendMessage returns after the tree has moved its selection, so the node read next is the
      // new one. Without a selection, whichever of these keys came selects the first node.
      if (FTree->FirstSelectedNode()) {
        SendMessage(FTree->GetHandle(), Message.message, Message.wParam, Message.lParam);
        if (PVxNode Now = FTree->FirstSelectedNode()) FTree->BringNodeIntoView(Now, false, false);
        SyncScrollBar();
      } else if (PVxNode First = FTree->GetRootNode()->FirstChild) {
        FTree->SetSelected(First, true);
        FTree->SetFocusedNode(First);
      }
      if (PVxNode Now = FTree->FirstSelectedNode(); Now && ComboBox) {
        TComboEdit* Edit = ComboBox->Edit();
        Edit->SetTextUnmodified(FTree->PathOf(Now));
        Edit->SetSelStart(static_cast<int32_t>(Edit->GetText().size()));
      }
      // Set for an empty list as well, so these key presses count as handled here even when
      // nothing could be selected.
      Handled = true;
      return;
    }
    default: return;
  }
}
