#include "classlib/Component.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "classlib/Exceptions.h"

// A component that logs what it is told, keeps a reference that free notification
// clears, and reports its destruction.
class TProbe : public TComponent {
  KLV_CLASS(TProbe, TComponent)
 public:
  explicit TProbe(TComponent* AOwner) : TComponent(AOwner) {}
  TProbe(TComponent* AOwner, std::vector<std::string>* Log, const std::string& Name) : TComponent(AOwner), FLog(Log) {
    SetName(Name);
  }
  ~TProbe() override {
    if (FLog) FLog->push_back("free " + GetName());
  }
  void BeforeDestruction() override {
    if (FLog) FLog->push_back("before " + GetName());
    TComponent::BeforeDestruction();
  }
  void SetRef(TComponent* C) {
    Ref = C;
    if (C) C->FreeNotification(this);
  }
  TComponent* Ref = nullptr;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == Ref) Ref = nullptr;
    if (FLog && AComponent != this)
      FLog->push_back(GetName() + (Operation == opInsert ? " +" : " -") + AComponent->GetName());
  }

 private:
  std::vector<std::string>* FLog = nullptr;
};
KLV_CLASS_IMPL(TProbe)

namespace {

TEST(Component, OwnerFreesChildrenNewestFirstWithoutDoubleFree) {
  std::vector<std::string> Log;
  auto* Form = new TProbe(nullptr, &Log, "Form");
  auto* A = new TProbe(Form, &Log, "A");
  new TProbe(Form, &Log, "B");
  new TProbe(A, &Log, "A1");
  EXPECT_EQ(Form->ComponentCount(), 2);
  EXPECT_EQ(Form->Components(0), A);
  EXPECT_EQ(A->Owner(), Form);
  Log.clear();
  delete Form;
  // Each child is out of the list, and its siblings (with what they own) told, before
  // it is freed; B, the newest, goes first. A derived destructor runs before its own
  // children are freed.
  EXPECT_EQ(Log, (std::vector<std::string>{"free Form", "A1 -B", "A -B", "before B", "free B", "A1 -A", "before A",
                                           "free A", "before A1", "free A1"}));
}

TEST(Component, FreeRunsBeforeDestructionWhileTheObjectIsWhole) {
  std::vector<std::string> Log;
  auto* Form = new TProbe(nullptr, &Log, "Form");
  new TProbe(Form, &Log, "A");
  Log.clear();
  FreeAndNil(Form);
  EXPECT_EQ(Form, nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"before Form", "free Form", "before A", "free A"}));
}

TEST(Component, ChildFreedFirstLeavesOwnerAndTellsSiblings) {
  std::vector<std::string> Log;
  TProbe Form(nullptr, &Log, "Form");
  auto* A = new TProbe(&Form, &Log, "A");
  auto* B = new TProbe(&Form, &Log, "B");
  B->Ref = A;  // a sibling reference: the owner passes the removal on
  Log.clear();
  delete A;
  EXPECT_EQ(Form.ComponentCount(), 1);
  EXPECT_EQ(Form.Components(0), B);
  EXPECT_EQ(B->Ref, nullptr);
  EXPECT_EQ(Log, (std::vector<std::string>{"free A", "B -A", "Form -A"}));
  EXPECT_EQ(B->GetComponentIndex(), 0);
}

TEST(Component, FreeNotificationAcrossOwnersClearsReferences) {
  auto* FormA = new TProbe(nullptr, nullptr, "FormA");
  auto* FormB = new TProbe(nullptr, nullptr, "FormB");
  auto* Images = new TProbe(FormA, nullptr, "Images");
  auto* Tree = new TProbe(FormB, nullptr, "Tree");
  Tree->SetRef(Images);
  Images->SetRef(Tree);
  EXPECT_TRUE(Tree->ComponentState().Contains(csFreeNotification));
  delete Images;
  EXPECT_EQ(Tree->Ref, nullptr);
  EXPECT_FALSE(Tree->ComponentState().Contains(csFreeNotification));
  // The request was dropped with the freed component: destroying the rest is clean.
  delete FormA;
  delete FormB;
}

TEST(Component, RemoveFreeNotificationStopsTheCall) {
  TProbe A(nullptr), B(nullptr);
  {
    auto* C = new TProbe(nullptr);
    A.SetRef(C);
    B.SetRef(C);
    C->RemoveFreeNotification(&B);
    delete C;
  }
  EXPECT_EQ(A.Ref, nullptr);
  EXPECT_NE(B.Ref, nullptr);  // B asked not to be told, so it still holds the stale pointer
  B.Ref = nullptr;
}

TEST(Component, DroppingOneDirectionKeepsTheOther) {
  // A and B watch each other; A then stops watching B. B must still be told when A goes.
  auto* A = new TProbe(nullptr);
  auto* B = new TProbe(nullptr);
  A->SetRef(B);
  B->SetRef(A);
  B->RemoveFreeNotification(A);  // A no longer told about B
  A->Ref = nullptr;
  delete A;
  EXPECT_EQ(B->Ref, nullptr);
  delete B;
}

TEST(Component, MovingAComponentKeepsItsLinks) {
  // Moving a watcher out of its owner tells the old owner's components (opRemove), but
  // the watcher's own link must survive: it is still told when what it watches is freed.
  TComponent Form1(nullptr), Form2(nullptr);
  auto* Images = new TProbe(&Form1);
  auto* Tree = new TProbe(&Form1);
  Tree->SetRef(Images);
  Form2.InsertComponent(Tree);
  EXPECT_EQ(Tree->Ref, Images);
  delete Images;
  EXPECT_EQ(Tree->Ref, nullptr);
}

TEST(Component, NameValidationTable) {
  struct TCase {
    const char* Name;
    const char* Error;  // nullptr when accepted
  } Cases[] = {
      {"Edit1", nullptr},
      {"_x", nullptr},
      {"", nullptr},
      {"edit1", nullptr},  // only its own letter case changes
      {"1Edit", "'1Edit' is not a valid component name"},
      {"Edit 1", "'Edit 1' is not a valid component name"},
      {"Edit.1", "'Edit.1' is not a valid component name"},
      {"Button1", "A component named Button1 already exists"},
      {"BUTTON1", "A component named BUTTON1 already exists"},
  };
  TComponent Form(nullptr);
  auto* Button = new TComponent(&Form);
  Button->SetName("Button1");
  auto* Edit = new TComponent(&Form);
  Edit->SetName("Edit1");
  for (const TCase& C : Cases) {
    const std::string Before = Edit->GetName();
    try {
      Edit->SetName(C.Name);
      EXPECT_EQ(C.Error, nullptr) << C.Name;
      EXPECT_EQ(Edit->GetName(), C.Name);
      Edit->SetName("Edit1");
    } catch (const EComponentError& E) {
      ASSERT_NE(C.Error, nullptr) << C.Name;
      EXPECT_EQ(E.Message(), C.Error);
      EXPECT_EQ(Edit->GetName(), Before);  // the old name is kept
    }
  }
  EXPECT_EQ(Form.FindComponent("button1"), Button);
  EXPECT_EQ(Form.FindComponent(""), nullptr);
  EXPECT_EQ(Form.FindComponent("Nothing"), nullptr);
}

TEST(Component, InsertComponentMovesBetweenOwnersAndRefusesCycles) {
  TComponent Form1(nullptr), Form2(nullptr);
  auto* C = new TComponent(&Form1);
  C->SetName("Label1");
  auto* Other = new TComponent(&Form2);
  Other->SetName("Label1");
  EXPECT_THROW(Form2.InsertComponent(C), EComponentError);  // name taken there
  EXPECT_EQ(C->Owner(), &Form1);
  Other->SetName("Label2");
  Form2.InsertComponent(C);
  EXPECT_EQ(C->Owner(), &Form2);
  EXPECT_EQ(Form1.ComponentCount(), 0);
  EXPECT_EQ(Form2.ComponentCount(), 2);

  auto* Inner = new TComponent(C);
  EXPECT_THROW(Inner->InsertComponent(&Form2), EComponentError);
  EXPECT_THROW(C->InsertComponent(C), EComponentError);
  EXPECT_EQ(Form2.Owner(), nullptr);

  C->SetComponentIndex(0);
  EXPECT_EQ(Form2.Components(0), C);
  EXPECT_THROW(Form2.Components(2), EListError);
}

TEST(Component, VirtualConstructionWithOwnerAndState) {
  TComponent Form(nullptr);
  TComponent* C = ClassOf<TProbe>()->CreateComponent(&Form);
  EXPECT_EQ(C->ClassName(), "TProbe");
  EXPECT_EQ(C->Owner(), &Form);
  C->BeginLoading();
  EXPECT_TRUE(C->ComponentState().Contains(csLoading));
  C->Loaded();
  EXPECT_FALSE(C->ComponentState().Contains(csLoading));
  Form.Destroying();
  EXPECT_TRUE(C->ComponentState().Contains(csDestroying));
}

TEST(Component, DestroyComponentsEmptiesTheOwner) {
  std::vector<std::string> Log;
  TProbe Form(nullptr, &Log, "Form");
  new TProbe(&Form, &Log, "A");
  new TProbe(&Form, &Log, "B");
  Form.DestroyComponents();
  EXPECT_EQ(Form.ComponentCount(), 0);
  EXPECT_EQ(Log.back(), "free A");
}

// ---------------------------------------------------------------------------------------
// Persistent objects and collections

class TColumn : public TCollectionItem {
  KLV_CLASS(TColumn, TCollectionItem)
 public:
  explicit TColumn(TCollection* C) : TCollectionItem(C) {}
  int Width = 64;
  void SetWidth(int W) {
    Width = W;
    Changed(false);
  }
  void Assign(TPersistent* Source) override {
    if (auto* S = dynamic_cast<TColumn*>(Source)) {
      Width = S->Width;
      return;
    }
    TCollectionItem::Assign(Source);
  }
};
KLV_CLASS_IMPL(TColumn)

class TColumns : public TOwnedCollection {
  KLV_CLASS(TColumns, TOwnedCollection)
 public:
  explicit TColumns(TPersistent* Owner) : TOwnedCollection(Owner, ClassOf<TColumn>()) {}
  TColumn* Column(int i) const { return static_cast<TColumn*>(GetItem(i)); }
  int WholeUpdates = 0, ItemUpdates = 0;
  std::vector<std::string> Notes;

 protected:
  void Update(TCollectionItem* Item) override { ++(Item ? ItemUpdates : WholeUpdates); }
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override {
    static const char* Names[] = {"added", "extracting", "deleting"};
    Notes.push_back(std::string(Names[Action]) + " " + std::to_string(Item->GetID()));
  }
};
KLV_CLASS_IMPL(TColumns)

TEST(Collection, UpdateCountsWithAndWithoutBeginUpdate) {
  TColumns Cols(nullptr);
  Cols.Add();
  Cols.Add();
  EXPECT_EQ(Cols.WholeUpdates, 2);
  Cols.Column(1)->SetWidth(10);
  EXPECT_EQ(Cols.ItemUpdates, 1);

  Cols.WholeUpdates = Cols.ItemUpdates = 0;
  Cols.BeginUpdate();
  Cols.BeginUpdate();
  Cols.Add();
  Cols.Column(0)->SetWidth(5);
  Cols.Delete(1);
  Cols.EndUpdate();
  EXPECT_EQ(Cols.WholeUpdates + Cols.ItemUpdates, 0);  // still inside the outer pair
  Cols.EndUpdate();
  EXPECT_EQ(Cols.WholeUpdates, 1);
  EXPECT_EQ(Cols.ItemUpdates, 0);
  EXPECT_EQ(Cols.Count(), 2);

  Cols.WholeUpdates = 0;
  Cols.Clear();
  EXPECT_EQ(Cols.WholeUpdates, 1);
  EXPECT_EQ(Cols.Count(), 0);
}

TEST(Collection, IdsIndexesAndNotifications) {
  TColumns Cols(nullptr);
  TCollectionItem* A = Cols.Add();
  TCollectionItem* B = Cols.Add();
  TCollectionItem* C = Cols.Insert(0);
  EXPECT_EQ(C->GetIndex(), 0);
  EXPECT_EQ(A->GetIndex(), 1);
  EXPECT_EQ(C->GetID(), 2);
  EXPECT_EQ(Cols.FindItemID(1), B);
  EXPECT_EQ(Cols.FindItemID(7), nullptr);
  B->SetIndex(0);
  EXPECT_EQ(Cols.Items(0), B);
  B->SetIndex(99);  // clamped to the end
  EXPECT_EQ(Cols.Items(2), B);
  Cols.Notes.clear();
  Cols.Delete(0);  // C
  delete A;        // an item freed directly leaves its collection
  EXPECT_EQ(Cols.Notes, (std::vector<std::string>{"deleting 2", "extracting 2", "extracting 0"}));
  EXPECT_EQ(Cols.Count(), 1);
  EXPECT_EQ(Cols.Items(0), B);
  // IDs are never reused.
  EXPECT_EQ(Cols.Add()->GetID(), 3);
  try {
    Cols.Items(5);
    ADD_FAILURE();
  } catch (const EListError& E) {
    EXPECT_EQ(E.Message(), "List index out of bounds (5)");
  }
  EXPECT_THROW(Cols.Delete(-1), EListError);
}

TEST(Collection, AssignCopiesItemsAndRejectsStrangers) {
  TColumns From(nullptr), To(nullptr);
  static_cast<TColumn*>(From.Add())->Width = 11;
  static_cast<TColumn*>(From.Add())->Width = 22;
  To.Add();
  To.WholeUpdates = 0;
  To.Assign(&From);
  ASSERT_EQ(To.Count(), 2);
  EXPECT_EQ(To.Column(0)->Width, 11);
  EXPECT_EQ(To.Column(1)->Width, 22);
  EXPECT_EQ(To.WholeUpdates, 1);

  TComponent Comp(nullptr);
  try {
    To.Assign(&Comp);
    ADD_FAILURE();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "Cannot assign a TComponent to a TColumns");
  }
  EXPECT_EQ(To.Count(), 2);  // nothing lost
  try {
    To.Assign(nullptr);
    ADD_FAILURE();
  } catch (const EConvertError& E) {
    EXPECT_EQ(E.Message(), "Cannot assign a nil to a TColumns");
  }
}

TEST(Collection, FailedAssignKeepsTheOldItems) {
  TColumns From(nullptr), To(nullptr);
  static_cast<TColumn*>(From.Add())->Width = 11;
  new TCollectionItem(&From);  // a plain item, which a TColumn cannot copy
  static_cast<TColumn*>(To.Add())->Width = 7;
  EXPECT_THROW(To.Assign(&From), EConvertError);
  ASSERT_EQ(To.Count(), 1);
  EXPECT_EQ(To.Column(0)->Width, 7);
}

TEST(Collection, NamePaths) {
  TComponent Form(nullptr);
  Form.SetName("Form1");
  auto* Tree = new TComponent(&Form);
  Tree->SetName("Tree1");
  TColumns Cols(Tree);
  Cols.SetPropName("Columns");
  Cols.Add();
  Cols.Add();
  EXPECT_EQ(Cols.GetOwner(), Tree);
  EXPECT_EQ(Cols.GetNamePath(), "Tree1.Columns");
  EXPECT_EQ(Cols.Items(1)->GetNamePath(), "Tree1.Columns[1]");
  EXPECT_EQ(Cols.Items(1)->GetDisplayName(), "TColumn");
  TColumns Loose(nullptr);
  EXPECT_EQ(Loose.GetNamePath(), "TColumns");
}

// Items that describe themselves only once their own constructor has run.
class TNamedColumn : public TCollectionItem {
  KLV_CLASS(TNamedColumn, TCollectionItem)
 public:
  explicit TNamedColumn(TCollection* C) : TCollectionItem(C), Caption("Column") {}
  std::string GetDisplayName() const override { return Caption; }
  std::string Caption;
};
KLV_CLASS_IMPL(TNamedColumn)

class TNamedColumns : public TCollection {
 public:
  TNamedColumns() : TCollection(ClassOf<TNamedColumn>()) {}
  std::vector<std::string> Seen;

 protected:
  void Notify(TCollectionItem* Item, TCollectionNotification Action) override {
    if (Action == cnAdded) Seen.push_back("added " + Item->GetDisplayName());
  }
  void Update(TCollectionItem* Item) override {
    for (int i = 0; i < Count(); ++i) Seen.push_back("update " + Items(i)->GetDisplayName());
  }
};

TEST(Collection, AddAnnouncesTheItemOnceItIsFullyBuilt) {
  TNamedColumns Cols;
  Cols.Add();
  EXPECT_EQ(Cols.Seen, (std::vector<std::string>{"added Column", "update Column"}));
  Cols.Seen.clear();
  Cols.Insert(0);
  EXPECT_EQ(Cols.Seen, (std::vector<std::string>{"added Column", "update Column", "update Column", "update Column",
                                                 "update Column"}));
}

TEST(Collection, ItemMovesBetweenCollections) {
  TColumns A(nullptr), B(nullptr);
  TCollectionItem* Item = A.Add();
  Item->SetCollection(&B);
  EXPECT_EQ(A.Count(), 0);
  EXPECT_EQ(B.Count(), 1);
  EXPECT_EQ(Item->GetCollection(), &B);
  Item->SetCollection(nullptr);
  EXPECT_EQ(B.Count(), 0);
  delete Item;
}

}  // namespace

namespace {

// Components that keep a registry of the living ones and one reference each.
class TLiving : public TComponent {
 public:
  TLiving(TComponent* AOwner, std::set<TLiving*>* Alive) : TComponent(AOwner), FAlive(Alive) { FAlive->insert(this); }
  ~TLiving() override { FAlive->erase(this); }
  void Watch(TLiving* C) {
    if (Ref) Ref->RemoveFreeNotification(this);
    Ref = C;
    if (C) C->FreeNotification(this);
  }
  TLiving* Ref = nullptr;

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == Ref) Ref = nullptr;
  }

 private:
  std::set<TLiving*>* FAlive;
};

// Random creation, re-parenting, watching and freeing: every survivor stays in its
// owner's list and never refers to a freed component (the sanitizer build checks that
// nothing is freed twice or read after it is freed).
void RunOwnershipScenario(unsigned Seed) {
  std::set<TLiving*> Alive;
  std::mt19937 Rng(Seed);
  auto Pick = [&]() -> TLiving* {
    if (Alive.empty()) return nullptr;
    auto It = Alive.begin();
    std::advance(It, static_cast<long>(Rng() % Alive.size()));
    return *It;
  };
  for (int Step = 0; Step < 3000; ++Step) {
    switch (Rng() % 5) {
      case 0:
      case 1: new TLiving(Rng() % 3 ? Pick() : nullptr, &Alive); break;
      case 2:
        if (TLiving* C = Pick()) C->Watch(Pick());
        break;
      case 3:
        if (TLiving* C = Pick()) {
          TLiving* NewOwner = Pick();
          try {
            if (NewOwner) NewOwner->InsertComponent(C);
          } catch (const EComponentError&) {
            // would make a cycle: refused, nothing changed
          }
        }
        break;
      case 4:
        if (TLiving* C = Pick()) TObject::Free(C);
        break;
    }
    for (TLiving* C : Alive) {
      if (C->Ref) {
        ASSERT_TRUE(Alive.count(C->Ref)) << "step " << Step;
      }
      if (C->Owner()) {
        ASSERT_GE(C->GetComponentIndex(), 0) << "step " << Step;
      }
    }
  }
  // Free the roots; their trees go with them.
  std::vector<TLiving*> Roots;
  for (TLiving* C : Alive)
    if (!C->Owner()) Roots.push_back(C);
  for (TLiving* C : Roots) TObject::Free(C);
  EXPECT_TRUE(Alive.empty());
}

TEST(Component, RandomOwnershipAndWatchingKeepsReferencesValid) {
  for (unsigned Seed = 1; Seed <= 24; ++Seed) {
    SCOPED_TRACE(Seed);
    RunOwnershipScenario(Seed);
  }
}

}  // namespace

namespace {

// Many components watching one, dropped and asked again in a mixed order: when it goes
// they are told newest request first, exactly as a plain list in request order says.
TEST(Component, ManyWatchersAreToldInRequestOrderAfterDropsAndReturns) {
  std::vector<std::string> Log;
  auto* Shared = new TProbe(nullptr, nullptr, "Shared");
  std::vector<std::unique_ptr<TProbe>> Watchers;
  std::vector<TProbe*> Expected;  // request order
  for (int I = 0; I < 200; ++I) {
    Watchers.push_back(std::make_unique<TProbe>(nullptr, &Log, "W" + std::to_string(I)));
    Watchers.back()->SetRef(Shared);
    Expected.push_back(Watchers.back().get());
  }
  std::mt19937 Rng(7);
  for (int Step = 0; Step < 600; ++Step) {
    TProbe* W = Watchers[Rng() % Watchers.size()].get();
    auto It = std::find(Expected.begin(), Expected.end(), W);
    if (It != Expected.end()) {
      Shared->RemoveFreeNotification(W);
      Expected.erase(It);
    } else {
      Shared->FreeNotification(W);
      Shared->FreeNotification(W);  // asking twice is asking once
      Expected.push_back(W);
    }
  }
  Log.clear();
  delete Shared;
  std::vector<std::string> Want;
  for (auto It = Expected.rbegin(); It != Expected.rend(); ++It) Want.push_back((*It)->GetName() + " -Shared");
  EXPECT_EQ(Log, Want);
  for (TProbe* W : Expected) EXPECT_EQ(W->Ref, nullptr);
  for (auto& W : Watchers) {
    W->Ref = nullptr;
    EXPECT_FALSE(W->ComponentState().Contains(csFreeNotification)) << W->GetName();
  }
}

// A component's index in its owner follows inserts, moves and removals anywhere.
TEST(Component, ComponentIndexFollowsEveryChange) {
  TComponent Form(nullptr);
  std::vector<TComponent*> Model;
  for (int I = 0; I < 50; ++I) Model.push_back(new TComponent(&Form));
  std::mt19937 Rng(3);
  for (int Step = 0; Step < 200; ++Step) {
    const size_t At = Rng() % Model.size();
    switch (Rng() % 3) {
      case 0: {
        const int32_t To = int32_t(Rng() % Model.size());
        Model[At]->SetComponentIndex(To);
        TComponent* C = Model[At];
        Model.erase(Model.begin() + std::ptrdiff_t(At));
        Model.insert(Model.begin() + To, C);
        break;
      }
      case 1:
        TObject::Free(Model[At]);
        Model.erase(Model.begin() + std::ptrdiff_t(At));
        break;
      default: Model.push_back(new TComponent(&Form)); break;
    }
    ASSERT_EQ(Form.ComponentCount(), int32_t(Model.size()));
    for (size_t I = 0; I < Model.size(); ++I) {
      ASSERT_EQ(Form.Components(int32_t(I)), Model[I]) << "step " << Step;
      ASSERT_EQ(Model[I]->GetComponentIndex(), int32_t(I)) << "step " << Step;
    }
  }
}

}  // namespace
