// The host's command bars.
#include "testhost/HostBars.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

#include "bars/kdBarCategories.h"
#include "bars/kdBarCustForm.h"
#include "lookandfeel/kcPC.h"
#include "bars/kdBarHints.h"
#include "bars/kdBarPopupMenu.h"
#include "bars/kdBarSubItems.h"
#include "classlib/Exceptions.h"
#include "classlib/Forms.h"
#include "classlib/Graphics.h"
#include "classlib/Registry.h"
#include "classlib/Resources.h"
#include "classlib/Scopes.h"
#include "classlib/SysUtils.h"
#include "platform/CodePages.h"

namespace klv::app {

// ---------------------------------------------------------------------------------------
// The main menu bar's items, made from the classlib menu's entries

namespace {
// The index of the manager's category of that name, added at the end when there is none.
int32_t CategoryIndex(TkdBarManager* Manager, const std::string& Name) {
  TStrings* Categories = Manager->Categories();
  const int32_t I = Categories->IndexOf(Name);
  return I >= 0 ? I : Categories->Add(Name);
}
}  // namespace

class THostBars::TMirror : public TComponent {
 public:
  TMirror(TForm* Form, TkdBarManager* Manager) : TComponent(Form), FForm(Form), FManager(Manager) {}
  TMenuItem* Documents = nullptr;
  TkdBarListItem* DocumentList = nullptr;
  // Entries whose place in their menu a bar item of its own takes (the toolbars list,
  // the recent files).
  std::unordered_map<TMenuItem*, TkdBarItem*> StandIns;
  void AddStandIn(TMenuItem* Entry, TkdBarItem* Item) {
    StandIns[Entry] = Item;
    Watch(Entry);
  }

  // A bar sub-item showing the entries of Sources one after the other (a group each).
  TkdBarSubItem* NewSubItem(const std::string& Caption, std::vector<TMenuItem*> Sources) {
    auto* Sub = new TkdBarSubItem(FForm);
    Sub->SetCaption(Caption);
    Sub->OnPopup = [this, Sub](TObject*) { Sync(Sub, true); };
    FSubSources[Sub] = std::move(Sources);
    for (TMenuItem* S : FSubSources[Sub]) Watch(S);
    Sync(Sub, false);
    return Sub;
  }

  // The Customize dialog lists commands by category: a menu's commands under its top-level
  // caption.
  int32_t CategoryOf(TMenuItem* Entry) const {
    TMenuItem* Top = Entry;
    while (Top->GetParent() && Top->GetParent()->GetParent()) Top = Top->GetParent();
    return CategoryIndex(FManager, StripHotkey(Top->GetCaption()));
  }

  TkdBarItem* ItemOf(TMenuItem* Entry) const {
    auto It = FItems.find(Entry);
    return It == FItems.end() ? nullptr : It->second;
  }

  // Brings the sub-item's links and their items in step with its entries; Opening: the
  // entries' own OnClick runs first, as a classlib menu runs it before it opens.
  void Sync(TkdBarSubItem* Sub, bool Opening) {
    auto Found = FSubSources.find(Sub);
    if (Found == FSubSources.end()) return;
    const std::vector<TMenuItem*> Sources = Found->second;
    if (Opening)
      for (TMenuItem* S : Sources)
        if (S->OnClick) S->OnClick(S);
    struct TWanted {
      TkdBarItem* Item;
      bool BeginGroup;
    };
    std::vector<TWanted> Wanted;
    for (size_t I = 0; I < Sources.size(); ++I) {
      TMenuItem* Source = Sources[I];
      bool Group = I > 0;
      if (Source == Documents) {
        SyncDocuments();
        Wanted.push_back({DocumentList, Group});
        continue;
      }
      for (int32_t J = 0; J < Source->GetCount(); ++J) {
        TMenuItem* Entry = Source->GetItem(J);
        if (!Entry->GetVisible()) continue;
        if (Entry->GetCaption() == "-") {
          Group = true;
          continue;
        }
        if (auto Stand = StandIns.find(Entry); Stand != StandIns.end()) {
          Wanted.push_back({Stand->second, Group && !Wanted.empty()});
          Group = false;
          continue;
        }
        Wanted.push_back({ItemFor(Entry, Opening), Group && !Wanted.empty()});
        Group = false;
      }
    }
    TkdBarItemLinks* Links = Sub->ItemLinks();
    bool Same = Links->GetCount() == static_cast<int32_t>(Wanted.size());
    for (int32_t I = 0; Same && I < Links->GetCount(); ++I)
      Same = Links->GetItem(I)->GetItem() == Wanted[size_t(I)].Item;
    if (!Same) {
      Links->Clear();
      for (const TWanted& W : Wanted) Links->Add()->SetItem(W.Item);
    }
    for (int32_t I = 0; I < Links->GetCount(); ++I)
      if (Links->GetItem(I)->GetBeginGroup() != Wanted[size_t(I)].BeginGroup)
        Links->GetItem(I)->SetBeginGroup(Wanted[size_t(I)].BeginGroup);
  }

  void SyncDocuments() {
    if (!Documents || !DocumentList) return;
    TStrings* Items = DocumentList->Items();
    int32_t Checked = -1;
    Items->BeginUpdate();
    Items->Clear();
    for (int32_t I = 0; I < Documents->GetCount(); ++I) {
      Items->Add(Documents->GetItem(I)->GetCaption());
      if (Documents->GetItem(I)->GetChecked()) Checked = I;
    }
    Items->EndUpdate();
    DocumentList->SetItemIndex(Checked);
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation != opRemove) return;
    if (FForm->ComponentState().Contains(csDestroying) || ComponentState().Contains(csDestroying)) {
      // The bar items go with the form.
      FItems.clear();
      FSources.clear();
      FSubSources.clear();
      StandIns.clear();
      Documents = nullptr;
      DocumentList = nullptr;
      return;
    }
    // An editor going takes its context-menu link along (while it is destroyed its type
    // is no longer known: the pointers are only compared).
    if (TkdBarPopupMenuLinks* Links = FManager->GetPopupMenuLinks())
      for (int32_t I = Links->GetCount() - 1; I >= 0; --I)
        if (static_cast<TComponent*>(Links->GetItem(I)->GetControl()) == AComponent) TObject::Free(Links->GetItem(I));
    auto* Entry = static_cast<TMenuItem*>(AComponent);
    if (auto It = FItems.find(Entry); It != FItems.end()) {
      // Its bar item stays the form's, unlinked: a click or shortcut can no longer reach
      // the entry that is gone.
      TkdBarItem* Item = It->second;
      FItems.erase(It);
      FSources.erase(Item);
      Item->SetVisible(ivNever);
      Item->SetShortCut(0);
    }
    for (auto& [Sub, Sources] : FSubSources) std::erase(Sources, Entry);
    StandIns.erase(Entry);
    if (Entry == Documents) Documents = nullptr;
  }

 private:
  void Watch(TMenuItem* Entry) { Entry->FreeNotification(this); }

  // The bar item of an entry, made on first need, its state taken from the entry.
  TkdBarItem* ItemFor(TMenuItem* Entry, bool Opening) {
    const bool Parent = Entry->GetCount() > 0;
    TkdBarItem* Item = ItemOf(Entry);
    if (Item && Parent != (dynamic_cast<TkdBarSubItem*>(Item) != nullptr)) {
      FItems.erase(Entry);
      FSources.erase(Item);
      Item->SetVisible(ivNever);
      Item->SetShortCut(0);
      Item = nullptr;
    }
    if (!Item) {
      if (Parent) {
        Item = NewSubItem(Entry->GetCaption(), {Entry});
      } else {
        auto* B = new TkdBarButton(FForm);
        B->OnClick = [this, B](TObject*) {
          auto It = FSources.find(B);
          if (It == FSources.end()) return;
          // The menus are done with before the command runs: a command that shows a
          // dialog must not leave the menu bar waiting for keys behind it.
          if (TkdBarControl* Bar = FManager->GetKeyboardModeBar()) Bar->LeaveKeyboardMode();
          It->second->Click();
        };
        Item = B;
      }
      FItems[Entry] = Item;
      FSources[Item] = Entry;
      Item->SetCategory(CategoryOf(Entry));
      Watch(Entry);
    } else if (Parent && !Opening) {
      Sync(static_cast<TkdBarSubItem*>(Item), false);
    }
    // Only what changed is set: a change redraws the item's views.
    if (Item->GetCaption() != Entry->GetCaption()) Item->SetCaption(Entry->GetCaption());
    if (Item->GetHint() != Entry->GetHint()) Item->SetHint(Entry->GetHint());
    if (Item->GetEnabled() != Entry->GetEnabled()) Item->SetEnabled(Entry->GetEnabled());
    if (Item->GetShortCut() != Entry->GetShortCut()) Item->SetShortCut(Entry->GetShortCut());
    if (auto* B = dynamic_cast<TkdBarButton*>(Item)) {
      // Once checked, always drawn as a check that follows the entry.
      const bool Check = Entry->GetChecked() || Entry->GetRadioItem() || Entry->GetAutoCheck();
      if (Check && B->GetButtonStyle() != bsChecked) B->SetButtonStyle(bsChecked);
      if (B->GetButtonStyle() == bsChecked && B->GetDown() != Entry->GetChecked()) B->SetDown(Entry->GetChecked());
    }
    return Item;
  }

  TForm* FForm;
  TkdBarManager* FManager;
  std::unordered_map<TMenuItem*, TkdBarItem*> FItems;
  std::unordered_map<TkdBarItem*, TMenuItem*> FSources;
  std::unordered_map<TkdBarSubItem*, std::vector<TMenuItem*>> FSubSources;
};

THostBars::THostBars(TForm* Form, TMainMenu* Menu, const TCommands& Commands, TActiveEditor Active)
    : FForm(Form), FCommands(Commands), FActive(std::move(Active)) {
  Manager = new TkdBarManager(Form);
  Manager->SetName("bmMain");
  // Whole menus: every command shows, none hides behind an expand button.
  Manager->SetMenusShowRecentItemsFirst(false);
  Manager->SetStyle(bmsUseLookAndFeel);
  Manager->GetLookAndFeel()->SetKind(lfStandard);
  Manager->GetLookAndFeel()->SetNativeStyle(true);

  FMirror = new TMirror(Form, Manager);
  FSearch = new TKlvEditSearch(Form);

  // The toolbars' items are named: the stored layout names the items of each bar.
  Standard = Manager->Bars()->Add();
  Standard->SetCaption("Standard");
  btSave = AddButton(Standard, "Save", "KDTOOL_SAVE", Commands.Save, false, "btSave");
  btCut = AddButton(Standard, "Cut", "KDTOOL_CUT", Commands.Cut, true, "btCut");
  AddButton(Standard, "Copy", "KDTOOL_COPY", Commands.Copy, false, "btCopy");
  AddButton(Standard, "Paste", "KDTOOL_PASTE", Commands.Paste, false, "btPaste");
  AddButton(Standard, "Undo", nullptr, Commands.Undo, true, "btUndo");
  AddButton(Standard, "Redo", nullptr, Commands.Redo, false, "btRedo");
  AddButton(Standard, "Replace", nullptr, Commands.Replace, true, "btReplace");
  // Find: Enter looks for the typed text from the caret on.
  cbFind = new TkdBarCombo(Form);
  cbFind->SetName("cbFind");
  cbFind->SetCaption("Find");
  cbFind->SetHint("Find|Finds the text in the document from the caret on (Enter: the next one)");
  cbFind->SetWidth(140);
  cbFind->SetDropDownCount(RecentFindCount);
  cbFind->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState Shift) {
    if (Key != VK_RETURN || !Shift.Empty()) return;
    // The view has put the typed text into the item before the key comes here. The
    // field stays open: Enter again finds the next one, Esc goes back.
    const std::string Text = cbFind->GetText();
    Key = 0;
    FindNext(Text);
  };
  {
    TkdBarItemLink* L = Standard->ItemLinks()->Add();
    L->SetItem(cbFind);
    L->SetBeginGroup(true);
  }
  Standard->SetDockingStyle(dsTop);
  Standard->SetVisible(true);

  Mode = Manager->Bars()->Add();
  Mode->SetCaption("Mode");
  static const char* ModeCaptions[] = {"Normal", "Lines", "Columns"};
  for (int I = 0; I < 3; ++I) {
    static const char* ModeNames[] = {"btNormal", "btLines", "btColumns"};
    TkdBarButton* B = AddButton(Mode, ModeCaptions[I], nullptr, nullptr, false, ModeNames[I]);
    B->SetButtonStyle(bsChecked);
    B->SetGroupIndex(1);
    B->OnClick = [this, I](TObject*) {
      if (TKlvEdit* E = FActive()) E->SetSelectionMode(TKlvSelectionMode(I));
    };
    btModes[I] = B;
  }
  btModes[0]->SetDown(true);
  btWordWrap = AddButton(Mode, "Wrap", nullptr, nullptr, true, "btWordWrap");
  btWordWrap->SetButtonStyle(bsChecked);
  btWordWrap->OnClick = [this](TObject*) {
    if (TKlvEdit* E = FActive()) E->SetWordWrap(btWordWrap->GetDown());
    if (chWordWrap) {
      TScopedValue Updating(FUpdatingGallery, true);
      chWordWrap->SetChecked(btWordWrap->GetDown());
    }
  };
  Mode->SetDockingStyle(dsTop);
  Mode->SetDockedLeft(1000);  // after the Standard toolbar on its row
  Mode->SetVisible(true);
  BuildFormatBar();
  BuildGalleryBar();
  // The toolbars' own items go to the Customize dialog's commands under their bar's name;
  // the manager's first, default category takes the first toolbar's.
  if (Manager->Categories()->GetCount() == 1) Manager->Categories()->Put(0, Standard->GetCaption());
  for (TkdBar* Bar : {Standard, Mode, Format, Gallery}) {
    const int32_t Category = CategoryIndex(Manager, Bar->GetCaption());
    for (int32_t I = 0; I < Bar->ItemLinks()->GetCount(); ++I)
      Bar->ItemLinks()->GetItem(I)->GetItem()->SetCategory(Category);
  }

  // The main menu bar: a bar taking a whole row docked at the top-left goes in a row of
  // its own before the others, so it is the top row of the top dock. Its entries come
  // with BuildMainMenu.
  MainMenu = Manager->Bars()->Add();
  MainMenu->SetCaption("Menu");
  MainMenu->SetIsMainMenu(true);
  MainMenu->SetDockingStyle(dsTop);
  MainMenu->SetVisible(true);

  // View: one checked entry per toolbar.
  miView = new TMenuItem(Form);
  miView->SetCaption("&View");
  Menu->GetItems()->Insert(Menu->GetItems()->GetCount() > 2 ? 2 : Menu->GetItems()->GetCount(), miView);
  auto Toggle = [](TkdBar* Bar, TMenuItem* Item) {
    Bar->SetVisible(!Bar->GetVisible());
    Item->SetChecked(Bar->GetVisible());
  };
  miStandard = new TMenuItem(Form);
  miStandard->SetCaption("&Standard toolbar");
  miStandard->SetChecked(true);
  miStandard->OnClick = [this, Toggle](TObject*) { Toggle(Standard, miStandard); };
  miView->Add(miStandard);
  miMode = new TMenuItem(Form);
  miMode->SetCaption("&Mode toolbar");
  miMode->SetChecked(true);
  miMode->OnClick = [this, Toggle](TObject*) { Toggle(Mode, miMode); };
  miView->Add(miMode);
  // "Style": the bars' drawing style, switched at once.
  miStyle = new TMenuItem(Form);
  miStyle->SetCaption("Style");
  miView->Add(miStyle);
  static const char* StyleCaptions[StyleCount] = {"&Look and feel", "&Standard", "&Enhanced",
                                                  "&Flat",          "&Office11", "&XP"};
  for (int I = 0; I < StyleCount; ++I) {
    auto* Item = new TMenuItem(Form);
    Item->SetCaption(StyleCaptions[I]);
    Item->SetRadioItem(true);
    Item->SetGroupIndex(1);
    Item->SetChecked(StyleChoices[I] == Manager->GetStyle());
    Item->OnClick = [this, I](TObject*) { SetStyle(StyleChoices[I]); };
    miStyle->Add(Item);
    miStyles[I] = Item;
  }
  // The toolbars list and Customize after the entries above (the list ends with the bars'
  // own "&Customize...").
  liToolbars = new TkdBarToolbarsListItem(Form);
  liToolbars->SetName("liToolbars");
  liToolbars->SetCaption(Cp1251("Панели инс&трументов"));
  miToolbars = new TMenuItem(Form);
  miToolbars->SetCaption(liToolbars->GetCaption());
  miView->Add(miToolbars);
  FMirror->AddStandIn(miToolbars, liToolbars);
  miCustomize = new TMenuItem(Form);
  miCustomize->SetCaption("&Customize...");
  miCustomize->OnClick = [this](TObject*) { Manager->SetCustomizing(true); };
  miView->Add(miCustomize);
  // A toolbar closed with its caption's button unchecks its entry (a toolbar the user
  // made has none).
  Manager->OnBarClose = [this](TkdBarManager*, TkdBar* Bar) {
    if (Bar == Standard) miStandard->SetChecked(false);
    if (Bar == Mode) miMode->SetChecked(false);
  };
  Manager->OnBarVisibleChange = [this](TkdBarManager*, TkdBar* Bar) {
    if (Bar == Standard) miStandard->SetChecked(Bar->GetVisible());
    if (Bar == Mode) miMode->SetChecked(Bar->GetVisible());
  };
}

void THostBars::BuildFormatBar() {
  Format = Manager->Bars()->Add();
  Format->SetCaption("Format");
  cbFontName = new TkdBarFontNameCombo(FForm);
  cbFontName->SetName("cbFontName");
  cbFontName->SetCaption("Font");
  cbFontName->SetHint("Font|The editor's font");
  seFontSize = new TkdBarSpinEdit(FForm);
  seFontSize->SetName("seFontSize");
  seFontSize->SetCaption("Size");
  seFontSize->SetHint("Size|The editor's font size in points");
  seFontSize->SetWidth(50);
  seFontSize->SetMinValue(MinFontSize);
  seFontSize->SetMaxValue(MaxFontSize);
  seFontSize->SetValue(10);
  cbBackground = new TkdBarColorCombo(FForm);
  cbBackground->SetName("cbBackground");
  cbBackground->SetCaption("Background");
  cbBackground->SetHint("Background|The editor's background colour");
  cbBackground->SetWidth(110);
  cbBackground->SetShowAutoColor(true);
  cbBackground->SetAutoColor(clWindow);
  cbBackground->SetShowCustomColorButton(true);
  cbBackground->SetColor(clWindow);
  for (TkdBarItem* Item : std::initializer_list<TkdBarItem*>{cbFontName, seFontSize, cbBackground})
    Format->ItemLinks()->Add()->SetItem(Item);
  // What the user picks goes to the active editor; showing the editor's own values
  // (FUpdatingFormat) changes nothing.
  cbFontName->OnChange = [this](TObject*) {
    TKlvEdit* E = FActive();
    if (FUpdatingFormat || !E || cbFontName->GetText().empty()) return;
    E->GetFont()->SetName(cbFontName->GetText());
  };
  seFontSize->OnChange = [this](TObject*) {
    TKlvEdit* E = FActive();
    if (FUpdatingFormat || !E) return;
    E->GetFont()->SetSize(int32_t(seFontSize->GetValue()));
  };
  cbBackground->OnChange = [this](TObject*) {
    TKlvEdit* E = FActive();
    if (FUpdatingFormat || !E) return;
    E->SetColor(cbBackground->GetColor());
  };
  // A row of its own: beside the others it would push their buttons behind the marks of
  // a narrow window.
  Format->SetRow(1);
  Format->OneOnRow = true;
  Format->SetDockingStyle(dsTop);
  Format->SetVisible(true);
}

void THostBars::BuildGalleryBar() {
  Gallery = Manager->Bars()->Add();
  Gallery->SetCaption("Gallery");
  stPosition = new TkdBarStatic(FForm);
  stPosition->SetName("stPosition");
  stPosition->SetCaption("Line 1 of 1");
  stPosition->SetHint("The caret's line");
  stPosition->SetWidth(110);
  piPosition = new TkdBarProgressItem(FForm);
  piPosition->SetName("piPosition");
  piPosition->SetCaption("Position");
  piPosition->SetHint("How far down the document the caret is");
  piPosition->SetWidth(80);
  piPosition->SetMin(0);
  piPosition->SetMax(100);
  deDate = new TkdBarDateCombo(FForm);
  deDate->SetName("deDate");
  deDate->SetCaption("Date");
  deDate->SetHint("Date|Enter or a day picked in the calendar inserts the date at the caret");
  deDate->SetWidth(100);
  lbInsertDate = new TkdBarLargeButton(FForm);
  lbInsertDate->SetName("lbInsertDate");
  lbInsertDate->SetCaption("Insert date");
  lbInsertDate->SetHint("Insert date|Inserts the date box's date at the caret");
  {
    TBitmap Glyph;
    Glyph.LoadFromResourceName(nullptr, "KDBARDATECOMBO");
    if (!Glyph.GetEmpty()) lbInsertDate->SetGlyph(&Glyph);
  }
  tvDocuments = new TkdBarTreeViewCombo(FForm);
  tvDocuments->SetName("tvDocuments");
  tvDocuments->SetCaption("Documents");
  tvDocuments->SetHint("Documents|The open documents by folder: choosing one activates it");
  tvDocuments->SetWidth(160);
  tvDocuments->SetFullExpand(true);
  chWordWrap = new TCheckBox(FForm);
  chWordWrap->SetName("chWordWrap");
  chWordWrap->SetCaption("Word wrap");
  chWordWrap->SetWidth(90);
  chWordWrap->SetHeight(20);
  ccWordWrap = new TkdBarControlContainerItem(FForm);
  ccWordWrap->SetName("ccWordWrap");
  ccWordWrap->SetCaption("Word wrap");
  ccWordWrap->SetControl(chWordWrap);
  icStyle = new TkdBarImageCombo(FForm);
  icStyle->SetName("icStyle");
  icStyle->SetCaption("Style");
  icStyle->SetHint("Style|The bars' drawing style");
  icStyle->SetWidth(110);
  for (const char* Caption : {"Look and feel", "Standard", "Enhanced", "Flat", "Office11", "XP"})
    icStyle->Items()->Add(Caption);
  for (int I = 0; I < StyleCount; ++I)
    if (StyleChoices[I] == Manager->GetStyle()) icStyle->SetItemIndex(I);
  const bool Groups[] = {false, false, true, false, true, true, true};
  int G = 0;
  for (TkdBarItem* Item : std::initializer_list<TkdBarItem*>{stPosition, piPosition, deDate, lbInsertDate, tvDocuments,
                                                             ccWordWrap, icStyle}) {
    TkdBarItemLink* L = Gallery->ItemLinks()->Add();
    L->SetItem(Item);
    L->SetBeginGroup(Groups[G++]);
  }

  // A day picked in the calendar inserts it; keys in the box (typing, "+" and "-") only
  // change the date, and Enter inserts it.
  deDate->OnDropDown = [this](TObject*) { FDatePick = true; };
  deDate->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState Shift) {
    FDatePick = false;
    if (Key == VK_RETURN && Shift.Empty()) InsertDate();
  };
  deDate->OnChange = [this](TObject*) {
    if (!FDatePick || deDate->GetText().empty()) return;
    FDatePick = false;
    InsertDate();
  };
  lbInsertDate->OnClick = [this](TObject*) { InsertDate(); };
  tvDocuments->OnChange = [this](TObject*) {
    TTreeNode* Node = tvDocuments->GetSelectedNode();
    if (FUpdatingGallery || !Node || !Node->Data || !OnActivateDocument) return;
    OnActivateDocument(int32_t(reinterpret_cast<intptr_t>(Node->Data)) - 1);
  };
  chWordWrap->OnClick = [this](TObject*) {
    TKlvEdit* E = FActive();
    if (FUpdatingGallery || !E) return;
    E->SetWordWrap(chWordWrap->GetChecked());
    btWordWrap->SetDown(chWordWrap->GetChecked());
  };
  icStyle->OnChange = [this](TObject*) {
    const int32_t I = icStyle->GetItemIndex();
    if (FUpdatingGallery || I < 0 || I >= StyleCount) return;
    SetStyle(StyleChoices[I]);
  };
  Gallery->SetRow(2);
  Gallery->OneOnRow = true;
  Gallery->SetDockingStyle(dsTop);
  Gallery->SetVisible(false);
}

bool THostBars::InsertDate() {
  TKlvEdit* E = FActive();
  // The short date alone: the day's name the box may show is not part of it.
  const TDateTime D = deDate->GetDate();
  const std::string Date = D == kNullDate ? std::string() : DateToShortText(D);
  if (!E || Date.empty()) return false;
  E->SetSelText(Date);
  return true;
}

void THostBars::UpdateGalleryItems(const std::vector<std::string>& Documents, int32_t Active) {
  FUpdatingGallery = true;
  TScopeExit Done([this] { FUpdatingGallery = false; });
  // One node per folder, its documents below it in their order.
  TTreeNodes* Nodes = tvDocuments->GetItems();
  tvDocuments->SetSelectedNode(nullptr);
  Nodes->Clear();
  std::vector<std::pair<std::string, TTreeNode*>> Folders;
  TTreeNode* ActiveNode = nullptr;
  for (size_t I = 0; I < Documents.size(); ++I) {
    const std::string Folder = ExtractFileDir(Documents[I]);
    auto It = std::find_if(Folders.begin(), Folders.end(), [&](const auto& F) { return F.first == Folder; });
    if (It == Folders.end()) {
      Folders.emplace_back(Folder, Nodes->Add(Folder.empty() ? std::string("(no folder)") : Folder));
      It = Folders.end() - 1;
    }
    TTreeNode* Node = Nodes->AddChild(It->second, ExtractFileName(Documents[I]));
    Node->Data = reinterpret_cast<void*>(intptr_t(I) + 1);
    if (int32_t(I) == Active) ActiveNode = Node;
  }
  for (auto& F : Folders) F.second->Expand(false);
  tvDocuments->SetSelectedNode(ActiveNode);
  TKlvEdit* E = FActive();
  chWordWrap->SetChecked(E && E->GetWordWrap());
  UpdateGalleryPosition();
}

void THostBars::UpdateGalleryPosition() {
  TKlvEdit* E = FActive();
  if (!E) return;
  const int32_t Count = std::max<int32_t>(1, E->GetLines()->GetCount());
  const int32_t Line = std::clamp<int32_t>(E->GetCaretXY().Line, 1, Count);
  const std::string Text = "Line " + std::to_string(Line) + " of " + std::to_string(Count);
  if (stPosition->GetCaption() != Text) stPosition->SetCaption(Text);
  piPosition->SetPosition(Count == 1 ? 0 : int32_t(int64_t(Line - 1) * 100 / (Count - 1)));
}

void THostBars::UpdateFormatItems() {
  TKlvEdit* E = FActive();
  if (!E) return;
  FUpdatingFormat = true;
  TScopeExit Done([this] { FUpdatingFormat = false; });
  if (cbFontName->GetText() != E->GetFont()->GetName()) cbFontName->SetText(E->GetFont()->GetName());
  if (int32_t(seFontSize->GetValue()) != E->GetFont()->GetSize()) seFontSize->SetValue(E->GetFont()->GetSize());
  if (cbBackground->GetColor() != E->GetColor()) cbBackground->SetColor(E->GetColor());
}

std::vector<std::string> THostBars::RecentFiles() const {
  std::vector<std::string> Files;
  if (!liRecent) return Files;
  TStrings* Items = liRecent->Items();
  for (int32_t I = 0; I < Items->GetCount(); ++I) Files.push_back(Items->Get(I));
  return Files;
}

void THostBars::AddRecentFile(const std::string& FileName) {
  if (!liRecent || FileName.empty()) return;
  TStrings* Items = liRecent->Items();
  {
    TUpdateScope Update(Items);
    for (int32_t I = Items->GetCount() - 1; I >= 0; --I)
      if (Items->Get(I) == FileName) Items->Delete(I);
    Items->Insert(0, FileName);
    while (Items->GetCount() > RecentCount) Items->Delete(Items->GetCount() - 1);
  }
  StoreRecentFiles();
}

// The list is written whole at each change: a run that ends without closing keeps it.
void THostBars::StoreRecentFiles() {
  if (RecentKey.empty()) return;
  try {
    TRegistry R;
    if (R.KeyExists(RecentKey)) R.DeleteKey(RecentKey);
    if (!R.OpenKey(RecentKey, true)) throw Exception("the key cannot be opened");
    const std::vector<std::string> Files = RecentFiles();
    for (size_t I = 0; I < Files.size(); ++I) R.WriteString("File" + std::to_string(I + 1), Files[I]);
  } catch (Exception& E) {
    std::fprintf(stderr, "kelvora: the recent files were not stored: %s\n", E.Message().c_str());
  }
}

void THostBars::LoadRecentFiles() {
  if (!liRecent || RecentKey.empty()) return;
  std::vector<std::string> Files;
  try {
    TRegistry R;
    if (!R.KeyExists(RecentKey) || !R.OpenKeyReadOnly(RecentKey)) return;
    // File1, File2, ... up to the first one missing; what is not a string is skipped.
    for (int I = 1; I <= RecentCount; ++I) {
      const std::string Name = "File" + std::to_string(I);
      if (!R.ValueExists(Name)) break;
      try {
        if (std::string F = R.ReadString(Name); !F.empty()) Files.push_back(F);
      } catch (Exception& E) {
        std::fprintf(stderr, "kelvora: a stored recent file was not read: %s\n", E.Message().c_str());
      }
    }
  } catch (Exception& E) {
    std::fprintf(stderr, "kelvora: the recent files were not read: %s\n", E.Message().c_str());
  }
  TUpdateScope Update(liRecent->Items());
  liRecent->Items()->Clear();
  for (const std::string& F : Files) liRecent->Items()->Add(F);
}

TkdBarButton* THostBars::AddButton(TkdBar* Bar, const char* Caption, const char* Glyph, TMenuItem* Command,
                                   bool BeginGroup, const char* Name) {
  auto* B = new TkdBarButton(FForm);
  if (Name) B->SetName(Name);
  B->SetCaption(Caption);
  B->SetHint(Caption);
  if (Glyph) {
    TBitmap Image;
    Image.LoadFromResourceName(nullptr, Glyph);
    if (!Image.GetEmpty()) B->SetGlyph(&Image);
  }
  if (Command) B->OnClick = [Command](TObject*) { Command->Click(); };
  TkdBarItemLink* L = Bar->ItemLinks()->Add();
  L->SetItem(B);
  L->SetBeginGroup(BeginGroup);
  return B;
}

namespace {
THostBars* gReporting = nullptr;
std::string gLastReport;
constexpr UINT_PTR kReportTimer = 0x6B62;

void ReportTick(HWND, UINT, UINT_PTR, DWORD) {
  if (!gReporting) return;
  std::string Line = gReporting->ReportLine();
  if (Line == gLastReport) return;
  gLastReport = Line;
  std::printf("%s\n", Line.c_str());
  std::fflush(stdout);
}

std::string Pt(int X, int Y) { return std::to_string(X) + "," + std::to_string(Y); }
}  // namespace

void THostBars::StartReport() {
  if (gReporting == this) return;
  gReporting = this;
  FReportTimer = SetTimer(nullptr, kReportTimer, 100, ReportTick);
  ReportTick(nullptr, 0, 0, 0);
}

THostBars::~THostBars() {
  if (gReporting != this) return;
  KillTimer(nullptr, FReportTimer);
  gReporting = nullptr;
}

std::string THostBars::ReportLine() const {
  std::string Line = "bars";
  auto Center = [](TkdBar* Bar, const TkdBarItem* Item) -> std::string {
    TkdBarControl* W = Bar->GetControl();
    if (!W || !W->HandleAllocated()) return "-";
    for (int32_t I = 0; I < Bar->ItemLinks()->GetCount(); ++I) {
      TkdBarItemLink* L = Bar->ItemLinks()->GetItem(I);
      if (L->GetItem() != Item || IsRectEmpty(&L->ItemRect)) continue;
      POINT P{(L->ItemRect.left + L->ItemRect.right) / 2, (L->ItemRect.top + L->ItemRect.bottom) / 2};
      ClientToScreen(W->GetHandle(), &P);
      return Pt(P.x, P.y);
    }
    return "-";
  };
  for (TkdBar* Bar : {Standard, Mode}) {
    TkdBarControl* W = Bar->GetControl();
    Line += " " + std::string(Bar == Standard ? "standard" : "mode") + "=" +
            std::to_string(int(Bar->GetDockingStyle())) + "," + (Bar->GetVisible() ? "1" : "0");
    if (W && W->HandleAllocated()) {
      RECT R{};
      GetWindowRect(W->GetHandle(), &R);
      Line += "," + Pt(R.left, R.top) + "," + Pt(R.right, R.bottom);
    }
  }
  Line += " style=" + std::to_string(int(Manager->GetStyle()));
  Line += " save=" + Center(Standard, btSave) + " cut=" + Center(Standard, btCut);
  // Where the Standard toolbar is taken to be dragged: its drag handle when docked, a point
  // on its caption when floating; and the caption's close button.
  TkdBarControl* W = Standard->GetControl();
  std::string Grip = "-", Close = "-";
  if (W && W->HandleAllocated()) {
    RECT R{};
    GetWindowRect(W->GetHandle(), &R);
    if (W->GetDockingStyle() == dsNone) {
      RECT C = W->GetCaptionRect(), X = W->GetCloseButtonRect();
      Grip = Pt(R.left + C.left + 6, R.top + (C.top + C.bottom) / 2);
      Close = Pt(R.left + (X.left + X.right) / 2, R.top + (X.top + X.bottom) / 2);
    } else if (W->IsVertical()) {
      Grip = Pt((R.left + R.right) / 2, R.top + 4);
    } else {
      Grip = Pt(R.left + 4, (R.top + R.bottom) / 2);
    }
  }
  Line += " grip=" + Grip + " close=" + Close;
  // The menus: which top-level menu is open (its caption without "&", "-" when none), the
  // selected entry of the innermost open bar or menu, whether the editor's context menu
  // is open, whether a bar hint shows, the Find box's middle and each top-level caption's
  // middle.
  auto Word = [](const std::string& Caption) {
    std::string W = klv::classlib::Cp1251ToUtf8(StripHotkey(Caption));
    std::replace(W.begin(), W.end(), ' ', '_');
    return W.empty() ? std::string("-") : W;
  };
  std::string Open = "-";
  for (TkdBarSubItem* Top : FTopMenus)
    if (Top->ItemLinks()->GetBarControl()) Open = Word(Top->GetCaption());
  std::string Sel = "-";
  if (TCustomkdBarControl* Active = TCustomkdBarControl::ActiveBarControl())
    if (TkdBarItemControl* S = Active->GetSelectedControl(); S && S->ItemLink())
      Sel = Word(S->ItemLink()->GetCaption());
  Line += " menu=" + Open + " sel=" + Sel;
  Line += std::string(" popup=") + (pmEditor && pmEditor->GetSubMenuControl() ? "1" : "0");
  Line += std::string(" hint=") + (BarHintVisible() ? "1" : "0");
  Line += " find=" + Center(Standard, cbFind);
  Line += " main=";
  for (size_t I = 0; I < FTopMenus.size(); ++I)
    Line += (I ? "|" : "") + Word(FTopMenus[I]->GetCaption()) + ":" + Center(MainMenu, FTopMenus[I]);
  // Customizing: whether it is on, the toolbars by caption, the Format toolbar's command
  // count, the visible commands of the Standard toolbar, its mark, the font box and the
  // active editor's font.
  Line += std::string(" cust=") + (Manager->IsCustomizing() ? "1" : "0") + " tb=";
  for (int32_t I = 0; I < Manager->Bars()->GetCount(); ++I) {
    TkdBar* Bar = Manager->Bars()->GetItem(I);
    if (Bar != MainMenu) Line += (Line.back() == '=' ? "" : "|") + Word(Bar->GetCaption());
  }
  int32_t Visible = 0;
  for (int32_t I = 0; I < Standard->ItemLinks()->GetCount(); ++I)
    Visible += Standard->ItemLinks()->GetItem(I)->GetVisible() ? 1 : 0;
  Line += " fmtn=" + std::to_string(Format->ItemLinks()->GetCount()) + " stdvis=" + std::to_string(Visible);
  std::string Mark = "-";
  if (W && W->HandleAllocated() && Standard->GetShowMark()) {
    RECT M = W->MarkClientRect();
    if (!IsRectEmpty(&M)) {
      POINT P{(M.left + M.right) / 2, (M.top + M.bottom) / 2};
      ClientToScreen(W->GetHandle(), &P);
      Mark = Pt(P.x, P.y);
    }
  }
  Line += " mark=" + Mark + " fmt=" + Center(Format, cbFontName);
  TKlvEdit* E = FActive ? FActive() : nullptr;
  Line += " font=" + (E ? Word(E->GetFont()->GetName()) : std::string("-"));
  // The Customize dialog: its page (-1 while it is closed), the middle of the Commands
  // list's first row while that list shows, and the middle of the toolbars list's
  // selected row.
  std::string Page = "-1", Command = "-";
  if (TkdBarCustomizingForm* F = CustomizingForm()) {
    Page = std::to_string(F->Pages->GetActivePageIndex());
    TListBox* L = F->LBCommands;
    if (L && L->HandleAllocated() && IsWindowVisible(L->GetHandle()) && L->GetItems()->GetCount() > 0) {
      const TRect R = L->ItemRect(0);
      POINT P{R.left + 20, (R.top + R.bottom) / 2};
      ClientToScreen(L->GetHandle(), &P);
      Command = Pt(P.x, P.y);
    }
  }
  Line += " cpage=" + Page + " cmd=" + Command;
  return Line;
}

void THostBars::SetStyle(TkdBarManagerStyle Style) {
  Manager->SetStyle(Style);
  for (int I = 0; I < StyleCount; ++I) {
    miStyles[I]->SetChecked(StyleChoices[I] == Style);
    if (StyleChoices[I] == Style && icStyle && icStyle->GetItemIndex() != I) {
      TScopedValue Updating(FUpdatingGallery, true);
      icStyle->SetItemIndex(I);
    }
  }
  if (OnStyleChanged) OnStyleChanged(Style);
}

void THostBars::BuildMainMenu(TMainMenu* Menu, TMenuItem* Documents) {
  FMirror->Documents = Documents;
  if (RecentPlace && !liRecent) {
    liRecent = new TkdBarMRUListItem(FForm);
    liRecent->SetName("liRecent");
    liRecent->SetCaption(RecentPlace->GetCaption());
    liRecent->SetMaxItemCount(RecentCount);
    liRecent->OnClick = [this](TObject*) {
      const int32_t I = liRecent->GetItemIndex();
      if (I < 0 || I >= liRecent->Items()->GetCount()) return;
      const std::string FileName = liRecent->Items()->Get(I);
      liRecent->SetItemIndex(-1);
      if (OnOpenRecent) OnOpenRecent(FileName);
    };
    FMirror->AddStandIn(RecentPlace, liRecent);
  }
  if (Documents && !liDocuments) {
    liDocuments = new TkdBarListItem(FForm);
    liDocuments->SetCaption("Documents");
    liDocuments->SetShowCheck(true);
    // The chosen entry's document becomes the active one.
    liDocuments->OnClick = [this](TObject*) {
      TMenuItem* Docs = FMirror->Documents;
      const int32_t I = liDocuments->GetItemIndex();
      if (Docs && I >= 0 && I < Docs->GetCount()) Docs->GetItem(I)->Click();
    };
    FMirror->DocumentList = liDocuments;
  }
  // Top-level entries of one caption make one menu, in the order they first come.
  std::vector<std::pair<std::string, std::vector<TMenuItem*>>> Tops;
  TMenuItem* Root = Menu->GetItems();
  for (int32_t I = 0; I < Root->GetCount(); ++I) {
    TMenuItem* Top = Root->GetItem(I);
    if (!Top->GetVisible()) continue;
    auto It = std::find_if(Tops.begin(), Tops.end(), [Top](const auto& T) { return T.first == Top->GetCaption(); });
    if (It == Tops.end()) {
      Tops.push_back({Top->GetCaption(), {Top}});
    } else {
      It->second.push_back(Top);
    }
  }
  TkdBarItemLinks* Links = MainMenu->ItemLinks();
  Links->Clear();
  FTopMenus.clear();
  for (auto& [Caption, Sources] : Tops) {
    FTopMenus.push_back(FMirror->NewSubItem(Caption, Sources));
    Links->Add()->SetItem(FTopMenus.back());
  }
  if (MainMenu->GetControl()) MainMenu->GetControl()->SetHint("|The menus: File, Edit, View and Documents");

  // The editor's context menu: the clipboard, select all, undo and redo.
  if (!pmEditor) {
    pmEditor = new TkdBarPopupMenu(FForm);
    pmEditor->SetBarManager(Manager);
  }
  pmEditor->ItemLinks()->Clear();
  bool Group = false;
  for (TMenuItem* Command : {FCommands.Cut, FCommands.Copy, FCommands.Paste, static_cast<TMenuItem*>(nullptr),
                             FCommands.SelectAll, static_cast<TMenuItem*>(nullptr), FCommands.Undo, FCommands.Redo}) {
    TkdBarItem* Item = Command ? BarItemOf(Command) : nullptr;
    if (!Item) {
      Group = pmEditor->ItemLinks()->GetCount() > 0;
      continue;
    }
    TkdBarItemLink* L = pmEditor->ItemLinks()->Add();
    L->SetItem(Item);
    L->SetBeginGroup(Group);
    Group = false;
  }
  // A selected menu entry's long hint goes to the status line while it is selected.
  if (!FHintTimer) {
    FHintTimer = new TTimer(FForm);
    FHintTimer->SetInterval(100);
    FHintTimer->SetOnTimer([this](TObject*) { HintTick(); });
    FHintTimer->SetEnabled(true);
  }
}

void THostBars::HintTick() {
  TCustomkdBarControl* Open = TCustomkdBarControl::ActiveBarControl();
  TkdBarItemControl* Selected = Open ? Open->GetSelectedControl() : nullptr;
  TkdBarItem* Item = Selected ? Selected->Item() : nullptr;
  if (Open && Open->GetBarManager() == Manager && Item) {
    Application->SetHint(GetLongHint(Item->GetHint()));
    FMenuHintShown = true;
  } else if (FMenuHintShown) {
    FMenuHintShown = false;
    Application->SetHint(std::string());
  }
}

TkdBarItem* THostBars::BarItemOf(TMenuItem* Entry) const { return FMirror->ItemOf(Entry); }

TkdBarSubItem* THostBars::MainMenuItem(const std::string& Caption) const {
  for (int32_t I = 0; I < MainMenu->ItemLinks()->GetCount(); ++I)
    if (auto* Sub = dynamic_cast<TkdBarSubItem*>(MainMenu->ItemLinks()->GetItem(I)->GetItem());
        Sub && Sub->GetCaption() == Caption)
      return Sub;
  return nullptr;
}

void THostBars::SyncMenu(TkdBarSubItem* Sub) { FMirror->Sync(Sub, true); }

void THostBars::AttachEditorMenu(TKlvEdit* E) {
  TkdBarPopupMenuLink* L = Manager->GetPopupMenuLinks()->Add();
  L->SetControl(E);
  L->SetPopupMenu(pmEditor);
  E->FreeNotification(FMirror);
}

bool THostBars::FindNext(const std::string& Text) {
  if (Text.empty()) return false;
  RememberFind(Text);
  TKlvEdit* E = FActive();
  if (!E) return false;
  E->SetSearchEngine(FSearch);
  // From the caret to the end, then from the start: the search wraps around.
  bool Found = E->SearchReplace(Text, "", TKlvSearchOptions{}) > 0;
  if (!Found) Found = E->SearchReplace(Text, "", TKlvSearchOptions{ssoEntireScope}) > 0;
  if (OnFindMessage) OnFindMessage(Found ? std::string() : "Not found: \"" + Text + "\"", Found);
  return Found;
}

void THostBars::RememberFind(const std::string& Text) {
  TStrings* Items = cbFind->Items();
  Items->BeginUpdate();
  for (int32_t I = Items->GetCount() - 1; I >= 0; --I)
    if (Items->Get(I) == Text) Items->Delete(I);
  Items->Insert(0, Text);
  while (Items->GetCount() > RecentFindCount) Items->Delete(Items->GetCount() - 1);
  Items->EndUpdate();
}

void THostBars::SaveLayout() {
  try {
    Manager->WriteLayoutToRegistry(LayoutKey);
  } catch (Exception& E) {
    std::fprintf(stderr, "kelvora: the toolbars' layout was not stored: %s\n", E.Message().c_str());
  }
}

void THostBars::LoadLayout() {
  {
    TRegistry R;
    if (!R.KeyExists(LayoutKey)) return;
  }
  try {
    Manager->ReadLayoutFromRegistry(LayoutKey);
  } catch (Exception& E) {
    std::fprintf(stderr, "kelvora: the stored toolbars' layout was not read: %s\n", E.Message().c_str());
  }
  // The menu's entries are the program's, not the layout's: the main menu bar shows
  // them again whatever was stored, and the View entries follow the toolbars.
  TkdBarItemLinks* Links = MainMenu->ItemLinks();
  bool Same = Links->GetCount() == static_cast<int32_t>(FTopMenus.size());
  for (int32_t I = 0; Same && I < Links->GetCount(); ++I) Same = Links->GetItem(I)->GetItem() == FTopMenus[size_t(I)];
  if (!Same) {
    Links->Clear();
    for (TkdBarSubItem* Top : FTopMenus) Links->Add()->SetItem(Top);
  }
  MainMenu->SetVisible(true);
  miStandard->SetChecked(Standard->GetVisible());
  miMode->SetChecked(Mode->GetVisible());
}

void THostBars::UpdateModeButtons() {
  TKlvEdit* E = FActive();
  if (!E) return;
  int M = int(E->GetSelectionMode());
  if (M >= 0 && M < 3) btModes[M]->SetDown(true);
  btWordWrap->SetDown(E->GetWordWrap());
}

}  // namespace klv::app
