// The tree-view combo: a combo whose drop-down is a tree of nodes. Picking a node makes
// its text the item's text; the node's image can show in the field. The drop-down can be
// sized by a grip and closed by a button in its frame; a click on the item opens a
// "Select item" dialog with a copy of the tree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bars/kdBarEditItems.h"
#include "classlib/ComCtrls_Tree.h"
#include "classlib/Forms.h"
#include "classlib/StdCtrls.h"

class TkdBarTreeViewCombo;

// The tree of the combo: the popup one (never takes the focus, framed by the painter) or
// the dialog's copy.
class TkdBarTreeView : public TCustomTreeView {
  KLV_CLASS(TkdBarTreeView, TCustomTreeView)
 public:
  static constexpr int32_t kMinSize = 100;
  TkdBarTreeView(TComponent* AOwner, TkdBarTreeViewCombo* Combo, bool Popup);
  ~TkdBarTreeView() override;

  bool IsPopup() const { return FPopup; }
  TkdBarTreeViewCombo* Combo() const { return FCombo; }
  // Depth first, each node before its children, without regard to case; none.
  TTreeNode* FindNodeByText(const std::string& Text) const;
  // Chooses the selected node when there is one and the combo allows it: in the popup it
  // becomes the combo's node and the menus close; in the dialog the dialog closes with OK.
  void ChooseSelected();
  void SetFocus() override;
  void SetBounds(int32_t ALeft, int32_t ATop, int32_t AWidth, int32_t AHeight) override;

  // The frame: where the grip hangs and the close button lies (window coordinates).
  int32_t GetGripCorner() const { return FCorner; }
  const RECT& GetGripRect() const { return FGripRect; }
  const RECT& GetCloseButtonRect() const { return FCloseButtonRect; }
  void SetFrameParts(int32_t Corner, const RECT& Grip, const RECT& CloseButton);
  bool IsOverCloseButton() const { return FOverCloseButton; }
  bool IsTrackingCloseButton() const { return FTrackingCloseButton; }
  // The position code of a window point: the grip corner's sizing code in the grip, the
  // border code over the close button (the popup on top, nobody else capturing), else
  // none (0) for the tree's own answer.
  int32_t FrameHitTest(POINT WindowPoint, bool OnTop, bool OthersCapture);

 protected:
  void CreateParams(TCreateParams& Params) override;
  void Dispatch(TMessage& Message) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DblClick() override;
  void Change(TTreeNode* Node) override;
  void Delete(TTreeNode* Node) override;
  void NodeChanged(TTreeNode* Node) override;
  void ImagesChanged() override;

 private:
  friend class TkdBarTreeViewCombo;
  bool OnNodePart(int32_t X, int32_t Y);
  // Closes the open drop-down and the menus.
  void CloseDropDown();
  void SetOverCloseButton(bool Value);
  void RepaintFrame();
  TkdBarTreeViewCombo* FCombo;
  bool FPopup;
  int32_t FCorner = -1;
  RECT FGripRect{0, 0, 0, 0};
  RECT FCloseButtonRect{0, 0, 0, 0};
  bool FOverCloseButton = false;
  bool FTrackingCloseButton = false;
  bool FDoubleClicked = false;
};

using TkdBarTreeViewComboCanSelectNodeEvent =
    TDelegate<void(TkdBarTreeViewCombo* Sender, TTreeNode* Node, bool& CanSelect)>;

class TkdBarTreeViewCombo : public TCustomkdBarCombo {
  KLV_CLASS(TkdBarTreeViewCombo, TCustomkdBarCombo)
 public:
  explicit TkdBarTreeViewCombo(TComponent* AOwner);
  ~TkdBarTreeViewCombo() override;

  // The popup tree (none once someone else freed it).
  TkdBarTreeView* GetTreeView() const { return FTree; }
  TTreeNodes* GetItems() const;
  bool GetAllowResizing() const { return FAllowResizing; }
  void SetAllowResizing(bool Value) { FAllowResizing = Value; }
  bool GetChooseByDblClick() const { return FChooseByDblClick; }
  void SetChooseByDblClick(bool Value) { FChooseByDblClick = Value; }
  bool GetFullExpand() const { return FFullExpand; }
  void SetFullExpand(bool Value) { FFullExpand = Value; }
  // The popup tree's size, at least 100 each way.
  int32_t GetDropDownWidth() const;
  void SetDropDownWidth(int32_t Value);
  int32_t GetDropDownHeight() const;
  void SetDropDownHeight(int32_t Value);
  TCustomImageList* GetImages() const;
  void SetImages(TCustomImageList* Value);
  TCustomImageList* GetStateImages() const;
  void SetStateImages(TCustomImageList* Value);
  // Kept in the popup tree.
  int32_t GetIndent() const { return FTree ? FTree->GetIndent() : 0; }
  void SetIndent(int32_t Value) {
    if (FTree) FTree->SetIndent(Value);
  }
  bool GetShowButtons() const { return FTree && FTree->GetShowButtons(); }
  void SetShowButtons(bool Value) {
    if (FTree) FTree->SetShowButtons(Value);
  }
  bool GetShowLines() const { return FTree && FTree->GetShowLines(); }
  void SetShowLines(bool Value) {
    if (FTree) FTree->SetShowLines(Value);
  }
  bool GetShowRoot() const { return FTree && FTree->GetShowRoot(); }
  void SetShowRoot(bool Value) {
    if (FTree) FTree->SetShowRoot(Value);
  }
  TSortType GetSortType() const { return FTree ? FTree->GetSortType() : TSortType::stNone; }
  void SetSortType(TSortType Value) {
    if (FTree) FTree->SetSortType(Value);
  }
  bool GetShowImageInEdit() const { return FShowImageInEdit; }
  void SetShowImageInEdit(bool Value);
  bool ShowsImage() const;

  TTreeNode* GetSelectedNode() const { return FSelectedNode; }
  void SetSelectedNode(TTreeNode* Node);
  // Selects the node of the new text (none), then sets it; while loading only remembered.
  void SetText(const std::string& Value) override;
  void Loaded() override;

  bool CheckKeyForDropDownWindow(uint16_t Key, TShiftState Shift) override;
  HWND GetDropDownWindow() override;
  void DropDown(int32_t X, int32_t Y) override;
  // The "Select item" dialog (only without OnClick and when not read-only).
  void DoClick() override;
  // The field: the node's images, then its text.
  void DrawText(HDC DC, const RECT& R, bool Editing, const std::string& EditText);
  // The view being edited starts or stops: the popup tree selects the combo's node.
  void EditingChanged(bool Editing);
  using TCustomkdBarCombo::EditingView;

  TkdBarTreeViewComboCanSelectNodeEvent OnCanSelectNode;

  // Tests drive the dialog through this instead of a modal loop.
  static std::function<void(TForm&)> TestDriver;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TkdBarTreeView;
  void UpdateText();
  void NodeDeleted(TTreeNode* Node);
  void NodeUpdated(TTreeNode* Node);
  void TreeImagesChanged();
  TkdBarTreeView* FTree = nullptr;  // owned as a component
  TTreeNode* FSelectedNode = nullptr;
  std::string FLoadedText;
  bool FHasLoadedText = false;
  bool FUpdating = false;
  bool FAllowResizing = true;
  bool FChooseByDblClick = true;
  bool FFullExpand = false;
  bool FShowImageInEdit = true;
};

class TkdBarTreeViewComboControl : public TCustomkdBarComboControl {
  KLV_CLASS(TkdBarTreeViewComboControl, TCustomkdBarComboControl)
 public:
  using TCustomkdBarComboControl::TCustomkdBarComboControl;
  TkdBarTreeViewCombo* TreeCombo() const;
  // With the image shown (not on a rotated toolbar) at least the images' height + 6.
  int32_t GetHeight() override;
  void SetEditing(bool Value) override;
  void DrawValue(HDC DC, const RECT& R) const override;
};
