// Auto-correction: the key path before the ending character is inserted, and the mouse
// path over the line the caret left.
#include "editor/KlvAutoCorrect.h"

#include <array>

#include "classlib/Scopes.h"
#include "platform/CodePages.h"

// Replaces misspelled words in an attached edit control, using a list of string pairs. The command
// hook runs before a command takes effect: it remembers the caret line and, when the command ends
// a word, tries the pairs on the word before the caret. The mouse-down handler later re-checks
// that remembered line as a whole. Both paths go through CorrectText, where the caret column
// decides between editing the control and changing only the caller's string. SetEditor must attach
// a control before either path can run.
KLV_CLASS_IMPL(TCustomKlvAutoCorrect)
KLV_CLASS_IMPL(TKlvAutoCorrect)

using klv::platform::Cp1251IsAlpha;
using klv::platform::Cp1251Lower;
using klv::platform::Cp1251LowerCase;
using klv::platform::Cp1251Upper;
using klv::platform::Cp1251UpperCase;

namespace {

// Word characters and the case-folding table: Windows-1251 always, so a correction does
// not depend on the locale the program was started in.
struct TTables {
  std::array<bool, 256> Word{};
  std::array<uint8_t, 256> Upper{};
  TTables() {
    for (int C = 0; C < 256; ++C) {
      Word[size_t(C)] = C >= 33 && (Cp1251IsAlpha(uint8_t(C)) || (C >= '0' && C <= '9'));
      Upper[size_t(C)] = Cp1251Upper(uint8_t(C));
    }
  }
};
const TTables& Tables() {
  static const TTables T;
  return T;
}

// The cast matters: where char is signed, Windows-1251 letters are negative and would otherwise
// count as blanks.
bool IsBlank(char C) { return uint8_t(C) <= 32; }

// Changes only A-Z and a-z; other bytes, Cyrillic letters included, pass through as they are.
std::string Capitalised(const std::string& S) {
  std::string R = S;
  for (char& C : R)
    if (C >= 'A' && C <= 'Z') C = char(C + 32);
  if (!R.empty() && R[0] >= 'a' && R[0] <= 'z') R[0] = char(R[0] - 32);
  return R;
}

}  // namespace

bool IsAutoCorrectWordChar(char C) { return Tables().Word[uint8_t(C)]; }

TCustomKlvAutoCorrect::TCustomKlvAutoCorrect(TComponent* AOwner)
    : TComponent(AOwner), FItems(std::make_unique<TStringList>()) {
  Tables();
}

// Detaching here keeps the control from calling handlers of a destroyed object.
TCustomKlvAutoCorrect::~TCustomKlvAutoCorrect() { SetEditor(nullptr); }

void TCustomKlvAutoCorrect::SetEditor(TCustomKlvEdit* Value) {
  if (Value == FEditor) return;
  if (FEditor) {
    FEditor->UnregisterCommandHandler(MakeEvent(this, &TCustomKlvAutoCorrect::Hook));
    FEditor->RemoveMouseDownHandler(MakeEvent(this, &TCustomKlvAutoCorrect::Mouse));
    FEditor->RemoveFreeNotification(this);
  }
  FEditor = Value;
  FPrevLine = -1;  // a line number of another control means nothing here
  if (FEditor) {
    FEditor->FreeNotification(this);
    FEditor->RegisterCommandHandler(MakeEvent(this, &TCustomKlvAutoCorrect::Hook), this);
    FEditor->AddMouseDownHandler(MakeEvent(this, &TCustomKlvAutoCorrect::Mouse));
  }
}

void TCustomKlvAutoCorrect::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  // The control is being destroyed, so only the pointer is dropped; both hooks test FEditor before
  // using it.
  if (Operation == opRemove && AComponent == FEditor) FEditor = nullptr;
}

void TCustomKlvAutoCorrect::Split(int32_t Index, std::string& Wrong, std::string& Right) const {
  const std::string S = FItems->Get(Index);
  // Splits at the last separator, so with a Tab "a\tb\tc" gives "a\tb" and "c". An entry without
  // one gets an empty correction, which deletes the word.
  const size_t P = S.rfind(FItemSepChar);
  if (P == std::string::npos) {
    Wrong = S;
    Right.clear();
  } else {
    Wrong = S.substr(0, P);
    Right = S.substr(P + 1);
  }
}

size_t TCustomKlvAutoCorrect::FindWord(const std::string& Text, const std::string& What, size_t From) const {
  // An empty wrong word would match everywhere and never move the search on.
  if (What.empty() || What.size() > Text.size()) return std::string::npos;
  const bool Fold = FOptions.Contains(ascoIgnoreCase);
  const auto& Up = Tables().Upper;
  for (size_t I = From; I + What.size() <= Text.size(); ++I) {
    // A match must be bounded by blanks or the ends of the text, not merely by non-letters: "ture"
    // is not found in "(ture".
    if (I > 0 && !IsBlank(Text[I - 1])) continue;
    const size_t End = I + What.size();
    if (End < Text.size() && !IsBlank(Text[End])) continue;
    bool Same = true;
    for (size_t K = 0; K < What.size() && Same; ++K) {
      const uint8_t A = uint8_t(Text[I + K]), B = uint8_t(What[K]);
      Same = Fold ? Up[A] == Up[B] : A == B;
    }
    if (Same) return I;
  }
  return std::string::npos;
}

// The order of the tests decides: a single capital such as "A" counts as upper case, so the whole
// correction is uppercased. "Ture" fails the first two tests and gives "True"; "tUrE" fails all
// three and takes the correction as listed.
std::string TCustomKlvAutoCorrect::AdaptCase(const std::string& AFound, const std::string& ACorrection) {
  if (AFound == Cp1251UpperCase(AFound)) return Cp1251UpperCase(ACorrection);
  if (AFound == Cp1251LowerCase(AFound)) return Cp1251LowerCase(ACorrection);
  if (AFound == Capitalised(AFound)) return Capitalised(ACorrection);
  return ACorrection;
}

bool TCustomKlvAutoCorrect::CorrectText(std::string& AText, const std::string& AMisspelling, int32_t ACaretColumn,
                                        const std::string& ACorrection) {
  if (!FEditor || FEditor->GetReadOnly()) return false;
  bool Corrected = false;
  size_t From = 0;
  for (size_t At; (At = FindWord(AText, AMisspelling, From)) != std::string::npos;) {
    const std::string Correction = FOptions.Contains(ascoMaintainCase)
                                       ? AdaptCase(AText.substr(At, AMisspelling.size()), ACorrection)
                                       : ACorrection;
    if (ACaretColumn >= 0) {
      const TBufferCoord Caret = FEditor->GetCaretXY();
      TAutoCorrectAction Action = 0;
      OnAutoCorrect(this, AMisspelling, Correction, Caret.Line, ACaretColumn, Action);
      // The handler may also have detached the editor, so the pointer is tested again before use.
      if (Action == 1 || !FEditor) return false;
      FEditor->BeginUpdate();
      // The guards hold their own copy of the pointer, so both blocks are closed on the same
      // control even if FEditor changes meanwhile. They run in reverse order: the undo block ends
      // before the update.
      TScopeExit EndUpdate([E = FEditor] { E->EndUpdate(); });
      FEditor->BeginUndoBlock();
      TScopeExit EndUndo([E = FEditor] { E->EndUndoBlock(); });
      // The word holds no blanks, so a match spans all of it and ends at the caret: "ture" at
      // column 5 selects columns 1 to 5. AText itself stays unchanged on this path.
      FEditor->SetBlockBegin(BufferCoord(ACaretColumn - int32_t(AMisspelling.size()), Caret.Line));
      FEditor->SetBlockEnd(BufferCoord(ACaretColumn, Caret.Line));
      FEditor->SetSelText(Correction);
      return true;
    }
    AText.replace(At, AMisspelling.size(), Correction);
    Corrected = true;
    // After the inserted correction: one that holds its own misspelling is not found
    // again, so the search ends.
    From = At + Correction.size();
  }
  return Corrected;
}

void TCustomKlvAutoCorrect::CommandHook(TObject* Sender, bool AfterProcessing, bool& Handled,
                                        TKlvEditorCommand& Command, char& AChar, void*, void*) {
  // Acting before processing puts the correction in ahead of the ending character.
  if (AfterProcessing || !FEnabled || Handled || Sender != FEditor) return;
  const TBufferCoord Caret = FEditor->GetCaretXY();
  // Recorded for every command that gets this far, not just those that end a word, since the mouse
  // path needs the line the caret was last on.
  FPrevLine = Caret.Line;
  // A control character (Ctrl+Z's, when a menu took the key) inserts nothing and so
  // ends no word; taking it as an ending would correct again a word just undone.
  const bool EndsWord = Command == ecChar && uint8_t(AChar) >= 32 && !IsAutoCorrectWordChar(AChar);
  if (!(Command == ecLineBreak || Command == ecTab || EndsWord)) return;
  const std::string Line = FEditor->GetLineText();
  const int32_t C = Caret.Char - 1;  // characters before the caret
  // A caret beyond the line's end has no word directly before it.
  if (C < 0 || int32_t(Line.size()) < C) return;
  // Walks back to the nearest blank: in "see teh" with the caret at column 8, C is 7, Start
  // becomes 4 and the word is "teh".
  int32_t Start = C;
  while (Start > 0 && !IsBlank(Line[size_t(Start - 1)])) --Start;
  std::string Word = Line.substr(size_t(Start), size_t(C - Start));
  if (Word.empty()) return;
  for (int32_t I = 0; I < FItems->GetCount(); ++I) {
    std::string Wrong, Right;
    Split(I, Wrong, Right);
    // The first pair that corrects ends the search; a change the event cancels returns false, so
    // later pairs are still tried.
    if (CorrectText(Word, Wrong, Caret.Char, Right)) break;
  }
  // Fires for each ended word, even when no pair matched or the event cancelled.
  OnCorrected(this);
}

void TCustomKlvAutoCorrect::MouseDownHook(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {
  if (!FOptions.Contains(ascoCorrectOnMouseDown) || !FEnabled || !FEditor || FPrevLine < 1) return;
  TKlvEditStringList* Lines = FEditor->GetLines();
  // The remembered line may have gone since (deleted lines, another text).
  if (FPrevLine > Lines->GetCount()) return;
  const std::string Old = Lines->Get(FPrevLine - 1);
  std::string Text = Old;
  bool Corrected = false;
  // Stops after the first pair that changes the line, though that pair replaces all its
  // occurrences: with "ture" listed before "teh", "teh ture" becomes "teh true".
  for (int32_t I = 0; I < FItems->GetCount() && !Corrected; ++I) {
    std::string Wrong, Right;
    Split(I, Wrong, Right);
    // Column -1 confines the change to the local copy, so the event below can still cancel it with
    // the control untouched.
    Corrected = CorrectText(Text, Wrong, -1, Right);
  }
  if (!Corrected) return;
  TAutoCorrectAction Action = 0;
  OnAutoCorrect(this, Old, Text, FEditor->GetCaretY(), 0, Action);
  if (Action == 1 || !FEditor) return;
  Lines->Put(FPrevLine - 1, Text);
  OnCorrected(this);
}
