// The search windows' data editors (see uSearchEdits.h).
#include "aids/uSearchEdits.h"

#include "classlib/Strings.h"
#include "dataeditors/kdEditor.h"

namespace {
// Makes the editors and reads or writes them through free functions, so that callers need only the
// forward declarations of the editor classes. Each New function creates its editor under Owner,
// passes it through Place for name, bounds and parent, and then adds its own settings. The
// remaining functions forward to the editor or copy its list.
template <class T>
T* Place(T* Edit, TWinControl* Parent, const char* Name, const TRect& Bounds) {
  Edit->SetName(Name);
  Edit->SetBounds(Bounds.left, Bounds.top, Bounds.right - Bounds.left, Bounds.bottom - Bounds.top);
  Edit->SetParent(Parent);
  return Edit;
}
}  // namespace

TkdPickEdit* NewPickEdit(TComponent* Owner, TWinControl* Parent, const char* Name, const TRect& Bounds,
                         int32_t DropDownRows) {
  auto* Edit = Place(new TkdPickEdit(Owner), Parent, Name, Bounds);
  Edit->SetDropDownRows(DropDownRows);
  // Typing does not drop the earlier texts down: Enter after a typed text presses the
  // dialog's OK instead of closing a list that typing opened. The button and Alt+Down
  // still open it.
  Edit->SetImmediateDropDown(false);
  return Edit;
}

TkdButtonEdit* NewButtonEdit(TComponent* Owner, TWinControl* Parent, const char* Name, const TRect& Bounds,
                             std::function<void()> OnButton) {
  auto* Edit = Place(new TkdButtonEdit(Owner), Parent, Name, Bounds);
  // The callback is copied into the handler, so it must not refer to anything that dies before the
  // editor. An empty callback makes the button do nothing.
  Edit->OnButtonClick = [OnButton](TObject*, int32_t) {
    if (OnButton) OnButton();
  };
  return Edit;
}

TkdSpinEdit* NewSpinEdit(TComponent* Owner, TWinControl* Parent, const char* Name, const TRect& Bounds) {
  return Place(new TkdSpinEdit(Owner), Parent, Name, Bounds);
}

// The conversion to the base class needs the full class definition, which callers do not have.
TWinControl* AsControl(TkdPickEdit* Edit) { return Edit; }
TWinControl* AsControl(TkdButtonEdit* Edit) { return Edit; }
TWinControl* AsControl(TkdSpinEdit* Edit) { return Edit; }

std::string EditText(const TkdPickEdit* Edit) { return Edit->GetText(); }
void SetEditText(TkdPickEdit* Edit, const std::string& Text) { Edit->SetText(Text); }
std::string EditText(const TkdButtonEdit* Edit) { return Edit->GetText(); }
void SetEditText(TkdButtonEdit* Edit, const std::string& Text) { Edit->SetText(Text); }
int32_t SpinValue(TkdSpinEdit* Edit) { return int32_t(Edit->GetValue()); }
void SetSpinValue(TkdSpinEdit* Edit, int32_t Value) { Edit->SetIntValue(Value); }

// Returns a copy, so the caller can change it or pass it back to SetPickItems, which clears the
// editor's own list first.
std::vector<std::string> PickItems(const TkdPickEdit* Edit) {
  std::vector<std::string> Items;
  TStrings* List = Edit->GetItems();
  for (int32_t I = 0; I < List->GetCount(); ++I) Items.push_back(List->Get(I));
  return Items;
}

void SetPickItems(TkdPickEdit* Edit, const std::vector<std::string>& Items) {
  TStrings* List = Edit->GetItems();
  // Brackets the clearing and refilling as one update.
  List->BeginUpdate();
  List->Clear();
  for (const std::string& S : Items) List->Add(S);
  List->EndUpdate();
}
