// The edit control's command pipeline (keys to commands, two-key chords, the command
// hooks before and after every command), the built-in commands, word and bracket
// positions, and the editing commands: typing, input-method strings, line breaks,
// deletions, Tab and Shift+Tab, block indent and unindent, case change.
#include <algorithm>
#include <climits>

#include "editor/KlvEdit.h"
#include "editor/KlvEdit_Scopes.h"
#include "platform/win32.h"

using klv::editor::TPaintBatch;
using klv::editor::TScoped;
using klv::editor::TUndoBlock;

namespace {

// Takes off blanks and tabs alone; another control character at the end stops it. Callers also use
// an empty result as the test for a line with nothing but blanks.
std::string TrimRight(std::string S) {
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.pop_back();
  return S;
}

// Openers stand at even positions with their closer right after. GetMatchingBracketAt derives both
// the direction and the partner from that, so a new pair must be added in the same order.
constexpr const char* kBrackets = "()[]{}<>";

}  // namespace

// ---- Keys ---------------------------------------------------------------------------------

TKlvEditorCommand TCustomKlvEdit::TranslateKeyCode(uint16_t Code, TShiftState Shift, void*& Data) {
  Data = nullptr;
  // A key left over from the previous stroke is tried first as the first half of a chord. If that
  // finds nothing, the new key is looked up on its own, so a broken chord does not swallow a
  // working single key.
  int32_t I = FLastKey != 0 ? FKeystrokes->FindKeycode2(FLastKey, FLastShiftState, Code, Shift) : -1;
  TKlvEditorCommand Cmd = ecNone;
  if (I >= 0) {
    Cmd = FKeystrokes->GetItem(I)->GetCommand();
  } else {
    I = FKeystrokes->FindKeycode(Code, Shift);
    if (I >= 0) Cmd = FKeystrokes->GetItem(I)->GetCommand();
  }
  // A key without a command becomes the possible first half of a chord if its code lies in 30 to
  // 145. Code 75 is kept, for example, while code 17 clears what was kept. A key that found a
  // command clears it too, so a finished chord cannot run on into a third key.
  if (Cmd == ecNone && Code >= 30 && Code <= 145) {
    FLastKey = Code;
    FLastShiftState = Shift;
  } else {
    FLastKey = 0;
    FLastShiftState = TShiftState{};
  }
  return Cmd;
}

void TCustomKlvEdit::KeyDown(uint16_t& Key, TShiftState Shift) {
  inherited::KeyDown(Key, Shift);
  // Zero means that the key has been consumed. It is tested after the inherited handler and again
  // after the handler chain, so a key taken by either does not reach the command lookup.
  if (Key == 0) return;
  FKbdHandler->ExecuteKeyDown(this, Key, Shift);
  if (Key == 0) return;
  void* Data = nullptr;
  const TKlvEditorCommand Cmd = TranslateKeyCode(Key, Shift, Data);
  if (Cmd != ecNone) {
    Key = 0;
    // Windows still sends the character that belongs to this key press. The flag makes KeyPress
    // drop it, otherwise a command key could also type its letter. The other branch clears the
    // flag, so that a mark left by an earlier key that produced no character cannot eat a real
    // one.
    FStateFlags.Include(sfIgnoreNextChar);
    CommandProcessor(Cmd, '\0', Data);
  } else {
    FStateFlags.Exclude(sfIgnoreNextChar);
  }
}

void TCustomKlvEdit::KeyUp(uint16_t& Key, TShiftState Shift) {
  inherited::KeyUp(Key, Shift);
  FKbdHandler->ExecuteKeyUp(this, Key, Shift);
}

void TCustomKlvEdit::KeyPress(char& Key) {
  // Counted characters are dropped before the ignore flag is looked at, so they do not use that
  // flag up.
  if (FImeCount > 0) {
    --FImeCount;
    return;
  }
  if (FStateFlags.Contains(sfIgnoreNextChar)) {
    FStateFlags.Exclude(sfIgnoreNextChar);
    return;
  }
  inherited::KeyPress(Key);
  FKbdHandler->ExecuteKeyPress(this, Key);
  // A handler that sets the character to zero has consumed it; anything else goes through the
  // pipeline as ecChar, so hooks see typing like every other command.
  if (Key == '\0') return;
  CommandProcessor(ecChar, Key, nullptr);
}

// ---- Pipeline -----------------------------------------------------------------------------

void TCustomKlvEdit::ProcessCommand(TKlvEditorCommand Command, char AChar, void* Data) {
  TEditScope Edit(this);
  // Command and AChar are passed by reference, so a handler can replace them or cancel with
  // ecNone. After a cancel the hooks and RunCommand are skipped, yet FireCommandProcessed still
  // runs, then with ecNone.
  FireProcessCommand(Command, AChar, Data);
  if (Command != ecNone) NotifyCommandHooks(false, Command, AChar, Data);
  // Commands from ecUserFirst up have no built-in action: they pass through the events and hooks
  // and do not reach RunCommand.
  if (Command != ecNone && Command < ecUserFirst) RunCommand(Command, AChar, Data);
  if (Command != ecNone) NotifyCommandHooks(true, Command, AChar, Data);
  FireCommandProcessed(Command, AChar, Data);
}

void TCustomKlvEdit::FireProcessCommand(TKlvEditorCommand& Command, char& AChar, void* Data) {
  if (Command >= ecUserFirst)
    OnProcessUserCommand(this, Command, AChar, Data);
  else
    OnProcessCommand(this, Command, AChar, Data);
}

void TCustomKlvEdit::FireCommandProcessed(TKlvEditorCommand Command, char AChar, void* Data) {
  OnCommandProcessed(this, Command, AChar, Data);
}

void TCustomKlvEdit::NotifyCommandHooks(bool AfterProcessing, TKlvEditorCommand& Command, char& AChar, void* Data) {
  // One flag is handed through all hooks, and a hook that sets it does not stop the ones after it.
  // In the pass before the command a set flag turns the command into ecNone, which skips
  // RunCommand and the later pass; in the pass after it, just FireCommandProcessed sees the
  // change.
  bool Handled = false;
  // A copy: a hook may unregister itself while it runs.
  const std::vector<THookedCommandHandlerEntry> Hooks = FHookedCommandHandlers;
  for (const THookedCommandHandlerEntry& E : Hooks)
    E.FEvent(this, AfterProcessing, Handled, Command, AChar, Data, E.FData);
  if (Handled) Command = ecNone;
}

void TCustomKlvEdit::RunCommand(TKlvEditorCommand Command, char AChar, void* Data) {
  TPaintBatch Batch(this);
  // The selecting commands are recognised by their number alone, so they must stay within
  // ecSelection to ecSelection + ecGotoXY. One outside that range would move the caret without
  // extending the selection.
  const bool Sel = Command >= ecSelection && Command <= ecSelection + ecGotoXY;
  // Consulted just in the default branch: moving, selecting, copying, scrolling and bookmarks work
  // in a read-only control, while the editing commands listed there do nothing.
  const bool Write = !GetReadOnly();
  switch (Command) {
    case ecLeft:
    case ecSelLeft: MoveCaretHorz(-1, Sel); break;
    case ecRight:
    case ecSelRight: MoveCaretHorz(1, Sel); break;
    case ecUp:
    case ecSelUp:
      MoveCaretVert(-1, Sel);
      Update();
      break;
    case ecDown:
    case ecSelDown:
      MoveCaretVert(1, Sel);
      Update();
      break;
    case ecWordLeft:
    case ecSelWordLeft: MoveCaretAndSelection(FCaret, PrevWordPos(), Sel); break;
    case ecWordRight:
    case ecSelWordRight: MoveCaretAndSelection(FCaret, NextWordPos(), Sel); break;
    case ecLineStart:
    case ecSelLineStart: DoHomeKey(Sel); break;
    case ecLineEnd:
    case ecSelLineEnd:
      if (!FWordWrap || FLines->GetCount() == 0) {
        MoveCaretAndSelection(FCaret, BufferCoord(LineLength(FCaret.Line) + 1, FCaret.Line), Sel);
      } else {
        const TDisplayCoord D = GetDisplayCaret();
        // With word wrap the End key goes to the end of the display row, not of the whole line. A
        // row of 40 characters gives column 41; a row beyond the wrapped ones counts as empty.
        const int32_t RowLen = D.Row <= FWordWrap->RowCount() ? FWordWrap->GetRowLength(D.Row) : 0;
        const TDisplayCoord Target = DisplayCoord(std::min(FCharsInWindow, RowLen) + 1, D.Row);
        MoveCaretAndSelection(FCaret, DisplayToBufferPos(Target), Sel);
        // The end of a wrapped row and the start of the next one are the same buffer position, so
        // converting back can name the next row. FCaretAtEOL records that the caret belongs at the
        // end of the row it came from.
        if (GetDisplayCaret().Row != D.Row) {
          FCaretAtEOL = true;
          FStateFlags.Include(sfCaretChanged);
        }
      }
      break;
    case ecPageUp:
    case ecSelPageUp:
    case ecPageDown:
    case ecSelPageDown: {
      // With 30 lines in the window, half paging gives 15 and scrolling by one less gives 14;
      // paging up negates it. View and caret then move by the same step, so the caret keeps its
      // place in the window unless an end of the text gets in the way.
      int32_t Step = FOptions.Contains(eoHalfPageScroll) ? FLinesInWindow / 2 : FLinesInWindow;
      if (FOptions.Contains(eoScrollByOneLess)) --Step;
      if (Command == ecPageUp || Command == ecSelPageUp) Step = -Step;
      SetTopLine(FTopLine + Step);
      MoveCaretVert(Step, Sel);
      Update();
      break;
    }
    case ecPageLeft:
    case ecSelPageLeft: MoveCaretHorz(-FCharsInWindow, Sel); break;
    case ecPageRight:
    case ecSelPageRight: MoveCaretHorz(FCharsInWindow, Sel); break;
    case ecPageTop:
    case ecSelPageTop:
    case ecPageBottom:
    case ecSelPageBottom: {
      // The last visible row is counted inclusively: with row 11 on top and 20 lines in the window
      // it is row 30.
      const int32_t Row = (Command == ecPageTop || Command == ecSelPageTop) ? FTopLine : FTopLine + FLinesInWindow - 1;
      MoveCaretAndSelection(FCaret, DisplayToBufferPos(DisplayCoord(GetDisplayX(), Row)), Sel);
      Update();
      break;
    }
    case ecEditorTop:
    case ecSelEditorTop: MoveCaretAndSelection(FCaret, BufferCoord(1, 1), Sel); break;
    case ecEditorBottom:
    case ecSelEditorBottom: {
      const int32_t L = std::max(1, FLines->GetCount());
      MoveCaretAndSelection(FCaret, BufferCoord(LineLength(L) + 1, L), Sel);
      break;
    }
    case ecGotoXY:
    case ecSelGotoXY:
      // Data must point to a TBufferCoord; without it the command does nothing.
      if (Data) {
        MoveCaretAndSelection(FCaret, *static_cast<TBufferCoord*>(Data), Sel);
        Update();
      }
      break;
    case ecSelectAll: SelectAll(); break;
    case ecCopy: CopyToClipboard(); break;
    case ecScrollUp:
    case ecScrollDown: {
      const int32_t Y = GetDisplayY();
      // If the caret is out of view, the command brings it back and does not scroll as well.
      if (Y < FTopLine || Y >= FTopLine + FLinesInWindow) {
        EnsureCursorPosVisible();
      } else {
        const int32_t D = Command == ecScrollUp ? -1 : 1;
        SetTopLine(FTopLine + D);
        // When scrolling pushes the caret out of the window, it is moved by just the rows missing.
        // With the top going from 10 to 11 a caret on row 10 moves down 1; with the top at 9 and
        // 20 lines, one on row 29 moves up 1.
        if (GetDisplayY() < FTopLine)
          MoveCaretVert(FTopLine - GetDisplayY(), false);
        else if (GetDisplayY() >= FTopLine + FLinesInWindow)
          MoveCaretVert(FTopLine + FLinesInWindow - 1 - GetDisplayY(), false);
        EnsureCursorPosVisible();
      }
      Update();
      break;
    }
    case ecScrollLeft:
      SetLeftChar(FLeftChar - 1);
      Update();
      break;
    case ecScrollRight:
      SetLeftChar(FLeftChar + 1);
      Update();
      break;
    case ecInsertMode: SetInsertMode(true); break;
    case ecOverwriteMode: SetInsertMode(false); break;
    case ecToggleMode: SetInsertMode(!FInserting); break;
    case ecNormalSelect: SetSelectionMode(smNormal); break;
    case ecColumnSelect: SetSelectionMode(smColumn); break;
    case ecLineSelect: SetSelectionMode(smLine); break;
    case ecMatchBracket: JumpToMatchingBracket(); break;
    case ecContextHelp:
      if (OnContextHelp) OnContextHelp(this, GetWordAtCaret());
      break;
    default:
      if (Command >= ecGotoMarker0 && Command <= ecGotoMarker9) {
        if (FBookMarkOpt->GetEnableKeys()) GotoBookMark(Command - ecGotoMarker0);
      } else if (Command >= ecSetMarker0 && Command <= ecSetMarker9) {
        if (FBookMarkOpt->GetEnableKeys()) {
          const int32_t N = Command - ecSetMarker0;
          const TBufferCoord P = Data ? *static_cast<TBufferCoord*>(Data) : FCaret;
          int32_t X = 0, Y = 0;
          // Setting a bookmark works as a toggle by line: a repeat on its own line removes it, a
          // repeat on another line moves it there. The column plays no part in that choice.
          if (GetBookMark(N, X, Y)) {
            ClearBookMark(N);
            if (Y != P.Line) SetBookMark(N, P.Char, P.Line);
          } else {
            SetBookMark(N, P.Char, P.Line);
          }
        }
      } else if (Write) {
        switch (Command) {
          case ecDeleteLastChar: DoDeleteLastChar(); break;
          case ecDeleteChar: DoDeleteChar(); break;
          case ecDeleteWord: DoDeleteWord(false); break;
          case ecDeleteEOL: DoDeleteWord(true); break;
          case ecDeleteLastWord: DoDeleteLastWord(false); break;
          case ecDeleteBOL: DoDeleteLastWord(true); break;
          case ecDeleteLine: DoDeleteLine(); break;
          case ecClearAll: ClearAll(); break;
          case ecLineBreak: DoLineBreak(true); break;
          case ecInsertLine: DoLineBreak(false); break;
          case ecChar:
            // Control characters and 127 are not typed as text. The cast matters where char is
            // signed: a letter with code 0xE0 would otherwise compare as -32 and be refused.
            if (uint8_t(AChar) >= 32 && AChar != 127) DoChar(AChar);
            break;
          case ecImeStr:
            if (Data) DoImeStr(*static_cast<std::string*>(Data));
            break;
          case ecUndo: Undo(); break;
          case ecRedo: Redo(); break;
          case ecCut:
            if (SelAvail()) CutToClipboard();
            break;
          case ecPaste: PasteFromClipboard(); break;
          case ecBlockIndent: DoBlockIndent(); break;
          case ecBlockUnindent: DoBlockUnindent(); break;
          case ecTab: DoTabKey(); break;
          case ecShiftTab: DoShiftTabKey(); break;
          case ecUpperCase:
          case ecLowerCase:
          case ecToggleCase:
          case ecTitleCase:
          case ecUpperCaseBlock:
          case ecLowerCaseBlock:
          case ecToggleCaseBlock: DoCaseChange(Command); break;
          default: break;
        }
      }
      break;
  }
}

// ---- Words and brackets ---------------------------------------------------------------------

TBufferCoord TCustomKlvEdit::NextWordPosAt(const TBufferCoord& XY) {
  if (XY.Line < 1 || XY.Line > FLines->GetCount()) return XY;
  const std::string_view S = FLines->GetLineView(XY.Line - 1);
  const int32_t Len = int32_t(S.size());
  int32_t X = XY.Char;
  // From an identifier character the scan runs to the next white space, then over whatever is
  // neither an identifier character nor a lead byte. In "foo bar" column 1 leads to 5, and column
  // 5 to 8, just behind the text. A lead byte ends the second scan because it starts a two-byte
  // character.
  if (X <= Len) {
    if (IsIdentChar(S[size_t(X - 1)]))
      while (X <= Len && !IsWhiteChar(S[size_t(X - 1)]) && !klv::editor::IsLeadByte(S[size_t(X - 1)])) ++X;
    while (X <= Len && !IsIdentChar(S[size_t(X - 1)]) && !klv::editor::IsLeadByte(S[size_t(X - 1)])) ++X;
    return BufferCoord(std::min(X, Len + 1), XY.Line);
  }
  // Behind the end of the last line there is nowhere to go. Otherwise XY.Line, being one-based, is
  // also the zero-based index of the next line, and the search goes on there: "  x" gives column
  // 3, a line without a word gives column 1.
  if (XY.Line >= FLines->GetCount()) return XY;
  const std::string_view N = FLines->GetLineView(XY.Line);
  int32_t I = 1;
  while (I <= int32_t(N.size()) && !IsIdentChar(N[size_t(I - 1)]) && !klv::editor::IsLeadByte(N[size_t(I - 1)])) ++I;
  return BufferCoord(I > int32_t(N.size()) ? 1 : I, XY.Line + 1);
}

TBufferCoord TCustomKlvEdit::WordStartAt(const TBufferCoord& XY) const {
  if (XY.Line < 1 || XY.Line > FLines->GetCount()) return XY;
  const std::string_view S = FLines->GetLineView(XY.Line - 1);
  // A position behind the text is pulled back to just after the last character. The character left
  // of column X has index X - 2, so in "foo bar" column 6 goes back to 5, where the blank stops
  // it.
  int32_t X = std::min(XY.Char, int32_t(S.size()) + 1);
  if (X > 1 && !IsWhiteChar(S[size_t(X - 2)]))
    while (X > 1 && !IsWhiteChar(S[size_t(X - 2)])) --X;
  return BufferCoord(X, XY.Line);
}

TBufferCoord TCustomKlvEdit::WordEndAt(const TBufferCoord& XY) const {
  if (XY.Line < 1 || XY.Line > FLines->GetCount()) return XY;
  const std::string_view S = FLines->GetLineView(XY.Line - 1);
  // Runs to the first white space: in "foo bar" column 1 gives 4. On white space or behind the
  // text the position comes back unchanged, which callers use to see that no word lies there.
  int32_t X = std::max(1, XY.Char);
  while (X <= int32_t(S.size()) && !IsWhiteChar(S[size_t(X - 1)])) ++X;
  return BufferCoord(X, XY.Line);
}

TBufferCoord TCustomKlvEdit::PrevWordPosAt(const TBufferCoord& XY) {
  if (XY.Line < 1 || XY.Line > FLines->GetCount()) return XY;
  const std::string_view S = FLines->GetLineView(XY.Line - 1);
  int32_t X = std::min(XY.Char, int32_t(S.size()) + 1);
  if (X <= 1) {
    if (XY.Line > 1) return BufferCoord(LineLength(XY.Line - 1) + 1, XY.Line - 1);
    return BufferCoord(1, XY.Line);
  }
  // First over the separators to the left, then over the word itself: in "foo bar" column 5 goes
  // back to 4 and on to 1. If just separators lie to the left, the end of the line above is the
  // answer.
  if (!IsIdentChar(S[size_t(X - 2)]))
    while (X > 1 && !IsIdentChar(S[size_t(X - 2)])) --X;
  if (X <= 1) {
    if (XY.Line > 1) return BufferCoord(LineLength(XY.Line - 1) + 1, XY.Line - 1);
    return BufferCoord(1, XY.Line);
  }
  while (X > 1 && IsIdentChar(S[size_t(X - 2)])) --X;
  return BufferCoord(X, XY.Line);
}

// Finds the partner by counting brackets of the same kind, forward from an opener and backward
// from a closer, across lines. (0, 0) means that there is no bracket at the point or no partner in
// the text; since real columns start at 1, JumpToMatchingBracket tests Char > 0.
TBufferCoord TCustomKlvEdit::GetMatchingBracketAt(const TBufferCoord& APoint) {
  if (APoint.Line < 1 || APoint.Line > FLines->GetCount()) return BufferCoord(0, 0);
  const std::string_view S = FLines->GetLineView(APoint.Line - 1);
  if (APoint.Char < 1 || APoint.Char > int32_t(S.size())) return BufferCoord(0, 0);
  const char Br = S[size_t(APoint.Char - 1)];
  const char* P = std::strchr(kBrackets, Br);
  // strchr also finds the terminator of the table, so a zero byte in the line would pass as a
  // bracket without the second test.
  if (!P || Br == '\0') return BufferCoord(0, 0);
  const int32_t Idx = int32_t(P - kBrackets);
  const bool Forward = Idx % 2 == 0;
  const char Partner = kBrackets[Forward ? Idx + 1 : Idx - 1];
  TKlvHighlighterAttributes* StrAttr = FHighlighter ? FHighlighter->GetDefaultAttribute(DefaultAttrString) : nullptr;
  TKlvHighlighterAttributes* ComAttr = FHighlighter ? FHighlighter->GetDefaultAttribute(DefaultAttrComment) : nullptr;
  // With a highlighter, brackets inside strings and comments do not count. Each call goes through
  // GetTokenAt, which scans the line from its start, so it is made just for characters that are
  // brackets of the wanted kind.
  auto Skipped = [&](int32_t Char, int32_t Line) {
    if (!FHighlighter) return false;
    std::string Tok;
    TKlvHighlighterAttributes* A = nullptr;
    if (!GetHighlighterAttriAt(BufferCoord(Char, Line), Tok, A)) return false;
    return A != nullptr && (A == StrAttr || A == ComAttr);
  };
  // The bracket at the starting point is already counted. In "(a(b)c)" from column 1, column 3
  // raises the level to 2, column 5 lowers it to 1 and column 7 reaches 0, which is the match.
  int32_t Level = 1;
  int32_t Line = APoint.Line;
  int32_t Char = APoint.Char;
  for (;;) {
    const std::string_view L = FLines->GetLineView(Line - 1);
    Char += Forward ? 1 : -1;
    while (Char >= 1 && Char <= int32_t(L.size())) {
      const char C = L[size_t(Char - 1)];
      if ((C == Br || C == Partner) && !Skipped(Char, Line)) {
        Level += C == Br ? 1 : -1;
        if (Level == 0) return BufferCoord(Char, Line);
      }
      Char += Forward ? 1 : -1;
    }
    Line += Forward ? 1 : -1;
    if (Line < 1 || Line > FLines->GetCount()) return BufferCoord(0, 0);
    // Set one place outside the line, because the loop steps before it reads: 0 becomes 1 going
    // forward, length + 1 becomes the last character going backward. An empty line falls straight
    // through.
    Char = Forward ? 0 : LineLength(Line) + 1;
  }
}

void TCustomKlvEdit::JumpToMatchingBracket() {
  const TBufferCoord P = GetMatchingBracket();
  if (P.Char > 0) SetCaretXY(P);
}

// Runs the shared highlighter over the line until it reaches the token under XY. This moves the
// highlighter's position and range, so a caller in the middle of its own scan loses its place. On
// failure the outputs are empty, null or zero.
bool TCustomKlvEdit::GetTokenAt(const TBufferCoord& XY, std::string& Token, int32_t& TokenType, int32_t& Start,
                                TKlvHighlighterAttributes*& Attri) {
  Token.clear();
  Attri = nullptr;
  TokenType = 0;
  Start = 0;
  if (!FHighlighter || XY.Line < 1 || XY.Line > FLines->GetCount()) return false;
  const std::string_view S = FLines->GetLineView(XY.Line - 1);
  if (XY.Char < 1 || XY.Char > int32_t(S.size())) return false;
  PrepareRanges(XY.Line - 2, XY.Line - 2);  // as the line is painted
  if (XY.Line == 1)
    FHighlighter->ResetRange();
  else
    FHighlighter->SetRange(TKlvRange(FLines->GetRange(XY.Line - 2)));
  FHighlighter->SetLine(S, XY.Line - 1);
  while (!FHighlighter->IsEndOfLine()) {
    const int32_t Pos = FHighlighter->GetTokenPos();
    const std::string T = FHighlighter->GetTokenText();
    // The highlighter counts from 0 and the caret from 1: a token "abc" at position 4 covers
    // columns 5 to 7.
    if (XY.Char >= Pos + 1 && XY.Char < Pos + 1 + int32_t(T.size())) {
      Token = T;
      TokenType = FHighlighter->GetTokenKind();
      Start = Pos + 1;
      Attri = FHighlighter->GetTokenAttribute();
      return true;
    }
    FHighlighter->NextToken();
  }
  return false;
}

bool TCustomKlvEdit::GetHighlighterAttriAt(const TBufferCoord& XY, std::string& Token,
                                           TKlvHighlighterAttributes*& Attri) {
  int32_t Kind = 0, Start = 0;
  return GetTokenAt(XY, Token, Kind, Start, Attri);
}

// ---- Editing commands -------------------------------------------------------------------------

int32_t TCustomKlvEdit::LeftSpaces(const std::string& Line, bool WantTabs) const {
  // Without eoAutoIndent every line counts as not indented, which also turns off the indent rules
  // of the callers. WantTabs yields a width with a fixed FTabWidth for each tab; without it the
  // result is a number of bytes and may be used as an index. For two blanks after a tab of width 4
  // that is 6 or 3.
  if (!FOptions.Contains(eoAutoIndent)) return 0;
  int32_t N = 0;
  for (char C : Line) {
    if (uint8_t(C) < 1 || uint8_t(C) > 32) break;
    N += (C == '\t' && WantTabs) ? FTabWidth : 1;
  }
  return N;
}

std::string TCustomKlvEdit::GetLeftSpacing(int32_t CharCount, bool WantTabs) const {
  if (CharCount <= 0) return {};
  // With FTabWidth 4, a count of 10 becomes two tabs and two blanks, or ten blanks when tabs are
  // to be turned into spaces.
  if (WantTabs && !FOptions.Contains(eoTabsToSpaces) && CharCount >= FTabWidth)
    return std::string(size_t(CharCount / FTabWidth), '\t') + std::string(size_t(CharCount % FTabWidth), ' ');
  return std::string(size_t(CharCount), ' ');
}

void TCustomKlvEdit::DoChar(char AChar) {
  if (SelAvail()) {
    SetSelectedTextEx(std::string(1, AChar));
    FirePaintTransient(ttAfter);
    return;
  }
  if (FLines->GetCount() == 0) FLines->Add("");
  // Saves the options as they are; eoScrollPastEol may be switched on further down, and every
  // return puts the old set back.
  TScoped<TKlvEditorOptions> SaveOpts(FOptions, FOptions);
  const int32_t LineIdx = std::min(FCaret.Line, FLines->GetCount()) - 1;
  {
    // A character typed into a long line goes in place (the line is not copied), when
    // nothing is filled up to the caret and no trailing blank would be trimmed.
    const std::string_view Cur = FLines->GetLineView(LineIdx);
    const int32_t Len = int32_t(Cur.size());
    // The character that would end the line after the insertion: the typed one at the end,
    // otherwise the present last one. It decides whether trimming would have work to do; if so,
    // the slower path below handles the line.
    const char Last = FCaret.Char - 1 >= Len ? AChar : Cur.back();
    if (FInserting && Len >= TKlvEditStringList::PutChangeMinLength && Len < INT32_MAX - 2 && FCaret.Char - 1 <= Len &&
        (!FOptions.Contains(eoTrimTrailingSpaces) || (Last != ' ' && Last != '\t'))) {
      const TBufferCoord Start = FCaret;
      FLines->PutPart(LineIdx, Start.Char - 1, 0, std::string_view(&AChar, 1));
      FUndoList->AddChange(urInsert, Start, BufferCoord(Start.Char + 1, Start.Line), "", smNormal);
      SetCaretXYEx(true, BufferCoord(Start.Char + 1, Start.Line));
      // Once the caret reaches the column right of the window, the view jumps ahead instead of
      // creeping along with each character. With left column 1 and 80 columns, reaching column 81
      // makes the left column 26. In a narrow window the jump is limited to its width less one, to
      // keep the caret inside.
      if (!FWordWrap && FCharsInWindow > 0 && GetDisplayX() >= FLeftChar + FCharsInWindow)
        SetLeftChar(FLeftChar + std::min(25, FCharsInWindow - 1));
      FirePaintTransient(ttAfter);
      return;
    }
  }
  std::string S = FLines->Get(LineIdx);
  const int32_t OldLen = int32_t(S.size());
  bool Gap = false;
  if (FCaret.Char - 1 > OldLen) {
    // The gap up to the caret is filled first (with the indent string on an empty line).
    S += OldLen == 0 ? GetLeftSpacing(FCaret.Char - 1, true) : std::string(size_t(FCaret.Char - 1 - OldLen), ' ');
    Gap = true;
    FOptions.Include(eoScrollPastEol);
    // The filler may hold tabs, so its length can differ from the caret's column. On an empty line
    // with FTabWidth 4, caret 11 becomes two tabs and two blanks, and the caret's byte position
    // becomes 5. The insertion below needs that byte position.
    FCaret.Char = int32_t(S.size()) + 1;
  }
  if (FInserting) {
    // The caret reaches as far as the longest line, so a typed character always fits,
    // except in a line of the greatest length a line can have: never dropped unheard.
    if (S.size() >= size_t(INT32_MAX - 2)) {
      MessageBeep(MB_OK);
      return;
    }
    const TBufferCoord Start = FCaret;
    S.insert(size_t(FCaret.Char - 1), 1, AChar);
    int32_t NewX;
    const bool LineBlank = S.find_first_not_of(" \t") == std::string::npos;  // no copy of a long line
    // On a line of nothing but blanks the trimming option can remove what was just typed, so the
    // caret is placed by width and not by bytes: a tab of width 4 on an empty line puts it at 5.
    if (FOptions.Contains(eoTrimTrailingSpaces) && (AChar == '\t' || AChar == ' ') && LineBlank)
      NewX = 1 + ExpandedLength(S, FTabWidth);
    else if (OldLen == 0 && !Gap)
      NewX = int32_t(S.size()) + 1;
    else
      NewX = FCaret.Char + 1;
    ProperSetLine(LineIdx, S);
    if (!Gap) {
      FUndoList->AddChange(urInsert, Start, BufferCoord(Start.Char + 1, Start.Line), "", smNormal);
    } else {
      // Filling the gap and typing the character form one undo step, with the filler recorded
      // first as it happened first.
      TUndoBlock Block(FUndoList.get());
      FUndoList->AddChange(urWhiteSpaceAdd, Start, BufferCoord(OldLen + 1, Start.Line), "", smNormal);
      FUndoList->AddChange(urInsert, Start, BufferCoord(Start.Char + 1, Start.Line), "", smNormal);
    }
    SetCaretXYEx(true, BufferCoord(NewX, FCaret.Line));
  } else {
    const TBufferCoord Start = FCaret;
    int32_t Count = 1;
    // A lead byte means the character under the caret takes two bytes, and both must go, or half a
    // character would be left. substr cuts the count to one if the line ends after the lead byte.
    if (FCaret.Char <= int32_t(S.size()) && klv::editor::IsLeadByte(S[size_t(FCaret.Char - 1)])) Count = 2;
    std::string Replaced;
    if (FCaret.Char <= int32_t(S.size())) {
      Replaced = S.substr(size_t(FCaret.Char - 1), size_t(Count));
      S.replace(size_t(FCaret.Char - 1), Replaced.size(), 1, AChar);
      // One byte has taken the place of two, so a blank follows it and the text to the right keeps
      // its columns.
      if (Replaced.size() == 2) S.insert(size_t(FCaret.Char), 1, ' ');
    } else {
      S += AChar;
    }
    ProperSetLine(LineIdx, S);
    {
      // The overwritten characters are recorded as a deletion of their own, so that redo
      // replaces them again instead of inserting beside them.
      TUndoBlock Block(FUndoList.get());
      if (Gap) FUndoList->AddChange(urWhiteSpaceAdd, Start, BufferCoord(OldLen + 1, Start.Line), "", smNormal);
      const int32_t N = int32_t(Replaced.size());
      if (N > 0)
        FUndoList->AddChange(urSilentDeleteAfterCursor, Start, BufferCoord(Start.Char + N, Start.Line), Replaced,
                             smNormal);
      // The inserted range is as long as what was replaced, so for a two-byte character it also
      // covers the blank put in after the new one.
      FUndoList->AddChange(urInsert, Start, BufferCoord(Start.Char + std::max(1, N), Start.Line), "", smNormal);
    }
    SetCaretXYEx(true, BufferCoord(FCaret.Char + 1, FCaret.Line));
  }
  if (!FWordWrap && FCharsInWindow > 0 && GetDisplayX() >= FLeftChar + FCharsInWindow)
    SetLeftChar(FLeftChar + std::min(25, FCharsInWindow - 1));
  FirePaintTransient(ttAfter);
}

void TCustomKlvEdit::DoImeStr(const std::string& S) {
  if (S.empty()) return;
  if (SelAvail()) {
    SetSelectedTextEx(S);
    InvalidateGutter();
    return;
  }
  if (FLines->GetCount() == 0) FLines->Add("");
  const int32_t LineIdx = std::min(FCaret.Line, FLines->GetCount()) - 1;
  std::string Line = FLines->Get(LineIdx);
  // A caret behind the end needs blanks up to it; without them the positions used below would lie
  // outside the string.
  if (int32_t(Line.size()) < FCaret.Char - 1) Line.append(size_t(FCaret.Char - 1 - int32_t(Line.size())), ' ');
  TScoped<TKlvEditorOptions> Opt(FOptions, FOptions + TKlvEditorOptions{eoScrollPastEol});
  std::string Replaced;
  if (!FInserting) {
    // In overwrite mode as many bytes are replaced as come in, but no more than are left: 4 new
    // bytes with 2 left replace 2 and extend the line by 2.
    size_t N = std::min(S.size(), Line.size() - size_t(FCaret.Char - 1));
    Replaced = Line.substr(size_t(FCaret.Char - 1), N);
    Line.erase(size_t(FCaret.Char - 1), N);
  }
  const TBufferCoord Start = FCaret;
  Line.insert(size_t(FCaret.Char - 1), S);
  ProperSetLine(LineIdx, Line);
  const TBufferCoord End = BufferCoord(Start.Char + int32_t(S.size()), Start.Line);
  {
    TUndoBlock Block(FUndoList.get());
    // The replaced text is recorded before the insertion and in the same block, in the order
    // DoChar uses, so a single undo restores it.
    if (!Replaced.empty())
      FUndoList->AddChange(urSilentDeleteAfterCursor, Start,
                           BufferCoord(Start.Char + int32_t(Replaced.size()), Start.Line), Replaced, smNormal);
    FUndoList->AddChange(urInsert, Start, End, "", smNormal);
  }
  SetCaretXYEx(true, End);
  if (!FWordWrap && FCharsInWindow > 0 && GetDisplayX() >= FLeftChar + FCharsInWindow)
    SetLeftChar(FLeftChar + std::min(25, FCharsInWindow - 1));
}

// Splits the line at the caret. With MoveCaret the caret goes to the new line, without it the
// caret stays where it was. Deleting a selection and breaking the line are one undo step, and the
// caret is read after that deletion because the deletion can move it.
void TCustomKlvEdit::DoLineBreak(bool MoveCaret) {
  TUndoBlock Block(FUndoList.get());
  if (SelAvail()) DeleteSelectionWithUndo();
  TScoped<TKlvEditorOptions> Opt(FOptions, FOptions + TKlvEditorOptions{eoScrollPastEol});
  if (FLines->GetCount() == 0) FLines->Add("");
  const TBufferCoord Caret = FCaret;
  const int32_t Idx = std::min(Caret.Line, FLines->GetCount()) - 1;
  const std::string Line = FLines->Get(Idx);
  const int32_t Len = int32_t(Line.size());
  TBufferCoord NewCaret = Caret;
  int32_t MarksFrom = Caret.Line;
  {
    TUpdateScope<TKlvEditStringList> Update(FLines.get());
    // On an empty line the indent of the nearest non-empty line above goes to the caret and not
    // into the text. The caret may then stand behind the end of an empty line, which is what
    // eoScrollPastEol allows for.
    if (Len == 0) {
      int32_t Indent = 0;
      for (int32_t L = Idx; L >= 0; --L) {
        const std::string T = FLines->Get(L);
        if (!T.empty()) {
          Indent = LeftSpaces(T, true);
          break;
        }
      }
      FLines->Insert(Idx, "");
      FUndoList->AddChange(urLineBreak, Caret, Caret, "", smNormal);
      NewCaret = BufferCoord(Indent + 1, Caret.Line + 1);
    } else if (Caret.Char > Len) {
      std::string Source;
      if (FOptions.Contains(eoAutoIndent))
        for (int32_t L = Idx; L >= 0; --L) {
          const std::string T = FLines->Get(L);
          if (!TrimRight(T).empty()) {
            Source = T;
            break;
          }
        }
      // Counted in bytes, because the leading blanks are copied as they stand: a tab and two
      // blanks make N = 3 and are repeated exactly. The search starts at the line itself and
      // passes over lines of blanks alone.
      const int32_t N = LeftSpaces(Source, false);
      FLines->Insert(Idx + 1, "");
      MoveLineBreak(Idx, Idx + 1);
      FUndoList->AddChange(urLineBreak, Caret, Caret, "", smNormal);
      // When the caret stays behind, the new line is left empty and gets no indent.
      if (MoveCaret) {
        ProperSetLine(Idx + 1, Source.substr(0, size_t(N)));
        NewCaret = BufferCoord(N + 1, Caret.Line + 1);
      }
    } else if (Caret.Char <= 1) {
      FLines->Insert(Idx, "");
      FUndoList->AddChange(urLineBreak, Caret, Caret, Line, smNormal);
      NewCaret = BufferCoord(1, Caret.Line + 1);
      MarksFrom = Caret.Line - 1;
    } else {
      const std::string Left = Line.substr(0, size_t(Caret.Char - 1));
      const std::string Right = Line.substr(size_t(Caret.Char - 1));
      ProperSetLine(Idx, Left);
      // The rest of the line takes on the indent of the part that stays. With auto indent and
      // FTabWidth 8, "    foo bar" split at column 9 gives a new line "    bar" and the caret at
      // 5. The undo record holds the rest without this indent.
      const std::string Indent = GetLeftSpacing(LeftSpaces(Left, true), true);
      FLines->Insert(Idx + 1, Indent + Right);
      MoveLineBreak(Idx, Idx + 1);
      FUndoList->AddChange(urLineBreak, Caret, Caret, Right, smNormal);
      NewCaret = BufferCoord(int32_t(Indent.size()) + 1, Caret.Line + 1);
    }
  }
  DoLinesInserted(MarksFrom + 1, 1);
  if (MoveCaret)
    SetCaretXYEx(true, NewCaret);
  else
    SetCaretXYEx(true, Caret);
  FBlockBegin = FBlockEnd = FCaret;
  EnsureCursorPosVisible();
  UpdateLastCaretX();
}

void TCustomKlvEdit::DoDeleteLastChar() {
  FirePaintTransientEx(ttBefore, true);
  // Covers each of the returns below, so the transient painting begun above gets its closing call.
  TScopeExit After([this] { FirePaintTransientEx(ttAfter, true); });
  if (SelAvail()) {
    DeleteSelectionWithUndo(SelectionRunsForward() ? urDelete : urDeleteAfterCursor);
    return;
  }
  if (FLines->GetCount() == 0) return;
  const TBufferCoord Old = FCaret;
  const int32_t Idx = FCaret.Line - 1;
  {
    // Backspace over an ordinary character of a long line takes it out in place (the
    // line is not copied), when no trailing blank is left to trim.
    const std::string_view Cur = FLines->GetLineView(Idx);
    const int32_t Len = int32_t(Cur.size());
    // What needs more care goes to the path below: blanks can belong to an indent that is deleted
    // as a whole, and with a lead byte table the character may be two bytes long.
    if (Len >= TKlvEditStringList::PutChangeMinLength && FCaret.Char >= 2 && FCaret.Char <= Len + 1 &&
        uint8_t(Cur[size_t(FCaret.Char - 2)]) > 32 && !klv::editor::GetLeadByteTable()) {
      // The last character once the deletion is done: the second last if the caret is at the end,
      // otherwise the present one. The index Len - 2 needs PutChangeMinLength to be at least 2.
      const char NewLast = FCaret.Char - 1 == Len ? Cur[size_t(Len - 2)] : Cur.back();
      if (!FOptions.Contains(eoTrimTrailingSpaces) || (NewLast != ' ' && NewLast != '\t')) {
        const std::string Deleted(1, Cur[size_t(FCaret.Char - 2)]);
        const TBufferCoord NewCaret = BufferCoord(FCaret.Char - 1, FCaret.Line);
        FLines->PutPart(Idx, NewCaret.Char - 1, 1, {});
        SetCaretXYEx(true, NewCaret);
        FBlockBegin = FBlockEnd = FCaret;
        FUndoList->AddChange(urSilentDelete, NewCaret, Old, Deleted, smNormal);
        EnsureCursorPosVisible();
        return;
      }
    }
  }
  std::string Line = FLines->Get(Idx);
  const int32_t Len = int32_t(Line.size());
  std::string Deleted;
  TBufferCoord NewCaret = Old;
  // Behind the end of the line there is no text to delete, so just the caret moves and nothing is
  // recorded for undo.
  if (FCaret.Char > Len + 1) {
    // On an empty line the caret goes back to the nearest smaller indent above: from column 9 with
    // an indent of 4 it lands on 5. If no line above is indented less, it goes to column 1.
    if (FOptions.Contains(eoSmartTabDelete) && Len == 0) {
      int32_t Target = 0;
      for (int32_t L = Idx - 1; L >= 0; --L) {
        const std::string T = FLines->Get(L);
        const int32_t N = LeftSpaces(FOptions.Contains(eoTrimTrailingSpaces) ? T : T, true);
        if (N < FCaret.Char - 1) {
          Target = N;
          break;
        }
      }
      SetCaretXYEx(true, BufferCoord(Target + 1, FCaret.Line));
    } else if (FOptions.Contains(eoSmartTabDelete)) {
      SetCaretXYEx(true, BufferCoord(Len + 1, FCaret.Line));
    } else {
      SetCaretXYEx(true, BufferCoord(FCaret.Char - 1, FCaret.Line));
    }
    FBlockBegin = FBlockEnd = FCaret;
    return;
  }
  if (FCaret.Char == 1) {
    if (FCaret.Line == 1) return;
    const std::string Prev = FLines->Get(Idx - 1);
    // Taken from the upper line before the join, because the caret must end up where the two texts
    // meet.
    NewCaret = BufferCoord(int32_t(Prev.size()) + 1, FCaret.Line - 1);
    {
      TUpdateScope<TKlvEditStringList> Update(FLines.get());
      ProperSetLine(Idx - 1, Prev + (FOptions.Contains(eoTrimTrailingSpaces) ? TrimRight(Line) : Line));
      MoveLineBreak(Idx, Idx - 1);
      FLines->Delete(Idx);
    }
    DoLinesDeleted(FCaret.Line - 1, 1);
    Deleted = "\r\n";
  } else {
    // True if everything from the line's start to the caret is blank. The blanks are then removed
    // by indent level or tab stop; otherwise one character goes, two bytes if a lead byte stands
    // before it.
    const int32_t Lead = LeftSpaces(Line, false);
    const bool InLeading =
        uint8_t(Line[size_t(FCaret.Char - 2)]) <= 32 && Lead >= FCaret.Char - 1 && FOptions.Contains(eoAutoIndent);
    if (!InLeading) {
      int32_t N = 1;
      if (FCaret.Char >= 3 && klv::editor::IsLeadByte(Line[size_t(FCaret.Char - 3)])) N = 2;
      Deleted = Line.substr(size_t(FCaret.Char - 1 - N), size_t(N));
      Line.erase(size_t(FCaret.Char - 1 - N), size_t(N));
      NewCaret = BufferCoord(FCaret.Char - N, FCaret.Line);
      ProperSetLine(Idx, Line);
    } else {
      // The smart variant goes back to the indent of the nearest line above that has text and is
      // indented less. With eight blanks here and four there, the last four go and the caret lands
      // on 5. Without such a line the indent left of the caret goes completely.
      int32_t Keep = 0;
      if (FOptions.Contains(eoSmartTabDelete)) {
        const int32_t Mine = LeftSpaces(Line, true);
        for (int32_t L = Idx - 1; L >= 0; --L) {
          const int32_t N = LeftSpaces(FLines->Get(L), true);
          if (N < Mine && !TrimRight(FLines->Get(L)).empty()) {
            Keep = N;
            break;
          }
        }
        // The blanks from the line's start up to the kept width stay.
        int32_t Width = 0, I = 0;
        while (I < FCaret.Char - 1 && Width < Keep) {
          // A tab reaches to the next stop and is not a fixed width: at width 2 with FTabWidth 4
          // it adds 2.
          Width += Line[size_t(I)] == '\t' ? FTabWidth - Width % FTabWidth : 1;
          ++I;
        }
        Deleted = Line.substr(size_t(I), size_t(FCaret.Char - 1 - I));
        Line.erase(size_t(I), Deleted.size());
        NewCaret = BufferCoord(I + 1, FCaret.Line);
      } else {
        const int32_t Col = CaretColumnOf(FCaret.Char, FCaret.Line) - 1;
        // The last tab stop left of the caret. With FTabWidth 4, 8 columns before the caret give
        // stop 4, and so do 6, so four or two blanks are removed. One off in the division keeps a
        // caret that stands on a stop from staying there.
        const int32_t Stop = Col > 0 ? (Col - 1) / FTabWidth * FTabWidth : 0;
        int32_t I = FCaret.Char - 1;
        while (I > 0 && CaretColumnOf(I, FCaret.Line) - 1 >= Stop &&
               (Line[size_t(I - 1)] == ' ' || Line[size_t(I - 1)] == '\t')) {
          --I;
          // A tab covers the way to the stop by itself, so it is the last character taken.
          if (Line[size_t(I)] == '\t') break;
        }
        Deleted = Line.substr(size_t(I), size_t(FCaret.Char - 1 - I));
        Line.erase(size_t(I), Deleted.size());
        NewCaret = BufferCoord(I + 1, FCaret.Line);
      }
      ProperSetLine(Idx, Line);
    }
  }
  // If nothing changed, no undo record may be made.
  if (!(NewCaret == Old)) {
    SetCaretXYEx(true, NewCaret);
    FBlockBegin = FBlockEnd = FCaret;
    FUndoList->AddChange(urSilentDelete, NewCaret, Old, Deleted, smNormal);
  }
  EnsureCursorPosVisible();
}

void TCustomKlvEdit::DoDeleteChar() {
  FirePaintTransient(ttBefore);
  TScopeExit After([this] { FirePaintTransient(ttAfter); });
  if (SelAvail()) {
    // The direction of the selection picks the kind of record, so that undo can tell a selection
    // made forward from one made backward.
    DeleteSelectionWithUndo(SelectionRunsForward() ? urDelete : urDeleteAfterCursor);
    return;
  }
  if (FLines->GetCount() == 0) return;
  const int32_t Idx = FCaret.Line - 1;
  std::string Line = FLines->Get(Idx);
  const int32_t Len = int32_t(Line.size());
  std::string Deleted;
  TBufferCoord End = FCaret;
  TBufferCoord From = FCaret;
  bool Padded = false;
  if (FCaret.Char > Len) {
    // Behind the end of the last line there is no break left to remove.
    if (FCaret.Line >= FLines->GetCount()) return;
    // Beyond the end the next line joins at the caret, padded with blanks (undo and redo
    // put the lines back exactly, so the padding needs no care of its own).
    if (Len < FCaret.Char - 1) {
      Line.append(size_t(FCaret.Char - 1 - Len), ' ');
      Padded = true;
    }
    {
      TUpdateScope<TKlvEditStringList> Update(FLines.get());
      ProperSetLine(Idx, Line + FLines->Get(Idx + 1));
      MoveLineBreak(Idx + 1, Idx);
      FLines->Delete(Idx + 1);
    }
    DoLinesDeleted(FCaret.Line, 1);
    Deleted = "\r\n";
    End = BufferCoord(1, FCaret.Line + 1);
  } else {
    // Both bytes of a two-byte character go together; a lead byte that ends the line has no second
    // one and counts as one.
    const int32_t N = klv::editor::IsLeadByte(Line[size_t(FCaret.Char - 1)]) && FCaret.Char < Len ? 2 : 1;
    Deleted = Line.substr(size_t(FCaret.Char - 1), size_t(N));
    Line.erase(size_t(FCaret.Char - 1), size_t(N));
    ProperSetLine(Idx, Line);
    End = BufferCoord(FCaret.Char + N, FCaret.Line);
  }
  FBlockBegin = FBlockEnd = FCaret;
  TUndoBlock Block(FUndoList.get());
  // The padding is recorded in the same block as the deletion, so a single undo step takes back
  // both.
  if (Padded) FUndoList->AddChange(urWhiteSpaceAdd, FCaret, BufferCoord(Len + 1, FCaret.Line), "", smNormal);
  FUndoList->AddChange(urSilentDeleteAfterCursor, From, End, Deleted, smNormal);
}

// Deletes from the caret to the end of the line, or to the end of the word with the blanks after
// it: in "foo bar" from column 1, "foo " goes. The range is set up as a normal selection and
// replaced through SetSelTextPrimitive.
void TCustomKlvEdit::DoDeleteWord(bool ToEol) {
  FirePaintTransient(ttBefore);
  if (FLines->GetCount() == 0 || FCaret.Line > FLines->GetCount()) return;
  const int32_t Len = LineLength(FCaret.Line);
  TBufferCoord End;
  if (ToEol) {
    End = BufferCoord(Len + 1, FCaret.Line);
  } else {
    End = WordEnd();
    // WordEnd did not get past the caret, so it stands on white space or behind the text. Behind
    // the text the line break becomes the target, except on the last line. On a tab, say, the scan
    // starts again one place on; on a blank the loop below takes the run of blanks.
    if (End.Char <= FCaret.Char) {
      if (End.Char > Len) {
        End = FCaret.Line < FLines->GetCount() ? BufferCoord(1, FCaret.Line + 1) : End;
      } else {
        const std::string_view S = FLines->GetLineView(FCaret.Line - 1);
        if (S[size_t(End.Char - 1)] != ' ')
          End = WordEndAt(BufferCoord(End.Char + 1, End.Line));
        else
          End.Char = FCaret.Char;
      }
    }
    if (End.Line == FCaret.Line) {
      const std::string_view S = FLines->GetLineView(FCaret.Line - 1);
      while (End.Char <= int32_t(S.size()) && S[size_t(End.Char - 1)] == ' ') ++End.Char;
    }
  }
  if (End == FCaret || (End.Line == FCaret.Line && End.Char < FCaret.Char)) return;
  // GetSelText below has to read a stream of characters, even if the user has column or line mode
  // on; the mode comes back on return.
  TScoped<TKlvSelectionMode> Mode(FSelectionMode, smNormal);
  const TBufferCoord Start = FCaret;
  SetBlockBegin(Start);
  SetBlockEnd(End);
  const std::string Deleted = GetSelText();
  // With the caret behind the text, the line below is joined at the caret's column, so the
  // distance is filled: length 3 and caret 6 need 2 blanks.
  const std::string Pad = Len < Start.Char - 1 ? std::string(size_t(Start.Char - 1 - Len), ' ') : std::string();
  SetSelTextPrimitive(smNormal, Pad);
  FUndoList->AddChange(urSilentDeleteAfterCursor, Start, End, Deleted, smNormal);
  SetCaretXYEx(true, Start);
  FBlockBegin = FBlockEnd = FCaret;
}

void TCustomKlvEdit::DoDeleteLastWord(bool ToBol) {
  FirePaintTransient(ttBefore);
  TScopeExit After([this] { FirePaintTransient(ttAfter); });
  if (FLines->GetCount() == 0) return;
  // At column 1 the two variants differ: toward the line's start there is nothing to delete, while
  // PrevWordPos goes to the end of the line above and the break is removed.
  const TBufferCoord Start = ToBol ? BufferCoord(1, FCaret.Line) : PrevWordPos();
  if (Start == FCaret) return;
  DeleteRangeWithUndo(Start, urSilentDelete);
}

void TCustomKlvEdit::DoDeleteLine() {
  FirePaintTransient(ttBefore);
  // A single empty line is as good as an empty buffer, so no undo record is made for it.
  if (FLines->GetCount() == 0 || (FLines->GetCount() == 1 && FLines->GetLineLength(0) == 0)) return;
  if (SelAvail()) SetBlockBegin(FCaret);
  const int32_t Line = std::min(FCaret.Line, FLines->GetCount());
  std::string Text = FLines->Get(Line - 1);
  const bool Follows = Line < FLines->GetCount();
  TBufferCoord Start = BufferCoord(1, Line);
  TBufferCoord End = BufferCoord(int32_t(Text.size()) + 1, Line);
  // A line with another below it is recorded with its own break, up to column 1 of the next line.
  if (Follows) {
    Text += "\r\n";
    End = BufferCoord(1, Line + 1);
  } else if (Line > 1) {
    // The last line goes with the break before it, so that redoing removes the line
    // itself and not only its text.
    Start = BufferCoord(LineLength(Line - 1) + 1, Line - 1);
    Text = "\r\n" + Text;
  }
  // The sole line is emptied and not removed, so the buffer keeps a line for the caret to stand
  // on.
  if (FLines->GetCount() == 1)
    FLines->Put(0, "");
  else
    FLines->Delete(Line - 1);
  FUndoList->AddChange(urSilentDeleteAfterCursor, Start, End, Text, smNormal);
  DoLinesDeleted(std::max(1, Line - 1), 1);
  SetCaretXYEx(true, BufferCoord(1, Line));
  FBlockBegin = FBlockEnd = FCaret;
}

void TCustomKlvEdit::DoTabKey() {
  if (FOptions.Contains(eoTabIndent) && (SelectionSpansLines() || (SelAvail() && SelectionCoversCaretLine()))) {
    // Asked before the indent, because DoBlockIndent moves the block. It shifts both ends along
    // with the text, so for a selection within one line the left end is set back to column 1 and
    // the new indent is selected too.
    const bool Covers = !SelectionSpansLines();
    DoBlockIndent();
    if (Covers) {
      if (FBlockBegin.Char < FBlockEnd.Char)
        FBlockBegin.Char = 1;
      else
        FBlockEnd.Char = 1;
    }
    return;
  }
  int32_t Smart = 0;
  const int32_t CaretCol = CaretColumnOf(FCaret.Char, FCaret.Line);
  if (FOptions.Contains(eoSmartTabs)) {
    // The first line above that reaches the caret's column sets the target: over the rest of its
    // word, then over the blanks. Below "foo  bar" a caret in column 1 aims at 6, so Smart is 5. A
    // line that qualifies gives at least 1, so 0 means that none was found.
    for (int32_t L = FCaret.Line - 1; L >= 1; --L) {
      const std::string E = FLines->GetExpandedString(L - 1);
      if (int32_t(E.size()) < CaretCol) continue;
      int32_t I = CaretCol;  // 1-based display column
      while (I <= int32_t(E.size()) && E[size_t(I - 1)] != ' ' && E[size_t(I - 1)] != '\t') ++I;
      while (I <= int32_t(E.size()) && (E[size_t(I - 1)] == ' ' || E[size_t(I - 1)] == '\t')) ++I;
      Smart = I - CaretCol;
      break;
    }
  }
  TUndoBlock Block(FUndoList.get());
  if (SelAvail()) DeleteSelectionWithUndo();
  int32_t Width = Smart;
  if (Width <= 0) {
    Width = FTabWidth;
    // Blanks up to the next tab stop: in column 6 with FTabWidth 4 there are 3, which leads to
    // column 9.
    if (FOptions.Contains(eoTabsToSpaces))
      Width = FTabWidth - (CaretColumnOf(FCaret.Char, FCaret.Line) - 1) % FTabWidth;
  }
  std::string Text;
  int32_t NewX = FCaret.Char;
  const int32_t Len = LineLength(FCaret.Line);
  if (FOptions.Contains(eoTabsToSpaces)) {
    Text = std::string(size_t(Width), ' ');
    NewX += Width;
  } else if (FOptions.Contains(eoTrimTrailingSpaces) && FCaret.Char > Len + 1) {
    // Blanks behind the text would be trimmed anyway, so just the caret moves, to the smart target
    // or the next tab stop: from column 6 with FTabWidth 4 to 9.
    const int32_t Target = Smart > 0 ? CaretCol + Smart : (CaretCol - 1) / FTabWidth * FTabWidth + FTabWidth + 1;
    NewX = FCaret.Char + (Target - CaretCol);
  } else if (Smart > 0) {
    const std::string Before = FLines->Get(FCaret.Line - 1).substr(0, size_t(std::min(FCaret.Char - 1, Len)));
    if (!TrimRight(Before).empty())
      Text = "\t";
    else
      Text = GetLeftSpacing(CaretCol - 1 + Smart, true).substr(0);
    if (TrimRight(Before).empty()) {
      // Tabs and blanks that span from the caret to the target column.
      const std::string Full = GetLeftSpacing(CaretCol - 1 + Smart, true);
      const std::string Have = GetLeftSpacing(CaretCol - 1, true);
      // If the spacing up to the caret begins the spacing up to the target, just the difference is
      // inserted. With FTabWidth 4, caret 5 and Smart 5, one tab grows to two tabs and a blank, so
      // a tab and a blank are added. From caret 3 two blanks do not begin two tabs, so blanks are
      // used.
      Text = Full.size() > Have.size() && Full.compare(0, Have.size(), Have) == 0 ? Full.substr(Have.size())
                                                                                  : std::string(size_t(Smart), ' ');
    }
    NewX += int32_t(Text.size());
  } else {
    Text = "\t";
    NewX += 1;
  }
  if (!Text.empty()) {
    const TBufferCoord Start = FCaret;
    // Asked before the insertion, as for a typed blank in DoChar: on a blank line that may be
    // trimmed, the caret moves by the width of the text and not by its bytes.
    const bool Blank = TrimRight(GetLineText()).empty();
    SetSelTextPrimitive(FSelectionMode, Text);
    if (FOptions.Contains(eoTrimTrailingSpaces) && Blank) NewX = Start.Char + ExpandedLength(Text, FTabWidth);
    if (FSelectionMode != smColumn)
      FUndoList->AddChange(urInsert, Start, BufferCoord(Start.Char + int32_t(Text.size()), Start.Line), "",
                           FSelectionMode);
  }
  TScoped<TKlvEditorOptions> Opt(FOptions, FOptions + TKlvEditorOptions{eoScrollPastEol});
  SetCaretXYEx(true, BufferCoord(NewX, FCaret.Line));
  FBlockBegin = FBlockEnd = FCaret;
  EnsureCursorPosVisible();
}

void TCustomKlvEdit::DoShiftTabKey() {
  if (FOptions.Contains(eoTabIndent) && (SelectionSpansLines() || (SelAvail() && SelectionCoversCaretLine()))) {
    DoBlockUnindent();
    return;
  }
  if (FLines->GetCount() == 0) return;
  const std::string Line = GetLineText();
  int32_t Target = FCaret.Char;
  // Looks for the first line above that is long enough and goes back there over blanks and then
  // over a word. Below "foo bar" a caret in column 5 aims at column 1. This compares byte
  // positions, where DoTabKey uses display columns.
  if (FOptions.Contains(eoSmartTabs) && FCaret.Char > 1) {
    for (int32_t L = FCaret.Line - 1; L >= 1; --L) {
      const std::string_view S = FLines->GetLineView(L - 1);
      if (int32_t(S.size()) < FCaret.Char - 1) continue;
      int32_t I = FCaret.Char - 1;
      while (I > 0 && S[size_t(I - 1)] == ' ') --I;
      while (I > 0 && S[size_t(I - 1)] != ' ') --I;
      Target = I + 1;
      break;
    }
  }
  if (Target == FCaret.Char) {
    // The tab stop before the caret: with FTabWidth 4, columns 6 to 9 lead to 5 and columns 2 to 5
    // lead to 1.
    const int32_t Stop = FTabWidth * ((FCaret.Char - 2) / FTabWidth) + 1;
    if (int32_t(Line.size()) < FCaret.Char)
      Target = Stop;
    else if (FCaret.Char >= 2 && Line[size_t(FCaret.Char - 2)] == '\t')
      Target = FCaret.Char - 1;
    else {
      // Inside the text just blanks are given up, at most back to the stop, so a word before the
      // caret holds it.
      Target = FCaret.Char;
      while (Target > Stop && Target >= 2 && Line[size_t(Target - 2)] == ' ') --Target;
    }
  }
  if (Target < 1 || Target == FCaret.Char) return;
  DeleteRangeWithUndo(BufferCoord(Target, FCaret.Line), urDeleteAfterCursor);
}

void TCustomKlvEdit::DoBlockIndent() {
  if (!SelAvail()) return;
  const TBufferCoord OldCaret = FCaret;
  const TBufferCoord B = GetBlockBegin(), E = GetBlockEnd();
  const std::string Indent = FOptions.Contains(eoTabsToSpaces) ? std::string(size_t(FTabWidth), ' ') : "\t";
  // A selection that ends in column 1 takes in nothing of that line, so the line is not indented.
  const int32_t Last = E.Char > 1 ? E.Line : E.Line - 1;
  if (Last < B.Line) return;
  std::string Text;
  // One indent per line, joined by line breaks. Inserted as a column block, each piece lands on
  // its own line at column Col, so a single insertion indents them all.
  for (int32_t L = B.Line; L <= Last; ++L) Text += (L > B.Line ? "\r\n" : "") + Indent;
  const TKlvSelectionMode OldMode = FSelectionMode;
  const int32_t Col = FSelectionMode == smColumn ? std::min(B.Char, E.Char) : 1;
  const int32_t N = int32_t(Indent.size());
  {
    TUndoBlock Block(FUndoList.get());
    // Two urIndent records frame the insertion, with the selection as it was before and as it is
    // after, so both are known to undo and redo.
    FUndoList->AddChange(urIndent, B, E, "", smColumn);
    FBlockBegin = FBlockEnd = BufferCoord(Col, B.Line);
    FSelectionMode = smColumn;
    FCaret = BufferCoord(Col, B.Line);
    InsertBlock(BufferCoord(Col, B.Line), BufferCoord(Col, B.Line), Text);
    FUndoList->AddChange(urIndent, BufferCoord(B.Char + N, B.Line),
                         BufferCoord(E.Char > 1 ? E.Char + N : E.Char, E.Line), "", smColumn);
  }
  FSelectionMode = OldMode;
  const TBufferCoord NB = BufferCoord(B.Char + N, B.Line);
  const TBufferCoord NE = BufferCoord(E.Char > 1 ? E.Char + N : E.Char, E.Line);
  // The caret moves with its text, except in column 1 of the line that was left out, where nothing
  // was inserted.
  const TBufferCoord NC = BufferCoord(E.Char == 1 && OldCaret.Line == E.Line ? 1 : OldCaret.Char + N, OldCaret.Line);
  SetCaretAndSelection(NC, NB, NE);
  // SetCaretAndSelection may place the caret elsewhere, so the computed position is put in
  // directly.
  if (!(FCaret == NC)) FCaret = NC;
  FStateFlags.Include(sfCaretChanged);
}

void TCustomKlvEdit::DoBlockUnindent() {
  if (!SelAvail()) return;
  const TBufferCoord B = GetBlockBegin(), E = GetBlockEnd();
  const int32_t Last = E.Char == 1 && E.Line > B.Line ? E.Line - 1 : E.Line;
  const int32_t Col = FSelectionMode == smColumn ? std::min(B.Char, E.Char) : 1;
  // The first pass only measures. If no line has anything to remove, the method ends without
  // touching the text or the undo list.
  std::vector<int32_t> Prefix;
  bool Any = false;
  for (int32_t L = B.Line; L <= Last; ++L) {
    const std::string_view S = FLines->GetLineView(L - 1);
    int32_t At = std::min(Col, int32_t(S.size()) + 1);
    int32_t N = 0;
    // A line gives up one tab, or up to FTabWidth blanks, along with a tab that follows fewer
    // blanks than that. With FTabWidth 4, two blanks and a tab are 3 bytes.
    if (At <= int32_t(S.size()) && S[size_t(At - 1)] == '\t') {
      N = 1;
    } else {
      while (N < FTabWidth && At + N <= int32_t(S.size()) && S[size_t(At + N - 1)] == ' ') ++N;
      if (N < FTabWidth && At + N <= int32_t(S.size()) && S[size_t(At + N - 1)] == '\t') ++N;
    }
    Prefix.push_back(N);
    Any = Any || N > 0;
  }
  if (!Any) return;
  std::string Removed;
  for (int32_t L = B.Line; L <= Last; ++L) {
    std::string S = FLines->Get(L - 1);
    const int32_t N = Prefix[size_t(L - B.Line)];
    const int32_t At = std::min(Col, int32_t(S.size()) + 1);
    // The break is added even for a line that loses nothing, so the pieces in the record still
    // match the lines one to one.
    if (L > B.Line) Removed += "\r\n";
    Removed += S.substr(size_t(At - 1), size_t(N));
    S.erase(size_t(At - 1), size_t(N));
    FLines->Put(L - 1, S);
  }
  FUndoList->AddChange(urUnindent, B, E, Removed, FSelectionMode);
  TBufferCoord NB = B, NE = E, NC = FCaret;
  // The caret goes left by what its own line lost, but not past column 1: 6 less 4 gives 2, and 3
  // less 4 gives 1.
  if (NC.Line >= B.Line && NC.Line <= Last && NC.Char > 1)
    NC.Char = std::max(1, NC.Char - Prefix[size_t(NC.Line - B.Line)]);
  // The corners of a column block stay, since they mark columns and not characters. Otherwise the
  // begin moves by the loss of the first line and the end by that of the last one treated.
  if (FSelectionMode != smColumn) {
    NB.Char = std::max(1, NB.Char - Prefix.front());
    if (NE.Char > 1) NE.Char = std::max(1, NE.Char - Prefix.back());
  }
  SetCaretAndSelection(NC, NB, NE);
}

void TCustomKlvEdit::DoCaseChange(TKlvEditorCommand Cmd) {
  // Tells the commands apart by number, so the block commands must stay numbered from
  // ecUpperCaseBlock up, behind those for words.
  const bool Block = Cmd >= ecUpperCaseBlock;
  // A word is a stream of characters whatever mode the block is in.
  TScoped<TKlvSelectionMode> Mode(FSelectionMode, Block ? FSelectionMode : smNormal);
  const TBufferCoord OldCaret = FCaret;
  const bool HadSel = SelAvail();
  const TBufferCoord OldB = FBlockBegin, OldE = FBlockEnd;
  if (!Block) {
    TBufferCoord S = WordStart(), E = WordEnd();
    // No word touches the caret, so the word before it is tried, and then once more the one before
    // that, as the first step back may just reach the end of the line above. If that is empty too,
    // there is no selection and the method ends below.
    if (S == E) {
      const TBufferCoord P = PrevWordPos();
      S = WordStartAt(P);
      E = WordEndAt(P);
      if (S == E) {
        const TBufferCoord P2 = PrevWordPosAt(P);
        S = WordStartAt(P2);
        E = WordEndAt(P2);
      }
    }
    SetBlockBegin(S);
    SetBlockEnd(E);
  } else if (!HadSel) {
    // A block command without a selection changes the one character at the caret. Behind the end
    // of a line that is the first one of the next line.
    if (FCaret.Char > LineLength(FCaret.Line) && FCaret.Line < FLines->GetCount()) {
      SetCaretXY(BufferCoord(1, FCaret.Line + 1));
    }
    SetBlockBegin(FCaret);
    SetBlockEnd(BufferCoord(FCaret.Char + 1, FCaret.Line));
  }
  if (!SelAvail()) return;
  std::string Text = GetSelText();
  // Kept because replacing the text moves the selection. The conversions work in place and leave
  // the length alone, so these positions still fit afterwards.
  const TBufferCoord SelB = FBlockBegin, SelE = FBlockEnd;
  switch (Cmd) {
    case ecUpperCase:
    case ecUpperCaseBlock: CharUpperBuff(Text.data(), DWORD(Text.size())); break;
    case ecLowerCase:
    case ecLowerCaseBlock: CharLowerBuff(Text.data(), DWORD(Text.size())); break;
    case ecToggleCase:
    case ecToggleCaseBlock:
      for (char& C : Text) {
        char U = C;
        CharUpperBuff(&U, 1);
        // If the upper case form is the same, the character is upper case already or has no case,
        // so it is lowered: 'a' gives 'A', 'A' gives 'a', and '1' stays.
        if (U == C)
          CharLowerBuff(&C, 1);
        else
          C = U;
      }
      break;
    default:
      // The first character goes up and the rest down: "fOO" becomes "Foo". On an empty text the
      // length less one would wrap round to a huge number.
      if (!Text.empty()) {
        CharUpperBuff(Text.data(), 1);
        CharLowerBuff(Text.data() + 1, DWORD(Text.size() - 1));
      }
      break;
  }
  {
    TUndoBlock UB(FUndoList.get());
    SetSelectedTextEx(Text);
    // Caret and selection are recorded in the same block as the text, so one undo also brings back
    // where the user was.
    FUndoList->AddChange(urCaret, OldCaret, OldCaret, "", FSelectionMode);
    FUndoList->AddChange(urSelection, HadSel ? OldB : OldCaret, HadSel ? OldE : OldCaret, "", FSelectionMode);
  }
  if (Block && HadSel) {
    FBlockBegin = SelB;
    FBlockEnd = SelE;
  }
  // A block command that took the single character at the caret does not put the caret back. In
  // the other cases the caret returns to its old place, and a block is set again after that
  // because moving the caret can change the selection.
  if (!Block || HadSel) SetCaretXYEx(true, OldCaret);
  if (Block && HadSel) {
    FBlockBegin = SelB;
    FBlockEnd = SelE;
    InvalidateSelection();
  }
}
