// The explorer combo box and its edit field: typed paths, the box's folder and its
// report to the change dispatch, layout, painting, the button and the drop-downs' start.
#include "shell/VxExplorerCombo.h"

#include <algorithm>

#include "classlib/Forms.h"
#include "classlib/Scopes.h"
#include "platform/CodePages.h"
#include "platform/win32_imagelist.h"
#include "shell/VxExplorerDropDowns.h"
#include "shell/VxShellAutoComplete.h"
#include "shell/VxSystemImageLists.h"
#include "shell/VxThread.h"
#include "shell/VxWideStrings.h"
#include "treeview/ThemeSrv.h"

// A combo box that takes typed paths and hands the chosen folder on. Enter in the edit resolves
// the text to a folder, a named shell item or a file, and a folder goes to the box's
// SetCurrentFolder, which stores a duplicate, rewrites the text, repaints, and then tells the
// change dispatch and the folder event. Edit and box share the modified flag, which decides
// whether the icon shows, and the two drop-downs, of which opening one rolls up the other.
// PartRect is the one source of geometry for layout, painting and erasing. Drop-downs must exist
// before use, so both CreateWnd and DropDownExplorer call MakeDropDowns.
KLV_CLASS_IMPL(TComboEdit)
KLV_CLASS_IMPL(TCustomVxExplorerCombobox)
KLV_CLASS_IMPL(TVxExplorerCombobox)

// --- Typed paths -------------------------------------------------------------------------------

namespace {

// The class library's edit draws its text this far from its top and left.
constexpr int32_t EditTextMargin = 2;

// Replaces one character by one, so the length stays the same and positions found in the result
// also hold in the edit's own text.
std::u16string WithSlashes(std::u16string Text) {
  std::replace(Text.begin(), Text.end(), u'\\', u'/');
  return Text;
}

}  // namespace

// Gives the position of the last slash whose left side is an existing folder, or -1 when there is
// none. For "/usr/lob/x" with "/usr" present and "/usr/lob" missing, the slashes at 0 and 4 pass
// and the one at 8 stops the walk, so the result is 4. What follows the last slash is not tested.
int32_t ExistingFolderPrefix(const std::u16string& Text, const std::u16string& Folder) {
  const std::u16string T = WithSlashes(Text);
  int32_t Last = -1;
  for (size_t At = T.find(u'/'); At != std::u16string::npos; At = T.find(u'/', At + 1)) {
    // The root before a leading "/" always exists.
    const std::u16string Part = At == 0 ? u"/" : ResolvePosixPath(T.substr(0, At), Folder);
    // Nothing below a missing folder can exist, so the first failure ends the search.
    if (Part.empty() || !WideDirectoryExists(Part)) break;
    Last = static_cast<int32_t>(At);
  }
  return Last;
}

std::u16string InvalidPathText(const std::u16string& Path) {
  // The message names this program where the shell's text names the system.
  std::string Title = Application ? Application->GetTitle() : std::string();
  std::u16string Name = Title.empty() ? u"Kelvora" : klv::platform::Cp1251ToUtf16(Title);
  std::u16string Prefix = PathNotFoundPrefix;
  const std::u16string System = u"Windows";
  // Only a prefix that begins with the system's name is changed: with the title "Files" it then
  // begins with "Files" and keeps the rest. Any other prefix stays as it is.
  if (Prefix.compare(0, System.size(), System) == 0) Prefix = Name + Prefix.substr(System.size());
  return Prefix + Path + PathNotFoundSuffix;
}

// --- The edit field ------------------------------------------------------------------------------

TComboEdit::TComboEdit(TComponent* AOwner) : TCustomWideEdit(AOwner) { SetTabStop(true); }

void TComboEdit::CreateParams(TCreateParams& Params) {
  TCustomWideEdit::CreateParams(Params);
  Params.ExStyle &= ~WS_EX_CLIENTEDGE;  // the box draws the frame
}

// FSettingText sends Change down its short way, where the inherited notification still runs but
// the text isn't marked as the user's. The flag is cleared after the text is set, so text typed
// earlier no longer counts either, and the icon can show again.
void TComboEdit::SetTextUnmodified(const std::u16string& Text) {
  // The program's text is no typing: it opens no list, even while a key (Enter) is down.
  TScopedValue<bool> Setting(FSettingText, true);
  SetTextW(Text);
  TextModified = false;
}

void TComboEdit::Change() {
  if (FSettingText) {
    TCustomWideEdit::Change();
    return;
  }
  if (!TextModified) {
    TextModified = true;
    if (ComboBox) ComboBox->Invalidate();  // the icon goes while the text is the user's
  }
  // KeyHeld is true from key down to key up, so a change made without a key, such as a paste by
  // mouse, opens no list. FOpenedByChange is set before the opening because the WM_CHAR case reads
  // it once the whole dispatch is over.
  if (KeyHeld) {
    FOpenedByChange = true;
    OpenDropDown(dkAutoComplete);
  }
  TCustomWideEdit::Change();
}

void TComboEdit::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_KEYDOWN:
      // Set before the inherited handling and, on key up, cleared after it, so that a change made
      // during either message still counts as typing.
      KeyHeld = true;
      TCustomWideEdit::Dispatch(Message);
      return;
    case WM_KEYUP:
      TCustomWideEdit::Dispatch(Message);
      KeyHeld = false;
      return;
    case WM_CHAR: {
      if (Message.WParam == 13) {
        // Enter goes to the path; the field itself takes no character for it.
        Message.WParam = 0;
        GoToEnteredPath();
        return;
      }
      // Paths are POSIX paths: a typed backslash is the separator.
      if (Message.WParam == '\\') Message.WParam = '/';
      // Kept apart because the message is passed on by reference and its fields may differ
      // afterwards.
      const WPARAM Char = Message.WParam;
      // The dispatch can end in Change and open a list, and the edit may be gone when it returns.
      // The watch is a local, so it can be asked without touching the object.
      const TLifeFlag::TWatch Life = FLife.Watch();
      TScopedValue<bool> Opened(FOpenedByChange, false);
      TCustomWideEdit::Dispatch(Message);
      // Backspace and the full stop open the list also where they change nothing; where
      // the change opened it already (and it has closed again since) it stays closed.
      if (Life.Alive() && (Char == 8 || Char == '.') && !FOpenedByChange) OpenDropDown(dkAutoComplete);
      return;
    }
    case WM_SYSKEYDOWN:
      // Windows sends this message for keys pressed with Alt, so Alt+Down opens the folder tree.
      if (Message.WParam == VK_DOWN) OpenDropDown(dkExplorer);
      TCustomWideEdit::Dispatch(Message);
      return;
    case WM_SETFOCUS:
      TCustomWideEdit::Dispatch(Message);
      // Saved on each gain of focus and put back on its loss, so colours set while the field has
      // the focus do not outlast it.
      FSavedColor = GetColor();
      FSavedFontColor = GetFont()->GetColor();
      FSavedCursor = GetCursor();
      SelectAll();
      return;
    case WM_KILLFOCUS:
      TCustomWideEdit::Dispatch(Message);
      SetColor(FSavedColor);
      GetFont()->SetColor(FSavedFontColor);
      if (ComboBox) ComboBox->Invalidate();
      return;
    case WM_SYSCOLORCHANGE:
      TCustomWideEdit::Dispatch(Message);
      if (ComboBox) SetColor(ComboBox->GetColor());
      return;
    default: TCustomWideEdit::Dispatch(Message);
  }
}

// Opens one drop-down after rolling up the other, so that both are not open together. Either may
// be null, and without a box nothing happens.
void TComboEdit::OpenDropDown(TComboDropDownKind Kind) {
  if (!ComboBox) return;
  TPopupExplorerDropDown* Explorer = ComboBox->PopupExplorer();
  TPopupAutoCompleteDropDown* AutoComplete = ComboBox->PopupAutoComplete();
  if (Kind == dkAutoComplete) {
    if (Explorer) Explorer->RollUp(false);
    if (!AutoComplete) return;
    const TLifeFlag::TWatch Life = FLife.Watch();
    // Returns at once when the list is open already (typing goes on into the edit).
    AutoComplete->RollDown(this, this);
    if (!Life.Alive()) return;
    // The list is filtered by the text as it stands now, so each further key typed while it is
    // open narrows or widens it. If it did not open, there is nothing to update.
    if (AutoComplete->GetDropState().Contains(dsShown)) AutoComplete->Tree()->UpdateList(GetTextW());
  } else {
    if (AutoComplete) AutoComplete->RollUp(false);
    // No target: the tree opens at the desktop.
    if (Explorer) Explorer->RollDown(ComboBox, ComboBox);
  }
}

// Shows a typed file in the box and starts it. A path that gives no item list changes nothing.
void TComboEdit::OpenTypedFile(const std::u16string& Text, const std::u16string& Path) {
  TOwnedPIDL P(PathToPIDL(Path));
  if (!P || !ComboBox) return;
  // The folder goes first: ImageIndex uses the stored icon only while the box has no folder, and
  // resets it to -1 when it has one.
  ComboBox->SetCurrentFolder(nullptr);
  ComboBox->SetFolderImageIndex(SpecialIconIndex(4));
  // P frees its own list on leaving, so the namespace is given a copy.
  TNamespace File(PIDLMgr()->CopyPIDL(P.get()), nullptr);
  File.ShellExecute(u"", u"", false, false);
  // Clearing the folder has emptied the field, so the typed text is put back, as the program's
  // text and not the user's.
  SetTextUnmodified(Text);
  SelectAll();
}

// Tries the text in a fixed order and stops at the first match: an existing folder, a desktop or
// drive item, an existing file, a special folder, then the report. A folder of that name on disk
// therefore wins over a desktop item with the same name. Empty text does nothing.
void TComboEdit::GoToEnteredPath() {
  const std::u16string T = WithSlashes(GetTextW());
  if (T.empty() || !ComboBox) return;
  const std::u16string Path = ResolvePosixPath(T, ComboBox->FolderPath());
  TNamespace* Found = nullptr;
  // Captured by reference because the searches fill Found in later. Freeing it on every way out is
  // right even after SetCurrentFolder, since the box keeps a duplicate.
  TScopeExit FreeFound([&Found] { delete Found; });
  if (!Path.empty() && WideDirectoryExists(Path)) {
    if (TOwnedPIDL P{PathToPIDL(Path)}) {
      TNamespace Folder(PIDLMgr()->CopyPIDL(P.get()), nullptr);
      ComboBox->SetCurrentFolder(&Folder);
    }
    SelectAll();
  } else if (TCustomVxExplorerTree::FindDesktopOrDriveItemByName(T, Found)) {
    ComboBox->SetCurrentFolder(Found);
    SelectAll();
  } else if (!Path.empty() && WideFileExists(Path)) {
    OpenTypedFile(T, Path);
  } else if (TCustomVxExplorerTree::FindSpecialFolderByName(T, Found)) {
    if (Found->IsFolder()) {
      ComboBox->SetCurrentFolder(Found);
      SelectAll();
    } else if (WideFileExists(Found->NameParseAddress())) {
      OpenTypedFile(T, Found->NameParseAddress());
    }
  } else {
    // The text is reported as typed, not as resolved, because the selection that follows counts
    // its positions in the edit's text.
    ReportInvalidPath(T);
  }
}

// A handler on the box replaces the message box; it does not run in addition to it.
void TComboEdit::HandleInvalidPath(const std::u16string& Path) {
  if (ComboBox && ComboBox->OnInvalidPath)
    ComboBox->OnInvalidPath(ComboBox, Path);
  else
    ShowInvalidPathMessage(Path);
}

void TComboEdit::ShowInvalidPathMessage(const std::u16string& Path) {
  WideMessageBox(Application ? Application->GetHandle() : nullptr, InvalidPathCaption, InvalidPathText(Path));
}

// After the report the part that failed is selected, ready to be retyped. For "/usr/lob/x" the
// prefix ends at 4, so 5 to 10 is selected, which is "lob/x". With no existing folder the prefix
// is -1 and the selection starts at 0, taking in the whole text.
void TComboEdit::ReportInvalidPath(const std::u16string& Path) {
  HandleInvalidPath(Path);
  const int32_t L = ExistingFolderPrefix(Path, ComboBox ? ComboBox->FolderPath() : std::u16string());
  SetSelectionPosted(L + 1, static_cast<int32_t>(Path.size()));
}

// --- The box -------------------------------------------------------------------------------------

TCustomVxExplorerCombobox::TCustomVxExplorerCombobox(TComponent* AOwner) : TCustomControl(AOwner) {
  SetHeight(23);
  FEdit = new TComboEdit(this);
  FEdit->ComboBox = this;
  FEdit->SetParent(this);
  SetVisible(true);
  SetWidth(300);
  SetParentColor(false);
  FFolderImageIndex = -1;
  SetOptions(TKETComboOptions{vcoThemeAware, vcoSelectFolderInPopup});
  FEdit->SetTabStop(true);
  // The button captures the mouse itself, only when it is pressed.
  SetControlStyle(GetControlStyle() - csCaptureMouse);
}

// Can be called again at no cost once the explorer drop-down exists. Each options object is made
// after its drop-down because its creator passes that drop-down's pointer on, and a creator that
// returns null leaves the box without that drop-down.
void TCustomVxExplorerCombobox::MakeDropDowns() {
  if (FPopupExplorer) return;
  FPopupExplorer.reset(CreatePopupExplorerDropDown());
  if (FPopupExplorer) {
    FPopupExplorer->ComboBox = this;
    FPopupExplorer->SetParent(this);
    TPopupExplorerTree* Tree = FPopupExplorer->Tree();
    Tree->GetTreeOptions()->SetPaintOptions(Tree->GetTreeOptions()->GetPaintOptions() + toShowBackground);
    Tree->SetWaitCursorDisabled(true);
    FPopupExplorer->SetVisible(false);
    FPopupExplorerOptions.reset(CreatePopupExplorerOptions());
  }
  FPopupAutoComplete.reset(CreatePopupAutoCompleteDropDown());
  if (FPopupAutoComplete) {
    FPopupAutoComplete->ComboBox = this;
    FPopupAutoComplete->SetVisible(false);
    FPopupAutoComplete->SetParent(this);
    FPopupAutoCompleteOptions.reset(CreatePopupAutoCompleteOptions());
  }
}

bool TCustomVxExplorerCombobox::ExplorerShown() const {
  return FPopupExplorer && FPopupExplorer->GetDropState().Contains(dsShown);
}

bool TCustomVxExplorerCombobox::AutoCompleteShown() const {
  return FPopupAutoComplete && FPopupAutoComplete->GetDropState().Contains(dsShown);
}

void TCustomVxExplorerCombobox::BeforeDestruction() {
  // The link goes before anything is taken apart, so no folder change is sent to a box that is
  // half gone.
  ChangeDispatch()->UnRegisterChangeLink(this, this, 3);
  // The drop-downs are the box's to free, not its children's: each leaves the box first.
  for (TWinControl* D :
       {static_cast<TWinControl*>(FPopupAutoComplete.get()), static_cast<TWinControl*>(FPopupExplorer.get())})
    if (D) D->SetParent(nullptr);
  TCustomControl::BeforeDestruction();
}

// The options were made with pointers to the drop-downs, so they are freed before them. The font
// handler and themes are put back here only if DestroyWnd has not done so already.
TCustomVxExplorerCombobox::~TCustomVxExplorerCombobox() {
  FPopupAutoCompleteOptions.reset();
  FPopupExplorerOptions.reset();
  FPopupAutoComplete.reset();
  FPopupExplorer.reset();
  if (FFontChained) {
    GetFont()->OnChange = FSavedFontHandler;
    FFontChained = false;
  }
  CloseThemes();
}

TPopupAutoCompleteOptions* TCustomVxExplorerCombobox::CreatePopupAutoCompleteOptions() {
  return new TPopupAutoCompleteOptions(FPopupAutoComplete.get());
}
// Made without an owner, as is the explorer drop-down: the box's smart pointers free them, and an
// owner would free them a second time.
TPopupAutoCompleteDropDown* TCustomVxExplorerCombobox::CreatePopupAutoCompleteDropDown() {
  return new TPopupAutoCompleteDropDown(nullptr);
}
TPopupExplorerOptions* TCustomVxExplorerCombobox::CreatePopupExplorerOptions() {
  return new TPopupExplorerOptions(FPopupExplorer.get());
}
TPopupExplorerDropDown* TCustomVxExplorerCombobox::CreatePopupExplorerDropDown() {
  return new TPopupExplorerDropDown(nullptr);
}

// Empty both when there is no folder and when the folder has no file system path, as with purely
// virtual shell folders. Callers must not take an empty result to mean that no folder is set.
std::u16string TCustomVxExplorerCombobox::FolderPath() const {
  if (!FCurrentFolder) return {};
  WCHAR Buffer[MAX_PATH];
  if (!SHGetPathFromIDListW(FCurrentFolder->AbsolutePIDL(), Buffer)) return {};
  return std::u16string(Buffer);
}

// The caller keeps its namespace, as the box stores a duplicate. Only the very same object is
// skipped: another object for the same folder, or null, runs through and is reported again.
void TCustomVxExplorerCombobox::SetCurrentFolder(TNamespace* Namespace) {
  if (Namespace && Namespace == FCurrentFolder.get()) return;
  FCurrentFolder.reset(Namespace ? Namespace->Duplicate(true) : nullptr);
  UpdateEditText(true);
  Invalidate();
  // Paints at once, so the new folder is already visible while the dispatch and the event handler
  // run.
  if (HandleAllocated()) Update();
  // A cleared folder has no item list to send, so the dispatch is skipped, but the event still
  // fires, with null.
  if (FCurrentFolder) DispatchFolderChange(FCurrentFolder->AbsolutePIDL());
  FireOnFolderChange(FCurrentFolder.get());
}

void TCustomVxExplorerCombobox::DispatchFolderChange(LPCITEMIDLIST PIDL) {
  ChangeDispatch()->DispatchChange(this, PIDL);
}

void TCustomVxExplorerCombobox::FireOnFolderChange(TNamespace* NS) {
  if (OnFolderChange) OnFolderChange(this, NS);
}

void TCustomVxExplorerCombobox::UpdateEditText(bool SelectAll) {
  std::u16string Text = FCurrentFolder ? FCurrentFolder->NameNormal() : std::u16string();
  if (Text.empty() && GetComponentState().Contains(csDesigning)) Text = klv::platform::Cp1251ToUtf16(GetName());
  FEdit->SetTextUnmodified(Text);
  // From 0 to -1 is the edit control's way of saying all of the text.
  if (SelectAll) FEdit->SetSelectionPosted(0, -1);
  FEdit->Invalidate();
}

void TCustomVxExplorerCombobox::SetOptions(TKETComboOptions Value) {
  if (Value == FOptions) return;
  const TKETComboOptions Old = FOptions;
  // Stored before the parts below run, because ThemeChanged reads FOptions. The option to select
  // the folder needs no step here: DropDownExplorer reads it at each opening.
  FOptions = Value;
  if (Old.Contains(vcoThemeAware) != Value.Contains(vcoThemeAware)) {
    for (TDropDownWnd* D :
         {static_cast<TDropDownWnd*>(FPopupExplorer.get()), static_cast<TDropDownWnd*>(FPopupAutoComplete.get())})
      if (D)
        D->SetOptions(Value.Contains(vcoThemeAware) ? D->GetOptions() + poThemeAware : D->GetOptions() - poThemeAware);
    FThemed = ThemesEnabled() && Value.Contains(vcoThemeAware);
    if (HandleAllocated()) ThemeChanged();
    Invalidate();
  }
  if (FPopupExplorer && Old.Contains(vcoPopupThreadedImages) != Value.Contains(vcoPopupThreadedImages)) {
    TVxExplorerTreeOptions* O = FPopupExplorer->Tree()->GetTreeOptions();
    O->SetKETImageOptions(Value.Contains(vcoPopupThreadedImages) ? O->GetKETImageOptions() + toThreadedImages
                                                                 : O->GetKETImageOptions() - toThreadedImages);
  }
}

void TCustomVxExplorerCombobox::CreateWnd() {
  MakeDropDowns();
  TCustomControl::CreateWnd();
  // The window can be made again long after the folder was set, so a folder that has since
  // vanished is replaced by the desktop.
  if (!FCurrentFolder || !WideDirectoryExists(FolderPath())) {
    // The desktop is a folder of its own that no path names: it needs no check.
    if (!FCurrentFolder || !FCurrentFolder->IsDesktop()) SetCurrentFolder(DesktopFolder());
  }
  FEdit->SetColor(GetColor());
  // Without the flag a second pass would save the box's own handler as the old one, and
  // BoxFontChanged would then call itself without end.
  if (!FFontChained) {
    FSavedFontHandler = GetFont()->OnChange;
    GetFont()->OnChange = TNotifyEvent(this, &TCustomVxExplorerCombobox::BoxFontChanged);
    FFontChained = true;
  }
  // Goes through the box's own Dispatch to ThemeChanged, which opens the theme handles for the new
  // window.
  SendMessage(GetHandle(), WM_THEMECHANGED, 0, 0);
  UpdateEditText(false);
  LayoutEdit();
}

void TCustomVxExplorerCombobox::DestroyWnd() {
  if (FFontChained) {
    GetFont()->OnChange = FSavedFontHandler;
    FFontChained = false;
  }
  CloseThemes();
  TCustomControl::DestroyWnd();
}

// The replaced handler runs first, so the control has dealt with its font before the box measures
// it.
void TCustomVxExplorerCombobox::BoxFontChanged(TObject* Sender) {
  FSavedFontHandler(Sender);
  FontChanged(GetFont());
}

// Each handle is set to null after closing, so calls from ThemeChanged, DestroyWnd and the
// destructor can follow one another, and the painting code can test for a theme.
void TCustomVxExplorerCombobox::CloseThemes() {
  for (HTHEME* T : {&FThemeCombo, &FThemeEdit, &FThemeButton})
    if (*T) {
      CloseThemeData(*T);
      *T = nullptr;
    }
}

void TCustomVxExplorerCombobox::ThemeChanged() {
  CloseThemes();
  FThemed = ThemesEnabled() && FOptions.Contains(vcoThemeAware);
  if (FThemed && HandleAllocated()) {
    FThemeCombo = OpenThemeData(GetHandle(), u"combobox");
    FThemeButton = OpenThemeData(GetHandle(), u"button");
    FThemeEdit = OpenThemeData(GetHandle(), u"edit");
    RedrawWindow(GetHandle(), nullptr, nullptr, RDW_FRAME | RDW_NOCHILDREN | RDW_NOERASE | RDW_INVALIDATE);
  }
}

// Rectangles are in client coordinates. Without themes, in a 300 by 23 client area with 16-pixel
// icons and a 17-pixel scroll bar, the content is 2 to 298 across and 2 to 21 down, the image
// starts at 4, the button at 281, and the edit runs from 22 to 280.
TRect TCustomVxExplorerCombobox::PartRect(TComboPart Part) {
  const TRect Client = GetClientRect();
  TRect Content = Client;
  if (FThemed && ThemesEnabled() && FThemeEdit) {
    RECT Out;
    if (SUCCEEDED(GetThemeBackgroundContentRect(FThemeEdit, nullptr, 1, 1, &Client, &Out))) Content = Out;
  } else {
    InflateRect(&Content, -2, -2);
  }
  const int32_t IconSide = SmallSysImages() ? SmallSysImages()->GetHeight() : 16;
  switch (Part) {
    case cpContent: return Content;
    case cpClient: return Client;
    case cpButton:
      return TRect{Content.right - GetSystemMetrics(SM_CXVSCROLL), Content.top, Content.right, Content.bottom};
    case cpImage: {
      const int32_t Top = (GetHeight() - IconSide) / 2;
      return TRect{Content.left + 2, Top, Content.left + 2 + IconSide, Top + IconSide};
    }
    case cpEdit: {
      TRect R = Content;
      const std::u16string Text = FEdit->GetTextW();
      // An empty field is measured by a slash, so that it keeps the height of a line of text.
      const int32_t H = WideTextExtentForFont(Text.empty() ? u"/" : Text, GetFont()).cy;
      const int32_t ContentHeight = Content.bottom - Content.top;
      // The edit draws its text a margin below its top: the margins are kept inside.
      const int32_t Tall = H + 2 * EditTextMargin;
      // The edit is centred when the line fits: a 13-pixel text needs 17 of 19 pixels, so its top
      // moves down by 1. A taller line gets the full content height and no more, so the edit stays
      // inside the frame.
      if (Tall < ContentHeight) {
        R.top += (ContentHeight - Tall) / 2;
        R.bottom = R.top + Tall;
      }
      R.left += IconSide + 4;
      R.right -= GetSystemMetrics(SM_CXVSCROLL) + 1;
      return R;
    }
  }
  return Client;
}

void TCustomVxExplorerCombobox::LayoutEdit() {
  // The constructor sets the height before it makes the edit, and PartRect reads the edit's text.
  if (!FEdit) return;
  const TRect R = PartRect(cpEdit);
  if (FEdit->GetLeft() != R.left || FEdit->GetTop() != R.top || FEdit->GetWidth() != R.right - R.left ||
      FEdit->GetHeight() != R.bottom - R.top)
    FEdit->SetBounds(R.left, R.top, R.right - R.left, R.bottom - R.top);
}

int32_t TCustomVxExplorerCombobox::MinimumHeight() {
  HDC DC = GetDC(nullptr);
  TScopeExit Release([DC] { ReleaseDC(nullptr, DC); });
  TEXTMETRICA Font{};
  // Measured on a copy: while the font tells of a change its handle is still the old one.
  TFont Copy;
  // The copy's font must be out of the device context before the copy is destroyed, hence the old
  // object is selected back. A font height of 16 with a 1-pixel border gives 24.
  Copy.Assign(GetFont());
  HGDIOBJ Old = SelectObject(DC, Copy.GetHandle());
  GetTextMetrics(DC, &Font);
  SelectObject(DC, Old);
  // The class library's controls are all of the new style, with a 3-D look.
  return Font.tmHeight + GetSystemMetrics(SM_CYBORDER) * 8;
}

// The box grows to fit a larger font but does not shrink for a smaller one. The height is settled
// before the layout, which depends on it, and both drop-down trees take the same font.
void TCustomVxExplorerCombobox::FontChanged(TFont* Font) {
  if (GetHeight() < MinimumHeight()) SetHeight(MinimumHeight());
  LayoutEdit();
  if (FPopupExplorer) FPopupExplorer->Tree()->GetFont()->Assign(Font);
  if (FPopupAutoComplete) FPopupAutoComplete->Tree()->GetFont()->Assign(Font);
  Invalidate();
}

// Asking has a side effect: while a folder is set, the stored icon is reset to -1. An icon set for
// a typed file therefore lasts only until the next folder is drawn.
int32_t TCustomVxExplorerCombobox::ImageIndex() {
  if (FCurrentFolder) {
    FFolderImageIndex = -1;
    return FCurrentFolder->IconIndex(false, 0, true);
  }
  if (GetComponentState().Contains(csDesigning)) return SpecialIconIndex(2);
  return FFolderImageIndex;
}

// Tests the real cursor position against the rectangle stored by the last painting, not against a
// message's coordinates. The right and bottom edges lie outside.
bool TCustomVxExplorerCombobox::MouseOverButton() {
  POINT P;
  if (!GetCursorPos(&P) || !HandleAllocated()) return false;
  TPoint TopLeft = ClientToScreen(TPoint{FButtonRect.left, FButtonRect.top});
  TPoint BottomRight = ClientToScreen(TPoint{FButtonRect.right, FButtonRect.bottom});
  return P.x >= TopLeft.x && P.x < BottomRight.x && P.y >= TopLeft.y && P.y < BottomRight.y;
}

// Keeps a press alive while the mouse strays. Leaving the button turns pressed into pressed
// outside, coming back turns it into pressed again, and releasing the mouse button clears both. It
// repaints only when the mouse crosses the edge.
void TCustomVxExplorerCombobox::TrackButton() {
  const bool Over = MouseOverButton();
  if (Over && !FButtonHot) {
    if (FButtonPressedOutside) {
      FButtonPressedOutside = false;
      FButtonPressed = true;
    }
    FButtonHot = true;
    Invalidate();
  } else if (!Over && FButtonHot) {
    if (FButtonPressed) {
      FButtonPressed = false;
      FButtonPressedOutside = true;
    }
    FButtonHot = false;
    Invalidate();
  }
}

bool TCustomVxExplorerCombobox::IconShown() const {
  return !FEdit->TextModified || GetComponentState().Contains(csDesigning);
}

void TCustomVxExplorerCombobox::Paint() { PaintTo(GetCanvas()->GetHandle()); }

void TCustomVxExplorerCombobox::PaintTo(HDC DC) {
  const TRect Client = GetClientRect();
  // The context may be a caller's own, handed in by WM_PRINTCLIENT, so its clipping is put back on
  // every way out.
  const int Saved = SaveDC(DC);
  TScopeExit Restore([DC, Saved] { RestoreDC(DC, Saved); });
  IntersectClipRect(DC, Client.left, Client.top, Client.right, Client.bottom);
  const TRect Image = PartRect(cpImage);
  if (FThemed && ThemesEnabled() && FThemeEdit && FThemeCombo) {
    DrawThemeBackground(FThemeEdit, DC, 1, GetEnabled() ? 1 : 4, &Client, nullptr);
    const TRect Content = PartRect(cpContent);
    HBRUSH Brush = CreateSolidBrush(ColorToRGB(GetColor()));
    FillRect(DC, &Content, Brush);
    DeleteObject(Brush);
    if (IconShown() && SmallSysImages())
      ImageList_DrawEx(SmallSysImages()->GetHandle(), ImageIndex(), DC, Image.left, Image.top, 0, 0,
                       ColorToRGB(GetColor()), CLR_NONE, ILD_NORMAL);
    // Painting also records where the button is, which MouseOverButton needs for its test.
    FButtonRect = PartRect(cpButton);
    const int State = FButtonHot ? 2 : FButtonPressed ? 3 : GetEnabled() ? 1 : 4;
    DrawThemeBackground(FThemeCombo, DC, 1, State, &FButtonRect, nullptr);
    return;
  }
  RECT Edge = Client;
  DrawEdge(DC, &Edge, EDGE_SUNKEN, BF_RECT);
  FButtonRect = PartRect(cpButton);
  RECT Button = FButtonRect;
  DrawFrameControl(DC, &Button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | (FButtonPressed ? DFCS_FLAT : 0));
  // The icon is drawn on the box's colour because erasing leaves its rectangle out while it shows.
  if (IconShown() && SmallSysImages())
    ImageList_DrawEx(SmallSysImages()->GetHandle(), ImageIndex(), DC, Image.left, Image.top, 0, 0,
                     ColorToRGB(GetColor()), CLR_NONE, ILD_NORMAL);
}

void TCustomVxExplorerCombobox::SetEnabled(bool Value) {
  TCustomControl::SetEnabled(Value);
  if (!GetComponentState().Contains(csDesigning) && FEdit && FEdit->GetEnabled() != Value) FEdit->SetEnabled(Value);
  Invalidate();
}

void TCustomVxExplorerCombobox::DropDownExplorer() {
  MakeDropDowns();
  // With the typing list open, the button only closes it; the tree takes another click.
  if (AutoCompleteShown()) {
    FPopupAutoComplete->RollUp(false);
    return;
  }
  if (!FPopupExplorer) return;
  const TLifeFlag::TWatch Life = FLife.Watch();
  HideCaret(FEdit->HandleAllocated() ? FEdit->GetHandle() : nullptr);
  FEdit->SetSelLength(0);
  // Runs after the roll-down, when the box may already be gone, so the watch is copied in and
  // asked first. Hiding a caret adds up in Windows, so the hide above needs this matching show.
  TScopeExit Finally([this, Life] {
    if (!Life.Alive()) return;
    if (FEdit->CanFocus()) FEdit->SetFocus();
    FEdit->SelectAll();
    if (FEdit->HandleAllocated()) ShowCaret(FEdit->GetHandle());
  });
  FPopupExplorer->SelectFolder = FOptions.Contains(vcoSelectFolderInPopup);
  // The target must be set before the tree opens; without a folder it is null.
  FPopupExplorer->SetTargetPIDL(FCurrentFolder ? FCurrentFolder->AbsolutePIDL() : nullptr);
  FPopupExplorer->RollDown(FEdit, this);
}

void TCustomVxExplorerCombobox::Dispatch(TMessage& Message) {
  switch (Message.Msg) {
    case WM_SIZE:
      TCustomControl::Dispatch(Message);
      LayoutEdit();
      return;
    case WM_LBUTTONDOWN:
      TCustomControl::Dispatch(Message);
      if (MouseOverButton()) {
        // A press on the button while the tree is open closes it and does not open it anew.
        if (ExplorerShown()) {
          FPopupExplorer->RollUp(false);
          return;
        }
        FButtonPressed = true;
        Invalidate();
        SetCapture(GetHandle());
        // Paints the pressed button now, before the drop-down takes over. Nothing of the box is
        // touched after DropDownExplorer, since the box may not outlive it.
        Update();
        DropDownExplorer();
      }
      return;
    case WM_LBUTTONUP:
      TCustomControl::Dispatch(Message);
      FButtonHot = FButtonPressed = FButtonPressedOutside = false;
      ReleaseCapture();
      Invalidate();
      return;
    case WM_LBUTTONDBLCLK:
      // Left of the edit is the icon, so a double click there opens the tree as well.
      if (GET_X_LPARAM(Message.LParam) < PartRect(cpEdit).left) DropDownExplorer();
      return;
    case WM_MOUSEMOVE:
    case WM_NCHITTEST:
      TCustomControl::Dispatch(Message);
      TrackButton();
      return;
    case CM_MOUSELEAVE:
      TCustomControl::Dispatch(Message);
      if (FButtonHot) {
        FButtonHot = false;
        Invalidate();
      }
      return;
    case WM_SETFOCUS:
      Message.Result = 0;
      // The box passes the focus on to the edit instead of keeping it.
      if (FEdit->CanFocus()) FEdit->SetFocus();
      return;
    case WM_ERASEBKGND: {
      // Only what no part paints is erased: the frame's inside around the parts.
      HDC DC = reinterpret_cast<HDC>(Message.WParam);
      const int Saved = SaveDC(DC);
      TScopeExit Restore([DC, Saved] { RestoreDC(DC, Saved); });
      const TRect Content = PartRect(cpContent);
      IntersectClipRect(DC, Content.left, Content.top, Content.right, Content.bottom);
      TRect Parts[3] = {PartRect(cpButton), PartRect(cpEdit), PartRect(cpImage)};
      // The image stands last so that a count of 2 leaves it out: while the icon is hidden, its
      // place must be erased or the old icon would stay.
      for (int I = 0; I < (IconShown() ? 3 : 2); ++I)
        ExcludeClipRect(DC, Parts[I].left, Parts[I].top, Parts[I].right, Parts[I].bottom);
      HBRUSH Brush = CreateSolidBrush(ColorToRGB(GetColor()));
      FillRect(DC, &Content, Brush);
      DeleteObject(Brush);
      // Tells Windows that the background is done, so it erases nothing itself.
      Message.Result = 1;
      return;
    }
    case WM_THEMECHANGED:
      TCustomControl::Dispatch(Message);
      ThemeChanged();
      return;
    case WM_PRINTCLIENT:
      TCustomControl::Dispatch(Message);
      if (Message.WParam) PaintTo(reinterpret_cast<HDC>(Message.WParam));
      return;
    case CM_PARENTFONTCHANGED:
      TCustomControl::Dispatch(Message);
      FontChanged(GetFont());
      return;
    default: TCustomControl::Dispatch(Message);
  }
}
