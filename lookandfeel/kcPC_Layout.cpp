// The tab layout: measuring, single-line rows with navigator buttons and scrolling,
// multi-line rows filled greedily, balanced and stretched, the rows brought next to the
// page, and the positions and row areas across the rows.
#include <algorithm>
#include <limits>

#include "classlib/Exceptions.h"
#include "lookandfeel/kcClasses.h"
#include "lookandfeel/kcPC.h"
#include "lookandfeel/kcPCPainters.h"

namespace {
// Turns the tabs' measured sizes into rows, positions and row areas, and keeps the scroll position
// of a single-line strip valid. RequestLayout is the entry: ComputeLayout clamps the stored
// indices, measures the tabs and hands over to the single-line or multi-line arrangement, which
// places tabs along the row first and across the rows last. FirstTab, LastTab, RowCount and
// NavLayout are shared by these steps, so their order matters. FillRow keeps the row a tab was
// filled into, while Row is the displayed one, so rows can be reordered without measuring again.
// The scrolling methods move FirstTab and leave the rest to the next layout.
const TResStringRec STabsCountZero{52115, "Tabs.Count = 0"};
}

int32_t TkcCustomTabControl::TextOrientation() const {
  const bool Side = FTabPosition == tpLeft || FTabPosition == tpRight;
  // Unrotated tabs on a side strip run their text vertically, and rotation turns it horizontal; on
  // a top or bottom strip it is the other way round. The result is 0 for horizontal text and 1 or
  // 2 for the two vertical directions.
  const bool Vertical = Side ? !FRotate : FRotate;
  if (!Vertical) return 0;
  return FOptions.Contains(pcoTopToBottomText) ? 2 : 1;
}

bool TkcCustomTabControl::ReversedOrder() const {
  const bool Side = FTabPosition == tpLeft || FTabPosition == tpRight;
  const bool TopToBottom = FOptions.Contains(pcoTopToBottomText);
  // When reversed, tabs advance from the far end of the row: upwards on a side strip, leftwards on
  // a top or bottom one.
  if (Side) return !FRotate && !TopToBottom;
  return FRotate && TopToBottom;
}

void TkcCustomTabControl::GetTabsRange(int32_t& First, int32_t& Last) const {
  if (FMultiLine) {
    First = 0;
    Last = FVisibleTabs->Count() - 1;
    // RowCount is 0 when there was no room or no tab, and a Last of -1 then makes the callers'
    // loops run zero times. In single-line mode First can itself be -1, which is why callers raise
    // it to 0.
    if (RowCount == 0) Last = -1;
    return;
  }
  First = FirstTab;
  Last = FirstTab == -1 || RowCount == 0 ? -1 : LastTab;
}

void TkcCustomTabControl::GetRowBounds(TkcPCLineIndexBoundsArray& Bounds) const {
  Bounds.assign(static_cast<size_t>(std::max(RowCount, 0)), TkcPCLineIndexBounds{});
  int32_t First, Last;
  GetTabsRange(First, Last);
  for (int32_t V = std::max(First, 0); V <= Last; ++V) {
    const int32_t R = FTabs->GetVisibleTab(V)->Row;
    if (R < 0 || R >= RowCount) continue;
    auto& B = Bounds[static_cast<size_t>(R)];
    // A First of -1 marks a row that has no tab yet. Tabs are visited in ascending order, so the
    // latest one seen is the row's last.
    if (B.First == -1) B.First = V;
    B.Last = V;
  }
}

void TkcCustomTabControl::GetRowArea(int32_t VisibleIndex, TRect& R) const {
  R = FTabs->GetVisibleTab(VisibleIndex)->Row < NearRowCount ? NearRowArea : FarRowArea;
}

void TkcCustomTabControl::CalculateTabNormalSizes() {
  // ComputeLayout returns before this call when no tab is visible, so the exception is for a call
  // made without any tabs.
  if (FTabs->GetCount() == 0)
    throw Exception(std::string("TkcCustomTabControl.CalculateTabNormalSizes: ") + GetResourceText(STabsCountZero));
  FTabs->NormalHeight = FPainter->CalculateTabNormalHeight();
  for (int32_t I = 0; I < FTabs->GetCount(); ++I) {
    TkcTab* T = FTabs->GetTab(I);
    // Hidden tabs are measured too. Setting Width afresh also undoes the stretching that an
    // earlier multi-line layout added to it.
    T->Width = FPainter->CalculateTabNormalWidth(T);
  }
}

void TkcCustomTabControl::RequestLayout() {
  // A request made while a layout is running is dropped, so the steps below cannot re-enter it.
  if (IsLoading() || IsDestroying() || LayoutInProgress || !FPainter) return;
  LayoutInProgress = true;
  // The flag is cleared by a destructor so that an exception during the layout cannot leave it set
  // and block later requests.
  struct Clear {
    bool& F;
    ~Clear() { F = false; }
  } Guard{LayoutInProgress};
  // A limit of 0 or less means no limit; a positive one is raised to the painter's minimum tab
  // width.
  if (FMaxRotatedTabWidth > 0 && FMaxRotatedTabWidth < FPainter->GetMinTabWidth())
    FMaxRotatedTabWidth = FPainter->GetMinTabWidth();
  FTabs->FreeCacheBitmaps();
  ComputeLayout();
  FTabs->RedrawImageTabs();
  if (FImages->GetImages() && FImages->GetImages()->GetCount() > 0)
    FImages->SetRotation(FPainter->IsNativePainting() ? 0 : TextOrientation());
  Realign();
  Invalidate();
  FTabs->UpdateMainTab();
  // The tabs may have moved under a resting mouse pointer, so hot tracking is brought up to date
  // last.
  UpdateHotTrack(KeyboardStateToShiftState());
}

void TkcCustomTabControl::ComputeLayout() {
  NearRowArea = FarRowArea = TRect{0, 0, 0, 0};
  const int32_t N = FVisibleTabs->Count();
  if (FirstTab == -1 && N > 0) FirstTab = 0;
  // With no visible tab this turns a FirstTab of 0 into -1. These clamps come before the early
  // return, so an empty strip keeps no stale index.
  if (FirstTab >= N) FirstTab = N - 1;
  LastTab = FirstTab;
  LastTabComplete = false;
  if (HotTab >= N) HotTab = -1;
  if (MainTab >= N) MainTab = -1;
  if (PressedTab >= N) PressedTab = -1;
  RowCount = 0;
  // FTabIndex counts all tabs, hidden ones included, unlike the indices above, which count visible
  // tabs.
  if (FTabIndex >= FTabs->GetCount()) FTabIndex = FTabs->GetCount() - 1;
  NearRowCount = 0;
  if (N == 0) {
    NavigatorButtons = TkcPCNavigatorButtons();
    NavLayout = TkcPCNavigatorLayout{};
    DropHiddenNavigatorButtons();
    return;
  }
  CalculateTabNormalSizes();
  if (FMultiLine)
    ArrangeMultiLine();
  else
    ArrangeSingleLine();
}

// Places the tabs First .. Last one after another along the row from the start of the
// tabs area; returns whether the row fits (every tab shows its minimal part and the last
// one placed is the last asked for).
bool TkcCustomTabControl::PlaceRowTabs(int32_t First, int32_t Last, bool& AllMinimal) {
  const bool Vertical = RowsVertical(), Rev = ReversedOrder();
  const TPoint GapPair = FPainter->GetTabsGap(), MinPair = FPainter->GetMinTabPart();
  // Rotation swaps which component of the gap and of the minimal part lies along the row.
  const int32_t Gap = FRotate ? GapPair.y : GapPair.x;
  const int32_t MinPart = FRotate ? MinPair.y : MinPair.x;
  const int32_t Origin = Vertical ? NavLayout.TabsAreaCopy.top : NavLayout.TabsAreaCopy.left;
  int32_t Start = Origin, Dir = 1, End = Origin + NavLayout.AvailableLength - 1;
  if (Rev) {
    Start = Origin + NavLayout.AvailableLength - 1;
    Dir = -1;
    End = Origin;
  }
  auto Within = [&](int32_t X) { return Rev ? X >= End : X <= End; };
  AllMinimal = true;
  for (int32_t V = First; V <= Last; ++V) {
    TkcTab* T = FTabs->GetVisibleTab(V);
    // Far is the last pixel the tab covers. In reversed order it is also the smaller coordinate,
    // and so becomes the tab's left or top.
    const int32_t Far = Start + (T->RowExtent() - 1) * Dir;
    (Vertical ? T->Top : T->Left) = Rev ? Far : Start;
    LastTabComplete = Within(Far);
    if (!Within(Start + (MinPart - 1) * Dir)) AllMinimal = false;
    // With length 100, gap 2 and three tabs of 40, the starts are 0, 42 and 84. The third ends at
    // 123, beyond 99, so LastTabComplete is false, yet the result is still true if its minimal
    // part shows. Callers that need whole tabs must check both.
    const int32_t Next = Far + (Gap + 1) * Dir;
    if (!Within(Next)) {
      LastTab = V;
      return V == Last && AllMinimal;
    }
    Start = Next;
  }
  LastTab = Last;
  return AllMinimal;
}

bool TkcCustomTabControl::ArrangeRow(TkcPCNavigatorButtons Buttons) {
  NavigatorButtons = Buttons;
  FPainter->CalcNavigatorLayout(Buttons, NavLayout);
  return NavLayout.AvailableLength > 0;
}

void TkcCustomTabControl::DropHiddenNavigatorButtons() {
  for (TkcPCNavigatorButton B : {nbPrev, nbNext, nbGoDialog}) {
    if (NavigatorButtons.Contains(B)) continue;
    // A button that disappears while hot or pressed would otherwise come back in that state.
    if (FHotNavigatorButton.Contains(B) || FPressedNavigatorButton.Contains(B)) {
      FNavigatorButtonStates[B] = nbsNormal;
      FHotNavigatorButton.Exclude(B);
      FPressedNavigatorButton.Exclude(B);
    }
  }
}

void TkcCustomTabControl::ArrangeSingleLine() {
  const int32_t N = FVisibleTabs->Count();
  RowCount = 1;
  NearRowCount = FTabPosition == tpTop || FTabPosition == tpLeft ? 1 : 0;
  // A RowCount of 0 tells GetTabsRange that nothing is placed.
  auto NoRoom = [this] {
    RowCount = NearRowCount = 0;
    DropHiddenNavigatorButtons();
  };
  // The first attempt starts at tab 0 without buttons. If everything fits, the strip needs no
  // scrolling and the old position is dropped; otherwise it is restored for the attempt with
  // buttons.
  const int32_t Saved = FirstTab;
  FirstTab = 0;
  bool AllMinimal = false;
  if (!ArrangeRow(TkcPCNavigatorButtons())) return NoRoom();
  bool Fits = PlaceRowTabs(FirstTab, N - 1, AllMinimal);
  if (!(Fits && LastTabComplete)) {
    FirstTab = Saved;
    TkcPCNavigatorButtons B;
    // The arrows are left out only if the go button is there to reach the other tabs.
    if (!(FOptions.Contains(pcoNoArrows) && FOptions.Contains(pcoGoDialog))) {
      B.Include(nbPrev);
      B.Include(nbNext);
    }
    if (FOptions.Contains(pcoGoDialog)) B.Include(nbGoDialog);
    if (!ArrangeRow(B)) return NoRoom();
    Fits = PlaceRowTabs(FirstTab, N - 1, AllMinimal);
    if (Fits && LastTabComplete) {
      // Space left after the last tab is filled by scrolling back. With length 100, no gap, five
      // tabs of 40 and FirstTab 4, tab 3 still fits and tab 2 does not, so FirstTab ends at 3.
      while (FirstTab > 0) {
        --FirstTab;
        if (!(PlaceRowTabs(FirstTab, N - 1, AllMinimal) && LastTabComplete)) {
          ++FirstTab;
          // The failed attempt has overwritten the positions, LastTab and LastTabComplete, so the
          // row is placed again.
          PlaceRowTabs(FirstTab, N - 1, AllMinimal);
          break;
        }
      }
    }
  }
  DropHiddenNavigatorButtons();
  for (int32_t V = FirstTab; V <= LastTab; ++V) {
    TkcTab* T = FTabs->GetVisibleTab(V);
    T->FillRow = 0;
    T->Row = 0;
  }
  ComputeAcrossExtent();
  ComputePositions();
  UpdateNavigatorButtons();
}

void TkcCustomTabControl::ArrangeMultiLine() {
  const int32_t N = FVisibleTabs->Count();
  NavigatorButtons = TkcPCNavigatorButtons();
  DropHiddenNavigatorButtons();
  FPainter->CalcNavigatorLayout(NavigatorButtons, NavLayout);
  if (NavLayout.AvailableLength <= 0) {
    RowCount = NearRowCount = 0;
    return;
  }
  const int32_t L = NavLayout.AvailableLength;
  const TPoint GapPair = FPainter->GetTabsGap();
  const int32_t G = FRotate ? GapPair.y : GapPair.x;
  FillRows(L, G);
  // Rows from the fill.
  std::vector<TkcPCLineIndexBounds> Rows(static_cast<size_t>(RowCount));
  for (int32_t V = 0; V < N; ++V) {
    auto& B = Rows[static_cast<size_t>(FTabs->GetVisibleTab(V)->FillRow)];
    if (B.First == -1) B.First = V;
    B.Last = V;
  }
  // Stretching changes Width, which lies along the row only for unrotated tabs.
  if (!FRotate && !FRaggedRight) {
    for (const auto& B : Rows) {
      if (B.First == -1) continue;
      int64_t Sum = 0;
      for (int32_t V = B.First; V <= B.Last; ++V) Sum += FTabs->GetVisibleTab(V)->RowExtent();
      // With length 200, gap 2 and widths 50 and 100, 48 is free. The first tab gets 50 * 48 / 150
      // = 16 and the last the remaining 32, so rounding never leaves the row short.
      const int32_t Free = L - static_cast<int32_t>(Sum) - G * (B.Last - B.First);
      if (Free <= 0 || Sum <= 0) continue;
      int32_t Rest = Free;
      for (int32_t V = B.First; V < B.Last; ++V) {
        TkcTab* T = FTabs->GetVisibleTab(V);
        const int32_t Add = static_cast<int32_t>(static_cast<int64_t>(T->Width) * Free / Sum);
        T->Width += Add;
        Rest -= Add;
      }
      FTabs->GetVisibleTab(B.Last)->Width += Rest;
    }
  }
  bool AllMinimal;
  for (const auto& B : Rows)
    if (B.First != -1) PlaceRowTabs(B.First, B.Last, AllMinimal);
  // PlaceRowTabs set these for one row at a time; here they have to cover the whole strip.
  FirstTab = 0;
  LastTab = N - 1;
  LastTabComplete = true;
  ComputeAcrossExtent();
  ComputeDisplayRows();
}

void TkcCustomTabControl::FillRows(int32_t L, int32_t G) {
  const int32_t N = FVisibleTabs->Count();
  const int32_t MinWidth = FPainter->GetMinTabWidth();
  RowCount = 1;
  // U is the length used in the current row including the gap after its last tab, and S is the
  // first tab of the group since the last full-width tab.
  int32_t U = 0, S = 0;
  for (int32_t V = 0; V < N; ++V) {
    TkcTab* T = FTabs->GetVisibleTab(V);
    const int32_t E = T->RowExtent();
    if (E < L) {
      // With L 100, G 2 and tabs of 40, 40 and 30, U reaches 84 after two tabs; 84 + 30 exceeds
      // 100, so the third opens a new row.
      if (U + E > L) {
        ++RowCount;
        U = E + G;
      } else {
        U += E + G;
      }
      T->FillRow = RowCount - 1;
      continue;
    }
    // A tab at least as long as the row gets a row to itself, opening a new one only if the
    // current row already holds tabs.
    if (U != 0) {
      ++RowCount;
      U = 0;
    }
    // The current row now belongs to the wide tab, so the group before it ends at RowCount - 2. It
    // is balanced only if it spans two rows or more.
    if (V - 1 >= S && (RowCount - 2) - FTabs->GetVisibleTab(S)->FillRow + 1 >= 2) BalanceGroup(S, V - 1, L, G);
    if (!FRotate && MinWidth < L) T->Width = L;
    T->FillRow = RowCount - 1;
    // No row is opened after the last tab, which would leave an empty one at the end.
    if (V != N - 1) ++RowCount;
    U = 0;
    S = V + 1;
  }
  // S equals N when the last tab was a wide one; the count test comes first so that tab S is not
  // looked up then.
  if (N - S >= 2 && FTabs->GetVisibleTab(N - 1)->FillRow - FTabs->GetVisibleTab(S)->FillRow + 1 >= 2)
    BalanceGroup(S, N - 1, L, G);
}

// Balances the rows of a group (tabs GroupFirst .. GroupLast, filled greedily so that
// earlier rows are full): of all the splits reached by moving tabs from the end of a row
// to the start of the next, the one with the smallest largest free length; on a tie the
// split with fewer tabs moved. The search over splits is a table of best(rows, end of
// the last row): each entry depends only on its row count and end, so every entry is
// computed once and the work is polynomial in the number of tabs.
void TkcCustomTabControl::BalanceGroup(int32_t GroupFirst, int32_t GroupLast, int32_t L, int32_t G) {
  if (FRotate && FRaggedRight) return;
  const int32_t Len = GroupLast - GroupFirst + 1;
  // Prefix holds running sums, so Used gets the length of any run of tabs by one subtraction,
  // adding gaps only between tabs.
  std::vector<int64_t> Prefix(static_cast<size_t>(Len) + 1, 0);
  for (int32_t I = 0; I < Len; ++I)
    Prefix[static_cast<size_t>(I) + 1] =
        Prefix[static_cast<size_t>(I)] + FTabs->GetVisibleTab(GroupFirst + I)->RowExtent();
  // Greedy row starts (group-relative).
  std::vector<int32_t> Starts;
  const int32_t FirstRow = FTabs->GetVisibleTab(GroupFirst)->FillRow;
  for (int32_t I = 0; I < Len; ++I) {
    const int32_t R = FTabs->GetVisibleTab(GroupFirst + I)->FillRow - FirstRow;
    // Fill rows rise by at most one from tab to tab, so this adds one start per row.
    if (R >= static_cast<int32_t>(Starts.size())) Starts.push_back(I);
  }
  const int32_t K = static_cast<int32_t>(Starts.size());
  if (K < 2) return;
  auto Used = [&](int32_t A, int32_t B) {
    return Prefix[static_cast<size_t>(B) + 1] - Prefix[static_cast<size_t>(A)] + static_cast<int64_t>(G) * (B - A);
  };
  constexpr int64_t Unknown = std::numeric_limits<int64_t>::min();
  // Best(j, e): the best largest free length of rows 0 .. j-1 with row j-1 ending at e;
  // Choice(j, e): the start of row j-1 that gives it. Row j-1 can only end between its
  // greedy start and its greedy end, so the table has one cell per tab of the group.
  std::vector<int32_t> Offset(static_cast<size_t>(K) + 1, 0);
  for (int32_t J = 1; J <= K; ++J) {
    const int32_t EndHi = J < K ? Starts[static_cast<size_t>(J)] - 1 : Len - 1;
    Offset[static_cast<size_t>(J)] =
        Offset[static_cast<size_t>(J) - 1] + EndHi - Starts[static_cast<size_t>(J) - 1] + 1;
  }
  std::vector<int64_t> Best(static_cast<size_t>(Offset[static_cast<size_t>(K)]), Unknown);
  std::vector<int32_t> Choice(Best.size(), -1);
  auto Slot = [&](int32_t J, int32_t E) {
    return static_cast<size_t>(Offset[static_cast<size_t>(J) - 1] + E - Starts[static_cast<size_t>(J) - 1]);
  };
  auto Solve = [&](auto&& Self, int32_t J, int32_t E) -> int64_t {
    // Best is sized beforehand and does not grow, so this reference stays valid through the nested
    // calls.
    int64_t& Cell = Best[Slot(J, E)];
    if (Cell != Unknown) return Cell;
    if (J == 1) {
      Choice[Slot(J, E)] = Starts[0];
      return Cell = L - Used(Starts[0], E);
    }
    int32_t S = Starts[static_cast<size_t>(J - 1)];
    // With tabs of 40, 40 and 30, L 100 and G 2, the greedy split leaves 18 and 70 free, so its
    // value is 70. Moving the second tab down leaves 60 and 28, and 60 wins.
    int64_t BestValue = std::max(Self(Self, J - 1, S - 1), L - Used(S, E));
    int32_t BestStart = S;
    // The strict comparison leaves the row above at least its greedy first tab, so its end always
    // has a cell in the table. The length test stops before this row overflows.
    while (S - 1 > Starts[static_cast<size_t>(J - 2)] && Used(S - 1, E) <= L) {
      --S;
      const int64_t V = std::max(Self(Self, J - 1, S - 1), L - Used(S, E));
      if (V < BestValue) {
        BestValue = V;
        BestStart = S;
      }
    }
    Choice[Slot(J, E)] = BestStart;
    return Cell = BestValue;
  };
  // Row by row from the first, so that each cell finds the cells it needs computed and
  // the evaluation never recurses deeply.
  for (int32_t J = 1; J <= K; ++J) {
    const int32_t EndHi = J < K ? Starts[static_cast<size_t>(J)] - 1 : Len - 1;
    for (int32_t E = Starts[static_cast<size_t>(J - 1)]; E <= EndHi; ++E) Solve(Solve, J, E);
  }
  // The choices are followed back from the last row: each row's start fixes where the row above it
  // ends. The number of rows does not change.
  int32_t E = Len - 1;
  for (int32_t J = K; J >= 1; --J) {
    Solve(Solve, J, E);
    const int32_t S = Choice[Slot(J, E)];
    for (int32_t I = S; I <= E; ++I) FTabs->GetVisibleTab(GroupFirst + I)->FillRow = FirstRow + J - 1;
    E = S - 1;
  }
}

void TkcCustomTabControl::ComputeAcrossExtent() {
  if (!FRotate) {
    // Unrotated tabs share one height; rotated ones take the widest placed tab, subject to the
    // limit. This reads the range of placed tabs, so it must follow the placing along the row.
    TabAcrossExtent = FTabs->NormalHeight;
    return;
  }
  int32_t First, Last;
  GetTabsRange(First, Last);
  if (FMultiLine) Last = FVisibleTabs->Count() - 1;
  int32_t W = 0;
  for (int32_t V = std::max(First, 0); V <= Last; ++V) W = std::max(W, FTabs->GetVisibleTab(V)->Width);
  if (FMaxRotatedTabWidth >= 1 && FMaxRotatedTabWidth >= FPainter->GetMinTabWidth())
    W = std::min(W, FMaxRotatedTabWidth);
  TabAcrossExtent = W;
}

void TkcCustomTabControl::ComputeDisplayRows() {
  const int32_t N = FVisibleTabs->Count();
  // The fill order runs against the rows when the tabs advance against them. The far
  // sides use the near sides' rule: their rows are mirrored below, so that the first
  // filled row lies farthest from the page on every side.
  const bool Top = !FOptions.Contains(pcoTopToBottomText);
  const bool Side = FTabPosition == tpLeft || FTabPosition == tpRight;
  const bool Reverse = Side ? (!FRotate && !Top) : (FRotate && Top);
  for (int32_t V = 0; V < N; ++V) {
    TkcTab* T = FTabs->GetVisibleTab(V);
    // Row is derived from FillRow anew, so repeated calls do not build on an earlier reordering.
    T->Row = Reverse ? RowCount - T->FillRow - 1 : T->FillRow;
  }
  NearRowCount = RowCount;
  // The main tab as it stands now (the layout may run before the main index is updated).
  int32_t Main = -1;
  if (FTabIndex != -1 && N > 0) {
    FVisibleTabs->Find(FTabIndex, Main);
    // Find leaves an index whether or not the current tab is visible; one past the end falls back
    // to the last visible tab.
    if (Main == N) Main = N - 1;
  }
  if (Main != -1 && TabPainterClass()->MainTabRowNextToPage()) {
    const int32_t MainRow = FTabs->GetVisibleTab(Main)->Row;
    // With this option the rows after the main one go to the opposite side of the page; otherwise
    // all rows stay together and are rotated.
    if (FScrollOpposite)
      NearRowCount = MainRow + 1;
    else
      for (int32_t V = 0; V < N; ++V) {
        TkcTab* T = FTabs->GetVisibleTab(V);
        // The rotation brings the main row to RowCount - 1. With three rows and the main one at 0,
        // rows 0, 1, 2 become 2, 0, 1.
        T->Row = (T->Row + RowCount - MainRow - 1) % RowCount;
      }
  }
  // On these sides the page lies before the tabs, so rows and the near count are mirrored: a main
  // row at RowCount - 1 moves to 0.
  if (FTabPosition == tpBottom || FTabPosition == tpRight) {
    for (int32_t V = 0; V < N; ++V) {
      TkcTab* T = FTabs->GetVisibleTab(V);
      T->Row = RowCount - T->Row - 1;
    }
    NearRowCount = RowCount - NearRowCount;
  }
  ComputePositions();
}

void TkcCustomTabControl::ComputePositions() {
  const bool Vertical = RowsVertical();
  const TPoint GapPair = FPainter->GetTabsGap();
  // G is the gap across the rows, the other component than the one used in PlaceRowTabs.
  const int32_t T = TabAcrossExtent, G = FRotate ? GapPair.x : GapPair.y;
  const TRect& C = NavLayout.TabsAreaCopy;
  const TRect& A = NavLayout.TabsArea;
  const int32_t S = Vertical ? C.left : C.top, E = Vertical ? C.right : C.bottom;
  const int32_t A0 = Vertical ? A.left : A.top, A1 = Vertical ? A.right : A.bottom;
  int32_t First, Last;
  GetTabsRange(First, Last);
  for (int32_t V = std::max(First, 0); V <= Last; ++V) {
    TkcTab* Tab = FTabs->GetVisibleTab(V);
    const int32_t R = Tab->Row;
    // Near rows are counted from the start edge, far rows from the end edge. With T 20, G 2, edges
    // 0 and 200 and three rows of which two are near, they lie at 0, 22 and 180.
    const int32_t Across = R < NearRowCount ? R * (T + G) + S : E - (RowCount - R) * T - (RowCount - R - 1) * G;
    (Vertical ? Tab->Left : Tab->Top) = Across;
  }
  int32_t NearStart = A0, NearEnd = std::min(A1, (T + G) * NearRowCount + S - G + NavLayout.NearRowsExtra);
  int32_t FarStart = std::max(A0, E - (RowCount - NearRowCount) * (T + G) + G + NavLayout.FarRowsExtra), FarEnd = A1;
  const bool HasNear = NearRowCount > 0, HasFar = RowCount - NearRowCount > 0;
  // If both areas would meet, the one holding the main tab's row keeps its extent and the other
  // gives way by AreaGap, without leaving the tabs area.
  if (HasNear && HasFar) {
    if (FTabPosition == tpTop || FTabPosition == tpLeft)
      FarStart = std::max(FarStart, std::min(NearEnd + NavLayout.AreaGap, A1));
    else
      NearEnd = std::min(NearEnd, std::max(FarStart - NavLayout.AreaGap, A0));
  }
  auto Make = [&](int32_t From, int32_t To) {
    // An area squeezed to nothing becomes an all-zero rectangle instead of an inverted one.
    if (To <= From) return TRect{0, 0, 0, 0};
    return Vertical ? TRect{From, A.top, To, A.bottom} : TRect{A.left, From, A.right, To};
  };
  NearRowArea = HasNear ? Make(NearStart, NearEnd) : TRect{0, 0, 0, 0};
  FarRowArea = HasFar ? Make(FarStart, FarEnd) : TRect{0, 0, 0, 0};
}

void TkcCustomTabControl::UpdateRowsAndPositions() {
  // Reorders existing rows only, reusing the fill rows and sizes of the last layout.
  if (!FMultiLine || RowCount == 0) return;
  ComputeDisplayRows();
  Realign();
  Invalidate();
}

// ----- scrolling ------------------------------------------------------------------------

void TkcCustomTabControl::ScrollStep(TkcPCNavigatorButton Button) {
  if (FMultiLine || FNavigatorButtonStates[Button] == nbsDisabled) return;
  int32_t D = Button == nbNext ? 1 : -1;
  // In reversed order the next button points towards lower indices.
  if (ReversedOrder()) D = -D;
  FirstTab += D;
  // Only the lower end is clamped here; ComputeLayout clamps the upper end, and ArrangeSingleLine
  // pulls the row back if space is left over.
  if (FirstTab < 0) FirstTab = 0;
  RequestLayout();
}

void TkcCustomTabControl::ScrollTabs(int32_t Delta) {
  if (FMultiLine) return;
  for (int32_t I = 0; I < std::abs(Delta); ++I) ScrollStep(Delta > 0 ? nbNext : nbPrev);
}

bool TkcCustomTabControl::CanScroll(TkcPCNavigatorButton Button) const {
  const bool Forward = (Button == nbNext) != ReversedOrder();
  const int32_t N = FVisibleTabs->Count();
  // A cut-off last tab still allows a step forward, unless it is also the first: a tab wider than
  // the row gains nothing from scrolling.
  if (Forward) return !(LastTab >= N - 1 && (LastTab >= N || LastTabComplete || LastTab == FirstTab));
  return FirstTab > 0;
}

void TkcCustomTabControl::MakeTabVisible(int32_t V) {
  // Only FirstTab is changed; LastTab and the positions stay as they were until the next layout.
  if (FMultiLine || V < 0 || V >= FVisibleTabs->Count()) return;
  if (V < FirstTab) {
    FirstTab = V;
    return;
  }
  if (V > LastTab || (V == LastTab && !LastTabComplete)) {
    // A local layout is used so that NavLayout keeps matching the tabs as placed.
    TkcPCNavigatorLayout L;
    FPainter->CalcNavigatorLayout(NavigatorButtons, L);
    FirstTab = V;
    if (L.AvailableLength <= 0) return;
    const TPoint GapPair = FPainter->GetTabsGap();
    const int32_t Gap = FRotate ? GapPair.y : GapPair.x;
    int32_t X = FTabs->GetVisibleTab(V)->RowExtent();
    // Walks back from V while earlier tabs still fit in front of it. With length 100, gap 2, tabs
    // of 40 and V 4, tab 3 makes 82 and tab 2 makes 124, so FirstTab ends at 3.
    while (X + Gap < L.AvailableLength && FirstTab >= 1) {
      --FirstTab;
      X += Gap + FTabs->GetVisibleTab(FirstTab)->RowExtent();
      if (X > L.AvailableLength) {
        ++FirstTab;
        break;
      }
    }
  }
}
