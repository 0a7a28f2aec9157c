/*
 * Translates between command numbers and their names, keeps the list of key bindings for an
 * editor, and stores a key map as text. Bindings live in a collection that is searched linearly,
 * so their order decides which of two entries with the same keys is found. To store a map, it is
 * compared with a reference map, and the bindings missing from it and added to it are written as
 * two item lists. Reading parses both lists completely into temporary collections and only then
 * applies them to a target that already holds the reference map, so the same reference is needed
 * on both sides.
 */
#include "editor/KlvEditKeyCmds.h"

#include <charconv>
#include <memory>
#include <vector>

#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "platform/Keyboard.h"

// clang-format off
const TKlvEditorCommandName EditorCommandNames[100] = {
    {"ecNone", ecNone}, {"ecLeft", ecLeft}, {"ecRight", ecRight}, {"ecUp", ecUp},
    {"ecDown", ecDown}, {"ecWordLeft", ecWordLeft}, {"ecWordRight", ecWordRight},
    {"ecLineStart", ecLineStart}, {"ecLineEnd", ecLineEnd}, {"ecPageUp", ecPageUp},
    {"ecPageDown", ecPageDown}, {"ecPageLeft", ecPageLeft}, {"ecPageRight", ecPageRight},
    {"ecPageTop", ecPageTop}, {"ecPageBottom", ecPageBottom}, {"ecEditorTop", ecEditorTop},
    {"ecEditorBottom", ecEditorBottom}, {"ecGotoXY", ecGotoXY},
    {"ecSelLeft", ecSelLeft}, {"ecSelRight", ecSelRight}, {"ecSelUp", ecSelUp},
    {"ecSelDown", ecSelDown}, {"ecSelWordLeft", ecSelWordLeft}, {"ecSelWordRight", ecSelWordRight},
    {"ecSelLineStart", ecSelLineStart}, {"ecSelLineEnd", ecSelLineEnd},
    {"ecSelPageUp", ecSelPageUp}, {"ecSelPageDown", ecSelPageDown},
    {"ecSelPageLeft", ecSelPageLeft}, {"ecSelPageRight", ecSelPageRight},
    {"ecSelPageTop", ecSelPageTop}, {"ecSelPageBottom", ecSelPageBottom},
    {"ecSelEditorTop", ecSelEditorTop}, {"ecSelEditorBottom", ecSelEditorBottom},
    {"ecSelGotoXY", ecSelGotoXY}, {"ecSelectAll", ecSelectAll},
    {"ecDeleteLastChar", ecDeleteLastChar}, {"ecDeleteChar", ecDeleteChar},
    {"ecDeleteWord", ecDeleteWord}, {"ecDeleteLastWord", ecDeleteLastWord},
    {"ecDeleteBOL", ecDeleteBOL}, {"ecDeleteEOL", ecDeleteEOL}, {"ecDeleteLine", ecDeleteLine},
    {"ecClearAll", ecClearAll}, {"ecLineBreak", ecLineBreak}, {"ecInsertLine", ecInsertLine},
    {"ecChar", ecChar}, {"ecImeStr", ecImeStr}, {"ecUndo", ecUndo}, {"ecRedo", ecRedo},
    {"ecCut", ecCut}, {"ecCopy", ecCopy}, {"ecPaste", ecPaste},
    {"ecScrollUp", ecScrollUp}, {"ecScrollDown", ecScrollDown},
    {"ecScrollLeft", ecScrollLeft}, {"ecScrollRight", ecScrollRight},
    {"ecInsertMode", ecInsertMode}, {"ecOverwriteMode", ecOverwriteMode},
    {"ecToggleMode", ecToggleMode}, {"ecBlockIndent", ecBlockIndent},
    {"ecBlockUnindent", ecBlockUnindent}, {"ecTab", ecTab}, {"ecShiftTab", ecShiftTab},
    {"ecMatchBracket", ecMatchBracket}, {"ecCommentBlock", ecCommentBlock},
    {"ecNormalSelect", ecNormalSelect}, {"ecColumnSelect", ecColumnSelect},
    {"ecLineSelect", ecLineSelect}, {"ecAutoCompletion", ecAutoCompletion},
    {"ecUserFirst", ecUserFirst}, {"ecContextHelp", ecContextHelp},
    {"ecGotoMarker0", ecGotoMarker0}, {"ecGotoMarker1", ecGotoMarker1},
    {"ecGotoMarker2", ecGotoMarker2}, {"ecGotoMarker3", ecGotoMarker3},
    {"ecGotoMarker4", ecGotoMarker4}, {"ecGotoMarker5", ecGotoMarker5},
    {"ecGotoMarker6", ecGotoMarker6}, {"ecGotoMarker7", ecGotoMarker7},
    {"ecGotoMarker8", ecGotoMarker8}, {"ecGotoMarker9", ecGotoMarker9},
    {"ecSetMarker0", ecSetMarker0}, {"ecSetMarker1", ecSetMarker1},
    {"ecSetMarker2", ecSetMarker2}, {"ecSetMarker3", ecSetMarker3},
    {"ecSetMarker4", ecSetMarker4}, {"ecSetMarker5", ecSetMarker5},
    {"ecSetMarker6", ecSetMarker6}, {"ecSetMarker7", ecSetMarker7},
    {"ecSetMarker8", ecSetMarker8}, {"ecSetMarker9", ecSetMarker9},
    {"ecUpperCase", ecUpperCase}, {"ecLowerCase", ecLowerCase},
    {"ecToggleCase", ecToggleCase}, {"ecTitleCase", ecTitleCase},
    {"ecUpperCaseBlock", ecUpperCaseBlock}, {"ecLowerCaseBlock", ecLowerCaseBlock},
    {"ecToggleCaseBlock", ecToggleCaseBlock}, {"ecString", ecString},
};
// clang-format on

bool IdentToEditorCommand(std::string_view Ident, int32_t& Cmd) {
  // SameText gets a std::string, so the view is copied once here instead of once per table entry.
  const std::string S(Ident);
  for (const TKlvEditorCommandName& E : EditorCommandNames)
    if (SameText(E.Name, S)) {
      // Cmd is written only on a match; on a miss the caller's value stays as it was.
      Cmd = E.Value;
      return true;
    }
  return false;
}

// Scans by number and leaves Ident untouched when the table has no such number, which
// EditorCommandToCodeString uses to choose the decimal form.
bool EditorCommandToIdent(int32_t Cmd, std::string& Ident) {
  for (const TKlvEditorCommandName& E : EditorCommandNames)
    if (E.Value == Cmd) {
      Ident = E.Name;
      return true;
    }
  return false;
}

std::string EditorCommandToCodeString(TKlvEditorCommand Cmd) {
  std::string S;
  // Command 201 gives "ecCopy", while 1002 has no table entry and gives "1002".
  // CodeStringToEditorCommand accepts both forms, so an application's own command numbers survive
  // storing.
  if (!EditorCommandToIdent(Cmd, S)) S = IntToStr(static_cast<int32_t>(Cmd));
  return S;
}

bool CodeStringToEditorCommand(std::string_view S, TKlvEditorCommand& Cmd) {
  int32_t V = 0;
  // Names are tried first; only text that matches no table entry is parsed as a number.
  if (IdentToEditorCommand(S, V)) {
    Cmd = static_cast<TKlvEditorCommand>(V);
    return true;
  }
  uint32_t N = 0;
  const auto [End, Ec] = std::from_chars(S.data(), S.data() + S.size(), N);
  // The whole text must be digits: "12a" stops before the end, "-1" fails because N is unsigned,
  // and "65536" parses but does not fit the 16-bit command type. Cmd is not changed in these
  // cases.
  if (S.empty() || Ec != std::errc() || End != S.data() + S.size() || N > 0xFFFF) return false;
  Cmd = static_cast<TKlvEditorCommand>(N);
  return true;
}

// ---- TKlvEditKeyStroke ----------------------------------------------------------------

KLV_CLASS_IMPL(EKlvKeyError)
KLV_CLASS_IMPL(TKlvEditKeyStroke)

TKlvEditKeyStrokes* TKlvEditKeyStroke::Strokes() const { return static_cast<TKlvEditKeyStrokes*>(GetCollection()); }

// Copies the raw fields instead of going through SetShortCut, so no duplicate check runs and the
// copy cannot raise EKlvKeyError. A null Source also fails the cast and goes to the base class.
void TKlvEditKeyStroke::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TKlvEditKeyStroke*>(Source)) {
    FCommand = Src->FCommand;
    FKey = Src->FKey;
    FKey2 = Src->FKey2;
    FShift = Src->FShift;
    FShift2 = Src->FShift2;
    return;
  }
  TCollectionItem::Assign(Source);
}

std::string TKlvEditKeyStroke::GetDisplayName() const {
  std::string Result = EditorCommandToCodeString(FCommand) + " - " + ShortCutToText(GetShortCut());
  // The second shortcut is appended only for a two-keystroke binding; 0 means there is none.
  if (GetShortCut2() != 0) Result += " " + ShortCutToText(GetShortCut2());
  return Result;
}

void TKlvEditKeyStroke::SetShortCut(TShortCut Value) {
  // Zero clears the keystroke without a search, and a binding that belongs to no collection has
  // nothing to clash with.
  if (Value != 0 && Strokes()) {
    // The pair is what has to be unique, not the first keystroke alone: two sequences may start
    // with the same keystroke if their second ones differ.
    const int32_t Dup = Strokes()->FindShortcut2(Value, GetShortCut2());
    // Finding this binding itself is no clash, so setting the value it already has is allowed. The
    // throw comes before ShortCutToKey, which leaves FKey and FShift as they were.
    if (Dup != -1 && Dup != GetIndex()) throw EKlvKeyError(SKlvDuplicateShortCut);
  }
  ShortCutToKey(Value, FKey, FShift);
}

void TKlvEditKeyStroke::SetShortCut2(TShortCut Value) {
  if (Value != 0 && Strokes()) {
    // Same check as in SetShortCut with the roles swapped: the present first keystroke is combined
    // with the new second one.
    const int32_t Dup = Strokes()->FindShortcut2(GetShortCut(), Value);
    if (Dup != -1 && Dup != GetIndex()) throw EKlvKeyError(SKlvDuplicateShortCut);
  }
  ShortCutToKey(Value, FKey2, FShift2);
}

// ---- TKlvEditKeyStrokes ---------------------------------------------------------------

KLV_CLASS_IMPL(TKlvEditKeyStrokes)

TKlvEditKeyStrokes::TKlvEditKeyStrokes(TPersistent* AOwner)
    : TCollection(TKlvEditKeyStroke::StaticClass()), FOwner(AOwner) {}

// The setters used here store their values without searching the collection, so the same keystroke
// can be entered twice; the Find methods then return the earlier entry.
TKlvEditKeyStroke* TKlvEditKeyStrokes::AddKey(TKlvEditorCommand ACmd, uint16_t AKey, TShiftState AShift) {
  TKlvEditKeyStroke* NewKeystroke = Add();
  // Deletes the new entry if anything throws before Dismiss. The index is asked for at that
  // moment, not saved in advance.
  TScopeExit Remove([&] { Delete(NewKeystroke->GetIndex()); });  // a key that clashes goes again
  NewKeystroke->SetKey(AKey);
  NewKeystroke->SetShift(AShift);
  NewKeystroke->SetCommand(ACmd);
  Remove.Dismiss();
  return NewKeystroke;
}

void TKlvEditKeyStrokes::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TKlvEditKeyStrokes*>(Source)) {
    // Without this test, Clear would delete the very items that are about to be copied.
    if (Src == this) return;
    TUpdateScope Update(this);
    Clear();
    // Items are appended in source order, which keeps both the lookup priority and the
    // position-by-position result of SameBindings.
    for (int32_t i = 0; i < Src->GetCount(); ++i) Add()->Assign(Src->GetItem(i));
    return;
  }
  TCollection::Assign(Source);
}

int32_t TKlvEditKeyStrokes::FindKeycode(uint16_t Code, TShiftState SS) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    const TKlvEditKeyStroke* K = GetItem(i);
    // Requiring no second key keeps the first keystroke of a sequence from being taken for a
    // complete binding. FindKeycode2 is the lookup for the full sequence.
    if (K->GetKey() == Code && K->GetShift() == SS && K->GetKey2() == 0) return i;
  }
  return -1;
}

int32_t TKlvEditKeyStrokes::FindKeycode2(uint16_t Code1, TShiftState SS1, uint16_t Code2, TShiftState SS2) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    const TKlvEditKeyStroke* K = GetItem(i);
    if (K->GetKey() == Code1 && K->GetShift() == SS1 && K->GetKey2() == Code2 && K->GetShift2() == SS2) return i;
  }
  return -1;
}

// Looks at the first shortcut only, so unlike FindKeycode it also returns a two-keystroke binding
// that starts with SC.
int32_t TKlvEditKeyStrokes::FindShortcut(TShortCut SC) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (GetItem(i)->GetShortCut() == SC) return i;
  return -1;
}

int32_t TKlvEditKeyStrokes::FindShortcut2(TShortCut SC, TShortCut SC2) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    const TKlvEditKeyStroke* K = GetItem(i);
    // Passing 0 as SC2 restricts the match to bindings without a second shortcut.
    if (K->GetShortCut() == SC && K->GetShortCut2() == SC2) return i;
  }
  return -1;
}

// Includes the command because one shortcut pair can occur with different commands; the comparison
// of two maps must tell those entries apart.
int32_t TKlvEditKeyStrokes::FindBinding(TShortCut SC, TShortCut SC2, TKlvEditorCommand Cmd) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    const TKlvEditKeyStroke* K = GetItem(i);
    if (K->GetShortCut() == SC && K->GetShortCut2() == SC2 && K->GetCommand() == Cmd) return i;
  }
  return -1;
}

// The comparison depends on order: two maps with the same bindings in a different sequence are not
// the same here.
bool TKlvEditKeyStrokes::SameBindings(const TKlvEditKeyStrokes& Other) const {
  if (GetCount() != Other.GetCount()) return false;
  for (int32_t i = 0; i < GetCount(); ++i) {
    const TKlvEditKeyStroke* A = GetItem(i);
    const TKlvEditKeyStroke* B = Other.GetItem(i);
    if (A->GetCommand() != B->GetCommand() || A->GetShortCut() != B->GetShortCut() ||
        A->GetShortCut2() != B->GetShortCut2())
      return false;
  }
  return true;
}

// Builds the map from scratch, dropping whatever bindings were there. Stored key maps hold only
// differences, so where these defaults serve as the reference, a change to an entry here also
// changes what existing stored texts produce when read.
void TKlvEditKeyStrokes::ResetDefaults() {
  const TShiftState None;
  const TShiftState S{ssShift};
  const TShiftState C{ssCtrl};
  const TShiftState CS{ssCtrl, ssShift};
  const TShiftState A{ssAlt};
  const TShiftState AS{ssAlt, ssShift};

  // Keeps the clearing and all the additions within one update scope of the collection.
  TUpdateScope Update(this);
  Clear();
  AddKey(ecUp, VK_UP, None);
  AddKey(ecSelUp, VK_UP, S);
  AddKey(ecScrollUp, VK_UP, C);
  AddKey(ecDown, VK_DOWN, None);
  AddKey(ecSelDown, VK_DOWN, S);
  AddKey(ecScrollDown, VK_DOWN, C);
  AddKey(ecLeft, VK_LEFT, None);
  AddKey(ecSelLeft, VK_LEFT, S);
  AddKey(ecWordLeft, VK_LEFT, C);
  AddKey(ecSelWordLeft, VK_LEFT, CS);
  AddKey(ecRight, VK_RIGHT, None);
  AddKey(ecSelRight, VK_RIGHT, S);
  AddKey(ecWordRight, VK_RIGHT, C);
  AddKey(ecSelWordRight, VK_RIGHT, CS);
  AddKey(ecPageDown, VK_NEXT, None);
  AddKey(ecSelPageDown, VK_NEXT, S);
  AddKey(ecPageBottom, VK_NEXT, C);
  AddKey(ecSelPageBottom, VK_NEXT, CS);
  AddKey(ecPageUp, VK_PRIOR, None);
  AddKey(ecSelPageUp, VK_PRIOR, S);
  AddKey(ecPageTop, VK_PRIOR, C);
  AddKey(ecSelPageTop, VK_PRIOR, CS);
  AddKey(ecLineStart, VK_HOME, None);
  AddKey(ecSelLineStart, VK_HOME, S);
  AddKey(ecEditorTop, VK_HOME, C);
  AddKey(ecSelEditorTop, VK_HOME, CS);
  AddKey(ecLineEnd, VK_END, None);
  AddKey(ecSelLineEnd, VK_END, S);
  AddKey(ecEditorBottom, VK_END, C);
  AddKey(ecSelEditorBottom, VK_END, CS);

  AddKey(ecToggleMode, VK_INSERT, None);
  // Several commands have more than one key: ecCopy is bound to Ctrl+Insert here and to Ctrl+C
  // below. Each is an entry of its own and can be removed separately.
  AddKey(ecCopy, VK_INSERT, C);
  AddKey(ecCut, VK_DELETE, S);
  AddKey(ecPaste, VK_INSERT, S);
  AddKey(ecDeleteChar, VK_DELETE, None);
  AddKey(ecDeleteLastChar, VK_BACK, None);
  AddKey(ecDeleteLastChar, VK_BACK, S);
  AddKey(ecDeleteLastWord, VK_BACK, C);
  AddKey(ecUndo, VK_BACK, A);
  AddKey(ecRedo, VK_BACK, AS);
  AddKey(ecLineBreak, VK_RETURN, None);
  AddKey(ecLineBreak, VK_RETURN, S);
  AddKey(ecTab, VK_TAB, None);
  AddKey(ecShiftTab, VK_TAB, S);
  AddKey(ecContextHelp, VK_F1, None);
  // The virtual key codes of letters equal their upper-case ASCII characters, so these literals
  // must stay upper case.
  AddKey(ecSelectAll, 'A', C);
  AddKey(ecCopy, 'C', C);
  AddKey(ecPaste, 'V', C);
  AddKey(ecCut, 'X', C);
  AddKey(ecBlockIndent, 'I', CS);
  AddKey(ecBlockUnindent, 'U', CS);
  AddKey(ecLineBreak, 'M', C);
  AddKey(ecInsertLine, 'N', C);
  AddKey(ecDeleteWord, 'T', C);
  AddKey(ecDeleteLine, 'Y', C);
  AddKey(ecDeleteEOL, 'Y', CS);
  AddKey(ecUndo, 'Z', C);
  AddKey(ecRedo, 'Z', CS);

  // Relies on the ten marker commands being numbered consecutively and on digit key codes
  // equalling the ASCII digits: i = 3 binds Ctrl+3 to 301 + 3 = 304, ecGotoMarker3. The next loop
  // does the same with Ctrl+Shift, giving 351 + 3 = 354.
  for (uint16_t i = 0; i <= 9; ++i)
    AddKey(static_cast<TKlvEditorCommand>(ecGotoMarker0 + i), static_cast<uint16_t>('0' + i), C);
  for (uint16_t i = 0; i <= 9; ++i)
    AddKey(static_cast<TKlvEditorCommand>(ecSetMarker0 + i), static_cast<uint16_t>('0' + i), CS);

  AddKey(ecNormalSelect, 'N', CS);
  AddKey(ecColumnSelect, 'C', CS);
  AddKey(ecLineSelect, 'L', CS);
  AddKey(ecMatchBracket, 'B', CS);
}

// ---- Stored key maps ------------------------------------------------------------------

void ComputeRemovedKeystrokes(const TKlvEditKeyStrokes& Current, const TKlvEditKeyStrokes& Reference,
                              TKlvEditKeyStrokes& Removed) {
  // The cast is needed because Assign takes a non-const pointer; it only reads from the source.
  Removed.Assign(const_cast<TKlvEditKeyStrokes*>(&Reference));
  // Runs backwards because Delete moves the later items down; going forwards would skip the item
  // after each deleted one.
  for (int32_t i = Removed.GetCount() - 1; i >= 0; --i) {
    const TKlvEditKeyStroke* K = Removed.GetItem(i);
    if (Current.FindBinding(K->GetShortCut(), K->GetShortCut2(), K->GetCommand()) >= 0) Removed.Delete(i);
  }
}

void ComputeAddedKeystrokes(const TKlvEditKeyStrokes& Current, const TKlvEditKeyStrokes& Reference,
                            TKlvEditKeyStrokes& Added) {
  // Added must be a different collection from Current and Reference, since it is emptied before
  // they are read.
  Added.Clear();
  for (int32_t i = 0; i < Current.GetCount(); ++i) {
    TKlvEditKeyStroke* K = Current.GetItem(i);
    // A key given a new command shows up in both results. If Reference has F1 for ecContextHelp
    // and Current has F1 for ecSelectAll, the old pair is in the removed list and the new pair is
    // added here.
    if (Reference.FindBinding(K->GetShortCut(), K->GetShortCut2(), K->GetCommand()) < 0) Added.Add()->Assign(K);
  }
}

void ApplyRemovedKeystrokes(TKlvEditKeyStrokes& Target, const TKlvEditKeyStrokes& Removed) {
  for (int32_t i = 0; i < Removed.GetCount(); ++i) {
    const TKlvEditKeyStroke* K = Removed.GetItem(i);
    // Searched anew for each removed item, as an earlier Delete may have shifted the indexes. If
    // the binding found has another command, Target keeps it.
    const int32_t Index = Target.FindShortcut2(K->GetShortCut(), K->GetShortCut2());
    if (Index >= 0 && Target.GetItem(Index)->GetCommand() == K->GetCommand()) Target.Delete(Index);
  }
}

void ApplyAddedKeystrokes(TKlvEditKeyStrokes& Target, const TKlvEditKeyStrokes& Added) {
  // Appended at the end without a duplicate check, so a binding already in Target with the same
  // shortcuts is still found first.
  for (int32_t i = 0; i < Added.GetCount(); ++i) Target.Add()->Assign(Added.GetItem(i));
}

namespace {

// Each item starts with its own line break and "end" is left without one, so that the closing ">"
// lands directly behind the last "end". With no items the result would be "= <>", which ReadItems
// accepts too.
void WriteCollection(std::string& Out, const char* PropName, const TKlvEditKeyStrokes& Items) {
  Out += PropName;
  Out += " = <";
  for (int32_t i = 0; i < Items.GetCount(); ++i) {
    const TKlvEditKeyStroke* K = Items.GetItem(i);
    // The command is written for every item, even ecNone, whereas zero shortcuts are left out and
    // come back as the reader's initial 0.
    Out += "\n  item\n    Command = " + EditorCommandToCodeString(K->GetCommand()) + "\n";
    if (K->GetShortCut() != 0) Out += "    ShortCut = " + IntToStr(static_cast<int32_t>(K->GetShortCut())) + "\n";
    if (K->GetShortCut2() != 0) Out += "    ShortCut2 = " + IntToStr(static_cast<int32_t>(K->GetShortCut2())) + "\n";
    Out += "  end";
  }
  Out += ">\n";
}

// A line-oriented reader of the text form; every error names the line.
class TKeystrokeReader {
 public:
  // Splits at line feeds and trims each line, so indentation has no meaning. Blank lines are kept
  // as empty entries, because the error messages derive the line number from the index. Empty text
  // gives a single empty line.
  explicit TKeystrokeReader(const std::string& Text) {
    size_t Start = 0;
    while (Start <= Text.size()) {
      size_t End = Text.find('\n', Start);
      if (End == std::string::npos) End = Text.size();
      std::string Line = Trim(Text.substr(Start, End - Start));
      FLines.push_back(std::move(Line));
      // After the last line, End equals the text size, so Start becomes size + 1 and the loop
      // ends.
      Start = End + 1;
    }
  }

  // Accepts the two properties in either order and either one may be absent. ReadItems moves FPos
  // to the line that closes its list, and the loop's increment then goes on behind it.
  void Read(TKlvEditKeyStrokes& Removed, TKlvEditKeyStrokes& Added) {
    bool SeenRemoved = false, SeenAdded = false;
    for (FPos = 0; FPos < FLines.size(); ++FPos) {
      const std::string& L = FLines[FPos];
      if (L.empty()) continue;
      std::string Name, Value;
      if (!SplitAssignment(L, Name, Value)) Fail("expected \"<property> = <\"");
      TKlvEditKeyStrokes* Target = nullptr;
      // The Seen flags make a second list of the same name fall through to the error branch
      // instead of being merged with the first.
      if (SameText(Name, "RemovedKeystrokes") && !SeenRemoved) {
        Target = &Removed;
        SeenRemoved = true;
      } else if (SameText(Name, "AddedKeystrokes") && !SeenAdded) {
        Target = &Added;
        SeenAdded = true;
      } else {
        Fail("unknown or repeated property \"" + Name + "\"");
      }
      // Target is set here, because Fail does not return.
      ReadItems(Value, *Target);
    }
  }

 private:
  [[noreturn]] void Fail(const std::string& Why) const {
    // FPos counts from 0 and the message from 1. When the text ends too early, FPos is already
    // past the last entry, so the line named is one beyond the end.
    throw EReadError(Format("Invalid key map text, line %d: %s", {static_cast<int32_t>(FPos + 1), Why}));
  }

  static bool SplitAssignment(const std::string& L, std::string& Name, std::string& Value) {
    // Splits at the first "=" only. An empty value is let through and left for the caller to
    // reject, but an empty name is not.
    const size_t Eq = L.find('=');
    if (Eq == std::string::npos) return false;
    Name = Trim(L.substr(0, Eq));
    Value = Trim(L.substr(Eq + 1));
    return !Name.empty();
  }

  // Value is what follows "=" on the property line: "<", "<>" or "<" followed by
  // nothing; items follow on their own lines, the last "end" carries the ">".
  void ReadItems(const std::string& Value, TKlvEditKeyStrokes& Target) {
    if (Value == "<>") return;
    if (Value != "<") Fail("expected \"<\" after the property name");
    // The first increment steps over the property line itself.
    for (++FPos; FPos < FLines.size(); ++FPos) {
      const std::string& L = FLines[FPos];
      if (L.empty()) continue;
      if (L == ">") return;
      if (!SameText(L, "item")) Fail("expected \"item\"");
      bool HaveCommand = false, Closed = false;
      // Default for an item without a Command line, which is accepted as ecNone.
      TKlvEditorCommand Cmd = ecNone;
      TShortCut SC = 0, SC2 = 0;
      // Separate flags are needed to detect repetition, since 0 is also a value that can be
      // written explicitly.
      bool HaveSC = false, HaveSC2 = false;
      for (++FPos; FPos < FLines.size(); ++FPos) {
        const std::string& P = FLines[FPos];
        if (P.empty()) continue;
        // Both spellings end the item; "end>" also ends the whole list. FPos stays on this line,
        // and the outer loop's increment moves to the next item.
        if (SameText(P, "end") || SameText(P, "end>")) {
          Closed = SameText(P, "end>");
          break;
        }
        std::string Name, V;
        if (!SplitAssignment(P, Name, V)) Fail("expected \"<property> = <value>\" or \"end\"");
        if (SameText(Name, "Command") && !HaveCommand) {
          if (!CodeStringToEditorCommand(V, Cmd)) Fail("unknown command \"" + V + "\"");
          HaveCommand = true;
        } else if (SameText(Name, "ShortCut") && !HaveSC) {
          SC = ReadShortCut(V);
          HaveSC = true;
        } else if (SameText(Name, "ShortCut2") && !HaveSC2) {
          SC2 = ReadShortCut(V);
          HaveSC2 = true;
        } else {
          Fail("unknown or repeated item property \"" + Name + "\"");
        }
      }
      // Reached with FPos at the end only when the inner loop ran out of lines without meeting an
      // "end".
      if (FPos >= FLines.size()) Fail("item without \"end\"");
      TKlvEditKeyStroke* K = Target.Add();
      K->SetCommand(Cmd);
      // The item is added only after its properties have been read, and its shortcuts are set
      // without the duplicate check.
      ShortCutToKeyOf(K, SC, SC2);
      if (Closed) return;
    }
    Fail("collection without closing \">\"");
  }

  // Uses the plain setters instead of SetShortCut, so a text that lists the same shortcut twice is
  // read without EKlvKeyError.
  static void ShortCutToKeyOf(TKlvEditKeyStroke* K, TShortCut SC, TShortCut SC2) {
    uint16_t Key = 0;
    TShiftState Shift;
    ShortCutToKey(SC, Key, Shift);
    K->SetKey(Key);
    K->SetShift(Shift);
    // Key and Shift are reused, so this call has to overwrite both, or the first keystroke would
    // be carried into the second.
    ShortCutToKey(SC2, Key, Shift);
    K->SetKey2(Key);
    K->SetShift2(Shift);
  }

  TShortCut ReadShortCut(const std::string& V) const {
    int32_t N = 0;
    // The range is checked on the 32-bit number before the cast; otherwise 65536 would be cut down
    // to 0, which means no shortcut.
    if (!TryStrToInt(V, N) || N < 0 || N > 0xFFFF) Fail("invalid shortcut value \"" + V + "\"");
    return static_cast<TShortCut>(N);
  }

  // The trimmed lines of the text, blank ones included.
  std::vector<std::string> FLines;
  // Index of the current line, shared by Read, both loops of ReadItems and Fail; whoever advances
  // it also determines the line an error names.
  size_t FPos = 0;
};

}  // namespace

std::string WriteStoredKeystrokes(const TKlvEditKeyStrokes& Current, const TKlvEditKeyStrokes& Reference) {
  // Equal maps need no comparison item by item. Maps that differ only in order get past this test,
  // but both lists stay empty and the result is still an empty string.
  if (Current.SameBindings(Reference)) return "";
  // Working collections without an owner, which exist only for this call.
  TKlvEditKeyStrokes Removed(nullptr), Added(nullptr);
  ComputeRemovedKeystrokes(Current, Reference, Removed);
  ComputeAddedKeystrokes(Current, Reference, Added);
  // An empty collection is not written: removing one default binding stores only that.
  std::string Out;
  if (Removed.GetCount() > 0) WriteCollection(Out, "RemovedKeystrokes", Removed);
  if (Added.GetCount() > 0) WriteCollection(Out, "AddedKeystrokes", Added);
  return Out;
}

void ReadStoredKeystrokes(const std::string& Text, TKlvEditKeyStrokes& Target) {
  TKlvEditKeyStrokes Removed(nullptr), Added(nullptr);
  // Must finish before Target is touched: a parse error thrown here discards only the temporary
  // lists.
  TKeystrokeReader(Text).Read(Removed, Added);
  ApplyRemovedKeystrokes(Target, Removed);
  ApplyAddedKeystrokes(Target, Added);
}
