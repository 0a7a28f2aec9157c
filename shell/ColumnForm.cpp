// The "Column Settings" form: its parts as the form is laid out, and their handlers.
#include "shell/ColumnForm.h"

#include <cstring>
#include <limits>

#include "classlib/Graphics.h"
#include "treeview/VxTrees_DragDrop.h"

// Builds a resizable dialog in code, where a list of check boxes edits the visibility, width and
// order of columns. Each list node holds a pointer to its own heap-allocated TColumnData.
// AddColumn creates that data, ColumnDataOf reads the pointer back for the handlers, and the
// free-node handler deletes it. Checks and typed widths go straight into the data, while a drag
// changes only the order of the nodes. ApplyLive then passes changes on through OnApply. The node
// data size must be set before the first column is added, which the constructor sees to.
KLV_CLASS_IMPL(TBottomLine)
KLV_CLASS_IMPL(TFormColumnSettings)

TFormColumnSettings* FormColumnSettings = nullptr;

void TBottomLine::Paint() {
  TCanvas* C = GetCanvas();
  // The two lines take the last two pixel rows: with a height of 14, Y is 12, so the shadow is on
  // row 12 and the highlight on row 13.
  const int32_t W = GetWidth(), Y = GetHeight() - 2;
  C->GetPen()->SetColor(clBtnShadow);
  C->MoveTo(0, Y);
  C->LineTo(W, Y);
  C->GetPen()->SetColor(clBtnHighlight);
  C->MoveTo(0, Y + 1);
  C->LineTo(W, Y + 1);
}

namespace {

constexpr TAnchors AllSides{akLeft, akTop, akRight, akBottom};

// Creates a control, parents it and gives it its bounds in one step. The top is called T_ because
// T is already the template parameter.
template <class T>
T* Place(TWinControl* Parent, TComponent* Owner, int32_t L, int32_t T_, int32_t W, int32_t H) {
  auto* C = new T(Owner);
  C->SetParent(Parent);
  C->SetBounds(L, T_, W, H);
  return C;
}

}  // namespace

TFormColumnSettings::TFormColumnSettings(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Column Settings");
  SetBounds(0, 0, 295, 370);
  // The form must see keys before the focused control does, or FormKeyPress would not get an Enter
  // pressed in the list.
  SetKeyPreview(true);
  SetPosition(poScreenCenter);
  GetFont()->SetName("MS Sans Serif");
  GetFont()->SetHeight(-11);

  Panel1 = Place<TPanel>(this, this, 0, 0, 295, 35);
  Panel1->SetAlign(alTop);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetBorderWidth(4);
  Panel1->SetCaption("");
  Label1 = new TLabel(this);
  Label1->SetParent(Panel1);
  Label1->SetAlign(alClient);
  Label1->SetAlignment(taCenter);
  Label1->SetWordWrap(true);
  Label1->SetCaption(
      "Check the columns you would like to make visible in this Folder.  Drag and Drop to reorder the columns. ");

  VSTColumnNames = Place<TVxStringTree>(this, this, 8, 47, 273, 186);
  VSTColumnNames->SetAnchors(AllSides);
  VSTColumnNames->SetCheckImageKind(ckDarkCheck);
  VSTColumnNames->GetHeader()->SetOptions(TVxHeaderOptions{hoColumnResize, hoDrag});
  VSTColumnNames->GetHeader()->SetMainColumn(NoColumn);
  VSTColumnNames->SetHintAnimation(hatNone);
  auto* Options = static_cast<TStringTreeOptions*>(VSTColumnNames->GetTreeOptions());
  Options->SetAutoOptions(TVxAutoOptions{toAutoDropExpand, toAutoScroll, toAutoScrollOnExpand, toAutoTristateTracking});
  // toCheckSupport makes the tree show the check boxes that the init-node handler asks for, and
  // toAcceptOLEDrop lets it receive the dragged rows.
  Options->SetMiscOptions(TVxMiscOptions{toAcceptOLEDrop, toCheckSupport, toInitOnSave, toToggleOnDblClick});
  Options->SetPaintOptions(TVxPaintOptions{toShowButtons, toShowRoot, toThemeAware, toUseBlendedImages});

  Label2 = Place<TLabel>(this, this, 19, 246, 150, 13);
  Label2->SetAnchors(TAnchors{akLeft, akBottom});
  Label2->SetAlignment(taCenter);
  Label2->SetCaption("The selected column should be ");
  EditPixelWidth = Place<TEdit>(this, this, 172, 244, 35, 21);
  EditPixelWidth->SetAnchors(TAnchors{akLeft, akBottom});
  Label3 = Place<TLabel>(this, this, 211, 246, 55, 13);
  Label3->SetAnchors(TAnchors{akLeft, akBottom});
  Label3->SetCaption("pixels wide");
  CheckBoxLiveUpdate = Place<TCheckBox>(this, this, 18, 268, 81, 17);
  CheckBoxLiveUpdate->SetAnchors(TAnchors{akRight, akBottom});
  CheckBoxLiveUpdate->SetCaption("Live Update");
  Bevel1 = Place<TBottomLine>(this, this, 16, 280, 252, 14);
  Bevel1->SetAnchors(AllSides);
  ButtonOk = Place<TButton>(this, this, 104, 304, 75, 25);
  ButtonOk->SetAnchors(TAnchors{akRight, akBottom});
  ButtonOk->SetCaption("&OK");
  ButtonOk->SetModalResult(mrOk);
  ButtonCancel = Place<TButton>(this, this, 192, 304, 75, 25);
  ButtonCancel->SetAnchors(TAnchors{akRight, akBottom});
  ButtonCancel->SetCaption("&Cancel");
  ButtonCancel->SetModalResult(mrCancel);

  // Handlers are attached only once all the parts exist, since they use the parts without checking
  // most of them. The two direct calls at the end then size the node data, before any caller can
  // add a column, and centre the width row for the first time.
  OnKeyPress = MakeEvent(this, &TFormColumnSettings::FormKeyPress);
  OnResize = MakeEvent(this, &TFormColumnSettings::FormResize);
  VSTColumnNames->OnChecking = MakeEvent(this, &TFormColumnSettings::VSTColumnNamesChecking);
  VSTColumnNames->OnDragAllowed = MakeEvent(this, &TFormColumnSettings::VSTColumnNamesDragAllowed);
  VSTColumnNames->OnDragOver = MakeEvent(this, &TFormColumnSettings::VSTColumnNamesDragOver);
  VSTColumnNames->OnDragDrop = MakeEvent(this, &TFormColumnSettings::VSTColumnNamesDragDrop);
  VSTColumnNames->OnFocusChanging = MakeEvent(this, &TFormColumnSettings::VSTColumnNamesFocusChanging);
  VSTColumnNames->OnFreeNode = MakeEvent(this, &TFormColumnSettings::VSTColumnNamesFreeNode);
  VSTColumnNames->OnGetText = MakeEvent(this, &TFormColumnSettings::VSTColumnNamesGetText);
  VSTColumnNames->OnInitNode = MakeEvent(this, &TFormColumnSettings::VSTColumnNamesInitNode);
  EditPixelWidth->OnExit = MakeEvent(this, &TFormColumnSettings::EditPixelWidthExit);
  EditPixelWidth->OnKeyPress = MakeEvent(this, &TFormColumnSettings::EditPixelWidthKeyPress);
  CheckBoxLiveUpdate->OnClick = MakeEvent(this, &TFormColumnSettings::CheckBoxLiveUpdateClick);
  FormCreate(this);
  FormResize(this);
}

void TFormColumnSettings::CreateParams(TCreateParams& Params) {
  // The base class fills in the style first; clearing the bits before that call would have no
  // lasting effect.
  TForm::CreateParams(Params);
  Params.Style &= ~(WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
}

void TFormColumnSettings::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_GETMINMAXINFO) {
    // The base class answers first, and its minimum is then only ever raised: 112 becomes 295,
    // while 400 stays 400. The limits equal the size set in the constructor, so the form can't
    // shrink below its initial layout.
    TForm::Dispatch(Message);
    if (auto* Info = reinterpret_cast<MINMAXINFO*>(Message.LParam)) {
      Info->ptMinTrackSize.x = std::max<LONG>(Info->ptMinTrackSize.x, 295);
      Info->ptMinTrackSize.y = std::max<LONG>(Info->ptMinTrackSize.y, 370);
    }
    return;
  }
  TForm::Dispatch(Message);
}

// The node data is the address of the node's TColumnData, which the list owns.
void TFormColumnSettings::FormCreate(TObject*) {
  VSTColumnNames->SetNodeDataSize(static_cast<int32_t>(sizeof(TColumnData*)));
}

PVxNode TFormColumnSettings::AddColumn(const TColumnData& Data) {
  // The node gets a heap copy, so the caller's Data may go away after the call.
  // VSTColumnNamesFreeNode deletes the copy.
  return VSTColumnNames->AppendChild(nullptr, new TColumnData(Data));
}

// The string tree's user data need not be aligned for a pointer: it is copied out.
TColumnData* TFormColumnSettings::ColumnDataOf(TBaseVxTree* Names, PVxNode Node) {
  // A null tree, node or slot gives nullptr, and so does a slot that has been zeroed, so callers
  // need to test only the result.
  void* Slot = Names && Node ? Names->UserDataOf(Node) : nullptr;
  TColumnData* Data = nullptr;
  if (Slot) std::memcpy(&Data, Slot, sizeof Data);
  return Data;
}

TColumnData* TFormColumnSettings::ColumnDataOf(PVxNode Node) { return ColumnDataOf(VSTColumnNames, Node); }

void TFormColumnSettings::ApplyLive() {
  if (CheckBoxLiveUpdate->GetChecked() && OnApply) OnApply(this);
}

bool TFormColumnSettings::StoreTypedWidth(PVxNode Node) {
  TColumnData* Data = ColumnDataOf(Node);
  if (!Data) return false;
  const std::string Text = EditPixelWidth->GetText();
  int64_t Value = 0;
  // Ten characters are enough for the largest int32_t and keep the sum below well within 64 bits.
  // "2147483648" passes the length and digit tests but fails the range test; "0080" gives 80, and
  // "0" is accepted. A sign or a space fails the digit test.
  bool Ok = !Text.empty() && Text.size() <= 10;
  for (char C : Text) Ok = Ok && C >= '0' && C <= '9';
  if (Ok) {
    for (char C : Text) Value = Value * 10 + (C - '0');
    Ok = Value <= std::numeric_limits<int32_t>::max();
  }
  if (!Ok) {
    // Nothing that could be a width: the column keeps the one it had.
    MessageBeep(0);
    return false;
  }
  Data->Width = static_cast<int32_t>(Value);
  return true;
}

void TFormColumnSettings::VSTColumnNamesInitNode(TBaseVxTree*, PVxNode, PVxNode Node, TVxNodeInitStates&) {
  Node->CheckType = chtCheckBox;
  // The data must already be in the node when it is initialised, as the first check state comes
  // from Visible. Later clicks go through VSTColumnNamesChecking.
  if (TColumnData* Data = ColumnDataOf(Node); Data && Data->Visible) Node->CheckState = chsChecked;
}

void TFormColumnSettings::VSTColumnNamesGetText(TBaseVxTree*, PVxNode Node, TColumnIndex, TVSTTextType,
                                                std::u16string& CellText) {
  if (TColumnData* Data = ColumnDataOf(Node)) CellText = Data->Title;
}

void TFormColumnSettings::VSTColumnNamesChecking(TBaseVxTree*, PVxNode Node, TCheckState& NewState, bool& Allowed) {
  // Visible is updated before ApplyLive so that OnApply finds the new value in the data. Any state
  // other than chsChecked counts as hidden.
  if (TColumnData* Data = ColumnDataOf(Node)) Data->Visible = NewState == chsChecked;
  ApplyLive();
  Allowed = true;
}

void TFormColumnSettings::VSTColumnNamesFocusChanging(TBaseVxTree*, PVxNode OldNode, PVxNode NewNode, TColumnIndex,
                                                      TColumnIndex, bool& Allowed) {
  // The typed width must be saved before the box is refilled with the new node's width. The result
  // is ignored: unusable text beeps and is replaced, but the focus still moves.
  if (OldNode) StoreTypedWidth(OldNode);
  if (TColumnData* Data = ColumnDataOf(NewNode)) EditPixelWidth->SetText(std::to_string(Data->Width));
  Allowed = true;
}

void TFormColumnSettings::EditPixelWidthKeyPress(TObject*, char& Key) {
  if (Key == '\r') {
    // Enter applies the width without leaving the box, and only when it was stored. The key is
    // then cleared so that the edit control doesn't handle it as well.
    if (PVxNode Node = VSTColumnNames->FirstSelectedNode(); Node && StoreTypedWidth(Node)) ApplyLive();
    Key = 0;
    return;
  }
  // Only digits and backspace get through. Text pasted with the mouse doesn't arrive as key
  // presses, which is why StoreTypedWidth checks the digits again.
  if ((Key < '0' || Key > '9') && Key != '\b') {
    MessageBeep(0);
    Key = 0;
  }
}

void TFormColumnSettings::EditPixelWidthExit(TObject*) {
  if (PVxNode Node = VSTColumnNames->FirstSelectedNode()) StoreTypedWidth(Node);
  ApplyLive();
}

void TFormColumnSettings::CheckBoxLiveUpdateClick(TObject*) { ApplyLive(); }

void TFormColumnSettings::FormKeyPress(TObject*, char& Key) {
  // Enter acts as OK except in the width box, where EditPixelWidthKeyPress uses it to store the
  // width.
  if (Key == '\r' && !EditPixelWidth->Focused()) ButtonOk->Click();
}

void TFormColumnSettings::FormResize(TObject*) {
  if (!Label2 || !EditPixelWidth || !Label3 || !CheckBoxLiveUpdate) return;
  // Centres the label, box and label as one row, shifted left by 8 for the two gaps of 4. With
  // widths 150, 35 and 55 in a form 295 wide, Row is 240 and the left edges become 19, 173 and
  // 212. The check box lines up with the first label.
  const int32_t Row = Label2->GetWidth() + EditPixelWidth->GetWidth() + Label3->GetWidth();
  Label2->SetLeft((GetWidth() - Row) / 2 - 8);
  EditPixelWidth->SetLeft(Label2->GetLeft() + Label2->GetWidth() + 4);
  Label3->SetLeft(EditPixelWidth->GetLeft() + EditPixelWidth->GetWidth() + 4);
  CheckBoxLiveUpdate->SetLeft(Label2->GetLeft());
}

void TFormColumnSettings::VSTColumnNamesFreeNode(TBaseVxTree*, PVxNode Node) {
  delete ColumnDataOf(Node);
  // Clearing the slot makes ColumnDataOf return nullptr for this node from here on, not a pointer
  // to deleted data.
  if (void* Slot = VSTColumnNames->UserDataOf(Node)) std::memset(Slot, 0, sizeof(TColumnData*));
}

void TFormColumnSettings::VSTColumnNamesDragAllowed(TBaseVxTree*, PVxNode Node, TColumnIndex, bool& Allowed) {
  Allowed = true;
  // Remembers the node for MoveDragNode, which takes the source of the move from here and not from
  // the drop's data object.
  DragNode = Node;
}

void TFormColumnSettings::VSTColumnNamesDragOver(TBaseVxTree*, TObject*, TShiftState, TDragState, const TPoint&,
                                                 TDropMode, int32_t&, bool& Accept) {
  // Every position is accepted while dragging; MoveDragNode decides at the drop whether there is
  // anything to move.
  Accept = true;
}

void TFormColumnSettings::VSTColumnNamesDragDrop(TBaseVxTree*, TObject*, IDataObject*, const TFormatArray&, TShiftState,
                                                 const TPoint&, int32_t& Effect, TDropMode) {
  MoveDragNode(VSTColumnNames->GetDropTargetNode());
  // The list moved the node itself: the drag source must remove nothing.
  Effect = DROPEFFECT_NONE;
}

void TFormColumnSettings::MoveDragNode(PVxNode Target) {
  // DragNode is cleared before the checks, so that an early return doesn't leave a stale node
  // behind for the next drop.
  PVxNode Dragged = DragNode;
  DragNode = nullptr;
  if (!Target || !Dragged || Target == Dragged) return;
  int32_t TargetAt = -1, DraggedAt = -1, I = 0;
  // Finds both positions among the top-level nodes; a node that isn't there keeps -1 and the move
  // is dropped.
  for (PVxNode N = VSTColumnNames->FirstChildOf(nullptr); N; N = VSTColumnNames->NextSiblingOf(N), ++I) {
    if (N == Target) TargetAt = I;
    if (N == Dragged) DraggedAt = I;
  }
  if (TargetAt < 0 || DraggedAt < 0) return;
  // The dragged node ends up at the target's former position. In A B C D, dropping A on C goes
  // from 0 to 2 and gives B C A D; dropping D on B goes from 3 to 1 and gives A D B C.
  VSTColumnNames->MoveNodeTo(Dragged, Target, DraggedAt < TargetAt ? amInsertAfter : amInsertBefore, false);
  ApplyLive();
}
