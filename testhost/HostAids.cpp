// The editing aids on the host's documents (see HostAids.h).
#include "testhost/HostAids.h"

#include <cstdio>
#include <memory>

#include "aids/CodeExplorerScan.h"
#include "aids/CodeExplorerTree.h"
#include "aids/CompletionContext.h"
#include "aids/CompletionLists.h"
#include "aids/ParamHints.h"
#include "aids/RefKinds.h"
#include "appbase/uFuncs.h"
#include "classlib/ExtCtrls.h"
#include "classlib/SysUtils.h"
#include "editor/KlvCompletionProposal.h"
#include "platform/Keyboard.h"
#include "refbase/uBase.h"

namespace klv::app {

namespace {

// Gives a host window's web documents code completion, parameter hints, F1 descriptions and a
// background scan. HostAidsActivated finds or makes the one THostAids by name, moves the editor
// over from the word list and makes it the active document. Key presses and activations wake the
// scanner thread, which asks GetActiveDocument for text and delivers its result through TakeTree
// into Explorer, the model both popups read. KeyDown also stores the last key, which Execute needs
// later to decide about the popup. The reference tables are filled once per process, before the
// first completion lists are built.
void FillReferenceTablesOnce() {
  static bool Filled = false;
  if (Filled) return;
  Filled = true;
  FillAllReferenceTables();
}

// Editor text and reference texts are Cp1251 bytes; the report lines go out as UTF-8.
std::string Utf8(const std::string& S) { return klv::classlib::Cp1251ToUtf8(S); }

// Documents above this size are not scanned by the host.
constexpr int64_t kMaxScannedBytes = 2 << 20;

class THostAids : public TComponent, public klv::aids::ICodeExplorerHost {
  KLV_CLASS(THostAids, TComponent)
 public:
  THostAids(TWinControl* Host, bool Report) : TComponent(Host), FReport(Report) {
    // FindAids looks this name up; without it each activation would build another set of aids.
    SetName("HostAids");
    FillReferenceTablesOnce();
    KlvCP = new TKlvCompletionProposal(this);
    SetupKlvCP(KlvCP);
    AddGlobalCompletionItems(KlvCP);
    KlvCPParams = new TKlvCompletionProposal(this);
    SetupKlvCPParams(KlvCPParams);
    Lists.InitCompletion(KlvCP, KlvCPParams);
    KlvCP->OnExecute = MakeEvent(this, &THostAids::Execute);
    KlvCP->OnShow = MakeEvent(this, &THostAids::Shown);
    KlvCP->OnAfterCodeCompletion = MakeEvent(this, &THostAids::Accepted);
    KlvCPParams->OnExecute = MakeEvent(this, &THostAids::ParamsExecute);
    KlvCPParams->OnShow = MakeEvent(this, &THostAids::HintShown);
    Panel = new TPanel(this);
    Panel->SetParent(Host);
    Panel->SetAlign(alBottom);
    Panel->SetHeight(40);
    Panel->SetAlignment(taLeftJustify);
    Panel->SetVisible(false);
    Thread = new klv::aids::TCodeExplorerThread(this, false);
  }
  // The popups and the panel have this component as their owner, so only the thread needs ending
  // here.
  ~THostAids() override {
    if (Thread) {
      Thread->ShutDown();
      // Cleared before the free: a document freed later must not wake a freed thread.
      auto* T = Thread;
      Thread = nullptr;
      TObject::Free(T);
    }
  }

  void Attach(TKlvEdit* Edit) {
    KlvCP->AddEditor(Edit);
    KlvCPParams->AddEditor(Edit);
    Edit->AddKeyDownHandler(MakeEvent(this, &THostAids::KeyDown));
    // Asks for the opRemove call in Notification, which keeps Active from dangling once the editor
    // is destroyed.
    Edit->FreeNotification(this);
  }
  // A null Edit means that no document is served; the thread is woken then too, so that it sees
  // the change.
  void Activate(TKlvEdit* Edit, const std::string& FileName) {
    Active = Edit;
    ActiveName = FileName;
    if (Thread) Thread->Wake();
  }

  // ICodeExplorerHost, on the window thread.
  const TKlvEditStringList* GetActiveDocument(std::string& Key) override {
    if (!Active) return nullptr;
    // The scan works on its own copy; the host keeps a big document to one copy (its
    // memory budget is three times the text), so such a document gets no findings.
    const TKlvEditStringList* Lines = Active->GetLines();
    // The size limit is 2 << 20 = 2097152: a document of exactly that size is still scanned, one
    // more is not. Key stays untouched when null is returned.
    if (Lines->GetCharIndexOfLine(Lines->GetCount()) > kMaxScannedBytes) return nullptr;
    Key = ActiveName;
    return Lines;
  }
  // Prepared is given up to Explorer, so the count is read from Explorer afterwards. The cancel
  // flag is not consulted.
  void TakeTree(klv::aids::TCodeExplorerModel& Prepared, bool CollapseCats, const std::atomic<bool>&) override {
    Explorer.TakeOver(std::move(Prepared), CollapseCats);
    if (FReport) {
      std::printf("explorer entries %d\n", int(Explorer.EntryCount()));
      std::fflush(stdout);
    }
  }

  klv::aids::TCodeExplorerModel* ShownModel() override { return &Explorer; }

  int32_t EntryCount() const { return Explorer.EntryCount(); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    // Only the active editor matters here. ActiveName may stay stale, since GetActiveDocument
    // tests Active first.
    if (Operation == opRemove && AComponent == Active) {
      Active = nullptr;
      if (Thread) Thread->Wake();
    }
  }

 private:
  void KeyDown(TObject*, uint16_t& Key, TShiftState Shift) {
    if (Key == VK_F1 && Shift == TShiftState{}) {
      // The completion's own editor comes first, the active document second. With neither, F1 is
      // still consumed.
      if (auto* E = KlvCP->GetActiveEditor() ? KlvCP->GetActiveEditor() : Active) Describe(E->GetWordAtCaret());
      Key = 0;
      return;
    }
    // Modifier presses are left out: for Ctrl+Space the Ctrl press comes first and is skipped,
    // then Space is stored together with its Ctrl state for Execute.
    if (Key != VK_SHIFT && Key != VK_CONTROL && Key != VK_MENU) {
      LastKey = Key;
      LastShift = Shift;
    }
    // The scan takes its copy after the key has been handled.
    if (Thread) Thread->Wake();
  }

  // Tries the reference kinds from 1 to 36 and stops at the first with a description, so a word
  // known to several kinds shows the lowest. With no match the caption is empty and the panel
  // hides.
  void Describe(const std::string& Word) {
    std::string Shown;
    for (int32_t Kind = 1; Kind <= 36 && Shown.empty(); ++Kind) {
      if (!::IsReferenceKind(Kind)) continue;
      // Fresh for each kind, so nothing left by one lookup shows up in the next.
      std::string Caption, Name, Description;
      TColor Color = clNone;
      ::DescribeReferenceItem(Word, Caption, Name, Color, Kind, false, Description);
      if (!Description.empty()) Shown = Caption + ": " + Name + "  " + TextToOneLine(Description);
    }
    Panel->SetCaption(Shown);
    Panel->SetVisible(!Shown.empty());
    if (FReport) {
      std::printf("describe %s: %s\n", Utf8(Word).c_str(), Utf8(Shown).c_str());
      std::fflush(stdout);
    }
  }

  void Execute(KlvCompletionType, TObject*, std::string& Typed, int32_t&, int32_t&, bool& CanExecute) {
    klv::aids::CompletionExecute(KlvCP, Lists, &Explorer, LastKey, LastShift, Typed, CanExecute);
    // The tag is worked out only for the report line that Shown prints.
    if (FReport && KlvCP->GetActiveEditor()) {
      klv::aids::TEditContextSource Src(KlvCP->GetActiveEditor());
      LastTag = klv::aids::FindTagContext(Src.LineBeforeCaret());
    }
  }
  void Shown(TObject*) {
    if (!FReport) return;
    TStringList* Items = KlvCP->GetInsertList();
    std::string First;
    // Each item brings its own leading space, hence "first%s" below: items a, b, c, d print as "4
    // items" and "first a b c".
    for (int32_t I = 0; I < Items->GetCount() && I < 3; ++I) First += " " + Utf8(Items->Get(I));
    std::printf("aids shown %d items tag=%s first%s\n", int(Items->GetCount()), LastTag.c_str(), First.c_str());
    std::fflush(stdout);
  }
  void Accepted(TObject*, const std::string& Value, TShiftState, int32_t, char) {
    // Runs before the report, so the printed line and caret already include its edits.
    if (auto* E = KlvCP->GetActiveEditor()) klv::aids::AfterCodeCompletion(E, Value);
    if (FReport) {
      auto* E = KlvCP->GetActiveEditor();
      std::printf("aids accepted %s line %s caret %d\n", Utf8(Value).c_str(), E ? Utf8(E->GetLineText()).c_str() : "",
                  E ? int(E->GetCaretX()) : 0);
      std::fflush(stdout);
    }
  }
  void ParamsExecute(KlvCompletionType, TObject*, std::string&, int32_t&, int32_t&, bool& CanExecute) {
    // The qualified name reaches the free function; unqualified, it would find this method.
    klv::aids::ParamsExecute(KlvCPParams, Lists.ParamFuncNames(), &Explorer, CanExecute);
  }
  void HintShown(TObject*) {
    if (!FReport) return;
    TStringList* Items = KlvCPParams->GetItemList();
    std::printf("hint shown %s index %d\n", Items->GetCount() ? Utf8(Items->Get(0)).c_str() : "",
                int(KlvCPParams->GetForm()->GetCurrentIndex()));
    std::fflush(stdout);
  }

  bool FReport;
  TCompletionLists Lists;
  klv::aids::TCodeExplorerModel Explorer;
  TKlvCompletionProposal* KlvCP = nullptr;
  TKlvCompletionProposal* KlvCPParams = nullptr;
  TPanel* Panel = nullptr;
  // Null once the destructor has begun to free it, which is why callers test it before Wake.
  klv::aids::TCodeExplorerThread* Thread = nullptr;
  // Not owned; null when no web document is active.
  TKlvEdit* Active = nullptr;
  std::string ActiveName;
  uint16_t LastKey = 0;
  TShiftState LastShift;
  std::string LastTag;
};
KLV_CLASS_IMPL(THostAids)

THostAids* FindAids(TComponent* Host) { return dynamic_cast<THostAids*>(Host->FindComponent("HostAids")); }

}  // namespace

// Only the last extension counts, in any letter case: "INDEX.PHP" is served, "a.php.txt" and a
// name without an extension are not.
bool IsAidsDocument(const std::string& FileName) {
  static const char* const Exts[] = {".php", ".php3", ".php4", ".phtml", ".htm", ".html", ".shtml", ".xhtml",
                                     ".js",  ".css",  ".asp",  ".pl",    ".cgi", ".wml",  ".wrl",   ".vbs"};
  std::string Ext = AnsiLowerCase(ExtractFileExt(FileName));
  for (const char* E : Exts)
    if (Ext == E) return true;
  return false;
}

void HostAidsActivated(TWinControl* Host, TKlvEdit* Edit, const std::string& FileName, bool Report) {
  THostAids* Aids = FindAids(Host);
  if (!IsAidsDocument(FileName)) {
    // Aids that exist let go of the previous document; none are made just for a plain one.
    if (Aids) Aids->Activate(nullptr, "");
    return;
  }
  // Report takes effect only here, when the aids are made; later calls do not change it.
  if (!Aids) Aids = new THostAids(Host, Report);
  // Attach depends on RemoveEditor succeeding, so an editor already moved does not get a second
  // KeyDown handler.
  if (auto* Words = dynamic_cast<TKlvCompletionProposal*>(Host->FindComponent("HostCompletion")))
    if (Words->RemoveEditor(Edit)) Aids->Attach(Edit);
  Aids->Activate(Edit, FileName);
}

// Counts the last tree TakeTree took over, so it can lag behind the text being typed.
int32_t HostAidsEntryCount(TComponent* Host) {
  THostAids* Aids = FindAids(Host);
  return Aids ? Aids->EntryCount() : -1;
}

}  // namespace klv::app
