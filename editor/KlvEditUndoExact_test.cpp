// Undo and redo of the edit control are exact: undoing every step gives back the bytes
// of the text (and the number of lines) and the caret from before the first edit,
// redoing every step gives back the edited text; in the three selection modes, with
// trimmed trailing blanks, tabs, both clipboard forms and compound commands.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "editor/KlvEdit.h"
#include "platform/SessionEndTesting.h"
#include "platform/win32.h"

using namespace klv::classlib::testutil;

namespace {

class KlvEditUndoExactTest : public ControlTest {
 protected:
  void SetUp() override {
    Form = PlainForm(600, 400);
    Edit = new TKlvEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(0, 0, 500, 300);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    Form.reset();
    ControlTest::TearDown();
  }

  TOwned<TForm> Form;
  TKlvEdit* Edit = nullptr;
};

// The clipboard forms: the private block (mode byte first) or plain text alone.
constexpr int kPlain = -1;
void PutClipboard(int Mode, const std::string& Text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  auto Put = [](UINT Format, const std::string& Data) {
    HGLOBAL Mem = GlobalAlloc(GMEM_MOVEABLE, Data.size() + 1);
    std::memcpy(GlobalLock(Mem), Data.c_str(), Data.size() + 1);
    GlobalUnlock(Mem);
    SetClipboardData(Format, Mem);
  };
  Put(CF_TEXT, Text);
  if (Mode != kPlain) Put(KlvEditClipboardFormat(), std::string(1, char(Mode)) + Text);
  CloseClipboard();
}

struct TState {
  int32_t Count;
  std::string Text;
  friend bool operator==(const TState&, const TState&) = default;
};
TState StateOf(TKlvEdit* E) { return {E->GetLines()->GetCount(), E->GetLines()->GetTextStr()}; }
std::ostream& operator<<(std::ostream& O, const TState& S) { return O << S.Count << " lines [" << S.Text << "]"; }

struct TCase {
  const char* Name;
  const char* Text;                      // nullptr: a buffer without lines
  bool Trim;                             // eoTrimTrailingSpaces
  std::function<void(TKlvEdit*)> Setup;  // caret, selection, clipboard
  std::function<void(TKlvEdit*)> Edit;   // the edit under test
  const char* After;                     // the text it must give, or nullptr
};

void Cmd(TKlvEdit* E, TKlvEditorCommand C, char Ch = '\0') { E->CommandProcessor(C, Ch, nullptr); }
void Type(TKlvEdit* E, const std::string& S) {
  for (char C : S) Cmd(E, ecChar, C);
}
void Select(TKlvEdit* E, TBufferCoord Anchor, TBufferCoord Caret, TKlvSelectionMode M) {
  E->SetSelectionMode(M);
  E->SetCaretXY(Caret);
  E->SetBlockBegin(Anchor);
  E->SetBlockEnd(Caret);
}
std::function<void(TKlvEdit*)> At(int32_t Char, int32_t Line) {
  return [=](TKlvEdit* E) { E->SetCaretXY(BufferCoord(Char, Line)); };
}

TEST_F(KlvEditUndoExactTest, UndoingEveryStepGivesBackTheTextAndCaretAndRedoTheEdit) {
  const TCase Cases[] = {
      {"line-mode selection upper-cased", "ab\r\ncd\r\nef", true,
       [](TKlvEdit* E) { Select(E, BufferCoord(3, 2), BufferCoord(2, 2), smLine); },
       [](TKlvEdit* E) { Cmd(E, ecUpperCaseBlock); }, nullptr},
      {"line-mode selection typed over", "ab\r\ncd\r\nef", true,
       [](TKlvEdit* E) { Select(E, BufferCoord(2, 2), BufferCoord(1, 3), smLine); }, [](TKlvEdit* E) { Type(E, "Z"); },
       nullptr},
      {"line-mode selection replaced", "ab\r\ncd\r\nef", true,
       [](TKlvEdit* E) { Select(E, BufferCoord(3, 2), BufferCoord(3, 3), smLine); },
       [](TKlvEdit* E) { E->SetSelText("Q"); }, "ab\r\nQ"},
      {"plain text pasted in line mode", "one\r\ntwo\r\nthree", true,
       [](TKlvEdit* E) {
         PutClipboard(kPlain, "X\r\nY");
         E->SetSelectionMode(smLine);
         E->SetCaretXY(BufferCoord(2, 2));
       },
       [](TKlvEdit* E) { E->PasteFromClipboard(); }, nullptr},
      {"a tab before a replaced selection end stays", "int\tx", true,
       [](TKlvEdit* E) { Select(E, BufferCoord(5, 1), BufferCoord(6, 1), smNormal); },
       [](TKlvEdit* E) { Cmd(E, ecUpperCaseBlock); }, "int\tX"},
      {"column block unindent over short lines", "\tA\r\nB\r\n  \tC", true,
       [](TKlvEdit* E) { Select(E, BufferCoord(1, 1), BufferCoord(2, 3), smColumn); },
       [](TKlvEdit* E) { Cmd(E, ecBlockUnindent); }, nullptr},
      {"column block pasted into a buffer without lines", nullptr, true,
       [](TKlvEdit*) { PutClipboard(smColumn, "A\r\nB"); }, [](TKlvEdit* E) { E->PasteFromClipboard(); }, nullptr},
      {"column block pasted into an empty line", "", true, [](TKlvEdit*) { PutClipboard(smColumn, "A"); },
       [](TKlvEdit* E) { E->PasteFromClipboard(); }, nullptr},
      {"blanks typed, then a line inserted", "ab cd", true, At(3, 1),
       [](TKlvEdit* E) {
         Type(E, "  ");
         Cmd(E, ecInsertLine);
       },
       nullptr},
      {"column paste that appends lines", "a\r\nb", true,
       [](TKlvEdit* E) {
         PutClipboard(smColumn, "1\r\n2\r\n3");
         E->SetCaretXY(BufferCoord(4, 2));
       },
       [](TKlvEdit* E) { E->PasteFromClipboard(); }, "a\r\nb  1\r\n   2\r\n   3"},
      {"column block pasted in line mode", "abc\r\ndef\r\nghi", true,
       [](TKlvEdit* E) {
         PutClipboard(smColumn, "X\r\nY");
         Select(E, BufferCoord(2, 1), BufferCoord(1, 2), smLine);
       },
       [](TKlvEdit* E) { E->PasteFromClipboard(); }, nullptr},
      {"normal block over a column selection anchored right", "abcdef\r\nghijkl", true,
       [](TKlvEdit* E) {
         PutClipboard(smNormal, "XY");
         Select(E, BufferCoord(5, 1), BufferCoord(2, 2), smColumn);
       },
       [](TKlvEdit* E) { E->PasteFromClipboard(); }, nullptr},
      {"line block pasted over a column selection", "abcdef\r\nghijkl\r\nmn", true,
       [](TKlvEdit* E) {
         PutClipboard(smLine, "L1\r\nL2\r\n");
         Select(E, BufferCoord(3, 1), BufferCoord(5, 3), smColumn);
       },
       [](TKlvEdit* E) { E->PasteFromClipboard(); }, nullptr},
      {"delete to the line end after a tab", "ab\tcd", true, At(4, 1), [](TKlvEdit* E) { Cmd(E, ecDeleteEOL); },
       nullptr},
      {"typing beyond a line, then backspace", "ab", true, At(6, 1),
       [](TKlvEdit* E) {
         Type(E, "x");
         Cmd(E, ecDeleteLastChar);
         Cmd(E, ecDeleteLastChar);
         Type(E, "y");
       },
       nullptr},
      {"delete beyond the line end pads the join", "ab\r\ncd", true, At(5, 1),
       [](TKlvEdit* E) { Cmd(E, ecDeleteChar); }, "ab  cd"},
      {"delete beyond the line end, blanks kept", "ab\r\ncd", false, At(5, 1),
       [](TKlvEdit* E) { Cmd(E, ecDeleteChar); }, "ab  cd"},
      {"delete word past the line end", "ab\r\ncd ef", true, At(5, 1), [](TKlvEdit* E) { Cmd(E, ecDeleteWord); },
       nullptr},
      {"word before the caret deleted", "one two three", true, At(9, 1), [](TKlvEdit* E) { Cmd(E, ecDeleteLastWord); },
       nullptr},
      {"line start deleted", "one two three", true, At(9, 1), [](TKlvEdit* E) { Cmd(E, ecDeleteBOL); }, "three"},
      {"shift-tab back to the tab stop", "          x", true, At(11, 1), [](TKlvEdit* E) { Cmd(E, ecShiftTab); },
       nullptr},
      {"line break inside leading blanks", "    abc\r\nx", true, At(3, 1),
       [](TKlvEdit* E) {
         Cmd(E, ecLineBreak);
         Cmd(E, ecLineBreak);
       },
       nullptr},
      {"block indent and unindent of a line selection", "a\r\n\tb\r\n  c", true,
       [](TKlvEdit* E) { Select(E, BufferCoord(1, 1), BufferCoord(2, 3), smLine); },
       [](TKlvEdit* E) {
         Cmd(E, ecBlockIndent);
         Cmd(E, ecBlockUnindent);
         Cmd(E, ecBlockUnindent);
       },
       nullptr},
      {"column insertion of empty pieces that trims a line", "x\r\n\t\r\ny", true,
       [](TKlvEdit* E) {
         E->SetSelectionMode(smColumn);
         E->SetCaretXY(BufferCoord(1, 2));
       },
       [](TKlvEdit* E) {
         E->SetSelText("\r\n");
         Type(E, "Z");
       },
       nullptr},
      {"tab typed over a column selection", "abcd\r\nefgh", true,
       [](TKlvEdit* E) { Select(E, BufferCoord(2, 1), BufferCoord(3, 2), smColumn); },
       [](TKlvEdit* E) { Cmd(E, ecTab); }, nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Edit->SetOptions(KlvDefaultOptions());
    if (!C.Trim) Edit->SetOptions(Edit->GetOptions() - eoTrimTrailingSpaces);
    Edit->SetSelectionMode(smNormal);
    Edit->GetLines()->Clear();
    if (C.Text) Edit->GetLines()->SetText(C.Text);
    if (C.Text && !*C.Text) Edit->GetLines()->Add("");
    Edit->ClearUndo();
    Edit->SetCaretXY(BufferCoord(1, 1));
    C.Setup(Edit);
    const TState Before = StateOf(Edit);
    const TBufferCoord CaretBefore = Edit->GetCaretXY();
    C.Edit(Edit);
    const TState After = StateOf(Edit);
    if (C.After) EXPECT_EQ(After.Text, C.After);
    int Steps = 0;
    while (Edit->CanUndo() && Steps < 100) {
      Edit->Undo();
      ++Steps;
    }
    EXPECT_EQ(StateOf(Edit), Before);
    EXPECT_EQ(Edit->GetCaretXY(), CaretBefore);
    for (int I = 0; I < Steps; ++I) Edit->Redo();
    EXPECT_EQ(StateOf(Edit), After);
    while (Edit->CanUndo()) Edit->Undo();
    EXPECT_EQ(StateOf(Edit), Before) << "after a redo";
  }
}

// Group undo never stops inside one compound change: replacing everything by a typed
// character and blanks undoes the blanks and the character with the deletion, never to
// an empty document that did not exist.
TEST_F(KlvEditUndoExactTest, GroupUndoFinishesTheCompoundChangeItEnters) {
  Edit->GetLines()->SetText("abc\r\ndef");
  Edit->ClearUndo();
  Cmd(Edit, ecSelectAll);
  Type(Edit, "Q  ");
  std::vector<std::string> Seen;
  while (Edit->CanUndo()) {
    Edit->Undo();
    Seen.push_back(Edit->GetLines()->GetTextStr());
  }
  EXPECT_EQ(Seen.back(), "abc\r\ndef");
  for (const std::string& S : Seen) EXPECT_NE(S, "");
}

// A case change of a line selection changes its whole lines and undoes to them, whatever
// the anchor's column; its insertion is recorded from column 1.
TEST_F(KlvEditUndoExactTest, UpperCaseOfALineSelectionUndoesToTheLines) {
  Edit->GetLines()->SetText("ab\r\ncd\r\nef");
  Edit->ClearUndo();
  Select(Edit, BufferCoord(3, 2), BufferCoord(2, 2), smLine);
  Cmd(Edit, ecUpperCaseBlock);
  EXPECT_EQ(Edit->GetLines()->GetTextStr(), "ab\r\nCD\r\nef");
  // The insertion's item starts at column 1 of the line, not at the anchor's column.
  const TKlvEditUndoList* U = Edit->GetUndoList();
  int Inserts = 0;
  for (int32_t I = 0; I < U->ItemCount(); ++I)
    if (U->Item(I)->GetChangeReason() == urInsert) {
      ++Inserts;
      EXPECT_EQ(U->Item(I)->GetChangeStartPos(), BufferCoord(1, 2));
    }
  EXPECT_EQ(Inserts, 1);
  Edit->Undo();
  EXPECT_EQ(Edit->GetLines()->GetTextStr(), "ab\r\ncd\r\nef");
  Edit->Redo();
  EXPECT_EQ(Edit->GetLines()->GetTextStr(), "ab\r\nCD\r\nef");
}

// Edits the control did not make (the application writing lines) are not recorded and
// do not leak into the next recorded edit.
TEST_F(KlvEditUndoExactTest, LinesWrittenOutsideAnEditAreNotUndone) {
  Edit->GetLines()->SetText("abc");
  Edit->ClearUndo();
  Edit->GetLines()->Add("written");
  Edit->SetCaretXY(BufferCoord(4, 1));
  Type(Edit, "d");
  Edit->Undo();
  EXPECT_EQ(Edit->GetLines()->GetTextStr(), "abc\r\nwritten");
  EXPECT_FALSE(Edit->CanUndo());
}

}  // namespace

namespace {

// Bytes of old text the undo list keeps in its line images.
size_t ImageBytes(TKlvEdit* E) {
  size_t N = 0;
  TKlvEditUndoList* U = E->GetUndoList();
  for (int32_t I = 0; I < U->ItemCount(); ++I)
    if (const TKlvUndoLineImage* Image = U->Item(I)->FImage.get()) N += Image->Old.Bytes();
  return N;
}

}  // namespace

TEST_F(KlvEditUndoExactTest, KeysInALongLineKeepOnlyWhatChangedForUndo) {
  // Each key typed in a long line must not keep the whole line for its undo.
  const std::string Long(300000, 'm');
  Edit->GetLines()->SetText("first\r\n" + Long + "\r\nlast\r\n");
  Edit->ClearUndo();
  const TState Start = StateOf(Edit);
  Edit->SetCaretXY(BufferCoord(150000, 2));
  for (int I = 0; I < 40; ++I) {
    Edit->CommandProcessor(ecChar, char('a' + I % 26), nullptr);
    if (I % 10 == 9) Edit->CommandProcessor(ecDeleteLastChar, '\0', nullptr);
    if (I % 10 == 4) Edit->CommandProcessor(ecDeleteChar, '\0', nullptr);
  }
  const TState Edited = StateOf(Edit);
  EXPECT_LT(ImageBytes(Edit), size_t(50000));
  while (Edit->CanUndo()) Edit->Undo();
  EXPECT_TRUE(StateOf(Edit) == Start);
  EXPECT_LT(ImageBytes(Edit), size_t(50000));
  while (Edit->CanRedo()) Edit->Redo();
  EXPECT_TRUE(StateOf(Edit) == Edited);
}

// A block of many lines (pasted, or put back by undo) goes in as one block its lines
// share: paste, delete and their undo and redo give back the exact text, and a key typed
// into a line of such a block changes that line alone.
TEST_F(KlvEditUndoExactTest, BlocksOfManyLinesAreSharedAndUndoneExactly) {
  std::string Block;
  for (int I = 0; Block.size() < 300000; ++I) {
    Block += "\t<li id=\"n" + std::to_string(I) + "\">item  ";
    Block += I % 7 == 0 ? "\r\n" : I % 11 == 0 ? "\r" : "\n";
    if (I % 13 == 0) Block += "\n";  // empty lines too
  }
  struct TCase {
    const char* Name;
    bool Trim;
    const char* Text;  // the document pasted into, at line 1 column 3
  };
  const TCase Cases[] = {
      {"as typed", false, "head\r\ntail"},
      {"trimmed", true, "head\r\ntail"},
      {"into an empty document", false, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TKlvEditorOptions O = Edit->GetOptions();
    if (C.Trim)
      O.Include(eoTrimTrailingSpaces);
    else
      O.Exclude(eoTrimTrailingSpaces);
    Edit->SetOptions(O);
    Edit->GetLines()->SetText(C.Text);
    Edit->ClearUndo();
    const TState Start = StateOf(Edit);
    Edit->SetCaretXY(BufferCoord(3, 1));
    Edit->SetSelText(Block);
    const TState Pasted = StateOf(Edit);
    EXPECT_GT(Pasted.Count, 10000);
    EXPECT_GT(Edit->GetLines()->GetLoadBlockSize(), 0);  // the pasted lines lie in one block
    // Undone, the paste's block goes to the redo record (no line lies in a block), and
    // back to the lines on redo: the same bytes, never copied.
    const char* InBlock = Edit->GetLines()->GetLineView(500).data();
    Edit->Undo();
    EXPECT_TRUE(StateOf(Edit) == Start);
    EXPECT_EQ(Edit->GetLines()->GetLoadBlockSize(), 0);
    Edit->Redo();
    EXPECT_TRUE(StateOf(Edit) == Pasted);
    EXPECT_EQ(Edit->GetLines()->GetLineView(500).data(), InBlock);
    Edit->Undo();
    EXPECT_TRUE(StateOf(Edit) == Start);
    Edit->Redo();
    Edit->SelectAll();
    Edit->SetSelText("");
    Edit->Undo();
    EXPECT_TRUE(StateOf(Edit) == Pasted);
    // A key in a line of the shared block: the other lines keep their text.
    Edit->SetCaretXY(BufferCoord(2, 500));
    const std::string Next = std::string(Edit->GetLines()->GetLineView(500));
    Type(Edit, "xyz");
    EXPECT_EQ(std::string(Edit->GetLines()->GetLineView(500)), Next);
    const TState Typed = StateOf(Edit);
    while (Edit->CanUndo()) Edit->Undo();
    EXPECT_TRUE(StateOf(Edit) == Start);
    while (Edit->CanRedo()) Edit->Redo();
    EXPECT_TRUE(StateOf(Edit) == Typed);
  }
}

namespace {

// Editor options the pastes below are undone under: the control's defaults, the program's
// document window's (group undo, caret past the line end, trailing blanks trimmed, no
// final line break added) and the same with the caret kept inside the text.
struct TUndoOptions {
  const char* Name;
  TKlvEditorOptions Options;
  bool FinalBreak;
};
const TUndoOptions kUndoOptions[] = {
    {"defaults", KlvDefaultOptions(), true},
    {"the program's",
     {eoAutoIndent, eoDragDropEditing, eoGroupUndo, eoScrollPastEol, eoShowScrollHint, eoSmartTabDelete, eoTabIndent,
      eoTabsToSpaces, eoTrimTrailingSpaces},
     false},
    {"the program's, caret kept in the text",
     {eoAutoIndent, eoDragDropEditing, eoGroupUndo, eoShowScrollHint, eoSmartTabDelete, eoTabIndent, eoTabsToSpaces,
      eoTrimTrailingSpaces},
     false},
    {"blanks kept, caret past the end", KlvDefaultOptions() - eoTrimTrailingSpaces + eoScrollPastEol, true},
    {"caret column kept", KlvDefaultOptions() + eoKeepCaretX - eoScrollPastEol, true},
};

void UseOptions(TKlvEdit* E, const TUndoOptions& O) {
  E->SetOptions(O.Options);
  E->GetLines()->SetAppendFinalBreak(O.FinalBreak);
  E->SetSelectionMode(smNormal);
  E->GetLines()->Clear();
}

// The caret, the selection's ends, the text and its line count.
struct TView {
  TBufferCoord Caret, BlockBegin, BlockEnd;
  TState State;
  friend bool operator==(const TView&, const TView&) = default;
};
TView ViewOf(TKlvEdit* E) { return {E->GetCaretXY(), E->GetBlockBegin(), E->GetBlockEnd(), StateOf(E)}; }
std::ostream& operator<<(std::ostream& O, const TView& V) {
  return O << "caret " << V.Caret.Char << ":" << V.Caret.Line << " block " << V.BlockBegin.Char << ":"
           << V.BlockBegin.Line << "-" << V.BlockEnd.Char << ":" << V.BlockEnd.Line << ", " << V.State;
}

// How a step is taken: by the control's methods or as commands (keys), the caret placed
// directly or moved there by keys.
enum TWay { kMethods, kCommands, kMethodsCaretByKeys, kCommandsCaretByKeys };
const char* const kWayNames[] = {"methods", "commands", "methods, caret by keys", "commands, caret by keys"};
bool ByCommands(TWay W) { return W == kCommands || W == kCommandsCaretByKeys; }

// A line copied by the control in line mode, pasted inside another line (at its start, in
// its middle, at its end, past it; the control left in line mode or put back to normal)
// and undone: the text, the caret and the selection are those from before the paste.
TEST_F(KlvEditUndoExactTest, ALineBlockPastedInsideALineUndoesToTheCaretBefore) {
  struct TDoc {
    const char* Name;
    const char* Text;
  };
  const TDoc Docs[] = {{"trailing blanks", "abcdef\r\nghij  \r\nklm"},
                       {"plain", "abcdef\r\nghij\r\nklm"},
                       {"tab, final break", "one\r\n\tx\r\n"}};
  for (const TUndoOptions& O : kUndoOptions)
    for (const TDoc& D : Docs)
      for (int32_t Column : {1, 2, 3, 5, 7, 12})
        for (TWay Way : {kMethods, kCommands, kMethodsCaretByKeys, kCommandsCaretByKeys})
          for (TKlvSelectionMode PasteMode : {smNormal, smLine}) {
            SCOPED_TRACE(std::string(O.Name) + ", " + D.Name + ", column " + std::to_string(Column) + ", " +
                         kWayNames[Way] + (PasteMode == smLine ? ", line mode kept" : ""));
            UseOptions(Edit, O);
            Edit->GetLines()->SetText(D.Text);
            Edit->ClearUndo();
            Select(Edit, BufferCoord(2, 1), BufferCoord(3, 1), smLine);
            if (ByCommands(Way))
              Cmd(Edit, ecCopy);
            else
              Edit->CopyToClipboard();
            Edit->SetSelectionMode(PasteMode);
            if (Way == kMethods || Way == kCommands) {
              Edit->SetCaretXY(BufferCoord(Column, 2));
            } else {
              Cmd(Edit, ecDown);
              Cmd(Edit, ecLineStart);
              for (int32_t I = 1; I < Column; ++I) Cmd(Edit, ecRight);
            }
            const TView Before = ViewOf(Edit);
            if (ByCommands(Way))
              Cmd(Edit, ecPaste);
            else
              Edit->PasteFromClipboard();
            EXPECT_EQ(Edit->GetLines()->GetCount(), Before.State.Count + 1);
            if (ByCommands(Way))
              Cmd(Edit, ecUndo);
            else
              Edit->Undo();
            EXPECT_EQ(ViewOf(Edit), Before);
          }
}

// A column block copied by the control and pasted into an empty document (one without
// lines, one empty line, or one emptied by the user), then undone: the same document, its
// line count too; redone: the pasted block again.
TEST_F(KlvEditUndoExactTest, AColumnBlockPastedIntoAnEmptyDocumentUndoesToIt) {
  struct TSource {
    const char* Name;
    const char* Text;
  };
  const TSource Sources[] = {{"short lines", "ab\r\ncd\r\nef"},
                             {"blanks and an empty line", "abc  \r\nd\r\n\r\nxyz"},
                             {"a tab", "a\tb\r\ncd"}};
  enum TEmpty { kNoLines, kOneEmptyLine, kEmptiedByTheUser };
  const char* const EmptyNames[] = {"no lines", "one empty line", "emptied by the user"};
  for (const TUndoOptions& O : kUndoOptions)
    for (const TSource& Src : Sources)
      for (TEmpty Empty : {kNoLines, kOneEmptyLine, kEmptiedByTheUser})
        for (int32_t Column : {1, 3})
          for (TWay Way : {kMethods, kCommands})
            for (TKlvSelectionMode PasteMode : {smColumn, smNormal}) {
              SCOPED_TRACE(std::string(O.Name) + ", " + Src.Name + ", " + EmptyNames[Empty] + ", column " +
                           std::to_string(Column) + ", " + kWayNames[Way] +
                           (PasteMode == smColumn ? ", column mode" : ", normal mode"));
              UseOptions(Edit, O);
              Edit->GetLines()->SetText(Src.Text);
              Select(Edit, BufferCoord(1, 1), BufferCoord(3, 3), smColumn);
              if (ByCommands(Way))
                Cmd(Edit, ecCopy);
              else
                Edit->CopyToClipboard();
              Edit->SetSelectionMode(smNormal);
              if (Empty == kEmptiedByTheUser) {
                Cmd(Edit, ecSelectAll);
                Cmd(Edit, ecDeleteChar);
              } else {
                Edit->GetLines()->Clear();
                if (Empty == kOneEmptyLine) Edit->GetLines()->Add("");
              }
              Edit->ClearUndo();
              Edit->SetSelectionMode(PasteMode);
              Edit->SetCaretXY(BufferCoord(Column, 1));
              const TView Before = ViewOf(Edit);
              if (ByCommands(Way))
                Cmd(Edit, ecPaste);
              else
                Edit->PasteFromClipboard();
              const TState Pasted = StateOf(Edit);
              EXPECT_GE(Pasted.Count, 2);
              if (ByCommands(Way))
                Cmd(Edit, ecUndo);
              else
                Edit->Undo();
              EXPECT_EQ(ViewOf(Edit), Before);
              Edit->Redo();
              EXPECT_EQ(StateOf(Edit), Pasted);
              Edit->Undo();
              EXPECT_EQ(ViewOf(Edit), Before);
            }
}

}  // namespace

namespace {

// The whole text selected and deleted (or replaced) is set aside whole: the undo item
// keeps no copy of the text, and undo and redo give back text, caret, selection and the
// modified state exactly.
TEST_F(KlvEditUndoExactTest, AWholeTextDeletedIsSetAsideAndComesBackExactly) {
  const char* Text = "first line\r\n\tsecond\r\n\r\nlast  ";
  auto All = [](TKlvEdit* E) { E->SelectAll(); };
  auto Backwards = [](TKlvEdit* E) { Select(E, BufferCoord(7, 4), BufferCoord(1, 1), smNormal); };
  auto PastTheEnd = [](TKlvEdit* E) {
    E->SetOptions(E->GetOptions() + eoScrollPastEol);
    Select(E, BufferCoord(1, 1), BufferCoord(12, 4), smNormal);
  };
  const TCase Cases[] = {
      {"delete key", Text, true, All, [](TKlvEdit* E) { Cmd(E, ecDeleteChar); }, ""},
      {"backspace over a selection made backwards", Text, true, Backwards,
       [](TKlvEdit* E) { Cmd(E, ecDeleteLastChar); }, ""},
      {"a selection past the end of the last line", Text, false, PastTheEnd, [](TKlvEdit* E) { Cmd(E, ecDeleteChar); },
       ""},
      {"a letter typed over it", Text, true, All, [](TKlvEdit* E) { Type(E, "Q"); }, "Q"},
      {"lines pasted over it", Text, true,
       [](TKlvEdit* E) {
         PutClipboard(smNormal, "p1\r\np2");
         E->SelectAll();
       },
       [](TKlvEdit* E) { E->PasteFromClipboard(); }, "p1\r\np2"},
      {"cut", Text, true, All, [](TKlvEdit* E) { E->CutToClipboard(); }, ""},
      {"replaced from the program", Text, true, All, [](TKlvEdit* E) { E->SetSelText("new\r\ntext"); }, "new\r\ntext"},
      {"a single line", "only", true, All, [](TKlvEdit* E) { Cmd(E, ecDeleteChar); }, ""},
      // Later changes of an edit that made others first.
      {"after a letter put in, in one edit", Text, true, All,
       [](TKlvEdit* E) {
         E->BeginUndoBlock();
         E->SetCaretXY(BufferCoord(3, 2));
         E->SetSelText("Z");
         E->SelectAll();
         Cmd(E, ecDeleteChar);
         E->EndUndoBlock();
       },
       ""},
      {"after lines put in, in one edit", Text, true, All,
       [](TKlvEdit* E) {
         E->BeginUndoBlock();
         E->SetCaretXY(BufferCoord(2, 1));
         E->SetSelText("x\r\ny\r\nz");
         E->SelectAll();
         E->SetSelText("new");
         E->EndUndoBlock();
       },
       "new"},
      {"after lines deleted, in one edit", Text, true, All,
       [](TKlvEdit* E) {
         E->BeginUndoBlock();
         Select(E, BufferCoord(3, 1), BufferCoord(2, 3), smNormal);
         Cmd(E, ecDeleteChar);
         E->SelectAll();
         Cmd(E, ecDeleteChar);
         E->EndUndoBlock();
       },
       ""},
      {"twice in one edit", Text, true, All,
       [](TKlvEdit* E) {
         E->BeginUndoBlock();
         E->SetSelText("a\r\nb");
         E->SelectAll();
         E->SetSelText("c");
         E->EndUndoBlock();
       },
       "c"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Edit->SetOptions(KlvDefaultOptions());
    if (!C.Trim) Edit->SetOptions(Edit->GetOptions() - eoTrimTrailingSpaces);
    Edit->SetSelectionMode(smNormal);
    Edit->GetLines()->Clear();
    Edit->GetLines()->SetText(C.Text);
    Edit->GetLines()->PutRange(0, 7);
    Edit->ClearUndo();
    Edit->SetModified(false);
    Edit->SetCaretXY(BufferCoord(1, 1));
    C.Setup(Edit);
    const TState Before = StateOf(Edit);
    const TBufferCoord Caret = Edit->GetCaretXY(), Begin = Edit->GetBlockBegin(), End = Edit->GetBlockEnd();
    C.Edit(Edit);
    const TState After = StateOf(Edit);
    const TBufferCoord CaretAfter = Edit->GetCaretXY();
    EXPECT_EQ(After.Text, C.After);
    EXPECT_TRUE(Edit->GetModified());
    for (int32_t I = 0; I < Edit->GetUndoList()->ItemCount(); ++I) {
      const TKlvEditUndoItem* It = Edit->GetUndoList()->Item(I);
      EXPECT_LT(It->FChangeStr.size(), std::strlen(C.Text)) << "item " << I << " keeps a copy of the text";
      if (It->FImage) EXPECT_TRUE(It->FImage->Whole) << "item " << I << " copied the lines";
    }
    while (Edit->CanUndo()) Edit->Undo();
    EXPECT_EQ(StateOf(Edit), Before);
    EXPECT_EQ(Edit->GetLines()->GetRange(0), 7);
    EXPECT_EQ(Edit->GetCaretXY(), Caret);
    EXPECT_EQ(Edit->GetBlockBegin(), Begin);
    EXPECT_EQ(Edit->GetBlockEnd(), End);
    EXPECT_FALSE(Edit->GetModified());
    while (Edit->CanRedo()) Edit->Redo();
    EXPECT_EQ(StateOf(Edit), After);
    EXPECT_EQ(Edit->GetCaretXY(), CaretAfter);
    EXPECT_TRUE(Edit->GetModified());
    while (Edit->CanUndo()) Edit->Undo();
    EXPECT_EQ(StateOf(Edit), Before) << "after a redo";
    EXPECT_FALSE(Edit->GetModified());
  }
}

// Replacing the whole text by many lines serves a pending end of the session meanwhile,
// showing it the text from before the edit, whole; an insertion that kept the text in
// place shows no half-written text: the end waits for it.
TEST_F(KlvEditUndoExactTest, AWholeTextReplacedServesTheSessionsEndWithTheTextBefore) {
  std::string Big;
  for (int I = 0; I < 10000; ++I) Big += "row " + std::to_string(I) + "\r\n";
  struct TCase {
    const char* Name;
    bool All;
    bool Served;
  } Cases[] = {{"the whole text selected", true, true}, {"inserted at the caret", false, false}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Edit->GetLines()->Clear();
    Edit->GetLines()->SetText("kept\r\nunsaved");
    Edit->ClearUndo();
    Edit->SetCaretXY(BufferCoord(1, 1));
    if (C.All) Edit->SelectAll();
    const std::string Before = Edit->GetLines()->GetTextStr();
    std::vector<std::string> Seen;
    {
      // Pending again after each serving (the window procedure returned without ending).
      klv::testing::PendingSessionEnd End([&] {
        Seen.push_back(Edit->GetLines()->GetTextStr());
        klv::platform::detail::gSessionEndPending.store(SIGTERM);
      });
      Edit->SetSelText(Big);
    }
    EXPECT_EQ(!Seen.empty(), C.Served);
    for (const std::string& S : Seen) EXPECT_EQ(S, Before);
    EXPECT_EQ(Edit->GetLines()->GetCount(), C.All ? 10001 : 10002);
    while (Edit->CanUndo()) Edit->Undo();
    EXPECT_EQ(Edit->GetLines()->GetTextStr(), Before);
  }
}

}  // namespace

// Text of more lines than a big insertion opens at a time goes in exactly, wherever it
// goes, and undoes and redoes to the text, caret, selection and modified flag around it,
// also when an end of the session was served while it went in (shown the text before).
TEST_F(KlvEditUndoExactTest, ManyLinesPutInStepsUndoExactly) {
  std::string Big;
  for (int I = 0; I < 150000; ++I) Big += "line " + std::to_string(I) + (I % 3 == 0 ? "\r\n" : "\n");
  Big += "tail";
  const std::string Start = "first\r\nsecond\r\nlast";
  struct TCase {
    const char* Name;
    TBufferCoord From, To;  // the selection replaced (an empty one: the caret)
    bool EndPending;
    std::string After;
  } Cases[] = {
      {"the whole text replaced", BufferCoord(1, 1), BufferCoord(5, 3), false, Big},
      {"the whole text replaced, an end served", BufferCoord(1, 1), BufferCoord(5, 3), true, Big},
      {"put at the end", BufferCoord(5, 3), BufferCoord(5, 3), false, Start + Big},
      {"put at the end, an end pending", BufferCoord(5, 3), BufferCoord(5, 3), true, Start + Big},
      {"put inside the last line", BufferCoord(3, 3), BufferCoord(3, 3), false, "first\r\nsecond\r\nla" + Big + "st"},
      {"put inside the text", BufferCoord(4, 2), BufferCoord(2, 3), false, "first\r\nsec" + Big + "ast"},
  };
  auto Plain = [](std::string S) {  // the lines as the control gives them back
    std::string R;
    for (size_t I = 0; I < S.size(); ++I) {
      if (S[I] == '\n' && (I == 0 || S[I - 1] != '\r')) R += '\r';
      R += S[I];
    }
    return R;
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Edit->GetLines()->Clear();
    Edit->GetLines()->SetText(Start);
    Edit->ClearUndo();
    Edit->SetModified(false);
    Edit->SetCaretAndSelection(C.To, C.From, C.To);
    const TState Before = StateOf(Edit);
    const TBufferCoord Begin = Edit->GetBlockBegin(), End = Edit->GetBlockEnd(), Caret = Edit->GetCaretXY();
    int Served = 0;
    {
      klv::testing::PendingSessionEnd Pending([&] {
        ++Served;
        EXPECT_EQ(Edit->GetLines()->GetTextStr(), Start) << "served with a half-written text";
        klv::platform::detail::gSessionEndPending.store(SIGTERM);
      });
      if (!C.EndPending) klv::platform::detail::gSessionEndPending.store(0);
      Edit->SetSelText(Big);
    }
    // Only the text set aside whole can be shown meanwhile; otherwise the end waits.
    if (C.EndPending && C.From == BufferCoord(1, 1))
      EXPECT_GT(Served, 2);
    else
      EXPECT_EQ(Served, 0);
    const TState After = StateOf(Edit);
    const TBufferCoord CaretAfter = Edit->GetCaretXY();
    const std::string Expected = Plain(C.After);
    EXPECT_EQ(After.Text, Expected);
    size_t Lines = 1;
    for (size_t At = Expected.find("\r\n"); At != std::string::npos; At = Expected.find("\r\n", At + 2)) ++Lines;
    EXPECT_EQ(After.Count, int32_t(Lines));
    EXPECT_TRUE(Edit->GetModified());
    Edit->Undo();
    EXPECT_EQ(StateOf(Edit), Before);
    EXPECT_EQ(Edit->GetCaretXY(), Caret);
    EXPECT_EQ(Edit->GetBlockBegin(), Begin);
    EXPECT_EQ(Edit->GetBlockEnd(), End);
    EXPECT_FALSE(Edit->GetModified());
    Edit->Redo();
    EXPECT_EQ(StateOf(Edit), After);
    EXPECT_EQ(Edit->GetCaretXY(), CaretAfter);
    EXPECT_TRUE(Edit->GetModified());
    Edit->Undo();
    EXPECT_EQ(StateOf(Edit), Before) << "after a redo";
    EXPECT_FALSE(Edit->GetModified());
  }
}

// Every command that deletes a selection records it the same way: one step that undoes to
// the text and the selection before and redoes to the text after, and whose items keep no
// copy of the selected text (the step's line image puts it back), in every selection mode.
TEST_F(KlvEditUndoExactTest, EverySelectionDeletionIsOneStepThatKeepsNoCopyOfTheSelection) {
  Edit->SetOptions(Edit->GetOptions() + eoDragDropEditing - eoGroupUndo);
  const struct TCommand {
    const char* Name;
    std::function<void(TKlvEdit*)> Run;
  } Commands[] = {
      {"typed over", [](TKlvEdit* E) { Type(E, "Z"); }},
      {"backspace", [](TKlvEdit* E) { Cmd(E, ecDeleteLastChar); }},
      {"delete", [](TKlvEdit* E) { Cmd(E, ecDeleteChar); }},
      {"line break", [](TKlvEdit* E) { Cmd(E, ecLineBreak); }},
      {"tab", [](TKlvEdit* E) { Cmd(E, ecTab); }},
      {"cut", [](TKlvEdit* E) { E->CutToClipboard(); }},
      {"input-method text",
       [](TKlvEdit* E) {
         std::string S = "ime";
         E->CommandProcessor(ecImeStr, '\0', &S);
       }},
      {"selection text set", [](TKlvEdit* E) { E->SetSelText("Q"); }},
      {"dragged into the last line",
       [](TKlvEdit* E) {
         E->DragDrop(E, E->GetGutterWidth() + 2 + 2 * E->GetCharWidth(), E->GetLineHeight() * 5 / 2, {});
       }},
  };
  const struct TSelection {
    const char* Name;
    TKlvSelectionMode Mode;
    TBufferCoord Anchor, Caret;
  } Selections[] = {
      {"normal, forward", smNormal, BufferCoord(4, 1), BufferCoord(10, 2)},
      {"normal, backward", smNormal, BufferCoord(10, 2), BufferCoord(4, 1)},
      {"column", smColumn, BufferCoord(4, 1), BufferCoord(10, 2)},
      {"line", smLine, BufferCoord(4, 1), BufferCoord(4, 2)},
  };
  // A line block dropped into a line lands in front of it: the line after keeps it moving.
  const std::string Text = "ab SECRET cd\r\nef SECRET gh\r\nlast\r\nend";
  for (const TSelection& S : Selections)
    for (const TCommand& C : Commands) {
      SCOPED_TRACE(std::string(S.Name) + ", " + C.Name);
      Edit->SetSelectionMode(smNormal);
      Edit->GetLines()->SetText(Text);
      Edit->ClearUndo();
      Edit->SetModified(false);
      Select(Edit, S.Anchor, S.Caret, S.Mode);
      const TState Before = StateOf(Edit);
      const TBufferCoord Begin = Edit->GetBlockBegin(), End = Edit->GetBlockEnd();
      C.Run(Edit);
      const TState After = StateOf(Edit);
      ASSERT_NE(After, Before);
      for (int32_t I = 0; I < Edit->GetUndoList()->ItemCount(); ++I)
        EXPECT_EQ(Edit->GetUndoList()->Item(I)->FChangeStr.find("SECRET"), std::string::npos)
            << "item " << I << " keeps a copy of the selection";
      Edit->Undo();
      EXPECT_EQ(StateOf(Edit), Before);
      EXPECT_EQ(Edit->GetBlockBegin(), Begin);
      EXPECT_EQ(Edit->GetBlockEnd(), End);
      EXPECT_FALSE(Edit->CanUndo()) << "more than one step";
      Edit->Redo();
      EXPECT_EQ(StateOf(Edit), After);
    }
}
