// Drag and drop of trees inside the program: the source's drag loop and the target's
// drop-target operations (drop target node and mode, effects, events).
#include "treeview/VxTrees_DragDrop.h"

#include "classlib/Streams.h"
#include "platform/ModalLoop.h"
#include "platform/win32_kernel.h"
#include "treeview/VxTrees_Internal.h"
#include "treeview/VxTrees_StringTree.h"

namespace {
UINT TreeDataFormatId() {
  static const UINT F = RegisterClipboardFormat("Kelvora Tree Data");
  return F;
}
UINT TreeReferenceFormatId() {
  static const UINT F = RegisterClipboardFormat("Kelvora Tree Reference");
  return F;
}
TShiftState ShiftOf(uint32_t KeyState) {
  TShiftState S;
  if (KeyState & MK_SHIFT) S.Include(ssShift);
  if (KeyState & MK_CONTROL) S.Include(ssCtrl);
  return S;
}
// The source tree of the drag that runs now (one at a time on the window thread).
TBaseVxTree* gDragSource = nullptr;
IDataObject* gDragData = nullptr;
}  // namespace

void FillTreeData(TBaseVxTree* Tree, const TNodeArray& Nodes, IDataObject& Data) {
  TMemoryStream S;
  for (PVxNode N : Nodes) Tree->WriteStreamNode(&S, N);
  std::string Chunks(4, '\0');
  const uint32_t Size = static_cast<uint32_t>(S.GetSize());
  std::memcpy(Chunks.data(), &Size, 4);
  Chunks.append(static_cast<const char*>(S.GetMemory()), Size);
  Data.Formats[TreeDataFormatId()] = Chunks;
  std::string Reference(8, '\0');
  const uint32_t Pid = GetCurrentProcessId(), Token = Tree->TreeToken();
  std::memcpy(Reference.data(), &Pid, 4);
  std::memcpy(Reference.data() + 4, &Token, 4);
  Data.Formats[TreeReferenceFormatId()] = Reference;
  if (auto* ST = dynamic_cast<TCustomVxStringTree*>(Tree))
    for (UINT F : {UINT(CF_UNICODETEXT), UINT(CF_TEXT), CF_HTML(), CF_RTF()}) {
      const std::string Bytes = ST->ExportFormat(F, rkSelected);
      if (!Bytes.empty()) Data.Formats[F] = Bytes;
    }
}

TBaseVxTree* TreeFromDataObject(const IDataObject* Data) {
  if (!Data) return nullptr;
  auto It = Data->Formats.find(TreeReferenceFormatId());
  return It == Data->Formats.end() ? nullptr : TBaseVxTree::TreeFromReference(It->second.data(), It->second.size());
}

bool InsertFromDataObject(TBaseVxTree* Tree, const IDataObject* Data, PVxNode Target, TVxNodeAttachMode Mode) {
  if (!Data) return false;
  auto It = Data->Formats.find(TreeDataFormatId());
  if (It == Data->Formats.end() || It->second.size() < 4) return false;
  uint32_t Size;
  std::memcpy(&Size, It->second.data(), 4);
  TStringStream S(It->second.substr(4, Size));
  return Tree->InsertNodeChunks(&S, Target, Mode);
}

// ---------------------------------------------------------------------------------------
// The drop target.

bool TBaseVxTree::IsDragging() const { return HasState(tsOLEDragging) || HasState(tsVCLDragging); }
bool TBaseVxTree::AutoScrollAllowed() { return false; }
bool TBaseVxTree::DragImageWanted() { return FDragImageKind != diNoImage; }
void TBaseVxTree::CheckAutoScroll(int32_t X, int32_t Y) {}
void TBaseVxTree::RedrawAroundDragImage() { Invalidate(); }
void TBaseVxTree::DoAutoScrollStep() {}
void TBaseVxTree::DropTargetChanged(bool Accept) {}

void TBaseVxTree::FinishDrag() {
  ChangeTreeStates({}, {tsOwnDragObject, tsVCLDragging, tsVCLDragPending});
}

int32_t TBaseVxTree::ProposeDropEffect(TObject* Source, TShiftState Shift, const TPoint& Pt, int32_t Allowed) {
  const int32_t Default = Source == this ? ((Allowed & DROPEFFECT_MOVE) ? DROPEFFECT_MOVE : Allowed)
                                         : ((Allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY : Allowed);
  const bool Ctrl = Shift.Contains(ssCtrl), ShiftKey = Shift.Contains(ssShift);
  if (Ctrl && ShiftKey) return (Allowed & DROPEFFECT_LINK) ? DROPEFFECT_LINK : Default;
  if (Ctrl) return (Allowed & DROPEFFECT_COPY) ? DROPEFFECT_COPY : Default;
  if (ShiftKey) return (Allowed & DROPEFFECT_MOVE) ? DROPEFFECT_MOVE : Default;
  return Default;
}

HRESULT TBaseVxTree::HandleOleDragEnter(uint32_t KeyState, const TPoint& Pt, uint32_t& Effect) {
  return HandleOleDragOver(gDragSource, KeyState, dsDragEnter, Pt, Effect);
}

HRESULT TBaseVxTree::HandleOleDragOver(TObject* Source, uint32_t KeyState, TDragState DragState, const TPoint& Pt,
                                       uint32_t& Effect) {
  const TPoint P = ScreenToClient(Pt);
  THitInfo Hit;
  HitTestAt(P.x, P.y, Hit);
  PVxNode Node = Hit.HitNode;
  TDropMode Mode = dmNowhere;
  if (Node) {
    const bool OnLabel = Hit.HitPositions.Contains(hpOnItemLabel) || Hit.HitPositions.Contains(hpOnNormalIcon) ||
                         Hit.HitPositions.Contains(hpOnStateIcon);
    if (OnLabel || !HasPaintOption(toShowDropmark)) {
      Mode = dmOnNode;
    } else {
      const TRect R = NodeDisplayRect(Node, NoColumn, false);
      Mode = P.y < (R.top + R.bottom) / 2 ? dmAbove : dmBelow;
    }
  }
  if (Node != FDropTargetNode || Mode != FLastDropMode) {
    FDropTargetNode = Node;
    FLastDropMode = Mode;
    Invalidate();
  }
  int32_t E = ProposeDropEffect(Source, ShiftOf(KeyState), P, static_cast<int32_t>(Effect));
  if (!FireOnDragOver(Source, ShiftOf(KeyState), DragState, P, Mode, E)) E = DROPEFFECT_NONE;
  Effect = static_cast<uint32_t>(E);
  return 0;
}

void TBaseVxTree::HandleOleDragLeave() {
  int32_t E = DROPEFFECT_NONE;
  FDropTargetNode = nullptr;
  Invalidate();
  FireOnDragOver(nullptr, TShiftState(), dsDragLeave, TPoint{0, 0}, FLastDropMode, E);
  FLastDropMode = dmNowhere;
}

HRESULT TBaseVxTree::HandleOleDrop(IDataObject* DataObject, uint32_t KeyState, const TPoint& Pt, uint32_t& Effect) {
  HandleOleDragOver(gDragSource, KeyState, dsDragMove, Pt, Effect);
  if (!(Effect & (DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK))) {
    FDropTargetNode = nullptr;
    Invalidate();
    return static_cast<HRESULT>(0x80004005u);
  }
  TFormatArray Formats;
  if (DataObject)
    for (auto& F : DataObject->Formats) Formats.push_back(static_cast<uint16_t>(F.first));
  int32_t E = static_cast<int32_t>(Effect);
  const TDropMode Mode = FLastDropMode;
  const TPoint P = ScreenToClient(Pt);
  FireOnDragDrop(gDragSource, DataObject, Formats, ShiftOf(KeyState), P, E, Mode);
  Effect = static_cast<uint32_t>(E);
  FDropTargetNode = nullptr;
  FLastDropMode = dmNowhere;
  Invalidate();
  return 0;
}

// ---------------------------------------------------------------------------------------
// The source's drag loop.

uint32_t RunTreeDrag(TBaseVxTree* Tree, const TPoint& Start) {
  if (Tree->GetSelectedCount() == 0 || gDragSource) return DROPEFFECT_NONE;
  IDataObject Data;
  const TNodeArray Nodes = Tree->SortedSelection(true);
  FillTreeData(Tree, Nodes, Data);
  gDragSource = Tree;
  gDragData = &Data;
  struct TEnd {
    ~TEnd() {
      gDragSource = nullptr;
      gDragData = nullptr;
    }
  } End;
  Tree->ChangeTreeStates({tsOLEDragging}, {tsOLEDragPending, tsClearSelectionOnRelease});
  uint32_t Allowed = 0;
  const TDragOperations Ops = Tree->GetDragOperations();
  if (Ops.Contains(doCopy)) Allowed |= DROPEFFECT_COPY;
  if (Ops.Contains(doMove)) Allowed |= DROPEFFECT_MOVE;
  if (Ops.Contains(doLink)) Allowed |= DROPEFFECT_LINK;
  if (Allowed == 0) Allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  SetCapture(Tree->GetHandle());
  TBaseVxTree* Over = nullptr;
  uint32_t Result = DROPEFFECT_NONE;
  auto TreeAt = [](const TPoint& P) -> TBaseVxTree* {
    return dynamic_cast<TBaseVxTree*>(TWinControl::FindControl(WindowFromPoint(POINT{P.x, P.y})));
  };
  MSG Msg;
  bool Done = false;
  // Ends with the button release or Escape; the messages come from the user (or a test).
  // A quit ends the drag and goes on to the loop outside.
  while (!Done && klv::platform::GetModalMessage(Msg)) {
    switch (Msg.message) {
      case WM_MOUSEMOVE: {
        POINT Screen{GET_X_LPARAM(Msg.lParam), GET_Y_LPARAM(Msg.lParam)};
        ClientToScreen(Msg.hwnd, &Screen);
        const TPoint P{Screen.x, Screen.y};
        TBaseVxTree* T = TreeAt(P);
        uint32_t Effect = Allowed;
        if (T != Over) {
          if (Over) Over->HandleOleDragLeave();
          Over = T;
          if (Over) Over->HandleOleDragEnter(static_cast<uint32_t>(Msg.wParam), P, Effect);
        } else if (Over) {
          Over->HandleOleDragOver(Tree, static_cast<uint32_t>(Msg.wParam), dsDragMove, P, Effect);
        }
        break;
      }
      case WM_LBUTTONUP: {
        POINT Screen{GET_X_LPARAM(Msg.lParam), GET_Y_LPARAM(Msg.lParam)};
        ClientToScreen(Msg.hwnd, &Screen);
        const TPoint P{Screen.x, Screen.y};
        TBaseVxTree* T = TreeAt(P);
        if (T && T != Over) {
          uint32_t E = Allowed;
          if (Over) Over->HandleOleDragLeave();
          Over = T;
          Over->HandleOleDragEnter(static_cast<uint32_t>(Msg.wParam), P, E);
        }
        if (Over) {
          uint32_t Effect = Allowed;
          if (Over->HandleOleDrop(&Data, static_cast<uint32_t>(Msg.wParam), P, Effect) == 0) Result = Effect;
        }
        Done = true;
        break;
      }
      case WM_KEYDOWN:
        if (Msg.wParam == VK_ESCAPE) {
          if (Over) Over->HandleOleDragLeave();
          Done = true;
        }
        break;
      default:
        TranslateMessage(&Msg);
        DispatchMessage(&Msg);
    }
  }
  ReleaseCapture();
  Tree->ChangeTreeStates({}, {tsOLEDragging});
  if (Result == DROPEFFECT_MOVE && Tree->HasAutoOption(toAutoDeleteMovedNodes)) {
    Tree->SuspendUpdates();
    TUpdateResumer Resume(Tree);
    for (auto It = Nodes.rbegin(); It != Nodes.rend(); ++It) Tree->DeleteNode(*It);
  }
  return Result;
}
