// The tabs model: a tab, the tab list (a string list of the captions), the visible
// indexes and the image link.
#include "lookandfeel/kcPC.h"

#include <algorithm>

#include "classlib/Exceptions.h"
#include "classlib/Menus.h"
#include "lookandfeel/kcClasses.h"
#include "lookandfeel/kcPCPainters.h"

// Keeps the tabs of a strip, the sorted list of the visible ones and the link to their images. Two
// numberings run through it: the tab index is a position among all tabs, the visible index a
// position among the visible ones, and the visible list converts between them. Setters store a
// value and report it through TkcTabs::Changed, which asks the control for a layout or has the
// painter repaint one tab. The hot, main, pressed and marked tabs are kept in the control as
// visible indexes, with -1 for none. After an insert or a delete the tabs are renumbered first,
// then the visible list is rebuilt, then the layout is requested.
KLV_CLASS_IMPL(TkcTab)
KLV_CLASS_IMPL(TkcTabs)
KLV_CLASS_IMPL(TkcTabIndex)

namespace {
const TResStringRec STabIndexOutOfBounds{52110, "Tab's index (%d) out of bounds"};
const TResStringRec STabVisibleIndexOutOfBounds{52111, "TabVisibleIndex (%d) must be between 0 and %d"};
const TResStringRec SNoVisibleTabs{52112, "There are no visible tabs"};
const TResStringRec SBaseImagesNotAssigned{52113, "BaseImages is not assigned"};
const TResStringRec SImageIndexRange{52114, "Index (%d) must be between 0 and %d"};
}  // namespace

// Removes the accelerator marks: "&File" becomes "File", "A && B" becomes "A & B", and a mark with
// nothing after it turns into an underscore, so "Save&" becomes "Save_".
std::string TabDisplayCaption(const std::string& Caption) {
  std::string R;
  R.reserve(Caption.size());
  for (size_t I = 0; I < Caption.size(); ++I) {
    if (Caption[I] == '&') {
      if (I + 1 == Caption.size()) {
        R += '_';
        break;
      }
      // Stepping over the marked character here keeps the second '&' of a pair from being read as
      // a new mark.
      R += Caption[++I];
    } else {
      R += Caption[I];
    }
  }
  return R;
}

char TabAccelerator(const std::string& Caption) { return HotkeyChar(Caption); }

// ---------------------------------------------------------------------------------------
// TkcTab

TkcTab::TkcTab(TkcTabs* ATabs, int32_t AIndex) : FImageIndex(AIndex), FIndex(AIndex), FTabs(ATabs) {}

// Destruction can start on either side. When the list deletes the tab, FUpdating is set and the
// list is not called back; when the tab is deleted directly, DeleteTab is told so and only takes
// the entry out.
TkcTab::~TkcTab() {
  TkcCustomTabControl* C = FTabs ? FTabs->FControl : nullptr;
  // Read before DeleteTab, because the answer comes from the visible list, which is rebuilt
  // without this tab.
  const bool Marked = C && C->GetVisibleTabs() && IsMarked();
  if (FTabs && !FTabs->FUpdating) FTabs->DeleteTab(FIndex, true);
  CacheBitmap.reset();
  RotationBitmap.reset();
  if (Marked) C->MarkedTab = -1;
}

TkcCustomTabControl* TkcTab::Control() const { return FTabs->FControl; }

int32_t TkcTab::VisibleIndex() const { return FVisible ? Control()->GetVisibleTabs()->IndexOf(FIndex) : -1; }

// The test for -1 matters here and in the three methods below: the control uses -1 for no such
// tab, so a hidden tab would otherwise match it.
bool TkcTab::IsHot() const {
  const int32_t V = VisibleIndex();
  return V != -1 && V == Control()->HotTab;
}
bool TkcTab::IsMainTab() const {
  const int32_t V = VisibleIndex();
  return V != -1 && V == Control()->MainTab;
}
bool TkcTab::IsPressed() const {
  const int32_t V = VisibleIndex();
  return V != -1 && V == Control()->PressedTab;
}
bool TkcTab::IsMarked() const {
  const int32_t V = VisibleIndex();
  return V != -1 && V == Control()->MarkedTab;
}
bool TkcTab::RealEnabled() const { return Control()->GetEnabled() && FEnabled; }

TImageIndex TkcTab::GetImageIndex() const { return Control()->GetImageIndex(FIndex); }

// A hidden tab passes -1, which the list treats as a request for a new layout.
void TkcTab::Changed(TkcPCTabChange Kind) { FTabs->Changed(VisibleIndex(), Kind); }

void TkcTab::SetCaption(const std::string& Value) {
  if (Value == FCaption) return;
  TkcCustomTabControl* C = Control();
  // A hidden tab takes no room, so the texts are stored without measuring or notifying.
  if (!FVisible) {
    FCaption = Value;
    FDisplayCaption = TabDisplayCaption(Value);
    return;
  }
  // The old state has to be taken before the caption changes, since the tab's rectangle depends on
  // the width computed below.
  const bool WasShown = IsShown();
  const int32_t OldWidth = Width;
  const int32_t OldAcross = C->TabAcrossExtent;
  FCaption = Value;
  FDisplayCaption = TabDisplayCaption(Value);
  bool SizeChanged = false;
  // Without a painter or a known tab height the new width cannot be measured, so a layout is
  // requested in any case.
  if (C->GetPainter() && FTabs->NormalHeight > 0) {
    CacheBitmap.reset();
    Width = C->GetPainter()->CalculateTabNormalWidth(this);
    // With rotation the extent is shared by the whole strip, so a new caption forces a layout only
    // if the recomputed extent differs. Otherwise the tab's own width decides: going from 60 to 60
    // needs just a repaint.
    if (C->GetRotate()) {
      const int32_t Saved = C->TabAcrossExtent;
      C->ComputeAcrossExtent();
      SizeChanged = C->TabAcrossExtent != OldAcross;
      if (!SizeChanged) C->TabAcrossExtent = Saved;
    } else {
      SizeChanged = Width != OldWidth;
    }
  } else {
    SizeChanged = true;
  }
  if (SizeChanged)
    Changed(tcLayout);
  else if (WasShown)
    Changed(tcContent);
}

void TkcTab::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  const bool WasShown = IsShown();
  FEnabled = Value;
  if (WasShown || IsShown()) Changed(tcEnabled);
}

void TkcTab::SetHighlighted(bool Value) {
  if (Value == FHighlighted) return;
  const bool WasShown = IsShown();
  FHighlighted = Value;
  if (WasShown || IsShown()) Changed(tcHighlighted);
}

void TkcTab::SetImageIndex(TImageIndex Value) {
  // All negative values collapse to -1, the value for no image, so switching between two of them
  // is no change.
  if (Value < 0) Value = -1;
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  if (IsShown()) Changed(tcContent);
}

void TkcTab::SetSelected(bool Value) {
  if (Value == FSelected) return;
  TkcCustomTabControl* C = Control();
  // While loading, the flag is taken as it comes, because the rules below depend on the painter
  // and the current tab.
  if (!C->IsLoading()) {
    if (C->TabPainterClass() && C->TabPainterClass()->AllowsMultiSelection()) {
      if (Value) {
        bool OtherSelected = false;
        for (int32_t I = 0; I < FTabs->GetCount() && !OtherSelected; ++I)
          OtherSelected = I != FIndex && FTabs->GetTab(I)->FSelected;
        // Selecting a second tab switches the control to multiple selection; selecting the only
        // one does not.
        if (OtherSelected) C->SetMultiSelect(true);
      }
    } else if (Value && FIndex != C->GetTabIndex()) {
      // A painter without multiple selection lets only the current tab become selected; other
      // requests are dropped silently. Deselecting still goes through.
      return;
    }
  }
  const bool WasShown = IsShown();
  FSelected = Value;
  if (!C->IsLoading() && (WasShown || IsShown())) Changed(tcSelected);
}

void TkcTab::SetVisible(bool Value) {
  if (Value == FVisible) return;
  TkcCustomTabControl* C = Control();
  if (Value) {
    C->GetVisibleTabs()->Add(FIndex);
    FVisible = true;
    FTabs->Changed(-1, tcLayout);
    return;
  }
  // Both answers depend on the tab still being visible, so they are taken before it leaves the
  // list.
  const bool WasMain = C->TabsTiedToPages() && FIndex == C->GetTabIndex();
  const bool WasShown = IsShown();
  C->GetVisibleTabs()->Remove(FIndex);
  FVisible = false;
  if (WasShown || C->GetMultiLine())
    FTabs->Changed(-1, tcLayout);
  else if (!C->IsLoading() && !C->IsDestroying())
    C->ComputeLayout();
  if (WasMain) {
    // Hiding the current tab of a strip tied to pages needs a new current tab: UpdateMainTab picks
    // the neighbour, whose tab index is then made current. If no visible tab is left, MainTab is
    // -1 and the current index stays.
    FTabs->UpdateMainTab();
    if (C->MainTab != -1) C->SetTabIndex(C->GetVisibleTabs()->GetTab(C->MainTab));
  }
}

int32_t TkcTab::RowExtent() const { return Control()->GetRotate() ? FTabs->NormalHeight : Width; }

// NormalHeight lies across the text and the other extent along it. With Width 60, NormalHeight 20
// and no rotation the tab is 60 by 20 for horizontal text and 20 by 60 for vertical text.
TRect TkcTab::GetNormalRect() const {
  const TkcCustomTabControl* C = Control();
  const int32_t Along = C->GetRotate() ? C->TabAcrossExtent : Width;
  if (C->TextVertical())
    return TRect{Left, Top, Left + FTabs->NormalHeight, Top + (C->GetRotate() ? C->TabAcrossExtent : Width)};
  return TRect{Left, Top, Left + Along, Top + FTabs->NormalHeight};
}

TRect TkcTab::GetFullRect() const {
  TRect R = GetNormalRect();
  // The correction is kept in the tab, so this const method has to write to it; without a painter
  // the last stored one is used.
  TkcTab* Self = const_cast<TkcTab*>(this);
  if (TkcPCCustomPainter* P = Control()->GetPainter()) P->GetTabCorrection(VisibleIndex(), Self->Correction);
  R.left += Correction.left;
  R.top += Correction.top;
  R.right += Correction.right;
  R.bottom += Correction.bottom;
  return R;
}

TRect TkcTab::GetDisplayRect() const {
  const TkcCustomTabControl* C = Control();
  const int32_t V = VisibleIndex();
  if (V == -1 || C->RowCount == 0) return TRect{0, 0, 0, 0};
  // In a single row only FirstTab to LastTab are on the strip; tabs scrolled out keep a position
  // but have nothing to display.
  if (!C->GetMultiLine() && (V < C->FirstTab || V > C->LastTab)) return TRect{0, 0, 0, 0};
  const TRect Full = GetFullRect();
  TRect Area;
  C->GetRowArea(V, Area);
  TRect R;
  // The part outside the row area is cut off. No overlap gives an empty rectangle, which IsShown
  // reads as not shown.
  if (!IntersectRect(&R, &Full, &Area)) return TRect{0, 0, 0, 0};
  return R;
}

bool TkcTab::IsShown() const {
  const TRect R = GetDisplayRect();
  return !IsRectEmpty(&R);
}

TkcTabPosition TkcTab::Side() const {
  const TkcCustomTabControl* C = Control();
  const bool Vertical = C->RowsVertical();
  // Rows are numbered from the near side on: with NearRowCount 2, rows 0 and 1 are at the top or
  // left and row 2 is opposite.
  if (Row < C->NearRowCount) return Vertical ? tpLeft : tpTop;
  return Vertical ? tpRight : tpBottom;
}

// Gives each pair of side and text orientation its own number: for orientations 0 to 2, top uses 1
// to 3, left 4 to 6, right 7 to 9 and bottom 10 to 12. Left and right do not follow the
// orientation in order: 0, 1, 2 on the left give 6, 4, 5.
int32_t TkcTab::DrawKind() const {
  const int32_t O = Control()->TextOrientation();
  switch (Side()) {
    case tpTop: return 1 + O;
    case tpBottom: return 10 + O;
    case tpLeft: return O == 0 ? 6 : (O == 1 ? 4 : 5);
    case tpRight: return O == 0 ? 9 : (O == 1 ? 7 : 8);
  }
  return 1;
}

void TkcTab::AssignTo(TPersistent* Dest) const {
  auto* T = dynamic_cast<TkcTab*>(Dest);
  if (!T) throw EConvertError("Cannot assign a %s to a %s", {ClassName(), Dest ? Dest->ClassName() : "nil"});
  T->FCaption = FCaption;
  T->FDisplayCaption = FDisplayCaption;
  T->FEnabled = FEnabled;
  T->FHighlighted = FHighlighted;
  T->FObject = FObject;
  // The last three go through the setters, since they also keep the target's visible list and its
  // selection rules. The target may therefore refuse the selection.
  T->SetImageIndex(FImageIndex);
  T->SetVisible(FVisible);
  T->SetSelected(FSelected);
}

// ---------------------------------------------------------------------------------------
// TkcVisibleTabList

int32_t TkcVisibleTabList::GetTab(int32_t VisibleIndex) const {
  // An empty list gets its own message, because the range in the other one would read from 0 to
  // -1.
  if (FItems.empty()) throw Exception(std::string("TkcVisibleTabList.GetTab: ") + GetResourceText(SNoVisibleTabs));
  if (VisibleIndex < 0 || VisibleIndex >= Count())
    throw Exception(std::string("TkcVisibleTabList.GetTab: ") +
                    Format(GetResourceText(STabVisibleIndexOutOfBounds), {VisibleIndex, Count() - 1}));
  return FItems[static_cast<size_t>(VisibleIndex)];
}

// Searches the ascending list and sets Position in either case: to the entry when found, else to
// the place where it would be inserted. In {1, 4, 7}, looking for 5 returns false with Position 2.
bool TkcVisibleTabList::Find(int32_t TabIndex, int32_t& Position) const {
  const int32_t N = Count();
  if (N == 0) {
    Position = 0;
    return false;
  }
  if (TabIndex == FItems[0]) {
    Position = 0;
    return true;
  }
  if (TabIndex < FItems[0]) {
    Position = 0;
    return false;
  }
  if (TabIndex == FItems[static_cast<size_t>(N - 1)]) {
    Position = N - 1;
    return true;
  }
  if (TabIndex > FItems[static_cast<size_t>(N - 1)]) {
    Position = N;
    return false;
  }
  // Both ends were compared above, so the wanted index lies strictly between the entries at Low
  // and High. The loop keeps that true until the two are neighbours, and High is then the
  // insertion point.
  int32_t Low = 0, High = N - 1;
  while (High - Low > 1) {
    const int32_t Mid = (Low + High) / 2;
    const int32_t V = FItems[static_cast<size_t>(Mid)];
    if (V == TabIndex) {
      Position = Mid;
      return true;
    }
    if (TabIndex < V)
      High = Mid;
    else
      Low = Mid;
  }
  Position = High;
  return false;
}

void TkcVisibleTabList::Add(int32_t TabIndex) {
  int32_t P;
  // Inserting at the found place keeps the list sorted, which Find relies on, and an index already
  // there is not added twice.
  if (!Find(TabIndex, P)) FItems.insert(FItems.begin() + P, TabIndex);
}

void TkcVisibleTabList::Remove(int32_t TabIndex) {
  int32_t P;
  if (Find(TabIndex, P)) FItems.erase(FItems.begin() + P);
}

// Builds the list anew from the tabs' own flags. Walking in tab order yields it sorted: shown,
// hidden, shown gives {0, 2}.
void TkcVisibleTabList::Rebuild() {
  TkcTabs* Tabs = FControl->GetTabs();
  int32_t N = 0;
  for (int32_t I = 0; I < Tabs->GetCount(); ++I) N += Tabs->GetTab(I)->GetVisible();
  FItems.assign(static_cast<size_t>(N), 0);
  size_t J = 0;
  for (int32_t I = 0; I < Tabs->GetCount(); ++I)
    if (Tabs->GetTab(I)->GetVisible()) FItems[J++] = I;
}

int32_t TkcVisibleTabList::IndexOf(int32_t TabIndex) const {
  int32_t P;
  return Find(TabIndex, P) ? P : -1;
}

// ---------------------------------------------------------------------------------------
// TkcTabs

TkcTabs::TkcTabs(TkcCustomTabControl* AControl) : FControl(AControl) {}

TkcTabs::~TkcTabs() {
  // Stops each tab's destructor from calling DeleteTab and changing the vector during this walk.
  FUpdating = true;
  for (auto It = FTabs.rbegin(); It != FTabs.rend(); ++It) delete *It;
  FTabs.clear();
}

void TkcTabs::IndexError(const char* Operation, int32_t Index) const {
  throw Exception(std::string("TkcTabs.") + Operation + ": " + Format(GetResourceText(STabIndexOutOfBounds), {Index}));
}

std::string TkcTabs::Get(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) IndexError("Get", Index);
  return FTabs[static_cast<size_t>(Index)]->FCaption;
}

TObject* TkcTabs::GetObject(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) IndexError("Get", Index);
  return FTabs[static_cast<size_t>(Index)]->FObject;
}

void TkcTabs::PutObject(int32_t Index, TObject* AObject) {
  if (Index < 0 || Index >= GetCount()) IndexError("Get", Index);
  FTabs[static_cast<size_t>(Index)]->FObject = AObject;
}

TkcTab* TkcTabs::GetTab(int32_t Index) const {
  if (Index < 0 || Index >= GetCount()) IndexError("GetTab", Index);
  return FTabs[static_cast<size_t>(Index)];
}

TkcTab* TkcTabs::GetVisibleTab(int32_t VisibleIndex) const {
  const int32_t N = VisibleTabCount();
  if (VisibleIndex < 0 || VisibleIndex >= N)
    throw Exception(std::string("TkcTabs.GetVisibleTab: ") +
                    Format(GetResourceText(STabVisibleIndexOutOfBounds), {VisibleIndex, N - 1}));
  return FTabs[static_cast<size_t>(FControl->GetVisibleTabs()->GetTab(VisibleIndex))];
}

int32_t TkcTabs::VisibleTabCount() const { return FControl->GetVisibleTabs()->Count(); }

void TkcTabs::Insert(int32_t Index, const std::string& S) {
  // An index equal to the count is accepted and appends.
  if (Index < 0 || Index > GetCount()) IndexError("Insert", Index);
  // The constructor also takes the position as the image index. Renumbering later changes FIndex
  // alone, so a tab keeps its image when others are inserted before it.
  auto* T = new TkcTab(this, Index);
  FTabs.insert(FTabs.begin() + Index, T);
  for (size_t I = static_cast<size_t>(Index) + 1; I < FTabs.size(); ++I) FTabs[I]->FIndex = static_cast<int32_t>(I);
  T->FCaption = S;
  T->FDisplayCaption = TabDisplayCaption(S);
  // The first tab put into an empty strip becomes the current one; during loading the stored index
  // is left alone.
  if (!FControl->IsLoading() && FControl->GetTabIndex() == -1 && GetCount() == 1) FControl->StoreTabIndex(0);
  FControl->GetVisibleTabs()->Rebuild();
  Changed(-1, tcLayout);
}

void TkcTabs::Delete(int32_t Index) { DeleteTab(Index, false); }

void TkcTabs::DeleteTab(int32_t Index, bool FromTab) {
  // Set while the list itself is deleting tabs; their destructors must not get in here a second
  // time.
  if (FUpdating) return;
  if (!FromTab && (Index < 0 || Index >= GetCount())) IndexError("Delete", Index);
  FUpdating = true;
  struct Clear {
    bool& F;
    ~Clear() { F = false; }
  } Guard{FUpdating};
  if (FromTab) FNotifying = true;
  TkcTab* T = FTabs[static_cast<size_t>(Index)];
  // Deleted while it is still in both lists, so that its destructor can find its visible index and
  // clear the mark. With FromTab the destructor is already running and a second delete would be
  // wrong.
  if (!FromTab) delete T;
  FTabs.erase(FTabs.begin() + Index);
  // Has to come before the rebuild and the repaint, which look tabs up by index.
  for (size_t I = static_cast<size_t>(Index); I < FTabs.size(); ++I) FTabs[I]->FIndex = static_cast<int32_t>(I);
  FNotifying = false;
  FControl->GetVisibleTabs()->Rebuild();
  // A current index past the end moves to the last tab: with three tabs and index 2, deleting one
  // leaves two and gives 1. Deleting the last remaining tab gives -1.
  if (FControl->GetTabIndex() >= GetCount()) FControl->StoreTabIndex(GetCount() - 1);
  Changed(-1, tcLayout);
}

void TkcTabs::Clear() {
  if (FTabs.empty()) return;
  {
    // The flag covers just the deletions; the inner block clears it before the visible list is
    // rebuilt and the layout requested.
    FUpdating = true;
    struct ClearFlag {
      bool& F;
      ~ClearFlag() { F = false; }
    } Guard{FUpdating};
    while (!FTabs.empty()) {
      delete FTabs.back();
      FTabs.pop_back();
    }
  }
  FControl->GetVisibleTabs()->Rebuild();
  FControl->StoreTabIndex(-1);
  Changed(-1, tcLayout);
}

void TkcTabs::Changed(int32_t VisibleIndex, TkcPCTabChange Kind) {
  // Inside BeginUpdate .. EndUpdate the strip is laid out once, at the end.
  if (FControl->IsLoading() || FControl->IsDestroying() || GetUpdateCount() > 0) return;
  // An index of -1 stands for the whole strip, so it leads to a layout whatever the kind is.
  if (VisibleIndex == -1 || Kind == tcLayout)
    FControl->RequestLayout();
  else if (FControl->GetPainter())
    FControl->GetPainter()->RepaintTab(VisibleIndex, Kind);
}

void TkcTabs::SetUpdateState(bool Updating) {
  if (!Updating) Changed(-1, tcLayout);
}

void TkcTabs::SetHotTab(int32_t VisibleIndex) {
  TkcCustomTabControl* C = FControl;
  if (VisibleIndex == C->HotTab) return;
  const int32_t Old = C->HotTab;
  // Stored before the notices, so that the old tab no longer counts as hot when it is repainted.
  C->HotTab = VisibleIndex;
  // Tabs may have gone since the old index was stored; one past the end has nothing to repaint.
  if (Old != -1 && Old < VisibleTabCount()) Changed(Old, tcHotTrack);
  if (VisibleIndex != -1) Changed(VisibleIndex, tcHotTrack);
}

void TkcTabs::UpdateMainTab() {
  TkcCustomTabControl* C = FControl;
  int32_t New = -1;
  const int32_t N = VisibleTabCount();
  if (C->GetTabIndex() != -1 && N > 0) {
    int32_t P;
    C->GetVisibleTabs()->Find(C->GetTabIndex(), P);
    // When the current tab is hidden, Find gives the place it would have, which is the next
    // visible tab. With {0, 5} and current 2 that is position 1, tab 5; with {0, 2} and current 5
    // it is 2, past the end, and becomes 1, tab 2.
    if (P == N) P = N - 1;
    New = P;
  }
  int32_t Old = C->MainTab;
  if (Old >= N) Old = -1;
  C->MainTab = New;
  if (New != Old) {
    if (Old != -1) Changed(Old, tcMainTab);
    if (New != -1) Changed(New, tcMainTab);
  }
}

void TkcTabs::SetMarkedTab(int32_t VisibleIndex) {
  TkcCustomTabControl* C = FControl;
  const int32_t N = VisibleTabCount();
  // Anything out of range means no marked tab, so callers may step past either end.
  if (VisibleIndex < 0 || VisibleIndex >= N) VisibleIndex = -1;
  int32_t Old = C->MarkedTab;
  if (Old < 0 || Old >= N) Old = -1;
  C->MarkedTab = VisibleIndex;
  if (Old != VisibleIndex) {
    if (Old != -1) Changed(Old, tcKeyboardMark);
    if (VisibleIndex != -1) Changed(VisibleIndex, tcKeyboardMark);
  }
  // A single row may have to scroll to show the marked tab. Other tabs can then lie under the
  // mouse, so hot tracking is brought up to date after the layout.
  if (VisibleIndex != -1 && !C->GetMultiLine()) {
    C->MakeTabVisible(VisibleIndex);
    C->RequestLayout();
    C->UpdateHotTrack(KeyboardStateToShiftState());
  }
}

void TkcTabs::FreeCacheBitmaps() {
  for (TkcTab* T : FTabs) T->CacheBitmap.reset();
}

void TkcTabs::RedrawImageTabs() {
  for (TkcTab* T : FTabs)
    if (T->FImageIndex != -1 && T->IsShown()) T->Changed(tcContent);
}

// ---------------------------------------------------------------------------------------
// TkcPCImageList

TkcPCImageList::TkcPCImageList(TkcCustomTabControl* AControl)
    : FControl(AControl), FFreeNotificator(std::make_unique<TkcFreeNotificator>(nullptr)) {
  FFreeNotificator->OnFreeNotification = TDelegate<void(TComponent*)>(this, &TkcPCImageList::ImagesFreed);
}

TkcPCImageList::~TkcPCImageList() {
  if (FImages) {
    FFreeNotificator->Unwatch(FImages);
    // The earlier handler is put back only if ours is still installed; one set by others in the
    // meantime stays.
    if (FImages->OnChange == TNotifyEvent(this, &TkcPCImageList::ImagesChanged)) FImages->OnChange = FChainedChange;
  }
  TObject::Free(FFreeNotificator.release());
}

void TkcPCImageList::ImagesFreed(TComponent* C) {
  if (C == FImages) {
    // The image list is being freed, so its handler is not restored; the pointer and the chained
    // handler are just forgotten.
    FImages = nullptr;
    FChainedChange = nullptr;
    Rebuild();
  }
}

// The image list has one change handler: the strip takes it and passes every change on
// to the handler that was there before.
void TkcPCImageList::ImagesChanged(TObject* Sender) {
  Rebuild();
  if (FChainedChange) FChainedChange(Sender);
}

void TkcPCImageList::SetImages(TCustomImageList* Value) {
  if (Value == FImages) return;
  if (FImages) {
    FFreeNotificator->Unwatch(FImages);
    if (FImages->OnChange == TNotifyEvent(this, &TkcPCImageList::ImagesChanged)) FImages->OnChange = FChainedChange;
  }
  FImages = Value;
  FChainedChange = nullptr;
  if (FImages) {
    FFreeNotificator->Watch(FImages);
    // Must be saved before the next line replaces it, or ImagesChanged would have nothing to pass
    // the change on to.
    FChainedChange = FImages->OnChange;
    FImages->OnChange = TNotifyEvent(this, &TkcPCImageList::ImagesChanged);
  }
  Rebuild();
}

void TkcPCImageList::SetRotation(int32_t Value) {
  if (Value == FRotation) return;
  FRotation = Value;
  Rebuild();
}

void TkcPCImageList::Rebuild() {
  FRotated.clear();
  // Makes one empty slot for each image; Draw creates the bitmaps on demand. Without rotation no
  // slots are needed.
  if (FRotation != 0 && FImages && FImages->GetCount() > 0) FRotated.resize(static_cast<size_t>(FImages->GetCount()));
  if (OnChange) OnChange();
}

void TkcPCImageList::GetImageSize(int32_t& W, int32_t& H) const {
  W = H = 0;
  if (FImages && FImages->GetWidth() > 0 && FImages->GetHeight() > 0) {
    W = FImages->GetWidth();
    H = FImages->GetHeight();
  }
}

void TkcPCImageList::GetRotatedImageSize(int32_t& W, int32_t& H) const {
  GetImageSize(W, H);
  // Rotations 1 and 2 are quarter turns, so 16 by 24 becomes 24 by 16; 3 is a half turn and keeps
  // the size.
  if (FRotation != 0 && FRotation != 3) std::swap(W, H);
}

void TkcPCImageList::Draw(TCanvas* Canvas, int32_t X, int32_t Y, int32_t ImageIndex, bool Enabled, TColor Bk) {
  if (!FImages || FImages->GetCount() == 0)
    throw Exception(std::string("TkcPCImageList.Draw: ") + GetResourceText(SBaseImagesNotAssigned));
  if (ImageIndex < 0 || ImageIndex >= FImages->GetCount())
    throw Exception(std::string("TkcPCImageList.Draw: ") +
                    Format(GetResourceText(SImageIndexRange), {ImageIndex, FImages->GetCount() - 1}));
  const bool Themed = FControl->GetPainter() && FControl->GetPainter()->IsNativePainting();
  if (FRotation != 0) {
    if (FRotated.size() != static_cast<size_t>(FImages->GetCount()))
      FRotated.resize(static_cast<size_t>(FImages->GetCount()));
    TRotated& Rec = FRotated[static_cast<size_t>(ImageIndex)];
    if (!Rec.Bitmap) Rec.Bitmap = std::make_unique<TBitmap>();
    TBitmap* B = Rec.Bitmap.get();
    B->SetPixelFormat(pf32bit);
    // The slot keeps the bitmap object, but its content is drawn anew on each call. The size must
    // be set again because a quarter turn last time left width and height swapped.
    B->SetSize(FImages->GetWidth(), FImages->GetHeight());
    B->GetCanvas()->GetBrush()->SetColor(Bk);
    B->GetCanvas()->FillRect(Rect(0, 0, B->GetWidth(), B->GetHeight()));
    FImages->Draw(B->GetCanvas(), 0, 0, ImageIndex, Enabled);
    RotateBitmap(B, FRotation);
    Rec.Background = Bk;
    Rec.Valid = true;
    // With native painting the background colour is made transparent, so that what is already on
    // the canvas shows around the image.
    B->SetTransparent(Themed);
    if (Themed) B->SetTransparentColor(Bk);
    Canvas->Draw(X, Y, B);
    return;
  }
  if (Themed) {
    FImages->Draw(Canvas, X, Y, ImageIndex, Enabled);
    return;
  }
  // Without native painting the image is put together on its background off the canvas and then
  // copied in one step.
  TBitmap B;
  B.SetPixelFormat(pf32bit);
  B.SetSize(FImages->GetWidth(), FImages->GetHeight());
  B.GetCanvas()->GetBrush()->SetColor(Bk);
  B.GetCanvas()->FillRect(Rect(0, 0, B.GetWidth(), B.GetHeight()));
  FImages->Draw(B.GetCanvas(), 0, 0, ImageIndex, Enabled);
  Canvas->Draw(X, Y, &B);
}

void RotateBitmap(TBitmap* Bitmap, int32_t Rotation) {
  if (!Bitmap || Rotation == 0) return;
  // The loops below handle a pixel as one 32-bit value, which needs this format.
  Bitmap->SetPixelFormat(pf32bit);
  const int32_t W = Bitmap->GetWidth(), H = Bitmap->GetHeight();
  if (W == 0 || H == 0) return;
  // Reading from a copy is necessary, since the rows are written back into the same bitmap.
  std::vector<uint32_t> Src(static_cast<size_t>(W) * static_cast<size_t>(H));
  for (int32_t Y = 0; Y < H; ++Y) {
    const uint32_t* Line = Bitmap->ScanLine(Y);
    std::copy(Line, Line + W, Src.begin() + static_cast<ptrdiff_t>(Y) * W);
  }
  auto At = [&](int32_t X, int32_t Y) {
    return Src[static_cast<size_t>(Y) * static_cast<size_t>(W) + static_cast<size_t>(X)];
  };
  if (Rotation == 3) {
    for (int32_t Y = 0; Y < H; ++Y) {
      uint32_t* Line = Bitmap->ScanLine(Y);
      // A half turn reads the pixels from the opposite corner, so the size stays as it is.
      for (int32_t X = 0; X < W; ++X) Line[X] = At(W - 1 - X, H - 1 - Y);
    }
    return;
  }
  // The new rows have the old height as their length, so the size changes before any row is
  // written.
  Bitmap->SetSize(H, W);
  // In a bitmap 3 wide and 2 high, the new top left pixel comes from the old top right (2, 0) for
  // rotation 1 and from the old bottom left (0, 1) for rotation 2.
  for (int32_t Y = 0; Y < W; ++Y) {
    uint32_t* Line = Bitmap->ScanLine(Y);
    for (int32_t X = 0; X < H; ++X)
      // 1: a quarter turn counter-clockwise (text then reads bottom to top); 2: clockwise.
      Line[X] = Rotation == 1 ? At(W - 1 - Y, X) : At(Y, H - 1 - X);
  }
}
