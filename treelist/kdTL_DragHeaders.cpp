// Dragging bands and column headers: where a dragged band or header would land, the drop
// arrows and the drag image that follow the mouse, the end of the drag (move, or hide when
// dropped outside its panel with aoExtCustomizing), and the banded control's moves, hides
// and shows with their events.
#include <algorithm>
#include <utility>

#include "classlib/Forms.h"
#include "classlib/Resources.h"
#include "classlib/Scopes.h"
#include "treelist/kdTL_Control.h"
#include "treelist/kdTLClms.h"

// ---------------------------------------------------------------------------------------
// The feedback popups.

namespace {

// The shape of the pixels of a bitmap that differ from its top-left pixel, row runs joined.
HRGN DrawnPixelsRegion(HBITMAP Bitmap, int32_t W, int32_t H) {
  // The caller owns the returned region until it hands it to a window. Bitmap must not be selected
  // into another device context during the call, or the pixels can't be read.
  HRGN Result = CreateRectRgn(0, 0, 0, 0);
  HDC DC = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(DC, Bitmap);
  const COLORREF Back = GetPixel(DC, 0, 0);
  for (int32_t Y = 0; Y < H; ++Y) {
    int32_t Start = -1;
    // X goes one past the last pixel, where Drawn is false, so a run that touches the right edge
    // is closed too. With W = 11 and pixels 8 to 10 drawn, the run ends at X = 11 and covers 8 up
    // to but not including 11.
    for (int32_t X = 0; X <= W; ++X) {
      const bool Drawn = X < W && GetPixel(DC, X, Y) != Back;
      if (Drawn && Start < 0) Start = X;
      if (!Drawn && Start >= 0) {
        HRGN Run = CreateRectRgn(Start, Y, X, Y + 1);
        CombineRgn(Result, Result, Run, RGN_OR);
        DeleteObject(Run);
        Start = -1;
      }
    }
  }
  SelectObject(DC, Old);
  DeleteDC(DC);
  return Result;
}

}  // namespace

// Owns Bitmap from here on, even if the window can't be created; the other methods then do
// nothing. The window starts hidden and far off the screen, and first appears with ShowAt. Shaped
// cuts away every pixel that has the colour of the top-left one.
TkdTLFeedbackPopup::TkdTLFeedbackPopup(HWND Owner, HBITMAP Bitmap, bool Shaped) : FBitmap(Bitmap) {
  BITMAP BM{};
  GetObject(Bitmap, sizeof BM, &BM);
  FWidth = BM.bmWidth;
  FHeight = BM.bmHeight;
  FWnd = CreateWindowEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, "Static", "", WS_POPUP | SS_BITMAP, -10000,
                        -10000, FWidth, FHeight, Owner, nullptr, nullptr, nullptr);
  if (!FWnd) return;
  SendMessage(FWnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(Bitmap));
  // After a successful call the system owns the region, so it is not deleted here.
  if (Shaped) SetWindowRgn(FWnd, DrawnPixelsRegion(Bitmap, FWidth, FHeight), FALSE);
}

// The window goes first because it still displays the bitmap.
TkdTLFeedbackPopup::~TkdTLFeedbackPopup() {
  if (FWnd) DestroyWindow(FWnd);
  if (FBitmap) DeleteObject(FBitmap);
}

// ScreenPoint is where the window's top-left corner goes; the caller has already taken off any hot
// spot. A repeated call for the same place returns early, so a mouse that rests causes no window
// traffic.
void TkdTLFeedbackPopup::ShowAt(TPoint ScreenPoint) {
  if (!FWnd) return;
  if (FShown && ScreenPoint.x == FPos.x && ScreenPoint.y == FPos.y) return;
  FPos = ScreenPoint;
  FShown = true;
  // The popup must not be activated, or the window the user is dragging from would lose the
  // activation.
  SetWindowPos(FWnd, HWND_TOPMOST, ScreenPoint.x, ScreenPoint.y, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// Clearing FShown lets a later ShowAt for the same point bring the window back.
void TkdTLFeedbackPopup::Hide() {
  if (!FWnd || !FShown) return;
  FShown = false;
  ShowWindow(FWnd, SW_HIDE);
}

// Draws two arrows that point at each other and returns a bitmap the caller owns. Height is the
// panel's height plus 18, and the box is placed 9 pixels above the panel. For a panel 20 high the
// box is 38: the upper tip at y = 8 lands one pixel above the panel, the lower tip at y = 29 lands
// on the first line below it.
HBITMAP MakeDropArrowsBitmap(int32_t Height, TColor Color) {
  const COLORREF Fill = ColorToRGB(Color);
  // The background only has to differ from the arrows' colours: it is cut away.
  const COLORREF Back = Fill == RGB(255, 0, 255) ? RGB(0, 255, 255) : RGB(255, 0, 255);
  HBITMAP Bitmap = CreateBitmap(TCustomkdTreeList::kArrowBoxWidth, Height, 1, 32, nullptr);
  HDC DC = CreateCompatibleDC(nullptr);
  HGDIOBJ OldBitmap = SelectObject(DC, Bitmap);
  const RECT All{0, 0, TCustomkdTreeList::kArrowBoxWidth, Height};
  HBRUSH BackBrush = CreateSolidBrush(Back);
  FillRect(DC, &All, BackBrush);
  DeleteObject(BackBrush);
  HBRUSH Brush = CreateSolidBrush(Fill);
  HGDIOBJ OldBrush = SelectObject(DC, Brush);
  HGDIOBJ OldPen = SelectObject(DC, GetStockObject(BLACK_PEN));
  const int32_t X = 0, Y = 0, B = Height;
  // Both tips are at x = 5, which is why the drop positions subtract 5 from the edge they mark. At
  // y = 0 the arrow starts at x = 3, so pixel (0, 0) keeps the background colour that the popup
  // cuts away.
  const POINT Down[7] = {{X + 5, Y + 8}, {X, Y + 3},     {X + 3, Y + 3}, {X + 3, Y},
                         {X + 7, Y},     {X + 7, Y + 3}, {X + 10, Y + 3}};
  const POINT Up[7] = {{X + 5, B - 9}, {X + 10, B - 4}, {X + 7, B - 4}, {X + 7, B - 1},
                       {X + 3, B - 1}, {X + 3, B - 4},  {X, B - 4}};
  Polygon(DC, Down, 7);
  Polygon(DC, Up, 7);
  // The pen, brush and bitmap are selected out first: a brush must not be deleted while a device
  // context holds it, and the popup selects the bitmap again.
  SelectObject(DC, OldPen);
  SelectObject(DC, OldBrush);
  DeleteObject(Brush);
  SelectObject(DC, OldBitmap);
  DeleteDC(DC);
  return Bitmap;
}

// ---------------------------------------------------------------------------------------
// Cursors.

void TCustomkdTreeList::RegisterCursors() {
  // Shared by all tree lists, so the cursors are loaded once. Without a Screen the flag stays
  // false and a later call tries again.
  static bool Done = false;
  if (Done || !Screen) return;
  Done = true;
  static const std::pair<TCursor, const char*> Cursors[] = {
      {crkdTLDelete, "KDTLDELETECURSOR"},          {crkdTLFullScroll, "KDTL_FULLSCROLLCURSOR"},
      {crkdTLHorScroll, "KDTL_HORSCROLLCURSOR"},   {crkdTLVerScroll, "KDTL_VERSCROLLCURSOR"},
      {crkdTLUpScroll, "KDTL_UPSCROLLCURSOR"},     {crkdTLRightScroll, "KDTL_RIGHTSCROLLCURSOR"},
      {crkdTLDownScroll, "KDTL_DOWNSCROLLCURSOR"}, {crkdTLLeftScroll, "KDTL_LEFTSCROLLCURSOR"},
      {crkdTLDragCopy, "KDTL_DRAGCOPY"},           {crkdTLMultiDragCopy, "KDTL_MULTIDRAGCOPY"}};
  // A resource that can't be loaded leaves its cursor id unset and the others still load.
  for (const auto& [Id, Name] : Cursors)
    if (HCURSOR C = LoadCursorResource(Name)) Screen->SetCursors(Id, C);
}

namespace {

// The drag object of a node drag: its targets see the tree list as the source.
class TkdTLNodeDragObject : public TDragControlObject {
 public:
  explicit TkdTLNodeDragObject(TCustomkdTreeList* ATreeList) : TDragControlObject(ATreeList), FTreeList(ATreeList) {}
  // X and Y are screen coordinates. The image is moved before Accepted is looked at, so it also
  // follows the mouse over targets that refuse the drag.
  TCursor GetDragCursor(bool Accepted, int32_t X, int32_t Y) override {
    // Asked at every move of the drag, wherever the mouse is: the image follows it.
    FTreeList->MoveNodeDragImage(TPoint{X, Y});
    if (!Accepted) return crNoDrop;
    const bool Multi = FTreeList->GetSelectedCount() >= 2;
    // The high bit of GetAsyncKeyState says that Ctrl is down right now. With two nodes selected,
    // Ctrl gives the multi-copy cursor, and no Ctrl gives crMultiDrag.
    if (FTreeList->CanCopyDrag() && (GetAsyncKeyState(VK_CONTROL) & 0x8000)) {
      // A node drag does not pass through StartPanelDrag, so the cursors may not have been
      // registered yet.
      TCustomkdTreeList::RegisterCursors();
      return Multi ? crkdTLMultiDragCopy : crkdTLDragCopy;
    }
    return Multi ? crMultiDrag : crDrag;
  }

 private:
  // Not owned: the tree list holds this object in FNodeDragObject.
  TCustomkdTreeList* FTreeList;
};

}  // namespace

// Created at the first drag and used again for later ones. The tree list keeps ownership, so
// whoever receives the pointer must not delete it. DoStartDrag uses it when no other drag object
// was supplied.
TDragObject* TCustomkdTreeList::NodeDragObject() {
  if (!FNodeDragObject) FNodeDragObject = std::make_unique<TkdTLNodeDragObject>(this);
  return FNodeDragObject.get();
}

// MovePanelDrag calls this after the drag-over event, so the cursor set here replaces the one
// chosen before.
void TCustomkdTreeList::GetDragCursor(TPoint P, TCursor& Cursor) {
  // Without a visible band a header has nowhere to go.
  if (FState == msHeaderDragging && GetVisibleBandCount() == 0) Cursor = crkdTLDelete;
}

// ---------------------------------------------------------------------------------------
// Drop positions.

namespace {

// The result points into I.Headers and is good only as long as that list is unchanged. Null when
// no header's Clip holds P.
const TCustomkdTreeList::THeaderEntry* HeaderAt(const TCustomkdTreeList::TkdTreeListDrawInfo& I, TPoint P) {
  for (const auto& H : I.Headers)
    if (PtInRect(&H.Clip, P)) return &H;
  return nullptr;
}

// X is the left side of the arrow box, not its tip. For a panel from 0 to 300 the result lies
// between -5 and 300. The inner max keeps the upper bound from falling below the lower one, which
// std::clamp does not allow.
int32_t ClampArrowX(int32_t X, const TRect& Panel) {
  return std::clamp(X, Panel.left - 5, std::max(Panel.left - 5, Panel.right));
}

}  // namespace

// Returns -1 outside the panel or over the customizing box, -2 inside the panel where a drop
// changes nothing, and otherwise the visible index the band will have after the move. P and Arrow
// are in client coordinates. Arrow is written only with an index of 0 or more, so for -1 and -2
// the caller's value stays. A negative OldIndex stands for a band that is not in the panel yet.
int32_t TCustomkdTreeList::GetBandDropPosition(TPoint P, int32_t OldIndex, TPoint& Arrow) {
  if (IsPointInCustomizeBox(ClientToScreen(P))) return -1;
  const TkdTreeListDrawInfo& I = CalcDrawInfo();
  if (P.y < I.BandRect.top || P.y >= I.BandRect.bottom) return -1;
  const bool FromGrid = OldIndex >= 0;
  const TBandEntry* Target = nullptr;
  bool Before = false;
  for (const TBandEntry& B : I.Bands)
    if (PtInRect(&B.Clip, P)) Target = &B;
  if (Target) {
    const int32_t T = Target->Band;
    if (T == OldIndex) return -2;
    // The middle counts as the left half: over a band from 100 to 200, x = 150 means before it and
    // x = 151 after it.
    Before = (Target->Clip.left + Target->Clip.right) / 2 >= P.x;
    // Next to itself on the side it came from, before the fixed-left band or after the
    // fixed-right one: the bands stay as they are.
    if ((FromGrid && ((Before && T == OldIndex + 1) || (!Before && OldIndex == T + 1))) ||
        (Before && T == I.FixedLeftIndex) || (!Before && T == I.FixedRightIndex))
      return -2;
  } else {
    // With no band in the panel the dropped one becomes the first, and the arrows mark the panel's
    // left end.
    if (I.Bands.empty()) {
      Arrow = TPoint{I.BandRect.left - 5, I.BandRect.top - 9};
      return 0;
    }
    const TBandEntry& Last = I.Bands.back();
    // Only the space right of the last band counts as a drop after it, and not when that band is
    // the dragged one or is fixed on the right.
    if (P.x < Last.Clip.right || Last.Band == OldIndex || Last.Band == I.FixedRightIndex) return -2;
    Target = &Last;
  }
  const int32_t T = Target->Band;
  // The index is counted as if the dragged band had already left its place. Band 0 dropped on the
  // left half of band 2 gives 1, on the right half 2. Band 3 dropped on the right half of band 1
  // gives 2, and so does a band that comes from outside the panel.
  int32_t Result = T;
  if (Before && FromGrid && OldIndex < T) --Result;
  if (!Before && (!FromGrid || T < OldIndex)) ++Result;
  Arrow = TPoint{ClampArrowX((Before ? Target->Clip.left : Target->Clip.right) - 5, I.BandRect), Target->Rect.top - 9};
  return Result;
}

// Result is -1 outside the header panel or over the customizing box, -2 where a drop changes
// nothing, and -3 for a new place, which the band, row and column fields then describe. Arrow is
// written only with -3. OldIndex is negative for a column that has no header on show.
TkdHeaderPosInfo TCustomkdTreeList::GetHeaderDropPosition(TPoint P, int32_t Column, int32_t OldIndex, TPoint& Arrow) {
  TkdHeaderPosInfo R{-1, -1, -1, -1};
  if (IsPointInCustomizeBox(ClientToScreen(P))) return R;
  const TkdTreeListDrawInfo& I = CalcDrawInfo();
  if (I.Bands.empty() || P.y < I.HeaderRect.top || P.y >= I.HeaderRect.bottom) return R;
  // From here on the point is inside the panel, so the early returns must give -2: EndHeaderDrag
  // may hide the column when it gets -1.
  R.Result = -2;
  const bool FromGrid = OldIndex >= 0;
  // D stays null when the dragged column has no header in the draw info.
  const THeaderEntry* D = nullptr;
  for (const THeaderEntry& H : I.Headers)
    if (H.Column == Column) D = &H;
  const int32_t DBand = D ? D->Band : -1;
  // A band that keeps only its own columns takes no other, and gives none away.
  auto MayMoveInto = [&](int32_t Band) {
    return Band == DBand || (!GetBandOnlyOwnColumns(Band) && !GetBandOnlyOwnColumns(DBand));
  };
  const THeaderEntry* H = HeaderAt(I, P);
  bool Before = false;
  if (H) {
    if (!MayMoveInto(H->Band) || H->Column == Column) return TkdHeaderPosInfo{H->Band, H->Row, H->Pos, -2};
    Before = (H->Clip.left + H->Clip.right) / 2 >= P.x;
    if (FromGrid && D && D->Band == H->Band && D->Row == H->Row) {
      // In its own row, a drop before the next header or after the previous one changes nothing.
      // For a header with visible index 2 that means the left half of 3 or the right half of 1.
      const int32_t DF = GetVisibleColumnIndex(Column), HF = GetVisibleColumnIndex(H->Column);
      if ((Before && DF == HF - 1) || (!Before && DF == HF + 1)) return TkdHeaderPosInfo{H->Band, H->Row, H->Pos, -2};
    }
  } else if (P.x < I.Bands.back().Clip.right) {
    // Empty space under a shorter column: the header goes into the row below it.
    for (auto It = I.Headers.rbegin(); It != I.Headers.rend(); ++It)
      if (MayMoveInto(It->Band) && It->Clip.left <= P.x && P.x < It->Clip.right) {
        Arrow = TPoint{ClampArrowX(It->Clip.left - 5, I.HeaderRect), It->Rect.top + FM.HeaderLineHeight - 9};
        // The place in the row is kept and the row grows by one: under a header in row 0 at place
        // 2 the result is row 1, place 2. The arrows move down by one header line to match.
        return TkdHeaderPosInfo{It->Band, It->Row + 1, It->Pos, -3};
      }
    // A band without columns takes it as its first.
    for (const TBandEntry& B : I.Bands)
      if (MayMoveInto(B.Band) && B.Clip.left <= P.x && P.x < B.Clip.right) {
        Arrow = TPoint{ClampArrowX(B.Clip.left - 5, I.HeaderRect), I.HeaderRect.top - 9};
        return TkdHeaderPosInfo{B.Band, 0, 0, -3};
      }
    // No band here may take the header; -2 keeps the drop from moving or hiding the column.
    return R;
  } else {
    // Right of the last band: after the last cell of the cursor's line.
    H = HeaderAt(I, TPoint{I.Bands.back().Clip.right - 1, P.y});
    // The last band may have no header at this height, and then nothing changes. When one is
    // found, Before is still false, so the column goes after it.
    if (!H) return R;
    if (!MayMoveInto(H->Band)) return TkdHeaderPosInfo{H->Band, H->Row, H->Pos, -2};
  }
  // Positions count the row as it will be: a header leaving its own row before the target
  // shifts the target one place to the left.
  const bool SameRow = FromGrid && D && D->Band == H->Band && D->Row == H->Row;
  // A header from another row or band takes the target's place or the one after it: dropped on the
  // header at place 2, it gets 2 on the left half and 3 on the right half.
  int32_t Pos = H->Pos;
  if (Before) {
    if (Pos >= 1 && SameRow && Column < H->Column) --Pos;
  } else if (!(SameRow && H->Column >= Column)) {
    ++Pos;
  }
  Arrow = TPoint{ClampArrowX((Before ? H->Clip.left : H->Clip.right) - 5, I.HeaderRect), H->Rect.top - 9};
  return TkdHeaderPosInfo{H->Band, H->Row, Pos, -3};
}

// ---------------------------------------------------------------------------------------
// Drag images.

namespace {

// The painted control's pixels in Cell (client coordinates) on a bitmap of the given size
// filled with Back where the control shows nothing of the cell.
HBITMAP SnapshotCell(TCustomkdTreeList* T, const TRect& Cell, int32_t W, int32_t H, TColor Back) {
  // The caller owns the returned bitmap. The control is painted afresh rather than copied from the
  // screen, so windows lying over it don't get into the image.
  HDC Screen = GetDC(nullptr);
  HBITMAP Image = CreateCompatibleBitmap(Screen, W, H);
  HDC DC = CreateCompatibleDC(Screen);
  HGDIOBJ Old = SelectObject(DC, Image);
  const RECT All{0, 0, W, H};
  HBRUSH Brush = CreateSolidBrush(ColorToRGB(Back));
  FillRect(DC, &All, Brush);
  DeleteObject(Brush);
  const TRect Client = T->GetClientRect();
  RECT Visible{};
  // A cell wholly outside the client area, or a control without a window, leaves the bitmap filled
  // with Back.
  if (T->HandleAllocated() && IntersectRect(&Visible, &Cell, &Client)) {
    // PaintTo works in client coordinates, so it needs a bitmap as large as the client area;
    // clipping limits the drawing to the part of the cell that shows.
    HBITMAP Whole = CreateCompatibleBitmap(Screen, RectWidth(Client), RectHeight(Client));
    HDC WholeDC = CreateCompatibleDC(Screen);
    HGDIOBJ OldWhole = SelectObject(WholeDC, Whole);
    IntersectClipRect(WholeDC, Visible.left, Visible.top, Visible.right, Visible.bottom);
    T->PaintTo(WholeDC, Visible);
    // The part keeps its place inside the cell: if Cell.left is -30, the pixels from client x = 0
    // land at x = 30, and the 30 columns before them stay in Back.
    BitBlt(DC, Visible.left - Cell.left, Visible.top - Cell.top, Visible.right - Visible.left,
           Visible.bottom - Visible.top, WholeDC, Visible.left, Visible.top, SRCCOPY);
    SelectObject(WholeDC, OldWhole);
    DeleteDC(WholeDC);
    DeleteObject(Whole);
  }
  SelectObject(DC, Old);
  DeleteDC(DC);
  ReleaseDC(nullptr, Screen);
  return Image;
}

}  // namespace

// The width is kept between 1 pixel and the screen's width, so that the bitmap can always be made.
HBITMAP TCustomkdTreeList::CreateBandDragImage(int32_t VisibleBand) {
  const int32_t W = std::clamp(GetBandWidth(VisibleBand), 1, GetSystemMetrics(SM_CXSCREEN));
  const int32_t H = std::max(FM.BandPanelHeight, 1);
  const TkdTreeListDrawInfo& I = CalcDrawInfo();
  // This rectangle lies far outside any client area. If the band is not in the draw info it stays
  // in use, and the image is a plain block of FBandColor.
  TRect Cell{-100000, -100000, -100000 + W, -100000 + H};
  for (const TBandEntry& B : I.Bands)
    if (B.Band == VisibleBand) Cell = TRect{B.Rect.left, B.Rect.top, B.Rect.left + W, B.Rect.top + H};
  return SnapshotCell(this, Cell, W, H, FBandColor);
}

// The image is one header line high, whatever the height of the header's rectangle. A column
// without a drawn header uses its column width and becomes a plain block of FHeaderColor.
HBITMAP TCustomkdTreeList::CreateHeaderDragImage(int32_t Column) {
  const TkdTreeListDrawInfo& I = CalcDrawInfo();
  const THeaderEntry* Entry = nullptr;
  for (const THeaderEntry& H : I.Headers)
    if (H.Column == Column) Entry = &H;
  int32_t W = Entry ? RectWidth(Entry->Rect) : GetColumnWidth(Column);
  // Without a usable width the block is 20 pixels wide, so there is still something to see at the
  // mouse.
  if (W < 1) W = 20;
  W = std::min(W, GetSystemMetrics(SM_CXSCREEN));
  const int32_t H = std::max(FM.HeaderLineHeight, 1);
  const TRect Cell = Entry ? TRect{Entry->Rect.left, Entry->Rect.top, Entry->Rect.left + W, Entry->Rect.top + H}
                           : TRect{-100000, -100000, -100000 + W, -100000 + H};
  return SnapshotCell(this, Cell, W, H, FHeaderColor);
}

// ---------------------------------------------------------------------------------------
// Start, feedback and end.

void TCustomkdTreeList::StartPanelDrag(int32_t State, HBITMAP Image, int32_t PanelHeight) {
  // The drag needs the delete cursor as soon as the mouse moves.
  RegisterCursors();
  if (Application) Application->CancelHint();
  // The arrow box reaches 9 pixels above and 9 below the panel, which matches the 9 that the drop
  // positions subtract from the top.
  FArrowBoxHeight = PanelHeight + 18;
  FDropArrows =
      std::make_unique<TkdTLFeedbackPopup>(GetHandle(), MakeDropArrowsBitmap(FArrowBoxHeight, FArrowsColor), true);
  // The popup takes ownership of Image. It is not shaped, so the whole rectangle shows.
  FDragImage = std::make_unique<TkdTLFeedbackPopup>(GetHandle(), Image, false);
  // A negative x means that the image is held at its centre.
  FDragHotSpot = TPoint{-1, -1};
  // (-100, -100) stands for no arrows on show; ShowDragFeedback tests for it.
  FArrowPos = TPoint{-100, -100};
  FFeedbackHideCount = 0;
  SetState(State);
  // Shows the image at once instead of waiting for the first move. The hide count must be 0 by
  // now, or this does nothing.
  MoveDragImage(FDragPoint);
}

// VisibleBand is an index among the visible bands, kept both as the dragged band and as the place
// it came from. The image is an argument, so it is painted before the state changes to
// msBandDragging. The start event comes last, when the drag is fully set up.
void TCustomkdTreeList::DoStartBandDragging(int32_t VisibleBand) {
  FDragBand = FDragBandOld = VisibleBand;
  StartPanelDrag(msBandDragging, CreateBandDragImage(VisibleBand), FM.BandPanelHeight);
  InvalidateBandPanel();
  DoStartedBandDragging(VisibleBand);
}

void TCustomkdTreeList::DoStartHeaderDragging(int32_t Column) {
  FDragColumn = Column;
  // Unlike a band's, a header's old index is its place within its row. It stays -1 when the column
  // has no header on show, and GetHeaderDropPosition then treats the column as coming from
  // outside.
  FDragColumnOld = -1;
  for (const THeaderEntry& H : CalcDrawInfo().Headers)
    if (H.Column == Column) FDragColumnOld = H.Pos;
  StartPanelDrag(msHeaderDragging, CreateHeaderDragImage(Column), FM.HeaderLineHeight);
  InvalidateHeaderPanel();
  DoStartedHeaderDragging(Column);
}

// The position is stored even while the feedback is hidden, so ShowDragFeedback can put the arrows
// where they belong by then.
void TCustomkdTreeList::DrawDropArrows(TPoint ArrowPos) {
  FArrowPos = ArrowPos;
  if (FDropArrows && FFeedbackHideCount == 0) FDropArrows->ShowAt(ClientToScreen(ArrowPos));
}

// Resetting FArrowPos keeps ShowDragFeedback from bringing the arrows back, and makes
// MovePanelDrag see the next position as a change even if it is the old one.
void TCustomkdTreeList::EraseDropArrows() {
  FArrowPos = TPoint{-100, -100};
  if (FDropArrows) FDropArrows->Hide();
}

// P is in client coordinates. An image of 80 x 20 without a hot spot, with the mouse at screen
// point (200, 100), goes to (160, 90).
void TCustomkdTreeList::MoveDragImage(TPoint P) {
  if (!FDragImage || FFeedbackHideCount > 0) return;
  const TPoint S = ClientToScreen(P);
  const TPoint Hot = FDragHotSpot.x < 0 ? TPoint{FDragImage->Width() / 2, FDragImage->Height() / 2} : FDragHotSpot;
  FDragImage->ShowAt(TPoint{S.x - Hot.x, S.y - Hot.y});
}

// The scroll zones are at the ends of the part between the fixed bands, or of the whole rows area
// without them. The timer starts only if there is something left to scroll in that direction.
void TCustomkdTreeList::DragHScrollAt(TPoint P) {
  const TkdTreeListDrawInfo& I = CalcDrawInfo();
  const TRect Rows = I.CellsRect;
  const int32_t L = I.FixedLeftIndex >= 0 ? I.FixedLeftRect.right : Rows.left;
  const int32_t R = I.FixedRightIndex >= 0 ? I.FixedRightRect.left : Rows.right;
  FDragHScrollDir = 0;
  if (P.x > L && P.x < L + kDragScrollZone && GetLeftCoord() > 0)
    FDragHScrollDir = -1;
  else if (P.x > R - kDragScrollZone && P.x <= R && GetLeftCoord() < GetScrollWidth() - GetScrollAreaWidth())
    FDragHScrollDir = 1;
  if (FDragHScrollDir != 0) StartTimer(tkDragHScroll, kDragScrollInterval);
}

void TCustomkdTreeList::MoveBandDrag(TPoint P) { MovePanelDrag(P, true); }

void TCustomkdTreeList::MoveHeaderDrag(TPoint P) { MovePanelDrag(P, false); }

// Runs at each move of a band or header drag. The order matters: the drop position sets the
// arrows, then the cursor is chosen in steps where a later one overrides an earlier one, and
// scrolling is decided last, after the timer of the previous move was stopped.
void TCustomkdTreeList::MovePanelDrag(TPoint P, bool Band) {
  FDragPoint = P;
  StopTimer(tkDragHScroll);
  // Starting from the current position means that a result of -2 leaves the arrows where they are;
  // only -1 takes them away.
  TPoint Arrow = FArrowPos;
  const bool Outside = Band ? GetBandDropPosition(P, FDragBandOld, Arrow) == -1
                            : GetHeaderDropPosition(P, FDragColumn, FDragColumnOld, Arrow).Result == -1;
  if (Outside)
    EraseDropArrows();
  else if (Arrow.x != FArrowPos.x || Arrow.y != FArrowPos.y)
    DrawDropArrows(Arrow);
  // Over its panel's strip the control's cursor; elsewhere dropping hides the item.
  const TkdTreeListDrawInfo& I = CalcDrawInfo();
  const TRect& Panel = Band ? I.BandRect : I.HeaderRect;
  // The strip has the panel's height but the full width of the client area, so the normal cursor
  // also stays beside the last band or header.
  const TRect Strip{I.ClientRect.left, Panel.top, I.ClientRect.right, Panel.bottom};
  TCursor Cursor = PtInRect(&Strip, P) ? GetCursor() : crkdTLDelete;
  bool Accept = true;
  if (Band)
    DoDragOverBand(P, FDragBand, Accept);
  else
    DoDragOverHeader(P, FDragColumn, Accept);
  // A handler that refuses gets the delete cursor shown even inside the strip.
  if (!Accept) Cursor = crkdTLDelete;
  GetDragCursor(P, Cursor);
  if (Screen) ::SetCursor(Screen->GetCursors(Cursor == crDefault ? crArrow : Cursor));
  MoveDragImage(P);
  DragHScrollAt(P);
}

// The clean-up shared by band and header drags, for a drop as well as a cancel. It destroys both
// popups, so they are off the screen before the drop events run.
void TCustomkdTreeList::EndPanelDrag() {
  StopTimer(tkDragHScroll);
  FDragHScrollDir = 0;
  SetState(msIdle);
  FDragImage.reset();
  FDropArrows.reset();
  FArrowPos = TPoint{-100, -100};
  FFeedbackHideCount = 0;
  if (HandleAllocated() && Screen) ::SetCursor(Screen->GetCursors(GetCursor() == crDefault ? crArrow : GetCursor()));
}

// The fields are copied and cleared first, so handlers called later find no drag in progress.
// Without Drop only this clean-up and the repaint happen. FDragPoint still holds the last mouse
// position and decides where the band lands.
void TCustomkdTreeList::EndBandDrag(bool Drop) {
  const int32_t Band = FDragBand, Old = std::exchange(FDragBandOld, -1);
  FDragBand = -1;
  EndPanelDrag();
  InvalidateBandPanel();
  if (!Drop || Band < 0) return;
  TPoint Arrow = FArrowPos;
  int32_t Target = GetBandDropPosition(FDragPoint, Old, Arrow);
  bool Accept = true;
  // The handler may change Target as well as Accept, so both are checked only after this call.
  DoDragEndBand(FDragPoint, Band, Accept, Target, Old);
  if (!Accept || Old < 0) return;
  // Only a real new index moves the band; -2 or the old index falls through and leaves it alone.
  if (Target != -1 && Target != -2 && Target != Old) {
    MoveBand(Old, Target);
    MakeBandVisible(Target);
    return;
  }
  // Target is -1 for a drop outside the band panel. Hiding also needs the customizing box or
  // aoExtCustomizing, and a band that allows customizing.
  if ((HasCustomizingBox() || IsOptionOn(aoExtCustomizing)) && Target == -1 && !IsBandCustomizingDisabled(Band))
    HideBand(Band);
}

// Follows the same steps as EndBandDrag: take and clear the fields, clean up, find the place again
// from FDragPoint, ask the handler, then move or hide.
void TCustomkdTreeList::EndHeaderDrag(bool Drop) {
  const int32_t Column = FDragColumn, Old = std::exchange(FDragColumnOld, -1);
  FDragColumn = -1;
  EndPanelDrag();
  InvalidateHeaderPanel();
  if (!Drop || Column < 0) return;
  TPoint Arrow = FArrowPos;
  TkdHeaderPosInfo Pos = GetHeaderDropPosition(FDragPoint, Column, Old, Arrow);
  bool Accept = true;
  DoDragEndHeader(FDragPoint, Column, Accept, Pos, Old);
  if (!Accept) return;
  bool Shown = false;
  // A column that is not among the visible ones at this point, for example because the handler has
  // just hidden it, is neither moved nor hidden.
  for (int32_t F = 0, N = GetVisibleColumnCount(); F < N && !Shown; ++F) Shown = GetVisibleColumn(F) == Column;
  if (!Shown) return;
  if (Pos.Result != -1 && Pos.Result != -2 && Pos.Result != Column) {
    MoveColumn(Column, Pos.BandIndex, Pos.RowIndex, Pos.ColIndex);
    // GetHeaderDropPosition gives only -1, -2 or -3, so a Result of 0 or more has been set in
    // DoDragEndHeader; it is used as a column index.
    if (Pos.Result >= 0) MakeColumnVisible(GetVisibleColumnIndex(Pos.Result));
    return;
  }
  // Dropped outside the header panel: hidden, but never the last visible column.
  if ((HasCustomizingBox() || IsOptionOn(aoExtCustomizing)) && Pos.Result == -1 &&
      !IsColumnCustomizingDisabled(Column) && GetVisibleColumnCount() > 1)
    HideColumn(Column);
}

// Calls nest, and each needs its own ShowDragFeedback. Only the first one hides anything: after
// two hides, the first show just lowers the count and the second brings the feedback back.
void TCustomkdTreeList::HideDragFeedback() {
  if (FFeedbackHideCount++ > 0) return;
  if (FRubberShown) {
    // The same call draws the line and removes it, so it must run exactly once per change;
    // FRubberHidden remembers that the line has to be drawn again.
    InvertRubberLine();
    FRubberShown = false;
    FRubberHidden = true;
  }
  if (FDropArrows) FDropArrows->Hide();
  if (FDragImage) FDragImage->Hide();
}

void TCustomkdTreeList::ShowDragFeedback() {
  // A call without a matching hide does nothing, so the count can't fall below 0.
  if (FFeedbackHideCount == 0 || --FFeedbackHideCount > 0) return;
  if (FRubberHidden) {
    FRubberHidden = false;
    FRubberShown = true;
    InvertRubberLine();
  }
  if (FDropArrows && FArrowPos.x != -100) FDropArrows->ShowAt(ClientToScreen(FArrowPos));
  // This relies on the count being 0 again, since MoveDragImage returns early while the feedback
  // is hidden. FDragPoint is the latest mouse position, which may differ from the one at hiding.
  MoveDragImage(FDragPoint);
}

// Update repaints at once instead of leaving the panel until the message queue is idle. The
// indicator part is skipped when its rectangle is empty.
void TCustomkdTreeList::InvalidateHeaderPanel() {
  if (!HandleAllocated()) return;
  const TkdTreeListDrawInfo I = CalcRectInfo();
  InvalidateRect(GetHandle(), &I.HeaderRect, FALSE);
  if (!IsRectEmpty(&I.HeaderIndicatorRect)) InvalidateRect(GetHandle(), &I.HeaderIndicatorRect, FALSE);
  Update();
}

void TCustomkdTreeList::InvalidateBandPanel() {
  if (!HandleAllocated()) return;
  const TkdTreeListDrawInfo I = CalcRectInfo();
  InvalidateRect(GetHandle(), &I.BandRect, FALSE);
  if (!IsRectEmpty(&I.BandIndicatorRect)) InvalidateRect(GetHandle(), &I.BandIndicatorRect, FALSE);
  Update();
}

// ---------------------------------------------------------------------------------------
// The banded control: bands and columns answer, move, hide and show.

bool TCustomkdTreeListControl::CanBandDragging(int32_t V) {
  // The event is asked last, and only about a band that is not fixed and may be dragged. A handler
  // can therefore refuse a drag but not allow one that these tests rule out.
  if (!TCustomkdTreeList::CanBandDragging(V)) return false;
  const int32_t B = GetBandAbsoluteIndex(V);
  if (B < 0) return false;
  TkdTreeListBand* Band = FBands->GetItem(B);
  if (Band->GetFixed() != bfNone || Band->GetDisableDragging()) return false;
  bool Allow = true;
  OnCanBandDragging(this, Band, Allow);
  return Allow;
}

bool TCustomkdTreeListControl::CanHeaderDragging(int32_t Column) {
  TkdTreeListColumn* C = GetColumn(Column);
  // As for bands, the handler can only refuse. The null test comes first because C is used right
  // after it.
  if (!C || !TCustomkdTreeList::CanHeaderDragging(Column) || C->GetDisableDragging()) return false;
  bool Allow = true;
  OnCanHeaderDragging(this, C, Allow);
  return Allow;
}

void TCustomkdTreeListControl::DoStartedBandDragging(int32_t V) {
  if (const int32_t B = GetBandAbsoluteIndex(V); B >= 0) OnStartBandDragging(this, FBands->GetItem(B));
}

void TCustomkdTreeListControl::DoStartedHeaderDragging(int32_t Column) {
  if (TkdTreeListColumn* C = GetColumn(Column)) OnStartHeaderDragging(this, C);
}

void TCustomkdTreeListControl::DoDragOverBand(TPoint P, int32_t V, bool& Accept) {
  // V is an index among the visible bands. If it has no band, no event runs and Accept keeps the
  // caller's value.
  if (const int32_t B = GetBandAbsoluteIndex(V); B >= 0) OnDragOverBand(this, FBands->GetItem(B), P, Accept);
}

void TCustomkdTreeListControl::DoDragOverHeader(TPoint P, int32_t Column, bool& Accept) {
  if (TkdTreeListColumn* C = GetColumn(Column)) OnDragOverHeader(this, C, P, Accept);
}

// The event gets both kinds of index: B is the band's absolute index, while OldIndex and NewIndex
// count visible bands. NewIndex and Accept are references, so what the handler sets reaches
// EndBandDrag.
void TCustomkdTreeListControl::DoDragEndBand(TPoint P, int32_t V, bool& Accept, int32_t& NewIndex, int32_t OldIndex) {
  if (const int32_t B = GetBandAbsoluteIndex(V); B >= 0)
    OnDragEndBand(this, FBands->GetItem(B), P, B, OldIndex, NewIndex, Accept);
}

void TCustomkdTreeListControl::DoDragEndHeader(TPoint P, int32_t Column, bool& Accept, TkdHeaderPosInfo& NewPos,
                                               int32_t OldIndex) {
  TkdTreeListColumn* C = GetColumn(Column);
  if (!C) return;
  OnDragEndHeader(this, C, P, NewPos, Accept);
  // The next two events pass a place in the row without a band, so they run only with exactly one
  // visible band.
  if (GetVisibleBandCount() != 1) return;
  OnColumnMoved(this, OldIndex, NewPos.ColIndex);
  OnEndDragColumn(this, P.x, P.y, C, NewPos.ColIndex);
}

// From and To count visible bands, but SetIndex needs absolute indexes. If band 1 of four is
// hidden, the visible ones 0, 1, 2 are 0, 2, 3, and moving 0 to 2 calls SetIndex(3). Both are
// looked up before the move, which changes the numbering.
void TCustomkdTreeListControl::MoveBand(int32_t From, int32_t To) {
  if (From == To) return;
  const int32_t B = GetBandAbsoluteIndex(From), Target = GetBandAbsoluteIndex(To);
  if (B < 0 || Target < 0) return;
  FBands->GetItem(B)->SetIndex(Target);
}

void TCustomkdTreeListControl::MoveColumn(int32_t Column, int32_t V, int32_t Row, int32_t Pos) {
  TkdTreeListColumn* C = GetColumn(Column);
  const int32_t B = GetBandAbsoluteIndex(V);
  if (!C || B < 0) return;
  {
    TUpdateScope<TCustomkdTreeList> Update(this);
    // The band comes first, then the row, then the place, because each is a position inside the
    // one before. The scope makes the three changes one update and ends before the event runs.
    C->SetBandIndex(B);
    C->SetRowIndex(Row);
    C->SetColIndex(Pos);
  }
  OnHeaderMoved(this, C);
}

void TCustomkdTreeListControl::HideBand(int32_t V) {
  const int32_t B = GetBandAbsoluteIndex(V);
  if (B < 0) return;
  // The pointer is taken before hiding, because afterwards V may stand for another band.
  TkdTreeListBand* Band = FBands->GetItem(B);
  Band->SetVisible(false);
  OnHideBand(this, Band);
}

// Column is an absolute index, which stays the same when the column is hidden. EndHeaderDrag makes
// sure that another visible column remains.
void TCustomkdTreeListControl::HideColumn(int32_t Column) {
  TkdTreeListColumn* C = GetColumn(Column);
  if (!C) return;
  C->SetVisible(false);
  OnHideHeader(this, C);
}

// Position counts visible bands, BandIndex is absolute. An invalid BandIndex does nothing, and a
// negative Position becomes 0.
void TCustomkdTreeListControl::ShowBand(int32_t Position, int32_t BandIndex) {
  if (BandIndex < 0 || BandIndex >= GetBandCount()) return;
  TkdTreeListBand* Band = FBands->GetItem(BandIndex);
  Position = std::max(Position, 0);
  {
    TUpdateScope<TCustomkdTreeList> Update(this);
    Band->SetVisible(true);
    // Counted after the band was made visible, so it includes the band itself. With 3 visible,
    // Position 1 goes to the absolute index of visible band 1, and Position 3 or more goes to the
    // very end. A band that is the only visible one stays where it is.
    const int32_t Visible = FBands->GetVisibleCount();
    if (Visible > 1) Band->SetIndex(Position < Visible ? FBands->GetAbsoluteIndex(Position) : GetBandCount() - 1);
  }
  OnShowBand(this, Band, Position);
}

// V counts visible bands, while Column is absolute. The band is set before the column becomes
// visible, then the row and the place in it; the event runs once the update scope has closed.
void TCustomkdTreeListControl::ShowColumn(int32_t V, int32_t Row, int32_t Pos, int32_t Column) {
  TkdTreeListColumn* C = GetColumn(Column);
  if (!C) return;
  {
    TUpdateScope<TCustomkdTreeList> Update(this);
    C->SetBandIndex(FBands->GetAbsoluteIndex(V));
    C->SetVisible(true);
    C->SetRowIndex(Row);
    C->SetColIndex(Pos);
  }
  OnShowHeader(this, C, V, Row, Pos);
}

// An index without a band counts as not disabled.
bool TCustomkdTreeListControl::IsBandCustomizingDisabled(int32_t V) {
  const int32_t B = GetBandAbsoluteIndex(V);
  return B >= 0 && FBands->GetItem(B)->GetDisableCustomizing();
}

bool TCustomkdTreeListControl::IsColumnCustomizingDisabled(int32_t Column) {
  TkdTreeListColumn* C = GetColumn(Column);
  return C && C->GetDisableCustomizing();
}

// False for an index without a band, so GetHeaderDropPosition puts no limit on a column whose
// header is not on show.
bool TCustomkdTreeListControl::GetBandOnlyOwnColumns(int32_t V) {
  const int32_t B = GetBandAbsoluteIndex(V);
  return B >= 0 && FBands->GetItem(B)->GetOnlyOwnColumns();
}
