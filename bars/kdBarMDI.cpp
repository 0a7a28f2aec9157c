// Multiple-document frames: the frame's main menu shows a maximized child's system menu
// as an icon at its left end, and the main menu of the active child (maximized, or any
// with AlwaysMerge) is merged behind the frame's own entries while its own bar is hidden.
#include "bars/kdBarMDI.h"

#include <string>

#include "bars/kdBarItems.h"
#include "bars/kdBarLinks.h"
#include "bars/kdBarManager.h"
#include "bars/kdBarToolbars.h"
#include "bars/kdBarWindows.h"
#include "classlib/Forms.h"
#include "classlib/Resources.h"
#include "classlib/Scopes.h"
#include "classlib/ShortCuts.h"
#include "platform/win32.h"

HWND TkdBarManager::GetActiveMDIChild() const {
  if (!FOwnerForm || FOwnerForm->GetFormStyle() != fsMDIForm) return nullptr;
  HWND Client = FOwnerForm->GetClientHandle();
  return Client ? reinterpret_cast<HWND>(SendMessage(Client, WM_MDIGETACTIVE, 0, 0)) : nullptr;
}

namespace {

TCustomForm* FormOfWindow(HWND Window) {
  return Window ? dynamic_cast<TCustomForm*>(TWinControl::FindControl(Window)) : nullptr;
}

bool IsMaximizedChild(HWND Window) { return Window && IsWindow(Window) && IsZoomed(Window); }

}  // namespace

void TkdBarManager::MDIChildChanged(HWND) {
  // The merge itself makes windows and views, whose messages come back here.
  if (FMDIChanging) return;
  TScopedValue Changing(FMDIChanging, true);
  HWND Active = GetActiveMDIChild();
  const bool WasMaximized = FMDIChildMaximized;
  FMDIChildMaximized = IsMaximizedChild(Active);
  // The main menu's lock as it was: the merge steps lock it and give this state back.
  FMDILock = FMainMenuBar ? FMainMenuBar->GetLockUpdate() : false;
  TScopeExit Restore([this, Locked = FMDILock] {
    if (FMainMenuBar) FMainMenuBar->SetLockUpdate(Locked);
  });
  if (Active == FMDIChild) {
    if (WasMaximized != FMDIChildMaximized) MergeChildMenu(Active, FMDIChildMaximized, AlwaysMerge, false);
  } else {
    MergeChildMenu(FMDIChild, false, false, true);
    MergeChildMenu(Active, true, false, false);
  }
  if (WasMaximized != FMDIChildMaximized && FMainMenuBar)
    if (TkdBarControl* W = FMainMenuBar->GetControl()) W->Rebuild();
  FMDIChild = Active;
}

void TkdBarManager::MergeChildMenu(HWND Child, bool Activate, bool SystemMenuOnly, bool KeepLocked) {
  TCustomForm* ChildForm = FormOfWindow(Child);
  if (!FMainMenuBar || !ChildForm) return;
  const bool Maximized = IsMaximizedChild(Child);
  if (Activate && Maximized)
    AddSystemMenuItem(Child);
  else if (!Activate)
    RemoveSystemMenuItem();
  if (SystemMenuOnly) return;
  TkdBarManager* ChildManager = ManagerOfForm(ChildForm);
  TkdBar* ChildMenu = ChildManager ? ChildManager->GetMainMenuBar() : nullptr;
  if (!ChildMenu) return;
  TkdBarItemLinks* Links = FMainMenuBar->ItemLinks();
  if (Activate) {
    if (!AlwaysMerge && !Maximized) return;
    FMergedBarVisible = ChildMenu->GetVisible();
    if (OnMenuMerge) {
      OnMenuMerge(this, ChildManager, true);
    } else {
      FMainMenuBar->SetLockUpdate(true);
      for (int32_t I = 0; I < ChildMenu->ItemLinks()->GetCount(); ++I)
        Links->Add()->Assign(ChildMenu->ItemLinks()->GetItem(I));
      FMainMenuBar->SetLockUpdate(FMDILock);
    }
    // The class library keeps a form's bounds with its window, so hiding the child's bar
    // changes no recorded bounds of the frame.
    ChildMenu->SetVisible(false);
    return;
  }
  FMainMenuBar->SetLockUpdate(true);
  for (int32_t I = Links->GetCount(); I-- > 0;) {
    TkdBarItem* Item = Links->GetItem(I)->GetItem();
    if (Item && Item->GetBarManager() == ChildManager) TObject::Free(Links->GetItem(I));
  }
  if (!KeepLocked) FMainMenuBar->SetLockUpdate(FMDILock);
  if (OnMenuMerge) OnMenuMerge(this, ChildManager, false);
  if (!AlwaysMerge && !ChildMenu->GetVisible()) ChildMenu->SetVisible(FMergedBarVisible);
}

// ---------------------------------------------------------------------------------------
// The system-menu item

KLV_CLASS_IMPL(TSystemMenuSubItem)
KLV_CLASS_IMPL(TSystemMenuSubItemControl)

TSystemMenuSubItem::~TSystemMenuSubItem() {
  // The entries' links go first; the entries themselves are temporary items.
  FItemLinks.reset();
}

void TSystemMenuSubItem::BuildMenu() {
  // The entries of the last opening have no views left: they go now.
  FItemLinks->Clear();
  FreeUnusedTempItems();
  HMENU Menu = FChild && IsWindow(FChild) ? GetSystemMenu(FChild, FALSE) : nullptr;
  if (Menu) FillFromMenu(this, FItemLinks.get(), Menu);
}

void TSystemMenuSubItem::DoPopup() {
  BuildMenu();
  TCustomkdBarSubItem::DoPopup();
}

void TSystemMenuSubItem::EntryClick(TObject* Sender) {
  auto* Entry = dynamic_cast<TkdBarItem*>(Sender);
  // Posted, as a window system's menu does once its loop is over: a restore takes the icon
  // out of the menu bar, and with it this sub-item and its entries, which must not be on
  // the stack then.
  if (Entry && FChild && IsWindow(FChild)) PostMessage(FChild, WM_SYSCOMMAND, static_cast<WPARAM>(Entry->GetTag()), 0);
}

namespace {
// A copy of a bitmap that a window-system menu keeps (the menu owns the handle).
bool CopyMenuBitmap(HBITMAP Source, TBitmap& Into) {
  BITMAP B{};
  if (!Source || !GetObject(Source, sizeof B, &B) || B.bmWidth <= 0 || B.bmHeight <= 0) return false;
  Into.SetSize(B.bmWidth, B.bmHeight);
  HDC From = CreateCompatibleDC(nullptr);
  HGDIOBJ Old = SelectObject(From, Source);
  BitBlt(Into.GetCanvas()->GetHandle(), 0, 0, B.bmWidth, B.bmHeight, From, 0, 0, SRCCOPY);
  SelectObject(From, Old);
  DeleteDC(From);
  return true;
}
}  // namespace

void FillFromMenu(TSystemMenuSubItem* Owner, TkdBarItemLinks* Links, HMENU Menu) {
  static const char* const Pictures[] = {"KDBARCLOSE", "KDBARRESTORE", "KDBARMAXIMIZE", "KDBARMINIMIZE"};
  const int Count = GetMenuItemCount(Menu);
  bool BeginGroup = false;
  for (int I = 0; I < Count; ++I) {
    char Text[1025] = {};
    MENUITEMINFOA Info{};
    Info.cbSize = sizeof Info;
    Info.fMask = MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_CHECKMARKS | MIIM_TYPE | MIIM_BITMAP;
    Info.dwTypeData = Text;
    Info.cch = sizeof Text - 1;
    if (!GetMenuItemInfo(Menu, static_cast<UINT>(I), TRUE, &Info)) continue;
    if (Info.fType & MFT_SEPARATOR) {
      BeginGroup = true;
      continue;
    }
    std::string Caption = (Info.fType & MFT_BITMAP) ? std::string() : std::string(Text);
    std::string ShortCutText;
    if (const size_t Tab = Caption.find('\t'); Tab != std::string::npos) {
      ShortCutText = Caption.substr(Tab + 1);
      Caption.resize(Tab);
    }
    TkdBarItem* Entry = nullptr;
    if (Info.hSubMenu) {
      auto* Sub = new TkdBarSubItem(Owner->Owner());
      Sub->SetBarManager(Owner->GetBarManager());
      AddTempItem(Sub);
      FillFromMenu(Owner, Sub->ItemLinks(), Info.hSubMenu);
      Entry = Sub;
    } else {
      auto* Button = new TkdBarButton(Owner->Owner());
      Button->SetBarManager(Owner->GetBarManager());
      AddTempItem(Button);
      Button->SetTag(Info.wID);
      Button->OnClick = TNotifyEvent(Owner, &TSystemMenuSubItem::EntryClick);
      Button->SetButtonStyle(bsChecked);
      Button->SetDown((Info.fState & MFS_CHECKED) != 0);
      Entry = Button;
    }
    Entry->SetCaption(Caption);
    Entry->SetEnabled((Info.fState & (MFS_GRAYED | MFS_DISABLED)) == 0);
    const auto Picture = reinterpret_cast<uintptr_t>(Info.hbmpItem);
    if (Picture < 8 || Picture > 11) {
      // The entry's check-mark picture for its state, else its own picture.
      TBitmap Glyph;
      HBITMAP Mark = (Info.fState & MFS_CHECKED) ? Info.hbmpChecked : Info.hbmpUnchecked;
      if (CopyMenuBitmap(Mark, Glyph) || ((Info.fType & MFT_BITMAP) && CopyMenuBitmap(Info.hbmpItem, Glyph)))
        Entry->SetGlyph(&Glyph);
    } else {
      TBitmap Glyph;
      try {
        Glyph.LoadFromResourceName(nullptr, Pictures[Picture - 8]);
        Entry->SetGlyph(&Glyph);
      } catch (const EResNotFound&) {
        // an entry without its picture
      }
    }
    Entry->SetShortCut(TextToShortCut(ShortCutText));
    TkdBarItemLink* L = Links->Add();
    L->SetItem(Entry);
    L->SetBeginGroup(BeginGroup);
    BeginGroup = false;
  }
}

TSystemMenuSubItem* TSystemMenuSubItemControl::SubItem() const { return dynamic_cast<TSystemMenuSubItem*>(Item()); }

bool TSystemMenuSubItemControl::CanSelect() const {
  TkdBarManager* M = GetBarManager();
  return !M || !M->IsCustomizingOrDesigning();
}

int32_t TSystemMenuSubItemControl::GetWidth() { return GetSystemMetrics(SM_CXSMICON); }
int32_t TSystemMenuSubItemControl::GetHeight() { return GetSystemMetrics(SM_CYSMICON); }

void TSystemMenuSubItemControl::Paint(HDC DC, const RECT& R, int32_t) {
  Parent()->PaintBackground(DC, R);
  TSystemMenuSubItem* S = SubItem();
  HWND Child = S ? S->GetChild() : nullptr;
  if (!Child || !IsWindow(Child)) return;
  HICON Icon = reinterpret_cast<HICON>(SendMessage(Child, WM_GETICON, ICON_SMALL, 0));
  if (!Icon) Icon = reinterpret_cast<HICON>(SendMessage(Child, WM_GETICON, ICON_BIG, 0));
  if (!Icon) Icon = reinterpret_cast<HICON>(GetClassLongPtr(Child, GCLP_HICONSM));
  if (!Icon) Icon = reinterpret_cast<HICON>(GetClassLongPtr(Child, GCLP_HICON));
  if (!Icon) return;
  DrawIconEx(DC, R.left, R.top, Icon, R.right - R.left, R.bottom - R.top, 0, nullptr, DI_NORMAL);
}

void TSystemMenuSubItemControl::DoubleClick() {
  TSystemMenuSubItem* S = SubItem();
  HWND Child = S ? S->GetChild() : nullptr;
  if (TkdBarManager* M = GetBarManager()) M->CloseMenus();
  if (TCustomkdBarControl* W = Parent(); W && IsLiveBarControl(W)) W->CloseAll();
  if (!Child || !IsWindow(Child)) return;
  HMENU Menu = GetSystemMenu(Child, FALSE);
  const UINT Command = Menu ? GetMenuDefaultItem(Menu, FALSE, 0) : static_cast<UINT>(-1);
  if (Command != static_cast<UINT>(-1)) PostMessage(Child, WM_SYSCOMMAND, Command, 0);
}

void TkdBarManager::AddSystemMenuItem(HWND Child) {
  if (!FMainMenuBar || !Child || !GetSystemMenu(Child, FALSE)) return;
  if (!ItemKindViewClass(TSystemMenuSubItem::StaticClass()))
    RegisterItemKind(TSystemMenuSubItem::StaticClass(), TSystemMenuSubItemControl::StaticClass(), false);
  FMainMenuBar->SetLockUpdate(true);
  FreeUnusedTempItems();
  auto* Item = new TSystemMenuSubItem(FOwnerForm);
  AddTempItem(Item);
  Item->SetChild(Child);
  TkdBarItemLink* L = FMainMenuBar->ItemLinks()->Add();
  L->SetItem(Item);
  L->SetIndex(0);
  FMainMenuBar->SetLockUpdate(FMDILock);
}

void TkdBarManager::RemoveSystemMenuItem() {
  if (!FMainMenuBar || FMainMenuBar->ItemLinks()->GetCount() == 0) return;
  auto* Item = dynamic_cast<TSystemMenuSubItem*>(FMainMenuBar->ItemLinks()->GetItem(0)->GetItem());
  if (!Item) return;
  FMainMenuBar->SetLockUpdate(true);
  TObject::Free(Item);
  FreeUnusedTempItems();
  FMainMenuBar->SetLockUpdate(FMDILock);
}
