// The highlighting settings dialog on the shared highlighters: the opening page by the
// active document, the element and scheme lists, live changes that mark the page custom,
// the colour panels with a chosen and a cancelled colour dialog, presets, sample clicks,
// and the scheme choices of "HLSchemas", a damaged key included.
#include "app/dialogs/uHighlighters.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/parts/HostHighlighters.h"
#include "classlib/ControlsTestUtil.h"
#include "classlib/Registry.h"
#include "classlib/StdCtrls.h"
#include "editor/KlvEdit.h"
#include "highlight/KlvHighlighterPresets.h"
#include "highlight/KlvHighlighterShared.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"
#include "platform/TestSupport.h"
#include "platform/user_testing.h"

namespace {

namespace test = klv::platform::test;
using klv::classlib::testutil::TOwned;

// The main window as the dialog sees it.
class TFakeHighlightersHost : public IHighlightersHost {
 public:
  bool HasDocument = false;
  TKlvCustomHighlighter* Highlighter = nullptr;
  std::string Key;
  TColor Chosen = clNone;  // clNone: the user cancels
  int ColorDialogs = 0;
  // Both outputs are filled whatever the answer is, so with HasDocument false the dialog has only
  // the result to tell it that no document is open.
  bool ActiveDocument(TKlvCustomHighlighter*& H, std::string& K) override {
    H = Highlighter;
    K = Key;
    return HasDocument;
  }
  // A cancel hands back Initial, so the caller cannot tell it from picking the same colour again.
  // ColorDialogs shows that the question was asked at all.
  TColor ExecuteColorDialog(TColor Initial) override {
    ++ColorDialogs;
    return Chosen == clNone ? Initial : Chosen;
  }
};

// The attributes under test belong to the shared highlighters, which outlive each dialog. Every
// language is therefore put back to scheme 0 before and after a test, or a colour set in one test
// would show up in the next.
class HighlightersDialog : public klv::classlib::testutil::ControlTest {
 protected:
  void SetUp() override {
    // Walks the languages by number, which needs plHTML to plVBS to be consecutive and in page
    // order.
    for (int L = plHTML; L <= plVBS; ++L) ApplyScheme(TKlvPresetLanguage(L), 0);
  }
  void TearDown() override {
    // The dialog goes first, so that none of its controls is left when the attributes are reset
    // and the base class tears down.
    Dialog.reset();
    for (int L = plHTML; L <= plVBS; ++L) ApplyScheme(TKlvPresetLanguage(L), 0);
    ControlTest::TearDown();
  }
  // Builds a new dialog on Host without showing it. The opening page is settled by the time this
  // returns, so the Host fields have to be set before the call.
  TfmHighlighters* Open() {
    Dialog.reset();  // one dialog of its name at a time
    Dialog.reset(new TfmHighlighters(Application, &Host));
    Dialog->AfterConstruction();
    return Dialog.get();
  }
  // The reference points into the current dialog, so it must not be used after another Open or a
  // reset of Dialog.
  TfmHighlighters::TPage& Page(int P) { return Dialog->Pages[size_t(P)]; }
  klv::testing::PrivateRegistry Registry{"hldialog"};
  TFakeHighlightersHost Host;
  // Declared after Host and so destroyed before it, because the dialog was given the address of
  // Host.
  TOwned<TfmHighlighters> Dialog;
};

// The highlighter and the key decide the page together. The multi-language highlighter with
// index.php gives page 4, but KlvXML with the same name gives page 1, so a single-language
// highlighter outweighs the extension. A name without an extension falls back to page 0.
TEST_F(HighlightersDialog, OpensOnThePageOfTheActiveDocument) {
  const TKlvSharedHighlighters& S = SharedHighlighters();
  TKlvCustomHighlighter* Multi = klv::app::HostHighlighters().Multi;
  struct TCase {
    const char* Name;
    bool HasDocument;
    TKlvCustomHighlighter* Highlighter;
    std::string Key;
    int Page;
  } Cases[] = {
      {"no document", false, nullptr, "", 0},
      {"plain text", true, nullptr, "/w/notes.txt", 0},
      {"untitled", true, Multi, Cp1251("Документ 1"), 0},
      {"html file", true, Multi, "/w/index.html", 0},
      {"php file", true, Multi, "/w/index.php", 4},
      {"php file, language chosen by hand", true, S.KlvXML, "/w/index.php", 1},
      {"css file", true, S.KlvCSS, "/w/site.css", 3},
      {"perl file", true, S.KlvPerl, "/w/run.cgi", 5},
      {"vbscript file", true, S.KlvVBS, "/w/a.vbs", 8},
  };
  for (const TCase& C : Cases) {
    Host.HasDocument = C.HasDocument;
    Host.Highlighter = C.Highlighter;
    Host.Key = C.Key;
    Open();
    EXPECT_EQ(Dialog->kcPageControl->GetActivePageIndex(), C.Page) << C.Name;
  }
}

// Expected values are indexed by page, and a page's number is also its TKlvPresetLanguage value,
// which is how the shared attribute of element 0 is found for the comparison.
TEST_F(HighlightersDialog, PagesListTheirElementsAndSchemesAndShowTheFirstElement) {
  Open();
  ASSERT_EQ(Dialog->kcPageControl->GetPageCount(), 9);
  const int Elements[9] = {9, 13, 27, 11, 8, 11, 9, 9, 7};
  const char* Captions[9] = {"HTML", "XML", "Vrml", "CSS", "PHP", "Perl", "Java", "JS", "VBS"};
  for (int P = 0; P < 9; ++P) {
    SCOPED_TRACE(Captions[P]);
    EXPECT_EQ(Dialog->kcPageControl->GetPage(P)->GetCaption(), Captions[P]);
    EXPECT_EQ(Page(P).cbElements->GetItems()->GetCount(), Elements[P]);
    EXPECT_EQ(Page(P).cbElements->GetItemIndex(), 0);
    TStrings* Schemes = Page(P).cbStyle->GetItems();
    // The custom entry is the last one in each list, so its index is 11 on the HTML page and 3 on
    // the others. Later tests rely on that 3.
    EXPECT_EQ(Schemes->GetCount(), P == 0 ? 12 : 4);
    EXPECT_EQ(Schemes->Get(0), Cp1251("Современный"));
    EXPECT_EQ(Schemes->Get(Schemes->GetCount() - 1), Cp1251("Настраиваемый"));
    EXPECT_EQ(Page(P).cbElements->GetItems()->Get(TfmHighlighters::SpaceElement(P)), Cp1251("Пробелы"));
    // The sample draws through the shared highlighter and shows its sample text.
    EXPECT_EQ(Page(P).seExample->GetHighlighter(), TfmHighlighters::PageHighlighter(P));
    EXPECT_FALSE(Page(P).seExample->GetAllText().empty());
    EXPECT_TRUE(Page(P).seExample->GetReadOnly());
    // The controls show element 0's attribute, "none" as the window's colours.
    TKlvHighlighterAttributes* A = PresetElementAttri(TKlvPresetLanguage(P), 0);
    EXPECT_EQ(Page(P).sbBold->GetChecked(), A->GetStyle().Contains(fsBold));
    EXPECT_EQ(Page(P).sbItalic->GetChecked(), A->GetStyle().Contains(fsItalic));
    EXPECT_EQ(Page(P).pnFore->GetColor(), A->GetForeground() == clNone ? clWindowText : A->GetForeground());
    EXPECT_EQ(Page(P).pnBack->GetColor(), A->GetBackground() == clNone ? clWindow : A->GetBackground());
  }
  // The Vrml page has 27 elements, so index 26 is its last one.
  EXPECT_EQ(Page(2).cbElements->GetItems()->Get(26), Cp1251("X3D заголовок"));
  EXPECT_EQ(Page(0).cbElements->GetItems()->Get(0), Cp1251("& Символы"));
  EXPECT_EQ(Dialog->btClose->GetCaption(), "&OK");
  EXPECT_EQ(Dialog->GetCaption(), Cp1251("Подсветка синтаксиса"));
}

// A toggle writes the whole set of controls into the attribute, not only the style that changed.
// An attribute with no text colour is shown as clWindowText, and that shown colour becomes its
// real one.
TEST_F(HighlightersDialog, AStyleToggleChangesTheSharedAttributeAtOnceAndMarksThePageCustom) {
  Open();
  TfmHighlighters::TPage& Css = Page(3);
  Css.cbElements->SetItemIndex(1);  // "Комментарии"
  Dialog->cbElementsChange(Css.cbElements);
  TKlvHighlighterAttributes* Comment = PresetElementAttri(plCSS, 1);
  Comment->SetForeground(clNone);  // an element without a text colour of its own
  // The attribute was changed behind the dialog's back, so the controls are refreshed from it
  // before the toggle writes them back.
  Dialog->ShowElement(3);
  ASSERT_EQ(Css.pnFore->GetColor(), clWindowText);
  const bool WasBold = Comment->GetStyle().Contains(fsBold);
  Css.sbBold->Toggle();  // as a click does
  EXPECT_EQ(Comment->GetStyle().Contains(fsBold), !WasBold);
  EXPECT_EQ(Comment->GetForeground(), clWindowText);  // no longer none
  // Index 3 is the custom entry of the four on this page.
  EXPECT_EQ(Css.cbStyle->GetItemIndex(), 3);
  EXPECT_EQ(Host.ColorDialogs, 0);
  // Other pages keep their scheme.
  EXPECT_EQ(Page(0).cbStyle->GetItemIndex(), -1);
}

// An HTML document draws its styles through the CSS instance inside the multi-language
// highlighter: a change on the CSS page repaints it with nothing else done.
TEST_F(HighlightersDialog, AChangeRepaintsADocumentOfTheMultiLanguageHighlighterAtOnce) {
  TOwned<TForm> Form = klv::classlib::testutil::PlainForm(400, 200);
  auto* Document = new TKlvEdit(Form.get());
  Document->SetParent(Form.get());
  Document->SetBounds(0, 0, 380, 180);
  Document->SetHighlighter(klv::app::HostHighlighters().Multi);
  Document->SetAllText("<style>\r\n/* note */\r\n</style>");
  Form->Show();
  // Lets the first painting finish, so that a later update region can come only from the change.
  klv::classlib::testutil::Pump();
  RECT R;
  // GetUpdateRect answers zero when nothing waits to be painted. Without a clean start the last
  // check would pass for the wrong reason.
  ASSERT_FALSE(GetUpdateRect(Document->Handle(), &R, FALSE));
  Open();
  TfmHighlighters::TPage& Css = Page(3);
  Css.cbElements->SetItemIndex(1);  // "Комментарии"
  Dialog->cbElementsChange(Css.cbElements);
  klv::classlib::testutil::Pump();
  // Opening the dialog and choosing an element must leave the document alone, which ties the
  // repaint below to the toggle.
  ASSERT_FALSE(GetUpdateRect(Document->Handle(), &R, FALSE));
  // No Pump follows, since it would paint the document and empty the update region before it could
  // be checked.
  Css.sbStrike->Toggle();
  EXPECT_TRUE(GetUpdateRect(Document->Handle(), &R, FALSE));
}

// One handler serves both panels and tells them apart by Sender. Because a cancel returns the
// initial colour, the attribute is written either way and the page turns custom.
TEST_F(HighlightersDialog, ColourPanelsAskTheColourDialogAndWriteEvenWhenItIsCancelled) {
  Open();
  TfmHighlighters::TPage& Js = Page(7);
  TKlvHighlighterAttributes* A = PresetElementAttri(plJS, 0);
  const TColor Before = A->GetForeground();
  // A preset is selected without its change handler, so nothing is applied and the later move to
  // index 3 can be seen.
  Js.cbStyle->SetItemIndex(1);
  Host.Chosen = clNone;  // cancelled
  Dialog->pnForeClick(Js.pnBack);
  EXPECT_EQ(Host.ColorDialogs, 1);
  // Only the background panel was clicked, yet the foreground is written too, so a foreground of
  // none becomes clWindowText.
  EXPECT_EQ(A->GetForeground(), Before == clNone ? clWindowText : Before);
  EXPECT_EQ(A->GetBackground(), Js.pnBack->GetColor());
  EXPECT_EQ(Js.cbStyle->GetItemIndex(), 3);
  Host.Chosen = TColor(0x00123456);
  Dialog->pnForeClick(Js.pnFore);
  EXPECT_EQ(Js.pnFore->GetColor(), TColor(0x00123456));
  EXPECT_EQ(A->GetForeground(), TColor(0x00123456));
}

// Compares the third scheme, applied through the dialog, with the first, applied directly. If the
// two were equal, the check on the panel could not show that the choice did anything.
TEST_F(HighlightersDialog, ASchemeChoiceAppliesItsPresetAndCustomChangesNothing) {
  Open();
  TfmHighlighters::TPage& Php = Page(4);
  TKlvHighlighterAttributes* A = PresetElementAttri(plPHP, 0);
  Php.cbStyle->SetItemIndex(2);
  Dialog->cbStyleChange(Php.cbStyle);
  const TColor Third = A->GetForeground();
  const TFontStyles ThirdStyle = A->GetStyle();
  EXPECT_EQ(Php.pnFore->GetColor(), Third == clNone ? clWindowText : Third);
  ApplyScheme(plPHP, 0);
  const bool Differs = A->GetForeground() != Third || !(A->GetStyle() == ThirdStyle);
  EXPECT_TRUE(Differs) << "the first and third PHP schemes should differ in their comments";
  // "Настраиваемый" leaves what is there.
  A->SetForeground(TColor(0x00010203));
  Php.cbStyle->SetItemIndex(3);
  Dialog->cbStyleChange(Php.cbStyle);
  EXPECT_EQ(A->GetForeground(), TColor(0x00010203));
  // The colour was set on the attribute directly, so the custom choice still has to read the
  // attribute back into the controls.
  EXPECT_EQ(Php.pnFore->GetColor(), TColor(0x00010203));
}

TEST_F(HighlightersDialog, ASampleClickSelectsTheElementOfTheTokenThereOrSpace) {
  Open();
  Dialog->kcPageControl->SetActivePageIndex(0);
  TKlvEdit* Sample = Page(0).seExample;
  Sample->SetAllText("<!-- note -->\r\n<b>x</b>");
  // BufferCoord takes the column and then the line, both from 1, so this is the first dash of the
  // comment.
  Sample->SetCaretXY(BufferCoord(3, 1));
  Dialog->seExampleClick(Sample);
  EXPECT_EQ(Page(0).cbElements->GetItemIndex(), 1);  // "Комментарии"
  EXPECT_EQ(Page(0).sbItalic->GetChecked(), PresetElementAttri(plHTML, 1)->GetStyle().Contains(fsItalic));
  Sample->SetCaretXY(BufferCoord(2, 2));  // the tag's name
  Dialog->seExampleClick(Sample);
  EXPECT_EQ(Page(0).cbElements->GetItemIndex(), 3);  // "Ключевые слова"
  // The second line has 8 characters, so column 40 lies beyond its text.
  Sample->SetCaretXY(BufferCoord(40, 2));            // past the line's end: no token
  Dialog->seExampleClick(Sample);
  EXPECT_EQ(Page(0).cbElements->GetItemIndex(), 4);  // "Пробелы"
  // Without an editor the selection stays where it was.
  Dialog->SelectElementAtCaret(nullptr);
  EXPECT_EQ(Page(0).cbElements->GetItemIndex(), 4);
}

// The mouse: a click places the caret first, and the click's handler shows the element.
TEST_F(HighlightersDialog, AMouseClickOnTheSampleSelectsTheElementClicked) {
  Open();
  Dialog->kcPageControl->SetActivePageIndex(3);
  TKlvEdit* Sample = Page(3).seExample;
  Sample->SetAllText("a { color: red; }\r\n/* note */");
  // The sample needs a visible window on the active page before a mouse click can reach it.
  Dialog->Show();
  klv::classlib::testutil::Pump();
  const TPoint At = Sample->RowColumnToPixels(Sample->BufferToDisplayPos(BufferCoord(4, 2)));
  klv::classlib::testutil::Click(Sample, At.x + 1, At.y + 2);
  klv::classlib::testutil::Pump();
  EXPECT_EQ(Sample->GetCaretXY().Line, 2);
  EXPECT_EQ(Page(3).cbElements->GetItemIndex(), 1);  // "Комментарии"
}

TEST_F(HighlightersDialog, SchemeChoicesShowTheLastChoiceWithoutApplyingIt) {
  // The numbers are in page order. The 4 for CSS is past its last index, 3, while the 3 for PHP is
  // still its custom entry.
  ASSERT_TRUE(klv::app::WriteSchemeChoices({2, 1, 0, 4, 3, 0, 0, 0, 2}));
  TKlvHighlighterAttributes* A = PresetElementAttri(plHTML, 1);
  // A marker colour: had loading applied scheme 2 to the HTML page, it would be overwritten.
  A->SetForeground(TColor(0x00ABCDEF));
  Open();
  Dialog->LoadSchemeChoices();
  EXPECT_EQ(Page(0).cbStyle->GetItemIndex(), 2);
  EXPECT_EQ(Page(1).cbStyle->GetItemIndex(), 1);
  EXPECT_EQ(Page(3).cbStyle->GetItemIndex(), -1);  // beyond the list: no selection
  EXPECT_EQ(Page(4).cbStyle->GetItemIndex(), 3);
  EXPECT_EQ(A->GetForeground(), TColor(0x00ABCDEF));  // nothing applied
  // A number beyond the list is not reported as damage; the next test shows what is.
  EXPECT_TRUE(Dialog->DamagedSchemeChoices().empty());
}

TEST_F(HighlightersDialog, ADamagedSchemeValueOpensTheDialogOnItemZeroAndTheCloseMendsIt) {
  ASSERT_TRUE(klv::app::WriteSchemeChoices({5, 2, 2, 2, 2, 2, 2, 2, 2}));
  {
    // The block closes the key before the dialog reads it.
    TRegistry Reg;
    ASSERT_TRUE(Reg.OpenKey(klv::app::SchemeChoicesKey(), false));
    // Two kinds of damage: a string where a number is expected, and a value that is absent. Both
    // pages fall back to item 0, and the two names are reported in page order.
    Reg.WriteString("HTML", "five");
    Reg.DeleteValue("Perl");
  }
  Open();
  Dialog->LoadSchemeChoices();
  EXPECT_EQ(Page(0).cbStyle->GetItemIndex(), 0);
  EXPECT_EQ(Page(5).cbStyle->GetItemIndex(), 0);
  EXPECT_EQ(Page(1).cbStyle->GetItemIndex(), 2);
  EXPECT_EQ(Dialog->DamagedSchemeChoices(), (std::vector<std::string>{"HTML", "Perl"}));
  // The command below creates a dialog of the same name, so this one has to be gone first.
  Dialog.reset();

  // The command: shown, closed with Esc, all nine values written whole.
  klv::classlib::testutil::IdleScript Script({[] { test::KeyPress(VK_ESCAPE); }});
  // Returns only after the dialog closes, so the script that presses Esc had to be in place
  // beforehand.
  ShowHighlightersDialog(Application, Host);
  EXPECT_EQ(Script.Done(), 1u);
  TRegistry Reg(KEY_READ);
  ASSERT_TRUE(Reg.OpenKeyReadOnly(klv::app::SchemeChoicesKey()));
  for (const char* Name : klv::app::SchemeValueNames()) EXPECT_EQ(Reg.GetDataType(Name), rdInteger) << Name;
  // The damaged value is stored as the item 0 that stood in for it, while the intact XML value
  // keeps its 2.
  EXPECT_EQ(Reg.ReadInteger("HTML"), 0);
  EXPECT_EQ(Reg.ReadInteger("XML"), 2);
}

}  // namespace
