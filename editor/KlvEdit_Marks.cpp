// The edit control's marks and its ten bookmarks.
#include "editor/KlvEdit.h"

#include <algorithm>

#include "editor/KlvEdit_Scopes.h"

// Marks live in a list that owns them, and those numbered 0 to 9 are also held in the edit's
// bookmark slots. Setting a bookmark builds a mark, offers it to the place handler, then stores
// the result in both slot and list; clearing takes it out of both and frees it. Changing a visible
// mark repaints its gutter line, provided the mark is still in the list.
KLV_CLASS_IMPL(TKlvEditMark)
KLV_CLASS_IMPL(TKlvEditMarkList)

using klv::editor::TPaintBatch;

// ---- Marks --------------------------------------------------------------------------------

TKlvEditMark::TKlvEditMark(TCustomKlvEdit* AOwner) : FEdit(AOwner) {}

TCustomKlvEdit* TKlvEditMark::GetEdit() {
  // A mark that the list does not contain loses its back pointer here, so its setters then only
  // store values and request no repaint.
  if (FEdit && !FEdit->GetMarks()->Contains(this)) FEdit = nullptr;
  return FEdit;
}

void TKlvEditMark::SetLine(int32_t Value) {
  if (FVisible && GetEdit()) {
    // The old line must be repainted before FLine is overwritten, or the icon would stay behind;
    // zero or less means there was no old line.
    if (FLine > 0) FEdit->InvalidateGutterLine(FLine);
    FLine = Value;
    FEdit->InvalidateGutterLine(FLine);
  } else {
    FLine = Value;
  }
}

void TKlvEditMark::SetImage(int32_t Value) {
  FImage = Value;
  if (FVisible && GetEdit()) FEdit->InvalidateGutterLine(FLine);
}

void TKlvEditMark::SetInternalImage(bool Value) {
  FInternalImage = Value;
  if (FVisible && GetEdit()) FEdit->InvalidateGutterLine(FLine);
}

void TKlvEditMark::SetVisible(bool Value) {
  if (FVisible == Value) return;
  FVisible = Value;
  if (GetEdit()) FEdit->InvalidateGutterLine(FLine);
}

TKlvEditMarkList::~TKlvEditMarkList() {
  for (TKlvEditMark* M : FItems) delete M;
}

void TKlvEditMarkList::Add(TKlvEditMark* Item) {
  FItems.push_back(Item);
  OnChange(this);
}

void TKlvEditMarkList::Place(TKlvEditMark* Mark) {
  if (FEdit) FEdit->OnPlaceBookmark(FEdit, Mark);
  if (Mark) FItems.push_back(Mark);
  OnChange(this);
}

void TKlvEditMarkList::Remove(TKlvEditMark* Item) {
  // Only unlinks the mark; freeing it is left to the caller, as ClearBookMark does.
  std::erase(FItems, Item);
  OnChange(this);
}

void TKlvEditMarkList::DeleteAt(int32_t Index) {
  FItems.erase(FItems.begin() + Index);
  OnChange(this);
}

void TKlvEditMarkList::ClearLine(int32_t Line) {
  // Runs backwards because DeleteAt shifts later items down, which would make a forward loop skip
  // one.
  for (int32_t I = Count() - 1; I >= 0; --I) {
    TKlvEditMark* M = FItems[size_t(I)];
    if (M->GetLine() == Line && !M->IsBookmark()) {
      DeleteAt(I);
      delete M;
    }
  }
}

bool TKlvEditMarkList::Contains(const TKlvEditMark* Mark) const {
  return std::find(FItems.begin(), FItems.end(), Mark) != FItems.end();
}

void TKlvEditMarkList::GetMarksForLine(int32_t Line, TKlvEditMarks& Marks) const {
  Marks.fill(nullptr);
  size_t N = 0;
  for (TKlvEditMark* M : FItems)
    if (M->GetLine() == Line) {
      Marks[N++] = M;
      // Marks beyond the array's size are dropped; unused slots stay null.
      if (N == Marks.size()) break;
    }
}

void TCustomKlvEdit::SetBookMark(int32_t BookMark, int32_t X, int32_t Y) {
  if (BookMark < 0 || BookMark > 9 || Y < 1 || Y > std::max(1, FLines->GetCount())) return;
  auto* Mark = new TKlvEditMark(this);
  Mark->SetLine(Y);
  Mark->SetChar(X);
  Mark->SetImage(BookMark);
  Mark->SetBookmarkNumber(BookMark);
  Mark->SetVisible(true);
  Mark->SetInternalImage(FBookMarkOpt->GetBookmarkImages() == nullptr);
  TKlvEditMark* Placed = Mark;
  FirePlaceBookmark(Placed);
  // The handler may swap the mark or null it. A null result leaves any existing bookmark in place.
  if (Placed != Mark) delete Mark;
  if (!Placed) return;
  if (FBookMarks[size_t(BookMark)]) ClearBookMark(BookMark);
  FBookMarks[size_t(BookMark)] = Placed;
  FMarkList->Add(Placed);
}

void TCustomKlvEdit::ClearBookMark(int32_t BookMark) {
  if (BookMark < 0 || BookMark > 9 || !FBookMarks[size_t(BookMark)]) return;
  TKlvEditMark* M = FBookMarks[size_t(BookMark)];
  // The handler runs while the mark is still listed and alive.
  FireClearBookmark(M);
  FMarkList->Remove(FBookMarks[size_t(BookMark)]);
  delete FBookMarks[size_t(BookMark)];
  FBookMarks[size_t(BookMark)] = nullptr;
}

void TCustomKlvEdit::GotoBookMark(int32_t BookMark) {
  if (BookMark < 0 || BookMark > 9 || !FBookMarks[size_t(BookMark)]) return;
  TKlvEditMark* M = FBookMarks[size_t(BookMark)];
  if (M->GetLine() > FLines->GetCount()) return;
  TPaintBatch Batch(this);
  SetCaretXYEx(false, BufferCoord(M->GetChar(), M->GetLine()));
  EnsureCursorPosVisibleEx(true);
  // Must come before the next line collapses the block, while the old range is still known.
  if (SelAvail()) InvalidateSelection();
  FBlockBegin = FBlockEnd = FCaret;
}

bool TCustomKlvEdit::GetBookMark(int32_t BookMark, int32_t& X, int32_t& Y) const {
  // Searches the list, not the slots; X and Y stay untouched when nothing matches.
  for (int32_t I = 0; I < FMarkList->Count(); ++I) {
    TKlvEditMark* M = FMarkList->GetMark(I);
    if (M->IsBookmark() && M->GetBookmarkNumber() == BookMark) {
      X = M->GetChar();
      Y = M->GetLine();
      return true;
    }
  }
  return false;
}

bool TCustomKlvEdit::IsBookmarkSet(int32_t BookMark) const {
  int32_t X = 0, Y = 0;
  return GetBookMark(BookMark, X, Y);
}
