/*
 * Runs commands and keeps their linked clients in step. A changed property calls Change, which
 * tells each registered client; a TActionLink answers by copying the action's properties to its
 * own client. Execute and Update pass from the action list to the action's own handler and then to
 * the target control, stopping at the first that handles the call. Actions and lists point at each
 * other, as do actions and links, so both sides of each pair are cleared when either goes away.
 * The edit actions add a fixed target and their default texts and keys.
 */
#include "classlib/Actions.h"

#include <algorithm>

#include "classlib/Controls.h"
#include "classlib/Forms.h"

KLV_CLASS_IMPL(TBasicAction)
KLV_CLASS_IMPL(TContainedAction)
KLV_CLASS_IMPL(TCustomAction)
KLV_CLASS_IMPL(THintAction)
KLV_CLASS_IMPL(TAction)
KLV_CLASS_IMPL(TActionList)
KLV_CLASS_IMPL(TEditAction)
KLV_CLASS_IMPL(TEditCut)
KLV_CLASS_IMPL(TEditCopy)
KLV_CLASS_IMPL(TEditPaste)
KLV_CLASS_IMPL(TEditSelectAll)
KLV_CLASS_IMPL(TEditUndo)
KLV_CLASS_IMPL(TEditDelete)

namespace {
// Built on the first call, so a list created during static initialization still finds it ready.
// Holds lists in creation order; the constructor adds and the destructor removes.
std::vector<TActionList*>& Lists() {
  static std::vector<TActionList*> L;
  return L;
}
}  // namespace

// ---------------------------------------------------------------------------------------
// TBasicActionLink, TActionLink

TBasicActionLink::~TBasicActionLink() {
  // Without this the action would keep a pointer to a destroyed link and call it on its next
  // change.
  if (FAction) FAction->UnRegisterChanges(this);
}

// Setting the same action again returns early and does not resend its state. Linking to nullptr
// leaves the client with the last values it was given.
void TBasicActionLink::SetAction(TBasicAction* Value) {
  if (FAction == Value) return;
  if (FAction) FAction->UnRegisterChanges(this);
  FAction = Value;
  if (Value) {
    Value->RegisterChanges(this);
    ActionChanged(Value);
  }
}

bool TBasicActionLink::Execute() { return FAction && FAction->Execute(); }
bool TBasicActionLink::Update() { return FAction && FAction->Update(); }

bool TBasicActionLink::IsOnExecuteLinked(const TNotifyEvent& Handler) const {
  return FAction && Handler == FAction->OnExecute;
}

// Only drops the pointer: the dying action has already emptied its client list, so there is
// nothing to unregister from.
void TBasicActionLink::ActionFreed(TBasicAction* Sender) {
  if (FAction == Sender) FAction = nullptr;
}

// Passes on all seven properties whichever one changed, so the overriding setters must cope with
// values they already have. An action that is no TCustomAction passes nothing.
void TActionLink::ActionChanged(TBasicAction* Sender) {
  auto* A = dynamic_cast<TCustomAction*>(Sender);
  if (!A) return;
  SetCaption(A->GetCaption());
  SetEnabled(A->GetEnabled());
  SetChecked(A->GetChecked());
  SetHint(A->GetHint());
  SetVisible(A->GetVisible());
  SetShortCut(A->GetShortCut());
  SetImageIndex(A->GetImageIndex());
}

// ---------------------------------------------------------------------------------------
// TBasicAction

TBasicAction::TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}

// The swap leaves FClients empty, so a client that unregisters while being told cannot disturb the
// loop. The derived parts are already destroyed here, so clients may use the pointer for little
// more than comparing it.
TBasicAction::~TBasicAction() {
  std::vector<TActionClient*> Clients;
  Clients.swap(FClients);
  for (TActionClient* C : Clients) C->ActionFreed(this);
}

// A client is held once however often it registers, so it hears each change once and one
// UnRegisterChanges is enough.
void TBasicAction::RegisterChanges(TActionClient* Client) {
  if (Client && std::find(FClients.begin(), FClients.end(), Client) == FClients.end()) FClients.push_back(Client);
}

void TBasicAction::UnRegisterChanges(TActionClient* Client) { std::erase(FClients, Client); }

// Walks a copy because a client may link or unlink others while being told. The check against the
// live list skips those gone meanwhile: with clients 1 and 2, if 1 unregisters 2, then 2 is not
// called. Clients added meanwhile wait for the next change.
void TBasicAction::Change() {
  const std::vector<TActionClient*> Clients = FClients;
  for (TActionClient* C : Clients)
    if (std::find(FClients.begin(), FClients.end(), C) != FClients.end()) C->ActionChanged(this);
}

TControl* TBasicAction::Target() const { return Screen ? Screen->GetActiveControl() : nullptr; }

// An assigned OnExecute counts as handling whatever it does, so the target is not tried after it.
// The control's own ExecuteAction goes before the action's ExecuteTarget.
bool TBasicAction::Execute() {
  if (OnExecute) {
    OnExecute(this);
    return true;
  }
  TControl* T = Target();
  if (T && T->ExecuteAction(this)) return true;
  if (T && HandlesTarget(T)) {
    ExecuteTarget(T);
    return true;
  }
  return false;
}

bool TBasicAction::Update() {
  if (OnUpdate) {
    OnUpdate(this);
    return true;
  }
  TControl* T = Target();
  if (T && T->UpdateAction(this)) return true;
  if (T && HandlesTarget(T)) {
    UpdateTarget(T);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// TContainedAction

TContainedAction::TContainedAction(TComponent* AOwner) : TBasicAction(AOwner) {}

TContainedAction::~TContainedAction() { SetActionList(nullptr); }

// Keeps both sides in step, which GetIndex relies on. The action goes to the end of the new list,
// and those after it in the old one move down: take out index 1 of three and index 2 becomes 1.
void TContainedAction::SetActionList(TActionList* Value) {
  if (FActionList == Value) return;
  if (FActionList) std::erase(FActionList->FActions, this);
  FActionList = Value;
  if (Value) Value->FActions.push_back(this);
}

int32_t TContainedAction::GetIndex() const {
  if (!FActionList) return -1;
  auto& L = FActionList->FActions;
  return static_cast<int32_t>(std::find(L.begin(), L.end(), this) - L.begin());
}

// The list is asked before the action's own OnExecute, so a list handler that sets Handled keeps
// that from running.
bool TContainedAction::Execute() {
  if (FActionList && FActionList->ExecuteAction(this)) return true;
  return TBasicAction::Execute();
}

bool TContainedAction::Update() {
  if (FActionList && FActionList->UpdateAction(this)) return true;
  return TBasicAction::Update();
}

// ---------------------------------------------------------------------------------------
// TCustomAction

TCustomAction::TCustomAction(TComponent* AOwner) : TContainedAction(AOwner) {}

void TCustomAction::SetCaption(const std::string& Value) {
  if (FCaption == Value) return;
  FCaption = Value;
  Change();
}

void TCustomAction::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  Change();
}

// The others are unchecked before this action's clients are told, so a client never hears of two
// checked through this path. Their SetChecked(false) skips the loop, which ends the recursion
// after one level. Unchecking picks no replacement, so a group may have none checked.
void TCustomAction::SetChecked(bool Value) {
  if (FChecked == Value) return;
  FChecked = Value;
  if (Value && FGroupIndex > 0 && GetActionList())
    for (int32_t I = 0; I < GetActionList()->GetActionCount(); ++I) {
      auto* Other = dynamic_cast<TCustomAction*>(GetActionList()->GetAction(I));
      if (Other && Other != this && Other->FGroupIndex == FGroupIndex) Other->SetChecked(false);
    }
  Change();
}

void TCustomAction::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  Change();
}

void TCustomAction::SetHint(const std::string& Value) {
  if (FHint == Value) return;
  FHint = Value;
  Change();
}

void TCustomAction::SetShortCut(TShortCut Value) {
  if (FShortCut == Value) return;
  FShortCut = Value;
  Change();
}

void TCustomAction::SetImageIndex(int32_t Value) {
  if (FImageIndex == Value) return;
  FImageIndex = Value;
  Change();
}

// A later handled update does not enable the action by itself; the handler has to call
// SetEnabled(true).
bool TCustomAction::Update() {
  const bool Handled = TContainedAction::Update();
  if (!Handled && FDisableIfNoHandler) SetEnabled(false);
  return Handled;
}

// Updating first makes the enabled test use the present state, not that of the last idle round.
// The toggle comes before the handlers, so they see the new Checked, and it stays even when
// nothing handles the action.
bool TCustomAction::Execute() {
  Update();
  if (!FEnabled) return false;
  if (FAutoCheck) SetChecked(!FChecked);
  return TContainedAction::Execute();
}

// ---------------------------------------------------------------------------------------
// TActionList

TActionList::TActionList(TComponent* AOwner) : TComponent(AOwner) { Lists().push_back(this); }

// Detaches the actions without freeing them; their own destructors then find no list to leave.
TActionList::~TActionList() {
  std::erase(Lists(), this);
  for (TContainedAction* A : FActions) A->FActionList = nullptr;
}

const std::vector<TActionList*>& TActionList::All() { return Lists(); }

TContainedAction* TActionList::GetAction(int32_t Index) const {
  if (Index < 0 || Index >= GetActionCount())
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FActions[static_cast<size_t>(Index)];
}

bool TActionList::ExecuteAction(TBasicAction* Action) {
  bool Handled = false;
  OnExecute(Action, Handled);
  return Handled;
}

bool TActionList::UpdateAction(TBasicAction* Action) {
  bool Handled = false;
  OnUpdate(Action, Handled);
  return Handled;
}

// Update handlers may add or remove actions, hence the copy and the check, as in Change.
void TActionList::UpdateActions() {
  const std::vector<TContainedAction*> Copy = FActions;
  for (TContainedAction* A : Copy)
    if (std::find(FActions.begin(), FActions.end(), A) != FActions.end()) A->Update();
}

bool TActionList::IsShortCut(uint16_t Key, TShiftState Shift) {
  const TShortCut Wanted = ShortCut(Key, Shift);
  // Zero means no shortcut, and would otherwise match the first action that has none.
  if (!Wanted) return false;
  for (TContainedAction* A : FActions) {
    auto* C = dynamic_cast<TCustomAction*>(A);
    if (!C || C->GetShortCut() != Wanted) continue;
    C->Update();
    // The first match decides: if it is disabled the search ends, even when a later action has the
    // same shortcut.
    if (!C->GetEnabled()) return false;
    // The result is ignored, so the key counts as used even when nothing handled the action.
    C->Execute();
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------
// Edit actions

TEditAction::TEditAction(TComponent* AOwner) : TAction(AOwner) { SetDisableIfNoHandler(true); }

// Asks to be notified of the control's removal, so that Notification can clear FControl before it
// dangles.
void TEditAction::SetControl(TControl* Value) {
  FControl = Value;
  if (Value) Value->FreeNotification(this);
}

void TEditAction::Notification(TComponent* AComponent, TOperation Operation) {
  TAction::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FControl) FControl = nullptr;
}

TControl* TEditAction::Target() const { return FControl ? FControl : TAction::Target(); }

// In a hint the short text stands before the bar and the long one after it; the ampersand in a
// caption marks the access key.
static void SetUp(TEditAction* A, const char* Caption, const char* Hint, TShortCut Key) {
  A->SetCaption(Caption);
  A->SetHint(Hint);
  A->SetShortCut(Key);
}

TEditCut::TEditCut(TComponent* AOwner) : TEditAction(AOwner) {
  SetUp(this, "Cu&t", "Cut|Cuts the selection and puts it on the Clipboard", scCtrl | 'X');
}
TEditCopy::TEditCopy(TComponent* AOwner) : TEditAction(AOwner) {
  SetUp(this, "&Copy", "Copy|Copies the selection and puts it on the Clipboard", scCtrl | 'C');
}
TEditPaste::TEditPaste(TComponent* AOwner) : TEditAction(AOwner) {
  SetUp(this, "&Paste", "Paste|Inserts Clipboard contents", scCtrl | 'V');
}
TEditSelectAll::TEditSelectAll(TComponent* AOwner) : TEditAction(AOwner) {
  SetUp(this, "Select &All", "Select All|Selects the entire document", scCtrl | 'A');
}
TEditUndo::TEditUndo(TComponent* AOwner) : TEditAction(AOwner) {
  SetUp(this, "&Undo", "Undo|Reverts the last action", scCtrl | 'Z');
}
TEditDelete::TEditDelete(TComponent* AOwner) : TEditAction(AOwner) {
  SetUp(this, "&Delete", "Delete|Erases the selection", VK_DELETE);
}
