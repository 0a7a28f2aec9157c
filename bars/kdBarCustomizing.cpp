// Customizing mode and its drag loop: commands (item links) move or copy between bars and
// menus, a drop outside every bar removes one, a sideways drag of a command on its own
// place sets or clears the group separator before it. Also the toolbars popup's entries,
// the reset of usage data and the design copy the resets read.
#include "bars/kdBarCustomizing.h"

#include <algorithm>
#include <map>
#include <optional>

#include "bars/kdBarItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarPopupMenu.h"
#include "bars/kdBarSubItems.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarViews.h"
#include "bars/kdBarWindows.h"
#include "bars/kdBarTexts.h"
#include "bars/kdBarCustForm.h"
#include "bars/kdBarCustFormEditors.h"
#include "classlib/Forms.h"
#include "classlib/Resources.h"
#include "classlib/Scopes.h"
#include "platform/ModalLoop.h"
#include "platform/win32.h"

namespace kdbar {

// The mark is an I-beam 6 pixels wide: two cap lines, a 2-pixel stem, two cap lines. With R = {10,
// 0, 50, 20}, not Vertical and After, x is 44 and the stem stands at x 46 and 47. LineTo leaves
// out the end point, so the stem covers rows 2 to 17 and the caps rows 0, 1, 18 and 19. The lines
// must not share pixels: the mark is drawn by inverting, and a pixel inverted twice would vanish.
std::array<MarkLine, 6> InsertMarkLines(const RECT& R, bool Vertical, bool After) {
  if (!Vertical) {
    const LONG x = After ? R.right - 6 : R.left, T = R.top, B = R.bottom;
    return {{{{x, T}, {x + 6, T}},
             {{x + 1, T + 1}, {x + 5, T + 1}},
             {{x + 2, T + 2}, {x + 2, B - 2}},
             {{x + 3, T + 2}, {x + 3, B - 2}},
             {{x + 1, B - 2}, {x + 5, B - 2}},
             {{x, B - 1}, {x + 6, B - 1}}}};
  }
  const LONG y = After ? R.bottom - 6 : R.top, L = R.left, Rt = R.right;
  return {{{{L, y}, {L, y + 6}},
           {{L + 1, y + 1}, {L + 1, y + 5}},
           {{L + 2, y + 2}, {Rt - 2, y + 2}},
           {{L + 2, y + 3}, {Rt - 2, y + 3}},
           {{Rt - 2, y + 1}, {Rt - 2, y + 5}},
           {{Rt - 1, y}, {Rt - 1, y + 6}}}};
}

}  // namespace kdbar

namespace {

// The design builders of the form classes, by class name.
std::map<std::string, TkdBarDesignBuilder>& Builders() {
  // Created on first use, so a registration made during static initialization finds the map ready
  // whatever the order of the source files.
  static std::map<std::string, TkdBarDesignBuilder> B;
  return B;
}
bool gBuildingCopy = false;

// Bar windows of a manager that are alive now.
std::vector<TCustomkdBarControl*> WindowsOf(const TkdBarManager* M) {
  // The result is a snapshot. Callers close and rebuild windows while walking it, which can
  // destroy later entries, so an entry must pass IsLiveBarControl before it is used.
  std::vector<TCustomkdBarControl*> R;
  for (int32_t I = 0; I < BarControlCount(); ++I)
    if (TCustomkdBarControl* W = GetBarControl(I); W && W->GetBarManager() == M) R.push_back(W);
  return R;
}

// Whether commands may be dropped on the window: design time, an open menu, or a toolbar
// whose bar allows customizing.
bool TakesCustomizing(TCustomkdBarControl* W) {
  // A menu of generated entries takes no commands.
  auto* Sub = W->GetItemLinks() ? dynamic_cast<TCustomkdBarSubItem*>(W->GetItemLinks()->GetLinksOwner()) : nullptr;
  // Tested before the design-time case, so a menu of generated entries refuses commands at design
  // time too.
  if (W->IsMenuWindow() && Sub && !Sub->CanCustomizeLinks()) return false;
  TkdBarManager* M = W->GetBarManager();
  if (M && M->IsDesigning()) return true;
  if (auto* T = dynamic_cast<TkdBarControl*>(W)) return T->GetBar() && T->GetBar()->AllowCustomizing;
  return W->IsMenuWindow();
}

// Step counts shown links, not stored ones, so hidden links in between are skipped. A link that is
// not shown itself has no neighbour. The stepped index may lie one before the first or one past
// the last and goes to GetShownItem unchecked.
TkdBarItemLink* ShownNeighbour(TkdBarItemLink* Link, int32_t Step) {
  TkdBarItemLinks* Links = Link ? Link->GetLinks() : nullptr;
  if (!Links) return nullptr;
  const int32_t I = Link->GetShownIndex();
  return I < 0 ? nullptr : Links->GetShownItem(I + Step);
}

bool BeginsShownGroup(TkdBarItemLink* Link) { return Link && Link->GetBeginGroup(); }

}  // namespace

// A second registration under the same class name replaces the first. An empty builder can be
// stored, but BuildDesignTimeCopy treats it as none.
void RegisterBarDesignBuilder(const std::string& FormClassName, TkdBarDesignBuilder Builder) {
  Builders()[FormClassName] = std::move(Builder);
}

void UnregisterBarDesignBuilder(const std::string& FormClassName) { Builders().erase(FormClassName); }

// True just while a registered builder runs, so code reached from the builder can tell the copy
// from the real form.
bool BuildingBarDesignCopy() { return gBuildingCopy; }

// Finds the builder by the owner form's class name and runs it. The result is null without an
// owner form, without a builder, or when the builder returns null, so callers must be ready for
// that. The caller owns the copy and has to free it, as ResetUsageData does.
TCustomForm* TkdBarManager::BuildDesignTimeCopy() {
  if (!FOwnerForm) return nullptr;
  auto It = Builders().find(FOwnerForm->ClassName());
  if (It == Builders().end() || !It->second) return nullptr;
  const TCursor SavedCursor = Screen ? Screen->GetCursor() : crDefault;
  if (Screen) Screen->SetCursor(crHourGlass);
  TScopeExit RestoreCursor([SavedCursor] {
    if (Screen) Screen->SetCursor(SavedCursor);
  });
  TCustomForm* Copy = nullptr;
  {
    // The flag is held for the builder call alone and falls back at the end of this block, before
    // the copy is looked at.
    TScopedValue Building(gBuildingCopy, true);
    Copy = It->second();
  }
  if (!Copy) return nullptr;
  // The copy is only read: it never writes a layout of its own.
  if (TkdBarManager* M = ManagerOfForm(Copy); M && M->GetName() == GetName()) {
    M->StoreInIniFile = false;
    M->StoreInRegistry = false;
  }
  return Copy;
}

// ---------------------------------------------------------------------------------------
// Customizing mode

void TkdBarManager::SetCustomizing(bool Value) {
  // A call that changes nothing stops here, so the windows are not rebuilt and the dialog is not
  // shown twice.
  if (FCustomizing == Value) return;
  if (Value)
    // One customizing session at a time.
    for (int32_t I = 0; I < BarManagerList().Count(); ++I)
      if (TkdBarManager* M = BarManagerList().GetManager(I); M != this && M->IsCustomizing()) return;
  // Views are torn down while the old mode still holds and made anew after the switch. Closing one
  // window can destroy another of the snapshot, or the window itself, hence the test before
  // CloseAll and again after it.
  for (TCustomkdBarControl* W : WindowsOf(this)) {
    if (!IsLiveBarControl(W)) continue;
    W->CloseAll();
    if (IsLiveBarControl(W)) W->DestroyControls();
  }
  // The selection points at a view, and the views have just been destroyed.
  FSelectedItem = nullptr;
  // Set before the lists are refreshed, because which commands count as shown depends on the mode.
  FCustomizing = Value;
  for (int32_t I = 0; I < FBars->Count(); ++I) {
    TkdBarItemLinks* Links = FBars->GetItem(I)->ItemLinks();
    // Refreshed before CreateControls, so that the views are made from the new list of shown
    // links.
    Links->RefreshLists();
    if (TCustomkdBarControl* W = Links->GetBarControl()) W->CreateControls();
  }
  // Commands shown only while customizing appear in (and leave) menus as well.
  for (TkdBarItem* Item : FItems)
    if (auto* Sub = dynamic_cast<TCustomkdBarSubItem*>(Item)) Sub->ItemLinks()->RefreshLists();
  for (TkdBarPopupMenu* Menu : FPopupMenus)
    if (Menu->ItemLinks()) Menu->ItemLinks()->RefreshLists();
  // The Customize dialog opens (raising OnShowCustomizingForm first) or closes (raising
  // OnHideCustomizingForm after).
  ShowCustomizingDialog(this, Value);
  // A fresh snapshot, since opening or closing the dialog may have changed which windows exist.
  for (TCustomkdBarControl* W : WindowsOf(this))
    if (IsLiveBarControl(W)) W->Rebuild();
}

// The order of FItems is also the order within a category, so the item is moved in the list as
// well as relabelled. An unknown item, an unchanged category or one out of range leaves all as it
// was. In a category without other items the list position stays.
void TkdBarManager::MoveItemToCategory(TkdBarItem* Item, int32_t Category) {
  const auto Cur = std::find(FItems.begin(), FItems.end(), Item);
  if (Cur == FItems.end() || Item->GetCategory() == Category || Category < 0 || Category >= GetCategoryCount()) return;
  int32_t Last = -1;
  for (int32_t I = 0; I < GetItemCount(); ++I)
    if (FItems[static_cast<size_t>(I)] != Item && FItems[static_cast<size_t>(I)]->GetCategory() == Category) Last = I;
  if (Last >= 0) {
    // With A in category 0 at index 0 and B, C in category 1 at 1 and 2, moving A gives Last = 2
    // and MoveItem(0, 2), since taking A out shifts the others down. An item at index 5 with Last
    // = 2 goes to 3 instead.
    const int32_t From = static_cast<int32_t>(Cur - FItems.begin());
    // Just behind the category's last item (taking its place when the item came before it).
    MoveItem(From, From < Last ? Last : Last + 1);
  }
  Item->SetCategory(Category);
  DesignerModified();
}

void TkdBarManager::CloseMenus() {
  // A toolbar that is the active bar window is left alone; just a menu is closed.
  if (TCustomkdBarControl* W = TCustomkdBarControl::ActiveBarControl(); W && W->IsMenuWindow()) W->CloseAll();
}

// DragItem's loop runs as long as this window holds the mouse capture. The Customize dialog comes
// first, then a visible application window, then the owner form. With null the loop is not entered
// and the drag ends without a drop.
HWND TkdBarManager::DragCaptureWindow() const {
  if (TkdBarCustomizingForm* F = CustomizingForm(); FCustomizing && F && F->HandleAllocated()) return F->GetHandle();
  if (Application) {
    HWND App = Application->GetHandleIfAllocated();
    if (App && IsWindowVisible(App)) return App;
  }
  return FOwnerForm && FOwnerForm->HandleAllocated() ? FOwnerForm->GetHandle() : nullptr;
}

// Inverts the mark's pixels, so a second call with the same arguments and an unchanged layout
// erases it. Callers must pair the calls before views move. InGap means the cursor is on the
// separator before View; FirstHalf tells which half of the separator or command it is on.
void TkdBarManager::DrawInsertMark(TkdBarItemControl* View, bool InGap, bool Vertical, bool FirstHalf) {
  if (!View || !View->Parent() || !View->Parent()->HandleAllocated()) return;
  TCustomkdBarControl* W = View->Parent();
  TkdBarItemLink* Link = View->ItemLink();
  TkdBarItemControl* Beside = View;
  bool After = false;
  if (InGap) {
    if (FirstHalf) {
      // Right after the previous shown command.
      TkdBarItemLink* Prev = ShownNeighbour(Link, -1);
      // Without a shown command before the gap the mark falls back to the leading edge of View.
      if (Prev && Prev->GetControl()) {
        Beside = Prev->GetControl();
        After = true;
      }
    }
  } else if (!FirstHalf) {
    TkdBarItemLink* Next = ShownNeighbour(Link, 1);
    // The mark normally goes to the leading edge of the next command. At a line end, before a
    // separator or after the last command that edge lies elsewhere or does not exist, so the
    // trailing edge of View is used.
    if (Next && Next->GetControl() && !View->LineEnd && !BeginsShownGroup(Next))
      Beside = Next->GetControl();
    else
      After = true;
  }
  const RECT R = W->GetItemControlRect(Beside);
  HDC DC = GetDC(W->GetHandle());
  if (!DC) return;
  const int OldRop = SetROP2(DC, R2_NOT);
  for (const kdbar::MarkLine& L : kdbar::InsertMarkLines(R, Vertical, After)) {
    MoveToEx(DC, L.A.x, L.A.y, nullptr);
    LineTo(DC, L.B.x, L.B.y);
  }
  SetROP2(DC, OldRop);
  ReleaseDC(W->GetHandle(), DC);
}

// ---------------------------------------------------------------------------------------
// The drag loop

namespace {

// Where a drop would land. The drag loop compares the place of each move with the last one and
// redraws the mark when they differ. A default value means no target.
struct TDropPlace {
  TCustomkdBarControl* Target = nullptr;
  TCustomkdBarControl::TItemHit Hit;
  bool operator==(const TDropPlace& O) const {
    return Target == O.Target && Hit.View == O.Hit.View && Hit.OnSeparator == O.Hit.OnSeparator &&
           Hit.Vertical == O.Hit.Vertical && Hit.Before == O.Hit.Before;
  }
};

// The dragged link's own place: dropping there without Ctrl changes nothing.
bool IsOwnPlace(TkdBarItemLink* Dragged, const TCustomkdBarControl::TItemHit& Hit) {
  if (!Dragged || !Hit.View) return false;
  TkdBarItemLink* At = Hit.View->ItemLink();
  if (At == Dragged) return !(Hit.OnSeparator && Hit.Before);
  // The second half of the previous command is the same slot, unless a separator lies between the
  // two.
  if (At == ShownNeighbour(Dragged, -1)) return !Hit.OnSeparator && !Hit.Before && !BeginsShownGroup(Dragged);
  if (At == ShownNeighbour(Dragged, 1)) {
    // The next command mirrors this: the first half of its separator, or its own first half when
    // it has no separator, is where the dragged link already stands.
    if (Hit.OnSeparator) return Hit.Before;
    return Hit.Before && !BeginsShownGroup(At);
  }
  return false;
}

// A command without a link, or one being copied, has no own place and fits at any view. A hit
// without a view is refused here; the drop code handles an empty bar itself.
bool CanDropHere(TkdBarItemLink* Dragged, bool Copy, const TCustomkdBarControl::TItemHit& Hit) {
  return Hit.View && (!Dragged || Copy || !IsOwnPlace(Dragged, Hit));
}

// GetKeyState returns a SHORT whose high bit is set while the key is down, so a negative value
// means pressed. It follows the messages already taken from the queue, which suits a loop that
// reacts to key messages.
bool CtrlDown() { return GetKeyState(VK_CONTROL) < 0; }

}  // namespace

namespace {
// A sub-item view opens its menu while a command is dragged over it, unless that menu is
// where the command comes from or the command is the sub-item itself.
bool OpensWhileDragging(TkdBarItemControl* View, const TkdBarItem* Dragged) {
  if (!dynamic_cast<TkdBarSubItemControl*>(View)) return false;
  auto* Sub = dynamic_cast<TCustomkdBarSubItem*>(View->Item());
  if (!Sub || Sub == Dragged) return false;
  return !(Dragged && Sub->ItemLinks()->ContainsItem(Dragged));
}
}  // namespace

// Runs the whole drag before it returns: it takes the capture, reads messages itself until the
// button is released, Escape is pressed or the capture is lost, and then carries out the drop. A
// null Link means a command without a place on a bar, which a drop adds. With a Link the drop
// moves it, or copies it with Ctrl held. A call during a running drag is ignored.
void TkdBarManager::DragItem(TkdBarItem* Item, TkdBarItemLink* Link) {
  if (!Item || FDraggingItem) return;
  FDraggedItem = Item;
  FDraggedLink = Link;
  FDraggingItem = true;
  std::optional<TLifeFlag::TWatch> LinkWatch;
  // Messages dispatched in the loop can free the link, so it is watched and must not be used after
  // the loop unless LinkAlive says so.
  if (Link) LinkWatch.emplace(Link->LifeWatch());
  auto LinkAlive = [&] { return LinkWatch && LinkWatch->Alive(); };
  POINT Cursor{};
  GetCursorPos(&Cursor);
  // Where the link was grabbed, for the sideways move that sets its separator.
  POINT Grab = Cursor;
  TCustomkdBarControl* Source = Link ? Link->GetBarControl() : nullptr;
  const bool SourceVertical = Source && Source->HasVerticalLayout();
  bool Ctrl = CtrlDown();
  const TCursor SavedCursor = Screen ? Screen->GetCursor() : crDefault;
  HWND Capture = DragCaptureWindow();
  TDropPlace Place;
  bool MarkDrawn = false, Moved = false, Released = false;
  // Draws or erases the mark at Place and flips MarkDrawn with it. If the window or the view is
  // gone, its pixels are gone too, and just the flag is cleared.
  auto ToggleMark = [&] {
    if (Place.Hit.View && IsLiveBarControl(Place.Target) && Place.Target->ContainsItemControl(Place.Hit.View)) {
      DrawInsertMark(Place.Hit.View, Place.Hit.OnSeparator, Place.Hit.Vertical, Place.Hit.Before);
      MarkDrawn = !MarkDrawn;
    } else {
      MarkDrawn = false;
    }
  };
  auto SetDragCursor = [&](TCursor C) {
    if (Screen) Screen->SetCursor(C);
  };
  // Covers each way out of the method. The normal path has already erased the mark and released
  // the capture by then, so both steps test first whether there is anything left to undo.
  TScopeExit End([&] {
    if (MarkDrawn) ToggleMark();
    if (Capture && GetCapture() == Capture) ReleaseCapture();
    if (Screen) Screen->SetCursor(SavedCursor);
    FDraggingItem = false;
  });
  if (Capture) SetCapture(Capture);

  // At design time a command from the dialog's list may be dropped onto a category there.
  TkdBarCustomizingForm* Dialog = !Link && FDesigning ? CustomizingForm() : nullptr;
  int32_t DropCategory = -1;
  auto Move = [&] {
    Moved = true;
    POINT P{};
    GetCursorPos(&P);
    // The dialog can close while the loop runs, so the pointer is compared with the current one
    // before it is used.
    if (Dialog && CustomizingForm() == Dialog) {
      bool OverList = false;
      DropCategory = Dialog->CategoryDropAt(Item, P, OverList);
      if (OverList) {
        // The mark has to be erased before Place is reset, because ToggleMark finds it through
        // Place.
        if (Place.Target && MarkDrawn) ToggleMark();
        Place = TDropPlace();
        SetDragCursor(DropCategory >= 0 ? crkdBarDrag : crkdBarDragNoDrop);
        return;
      }
    }
    TDropPlace Now;
    HWND Under = WindowFromPoint(P);
    // Over the sub-menu editor its menu opens (or stays open); the editor takes no command.
    TkdBarSubMenuEditor* Editor = SubMenuEditor();
    const bool OverEditor = Editor && Editor->HandleAllocated() && Under == Editor->GetHandle();
    if (OverEditor) SendMessage(Under, kdBarSubMenuEditorDragOver, 0, 0);
    // Climbs from the window under the cursor to the nearest bar window. One that belongs to
    // another manager ends the search without a target.
    for (HWND H = OverEditor ? nullptr : Under; H && !Now.Target; H = GetParent(H))
      if (auto* W = dynamic_cast<TCustomkdBarControl*>(TWinControl::FindControl(H))) {
        if (W->GetBarManager() == this) Now.Target = W;
        break;
      }
    if (Now.Target && !TakesCustomizing(Now.Target)) Now.Target = nullptr;
    if (Now.Target) {
      POINT C = P;
      ScreenToClient(Now.Target->GetHandle(), &C);
      Now.Hit = Now.Target->HitTestItemControl(C);
    }
    const bool CtrlNow = CtrlDown(), CtrlChanged = Ctrl != CtrlNow;
    // A bar with shown commands takes a drop just where a command or separator is hit; an empty
    // bar takes it without a hit.
    const bool HasShown =
        Now.Target && Now.Target->GetItemLinks() && Now.Target->GetItemLinks()->GetShownItemCount() > 0;
    if (!Now.Target || (HasShown && !Now.Hit.View))
      SetDragCursor(crkdBarDragNoDrop);
    else
      SetDragCursor(!CtrlNow && Link ? crkdBarDrag : crkdBarDragCopy);
    // Ctrl counts as a change even when the mouse rests, because the link's own place is refused
    // for a move but allowed for a copy.
    if (!(Now == Place) || CtrlChanged) {
      // Erased with the old Place still set; after the assignment below the old mark could no
      // longer be found.
      if (MarkDrawn) ToggleMark();
      Ctrl = CtrlNow;
      if (Now.Hit.View && Now.Hit.View != Place.Hit.View && Now.Target->GetSelectedControl() != Now.Hit.View) {
        // The menu of the command left goes; a sub-item reached opens its menu, so that the
        // command can be dropped into it.
        if (TkdBarItemControl* Old = Now.Target->GetSelectedControl(); Old && Old->IsActive()) Old->Deactivate();
        FSelectedItem = Now.Hit.View;
        Now.Target->SetSelectedControl(Now.Hit.View);
        if (OpensWhileDragging(Now.Hit.View, Item) && !Now.Hit.View->IsActive()) Now.Hit.View->Activate();
        // The new selection is painted now: a paint after the mark would wipe it out.
        if (IsLiveBarControl(Now.Target) && Now.Target->HandleAllocated()) UpdateWindow(Now.Target->GetHandle());
      }
      Place = Now;
      // A link that has died in the meantime is passed as null, so no place counts as its own any
      // more.
      if (Place.Target && CanDropHere(Link && LinkAlive() ? Link : nullptr, Ctrl, Place.Hit)) ToggleMark();
    }
    // The capture sends mouse moves to another window and the loop consumes them, so an open menu
    // would not see the cursor. The move is passed on in the menu's client coordinates.
    if (Now.Target && Now.Target->IsMenuWindow()) {
      POINT C = P;
      ScreenToClient(Now.Target->GetHandle(), &C);
      SendMessage(Now.Target->GetHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(C.x, C.y));
    }
  };

  MSG Msg;
  bool Cancelled = false;
  // When something else takes the capture, the loop ends with Released still false and nothing is
  // dropped.
  while (Capture && GetCapture() == Capture) {
    if (!klv::platform::GetModalMessage(Msg)) break;
    if (Msg.message == WM_KEYDOWN || Msg.message == WM_KEYUP) {
      if (Msg.wParam == VK_CONTROL) {
        // Pressing or releasing Ctrl switches between move and copy, so cursor and mark are
        // brought up to date without a mouse move.
        Move();
      } else if (Msg.wParam == VK_ESCAPE && Msg.message == WM_KEYDOWN) {
        Cancelled = true;
        break;
      }
      continue;  // other keys are dropped
    }
    if (Msg.message == WM_MOUSEMOVE) {
      Move();
      continue;
    }
    if (Msg.message == WM_LBUTTONUP) {
      Released = true;
      break;
    }
    TranslateMessage(&Msg);
    DispatchMessage(&Msg);
  }
  // Erased before the drop changes links and rebuilds windows, while the view is still where the
  // mark was drawn.
  if (MarkDrawn) ToggleMark();
  if (Capture && GetCapture() == Capture) ReleaseCapture();
  FDraggingItem = false;
  if (Link && !LinkAlive()) Link = nullptr;
  TScopeExit Clear([&] {
    FDraggedItem = nullptr;
    FDraggedLink = nullptr;
  });
  // A drop needs both a release and at least one call of Move. A plain click, Escape or a lost
  // capture leaves the links untouched.
  if (Cancelled || !Moved || !Released) return;
  if (DropCategory >= 0) {
    MoveItemToCategory(Item, DropCategory);
    if (Dialog && CustomizingForm() == Dialog) Dialog->SelectItem(Item, true);
    return;
  }
  if (Place.Target && !IsLiveBarControl(Place.Target)) Place = TDropPlace();
  POINT P{};
  GetCursorPos(&P);
  if (!Place.Target) {
    // Dropped outside every bar: a moved command leaves its bar.
    if (Link && !Ctrl) {
      // The window is read from the link before the link is freed, and a selection on the link's
      // view is dropped first so that it does not dangle.
      TCustomkdBarControl* From = Link->GetBarControl();
      if (FSelectedItem && FSelectedItem->ItemLink() == Link) FSelectedItem = nullptr;
      TObject::Free(Link);
      if (From && IsLiveBarControl(From)) From->Rebuild();
      DesignerModified();
    }
    if (FSelectedItem) {
      TCustomkdBarControl* W = FSelectedItem->Parent();
      FSelectedItem = nullptr;
      if (W && IsLiveBarControl(W)) W->Rebuild();
    }
    return;
  }
  TCustomkdBarControl* Target = Place.Target;
  const auto& Hit = Place.Hit;
  TkdBarItemLink* OwnAt = Hit.View ? Hit.View->ItemLink() : nullptr;
  const bool OwnLinkDrop = Link && !Ctrl && Hit.View && !(OwnAt != Link && CanDropHere(Link, Ctrl, Hit)) &&
                           !(OwnAt == Link && Hit.OnSeparator && !Hit.Before);
  if (!OwnLinkDrop) {
    POINT C = P;
    ScreenToClient(Target->GetHandle(), &C);
    RECT Client{};
    GetClientRect(Target->GetHandle(), &Client);
    TkdBarItemLinks* Links = Target->GetItemLinks();
    // An empty bar has no view to hit, so any point in its client area will do and the new link
    // simply stays where Add put it.
    const bool EmptyTarget = Links && Links->GetShownItemCount() == 0 && PtInRect(&Client, C);
    if (!Links || (!Hit.View && !EmptyTarget)) {
      FSelectedItem = nullptr;
      return;
    }
    // Move and copy share this path: a new link is always added, and a move frees the old one
    // afterwards.
    TkdBarItemLink* New = Links->Add();
    New->SetItem(Item);
    if (Link) New->Assign(Link);
    New->BringToFront(true);
    if (Hit.View && OwnAt) {
      // With links A, B, C the new one starts at index 3. Dropped on the second half of B it goes
      // to 1 + 1 = 2, giving A, B, New, C; on the first half it goes to 1. A link moved within its
      // own bar still counts here, as it is freed later.
      int32_t Index = OwnAt->GetIndex() + (!Hit.OnSeparator && !Hit.Before ? 1 : 0);
      if (New->GetIndex() < Index) --Index;  // the new link came from the end
      New->SetIndex(Index);
      // Dropped behind the separator, or on the first half of a command that begins a group, the
      // new link becomes the first of that group and takes the separator over. Dropped before the
      // separator, it ends the previous group and OwnAt keeps the separator.
      if ((Hit.OnSeparator && !Hit.Before) || (!Hit.OnSeparator && Hit.Before && OwnAt->GetBeginGroup())) {
        New->SetBeginGroup(true);
        OwnAt->SetBeginGroup(false);
      }
    }
    // Freed last, because New was assigned from this link and may have been placed among its
    // neighbours. If the link came from Target itself, the rebuild below covers it.
    if (Link && !Ctrl) {
      TCustomkdBarControl* From = Link->GetBarControl();
      TObject::Free(Link);
      Link = nullptr;
      if (From && From != Target && IsLiveBarControl(From)) From->Rebuild();
    }
    // Rebuild can replace the views, so the selection is cleared first and then taken from the new
    // link's view, if it got one.
    FSelectedItem = nullptr;
    Target->Rebuild();
    if (IsLiveBarControl(Target) && New->GetControl()) {
      FSelectedItem = New->GetControl();
      Target->SetSelectedControl(New->GetControl());
    }
    DesignerModified();
    // After a drop onto a toolbar a menu that is still open is closed, and the toolbar goes into
    // keyboard mode on the new command.
    if (TCustomkdBarControl* Open = TCustomkdBarControl::ActiveBarControl();
        Open && Open->IsMenuWindow() && Open != Target && !Target->IsMenuWindow()) {
      Open->CloseAll();
      if (auto* T = dynamic_cast<TkdBarControl*>(Target); T && IsLiveBarControl(T) && New->GetControl())
        T->EnterKeyboardMode(New->GetControl());
    }
    return;
  }
  // The command's own place: a sideways move beyond 3 pixels sets or clears its separator.
  const int32_t Offset = SourceVertical || (Source && Source->IsMenuWindow()) ? P.y - Grab.y : P.x - Grab.x;
  // Link is not null here, since OwnLinkDrop requires it. Grabbed at x = 100 and released at 110,
  // the offset is 10 and the separator is set; released at 90 it is cleared. If the separator
  // already is that way, nothing is rebuilt.
  if (kdbar::GroupOffsetCounts(Offset) && Link->GetStoredBeginGroup() != (Offset > 0)) {
    Link->SetBeginGroup(Offset > 0);
    if (TCustomkdBarControl* W = Link->GetBarControl()) W->Rebuild();
  }
  // Asked for again, because the rebuild may have given the link a new view.
  if (TkdBarItemControl* V = Link->GetControl()) {
    FSelectedItem = V;
    if (V->Parent()) V->Parent()->SetSelectedControl(V);
  }
}

// ---------------------------------------------------------------------------------------
// The toolbars popup and the usage reset

void TkdBarManager::FillToolbarsPopup(TkdBarItemLinks* Links) {
  if (!Links) return;
  for (int32_t I = 0; I < FBars->Count(); ++I) {
    TkdBar* Bar = FBars->GetItem(I);
    if (!Bar->ShowsCloseButton() || Bar->GetHidden()) continue;
    auto* Entry = new TkdBarButton(nullptr);
    Entry->SetBarManager(this);
    AddTempItem(Entry);
    Entry->SetButtonStyle(bsChecked);
    Entry->SetCaption(Bar->GetCaption());
    // The tag is the index among all bars, not among the entries: if bar 1 of three is skipped,
    // the entries carry 0 and 2. ToolbarsPopupItemClick looks the bar up by it, so the order of
    // the bars must hold while the popup is in use.
    Entry->SetTag(I);
    Entry->SetDown(Bar->GetVisible());
    Entry->OnClick = TNotifyEvent(this, &TkdBarManager::ToolbarsPopupItemClick);
    Links->Add()->SetItem(Entry);
  }
  AddCustomizeItem(Links, true, TkdBarButton::StaticClass());
  // Called last, so that it sees the complete list, the customize entry included.
  DoShowToolbarsPopup(Links);
}

// ItemClass decides what kind of item is made, so the entry can suit different menus. Nothing is
// added while CanCustomize is off.
void TkdBarManager::AddCustomizeItem(TkdBarItemLinks* Links, bool BeginGroup, TClass ItemClass) {
  if (!Links || !CanCustomize) return;
  auto* Entry = ItemClass ? dynamic_cast<TkdBarItem*>(ItemClass->CreateComponent(nullptr)) : nullptr;
  if (!Entry) return;
  Entry->SetBarManager(this);
  AddTempItem(Entry);
  Entry->SetCaption(GetResourceText(SkdBarCustomize));
  // One customizing session at a time.
  Entry->SetEnabled(BarManagerList().CustomizingManager() == nullptr);
  // This tag sets the entry apart from the toolbar entries, whose tags are bar indexes; both kinds
  // share one click handler.
  Entry->SetTag(kdBarCustomizeItemTag);
  Entry->OnClick = TNotifyEvent(this, &TkdBarManager::ToolbarsPopupItemClick);
  TkdBarItemLink* L = Links->Add();
  L->SetItem(Entry);
  L->SetBeginGroup(BeginGroup);
}

void TkdBarManager::ToolbarsPopupItemClick(TObject* Sender) {
  auto* Entry = dynamic_cast<TkdBarItem*>(Sender);
  if (!Entry) return;
  if (Entry->GetTag() == kdBarCustomizeItemTag) {
    SetCustomizing(true);
    return;
  }
  // Turns round the bar's current visibility and does not look at the entry's checked state.
  if (TkdBar* Bar = FBars->GetItem(static_cast<int32_t>(Entry->GetTag()))) Bar->SetVisible(!Bar->GetVisible());
}

// No is the default button, so a hasty Enter resets nothing. True means that the user agreed; it
// does not tell whether a design copy could be built.
bool TkdBarManager::ConfirmResetUsageData() {
  if (!Application) return false;
  if (Application->MessageBox(GetResourceText(SkdBarResetUsageDataConfirmation), Application->GetTitle(),
                              MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
    return false;
  ResetUsageData();
  return true;
}

void TkdBarManager::DesignBuilt() {
  ++FReadCount;
  for (int32_t I = 0; I < FBars->Count(); ++I) FBars->GetItem(I)->MarkFromStoredDescription();
}

// Builds a fresh copy of the form as designed and takes the usage data of the links from it.
// Without a copy, or when the copy's manager has another name, the usage data stay as they are.
void TkdBarManager::ResetUsageData() {
  const bool WasLocked = FLockUpdate;
  SetLockUpdate(true);
  // Goes back to the earlier state instead of plain false, so a lock set by the caller survives.
  // The copy is freed before this runs, since scope exits run in reverse order.
  TScopeExit Unlock([&] { SetLockUpdate(WasLocked); });
  TCustomForm* Copy = BuildDesignTimeCopy();
  if (!Copy) return;
  TScopeExit FreeCopy([Copy] { TObject::Free(Copy); });
  TkdBarManager* Stored = ManagerOfForm(Copy);
  if (!Stored || Stored->GetName() != GetName()) return;
  // Bars are matched by position, up to the shorter list, so bars beyond the designed ones keep
  // their usage data.
  for (int32_t I = 0; I < FBars->Count() && I < Stored->GetBars()->Count(); ++I)
    FBars->GetItem(I)->ItemLinks()->AssignUsage(Stored->GetBars()->GetItem(I)->ItemLinks());
  // The menus of the sub-items, at every depth, as the design's sub-items of the same names.
  for (TkdBarItem* Item : FItems) {
    auto* Sub = dynamic_cast<TCustomkdBarSubItem*>(Item);
    // Sub-items are matched by name, so one without a name cannot be found in the design. FItems
    // is a flat list, which is why nested menus need no recursion.
    if (!Sub || Sub->GetName().empty()) continue;
    if (auto* Source = dynamic_cast<TCustomkdBarSubItem*>(Stored->ItemByName(Sub->GetName())))
      Sub->ItemLinks()->AssignUsage(Source->ItemLinks());
  }
}

// ---------------------------------------------------------------------------------------
// Presses and moves of the bar windows while customizing

void TCustomkdBarControl::CustomizingLButtonDown(POINT P, TkdBarItemControl* View) {
  TkdBarManager* M = GetBarManager();
  // A press while customizing selects the command and prepares a drag; CustomizingMouseMove starts
  // the drag once the mouse has moved far enough.
  if (!M || (View && !View->IsSameManager())) return;
  RECT Client{};
  ::GetClientRect(FHandle, &Client);
  // A press on an empty spot inside the window keeps the selection. Without a view outside the
  // client area the method goes on and clears it.
  if (!View && PtInRect(&Client, P)) return;
  // Read before the selection changes below, because it tells a second press from the first.
  const bool WasSelected = View && View == FSelectedControl;
  if (WasSelected) {
    // A second press opens or closes the command's drop-down or sub-menu.
    if (View->IsActive())
      View->Deactivate();
    else
      View->Activate();
    // Opening or closing a menu can destroy this window, so its members must not be touched before
    // this test.
    if (!Alive()) return;
  }
  TkdBarItemControl* Previous = M->GetSelectedItem();
  M->SetSelectedItem(View);
  // The focus frame moves: off the old selection, onto the new one.
  if (Previous && Previous != View) Previous->Repaint();
  if (View) View->Repaint();
  SetHotControl(View);
  if (!View || !Alive()) return;
  // A sub-item opens its menu for editing instead of running.
  if (!WasSelected && !View->IsActive() && dynamic_cast<TkdBarSubItemControl*>(View)) {
    View->Activate();
    // Opening the menu may also have rebuilt this window, in which case View no longer exists.
    if (!Alive() || !ContainsItemControl(View)) return;
  }
  DragStartPos = P;
  // The manager keeps the item and link until CustomizingMouseMove hands them to DragItem. The
  // capture below makes sure that moves outside the window arrive as well.
  M->SetDraggedItem(View->Item(), View->ItemLink());
  DragPending = true;
  SetCapture(FHandle);
}

bool TCustomkdBarControl::CustomizingMouseMove(POINT P) {
  // False means that the mouse is still within the system's drag distance and the press stays
  // pending. With a distance of 5 and a press at x = 100 the rectangle runs from 98 to 103, right
  // edge excluded, so 98 to 102 still count as a click.
  const int32_t DX = GetSystemMetrics(SM_CXDRAG), DY = GetSystemMetrics(SM_CYDRAG);
  RECT Drag{DragStartPos.x - DX / 2, DragStartPos.y - DY / 2, DragStartPos.x + (DX + 1) / 2,
            DragStartPos.y + (DY + 1) / 2};
  if (PtInRect(&Drag, P)) return false;
  DragPending = false;
  // The capture of the press is given up before DragItem takes its own on another window.
  if (GetCapture() == FHandle) ReleaseCapture();
  TkdBarManager* M = GetBarManager();
  if (!M) return true;
  TkdBarItem* Item = M->GetDraggedItem();
  TkdBarItemLink* Link = M->GetDraggedLink();
  if (Link && Link->GetControl() && Link->GetControl()->IsActive()) Link->GetControl()->Deactivate();
  // Returns when the whole drag is over. The drop may have rebuilt or closed this window, so no
  // member is read afterwards.
  M->DragItem(Item, Link);
  return true;
}

// ---------------------------------------------------------------------------------------
// Widths of edit items, dragged by their edges while customizing

namespace {
constexpr int32_t kEditSizingEdge = 7, kMinEditWidth = 20;
}  // namespace

// Tells whether P is on a draggable edge of the selected item and notes which one for the methods
// below. Items without a positive width cannot be sized.
bool TkdBarControl::UpdateEditSizing(POINT P) {
  EditSizing = false;
  TkdBarManager* M = GetBarManager();
  TkdBarItemControl* View = M ? M->GetSelectedItem() : nullptr;
  if (!IsCustomizing() || !View || View->Parent() != this || !View->Item() || View->Item()->GetItemWidth() <= 0)
    return false;
  const RECT R = GetItemControlRect(View);
  if (P.y < R.top || P.y >= R.bottom) return false;
  // For a view from x = 10 to 60 the left zone is 10 to 16 and the right one 53 to 59. In a view
  // too narrow for both, the left edge wins.
  if (P.x >= R.left && P.x < R.left + kEditSizingEdge) {
    EditSizing = true;
    EditSizingFromRight = false;
  } else if (P.x < R.right && P.x >= R.right - kEditSizingEdge) {
    EditSizing = true;
    EditSizingFromRight = true;
  }
  return EditSizing;
}

// Four 2-pixel inverted strips on the screen around the item's rectangle, its dragged end
// at the new width; drawn twice they are gone.
void TkdBarControl::DrawEditSizingFrame() {
  TkdBarManager* M = GetBarManager();
  TkdBarItemControl* View = M ? M->GetSelectedItem() : nullptr;
  if (!View || EditNewWidth <= 0) return;
  RECT R = GetItemScreenRect(View);
  const int32_t Own = View->ItemLink() ? View->ItemLink()->GetWidth() : 0;
  // The frame moves by the difference from the width now in force, the link's own or else the
  // item's. From 80 to 100 the delta is 20, and the dragged edge goes 20 pixels outward while the
  // other stays.
  const int32_t Delta = EditNewWidth - (Own > 0 ? Own : View->Item()->GetItemWidth());
  if (EditSizingFromRight)
    R.right += Delta;
  else
    R.left -= Delta;
  HDC DC = GetDC(nullptr);
  if (!DC) return;
  // The side strips begin below the top strip and end above the bottom one. If they overlapped,
  // the corners would be inverted twice and show as gaps.
  const RECT Strips[] = {{R.left, R.top, R.right, R.top + 2},
                         {R.left, R.bottom - 2, R.right, R.bottom},
                         {R.left, R.top + 2, R.left + 2, R.bottom - 2},
                         {R.right - 2, R.top + 2, R.right, R.bottom - 2}};
  for (const RECT& S : Strips) PatBlt(DC, S.left, S.top, S.right - S.left, S.bottom - S.top, DSTINVERT);
  ReleaseDC(nullptr, DC);
}

void TkdBarControl::EditSizingMove(POINT P) {
  TkdBarManager* M = GetBarManager();
  TkdBarItemControl* View = M ? M->GetSelectedItem() : nullptr;
  if (!View) return;
  const RECT R = GetItemControlRect(View);
  const int32_t Link = View->ItemLink() ? View->ItemLink()->GetWidth() : 0;
  const int32_t Own = Link > 0 ? Link : View->Item()->GetItemWidth();
  // The caption before the field takes the rest of the view.
  const int32_t Caption = std::max<int32_t>(0, (R.right - R.left) - Own);
  // In a view from x = 10 to 110 with a field of 60, the caption takes 40. Dragging the right edge
  // to 130 gives 120 - 40 = 80. The field never gets narrower than kMinEditWidth.
  const int32_t Width = std::max(kMinEditWidth, (EditSizingFromRight ? P.x - R.left : R.right - P.x) - Caption);
  // A width of 0 means that no frame is on the screen yet. Otherwise the old frame is erased
  // first, while EditNewWidth still holds the width it was drawn with.
  if (EditNewWidth == 0)
    View->Repaint();
  else
    DrawEditSizingFrame();
  EditNewWidth = Width;
  DrawEditSizingFrame();
}

// Take tells whether the new width is kept or the drag is abandoned; the frame and the capture are
// cleared either way.
void TkdBarControl::EditSizingEnd(bool Take) {
  const int32_t Width = EditNewWidth;
  // Has to come before EditNewWidth is reset, as the frame's position is computed from it.
  if (Width != 0) DrawEditSizingFrame();
  EditNewWidth = 0;
  EditSizing = false;
  if (GetCapture() == FHandle) ReleaseCapture();
  TkdBarManager* M = GetBarManager();
  TkdBarItemControl* View = M ? M->GetSelectedItem() : nullptr;
  if (!View || !View->ItemLink()) return;
  const int32_t Link = View->ItemLink()->GetWidth();
  const int32_t Own = Link > 0 ? Link : View->Item()->GetItemWidth();
  if (Take && Width != 0 && Width != Own) {
    // The width is stored on the link, not on the item, and just when it differs from the one in
    // force.
    View->ItemLink()->SetUserWidth(Width);
    Rebuild();
  } else {
    View->Repaint();
  }
}

// ---------------------------------------------------------------------------------------
// The toolbars popup window

KLV_CLASS_IMPL(TkdBarToolbarsPopup)

TkdBarItemLinks* TkdBarManager::NewToolbarsPopupEntries() {
  // The last popup's entries go with their collection, their items once nothing shows them.
  FToolbarsPopupEntries.reset();
  FreeUnusedTempItems();
  FToolbarsPopupEntries = std::make_unique<TkdBarItemLinks>(this, this);
  // The manager keeps ownership; the pointer is valid until the next popup asks for its entries.
  return FToolbarsPopupEntries.get();
}

// The entries are made and filled right here, so the caller can see whether there is anything to
// show before the window appears. Without a manager the popup gets no entries.
TkdBarToolbarsPopup::TkdBarToolbarsPopup(TkdBarManager* AManager) : TkdBarSubMenuControl(AManager) {
  if (!AManager) return;
  TkdBarItemLinks* Entries = AManager->NewToolbarsPopupEntries();
  Entries->SetBarControl(this);
  SetItemLinks(Entries);
  AManager->FillToolbarsPopup(Entries);
}

void ShowToolbarsPopup(TWinControl*, TkdBarManager* Manager, POINT ScreenPoint) {
  if (!Manager) return;
  auto* Popup = new TkdBarToolbarsPopup(Manager);
  // With no entry to offer, the popup is freed unseen and menus already open stay open.
  if (!Popup->Entries() || Popup->Entries()->GetCount() == 0) {
    TObject::Free(Popup);
    return;
  }
  Manager->CloseMenus();
  Popup->SetBounds(ScreenPoint.x, ScreenPoint.y, Popup->GetWidth(), Popup->GetHeight());
  Popup->Animating = true;
  ShowMenuAnimated(Popup);
}
