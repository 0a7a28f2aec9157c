// The multi-language highlighter: a default highlighter scans the text, and each scheme
// names a start and an end regular expression between which another highlighter takes
// over (styles, scripts and PHP code inside HTML). Each line is cut into segments at the
// scheme markers; the markers themselves are drawn with the scheme's marker attribute;
// the states of both highlighters are packed into one range value.
//
// Also the two routines that name every attribute of a highlighter tree uniquely
// (HighlighterFriendlyName, EnumHighlighterAttributes).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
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

  // A marker expression made ready for searching: compiled on first use (modifier i on
  // unless CaseSensitive), with what its text tells about it.
  struct TMarkerExpr {
    std::unique_ptr<TRegExpr> Regex;
    // It may test what stands before the place its match starts (a start anchor, a word
    // boundary): its matches then depend on where the searched text begins, not only on
    // the text from there on. Read from the expression's text, erring towards true.
    bool LooksBehind = false;
    // A plain text without operators, searched without the matcher: Text, with Alt
    // holding each character's other case where the case does not count (else the
    // character itself), as the matcher compares.
    bool Literal = false;
    std::string Text, Alt;
    // How far a window of the text's length may move on, by the byte under its last
    // place: the text's length for a byte the text lacks (at most 255).
    std::array<uint8_t, 256> Shift{};
  };
  const TMarkerExpr& StartMarker() {
    if (!FStartMarker.Regex) Prepare(FStartMarker, FStartExpr);
    return FStartMarker;
  }
  const TMarkerExpr& EndMarker() {
    if (!FEndMarker.Regex) Prepare(FEndMarker, FEndExpr);
    return FEndMarker;
  }
  TRegExpr& StartRegExpr() { return *StartMarker().Regex; }
  TRegExpr& EndRegExpr() { return *EndMarker().Regex; }
  static bool LooksBehind(std::string_view Expr);
  // The text a plain expression matches (backslash escapes of punctuation included);
  // false for an expression with operators, character escapes or a zero byte.
  static bool LiteralText(std::string_view Expr, std::string& Text);

 private:
  friend class TKlvMultiKlv;
  void MarkerAttriChanged(TObject* Sender);
  TKlvMultiKlv* Owner() const;
  std::string Folded(const std::string& S) const;
  void Prepare(TMarkerExpr& M, const std::string& Expr);

  std::string FEndExpr;
  std::string FStartExpr;
  TKlvCustomHighlighter* FHighlighter = nullptr;
  std::unique_ptr<TKlvHighlighterAttributes> FMarkerAttri;
  std::string FSchemeName;
  bool FCaseSensitive = true;
  TMarkerExpr FStartMarker;
  TMarkerExpr FEndMarker;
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

// One marker of the current line. Its text is the line's from StartPos for Len bytes
// (the text a check handler leaves only decides whether the marker is kept), so it is
// not copied: a line of markers costs a few bytes per marker.
struct TMarker {
  int32_t Scheme;
  int32_t StartPos;  // 1-based
  int32_t Len;
  bool IsOpenMarker;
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
  // A scan resumes inside a line where every marker is a plain text without a check
  // handler, the range is packed the default way, and the default highlighter and the
  // schemes' highlighters are languages that resume.
  bool CanResume() const override;
  std::unique_ptr<TKlvLineScan> NewLineScan() override;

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
  // The states kept in the table of states beyond the packed layout (one for each
  // distinct combination of scheme, scheme range and default range met).
  static size_t OverflowStateCount() { return Overflow().States.size(); }

  // Compiles Expr with a temporary engine; a compilation error is raised again as
  // "\"<expr>\" is not a valid Regular Expression.\rError (pos <n>): <text>".
  static void CheckRegularExpression(const std::string& Expr);

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override;

 private:
  friend class TScheme;
  friend class TSchemes;
  friend class TKlvMultiLineScan;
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
  // The search of one marker expression through the current line. The line is the
  // expression's input once, and the first match found from an origin is also the first
  // from every later origin up to its start, so the markers of a line cost one pass over
  // it. Each expression has a budget of matcher steps per line; a search that exhausts
  // it, or that fails in any other way, finds nothing for the rest of the line.
  struct TMarkerSearch {
    bool LineIsInput = false;
    int32_t From = -1;  // the origin of the remembered result, -1 for none
    int32_t Pos = -1;   // the first match at or after From, 0-based, -1 for none
    int32_t Len = 0;
    int64_t Budget = 0;
  };
  // The first match of M at or after Origin (0-based) in the line: false for none, for
  // an empty match (an expression that matches the empty string would otherwise never
  // move on) and for a search that ran out of budget. An expression that looks behind
  // its start sees the rest of the line as a text of its own.
  bool FindMarker(TMarkerSearch& S, const TScheme::TMarkerExpr& M, int32_t Origin, int32_t& Pos, int32_t& Len) {
    // The remembered result holds while the origin has not passed its match.
    if (M.LooksBehind || S.From < 0 || S.From > Origin || (S.Pos >= 0 && S.Pos < Origin)) Search(S, M, Origin);
    if (S.Pos < 0 || S.Len <= 0) return false;
    Pos = S.Pos;
    Len = S.Len;
    return true;
  }
  void Search(TMarkerSearch& S, const TScheme::TMarkerExpr& M, int32_t Origin);
  void AddMarker(int32_t Scheme, int32_t StartPos, int32_t Len, bool IsOpen);
  // The text of the segment that starts at the 1-based run position.
  std::string_view Segment(int32_t From) const;

  TRangeLayout FRangeLayout = rlDefault;
  std::string FDefaultLanguageName;
  std::vector<TMarker> FMarkers;
  // Each scheme's searches through the current line.
  struct TSchemeSearch {
    TScheme* Scheme;
    bool Usable;
    bool CheckStart, CheckEnd;  // a check handler is set
    TMarkerSearch Start, End;
  };
  std::vector<TSchemeSearch> FSearches;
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
  int32_t FTokenPos = 0;         // 0-based
  int32_t FRun = 1;              // 1-based, the position after the current token
  bool FSegmentStarted = false;  // the highlighter in charge has had the line's first segment
  int32_t FSegmentBase = 0;      // where the segment in hand starts in the line (0-based)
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
