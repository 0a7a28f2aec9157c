// Hints of the tree: whether the application's hint system shows one for the mouse
// position and which (a column's hint, a node's hint below its row, a tooltip over a
// node's text that does not fit), and the hint window that shows them.
#include <algorithm>

#include "platform/CodePages.h"
#include "platform/ScreenOverlay.h"
#include "treeview/VxTrees_HintWindow.h"
#include "treeview/VxTrees_Internal.h"
#include "treeview/VxTrees_StringTree.h"

// Decides on each hint request whether the tree has a hint for the mouse position, then sizes,
// places and paints the window for it. HandleHintShow fills FHintData and hands a pointer to it to
// the hint window. CalcHintRectData copies that record, works out text and size and leaves both in
// the window, so it has to run before ActivateHintData, which shows and animates the window from
// that state. Painting goes through three bitmaps of the window's size: the saved screen
// background, the composed hint and the mix that is copied out. The flag HintWindowDestroyed links
// both classes: it ends a running animation and shortens the pause over the header.
KLV_CLASS_IMPL(TVxTreeHintWindow)

std::u16string TBaseVxTree::NodeHint(PVxNode Node, TColumnIndex Column) {
  return klv::platform::Cp1251ToUtf16(GetHint());
}
std::u16string TBaseVxTree::NodeTooltip(PVxNode Node, TColumnIndex Column) {
  return klv::platform::Cp1251ToUtf16(GetHint());
}

namespace {
// Right and bottom edges are outside, so an all-zero rectangle contains no point. HandleHintShow
// relies on this when it resets FLastHintRect.
bool HintPointIn(const TRect& R, const TPoint& P) {
  return P.x >= R.left && P.x < R.right && P.y >= R.top && P.y < R.bottom;
}
bool HintRectEmpty(const TRect& R) { return R.right <= R.left || R.bottom <= R.top; }
}  // namespace

// Result 0 lets the hint appear and 1 suppresses it; 1 is set first so that the early returns
// suppress it.
void TBaseVxTree::HandleHintShow(TMessage& Message) {
  auto* Info = reinterpret_cast<THintInfo*>(Message.LParam);
  Message.Result = 1;
  if (!Info) return;
  // The hint shown last stays while the mouse is inside its rectangle.
  if (HintPointIn(FLastHintRect, Info->CursorPos)) return;

  THitInfo Hit;
  HitTestAt(Info->CursorPos.x, Info->CursorPos.y, Hit);
  bool Allowed;
  // While a node is edited the focused node gets no hint, but other places still do. Without an
  // editor the tree must have the focus, or its form must have it, or the application must be
  // active.
  if (HasState(tsEditorActive)) {
    Allowed = Hit.HitNode != FFocusedNode;
  } else {
    Allowed = Focused();
    if (!Allowed)
      if (TCustomForm* Form = GetParentForm()) Allowed = Form->Focused() || (Application && Application->GetActive());
  }
  bool TreeWindow = true;
  // Besides the yes or no, the lambda fills Info and FHintData on its way. TreeWindow turns false
  // just for hmDefault, where the standard window shows the text.
  const bool Shown = [&] {
    if (GetCapture() || !GetShowHint() || IsDragging() || HasState(tsRubberBandPending) ||
        HasState(tsRubberBandActive) || HasState(tsAutoScrolling) || FHeader->HasPendingOperation() || !Allowed)
      return false;
    // The hint window computes the real text.
    Info->HintStr = " ";
    TVxTreeColumns* Columns = FHeader->GetColumns();

    // The column hints of the header band (above the client area).
    const int32_t HeaderHeight = FHeader->GetHeight();
    // The header lies at negative client coordinates: with a height of 20 its rows are -20 to -1.
    if (UsesColumns() && FHeader->GetOptions().Contains(hoShowHint) && Info->CursorPos.y < 0 &&
        Info->CursorPos.y >= -HeaderHeight) {
      TRect Band{0, -HeaderHeight, GetClientWidth(), 0};
      // Column positions do not include the scroll offset, so it is subtracted here and added back
      // to the bounds below. With FOffsetX at -50, a mouse x of 30 looks up position 80, and a
      // column from 60 to 160 gives a band from 10 to 110.
      const TColumnIndex Column = Columns->ColumnFromPosition(Info->CursorPos.x - static_cast<int32_t>(FOffsetX), true);
      if (Column <= NoColumn || HasState(tsLeftButtonDown)) return false;
      int32_t L, R;
      Columns->GetColumnBounds(Column, L, R);
      Band.left = std::max<int32_t>(Band.left, L + static_cast<int32_t>(FOffsetX));
      Band.right = std::min<int32_t>(Band.right, R + static_cast<int32_t>(FOffsetX));
      const std::u16string Hint = Columns->Items(Column)->GetHint();
      if (Hint.empty()) return false;
      Info->CursorRect = Band;
      Info->HintPos = ClientToScreen(TPoint{Info->CursorPos.x, 0});
      FHintData = TVxHintData{};
      FHintData.Tree = this;
      FHintData.Column = Column;
      // Node stays null for a column hint, so the window takes this text as it is and does not
      // treat the hint as a tooltip.
      FHintData.DefaultHint = Hint;
      return true;
    }

    if (FHintMode == hmDefault) {
      // The control's own hint in the standard window.
      Info->HintStr = GetShortHint(GetHint());
      TreeWindow = false;
      return !Info->HintStr.empty();
    }
    FHintData = TVxHintData{};
    FHintData.Tree = this;
    if (Hit.HitNode && Hit.HitColumn >= NoColumn) {
      // A draw tree has no text to measure, so the application supplies the size. An empty
      // rectangle means no hint for this node.
      if (auto* DrawTree = dynamic_cast<TCustomVxDrawTree*>(this)) {
        TRect R{0, 0, 0, 0};
        DrawTree->FireOnHintSizeQuery(Hit.HitNode, Hit.HitColumn, R);
        if (HintRectEmpty(R)) return false;
        FHintData.HintRect = R;
      }
      // The cell, with the empty columns its text may span.
      int32_t CellLeft = 0, CellRight = GetClientWidth();
      if (Hit.HitColumn > NoColumn && Columns->IsValidColumn(Hit.HitColumn)) {
        Columns->GetColumnBounds(Hit.HitColumn, CellLeft, CellRight);
        // Columns at 0 to 100, 100 to 180 (empty) and 180 to 250 (filled) give a CellRight of 180:
        // the walk ends at the first column that is not empty.
        if (HasAutoOption(toAutoSpanColumns))
          for (TColumnIndex Next = Columns->GetNextVisibleColumn(Hit.HitColumn);
               Next > NoColumn && FireOnGetCellIsEmpty(Hit.HitNode, Next); Next = Columns->GetNextVisibleColumn(Next)) {
            int32_t L, R;
            Columns->GetColumnBounds(Next, L, R);
            CellRight = R;
          }
        CellLeft += static_cast<int32_t>(FOffsetX);
        CellRight += static_cast<int32_t>(FOffsetX);
      }
      TRect CursorRect;
      if (FHintMode == hmTooltip) {
        // A multiline node is accepted here without a test of fit; CalcHintRectData measures the
        // wrapped text and returns an empty rectangle if it is all visible.
        if (Hit.HitNode->Has(nsMultiline)) {
          CursorRect = NodeDisplayRect(Hit.HitNode, Hit.HitColumn, true, false);
        } else {
          CursorRect = NodeDisplayRect(Hit.HitNode, Hit.HitColumn, true, true);
          const bool Inside = HintPointIn(CursorRect, Info->CursorPos) && Info->CursorPos.x >= CellLeft &&
                              Info->CursorPos.x < CellRight;
          // Text from 20 to 130 in a cell from 0 to 100 sticks out, since 130 is greater than 100.
          // The client edges count too, so a cell scrolled partly out of view can also give a
          // tooltip.
          const bool SticksOut = CursorRect.right > std::min<int32_t>(CellRight, GetClientWidth()) ||
                                 CursorRect.left < std::max<int32_t>(CellLeft, 0);
          if (!Inside || !SticksOut) return false;
        }
        // The tooltip is placed over the node's text itself, whereas the other modes put the hint
        // 2 pixels below the row.
        Info->HintPos = ClientToScreen(TPoint{CursorRect.left, CursorRect.top});
      } else {
        CursorRect = NodeDisplayRect(Hit.HitNode, NoColumn, false, false);
        CursorRect.left = std::max<int32_t>(CursorRect.left, CellLeft);
        CursorRect.right = std::min<int32_t>(CursorRect.right, CellRight);
        Info->HintPos = ClientToScreen(TPoint{Info->CursorPos.x, CursorRect.bottom + 2});
      }
      Info->CursorRect = CursorRect;
      FHintData.Node = Hit.HitNode;
      FHintData.Column = Hit.HitColumn;
      return true;
    }
    // Reached when the mouse is over no node. CursorRect and HintPos keep the values that came
    // with the request.
    if (FHintMode == hmHintAndDefault) {
      FHintData.DefaultHint = klv::platform::Cp1251ToUtf16(GetShortHint(GetHint()));
      return !FHintData.DefaultHint.empty();
    }
    return false;
  }();

  if (Shown && TreeWindow) {
    Info->HintWindowClass = TVxTreeHintWindow::StaticClass();
    // This points at a member of the tree, not a copy, so FHintData must stay unchanged until the
    // window has copied it in CalcHintRectData.
    Info->HintData = &FHintData;
    FLastHintRect = Info->CursorRect;
  } else {
    // With an empty rectangle the next request is evaluated anew instead of ending at the test at
    // the top.
    FLastHintRect = TRect{0, 0, 0, 0};
  }
  Message.Result = Shown ? 0 : 1;
  ChangeTreeStates(Shown ? TVxTreeStates{tsHintShown} : TVxTreeStates{},
                   Shown ? TVxTreeStates{} : TVxTreeStates{tsHintShown});
}

void TBaseVxTree::HandleHintShowPause(TMessage& Message) {
  auto* Pause = reinterpret_cast<int32_t*>(Message.LParam);
  if (!Pause) return;
  // Tooltips follow the mouse from node to node without a pause; so do the column hints
  // once a hint window was closed over the band.
  if (FHintMode == hmTooltip) {
    *Pause = 0;
    return;
  }
  if (HintWindowDestroyed && UsesColumns() && FHeader->GetOptions().Contains(hoShowHint)) {
    POINT P{};
    GetCursorPos(&P);
    const TPoint C = ScreenToClient(TPoint{P.x, P.y});
    // The mouse must be in the header band at this moment; elsewhere the pause keeps the value it
    // came with.
    if (C.y < 0 && C.y >= -FHeader->GetHeight() && C.x >= 0 && C.x < GetClientWidth()) *Pause = 0;
  }
}

// ---------------------------------------------------------------------------------------
// TVxTreeHintWindow

namespace {
std::unique_ptr<TBitmap> NewHintBitmap() {
  auto B = std::make_unique<TBitmap>();
  B->SetPixelFormat(pf32bit);
  return B;
}
void ShadeHintRect(HDC DC, const TRect& R, int32_t Alpha) { BlendBitmaps(nullptr, DC, R, TPoint{0, 0}, 3, Alpha, 0); }
}  // namespace

// Darkens a strip 5 pixels wide along the bottom and right edges of a W by H area that already
// includes the strips. The passes overlap and shrink towards the hint, so the shade adds up: the
// row next to the hint gets all five passes, the outermost just the first. For 100 by 50 the
// bottom strip starts as 5,45 to 100,50 and ends as 9,45 to 96,46.
void CastHintShadow(HDC DC, int32_t W, int32_t H) {
  constexpr int32_t S = 5;
  constexpr int32_t Alphas[] = {5, 10, 20, 35, 50};
  TRect Bottom{S, H - S, W, H};
  for (int32_t A : Alphas) {
    ShadeHintRect(DC, Bottom, A);
    ++Bottom.left;
    --Bottom.right;
    --Bottom.bottom;
  }
  // This strip stops at H - S, where the bottom one begins, so the corner is not darkened twice.
  TRect Right{W - S, S, W, H - S};
  for (int32_t A : Alphas) {
    ShadeHintRect(DC, Right, A);
    ++Right.top;
    --Right.right;
  }
}

TVxTreeHintWindow::TVxTreeHintWindow(TComponent* AOwner)
    : THintWindow(AOwner), FBackground(NewHintBitmap()), FDrawBuffer(NewHintBitmap()), FTarget(NewHintBitmap()) {
  SetDoubleBuffered(false);
  HintWindowDestroyed = false;
}

TVxTreeHintWindow::~TVxTreeHintWindow() {
  // A running animation sees it at its next step.
  HintWindowDestroyed = true;
}

// Must match the constant 5 in CastHintShadow. At 0 the window has no strips, and the painting
// code skips the shadow.
int32_t TVxTreeHintWindow::ShadowSize() { return MMXAvailable ? 5 : 0; }

// The plain popup style leaves out any system border, because ComposeHint draws the frame. The
// client area is then as large as the window, which the bitmaps count on.
void TVxTreeHintWindow::CreateParams(TCreateParams& Params) {
  THintWindow::CreateParams(Params);
  Params.Style = WS_POPUP;
  Params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
}

// Drops the pointer to a tree that is being destroyed; the FreeNotification call in
// CalcHintRectData is what brings this message. AnimationStep then finds no tree and stops.
void TVxTreeHintWindow::Notification(TComponent* AComponent, TOperation Operation) {
  THintWindow::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FHintData.Tree) FHintData = TVxHintData{};
}

// Column and default hints carry no node, so they are not tooltips even when the tree is in
// hmTooltip mode.
bool TVxTreeHintWindow::IsTooltip() const {
  return FHintData.Node && FHintData.Tree && FHintData.Tree->GetHintMode() == hmTooltip;
}

// Copies the tree's hint data, sets up font and text, and returns the window size including the
// shadow strips. An empty result makes ActivateHintData cancel the hint.
TRect TVxTreeHintWindow::CalcHintRectData(int32_t MaxWidth, const std::string& AHint, void* AData) {
  const TRect Empty{0, 0, 0, 0};
  if (!AData) return Empty;
  // The old tree has to be released before the copy overwrites the pointer to it.
  if (FHintData.Tree) FHintData.Tree->RemoveFreeNotification(this);
  FHintData = *static_cast<TVxHintData*>(AData);
  TBaseVxTree* Tree = FHintData.Tree;
  if (!Tree) return Empty;
  Tree->FreeNotification(this);
  // The application's size is used as it is and so includes the shadow strips: with a shadow of 5,
  // a size of 200 by 100 leaves 195 by 95 for painting.
  if (FHintData.Node && dynamic_cast<TCustomVxDrawTree*>(Tree)) return FHintData.HintRect;

  FHintData.BiDiMode = Tree->GetBiDiMode();
  FHintData.Alignment = Tree->GetAlignment();
  if (FHintData.Column > NoColumn && Tree->UsesColumns() &&
      Tree->GetHeader()->GetColumns()->IsValidColumn(FHintData.Column)) {
    TVxTreeColumn* C = Tree->GetHeader()->GetColumns()->Items(FHintData.Column);
    FHintData.BiDiMode = C->GetBiDiMode();
    FHintData.Alignment = C->GetAlignment();
  }
  if (FHintData.BiDiMode != bdLeftToRight) {
    if (FHintData.Alignment == taLeftJustify)
      FHintData.Alignment = taRightJustify;
    else if (FHintData.Alignment == taRightJustify)
      FHintData.Alignment = taLeftJustify;
  }

  // The tooltip repeats the node's text as the tree paints it.
  TCanvas* C = FDrawBuffer->GetCanvas();
  // The text is measured on the canvas that later draws it. OnPaintText runs first because a
  // handler may change the font for this node, which alters the measured size.
  if (IsTooltip()) {
    C->GetFont()->Assign(Tree->GetFont());
    if (auto* StringTree = dynamic_cast<TCustomVxStringTree*>(Tree))
      StringTree->FireOnPaintText(FHintData.Node, C, FHintData.Column, ttNormal);
  } else {
    C->GetFont()->Assign(Screen->GetHintFont());
  }
  GetFont()->Assign(C->GetFont());
  HDC DC = C->GetHandle();
  SelectObject(DC, C->GetFont()->GetHandle());
  TEXTMETRICW TM{};
  GetTextMetricsW(DC, &TM);
  FTextHeight = TM.tmHeight;

  // A preset text wins: column hints and the control's default hint arrive this way. Otherwise the
  // node is asked, and without a node there is nothing to show.
  if (!FHintData.DefaultHint.empty())
    FHintData.HintText = FHintData.DefaultHint;
  else if (!FHintData.Node)
    FHintData.HintText.clear();
  else if (Tree->GetHintMode() == hmTooltip)
    FHintData.HintText = Tree->NodeTooltip(FHintData.Node, FHintData.Column);
  else
    FHintData.HintText = Tree->NodeHint(FHintData.Node, FHintData.Column);
  if (FHintData.HintText.empty()) return Empty;

  TRect R;
  if (IsTooltip()) {
    PVxNode Node = FHintData.Node;
    if (Node->Has(nsMultiline)) {
      R = Tree->NodeDisplayRect(Node, FHintData.Column, true, false);
      // Only the height is taken from the measurement; the width stays that of the displayed text,
      // so the lines wrap at that width.
      TRect Measured = R;
      DrawTextW(DC, reinterpret_cast<LPCWSTR>(FHintData.HintText.c_str()), static_cast<int>(FHintData.HintText.size()),
                &Measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
      R.bottom = Measured.bottom;
      ++R.right;
      const TRect Client = Tree->GetClientRect();
      const bool Inside =
          R.left >= Client.left && R.top >= Client.top && R.right <= Client.right && R.bottom <= Client.bottom;
      // The whole text is visible already.
      if (Tree->GetNodeHeight(Node) + 2 >= RectHeight(R) && Inside) return Empty;
    } else {
      R = Tree->NodeDisplayRect(Node, FHintData.Column, true, true);
      if (Tree->HasPaintOption(toShowHorzGridLines)) --R.bottom;
    }
    // Leaves room for a frame of one pixel on each side: text of 80 by 16 becomes -1,-1 to 81,17,
    // which is 82 by 18.
    R = TRect{-1, -1, RectWidth(R) + 1, RectHeight(R) + 1};
  } else {
    R = TRect{0, 0, MaxWidth, FTextHeight};
    DrawTextW(DC, reinterpret_cast<LPCWSTR>(FHintData.HintText.c_str()), static_cast<int>(FHintData.HintText.size()),
              &R, DT_CALCRECT | DT_NOPREFIX);
    R.bottom += 6;
    // Matches the inset of text margin plus 1 that ComposeHint applies on both sides; a margin of
    // 4 adds 10 pixels.
    R.right += 2 * Tree->GetTextMargin() + 2;
  }
  R.right += ShadowSize();
  R.bottom += ShadowSize();
  return R;
}

void TVxTreeHintWindow::ActivateHint(const TRect& R, const std::string& AHint) { ActivateHintData(R, AHint, nullptr); }

// Fills FBackground with what lies below the window, and returns false if the screen cannot be
// read. Pixels that are reported as invalid keep the hint colour filled in first.
bool TVxTreeHintWindow::CaptureBackground(const TRect& ScreenRect) {
  const int32_t W = RectWidth(ScreenRect), H = RectHeight(ScreenRect);
  TCanvas* C = FBackground->GetCanvas();
  C->GetBrush()->SetColor(clInfoBk);
  C->FillRect(TRect{0, 0, W, H});
  std::vector<COLORREF> Pixels;
  if (!klv::platform::ReadScreenRect(ScreenRect, Pixels)) return false;
  HDC DC = C->GetHandle();
  for (int32_t Y = 0; Y < H; ++Y)
    for (int32_t X = 0; X < W; ++X)
      if (const COLORREF P = Pixels[static_cast<size_t>(Y) * static_cast<size_t>(W) + static_cast<size_t>(X)];
          P != CLR_INVALID)
        SetPixel(DC, X, Y, P);
  return true;
}

// Works from the data stored by CalcHintRectData; AData is not used, which is why ActivateHint can
// pass null.
void TVxTreeHintWindow::ActivateHintData(const TRect& Rect, const std::string& AHint, void* AData) {
  TBaseVxTree* Tree = FHintData.Tree;
  // A hint that comes while another fades in takes over; the other one stops.
  bool StopOther = false;
  if (Tree && Tree->HasState(tsAnimating)) {
    Tree->ChangeTreeStates({}, {tsAnimating});
    StopOther = true;
  }
  // The stop flag is set on leaving, whichever return is taken. Set earlier, it would also end the
  // new hint's own animation, since AnimationStep tests the same flag.
  struct TStopOther {
    TBaseVxTree* Tree;
    bool Stop;
    ~TStopOther() {
      if (Stop && Tree) Tree->ChangeTreeStates({tsHintAnimationStop}, {});
    }
  } StopAtEnd{Tree, StopOther};
  if (!Tree || HintRectEmpty(Rect)) {
    if (Application) Application->CancelHint();
    return;
  }
  TRect R = Rect;
  if (Screen) {
    const int32_t DW = Screen->GetWidth(), DH = Screen->GetHeight();
    // Top and left are corrected last, so a hint larger than the screen shows its upper left part.
    if (R.bottom > DH) OffsetRect(&R, 0, DH - R.bottom);
    if (R.top < 0) OffsetRect(&R, 0, -R.top);
    if (R.right > DW) OffsetRect(&R, DW - R.right, 0);
    if (R.left < 0) OffsetRect(&R, -R.left, 0);
  }
  FText = AHint;
  HandleNeeded();
  // The window is placed while hidden, and the tree is repainted below, so that the captured
  // background holds neither the hint itself nor outdated tree contents.
  SetWindowPos(Handle(), HWND_TOPMOST, R.left, R.top, RectWidth(R), RectHeight(R), SWP_NOACTIVATE | SWP_HIDEWINDOW);
  for (auto* B : {FBackground.get(), FDrawBuffer.get(), FTarget.get()}) B->SetSize(RectWidth(R), RectHeight(R));
  Tree->Update();
  const THintAnimationType Animation = Tree->EffectiveHintAnimation();
  // Where the screen cannot be read the shadow would darken the hint's colour instead of
  // what lies below: the window then leaves its strips out.
  const int32_t S = ShadowSize();
  const bool ScreenRead = CaptureBackground(R);
  // A null region means the whole window. The system owns the region after this call, so it is not
  // deleted here.
  SetWindowRgn(Handle(), ScreenRead || S == 0 ? nullptr : CreateRectRgn(0, 0, RectWidth(R) - S, RectHeight(R) - S),
               FALSE);
  SetWindowPos(Handle(), HWND_TOPMOST, R.left, R.top, RectWidth(R), RectHeight(R), SWP_NOACTIVATE | SWP_SHOWWINDOW);
  FVisible = true;
  // The window was moved through the API directly; the stored bounds must follow before
  // ComposeHint reads GetWidth and GetHeight.
  UpdateBounds();
  ComposeHint();
  TBaseVxTree::TAnimateCallback Step(this, &TVxTreeHintWindow::AnimationStep);
  switch (Animation) {
    case hatFade:
      // Discards the pending paint, which would show the finished hint before the animation
      // starts.
      ValidateRect(Handle(), nullptr);
      Tree->Animate(255, 2 * Tree->GetAnimationDuration(), Step, nullptr);
      break;
    case hatSlide:
      ValidateRect(Handle(), nullptr);
      // For the slide one step is one pixel row, so the height is the number of steps.
      Tree->Animate(static_cast<uint32_t>(RectHeight(R)), Tree->GetAnimationDuration(), Step, nullptr);
      break;
    default: Invalidate(); break;
  }
}

// Returning false ends the animation. Processing messages lets the hint be hidden or replaced
// between two steps, so the conditions are tested again each time.
bool TVxTreeHintWindow::AnimationStep(int32_t Step, int32_t StepSize, void* Data) {
  if (HintWindowDestroyed || !HandleAllocated() || !IsWindowVisible(Handle()) || !FHintData.Tree ||
      FHintData.Tree->HasState(tsHintAnimationStop))
    return false;
  PaintHint(Step, StepSize);
  if (Application) Application->ProcessMessages();
  return true;
}

// Draws the hint into FDrawBuffer without its shadow; the strips on the right and bottom are left
// out of Area.
void TVxTreeHintWindow::ComposeHint() {
  TBaseVxTree* Tree = FHintData.Tree;
  const int32_t S = ShadowSize();
  const TRect Area{0, 0, GetWidth() - S, GetHeight() - S};
  TCanvas* C = FDrawBuffer->GetCanvas();
  if (!Tree) return;
  if (FHintData.Node && dynamic_cast<TCustomVxDrawTree*>(Tree)) {
    C->GetBrush()->SetColor(clInfoBk);
    C->FillRect(Area);
    static_cast<TCustomVxDrawTree*>(Tree)->FireOnHintPaint(C, FHintData.Node, Area, FHintData.Column);
    return;
  }
  int32_t Y;
  if (IsTooltip()) {
    TRect TextRect;
    std::u16string Text;
    // Called with the canvas font so that the node's own font applies; the rectangle and text it
    // returns are not used, as HintText is what gets drawn.
    Tree->TextInfo(FHintData.Node, FHintData.Column, C->GetFont(), TextRect, Text);
    // A single line is centred: an area 18 high with text 13 high gives (18 - 13) / 2 = 2.
    Y = FHintData.Node->Has(nsMultiline) ? 1 : (RectHeight(Area) - FTextHeight) / 2;
  } else {
    C->GetFont()->Assign(Screen->GetHintFont());
    Y = 2;
  }
  C->GetPen()->SetColor(clBlack);
  C->GetBrush()->SetColor(clInfoBk);
  C->Rectangle(Area);
  C->GetFont()->SetColor(clInfoText);
  HDC DC = C->GetHandle();
  SelectObject(DC, C->GetFont()->GetHandle());
  SetTextColor(DC, ColorToRGB(clInfoText));
  SetBkMode(DC, TRANSPARENT);
  TRect TextArea = Area;
  InflateRect(&TextArea, -(Tree->GetTextMargin() + 1), -1);
  TextArea.top = Y;
  uint32_t Format = DT_NOPREFIX;
  if (FHintData.BiDiMode != bdLeftToRight) {
    Format |= DT_RIGHT | DT_RTLREADING;
    OffsetRect(&TextArea, 1, 0);
  }
  if (IsTooltip() && FHintData.Node->Has(nsMultiline)) Format |= DT_WORDBREAK;
  DrawTextW(DC, reinterpret_cast<LPCWSTR>(FHintData.HintText.c_str()), static_cast<int>(FHintData.HintText.size()),
            &TextArea, Format);
}

void TVxTreeHintWindow::PaintHint(int32_t Step, int32_t StepSize) {
  if (!HandleAllocated()) return;
  HDC DC = GetDC(Handle());
  PaintHintTo(DC, Step, StepSize);
  ReleaseDC(Handle(), DC);
}

void TVxTreeHintWindow::Paint() { PaintHintTo(Canvas()->GetHandle(), 0, 0); }

// A StepSize below 1 means the finished hint, which is what Paint asks for; otherwise one
// animation frame is drawn. Step 0 composes the hint again, and later steps reuse the buffer.
// Frames are built in FTarget and reach the window in a single copy, so no half-drawn state is
// visible.
void TVxTreeHintWindow::PaintHintTo(HDC DC, int32_t Step, int32_t StepSize) {
  const int32_t W = GetWidth(), H = GetHeight(), S = ShadowSize();
  if (Step == 0) ComposeHint();
  HDC Buffer = FDrawBuffer->GetCanvas()->GetHandle();
  HDC Target = FTarget->GetCanvas()->GetHandle();
  const THintAnimationType Animation = FHintData.Tree ? FHintData.Tree->EffectiveHintAnimation() : hatNone;
  if (StepSize < 1) {
    // The finished hint (also the last step of an animation).
    if (S > 0) {
      BitBlt(Target, 0, 0, W, H, FBackground->GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
      BitBlt(Target, 0, 0, W - S, H - S, Buffer, 0, 0, SRCCOPY);
      CastHintShadow(Target, W, H);
      BitBlt(DC, 0, 0, W, H, Target, 0, 0, SRCCOPY);
    } else {
      BitBlt(DC, 0, 0, W, H, Buffer, 0, 0, SRCCOPY);
    }
    return;
  }
  // Each frame starts from the clean background; otherwise blending and shadow would pile up on
  // the previous frame.
  BitBlt(Target, 0, 0, W, H, FBackground->GetCanvas()->GetHandle(), 0, 0, SRCCOPY);
  if (Animation == hatFade) {
    // Maps the steps 0 to 255 onto an alpha of 0 to 256, so the last step is fully opaque: 51
    // gives 51, 255 gives 256.
    BlendBitmaps(Buffer, Target, TRect{0, 0, W - S, H - S}, TPoint{0, 0}, 0, MulDiv(Step, 256, 255), 0);
    if (S > 0) CastHintShadow(Target, W, H);
  } else {
    // Slide: the hint's lowest Step rows at the top, the background below them.
    const int32_t Rows = std::min(Step, H - S);
    if (Rows > 0) BitBlt(Target, 0, 0, W - S, Rows, Buffer, 0, H - S - Rows, SRCCOPY);
  }
  BitBlt(DC, 0, 0, W, H, Target, 0, 0, SRCCOPY);
}

// Clears the tree's last hint rectangle so that the same spot can show a hint again. May run twice
// for one window, on hiding and on destruction; the second time there is no tree left to notify.
void TVxTreeHintWindow::Hidden() {
  if (FHintData.Tree) {
    FHintData.Tree->ClearLastHintRect();
    FHintData.Tree->RemoveFreeNotification(this);
  }
  FHintData = TVxHintData{};
  HintWindowDestroyed = false;
}

void TVxTreeHintWindow::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    // Reports the background as erased, since Paint covers the whole window; erasing first would
    // flicker.
    case WM_ERASEBKGND: Message.Result = 1; return;
    case WM_NCPAINT: return;
    case CM_TEXTCHANGED: return;
    case WM_SHOWWINDOW:
      if (!Message.WParam) Hidden();
      break;
    case WM_DESTROY:
      // The application hides a hint by destroying its window.
      Hidden();
      break;
    default: break;
  }
  THintWindow::Dispatch(Message);
}

// False means the message does not cancel the hint. Mouse moves over the header arrive as
// non-client messages, so without this exception a column hint would vanish at the next move;
// keyboard messages leave a visible hint alone too.
bool TVxTreeHintWindow::IsHintMsg(const MSG& Msg) {
  const bool Shown = HandleAllocated() && IsWindowVisible(Handle());
  if (Shown && (Msg.message == WM_NCMOUSEMOVE || (Msg.message >= WM_KEYDOWN && Msg.message <= WM_SYSDEADCHAR)))
    return false;
  return THintWindow::IsHintMsg(Msg);
}
