// A document keeps the end each of its lines had in its file through the edit control's
// editing: an edit writes only the bytes the user changed (a break typed is the
// document's own style, a line split or joined keeps the end it had at its last piece),
// and undo gives back the file's bytes exactly.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/Streams.h"
#include "editor/KlvEdit.h"

using namespace klv::classlib::testutil;

namespace line_ends_test {

class KlvEditLineEndsTest : public ControlTest {
 protected:
  void SetUp() override {
    Form = PlainForm(600, 400);
    Edit = new TKlvEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(0, 0, 500, 300);
    // As a document window has it: no break added after the last line; blanks kept, so
    // that only line ends can change bytes the edit did not touch.
    Edit->SetOptions(KlvDefaultOptions() - eoTrimTrailingSpaces);
    Edit->GetLines()->SetAppendFinalBreak(false);
    Form->Show();
    Pump();
  }
  void TearDown() override {
    Form.reset();
    ControlTest::TearDown();
  }

 public:  // for the table of edits below
  void Load(const std::string& Bytes) {
    TStringStream S(Bytes);
    Edit->GetLines()->LoadFromStream(&S);
    Edit->ClearUndo();
  }
  std::string Saved() {
    TStringStream S;
    Edit->GetLines()->SaveToStream(&S);
    return S.GetDataString();
  }
  void Cmd(TKlvEditorCommand C, char Ch = '\0') { Edit->CommandProcessor(C, Ch, nullptr); }

  TOwned<TForm> Form;
  TKlvEdit* Edit = nullptr;
};

// Where each line of a file's bytes starts, how long its text is and its break.
struct TFileLine {
  size_t Start, Length, Break;
};
std::vector<TFileLine> FileLines(const std::string& B) {
  std::vector<TFileLine> R;
  size_t Start = 0;
  for (size_t I = 0; I < B.size(); ++I) {
    if (B[I] != '\r' && B[I] != '\n') continue;
    const size_t Brk = B[I] == '\r' && I + 1 < B.size() && B[I + 1] == '\n' ? 2 : 1;
    R.push_back({Start, I - Start, Brk});
    I += Brk - 1;
    Start = I + 1;
  }
  R.push_back({Start, B.size() - Start, 0});
  return R;
}

struct TDoc {
  const char* Name;
  std::string Bytes;
  std::string Typed;  // the break Enter writes: the document's style
};
const TDoc kDocs[] = {
    {"LF", "one\ntwo\nthree\n", "\n"},
    {"CR LF", "one\r\ntwo\r\nthree\r\n", "\r\n"},
    {"CR", "one\rtwo\rthree\r", "\r"},
    {"mixed", "a\rbb\r\nccc\nd", "\r\n"},
    {"a stray CR in an LF file", "line1\nline2 \r inside\nline3\n", "\n"},
    {"no final end", "one\ntwo\nthree", "\n"},
};

// An edit: where it begins (line, character) in the file's lines, what it does, and the
// bytes it must give, from the file's bytes.
struct TEditCase {
  const char* Name;
  std::function<void(KlvEditLineEndsTest&, const std::vector<TFileLine>&)> Do;
  std::function<std::string(const TDoc&, const std::vector<TFileLine>&)> Want;
};

// The last line that holds text (a file that ends with a break has an empty line after).
size_t LastText(const std::vector<TFileLine>& L) { return L.back().Length == 0 ? L.size() - 2 : L.size() - 1; }
size_t EndOf(const TFileLine& L) { return L.Start + L.Length; }
std::string Insert(std::string S, size_t At, const std::string& What) { return S.insert(At, What); }
std::string Erase(std::string S, size_t At, size_t N) { return S.erase(At, N); }

const TEditCase kEdits[] = {
    {"a letter typed at the start",
     [](KlvEditLineEndsTest& T, auto&) {
       T.Edit->SetCaretXY(BufferCoord(1, 1));
       T.Cmd(ecChar, 'X');
     },
     [](const TDoc& D, auto&) { return Insert(D.Bytes, 0, "X"); }},
    {"a letter typed in the middle",
     [](KlvEditLineEndsTest& T, auto&) {
       T.Edit->SetCaretXY(BufferCoord(3, 2));
       T.Cmd(ecChar, 'X');
     },
     [](const TDoc& D, auto& L) { return Insert(D.Bytes, L[1].Start + 2, "X"); }},
    {"a letter typed at the end",
     [](KlvEditLineEndsTest& T, auto& L) {
       const size_t K = LastText(L);
       T.Edit->SetCaretXY(BufferCoord(int32_t(L[K].Length) + 1, int32_t(K) + 1));
       T.Cmd(ecChar, 'X');
     },
     [](const TDoc& D, auto& L) { return Insert(D.Bytes, EndOf(L[LastText(L)]), "X"); }},
    {"Enter at the start",
     [](KlvEditLineEndsTest& T, auto&) {
       T.Edit->SetCaretXY(BufferCoord(1, 1));
       T.Cmd(ecLineBreak);
     },
     [](const TDoc& D, auto&) { return Insert(D.Bytes, 0, D.Typed); }},
    {"Enter in the middle of a line",
     [](KlvEditLineEndsTest& T, auto&) {
       T.Edit->SetCaretXY(BufferCoord(3, 2));
       T.Cmd(ecLineBreak);
     },
     [](const TDoc& D, auto& L) { return Insert(D.Bytes, L[1].Start + 2, D.Typed); }},
    {"Enter at the end of the second line",
     [](KlvEditLineEndsTest& T, auto& L) {
       T.Edit->SetCaretXY(BufferCoord(int32_t(L[1].Length) + 1, 2));
       T.Cmd(ecLineBreak);
     },
     [](const TDoc& D, auto& L) { return Insert(D.Bytes, EndOf(L[1]), D.Typed); }},
    {"Enter at the end",
     [](KlvEditLineEndsTest& T, auto& L) {
       const size_t K = LastText(L);
       T.Edit->SetCaretXY(BufferCoord(int32_t(L[K].Length) + 1, int32_t(K) + 1));
       T.Cmd(ecLineBreak);
     },
     [](const TDoc& D, auto& L) { return Insert(D.Bytes, EndOf(L[LastText(L)]), D.Typed); }},
    {"Backspace joining the first two lines",
     [](KlvEditLineEndsTest& T, auto&) {
       T.Edit->SetCaretXY(BufferCoord(1, 2));
       T.Cmd(ecDeleteLastChar);
     },
     [](const TDoc& D, auto& L) { return Erase(D.Bytes, EndOf(L[0]), L[0].Break); }},
    {"Delete joining the last two lines",
     [](KlvEditLineEndsTest& T, auto& L) {
       const size_t K = LastText(L) - 1;
       T.Edit->SetCaretXY(BufferCoord(int32_t(L[K].Length) + 1, int32_t(K) + 1));
       T.Cmd(ecDeleteChar);
     },
     [](const TDoc& D, auto& L) { return Erase(D.Bytes, EndOf(L[LastText(L) - 1]), L[LastText(L) - 1].Break); }},
    {"a line end selected and typed over",
     [](KlvEditLineEndsTest& T, auto& L) {
       T.Edit->SetCaretXY(BufferCoord(1, 3));
       T.Edit->SetBlockBegin(BufferCoord(int32_t(L[1].Length) + 1, 2));
       T.Edit->SetBlockEnd(BufferCoord(1, 3));
       T.Cmd(ecChar, 'X');
     },
     [](const TDoc& D, auto& L) {
       std::string S = Erase(D.Bytes, EndOf(L[1]), L[1].Break);
       return Insert(S, EndOf(L[1]), "X");
     }},
};

TEST_F(KlvEditLineEndsTest, AnEditChangesOnlyTheBytesTypedAndUndoGivesTheFileBack) {
  for (const TDoc& D : kDocs)
    for (const TEditCase& C : kEdits) {
      SCOPED_TRACE(std::string(D.Name) + ", " + C.Name);
      Load(D.Bytes);
      ASSERT_EQ(Saved(), D.Bytes);
      const std::vector<TFileLine> L = FileLines(D.Bytes);
      C.Do(*this, L);
      const std::string Edited = C.Want(D, L);
      EXPECT_EQ(Saved(), Edited);
      while (Edit->CanUndo()) Cmd(ecUndo);
      EXPECT_EQ(Saved(), D.Bytes) << "undone";
      while (Edit->CanRedo()) Cmd(ecRedo);
      EXPECT_EQ(Saved(), Edited) << "redone";
    }
}

// Lines pasted into a line of its own end: the pasted lines end as the document does
// (the clipboard's CR LF is the boundary's), the line pasted into keeps its end after the
// pasted text, and undo gives the bytes back.
TEST_F(KlvEditLineEndsTest, APasteKeepsTheEndOfTheLineItWentInto) {
  Load("lf\nstray \r cr\nlast\n");
  Edit->SetCaretXY(BufferCoord(4, 2));  // "str|ay "
  Edit->SetSelText("P1\r\nP2");
  EXPECT_EQ(Saved(), "lf\nstrP1\nP2ay \r cr\nlast\n");
  while (Edit->CanUndo()) Cmd(ecUndo);
  EXPECT_EQ(Saved(), "lf\nstray \r cr\nlast\n");
}

}  // namespace line_ends_test
