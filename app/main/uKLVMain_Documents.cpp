// The main window's documents: opening in every mode, the open-documents list, next and
// previous, close all, minimize all, dropped files and the open dialog.
//
// Keys: a saved document's key is its full path, compared with letter case as the file
// system does; an untitled document's key is its caption, compared without case, and only
// ever with untitled documents, so a file that happens to be named "Документ 2" is never
// taken for one. The same file under another name (a link, "..") is found by its device
// and inode.
#include <algorithm>
#include <unordered_map>

#include "app/document/uEditor.h"
#include "appbase/uFuncs.h"
#include "app/main/uKLVMain.h"
#include "bars/kdBar.h"
#include "dataeditors/dximctrl.h"
#include "bars/kdBarPopupMenu.h"
#include "bars/kdBarSubItems.h"
#include "classlib/Dialogs.h"
#include "classlib/Format.h"
#include "classlib/Menus.h"
#include "classlib/SafeSave.h"
#include "classlib/SysUtils.h"
#include "editor/KlvHighlighterMulti.h"
#include "lookandfeel/kcPC.h"
#include "platform/CodePages.h"
#include "platform/win32_shell.h"

namespace {

// Whether two keys name the same document: untitled captions without case, paths exactly.
bool SameKey(const std::string& A, const std::string& B) {
  const bool UA = TfmKLVMain::IsUntitled(A), UB = TfmKLVMain::IsUntitled(B);
  if (UA != UB) return false;
  return UA ? klv::platform::Cp1251SameText(A, B) : A == B;
}

// The path a caller gave, as a key: both slashes read as the separator, made absolute.
std::string PathKey(const std::string& Name) { return ExpandFileName(ReplaceSlashes(Name, '/')); }

}  // namespace

std::vector<TfmEditor*> TfmKLVMain::EditorList() const {
  std::vector<TfmEditor*> L;
  L.reserve(size_t(GetMDIChildCount()));
  for (int32_t I = 0; I < GetMDIChildCount(); ++I)
    if (auto* E = dynamic_cast<TfmEditor*>(GetMDIChildren(I)); E && !E->Closed) L.push_back(E);
  return L;
}

std::vector<TfmEditor*> TfmKLVMain::EditorsInTabOrder() const {
  std::vector<TfmEditor*> InOrder;
  if (TStrings* Items = lbFilesList ? lbFilesList->GetItems() : nullptr)
    for (int32_t I = 0; I < Items->GetCount(); ++I)
      if (TfmEditor* Ed = FindEditorByName(Items->Get(I)); Ed && !Ed->Closed) InOrder.push_back(Ed);
  for (TfmEditor* Ed : EditorList())
    if (std::find(InOrder.begin(), InOrder.end(), Ed) == InOrder.end()) InOrder.push_back(Ed);
  return InOrder;
}

struct TfmKLVMain::TOpenBatch {
  explicit TOpenBatch(TfmKLVMain* AMain) : Main(AMain) {
    Main->HoldMDIActivation();
    // The tab strip and the open-documents list take the batch's documents and are laid
    // out once, at its end, instead of once per document.
    if (Main->tcChildrenTabs) {
      Tabs = Main->tcChildrenTabs->GetTabs();
      Tabs->BeginUpdate();
    }
    if (Main->lbFilesList) {
      Files = Main->lbFilesList->GetItems();
      Files->BeginUpdate();
    }
  }
  ~TOpenBatch() {
    if (Files) Files->EndUpdate();
    if (Tabs) Tabs->EndUpdate();
    // The last document opened is activated here: its handlers may fail like any
    // activation's, and are reported as such.
    try {
      Main->ReleaseMDIActivation();
      // The documents opened read-only, in one notice, once they are all there.
      if (!Main->OpeningAtStartup) Main->ShowPendingUnfitNotices();
    } catch (...) {
      if (Application) Application->HandleException(Main);
    }
  }
  TOpenBatch(const TOpenBatch&) = delete;
  TOpenBatch& operator=(const TOpenBatch&) = delete;
  TfmKLVMain* Main;
  TStrings* Tabs = nullptr;
  TStrings* Files = nullptr;
  std::unordered_map<std::string, TFileIdentity> Identities;  // by document path
};

std::shared_ptr<TfmKLVMain::TOpenBatch> TfmKLVMain::BeginOpenBatch() {
  std::shared_ptr<TOpenBatch> Batch = OpenBatch.lock();
  if (!Batch) {
    Batch = std::make_shared<TOpenBatch>(this);
    OpenBatch = Batch;
  }
  return Batch;
}

int32_t TfmKLVMain::EditorCount() const {
  int32_t N = 0;
  for (int32_t I = 0; I < GetMDIChildCount(); ++I)
    if (auto* E = dynamic_cast<TfmEditor*>(GetMDIChildren(I)); E && !E->Closed) ++N;
  return N;
}

TfmEditor* TfmKLVMain::Editors(int32_t Index) const {
  for (int32_t I = 0; I < GetMDIChildCount(); ++I)
    if (auto* E = dynamic_cast<TfmEditor*>(GetMDIChildren(I)); E && !E->Closed && Index-- == 0) return E;
  return nullptr;
}

TfmEditor* TfmKLVMain::ActiveEditor() const {
  auto* E = dynamic_cast<TfmEditor*>(GetActiveMDIChild());
  return E && !E->Closed ? E : nullptr;
}

TfmEditor* TfmKLVMain::FindEditorByName(const std::string& Key) const {
  const bool Untitled = IsUntitled(Key);
  for (TfmEditor* E : EditorList()) {
    if (Untitled ? (E->FileName.empty() && klv::platform::Cp1251SameText(E->GetCaption(), Key)) : E->FileName == Key)
      return E;
  }
  return nullptr;
}

bool TfmKLVMain::IsInFilesList(const std::string& Key) const {
  if (!lbFilesList) return false;
  TStrings* Items = lbFilesList->GetItems();
  for (int32_t I = 0; I < Items->GetCount(); ++I)
    if (SameKey(Items->Get(I), Key)) return true;
  return false;
}

namespace {
int32_t IndexInList(TListBox* List, const std::string& Key) {
  if (!List) return -1;
  TStrings* Items = List->GetItems();
  for (int32_t I = 0; I < Items->GetCount(); ++I)
    if (SameKey(Items->Get(I), Key)) return I;
  return -1;
}
}  // namespace

void TfmKLVMain::ActivateEditor(const std::string& Key, bool Focus) {
  TfmEditor* E = FindEditorByName(Key);
  if (!E) return;
  if (!E->GetVisible()) E->Show();
  // The frame's client makes it the active document window.
  SendMessage(GetClientHandle(), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(E->GetHandle()), 0);
  if (Focus && E->seEditor->CanFocus()) E->seEditor->SetFocus();
}

TfmEditor* TfmKLVMain::OpenDocument(bool Duplicate, const std::string& FileNameIn, int32_t Number, bool ReplaceUntitled,
                                    const std::string& TemplateFile) {
  // 1. What a duplicate takes from the active document.
  TKlvCustomHighlighter* DupHighlighter = nullptr;
  int32_t DupOffset = 0;
  std::string DupText;
  bool DupWhole = false;
  if (Duplicate) {
    TfmEditor* A = ActiveEditor();
    if (!A) return nullptr;
    DupHighlighter = A->seEditor->GetHighlighter();
    DupOffset = A->seEditor->GetSelStart();
    DupText = A->seEditor->GetSelText();
    if (Trim(DupText).empty()) {
      DupText = A->seEditor->GetAllText();
      DupWhole = true;
    }
  }
  std::string FileName;
  if (!FileNameIn.empty()) {
    // 2. A file: it must exist; an open one is only brought forward.
    FileName = PathKey(FileNameIn);
    if (!FileExists(FileName)) return nullptr;
    TfmEditor* Open = FindEditorByName(FileName);
    // The new file is looked at once, not once per open document; in a batch, each
    // open document's file once in the batch.
    const std::shared_ptr<TOpenBatch> Batch = OpenBatch.lock();
    auto IdentityOf = [&Batch](const std::string& Path, TFileIdentity& Id) {
      if (!Batch) return FileIdentity(Path, Id);
      if (auto It = Batch->Identities.find(Path); It != Batch->Identities.end()) {
        Id = It->second;
        return true;
      }
      if (!FileIdentity(Path, Id)) return false;
      Batch->Identities.emplace(Path, Id);
      return true;
    };
    if (TFileIdentity New; !Open && FileIdentity(FileName, New))
      for (TfmEditor* Other : EditorList())
        if (TFileIdentity Id; !Other->FileName.empty() && IdentityOf(Other->FileName, Id) && Id == New) {
          Open = Other;
          break;
        }
    if (Open) {
      ActivateEditor(Open->GetDocumentName(), false);
      return Open;
    }
  }
  // The untouched first untitled document, alone, gives way to a file (once it is read).
  TfmEditor* Replaced = nullptr;
  if (!FileName.empty() && ReplaceUntitled && EditorCount() == 1) {
    TfmEditor* Only = Editors(0);
    if (Only->FileName.empty() && Only->GetCaption() == UntitledCaption(1) && !Only->seEditor->GetModified())
      Replaced = Only;
  }
  // 3. The window. Its highlighter is chosen once the text is in: a highlighter attached
  // before would be told of every line as it is read.
  auto* E = new TfmEditor(this);
  if (!FileName.empty()) {
    // 5. The file's bytes as they are. A save of this file that was cut short is made
    // whole first. A file that cannot be read leaves no window behind: a later save of a
    // half-read text would cut the file short.
    klv::classlib::RecoverInterruptedSaves(FileName);
    // Taken before reading: a change made while the file is read makes the next save ask.
    E->FileName = FileName;
    NoteDiskState(E);
    bool FirstScreen = false;
    try {
      FirstScreen = ReadFirstScreen(E, FileName);
      if (!FirstScreen) ReadDocumentFile(E, FileName);
    } catch (const Exception& Ex) {
      TObject::Free(E);
      MessageDlg(Ex.Message(), mtError, TMsgDlgButtons{mbOK}, 0);
      return nullptr;
    }
    E->seEditor->ClearUndo();
    E->seEditor->SetModified(false);
    // Its first lines alone are not to be typed into: the rest follows at once.
    E->seEditor->SetReadOnly(IsReadOnlyFile(FileName) || E->UnfitLine > 0 || FirstScreen);
    if (kdReadOnly) kdReadOnly->SetChecked(E->seEditor->GetReadOnly());
    E->FileName = FileName;
    E->SetCaption(klv::platform::FileNameShown(ExtractFileName(FileName)));
    WatchDocumentDrive(FileName);
    if (Replaced) Replaced->Close();
  }
  // 4. The highlighter by the file's extension (none for an untitled document).
  SetHighlighterByExt(E, FileName.empty() ? std::string() : ExtractFileExt(FileName));
  if (FileName.empty()) {
    // 6. An untitled document: the given number, else the next one.
    int32_t N = Number;
    if (N > 0) {
      if (UntitledCounter < N + 1) UntitledCounter = N + 1;
    } else {
      N = UntitledCounter++;
    }
    E->SetCaption(UntitledCaption(N));
    // A new document ends its lines as Linux does, as it takes the locale's encoding; a
    // template's lines that end as most of its lines do come in with LF too.
    TKlvEditStringList* Lines = E->seEditor->GetLines();
    Lines->SetLineBreakStyle(lbsLF);
    if (!TemplateFile.empty()) {
      try {
        Lines->LoadFromFile(TemplateFile);
      } catch (const Exception& Ex) {
        MessageDlg(Ex.Message(), mtError, TMsgDlgButtons{mbOK}, 0);
      }
      Lines->SetLineBreakStyle(lbsLF);
      SetHighlighterByExt(E, ExtractFileExt(TemplateFile));
    }
  }
  // 7. Names are never reused within a run.
  E->SetName("fmEditor" + std::to_string(WindowNameCounter++));
  // 8. The duplicate's text.
  if (Duplicate) {
    SetHighlighterByExt(E, DupHighlighter);
    E->seEditor->SetAllText(DupText);
    // A final line break is one more, empty, line here (as a file's is when read).
    if (!DupText.empty() && (DupText.back() == '\n' || DupText.back() == '\r')) E->seEditor->GetLines()->Add("");
    if (DupWhole)
      E->seEditor->SetSelStart(DupOffset);
    else
      E->seEditor->SelectAll();
    if (!Trim(DupText).empty()) E->seEditor->SetModified(true);
  }
  // 9.-12. In a batch the document is selected when it is activated, at the batch's end.
  const bool Modified = E->seEditor->GetModified();
  E->SetDocumentIcon(ilMain, Modified ? 1 : 0);
  E->Show();
  const std::string Key = E->GetDocumentName();
  AddToFilesList(Key, Modified);
  if (OpenBatch.expired()) SelectInFilesList(Key);
  // Said once the window is there, so the user sees which document it is about.
  if (E->UnfitLine > 0) NoteUnfitDocument(E->FileName, E->UnfitLine);
  return E;
}

void TfmKLVMain::AddToFilesList(const std::string& Key, bool Modified) {
  if (!lbFilesList) return;
  // The item's image: 0 not modified, 1 modified.
  lbFilesList->AddItem(Key, Modified ? 1 : 0);
  // The tab at the same index, its caption the file name part.
  TkcTabs* Tabs = tcChildrenTabs->GetTabs();
  Tabs->Add(EscapeHotkeys(IsUntitled(Key) ? Key : klv::platform::FileNameShown(ExtractFileName(Key))));
  Tabs->GetTab(Tabs->GetCount() - 1)->SetImageIndex(Modified ? 1 : 0);
  // Chosen in the list and made active, which activates the window; in a batch of files
  // opened together the document activated at its end chooses its own, once.
  if (!OpenBatch.expired()) return;
  lbFilesList->SetItemIndex(lbFilesList->GetItems()->GetCount() - 1);
  tcChildrenTabs->SetTabIndex(Tabs->GetCount() - 1);
}

void TfmKLVMain::SelectInFilesList(const std::string& Key) {
  if (lbFilesList) {
    const int32_t I = IndexInList(lbFilesList, Key);
    lbFilesList->SetItemIndex(I);
    if (I >= 0) tcChildrenTabs->SetTabIndex(I);
  }
  if (TfmEditor* E = FindEditorByName(Key)) {
    SetApplicationTitle("Kelvora - [" + DocumentDisplayName(E, -1) + "]");
    BindEditingAids(Key);
  }
}

void TfmKLVMain::SetDocumentModified(const std::string& Key, bool Modified) {
  if (Key.empty()) return;
  TfmEditor* E = FindEditorByName(Key);
  const int32_t I = IndexInList(lbFilesList, Key);
  if (!E || I < 0) return;
  if (E->seEditor->GetModified() != Modified) E->seEditor->SetModified(Modified);
  lbFilesList->SetImageIndex(I, Modified ? 1 : 0);
  if (I < tcChildrenTabs->GetTabs()->GetCount()) tcChildrenTabs->GetTabs()->GetTab(I)->SetImageIndex(Modified ? 1 : 0);
  if (E->GetDocumentIconIndex() != (Modified ? 1 : 0)) {
    E->SetDocumentIcon(ilMain, Modified ? 1 : 0);
    // The menu bar shows a maximized document's icon.
    if (barMainMenu && barMainMenu->GetControl()) barMainMenu->GetControl()->Invalidate();
  }
}

bool TfmKLVMain::IsDocumentMarkedModified(const std::string& Key) const {
  const int32_t I = IndexInList(lbFilesList, Key);
  return I >= 0 && lbFilesList->GetImageIndex(I) == 1;
}

void TfmKLVMain::RenameInFilesList(const std::string& OldKey, const std::string& NewKey) {
  TfmEditor* E = FindEditorByName(OldKey);
  const int32_t I = IndexInList(lbFilesList, OldKey);
  if (I >= 0) {
    const int32_t Image = lbFilesList->GetImageIndex(I);
    lbFilesList->GetItems()->Put(I, NewKey);
    lbFilesList->SetImageIndex(I, Image);
    if (I < tcChildrenTabs->GetTabs()->GetCount())
      tcChildrenTabs->GetTabs()->GetTab(I)->SetCaption(
          EscapeHotkeys(klv::platform::FileNameShown(ExtractFileName(NewKey))));
  }
  if (E) {
    E->FileName = NewKey;
    E->SetCaption(klv::platform::FileNameShown(ExtractFileName(NewKey)));
    // The title names the document in front by its new name at once.
    if (E == ActiveEditor()) SetApplicationTitle("Kelvora - [" + DocumentDisplayName(E, -1) + "]");
  }
}

void TfmKLVMain::RemoveFromFilesList(const std::string& Key) {
  AddRecentFile(Key);
  const int32_t I = IndexInList(lbFilesList, Key);
  if (I < 0) return;
  lbFilesList->GetItems()->Delete(I);
  if (I < tcChildrenTabs->GetTabs()->GetCount()) tcChildrenTabs->GetTabs()->Delete(I);
}

void TfmKLVMain::MinimizeAllExcept(const std::string& Keys) {
  if (EditorCount() == 0) return;
  std::vector<std::string> Kept;
  for (size_t Start = 0; Start <= Keys.size();) {
    size_t End = Keys.find_first_of("\r\n", Start);
    if (End == std::string::npos) End = Keys.size();
    if (End > Start) Kept.push_back(Keys.substr(Start, End - Start));
    Start = End + 1;
  }
  kdCascadeClick(this);
  for (TfmEditor* E : EditorList())
    if (std::none_of(Kept.begin(), Kept.end(), [&](const std::string& K) { return SameKey(K, E->GetDocumentName()); }))
      E->SetWindowState(wsMinimized);
  for (const std::string& K : Kept)
    if (TfmEditor* E = FindEditorByName(K)) {
      E->ShowEditorPage();
      E->SetWindowState(wsNormal);
    }
  kdArrangeIconsClick(this);
  kdVTileClick(this);
}

void TfmKLVMain::WMDropFiles(TMessage& Message) {
  auto Drop = reinterpret_cast<HDROP>(Message.WParam);
  const UINT Count = DragQueryFile(Drop, 0xFFFFFFFF, nullptr, 0);
  std::vector<std::string> Files;
  for (UINT I = 0; I < Count; ++I) {
    std::string Name(DragQueryFile(Drop, I, nullptr, 0), '\0');
    std::vector<char> Buffer(Name.size() + 1);
    DragQueryFile(Drop, I, Buffer.data(), UINT(Buffer.size()));
    Files.emplace_back(Buffer.data());
  }
  DragFinish(Drop);
  const auto Batch = BeginOpenBatch();
  for (const std::string& F : Files) OpenDocument(false, F, 0, true, "");
  Message.Result = 0;
}

void TfmKLVMain::kdNewClick(TObject*) { OpenDocument(false, "", 0, true, ""); }
void TfmKLVMain::FormDblClick(TObject* Sender) { kdNewClick(Sender); }

void TfmKLVMain::kdOpenClick(TObject*) {
  if (!OpenDialog) OpenDialog = new TOpenDialog(this);
  OpenDialog->SetFileName("");
  if (TfmEditor* A = ActiveEditor()) {
    const std::string Key = A->GetDocumentName();
    OpenDialog->SetFileName(IsUntitled(Key) ? Key : ExtractFileName(Key));
    if (!IsUntitled(Key)) OpenDialog->SetInitialDir(ExtractFileDir(Key));
  }
  TOpenOptions Options = OpenDialog->GetOptions();
  Options.Include(ofAllowMultiSelect);
  OpenDialog->SetOptions(Options);
  if (!OpenDialog->Execute()) return;
  TStrings* Files = OpenDialog->GetFiles();
  std::vector<std::string> Chosen;
  for (int32_t I = 0; I < Files->GetCount(); ++I) Chosen.push_back(Files->Get(I));
  for (const std::string& F : Chosen) OpenDocument(false, F, 0, true, "");
}

void TfmKLVMain::kdDuplicateWindowClick(TObject*) { OpenDocument(true, "", 0, true, ""); }

void TfmKLVMain::kdCloseClick(TObject*) {
  if (TfmEditor* A = ActiveEditor()) A->Close();
}

void TfmKLVMain::kdCloseAllWindowsClick(TObject*) {
  std::vector<std::string> Keys;
  for (TfmEditor* E : EditorList()) Keys.push_back(E->GetDocumentName());
  for (const std::string& K : Keys) {
    TfmEditor* E = FindEditorByName(K);
    if (!E) continue;
    E->Close();
    if (IsInFilesList(K)) return;  // the user kept this one: the rest stay open too
  }
}

void TfmKLVMain::kdCascadeClick(TObject*) { Cascade(); }

void TfmKLVMain::kdVTileClick(TObject*) {
  SetTileMode(tbVertical);
  Tile();
}

void TfmKLVMain::kdHTileClick(TObject*) {
  SetTileMode(tbHorizontal);
  Tile();
}

void TfmKLVMain::kdArrangeIconsClick(TObject*) { ArrangeIcons(); }
void TfmKLVMain::kdMinimizeAllWindowsClick(TObject*) { MinimizeAllExcept(""); }

namespace {
// Moves the list's selection by Step (wrapping) and activates that document.
void StepFilesList(TfmKLVMain* M, int32_t Step) {
  TListBox* L = M->lbFilesList;
  if (!L) return;
  const int32_t N = L->GetItems()->GetCount();
  if (N < 2) return;
  const int32_t Cur = L->GetItemIndex();
  const int32_t Next = Cur < 0 ? (Step > 0 ? 0 : N - 1) : (Cur + Step + N) % N;
  L->SetItemIndex(Next);
  M->ActivateEditor(L->GetItems()->Get(Next), false);
}
}  // namespace

void TfmKLVMain::kdNextWindowClick(TObject*) { StepFilesList(this, 1); }
void TfmKLVMain::kdPriorWindowClick(TObject*) { StepFilesList(this, -1); }

void TfmKLVMain::kdChildrenPopup(TObject*) {
  if (!kdChildren) return;
  // One entry per document window, made anew each time the submenu opens; the entries
  // of the last opening go with their links.
  TkdBarItemLinks* Links = kdChildren->ItemLinks();
  std::vector<TkdBarItem*> Old;
  for (int32_t I = 0; I < Links->GetCount(); ++I) Old.push_back(Links->GetItem(I)->GetItem());
  Links->Clear();
  for (TkdBarItem* Item : Old) TObject::Free(Item);
  for (int32_t I = 0; I < EditorCount(); ++I) {
    auto* Item = new TkdBarButton(this);
    Item->SetBarManager(kdBarManager);
    Item->SetCaption(TkdBarListItem::EntryCaption(I, Editors(I)->GetCaption(), false));
    Item->SetTag(I);
    Item->OnClick = [this](TObject* S) { kdWindowListClick(S); };
    Links->Add()->SetItem(Item);
  }
}

void TfmKLVMain::kdWindowListClick(TObject* Sender) {
  auto* Item = dynamic_cast<TComponent*>(Sender);
  if (!Item) return;
  if (TfmEditor* E = Editors(int32_t(Item->GetTag()))) ActivateEditor(E->GetDocumentName(), false);
}

void TfmKLVMain::miWindowPopup(TObject*) {
  if (kdChildren) kdChildren->SetVisible(EditorCount() > 0 ? ivAlways : ivNever);
}

void TfmKLVMain::lbFilesListMouseDown(TObject*, TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
  if (!lbFilesList) return;
  const int32_t I = lbFilesList->ItemAtPos(TPoint{X, Y}, true);
  if (I >= 0) {
    lbFilesList->SetItemIndex(I);
    lbFilesListClick(lbFilesList);
  }
  if (Button == mbRight && pmWindows) pmWindows->PopupAtCursor();
}

void TfmKLVMain::lbFilesListClick(TObject*) {
  if (!lbFilesList || lbFilesList->GetItemIndex() < 0) return;
  ActivateEditor(lbFilesList->GetItems()->Get(lbFilesList->GetItemIndex()), false);
}

void TfmKLVMain::lbFilesListDrawItem(TObject*, int32_t Index, TRect R) {
  if (!lbFilesList || Index < 0 || Index >= lbFilesList->GetItems()->GetCount()) return;
  std::string Folder;
  // A name Windows-1251 cannot write is drawn with a '?' for each character it lacks.
  const std::string Name = klv::platform::FileNameShown(FilesListRowName(lbFilesList->GetItems()->Get(Index), Folder));
  Folder = klv::platform::FileNameShown(Folder);
  TCanvas* C = lbFilesList->GetCanvas();
  HDC DC = C->GetHandle();
  HGDIOBJ OldFont = SelectObject(DC, C->GetFont()->GetHandle());
  const UINT Flags = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
  SetTextColor(DC, ColorToRGB(C->GetFont()->GetColor()));
  RECT NameRect = R;
  DrawText(DC, Name.c_str(), int(Name.size()), &NameRect, Flags | DT_END_ELLIPSIS);
  RECT Measured = R;
  DrawText(DC, Name.c_str(), int(Name.size()), &Measured, Flags | DT_CALCRECT);
  RECT FolderRect = R;
  FolderRect.left = std::min(Measured.right, R.right) + C->TextWidth("  ");
  if (!Folder.empty() && FolderRect.left < FolderRect.right) {
    // Grey beside the name, except on the selected row's highlight.
    if (ColorToRGB(C->GetFont()->GetColor()) == ColorToRGB(lbFilesList->GetFont()->GetColor()))
      SetTextColor(DC, ColorToRGB(clGrayText));
    DrawText(DC, Folder.c_str(), int(Folder.size()), &FolderRect, Flags | DT_PATH_ELLIPSIS);
  }
  SelectObject(DC, OldFont);
}
