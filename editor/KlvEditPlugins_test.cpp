// The plug-in base: command numbers, attaching and detaching controls, binding commands.
#include "editor/KlvEditPlugins.h"

#include <gtest/gtest.h>

#include <vector>

#include "editor/KlvCompanionTestUtil.h"

namespace {

// Records what the base class reports: controls in the order they were attached and detached, and
// the commands that reached the hook. HandleCommand is called before and after a command, so it
// notes the first call alone and a command appears once in Seen.
class TTestPlugin : public TAbstractKlvHookerPlugin {
 public:
  explicit TTestPlugin(TComponent* AOwner) : TAbstractKlvHookerPlugin(AOwner) {}
  // The base destructor detaches too, but by then a virtual call reaches the base's empty
  // EditorDetached; detaching here lets the override still run.
  ~TTestPlugin() override { DetachAll(); }
  std::vector<TCustomKlvEdit*> Attached, Detached;
  std::vector<TKlvEditorCommand> Seen;

 protected:
  void EditorAttached(TCustomKlvEdit* E) override { Attached.push_back(E); }
  void EditorDetached(TCustomKlvEdit* E) override { Detached.push_back(E); }
  void HandleCommand(TObject*, bool After, bool& Handled, TKlvEditorCommand& Command, char&, void*, void*) override {
    if (!After) Seen.push_back(Command);
  }
};

using PluginTest = KlvCompanionTest;

const TShortCut CtrlAltF11 = ShortCut(VK_F11, TShiftState{ssCtrl, ssAlt});
const TShortCut CtrlAltF12 = ShortCut(VK_F12, TShiftState{ssCtrl, ssAlt});

// After A and B the counter is 64002, so releasing 64000 is ignored and C gets 64002. Releasing C
// and then B steps the counter down to 64001, which is handed out next. The last release puts the
// counter back to 64000 for the tests that follow.
TEST(PluginCommands, NumbersComeFrom64000AndOnlyTheLastGoesBack) {
  // No plug-in of the other tests is alive, so the counter stands at its start.
  const TKlvEditorCommand A = AllocatePluginCommand(), B = AllocatePluginCommand();
  EXPECT_EQ(A, 64000);
  EXPECT_EQ(B, 64001);
  ReleasePluginCommand(A);  // not the last handed out: ignored
  const TKlvEditorCommand C = AllocatePluginCommand();
  EXPECT_EQ(C, 64002);
  ReleasePluginCommand(C);
  ReleasePluginCommand(B);
  EXPECT_EQ(AllocatePluginCommand(), 64001);
  ReleasePluginCommand(64001);
  ReleasePluginCommand(A);
  EXPECT_EQ(AllocatePluginCommand(), 64000);
  ReleasePluginCommand(64000);
}

TEST_F(PluginTest, AttachingTwiceGivesMinusOneAndNoneDetaches) {
  TTestPlugin P(nullptr);
  EXPECT_FALSE(P.HasEditorList());
  EXPECT_EQ(P.AttachEditor(Edit), 0);
  EXPECT_EQ(P.AttachEditor(Edit), -1);
  EXPECT_EQ(P.EditorCount(), 1);
  EXPECT_EQ(P.GetEditor(), Edit);
  P.SetEditor(nullptr);
  EXPECT_EQ(P.GetEditor(), nullptr);
  EXPECT_FALSE(P.HasEditorList());
  EXPECT_EQ(P.Detached, std::vector<TCustomKlvEdit*>{Edit});
  EXPECT_EQ(P.DetachEditor(Edit), -1);
}

TEST_F(PluginTest, WritingEditorReplacesOneButAddsBesideSeveral) {
  TTestPlugin P(nullptr);
  TKlvEdit* Second = NewEdit();
  TKlvEdit* Third = NewEdit();
  P.SetEditor(Edit);
  P.SetEditor(Second);  // one attached: replaced
  ASSERT_EQ(P.EditorCount(), 1);
  EXPECT_EQ(P.GetEditor(), Second);
  P.AttachEditor(Edit);
  P.SetEditor(Third);  // several attached: added
  EXPECT_EQ(P.EditorCount(), 3);
  // The list is Second, Edit, Third at this point, so Edit had index 1 and Third moves down into
  // its place.
  EXPECT_EQ(P.DetachEditor(Edit), 1);
  EXPECT_EQ(P.EditorAt(1), Third);
}

TEST_F(PluginTest, FreeingAControlDetachesItAndFreeingThePluginDetachesAll) {
  TKlvEdit* Second = NewEdit();
  {
    TTestPlugin P(nullptr);
    P.AttachEditor(Edit);
    P.AttachEditor(Second);
    // Destroying the control sends opRemove to the plug-in, whose Notification detaches it without
    // any call from the test.
    TObject::Free(Second);
    EXPECT_EQ(P.EditorCount(), 1);
    EXPECT_EQ(P.Detached, std::vector<TCustomKlvEdit*>{Second});
    P.Detached.clear();
    P.BindCommand(Edit, 64500, 0, CtrlAltF11);
    EXPECT_EQ(Edit->CommandHookCount(), 1);
    P.UnbindCommand(Edit, 64500, CtrlAltF11);
  }
  // The plug-in is gone; the control no longer points to it.
  EXPECT_EQ(Edit->CommandHookCount(), 0);
  // A hook left behind would be called here on a destroyed plug-in.
  Edit->CommandProcessor(ecChar, 'x', nullptr);
  EXPECT_EQ(Text(), "x");
}

TEST_F(PluginTest, BindCommandAppendsABindingAndHooksTheControl) {
  TTestPlugin P(nullptr);
  P.AttachEditor(Edit);
  TKlvEditKeyStrokes* Keys = Edit->GetKeystrokes();
  const int32_t Before = Keys->GetCount();
  P.BindCommand(Edit, 64500, 0, CtrlAltF11);
  ASSERT_EQ(Keys->GetCount(), Before + 1);
  EXPECT_EQ(Keys->GetItem(Keys->FindShortcut(CtrlAltF11))->GetCommand(), 64500);
  Edit->CommandProcessor(64500, 0, nullptr);
  EXPECT_EQ(P.Seen, std::vector<TKlvEditorCommand>{64500});
  // The old shortcut bound to this command: that binding moves to the new one.
  P.BindCommand(Edit, 64500, CtrlAltF11, CtrlAltF12);
  EXPECT_EQ(Keys->GetCount(), Before + 1);
  EXPECT_EQ(Keys->FindShortcut(CtrlAltF11), -1);
  EXPECT_GE(Keys->FindShortcut(CtrlAltF12), 0);
  P.UnbindCommand(Edit, 64500, CtrlAltF12);
  EXPECT_EQ(Keys->GetCount(), Before);
  EXPECT_EQ(Edit->CommandHookCount(), 0);
}

TEST_F(PluginTest, AnOldShortcutOfAnotherCommandIsLeftAndANewBindingAppended) {
  TTestPlugin P(nullptr);
  TKlvEditKeyStrokes* Keys = Edit->GetKeystrokes();
  P.BindCommand(Edit, 64500, 0, CtrlAltF11);
  const int32_t Before = Keys->GetCount();
  // Ctrl+Alt+F11 is bound, but to 64500 and not to 64501, so BindCommand must not move it and
  // appends an entry instead.
  P.BindCommand(Edit, 64501, CtrlAltF11, CtrlAltF12);
  EXPECT_EQ(Keys->GetCount(), Before + 1);
  EXPECT_EQ(Keys->GetItem(Keys->FindShortcut(CtrlAltF11))->GetCommand(), 64500);
  EXPECT_EQ(Keys->GetItem(Keys->FindShortcut(CtrlAltF12))->GetCommand(), 64501);
}

TEST_F(PluginTest, AShortcutBoundAlreadyRaisesAndLeavesTheKeyMap) {
  TTestPlugin P(nullptr);
  TKlvEditKeyStrokes* Keys = Edit->GetKeystrokes();
  const int32_t Before = Keys->GetCount();
  const TShortCut CtrlC = ShortCut('C', TShiftState{ssCtrl});
  ASSERT_GE(Keys->FindShortcut(CtrlC), 0);
  try {
    P.BindCommand(Edit, 64500, 0, CtrlC);
    FAIL() << "no exception";
  } catch (const EKlvKeyError& E) {
    EXPECT_EQ(E.Message(), "Shortcut already exists");
  }
  // The entry was added before its shortcut was refused, so an unchanged count shows that it was
  // deleted again. The hook count is 0 because the hook is registered after the shortcut is set.
  EXPECT_EQ(Keys->GetCount(), Before);
  EXPECT_EQ(Edit->CommandHookCount(), 0);
}

}  // namespace
