/*
 * Provides the common base of syntax highlighters: named colour and style attributes, their
 * registry storage, change notices, and scans that resume inside long lines. Attribute setters
 * call OnChange on a real change, while a highlighter's NotifyAttrChange fires its chain of hooked
 * handlers unless the component is loading. Registry loops rely on each attribute putting the
 * shared registry object back on the highlighter's key. For long lines, NewLineScan wraps the
 * highlighter in a scan that feeds it copied windows: Start opens one, Check decides whether the
 * current token can stand, and Next advances or opens another.
 */
#include "editor/KlvEditHighlighter.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>

#include "classlib/Registry.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"

using klv::editor::FontStylesToInt;
using klv::editor::IntToFontStyles;

// ---- TKlvHighlighterAttributes ----------------------------------------------------------

KLV_CLASS_IMPL(TKlvHighlighterAttributes)

TKlvHighlighterAttributes::TKlvHighlighterAttributes(const std::string& AName) : FName(AName) {
  // Both fields already start as clNone in the class, so these two calls return early and Changed
  // does not run during construction.
  SetBackground(clNone);
  SetForeground(clNone);
}

void TKlvHighlighterAttributes::Assign(TPersistent* Source) {
  if (auto* Src = dynamic_cast<TKlvHighlighterAttributes*>(Source)) {
    // The name is copied without counting as a change: Changed runs only if a colour or the style
    // differs.
    FName = Src->FName;
    AssignColorAndStyle(Src);
    return;
  }
  TPersistent::Assign(Source);
}

void TKlvHighlighterAttributes::Changed() { OnChange(this); }

void TKlvHighlighterAttributes::AssignColorAndStyle(TKlvHighlighterAttributes* Source) {
  // Writes the fields directly instead of using the setters, so that three differing properties
  // give one Changed call and handlers see the finished combination.
  bool WasChanged = false;
  if (FBackground != Source->FBackground) {
    FBackground = Source->FBackground;
    WasChanged = true;
  }
  if (FForeground != Source->FForeground) {
    FForeground = Source->FForeground;
    WasChanged = true;
  }
  if (FStyle != Source->FStyle) {
    FStyle = Source->FStyle;
    WasChanged = true;
  }
  if (WasChanged) Changed();
}

void TKlvHighlighterAttributes::SaveDefaults() {
  FForegroundDefault = FForeground;
  FBackgroundDefault = FBackground;
  FStyleDefault = FStyle;
}

void TKlvHighlighterAttributes::SetBackground(TColor Value) {
  // Equal values stop here, which keeps repeated loads and assignments from firing OnChange for
  // nothing.
  if (FBackground == Value) return;
  FBackground = Value;
  Changed();
}

void TKlvHighlighterAttributes::SetForeground(TColor Value) {
  if (FForeground == Value) return;
  FForeground = Value;
  Changed();
}

void TKlvHighlighterAttributes::SetStyle(TFontStyles Value) {
  if (FStyle == Value) return;
  FStyle = Value;
  Changed();
}

namespace {

// Reads an integer value when it exists. A value of another type is a damaged entry:
// reported through Ok, never read as something else.
std::optional<int32_t> ReadIntegerValue(TRegistry* Reg, const std::string& Name, bool& Ok) {
  // A missing value leaves Ok alone, so the property keeps its current setting and the load can
  // still succeed.
  if (!Reg->ValueExists(Name)) return std::nullopt;
  if (Reg->GetDataType(Name) != rdInteger) {
    Ok = false;
    return std::nullopt;
  }
  try {
    return Reg->ReadInteger(Name);
  } catch (const ERegistryException&) {
    Ok = false;
    return std::nullopt;
  }
}

// Reopens the remembered key when leaving, whatever happened inside.
class TRestoreKey {
 public:
  // Must be built before the caller opens a subkey, because the path and access mode are captured
  // here.
  TRestoreKey(TRegistry* Reg) : FReg(Reg), FPath(Reg->GetCurrentPath()), FReadOnly(Reg->GetAccess() == KEY_READ) {}
  ~TRestoreKey() {
    try {
      // The leading backslash makes the path count from the root key; without it the path would be
      // looked up below the subkey now open. The catch-all is needed because an exception leaving
      // a destructor ends the program.
      if (FReadOnly)
        FReg->OpenKeyReadOnly("\\" + FPath);
      else
        FReg->OpenKey("\\" + FPath, false);
    } catch (...) {}
  }
  TRestoreKey(const TRestoreKey&) = delete;
  TRestoreKey& operator=(const TRestoreKey&) = delete;

 private:
  TRegistry* FReg;
  std::string FPath;
  bool FReadOnly;
};

}  // namespace

bool TKlvHighlighterAttributes::LoadFromRegistry(TRegistry* Reg) {
  // Opening FName moves Reg into the attribute's subkey. Without the restore, the next attribute
  // would be looked up below this one instead of beside it.
  TRestoreKey Restore(Reg);
  if (!Reg->OpenKeyReadOnly(FName)) return false;
  bool Ok = true;
  if (auto V = ReadIntegerValue(Reg, "Background", Ok)) SetBackground(static_cast<TColor>(*V));
  if (auto V = ReadIntegerValue(Reg, "Foreground", Ok)) SetForeground(static_cast<TColor>(*V));
  if (auto V = ReadIntegerValue(Reg, "Style", Ok)) {
    // Each bit through the setter, in the order bold, italic, underline, strike-out.
    TFontStyles Style;
    // Starting from the empty style makes the stored bits replace the old ones instead of adding
    // to them. With a stored 5 on a bold attribute, the style goes to empty, then bold, then bold
    // and underline, so Changed runs three times.
    SetStyle(Style);
    const TFontStyle Bits[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
    for (int i = 0; i < 4; ++i)
      if (*V & (1 << i)) SetStyle(Style.Include(Bits[i]));
  }
  return Ok;
}

bool TKlvHighlighterAttributes::SaveToRegistry(TRegistry* Reg) {
  TRestoreKey Restore(Reg);
  if (!Reg->OpenKey(FName, true)) return false;
  // The values are written one by one with no rollback: if the second write fails, the new
  // background is already stored although the result is false.
  try {
    Reg->WriteInteger("Background", static_cast<int32_t>(FBackground));
    Reg->WriteInteger("Foreground", static_cast<int32_t>(FForeground));
    Reg->WriteInteger("Style", GetIntegerStyle());
  } catch (const ERegistryException&) {
    return false;
  }
  return true;
}

namespace {

// The 16-colour palette of the older colour settings, in 0x00BBGGRR order.
constexpr TColor OldPalette[16] = {0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
                                   0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};

// Palette entry of an index text; false for a non-number or an index outside 0..15.
bool PaletteColor(const std::string& IndexText, TColor& Color) {
  int32_t Index = 0;
  // Color is written only on success. Index 12 gives 0xFF0000, which is pure blue in this byte
  // order, and 16 is refused.
  if (!TryStrToInt(Trim(IndexText), Index) || Index < 0 || Index > 15) return false;
  Color = OldPalette[Index];
  return true;
}

// The comma-separated field Index (1-based); a missing field is empty.
std::string Field(const std::string& S, int Index) {
  // For "0,0,BU,0" and Index 3, Start moves from 0 to 2 to 4, the next comma is at 6, and the
  // result is "BU". After a trailing comma Start equals the length, which substr accepts and
  // answers with an empty text.
  size_t Start = 0;
  for (int i = 1; i < Index; ++i) {
    const size_t Comma = S.find(',', Start);
    if (Comma == std::string::npos) return "";
    Start = Comma + 1;
  }
  const size_t End = S.find(',', Start);
  return S.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
}

// Anything but "0" and "FALSE" (in either letter case) counts as true, so "1", "-1" and "True" all
// do.
bool IsTrueText(const std::string& S) { return S != "0" && !SameText(S, "FALSE"); }

struct TLoadedAttr {
  TColor Background;
  TColor Foreground;
  TFontStyles Style;
};

// Here one text value of AttrKey holds the whole attribute. For "0,0,BU,0,1,12,3" the style is
// bold and underline, field 4 is not "1" so the foreground is palette entry 12, and field 5 is "1"
// so the background is clWindow and the 3 is not read. A false result can leave A partly filled.
bool LoadOldLayout(TRegistry& Reg, const std::string& AttrKey, const std::string& AttrName, TLoadedAttr& A) {
  if (!Reg.OpenKeyReadOnly(AttrKey)) return false;
  if (!Reg.ValueExists(AttrName)) return false;
  const std::string S = Reg.ReadString(AttrName);
  const std::string Letters = Field(S, 3);
  A.Style.Clear();
  if (Letters.find('B') != std::string::npos) A.Style.Include(fsBold);
  if (Letters.find('I') != std::string::npos) A.Style.Include(fsItalic);
  if (Letters.find('U') != std::string::npos) A.Style.Include(fsUnderline);
  if (Field(S, 4) == "1")
    A.Foreground = clWindowText;
  else if (!PaletteColor(Field(S, 6), A.Foreground))
    return false;
  if (Field(S, 5) == "1")
    A.Background = clWindow;
  else if (!PaletteColor(Field(S, 7), A.Background))
    return false;
  return true;
}

// A colour from the integer palette index Name, else from the colour text Name + " New".
bool ReadNewLayoutColor(TRegistry& Reg, const std::string& Name, TColor& Color) {
  if (Reg.ValueExists(Name)) {
    // The index goes through text only to share the range check of PaletteColor. When the integer
    // value exists it decides alone: a bad index fails here and the " New" text is not tried.
    const int32_t Index = Reg.ReadInteger(Name);
    return PaletteColor(IntToStr(Index), Color);
  }
  if (Reg.ValueExists(Name + " New")) return klv::editor::ColorFromText(Reg.ReadString(Name + " New"), Color);
  return false;
}

// In this layout each attribute has its own subkey with separate values. Both colours and all five
// flags must be present, even a colour that a default flag then replaces.
bool LoadNewLayout(TRegistry& Reg, const std::string& AttrKey, const std::string& AttrName, TLoadedAttr& A) {
  if (!Reg.OpenKeyReadOnly(AttrKey + "\\" + AttrName)) return false;
  TColor Fore = 0, Back = 0;
  if (!ReadNewLayoutColor(Reg, "Foreground Color", Fore)) return false;
  if (!ReadNewLayoutColor(Reg, "Background Color", Back)) return false;
  const char* Flags[] = {"Bold", "Italic", "Underline", "Default Foreground", "Default Background"};
  bool Values[5] = {};
  for (int i = 0; i < 5; ++i) {
    if (!Reg.ValueExists(Flags[i])) return false;
    Values[i] = IsTrueText(Reg.ReadString(Flags[i]));
  }
  A.Background = Values[4] ? clWindow : Back;
  A.Foreground = Values[3] ? clWindowText : Fore;
  A.Style.Clear();
  if (Values[0]) A.Style.Include(fsBold);
  if (Values[1]) A.Style.Include(fsItalic);
  if (Values[2]) A.Style.Include(fsUnderline);
  return true;
}

}  // namespace

bool TKlvHighlighterAttributes::LoadFromEditorRegistry(HKEY RootKey, const std::string& AttrKey,
                                                       const std::string& AttrName, bool OldStyle) {
  // The loaders work on this copy, so a failure halfway, by result or by exception, leaves the
  // attribute itself untouched. Only a complete result reaches the setters below, which may run
  // Changed up to three times.
  TLoadedAttr A{FBackground, FForeground, FStyle};
  try {
    TRegistry Reg;
    Reg.SetRootKey(RootKey);
    if (!(OldStyle ? LoadOldLayout(Reg, AttrKey, AttrName, A) : LoadNewLayout(Reg, AttrKey, AttrName, A))) return false;
  } catch (const Exception&) {
    return false;
  }
  SetBackground(A.Background);
  SetForeground(A.Foreground);
  SetStyle(A.Style);
  return true;
}

// ---- TKlvCustomHighlighter --------------------------------------------------------------

KLV_CLASS_IMPL(TKlvCustomHighlighter)

TKlvCharSet KlvDefaultWordBreakChars() {
  TKlvCharSet S;
  S.IncludeRange(33, 34);
  S.IncludeRange(39, 47);
  S.IncludeRange(58, 59);
  S.Include(61);
  S.Include(63);
  // The range stops at 94, so the underscore (95) is not a break and "foo_bar" stays one word.
  S.IncludeRange(91, 94);
  S.IncludeRange(123, 125);
  return S;
}

const TKlvHighlighterClassOps* HighlighterClassOps(TClass AClass) {
  // Casts sideways from the class library's metaclass to the second base of TKlvHighlighterMeta,
  // which works only through the run-time type; other metaclasses give nullptr.
  return dynamic_cast<const TKlvHighlighterClassOps*>(AClass);
}

namespace klv::editor {

THighlighterCore::THighlighterCore() : FAttributes(new TStringList()) {
  // The sorted order is what lets the list detect a duplicate name on adding and lets
  // FindAttribute use Find.
  FAttributes->SetDuplicates(dupError);
  FAttributes->SetSorted(true);
}

THighlighterCore::~THighlighterCore() {
  FreeAttributeObjects();
  delete FAttributes;
}

void THighlighterCore::FreeAttributeObjects() {
  for (int32_t i = FAttributes->GetCount() - 1; i >= 0; --i) {
    TObject* Attr = FAttributes->GetObject(i);
    // The slot is emptied before the delete, so the list does not hold a pointer to a freed object
    // while the destructor runs.
    FAttributes->PutObject(i, nullptr);
    delete Attr;
  }
  FAttributes->Clear();
}

}  // namespace klv::editor

TKlvCustomHighlighter::TKlvCustomHighlighter(TComponent* AOwner)
    : TComponent(AOwner), FWordBreakChars(KlvDefaultWordBreakChars()) {
  FAttrChangeHooks.SetSender(this);
}

// The attributes and the chain are freed by the core base after the component base has
// told everyone that the highlighter goes.
TKlvCustomHighlighter::~TKlvCustomHighlighter() = default;

void TKlvCustomHighlighter::Assign(TPersistent* Source) {
  // A null source or one that is not a highlighter is left to the component base.
  if (!Source || !Source->InheritsFrom(TKlvCustomHighlighter::StaticClass())) {
    TComponent::Assign(Source);
    return;
  }
  auto* Src = static_cast<TKlvCustomHighlighter*>(Source);
  for (int32_t i = 0; i < GetAttributeCount(); ++i) {
    TKlvHighlighterAttributes* Attr = GetAttribute(i);
    const std::string AttrName = Attr->GetName();
    for (int32_t j = 0; j < Src->GetAttributeCount(); ++j) {
      TKlvHighlighterAttributes* SrcAttr = Src->GetAttribute(j);
      // Names are compared exactly here, letter case included, unlike in FindAttribute. Attributes
      // without a partner in the source keep their settings, and the first match ends the search
      // since names in a list are unique.
      if (SrcAttr->GetName() == AttrName) {
        Attr->Assign(SrcAttr);
        break;
      }
    }
  }
  if (Src->InheritsFrom(ClassType())) SetSampleSource(Src->GetSampleSource());
  FWordBreakChars = Src->FWordBreakChars;
  SetDefaultFilter(Src->GetDefaultFilter());
  SetEnabled(Src->GetEnabled());
}

void TKlvCustomHighlighter::Loaded() {
  // The base call comes first because it ends the loading state; while csLoading is set,
  // NotifyAttrChange returns without firing. This one notice stands for the changes held back
  // during loading.
  TComponent::Loaded();
  NotifyAttrChange(nullptr);
}

int32_t TKlvCustomHighlighter::GetAttributeCount() const { return FAttributes->GetCount(); }

TKlvHighlighterAttributes* TKlvCustomHighlighter::GetAttribute(int32_t Index) const {
  if (Index < 0 || Index >= FAttributes->GetCount()) return nullptr;
  // The unchecked cast holds because AddAttribute, which takes only this type, is what fills the
  // list.
  return static_cast<TKlvHighlighterAttributes*>(FAttributes->GetObject(Index));
}

TKlvCharSet TKlvCustomHighlighter::GetIdentifierChars() const {
  TKlvCharSet S;
  S.IncludeRange(33, 255);
  return S;
}

void TKlvCustomHighlighter::EnumUserSettings(TStrings* Settings) { Settings->Clear(); }

bool TKlvCustomHighlighter::LoadFromRegistry(HKEY RootKey, const std::string& Key) {
  TRegistry Reg;
  Reg.SetRootKey(RootKey);
  if (!Reg.OpenKeyReadOnly(Key)) return false;
  // A failed attribute does not stop the loop. Each call returns Reg to Key, so the next
  // attribute's name is again opened relative to it.
  bool Result = true;
  for (int32_t i = 0; i < GetAttributeCount(); ++i)
    if (!GetAttribute(i)->LoadFromRegistry(&Reg)) Result = false;
  return Result;
}

bool TKlvCustomHighlighter::SaveToRegistry(HKEY RootKey, const std::string& Key) {
  TRegistry Reg;
  Reg.SetRootKey(RootKey);
  if (!Reg.OpenKey(Key, true)) return false;
  bool Result = true;
  for (int32_t i = 0; i < GetAttributeCount(); ++i)
    if (!GetAttribute(i)->SaveToRegistry(&Reg)) Result = false;
  return Result;
}

// AAttrib must not be null, since its name is read for the list entry.
void TKlvCustomHighlighter::AddAttribute(TKlvHighlighterAttributes* AAttrib) {
  std::unique_ptr<TKlvHighlighterAttributes> Owned(AAttrib);  // freed if it cannot be added
  FAttributes->AddObject(AAttrib->GetName(), AAttrib);
  Owned.release();
}

// Call this after the attributes have been added and given their initial colours: it takes their
// present values as defaults, and attributes added later get neither the handler nor defaults.
void TKlvCustomHighlighter::SetAttributesOnChange(const TNotifyEvent& AEvent) {
  for (int32_t i = FAttributes->GetCount() - 1; i >= 0; --i) {
    TKlvHighlighterAttributes* Attri = GetAttribute(i);
    Attri->OnChange = AEvent;
    Attri->SaveDefaults();
  }
}

void TKlvCustomHighlighter::NotifyAttrChange(TObject* Sender) {
  if (GetComponentState().Contains(csLoading)) return;
  FAttrChangeHooks.SetSender(Sender);
  FAttrChangeHooks.Fire();
}

// Runs the scanner to the end of the line, which is needed before GetRange gives the state for the
// next line.
void TKlvCustomHighlighter::SkipToEol() {
  while (!IsEndOfLine()) NextToken();
}

std::string TKlvCustomHighlighter::LanguageName() const {
  // Asks the metaclass of the object's real class, because the static GetLanguageName called from
  // here is this base's own and would give "<Unknown>" for derived classes too.
  const TKlvHighlighterClassOps* Ops = HighlighterClassOps(ClassType());
  return Ops ? Ops->GetLanguageName() : GetLanguageName();
}

void TKlvCustomHighlighter::FreeAttributes() { FreeAttributeObjects(); }

void TKlvCustomHighlighter::SetEnabled(bool Value) {
  if (FEnabled == Value) return;
  FEnabled = Value;
  NotifyAttrChange(nullptr);
}

TKlvHighlighterAttributes* TKlvCustomHighlighter::FindAttribute(const std::string& AName) const {
  int32_t Index = -1;
  if (!FAttributes->Find(AName, Index)) return nullptr;
  return GetAttribute(Index);
}

// ---- TKlvHighlighterList ----------------------------------------------------------------

KLV_CLASS_IMPL(TKlvHighlighterList)

TClass TKlvHighlighterList::Items(int32_t Index) const {
  // The check precedes the cast to size_t, which would turn a negative index into a huge one.
  if (Index < 0 || Index >= Count()) throw EListError(SListIndexError, {Index});
  return FHighlighters[static_cast<size_t>(Index)];
}

int32_t TKlvHighlighterList::IndexOf(TClass AClass) const {
  for (size_t i = 0; i < FHighlighters.size(); ++i)
    if (FHighlighters[i] == AClass) return static_cast<int32_t>(i);
  return -1;
}

TKlvHighlighterList* GetPlaceableHighlighters() {
  // Created on the first call, so classes can register from static initializers of other units
  // whatever order those run in.
  static TKlvHighlighterList List;
  return &List;
}

void RegisterHighlighterClass(TClass AClass) {
  TKlvHighlighterList* List = GetPlaceableHighlighters();
  if (List->IndexOf(AClass) < 0) List->Add(AClass);
}

// ---- Scans resumed inside long lines ----------------------------------------------------

namespace klv::editor {

int32_t TKlvWindowScan::WindowSize = 32768;

void TKlvWindowScan::Start(TKlvCustomHighlighter* H, std::string_view Piece, TEndWithin EndWithin, void* Ctx,
                           int32_t LineNumber, int32_t Pos, const TKlvScanPoint& State) {
  FH = H;
  // Only a view is kept, and later windows are copied from it, so the caller's text must stay
  // alive and unchanged until the scan is over.
  FPiece = Piece;
  FEndWithin = EndWithin;
  FCtx = Ctx;
  FLineNumber = LineNumber;
  Open(Pos, State, WindowSize);
}

void TKlvWindowScan::Open(int32_t Pos, const TKlvScanPoint& State, int32_t Size) {
  // The window starts a few bytes early, on a byte that is not a backslash: a scanner that
  // looks back over backslashes stops there as it would in the whole piece.
  int32_t W0 = std::max(0, Pos - LookBehind);
  while (W0 > 0 && FPiece[size_t(W0)] == '\\') --W0;
  // Summed in 64 bits because Pos plus a doubled Size can exceed the int32_t range. With Pos 0,
  // Size 32768 and a piece of 100000 bytes, Bound is 32768 and, if no end is reported before it,
  // the window is cut there.
  const int32_t Bound = int32_t(std::min<int64_t>(int64_t(Pos) + Size, int64_t(FPiece.size())));
  int32_t End = FEndWithin(FCtx, Bound);
  if (End < 0 && Bound == int32_t(FPiece.size())) End = Bound;
  FCut = End < 0;
  FEnd = FCut ? Bound : End;
  // The highlighter reads FBuf in place, and the string supplies the NUL byte it expects after the
  // line. Refilling it invalidates the previous scan, so ResumeLineBorrowed must follow before the
  // highlighter is asked for a token.
  FBuf.assign(FPiece.data() + W0, size_t(FEnd - W0));
  FBase = W0;
  FOpenPos = Pos;
  FOpenState = State;
  FSize = Size;
  FPrevPos = -1;
  FTokens = 0;
  FSplit = -1;
  // Positions given to the highlighter count from the window's start: with Pos 32690 and W0 32674
  // it resumes at 16. TokenPos adds FBase to get back to the piece.
  FH->ResumeLineBorrowed(FBuf, FLineNumber, Pos - W0, FOpenState);
  Check();
}

void TKlvWindowScan::Check() {
  // A window that reaches the end of the piece cuts nothing off. This also ends the doubling
  // below, since a growing window gets there at last.
  if (!FCut) return;
  // A token that ends near the cut could be cut short, or read what lies behind it.
  if (!FH->IsEndOfLine() && int64_t(TokenEnd()) + LookAhead <= FEnd) return;
  // A long one is handed out up to a place well inside the window where its language can
  // cut it, and goes on in a window from there.
  if (!FH->IsEndOfLine()) {
    // With FEnd 32768, tokens ending at or before 32704 have already been accepted; a later one is
    // tried for a cut at 32703 down to 32641, but only after its own start, so a piece is never
    // empty.
    const int32_t Start = TokenPos();
    for (int32_t At = FEnd - LookAhead - 1; At > Start && At > FEnd - LookAhead - 64; --At)
      if (FH->SplitTokenAt(At - FBase, FSplitState)) {
        FSplitState.Pos = At;
        FSplit = At;
        return;
      }
  }
  // The current token starts late in the window, so a fresh window of the same size opened at that
  // token gives it more room. Open resets FPrevPos, so if the token still does not fit, the next
  // Check goes on to the doubling instead of repeating this step.
  if (FPrevPos > FOpenPos) {
    const TKlvScanPoint S = FPrev;
    Open(FPrevPos, S, FSize);
    return;
  }
  // A token about as long as the window: from the same start with one twice as big, up
  // to the token (the ones before it ended well inside the smaller window).
  // (Counted, not found by place: a token may be empty.)
  const int32_t Before = FTokens;
  const TKlvScanPoint S = FOpenState;
  const int32_t From = FOpenPos;
  Open(From, S, FSize > (INT32_MAX / 2) ? INT32_MAX : FSize * 2);
  while (FTokens < Before && !FH->IsEndOfLine()) {
    // Steps the highlighter directly, because Next would run Check on tokens that were already
    // accepted.
    FH->NextToken();
    ++FTokens;
  }
  Check();
}

void TKlvWindowScan::SaveState(TKlvScanPoint& P) const {
  // While a token is handed out in pieces, the highlighter itself stands on the whole token, so
  // the state at the cut comes from FSplitState. Pos is left for the caller to set.
  if (FSplit >= 0) {
    P.Lang = FSplitState.Lang;
    P.Text = FSplitState.Text;
  } else {
    FH->SaveScanState(P);
  }
}

bool TKlvWindowScan::SaveInside(int32_t Pos, TKlvScanPoint& P) const {
  // Both edges are excluded: the start and end of a token are not places inside it.
  if (Pos <= TokenPos() || Pos >= TokenEnd()) return false;
  TKlvScanPoint S;
  if (!FH->SplitTokenAt(Pos - FBase, S)) return false;
  P.Lang = S.Lang;
  P.Text = S.Text;
  return true;
}

void TKlvWindowScan::Next() {
  // The rest of a cut token is scanned in a new window from the cut; NextToken would skip that
  // rest.
  if (FSplit >= 0) {
    const TKlvScanPoint S = FSplitState;
    Open(S.Pos, S, FSize);
    return;
  }
  if (FCut) {
    const int32_t NextPos = TokenEnd();
    // The state after this token is the state at the next one's start, so it is saved before
    // NextToken. It is kept only past half the window (16384 of 32768 bytes), so that reopening
    // there always gains at least that much ground.
    if (NextPos - FOpenPos > FSize / 2) {
      FPrev = TKlvScanPoint{};
      FH->SaveScanState(FPrev);
      FPrev.Pos = NextPos;
      FPrevPos = NextPos;
    }
  }
  FH->NextToken();
  ++FTokens;
  Check();
}

namespace {

// The line scan of a language highlighter: the whole line is its piece.
class TLanguageLineScan : public TKlvLineScan {
 public:
  explicit TLanguageLineScan(TKlvCustomHighlighter* H) : FH(H) {}
  void StartPoint(bool Reset, TKlvRange Before, TKlvScanPoint& P) override {
    if (Reset)
      FH->ResetRange();
    else
      FH->SetRange(Before);
    // Cleared first, so that fields the highlighter does not write hold nothing from an earlier
    // use of P.
    P = TKlvScanPoint{};
    FH->SaveScanState(P);
    P.Pos = 0;
    P.Fresh = true;
  }
  void Resume(std::string_view Line, const std::vector<int32_t>&, int32_t LineNumber, const TKlvScanPoint& P) override {
    // WholeLine always reports no end, so a window counts as complete only when it reaches the end
    // of Line.
    FWin.Start(FH, Line, &WholeLine, nullptr, LineNumber, P.Pos, P);
  }
  bool AtEnd() const override { return FWin.AtEnd(); }
  int32_t TokenPos() const override { return FWin.TokenPos(); }
  int32_t TokenLength() const override { return FWin.TokenLength(); }
  TKlvHighlighterAttributes* TokenAttribute() const override { return FWin.TokenAttribute(); }
  void Next() override { FWin.Next(); }
  bool Save(TKlvScanPoint& P) const override {
    if (FWin.AtEnd()) return false;
    P = TKlvScanPoint{};
    FWin.SaveState(P);
    // For a token handed out in pieces, TokenEnd is the cut, which matches the state SaveState has
    // just given.
    P.Pos = FWin.TokenEnd();
    return true;
  }
  bool SaveInside(int32_t Pos, TKlvScanPoint& P) const override {
    P = TKlvScanPoint{};
    if (!FWin.SaveInside(Pos, P)) return false;
    P.Pos = Pos;
    return true;
  }
  TKlvRange Range() const override { return FH->GetRange(); }

 private:
  // The piece is the whole line: its end is never before a bound inside it.
  static int32_t WholeLine(void*, int32_t) { return -1; }
  TKlvCustomHighlighter* FH;
  TKlvWindowScan FWin;
};

}  // namespace
}  // namespace klv::editor

std::unique_ptr<TKlvLineScan> TKlvCustomHighlighter::NewLineScan() {
  if (!CanResume()) return nullptr;
  // The scan keeps a plain pointer to this highlighter and uses its scanning state, so the
  // highlighter must outlive it, and setting another line or running a second scan on it meanwhile
  // disturbs the first.
  return std::make_unique<klv::editor::TLanguageLineScan>(this);
}
