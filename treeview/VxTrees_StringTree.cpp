// The string tree: texts from OnGetText, painted single line (shortened with "...") or
// word-wrapped, with an optional static text, cached main-column widths, captions in
// the tree stream, text sorting and the default incremental-search match.
#include "treeview/VxTrees_StringTree.h"

#include <algorithm>
#include <cstring>

#include "classlib/Streams.h"
#include "platform/CodePages.h"
#include "treeview/VxTrees_Internal.h"

KLV_CLASS_IMPL(TCustomVxStringTree)
KLV_CLASS_IMPL(TVxStringTree)

namespace {

const std::u16string Ellipsis = u"...";

// Makes sure the canvas's font is selected into its device context.
void SelectCanvasFont(TCanvas* C) { C->TextWidth(""); }

// Collation keys of UTF-16 units: the Windows-1251 byte where the code page holds the
// character, else 256 + the unit (after every byte).
const std::vector<uint16_t>& CollationKeys() {
  // Built once, on the first call, and shared by the comparison and the key builder so that both
  // start from the same table.
  static const std::vector<uint16_t> Keys = [] {
    std::vector<uint16_t> K(65536);
    // The default puts a unit after all 256 byte values: U+4E00 gets 0x4F00. The sum is capped at
    // 0xFFFF to fit 16 bits, a cap that U+FEFF is the first to reach.
    for (uint32_t C = 0; C < 65536; ++C) K[C] = static_cast<uint16_t>(std::min<uint32_t>(256 + C, 0xFFFF));
    const char16_t* T = klv::platform::CodePageTable(1251);
    // Runs downwards so that the lowest byte wins if two bytes map to the same character. Entries
    // of 0 are skipped, which is why key 0 is set by hand below.
    for (int B = 255; B >= 0; --B)
      if (T && T[B]) K[T[B]] = static_cast<uint16_t>(B);
    K[0] = 0;
    return K;
  }();
  return Keys;
}

// Appends the collation key of S to Arena: a byte string whose memcmp order is the
// collation order. A character of the code page is its byte, except 'я' (0xFF), which is
// 0xFF 0x00; any other character is 0xFF 0x01 and its unit (high byte first), so it
// sorts after every character the code page holds.
void AppendCollationKey(const std::u16string& S, std::string& Arena) {
  const auto& K = CollationKeys();
  for (char16_t C : S) {
    const uint16_t V = K[C];
    // One byte is enough below 0xFF. 0xFF itself is kept free as the lead byte of the two longer
    // forms.
    if (V < 0xFF) {
      Arena += static_cast<char>(V);
    } else if (V == 0xFF) {
      Arena += '\xFF';
      Arena += '\0';
    } else {
      Arena += '\xFF';
      Arena += '\x01';
      // Writes the unit itself and not its table value, so units whose table values were capped to
      // the same number still get different keys.
      Arena += static_cast<char>(C >> 8);
      Arena += static_cast<char>(C & 0xFF);
    }
  }
}

// A copy of the font properties that PaintTextChangedFont compares before and after the
// application's handler. A change of colour alone counts as a change.
struct TFontSnapshot {
  std::string Name;
  int32_t Height;
  TFontStyles Style;
  TColor Color;
  explicit TFontSnapshot(TFont* F)
      : Name(F->GetName()), Height(F->GetHeight()), Style(F->GetStyle()), Color(F->GetColor()) {}
  bool operator==(const TFontSnapshot& O) const {
    return Name == O.Name && Height == O.Height && Style == O.Style && Color == O.Color;
  }
};

}  // namespace

TCustomVxStringTree::TCustomVxStringTree(TComponent* AOwner) : TBaseVxTree(AOwner) {
  // Reserves four bytes per node for the cached main-column width; CachedTextWidth adds this
  // offset to the node's address.
  FWidthOffset = ReserveInternalNodeData(sizeof(int32_t));
  // The options object of a string tree carries the string options too.
  auto Options = std::make_unique<TStringTreeOptions>(this);
  // The values set so far live in the options object the base constructor made. They must be
  // copied before the assignment below replaces and destroys it.
  Options->SetAnimationOptions(FOptions->GetAnimationOptions());
  Options->SetAutoOptions(FOptions->GetAutoOptions());
  Options->SetMiscOptions(FOptions->GetMiscOptions());
  Options->SetPaintOptions(FOptions->GetPaintOptions());
  Options->SetSelectionOptions(FOptions->GetSelectionOptions());
  FOptions = std::move(Options);
}
TCustomVxStringTree::~TCustomVxStringTree() {}

TClass TCustomVxStringTree::OptionsClass() { return TCustomStringTreeOptions::StaticClass(); }
TClass TVxStringTree::OptionsClass() { return TStringTreeOptions::StaticClass(); }

TCustomStringTreeOptions* TCustomVxStringTree::StringTreeOptions() const {
  // The cast is unchecked. It relies on the constructor having put a string options object into
  // FOptions, so anything that replaces that object must keep to this class.
  return static_cast<TCustomStringTreeOptions*>(FOptions.get());
}

std::u16string TCustomVxStringTree::CellText(PVxNode Node, TColumnIndex Column) {
  Assert(Node != nullptr, "Node must not be nil.");
  // Asking for a text can therefore run the application's initialization of the node first.
  if (!Node->Has(nsInitialized)) InitializeNode(Node);
  // The handler gets the default text as its starting value; if it leaves the string alone, or
  // there is no handler, the default is the result.
  std::u16string Text = FDefaultText;
  FireOnGetText(Node, Column, ttNormal, Text);
  return Text;
}

void TCustomVxStringTree::SetDefaultText(const std::u16string& Value) {
  if (Value == FDefaultText) return;
  FDefaultText = Value;
  // Nodes that show the default text were measured with the old one, so their cached widths no
  // longer hold.
  ClearWidthCaches();
  if (!GetComponentState().Contains(csLoading)) Invalidate();
}

void TCustomVxStringTree::ApplyNewText(PVxNode Node, TColumnIndex Column, const std::u16string& Text) {
  FireOnNewText(Node, Column, Text);
  // 0 stands for "not measured". The application stores the text first, then the width is dropped,
  // so the repaint measures the new text.
  if (int32_t* W = CachedTextWidth(Node)) *W = 0;
  RepaintNode(Node);
}

int32_t* TCustomVxStringTree::CachedTextWidth(PVxNode Node) {
  // The root has no cached width. Callers must expect null here for it as well as for a null node.
  if (!Node || Node == FRoot) return nullptr;
  return reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(Node) + FWidthOffset);
}

void TCustomVxStringTree::ClearWidthCaches() {
  for (PVxNode Run = FirstNodeUninitialized(); Run; Run = NextNodeUninitialized(Run)) *CachedTextWidth(Run) = 0;
}

void TCustomVxStringTree::NotifyMainColumnChanged() {
  TBaseVxTree::NotifyMainColumnChanged();
  // The cache holds the width of the main column only, so once another column takes that role all
  // stored values belong to the wrong one.
  ClearWidthCaches();
}

TRect TCustomVxStringTree::InvalidateNodeRect(PVxNode Node) {
  // Drops the cached width and the measured height before the base works out the rectangle, so
  // that it doesn't build on old measurements.
  if (int32_t* W = CachedTextWidth(Node)) {
    *W = 0;
    Node->Exclude(nsHeightMeasured);
  }
  return TBaseVxTree::InvalidateNodeRect(Node);
}

int32_t TCustomVxStringTree::MultilineTextHeight(TCanvas* Canvas, PVxNode Node, TColumnIndex Column) {
  // A single-line node is not measured: its present height is the answer.
  if (!Node->Has(nsMultiline)) return static_cast<int32_t>(Node->NodeHeight);
  TVxPaintInfo PI;
  PI.Node = Node;
  PI.Column = Column;
  PI.CellRect = NodeDisplayRect(Node, Column, true, false);
  TColumnIndex Next = NoColumn;
  // Widens the rectangle over empty neighbour cells, since a wider cell wraps into fewer lines and
  // so needs less height.
  AdjustCellSpan(PI, Next);
  TVxTreeColumn* C =
      UsesColumns() && FHeader->GetColumns()->IsValidColumn(Column) ? FHeader->GetColumns()->Items(Column) : nullptr;
  const TAlignment A = C ? C->GetAlignment() : FAlignment;
  const bool RTL = (C ? C->GetBiDiMode() : FBiDiMode) != bdLeftToRight;
  // With DT_CALCRECT nothing is drawn; DrawTextW keeps the width for wrapping and moves the bottom
  // of R down to the last line.
  UINT Format = DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK;
  Format |= A == taRightJustify ? DT_RIGHT : A == taCenter ? DT_CENTER : DT_LEFT;
  if (RTL) Format |= DT_RIGHT | DT_RTLREADING;
  const std::u16string Text = CellText(Node, Column);
  RECT R = PI.CellRect;
  Canvas->GetFont()->Assign(GetFont());
  // The empty measurement selects the assigned font into the device context, which DrawTextW then
  // measures with.
  Canvas->TextWidth("");
  DrawTextW(Canvas->GetHandle(), reinterpret_cast<LPCWSTR>(Text.c_str()), static_cast<int>(Text.size()), &R, Format);
  return R.bottom - R.top;
}

void TCustomVxStringTree::HandleSetFont(TMessage& Message) {
  // Calls the base version by name: going through the virtual Dispatch would lead straight back
  // here.
  TBaseVxTree::Dispatch(Message);
  TCanvas* C = Canvas();
  C->GetFont()->Assign(GetFont());
  FEllipsisWidth = C->TextWidth("...");  // also selects the font into the canvas
  TEXTMETRIC TM{};
  GetTextMetrics(C->GetHandle(), &TM);
  FTextHeight = TM.tmHeight;
  FEllipsisWidth = C->TextWidth("...");
  // All cached widths were measured with the previous font.
  ClearWidthCaches();
}

void TCustomVxStringTree::Dispatch(TMessage& Message) {
  if (Message.Msg == WM_SETFONT) {
    HandleSetFont(Message);
    return;
  }
  TBaseVxTree::Dispatch(Message);
}

void TCustomVxStringTree::ReinitNode(PVxNode Node, bool Recursive) {
  // Forgets width and height of this node before the base class takes over. The root and null have
  // nothing cached and just pass through.
  if (int32_t* W = CachedTextWidth(Node)) *W = 0;
  if (Node && Node != FRoot) Node->Exclude(nsHeightMeasured);
  TBaseVxTree::ReinitNode(Node, Recursive);
}

// ---------------------------------------------------------------------------------------
// Events.

void TCustomVxStringTree::FireOnGetText(PVxNode Node, TColumnIndex Column, TVSTTextType TextType,
                                        std::u16string& Text) {
  if (OnGetText) OnGetText(this, Node, Column, TextType, Text);
}
void TCustomVxStringTree::FireOnNewText(PVxNode Node, TColumnIndex Column, const std::u16string& NewText) {
  if (OnNewText) OnNewText(this, Node, Column, NewText);
}
void TCustomVxStringTree::FireOnPaintText(PVxNode Node, TCanvas* Canvas, TColumnIndex Column, TVSTTextType TextType) {
  if (OnPaintText) OnPaintText(this, Canvas, Node, Column, TextType);
}
void TCustomVxStringTree::FireOnGetHint(PVxNode Node, TColumnIndex Column, std::u16string& Text) {
  // The control's own hint is the starting value, converted from Windows-1251, so a node without
  // an answer from the handler still shows it.
  Text = klv::platform::Cp1251ToUtf16(GetHint());
  if (OnGetHint) OnGetHint(this, Node, Column, ttNormal, Text);
}

// Runs the paint-text event and reports whether it altered the font. The altered font stays on the
// canvas, and callers go on to measure or draw with it.
bool TCustomVxStringTree::PaintTextChangedFont(PVxNode Node, TCanvas* Canvas, TColumnIndex Column,
                                               TVSTTextType TextType) {
  if (!OnPaintText) return false;
  const TFontSnapshot Before(Canvas->GetFont());
  FireOnPaintText(Node, Canvas, Column, TextType);
  return !(TFontSnapshot(Canvas->GetFont()) == Before);
}

std::u16string TCustomVxStringTree::NodeHint(PVxNode Node, TColumnIndex Column) {
  std::u16string Text;
  FireOnGetHint(Node, Column, Text);
  return Text;
}
std::u16string TCustomVxStringTree::NodeTooltip(PVxNode Node, TColumnIndex Column) { return CellText(Node, Column); }

int32_t TCustomVxStringTree::FireOnIncrementalSearch(PVxNode Node, const std::u16string& SearchText) {
  // An assigned handler replaces the default match completely.
  if (OnIncrementalSearch) return TBaseVxTree::FireOnIncrementalSearch(Node, SearchText);
  const std::u16string Text = CellText(Node, FFocusedColumn);
  // 0 means a match: the text must start with the search text, and case counts. "Root" matches
  // "Ro" but not "ro"; an empty search text matches every node.
  return Text.compare(0, SearchText.size(), SearchText) == 0 ? 0 : 1;
}

bool TCustomVxStringTree::FireOnGetCellIsEmpty(PVxNode Node, TColumnIndex Column) {
  // A cell with text is never empty; only for one without text does the base class decide.
  if (!CellText(Node, Column).empty()) return false;
  return TBaseVxTree::FireOnGetCellIsEmpty(Node, Column);
}

// ---------------------------------------------------------------------------------------
// Measuring.

int32_t TCustomVxStringTree::WideTextWidth(TCanvas* Canvas, const std::u16string& Text) {
  if (Text.empty()) return 0;
  // The extent is taken with whatever font the device context holds, so the canvas font has to be
  // selected first.
  SelectCanvasFont(Canvas);
  SIZE S{0, 0};
  GetTextExtentPoint32W(Canvas->GetHandle(), Text.data(), static_cast<int>(Text.size()), &S);
  return S.cx;
}

int32_t TCustomVxStringTree::MeasureTextWidth(TCanvas* Canvas, PVxNode Node, TColumnIndex Column,
                                              const std::u16string& Text) {
  // Both margins are included even for an empty text, so the result is not the bare text width.
  int32_t W = 2 * FTextMargin;
  if (!Text.empty()) {
    // Starts again from the tree's font, so changes made for another node don't leak in. The event
    // then fires just as for painting, because the handler may choose a wider font.
    Canvas->GetFont()->Assign(GetFont());
    FireOnPaintText(Node, Canvas, Column, ttNormal);
    W += WideTextWidth(Canvas, Text);
  }
  return W;
}

int32_t TCustomVxStringTree::NodeWidth(PVxNode Node, TColumnIndex Column, TCanvas* Canvas) {
  // A multiline node wraps inside its column, so it takes the column's width whatever its text.
  if (Node->Has(nsMultiline) && UsesColumns() && Column >= 0) {
    TVxTreeColumn* C = FHeader->GetColumns()->Items(Column);
    if (C) return C->GetWidth();
  }
  if (!Canvas) Canvas = this->Canvas();
  if (Column == MainColumn()) {
    int32_t* Cache = CachedTextWidth(Node);
    // Only the main column is cached. It is measured when the cache holds 0 and reused until one
    // of the resets in this class clears it.
    if (Cache && *Cache == 0) *Cache = MeasureTextWidth(Canvas, Node, Column, CellText(Node, Column));
    return Cache ? *Cache : 0;
  }
  return MeasureTextWidth(Canvas, Node, Column, CellText(Node, Column));
}

std::u16string TCustomVxStringTree::ShortenCellText(TCanvas* Canvas, PVxNode Node, TColumnIndex Column,
                                                    const std::u16string& S, int32_t TextSpace, bool RightToLeft,
                                                    int32_t EllipsisWidth) {
  // The application may shorten the text itself. Its result counts only if it sets Done; otherwise
  // the search below runs.
  if (OnShortenString) {
    std::u16string Result;
    bool Done = false;
    OnShortenString(this, Canvas, Node, Column, S, TextSpace, RightToLeft, Result, Done);
    if (Done) return Result;
  }
  if (S.empty() || TextSpace <= 0) return {};
  // 0 asks for a measurement with the current canvas font; DrawCellText passes it when a handler
  // has changed the font.
  if (EllipsisWidth == 0) EllipsisWidth = WideTextWidth(Canvas, Ellipsis);
  // If only the dots would fit, nothing is returned at all.
  if (TextSpace <= EllipsisWidth) return {};
  // The longest prefix (suffix for right-to-left) whose width and the ellipsis fit.
  size_t Lo = 0, Hi = S.size();
  auto Fits = [&](size_t N) {
    const std::u16string Part = RightToLeft ? S.substr(S.size() - N) : S.substr(0, N);
    return WideTextWidth(Canvas, Part) + EllipsisWidth <= TextSpace;
  };
  // Binary search: Lo characters are known to fit (0 does after the check above) and more than Hi
  // are known not to.
  while (Lo < Hi) {
    // Rounds up so that the range shrinks each time: with Lo = 3 and Hi = 4, Mid is 4. Rounding
    // down would give 3 again and the loop would not end.
    const size_t Mid = (Lo + Hi + 1) / 2;
    if (Fits(Mid))
      Lo = Mid;
    else
      Hi = Mid - 1;
  }
  // With Lo = 3 "Document" becomes "Doc...", or "...ent" for right-to-left.
  return RightToLeft ? Ellipsis + S.substr(S.size() - Lo) : S.substr(0, Lo) + Ellipsis;
}

void TCustomVxStringTree::AdjustCellSpan(TVxPaintInfo& PaintInfo, TColumnIndex& NextColumn) {
  if (HasAutoOption(toAutoSpanColumns) && UsesColumns() && PaintInfo.BidiMode == bdLeftToRight) {
    TVxTreeColumns* Cols = FHeader->GetColumns();
    NextColumn = Cols->GetNextVisibleColumn(PaintInfo.Column);
    // Takes in empty cells to the right until one has content or is not left-to-right. With widths
    // 100, 50 and 80 and only the second cell empty, the rectangle grows by 50 and NextColumn
    // names the third.
    while (NextColumn >= 0) {
      TVxTreeColumn* C = Cols->Items(NextColumn);
      if (!FireOnGetCellIsEmpty(PaintInfo.Node, NextColumn) || C->GetBiDiMode() != bdLeftToRight) break;
      PaintInfo.CellRect.right += C->GetWidth();
      NextColumn = Cols->GetNextVisibleColumn(NextColumn);
    }
    if (NextColumn < 0) NextColumn = InvalidColumn;
    return;
  }
  TBaseVxTree::AdjustCellSpan(PaintInfo, NextColumn);
}

void TCustomVxStringTree::TextInfo(PVxNode Node, TColumnIndex Column, TFont* Font, TRect& R, std::u16string& Text) {
  TBaseVxTree::TextInfo(Node, Column, Font, R, Text);
  TCanvas* C = Canvas();
  C->GetFont()->Assign(GetFont());
  int32_t TextHeight;
  if (PaintTextChangedFont(Node, C, Column, ttNormal)) Font->Assign(C->GetFont());
  // The metrics come from the font in the device context, so the selection has to follow the
  // handler's changes.
  SelectCanvasFont(C);
  TEXTMETRIC TM{};
  GetTextMetrics(C->GetHandle(), &TM);
  TextHeight = TM.tmHeight;
  Text = CellText(Node, Column);
  R = NodeDisplayRect(Node, Column, !Node->Has(nsMultiline), true);
  if (HasPaintOption(toShowHorzGridLines)) --R.bottom;
  // Makes the rectangle as high as the text around the same centre. A row from 0 to 18 and a text
  // height of 24 give D = 3, hence -3 to 21; a text height of 14 gives D = -2, hence 2 to 16. With
  // an odd difference the division leaves it one pixel off.
  const int32_t D = (R.top + TextHeight - R.bottom) / 2;
  R.top -= D;
  R.bottom += D;
}

// ---------------------------------------------------------------------------------------
// Painting.

void TCustomVxStringTree::PrepareTextFont(TVxPaintInfo& PI) {
  TCanvas* C = PI.Canvas;
  // Each cell starts from the tree's font, since the canvas still carries what the previous cell
  // left. The selection colour is set last and so wins over the hot colour.
  C->GetFont()->Assign(GetFont());
  if (HasPaintOption(toHotTrack) && PI.Node == FCurrentHotNode) {
    TFontStyles S = C->GetFont()->GetStyle();
    S.Include(fsUnderline);
    C->GetFont()->SetStyle(S);
    C->GetFont()->SetColor(FColors->GetHotColor());
  }
  if ((PI.PaintOptions & ppSelection) &&
      (PI.Column == FFocusedColumn || !UsesColumns() || HasSelectionOption(toFullRowSelect))) {
    // For the drop target the drop mode and its selected flag decide, not the focus. Other
    // selected nodes get the highlight colour only while the tree has the focus or runs in popup
    // mode.
    const bool DropHit = PI.Node == FDropTargetNode && (FLastDropMode == dmOnNode || PI.Node->Has(nsSelected));
    const bool Sel =
        PI.Node != FDropTargetNode && PI.Node->Has(nsSelected) && (Focused() || HasPaintOption(toPopupMode));
    if (DropHit || Sel) C->GetFont()->SetColor(clHighlightText);
  }
}

void TCustomVxStringTree::DrawCellText(TVxPaintInfo& PI, const std::u16string& TextIn) {
  PrepareTextFont(PI);
  TCanvas* C = PI.Canvas;
  TRect R = PI.ContentRect;
  R.left += FTextMargin;
  R.right -= FTextMargin;
  // Cleared before the paint-text event, where the handler may set ETO_OPAQUE; the background mode
  // below is chosen from it.
  C->SetTextFlags(0);
  std::u16string Text = TextIn;
  const bool RTL = PI.BidiMode != bdLeftToRight;
  UINT Format = DT_NOPREFIX;
  auto AlignFlag = [](TAlignment A) -> UINT {
    return A == taRightJustify ? DT_RIGHT : A == taCenter ? DT_CENTER : DT_LEFT;
  };
  const bool Disabled = PI.Node->Has(nsDisabled) || !GetEnabled();
  if (PI.Node->Has(nsMultiline)) {
    FireOnPaintText(PI.Node, C, PI.Column, ttNormal);
    // Set after the event, so the disabled colour overrides one chosen by the handler.
    if (Disabled) C->GetFont()->SetColor(FColors->GetDisabledColor());
    Format |= AlignFlag(PI.Alignment) | DT_WORDBREAK | DT_EDITCONTROL | DT_END_ELLIPSIS;
  } else {
    int32_t EllipsisWidth = FEllipsisWidth;
    if (PaintTextChangedFont(PI.Node, C, PI.Column, ttNormal)) {
      // The stored ellipsis width belongs to the tree's font; 0 makes ShortenCellText measure it
      // again.
      EllipsisWidth = 0;
      // The width measured earlier may not match the changed font. It is written back into PI
      // because DrawStaticText places its text by it.
      PI.NodeWidth = 2 * FTextMargin + WideTextWidth(C, Text);
    }
    if (Disabled) C->GetFont()->SetColor(FColors->GetDisabledColor());
    Format |= DT_VCENTER | DT_SINGLELINE;
    if (!UsesColumns()) {
      // Without columns the text is not shortened.
      Format |= AlignFlag(PI.Alignment);
    } else if (R.right - R.left < PI.NodeWidth - 2 * FTextMargin) {
      // Both sides of the test leave out the margins. With a node width of 108 and margins of 4
      // the text needs 100, so a space of 80 gets a shortened text.
      Text = ShortenCellText(C, PI.Node, PI.Column, Text, R.right - R.left, RTL, EllipsisWidth);
      if (PI.Alignment == taRightJustify) Format |= DT_RIGHT;
    } else {
      Format |= AlignFlag(PI.Alignment);
    }
  }
  if (RTL) Format |= DT_RTLREADING;
  // Must follow the last font change, or the text would be drawn with the font selected earlier.
  SelectCanvasFont(C);
  HDC DC = C->GetHandle();
  SetBkMode(DC, (C->GetTextFlags() & ETO_OPAQUE) ? OPAQUE : TRANSPARENT);
  SetTextColor(DC, ColorToRGB(C->GetFont()->GetColor()));
  RECT DR = R;
  // Shortening can return an empty string, in which case there is nothing to draw.
  if (!Text.empty()) DrawTextW(DC, Text.data(), static_cast<int>(Text.size()), &DR, Format);
}

void TCustomVxStringTree::DrawStaticText(TVxPaintInfo& PI, const std::u16string& Text) {
  TCanvas* C = PI.Canvas;
  C->GetFont()->Assign(GetFont());
  // The static text takes the highlight colour only with full-row selection, under the same drop
  // and focus conditions as the normal text.
  if (HasSelectionOption(toFullRowSelect)) {
    const bool DropHit = PI.Node == FDropTargetNode && (FLastDropMode == dmOnNode || PI.Node->Has(nsSelected));
    const bool Sel =
        PI.Node != FDropTargetNode && PI.Node->Has(nsSelected) && (Focused() || HasPaintOption(toPopupMode));
    if (DropHit || Sel) C->GetFont()->SetColor(clHighlightText);
  }
  C->SetTextFlags(0);
  FireOnPaintText(PI.Node, C, PI.Column, ttStatic);
  if (PI.Node->Has(nsDisabled) || !GetEnabled()) C->GetFont()->SetColor(FColors->GetDisabledColor());
  TRect R = PI.ContentRect;
  // Starts beyond the normal text, from the right edge for right-justified cells. NodeWidth
  // already includes both margins: with 108 and a margin of 4 a left-aligned static text begins
  // 112 pixels into the content.
  if (PI.Alignment == taRightJustify)
    R.right -= PI.NodeWidth + FTextMargin;
  else
    R.left += PI.NodeWidth + FTextMargin;
  SelectCanvasFont(C);
  HDC DC = C->GetHandle();
  SetBkMode(DC, (C->GetTextFlags() & ETO_OPAQUE) ? OPAQUE : TRANSPARENT);
  SetTextColor(DC, ColorToRGB(C->GetFont()->GetColor()));
  RECT DR = R;
  DrawTextW(DC, Text.data(), static_cast<int>(Text.size()), &DR, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

void TCustomVxStringTree::PaintNodeContent(TVxPaintInfo& PI) {
  const std::u16string Text = CellText(PI.Node, PI.Column);
  // Comes before the static text, because it may correct PI.NodeWidth, from which the static text
  // takes its place.
  if (!Text.empty()) DrawCellText(PI, Text);
  if (FAlignment != taCenter && !PI.Node->Has(nsMultiline) && HasStringOption(toShowStaticText)) {
    // Starts empty and not with the default text, so nothing is drawn unless the handler supplies
    // a static text.
    std::u16string Static;
    FireOnGetText(PI.Node, PI.Column, ttStatic, Static);
    if (!Static.empty()) DrawStaticText(PI, Static);
  }
}

// ---------------------------------------------------------------------------------------
// Captions in the tree stream.

void TCustomVxStringTree::WriteNodeChunks(TStream* Stream, PVxNode Node) {
  TBaseVxTree::WriteNodeChunks(Stream, Node);
  // An uninitialized node is left out before CellText is called, which would otherwise initialize
  // it in the middle of saving.
  if (!HasStringOption(toSaveCaptions) || Node == FRoot || !Node->Has(nsInitialized)) return;
  const std::u16string Text = CellText(Node, MainColumn());
  if (Text.empty()) return;
  thread_local std::string Bytes;  // reused: one caption per node of a large tree
  // Eight header bytes plus two per unit: "Ab" takes 12 bytes with a size field of 4. The buffer
  // is filled only after the text has been fetched, so a handler that saves another tree can't
  // disturb it.
  Bytes.assign(8 + Text.size() * 2, '\0');
  auto Put = [&](size_t At, uint32_t V) {
    // Least significant byte first, independent of the host.
    for (int I = 0; I < 4; ++I) Bytes[At + I] = static_cast<char>(V >> (8 * I));
  };
  Put(0, 3);
  Put(4, static_cast<uint32_t>(Text.size() * 2));
  for (size_t I = 0; I < Text.size(); ++I) {
    Bytes[8 + 2 * I] = static_cast<char>(Text[I] & 0xFF);
    Bytes[9 + 2 * I] = static_cast<char>(Text[I] >> 8);
  }
  Stream->WriteBuffer(Bytes.data(), static_cast<int32_t>(Bytes.size()));
}

bool TCustomVxStringTree::ReadStreamChunk(TStream* Stream, int32_t Version, PVxNode Node, int32_t ChunkType,
                                          int32_t ChunkSize) {
  // Only caption chunks are handled here; the base class decides about the others.
  if (ChunkType != 3) return TBaseVxTree::ReadStreamChunk(Stream, Version, Node, ChunkType, ChunkSize);
  if (ChunkSize <= 0) return true;
  std::string Bytes(static_cast<size_t>(ChunkSize), '\0');
  // A short read is reported as a corrupt stream before the application hears of a partial
  // caption.
  if (Stream->Read(Bytes.data(), ChunkSize) != ChunkSize) ReportTreeError(SCorruptStream2, hcTFCorruptStream2);
  // An odd size drops its last byte: 5 bytes give two units. A size of 1 gives an empty text,
  // which the check below catches.
  std::u16string Text(static_cast<size_t>(ChunkSize / 2), u'\0');
  for (size_t I = 0; I < Text.size(); ++I)
    Text[I] = static_cast<char16_t>(static_cast<uint8_t>(Bytes[2 * I]) | static_cast<uint8_t>(Bytes[2 * I + 1]) << 8);
  // Writers never store an empty caption (the node then shows its default text); an
  // empty one read as "no caption" keeps a save of what was read the same as the stream.
  if (Text.empty()) return true;
  // The application keeps the caption for this node: it must hear of the node when it is
  // freed even if it is never initialized (writers store captions of initialized nodes
  // only, but a stream is outside data).
  Node->Include(nsInitialUserData);
  FireOnNewText(Node, MainColumn(), Text);
  return true;
}

// ---------------------------------------------------------------------------------------
// Sorting by text.

int32_t TCustomVxStringTree::CompareAnsiCollation(const std::u16string& A, const std::u16string& B) {
  // Compares unit by unit through the key table and returns -1, 0 or 1. If one text is the
  // beginning of the other, the shorter comes first.
  const auto& K = CollationKeys();
  const size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    const int32_t D = int32_t(K[A[I]]) - int32_t(K[B[I]]);
    if (D) return D < 0 ? -1 : 1;
  }
  return A.size() < B.size() ? -1 : A.size() > B.size() ? 1 : 0;
}

void TCustomVxStringTree::SortByText(PVxNode Node, TColumnIndex Column, TSortDirection Direction, bool Recursive) {
  // Sorting relinks the children, so the validation of cached positions is stopped first and
  // started again at the end.
  HaltCacheValidation();
  // An active editor has to close before nodes move; if it refuses, nothing is sorted.
  if (HasState(tsEditorActive) && !EndEditing()) return;
  if (!Node) Node = FRoot;
  // Each text is asked once and turned into a key in one arena; the items carry the
  // key's first eight bytes (big-endian) so that most comparisons never reach memcmp.
  struct TItem {
    uint64_t Prefix;
    // An offset and not a pointer, because the arena may move in memory while keys are still being
    // appended.
    uint32_t Offset;
    uint32_t Length;
    PVxNode Node;
  };
  // A work list in place of recursion, so the depth of the tree doesn't use up the stack.
  std::vector<PVxNode> Work{Node};
  std::vector<TItem> Items;
  std::string Arena;
  std::u16string Text;
  TNodeArray Order;
  while (!Work.empty()) {
    PVxNode Parent = Work.back();
    Work.pop_back();
    if (!Parent->Has(nsHasChildren) && Parent != FRoot) continue;
    // The node announces children that don't exist yet; they are created now so that they can be
    // sorted.
    if (Parent->ChildCount == 0 && Parent->Has(nsHasChildren)) InitChildren(Parent);
    if (Parent->ChildCount > 1) {
      Items.clear();
      Items.reserve(Parent->ChildCount);
      Arena.clear();
      for (PVxNode C = Parent->FirstChild; C; C = C->NextSibling) {
        if (!C->Has(nsInitialized)) InitializeNode(C);
        // The same steps as CellText, but one string is reused for all nodes.
        Text = FDefaultText;
        FireOnGetText(C, Column, ttNormal, Text);
        const size_t Start = Arena.size();
        AppendCollationKey(Text, Arena);
        // Short keys are padded with zeros: the bytes 41 42 give 0x4142000000000000, so comparing
        // the numbers gives the order of the bytes.
        uint64_t Prefix = 0;
        for (size_t I = 0; I < 8; ++I)
          Prefix = Prefix << 8 | (Start + I < Arena.size() ? static_cast<uint8_t>(Arena[Start + I]) : 0);
        Items.push_back({Prefix, static_cast<uint32_t>(Start), static_cast<uint32_t>(Arena.size() - Start), C});
      }
      // Taken only after the last key has been appended, since growing the arena could leave the
      // pointer stale.
      const char* A = Arena.data();
      auto Less = [A](const TItem& X, const TItem& Y) {
        if (X.Prefix != Y.Prefix) return X.Prefix < Y.Prefix;
        const uint32_t N = std::min(X.Length, Y.Length);
        // Equal prefixes mean the first eight bytes agree, so the comparison goes on from the
        // ninth.
        if (N > 8) {
          const int D = std::memcmp(A + X.Offset + 8, A + Y.Offset + 8, N - 8);
          if (D) return D < 0;
        }
        // Also separates keys that only the padding made alike: 41 and 41 00 share a prefix but
        // differ in length.
        return X.Length < Y.Length;
      };
      if (Direction == sdAscending)
        std::stable_sort(Items.begin(), Items.end(), Less);
      else
        std::stable_sort(Items.begin(), Items.end(), [&](const TItem& X, const TItem& Y) { return Less(Y, X); });
      Order.clear();
      Order.reserve(Items.size());
      for (auto& I : Items) Order.push_back(I.Node);
      RelinkChildren(Parent, Order);
    }
    // Goes down only into initialized children that have children of their own. An only child was
    // not initialized by the sorting above, so it is passed over if nobody has touched it yet.
    if (Recursive)
      for (PVxNode C = Parent->FirstChild; C; C = C->NextSibling)
        if (C->Has(nsInitialized) && C->Has(nsHasChildren)) Work.push_back(C);
  }
  // During an update neither validation nor repaint is started from here.
  if (FUpdateCount == 0) {
    StartCacheValidation();
    Invalidate();
  }
}

// ---------------------------------------------------------------------------------------
// TCustomVxDrawTree

KLV_CLASS_IMPL(TCustomVxDrawTree)

void TCustomVxDrawTree::PaintNodeContent(TVxPaintInfo& PaintInfo) {
  if (OnNodePaint) OnNodePaint(this, PaintInfo);
}

int32_t TCustomVxDrawTree::NodeWidth(PVxNode Node, TColumnIndex Column, TCanvas* Canvas) {
  // Two margins are the starting value, and the result if no handler answers; the handler may add
  // to it or replace it.
  int32_t Width = 2 * GetTextMargin();
  if (OnNodeWidthQuery) OnNodeWidthQuery(this, Canvas ? Canvas : this->Canvas(), Node, Column, Width);
  return Width;
}

void TCustomVxDrawTree::FireOnHintSizeQuery(PVxNode Node, TColumnIndex Column, TRect& R) {
  if (OnHintSizeQuery) OnHintSizeQuery(this, Node, Column, R);
}

void TCustomVxDrawTree::FireOnHintPaint(TCanvas* Canvas, PVxNode Node, const TRect& R, TColumnIndex Column) {
  if (OnHintPaint) OnHintPaint(this, Canvas, Node, R, Column);
}
