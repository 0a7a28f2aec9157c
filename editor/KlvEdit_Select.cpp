// The edit control's selection in its three modes, the selected text, the character
// offsets of the selection, and the one primitive through which every text change of
// the control goes (delete the selection, insert a text in a mode), with the marks
// following inserted and deleted lines.
#include <algorithm>
#include <climits>
#include <cstring>

#include "editor/KlvEdit.h"
#include "editor/KlvEdit_Scopes.h"
#include "platform/SessionEnd.h"
#include "classlib/Scopes.h"
#include "platform/win32.h"

using klv::editor::TPaintBatch;
using klv::editor::TScanBatch;
using klv::editor::TScoped;
using klv::editor::TUndoBlock;

namespace {

// Splits a text at CR LF, CR or LF.
// The lines of Text as views into it (a pasted block of megabytes is not copied line
// by line).
std::vector<std::string_view> SplitLineViews(std::string_view Text) {
  std::vector<std::string_view> Pieces;
  size_t Start = 0;
  for (;;) {
    const size_t Br = FindLineEnd(Text, Start);
    Pieces.push_back(Text.substr(Start, Br - Start));
    if (Br >= Text.size()) break;
    Start = Br + ((Text[Br] == '\r' && Br + 1 < Text.size() && Text[Br + 1] == '\n') ? 2 : 1);
  }
  return Pieces;
}

// Line breaks in Text: CR LF, CR or LF, each one.
// Between is called every 64K breaks (a gigabyte holds millions).
template <class F>
size_t CountLineBreaks(std::string_view Text, F&& Between) {
  size_t N = 0;
  for (size_t At = FindLineEnd(Text, 0); At < Text.size(); At = FindLineEnd(Text, At)) {
    if ((++N & 0xFFFF) == 0) Between();
    At += (Text[At] == '\r' && At + 1 < Text.size() && Text[At + 1] == '\n') ? 2 : 1;
  }
  return N;
}

// A pasted text from this size on goes into a block its lines share.
constexpr size_t kSharePasteBytes = size_t{64} << 10;

// Lines a big insertion at the end of the text opens at a time (some milliseconds' work).
constexpr int32_t kInsertStepLines = 1 << 16;

std::vector<std::string> SplitLines(const std::string& Text) {
  const std::vector<std::string_view> Views = SplitLineViews(Text);
  return std::vector<std::string>(Views.begin(), Views.end());
}

std::string TrimTrailing(std::string S) {
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.pop_back();
  return S;
}

// The 1-based index moved off the trail byte of a double-byte character.
int32_t OffTrailByte(std::string_view S, int32_t Index) {
  if (!klv::editor::GetLeadByteTable() || Index < 2 || Index > int32_t(S.size())) return Index;
  int32_t J = 1;
  while (J < Index) J += klv::editor::IsLeadByte(S[size_t(J - 1)]) ? 2 : 1;
  return J > Index ? Index - 1 : Index;
}

}  // namespace

bool TCustomKlvEdit::SelAvail() const {
  return FBlockBegin.Char != FBlockEnd.Char || (FBlockBegin.Line != FBlockEnd.Line && FSelectionMode != smColumn);
}

bool TCustomKlvEdit::SelectionSpansLines() const {
  return FBlockBegin.Line != FBlockEnd.Line && FSelectionMode != smColumn;
}

bool TCustomKlvEdit::SelectionCoversCaretLine() const {
  const TBufferCoord B = GetBlockBegin(), E = GetBlockEnd();
  return B.Char <= 1 && LineLength(FCaret.Line) < E.Char && SelAvail();
}

TBufferCoord TCustomKlvEdit::GetBlockBegin() const {
  if (FBlockEnd.Line < FBlockBegin.Line || (FBlockEnd.Line == FBlockBegin.Line && FBlockEnd.Char < FBlockBegin.Char))
    return FBlockEnd;
  return FBlockBegin;
}

TBufferCoord TCustomKlvEdit::GetBlockEnd() const {
  if (FBlockEnd.Line < FBlockBegin.Line || (FBlockEnd.Line == FBlockBegin.Line && FBlockEnd.Char < FBlockBegin.Char))
    return FBlockBegin;
  return FBlockEnd;
}

void TCustomKlvEdit::ClampBlockPoint(TBufferCoord& Value) const {
  Value.Char = std::max(Value.Char, 1);
  if (FOptions.Contains(eoScrollPastEol) && !FWordWrap) Value.Char = std::min(Value.Char, ScrollWidth() + 1);
  Value.Line = MinMax(Value.Line, 1, std::max(1, FLines->GetCount()));
  if (FSelectionMode == smNormal) Value.Char = std::min(Value.Char, LineLength(Value.Line) + 1);
}

void TCustomKlvEdit::SetBlockBegin(TBufferCoord Value) {
  ClampBlockPoint(Value);
  if (SelAvail()) {
    const int32_t A = std::min({FBlockBegin.Line, FBlockEnd.Line, Value.Line});
    const int32_t B = std::max({FBlockBegin.Line, FBlockEnd.Line, Value.Line});
    FBlockBegin = FBlockEnd = Value;
    InvalidateLines(A, B);
    StatusChanged({scSelection});
  } else {
    const bool Changed = !(FBlockBegin == Value && FBlockEnd == Value);
    FBlockBegin = FBlockEnd = Value;
    if (Changed) StatusChanged({scSelection});
  }
}

void TCustomKlvEdit::SetBlockEnd(TBufferCoord Value) {
  if (FOptions.Contains(eoNoSelection)) return;
  ClampBlockPoint(Value);
  if (Value == FBlockEnd) return;
  if (Value.Line >= 1 && Value.Line <= FLines->GetCount())
    Value.Char = OffTrailByte(FLines->GetLineView(Value.Line - 1), Value.Char);
  if (Value == FBlockEnd) return;
  if (FSelectionMode != smColumn || Value.Char == FBlockEnd.Char) {
    const int32_t A = std::min(FBlockEnd.Line, Value.Line), B = std::max(FBlockEnd.Line, Value.Line);
    FBlockEnd = Value;
    if (FSelectionMode != smColumn || FBlockBegin.Char != Value.Char) InvalidateLines(A, B);
  } else {
    const int32_t A = std::min({FBlockBegin.Line, FBlockEnd.Line, Value.Line});
    const int32_t B = std::max({FBlockBegin.Line, FBlockEnd.Line, Value.Line});
    FBlockEnd = Value;
    InvalidateLines(A, B);
  }
  StatusChanged({scSelection});
}

void TCustomKlvEdit::SelectAll() {
  const TBufferCoord Last =
      FLines->GetCount() == 0 ? BufferCoord(1, 1) : BufferCoord(LineLength(FLines->GetCount()) + 1, FLines->GetCount());
  TPaintBatch Batch(this);
  SetCaretAndSelection(Last, BufferCoord(1, 1), Last);
  StatusChanged({scSelection});
}

bool TCustomKlvEdit::IsPointInSelection(const TBufferCoord& Value) const {
  const TBufferCoord B = GetBlockBegin(), E = GetBlockEnd();
  if (Value.Line < B.Line || Value.Line > E.Line || !SelAvail()) return false;
  switch (FSelectionMode) {
    case smLine: return true;
    case smColumn: {
      const int32_t L = std::min(B.Char, E.Char), R = std::max(B.Char, E.Char);
      return L != R && Value.Char >= L && Value.Char < R;
    }
    default:
      if (Value.Line == B.Line && Value.Char < B.Char) return false;
      return Value.Line < E.Line || Value.Char < E.Char;
  }
}

std::string TCustomKlvEdit::GetSelText() const {
  if (!SelAvail()) return {};
  const TBufferCoord B = GetBlockBegin(), E = GetBlockEnd();
  auto Line = [this](int32_t L) { return std::string(FLines->GetLineView(L - 1)); };
  std::string R;
  switch (FSelectionMode) {
    case smNormal: {
      if (B.Line == E.Line) {
        const std::string S = Line(B.Line);
        const int32_t From = std::min(B.Char - 1, int32_t(S.size()));
        const int32_t To = std::min(E.Char - 1, int32_t(S.size()));
        return To > From ? S.substr(size_t(From), size_t(To - From)) : std::string();
      }
      // Sized first and written once: a selection of the whole document is not copied
      // again as it grows, nor line by line through temporaries.
      const std::string_view First =
          FLines->GetLineView(B.Line - 1).substr(std::min(size_t(B.Char - 1), FLines->GetLineView(B.Line - 1).size()));
      const std::string_view Last = FLines->GetLineView(E.Line - 1).substr(0, size_t(std::max(0, E.Char - 1)));
      size_t Size = First.size() + Last.size() + 2 * size_t(E.Line - B.Line);
      for (int32_t L = B.Line + 1; L < E.Line; ++L) Size += size_t(FLines->GetLineLength(L - 1));
      R.reserve(Size);
      klv::editor::AdviseHugePages(R.data(), R.capacity());
      R += First;
      for (int32_t L = B.Line + 1; L < E.Line; ++L) {
        R += "\r\n";
        R += FLines->GetLineView(L - 1);
        // A gigabyte takes a second or so; the lines are only read here.
        if ((L & 4095) == 0) klv::platform::ServeSessionEnd();
      }
      R += "\r\n";
      R += Last;
      return R;
    }
    case smLine:
      for (int32_t L = B.Line; L <= E.Line; ++L) {
        R += Line(L);
        if (L < FLines->GetCount()) R += "\r\n";
      }
      return R;
    default: {
      const int32_t C1 = std::min(B.Char, E.Char), C2 = std::max(B.Char, E.Char);
      for (int32_t L = B.Line; L <= E.Line; ++L) {
        const std::string S = Line(L);
        const int32_t L1 = OffTrailByte(S, C1), L2 = OffTrailByte(S, C2);
        std::string Piece;
        if (L1 - 1 < int32_t(S.size())) Piece = S.substr(size_t(L1 - 1), size_t(std::max(0, L2 - L1)));
        if (!FOptions.Contains(eoTrimTrailingSpaces) && int32_t(Piece.size()) < L2 - L1)
          Piece.append(size_t(L2 - L1 - int32_t(Piece.size())), ' ');
        if (L > B.Line) R += "\r\n";
        R += Piece;
      }
      return R;
    }
  }
}

void TCustomKlvEdit::SetSelectedTextEx(const std::string& Value) {
  TUndoBlock Block(FUndoList.get());
  TBufferCoord Start = GetBlockBegin();
  // A line-mode replacement starts at column 1 of the first line, wherever the anchor was.
  if (FSelectionMode == smLine && SelAvail()) Start.Char = 1;
  if (SelAvail()) RecordSelectionDelete(urDelete);
  OrderBlock();
  SetSelTextPrimitive(FSelectionMode, Value);
  // The inserted range is recorded as a stream of characters: a line-mode insertion puts
  // its last piece in front of a line that stays, so undoing it must not take whole lines.
  if (!Value.empty() && FSelectionMode != smColumn) FUndoList->AddChange(urInsert, Start, FBlockEnd, "", smNormal);
}

void TCustomKlvEdit::ClearSelection() {
  if (SelAvail()) SetSelectedTextEx("");
}

void TCustomKlvEdit::InsertBlock(const TBufferCoord& BB, const TBufferCoord& BE, const std::string& ChangeStr) {
  TEditScope Edit(this);
  SetCaretAndSelection(BB, BB, BE);
  SetSelectionMode(smColumn);
  SetSelTextPrimitiveEx(smColumn, ChangeStr, true);
  StatusChanged({scSelection});
}

void TCustomKlvEdit::ProperSetLine(int32_t ALine, std::string_view ALineText) {
  // Trimmed as a view: never copied here (a very long line is costly to copy, and a
  // line of a shared block stays in it).
  if (FOptions.Contains(eoTrimTrailingSpaces)) {
    const size_t Body = ALineText.find_last_not_of(" \t");
    ALineText = ALineText.substr(0, Body == std::string_view::npos ? 0 : Body + 1);
  }
  FLines->PutView(ALine, ALineText);
}

bool TCustomKlvEdit::DeletesWholeText() const {
  const int32_t Count = FLines->GetCount();
  if (FSelectionMode != smNormal || Count == 0 || !Journaling() || !FJournal.CanKeepWhole()) return false;
  const TBufferCoord B = GetBlockBegin(), E = GetBlockEnd();
  return B.Line == 1 && B.Char == 1 && E.Line == Count && E.Char > FLines->GetLineLength(Count - 1);
}

// The text goes as the ordinary deletion would leave it (one empty line, the first line's
// range and object kept), its lines moved whole into the journal: a gigabyte goes in the
// time of a few notices, and its undo brings it back as fast.
bool TCustomKlvEdit::DeleteWholeText() {
  if (!DeletesWholeText()) return false;
  const int32_t Count = FLines->GetCount();
  std::unique_ptr<TKlvEditStringList, TKlvLinesDeleter> Lines(new TKlvEditStringList());
  Lines->SetTabWidth(FLines->GetTabWidth());
  Lines->SetLineBreakStyle(FLines->GetLineBreakStyle());  // so the exchange keeps every line's end as it is
  Lines->Add("");
  Lines->PutRange(0, FLines->GetRange(0));
  if (TObject* O = FLines->GetObject(0)) Lines->PutObject(0, O);
  const uint64_t Scanned = ScannedEpoch();
  if (!FLines->ExchangeLines(*Lines)) return false;
  FJournal.KeepWhole(std::move(Lines), 1, Scanned);
  DoLinesDeleted(1, Count - 1);
  return true;
}

void TCustomKlvEdit::ServeSessionEndBeforeEdit() {
  if (!klv::platform::SessionEndPending() || FJournal.Empty()) return;
  TKlvEditStringList* Before = FJournal.Image().Whole.get();
  if (!Before || !FLines->ExchangeLinesQuietly(*Before)) return;
  TScopeExit Back([&] { FLines->ExchangeLinesQuietly(*Before); });
  klv::platform::ServeSessionEnd();
}

void TCustomKlvEdit::RecordSelectionDelete(TKlvUndoReason Reason) {
  // Inside an edit the journal keeps the lines the deletion takes (the whole text, set
  // aside, where it goes whole), so the item needs no copy of a selection that may be the
  // whole document; only while undo or redo moves items is nothing journaled.
  FUndoList->AddChange(Reason, FBlockBegin, FBlockEnd, Journaling() ? std::string() : GetSelText(), FSelectionMode);
}

void TCustomKlvEdit::DeleteSelectionWithUndo(TKlvUndoReason Reason) {
  TUndoBlock Block(FUndoList.get());
  RecordSelectionDelete(Reason);
  OrderBlock();
  SetSelTextPrimitive(FSelectionMode, "");
}

void TCustomKlvEdit::DeleteRangeWithUndo(const TBufferCoord& Start, TKlvUndoReason Reason) {
  TScoped<TKlvSelectionMode> Mode(FSelectionMode, smNormal);
  SetBlockBegin(Start);
  SetBlockEnd(FCaret);
  DeleteSelectionWithUndo(Reason);
  SetCaretXYEx(true, Start);
  FBlockBegin = FBlockEnd = FCaret;
}

bool TCustomKlvEdit::SelectionRunsForward() const {
  return FBlockBegin.Line < FBlockEnd.Line || (FBlockBegin.Line == FBlockEnd.Line && FBlockBegin.Char < FBlockEnd.Char);
}

void TCustomKlvEdit::DeleteSelection(bool KeepJoinedLine) {
  const TBufferCoord B = GetBlockBegin(), E = GetBlockEnd();
  switch (FSelectionMode) {
    case smNormal: {
      if (FLines->GetCount() == 0) break;
      if (DeleteWholeText()) break;
      std::string First = FLines->Get(B.Line - 1);
      if (int32_t(First.size()) < B.Char - 1) First.append(size_t(B.Char - 1 - int32_t(First.size())), ' ');
      const std::string Last = FLines->Get(E.Line - 1);
      std::string Joined = First.substr(0, size_t(B.Char - 1));
      if (E.Char - 1 < int32_t(Last.size())) Joined += Last.substr(size_t(E.Char - 1));
      if (E.Line > B.Line && E.Line <= FLines->GetCount()) MoveLineBreak(E.Line - 1, B.Line - 1);
      if (E.Line > B.Line) FLines->DeleteLines(B.Line, E.Line - B.Line);
      // Trimmed now, a tab before the join would be lost to the text that replaces the
      // selection ("int<tab>x", x replaced by X, must stay "int<tab>X").
      if (KeepJoinedLine)
        FLines->Put(B.Line - 1, Joined);
      else
        ProperSetLine(B.Line - 1, Joined);
      DoLinesDeleted(B.Line, E.Line - B.Line);
      break;
    }
    case smLine: {
      if (FLines->GetCount() == 0) break;
      if (E.Line >= FLines->GetCount()) {
        FLines->Put(E.Line - 1, "");
        for (int32_t L = E.Line - 1; L >= B.Line; --L) FLines->Delete(L - 1);
      } else {
        for (int32_t L = E.Line; L >= B.Line; --L) FLines->Delete(L - 1);
      }
      DoLinesDeleted(B.Line, E.Line + 1 - B.Line);
      break;
    }
    default: {
      const int32_t C1 = std::min(B.Char, E.Char), C2 = std::max(B.Char, E.Char);
      for (int32_t L = B.Line; L <= E.Line && L <= FLines->GetCount(); ++L) {
        std::string S = FLines->Get(L - 1);
        const int32_t L1 = OffTrailByte(S, C1), L2 = OffTrailByte(S, C2);
        if (L1 - 1 < int32_t(S.size())) S.erase(size_t(L1 - 1), size_t(std::max(0, L2 - L1)));
        ProperSetLine(L - 1, S);
      }
      break;
    }
  }
  TBufferCoord P = B;
  if (FSelectionMode == smColumn) P.Char = std::min(B.Char, E.Char);
  FCaret = P;
  FStatusChanges.Include(scCaretX);
  FStatusChanges.Include(scCaretY);
}

int32_t TCustomKlvEdit::InsertNormal(const std::string& Value) {
  if (FLines->GetCount() == 0) FLines->Add("");
  const int32_t Line = std::min(FCaret.Line, FLines->GetCount());
  std::string S = FLines->Get(Line - 1);
  if (int32_t(S.size()) < FCaret.Char - 1) S.append(size_t(FCaret.Char - 1 - int32_t(S.size())), ' ');
  const std::string Left = S.substr(0, size_t(FCaret.Char - 1));
  const std::string Right = S.substr(size_t(FCaret.Char - 1));
  std::string Written;
  const size_t Breaks = CountLineBreaks(Value, [this] { ServeSessionEndBeforeEdit(); });
  if (Breaks > size_t(INT32_MAX - FLines->GetCount())) throw EKlvEditStringList("Too many lines to insert");
  const int32_t Added = int32_t(Breaks);
  if (Added == 0) {
    Written = Left + Value;
    ProperSetLine(Line - 1, Written + Right);
  } else {
    // The lines between the first and the last of a large text go into one block the
    // line buffer shares, back to back without their breaks (as an undo image keeps
    // lines, so that undoing the paste can take the block over), rather than each into
    // an allocation of its own; they are walked as they go in, never listed.
    const std::string_view Text = Value;
    char* Shared = nullptr;
    size_t Used = 0;
    if (Value.size() >= kSharePasteBytes && Added >= 2) {
      std::unique_ptr<char, klv::editor::TFreeDeleter> Block(static_cast<char*>(klv::editor::AllocBig(Value.size())));
      Shared = Block.get();
      FLines->ShareBlock(std::move(Block), Value.size());
    }
    TScopeExit Unpin([&] { FLines->UnpinBlock(Shared); });
    const bool Trim = FOptions.Contains(eoTrimTrailingSpaces);
    auto InBlock = [&](std::string_view Piece) {
      if (Shared == nullptr) return Piece;
      if (Trim) Piece = Piece.substr(0, Piece.find_last_not_of(" \t") + 1);  // npos + 1 is 0
      if (!Piece.empty()) std::memcpy(Shared + Used, Piece.data(), Piece.size());
      Used += Piece.size();
      return std::string_view(Shared + Used - Piece.size(), Piece.size());
    };
    size_t Start = 0;
    auto NextPiece = [&] {
      const size_t Br = FindLineEnd(Text, Start);
      const std::string_view Piece = Text.substr(Start, Br - Start);
      if (Br < Text.size()) Start = Br + ((Text[Br] == '\r' && Br + 1 < Text.size() && Text[Br + 1] == '\n') ? 2 : 1);
      return Piece;
    };
    ProperSetLine(Line - 1, Left + std::string(NextPiece()));
    // Lines put after the last one (a select-all replaced) open a step at a time, each
    // step written before the next opens, in arrays sized once for all of them: a
    // gigabyte's millions of lines took seconds to open in one step with no end of the
    // session served, and were all touched twice. Lines opened inside the text move those
    // after them, so there they open at once.
    const int32_t Step = Line == FLines->GetCount() ? kInsertStepLines : Added;
    if (Step < Added && FLines->GetCapacity() - FLines->GetCount() < Added)
      FLines->SetCapacity(FLines->GetCount() + Added);
    for (int32_t Opened = 0; Opened < Added;) {
      const int32_t N = std::min(Step, Added - Opened);
      FLines->InsertLines(Line + Opened, N);
      ServeSessionEndBeforeEdit();
      for (int32_t I = Opened + 1; I <= Opened + N && I < Added; ++I) {
        ProperSetLine(Line - 1 + I, InBlock(NextPiece()));
        if ((I & 4095) == 0) ServeSessionEndBeforeEdit();  // millions of lines take seconds
      }
      Opened += N;
    }
    Written = NextPiece();
    ProperSetLine(Line - 1 + Added, Written + Right);
    MoveLineBreak(Line - 1, Line - 1 + Added);
    FCaret.Line = Line + Added;
    FStatusChanges.Include(scCaretY);
  }
  const int32_t LastLen = LineLength(FCaret.Line);
  if (!FOptions.Contains(eoTrimTrailingSpaces)) {
    FCaret.Char = LastLen - int32_t(Right.size()) + 1;
  } else if (!Right.empty()) {
    FCaret.Char = LastLen - int32_t(TrimTrailing(Right).size()) + 1;
  } else {
    FCaret.Char = 1 + ExpandedLength(Written, FTabWidth);
  }
  FStatusChanges.Include(scCaretX);
  return Added;
}

void TCustomKlvEdit::MoveLineBreak(int32_t From, int32_t To) {
  const TKlvLineBreakStyle Kind = FLines->GetLineBreak(From);
  FLines->SetLineBreak(To, Kind);  // each reports nothing where the end stays
  FLines->SetLineBreak(From, FLines->GetLineBreakStyle());
}

int32_t TCustomKlvEdit::InsertLine(const std::string& Value) {
  FCaret.Char = 1;
  const std::vector<std::string> Pieces = SplitLines(Value);
  int32_t Count = 0;
  for (size_t I = 0; I + 1 < Pieces.size(); ++I) {
    FLines->Insert(FCaret.Line - 1, Pieces[I]);
    ++FCaret.Line;
    ++Count;
    FStatusChanges.Include(scCaretY);
  }
  const std::string& LastPiece = Pieces.back();
  if (FCaret.Line > FLines->GetCount()) {
    FLines->Add(FOptions.Contains(eoTrimTrailingSpaces) ? TrimTrailing(LastPiece) : LastPiece);
    ++Count;
  } else {
    ProperSetLine(FCaret.Line - 1, LastPiece + FLines->Get(FCaret.Line - 1));
  }
  FCaret.Char = int32_t(LastPiece.size()) + 1;
  FStatusChanges.Include(scCaretX);
  return Count;
}

int32_t TCustomKlvEdit::InsertColumn(const std::string& Value, bool AddToUndoList) {
  const int32_t Col = FCaret.Char;
  const std::vector<std::string> Pieces = SplitLines(Value);
  int32_t Appended = 0;
  for (size_t I = 0; I < Pieces.size(); ++I) {
    const std::string& Piece = Pieces[I];
    if (FCaret.Line > FLines->GetCount()) {
      std::string S(size_t(Col - 1), ' ');
      S += Piece;
      if (AddToUndoList) {
        const int32_t Prev = FLines->GetCount();
        FUndoList->AddChange(urLineBreak, BufferCoord(LineLength(Prev) + 1, Prev),
                             BufferCoord(LineLength(Prev) + 1, Prev), "", smNormal);
      }
      FLines->Add(FOptions.Contains(eoTrimTrailingSpaces) ? TrimTrailing(S) : S);
      ++Appended;
    } else {
      std::string S = FLines->Get(FCaret.Line - 1);
      int32_t At = Col;
      if (At >= 2 && At <= int32_t(S.size()) && OffTrailByte(S, At) != At) ++At;
      if (int32_t(S.size()) < At - 1) S.append(size_t(At - 1 - int32_t(S.size())), ' ');
      S.insert(size_t(At - 1), Piece);
      ProperSetLine(FCaret.Line - 1, S);
      if (AddToUndoList && !Piece.empty())
        FUndoList->AddChange(urPaste, BufferCoord(At, FCaret.Line),
                             BufferCoord(At + int32_t(Piece.size()), FCaret.Line), "", FSelectionMode);
    }
    if (I + 1 < Pieces.size()) {
      ++FCaret.Line;
      FStatusChanges.Include(scCaretY);
    }
  }
  FCaret.Char = Col + int32_t(Pieces.back().size());
  FStatusChanges.Include(scCaretX);
  return Appended;
}

void TCustomKlvEdit::SetSelTextPrimitiveEx(TKlvSelectionMode PasteMode, const std::string& Value, bool AddToUndoList) {
  TEditScope Edit(this);
  TPaintBatch Batch(this);
  TScanBatch Scan(this);
  TUpdateScope<TKlvEditStringList> Update(FLines.get());
  if (SelAvail()) DeleteSelection(!Value.empty() && PasteMode == smNormal);
  if (!Value.empty()) {
    const TBufferCoord Start = FCaret;
    int32_t Count = 0;
    switch (PasteMode) {
      case smNormal: Count = InsertNormal(Value); break;
      case smLine: Count = InsertLine(Value); break;
      default: Count = InsertColumn(Value, AddToUndoList); break;
    }
    const int32_t StartLine = PasteMode == smNormal && Start.Char > 1 ? Start.Line + 1 : Start.Line;
    if (Count > 0) DoLinesInserted(StartLine, Count);
    const TBufferCoord C = FCaret;
    SetCaretXYEx(true, C);
    FCaret = C;  // the insertion may leave the caret beyond the end of its line
  }
  if (FCaret.Line < 1) FCaret.Line = 1;
  FBlockBegin = FBlockEnd = FCaret;
  FStateFlags.Include(sfCaretChanged);
}

// ---- Offsets ------------------------------------------------------------------------------

int32_t TCustomKlvEdit::RowColToCharIndex(const TBufferCoord& RowCol) const {
  int64_t R = FLines->GetCharIndexOfLine(std::min(RowCol.Line - 1, FLines->GetCount()));
  R += RowCol.Char - 1;
  return int32_t(std::min<int64_t>(R, INT32_MAX));
}

TBufferCoord TCustomKlvEdit::CharIndexToRowCol(int32_t Index) const {
  int64_t Total = 0;
  for (int32_t I = 0; I < FLines->GetCount(); ++I) {
    const int64_t Next = Total + FLines->GetLineLength(I) + 2;
    if (Next > Index) return BufferCoord(int32_t(Index - Total + 1), I + 1);
    Total = Next;
  }
  return BufferCoord(1, FLines->GetCount() + 1);
}

int32_t TCustomKlvEdit::GetSelStart() { return RowColToCharIndex(SelAvail() ? GetBlockBegin() : FCaret); }

void TCustomKlvEdit::SetSelStart(int32_t Value) {
  HandleNeeded();
  const TBufferCoord P = CharIndexToRowCol(Value);
  SetCaretXY(P);
}

int32_t TCustomKlvEdit::GetSelEnd() { return RowColToCharIndex(SelAvail() ? GetBlockEnd() : FCaret); }

void TCustomKlvEdit::SetSelEnd(int32_t Value) {
  HandleNeeded();
  SetBlockEnd(CharIndexToRowCol(Value));
}

int32_t TCustomKlvEdit::GetSelLength() {
  if (!SelAvail()) return 0;
  return RowColToCharIndex(GetBlockEnd()) - RowColToCharIndex(GetBlockBegin());
}

void TCustomKlvEdit::SetSelLength(int32_t Value) {
  const TBufferCoord Begin = GetBlockBegin();
  const int64_t Offset = int64_t(RowColToCharIndex(Begin)) + Value;
  const TBufferCoord EndOfText = BufferCoord(LineLength(FLines->GetCount()) + 1, std::max(1, FLines->GetCount()));
  if (Value >= 0 || Offset < 0) {
    const TBufferCoord P = Offset < 0 ? EndOfText : CharIndexToRowCol(int32_t(std::min<int64_t>(Offset, INT32_MAX)));
    SetCaretAndSelection(P, Begin, P);
  } else {
    const TBufferCoord P = CharIndexToRowCol(int32_t(Offset));
    SetCaretAndSelection(P, Begin, P);
  }
}

// ---- Words ---------------------------------------------------------------------------------

std::string TCustomKlvEdit::GetWordAtRowCol(const TBufferCoord& XY) const {
  if (XY.Line < 1 || XY.Line > FLines->GetCount()) return {};
  const TBufferCoord S = WordStartAt(XY), E = WordEndAt(XY);
  const std::string_view L = FLines->GetLineView(XY.Line - 1);
  if (E.Char <= S.Char || S.Char - 1 >= int32_t(L.size())) return {};
  return std::string(L.substr(size_t(S.Char - 1), size_t(E.Char - S.Char)));
}

void TCustomKlvEdit::SetWordBlock(TBufferCoord Value) {
  ClampBlockPoint(Value);
  const std::string_view S =
      Value.Line <= FLines->GetCount() ? FLines->GetLineView(Value.Line - 1) : std::string_view();
  const int32_t Len = int32_t(S.size());
  if (Value.Char > Len + 1) {
    SetCaretAndSelection(BufferCoord(Len + 1, Value.Line), BufferCoord(Len + 1, Value.Line),
                         BufferCoord(Len + 1, Value.Line));
    return;
  }
  // Character classes: identifier characters form words; blanks form runs; any other
  // character is a word of its own kind when it repeats.
  auto Kind = [this](char C) { return IsIdentChar(C) ? 0 : (C == ' ' || C == '\t') ? 1 : 2; };
  int32_t At = Value.Char;
  if (At > Len) At = Len;
  if (At < 1) {
    SetCaretAndSelection(Value, Value, Value);
    return;
  }
  if (Kind(S[size_t(At - 1)]) == 2 && At > 1 && Kind(S[size_t(At - 2)]) == 0) --At;
  const int32_t K = Kind(S[size_t(At - 1)]);
  int32_t B = At, E = At;
  if (K == 2) {
    E = At + 1;
  } else {
    while (B > 1 && Kind(S[size_t(B - 2)]) == K) --B;
    while (E <= Len && Kind(S[size_t(E - 1)]) == K) ++E;
  }
  TPaintBatch Batch(this);
  SetCaretAndSelection(BufferCoord(E, Value.Line), BufferCoord(B, Value.Line), BufferCoord(E, Value.Line));
  InvalidateLine(Value.Line);
  StatusChanged({scSelection});
}

// ---- Marks follow lines --------------------------------------------------------------------

void TCustomKlvEdit::DoLinesInserted(int32_t FirstLine, int32_t Count) {
  for (int32_t I = 0; I < FMarkList->Count(); ++I) {
    TKlvEditMark* M = FMarkList->GetMark(I);
    if (M->GetLine() >= FirstLine) M->SetLine(M->GetLine() + Count);
  }
  for (TKlvEditPlugin* P : FPlugins) P->LinesInserted(FirstLine, Count);
}

void TCustomKlvEdit::DoLinesDeleted(int32_t FirstLine, int32_t Count) {
  if (Count <= 0) return;
  for (int32_t I = 0; I < FMarkList->Count(); ++I) {
    TKlvEditMark* M = FMarkList->GetMark(I);
    if (M->GetLine() > FirstLine + Count)
      M->SetLine(M->GetLine() - Count);
    else if (M->GetLine() > FirstLine)
      M->SetLine(FirstLine);
  }
  for (TKlvEditPlugin* P : FPlugins) P->LinesDeleted(FirstLine, Count);
}
