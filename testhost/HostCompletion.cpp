// The host's word completion (see HostCompletion.h).
#include "testhost/HostCompletion.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "classlib/Format.h"
#include "classlib/SysUtils.h"
#include "platform/win32.h"

namespace klv::app {

namespace {

// Reacts to the proposal's events for one document.
class THostCompletion : public TKlvCompletionProposal {
  KLV_CLASS(THostCompletion, TKlvCompletionProposal)
 public:
  THostCompletion(TComponent* AOwner, bool Report) : TKlvCompletionProposal(AOwner), FReport(Report) {
    // AttachHostCompletion looks the proposal up by this name. Under another name it would not be
    // found, and each document would get a proposal of its own.
    SetName("HostCompletion");
    // Pretty text makes the list draw the \color and \column commands of the display strings; the
    // insert list keeps those commands out of the text that goes into the document.
    SetOptions(GetOptions() + scoUsePrettyText + scoUseInsertList);
    SetTitle("Words");
    TProposalColumn* Kind = GetColumns()->AddColumn();
    Kind->SetBiggestWord("word");
    GetColumns()->AddColumn()->SetDefaultFontStyle({fsBold});
    OnExecute = MakeEvent(this, &THostCompletion::Execute);
    OnShow = MakeEvent(this, &THostCompletion::Shown);
    OnAfterCodeCompletion = MakeEvent(this, &THostCompletion::Accepted);
    OnCancelled = MakeEvent(this, &THostCompletion::Cancelled);
  }

 private:
  // Fills both lists anew from the control the list opens in, so one proposal can serve many
  // documents. Without an active control the opening is refused through CanExecute.
  void Execute(KlvCompletionType, TObject*, std::string&, int32_t&, int32_t&, bool& CanExecute) {
    TCustomKlvEdit* Edit = GetActiveEditor();
    if (!Edit) {
      CanExecute = false;
      return;
    }
    TStringList* Display = GetItemList();
    TStringList* Insert = GetInsertList();
    TUpdateScope D(Display), I(Insert);
    Display->Clear();
    Insert->Clear();
    // Each word adds one entry to each list, so an index means the same word in both.
    for (const std::string& W : DistinctWords(Edit)) {
      // The words themselves carry no commands: a backslash is doubled for the display.
      std::string Shown;
      // The word a\b, for one, becomes a\\b in the display string, while the insert list gets it
      // unchanged.
      for (char C : W) Shown += C == '\\' ? std::string("\\\\") : std::string(1, C);
      Display->Add("\\color{clGray}word\\column{}\\color{clWindowText}" + Shown);
      Insert->Add(W);
    }
  }
  void Shown(TObject*) {
    if (!FReport) return;
    TKlvBaseCompletionProposalForm* F = GetForm();
    TCustomKlvEdit* FEdit = GetActiveEditor();
    if (!FEdit) return;
    // The caret goes from display row and column to pixels in the control, then to screen
    // coordinates, to be comparable with the list window's position.
    const TPoint Caret = FEdit->ClientToScreen(FEdit->RowColumnToPixels(FEdit->GetDisplayCaret()));
    std::printf("completion shown %d items at %d,%d size %dx%d caret %d,%d line_height %d\n",
                int(F->GetItemList()->GetCount()), int(F->GetLeft()), int(F->GetTop()), int(F->GetWidth()),
                int(F->GetHeight()), int(Caret.x), int(Caret.y), int(FEdit->GetLineHeight()));
    // Flushed at once, since output to a pipe is otherwise held back in the buffer.
    std::fflush(stdout);
  }
  void Accepted(TObject*, const std::string& Value, TShiftState, int32_t, char) {
    if (!FReport) return;
    std::printf("completion accepted %s\n", klv::classlib::Cp1251ToUtf8(Value).c_str());
    std::fflush(stdout);
  }
  void Cancelled(TObject*) {
    if (!FReport) return;
    std::printf("completion closed\n");
    std::fflush(stdout);
  }

  bool FReport;
};
KLV_CLASS_IMPL(THostCompletion)

}  // namespace

std::vector<std::string> DistinctWords(const TCustomKlvEdit* Edit, size_t Limit) {
  // Seen compares with case, so "beta" and "Beta" are two words. Words keeps them in the order of
  // the text until the sort.
  std::set<std::string> Seen;
  std::vector<std::string> Words;
  TStrings* Lines = Edit->GetLines();
  // The limit stops the scan before the sort: the result is the first Limit distinct words of the
  // text, sorted, not the first ones of the alphabet.
  for (int32_t L = 0; L < Lines->GetCount() && Words.size() < Limit; ++L) {
    const std::string Line = Lines->Get(L);
    size_t I = 0;
    while (I < Line.size() && Words.size() < Limit) {
      while (I < Line.size() && !Edit->IsIdentChar(Line[I])) ++I;
      const size_t Start = I;
      while (I < Line.size() && Edit->IsIdentChar(Line[I])) ++I;
      // Drops runs of one character, and also the empty run left when a line ends in other
      // characters.
      if (I - Start >= 2) {
        std::string W = Line.substr(Start, I - Start);
        if (Seen.insert(W).second) Words.push_back(std::move(W));
      }
    }
  }
  // Words that differ only in case compare equal here; the stable sort leaves them in the order
  // the text has them.
  std::stable_sort(Words.begin(), Words.end(),
                   [](const std::string& A, const std::string& B) { return CompareText(A, B) < 0; });
  return Words;
}

TKlvCompletionProposal* AttachHostCompletion(TComponent* Host, TKlvEdit* Edit, bool Report) {
  // The cast gives null when Host has no component of that name yet, which is the case for the
  // first document.
  auto* P = dynamic_cast<TKlvCompletionProposal*>(Host->FindComponent("HostCompletion"));
  if (!P) P = new THostCompletion(Host, Report);
  P->AddEditor(Edit);
  return P;
}

}  // namespace klv::app
