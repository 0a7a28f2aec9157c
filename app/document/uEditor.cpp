// The document window's editor page: its edit control as created, the status it shows in
// the main window's status line, its own keys (brace block, tag keys, HTML keys, the user
// buffer's slots), pair characters, the bracket highlight, special line colours,
// Ctrl+click on addresses and the question about unsaved changes.
#include "app/document/uEditor.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <utility>

#include "app/parts/HostStatusBar.h"
#include "app/services/UserBufferSlots.h"
#include "appbase/uFuncs.h"
#include "app/document/uEditorHost.h"
#include "app/document/uFuncs_Editor.h"
#include "app/services/KLVProgram.h"
#include "bars/kdBarPopupMenu.h"
#include "classlib/ComCtrls.h"
#include "classlib/Dialogs.h"
#include "classlib/Format.h"
#include "classlib/SysUtils.h"
#include "editor/KlvEditHighlighter.h"
#include "editor/KlvEditKeyCmds.h"
#include "editor/KlvHighlighterMulti.h"
#include "platform/CodePages.h"
#include "platform/Process.h"
#include "treelist/kdTL.h"

namespace {

// A line's text without its trailing blanks.
std::string TrimRightText(std::string S) {
  while (!S.empty() && (S.back() == ' ' || S.back() == '\t')) S.pop_back();
  return S;
}

constexpr uint16_t VK_COMMA = 0xBC, VK_PERIOD = 0xBE;

IEditorHost* TheEditorHost = nullptr;

}  // namespace

TfmEditor::TfmEditor(TComponent* AOwner) : TForm(AOwner) {
  // Placed and sized by the documents' area, cascaded after the others.
  SetPosition(poDefault);
  SetFormStyle(fsMDIChild);
  seEditor = new TKlvEdit(this);
  seEditor->SetParent(this);
  seEditor->SetAlign(alClient);
  seEditor->SetOptions(TKlvEditorOptions{eoAutoIndent, eoDragDropEditing, eoGroupUndo, eoScrollPastEol,
                                         eoShowScrollHint, eoSmartTabDelete, eoTabIndent, eoTabsToSpaces,
                                         eoTrimTrailingSpaces});
  seEditor->SetTabWidth(2);
  seEditor->SetWantTabs(true);
  // F1 belongs to the program (the description of the word at the caret); context help
  // moves to Ctrl+F1, and Ctrl+J expands a code template.
  TKlvEditKeyStrokes* Keys = seEditor->GetKeystrokes();
  for (int32_t I = Keys->FindKeycode(VK_F1, TShiftState{}); I >= 0; I = Keys->FindKeycode(VK_F1, TShiftState{})) {
    if (Keys->GetItem(I)->GetCommand() != ecContextHelp) break;
    Keys->Delete(I);
  }
  Keys->AddKey(ecContextHelp, VK_F1, TShiftState{ssCtrl});
  Keys->AddKey(ecAutoCompletion, 'J', TShiftState{ssCtrl});
  // A file's last line keeps its break or its lack of one, so a save gives back its bytes.
  seEditor->GetLines()->SetAppendFinalBreak(false);
  OnActivate = [this](TObject* S) { FormActivate(S); };
  OnClose = [this](TObject* S, TCloseAction& A) { FormClose(S, A); };
  OnCloseQuery = [this](TObject* S, bool& C) { FormCloseQuery(S, C); };
  OnDestroy = [this](TObject* S) { FormDestroy(S); };
  seEditor->OnChange = [this](TObject* S) { seEditorChange(S); };
  seEditor->OnStatusChange = [this](TObject* S, TKlvStatusChanges C) { seEditorStatusChange(S, C); };
  seEditor->OnUnfitText = [](TObject*, size_t Count, bool& Insert) { Insert = AskInsertUnfitText(Count); };
  seEditor->OnKeyDown = [this](TObject* S, uint16_t& K, TShiftState Sh) { seEditorKeyDown(S, K, Sh); };
  seEditor->OnKeyPress = [this](TObject* S, char& K) { seEditorKeyPress(S, K); };
  seEditor->OnKeyUp = [this](TObject* S, uint16_t& K, TShiftState Sh) { seEditorKeyUp(S, K, Sh); };
  seEditor->OnMouseDown = [this](TObject* S, TMouseButton B, TShiftState Sh, int32_t X, int32_t Y) {
    seEditorMouseDown(S, B, Sh, X, Y);
  };
  seEditor->OnMouseMove = [this](TObject* S, TShiftState Sh, int32_t X, int32_t Y) { seEditorMouseMove(S, Sh, X, Y); };
  seEditor->OnMouseUp = [this](TObject* S, TMouseButton B, TShiftState Sh, int32_t X, int32_t Y) {
    seEditorMouseUp(S, B, Sh, X, Y);
  };
  seEditor->OnSpecialLineColors = [this](TObject* S, int32_t L, bool& Sp, TColor& F, TColor& B) {
    seEditorSpecialLineColors(S, L, Sp, F, B);
  };
  seEditor->OnPaintTransient = [this](TObject* S, TCanvas* C, TTransientType T) { seEditorPaintTransient(S, C, T); };
  seEditor->OnGutterClick = [this](TObject* S, TMouseButton B, int32_t X, int32_t Y, int32_t L, TKlvEditMark* M) {
    seEditorGutterClick(S, B, X, Y, L, M);
  };
  seEditor->OnDragOver = [this](TObject* S, TObject* Src, int32_t X, int32_t Y, TDragState St, bool& A) {
    seEditorDragOver(S, Src, X, Y, St, A);
  };
  seEditor->OnDragDrop = [this](TObject* S, TObject* Src, int32_t X, int32_t Y) { seEditorDragDrop(S, Src, X, Y); };
  BuildPreviewPage();
  FormCreate(this);
}

TfmEditor::~TfmEditor() {
  // The window lets go of the icon before the icon goes.
  if (FDocIcon && HandleAllocated()) SendMessage(GetHandle(), WM_SETICON, ICON_SMALL, 0);
  FreePreviewView();
}

void TfmEditor::SetDocumentIcon(TCustomImageList* Images, int32_t Index) {
  if (!Images || Index == FDocIconIndex) return;
  auto Icon = std::make_unique<TIcon>();
  Images->GetIcon(Index, Icon.get());
  if (Icon->GetEmpty()) return;
  FDocIconIndex = Index;
  // The window takes the new icon before the old one is freed.
  if (HandleAllocated()) SendMessage(GetHandle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(Icon->GetHandle()));
  FDocIcon = std::move(Icon);
}

void TfmEditor::CreateWnd() {
  TForm::CreateWnd();
  if (FDocIcon) SendMessage(GetHandle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(FDocIcon->GetHandle()));
}

std::string TfmEditor::GetDocumentName() const { return FileName.empty() ? GetCaption() : FileName; }

IEditorHost* EditorHost() { return TheEditorHost; }
void SetEditorHost(IEditorHost* Host) { TheEditorHost = Host; }

IEditorHost* TfmEditor::MainForm() const { return TheEditorHost; }

void TfmEditor::seEditorDragOver(TObject*, TObject* Source, int32_t, int32_t, TDragState, bool& Accept) {
  IEditorHost* M = MainForm();
  Accept = M && Source && M->IsPanelTree(Source);
}

void TfmEditor::seEditorDragDrop(TObject*, TObject* Source, int32_t, int32_t) {
  if (IEditorHost* M = MainForm(); M && Source && M->IsPanelTree(Source)) M->DropPanelTree(Source);
}

void TfmEditor::FormCreate(TObject*) {
  ShowPage(0);
  // The preview page starts with its parameter list hidden, no history, at "about:blank".
  ParamsWidth = 1;
  SetAddress("about:blank");
  NavigateToAddress();
  ErrorLine = -1;
  // The line numbers' column widens with the document: a file of a million lines shows
  // its seven-digit numbers whole.
  seEditor->GetGutter()->SetAutoSize(true);
  // The gutter is clicked for marks: the hand says so.
  seEditor->GetGutter()->SetCursor(crHandPoint);
  if (IEditorHost* M = MainForm()) {
    M->ApplyEditorOptions(this);
    M->AttachLineMarks(this);
  }
}

bool AskInsertUnfitText(size_t Count) {
  return MessageDlg(Format(Cp1251("Во вставляемом тексте есть символы, которых нет в кодировке Windows-1251: %s.\n\r"
                                  "Вставить текст с заменой их на \"?\"?"),
                           {std::to_string(Count)}),
                    mtConfirmation, mbYesNo, 0) == mrYes;
}

void TfmEditor::UpdatePositionPanel() {
  IEditorHost* M = MainForm();
  if (!M) return;
  M->ShowStatusPanel(IEditorHost::StatusCaret,
                     Format("X=%d; Y=%d; Abs=%d; Sel=%d", {seEditor->GetCaretX(), seEditor->GetCaretY(),
                                                           seEditor->GetSelStart(), seEditor->GetSelLength()}));
}

void TfmEditor::FormActivate(TObject*) {
  if (Closed) return;
  if (IEditorHost* M = MainForm()) {
    M->SelectInFilesList(GetDocumentName());
    // The switch between the pages shows the page of the document in front.
    M->CheckPreviewCommand(FActivePage == 1);
    // The code explorer follows the document in front.
    M->WakeCodeExplorer();
  }
  seEditorStatusChange(seEditor,
                       TKlvStatusChanges{scCaretX, scCaretY, scInsertMode, scModified, scSelection, scReadOnly});
}

void TfmEditor::seEditorStatusChange(TObject*, TKlvStatusChanges Changes) {
  IEditorHost* M = MainForm();
  if (!M || Closed) return;
  // Only the active document speaks in the status line.
  if (M->ActiveEditor() && M->ActiveEditor() != this) return;
  if (Changes.Contains(scAll) || Changes.Contains(scCaretX) || Changes.Contains(scCaretY)) UpdatePositionPanel();
  if (Changes.Contains(scAll) || Changes.Contains(scInsertMode))
    M->ShowStatusPanel(IEditorHost::StatusInsert, seEditor->GetInsertMode() ? Cp1251("Вставка") : Cp1251("Замена"));
  if (Changes.Contains(scAll) || Changes.Contains(scModified)) {
    M->SetDocumentModified(GetDocumentName(), seEditor->GetModified());
    M->ShowStatusPanel(IEditorHost::StatusModified, seEditor->GetModified() ? Cp1251("Изменен") : std::string());
  }
  if (Changes.Contains(scAll) || Changes.Contains(scSelection))
    M->ShowStatusPanel(IEditorHost::StatusSelMode, SelectionModeCaption(seEditor->GetSelectionMode()));
  if (Changes.Contains(scAll) || Changes.Contains(scReadOnly)) {
    // The toolbar's button stands for the document in front.
    M->CheckReadOnlyCommand(seEditor->GetReadOnly());
    M->ShowStatusPanel(IEditorHost::StatusReadOnly, seEditor->GetReadOnly() ? Cp1251("Только чтение") : std::string());
  }
  if (Changes.Contains(scAll) || Changes.Contains(scReadOnly))
    M->ShowStatusPanel(IEditorHost::StatusEncoding,
                       klv::platform::TextFileEncodingName(FileEncoding, klv::platform::kCodePage1251));
}

void TfmEditor::FormCloseQuery(TObject*, bool& CanClose) {
  CanClose = true;
  if (!seEditor->GetModified()) return;
  IEditorHost* M = MainForm();
  if (M) M->SelectInFilesList(GetDocumentName());
  const std::string Question =
      Format(Cp1251("Текст в файле \"%s\" был изменен!\n\rСохранить изменения?"), {GetCaption()});
  switch (MessageDlg(Question, mtConfirmation, mbYesNoCancel, 0)) {
    case mrYes:
      // This window's own text is saved, whichever window is active when the answer comes.
      LastSaveSucceeded = false;
      if (M) M->SaveDocument(this, false);
      CanClose = LastSaveSucceeded;
      break;
    case mrNo: break;
    default: CanClose = false; break;
  }
}

void TfmEditor::FormClose(TObject*, TCloseAction& Action) {
  Action = caFree;
  SetApplicationTitle("Kelvora");
  Closed = true;
  FreePreviewView();
  if (IEditorHost* M = MainForm()) M->EditorClosed(GetDocumentName());
  // Out of sight at once: the next document becomes the active one while this one waits
  // to be freed.
  Hide();
}

void TfmEditor::FormDestroy(TObject*) {
  if (IEditorHost* M = MainForm()) M->EditorDestroyed();
}

void TfmEditor::seEditorChange(TObject*) {
  ErrorLine = -1;
  ChangedSinceScan = true;
}

void TfmEditor::seEditorKeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
  IEditorHost* M = MainForm();
  const TAppOptions* Opt = M ? &M->EditorOptions() : nullptr;
  const bool Ctrl = Shift.Contains(ssCtrl), Alt = Shift.Contains(ssAlt), ShiftKey = Shift.Contains(ssShift);
  const TBufferCoord Caret = seEditor->GetCaretXY();
  const std::string Line = seEditor->GetLineText();

  // 1. The brace block: Enter after a line ending in "{" opens an indented empty line and
  // closes the block under the brace. The text goes in as one step (and one undo), in
  // place of the keys the old way queued after the Enter.
  if (Opt && Opt->FigureIndent && Key == VK_RETURN && !Ctrl && !Alt && !ShiftKey && !seEditor->GetReadOnly() &&
      seEditor->GetSelLength() == 0) {
    const std::string Before = TrimRightText(Line.substr(0, std::min<size_t>(Line.size(), size_t(Caret.Char - 1))));
    if (!Before.empty() && Before.back() == '{' && size_t(Caret.Char - 1) >= TrimRightText(Line).size()) {
      const int32_t Brace = int32_t(Before.size());  // the column of the "{"
      const int32_t Indent = std::max(Opt->Indent, 0);
      seEditor->BeginUndoBlock();
      seEditor->SetCaretAndSelection(BufferCoord(Brace + 1, Caret.Line), BufferCoord(Brace + 1, Caret.Line),
                                     BufferCoord(int32_t(Line.size()) + 1, Caret.Line));
      seEditor->SetSelText("\r\n\r\n" + std::string(size_t(Brace - 1), ' ') + "}");
      seEditor->SetCaretXY(BufferCoord(Brace + Indent, Caret.Line + 1));
      seEditor->EndUndoBlock();
      Key = 0;
      if (M) M->NoteEditorKey(VK_RETURN, Shift);
      return;
    }
  }

  // 2. Alt+',' and Alt+'.': an empty tag with the caret inside.
  if (Alt && !Ctrl && (Key == VK_COMMA || Key == VK_PERIOD)) {
    InsertTextInEditor(this, Key == VK_COMMA ? "<>" : "</>", false);
    seEditor->SetSelStart(seEditor->GetSelStart() - 1);
  }

  // 3. Alt+D: closes the tag just typed ("<table>" gets "</table>" behind the caret).
  if (Alt && !Ctrl && Key == 'D') {
    const std::string Upto = size_t(Caret.Char - 1) >= Line.size() ? Line : Line.substr(0, size_t(Caret.Char - 1));
    const size_t Lt = Upto.rfind('<'), Gt = Upto.rfind('>');
    if (Lt != std::string::npos && Gt != std::string::npos && Gt > Lt) {
      const std::string Tag = Upto.substr(Lt);
      if (Tag.find('/') == std::string::npos && Tag.find(' ') == std::string::npos) {
        const std::string Closing = "</" + Tag.substr(1);
        const int32_t At = seEditor->GetSelStart();
        InsertTextInEditor(this, Closing, false);
        seEditor->SetSelStart(At);
      }
    }
  }

  // 4. HTML keys with Ctrl: Enter a line break tag, B, I and U wrap the selection.
  if (Opt && Opt->HTMLKeys && Ctrl && !Alt) {
    if (Key == VK_RETURN) {
      static const char* Xmlish[] = {".xml", ".xsd", ".xsl", ".xslt", ".dtd", ".wml"};
      const std::string Ext = AnsiLowerCase(ExtractFileExt(FileName));
      const bool Xml = !FileName.empty() && std::find(std::begin(Xmlish), std::end(Xmlish), Ext) != std::end(Xmlish);
      InsertTextInEditor(this, Xml ? "<br/>" : "<br>", false);
    } else if (Key == 'B' || Key == 'I' || Key == 'U') {
      const std::string T(1, char(Key + ('a' - 'A')));
      const bool Had = seEditor->GetSelLength() > 0;
      InsertTextInEditor(this, "<" + T + ">" + seEditor->GetSelText() + "</" + T + ">", false);
      if (!Had) seEditor->SetSelStart(seEditor->GetSelStart() - 4);
    }
  }

  // 5. The user buffer: Ctrl+Alt+digit inserts the slot's text, with Shift the selection
  // (possibly empty) is stored into it. An empty slot inserts nothing, so it never
  // deletes the selection either.
  if (Ctrl && Alt && Key >= '0' && Key <= '9') {
    const char Slot = char(Key);
    if (ShiftKey)
      WriteUserBufferSlot(Slot, seEditor->GetSelText());
    else
      InsertTextInEditor(this, ReadUserBufferSlot(Slot), false);
  }

  // 6. The latest key of any edit control, for the completion lists.
  if (M) M->NoteEditorKey(Key, Shift);
}

void TfmEditor::seEditorKeyPress(TObject*, char& Key) {
  // Ctrl+Space and Ctrl+Shift+Space call the completion and the parameter hint: their
  // blank is never text (the hint's key, unlike the popup's, would leave one behind).
  if (Key == ' ' && (GetKeyState(VK_CONTROL) & 0x8000)) {
    Key = '\0';
    return;
  }
  IEditorHost* M = MainForm();
  if (!M || !M->EditorOptions().Duplicate || seEditor->GetReadOnly() || seEditor->GetSelLength() > 0) return;
  // The pairs the main window set up, else the usual six.
  const std::string Set = M->PairCharacters();
  const std::string Pairs = Set.size() >= 2 && Set.size() % 2 == 0 ? Set : "\"\"''()<>[]{}";
  char Partner = 0;
  for (size_t I = 0; I + 1 < Pairs.size(); I += 2)
    if (Pairs[I] == Key && std::string("\"'(<[{").find(Key) != std::string::npos) Partner = Pairs[I + 1];
  if (!Partner) return;
  const TBufferCoord Caret = seEditor->GetCaretXY();
  std::string Line = seEditor->GetLineText();
  if (size_t(Caret.Char) > Line.size() + 1) return;
  if (size_t(Caret.Char) <= Line.size() && Line[size_t(Caret.Char) - 1] == Partner) return;
  Line.insert(size_t(Caret.Char) - 1, 1, Partner);
  seEditor->SetLineText(Line);
  seEditor->SetCaretXY(Caret);
}

void TfmEditor::seEditorKeyUp(TObject*, uint16_t&, TShiftState) {
  UpdatePositionPanel();
  IEditorHost* M = MainForm();
  if (!M) return;
  // A key that changed nothing (a move, a modifier) leaves the findings as they are.
  if (!M->TakeKeptCodeExplorerFindings() && std::exchange(ChangedSinceScan, false)) M->WakeCodeExplorer();
}

void TfmEditor::seEditorMouseDown(TObject*, TMouseButton, TShiftState, int32_t, int32_t) { MouseHeld = true; }

void TfmEditor::seEditorMouseMove(TObject*, TShiftState Shift, int32_t, int32_t) {
  if (MouseHeld) UpdatePositionPanel();
  LinkToken.clear();
  LinkCategory.clear();
  IEditorHost* M = MainForm();
  seEditor->SetCursor(crIBeam);
  if (!Shift.Contains(ssCtrl)) return;
  TBufferCoord P{};
  if (!seEditor->GetPositionUnderMouse(P) || P.Line < 1 || P.Line > seEditor->GetLines()->GetCount()) return;
  // A name the code explorer knows: a file, an address, or a place in a document.
  if (M && M->CodeExplorerReady() && seEditor->GetHighlighter()) {
    std::string Token;
    int32_t Kind = 0, Start = 0;
    TKlvHighlighterAttributes* Attr = nullptr;
    TKlvCustomHighlighter* H = seEditor->GetHighlighter();
    const bool InSelection = seEditor->GetOptions().Contains(eoDragDropEditing) && seEditor->GetSelLength() > 0 &&
                             seEditor->RowColToCharIndex(P) >= seEditor->GetSelStart() &&
                             seEditor->RowColToCharIndex(P) < seEditor->GetSelStart() + seEditor->GetSelLength();
    if (seEditor->GetTokenAt(P, Token, Kind, Start, Attr) && !Token.empty() &&
        Attr != H->GetDefaultAttribute(DefaultAttrSymbol) && Attr != H->GetDefaultAttribute(DefaultAttrWhitespace) &&
        !InSelection) {
      std::string Additional;
      // A big document's names are looked up once the worker built them.
      M->RequestExplorerEntries();
      for (const std::string& Name : {Token, Token + "()"})
        if (M->FindCodeExplorerEntry(Name, LinkCategory, LinkDocument, Additional, LinkLine, LinkColumn)) {
          LinkToken = Token;
          LinkPath = Additional.empty() ? LinkDocument : Additional;
          break;
        }
    }
  }
  // Else an address written in the text: web, mail or ftp only.
  if (LinkCategory.empty()) {
    LinkToken = OpenableAddressAt(seEditor->GetLines()->Get(P.Line - 1), P.Char);
    if (!LinkToken.empty()) LinkCategory = Cp1251("Адреса");
  }
  if (!LinkCategory.empty()) seEditor->SetCursor(crHandPoint);
}

void TfmEditor::seEditorMouseUp(TObject*, TMouseButton Button, TShiftState, int32_t, int32_t) {
  MouseHeld = false;
  IEditorHost* M = MainForm();
  if (Button == mbRight) {
    if (M) M->PopupEditorMenu();
    return;
  }
  UpdatePositionPanel();
  if (seEditor->GetCursor() == crHandPoint && !LinkCategory.empty() && M) {
    const std::string Category = LinkCategory;
    LinkCategory.clear();
    if (Category == Cp1251("Файлы")) {
      const std::string Ext = ExtractFileExt(LinkPath);
      if (FileExists(LinkPath) && !IsImageExt(Ext) && !IsArchiveExt(Ext)) M->OpenDocument(false, LinkPath, 0, true, "");
    } else if (Category == Cp1251("Адреса")) {
      // Only web, mail and ftp addresses go to the desktop's opener, as one argument that
      // no shell sees.
      std::string Error;
      if (IsOpenableAddress(LinkToken) &&
          !klv::platform::StartProcess({"xdg-open", klv::platform::Cp1251ToUtf8(LinkToken)}, &Error))
        MessageDlg(Error, mtError, TMsgDlgButtons{mbOK}, 0);
    } else {
      // A place in a document: that document (opened first when it is a file not open)
      // comes forward with the caret there.
      const bool Other = !LinkDocument.empty() && M->FindEditorByName(LinkDocument) != this;
      M->GoToPosition(LinkLine, LinkDocument, LinkColumn, 0, Other);
    }
  }
  LinkCategory.clear();
}

void TfmEditor::seEditorGutterClick(TObject*, TMouseButton, int32_t, int32_t, int32_t Line, TKlvEditMark* Mark) {
  // The main window sets, cycles or takes away the line's marks.
  if (IEditorHost* M = MainForm()) M->EditorGutterClick(this, Line, Mark);
}

void TfmEditor::seEditorSpecialLineColors(TObject*, int32_t Line, bool& Special, TColor& FG, TColor& BG) {
  if (std::find(DiffLines.begin(), DiffLines.end(), Line) != DiffLines.end()) {
    Special = true;
    FG = clWindowText;
    BG = TColor(0x0000D500);
    return;
  }
  if (Line == ErrorLine) {
    Special = true;
    FG = TColor(0x00FFFFFF);
    BG = TColor(0x00000080);
    return;
  }
  IEditorHost* M = MainForm();
  if (!M || !M->EditorOptions().HLMarks) return;
  TKlvEditMarks Marks{};
  seEditor->GetMarks()->GetMarksForLine(Line, Marks);
  for (TKlvEditMark* Mark : Marks) {
    if (!Mark || Mark->IsBookmark()) continue;
    static const struct {
      int32_t Image;
      TColor Color;
    } Colors[] = {{10, TColor(0x00FFECD9)},
                  {11, TColor(0x00FEDAEB)},
                  {12, TColor(0x00B7F4FF)},
                  {13, TColor(0x00CCFFCC)},
                  {14, TColor(0x00E4CAFF)}};
    for (const auto& C : Colors)
      if (C.Image == Mark->GetImageIndex()) {
        Special = true;
        BG = C.Color;
      }
    return;  // the first such mark decides
  }
}

TBracketHighlight FindBracketHighlight(TKlvEdit* Edit) {
  TBracketHighlight R;
  if (!Edit->GetHighlighter() || Edit->GetSelLength() > 0) return R;
  // Only the caret's line: this runs at every paint, and a document may hold a gigabyte.
  // A line break beside the caret is no bracket.
  TBufferCoord P = Edit->GetCaretXY();
  const std::string_view Line =
      P.Line >= 1 && P.Line <= Edit->GetLines()->GetCount() ? Edit->GetLines()->GetLineView(P.Line - 1) : "";
  auto IsBracketAt = [&](int32_t I) {
    return I >= 0 && size_t(I) < Line.size() &&
           std::string_view("()<>[]{}").find(Line[size_t(I)]) != std::string_view::npos;
  };
  const bool BeforeIs = IsBracketAt(P.Char - 2);
  const bool AfterIs = IsBracketAt(P.Char - 1);
  if (!BeforeIs && !AfterIs) return R;
  if (!AfterIs) P.Char -= 1;
  std::string Token;
  TKlvHighlighterAttributes* Attr = nullptr;
  if (!Edit->GetHighlighterAttriAt(P, Token, Attr) || !Attr ||
      Attr != Edit->GetHighlighter()->GetDefaultAttribute(DefaultAttrSymbol))
    return R;
  static const char* Pairs[] = {"()", "{}", "[]"};
  for (const char* Pair : Pairs) {
    if (Token.size() != 1 || (Token[0] != Pair[0] && Token[0] != Pair[1])) continue;
    R.Found = true;
    R.Bracket = P;
    R.BracketChar = Token[0];
    const TBufferCoord Match = Edit->GetMatchingBracketAt(P);
    if (Match.Char >= 1 && Match.Line >= 1) {
      R.HasPartner = true;
      R.Partner = Match;
      R.PartnerChar = Token[0] == Pair[0] ? Pair[1] : Pair[0];
    }
    break;
  }
  return R;
}

void TfmEditor::seEditorPaintTransient(TObject*, TCanvas* Canvas, TTransientType TransientType) {
  IEditorHost* M = MainForm();
  if (!M || !M->EditorOptions().HLBrackets || !Canvas) return;
  const TBracketHighlight H = FindBracketHighlight(seEditor);
  if (!H.Found) return;
  std::string Token;
  TKlvHighlighterAttributes* Attr = nullptr;
  seEditor->GetHighlighterAttriAt(H.Bracket, Token, Attr);
  TColor Fg = TColor(0x000000FF), Bg = TColor(0x0000FFFF);
  if (TransientType == ttBefore && Attr) {
    Fg = Attr->GetForeground() == clNone ? seEditor->GetFont()->GetColor() : Attr->GetForeground();
    Bg = Attr->GetBackground();
    if (Bg == clNone)
      Bg = seEditor->GetActiveLineColor() != clNone ? seEditor->GetActiveLineColor() : seEditor->GetColor();
  }
  Canvas->GetBrush()->SetStyle(bsSolid);
  Canvas->GetBrush()->SetColor(Bg);
  Canvas->GetFont()->Assign(seEditor->GetFont());
  if (Attr) Canvas->GetFont()->SetStyle(Attr->GetStyle());
  Canvas->GetFont()->SetColor(Fg);
  auto Draw = [&](TBufferCoord At, char Ch) {
    const TPoint Px = seEditor->RowColumnToPixels(seEditor->BufferToDisplayPos(At));
    if (Px.x < seEditor->GetGutterWidth()) return;
    Canvas->TextOut(Px.x, Px.y, std::string(1, Ch));
  };
  Draw(H.Bracket, H.BracketChar);
  if (H.HasPartner) Draw(H.Partner, H.PartnerChar);
  Canvas->GetBrush()->SetStyle(bsSolid);
}

namespace {
// A title as a person reads it: character references ("&#1055;", "&#x41F;") and the common
// named ones become their characters where Windows-1251 has them; any other stays as
// written, so nothing is shown as another character.
std::string TitleText(std::string_view Raw) {
  static const std::pair<std::string_view, char> kNamed[] = {{"amp", '&'},  {"lt", '<'},    {"gt", '>'},
                                                             {"quot", '"'}, {"apos", '\''}, {"nbsp", '\xA0'}};
  std::string Out;
  size_t I = 0;
  while (I < Raw.size()) {
    const size_t Semi = Raw[I] == '&' ? Raw.find(';', I) : std::string_view::npos;
    if (Semi != std::string_view::npos && Semi - I <= 10) {
      const std::string_view Ref = Raw.substr(I + 1, Semi - I - 1);
      std::optional<char> Ch;
      if (Ref.size() > 1 && Ref[0] == '#') {
        const bool Hex = Ref[1] == 'x' || Ref[1] == 'X';
        const std::string_view Digits = Ref.substr(Hex ? 2 : 1);
        uint32_t Code = 0;
        const auto [End, Err] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), Code, Hex ? 16 : 10);
        if (Err == std::errc() && End == Digits.data() + Digits.size() && !Digits.empty() && Code > 0 &&
            Code < 0xD800) {
          const std::optional<std::string> One = klv::platform::Utf16ToCp1251(std::u16string(1, char16_t(Code)));
          if (One && One->size() == 1) Ch = (*One)[0];
        }
      } else {
        for (const auto& [Name, C] : kNamed)
          if (Ref == Name) Ch = C;
      }
      if (Ch) {
        Out += *Ch;
        I = Semi + 1;
        continue;
      }
    }
    Out += Raw[I++];
  }
  return Out;
}
}  // namespace

std::string DocumentDisplayName(TfmEditor* Window, int32_t Page) {
  if (!Window) return {};
  // A name with characters Windows-1251 lacks shows a '?' for each (its text escapes them).
  std::string Name =
      Window->FileName.empty() ? Window->GetCaption() : klv::platform::FileNameShown(ExtractFileName(Window->FileName));
  const int32_t Shown = Page < 0 ? Window->ActivePage() : Page;
  IEditorHost* M = TheEditorHost;
  if (Shown == 1 && M && Window->seEditor->GetHighlighter() &&
      M->IsPageHighlighter(Window->seEditor->GetHighlighter())) {
    const std::string Text = Window->seEditor->GetAllText();
    const size_t Open = Text.find("<title>"), Close = Text.find("</title>");
    if (Open != std::string::npos && Close != std::string::npos && Open < Close) {
      const size_t Len = Close - Open - 7;
      if (Len >= 1 && Len <= 150) Name = TitleText(std::string_view(Text).substr(Open + 7, Len));
    }
  }
  return Name;
}
