// The mask column and the column editors.
#include "treelist/kdTLClms_Mask.h"

// Carries an edit mask from a column to the editor that opens on it: the column stores the mask,
// and InitEditor hands it over after the base set-up. The edit style reads border and buttons from
// its tree list when asked.
KLV_CLASS_IMPL(TkdInplaceTreeListTextEdit)
KLV_CLASS_IMPL(TkdInplaceTreeListMaskEdit)
KLV_CLASS_IMPL(TkdTreeListMaskColumn)
KLV_CLASS_IMPL(TkdTreeListEditStyle)

TkdEditBorderStyle TkdTreeListEditStyle::InheritedBorderStyle() const {
  // Without a tree list the border falls back to single.
  return FTreeList && FTreeList->GetShowGrid() ? xbsNone : xbsSingle;
}

TkdEditButtonViewStyle TkdTreeListEditStyle::InheritedButtonStyle() const {
  const TkdLookAndFeel Look = FTreeList ? FTreeList->GetLookAndFeel() : lfStandard;
  return Look == lfStandard ? bts3D : Look == lfFlat ? btsFlat : btsHotFlat;
}

void TkdTreeListMaskColumn::Assign(TPersistent* Source) {
  TkdTreeListColumn::Assign(Source);
  if (auto* M = dynamic_cast<TkdTreeListMaskColumn*>(Source)) FEditMask = M->FEditMask;
}

void TkdTreeListMaskColumn::RestoreDefaults() {
  TkdTreeListColumn::RestoreDefaults();
  FEditMask.clear();
}

void TkdTreeListMaskColumn::InitEditor(TkdInplaceEdit* AEdit) {
  TkdTreeListColumn::InitEditor(AEdit);
  // An editor of another kind keeps just the base set-up.
  if (auto* M = dynamic_cast<TkdInplaceMaskEdit*>(AEdit)) {
    M->SetEditMask(FEditMask);
    M->SetIgnoreMaskBlank(FIgnoreMaskBlank);
  }
}
