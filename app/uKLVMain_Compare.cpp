// The main window's half of the document comparison: the command and its dialog, opening
// and laying out the compared documents (WM_COMPAREFILES, handled before the dialog's send
// returns), the equal-line marks in the document windows, and the line matcher.
//
// The matcher takes each line of the shorter text, in order, to the first line of the
// other with the same text that is still free. Kept per distinct text as a chain of the
// other text's line numbers in ascending order, the first free one is always the chain's
// head: one hash look-up per line instead of a scan of the other text. Nothing here lets
// window messages through while lines are matched, so no compared window can close (and
// no line view go stale) under the matcher.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "app/uCompareFiles.h"
#include "app/uEditor.h"
#include "app/uKLVMain.h"
#include "classlib/Dialogs.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Format.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "editor/KlvEdit.h"
#include "platform/CodePages.h"

namespace {

// The keys of a text split at every line break (CR, LF or both); empty pieces dropped.
std::vector<std::string> SplitKeys(std::string_view Text) {
  std::vector<std::string> Keys;
  for (size_t Start = 0; Start < Text.size();) {
    size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string_view::npos) End = Text.size();
    if (End > Start) Keys.emplace_back(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return Keys;
}

std::string EqualLinesText(int32_t Matches, int32_t Of) {
  return Cp1251("Одинаковых строк: ") + Format(Cp1251("%d из %d"), {Matches, Of});
}

std::vector<std::string_view> LineViews(const TKlvEditStringList* Lines) {
  std::vector<std::string_view> Views(size_t(Lines->GetCount()));
  for (int32_t I = 0; I < Lines->GetCount(); ++I) Views[size_t(I)] = Lines->GetLineView(I);
  return Views;
}

}  // namespace

std::vector<TLineMatch> MatchEqualLines(std::span<const std::string_view> Walked,
                                        std::span<const std::string_view> Other,
                                        const std::function<void(int32_t Done)>& Progress) {
  std::vector<TLineMatch> Matches;
  if (Walked.empty() || Other.empty()) return Matches;
  // Next[j]: the next line after j (0-based) with j's text, -1 at the chain's end; Head: a
  // text's first line not taken yet.
  std::vector<int32_t> Next(Other.size(), -1);
  std::unordered_map<std::string_view, int32_t> Head;
  Head.reserve(Other.size());
  for (size_t J = Other.size(); J-- > 0;) {
    auto [It, New] = Head.try_emplace(Other[J], int32_t(J));
    if (!New) {
      Next[J] = It->second;
      It->second = int32_t(J);
    }
  }
  Matches.reserve(std::min(Walked.size(), Other.size()));
  constexpr size_t ProgressStep = 8192;
  for (size_t K = 0; K < Walked.size(); ++K) {
    if (Progress && K % ProgressStep == 0) Progress(int32_t(K));
    auto It = Head.find(Walked[K]);
    if (It == Head.end() || It->second < 0) continue;
    const int32_t J = It->second;
    It->second = Next[size_t(J)];
    Matches.push_back({int32_t(K) + 1, J + 1});
  }
  if (Progress) Progress(int32_t(Walked.size()));
  return Matches;
}

std::vector<std::string> NormalDocumentKeys(const TfmKLVMain* Main) {
  std::vector<std::string> Keys;
  for (TfmEditor* E : Main->EditorList())
    if (E->GetWindowState() == wsNormal) Keys.push_back(E->GetDocumentName());
  return Keys;
}

bool DocumentTextsEqual(const TfmKLVMain* Main, const std::string& A, const std::string& B) {
  const TfmEditor* EA = Main->FindEditorByName(A);
  const TfmEditor* EB = Main->FindEditorByName(B);
  if (!EA || !EB) return false;
  const TKlvEditStringList* LA = EA->seEditor->GetLines();
  const TKlvEditStringList* LB = EB->seEditor->GetLines();
  if (LA->GetCount() != LB->GetCount()) return false;
  for (int32_t I = 0; I < LA->GetCount(); ++I)
    if (LA->GetLineView(I) != LB->GetLineView(I)) return false;
  return true;
}

void InsertEditorLines(TCustomKlvEdit* Source, TCustomKlvEdit* Target) {
  if (!Source || !Target) return;
  // Copied first: the source may be the target itself.
  const TKlvEditStringList* From = Source->GetLines();
  if (From->GetCount() == 0) return;
  std::string Text;
  for (int32_t I = 0; I < From->GetCount(); ++I) {
    Text += From->GetLineView(I);
    Text += "\r\n";
  }
  const int32_t Count = Target->GetLines()->GetCount();
  // Into an empty control the last line ends the text: no empty line after it.
  if (Count == 0) Text.resize(Text.size() - 2);
  const TBufferCoord At = BufferCoord(1, std::clamp(Target->GetCaretXY().Line, 1, std::max(Count, 1)));
  // Made as one edit of the control, in its normal selection mode and whether or not it is
  // read-only: undo then takes it back whole, and the steps before it keep their places
  // (lines put straight into the list would shift the text under them).
  const bool ReadOnly = Target->GetReadOnly();
  const TKlvSelectionMode Mode = Target->GetSelectionMode();
  TScopeExit Restore([Target, ReadOnly, Mode] {
    Target->SetSelectionMode(Mode);
    Target->SetReadOnly(ReadOnly);
  });
  Target->SetReadOnly(false);
  Target->SetSelectionMode(smNormal);
  Target->SetCaretAndSelection(At, At, At);
  Target->SetSelText(Text);
}

void TfmKLVMain::BuildCompareCommand() {
  kdCompareFiles = NewAction("kdCompareFiles", Cp1251("Сра&внение файлов..."), "", &TfmKLVMain::kdCompareFilesClick);
  kdCompareFiles->SetHint(Cp1251("Сравнение файлов"));
  AddMenuItem(miTools, kdCompareFiles, true);
}

void TfmKLVMain::kdCompareFilesClick(TObject*) { ShowCompareDialog(); }

void TfmKLVMain::ShowCompareDialog() {
  std::unique_ptr<TfmCompareFiles> Dialog(new TfmCompareFiles(Application, this));
  Dialog->AfterConstruction();
  Dialog->FillDocumentLists(true);
  Dialog->ShowModal();
}

std::string TfmKLVMain::ListOpenDocuments() const {
  std::string Keys;
  for (TfmEditor* E : EditorList()) {
    if (!Keys.empty()) Keys += '\r';
    Keys += E->GetDocumentName();
  }
  return Keys;
}

void TfmKLVMain::WMCompareFiles(TMessage& Message) {
  // The dialog goes on once the send returns: the flag is set and the result given
  // however this ends.
  TScopeExit Done([this, &Message] {
    CompareLaidOut = true;
    Message.Result = 1;
  });
  const char* Text = reinterpret_cast<const char*>(Message.LParam);
  const std::vector<std::string> Keys = SplitKeys(Text ? std::string_view(Text) : std::string_view());
  std::string LaidOut;
  auto Keep = [&LaidOut](TfmEditor* E) {
    if (!LaidOut.empty()) LaidOut += '\r';
    LaidOut += E->GetDocumentName();
  };
  try {
    for (const std::string& Key : Keys) {
      // An open document comes forward (also a saved one whose file is gone); a file
      // that is not open is opened; anything else is passed over.
      TfmEditor* E = FindEditorByName(Key);
      if (E)
        ActivateEditor(Key, false);
      else if (!IsUntitled(Key))
        E = OpenDocument(false, Key, 0, false, "");
      if (E) Keep(E);
      if (Message.WParam != 1) continue;
      // The document against its file: the file's text in a new untitled window, marked
      // modified (closing it asks). A file that cannot be read leaves no window behind.
      if (E && !E->FileName.empty()) {
        const std::string Path = E->FileName;
        TfmEditor* Copy = OpenDocument(false, "", 0, false, "");
        if (Copy) {
          TScopeExit Discard([Copy] {
            Copy->seEditor->SetModified(false);
            Copy->Close();
          });
          Copy->seEditor->GetLines()->LoadFromFile(Path);
          Discard.Dismiss();
          Copy->seEditor->ClearUndo();
          SetDocumentModified(Copy->GetDocumentName(), true);
          Keep(Copy);
        }
      }
      break;
    }
    MinimizeAllExcept(LaidOut);
  } catch (const Exception& Ex) {
    // Reported here: the dialog then finds fewer than two documents laid out and says the
    // texts differ.
    MessageDlg(Ex.Message(), mtError, TMsgDlgButtons{mbOK}, 0);
  }
}

void TfmKLVMain::ClearEqualLineMarks() {
  for (TfmEditor* E : EditorList()) {
    E->DiffLines.clear();
    E->DiffLines.shrink_to_fit();  // a large comparison's lists are given back
    E->seEditor->Invalidate();
  }
}

std::string TfmKLVMain::MarkEqualLines(const std::string& Keys) {
  const std::vector<std::string> Names = SplitKeys(Keys);
  TfmEditor* A = Names.size() >= 1 ? FindEditorByName(Names[0]) : nullptr;
  TfmEditor* B = Names.size() >= 2 ? FindEditorByName(Names[1]) : nullptr;
  if (!A || !B) return EqualLinesText(0, 0);
  // Walked: the one with fewer lines, the first on a tie.
  TfmEditor* W = A;
  TfmEditor* O = B;
  if (B->seEditor->GetLines()->GetCount() < A->seEditor->GetLines()->GetCount()) std::swap(W, O);
  const std::vector<std::string_view> WLines = LineViews(W->seEditor->GetLines());
  const std::vector<std::string_view> OLines = LineViews(O->seEditor->GetLines());

  // The progress bar is painted at once as it moves; no message is let through.
  int32_t Shown = -1;
  auto Progress = [this, &Shown, Count = int32_t(WLines.size())](int32_t Done) {
    if (!pbStatus || Count == 0) return;
    const int32_t Percent = int32_t(int64_t(Done) * 100 / Count);
    if (Percent == Shown) return;
    Shown = Percent;
    pbStatus->SetPosition(Percent);
    if (pbStatus->GetVisible() && pbStatus->HandleAllocated()) pbStatus->Repaint();
  };
  const std::vector<TLineMatch> Matches = MatchEqualLines(WLines, OLines, Progress);
  W->DiffLines.reserve(W->DiffLines.size() + Matches.size());
  O->DiffLines.reserve(O->DiffLines.size() + Matches.size());
  for (const TLineMatch& M : Matches) {
    W->DiffLines.push_back(M.Walked);
    O->DiffLines.push_back(M.Other);
  }
  W->seEditor->Invalidate();
  O->seEditor->Invalidate();
  return EqualLinesText(int32_t(Matches.size()), int32_t(OLines.size()));
}
