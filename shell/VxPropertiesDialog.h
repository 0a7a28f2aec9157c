// VxPropertiesDialog: the properties of one or several shell items in a small dialog of
// our own: name, type, place, size, the times and the permissions of one item; for
// several, their count, kinds, common place and total size.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "classlib/Forms.h"
#include "shell/VxShellUtilities.h"

// One line of the dialog: caption and value (Windows-1251).
using TPropertyRow = std::pair<std::string, std::string>;

// What the dialog shows for the items, in the captions' language (0x0419 Russian, else
// English). A folder's size counts what it holds (symbolic links not followed); an item
// that is gone shows what is still known of it.
std::vector<TPropertyRow> PropertyRowsOf(const TNamespaceArray& Namespaces, LANGID Language);

class TVxPropertiesDialog : public TForm {
  KLV_CLASS(TVxPropertiesDialog, TForm)
 public:
  TVxPropertiesDialog(TComponent* AOwner, const TNamespaceArray& Namespaces);
  const std::vector<TPropertyRow>& Rows() const { return FRows; }

 private:
  std::vector<TPropertyRow> FRows;
};

// Shows the dialog modally (owned by Owner's form when there is one); false without items.
bool ShowPropertiesDialog(HWND Owner, const TNamespaceArray& Namespaces);
