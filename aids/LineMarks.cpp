// Bookmarks and line marks of an edit control (see LineMarks.h).
#include "aids/LineMarks.h"

#include <algorithm>

#include "editor/KlvEditKeyCmds.h"

namespace klv::aids {

// A null Editor makes this a no-op. The command goes out with a zero character and no data, so it
// carries no line or position.
void ExecuteEditorCommand(TCustomKlvEdit* Editor, TKlvEditorCommand Command) {
  if (Editor) Editor->CommandProcessor(Command, '\0', nullptr);
}

// Returns the lowest unset number: with 0, 1 and 3 set it gives 2. When all ten are set it returns
// 9, so the caller then reuses bookmark 9.
int32_t FreeBookmarkNumber(TCustomKlvEdit* Editor) {
  for (int32_t N = 0; N <= 9; ++N)
    if (!Editor->IsBookmarkSet(N)) return N;
  return 9;
}

bool LineHasBookmark(TCustomKlvEdit* Editor, int32_t Line) {
  TKlvEditMarkList* Marks = Editor->GetMarks();
  for (int32_t I = 0; I < Marks->Count(); ++I)
    if (Marks->GetMark(I)->IsBookmark() && Marks->GetMark(I)->GetLine() == Line) return true;
  return false;
}

TKlvEditMark* FirstLineMark(TCustomKlvEdit* Editor, int32_t Line) {
  TKlvEditMarkList* Marks = Editor->GetMarks();
  for (int32_t I = 0; I < Marks->Count(); ++I) {
    TKlvEditMark* M = Marks->GetMark(I);
    if (!M->IsBookmark() && M->GetLine() == Line) return M;
  }
  return nullptr;
}

// A value outside the line mark range falls back to FirstLineMarkKind, so FKind is a valid image
// index after each call.
void TLineMarker::SetKind(int32_t Kind) {
  FKind = Kind >= FirstLineMarkKind + 1 && Kind <= LastLineMarkKind ? Kind : FirstLineMarkKind;
}

// A line with a bookmark only has its image changed; a line without one gets a bookmark through
// the editor command. Line is not passed on with that command, and MarkLineOnSetBookmark marks the
// caret line, so the caret should already be on Line.
void TLineMarker::ToggleLineMark(TCustomKlvEdit* Editor, int32_t Line, int32_t Kind) {
  if (!Editor) return;
  const int32_t Free = FreeBookmarkNumber(Editor);
  if (LineHasBookmark(Editor, Line)) {
    if (TKlvEditMark* Mark = FirstLineMark(Editor, Line)) {
      if (Kind != CycleLineMarkKind) {
        Mark->SetImage(Kind);
      } else {
        int32_t Next = Mark->GetImageIndex() + 1;
        if (Next > LastLineMarkKind) Next = FirstLineMarkKind;
        Mark->SetImage(Next);
        // Remembers the cycled image, so the next line to be bookmarked starts with it. An
        // explicit Kind leaves FKind unchanged.
        SetKind(Next);
      }
    }
  } else {
    ExecuteEditorCommand(Editor, TKlvEditorCommand(ecSetMarker0 + Free));
  }
  Editor->InvalidateGutter();
}

void TLineMarker::MarkLineOnSetBookmark(TCustomKlvEdit* Editor, TKlvEditorCommand Command) {
  if (!Editor || Command < ecSetMarker0 || Command > ecSetMarker9) return;
  TKlvEditMarkList* Marks = Editor->GetMarks();
  const TBufferCoord Caret = Editor->GetCaretXY();
  Marks->ClearLine(Caret.Line);
  auto* Mark = new TKlvEditMark(Editor);
  Mark->SetLine(Caret.Line);
  Mark->SetChar(Caret.Char);
  Mark->SetImage(FKind);
  Mark->SetVisible(true);
  Marks->Place(Mark);
  // A handler of OnPlaceBookmark may refuse the mark; the list then does not hold it.
  if (!Marks->Contains(Mark)) delete Mark;
  // The command may have left no bookmark on the caret line; the mark just placed must then go
  // too.
  if (!LineHasBookmark(Editor, Caret.Line)) Marks->ClearLine(Caret.Line);
  for (int32_t I = Marks->Count() - 1; I >= 0; --I) {
    TKlvEditMark* M = Marks->GetMark(I);
    if (M->IsBookmark() || LineHasBookmark(Editor, M->GetLine())) continue;
    Marks->DeleteAt(I);
    delete M;
  }
  Editor->InvalidateGutter();
}

void TLineMarker::CommandProcessed(TObject* Sender, TKlvEditorCommand& Command, char&, void*) {
  MarkLineOnSetBookmark(dynamic_cast<TCustomKlvEdit*>(Sender), Command);
}

void DeleteLineMarks(TCustomKlvEdit* Editor, int32_t Line) {
  if (!Editor) return;
  TKlvEditMarkList* Marks = Editor->GetMarks();
  for (int32_t I = Marks->Count() - 1; I >= 0; --I) {
    // ClearBookMark changes the list by itself, so the index is checked again before use.
    if (I >= Marks->Count()) continue;
    TKlvEditMark* M = Marks->GetMark(I);
    if (M->GetLine() != Line) continue;
    if (M->IsBookmark()) {
      Editor->ClearBookMark(M->GetBookmarkNumber());
    } else {
      Marks->DeleteAt(I);
      delete M;
    }
    Editor->InvalidateGutter();
  }
}

void DeleteAllMarks(TCustomKlvEdit* Editor) {
  if (!Editor || Editor->GetMarks()->Count() == 0) return;
  // Bookmarks are cleared by number through the editor first; the loop below then frees whatever
  // marks remain.
  for (int32_t N = 0; N <= 9; ++N) Editor->ClearBookMark(N);
  TKlvEditMarkList* Marks = Editor->GetMarks();
  for (int32_t I = Marks->Count() - 1; I >= 0; --I) {
    TKlvEditMark* M = Marks->GetMark(I);
    Marks->DeleteAt(I);
    delete M;
  }
  Editor->InvalidateGutter();
}

bool IsInIntArray(int32_t Value, const std::vector<int32_t>& Values) {
  return std::find(Values.begin(), Values.end(), Value) != Values.end();
}

}  // namespace klv::aids
