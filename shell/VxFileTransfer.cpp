// The explorer's file commands (shell/VxFileTransfer.h): the clipboard's file lists, the
// questions before and during an operation, and the worker that runs it with its
// progress window.
#include "shell/VxFileTransfer.h"

#include <memory>
#include <mutex>

#include "classlib/ExtCtrls.h"
#include "classlib/Forms.h"
#include "classlib/Menus.h"
#include "classlib/StdCtrls.h"
#include "classlib/Threads.h"
#include "platform/CodePages.h"
#include "platform/FileClipboard.h"
#include "platform/win32_user.h"

namespace {

// Copied into each request by StartJob, so a change applies to operations started later and not to
// running ones.
std::string gTrashRoot;
// Not owned. While null, Prompts() falls back to the program's own dialogs.
TFileTransferPrompts* gPrompts = nullptr;
// A plain int without a lock: Finished lowers it on the window thread, so jobs have to be created
// on that thread too.
int gRunning = 0;

// A native name as the program's 8-bit texts show it; characters Windows-1251 lacks
// become "?" (the name is only shown, never used to find the file).
std::string Shown(const std::string& Utf8) {
  // The whole name is tried first. If that fails it is converted one UTF-16 unit at a time, so a
  // single foreign character costs one "?" and the rest stays readable. A name that is not even
  // valid UTF-8 leaves W empty and is shown as a lone "?".
  if (auto A = klv::platform::Utf8ToCp1251(Utf8)) return *A;
  const std::u16string W = klv::platform::Utf8ToUtf16(Utf8).value_or(std::u16string());
  std::string Out;
  for (char16_t C : W) Out += klv::platform::Utf16ToCp1251(std::u16string_view(&C, 1)).value_or("?");
  return W.empty() ? std::string("?") : Out;
}

// The dialog for a name that is taken.
class TFileConflictForm : public TForm {
 public:
  // Each button ends the dialog with its own modal result, which TDialogPrompts::AskConflict turns
  // into an answer. A button added here needs a branch there, or it will count as Cancel.
  TFileConflictForm(const std::string& Source, const std::string& Target) : TForm(nullptr) {
    SetCaption("File exists");
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 460, 170);
    auto* Text = new TLabel(this);
    Text->SetParent(this);
    Text->SetBounds(12, 10, 436, 56);
    Text->SetWordWrap(true);
    Text->SetCaption("\"" + Shown(PathBaseName(Target)) + "\" already exists in " + Shown(PathFolder(Target)) +
                     ".\nWhat should happen to the one from " + Shown(PathFolder(Source)) + "?");
    All = new TCheckBox(this);
    All->SetParent(this);
    All->SetBounds(12, 72, 436, 20);
    All->SetCaption("Do the same for the other items");
    struct B {
      const char* Caption;
      TModalResult Result;
    } Buttons[] = {{"&Replace", mrYes}, {"&Skip", mrNo}, {"&Keep both", mrRetry}, {"Cancel", mrCancel}};
    // Four buttons of 100 with gaps of 10 start at 12, 122, 232 and 342; the last ends at 442,
    // inside the form's width of 460.
    int X = 12;
    for (const B& Bt : Buttons) {
      auto* Button = new TButton(this);
      Button->SetParent(this);
      Button->SetBounds(X, 104, 100, 25);
      Button->SetCaption(Bt.Caption);
      Button->SetModalResult(Bt.Result);
      // Enter picks "Keep both", the answer that neither overwrites nor leaves out anything;
      // Escape picks Cancel.
      if (Bt.Result == mrRetry) Button->SetDefault(true);
      if (Bt.Result == mrCancel) Button->SetCancel(true);
      X += 110;
    }
  }
  // Read by AskConflict after the dialog has closed, so the form must still exist then.
  TCheckBox* All;
};

// The program's own dialogs.
class TDialogPrompts : public TFileTransferPrompts {
 public:
  // A single item is named, several are counted: three paths give "3 items". The caller has
  // already turned away an empty list.
  bool ConfirmDelete(HWND Owner, const std::vector<std::string>& Paths, bool ForGood) override {
    const std::string What =
        Paths.size() == 1 ? "\"" + Shown(PathBaseName(Paths[0])) + "\"" : std::to_string(Paths.size()) + " items";
    const std::string Text =
        ForGood ? "Delete " + What + " for good?\nThis cannot be undone." : "Move " + What + " to the Trash?";
    // Deleting for good makes No the default button, so a hasty Enter deletes nothing. For the
    // Trash, which can be undone, Yes stays the default.
    return MessageBox(Owner, Text.c_str(), ForGood ? "Delete" : "Move to Trash",
                      MB_YESNO | MB_ICONQUESTION | (ForGood ? MB_DEFBUTTON2 : 0)) == IDYES;
  }
  TFileOpChoice AskConflict(HWND, const std::string& Source, const std::string& Target) override {
    std::unique_ptr<TFileConflictForm> F(new TFileConflictForm(Source, Target));
    const TModalResult R = F->ShowModal();
    TFileOpChoice C;
    C.ForAll = F->All->GetChecked();
    // Any other result, such as closing the dialog by its frame, falls through to Cancel and stops
    // the operation.
    C.Answer = R == mrYes     ? TFileOpAnswer::Replace
               : R == mrNo    ? TFileOpAnswer::Skip
               : R == mrRetry ? TFileOpAnswer::KeepBoth
                              : TFileOpAnswer::Cancel;
    return C;
  }
  // ForAll is false in every answer, so the operation asks again for each further item the Trash
  // cannot take. No is the default button and keeps the item.
  TFileOpChoice AskDeleteForGood(HWND Owner, const std::string& Path, const std::string& Reason) override {
    const std::string Text = "\"" + Shown(PathBaseName(Path)) + "\" cannot be moved to the Trash: " + Shown(Reason) +
                             ".\nDelete it for good?";
    const int R = MessageBox(Owner, Text.c_str(), "Move to Trash", MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON2);
    return {R == IDYES ? TFileOpAnswer::Replace : R == IDNO ? TFileOpAnswer::Skip : TFileOpAnswer::Cancel, false};
  }
  // Shows ten failures at most, to keep the box on the screen: with 13 of them, ten lines and "...
  // and 3 more" appear.
  void ReportFailures(HWND Owner, const std::vector<std::string>& Failed) override {
    std::string Text;
    const size_t Shown10 = std::min<size_t>(Failed.size(), 10);
    for (size_t I = 0; I < Shown10; ++I) Text += Shown(Failed[I]) + "\n";
    if (Failed.size() > Shown10) Text += "... and " + std::to_string(Failed.size() - Shown10) + " more\n";
    MessageBox(Owner, Text.c_str(), "Some items could not be handled", MB_OK | MB_ICONERROR);
  }
  uint32_t AskDropEffect(HWND, POINT Screen, uint32_t Allowed) override {
    std::unique_ptr<TPopupMenu> Menu(new TPopupMenu(nullptr));
    struct Item {
      const char* Caption;
      uint32_t Effect;
    } Items[] = {{"&Copy here", fteCopy}, {"&Move here", fteMove}, {"&Link here", fteLink}};
    for (const Item& I : Items) {
      if (!(Allowed & I.Effect)) continue;
      auto* M = new TMenuItem(Menu.get());
      M->SetCaption(I.Caption);
      // The tag carries the effect from the menu item to the return below.
      M->SetTag(I.Effect);
      Menu->GetItems()->Add(M);
    }
    auto* Sep = new TMenuItem(Menu.get());
    Sep->SetCaption("-");
    Menu->GetItems()->Add(Sep);
    auto* Cancel = new TMenuItem(Menu.get());
    Cancel->SetCaption("Cancel");
    Menu->GetItems()->Add(Cancel);
    TMenuItem* Chosen = Menu->Popup(Screen.x, Screen.y);
    // A null item means the menu was closed without a choice. The tag is read while Menu still
    // exists, since the items belong to it.
    return Chosen ? uint32_t(Chosen->GetTag()) : fteNone;
  }
};

// Looked up anew at each question, so replaced prompts also take effect for an operation that is
// already running. The dialogs object is made at the first call.
TFileTransferPrompts& Prompts() {
  static TDialogPrompts Dialogs;
  return gPrompts ? *gPrompts : Dialogs;
}

// The window an operation shows once it runs longer than a moment.
class TFileProgressForm : public TForm {
 public:
  explicit TFileProgressForm(const std::string& Caption, std::function<void()> OnCancel) : TForm(nullptr) {
    SetCaption(Caption);
    SetBorderStyle(bsDialog);
    SetPosition(poScreenCenter);
    SetBounds(0, 0, 420, 130);
    Item = new TLabel(this);
    Item->SetParent(this);
    Item->SetBounds(12, 10, 396, 18);
    Bar = new TProgressBar(this);
    Bar->SetParent(this);
    Bar->SetBounds(12, 34, 396, 18);
    // Thousandths of the whole; TimerTick scales its fraction to this range.
    Bar->SetRange(0, 1000);
    auto* Cancel = new TButton(this);
    Cancel->SetParent(this);
    Cancel->SetBounds(308, 64, 100, 25);
    Cancel->SetCaption("Cancel");
    Cancel->SetCancel(true);
    Cancel->OnClick = [OnCancel](TObject*) { OnCancel(); };
    // Closing the window is treated as pressing Cancel. The window stays until the worker has
    // really stopped, when Finished destroys it.
    OnCloseQuery = [OnCancel](TObject*, bool& CanClose) {
      OnCancel();
      CanClose = false;  // closes when the worker has stopped
    };
  }
  TLabel* Item;
  TProgressBar* Bar;
};

// One running operation: the worker thread, its questions (asked on the window thread)
// and the progress window.
class TFileTransferJob : public TThread, public TFileOpCallbacks {
 public:
  TFileTransferJob(HWND Owner, TFileOpRequest Request, TFileTransferDone Done)
      : TThread(true), FOwner(Owner), FOperation(std::move(Request), *this), FDone(std::move(Done)) {
    // The thread is created suspended, so all of this is in place before Execute can run. The
    // object frees itself after its end; nobody else deletes it.
    SetFreeOnTerminate(true);
    OnTerminate = [this](TObject*) { Finished(); };
    FTimer = std::make_unique<TTimer>(nullptr);
    // The first tick comes after this delay, and the window is made by that tick. An operation
    // that ends sooner never shows one.
    FTimer->SetInterval(kFileTransferProgressDelayMs);
    FTimer->SetOnTimer([this](TObject*) { TimerTick(); });
    FTimer->SetEnabled(true);
    ++gRunning;
  }

 protected:
  void Execute() override { FOperation.Run(); }

  TFileOpChoice AskConflict(const std::string& Source, const std::string& Target) override {
    TFileOpChoice C;
    // Synchronize holds the worker until the window thread has run the question, so the lambda may
    // use C and the paths by reference. The operation stands still while the user thinks.
    Synchronize([&] { C = Prompts().AskConflict(FOwner, Source, Target); });
    return C;
  }
  TFileOpChoice AskDeleteForGood(const std::string& Path, const std::string& Reason) override {
    TFileOpChoice C;
    Synchronize([&] { C = Prompts().AskDeleteForGood(FOwner, Path, Reason); });
    return C;
  }
  // Called on the worker. It just stores the latest state for TimerTick, so frequent reports cost
  // a copy under the lock and no drawing.
  void Progress(const TFileOpProgress& P) override {
    std::lock_guard<std::mutex> Lock(FProgressLock);
    FProgress = P;
  }

 private:
  std::string Caption() const {
    switch (FOperation.Request().Kind) {
      case TFileOpKind::Copy: return "Copying";
      case TFileOpKind::Move: return "Moving";
      case TFileOpKind::Link: return "Linking";
      case TFileOpKind::Trash: return "Moving to the Trash";
      case TFileOpKind::DeleteForGood: return "Deleting";
    }
    return {};
  }

  // Runs on the window thread. The first tick makes the window and shortens the interval to 100
  // ms; later ones just refresh it.
  void TimerTick() {
    if (!FWindow) {
      // The lambda holds a bare pointer to the job, which works because Finished destroys the
      // window before the job goes. Cancel does no more than set an atomic flag, so it may be
      // called from here while the worker runs.
      FWindow = std::make_unique<TFileProgressForm>(Caption(), [this] { FOperation.Cancel(); });
      FWindow->Show();
      FTimer->SetInterval(100);
    }
    TFileOpProgress P;
    {
      std::lock_guard<std::mutex> Lock(FProgressLock);
      // Copied out in a scope of its own, so the worker does not wait for the lock while the
      // controls are being updated.
      P = FProgress;
    }
    FWindow->Item->SetCaption(Shown(PathBaseName(P.Current)));
    // Bytes are used when their total is known, else items, else the bar stays at 0. For example 3
    // of 12 million bytes give 0.25 and position 250, as does 1 of 4 items. The tests for zero
    // also prevent a division by it.
    const double Part = P.BytesTotal   ? double(P.BytesDone) / double(P.BytesTotal)
                        : P.ItemsTotal ? double(P.ItemsDone) / double(P.ItemsTotal)
                                       : 0.0;
    FWindow->Bar->SetPosition(int32_t(Part * 1000));
  }

  // On the window thread once the worker ended.
  void Finished() {
    // Lowered before anything else, so code called from FDone or the message below no longer
    // counts this job as running.
    --gRunning;
    // The timer goes before the window, and both before the failure box. That box handles messages
    // while it is open, and a tick arriving then would create the window again.
    FTimer.reset();
    FWindow.reset();
    const TFileTransferOutcome& Out = FOperation.Outcome();
    if (!Out.Failed.empty()) Prompts().ReportFailures(FOwner, Out.Failed);
    if (FDone) FDone(Out);
    // The owner may have been closed while the worker ran. SendMessage returns after the handler
    // is done, which it must: both parameters point into this job, so a receiver has to copy what
    // it wants to keep.
    if (FOwner && IsWindow(FOwner))
      SendMessage(FOwner, WM_FILETRANSFERDONE, reinterpret_cast<WPARAM>(&FOperation.Request()),
                  reinterpret_cast<LPARAM>(&Out));
  }

  HWND FOwner;
  TFileOperation FOperation;
  TFileTransferDone FDone;
  // Guards FProgress, which the worker writes and the window thread reads.
  std::mutex FProgressLock;
  TFileOpProgress FProgress;
  std::unique_ptr<TTimer> FTimer;
  std::unique_ptr<TFileProgressForm> FWindow;
};

// True means that the operation has started, not that it succeeded; the result comes later through
// Done and the message to Owner. With no paths it returns false, and Done is not called.
bool StartJob(HWND Owner, TFileOpKind Kind, const std::vector<std::string>& Paths, const std::string& Target,
              TFileTransferDone Done) {
  if (Paths.empty()) return false;
  TFileOpRequest R;
  R.Kind = Kind;
  R.Sources = Paths;
  R.TargetFolder = Target;
  R.TrashRoot = gTrashRoot;
  // No delete follows: the job frees itself, and Job must not be touched after Start.
  auto* Job = new TFileTransferJob(Owner, std::move(R), std::move(Done));
  Job->Start();
  return true;
}

// When several bits are set, Move wins over Link and Link over Copy. Whatever has neither of the
// first two becomes Copy, so callers have to sort out fteNone beforehand.
TFileOpKind KindOfEffect(uint32_t Effect) {
  if (Effect & fteMove) return TFileOpKind::Move;
  if (Effect & fteLink) return TFileOpKind::Link;
  return TFileOpKind::Copy;
}

}  // namespace

// Returns the former prompts so that the caller can put them back. The object is not copied and
// has to live as long as it is set; null brings back the dialogs.
TFileTransferPrompts* SetFileTransferPrompts(TFileTransferPrompts* P) {
  TFileTransferPrompts* Old = gPrompts;
  gPrompts = P;
  return Old;
}

void SetFileTransferTrashRoot(const std::string& Root) { gTrashRoot = Root; }
int FileTransfersRunning() { return gRunning; }

// Leaves out null entries, items that are not files, names that cannot be converted and paths that
// are not absolute. The result may be shorter than the input or empty, so positions in the two
// lists do not correspond.
std::vector<std::string> FileTransferPathsOf(const TNamespaceArray& Namespaces) {
  std::vector<std::string> Paths;
  for (TNamespace* NS : Namespaces) {
    if (!NS || !NS->IsFileSystem()) continue;
    auto Path = klv::platform::Utf16ToUtf8(NS->NameForParsing());
    if (Path && !Path->empty() && (*Path)[0] == '/') Paths.push_back(*Path);
  }
  return Paths;
}

bool FileTransferCopy(HWND Owner, const std::vector<std::string>& Paths) {
  return klv::platform::SetClipboardFiles(Owner, Paths, false);
}

// Marks the files as cut and leaves them where they are; the move happens when they are pasted.
bool FileTransferCut(HWND Owner, const std::vector<std::string>& Paths) {
  return klv::platform::SetClipboardFiles(Owner, Paths, true);
}

bool FileTransferCanPaste() {
  klv::platform::ClipboardFiles F;
  return klv::platform::GetClipboardFiles(F);
}

bool FileTransferPaste(HWND Owner, const std::string& TargetFolder, TFileTransferDone Done) {
  klv::platform::ClipboardFiles F;
  if (!klv::platform::GetClipboardFiles(F)) return false;
  // Copied files stay on the clipboard, so they can be pasted any number of times.
  if (!F.Cut) return StartJob(Owner, TFileOpKind::Copy, F.Paths, TargetFolder, std::move(Done));
  // A cut that moved is gone from the clipboard: it cannot be pasted twice.
  return StartJob(Owner, TFileOpKind::Move, F.Paths, TargetFolder,
                  [Owner, Paths = F.Paths, Done = std::move(Done)](const TFileTransferOutcome& Out) {
                    // The cut is cleared when the run was not cancelled and at least one item
                    // moved: two moved and one failed clears it, while a cancel after the first
                    // keeps it. Paths is the lambda's own copy, since F is gone by the time the
                    // worker ends.
                    if (!Out.Cancelled && !Out.Done.empty()) klv::platform::ClearClipboardCut(Owner, Paths);
                    if (Done) Done(Out);
                  });
}

bool FileTransferDrop(HWND Owner, const std::vector<std::string>& Paths, const std::string& TargetFolder,
                      uint32_t Effect, TFileTransferDone Done) {
  if (Effect == fteNone) return false;
  return StartJob(Owner, KindOfEffect(Effect), Paths, TargetFolder, std::move(Done));
}

// Bit 1 of ShiftState is Shift and bit 4 is Ctrl, so 5 asks for a link, 4 for a copy and 1 for a
// move. Without keys the mounts decide.
uint32_t FileTransferDefaultEffect(const std::vector<std::string>& Paths, const std::string& TargetFolder,
                                   uint32_t ShiftState, uint32_t Allowed) {
  const bool Shift = ShiftState & 1, Ctrl = ShiftState & 4;
  uint32_t Effect;
  if (Ctrl && Shift) {
    Effect = fteLink;
  } else if (Ctrl) {
    Effect = fteCopy;
  } else if (Shift) {
    Effect = fteMove;
  } else {
    const uint64_t Target = DeviceOfPath(TargetFolder);
    // A target whose device is unknown (0) gives a copy, which leaves the sources in place. One
    // source on another mount is enough to make the whole drop a copy.
    bool Same = Target != 0;
    for (const std::string& P : Paths) Same = Same && DeviceOfPath(P) == Target;
    Effect = Same ? fteMove : fteCopy;
  }
  // Shift with a source that allows just copy and link asks for a move, fails here and gets
  // fteCopy from the loop below.
  if (Effect & Allowed) return Effect;
  // Keys that ask for what the source does not allow: the first effect it does.
  for (uint32_t E : {uint32_t(fteCopy), uint32_t(fteMove), uint32_t(fteLink)})
    if (Allowed & E) return E;
  return fteNone;
}

uint32_t FileTransferAskDropEffect(HWND Owner, POINT Screen, uint32_t Allowed) {
  // The mask keeps the prompts from returning an effect the source does not allow: a move chosen
  // where copy alone is allowed comes out as no effect.
  return Prompts().AskDropEffect(Owner, Screen, Allowed) & Allowed;
}

bool FileTransferLink(HWND Owner, const std::vector<std::string>& Paths, const std::string& TargetFolder,
                      TFileTransferDone Done) {
  return StartJob(Owner, TFileOpKind::Link, Paths, TargetFolder, std::move(Done));
}

// The question comes first and on the caller's thread. An empty list and a No both return false
// with nothing started and Done not called.
bool FileTransferDelete(HWND Owner, const std::vector<std::string>& Paths, bool ForGood, TFileTransferDone Done) {
  if (Paths.empty() || !Prompts().ConfirmDelete(Owner, Paths, ForGood)) return false;
  return StartJob(Owner, ForGood ? TFileOpKind::DeleteForGood : TFileOpKind::Trash, Paths, {}, std::move(Done));
}
