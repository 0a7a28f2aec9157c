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
#include <cstring>
#include <memory>
#include <thread>

#include "app/dialogs/uCompareFiles.h"
#include "app/document/uFuncs_Editor.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "classlib/Dialogs.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Format.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "classlib/TextHash.h"
#include "editor/KlvEdit.h"
#include "editor/KlvEditUndo.h"
#include "platform/CodePages.h"

namespace {

std::string EqualLinesText(int32_t Matches, int32_t Of) {
  return Cp1251("Одинаковых строк: ") + Format(Cp1251("%d из %d"), {Matches, Of});
}

}  // namespace

namespace {

// The lines of a text as the matcher reads them: each line's text and its hash, taken in
// one walk straight through the text (the text's own list is asked once per line).
struct TKeyedLines {
  explicit TKeyedLines(size_t ACount)
      : Count(ACount),
        // Written whole when read: nothing to clear first.
        Text(std::make_unique_for_overwrite<std::string_view[]>(ACount)),
        Hash(std::make_unique_for_overwrite<uint64_t[]>(ACount)) {}
  template <class TLine>
  void Read(TLine Line) {
    for (size_t I = 0; I < Count; ++I) {
      const std::string_view V = Line(I);
      Text[I] = V;
      Hash[I] = klv::classlib::TextHash(V);
    }
  }
  size_t Count;
  std::unique_ptr<std::string_view[]> Text;
  std::unique_ptr<uint64_t[]> Hash;
};

// Both texts read; long ones side by side, the other text on a second thread (nothing
// changes either text while they are matched, and nothing is allocated there).
template <class TWalkedLine, class TOtherLine>
void ReadBoth(TKeyedLines& Walked, TWalkedLine WalkedLine, TKeyedLines& Other, TOtherLine OtherLine) {
  constexpr size_t ParallelLines = 32768;
  std::jthread Helper;
  if (Walked.Count + Other.Count >= ParallelLines && Walked.Count > 0 && Other.Count > 0)
    Helper = std::jthread([&] { Other.Read(OtherLine); });
  else
    Other.Read(OtherLine);
  Walked.Read(WalkedLine);
}

// The matcher over two texts read.
//
// Long texts do not fit the processor's caches: a table slot and the text it points to are
// each a miss on memory, and waiting for them one line at a time would take several times
// as long as reading the files. So the slots and texts a line will need are asked for some
// lines ahead (prefetched), so that the waits overlap.
std::vector<TLineMatch> MatchKeyedLines(const TKeyedLines& Walked, const TKeyedLines& Other,
                                        const std::function<void(int32_t Done)>& Progress) {
  std::vector<TLineMatch> Matches;
  const size_t WalkedCount = Walked.Count, OtherCount = Other.Count;
  if (WalkedCount == 0 || OtherCount == 0) return Matches;
  // One slot per distinct text of the other, found by open addressing; all zero is a free
  // slot (an empty line's text points at a byte of its own). Head: the text's first line
  // not taken yet (-1 when all are); Next[j]: the next line after j with j's text.
  struct TSlot {
    uint64_t Hash;
    const char* Text;
    int32_t Length;
    int32_t Head;
  };
  static constexpr char EmptyText = 0;
  size_t Size = 16;
  while (Size < OtherCount * 2) Size *= 2;
  const size_t Mask = Size - 1;
  const std::unique_ptr<TSlot[]> Slots(new TSlot[Size]());
  const auto Next = std::make_unique_for_overwrite<int32_t[]>(OtherCount);

  auto Find = [&](std::string_view Text, uint64_t Hash) -> TSlot& {
    for (size_t I = size_t(Hash) & Mask;; I = (I + 1) & Mask) {
      TSlot& S = Slots[I];
      if (!S.Text || (S.Hash == Hash && std::string_view(S.Text, size_t(S.Length)) == Text)) return S;
    }
  };
  constexpr size_t Ahead = 16;
  auto PrefetchSlot = [&](uint64_t Hash) { __builtin_prefetch(&Slots[size_t(Hash) & Mask]); };
  auto PrefetchText = [&](uint64_t Hash) {
    const TSlot& S = Slots[size_t(Hash) & Mask];
    if (S.Hash == Hash && S.Text) {
      __builtin_prefetch(S.Text);
      if (S.Head >= 0) __builtin_prefetch(&Next[size_t(S.Head)]);
    }
  };

  // From the last line up, so that each chain runs in ascending order.
  const uint64_t* OtherHash = Other.Hash.get();
  for (size_t J = OtherCount; J-- > 0;) {
    if (J >= 2 * Ahead) PrefetchSlot(OtherHash[J - 2 * Ahead]);
    if (J >= Ahead) PrefetchText(OtherHash[J - Ahead]);
    const std::string_view Text = Other.Text[J];
    TSlot& S = Find(Text, OtherHash[J]);
    Next[J] = S.Text ? S.Head : -1;
    S = {OtherHash[J], Text.data() ? Text.data() : &EmptyText, int32_t(Text.size()), int32_t(J)};
  }
  Matches.reserve(std::min(WalkedCount, OtherCount));
  const uint64_t* WalkedHash = Walked.Hash.get();
  constexpr size_t ProgressStep = 8192;
  for (size_t K = 0; K < WalkedCount; ++K) {
    if (Progress && K % ProgressStep == 0) Progress(int32_t(K));
    if (K + 2 * Ahead < WalkedCount) PrefetchSlot(WalkedHash[K + 2 * Ahead]);
    if (K + Ahead < WalkedCount) PrefetchText(WalkedHash[K + Ahead]);
    TSlot& S = Find(Walked.Text[K], WalkedHash[K]);
    if (!S.Text || S.Head < 0) continue;
    const int32_t J = S.Head;
    S.Head = Next[size_t(J)];
    Matches.push_back({int32_t(K) + 1, J + 1});
  }
  if (Progress) Progress(int32_t(WalkedCount));
  return Matches;
}

}  // namespace

std::vector<TLineMatch> MatchEqualLines(std::span<const std::string_view> Walked,
                                        std::span<const std::string_view> Other,
                                        const std::function<void(int32_t Done)>& Progress) {
  TKeyedLines W(Walked.size()), O(Other.size());
  ReadBoth(
      W, [Walked](size_t K) { return Walked[K]; }, O, [Other](size_t J) { return Other[J]; });
  return MatchKeyedLines(W, O, Progress);
}

std::vector<std::string> SplitDocumentKeys(std::string_view Text) {
  std::vector<std::string> Keys;
  for (size_t Start = 0; Start < Text.size();) {
    size_t End = Text.find_first_of("\r\n", Start);
    if (End == std::string_view::npos) End = Text.size();
    if (End > Start) Keys.emplace_back(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return Keys;
}

std::vector<std::string> TfmKLVMain::NormalDocumentKeys() const {
  std::vector<std::string> Keys;
  for (TfmEditor* E : EditorList())
    if (E->GetWindowState() == wsNormal) Keys.push_back(E->GetDocumentName());
  return Keys;
}

bool TfmKLVMain::DocumentTextsEqual(const std::string& A, const std::string& B) const {
  const TfmEditor* EA = FindEditorByName(A);
  const TfmEditor* EB = FindEditorByName(B);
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
  InsertEditorText(Target, BufferCoord(1, std::clamp(Target->GetCaretXY().Line, 1, std::max(Count, 1))), Text);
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

bool TfmKLVMain::DrawOpenCommandPicture(TBitmap* Glyph) {
  return ilMain && kdOpen && ilMain->GetBitmap(kdOpen->GetImageIndex(), Glyph);
}

TOpenDialog* TfmKLVMain::SharedOpenDialog() {
  if (!OpenDialog) OpenDialog = new TOpenDialog(this);
  return OpenDialog;
}

void TfmKLVMain::LayOutCompared(const std::string& Keys, bool OwnFile) {
  // The window opens and lays out the documents before the send returns; it sets the
  // flag on every path, failures included.
  CompareLaidOut = false;
  SendMessage(GetHandle(), WM_COMPAREFILES, OwnFile ? 1 : 0, reinterpret_cast<LPARAM>(Keys.c_str()));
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
  const std::vector<std::string> Keys = SplitDocumentKeys(Text ? std::string_view(Text) : std::string_view());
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
          ReadDocumentFile(Copy, Path);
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
  const std::vector<std::string> Names = SplitDocumentKeys(Keys);
  TfmEditor* A = Names.size() >= 1 ? FindEditorByName(Names[0]) : nullptr;
  TfmEditor* B = Names.size() >= 2 ? FindEditorByName(Names[1]) : nullptr;
  if (!A || !B) return EqualLinesText(0, 0);
  // Walked: the one with fewer lines, the first on a tie.
  TfmEditor* W = A;
  TfmEditor* O = B;
  if (B->seEditor->GetLines()->GetCount() < A->seEditor->GetLines()->GetCount()) std::swap(W, O);
  const TKlvEditStringList* WLines = W->seEditor->GetLines();
  const TKlvEditStringList* OLines = O->seEditor->GetLines();

  // The progress bar is painted at once as it moves; no message is let through.
  int32_t Shown = -1;
  auto Progress = [this, &Shown, Count = WLines->GetCount()](int32_t Done) {
    if (!pbStatus || Count == 0) return;
    const int32_t Percent = int32_t(int64_t(Done) * 100 / Count);
    if (Percent == Shown) return;
    Shown = Percent;
    pbStatus->SetPosition(Percent);
    if (pbStatus->GetVisible() && pbStatus->HandleAllocated()) pbStatus->Repaint();
  };
  TKeyedLines WKeyed(size_t(WLines->GetCount())), OKeyed(size_t(OLines->GetCount()));
  ReadBoth(
      WKeyed, [WLines](size_t K) { return WLines->GetLineView(int32_t(K)); }, OKeyed,
      [OLines](size_t J) { return OLines->GetLineView(int32_t(J)); });
  const std::vector<TLineMatch> Matches = MatchKeyedLines(WKeyed, OKeyed, Progress);
  // Appended in one piece each (one after the other: both may be the same window's list).
  const size_t WFrom = W->DiffLines.size();
  W->DiffLines.resize(WFrom + Matches.size());
  for (size_t I = 0; I < Matches.size(); ++I) W->DiffLines[WFrom + I] = Matches[I].Walked;
  const size_t OFrom = O->DiffLines.size();
  O->DiffLines.resize(OFrom + Matches.size());
  for (size_t I = 0; I < Matches.size(); ++I) O->DiffLines[OFrom + I] = Matches[I].Other;
  W->seEditor->Invalidate();
  O->seEditor->Invalidate();
  return EqualLinesText(int32_t(Matches.size()), OLines->GetCount());
}
