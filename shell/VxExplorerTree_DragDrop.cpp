// Drag and drop of files in the explorer tree. A drag of the selection carries the files
// as text/uri-list, so other programs take them (with copy, move and link offered); a
// drop onto a folder node, from this program or another, goes through the file commands
// of shell/VxFileTransfer.h: inside the program a move on the same mount and a copy
// across mounts, the keys choosing otherwise, the drop menu asking after a right-button
// drag; from another program what it proposes, its user asked with the drop menu when it
// asks.
#include <memory>

#include "platform/FileClipboard.h"
#include "platform/FileDrop.h"
#include "shell/VxExplorerTree.h"
#include "shell/VxFileTransfer.h"
#include "treeview/VxTrees_DragDrop.h"

namespace {

UINT UriListFormat() { return RegisterClipboardFormat(klv::platform::kMimeUriList); }

uint32_t ShiftBits(TShiftState Shift) {
  return (Shift.Contains(ssShift) ? 1u : 0u) | (Shift.Contains(ssCtrl) ? 4u : 0u);
}

// A drop from another program whose user is to choose the effect: asked from the
// message loop, once the drop has been answered (never inside the display's event pump).
struct TAskedDrop {
  HWND Owner = nullptr;
  POINT Screen{0, 0};
  std::vector<std::string> Paths;
  std::string Target;
};
std::unique_ptr<TAskedDrop>& AskedDrop() {
  static std::unique_ptr<TAskedDrop> D;
  return D;
}
void RunAskedDrop(HWND, UINT, UINT_PTR Id, DWORD) {
  KillTimer(nullptr, Id);
  std::unique_ptr<TAskedDrop> D = std::move(AskedDrop());
  if (!D) return;
  const uint32_t Effect = FileTransferAskDropEffect(D->Owner, D->Screen, fteCopy | fteMove | fteLink);
  if (Effect != fteNone) FileTransferDrop(D->Owner, D->Paths, D->Target, Effect);
}

}  // namespace

bool TCustomVxExplorerTree::FireOnDragAllowed(PVxNode Node, TColumnIndex Column) {
  if (HasMiscOption(toKETReadOnly) || !GetTreeOptions()->GetKETShellOptions().Contains(toDragDrop) ||
      !TCustomVxStringTree::HasMiscOption(toAcceptOLEDrop))
    return false;
  TNamespace* NS = NamespaceOf(Node);
  if (!NS || NS->IsDesktop()) return false;
  bool Allowed = true;
  if (OnDragAllowed) OnDragAllowed(this, Node, Column, Allowed);
  if (Allowed) SetDragOperations(TDragOperations{doCopy, doMove, doLink});
  return Allowed;
}

void TCustomVxExplorerTree::AddDragFormats(IDataObject& Data) {
  const std::vector<std::string> Paths = SelectedNativePaths();
  if (!Paths.empty()) Data.Formats[UriListFormat()] = klv::platform::MakeUriList(Paths);
}

std::vector<std::string> TCustomVxExplorerTree::DraggedPaths(TObject* Source) {
  // Only trees of files carry files inside the program; their selection is the drag.
  auto* Tree = dynamic_cast<TCustomVxExplorerTree*>(Source);
  return Tree ? Tree->SelectedNativePaths() : std::vector<std::string>();
}

int32_t TCustomVxExplorerTree::ProposeDropEffect(TObject* Source, TShiftState Shift, const TPoint& Pt,
                                                 int32_t AllowedEffects) {
  if (FForeignFileDrag) return AllowedEffects;
  const std::string Target = TargetFolderOf(GetDropTargetNode());
  const std::vector<std::string> Paths = DraggedPaths(Source);
  if (Target.empty() || Paths.empty()) return TCustomVxStringTree::ProposeDropEffect(Source, Shift, Pt, AllowedEffects);
  return int32_t(FileTransferDefaultEffect(Paths, Target, ShiftBits(Shift), uint32_t(AllowedEffects)));
}

HRESULT TCustomVxExplorerTree::HandleOleDragEnter(uint32_t KeyState, const TPoint& Pt, uint32_t& Effect) {
  // Files are dragged with the left or the right button (the right one asks what to do at
  // the drop); a drag that holds neither is no drag of files and is refused untouched.
  if (!(KeyState & (MK_LBUTTON | MK_RBUTTON))) return E_INVALIDARG;
  return TCustomVxStringTree::HandleOleDragEnter(KeyState, Pt, Effect);
}

bool TCustomVxExplorerTree::FireOnDragOver(TObject* Source, TShiftState Shift, TDragState State, const TPoint& Pt,
                                           TDropMode Mode, int32_t& Effect) {
  if (State == dsDragLeave) return TCustomVxStringTree::FireOnDragOver(Source, Shift, State, Pt, Mode, Effect);
  // Files go into folders only: onto a folder node, or onto a file node into its folder.
  const std::string Target = TargetFolderOf(GetDropTargetNode());
  if (HasMiscOption(toKETReadOnly) || Target.empty()) return false;
  if (!FForeignFileDrag) {
    const std::vector<std::string> Paths = DraggedPaths(Source);
    if (Paths.empty()) return false;
    // A folder cannot go into itself or below itself.
    for (const std::string& P : Paths)
      if (PathIsWithin(Target, P)) return false;
  }
  TCustomVxStringTree::FireOnDragOver(Source, Shift, State, Pt, Mode, Effect);
  return Effect != DROPEFFECT_NONE;
}

void TCustomVxExplorerTree::FireOnDragDrop(TObject* Source, IDataObject* DataObject, const TFormatArray& Formats,
                                           TShiftState Shift, const TPoint& Pt, int32_t& Effect, TDropMode Mode) {
  TCustomVxStringTree::FireOnDragDrop(Source, DataObject, Formats, Shift, Pt, Effect, Mode);
  const std::string Target = TargetFolderOf(GetDropTargetNode());
  if (Target.empty() || !DataObject || HasMiscOption(toKETReadOnly)) {
    Effect = DROPEFFECT_NONE;
    return;
  }
  auto It = DataObject->Formats.find(UriListFormat());
  const std::vector<std::string> Paths =
      It == DataObject->Formats.end() ? std::vector<std::string>() : klv::platform::ParseUriList(It->second);
  if (Paths.empty()) {
    Effect = DROPEFFECT_NONE;
    return;
  }
  const HWND Owner = HandleAllocated() ? GetHandle() : nullptr;
  // A right-button drop asks with the drop menu, offering all three whatever the drag-over
  // proposed; "cancel" does nothing.
  if (Shift.Contains(ssRight)) {
    POINT Screen{Pt.x, Pt.y};
    if (Owner) ::ClientToScreen(Owner, &Screen);
    Effect = int32_t(FileTransferAskDropEffect(Owner, Screen, fteCopy | fteMove | fteLink));
    if (Effect == DROPEFFECT_NONE) return;
  }
  // The tree shows the result when the notifier reports it; the dragged nodes stay.
  if (!FileTransferDrop(Owner, Paths, Target, uint32_t(Effect))) Effect = DROPEFFECT_NONE;
}

uint32_t TCustomVxExplorerTree::ForeignFileDrag(klv::platform::FileDragStep Step, POINT Screen, uint32_t Proposed,
                                                const std::vector<std::string>& Paths) {
  using klv::platform::FileDragStep;
  const TPoint P{Screen.x, Screen.y};
  if (Step == FileDragStep::Leave) {
    if (FForeignFileDrag) HandleOleDragLeave();
    FForeignFileDrag = false;
    return 0;
  }
  // The drop mark, auto-expand and auto-scroll work as for drags inside the program.
  uint32_t Effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  if (!FForeignFileDrag) {
    FForeignFileDrag = true;
    HandleOleDragEnter(MK_LBUTTON, P, Effect);
  } else {
    HandleOleDragOver(nullptr, MK_LBUTTON, dsDragMove, P, Effect);
  }
  const std::string Target = TargetFolderOf(GetDropTargetNode());
  // The action the other program proposes; copy when it proposes none we know.
  const uint32_t Taken = Effect == DROPEFFECT_NONE || Target.empty()         ? 0
                         : (Proposed == 2 || Proposed == 4 || Proposed == 8) ? Proposed
                                                                             : uint32_t(DROPEFFECT_COPY);
  if (Step == FileDragStep::Over) return Taken;
  HandleOleDragLeave();
  FForeignFileDrag = false;
  if (!Taken || Paths.empty()) return 0;
  const HWND Owner = HandleAllocated() ? GetHandle() : nullptr;
  if (Taken == 8) {
    AskedDrop() = std::make_unique<TAskedDrop>(TAskedDrop{Owner, Screen, Paths, Target});
    SetTimer(nullptr, 0, 0, RunAskedDrop);
    return DROPEFFECT_COPY;
  }
  return FileTransferDrop(Owner, Paths, Target, Taken) ? Taken : 0;
}

void TCustomVxExplorerTree::AcceptFileDrags() {
  if (!HandleAllocated()) return;
  klv::platform::RegisterFileDragTarget(GetHandle(), [this](klv::platform::FileDragStep Step, POINT Screen,
                                                            uint32_t Proposed, const std::vector<std::string>& Paths) {
    return ForeignFileDrag(Step, Screen, Proposed, Paths);
  });
}
