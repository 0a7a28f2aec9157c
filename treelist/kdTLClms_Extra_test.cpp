// The tree list's column kinds: defaults and RestoreDefaults per kind, copying, which
// setters report a change, the value conversions of the check, spin, currency, graphic and
// blob kinds through their editors, button visibility and immediate editor clicks, the
// wrapper column, the hyperlink start and the registration for the form loader.
#include "treelist/kdTLClms_Extra.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "classlib/ControlsTestUtil.h"
#include "classlib/Format.h"
#include "dataeditors/kdExEdtr_TestUtil.h"
#include "platform/ShellOpen.h"
#include "treelist/kdTL.h"

using namespace klv::classlib::testutil;

namespace kdtl_extra {

// A tree list that counts the column changes it is told of.
class TCountingTree : public TkdTreeList {
 public:
  using TkdTreeList::TkdTreeList;
  // Counts first and then forwards, so the tree still reacts to the change as usual while a test
  // reads the counter. A count greater than zero means the column told its tree something.
  void ColumnChanged(TkdTreeListColumn* Column) override {
    ++Changes;
    TkdTreeList::ColumnChanged(Column);
  }
  int Changes = 0;
};

// Fixture that gives each test a fresh form with one counting tree on it. Tests create columns
// with Column and stand-alone editors with Editor, then drive InitEditor, LoadEditor and
// StoreEditorValue by hand instead of opening a cell, so one conversion step can be checked
// without focus or mouse input.
class ExtraColumnsTest : public ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    Form = PlainForm(400, 300);
    // The form is passed as the owner, so Tree is a plain pointer that the tests do not delete.
    Tree = new TCountingTree(Form.get());
    Tree->SetParent(Form.get());
    Tree->SetBounds(0, 0, 380, 280);
  }
  // Columns take their value index in the order they are created: the first one made in a test
  // reads and writes text 0 of a node, the second text 1. Reordering Column calls therefore
  // changes which SetString index belongs to which column. The static cast relies on CreateColumn
  // making exactly the class it is given, which the defaults test checks for the kinds in the
  // table.
  template <class T>
  T* Column() {
    return static_cast<T*>(Tree->CreateColumn(T::StaticClass()));
  }
  // Makes an editor outside the tree's own editing cycle: its parent is the form and its container
  // is the tree. The settings from the column arrive with InitEditor, so a test that changes a
  // column property afterwards has to call InitEditor again before it can see the change in the
  // editor.
  template <class T>
  T* Editor() {
    auto* E = new T(Form.get());
    E->SetParent(Form.get());
    E->SetContainer(Tree);
    return E;
  }
  TOwned<TForm> Form;
  TCountingTree* Tree = nullptr;
  // Expected texts such as 2.6, 12.50 and 1,234.5 assume a point for decimals and a comma for
  // thousands, so the locale is fixed for the lifetime of the fixture.
  klv::dataeditors::testutil::TLocaleScope Locale{0x0409};
};

// ---------------------------------------------------------------------------------------
// Defaults, RestoreDefaults and Assign, one row per kind: the row checks the kind's own
// defaults, changes every one of them, and checks the changed values.

struct TKindRow {
  // Goes into the failure trace, because the same assertions run for all rows and a line number
  // alone would not tell which kind failed.
  const char* Name;
  TClass Class;
  TClass EditorClass;
  // Compared both on a new column and after RestoreDefaults, so a kind that sets its own width or
  // line count on construction must set it again when restoring.
  int32_t MinWidth, HeaderMaxLineCount;
  bool MultiLine;
  // The three steps work as a set. CheckDefaults must hold for a new column, after RestoreDefaults
  // and after Assign from a plain column. CheckChanged must hold right after Change and also on a
  // second column that was assigned from the changed one, so it should look at settings that
  // Assign copies.
  std::function<void(TkdTreeListColumn*)> CheckDefaults, Change, CheckChanged;
};

// Adapts a callback written for one column class to the common signature of the table. F is
// captured by value, so the result stays valid after the temporary lambda passed in is gone.
template <class T>
std::function<void(TkdTreeListColumn*)> As(std::function<void(T*)> F) {
  return [F](TkdTreeListColumn* C) {
    T* K = dynamic_cast<T*>(C);
    // A fatal assertion returns from this lambda, not from the test that called it. A column of
    // the wrong class is reported and F is skipped, so F can use its pointer without a null check.
    ASSERT_NE(K, nullptr);
    F(K);
  };
}

// Builds the table anew for each caller. Both the defaults test and the copy test loop over it, so
// a new kind gets both kinds of coverage from a single row.
std::vector<TKindRow> KindRows() {
  using Memo = TkdTreeListMemoColumn;
  using Date = TkdTreeListDateColumn;
  using Button = TkdTreeListButtonColumn;
  using Check = TkdTreeListCheckColumn;
  using Image = TkdTreeListImageColumn;
  using Spin = TkdTreeListSpinColumn;
  using Pick = TkdTreeListPickColumn;
  using Calc = TkdTreeListCalcColumn;
  using Link = TkdTreeListHyperLinkColumn;
  using Time = TkdTreeListTimeColumn;
  using Cur = TkdTreeListCurrencyColumn;
  using Graphic = TkdTreeListGraphicColumn;
  using MRU = TkdTreeListMRUColumn;
  using Blob = TkdTreeListBlobColumn;
  using Wrapper = TkdTreeListWrapperColumn;
  return {
      {"memo", Memo::StaticClass(), TkdInplaceTreeListMemoEdit::StaticClass(), 20, 0, true, As<Memo>([](Memo* C) {
         EXPECT_TRUE(C->GetHideScrollBars());
         EXPECT_EQ(C->GetScrollBars(), ssNone);
         EXPECT_FALSE(C->GetSelectionBar());
         EXPECT_TRUE(C->GetWantReturns());
         EXPECT_FALSE(C->GetWantTabs());
         EXPECT_TRUE(C->GetWordWrap());
       }),
       As<Memo>([](Memo* C) {
         // Two of the six memo settings are enough to show that changing, restoring and copying
         // work; a setting missing here is still checked for its starting value above.
         C->SetScrollBars(ssBoth);
         C->SetWordWrap(false);
       }),
       As<Memo>([](Memo* C) {
         EXPECT_EQ(C->GetScrollBars(), ssBoth);
         EXPECT_FALSE(C->GetWordWrap());
       })},
      {"date", Date::StaticClass(), TkdInplaceTreeListDateEdit::StaticClass(), 20, 1, false, As<Date>([](Date* C) {
         // The extra parentheses are needed because the macro would otherwise take the comma
         // inside the braces as a separator between its own arguments. The set with one element
         // further down has no comma and does without them.
         EXPECT_EQ(C->GetDateButtons(), (TDateButtons{btnToday, btnClear}));
         EXPECT_EQ(C->GetDateOnError(), deToday);
         EXPECT_FALSE(C->GetDateValidation());
         EXPECT_TRUE(C->GetSaveTime());
         EXPECT_FALSE(C->GetUseEditMask());
         EXPECT_EQ(C->GetShowButtonStyle(), sbDefault);
         // The row limit and the immediate drop-down flag are checked as defaults but not altered
         // by the next step, so this row says nothing about whether they are copied.
         EXPECT_EQ(C->GetDropDownRows(), 7);
         EXPECT_FALSE(C->GetImmediateDropDown());
         EXPECT_EQ(C->GetPopupBorder(), pbDefault);
       }),
       As<Date>([](Date* C) {
         C->SetDateButtons(TDateButtons{btnClear});
         C->SetDateOnError(deNull);
         C->SetDateValidation(true);
         C->SetSaveTime(false);
         C->SetUseEditMask(true);
         C->SetShowButtonStyle(sbAlways);
         C->SetPopupBorder(pbFlat);
       }),
       As<Date>([](Date* C) {
         EXPECT_EQ(C->GetDateButtons(), TDateButtons{btnClear});
         EXPECT_EQ(C->GetDateOnError(), deNull);
         EXPECT_TRUE(C->GetDateValidation());
         EXPECT_FALSE(C->GetSaveTime());
         EXPECT_TRUE(C->GetUseEditMask());
         EXPECT_EQ(C->GetShowButtonStyle(), sbAlways);
         EXPECT_EQ(C->GetPopupBorder(), pbFlat);
       })},
      {"button", Button::StaticClass(), TkdInplaceTreeListButtonEdit::StaticClass(), 20, 1, false,
       As<Button>([](Button* C) {
         EXPECT_FALSE(C->GetButtonOnly());
         // Fatal on purpose: the next line indexes the first button and must not run on an empty
         // collection.
         ASSERT_EQ(C->GetButtons()->GetCount(), 1);
         EXPECT_EQ(C->GetButtons()->GetItem(0)->GetKind(), bkEllipsis);
         EXPECT_EQ(C->GetEditButtonStyle(), ebsEllipsis);
         EXPECT_EQ(C->GetClickKey(), 16397);
         // The button column hands out a glyph object that is empty, whereas the check column
         // below starts with a null glyph. Code that treats both kinds alike has to allow for
         // either.
         EXPECT_TRUE(C->GetGlyph()->GetEmpty());
         EXPECT_FALSE(C->GetHideEditCursor());
       }),
       As<Button>([](Button* C) {
         C->SetButtonOnly(true);
         // The style is applied while the collection still holds its one default button, which
         // turns from bkEllipsis into bkDown. The button added next makes two, and the later check
         // expects the first of them to have kept bkDown.
         C->SetEditButtonStyle(ebsDown);
         C->GetButtons()->Add();
         C->SetClickKey(scCtrl | 'B');
         C->SetHideEditCursor(true);
       }),
       As<Button>([](Button* C) {
         EXPECT_TRUE(C->GetButtonOnly());
         // One default button plus the added one. After RestoreDefaults the defaults check wants a
         // count of 1 again, so restoring has to rebuild the collection and not merely reset the
         // first button.
         ASSERT_EQ(C->GetButtons()->GetCount(), 2);
         EXPECT_EQ(C->GetButtons()->GetItem(0)->GetKind(), bkDown);
         EXPECT_EQ(C->GetEditButtonStyle(), ebsDown);
         EXPECT_EQ(C->GetClickKey(), scCtrl | 'B');
         EXPECT_TRUE(C->GetHideEditCursor());
       })},
      {"check", Check::StaticClass(), TkdInplaceTreeListCheckEdit::StaticClass(), 16, 1, false, As<Check>([](Check* C) {
         EXPECT_FALSE(C->GetAllowGrayed());
         EXPECT_FALSE(C->GetBorder3D());
         // Without a glyph the count of 6 has no visible effect, which is why changing the count
         // alone is expected not to report a change in the setter test further down.
         EXPECT_EQ(C->GetGlyph(), nullptr);
         EXPECT_EQ(C->GetGlyphCount(), 6);
         EXPECT_EQ(C->GetShowNullFieldStyle(), nsUnchecked);
         EXPECT_EQ(C->GetValueChecked(), "True");
         EXPECT_EQ(C->GetValueGrayed(), "");
         EXPECT_EQ(C->GetValueUnchecked(), "False");
       }),
       As<Check>([](Check* C) {
         C->SetAllowGrayed(true);
         C->SetBorder3D(true);
         C->SetGlyphCount(3);
         C->SetShowNullFieldStyle(nsInactive);
         C->SetValueChecked("yes");
         C->SetValueGrayed("?");
         C->SetValueUnchecked("no");
       }),
       As<Check>([](Check* C) {
         EXPECT_TRUE(C->GetAllowGrayed());
         EXPECT_TRUE(C->GetBorder3D());
         EXPECT_EQ(C->GetGlyphCount(), 3);
         EXPECT_EQ(C->GetShowNullFieldStyle(), nsInactive);
         EXPECT_EQ(C->GetValueChecked(), "yes");
         EXPECT_EQ(C->GetValueGrayed(), "?");
         EXPECT_EQ(C->GetValueUnchecked(), "no");
       })},
      {"image", Image::StaticClass(), TkdInplaceTreeListImageEdit::StaticClass(), 16, 1, false, As<Image>([](Image* C) {
         EXPECT_EQ(C->GetAlignment(), taLeftJustify);
         EXPECT_TRUE(C->GetDefaultImages());
         EXPECT_EQ(C->GetValues()->GetCount(), 0);
         EXPECT_EQ(C->GetImages(), nullptr);
         EXPECT_FALSE(C->GetIncremental());
         EXPECT_FALSE(C->GetMultiLineText());
         EXPECT_FALSE(C->GetShowDescription());
         EXPECT_EQ(C->GetListWidth(), 0);
       }),
       As<Image>([](Image* C) {
         C->SetDefaultImages(false);
         C->GetValues()->Add("1");
         C->GetDescriptions()->Add("one");
         C->SetIncremental(true);
         C->SetMultiLineText(true);
         C->SetShowDescription(true);
         // Written as the list width but read back below through GetDropDownWidth, so the row also
         // shows that a width set explicitly becomes the width of the dropped list: 90 in, 90 out.
         C->SetListWidth(90);
       }),
       As<Image>([](Image* C) {
         EXPECT_FALSE(C->GetDefaultImages());
         // The text of a string list closes every line with CR LF, the last one included, so a
         // single entry 1 reads as 1 followed by a line end.
         EXPECT_EQ(C->GetValues()->GetTextStr(), "1\r\n");
         EXPECT_EQ(C->GetDescriptions()->GetTextStr(), "one\r\n");
         EXPECT_TRUE(C->GetIncremental());
         EXPECT_TRUE(C->GetMultiLineText());
         EXPECT_TRUE(C->GetShowDescription());
         EXPECT_EQ(C->GetDropDownWidth(), 90);
       })},
      {"spin", Spin::StaticClass(), TkdInplaceTreeListSpinEdit::StaticClass(), 20, 1, false, As<Spin>([](Spin* C) {
         EXPECT_TRUE(C->GetEditorEnabled());
         EXPECT_EQ(C->GetIncrement(), 1.0);
         // Both bounds start at 0, and this pair does not pin the value to 0: the store test
         // further down keeps the default bounds and still gets 2.6 out of the editor.
         EXPECT_EQ(C->GetMinValue(), 0.0);
         EXPECT_EQ(C->GetMaxValue(), 0.0);
         EXPECT_EQ(C->GetShowButtonStyle(), sbDefault);
         EXPECT_FALSE(C->GetUseCtrlIncrement());
         EXPECT_EQ(C->GetValueType(), vtInt);
       }),
       As<Spin>([](Spin* C) {
         C->SetEditorEnabled(false);
         C->SetIncrement(0.5);
         C->SetMinValue(-3);
         C->SetMaxValue(9);
         C->SetShowButtonStyle(sbNone);
         C->SetUseCtrlIncrement(true);
         C->SetValueType(vtFloat);
       }),
       As<Spin>([](Spin* C) {
         EXPECT_FALSE(C->GetEditorEnabled());
         EXPECT_EQ(C->GetIncrement(), 0.5);
         EXPECT_EQ(C->GetMinValue(), -3.0);
         EXPECT_EQ(C->GetMaxValue(), 9.0);
         EXPECT_EQ(C->GetShowButtonStyle(), sbNone);
         EXPECT_TRUE(C->GetUseCtrlIncrement());
         EXPECT_EQ(C->GetValueType(), vtFloat);
       })},
      {"pick", Pick::StaticClass(), TkdInplaceTreeListPickEdit::StaticClass(), 20, 1, false, As<Pick>([](Pick* C) {
         EXPECT_FALSE(C->GetDropDownListStyle());
         EXPECT_EQ(C->GetItems()->GetCount(), 0);
         EXPECT_FALSE(C->GetItemsSorted());
         EXPECT_TRUE(C->GetImmediateDropDown());
         EXPECT_FALSE(C->GetCanDeleteText());
         EXPECT_FALSE(C->GetRevertable());
       }),
       As<Pick>([](Pick* C) {
         C->SetDropDownListStyle(true);
         // Added in reverse order on purpose, so that sorting the stored list would show up in the
         // check below.
         C->GetItems()->Add("b");
         C->GetItems()->Add("a");
         C->SetItemsSorted(true);
         // The pick kind starts with immediate drop-down on, while the date and MRU rows start
         // with it off, so the changed value has to be false here and true in the MRU row.
         C->SetImmediateDropDown(false);
         C->SetCanDeleteText(true);
         C->SetRevertable(true);
       }),
       As<Pick>([](Pick* C) {
         EXPECT_TRUE(C->GetDropDownListStyle());
         // Still b before a although ItemsSorted is on: the flag leaves the column's own list in
         // the order it was filled, and code that reads Items must not expect it to be sorted.
         EXPECT_EQ(C->GetItems()->GetTextStr(), "b\r\na\r\n");
         EXPECT_TRUE(C->GetItemsSorted());
         EXPECT_FALSE(C->GetImmediateDropDown());
         EXPECT_TRUE(C->GetCanDeleteText());
         EXPECT_TRUE(C->GetRevertable());
       })},
      {"calculator", Calc::StaticClass(), TkdInplaceTreeListCalcEdit::StaticClass(), 20, 1, false,
       As<Calc>([](Calc* C) {
         EXPECT_TRUE(C->GetBeepOnError());
         EXPECT_EQ(C->GetButtonStyle(), bsStandard);
         EXPECT_EQ(C->GetPrecision(), 13);
         EXPECT_FALSE(C->GetQuickClose());
         EXPECT_FALSE(C->GetShowButtonFrame());
       }),
       As<Calc>([](Calc* C) {
         C->SetBeepOnError(false);
         C->SetButtonStyle(bsFlat);
         C->SetPrecision(8);
         C->SetQuickClose(true);
         C->SetShowButtonFrame(true);
       }),
       As<Calc>([](Calc* C) {
         EXPECT_FALSE(C->GetBeepOnError());
         EXPECT_EQ(C->GetButtonStyle(), bsFlat);
         EXPECT_EQ(C->GetPrecision(), 8);
         EXPECT_TRUE(C->GetQuickClose());
         EXPECT_TRUE(C->GetShowButtonFrame());
       })},
      {"hyperlink", Link::StaticClass(), TkdInplaceTreeListHyperLinkEdit::StaticClass(), 20, 1, false,
       As<Link>([](Link* C) {
         EXPECT_EQ(C->GetEditBackgroundColor(), TColor(16777215));
         EXPECT_EQ(C->GetEditFontColor(), TColor(16711680));
         EXPECT_FALSE(C->GetSingleClick());
         EXPECT_EQ(C->GetStartKey(), 16397);
         // The link font starts with clDefault even though the edit font colour has a definite
         // value. The two part only until SetEditFontColor is called, which writes the colour into
         // the link font as well.
         EXPECT_EQ(C->GetLinkFont()->GetColor(), clDefault);
         EXPECT_TRUE(C->GetLinkFont()->GetStyle().Contains(fsUnderline));
       }),
       As<Link>([](Link* C) {
         C->SetEditBackgroundColor(clYellow);
         C->SetEditFontColor(clRed);
         C->SetSingleClick(true);
         C->SetStartKey(VK_F5);
       }),
       As<Link>([](Link* C) {
         EXPECT_EQ(C->GetEditBackgroundColor(), clYellow);
         EXPECT_EQ(C->GetEditFontColor(), clRed);
         EXPECT_TRUE(C->GetSingleClick());
         EXPECT_EQ(C->GetStartKey(), VK_F5);
         // Follows from the edit font colour set in the step before; no setter of the font was
         // called. RestoreDefaults must therefore put the link font back to clDefault too, or the
         // second defaults check fails.
         EXPECT_EQ(C->GetLinkFont()->GetColor(), clRed);
       })},
      {"time", Time::StaticClass(), TkdInplaceTreeListTimeEdit::StaticClass(), 20, 1, false, As<Time>([](Time* C) {
         EXPECT_EQ(C->GetTimeEditFormat(), tfHourMinSec);
         EXPECT_FALSE(C->GetUseCtrlIncrement());
       }),
       As<Time>([](Time* C) {
         C->SetTimeEditFormat(tfHourMin);
         C->SetUseCtrlIncrement(true);
       }),
       As<Time>([](Time* C) {
         EXPECT_EQ(C->GetTimeEditFormat(), tfHourMin);
         EXPECT_TRUE(C->GetUseCtrlIncrement());
       })},
      {"currency", Cur::StaticClass(), TkdInplaceTreeListCurrencyEdit::StaticClass(), 20, 1, false, As<Cur>([](Cur* C) {
         // Compared with an unsigned literal because the property is unsigned, which avoids a
         // comparison of mixed signs inside the macro.
         EXPECT_EQ(C->GetDecimalPlaces(), 2u);
         // Compared with the function that derives the format and not with a fixed text, since the
         // default depends on the current format settings. IsDisplayFormatSet tells such a derived
         // format from one that was assigned.
         EXPECT_EQ(C->GetDisplayFormat(), GetCurrencyDisplayFormat());
         EXPECT_FALSE(C->IsDisplayFormatSet());
         EXPECT_EQ(C->GetMinValue(), 0.0);
         EXPECT_EQ(C->GetMaxValue(), 0.0);
         EXPECT_FALSE(C->GetUseThousandSeparator());
       }),
       As<Cur>([](Cur* C) {
         C->SetDecimalPlaces(4);
         // Assigning a format also marks it as set, and RestoreDefaults has to clear that mark as
         // well as the text.
         C->SetDisplayFormat("0.0");
         C->SetMinValue(1);
         C->SetMaxValue(5);
         C->SetUseThousandSeparator(true);
       }),
       As<Cur>([](Cur* C) {
         EXPECT_EQ(C->GetDecimalPlaces(), 4u);
         EXPECT_EQ(C->GetDisplayFormat(), "0.0");
         EXPECT_TRUE(C->IsDisplayFormatSet());
         EXPECT_EQ(C->GetMinValue(), 1.0);
         EXPECT_EQ(C->GetMaxValue(), 5.0);
         EXPECT_TRUE(C->GetUseThousandSeparator());
       })},
      {"graphic", Graphic::StaticClass(), TkdInplaceTreeListGraphicEdit::StaticClass(), 20, 0, false,
       As<Graphic>([](Graphic* C) {
         EXPECT_TRUE(C->GetCenter());
         EXPECT_EQ(C->GetCustomFilter(), "");
         EXPECT_FALSE(C->GetCustomGraphic());
         EXPECT_TRUE(C->GetDblClickActivate());
         EXPECT_EQ(C->GetGraphicTransparency(), gtDefault);
         EXPECT_TRUE(C->GetPopupToolbarPosStored());
         // The same x is expected in a graphic editor after InitEditor in the bytes test below, so
         // the column's default position is passed on and not replaced on the way.
         EXPECT_EQ(C->GetToolbarPos().x, -10000);
         EXPECT_FALSE(C->GetQuickDraw());
         EXPECT_TRUE(C->GetShadowSelection());
         EXPECT_TRUE(C->GetStretch());
       }),
       As<Graphic>([](Graphic* C) {
         C->SetCenter(false);
         C->SetCustomFilter("*.png");
         C->SetDblClickActivate(false);
         C->SetGraphicTransparency(gtOpaque);
         C->SetToolbarPos(TPoint{5, 6});
         C->SetQuickDraw(true);
         C->SetShadowSelection(false);
         C->SetStretch(false);
       }),
       As<Graphic>([](Graphic* C) {
         EXPECT_FALSE(C->GetCenter());
         EXPECT_EQ(C->GetCustomFilter(), "*.png");
         EXPECT_FALSE(C->GetDblClickActivate());
         EXPECT_EQ(C->GetGraphicTransparency(), gtOpaque);
         EXPECT_EQ(C->GetToolbarPos().x, 5);
         EXPECT_TRUE(C->GetQuickDraw());
         EXPECT_FALSE(C->GetShadowSelection());
         EXPECT_FALSE(C->GetStretch());
       })},
      {"MRU", MRU::StaticClass(), TkdInplaceTreeListMRUEdit::StaticClass(), 20, 1, false, As<MRU>([](MRU* C) {
         EXPECT_FALSE(C->GetImmediateDropDown());
         // The other tests lower this limit to 3, where it is also expected to reach the editor.
         EXPECT_EQ(C->GetMaxItemCount(), 7);
         EXPECT_TRUE(C->GetShowEllipsis());
       }),
       As<MRU>([](MRU* C) {
         C->SetImmediateDropDown(true);
         C->SetMaxItemCount(3);
         C->SetShowEllipsis(false);
         C->GetItems()->Add("x");
       }),
       As<MRU>([](MRU* C) {
         EXPECT_TRUE(C->GetImmediateDropDown());
         EXPECT_EQ(C->GetMaxItemCount(), 3);
         EXPECT_FALSE(C->GetShowEllipsis());
         EXPECT_EQ(C->GetItems()->GetTextStr(), "x\r\n");
       })},
      {"blob", Blob::StaticClass(), TkdInplaceTreeListBlobEdit::StaticClass(), 20, 1, false, As<Blob>([](Blob* C) {
         EXPECT_FALSE(C->GetAlwaysSaveText());
         EXPECT_EQ(C->GetBlobEditKind(), bekMemo);
         EXPECT_EQ(C->GetBlobPaintStyle(), bpsIcon);
         EXPECT_EQ(C->GetMaxDisplayLength(), 255);
         EXPECT_EQ(C->GetMemoScrollBars(), ssBoth);
         // On by default, so the test that leaves the blob popup with Tab has to switch it off
         // first.
         EXPECT_TRUE(C->GetMemoWantTabs());
         EXPECT_TRUE(C->GetPictureAutoSize());
         // Height and width are not just settings: the blob tests show that resizing the editor's
         // popup writes the new size back into these two properties.
         EXPECT_EQ(C->GetPopupHeight(), 140);
         EXPECT_EQ(C->GetPopupWidth(), 200);
         EXPECT_TRUE(C->GetSizeablePopup());
         EXPECT_FALSE(C->GetShowPicturePopup());
       }),
       As<Blob>([](Blob* C) {
         C->SetAlwaysSaveText(true);
         C->SetBlobEditKind(bekPict);
         C->SetBlobPaintStyle(bpsText);
         C->SetMaxDisplayLength(10);
         C->SetMemoScrollBars(ssNone);
         C->SetPopupHeight(50);
         C->SetPopupWidth(60);
         C->SetSizeablePopup(false);
       }),
       As<Blob>([](Blob* C) {
         EXPECT_TRUE(C->GetAlwaysSaveText());
         EXPECT_EQ(C->GetBlobEditKind(), bekPict);
         EXPECT_EQ(C->GetBlobPaintStyle(), bpsText);
         EXPECT_EQ(C->GetMaxDisplayLength(), 10);
         EXPECT_EQ(C->GetMemoScrollBars(), ssNone);
         EXPECT_EQ(C->GetPopupHeight(), 50);
         EXPECT_EQ(C->GetPopupWidth(), 60);
         EXPECT_FALSE(C->GetSizeablePopup());
       })},
      {"wrapper", Wrapper::StaticClass(), TkdInplaceTreeListTextEdit::StaticClass(), 20, 1, false,
       [](TkdTreeListColumn* C) { EXPECT_EQ(C->GetVertAlignment(), tlTop); },
       [](TkdTreeListColumn* C) { C->SetVertAlignment(tlCenter); },
       [](TkdTreeListColumn* C) { EXPECT_EQ(C->GetVertAlignment(), tlCenter); }},
  };
}

// Runs every row on a column of its own: starting values, change, restore, starting values again.
// Checking the changed values in between matters, because a Change step that did nothing would let
// the restore check pass without proving anything.
TEST_F(ExtraColumnsTest, EachKindStartsAndRestoresItsDefaults) {
  for (const TKindRow& K : KindRows()) {
    SCOPED_TRACE(K.Name);
    TkdTreeListColumn* C = Tree->CreateColumn(K.Class);
    // The callbacks cast to the row's class, so a wrong class ends the test here. This stops the
    // remaining rows as well, unlike the fatal checks inside the callbacks.
    ASSERT_EQ(C->ClassType(), K.Class);
    EXPECT_EQ(C->GetEditorClass(), K.EditorClass);
    EXPECT_EQ(C->GetMinWidth(), K.MinWidth);
    EXPECT_EQ(C->GetHeaderMaxLineCount(), K.HeaderMaxLineCount);
    EXPECT_EQ(C->IsMultiLine(), K.MultiLine);
    K.CheckDefaults(C);
    K.Change(C);
    K.CheckChanged(C);
    C->RestoreDefaults();
    EXPECT_EQ(C->GetMinWidth(), K.MinWidth);
    EXPECT_EQ(C->GetHeaderMaxLineCount(), K.HeaderMaxLineCount);
    K.CheckDefaults(C);
  }
}

// Covers both directions of Assign. From the same kind the base settings and the kind's own ones
// arrive; from a plain column the base settings arrive and the kind's own ones go back to their
// defaults.
TEST_F(ExtraColumnsTest, AssignCopiesAKindsOwnSettingsOnlyFromTheSameKind) {
  for (const TKindRow& K : KindRows()) {
    SCOPED_TRACE(K.Name);
    TkdTreeListColumn* Source = Tree->CreateColumn(K.Class);
    Source->SetCaption("copied");
    K.Change(Source);
    // A fresh column, so the changed values found on it can have come from Assign alone.
    TkdTreeListColumn* Same = Tree->CreateColumn(K.Class);
    Same->Assign(Source);
    K.CheckChanged(Same);
    EXPECT_EQ(Same->GetCaption(), "copied");
    // From a plain column only the base settings come over; the kind keeps its defaults.
    TkdTreeListColumn* Plain = Tree->CreateColumn();
    Plain->SetCaption("plain");
    TkdTreeListColumn* Other = Tree->CreateColumn(K.Class);
    // Changed before the assignment, so the defaults found afterwards show that Assign resets the
    // kind's own settings. A version that merely skipped them would leave the changed values in
    // place and fail.
    K.Change(Other);
    Other->Assign(Plain);
    EXPECT_EQ(Other->GetCaption(), "plain");
    K.CheckDefaults(Other);
  }
}

// The cases share their columns and run from top to bottom, so their order is part of the test.
// GlyphCount has to be tried before a glyph exists and once more after it, and the second
// assignment of the currency format is silent because the case before it already set the same
// text.
TEST_F(ExtraColumnsTest, DrawingSettersReportAChangeAndPlainSettingsDoNot) {
  auto* Check = Column<TkdTreeListCheckColumn>();
  auto* Spin = Column<TkdTreeListSpinColumn>();
  auto* Drop = Column<TkdTreeListDateColumn>();
  auto* Link = Column<TkdTreeListHyperLinkColumn>();
  auto* Cur = Column<TkdTreeListCurrencyColumn>();
  auto* Button = Column<TkdTreeListButtonColumn>();
  TBitmap Glyph;
  // One value per pixel, so the array length has to equal width times height: 2 times 2 gives 4.
  const uint32_t Px[4] = {0, 0xFFFFFF, 0, 0xFFFFFF};
  klv::classlib::SetBitmapPixels(&Glyph, 2, 2, Px);
  struct Case {
    const char* Name;
    std::function<void()> Set;
    // States whether at least one report is expected. The exact number is left open, so a setter
    // may notify the tree more than once.
    bool Reports;
  } const Cases[] = {
      {"check ValueChecked", [&] { Check->SetValueChecked("on"); }, true},
      {"check Border3D", [&] { Check->SetBorder3D(true); }, true},
      {"check AllowGrayed (editor only)", [&] { Check->SetAllowGrayed(true); }, false},
      {"check GlyphCount without a glyph", [&] { Check->SetGlyphCount(3); }, false},
      {"check Glyph", [&] { Check->SetGlyph(&Glyph); }, true},
      {"check GlyphCount with a glyph", [&] { Check->SetGlyphCount(2); }, true},
      {"spin ShowButtonStyle", [&] { Spin->SetShowButtonStyle(sbAlways); }, true},
      {"spin Increment (editor only)", [&] { Spin->SetIncrement(3); }, false},
      {"drop-down ButtonGlyph", [&] { Drop->SetButtonGlyph(&Glyph); }, true},
      {"drop-down DropDownRows (editor only)", [&] { Drop->SetDropDownRows(3); }, false},
      {"date SaveTime (editor only)", [&] { Drop->SetSaveTime(false); }, false},
      {"hyperlink EditFontColor", [&] { Link->SetEditFontColor(clRed); }, true},
      {"hyperlink StartKey (editor only)", [&] { Link->SetStartKey(VK_F3); }, false},
      {"currency DisplayFormat", [&] { Cur->SetDisplayFormat("0.000"); }, true},
      {"currency same DisplayFormat", [&] { Cur->SetDisplayFormat("0.000"); }, false},
      {"currency DecimalPlaces (editor only)", [&] { Cur->SetDecimalPlaces(3); }, false},
      {"button EditButtonStyle", [&] { Button->SetEditButtonStyle(ebsGlyph); }, true},
      {"button a button added", [&] { Button->GetButtons()->Add(); }, true},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Cleared directly before the setter, because creating the columns and running the earlier
    // cases may have counted already.
    Tree->Changes = 0;
    C.Set();
    EXPECT_EQ(Tree->Changes > 0, C.Reports);
  }
}

// The style is a shortcut for the button collection. Starting from an empty collection makes the
// next style create its button, and the following style then has an existing one to turn into
// another kind.
TEST_F(ExtraColumnsTest, ButtonStyleShapesTheButtonCollection) {
  auto* C = Column<TkdTreeListButtonColumn>();
  C->SetEditButtonStyle(ebsSimple);
  EXPECT_EQ(C->GetButtons()->GetCount(), 0);
  C->SetEditButtonStyle(ebsDown);
  ASSERT_EQ(C->GetButtons()->GetCount(), 1);
  EXPECT_EQ(C->GetButtons()->GetItem(0)->GetKind(), bkDown);
  C->SetEditButtonStyle(ebsGlyph);
  // The button made for ebsDown is now bkGlyph. SetGlyph on the column then lands in this first
  // button, which is why the width of 2 is read from the button and not from the column.
  EXPECT_EQ(C->GetButtons()->GetItem(0)->GetKind(), bkGlyph);
  TBitmap Glyph;
  const uint32_t Px[4] = {0, 0xFFFFFF, 0, 0xFFFFFF};
  klv::classlib::SetBitmapPixels(&Glyph, 2, 2, Px);
  C->SetGlyph(&Glyph);
  EXPECT_EQ(C->GetButtons()->GetItem(0)->GetGlyph()->GetWidth(), 2);
  // Gives RestoreDefaults something to remove: it has to come back from two buttons to one and
  // empty the glyph set above, leaving it at 0 by 0.
  C->GetButtons()->Add();
  C->RestoreDefaults();
  ASSERT_EQ(C->GetButtons()->GetCount(), 1);
  EXPECT_EQ(C->GetGlyph()->GetWidth(), 0);
  EXPECT_EQ(C->GetGlyph()->GetHeight(), 0);
}

// ---------------------------------------------------------------------------------------
// Value conversions.

TEST_F(ExtraColumnsTest, CheckTextsReadAsStatesAndStatesWriteTheirTexts) {
  auto* C = Column<TkdTreeListCheckColumn>();
  // Text is matched without regard to case and written back in the column's own spelling, so tRUE
  // is read as checked and shown as True. A text that matches neither value counts as grayed and
  // is shown as the grayed text, not as itself.
  struct Case {
    const char* Text;
    TkdCheckBoxState State;
    const char* Shown;
  } const Cases[] = {
      {"True", cbsChecked, "True"},     {"tRUE", cbsChecked, "True"}, {"False", cbsUnchecked, "False"},
      {"false", cbsUnchecked, "False"}, {"", cbsGrayed, ""},          {"maybe", cbsGrayed, ""},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Text);
    EXPECT_EQ(C->TextToState(K.Text), K.State);
    EXPECT_EQ(C->FormatText(K.Text), K.Shown);
  }
  // From here on an unknown text has a visible form: maybe is still read as grayed, but FormatText
  // now returns n/a for it.
  C->SetValueGrayed("n/a");
  EXPECT_EQ(C->FormatText("maybe"), "n/a");
  EXPECT_EQ(C->StateToText(cbsChecked), "True");
  EXPECT_EQ(C->StateToText(cbsUnchecked), "False");
}

TEST_F(ExtraColumnsTest, CheckEditorLoadsTheStateStoresItsTextAndReportsToggles) {
  auto* C = Column<TkdTreeListCheckColumn>();
  TkdTreeListNode* N = Tree->Add();
  // Lower case on purpose: loading has to match without regard to case, and the store below then
  // writes False in the column's spelling.
  N->SetString(0, "true");
  auto* E = Editor<TkdInplaceTreeListCheckEdit>();
  std::vector<std::string> Toggles;
  C->OnToggleClick = [&](TObject* Sender, const std::string& Text, TkdCheckBoxState State) {
    // The event comes from the column although the click happens in the editor, so one handler can
    // serve whichever editor is open.
    EXPECT_EQ(Sender, C);
    Toggles.push_back(Text + "/" + std::to_string(State));
  };
  C->InitEditor(E);
  EXPECT_EQ(E->GetAlignment(), taCenter);
  Variant V;
  // Loading sets the check state just as a click would. The load is therefore done between the
  // begin and end calls, and the empty Toggles list after it shows that the handler was not told.
  Tree->BeginEditorInit();
  C->LoadEditor(N, E, V);
  Tree->EndEditorInit();
  EXPECT_EQ(E->GetCheckState(), cbsChecked);
  EXPECT_TRUE(Toggles.empty());    // loading is no toggle
  E->SetCheckState(cbsUnchecked);  // as a click does
  // The handler receives the text of the new state, not the old one, and the number after the
  // slash is the numeric value of cbsUnchecked.
  EXPECT_EQ(Toggles, std::vector<std::string>{"False/0"});
  C->StoreEditorValue(N, E, V);
  EXPECT_EQ(N->GetString(0), "False");
  // The store fills the variant with the same text that went into the node, so a caller can use
  // either.
  EXPECT_EQ(V.AsString(), "False");
}

// Converting a double outside the range of the integer type is undefined in C++, so large values
// must not pass through an integer. 1e20 exceeds the 64-bit limit of about 9.2e18 and is still
// written digit by digit, while infinity and NaN become 0.
TEST_F(ExtraColumnsTest, SpinValuesBecomeTextsWithoutUndefinedRounding) {
  const double Inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* Name;
    double Value;
    TkdValueType Type;
    // The long text for -1e25 is no mistake: 1e25 has no exact double, and the nearest one is
    // 10000000000000000905969664. Likewise -0.4 rounds to a negative zero, which has to be written
    // as 0 without a sign.
    const char* Text;
  } const Cases[] = {
      {"int rounds up", 2.6, vtInt, "3"},
      {"int half away from zero", -2.5, vtInt, "-3"},
      {"int small negative is 0", -0.4, vtInt, "0"},
      {"float keeps decimals", 2.6, vtFloat, "2.6"},
      {"float 15 digits", 1.0 / 3, vtFloat, "0.333333333333333"},
      {"int beyond 64 bits", 1e20, vtInt, "100000000000000000000"},
      {"int far beyond", -1e25, vtInt, "-10000000000000000905969664"},
      {"int infinity", Inf, vtInt, "0"},
      {"int not a number", std::nan(""), vtInt, "0"},
      {"float infinity", -Inf, vtFloat, "0"},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    EXPECT_EQ(TkdTreeListSpinColumn::ValueToText(K.Value, K.Type), K.Text);
  }
  // The way back accepts any text. An empty one, letters and 1e999, which overflows a double, all
  // give 0, so no infinity gets into the editor from a cell.
  struct Back {
    const char* Text;
    double Value;
  } const Texts[] = {{"", 0}, {"abc", 0}, {"2.5", 2.5}, {"-7", -7}, {"1e999", 0}};
  for (const Back& B : Texts) {
    SCOPED_TRACE(B.Text);
    // Exact comparison is fine here, since 0, 2.5 and -7 have exact binary forms.
    EXPECT_EQ(TkdTreeListSpinColumn::TextToValue(B.Text), B.Value);
  }
}

TEST_F(ExtraColumnsTest, SpinColumnStoresTheEditorValueByItsValueType) {
  auto* C = Column<TkdTreeListSpinColumn>();
  TkdTreeListNode* N = Tree->Add();
  auto* E = Editor<TkdInplaceTreeListSpinEdit>();
  struct Case {
    TkdValueType Type;
    const char* Loaded;
    double Edited;
    const char* Stored;
  } const Cases[] = {{vtFloat, "1.25", 2.6, "2.6"}, {vtInt, "not a number", 2.6, "3"}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Stored);
    // Set before InitEditor, because the editor is configured from the column in that call. The
    // same editor serves both cases and would otherwise keep the settings of the first.
    C->SetValueType(K.Type);
    C->InitEditor(E);
    N->SetString(0, K.Loaded);
    Variant V;
    C->LoadEditor(N, E, V);
    // A text that is no number loads as 0 and not as a null value, so the variant can be read as a
    // double in both cases.
    EXPECT_EQ(V.AsDouble(), K.Type == vtFloat ? 1.25 : 0.0);
    // The editor keeps what it is given; the column decides how it is written.
    E->SetValueType(vtFloat);
    // The value is put in as 2.6 for both types. With vtFloat the column stores 2.6; with vtInt it
    // rounds on writing and stores 3.
    E->SetValue(K.Edited);
    C->StoreEditorValue(N, E, V);
    EXPECT_EQ(N->GetString(0), K.Stored);
  }
}

// Separates what a currency cell shows from what it holds: the format shapes the drawn text, while
// the editor and the node work with the plain number.
TEST_F(ExtraColumnsTest, CurrencyCellsDrawThroughTheFormatAndEditPlainNumbers) {
  auto* C = Column<TkdTreeListCurrencyColumn>();
  C->SetDisplayFormat("0.00");
  // An empty cell is drawn like zero, as 0.00, but a text that cannot be read as a number is drawn
  // unchanged so it stays visible. In 1,234.5 the comma is accepted when reading and dropped when
  // drawing, because the format has no thousands part: 1234.50.
  struct Case {
    const char* Text;
    const char* Drawn;
  } const Cases[] = {{"12.5", "12.50"}, {"", "0.00"}, {"0", "0.00"}, {"abc", "abc"}, {"1,234.5", "1234.50"}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Text);
    EXPECT_EQ(C->DisplayText(K.Text), K.Drawn);
  }
  // With an empty format the cell text is drawn as it stands.
  C->SetDisplayFormat("");
  EXPECT_EQ(C->DisplayText("12.5"), "12.5");

  TkdTreeListNode* N = Tree->Add();
  auto* E = Editor<TkdInplaceTreeListCurrencyEdit>();
  C->SetDisplayFormat("0.00");
  C->InitEditor(E);
  // The column has the format 0.00 at this point and does not hand it to the editor. Otherwise
  // 12.5 would be edited as 12.50 and stored that way.
  EXPECT_EQ(E->GetDisplayFormat(), "");
  // Load and store run back to back without an edit. 12.5 comes through unchanged, but junk loads
  // as 0 with an empty edit text, and storing then replaces junk in the node with the empty text.
  struct Load {
    const char* Text;
    double Value;
    const char* EditText;
  } const Loads[] = {{"", 0, ""}, {"12.5", 12.5, "12.5"}, {"junk", 0, ""}};
  for (const Load& L : Loads) {
    SCOPED_TRACE(L.Text);
    N->SetString(0, L.Text);
    Variant V;
    C->LoadEditor(N, E, V);
    EXPECT_EQ(V.AsDouble(), L.Value);
    EXPECT_EQ(E->GetText(), L.EditText);
    C->StoreEditorValue(N, E, V);
    EXPECT_EQ(N->GetString(0), L.EditText);
  }
}

TEST_F(ExtraColumnsTest, MemoEditorGetsTheNodesLinesAndGivesThemBack) {
  auto* C = Column<TkdTreeListMemoColumn>();
  TkdTreeListNode* N = Tree->Add();
  N->SetString(0, "two\r\nlines");
  auto* E = Editor<TkdInplaceTreeListMemoEdit>();
  C->SetWantTabs(true);
  C->InitEditor(E);
  EXPECT_TRUE(E->GetWantTabs());
  Variant V;
  C->LoadEditor(N, E, V);
  EXPECT_EQ(E->GetLines()->GetCount(), 2);
  // Cleared between load and store, so the text found afterwards can only have come from the
  // editor. It also shows that no extra line end is added after the last line.
  N->SetString(0, "");
  C->StoreEditorValue(N, E, V);
  EXPECT_EQ(N->GetString(0), "two\r\nlines");
}

TEST_F(ExtraColumnsTest, DateColumnLoadsTheNodesTextAsADate) {
  auto* C = Column<TkdTreeListDateColumn>();
  TkdTreeListNode* N = Tree->Add();
  auto* E = Editor<TkdInplaceTreeListDateEdit>();
  C->InitEditor(E);
  // Written with the same function family the column reads with, so the test does not depend on
  // how the locale orders day, month and year.
  const std::string Day = DateToText(EncodeDate(2004, 2, 10));
  struct Case {
    std::string Text;
    // An empty text and an unreadable one both load as kdNullDate, and both leave the variant with
    // an empty text instead of an error or today's date.
    double Date;
  } const Cases[] = {{Day, EncodeDate(2004, 2, 10)}, {"", kdNullDate}, {"no date", kdNullDate}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Text);
    N->SetString(0, K.Text);
    Variant V;
    C->LoadEditor(N, E, V);
    EXPECT_EQ(E->GetDate(), K.Date);
    EXPECT_EQ(V.AsString(), K.Date == kdNullDate ? "" : Day);
  }
}

TEST_F(ExtraColumnsTest, TimeCellsStoreTheEditTextOrNothingForMidnight) {
  auto* C = Column<TkdTreeListTimeColumn>();
  TkdTreeListNode* N = Tree->Add();
  auto* E = Editor<TkdInplaceTreeListTimeEdit>();
  C->InitEditor(E);
  // Midnight and no time at all are the same to this column: 00:00:00 is loaded and an empty text
  // is stored, whereas 10:30:00 comes back as it was.
  struct Case {
    const char* Loaded;
    const char* Stored;
  } const Cases[] = {{"10:30:00", "10:30:00"}, {"", ""}, {"00:00:00", ""}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Loaded);
    N->SetString(0, K.Loaded);
    Variant V;
    C->LoadEditor(N, E, V);
    C->StoreEditorValue(N, E, V);
    EXPECT_EQ(N->GetString(0), K.Stored);
  }
  C->SetTimeEditFormat(tfHourMin);
  // The new format reaches the editor through this call, not through the setter alone.
  C->InitEditor(E);
  EXPECT_EQ(E->GetTimeEditFormat(), tfHourMin);
}

// The column owns the list and the editor works on it while open. Entries used in the editor are
// expected back in the column once the value has been stored.
TEST_F(ExtraColumnsTest, MRUColumnRemembersTheEntriesUsedLast) {
  auto* C = Column<TkdTreeListMRUColumn>();
  for (const char* I : {"a", "b"}) C->GetItems()->Add(I);
  C->SetMaxItemCount(3);
  TkdTreeListNode* N = Tree->Add();
  auto* E = Editor<TkdInplaceTreeListMRUEdit>();
  C->InitEditor(E);
  EXPECT_EQ(E->GetMaxItemCount(), 3);
  std::vector<TObject*> Clicks;
  C->OnButtonClick = [&](TObject* Sender) { Clicks.push_back(Sender); };
  // Stands for a click on the ellipsis button. The column's own event fires, with the column as
  // sender and not the editor.
  E->DoEllipsisClick();
  EXPECT_EQ(Clicks, std::vector<TObject*>{C});
  Variant V;
  C->LoadEditor(N, E, V);
  // The list starts as a, b. Adding c puts it in front: c, a, b. Adding b moves the existing entry
  // to the front without doubling it: b, c, a. That is three entries, just within the limit set
  // above.
  E->AddItem("c");
  E->AddItem("b");
  C->StoreEditorValue(N, E, V);
  EXPECT_EQ(C->GetItems()->GetTextStr(), "b\r\nc\r\na\r\n");
}

// Returns the saved bytes of a picture 3 pixels wide and 2 high in one colour. The width of 3 is
// what the callers look for to prove that their picture arrived.
std::string SmallBitmapBytes(uint32_t Colour) {
  const uint32_t Px[6] = {Colour, Colour, Colour, Colour, Colour, Colour};
  TBitmap B;
  klv::classlib::SetBitmapPixels(&B, 3, 2, Px);
  TPicture P;
  P.SetGraphic(&B);
  return SavePictureToString(&P);
}

// Strings carry binary data here, so sizes and contents have to survive zero bytes. The graphic
// column owns text 0 of the node and the blob column text 1, following the order of creation.
TEST_F(ExtraColumnsTest, GraphicAndBlobValuesStayTheNodesBytes) {
  auto* G = Column<TkdTreeListGraphicColumn>();
  auto* B = Column<TkdTreeListBlobColumn>();
  TkdTreeListNode* N = Tree->Add();
  const std::string Picture = SmallBitmapBytes(0xFF0000);
  N->SetString(0, Picture);
  auto* GE = Editor<TkdInplaceTreeListGraphicEdit>();
  G->InitEditor(GE);
  Variant V;
  G->LoadEditor(N, GE, V);
  // The next line reads the size of the picture, so an empty one has to end the test here.
  ASSERT_FALSE(IsEmptyPicture(GE->GetPicture()));
  EXPECT_EQ(GE->GetPicture()->GetWidth(), 3);
  EXPECT_EQ(GE->GetText(), "");
  EXPECT_EQ(GE->GetToolbarPos().x, -10000);
  // Emptied after loading, so the bytes expected below have to be written by the store and cannot
  // be left over.
  N->SetString(0, "");
  GE->SetToolbarPos(TPoint{40, 50});  // the user moved the toolbar
  G->StoreEditorValue(N, GE, V);
  // Storing the value also takes the toolbar position from the editor into the column, so the next
  // editor can start where the user left it.
  EXPECT_EQ(G->GetToolbarPos().y, 50);
  EXPECT_EQ(N->GetString(0), Picture);
  EXPECT_EQ(V.AsString(), Picture);
  // Bytes that are no picture load as an empty picture and stay in the node.
  N->SetString(0, std::string("BM\0\x01garbage", 11));
  // The text loaded here has 11 bytes with a zero byte in the middle, hence the explicit length in
  // its constructor; without it the string would end after two characters.
  G->LoadEditor(N, GE, V);
  EXPECT_TRUE(IsEmptyPicture(GE->GetPicture()));
  // Loading must not clean up the node: all 11 bytes are still there even though no picture could
  // be made of them.
  EXPECT_EQ(N->GetString(0).size(), 11u);
  G->SetStretch(false);
  N->SetString(0, Picture);
  TCanvas Canvas;
  // Without stretching, the best width is that of the picture, 3. With stretching the picture
  // adapts to the cell, so it asks for no width and the answer is 0.
  EXPECT_EQ(G->GetBestFitWidth(&Canvas, N), 3);
  G->SetStretch(true);
  EXPECT_EQ(G->GetBestFitWidth(&Canvas, N), 0);

  // Seven bytes with a zero, a byte above the ASCII range and a line end, which would expose a
  // conversion that stops early, recodes characters or normalises line ends.
  const std::string Blob("a\0b\xff\r\nc", 7);
  N->SetString(1, Blob);
  auto* BE = Editor<TkdInplaceTreeListBlobEdit>();
  B->InitEditor(BE);
  B->LoadEditor(N, BE, V);
  EXPECT_EQ(BE->GetBlobValue(), Blob);
  EXPECT_EQ(V.AsString(), Blob);
  N->SetString(1, "");
  // A size changed in the editor is taken over by the column along with the value, as with the
  // toolbar position above.
  BE->SetPopupSize(321, 123);
  B->StoreEditorValue(N, BE, V);
  EXPECT_EQ(N->GetString(1), Blob);
  EXPECT_EQ(B->GetPopupWidth(), 321);
  EXPECT_EQ(B->GetPopupHeight(), 123);
}

// Settings travel from the column to the editor when InitEditor runs. The test first hands over
// changed values, then the restored defaults, and last checks the two paths back from the editor
// to the column.
TEST_F(ExtraColumnsTest, BlobColumnHandsItsPopupSettingsAndHooksToTheEditor) {
  auto* B = Column<TkdTreeListBlobColumn>();
  B->SetMemoCharCase(TEditCharCase::ecUpperCase);
  B->SetMemoHideScrollBars(false);
  B->SetMemoMaxLength(12);
  B->SetMemoOEMConvert(true);
  B->SetMemoScrollBars(ssVertical);
  B->SetMemoSelectionBar(true);
  B->SetMemoWantReturns(false);
  B->SetMemoWantTabs(false);
  B->SetMemoWordWrap(false);
  B->SetPictureAutoSize(false);
  B->SetPictureFilter("PNG|*.png");
  B->SetPictureTransparency(gtOpaque);
  B->SetShowExPopupItems(true);
  B->SetShowPicturePopup(true);
  auto* E = Editor<TkdInplaceTreeListBlobEdit>();
  B->InitEditor(E);
  // A reference into the editor and not a snapshot, so it is read before the next InitEditor and
  // the settings are fetched again afterwards.
  const TkdBlobPopupSettings& S = E->GetPopupSettings();
  EXPECT_EQ(S.CharCase, TEditCharCase::ecUpperCase);
  EXPECT_FALSE(S.HideScrollBars);
  EXPECT_EQ(S.MaxLength, 12);
  EXPECT_TRUE(S.OEMConvert);
  EXPECT_EQ(S.ScrollBars, ssVertical);
  EXPECT_TRUE(S.SelectionBar);
  EXPECT_FALSE(S.WantReturns);
  EXPECT_FALSE(S.WantTabs);
  EXPECT_FALSE(S.WordWrap);
  EXPECT_FALSE(S.AutoSize);
  EXPECT_EQ(S.Filter, "PNG|*.png");
  EXPECT_EQ(S.Transparency, gtOpaque);
  EXPECT_TRUE(S.ShowExPopupItems);
  EXPECT_TRUE(S.ShowPicturePopup);
  // The column's own defaults differ from a standalone editor's: they are handed on too.
  B->RestoreDefaults();
  // Restoring changes the column alone; the editor still holds what it was given earlier until
  // this call.
  B->InitEditor(E);
  EXPECT_FALSE(E->GetPopupSettings().ShowPicturePopup);
  EXPECT_FALSE(E->GetPopupSettings().SelectionBar);
  EXPECT_EQ(E->GetPopupSettings().ScrollBars, ssBoth);
  // The picture-assigned hook reaches the column's event; the popup's new size its memory.
  B->SetBlobEditKind(bekPict);
  B->InitEditor(E);
  // A start value no picture width can have, so a hook that did not run is told apart from one
  // that saw a picture.
  int32_t Assigned = -1;
  // Assigned after InitEditor and still reached, so the editor's hook has to look up the column's
  // event when it fires and must not copy it during initialisation.
  B->OnAssignPicture = [&](TObject* Sender, TPicture*& Picture) {
    EXPECT_EQ(Sender, B);
    Assigned = Picture ? Picture->GetWidth() : -1;
  };
  TkdTreeListNode* N = Tree->Add();
  N->SetString(0, SmallBitmapBytes(0x00FF00));
  Variant V;
  B->LoadEditor(N, E, V);
  // Called for its effect, not its result: the picture hook is expected to have run with the
  // loaded picture once the value has been read.
  E->GetEditValue();
  EXPECT_EQ(Assigned, 3);
  E->SetPopupSize(250, 160);
  // Calling an empty std::function throws, so its presence is checked before it is called by hand.
  // The new size reaches the column this way without storing a value.
  ASSERT_TRUE(E->OnPopupSizeChanged);
  E->OnPopupSizeChanged(E);
  EXPECT_EQ(B->GetPopupWidth(), 250);
  EXPECT_EQ(B->GetPopupHeight(), 160);
}

// Works with real focus and key presses, unlike most tests here, because the way from the popup's
// memo through the editor to the tree is what is being checked. The blob column sits between two
// memo columns so there is a neighbour on either side.
TEST_F(ExtraColumnsTest, TabInTheBlobPopupClosesItAndMovesToTheNextColumn) {
  Column<TkdTreeListMemoColumn>()->SetWidth(100);
  auto* B = Column<TkdTreeListBlobColumn>();
  B->SetWidth(100);
  Column<TkdTreeListMemoColumn>()->SetWidth(100);
  // On by default, and then a tab would belong to the text of the memo and not to the movement
  // between columns.
  B->SetMemoWantTabs(false);
  Tree->SetOptions(TkdTreeListOptions{aoEditing, aoTabThrough});
  Tree->Add()->SetString(1, "text");
  // Key presses go to the focused window, so the form has to be visible and the tree focused
  // before the editor is opened.
  Form->Show();
  Tree->SetFocus();
  Tree->Items(0)->SetFocused(true);
  struct TCase {
    const char* Name;
    bool Shift;
    int32_t From, To;
  } const Cases[] = {{"Tab: the next column", false, 1, 2}, {"Shift+Tab: the previous column", true, 1, 0}};
  for (const TCase& C : Cases) {
    // Set for each case, because the first one ends on column 2 and the second has to start from
    // the middle again.
    Tree->SetFocusedColumn(C.From);
    Tree->ShowEditor();
    // Messages are processed after opening the editor, after dropping the popup and after the
    // keys, so each check sees the settled state.
    Pump();
    auto* E = dynamic_cast<TkdInplaceBlobEdit*>(Tree->GetInplaceEditor());
    ASSERT_NE(E, nullptr) << C.Name;
    E->DropDown();
    Pump();
    ASSERT_TRUE(E->IsPopupShown()) << C.Name;
    // Shift has to be down while Tab is pressed and released afterwards, or the key state would
    // leak into later input.
    if (C.Shift) pt::KeyDown(VK_SHIFT);
    pt::KeyPress(VK_TAB);
    if (C.Shift) pt::KeyUp(VK_SHIFT);
    Pump();
    EXPECT_FALSE(E->IsPopupShown()) << C.Name;
    EXPECT_EQ(Tree->GetFocusedColumn(), C.To) << C.Name;
    EXPECT_EQ(E->GetPopup()->GetMemoText(), "text") << C.Name;  // a tab was not typed
    // Closes what is open, so the next case starts without an editor.
    Tree->HideEditor();
  }
}

TEST_F(ExtraColumnsTest, ImageColumnShowsDescriptionsAndForgetsADestroyedList) {
  auto* C = Column<TkdTreeListImageColumn>();
  for (const char* V : {"a", "b"}) C->GetValues()->Add(V);
  // One description for two values, so the lists differ in length. Value a shows Alpha, b has no
  // description at its position and shows itself, and zzz is not in the list and shows itself as
  // well.
  C->GetDescriptions()->Add("Alpha");
  struct Case {
    const char* Text;
    const char* Shown;
  } const Cases[] = {{"a", "Alpha"}, {"b", "b"}, {"zzz", "zzz"}};
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Text);
    EXPECT_EQ(C->FormatText(K.Text), K.Shown);
  }
  // No image list means the column asks for no particular row height. With the list of height 24
  // the answer becomes 24.
  EXPECT_EQ(C->GetMinRowHeight(nullptr), 0);
  auto* Images = new TImageList(Form.get());
  Images->SetWidth(20);
  Images->SetHeight(24);
  Tree->Changes = 0;
  C->SetImages(Images);
  EXPECT_GT(Tree->Changes, 0);
  C->SetLargeImages(Images);
  EXPECT_EQ(C->GetMinRowHeight(nullptr), 24);
  // Freed while both properties still point to it. The column has to drop both pointers when the
  // list goes, or the row height asked for below would read a destroyed object.
  TObject::Free(Images);
  EXPECT_EQ(C->GetImages(), nullptr);
  EXPECT_EQ(C->GetLargeImages(), nullptr);
  EXPECT_EQ(C->GetMinRowHeight(nullptr), 0);
}

// A derived format is recalculated when the settings change; an assigned one is left alone. The
// test changes the currency decimals twice to see both cases.
TEST_F(ExtraColumnsTest, CurrencyFormatFollowsTheLocaleUntilSet) {
  auto* C = Column<TkdTreeListCurrencyColumn>();
  // A copy of the settings shared by the whole process. They are changed below and have to be put
  // back, or later tests would see other currency formats.
  TFormatSettings Saved = FormatSettings();
  FormatSettings().CurrencyDecimals = 3;
  C->SettingsChanged();
  EXPECT_EQ(C->GetDisplayFormat(), GetCurrencyDisplayFormat());
  C->SetDisplayFormat("0.0");
  FormatSettings().CurrencyDecimals = 1;
  C->SettingsChanged();
  EXPECT_EQ(C->GetDisplayFormat(), "0.0");
  // Copying takes a set format along, and an unset one stays the locale's.
  auto* Copy = Column<TkdTreeListCurrencyColumn>();
  Copy->Assign(C);
  EXPECT_EQ(Copy->GetDisplayFormat(), "0.0");
  EXPECT_TRUE(Copy->IsDisplayFormatSet());
  // The decimals are still at 1 here, so the restored format is the one for the current settings
  // and not the one the column had when it was created.
  C->RestoreDefaults();
  EXPECT_FALSE(C->IsDisplayFormatSet());
  EXPECT_EQ(C->GetDisplayFormat(), GetCurrencyDisplayFormat());
  FormatSettings() = Saved;
}

// ---------------------------------------------------------------------------------------
// Buttons and immediate clicks.

TEST_F(ExtraColumnsTest, EditorButtonsShowByStyleOptionAndFocus) {
  auto* Drop = Column<TkdTreeListPickColumn>();
  auto* Spin = Column<TkdTreeListSpinColumn>();
  TkdTreeListNode* A = Tree->Add();
  TkdTreeListNode* B = Tree->Add();
  A->SetFocused(true);
  struct Case {
    const char* Name;
    TkdShowButtonStyle Style;
    bool Option;
    bool ShownFocused, ShownOther;
    // Whether the node had focus before the click is passed in by the caller, since by the time of
    // the question the click itself may have moved the focus.
    bool ClickWasFocused, ClickNotFocused;
  } const Cases[] = {
      {"default, option on", sbDefault, true, true, false, true, false},
      {"always, option on", sbAlways, true, true, true, true, true},
      {"none, option on", sbNone, true, false, false, false, false},
      {"default, option off", sbDefault, false, false, false, true, false},
      {"always, option off", sbAlways, false, false, false, true, true},
  };
  for (const Case& K : Cases) {
    SCOPED_TRACE(K.Name);
    // Changes a copy and sets it back, so the tree's other extended options stay as they were.
    TkdTreeListOptionsEx Ex = Tree->GetOptionsEx();
    if (K.Option)
      Ex.Include(aoShowButtonAlways);
    else
      Ex.Exclude(aoShowButtonAlways);
    Tree->SetOptionsEx(Ex);
    Drop->SetShowButtonStyle(K.Style);
    Spin->SetShowButtonStyle(K.Style);
    EXPECT_EQ(Drop->IsButtonShown(A), K.ShownFocused);
    EXPECT_EQ(Drop->IsButtonShown(B), K.ShownOther);
    EXPECT_EQ(Spin->IsButtonShown(A), K.ShownFocused);
    EXPECT_EQ(Spin->IsButtonShown(B), K.ShownOther);
    EXPECT_EQ(Drop->IsImmediateEditorClick(0, 0, true), K.ClickWasFocused);
    EXPECT_EQ(Drop->IsImmediateEditorClick(0, 0, false), K.ClickNotFocused);
    EXPECT_EQ(Spin->IsImmediateEditorClick(0, 0, true), K.ClickWasFocused);
    EXPECT_EQ(Spin->IsImmediateEditorClick(0, 0, false), K.ClickNotFocused);
  }
  Drop->SetShowButtonStyle(sbAlways);
  // A disabled editor wins over the style: sbAlways gave true for this click in the table above.
  Drop->SetDisableEditor(true);
  EXPECT_FALSE(Drop->IsImmediateEditorClick(0, 0, true));
}

// ---------------------------------------------------------------------------------------
// Wrapper.

TEST_F(ExtraColumnsTest, WrapperLendsTheNamedColumnItsOwnTexts) {
  auto* Check = Column<TkdTreeListCheckColumn>();
  auto* Spin = Column<TkdTreeListSpinColumn>();
  auto* W = Column<TkdTreeListWrapperColumn>();
  TkdTreeListNode* A = Tree->Add();
  TkdTreeListNode* B = Tree->Add();
  A->SetString(0, "check's own");
  A->SetString(2, "TRUE");
  B->SetString(2, "2.6");
  // Without a handler the wrapper is a text column.
  EXPECT_EQ(W->GetEditorClass(), TkdInplaceTreeListTextEdit::StaticClass());
  EXPECT_EQ(W->GetReferenceColumn(A), nullptr);
  // Null lets the handler choose by node, the check column for A and the spin column for B. A
  // later assignment overrides that choice for both nodes.
  TkdTreeListColumn* Answer = nullptr;
  W->OnGetReferenceColumn = [&](TObject* Sender, TkdTreeListNode* Node, TkdTreeListColumn*& Column) {
    EXPECT_EQ(Sender, W);
    // The cast gives both branches a common type; the two column classes are unrelated to each
    // other and would not compile in one conditional expression.
    Column = Answer ? Answer : Node == A ? static_cast<TkdTreeListColumn*>(Check) : Spin;
  };
  // GetEditorClass takes no node, so the answer depends on which node has the focus. That is why
  // the focus is moved before each of the two calls.
  A->SetFocused(true);
  EXPECT_EQ(W->GetEditorClass(), TkdInplaceTreeListCheckEdit::StaticClass());
  B->SetFocused(true);
  EXPECT_EQ(W->GetEditorClass(), TkdInplaceTreeListSpinEdit::StaticClass());

  auto* CE = Editor<TkdInplaceTreeListCheckEdit>();
  Variant V;
  W->LoadEditor(A, CE, V);
  // TRUE at index 2 was read with the check column's rules. The text at index 0 would have given
  // grayed, so this also shows which index was used.
  EXPECT_EQ(CE->GetCheckState(), cbsChecked);
  CE->SetCheckState(cbsUnchecked);
  W->StoreEditorValue(A, CE, V);
  EXPECT_EQ(A->GetString(2), "False");
  EXPECT_EQ(A->GetString(0), "check's own");
  EXPECT_EQ(Check->GetValueIndex(), 0);  // its own index again

  auto* SE = Editor<TkdInplaceTreeListSpinEdit>();
  // The focus is on B at this point, so the wrapper initialises the editor through the spin
  // column.
  W->InitEditor(SE);
  W->LoadEditor(B, SE, V);
  SE->SetValueType(vtFloat);
  SE->SetValue(2.6);
  W->StoreEditorValue(B, SE, V);
  // The spin column's value type is still integer, so 2.6 is rounded on writing even though the
  // editor was switched to float.
  EXPECT_EQ(B->GetString(2), "3");
  EXPECT_EQ(Spin->GetValueIndex(), 1);

  // A wrapper named as the reference (itself or another) counts as none.
  Answer = W;
  EXPECT_EQ(W->GetReferenceColumn(A), nullptr);
  // Refusing any wrapper, not just the same one, keeps two wrappers from naming each other and
  // calling back and forth without end.
  Answer = Column<TkdTreeListWrapperColumn>();
  EXPECT_EQ(W->GetReferenceColumn(A), nullptr);
  EXPECT_EQ(W->GetEditorClass(), TkdInplaceTreeListTextEdit::StaticClass());
}

// ---------------------------------------------------------------------------------------
// Hyperlink start and registration.

TEST_F(ExtraColumnsTest, HyperlinkStartsThroughTheEditorsCheckedStartOrTheHandler) {
  auto* C = Column<TkdTreeListHyperLinkColumn>();
  TkdTreeListNode* N = Tree->Add();
  N->SetString(0, "--help");
  auto* E = Editor<TkdInplaceTreeListHyperLinkEdit>();
  C->InitEditor(E);
  // No handler: the editor's own start runs, which refuses option-like texts.
  EXPECT_FALSE(static_cast<bool>(E->OnStartClick));
  // Asks the check directly instead of starting the editor, so the test does not launch anything.
  EXPECT_FALSE(klv::platform::IsShellOpenTarget("--help"));
  std::vector<TObject*> Senders;
  C->OnStartClick = [&](TObject* Sender) { Senders.push_back(Sender); };
  // Needed again because the editor's start event is connected here, depending on whether the
  // column has a handler. Before it was set, the editor's event was empty.
  C->InitEditor(E);
  Variant V;
  C->LoadEditor(N, E, V);
  E->Start();
  EXPECT_EQ(Senders, std::vector<TObject*>{C});
  // The hand cursor over a non-empty link in single-click mode only.
  TCursor Cursor = crDefault;
  TkdTreeListHotTrackInfo Info;
  Info.Node = N;
  // The cursor is passed by reference and is left alone when no hand is due, so crDefault
  // afterwards means the column did not touch it.
  C->DoHotTrack(Info, Cursor);
  EXPECT_EQ(Cursor, crDefault);
  C->SetSingleClick(true);
  C->DoHotTrack(Info, Cursor);
  EXPECT_EQ(Cursor, crkdHandPoint);
  // Reset by hand, because the hand cursor from the step before would otherwise still be in the
  // variable and hide the result for the empty link.
  Cursor = crDefault;
  N->SetString(0, "");
  C->DoHotTrack(Info, Cursor);
  EXPECT_EQ(Cursor, crDefault);
}

// Needs no form or tree, since it only asks the class registry. The names match the kinds in the
// table above; a new kind that forms should be able to load belongs in both.
TEST(ExtraColumnsRegistrationTest, KindsAreKnownToTheFormLoaderButTheDropDownBase) {
  for (const char* Name :
       {"TkdTreeListMemoColumn", "TkdTreeListDateColumn", "TkdTreeListButtonColumn", "TkdTreeListCheckColumn",
        "TkdTreeListImageColumn", "TkdTreeListSpinColumn", "TkdTreeListPickColumn", "TkdTreeListCalcColumn",
        "TkdTreeListHyperLinkColumn", "TkdTreeListTimeColumn", "TkdTreeListCurrencyColumn", "TkdTreeListGraphicColumn",
        "TkdTreeListBlobColumn", "TkdTreeListMRUColumn", "TkdTreeListWrapperColumn"}) {
    SCOPED_TRACE(Name);
    TClass C = GetClass(Name);
    ASSERT_NE(C, nullptr);
    // Guards against a name that is registered for some other class.
    EXPECT_EQ(C->ClassName(), std::string(Name));
  }
  // The shared base is left unregistered, so a form that names it gets no class for it.
  EXPECT_EQ(GetClass("TkdTreeListDropDownColumn"), nullptr);
}

}  // namespace kdtl_extra
