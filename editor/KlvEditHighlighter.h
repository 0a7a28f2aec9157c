// The highlighter interface: a highlighter scans one line at a time into tokens, gives
// each token an attribute (colours and font style), and keeps a 32-bit range state
// between lines. The edit control, the printer and the exporters colour text through
// these virtual operations alone. Attributes are named, stored in the registry under
// their names, and tell their highlighter when they change; the highlighter fans that
// out through a chain of handlers.
//
// Lines are bytes and may hold NUL: SetLine takes a view with its length, and a
// highlighter keeps its own copy of the line (KeepLine) because the caller's text may
// be changed or freed while the highlighter still answers token queries.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/Scopes.h"
#include "classlib/Component.h"
#include "editor/KlvEditMiscClasses.h"
#include "editor/KlvEditMiscProcs.h"
#include "platform/win32_registry.h"

class TRegistry;
class TStrings;
class TStringList;

// The range state a highlighter keeps between lines; 0 for one that keeps none.
using TKlvRange = uint32_t;

class TKlvHighlighterAttributes;

// A place inside a line from which a scan can go on, and everything a highlighter knows
// there: a scan resumed from it gives the same tokens as one from the line's start. Pos
// is where the next token starts (0-based in the line); the language scanner's words and
// text are its state there, Own the words of a highlighter that hands pieces of the line
// to languages (the multi-language one). Own[2] is the end of something in the line
// before Pos (0 for none), which moves with the text when the line is edited. Fresh: the
// start of a line (or of the piece a language gets), before its first token, where what
// SetLine does first still applies (an empty token at the start is another place).
struct TKlvScanPoint {
  int32_t Pos = 0;
  bool Fresh = false;
  std::array<int32_t, 4> Own{};
  std::array<int32_t, 3> Lang{};
  std::shared_ptr<const std::string> Text;
  // The same place and state (texts compared by content).
  bool SameAs(const TKlvScanPoint& O) const {
    if (Pos != O.Pos || Fresh != O.Fresh || Own != O.Own || Lang != O.Lang) return false;
    if (!Text || !O.Text) return !Text && !O.Text;
    return *Text == *O.Text;
  }
};

// ---- Attributes -------------------------------------------------------------------------

class TKlvHighlighterAttributes : public TPersistent {
  KLV_CLASS(TKlvHighlighterAttributes, TPersistent)
 public:
  // Background and Foreground clNone, Style empty; the name is fixed from here on.
  explicit TKlvHighlighterAttributes(const std::string& AName);

  // From another attribute: its name, then its colours and style (AssignColorAndStyle);
  // anything else goes to the persistent base (a conversion error).
  void Assign(TPersistent* Source) override;
  // Calls OnChange with this attribute as sender when one is set.
  virtual void Changed();
  // Reads the attribute from colour settings in one of the two older layouts (see the
  // .cpp). True only when the attribute was set; any failure leaves it unchanged.
  virtual bool LoadFromEditorRegistry(HKEY RootKey, const std::string& AttrKey, const std::string& AttrName,
                                      bool OldStyle);

  // Copies Background, Foreground and Style, and runs Changed once when any differed.
  void AssignColorAndStyle(TKlvHighlighterAttributes* Source);
  // The current values become the defaults that decide what is stored.
  void SaveDefaults();
  bool IsBackgroundNonDefault() const { return FBackground != FBackgroundDefault; }
  bool IsForegroundNonDefault() const { return FForeground != FForegroundDefault; }
  bool IsStyleNonDefault() const { return FStyle != FStyleDefault; }

  // Reg's current key is the highlighter's key; the attribute lives in the subkey of
  // its name with the integer values "Background", "Foreground" and "Style". Reg is
  // back on the highlighter's key afterwards. Loading: false when the subkey cannot be
  // opened or a value is not an integer (that property then stays as it was).
  bool LoadFromRegistry(TRegistry* Reg);
  bool SaveToRegistry(TRegistry* Reg);

  const std::string& GetName() const { return FName; }
  TColor GetBackground() const { return FBackground; }
  void SetBackground(TColor Value);
  TColor GetForeground() const { return FForeground; }
  void SetForeground(TColor Value);
  TFontStyles GetStyle() const { return FStyle; }
  void SetStyle(TFontStyles Value);
  // The style as its bits: bold 1, italic 2, underline 4, strike-out 8.
  int32_t GetIntegerStyle() const { return klv::editor::FontStylesToInt(FStyle); }

  TNotifyEvent OnChange;

 private:
  TColor FBackground = clNone;
  TColor FBackgroundDefault = clNone;
  TColor FForeground = clNone;
  TColor FForegroundDefault = clNone;
  std::string FName;
  TFontStyles FStyle;
  TFontStyles FStyleDefault;
};

// ---- Highlighters ------------------------------------------------------------------------

// Kinds asked of GetDefaultAttribute.
constexpr int32_t DefaultAttrComment = 0;
constexpr int32_t DefaultAttrIdentifier = 1;
constexpr int32_t DefaultAttrKeyword = 2;
constexpr int32_t DefaultAttrString = 3;
constexpr int32_t DefaultAttrWhitespace = 4;
constexpr int32_t DefaultAttrSymbol = 5;

enum TKlvHighlighterCapability { hcUserSettings, hcRegistry };
using TKlvHighlighterCapabilities = TSet<TKlvHighlighterCapability>;

// Class-level operations of a highlighter class, reached through its class reference.
class TKlvHighlighterClassOps {
 public:
  virtual ~TKlvHighlighterClassOps() = default;
  virtual std::string GetLanguageName() const = 0;
  virtual TKlvHighlighterCapabilities GetCapabilities() const = 0;
};

// The metaclass of every highlighter class: the class library's metaclass plus the
// class-level operations, taken from the static GetLanguageName / GetCapabilities of
// the class (or of the nearest base that declares them).
template <class T>
class TKlvHighlighterMeta : public klv::classlib::TMetaClassOf<T>, public TKlvHighlighterClassOps {
 public:
  using klv::classlib::TMetaClassOf<T>::TMetaClassOf;
  std::string GetLanguageName() const override { return T::GetLanguageName(); }
  TKlvHighlighterCapabilities GetCapabilities() const override { return T::GetCapabilities(); }
};

// The class-level operations of a highlighter class (nullptr for another class).
const TKlvHighlighterClassOps* HighlighterClassOps(TClass AClass);

namespace klv::editor {
// The attribute list and the attribute-change chain of a highlighter. A base placed
// before the component base, so that both outlive the component's destruction: the
// components told then that the highlighter goes away may still unhook themselves.
class THighlighterCore {
 protected:
  THighlighterCore();
  ~THighlighterCore();
  THighlighterCore(const THighlighterCore&) = delete;
  THighlighterCore& operator=(const THighlighterCore&) = delete;
  // Frees every attribute (last to first) and empties the list.
  void FreeAttributeObjects();

  TStringList* FAttributes;
  TKlvNotifyEventChain FAttrChangeHooks{nullptr};
};
}  // namespace klv::editor

class TKlvCustomHighlighter : private klv::editor::THighlighterCore, public TComponent {
  KLV_CLASS(TKlvCustomHighlighter, TComponent)
 public:
  template <class T>
  using TMetaOf = TKlvHighlighterMeta<T>;

  explicit TKlvCustomHighlighter(TComponent* AOwner);
  ~TKlvCustomHighlighter() override;

  // From another highlighter: attributes with equal names, the sample source when the
  // source is of this class, the word-break set, DefaultFilter and Enabled.
  void Assign(TPersistent* Source) override;
  // After a stored description was read: fires the attribute-change chain once.
  void Loaded() override;

  // The attribute list, in name order.
  virtual int32_t GetAttributeCount() const;
  // nullptr for a negative index or one at or beyond the count.
  virtual TKlvHighlighterAttributes* GetAttribute(int32_t Index) const;
  // The attribute for a DefaultAttr* kind; nullptr for kinds the highlighter lacks.
  virtual TKlvHighlighterAttributes* GetDefaultAttribute(int32_t Index) const = 0;
  virtual std::string GetDefaultFilter() const { return FDefaultFilter; }
  // Codes 33 to 255 unless the language says otherwise.
  virtual TKlvCharSet GetIdentifierChars() const;
  virtual std::string GetSampleSource() const { return ""; }
  virtual bool IsDefaultFilterStored() const { return true; }
  virtual void SetDefaultFilter(const std::string& Value) { FDefaultFilter = Value; }
  virtual void SetSampleSource(const std::string& Value) {}
  virtual void SetWordBreakChars(const TKlvCharSet& AChars) { FWordBreakChars = AChars; }

  // Class-level operations (each highlighter class declares its own static versions).
  static TKlvHighlighterCapabilities GetCapabilities() { return {hcRegistry}; }
  static std::string GetLanguageName() { return "<Unknown>"; }

  // The scanning protocol: ResetRange before the first line, SetRange with the stored
  // state before any other; SetLine; until IsEndOfLine read the token (GetTokenPos,
  // GetTokenText, GetTokenAttribute, GetTokenKind) and call NextToken; GetRange is the
  // state at the end of the line.
  virtual bool IsEndOfLine() const = 0;
  virtual TKlvRange GetRange() const { return 0; }
  virtual std::string GetTokenText() const = 0;
  // The current token's length; highlighters that can answer without building the
  // text override it.
  virtual int32_t GetTokenLength() const { return static_cast<int32_t>(GetTokenText().size()); }
  virtual TKlvHighlighterAttributes* GetTokenAttribute() const = 0;
  virtual int32_t GetTokenKind() const = 0;
  // 0-based start of the current token in the line.
  virtual int32_t GetTokenPos() const = 0;
  virtual bool IsKeyword(const std::string& AKeyword) const { return false; }
  virtual void NextToken() = 0;
  // Starts scanning a line (its bytes, NUL included) at its first token. NewValue is
  // valid only during the call: keep the line with KeepLine.
  virtual void SetLine(std::string_view NewValue, int32_t LineNumber) = 0;
  // SetLine on text that the caller keeps alive and unchanged until the next line is set,
  // and that is followed by a NUL byte as a std::string's text is (scanners read the byte
  // after the line): the highlighter reads it in place instead of copying it. For the
  // multi-language highlighter handing a language the end of its own copy of a line.
  void SetLineBorrowed(std::string_view NewValue, int32_t LineNumber) {
    TScopedValue Borrow(FBorrowLine, true);
    SetLine(NewValue, LineNumber);
  }
  virtual void SetRange(TKlvRange Value) {}
  virtual void ResetRange() {}

  // Resuming a scan inside a line (for very long lines, whose every keystroke would
  // otherwise rescan them whole). A highlighter that CanResume keeps its whole state
  // between tokens in a TKlvScanPoint: SaveScanState gives the state after the current
  // token, RestoreScanState takes it back, and ResumeLine starts scanning NewValue at
  // the token that starts at Pos with that state. A scan resumed at a Fresh point at Pos
  // 0 is the scan of a line from its start (what SetLine does).
  virtual bool CanResume() const { return false; }
  virtual void SaveScanState(TKlvScanPoint& P) const {}
  virtual void RestoreScanState(const TKlvScanPoint& P) {}
  // (Asked only of a highlighter that CanResume; one that cannot starts at the line's start.)
  virtual void ResumeLine(std::string_view NewValue, int32_t LineNumber, int32_t Pos, const TKlvScanPoint& P) {
    SetLine(NewValue, LineNumber);
  }
  // A place inside the current token (At, 0-based in the line set, after the token's
  // start and before its end) from which a scan resumed with P gives the rest of the token,
  // drawn alike, and then what this scan gives: so that a token of megabytes (a run of
  // text, a comment) need not be scanned whole to go on inside it. False where the token
  // cannot be cut there.
  virtual bool SplitTokenAt(int32_t At, TKlvScanPoint& P) const { return false; }
  // ResumeLine on text kept as SetLineBorrowed asks.
  void ResumeLineBorrowed(std::string_view NewValue, int32_t LineNumber, int32_t Pos, const TKlvScanPoint& P) {
    TScopedValue Borrow(FBorrowLine, true);
    ResumeLine(NewValue, LineNumber, Pos, P);
  }
  // A scan of whole lines that can start at a TKlvScanPoint; nullptr when this
  // highlighter cannot resume.
  virtual std::unique_ptr<class TKlvLineScan> NewLineScan();
  virtual bool UseUserSettings(int32_t SettingIndex) { return false; }
  // Empties the list.
  virtual void EnumUserSettings(TStrings* Settings);
  // Loads every attribute from the key's subkeys; false when the key cannot be opened
  // (nothing changes) or any attribute failed (the others are still loaded).
  virtual bool LoadFromRegistry(HKEY RootKey, const std::string& Key);
  // Saves every attribute, creating the key when missing.
  virtual bool SaveToRegistry(HKEY RootKey, const std::string& Key);

  // Adds an attribute (owned from here on); a second one of the same name raises the
  // string list's duplicate error and the attribute is freed.
  void AddAttribute(TKlvHighlighterAttributes* AAttrib);
  // Every attribute, last to first: OnChange = AEvent, then SaveDefaults.
  void SetAttributesOnChange(const TNotifyEvent& AEvent);
  // Fires the attribute-change chain with Sender (nullptr allowed), except while the
  // component is being loaded.
  void NotifyAttrChange(TObject* Sender);
  void HookAttrChange(const TNotifyEvent& ANotifyEvent) { FAttrChangeHooks.Add(ANotifyEvent); }
  void UnhookAttrChange(const TNotifyEvent& ANotifyEvent) { FAttrChangeHooks.Remove(ANotifyEvent); }
  // NextToken until IsEndOfLine.
  void SkipToEol();
  // GetLanguageName of this object's own class.
  std::string LanguageName() const;
  // Frees every attribute (last to first) and empties the list.
  void FreeAttributes();

  bool GetEnabled() const { return FEnabled; }
  // On a change fires the attribute-change chain once with no sender.
  void SetEnabled(bool Value);
  const TKlvCharSet& GetWordBreakChars() const { return FWordBreakChars; }
  TKlvCharSet WordBreakChars() const { return FWordBreakChars; }
  // The attribute of that name (letter case ignored), or nullptr.
  TKlvHighlighterAttributes* FindAttribute(const std::string& AName) const;

 protected:
  // Copies the line into the highlighter and returns a view of the copy, valid until
  // the next KeepLine.
  std::string_view KeepLine(std::string_view NewValue) {
    if (FBorrowLine) {
      if (FLineCopy.capacity() > 64) std::string().swap(FLineCopy);  // a copy of a long line goes
      return NewValue;
    }
    FLineCopy.assign(NewValue.data(), NewValue.size());
    return FLineCopy;
  }

 private:
  bool FEnabled = true;
  TKlvCharSet FWordBreakChars;
  std::string FDefaultFilter;
  std::string FLineCopy;
  bool FBorrowLine = false;  // inside SetLineBorrowed
};

// The default word-break characters: ! " ' ( ) * + , - . / : ; = ? [ \ ] ^ { | }
TKlvCharSet KlvDefaultWordBreakChars();

// ---- Highlighter class list -------------------------------------------------------------

class TKlvHighlighterList : public TObject {
  KLV_CLASS(TKlvHighlighterList, TObject)
 public:
  int32_t Count() const { return static_cast<int32_t>(FHighlighters.size()); }
  TClass Items(int32_t Index) const;
  int32_t IndexOf(TClass AClass) const;
  void Add(TClass AClass) { FHighlighters.push_back(AClass); }

 private:
  std::vector<TClass> FHighlighters;
};

// The process-wide list of registered highlighter classes.
TKlvHighlighterList* GetPlaceableHighlighters();
// Appends the class unless it is already registered.
void RegisterHighlighterClass(TClass AClass);

// ---- Scans resumed inside long lines ----------------------------------------------------

// The tokens of one line from a place inside it, for highlighters that CanResume. The
// line is read in place (it must stay alive and unchanged during the scan) and only a
// window of it is copied at a time, so that a scan of a few kilobytes in a line of
// megabytes costs a few kilobytes.
class TKlvLineScan {
 public:
  virtual ~TKlvLineScan() = default;
  // What the scan needs to know of the whole line besides a point (the multi-language
  // highlighter: where each scheme's start marker stands last), computed once, and kept
  // up to date through an edit that replaced [Prefix, OldEnd) by [Prefix, NewEnd) of the
  // new Line: false when the edit changed them so that the line must be scanned again.
  virtual void LineFacts(std::string_view Line, std::vector<int32_t>& Facts) { Facts.clear(); }
  virtual bool UpdateFacts(std::string_view Line, std::vector<int32_t>& Facts, int32_t Prefix, int32_t OldEnd,
                           int32_t NewEnd) {
    return true;
  }
  // The point at the start of a line that follows the range Before (Reset: the first line).
  virtual void StartPoint(bool Reset, TKlvRange Before, TKlvScanPoint& P) = 0;
  // Starts at P (the line start's point or one Save gave on the same text before it).
  virtual void Resume(std::string_view Line, const std::vector<int32_t>& Facts, int32_t LineNumber,
                      const TKlvScanPoint& P) = 0;
  virtual bool AtEnd() const = 0;
  virtual int32_t TokenPos() const = 0;
  virtual int32_t TokenLength() const = 0;
  virtual TKlvHighlighterAttributes* TokenAttribute() const = 0;
  virtual void Next() = 0;
  // The point after the current token; false where a scan cannot go on from there.
  virtual bool Save(TKlvScanPoint& P) const = 0;
  // The point at Pos inside the current token (see SplitTokenAt); false where there is none.
  virtual bool SaveInside(int32_t Pos, TKlvScanPoint& P) const { return false; }
  // The range at the end of the line (once AtEnd).
  virtual TKlvRange Range() const = 0;
};

namespace klv::editor {

// A language highlighter over a piece of a line that is not ended by a NUL byte: it gets
// a copy of a window of the piece from a few bytes before the place to start (what its
// scanner may look back at) to some way past it, and a new window whenever a token comes
// near the end of one that is not the piece's end (it could have been cut there). The
// piece's end may be found lazily: EndWithin(Bound) gives it when it lies at or before
// Bound, else -1.
class TKlvWindowScan {
 public:
  using TEndWithin = int32_t (*)(void* Ctx, int32_t Bound);
  void Start(TKlvCustomHighlighter* H, std::string_view Piece, TEndWithin EndWithin, void* Ctx, int32_t LineNumber,
             int32_t Pos, const TKlvScanPoint& State);
  bool AtEnd() const { return FSplit < 0 && FH->IsEndOfLine(); }
  int32_t TokenPos() const { return FBase + FH->GetTokenPos(); }
  // A token cut short at the window's end is handed out in pieces where its language can
  // cut it (each piece drawn as the token).
  int32_t TokenLength() const { return FSplit >= 0 ? FSplit - TokenPos() : FH->GetTokenLength(); }
  int32_t TokenEnd() const { return TokenPos() + TokenLength(); }
  TKlvHighlighterAttributes* TokenAttribute() const { return FH->GetTokenAttribute(); }
  TKlvCustomHighlighter* Highlighter() const { return FH; }
  void Next();
  // The state after the current token (or piece), and at Pos inside it.
  void SaveState(TKlvScanPoint& P) const;
  bool SaveInside(int32_t Pos, TKlvScanPoint& P) const;

  // The bytes copied before the start (the scanners look back three at most, and over
  // backslashes, which the window's start never is), the trust margin at a cut end,
  // and the size of a first window.
  static constexpr int32_t LookBehind = 16;
  static constexpr int32_t LookAhead = 64;
  static int32_t WindowSize;  // changeable by tests

 private:
  void Open(int32_t Pos, const TKlvScanPoint& State, int32_t Size);
  void Check();

  TKlvCustomHighlighter* FH = nullptr;
  std::string_view FPiece;
  TEndWithin FEndWithin = nullptr;
  void* FCtx = nullptr;
  int32_t FLineNumber = 0;
  std::string FBuf;
  int32_t FBase = 0;  // the piece's position of the window's first byte
  int32_t FEnd = 0;   // the piece's position after the window's last byte
  bool FCut = false;  // the window ends before the piece does
  TKlvScanPoint FOpenState;
  int32_t FOpenPos = 0, FSize = 0;
  int32_t FTokens = 0;  // the tokens scanned in this window before the current one
  int32_t FSplit = -1;  // where the current piece of a cut token ends, -1 for none
  TKlvScanPoint FSplitState;
  TKlvScanPoint FPrev;  // the state at the current token's start, late in a cut window
  int32_t FPrevPos = -1;
};

}  // namespace klv::editor
