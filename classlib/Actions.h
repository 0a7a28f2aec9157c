// Actions: commands with a caption, state and shortcut, shared by the controls and menu
// items linked to them (which follow the action's caption, enabled, checked, visible
// and hint, and execute it when clicked), grouped in action lists; and the standard edit
// actions, which the focused control carries out (TControl::ExecuteAction) when no
// OnExecute is assigned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classlib/Component.h"
#include "classlib/ShortCuts.h"

class TBasicAction;
class TActionList;
class TControl;

// What links to an action: told when the action changes or goes away.
class TActionClient {
 public:
  virtual ~TActionClient() = default;
  virtual void ActionChanged(TBasicAction* Sender) = 0;
  virtual void ActionFreed(TBasicAction* Sender) = 0;
};

class TBasicAction : public TComponent {
  KLV_CLASS(TBasicAction, TComponent)
 public:
  explicit TBasicAction(TComponent* AOwner);
  ~TBasicAction() override;

  // Runs the action: OnExecute, else its list's OnExecute, else the target control.
  // False when nothing handled it.
  virtual bool Execute();
  // Brings the action's state up to date: OnUpdate, else its list's OnUpdate, else the
  // target control. False when nothing handled it.
  virtual bool Update();
  // Standard actions: whether they apply to a control and what they do to it.
  virtual bool HandlesTarget(TObject* Target) { return false; }
  virtual void ExecuteTarget(TObject* Target) {}
  virtual void UpdateTarget(TObject* Target) {}

  void RegisterChanges(TActionClient* Client);
  void UnRegisterChanges(TActionClient* Client);

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;

 protected:
  void Change();
  // The control standard actions work on: the focused control.
  virtual TControl* Target() const;

 private:
  std::vector<TActionClient*> FClients;
};

// The link between an action and one client (a control, a menu item, a tool button): it
// registers with the action, hands the action's changes to the client, runs the action
// for it, and forgets an action that goes away. The client owns its link.
class TBasicActionLink : public TActionClient {
 public:
  explicit TBasicActionLink(TObject* AClient) : FClient(AClient) {}
  ~TBasicActionLink() override;
  TBasicActionLink(const TBasicActionLink&) = delete;
  TBasicActionLink& operator=(const TBasicActionLink&) = delete;

  TObject* GetClient() const { return FClient; }
  TBasicAction* GetAction() const { return FAction; }
  // Links to Value (nullptr: to none) and hands its state to the client at once.
  void SetAction(TBasicAction* Value);
  // Runs / updates the action; false when there is none or nothing handled it.
  virtual bool Execute();
  virtual bool Update();
  // Whether Handler is the action's own OnExecute: a click then runs the action once,
  // not the handler and the action.
  bool IsOnExecuteLinked(const TNotifyEvent& Handler) const;

 protected:
  void ActionChanged(TBasicAction* Sender) override {}
  void ActionFreed(TBasicAction* Sender) override;

 private:
  TObject* FClient;
  TBasicAction* FAction = nullptr;
};

// A link to a TCustomAction: each change passes the action's properties to the client
// through the setters that a client's link overrides (the rest are ignored).
class TActionLink : public TBasicActionLink {
 public:
  using TBasicActionLink::TBasicActionLink;

 protected:
  void ActionChanged(TBasicAction* Sender) override;
  virtual void SetCaption(const std::string& Value) {}
  virtual void SetEnabled(bool Value) {}
  virtual void SetChecked(bool Value) {}
  virtual void SetHint(const std::string& Value) {}
  virtual void SetVisible(bool Value) {}
  virtual void SetShortCut(TShortCut Value) {}
  virtual void SetImageIndex(int32_t Value) {}
};

class TContainedAction : public TBasicAction {
  KLV_CLASS(TContainedAction, TBasicAction)
 public:
  explicit TContainedAction(TComponent* AOwner);
  ~TContainedAction() override;

  TActionList* GetActionList() const { return FActionList; }
  void SetActionList(TActionList* Value);
  const std::string& GetCategory() const { return FCategory; }
  void SetCategory(const std::string& Value) { FCategory = Value; }
  int32_t GetIndex() const;
  bool Execute() override;
  bool Update() override;

 private:
  friend class TActionList;
  TActionList* FActionList = nullptr;
  std::string FCategory;
};

class TCustomAction : public TContainedAction {
  KLV_CLASS(TCustomAction, TContainedAction)
 public:
  explicit TCustomAction(TComponent* AOwner);

  const std::string& GetCaption() const { return FCaption; }
  void SetCaption(const std::string& Value);
  bool GetEnabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool GetChecked() const { return FChecked; }
  // Checking an action of a group (GroupIndex > 0) unchecks the others of its list.
  void SetChecked(bool Value);
  bool GetVisible() const { return FVisible; }
  void SetVisible(bool Value);
  const std::string& GetHint() const { return FHint; }
  void SetHint(const std::string& Value);
  TShortCut GetShortCut() const { return FShortCut; }
  void SetShortCut(TShortCut Value);
  int32_t GetImageIndex() const { return FImageIndex; }
  void SetImageIndex(int32_t Value);
  int32_t GetGroupIndex() const { return FGroupIndex; }
  void SetGroupIndex(int32_t Value) { FGroupIndex = Value; }
  bool GetAutoCheck() const { return FAutoCheck; }
  void SetAutoCheck(bool Value) { FAutoCheck = Value; }
  int32_t GetHelpContext() const { return FHelpContext; }
  void SetHelpContext(int32_t Value) { FHelpContext = Value; }
  // Standard actions are disabled when no control handles them.
  bool GetDisableIfNoHandler() const { return FDisableIfNoHandler; }
  void SetDisableIfNoHandler(bool Value) { FDisableIfNoHandler = Value; }

  // Runs only while enabled (after bringing the state up to date); AutoCheck toggles
  // Checked first.
  bool Execute() override;
  bool Update() override;

 private:
  std::string FCaption;
  bool FEnabled = true;
  bool FChecked = false;
  bool FVisible = true;
  std::string FHint;
  TShortCut FShortCut = 0;
  int32_t FImageIndex = -1;
  int32_t FGroupIndex = 0;
  bool FAutoCheck = false;
  int32_t FHelpContext = 0;
  bool FDisableIfNoHandler = false;
};

class TAction : public TCustomAction {
  KLV_CLASS(TAction, TCustomAction)
 public:
  explicit TAction(TComponent* AOwner) : TCustomAction(AOwner) {}
};

// Carries the application's current hint to the controls that show hints (a status
// bar's hint panel answers it through ExecuteAction).
class THintAction : public TCustomAction {
  KLV_CLASS(THintAction, TCustomAction)
 public:
  explicit THintAction(TComponent* AOwner) : TCustomAction(AOwner) {}
};

using TActionEvent = TDelegate<void(TBasicAction* Action, bool& Handled)>;

class TActionList : public TComponent {
  KLV_CLASS(TActionList, TComponent)
 public:
  explicit TActionList(TComponent* AOwner);
  ~TActionList() override;

  int32_t GetActionCount() const { return static_cast<int32_t>(FActions.size()); }
  TContainedAction* GetAction(int32_t Index) const;
  // Runs OnExecute / OnUpdate of the list; true when they handled the action.
  virtual bool ExecuteAction(TBasicAction* Action);
  virtual bool UpdateAction(TBasicAction* Action);
  // Updates every action (what the application does when idle).
  void UpdateActions();
  // Executes the enabled action with that shortcut; true when one ran.
  bool IsShortCut(uint16_t Key, TShiftState Shift);
  // Every action list that exists (for the idle update).
  static const std::vector<TActionList*>& All();

  TActionEvent OnExecute;
  TActionEvent OnUpdate;

 private:
  friend class TContainedAction;
  std::vector<TContainedAction*> FActions;
};

// Standard edit actions. Each works on its Control, or on the focused control when
// Control is not set; the control answers through ExecuteAction/UpdateAction.
class TEditAction : public TAction {
  KLV_CLASS(TEditAction, TAction)
 public:
  explicit TEditAction(TComponent* AOwner);
  TControl* GetControl() const { return FControl; }
  void SetControl(TControl* Value);

 protected:
  TControl* Target() const override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  TControl* FControl = nullptr;
};

#define KLV_EDIT_ACTION(Name)          \
  class Name : public TEditAction {    \
    KLV_CLASS(Name, TEditAction)       \
   public:                             \
    explicit Name(TComponent* AOwner); \
  }
KLV_EDIT_ACTION(TEditCut);
KLV_EDIT_ACTION(TEditCopy);
KLV_EDIT_ACTION(TEditPaste);
KLV_EDIT_ACTION(TEditSelectAll);
KLV_EDIT_ACTION(TEditUndo);
KLV_EDIT_ACTION(TEditDelete);
#undef KLV_EDIT_ACTION
