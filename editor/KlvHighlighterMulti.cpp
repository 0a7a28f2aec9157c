// The multi-language highlighter and the attribute-naming routines.
#include "editor/KlvHighlighterMulti.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "classlib/Registry.h"
#include "classlib/SysUtils.h"

KLV_CLASS_IMPL(TScheme)
KLV_CLASS_IMPL(TSchemes)
KLV_CLASS_IMPL(TKlvMultiKlv)

namespace {
constexpr uint32_t ModifierI = 1;
// A range value with this bit names an entry of the overflow table: entry I is ~(I + 1),
// counted down from the top so that, read as a signed 32-bit number, it is -2 - I. The
// edit control keeps each line's range in 16 bits while they all fit (as signed numbers):
// the first table entries of a document (a PHP heredoc's terminator, say) then still fit,
// instead of widening every line's slot to 64 bits. -1 is left out: the value a line has
// before it is scanned.
constexpr TKlvRange OverflowBit = 0x80000000u;
constexpr TKlvRange OverflowValue(uint32_t Index) { return ~(Index + 1); }
constexpr uint32_t OverflowIndex(TKlvRange Value) { return ~Value - 1; }
static_assert(OverflowValue(0) == 0xFFFFFFFEu && OverflowIndex(OverflowValue(77)) == 77);
// The matcher steps each marker expression may take in one line: enough for any
// ordinary expression many times over, and few enough that an expression that
// backtracks over a long line (or a long line that makes a simple one backtrack) costs
// a bounded multiple of the line's length instead of ending the scan with an error.
constexpr int64_t MarkerStepsPerLine = 100'000;
constexpr int64_t MarkerStepsPerByte = 8;
// A search of the rest of the line as a text of its own (for an expression that looks
// behind its start) pays a step per byte of that rest from the same budget: copying it
// and passing over it for places to try cost what the matcher does not count.
constexpr int64_t MarkerRestBytesPerStep = 1;
constexpr int64_t MarkerStackLimit = 1 << 20;
const bool Registered = (RegisterHighlighterClass(TKlvMultiKlv::StaticClass()), true);
}  // namespace

// ---- TScheme ---------------------------------------------------------------------------

TScheme::TScheme(TCollection* ACollection)
    : TCollectionItem(ACollection), FMarkerAttri(std::make_unique<TKlvHighlighterAttributes>("Marker")) {
  FMarkerAttri->SetBackground(clYellow);
  FMarkerAttri->SetStyle({fsBold});
  FMarkerAttri->SaveDefaults();
  FMarkerAttri->OnChange = MakeEvent(this, &TScheme::MarkerAttriChanged);
}

TScheme::~TScheme() {
  TKlvCustomHighlighter* H = FHighlighter;
  FHighlighter = nullptr;
  if (TKlvMultiKlv* M = Owner(); M && H) M->Unlink(H);
}

TKlvMultiKlv* TScheme::Owner() const {
  auto* C = static_cast<TSchemes*>(GetCollection());
  return C ? C->MultiOwner() : nullptr;
}

void TScheme::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TScheme*>(Source)) {
    SetStartExpr(S->FStartExpr);
    SetEndExpr(S->FEndExpr);
    SetHighlighter(S->FHighlighter);
    SetMarkerAttri(S->FMarkerAttri.get());
    SetSchemeName(S->FSchemeName);
    SetCaseSensitive(S->FCaseSensitive);
    return;
  }
  TCollectionItem::Assign(Source);
}

std::string TScheme::GetDisplayName() const {
  return FSchemeName.empty() ? TCollectionItem::GetDisplayName() : FSchemeName;
}

std::string TScheme::Folded(const std::string& S) const { return FCaseSensitive ? S : UpperCase(S); }

void TScheme::SetStartExpr(const std::string& Value) {
  if (Value == FStartExpr) return;
  if (!Value.empty()) TKlvMultiKlv::CheckRegularExpression(Value);
  const std::string Old = FStartExpr;
  FStartExpr = Value;
  FStartMarker.Regex.reset();
  if (Folded(Old) != Folded(Value)) Changed(false);
}

void TScheme::SetEndExpr(const std::string& Value) {
  if (Value == FEndExpr) return;
  if (!Value.empty()) TKlvMultiKlv::CheckRegularExpression(Value);
  const std::string Old = FEndExpr;
  FEndExpr = Value;
  FEndMarker.Regex.reset();
  if (Folded(Old) != Folded(Value)) Changed(false);
}

void TScheme::SetCaseSensitive(bool Value) {
  if (Value == FCaseSensitive) return;
  FCaseSensitive = Value;
  FStartMarker.Regex.reset();
  FEndMarker.Regex.reset();
  Changed(false);
}

void TScheme::SetHighlighter(TKlvCustomHighlighter* Value) {
  TKlvMultiKlv* M = Owner();
  if (Value == FHighlighter || (M && Value == M)) return;
  TKlvCustomHighlighter* Old = FHighlighter;
  FHighlighter = nullptr;
  if (M && Old) M->Unlink(Old);
  FHighlighter = Value;
  if (M && FHighlighter) M->Link(FHighlighter);
  if (M) M->UpdateRangeLayout();
  Changed(false);
}

void TScheme::MarkerAttriChanged(TObject*) { Changed(false); }

bool TScheme::LooksBehind(std::string_view Expr) {
  const size_t N = Expr.size();
  for (size_t i = 0; i < N; ++i) {
    const char C = Expr[i];
    if (C == '\\') {
      if (++i >= N) return true;
      if (Expr[i] == 'b' || Expr[i] == 'B' || Expr[i] == 'A') return true;
    } else if (C == '^' || C == '$') {
      return true;  // "$" looks behind only with m on, which the expression may turn on
    } else if (C == '(' && i + 1 < N && Expr[i + 1] == '?') {
      // A comment or inline modifiers, up to the next ")"; with x on, comments may hide
      // anything from this reading.
      const size_t Close = Expr.find(')', i);
      if (Close == std::string_view::npos) return true;
      const bool Comment = i + 2 < N && Expr[i + 2] == '#';
      if (!Comment && Expr.substr(i, Close - i).find('x') != std::string_view::npos) return true;
      i = Close;
    } else if (C == '[') {
      // A class: an optional "^", then members up to a "]" that is not the first one.
      if (++i < N && Expr[i] == '^') ++i;
      for (bool First = true;; ++i, First = false) {
        if (i >= N) return true;
        if (Expr[i] == ']' && !First) break;
        if (Expr[i] == '\\') ++i;
      }
    }
  }
  return false;
}

bool TScheme::LiteralText(std::string_view Expr, std::string& Text) {
  Text.clear();
  for (size_t i = 0; i < Expr.size(); ++i) {
    char C = Expr[i];
    if (C == '\\') {
      if (++i >= Expr.size()) return false;
      C = Expr[i];
      if (std::isalnum(static_cast<unsigned char>(C)) || C == '_' || C == 0) return false;
    } else if (C == 0 || std::strchr("^$.[()|?+*{", C) != nullptr) {
      return false;
    }
    Text.push_back(C);
  }
  return !Text.empty();
}

void TScheme::Prepare(TMarkerExpr& M, const std::string& Expr) {
  if (M.Regex) return;
  M.Regex = std::make_unique<TRegExpr>();
  TRegExpr& R = *M.Regex;
  R.SetModifiers(FCaseSensitive ? R.GetModifiers() & ~ModifierI : R.GetModifiers() | ModifierI);
  R.SetExpression(Expr);
  M.LooksBehind = LooksBehind(Expr);
  M.Literal = LiteralText(Expr, M.Text);
  M.Alt = M.Text;
  if (!FCaseSensitive)
    for (char& C : M.Alt) C = R.InvertCase(C);
  const size_t L = M.Text.size();
  M.Shift.fill(static_cast<uint8_t>(std::min<size_t>(L, 255)));
  for (size_t K = 0; K + 1 < L; ++K) {
    const auto By = static_cast<uint8_t>(std::min<size_t>(L - 1 - K, 255));
    M.Shift[static_cast<uint8_t>(M.Text[K])] = By;
    M.Shift[static_cast<uint8_t>(M.Alt[K])] = By;
  }
}

// ---- TSchemes --------------------------------------------------------------------------

TSchemes::TSchemes(TKlvMultiKlv* AOwner) : TCollection(TScheme::StaticClass()), FOwner(AOwner) {
  SetPropName("Schemes");
}

TPersistent* TSchemes::GetOwner() const { return FOwner; }

void TSchemes::Update(TCollectionItem* Item) {
  if (FOwner) FOwner->SchemeChanged(Item);
}

// ---- TKlvMultiKlv ----------------------------------------------------------------------

TKlvMultiKlv::TKlvMultiKlv(TComponent* AOwner)
    : TKlvCustomHighlighter(AOwner), FSchemes(std::make_unique<TSchemes>(this)) {}

TKlvMultiKlv::~TKlvMultiKlv() {
  FMarkers.clear();
  // The schemes unlink their highlighters as they go; then the default highlighter.
  FSchemes->Clear();
  if (TKlvCustomHighlighter* H = FDefaultHighlighter) {
    FDefaultHighlighter = nullptr;
    Unlink(H);
  }
  FInCharge = nullptr;
}

void TKlvMultiKlv::Loaded() {
  TKlvCustomHighlighter::Loaded();
  NotifyAttrChange(this);
}

int32_t TKlvMultiKlv::UseCount(TKlvCustomHighlighter* H) const {
  int32_t Count = FDefaultHighlighter == H ? 1 : 0;
  if (FSchemes)
    for (int32_t i = 0; i < FSchemes->Count(); ++i) Count += FSchemes->GetScheme(i)->FHighlighter == H ? 1 : 0;
  return Count;
}

// Called after the reference to H was set: the first reference links it.
void TKlvMultiKlv::Link(TKlvCustomHighlighter* H) {
  if (UseCount(H) != 1) return;
  H->FreeNotification(this);
  H->HookAttrChange(MakeEvent(static_cast<TKlvCustomHighlighter*>(this), &TKlvCustomHighlighter::NotifyAttrChange));
}

// Called after a reference to H was cleared: the last one unlinks it.
void TKlvMultiKlv::Unlink(TKlvCustomHighlighter* H) {
  if (UseCount(H) != 0) return;
  H->UnhookAttrChange(MakeEvent(static_cast<TKlvCustomHighlighter*>(this), &TKlvCustomHighlighter::NotifyAttrChange));
  H->RemoveFreeNotification(this);
}

void TKlvMultiKlv::SetDefaultHighlighter(TKlvCustomHighlighter* Value) {
  if (Value == FDefaultHighlighter) return;
  if (Value == this) throw Exception("A KlvMultiKlv cannot be its own DefaultHighlighter.");
  TKlvCustomHighlighter* Old = FDefaultHighlighter;
  FDefaultHighlighter = nullptr;
  if (Old) Unlink(Old);
  FDefaultHighlighter = Value;
  if (Value) Link(Value);
  UpdateInCharge();
  NotifyAttrChange(this);
}

void TKlvMultiKlv::SetOnCustomRange(const TCustomRangeEvent& Value) {
  if (Value == FOnCustomRange) return;
  FOnCustomRange = Value;
  UpdateRangeLayout();
}

void TKlvMultiKlv::UpdateRangeLayout() {
  TRangeLayout Layout = rlDefault;
  if (FOnCustomRange) {
    Layout = rlCustom;
  } else {
    for (int32_t i = 0; i < FSchemes->Count(); ++i) {
      TKlvCustomHighlighter* H = FSchemes->GetScheme(i)->FHighlighter;
      if (H && H->InheritsFrom(TKlvMultiKlv::StaticClass())) Layout = rlNested;
    }
  }
  if (Layout == FRangeLayout) return;
  FRangeLayout = Layout;
  NotifyAttrChange(this);
}

void TKlvMultiKlv::SchemeChanged(TCollectionItem* Item) {
  UpdateInCharge();
  UpdateRangeLayout();
  NotifyAttrChange(Item);
}

void TKlvMultiKlv::Notification(TComponent* AComponent, TOperation Operation) {
  TKlvCustomHighlighter::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == FDefaultHighlighter) FDefaultHighlighter = nullptr;
  if (FSchemes)
    for (int32_t i = 0; i < FSchemes->Count(); ++i)
      if (FSchemes->GetScheme(i)->FHighlighter == AComponent) FSchemes->GetScheme(i)->FHighlighter = nullptr;
  UpdateInCharge();
}

void TKlvMultiKlv::CheckRegularExpression(const std::string& Expr) {
  TRegExpr R;
  try {
    R.SetExpression(Expr);
    R.CompileExpression();
  } catch (ERegExpr& E) {
    if (E.ErrorCode < 1000) {
      const std::string Text = E.Message().size() > 15 ? E.Message().substr(15) : std::string();
      E.SetMessage("\"" + Expr + "\" is not a valid Regular Expression.\rError (pos " +
                   std::to_string(E.CompilerErrorPos) + "):" + Text);
    }
    throw;
  }
}

// ---- Attributes ----

int32_t TKlvMultiKlv::GetAttributeCount() const {
  int32_t Count = FSchemes->Count();
  if (FDefaultHighlighter) Count += FDefaultHighlighter->GetAttributeCount();
  for (int32_t i = 0; i < FSchemes->Count(); ++i)
    if (TKlvCustomHighlighter* H = FSchemes->GetScheme(i)->FHighlighter) Count += H->GetAttributeCount();
  return Count;
}

TKlvHighlighterAttributes* TKlvMultiKlv::GetAttribute(int32_t Index) const {
  if (Index < 0) return nullptr;
  if (Index < FSchemes->Count()) return FSchemes->GetScheme(Index)->GetMarkerAttri();
  Index -= FSchemes->Count();
  if (FDefaultHighlighter) {
    if (Index < FDefaultHighlighter->GetAttributeCount()) return FDefaultHighlighter->GetAttribute(Index);
    Index -= FDefaultHighlighter->GetAttributeCount();
  }
  for (int32_t i = 0; i < FSchemes->Count(); ++i)
    if (TKlvCustomHighlighter* H = FSchemes->GetScheme(i)->FHighlighter) {
      if (Index < H->GetAttributeCount()) return H->GetAttribute(Index);
      Index -= H->GetAttributeCount();
    }
  return nullptr;
}

void TKlvMultiKlv::UpdateInCharge() {
  FInCharge = FDefaultHighlighter;
  if (FSchemes && FCurrScheme >= 0 && FCurrScheme < FSchemes->Count() && FSchemes->GetScheme(FCurrScheme)->FHighlighter)
    FInCharge = FSchemes->GetScheme(FCurrScheme)->FHighlighter;
}

void TKlvMultiKlv::SetCurrentScheme(int32_t Scheme) {
  FCurrScheme = Scheme;
  UpdateInCharge();
}

TKlvHighlighterAttributes* TKlvMultiKlv::GetDefaultAttribute(int32_t Index) const {
  TKlvCustomHighlighter* H = InCharge();
  return H ? H->GetDefaultAttribute(Index) : nullptr;
}

TKlvCharSet TKlvMultiKlv::GetIdentifierChars() const {
  TKlvCustomHighlighter* H = InCharge();
  return H ? H->GetIdentifierChars() : TKlvCustomHighlighter::GetIdentifierChars();
}

// ---- Scanning ----

bool TKlvMultiKlv::SchemeUsable(const TScheme* S) const {
  return !S->FStartExpr.empty() && !S->FEndExpr.empty() && S->FHighlighter && S->FHighlighter->GetEnabled();
}

namespace {

// The first place at or after From where the literal stands in Line, each character
// matching either its own or its Alt character; -1 for none.
int32_t FindText(std::string_view Line, int32_t From, const TScheme::TMarkerExpr& M) {
  const auto L = static_cast<int64_t>(M.Text.size());
  const int64_t Last = static_cast<int64_t>(Line.size()) - L;  // the last possible start
  const char* D = Line.data();
  const char* T = M.Text.data();
  const char* A = M.Alt.data();
  const char TEnd = T[L - 1], AEnd = A[L - 1];
  // The window moves on by the byte under its last place (so it reads a fraction of the
  // line it passes) up to the start To; P is where it stopped.
  auto Window = [&](int64_t& P, int64_t To) -> bool {
    while (P <= To) {
      const char C = D[P + L - 1];
      if (C == TEnd || C == AEnd) {
        int64_t K = 0;
        while (K < L - 1 && (D[P + K] == T[K] || D[P + K] == A[K])) ++K;
        if (K == L - 1) return true;
      }
      P += M.Shift[static_cast<uint8_t>(C)];
    }
    return false;
  };
  int64_t P = From;
  if (T[0] != A[0]) return Window(P, Last) ? static_cast<int32_t>(P) : -1;
  // A first byte without a letter-case twin (the usual '<'): the C library's byte search
  // runs through text that does not hold it many times faster than the window; where the
  // byte is frequent, its calls cost more than they skip, and the window takes a stretch.
  while (P <= Last) {
    const void* Hit = std::memchr(D + P, T[0], static_cast<size_t>(Last - P + 1));
    if (!Hit) return -1;
    const int64_t H = static_cast<const char*>(Hit) - D;
    int64_t K = 1;
    while (K < L && (D[H + K] == T[K] || D[H + K] == A[K])) ++K;
    if (K == L) return static_cast<int32_t>(H);
    const bool Dense = H - P < 32;
    P = H + 1;
    if (Dense && Window(P, std::min(Last, P + 4096))) return static_cast<int32_t>(P);
  }
  return -1;
}

// The last place in [Lo, Hi] where the literal stands in Line; -1 for none.
int32_t LastText(std::string_view Line, int64_t Lo, int64_t Hi, const TScheme::TMarkerExpr& M) {
  const auto L = static_cast<int64_t>(M.Text.size());
  Hi = std::min(Hi, static_cast<int64_t>(Line.size()) - L);
  Lo = std::max<int64_t>(Lo, 0);
  const char* D = Line.data();
  const char* T = M.Text.data();
  const char* A = M.Alt.data();
  for (int64_t P = Hi; P >= Lo; --P) {
    if (D[P] != T[0] && D[P] != A[0]) continue;
    int64_t K = 1;
    while (K < L && (D[P + K] == T[K] || D[P + K] == A[K])) ++K;
    if (K == L) return static_cast<int32_t>(P);
  }
  return -1;
}

}  // namespace

// ---- Scans resumed inside a line ----

// The tokens of a line from a point inside it, the same as TKlvMultiKlv::NextToken gives
// from the line's start: the markers are found as far as the scan needs them (the facts
// of the line tell which schemes still have a start marker ahead, which decides which
// scheme's marker comes next), and each segment goes to its language through a window.
class TKlvMultiLineScan : public TKlvLineScan {
 public:
  explicit TKlvMultiLineScan(TKlvMultiKlv* M) : FM(M) {}

  void LineFacts(std::string_view Line, std::vector<int32_t>& Facts) override {
    const int32_t Count = FM->FSchemes->Count();
    Facts.assign(static_cast<size_t>(Count), -1);
    for (int32_t i = 0; i < Count; ++i) {
      TScheme* S = FM->FSchemes->GetScheme(i);
      if (FM->SchemeUsable(S)) Facts[size_t(i)] = LastText(Line, 0, int64_t(Line.size()), S->StartMarker());
    }
  }

  bool UpdateFacts(std::string_view Line, std::vector<int32_t>& Facts, int32_t Prefix, int32_t OldEnd,
                   int32_t NewEnd) override {
    if (int32_t(Facts.size()) != FM->FSchemes->Count()) return false;
    const int32_t Delta = NewEnd - OldEnd;
    for (size_t i = 0; i < Facts.size(); ++i) {
      TScheme* S = FM->FSchemes->GetScheme(int32_t(i));
      if (!FM->SchemeUsable(S)) continue;
      const int32_t Q = Facts[i];
      if (Q >= OldEnd) {  // behind the edit: it moves with the text after it
        Facts[i] = Q + Delta;
        continue;
      }
      const TScheme::TMarkerExpr& M = S->StartMarker();
      const auto L = int32_t(M.Text.size());
      int32_t R = LastText(Line, int64_t(Prefix) - L + 1, int64_t(NewEnd) - 1, M);
      if (R < 0 && Q >= 0) R = Q + L <= Prefix ? Q : LastText(Line, 0, int64_t(Prefix) - L, M);
      Facts[i] = R;
      // Another last start marker changes which scheme opens at places before the edit.
      if (R != Q) return false;
    }
    return true;
  }

  void StartPoint(bool Reset, TKlvRange Before, TKlvScanPoint& P) override {
    if (Reset)
      FM->ResetRange();
    else
      FM->SetRange(Before);
    P = TKlvScanPoint{};
    FM->InCharge()->SaveScanState(P);
    P.Pos = 0;
    P.Fresh = true;
    P.Own = {FM->FCurrScheme, static_cast<int32_t>(FM->FSavedRange), 0, 0};
  }

  void Resume(std::string_view Line, const std::vector<int32_t>& Facts, int32_t LineNumber,
              const TKlvScanPoint& P) override {
    FLine = Line;
    FFacts = &Facts;
    FLineNumber = LineNumber;
    const int32_t Count = FM->FSchemes->Count();
    FM->SetCurrentScheme(P.Own[0] < Count ? P.Own[0] : -1);
    FM->FSavedRange = static_cast<TKlvRange>(P.Own[1]);
    TKlvCustomHighlighter* H = FM->InCharge();
    if (H != FM->FDefaultHighlighter) FM->FDefaultHighlighter->SetRange(FM->FSavedRange);
    FInForce = FM->FCurrScheme;
    FOrigin = P.Own[2];
    FSearchFrom = FOrigin;
    FNextKnown = false;
    FNoMore = false;
    FIsMarker = false;
    FPassed = false;
    if (P.Fresh) {
      // The line's start: as SetLine begins it.
      H->RestoreScanState(P);
      FSegStarted = false;
      FRun = 0;
      Next();
      return;
    }
    FSegStarted = true;
    FSegBase = FOrigin;
    FWin.Start(H, FLine.substr(size_t(FSegBase)), &EndWithin, this, FLineNumber, P.Pos - FSegBase, P);
    Sync();
  }

  bool AtEnd() const override { return !FIsMarker && FWin.AtEnd(); }
  int32_t TokenPos() const override { return FTokPos; }
  int32_t TokenLength() const override { return FRun - FTokPos; }
  TKlvHighlighterAttributes* TokenAttribute() const override {
    if (FIsMarker) return FM->FSchemes->GetScheme(FMarkerScheme)->GetMarkerAttri();
    return FWin.TokenAttribute();
  }

  void Next() override {
    const int32_t Run = FRun;
    const bool AfterMarker = FIsMarker;
    const bool MarkerDue = MarkerWithin(Run);
    if (!AfterMarker && !MarkerDue && FSegStarted) {
      FWin.Next();
      Sync();
      return;
    }
    FIsMarker = false;
    TKlvCustomHighlighter* Default = FM->FDefaultHighlighter;
    if (MarkerDue) {
      const TFound K = FNext;
      FNextKnown = false;
      FOrigin = K.Pos + K.Len;
      FSearchFrom = FOrigin;
      FInForce = K.Open ? K.Scheme : -1;
      FPassed = true;
      FPassedOpen = K.Open;
      FIsMarker = true;
      FMarkerScheme = K.Scheme;
      if (K.Open) {
        FM->FSavedRange = Default->GetRange();
        FM->FCurrScheme = K.Scheme;
        TKlvCustomHighlighter* H = FM->FSchemes->GetScheme(K.Scheme)->GetHighlighter();
        FM->FInCharge = H ? H : Default;
        if (FM->FInCharge != Default) FM->FInCharge->ResetRange();
      }
      const int32_t Start = std::max(Run, K.Pos);
      FTokPos = Start;
      FRun = std::min(Start + K.Len, int32_t(FLine.size()));
      return;
    }
    if (AfterMarker && FPassed && !FPassedOpen) {
      FM->FCurrScheme = -1;
      FM->FInCharge = Default;
      Default->SetRange(FM->FSavedRange);
    }
    FSegStarted = true;
    FSegBase = Run;
    TKlvCustomHighlighter* H = FM->InCharge();
    TKlvScanPoint State;
    H->SaveScanState(State);
    State.Fresh = true;
    FWin.Start(H, FLine.substr(size_t(std::min<int32_t>(Run, int32_t(FLine.size())))), &EndWithin, this, FLineNumber, 0,
               State);
    Sync();
  }

  bool Save(TKlvScanPoint& P) const override {
    if (FIsMarker || FWin.AtEnd()) return false;
    // Where a marker follows at once, the scan goes on with the marker: not a place to
    // start a language from.
    if (const_cast<TKlvMultiLineScan*>(this)->MarkerWithin(FRun)) return false;
    P = TKlvScanPoint{};
    FWin.SaveState(P);
    P.Pos = FRun;
    P.Own = {FM->FCurrScheme, static_cast<int32_t>(FM->FSavedRange), FSegBase, 0};
    return true;
  }

  bool SaveInside(int32_t Pos, TKlvScanPoint& P) const override {
    if (FIsMarker) return false;
    P = TKlvScanPoint{};
    if (!FWin.SaveInside(Pos - FSegBase, P)) return false;
    P.Pos = Pos;
    P.Own = {FM->FCurrScheme, static_cast<int32_t>(FM->FSavedRange), FSegBase, 0};
    return true;
  }

  TKlvRange Range() const override { return FM->GetRange(); }

 private:
  struct TFound {
    int32_t Pos, Len, Scheme;
    bool Open;
  };

  void Sync() {
    FTokPos = FSegBase + FWin.TokenPos();
    FRun = FTokPos + FWin.TokenLength();
  }

  // Whether the next marker starts at or before Bound (it is then in FNext). The search
  // of one marker goes on from where the last one for it stopped.
  bool MarkerWithin(int32_t Bound) {
    if (FNextKnown) return FNext.Pos <= Bound;
    if (FNoMore) return false;
    const auto LineLen = int32_t(FLine.size());
    if (FOrigin >= LineLen) {
      FNoMore = true;
      return false;
    }
    int32_t Scheme = FInForce;
    bool Open = false;
    if (Scheme < 0) {
      // The first scheme in the list that has a start marker anywhere ahead.
      Open = true;
      for (int32_t i = 0; i < int32_t(FFacts->size()) && Scheme < 0; ++i)
        if ((*FFacts)[size_t(i)] >= FOrigin) Scheme = i;
      if (Scheme < 0) {
        FNoMore = true;
        return false;
      }
    }
    TScheme* S = FM->FSchemes->GetScheme(Scheme);
    const TScheme::TMarkerExpr& M = Open ? S->StartMarker() : S->EndMarker();
    const auto L = int32_t(M.Text.size());
    const int32_t From = std::max(FOrigin, FSearchFrom);
    if (From > Bound) return false;
    const int64_t ViewEnd = std::min<int64_t>(LineLen, int64_t(Bound) + L);
    const int32_t Pos = FindText(FLine.substr(0, size_t(ViewEnd)), From, M);
    if (Pos < 0) {
      FSearchFrom = Bound + 1;
      return false;
    }
    FNextKnown = true;
    FNext = TFound{Pos, L, Scheme, Open};
    return true;
  }

  static int32_t EndWithin(void* Ctx, int32_t Bound) {
    auto* S = static_cast<TKlvMultiLineScan*>(Ctx);
    if (S->MarkerWithin(S->FSegBase + Bound)) return S->FNext.Pos - S->FSegBase;
    return -1;
  }

  TKlvMultiKlv* FM;
  std::string_view FLine;
  const std::vector<int32_t>* FFacts = nullptr;
  int32_t FLineNumber = 0;
  // The search for markers: its origin, the scheme in force there, the next marker once
  // found, and where the search for it goes on.
  int32_t FOrigin = 0, FInForce = -1, FSearchFrom = 0;
  bool FNextKnown = false, FNoMore = false;
  TFound FNext{};
  // The current token: a marker, or one of the segment's language in FWin.
  bool FIsMarker = false;
  int32_t FMarkerScheme = 0;
  bool FPassed = false, FPassedOpen = false;
  bool FSegStarted = false;
  int32_t FSegBase = 0;
  int32_t FTokPos = 0, FRun = 0;
  klv::editor::TKlvWindowScan FWin;
};

bool TKlvMultiKlv::CanResume() const {
  if (FRangeLayout != rlDefault || FOnCustomRange || !FDefaultHighlighter) return false;
  auto Language = [](TKlvCustomHighlighter* H) {
    return H && !H->InheritsFrom(TKlvMultiKlv::StaticClass()) && H->CanResume();
  };
  if (!Language(FDefaultHighlighter)) return false;
  for (int32_t i = 0; i < FSchemes->Count(); ++i) {
    TScheme* S = FSchemes->GetScheme(i);
    if (S->OnCheckStartMarker || S->OnCheckEndMarker) return false;
    if (S->GetStartExpr().empty() || S->GetEndExpr().empty()) return false;
    if (!S->StartMarker().Literal || !S->EndMarker().Literal) return false;
    if (S->GetHighlighter() && !Language(S->GetHighlighter())) return false;
  }
  return true;
}

std::unique_ptr<TKlvLineScan> TKlvMultiKlv::NewLineScan() {
  if (!CanResume()) return nullptr;
  return std::make_unique<TKlvMultiLineScan>(this);
}

void TKlvMultiKlv::Search(TMarkerSearch& S, const TScheme::TMarkerExpr& M, int32_t Origin) {
  S.From = Origin;
  if (M.Literal) {
    S.Pos = FindText(FLine, Origin, M);
    S.Len = static_cast<int32_t>(M.Text.size());
    return;
  }
  S.Pos = -1;
  S.Len = 0;
  if (S.Budget <= 0) return;
  TRegExpr& R = *M.Regex;
  R.SetStepLimit(S.Budget);
  R.SetStackLimit(std::min(S.Budget, MarkerStackLimit));
  try {
    bool Found;
    int32_t Base = 0;
    if (M.LooksBehind) {
      const std::string_view Rest = FLine.substr(static_cast<size_t>(Origin));
      S.Budget -= static_cast<int64_t>(Rest.size()) / MarkerRestBytesPerStep + 1;
      S.LineIsInput = false;
      Base = Origin;
      Found = R.ExecView(Rest);
    } else {
      if (!S.LineIsInput) R.SetInputView(FLine);  // read in place: no copy per scheme
      S.LineIsInput = true;
      Found = R.ExecFrom(Origin + 1);
    }
    S.Budget -= R.GetStepCount();
    if (Found) {
      S.Pos = Base + R.GetMatchPos(0) - 1;
      S.Len = R.GetMatchLen(0);
    }
  } catch (const ERegExpr&) {
    // Out of budget (or an expression that cannot run here): no marker from here on.
    S.Budget = 0;
    S.Pos = -1;
    S.Len = 0;
  }
}

void TKlvMultiKlv::AddMarker(int32_t Scheme, int32_t StartPos, int32_t Len, bool IsOpen) {
  const TSchemeSearch& S = FSearches[static_cast<size_t>(Scheme)];
  if (IsOpen ? S.CheckStart : S.CheckEnd) {
    std::string MarkerText(FLine.substr(static_cast<size_t>(StartPos - 1), static_cast<size_t>(Len)));
    (IsOpen ? S.Scheme->OnCheckStartMarker : S.Scheme->OnCheckEndMarker)(this, StartPos, Len, MarkerText, FLineNumber);
    if (MarkerText.empty() || Len <= 0) return;
  }
  FMarkers.push_back({Scheme, StartPos, Len, IsOpen});
}

void TKlvMultiKlv::SetLine(std::string_view NewValue, int32_t LineNumber) {
  FLine = KeepLine(NewValue);
  FLineNumber = LineNumber;
  FMarkers.clear();
  UpdateInCharge();
  // The markers, from the start of the line: inside a scheme its end, outside the start
  // of the first scheme in the list that has one anywhere in the rest of the line.
  const int32_t Count = FSchemes->Count();
  const int64_t Budget = MarkerStepsPerLine + MarkerStepsPerByte * static_cast<int64_t>(FLine.size());
  FSearches.clear();
  for (int32_t i = 0; i < Count; ++i) {
    TScheme* S = FSchemes->GetScheme(i);
    const TMarkerSearch Fresh{false, -1, -1, 0, Budget};
    FSearches.push_back({S, SchemeUsable(S), static_cast<bool>(S->OnCheckStartMarker),
                         static_cast<bool>(S->OnCheckEndMarker), Fresh, Fresh});
  }
  const auto LineLen = static_cast<int32_t>(FLine.size());
  int32_t Origin = 0;
  int32_t InForce = FCurrScheme < Count ? FCurrScheme : -1;
  while (Origin < LineLen) {
    int32_t Pos = 0, Len = 0;
    if (InForce >= 0) {
      TSchemeSearch& S = FSearches[static_cast<size_t>(InForce)];
      if (!FindMarker(S.End, S.Scheme->EndMarker(), Origin, Pos, Len)) break;
      AddMarker(InForce, Pos + 1, Len, false);
      InForce = -1;
    } else {
      for (int32_t i = 0; i < Count && InForce < 0; ++i) {
        TSchemeSearch& S = FSearches[static_cast<size_t>(i)];
        if (S.Usable && FindMarker(S.Start, S.Scheme->StartMarker(), Origin, Pos, Len)) InForce = i;
      }
      if (InForce < 0) break;
      AddMarker(InForce, Pos + 1, Len, true);
    }
    Origin = Pos + Len;
  }
  FMarker = -1;
  FRun = 1;
  FTokenPos = 0;
  FNextMarker = 0;
  FSegmentStarted = false;
  NextToken();
}

std::string_view TKlvMultiKlv::Segment(int32_t From) const {
  const size_t Start = static_cast<size_t>(std::min<int32_t>(From - 1, static_cast<int32_t>(FLine.size())));
  size_t End = FLine.size();
  if (FNextMarker < static_cast<int32_t>(FMarkers.size()))
    End = std::clamp<size_t>(static_cast<size_t>(FMarkers[static_cast<size_t>(FNextMarker)].StartPos - 1), Start,
                             FLine.size());
  return FLine.substr(Start, End - Start);
}

void TKlvMultiKlv::NextToken() {
  const auto LineLen = static_cast<int32_t>(FLine.size());
  if (!FDefaultHighlighter) {
    // The whole line is one token, then the end of the line.
    if (FRun == 1) {
      FTokenPos = 0;
      FRun = LineLen + 2;
    } else {
      FTokenPos = LineLen;
      FRun = LineLen + 3;
    }
    return;
  }
  const bool AfterMarker = FMarker >= 0;
  const bool MarkerDue = FNextMarker < static_cast<int32_t>(FMarkers.size()) &&
                         FRun >= FMarkers[static_cast<size_t>(FNextMarker)].StartPos;
  if (!AfterMarker && !MarkerDue && FSegmentStarted) {
    // The common case: the next token of the segment in hand.
    FInCharge->NextToken();
    FTokenPos = FSegmentBase + FInCharge->GetTokenPos();
    FRun = FTokenPos + FInCharge->GetTokenLength() + 1;
    return;
  }
  const TMarker* Passed = FNextMarker > 0 ? &FMarkers[static_cast<size_t>(FNextMarker - 1)] : nullptr;
  FMarker = -1;
  if (MarkerDue) {
    const TMarker& M = FMarkers[static_cast<size_t>(FNextMarker)];
    // A moved marker may not start before the current position: tokens tile the line.
    const int32_t Start = std::max(FRun, M.StartPos);
    FMarker = FNextMarker;
    if (M.IsOpenMarker) {
      FSavedRange = FDefaultHighlighter->GetRange();
      FCurrScheme = M.Scheme;
      TKlvCustomHighlighter* H = FSearches[static_cast<size_t>(M.Scheme)].Scheme->FHighlighter;
      FInCharge = H ? H : FDefaultHighlighter;
      if (FInCharge != FDefaultHighlighter) FInCharge->ResetRange();
    }
    ++FNextMarker;
    FTokenPos = Start - 1;
    FRun = std::min(Start + M.Len, LineLen + 1);
    return;
  }
  if (AfterMarker && Passed && !Passed->IsOpenMarker) {
    FCurrScheme = -1;
    FInCharge = FDefaultHighlighter;
    FDefaultHighlighter->SetRange(FSavedRange);
  }
  // A segment starts at the start of the line and after each marker (even where the
  // segment's first token was empty).
  TKlvCustomHighlighter* H = InCharge();
  FSegmentStarted = true;
  // A segment that runs to the end of our copy of the line ends where the copy's NUL
  // does, as a scanner expects of its line: the language reads it in place (a long line
  // is then not copied twice). Other segments are copied.
  const std::string_view Piece = Segment(FRun);
  if (Piece.data() + Piece.size() == FLine.data() + FLine.size())
    H->SetLineBorrowed(Piece, FLineNumber);
  else
    H->SetLine(Piece, FLineNumber);
  FSegmentBase = Passed ? std::min(Passed->StartPos + Passed->Len - 1, LineLen) : 0;
  FTokenPos = FSegmentBase + H->GetTokenPos();
  FRun = FTokenPos + H->GetTokenLength() + 1;
}

bool TKlvMultiKlv::IsEndOfLine() const {
  if (!FDefaultHighlighter) return FRun > static_cast<int32_t>(FLine.size()) + 2;
  if (FMarker >= 0) return false;
  return InCharge()->IsEndOfLine();
}

std::string TKlvMultiKlv::GetTokenText() const {
  if (!FDefaultHighlighter) return std::string(FLine);
  return std::string(FLine.substr(static_cast<size_t>(FTokenPos), static_cast<size_t>(FRun - 1 - FTokenPos)));
}

TKlvHighlighterAttributes* TKlvMultiKlv::GetTokenAttribute() const {
  if (FMarker >= 0)
    return FSearches[static_cast<size_t>(FMarkers[static_cast<size_t>(FMarker)].Scheme)].Scheme->GetMarkerAttri();
  TKlvCustomHighlighter* H = InCharge();
  return H ? H->GetTokenAttribute() : nullptr;
}

int32_t TKlvMultiKlv::GetTokenKind() const {
  if (FMarker >= 0) return 0;
  TKlvCustomHighlighter* H = InCharge();
  return H ? H->GetTokenKind() : 0;
}

// ---- Range state ----

void TKlvMultiKlv::ResetRange() {
  SetCurrentScheme(-1);
  if (FDefaultHighlighter) {
    FDefaultHighlighter->ResetRange();
    FSavedRange = FDefaultHighlighter->GetRange();
  } else {
    FSavedRange = 0;
  }
}

TKlvRange TKlvMultiKlv::GetRange() const {
  switch (FRangeLayout) {
    case rlCustom: {
      TKlvRange R = 0;
      FOnCustomRange(const_cast<TKlvMultiKlv*>(this), 0, R);
      return R;
    }
    case rlNested: {
      TKlvCustomHighlighter* H = InCharge();
      return static_cast<TKlvRange>(FCurrScheme + 2) | ((H ? H->GetRange() : 0) << 4);
    }
    default: break;
  }
  // The default highlighter's range is the one it had at the opening marker while a
  // scheme is in charge (the shared instance may have scanned other text since).
  TKlvCustomHighlighter* Scheme = FCurrScheme >= 0 ? InCharge() : nullptr;
  if (Scheme == FDefaultHighlighter) Scheme = nullptr;
  const TKlvRange DefaultRange = Scheme ? FSavedRange : (FDefaultHighlighter ? FDefaultHighlighter->GetRange() : 0);
  const TKlvRange SchemeRange = Scheme ? Scheme->GetRange() : 0;
  const bool Fits =
      Scheme ? FCurrScheme < 7 && SchemeRange <= 15 && DefaultRange < (1u << 24) : DefaultRange < (1u << 28);
  if (Fits) {
    TKlvRange R = DefaultRange;
    if (Scheme) R = (R << 4) | SchemeRange;
    return (R << 3) | static_cast<TKlvRange>(Scheme ? FCurrScheme + 1 : 0);
  }
  // Beyond the layout (an eighth scheme, a wide scheme range): the state goes into a
  // table of this highlighter and the range value names its entry.
  TOverflowTable& T = Overflow();
  const TPackedState State{Scheme ? FCurrScheme : -1, SchemeRange, DefaultRange};
  auto It = T.Index.find(State);
  if (It == T.Index.end()) {
    It = T.Index.emplace(State, static_cast<uint32_t>(T.States.size())).first;
    T.States.push_back(State);
  }
  return OverflowValue(It->second);
}

void TKlvMultiKlv::SetRange(TKlvRange Value) {
  switch (FRangeLayout) {
    case rlCustom:
      FOnCustomRange(this, 1, Value);
      if (FDefaultHighlighter) FSavedRange = FDefaultHighlighter->GetRange();
      return;
    case rlNested:
      if (Value == 0) return;
      SetCurrentScheme(static_cast<int32_t>(Value & 15) - 2);
      if (TKlvCustomHighlighter* H = InCharge()) H->SetRange(Value >> 4);
      return;
    default: break;
  }
  int32_t Scheme;
  TKlvRange SchemeRange = 0, DefaultRange;
  if (Value & OverflowBit) {
    const uint32_t Index = OverflowIndex(Value);
    const TOverflowTable& T = Overflow();
    const TPackedState S = Index < T.States.size() ? T.States[Index] : TPackedState{-1, 0, 0};
    Scheme = S.Scheme;
    SchemeRange = S.SchemeRange;
    DefaultRange = S.DefaultRange;
  } else {
    Scheme = static_cast<int32_t>(Value & 7) - 1;
    Value >>= 3;
    if (Scheme >= 0) {
      SchemeRange = Value & 15;
      Value >>= 4;
    }
    DefaultRange = Value;
  }
  SetCurrentScheme(Scheme < FSchemes->Count() ? Scheme : -1);
  if (TKlvCustomHighlighter* H = InCharge(); FCurrScheme >= 0 && H && H != FDefaultHighlighter)
    H->SetRange(SchemeRange);
  if (FDefaultHighlighter) FDefaultHighlighter->SetRange(DefaultRange);
  FSavedRange = DefaultRange;
}

TKlvMultiKlv::TOverflowTable& TKlvMultiKlv::Overflow() {
  static TOverflowTable Table;
  return Table;
}

// ---- Registry ----

bool TKlvMultiKlv::LoadFromRegistry(HKEY RootKey, const std::string& Key) {
  bool Result = true;
  if (FDefaultHighlighter) Result = FDefaultHighlighter->LoadFromRegistry(RootKey, Key + "\\DefaultHighlighter");
  for (int32_t i = 0; i < FSchemes->Count(); ++i) {
    TScheme* S = FSchemes->GetScheme(i);
    if (S->FSchemeName.empty()) {
      Result = false;
      continue;
    }
    const std::string SchemeKey = Key + "\\" + S->FSchemeName;
    {
      TRegistry Reg;
      Reg.SetRootKey(RootKey);
      if (!Reg.OpenKeyReadOnly(SchemeKey) || !S->GetMarkerAttri()->LoadFromRegistry(&Reg)) Result = false;
    }
    if (!S->FHighlighter || !S->FHighlighter->LoadFromRegistry(RootKey, SchemeKey)) Result = false;
  }
  return Result;
}

bool TKlvMultiKlv::SaveToRegistry(HKEY RootKey, const std::string& Key) {
  bool Result = true;
  if (FDefaultHighlighter) Result = FDefaultHighlighter->SaveToRegistry(RootKey, Key + "\\DefaultHighlighter");
  for (int32_t i = 0; i < FSchemes->Count(); ++i) {
    TScheme* S = FSchemes->GetScheme(i);
    if (S->FSchemeName.empty()) {
      Result = false;
      continue;
    }
    const std::string SchemeKey = Key + "\\" + S->FSchemeName;
    {
      TRegistry Reg;
      Reg.SetRootKey(RootKey);
      if (!Reg.OpenKey(SchemeKey, true) || !S->GetMarkerAttri()->SaveToRegistry(&Reg)) Result = false;
    }
    if (!S->FHighlighter || !S->FHighlighter->SaveToRegistry(RootKey, SchemeKey)) Result = false;
  }
  return Result;
}

// ---- Names and attribute enumeration ------------------------------------------------------

std::string HighlighterFriendlyName(const std::string& ClassName) {
  std::string Name = ClassName;
  if (!Name.empty() && (Name[0] == 'T' || Name[0] == 't'))
    Name.erase(0, SameText(Name.substr(0, 4), "tklv") || SameText(Name.substr(0, 4), "tsyn") ? 4 : 1);
  if (Name.size() >= 3 && SameText(Name.substr(Name.size() - 3), "klv")) Name.erase(Name.size() - 3);
  return Name;
}

namespace {

struct TAttrWalk {
  bool SkipDuplicates;
  const TEnumHighlighterAttrCallback& Callback;
  const std::vector<void*>& Params;
  std::vector<TKlvCustomHighlighter*> Visited;

  bool Visit(TKlvCustomHighlighter* H) {
    const bool Seen = std::find(Visited.begin(), Visited.end(), H) != Visited.end();
    if (Seen && SkipDuplicates) return true;
    if (!Seen) Visited.push_back(H);
    // 1 + the highlighters of exactly the same class before this one in the list.
    int32_t Number = 1;
    for (TKlvCustomHighlighter* V : Visited) {
      if (V == H) break;
      if (V->ClassType() == H->ClassType()) ++Number;
    }
    const std::string Prefix = HighlighterFriendlyName(H->ClassName()) + std::to_string(Number);
    bool Result = true;
    if (H->InheritsFrom(TKlvMultiKlv::StaticClass())) {
      auto* M = static_cast<TKlvMultiKlv*>(H);
      if (M->GetDefaultHighlighter()) Result = Visit(M->GetDefaultHighlighter());
      if (!Result) return false;
      for (int32_t i = 0; i < M->GetSchemes()->Count(); ++i) {
        TScheme* S = M->GetSchemes()->GetScheme(i);
        Result = Callback(H, S->GetMarkerAttri(), Prefix + "." + S->GetMarkerAttri()->GetName() + std::to_string(i + 1),
                          Params);
        if (!Result) return false;
        if (S->GetHighlighter()) Result = Visit(S->GetHighlighter());
        if (!Result) return false;
      }
      return Result;
    }
    for (int32_t i = 0; i < H->GetAttributeCount(); ++i) {
      TKlvHighlighterAttributes* A = H->GetAttribute(i);
      Result = Callback(H, A, Prefix + "." + A->GetName(), Params);
      if (!Result) return false;
    }
    return Result;
  }
};

}  // namespace

bool EnumHighlighterAttributes(TKlvCustomHighlighter* Highlighter, bool SkipDuplicates,
                               const TEnumHighlighterAttrCallback& Callback, const std::vector<void*>& Params) {
  if (!Highlighter || !Callback) return false;
  TAttrWalk Walk{SkipDuplicates, Callback, Params, {}};
  return Walk.Visit(Highlighter);
}
