// The completion popup and proposal on the headless backend: defaults, the shortcut and
// the trigger timer, the word at the caret, filtering, the popup's keys and characters,
// accepting as one undo step, vetoes, read-only rules, the command hook of parameter
// hints, the wheel, resizing to whole rows, placement and painting.
#include "editor/KlvCompletionProposal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/user_testing.h"
#include "platform/win32.h"

using namespace klv::classlib::testutil;

namespace {

// Packs red into bits 16 to 23 and blue into the lowest byte, the reverse of a COLORREF. Rgb(250,
// 250, 210) gives 0xFAFAD2.
uint32_t Rgb(int R, int G, int B) { return uint32_t(R << 16 | G << 8 | B); }
// A colour as ClientPixel reports it.
uint32_t PixelOf(TColor C) {
  // ColorToRGB first turns a system colour such as clBtnShadow into real components. The result
  // has red in its low byte, so it is taken apart and packed again before it can be compared with
  // a pixel.
  const COLORREF R = ColorToRGB(C);
  return Rgb(GetRValue(R), GetGValue(R), GetBValue(R));
}

// One shown form with a focused editor and a proposal attached to it. Tests set Items, Inserts and
// Allow before they open the popup, drive it with simulated keys, and then read the popup, the
// editor line and what the handler recorded.
class CompletionTest : public ControlTest {
 protected:
  void SetUp() override {
    Form = PlainForm(600, 400, 50, 50);
    Edit = new TKlvEdit(Form.get());
    Edit->SetParent(Form.get());
    Edit->SetBounds(0, 0, 500, 300);
    Proposal = new TKlvCompletionProposal(Form.get());
    Proposal->SetEditor(Edit);
    // Stands in for the application's handler. It records its arguments and fills both lists
    // afresh on each call, so a change to Items takes effect at the next execution. The lists are
    // filled even when Allow is false, so a vetoed call still leaves LastInput and the counter to
    // check.
    Proposal->OnExecute = [this](KlvCompletionType Kind, TObject*, std::string& Input, int32_t& X, int32_t& Y,
                                 bool& CanExecute) {
      ++Executes;
      LastInput = Input;
      LastKind = Kind;
      LastX = X;
      LastY = Y;
      Proposal->GetItemList()->Assign(&Items);
      // Without separate insert texts the rows themselves are inserted. The insert list is filled
      // in both cases, so both lists match row by row.
      Proposal->GetInsertList()->Assign(Inserts.GetCount() ? &Inserts : &Items);
      CanExecute = Allow;
    };
    for (const char* S : {"alpha", "alpine", "beta", "gamma"}) Items.Add(S);
    // The form has to be visible before the editor can take the focus. The pump then handles what
    // showing and focusing queued, so each test starts from a settled state.
    Form->Show();
    Edit->SetFocus();
    Pump();
  }
  void TearDown() override {
    // The handler captures the fixture, so it is dropped before the form, and the proposal the
    // form owns, are destroyed.
    Proposal->OnExecute = nullptr;
    Form.reset();
    ControlTest::TearDown();
  }
  // X and Y count from 1, and X may stand one past the last character: SetText("x al", 5) puts the
  // caret right after the "l". The undo list is emptied so that a later Undo can take back only
  // what the test itself did.
  void SetText(const std::string& T, int X, int Y = 1) {
    Edit->GetLines()->SetText(T);
    Edit->ClearUndo();
    Edit->SetCaretXY(BufferCoord(X, Y));
  }
  // Lines are numbered from 1 here, as carets are, but from 0 in the editor's line list.
  std::string Line(int Y = 1) const { return Edit->GetLines()->Get(Y - 1); }
  // Holds the modifiers down around the key and pumps only at the end, so the shortcut is
  // recognised with its real key state and the popup has opened or not by the time this returns.
  void CtrlSpace(bool WithShift = false) {
    pt::KeyDown(VK_CONTROL);
    if (WithShift) pt::KeyDown(VK_SHIFT);
    pt::KeyPress(VK_SPACE);
    if (WithShift) pt::KeyUp(VK_SHIFT);
    pt::KeyUp(VK_CONTROL);
    Pump();
  }
  void Key(UINT Vk) {
    pt::KeyPress(Vk);
    Pump();
  }
  void Type(const std::string& S) {
    pt::TypeText(S);
    Pump();
  }
  TKlvBaseCompletionProposalForm* Popup() const { return Proposal->GetForm(); }
  bool Open() const { return Popup()->GetVisible(); }
  // Copies the rows left after filtering, which may be fewer than those the handler supplied.
  std::vector<std::string> Shown() const {
    std::vector<std::string> R;
    for (int I = 0; I < Popup()->GetShownList()->GetCount(); ++I) R.push_back(Popup()->GetShownList()->Get(I));
    return R;
  }

  TOwned<TForm> Form;
  // Edit and Proposal belong to Form as their owner, so these are plain pointers. A test that
  // frees the editor sets Edit to null.
  TKlvEdit* Edit = nullptr;
  TKlvCompletionProposal* Proposal = nullptr;
  TStringList Items, Inserts;
  // The handler's answer in CanExecute; false vetoes the opening.
  bool Allow = true;
  int Executes = 0;
  std::string LastInput;
  KlvCompletionType LastKind = ctCode;
  int32_t LastX = 0, LastY = 0;
};

// Handles what is queued until the posted reopening of the list is next.
void PumpUntilDeferredOpen() {
  MSG M;
  // The limit of 1000 messages keeps the test from hanging if messages go on arriving.
  for (int I = 0; I < 1000 && PeekMessage(&M, nullptr, 0, 0, PM_NOREMOVE); ++I) {
    // The message has only been peeked at, so it stays in the queue. The caller can check the
    // state before the reopening, and its next Pump performs it.
    if (M.message == WM_APP + 0x4B1) return;
    if (!PeekMessage(&M, nullptr, 0, 0, PM_REMOVE)) return;
    TranslateMessage(&M);
    DispatchMessage(&M);
  }
}

TEST_F(CompletionTest, NewProposalHasTheDefaults) {
  TKlvCompletionProposal P(nullptr);
  EXPECT_EQ(P.GetOptions().ToInt(), 1668u);
  // 16416 is 16384 for Ctrl plus 32 for the space key.
  EXPECT_EQ(P.GetShortCut(), 16416);
  EXPECT_EQ(P.GetWidth(), 260);
  EXPECT_EQ(P.GetNbLinesInWindow(), 8);
  EXPECT_EQ(P.GetEndOfTokenChr(), "()[]. ");
  EXPECT_EQ(P.GetTriggerChars(), ".");
  EXPECT_EQ(P.GetTimerInterval(), 1000);
  EXPECT_EQ(P.GetTimer(), nullptr);
  EXPECT_EQ(P.GetDefaultType(), ctCode);
  EXPECT_EQ(P.GetClSelect(), clHighlight);
  EXPECT_EQ(P.GetClSelectedText(), clHighlightText);
  EXPECT_EQ(P.GetClBackground(), clWindow);
  EXPECT_EQ(P.GetClTitleBackground(), clBtnFace);
  EXPECT_EQ(P.GetFont()->GetName(), "MS Sans Serif");
  EXPECT_EQ(P.GetFont()->GetSize(), 8);
  EXPECT_EQ(P.GetTitleFont()->GetName(), "MS Sans Serif");
  EXPECT_TRUE(P.GetTitleFont()->GetStyle().Contains(fsBold));
  EXPECT_EQ(P.GetTitleFont()->GetColor(), clBtnText);
  EXPECT_TRUE(P.GetResizeable());
  EXPECT_EQ(P.GetItemHeight(), 0);
  EXPECT_EQ(P.GetMargin(), 2);
  EXPECT_GT(P.GetForm()->GetRowHeight(), 0);
  // The timer exists exactly while the option asks for it.
  P.SetOptions(P.GetOptions() + scoUseBuiltInTimer);
  ASSERT_NE(P.GetTimer(), nullptr);
  // A new timer takes over the proposal's interval but starts switched off. A later
  // SetTimerInterval reaches the timer that already exists.
  EXPECT_EQ(P.GetTimer()->GetInterval(), 1000u);
  EXPECT_FALSE(P.GetTimer()->GetEnabled());
  P.SetTimerInterval(250);
  EXPECT_EQ(P.GetTimer()->GetInterval(), 250u);
  P.SetOptions(P.GetOptions() - scoUseBuiltInTimer);
  EXPECT_EQ(P.GetTimer(), nullptr);
}

TEST_F(CompletionTest, ShortcutNeedsExactlyItsModifiers) {
  SetText("x al", 5);
  CtrlSpace(/*WithShift=*/true);
  EXPECT_FALSE(Open());
  // With Shift also held the handler is not even asked, so the shortcut was rejected before any
  // execution began.
  EXPECT_EQ(Executes, 0);
  SetText("x al", 5);
  CtrlSpace();
  ASSERT_TRUE(Open());
  EXPECT_EQ(LastInput, "al");
  // Columns count from 1: in "x al" the word being completed starts at column 3.
  EXPECT_EQ(Proposal->GetCompletionStart(), 3);
  // The key that opened the list types nothing.
  EXPECT_EQ(Line(), "x al");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"alpha", "alpine"}));
  // The list has the keys while the edit control keeps its caret shown.
  EXPECT_EQ(GetFocus(), Popup()->GetHandle());
  EXPECT_TRUE(Edit->GetAlwaysShowCaret());
}

// Whatever the box, the key that opened it types nothing and closes nothing; the next key
// is typed as usual (a shortcut that types no character drops none).
TEST_F(CompletionTest, TheShortcutsKeyOpensEveryKindAndTheNextKeyIsTyped) {
  struct Row {
    const char* Name;
    KlvCompletionType Kind;
    TShortCut Shortcut;
  };
  const Row Rows[] = {
      {"list by Ctrl+Space", ctCode, 16416},
      {"hint by Ctrl+Space", ctHint, 16416},
      {"parameters by Ctrl+Space", ctParams, 16416},
      {"hint by F2, no character", ctHint, TShortCut(VK_F2)},
  };
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    Proposal->SetDefaultType(R.Kind);
    Proposal->SetShortCut(R.Shortcut);
    SetText("x al", 5);
    // The Ctrl+Space rows need the modifier held down; F2 is pressed alone.
    if (R.Shortcut == 16416)
      CtrlSpace();
    else
      Key(VK_F2);
    EXPECT_TRUE(Open());
    EXPECT_EQ(Line(), "x al");
    // For the list this key arrives at the popup, which passes it on to the editor; for a hint or
    // parameter box the editor still has the focus. The text must come out the same either way.
    Type("b");
    EXPECT_EQ(Line(), "x alb");
    Proposal->CancelPopup();
    Pump();
  }
}

// The list, the hint and the parameter box cast the command bars' drop shadow while shown:
// blended strips of 4 pixels with a compositor, solid ones of 2 without; gone when closed.
TEST_F(CompletionTest, EveryKindOfBoxCastsADropShadowWhileShown) {
  struct Row {
    const char* Name;
    KlvCompletionType Kind;
    bool Composed;
  };
  const Row Rows[] = {
      {"list, composed", ctCode, true},         {"list, solid", ctCode, false},
      {"hint, composed", ctHint, true},         {"hint, solid", ctHint, false},
      {"parameters, composed", ctParams, true}, {"parameters, solid", ctParams, false},
  };
  // The colour depth is fixed for the test so that the choice between blended and solid strips
  // depends on compositing alone.
  SetScreenColourBitsForTest(32);
  for (const Row& R : Rows) {
    SCOPED_TRACE(R.Name);
    // Set before the popup opens, since the shadow's form is checked as soon as the box is shown.
    pt::SetCompositing(R.Composed);
    Proposal->SetDefaultType(R.Kind);
    SetText("x al", 5);
    CtrlSpace();
    ASSERT_TRUE(Open());
    TDropShadow* Shadow = Popup()->Shadow();
    ASSERT_NE(Shadow, nullptr);
    ASSERT_EQ(Shadow->PartCount(), 2);
    RECT W{};
    GetWindowRect(Popup()->GetHandle(), &W);
    const int32_t S = R.Composed ? 4 : 2;
    // Part 0 lies under the box and part 1 to its right. For a box from (100, 100) to (360, 300)
    // with 4-pixel strips, the lower one covers x 104 to 364 and y 300 to 304, the right one
    // starts at x 360 and covers y 104 to 300. The corner belongs to the lower strip alone, so the
    // two do not overlap.
    const RECT Below = Shadow->PartSpec(0).Bounds, Right = Shadow->PartSpec(1).Bounds;
    EXPECT_EQ(Below.left, W.left + S);
    EXPECT_EQ(Below.top, W.bottom);
    EXPECT_EQ(Below.right, W.right + S);
    EXPECT_EQ(Below.bottom, W.bottom + S);
    EXPECT_EQ(Right.left, W.right);
    EXPECT_EQ(Right.top, W.top + S);
    EXPECT_EQ(Right.bottom, W.bottom);
    for (int32_t I = 0; I < 2; ++I) {
      const HWND Part = Shadow->PartHandle(I);
      ASSERT_NE(Part, nullptr);
      EXPECT_TRUE(IsWindowVisible(Part)) << I;
      // Blending needs a layered window, so the extended style shows which form was made.
      EXPECT_EQ((GetWindowLongPtr(Part, GWL_EXSTYLE) & WS_EX_LAYERED) != 0, R.Composed) << I;
    }
    if (!R.Composed) {
      // The solid form is the button-shadow colour.
      Pump();
      const COLORREF C = GetSysColor(COLOR_BTNSHADOW);
      EXPECT_EQ(pt::WindowPixel(Shadow->PartHandle(0), 5, 0),
                uint32_t((GetRValue(C) << 16) | (GetGValue(C) << 8) | GetBValue(C)));
    }
    // The handle is read while the box is open. After closing, the strip may be either destroyed
    // or merely hidden, and the check below accepts both.
    const HWND Part = Shadow->PartHandle(0);
    Proposal->CancelPopup();
    Pump();
    EXPECT_FALSE(IsWindow(Part) && IsWindowVisible(Part)) << "the shadow goes with the box";
  }
  // Compositing and colour depth are shared state, so both are put back for the tests that follow.
  pt::SetCompositing(false);
  RefreshScreenColourBits();
}

// A handler that frees the editor the box is for: nothing is left open that Enter or
// Escape could not close.
TEST_F(CompletionTest, AnEditorFreedByTheExecuteHandlerLeavesNoList) {
  // The fixture's handler is copied first, because the new one replaces it and still calls it to
  // fill the lists.
  const auto Fill = Proposal->OnExecute;
  Proposal->OnExecute = [&](KlvCompletionType Kind, TObject* Sender, std::string& Input, int32_t& X, int32_t& Y,
                            bool& CanExecute) {
    Fill(Kind, Sender, Input, X, Y, CanExecute);
    // The editor goes while ActivateFor is still running, so the code after the handler returns
    // must notice that its editor no longer exists.
    TObject::Free(Edit);
    Edit = nullptr;
  };
  SetText("al", 3);
  Proposal->ActivateFor(Edit);
  Pump();
  EXPECT_FALSE(Open());
  // The freed editor has also left the proposal's list of editors, so no later activation can
  // reach it.
  EXPECT_EQ(Proposal->EditorsCount(), 0);
  EXPECT_EQ(GetActiveWindow(), Form->GetHandle());
}

TEST_F(CompletionTest, TypingNarrowsAndEnterAcceptsAsOneUndoStep) {
  SetText("", 1);
  CtrlSpace();
  ASSERT_TRUE(Open());
  EXPECT_EQ(Shown().size(), 4u);
  Type("alp");
  EXPECT_EQ(Line(), "alp");
  EXPECT_EQ(Popup()->GetTypedText(), "alp");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"alpha", "alpine"}));
  // Rows are counted in the filtered list: "alpha" is row 0 and "alpine" row 1.
  Key(VK_DOWN);
  EXPECT_EQ(Proposal->GetSelectedIndex(), 1);
  Key(VK_RETURN);
  EXPECT_FALSE(Open());
  EXPECT_EQ(Line(), "alpine");
  // Six letters from column 1 leave the caret at column 7.
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(7, 1));
  EXPECT_FALSE(Edit->SelAvail());
  EXPECT_EQ(GetFocus(), Edit->GetHandle());
  EXPECT_FALSE(Edit->GetAlwaysShowCaret());
  // One Undo takes back the whole replacement and stops at "alp". The typed letters are not part
  // of the accepting step.
  Edit->Undo();
  EXPECT_EQ(Line(), "alp");
}

// An owner whose list is too long to hold whole narrows it to the typed word: the popup
// asks it again for each change of the typed text, typing or backspace, before it filters
// (the rows then come from the list made for the new word); a list not narrowed is only
// filtered, as before.
TEST_F(CompletionTest, ANarrowedListIsMadeAgainAsTheTypedTextChanges) {
  const std::vector<std::string> All{"alpha", "alpine", "alps", "beta", "gamma"};
  std::vector<std::string> Inputs;
  bool Narrow = true;
  Proposal->OnExecute = [&](KlvCompletionType, TObject*, std::string& Input, int32_t&, int32_t&, bool& CanExecute) {
    Inputs.push_back(Input);
    TStringList Made;
    for (const std::string& S : All)
      if (!Narrow || S.rfind(Input, 0) == 0) Made.Add(S);
    Proposal->GetItemList()->Assign(&Made);
    Proposal->GetInsertList()->Assign(&Made);
    // Tells the popup whether the list was cut down and for which word. This is what makes it ask
    // again when the typed text differs from that word.
    Popup()->SetNarrowedTo(Narrow, Input);
    CanExecute = true;
  };
  for (const bool Narrowed : {true, false}) {
    SCOPED_TRACE(Narrowed ? "narrowed" : "whole");
    Narrow = Narrowed;
    Inputs.clear();
    SetText("al", 3);
    CtrlSpace();
    ASSERT_TRUE(Open());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"alpha", "alpine", "alps"}));
    Type("p");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"alpha", "alpine", "alps"}));
    Type("i");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"alpine"}));
    // Two backspaces go from "alpi" through "alp" to "al". A narrowed list made for "alpi" holds
    // just "alpine", so the longer result below can appear only if the handler has run again.
    Key(VK_BACK);
    Key(VK_BACK);
    EXPECT_EQ(Popup()->GetTypedText(), "al");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"alpha", "alpine", "alps"})) << "what the shorter word matches";
    // The narrowed list is requested once at opening and once for each of the four changes. The
    // whole list is requested only at opening.
    EXPECT_EQ(Inputs, Narrowed ? (std::vector<std::string>{"al", "alp", "alpi", "alp", "al"})
                               : (std::vector<std::string>{"al"}));
    Proposal->CancelPopup();
  }
}

TEST_F(CompletionTest, FilteringComparesPlainCaselessOrByTheWindows1251Locale) {
  // In code page 1251 each Cyrillic letter is one byte above 127, so folding ASCII case alone
  // leaves it as it is.
  const std::string Privet = Cp1251("Привет");
  Items.Clear();
  for (const std::string& S : {std::string("Alpha"), std::string("alpha"), Privet}) Items.Add(S);
  struct Case {
    const char* Name;
    TKlvCompletionOptions Extra;
    std::string Typed;
    std::vector<std::string> Shown;
  } Cases[] = {
      {"plain bytes", TKlvCompletionOptions{scoCaseSensitive}, "al", {"alpha"}},
      {"ASCII caseless", TKlvCompletionOptions{}, "AL", {"Alpha", "alpha"}},
      {"ASCII caseless leaves Cyrillic case", TKlvCompletionOptions{}, Cp1251("пРИ"), {}},
      {"locale caseless", TKlvCompletionOptions{scoAnsiStrings}, Cp1251("пРИ"), {Privet}},
      {"locale with case", TKlvCompletionOptions{scoAnsiStrings, scoCaseSensitive}, Cp1251("при"), {}},
      {"locale with case, same case", TKlvCompletionOptions{scoAnsiStrings, scoCaseSensitive}, Cp1251("При"), {Privet}},
  };
  for (const Case& C : Cases) {
    // Each case starts from the default options, so nothing carries over from the case before.
    Proposal->SetOptions(TKlvCompletionOptions::FromInt(KlvDefaultCompletionOptions) + C.Extra);
    // The word to filter by is passed in directly, so the editor's text plays no part here.
    Proposal->ExecuteAt(C.Typed, 100, 100, ctCode);
    EXPECT_EQ(Shown(), C.Shown) << C.Name;
    // The selection is 0 even in the cases where no row matches.
    EXPECT_EQ(Proposal->GetSelectedIndex(), 0) << C.Name;
    Proposal->HidePopup();
  }
}

// With the limit option off all four rows stay in view, and the typed word only moves the
// selection: "ga" selects "gamma", row 3.
TEST_F(CompletionTest, WithoutLimitTheFirstMatchIsSelected) {
  Proposal->SetOptions(Proposal->GetOptions() - scoLimitToMatchedText);
  Proposal->ExecuteAt("ga", 100, 100, ctCode);
  EXPECT_EQ(Shown().size(), 4u);
  EXPECT_EQ(Proposal->GetSelectedIndex(), 3);
}

TEST_F(CompletionTest, BackspaceShortensTheFilterOrClosesTheList) {
  // The caret stands after "(", which ends a token, so the list opens with an empty filter and all
  // four rows.
  SetText("ab(", 4);
  CtrlSpace();
  ASSERT_TRUE(Open());
  Type("a");
  EXPECT_EQ(Shown().size(), 2u);
  Key(VK_BACK);
  EXPECT_TRUE(Open());
  // The backspace removes the "a" from the line as well as from the filter, so the two stay in
  // step.
  EXPECT_EQ(Line(), "ab(");
  EXPECT_EQ(Popup()->GetTypedText(), "");
  EXPECT_EQ(Shown().size(), 4u);
  // Nothing typed: the character before the caret goes and the list closes.
  Key(VK_BACK);
  EXPECT_FALSE(Open());
  EXPECT_EQ(Line(), "ab");
}

TEST_F(CompletionTest, BraceOrCyrillicLetterIsTypedAndClosesTheList) {
  for (const std::string& Ch : {std::string("{"), Cp1251("ж")}) {
    SetText("", 1);
    CtrlSpace();
    ASSERT_TRUE(Open());
    // As the keyboard layout would type it.
    PostMessage(Popup()->GetHandle(), WM_CHAR, WPARAM(uint8_t(Ch[0])), 1);
    Pump();
    EXPECT_FALSE(Open());
    EXPECT_EQ(Line(), Ch);
    EXPECT_EQ(GetFocus(), Edit->GetHandle());
  }
}

TEST_F(CompletionTest, NoMatchLeavesAnEmptyListWithSelectionZero) {
  Proposal->ExecuteAt("al", 100, 100, ctCode);
  Key(VK_DOWN);
  EXPECT_EQ(Proposal->GetSelectedIndex(), 1);
  // The selection was on row 1, which no longer exists once nothing matches, so it has to fall
  // back to 0.
  Popup()->SetTypedText("zz");
  EXPECT_TRUE(Shown().empty());
  EXPECT_EQ(Proposal->GetSelectedIndex(), 0);
}

// Opened for a word nothing matches, the list does not open at all (an empty box in the
// way); what matches opens as before, and a list already open stays while typing narrows
// it to nothing.
TEST_F(CompletionTest, AListWithNothingMatchingNeverOpens) {
  struct Case {
    const char* Name;
    const char* Typed;
    bool Opens;
  } Cases[] = {{"nothing matches", "getEl", false}, {"something matches", "al", true}, {"no word yet", "", true}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The caret goes one past the last character: for the five letters of "getEl" that is column
    // 6.
    SetText(C.Typed, static_cast<int32_t>(std::string(C.Typed).size()) + 1);
    CtrlSpace();
    EXPECT_EQ(Open(), C.Opens);
    // Closes the list so that the next case starts with the editor focused.
    if (Open()) Key(VK_ESCAPE);
  }
}

TEST_F(CompletionTest, TabInMidWordReplacesToTheWordsEnd) {
  // The word covers columns 3 to 7 and the caret is at 5. Tab replaces all of "alXYZ", not just
  // the "al" before the caret, and leaves the caret at 3 + 5 = 8.
  SetText("x alXYZ y", 5);
  CtrlSpace();
  ASSERT_TRUE(Open());
  Key(VK_TAB);
  EXPECT_FALSE(Open());
  EXPECT_EQ(Line(), "x alpha y");
  EXPECT_EQ(Edit->GetCaretXY(), BufferCoord(8, 1));
  // Removing the old word and inserting the new one are a single undo step.
  Edit->Undo();
  EXPECT_EQ(Line(), "x alXYZ y");
}

TEST_F(CompletionTest, EndOfTokenCharacterReplacesOnlyBeforeTheCaret) {
  SetText("x alXYZ", 5);
  CtrlSpace();
  Type("(");
  // Only "al" gives way to "alpha"; the "(" follows it, and "XYZ" after the caret is kept. Tab
  // would have replaced the whole word.
  EXPECT_EQ(Line(), "x alpha(XYZ");
  // Without end-character completion the text stays and only the character is typed.
  Proposal->SetOptions(Proposal->GetOptions() - scoEndCharCompletion);
  SetText("x alXYZ", 5);
  CtrlSpace();
  ASSERT_TRUE(Open());
  Type("(");
  EXPECT_FALSE(Open());
  EXPECT_EQ(Line(), "x al(XYZ");
}

TEST_F(CompletionTest, AcceptEventsSeeTheValueAndMayChangeIt) {
  std::vector<std::string> Seen;
  // Value comes by reference before anything is inserted, so what the handler leaves in it is the
  // text that goes in.
  Proposal->OnCodeCompletion = [&](TObject*, std::string& Value, TShiftState, int32_t Index, char) {
    Seen.push_back(Value + "@" + std::to_string(Index));
    Value += "()";
  };
  Proposal->OnAfterCodeCompletion = [&](TObject*, const std::string& Value, TShiftState, int32_t, char) {
    Seen.push_back("after " + Value + " caret " + std::to_string(Edit->GetCaretX()));
  };
  SetText("be", 3);
  CtrlSpace();
  Key(VK_RETURN);
  EXPECT_EQ(Line(), "beta()");
  // The index is the position among all the items, not among the shown rows: "beta" is the one row
  // left for "be", yet it is reported as 2. The second event comes when the text is in and the
  // caret has passed its six characters.
  EXPECT_EQ(Seen, (std::vector<std::string>{"beta@2", "after beta() caret 7"}));
}

TEST_F(CompletionTest, InsertListGivesTheTextPutIn) {
  Items.Clear();
  Items.Add("\\style{+B}function\\style{-B}\\column{}alert");
  Items.Add("\\style{+B}var\\column{}\\style{-B}window");
  Inserts.Add("alert");
  Inserts.Add("window");
  Proposal->SetOptions(Proposal->GetOptions() + scoUseInsertList + scoUsePrettyText);
  // "w" begins the insert text "window", while the matching row itself starts with markup and then
  // "var". The filter therefore cannot be working on the raw row text.
  SetText("w", 2);
  CtrlSpace();
  EXPECT_EQ(Shown().size(), 1u);
  Key(VK_RETURN);
  EXPECT_EQ(Line(), "window");
}

TEST_F(CompletionTest, ExecuteVetoClosesAParameterHintButLeavesAListOpen) {
  Proposal->ExecuteAt("", 100, 100, ctParams);
  ASSERT_TRUE(Open());
  Allow = false;
  // Executing again while the box is open asks the handler again, and its refusal now has to act
  // on a box that is already shown.
  Proposal->ExecuteAt("", 100, 100, ctParams);
  EXPECT_FALSE(Open());
  Allow = true;
  Proposal->ExecuteAt("", 100, 100, ctCode);
  ASSERT_TRUE(Open());
  Allow = false;
  Proposal->ExecuteAt("", 100, 100, ctCode);
  EXPECT_TRUE(Open());
}

TEST_F(CompletionTest, ReadOnlyEditorOpensHintsButNeverAList) {
  Edit->SetReadOnly(true);
  SetText("al", 3);
  CtrlSpace();
  EXPECT_FALSE(Open());
  // For a list the read-only check comes before the handler, so the application is not asked at
  // all.
  EXPECT_EQ(Executes, 0);
  for (KlvCompletionType Kind : {ctHint, ctParams}) {
    Proposal->SetDefaultType(Kind);
    Proposal->ActivateFor(Edit);
    EXPECT_TRUE(Open()) << Kind;
    // A hint or parameter box never takes the keys or the activation.
    EXPECT_EQ(GetFocus(), Edit->GetHandle()) << Kind;
    EXPECT_EQ(GetActiveWindow(), Form->GetHandle()) << Kind;
    Proposal->HidePopup();
  }
}

// Two results are checked. The input is the part of the word directly before the caret and may be
// empty; the previous token steps back over a separator to the word before it. For "document."
// with the caret at 10, the input is empty and starts at 10, while the previous token is
// "document".
TEST_F(CompletionTest, TokenBeforeTheCaretAndTheWordBeingCompleted) {
  struct Case {
    const char* Line;
    int Caret;
    const char* Previous;
    const char* Input;
    int Start;
  } Cases[] = {
      {"document.wri", 13, "wri", "wri", 10},
      {"document.", 10, "document", "", 10},
      {"a.b(c", 6, "c", "c", 5},
      {"foo bar", 5, "foo", "", 5},
      {"  \tab", 6, "ab", "ab", 4},
      {"abc", 1, "", "", 1},
      {"", 1, "", "", 1},
      {"ab", 6, "", "", 6},
  };
  // The veto keeps any list from opening, while the handler still records the input for each case.
  Allow = false;
  for (const Case& C : Cases) {
    SetText(C.Line, 1);
    Edit->SetCaretXY(BufferCoord(C.Caret, 1));
    Proposal->ActivateFor(Edit);
    EXPECT_EQ(Proposal->PreviousToken, C.Previous) << C.Line << " @" << C.Caret;
    EXPECT_EQ(LastInput, C.Input) << C.Line << " @" << C.Caret;
    EXPECT_EQ(Proposal->GetCompletionStart(), C.Start) << C.Line << " @" << C.Caret;
  }
}

// "+" is not among the end-of-token characters, so at first the word is all of "a+bc". With the
// option on, the editor's word-break characters end it too and "bc" remains.
TEST_F(CompletionTest, WordBreakCharactersCanEndTheToken) {
  Allow = false;
  SetText("a+bc", 5);
  Proposal->ActivateFor(Edit);
  EXPECT_EQ(LastInput, "a+bc");
  Proposal->SetOptions(Proposal->GetOptions() + scoConsiderWordBreakChars);
  Proposal->ActivateFor(Edit);
  EXPECT_EQ(LastInput, "bc");
}

TEST_F(CompletionTest, TriggerCharacterStartsTheTimerAndOnlyAnActiveProgramOpens) {
  Proposal->SetOptions(Proposal->GetOptions() + scoUseBuiltInTimer);
  SetText("", 1);
  Type(".");
  ASSERT_TRUE(Proposal->GetTimer()->GetEnabled());
  // Typing on after the trigger cancels the wait, so the list does not appear in the middle of a
  // word.
  Type("x");
  EXPECT_FALSE(Proposal->GetTimer()->GetEnabled());
  Type(".");
  // 1000 ms is the default interval, so the simulated clock reaches the timer's moment exactly.
  pt::AdvanceClock(1000);
  Pump();
  EXPECT_TRUE(Open());
  EXPECT_EQ(Line(), ".x.");
  Key(VK_ESCAPE);
  EXPECT_FALSE(Open());
  // Another program has the keyboard: the timer fires but nothing opens.
  Type(".");
  ASSERT_TRUE(Proposal->GetTimer()->GetEnabled());
  SetActiveWindow(nullptr);
  Pump();
  pt::AdvanceClock(1000);
  Pump();
  // The timer is off after firing even though nothing opened, so it does not go on firing while
  // another program is in use.
  EXPECT_FALSE(Proposal->GetTimer()->GetEnabled());
  EXPECT_FALSE(Open());
}

TEST_F(CompletionTest, TriggerCharacterAcceptsAndOpensTheNextListAfterTheKey) {
  SetText("", 1);
  CtrlSpace();
  Type("ga");
  // Counted after the first opening, so any increase comes from the reopening alone.
  const int Before = Executes;
  // "." ends the token: the item goes in and the dot is typed; the reopening waits for
  // the message loop instead of running inside the key.
  pt::KeyPress(VK_OEM_PERIOD);
  PumpUntilDeferredOpen();
  EXPECT_FALSE(Open());
  EXPECT_EQ(Line(), "gamma.");
  EXPECT_EQ(Executes, Before);
  Pump();
  EXPECT_TRUE(Open());
  EXPECT_EQ(Executes, Before + 1);
  // The new list is for what follows the dot, and the handler can see the word it belongs to.
  EXPECT_EQ(Proposal->PreviousToken, "gamma");
}

TEST_F(CompletionTest, EditorFreedBeforeThePostedReopeningIsNeverTouched) {
  SetText("", 1);
  CtrlSpace();
  Type("ga");
  const int Before = Executes;
  pt::KeyPress(VK_OEM_PERIOD);
  // The key is handled; the reopening is still queued when the editor goes.
  PumpUntilDeferredOpen();
  ASSERT_EQ(Line(), "gamma.");
  TObject::Free(Edit);
  Edit = nullptr;
  // The queued reopening is handled now. It must find that its editor has gone and do nothing, so
  // the handler count stays the same.
  Pump();
  EXPECT_FALSE(Open());
  EXPECT_EQ(Executes, Before);
  EXPECT_EQ(Proposal->EditorsCount(), 0);
  EXPECT_EQ(Proposal->GetEditor(), nullptr);
}

TEST_F(CompletionTest, ListOfAnEditorFreedWhileOpenClosesAfterwards) {
  int Cancelled = 0;
  Proposal->OnCancelled = [&](TObject*) { ++Cancelled; };
  SetText("al", 3);
  CtrlSpace();
  ASSERT_TRUE(Open());
  // Closing the list inside the editor's destruction would activate the form, which
  // focuses that editor: it closes once the destruction is over.
  TObject::Free(Edit);
  Edit = nullptr;
  // The popup forgets the editor at once, although its window is closed only by the pump below.
  EXPECT_EQ(Proposal->GetActiveEditor(), nullptr);
  Pump();
  EXPECT_FALSE(Open());
  // The deferred closing still counts as a cancel and is reported once.
  EXPECT_EQ(Cancelled, 1);
  EXPECT_EQ(GetActiveWindow(), Form->GetHandle());
  // The handler refers to a local variable that ends with this test, while the proposal lives on
  // until TearDown.
  Proposal->OnCancelled = nullptr;
}

TEST_F(CompletionTest, ParameterHintFollowsCommandsAndClosesOnFocusChanges) {
  Proposal->SetDefaultType(ctParams);
  Items.Clear();
  Items.Add("x, y");
  SetText("f(", 3);
  Proposal->ActivateFor(Edit);
  ASSERT_TRUE(Open());
  const int Before = Executes;
  // Commands are sent straight to the editor. The open parameter box runs the handler again after
  // each one that does not close it, so the application can update the hint as the caret moves.
  Edit->CommandProcessor(ecChar, 'a', nullptr);
  EXPECT_EQ(Executes, Before + 1);
  EXPECT_TRUE(Open());
  Edit->CommandProcessor(ecLineBreak, '\0', nullptr);
  EXPECT_EQ(Executes, Before + 2);
  Edit->CommandProcessor(ecFocusOut, '\0', nullptr);
  EXPECT_FALSE(Open());
  Proposal->ActivateFor(Edit);
  ASSERT_TRUE(Open());
  // An Escape that arrives as a character command closes the box, because the box does not have
  // the keyboard focus and gets no keys itself.
  Edit->CommandProcessor(ecChar, '\x1b', nullptr);
  EXPECT_FALSE(Open());
  // A hint closes at any command.
  Proposal->SetDefaultType(ctHint);
  Proposal->ActivateFor(Edit);
  ASSERT_TRUE(Open());
  Edit->CommandProcessor(ecRight, '\0', nullptr);
  EXPECT_FALSE(Open());
}

// Each step continues from the row the one before it reached. A page is the 8 visible rows: from 1
// to 9 down, from 28 to 20 up. Moves past either end stop at row 29 or row 0, and Ctrl with an
// arrow goes straight to that end.
TEST_F(CompletionTest, KeysMoveTheSelection) {
  Items.Clear();
  for (int I = 0; I < 30; ++I) Items.Add("item" + std::to_string(I));
  Proposal->ExecuteAt("", 100, 100, ctCode);
  struct Step {
    UINT Vk;
    bool Ctrl;
    int Selected;
  } Steps[] = {{VK_DOWN, false, 1}, {VK_NEXT, false, 9},   {VK_END, false, 29}, {VK_NEXT, false, 29},
               {VK_UP, false, 28},  {VK_PRIOR, false, 20}, {VK_HOME, false, 0}, {VK_PRIOR, false, 0},
               {VK_DOWN, true, 29}, {VK_UP, true, 0}};
  for (const Step& S : Steps) {
    if (S.Ctrl) pt::KeyDown(VK_CONTROL);
    pt::KeyPress(S.Vk);
    if (S.Ctrl) pt::KeyUp(VK_CONTROL);
    Pump();
    EXPECT_EQ(Proposal->GetSelectedIndex(), S.Selected) << S.Vk;
    // The list must scroll with the selection: the selected row has to lie between the top row and
    // the last row in view.
    const int Top = Popup()->GetScrollBar()->GetPosition();
    EXPECT_TRUE(S.Selected >= Top && S.Selected < Top + Popup()->GetNbLinesInWindow()) << S.Vk;
  }
}

TEST_F(CompletionTest, WheelMovesBySteps120UnitsEach) {
  Items.Clear();
  for (int I = 0; I < 30; ++I) Items.Add("item" + std::to_string(I));
  Proposal->ExecuteAt("", 100, 100, ctCode);
  Popup()->SetSelectedIndex(20);
  HWND H = Popup()->GetHandle();
  auto Wheel = [&](int Delta, bool Ctrl) {
    // The signed distance travels in the high word of WPARAM, so a negative one is narrowed to 16
    // bits first.
    SendMessage(H, WM_MOUSEWHEEL, MAKEWPARAM(Ctrl ? MK_CONTROL : 0, WORD(int16_t(Delta))), MAKELPARAM(110, 110));
  };
  // Half a step moves nothing but is kept; the second half completes 120 units and moves three
  // rows, from 20 to 17.
  Wheel(60, false);
  EXPECT_EQ(Proposal->GetSelectedIndex(), 20);
  Wheel(60, false);
  EXPECT_EQ(Proposal->GetSelectedIndex(), 17);  // three lines a step
  Wheel(120, true);
  EXPECT_EQ(Proposal->GetSelectedIndex(), 9);  // a page with Ctrl
  // Two full steps towards the end: 9 + 2 * 3 = 15.
  Wheel(-240, false);
  EXPECT_EQ(Proposal->GetSelectedIndex(), 15);
}

TEST_F(CompletionTest, ResizingSnapsToWholeRowsAndIsRememberedAtTheNextOpening) {
  Proposal->SetTitle("Words");
  Proposal->ExecuteAt("", 100, 100, ctCode);
  TKlvBaseCompletionProposalForm* F = Popup();
  const int RH = F->GetRowHeight(), TH = F->GetTitleHeight(), Frame = GetSystemMetrics(SM_CYFRAME);
  ASSERT_GT(TH, 0);
  EXPECT_EQ(F->GetHeight(), 8 * RH + TH + 2 * Frame);
  // The extra half row is dropped: the popup sets its own height back to five whole rows plus
  // title and frame.
  F->SetBounds(F->GetLeft(), F->GetTop(), 300, 5 * RH + TH + RH / 2);
  EXPECT_EQ(F->GetNbLinesInWindow(), 5);
  EXPECT_EQ(F->GetHeight(), 5 * RH + TH + 2 * Frame);
  EXPECT_EQ(F->GetClientHeight(), 5 * RH + TH);
  // Too small: one row at least.
  F->SetBounds(F->GetLeft(), F->GetTop(), 300, 3);
  EXPECT_EQ(F->GetNbLinesInWindow(), 1);
  F->SetBounds(F->GetLeft(), F->GetTop(), 320, 6 * RH + TH + 2 * Frame);
  EXPECT_EQ(F->GetNbLinesInWindow(), 6);
  Proposal->HidePopup();
  // The size the user gave the popup is now in the proposal's own width and row count, from which
  // the next opening takes its size.
  EXPECT_EQ(Proposal->GetWidth(), 320);
  EXPECT_EQ(Proposal->GetNbLinesInWindow(), 6);
  Proposal->ExecuteAt("", 100, 100, ctCode);
  EXPECT_EQ(F->GetWidth(), 320);
  EXPECT_EQ(F->GetHeight(), 6 * RH + TH + 2 * Frame);
}

TEST_F(CompletionTest, ListOpensBelowTheCaretOrAboveItsLine) {
  SetText("hello al", 9);
  CtrlSpace();
  ASSERT_TRUE(Open());
  // The expected place comes from the editor's own caret position, turned into screen coordinates,
  // so it does not depend on the font.
  const TPoint Caret = Edit->ClientToScreen(Edit->RowColumnToPixels(Edit->GetDisplayCaret()));
  EXPECT_EQ(Popup()->GetLeft(), Caret.x);
  EXPECT_EQ(Popup()->GetTop(), Caret.y + Edit->GetLineHeight());
  Key(VK_ESCAPE);
  // Near the bottom of the work area the list opens above the caret line.
  RECT Work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &Work, 0);
  Form->SetBounds(40, Work.bottom - 60, 600, 50);
  Edit->SetBounds(0, 0, 500, 50);
  Pump();
  CtrlSpace();
  ASSERT_TRUE(Open());
  const TPoint Low = Edit->ClientToScreen(Edit->RowColumnToPixels(Edit->GetDisplayCaret()));
  // The two line heights cancel out, so the top is Low.y minus the popup's height minus 2. The box
  // ends 2 pixels above the caret line and leaves it readable.
  EXPECT_EQ(Popup()->GetTop(), Low.y + Edit->GetLineHeight() - Popup()->GetHeight() - Edit->GetLineHeight() - 2);
  EXPECT_LE(Popup()->GetTop() + Popup()->GetHeight(), Low.y);
}

TEST_F(CompletionTest, LeftRightAndDeleteWorkInTheEditorAndTheFilter) {
  SetText("x alpXs(", 5);
  CtrlSpace();
  ASSERT_TRUE(Open());
  EXPECT_EQ(Popup()->GetTypedText(), "al");
  // Right takes the character under the caret into the filter.
  Key(VK_RIGHT);
  EXPECT_EQ(Popup()->GetTypedText(), "alp");
  EXPECT_EQ(Edit->GetCaretX(), 6);
  // Delete removes the character under the caret, the filter stays.
  Key(VK_DELETE);
  EXPECT_EQ(Line(), "x alps(");
  EXPECT_EQ(Popup()->GetTypedText(), "alp");
  // Left gives back the last filter character and moves the caret.
  Key(VK_LEFT);
  EXPECT_EQ(Popup()->GetTypedText(), "al");
  EXPECT_EQ(Edit->GetCaretX(), 5);
  EXPECT_TRUE(Open());
  // Right onto an end-of-token character closes the list (the caret still moves).
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  Key(VK_RIGHT);
  EXPECT_FALSE(Open());
  EXPECT_EQ(Edit->GetCaretX(), 8);
  // Left with nothing typed closes the list too.
  SetText("x (", 4);
  CtrlSpace();
  ASSERT_TRUE(Open());
  Key(VK_LEFT);
  EXPECT_FALSE(Open());
  EXPECT_EQ(Edit->GetCaretX(), 3);
}

TEST_F(CompletionTest, SelectionFollowsTheScrollBarAndIsReported) {
  Items.Clear();
  for (int I = 0; I < 30; ++I) Items.Add("item" + std::to_string(I));
  std::vector<int> Changes;
  Proposal->OnChange() = [&](TObject*, int32_t Index) { Changes.push_back(Index); };
  Proposal->ExecuteAt("", 100, 100, ctCode);
  Key(VK_DOWN);
  // Only the move to row 1 has been reported; opening the list with row 0 selected is not a
  // change.
  EXPECT_EQ(Changes, (std::vector<int>{1}));
  // Scrolling the list past the selection moves the selection to the first visible row,
  // and back up to the last visible row.
  Popup()->GetScrollBar()->SetPosition(10);
  EXPECT_EQ(Proposal->GetSelectedIndex(), 10);
  Popup()->GetScrollBar()->SetPosition(2);
  EXPECT_EQ(Proposal->GetSelectedIndex(), 9);
  EXPECT_EQ(Changes, (std::vector<int>{1, 10, 9}));
  // The handler refers to the local Changes, so it is removed before that goes out of scope.
  Proposal->OnChange() = nullptr;
}

TEST_F(CompletionTest, DoubleClickAcceptsTheRow) {
  SetText("", 1);
  CtrlSpace();
  ASSERT_TRUE(Open());
  TKlvBaseCompletionProposalForm* F = Popup();
  // There is no title here, so two row heights down is the third row, "beta".
  const TPoint P = F->ClientToScreen(TPoint{10, 2 * F->GetRowHeight() + 2});
  // The second click follows at the same point with the simulated clock standing still, so the
  // pair counts as a double click.
  pt::MouseClick(P.x, P.y);
  pt::MouseClick(P.x, P.y);
  Pump();
  EXPECT_FALSE(Open());
  EXPECT_EQ(Line(), "beta");
}

TEST_F(CompletionTest, HintOpensAtTheMouseAndAClickDoesNotActivateIt) {
  pt::MouseMove(300, 250);
  Pump();
  Proposal->SetDefaultType(ctHint);
  Proposal->ActivateFor(Edit);
  ASSERT_TRUE(Open());
  // For a hint the handler receives the mouse position in screen coordinates, not the place of the
  // caret.
  EXPECT_EQ(LastX, 300);
  EXPECT_EQ(LastY, 250);
  const TPoint P = Popup()->ClientToScreen(TPoint{5, 5});
  pt::MouseClick(P.x, P.y);
  Pump();
  EXPECT_EQ(GetActiveWindow(), Form->GetHandle());
  EXPECT_EQ(GetFocus(), Edit->GetHandle());
}

TEST_F(CompletionTest, PlacementKeepsToTheWorkAreaNotTheScreen) {
  // The work area is shared by the tests that follow, so the old one is kept and put back at the
  // end.
  RECT Old;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &Old, 0);
  RECT Work{0, 0, 700, 400};
  SystemParametersInfo(SPI_SETWORKAREA, 0, &Work, 0);
  Popup()->SetActiveEditor(Edit);  // as ActivateFor leaves it
  Proposal->ExecuteAt("", 650, 380, ctCode);
  const int H = Popup()->GetHeight(), W = Popup()->GetWidth();
  // Past the right edge: moved left, 5 pixels clear; past the bottom: above the line.
  EXPECT_EQ(Popup()->GetLeft(), 700 - W - 5);
  // The requested y of 380 is the bottom of the caret line. Taking off the line height gives its
  // top, and the box ends 2 pixels above that.
  EXPECT_EQ(Popup()->GetTop(), 380 - H - Edit->GetLineHeight() - 2);
  Proposal->HidePopup();
  SystemParametersInfo(SPI_SETWORKAREA, 0, &Old, 0);
}

TEST_F(CompletionTest, ClickSelectsTheRowUnderTheMouse) {
  Proposal->SetTitle("Words");
  Proposal->ExecuteAt("", 100, 100, ctCode);
  TKlvBaseCompletionProposalForm* F = Popup();
  // The title strip is not a row: a point one pixel into the third row below it selects index 2.
  Click(F, 10, F->GetTitleHeight() + 2 * F->GetRowHeight() + 1);
  Pump();
  EXPECT_EQ(Proposal->GetSelectedIndex(), 2);
}

// ---- Painting --------------------------------------------------------------------------

class CompletionPaintTest : public CompletionTest {
 protected:
  // Reads one pixel of the popup's client area, with the origin at its top left inside any frame.
  uint32_t Px(int X, int Y) { return pt::ClientPixel(Popup()->GetHandle(), X, Y); }
  // Glyph pixels are smoothed: a colour class, not one value.
  static bool Dark(uint32_t P) { return (P >> 16 & 255) < 110 && (P >> 8 & 255) < 110 && (P & 255) < 110; }
  static bool Light(uint32_t P) { return (P >> 16 & 255) > 200 && (P >> 8 & 255) > 200 && (P & 255) > 200; }
  static bool Reddish(uint32_t P) { return (P >> 16 & 255) > 150 && (P >> 8 & 255) < 110 && (P & 255) < 110; }
  static bool Bluish(uint32_t P) { return (P >> 16 & 255) < 110 && (P >> 8 & 255) < 110 && (P & 255) > 150; }
  // The rightmost column of a band of rows (and columns From..To) with a pixel of a class.
  template <class Pred>
  int RightmostOf(Pred Is, int Top, int Bottom, int From = 0, int To = -1) {
    if (To < 0) To = Popup()->GetClientWidth();
    // Stays at -1 when no pixel fits, so callers test for "none" by comparing the result with 0.
    int R = -1;
    for (int Y = Top; Y < Bottom; ++Y)
      for (int X = From; X < To; ++X)
        if (Is(Px(X, Y))) R = std::max(R, X);
    return R;
  }
};

TEST_F(CompletionPaintTest, ListPaintsTitleStripSelectedRowAndItems) {
  Proposal->SetClSelect(TColor(RGB(0, 200, 0)));
  Proposal->SetClSelectedText(TColor(RGB(255, 255, 255)));
  Proposal->SetClBackground(TColor(RGB(250, 250, 210)));
  Proposal->SetClTitleBackground(TColor(RGB(200, 0, 200)));
  Proposal->SetTitle("Words");
  Proposal->ExecuteAt("", 100, 100, ctCode);
  Popup()->SetSelectedIndex(1);
  Pump();
  TKlvBaseCompletionProposalForm* F = Popup();
  const int RH = F->GetRowHeight(), TH = F->GetTitleHeight();
  EXPECT_EQ(Px(F->GetClientWidth() - 30, 1), Rgb(200, 0, 200));
  // The last pixel line of the title strip is a separator in the shadow colour.
  EXPECT_EQ(Px(F->GetClientWidth() - 30, TH - 1), PixelOf(clBtnShadow));
  // The title at the left, or centred with the option.
  const int TitleLeft = RightmostOf(Dark, 0, TH - 1, 0, 12);
  EXPECT_GE(TitleLeft, 2);
  Proposal->SetOptions(Proposal->GetOptions() + scoTitleIsCentered);
  // The list is already on screen, so it is repainted to show the new option.
  F->Invalidate();
  Pump();
  EXPECT_LT(RightmostOf(Dark, 0, TH - 1, 0, F->GetClientWidth() / 3), 0);
  EXPECT_GT(RightmostOf(Dark, 0, TH - 1, F->GetClientWidth() / 3, 2 * F->GetClientWidth() / 3), 0);
  // Row 1 is filled with the selection colour, the others with the background.
  EXPECT_EQ(Px(F->GetClientWidth() - 40, TH + RH + RH / 2), Rgb(0, 200, 0));
  EXPECT_EQ(Px(F->GetClientWidth() - 40, TH + 2 * RH + RH / 2), Rgb(250, 250, 210));
  EXPECT_EQ(Px(F->GetClientWidth() - 40, TH + RH / 2), Rgb(250, 250, 210));
  // The selected item's text is drawn in the selected-text colour.
  EXPECT_GT(RightmostOf(Light, TH + RH, TH + 2 * RH, 0, F->GetClientWidth() - 60), 2);
}

TEST_F(CompletionPaintTest, PrettyColumnsStartAfterTheBiggestWord) {
  Items.Clear();
  Items.Add("\\color{clRed}var\\column{}\\color{clBlue}name");
  Proposal->SetOptions(Proposal->GetOptions() + scoUsePrettyText);
  TProposalColumn* C = Proposal->GetColumns()->AddColumn();
  C->SetBiggestWord("WWWWWWWW");
  Proposal->GetColumns()->AddColumn();
  // A scratch bitmap measures text in the proposal's font, so the expected column follows the font
  // in use instead of a fixed number of pixels.
  TBitmap B;
  B.GetCanvas()->SetFont(Proposal->GetFont());
  // The margin of 2 plus the biggest word and one space gives the place where the second column
  // starts.
  const int Column = 2 + B.GetCanvas()->TextWidth("WWWWWWWW ");
  // Row 0 is selected (colour commands skipped): compare against a second, unselected row.
  Items.Add("\\color{clRed}var\\column{}\\color{clBlue}name");
  Proposal->ExecuteAt("", 100, 100, ctCode);
  Pump();
  // Without a title strip, the second, unselected row covers y from RH up to 2 * RH.
  const int RH = Popup()->GetRowHeight();
  int FirstBlue = -1, LastRed = -1;
  for (int Y = RH; Y < 2 * RH; ++Y)
    for (int X = 0; X < Popup()->GetClientWidth(); ++X) {
      if (Bluish(Px(X, Y)) && (FirstBlue < 0 || X < FirstBlue)) FirstBlue = X;
      if (Reddish(Px(X, Y))) LastRed = std::max(LastRed, X);
    }
  ASSERT_GE(FirstBlue, 0);
  ASSERT_GE(LastRed, 0);
  EXPECT_LT(LastRed, Column);
  EXPECT_GE(FirstBlue, Column);
  // A few pixels are allowed for the blank left side of the first letter and its smoothed edge.
  EXPECT_LE(FirstBlue, Column + 3);
}

TEST_F(CompletionPaintTest, ParameterBoxDrawsTheCurrentParameterBold) {
  Items.Clear();
  Items.Add("first, second");
  Proposal->SetClBackground(TColor(RGB(255, 255, 225)));
  Proposal->GetFont()->SetColor(clBlack);
  auto Extent = [&](int Index) {
    Proposal->GetForm()->SetCurrentIndex(Index);
    Proposal->ExecuteAt("", 100, 100, ctParams);
    Popup()->Invalidate();
    Pump();
    // The outermost columns and rows are left out, because the dark part of the frame would
    // otherwise count as text.
    return RightmostOf(Dark, 2, Popup()->GetClientHeight() - 2, 1, Popup()->GetClientWidth() - 1);
  };
  // Index 5 lies beyond the two parameters, so nothing is bold. Index 1 makes "second" bold, and
  // since bold letters are wider the text must end further to the right.
  const int Plain = Extent(5);
  const int Bold = Extent(1);
  EXPECT_GT(Plain, 0);
  EXPECT_GT(Bold, Plain);
  // The passive box is framed: light top-left, dark bottom-right.
  const int W = Popup()->GetClientWidth(), H = Popup()->GetClientHeight();
  EXPECT_EQ(Px(0, H / 2), PixelOf(cl3DLight));
  EXPECT_EQ(Px(W / 2, 0), PixelOf(cl3DLight));
  EXPECT_EQ(Px(W - 1, H / 2), PixelOf(cl3DDkShadow));
  EXPECT_EQ(Px(W / 2, H - 1), PixelOf(cl3DDkShadow));
  EXPECT_EQ(Px(W - 3, 2), Rgb(255, 255, 225));
  // The box fits the widest rendering of the item.
  EXPECT_LT(Bold, W);
}

}  // namespace

namespace {

// The owner's caption keeps its active look while the list has the keys.
TEST(CompletionOwner, CaptionStaysActiveWhileTheListIsOpen) {
  // This test has no fixture, so it builds its own form and has to clean up after itself at the
  // end.
  TOwned<TForm> Form(new TForm(nullptr));
  Form->SetBounds(40, 40, 500, 300);
  auto* Edit = new TKlvEdit(Form.get());
  Edit->SetParent(Form.get());
  Edit->SetAlign(alClient);
  auto* P = new TKlvCompletionProposal(Form.get());
  P->SetEditor(Edit);
  // This handler adds to the lists instead of replacing them, which is enough here because the
  // list is opened once.
  P->OnExecute = [P](KlvCompletionType, TObject*, std::string&, int32_t&, int32_t&, bool&) {
    P->GetItemList()->Add("alpha");
    P->GetInsertList()->Add("alpha");
  };
  Form->Show();
  Edit->SetFocus();
  Pump();
  RECT R;
  GetWindowRect(Form->GetHandle(), &R);
  const int X = (R.right - R.left) / 3, Y = GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
  // Sampled while the form itself is active, to be compared with the same point once the popup has
  // taken the activation.
  const uint32_t Active = pt::WindowPixel(Form->GetHandle(), X, Y);
  pt::KeyDown(VK_CONTROL);
  pt::KeyPress(VK_SPACE);
  pt::KeyUp(VK_CONTROL);
  Pump();
  ASSERT_TRUE(P->GetForm()->GetVisible());
  // The popup really is the active window, so the caption keeps its colour although the form has
  // lost the activation.
  EXPECT_EQ(GetActiveWindow(), P->GetForm()->GetHandle());
  EXPECT_EQ(pt::WindowPixel(Form->GetHandle(), X, Y), Active);
  pt::KeyPress(VK_ESCAPE);
  Pump();
  EXPECT_EQ(GetActiveWindow(), Form->GetHandle());
  EXPECT_EQ(GetFocus(), Edit->GetHandle());
  // The handler is cleared before the form goes and takes the proposal with it. The thread's
  // window state is reset last, when no window of this test is left.
  P->OnExecute = nullptr;
  Form.reset();
  pt::ResetThreadWindows();
}

}  // namespace
