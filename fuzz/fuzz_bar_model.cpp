// Random operations on the command-bar model (items, links, bars, visibility, usage,
// destroying) on one form; after each one the derived lists of every link collection
// and the links between items and links must agree with the model.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bars/kdBar.h"
#include "classlib/Forms.h"

namespace {

// Nothing is printed: the trap stops the process at the failed check, and What only helps someone
// reading the call or a debugger.
[[noreturn]] void Broken(const char* What) {
  (void)What;
  __builtin_trap();
}

void Check(bool Ok, const char* What) {
  if (!Ok) Broken(What);
}

template <class T>
bool Contains(const std::vector<T*>& V, const T* X) {
  for (T* E : V)
    if (E == X) return true;
  return false;
}

// Works out the available and visible lists afresh from the links themselves, then compares them
// with the collection's own lists by count and by order. A link without an item is allowed and
// belongs in neither list.
void CheckLinks(TkdBarItemLinks* C, TkdBarManager* M) {
  std::vector<TkdBarItemLink*> Avail, Vis;
  for (int32_t I = 0; I < C->Count(); ++I) {
    TkdBarItemLink* L = C->GetItem(I);
    Check(L->GetLinks() == C, "link in another collection");
    if (TkdBarItem* Item = L->GetItem()) {
      bool Listed = false;
      for (int32_t K = 0; K < Item->GetLinkCount(); ++K) Listed |= Item->GetLink(K) == L;
      Check(Listed, "item does not list its link");
      // Designing overrides both tests: every link that has an item then counts as available and
      // as visible, whatever its own flags say.
      if (Item->IsAvailable() || M->IsDesigning()) {
        Avail.push_back(L);
        if (L->GetVisible() || M->IsDesigning()) Vis.push_back(L);
      }
    }
    if (L->GetControl()) Check(C->GetBarControl() != nullptr, "a view without window");
  }
  Check(C->GetAvailableItemCount() == static_cast<int32_t>(Avail.size()), "available count");
  for (size_t I = 0; I < Avail.size(); ++I)
    Check(C->GetAvailableItem(static_cast<int32_t>(I)) == Avail[I], "available order");
  Check(C->GetVisibleItemCount() == static_cast<int32_t>(Vis.size()), "visible count");
  for (size_t I = 0; I < Vis.size(); ++I) Check(C->GetVisibleItem(static_cast<int32_t>(I)) == Vis[I], "visible order");
  // Shown links: visible ones, in collection order; all of them unless a recent count holds.
  int32_t Prev = -1;
  for (int32_t I = 0; I < C->GetShownItemCount(); ++I) {
    TkdBarItemLink* L = C->GetShownItem(I);
    const int32_t V = C->VisibleIndexOf(L);
    // Prev starts at -1 and must rise strictly, so this also rejects a shown link that is not
    // visible (index -1) and one shown twice. Visible indices 0, 2, 5 pass; 0, 2, 2 fail.
    Check(V > Prev, "shown order");
    Prev = V;
  }
  // A negative recent count means no limit, so nothing may be held back from the shown list.
  if (C->GetRecentItemCount() < 0) Check(C->GetShownItemCount() == C->GetVisibleItemCount(), "all shown");
  // The recent order holds every link once.
  Check(C->GetRecentCount() == C->Count(), "recent count");
  for (int32_t I = 0; I < C->GetRecentCount(); ++I) {
    TkdBarItemLink* L = C->GetRecentItem(I);
    Check(L && C->IndexOf(L) >= 0, "recent link not in the collection");
    // A link has one recent index, so it cannot stand at two positions; with the equal counts
    // checked above, the recent order is a permutation of the collection.
    Check(L->GetRecentIndex() == I, "recent index");
  }
  Check(C->GetShownItem(C->GetShownItemCount()) == nullptr, "reader past the end");
  Check(C->GetVisibleItem(-1) == nullptr, "reader before the start");
}

void CheckAll(TkdBarManager* M) {
  TkdBars* Bars = M->Bars();
  int MainMenus = 0;
  for (int32_t I = 0; I < Bars->Count(); ++I) {
    TkdBar* B = Bars->GetItem(I);
    CheckLinks(B->ItemLinks(), M);
    Check(B->GetVisible() == (B->GetControl() != nullptr), "window follows visibility");
    MainMenus += B->GetIsMainMenu();
    // Looking only at earlier bars compares each pair once. Empty captions may repeat.
    for (int32_t J = 0; J < I; ++J)
      Check(B->GetCaption().empty() || Bars->GetItem(J)->GetCaption() != B->GetCaption(), "captions unique");
  }
  Check(MainMenus <= 1, "one main menu");
  // The count is known to be 0 or 1 here, so comparing it with a bool is exact.
  Check(MainMenus == (M->GetMainMenuBar() != nullptr), "main menu remembered");
  for (int32_t I = 0; I < M->GetItemCount(); ++I) {
    TkdBarItem* Item = M->GetItem(I);
    // The reverse of the test in CheckLinks: this one starts from the item and also reaches links
    // that are in no bar's collection.
    for (int32_t K = 0; K < Item->GetLinkCount(); ++K) Check(Item->GetLink(K)->GetItem() == Item, "link's item");
  }
}

struct Input {
  const uint8_t* P;
  size_t N;
  bool Empty() const { return N == 0; }
  // Past the end this gives 0, so a last step cut short still runs, with zero operands.
  uint8_t Byte() {
    if (!N) return 0;
    --N;
    return *P++;
  }
};

template <class T>
T* Pick(const std::vector<T*>& V, uint8_t B) {
  // The empty test must come first, as the remainder by a zero size is undefined. With three
  // entries, B = 7 picks index 1.
  return V.empty() ? nullptr : V[B % V.size()];
}

std::vector<TkdBarItem*> Items(TkdBarManager* M) {
  std::vector<TkdBarItem*> R;
  for (int32_t I = 0; I < M->GetItemCount(); ++I) R.push_back(M->GetItem(I));
  return R;
}

std::vector<TkdBar*> AllBars(TkdBarManager* M) {
  std::vector<TkdBar*> R;
  for (int32_t I = 0; I < M->Bars()->Count(); ++I) R.push_back(M->Bars()->GetItem(I));
  return R;
}

// The pointers are good only until the next operation frees something, so each step collects them
// anew.
std::vector<TkdBarItemLink*> AllLinks(TkdBarManager* M) {
  std::vector<TkdBarItemLink*> R;
  for (TkdBar* B : AllBars(M))
    for (int32_t I = 0; I < B->ItemLinks()->Count(); ++I) R.push_back(B->ItemLinks()->GetItem(I));
  return R;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("KLV_BACKEND", "headless", 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // Runs once, before the first form is made; the 0 keeps a backend already set in the
  // environment.
  static bool Started = (setenv("KLV_BACKEND", "headless", 0), true);
  (void)Started;
  Input In{Data, Size};
  auto* Form = new TForm(nullptr);
  auto* M = new TkdBarManager(Form);
  int Made = 0;
  for (int Steps = 0; !In.Empty() && Steps < 400; ++Steps) {
    // The modulus must match the number of cases. Changing it gives saved inputs another meaning.
    const uint8_t Op = In.Byte() % 22;
    const uint8_t A = In.Byte(), B = In.Byte();
    switch (Op) {
      case 0: {
        auto* Btn = new TkdBarButton(Form);
        Btn->SetCaption(std::string(1, static_cast<char>('a' + A % 26)));
        // A quarter of the buttons get a shortcut. B is then a multiple of 4, so B % 8 is 0 or 4
        // and the value is 0x4041 or 0x4045; case 21 tries 0x4041 to 0x4048 and can hit both.
        Btn->SetShortCut(static_cast<TkdShortCut>(B % 4 == 0 ? 0x4041 + B % 8 : 0));
        break;
      }
      case 1:
        // The item may still have links in bars; CheckAll then accepts them only if they are gone
        // or hold no item.
        if (TkdBarItem* I = Pick(Items(M), A)) TObject::Free(I);
        break;
      case 2:
        if (TkdBar* Bar = Pick(AllBars(M), A))
          if (TkdBarItem* I = Pick(Items(M), B)) Bar->ItemLinks()->Add()->SetItem(I);
        break;
      case 3:
        if (TkdBarItemLink* L = Pick(AllLinks(M), A)) TObject::Free(L);
        break;
      case 4:
        if (TkdBarItemLink* L = Pick(AllLinks(M), A)) L->SetVisible(B & 1);
        break;
      case 5:
        if (TkdBarItem* I = Pick(Items(M), A)) I->SetVisible(static_cast<TkdBarItemVisible>(B % 3));
        break;
      // Captions run Bar1 to Bar4, Bar0, then Bar1 again, so the sixth bar added can clash with
      // one still there and puts the unique caption rule to the test.
      case 6: M->Bars()->Add()->SetCaption("Bar" + std::to_string(++Made % 5)); break;
      case 7:
        // This may be the main menu bar, in which case the manager must no longer report one.
        if (TkdBar* Bar = Pick(AllBars(M), A)) TObject::Free(Bar);
        break;
      case 8:
        if (TkdBar* Bar = Pick(AllBars(M), A)) Bar->SetVisible(B & 1);
        break;
      case 9:
        if (TkdBar* Bar = Pick(AllBars(M), A)) Bar->SetDockingStyle(static_cast<TkdBarDockingStyle>(B % 5));
        break;
      case 10:
        if (TkdBarItemLink* L = Pick(AllLinks(M), A)) L->MarkUsed(B & 1);
        break;
      case 11:
        if (TkdBarItemLink* L = Pick(AllLinks(M), A)) L->SendToBack();
        break;
      case 12:
        // Gives -1 to 4, where -1 lifts the limit.
        if (TkdBar* Bar = Pick(AllBars(M), A)) Bar->ItemLinks()->SetRecentItemCount(static_cast<int32_t>(B % 6) - 1);
        break;
      case 13:
        if (TkdBarItemLink* L = Pick(AllLinks(M), A)) {
          L->SetBeginGroup(B & 1);
          (void)L->GetBeginGroup();
        }
        break;
      case 14:
        // Pick may give null, and dynamic_cast passes null through, so an empty item list needs no
        // test of its own.
        if (auto* Btn = dynamic_cast<TkdBarButton*>(Pick(Items(M), A))) {
          Btn->SetButtonStyle(static_cast<TkdBarButtonStyle>(B % 3));
          Btn->SetGroupIndex(B % 2);
          Btn->SetDown(B & 4);
        }
        break;
      case 15:
        if (TkdBar* Bar = Pick(AllBars(M), A)) Bar->SetIsMainMenu(B & 1);
        break;
      case 16: M->SetStyle(static_cast<TkdBarManagerStyle>(A % 6)); break;
      case 17:
        if (TkdBarItemLink* L = Pick(AllLinks(M), A))
          if (TkdBarItem* I = Pick(Items(M), B)) L->SetItem(I);
        break;
      case 18:
        if (TkdBar* Bar = Pick(AllBars(M), A)) Bar->ItemLinks()->Clear();
        break;
      case 19:
        M->SetCustomizing(A & 1);
        // Refreshed by hand after the switch, so CheckAll compares rebuilt lists.
        for (TkdBar* Bar : AllBars(M)) Bar->ItemLinks()->RefreshLists();
        break;
      // The lock can stay on over later steps, and the model must pass CheckAll under it too.
      case 20: M->SetLockUpdate(A & 1); break;
      case 21:
        if (TkdBar* Bar = Pick(AllBars(M), A)) {
          Bar->IsShortCut(static_cast<TkdShortCut>(0x4041 + B % 8));
          Bar->ItemLinks()->CalcRecentItemCount();
        }
        break;
    }
    CheckAll(M);
  }
  TObject::Free(Form);
  return 0;
}

// fontconfig keeps its caches for the life of the process; they are not this program's.
// Weak: where the shell's icons are linked in, their list (which names fontconfig too)
// is the program's.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }
