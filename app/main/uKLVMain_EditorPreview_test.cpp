// The document window's preview page on a fake engine: the page switch (the untitled
// notice, the PHP warning once, saving first), navigation and its history and menus, the
// address box, the query parameters with their dialog and "&Выполнить", "&Запомнить",
// progress and status, the page's commands, the engine lost or missing, and a window
// closed while its page loads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/parts/HostStatusBar.h"
#include "app/services/PreviewEngineFake.h"
#include "app/main/uDocsTestUtil.h"
#include "app/dialogs/uInputParams.h"
#include "bars/kdBar.h"
#include "bars/kdBarDocks.h"
#include "bars/kdBarPopupMenu.h"
#include "bars/kdBarViews.h"
#include "bars/kdBarWindows.h"
#include "bars/kdStatusBar.h"
#include "classlib/ExtCtrls.h"
#include "lookandfeel/kcPC.h"

namespace {

using namespace klv::app::testutil;
using klv::app::PathToFileUrl;
using klv::app::TPreviewPrintTarget;

class PreviewPageTest : public DocsTest {
 protected:
  void SetUp() override {
    DocsTest::SetUp();
    Main->AppOptions.SaveForPreview = false;
    Main->AppOptions.ShowInputParams = true;
    Main->PreviewWarningShown = false;
    TfmInputParams::TestDriver = nullptr;
  }
  void TearDown() override {
    // The documents go while the fake still stands in for the engine.
    CloseAllQuietly();
    TfmInputParams::TestDriver = nullptr;
    DocsTest::TearDown();
  }
  TfmEditor* Doc(const std::string& File, const std::string& Text = "<p>x</p>") {
    return Main->OpenDocument(false, Make(File, Text), 0, true, "");
  }
  // The page switch, then what the browser reports.
  void Preview(TfmEditor* E) {
    E->TabSetChange(1);
    Fake.Deliver();
  }
  // The engine reports a top-level navigation to each address in turn.
  void Navigated(TfmEditor* E, const std::vector<std::string>& Addresses) {
    for (const std::string& A : Addresses) E->PreviewNavigating(A);
  }
  // The dialog answers with Name and Value (OK).
  static void AnswerParam(const std::string& Name, const std::string& Value) {
    TfmInputParams::TestDriver = [Name, Value](TfmInputParams& D) {
      D.edParamName->SetText(Name);
      D.edParamValue->SetText(Value);
      D.btOKClick(D.btOK);
    };
  }
  std::string LastNavigation() const {
    const auto Calls = Fake.CallsOf("Navigate");
    return Calls.empty() ? std::string() : Calls.back().Text;
  }
  static std::string PanelText(TfmEditor* E, int32_t Panel) {
    return E->kdStatusBarBrowser->GetPanels()->GetItem(Panel)->GetText();
  }

  TPreviewEngineFake Fake;
  TPreviewEngineScope Scope{Fake};
};

TEST_F(PreviewPageTest, AWindowStartsOnItsEditorPageAtAboutBlankWithoutStartingTheEngine) {
  TfmEditor* E = Doc("a.html");
  EXPECT_EQ(E->ActivePage(), 0);
  EXPECT_EQ(E->TabSet->GetTabs()->Get(0), Cp1251("Редактор"));
  EXPECT_EQ(E->TabSet->GetTabs()->Get(1), Cp1251("Просмотр"));
  EXPECT_EQ(E->History.Entries(), (std::vector<std::string>{"about:blank"}));
  EXPECT_EQ(E->GetAddress(), "about:blank");
  EXPECT_EQ(E->ParamsWidth, 1);
  EXPECT_EQ(E->pnPreview, nullptr) << "the page is made on its first showing";
  EXPECT_TRUE(Fake.Calls.empty()) << "no view (and no helper) before the first preview";
  // The page's controls wait for the page: most documents are never previewed. Made, they
  // hold the state the page was made in.
  EXPECT_FALSE(E->BrowserPageBuilt());
  E->EnsureBrowserPage();
  ASSERT_TRUE(E->BrowserPageBuilt());
  EXPECT_EQ(E->History.Entries(), (std::vector<std::string>{"about:blank"}));
  EXPECT_EQ(E->GetAddress(), "about:blank");
  EXPECT_EQ(E->cbURLs->GetItems()->Get(0), "about:blank");
  EXPECT_EQ(E->lbInput->GetWidth(), 1);
  EXPECT_EQ(E->ParamsWidth, 1);
  EXPECT_FALSE(E->kdBack->GetEnabled());
  EXPECT_FALSE(E->kdForward->GetEnabled());
  EXPECT_EQ(E->kdStatusBarBrowser->GetPanels()->GetItem(1)->GetText(), "about:blank");
  EXPECT_TRUE(Fake.Calls.empty());
  // The bar's items in their order, the status bar's text panel.
  std::vector<std::string> Captions;
  for (int32_t I = 0; I < E->barBrowser->ItemLinks()->Count(); ++I)
    Captions.push_back(E->barBrowser->ItemLinks()->GetItem(I)->GetItem()->GetCaption());
  const std::vector<std::string> Expected = {Cp1251("&Назад"),
                                             Cp1251("&Вперед"),
                                             Cp1251("Настройки..."),
                                             Cp1251("Найти по тексту..."),
                                             Cp1251("Со&хранить страницу..."),
                                             Cp1251("Прос&мотреть HTML-код..."),
                                             Cp1251("Входные параметры"),
                                             Cp1251("О&становить"),
                                             Cp1251("&Обновить"),
                                             Cp1251("Адрес")};
  EXPECT_EQ(Captions, Expected);
  EXPECT_FALSE(E->kdBrowserOptions->GetEnabled()) << "the engine has no options dialog";
  EXPECT_EQ(E->kdStatusBarBrowser->GetPanels()->GetItem(1)->GetWidth(), 350);
}

TEST_F(PreviewPageTest, ASavedDocumentIsNavigatedAsAFileAddressPastTheCache) {
  TfmEditor* E = Doc("my page.html");
  Preview(E);
  EXPECT_EQ(E->ActivePage(), 1);
  EXPECT_TRUE(E->pnPreview->GetVisible());
  EXPECT_TRUE(Main->kdPreviewOrEdit->GetChecked());
  EXPECT_EQ(Application->GetTitle(), "Kelvora - [my page.html]");
  ASSERT_EQ(Fake.CallsOf("CreateView").size(), 1u);
  const auto Nav = Fake.CallsOf("Navigate");
  ASSERT_EQ(Nav.size(), 1u);
  EXPECT_EQ(Nav[0].Text, PathToFileUrl(E->FileName));
  EXPECT_EQ(Nav[0].Text.rfind("file:///", 0), 0u);
  EXPECT_EQ(Nav[0].Text.substr(Nav[0].Text.size() - 14), "my%20page.html");
  EXPECT_EQ(Nav[0].Extra, "bypass");
  // The browser's report brings the path back into the address box and the history.
  EXPECT_EQ(E->GetAddress(), E->FileName);
  EXPECT_EQ(E->History.Entries(), (std::vector<std::string>{"about:blank", E->FileName}));
  EXPECT_TRUE(E->kdBack->GetEnabled());
  EXPECT_FALSE(E->kdForward->GetEnabled());
  EXPECT_EQ(PanelText(E, 1), E->FileName);
  EXPECT_EQ(E->cbURLs->GetItems()->Get(0), E->FileName) << "the address list's top";

  // A folder mapped to a web server's address is shown from there.
  Main->AppOptions.ReplaceAddrs = true;
  Main->ReplaceAddrsList = {{D(), "http://localhost/site/"}};
  Main->kdPreviewOrEdit->Execute();
  EXPECT_EQ(E->ActivePage(), 0);
  EXPECT_EQ(Fake.CallsOf("Stop").size(), 1u) << "leaving the page stops it";
  Main->kdPreviewOrEdit->Execute();
  Fake.Deliver();
  EXPECT_EQ(LastNavigation(), "http://localhost/site/my page.html");
  EXPECT_EQ(Fake.CallsOf("CreateView").size(), 1u) << "one view per window";
}

TEST_F(PreviewPageTest, AnUntitledDocumentShowsTheNoticeThatItWasNotSaved) {
  TfmEditor* E = Main->OpenDocument(false, "", 0, true, "");
  Main->AppOptions.SaveForPreview = true;  // the save dialog is cancelled
  Preview(E);
  const auto Html = Fake.CallsOf("LoadHtml");
  ASSERT_EQ(Html.size(), 1u);
  EXPECT_NE(Html[0].Text.find(Cp1251("Документ не сохранялся!")), std::string::npos);
  EXPECT_EQ(Html[0].Extra, Cp1251("about:Документ%20не%20сохранялся!"));
  EXPECT_TRUE(Fake.CallsOf("Navigate").empty());
  EXPECT_EQ(E->GetAddress(), Cp1251("about:Документ%20не%20сохранялся!"));
  EXPECT_TRUE(E->FileName.empty());
}

TEST_F(PreviewPageTest, ThePhpWarningComesOncePerRun) {
  TfmEditor* A = Doc("a.php");
  Preview(A);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].rfind(Cp1251("Внимание!"), 0), 0u);
  const std::string End = Cp1251("Учитывайте при этом настройки Вашего web-сервера!");
  EXPECT_EQ(Shown[0].substr(Shown[0].size() - End.size()), End);
  EXPECT_TRUE(Main->PreviewWarningShown);
  A->TabSetChange(0);
  Preview(A);
  Preview(Doc("b.PHTML"));
  EXPECT_EQ(Shown.size(), 1u) << "not again in the same run";

  Main->PreviewWarningShown = false;
  Preview(Doc("c.html"));
  Main->AppOptions.ReplaceAddrs = true;
  Main->ReplaceAddrsList = {{D(), "http://localhost/"}};
  Preview(Doc("d.php3"));
  EXPECT_EQ(Shown.size(), 1u) << "not for other files, nor for a folder mapped to a web address";
}

TEST_F(PreviewPageTest, SwitchingSavesTheDocumentFirstWhenAsked) {
  TfmEditor* E = Doc("s.html", "old");
  E->seEditor->SetAllText("new");
  E->seEditor->SetModified(true);
  Main->AppOptions.SaveForPreview = true;
  Preview(E);
  EXPECT_EQ(Read(E->FileName), "new");
  EXPECT_FALSE(E->seEditor->GetModified());
}

// A page that names no encoding is read in the one its file was read in, and only the
// document's own page is; a document read as it was needs no save before its page shows (a
// read-only one would refuse it with a message).
TEST_F(PreviewPageTest, TheOwnPageIsReadInItsFilesEncodingAndAnUnchangedDocumentIsNotSaved) {
  Main->AppOptions.SaveForPreview = true;
  const struct {
    const char* Name;
    std::string Bytes;
    std::string Charset;
  } Cases[] = {
      {"UTF-8 without a mark", "<p>текст…</p>", "UTF-8"},
      {"UTF-8 with its mark", "\xEF\xBB\xBF<p>текст</p>", "UTF-8"},
      {"Windows-1251 bytes", Cp1251("<p>текст</p>"), ""},
      {"a character Windows-1251 lacks: read-only", "<p>текст ✓</p>", "UTF-8"},
  };
  int N = 0;
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TfmEditor* E = Doc("enc" + std::to_string(N++) + ".html", C.Bytes);
    Shown.clear();  // what opening said (a read-only notice) is not the preview's
    const std::string Before = Read(E->FileName);
    Preview(E);
    EXPECT_EQ(Fake.LastCharset, C.Charset);
    EXPECT_TRUE(Shown.empty()) << (Shown.empty() ? "" : Shown[0]);
    EXPECT_EQ(Read(E->FileName), Before);
    // Another address is left to the browser's own default.
    E->SetAddress("http://localhost/other.html");
    E->NavigateToAddress();
    EXPECT_EQ(Fake.LastCharset, "");
  }
}

TEST_F(PreviewPageTest, ParametersRunEncodedAsTheQuery) {
  TfmEditor* E = Doc("p.php");
  Preview(E);
  AnswerParam("b", "x y&z");
  E->kdInParamAddClick(nullptr);
  AnswerParam("a", "1");
  E->kdInParamAddClick(nullptr);
  EXPECT_EQ(E->Params(), (std::vector<std::string>{"a=1", "b=x y&z"})) << "kept sorted";
  EXPECT_EQ(E->lbInput->GetImageIndex(1), 0);
  E->kdParamsExecClick(nullptr);
  EXPECT_EQ(LastNavigation(), PathToFileUrl(E->FileName) + "?a=1&b=x+y%26z");
  Fake.Deliver();
  // The navigation's query comes back as the same two parameters: the encoded "&" stays
  // inside its value.
  EXPECT_EQ(E->GetAddress(), E->FileName + "?a=1&b=x+y%26z");
  EXPECT_EQ(E->Params(), (std::vector<std::string>{"a=1", "b=x y&z"}));
  EXPECT_EQ(E->lbInput->GetWidth(), 115) << "the list shows itself when a query has parameters";
  EXPECT_TRUE(E->kdInput->GetDown());

  // Editing replaces the selected item; the dialog comes preset with it.
  E->lbInput->SetItemIndex(0);
  std::string PresetName, PresetValue;
  TfmInputParams::TestDriver = [&](TfmInputParams& D) {
    PresetName = D.edParamName->GetText();
    PresetValue = D.edParamValue->GetText();
    D.edParamValue->SetText("2");
    D.btOKClick(D.btOK);
  };
  E->kdInParamEditClick(nullptr);
  EXPECT_EQ(PresetName, "a");
  EXPECT_EQ(PresetValue, "1");
  EXPECT_EQ(E->Params(), (std::vector<std::string>{"a=2", "b=x y&z"}));

  // A query-less address empties and hides the list.
  Navigated(E, {"http://h/plain.html"});
  EXPECT_TRUE(E->Params().empty());
  EXPECT_EQ(E->lbInput->GetWidth(), 1);
  EXPECT_EQ(E->ParamsWidth, 115) << "the width to show it with again";
}

TEST_F(PreviewPageTest, TheParameterDialogNeedsANameAndDeletingAsksFirst) {
  TfmEditor* E = Doc("q.html");
  Preview(E);
  TModalResult Result = mrNone;
  TfmInputParams::TestDriver = [&](TfmInputParams& D) {
    D.edParamName->SetText("  ");
    D.btOKClick(D.btOK);
    Result = D.GetModalResult();
  };
  E->kdInParamAddClick(nullptr);
  EXPECT_NE(Result, mrOk);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0], Cp1251("Необходимо задать наименование!"));
  EXPECT_TRUE(E->Params().empty());

  Navigated(E, {"http://h/x?a=1&b=2"});
  Shown.clear();
  E->kdInParamDelClick(nullptr);
  EXPECT_TRUE(Shown.empty()) << "nothing selected: no question";
  E->lbInput->SetItemIndex(0);
  Answer = IDCANCEL;
  E->kdInParamDelClick(nullptr);
  EXPECT_EQ(E->Params().size(), 2u);
  Answer = IDOK;
  E->kdInParamDelClick(nullptr);
  EXPECT_EQ(E->Params(), (std::vector<std::string>{"b=2"}));
  E->kdInParamClearClick(nullptr);
  EXPECT_TRUE(E->Params().empty());
  EXPECT_EQ(Shown, (std::vector<std::string>{Cp1251("Вы действительно хотите удалить?"),
                                             Cp1251("Вы действительно хотите удалить?"),
                                             Cp1251("Вы действительно хотите полностью очистить?")}));
}

TEST_F(PreviewPageTest, RememberKeepsTheParametersOverASwitch) {
  TfmEditor* E = Doc("r.php");
  Main->PreviewWarningShown = true;
  E->EnsureBrowserPage();  // "&Запомнить" is pressed on the page's popup
  E->kdRemember->SetDown(true);
  Preview(E);
  AnswerParam("b", "x y&z");
  E->kdInParamAddClick(nullptr);
  AnswerParam("a", "1");
  E->kdInParamAddClick(nullptr);
  E->TabSetChange(0);
  EXPECT_EQ(E->RememberedQuery, "a=1&b=x+y%26z");
  Preview(E);
  EXPECT_EQ(LastNavigation(), PathToFileUrl(E->FileName) + "?a=1&b=x+y%26z");
  EXPECT_EQ(E->Params(), (std::vector<std::string>{"a=1", "b=x y&z"}));

  // Without it the page comes back without a query.
  E->kdRemember->SetDown(false);
  E->TabSetChange(0);
  Preview(E);
  EXPECT_EQ(LastNavigation(), PathToFileUrl(E->FileName));
}

TEST_F(PreviewPageTest, HistoryFollowsTheNavigations) {
  TfmEditor* E = Doc("h.html");
  Preview(E);
  Navigated(E, {"http://h/2", "http://h/3"});
  ASSERT_EQ(E->History.Entries().size(), 4u);

  // Back: the previous address is navigated; its report makes it current.
  E->kdBackClick(nullptr);
  EXPECT_EQ(LastNavigation(), "http://h/2");
  Fake.Deliver();
  EXPECT_EQ(E->History.Index(), 2);
  EXPECT_TRUE(E->kdForward->GetEnabled());

  // An address already in the history becomes current without trimming it.
  Navigated(E, {E->FileName});
  EXPECT_EQ(E->History.Index(), 1);
  EXPECT_EQ(E->History.Entries().size(), 4u);
  E->kdForwardClick(nullptr);
  EXPECT_EQ(LastNavigation(), "http://h/2");
  Fake.Forget();

  // A new address after going back drops what followed.
  Navigated(E, {"http://h/new"});
  EXPECT_EQ(E->History.Entries(), (std::vector<std::string>{"about:blank", E->FileName, "http://h/new"}));
  EXPECT_FALSE(E->kdForward->GetEnabled());

  // A mail link changes neither the history nor the parameters.
  Navigated(E, {"http://h/q?x=1"});
  Navigated(E, {"mailto:someone@example.org?subject=hi"});
  EXPECT_EQ(E->History.Entries().back(), "http://h/q?x=1");
  EXPECT_EQ(E->Params(), (std::vector<std::string>{"x=1"}));
  EXPECT_EQ(E->GetAddress(), "http://h/q?x=1");
}

TEST_F(PreviewPageTest, TheBackMenuListsTheFifteenNearest) {
  TfmEditor* E = Doc("m.html");
  Preview(E);
  for (int I = 1; I <= 20; ++I) Navigated(E, {"http://h/" + std::to_string(I) + "?q=a%20b"});
  E->pmHistoryBackPopup(E->pmHistoryBack);
  TkdBarItemLinks* Items = E->pmHistoryBack->ItemLinks();
  ASSERT_EQ(Items->Count(), 15);
  EXPECT_EQ(Items->GetItem(0)->GetItem()->GetCaption(), "http://h/19?q=a b") << "caption decoded";
  EXPECT_EQ(Items->GetItem(0)->GetItem()->GetHint(), "http://h/19?q=a%20b") << "hint as navigated";
  EXPECT_EQ(Items->GetItem(14)->GetItem()->GetHint(), "http://h/5?q=a%20b");
  // Choosing an item navigates to it.
  Items->GetItem(3)->GetItem()->OnClick(Items->GetItem(3)->GetItem());
  EXPECT_EQ(LastNavigation(), "http://h/16?q=a%20b");
  Fake.Deliver();
  E->pmHistoryForwardPopup(E->pmHistoryForward);
  EXPECT_EQ(E->pmHistoryForward->ItemLinks()->Count(), 4);
  EXPECT_EQ(E->pmHistoryBack->ItemLinks()->Count(), 0);
}

TEST_F(PreviewPageTest, TheAddressBoxKeys) {
  TfmEditor* E = Doc("k.html");
  Preview(E);
  E->cbURLs->SetCurText("http://h/typed");
  uint16_t Enter = VK_RETURN;
  E->cbURLsKeyDown(E->cbURLs, Enter, TShiftState{});
  EXPECT_EQ(LastNavigation(), "http://h/typed");
  Fake.Deliver();
  ASSERT_EQ(E->cbURLs->GetItems()->GetCount(), 3);
  EXPECT_EQ(E->cbURLs->GetItems()->Get(0), "http://h/typed");
  // Picking a listed address navigates; Shift+Delete empties the list.
  E->cbURLs->SetItemIndex(1);
  EXPECT_EQ(LastNavigation(), PathToFileUrl(E->FileName));
  uint16_t Del = VK_DELETE;
  E->cbURLsKeyDown(E->cbURLs, Del, TShiftState{ssShift});
  EXPECT_EQ(E->cbURLs->GetItems()->GetCount(), 0);
}

TEST_F(PreviewPageTest, ProgressAndStatusText) {
  TfmEditor* E = Doc("g.html");
  Preview(E);
  struct Case {
    const char* Name;
    int32_t Position, Maximum, Width;
    bool Bar;
  } Cases[] = {
      {"loading", 30, 100, 100, true},
      {"done", 100, 100, 0, false},
      {"at rest", 0, 100, 0, false},
  };
  for (const Case& C : Cases) {
    E->PreviewProgress(C.Position, C.Maximum);
    EXPECT_EQ(E->kdStatusBarBrowser->GetPanels()->GetItem(0)->GetWidth(), C.Width) << C.Name;
    EXPECT_EQ(E->pbBrowser->GetVisible(), C.Bar) << C.Name;
  }
  EXPECT_EQ(E->pbBrowser->GetPosition(), 30);
  E->PreviewStatusText("http://h/link");
  EXPECT_EQ(PanelText(E, 1), "http://h/link");
}

TEST_F(PreviewPageTest, ThePagesSourceOpensAsANewUnmodifiedDocument) {
  TfmEditor* E = Doc("v.html");
  Preview(E);
  Fake.PageBytes = "<html><b>bytes</b></html>";
  const int32_t Before = Main->EditorCount();
  E->kdShowHTMLClick(nullptr);
  Fake.Deliver();
  ASSERT_EQ(Main->EditorCount(), Before + 1);
  TfmEditor* Source = Main->ActiveEditor();
  ASSERT_NE(Source, E);
  EXPECT_TRUE(Source->FileName.empty());
  EXPECT_EQ(Source->seEditor->GetAllText(), Fake.PageBytes);
  EXPECT_FALSE(Source->seEditor->GetModified());
}

TEST_F(PreviewPageTest, SavingThePageWritesItsBytesOrSaysItCouldNot) {
  TfmEditor* E = Doc("w.html");
  Preview(E);
  Fake.PageBytes = "<html>saved</html>";
  std::string Target = D() + "out.html";
  SaveAsAnswer = [&](TFileDialogForm& F) {
    F.edName->SetText(Target);
    F.SetModalResult(F.Accept() ? mrOk : mrCancel);
  };
  E->kdSaveHTMLClick(nullptr);
  Fake.Deliver();
  EXPECT_EQ(Read(D() + "out.html"), Fake.PageBytes);
  EXPECT_TRUE(Shown.empty());

  struct Case {
    const char* Name;
    std::string Bytes, Target;
  } Cases[] = {
      {"no page bytes", "", D() + "empty.html"},
      // Refused even to root.
      {"a folder that refuses files", "<html/>", "/proc/klv-preview-page.html"},
  };
  for (const Case& C : Cases) {
    Shown.clear();
    Fake.PageBytes = C.Bytes;
    Target = C.Target;
    E->kdSaveHTMLClick(nullptr);
    Fake.Deliver();
    EXPECT_EQ(Shown, (std::vector<std::string>{Cp1251("Не удалось сохранить HTML-страницу!")})) << C.Name;
    EXPECT_FALSE(FileExists(Target)) << C.Name;
  }
}

TEST_F(PreviewPageTest, FindAsksForTheTextAndDrivesTheEngine) {
  TfmEditor* E = Doc("f.html");
  Preview(E);
  TInputQueryForm::TestDriver = [](TInputQueryForm& F) {
    F.edValue->SetText("needle");
    F.SetModalResult(mrOk);
  };
  E->kdFindIEClick(nullptr);
  TInputQueryForm::TestDriver = nullptr;
  const auto Finds = Fake.CallsOf("Find");
  ASSERT_EQ(Finds.size(), 1u);
  EXPECT_EQ(Finds[0].Text, "needle");
  EXPECT_EQ(Finds[0].View, E->PreviewView());
}

TEST_F(PreviewPageTest, PrintingThePageReportsAFailure) {
  TfmEditor* E = Doc("pr.html");
  Preview(E);
  TPreviewPrintTarget Target;
  Target.Printer = "office";
  E->PrintPreviewPage(Target);
  Fake.Deliver();
  ASSERT_EQ(Fake.CallsOf("Print").size(), 1u);
  EXPECT_EQ(Fake.CallsOf("Print")[0].Text, "office");
  EXPECT_TRUE(Shown.empty());
  Fake.PrintOk = false;
  Fake.PrintError = Cp1251("Принтер недоступен");
  E->PrintPreviewPage(Target);
  Fake.Deliver();
  EXPECT_EQ(Shown, (std::vector<std::string>{Cp1251("Принтер недоступен")}));
}

TEST_F(PreviewPageTest, TheEngineLostShowsTheNoticeAndTheNextSwitchStartsItAgain) {
  TfmEditor* E = Doc("l.html");
  Preview(E);
  const int32_t First = E->PreviewView();
  ASSERT_NE(First, 0);
  EXPECT_FALSE(E->WebBrowser->GetNoticeShown());
  Fake.Lose(false);
  EXPECT_EQ(E->PreviewView(), 0);
  EXPECT_TRUE(E->WebBrowser->GetNoticeShown());
  E->TabSetChange(0);
  Preview(E);
  EXPECT_NE(E->PreviewView(), 0) << "a new view";
  EXPECT_NE(E->PreviewView(), First);
  EXPECT_FALSE(E->WebBrowser->GetNoticeShown());

  // Lost for good: the notice stays, and the page keeps its history and parameters.
  Fake.Lose(true);
  E->TabSetChange(0);
  E->TabSetChange(1);
  EXPECT_TRUE(E->WebBrowser->GetNoticeShown());
  EXPECT_TRUE(E->WebBrowser->btOpenOutside->GetVisible());
  EXPECT_EQ(E->PreviewView(), 0);
  E->SetAddress("http://h/p?a=1&b=2");
  E->NavigateToAddress();
  EXPECT_EQ(E->History.Entries().back(), "http://h/p?a=1&b=2");
  EXPECT_EQ(E->Params(), (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_TRUE(E->kdBack->GetEnabled());
  // The notice's button hands the address to the desktop's opener, which refuses this one.
  E->SetAddress(Cp1251("about:Документ%20не%20сохранялся!"));
  Shown.clear();
  E->btOpenOutsideClick(E->WebBrowser->btOpenOutside);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_NE(Shown[0].find(Cp1251("не открывается")), std::string::npos) << Shown[0];
}

// The engine ended under the page: the notice says so and offers to start it again; the
// restart shows the page's address in a new view, or, when the engine cannot be had, leaves
// the plain notice without the offer. A page that never had an engine makes no offer.
TEST_F(PreviewPageTest, AnEngineThatEndedIsNamedSoAndCanBeStartedAgain) {
  const std::string Ended = Cp1251("Обозреватель страниц завершил работу. Его можно запустить снова.");
  const std::string NoBrowser = Cp1251("Страницу здесь показать нельзя: нет обозревателя.");
  struct Case {
    const char* Name;
    bool RestartWorks;
  } Cases[] = {{"the restart works", true}, {"the engine cannot be had again", false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    Fake.IsAvailable = true;
    Fake.RestartWorks = C.RestartWorks;
    TfmEditor* E = Doc(std::string("r") + (C.RestartWorks ? "1" : "2") + ".html");
    Preview(E);
    ASSERT_NE(E->PreviewView(), 0);
    const std::string Shown = LastNavigation();
    Fake.Lose(true);  // crashed twice: given up until the user asks
    ASSERT_TRUE(E->WebBrowser->GetNoticeShown());
    EXPECT_EQ(E->WebBrowser->NoticeText(), Ended);
    EXPECT_TRUE(E->WebBrowser->btRestart->GetVisible());
    EXPECT_TRUE(E->WebBrowser->btOpenOutside->GetVisible());
    const int Restarts = Fake.Restarts;
    E->btRestartClick(E->WebBrowser->btRestart);
    Fake.Deliver();
    EXPECT_EQ(Fake.Restarts, Restarts + 1);
    if (C.RestartWorks) {
      ASSERT_NE(E->PreviewView(), 0);
      EXPECT_FALSE(E->WebBrowser->GetNoticeShown());
      EXPECT_FALSE(E->WebBrowser->btRestart->GetVisible());
      const auto Calls = Fake.CallsOf("Navigate");
      ASSERT_FALSE(Calls.empty());
      EXPECT_EQ(Calls.back().View, E->PreviewView());
      EXPECT_EQ(Calls.back().Text, Shown) << "the same page again";
    } else {
      EXPECT_EQ(E->PreviewView(), 0);
      EXPECT_TRUE(E->WebBrowser->GetNoticeShown());
      EXPECT_EQ(E->WebBrowser->NoticeText(), NoBrowser);
      EXPECT_FALSE(E->WebBrowser->btRestart->GetVisible());
    }
  }
  // No engine from the start: nothing ended, nothing to start again.
  Fake.IsAvailable = false;
  TfmEditor* N = Doc("n.html");
  Preview(N);
  EXPECT_TRUE(N->WebBrowser->GetNoticeShown());
  EXPECT_EQ(N->WebBrowser->NoticeText(), NoBrowser);
  EXPECT_FALSE(N->WebBrowser->btRestart->GetVisible());
}

TEST_F(PreviewPageTest, ClosingTheWindowWhileItsPageLoads) {
  TfmEditor* E = Doc("c.html");
  E->TabSetChange(1);  // the load is under way: its events are still queued
  const int32_t View = E->PreviewView();
  ASSERT_NE(View, 0);
  E->Close();
  Pump();
  EXPECT_EQ(Main->EditorCount(), 0);
  EXPECT_FALSE(Fake.HasView(View)) << "the view went with the window";
  ASSERT_EQ(Fake.CallsOf("DestroyView").size(), 1u);
  Fake.Deliver();  // what the engine had under way reaches nobody
  EXPECT_EQ(Fake.CallsOf("DestroyView").size(), 1u);
}

TEST_F(PreviewPageTest, TheInterfaceStylesReachEveryPreviewPage) {
  TfmEditor* A = Doc("s1.html");
  TfmEditor* B = Doc("s2.html");
  B->EnsureBrowserPage();  // a page made before the change; A's is made after it
  Main->kdBarManager->SetStyle(bmsFlat);
  Main->kdStatusBar->SetPaintStyle(stpsOffice11);
  Main->PropagateStyles();
  A->EnsureBrowserPage();
  for (TfmEditor* E : {A, B}) {
    EXPECT_EQ(E->kdBarManager_Browser->GetStyle(), bmsFlat);
    EXPECT_EQ(E->kdStatusBarBrowser->GetPaintStyleProperty(), stpsOffice11);
  }
  Main->kdBarManager->SetStyle(bmsXP);
  Preview(A);
  EXPECT_EQ(A->kdBarManager_Browser->GetStyle(), bmsXP) << "and the page switch takes them";
}

}  // namespace

namespace {

TEST_F(PreviewPageTest, TheBarsKeysBelongToThePreviewPageOnlyWhileItShows) {
  TfmEditor* E = Doc("keys.html");
  E->seEditor->SetFocus();
  Pump();
  pt::KeyPress(VK_F5);
  Pump();
  EXPECT_TRUE(Fake.CallsOf("Reload").empty()) << "F5 on the editor page is the edit control's";
  Preview(E);
  pt::KeyPress(VK_F5);
  Pump();
  EXPECT_EQ(Fake.CallsOf("Reload").size(), 1u) << "F5 on the preview page refreshes it";
  E->TabSetChange(0);
  Pump();
  pt::KeyPress(VK_F5);
  Pump();
  EXPECT_EQ(Fake.CallsOf("Reload").size(), 1u);
  // Back on the editor page the typing goes into the text again.
  pt::TypeText("z");
  Pump();
  EXPECT_EQ(E->seEditor->GetLines()->Get(0).substr(0, 1), "z");
}

}  // namespace

namespace {

TEST_F(PreviewPageTest, ThePageLaysOutItsBarListAndStatusBar) {
  TfmEditor* E = Doc("layout.html");
  E->SetBounds(0, 0, 640, 400);
  Fake.IsAvailable = false;
  E->TabSetChange(1);
  E->SetAddress("http://h/p?a=1");
  E->NavigateToAddress();
  Pump();
  if (const char* Out = std::getenv("KLV_PREVIEW_PNG")) pt::SaveWindowPng(E->GetHandle(), Out);
  const TRect Page = E->pnPreview->GetClientRect();
  EXPECT_EQ(E->dcBrowser->GetTop(), 0);
  EXPECT_GT(E->dcBrowser->GetHeight(), 0) << "the bar stands in its dock";
  EXPECT_EQ(E->kdStatusBarBrowser->GetTop() + E->kdStatusBarBrowser->GetHeight(), Page.bottom - Page.top);
  EXPECT_EQ(E->lbInput->GetLeft(), 0);
  EXPECT_EQ(E->lbInput->GetWidth(), 115);
  EXPECT_EQ(E->lbInput->GetTop(), E->dcBrowser->GetHeight());
  EXPECT_GE(E->WebBrowser->GetLeft(), E->lbInput->GetWidth());
  EXPECT_GT(E->WebBrowser->GetWidth(), 300);
  EXPECT_TRUE(E->WebBrowser->GetNoticeShown());
  EXPECT_TRUE(E->TabSet->GetVisible());
  EXPECT_GT(E->TabSet->GetTop(), E->pnPreview->GetTop());
}

}  // namespace

namespace {

TEST_F(PreviewPageTest, TheParametersButtonAndSplitterShowAndRememberTheListsWidth) {
  TfmEditor* E = Doc("w2.html");
  Preview(E);
  struct Step {
    const char* Name;
    std::function<void()> Act;
    int32_t Width, Remembered;
    bool Down;
  } Steps[] = {
      {"shown at the default width", [&] { E->kdInputClick(nullptr); }, 115, 1, true},
      {"dragged wider",
       [&] {
         E->lbInput->SetWidth(160);
         E->spInputMovedMoved(nullptr);
       },
       160, 160, true},
      {"hidden", [&] { E->kdInputClick(nullptr); }, 1, 160, false},
      {"shown again at its width", [&] { E->kdInputClick(nullptr); }, 160, 160, true},
      {"dragged shut",
       [&] {
         E->lbInput->SetWidth(1);
         E->spInputMovedMoved(nullptr);
       },
       1, 1, false},
      {"shown at the default again", [&] { E->kdInputClick(nullptr); }, 115, 1, true},
  };
  for (const Step& S : Steps) {
    S.Act();
    EXPECT_EQ(E->lbInput->GetWidth(), S.Width) << S.Name;
    EXPECT_EQ(E->ParamsWidth, S.Remembered) << S.Name;
    EXPECT_EQ(E->kdInput->GetDown(), S.Down) << S.Name;
  }
}

}  // namespace

namespace {

// Until its first showing the page has no controls; what happened to it meanwhile (the
// window's own navigation to "about:blank", a navigation with a query, an address set)
// is what its controls show once made, as if they had been there all along.
TEST_F(PreviewPageTest, ThePageKeepsItsStateWithoutItsControlsAndTheyTakeItOverWhenMade) {
  const std::string Query = "http://h/q.php?b=1&a=x%20y";
  struct TCase {
    const char* Name;
    std::function<void(TfmEditor*)> Before;  // done while the controls are not made
    std::string Address;
    std::vector<std::string> Addresses, History, Params;
    int32_t ListWidth, ParamsWidth;  // the list's, and the one it is shown with next
    bool BackEnabled, ForwardEnabled;
  } Cases[] = {
      {"as the window made it",
       [](TfmEditor*) {},
       "about:blank",
       {"about:blank"},
       {"about:blank"},
       {},
       1,
       1,
       false,
       false},
      {"navigated with a query",
       [&](TfmEditor* E) { E->WebBrowserBeforeNavigate2(Query); },
       Query,
       {Query, "about:blank"},
       {"about:blank", Query},
       {"a=x y", "b=1"},
       115,
       1,
       true,
       false},
      {"back at a known address (the list hidden remembers its width)",
       [&](TfmEditor* E) {
         E->WebBrowserBeforeNavigate2(Query);
         E->WebBrowserBeforeNavigate2("about:blank");
       },
       "about:blank",
       {"about:blank", Query},
       {"about:blank", Query},
       {},
       1,
       115,
       false,
       true},
      {"an address set",
       [](TfmEditor* E) { E->SetAddress("http://h/typed"); },
       "http://h/typed",
       {"about:blank"},
       {"about:blank"},
       {},
       1,
       1,
       false,
       false},
  };
  int32_t N = 0;
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TfmEditor* E = Doc("held" + std::to_string(++N) + ".html");
    C.Before(E);
    ASSERT_FALSE(E->BrowserPageBuilt());
    EXPECT_EQ(E->cbURLs, nullptr);
    EXPECT_EQ(E->GetAddress(), C.Address);
    E->EnsureBrowserPage();
    ASSERT_TRUE(E->BrowserPageBuilt());
    EXPECT_EQ(E->GetAddress(), C.Address);
    EXPECT_EQ(E->cbURLs->GetText(), C.Address);
    std::vector<std::string> Addresses;
    for (int32_t I = 0; I < E->cbURLs->GetItems()->GetCount(); ++I) Addresses.push_back(E->cbURLs->GetItems()->Get(I));
    EXPECT_EQ(Addresses, C.Addresses);
    EXPECT_EQ(E->History.Entries(), C.History);
    EXPECT_EQ(E->Params(), C.Params);
    EXPECT_EQ(E->lbInput->GetWidth(), C.ListWidth);
    EXPECT_EQ(E->kdInput->GetDown(), C.ListWidth > 1);
    EXPECT_EQ(E->kdBack->GetEnabled(), C.BackEnabled);
    EXPECT_EQ(E->kdForward->GetEnabled(), C.ForwardEnabled);
    EXPECT_EQ(PanelText(E, 1), C.History[size_t(E->History.Index())]) << "the last navigation's address";
    EXPECT_EQ(E->ParamsWidth, C.ParamsWidth);
  }
  EXPECT_TRUE(Fake.Calls.empty()) << "making the controls starts no engine";
}

// The page's controls are made on its first showing, inside a window that has its size
// already: the bar still stands on one row, its dock as wide as the page, at the window's
// default size and after the window is resized; a window too narrow wraps it, and widened
// again it is back on one row.
TEST_F(PreviewPageTest, TheBarStandsOnOneRowWhenThePageIsFirstShownAndAfterResizing) {
  Fake.IsAvailable = false;
  TfmEditor* E = Doc("rows.html");
  Pump();
  ASSERT_FALSE(E->BrowserPageBuilt());
  const int32_t DefaultWidth = E->GetWidth();
  ASSERT_GE(DefaultWidth, 400);
  E->TabSetChange(1);
  Pump();
  ASSERT_TRUE(E->BrowserPageBuilt());
  TkdBarItemLinks* Links = E->barBrowser->ItemLinks();
  // One row: every item's middle within the first button's height (the address box is
  // not as tall as the buttons).
  auto OneRow = [&] {
    const RECT First = Links->GetItem(0)->ItemRect;
    for (int32_t I = 1; I < Links->GetCount(); ++I) {
      const RECT R = Links->GetItem(I)->ItemRect;
      if ((R.top + R.bottom) / 2 < First.top || (R.top + R.bottom) / 2 >= First.bottom) return false;
    }
    return true;
  };
  struct TCase {
    const char* Name;
    int32_t Width;  // 0: the window as it opened
    bool OneRow;
  } Cases[] = {{"first shown at the default size", 0, true},
               {"wider", 900, true},
               {"narrower", 400, true},
               {"too narrow for one row", 200, false},
               {"widened again", 640, true}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.Width) E->SetBounds(0, 0, C.Width, 400);
    Pump();
    EXPECT_EQ(E->GetWidth(), C.Width ? C.Width : DefaultWidth);
    const TRect Page = E->pnPreview->GetClientRect();
    TCustomkdBarControl* Bar = Links->GetItem(0)->GetControl()->Parent();
    ASSERT_NE(Bar, nullptr);
    EXPECT_EQ(E->dcBrowser->GetWidth(), Page.right - Page.left) << "the dock spans the page";
    EXPECT_EQ(Bar->GetWidth(), E->dcBrowser->GetWidth()) << "the bar takes its row";
    EXPECT_EQ(E->dcBrowser->GetHeight(), Bar->GetHeight()) << "the dock as thick as its bar";
    EXPECT_EQ(OneRow(), C.OneRow);
    EXPECT_EQ(E->lbInput->GetTop(), E->dcBrowser->GetHeight()) << "the list right under the dock";
    const RECT Address = Links->GetItem(Links->GetCount() - 1)->ItemRect;
    EXPECT_EQ(Address.right, Bar->GetClientRect().right) << "the address box reaches the bar's end";
  }
}

}  // namespace

// Two modified documents; the one behind changes its page: it is the one saved, and the
// title and the main window's button stay with the document in front.
TEST_F(PreviewPageTest, AWindowBehindThatSwitchesSavesItselfAndLeavesTheTitleAlone) {
  TfmEditor* Behind = Doc("behind.html", "old behind");
  TfmEditor* Front = Doc("front.html", "old front");
  ASSERT_EQ(Main->ActiveEditor(), Front);
  for (TfmEditor* E : {Behind, Front}) {
    E->seEditor->SetAllText("new");
    E->seEditor->SetModified(true);
  }
  const std::string Title = Application->GetTitle();
  Main->AppOptions.SaveForPreview = true;
  Preview(Behind);
  EXPECT_EQ(Read(Behind->FileName), "new");
  EXPECT_FALSE(Behind->seEditor->GetModified());
  EXPECT_EQ(Read(Front->FileName), "old front");
  EXPECT_TRUE(Front->seEditor->GetModified());
  EXPECT_EQ(Application->GetTitle(), Title);
  EXPECT_FALSE(Main->kdPreviewOrEdit->GetChecked());
}
