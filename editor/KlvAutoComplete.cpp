// Template expansion: parsing the template source and replacing a token by its template.
#include "editor/KlvAutoComplete.h"

#include <algorithm>

#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"

// Replaces the word before the caret with a text template. The component registers a command
// handler with each editor it serves; the completion command leads from there to the token at the
// caret, then to the lookup and the replacement. Templates come from a string list that is parsed
// on first use into three parallel lists of names, comments and texts, and parsed again once the
// parsed flag has been cleared.
KLV_CLASS_IMPL(TCustomKlvAutoComplete)
KLV_CLASS_IMPL(TKlvAutoComplete)

namespace {

// The cast keeps bytes above 127 from turning negative and counting as blanks.
bool IsBlank(char C) { return uint8_t(C) <= 32; }

// Splits at CR LF, LF or CR.
std::vector<std::string> SplitLines(const std::string& Text) {
  // Starts with one line, so even an empty text gives one. A break at the end adds an empty line:
  // "a" followed by CR LF gives "a" and "".
  std::vector<std::string> Lines(1);
  for (size_t I = 0; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C == '\r' || C == '\n') {
      if (C == '\r' && I + 1 < Text.size() && Text[I + 1] == '\n') ++I;
      Lines.emplace_back();
    } else {
      Lines.back() += C;
    }
  }
  return Lines;
}

std::string JoinLines(const std::vector<std::string>& Lines) {
  std::string S;
  for (size_t I = 0; I < Lines.size(); ++I) {
    if (I > 0) S += "\r\n";
    S += Lines[I];
  }
  return S;
}

}  // namespace

TCustomKlvAutoComplete::TCustomKlvAutoComplete(TComponent* AOwner)
    : TComponent(AOwner), FAutoCompleteList(std::make_unique<TStringList>()) {
  FAutoCompleteList->OnChange = MakeEvent(this, &TCustomKlvAutoComplete::ListChanged);
}

TCustomKlvAutoComplete::~TCustomKlvAutoComplete() {
  // Editors must not keep a handler that points to a destroyed component. The loop ends because
  // each removal shortens the list.
  SetEditor(nullptr);
  while (!FEditors.empty()) RemoveEditor(FEditors.back());
}

void TCustomKlvAutoComplete::SetAutoCompleteList(TStrings* Value) {
  FAutoCompleteList->Assign(Value);
  FParsed = false;
}

void TCustomKlvAutoComplete::SetEditor(TCustomKlvEdit* Value) {
  if (Value == FEditor) return;
  // The main editor is also in FEditors, so replacing it unhooks it completely, even if it had
  // been added with AddEditor before.
  if (FEditor) RemoveEditor(FEditor);
  FEditor = Value;
  if (Value) AddEditor(Value);
}

void TCustomKlvAutoComplete::AddEditor(TCustomKlvEdit* AEditor) {
  if (!AEditor || std::find(FEditors.begin(), FEditors.end(), AEditor) != FEditors.end()) return;
  // Asks to be told when the editor is destroyed first; Notification then drops the pointer. Null
  // and editors already listed were turned away above, so no handler is registered twice.
  AEditor->FreeNotification(this);
  AEditor->RegisterCommandHandler(HookEvent(), this);
  FEditors.push_back(AEditor);
}

void TCustomKlvAutoComplete::RemoveEditor(TCustomKlvEdit* AEditor) { Forget(AEditor, false); }

void TCustomKlvAutoComplete::Forget(TCustomKlvEdit* AEditor, bool Going) {
  if (AEditor == FEditor) FEditor = nullptr;
  auto It = std::find(FEditors.begin(), FEditors.end(), AEditor);
  if (It == FEditors.end()) return;
  FEditors.erase(It);
  // An editor that is being destroyed is only forgotten, with no calls made on it.
  if (!Going) {
    AEditor->UnregisterCommandHandler(HookEvent());
    AEditor->RemoveFreeNotification(this);
  }
}

void TCustomKlvAutoComplete::Notification(TComponent* AComponent, TOperation Operation) {
  inherited::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FEditor) FEditor = nullptr;
  for (TCustomKlvEdit* E : FEditors)
    if (E == AComponent) {
      // Must return at once, since Forget erases from the list this loop is walking.
      Forget(E, true);
      return;
    }
}

void TCustomKlvAutoComplete::Hook(TObject* Sender, bool AfterProcessing, bool& Handled, TKlvEditorCommand& Command,
                                  char&, void*, void*) {
  if (AfterProcessing || Handled || Command != ecAutoCompletion) return;
  // Set even if no template turns out to match, so the command counts as dealt with either way.
  Handled = true;
  ExecuteAtCaret(static_cast<TCustomKlvEdit*>(Sender));
}

std::string TCustomKlvAutoComplete::TokenAtCaret(TCustomKlvEdit* AEditor) const {
  const std::string Line = AEditor->GetLineText();
  const int32_t CaretX = AEditor->GetCaretX();
  // With "  if" and the caret at column 5, C starts at 4 and stops at 2 on the blank, so two
  // characters from offset 2 give "if". A caret beyond the end of the line gives an empty token.
  int32_t C = CaretX - 1;  // 1-based position of the character before the caret
  if (C < 0 || int32_t(Line.size()) < C) return {};
  while (C > 0 && !IsBlank(Line[size_t(C - 1)]) && FEndOfTokenChr.find(Line[size_t(C - 1)]) == std::string::npos) --C;
  return Line.substr(size_t(C), size_t(CaretX - 1 - C));
}

void TCustomKlvAutoComplete::ExecuteAtCaret(TCustomKlvEdit* AEditor) {
  if (!AEditor) return;
  const int32_t C = AEditor->GetCaretX() - 1;
  if (C < 0 || int32_t(AEditor->GetLineText().size()) < C) return;
  ExecuteCompletion(TokenAtCaret(AEditor), AEditor);
}

void TCustomKlvAutoComplete::ParseCompletionList() {
  FNames.clear();
  FComments.clear();
  FTexts.clear();
  const int32_t N = FAutoCompleteList->GetCount();
  // The first line decides the format of the whole list. With brackets, a header such as "[ifb |
  // if block]" gives the name "ifb" and the comment "if block", and the lines below it are the
  // text. Otherwise a plain line is a name and the lines starting with "=" are its text.
  const bool Brackets = N > 0 && !FAutoCompleteList->Get(0).empty() && FAutoCompleteList->Get(0)[0] == '[';
  std::string Name, Comment;
  std::vector<std::string> Body;
  // Closes the entry collected so far. The three lists grow together, so one index serves them
  // all; text that comes before any name is discarded.
  const auto Store = [&] {
    if (!Name.empty()) {
      FNames.push_back(Name);
      FComments.push_back(Comment);
      FTexts.push_back(JoinLines(Body));
    }
    Name.clear();
    Comment.clear();
    Body.clear();
  };
  for (int32_t I = 0; I < N; ++I) {
    const std::string S = FAutoCompleteList->Get(I);
    if (Brackets) {
      if (!S.empty() && S[0] == '[') {
        Store();
        size_t P = 1;
        while (P < S.size() && !IsBlank(S[P])) ++P;
        Name = S.substr(1, P - 1);
        while (P < S.size() && IsBlank(S[P])) ++P;
        if (P < S.size() && S[P] == '|') ++P;
        while (P < S.size() && IsBlank(S[P])) ++P;
        Comment = S.substr(P);
        if (!Comment.empty() && Comment.back() == ']') Comment.pop_back();
      } else if (!Body.empty() || !S.empty()) {
        Body.push_back(S);  // empty lines before the first text line are dropped
      }
    } else if (!S.empty()) {
      if (S[0] == '=') {
        // Empty lines are skipped in this format, so a line with only "=" stands for an empty line
        // of text.
        Body.push_back(S.substr(1));
      } else {
        Store();
        Name = S;
      }
    }
  }
  // No header follows the last entry, so it is stored here.
  Store();
  FParsed = true;
}

int32_t TCustomKlvAutoComplete::TemplateCount() {
  if (!FParsed) ParseCompletionList();
  return int32_t(FNames.size());
}

int32_t TCustomKlvAutoComplete::FindTemplate(const std::string& AToken) const {
  const auto Same = [this](const std::string& A, const std::string& B) {
    return FCaseSensitive ? AnsiCompareStr(A, B) == 0 : AnsiCompareText(A, B) == 0;
  };
  // An exact match wins at once; otherwise a prefix counts only if exactly one name has it. With
  // "begin", "beginend" and "for", the token "f" finds "for", "beg" finds nothing and "begin"
  // finds itself. The scan runs backwards, so of equal names the last one is used. The list must
  // be parsed already.
  int32_t Prefix = -1, Prefixes = 0;
  for (int32_t I = int32_t(FNames.size()); I-- > 0;) {
    const std::string& Name = FNames[size_t(I)];
    if (Same(Name, AToken)) return I;
    if (Name.size() >= AToken.size() && Same(Name.substr(0, AToken.size()), AToken)) {
      Prefix = I;
      ++Prefixes;
    }
  }
  return Prefixes == 1 ? Prefix : -1;
}

void TCustomKlvAutoComplete::ExecuteCompletion(const std::string& AToken, TCustomKlvEdit* AEditor) {
  if (!FParsed) ParseCompletionList();
  if (AToken.empty() || !AEditor || AEditor->GetReadOnly() || FNames.empty()) return;
  const int32_t Index = FindTemplate(AToken);
  if (Index < 0) return;

  const TBufferCoord Caret = AEditor->GetCaretXY();
  // The token is taken to end right at the caret. For "if" with the caret at column 5, Start is 3
  // and the indent is 2.
  const int32_t Start = Caret.Char - int32_t(AToken.size());
  const int32_t Indent = Start - 1;
  std::vector<std::string> Lines = SplitLines(FTexts[size_t(Index)]);
  // The first line lands at Start by itself; only the later ones need spaces to line up under it.
  if (Indent > 0 && Lines.size() >= 2)
    for (size_t I = 1; I < Lines.size(); ++I) Lines[I].insert(0, size_t(Indent), ' ');
  bool Marked = false;
  TBufferCoord Target{0, 0};
  // The first "|" marks where the caret goes and is removed; later ones stay in the text. The
  // search follows the indenting, so the position found on a later line already includes it, while
  // on the first line Start is added: a bar at offset 3 with Start 3 gives column 6.
  for (size_t I = 0; I < Lines.size() && !Marked; ++I) {
    const size_t Bar = Lines[I].find('|');
    if (Bar == std::string::npos) continue;
    Lines[I].erase(Bar, 1);
    Marked = true;
    Target =
        I == 0 ? BufferCoord(Start + int32_t(Bar), Caret.Line) : BufferCoord(int32_t(Bar) + 1, Caret.Line + int32_t(I));
  }
  std::string Text = JoinLines(Lines);
  // Cuts one trailing line break at most.
  if (Text.size() >= 2 && Text.compare(Text.size() - 2, 2, "\r\n") == 0) Text.resize(Text.size() - 2);

  AEditor->BeginUpdate();
  TScopeExit EndUpdate([AEditor] { AEditor->EndUpdate(); });
  AEditor->BeginUndoBlock();
  // Scope exits run in reverse order, so the undo block closes before the update ends, even on an
  // exception.
  TScopeExit EndUndo([AEditor] { AEditor->EndUndoBlock(); });
  // Selecting the token makes the insertion replace it. The caret is set last, since the target
  // line may not exist before that.
  AEditor->SetBlockBegin(BufferCoord(Start, Caret.Line));
  AEditor->SetBlockEnd(Caret);
  AEditor->SetSelText(Text);
  if (Marked) AEditor->SetCaretXY(Target);
}
