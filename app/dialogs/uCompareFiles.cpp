// The comparison dialog (see uCompareFiles.h). The documents are opened and laid out by
// the main window (a message it handles at once, before the send returns); the marks are
// made and cleared there too, the dialog only chooses, checks and reports.
#include "app/dialogs/uCompareFiles.h"

#include <memory>

#include "aids/DialogControls.h"
#include "aids/uFindInFilesWait.h"
#include "app/services/KLVProgram.h"
#include "classlib/Dialogs.h"
#include "classlib/Format.h"
#include "classlib/ImageList.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "dataeditors/kdEditor.h"
#include "platform/CodePages.h"

KLV_CLASS_IMPL(TfmCompareFiles)

namespace {

constexpr TColor kEqualLinesColor = TColor(0x0000D500);

// Whether two picker texts name the same document, by the rule of document keys: untitled
// captions (and blank texts) without regard to case, paths exactly, as the file system
// compares them.
bool SameDocumentKey(const std::string& A, const std::string& B) {
  const bool UA = IsUntitledKey(A), UB = IsUntitledKey(B);
  if (UA != UB) return false;
  return UA ? klv::platform::Cp1251SameText(A, B) : A == B;
}

// A label of fixed width (the results are fitted to it, not it to them).
TLabel* AddLabel(TForm* Form, const char* Name, const std::string& Caption, int32_t X, int32_t Y, int32_t W) {
  TLabel* L = klv::aids::AddDialogLabel(Form, Name, Caption, X, Y, W);
  L->SetAutoSize(false);
  L->SetBounds(X, Y, W, 17);  // the width the caption had shrunk it to
  return L;
}

TSpeedButton* AddButton(TForm* Form, const char* Name, const std::string& Hint, int32_t X, int32_t Y) {
  auto* B = new TSpeedButton(Form);
  B->SetName(Name);
  B->SetBounds(X, Y, 23, 22);
  B->SetHint(Hint);
  B->SetParent(Form);
  return B;
}

}  // namespace

TfmCompareFiles::TfmCompareFiles(TComponent* AOwner, ICompareFilesHost* AHost) : TfmDialog(AOwner), FMainForm(AHost) {
  SetName("fmCompareFiles");
  SetCaption(Cp1251("Сравнение файлов"));
  SetClientWidth(420);
  SetClientHeight(224);
  HelpContext = 17;

  Label1 = AddLabel(this, "Label1", Cp1251("Выберите документы"), 12, 10, 360);
  Label1->GetFont()->SetStyle(TFontStyles{fsBold});
  auto AddPicker = [this](const char* Name, int32_t Top) {
    auto* P = new TkdPickEdit(this);
    P->SetName(Name);
    P->SetBounds(12, Top, 366, 21);
    P->SetDropDownListStyle(true);
    P->SetSorted(true);
    P->SetParent(this);
    return P;
  };
  cbDoc1 = AddPicker("cbDoc1", 30);
  cbDoc2 = AddPicker("cbDoc2", 56);
  sbOpen1 = AddButton(this, "sbOpen1", Cp1251("Выбрать файл"), 384, 29);
  sbOpen2 = AddButton(this, "sbOpen2", Cp1251("Выбрать файл"), 384, 55);
  // The picture of the main window's open command; without one, three dots.
  for (TSpeedButton* B : {sbOpen1, sbOpen2}) {
    const bool Picture = FMainForm && FMainForm->DrawOpenCommandPicture(B->GetGlyph());
    if (!Picture) B->SetCaption("...");
  }
  sbOpen1->OnClick = MakeEvent(this, &TfmCompareFiles::sbOpen1Click);
  sbOpen2->OnClick = MakeEvent(this, &TfmCompareFiles::sbOpen2Click);

  Label2 = AddLabel(this, "Label2", Cp1251("Анализ"), 12, 92, 360);
  Label2->GetFont()->SetStyle(TFontStyles{fsBold});
  lbFilesText = AddLabel(this, "lbFilesText", "...", 12, 114, 366);
  lbLines = AddLabel(this, "lbLines", "...", 12, 136, 366);
  for (TLabel* L : {lbFilesText, lbLines}) L->SetTransparent(false);
  sbClearHighlight =
      AddButton(this, "sbClearHighlight", Cp1251("Убрать подсветку одинаковых строк во всех формах"), 384, 133);
  sbClearHighlight->SetCaption("X");
  sbClearHighlight->OnClick = MakeEvent(this, &TfmCompareFiles::sbClearHighlightClick);

  // The comparison runs without closing the dialog: several can run in one showing.
  btCompare = AddConfirmButton("btCompare", Cp1251("Ср&авнить"), mrNone);
  btCompare->OnClick = MakeEvent(this, &TfmCompareFiles::btCompareClick);
  OnCreate = MakeEvent(this, &TfmCompareFiles::FormCreate);
}

void TfmCompareFiles::FormCreate(TObject*) {
  lbLines->SetColor(kEqualLinesColor);
  lbLines->GetFont()->SetColor(clWindowText);
}

void TfmCompareFiles::FillDocumentLists(bool Select) {
  if (!FMainForm) return;
  const std::vector<std::string> Keys = SplitDocumentKeys(FMainForm->ListOpenDocuments());
  FKeys.insert(FKeys.end(), Keys.begin(), Keys.end());
  for (TkdPickEdit* P : {cbDoc1, cbDoc2}) {
    const std::string Text = P->GetText();
    {
      TStrings* Items = P->GetItems();
      TUpdateScope Batch(Items);
      Items->Clear();
      for (const std::string& Key : Keys) Items->Add(klv::platform::FileNameShown(Key));
    }
    if (!Select) P->SetText(Text);
  }
  if (Select && cbDoc1->GetItems()->GetCount() > 0) {
    cbDoc1->SetText(cbDoc1->GetItems()->Get(0));
    cbDoc2->SetText(cbDoc2->GetItems()->Get(cbDoc2->GetItems()->GetCount() - 1));
    // The keys behind those texts (the list is sorted): of keys that show alike, the first
    // goes to the first picker and the last to the second, so they name two documents.
    auto Showing = [&](const std::string& Text, bool Last) {
      std::string Found;
      for (const std::string& Key : Keys)
        if (klv::platform::FileNameShown(Key) == Text && (Found.empty() || Last)) Found = Key;
      return Found;
    };
    FPicked[0] = Showing(cbDoc1->GetText(), false);
    FPicked[1] = Showing(cbDoc2->GetText(), true);
  }
}

void TfmCompareFiles::PickFile(TkdPickEdit* Target) {
  if (!FMainForm) return;
  TOpenDialog* D = FMainForm->SharedOpenDialog();
  if (!D) return;
  D->SetFileName("");
  if (!D->Execute()) return;
  // Nothing is opened yet: the comparison opens it.
  FKeys.push_back(D->GetFileName());
  FPicked[Target == cbDoc1 ? 0 : 1] = D->GetFileName();
  Target->SetText(klv::platform::FileNameShown(D->GetFileName()));
}

std::string TfmCompareFiles::PickedKey(TkdPickEdit* Picker) const {
  const std::string Text = Picker->GetText();
  // The key the picker was given, while it still shows it (two names may show alike);
  // else the latest key put in that shows the text.
  if (const std::string& Given = FPicked[Picker == cbDoc1 ? 0 : 1];
      !Given.empty() && (Given == Text || klv::platform::FileNameShown(Given) == Text))
    return Given;
  for (auto It = FKeys.rbegin(); It != FKeys.rend(); ++It)
    if (*It == Text || klv::platform::FileNameShown(*It) == Text) return *It;
  return Text;
}

void TfmCompareFiles::sbOpen1Click(TObject*) { PickFile(cbDoc1); }
void TfmCompareFiles::sbOpen2Click(TObject*) { PickFile(cbDoc2); }

void TfmCompareFiles::sbClearHighlightClick(TObject*) {
  if (FMainForm) FMainForm->ClearEqualLineMarks();
  lbLines->SetColor(lbFilesText->GetColor());
  lbLines->GetFont()->SetColor(lbFilesText->GetFont()->GetColor());
}

bool TfmCompareFiles::IsSameSavedDocument() const {
  const std::string A = PickedKey(cbDoc1);
  return !Trim(A).empty() && !IsUntitledKey(A) && SameDocumentKey(A, PickedKey(cbDoc2));
}

bool TfmCompareFiles::CheckChoice() { return IsSameSavedDocument() ? CheckSameDocument() : CheckTwoDocuments(); }

bool TfmCompareFiles::CheckSameDocument() {
  const std::string Text = PickedKey(cbDoc1);
  if (FileExists(Text) && FMainForm && FMainForm->IsInFilesList(Text)) {
    MessageDlg(Cp1251("Внимание!\n\rФайл будет сравниваться со своим первоначальным состоянием\n\r"
                      "Исходный текст будет открыт в новом окне!"),
               mtInformation, TMsgDlgButtons{mbOK}, 0);
    return true;
  }
  MessageDlg(Cp1251("Необходимо указать открытый файл!"), mtInformation, TMsgDlgButtons{mbOK}, 0);
  if (cbDoc1->CanFocus()) cbDoc1->SetFocus();
  return false;
}

bool TfmCompareFiles::CheckTwoDocuments() {
  for (TkdPickEdit* P : {cbDoc1, cbDoc2}) {
    const std::string Text = PickedKey(P);
    if (FileExists(Text) || (FMainForm && FMainForm->IsInFilesList(Text))) continue;
    MessageDlg(Format(Cp1251("Документ \"%s\" не найден!"), {klv::platform::FileNameShown(Text)}), mtWarning,
               TMsgDlgButtons{mbOK}, 0);
    if (P->CanFocus()) P->SetFocus();
    return false;
  }
  if (SameDocumentKey(PickedKey(cbDoc1), PickedKey(cbDoc2))) {
    MessageDlg(Cp1251("Несохраненный документ нельзя сравнить с его исходным состоянием!"), mtWarning,
               TMsgDlgButtons{mbOK}, 0);
    if (cbDoc2->CanFocus()) cbDoc2->SetFocus();
    return false;
  }
  return true;
}

std::vector<std::string> TfmCompareFiles::GetComparedDocuments() const {
  return FMainForm ? FMainForm->NormalDocumentKeys() : std::vector<std::string>();
}

bool TfmCompareFiles::AreComparedDocumentsEqual() const {
  const std::vector<std::string> Docs = GetComparedDocuments();
  return Docs.size() == 2 && FMainForm && FMainForm->DocumentTextsEqual(Docs[0], Docs[1]);
}

void TfmCompareFiles::btCompareClick(TObject*) {
  if (!FMainForm || !CheckChoice()) return;
  sbClearHighlightClick(sbClearHighlight);
  FMainForm->SetStatusProgress(Cp1251("Сравнение..."), 0);
  // The status line is cleared however the comparison ends.
  TScopeExit ClearStatus([this] { FMainForm->SetStatusProgress("", 0); });
  SetLabelTextNow(lbFilesText, Cp1251("Сравнение..."));
  SetLabelTextNow(lbLines, "");

  // The main window opens and lays out the documents before the send returns; it sets the
  // flag on every path, failures included, so nothing here waits for it.
  FMainForm->LayOutCompared(PickedKey(cbDoc1) + '\r' + PickedKey(cbDoc2), IsSameSavedDocument());

  FillDocumentLists(false);
  const bool Equal = AreComparedDocumentsEqual();
  if (!Equal) {
    const std::vector<std::string> Docs = GetComparedDocuments();
    const std::string Compared = Docs.size() >= 2 ? Docs[0] + '\r' + Docs[1] : std::string();
    lbLines->SetCaption(FMainForm->MarkEqualLines(Compared));
    lbLines->SetColor(kEqualLinesColor);
    lbLines->GetFont()->SetColor(clWindowText);
  }
  lbFilesText->SetCaption(Equal ? Cp1251("Файлы одинаковы!") : Cp1251("Файлы не совпадают!"));
}
