#include "testhost/demo_form.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "testhost/HostAids.h"
#include "testhost/HostCompanions.h"
#include "app/parts/HostHighlighters.h"
#include "testhost/HostDocking.h"
#include "testhost/HostExplorer.h"
#include "testhost/HostEditors.h"
#include "testhost/HostPrint.h"
#include "testhost/HostTreeList.h"
#include "testhost/HostCompletion.h"
#include "classlib/SysUtils.h"
#include "classlib/Dialogs.h"
#include "classlib/Scopes.h"
#include "platform/win32.h"

namespace klv::app {
namespace {

// The letter after the single "&" of a caption (0 when none).
char HotkeyOf(const std::string& Caption) {
  for (size_t i = 0; i + 1 < Caption.size(); ++i) {
    if (Caption[i] != '&') continue;
    if (Caption[i + 1] == '&') {
      ++i;
      continue;
    }
    return static_cast<char>(std::toupper(static_cast<unsigned char>(Caption[i + 1])));
  }
  return 0;
}

}  // namespace

KLV_CLASS_IMPL(TDemoMenuBar)
KLV_CLASS_IMPL(TfmAbout)
KLV_CLASS_IMPL(TfmDemo)
KLV_CLASS_IMPL(TfmReplace)

std::string StatusText(TextPos Caret, bool Overwrite, bool Modified) {
  return "Line: " + std::to_string(Caret.line + 1) + "  Col: " + std::to_string(Caret.col + 1) + "    " +
         (Overwrite ? "Overwrite" : "Insert") + (Modified ? "    Modified" : "");
}

std::string SampleText() {
  std::string T = "Kelvora: a text editor for web developers.\r\n" +
                  Cp1251("Русский текст: съешь же ещё этих мягких французских булок.") +
                  "\r\nType here; Backspace deletes, arrows move, the wheel scrolls.\r\n"
                  "<html><body><p class=\"note\">Hello</p></body></html>";
  for (int i = 5; i <= 60; ++i) T += "\r\nLine " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog";
  return T;
}

// ---------------------------------------------------------------------------------------
// The menu bar

TDemoMenuBar::TDemoMenuBar(TComponent* AOwner) : TCustomControl(AOwner) {
  SetColor(clBtnFace);
  SetHeight(22);
}

void TDemoMenuBar::SetMenu(TMainMenu* Value) {
  FMenu = Value;
  FItemRects.clear();
  Invalidate();
}

void TDemoMenuBar::Layout() {
  FItemRects.clear();
  if (!FMenu || !HandleAllocated()) return;
  TCanvas* C = GetCanvas();
  C->SetFont(GetFont());
  int32_t X = 4;
  TMenuItem* Root = FMenu->GetItems();
  for (int32_t I = 0; I < Root->GetCount(); ++I) {
    const int32_t W = C->TextWidth(StripHotkey(Root->GetItem(I)->GetCaption())) + 14;
    FItemRects.push_back(TRect{X, 0, X + W, GetHeight()});
    X += W;
  }
}

TRect TDemoMenuBar::ItemRect(int32_t Index) {
  if (FItemRects.empty()) Layout();
  if (Index < 0 || Index >= static_cast<int32_t>(FItemRects.size())) return TRect{0, 0, 0, 0};
  return FItemRects[static_cast<size_t>(Index)];
}

int32_t TDemoMenuBar::IndexOfHotkey(char Letter) const {
  if (!FMenu) return -1;
  const char Up = static_cast<char>(std::toupper(static_cast<unsigned char>(Letter)));
  TMenuItem* Root = FMenu->GetItems();
  for (int32_t I = 0; I < Root->GetCount(); ++I)
    if (Root->GetItem(I)->GetVisible() && HotkeyOf(Root->GetItem(I)->GetCaption()) == Up) return I;
  return -1;
}

void TDemoMenuBar::Paint() {
  Layout();
  TCanvas* C = GetCanvas();
  C->GetBrush()->SetColor(clBtnFace);
  C->FillRect(GetClientRect());
  if (!FMenu) return;
  TMenuItem* Root = FMenu->GetItems();
  for (size_t I = 0; I < FItemRects.size(); ++I) {
    const TRect& R = FItemRects[I];
    const bool Down = static_cast<int32_t>(I) == FDropped;
    C->GetBrush()->SetColor(Down ? clHighlight : clBtnFace);
    C->GetFont()->SetColor(Down ? clHighlightText : clBtnText);
    const std::string& Caption = Root->GetItem(static_cast<int32_t>(I))->GetCaption();
    const std::string Text = StripHotkey(Caption);
    const int32_t X = R.left + 7, Y = (RectHeight(R) - C->TextHeight(Text)) / 2;
    C->TextRect(R, X, Y, Text);
    // The letter that opens the menu with Alt is underlined.
    const size_t Amp = Caption.find('&');
    if (Amp != std::string::npos && Amp + 1 < Caption.size() && Caption[Amp + 1] != '&') {
      const std::string Before = StripHotkey(Caption.substr(0, Amp));
      const int32_t Left = X + C->TextWidth(Before), Bottom = Y + C->TextHeight(Text) - 1;
      C->GetPen()->SetColor(C->GetFont()->GetColor());
      C->MoveTo(Left, Bottom);
      C->LineTo(Left + C->TextWidth(Caption.substr(Amp + 1, 1)), Bottom);
    }
  }
}

void TDemoMenuBar::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  inherited::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  Layout();
  for (size_t I = 0; I < FItemRects.size(); ++I) {
    const TRect& R = FItemRects[I];
    if (X >= R.left && X < R.right && Y >= R.top && Y < R.bottom) {
      // The menu tracks the mouse itself from here.
      SetMouseCapture(false);
      DropDown(static_cast<int32_t>(I));
      return;
    }
  }
}

void TDemoMenuBar::DropDown(int32_t Index) {
  if (!FMenu || Index < 0 || Index >= FMenu->GetItems()->GetCount()) return;
  TMenuItem* Top = FMenu->GetItems()->GetItem(Index);
  const TRect R = ItemRect(Index);
  const TPoint P = ClientToScreen(TPoint{R.left, R.bottom});
  // A popup menu shows its own items: the sub-items are lent to it while it is shown and
  // come back afterwards (also when a clicked item throws), so the main menu keeps
  // answering their shortcuts. The guards end in reverse order: items back, then the
  // popup freed, then the caption drawn normally again.
  struct Shown {
    TDemoMenuBar* Bar;
    ~Shown() {
      Bar->FDropped = -1;
      Bar->Invalidate();
    }
  } ShownGuard{this};
  struct Owned {
    TPopupMenu* Menu;
    ~Owned() { TObject::Free(Menu); }
  } Popup{new TPopupMenu(nullptr)};
  // Items move from the end, where taking one out moves nothing else (the Documents
  // menu may hold thousands).
  auto MoveItems = [](TMenuItem* From, TMenuItem* To) {
    std::vector<TMenuItem*> Items(static_cast<size_t>(From->GetCount()));
    for (size_t I = Items.size(); I-- > 0;) {
      Items[I] = From->GetItem(static_cast<int32_t>(I));
      From->Remove(Items[I]);
    }
    for (TMenuItem* It : Items) To->Add(It);
  };
  struct Lend {
    TMenuItem* From;
    TMenuItem* To;
    void (*Move)(TMenuItem*, TMenuItem*);
    ~Lend() { Move(To, From); }
  } Back{Top, Popup.Menu->GetItems(), MoveItems};
  MoveItems(Top, Popup.Menu->GetItems());
  FDropped = Index;
  Repaint();
  Popup.Menu->Popup(P.x, P.y);
}

// ---------------------------------------------------------------------------------------
// The About box

TfmAbout::TfmAbout(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("About Kelvora");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientSize(300, 100);
  lbText = new TLabel(this);
  lbText->SetParent(this);
  lbText->SetBounds(16, 16, 268, 20);
  lbText->SetCaption("Kelvora: a text editor for web developers.");
  btOk = new TButton(this);
  btOk->SetParent(this);
  btOk->SetBounds(112, 60, 75, 25);
  btOk->SetCaption("OK");
  btOk->SetDefault(true);
  btOk->SetCancel(true);
  btOk->SetModalResult(mrOk);
}

// ---------------------------------------------------------------------------------------
// Replace all

TfmReplace::TfmReplace(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Replace");
  SetBorderStyle(bsDialog);
  SetPosition(poMainFormCenter);
  SetClientSize(320, 110);
  auto Label = [this](int32_t Y, const char* Text) {
    auto* L = new TLabel(this);
    L->SetParent(this);
    L->SetBounds(12, Y + 3, 70, 16);
    L->SetCaption(Text);
  };
  Label(12, "Find:");
  edFind = new TEdit(this);
  edFind->SetParent(this);
  edFind->SetBounds(90, 12, 218, 22);
  Label(42, "Replace:");
  edReplace = new TEdit(this);
  edReplace->SetParent(this);
  edReplace->SetBounds(90, 42, 218, 22);
  btOk = new TButton(this);
  btOk->SetParent(this);
  btOk->SetBounds(140, 76, 80, 25);
  btOk->SetCaption("Replace all");
  btOk->SetDefault(true);
  btOk->SetModalResult(mrOk);
  btCancel = new TButton(this);
  btCancel->SetParent(this);
  btCancel->SetBounds(228, 76, 80, 25);
  btCancel->SetCaption("Cancel");
  btCancel->SetCancel(true);
  btCancel->SetModalResult(mrCancel);
}

// ---------------------------------------------------------------------------------------
// The main form

TfmDemo::TfmDemo(TComponent* AOwner) : TForm(AOwner) {
  SetCaption("Kelvora");
  SetBounds(40, 40, 640, 420);
  SetPosition(poDefaultPosOnly);  // placed by the window manager, not on top of another

  mmMain = new TMainMenu(this);
  miFile = AddItem(mmMain->GetItems(), "&File", "", nullptr);
  miAbout = AddItem(miFile, "&About...", "", MakeEvent(this, &TfmDemo::AboutClick));
  AddItem(miFile, "-", "", nullptr);
  miSave = AddItem(miFile, "&Save", "Ctrl+S", [this](TObject*) { SaveDocument(FActive); });
  miCloseDoc = AddItem(miFile, "&Close", "Ctrl+F4", [this](TObject*) {
    if (FActive >= 0 && QueryCloseDocument(FActive)) CloseDocument(FActive);
  });
  FPrint = new THostPrint(this);
  FPrint->AddMenuItems(miFile, miFile->GetCount());
  AddItem(miFile, "-", "", nullptr);
  // The recent files' place: the bars show their list there.
  miRecent = AddItem(miFile, "Recent files", "", nullptr);
  AddItem(miFile, "-", "", nullptr);
  miExit = AddItem(miFile, "E&xit", "", MakeEvent(this, &TfmDemo::ExitClick));
  miEdit = AddItem(mmMain->GetItems(), "&Edit", "", nullptr);
  // In the explorer pane they cut, copy and paste its files.
  miCut = AddItem(miEdit, "Cu&t", "Ctrl+X", [this](TObject*) {
    if (!FExplorer || !FExplorer->FileCommand('X')) View->CommandProcessor(ecCut, 0, nullptr);
  });
  miCopy = AddItem(miEdit, "&Copy", "Ctrl+C", [this](TObject*) {
    if (!FExplorer || !FExplorer->FileCommand('C')) View->CommandProcessor(ecCopy, 0, nullptr);
  });
  miPaste = AddItem(miEdit, "&Paste", "Ctrl+V", [this](TObject*) {
    if (!FExplorer || !FExplorer->FileCommand('V')) View->CommandProcessor(ecPaste, 0, nullptr);
  });
  AddItem(miEdit, "-", "", nullptr);
  miSelectAll =
      AddItem(miEdit, "Select &All", "Ctrl+A", [this](TObject*) { View->CommandProcessor(ecSelectAll, 0, nullptr); });
  AddItem(miEdit, "-", "", nullptr);
  miUndo = AddItem(miEdit, "&Undo", "Ctrl+Z", [this](TObject*) { View->CommandProcessor(ecUndo, 0, nullptr); });
  miRedo = AddItem(miEdit, "&Redo", "Ctrl+Shift+Z", [this](TObject*) { View->CommandProcessor(ecRedo, 0, nullptr); });
  AddItem(miEdit, "-", "", nullptr);
  miReplace = AddItem(miEdit, "R&eplace...", "Ctrl+R", MakeEvent(this, &TfmDemo::ReplaceClick));
  // The Find box on the Standard toolbar, ready for typing.
  AddItem(miEdit, "&Find", "Ctrl+F", [this](TObject*) { Bars->cbFind->SetFocus(true); });
  AddItem(miEdit, "-", "", nullptr);
  FExport = std::make_unique<THostExport>(this);
  FExport->AddMenuItems(miEdit, [this](std::string& Title) -> TKlvEdit* {
    if (FActive < 0) return nullptr;
    Title = FDocs[size_t(FActive)].FileName;
    return View;
  });
  miDocuments = AddItem(mmMain->GetItems(), "&Documents", "", nullptr);
  FDocking = new THostDocking(this, mmMain);
  // The files panel shows the shell's folders: the tree takes the place of the list.
  FDocking->FilesManager()->SetVisible(false);
  FExplorer = new THostExplorer(this, FDocking->Panel("dpFilesManager"), FDocking->ViewMenu());
  FSearch = new TKlvEditSearch(this);
  SetMenu(mmMain);
  OnShortCut = MakeEvent(this, &TfmDemo::FormShortCut);
  OnCloseQuery = MakeEvent(this, &TfmDemo::FormCloseQuery);

  Bars = std::make_unique<THostBars>(
      this, mmMain, THostBars::TCommands{miSave, miCut, miCopy, miPaste, miUndo, miRedo, miReplace, miSelectAll},
      [this] { return View; });
  Bars->OnFindMessage = [this](const std::string& Message, bool Found) {
    // Nothing found is said on the status line's hint panel.
    Application->SetHint(Message);
    if (Report && View) {
      const TBufferCoord C = View->GetCaretXY();
      if (Found)
        std::printf("find found %d,%d\n", int(C.Line), int(C.Char));
      else
        std::printf("find notfound\n");
      std::fflush(stdout);
    }
  };

  pnStatus = new klv::app::THostStatusBar(this);
  pnStatus->SetParent(this);
  miAbout->SetHint("|Shows the program's name and version");
  miSave->SetHint("|Saves the document under its name");
  // The status bar is drawn in the style the toolbars are.
  pnStatus->FollowBarStyle(Bars->Manager);
  Bars->OnStyleChanged = [this](TkdBarManagerStyle) { pnStatus->FollowBarStyle(Bars->Manager); };

  // Above the status line: one tab per open document.
  tcDocuments = new TkcTabControl(this);
  tcDocuments->SetParent(this);
  tcDocuments->SetAlign(alBottom);
  tcDocuments->SetHeight(24);
  tcDocuments->SetTabPosition(tpBottom);
  tcDocuments->GetLookAndFeel()->SetKind(lfStandard);
  tcDocuments->GetLookAndFeel()->SetNativeStyle(true);
  tcDocuments->SetTabStop(false);
  tcDocuments->OnChange = MakeEvent(this, &TfmDemo::DocumentTabChange);
  FEditors = CreateHostEditors(this);
  FReference = new THostTreeList(this);
  FReference->ActiveEditor = [this]() -> TCustomKlvEdit* { return View; };
  FReference->OnShowNode = [this](const std::string& Path) {
    pnStatus->Panel(klv::app::THostStatusBar::piHint)->SetText(Path);
  };
  for (const TDemoDocument& D : FDocs) FReference->AcceptDrops(D.Editor);
  // Every part has added its menu entries by now.
  Bars->RecentPlace = miRecent;
  Bars->OnOpenRecent = [this](const std::string& FileName) { OpenDocument(FileName); };
  Bars->OnActivateDocument = [this](int32_t Index) { ActivateDocument(Index); };
  Bars->BuildMainMenu(mmMain, miDocuments);
}

std::string TfmDemo::TabCaption(const std::string& FileName) { return EscapeHotkeys(ExtractFileName(FileName)); }

// The tab and the menu item are added alone: opening a document never rebuilds the
// others' entries, so opening N documents costs N times one.
void TfmDemo::AddDocumentTab(const TDemoDocument& D) {
  tcDocuments->GetTabs()->Add(TabCaption(D.FileName));
  TKlvEdit* E = D.Editor;
  // Owned by no component for the same reason as the editor; the Documents item frees it.
  AddItem(
      miDocuments, D.FileName, "", [this, E](TObject*) { ActivateDocument(IndexOfEditor(E)); }, nullptr);
}

int32_t TfmDemo::IndexOfEditor(const TKlvEdit* E) const {
  auto It = std::find_if(FDocs.begin(), FDocs.end(), [E](const TDemoDocument& D) { return D.Editor == E; });
  return It == FDocs.end() ? -1 : int32_t(It - FDocs.begin());
}

void TfmDemo::DocumentTabChange(TObject*) {
  const int32_t I = tcDocuments->GetTabIndex();
  if (I >= 0 && I != FActive) ActivateDocument(I);
}

int32_t TfmDemo::ReplaceAll(const std::string& Find, const std::string& Replace) {
  if (!View || Find.empty()) return 0;
  View->SetSearchEngine(FSearch);
  pnStatus->BeginOperation("Replacing...", View->GetLines()->GetCount());
  TScopeExit Done([this] { pnStatus->EndOperation(); });
  const int32_t N = View->SearchReplace(Find, Replace, TKlvSearchOptions{ssoMatchCase, ssoReplaceAll, ssoEntireScope});
  if (Report) {
    std::printf("replaced %d\n", int(N));
    std::fflush(stdout);
  }
  return N;
}

void TfmDemo::ReplaceClick(TObject*) {
  TfmReplace* Dialog = new TfmReplace(this);
  struct TFree {
    TfmReplace* D;
    ~TFree() { TObject::Free(D); }
  } Free{Dialog};
  if (Dialog->ShowModal() == mrOk) ReplaceAll(Dialog->edFind->GetText(), Dialog->edReplace->GetText());
}

std::string TfmDemo::UntitledName(int32_t Number) { return Cp1251("Документ ") + std::to_string(Number); }

int32_t TfmDemo::Message(const std::string& Text, UINT Flags) {
  return Application->MessageBox(Text, "Kelvora", Flags);
}

TKlvEdit* TfmDemo::NewEditor() {
  // The form is the editor's parent, which frees it, not its owner: an owner tells each of
  // its components about every component inserted or removed, so owning thousands of
  // documents made each open cost as much as all the documents. The form still hears of
  // the editor's end (it may be the focused control) by free notification.
  auto* E = new TKlvEdit(nullptr);
  E->FreeNotification(this);
  E->SetParent(this);
  E->SetAlign(alClient);
  E->SetVisible(false);
  E->GetFont()->SetCharset(RUSSIAN_CHARSET);
  AttachHostCompletion(this, E, Report);
  Bars->AttachEditorMenu(E);
  E->OnStatusChange = MakeEvent(this, &TfmDemo::ViewStatus);
  E->OnChange = MakeEvent(this, &TfmDemo::ViewEdit);
  AttachCompanions(this, E);
  E->OnScanProgress = MakeEvent(this, &TfmDemo::ViewScanProgress);
  if (FReference) FReference->AcceptDrops(E);
  return E;
}

void TfmDemo::NewDocument(const std::string& Text) {
  TKlvEdit* E = NewEditor();
  E->GetLines()->SetText(Text);
  FDocs.push_back({E, UntitledName(++FUntitledCount), true});
  AddDocumentTab(FDocs.back());
  ActivateDocument(DocumentCount() - 1);
}

TDiskStamp TDiskStamp::Of(const std::string& FileName) {
  TDiskStamp S;
  struct stat St;
  if (::stat(klv::classlib::NativePath(FileName).c_str(), &St) != 0) return S;
  S.Exists = true;
  S.Size = St.st_size;
  S.ModifiedNs = int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec;
  S.Device = St.st_dev;
  S.Inode = St.st_ino;
  return S;
}

void TfmDemo::ReportRecoveries(const std::vector<klv::classlib::TSaveRecovery>& Found) {
  for (const klv::classlib::TSaveRecovery& R : Found) {
    const std::string Head = Cp1251("Сохранение файла «") + R.FileName + Cp1251("» было прервано. ");
    switch (R.Outcome) {
      case klv::classlib::sroOldRestored:
        Message(Head + Cp1251("В файле восстановлен прежний текст, каким он был до этого сохранения."),
                MB_OK | MB_ICONWARNING);
        break;
      case klv::classlib::sroNewKept:
        Message(Head + Cp1251("Новый текст успел записаться целиком и остался в файле."), MB_OK | MB_ICONINFORMATION);
        break;
      case klv::classlib::sroBackupKept:
        Message(Head + Cp1251("Прежний текст не удалось вернуть в файл (") + R.Reason + Cp1251("); он сохранён в «") +
                    R.BackupName + Cp1251("»."),
                MB_OK | MB_ICONERROR);
        break;
    }
  }
}

void TfmDemo::RecoverInterruptedSaves() { ReportRecoveries(klv::classlib::RecoverInterruptedSaves()); }

bool TfmDemo::OpenDocument(const std::string& FileName) {
  const std::string Shown = klv::classlib::Cp1251ToUtf8(FileName);
  // A save of this file that was cut short is made whole before the file is read.
  ReportRecoveries(klv::classlib::RecoverInterruptedSaves(FileName));
  const DWORD Attr = GetFileAttributes(FileName.c_str());
  if (Attr != INVALID_FILE_ATTRIBUTES && (Attr & FILE_ATTRIBUTE_DIRECTORY)) {
    Message(Cp1251("«") + FileName + Cp1251("» — это папка, а не файл; она не открыта."), MB_OK | MB_ICONERROR);
    return false;
  }
  // Taken before reading: a change made while the file is read makes the next save ask.
  const TDiskStamp Disk = TDiskStamp::Of(FileName);
  TKlvEdit* E = NewEditor();
  // A final line break is kept as it was read, so the file is saved byte for byte.
  E->GetLines()->SetAppendFinalBreak(false);
  if (Attr != INVALID_FILE_ATTRIBUTES) {
    // A big file takes a while: the window says so meanwhile.
    if (Disk.Size >= LoadNoticeBytes && GetVisible()) {
      pnStatus->SetCaption(" Loading " + FileName + "...");
      pnStatus->ShowEditor(nullptr, "Loading " + FileName + "...");
      RedrawWindow(GetHandle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
      // A look into the queue for nothing it holds: the window system shows what was
      // painted, and no message is handled in the middle of the open.
      MSG Msg;
      PeekMessage(&Msg, pnStatus->GetHandle(), WM_APP + 0x3FFF, WM_APP + 0x3FFF, PM_NOREMOVE);
    }
    try {
      E->GetLines()->LoadFromFile(FileName);
    } catch (const Exception& Ex) {
      TObject::Free(E);
      Message(Cp1251("Не удалось прочитать файл «") + FileName + Cp1251("»: ") + Ex.Message(), MB_OK | MB_ICONERROR);
      return false;
    }
  } else {
    // A missing file: a new document that will be saved under this name. Its break style
    // is the system's own.
    E->GetLines()->SetLineBreakStyle(lbsLF);
  }
  SetHostHighlighter(E, FileName);
  E->ClearUndo();
  E->SetModified(false);
  (void)Shown;
  // A kernel file (/proc) shows what it gave, read-only: it reported no size, so this is
  // not a text the file could take back.
  if (Disk.Exists && Disk.Size == 0 && E->GetLines()->GetSaveSize() > 0) E->SetReadOnly(true);
  FDocs.push_back({E, FileName, false, Disk});
  AddDocumentTab(FDocs.back());
  // Many files at once: OpenDocuments keeps the last few.
  if (!FOpeningMany && Disk.Exists) Bars->AddRecentFile(FileName);
  ActivateDocument(DocumentCount() - 1);
  return true;
}

bool TfmDemo::SaveDocument(int32_t Index) {
  if (Index < 0 || Index >= DocumentCount()) return false;
  TDemoDocument& D = FDocs[size_t(Index)];
  if (D.Untitled) {
    Message(Cp1251("Документ «") + D.FileName + Cp1251("» не связан с файлом; откройте файл, чтобы сохранять."),
            MB_OK | MB_ICONWARNING);
    return false;
  }
  const TDiskStamp Now = TDiskStamp::Of(D.FileName);
  if (Now.Exists && Now != D.Disk &&
      Message(Cp1251("Файл «") + D.FileName +
                  Cp1251("» изменён другой программой после того, как был открыт или сохранён здесь. "
                         "Записать текст документа поверх этих изменений?"),
              MB_YESNO | MB_ICONWARNING) != IDYES)
    return false;
  try {
    D.Editor->GetLines()->SaveToFile(D.FileName);
  } catch (const Exception& Ex) {
    Message(Cp1251("Не удалось сохранить файл «") + D.FileName + Cp1251("»: ") + Ex.Message(), MB_OK | MB_ICONERROR);
    return false;
  }
  D.Disk = TDiskStamp::Of(D.FileName);
  D.Editor->SetModified(false);
  if (Report) {
    std::printf("saved %s\n", klv::classlib::Cp1251ToUtf8(D.FileName).c_str());
    std::fflush(stdout);
  }
  ViewChange(nullptr);
  return true;
}

bool TfmDemo::QueryCloseDocument(int32_t Index) {
  const TDemoDocument& D = FDocs[size_t(Index)];
  if (!D.Editor->GetModified()) return true;
  ActivateDocument(Index);
  switch (Message(Cp1251("Сохранить изменения в «") + D.FileName + Cp1251("»?"), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return SaveDocument(Index);
    case IDNO: return true;
    default: return false;
  }
}

void TfmDemo::CloseDocument(int32_t Index) {
  TKlvEdit* E = FDocs[size_t(Index)].Editor;
  FDocs.erase(FDocs.begin() + Index);
  CheckDocumentItem(FActive, -1);
  FActive = -1;
  tcDocuments->GetTabs()->Delete(Index);
  miDocuments->Delete(Index);
  if (View == E) View = nullptr;
  TObject::Free(E);
  if (FDocs.empty())
    NewDocument("");
  else
    ActivateDocument(std::min(Index, DocumentCount() - 1));
}

void TfmDemo::OpenDocuments(const std::vector<std::string>& FileNames) {
  const int32_t Before = DocumentCount();
  {
    TUpdateScope Tabs(tcDocuments->GetTabs());
    DisableAlign();
    TScopeExit Align([this] { EnableAlign(); });
    TScopedValue Many(FOpeningMany, true);
    for (const std::string& F : FileNames) OpenDocument(F);
  }
  // The newest of the files read go to the recent list, the last one opened first.
  const int32_t First = std::max(Before, DocumentCount() - THostBars::RecentCount);
  for (int32_t I = First; I < DocumentCount(); ++I)
    if (FDocs[size_t(I)].Disk.Exists) Bars->AddRecentFile(FDocs[size_t(I)].FileName);
  if (DocumentCount() > Before) ActivateDocument(DocumentCount() - 1);
}

void TfmDemo::ActivateDocument(int32_t Index) {
  if (Index < 0 || Index >= DocumentCount() || FOpeningMany) return;
  const int32_t Previous = FActive;
  FActive = Index;
  TKlvEdit* E = FDocs[size_t(Index)].Editor;
  // Only the active document's editor is ever shown, so hiding the one shown before is
  // enough.
  if (View && View != E) View->SetVisible(false);
  View = E;
  FScanSeenMs = -1;
  E->SetVisible(true);
  tcDocuments->SetTabIndex(Index);
  FocusControl(E);
  if (GetVisible() && E->CanFocus()) E->SetFocus();
  UpdateCaption();
  CheckDocumentItem(Previous, Index);
  // The Mode and Format toolbars show the document's own settings.
  Bars->UpdateModeButtons();
  Bars->UpdateFormatItems();
  {
    std::vector<std::string> Names;
    for (const TDemoDocument& D : FDocs) Names.push_back(D.FileName);
    Bars->UpdateGalleryItems(Names, Index);
  }
  ViewChange(nullptr);
  FDocking->DocumentsChanged();
  HostAidsActivated(this, E, FDocs[size_t(Index)].FileName, Report);
  if (Report) {
    std::printf("active %d %s\n", int(Index), klv::classlib::Cp1251ToUtf8(FDocs[size_t(Index)].FileName).c_str());
    std::fflush(stdout);
  }
}

void TfmDemo::UpdateCaption() {
  if (FActive < 0 || FDocs.size() <= 1) {
    SetCaption("Kelvora");
    return;
  }
  SetCaption("Kelvora - " + FDocs[size_t(FActive)].FileName);
}

void TfmDemo::CheckDocumentItem(int32_t Previous, int32_t Active) {
  if (Previous >= 0 && Previous < miDocuments->GetCount() && Previous != Active)
    miDocuments->GetItem(Previous)->SetChecked(false);
  if (Active >= 0 && Active < miDocuments->GetCount()) miDocuments->GetItem(Active)->SetChecked(true);
}

void TfmDemo::FormCloseQuery(TObject*, bool& CanClose) {
  for (int32_t I = 0; I < DocumentCount(); ++I)
    if (!QueryCloseDocument(I)) {
      CanClose = false;
      return;
    }
  FDocking->SaveLayout();
  Bars->SaveLayout();
  FExplorer->ShutDown();
}

TMenuItem* TfmDemo::AddItem(TMenuItem* Parent, const std::string& Caption, const std::string& Shortcut,
                            TNotifyEvent OnClick, TComponent* Owner) {
  auto* Item = new TMenuItem(Owner);
  Item->SetCaption(Caption);
  if (!Shortcut.empty()) Item->SetShortCut(TextToShortCut(Shortcut));
  Item->OnClick = OnClick;
  Parent->Add(Item);
  return Item;
}

void TfmDemo::AboutClick(TObject*) {
  TfmAbout* Dialog = new TfmAbout(this);
  FAbout = Dialog;
  TScopeExit Done([&] {
    FAbout = nullptr;
    TObject::Free(Dialog);
  });
  FLastAboutResult = Dialog->ShowModal();
  if (Report) {
    std::printf("about %d\n", int(FLastAboutResult));
    std::fflush(stdout);
  }
}

// Closed through the message queue: the menu that ran this item is still on the stack.
void TfmDemo::ExitClick(TObject*) { PostMessage(GetHandle(), WM_CLOSE, 0, 0); }

void TfmDemo::ViewChange(TObject*) {
  ShowStatus(true);
  if (Bars) Bars->UpdateGalleryPosition();
}

void TfmDemo::ViewScanProgress(TObject* Sender) {
  if (Sender == View) ShowStatus(false);
}

void TfmDemo::ShowStatus(bool Print) {
  if (!View) return;
  const TBufferCoord C = View->GetCaretXY();
  std::string Status = StatusText(TextPos{C.Line - 1, C.Char - 1}, !View->GetInsertMode(), View->GetModified());
  std::string Operation;
  // A scan that runs long shows how far it got; a short one shows nothing.
  if (View->GetScanPending()) {
    const int64_t Now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    if (FScanSeenMs < 0) FScanSeenMs = Now;
    if (Now - FScanSeenMs >= ProgressAfterMs) Operation = "Scanning " + std::to_string(View->GetScanProgress()) + "%";
    if (!Operation.empty()) Status += "    " + Operation;
  } else {
    FScanSeenMs = -1;
  }
  if (pnStatus->GetCaption() != " " + Status) pnStatus->SetCaption(" " + Status);
  pnStatus->ShowEditor(View, Operation);
  if (FEditors) FEditors->Sync();
  if (Print && Report) {
    std::printf("status %s\n", Status.c_str());
    std::fflush(stdout);
  }
}

void TfmDemo::ViewEdit(TObject* Sender) {
  if (!Report || Sender != View) return;
  const int32_t Line = View->GetCaretY() - 1;
  std::printf("edit %d: %s\n", Line, klv::classlib::Cp1251ToUtf8(View->GetLines()->Get(Line)).c_str());
  std::fflush(stdout);
}

void TfmDemo::ReportException(TObject*, Exception* E) {
  std::printf("error %s\n", klv::classlib::Cp1251ToUtf8(E->Message()).c_str());
  std::fflush(stdout);
  Application->ShowException(E);
}

// The menus' keys (Alt, F10, Alt with a caption's letter) are the bar manager's.
void TfmDemo::FormShortCut(uint16_t Key, TShiftState Shift, bool& Handled) {
  // F6 shows the reference panel and moves the focus between it and the editor.
  if (Key == VK_F6 && Shift == TShiftState{} && FReference) {
    Handled = true;
    FReference->ToggleFocus(View);
    return;
  }
  // Ctrl+Tab goes to the next document's tab, Ctrl+Shift+Tab to the previous one.
  if (Key == VK_TAB && (Shift == TShiftState{ssCtrl} || Shift == TShiftState{ssCtrl, ssShift}) && DocumentCount() > 1) {
    Handled = true;
    uint16_t K = Key;
    tcDocuments->HandleKey(K, Shift);
  }
}

void TfmDemo::PrintGeometry() {
  RECT Frame{};
  GetWindowRect(GetHandle(), &Frame);
  const TPoint TL = View->ClientToScreen(TPoint{0, 0});
  const TRect Text{TL.x, TL.y, TL.x + View->GetClientWidth(), TL.y + View->GetClientHeight()};
  // The vertical scroll bar sits right of the client area; its down arrow is the bottom
  // square of the bar.
  const int Bar = GetSystemMetrics(SM_CXVSCROLL), Arrow = GetSystemMetrics(SM_CYVSCROLL);
  const TRect Down{Text.right, Text.bottom - Arrow, Text.right + Bar, Text.bottom};
  // The main menu bar's File and View captions on the screen.
  auto Caption = [this](const char* Name) {
    RECT R{};
    TkdBarControl* W = Bars->MainMenu->GetControl();
    TkdBarSubItem* Top = Bars->MainMenuItem(Name);
    for (int32_t I = 0; W && Top && I < Bars->MainMenu->ItemLinks()->GetCount(); ++I) {
      TkdBarItemLink* L = Bars->MainMenu->ItemLinks()->GetItem(I);
      if (L->GetItem() != Top) continue;
      R = L->ItemRect;
      MapWindowPoints(W->GetHandle(), nullptr, reinterpret_cast<POINT*>(&R), 2);
    }
    return TRect{R.left, R.top, R.right, R.bottom};
  };
  const TRect FileItem = Caption("&File"), ViewItem = Caption("&View");
  const TPoint M{FileItem.left, FileItem.top};
  std::printf(
      "geometry frame=%d,%d,%d,%d text=%d,%d,%d,%d down=%d,%d,%d,%d line=%d char=%d margin=%d "
      "file=%d,%d,%d,%d status=%d view=%d,%d,%d,%d\n",
      int(Frame.left), int(Frame.top), int(Frame.right), int(Frame.bottom), int(Text.left), int(Text.top),
      int(Text.right), int(Text.bottom), int(Down.left), int(Down.top), int(Down.right), int(Down.bottom),
      View->GetLineHeight(), View->GetCharWidth(), View->GetGutterWidth() + 2, int(M.x), int(M.y),
      int(M.x + RectWidth(FileItem)), int(M.y + RectHeight(FileItem)), int(pnStatus->ClientToScreen(TPoint{0, 0}).y),
      int(ViewItem.left), int(ViewItem.top), int(ViewItem.right), int(ViewItem.bottom));
  if (Bars) Bars->StartReport();
  pnStatus->StartReport();
  // Each shown tab's rectangle on the screen.
  std::printf("tabs %d", int(tcDocuments->GetTabs()->GetCount()));
  for (int32_t I = 0; I < tcDocuments->GetTabs()->GetCount(); ++I) {
    const TRect R = tcDocuments->GetTabs()->GetTab(I)->GetDisplayRect();
    const TPoint P = tcDocuments->ClientToScreen(TPoint{R.left, R.top});
    std::printf(" %d,%d,%d,%d", int(P.x), int(P.y), int(P.x + RectWidth(R)), int(P.y + RectHeight(R)));
  }
  std::printf("\n");
  std::fflush(stdout);
  if (FEditors) FEditors->Sync();  // the documents list's entries
}

int RunDemo(int argc, char** argv) {
  bool Report = false, Reference = false, ExplorerApart = false;
  std::vector<std::string> Files;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--report") == 0)
      Report = true;
    else if (std::strcmp(argv[i], "--reference") == 0)
      Reference = true;
    else if (std::strcmp(argv[i], "--explorer") == 0)
      ExplorerApart = true;
    else
      Files.push_back(argv[i]);
  }
  // Without a display the window would be shown nowhere and nothing could close it.
  const char* Forced = std::getenv("KLV_BACKEND");
  if (std::strcmp(klv::platform::DisplayBackendName(), "x11") != 0 &&
      !(Forced && std::strcmp(Forced, "headless") == 0)) {
    std::fprintf(stderr, "kelvora: no X display to show the window on (is DISPLAY set?)\n");
    return 1;
  }
  Application->Initialize();
  Application->SetTitle("Kelvora");
  TfmDemo* Form = nullptr;
  Application->CreateForm(Form);
  Form->Report = Report;
  if (Reference) Form->GetReference()->SetShown(true);
  if (Report) Application->OnException = TExceptionEvent(Form, &TfmDemo::ReportException);
  Form->RecoverInterruptedSaves();
  Form->GetDocking()->LoadLayout();
  Form->Bars->LoadLayout();
  Form->Bars->RecentKey = THostBars::kRecentKey;
  Form->Bars->LoadRecentFiles();
  Form->GetExplorer()->SetUp();
  Form->GetExplorer()->SetReport(Report);
  if (ExplorerApart) Form->GetExplorer()->PlaceApart();
  std::vector<std::string> Names;
  for (const std::string& F : Files) {
    // File names on the command line are UTF-8; the program's names are Windows-1251.
    std::string Name;
    if (!klv::classlib::Utf8ToCp1251(F, Name)) {
      std::string Ascii;
      for (char C : F) Ascii += (static_cast<unsigned char>(C) < 0x80) ? C : '?';
      std::fprintf(stderr, "kelvora: %s: the name cannot be written in Windows-1251\n", F.c_str());
      Application->MessageBox(
          Cp1251("Имя файла «") + Ascii + Cp1251("» не записать в кодировке Windows-1251; файл не открыт."), "Kelvora",
          MB_OK | MB_ICONERROR);
      continue;
    }
    Names.push_back(Name);
  }
  // The window comes first: a big file then loads in a window that says so, and its
  // first screen shows as soon as its lines are split.
  if (!Names.empty()) {
    Form->Show();
    Application->ProcessMessages();
  }
  Form->OpenDocuments(Names);
  if (Form->DocumentCount() == 0) Form->NewDocument(SampleText());
  if (Files.empty()) {
    // The sample starts with something selected, so the selection colours show.
    Form->View->SetCaretXY(BufferCoord(5, 3));
    Form->View->SetBlockBegin(BufferCoord(1, 3));
    Form->View->SetBlockEnd(BufferCoord(5, 3));
  }
  if (Report) {
    // Shown and laid out first: the end-to-end test reads where the text is.
    Form->Show();
    Application->ProcessMessages();
    Form->PrintGeometry();
  }
  Form->Show();
  Application->ProcessMessages();
  Form->GetDocking()->FormShown();
  Form->GetDocking()->SetReport(Report);
  Form->GetDocking()->ReportLayout();
  Form->GetReference()->SetReport(Report);
  Application->Run();
  return 0;
}

}  // namespace klv::app
