// The Customize dialog: a modeless tool window, owned by the manager's form, with the pages
// Toolbars (show, hide, create, rename, delete and reset toolbars), Commands (categories and
// their commands, dragged from the list onto any bar or menu) and Options (the manager's
// menu and hint options). It exists while the manager is in customizing mode; the forms of
// every manager are disabled meanwhile, and the bars take the customizing gestures through
// the mouse hook. Also the small modal name dialog for toolbar and category names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bars/kdBarTypes.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"

class TkcPageControl;
class TPopupMenu;
class TkcTabSheet;
class TPanel;
class TGroupBox;
class TkdBarCustomizingFormPainter;
class TkdBarGroup;

namespace kdbar {

// The toolbar list: one row per bar, the row's left square a check box that shows the
// bar's visibility (inactive when the bar may not be closed). Presses in the check column,
// double clicks beside it and Space toggle the bar.
class TCheckListBox : public TListBox {
  KLV_CLASS(TCheckListBox, TListBox)
 public:
  explicit TCheckListBox(TComponent* AOwner);
  TkdBar* BarAt(int32_t Index) const;
  // Asked to toggle the bar of a row (the dialog decides: it may beep instead).
  TDelegate<void(int32_t Index)> OnToggle;

 protected:
  void Dispatch(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) override;

 private:
  bool InCheckColumn(int32_t X) const { return X < GetItemHeight(); }
};

// The command list: 22-pixel rows drawn by the dialog's row painter, one item each.
class TCommandsListBox : public TListBox {
  KLV_CLASS(TCommandsListBox, TListBox)
 public:
  explicit TCommandsListBox(TComponent* AOwner);
  TkdBarItem* ItemAt(int32_t Index) const;
  void SetPainter(const TkdBarCustomizingFormPainter* Value) { FPainter = Value; }
  // The manager whose brushes and colours the rows use.
  TkdBarManager* Manager = nullptr;

 protected:
  void Paint() override;
  void DrawItem(int32_t Index, const TRect& Rect, TOwnerDrawState State) override;
  bool DrawsItemFocusRect() const override { return false; }

 private:
  const TkdBarCustomizingFormPainter* FPainter = nullptr;
};

// A flat button with a caption that drops a menu down from its bottom-left corner
// (design time: the "... modify" buttons over the category and command lists).
class TCheckableButton : public TGraphicControl {
  KLV_CLASS(TCheckableButton, TGraphicControl)
 public:
  explicit TCheckableButton(TComponent* AOwner);
  TPopupMenu* DropDownMenu = nullptr;
  bool IsDown() const { return FDown; }

 protected:
  void Paint() override;
  void Dispatch(TMessage& Message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

 private:
  bool FDown = false;
  bool FHot = false;
  // The press that closed the menu over the button is not a new press.
  bool FSwallowNextPress = false;
};

}  // namespace kdbar

// The row painters of the command list, stateless, one per item painter family.
class TkdBarCustomizingFormPainter {
 public:
  virtual ~TkdBarCustomizingFormPainter() = default;
  virtual void DrawArrow(HDC DC, const RECT& R, COLORREF Color) const;
  virtual COLORREF BrushColor(const TkdBarManager* M, bool Selected) const;
  virtual void DrawButton(HDC DC, const TkdBarManager* M, TkdBarItem* Item, RECT R, bool Selected) const;
  virtual void DrawEdit(HDC DC, const TkdBarManager* M, TkdBarItem* Item, RECT R, bool Selected) const;
  virtual void DrawFocused(HDC DC, const RECT& R) const;
  virtual COLORREF TextColor(const TkdBarManager* M, bool Selected) const;

 protected:
  // Where the caption starts in a button row, and whether the glyph column is a square.
  virtual int32_t GlyphColumnWidth(const RECT& R) const { return 23; }
  virtual int32_t CaptionIndent(const RECT& R) const { return 24 + 2; }
  virtual void FillGlyphColumn(HDC DC, const TkdBarManager* M, const RECT& Column, bool Selected, bool HasImage) const;
  virtual void FrameSelected(HDC DC, const RECT& R) const;
  virtual int32_t EditCaptionExtra() const { return 3; }
};

class TkdBarCustomizingFormStandardPainter : public TkdBarCustomizingFormPainter {};

class TkdBarCustomizingFormFlatPainter : public TkdBarCustomizingFormPainter {
 public:
  COLORREF BrushColor(const TkdBarManager* M, bool Selected) const override;
  COLORREF TextColor(const TkdBarManager* M, bool Selected) const override;
  void DrawFocused(HDC DC, const RECT& R) const override {}

 protected:
  int32_t GlyphColumnWidth(const RECT& R) const override { return R.bottom - R.top; }
  int32_t CaptionIndent(const RECT& R) const override { return (R.bottom - R.top) + 10; }
  void FillGlyphColumn(HDC DC, const TkdBarManager* M, const RECT& Column, bool Selected, bool HasImage) const override;
  void FrameSelected(HDC DC, const RECT& R) const override;
};

class TkdBarCustomizingFormOffice11Painter : public TkdBarCustomizingFormFlatPainter {
 public:
  COLORREF BrushColor(const TkdBarManager* M, bool Selected) const override;

 protected:
  void FillGlyphColumn(HDC DC, const TkdBarManager* M, const RECT& Column, bool Selected, bool HasImage) const override;
  int32_t EditCaptionExtra() const override { return 16; }
};

class TkdBarCustomizingFormXPPainter : public TkdBarCustomizingFormPainter {};

// The row painter that matches the manager's item painter.
const TkdBarCustomizingFormPainter* CustomizingFormPainterOf(const TkdBarManager* Manager);

class TkdBarCustomizingForm : public TForm {
  KLV_CLASS(TkdBarCustomizingForm, TForm)
 public:
  explicit TkdBarCustomizingForm(TkdBarManager* AManager);
  ~TkdBarCustomizingForm() override;

  TkdBarManager* GetBarManager() const { return FBarManager; }

  // ---- The notifications of the manager, its bars and items
  void RefreshAll();
  void BarRemoved(TkdBar* Bar);
  void BarChanged(TkdBar* Bar);
  void CommandsChanged();
  void SelectItem(TkdBarItem* Item, bool ForceCategorySwitch);
  void OptionsChanged();
  void HelpButtonChanged();
  // A command or group is going: no row may keep it.
  void ObjectRemoved(TObject* Object);

  // ---- Operations of the pages (the buttons call them)
  void UpdateBarButtons();
  void NewToolbar();
  void RenameToolbar();
  void DeleteToolbar();
  void ResetToolbar();
  void ToggleBar(int32_t Index);
  void SelectCategory(int32_t Index);
  void SelectCommand(int32_t Index);
  void UpdateStyle();
  // Shows the Toolbars, Commands or Options page.
  void ShowPage(int32_t Index);

  // ---- Design time (only while a form designer edits the manager; kdBarCustForm_Design.cpp)
  void CategoryAdd(bool InsertBefore);
  void CategoryRename();
  void CategoryToggleVisible();
  void CategorySetItemsVisible(TkdBarItemVisible Value);
  void CategoryDelete();
  void CommandAdd();
  void CommandDelete();
  void CommandsClear();
  // Swaps the selected command with its neighbour above (-1) or below (1) in the manager's
  // item order.
  void CommandMove(int32_t Direction);
  void CommandSubMenuEditor();
  void GroupAdd();
  void GroupDelete();
  void GroupItemsAdd();
  void GroupItemsDelete();
  // Moves the selected members (or, with the groups list active, the group) up or down.
  void GroupMove(int32_t Direction);
  void UpdateGroupButtons();
  void FillAllCommands();
  // While a command from the list is dragged at design time: the category under the screen
  // point, selected in the list (-1, with the command's own category selected, when there
  // is none); OverList tells whether the point is over the category list.
  int32_t CategoryDropAt(TkdBarItem* Item, POINT Screen, bool& OverList);
  void FillGroups();
  void FillGroupItems();
  TkcTabSheet* AllCommandsPage = nullptr;
  TkcTabSheet* GroupsPage = nullptr;
  kdbar::TCheckableButton* BCategoriesModify = nullptr;
  kdbar::TCheckableButton* BCommandsModify = nullptr;
  TPopupMenu* CategoriesMenu = nullptr;
  TPopupMenu* CommandsMenu = nullptr;
  TListBox* LBAllCommands = nullptr;
  TCheckBox* CBShortCutsOnly = nullptr;
  TListBox* LBGroups = nullptr;
  TListBox* LBGroupItems = nullptr;
  TButton* BGroupAdd = nullptr;
  TButton* BGroupDelete = nullptr;
  TButton* BGroupItemsAdd = nullptr;
  TButton* BGroupItemsDelete = nullptr;
  TButton* BMoveUp = nullptr;
  TButton* BMoveDown = nullptr;
  // The group-items list (rather than the groups list) was the one used last.
  bool GroupItemsActive = false;
  // The three column widths of the All commands page.
  int32_t AllCommandsColumns[3] = {0, 0, 0};

  // The controls, for the notifications and the tests.
  TkcPageControl* Pages = nullptr;
  TkcTabSheet* ToolbarsPage = nullptr;
  TkcTabSheet* CommandsPage = nullptr;
  TkcTabSheet* OptionsPage = nullptr;
  TLabel* LToolbars = nullptr;
  kdbar::TCheckListBox* LBToolbars = nullptr;
  TButton* BNew = nullptr;
  TButton* BRename = nullptr;
  TButton* BDelete = nullptr;
  TButton* BReset = nullptr;
  TLabel* LCategories = nullptr;
  TLabel* LCommands = nullptr;
  TListBox* LBCategories = nullptr;
  kdbar::TCommandsListBox* LBCommands = nullptr;
  TLabel* LDescriptionTitle = nullptr;
  TLabel* LDescription = nullptr;
  // Options: the standard panel and the personalized one, each with its own controls.
  struct TOptionControls {
    TPanel* Panel = nullptr;
    TCheckBox* LargeIcons = nullptr;
    TCheckBox* ShowHint = nullptr;
    TCheckBox* ShortCutInHint = nullptr;
    TLabel* AnimationsLabel = nullptr;
    TComboBox* Animations = nullptr;
  };
  TOptionControls Standard, Personalized;
  TGroupBox* GPersonalized = nullptr;
  TGroupBox* GOther = nullptr;
  TCheckBox* CBRecentFirst = nullptr;
  TCheckBox* CBFullMenusDelay = nullptr;
  TButton* BResetUsageData = nullptr;
  TButton* BHelp = nullptr;
  TButton* BClose = nullptr;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  void DoClose(TCloseAction& Action) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend void ShowCustomizingDialog(TkdBarManager* Manager, bool Show);
  void CreateToolbarsPage();
  void CreateCommandsPage();
  void CreateOptionsPage();
  void CreateOptionControls(TOptionControls& C, TWinControl* Parent, int32_t Top, bool Personalized);
  void CreateDesignPages();
  void DesignKeys(TObject* Sender, uint16_t& Key, TShiftState Shift);
  void DrawAllCommandsRow(TWinControl* Control, int32_t Index, TRect Rect, TOwnerDrawState State);
  TkdBarGroup* SelectedGroup() const;
  int32_t FGroupUpdateLock = 0;
  // The command or group being removed (the lists skip it while they are filled again).
  TObject* FRemoving = nullptr;
  void FillToolbars();
  void FillCategories();
  void FillCommands();
  void ReadOptions();
  void OptionClick(TObject* Sender);
  void AnimationChange(TObject* Sender);
  void CommandsMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y);
  void HelpClick(TObject* Sender);
  bool IsLiveBar(const TkdBar* Bar) const;
  int32_t CategoryIndexOfRow(int32_t Row) const;
  TkdBarManager* FBarManager = nullptr;
  bool FReadingOptions = false;
  bool FDestroying = false;
};

// Opens the dialog for the manager (raising its OnShowCustomizingForm first and disabling
// the forms of every manager) or closes it (enabling them again, raising
// OnHideCustomizingForm after). The manager's customizing mode calls it.
void ShowCustomizingDialog(TkdBarManager* Manager, bool Show);
// The open dialog, or none.
TkdBarCustomizingForm* CustomizingForm();

// What the manager, its bars and items tell the open dialog (nothing when none is open).
void CustomizingFormRefreshAll();
void CustomizingFormHelpButtonChanged();
void CustomizingFormBarRemoved(TkdBar* Bar);
void CustomizingFormBarChanged(TkdBar* Bar);
void CustomizingFormCommandsChanged();
void CustomizingFormSelectItem(TkdBarItem* Item, bool ForceCategorySwitch);
void CustomizingFormItemsChanged();
void CustomizingFormOptionsChanged();
void CustomizingFormItemCategoryChanged(TkdBarItem* Item);
void CustomizingFormItemRemoved(TkdBarItem* Item);
void CustomizingFormGroupsChanged(TkdBarGroup* RemovedGroup);
// The manager's form was shown or hidden: the dialog follows it.
void CustomizingFormFollowForm(HWND FormWindow, bool Visible);

// The window styles of the Customize dialog and the windows that go with it: a pop-up
// with a caption and a system menu, owned by Owner (when it has a window).
void ApplyCustomizingWindowStyle(TCreateParams& Params, HWND Owner);
// The OK (default) and Cancel (cancel, mrCancel) buttons of the dialogs that go with the
// Customize dialog, 75 by 23 and 6 pixels apart from Left.
void AddOKCancelButtons(TForm* Form, TWinControl* Parent, int32_t Left, int32_t Top, TButton*& OK, TButton*& Cancel);

// The name dialog for toolbars and categories: true with the new Name when OK was pressed.
// A toolbar name that another bar of the manager (not Bar) has already is refused with a
// message and the dialog stays open; an empty name cannot be confirmed.
enum TkdBarNameMode { nmAdd, nmInsert, nmRename };
bool EditBarOrCategoryName(std::string& Name, bool IsCategory, TkdBarNameMode Mode, TkdBarManager* Manager,
                           TkdBar* Bar);

class TkdBarNameEd : public TForm {
  KLV_CLASS(TkdBarNameEd, TForm)
 public:
  TkdBarNameEd(TComponent* AOwner, bool IsCategory, TkdBarNameMode Mode, TkdBarManager* Manager, TkdBar* Bar);
  TLabel* Label = nullptr;
  TEdit* Edit = nullptr;
  TButton* BOK = nullptr;
  TButton* BCancel = nullptr;

 private:
  void EditChange(TObject* Sender);
  void OKClick(TObject* Sender);
  bool FIsCategory;
  TkdBarManager* FManager;
  TkdBar* FBar;
};
