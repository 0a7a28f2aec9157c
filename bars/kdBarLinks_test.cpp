// Item links: effective values and overrides, derived lists, group separators over hidden
// links, usage counting and recent order, loaded state, events.
#include "bars/kdBarLinks.h"

#include <gtest/gtest.h>

#include <vector>

#include "bars/BarsTestUtil.h"

namespace {

using namespace klv::bars::testutil;

// GoogleTest builds a new fixture for each test, so every test starts with its own bar T. Links,
// Shown and Recent turn list orders into strings of captions, which lets one comparison check both
// membership and order.
class LinkTest : public BarTest {
 protected:
  void SetUp() override {
    BarTest::SetUp();
    T = Bar("T");
  }
  // Links to n new buttons named "0", "1", ...
  std::vector<TkdBarItemLink*> Links(int N) {
    std::vector<TkdBarItemLink*> R;
    // Caption, creation order and collection index are the same number, so "201" reads as link
    // indexes. This holds up to ten links; from "10" on a caption takes two characters.
    for (int I = 0; I < N; ++I) R.push_back(Link(T, Button(std::to_string(I))));
    return R;
  }
  std::string Shown() const {
    std::string S;
    for (int32_t I = 0; I < T->ItemLinks()->GetShownItemCount(); ++I)
      S += T->ItemLinks()->GetShownItem(I)->GetCaption();
    return S;
  }
  // Unlike Shown, this walks the whole order of use, so links that are hidden or beyond the recent
  // item count appear too.
  std::string Recent() const {
    std::string S;
    for (int32_t I = 0; I < T->ItemLinks()->GetRecentCount(); ++I) S += T->ItemLinks()->GetRecentItem(I)->GetCaption();
    return S;
  }
  TkdBar* T = nullptr;
};

TEST_F(LinkTest, EffectiveValuesAndOverrides) {
  TkdBarButton* B = Button("Item");
  B->SetPaintStyle(psCaptionGlyph);
  TkdBarItemLink* L = Link(T, B);
  EXPECT_EQ(L->GetCaption(), "Item");
  EXPECT_EQ(L->GetGlyph(), B->GetGlyph());
  EXPECT_EQ(L->GetPaintStyle(), psCaptionGlyph);
  EXPECT_EQ(L->GetWidth(), 0);

  // Each setter below also adds its flag to the user-defined set, which is why the set holds all
  // four although SetUserDefine was not called yet.
  L->SetUserCaption("Here");
  TBitmap G;
  G.SetSize(4, 4);
  L->SetUserGlyph(&G);
  L->SetUserPaintStyle(psCaption);
  L->SetUserWidth(5);
  EXPECT_EQ(L->GetCaption(), "Here");
  EXPECT_EQ(L->GetGlyph(), L->GetUserGlyph());
  EXPECT_EQ(L->GetPaintStyle(), psCaption);
  EXPECT_EQ(L->GetUserWidth(), 20) << "widths below 20 become 20";
  EXPECT_EQ(L->GetUserDefine(), (TkdBarUserDefines{udCaption, udGlyph, udPaintStyle, udWidth}));

  // Taking a flag out of the set also resets its value: the glyph object stays but becomes empty,
  // the style returns to psStandard and the width to 0, below the minimum of 20 that SetUserWidth
  // applies.
  L->SetUserDefine({udCaption});
  EXPECT_EQ(L->GetUserCaption(), "Here");
  EXPECT_TRUE(L->GetUserGlyph()->GetEmpty());
  EXPECT_EQ(L->GetUserPaintStyle(), psStandard);
  EXPECT_EQ(L->GetUserWidth(), 0);
  L->SetUserDefine({});
  EXPECT_EQ(L->GetUserCaption(), "");
  EXPECT_EQ(L->GetCaption(), "Item");
}

TEST_F(LinkTest, DerivedListsFollowVisibilityAndReadersCheckTheirIndex) {
  auto L = Links(4);
  TkdBarItemLinks* C = T->ItemLinks();
  EXPECT_EQ(Shown(), "0123");
  // Two ways to hide: the link's own flag leaves link 1 available but not visible, while ivNever
  // on the item takes link 2 out of the available list as well. Available is then 0, 1, 3 and
  // visible 0, 3.
  L[1]->SetVisible(false);
  L[2]->GetItem()->SetVisible(ivNever);
  EXPECT_EQ(C->GetAvailableItemCount(), 3);
  EXPECT_EQ(C->GetVisibleItemCount(), 2);
  EXPECT_EQ(Shown(), "03");
  EXPECT_EQ(L[1]->GetAvailableIndex(), 1);
  EXPECT_EQ(L[1]->GetVisibleIndex(), -1);
  EXPECT_EQ(L[3]->GetShownIndex(), 1);
  // 2 equals the visible and shown counts here, so it tests the first index past the end.
  for (int32_t Bad : {-1, 2, 100}) {
    EXPECT_EQ(C->GetShownItem(Bad), nullptr) << Bad;
    EXPECT_EQ(C->GetVisibleItem(Bad), nullptr) << Bad;
  }
  EXPECT_EQ(C->GetAvailableItem(3), nullptr);
  EXPECT_EQ(C->GetItem(4), nullptr);
  EXPECT_EQ(C->GetRecentItem(-1), nullptr);

  // A link without item is in no derived list.
  TkdBarItemLink* Empty = C->Add();
  EXPECT_EQ(Empty->GetAvailableIndex(), -1);
  // The order of use holds every link of the collection: the four with items, hidden or not, and
  // the empty one.
  EXPECT_EQ(C->GetRecentCount(), 5);
}

TEST_F(LinkTest, SeparatorSurvivesOverHiddenLinks) {
  auto L = Links(4);
  L[0]->SetBeginGroup(true);
  L[2]->SetBeginGroup(true);
  EXPECT_FALSE(L[0]->GetBeginGroup()) << "the first shown link never begins a group";
  EXPECT_TRUE(L[2]->GetBeginGroup());
  L[2]->SetVisible(false);
  EXPECT_TRUE(L[2]->GetBeginGroup()) << "a link not shown reports its own flag";
  EXPECT_TRUE(L[3]->GetBeginGroup()) << "the separator moves to the next shown link";
  L[2]->SetBeginGroup(false);
  EXPECT_FALSE(L[3]->GetBeginGroup()) << "a hidden link's flag change reaches the next shown link";
  L[2]->SetBeginGroup(true);
  EXPECT_TRUE(L[3]->GetBeginGroup());
  // Shown again, link 2 takes its separator back, and link 3 falls back to its own stored flag,
  // which was never set.
  L[2]->SetVisible(true);
  EXPECT_FALSE(L[3]->GetBeginGroup());
  // Link 0 still stores a set flag, but link 1 is now the first shown link, and that rule wins
  // over a flag carried from a hidden link.
  L[0]->SetVisible(false);
  EXPECT_FALSE(L[1]->GetBeginGroup());
}

TEST_F(LinkTest, ClearRemovesLinksNotItems) {
  auto L = Links(3);
  TkdBarItem* Item = L[0]->GetItem();
  const int32_t Items = Manager->GetItemCount();
  T->ItemLinks()->Clear();
  EXPECT_EQ(T->ItemLinks()->Count(), 0);
  EXPECT_EQ(T->ItemLinks()->GetRecentCount(), 0);
  EXPECT_EQ(Manager->GetItemCount(), Items);
  EXPECT_EQ(Item->GetLinkCount(), 0);
}

TEST_F(LinkTest, RecentOrderAndUsage) {
  auto L = Links(3);
  EXPECT_EQ(Recent(), "012") << "new links are appended";
  EXPECT_EQ(L[0]->UseCount, Manager->CalcInitialUseCount());
  L[2]->MarkUsed(true);
  EXPECT_EQ(Recent(), "201");
  EXPECT_EQ(L[2]->UseCount, 21);
  L[2]->SendToBack();
  EXPECT_EQ(Recent(), "012");
  // Clearing the flag drops the use count to 0 and moves the link to the back: "012" becomes
  // "120".
  L[0]->SetMostRecentlyUsed(false);
  EXPECT_EQ(L[0]->UseCount, 0);
  EXPECT_EQ(Recent(), "120");
  // An index past the end is limited to the last place: "120" becomes "201".
  L[1]->SetRecentIndex(99);
  EXPECT_EQ(Recent(), "201");
  // Copying usage takes the place as well as the count: link 1 moves to index 0, where link 2
  // stood, and pushes it back.
  L[1]->CopyUsage(L[2]);
  EXPECT_EQ(L[1]->UseCount, L[2]->UseCount);
  EXPECT_EQ(Recent(), "120");
}

TEST_F(LinkTest, CalcRecentItemCount) {
  auto L = Links(4);
  TkdBarItemLinks* C = T->ItemLinks();
  EXPECT_EQ(C->CalcRecentItemCount(), -1) << "equal use counts show everything";
  struct Row {
    std::vector<int> UseCounts;  // in recent order, positions 0..3
    int Expected;
  };
  // Threshold = min + (max - min) * 5 / 100 with the default 95 percent.
  const Row Rows[] = {{{100, 100, 0, 0}, 2}, {{100, 0, 0, 0}, 1}, {{100, 0, 0, 100}, -1}, {{0, 0, 0, 100}, -1}};
  for (const Row& R : Rows) {
    // The counts are written directly because MarkUsed would also reorder the links.
    for (int I = 0; I < 4; ++I) C->GetRecentItem(I)->UseCount = R.UseCounts[static_cast<size_t>(I)];
    EXPECT_EQ(C->CalcRecentItemCount(), R.Expected) << R.UseCounts[0] << R.UseCounts[1] << R.UseCounts[2];
  }
  C->SetRecentItemCount(2);
  EXPECT_EQ(C->GetShownItemCount(), 2);
  C->SetRecentItemCount(0);
  EXPECT_EQ(C->GetShownItemCount(), 0) << "a count of 0 shows no entries";
  // Brings back the 2 that was in force before the 0.
  C->RestoreRecentItemCount();
  EXPECT_EQ(C->GetShownItemCount(), 2);

  Manager->SetStyle(bmsStandard);
  EXPECT_EQ(C->CalcRecentItemCount(), -1) << "the standard look has no personalized menus";
  C->SetRecentItemCount(1);
  EXPECT_EQ(C->GetShownItemCount(), 4);
}

TEST_F(LinkTest, RecentItemsShownInCollectionOrder) {
  auto L = Links(4);
  // The order goes from "0123" to "3012" and then to "1302", so a count of 2 admits links 1 and 3.
  L[3]->MarkUsed(true);
  L[1]->MarkUsed(true);
  EXPECT_EQ(Recent(), "1302");
  T->ItemLinks()->SetRecentItemCount(2);
  EXPECT_EQ(Shown(), "13");
}

TEST_F(LinkTest, ApplyLoadedStateAndCompact) {
  auto L = Links(4);
  L[3]->LoadedRecentIndex = 0;
  L[3]->LoadedUseCount = 7;
  L[0]->LoadedRecentIndex = 1;
  L[0]->LoadedUseCount = 5;
  T->ItemLinks()->ApplyLoadedState();
  EXPECT_EQ(Recent().substr(0, 2), "30");
  EXPECT_EQ(L[3]->UseCount, 7);
  // Applying uses up the loaded index; -1 is also the value of a link for which nothing was
  // loaded.
  EXPECT_EQ(L[3]->LoadedRecentIndex, -1);

  // Hiding sends a link to the back: "3012" becomes "0123", then "0231" after link 1. Moving link
  // 3 to index 0 gives "3021", with a hidden link ahead of visible ones for the compaction to sort
  // out.
  L[3]->SetVisible(false);  // to the back
  L[1]->SetVisible(false);
  L[3]->SetRecentIndex(0);
  EXPECT_EQ(Recent(), "3021");
  T->ItemLinks()->CompactRecentOrder();
  EXPECT_EQ(Recent(), "0231") << "visible links first, each group in its order";
}

TEST_F(LinkTest, EventsOfLinks) {
  std::vector<std::string> Log;
  Manager->OnItemLinkAdd = TkdBarItemLinkEvent([&](TkdBarManager*, TkdBarItemLink*) { Log.push_back("add"); });
  Manager->OnItemLinkChange = TkdBarItemLinkEvent([&](TkdBarManager*, TkdBarItemLink*) { Log.push_back("change"); });
  Manager->OnItemLinkDelete = TkdBarItemLinkEvent([&](TkdBarManager*, TkdBarItemLink*) { Log.push_back("delete"); });
  TkdBarItemLink* L = T->ItemLinks()->Add();
  L->SetItem(Button("b"));
  L->SetBeginGroup(true);
  TObject::Free(L);
  // The two changes come from SetItem and SetBeginGroup; freeing the link reports only the delete.
  EXPECT_EQ(Log, (std::vector<std::string>{"add", "change", "change", "delete"}));
  Log.clear();
  Manager->BeginLoading();
  T->ItemLinks()->Add();
  Manager->Loaded();
  EXPECT_TRUE(Log.empty()) << "no add events while loading";
}

TEST_F(LinkTest, SettingNoItemFreesTheLink) {
  auto L = Links(2);
  // This frees the link, so L[0] dangles from here on and the checks go through the collection.
  L[0]->SetItem(nullptr);
  EXPECT_EQ(T->ItemLinks()->Count(), 1);
  EXPECT_EQ(Shown(), "1");
}

TEST_F(LinkTest, AnItemCannotShowItself) {
  TkdBarButton* Owner = Button("owner");
  // The button owns this collection, so a link in it to the same button would make the item
  // contain itself.
  TkdBarItemLinks Sub(Manager, Owner);
  TkdBarItemLink* L = Sub.Add();
  try {
    L->SetItem(Owner);
    FAIL() << "a recursive link was accepted";
  } catch (const Exception& E) {
    EXPECT_STREQ(E.what(), "You cannot create recursive subitems");
  }
  // The refusal leaves nothing half done: the link has no item and the button has no link
  // registered.
  EXPECT_EQ(L->GetItem(), nullptr);
  EXPECT_EQ(Owner->GetLinkCount(), 0);
}

TEST_F(LinkTest, AssignCopiesLinksWithTheirState) {
  auto L = Links(3);
  L[1]->SetBeginGroup(true);
  L[2]->SetVisible(false);
  L[0]->SetUserCaption("First");
  TkdBar* Copy = Bar("Copy");
  Copy->ItemLinks()->Assign(T->ItemLinks());
  // Stops the test on a wrong count, since GetItem returns null past the end and the lines below
  // dereference it.
  ASSERT_EQ(Copy->ItemLinks()->Count(), 3);
  EXPECT_EQ(Copy->ItemLinks()->GetItem(0)->GetCaption(), "First");
  EXPECT_TRUE(Copy->ItemLinks()->GetItem(1)->GetStoredBeginGroup());
  EXPECT_FALSE(Copy->ItemLinks()->GetItem(2)->GetVisible());
  // Only links are duplicated; both bars refer to the same item.
  EXPECT_EQ(Copy->ItemLinks()->GetItem(2)->GetItem(), L[2]->GetItem());
}

}  // namespace
