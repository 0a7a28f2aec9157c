// Drag and drop of trees: the source's drag loop (inside the program, and offered to other
// programs outside its windows) and the target's drop-target operations (drop target node
// and mode, effects, events, auto-scroll and auto-expand).
#include "treeview/VxTrees_DragDrop.h"

#include <memory>

#include "classlib/Streams.h"
#include "platform/CodePages.h"
#include "platform/ModalLoop.h"
#include "platform/TextDrop.h"
#include "platform/win32_kernel.h"
#include "treeview/VxTrees_Internal.h"
#include "treeview/VxTrees_DragImage.h"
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
  if (KeyState & MK_LBUTTON) S.Include(ssLeft);
  if (KeyState & MK_RBUTTON) S.Include(ssRight);
  return S;
}
// The source tree of the drag that runs now (one at a time on the window thread).
TBaseVxTree* gDragSource = nullptr;
IDataObject* gDragData = nullptr;
// The tree the running drag is over (its drop-target operations are active).
TBaseVxTree* gDragOver = nullptr;
}  // namespace

namespace {
// The program's own drag manager of a tree (a manager an application supplied has no
// drop-target operations here: the tree's own are called then).
TVxDragManager* ManagerOf(TBaseVxTree* Tree) { return dynamic_cast<TVxDragManager*>(Tree->AcquireDragManager()); }
void EnterTarget(TBaseVxTree* Tree, IDataObject* Data, uint32_t Keys, const TPoint& P, uint32_t& Effect) {
  if (auto* M = ManagerOf(Tree))
    M->DragEnter(Data, Keys, P, Effect);
  else
    Tree->HandleOleDragEnter(Keys, P, Effect);
}
void LeaveTarget(TBaseVxTree* Tree) {
  if (auto* M = ManagerOf(Tree))
    M->DragLeave();
  else
    Tree->HandleOleDragLeave();
}
}  // namespace

// The drag loop of StartOleDrag: from the start until the drop or the cancel.
uint32_t RunDragLoop(TBaseVxTree* Tree, IDataObject& Data, const TNodeArray& Nodes, const TPoint& Start,
                     TMouseButton Button);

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

namespace {
// The text renderings of a data object as other programs take them (UTF-8).
klv::platform::ForeignDragData ForeignFormsOf(const IDataObject& Data) {
  klv::platform::ForeignDragData R;
  auto U = Data.Formats.find(CF_UNICODETEXT);
  if (U != Data.Formats.end()) {
    std::u16string W(U->second.size() / 2, u'\0');
    std::memcpy(W.data(), U->second.data(), W.size() * 2);
    if (auto Z = W.find(u'\0'); Z != std::u16string::npos) W.resize(Z);
    R.Utf8Text = klv::platform::Utf16ToUtf8(W).value_or(std::string());
  } else if (auto T = Data.Formats.find(CF_TEXT); T != Data.Formats.end()) {
    R.Utf8Text = klv::platform::Cp1251ToUtf8(T->second.substr(0, T->second.find('\0')));
  }
  // The HTML clipboard format: a header whose StartHTML gives where the document starts.
  auto H = Data.Formats.find(CF_HTML());
  if (H != Data.Formats.end()) {
    const std::string& S = H->second;
    const size_t Key = S.find("StartHTML:");
    const size_t Start = Key == std::string::npos ? std::string::npos : std::strtoul(S.c_str() + Key + 10, nullptr, 10);
    if (Start < S.size()) R.Html = S.substr(Start, S.find('\0', Start) - Start);
  }
  auto Uris = Data.Formats.find(RegisterClipboardFormat("text/uri-list"));
  if (Uris != Data.Formats.end()) R.UriList = Uris->second.substr(0, Uris->second.find('\0'));
  return R;
}
}  // namespace

void AcceptTextDrops(TBaseVxTree* Tree) {
  using klv::platform::TextDropStep;
  // The text drag of another program is over the tree: its drop target, drop mark,
  // auto-expand and auto-scroll work as for drags inside the program.
  auto Entered = std::make_shared<bool>(false);
  klv::platform::RegisterTextDropTarget(
      Tree->GetHandle(), [Tree, Entered](TextDropStep Step, POINT Screen, const std::string& Utf8) {
        const TPoint P{Screen.x, Screen.y};
        uint32_t Effect = DROPEFFECT_COPY;
        if (!Tree->IsDropTargetRegistered()) return false;
        if (Step == TextDropStep::Leave) {
          if (*Entered) Tree->HandleOleDragLeave();
          *Entered = false;
          return false;
        }
        if (!*Entered)
          Tree->HandleOleDragEnter(0, P, Effect);
        else if (Step == TextDropStep::Over)
          Tree->HandleOleDragOver(nullptr, 0, dsDragMove, P, Effect);
        *Entered = Step == TextDropStep::Over;
        if (Step == TextDropStep::Over) return Effect != DROPEFFECT_NONE;
        IDataObject Data;
        const std::u16string W = klv::platform::Utf8ToUtf16(Utf8).value_or(std::u16string());
        std::string Bytes(reinterpret_cast<const char*>(W.data()), W.size() * 2);
        Bytes.append(2, '\0');
        Data.Formats[CF_UNICODETEXT] = Bytes;
        Data.Formats[CF_TEXT] = klv::platform::Utf16ToCp1251(W).value_or(std::string()) + '\0';
        Effect = DROPEFFECT_COPY;
        return Tree->HandleOleDrop(&Data, 0, P, Effect) == 0 && Effect != DROPEFFECT_NONE;
      });
}

// ---------------------------------------------------------------------------------------
// The drag manager and the drag image of a tree.

void TBaseVxTree::TDragPartsDeleter::operator()(TVxDragImage* Image) const { delete Image; }
void TBaseVxTree::TDragPartsDeleter::operator()(IVxDragManager* Manager) const { delete Manager; }

TVxDragManager::~TVxDragManager() {
  if (FTree && FTree->FDragManager == this) FTree->FDragManager = nullptr;
}

HRESULT TVxDragManager::DragEnter(IDataObject* DataObject, uint32_t KeyState, const TPoint& Pt, uint32_t& Effect) {
  FDataObject = DataObject;
  FTargetActive = true;
  FSourceTree = TreeFromDataObject(DataObject);
  return FTree->HandleOleDragEnter(KeyState, Pt, Effect);
}

HRESULT TVxDragManager::DragOver(uint32_t KeyState, const TPoint& Pt, uint32_t& Effect) {
  return FTree->HandleOleDragOver(FSourceTree, KeyState, dsDragMove, Pt, Effect);
}

HRESULT TVxDragManager::DragLeave() {
  FTree->HandleOleDragLeave();
  FTargetActive = false;
  FSourceTree = nullptr;
  FDataObject = nullptr;
  return S_OK;
}

HRESULT TVxDragManager::Drop(IDataObject* DataObject, uint32_t KeyState, const TPoint& Pt, uint32_t& Effect) {
  const HRESULT R = FTree->HandleOleDrop(DataObject, KeyState, Pt, Effect);
  FTargetActive = false;
  FSourceTree = nullptr;
  FDataObject = nullptr;
  return R;
}

HRESULT TVxDragManager::QueryContinueDrag(bool EscapePressed, uint32_t KeyState) {
  const bool Left = KeyState & MK_LBUTTON, Right = KeyState & MK_RBUTTON;
  if (EscapePressed || (Left && Right)) return DRAGDROP_S_CANCEL;
  if (!Left && !Right) return DRAGDROP_S_DROP;
  return S_OK;
}

HRESULT TVxDragManager::GiveFeedback(uint32_t) { return DRAGDROP_S_USEDEFAULTCURSORS; }

IDataObject* TVxDragManager::CurrentDataObject() {
  if (FDataObject) return FDataObject;
  IDataObject* Made = nullptr;
  FTree->FireOnCreateDataObject(Made);
  if (Made) return Made;
  // The tree's own data: its selection as the tree formats and, from a string tree, texts.
  FOwnData = std::make_unique<IDataObject>();
  FillTreeData(FTree, FTree->SortedSelection(true), *FOwnData);
  FTree->AddDragFormats(*FOwnData);
  return FOwnData.get();
}

TVxDragImage* TBaseVxTree::GetDragImage() {
  if (!FDragImage) FDragImage.reset(new TVxDragImage(this));
  return FDragImage.get();
}

IVxDragManager* TBaseVxTree::AcquireDragManager() {
  if (!FDragManager) {
    IVxDragManager* Given = nullptr;
    FireOnCreateDragManager(Given);
    if (Given) {
      FDragManager = Given;
    } else {
      FOwnDragManager.reset(new TVxDragManager(this));
      FDragManager = FOwnDragManager.get();
    }
  }
  return FDragManager;
}

void TBaseVxTree::PrepareDragImage(const TPoint& HotSpot, IDataObject* DataObject) {
  if (!DragImageWanted() || FDragWidth <= 0 || FDragHeight <= 0) return;
  // DragWidth x DragHeight centred on the hot spot, in tree coordinates; what lies left of
  // or above the tree's origin is cut off.
  TRect R{static_cast<LONG>(HotSpot.x - FOffsetX - FDragWidth / 2),
          static_cast<LONG>(HotSpot.y - FOffsetY - FDragHeight / 2), 0, 0};
  R.right = R.left + FDragWidth;
  R.bottom = R.top + FDragHeight;
  if (R.left < 0) R.left = 0;
  if (R.top < 0) R.top = 0;
  if (R.right <= R.left || R.bottom <= R.top) return;
  TBitmap Picture;
  Picture.SetPixelFormat(pf32bit);
  Picture.SetSize(R.right - R.left, R.bottom - R.top);
  TCanvas* C = Picture.GetCanvas();
  C->GetBrush()->SetColor(GetColor());
  C->FillRect(TRect{0, 0, R.right - R.left, R.bottom - R.top});
  uint32_t Passes = ppSelection | ppSelectedOnly;
  if (FDragImageKind == diMainColumnOnly) Passes |= ppMainColumnOnly;
  PaintTreeArea(C, R, TPoint{0, 0}, Passes);
  const TPoint Origin =
      ClientToScreen(TPoint{static_cast<int32_t>(R.left + FOffsetX), static_cast<int32_t>(R.top + FOffsetY)});
  TVxDragImage* Image = GetDragImage();
  Image->SetKeyColor(GetColor());
  Image->SetConstantAlpha(200);
  Image->SetRadialFade(true);
  Image->SetPreBias(0);
  Image->SetPostBias(0);
  Image->PrepareImage(Picture.GetHandle(), Origin, DataObject, ClientToScreen(HotSpot));
}

// ---------------------------------------------------------------------------------------
// The drop target.

bool TBaseVxTree::IsDragging() const { return HasState(tsOLEDragging) || HasState(tsLibDragging); }
bool TBaseVxTree::AutoScrollAllowed() {
  const bool Panning = HasState(tsPanning) || HasState(tsPanningUnmoved);
  return (HasAutoOption(toAutoScroll) || Panning) && !FHeader->HasPendingOperation() &&
         (IsRubberBandSelecting() || gDragOver == this || HasState(tsLibDragging) || Panning);
}
bool TBaseVxTree::DragImageWanted() { return FDragImageKind != diNoImage; }

uint8_t TBaseVxTree::ScrollDirectionsAt(int32_t X, int32_t Y) {
  if (!AutoScrollAllowed()) return 0;
  uint8_t D = 0;
  if (HasState(tsPanning) || HasState(tsPanningUnmoved)) {
    if (X - FPanningPosition.x > 8) D |= 4;
    if (X - FPanningPosition.x < -8) D |= 1;
    if (Y - FPanningPosition.y < -8) D |= 2;
    if (Y - FPanningPosition.y > 8) D |= 8;
    return D;
  }
  const int32_t Edge = static_cast<int32_t>(FDefaultNodeHeight);
  const int32_t CW = GetClientWidth(), CH = GetClientHeight();
  if (X < Edge && FOffsetX != 0) D |= 1;
  if (CW - FOffsetX < FRangeX && X > CW - Edge) D |= 4;
  if (Y < Edge && FOffsetY != 0) D |= 2;
  if (CH - FOffsetY < FRangeY && Y > CH - Edge) D |= 8;
  return D;
}

// The delay before the first step comes from the scroll timer (AutoScrollDelay, then
// AutoScrollInterval): the drag loop calls the drop target only when the mouse moves, so
// a mouse resting at an edge keeps scrolling through the timer alone.
void TBaseVxTree::CheckAutoScroll(int32_t X, int32_t Y) {
  FAutoScrollPoint = TPoint{X, Y};
  FScrollDirections = ScrollDirectionsAt(X, Y);
  if (HasState(tsPanning) || HasState(tsPanningUnmoved)) return;
  if (FScrollDirections == 0) {
    if (HasState(tsAutoScrolling) || HasState(tsAutoScrollPending)) {
      KillTreeTimer(ScrollTimer);
      ChangeTreeStates({}, {tsAutoScrolling, tsAutoScrollPending});
    }
  } else if (!HasState(tsAutoScrolling) && !HasState(tsAutoScrollPending)) {
    ChangeTreeStates({tsAutoScrollPending}, {});
    if (HandleAllocated()) SetTimer(GetHandle(), ScrollTimer, FAutoScrollDelay, nullptr);
  }
}

// The image is a window above the tree, so the tree paints as always; only the image's
// copy of what lies under it must follow.
void TBaseVxTree::RedrawAroundDragImage(TBaseVxTree* SourceTree, const TRect& TreeRect, bool UpdateNCArea,
                                        bool ReshowDragImage) {
  if (!HandleAllocated()) return;
  RECT R{}, Client{0, 0, GetClientWidth(), GetClientHeight()};
  if (!IntersectRect(&R, &TreeRect, &Client)) return;
  InvalidateRect(GetHandle(), &R, FALSE);
  if (UpdateNCArea) RedrawWindow(GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOERASE);
  UpdateWindow(GetHandle());
  if (SourceTree && SourceTree->FDragImage && SourceTree->FDragImage->IsShown())
    SourceTree->FDragImage->RefreshBackground(this, TRect{R.left, R.top, R.right, R.bottom}, nullptr, UpdateNCArea,
                                              ReshowDragImage);
}

void TBaseVxTree::DoAutoScrollStep() {
  const bool Panning = HasState(tsPanning) || HasState(tsPanningUnmoved);
  const TPoint P = FAutoScrollPoint;
  const int32_t CW = GetClientWidth(), CH = GetClientHeight();
  const bool InArea = P.x >= 0 && P.y >= 0 && P.x < CW && P.y < CH;
  const bool Band = HasState(tsRubberBandActive);
  if (!InArea && !Band && !Panning) return;
  if (!Panning) FScrollDirections = ScrollDirectionsAt(P.x, P.y);
  const int64_t VInc = std::min<int64_t>(FScrollBarOptions->GetVerticalIncrement(), CH);
  const int64_t HInc = FScrollBarOptions->GetHorizontalIncrement();
  // Outside the window (a selection rectangle dragged past an edge) the step grows with the distance.
  const int64_t FarX = InArea ? 1 : std::max<int64_t>(1, P.x < 0 ? -P.x : P.x - CW + 1);
  const int64_t FarY = InArea ? 1 : std::max<int64_t>(1, P.y < 0 ? -P.y : P.y - CH + 1);
  int64_t DX = 0, DY = 0;
  if (FScrollDirections & 2) DY = Panning ? FPanningPosition.y - P.y - 8 : VInc * FarY;
  if (FScrollDirections & 8) DY = Panning ? FPanningPosition.y - P.y + 8 : -VInc * FarY;
  if (FScrollDirections & 1) DX = Panning ? FPanningPosition.x - P.x - 8 : HInc * FarX;
  if (FScrollDirections & 4) DX = Panning ? FPanningPosition.x - P.x + 8 : -HInc * FarX;
  const int64_t OldX = FOffsetX, OldY = FOffsetY;
  if (DY) SetOffsetY(FOffsetY + DY);
  if (DX) SetOffsetX(FOffsetX + DX);
  // An end reached stops that direction.
  if (FOffsetY == OldY) FScrollDirections &= static_cast<uint8_t>(~(2 | 8));
  if (FOffsetX == OldX) FScrollDirections &= static_cast<uint8_t>(~(1 | 4));
  if (Band) {
    if (UpdateRubberBandRect(P.x, P.y)) UpdateRubberBandSelection();
    Invalidate();
  }
  if (FScrollDirections == 0 && !Panning) {
    KillTreeTimer(ScrollTimer);
    ChangeTreeStates({}, {tsAutoScrolling, tsAutoScrollPending});
  }
}
// There is no system registry of drop targets: the program's drag loop takes only a
// registered tree as its target (TargetTreeAt), and other programs' text reaches a tree
// through AcceptTextDrops, which asks the same.
void TBaseVxTree::DropTargetChanged(bool Accept) {
  FDropTargetRegistered = Accept && HandleAllocated();
  if (FDropTargetRegistered) AcquireDragManager();
}

// The class library's drag loop takes the button release: the tree hears of it here.
void TBaseVxTree::FinishDrag() {
  if (HandleAllocated()) {
    POINT P{0, 0};
    GetCursorPos(&P);
    ::ScreenToClient(GetHandle(), &P);
    const UINT Release = HasState(tsRightButtonDown)    ? WM_RBUTTONUP
                         : HasState(tsMiddleButtonDown) ? WM_MBUTTONUP
                                                        : WM_LBUTTONUP;
    SendMessage(GetHandle(), Release, 0, MAKELPARAM(P.x, P.y));
  }
  ChangeTreeStates({}, {tsOwnDragObject, tsLibDragging, tsLibDragPending});
}

void TBaseVxTree::StartNodeDrag(bool Immediate, int32_t Threshold) {
  if (GetDragType() != dtOLE) {
    ChangeTreeStates({tsLibDragPending}, {});
    BeginDrag(Immediate, Threshold);
    return;
  }
  if (HasState(tsOLEDragging) || HasState(tsOLEDragPending)) return;
  FDragThreshold = Threshold < 0 ? GetSystemMetrics(SM_CXDRAG) : Threshold;
  if (Immediate) {
    StartOleDrag(ClientToScreen(FLastClickPos), FDragButton);
    return;
  }
  ChangeTreeStates({tsOLEDragPending}, {});
  if (HandleAllocated()) SetCapture(GetHandle());
}

namespace {
// The keys and buttons held now as a drag's key state.
uint32_t KeyStateNow() {
  uint32_t K = 0;
  if (GetKeyState(VK_SHIFT) < 0) K |= MK_SHIFT;
  if (GetKeyState(VK_CONTROL) < 0) K |= MK_CONTROL;
  if (GetKeyState(VK_LBUTTON) < 0) K |= MK_LBUTTON;
  if (GetKeyState(VK_RBUTTON) < 0) K |= MK_RBUTTON;
  if (GetKeyState(VK_MBUTTON) < 0) K |= MK_MBUTTON;
  return K;
}
}  // namespace

void TBaseVxTree::DragOver(TObject* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  TDragObject* Drag = DragObjectInProgress();
  if (dynamic_cast<TDragDockObject*>(Drag)) {
    TCustomControl::DragOver(Source, X, Y, State, Accept);
    return;
  }
  // The source tree's drag became real once the mouse left the threshold.
  if (auto* Control = dynamic_cast<TDragControlObject*>(Drag))
    if (auto* From = dynamic_cast<TBaseVxTree*>(Control->Control); From && From->HasState(tsLibDragPending))
      From->ChangeTreeStates({tsLibDragging}, {tsClearSelectionOnRelease, tsEditStartPending, tsLibDragPending});
  if (State == dsDragEnter) ChangeTreeStates({tsLibDragging}, {});
  if (State == dsDragLeave) ChangeTreeStates({}, {tsLibDragging});
  if (State == dsDragMove) CheckAutoScroll(X, Y);
  uint32_t Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  HandleOleDragOver(Source, KeyStateNow(), State, ClientToScreen(TPoint{X, Y}), Effect);
  FLibDropTarget = FDropTargetNode;
  FLibDropEffect = static_cast<int32_t>(Effect & ~DROPEFFECT_SCROLL);
  Accept = FLibDropEffect != DROPEFFECT_NONE;
  if (State == dsDragLeave) {
    StopDropTargetTimers();
    if (FDropTargetNode) InvalidateNodeRect(FDropTargetNode);
    FDropTargetNode = FLibDropTarget = nullptr;
  }
}

void TBaseVxTree::DragDrop(TObject* Source, int32_t X, int32_t Y) {
  if (dynamic_cast<TDragDockObject*>(DragObjectInProgress())) {
    TCustomControl::DragDrop(Source, X, Y);
    return;
  }
  StopDropTargetTimers();
  if (FDropTargetNode) InvalidateNodeRect(FDropTargetNode);
  FDropTargetNode = FLibDropTarget;
  int32_t Effect = FLibDropEffect;
  FireOnDragDrop(Source, nullptr, TFormatArray(), ShiftOf(KeyStateNow()), TPoint{X, Y}, Effect, FLastDropMode);
  if (FDropTargetNode) InvalidateNodeRect(FDropTargetNode);
  FDropTargetNode = FLibDropTarget = nullptr;
  ChangeTreeStates({}, {tsLibDragging});
}

void TBaseVxTree::DoStartDrag(TDragObject*& DragObject) { HandleLibStartDrag(DragObject); }
// Only the class library's drags come here (the tree's own drag fires the events itself).
void TBaseVxTree::DoEndDrag(TObject* Target, int32_t X, int32_t Y) {
  if (Target)
    FinishLibDrag(Target, X, Y);
  else
    HandleLibDragCanceled(X, Y);
}

void TBaseVxTree::HandleLibStartDrag(TDragObject*& DragObject) {
  TCustomControl::DoStartDrag(DragObject);
  if (DragObject && HasState(tsLibDragPending)) ChangeTreeStates({tsOwnDragObject}, {});
}

void TBaseVxTree::FinishLibDrag(TObject* Target, int32_t X, int32_t Y) {
  TCustomControl::DoEndDrag(Target, X, Y);
  FinishDrag();
}

// The class library ends a cancelled drag like any other, with no target.
void TBaseVxTree::HandleLibDragCanceled(int32_t X, int32_t Y) {
  TCustomControl::DoEndDrag(nullptr, X, Y);
  FinishDrag();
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

// The tree the dragged data come from: the drag manager's while it is the drop target,
// else the tree whose drag runs now (none for other programs' drags).
TObject* TBaseVxTree::DragSourceNow() {
  if (FDragManager && FDragManager->TargetActive() && FDragManager->SourceTree()) return FDragManager->SourceTree();
  return gDragSource;
}

HRESULT TBaseVxTree::HandleOleDragEnter(uint32_t KeyState, const TPoint& Pt, uint32_t& Effect) {
  gDragOver = this;
  TObject* Source = DragSourceNow();
  const HRESULT R = HandleOleDragOver(Source, KeyState, dsDragEnter, Pt, Effect);
  // Over a tree the dragged nodes' image shows (no system service draws one here).
  if (auto* SourceTree = dynamic_cast<TBaseVxTree*>(Source); SourceTree && SourceTree->FDragImage)
    SourceTree->FDragImage->ShowImage();
  return R;
}

HRESULT TBaseVxTree::HandleOleDragOver(TObject* Source, uint32_t KeyState, TDragState DragState, const TPoint& Pt,
                                       uint32_t& Effect) {
  const TPoint P = ScreenToClient(Pt);
  THitInfo Hit;
  HitTestAt(P.x, P.y, Hit);
  PVxNode Node = Hit.HitNode;
  TDropMode Mode = dmNowhere;
  const bool OnLabel = Hit.HitPositions.Contains(hpOnItemLabel) || Hit.HitPositions.Contains(hpOnNormalIcon) ||
                       Hit.HitPositions.Contains(hpOnStateIcon);
  // A report lists rows of cells: only the main column's label or images take a drop.
  if (HasMiscOption(toReportMode) && (!OnLabel || Hit.HitColumn != MainColumn())) Node = nullptr;
  if (Node) {
    if (OnLabel || !HasPaintOption(toShowDropmark)) {
      Mode = dmOnNode;
    } else {
      const TRect R = NodeDisplayRect(Node, NoColumn, false);
      Mode = P.y < (R.top + R.bottom) / 2 ? dmAbove : dmBelow;
    }
  }
  if (gDragOver == this) CheckAutoScroll(P.x, P.y);
  if (Node != FDropTargetNode) {
    // A collapsed node held under the mouse opens after the expand delay.
    KillTreeTimer(ExpandTimer);
    if (Node && HasAutoOption(toAutoDropExpand) && Node->Has(nsHasChildren) && !Node->Has(nsExpanded) &&
        HandleAllocated())
      SetTimer(GetHandle(), ExpandTimer, FAutoExpandDelay, nullptr);
  }
  // A new target with no focused column gets the main column.
  if (Node && Node != FDropTargetNode && FFocusedColumn == NoColumn) FFocusedColumn = MainColumn();
  if (Node != FDropTargetNode || Mode != FLastDropMode) {
    FDropTargetNode = Node;
    FLastDropMode = Mode;
    if (auto* SourceTree = dynamic_cast<TBaseVxTree*>(Source))
      RedrawAroundDragImage(SourceTree, TRect{0, 0, GetClientWidth(), GetClientHeight()}, false, true);
    else
      Invalidate();
  }
  int32_t E = ProposeDropEffect(Source, ShiftOf(KeyState), P, static_cast<int32_t>(Effect));
  if (!FireOnDragOver(Source, ShiftOf(KeyState), DragState, P, Mode, E)) E = DROPEFFECT_NONE;
  Effect = static_cast<uint32_t>(E);
  // The tree scrolls under the drag (its auto-scroll timer moves it while the mouse rests).
  if (HasState(tsAutoScrolling)) Effect |= DROPEFFECT_SCROLL;
  return 0;
}

void TBaseVxTree::StopDropTargetTimers() {
  KillTreeTimer(ExpandTimer);
  KillTreeTimer(ScrollTimer);
  ChangeTreeStates({}, {tsAutoScrolling, tsAutoScrollPending});
  if (gDragOver == this) gDragOver = nullptr;
}

void TBaseVxTree::HandleOleDragLeave() {
  if (auto* SourceTree = dynamic_cast<TBaseVxTree*>(DragSourceNow()); SourceTree && SourceTree->FDragImage)
    SourceTree->FDragImage->HideImage();
  StopDropTargetTimers();
  int32_t E = DROPEFFECT_NONE;
  FDropTargetNode = nullptr;
  Invalidate();
  FireOnDragOver(nullptr, TShiftState(), dsDragLeave, TPoint{0, 0}, FLastDropMode, E);
  FLastDropMode = dmNowhere;
}

HRESULT TBaseVxTree::HandleOleDrop(IDataObject* DataObject, uint32_t KeyState, const TPoint& Pt, uint32_t& Effect) {
  TObject* Source = DragSourceNow();
  HandleOleDragOver(Source, KeyState, dsDragMove, Pt, Effect);
  StopDropTargetTimers();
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
  FireOnDragDrop(Source, DataObject, Formats, ShiftOf(KeyState), P, E, Mode);
  Effect = static_cast<uint32_t>(E);
  FDropTargetNode = nullptr;
  FLastDropMode = dmNowhere;
  Invalidate();
  return 0;
}

// ---------------------------------------------------------------------------------------
// The source's drag loop.

uint32_t RunTreeDrag(TBaseVxTree* Tree, const TPoint& Start, TMouseButton Button) {
  return Tree->StartOleDrag(Start, Button);
}

uint32_t TBaseVxTree::StartOleDrag(const TPoint& StartPoint, TMouseButton Button) {
  if (gDragSource) return DROPEFFECT_NONE;
  if (HasState(tsEditorActive)) AbortEditing();
  SetHotNode(nullptr);
  if (FFocusedNode && !FFocusedNode->Has(nsSelected)) {
    AddNodeToSelection(FFocusedNode);
    InvalidateNodeRect(FFocusedNode);
  }
  if (HandleAllocated()) UpdateWindow(GetHandle());
  if (GetSelectedCount() == 0) return DROPEFFECT_NONE;
  // OnStartDrag and OnEndDrag fire around this drag too; the class library's drag steps
  // (its drag object, the release it takes) have no part in it.
  TDragObject* DragObject = nullptr;
  TCustomControl::DoStartDrag(DragObject);
  // The application's data object when it makes one (it keeps it), else the tree's own.
  IDataObject* Given = nullptr;
  FireOnCreateDataObject(Given);
  IDataObject Own;
  const TNodeArray Nodes = SortedSelection(true);
  if (!Given) {
    FillTreeData(this, Nodes, Own);
    AddDragFormats(Own);
  }
  IDataObject& Data = Given ? *Given : Own;
  PrepareDragImage(ScreenToClient(StartPoint), &Data);
  FLastDropMode = dmOnNode;
  const uint32_t Result = RunDragLoop(this, Data, Nodes, StartPoint, Button);
  if (FDragManager) FDragManager->ReleaseHelperTarget();
  POINT Cursor{0, 0};
  GetCursorPos(&Cursor);
  const TPoint Client = ScreenToClient(TPoint{Cursor.x, Cursor.y});
  TCustomControl::DoEndDrag(this, Client.x, Client.y);
  if (FDragImage) FDragImage->FinishDrag();
  return Result;
}

uint32_t RunDragLoop(TBaseVxTree* Tree, IDataObject& Data, const TNodeArray& Nodes, const TPoint& Start,
                     TMouseButton Button) {
  (void)Start;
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
    auto* T = dynamic_cast<TBaseVxTree*>(TWinControl::FindControl(WindowFromPoint(POINT{P.x, P.y})));
    return T && T->IsDropTargetRegistered() ? T : nullptr;
  };
  // Outside the program's windows the drag is offered to other programs.
  bool Foreign = false;
  klv::platform::ForeignDragData Forms = ForeignFormsOf(Data);
  Forms.Allowed = Allowed;
  // Another program's window may lie over ours (a maximized main window under it): the
  // drag is over what shows there.
  auto OutsideProgram = [](const TPoint& P) {
    if (klv::platform::ForeignDropTargetAt(POINT{P.x, P.y})) return true;
    const HWND W = WindowFromPoint(POINT{P.x, P.y});
    return !W || W == GetDesktopWindow();
  };
  const UINT ReleaseMessage = Button == mbRight ? WM_RBUTTONUP : WM_LBUTTONUP;
  const uint32_t ButtonKey = Button == mbRight ? MK_RBUTTON : MK_LBUTTON;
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
        // The image moves first: the window under the pointer is then the one below it.
        Tree->GetDragImage()->MoveTo(P, false);
        const bool Outside = OutsideProgram(P);
        TBaseVxTree* T = Outside ? nullptr : TreeAt(P);
        // The keys held ask another program for an effect: Ctrl+Shift link, Ctrl copy, Shift move.
        const bool CtrlKey = Msg.wParam & MK_CONTROL, ShiftKey = Msg.wParam & MK_SHIFT;
        Forms.Asked = CtrlKey && ShiftKey ? DROPEFFECT_LINK
                      : CtrlKey           ? DROPEFFECT_COPY
                      : ShiftKey          ? DROPEFFECT_MOVE
                                          : DROPEFFECT_NONE;
        if (Outside)
          klv::platform::ForeignDragOver(POINT{P.x, P.y}, Forms);
        else if (Foreign)
          klv::platform::ForeignDragLeave();
        Foreign = Outside;
        uint32_t Effect = Allowed;
        const uint32_t Keys = static_cast<uint32_t>(Msg.wParam) | ButtonKey;
        if (T != Over) {
          if (Over) LeaveTarget(Over);
          Over = T;
          if (Over) EnterTarget(Over, &Data, Keys, P, Effect);
        } else if (Over) {
          if (auto* M = ManagerOf(Over))
            M->DragOver(Keys, P, Effect);
          else
            Over->HandleOleDragOver(Tree, Keys, dsDragMove, P, Effect);
        }
        break;
      }
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
        // Both buttons down cancel the drag.
        if (TVxDragManager::QueryContinueDrag(false, static_cast<uint32_t>(Msg.wParam) | ButtonKey) ==
            DRAGDROP_S_CANCEL) {
          if (Over) LeaveTarget(Over);
          Over = nullptr;
          Done = true;
        }
        break;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP: {
        // The other button's release goes to its window as usual.
        if (Msg.message != ReleaseMessage) {
          TranslateMessage(&Msg);
          DispatchMessage(&Msg);
          break;
        }
        POINT Screen{GET_X_LPARAM(Msg.lParam), GET_Y_LPARAM(Msg.lParam)};
        ClientToScreen(Msg.hwnd, &Screen);
        const TPoint P{Screen.x, Screen.y};
        // The released button still names the drag for the target.
        const uint32_t Keys = static_cast<uint32_t>(Msg.wParam) | ButtonKey;
        const bool Outside = OutsideProgram(P);
        TBaseVxTree* T = Outside ? nullptr : TreeAt(P);
        if (T && T != Over) {
          uint32_t E = Allowed;
          if (Over) LeaveTarget(Over);
          Over = T;
          EnterTarget(Over, &Data, Keys, P, E);
        }
        // The drop may ask what to do with a menu, which needs the mouse.
        ReleaseCapture();
        if (Over) {
          uint32_t Effect = Allowed;
          auto* M = ManagerOf(Over);
          if ((M ? M->Drop(&Data, Keys, P, Effect) : Over->HandleOleDrop(&Data, Keys, P, Effect)) == 0)
            Result = Effect & ~DROPEFFECT_SCROLL;
        } else if (Foreign && Outside) {
          // Other programs take what they take themselves; nothing here is removed after it.
          if (klv::platform::ForeignDragDrop(POINT{P.x, P.y})) Result = DROPEFFECT_COPY;
          Foreign = false;
        }
        Done = true;
        break;
      }
      case WM_KEYDOWN:
        if (TVxDragManager::QueryContinueDrag(Msg.wParam == VK_ESCAPE, ButtonKey) == DRAGDROP_S_CANCEL) {
          if (Over) LeaveTarget(Over);
          Done = true;
        }
        break;
      default: TranslateMessage(&Msg); DispatchMessage(&Msg);
    }
  }
  // A drag offered to another program and not dropped there (Escape, a release elsewhere, a quit) leaves it.
  if (Foreign) klv::platform::ForeignDragLeave();
  ReleaseCapture();
  Tree->ChangeTreeStates({}, {tsOLEDragging});
  if (Result == DROPEFFECT_MOVE && Tree->HasAutoOption(toAutoDeleteMovedNodes)) {
    Tree->SuspendUpdates();
    TUpdateResumer Resume(Tree);
    for (auto It = Nodes.rbegin(); It != Nodes.rend(); ++It) Tree->DeleteNode(*It);
  }
  return Result;
}
