// Plug-in base: the attached controls, the private command numbers and their bindings.
#include "editor/KlvEditPlugins.h"

#include <algorithm>
#include <cassert>

#include "classlib/Scopes.h"

KLV_CLASS_IMPL(TAbstractKlvPlugin)
KLV_CLASS_IMPL(TAbstractKlvHookerPlugin)

namespace {
// Window-thread only, like every component that uses it.
TKlvEditorCommand GPluginCommandCounter = ecPluginFirst;
}  // namespace

TKlvEditorCommand AllocatePluginCommand() { return GPluginCommandCounter++; }

// With the counter at 64002, releasing 64000 does nothing and releasing 64001 sets the counter to
// 64001. Numbers therefore have to come back in reverse order to be used again.
void ReleasePluginCommand(TKlvEditorCommand aCmd) {
  if (aCmd == TKlvEditorCommand(GPluginCommandCounter - 1)) GPluginCommandCounter = aCmd;
}

TAbstractKlvPlugin::~TAbstractKlvPlugin() { DetachAll(); }

// DetachEditor drops the list object with its last control, and that ends the loop.
void TAbstractKlvPlugin::DetachAll() {
  while (FEditors) DetachEditor(FEditors->front());
}

int32_t TAbstractKlvPlugin::AttachEditor(TCustomKlvEdit* AEditor) {
  if (!AEditor) return -1;
  if (FEditors && std::find(FEditors->begin(), FEditors->end(), AEditor) != FEditors->end()) return -1;
  AEditor->FreeNotification(this);
  if (!FEditors) FEditors = std::make_unique<std::vector<TCustomKlvEdit*>>();
  FEditors->push_back(AEditor);
  // Taken before EditorAttached runs, so the result is the position given here even if a
  // descendant's override changes the list.
  const int32_t Index = int32_t(FEditors->size()) - 1;
  EditorAttached(AEditor);
  return Index;
}

int32_t TAbstractKlvPlugin::DetachEditor(TCustomKlvEdit* AEditor) {
  if (!FEditors) return -1;
  auto It = std::find(FEditors->begin(), FEditors->end(), AEditor);
  const int32_t Index = It == FEditors->end() ? -1 : int32_t(It - FEditors->begin());
  if (Index >= 0) FEditors->erase(It);
  // GetEditor calls front() on any list that exists, so an empty one must not stay. The control
  // has already left the list when EditorDetached is called, and EditorCount no longer counts it
  // there.
  if (FEditors->empty()) FEditors.reset();
  if (Index >= 0) {
    // The control may be on its way out; it tells nobody any more once it is gone.
    if (!AEditor->GetComponentState().Contains(csDestroying)) AEditor->RemoveFreeNotification(this);
    EditorDetached(AEditor);
  }
  return Index;
}

void TAbstractKlvPlugin::SetEditor(TCustomKlvEdit* Value) {
  if (Value == GetEditor()) return;
  if (EditorCount() == 1) DetachEditor(GetEditor());
  if (Value) AttachEditor(Value);
}

void TAbstractKlvPlugin::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove || !FEditors) return;
  for (TCustomKlvEdit* E : *FEditors)
    if (E == AComponent) {
      // The erase invalidates the loop's iterators, so the loop must be left at once. Nothing is
      // missed, because AttachEditor refuses a control that is already listed.
      DetachEditor(E);
      return;
    }
}

void TAbstractKlvHookerPlugin::BindCommand(TCustomKlvEdit* AEditor, TKlvEditorCommand ACmd, TShortCut AOldShortCut,
                                           TShortCut ANewShortCut) {
  assert(ANewShortCut != 0);
  TKlvEditKeyStrokes* Keys = AEditor->GetKeystrokes();
  if (GetComponentState().Contains(csDesigning)) {
    if (Keys->FindShortcut(ANewShortCut) >= 0) throw EKlvKeyError(SKlvDuplicateShortCut);
    return;
  }
  if (AOldShortCut != 0) {
    const int32_t I = Keys->FindShortcut(AOldShortCut);
    if (I >= 0 && Keys->GetItem(I)->GetCommand() == ACmd) {
      Keys->GetItem(I)->SetShortCut(ANewShortCut);
      return;
    }
  }
  TKlvEditKeyStroke* Key = Keys->Add();
  {
    TScopeExit Undo([&] { delete Key; });
    // Setting the shortcut can raise on a duplicate, and Undo then deletes the new entry. The
    // command and the hook come afterwards, so a failed call leaves neither behind.
    Key->SetShortCut(ANewShortCut);
    Undo.Dismiss();
  }
  Key->SetCommand(ACmd);
  AEditor->RegisterCommandHandler(HookEvent(), this);
}

void TAbstractKlvHookerPlugin::UnbindCommand(TCustomKlvEdit* AEditor, TKlvEditorCommand ACmd, TShortCut AShortCut) {
  // The hook goes whether or not a matching binding is found below.
  AEditor->UnregisterCommandHandler(HookEvent());
  TKlvEditKeyStrokes* Keys = AEditor->GetKeystrokes();
  const int32_t I = Keys->FindShortcut(AShortCut);
  if (I >= 0 && Keys->GetItem(I)->GetCommand() == ACmd) Keys->Delete(I);
}
