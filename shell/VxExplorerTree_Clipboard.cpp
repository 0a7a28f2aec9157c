// The explorer tree's clipboard, delete and file keys: the selected items' files go
// through the file commands of shell/VxFileTransfer.h; the tree only chooses the files,
// marks cut and copied nodes, and lets the change notifier show what changed on disk.
#include "classlib/Scopes.h"
#include "platform/CodePages.h"
#include "shell/VxExplorerTree.h"
#include "shell/VxFileTransfer.h"

namespace {
// Turns the tree's copy, cut, paste and delete commands into file operations on the native paths
// of its nodes. HandleFileKey maps keys to the commands; copy, cut and paste first fire their
// event, and a handler that sets Handled takes the place of the file transfer. With toKETReadOnly
// set, the cut, paste and delete commands return before doing anything. A successful copy or cut
// marks the selected nodes and sets a pending state, which a finished paste of a cut clears. An
// empty path stands for a node that has no native file, and callers test for it.
std::string NativePathOf(TNamespace* NS) {
  if (!NS || !NS->IsFileSystem()) return {};
  const std::string P = klv::platform::Utf16ToUtf8(NS->NameForParsing()).value_or(std::string());
  // Only an absolute path counts as native; a parsing name such as "::{...}", or one that fails to
  // convert, gives the empty string.
  return !P.empty() && P[0] == '/' ? P : std::string();
}
}  // namespace

void TCustomVxExplorerTree::FireOnClipboardCopy(bool& Handled) {
  if (OnClipboardCopy) OnClipboardCopy(this, Handled);
}
void TCustomVxExplorerTree::FireOnClipboardCut(bool& MarkSelectedCut, bool& Handled) {
  if (OnClipboardCut) OnClipboardCut(this, MarkSelectedCut, Handled);
}
void TCustomVxExplorerTree::FireOnClipboardPaste(bool& Handled) {
  if (OnClipboardPaste) OnClipboardPaste(this, Handled);
}

std::vector<std::string> TCustomVxExplorerTree::SelectedNativePaths() {
  std::vector<TNamespace*> NS;
  SelectionNamespaces(NS);
  return FileTransferPathsOf(NS);
}

std::string TCustomVxExplorerTree::TargetFolderOf(PVxNode Node) {
  TNamespace* NS = NamespaceOf(Node);
  const std::string P = NativePathOf(NS);
  if (P.empty()) return {};
  // NS cannot be null here, since a null namespace has given an empty path above. A file node
  // stands for its folder: /home/u/a/f1.txt gives /home/u/a.
  return NS->IsFolder() ? P : PathFolder(P);
}

void TCustomVxExplorerTree::CopySelectionToClipboard() {
  ShowWaitCursor(true);
  TScopeExit Hide([this] { ShowWaitCursor(false); });
  bool Handled = false;
  FireOnClipboardCopy(Handled);
  // The nodes are marked only when the transfer reports success; a handler that took over the copy
  // gets no marks from here.
  if (!Handled && FileTransferCopy(HandleAllocated() ? GetHandle() : nullptr, SelectedNativePaths())) MarkCopied();
}

void TCustomVxExplorerTree::CutSelectionToClipboard() {
  if (HasMiscOption(toKETReadOnly)) return;
  ShowWaitCursor(true);
  TScopeExit Hide([this] { ShowWaitCursor(false); });
  bool Handled = false, MarkSelectedCut = true;
  FireOnClipboardCut(MarkSelectedCut, Handled);
  if (Handled) {
    // MarkSelectedCut starts true, so a handler that did the cut itself still gets the marks
    // unless it clears the flag.
    if (MarkSelectedCut) MarkCut();
    return;
  }
  if (FileTransferCut(HandleAllocated() ? GetHandle() : nullptr, SelectedNativePaths())) MarkCut();
}

bool TCustomVxExplorerTree::PasteFromOleClipboard() {
  if (HasMiscOption(toKETReadOnly)) return false;
  ShowWaitCursor(true);
  TScopeExit Hide([this] { ShowWaitCursor(false); });
  bool Handled = false;
  FireOnClipboardPaste(Handled);
  if (Handled) return true;
  const std::string Target = PasteTargetFolder();
  if (Target.empty()) return false;
  // The marks of a cut go once it has moved; the notifier shows the files in their place.
  FileTransferPaste(HandleAllocated() ? GetHandle() : nullptr, Target, [this](const TFileTransferOutcome& Out) {
    // A cancelled paste keeps the marks, as the cut is still waiting. Without tsCutPending the
    // marks stay too, since copied files can be pasted again.
    if (!Out.Cancelled && HasState(tsCutPending)) UnmarkCutOrCopy();
  });
  return true;
}

std::string TCustomVxExplorerTree::PasteTargetFolder() {
  // No selection or several selected nodes give no target, and PasteFromOleClipboard then returns
  // false.
  return GetSelectedCount() == 1 ? TargetFolderOf(FirstSelectedNode()) : std::string();
}

void TCustomVxExplorerTree::PasteIntoSelected(bool AllSelected) {
  if (HasMiscOption(toKETReadOnly)) return;
  if (!AllSelected) {
    PasteFromOleClipboard();
    return;
  }
  // Pastes once for every selected node that has a native folder, without firing the paste event
  // or clearing cut marks.
  for (PVxNode N = FirstNode(); N; N = NextNode(N))
    if (N->Has(nsSelected)) {
      const std::string Target = TargetFolderOf(N);
      if (!Target.empty()) FileTransferPaste(HandleAllocated() ? GetHandle() : nullptr, Target);
    }
}

void TCustomVxExplorerTree::DeleteSelected(bool ForGood) {
  if (HasMiscOption(toKETReadOnly)) return;
  ShowWaitCursor(true);
  TScopeExit Hide([this] { ShowWaitCursor(false); });
  FileTransferDelete(HandleAllocated() ? GetHandle() : nullptr, SelectedNativePaths(), ForGood);
}

void TCustomVxExplorerTree::MarkCopied() {
  if (!HasImageOption(toMarkCutAndCopy)) return;
  // Marks of an earlier copy or cut go first, so that only the present selection is left marked.
  UnmarkCutOrCopy();
  ChangeTreeStates({tsCopyPending}, {});
  MarkSelectionCutOrCopy();
  Invalidate();
}

void TCustomVxExplorerTree::MarkCut() {
  if (!HasImageOption(toMarkCutAndCopy)) return;
  UnmarkCutOrCopy();
  ChangeTreeStates({tsCutPending}, {});
  MarkSelectionCutOrCopy();
  Invalidate();
}

bool TCustomVxExplorerTree::HandleFileKey(uint16_t CharCode, TShiftState Shift) {
  const bool Ctrl = Shift.Contains(ssCtrl), ShiftKey = Shift.Contains(ssShift), Alt = Shift.Contains(ssAlt);
  // While a node is being edited the keys belong to the editor; false tells the caller that the
  // key was not used.
  if (Alt || IsEditing()) return false;
  switch (CharCode) {
    case 'C':
      if (!Ctrl || ShiftKey) return false;
      CopySelectionToClipboard();
      return true;
    case 'X':
      if (!Ctrl || ShiftKey) return false;
      CutSelectionToClipboard();
      return true;
    case 'V':
      if (!Ctrl || ShiftKey) return false;
      PasteFromOleClipboard();
      return true;
    case VK_INSERT:
      if (ShiftKey && !Ctrl) {
        // The key counts as used even in a read-only tree, where it does nothing.
        if (!HasMiscOption(toKETReadOnly)) PasteFromOleClipboard();
        return true;
      }
      if (Ctrl && !ShiftKey) {
        if (!HasMiscOption(toKETReadOnly)) CopySelectionToClipboard();
        return true;
      }
      return false;
    case VK_DELETE:
      if (Ctrl) return false;
      // Shift decides between the trash and deleting for good.
      DeleteSelected(ShiftKey);
      return true;
    default: return false;
  }
}
