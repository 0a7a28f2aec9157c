// The small highlighter the editor's tests share. Tokens: identifiers (letters, digits,
// '_' and the letters of the code page's upper half), runs of blanks, "strings" (for a
// highlighter made WithStrings), "/* ... */" comments that may span lines, and any other
// single byte (a NUL byte too) a symbol. Inside a comment the range is CommentRange; a line
// that neither opens nor closes a comment keeps the range it was given, whatever its value.
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/KlvEditHighlighter.h"
#include "platform/win32.h"

namespace {

enum TTestTokenKind { tkIdentifier, tkSpace, tkComment, tkSymbol, tkString };

class TTestKlv : public TKlvCustomHighlighter {
  KLV_CLASS(TTestKlv, TKlvCustomHighlighter)
 public:
  enum TStrings { NoStrings, WithStrings };

  // Prefix starts every attribute's name, so that several of these can share a list.
  explicit TTestKlv(TComponent* AOwner, TStrings Strings = NoStrings, const std::string& Prefix = "")
      : TKlvCustomHighlighter(AOwner), FStrings(Strings == WithStrings) {
    Comment = new TKlvHighlighterAttributes(Prefix + "Comment");
    Comment->SetForeground(clGreen);
    Comment->SetStyle(TFontStyles{fsItalic});
    Identifier = new TKlvHighlighterAttributes(Prefix + "Identifier");
    Space = new TKlvHighlighterAttributes(Prefix + "Space");
    Symbol = new TKlvHighlighterAttributes(Prefix + "Symbol");
    Symbol->SetForeground(clRed);
    for (TKlvHighlighterAttributes* A : {Symbol, Comment, Space, Identifier}) AddAttribute(A);
    if (FStrings) {
      Str = new TKlvHighlighterAttributes(Prefix + "String");
      Str->SetForeground(clRed);
      Str->SetBackground(clYellow);
      AddAttribute(Str);
    }
    SetAttributesOnChange(
        MakeEvent(static_cast<TKlvCustomHighlighter*>(this), &TKlvCustomHighlighter::NotifyAttrChange));
    SetDefaultFilter("Test files (*.tst)|*.tst");
  }
  static std::string GetLanguageName() { return "Test"; }

  TKlvHighlighterAttributes* GetDefaultAttribute(int32_t Index) const override {
    switch (Index) {
      case DefaultAttrComment: return Comment;
      case DefaultAttrIdentifier: return Identifier;
      case DefaultAttrString: return Str;
      case DefaultAttrWhitespace: return Space;
      case DefaultAttrSymbol: return Symbol;
      default: return nullptr;
    }
  }
  std::string GetSampleSource() const override { return FSample; }
  void SetSampleSource(const std::string& Value) override { FSample = Value; }

  bool IsEndOfLine() const override { return FTokenPos >= FLine.size(); }
  TKlvRange GetRange() const override { return FRange; }
  void SetRange(TKlvRange Value) override { FRange = Value; }
  void ResetRange() override { FRange = 0; }
  std::string GetTokenText() const override { return std::string(FLine.substr(FTokenPos, FRun - FTokenPos)); }
  TKlvHighlighterAttributes* GetTokenAttribute() const override {
    switch (FKind) {
      case tkComment: return Comment;
      case tkIdentifier: return Identifier;
      case tkSpace: return Space;
      case tkString: return Str;
      default: return Symbol;
    }
  }
  int32_t GetTokenKind() const override { return FKind; }
  int32_t GetTokenPos() const override { return static_cast<int32_t>(FTokenPos); }
  void SetLine(std::string_view NewValue, int32_t) override {
    ++Scans;
    FLine = KeepLine(NewValue);
    FRun = 0;
    Scan();
  }
  void NextToken() override { Scan(); }

  TKlvHighlighterAttributes *Comment, *Identifier, *Space, *Symbol;
  TKlvHighlighterAttributes* Str = nullptr;  // WithStrings only
  // The range inside a comment: another value makes a highlighter whose stored ranges
  // mean nothing to one with the first.
  TKlvRange CommentRange = 1;
  // Lines scanned so far.
  int Scans = 0;

 private:
  static bool IsIdent(char C) {
    const auto B = static_cast<unsigned char>(C);
    return std::isalnum(B) || C == '_' || B >= 0xC0;
  }
  void Scan() {
    FTokenPos = FRun;
    if (FRun >= FLine.size()) return;
    const char C = FLine[FRun];
    if (FRange == CommentRange || FLine.substr(FRun, 2) == "/*") {
      FKind = tkComment;
      const size_t End = FLine.find("*/", FRange == CommentRange ? FRun : FRun + 2);
      FRange = End == std::string_view::npos ? CommentRange : 0;
      FRun = End == std::string_view::npos ? FLine.size() : End + 2;
    } else if (FStrings && C == '"') {
      FKind = tkString;
      const size_t End = FLine.find('"', FRun + 1);
      FRun = End == std::string_view::npos ? FLine.size() : End + 1;
    } else if (C == ' ') {
      FKind = tkSpace;
      while (FRun < FLine.size() && FLine[FRun] == ' ') ++FRun;
    } else if (IsIdent(C)) {
      FKind = tkIdentifier;
      while (FRun < FLine.size() && IsIdent(FLine[FRun])) ++FRun;
    } else {
      FKind = tkSymbol;
      ++FRun;
    }
  }

  const bool FStrings;
  std::string_view FLine;
  size_t FTokenPos = 0, FRun = 0;
  TTestTokenKind FKind = tkSymbol;
  TKlvRange FRange = 0;
  std::string FSample;
};
KLV_CLASS_IMPL(TTestKlv)

}  // namespace
