// The completion context around the caret: seven checks on the text before the caret,
// the decision from the last key whether the popup opens, the order of the lists it is
// filled with, the tidying after an insertion, and the pair characters.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "classlib/ShortCuts.h"

class TCustomKlvEdit;
class TStrings;
class TKlvCompletionProposal;
class TCompletionLists;

std::string ReverseString(std::string_view Text);
// The closing character of a pair character, or "".
std::string GetClosingPairChar(char Ch);
// Sends a key press through the program's input queue: the modifiers (Ctrl, Shift, Alt)
// down, the key down and up, the modifiers up (Alt, Shift, Ctrl).
void PostKey(uint16_t Key, uint32_t Shift, bool Extended);
// The shift-state bits PostKey takes.
inline constexpr uint32_t kPostShift = 1, kPostAlt = 2, kPostCtrl = 4;

namespace klv::aids {

class TCodeExplorerModel;

std::string LeadingWordChars(std::string_view Text);
bool IsWordText(std::string_view Text);
std::string FirstWordAfterBlanks(std::string_view Text);
std::string ReadIdentifier(std::string_view Text);
bool IsBlankText(std::string_view Text);
bool IsIdentifierText(std::string_view Text);
std::string StripEnds(std::string_view Text);
bool IsHTMLTagName(std::string_view Text);
bool AttributeHasValues(std::string_view Text);
bool IsCSSPropertyName(std::string_view Text);
bool IsJSObjectName(std::string_view Text);

// What the checks read: the caret line before the caret, the characters before the caret
// (read backwards from it without copying the document; line breaks are "\r\n"), and for
// the class check the document by 0-based offset (each line break counting two).
class TContextSource {
 public:
  virtual ~TContextSource() = default;
  virtual std::string LineBeforeCaret() const = 0;
  // True when the caret stands beyond the end of its line.
  virtual bool BeyondLineEnd() const = 0;
  // The K-th character before the caret (K from 1: the one next to the caret); false
  // when the text has fewer.
  virtual bool CharBefore(int64_t K, char& C) const = 0;
  // The character at offset P of the whole text, and the text's length.
  virtual char CharAt(int64_t P) const = 0;
  virtual int64_t TextLength() const = 0;
};

// A source over a plain text (tests, fuzzing) with the caret at an offset.
class TTextContextSource : public TContextSource {
 public:
  TTextContextSource(std::string Text, int64_t Caret, int32_t BeyondColumns = 0);
  std::string LineBeforeCaret() const override;
  bool BeyondLineEnd() const override { return FBeyond > 0; }
  bool CharBefore(int64_t K, char& C) const override {
    if (K < 1 || K > FCaret) return false;
    C = FText[size_t(FCaret - K)];
    return true;
  }
  char CharAt(int64_t P) const override { return FText[size_t(P)]; }
  int64_t TextLength() const override { return int64_t(FText.size()); }

 private:
  std::string FText;
  int64_t FCaret;
  int32_t FBeyond;
};

// A source over an edit control's lines and caret. Reading backwards costs the lines
// walked; only the class check's offsets need the lines from the top.
class TEditContextSource : public TContextSource {
 public:
  explicit TEditContextSource(TCustomKlvEdit* Editor);
  std::string LineBeforeCaret() const override;
  bool BeyondLineEnd() const override { return FBeyond; }
  bool CharBefore(int64_t K, char& C) const override;
  char CharAt(int64_t P) const override;
  int64_t TextLength() const override;

 private:
  void NeedLineStarts() const;
  TCustomKlvEdit* FEditor;
  int32_t FCaretLine = 0;  // 0-based
  int64_t FCaretCol = 0;   // characters of the caret line before the caret
  bool FBeyond = false;
  // Backward walk: a line and its start relative to the caret (<= 0).
  mutable int32_t FWalkLine = 0;
  mutable int64_t FWalkStart = 0;
  mutable std::vector<int64_t> FLineStarts;  // absolute, made on demand
  mutable int64_t FLength = -1;
};

std::string FindTagContext(const std::string& LineBefore);
std::string FindAttributeContext(const std::string& LineBefore, bool& HasValues);
bool FindBraceContext(const TContextSource& Src, std::string& BraceWord);
std::string FindCSSPropertyContext(const std::string& LineBefore, bool InBraces);
std::string FindJSObjectContext(const std::string& LineBefore);
std::string FindPreviousWord(const TContextSource& Src);
std::string FindObjectClass(const TContextSource& Src, const TCodeExplorerModel* Explorer);

// The language whose names the global list offers first: the document's, or at the caret
// of a page the script block it stands in.
enum class TScriptLanguage { Markup, JavaScript, PHP, VBScript, Perl, VRML };
// The language of a highlighter by its language name; Markup for any other.
TScriptLanguage ScriptLanguageOfHighlighter(std::string_view LanguageName);
// The nearest script marker before the caret decides ("<script" JavaScript, "<?" PHP,
// "<%" VBScript, and their ends "</script", "?>", "%>" the page itself); without one, the
// document's language.
TScriptLanguage FindScriptLanguage(const TContextSource& Src, TScriptLanguage Document);

struct TCompletionContext {
  TScriptLanguage Language = TScriptLanguage::Markup;
  std::string Tag;
  std::string Attribute;
  bool HasValues = false;
  bool InBraces = false;
  std::string BraceWord;
  std::string CSSProperty;
  std::string JSObject;
  std::string PreviousWord;
  std::string ClassName;
  bool IsNew() const { return PreviousWord == "new"; }
  bool IsInclude() const { return PreviousWord == "include" || PreviousWord == "require"; }
};

// The seven checks in their order.
TCompletionContext FindCompletionContext(const TContextSource& Src, const TCodeExplorerModel* Explorer);
// Whether the popup opens after the last key pressed in the document.
bool CompletionOpens(const TCompletionContext& Ctx, uint16_t LastKey, TShiftState LastShift);

// The explorer's names a popup lists at most, once the explorer holds more than that: then
// only those that begin with what is typed, the first of them in the explorer's order, made
// again as the typed text changes (a big document's explorer holds hundreds of thousands of
// names, which took the window half a second to list and each key a tenth to filter).
inline constexpr size_t kCompletionExplorerNames = 5000;

// What the explorer's names are narrowed to: those that begin with Typed, as the popup
// matches an item's text, at most Limit of them in all.
struct TNamesNarrowing {
  std::string Typed;
  size_t Limit = 0;
  size_t Taken = 0;
  bool Full() const { return Taken >= Limit; }
  // Whether Name is listed (it is then counted).
  bool Takes(std::string_view Name);
};

// Appends to the lists the explorer's names (modes 1 to 5), all or those Narrowing takes.
void CollectCodeExplorerNames(const TCodeExplorerModel* Explorer, int Mode, TStrings* Names, TStrings* Signatures,
                              const std::string& ClassName, TStrings* Members, TNamesNarrowing* Narrowing = nullptr);
// Fills Items and Inserts in the popup's order: explorer classes, members, files and
// addresses, variables and functions, attribute values, tag attributes, CSS, JavaScript
// members, the global list. The popup keeps that order for the items the typed word
// matches, so the global list gives the names of the context's language (its kinds by
// their colour) before the others, each part in its own order: "docu" in a script offers
// the JavaScript object "document" before the SSI names "document_name" and "document_url".
// The explorer's names are all listed while it holds at most Limit; beyond, those that
// begin with Typed, Limit at most, and the result is true: the lists hold only what
// matches Typed.
bool FillCompletion(TStrings* Items, TStrings* Inserts, TCompletionLists& Lists, const TCompletionContext& Ctx,
                    const TCodeExplorerModel* Explorer, const std::string& Typed = std::string(),
                    size_t Limit = kCompletionExplorerNames);

// The open handler: context, fill, decision. Typed: the word being completed. Lists
// narrowed to it are made again by the popup as the typed text changes.
void CompletionExecute(TKlvCompletionProposal* KlvCP, TCompletionLists& Lists, const TCodeExplorerModel* Explorer,
                       uint16_t LastKey, TShiftState LastShift, const std::string& Typed, bool& CanExecute);

// Tidies the text after the insertion of V at the caret of Editor and presses a key
// when the next aid should follow (Post: by default PostKey). True when that key is the
// blank typed inside a tag (at the caret as it returns) to open the tag's attributes.
bool AfterCodeCompletion(TCustomKlvEdit* Editor, const std::string& V,
                         const std::function<void(uint16_t, uint32_t, bool)>& Post = PostKey);
// Takes out the blank that AfterCodeCompletion had typed at column Col of line Line when
// the attributes' popup closed without a choice, so that "<input>" stays as inserted and
// not "<input >": only while the caret stands right after that blank with ">" or "/>"
// after it; the caret then goes past the tag's end. False when nothing was changed.
bool WithdrawTagBlank(TCustomKlvEdit* Editor, int32_t Line, int32_t Col);

}  // namespace klv::aids
