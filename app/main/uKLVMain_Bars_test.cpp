// The main window's edit commands on the active document and the status bar's panel
// clicks: appending to the clipboard, inserting and adding files, the check states the
// menus show, the selection mode stepped by its panel; the toolbars' pictures, the
// new-document button's template list, and the preview page's bar of pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>

#include "app/services/DocumentTemplates.h"
#include "app/parts/HostHighlighters.h"
#include "app/parts/HostStatusBar.h"
#include "app/main/MainImages.h"
#include "app/services/PreviewEngineFake.h"
#include "app/main/uDocsTestUtil.h"
#include "bars/BarsTestUtil.h"
#include "bars/kdBar.h"
#include "bars/kdBarCustForm.h"
#include "bars/kdBarPopupMenu.h"
#include "bars/kdBarMenuWindow.h"
#include "bars/kdBarSubItems.h"
#include "bars/kdBarToolbarsList.h"
#include "bars/kdBarViews.h"
#include "bars/kdBarWindows.h"
#include "classlib/Clipbrd.h"
#include "classlib/ImageList.h"
#include "classlib/Menus.h"
#include "classlib/ShortCuts.h"
#include "classlib/StdCtrls.h"
#include "highlight/KlvHighlighterShared.h"
#include "platform/CodePages.h"
#include "platform/user_testing.h"
#include "shell/VxExplorerTree.h"

namespace {

using namespace klv::app::testutil;
using klv::bars::testutil::Ink;

class EditCommandsTest : public DocsTest {
 protected:
  // A new document holding Text, with its first occurrence of Select selected.
  TfmEditor* Document(const std::string& Text, const std::string& Select = "") {
    TfmEditor* E = Main->OpenDocument(false, "", 0, true, "");
    E->seEditor->GetLines()->SetTextStr(Text);
    if (!Select.empty()) {
      E->seEditor->SetSelStart(int32_t(Text.find(Select)));
      E->seEditor->SetSelLength(int32_t(Select.size()));
    }
    return E;
  }
};

// The right button in a document opens the edit popup, which shows the document's modes.
TEST_F(EditCommandsTest, TheRightButtonInADocumentOpensTheEditPopupShowingItsModes) {
  TfmEditor* E = Document("abc");
  E->seEditor->SetReadOnly(true);
  int32_t Popups = 0;
  bool ReadOnlyDown = false;
  Main->pmEditor->OnPopup = [&](TObject* Sender) {
    Main->pmEditorPopup(Sender);
    ++Popups;
    ReadOnlyDown = Main->kdReadOnly->GetChecked();
    klv::platform::test::KeyPress(VK_ESCAPE);
  };
  E->seEditorMouseUp(E->seEditor, mbLeft, TShiftState{}, 5, 5);
  EXPECT_EQ(Popups, 0) << "the left button opens nothing";
  E->seEditorMouseUp(E->seEditor, mbRight, TShiftState{}, 5, 5);
  EXPECT_EQ(Popups, 1);
  EXPECT_TRUE(ReadOnlyDown);
  EXPECT_FALSE(Main->pmEditor->IsPoppedUp()) << "closed by Escape before the call returned";
}

// "Новый по шаблону" lists the templates after "&Открыть файл..."; an entry opens an
// untitled document holding its file's text, highlighted by the file's extension.
TEST_F(EditCommandsTest, TheTemplatesSubmenuListsTheTemplatesAndMakesDocumentsFromThem) {
  TkdBarItemLinks* File = Main->miFile->ItemLinks();
  ASSERT_GT(File->GetCount(), 2);
  EXPECT_EQ(File->GetItem(2)->GetItem(), Main->kdNewWithTemplate) << "after the open command";
  Main->kdNewWithTemplate->DoPopup();
  EXPECT_EQ(Main->kdTemplatesList->GetItems()->GetCount(), 0);
  EXPECT_EQ(Main->kdNoTemplates->GetVisible(), ivAlways) << "no templates: the disabled entry shows";

  const std::string Page = Make("page.php", "<?php echo 1; ?>\r\n");
  ASSERT_TRUE(klv::app::WriteTemplateFile("PHP page", Page));
  ASSERT_TRUE(klv::app::WriteTemplateFile("Gone", Page + ".missing"));
  Main->kdNewWithTemplate->DoPopup();
  ASSERT_EQ(Main->kdTemplatesList->GetItems()->GetCount(), 2);
  EXPECT_EQ(Main->kdNoTemplates->GetVisible(), ivNever);
  const int32_t Row = Main->kdTemplatesList->GetItems()->IndexOf("PHP page");
  ASSERT_GE(Row, 0);
  Main->kdTemplatesList->SetItemIndex(Row);
  Main->kdTemplatesListClick(Main->kdTemplatesList);
  TfmEditor* E = Main->ActiveEditor();
  ASSERT_NE(E, nullptr);
  EXPECT_TRUE(TfmKLVMain::IsUntitled(E->GetDocumentName()));
  EXPECT_EQ(E->seEditor->GetLines()->GetTextStr(), "<?php echo 1; ?>\r\n");
  ASSERT_NE(E->seEditor->GetHighlighter(), nullptr);
  EXPECT_EQ(E->seEditor->GetHighlighter(), Main->SetHighlighterByExt(E, ".php"));

  // A template whose file has gone is said, and its document stays empty and untitled.
  Shown.clear();
  Main->kdTemplatesList->SetItemIndex(Main->kdTemplatesList->GetItems()->IndexOf("Gone"));
  Main->kdTemplatesListClick(Main->kdTemplatesList);
  EXPECT_EQ(Shown.size(), 1u);
  ASSERT_NE(Main->ActiveEditor(), nullptr);
  EXPECT_EQ(Main->ActiveEditor()->seEditor->GetLines()->GetTextStr(), "");
}

TEST_F(EditCommandsTest, AppendCommandsAddTheSelectionToTheClipboardText) {
  struct TCase {
    const char* Name;
    bool ClipboardHasText;
    const char* Select;  // "" for no selection
    TAction* TfmKLVMain::*Command;
    const char* Clipboard;  // afterwards
    const char* Text;       // afterwards
  };
  using M = TfmKLVMain;
  const TCase Cases[] = {
      {"CopyOntoEmpty", false, "bc", &M::kdCopyAndAppend, "bc", "abcd"},
      {"CopyAfterText", true, "bc", &M::kdCopyAndAppend, "xbc", "abcd"},
      {"CutAfterText", true, "bc", &M::kdCutAndAppend, "xbc", "ad"},
      {"NoSelectionKeepsTheClipboard", true, "", &M::kdCopyAndAppend, "x", "abcd"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    Reset();
    if (C.ClipboardHasText)
      Clipboard()->SetAsText("x");
    else
      Clipboard()->Clear();
    TfmEditor* E = Document("abcd", C.Select);
    (Main->*C.Command)->Execute();
    EXPECT_EQ(Clipboard()->GetAsText(), C.Clipboard);
    EXPECT_EQ(E->seEditor->GetLines()->Get(0), C.Text);
  }
}

TEST_F(EditCommandsTest, FilesAreInsertedAboveTheCaretOrAppendedAndMarkTheDocument) {
  const std::string A = Make("a.txt", "A1\r\nA2"), B = Make("b.txt", "B1");
  TfmEditor* E = Document("L1\r\nL2\r\nL3\r\nL4");
  E->seEditor->SetModified(false);
  E->seEditor->SetCaretXY(BufferCoord(2, 3));
  // Two files, no selection: the second goes above the line where the first left the caret.
  Main->InsertFileIntoDocument(E, A, true);
  EXPECT_EQ(E->seEditor->GetCaretXY(), BufferCoord(1, 2));
  Main->InsertFileIntoDocument(E, B, true);
  EXPECT_EQ(E->seEditor->GetLines()->GetTextStr(), "L1\r\nB1\r\nL2\r\nA1\r\nA2\r\nL3\r\nL4");
  EXPECT_EQ(E->seEditor->GetCaretXY(), BufferCoord(1, 1));
  EXPECT_TRUE(E->seEditor->GetModified());
  EXPECT_TRUE(Main->IsDocumentMarkedModified(E->GetDocumentName()));
  const int32_t Row = Main->lbFilesList->GetItems()->IndexOf(E->GetDocumentName());
  EXPECT_EQ(Main->lbFilesList->GetImageIndex(Row), 1) << "the open documents' list shows the modified image";
  EXPECT_EQ(Main->lbFilesList->GetImageList(), Main->ilMain);
  EXPECT_GT(Main->ilMain->GetCount(), 1) << "images 0 and 1 of the main image list";

  // Added after the last line: the caret at the start of the first added line.
  const int32_t Count = E->seEditor->GetLines()->GetCount();
  Main->InsertFileIntoDocument(E, A, false);
  EXPECT_EQ(E->seEditor->GetLines()->Get(Count), "A1");
  EXPECT_EQ(E->seEditor->GetCaretXY(), BufferCoord(1, Count + 1));
  // Each file went in as one edit: undo takes them back one by one, to the text before.
  for (const char* Before :
       {"L1\r\nB1\r\nL2\r\nA1\r\nA2\r\nL3\r\nL4", "L1\r\nL2\r\nA1\r\nA2\r\nL3\r\nL4", "L1\r\nL2\r\nL3\r\nL4"}) {
    E->seEditor->Undo();
    EXPECT_EQ(E->seEditor->GetLines()->GetTextStr(), Before);
  }

  // A selection that holds more than blanks is replaced; the caret stays where it was.
  TfmEditor* S = Document("one two three", "two");
  const TBufferCoord Caret = S->seEditor->GetCaretXY();
  Main->InsertFileIntoDocument(S, B, true);
  EXPECT_EQ(S->seEditor->GetLines()->Get(0), "one B1 three");
  EXPECT_EQ(S->seEditor->GetCaretXY(), Caret);

  // A file that is not there changes nothing.
  S->seEditor->SetModified(false);
  Main->InsertFileIntoDocument(S, D() + "missing.txt", true);
  EXPECT_FALSE(S->seEditor->GetModified());
}

TEST_F(EditCommandsTest, MenusShowTheModesAndTheStatusPanelsRunTheirCommands) {
  TfmEditor* E = Document("text");
  TkdStatusBarPanels* Panels = Main->kdStatusBar->GetPanels();
  Main->miEdit->DoPopup();
  EXPECT_FALSE(Main->kdReadOnly->GetChecked());
  EXPECT_FALSE(Main->kdOverride->GetChecked());
  Panels->GetItem(TfmKLVMain::StatusReadOnly)->Click();
  Panels->GetItem(TfmKLVMain::StatusInsert)->Click();
  EXPECT_TRUE(E->seEditor->GetReadOnly());
  EXPECT_FALSE(E->seEditor->GetInsertMode());
  Main->kdReadOnly->SetChecked(false);
  Main->kdOverride->SetChecked(false);
  Main->miEdit->DoPopup();
  EXPECT_TRUE(Main->kdReadOnly->GetChecked());
  EXPECT_TRUE(Main->kdOverride->GetChecked());

  // Panel 6 steps normal, line, column and back; the submenu checks the mode in force.
  const TKlvSelectionMode Steps[] = {smLine, smColumn, smNormal};
  for (TKlvSelectionMode Mode : Steps) {
    Panels->GetItem(TfmKLVMain::StatusSelMode)->Click();
    EXPECT_EQ(E->seEditor->GetSelectionMode(), Mode);
    Main->kdSelMode->DoPopup();
    for (TAction* A : {Main->kdSelNormal, Main->kdSelLine, Main->kdSelColumn})
      EXPECT_EQ(A->GetChecked(), A->GetTag() == Mode) << A->GetName();
  }
}

TEST_F(EditCommandsTest, TheExplorerPanelOpensFilesOnlyAndShowsHiddenItemsAsSet) {
  const std::string File = Make("site/a.html", "<p>");
  Make("site/sub/b.html");
  EXPECT_EQ(Main->OpenExplorerPaths({D() + "site/sub", File, D() + "site/missing.html"}), 1);
  ASSERT_EQ(Main->EditorCount(), 1);
  EXPECT_EQ(Main->ActiveEditor()->FileName, File);
  for (bool Hidden : {true, false}) {
    Main->AppOptions.bHidden = Hidden;
    Main->ApplyExplorerOptions();
    EXPECT_EQ(Main->vtExplorer->GetFileObjects().Contains(foHidden), Hidden);
  }
}

TEST_F(EditCommandsTest, WithoutADocumentTheCommandsDoNothing) {
  Clipboard()->SetAsText("kept");
  for (TAction* A : {Main->kdUndo, Main->kdRedo, Main->kdCut, Main->kdCopy, Main->kdPaste, Main->kdCutAndAppend,
                     Main->kdCopyAndAppend, Main->kdCopyFileName, Main->kdReadOnly, Main->kdSelNormal, Main->kdSelLine,
                     Main->kdSelColumn, Main->kdOverride, Main->kdSelectAll})
    A->Execute();
  Main->kdStatusBar->GetPanels()->GetItem(TfmKLVMain::StatusSelMode)->Click();
  Main->miEdit->DoPopup();
  EXPECT_EQ(Clipboard()->GetAsText(), "kept");
  EXPECT_EQ(Main->EditorCount(), 0);
  EXPECT_FALSE(Main->kdReadOnly->GetChecked());
}

// ---------------------------------------------------------------------------------------
// Keys.

// The menus show each command's key (the items take the commands' shortcuts), and the
// keys run them from a document: Ctrl+O opens the open dialog, Ctrl+Tab and Ctrl+Shift+Tab
// step through the documents as Ctrl+F6 and Ctrl+Shift+F6 do.
TEST_F(EditCommandsTest, TheMenusShowTheKeysAndTheKeysRunTheCommandsFromADocument) {
  const std::pair<TAction*, const char*> Shown[] = {
      {Main->kdOpen, "Ctrl+O"}, {Main->kdSave, "Ctrl+S"}, {Main->kdUndo, "Ctrl+Z"},        {Main->kdFind, "Ctrl+F"},
      {Main->kdFindNext, "F3"}, {Main->kdGo, "Ctrl+G"},   {Main->kdNextWindow, "Ctrl+F6"},
  };
  for (const auto& [Action, Key] : Shown) {
    TkdBarButton* B = Main->ButtonOf(Action);
    ASSERT_NE(B, nullptr) << Key;
    EXPECT_EQ(ShortCutToText(static_cast<TShortCut>(B->GetShortCut())), Key) << Action->GetName();
  }

  TfmEditor* One = Document("one");
  Document("two");
  TfmEditor* Three = Document("three");
  auto Chord = [](std::initializer_list<UINT> Held, UINT Key) {
    for (UINT H : Held) pt::KeyDown(H);
    pt::KeyPress(Key);
    for (UINT H : Held) pt::KeyUp(H);
    Pump();
  };
  int Dialogs = 0;
  SaveAsAnswer = [&](TFileDialogForm& F) {
    ++Dialogs;
    F.SetModalResult(mrCancel);
  };
  Three->seEditor->SetFocus();
  Pump();
  Chord({VK_CONTROL}, 'O');
  EXPECT_EQ(Dialogs, 1) << "Ctrl+O opens the open dialog";
  EXPECT_EQ(Main->ActiveEditor()->seEditor->GetAllText(), "three") << "and types nothing";

  const std::string Before = Main->ActiveEditor()->GetDocumentName();
  Main->kdNextWindowClick(nullptr);
  const std::string Next = Main->ActiveEditor()->GetDocumentName();
  Main->kdPriorWindowClick(nullptr);
  ASSERT_EQ(Main->ActiveEditor()->GetDocumentName(), Before);
  Main->ActiveEditor()->seEditor->SetFocus();
  Pump();
  Chord({VK_CONTROL}, VK_TAB);
  EXPECT_EQ(Main->ActiveEditor()->GetDocumentName(), Next) << "Ctrl+Tab goes to the next document";
  Main->ActiveEditor()->seEditor->SetFocus();
  Pump();
  Chord({VK_CONTROL, VK_SHIFT}, VK_TAB);
  EXPECT_EQ(Main->ActiveEditor()->GetDocumentName(), Before) << "Ctrl+Shift+Tab back";
  for (TfmEditor* E : {One, Three}) EXPECT_EQ(E->seEditor->GetAllText().find('\t'), std::string::npos);
}

// The Edit menu shows the clipboard keys beside Cut, Copy and Paste, the keys staying the
// focused control's: Ctrl+C in an edit box of the main window copies the box's text, not
// the document's; and a caption ends before the key column ("&Отменить действие" beside
// "Ctrl+Z", the column as wide as "Ctrl+Shift+Z").
TEST_F(EditCommandsTest, TheEditMenuShowsTheClipboardKeysAndKeepsThemForTheFocusedControl) {
  TfmEditor* E = Document("document text", "document");
  TkdBarItemLink* EditLink = nullptr;
  for (int32_t I = 0; I < Main->barMainMenu->ItemLinks()->GetCount(); ++I)
    if (Main->barMainMenu->ItemLinks()->GetItem(I)->GetItem() == Main->miEdit)
      EditLink = Main->barMainMenu->ItemLinks()->GetItem(I);
  ASSERT_NE(EditLink, nullptr);
  auto* EditView = dynamic_cast<TkdBarSubItemControl*>(EditLink->GetControl());
  ASSERT_NE(EditView, nullptr);
  EditView->OpenNow();
  Pump();
  TkdBarSubMenuControl* Menu = EditView->GetSubMenuControl();
  ASSERT_NE(Menu, nullptr);
  ASSERT_TRUE(Menu->HandleAllocated());
  const HWND H = Menu->GetHandle();
  auto MenuPixel = [&](int X, int Y) { return pt::ClientPixel(H, X, Y); };
  TkdBarItemLinks* Links = Menu->GetItemLinks();
  const int32_t Column = BarTextWidth(Menu, "Ctrl+Shift+Z");
  const struct {
    TAction* Action;
    const char* Key;
  } Rows[] = {{Main->kdUndo, "Ctrl+Z"}, {Main->kdCut, "Ctrl+X"}, {Main->kdCopy, "Ctrl+C"}, {Main->kdPaste, "Ctrl+V"}};
  for (const auto& Row : Rows) {
    SCOPED_TRACE(Row.Key);
    TkdBarItemLink* L = nullptr;
    for (int32_t I = 0; I < Links->GetCount(); ++I)
      if (Links->GetItem(I)->GetItem() && Links->GetItem(I)->GetItem()->GetAction() == Row.Action)
        L = Links->GetItem(I);
    ASSERT_NE(L, nullptr);
    const RECT R = L->ItemRect;
    const int ColumnStart = R.right - (R.bottom - R.top) - 5 - Column;
    const uint32_t Background = MenuPixel(R.right - 2, R.top + 1);
    const Ink Caption = Ink::Of(R.left + Menu->ItemTextHeight + 1, ColumnStart, R.top, R.bottom, Background, MenuPixel);
    const Ink Key = Ink::Of(ColumnStart, R.right, R.top, R.bottom, Background, MenuPixel);
    ASSERT_GT(Caption.Pixels, 0);
    ASSERT_GT(Key.Pixels, 0) << "the key is shown";
    EXPECT_NEAR(Key.Span(), BarTextWidth(Menu, Row.Key), 3) << "the key alone, no caption under it";
    EXPECT_GT(Key.First - Caption.Last, 3) << "the caption ends before the key";
  }
  Menu->Close();
  Pump();

  // The key stays the edit box's.
  auto* Box = new TEdit(Main);
  Box->SetParent(Main);
  Box->SetText("box text");
  Box->SetFocus();
  Box->SelectAll();
  Pump();
  Clipboard()->SetAsText("kept");
  pt::KeyDown(VK_CONTROL);
  pt::KeyPress('C');
  pt::KeyUp(VK_CONTROL);
  Pump();
  EXPECT_EQ(Clipboard()->GetAsText(), "box text");
  EXPECT_EQ(E->seEditor->GetAllText(), "document text");
  delete Box;
}

// Leaves the Customize mode however a test ends, so that the next one starts without it.
struct TLeaveCustomizing {
  TkdBarManager* M;
  ~TLeaveCustomizing() {
    if (M->IsCustomizing()) M->SetCustomizing(false);
    klv::platform::test::PumpMessages();
  }
};

// ---------------------------------------------------------------------------------------
// Pictures.

// The opaque pixels of an image of a list: their colours (0x00RRGGBB) by position.
struct TPicture {
  std::vector<std::pair<POINT, uint32_t>> Opaque;
};

TPicture PictureOf(TCustomImageList* Images, int32_t Index) {
  TPicture P;
  TBitmap Image, Mask;
  if (!Images->GetBitmap(Index, &Image) || !Images->GetMask(Index, &Mask)) return P;
  for (int Y = 0; Y < Images->GetHeight(); ++Y)
    for (int X = 0; X < Images->GetWidth(); ++X)
      if (GetPixel(Mask.GetCanvas()->GetHandle(), X, Y) == 0) {
        const COLORREF C = GetPixel(Image.GetCanvas()->GetHandle(), X, Y);
        P.Opaque.push_back({POINT{X, Y}, uint32_t(GetRValue(C)) << 16 | GetGValue(C) << 8 | GetBValue(C)});
      }
  return P;
}

bool SamePicture(const TPicture& A, const TPicture& B) {
  if (A.Opaque.size() != B.Opaque.size()) return false;
  for (size_t I = 0; I < A.Opaque.size(); ++I)
    if (A.Opaque[I].first.x != B.Opaque[I].first.x || A.Opaque[I].first.y != B.Opaque[I].first.y ||
        A.Opaque[I].second != B.Opaque[I].second)
      return false;
  return true;
}

// A picture of one colour filling a square of Size pixels, the rest transparent.
void DrawSquare(TBitmap& B, TColor Colour, int32_t Size) {
  B.SetWidth(16);
  B.SetHeight(16);
  B.GetCanvas()->GetBrush()->SetColor(clFuchsia);
  B.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
  B.GetCanvas()->GetBrush()->SetColor(Colour);
  B.GetCanvas()->FillRect(TRect{0, 0, Size, Size});
}

void AddSquare(TCustomImageList* Images, TColor Colour, int32_t Size) {
  TBitmap B;
  DrawSquare(B, Colour, Size);
  Images->AddMasked(&B, clFuchsia);
}

// The places other lists own stay theirs: the pictures go around them, over placeholders
// or appended, whichever comes first, and end before the find result's place so that its
// list can still append it.
TEST(MainImagesTest, ThePicturesGoAroundThePlacesOtherListsOwn) {
  TImageList Images(16, 16);
  AddSquare(&Images, clGray, 4);  // 0
  AddSquare(&Images, clRed, 5);   // 1
  AddSquare(&Images, clNavy, 6);  // 2: a placeholder someone put there
  const TPicture Saved = PictureOf(&Images, 0), Modified = PictureOf(&Images, 1);

  // Before the clipboard's picture is there, and after it, padded to its place.
  klv::app::LoadMainImages(&Images);
  EXPECT_EQ(Images.GetCount(), klv::app::kMainImagesEnd);
  EXPECT_TRUE(SamePicture(PictureOf(&Images, 0), Saved));
  EXPECT_TRUE(SamePicture(PictureOf(&Images, 1), Modified));
  EXPECT_TRUE(PictureOf(&Images, 34).Opaque.empty()) << "a placeholder, left to the clipboard's list";
  TImageList Kept(16, 16);
  for (int32_t I = 0; I < 34; ++I) AddSquare(&Kept, clGray, 1);
  AddSquare(&Kept, clTeal, 7);
  klv::app::LoadMainImages(&Kept);
  const TPicture Clipboard = PictureOf(&Kept, 34);
  ASSERT_EQ(Clipboard.Opaque.size(), 49u);
  // The find result's place is a blank placeholder between the commands' pictures; its
  // list draws its picture over it, and a second loading (a command made later) keeps it.
  EXPECT_TRUE(PictureOf(&Kept, 56).Opaque.empty());
  TBitmap Olive;
  DrawSquare(Olive, clOlive, 8);
  Kept.ReplaceMasked(56, &Olive, clFuchsia);
  const TPicture FindResult = PictureOf(&Kept, 56);
  ASSERT_FALSE(FindResult.Opaque.empty());
  klv::app::LoadMainImages(&Kept);
  EXPECT_EQ(Kept.GetCount(), klv::app::kMainImagesEnd);
  EXPECT_TRUE(SamePicture(PictureOf(&Kept, 34), Clipboard));
  EXPECT_TRUE(SamePicture(PictureOf(&Kept, 56), FindResult));

  // Every other place holds a picture of its own: drawn, and unlike every other.
  std::vector<TPicture> Seen;
  for (int32_t I = 2; I < klv::app::kMainImagesEnd; ++I) {
    if (klv::app::IsKeptMainImage(I)) continue;
    SCOPED_TRACE(I);
    ASSERT_FALSE(klv::app::MainImageResource(I).empty());
    TPicture P = PictureOf(&Kept, I);
    EXPECT_GT(P.Opaque.size(), 30u) << klv::app::MainImageResource(I);
    for (const TPicture& Other : Seen) EXPECT_FALSE(SamePicture(P, Other));
    Seen.push_back(std::move(P));
  }
}

TEST(MainImagesTest, CommandsFindTheirPicturesByName) {
  struct TCase {
    const char* Command;
    int32_t Index;
  };
  const TCase Cases[] = {
      {"kdNew", 2},
      {"kdSave", 4},
      {"kdReadOnly", 17},
      {"kdFind", 18},
      {"kdClipboards", 34},
      {"kdWhatText", 40},  // the hint panel's matches show 40
      {"kdAutoComplete", 41},
      {"kdDescriptionHint", 40},
      {"kdUnIndent", 55},
      {"kdChangeTextCase", 57},  // past the find result's place
      {"kdBack", 58},            // the preview page's bar
      {"kdRefresh", 66},
      {"kdNoSuchCommand", -1},
      {"", -1},
  };
  for (const TCase& C : Cases) EXPECT_EQ(klv::app::MainImageOf(C.Command), C.Index) << C.Command;
  for (int32_t Kept : {0, 1, 56}) EXPECT_TRUE(klv::app::MainImageResource(Kept).empty());
}

class ToolbarTest : public EditCommandsTest {
 protected:
  static std::vector<TkdBarItemLink*> ToolbarLinks(TkdBar* Bar) {
    std::vector<TkdBarItemLink*> Links;
    for (int32_t I = 0; I < Bar->ItemLinks()->GetCount(); ++I) Links.push_back(Bar->ItemLinks()->GetItem(I));
    return Links;
  }
  // How many pixels of the link's rectangle on its toolbar have one of the colours.
  static int32_t PixelsOf(TkdBarItemLink* Link, const std::set<uint32_t>& Colours) {
    HWND W = Link->GetControl()->Parent()->GetHandle();
    RedrawWindow(W, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    int32_t N = 0;
    const RECT R = Link->ItemRect;
    for (int Y = R.top; Y < R.bottom; ++Y)
      for (int X = R.left; X < R.right; ++X) N += Colours.count(pt::ClientPixel(W, X, Y)) != 0;
    return N;
  }
  static std::set<uint32_t> ColoursOf(const TPicture& P) {
    std::set<uint32_t> Colours;
    for (const auto& [At, C] : P.Opaque) Colours.insert(C);
    return Colours;
  }
};

// Every button of the two toolbars shows a picture of its own and no caption; the main
// image list keeps the documents' and the clipboard's pictures at their places.
TEST_F(ToolbarTest, EveryToolbarButtonShowsItsPictureAndNoCaption) {
  ASSERT_EQ(Main->kdBarManager->GetImages(), Main->ilMain);
  Document("text");  // the commands on a document can run
  std::set<int32_t> Indexes;
  size_t Buttons = 0;
  for (TkdBar* Bar : {Main->barStandard, Main->barEdit})
    for (TkdBarItemLink* L : ToolbarLinks(Bar)) {
      ++Buttons;
      auto* B = dynamic_cast<TkdBarButton*>(L->GetItem());
      ASSERT_NE(B, nullptr);
      SCOPED_TRACE(B->GetName());
      const int32_t Index = B->GetImageIndex();
      ASSERT_TRUE(B->HasImage()) << Index;
      EXPECT_FALSE(klv::app::IsKeptMainImage(Index));
      EXPECT_TRUE(Indexes.insert(Index).second) << "a picture of its own";
      const TPicture P = PictureOf(Main->ilMain, Index);
      EXPECT_GT(P.Opaque.size(), 30u);
      auto* View = dynamic_cast<TkdBarButtonControl*>(L->GetControl());
      ASSERT_NE(View, nullptr);
      EXPECT_FALSE(View->ShowsCaption());
      const int32_t Width = L->ItemRect.right - L->ItemRect.left;
      const int32_t Arrow = B->GetButtonStyle() == bsDropDown ? Main->kdBarManager->ArrowWidth() : 0;
      EXPECT_EQ(Width, Main->kdBarManager->ButtonWidth() + Arrow) << "room for the picture alone";
      if (B->GetEnabled()) EXPECT_GE(PixelsOf(L, ColoursOf(P)), int32_t(P.Opaque.size()) * 9 / 10);
    }
  // Files, clipboard and modes (15), and the commands the aids put there (the marks).
  EXPECT_GE(Buttons, 15u);
  EXPECT_EQ(Indexes.size(), Buttons);
  // The menus show picture and caption of the same command.
  TkdBarButton* Save = Main->ButtonOf(Main->kdSave);
  EXPECT_EQ(Save->GetImageIndex(), klv::app::MainImageOf("kdSave"));
  EXPECT_EQ(Save->GetCaption(), Main->kdSave->GetCaption());

  // 0 and 1 the documents' pages, 34 the clipboard: theirs, none of the commands'.
  for (int32_t Kept : {0, 1, 34}) {
    const TPicture P = PictureOf(Main->ilMain, Kept);
    EXPECT_GT(P.Opaque.size(), 50u) << Kept;
    for (int32_t Index : Indexes) EXPECT_FALSE(SamePicture(P, PictureOf(Main->ilMain, Index))) << Kept;
  }
  EXPECT_EQ(Main->lbFilesList->GetImageList(), Main->ilMain);
}

// The case change stands on the edit toolbar ("Правка"), after the modes in a group of
// its own, with its picture.
TEST_F(ToolbarTest, TheCaseChangeStandsOnTheEditToolbar) {
  EXPECT_EQ(Main->barEdit->GetCaption(), Cp1251("Правка"));
  const std::vector<TkdBarItemLink*> Links = ToolbarLinks(Main->barEdit);
  auto At = [&](TAction* A) {
    for (size_t I = 0; I < Links.size(); ++I)
      if (Links[I]->GetItem()->GetAction() == A) return int32_t(I);
    return -1;
  };
  const int32_t Case = At(Main->kdChangeTextCase);
  ASSERT_GE(Case, 0);
  EXPECT_TRUE(Links[Case]->GetBeginGroup());
  EXPECT_EQ(Links[Case]->GetItem()->GetImageIndex(), klv::app::MainImageOf("kdChangeTextCase"));
  EXPECT_GT(Case, At(Main->kdReadOnly));
}

// A command that cannot run shows its picture in greys: none of its colours, but its
// shape in grey pixels.
TEST_F(ToolbarTest, ADisabledButtonDrawsItsPictureGreyed) {
  Document("text");
  TkdBarItemLink* Link = nullptr;
  for (TkdBarItemLink* L : ToolbarLinks(Main->barEdit))
    if (dynamic_cast<TkdBarButton*>(L->GetItem())->GetAction() == Main->kdPaste) Link = L;
  ASSERT_NE(Link, nullptr);
  const TPicture P = PictureOf(Main->ilMain, klv::app::MainImageOf("kdPaste"));
  Main->kdPaste->SetEnabled(true);
  ASSERT_GE(PixelsOf(Link, ColoursOf(P)), int32_t(P.Opaque.size()) * 9 / 10);
  Main->kdPaste->SetEnabled(false);
  EXPECT_EQ(PixelsOf(Link, ColoursOf(P)), 0) << "no colour of the picture";
  HWND W = Link->GetControl()->Parent()->GetHandle();
  const uint32_t Face = pt::ClientPixel(W, Link->ItemRect.left + 1, Link->ItemRect.bottom - 2);
  int32_t Grey = 0, Coloured = 0;
  for (int Y = Link->ItemRect.top; Y < Link->ItemRect.bottom; ++Y)
    for (int X = Link->ItemRect.left; X < Link->ItemRect.right; ++X) {
      const uint32_t C = pt::ClientPixel(W, X, Y);
      if (C == Face) continue;
      const int R = C >> 16 & 0xFF, G = C >> 8 & 0xFF, B = C & 0xFF;
      (R == G && G == B ? Grey : Coloured)++;
    }
  EXPECT_GE(Grey, int32_t(P.Opaque.size()) * 9 / 10);
  EXPECT_EQ(Coloured, 0);
}

// The new-document button makes a document; its arrow drops the templates of "Новый по
// шаблону", and an entry makes a document from its template.
TEST_F(ToolbarTest, TheNewButtonsArrowDropsTheTemplates) {
  const std::string Page = Make("page.php", "<?php echo 2; ?>\r\n");
  ASSERT_TRUE(klv::app::WriteTemplateFile("PHP page", Page));
  ASSERT_TRUE(klv::app::WriteTemplateFile("Other", Make("other.txt", "x")));
  TkdBarButton* New = Main->kdNewButton;
  ASSERT_EQ(Main->barStandard->ItemLinks()->GetItem(0)->GetItem(), New);
  EXPECT_EQ(New->GetButtonStyle(), bsDropDown);
  EXPECT_EQ(New->GetImageIndex(), klv::app::MainImageOf("kdNew"));
  New->Click();
  EXPECT_EQ(Main->EditorCount(), 1) << "the button itself makes a document";

  auto* View = dynamic_cast<TkdBarButtonControl*>(Main->barStandard->ItemLinks()->GetItem(0)->GetControl());
  ASSERT_NE(View, nullptr);
  View->DropDown(false);
  TkdBarSubMenuControl* Menu = Main->pmNewTemplates->GetSubMenuControl();
  ASSERT_NE(Menu, nullptr);
  std::vector<std::string> Entries;
  TkdBarItemControl* Php = nullptr;
  for (int32_t I = 0; I < Menu->GetItemLinks()->GetCount(); ++I) {
    TkdBarItemLink* L = Menu->GetItemLinks()->GetItem(I);
    if (!L->GetItem() || !L->GetVisible() || !L->GetItem()->IsAvailable()) continue;
    if (L->GetItem() == Main->kdTemplatesList) continue;  // the list's place holder
    Entries.push_back(L->GetItem()->GetCaption());
    if (L->GetItem()->GetCaption() == "PHP page") Php = L->GetControl();
  }
  std::sort(Entries.begin(), Entries.end());
  EXPECT_EQ(Entries, (std::vector<std::string>{"Other", "PHP page"}));
  ASSERT_NE(Php, nullptr);
  Php->ControlClick(true);  // as the mouse clicks it
  Pump();
  ASSERT_EQ(Main->EditorCount(), 2);
  EXPECT_EQ(Main->ActiveEditor()->seEditor->GetLines()->GetTextStr(), "<?php echo 2; ?>\r\n");
  EXPECT_EQ(Main->pmNewTemplates->GetSubMenuControl(), nullptr) << "the entry closed the list";
}

// The find results' place in the main image list holds their picture once the bars are
// made: drawn, and not like any command's.
TEST_F(ToolbarTest, TheFindResultsPlaceHoldsItsPicture) {
  const TPicture Result = PictureOf(Main->ilMain, TfmKLVMain::FindResultImage);
  EXPECT_GT(Result.Opaque.size(), 30u);
  for (int32_t I = 2; I < klv::app::kMainImagesEnd; ++I)
    if (I != TfmKLVMain::FindResultImage && !klv::app::IsKeptMainImage(I))
      EXPECT_FALSE(SamePicture(PictureOf(Main->ilMain, I), Result)) << I;
}

// The highlighter menu: one drop-down item in "Вид", on the edit toolbar and in the edit
// control's popup; its arrow drops ten items with the active document's highlighter down,
// and an item chosen gives the document that highlighter.
TEST_F(ToolbarTest, TheHighlighterMenuShowsAndSetsTheDocumentsHighlighter) {
  TkdBarButton* Button = Main->kdHighlightersButton;
  ASSERT_NE(Button, nullptr);
  EXPECT_EQ(Button->GetButtonStyle(), bsDropDown);
  EXPECT_EQ(Button->GetDropDownMenu(), Main->mpHighlighters);
  const auto Holds = [&](TkdBarItemLinks* Links) {
    for (int32_t I = 0; I < Links->GetCount(); ++I)
      if (Links->GetItem(I)->GetItem() == Button) return true;
    return false;
  };
  EXPECT_TRUE(Holds(Main->miView->ItemLinks()));
  EXPECT_TRUE(Holds(Main->barEdit->ItemLinks()));
  EXPECT_TRUE(Holds(Main->pmEditor->ItemLinks()));
  TkdBarItemLinks* Items = Main->mpHighlighters->ItemLinks();
  std::vector<std::string> Names;
  for (int32_t I = 0; I < Items->GetCount(); ++I) Names.push_back(Items->GetItem(I)->GetItem()->GetName());
  EXPECT_EQ(Names, (std::vector<std::string>{"kdHLHTML", "kdHLXML", "kdHLVrml", "kdHLCSS", "kdHLPHP", "kdHLPerl",
                                             "kdHLJava", "kdHLJS", "kdHLVBS", "kdHLNone"}));
  EXPECT_TRUE(Items->GetItem(Items->GetCount() - 1)->GetBeginGroup()) << "the last after a separator";

  const klv::app::THostHighlighters& H = klv::app::HostHighlighters();
  // The item down for each document's highlighter.
  struct TCase {
    const char* File;
    TkdBarButton* Down;
  };
  const TCase Cases[] = {{"a.html", Main->kdHLHTML}, {"b.php", Main->kdHLPHP},  {"c.css", Main->kdHLCSS},
                         {"d.js", Main->kdHLJS},     {"e.txt", Main->kdHLNone}, {"f.pl", Main->kdHLPerl}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.File);
    Main->OpenDocument(false, Make(C.File, "x"), 0, true, "");
    Main->mpHighlightersPopup(Main->mpHighlighters);
    for (int32_t I = 0; I < Items->GetCount(); ++I) {
      auto* B = static_cast<TkdBarButton*>(Items->GetItem(I)->GetItem());
      EXPECT_EQ(B->GetDown(), B == C.Down) << B->GetName();
    }
  }
  // Chosen: the document in front takes the item's highlighter, and keeps it.
  TfmEditor* E = Main->ActiveEditor();
  ASSERT_EQ(E->seEditor->GetHighlighter(), H.Shared->KlvPerl);
  const std::pair<TkdBarButton*, TKlvCustomHighlighter*> Choices[] = {{Main->kdHLXML, H.Shared->KlvXML},
                                                                      {Main->kdHLNone, nullptr},
                                                                      {Main->kdHLPHP, H.Multi},
                                                                      {Main->kdHLVBS, H.Shared->KlvVBS}};
  for (const auto& [Item, Highlighter] : Choices) {
    SCOPED_TRACE(Item->GetName());
    Item->Click();
    Pump();
    EXPECT_EQ(E->seEditor->GetHighlighter(), Highlighter);
  }
  Main->mpHighlightersPopup(Main->mpHighlighters);
  EXPECT_TRUE(Main->kdHLVBS->GetDown());
  // Another sender, or no document, changes nothing.
  Main->kdHLHTMLClick(Main->kdHighlightersButton);
  EXPECT_EQ(E->seEditor->GetHighlighter(), H.Shared->KlvVBS);
}

// The document window's preview page: its bar shows a picture for each command, alone,
// the caption as the hint, so that the bar stands on one row with the address box taking
// the rest of the row.
class PreviewBarTest : public ToolbarTest {
 protected:
  void TearDown() override {
    // The documents go while the fake still stands in for the engine.
    CloseAllQuietly();
    ToolbarTest::TearDown();
  }
  klv::app::testutil::TPreviewEngineFake Fake;
  klv::app::testutil::TPreviewEngineScope Scope{Fake};
};

TEST_F(PreviewBarTest, EveryItemShowsItsPictureAloneAndTheAddressBoxFillsTheOneRow) {
  Fake.IsAvailable = false;  // the page shows its notice; the bar is the same
  TfmEditor* E = Document("<p>x</p>");
  E->TabSetChange(1);
  Pump();
  TkdBarManager* BM = E->kdBarManager_Browser;
  ASSERT_EQ(BM->GetImages(), Main->ilMain);
  const std::vector<TkdBarItemLink*> Links = ToolbarLinks(E->barBrowser);
  ASSERT_EQ(Links.size(), 10u);
  ASSERT_EQ(Links.back()->GetItem(), E->cbURLs);

  std::set<int32_t> Indexes;
  for (size_t I = 0; I + 1 < Links.size(); ++I) {
    TkdBarItemLink* L = Links[I];
    auto* B = dynamic_cast<TkdBarButton*>(L->GetItem());
    ASSERT_NE(B, nullptr);
    SCOPED_TRACE(B->GetName());
    const int32_t Index = B->GetImageIndex();
    ASSERT_TRUE(B->HasImage()) << Index;
    EXPECT_EQ(Index, klv::app::MainImageOf(B->GetName()));
    EXPECT_TRUE(Indexes.insert(Index).second) << "a picture of its own";
    auto* View = dynamic_cast<TkdBarButtonControl*>(L->GetControl());
    ASSERT_NE(View, nullptr);
    EXPECT_FALSE(View->ShowsCaption());
    EXPECT_EQ(B->GetHint(), StripHotkey(B->GetCaption()));
    EXPECT_EQ(B->GetHint().find('&'), std::string::npos);
    const int32_t Arrow = B->GetButtonStyle() == bsDropDown ? BM->ArrowWidth() : 0;
    EXPECT_EQ(L->ItemRect.right - L->ItemRect.left, BM->ButtonWidth() + Arrow) << "room for the picture alone";
    // Drawn in its colours (back, forward and the options start disabled: lit for the look).
    const bool Enabled = B->GetEnabled();
    B->SetEnabled(true);
    const TPicture P = PictureOf(Main->ilMain, Index);
    EXPECT_GT(P.Opaque.size(), 30u);
    EXPECT_GE(PixelsOf(L, ColoursOf(P)), int32_t(P.Opaque.size()) * 9 / 10);
    B->SetEnabled(Enabled);
  }

  // At the window's default size, at the least width promised and wider: one row, the
  // address box from its group's start to the bar's end.
  struct TCase {
    const char* Name;
    int32_t Width;  // 0: as the window opened
  };
  const TCase Cases[] = {{"default size", 0}, {"400 pixels", 400}, {"wide", 900}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.Width) E->SetBounds(0, 0, C.Width, 400);
    Pump();
    if (!C.Width) EXPECT_GE(E->GetWidth(), 400);
    auto* BarWindow = Links[0]->GetControl()->Parent();
    const TRect Client = BarWindow->GetClientRect();
    // One line: every item's middle within the first button's height.
    for (TkdBarItemLink* L : Links) {
      ASSERT_TRUE(L->GetControl() != nullptr);
      const int32_t Middle = (L->ItemRect.top + L->ItemRect.bottom) / 2;
      EXPECT_GE(Middle, Links[0]->ItemRect.top) << L->GetItem()->GetName();
      EXPECT_LT(Middle, Links[0]->ItemRect.bottom) << L->GetItem()->GetName();
    }
    if (const char* Out = std::getenv("KLV_PREVIEW_BAR_PNG"))
      pt::SaveWindowPng(E->GetHandle(), std::string(Out) + "-" + std::to_string(E->GetWidth()) + ".png");
    EXPECT_EQ(E->dcBrowser->GetHeight(), BarWindow->GetHeight()) << "one bar row in the dock";
    EXPECT_LT(BarWindow->GetHeight(), 2 * (Links[0]->ItemRect.bottom - Links[0]->ItemRect.top));
    EXPECT_EQ(BarWindow->GetWidth(), E->dcBrowser->GetWidth()) << "the bar takes its row";
    const RECT Address = Links.back()->ItemRect;
    EXPECT_GT(Address.left, Links[Links.size() - 2]->ItemRect.right) << "a group of its own";
    EXPECT_EQ(Address.right, Client.right) << "the address box reaches the bar's end";
    EXPECT_GT(Address.right - Address.left, 60);
  }
  // Narrower still, the bar wraps rather than hide the address box behind its mark: the
  // box stands whole on a line below the buttons.
  E->SetBounds(0, 0, 220, 400);
  Pump();
  const RECT Address = Links.back()->ItemRect;
  EXPECT_GE(Address.top, Links[0]->ItemRect.bottom);
  EXPECT_EQ(Address.right, Links[0]->GetControl()->Parent()->GetClientRect().right);
  EXPECT_GT(Address.right - Address.left, 100);
}

// The Customize dialog lists the window's commands by the menus that show them, in the menu
// bar's order (those of no menu in the first category), each command once; one dragged
// from the list onto a toolbar becomes a button there and the layout store keeps it.
TEST_F(ToolbarTest, TheCustomizeDialogListsTheCommandsByTheirMenusAndADraggedOneJoinsAToolbar) {
  TkdBarManager* Manager = Main->kdBarManager;
  Manager->SetCustomizing(true);
  Pump();
  TkdBarCustomizingForm* D = CustomizingForm();
  ASSERT_NE(D, nullptr);
  TLeaveCustomizing Closing{Manager};
  TStrings* Categories = D->LBCategories->GetItems();
  std::string Names;
  for (int32_t I = 0; I < Categories->GetCount(); ++I) Names += Categories->Get(I) + "|";
  EXPECT_EQ(Names, Cp1251("Общие|Файл|Правка|Поиск|Вид|Окно|Сервис|Справка|"));

  auto CommandsOf = [&](int32_t Row) {
    D->LBCategories->SetItemIndex(Row);
    D->SelectCategory(Row);
    std::vector<TkdBarItem*> Items;
    for (int32_t I = 0; I < D->LBCommands->GetItems()->GetCount(); ++I) Items.push_back(D->LBCommands->ItemAt(I));
    return Items;
  };
  auto Has = [](const std::vector<TkdBarItem*>& Items, TkdBarItem* Item) {
    return std::find(Items.begin(), Items.end(), Item) != Items.end();
  };
  struct Case {
    const char* Category;  // UTF-8
    TAction* Command;
  } const Cases[] = {
      {"Файл", Main->kdOpen},     {"Файл", Main->kdPrint},
      {"Правка", Main->kdUndo},   {"Правка", Main->kdSelLine},
      {"Поиск", Main->kdFind},    {"Вид", Main->kdParams},
      {"Окно", Main->kdCascade},  {"Сервис", Main->kdRecord},
      {"Справка", Main->kdAbout}, {"Общие", Main->kdClearSearchList},
  };
  std::set<TkdBarItem*> Seen;
  size_t Listed = 0;
  for (int32_t Row = 0; Row < Categories->GetCount(); ++Row) {
    const std::vector<TkdBarItem*> Items = CommandsOf(Row);
    EXPECT_FALSE(Items.empty()) << Categories->Get(Row);
    Listed += Items.size();
    Seen.insert(Items.begin(), Items.end());
    for (const Case& C : Cases)
      if (Cp1251(C.Category) == Categories->Get(Row)) EXPECT_TRUE(Has(Items, Main->ButtonOf(C.Command))) << C.Category;
  }
  EXPECT_EQ(Seen.size(), Listed) << "each command in one category";
  EXPECT_GT(Listed, 60u);

  // A command's hint is what the dialog says of it under the list.
  EXPECT_EQ(Main->ButtonOf(Main->kdUndo)->GetDescription(), Main->kdUndo->GetHint());
  EXPECT_FALSE(Main->kdUndo->GetHint().empty());
  const int32_t HelpRow = Categories->IndexOf(Cp1251("Справка"));
  const std::vector<TkdBarItem*> Help = CommandsOf(HelpRow);
  const int32_t AboutRow = int32_t(std::find(Help.begin(), Help.end(), Main->ButtonOf(Main->kdAbout)) - Help.begin());
  ASSERT_LT(AboutRow, int32_t(Help.size()));
  D->ShowPage(1);
  Pump();
  const TRect R = D->LBCommands->ItemRect(AboutRow);
  POINT Row{(R.left + R.right) / 2, (R.top + R.bottom) / 2};
  ClientToScreen(D->LBCommands->GetHandle(), &Row);
  pt::MouseClick(Row.x, Row.y);
  Pump();
  ASSERT_EQ(D->LBCommands->GetItemIndex(), AboutRow);

  // Dragged onto the right half of the standard toolbar's last button: a button after it.
  TkdBar* Bar = Main->barStandard;
  const int32_t Before = Bar->ItemLinks()->GetCount();
  TkdBarItemLink* Last = Bar->ItemLinks()->GetItem(Before - 1);
  const RECT L = Bar->GetControl()->GetItemScreenRect(Last->GetControl());
  const POINT Drop{L.right - 2, (L.top + L.bottom) / 2};
  pt::AdvanceClock(1000);
  klv::bars::testutil::LoopScript::Run(
      [&] { pt::MouseDown(Row.x, Row.y), Pump(); },
      {[&] { pt::MouseMove(Row.x + 30, Row.y); }, [&] { pt::MouseMove(Drop.x, Drop.y); },
       [&] { pt::MouseMove(Drop.x + 1, Drop.y); }, [&] { pt::MouseUp(Drop.x + 1, Drop.y); }});
  Pump();
  ASSERT_EQ(Bar->ItemLinks()->GetCount(), Before + 1);
  EXPECT_EQ(Bar->ItemLinks()->GetItem(Before)->GetItem(), Main->ButtonOf(Main->kdAbout));

  // The toolbar layout stored and read into a fresh window has the button too.
  Manager->SetCustomizing(false);
  Pump();
  const std::string Key = KLVKeyPath("CustomizeTest");
  Manager->WriteLayoutToRegistry(Key);
  CloseAllQuietly();
  TObject::Free(Main);
  Main = new TfmKLVMain(nullptr);
  Application->SetMainForm(Main);
  Main->Show();
  Pump();
  EXPECT_EQ(Main->barStandard->ItemLinks()->GetCount(), Before) << "a fresh window has the factory toolbar";
  Main->kdBarManager->ReadLayoutFromRegistry(Key);
  ASSERT_EQ(Main->barStandard->ItemLinks()->GetCount(), Before + 1);
  EXPECT_EQ(Main->barStandard->ItemLinks()->GetItem(Before)->GetItem(), Main->ButtonOf(Main->kdAbout));
  RegDeleteTree(HKEY_CURRENT_USER, Key.substr(1).c_str());
  Closing.M = Main->kdBarManager;
}

// The program's own toolbars are its design: the dialog resets them and their usage, and
// neither renames nor deletes them; "Вид" lists the toolbars to show or hide.
TEST_F(ToolbarTest, TheProgramsToolbarsResetAndCannotBeRenamedOrDeleted) {
  TkdBarManager* Manager = Main->kdBarManager;
  TkdBar* Bar = Main->barStandard;
  ASSERT_TRUE(Manager->CanReset());
  const int32_t Before = Bar->ItemLinks()->GetCount();
  Manager->SetCustomizing(true);
  Pump();
  TLeaveCustomizing Closing{Manager};
  TkdBarCustomizingForm* D = CustomizingForm();
  ASSERT_NE(D, nullptr);
  EXPECT_TRUE(D->BReset->GetVisible()) << "\"&Reset...\" is offered";
  int32_t Row = -1;
  for (int32_t I = 0; I < D->LBToolbars->GetItems()->GetCount(); ++I)
    if (D->LBToolbars->BarAt(I) == Bar) Row = I;
  ASSERT_GE(Row, 0);
  D->LBToolbars->SetItemIndex(Row);
  D->UpdateBarButtons();
  EXPECT_FALSE(D->BRename->GetEnabled());
  EXPECT_FALSE(D->BDelete->GetEnabled());
  EXPECT_TRUE(D->BReset->GetEnabled());
  Manager->SetCustomizing(false);
  Pump();

  // The user's changes go back, in the bar and in a menu of the menu bar.
  TObject::Free(Bar->ItemLinks()->GetItem(0));
  const int32_t FileEntries = Main->miFile->ItemLinks()->GetCount();
  TObject::Free(Main->miFile->ItemLinks()->GetItem(0));
  Bar->Reset();
  ASSERT_EQ(Bar->ItemLinks()->GetCount(), Before);
  EXPECT_EQ(Bar->ItemLinks()->GetItem(0)->GetItem(), Main->kdNewButton);
  Main->barMainMenu->Reset();
  EXPECT_EQ(Main->miFile->ItemLinks()->GetCount(), FileEntries);
  EXPECT_EQ(Main->miFile->ItemLinks()->GetItem(0)->GetItem(), Main->ButtonOf(Main->kdNew));

  // The usage counted since start goes back to the design's.
  TkdBarItemLink* Save = Bar->ItemLinks()->GetItem(2);
  const int32_t Fresh = Save->UseCount;
  Save->BringToFront(true);
  Manager->ResetUsageData();
  EXPECT_EQ(Save->UseCount, Fresh);

  // The toolbars list in "Вид".
  bool Listed = false;
  for (int32_t I = 0; I < Main->miView->ItemLinks()->GetCount(); ++I)
    Listed = Listed || Main->miView->ItemLinks()->GetItem(I)->GetItem() == Main->kdToolbarsList;
  EXPECT_TRUE(Listed);
  ASSERT_NE(Main->kdToolbarsList, nullptr);
  EXPECT_EQ(Main->kdToolbarsList->GetCaption(), Cp1251("Панели инс&трументов"));
}

}  // namespace

namespace {

// The status bar's hint panel shows the hint of the button the mouse rests on, and of the
// menu entry the keys highlight, and is empty again once the mouse or the menu went.
TEST_F(ToolbarTest, TheHintPanelShowsTheButtonUnderTheMouseAndTheHighlightedMenuEntry) {
  TfmEditor* E = Document("text");
  // Through the application's loop, which passes the hints on.
  auto Turn = [] {
    Application->ProcessMessages();
    pt::PumpMessages();
    Application->ProcessMessages();
  };
  auto Panel = [this] { return Main->GetStatusText(TfmKLVMain::StatusHint); };
  TkdBarItemLink* Cut = nullptr;
  for (TkdBarItemLink* L : ToolbarLinks(Main->barEdit))
    if (L->GetItem() == Main->ButtonOf(Main->kdCut)) Cut = L;
  ASSERT_NE(Cut, nullptr);
  ASSERT_NE(Main->kdCut->GetHint(), "");
  POINT P{(Cut->ItemRect.left + Cut->ItemRect.right) / 2, (Cut->ItemRect.top + Cut->ItemRect.bottom) / 2};
  ClientToScreen(Cut->GetControl()->Parent()->GetHandle(), &P);
  const TPoint InDocument = E->seEditor->ClientToScreen(TPoint{40, 20});
  pt::MouseMove(InDocument.x, InDocument.y);
  Turn();
  EXPECT_EQ(Panel(), "");
  pt::MouseMove(P.x, P.y);
  Turn();
  pt::MouseMove(P.x + 1, P.y);
  Turn();
  EXPECT_EQ(Panel(), Main->kdCut->GetHint()) << "the mouse resting on Cut";
  pt::MouseMove(InDocument.x, InDocument.y);
  Turn();
  EXPECT_EQ(Panel(), "") << "the mouse back in the document";

  // F10 selects "Файл" on the menu bar, Down opens its menu on the first entry and goes on
  // to the next; the mouse stays in the document meanwhile.
  E->seEditor->SetFocus();
  Turn();
  std::vector<std::string> Shown;
  for (int Step = 0; Step < 2; ++Step) {
    pt::KeyPress(Step == 0 ? VK_F10 : VK_DOWN);
    Turn();
    if (Step == 0) {
      pt::KeyPress(VK_DOWN);
      Turn();
    }
    TCustomkdBarControl* Open = TCustomkdBarControl::ActiveBarControl();
    ASSERT_TRUE(Open && Open->IsMenuWindow()) << "step " << Step;
    ASSERT_NE(Open->GetSelectedControl(), nullptr) << "step " << Step;
    const std::string Hint = GetLongHint(Open->GetSelectedControl()->GetHint());
    EXPECT_NE(Hint, "") << "step " << Step;
    EXPECT_EQ(Panel(), Hint) << "step " << Step;
    Shown.push_back(Panel());
  }
  EXPECT_NE(Shown[0], Shown[1]) << "each entry its own hint";
  pt::KeyPress(VK_ESCAPE);
  Turn();
  pt::KeyPress(VK_ESCAPE);
  Turn();
  EXPECT_EQ(TCustomkdBarControl::ActiveBarControl(), nullptr);
  EXPECT_EQ(Panel(), "") << "the menu closed";
}

// Every command of the main window says what it does: its hint, shown in the status bar
// and the tooltips, is not empty, its button shows it, and the Customize dialog shows it
// under the command list.
TEST_F(EditCommandsTest, EveryCommandHasAHintThatItsButtonShows) {
  std::string Without;
  for (int32_t I = 0; I < Main->alMain->GetActionCount(); ++I) {
    auto* A = dynamic_cast<TAction*>(Main->alMain->GetAction(I));
    if (!A) continue;
    if (A->GetHint().empty()) {
      Without += " " + A->GetName();
      continue;
    }
    if (TkdBarButton* B = Main->ButtonOf(A)) {
      EXPECT_EQ(B->GetHint(), A->GetHint()) << A->GetName();
      EXPECT_EQ(B->GetDescription(), A->GetHint()) << A->GetName();
    }
  }
  EXPECT_EQ(Without, "") << "commands without a hint";
  // The buttons of no command (the menus and lists aside) have theirs too.
  for (int32_t I = 0; I < Main->kdBarManager->GetItemCount(); ++I)
    if (auto* B = dynamic_cast<TkdBarButton*>(Main->kdBarManager->GetItem(I)))
      EXPECT_NE(B->GetHint(), "") << B->GetName();
  // The wording is the program's own, in its code page.
  EXPECT_EQ(Main->kdCascade->GetHint(), klv::platform::Utf8ToCp1251("Расположить окна каскадом").value());
  EXPECT_EQ(Main->kdThanks->GetHint(), klv::platform::Utf8ToCp1251("Благодарности").value());
  EXPECT_EQ(Main->ButtonOf(Main->kdGoToMarker[7])->GetHint(), klv::platform::Utf8ToCp1251("Перейти к метке 7").value());
}

}  // namespace
