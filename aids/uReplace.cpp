// The replace dialog (see uReplace.h).
#include "aids/uReplace.h"

#include "aids/DocumentSearch.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"

using namespace klv::aids;

KLV_CLASS_IMPL(TfmReplace)

TfmReplace::TfmReplace(TComponent* AOwner) : TfmSearch(AOwner) {
  SetName("fmReplace");
  SetCaption(Cp1251("Замена текста"));
  // One page: the replacement belongs to the text in this document only.
  tcSearch->GetTabs()->Clear();
  tcSearch->GetTabs()->Add(Cp1251("Замена текста"));

  lbReplaceText = new TLabel(this);
  lbReplaceText->SetName("lbReplaceText");
  lbReplaceText->SetCaption(Cp1251("&Заменить на"));
  lbReplaceText->SetParent(tcSearch);
  // The options move down to make room for the replacement under the search text.
  TWinControl* Search = AsControl(peSearchText);
  const int32_t Top = Search->GetTop() + Search->GetHeight();
  ShiftOptions(46);
  lbReplaceText->SetBounds(12, Top + 6, 300, 16);
  peReplaceText = NewPickEdit(this, tcSearch, "peReplaceText", Bounds(12, Top + 24, Search->GetWidth(), 21), 8);
  AsControl(peReplaceText)->SetAnchors(TAnchors{akLeft, akTop, akRight});
  lbReplaceText->SetFocusControl(AsControl(peReplaceText));
  // The replacement was made last, but stands under the search text: Tab reaches it next.
  OrderTabsAsShown();
  OnCloseQuery = MakeEvent(this, &TfmReplace::ReplaceCloseQuery);
}

std::string TfmReplace::GetReplaceText() const { return EditText(peReplaceText); }
void TfmReplace::SetReplaceText(const std::string& Value) { SetEditText(peReplaceText, Value); }
std::string TfmReplace::GetReplaceTextHistory() const { return HistoryText(PickItems(peReplaceText)); }
void TfmReplace::SetReplaceTextHistory(const std::string& Value) { SetPickItems(peReplaceText, HistoryItems(Value)); }

void TfmReplace::SetValues(const TSearchDialogValues& V) {
  TfmSearch::SetValues(V);
  SetPickItems(peReplaceText, V.ReplaceHistory);
  SetReplaceText(V.ReplaceText);
}

TSearchDialogValues TfmReplace::GetValues() const {
  TSearchDialogValues V = TfmSearch::GetValues();
  V.ReplaceText = GetReplaceText();
  V.ReplaceHistory = PickItems(peReplaceText);
  return V;
}

void TfmReplace::ReplaceCloseQuery(TObject* Sender, bool& CanClose) {
  FormCloseQuery(Sender, CanClose);
  if (GetModalResult() == mrOk && !GetReplaceText().empty()) RememberInEdit(peReplaceText);
}
