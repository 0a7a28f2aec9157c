// The design-time editors of the command bars and the form designer they serve: the
// sub-menu editor that holds a sub-item's menu open for editing, the item-add dialog that
// creates a new command of a chosen kind, and the add-group-items dialog that chooses
// commands and groups for an item group. The program has no form
// designer, so these are reached only where one is installed (the tests install one); at
// run time none is, and nothing opens them.
#pragma once

#include <string>
#include <vector>

#include "bars/kdBarTypes.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"

class TkdBarGroup;
class TkdBarSubMenuControl;

// What a form designer offers the command bars: selecting an object, deleting a command
// (it may refuse), naming a new component, opening a command's own editor, marking the
// designed form modified.
class TkdBarDesigner {
 public:
  virtual ~TkdBarDesigner() = default;
  virtual void SelectObject(TPersistent* Object) = 0;
  virtual bool DeleteItem(TkdBarItem* Item) = 0;
  virtual std::string UniqueName(const std::string& BaseName) = 0;
  virtual void EditItem(TkdBarItem* Item) = 0;
  virtual void Modified() = 0;
};
// The installed designer (none at run time).
void SetBarDesigner(TkdBarDesigner* Designer);
TkdBarDesigner* BarDesigner();

// ---- The item-add dialog

class TkdBarItemAddEditor : public TForm {
  KLV_CLASS(TkdBarItemAddEditor, TForm)
 public:
  TkdBarItemAddEditor(TkdBarManager* Manager, int32_t Category);
  TComboBox* ComboBox1 = nullptr;  // item kinds
  TComboBox* ComboBox2 = nullptr;  // categories
  TEdit* Edit1 = nullptr;          // name
  TEdit* Edit2 = nullptr;          // caption
  TButton* BOK = nullptr;
  TButton* BCancel = nullptr;
  // The item OK made (none before).
  TkdBarItem* Item() const { return FItem; }
  // The item kind chosen in ComboBox1 proposes a fresh name.
  void KindChanged();

 private:
  void OKClick(TObject* Sender);
  TkdBarManager* FManager;
  TkdBarItem* FItem = nullptr;
};

// Asks for a new command of the manager; the new item, or none when cancelled.
TkdBarItem* ShowItemAddEditor(TkdBarManager* Manager, int32_t Category);

// ---- The add-group-items dialog

class TfrmAddGroupItems : public TForm {
  KLV_CLASS(TfrmAddGroupItems, TForm)
 public:
  explicit TfrmAddGroupItems(TkdBarGroup* Group);
  TListBox* lbGroupItems = nullptr;
  TButton* BOK = nullptr;
  TButton* BCancel = nullptr;
  // Rows: header rows start with "~" and hold no object.
  void FillList();
  // The objects of the selected rows.
  std::vector<TComponent*> SelectedObjects() const;

 private:
  void DrawRow(TWinControl* Control, int32_t Index, TRect Rect, TOwnerDrawState State);
  TkdBarGroup* FGroup;
};

// Lets the user choose commands and groups for the group; true when OK was pressed, with
// the chosen ones in Result.
bool ChooseGroupItems(TkdBarGroup* Group, std::vector<TComponent*>& Result);

// ---- The sub-menu editor

// A captioned window without a client area that keeps the menu of a link collection open
// directly below itself, so that commands can be dragged into it and rearranged. One
// exists at a time.
class TkdBarSubMenuEditor : public TForm {
  KLV_CLASS(TkdBarSubMenuEditor, TForm)
 public:
  TkdBarSubMenuEditor();
  ~TkdBarSubMenuEditor() override;
  TkdBarItemLinks* GetLinks() const { return FLinks; }
  // Another collection is remembered; none frees the editor.
  void SetLinks(TkdBarItemLinks* Value);
  // The menu window of the links, or none while it is closed.
  TkdBarSubMenuControl* Menu() const;
  // Opens the menu below the editor when it is not open.
  void OpenMenu();

 protected:
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  void DoClose(TCloseAction& Action) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  void FollowWithMenu();
  TkdBarItemLinks* FLinks = nullptr;
  TComponent* FLinksOwner = nullptr;
};

// Sent to the editor by the drag loop while a command is dragged over it.
inline constexpr UINT kdBarSubMenuEditorDragOver = 0xB000;

// Turns customizing on, shows the Customize dialog's Commands page and the editor for the
// links of a sub-item or container item.
void ShowSubMenuEditor(TkdBarItemLinks* Links);
// The open editor, or none; closing it frees it.
TkdBarSubMenuEditor* SubMenuEditor();
void CloseSubMenuEditor();
