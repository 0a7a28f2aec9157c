// The mask column, the in-place editors of the tree list's columns and the edit style a
// tree list gives its in-place editors.
#pragma once

#include <string>

// The mask editor header builds on the text editor's.
#include "dataeditors/kdEditor.h"
#include "dataeditors/kdEditor_Text.h"
#include "dataeditors/kdEditor_Mask.h"
#include "treelist/kdTLClms_Columns.h"

class TkdInplaceTreeListTextEdit : public TkdInplaceTextEdit {
  KLV_CLASS(TkdInplaceTreeListTextEdit, TkdInplaceTextEdit)
 public:
  using TkdInplaceTextEdit::TkdInplaceTextEdit;
};

class TkdInplaceTreeListMaskEdit : public TkdInplaceMaskEdit {
  KLV_CLASS(TkdInplaceTreeListMaskEdit, TkdInplaceMaskEdit)
 public:
  using TkdInplaceMaskEdit::TkdInplaceMaskEdit;
};

// The style a tree list gives the in-place editors it hosts: what is not set on the style
// itself follows the tree list (no border over a grid, buttons by the look).
class TkdTreeListEditStyle : public TkdEditStyle {
  KLV_CLASS(TkdTreeListEditStyle, TkdEditStyle)
 public:
  TkdTreeListEditStyle(TkdInplaceEdit* AEdit, TCustomkdTreeList* ATreeList)
      : TkdEditStyle(AEdit), FTreeList(ATreeList) {}
  TCustomkdTreeList* GetTreeList() const { return FTreeList; }
  TColor InheritedBorderColor() const override { return clWindowFrame; }
  TkdEditBorderStyle InheritedBorderStyle() const override;
  TkdEditButtonViewStyle InheritedButtonStyle() const override;
  TkdEditButtonTransparence InheritedButtonTransparence() const override { return ebtNone; }
  TkdEditEdges InheritedEdges() const override { return kdAllEdges; }
  bool InheritedHotTrack() const override { return false; }
  bool InheritedShadow() const override { return false; }

 private:
  TCustomkdTreeList* FTreeList;
};

class TkdTreeListMaskColumn : public TkdTreeListColumn {
  KLV_CLASS(TkdTreeListMaskColumn, TkdTreeListColumn)
 public:
  explicit TkdTreeListMaskColumn(TComponent* AOwner) : TkdTreeListColumn(AOwner) {}

  TClass GetEditorClass() const override { return TkdInplaceTreeListMaskEdit::StaticClass(); }
  // From another mask column: the base properties and EditMask (not IgnoreMaskBlank).
  void Assign(TPersistent* Source) override;
  void RestoreDefaults() override;
  // The base set-up, then the mask and its blank rule for a mask editor.
  void InitEditor(TkdInplaceEdit* AEdit) override;

  const std::string& GetEditMask() const { return FEditMask; }
  void SetEditMask(const std::string& Value) { FEditMask = Value; }
  bool GetIgnoreMaskBlank() const { return FIgnoreMaskBlank; }
  void SetIgnoreMaskBlank(bool Value) { FIgnoreMaskBlank = Value; }

 private:
  std::string FEditMask;
  bool FIgnoreMaskBlank = false;
};
