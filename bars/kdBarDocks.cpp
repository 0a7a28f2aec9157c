// Dock sites, rows and columns: where docked toolbar windows lie and how a row shares
// the dock's length among them.
#include "bars/kdBarDocks.h"

#include <algorithm>

#include "bars/kdBarBackgrounds.h"
#include "bars/kdBarCustomizing.h"
#include "bars/kdBarDraw.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarPainter.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarWindows.h"
#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "platform/win32.h"

// Lays toolbar windows out in rows along a dock and sizes the dock to fit them. A dock owns its
// rows and a row owns its columns, while each column points to one window and keeps its wanted
// position along the dock. InsertBar, RemoveBar and MoveBar change that structure and then call
// Realign, which runs AlignBars to place the windows and UpdateSize to take the dock's thickness
// from them. FAligningBars stops the size messages this causes from starting another layout.
// Painting and hit testing read the same row geometry.
KLV_CLASS_IMPL(TkdDockCol)
KLV_CLASS_IMPL(TkdDockRow)
KLV_CLASS_IMPL(TkdDockControl)
KLV_CLASS_IMPL(TkdBarDockControl)

using namespace kdbar;

// ---- rows ---------------------------------------------------------------------------------

TkdDockCol* TkdDockRow::InsertCol(int32_t Index, TkdBarControl* ABarControl) {
  // An index past the end appends and a negative one inserts at the front: with 3 columns, 7
  // becomes 3 and -1 becomes 0.
  Index = std::clamp<int32_t>(Index, 0, GetColCount());
  auto Col = std::make_unique<TkdDockCol>(this, ABarControl);
  // Taken before the move, which leaves Col empty. The row owns the column, so the returned
  // pointer lasts only until RemoveCol or the row's end.
  TkdDockCol* Raw = Col.get();
  FCols.insert(FCols.begin() + Index, std::move(Col));
  return Raw;
}

// Erasing the owning pointer destroys the column, so Col must not be used afterwards. An unknown
// column leaves the row as it was.
void TkdDockRow::RemoveCol(TkdDockCol* Col) {
  FCols.erase(std::remove_if(FCols.begin(), FCols.end(), [&](const auto& C) { return C.get() == Col; }), FCols.end());
}

int32_t TkdDockRow::IndexOfBar(const TkdBarControl* ABarControl) const {
  for (int32_t i = 0; i < GetColCount(); ++i)
    if (FCols[size_t(i)]->BarControl() == ABarControl) return i;
  return -1;
}

// Measured from the windows' present bounds, not from a stored value: heights of 24 and 26 in a
// horizontal dock give 26. The result is therefore current only after AlignBars has set those
// bounds. An empty row gives 0.
int32_t TkdDockRow::GetThickness() const {
  int32_t T = 0;
  bool Vertical = FDock->IsVertical();
  for (const auto& C : FCols) T = std::max(T, Vertical ? C->BarControl()->GetWidth() : C->BarControl()->GetHeight());
  return T;
}

// ---- dock ---------------------------------------------------------------------------------

TkdDockControl::TkdDockControl(TComponent* AOwner) : TCustomControl(AOwner) {
  FBackgroundBitmap = std::make_unique<TBitmap>();
  TControl::SetParentColor(true);
  FControlStyle.Include(csAcceptsControls);
}

TkdDockControl::~TkdDockControl() {
  // The manager is told first, while the dock's rows still exist; the rows and their columns go
  // afterwards.
  if (FBarManager) FBarManager->RemoveDockControl(this);
  FBarManager = nullptr;
  FRows.clear();
}

TkdDockControl* TkdDockControl::CreateBuiltIn(TkdBars* ABars, TkdBarDockingStyle AStyle) {
  TkdBarManager* Manager = ABars->GetBarManager();
  auto* Dock = new TkdDockControl(nullptr);
  Dock->FBuiltIn = true;
  Dock->FDockingStyle = AStyle;
  Dock->FBarManager = Manager;
  // Indexed by the numeric value of AStyle, so the order has to match the enumeration: 1 gives
  // alLeft, 4 gives alBottom. Values 0 and 2 both align to the top.
  static const TAlign Aligns[] = {alTop, alLeft, alTop, alRight, alBottom};
  Dock->SetBounds(0, 0, 0, 0);
  Dock->SetAlign(Aligns[AStyle]);
  if (TCustomForm* Form = Manager->GetOwnerForm()) Dock->SetParent(Form);
  Manager->AddDockControl(Dock);
  return Dock;
}

void TkdDockControl::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Replaces the style the base class chose instead of adding to it. WS_CLIPCHILDREN keeps the
  // dock's background from being painted over the docked windows.
  Params.Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | (GetVisible() ? WS_VISIBLE : 0);
  Params.ExStyle = 0;
  // Without CS_DBLCLKS Windows sends no WM_LBUTTONDBLCLK, which WndProc needs for starting to
  // customize.
  Params.WindowClass.style = CS_DBLCLKS;
}

// The calls name TControl so that they bypass TkdBarDockControl's setters, which would record the
// manager's colour as the dock's own choice.
void TkdDockControl::UpdateColors() {
  if (!FBarManager || FBarManager->GetAutoDockColor())
    TControl::SetParentColor(true);
  else
    TControl::SetColor(FBarManager->GetDockColor());
  if (HandleAllocated()) Invalidate();
}

TColor TkdDockControl::EffectiveColor() const {
  if (GetParentColor() && GetParent()) return GetParent()->GetColor();
  return GetColor();
}

bool TkdDockControl::GetSunkenBorder() const { return FBarManager && FBarManager->GetSunkenBorder(); }

// SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE again, so the client area gains or loses the
// edge even though the window's size is the same. UpdateSize then adjusts the thickness, and
// Realign fits the rows to the new client length.
void TkdDockControl::UpdateBorder() {
  if (HandleAllocated())
    SetWindowPos(FHandle, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  UpdateSize();
  Realign();
}

// Null empties the dock's own bitmap instead of dropping the object, so FBackgroundBitmap stays
// usable. The repaint is skipped only when the bitmap was empty before and still is.
void TkdDockControl::SetBackgroundBitmap(TBitmap* Value) {
  const bool WasEmpty = FBackgroundBitmap->GetEmpty();
  if (Value)
    FBackgroundBitmap->Assign(Value);
  else
    FBackgroundBitmap->SetSize(0, 0);
  if (!WasEmpty || !FBackgroundBitmap->GetEmpty()) BackgroundChanged();
}

void TkdDockControl::BackgroundChanged() {
  if (HandleAllocated()) Invalidate();
  RepaintBars();
}

void TkdDockControl::RepaintBars() {
  for (const auto& R : FRows)
    for (int32_t i = 0; i < R->GetColCount(); ++i) {
      TkdBarControl* W = R->GetCol(i)->BarControl();
      if (!W || !W->HandleAllocated()) continue;
      // Invalidate reaches only the client area, so the frame is repainted by its own message; a
      // wParam of 1 stands for the whole frame.
      SendMessage(W->GetHandle(), WM_NCPAINT, 1, 0);
      W->Invalidate();
    }
}

// Picks the first source that exists: the dock's own bitmap, the manager's bar bitmap, then the
// plain colour. Origin is the whole client area, so a pattern lines up across the dock even when R
// is just a part of it.
void TkdDockControl::FillBackground(HDC DC, const RECT& R) {
  RECT Origin{};
  if (HandleAllocated()) ::GetClientRect(FHandle, &Origin);
  TBitmap* Tile = !FBackgroundBitmap->GetEmpty() ? FBackgroundBitmap.get() : nullptr;
  if (!Tile && FBarManager && FBarManager->GetBackgrounds()) Tile = FBarManager->GetBackgrounds()->BarBitmap();
  if (Tile) {
    TileBitmap(DC, R, Origin, Tile);
    return;
  }
  if (IsRectEmpty(&Origin)) return;
  // The dock's colour through the device context's own brush: nothing to create or free.
  HGDIOBJ Old = SelectObject(DC, GetStockObject(DC_BRUSH));
  // The brush colour is state of the device context, so the old one is kept and put back below for
  // whoever uses the DC next.
  const COLORREF OldColor = SetDCBrushColor(DC, ColorToRGB(EffectiveColor()));
  HBRUSH Brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
  if (FBarManager && FBarManager->PainterClass()) {
    FBarManager->PainterClass()->DrawDockBackground(DC, Brush, R, Origin, FDockingStyle);
    // Has to follow the background, which would otherwise cover the lines.
    FBarManager->PainterClass()->DrawDockRowLines(DC, R, FDockingStyle, PaintRows());
  } else
    FillRect(DC, &R, Brush);
  SetDCBrushColor(DC, OldColor);
  SelectObject(DC, Old);
}

// Gives the painter each row's rectangle and whether it holds a bar with a border. One such bar is
// enough, so the inner loop ends at the first.
std::vector<TkdBarPaintDockRow> TkdDockControl::PaintRows() const {
  std::vector<TkdBarPaintDockRow> Rows;
  for (int32_t I = 0; I < GetRowCount(); ++I) {
    TkdBarPaintDockRow Row;
    Row.Band = GetRowRect(I);
    const TkdDockRow* R = GetRow(I);
    for (int32_t C = 0; C < R->GetColCount() && !Row.Bordered; ++C) {
      const TkdBarControl* W = R->GetCol(C)->BarControl();
      const TkdBar* Bar = W ? W->GetBar() : nullptr;
      Row.Bordered = Bar && Bar->GetBorderStyle() != bbsNone;
    }
    Rows.push_back(Row);
  }
  return Rows;
}

void TkdDockControl::SetDockSize(int32_t Value) {
  FDockSize = Value;
  if (IsVertical())
    SetWidth(Value);
  else
    SetHeight(Value);
}

// With a window, the client length is used, which leaves out the sunken edge; before that only the
// control's bounds are known.
int32_t TkdDockControl::DockLength() const {
  if (!HandleAllocated()) return IsVertical() ? GetHeight() : GetWidth();
  RECT C{};
  ::GetClientRect(FHandle, &C);
  return IsVertical() ? C.bottom : C.right;
}

int32_t TkdDockControl::GetRowsSize() const {
  int32_t Sum = 0;
  for (const auto& R : FRows) Sum += R->GetThickness();
  return Sum;
}

// Built afresh on each call, so painting, hit testing and snapping agree with the windows' present
// sizes. Without a window handle clientAcross stays 0.
DockRows TkdDockControl::RowsGeometry() const {
  DockRows G;
  G.side = FDockingStyle;
  for (const auto& R : FRows) G.thickness.push_back(R->GetThickness());
  RECT C{};
  if (HandleAllocated()) ::GetClientRect(FHandle, &C);
  G.clientAcross = IsVertical() ? C.right : C.bottom;
  TkdBars* Bars = FBarManager ? FBarManager->GetBars() : nullptr;
  G.dragging = Bars && Bars->IsDragging();
  return G;
}

// RowExtent gives the limits across the dock; along it the row spans the full client area. An
// index out of range gives an empty rectangle.
RECT TkdDockControl::GetRowRect(int32_t Index) const {
  if (Index < 0 || Index >= GetRowCount()) return RECT{0, 0, 0, 0};
  auto [Lo, Hi] = RowsGeometry().RowExtent(Index);
  RECT C{};
  if (HandleAllocated()) ::GetClientRect(FHandle, &C);
  return IsVertical() ? RECT{Lo, 0, Hi, C.bottom} : RECT{0, Lo, C.right, Hi};
}

int32_t TkdDockControl::RowAtPos(POINT ScreenPoint, bool& NewRow) const {
  POINT P = ScreenPoint;
  if (HandleAllocated()) ::ScreenToClient(FHandle, &P);
  return RowsGeometry().RowAt(IsVertical() ? P.x : P.y, NewRow);
}

// Changes only the coordinate across the dock, so a dragged window sticks to a row yet still
// slides freely along it.
void TkdDockControl::SnapToRow(int32_t Row, bool NewRow, POINT& ScreenPoint) const {
  POINT Origin{0, 0};
  if (HandleAllocated()) ::ClientToScreen(FHandle, &Origin);
  int32_t Across = RowsGeometry().SnapTo(Row, NewRow);
  if (IsVertical())
    ScreenPoint.x = Origin.x + Across;
  else
    ScreenPoint.y = Origin.y + Across;
}

// Finds the index to insert at, from the stored positions rather than the windows' present ones.
// With 0, 100 and 200 stored, 120 gives 2, 100 gives 1 and 250 gives 3, which appends.
int32_t TkdDockControl::ColAtPos(int32_t Row, POINT ScreenPoint) const {
  TkdDockRow* R = GetRow(Row);
  if (!R || R->GetColCount() == 0) return 0;
  POINT P = ScreenPoint;
  if (HandleAllocated()) ::ScreenToClient(FHandle, &P);
  int32_t Along = IsVertical() ? P.y : P.x;
  TkdBars* Bars = FBarManager ? FBarManager->GetBars() : nullptr;
  if (Bars && Bars->IsDragging() && Bars->GetDraggedWindow()) {
    TkdBarControl* W = Bars->GetDraggedWindow();
    // During a drag the point is where the pointer holds the window; less the grab distance, it
    // becomes the window's leading edge, which is what the stored positions describe.
    Along -= IsVertical() ? W->GrabY : W->GrabX;
  }
  for (int32_t i = 0; i < R->GetColCount(); ++i) {
    TkdBar* Bar = R->GetCol(i)->BarControl()->GetBar();
    int32_t Stored = Bar ? (IsVertical() ? Bar->GetDockedTop() : Bar->GetDockedLeft()) : R->GetCol(i)->Pos;
    if (Stored >= Along) return i;
  }
  return R->GetColCount();
}

TkdDockCol* TkdDockControl::FindCol(const TkdBarControl* ABarControl) const {
  for (const auto& R : FRows) {
    int32_t I = R->IndexOfBar(ABarControl);
    if (I >= 0) return R->GetCol(I);
  }
  return nullptr;
}

// The zone lets a dock of zero thickness still catch a dragged window. A vertical dock is widened
// sideways only and does not reach beyond its top and bottom. The result is in screen coordinates
// once the window exists.
RECT TkdDockControl::GetDockingRect() const {
  RECT R{GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight()};
  if (HandleAllocated()) ::GetWindowRect(FHandle, &R);
  R.left -= kDockingZone;
  R.right += kDockingZone;
  if (IsHorizontal()) {
    R.top -= kDockingZone;
    R.bottom += kDockingZone;
  }
  return R;
}

// Chooses a row, adds a column there, turns P into the window's position and lays the dock out. An
// update-locked window with a bar takes the row stored in its bar; otherwise the row comes from
// the screen point P.
void TkdDockControl::InsertBar(TkdBarControl* W, POINT P) {
  if (!FBarManager || !W) return;
  TkdBar* Bar = W->GetBar();
  TkdBars* Bars = FBarManager->GetBars();
  bool Locked = W->IsUpdateLocked();
  bool Loading = Bars && Bars->IsLoading();
  int32_t Row = 0;
  bool NewRow = false;
  if (Locked && Bar) {
    Row = Bar->GetRow();
    NewRow = Bar->OneOnRow;
  } else {
    Row = RowAtPos(P, NewRow);
  }
  if (Bar && Bar->GetWholeRow()) NewRow = true;
  // Normally a row past the end is pulled back: row 5 in a dock of 2 becomes 2 for a new row, or 1
  // for joining the last. While a locked window is loading, empty rows are added instead, so row 3
  // keeps its number even if rows 1 and 2 are filled later.
  if (!Locked || !Loading || Row < GetRowCount()) {
    if (Row >= GetRowCount()) Row = NewRow ? GetRowCount() : std::max(0, GetRowCount() - 1);
    Row = std::max(Row, 0);
  } else {
    while (GetRowCount() < Row) FRows.push_back(std::make_unique<TkdDockRow>(this));
  }
  if (Row >= GetRowCount()) NewRow = true;
  // A whole-row bar shares with no one, so a bar aimed at its row gets a new row inserted ahead of
  // it.
  if (!NewRow) {
    TkdDockRow* R = GetRow(Row);
    for (int32_t c = 0; c < R->GetColCount(); ++c) {
      TkdBar* Other = R->GetCol(c)->BarControl()->GetBar();
      if (R->GetCol(c)->BarControl() != W && Other && Other->GetWholeRow()) NewRow = true;
    }
  }
  TkdDockCol* Col = nullptr;
  if (NewRow) {
    TkdDockRow* R = nullptr;
    // Fills an empty row left by the padding above; inserting another would push the later rows
    // off their stored numbers.
    if (Locked && Loading && Row < GetRowCount() && GetRow(Row)->GetColCount() == 0) {
      R = GetRow(Row);
    } else {
      auto NewR = std::make_unique<TkdDockRow>(this);
      R = NewR.get();
      FRows.insert(FRows.begin() + std::min<int32_t>(Row, GetRowCount()), std::move(NewR));
    }
    Col = R->InsertCol(R->GetColCount(), W);
  } else {
    Col = GetRow(Row)->InsertCol(ColAtPos(Row, P), W);
  }
  // Turns the pointer's position into the window's top left corner. A locked window's P is taken
  // as that corner already.
  if (!Locked) {
    if (Bars && Bars->IsDragging() && Bars->GetDraggedWindow() == W) {
      const POINT Off = Bars->GetDragOffset();
      P.x -= Off.x;
      P.y -= Off.y;
    }
    POINT Grab = W->GetGrabPoint(FDockingStyle);
    P.x -= Grab.x;
    P.y -= Grab.y;
  }
  if (HandleAllocated()) ::ScreenToClient(FHandle, &P);
  if (IsHorizontal())
    P.x = std::max<LONG>(P.x, 0);
  else
    P.y = std::max<LONG>(P.y, 0);
  // Must be set before Realign, because AlignBars reads the wanted position from the column and
  // not from the window.
  Col->Pos = IsVertical() ? P.y : P.x;
  if (!W->IsDragging()) W->SetBounds(P.x, P.y, W->GetWidth(), W->GetHeight());
  Realign();
  // Keeps where the layout really put the window. While loading, AlignBars returns early and the
  // wanted position has to survive until the real layout.
  if (!Loading) Col->Pos = IsVertical() ? W->GetTop() : W->GetLeft();
}

void TkdDockControl::RemoveBar(TkdBarControl* W) {
  TkdDockCol* Col = FindCol(W);
  if (!Col) return;
  // Fetched first, since RemoveCol destroys Col. A row left empty is removed too, which renumbers
  // the rows after it.
  TkdDockRow* Row = Col->Row();
  Row->RemoveCol(Col);
  if (Row->GetColCount() == 0)
    FRows.erase(std::remove_if(FRows.begin(), FRows.end(), [&](const auto& R) { return R.get() == Row; }), FRows.end());
  if (!ComponentState().Contains(csDestroying)) Realign();
}

// Takes the window out without a Realign of its own, since InsertBar ends with one. An emptied row
// goes before the insertion, so the row is looked up among those that remain. A window not docked
// here is simply inserted.
void TkdDockControl::MoveBar(TkdBarControl* W, POINT P) {
  TkdDockCol* Col = FindCol(W);
  if (Col) {
    TkdDockRow* Row = Col->Row();
    Row->RemoveCol(Col);
    if (Row->GetColCount() == 0)
      FRows.erase(std::remove_if(FRows.begin(), FRows.end(), [&](const auto& R) { return R.get() == Row; }),
                  FRows.end());
  }
  InsertBar(W, P);
  if (HandleAllocated()) Invalidate();
}

// Makes the present placement the wanted one, so the next layout starts from what is on screen.
void TkdDockControl::StoreBarPositions() {
  for (const auto& R : FRows)
    for (int32_t i = 0; i < R->GetColCount(); ++i) {
      TkdDockCol* C = R->GetCol(i);
      C->Pos = IsVertical() ? C->BarControl()->GetTop() : C->BarControl()->GetLeft();
    }
}

// Moving windows and resizing the dock can lead back here through WM_SIZE or AlignControls; the
// guard ends that loop. While held, requests are merged into one flag for ReleaseRealign.
void TkdDockControl::Realign() {
  if (!FBarManager || FBarManager->IsDestroying() || FAligningBars) return;
  if (FRealignHeld > 0) {
    FRealignWanted = true;
    return;
  }
  TScopedValue Guard(FAligningBars, true);
  AlignBars();
  UpdateSize();
}

void TkdDockControl::ReleaseRealign() {
  // The flag is read and cleared only when the count reaches 0. With two holds and three requests,
  // the first release does nothing and the second lays out once.
  if (FRealignHeld > 0 && --FRealignHeld == 0 && std::exchange(FRealignWanted, false)) Realign();
}

void TkdDockControl::AlignControls(TControl*, TRect&) {
  // Nothing docked: the size given (a stored layout) stays until a bar comes or goes.
  if ((FBarManager && FBarManager->IsLoading()) || FRows.empty()) return;
  Realign();
}

// Handles each row in three steps: measure the windows into DockColumn records, let AlignRow share
// out the length D, then apply the results. T is the running offset across the dock at which the
// current row begins.
void TkdDockControl::AlignBars() {
  TkdBars* Bars = FBarManager ? FBarManager->GetBars() : nullptr;
  if (FRows.empty() || !Bars || Bars->IsLoading()) return;
  const bool Vertical = IsVertical();
  const int32_t D = DockLength();
  int32_t T = 0;
  for (const auto& Row : FRows) {
    int32_t N = Row->GetColCount();
    if (N == 0) continue;
    std::vector<DockColumn> Cols(static_cast<size_t>(N));
    for (int32_t i = 0; i < N; ++i) {
      TkdBarControl* W = Row->GetCol(i)->BarControl();
      TkdBar* Bar = W->GetBar();
      // The shortening left by the previous layout is undone before measuring, so that the sizes
      // asked for below do not build on it.
      W->Truncated = false;
      if (W->GetItemLinks()) W->GetItemLinks()->SetRecentItemCount(-1);
      SIZE NC = W->NonClientSize(FDockingStyle);
      int32_t NcAlong = Vertical ? NC.cy : NC.cx, NcAcross = Vertical ? NC.cx : NC.cy;
      DockColumn& C = Cols[size_t(i)];
      C.pos = Row->GetCol(i)->Pos;
      C.minLength = (Vertical ? W->GetMinHeight(FDockingStyle) : W->GetMinWidth(FDockingStyle)) + NcAlong;
      C.fullLength = (Vertical ? W->GetFullHeight(FDockingStyle) : W->GetFullWidth(FDockingStyle)) + NcAlong;
      C.hasMark = W->HasMark();
      C.canWrap = W->CanWrap();
      C.wholeRow = Bar && Bar->GetWholeRow();
      C.useRestSpace = Bar && Bar->GetUseRestSpace();
      C.dragged = W->IsDragging();
      auto Side = FDockingStyle;
      // Lets AlignRow ask how thick the window gets at a given outer length: the frame and, if
      // needed, the mark are taken off, the window is asked for its size, and the frame's
      // thickness is added back.
      C.thicknessFor = [W, Side, Vertical, NcAlong, NcAcross](int32_t Length, bool Truncated) {
        // A window that shows its mark anyway has its room counted already.
        int32_t Client = Length - NcAlong - (Truncated && !W->HasMark() ? kMarkSize : 0);
        SIZE S = Vertical ? W->GetSizeForHeight(Side, Client) : W->GetSizeForWidth(Side, Client);
        return int32_t(Vertical ? S.cx : S.cy) + NcAcross;
      };
      C.fullThickness = C.thicknessFor(C.fullLength, false);
    }
    std::vector<DockColumnResult> Res = AlignRow(Cols, D);
    // One thickness serves the whole row, so each window in it is made equally thick.
    int32_t Thick = Res.empty() ? 0 : Res[0].thickness;
    for (int32_t i = 0; i < N; ++i) {
      TkdBarControl* W = Row->GetCol(i)->BarControl();
      const DockColumnResult& R = Res[size_t(i)];
      W->Truncated = R.truncated;
      // A negative storedPos leaves the column's wanted position alone, so a window that was only
      // pushed aside can return to it.
      if (R.storedPos >= 0) Row->GetCol(i)->Pos = R.storedPos;
      int32_t X = R.pos, Y = T, CX = R.length, CY = Thick;
      // The results are in along and across terms. In a vertical dock, position 40, offset 26,
      // length 200 and thickness 30 become left 26, top 40, width 30, height 200.
      if (Vertical) {
        std::swap(X, Y);
        std::swap(CX, CY);
      }
      if (W->GetLeft() != X || W->GetTop() != Y || W->GetWidth() != CX || W->GetHeight() != CY) {
        W->BeginUpdate();
        W->SetBounds(X, Y, CX, CY);
        W->EndUpdate();
      }
      const SIZE NC = W->NonClientSize(FDockingStyle);
      // Needs the final bounds, less the frame. The item rectangles come after it, because they
      // depend on which items are shown.
      W->ShowRecentItemsFitting(Vertical ? CY - NC.cy : CX - NC.cx);
      W->CalcItemRects();
      if (W->HandleAllocated()) W->Invalidate();
    }
    T += Thick;
  }
  if (HandleAllocated()) Invalidate();
  UpdateSizeGrips();
}

void TkdDockControl::UpdateSizeGrips() {
  for (const auto& Row : FRows)
    for (int32_t i = 0; i < Row->GetColCount(); ++i)
      if (TkdBarControl* W = Row->GetCol(i)->BarControl()) W->UpdateSizeGrip();
}

// Rows of 26 and 26 give 52, and 54 with the sunken border, whose edge takes one pixel on either
// side. A size of 0 gets no border, so an empty dock disappears entirely.
void TkdDockControl::UpdateSize() {
  int32_t Size = GetRowsSize();
  if (Size == 0) Size = GetEmptySize();
  if (Size > 0 && GetSunkenBorder()) Size += 2;
  FDockSize = Size;
  int32_t Old = IsVertical() ? GetWidth() : GetHeight();
  if (Size == Old) return;
  if (IsVertical())
    SetWidth(Size);
  else
    SetHeight(Size);
  // An open menu of a toolbar would hang in the air after the dock moved.
  if (TCustomkdBarControl* Active = TCustomkdBarControl::ActiveBarControl())
    if (GetCapture() != Active->GetHandle()) Active->CloseAll();
}

void TkdDockControl::Paint() {
  RECT C{};
  ::GetClientRect(FHandle, &C);
  FillBackground(Canvas()->GetHandle(), C);
}

namespace {
constexpr UINT WM_SHOWBARSAGAIN = WM_USER + 2;
}

// Cases that return have dealt with the message in full or passed it to the base class themselves;
// those that break reach the base class at the end.
void TkdDockControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_CREATE:
      TCustomControl::WndProc(Message);
      // Once the window is fully made (and, for an edge dock, its form's too).
      if (FBarManager && FBarManager->BarsToShowAgainCount() > 0) PostMessage(FHandle, WM_SHOWBARSAGAIN, 0, 0);
      return;
    case WM_SHOWBARSAGAIN:
      if (FBarManager) FBarManager->ShowBarsAgain(this);
      return;
    case WM_LBUTTONDBLCLK:
      // A double click on a dock's free space starts customizing.
      if (FBarManager && FBarManager->CanCustomize) {
        FBarManager->SetCustomizing(true);
        return;
      }
      break;
    case WM_RBUTTONDOWN:
      if (FBarManager && !FBarManager->IsCustomizingOrDesigning()) {
        POINT P{GET_X_LPARAM(Message.LParam), GET_Y_LPARAM(Message.LParam)};
        ::ClientToScreen(FHandle, &P);
        ShowToolbarsPopup(this, FBarManager, P);
        return;
      }
      break;
    case WM_MOUSEACTIVATE:
      if (FBarManager && !FBarManager->IsDesigning()) {
        // A click on the dock does not activate its window, but the mouse message itself still
        // arrives, so the cases above keep working.
        Message.Result = MA_NOACTIVATE;
        return;
      }
      break;
    case WM_ERASEBKGND: {
      RECT C{};
      ::GetClientRect(FHandle, &C);
      FillBackground(reinterpret_cast<HDC>(Message.WParam), C);
      // Tells Windows the background is done, so it does not erase it again.
      Message.Result = 1;
      return;
    }
    case WM_NCCALCSIZE:
      TCustomControl::WndProc(Message);
      // Runs after the base class has worked out the client rectangle, and leaves one pixel all
      // round for the edge drawn in WM_NCPAINT. The cast suits both forms of the message, as each
      // begins with that rectangle.
      if (GetSunkenBorder()) InflateRect(reinterpret_cast<RECT*>(Message.LParam), -1, -1);
      return;
    case WM_NCPAINT:
      TCustomControl::WndProc(Message);
      if (GetSunkenBorder()) {
        HDC DC = GetWindowDC(FHandle);
        RECT W{};
        ::GetWindowRect(FHandle, &W);
        // A window DC has its origin at the window's own corner, so the screen rectangle is
        // shifted to start at 0, 0.
        OffsetRect(&W, -W.left, -W.top);
        DrawEdge(DC, &W, BDR_SUNKENOUTER, BF_RECT);
        ReleaseDC(FHandle, DC);
      }
      return;
    case WM_WINDOWPOSCHANGED:
      TCustomControl::WndProc(Message);
      // Moved into or out of the form's corner: a status-bar-like bar's grip follows.
      if (!FAligningBars) UpdateSizeGrips();
      return;
    case WM_SIZE: {
      TCustomControl::WndProc(Message);
      // This resize comes from the layout in progress, which sets the bounds itself.
      if (FAligningBars) return;
      // The size is taken from the window before the rows are laid out: until now the
      // control still holds its old bounds, and a thickness the rows change below would
      // be set with the old length, undoing the new one. Taking a new size lays the rows
      // out already.
      const int32_t OldWidth = GetWidth(), OldHeight = GetHeight();
      UpdateBounds();
      if (GetWidth() == OldWidth && GetHeight() == OldHeight && !FRows.empty()) Realign();
      return;
    }
  }
  TCustomControl::WndProc(Message);
}

// ---- placed dock --------------------------------------------------------------------------

TkdBarDockControl::TkdBarDockControl(TComponent* AOwner) : TkdDockControl(AOwner) { SetAlign(alTop); }

TkdBarDockControl::~TkdBarDockControl() = default;

// While loading, the rows may not be complete or laid out, so the present size is reported instead
// of their sum.
int32_t TkdBarDockControl::GetRowsSize() const {
  TkdBars* Bars = FBarManager ? FBarManager->GetBars() : nullptr;
  if (ComponentState().Contains(csLoading) || (Bars && Bars->IsLoading()))
    return IsVertical() ? GetWidth() : GetHeight();
  int32_t Sum = TkdDockControl::GetRowsSize();
  return Sum ? Sum : GetEmptySize();
}

// At design time an empty dock keeps 3 pixels, or 5 with the sunken border, unless zero size is
// allowed. At run time it shrinks to nothing.
int32_t TkdBarDockControl::GetEmptySize() const {
  bool Designing = FBarManager && FBarManager->IsDesigning();
  return Designing && !FAllowZeroSizeInDesignTime ? 3 : 0;
}

bool TkdBarDockControl::IsLoading() const {
  TkdBars* Bars = FBarManager ? FBarManager->GetBars() : nullptr;
  return ComponentState().Contains(csLoading) || (Bars && Bars->IsLoading()) ||
         (FBarManager && FBarManager->IsLoading());
}

// A colour set outside loading counts as the dock's own, and UpdateColors then leaves it alone
// when the manager's colour changes. Setting the same colour still counts if the dock was
// following its parent.
void TkdBarDockControl::SetColor(TColor Value) {
  if (GetColor() == Value && !GetParentColor()) return;
  TControl::SetColor(Value);
  if (!IsLoading()) FUseOwnColor = true;
  if (HandleAllocated()) Invalidate();
  RepaintBars();
}

void TkdBarDockControl::SetParentColor(bool Value) {
  if (GetParentColor() == Value) return;
  TControl::SetParentColor(Value);
  if (!IsLoading()) FUseOwnColor = true;
  if (HandleAllocated()) Invalidate();
}

void TkdBarDockControl::SetUseOwnColor(bool Value) {
  if (FUseOwnColor == Value) return;
  // Must be cleared before UpdateColors, which returns at once while the flag is set. Turning it
  // on just freezes the present colour.
  FUseOwnColor = Value;
  if (!Value) UpdateColors();
}

void TkdBarDockControl::UpdateColors() {
  if (FUseOwnColor) return;
  TkdDockControl::UpdateColors();
  FUseOwnColor = false;
}

bool TkdBarDockControl::GetSunkenBorder() const {
  return FUseOwnSunkenBorder ? FOwnSunkenBorder : TkdDockControl::GetSunkenBorder();
}

// Compared with the border in effect, so asking for what the manager already gives leaves the dock
// following the manager.
void TkdBarDockControl::SetSunkenBorder(bool Value) {
  if (GetSunkenBorder() == Value) return;
  FOwnSunkenBorder = Value;
  FUseOwnSunkenBorder = true;
  UpdateBorder();
}

void TkdBarDockControl::SetUseOwnSunkenBorder(bool Value) {
  if (FUseOwnSunkenBorder == Value) return;
  const bool Was = GetSunkenBorder();
  // Taking over the border in effect keeps the look unchanged when the dock stops following the
  // manager. Going back can change it, and only then is the frame rebuilt.
  if (Value) FOwnSunkenBorder = Was;
  FUseOwnSunkenBorder = Value;
  if (GetSunkenBorder() != Was) UpdateBorder();
}

void TkdBarDockControl::SetAllowZeroSizeInDesignTime(bool Value) {
  if (FAllowZeroSizeInDesignTime == Value) return;
  FAllowZeroSizeInDesignTime = Value;
  // With no rows AlignBars does nothing, but Realign still runs UpdateSize, which picks up the new
  // empty size.
  Realign();
}
