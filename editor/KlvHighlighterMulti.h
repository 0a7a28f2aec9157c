// The multi-language highlighter: a default highlighter scans the text, and each scheme
// names a start and an end regular expression between which another highlighter takes
// over (styles, scripts and PHP code inside HTML). Each line is cut into segments at the
// scheme markers; the markers themselves are drawn with the scheme's marker attribute;
// the states of both highlighters are packed into one range value.
//
// Also the two routines that name every attribute of a highlighter tree uniquely
// (HighlighterFriendlyName, EnumHighlighterAttributes).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "classlib/Component.h"
#include "classlib/Events.h"
#include "editor/KlvEditHighlighter.h"
#include "editor/KlvRegExpr.h"

class TKlvMultiKlv;

// Called before a marker is kept: the handler may move it (StartPos, 1-based), change
// its length or text; a length of 0 or an empty text drops it.
using TOnCheckMarker =
    TDelegate<void(TObject* Sender, int32_t& StartPos, int32_t& MarkerLen, std::string& MarkerText, int32_t Line)>;
// Operation 0 asks for the range (into Range), 1 restores the range given.
using TCustomRangeEvent = TDelegate<void(TObject* Sender, int32_t Operation, TKlvRange& Range)>;

class TScheme : public TCollectionItem {
  KLV_CLASS(TScheme, TCollectionItem)
 public:
  explicit TScheme(TCollection* ACollection);
  ~TScheme() override;

  // Copies the expressions, the highlighter, the marker attribute, the name and
  // CaseSensitive of another scheme.
  void Assign(TPersistent* Source) override;
  std::string GetDisplayName() const override;

  const std::string& GetEndExpr() const { return FEndExpr; }
  // A new, non-empty expression is first checked (CheckRegularExpression); an invalid
  // one raises the reformatted error and the old expression stays.
  void SetEndExpr(const std::string& Value);
  const std::string& GetStartExpr() const { return FStartExpr; }
  void SetStartExpr(const std::string& Value);
  TKlvCustomHighlighter* GetHighlighter() const { return FHighlighter; }
  void SetHighlighter(TKlvCustomHighlighter* Value);
  TKlvHighlighterAttributes* GetMarkerAttri() const { return FMarkerAttri.get(); }
  void SetMarkerAttri(TKlvHighlighterAttributes* Value) { FMarkerAttri->Assign(Value); }
  const std::string& GetSchemeName() const { return FSchemeName; }
  void SetSchemeName(const std::string& Value) { FSchemeName = Value; }
  bool GetCaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool Value);

  TOnCheckMarker OnCheckStartMarker;
  TOnCheckMarker OnCheckEndMarker;

  // The compiled expressions (modifier i on unless CaseSensitive).
  TRegExpr& StartRegExpr();
  TRegExpr& EndRegExpr();

 private:
  friend class TKlvMultiKlv;
  void MarkerAttriChanged(TObject* Sender);
  TKlvMultiKlv* Owner() const;
  std::string Folded(const std::string& S) const;
  void PrepareRegExpr(std::unique_ptr<TRegExpr>& R, const std::string& Expr);

  std::string FEndExpr;
  std::string FStartExpr;
  TKlvCustomHighlighter* FHighlighter = nullptr;
  std::unique_ptr<TKlvHighlighterAttributes> FMarkerAttri;
  std::string FSchemeName;
  bool FCaseSensitive = true;
  std::unique_ptr<TRegExpr> FStartRegExpr;
  std::unique_ptr<TRegExpr> FEndRegExpr;
};

class TSchemes : public TCollection {
  KLV_CLASS(TSchemes, TCollection)
 public:
  explicit TSchemes(TKlvMultiKlv* AOwner);
  TScheme* GetScheme(int32_t Index) const { return static_cast<TScheme*>(GetItem(Index)); }
  TScheme* AddScheme() { return static_cast<TScheme*>(Add()); }
  TPersistent* GetOwner() const override;
  TKlvMultiKlv* MultiOwner() const { return FOwner; }

 protected:
  void Update(TCollectionItem* Item) override;

 private:
  TKlvMultiKlv* FOwner;
};

// One marker of the current line.
struct TMarker {
  int32_t Scheme;
  int32_t StartPos;  // 1-based
  int32_t Len;
  bool IsOpenMarker;
  std::string Text;
};

class TKlvMultiKlv : public TKlvCustomHighlighter {
  KLV_CLASS(TKlvMultiKlv, TKlvCustomHighlighter)
 public:
  explicit TKlvMultiKlv(TComponent* AOwner);
  ~TKlvMultiKlv() override;

  void Loaded() override;

  int32_t GetAttributeCount() const override;
  TKlvHighlighterAttributes* GetAttribute(int32_t Index) const override;
  TKlvHighlighterAttributes* GetDefaultAttribute(int32_t Index) const override;
  TKlvCharSet GetIdentifierChars() const override;
  std::string GetSampleSource() const override { return FSampleSource; }
  void SetSampleSource(const std::string& Value) override { FSampleSource = Value; }
  static std::string GetLanguageName() { return "General Multi-Highlighter"; }

  bool IsEndOfLine() const override;
  TKlvRange GetRange() const override;
  std::string GetTokenText() const override;
  int32_t GetTokenLength() const override { return FRun - 1 - FTokenPos; }
  TKlvHighlighterAttributes* GetTokenAttribute() const override;
  int32_t GetTokenKind() const override;
  int32_t GetTokenPos() const override { return FTokenPos; }
  void NextToken() override;
  void SetLine(std::string_view NewValue, int32_t LineNumber) override;
  void SetRange(TKlvRange Value) override;
  void ResetRange() override;
  bool LoadFromRegistry(HKEY RootKey, const std::string& Key) override;
  bool SaveToRegistry(HKEY RootKey, const std::string& Key) override;

  TKlvCustomHighlighter* GetDefaultHighlighter() const { return FDefaultHighlighter; }
  // Raises Exception "A KlvMultiKlv cannot be its own DefaultHighlighter." for itself.
  void SetDefaultHighlighter(TKlvCustomHighlighter* Value);
  TSchemes* GetSchemes() const { return FSchemes.get(); }
  void SetSchemes(TSchemes* Value) { FSchemes->Assign(Value); }
  const std::string& GetDefaultLanguageName() const { return FDefaultLanguageName; }
  void SetDefaultLanguageName(const std::string& Value) { FDefaultLanguageName = Value; }
  const TCustomRangeEvent& GetOnCustomRange() const { return FOnCustomRange; }
  void SetOnCustomRange(const TCustomRangeEvent& Value);

  // The markers found in the current line.
  const std::vector<TMarker>& Markers() const { return FMarkers; }
  // The index of the scheme in charge (-1: the default highlighter).
  int32_t CurrentScheme() const { return FCurrScheme; }

  // Compiles Expr with a temporary engine; a compilation error is raised again as
  // "\"<expr>\" is not a valid Regular Expression.\rError (pos <n>): <text>".
  static void CheckRegularExpression(const std::string& Expr);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TScheme;
  friend class TSchemes;
  enum TRangeLayout { rlDefault, rlNested, rlCustom };
  struct TPackedState {
    int32_t Scheme;
    TKlvRange SchemeRange;
    TKlvRange DefaultRange;
    bool operator<(const TPackedState& O) const {
      return std::tie(Scheme, SchemeRange, DefaultRange) < std::tie(O.Scheme, O.SchemeRange, O.DefaultRange);
    }
  };

  int32_t UseCount(TKlvCustomHighlighter* H) const;
  void Link(TKlvCustomHighlighter* H);
  void Unlink(TKlvCustomHighlighter* H);
  void SchemeChanged(TCollectionItem* Item);
  void UpdateRangeLayout();
  // The highlighter of the current scheme, else the default one (kept up to date).
  TKlvCustomHighlighter* InCharge() const { return FInCharge; }
  void UpdateInCharge();
  void SetCurrentScheme(int32_t Scheme);
  bool SchemeUsable(const TScheme* S) const;
  // The match of R in Text: false for none and for an empty match (an expression that
  // matches the empty string would otherwise never move on).
  static bool Find(TRegExpr& R, std::string_view Text, int32_t& Pos, int32_t& Len);
  void AddMarker(int32_t Scheme, int32_t StartPos, int32_t Len, std::string_view Text, bool IsOpen);
  // The text of the segment that starts at the 1-based run position.
  std::string_view Segment(int32_t From) const;

  TRangeLayout FRangeLayout = rlDefault;
  std::string FDefaultLanguageName;
  std::vector<TMarker> FMarkers;
  int32_t FMarker = -1;  // the marker that is the current token, -1 for none
  int32_t FNextMarker = 0;
  int32_t FCurrScheme = -1;
  TKlvRange FSavedRange = 0;  // the default highlighter's range at the last opening marker
  TCustomRangeEvent FOnCustomRange;
  std::unique_ptr<TSchemes> FSchemes;
  TKlvCustomHighlighter* FDefaultHighlighter = nullptr;
  TKlvCustomHighlighter* FInCharge = nullptr;
  std::string_view FLine;
  int32_t FLineNumber = 0;
  int32_t FTokenPos = 0;  // 0-based
  int32_t FRun = 1;       // 1-based, the position after the current token
  std::string FSampleSource;
  // States that do not fit the packed layout, by the index their range value names;
  // one table for the process, so the value means the same in every instance.
  struct TOverflowTable {
    std::vector<TPackedState> States;
    std::map<TPackedState, uint32_t> Index;
  };
  static TOverflowTable& Overflow();
};

// The short name of a highlighter class: without a leading "T" (or "TKlv" or "TSyn", the
// prefix of older class names, in any case) and a trailing "Klv" in any case:
// TKlvHTMLKlv gives HTML.
std::string HighlighterFriendlyName(const std::string& ClassName);

// Called for every attribute with its unique name ("HTML1.Comment"); false stops.
using TEnumHighlighterAttrCallback =
    TDelegate<bool(TKlvCustomHighlighter* Highlighter, TKlvHighlighterAttributes* Attri, const std::string& UniqueName,
                   const std::vector<void*>& Params)>;
// Walks every attribute of Highlighter and, for a multi-language highlighter, of its
// default highlighter, its schemes' markers and its schemes' highlighters. With
// SkipDuplicates a highlighter reached twice is enumerated once.
bool EnumHighlighterAttributes(TKlvCustomHighlighter* Highlighter, bool SkipDuplicates,
                               const TEnumHighlighterAttrCallback& Callback, const std::vector<void*>& Params);
