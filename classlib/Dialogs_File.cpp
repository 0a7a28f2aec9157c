// The open and save dialogs: TOpenDialog and TSaveDialog over GetOpenFileName and
// GetSaveFileName, and the form those show (classlib/Dialogs.h).
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "classlib/Dialogs.h"
#include "classlib/StdCtrls.h"
#include "classlib/Strings.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"
#include "platform/InterfaceTexts.h"
#include "platform/win32_commdlg.h"
#include "platform/win32_kernel.h"

// Shows the open and save dialogs as a form made of the class library's own controls.
// TOpenDialog::Execute packs its properties into an OPENFILENAMEA and calls GetOpenFileName or
// GetSaveFileName, for which ShowFileDialog is registered as provider. That function fills a
// TFileDialogForm, runs it and writes the choice into the caller's buffer, which Execute unpacks
// into FFiles. In the form, SetFolder and Refill list a folder, the list events write into the
// name box, and Accept turns the box's text into Chosen. Names are converted by NativePath for the
// file system and by FileNameShown for display; RealName leads back from the shown form.
KLV_CLASS_IMPL(TOpenDialog)
KLV_CLASS_IMPL(TSaveDialog)
KLV_CLASS_IMPL(TFileDialogForm)

std::function<void(TFileDialogForm&)> TFileDialogForm::TestDriver;

namespace {

// Whether Name matches one of the patterns ("*.htm;*.html"): "*" any run, "?" one
// character; "*.*" and "*" match every name. Case counts, as in the file system.
bool MatchesPattern(const std::string& Name, const std::string& Pattern) {
  // StarM and StarN remember the last "*" and where its run ends in Name, so that a later mismatch
  // can go back to it.
  size_t N = 0, M = 0, StarM = std::string::npos, StarN = 0;
  while (N < Name.size()) {
    if (M < Pattern.size() && (Pattern[M] == '?' || Pattern[M] == Name[N])) {
      ++N, ++M;
    } else if (M < Pattern.size() && Pattern[M] == '*') {
      // The star first stands for nothing: M moves past it while N stays.
      StarM = M++;
      StarN = N;
    } else if (StarM != std::string::npos) {
      // After a mismatch the last star takes one more character and the rest of the pattern is
      // tried again. With "*.htm" and "a.b.htm", the dot after "a" matches but "b" fails against
      // "h"; the star then grows until it covers "a.b".
      M = StarM + 1;
      N = ++StarN;
    } else {
      return false;
    }
  }
  while (M < Pattern.size() && Pattern[M] == '*') ++M;
  // Name is used up here, so the pattern must be too, apart from trailing stars: "a*" matches "a",
  // "a?" does not.
  return M == Pattern.size();
}

// One matching pattern is enough. Blank parts are skipped, so an empty list matches no name.
bool MatchesPatterns(const std::string& Name, const std::string& Patterns) {
  size_t Start = 0;
  // The last part ends at Patterns.size(), which puts Start one past it and ends the loop: for
  // "*.htm;*.html", 12 characters long, Start is 0, 6 and then 13.
  while (Start <= Patterns.size()) {
    size_t End = Patterns.find(';', Start);
    if (End == std::string::npos) End = Patterns.size();
    std::string P = Trim(Patterns.substr(Start, End - Start));
    // Taken literally, "*.*" would demand a dot and leave out a name such as "README".
    if (P == "*.*") P = "*";
    if (!P.empty() && MatchesPattern(Name, P)) return true;
    Start = End + 1;
  }
  return false;
}

// False also when the name has no native form or stat fails, so callers cannot tell a missing
// folder from a plain file.
bool IsFolder(const std::string& Name1251) {
  auto N = klv::platform::NativePath(Name1251);
  struct stat St {};
  return N && stat(N->c_str(), &St) == 0 && S_ISDIR(St.st_mode);
}

// True for files and folders alike. As stat follows symbolic links, a link whose target is gone
// counts as missing.
bool Exists(const std::string& Name1251) {
  auto N = klv::platform::NativePath(Name1251);
  struct stat St {};
  return N && stat(N->c_str(), &St) == 0;
}

// The names of the name box: one plain name, or several in double quotes.
std::vector<std::string> SplitNames(const std::string& Text) {
  std::vector<std::string> Names;
  const std::string T = Trim(Text);
  if (T.empty()) return Names;
  // Without a leading quote the whole text is one name, spaces included.
  if (T[0] != '"') {
    Names.push_back(T);
    return Names;
  }
  size_t I = 0;
  while (I < T.size()) {
    const size_t Open = T.find('"', I);
    if (Open == std::string::npos) break;
    const size_t Close = T.find('"', Open + 1);
    // An unclosed quote takes the rest of the text as the last name.
    if (Close == std::string::npos) {
      Names.push_back(T.substr(Open + 1));
      break;
    }
    // Empty quotes give no name, and whatever stands between a closing quote and the next opening
    // one is ignored.
    if (Close > Open + 1) Names.push_back(T.substr(Open + 1, Close - Open - 1));
    I = Close + 1;
  }
  return Names;
}

// Folder must already end in a delimiter, because Name is simply appended to it. A name that
// begins with a slash of either kind ignores Folder.
std::string Absolute(const std::string& Folder, const std::string& Name) {
  if (!Name.empty() && (Name[0] == '/' || Name[0] == '\\')) return ExpandFileName(Name);
  if (Name.size() >= 2 && Name[0] == '~' && (Name[1] == '/' || Name[1] == '\\')) {
    const char* Home = std::getenv("HOME");
    auto H = Home ? klv::platform::PathFromNative(Home) : std::nullopt;
    // "~/a.htm" becomes HOME, a slash and "a.htm". If HOME is unset or cannot be converted, "~" is
    // treated below as an ordinary name inside Folder.
    if (H) return ExpandFileName(*H + "/" + Name.substr(2));
  }
  return ExpandFileName(Folder + Name);
}

namespace kp = klv::platform;

// The dialog's texts are the window system's, in the interface language; Format holds "%s".
std::string Fill(int32_t Format, const std::string& Name) {
  std::string S = kp::InterfaceText(Format);
  // The name is inserted as plain text, so a percent sign in it does no harm. A text without "%s"
  // would make replace throw.
  S.replace(S.find("%s"), 2, Name);
  return S;
}

// The provider that shows TFileDialogForm; registered when a dialog first runs, unless
// another (a test's) is there.
BOOL ShowFileDialog(OPENFILENAMEA& Ofn, bool Save) {
  TFileDialogForm Form(nullptr, Save);
  if (Ofn.lpstrTitle) Form.SetCaption(Ofn.lpstrTitle);
  // The filter is a run of NUL-terminated pairs, description then pattern, closed by an empty
  // string. A description without a pattern gets "*", and P then stays on the closing NUL, which
  // ends the loop.
  for (const char* P = Ofn.lpstrFilter; P && *P;) {
    std::string Desc = P;
    P += Desc.size() + 1;
    std::string Pat = *P ? P : "*";
    if (*P) P += Pat.size() + 1;
    Form.Filters.emplace_back(Desc, Pat);
  }
  if (Form.Filters.empty()) Form.Filters.emplace_back("", "*");
  // nFilterIndex counts from 1, the form from 0: with three filters, 2 becomes 1, while 0 or 4
  // selects the first.
  Form.FilterIndex =
      Ofn.nFilterIndex >= 1 && Ofn.nFilterIndex <= Form.Filters.size() ? int32_t(Ofn.nFilterIndex) - 1 : 0;
  // Multiple choice and the existence check apply to opening, the overwrite question to saving; a
  // flag that does not fit the mode is ignored. Either of the two must-exist flags turns on the
  // same check of the full name.
  Form.MultiSelect = !Save && (Ofn.Flags & OFN_ALLOWMULTISELECT);
  Form.ShowHidden = (Ofn.Flags & OFN_FORCESHOWHIDDEN) != 0;
  Form.MustExist = !Save && (Ofn.Flags & (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST));
  Form.OverwritePrompt = Save && (Ofn.Flags & OFN_OVERWRITEPROMPT);
  Form.DefaultExt = Ofn.lpstrDefExt ? Ofn.lpstrDefExt : "";
  // The folder: that of the preset name, else the initial one, else the current one.
  std::string Preset = Ofn.lpstrFile;
  std::string Folder = Ofn.lpstrInitialDir && *Ofn.lpstrInitialDir ? Ofn.lpstrInitialDir : GetCurrentDir();
  if (Preset.find_first_of("/\\") != std::string::npos) {
    // "/docs/a.htm" opens "/docs" with "a.htm" in the name box. If that folder does not exist, the
    // preset keeps its path and the dialog starts in the folder chosen above.
    const std::string Full = Absolute(IncludeTrailingPathDelimiter(Folder), Preset);
    if (IsFolder(ExtractFileDir(Full))) {
      Folder = ExtractFileDir(Full);
      Preset = ExtractFileName(Full);
    }
  }
  // Filters, FilterIndex and the flags must be set before this, because SetFolder lists the folder
  // by them.
  if (!Form.SetFolder(Folder)) Form.SetFolder(GetCurrentDir());
  Form.ShowName(Preset);
  Form.cbFilter->SetItemIndex(Form.FilterIndex);

  const TModalResult Result = RunDialogForm(Form, TFileDialogForm::TestDriver);
  if (Result != mrOk || Form.Chosen.empty()) return FALSE;
  // One name: the full name. Several: the folder, then each name, then a second NUL.
  std::string Out;
  WORD Offset = 0, Ext = 0;
  if (Form.Chosen.size() == 1) {
    Out = Form.Chosen[0];
    const std::string Name = ExtractFileName(Out);
    // Both offsets count from the start of Out: for "/docs/a.htm" they are 6, the "a", and 8, the
    // "h" after the dot. A name without a dot leaves the extension offset 0.
    Offset = WORD(Out.size() - Name.size());
    const size_t Dot = Name.rfind('.');
    Ext = Dot == std::string::npos ? 0 : WORD(Offset + Dot + 1);
    Out += '\0';
  } else {
    Out = ExcludeTrailingPathDelimiter(ExtractFilePath(Form.Chosen[0]));
    Out += '\0';
    // The offset points at the first name after the folder's NUL: 6 for a folder "/docs".
    Offset = WORD(Out.size());
    for (const std::string& C : Form.Chosen) Out += ExtractFileName(C) + '\0';
  }
  Out += '\0';
  // The size includes the closing NULs. When it does not fit, the caller's buffer is left
  // untouched and the error code tells this case from a cancelled dialog, which also returns
  // FALSE.
  if (Out.size() > Ofn.nMaxFile) {
    klv::platform::SetCommDlgError(FNERR_BUFFERTOOSMALL);
    return FALSE;
  }
  std::memcpy(Ofn.lpstrFile, Out.data(), Out.size());
  Ofn.nFileOffset = Offset;
  Ofn.nFileExtension = Ext;
  Ofn.nFilterIndex = DWORD(Form.FilterIndex + 1);
  return TRUE;
}

void EnsureProvider() {
  if (!klv::platform::HasFileDialogProvider()) klv::platform::SetFileDialogProvider(ShowFileDialog);
}

}  // namespace

// ---------------------------------------------------------------------------------------

TFileDialogForm::TFileDialogForm(TComponent* AOwner, bool Save) : TForm(AOwner), FSave(Save) {
  SetCaption(kp::InterfaceText(Save ? kp::itSaveAsTitle : kp::itOpenTitle));
  SetBorderStyle(bsDialog);
  SetBounds(120, 100, 520, 380);
  lbFolder = new TLabel(this);
  lbFolder->SetParent(this);
  lbFolder->SetBounds(10, 8, 500, 18);
  lbEntries = new TListBox(this);
  lbEntries->SetParent(this);
  lbEntries->SetBounds(10, 30, 500, 240);
  lbEntries->OnClick = [this](TObject* S) { EntriesClick(S); };
  lbEntries->OnDblClick = [this](TObject* S) { EntriesDblClick(S); };
  edName = new TEdit(this);
  edName->SetParent(this);
  edName->SetBounds(110, 280, 300, 22);
  cbFilter = new TComboBox(this);
  cbFilter->SetParent(this);
  cbFilter->SetStyle(csDropDownList);
  cbFilter->SetBounds(110, 310, 300, 22);
  auto Label = [this](int32_t Text, int32_t Top, TWinControl* For) {
    auto* L = new TLabel(this);
    L->SetParent(this);
    L->SetBounds(10, Top + 3, 96, 16);
    L->SetCaption(kp::InterfaceText(Text));
    L->SetFocusControl(For);
  };
  Label(kp::itFileNameLabel, 280, edName);
  Label(kp::itFileTypeLabel, 310, cbFilter);
  cbFilter->OnChange = [this](TObject* S) { FilterChange(S); };
  btOk = new TButton(this);
  btOk->SetParent(this);
  btOk->SetBounds(420, 280, 90, 25);
  btOk->SetCaption(kp::InterfaceText(Save ? kp::itSaveButton : kp::itOpenButton));
  btOk->SetDefault(true);
  // Unlike Cancel, this button has no modal result of its own: the form closes only when Accept
  // agrees.
  btOk->OnClick = [this](TObject* S) { OkClick(S); };
  btCancel = new TButton(this);
  btCancel->SetParent(this);
  btCancel->SetBounds(420, 310, 90, 25);
  btCancel->SetCaption(kp::InterfaceText(kp::itCancel));
  btCancel->SetCancel(true);
  btCancel->SetModalResult(mrCancel);
  // Once shown, the name box has the focus with the preset name selected: typing
  // replaces it.
  OnShow = [this](TObject*) {
    edName->SelectAll();
    if (edName->CanFocus()) SetActiveControl(edName);
  };
}

// Returns false and changes nothing when Folder is not a folder. FFolder is stored with a trailing
// delimiter, on which Absolute and EntriesDblClick rely when they append a name.
bool TFileDialogForm::SetFolder(const std::string& Folder) {
  if (!IsFolder(Folder)) return false;
  FFolder = IncludeTrailingPathDelimiter(ExpandFileName(Folder));
  lbFolder->SetCaption(klv::platform::FileNameShown(FFolder));
  // The filter box is rebuilt as well, because Accept may have added a typed pattern to Filters.
  // Clearing it loses the selection, so that is set again.
  cbFilter->GetItems()->Clear();
  for (const auto& F : Filters) cbFilter->GetItems()->Add(F.first);
  if (FilterIndex >= 0 && FilterIndex < int32_t(Filters.size())) cbFilter->SetItemIndex(FilterIndex);
  Refill();
  return true;
}

// Lists FFolder anew: "../" first except in the root, then the folders, then the matching files,
// both groups sorted by byte value. FEntryNames and the list box are filled in the same order, so
// an index in one is valid in the other; the click handlers depend on this.
void TFileDialogForm::Refill() {
  // These indexes belong to the old list and would point at other files in the new one.
  FClickOrder.clear();
  lbEntries->SetMultiSelect(MultiSelect);
  std::vector<std::string> Folders, Files;
  const std::string Patterns =
      FilterIndex >= 0 && FilterIndex < int32_t(Filters.size()) ? Filters[size_t(FilterIndex)].second : "*";
  if (auto N = klv::platform::NativePath(FFolder)) {
    // With an error code the iterator does not throw: an unreadable folder gives an empty list,
    // and a failure half way keeps the entries read so far.
    std::error_code Ec;
    for (std::filesystem::directory_iterator It(*N, Ec), End; !Ec && It != End; It.increment(Ec)) {
      auto Name = klv::platform::PathFromNative(It->path().filename().string());
      if (!Name || Name->empty()) continue;  // a name the program cannot show is not offered
      if ((*Name)[0] == '.' && !ShowHidden) continue;
      // A separate code, so that a failed query on one entry does not end the loop.
      std::error_code Ec2;
      // Folders are listed whatever the filter says. The slash added to their names is how the
      // click handlers know them from files.
      if (It->is_directory(Ec2))
        Folders.push_back(*Name + "/");
      else if (MatchesPatterns(*Name, Patterns))
        Files.push_back(*Name);
    }
  }
  std::sort(Folders.begin(), Folders.end());
  std::sort(Files.begin(), Files.end());
  FEntryNames.clear();
  if (FFolder != "/") FEntryNames.push_back("../");
  FEntryNames.insert(FEntryNames.end(), Folders.begin(), Folders.end());
  FEntryNames.insert(FEntryNames.end(), Files.begin(), Files.end());
  TStrings* Items = lbEntries->GetItems();
  Items->BeginUpdate();
  Items->Clear();
  for (const auto& F : FEntryNames) Items->Add(klv::platform::FileNameShown(F));
  Items->EndUpdate();
}

// The shown form can differ from the real name, so the real one is remembered for RealName to
// find.
void TFileDialogForm::ShowName(const std::string& Name) {
  FShownNames.push_back(Name);
  edName->SetText(klv::platform::FileNameShown(Name));
}

// Leads from the text in the box back to the real file name; text that matches nothing shown is
// taken as typed. If two names look alike when shown, the one put into the box last wins.
std::string TFileDialogForm::RealName(const std::string& Typed) const {
  // The names put into the box first, the last one first; then the entries.
  for (auto It = FShownNames.rbegin(); It != FShownNames.rend(); ++It)
    if (klv::platform::FileNameShown(*It) == Typed) return *It;
  for (const std::string& E : FEntryNames)
    if (klv::platform::FileNameShown(E) == Typed) return E;
  return Typed;
}

// Turns the list's selection into the text of the name box. FClickOrder carries the order over
// from click to click, since the list is only asked whether an item is selected.
void TFileDialogForm::EntriesClick(TObject*) {
  const int32_t Count = lbEntries->GetItems()->GetCount();
  // Keep the order in which files were selected: drop those no longer selected, then add
  // the newly selected ones.
  std::vector<int32_t> Order;
  for (int32_t I : FClickOrder)
    if (I < Count && lbEntries->GetSelected(I)) Order.push_back(I);
  const int32_t Focus = lbEntries->GetItemIndex();
  auto Add = [&](int32_t I) {
    const std::string& S = FEntryNames[size_t(I)];
    // A folder may be selected but does not become a name in the box; a double click opens it.
    if (!S.empty() && S.back() == '/') return;
    if (std::find(Order.begin(), Order.end(), I) == Order.end()) Order.push_back(I);
  };
  if (!MultiSelect) {
    Order.clear();
    if (Focus >= 0) Add(Focus);
  } else {
    // Items selected together are added in list order, with the focused one held back. If 5 was
    // selected before and 2, 3 and 4 join it with the focus on 2, the order becomes 5, 3, 4, 2.
    for (int32_t I = 0; I < Count; ++I)
      if (lbEntries->GetSelected(I) && I != Focus) Add(I);
    if (Focus >= 0 && lbEntries->GetSelected(Focus)) Add(Focus);  // the one just clicked comes last
  }
  FClickOrder = Order;
  // With no file selected the box keeps its text, so a typed name is not lost by a click on a
  // folder.
  if (Order.empty()) return;
  if (Order.size() == 1) {
    ShowName(FEntryNames[size_t(Order[0])]);
    return;
  }
  std::string Text;
  // Builds the quoted form that SplitNames reads. Each name is remembered separately, because
  // Accept looks them up one by one.
  for (int32_t I : Order) {
    FShownNames.push_back(FEntryNames[size_t(I)]);
    Text += (Text.empty() ? "\"" : " \"") + klv::platform::FileNameShown(FEntryNames[size_t(I)]) + "\"";
  }
  edName->SetText(Text);
}

void TFileDialogForm::EntriesDblClick(TObject*) {
  const int32_t I = lbEntries->GetItemIndex();
  if (I < 0 || size_t(I) >= FEntryNames.size()) return;
  const std::string S = FEntryNames[size_t(I)];
  if (!S.empty() && S.back() == '/') {
    // From "/docs/sub/", "../" leads to "/docs". The trailing delimiter must go first, or
    // ExtractFileDir would only strip it and stay in the same folder.
    SetFolder(S == "../" ? ExtractFileDir(ExcludeTrailingPathDelimiter(FFolder)) : FFolder + S);
    return;
  }
  ShowName(S);
  if (Accept()) SetModalResult(mrOk);
}

void TFileDialogForm::FilterChange(TObject*) {
  // Set before Refill, which takes its pattern from this index.
  FilterIndex = cbFilter->GetItemIndex();
  Refill();
}

void TFileDialogForm::OkClick(TObject*) {
  if (Accept()) SetModalResult(mrOk);
}

// Checks the name box and fills Chosen; true means that the form may close. False keeps it open,
// because a check failed or because the text was a folder or pattern that only changed the list.
// Chosen is filled at the very end, so a refusal half way leaves it empty.
bool TFileDialogForm::Accept() {
  Chosen.clear();
  std::vector<std::string> Names = SplitNames(edName->GetText());
  if (Names.empty()) return false;
  // A name shown with '?' is the file it stands for, not a pattern.
  for (std::string& N : Names) N = RealName(N);
  if (Names.size() == 1) {
    const std::string& N = Names[0];
    const std::string Full = Absolute(FFolder, N);
    if (IsFolder(Full)) {
      if (!SetFolder(Full))
        MessageBox(GetHandle(), Fill(kp::itFolderUnreadable, klv::platform::FileNameShown(Full)).c_str(),
                   GetCaption().c_str(), MB_OK);
      edName->SetText("");
      return false;
    }
    // A pattern lists by it instead of choosing.
    if (N.find_first_of("*?") != std::string::npos) {
      // The pattern becomes a filter of its own: typed with two filters present, it is the third
      // and FilterIndex becomes 2. SetFolder on the same folder then refreshes both the filter box
      // and the list.
      Filters.emplace_back(N, N);
      FilterIndex = int32_t(Filters.size()) - 1;
      SetFolder(FFolder);
      return false;
    }
  }
  if (Names.size() > 1 && !MultiSelect) return false;
  std::vector<std::string> Out;
  for (std::string N : Names) {
    // Added before the checks, so that they look at the final name: with "htm" as default, "page"
    // becomes "page.htm" and "page.txt" stays.
    if (FSave && !DefaultExt.empty() && ExtractFileExt(N).empty()) N += "." + DefaultExt;
    const std::string Full = Absolute(FFolder, N);
    if (MustExist && !Exists(Full)) {
      MessageBox(GetHandle(), Fill(kp::itFileNotFound, klv::platform::FileNameShown(Full)).c_str(),
                 GetCaption().c_str(), MB_OK | MB_ICONWARNING);
      return false;
    }
    // A file to be saved need not exist, but its folder must; the message names the folder.
    if (FSave && !IsFolder(ExtractFileDir(Full))) {
      MessageBox(GetHandle(), Fill(kp::itFileNotFound, klv::platform::FileNameShown(ExtractFileDir(Full))).c_str(),
                 GetCaption().c_str(), MB_OK | MB_ICONWARNING);
      return false;
    }
    // The question is asked only for an existing name, and any answer but Yes returns to the
    // dialog.
    if (OverwritePrompt && Exists(Full) &&
        MessageBox(GetHandle(), Fill(kp::itFileExistsReplace, klv::platform::FileNameShown(Full)).c_str(),
                   GetCaption().c_str(), MB_YESNO | MB_ICONWARNING) != IDYES)
      return false;
    Out.push_back(Full);
  }
  Chosen = std::move(Out);
  return true;
}

// ---------------------------------------------------------------------------------------

TOpenDialog::TOpenDialog(TComponent* AOwner) : TComponent(AOwner), FFiles(new TStringList) {}
TOpenDialog::~TOpenDialog() = default;

// The dialog keeps ownership, and a successful Execute refills this list, so copy the names that
// must last longer.
TStrings* TOpenDialog::GetFiles() const { return FFiles.get(); }

// Files, file name and filter index are replaced only on success; after a cancel or an error they
// keep their former values.
bool TOpenDialog::Execute() {
  EnsureProvider();
  // "a|b|c|d" into "a\0b\0c\0d\0\0".
  std::string Filter;
  if (!FFilter.empty()) {
    Filter = FFilter;
    std::replace(Filter.begin(), Filter.end(), '|', '\0');
    Filter += std::string(2, '\0');
  }
  // Carries the preset name in and the result out. It is zeroed and at most 65535 of its 65536
  // bytes are copied into, so the preset ends in a NUL; any offset into it fits a WORD.
  std::vector<char> Buffer(size_t(1) << 16, '\0');
  std::memcpy(Buffer.data(), FFileName.data(), std::min(FFileName.size(), Buffer.size() - 1));
  OPENFILENAMEA Ofn;
  Ofn.hwndOwner = Application && Application->GetMainForm() ? Application->GetMainForm()->GetHandle() : nullptr;
  // These pointers borrow from Filter and the dialog's own strings, which must stay unchanged
  // until the call returns. An empty string is passed as null, so that ShowFileDialog uses its own
  // default.
  Ofn.lpstrFilter = Filter.empty() ? nullptr : Filter.c_str();
  Ofn.nFilterIndex = DWORD(std::max(FFilterIndex, 0));
  Ofn.lpstrFile = Buffer.data();
  Ofn.nMaxFile = DWORD(Buffer.size());
  Ofn.lpstrInitialDir = FInitialDir.empty() ? nullptr : FInitialDir.c_str();
  Ofn.lpstrTitle = FTitle.empty() ? nullptr : FTitle.c_str();
  Ofn.lpstrDefExt = FDefaultExt.empty() ? nullptr : FDefaultExt.c_str();
  struct Flag {
    TOpenOption Option;
    DWORD Bit;
  } const Flags[] = {{ofReadOnly, OFN_READONLY},
                     {ofOverwritePrompt, OFN_OVERWRITEPROMPT},
                     {ofHideReadOnly, OFN_HIDEREADONLY},
                     {ofNoChangeDir, OFN_NOCHANGEDIR},
                     {ofNoValidate, OFN_NOVALIDATE},
                     {ofAllowMultiSelect, OFN_ALLOWMULTISELECT},
                     {ofPathMustExist, OFN_PATHMUSTEXIST},
                     {ofFileMustExist, OFN_FILEMUSTEXIST},
                     {ofCreatePrompt, OFN_CREATEPROMPT},
                     {ofEnableSizing, OFN_ENABLESIZING},
                     {ofForceShowHidden, OFN_FORCESHOWHIDDEN}};
  Ofn.Flags = OFN_EXPLORER;
  for (const Flag& F : Flags)
    if (FOptions.Contains(F.Option)) Ofn.Flags |= F.Bit;
  const BOOL Ok = IsSave() ? GetSaveFileName(&Ofn) : GetOpenFileName(&Ofn);
  if (!Ok) return false;
  FFiles->Clear();
  const char* P = Buffer.data();
  const std::string First = P;
  P += First.size() + 1;
  // A NUL right after the first string means one full name. Otherwise the first string is the
  // folder: "/docs", "a.htm", "b.htm" gives "/docs/a.htm" and "/docs/b.htm".
  if (!*P) {
    FFiles->Add(First);
  } else {
    for (; *P; P += std::strlen(P) + 1) FFiles->Add(IncludeTrailingPathDelimiter(First) + P);
  }
  FFileName = FFiles->Get(0);
  FFilterIndex = int32_t(Ofn.nFilterIndex);
  return true;
}
