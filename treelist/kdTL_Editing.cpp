// TCustomkdTreeList and TCustomkdTreeListControl: in-place editing of one cell at a time.
#include "treelist/kdTL_Core.h"

void TCustomkdTreeList::DoEditing(TkdTreeListNode* Node, bool& Allow) { OnEditing(this, Node, Allow); }

void TCustomkdTreeList::DoEdited(TkdTreeListNode* Node) { OnEdited(this, Node); }

void TCustomkdTreeList::DoEditChange(TObject* Sender) { OnEditChange(Sender); }

void TCustomkdTreeList::DoEditValidate(TObject* Sender, std::string& ErrorText, bool& Accept) {
  OnEditValidate(Sender, ErrorText, Accept);
}
