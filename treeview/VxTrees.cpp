// The tree view: construction and destruction, settings, states, update suspension and
// the option, colour and scroll-bar objects.
#include "treeview/VxTrees.h"

#include "classlib/ImageList.h"
#include "classlib/Strings.h"

KLV_CLASS_IMPL(TBaseVxTree)
KLV_CLASS_IMPL(TCustomVxTreeOptions)
KLV_CLASS_IMPL(TCustomStringTreeOptions)
KLV_CLASS_IMPL(TStringTreeOptions)
KLV_CLASS_IMPL(TVxColors)
KLV_CLASS_IMPL(TScrollBarOptions)
KLV_CLASS_IMPL(EVxTreeError)

struct TBaseVxTree::TNodePool {};

TBaseVxTree::TBaseVxTree(TComponent* AOwner) : TCustomControl(AOwner) {
  FColors = std::make_unique<TVxColors>(this);
  FScrollBarOptions = std::make_unique<TScrollBarOptions>(this);
  FOptions = std::make_unique<TCustomVxTreeOptions>(this);
  FHeader = std::make_unique<TVxHeader>(this);
}
TBaseVxTree::~TBaseVxTree() {}
void TBaseVxTree::BeforeDestruction() { TCustomControl::BeforeDestruction(); }

TCustomVxTreeOptions::TCustomVxTreeOptions(TBaseVxTree* AOwner) : FOwner(AOwner) {}
TCustomVxTreeOptions::~TCustomVxTreeOptions() {}
TCustomStringTreeOptions::TCustomStringTreeOptions(TBaseVxTree* AOwner) : TCustomVxTreeOptions(AOwner) {}
TVxColors::TVxColors(TBaseVxTree* AOwner) : FOwner(AOwner) {}
TScrollBarOptions::TScrollBarOptions(TBaseVxTree* AOwner) : FOwner(AOwner) {}
