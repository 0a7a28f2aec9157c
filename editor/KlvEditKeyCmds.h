// Numbered editor commands, the key bindings that map one or two keystrokes to a
// command, the default key map, and the stored form of a key map as the bindings
// removed from and added to a reference map.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "classlib/Component.h"
#include "classlib/Exceptions.h"
#include "classlib/ShortCuts.h"

using TKlvEditorCommand = uint16_t;

// clang-format off
constexpr TKlvEditorCommand ecNone = 0;
constexpr TKlvEditorCommand ecViewCommandFirst = 0;
constexpr TKlvEditorCommand ecLeft = 1;
constexpr TKlvEditorCommand ecRight = 2;
constexpr TKlvEditorCommand ecUp = 3;
constexpr TKlvEditorCommand ecDown = 4;
constexpr TKlvEditorCommand ecWordLeft = 5;
constexpr TKlvEditorCommand ecWordRight = 6;
constexpr TKlvEditorCommand ecLineStart = 7;
constexpr TKlvEditorCommand ecLineEnd = 8;
constexpr TKlvEditorCommand ecPageUp = 9;
constexpr TKlvEditorCommand ecPageDown = 10;
constexpr TKlvEditorCommand ecPageLeft = 11;
constexpr TKlvEditorCommand ecPageRight = 12;
constexpr TKlvEditorCommand ecPageTop = 13;
constexpr TKlvEditorCommand ecPageBottom = 14;
constexpr TKlvEditorCommand ecEditorTop = 15;
constexpr TKlvEditorCommand ecEditorBottom = 16;
constexpr TKlvEditorCommand ecGotoXY = 17;
// Each selection command is its movement command + ecSelection.
constexpr TKlvEditorCommand ecSelection = 100;
constexpr TKlvEditorCommand ecSelLeft = 101;
constexpr TKlvEditorCommand ecSelRight = 102;
constexpr TKlvEditorCommand ecSelUp = 103;
constexpr TKlvEditorCommand ecSelDown = 104;
constexpr TKlvEditorCommand ecSelWordLeft = 105;
constexpr TKlvEditorCommand ecSelWordRight = 106;
constexpr TKlvEditorCommand ecSelLineStart = 107;
constexpr TKlvEditorCommand ecSelLineEnd = 108;
constexpr TKlvEditorCommand ecSelPageUp = 109;
constexpr TKlvEditorCommand ecSelPageDown = 110;
constexpr TKlvEditorCommand ecSelPageLeft = 111;
constexpr TKlvEditorCommand ecSelPageRight = 112;
constexpr TKlvEditorCommand ecSelPageTop = 113;
constexpr TKlvEditorCommand ecSelPageBottom = 114;
constexpr TKlvEditorCommand ecSelEditorTop = 115;
constexpr TKlvEditorCommand ecSelEditorBottom = 116;
constexpr TKlvEditorCommand ecSelGotoXY = 117;
constexpr TKlvEditorCommand ecSelectAll = 199;
constexpr TKlvEditorCommand ecCopy = 201;
constexpr TKlvEditorCommand ecScrollUp = 211;
constexpr TKlvEditorCommand ecScrollDown = 212;
constexpr TKlvEditorCommand ecScrollLeft = 213;
constexpr TKlvEditorCommand ecScrollRight = 214;
constexpr TKlvEditorCommand ecInsertMode = 221;
constexpr TKlvEditorCommand ecOverwriteMode = 222;
constexpr TKlvEditorCommand ecToggleMode = 223;
constexpr TKlvEditorCommand ecNormalSelect = 231;
constexpr TKlvEditorCommand ecColumnSelect = 232;
constexpr TKlvEditorCommand ecLineSelect = 233;
constexpr TKlvEditorCommand ecMatchBracket = 250;
constexpr TKlvEditorCommand ecCommentBlock = 251;
constexpr TKlvEditorCommand ecGotoMarker0 = 301;
constexpr TKlvEditorCommand ecGotoMarker1 = 302;
constexpr TKlvEditorCommand ecGotoMarker2 = 303;
constexpr TKlvEditorCommand ecGotoMarker3 = 304;
constexpr TKlvEditorCommand ecGotoMarker4 = 305;
constexpr TKlvEditorCommand ecGotoMarker5 = 306;
constexpr TKlvEditorCommand ecGotoMarker6 = 307;
constexpr TKlvEditorCommand ecGotoMarker7 = 308;
constexpr TKlvEditorCommand ecGotoMarker8 = 309;
constexpr TKlvEditorCommand ecGotoMarker9 = 310;
constexpr TKlvEditorCommand ecSetMarker0 = 351;
constexpr TKlvEditorCommand ecSetMarker1 = 352;
constexpr TKlvEditorCommand ecSetMarker2 = 353;
constexpr TKlvEditorCommand ecSetMarker3 = 354;
constexpr TKlvEditorCommand ecSetMarker4 = 355;
constexpr TKlvEditorCommand ecSetMarker5 = 356;
constexpr TKlvEditorCommand ecSetMarker6 = 357;
constexpr TKlvEditorCommand ecSetMarker7 = 358;
constexpr TKlvEditorCommand ecSetMarker8 = 359;
constexpr TKlvEditorCommand ecSetMarker9 = 360;
constexpr TKlvEditorCommand ecContextHelp = 490;
constexpr TKlvEditorCommand ecDeleteLastChar = 501;
constexpr TKlvEditorCommand ecDeleteChar = 502;
constexpr TKlvEditorCommand ecDeleteWord = 503;
constexpr TKlvEditorCommand ecDeleteLastWord = 504;
constexpr TKlvEditorCommand ecDeleteBOL = 505;
constexpr TKlvEditorCommand ecDeleteEOL = 506;
constexpr TKlvEditorCommand ecDeleteLine = 507;
constexpr TKlvEditorCommand ecClearAll = 508;
constexpr TKlvEditorCommand ecLineBreak = 509;
constexpr TKlvEditorCommand ecInsertLine = 510;
constexpr TKlvEditorCommand ecChar = 511;
constexpr TKlvEditorCommand ecImeStr = 550;
constexpr TKlvEditorCommand ecUndo = 601;
constexpr TKlvEditorCommand ecRedo = 602;
constexpr TKlvEditorCommand ecCut = 603;
constexpr TKlvEditorCommand ecPaste = 604;
constexpr TKlvEditorCommand ecBlockIndent = 610;
constexpr TKlvEditorCommand ecBlockUnindent = 611;
constexpr TKlvEditorCommand ecTab = 612;
constexpr TKlvEditorCommand ecShiftTab = 613;
constexpr TKlvEditorCommand ecUpperCase = 620;
constexpr TKlvEditorCommand ecLowerCase = 621;
constexpr TKlvEditorCommand ecToggleCase = 622;
constexpr TKlvEditorCommand ecTitleCase = 623;
constexpr TKlvEditorCommand ecUpperCaseBlock = 625;
constexpr TKlvEditorCommand ecLowerCaseBlock = 626;
constexpr TKlvEditorCommand ecToggleCaseBlock = 627;
constexpr TKlvEditorCommand ecString = 630;
constexpr TKlvEditorCommand ecAutoCompletion = 650;
// Numbers from here up belong to the application; plug-ins take theirs from 64000 up.
constexpr TKlvEditorCommand ecUserFirst = 1001;
constexpr TKlvEditorCommand ecPluginFirst = 64000;
// clang-format on

// One entry of the command name table.
struct TKlvEditorCommandName {
  const char* Name;
  TKlvEditorCommand Value;
};
// The 100 named commands in table order.
extern const TKlvEditorCommandName EditorCommandNames[100];

// Name lookups (names compared without regard to ASCII letter case).
bool IdentToEditorCommand(std::string_view Ident, int32_t& Cmd);
bool EditorCommandToIdent(int32_t Cmd, std::string& Ident);
// The name when the table has one, else the number in decimal.
std::string EditorCommandToCodeString(TKlvEditorCommand Cmd);
// The inverse, as stored descriptions read a command: a name of the table or a decimal
// number 0..65535; false for anything else.
bool CodeStringToEditorCommand(std::string_view S, TKlvEditorCommand& Cmd);

KLV_EXCEPTION(EKlvKeyError, Exception);
inline constexpr const char* SKlvDuplicateShortCut = "Shortcut already exists";

class TKlvEditKeyStrokes;

// One binding: a keystroke, or a sequence of two, and its command.
class TKlvEditKeyStroke : public TCollectionItem {
  KLV_CLASS(TKlvEditKeyStroke, TCollectionItem)
 public:
  explicit TKlvEditKeyStroke(TCollection* ACollection) : TCollectionItem(ACollection) {}

  // Copies Command, Key, Key2, Shift and Shift2 from another binding; anything else
  // goes to the persistent base.
  void Assign(TPersistent* Source) override;
  // "<command> - <shortcut>[ <shortcut2>]".
  std::string GetDisplayName() const override;

  TKlvEditorCommand GetCommand() const { return FCommand; }
  void SetCommand(TKlvEditorCommand Value) { FCommand = Value; }
  uint16_t GetKey() const { return FKey; }
  void SetKey(uint16_t Value) { FKey = Value; }
  TShiftState GetShift() const { return FShift; }
  void SetShift(TShiftState Value) { FShift = Value; }
  uint16_t GetKey2() const { return FKey2; }
  void SetKey2(uint16_t Value) { FKey2 = Value; }
  TShiftState GetShift2() const { return FShift2; }
  void SetShift2(TShiftState Value) { FShift2 = Value; }

  TShortCut GetShortCut() const { return ShortCut(FKey, FShift); }
  // A non-zero value already bound (with this binding's second keystroke) by another
  // binding of the collection raises EKlvKeyError "Shortcut already exists" and changes
  // nothing.
  void SetShortCut(TShortCut Value);
  TShortCut GetShortCut2() const { return ShortCut(FKey2, FShift2); }
  void SetShortCut2(TShortCut Value);

 private:
  TKlvEditKeyStrokes* Strokes() const;

  uint16_t FKey = 0;
  TShiftState FShift;
  uint16_t FKey2 = 0;
  TShiftState FShift2;
  TKlvEditorCommand FCommand = ecNone;
};

// The key map of one edit control (the owner, for naming and storing).
class TKlvEditKeyStrokes : public TCollection {
  KLV_CLASS(TKlvEditKeyStrokes, TCollection)
 public:
  explicit TKlvEditKeyStrokes(TPersistent* AOwner);

  TPersistent* GetOwner() const override { return FOwner; }

  TKlvEditKeyStroke* Add() { return static_cast<TKlvEditKeyStroke*>(TCollection::Add()); }
  // Appends a binding of one keystroke without a conflict check.
  TKlvEditKeyStroke* AddKey(TKlvEditorCommand ACmd, uint16_t AKey, TShiftState AShift);
  // Clears this map and copies every binding of another, in order.
  void Assign(TPersistent* Source) override;

  // Index of the first matching binding in collection order, or -1.
  int32_t FindKeycode(uint16_t Code, TShiftState SS) const;  // single keystrokes only
  int32_t FindKeycode2(uint16_t Code1, TShiftState SS1, uint16_t Code2, TShiftState SS2) const;
  int32_t FindShortcut(TShortCut SC) const;
  int32_t FindShortcut2(TShortCut SC, TShortCut SC2) const;
  // The first binding with both shortcuts and the command, or -1.
  int32_t FindBinding(TShortCut SC, TShortCut SC2, TKlvEditorCommand Cmd) const;

  TKlvEditKeyStroke* GetItem(int32_t Index) const {
    return static_cast<TKlvEditKeyStroke*>(TCollection::GetItem(Index));
  }
  TKlvEditKeyStroke* Items(int32_t Index) const { return GetItem(Index); }

  // The default key map.
  void ResetDefaults();

  // Same count and, item by item, the same command and shortcuts.
  bool SameBindings(const TKlvEditKeyStrokes& Other) const;

 private:
  TPersistent* FOwner;
};

// ---- Stored key maps ------------------------------------------------------------------
// A key map is stored as the bindings removed from a reference map (an ancestor's, or
// the defaults) and the bindings added to it; both are empty when the maps are equal.

// A copy of Reference without every binding that Current also has (same two shortcuts
// and command).
void ComputeRemovedKeystrokes(const TKlvEditKeyStrokes& Current, const TKlvEditKeyStrokes& Reference,
                              TKlvEditKeyStrokes& Removed);
// The bindings of Current, in order, that Reference lacks.
void ComputeAddedKeystrokes(const TKlvEditKeyStrokes& Current, const TKlvEditKeyStrokes& Reference,
                            TKlvEditKeyStrokes& Added);
// For each removed item, the first binding of Target with the same two shortcuts is
// deleted when its command is the same too.
void ApplyRemovedKeystrokes(TKlvEditKeyStrokes& Target, const TKlvEditKeyStrokes& Removed);
// Appends a copy of each added item.
void ApplyAddedKeystrokes(TKlvEditKeyStrokes& Target, const TKlvEditKeyStrokes& Added);

// The text form of the two properties:
//   RemovedKeystrokes = <
//     item
//       Command = ecContextHelp
//       ShortCut = 112
//     end>
//   AddedKeystrokes = <...>
// Nothing is written when the key map equals Reference item by item, and an empty
// collection is never written. The command is written by name when it has one; 0 shortcuts are not written.
std::string WriteStoredKeystrokes(const TKlvEditKeyStrokes& Current, const TKlvEditKeyStrokes& Reference);
// Reads that text and applies it to Target (which holds the reference map): removals
// first, then additions. A malformed text raises EReadError naming the line and leaves
// Target unchanged.
void ReadStoredKeystrokes(const std::string& Text, TKlvEditKeyStrokes& Target);
