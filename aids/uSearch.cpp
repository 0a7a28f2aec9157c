// The search dialog (see uSearch.h).
#include "aids/uSearch.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>
#include <vector>

#include "aids/DocumentSearch.h"

#include "classlib/Dialogs.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"

using namespace klv::aids;

// Builds the search dialog on one tab control whose two tabs share a single set of controls.
// tcSearchChange shows or hides the folder fields, sets the height and resets "from the cursor"
// whenever the page is set or changed. A caller fills the dialog with SetValues, shows it and
// reads it back with GetValues. OK goes through btSearchClick, which sets mrOk only when the
// checks pass, and FormCloseQuery then adds the search text to its history. ShiftOptions,
// OrderTabsAsShown and RememberInEdit are the hooks a derived dialog uses to add a second text.
KLV_CLASS_IMPL(TfmSearch)

namespace {
// The second page is 64 pixels taller, room for the folder rows that start at 226, below the last
// text option at 198.
constexpr int32_t kTextPageHeight = 330, kFilesPageHeight = 394;
constexpr int32_t kPageWidth = 420;
}  // namespace

// Makes the box and its label as two controls, both owned by the form, and records the pair for
// LabelOf. The body is in this source, so only the box types used here are instantiated.
template <class TBox>
TBox* TfmSearch::AddBox(const char* Name, const std::string& Caption, int32_t X, int32_t Y) {
  auto* Box = new TBox(this);
  Box->SetName(Name);
  Box->SetCaption("");
  Box->SetBounds(X, Y, 17, 17);
  Box->SetParent(tcSearch);
  auto* Label = new TLabel(this);
  // Skips the two-letter prefix: "rbForward" gives "lbForward". A Name of fewer than two
  // characters would be read past its end.
  Label->SetName(std::string("lb") + (Name + 2));
  Label->SetCaption(Caption);
  Label->SetBounds(X + 20, Y + 1, 170, 16);
  Label->SetFocusControl(Box);
  Label->SetParent(tcSearch);
  // The label acts as the box's own caption would: a check box toggles, a radio button
  // is checked.
  Label->OnClick = [Box](TObject*) {
    if (!Box->GetEnabled()) return;
    if constexpr (std::is_same_v<TBox, TCheckBox>) {
      Box->SetChecked(!Box->GetChecked());
      // The handler is run by hand so that a click on cbDir's label also enables the folder
      // fields.
      if (Box->OnClick) Box->OnClick(Box);
    } else {
      Box->SetChecked(true);
    }
  };
  FBoxLabels.emplace_back(Box, Label);
  return Box;
}

// Returns null for a control that AddBox did not make, such as edMask, so callers looping over
// mixed controls must test the result.
TLabel* TfmSearch::LabelOf(TControl* Box) const {
  for (const auto& [B, L] : FBoxLabels)
    if (B == Box) return L;
  return nullptr;
}

TfmSearch::TfmSearch(TComponent* AOwner) : TfmDialog(AOwner) {
  SetName("fmSearch");
  SetCaption(Cp1251("Поиск текста"));
  SetClientWidth(kPageWidth + 16);
  SetHeight(kTextPageHeight);
  HelpContext = 15;

  tcSearch = new TkcTabControl(this);
  tcSearch->SetName("tcSearch");
  // The height has to be set before this: the page takes it less 60, and its bottom anchor then
  // stretches it when tcSearchChange changes the form's height.
  tcSearch->SetBounds(8, 8, kPageWidth, GetClientHeight() - 60);
  tcSearch->SetAnchors(TAnchors{akLeft, akTop, akRight, akBottom});
  tcSearch->SetParent(this);
  tcSearch->GetTabs()->Add(Cp1251("Поиск текста"));
  tcSearch->GetTabs()->Add(Cp1251("Поиск в файлах"));
  // The handler uses controls that are made further down, so no page change may reach it before
  // the constructor has finished.
  tcSearch->OnChange = MakeEvent(this, &TfmSearch::tcSearchChange);

  lbSearchText = new TLabel(this);
  lbSearchText->SetName("lbSearchText");
  lbSearchText->SetCaption(Cp1251("Введите строку для &поиска"));
  lbSearchText->SetBounds(12, 34, 300, 16);
  lbSearchText->SetParent(tcSearch);
  peSearchText = NewPickEdit(this, tcSearch, "peSearchText", Bounds(12, 52, kPageWidth - 24, 21), 8);
  AsControl(peSearchText)->SetAnchors(TAnchors{akLeft, akTop, akRight});
  lbSearchText->SetFocusControl(AsControl(peSearchText));

  rbForward = AddBox<TRadioButton>("rbForward", Cp1251("Искать вп&еред"), 12, 84);
  rbForward->SetChecked(true);
  rbBackward = AddBox<TRadioButton>("rbBackward", Cp1251("Искать &назад"), 212, 84);
  cbCaseSensitive = AddBox<TCheckBox>("cbCaseSensitive", Cp1251("С уче&том регистра"), 12, 110);
  cbWholeWords = AddBox<TCheckBox>("cbWholeWords", Cp1251("Только слова це&ликом"), 12, 132);
  cbFromCursor = AddBox<TCheckBox>("cbFromCursor", Cp1251("С позиции &курсора"), 12, 154);
  cbSelectedOnly = AddBox<TCheckBox>("cbSelectedOnly", Cp1251("В&ыделенный текст"), 12, 176);
  cbRegularExpression = AddBox<TCheckBox>("cbRegularExpression", Cp1251("&Регулярные выражения"), 12, 198);

  cbDir = AddBox<TCheckBox>("cbDir", Cp1251("Искать в катало&ге"), 12, 226);
  cbDir->OnClick = MakeEvent(this, &TfmSearch::cbDirClick);
  lbDirectory = new TLabel(this);
  lbDirectory->SetName("lbDirectory");
  lbDirectory->SetCaption(Cp1251("Выбор директории"));
  lbDirectory->SetBounds(12, 252, 120, 16);
  lbDirectory->SetParent(tcSearch);
  // The edit runs from 136 to 136 + 272 = 408, which leaves the same 12 pixel margin as on the
  // left. The lambda reads beDirectory at click time, because the field is still null while the
  // edit is being made.
  beDirectory = NewButtonEdit(this, tcSearch, "beDirectory", Bounds(136, 249, kPageWidth - 148, 21),
                              [this] { beDirectoryButtonClick(AsControl(beDirectory), 0); });
  AsControl(beDirectory)->SetAnchors(TAnchors{akLeft, akTop, akRight});
  lbDirectory->SetFocusControl(AsControl(beDirectory));
  cbSubDirs = AddBox<TCheckBox>("cbSubDirs", Cp1251("Поиск в поддиректориях"), 12, 280);
  lbMask = new TLabel(this);
  lbMask->SetName("lbMask");
  lbMask->SetCaption(Cp1251("Маска поиска"));
  lbMask->SetBounds(212, 281, 90, 16);
  lbMask->SetParent(tcSearch);
  edMask = new TEdit(this);
  edMask->SetName("edMask");
  edMask->SetBounds(306, 278, kPageWidth - 318, 21);
  edMask->SetParent(tcSearch);
  lbMask->SetFocusControl(edMask);

  // "&OK" searches, "От&мена" (the base's close button) cancels.
  btSearch = AddConfirmButton("btSearch", "&OK", mrNone);
  // The button carries mrNone, so a press does not close the dialog by itself; the handler
  // decides.
  btSearch->OnClick = MakeEvent(this, &TfmSearch::btSearchClick);

  OnKeyDown = MakeEvent(this, &TfmSearch::FormKeyDown);
  OnCloseQuery = MakeEvent(this, &TfmSearch::FormCloseQuery);
  OnShow = MakeEvent(this, &TfmSearch::FormShow);
  OnCreate = [this](TObject*) { tcSearchChange(tcSearch); };
  // Disables the folder fields to match the unchecked cbDir. It needs all of them made and
  // cbSubDirs' label recorded.
  cbDirClick(cbDir);
  OrderTabsAsShown();
}

// Only controls whose top is below the search text's top move, so that text and the label above it
// stay. With a Delta of 40, rbForward goes from 84 to 124 and the text page from 330 to 370.
// Fields added under the search text before this call move too.
void TfmSearch::ShiftOptions(int32_t Delta) {
  for (int32_t I = 0; I < tcSearch->GetControlCount(); ++I) {
    TControl* C = tcSearch->GetControl(I);
    if (C->GetTop() > AsControl(peSearchText)->GetTop()) C->SetTop(C->GetTop() + Delta);
  }
  ExtraHeight += Delta;
  tcSearchChange(tcSearch);
}

void TfmSearch::OrderTabsAsShown() {
  std::vector<TWinControl*> Fields;
  for (int32_t I = 0; I < tcSearch->GetControlCount(); ++I)
    if (auto* W = dynamic_cast<TWinControl*>(tcSearch->GetControl(I))) Fields.push_back(W);
  // A field stands in the row of another when their tops are close (a check box beside a
  // taller edit box starts a few pixels lower).
  std::stable_sort(Fields.begin(), Fields.end(), [](TWinControl* A, TWinControl* B) {
    // cbSubDirs at 280 and edMask at 278 count as one row and are ordered by their left edges.
    // Separate rows must stay more than 6 apart: tops such as 0, 5 and 10 would give the sort a
    // contradictory order.
    if (std::abs(A->GetTop() - B->GetTop()) > 6) return A->GetTop() < B->GetTop();
    return A->GetLeft() < B->GetLeft();
  });
  for (size_t I = 0; I < Fields.size(); ++I) Fields[I]->SetTabOrder(static_cast<int32_t>(I));
}

int32_t TfmSearch::GetPage() const { return std::max(tcSearch->GetTabIndex(), 0); }

// A page that does not exist becomes 0, as page 1 does in a dialog with one tab. The layout runs
// even when the page stays the same, so "from the cursor" is reset here; set that value after the
// page.
void TfmSearch::SetPage(int32_t Page) {
  if (Page < 0 || Page >= tcSearch->GetTabs()->GetCount()) Page = 0;
  tcSearch->SetTabIndex(Page);
  tcSearchChange(tcSearch);
}

void TfmSearch::tcSearchChange(TObject*) {
  const bool Files = GetPage() == FindInFilesPage && tcSearch->GetTabs()->GetCount() > 1;
  cbFromCursor->SetChecked(!Files);
  for (TControl* C : {static_cast<TControl*>(cbDir), static_cast<TControl*>(cbSubDirs),
                      static_cast<TControl*>(AsControl(beDirectory)), static_cast<TControl*>(edMask)}) {
    C->SetVisible(Files);
    // The edits have no entry in FBoxLabels; their labels are switched separately below.
    if (TLabel* L = LabelOf(C)) L->SetVisible(Files);
  }
  lbDirectory->SetVisible(Files);
  lbMask->SetVisible(Files);
  SetHeight((Files ? kFilesPageHeight : kTextPageHeight) + ExtraHeight);
  // Before the form is visible this is skipped, and FormShow gives the focus instead.
  if (GetVisible() && AsControl(peSearchText)->CanFocus()) AsControl(peSearchText)->SetFocus();
}

// Copies the state of cbDir instead of toggling, so it can be called at any time and more than
// once.
void TfmSearch::cbDirClick(TObject*) {
  const bool On = cbDir->GetChecked();
  for (TControl* C : {static_cast<TControl*>(lbDirectory), static_cast<TControl*>(AsControl(beDirectory)),
                      static_cast<TControl*>(cbSubDirs), static_cast<TControl*>(LabelOf(cbSubDirs)),
                      static_cast<TControl*>(lbMask), static_cast<TControl*>(edMask)})
    C->SetEnabled(On);
}

void TfmSearch::beDirectoryButtonClick(TObject*, int32_t) {
  if (!PickFolder) return;
  const std::string Typed = EditText(beDirectory);
  std::string Chosen;
  // A picker that returns false leaves the typed folder as it was.
  if (PickFolder(DirectoryExists(Typed) ? Typed : std::string(), Chosen)) SetEditText(beDirectory, Chosen);
}

void TfmSearch::btSearchClick(TObject*) {
  const std::string Refusal = CheckSearchDialog(GetValues(), GetPage());
  if (Refusal.empty()) {
    SetModalResult(mrOk);
    return;
  }
  MessageDlg(Refusal, mtInformation, TMsgDlgButtons{mbOK}, 0);
  // With a search text present, the refusal is taken to be about the folder.
  TWinControl* Mend = GetSearchText().empty() ? AsControl(peSearchText) : AsControl(beDirectory);
  if (Mend->CanFocus()) Mend->SetFocus();
}

void TfmSearch::FormKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  if (!Shift.Contains(ssAlt) || (Key != VK_LEFT && Key != VK_RIGHT)) return;
  const int32_t Count = tcSearch->GetTabs()->GetCount();
  if (Count < 2) return;
  // Going left adds Count - 1 instead of subtracting 1, which keeps the sum from going negative:
  // from page 0 of 2, (0 + 1) % 2 is 1.
  SetPage((GetPage() + (Key == VK_RIGHT ? 1 : Count - 1)) % Count);
  // Zero marks the key as handled, so the focused edit does not move its caret as well.
  Key = 0;
}

void TfmSearch::RememberInEdit(TkdPickEdit* Edit) {
  std::vector<std::string> Items = PickItems(Edit);
  const std::string Shown = RememberSearchText(Items, EditText(Edit));
  SetPickItems(Edit, Items);
  // The text goes back last, so it stands whatever refilling the list did to it.
  SetEditText(Edit, Shown);
}

// Only records the text; CanClose is left alone, so closing is not stopped here. Cancelling or an
// empty text changes nothing.
void TfmSearch::FormCloseQuery(TObject*, bool&) {
  if (GetModalResult() != mrOk || GetSearchText().empty()) return;
  RememberInEdit(peSearchText);
}

void TfmSearch::FormShow(TObject*) {
  if (AsControl(peSearchText)->CanFocus()) AsControl(peSearchText)->SetFocus();
}

bool TfmSearch::GetBackwards() const { return rbBackward->GetChecked(); }
// Checks the wanted button of the pair and leaves it to the group to clear the other; unchecking
// one would leave no direction chosen.
void TfmSearch::SetBackwards(bool Value) {
  if (Value)
    rbBackward->SetChecked(true);
  else
    rbForward->SetChecked(true);
}
bool TfmSearch::GetCaseSensitive() const { return cbCaseSensitive->GetChecked(); }
void TfmSearch::SetCaseSensitive(bool Value) { cbCaseSensitive->SetChecked(Value); }
bool TfmSearch::GetFromCursor() const { return cbFromCursor->GetChecked(); }
void TfmSearch::SetFromCursor(bool Value) { cbFromCursor->SetChecked(Value); }
bool TfmSearch::GetSelectedOnly() const { return cbSelectedOnly->GetChecked(); }
void TfmSearch::SetSelectedOnly(bool Value) { cbSelectedOnly->SetChecked(Value); }
bool TfmSearch::GetRegularExpression() const { return cbRegularExpression->GetChecked(); }
void TfmSearch::SetRegularExpression(bool Value) { cbRegularExpression->SetChecked(Value); }
bool TfmSearch::GetWholeWords() const { return cbWholeWords->GetChecked(); }
void TfmSearch::SetWholeWords(bool Value) { cbWholeWords->SetChecked(Value); }
std::string TfmSearch::GetSearchText() const { return EditText(peSearchText); }
void TfmSearch::SetSearchText(const std::string& Value) { SetEditText(peSearchText, Value); }
std::string TfmSearch::GetSearchTextHistory() const { return HistoryText(PickItems(peSearchText)); }
void TfmSearch::SetSearchTextHistory(const std::string& Value) { SetPickItems(peSearchText, HistoryItems(Value)); }

void TfmSearch::SetValues(const TSearchDialogValues& V) {
  SetBackwards(V.Backwards);
  SetCaseSensitive(V.CaseSensitive);
  SetFromCursor(V.FromCursor);
  SetSelectedOnly(V.SelectedOnly);
  SetRegularExpression(V.RegularExpression);
  cbDir->SetChecked(V.InFolder);
  // Brings the enabled state of the folder fields in line with the value just set.
  cbDirClick(cbDir);
  cbSubDirs->SetChecked(V.SubFolders);
  SetEditText(beDirectory, V.Folder);
  SetPickItems(peSearchText, V.SearchHistory);
  SetSearchText(V.SearchText);
  edMask->SetText(V.FileMask);
  SetWholeWords(V.WholeWords);
}

// Leaves the replacement fields of the result at their defaults. The history is the whole list,
// not the ten items GetSearchTextHistory writes.
TSearchDialogValues TfmSearch::GetValues() const {
  TSearchDialogValues V;
  V.Backwards = GetBackwards();
  V.CaseSensitive = GetCaseSensitive();
  V.FromCursor = GetFromCursor();
  V.SelectedOnly = GetSelectedOnly();
  V.RegularExpression = GetRegularExpression();
  V.WholeWords = GetWholeWords();
  V.InFolder = cbDir->GetChecked();
  V.SubFolders = cbSubDirs->GetChecked();
  V.Folder = EditText(beDirectory);
  V.SearchText = GetSearchText();
  V.FileMask = edMask->GetText();
  V.SearchHistory = PickItems(peSearchText);
  return V;
}
