// The pieces the explorer tree is built with for its header: the detail column, the
// header class, the per-node column memory, the (empty) column menu, and the context
// menu manager's state.
#include "shell/VxExplorerTree.h"

KLV_CLASS_IMPL(TKETColumn)
KLV_CLASS_IMPL(TKETHeader)
KLV_CLASS_IMPL(TColumnMenu)

namespace {

struct TDetailColumn {
  const char16_t* Text;
  int32_t Width;
};
constexpr TDetailColumn DetailColumns[10] = {
    {u"Name", 180},    {u"Size", 96},       {u"Type", 120}, {u"Modified", 120}, {u"Accessed", 180},
    {u"Created", 120}, {u"Attributes", 60}, {u"Path", 150}, {u"DOS Name", 80},  {u"Custom", 80}};

}  // namespace

TKETColumn::TKETColumn(TCollection* ACollection) : TVxTreeColumn(ACollection) {
  SetText(u"Name");
  SetWidth(200);
}

void TKETColumn::SetColumnDetails(TColumnDetails Value) {
  // Shell columns are the folder's own: a detail kind set on one makes it a custom column.
  auto* Tree = Owner() ? dynamic_cast<TCustomVxExplorerTree*>(Owner()->Header()->Treeview()) : nullptr;
  if (Tree && Tree->GetColumnDetails() == cdShellColumns) {
    FColumnDetails = cdCustom;
    return;
  }
  if (Value == FColumnDetails) return;
  FColumnDetails = Value;
  SetText(DetailColumns[Value].Text);
  SetWidth(DetailColumns[Value].Width);
}

TColumnMenu::TColumnMenu(TCustomVxExplorerTree* ATree) : TPopupMenu(ATree), FTree(ATree) {}
