// The main window's stored lists and marks: the code-template and auto-correct editors, the
// keyboard macros (record under a name, stop and store, play, choose a stored one) with the
// recorder's state in the status bar, the ten bookmarks, the typed line marks of the gutter
// with their five kind buttons and popup, and the block indent commands. The plain edit
// commands all reach the active document through ExecuteEditorCommand, as if typed there.
#include <memory>

#include "aids/LineMarks.h"
#include "aids/MacroFiles.h"
#include "aids/uAutoComplete.h"
#include "aids/uAutoCorrect.h"
#include "aids/uMacros.h"
#include "aids/uNewMacro.h"
#include "app/document/uEditor.h"
#include "app/main/uKLVMain.h"
#include "bars/kdBar.h"
#include "bars/kdBarPopupMenu.h"
#include "bars/kdBarSubItems.h"
#include "classlib/ExtCtrls.h"
#include "classlib/Scopes.h"
#include "classlib/Dialogs.h"
#include "classlib/ImageList.h"
#include "classlib/Strings.h"
#include "editor/KlvAutoComplete.h"
#include "editor/KlvAutoCorrect.h"
#include "editor/KlvEditKeyCmds.h"
#include "editor/KlvHighlighterMulti.h"
#include "editor/KlvMacroRecorder.h"
#include "platform/CodePages.h"

using namespace klv::aids;

namespace {

// Actions with the same group index work as radio buttons: checking one unchecks the rest.
// CurrentMarkKind and ShowMarkKind rely on this and clear no button themselves.
constexpr int32_t kMarkGroup = 30;  // the kind buttons' check group

// One gutter picture of 12 by 12 on a fuchsia mask.
template <class TDraw>
void AddGutterImage(TImageList* Images, TDraw Draw) {
  TBitmap B;
  B.SetWidth(12);
  B.SetHeight(12);
  TCanvas* C = B.GetCanvas();
  // The bitmap is filled with the mask colour before Draw runs, so pixels that Draw leaves alone
  // become transparent in AddMasked.
  C->GetBrush()->SetColor(clFuchsia);
  C->FillRect(TRect{0, 0, 12, 12});
  Draw(C);
  Images->AddMasked(&B, clFuchsia);
}

// The ten bookmarks (a numbered tab) and the five kinds of line mark: pointer, question,
// important, defect, error.
void AddGutterImages(TImageList* Images) {
  Images->SetWidth(12);
  Images->SetHeight(12);
  // The order of adding fixes the picture numbers. Digit N lands at index N, and the kinds follow
  // at 10 to 14, the same numbers the kind actions carry as tag and image index. A picture put in
  // between would shift the kinds.
  for (int N = 0; N <= 9; ++N)
    AddGutterImage(Images, [N](TCanvas* C) {
      C->GetBrush()->SetColor(TColor(0x0000D7FF));
      C->GetPen()->SetColor(clOlive);
      // The right edge of a rectangle is not drawn, so 11 paints columns 0 to 10 and leaves the
      // last column transparent.
      C->Rectangle(0, 0, 11, 12);
      // A clear brush keeps TextOut from painting a box behind the character, over the shape just
      // drawn.
      C->GetBrush()->SetStyle(bsClear);
      C->GetFont()->SetSize(7);
      C->GetFont()->SetColor(clBlack);
      C->TextOut(3, -1, std::string(1, char('0' + N)));
    });
  // The two arrays run in parallel and K stands for kind 10 + K: K = 2 draws '!' for kind 12, the
  // "important" mark.
  const TColor KindColours[] = {clBlue, clPurple, TColor(0x0000A5FF), clGreen, clRed};
  const char KindSigns[] = {'>', '?', '!', '*', 'x'};
  for (int K = 0; K < 5; ++K)
    AddGutterImage(Images, [&, K](TCanvas* C) {
      C->GetBrush()->SetColor(KindColours[K]);
      C->GetPen()->SetColor(KindColours[K]);
      C->Ellipse(0, 0, 12, 12);
      C->GetBrush()->SetStyle(bsClear);
      C->GetFont()->SetSize(7);
      C->GetFont()->SetStyle(TFontStyles{fsBold});
      C->GetFont()->SetColor(clWhite);
      C->TextOut(3, -1, std::string(1, KindSigns[K]));
    });
}

// The template command's picture in the main image list: kept at its fixed place, after
// the pictures the other commands put there at start.
void EnsureTemplatesImage(TImageList* Images) {
  // A count above ItemImage means that index is already taken, so repeated calls add nothing.
  if (!Images || Images->GetCount() > TfmAutoComplete::ItemImage) return;
  // A new picture gets the current count as its index, so transparent blanks pad the list until
  // the template picture falls on ItemImage. With 38 pictures and a place of 40, blanks would go
  // to 38 and 39, the drawing to 40, and the loop would end at 41.
  while (Images->GetCount() <= TfmAutoComplete::ItemImage) {
    TBitmap B;
    B.SetWidth(Images->GetWidth());
    B.SetHeight(Images->GetHeight());
    TCanvas* C = B.GetCanvas();
    C->GetBrush()->SetColor(clFuchsia);
    C->FillRect(TRect{0, 0, B.GetWidth(), B.GetHeight()});
    if (Images->GetCount() == TfmAutoComplete::ItemImage) {
      C->GetBrush()->SetColor(clWhite);
      C->GetPen()->SetColor(clNavy);
      C->Rectangle(2, 1, 14, 15);
      C->GetPen()->SetColor(clBlue);
      // Y takes 4, 7 and 10, which gives three text lines inside the sheet.
      for (int32_t Y = 4; Y < 13; Y += 3) {
        C->MoveTo(4, Y);
        C->LineTo(12, Y);
      }
    }
    Images->AddMasked(&B, clFuchsia);
  }
}

}  // namespace

// The two deletes stand where the aids headers are included, since delete needs the complete class
// to run its destructor.
void TfmKLVMain::TMacroAidsFree::operator()(TMacroCommands* Commands) const { delete Commands; }

void TfmKLVMain::TMacroAidsFree::operator()(TLineMarker* Marker) const { delete Marker; }

// Makes the actions first, then the marker, pictures and timer, and last the menus that link to
// them. The bar manager, miEdit, miTools, barEdit and miSelectedText must exist beforehand,
// because items are added to them here.
void TfmKLVMain::BuildMacroCommands() {
  using M = TfmKLVMain;
  // Converts the hint itself, so hints are passed as plain literals, while captions are converted
  // by the caller.
  auto Hinted = [](TAction* A, const char* Hint) {
    A->SetHint(Cp1251(Hint));
    return A;
  };
  kdAutoComplete = NewAction("kdAutoComplete", Cp1251("&Заготовки кода..."), "", &M::kdAutoCompleteClick);
  kdAutoComplete->SetImageIndex(TfmAutoComplete::ItemImage);
  kdAutoCorrect =
      Hinted(NewAction("kdAutoCorrect", Cp1251("Корректировка..."), "", &M::kdAutoCorrectClick), "Корректировка кода");
  kdRecord = Hinted(NewAction("kdRecord", Cp1251("&Запись макроса..."), "Ctrl+Shift+R", &M::kdRecordClick),
                    "Начать запись макроса (Shift+Ctrl+R)");
  kdStopRecord = Hinted(NewAction("kdStopRecord", Cp1251("&Остановить запись"), "Esc", &M::kdStopRecordClick),
                        "Остановить запись макроса");
  // The recorder's state event turns this on for the length of a recording. Until then the action
  // leaves Esc to others.
  kdStopRecord->SetEnabled(false);
  kdChooseMacro =
      Hinted(NewAction("kdChooseMacro", Cp1251("В&ыбор макроса..."), "", &M::kdChooseMacroClick), "Выбор макроса");
  kdPlayMacros = Hinted(NewAction("kdPlayMacros", Cp1251("&Воспроизвести"), "Ctrl+Shift+P", &M::kdPlayMacrosClick),
                        "Воспроизвести макрос (Shift+Ctrl+P)");
  for (int N = 0; N <= 9; ++N) {
    const std::string Caption = Cp1251("Метка ") + std::to_string(N);
    const std::string SetName = "kdSetMarker" + std::to_string(N), GoName = "kdGoToMarker" + std::to_string(N);
    kdSetMarker[N] = NewAction(SetName.c_str(), Caption, "", &M::kdSetMarkerClick);
    // The tag carries the bookmark number. The ten actions share one handler, which adds the tag
    // to ecSetMarker0; the go-to actions do the same with ecGotoMarker0.
    kdSetMarker[N]->SetTag(N);
    kdGoToMarker[N] = NewAction(GoName.c_str(), Caption, "", &M::kdGoToMarkerClick);
    kdGoToMarker[N]->SetTag(N);
  }
  // One row per kind: the window's field that receives the action, its texts, and the kind number,
  // which serves as both tag and gutter picture index.
  struct TKind {
    TAction* TfmKLVMain::*Field;
    const char* Name;
    const char* Caption;
    const char* Hint;
    int32_t Kind;
  };
  const TKind Kinds[] = {{&M::kdMarkArr, "kdMarkArr", "&Указатель", "Указатель", 10},
                         {&M::kdMarkQues, "kdMarkQues", "&Вопрос", "Вопрос", 11},
                         {&M::kdMarkWar, "kdMarkWar", "В&ажно", "Важно", 12},
                         {&M::kdMarkBug, "kdMarkBug", "&Баг", "Баг", 13},
                         {&M::kdMarkErr, "kdMarkErr", "&Ошибка", "Ошибка", 14}};
  for (const TKind& K : Kinds) {
    TAction* A = Hinted(NewAction(K.Name, Cp1251(K.Caption), "", &M::kdMarkArrClick), K.Hint);
    A->SetTag(K.Kind);
    A->SetImageIndex(K.Kind);
    A->SetGroupIndex(kMarkGroup);
    this->*K.Field = A;
  }
  // One kind is checked from the start, so the first mark set is a pointer, kind 10.
  kdMarkArr->SetChecked(true);
  kdSetMark = Hinted(NewAction("kdSetMark", Cp1251("&Метки"), "", &M::kdSetMarkClick), "Установить/изменить метку");
  kdDelMark = Hinted(NewAction("kdDelMark", Cp1251("Уда&лить метку"), "", &M::kdDelMarkClick), "Удалить метку");
  kdDelMarks = NewAction("kdDelMarks", Cp1251("&Удалить все метки"), "", &M::kdDelMarksClick);
  kdUnIndent = NewAction("kdUnIndent", Cp1251("Сдвинуть в&лево"), "Ctrl+Shift+U", &M::kdUnIndentClick);
  kdIndent = NewAction("kdIndent", Cp1251("Сдвинуть в&право"), "Ctrl+Shift+I", &M::kdIndentClick);

  // ToggleLineMark, ShowMarkKind and kdMarkArrClick use the marker without a null check, so it has
  // to exist before a mark command can run.
  LineMarker.reset(new TLineMarker);
  ilGutter = new TImageList(this);
  ilGutter->SetName("ilGutter");
  AddGutterImages(ilGutter);
  tmMoveProgress = new TTimer(this);
  tmMoveProgress->SetName("tmMoveProgress");
  tmMoveProgress->SetEnabled(false);
  // At 10 ms a tick and 100 steps a round, the status bar takes nominally one second to fill.
  tmMoveProgress->SetInterval(10);
  tmMoveProgress->SetOnTimer(MakeEvent(this, &TfmKLVMain::tmMoveProgressTimer));

  // The kinds' popup, also the drop-down of the marks' button.
  pmMarks = new TkdBarPopupMenu(this);
  pmMarks->SetName("pmMarks");
  pmMarks->SetBarManager(kdBarManager);
  // With a null parent the item is made without being put on a menu, and the popup links to it by
  // hand.
  for (TAction* A : {kdMarkArr, kdMarkQues, kdMarkWar, kdMarkBug, kdMarkErr})
    pmMarks->ItemLinks()->Add()->SetItem(AddMenuItem(nullptr, A));
  TkdBarItemLink* DelLink = pmMarks->ItemLinks()->Add();
  DelLink->SetItem(AddMenuItem(nullptr, kdDelMark));
  DelLink->SetBeginGroup(true);
  // One button item serves both the edit menu and the edit bar through two links, so its drop-down
  // is set up once.
  TkdBarButton* SetMarkButton = AddMenuItem(nullptr, kdSetMark);
  SetMarkButton->SetButtonStyle(bsDropDown);
  SetMarkButton->SetDropDownMenu(pmMarks);

  // "Правка": the bookmarks, the marks and the block indent.
  kdSetMarkerMenu = AddSubMenu(miEdit, Cp1251("Установить метку"), true);
  kdSetMarkerMenu->SetName("kdSetMarker");
  for (TAction* A : kdSetMarker) AddMenuItem(kdSetMarkerMenu, A);
  kdGoToMarkerMenu = AddSubMenu(miEdit, Cp1251("Перейти к метке"));
  kdGoToMarkerMenu->SetName("kdGoToMarker");
  for (TAction* A : kdGoToMarker) AddMenuItem(kdGoToMarkerMenu, A);
  miEdit->ItemLinks()->Add()->SetItem(SetMarkButton);
  AddMenuItem(miEdit, kdDelMarks);
  // The text tools' "Выделенный текст" (made before these commands) takes the indents.
  kdBlockIndent = miSelectedText;
  AddMenuItem(kdBlockIndent, kdUnIndent, true);
  AddMenuItem(kdBlockIndent, kdIndent);
  TkdBarItemLink* OnBar = barEdit->ItemLinks()->Add();
  OnBar->SetItem(SetMarkButton);
  OnBar->SetBeginGroup(true);

  // "Сервис": the macros, the templates and the corrections.
  miMacros = AddSubMenu(miTools, Cp1251("&Макросы"), true);
  miMacros->SetName("miMacros");
  AddMenuItem(miMacros, kdRecord);
  AddMenuItem(miMacros, kdStopRecord);
  AddMenuItem(miMacros, kdChooseMacro, true);
  AddMenuItem(miMacros, kdPlayMacros);
  AddMenuItem(miTools, kdAutoComplete);
  AddMenuItem(miTools, kdAutoCorrect);
}

// KlvMacroRecorder must exist by now. MacroCommands is created here, and the record, stop and play
// handlers return early while it is null. Its three callbacks supply the name dialog, the question
// and the error box.
void TfmKLVMain::SetUpMacroRecorder() {
  // The record and play commands take Ctrl+Shift+R and P; the recorder's own shortcuts
  // (no name asked, nothing stored) move to F12 and F11.
  KlvMacroRecorder->SetRecordShortCut(ShortCut(VK_F12, TShiftState{ssCtrl, ssShift}));
  KlvMacroRecorder->SetPlaybackShortCut(ShortCut(VK_F11, TShiftState{ssCtrl, ssShift}));
  KlvMacroRecorder->OnStateChange = MakeEvent(this, &TfmKLVMain::KlvMacroRecorderStateChange);
  MacroCommands.reset(new TMacroCommands(KlvMacroRecorder));
  MacroCommands->AskName = [this](std::string& Name, TStrings* Stored) { return AskMacroName(this, Name, Stored); };
  MacroCommands->Confirm = [](const std::string& Question) {
    // Cancelling or closing the box counts as a refusal; OK alone lets the command go on.
    return MessageDlg(Question, mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0) == mrOk;
  };
  MacroCommands->ShowError = [](const std::string& Error) { MessageDlg(Error, mtError, TMsgDlgButtons{mbOK}, 0); };
}

void TfmKLVMain::AttachLineMarks(TfmEditor* Editor) {
  if (!Editor || !Editor->seEditor) return;
  Editor->seEditor->GetBookMarkOptions()->SetBookmarkImages(ilGutter);
  // The event comes after a command has run in the edit control, whether from a menu, a button or
  // the control's own keys, so a bookmark set by key gets its line mark too. The handler holds the
  // window's pointer, so the window must outlive the document's events.
  Editor->seEditor->OnCommandProcessed = [this](TObject* Sender, TKlvEditorCommand& Command, char&, void*) {
    MarkLineOnSetBookmark(dynamic_cast<TCustomKlvEdit*>(Sender), Command);
  };
}

// ---------------------------------------------------------------------------------------
// Code templates and auto-correct.

void TfmKLVMain::kdAutoCompleteClick(TObject*) {
  if (!AutoComplete) return;
  // The picture has to be in the list before the dialog receives ilMain.
  EnsureTemplatesImage(ilMain);
  // The dialog gets the component's own template list, so templates saved there expand in
  // documents without a restart.
  std::unique_ptr<TfmAutoComplete> Dialog(new TfmAutoComplete(this, AutoComplete->GetAutoCompleteList(), DataFolder(),
                                                              ProgramFolderWritable, KlvMultiKlv, ilMain));
  // The same order holds for the three dialogs opened in these commands: constructor,
  // AfterConstruction called by hand, then ShowModal.
  Dialog->AfterConstruction();
  Dialog->ShowModal();
}

void TfmKLVMain::kdAutoCorrectClick(TObject*) {
  std::unique_ptr<TfmAutoCorrect> Dialog(new TfmAutoCorrect(this, KlvAutoCorrect->GetItems()));
  Dialog->AfterConstruction();
  Dialog->ShowModal();
}

// ---------------------------------------------------------------------------------------
// Keyboard macros.

namespace {

// Null when no document is open; Record and Stop are called with that null as well.
TCustomKlvEdit* ActiveEdit(TfmEditor* Active) { return Active ? Active->seEditor : nullptr; }

}  // namespace

void TfmKLVMain::kdRecordClick(TObject*) {
  if (!MacroCommands) return;
  // The folder and the write permission are handed over at each use, so the command works with
  // their present values.
  MacroCommands->DataFolder = DataFolder();
  MacroCommands->Writable = ProgramFolderWritable;
  TfmEditor* Active = ActiveEditor();
  MacroCommands->Record(ActiveEdit(Active));
  // Copied back whether or not a recording began, since a refused name or a missing document also
  // uses up a number.
  NextMacroNumber = MacroCommands->NextNumber();
}

void TfmKLVMain::kdStopRecordClick(TObject*) {
  if (!MacroCommands) return;
  MacroCommands->DataFolder = DataFolder();
  MacroCommands->Writable = ProgramFolderWritable;
  MacroCommands->Stop(ActiveEdit(ActiveEditor()));
}

void TfmKLVMain::kdPlayMacrosClick(TObject*) {
  TfmEditor* Active = ActiveEditor();
  if (!MacroCommands || !Active) return;
  const TMacroRecorderState State = KlvMacroRecorder->GetState();
  // Playing during a recording or another playback is dropped silently. A paused recorder gets
  // past this test and answers with the exception caught below.
  if (State == mrsRecording || State == mrsPlaying) return;
  Active->ShowEditorPage();
  // One undo step takes the whole playback back.
  TCustomKlvEdit* Edit = Active->seEditor;
  Edit->BeginUndoBlock();
  // Closes the undo block however the method is left, so a playback that fails halfway leaves no
  // block open to swallow later edits.
  TScopeExit EndBlock([Edit] { Edit->EndUndoBlock(); });
  try {
    MacroCommands->Play(Edit);
  } catch (const Exception& E) {
    Application->ShowException(&E);  // a paused recorder refuses
  }
}

void TfmKLVMain::kdChooseMacroClick(TObject*) {
  // The dialog works on the recorder itself: a chosen macro is loaded into it and becomes the one
  // kdPlayMacros plays.
  std::unique_ptr<TfmMacros> Dialog(new TfmMacros(this, KlvMacroRecorder, DataFolder()));
  Dialog->AfterConstruction();
  Dialog->ShowModal();
}

void TfmKLVMain::KlvMacroRecorderStateChange(TObject*) {
  // While the window is being destroyed, a last state change must not touch the actions, status
  // bar or timer.
  if (Destroying) return;
  const TMacroRecorderState State = KlvMacroRecorder->GetState();
  // Paused and stopped both disable the command, and both take the else branch below, which clears
  // the text and stops the timer.
  kdStopRecord->SetEnabled(State == mrsRecording);
  if (State == mrsRecording || State == mrsPlaying) {
    SetStatusProgress(Cp1251(State == mrsRecording ? "Запись макроса..." : "Воспроизведение..."), -1);
    tmMoveProgress->SetEnabled(true);
  } else {
    SetStatusProgress("", -1);
    tmMoveProgress->SetEnabled(false);
  }
}

void TfmKLVMain::tmMoveProgressTimer(TObject*) {
  if (!pbStatus || !pbStatus->GetVisible()) return;
  pbStatus->SetMax(100);
  pbStatus->SetPosition(pbStatus->GetPosition() + 1);
  // The maximum is replaced by 0 within the same tick: from 98 the bar goes to 99, then to 0.
  if (pbStatus->GetPosition() == pbStatus->GetMax()) pbStatus->SetPosition(0);
}

// ---------------------------------------------------------------------------------------
// Bookmarks, line marks and the plain edit commands.

void TfmKLVMain::ExecuteEditorCommand(uint16_t Command) {
  TfmEditor* Active = ActiveEditor();
  if (!Active) return;
  Active->ShowEditorPage();
  // The qualified name is needed: unqualified, it would find this member and not the function in
  // klv::aids.
  klv::aids::ExecuteEditorCommand(Active->seEditor, Command);
}

void TfmKLVMain::kdSetMarkerClick(TObject* Sender) {
  // Relies on the ten marker commands being numbered in sequence: tag 3 gives ecSetMarker3. A
  // sender that is no component is ignored.
  if (auto* C = dynamic_cast<TComponent*>(Sender)) ExecuteEditorCommand(TKlvEditorCommand(ecSetMarker0 + C->GetTag()));
}

void TfmKLVMain::kdGoToMarkerClick(TObject* Sender) {
  if (auto* C = dynamic_cast<TComponent*>(Sender)) ExecuteEditorCommand(TKlvEditorCommand(ecGotoMarker0 + C->GetTag()));
}

void TfmKLVMain::kdIndentClick(TObject*) { ExecuteEditorCommand(ecBlockIndent); }

void TfmKLVMain::kdUnIndentClick(TObject*) { ExecuteEditorCommand(ecBlockUnindent); }

// The group allows one checked button, so the order of the tests does not matter. With none of the
// four checked the result is 10, the pointer.
int32_t TfmKLVMain::CurrentMarkKind() const {
  if (kdMarkErr->GetChecked()) return 14;
  if (kdMarkWar->GetChecked()) return 12;
  if (kdMarkBug->GetChecked()) return 13;
  if (kdMarkQues->GetChecked()) return 11;
  return 10;
}

void TfmKLVMain::ShowMarkKind(int32_t Kind) {
  TAction* const Buttons[] = {kdMarkArr, kdMarkQues, kdMarkWar, kdMarkBug, kdMarkErr};
  // Kinds 11 to 14 map to places 1 to 4 of Buttons, so 13 gives 3, kdMarkBug. Other values fall to
  // the pointer button at 0.
  const int32_t Index = Kind >= 11 && Kind <= 14 ? Kind - 10 : 0;
  Buttons[Index]->SetChecked(true);
  LineMarker->SetKind(Kind);
}

// A line without a bookmark gets the free one by command, and the document's OnCommandProcessed
// then adds the line mark, so none is added here. That mark takes the checked button's kind, not
// the Kind argument. A line that has a bookmark gets its mark toggled with Kind, and the button
// follows the outcome.
void TfmKLVMain::ToggleLineMark(TCustomKlvEdit* Edit, int32_t Line, int32_t Kind) {
  if (!Edit) return;
  LineMarker->SetKind(CurrentMarkKind());
  // The free bookmark is set on the active document, where the caret stands.
  if (!LineHasBookmark(Edit, Line)) {
    // With all ten bookmarks in use the number is 9, so that bookmark moves here from its old
    // line.
    ExecuteEditorCommand(TKlvEditorCommand(ecSetMarker0 + FreeBookmarkNumber(Edit)));
    Edit->InvalidateGutter();
    return;
  }
  LineMarker->ToggleLineMark(Edit, Line, Kind);
  ShowMarkKind(LineMarker->GetKind());
}

void TfmKLVMain::MarkLineOnSetBookmark(TCustomKlvEdit* Edit, uint16_t Command) {
  if (!Edit || !LineMarker) return;
  // The kind is read from the buttons just before marking, so a new mark matches what the user
  // sees checked.
  LineMarker->SetKind(CurrentMarkKind());
  LineMarker->MarkLineOnSetBookmark(Edit, Command);
}

void TfmKLVMain::kdMarkArrClick(TObject* Sender) {
  auto* Kind = dynamic_cast<TAction*>(Sender);
  if (!Kind) return;
  // Checked before ToggleLineMark runs, because that method reads the kind back from the buttons.
  // With no document open the choice stays for the next mark.
  Kind->SetChecked(true);
  LineMarker->SetKind(int32_t(Kind->GetTag()));
  TfmEditor* Active = ActiveEditor();
  if (!Active) return;
  ToggleLineMark(Active->seEditor, Active->seEditor->GetCaretY(), int32_t(Kind->GetTag()));
}

void TfmKLVMain::kdSetMarkClick(TObject*) {
  TfmEditor* Active = ActiveEditor();
  if (!Active) return;
  // CycleLineMarkKind asks for the next kind in turn instead of a fixed one; after 14 comes 10.
  ToggleLineMark(Active->seEditor, Active->seEditor->GetCaretY(), CycleLineMarkKind);
}

void TfmKLVMain::kdDelMarkClick(TObject*) {
  if (TfmEditor* Active = ActiveEditor()) DeleteLineMarks(Active->seEditor, Active->seEditor->GetCaretY());
}

void TfmKLVMain::kdDelMarksClick(TObject*) {
  TfmEditor* Active = ActiveEditor();
  if (!Active) return;
  if (MessageDlg(Cp1251("Удалить все закладки?"), mtConfirmation, TMsgDlgButtons{mbOK, mbCancel}, 0) != mrOk) return;
  DeleteAllMarks(Active->seEditor);
}

void TfmKLVMain::EditorGutterClick(TfmEditor* Editor, int32_t Line, TKlvEditMark* Mark) {
  // With word wrap on, a gutter click does nothing.
  if (!Editor || Editor->seEditor->GetWordWrap()) return;
  TKlvEdit* Edit = Editor->seEditor;
  // The caret moves first, because the bookmark commands and the popup's items act on the caret's
  // line, which must be the line clicked.
  Edit->SetCaretXY(BufferCoord(1, Line));
  if (!Mark) {
    ToggleLineMark(Edit, Line, CycleLineMarkKind);
  } else if (Mark->IsBookmark()) {
    // Setting a bookmark again on its own line removes it together with the line mark, so a click
    // on a bookmark clears it.
    ExecuteEditorCommand(TKlvEditorCommand(ecSetMarker0 + Mark->GetBookmarkNumber()));
  } else {
    pmMarks->PopupAtCursor();
  }
}
