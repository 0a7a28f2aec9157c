// The editor framework: styles and controllers, stored values, validation, keys,
// layout, hot tracking, and painting from view data without an editor window.
#include "dataeditors/kdEditor.h"

#include <gtest/gtest.h>

#include "classlib/ControlsTestUtil.h"
#include "dataeditors/kdCntner.h"
#include "platform/user_testing.h"

using namespace klv::classlib::testutil;

// Rectangles are compared as text, so a failure prints the coordinates of both.
#define EXPECT_RECT(A, B) EXPECT_EQ(RectText(A), RectText(B))
namespace pt = klv::platform::test;

namespace {

// An editor of the base that counts what the framework asks of it.
class TCountingEdit : public TkdInplaceEdit {
  KLV_CLASS(TCountingEdit, TkdInplaceEdit)
 public:
  using TkdInplaceEdit::TkdInplaceEdit;
  // The call is counted and then passed on, so the base still reacts to the change as usual.
  void StyleChanged() override {
    ++StyleChanges;
    TkdInplaceEdit::StyleChanged();
  }
  void AfterShow() override { ++AfterShows; }
  // The answer is a field so that a test can turn the same object into an editor without an edit
  // window, which stops RevertValue from restoring the text.
  bool IsEditClass() override { return EditClassAnswer; }
  int StyleChanges = 0;
  int AfterShows = 0;
  bool EditClassAnswer = true;
};

// The same as a standalone form control.
class TStandaloneEdit : public TCountingEdit {
  KLV_CLASS(TStandaloneEdit, TCountingEdit)
 public:
  explicit TStandaloneEdit(TComponent* AOwner) : TCountingEdit(AOwner) { InitStandalone(); }
  // The answer belongs to the class and is static, so it can be given without an instance.
  static bool IsInplaceClass() { return false; }
};

// A class with content of a fixed size (auto-size takes its width too).
class TFixedContentEdit : public TkdInplaceEdit {
  KLV_CLASS(TFixedContentEdit, TkdInplaceEdit)
 public:
  using TkdInplaceEdit::TkdInplaceEdit;
  // The 30 by 16 pixels are the content alone; an auto-sized layout adds margins and shadow around
  // them.
  static TRect GetFixedContentRect(TkdEditViewData*) { return TRect{0, 0, 30, 16}; }
};

// A container that records what its editors hand it.
class TRecordingContainer : public TCustomkdContainer {
  KLV_CLASS(TRecordingContainer, TCustomkdContainer)
 public:
  using TCustomkdContainer::TCustomkdContainer;
  bool CanEditModify() override { return AllowModify; }
  // Refusing '#' even when changes are allowed lets a test tell a rejected character from a
  // container that permits no change at all.
  bool CanEditAcceptKey(char Key) override { return AllowModify && Key != '#'; }
  // The key is recorded and left as it is, so the editor's own handling goes on with the same
  // value.
  void EditKeyDown(uint16_t& Key, TShiftState) override { Keys.push_back(Key); }
  bool AllowModify = true;
  std::vector<uint16_t> Keys;
};

}  // namespace

KLV_CLASS_IMPL(TCountingEdit)
KLV_CLASS_IMPL(TStandaloneEdit)
KLV_CLASS_IMPL(TFixedContentEdit)
KLV_CLASS_IMPL(TRecordingContainer)

class EditorTest : public ControlTest {};

// ---------------------------------------------------------------------------------------
// Styles and controllers.

TEST_F(EditorTest, NothingAssignedReportsTheBuiltInDefaults) {
  // The editor has no owner and no parent, so the style must answer without a form around it.
  TCountingEdit Edit(nullptr);
  TkdEditStyle* S = Edit.GetStyle();
  EXPECT_EQ(S->GetBorderStyle(), xbs3D);
  EXPECT_EQ(S->GetButtonStyle(), btsDefault);
  EXPECT_EQ(S->GetButtonTransparence(), ebtNone);
  EXPECT_EQ(S->GetEdges(), kdAllEdges);
  EXPECT_EQ(S->GetBorderColor(), clWindowFrame);
  EXPECT_FALSE(S->GetHotTrack());
  EXPECT_FALSE(S->GetShadow());
  // The defaults are answers only; reading them must not mark a value as assigned.
  EXPECT_TRUE(S->GetAssignedValues().Empty());
}

TEST_F(EditorTest, StylesInheritFromTheControllerThenTheDefaultController) {
  // Own is declared before Edit and so destroyed after it, which keeps the controller alive as
  // long as the editor linked to it.
  TkdEditStyleController Own(nullptr);
  TCountingEdit Edit(nullptr);
  TkdEditStyle* S = Edit.GetStyle();
  Own.SetBorderStyle(xbsFlat);
  EXPECT_EQ(S->GetBorderStyle(), xbs3D) << "not linked yet: the default controller";
  Edit.SetStyleController(&Own);
  EXPECT_EQ(S->GetBorderStyle(), xbsFlat);
  // A value equal to the inherited one is still assigned, and stops following.
  S->SetBorderStyle(xbsFlat);
  EXPECT_TRUE(S->GetAssignedValues().Contains(TkdEditStyle::svBorderStyle));
  // The controller moves on to xbsSingle, but the style has its own assigned bit and keeps
  // xbsFlat.
  Own.SetBorderStyle(xbsSingle);
  EXPECT_EQ(S->GetBorderStyle(), xbsFlat);
  // Clearing the bit makes it inherited again.
  S->SetAssignedValues(TkdEditStyleValues());
  EXPECT_EQ(S->GetBorderStyle(), xbsSingle);
  // RestoreDefaults drops the style's own values, so the answer is the controller's xbsSingle and
  // not the built-in xbs3D.
  S->RestoreDefaults();
  EXPECT_EQ(S->GetBorderStyle(), xbsSingle);
}

TEST_F(EditorTest, AssigningAStyleAssignsAllSevenValues) {
  TCountingEdit A(nullptr), B(nullptr);
  A.GetStyle()->SetShadow(true);
  B.GetStyle()->Assign(A.GetStyle());
  // Only the shadow was set in A, yet all seven bits appear in B: Assign copies the effective
  // values. B's border is therefore assigned now and would no longer follow a controller.
  EXPECT_EQ(B.GetStyle()->GetAssignedValues().Count(), 7);
  EXPECT_TRUE(B.GetStyle()->GetShadow());
  EXPECT_EQ(B.GetStyle()->GetBorderStyle(), xbs3D);
  // The editor's Style property assigns too.
  TCountingEdit C(nullptr);
  C.SetStyle(A.GetStyle());
  EXPECT_EQ(C.GetStyle()->GetAssignedValues().Count(), 7);
}

TEST_F(EditorTest, ControllerChangesInsideAnUpdateReachEditorsOnce) {
  TkdEditStyleController Own(nullptr);
  TCountingEdit Edit(nullptr);
  Edit.SetStyleController(&Own);
  // Linking the controller may itself have notified the editor, so counting starts after it.
  Edit.StyleChanges = 0;
  // Three properties change between BeginUpdate and EndUpdate, and the editor hears of them once,
  // at the end. Code that sets several values should use the pair, or each change notifies by
  // itself.
  Own.BeginUpdate();
  Own.SetBorderStyle(xbsSingle);
  Own.SetShadow(true);
  Own.SetHotTrack(true);
  EXPECT_EQ(Edit.StyleChanges, 0);
  Own.EndUpdate();
  EXPECT_EQ(Edit.StyleChanges, 1);
  Own.SetShadow(true);  // unchanged: nothing
  EXPECT_EQ(Edit.StyleChanges, 1);
  Own.RestoreDefaults();
  EXPECT_EQ(Edit.StyleChanges, 2) << "restoring defaults is one update";
  EXPECT_EQ(Own.GetBorderStyle(), xbs3D);
}

TEST_F(EditorTest, TheDefaultControllerLeavesEditorsWithTheirOwnController) {
  TkdEditStyleController Own(nullptr);
  TCountingEdit Plain(nullptr), Linked(nullptr);
  Linked.SetStyleController(&Own);
  // Both counters restart after the linking, so only the change of the default controller is
  // measured.
  Plain.StyleChanges = Linked.StyleChanges = 0;
  TkdEditStyleController* D = DefaultEditStyleController();
  ASSERT_NE(D, nullptr);
  D->SetBorderStyle(xbsThick);
  EXPECT_EQ(Plain.StyleChanges, 1);
  EXPECT_EQ(Linked.StyleChanges, 0);
  EXPECT_EQ(Plain.GetStyle()->GetBorderStyle(), xbsThick);
  // Own has no border style set and answers with the built-in xbs3D; it does not pass on the
  // default controller's xbsThick. The chain ends at the editor's own controller.
  EXPECT_EQ(Linked.GetStyle()->GetBorderStyle(), xbs3D);
  // The default controller is shared by the whole program, so the border must be put back or later
  // tests that expect xbs3D would fail.
  D->RestoreDefaults();
}

TEST_F(EditorTest, AFreedControllerIsForgotten) {
  // The controller is made on the heap so that it can be freed while the editor still refers to
  // it.
  auto* Own = new TkdEditStyleController(nullptr);
  TCountingEdit Edit(nullptr);
  Edit.SetStyleController(Own);
  Own->SetShadow(true);
  EXPECT_TRUE(Edit.GetStyle()->GetShadow());
  TObject::Free(Own);
  // The editor's link is cleared when the controller goes, so the style falls back to the default
  // controller, whose shadow is off.
  EXPECT_EQ(Edit.GetStyleController(), nullptr);
  EXPECT_FALSE(Edit.GetStyle()->GetShadow());
}

TEST_F(EditorTest, OnStyleChangedNamesTheEditor) {
  TkdEditStyleController Own(nullptr);
  TCountingEdit Edit(nullptr);
  Edit.SetStyleController(&Own);
  struct TSink {
    std::vector<TObject*> Links;
    // The second argument is the one of interest: it names the editor the change was passed to.
    void Changed(TObject*, TObject* Link) { Links.push_back(Link); }
  } Sink;
  Own.OnStyleChanged = TkdStyleChangedEvent(&Sink, &TSink::Changed);
  // All edges are on by default, so reducing them to the left one is a real change and gives
  // exactly one event.
  Own.SetEdges(TkdEditEdges{edgLeft});
  ASSERT_EQ(Sink.Links.size(), 1u);
  EXPECT_EQ(Sink.Links[0], &Edit);
}

// ---------------------------------------------------------------------------------------
// Stored values, sizes, the window-description properties.

TEST_F(EditorTest, StoredValuesRecordLocallySetProperties) {
  TCountingEdit Edit(nullptr);
  EXPECT_FALSE(Edit.StoresStoredValuesProperty());
  Edit.SetReadOnly(false);  // the default value, still set locally
  EXPECT_EQ(Edit.GetStoredValues(), kdsvReadOnly);
  // The bits are checked as numbers as well, because these values are written out with the form:
  // read-only is 0x40, and alignment adds 0x01 to make 0x41.
  EXPECT_EQ(Edit.GetStoredValues(), 0x40);
  Edit.SetAlignment(taRightJustify);
  EXPECT_EQ(Edit.GetStoredValues(), 0x41);
  EXPECT_TRUE(Edit.StoresStoredValuesProperty());
  EXPECT_EQ(Edit.WriteStoredValuesProperty(), 0x41);
  // This clears the bits as well as the values, so the properties count as unset again and not as
  // set to their defaults.
  Edit.RestoreDefaults();
  EXPECT_EQ(Edit.GetStoredValues(), 0);
  EXPECT_EQ(Edit.GetAlignment(), taLeftJustify);
  EXPECT_FALSE(Edit.GetReadOnly());
}

TEST_F(EditorTest, ReadingStoredValuesReplacesTheLowEightBits) {
  TCountingEdit Edit(nullptr);
  Edit.SetStoredValues(kdsvDisplayFormat | kdsvAlignment);
  // The expression comes to 0x60. Only the low eight bits are replaced: alignment (0x01)
  // disappears, read-only (0x40) and minimum value (0x20) come in, and the display format in bit 8
  // stays.
  Edit.ReadStoredValuesProperty(0x1FF & ~0x100 & 0x60);  // read-only and min value
  EXPECT_EQ(Edit.GetStoredValues(), kdsvDisplayFormat | kdsvReadOnly | kdsvMinValue);
  EXPECT_EQ(Edit.WriteStoredValuesProperty(), 0x60) << "bit 8 is not written";
}

TEST_F(EditorTest, EffectiveReadOnlyIsTheLocalFlagOnlyWhenSet) {
  class TDefaultReadOnly : public TCountingEdit {
   public:
    using TCountingEdit::TCountingEdit;
    // This answer counts only as long as the read-only bit is missing from the stored values.
    bool DefaultReadOnly() override { return true; }
  } Edit(nullptr);
  EXPECT_TRUE(Edit.GetReadOnly()) << "nothing set: the default answer";
  // Storing false sets the bit, so the local false wins over a default of true. Without the bit it
  // would look the same as a property never set.
  Edit.SetReadOnly(false);
  EXPECT_FALSE(Edit.GetReadOnly());
  EXPECT_FALSE(Edit.CanModify() == false);
}

TEST_F(EditorTest, StandaloneEditorsAre121By21WithATabStop) {
  TStandaloneEdit Standalone(nullptr);
  TCountingEdit Inplace(nullptr);
  EXPECT_EQ(Standalone.GetWidth(), 121);
  EXPECT_EQ(Standalone.GetHeight(), 21);
  EXPECT_TRUE(Standalone.GetTabStop());
  EXPECT_FALSE(Standalone.IsInplace());
  EXPECT_FALSE(Inplace.GetTabStop());
  EXPECT_TRUE(Inplace.IsInplace());
  // "Height" is written only when the editor does not auto-size; in-place editors never do.
  EXPECT_FALSE(Standalone.StoresHeightProperty());
  EXPECT_TRUE(Inplace.StoresHeightProperty());
  Standalone.SetAutoSize(false);
  EXPECT_TRUE(Standalone.StoresHeightProperty());
  Standalone.ReadHeightProperty(40);
  EXPECT_EQ(Standalone.WriteHeightProperty(), 40);
}

TEST_F(EditorTest, AutoHeightIsTheFontHeightPlusBordersAndMargins) {
  auto Form = PlainForm();
  auto* Edit = new TStandaloneEdit(Form.get());
  Edit->SetParent(Form.get());
  Edit->GetFont()->SetSize(8);
  // The height is deliberately wrong, so the final check fails unless UpdateFrameAndRegion really
  // sizes the editor.
  Edit->SetHeight(50);
  Edit->HandleNeeded();
  Edit->UpdateFrameAndRegion();
  std::unique_ptr<TkdEditViewData> VD = Edit->CreateViewData(false);
  // The text height is measured independently of the editor, with the font from the view data. The
  // previous font is selected back before the screen DC is released.
  const int32_t Text = [&] {
    HDC DC = GetDC(nullptr);
    HGDIOBJ Old = SelectObject(DC, VD->Font);
    TEXTMETRICA TM{};
    GetTextMetricsA(DC, &TM);
    SelectObject(DC, Old);
    ReleaseDC(nullptr, DC);
    return TM.tmHeight;
  }();
  // With a text height of 13 and 1-pixel system borders this is 13 + 2 + 2 + 4 = 21.
  EXPECT_EQ(Edit->GetHeight(), Text + 2 * GetSystemMetrics(SM_CYBORDER) + 2 + 4);
  // The fixed number is checked only where the system's font and border have these sizes.
  if (Text == 13 && GetSystemMetrics(SM_CYBORDER) == 1) EXPECT_EQ(Edit->GetHeight(), 21);
  // In-place editors never size themselves; their class answers 3 more than the text.
  auto* Inplace = new TCountingEdit(Form.get());
  EXPECT_EQ(EditClassOps(TCountingEdit::StaticClass())->GetAutoHeight(Inplace->CreateViewData(false).get()), Text + 3);
  Inplace->SetParent(Form.get());
  // The height of 50 is far from the text height plus 3, so any self-sizing would show in the last
  // check.
  Inplace->SetBounds(0, 40, 100, 50);
  Inplace->HandleNeeded();
  Inplace->UpdateFrameAndRegion();
  EXPECT_EQ(Inplace->GetHeight(), 50);
}

// ---------------------------------------------------------------------------------------
// Validation and reverting.

TEST_F(EditorTest, RejectedInputRaisesWithTheDefaultTextAndKeepsTheValue) {
  TCountingEdit Edit(nullptr);
  struct TRejecter {
    int Calls = 0;
    std::string Seen;
    void Validate(TObject*, std::string& Text, bool& Accept) {
      ++Calls;
      // The text is saved before the handler could alter it, which shows that the default message
      // is already there when the event is raised.
      Seen = Text;
      Accept = false;
    }
  } R;
  Edit.OnValidate = TkdEditValidateEvent(&R, &TRejecter::Validate);
  Edit.SetText("abc");
  Edit.ValidateEdit();
  EXPECT_EQ(R.Calls, 0) << "not modified: no validation";
  // Validation has two gates: the editor must be modified, and no lock may be held. Each is tested
  // by itself before the event is let through.
  Edit.SetModified(true);
  Edit.LockValidation();
  Edit.ValidateEdit();
  EXPECT_EQ(R.Calls, 0) << "locked: no validation";
  Edit.UnlockValidation();
  // BeepCount keeps running through the program, so only the difference is compared.
  const int Beeps = pt::BeepCount();
  try {
    Edit.ValidateEdit();
    ADD_FAILURE() << "no exception";
  } catch (const EkdEditInvalidInput& E) {
    EXPECT_STREQ(E.what(), "Invalid input value. Use escape key to abandon changes");
  }
  EXPECT_EQ(R.Seen, "Invalid input value. Use escape key to abandon changes");
  EXPECT_EQ(pt::BeepCount(), Beeps + 1);
  // A rejected value stays in the editor and the modified flag stays set, so the user can correct
  // it and the next ValidateEdit checks it again.
  EXPECT_EQ(Edit.GetText(), "abc");
  EXPECT_TRUE(Edit.GetModified());
}

TEST_F(EditorTest, OnValidateMayChangeTheText) {
  TCountingEdit Edit(nullptr);
  struct TRejecter {
    void Validate(TObject*, std::string& Text, bool& Accept) {
      // The changed string becomes the message of the exception; it is the error text that the
      // handler gets here, not the editor's content.
      Text = "Too long";
      Accept = false;
    }
  } R;
  Edit.OnValidate = TkdEditValidateEvent(&R, &TRejecter::Validate);
  Edit.SetModified(true);
  EXPECT_THROW(
      {
        try {
          // The inner catch checks the message and throws again, because EXPECT_THROW sees only
          // the type.
          Edit.ValidateEdit();
        } catch (const EkdEditInvalidInput& E) {
          EXPECT_STREQ(E.what(), "Too long");
          throw;
        }
      },
      EkdEditInvalidInput);
}

TEST_F(EditorTest, EscapeRevertsToTheValueTakenAtActivation) {
  auto Form = PlainForm();
  auto* Edit = new TStandaloneEdit(Form.get());
  Edit->SetParent(Form.get());
  Edit->SetText("before");
  // Activation takes the value that Escape returns to, so the text must be set before it.
  Edit->SetActive(true);
  // Unlike SetText, this stands for user input: it asks for permission to change and marks the
  // editor modified.
  Edit->SetTextByUser("after");
  EXPECT_TRUE(Edit->GetModified());
  EXPECT_EQ(Edit->GetText(), "after");
  // The message is handed to the editor directly, so the test needs neither focus nor a visible
  // form.
  Edit->Perform(WM_KEYDOWN, VK_ESCAPE, 0);
  EXPECT_EQ(Edit->GetText(), "before");
  EXPECT_FALSE(Edit->GetModified());
  // A class without an edit window does not revert.
  Edit->EditClassAnswer = false;
  Edit->SetTextByUser("again");
  Edit->RevertValue();
  EXPECT_EQ(Edit->GetText(), "again");
}

TEST_F(EditorTest, UserTextNeedsModifyPermissionButAlwaysMarksModified) {
  TCountingEdit Edit(nullptr);
  Edit.SetReadOnly(true);
  Edit.SetText("kept");
  // The read-only editor refuses the text, but the modified flag is set all the same; a caller
  // cannot take the flag as proof that the text changed.
  Edit.SetTextByUser("refused");
  EXPECT_EQ(Edit.GetText(), "kept");
  EXPECT_TRUE(Edit.GetModified());
}

// ---------------------------------------------------------------------------------------
// In-place editors and their container.

TEST_F(EditorTest, InplaceKeysGoToTheContainerAndNonModifiableEditsDropChanges) {
  auto Form = PlainForm();
  auto* Box = new TRecordingContainer(Form.get());
  Box->SetParent(Form.get());
  Box->SetBounds(0, 0, 200, 100);
  Form->Show();
  auto* Edit = new TCountingEdit(Box);
  Edit->SetParent(Box);
  // The rectangle is that of the cell. The editor grows by 2 pixels on each side because its
  // layout keeps 2 pixels for border and margin, so its inner area lands exactly on the cell: 8 +
  // 2 = 10 and 112 - 2 = 110.
  Edit->ShowEditorAt(TRect{10, 10, 110, 30});
  EXPECT_EQ(Edit->GetContainer(), Box);
  EXPECT_RECT(Edit->GetBoundsRect(), (TRect{8, 8, 112, 32})) << "inflated by 2";
  // Each row gives a key, its shift state and whether the container should receive it; the same
  // key may go either way, as Tab does with and without Alt.
  struct TCase {
    uint16_t Key;
    TShiftState Shift;
    bool ToContainer;
  } Cases[] = {{VK_RETURN, {}, true}, {VK_TAB, {}, true},    {VK_TAB, {ssAlt}, false},     {VK_UP, {}, true},
               {VK_NEXT, {}, true},   {VK_INSERT, {}, true}, {VK_INSERT, {ssCtrl}, false}, {'A', {}, false}};
  for (const TCase& C : Cases) {
    Box->Keys.clear();
    // Bit 29 of the key message's parameter says that Alt is held down.
    const LPARAM AltFlag = C.Shift.Contains(ssAlt) ? (1 << 29) : 0;
    // Key messages do not carry the state of Ctrl, so the key is really pressed. Keys is cleared
    // once more because the press itself may reach the container.
    if (C.Shift.Contains(ssCtrl)) {
      pt::KeyDown(VK_CONTROL);
      pt::PumpMessages();
      Box->Keys.clear();
    }
    Edit->Perform(C.Shift.Contains(ssAlt) ? WM_SYSKEYDOWN : WM_KEYDOWN, C.Key, AltFlag);
    // The result is taken before Ctrl is released, so messages from the release cannot count.
    const bool Handed = !Box->Keys.empty();
    if (C.Shift.Contains(ssCtrl)) {
      pt::KeyUp(VK_CONTROL);
      pt::PumpMessages();
    }
    EXPECT_EQ(Handed, C.ToContainer) << "key " << C.Key;
  }
  // Typed characters: the container decides; refused ones beep.
  const int Beeps = pt::BeepCount();
  // RecordingContainer refuses '#' although changes are allowed, so the beep comes from the
  // character alone.
  EXPECT_EQ(Edit->Perform(WM_CHAR, '#', 0), 0);
  EXPECT_EQ(pt::BeepCount(), Beeps + 1);
  // From here on even 'a' is refused, since the editor's permission depends on the container's.
  Box->AllowModify = false;
  EXPECT_FALSE(Edit->CanModify());
  EXPECT_FALSE(Edit->IsValidChar('a'));
}

TEST_F(EditorTest, TheTextChangingKeysAreConsumedWhenTheEditorMayNotChange) {
  TCountingEdit Edit(nullptr);
  struct TCase {
    uint16_t Key;
    TShiftState Shift;
    bool Changing;
  } Cases[] = {
      {'V', {ssCtrl}, true},        {'X', {ssCtrl}, true},  {VK_BACK, {}, true},          {VK_DELETE, {}, true},
      {VK_INSERT, {ssShift}, true}, {'C', {ssCtrl}, false}, {VK_INSERT, {ssCtrl}, false}, {'V', {}, false}};
  // Paste, cut and the deleting keys count as changing; copying with Ctrl+C or Ctrl+Insert does
  // not. A plain V is no changing key either, because its letter arrives separately as WM_CHAR.
  for (const TCase& C : Cases) EXPECT_EQ(Edit.IsTextChangingKey(C.Key, C.Shift), C.Changing) << C.Key;
}

TEST_F(EditorTest, ShowEditorAtRunsTheAfterShowStepOnlyWhenItAppears) {
  auto Form = PlainForm();
  auto* Box = new TRecordingContainer(Form.get());
  Box->SetParent(Form.get());
  Box->SetBounds(0, 0, 200, 100);
  Form->Show();
  auto* Edit = new TCountingEdit(Box);
  Edit->SetParent(Box);
  // The empty rectangle comes first, while the editor is still hidden, so a wrongly shown editor
  // would be noticed.
  Edit->ShowEditorAt(TRect{0, 0, 0, 0});
  EXPECT_FALSE(Edit->GetInplaceVisible()) << "an empty rectangle shows nothing";
  Edit->ShowEditorAt(TRect{10, 10, 110, 30});
  EXPECT_TRUE(Edit->GetInplaceVisible());
  EXPECT_EQ(Edit->AfterShows, 1);
  // The editor only moves here; AfterShow belongs to the step from hidden to visible.
  Edit->ShowEditorAt(TRect{10, 40, 110, 60});
  EXPECT_EQ(Edit->AfterShows, 1) << "already visible";
  Edit->HideEditor();
  EXPECT_FALSE(Edit->GetInplaceVisible());
  // The editor was hidden just before, so without the lock this call would raise the count to 2.
  // The lock is released afterwards to keep the pair balanced.
  Edit->LockImmediatePopup();
  Edit->ShowEditorAt(TRect{10, 10, 110, 30});
  EXPECT_EQ(Edit->AfterShows, 1) << "the immediate-popup lock is held";
  Edit->UnlockImmediatePopup();
  // A standalone editor ignores it.
  auto* Standalone = new TStandaloneEdit(Form.get());
  Standalone->SetParent(Form.get());
  const TRect Before = Standalone->GetBoundsRect();
  Standalone->ShowEditorAt(TRect{10, 10, 110, 30});
  EXPECT_RECT(Standalone->GetBoundsRect(), Before);
}

// ---------------------------------------------------------------------------------------
// Layout, hot tracking and painting from view data.

namespace {
// Builds view data by hand, without an editor. Fields not set here keep what NewViewData gives
// them. The brush is a system one and needs no deletion.
std::unique_ptr<TkdEditViewData> ViewData(TkdEditBorderStyle Border, bool Shadow, TkdEditEdges Edges,
                                          TRect Bounds = TRect{0, 0, 100, 24}) {
  std::unique_ptr<TkdEditViewData> VD = EditClassOps(TkdInplaceEdit::StaticClass())->NewViewData();
  VD->BorderStyle = Border;
  VD->Shadow = Shadow;
  VD->Edges = Edges;
  VD->ViewBounds = Bounds;
  VD->BorderColor = clRed;
  VD->Brush = GetSysColorBrush(COLOR_WINDOW);
  return VD;
}
}  // namespace

TEST_F(EditorTest, LayoutFromBorderShadowAndEdges) {
  // The inner rectangle stays 2 pixels inside whatever the border. A missing edge pulls the frame
  // back to it: with left and bottom only, the frame is {0, 2, 98, 24}. A shadow takes 2 pixels at
  // the right and bottom first, so 100 by 24 leaves a frame of 98 by 22 and an inner right side of
  // 96.
  struct TCase {
    const char* Name;
    TkdEditBorderStyle Border;
    bool Shadow;
    TkdEditEdges Edges;
    int32_t Width;
    TRect Inner, Frame, ShadowRect;
  } Cases[] = {
      {"3D", xbs3D, false, kdAllEdges, 2, {2, 2, 98, 22}, {0, 0, 100, 24}, {0, 0, 0, 0}},
      {"single", xbsSingle, false, kdAllEdges, 1, {2, 2, 98, 22}, {1, 1, 99, 23}, {0, 0, 0, 0}},
      {"none", xbsNone, false, kdAllEdges, 0, {2, 2, 98, 22}, {2, 2, 98, 22}, {0, 0, 0, 0}},
      {"thick shadow", xbsThick, true, kdAllEdges, 2, {2, 2, 96, 20}, {0, 0, 98, 22}, {2, 2, 100, 24}},
      {"flat left+bottom",
       xbsFlat,
       false,
       TkdEditEdges{edgLeft, edgBottom},
       2,
       {2, 2, 98, 22},
       {0, 2, 98, 24},
       {0, 0, 0, 0}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    auto VD = ViewData(C.Border, C.Shadow, C.Edges);
    TkdEditLayout L;
    TkdInplaceEdit::CalcLayout(VD.get(), false, L);
    EXPECT_EQ(L.BorderWidth, C.Width);
    EXPECT_EQ(L.ShadowSize, C.Shadow ? 2 : 0);
    EXPECT_RECT(L.InnerRect, C.Inner);
    EXPECT_RECT(L.FrameRect, C.Frame);
    EXPECT_RECT(L.ShadowRect, C.ShadowRect);
  }
}

TEST_F(EditorTest, AutoSizedLayoutTakesTheFixedContentSize) {
  std::unique_ptr<TkdEditViewData> VD = EditClassOps(TFixedContentEdit::StaticClass())->NewViewData();
  VD->Shadow = true;
  VD->ViewBounds = TRect{5, 5, 200, 200};
  TkdEditLayout L;
  // With auto-size only the top-left corner of ViewBounds counts. The right side is 5 + 30 + 4 + 2
  // = 41: content, 2 pixels at either side, then the shadow. The inner rectangle keeps the exact
  // 30 by 16.
  EditClassOps(TFixedContentEdit::StaticClass())->CalcLayout(VD.get(), true, L);
  EXPECT_RECT(L.OuterBounds, (TRect{5, 5, 5 + 30 + 4 + 2, 5 + 16 + 4 + 2}));
  EXPECT_RECT(L.InnerRect, (TRect{7, 7, 37, 23}));
}

TEST_F(EditorTest, HotTrackingRaisesOnlyThePaintedBorder) {
  TCountingEdit Edit(nullptr);
  TkdEditStyle* S = Edit.GetStyle();
  S->SetHotTrack(true);
  // Each row pairs the stored border with the one painted when hot. No button style is assigned,
  // so it follows from the painted border; thick and 3-D have nothing further to rise to.
  struct TCase {
    TkdEditBorderStyle Stored, Hot;
    TkdEditButtonViewStyle ColdButton, HotButton;
  } Cases[] = {{xbsNone, xbsFlat, btsSimple, btsFlat},
               {xbsSingle, xbsThick, btsHotFlat, bts3D},
               {xbsFlat, xbs3D, btsFlat, bts3D},
               {xbsThick, xbsThick, bts3D, bts3D},
               {xbs3D, xbs3D, bts3D, bts3D}};
  for (const TCase& C : Cases) {
    S->SetBorderStyle(C.Stored);
    // View data is a snapshot, so the mouse state has to be set before each CreateViewData.
    Edit.SetMouseInside(false);
    auto Cold = Edit.CreateViewData(false);
    EXPECT_FALSE(Cold->Selected);
    EXPECT_EQ(Cold->BorderStyle, C.Stored);
    EXPECT_EQ(Cold->ButtonStyle, C.ColdButton);
    Edit.SetMouseInside(true);
    auto Hot = Edit.CreateViewData(false);
    EXPECT_TRUE(Hot->Selected);
    EXPECT_EQ(Hot->BorderStyle, C.Hot);
    EXPECT_EQ(Hot->ButtonStyle, C.HotButton);
    EXPECT_EQ(S->GetBorderStyle(), C.Stored) << "the stored style stays";
  }
  // Button transparence: always, or when not hot for ebtInactive.
  S->SetButtonTransparence(ebtInactive);
  // The last round of the loop left the mouse inside, so the editor is hot and its button is
  // opaque.
  EXPECT_FALSE(Edit.CreateViewData(false)->ButtonTransparent);
  Edit.SetMouseInside(false);
  EXPECT_TRUE(Edit.CreateViewData(false)->ButtonTransparent);
}

TEST_F(EditorTest, ADisabledEditorPaintsInButtonColours) {
  TCountingEdit Edit(nullptr);
  Edit.SetEnabled(false);
  auto VD = Edit.CreateViewData(false);
  EXPECT_EQ(VD->BkColor, ColorToRGB(clBtnFace));
  EXPECT_EQ(VD->TextColor, ColorToRGB(clBtnShadow));
  // ViewBounds starts at 0, 0 whatever the editor's position, because painting is relative to the
  // editor itself.
  EXPECT_RECT(VD->ViewBounds, (TRect{0, 0, Edit.GetWidth(), Edit.GetHeight()}));
}

namespace {
// Paints a view data of a class into a fresh bitmap filled with a marker colour.
struct TPainted {
  TBitmap Bitmap;
  HDC DC;
  // The bitmap is filled with green first, so any pixel that is still green later was not painted.
  TPainted(int W, int H) {
    Bitmap.SetSize(W, H);
    DC = Bitmap.GetCanvas()->GetHandle();
    HBRUSH B = CreateSolidBrush(RGB(0, 255, 0));
    RECT R{0, 0, W, H};
    FillRect(DC, &R, B);
    DeleteObject(B);
  }
  COLORREF At(int X, int Y) { return GetPixel(DC, X, Y); }
};
// This must stay equal to the fill colour in TPainted and differ from every colour the tests
// expect to be painted.
constexpr COLORREF kUntouched = RGB(0, 255, 0);
}  // namespace

// The base's look over a table of border styles, edges, shadow and state, painted by the
// class from view data alone (no editor window).
TEST_F(EditorTest, ClassLevelPaintingDrawsFrameShadowAndContent) {
  // System colours are read at run time, so the expected pixels hold under any colour scheme.
  const COLORREF Window = GetSysColor(COLOR_WINDOW), Face = GetSysColor(COLOR_BTNFACE),
                 Shadow = GetSysColor(COLOR_BTNSHADOW), Highlight = GetSysColor(COLOR_BTNHIGHLIGHT),
                 Dark = GetSysColor(COLOR_3DDKSHADOW), Red = RGB(255, 0, 0);
  // In the 60 by 24 bitmap a single border runs from (1, 1) to (58, 22), so both outer corners
  // stay green while (1, 1) is red. With only the top edge, the thick line starts at x = 2 and
  // misses all three corner pixels.
  struct TCase {
    const char* Name;
    TkdEditBorderStyle Border;
    bool Shadow, Enabled;
    TkdEditEdges Edges;
    // expected pixels: top-left corner, one inside it, bottom-right frame corner, content
    COLORREF TopLeft, Inner, BottomRight, Content;
  } Cases[] = {
      {"3D", xbs3D, false, true, kdAllEdges, Shadow, Dark, Highlight, Window},
      {"3D disabled", xbs3D, false, false, kdAllEdges, Shadow, Dark, Highlight, Face},
      {"single", xbsSingle, false, true, kdAllEdges, kUntouched, Red, kUntouched, Window},
      {"thick", xbsThick, false, true, kdAllEdges, Red, Red, Red, Window},
      {"flat", xbsFlat, false, true, kdAllEdges, Shadow, Face, Highlight, Window},
      {"none", xbsNone, false, true, kdAllEdges, kUntouched, kUntouched, kUntouched, Window},
      {"thick, top only", xbsThick, false, true, TkdEditEdges{edgTop}, kUntouched, kUntouched, kUntouched, Window},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TCountingEdit Edit(nullptr);
    Edit.GetStyle()->SetBorderStyle(C.Border);
    Edit.GetStyle()->SetBorderColor(clRed);
    Edit.GetStyle()->SetEdges(C.Edges);
    Edit.GetStyle()->SetShadow(C.Shadow);
    Edit.SetEnabled(C.Enabled);
    Edit.SetBounds(0, 0, 60, 24);
    // The view data is made last, after style, state and bounds, because later changes would not
    // reach it.
    auto VD = Edit.CreateViewData(true);
    TPainted P(60, 24);
    HRGN Clip = CreateRectRgn(0, 0, 60, 24);
    // The call goes through the operations of the editor's class, as it would for a class known
    // only at run time.
    EditClassOps(Edit.ClassType())->PaintViewData(P.DC, Clip, VD.get());
    EXPECT_EQ(P.At(0, 0), C.TopLeft);
    EXPECT_EQ(P.At(1, 1), C.Inner);
    EXPECT_EQ(P.At(59, 23), C.BottomRight);
    EXPECT_EQ(P.At(30, 12), C.Content);
    // What was painted is taken out of the clip region; the 2-pixel margin of a
    // borderless editor stays for the container.
    EXPECT_FALSE(PtInRegion(Clip, 30, 12));
    // The corner stays in the region when nothing was painted there: with no border, with a single
    // border that begins at pixel 1, or when the left edge is missing.
    EXPECT_EQ(PtInRegion(Clip, 0, 0) != 0, C.Border == xbsNone || C.Border == xbsSingle || !C.Edges.Contains(edgLeft));
    DeleteObject(Clip);
  }
}

TEST_F(EditorTest, TheShadowLeavesTheCornersBesideIt) {
  TCountingEdit Edit(nullptr);
  Edit.GetStyle()->SetShadow(true);
  Edit.SetBounds(0, 0, 60, 24);
  auto VD = Edit.CreateViewData(true);
  TPainted P(60, 24);
  // The clip region is optional; with a null one the painting is the same but nothing is reported
  // back.
  TkdInplaceEdit::PaintViewData(P.DC, nullptr, VD.get());
  // The frame covers x 0 to 57 and y 0 to 21, the shadow x 2 to 59 and y 2 to 23. Column 58 and
  // row 22 are therefore the first of the shadow, while (59, 0) and (0, 23) belong to neither.
  const COLORREF Shadow = GetSysColor(COLOR_BTNSHADOW);
  EXPECT_EQ(P.At(59, 23), Shadow);
  EXPECT_EQ(P.At(58, 12), Shadow);
  EXPECT_EQ(P.At(30, 22), Shadow);
  EXPECT_EQ(P.At(59, 0), kUntouched) << "top corner beside the shadow";
  EXPECT_EQ(P.At(0, 23), kUntouched) << "bottom corner beside the shadow";
}

TEST_F(EditorTest, TheViewCursorIsTheEditorsOrByEditClass) {
  TCountingEdit Edit(nullptr);
  auto VD = Edit.CreateViewData(false);
  // Null means that the class names no cursor of its own and leaves the choice to the caller.
  EXPECT_EQ(TkdInplaceEdit::GetViewCursor(1, 1, VD.get()), nullptr) << "edit classes keep the default";
  VD->IsEditClass = false;
  EXPECT_EQ(TkdInplaceEdit::GetViewCursor(1, 1, VD.get()), CursorHandle(crArrow));
  // An assigned cursor takes the place of the arrow.
  VD->Cursor = crHandPoint;
  EXPECT_EQ(TkdInplaceEdit::GetViewCursor(1, 1, VD.get()), CursorHandle(crHandPoint));
}

TEST_F(EditorTest, TheWindowRegionFollowsShadowAndBorder) {
  auto Form = PlainForm();
  auto* Edit = new TStandaloneEdit(Form.get());
  Edit->SetParent(Form.get());
  // With auto-size on, the height of 24 could be replaced by the font's, and the corner points
  // below would be wrong.
  Edit->SetAutoSize(false);
  Edit->SetBounds(10, 10, 60, 24);
  Edit->HandleNeeded();
  // GetWindowRgn fills an existing region, so an empty one is made first.
  HRGN R = CreateRectRgn(0, 0, 0, 0);
  // ERROR is what GetWindowRgn returns for a window that has no region set.
  EXPECT_EQ(GetWindowRgn(Edit->GetHandle(), R), ERROR) << "3-D frame, no shadow: the whole window";
  // The region must follow a change of style at once; the test makes no update call in between.
  Edit->GetStyle()->SetShadow(true);
  ASSERT_NE(GetWindowRgn(Edit->GetHandle(), R), ERROR);
  EXPECT_TRUE(PtInRegion(R, 0, 0));
  EXPECT_TRUE(PtInRegion(R, 59, 23));
  EXPECT_FALSE(PtInRegion(R, 59, 0));
  EXPECT_FALSE(PtInRegion(R, 0, 23));
  Edit->GetStyle()->SetShadow(false);
  Edit->GetStyle()->SetBorderStyle(xbsSingle);
  ASSERT_NE(GetWindowRgn(Edit->GetHandle(), R), ERROR) << "a 1-pixel border shows the margin below";
  EXPECT_FALSE(PtInRegion(R, 0, 0));
  EXPECT_TRUE(PtInRegion(R, 1, 1));
  // The window's region was only copied into R, so R still belongs to the test.
  DeleteObject(R);
  // The client area lies inside the frame.
  EXPECT_EQ(Edit->GetClientWidth(), 60 - 4);
  // The border is single by now, yet 4 pixels go in each direction: a 1-pixel line and a 1-pixel
  // margin on both sides.
  EXPECT_EQ(Edit->GetClientHeight(), 24 - 4);
}

TEST_F(EditorTest, AWindowPaintsItsFrameAndContent) {
  auto Form = PlainForm(200, 100);
  auto* Edit = new TStandaloneEdit(Form.get());
  Edit->SetParent(Form.get());
  Edit->SetAutoSize(false);
  Edit->SetBounds(10, 10, 60, 24);
  Edit->GetStyle()->SetBorderStyle(xbsSingle);
  Edit->GetStyle()->SetBorderColor(clBlue);
  Edit->SetColor(clYellow);
  Form->Show();
  Pump();
  HWND H = Edit->GetHandle();
  // WindowPixel puts red in the high byte, the reverse of a COLORREF, so blue reads 0x0000FF and
  // yellow 0xFFFF00.
  EXPECT_EQ(pt::WindowPixel(H, 1, 1), 0x0000FFu);
  EXPECT_EQ(pt::WindowPixel(H, 30, 12), 0xFFFF00u);
  // The form's point (10, 10) is the editor's corner (0, 0); it must look like (5, 5), which is
  // bare form.
  EXPECT_EQ(pt::WindowPixel(Form->GetHandle(), 10, 10), pt::WindowPixel(Form->GetHandle(), 5, 5))
      << "the margin outside a 1-pixel frame shows the form";
}

TEST_F(EditorTest, TheMouseRaisesAHotTrackedFrame) {
  auto Form = PlainForm(200, 100);
  auto* Edit = new TStandaloneEdit(Form.get());
  Edit->SetParent(Form.get());
  Edit->SetAutoSize(false);
  Edit->SetBounds(20, 20, 80, 24);
  Edit->GetStyle()->SetBorderStyle(xbsSingle);
  Edit->GetStyle()->SetBorderColor(clBlue);
  Edit->GetStyle()->SetHotTrack(true);
  // A focused editor is hot too: the focus goes to another one.
  auto* Other = new TStandaloneEdit(Form.get());
  Other->SetParent(Form.get());
  Other->SetBounds(20, 60, 80, 21);
  Form->Show();
  Other->SetFocus();
  // The pointer is moved off the editor first, since a position left by an earlier test could make
  // it hot from the start.
  pt::MouseMove(150, 80);
  Pump();
  HWND H = Edit->GetHandle();
  EXPECT_FALSE(Edit->IsHot());
  // A single border: one blue line inside the 2-pixel margin.
  EXPECT_EQ(pt::WindowPixel(H, 1, 1), 0x0000FFu);
  EXPECT_NE(pt::WindowPixel(H, 0, 0), 0x0000FFu);
  const TPoint P = ScreenPoint(Edit, 10, 10);
  pt::MouseMove(P.x, P.y);
  Pump();
  EXPECT_TRUE(Edit->GetMouseInside());
  // Hot: thick, two lines from the outer edge.
  EXPECT_EQ(pt::WindowPixel(H, 0, 0), 0x0000FFu);
  EXPECT_EQ(pt::WindowPixel(H, 1, 1), 0x0000FFu);
  // Only the painted border became thick; the stored style must not change, or the frame could not
  // return when the mouse leaves.
  EXPECT_EQ(Edit->GetStyle()->GetBorderStyle(), xbsSingle);
  pt::MouseMove(150, 80);
  Pump();
  EXPECT_FALSE(Edit->GetMouseInside());
  EXPECT_NE(pt::WindowPixel(H, 0, 0), 0x0000FFu);
  // The focus makes it hot as well.
  Edit->SetFocus();
  // The pointer is still outside, so the thick frame can only come from the focus.
  Pump();
  EXPECT_EQ(pt::WindowPixel(H, 0, 0), 0x0000FFu);
}
