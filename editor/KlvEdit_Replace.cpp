// The edit control's search and replace driver: finding, prompting, replacing one match or
// all of them, and undoing a replacement of whole lines.
#include "editor/KlvEdit.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "classlib/Scopes.h"
#include "editor/KlvEdit_Scopes.h"
#include "platform/SessionEnd.h"
#include "platform/win32.h"

using klv::editor::TScanBatch;

// ---- Search and replace -----------------------------------------------------------------------

TKlvReplaceAction TCustomKlvEdit::FireReplaceText(const std::string& ASearch, const std::string& AReplace, int32_t Line,
                                                  int32_t Column) {
  TKlvReplaceAction Action = raCancel;
  OnReplaceText(this, ASearch, AReplace, Line, Column, Action);
  return Action;
}

int32_t TCustomKlvEdit::SearchReplace(const std::string& ASearch, const std::string& AReplace,
                                      TKlvSearchOptions AOptions) {
  if (!FSearchEngine) throw EKlvEditError("No search engine has been assigned");
  if (ASearch.empty()) return 0;
  TEditScope Edit(this);  // undoing a replacement brings the caret back from the match
  if (!SelAvail()) AOptions.Exclude(ssoSelectedOnly);
  // A replace-all that asks nothing shows nothing until it is done: the lines it changed
  // are scanned once at its end.
  std::optional<TScanBatch> Scan;
  if (AOptions.Contains(ssoReplaceAll) && !AOptions.Contains(ssoPrompt)) Scan.emplace(this);
  const bool Backwards = AOptions.Contains(ssoBackwards);
  TBufferCoord ScopeB, ScopeE;
  const bool SelOnly = AOptions.Contains(ssoSelectedOnly);
  if (SelOnly) {
    ScopeB = GetBlockBegin();
    ScopeE = GetBlockEnd();
    if (FSelectionMode == smLine) {
      ScopeB.Char = 1;
      ScopeE.Char = LineLength(ScopeE.Line) + 1;
    } else if (FSelectionMode == smColumn && ScopeB.Char > ScopeE.Char) {
      std::swap(ScopeB.Char, ScopeE.Char);
    }
  } else {
    ScopeB = BufferCoord(1, 1);
    ScopeE = BufferCoord(LineLength(FLines->GetCount()) + 1, std::max(1, FLines->GetCount()));
    if (!AOptions.Contains(ssoEntireScope)) {
      if (Backwards)
        ScopeE = FCaret;
      else
        ScopeB = FCaret;
    }
  }
  const bool ColumnScope = SelOnly && FSelectionMode == smColumn;
  const bool LineScope = SelOnly && FSelectionMode == smLine;
  // Each match is selected in normal mode below; a search limited to a column selection
  // gives the user's column mode back when it ends (a one-line selection reads the same in
  // both), rather than leaving the control in another mode than the one the user chose.
  TScopeExit KeepColumnMode([this, ColumnScope] {
    if (ColumnScope && FSelectionMode != smColumn) SetSelectionMode(smColumn);
  });
  FSearchEngine->SetOptions(AOptions);
  FSearchEngine->SetPattern(ASearch);
  FirePaintTransient(ttBefore);
  bool ReplaceAll = AOptions.Contains(ssoReplaceAll);
  bool Prompt = AOptions.Contains(ssoPrompt);
  const bool Replace = AOptions.Contains(ssoReplace) || ReplaceAll;
  bool LockRaised = false, BlockOpened = false;
  // A replace-all is recorded as one change of the lines of its scope (their text before
  // and after), not as one pair of items per match: however many matches it replaces,
  // the undo list's size limit can never leave it half undoable. Undo and redo put the
  // lines back byte for byte, so the trailing blanks of lines it did not touch stay, and
  // the caret and selection come back on both sides. The lines before it are kept once:
  // by the edit's line image, which undoes it, or (only when no image is being gathered)
  // as the item's text.
  struct TBulk {
    TCustomKlvEdit* E;
    bool Active = false, Imaged = false;
    int32_t First = 0, Last = 0, CountBefore = 0;
    std::string Before;
    TBufferCoord Caret, SelB, SelE;
    TKlvSelectionMode Mode = smNormal;
    void Start(int32_t AFirst, int32_t ALast) {
      const int32_t Count = E->FLines->GetCount();
      First = std::max(1, AFirst);
      Last = std::min(ALast, Count);
      if (Active || Last < First) return;
      CountBefore = Count;
      Imaged = E->Journaling();
      if (Imaged) {
        // The image takes the scope's lines a few at a time as matches change them:
        // room for all is made once rather than grown (and copied) again and again.
        E->FJournal.ExpectLines(*E->FLines, First - 1, Last);
        Begin();
        return;
      }
      size_t Size = 0;
      for (int32_t L = First; L <= Last; ++L) Size += size_t(E->FLines->GetLineLength(L - 1)) + 2;
      Before.reserve(Size);
      for (int32_t L = First; L <= Last; ++L) {
        if (L > First) Before += "\r\n";
        Before += E->FLines->GetLineView(L - 1);
      }
      Begin();
    }
    void Begin() {
      Caret = E->FCaret;
      SelB = E->FBlockBegin;
      SelE = E->FBlockEnd;
      Mode = E->FSelectionMode;
      E->FUndoList->Lock();
      Active = true;
    }
    ~TBulk() {
      if (!Active) return;
      E->FUndoList->Unlock();
      const int32_t NewLast = Last + E->FLines->GetCount() - CountBefore;
      if (Imaged) {
        if (E->FJournal.Empty() || E->ImageChangesNothing(E->FJournal.Image())) return;
      } else if (NewLast == Last) {
        // Nothing to record when every replacement gave back what it found.
        std::string_view Rest = Before;
        bool Same = true;
        for (int32_t L = First; L <= Last && Same; ++L) {
          const std::string_view Now = E->FLines->GetLineView(L - 1);
          Same = Rest.substr(0, Now.size()) == Now &&
                 (L == Last ? Rest.size() == Now.size() : Rest.substr(Now.size(), 2) == "\r\n");
          Rest.remove_prefix(std::min(Rest.size(), Now.size() + 2));
        }
        if (Same) return;
      }
      // Undo takes the newest item first: the lines, then the selection, then the caret.
      // With an image the lines go back with it, and no item claims to hold them.
      TKlvEditUndoList& U = *E->FUndoList;
      U.AddChange(urCaret, Caret, Caret, "", Mode);
      U.AddChange(urSelection, SelB, SelE, "", Mode);
      if (!Imaged)
        U.AddChange(urReplaceLines, BufferCoord(1, First), BufferCoord(1, NewLast), std::move(Before), smNormal);
      U.AddChange(urSelection, E->FBlockBegin, E->FBlockEnd, "", E->FSelectionMode);
      U.AddChange(urCaret, E->FCaret, E->FCaret, "", E->FSelectionMode);
    }
  };
  struct TFinish {
    TCustomKlvEdit* E;
    bool& Lock;
    bool& Block;
    ~TFinish() {
      if (Lock) E->EndUpdate();
      if (Block) E->EndUndoBlock();
      E->FirePaintTransient(ttAfter);
    }
  } Finish{this, LockRaised, BlockOpened};
  TBulk Bulk{this};
  if (ReplaceAll) {
    BeginUpdate();
    LockRaised = true;
    if (!Prompt) {
      BeginUndoBlock();
      BlockOpened = true;
      Bulk.Start(ScopeB.Line, ScopeE.Line);
    }
  }
  int32_t Result = 0;
  // Replacing all without asking takes a line in one piece: its replacements are put
  // together and the line is written once, so the highlighter scans it once and no caret,
  // selection or undo work is done per match. The caret and selection end where replacing
  // match by match would leave them. A replacement that holds a line break, and with
  // trailing blanks trimmed a change that reaches the line's trailing blanks (which each
  // single replacement would trim at once), leave the line to the match-by-match way.
  const bool Trim = FOptions.Contains(eoTrimTrailingSpaces);
  // Where a line replaced at once leaves the caret and selection is only kept: they are
  // set once, when a line goes match by match or the replace-all ends, rather than after
  // every line (each setting clamps them and reports the selection).
  struct TPending {
    bool Due = false, EndMoved = false;
    TBufferCoord Caret, ScopeEnd;
  } Pending;
  auto PutPending = [&] {
    if (!Pending.Due) return;
    Pending.Due = false;
    SetSelectionMode(smNormal);
    SetCaretXYEx(false, Pending.Caret);
    SetBlockBegin(FCaret);
    SetBlockEnd(Pending.EndMoved ? Pending.ScopeEnd : FCaret);
  };
  auto ReplaceLineAtOnce = [&](int32_t ALine, int32_t Count) {
    const std::string_view Old = FLines->GetLineView(ALine - 1);
    const size_t Body = Old.find_last_not_of(" \t") + 1;  // 0 when all blank
    bool Wrote = false;
    std::string New;
    size_t Copied = 0;
    int32_t Offset = 0, Replaced = 0, End = 0, ScopeEnd = ScopeE.Char;
    bool EndMoved = false;
    for (int32_t I = 0; I < Count; ++I) {
      const int32_t Raw = FSearchEngine->GetMatchPos(I);
      const int32_t Pos = Raw + Offset;
      const int32_t Len = FSearchEngine->GetMatchLength(I);
      if (ColumnScope) {
        if (ScopeB.Char != ScopeE.Char && (Pos < ScopeB.Char || Pos + Len > ScopeE.Char)) continue;
      } else if (!LineScope) {
        if (ALine == ScopeB.Line && Pos < ScopeB.Char) continue;
        if (ALine == ScopeE.Line && Pos + Len > ScopeEnd) continue;
      }
      const std::string Found(Old.substr(size_t(Raw - 1), size_t(Len)));
      const std::string Repl = FSearchEngine->GetReplacementAt(I, Found, AReplace);
      if (Repl.find_first_of("\r\n") != std::string::npos) return false;
      ++Replaced;
      End = Pos + int32_t(Repl.size());
      EndMoved = false;
      if (Len == 0 && Repl.empty()) continue;  // changes nothing, trims nothing
      if (Trim && size_t(Raw - 1 + Len) >= Body) return false;
      Wrote = true;
      New.append(Old.substr(Copied, size_t(Raw - 1) - Copied));
      New += Repl;
      Copied = size_t(Raw - 1 + Len);
      const int32_t Diff = int32_t(Repl.size()) - Len;
      Offset += Diff;
      // Match by match, the selection reaches the scope's end when the last replacement
      // on the scope's last line changed its length.
      EndMoved = Diff != 0 && !ColumnScope && ALine == ScopeE.Line;
      if (EndMoved) ScopeEnd += Diff;
    }
    if (Replaced == 0) return true;
    Result += Replaced;
    if (Wrote) {
      New.append(Old.substr(Copied, Trim ? Body - std::min(Body, Copied) : std::string_view::npos));
      ScopeE.Char = ScopeEnd;
      FLines->Put(ALine - 1, New);
    }
    Pending = TPending{true, EndMoved, BufferCoord(End, ALine), ScopeE};
    return true;
  };
  int32_t Line = Backwards ? ScopeE.Line : ScopeB.Line;
  while (Backwards ? Line >= ScopeB.Line : Line <= ScopeE.Line) {
    if (Line > FLines->GetCount()) break;
    // Between lines every line is whole (replaced or not): a replace-all over millions of
    // lines serves the end of the session here.
    klv::platform::ServeSessionEnd();
    const int32_t Count = FSearchEngine->FindAll(FLines->GetLineView(Line - 1));
    if (Bulk.Active && !Prompt && !Backwards && Count > 0 && ReplaceLineAtOnce(Line, Count)) {
      ++Line;
      continue;
    }
    if (Count > 0) PutPending();
    int32_t Offset = 0;
    for (int32_t K = 0; K < Count; ++K) {
      const int32_t I = Backwards ? Count - 1 - K : K;
      const int32_t Pos = FSearchEngine->GetMatchPos(I) + Offset;
      const int32_t Len = FSearchEngine->GetMatchLength(I);
      // Matches outside the scope.
      if (ColumnScope) {
        if (ScopeB.Char != ScopeE.Char && (Pos < ScopeB.Char || Pos + Len > ScopeE.Char)) continue;
      } else if (!LineScope) {
        if (Line == ScopeB.Line && Pos < ScopeB.Char) continue;
        if (Line == ScopeE.Line && Pos + Len > ScopeE.Char) continue;
      }
      ++Result;
      // A match is a stream of characters within its line: it is selected and replaced
      // as one, whatever the mode of the selection that gave the scope.
      SetSelectionMode(smNormal);
      SetBlockBegin(BufferCoord(Pos, Line));
      SetCaretXYEx(false, BufferCoord(1, Line));
      // Replacing all without asking shows only where it ends.
      if (!Bulk.Active) EnsureCursorPosVisibleEx(true);
      SetBlockEnd(BufferCoord(Pos + Len, Line));
      SetCaretXYEx(!Bulk.Active, Backwards ? BufferCoord(Pos, Line) : BufferCoord(Pos + Len, Line));
      if (!Replace) return Result;
      TKlvReplaceAction Action = raReplace;
      if (Prompt && OnReplaceText) {
        Action = FireReplaceText(ASearch, AReplace, Line, Pos);
        if (Action == raCancel) return Result;
      }
      if (Action == raSkip) {
        if (!ReplaceAll) return Result;
        continue;
      }
      if (Action == raReplaceAll && !ReplaceAll) {
        ReplaceAll = true;
        Prompt = false;
        if (!LockRaised) {
          BeginUpdate();
          LockRaised = true;
        }
        if (!BlockOpened) {
          BeginUndoBlock();
          BlockOpened = true;
        }
        if (Backwards)
          Bulk.Start(ScopeB.Line, Line);
        else
          Bulk.Start(Line, ScopeE.Line);
      }
      if (Action == raReplaceAll) Prompt = false;
      const std::string Found = GetSelText();
      const int32_t LinesBefore = FLines->GetCount();
      SetSelectedTextEx(FSearchEngine->GetReplacementAt(I, Found, AReplace));
      if (!Backwards && FCaret.Line != Line) {
        const int32_t Added = FLines->GetCount() - LinesBefore;
        if (Line == ScopeE.Line) ScopeE.Char = ScopeE.Char - (Pos + Len) + FCaret.Char;
        ScopeE.Line += Added;
        // The line's other matches are those found in it at first (never searched again
        // in what is left of it, where an empty match or an anchor would see another
        // context): they now stand on the line where the replacement ended.
        Offset = FCaret.Char - (Pos - Offset + Len);
        Line = FCaret.Line;
        if (!ReplaceAll) return Result;
        continue;
      }
      const int32_t ReplLen = FCaret.Char - Pos;
      if (!Backwards) {
        SetCaretXYEx(false, BufferCoord(Pos + ReplLen, Line));
        const int32_t Diff = ReplLen - Len;
        if (Diff != 0) {
          Offset += Diff;
          if (!ColumnScope && Line == ScopeE.Line) {
            ScopeE.Char += Diff;
            SetBlockEnd(ScopeE);
          }
        }
      }
      if (!ReplaceAll) return Result;
    }
    Line += Backwards ? -1 : 1;
  }
  PutPending();
  if (Bulk.Active) EnsureCursorPosVisible();
  return Result;
}

void TCustomKlvEdit::ExchangeReplacedLines(const TKlvEditUndoItem& Item, TKlvEditUndoList& Target) {
  const int32_t First = Item.FChangeStartPos.Line;
  const int32_t Last = std::min(Item.FChangeEndPos.Line, FLines->GetCount());
  const std::string_view Text = Item.FChangeStr;
  // The item's lines are taken one after another from its text, never split up front.
  size_t Next = 0;
  auto NextLine = [&] {
    const size_t Br = Text.find("\r\n", Next);
    const std::string_view L = Text.substr(Next, Br == std::string_view::npos ? std::string_view::npos : Br - Next);
    Next = Br == std::string_view::npos ? Text.size() + 2 : Br + 2;
    return L;
  };
  int32_t NewCount = 1;
  for (size_t Br = Text.find("\r\n"); Br != std::string_view::npos; Br = Text.find("\r\n", Br + 2)) ++NewCount;
  std::string Old;
  size_t Size = 0;
  for (int32_t L = First; L <= Last; ++L) Size += size_t(FLines->GetLineLength(L - 1)) + 2;
  Old.reserve(Size);
  for (int32_t L = First; L <= Last; ++L) {
    if (L > First) Old += "\r\n";
    Old += FLines->GetLineView(L - 1);
  }
  const int32_t OldCount = std::max(0, Last - First + 1);
  Target.AddChange(urReplaceLines, BufferCoord(1, First), BufferCoord(1, First + NewCount - 1), Old, smNormal);
  SetCaretXYEx(false, BufferCoord(1, First));
  TUpdateScope Update(FLines.get());
  const int32_t Common = std::min(OldCount, NewCount);
  // Only the lines that differ are written, so the highlighter rescans no more.
  for (int32_t I = 0; I < Common; ++I) {
    const std::string_view L = NextLine();
    if (FLines->GetLineView(First - 1 + I) != L) FLines->Put(First - 1 + I, std::string(L));
  }
  if (NewCount > OldCount) {
    FLines->InsertLines(First - 1 + Common, NewCount - Common);
    for (int32_t I = Common; I < NewCount; ++I) FLines->Put(First - 1 + I, std::string(NextLine()));
    DoLinesInserted(First + Common, NewCount - Common);
  } else if (OldCount > NewCount) {
    FLines->DeleteLines(First - 1 + Common, OldCount - Common);
    DoLinesDeleted(First + Common, OldCount - Common);
  }
}
