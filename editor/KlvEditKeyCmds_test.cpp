/*
 * Checks the editor's command names, the packing of shortcuts, the key binding collection and the
 * text form of a changed key map against values written out by hand. The expected tables are kept
 * apart from the code under test, so a new command or default key has to be entered in both
 * places, at the same position. Collections are flattened by BindingsOf into plain TBinding
 * values, which makes order part of the comparison. A stored map holds just the differences from a
 * baseline map, so the round-trip tests read the text into a collection that was first reset to
 * that baseline. Failure cases also look at the outputs, which must keep their old values.
 */
#include "editor/KlvEditKeyCmds.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// ---- Command names ----------------------------------------------------------------------

struct TNameCase {
  // Spelled with the exact case the table uses: the comparisons are case-sensitive even though the
  // lookup by name is not.
  const char* Name;
  int32_t Value;
};

// The whole table, in its order.
const TNameCase AllNames[] = {
    {"ecNone", 0},
    {"ecLeft", 1},
    {"ecRight", 2},
    {"ecUp", 3},
    {"ecDown", 4},
    {"ecWordLeft", 5},
    {"ecWordRight", 6},
    {"ecLineStart", 7},
    {"ecLineEnd", 8},
    {"ecPageUp", 9},
    {"ecPageDown", 10},
    {"ecPageLeft", 11},
    {"ecPageRight", 12},
    {"ecPageTop", 13},
    {"ecPageBottom", 14},
    {"ecEditorTop", 15},
    {"ecEditorBottom", 16},
    {"ecGotoXY", 17},
    {"ecSelLeft", 101},
    {"ecSelRight", 102},
    {"ecSelUp", 103},
    {"ecSelDown", 104},
    {"ecSelWordLeft", 105},
    {"ecSelWordRight", 106},
    {"ecSelLineStart", 107},
    {"ecSelLineEnd", 108},
    {"ecSelPageUp", 109},
    {"ecSelPageDown", 110},
    {"ecSelPageLeft", 111},
    {"ecSelPageRight", 112},
    {"ecSelPageTop", 113},
    {"ecSelPageBottom", 114},
    {"ecSelEditorTop", 115},
    {"ecSelEditorBottom", 116},
    {"ecSelGotoXY", 117},
    {"ecSelectAll", 199},
    {"ecDeleteLastChar", 501},
    {"ecDeleteChar", 502},
    {"ecDeleteWord", 503},
    {"ecDeleteLastWord", 504},
    {"ecDeleteBOL", 505},
    {"ecDeleteEOL", 506},
    {"ecDeleteLine", 507},
    {"ecClearAll", 508},
    {"ecLineBreak", 509},
    {"ecInsertLine", 510},
    {"ecChar", 511},
    {"ecImeStr", 550},
    {"ecUndo", 601},
    {"ecRedo", 602},
    {"ecCut", 603},
    {"ecCopy", 201},
    {"ecPaste", 604},
    {"ecScrollUp", 211},
    {"ecScrollDown", 212},
    {"ecScrollLeft", 213},
    {"ecScrollRight", 214},
    {"ecInsertMode", 221},
    {"ecOverwriteMode", 222},
    {"ecToggleMode", 223},
    {"ecBlockIndent", 610},
    {"ecBlockUnindent", 611},
    {"ecTab", 612},
    {"ecShiftTab", 613},
    {"ecMatchBracket", 250},
    {"ecCommentBlock", 251},
    {"ecNormalSelect", 231},
    {"ecColumnSelect", 232},
    {"ecLineSelect", 233},
    {"ecAutoCompletion", 650},
    {"ecUserFirst", 1001},
    {"ecContextHelp", 490},
    {"ecGotoMarker0", 301},
    {"ecGotoMarker1", 302},
    {"ecGotoMarker2", 303},
    {"ecGotoMarker3", 304},
    {"ecGotoMarker4", 305},
    {"ecGotoMarker5", 306},
    {"ecGotoMarker6", 307},
    {"ecGotoMarker7", 308},
    {"ecGotoMarker8", 309},
    {"ecGotoMarker9", 310},
    {"ecSetMarker0", 351},
    {"ecSetMarker1", 352},
    {"ecSetMarker2", 353},
    {"ecSetMarker3", 354},
    {"ecSetMarker4", 355},
    {"ecSetMarker5", 356},
    {"ecSetMarker6", 357},
    {"ecSetMarker7", 358},
    {"ecSetMarker8", 359},
    {"ecSetMarker9", 360},
    {"ecUpperCase", 620},
    {"ecLowerCase", 621},
    {"ecToggleCase", 622},
    {"ecTitleCase", 623},
    {"ecUpperCaseBlock", 625},
    {"ecLowerCaseBlock", 626},
    {"ecToggleCaseBlock", 627},
    {"ecString", 630},
};

// Entries are compared by index, so a command put in the wrong place fails here even if its name
// and value are right. The static_assert counts the expected list, so adding a name means changing
// the 100 as well.
TEST(KlvEditKeyCmds, NameTableHoldsTheHundredCommandsInOrder) {
  static_assert(std::size(AllNames) == 100);
  for (size_t i = 0; i < std::size(AllNames); ++i) {
    SCOPED_TRACE(AllNames[i].Name);
    EXPECT_STREQ(EditorCommandNames[i].Name, AllNames[i].Name);
    EXPECT_EQ(EditorCommandNames[i].Value, AllNames[i].Value);
  }
}

TEST(KlvEditKeyCmds, EveryNameConvertsBothWays) {
  for (const TNameCase& C : AllNames) {
    SCOPED_TRACE(C.Name);
    // No command has the value -1, so a lookup that reports success without writing its output is
    // caught by the comparison below.
    int32_t Cmd = -1;
    ASSERT_TRUE(IdentToEditorCommand(C.Name, Cmd));
    EXPECT_EQ(Cmd, C.Value);
    std::string Ident;
    ASSERT_TRUE(EditorCommandToIdent(C.Value, Ident));
    EXPECT_EQ(Ident, C.Name);
    EXPECT_EQ(EditorCommandToCodeString(static_cast<TKlvEditorCommand>(C.Value)), C.Name);
  }
}

// The editor's movement commands 1 to 17 have selecting twins that are reached by adding
// ecSelection. For ecLeft, 1 becomes 101, and dropping "ec" from the name and putting "ecSel" in
// front gives ecSelLeft. A movement command added to this range needs a twin at the same offset,
// with a name built the same way.
TEST(KlvEditKeyCmds, SelectionCommandsAreMovementPlusHundred) {
  for (TKlvEditorCommand Cmd = ecLeft; Cmd <= ecGotoXY; ++Cmd) {
    std::string Move, Sel;
    ASSERT_TRUE(EditorCommandToIdent(Cmd, Move));
    ASSERT_TRUE(EditorCommandToIdent(Cmd + ecSelection, Sel));
    EXPECT_EQ("ecSel" + Move.substr(2), Sel);
  }
}

TEST(KlvEditKeyCmds, NameLookupsIgnoreCaseAndRejectUnknownNames) {
  int32_t Cmd = -1;
  EXPECT_TRUE(IdentToEditorCommand("ECTITLECASE", Cmd));
  EXPECT_EQ(Cmd, 623);
  Cmd = -1;
  // A failed lookup must leave the output alone, in both directions. 624 is a gap in the table,
  // between ecTitleCase (623) and ecUpperCaseBlock (625).
  EXPECT_FALSE(IdentToEditorCommand("ecNoSuchCommand", Cmd));
  EXPECT_EQ(Cmd, -1);
  std::string Ident = "unchanged";
  EXPECT_FALSE(EditorCommandToIdent(624, Ident));
  EXPECT_EQ(Ident, "unchanged");
}

TEST(KlvEditKeyCmds, CodeStringIsTheNameOrTheNumber) {
  const std::tuple<TKlvEditorCommand, const char*> Cases[] = {
      {624, "624"}, {623, "ecTitleCase"}, {64000, "64000"}, {0, "ecNone"}, {1002, "1002"}};
  // Numbers without a name, such as 624 or 1002, are written in decimal and must read back as the
  // same command. Back starts at a value that is in none of the cases, so an unwritten result
  // shows.
  for (auto [Cmd, Text] : Cases) {
    EXPECT_EQ(EditorCommandToCodeString(Cmd), Text);
    TKlvEditorCommand Back = 9999;
    ASSERT_TRUE(CodeStringToEditorCommand(Text, Back)) << Text;
    EXPECT_EQ(Back, Cmd);
  }
  // The 7 has to survive each refusal. Among the refused texts, 65536 is one more than 16 bits can
  // hold, while 64000 above is accepted; "12a" and " 12" show that the whole text must be a
  // number, with nothing before or after it.
  TKlvEditorCommand Cmd = 7;
  for (const char* Bad : {"", "ecNoSuch", "65536", "-1", "12a", " 12"}) {
    EXPECT_FALSE(CodeStringToEditorCommand(Bad, Cmd)) << Bad;
    EXPECT_EQ(Cmd, 7);
  }
}

// ---- Shortcuts ----------------------------------------------------------------------------

TEST(KlvEditKeyCmds, ShortCutEncodingAndText) {
  // A shortcut is the key code with modifier bits added on top: 0x2000 for Shift, 0x4000 for Ctrl,
  // 0x8000 for Alt. Ctrl+F1 is 112 + 16384 = 16496, and Shift+Ctrl+0 is 0x2000 + 0x4000 + 0x30 =
  // 0x6030. In the text Shift comes before the other modifiers.
  const std::tuple<uint16_t, TShiftState, TShortCut, const char*> Cases[] = {
      {112, {}, 112, "F1"},
      {112, {ssCtrl}, 16496, "Ctrl+F1"},
      {'J', {ssCtrl}, 16458, "Ctrl+J"},
      {8, {ssAlt, ssShift}, 0x8000 | 0x2000 | 8, "Shift+Alt+BkSp"},
      {'0', {ssCtrl, ssShift}, 0x6030, "Shift+Ctrl+0"},
      {13, {}, 13, "Enter"},
      {0x2E, {ssShift}, 0x202E, "Shift+Del"},
      {0x22, {}, 0x22, "PgDn"},
      {0x7B, {}, 0x7B, "F12"},
  };
  // Each case runs through both encodings and back: key and shift state to number, number to text,
  // text to number, and number to key and shift state again.
  for (auto [Key, Shift, SC, Text] : Cases) {
    SCOPED_TRACE(Text);
    EXPECT_EQ(ShortCut(Key, Shift), SC);
    EXPECT_EQ(ShortCutToText(SC), Text);
    EXPECT_EQ(TextToShortCut(Text), SC);
    uint16_t K = 0;
    TShiftState S;
    ShortCutToKey(SC, K, S);
    EXPECT_EQ(K, Key);
    EXPECT_TRUE(S == Shift);
  }
  // Parsing ignores case, and the letter is stored as its capital: the result is 0xC05A. A
  // modifier with no key, or with an unknown key name, gives 0, the value that stands for no
  // shortcut.
  EXPECT_EQ(TextToShortCut("alt+ctrl+z"), 0x8000 | 0x4000 | 'Z');
  EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
  EXPECT_EQ(TextToShortCut("Ctrl+Nothing"), 0);
  EXPECT_EQ(ShortCutToText(0), "");
  // Mouse-button members of the shift state have no place in a shortcut.
  EXPECT_EQ(ShortCut('A', {ssCtrl, ssLeft, ssDouble}), 0x4041);
}

// ---- Bindings and the default map -------------------------------------------------------

struct TBinding {
  TKlvEditorCommand Cmd;
  TShortCut SC;
  // Second keystroke of a chord, or 0 when the binding is a single keystroke.
  TShortCut SC2;
  // Compares the command and both keystrokes, so comparing two vectors of bindings checks content,
  // count and order at once.
  friend bool operator==(const TBinding&, const TBinding&) = default;
};

// The values are copied out, so a result taken before an operation still shows the old bindings
// afterwards. The tests that expect a map to stay unchanged rely on this.
std::vector<TBinding> BindingsOf(const TKlvEditKeyStrokes& K) {
  std::vector<TBinding> R;
  for (int32_t i = 0; i < K.GetCount(); ++i)
    R.push_back({K.GetItem(i)->GetCommand(), K.GetItem(i)->GetShortCut(), K.GetItem(i)->GetShortCut2()});
  return R;
}

// Short masks that keep the table below readable: C | 65 is Ctrl+A, 0x4041.
constexpr TShortCut S = scShift, C = scCtrl, A = scAlt;

// The default map written out independently, in its order.
std::vector<TBinding> ExpectedDefaults() {
  // The numbers are key codes as in the shortcut cases above: 8 is BkSp, 13 Enter, 34 (0x22) PgDn,
  // 46 (0x2E) Del and 112 F1. A command may have several rows, as ecCopy has for C | 45 and C |
  // 67, but a keystroke may have just one.
  std::vector<TBinding> R = {
      {ecUp, 38, 0},
      {ecSelUp, S | 38, 0},
      {ecScrollUp, C | 38, 0},
      {ecDown, 40, 0},
      {ecSelDown, S | 40, 0},
      {ecScrollDown, C | 40, 0},
      {ecLeft, 37, 0},
      {ecSelLeft, S | 37, 0},
      {ecWordLeft, C | 37, 0},
      {ecSelWordLeft, C | S | 37, 0},
      {ecRight, 39, 0},
      {ecSelRight, S | 39, 0},
      {ecWordRight, C | 39, 0},
      {ecSelWordRight, C | S | 39, 0},
      {ecPageDown, 34, 0},
      {ecSelPageDown, S | 34, 0},
      {ecPageBottom, C | 34, 0},
      {ecSelPageBottom, C | S | 34, 0},
      {ecPageUp, 33, 0},
      {ecSelPageUp, S | 33, 0},
      {ecPageTop, C | 33, 0},
      {ecSelPageTop, C | S | 33, 0},
      {ecLineStart, 36, 0},
      {ecSelLineStart, S | 36, 0},
      {ecEditorTop, C | 36, 0},
      {ecSelEditorTop, C | S | 36, 0},
      {ecLineEnd, 35, 0},
      {ecSelLineEnd, S | 35, 0},
      {ecEditorBottom, C | 35, 0},
      {ecSelEditorBottom, C | S | 35, 0},
      {ecToggleMode, 45, 0},
      {ecCopy, C | 45, 0},
      {ecCut, S | 46, 0},
      {ecPaste, S | 45, 0},
      {ecDeleteChar, 46, 0},
      {ecDeleteLastChar, 8, 0},
      {ecDeleteLastChar, S | 8, 0},
      {ecDeleteLastWord, C | 8, 0},
      {ecUndo, A | 8, 0},
      {ecRedo, A | S | 8, 0},
      {ecLineBreak, 13, 0},
      {ecLineBreak, S | 13, 0},
      {ecTab, 9, 0},
      {ecShiftTab, S | 9, 0},
      {ecContextHelp, 112, 0},
      {ecSelectAll, C | 65, 0},
      {ecCopy, C | 67, 0},
      {ecPaste, C | 86, 0},
      {ecCut, C | 88, 0},
      {ecBlockIndent, C | S | 73, 0},
      {ecBlockUnindent, C | S | 85, 0},
      {ecLineBreak, C | 77, 0},
      {ecInsertLine, C | 78, 0},
      {ecDeleteWord, C | 84, 0},
      {ecDeleteLine, C | 89, 0},
      {ecDeleteEOL, C | S | 89, 0},
      {ecUndo, C | 90, 0},
      {ecRedo, C | S | 90, 0},
  };
  // Ctrl with a digit goes to a marker and, in the next loop, Ctrl+Shift with it sets one. 48 is
  // the character '0', so i = 3 gives 304 (ecGotoMarker3) on Ctrl+3 and 354 (ecSetMarker3) on
  // Ctrl+Shift+3.
  for (int i = 0; i <= 9; ++i)
    R.push_back({static_cast<TKlvEditorCommand>(301 + i), static_cast<TShortCut>(C | (48 + i)), 0});
  for (int i = 0; i <= 9; ++i)
    R.push_back({static_cast<TKlvEditorCommand>(351 + i), static_cast<TShortCut>(C | S | (48 + i)), 0});
  R.push_back({ecNormalSelect, C | S | 78, 0});
  R.push_back({ecColumnSelect, C | S | 67, 0});
  R.push_back({ecLineSelect, C | S | 76, 0});
  R.push_back({ecMatchBracket, C | S | 66, 0});
  return R;
}

TEST(KlvEditKeyStrokes, ResetDefaultsGivesTheDefaultMapExactly) {
  TKlvEditKeyStrokes K(nullptr);
  K.AddKey(ecString, 'Q', {ssAlt});  // cleared first
  K.ResetDefaults();
  const std::vector<TBinding> Expected = ExpectedDefaults();
  // 58 rows in the list, 20 marker bindings and the 4 added last. The count is checked first, so a
  // row lost from the expectation is not mistaken for a change in the defaults.
  ASSERT_EQ(Expected.size(), 82u);
  EXPECT_EQ(BindingsOf(K), Expected);
  // No keystroke is bound twice in the defaults.
  std::set<TShortCut> Seen;
  // The insert reports false for a value already in the set. Comparing first keystrokes is enough,
  // because no default binding has a second one.
  for (const TBinding& B : Expected) EXPECT_TRUE(Seen.insert(B.SC).second) << B.SC;
}

TEST(KlvEditKeyStrokes, FindOperationsReportTheFirstMatch) {
  TKlvEditKeyStrokes K(nullptr);
  K.AddKey(ecUndo, 'K', {ssCtrl});     // 0: single keystroke Ctrl+K
  TKlvEditKeyStroke* Chord = K.Add();  // 1: Ctrl+Q, B
  Chord->SetCommand(ecMatchBracket);
  Chord->SetShortCut(C | 'Q');
  Chord->SetShortCut2('B');
  TKlvEditKeyStroke* Chord2 = K.Add();  // 2: Ctrl+Q, Ctrl+B
  Chord2->SetCommand(ecMatchBracket);
  Chord2->SetShortCut(C | 'Q');
  Chord2->SetShortCut2(C | 'B');
  K.AddKey(ecRedo, 'K', {ssCtrl});  // 3: a second single Ctrl+K (AddKey does not check)

  // Bindings 0 and 3 share Ctrl+K, and the lower index wins.
  EXPECT_EQ(K.FindKeycode('K', {ssCtrl}), 0);
  // The first half of a chord is not a single keystroke.
  EXPECT_EQ(K.FindKeycode('Q', {ssCtrl}), -1);
  // Both halves must match in key and shift state: B alone finds binding 1, Ctrl+B finds binding
  // 2, and Alt+B finds nothing.
  EXPECT_EQ(K.FindKeycode2('Q', {ssCtrl}, 'B', {}), 1);
  EXPECT_EQ(K.FindKeycode2('Q', {ssCtrl}, 'B', {ssCtrl}), 2);
  EXPECT_EQ(K.FindKeycode2('Q', {ssCtrl}, 'B', {ssAlt}), -1);
  // Unlike FindKeycode, this looks at the first keystroke whatever the second is, so it finds the
  // chord at 1. FindShortcut2 compares the pair, and a second half of 0 does not act as a
  // wildcard.
  EXPECT_EQ(K.FindShortcut(C | 'Q'), 1);
  EXPECT_EQ(K.FindShortcut(C | 'K'), 0);
  EXPECT_EQ(K.FindShortcut2(C | 'Q', C | 'B'), 2);
  EXPECT_EQ(K.FindShortcut2(C | 'Q', 0), -1);
  EXPECT_EQ(K.FindShortcut(A | 'Z'), -1);
}

TEST(KlvEditKeyStrokes, DuplicateShortcutIsRefusedAndKeepsTheOldKeys) {
  TKlvEditKeyStrokes K(nullptr);
  K.ResetDefaults();
  TKlvEditKeyStroke* B = K.Add();
  B->SetCommand(ecAutoCompletion);
  B->SetShortCut(C | 'J');
  // Ctrl+Z is ecUndo's.
  try {
    B->SetShortCut(C | 'Z');
    FAIL() << "no error";
  } catch (const EKlvKeyError& E) {
    EXPECT_EQ(E.Message(), "Shortcut already exists");
  }
  // The refused setter must throw before it stores anything, so the binding still has its earlier
  // keystroke.
  EXPECT_EQ(B->GetShortCut(), C | 'J');
  // The same value again is no conflict with itself.
  EXPECT_NO_THROW(B->SetShortCut(C | 'J'));
  // A chord whose first half is a single binding's keystroke is a different binding.
  EXPECT_NO_THROW(B->SetShortCut2('X'));
  // The call that failed above now succeeds: with X as second half the pair is Ctrl+Z, X, which
  // differs from the plain Ctrl+Z of ecUndo.
  EXPECT_NO_THROW(B->SetShortCut(C | 'Z'));
  EXPECT_EQ(B->GetShortCut(), C | 'Z');
  // ... but the same pair twice is refused, through either setter.
  TKlvEditKeyStroke* B2 = K.Add();
  // The second half is set while the first is still 0, so the clash with Ctrl+Z, X arises in
  // SetShortCut. B3 below is filled in the other order, which makes SetShortCut2 the one to
  // refuse.
  B2->SetShortCut2('X');
  EXPECT_THROW(B2->SetShortCut(C | 'Z'), EKlvKeyError);
  EXPECT_EQ(B2->GetShortCut(), 0);
  B2->SetShortCut(C | 'Q');  // now Ctrl+Q, X
  TKlvEditKeyStroke* B3 = K.Add();
  B3->SetShortCut(C | 'Q');
  EXPECT_THROW(B3->SetShortCut2('X'), EKlvKeyError);
  EXPECT_EQ(B3->GetShortCut2(), 0);
  // 0 is never checked.
  EXPECT_NO_THROW(B2->SetShortCut(0));
  EXPECT_NO_THROW(B3->SetShortCut2(0));
}

TEST(KlvEditKeyStrokes, DisplayNameAndAssign) {
  TKlvEditKeyStrokes K(nullptr);
  TKlvEditKeyStroke* B = K.AddKey(ecContextHelp, 112, {ssCtrl});
  EXPECT_EQ(B->GetDisplayName(), "ecContextHelp - Ctrl+F1");
  // 1500 has no name, so the display name falls back to the number. The second keystroke follows
  // the first after a space.
  B->SetCommand(1500);
  B->SetShortCut2('K');
  EXPECT_EQ(B->GetDisplayName(), "1500 - Ctrl+F1 K");

  TKlvEditKeyStrokes Copy(nullptr);
  Copy.AddKey(ecUndo, 'Z', {ssCtrl});
  K.AddKey(ecRedo, 'Y', {ssAlt});
  // Assign replaces the content: the Ctrl+Z binding that Copy held before must be gone.
  Copy.Assign(&K);
  EXPECT_EQ(BindingsOf(Copy), BindingsOf(K));
  EXPECT_TRUE(Copy.SameBindings(K));
  // Besides testing SameBindings on a differing command, this shows that Copy has bindings of its
  // own. Were they shared with K, the change would appear on both sides and the maps would still
  // be equal.
  Copy.GetItem(1)->SetCommand(ecUndo);
  EXPECT_FALSE(Copy.SameBindings(K));
  // A binding cannot be assigned from an object of another kind.
  EXPECT_THROW(Copy.GetItem(0)->Assign(&K), EConvertError);
}

// ---- Stored key maps ------------------------------------------------------------------

class StoredKeyMap : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so changes to Map do not carry over from one
  // test to the next.
  StoredKeyMap() : Defaults(nullptr), Map(nullptr) {
    Defaults.ResetDefaults();
    Map.ResetDefaults();
  }
  // The index found goes straight to Delete, so SC must be bound in Map; an unbound one would pass
  // -1. The match is on the first keystroke.
  void RemoveBinding(TShortCut SC) { Map.Delete(Map.FindShortcut(SC)); }
  // The baseline that Map is compared with. The tests must leave it as the constructor set it, or
  // the written differences would change.
  TKlvEditKeyStrokes Defaults;
  TKlvEditKeyStrokes Map;
};

// Just the differences are stored, so a map equal to its baseline gives no text, not even empty
// sections.
TEST_F(StoredKeyMap, DefaultMapWritesNothing) { EXPECT_EQ(WriteStoredKeystrokes(Map, Defaults), ""); }

// With nothing added, the AddedKeystrokes section is left out, and so is ShortCut2 when it is 0.
TEST_F(StoredKeyMap, RemovingF1WritesOnlyThatBinding) {
  RemoveBinding(112);
  EXPECT_EQ(WriteStoredKeystrokes(Map, Defaults),
            "RemovedKeystrokes = <\n"
            "  item\n"
            "    Command = ecContextHelp\n"
            "    ShortCut = 112\n"
            "  end>\n");
}

TEST_F(StoredKeyMap, DocumentWindowMapRoundTrips) {
  RemoveBinding(112);
  Map.AddKey(ecContextHelp, 112, {ssCtrl});
  Map.AddKey(ecAutoCompletion, 'J', {ssCtrl});
  TKlvEditKeyStroke* Chord = Map.Add();
  Chord->SetCommand(1500);
  Chord->SetShortCut(C | 'Q');
  Chord->SetShortCut2('B');
  const std::string Text = WriteStoredKeystrokes(Map, Defaults);
  // Moving ecContextHelp from F1 to Ctrl+F1 appears as a removal and an addition. Added items keep
  // their order in the map, a command without a name is written as a number, and Ctrl+Q is 16384 +
  // 81 = 16465.
  EXPECT_EQ(Text,
            "RemovedKeystrokes = <\n"
            "  item\n    Command = ecContextHelp\n    ShortCut = 112\n  end>\n"
            "AddedKeystrokes = <\n"
            "  item\n    Command = ecContextHelp\n    ShortCut = 16496\n  end\n"
            "  item\n    Command = ecAutoCompletion\n    ShortCut = 16458\n  end\n"
            "  item\n    Command = 1500\n    ShortCut = 16465\n    ShortCut2 = 66\n  end>\n");

  TKlvEditKeyStrokes Read(nullptr);
  // The text is meaningless without its baseline: the reader needs the default bindings in place
  // before it can apply the removal and the additions.
  Read.ResetDefaults();
  ReadStoredKeystrokes(Text, Read);
  EXPECT_EQ(BindingsOf(Read), BindingsOf(Map));
}

TEST_F(StoredKeyMap, ChangedCommandIsRemovedAndAddedAgainAtTheEnd) {
  // Ctrl+A now selects the line instead of everything: the binding moves to the end.
  Map.GetItem(Map.FindShortcut(C | 'A'))->SetCommand(ecLineSelect);
  TKlvEditKeyStrokes Read(nullptr);
  Read.ResetDefaults();
  ReadStoredKeystrokes(WriteStoredKeystrokes(Map, Defaults), Read);
  std::vector<TBinding> Expected = BindingsOf(Defaults);
  // The old Ctrl+A binding leaves its place in the middle and the new one is appended. The count
  // stays at 82, but the order differs from Map, where the command was changed in place.
  std::erase(Expected, TBinding{ecSelectAll, C | 'A', 0});
  Expected.push_back({ecLineSelect, C | 'A', 0});
  EXPECT_EQ(BindingsOf(Read), Expected);
}

TEST_F(StoredKeyMap, RemovalOnlyDeletesABindingWithTheSameCommand) {
  // The stored map removes F1 = ecContextHelp, but this control has F1 bound elsewhere.
  Map.GetItem(Map.FindShortcut(112))->SetCommand(ecUndo);
  const std::vector<TBinding> Before = BindingsOf(Map);
  // A removal has to match the command as well as the keystroke. Here F1 belongs to ecUndo, so the
  // item is passed over without an error.
  ReadStoredKeystrokes("RemovedKeystrokes = <\n  item\n    Command = ecContextHelp\n    ShortCut = 112\n  end>\n", Map);
  EXPECT_EQ(BindingsOf(Map), Before);
}

TEST_F(StoredKeyMap, MalformedTextIsReportedAndChangesNothing) {
  const std::tuple<const char*, const char*> Cases[] = {
      {"RemovedKeystrokes = <\n  item\n    Command = ecNoSuch\n  end>\n", "line 3: unknown command"},
      {"RemovedKeystrokes = <\n  item\n    ShortCut = 70000\n  end>\n", "line 3: invalid shortcut"},
      {"RemovedKeystrokes = <\n  item\n    Command = ecUndo\n", "item without \"end\""},
      {"RemovedKeystrokes = <\n  item\n  end\n", "without closing"},
      {"AddedKeystrokes = (\n", "line 1: expected \"<\""},
      {"Keystrokes = <>\n", "unknown or repeated property"},
      {"AddedKeystrokes = <>\nAddedKeystrokes = <>\n", "line 2: unknown or repeated"},
      {"RemovedKeystrokes = <\n  item\n    Colour = 5\n  end>\n", "unknown or repeated item property"},
      {"garbage\n", "line 1"},
  };
  const std::vector<TBinding> Before = BindingsOf(Map);
  // The same Map serves for all cases, so each refusal must leave it intact for the next. Why is a
  // part of the expected message, which lets a case name just the piece that matters.
  for (auto [Text, Why] : Cases) {
    SCOPED_TRACE(Text);
    try {
      ReadStoredKeystrokes(Text, Map);
      // ADD_FAILURE records the failure and goes on, where FAIL would leave the test and skip the
      // remaining cases.
      ADD_FAILURE() << "no error";
    } catch (const EReadError& E) {
      EXPECT_NE(E.Message().find(Why), std::string::npos) << E.Message();
    }
    EXPECT_EQ(BindingsOf(Map), Before);
  }
}

TEST_F(StoredKeyMap, ComputedCollectionsAgainstAnAncestorMap) {
  // Written against an ancestor that already lacks F1: only the new binding is added.
  TKlvEditKeyStrokes Ancestor(nullptr);
  Ancestor.Assign(&Defaults);
  Ancestor.Delete(Ancestor.FindShortcut(112));
  Map.Assign(&Ancestor);
  Map.AddKey(ecAutoCompletion, 'J', {ssCtrl});
  TKlvEditKeyStrokes Removed(nullptr), Added(nullptr);
  // Differences are taken against the map passed in, not the built-in defaults. F1 is missing from
  // both maps, so it is no removal; measured against Defaults it would be one.
  ComputeRemovedKeystrokes(Map, Ancestor, Removed);
  ComputeAddedKeystrokes(Map, Ancestor, Added);
  EXPECT_EQ(Removed.GetCount(), 0);
  EXPECT_EQ(BindingsOf(Added), (std::vector<TBinding>{{ecAutoCompletion, C | 'J', 0}}));
}

}  // namespace

namespace {

// Every damaged form of a stored key map either reads or is refused with EReadError,
// and a refused one leaves the key map as it was.
TEST(StoredKeyMapText, DamagedTextsNeverReadHalfway) {
  TKlvEditKeyStrokes Defaults(nullptr), Map(nullptr);
  Defaults.ResetDefaults();
  Map.ResetDefaults();
  Map.Delete(Map.FindShortcut(112));
  Map.AddKey(ecAutoCompletion, 'J', {ssCtrl});
  TKlvEditKeyStroke* Chord = Map.Add();
  Chord->SetCommand(ecMatchBracket);
  Chord->SetShortCut(scCtrl | 'Q');
  Chord->SetShortCut2('B');
  // The undamaged text has one removal and two additions, one of them a chord, so the damage can
  // hit both sections and the optional ShortCut2.
  const std::string Text = WriteStoredKeystrokes(Map, Defaults);
  ASSERT_FALSE(Text.empty());

  // A fixed seed gives the same damaged texts on each run, so a failure can be repeated. Unsigned
  // arithmetic wraps by definition, and the shift drops the low bits, which vary least in such a
  // generator.
  uint32_t Seed = 12345;
  auto Next = [&Seed] {
    Seed = Seed * 1103515245u + 12345u;
    return (Seed >> 8) & 0xFFFF;
  };
  // Mostly characters that mean something in the format or in a number, plus a zero byte. The
  // array has no terminator, so sizeof(Bytes) is exactly the number of choices.
  const char Bytes[] = {'<', '>', '=', '\n', ' ', '0', '9', 'x', '\0', '-', 'e'};
  int Refused = 0, Read = 0;
  for (int Round = 0; Round < 2000; ++Round) {
    std::string Damaged = Text;
    const int Edits = 1 + Next() % 3;
    for (int e = 0; e < Edits; ++e) {
      // Taken anew for each edit, because the one before may have changed the length.
      const size_t Pos = Next() % Damaged.size();
      switch (Next() % 3) {
        case 0: Damaged[Pos] = Bytes[Next() % sizeof(Bytes)]; break;
        // Removes 1 to 8 characters; near the end, erase stops at the end of the string.
        case 1: Damaged.erase(Pos, 1 + Next() % 8); break;
        default: Damaged.insert(Pos, 1, Bytes[Next() % sizeof(Bytes)]); break;
      }
      // An empty string would make the next position a remainder by zero.
      if (Damaged.empty()) Damaged = "x";
    }
    // A new target for each round, since a text that is accepted changes it and would spoil the
    // comparison with Defaults later. An exception of another type is not caught here and fails
    // the test.
    TKlvEditKeyStrokes Target(nullptr);
    Target.ResetDefaults();
    try {
      ReadStoredKeystrokes(Damaged, Target);
      ++Read;
    } catch (const EReadError&) {
      ++Refused;
      ASSERT_TRUE(Target.SameBindings(Defaults)) << Damaged;
    }
  }
  // Both outcomes must have occurred, otherwise the loop would have tested just one of the two
  // paths.
  EXPECT_GT(Refused, 0);
  EXPECT_GT(Read, 0);
}

}  // namespace
